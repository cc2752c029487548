// The image list editor and the ImageIndex row: grid sizes, the transparent colour taken from the bottom-left
// pixel, adding, inserting, deleting, clearing after the question, moving by the header; the related image list
// found on the object, its parent, its menu or its action list.
#include "mardelle_fixture.h"
#include "ide/Image__editor.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A Size x Size picture of one colour with a bottom-left pixel of another.
QString WritePicture(const QString &Path, Integer Size, QRgb Fill, QRgb Corner) {
    // Callers pass colours such as 0xff0000 with a zero alpha byte. This format disregards alpha,
    // so the picture is opaque all the same.
    QImage img(Size, Size, QImage::Format_RGB32);
    img.fill(Fill);
    // Rows count from the top, so Size - 1 is the bottom one: for 16 pixels the corner is at (0,
    // 15).
    img.setPixel(0, Size - 1, Corner);
    img.save(Path, "BMP");
    return Path;
}

// The colour picture Index of List shows at its centre and at its top-left pixel, drawn over white.
std::pair<TColor, TColor> Drawn(TCustomImageList *List, Integer Index) {
    // The bitmap is as large as one picture of the list, so the picture drawn at the origin fills
    // it exactly.
    TBitmap b;
    b.SetSize(List->Width(), List->Height());
    b.Canvas()->Brush()->SetColor(clWhite);
    // White is laid down first so that a transparent pixel reads back as clWhite.
    b.Canvas()->FillRect(TRect{0, 0, List->Width(), List->Height()});
    List->Draw(b.Canvas(), 0, 0, Index);
    // The centre, (8, 8) for a 16 pixel picture, lies well away from the special corner pixel and
    // so gives the fill. TColor keeps red in the low byte, so a file filled with 0xff0000 reads
    // back here as 0x0000ff.
    return {b.Canvas()->Pixels(List->Width() / 2, List->Height() / 2), b.Canvas()->Pixels(0, 0)};
}

struct TImageFixture : TMardelleFixture {
    TImageFixture() { Start(); }
    // The form is made through its class information, as the program makes forms, and gets no
    // owner. The returned pointer is therefore the only thing that deletes it, and the list must
    // outlive it.
    std::unique_ptr<TImg__Edit_Form> Editor(TCustomImageList *List) {
        std::unique_ptr<TImg__Edit_Form> e(
            static_cast<TImg__Edit_Form *>(TComponent::NewComponent(TImg__Edit_Form::ClassInfo(), nullptr)));
        e->SetImageList(List);
        return e;
    }
};

// Loads three pictures of one size, then opens a fresh editor and reads the measures of its grid.
// An editor over an empty list gives the form's designed size.
TEST(ImageListEditor, TheGridIsSizedByThePictures) {
    TImageFixture f;
    struct Case {
        Integer Size, ColWidth;
    };
    // The expected widths fit the larger of 50 and the picture size plus 5: 16 gives 21 and so
    // stays at 50, 50 gives 55, and 60 gives 65.
    for (Case c : {Case{16, 50}, Case{60, 65}, Case{50, 55}}) {
        TImageList list(nullptr);
        list.SetSize(c.Size, c.Size);
        // Each picture goes in through an editor that is gone by the end of the statement. What
        // the next editor shows must then come from the list itself. The index -1 appends, so
        // three rounds give three columns.
        for (int i = 0; i < 3; ++i)
            f.Editor(&list)->LoadPicture(WritePicture(f.Path(QStringLiteral("p.bmp")), c.Size, 0xff0000, 0x00ff00), -1);
        auto e = f.Editor(&list);
        EXPECT_EQ(e->DrawGrid1->ColCount(), 3) << c.Size;
        EXPECT_EQ(e->DrawGrid1->RowCount(), 2);
        EXPECT_EQ(e->DrawGrid1->FixedCols(), 0);
        EXPECT_EQ(e->DrawGrid1->DefaultColWidth(), c.ColWidth) << c.Size;
        // Row 0 is the header with a fixed height. Row 1 follows the picture with 6 pixels to
        // spare, so a size of 16 gives 22.
        EXPECT_EQ(e->DrawGrid1->RowHeights(0), 18);
        EXPECT_EQ(e->DrawGrid1->RowHeights(1), c.Size + 6);
    }
    TImageList none(nullptr);
    auto e = f.Editor(&none);
    EXPECT_EQ(e->ClientWidth(), 417);
    EXPECT_EQ(e->ClientHeight(), 135);
    EXPECT_EQ(e->DrawGrid1->Width(), 409);
    EXPECT_EQ(e->DrawGrid1->Height(), 93);
    EXPECT_EQ(e->Caption(), QStringLiteral("Images"));
    QStringList captions;
    for (TButton *b : {e->Button1, e->Button2, e->Button3, e->Button4})
        captions << b->Caption();
    EXPECT_EQ(captions, (QStringList{"add", "Delete", "Insert", "Clear"}));
}

