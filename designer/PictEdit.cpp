/*
 * Edits a picture or graphic property in a modal dialog and writes it back to the component only
 * after OK. The content goes from the property into EditedPicture, from there into the dialog's
 * WorkPicture, and after OK back the same way. The dialog's buttons touch nothing but WorkPicture,
 * so Cancel needs no undo. RunDialog reads both EditedPicture and AllowedGraphicClass, so a
 * property editor has to set them before calling it.
 */
#include "designer/PictEdit.h"

#include "platform/classes/PublishedMembers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinDraw.h"

#include <memory>

QV_UNIT(PictEdit)
QV_CLASS_IMPL(TPictureEditorDlg)
QV_CLASS_IMPL(TPictureEditor)

namespace {
// The static local runs the lambda once, on the first dialog, and later dialogs skip it. The
// published names must match the form text exactly, because the text refers to its controls and
// event handlers by these strings. A control or handler added to the text needs its entry here
// too, and a new control class belongs in the RegisterClass list.
void PreparePictureEditorDlg() {
    static const bool done = [] {
        PublishField<&TPictureEditorDlg::OKButton>("OKButton");
        PublishField<&TPictureEditorDlg::CancelButton>("CancelButton");
        PublishField<&TPictureEditorDlg::GroupBox1>("GroupBox1");
        PublishField<&TPictureEditorDlg::ImagePanel>("ImagePanel");
        PublishField<&TPictureEditorDlg::ImagePaintBox>("ImagePaintBox");
        PublishField<&TPictureEditorDlg::Load>("Load");
        PublishField<&TPictureEditorDlg::Save>("Save");
        PublishField<&TPictureEditorDlg::Clear>("Clear");
        PublishField<&TPictureEditorDlg::OpenDialog>("OpenDialog");
        PublishField<&TPictureEditorDlg::SaveDialog>("SaveDialog");
        PublishMethod<&TPictureEditorDlg::FormCreate>("FormCreate");
        PublishMethod<&TPictureEditorDlg::FormDestroy>("FormDestroy");
        PublishMethod<&TPictureEditorDlg::LoadClick>("LoadClick");
        PublishMethod<&TPictureEditorDlg::SaveClick>("SaveClick");
        PublishMethod<&TPictureEditorDlg::ClearClick>("ClearClick");
        PublishMethod<&TPictureEditorDlg::ImagePaintBoxPaint>("ImagePaintBoxPaint");
        RegisterGraphicsClasses();
        for (TClass c : {TButton::ClassInfo(), TGroupBox::ClassInfo(), TPanel::ClassInfo(), TPaintBox::ClassInfo(),
                         TOpenPictureDialog::ClassInfo(), TSavePictureDialog::ClassInfo()})
            RegisterClass(c);
        TCustomForm::RegisterFormResource(TPictureEditorDlg::ClassInfo(), TPictureEditorDlg::FormText());
        return true;
    }();
    (void)done;
}

// Gives null both for a null object and for one of another class, so a caller has a single case to
// test.
TPicture *PictureOf(TObject *Object) { return dynamic_cast<TPicture *>(Object); }
} // namespace

