/*
 * Edits an image list in a small modal window and serves the inspector row that picks an image by
 * its number. The window works directly on the list it was given: grid column N stands for image
 * N, and the button handlers change the list, then call Resize to bring the grid back in step with
 * the new count. There is no working copy, so closing the window takes nothing back. The row
 * editor looks up the image list that belongs to the selected object, keeps it in FImages while
 * filling the drop-down, and uses it again to measure and paint the entries.
 */
#include "ide/Image__editor.h"

#include "platform/classes/PublishedMembers.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <algorithm>
#include <memory>

QV_UNIT(Image__editor)
QV_CLASS_IMPL(TImg__Edit_Form)

namespace {
// Runs its body once per process, guarded by the static initializer. The published names must
// match the object names and the OnXxx values in FormText letter for letter, because the form text
// refers to fields and handlers by these strings.
void PrepareImageEditor() {
    static const bool done = [] {
        PublishField<&TImg__Edit_Form::DrawGrid1>("DrawGrid1");
        PublishField<&TImg__Edit_Form::Button1>("Button1");
        PublishField<&TImg__Edit_Form::Button2>("Button2");
        PublishField<&TImg__Edit_Form::Button3>("Button3");
        PublishField<&TImg__Edit_Form::Button4>("Button4");
        PublishField<&TImg__Edit_Form::OpenPictureDialog1>("OpenPictureDialog1");
        PublishMethod<&TImg__Edit_Form::FormCreate>("FormCreate");
        PublishMethod<&TImg__Edit_Form::DrawGrid1DrawCell>("DrawGrid1DrawCell");
        PublishMethod<&TImg__Edit_Form::DrawGrid1ColumnMoved>("DrawGrid1ColumnMoved");
        PublishMethod<&TImg__Edit_Form::Button1Click>("Button1Click");
        PublishMethod<&TImg__Edit_Form::Button2Click>("Button2Click");
        PublishMethod<&TImg__Edit_Form::Button3Click>("Button3Click");
        PublishMethod<&TImg__Edit_Form::Button4Click>("Button4Click");
        // These are the three component classes the form text names; they are registered so that
        // its object lines can be resolved by class name.
        for (TClass c : {TDrawGrid::ClassInfo(), TButton::ClassInfo(), TOpenPictureDialog::ClassInfo()})
            RegisterClass(c);
        TCustomForm::RegisterFormResource(TImg__Edit_Form::ClassInfo(), TImg__Edit_Form::FormText());
        return true;
    }();
    (void)done;
}
} // namespace

// DefaultDrawing is off, so DrawGrid1DrawCell has to paint every cell completely. Of the two rows,
// row 0 carries the column numbers and row 1 the pictures.
const QString &TImg__Edit_Form::FormText() {
    static const QString text = QStringLiteral(R"(object Img__Edit_Form: TImg__Edit_Form
  Left = 0
  Top = 0
  BorderStyle = bsToolWindow
  Caption = 'Images'
  ClientHeight = 135
  ClientWidth = 417
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object DrawGrid1: TDrawGrid
    Left = 4
    Top = 4
    Width = 409
    Height = 93
    DefaultColWidth = 50
    DefaultDrawing = False
    DefaultRowHeight = 50
    FixedCols = 0
    RowCount = 2
    Options = [goFixedVertLine, goColMoving]
    ScrollBars = ssHorizontal
    TabOrder = 0
    OnColumnMoved = DrawGrid1ColumnMoved
    OnDrawCell = DrawGrid1DrawCell
  end
  object Button1: TButton
    Left = 4
    Top = 104
    Width = 75
    Height = 25
    Caption = 'add'
    TabOrder = 1
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 84
    Top = 104
    Width = 75
    Height = 25
    Caption = 'Delete'
    TabOrder = 2
    OnClick = Button2Click
  end
  object Button3: TButton
    Left = 164
    Top = 104
    Width = 75
    Height = 25
    Caption = 'Insert'
    TabOrder = 3
    OnClick = Button3Click
  end
  object Button4: TButton
    Left = 244
    Top = 104
    Width = 75
    Height = 25
    Caption = 'Clear'
    TabOrder = 4
    OnClick = Button4Click
  end
  object OpenPictureDialog1: TOpenPictureDialog
    Left = 360
    Top = 104
  end
end
)");
    return text;
}

TImg__Edit_Form::TImg__Edit_Form(TComponent *AOwner) : TForm(AOwner) { PrepareImageEditor(); }

// The image list belongs to someone else and can outlive the window, so the notification is
// withdrawn and the list itself is left alone.
TImg__Edit_Form::~TImg__Edit_Form() {
    if (FImageList)
        FImageList->RemoveFreeNotification(this);
    FImageList = nullptr;
}

// If the list is freed while the window is open, the pointer is cleared here; the handlers test
// FImageList for null before they use it.
void TImg__Edit_Form::Notification(TComponent *AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && AComponent == FImageList)
        FImageList = nullptr;
}

// The header numbers are measured and drawn on the grid's canvas, so it gets the grid's own font
// first.
void TImg__Edit_Form::FormCreate(TObject *) { DrawGrid1->Canvas()->SetFont(DrawGrid1->Font()); }

