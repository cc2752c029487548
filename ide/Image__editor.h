#pragma once
// Image__editor: the image list editor (a modal window showing a designed image list's pictures in a draw grid,
// adding, inserting, deleting, clearing and reordering them) and the ImageIndex row editor whose drop-down shows the
// pictures of the related image list.
#include "designer/InspectEditors.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"

class TButton;
class TCustomImageList;
class TDrawGrid;
class TOpenPictureDialog;

class TImg__Edit_Form : public TForm {
    QV_OBJECT(TImg__Edit_Form, TForm)
public:
    explicit TImg__Edit_Form(TComponent *AOwner);
    ~TImg__Edit_Form() override;

    TDrawGrid *DrawGrid1 = nullptr;
    TButton *Button1 = nullptr; // "add"
    TButton *Button2 = nullptr; // "Delete"
    TButton *Button3 = nullptr; // "Insert"
    TButton *Button4 = nullptr; // "Clear"
    TOpenPictureDialog *OpenPictureDialog1 = nullptr;

    // Published handlers.
    void FormCreate(TObject *Sender);
    void DrawGrid1DrawCell(TObject *Sender, Integer ACol, Integer ARow, TRect Rect, TGridDrawState State);
    void DrawGrid1ColumnMoved(TObject *Sender, Integer FromIndex, Integer ToIndex);
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void Button3Click(TObject *Sender);
    void Button4Click(TObject *Sender);

    void SetImageList(TCustomImageList *Value);
    TCustomImageList *ImageList() const { return FImageList; }
    // True once a picture was added, inserted, deleted, moved or the list cleared.
    bool Changed() const { return FChanged; }
    // A picture file added at the end (Index < 0) or inserted before Index; errors leave the list as it was.
    void LoadPicture(const QString &FileName, Integer Index);

    static const QString &FormText();

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void Resize();
    TCustomImageList *FImageList = nullptr;
    bool FChanged = false;
};

// Runs the image list editor for ImageList modally and frees it; true when the list was changed.
bool OpenImageListEditor(TCustomImageList *ImageList);

class TImageIndexProperty : public TIntegerProperty {
public:
    using TIntegerProperty::TIntegerProperty;
    TEditorFlags EditorFlags() override { return 16393; }
    void FillValueList(QStringList &List) override;
    Integer ListItemHeight(TCanvas *Canvas) override;
    void PaintListItem(Integer Index, const QString &Text, const TRect &Rect, TCanvas *Canvas, bool Selected) override;
    void TextToValue(const QString &Text) override;
    // The image list whose pictures the row's values stand for, or nil.
    TCustomImageList *RelatedImageList();

private:
    TCustomImageList *FImages = nullptr;
};
