// Behaviour of the Additional page's classes the system relies on: grids, splitter, speed and bitmap buttons.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Gives the grid, splitter and speed button tests a fresh, hidden 400 by 300 form each. Those
// tests create controls owned by the form, so destroying it frees them, and a test that needs a
// visible window calls Show itself. Input is simulated by calling MouseDown, MouseMove, MouseUp,
// KeyDown or Perform directly, after which the control's state or its handler's record is read
// back. The bitmap button, layout and image tests need no form and keep their objects on the
// stack.
struct FormFixture : ::testing::Test {
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr, 0);
        Form->SetBounds(0, 0, 400, 300);
    }
    std::unique_ptr<TForm> Form;
};

using StringGrid = FormFixture;

TEST_F(StringGrid, CellsColsRowsAndSizes) {
    auto *g = new TStringGrid(Form.get());
    g->SetParent(Form.get());
    EXPECT_EQ(g->ColCount(), 5);
    EXPECT_EQ(g->RowCount(), 5);
    g->SetCells(1, 2, QStringLiteral("текст"));
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("текст"));
    // Indices go column first, then row; the mirrored cell staying empty shows the two are not
    // swapped.
    EXPECT_EQ(g->Cells(2, 1), QString());
    // Columns and rows are string lists over the same cells.
    EXPECT_EQ(g->Cols(1)->Get(2), QStringLiteral("текст"));
    EXPECT_EQ(g->Rows(2)->Get(1), QStringLiteral("текст"));
    // In a row's list the position is the column, so item 3 of row 0 is cell (3, 0).
    g->Rows(0)->Put(3, QStringLiteral("head"));
    EXPECT_EQ(g->Cells(3, 0), QStringLiteral("head"));
    EXPECT_EQ(g->Cols(3)->Count(), 5);
    TObject marker;
    g->SetObjects(4, 4, &marker);
    EXPECT_EQ(g->Cols(4)->GetObject(4), &marker);
    // A zero count clamps to one; shrinking keeps what still fits.
    g->SetColCount(0);
    EXPECT_EQ(g->ColCount(), 1);
    // A grid starts with one fixed column; with a single column left, the fixed count has to drop
    // to 0.
    EXPECT_EQ(g->FixedCols(), 0);
    g->SetColCount(3);
    // Going from five columns to one discarded column 1, so growing back to three brings it back
    // blank. The row check below does the same with row 4.
    EXPECT_EQ(g->Cells(1, 2), QString());
    g->SetCells(2, 4, QStringLiteral("x"));
    g->SetRowCount(3);
    g->SetRowCount(5);
    EXPECT_EQ(g->Cells(2, 4), QString());
    // A column's width changes that column only.
    auto *dg = new TDrawGrid(Form.get());
    dg->SetParent(Form.get());
    dg->SetColWidths(0, 40);
    EXPECT_EQ(dg->ColWidths(0), 40);
    EXPECT_EQ(dg->ColWidths(1), 64);
    EXPECT_EQ(dg->RowHeights(3), 24);
    dg->SetRowHeights(3, 30);
    EXPECT_EQ(dg->RowHeights(3), 30);
    // Column 0 is 40 wide and a one pixel grid line follows it, so column 1 starts at 41.
    EXPECT_EQ(dg->CellRect(1, 0).Left, 40 + 1);
    // The grid is now 3 columns by 5 rows, so index 9 is out of range both ways.
    EXPECT_THROW(g->SetCells(9, 9, QStringLiteral("no")), EListError);
}

