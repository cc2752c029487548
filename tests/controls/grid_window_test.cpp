// The grid on a form: keys, wheel, mouse sizing, scroll bars, the title band and the painted frames.
#include "grid_fixture.h"

#include "platform/vcl/WinApi.h"

#include <QMouseEvent>
#include <QScreen>

namespace {

struct GridKeys : GridOnForm {
    void SetUp() override {
        Make(400, 200);
        Grid->SetColCount(6);
        Grid->SetRowCount(10);
    }
    void Key(Word K, TShiftState S = {}) { Grid->KeyDown(K, S); }
};

TEST_F(GridKeys, TabShiftTabAndCtrlHomeEnd) {
    struct Step {
        Word Key;
        TShiftState Shift;
        Integer Col, Row;
    };
    Grid->SetTabStops(3, false);
    const std::vector<Step> steps = {
        {VK_TAB, {}, 2, 2},        {VK_TAB, {}, 4, 2}, // column 3 is no tab stop
        {VK_TAB, {}, 5, 2},        {VK_TAB, {}, 1, 3}, // past the last column: next row
        {VK_TAB, {ssShift}, 5, 2}, {VK_TAB, {ssShift}, 4, 2}, {VK_TAB, {ssShift}, 2, 2},
        {VK_TAB, {ssShift}, 1, 2}, {VK_TAB, {ssShift}, 5, 9}, // before the first row: the last row
        {VK_HOME, {ssCtrl}, 1, 2}, {VK_END, {ssCtrl}, 5, 9},  {VK_HOME, {}, 1, 9},
        {VK_END, {}, 5, 9},        {VK_UP, {}, 5, 8},         {VK_RIGHT, {}, 5, 8}, // clamped at the last column
    };
    for (const Step &s : steps) {
        Key(s.Key, s.Shift);
        EXPECT_EQ(Grid->Col(), s.Col) << "key " << s.Key;
        EXPECT_EQ(Grid->Row(), s.Row) << "key " << s.Key;
    }
    EXPECT_EQ(Grid->TopRow() + Grid->VisibleRowCount() - 1 >= 8, true) << "the current row is scrolled into view";
}

TEST_F(GridKeys, F2AndEnterStartAndStopTheEditor) {
    Key(VK_F2);
    EXPECT_TRUE(Grid->EditorMode());
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(Grid->InplaceEditor()->EditVisible());
    QChar enter(13);
    Grid->KeyPress(enter);
    EXPECT_EQ(enter, QChar(0));
    EXPECT_FALSE(Grid->EditorMode());
    EXPECT_FALSE(Grid->InplaceEditor()->EditVisible());
    enter = QChar(13);
    Grid->KeyPress(enter);
    EXPECT_TRUE(Grid->EditorMode());
    // With the editor always shown Enter is the cell's own.
    Grid->SetOptions(Grid->Options() + TExGridOptions{goAlwaysShowEditor});
    enter = QChar(13);
    Grid->KeyPress(enter);
    EXPECT_EQ(enter, QChar(13));
}

TEST_F(GridKeys, WheelStopsAtTheEdgesButIsAlwaysHandled) {
    EXPECT_TRUE(Grid->DoMouseWheelUp({}, TPoint{}));
    EXPECT_EQ(Grid->Row(), 2) << "the first scrolling row";
    EXPECT_TRUE(Grid->DoMouseWheelDown({}, TPoint{}));
    EXPECT_EQ(Grid->Row(), 3);
    Grid->SetRow(9);
    EXPECT_TRUE(Grid->DoMouseWheelDown({}, TPoint{}));
    EXPECT_EQ(Grid->Row(), 9);
}

TEST_F(GridKeys, DraggingAColumnBorderResizesWithColSizing) {
    const TRect r = Grid->CellRect(2, 1);
    const Integer border = r.Right; // the line pixel after column 2
    // Without the option nothing is sized.
    Grid->MouseDown(mbLeft, {}, border, 25);
    EXPECT_EQ(Grid->GridState(), egsNormal);
    Grid->MouseUp(mbLeft, {}, border, 25);

    Grid->SetOptions(Grid->Options() + TExGridOptions{goColSizing});
    // The hit zone: from 3 pixels before the line to 4 after it.
    EXPECT_TRUE(Grid->Sizing(border - 3, 25));
    EXPECT_TRUE(Grid->Sizing(border + 4, 25));
    EXPECT_FALSE(Grid->Sizing(border - 4, 25));
    EXPECT_FALSE(Grid->Sizing(border + 5, 25));
    EXPECT_FALSE(Grid->Sizing(border, 60)) << "only in the fixed rows";

    Grid->MouseDown(mbLeft, {}, border + 1, 25);
    EXPECT_EQ(Grid->GridState(), egsColSizing);
    Grid->MouseMove(TShiftState{ssLeft}, border + 21, 25);
    Grid->MouseUp(mbLeft, {}, border + 21, 25);
    EXPECT_EQ(Grid->GridState(), egsNormal);
    EXPECT_EQ(Grid->ColWidths(2), 84);

    // Less than 2 pixels leaves the width alone.
    const Integer b2 = Grid->CellRect(2, 1).Right;
    Grid->MouseDown(mbLeft, {}, b2, 25);
    Grid->MouseMove(TShiftState{ssLeft}, r.Left, 25);
    Grid->MouseUp(mbLeft, {}, r.Left, 25);
    EXPECT_EQ(Grid->ColWidths(2), 84);
}

// Right-to-left the border is found on the mirrored axis while the line follows the pointer on the screen: the
// width must come out as the pointer moved, wherever on the hit zone the drag began.
TEST_F(GridKeys, DraggingAColumnBorderRightToLeftSizesByThePointersTravel) {
    Grid->SetBiDiMode(bdRightToLeft);
    Grid->SetOptions(Grid->Options() + TExGridOptions{goColSizing});
    QApplication::processEvents();
    const Integer w = Grid->ClientWidth();
    const TRect r = Grid->CellRect(2, 1); // on the screen: column 2 lies mirrored
    ASSERT_EQ(r.Right - r.Left, 64);
    const Integer border = w - Grid->CellRect(2, 1).Left; // the line pixel after column 2, mirrored back
    struct Case {
        Integer Grab; // pixels past the border (mirrored) where the button goes down
        Integer Drag; // pixels the pointer travels to the left, widening the column
        Integer Want;
    };
    const std::vector<Case> cases = {{3, 20, 84}, {-3, 20, 84}, {0, -10, 54}};
    for (const Case &k : cases) {
        Grid->SetColWidths(2, 64);
        const Integer x = w - (border + k.Grab);
        Grid->MouseDown(mbLeft, {}, x, 25);
        ASSERT_EQ(Grid->GridState(), egsColSizing) << "grab " << k.Grab;
        Grid->MouseMove(TShiftState{ssLeft}, x - k.Drag / 2, 25);
        Grid->MouseMove(TShiftState{ssLeft}, x - k.Drag, 25);
        Grid->MouseUp(mbLeft, {}, x - k.Drag, 25);
        EXPECT_EQ(Grid->ColWidths(2), k.Want) << "grab " << k.Grab << " drag " << k.Drag;
    }
}

TEST_F(GridKeys, TheSplitCursorShowsOverBordersThatMayBeDragged) {
    Grid->SetOptions(Grid->Options() + TExGridOptions{goColSizing, goRowSizing});
    const TRect c = Grid->CellRect(2, 1);
    const TRect r = Grid->CellRect(0, 4);
    struct Case {
        Integer X, Y;
        Qt::CursorShape Shape;
    };
    const Qt::CursorShape none = CursorOf(crDefault).shape();
    const std::vector<Case> cases = {
        {c.Right, 25, CursorOf(crHSplit).shape()},           // a column border in the fixed rows
        {r.Left + 10, r.Bottom, CursorOf(crVSplit).shape()}, // a row border in the fixed column
        {c.Left + 20, 25, none},                             // inside a title cell
        {c.Right, 60, none},                                 // a column border among the scrolling cells
    };
    QWidget *w = Grid->Handle();
    for (const Case &k : cases) {
        const QPoint local(k.X, k.Y);
        QMouseEvent move(QEvent::MouseMove, local, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        EXPECT_EQ(w->cursor().shape(), k.Shape) << k.X << "," << k.Y;
    }
}

TEST_F(GridKeys, ClickMovesTheCurrentCellAndShowsTheEditorOnTheCurrentOne) {
    const TRect r = Grid->CellRect(3, 4);
    Grid->MouseDown(mbLeft, {}, r.Left + 5, r.Top + 5);
    Grid->MouseUp(mbLeft, {}, r.Left + 5, r.Top + 5);
    EXPECT_EQ(Grid->Col(), 3);
    EXPECT_EQ(Grid->Row(), 4);
    EXPECT_FALSE(Grid->EditorMode());
    Grid->MouseDown(mbLeft, TShiftState{ssShift}, r.Left + 5, r.Top + 5);
    Grid->MouseUp(mbLeft, {}, r.Left + 5, r.Top + 5);
    EXPECT_TRUE(Grid->EditorMode());
    EXPECT_EQ(Grid->Selection(), (TGridRect{3, 4, 3, 4}));
}

TEST_F(GridKeys, DraggingAColumnTitleMovesTheColumnWithColMoving) {
    Grid->SetOptions(Grid->Options() + TExGridOptions{goColMoving});
    Grid->SetColWidths(2, 70);
    const TRect from = Grid->CellRect(2, 1);
    const TRect to = Grid->CellRect(4, 3); // tracking follows the pointer over the scrolling cells
    Grid->MouseDown(mbLeft, {}, from.Left + 10, from.Top + 5);
    EXPECT_EQ(Grid->GridState(), egsColMoving);
    Grid->MouseMove(TShiftState{ssLeft}, to.Left + 10, to.Top + 5);
    EXPECT_EQ(Grid->MovePos, 4);
    Grid->MouseUp(mbLeft, {}, to.Left + 10, to.Top + 5);
    EXPECT_EQ(Grid->GridState(), egsNormal);
    EXPECT_EQ(Grid->ColWidths(4), 70);
    EXPECT_EQ(Grid->ColWidths(2), 64);
}

// ---------------------------------------------------------------------------------------------------------------

struct GridBars : GridOnForm {};

TEST_F(GridBars, ThumbPositionIsScaledTo127WithRounding) {
    Make(300, 200, ssBoth);
    Grid->SetColCount(3);
    Grid->SetRowCount(40);
    QApplication::processEvents();
    HWND h = Grid->Handle();
    Integer mn = 0, mx = 0;
    GetScrollRange(h, SB_VERT, mn, mx);
    EXPECT_EQ(mx, 127);
    GetScrollRange(h, SB_HORZ, mn, mx);
    EXPECT_EQ(mx, 0) << "every scrolling column fits";
    TGridDrawInfo d;
    Grid->CalcDrawInfo(d);
    const Integer maxTop = Grid->CalcMaxTopLeft(TGridCoord{2, 39}, d).Y;
    Grid->SetTopRow(3);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), MulDivInt(1, 127, maxTop - 2));
    Grid->SetTopRow(maxTop);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 127);
    // The thumb maps back: Min + MulDiv(pos, Max - Min, 127).
    Grid->ModifyScrollBar(SB_VERT, SB_THUMBPOSITION, 64, false);
    EXPECT_EQ(Grid->TopRow(), 2 + MulDivInt(64, maxTop - 2, 127));
    Grid->ModifyScrollBar(SB_VERT, SB_TOP, 0, false);
    EXPECT_EQ(Grid->TopRow(), 2);
    Grid->ModifyScrollBar(SB_VERT, SB_LINEDOWN, 0, false);
    EXPECT_EQ(Grid->TopRow(), 3);
    // Without thumb tracking a drag changes nothing until the thumb is released.
    Grid->SetOptions(Grid->Options() - TExGridOptions{goThumbTracking});
    Grid->ModifyScrollBar(SB_VERT, SB_THUMBTRACK, 100, false);
    EXPECT_EQ(Grid->TopRow(), 3);
}

