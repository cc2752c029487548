#pragma once
// PictEdit: the picture dialog of the inspector (a preview, load, save and clear) and the editors of picture and
// graphic properties that open it.
#include "designer/InspectEditors.h"
#include "platform/vcl/Forms.h"

class TButton;
class TGroupBox;
class TPanel;
class TPaintBox;
class TOpenPictureDialog;
class TSavePictureDialog;
class TPicture;

class TPictureEditorDlg : public TForm {
    QV_OBJECT(TPictureEditorDlg, TForm)
public:
    explicit TPictureEditorDlg(TComponent *AOwner);

    TButton *OKButton = nullptr;
    TButton *CancelButton = nullptr;
    TGroupBox *GroupBox1 = nullptr;
    TPanel *ImagePanel = nullptr;
    TPaintBox *ImagePaintBox = nullptr;
    TButton *Load = nullptr;
    TButton *Save = nullptr;
    TButton *Clear = nullptr;
    TOpenPictureDialog *OpenDialog = nullptr;
    TSavePictureDialog *SaveDialog = nullptr;
    TPicture *WorkPicture = nullptr;

    // Published handlers.
    void FormCreate(TObject *Sender);
    void FormDestroy(TObject *Sender);
    void LoadClick(TObject *Sender);
    void SaveClick(TObject *Sender);
    void ClearClick(TObject *Sender);
    void ImagePaintBoxPaint(TObject *Sender);

    // Where a picture of Width x Height is drawn in the preview rectangle R: at its own size and centred when it
    // fits, else shrunk with its proportions kept, from R's top left corner.
    static TRect PreviewRect(Integer Width, Integer Height, const TRect &R);
    static const QString &FormText();

private:
    void UpdateButtons();
};

class TPictureEditor : public TComponent {
    QV_OBJECT(TPictureEditor, TComponent)
public:
    explicit TPictureEditor(TComponent *AOwner);
    ~TPictureEditor() override;

    // Copies Picture into the edited picture.
    void LoadPicture(TPicture *Picture);
    // Shows the dialog on the edited picture; true (and the picture taken back) on OK.
    bool RunDialog();

    TPicture *EditedPicture = nullptr;
    TPictureEditorDlg *Dialog = nullptr;
    TClass AllowedGraphicClass = nullptr;
};

class TPictureProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TEditorFlags EditorFlags() override { return EditorFlagBit(efEllipsis); }
    void PerformEdit() override;
    QString ValueToText() override;
    void TextToValue(const QString &Text) override;
};

class TGraphicProperty : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    TEditorFlags EditorFlags() override { return EditorFlagBit(efEllipsis); }
    void PerformEdit() override;
    QString ValueToText() override;
    void TextToValue(const QString &Text) override;
};
