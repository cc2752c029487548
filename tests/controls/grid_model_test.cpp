// The grid's model: defaults, index checks and their texts, layout arithmetic, extents and the form text.
#include "grid_fixture.h"

#include "platform/classes/Filer.h"

// Checks the grid without a form: each test builds a TTestGrid with no owner, changes it through
// its setters and reads the result back. A new grid is 5 by 5 with one fixed column and two fixed
// rows, and most expected numbers follow from that, with 64 by 18 cells that each take one more
// pixel for the line. The two properties published here, both defaulting to 5, let the form text
// tests at the end set the counts by name.
QV_PUBLISHED(TTestGrid) {
    P.Int("ColCount", &TExCustomGrid::ColCount, &TExCustomGrid::SetColCount, 5);
    P.Int("RowCount", &TExCustomGrid::RowCount, &TExCustomGrid::SetRowCount, 5);
}

namespace {

// Gives the message of the grid error that F raises, or a null string when F returns normally, so
// a missing error fails the comparison with the expected text. An exception of another type passes
// through and fails the test.
QString ErrorOf(const std::function<void()> &F) {
    try {
        F();
    } catch (const EInvalidGridOperation &e) {
        return e.Message();
    }
    return QString();
}

TEST(GridModel, Defaults) {
    TTestGrid g(nullptr);
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 2);
    EXPECT_EQ(g.Options().Bits(), 17439u);
    EXPECT_EQ(g.ColWidths(3), 64);
    EXPECT_EQ(g.RowHeights(3), 18);
    EXPECT_EQ(g.Chast3(), 1);
    // The current cell starts on the first cell that is not fixed, just past one fixed column and
    // two fixed rows.
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Width(), 320);
    EXPECT_EQ(g.Height(), 90);
    EXPECT_TRUE(g.TabStop());
    EXPECT_EQ(g.InplaceCol(), -1);
}

TEST(GridModel, InvalidOperationsRaiseTheirTexts) {
    TTestGrid g(nullptr);
    const QString range = QStringLiteral("Grid index out of range");
    EXPECT_EQ(ErrorOf([&] { g.SetFixedCols(5); }), QStringLiteral("Fixed column count must be less than column count"));
    EXPECT_EQ(ErrorOf([&] { g.SetFixedRows(5); }), QStringLiteral("Fixed row count must be less than row count"));
    EXPECT_EQ(ErrorOf([&] { g.SetFixedCols(-1); }), range);
    EXPECT_EQ(ErrorOf([&] { g.SetColWidths(5, 10); }), range);
    EXPECT_EQ(ErrorOf([&] { g.SetRowHeights(-1, 10); }), range);
    EXPECT_EQ(ErrorOf([&] { g.SetTabStops(5, false); }), range);
    // Column 1 exists, so it is the target, 7, that is out of range here.
    EXPECT_EQ(ErrorOf([&] { g.MoveColumn(1, 7); }), range);
    EXPECT_EQ(ErrorOf([&] { g.MoveRow(-1, 2); }), range);
    EXPECT_EQ(ErrorOf([&] { g.DeleteColumn(9); }), range);
    EXPECT_EQ(ErrorOf([&] { g.DeleteRow(5); }), range);
    EXPECT_EQ(ErrorOf([&] { g.MoveCurrent(5, 2, true, false); }), range);
    // Only columns 2, 3 and 4 exist from index 2 on, so four cannot be deleted.
    EXPECT_EQ(ErrorOf([&] { g.AdjustSize(2, -4, false); }), QStringLiteral("Too many rows or columns deleted"));
    TGridExtents e;
    EXPECT_EQ(ErrorOf([&] { e.Modify(0, 134217726, 1); }), QStringLiteral("Grid too large for operation"));
    // Nothing of the grid changed on the way.
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.ColWidths(5), 64) << "reading past the end gives the default";
}