const QString &TPictureEditorDlg::FormText() {
    static const QString text = QStringLiteral(R"(object PictureEditorDlg: TPictureEditorDlg
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Picture Editor'
  ClientHeight = 306
  ClientWidth = 357
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = True
  Position = poScreenCenter
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  PixelsPerInch = 96
  TextHeight = 13
  object OKButton: TButton
    Left = 274
    Top = 12
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 1
  end
  object CancelButton: TButton
    Left = 274
    Top = 41
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Отмена'
    ModalResult = 2
    TabOrder = 2
  end
  object GroupBox1: TGroupBox
    Left = 10
    Top = 7
    Width = 255
    Height = 288
    TabOrder = 0
    object ImagePanel: TPanel
      Left = 10
      Top = 15
      Width = 235
      Height = 235
      BevelOuter = bvNone
      BorderStyle = bsSingle
      BorderWidth = 5
      Color = clWindow
      TabOrder = 0
      object ImagePaintBox: TPaintBox
        Left = 5
        Top = 5
        Width = 221
        Height = 221
        Align = alClient
        OnPaint = ImagePaintBoxPaint
      end
    end
    object Load: TButton
      Left = 10
      Top = 257
      Width = 75
      Height = 23
      Caption = '&Открыть'
      TabOrder = 1
      OnClick = LoadClick
    end
    object Save: TButton
      Left = 90
      Top = 257
      Width = 75
      Height = 23
      Caption = '&Сохранить'
      TabOrder = 2
      OnClick = SaveClick
    end
    object Clear: TButton
      Left = 170
      Top = 257
      Width = 75
      Height = 23
      Caption = '&Стереть'
      TabOrder = 3
      OnClick = ClearClick
    end
  end
  object OpenDialog: TOpenPictureDialog
    Filter = 'All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf'
    Left = 280
    Top = 216
  end
  object SaveDialog: TSavePictureDialog
    Filter = 'All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf'
    Left = 312
    Top = 216
  end
end
)");
    return text;
}

TPictureEditorDlg::TPictureEditorDlg(TComponent *AOwner) : TForm(AOwner) { PreparePictureEditorDlg(); }

// WorkPicture comes from the OnCreate event, not from the constructor. RunDialog uses it without a
// null test, so the event must have fired by the time Construct returns.
void TPictureEditorDlg::FormCreate(TObject *) {
    WorkPicture = new TPicture;
    Save->SetEnabled(false);
}

// The dialog owns WorkPicture. Setting it to null keeps a late paint from using the freed picture,
// since ImagePaintBoxPaint tests the pointer.
void TPictureEditorDlg::FormDestroy(TObject *) {
    delete WorkPicture;
    WorkPicture = nullptr;
}

// A graphic object may exist and still hold no image, so both tests are needed, the null test
// first.
void TPictureEditorDlg::UpdateButtons() {
    const bool has = WorkPicture->Graphic() && !WorkPicture->Graphic()->Empty();
    Save->SetEnabled(has);
    Clear->SetEnabled(has);
}

void TPictureEditorDlg::LoadClick(TObject *) {
    OpenDialog->SetTitle(QStringLiteral("Load Picture"));
    if (!OpenDialog->Execute())
        return;
    // Read into a picture of its own: a file that fails to decode leaves the one shown untouched.
    auto loaded = std::make_unique<TPicture>();
    // A failed read is shown to the user and ends the click here, before the preview or the
    // buttons change.
    try {
        loaded->LoadFromFile(OpenDialog->FileName());
    } catch (Exception &E) {
        Application->HandleException(this, &E);
        return;
    }
    // The content is assigned rather than the pointer handed over, because the loaded picture is
    // destroyed when this method returns.
    WorkPicture->Assign(loaded.get());
    // The preview is drawn only by the paint handler, so a changed WorkPicture stays invisible
    // until the box is invalidated.
    ImagePaintBox->Invalidate();
    UpdateButtons();
}

void TPictureEditorDlg::SaveClick(TObject *) {
    TGraphic *g = WorkPicture->Graphic();
    if (!g)
        return;
    SaveDialog->SetTitle(QStringLiteral("Save Picture As"));
    // Extension and filter follow the class of the graphic held now, replacing what RunDialog set
    // from the allowed class. A load may have changed the format since then.
    SaveDialog->SetDefaultExt(TPicture::GraphicExtension(g->ClassType()));
    SaveDialog->SetFilter(TPicture::GraphicFilter(g->ClassType()));
    if (!SaveDialog->Execute())
        return;
    // A failed write is reported and the dialog stays open with WorkPicture intact, so the user
    // can try another name.
    try {
        WorkPicture->SaveToFile(SaveDialog->FileName());
    } catch (Exception &E) {
        Application->HandleException(this, &E);
    }
}