TEST_F(GridBars, NothingToScrollPutsTheThumbAtZero) {
    Make(300, 200, ssBoth);
    Grid->SetRowCount(3); // every row fits: the divisor is zero
    Grid->UpdateScrollPos();
    EXPECT_EQ(GetScrollPos(Grid->Handle(), SB_VERT), 0);
    EXPECT_EQ(GetScrollPos(Grid->Handle(), SB_HORZ), 0);
}

// Scrolling moves the window's pixels and repaints only what they uncover (and the title band); what shows must be
// what a full repaint would show.
struct GridScrollCase {
    const char *Name;
    Cardinal Bar, Code;
    bool RightToLeft, Editor;
    bool SingleColumn = false; // pixel scrolling, which leaves the editor where it is
};

void PrintTo(const GridScrollCase &C, std::ostream *Os) {
    *Os << C.Name;
}

struct GridScrolling : GridOnForm, ::testing::WithParamInterface<GridScrollCase> {
    // The pixels on the screen (the window's backing store), not a fresh rendering.
    QImage Screen() {
        QWidget *w = Grid->Handle();
        const QPoint at = w->mapTo(w->window(), QPoint());
        return w->screen()->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height()).toImage();
    }
};

TEST_P(GridScrolling, OnlyTheUncoveredCellsRepaintAndTheScreenMatchesAFullRepaint) {
    const GridScrollCase &k = GetParam();
    Make(400, 200, ssBoth);
    if (k.RightToLeft)
        Grid->SetBiDiMode(bdRightToLeft);
    Grid->PaintCells = true;
    Grid->SetRowCount(60);
    // The current cell in view, away from the edges: its focus rectangle (or the editor) moves with it.
    if (k.SingleColumn) {
        Grid->SetFixedCols(0);
        Grid->SetColCount(1);
        Grid->SetColWidths(0, 900);
    } else {
        Grid->SetColCount(30);
        Grid->SetCol(7);
    }
    Grid->SetRow(12);
    Grid->SetTopRow(10);
    if (!k.SingleColumn)
        Grid->SetLeftCol(5);
    if (k.Editor)
        Grid->ShowEditor();
    QApplication::processEvents();
    Grid->Handle()->repaint();
    const QImage before = Screen();
    Grid->Drawn.clear();

    const TGridCoord old{Grid->LeftCol(), Grid->TopRow()};
    const Integer oldOffset = Grid->ColOffset();
    Grid->ModifyScrollBar(k.Bar, k.Code, 0, false);
    ASSERT_FALSE((TGridCoord{Grid->LeftCol(), Grid->TopRow()} == old) && Grid->ColOffset() == oldOffset)
        << "the step scrolled";
    Grid->Update();
    const QImage after = Screen();
    EXPECT_NE(after, before);

    // One row (or column) comes into view: only the cells of the uncovered strip are drawn, with the fixed ones
    // beside them (the strip may cross into the row or column that was cut off at the edge), and the current cell.
    const Integer visCols = Grid->VisibleColCount() + 1, visRows = Grid->VisibleRowCount() + 1;
    const Integer most = 2 * (k.Bar == SB_VERT ? visCols + Grid->FixedCols() : visRows + Grid->FixedRows()) + 1;
    EXPECT_LE(Integer(Grid->Drawn.size()), most) << "cells drawn";

    const QImage full = Grid->Handle()->grab().toImage().convertToFormat(after.format());
    ASSERT_EQ(after.size(), full.size());
    QRect diff;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            if (Rgb(after, x, y) != Rgb(full, x, y))
                diff |= QRect(x, y, 1, 1);
    EXPECT_TRUE(diff.isNull()) << "pixels unlike a full repaint in (" << diff.x() << "," << diff.y() << ") "
                               << diff.width() << "x" << diff.height();
}