TEST_F(StringGrid, MovingAColumnMovesItsCellsAndWidth) {
    auto *g = new TStringGrid(Form.get());
    g->SetParent(Form.get());
    g->SetColCount(4);
    // Options are a set: the union adds goColMoving, which the drag below depends on, and keeps
    // the defaults.
    g->SetOptions(g->Options() + TGridOptions{goColMoving});
    for (Integer c = 0; c < 4; ++c)
        g->SetCells(c, 1, QString::number(c));
    g->SetColWidths(1, 30);
    std::vector<std::pair<Integer, Integer>> moved;
    g->OnColumnMoved = [&](TObject *, Integer From, Integer To) { moved.emplace_back(From, To); };
    // Row 1 reads 0 1 2 3 before the move. Taking column 1 out and inserting it at 3 gives 0 2 3
    // 1, and the width of 30 travels with it.
    g->MoveColumn(1, 3);
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("2"));
    EXPECT_EQ(g->Cells(3, 1), QStringLiteral("1"));
    EXPECT_EQ(g->ColWidths(3), 30);
    EXPECT_EQ(g->ColWidths(1), 64);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], std::make_pair(1, 3));
    // Dragging a title cell moves its column too.
    Form->Show();
    // Both rectangles are taken before the drag, while the columns are still in their old places.
    // Row 0 is the fixed title row, and the offset of 5 puts the mouse inside the cell.
    const TRect from = g->CellRect(3, 0), to = g->CellRect(1, 0);
    g->MouseDown(mbLeft, TShiftState{}, from.Left + 5, from.Top + 5);
    g->MouseMove(TShiftState{ssLeft}, to.Left + 5, to.Top + 5);
    g->MouseUp(mbLeft, TShiftState{}, to.Left + 5, to.Top + 5);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1], std::make_pair(3, 1));
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("1"));
}

TEST_F(StringGrid, SelectCellCanRefuseAndKeysMoveTheCurrentCell) {
    auto *g = new TStringGrid(Form.get());
    g->SetParent(Form.get());
    Form->Show();
    // Row 0 and column 0 are fixed, so the first cell that can be current is (1, 1).
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 1);
    // Refuses column 3 only. A refused SetCol leaves the current cell where it was without
    // throwing, unlike an index outside the grid.
    g->OnSelectCell = [](TObject *, Integer ACol, Integer, bool &Can) { Can = ACol != 3; };
    g->SetCol(3);
    EXPECT_EQ(g->Col(), 1);
    g->SetCol(2);
    EXPECT_EQ(g->Col(), 2);
    Word key = VK_DOWN;
    g->KeyDown(key, TShiftState{});
    EXPECT_EQ(g->Row(), 2);
    key = VK_END;
    // Ctrl+End jumps from (2, 2) to the last cell (4, 4); the refused column 3 lies between them
    // but is not the target, so it does not stop the jump.
    g->KeyDown(key, TShiftState{ssCtrl});
    EXPECT_EQ(g->Col(), 4);
    EXPECT_EQ(g->Row(), 4);
    // Cells outside the grid are refused.
    EXPECT_THROW(g->SetRow(10), EInvalidOperation);
}

TEST_F(StringGrid, EditingWritesTheCellAndEscapeRestoresIt) {
    auto *g = new TStringGrid(Form.get());
    g->SetParent(Form.get());
    g->SetOptions(g->Options() + TGridOptions{goEditing});
    g->SetCells(1, 1, QStringLiteral("old"));
    std::vector<QString> set;
    g->OnSetEditText = [&](TObject *, Integer, Integer, const QString &V) { set.push_back(V); };
    Form->Show();
    // Focus comes after Show because a hidden window cannot take it.
    g->SetFocus();
    Word key = VK_F2;
    g->KeyDown(key, TShiftState{});
    ASSERT_TRUE(g->EditorMode());
    ASSERT_NE(g->InplaceEditor(), nullptr);
    EXPECT_EQ(g->InplaceEditor()->Text(), QStringLiteral("old"));
    // The new text is typed into the editor, and the cell is checked once HideEditor has closed it
    // and the value has also gone through OnSetEditText.
    g->InplaceEditor()->SetText(QStringLiteral("new"));
    g->HideEditor();
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("new"));
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.back(), QStringLiteral("new"));
    // Escape gives the cell back the text it had.
    g->ShowEditor();
    g->InplaceEditor()->SetText(QStringLiteral("typo"));
    key = VK_ESCAPE;
    // The key goes to the editor, not the grid. The text restored is the one from when this edit
    // began, "new", and not the earlier "old".
    g->InplaceEditor()->KeyDown(key, TShiftState{});
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("new"));
    // Without goEditing the editor never shows.
    g->SetOptions(g->Options() - TGridOptions{goEditing});
    g->ShowEditor();
    EXPECT_FALSE(g->EditorMode());
}