void TPictureEditorDlg::ClearClick(TObject *) {
    WorkPicture->SetGraphic(nullptr);
    ImagePaintBox->Invalidate();
    Save->SetEnabled(false);
    Clear->SetEnabled(false);
}

TRect TPictureEditorDlg::PreviewRect(Integer Width, Integer Height, const TRect &R) {
    const Integer rw = R.Right - R.Left, rh = R.Bottom - R.Top;
    // Both sides must fit for the picture to keep its size. With R of 200 x 200 at the origin, a
    // 100 x 50 picture gets left 50 and top 75, so the result is (50, 75, 150, 125).
    if (Width <= rw && Height <= rh) {
        const Integer left = R.Left + (rw - Width) / 2, top = R.Top + (rh - Height) / 2;
        return TRect{left, top, left + Width, top + Height};
    }
    // The longer side keeps R's full extent and the other is scaled by the same ratio: 400 x 200
    // in a 200 x 200 R gives a bottom of 200 * 200 / 400 = 100. The divisor is the longer side,
    // which is above zero here because the picture exceeded R.
    TRect d = R;
    if (Height < Width)
        d.Bottom = R.Top + MulDiv(Height, rw, Width);
    else
        d.Right = R.Left + MulDiv(Width, rh, Height);
    return d;
}