INSTANTIATE_TEST_SUITE_P(Steps, GridScrolling,
                         ::testing::Values(GridScrollCase{"RowDown", SB_VERT, SB_LINEDOWN, false, false},
                                           GridScrollCase{"RowUp", SB_VERT, SB_LINEUP, false, false},
                                           GridScrollCase{"ColumnRight", SB_HORZ, SB_LINEDOWN, false, false},
                                           GridScrollCase{"ColumnLeft", SB_HORZ, SB_LINEUP, false, false},
                                           GridScrollCase{"ColumnRightMirrored", SB_HORZ, SB_LINEDOWN, true, false},
                                           GridScrollCase{"RowDownUnderTheEditor", SB_VERT, SB_LINEDOWN, false, true},
                                           GridScrollCase{"PixelsUnderAnEditorThatStays", SB_HORZ, SB_LINEDOWN, false,
                                                          true, true}),
                         [](const ::testing::TestParamInfo<GridScrollCase> &I) { return std::string(I.param.Name); });

TEST_F(GridBars, SingleColumnScrollsByPixels) {
    Make(200, 120, ssHorizontal);
    Grid->SetFixedCols(0);
    Grid->SetColCount(1);
    Grid->SetColWidths(0, 500);
    QApplication::processEvents();
    const Integer space = Grid->ClientWidth();
    Integer mn = 0, mx = 0;
    GetScrollRange(Grid->Handle(), SB_HORZ, mn, mx);
    EXPECT_EQ(mx, 500 - space);
    const Integer zero = Grid->Canvas()->TextWidth(QStringLiteral("0"));
    Grid->ModifyScrollBar(SB_HORZ, SB_LINEDOWN, 0, false);
    EXPECT_EQ(Grid->ColOffset(), zero);
    Grid->ModifyScrollBar(SB_HORZ, SB_BOTTOM, 0, false);
    EXPECT_EQ(Grid->ColOffset(), 500 - space);
    Grid->ModifyScrollBar(SB_HORZ, SB_PAGEDOWN, 0, false);
    EXPECT_EQ(Grid->ColOffset(), 500 - space) << "clamped at the right end";
    Grid->ModifyScrollBar(SB_HORZ, SB_TOP, 0, false);
    EXPECT_EQ(Grid->ColOffset(), 0);
    // A column narrower than the space never scrolls into a negative offset.
    Grid->SetColWidths(0, 50);
    Grid->ModifyScrollBar(SB_HORZ, SB_BOTTOM, 0, false);
    EXPECT_EQ(Grid->ColOffset(), 0);
}

