object Form1: TForm
  Left = 200
  Top = 120
  Width = 480
  Height = 360
  Caption = 'Form1'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  OnCreate = FormCreate
  object Label1: TLabel
    Left = 16
    Top = 16
    Width = 33
    Height = 12
    Caption = 'Label1'
    OnClick = Label1Click
  end
  object Edit1: TEdit
    Left = 16
    Top = 40
    Width = 121
    Height = 21
    TabOrder = 0
    Text = 'Edit1'
    OnChange = Edit1Change
  end
  object Memo1: TMemo
    Left = 16
    Top = 72
    Width = 185
    Height = 89
    Lines.Strings = (
      'Memo1')
    TabOrder = 1
    OnExit = Memo1Exit
  end
  object Button1: TButton
    Left = 216
    Top = 16
    Width = 75
    Height = 25
    Caption = 'Button1'
    TabOrder = 2
    OnClick = Button1Click
  end
  object CheckBox1: TCheckBox
    Left = 216
    Top = 48
    Width = 97
    Height = 17
    Caption = 'CheckBox1'
    TabOrder = 3
    OnClick = CheckBox1Click
  end
  object RadioButton1: TRadioButton
    Left = 216
    Top = 72
    Width = 113
    Height = 17
    Caption = 'RadioButton1'
    TabOrder = 4
    OnClick = RadioButton1Click
  end
  object ListBox1: TListBox
    Left = 16
    Top = 176
    Width = 121
    Height = 97
    ItemHeight = 13
    TabOrder = 5
    OnDblClick = ListBox1DblClick
  end
  object ComboBox1: TComboBox
    Left = 152
    Top = 176
    Width = 145
    Height = 21
    ItemHeight = 13
    TabOrder = 6
    OnSelect = ComboBox1Select
  end
  object ScrollBar1: TScrollBar
    Left = 152
    Top = 208
    Width = 121
    Height = 17
    PageSize = 0
    TabOrder = 7
    OnChange = ScrollBar1Change
  end
  object GroupBox1: TGroupBox
    Left = 312
    Top = 16
    Width = 145
    Height = 105
    Caption = 'GroupBox1'
    TabOrder = 8
    OnEnter = GroupBox1Enter
  end
  object RadioGroup1: TRadioGroup
    Left = 312
    Top = 128
    Width = 145
    Height = 105
    Caption = 'RadioGroup1'
    Items.Strings = (
      'One'
      'Two')
    TabOrder = 9
    OnClick = RadioGroup1Click
  end
  object Panel1: TPanel
    Left = 16
    Top = 288
    Width = 185
    Height = 41
    Caption = 'Panel1'
    TabOrder = 10
    OnResize = Panel1Resize
  end
  object MainMenu1: TMainMenu
    Left = 232
    Top = 296
    object File1: TMenuItem
      Caption = 'File'
      OnClick = File1Click
    end
  end
  object PopupMenu1: TPopupMenu
    OnPopup = PopupMenu1Popup
    Left = 264
    Top = 296
  end
  object ActionList1: TActionList
    Left = 296
    Top = 296
    object Action1: TAction
      Caption = 'Action1'
      OnExecute = Action1Execute
    end
  end
  object Timer1: TTimer
    OnTimer = Timer1Timer
    Left = 328
    Top = 296
  end
  object DataSource1: TDataSource
    Left = 360
    Top = 296
  end
end
