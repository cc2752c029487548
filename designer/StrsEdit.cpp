/*
 * Shows a string list in a plain-text memo and keeps a line count above it up to date. A caller
 * fills the memo with LoadLines, runs the dialog and, if it was accepted, takes the result from
 * EditedLines; nothing here writes back to the caller's list. Each edit reaches UpdateStatus
 * through the memo's OnChange event.
 */
#include "designer/StrsEdit.h"

#include "platform/classes/PublishedMembers.h"
#include "platform/vcl/RichEdit.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

QV_UNIT(StrsEdit)
QV_CLASS_IMPL(TStrsEditDlg)

namespace {
// Published once, and the form text registered before the first dialog reads it.
void PrepareStrsEditDlg() {
    // These names must equal those in the form text, which binds the memo's OnChange and OnKeyDown
    // to UpdateStatus and Memo1KeyDown by name.
    static const bool done = [] {
        PublishField<&TStrsEditDlg::GroupBox1>("GroupBox1");
        PublishField<&TStrsEditDlg::LineCount>("LineCount");
        PublishField<&TStrsEditDlg::Memo>("Memo");
        PublishField<&TStrsEditDlg::OKButton>("OKButton");
        PublishField<&TStrsEditDlg::CancelButton>("CancelButton");
        PublishMethod<&TStrsEditDlg::FormCreate>("FormCreate");
        PublishMethod<&TStrsEditDlg::UpdateStatus>("UpdateStatus");
        PublishMethod<&TStrsEditDlg::Memo1KeyDown>("Memo1KeyDown");
        for (TClass c : {TGroupBox::ClassInfo(), TLabel::ClassInfo(), TRichEdit::ClassInfo(), TButton::ClassInfo()})
            RegisterClass(c);
        TCustomForm::RegisterFormResource(TStrsEditDlg::ClassInfo(), TStrsEditDlg::FormText());
        return true;
    }();
    (void)done;
}
} // namespace

const QString &TStrsEditDlg::FormText() {
    static const QString text = QStringLiteral(R"(object StrsEditDlg: TStrsEditDlg
  Left = 0
  Top = 0
  HelpContext = 26000
  BorderStyle = bsDialog
  Caption = 'String List Editor'
  ClientHeight = 286
  ClientWidth = 492
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  ActiveControl = Memo
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object GroupBox1: TGroupBox
    Left = 4
    Top = 4
    Width = 484
    Height = 252
    Anchors = [akLeft, akTop, akRight, akBottom]
    TabOrder = 0
    object LineCount: TLabel
      Left = 12
      Top = 12
      Width = 169
      Height = 17
      AutoSize = False
      Caption = '0 lines'
    end
    object Memo: TRichEdit
      Left = 12
      Top = 30
      Width = 460
      Height = 210
      Anchors = [akLeft, akTop, akRight, akBottom]
      HideScrollBars = False
      PlainText = True
      ScrollBars = ssBoth
      WordWrap = False
      TabOrder = 0
      OnChange = UpdateStatus
      OnKeyDown = Memo1KeyDown
    end
  end
  object OKButton: TButton
    Left = 293
    Top = 260
    Width = 98
    Height = 25
    Anchors = [akRight, akBottom]
    Caption = 'ОК'
    Default = True
    ModalResult = 1
    TabOrder = 1
  end
  object CancelButton: TButton
    Left = 393
    Top = 260
    Width = 94
    Height = 25
    Anchors = [akRight, akBottom]
    Cancel = True
    Caption = 'Отмена'
    ModalResult = 2
    TabOrder = 2
  end
end
)");
    return text;
}

TStrsEditDlg::TStrsEditDlg(TComponent *AOwner) : TForm(AOwner) { PrepareStrsEditDlg(); }

// The words must be set before UpdateStatus builds a caption, or the number would stand without
// its noun.
void TStrsEditDlg::FormCreate(TObject *) {
    LineWord = QStringLiteral("line");
    LinesWord = QStringLiteral("lines");
}

// Only a count of exactly one takes the singular: 0 gives "0 lines", 1 gives "1 line".
void TStrsEditDlg::UpdateStatus(TObject *) {
    const Integer n = Memo->Lines()->Count();
    LineCount->SetCaption(QStringLiteral("%1 %2").arg(n).arg(n == 1 ? LineWord : LinesWord));
}

// Escape inside the memo acts as a click on Cancel, whose ModalResult ends the dialog. Other keys
// pass through unchanged.
void TStrsEditDlg::Memo1KeyDown(TObject *, Word &Key, TShiftState) {
    if (Key == VK_ESCAPE)
        CancelButton->Click();
}

// A null list leaves the memo as it is. The count is refreshed explicitly, so it is right even
// when nothing was assigned and no change event came.
void TStrsEditDlg::LoadLines(TStrings *Lines) {
    if (Lines)
        Memo->Lines()->Assign(Lines);
    UpdateStatus(this);
}

// This is the memo's own list, not a copy, so a caller must take the lines over before the dialog
// is freed.
TStrings *TStrsEditDlg::EditedLines() const { return Memo->Lines(); }