// Right-to-left a single column's thumb runs from the other end; what the bar shows must read back as the same
// offset, or a click on the thumb would jump the column.
TEST_F(GridBars, SingleColumnThumbRightToLeftReadsBackTheOffset) {
    Make(200, 120, ssHorizontal);
    Grid->SetBiDiMode(bdRightToLeft);
    Grid->SetFixedCols(0);
    Grid->SetColCount(1);
    Grid->SetColWidths(0, 500);
    QApplication::processEvents();
    const Integer range = 500 - Grid->ClientWidth();
    Grid->ModifyScrollBar(SB_HORZ, SB_TOP, 0, false);
    EXPECT_EQ(Grid->ColOffset(), 0);
    EXPECT_EQ(GetScrollPos(Grid->Handle(), SB_HORZ), range) << "the left end of the column: thumb at the right";
    Grid->ModifyScrollBar(SB_HORZ, SB_PAGEUP, 0, false); // mirrored: towards the right end
    const Integer offset = Grid->ColOffset();
    ASSERT_GT(offset, 0);
    EXPECT_EQ(GetScrollPos(Grid->Handle(), SB_HORZ), range - offset);
    Grid->ModifyScrollBar(SB_HORZ, SB_THUMBPOSITION, Cardinal(GetScrollPos(Grid->Handle(), SB_HORZ)), false);
    EXPECT_EQ(Grid->ColOffset(), offset) << "the thumb where it stands keeps the column where it is";
    Grid->ModifyScrollBar(SB_HORZ, SB_THUMBPOSITION, 0, false);
    EXPECT_EQ(Grid->ColOffset(), range);
    EXPECT_EQ(GetScrollPos(Grid->Handle(), SB_HORZ), 0);
    // A wider window leaves the column's right end inside: it moves to the right edge, the thumb to its end.
    Grid->SetWidth(300);
    QApplication::processEvents();
    EXPECT_EQ(Grid->ColOffset(), 500 - Grid->ClientWidth());
    EXPECT_EQ(GetScrollPos(Grid->Handle(), SB_HORZ), 0);
}