TEST(GridModel, CountsKeepTheFixedCellsBelowThem) {
    TTestGrid g(nullptr);
    // A count of 0 is raised to 1, and since the fixed count must stay below it, the one fixed
    // column goes as well.
    g.SetColCount(0);
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.FixedCols(), 0);
    g.SetRowCount(2);
    EXPECT_EQ(g.FixedRows(), 1);
    // ChangeSize itself keeps the fixed counts below the new counts, whoever calls it.
    TTestGrid h(nullptr);
    h.ChangeSize(1, 2);
    EXPECT_EQ(h.FixedCols(), 0);
    EXPECT_EQ(h.FixedRows(), 1);
    // The current cell stood at (1, 2), outside a grid of one column and two rows, so it has to
    // move in too.
    EXPECT_LT(h.Col(), 1);
    EXPECT_LT(h.Row(), 2);
}

TEST(GridModel, CellRectAndMouseCoord) {
    TTestGrid g(nullptr);
    // Left is 64 + 1 and Top is 2 * (18 + 1); Right and Bottom add the bare cell size, so the line
    // pixels at 129 and 56 lie outside the rectangle.
    EXPECT_EQ(g.CellRect(1, 2), TRect(65, 38, 129, 56));
    EXPECT_EQ(g.CellRect(0, 0), TRect(0, 0, 64, 18));
    // The line pixel to the right of a cell belongs to that cell.
    const TGridCoord onLine = g.MouseCoord(64, 37);
    EXPECT_EQ(onLine.X, 0);
    EXPECT_EQ(onLine.Y, 1);
    EXPECT_EQ(g.MouseCoord(65, 38), (TGridCoord{1, 2}));
    // A miss on one axis makes both parts -1, even though Y = 5 alone would hit row 0.
    EXPECT_EQ(g.MouseCoord(-1, 5), (TGridCoord{-1, -1}));
    EXPECT_EQ(g.MouseCoord(5, 5000), (TGridCoord{-1, -1}));
    g.SetColWidths(1, 0); // hidden: only its line remains
    EXPECT_EQ(g.CellRect(2, 2).Left, 66);
}

TEST(GridModel, MaxTopLeftShowsTheCellFully) {
    TTestGrid g(nullptr);
    g.SetColCount(20);
    g.SetRowCount(20);
    TGridDrawInfo d;
    g.CalcDrawInfo(d);
    // 320 wide: fixed 65, then four 65-pixel columns fit in 320 + 1.
    EXPECT_EQ(d.Horz.LastFullVisibleCell, 3);
    // Counted back from the last cell: columns 17 to 19 take 3 * 65 = 195 beside the fixed 65,
    // which makes 260, while a fourth would need 325 of the 320 pixels.
    const TGridCoord m = g.CalcMaxTopLeft(TGridCoord{19, 19}, d);
    EXPECT_EQ(m.X, 17);
    EXPECT_EQ(m.Y, 18); // 90 high: two fixed rows (38), then room for two 19-pixel rows
}

TEST(GridModel, MovingColumnsCarriesWidthsTabStopsAndTheCurrentCell) {
    TTestGrid g(nullptr);
    g.SetColWidths(1, 11);
    g.SetColWidths(3, 33);
    g.SetTabStops(1, false);
    // Old columns 2 and 3 shift down to 1 and 2, so width 33 lands on 2, while width 11 and the
    // cleared tab stop travel to 3.
    g.MoveColumn(1, 3);
    EXPECT_EQ(g.ColWidths(3), 11);
    EXPECT_EQ(g.ColWidths(2), 33);
    EXPECT_FALSE(g.TabStops(3));
    EXPECT_TRUE(g.TabStops(1));
    EXPECT_EQ(g.Col(), 3) << "the current cell stays on its column";
    // Deleting the fixed column shifts the rest down by one, which takes width 11 from 3 to 2.
    g.DeleteColumn(0);
    EXPECT_EQ(g.ColCount(), 4);
    EXPECT_EQ(g.ColWidths(2), 11);
}