TEST_F(StringGrid, ScrollingKeepsTheCurrentCellVisible) {
    auto *g = new TStringGrid(Form.get());
    g->SetParent(Form.get());
    // At 24 pixels a row plus its line, a height of 100 holds only about four of the 50 rows,
    // title included, so reaching row 30 must scroll.
    g->SetBounds(0, 0, 200, 100);
    g->SetRowCount(50);
    Form->Show();
    EXPECT_EQ(g->TopRow(), 1);
    g->SetRow(30);
    EXPECT_GT(g->TopRow(), 1);
    EXPECT_LE(g->TopRow(), 30);
    // Together with the check above: the visible rows run from TopRow up to, but not including,
    // TopRow + VisibleRowCount, and 30 must lie in that range.
    EXPECT_LT(30, g->TopRow() + g->VisibleRowCount());
    g->Perform(WM_VSCROLL, SB_TOP, 0);
    // The top of the scroll range is row 1, since the fixed row 0 does not scroll.
    EXPECT_EQ(g->TopRow(), 1);
    g->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(g->TopRow(), 2);
    // The last page ends with the last row.
    g->SetTopRow(1000);
    // Rows are numbered 0 to 49, so the requested 1000 is cut back until the row after the last
    // visible one is 50.
    EXPECT_EQ(g->TopRow() + g->VisibleRowCount(), 50);
}

TEST_F(StringGrid, DrawCellIsAskedForEveryVisibleCell) {
    auto *g = new TDrawGrid(Form.get());
    g->SetParent(Form.get());
    // Three default columns and rows take about 195 by 75 pixels, so all nine cells are visible.
    g->SetBounds(0, 0, 400, 200);
    g->SetColCount(3);
    g->SetRowCount(3);
    int fixed = 0, normal = 0;
    g->OnDrawCell = [&](TObject *, Integer, Integer, TRect, TGridDrawState S) {
        ++(S.Contains(gdFixed) ? fixed : normal);
    };
    Form->Show();
    g->Handle()->repaint();
    QApplication::processEvents();
    // One fixed row and one fixed column of three share a corner: 3 + 3 - 1 = 5 fixed cells,
    // leaving 2 * 2 = 4 normal ones. The counters are not reset after Show, so drawing a cell
    // twice would also fail here.
    EXPECT_EQ(fixed, 5);
    EXPECT_EQ(normal, 4);
}

using Splitter = FormFixture;