TEST_F(GridBars, ResizingAScrolledSingleColumnDoesNotTakeTheFocus) {
    Make(200, 120, ssHorizontal);
    auto *other = new TEdit(Form);
    other->SetParent(Form);
    other->SetBounds(0, 150, 80, 20);
    Grid->SetFixedCols(0);
    Grid->SetColCount(1);
    Grid->SetColWidths(0, 500);
    Grid->ModifyScrollBar(SB_HORZ, SB_BOTTOM, 0, false);
    other->SetFocus();
    QApplication::processEvents();
    ASSERT_TRUE(other->Focused());
    Grid->SetWidth(300); // the column's end now lies left of the edge: the offset follows
    QApplication::processEvents();
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(Grid->ColOffset(), 500 - Grid->ClientWidth());
}

// ---------------------------------------------------------------------------------------------------------------

struct GridPaint : GridOnForm {
    std::vector<std::pair<TRect, Integer>> Titles;
    void SetUp() override {
        Make(460, 120);
        Grid->SetColCount(8);
        Grid->OnDrawTitle = [this](TObject *, TRect R, Integer Part) { Titles.push_back({R, Part}); };
    }
};

TEST_F(GridPaint, TitleBandPartsFollowChast3) {
    // 460 wide: fixed column 0, columns 1..6 fully in view, 7 cut off.
    TGridDrawInfo d;
    Grid->CalcDrawInfo(d);
    ASSERT_EQ(d.Horz.LastFullVisibleCell, 6);
    const Integer w = Grid->Width();
    struct Case {
        Integer Chast3;
        std::vector<std::pair<TRect, Integer>> Want;
    };
    const Integer fb = d.Horz.FixedBoundary; // 65
    const Integer r3 = Grid->CellRect(3, 1).Right;
    const std::vector<Case> cases = {
        {0, {{TRect(0, 0, fb - 2, 18), 0}, {TRect(fb + 1, 0, w + 1, 18), 1}}},
        {1, {{TRect(0, 0, fb - 2, 18), 0}, {TRect(fb + 1, 0, w + 1, 18), 2}}},
        {4, {{TRect(0, 0, fb - 2, 18), 0}, {TRect(fb + 1, 0, r3 - 1, 18), 1}, {TRect(r3 + 2, 0, w + 1, 18), 2}}},
    };
    for (const Case &c : cases) {
        Grid->SetChast3(c.Chast3);
        Titles.clear();
        Render();
        EXPECT_EQ(Titles, c.Want) << "Chast3 " << c.Chast3;
    }
    // Column 3 scrolled off to the left: part 2 alone covers the scrolling area.
    Grid->SetLeftCol(4);
    Titles.clear();
    Render();
    ASSERT_EQ(Titles.size(), 2u);
    EXPECT_EQ(Titles[1].second, 2);
    // The last column fully in view: the band ends one pixel before the grid boundary.
    Grid->SetColCount(4);
    Grid->SetChast3(0);
    Titles.clear();
    Render();
    Grid->CalcDrawInfo(d);
    ASSERT_EQ(Titles.size(), 2u);
    EXPECT_EQ(Titles[1].first.Right, d.Horz.GridBoundary - 2);
}