TEST(GridModel, OptionsRowSelectDropsAlwaysShowEditorAndPinsTheColumn) {
    TTestGrid g(nullptr);
    // Starts away from the first scrolling column, so that the pinning by goRowSelect shows.
    g.SetCol(3);
    g.SetOptions(g.Options() + TExGridOptions{goRowSelect, goAlwaysShowEditor});
    EXPECT_FALSE(g.Options().Contains(goAlwaysShowEditor));
    EXPECT_EQ(g.Col(), g.FixedCols());
    EXPECT_EQ(g.Selection().Right, g.ColCount() - 1);
}

TEST(GridModel, DefaultOptionsNeverSelectARange) {
    TTestGrid g(nullptr);
    g.MoveAnchor(TGridCoord{3, 4});
    EXPECT_EQ(g.Col(), 3);
    EXPECT_EQ(g.Selection(), (TGridRect{3, 4, 3, 4}));
    g.SetOptions(g.Options() - TExGridOptions{goEditing});
    g.MoveAnchor(TGridCoord{1, 2});
    // The corner (3, 4) stays and (1, 2) becomes the other one; Selection gives them in order
    // although the move went up and left.
    EXPECT_EQ(g.Selection(), (TGridRect{1, 2, 3, 4}));
}

TEST(GridModel, AdjustSizeInsertsAndDeletesExtentsInPlace) {
    TTestGrid g(nullptr);
    g.SetColWidths(2, 22);
    g.SetColWidths(3, 33);
    g.AdjustSize(2, 1, false);
    EXPECT_EQ(g.ColCount(), 6);
    EXPECT_EQ(g.ColWidths(2), 64);
    EXPECT_EQ(g.ColWidths(3), 22);
    EXPECT_EQ(g.ColWidths(4), 33);
    // Removes the inserted column and the one of width 22, so width 33 drops from 4 to 2.
    g.AdjustSize(2, -2, false);
    EXPECT_EQ(g.ColCount(), 4);
    EXPECT_EQ(g.ColWidths(2), 33);
}

TEST(GridFormText, ExtentsAreWrittenAndReadBack) {
    TTestGrid g(nullptr);
    g.SetName(QStringLiteral("G"));
    // A new grid has 1 here, so 0 read back from the text cannot be just the default.
    g.SetChast3(0);
    g.SetColWidths(2, 40);
    g.SetRowHeights(4, 25);
    const QString text = WriteComponentToText(&g);
    EXPECT_TRUE(text.contains(QStringLiteral("ColWidths")));
    EXPECT_TRUE(text.contains(QStringLiteral("Chast3 = 0")));
    TTestGrid h(nullptr);
    ReadComponentFromText(text, &h);
    EXPECT_EQ(h.ColWidths(2), 40);
    EXPECT_EQ(h.ColWidths(1), 64);
    EXPECT_EQ(h.RowHeights(4), 25);
    EXPECT_EQ(h.Chast3(), 0);
    TTestGrid plain(nullptr);
    plain.SetName(QStringLiteral("P"));
    EXPECT_FALSE(WriteComponentToText(&plain).contains(QStringLiteral("ColWidths")));
}

TEST(GridFormText, ALongerListIsReadToItsEndAndAppliesOnlyTheCount) {
    TTestGrid g(nullptr);
    const QString text = QStringLiteral("object G: TTestGrid\n  ColCount = 3\n  ColWidths = (\n    10\n    20\n    30\n"
                                        "    40\n    50)\n  RowCount = 4\n  RowHeights = (\n    7)\nend\n");
    ReadComponentFromText(text, &g);
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.ColWidths(0), 10);
    EXPECT_EQ(g.ColWidths(2), 30);
    // Index 3 is past the three columns, so the default comes back and not the 40 of the list.
    EXPECT_EQ(g.ColWidths(3), 64);
    EXPECT_EQ(g.RowCount(), 4) << "properties after the list are still read";
    EXPECT_EQ(g.RowHeights(0), 7);
    EXPECT_EQ(g.RowHeights(1), 18) << "a shorter list leaves the rest at the default";
    EXPECT_EQ(g.ColWidths(-1), 64);
}

} // namespace