TEST_F(Splitter, ResizesTheControlBeforeItWithinItsLimits) {
    auto *box = new TPanel(Form.get());
    box->SetParent(Form.get());
    // Without a bevel the client area is the full 200 pixels high, which the sums below rely on.
    box->SetBevelOuter(bvNone);
    box->SetBounds(0, 0, 300, 200);
    auto *bottom = new TPanel(Form.get());
    bottom->SetParent(box);
    bottom->SetAlign(alBottom);
    bottom->SetHeight(50);
    auto *s = new TSplitter(Form.get());
    s->SetParent(box);
    s->SetAlignSplitter(alBottom);
    // The panel's top is at 200 - 50 = 150, so the splitter starts at 147 and touches it. Of two
    // controls aligned to the bottom, their positions decide which is outermost; the splitter must
    // end up above the panel to resize it.
    s->SetBounds(0, bottom->Top() - 3, 100, 3);
    s->SetMinSize(19);
    ASSERT_EQ(s->Top() + s->Height(), bottom->Top()) << s->Top() << " " << bottom->Top();
    ASSERT_EQ(box->ClientHeight(), 200) << bottom->Height() << " " << s->Height() << " " << s->Width();
    EXPECT_EQ(s->Cursor(), crVSplit);
    EXPECT_EQ(s->FindResizeControl(), bottom);
    int moved = 0;
    s->OnMoved = [&](TObject *) { ++moved; };
    // Up by 20 pixels: the panel grows by 20.
    s->MouseDown(mbLeft, TShiftState{}, 5, 1);
    // Mouse positions are relative to the splitter: from y 1 to y -19 is 20 up, so the height goes
    // from 50 to 70.
    s->MouseMove(TShiftState{ssLeft}, 5, -19);
    s->MouseUp(mbLeft, TShiftState{}, 5, -19);
    EXPECT_EQ(bottom->Height(), 70);
    EXPECT_EQ(moved, 1);
    // A handler refusing sizes below 20 keeps the last accepted one.
    s->OnCanResize = [](TObject *, Integer &NewSize, bool &Accept) { Accept = NewSize >= 20; };
    // With AutoSnap on, a size under the minimum would close the panel to nothing. It stays off
    // for the limit checks at the end too.
    s->SetAutoSnap(false);
    s->MouseDown(mbLeft, TShiftState{}, 5, 1);
    // 40 down from the grip gives 70 - 40 = 30, which the handler accepts. The next move asks for
    // 70 - 60 = 10; even raised to the minimum of 19 that is below 20, so it is refused and 30
    // stands.
    s->MouseMove(TShiftState{ssLeft}, 5, 41);
    s->MouseMove(TShiftState{ssLeft}, 5, 61);
    s->MouseUp(mbLeft, TShiftState{}, 5, 61);
    EXPECT_EQ(bottom->Height(), 30);
    // Never beyond what the parent leaves, never below the minimum.
    s->OnCanResize = nullptr;
    s->MouseDown(mbLeft, TShiftState{}, 5, 1);
    // No MouseMove comes between press and release here, so the release has to apply its own
    // position.
    s->MouseUp(mbLeft, TShiftState{}, 5, 500);
    EXPECT_EQ(bottom->Height(), 19);
    s->MouseDown(mbLeft, TShiftState{}, 5, 1);
    s->MouseUp(mbLeft, TShiftState{}, 5, -5000);
    // The most the panel can take is the box's 200 less the splitter's 3 and the minimum of 19
    // kept free above it: 178.
    EXPECT_EQ(bottom->Height(), 200 - 19 - 3);
}

// While the splitter is dragged a line shows where it will go (inverted on the parent); it goes at the release.
TEST_F(Splitter, ADragShowsItsLineUntilTheRelease) {
    auto *left = new TPanel(Form.get());
    left->SetParent(Form.get());
    left->SetAlign(alLeft);
    left->SetWidth(100);
    auto *s = new TSplitter(Form.get());
    s->SetParent(Form.get());
    s->SetBounds(100, 0, 4, 100);
    Form->Show();
    QApplication::processEvents();
    // Renders the form anew and counts the columns whose pixel at y 50 has the inverted face
    // colour. The mask drops the alpha byte, which would otherwise spoil the comparison.
    auto darkColumns = [&] {
        const QImage img = Form->Handle()->grab().toImage();
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, 50) & 0xFFFFFF) == 0x3F3F3F; // the face inverted
        return n;
    };
    // Nothing on the form has this colour before the drag, so later hits come from the drag line.
    EXPECT_EQ(darkColumns(), 0);
    s->MouseDown(mbLeft, TShiftState{}, 1, 50);
    s->MouseMove(TShiftState{ssLeft}, 41, 50);
    // The splitter is 4 wide but two columns are enough, so a line that inverts only part of its
    // pixels passes as well.
    EXPECT_GE(darkColumns(), 2) << "no drag line";
    s->MouseMove(TShiftState{ssLeft}, 61, 50);
    EXPECT_GE(darkColumns(), 2);
    EXPECT_EQ(left->Width(), 100) << "the panel follows at the release";
    s->MouseUp(mbLeft, TShiftState{}, 61, 50);
    // Gripped at x 1 and released at x 61, the splitter moves 60: 100 + 60 = 160.
    EXPECT_EQ(left->Width(), 160);
    EXPECT_EQ(darkColumns(), 0) << "the line went with the release";
}