// Right-to-left the band is laid out on the mirrored canvas: the parts get the same unmirrored rectangles as
// left-to-right, and the screen shows the left-to-right band turned round.
TEST_F(GridPaint, TitleBandRightToLeftSplitsWhereLeftToRightDoes) {
    Grid->SetChast3(4);
    Titles.clear();
    const QImage ltr = Render();
    const auto want = Titles;
    ASSERT_EQ(want.size(), 3u);
    EXPECT_EQ(want[1].first.Right, 258);
    EXPECT_EQ(want[2].first.Left, 261);
    Grid->SetBiDiMode(bdRightToLeft);
    QApplication::processEvents();
    Titles.clear();
    const QImage rtl = Render();
    EXPECT_EQ(Titles, want);
    const QImage turned = ltr.mirrored(true, false);
    for (int y : {1, 8, 16})
        for (int x = 0; x < rtl.width(); ++x)
            if (Rgb(rtl, x, y) != Rgb(turned, x, y)) {
                ADD_FAILURE() << "band pixel (" << x << "," << y << ") differs from the turned band";
                break;
            }
}

TEST_F(GridPaint, CellFramesReplaceGridLines) {
    Grid->SetColor(clWhite);
    const QImage img = Render();
    const TRect c = Grid->CellRect(2, 3);
    // Inside the cell: the fill; its last pixel column black, then one pixel of the grid colour, then the next
    // cell's black left edge; rows share one black line.
    EXPECT_EQ(Rgb(img, c.Left + 5, c.Top + 5), 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, c.Right - 1, c.Top + 5), 0x000000u);
    EXPECT_EQ(Rgb(img, c.Right, c.Top + 5), 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, c.Right + 1, c.Top + 5), 0x000000u);
    EXPECT_EQ(Rgb(img, c.Left + 5, c.Bottom), 0x000000u);
    EXPECT_EQ(Rgb(img, c.Left + 5, c.Top - 1), 0x000000u);
    // Fixed cells take the fixed colour, the title band is framed in black at the top.
    const TRect f = Grid->CellRect(0, 3);
    EXPECT_EQ(
        Rgb(img, f.Left + 10, f.Top + 8),
        QColor(ColorToRGB(clBtnFace) & 0xFF, (ColorToRGB(clBtnFace) >> 8) & 0xFF, (ColorToRGB(clBtnFace) >> 16) & 0xFF)
                .rgb() &
            0xFFFFFFu);
    EXPECT_EQ(Rgb(img, Grid->CellRect(1, 1).Left, 8), 0x000000u) << "left frame edge of title part 1";
    // Every cell in view was handed to DrawCell, the fixed ones with gdFixed; row 0 never.
    bool sawRow0 = false, fixedOk = true;
    for (const auto &dc : Grid->Drawn) {
        sawRow0 = sawRow0 || dc.Row == 0;
        const bool fixed = dc.Col < 1 || dc.Row < 2;
        fixedOk = fixedOk && dc.State.Contains(gdFixed) == fixed;
    }
    EXPECT_FALSE(sawRow0);
    EXPECT_TRUE(fixedOk);
}