void TPictureEditorDlg::ImagePaintBoxPaint(TObject *) {
    TCanvas *c = ImagePaintBox->Canvas();
    c->Brush()->SetColor(ImagePaintBox->Color());
    c->Brush()->SetStyle(bsSolid);
    TRect r = ImagePaintBox->ClientRect();
    // The whole box is filled first, since the picture may cover only part of it and the remains
    // of a previous one would show around it.
    c->FillRect(r);
    // The null test must come first. A picture without width counts as none, which also keeps a
    // zero size out of PreviewRect.
    if (!WorkPicture || WorkPicture->Width() <= 0) {
        // DT_VCENTER works only together with DT_SINGLELINE, so the two flags must stay together.
        DrawText(c->Handle(), QStringLiteral("(None)"), -1, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    c->StretchDraw(PreviewRect(WorkPicture->Width(), WorkPicture->Height(), r), WorkPicture->Graphic());
}

// ---------------------------------------------------------------------------------------------------------------
TPictureEditor::TPictureEditor(TComponent *AOwner) : TComponent(AOwner) {
    EditedPicture = new TPicture;
    // Passing this as the owner ties the dialog's lifetime to the editor.
    Dialog = Construct<TPictureEditorDlg>(static_cast<TComponent *>(this));
    // The base class admits every kind of graphic; TGraphicProperty narrows it to the class its
    // property declares.
    AllowedGraphicClass = TGraphic::ClassInfo();
}

// Only EditedPicture is deleted by hand. The dialog is an owned component and is freed with its
// owner.
TPictureEditor::~TPictureEditor() { delete EditedPicture; }

void TPictureEditor::LoadPicture(TPicture *Picture) { EditedPicture->Assign(Picture); }

bool TPictureEditor::RunDialog() {
    Dialog->WorkPicture->Assign(EditedPicture);
    const QString ext = TPicture::GraphicExtension(AllowedGraphicClass);
    const QString filter = TPicture::GraphicFilter(AllowedGraphicClass);
    for (TOpenDialog *d : {static_cast<TOpenDialog *>(Dialog->OpenDialog), static_cast<TOpenDialog *>(Dialog->SaveDialog)}) {
        // A save dialog that insists on an existing file could never save a new one.
        d->SetOptions(d == Dialog->SaveDialog ? TOpenOptions{ofHideReadOnly, ofShowHelp}
                                              : TOpenOptions{ofHideReadOnly, ofShowHelp, ofFileMustExist});
        d->SetDefaultExt(ext);
        d->SetFilter(filter);
    }
    // The same test as in UpdateButtons, made before the dialog is shown. It also overrides the
    // disabled Save that FormCreate left behind.
    const bool has = EditedPicture->Graphic() && !EditedPicture->Graphic()->Empty();
    Dialog->Save->SetEnabled(has);
    Dialog->Clear->SetEnabled(has);
    // Any result other than OK, closing the window included, leaves EditedPicture as it was.
    if (Dialog->ShowModal() != mrOk)
        return false;
    EditedPicture->Assign(Dialog->WorkPicture);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
void TPictureProperty::PerformEdit() {
    // The editor has no owner, so the smart pointer releases it through Free on every way out,
    // exceptions included.
    auto editor = std::unique_ptr<TPictureEditor, void (*)(TPictureEditor *)>(
        Construct<TPictureEditor>(static_cast<TComponent *>(nullptr)), [](TPictureEditor *E) { E->Free(); });
    editor->LoadPicture(PictureOf(EntryObject(0) ? GetObjectProp(EntryObject(0), Entry(0).PropInfo) : nullptr));
    if (editor->RunDialog())
        // The component's setter copies the picture.
        WriteOrdinal(Int64(reinterpret_cast<intptr_t>(static_cast<TObject *>(editor->EditedPicture))));
}

// Shows the class name in parentheses, such as (TBitmap). Unlike TGraphicProperty, it does not ask
// whether the graphic is empty.
QString TPictureProperty::ValueToText() {
    TPicture *p = PictureOf(GetObjectProp(EntryObject(0), Entry(0).PropInfo));
    if (p && p->Graphic())
        return QStringLiteral("(%1)").arg(p->Graphic()->ClassName());
    return QStringLiteral("(None)");
}

// Only clearing the text has an effect: it writes a null object. Other text is ignored, so the
// displayed class name can be entered again without changing the value.
void TPictureProperty::TextToValue(const QString &Text) {
    if (Text.isEmpty())
        WriteOrdinal(0);
}

void TGraphicProperty::PerformEdit() {
    auto editor = std::unique_ptr<TPictureEditor, void (*)(TPictureEditor *)>(
        Construct<TPictureEditor>(static_cast<TComponent *>(nullptr)), [](TPictureEditor *E) { E->Free(); });
    // The class declared for the property limits the dialog's filter and the check after OK;
    // without one, any graphic is accepted.
    TClass allowed = GetObjectPropClass(Entry(0).PropInfo);
    editor->AllowedGraphicClass = allowed ? allowed : TGraphic::ClassInfo();
    editor->EditedPicture->SetGraphic(dynamic_cast<TGraphic *>(GetObjectProp(EntryObject(0), Entry(0).PropInfo)));
    if (!editor->RunDialog())
        return;
    TGraphic *g = editor->EditedPicture->Graphic();
    // The filter only guides the choice of file, so the class is checked again before the write. A
    // null graphic passes, which is how a cleared picture reaches the property.
    if (g && !g->InheritsFrom(editor->AllowedGraphicClass))
        throw EInvalidGraphic(QStringLiteral("Invalid graphic format"));
    // The graphic still belongs to EditedPicture and goes away with the editor on return, so this
    // write relies on the property's setter to copy it. The cast to TObject comes before the
    // integer conversion so that the address is that of the TObject base.
    WriteOrdinal(Int64(reinterpret_cast<intptr_t>(static_cast<TObject *>(g))));
}

QString TGraphicProperty::ValueToText() {
    auto *g = dynamic_cast<TGraphic *>(GetObjectProp(EntryObject(0), Entry(0).PropInfo));
    // An empty graphic reads the same as an unset one.
    if (!g || g->Empty())
        return QStringLiteral("(None)");
    return QStringLiteral("(%1)").arg(g->ClassName());
}

void TGraphicProperty::TextToValue(const QString &Text) {
    if (Text.isEmpty())
        WriteOrdinal(0);
}