void TImg__Edit_Form::SetImageList(TCustomImageList *Value) {
    // The old list is released before the pointer is overwritten; afterwards there would be no way
    // to reach it.
    if (FImageList)
        FImageList->RemoveFreeNotification(this);
    FImageList = Value;
    if (!Value)
        return;
    Value->FreeNotification(this);
    DrawGrid1->SetColCount(Value->Count());
    DrawGrid1->SetFixedCols(0);
    // The picture is drawn 3 pixels below the cell's top, so 6 extra pixels leave 3 below it as
    // well: a 16 pixel image gives a row of 22.
    DrawGrid1->SetRowHeights(1, Value->Height() + 6);
    // Columns are at least 50 wide. An image 16 wide keeps 50, one 64 wide gives 69.
    DrawGrid1->SetDefaultColWidth(Value->Width() >= 50 ? Value->Width() + 5 : 50);
    DrawGrid1->SetRowHeights(0, 18);
}

// Takes the column count from the list again, so it has to follow each change of the number of
// images. The repaint is needed even when the count stays the same, since the pictures may differ.
void TImg__Edit_Form::Resize() {
    DrawGrid1->SetColCount(FImageList ? FImageList->Count() : 0);
    DrawGrid1->Invalidate();
}

void TImg__Edit_Form::DrawGrid1DrawCell(TObject *, Integer ACol, Integer ARow, TRect Rect, TGridDrawState) {
    TCanvas *c = DrawGrid1->Canvas();
    // With no images there may still be a cell to paint; it is blanked one pixel beyond its edges
    // to cover the lines around it.
    if (!FImageList || FImageList->Count() == 0) {
        c->Brush()->SetColor(DrawGrid1->Color());
        c->FillRect(TRect{Rect.Left - 1, Rect.Top - 1, Rect.Right + 1, Rect.Bottom + 1});
        return;
    }
    if (ARow == 0) {
        TRect frame = Rect;
        // The frame grows one pixel to the right, and to the left in columns after the first, so
        // that neighbouring frames share the line between them instead of showing a double border.
        frame.Right += 1;
        if (ACol > 0)
            frame.Left -= 1;
        c->Brush()->SetColor(clBlue);
        c->FrameRect(frame);
        c->Brush()->SetColor(DrawGrid1->FixedColor());
        c->FillRect(TRect{frame.Left + 1, frame.Top + 1, frame.Right - 1, frame.Bottom - 1});
        const QString number = QString::number(ACol);
        // Centres the number: in a cell 50 wide, a text 6 wide starts 22 pixels from the left.
        c->TextOut(Rect.Left + (Rect.Right - Rect.Left - c->TextWidth(number)) / 2, Rect.Top, number);
        return;
    }
    // The column that Insert and Delete will act on is the one with the sky blue background.
    c->Brush()->SetColor(ACol == DrawGrid1->Col() ? clSkyBlue : DrawGrid1->Color());
    c->FillRect(Rect);
    // The grid can briefly have more columns than the list has images, hence the test before
    // drawing.
    if (ACol < FImageList->Count())
        FImageList->Draw(c, Rect.Left + (Rect.Right - Rect.Left - FImageList->Width()) / 2, Rect.Top + 3, ACol);
}

// The grid has already moved its column, so the same move is applied to the list. Both positions
// are checked first; the repaint follows in either case because the cells draw whatever image now
// has their number.
void TImg__Edit_Form::DrawGrid1ColumnMoved(TObject *, Integer FromIndex, Integer ToIndex) {
    if (FImageList && FromIndex >= 0 && FromIndex < FImageList->Count() && ToIndex >= 0 &&
        ToIndex < FImageList->Count()) {
        FImageList->Move(FromIndex, ToIndex);
        FChanged = true;
    }
    DrawGrid1->Invalidate();
}

void TImg__Edit_Form::LoadPicture(const QString &FileName, Integer Index) {
    if (!FImageList)
        return;
    try {
        TBitmap bitmap;
        // Loading comes before the list is touched, so a file that fails to load leaves both the
        // list and FChanged as they were.
        bitmap.LoadFromFile(FileName);
        // The bottom-left pixel names the transparent colour.
        const TColor mask = bitmap.Canvas()->Pixels(0, bitmap.Height() - 1);
        // An index outside the list means appending: with 3 images, -1 and 3 both add at the end,
        // while 0 to 2 insert before that image.
        if (Index < 0 || Index >= FImageList->Count())
            FImageList->AddMasked(&bitmap, mask);
        else
            FImageList->InsertMasked(Index, &bitmap, mask);
        FChanged = true;
    } catch (...) {
        // A file that is no picture adds nothing.
    }
}

void TImg__Edit_Form::Button1Click(TObject *) {
    if (!FImageList || !OpenPictureDialog1->Execute())
        return;
    LoadPicture(OpenPictureDialog1->FileName(), -1);
    // The grid must have the new column before it can be selected: going from 3 to 4 images,
    // column 3 exists only after Resize.
    Resize();
    if (FImageList->Count() > 0)
        DrawGrid1->SetCol(FImageList->Count() - 1);
}