TEST_F(GridPaint, TheCurrentCellInEditorModeIsLeftToTheEditor) {
    Grid->ShowEditor();
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(Grid->IsActiveControl());
    Render();
    EXPECT_TRUE(Grid->IsActiveControl());
    for (const auto &dc : Grid->Drawn)
        EXPECT_FALSE(dc.Col == Grid->Col() && dc.Row == Grid->Row());
}

} // namespace

namespace {

// A grid that refuses a new size from its size notice.
class TRefusingGrid : public TTestGrid {
public:
    using TTestGrid::TTestGrid;
    bool Refuse = false;
    void SizeChanged(Integer OldColCount, Integer OldRowCount) override {
        TTestGrid::SizeChanged(OldColCount, OldRowCount);
        if (Refuse)
            throw Exception(QStringLiteral("no"));
    }
};

TEST(GridFaults, ARefusedSizeChangeKeepsTheOldCounts) {
    TRefusingGrid g(nullptr);
    g.Refuse = true;
    EXPECT_THROW(g.SetColCount(9), Exception);
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_THROW(g.SetRowCount(2), Exception);
    EXPECT_EQ(g.RowCount(), 5);
}

// A grid that sees which messages reach the default handling.
class TCommandGrid : public TTestGrid {
public:
    using TTestGrid::TTestGrid;
    std::vector<WPARAM> Commands;
    void DefaultHandler(TMessage &M) override {
        if (M.Msg == WM_COMMAND)
            Commands.push_back(M.WParam);
        TTestGrid::DefaultHandler(M);
    }
};

TEST(GridFaults, OnlyTheEditorsChangeNoticeIsTheGridsCommand) {
    TForm form(nullptr, 0);
    form.SetBounds(0, 0, 400, 200);
    auto *g = new TCommandGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 360, 160);
    form.Show();
    QApplication::processEvents();
    form.SetActiveControl(g);
    g->ShowEditor();
    ASSERT_NE(g->InplaceEditor(), nullptr);
    g->InplaceEditor()->SetText(QStringLiteral("typed"));
    const Integer calls = g->SetTextCalls;
    g->Perform(WM_COMMAND, MAKEWPARAM(0, EN_CHANGE), LPARAM(g->InplaceEditor()->Handle()));
    EXPECT_EQ(g->SetTextCalls, calls + 1) << "the editor's change goes to the cell";
    EXPECT_EQ(g->TextAt(g->Col(), g->Row()), QStringLiteral("typed"));
    EXPECT_TRUE(g->Commands.empty());
    g->Perform(WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), 0);
    g->Perform(WM_COMMAND, MAKEWPARAM(0, EN_CHANGE), 0); // a change notice of some other edit
    EXPECT_EQ(g->SetTextCalls, calls + 1);
    EXPECT_EQ(g->Commands, (std::vector<WPARAM>{MAKEWPARAM(7, BN_CLICKED), MAKEWPARAM(0, EN_CHANGE)}));
    QApplication::processEvents();
}

TEST_F(GridOnForm, MovingAColumnRepaintsEveryRowOnView) {
    Make(300, 200);
    Grid->SetRowCount(60);
    Grid->SetTopRow(30);
    QApplication::processEvents();
    Grid->Handle()->repaint();
    Grid->Drawn.clear();
    Grid->MoveColumn(1, 3);
    Grid->Update();
    bool topRow = false, lowRow = false;
    for (const auto &d : Grid->Drawn) {
        topRow = topRow || (d.Col == 2 && d.Row == 30);
        lowRow = lowRow || (d.Col == 2 && d.Row == 30 + Grid->VisibleRowCount() - 1);
    }
    EXPECT_TRUE(topRow) << "the first scrolled row of the moved range repaints";
    EXPECT_TRUE(lowRow) << "so does the last one on view";
}

} // namespace