using SpeedButtons = FormFixture;

TEST_F(SpeedButtons, AGroupKeepsOneButtonDown) {
    TSpeedButton *b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = new TSpeedButton(Form.get());
        b[i]->SetParent(Form.get());
        b[i]->SetBounds(i * 25, 0, 23, 22);
        // A shared non-zero index under one parent is what makes the three buttons a group.
        b[i]->SetGroupIndex(1);
    }
    int clicks = 0;
    b[1]->OnClick = [&](TObject *) { ++clicks; };
    // Button 0 starts down so that the click on button 1 has something to release.
    b[0]->SetDown(true);
    b[1]->MouseDown(mbLeft, TShiftState{}, 5, 5);
    b[1]->MouseUp(mbLeft, TShiftState{}, 5, 5);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b[0]->Down());
    EXPECT_TRUE(b[1]->Down());
    // Clicking the button that is down keeps it down unless all may be up.
    b[1]->MouseDown(mbLeft, TShiftState{}, 5, 5);
    b[1]->MouseUp(mbLeft, TShiftState{}, 5, 5);
    EXPECT_TRUE(b[1]->Down());
    // Set on one button, the flag spreads to the whole group, as the check on button 0 shows.
    b[2]->SetAllowAllUp(true);
    EXPECT_TRUE(b[0]->AllowAllUp());
    b[1]->MouseDown(mbLeft, TShiftState{}, 5, 5);
    b[1]->MouseUp(mbLeft, TShiftState{}, 5, 5);
    EXPECT_FALSE(b[1]->Down());
    // A release outside the button is no click.
    b[1]->MouseDown(mbLeft, TShiftState{}, 5, 5);
    b[1]->MouseUp(mbLeft, TShiftState{}, 50, 50);
    // The three finished clicks above count, including the one that left the button down. The
    // fourth press ends at (50, 50), outside the 23 by 22 button, so it neither counts nor changes
    // the state.
    EXPECT_EQ(clicks, 3);
    EXPECT_FALSE(b[1]->Down());
    // A button outside any group never stays down.
    auto *plain = new TSpeedButton(Form.get());
    plain->SetParent(Form.get());
    // The group index is still 0 here, so the request to stay down is ignored.
    plain->SetDown(true);
    EXPECT_FALSE(plain->Down());
}

// One row of the table below: a kind and the caption, modal result and Enter and Escape roles it
// must give a button.
struct KindCase {
    TBitBtnKind Kind;
    const char *Caption;
    TModalResult Result;
    bool Default, Cancel;
};

TEST(BitBtn, KindsGiveCaptionResultFlagsAndAGlyph) {
    const KindCase cases[] = {
        {bkOK, "OK", mrOk, true, false},
        {bkCancel, "Cancel", mrCancel, false, true},
        {bkYes, "&Yes", mrYes, true, false},
        {bkNo, "&No", mrNo, false, true},
        {bkAbort, "Abort", mrAbort, false, false},
        {bkRetry, "&Retry", mrRetry, false, false},
        {bkIgnore, "&Ignore", mrIgnore, false, false},
        {bkAll, "&All", mrAll, false, false},
        {bkClose, "&Close", mrNone, false, false},
        {bkHelp, "&Help", mrNone, false, false},
    };
    for (const KindCase &c : cases) {
        // A new button for each row, so nothing set by one kind can carry over to the next.
        TBitBtn b(nullptr);
        b.SetKind(c.Kind);
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(b.Caption(), QString::fromLatin1(c.Caption));
        EXPECT_EQ(b.ModalResult(), c.Result);
        EXPECT_EQ(b.Default(), c.Default);
        EXPECT_EQ(b.Cancel(), c.Cancel);
        // A caption that came from the kind does not count as custom.
        EXPECT_FALSE(b.IsCustomCaption());
        const QImage g = b.GlyphImage(bsUp);
        ASSERT_FALSE(g.isNull());
        int painted = 0;
        // A glyph image could exist and still be blank, so the pixels that are not fully
        // transparent are counted.
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width(); ++x)
                painted += qAlpha(g.pixel(x, y)) > 0;
        EXPECT_GT(painted, 10);
    }
}

