/*
 * Lets the user enter a name and a file path, and refuses to close with OK while they could not be
 * stored and read back. The form text describes the controls and names the handlers; the members
 * published under the same names let the reader connect both to the object. Once the controls
 * exist, AfterConstruction gives the two buttons their pictures. The caller fills the two edits,
 * shows the dialog modally and reads the edits again, so the check in FormCloseQuery stands
 * between typing and saving.
 */
#include "confmanager/CEdit.h"

#include "controls/ExStdCtrls.h"
#include "platform/classes/PublishedMembers.h"
#include "platform/rtl/Cp1251.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/StdCtrls.h"

#include <QFileInfo>
#include <QPainter>

QV_UNIT(CEdit)

namespace {
// The static's initialiser runs once per process, however many dialogs are made. The strings must
// equal the names used in FormText, as the form text refers to members by name.
void PublishForm2() {
    static const bool done = [] {
        PublishField<&TForm2::Label1>("Label1");
        PublishField<&TForm2::Edit1>("Edit1");
        PublishField<&TForm2::Label2>("Label2");
        PublishField<&TForm2::ButtonEdit1>("ButtonEdit1");
        PublishField<&TForm2::GroupBox1>("GroupBox1");
        PublishField<&TForm2::BitBtn1>("BitBtn1");
        PublishField<&TForm2::BitBtn2>("BitBtn2");
        PublishField<&TForm2::OpenDialog1>("OpenDialog1");
        PublishMethod<&TForm2::ButtonEdit1EditButtonClick>("ButtonEdit1EditButtonClick");
        PublishMethod<&TForm2::FormCloseQuery>("FormCloseQuery");
        return true;
    }();
    (void)done;
}

// A kind's picture as the button's own glyph, on white taken as the transparent colour.
void SetKindGlyph(TBitBtn *Button, TBitBtnKind Kind) {
    const QImage kind = BitBtnKindGlyph(Kind);
    // RGB32 has no alpha channel, so the see-through parts of the picture become white here, and
    // white is then declared transparent. White pixels of the picture itself turn transparent too.
    QImage opaque(kind.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    // The painter is a temporary: it ends with this statement, before the image is handed on.
    QPainter(&opaque).drawImage(0, 0, kind);
    Button->Glyph()->SetImage(opaque);
    Button->Glyph()->SetTransparent(true);
    Button->Glyph()->SetTransparentColor(clWhite);
}

bool AllRepresentable(const QString &Text) {
    for (QChar c : Text)
        if (!Cp1251Representable(c))
            return false;
    return true;
}
} // namespace

// The buttons need no click handlers: ModalResult 1 and 2 in the text are mrOk and mrCancel, and
// FormCloseQuery tests for the first.
const QString &TForm2::FormText() {
    static const QString text = QStringLiteral(R"(object Form2: TForm2
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Конфигурация'
  ClientHeight = 136
  ClientWidth = 382
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  OnCloseQuery = FormCloseQuery
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 4
    Top = 4
    Width = 67
    Height = 13
    Caption = 'Наименование'
  end
  object Label2: TLabel
    Left = 4
    Top = 45
    Width = 24
    Height = 13
    Caption = 'Файл'
  end
  object Edit1: TEdit
    Left = 4
    Top = 20
    Width = 373
    Height = 21
    TabOrder = 0
  end
  object ButtonEdit1: TButtonEdit
    Left = 4
    Top = 60
    Width = 373
    Height = 21
    TabOrder = 1
    EditStyle = esButton
    OnlyNum = False
    DropDownRows = 8
    ButtonColor = clBtnFace
    OnEditButtonClick = ButtonEdit1EditButtonClick
  end
  object GroupBox1: TGroupBox
    Left = 0
    Top = 96
    Width = 382
    Height = 40
    Align = alBottom
    Caption = ' '
    TabOrder = 2
    object BitBtn1: TBitBtn
      Left = 169
      Top = 10
      Width = 101
      Height = 25
      Caption = 'Сохранить'
      ModalResult = 1
      TabOrder = 0
    end
    object BitBtn2: TBitBtn
      Left = 274
      Top = 10
      Width = 101
      Height = 25
      Cancel = True
      Caption = 'Отмена'
      ModalResult = 2
      TabOrder = 1
    end
  end
  object OpenDialog1: TOpenDialog
    DefaultExt = 'xmd'
    Filter = 'Файлы конфигурации|*.xmd'
    Left = 16
    Top = 96
  end
end
)");
    return text;
}

// RegisterConfManagerClasses publishes only the members of TForm1, so this form publishes its own,
// before its text can be read into it.
TForm2::TForm2(TComponent *AOwner) : TForm(AOwner) { PublishForm2(); }

// The button fields are null until the form text has been read, so the constructor would be too
// early for the pictures.
void TForm2::AfterConstruction() {
    TForm::AfterConstruction();
    // The two buttons carry the usual OK and Cancel pictures; their captions and results stay the form text's.
    SetKindGlyph(BitBtn1, bkOK);
    SetKindGlyph(BitBtn2, bkCancel);
}

void TForm2::ButtonEdit1EditButtonClick(TObject *) {
    if (OpenDialog1->Execute())
        ButtonEdit1->SetText(OpenDialog1->FileName());
}

void TForm2::FormCloseQuery(TObject *, bool &CanClose) {
    // Cancel and other ways of closing pass unchecked.
    if (ModalResult() != mrOk)
        return;
    QString message;
    const QString name = Edit1->Text().trimmed();
    const QString path = ButtonEdit1->Text().trimmed();
    // Trimming makes a name of blanks count as empty. An empty field leaves the message empty,
    // which later selects the general text; a path that does not exist brings its own message,
    // even if the name is empty as well.
    bool refuse = name.isEmpty();
    if (path.isEmpty()) {
        refuse = true;
    } else if (!QFileInfo::exists(path)) {
        refuse = true;
        message = QStringLiteral("Файл ") + path + QStringLiteral(" не найден");
    }
    // A line on disk keeps the name up to its first "=" and only what CP1251 can hold: refuse what would not
    // read back as typed.
    if (!refuse) {
        // A name "A=B" would read back as name "A" with "B=" put before the path. The path may
        // hold "=", since only the first one splits the line.
        if (name.contains(QLatin1Char('='))) {
            refuse = true;
            message = QStringLiteral("Наименование не может содержать знак =");
        } else if (!AllRepresentable(name)) {
            refuse = true;
            message = QStringLiteral("Недопустимые символы в поле ") + Label1->Caption();
        } else if (!AllRepresentable(path)) {
            refuse = true;
            message = QStringLiteral("Недопустимые символы в поле ") + Label2->Caption();
        }
    }
    if (!refuse)
        return;
    // Keeps the dialog open with the typed texts, so they can be corrected.
    CanClose = false;
    Application->MessageBox(message.isEmpty() ? QStringLiteral("Не все поля заполнены") : message,
                            QStringLiteral("Поля"), MB_OK | MB_ICONWARNING);
}

QV_CLASS_IMPL(TForm2)