namespace {

TEST_F(GridOnForm, BarsThatNothingNeedsGoWhenTheGridGrows) {
    Make(100, 60, ssBoth);
    EXPECT_LT(Grid->ClientWidth(), 100) << "a small grid shows its bars";
    EXPECT_LT(Grid->ClientHeight(), 60);
    Grid->SetBounds(0, 0, 330, 100); // 5 x 5 cells of 64 x 18 with their lines fit
    QApplication::processEvents();
    EXPECT_EQ(Grid->ClientWidth(), 330);
    EXPECT_EQ(Grid->ClientHeight(), 100);
}

} // namespace

namespace {

TEST_F(GridOnForm, AHiddenColumnTakesNoRoomWhenPainted) {
    Make(400, 200);
    Grid->SetColWidths(2, -5);
    Render();
    bool seen = false;
    for (const auto &d : Grid->Drawn)
        if (d.Col == 3 && d.Row == 2) {
            seen = true;
            EXPECT_EQ(d.Rect, Grid->CellRect(3, 2)) << "painted where the layout puts it";
        }
    EXPECT_TRUE(seen);
    for (const auto &d : Grid->Drawn)
        EXPECT_FALSE(d.Col == 2) << "the hidden column draws nothing";
}

} // namespace

namespace {

// Deleting the last column on view leaves nothing of it on screen below the title band (the moving pixels are
// measured on the layout before the change).
struct GridResizing : GridOnForm {
    QImage Screen() {
        QWidget *w = Grid->Handle();
        const QPoint at = w->mapTo(w->window(), QPoint());
        return w->screen()->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height()).toImage();
    }
};

// Inserting and deleting columns and rows, in view and before the first scrolling one: what the screen shows after
// the pixels moved is what a full repaint shows (no drift of a pixel, no stale cell left).
TEST_F(GridResizing, InsertedAndDeletedCellsLeaveTheScreenAsAFullRepaint) {
    struct Case {
        const char *Name;
        Integer Index, Amount;
        bool Rows;
        Integer LeftCol, TopRow;
    };
    const std::vector<Case> cases = {
        {"column inserted in view", 2, 1, false, 1, 2},  {"column deleted in view", 2, -1, false, 1, 2},
        {"row inserted in view", 3, 1, true, 1, 2},      {"row deleted in view", 3, -1, true, 1, 2},
        {"column inserted before the view", 1, 1, false, 3, 2},
        {"row deleted before the view", 2, -1, true, 1, 5},
    };
    for (const Case &k : cases) {
        Make(400, 200);
        // Plain cells: a cell's contents move with it, so only the frames tell where the pixels went.
        Grid->SetColCount(12);
        Grid->SetRowCount(30);
        Grid->SetLeftCol(k.LeftCol);
        Grid->SetTopRow(k.TopRow);
        QApplication::processEvents();
        Grid->Handle()->repaint();
        Grid->AdjustSize(k.Index, k.Amount, k.Rows);
        Grid->Update();
        const QImage after = Screen();
        const QImage full = Grid->Handle()->grab().toImage().convertToFormat(after.format());
        ASSERT_EQ(after.size(), full.size());
        QRect diff;
        for (int y = Grid->RowHeights(0) + 1; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (after.pixel(x, y) != full.pixel(x, y))
                    diff |= QRect(x, y, 1, 1);
        EXPECT_TRUE(diff.isNull()) << k.Name << ": pixels unlike a full repaint in (" << diff.x() << "," << diff.y()
                                   << ") " << diff.width() << "x" << diff.height();
        QApplication::processEvents();
        delete Form;
        Form = nullptr;
    }
}

TEST_F(GridResizing, ADeletedLastColumnLeavesTheScreen) {
    Make(400, 200);
    QApplication::processEvents();
    Grid->Handle()->repaint();
    Grid->AdjustSize(4, -1, false);
    Grid->Update();
    const QImage after = Screen();
    const QImage full = Grid->Handle()->grab().toImage().convertToFormat(after.format());
    ASSERT_EQ(after.size(), full.size());
    int diff = 0;
    for (int y = Grid->RowHeights(0) + 1; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            diff += after.pixel(x, y) != full.pixel(x, y);
    EXPECT_EQ(diff, 0);
}

} // namespace