// Walks one list through every button, each step building on the one before. The entries of
// f.Files answer the file dialog one per click, and those of f.Answers do the same for the message
// box. The three fills differ, so the colour drawn at an index tells which picture is there.
TEST(ImageListEditor, AddInsertDeleteClearAndMoveByTheHeader) {
    TImageFixture f;
    TImageList list(nullptr);
    list.SetSize(16, 16);
    auto e = f.Editor(&list);
    const QString red = WritePicture(f.Path(QStringLiteral("red.bmp")), 16, 0xff0000, 0x0000ff);
    const QString green = WritePicture(f.Path(QStringLiteral("green.bmp")), 16, 0x00ff00, 0x0000ff);
    const QString blue = WritePicture(f.Path(QStringLiteral("blue.bmp")), 16, 0x0000ff, 0x00ff00);
    // The name ends in bmp but the content is plain text, so the file gets past a look at its
    // extension and has to fail when it is read.
    QFile broken(f.Path(QStringLiteral("broken.bmp")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // "add" twice: each new picture becomes the current column.
    f.Files = {red, green};
    e->Button1->Click();
    e->Button1->Click();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(e->DrawGrid1->ColCount(), 2);
    EXPECT_EQ(e->DrawGrid1->Col(), 1);
    // The bottom-left pixel's colour is transparent: the blue corner of the red picture lets white through.
    TImageList probe(nullptr);
    // A separate list with the colours swapped, blue fill and red corner, shows that the
    // transparent colour follows the corner pixel of each file and is not blue as such.
    probe.SetSize(16, 16);
    f.Editor(&probe)->LoadPicture(WritePicture(f.Path(QStringLiteral("c.bmp")), 16, 0x0000ff, 0xff0000), -1);
    EXPECT_EQ(Drawn(&probe, 0).first, TColor(0xff0000)) << "blue (BGR) fill kept";
    TBitmap b;
    b.SetSize(16, 16);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(TRect{0, 0, 16, 16});
    list.Draw(b.Canvas(), 0, 0, 0);
    // Pixel (0, 15) is the blue corner of the red picture. It shows the white beneath, while the
    // centre on the next line keeps its red.
    EXPECT_EQ(b.Canvas()->Pixels(0, 15), clWhite);
    EXPECT_EQ(b.Canvas()->Pixels(8, 8), TColor(0x0000ff));
    // "Insert" before the current column; a file that is no picture adds nothing and raises nothing.
    f.Files = {blue, broken.fileName()};
    // Column 1 holds green. The first click puts blue in its place and moves green to 2, giving
    // red, blue, green. The second click takes the broken file, and the count stays at 3.
    e->DrawGrid1->SetCol(1);
    e->Button3->Click();
    e->Button3->Click();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(e->DrawGrid1->ColCount(), 3);
    EXPECT_EQ(Drawn(&list, 1).first, TColor(0xff0000)); // blue, in BGR
    EXPECT_EQ(Drawn(&list, 2).first, TColor(0x00ff00));
    // A cancelled dialog adds nothing.
    e->Button1->Click();
    // Both names in f.Files are used up by now, so the dialog ends without a file.
    EXPECT_EQ(list.Count(), 3);
    // The header of column 0 dragged to place 2: red goes last.
    e->DrawGrid1->MoveColumn(0, 2);
    // The order goes from red, blue, green to blue, green, red. The picture is taken out and put
    // back at place 2; it does not change places with the one that was there.
    EXPECT_EQ(Drawn(&list, 2).first, TColor(0x0000ff));
    EXPECT_EQ(Drawn(&list, 0).first, TColor(0xff0000));
    // "Delete" removes the current column's picture.
    e->DrawGrid1->SetCol(0);
    // Column 0 is blue after the move, so green becomes the first picture and red the second.
    e->Button2->Click();
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(e->DrawGrid1->ColCount(), 2);
    EXPECT_EQ(Drawn(&list, 0).first, TColor(0x00ff00));
    EXPECT_TRUE(e->Changed());
    // "Clear": No keeps everything, Yes empties the list.
    f.Answers = {IDNO, IDYES};
    e->Button4->Click();
    EXPECT_EQ(list.Count(), 2);
    // The boxes shown are recorded in f.Boxes. There is just one so far, so the broken file and
    // the cancelled dialog above put up no message.
    ASSERT_EQ(f.Boxes.size(), 1u);
    EXPECT_EQ(f.Boxes[0].Text, QStringLiteral("Вы уверены?"));
    EXPECT_EQ(f.Boxes[0].Caption, QStringLiteral("Images"));
    EXPECT_EQ(f.Boxes[0].Flags, Cardinal(MB_YESNO | MB_ICONQUESTION));
    e->Button4->Click();
    EXPECT_EQ(list.Count(), 0);
    // The grid keeps one column even with no picture, so its column count must not be taken for
    // the number of pictures. The current column then stands for nothing, and Delete has to cope
    // with that.
    EXPECT_EQ(e->DrawGrid1->ColCount(), 1);
    // Painting an empty list, and deleting from it, is harmless.
    e->Button2->Click();
    e->DrawGrid1->Repaint();
}

// EditComponent does not return while the editor is open, so the test has to act from inside the
// modal loop. It queues a timer beforehand, which finds the editor among the screen's forms, adds
// a picture and closes it.
TEST(ImageListEditor, ADoubleClickRunsItModallyAndAChangeMarksTheForm) {
    TImageFixture f;
    TDesForm *form = f.DesignedForm(QStringLiteral("MainForm"));
    ASSERT_TRUE(form);
    auto *list = new TImageList(form);
    list->SetName(QStringLiteral("ImageList1"));
    // The mark is cleared after the list has been put on the form, so a set mark at the end can
    // only come from the editor.
    f.Project->FormsDesigner->SetModified(form, false);
    f.Files = {WritePicture(f.Path(QStringLiteral("a.bmp")), 16, 0xff0000, 0)};
    bool seen = false;
    // The callback captures locals by reference. That holds because it runs while EditComponent is
    // still on the stack.
    QTimer::singleShot(0, [&] {
        for (Integer i = 0; i < Screen->FormCount(); ++i)
            if (auto *e = dynamic_cast<TImg__Edit_Form *>(Screen->Forms(i))) {
                seen = e->Modal() && e->ImageList() == list;
                e->Button1->Click();
                // Ends the modal loop. The editor has already changed the list by then, so the
                // picture stays and the form is marked even though the result is mrCancel.
                e->SetModalResult(mrCancel);
            }
    });
    f.Project->EditComponent(list);
    EXPECT_TRUE(seen);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_TRUE(f.Project->FormsDesigner->IsModified(form));
    // The editor made for the double click must not stay behind among the screen's forms.
    for (Integer i = 0; i < Screen->FormCount(); ++i)
        EXPECT_FALSE(dynamic_cast<TImg__Edit_Form *>(Screen->Forms(i)));
}

// Builds one object for each way of finding the list, plus a button that has none, and runs the
// same editor over all of them. For each it checks the list found, the values offered, the height
// of an item and, where there are pictures, the painting.
TEST(ImageIndexProperty, TheRelatedListIsFoundFourWays) {
    TImageFixture f;
    TForm owner(nullptr);
    TImageList images(&owner);
    images.SetSize(24, 24);
    for (int i = 0; i < 3; ++i)
        f.Editor(&images)->LoadPicture(WritePicture(f.Path(QStringLiteral("p.bmp")), 24, 0xff0000, 0), -1);
    // This one descriptor, taken from TMenuItem, serves every case below. The search for the list
    // goes by the bound object and not by the class that the descriptor came from.
    PPropInfo indexRow = GetPropInfo(TMenuItem::ClassInfo(), QStringLiteral("ImageIndex"));
    ASSERT_TRUE(indexRow);
    EXPECT_EQ(indexRow->PropType->Name, QStringLiteral("TImageIndex"));
    EXPECT_EQ(f.Project->InspectorGetEditorClass(indexRow, &owner), EditorClassOf<TImageIndexProperty>());

    auto *bar = new TToolBar(&owner);
    bar->SetParent(&owner);
    bar->SetImages(&images);
    auto *button = new TToolButton(&owner);
    // The button has no image list of its own and can only find one through this parent.
    button->SetParent(bar);
    auto *menu = new TMainMenu(&owner);
    menu->SetImages(&images);
    auto *item = new TMenuItem(&owner);
    menu->Items()->Add(item);
    auto *actions = new TActionList(&owner);
    actions->SetImages(&images);
    auto *action = new TAction(&owner);
    action->SetActionList(actions);
    auto *plain = new TButton(&owner);
    plain->SetParent(&owner);
    struct Case {
        TPersistent *Object;
        bool Found;
    };
    // In turn: the bar's own list, the parent's, the menu's, the action list's, and none, because
    // the plain button's parent is the form, which has no list. Three pictures give the values 0
    // to 2.
    for (Case c : {Case{bar, true}, Case{button, true}, Case{item, true}, Case{action, true}, Case{plain, false}}) {
        TImageIndexProperty editor(f.Project->Inspector, 1);
        editor.BindEntry(0, c.Object, indexRow);
        EXPECT_EQ(editor.EditorFlags(), 16393);
        QStringList values;
        editor.FillValueList(values);
        EXPECT_EQ(editor.RelatedImageList(), c.Found ? &images : nullptr) << c.Object->ClassName().toStdString();
        EXPECT_EQ(values, c.Found ? (QStringList{"0", "1", "2"}) : QStringList{});
        TBitmap canvas;
        canvas.SetSize(100, 40);
        const Integer text = canvas.Canvas()->TextHeight(QStringLiteral("H")) + 2;
        // The picture's 24 pixels and one on each side make 26, and without a list the picture
        // part counts as 16. The text height plus 2 wins when the font is taller, so the expected
        // value does not depend on the machine's font.
        EXPECT_EQ(editor.ListItemHeight(canvas.Canvas()), std::max(c.Found ? 26 : 16, text));
        if (c.Found) {
            canvas.Canvas()->Brush()->SetColor(clWhite);
            // The picture takes up pixels 1 to 24 each way, so (13, 13) is inside its fill. The
            // fill is red in the file and reads back as 0x0000ff.
            editor.PaintListItem(1, QStringLiteral("1"), TRect{0, 0, 100, 28}, canvas.Canvas(), false);
            EXPECT_EQ(canvas.Canvas()->Pixels(13, 13), TColor(0x0000ff)); // the picture at (1, 1)
        }
    }
    // An empty text stores -1; a number goes through the integer conversion.
    TImageIndexProperty editor(f.Project->Inspector, 1);
    // The writing part uses the menu item, which really has the property that the descriptor was
    // taken from.
    editor.BindEntry(0, item, indexRow);
    editor.TextToValue(QStringLiteral("2"));
    EXPECT_EQ(item->ImageIndex(), 2);
    editor.TextToValue(QString());
    EXPECT_EQ(item->ImageIndex(), -1);
    EXPECT_ANY_THROW(editor.TextToValue(QStringLiteral("x")));
}

} // namespace