void TImg__Edit_Form::Button3Click(TObject *) {
    if (!FImageList || !OpenPictureDialog1->Execute())
        return;
    // The new image takes the number of the current column, so it is the selected one afterwards.
    // An empty list has no column to insert before, so the picture is appended.
    LoadPicture(OpenPictureDialog1->FileName(), FImageList->Count() > 0 ? DrawGrid1->Col() : -1);
    Resize();
}

void TImg__Edit_Form::Button2Click(TObject *) {
    if (!FImageList)
        return;
    const Integer col = DrawGrid1->Col();
    // The range test also covers an empty list, where the grid's current column stands for no
    // image.
    if (col >= 0 && col < FImageList->Count()) {
        FImageList->Delete(col);
        FChanged = true;
    }
    Resize();
}

void TImg__Edit_Form::Button4Click(TObject *) {
    if (!FImageList)
        return;
    // Clearing acts on the list at once and cannot be taken back, so it is confirmed first.
    if (Application->MessageBox(QStringLiteral("Вы уверены?"), QStringLiteral("Images"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    FImageList->Clear();
    FChanged = true;
    Resize();
}

bool OpenImageListEditor(TCustomImageList *ImageList) {
    // Application is the owner, but the unique_ptr frees the form on return. The modal result is
    // ignored because the changes are already in the list; Changed tells whether there were some.
    std::unique_ptr<TImg__Edit_Form> form(
        static_cast<TImg__Edit_Form *>(TComponent::NewComponent(TImg__Edit_Form::ClassInfo(), Application)));
    form->SetImageList(ImageList);
    form->ShowModal();
    return form->Changed();
}

// ---------------------------------------------------------------------------------------------------------------
// The ImageIndex row.

TCustomImageList *TImageIndexProperty::RelatedImageList() {
    // With several objects selected, the first one decides which image list is used.
    TPersistent *obj = InstanceAt(0);
    if (!obj)
        return nullptr;
    // Reads a published Images property by name and gives null if there is none, if it is not of a
    // class type, or if it holds something other than an image list.
    auto imagesOf = [](TObject *O) -> TCustomImageList * {
        PPropInfo p = O ? GetPropInfo(O, QStringLiteral("Images")) : nullptr;
        return p && p->PropType && p->PropType->Kind == tkClass ? dynamic_cast<TCustomImageList *>(GetObjectProp(O, p))
                                                                : nullptr;
    };
    // An object's own Images property wins even when it is empty; the parent is not asked then.
    if (GetPropInfo(obj, QStringLiteral("Images")))
        return imagesOf(obj);
    // A control without Images, such as a button on a tool bar, takes the images of its parent.
    if (auto *control = dynamic_cast<TControl *>(obj))
        return imagesOf(control->Parent());
    if (auto *item = dynamic_cast<TMenuItem *>(obj))
        return item->GetParentMenu() ? item->GetParentMenu()->Images() : nullptr;
    if (auto *action = dynamic_cast<TContainedAction *>(obj))
        return action->ActionList() ? action->ActionList()->Images() : nullptr;
    return nullptr;
}

void TImageIndexProperty::FillValueList(QStringList &List) {
    // The list is kept for ListItemHeight and PaintListItem, so this has to run before them. The
    // values are the numbers 0 to Count - 1, in order, so a row's position is also its image
    // number.
    FImages = RelatedImageList();
    if (!FImages)
        return;
    for (Integer i = 0; i < FImages->Count(); ++i)
        List << QString::number(i);
}

Integer TImageIndexProperty::ListItemHeight(TCanvas *Canvas) {
    // The taller of picture and text sets the height, each with 2 pixels added: a 16 pixel image
    // and 13 pixel text give 18.
    const Integer image = FImages ? FImages->Height() + 2 : 16;
    return std::max(image, Canvas ? Canvas->TextHeight(QStringLiteral("H")) + 2 : 0);
}

void TImageIndexProperty::PaintListItem(Integer Index, const QString &Text, const TRect &Rect, TCanvas *Canvas,
                                        bool) {
    if (!Canvas)
        return;
    Canvas->FillRect(Rect);
    if (FImages && Index >= 0 && Index < FImages->Count())
        FImages->Draw(Canvas, Rect.Left + 1, Rect.Top + 1, Index);
    const Integer h = Canvas->TextHeight(QStringLiteral("H"));
    // The text starts 6 pixels past the image width: 22 from the left for an image 16 wide drawn
    // at 1.
    Canvas->TextOut(Rect.Left + (FImages ? FImages->Width() : 0) + 6, Rect.Top + (Rect.Bottom - Rect.Top - h) / 2,
                    Text);
}

void TImageIndexProperty::TextToValue(const QString &Text) {
    // Clearing the row's text stores -1, the VCL value for no image; other text goes through the
    // normal integer conversion.
    if (Text.isEmpty())
        WriteOrdinal(-1);
    else
        TIntegerProperty::TextToValue(Text);
}
