object Form1: TForm
  Left = 260
  Top = 40
  Width = 520
  Height = 400
  Caption = 'Form1'
  object Label1: TLabel
    Left = 16
    Top = 16
    Width = 60
    Height = 13
    Caption = 'Customer:'
  end
  object Edit1: TEdit
    Left = 88
    Top = 12
    Width = 161
    Height = 21
    Text = 'Edit1'
  end
  object Button1: TButton
    Left = 16
    Top = 300
    Width = 75
    Height = 25
    Caption = 'OK'
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 104
    Top = 300
    Width = 75
    Height = 25
    Caption = 'Cancel'
  end
  object Panel1: TPanel
    Left = 16
    Top = 48
    Width = 233
    Height = 113
    Caption = 'Panel1'
    object Button3: TButton
      Left = 12
      Top = 12
      Width = 75
      Height = 25
      Caption = 'Inside'
    end
  end
  object RadioGroup1: TRadioGroup
    Left = 272
    Top = 12
    Width = 185
    Height = 105
    Caption = 'Kind'
    Items.Strings = (
      'Retail'
      'Wholesale')
  end
  object Timer1: TTimer
    Left = 280
    Top = 200
  end
  object DataSource1: TDataSource
    Left = 360
    Top = 200
  end
end