TEST(BitBtn, AGlyphOfItsOwnMakesTheButtonCustom) {
    TBitBtn b(nullptr);
    b.SetKind(bkOK);
    TBitmap bmp;
    bmp.SetSize(32, 16);
    b.SetGlyph(&bmp);
    // The bitmap is 32 by 16, twice as wide as high, so it is taken as two square glyphs side by
    // side.
    EXPECT_EQ(b.NumGlyphs(), 2);
    EXPECT_EQ(b.Kind(), bkCustom);
    EXPECT_TRUE(b.IsCustom());
}

TEST(ButtonLayout, GlyphAndCaptionArePlacedAsTheLayoutSays) {
    TPoint g;
    TRect t;
    // Centred pair: glyph 16 + spacing 4 + text 40 in 100: margin 20.
    LayoutButtonGlyph(TRect{0, 0, 100, 30}, QSize(16, 16), QSize(40, 13), blGlyphLeft, -1, 4, g, t);
    EXPECT_EQ(g.X, 20);
    // Across the layout direction the glyph is centred: (30 - 16) / 2 = 7. The text then starts at
    // 20 + 16 + 4 = 40.
    EXPECT_EQ(g.Y, 7);
    EXPECT_EQ(t.Left, 40);
    LayoutButtonGlyph(TRect{0, 0, 100, 30}, QSize(16, 16), QSize(40, 13), blGlyphRight, 5, 4, g, t);
    // A margin that is not -1 is measured from the glyph's own edge, here the right one: the glyph
    // starts at 79 and the text ends 4 before it, at 75.
    EXPECT_EQ(g.X, 100 - 5 - 16);
    EXPECT_EQ(t.Right, 100 - 5 - 16 - 4);
    LayoutButtonGlyph(TRect{0, 0, 60, 60}, QSize(16, 16), QSize(40, 13), blGlyphTop, 2, 3, g, t);
    EXPECT_EQ(g.Y, 2);
    EXPECT_EQ(t.Top, 2 + 16 + 3);
}

TEST(Image, CanvasDrawsOnItsBitmapAndRefusesOtherGraphics) {
    TImage img(nullptr);
    img.SetBounds(0, 0, 20, 10);
    // The picture is still empty, so asking for the canvas creates a bitmap of the control's size,
    // 20 by 10.
    img.Canvas()->Brush()->SetColor(clRed);
    img.Canvas()->FillRect(TRect{0, 0, 5, 5});
    auto *bmp = dynamic_cast<TBitmap *>(img.Picture()->Graphic());
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->Width(), 20);
    EXPECT_EQ(QColor(bmp->Image().pixel(1, 1)), QColor(255, 0, 0));
    // This pixel lies outside the filled 5 by 5 corner and shows that the new bitmap starts out
    // white.
    EXPECT_EQ(QColor(bmp->Image().pixel(10, 5)), QColor(255, 255, 255));
    // Stretch fills, Proportional keeps the aspect, Center centres.
    img.SetBounds(0, 0, 100, 100);
    img.SetStretch(true);
    EXPECT_EQ(img.DestRect().Right, 100);
    EXPECT_EQ(img.DestRect().Bottom, 100);
    img.SetProportional(true);
    img.SetCenter(true);
    // The bitmap is still 20 by 10 in a 100 by 100 control: scaled by 5 it is 100 by 50, and
    // centring leaves (100 - 50) / 2 = 25 above it.
    EXPECT_EQ(img.DestRect().Top, 25);
    EXPECT_EQ(img.DestRect().Bottom, 75);
    TIcon icon;
    img.Picture()->SetGraphic(&icon);
    // Only a bitmap can be drawn on, so with an icon in the picture the canvas is refused.
    EXPECT_THROW(img.Canvas(), EInvalidOperation);
}

} // namespace
