/*
 * Implements a scrollable grid with fixed heading rows and columns, an in-place cell editor and,
 * in the most derived class, storage for the cells' texts and objects. Mouse, keyboard and wheel
 * input ends mostly in MoveCurrent, which asks SelectCell, closes the editor, updates the current
 * cell, anchor and selection, and scrolls through MakeVisible. Changes of counts pass through
 * ChangeSize, which trims the dependent state in a fixed order and tells descendants by
 * SizeChanged. Descendants plug in through virtual hooks for drawing, edit text and moved lines,
 * and the draw grid turns those hooks into events. The editor and the grid share the flags
 * FEditorShowing and FEditorUpdating, which keep their text updates from echoing back and forth.
 */
#include "platform/vcl/Grids.h"

#include "platform/classes/Filer.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <algorithm>

QV_UNIT(Grids)

namespace {
// How near a boundary the mouse sizes a row or column.
constexpr Integer SizingMargin = 3;
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TInplaceEdit.

namespace Grids {

QV_CLASS_IMPL(TInplaceEdit)

TInplaceEdit::TInplaceEdit(TCustomGrid *Grid) : TCustomEdit(nullptr), FGrid(Grid) {
    // The grid cell decides place and size, so the edit has no border and does not size itself. It
    // stays hidden until ShowEditor, and it has no owner: the grid frees it in BeforeDestruction
    // or in its destructor.
    FTabStop = false;
    FBorderStyle = bsNone;
    FAutoSize = false;
    FVisible = false;
    SetParent(Grid);
}

// Keys that end editing are taken here; the rest, such as Left, Right, Home and End, stay with the
// edit so that the caret can move in the text.
void TInplaceEdit::KeyDown(Word &Key, TShiftState Shift) {
    switch (Key) {
    case VK_ESCAPE:
        // Back to the text the cell had when editing started.
        SetText(FGrid->FEditorOriginal);
        // The cell may already hold what was typed, because Change passes on each edit, so the old
        // text is written back explicitly. It has to be in the edit before HideEditor runs: that
        // method compares the edit's text with FEditorOriginal and would store a differing one
        // again.
        FGrid->SetEditText(FGrid->Col(), FGrid->Row(), FGrid->FEditorOriginal);
        FGrid->HideEditor();
        FGrid->SetFocus();
        Key = 0;
        return;
    case VK_RETURN:
        FGrid->HideEditor();
        FGrid->SetFocus();
        Key = 0;
        return;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    // The editor closes before the grid handles the key, so the text is stored while FCurrent
    // still names the edited cell. Since editing is over by then, MoveCurrent opens the editor at
    // the new cell only under goAlwaysShowEditor.
    case VK_TAB: {
        FGrid->HideEditor();
        FGrid->SetFocus();
        FGrid->KeyDown(Key, Shift);
        Key = 0;
        return;
    }
    default:
        break;
    }
    TCustomEdit::KeyDown(Key, Shift);
}

// KeyDown has already acted on Enter and Escape; their characters are dropped so that the edit
// does not handle them a second time.
void TInplaceEdit::KeyPress(QChar &Key) {
    if (Key == QChar(13) || Key == QChar(27)) {
        Key = QChar();
        return;
    }
    TCustomEdit::KeyPress(Key);
}

// Each edit goes straight to the grid, so the cell follows the typing. FEditorUpdating holds this
// back while the grid itself loads text, and FEditorShowing while the editor is closing or closed.
void TInplaceEdit::Change() {
    TCustomEdit::Change();
    if (!FGrid->FEditorUpdating && FGrid->FEditorShowing)
        FGrid->SetEditText(FGrid->Col(), FGrid->Row(), Text());
}

// Losing the focus ends editing, and HideEditor stores a changed text on the way. With
// goAlwaysShowEditor the editor stays open instead.
void TInplaceEdit::DoExit() {
    TCustomEdit::DoExit();
    if (!FGrid->FOptions.Contains(goAlwaysShowEditor))
        FGrid->HideEditor();
}

} // namespace Grids

// ---------------------------------------------------------------------------------------------------------------
// TCustomGrid.

QV_CLASS_IMPL(TCustomGrid)

TCustomGrid::TCustomGrid(TComponent *AOwner) : TCustomControl(AOwner) {
    // With csOpaque the grid answers for its whole client area, which is why Paint also fills the
    // space beyond the last column and row.
    FControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents};
    FWidth = 320;
    FHeight = 120;
    FColor = clWindow;
    FParentColor = false;
    FTabStop = true;
}

// Free takes the children first: the in-place editor among them goes here, so the grid forgets it.
void TCustomGrid::BeforeDestruction() {
    if (FEditor) {
        // The flag and the pointer are cleared before the editor is removed, because removal can
        // make it lose the focus: DoExit then calls HideEditor, which finds no editor and writes
        // nothing into a grid that is going away.
        FEditorShowing = false;
        Grids::TInplaceEdit *e = FEditor;
        FEditor = nullptr;
        RemoveControl(e);
        e->Free();
    }
    TCustomControl::BeforeDestruction();
}

// After BeforeDestruction FEditor is null and nothing is left to do here; the block serves a grid
// destroyed without that step.
TCustomGrid::~TCustomGrid() {
    // The editor goes first, while the grid it reports to is still whole.
    if (FEditor) {
        FEditorShowing = false;
        Grids::TInplaceEdit *e = FEditor;
        FEditor = nullptr;
        RemoveControl(e);
        delete e;
    }
}

// Scroll bars and border are window styles, read when the window is created. That is why
// SetScrollBars and SetBorderStyle call RecreateWnd instead of just repainting.
void TCustomGrid::CreateParams(TCreateParams &Params) {
    TCustomControl::CreateParams(Params);
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        Params.Style |= WS_VSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        Params.Style |= WS_HSCROLL;
    if (FBorderStyle == bsSingle) {
        if (FCtl3D)
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

// The order matters. The counts come first, then the size lists and the fixed counts that depend
// on them, then SizeChanged so that a descendant's cell table fits, and only then the coordinates,
// scrolling and editor, which read all of these. An empty size list stays empty, as it already
// means default sizes everywhere.
void TCustomGrid::ChangeSize(Integer NewColCount, Integer NewRowCount) {
    const Integer oldCols = FColCount, oldRows = FRowCount;
    FColCount = NewColCount;
    FRowCount = NewRowCount;
    if (!FColWidths.empty())
        FColWidths.resize(size_t(FColCount), FDefaultColWidth);
    if (!FRowHeights.empty())
        FRowHeights.resize(size_t(FRowCount), FDefaultRowHeight);
    // At least one column must stay scrollable whenever there is more than one to share. Going
    // from 5 columns to 1 with one fixed column gives 1 > 0, so the fixed count drops to 0. It
    // also keeps the lower bound of the std::clamp calls below from passing the upper one, which
    // std::clamp does not allow.
    if (FFixedCols > FColCount - 1)
        FFixedCols = std::max(0, FColCount - 1);
    if (FFixedRows > FRowCount - 1)
        FFixedRows = std::max(0, FRowCount - 1);
    SizeChanged(oldCols, oldRows);
    auto clampCoord = [&](TGridCoord &c) {
        c.X = std::clamp(c.X, FFixedCols, FColCount - 1);
        c.Y = std::clamp(c.Y, FFixedRows, FRowCount - 1);
    };
    clampCoord(FCurrent);
    clampCoord(FAnchor);
    // The selection is derived from anchor and current cell, which may lie in any order, so the
    // corners are sorted with min and max. After changing either of them the rectangle has to be
    // rebuilt.
    FSelection = TGridRect{std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y),
                           std::max(FAnchor.X, FCurrent.X), std::max(FAnchor.Y, FCurrent.Y)};
    ClampTopLeft();
    UpdateScrollBars();
    UpdateEditor();
    Invalidate();
}

void TCustomGrid::SetColCount(Integer v) {
    // A grid always has a column and a row.
    if (v < 1)
        v = 1;
    if (v != FColCount)
        ChangeSize(v, FRowCount);
}

void TCustomGrid::SetRowCount(Integer v) {
    // With a count of 0 the bounds in ChangeSize would be 0 and -1, an invalid pair for
    // std::clamp, so the smallest count is 1.
    if (v < 1)
        v = 1;
    if (v != FRowCount)
        ChangeSize(FColCount, v);
}

// While the component is loading, a fixed count at or above the column count is accepted, and
// Loaded trims it once everything has been read. At other times it throws and leaves the grid
// unchanged.
void TCustomGrid::SetFixedCols(Integer v) {
    if (v < 0)
        throw EInvalidOperation(QStringLiteral("Fixed column count must be less than column count"));
    if (v >= FColCount && !ComponentState().Contains(csLoading))
        throw EInvalidOperation(QStringLiteral("Fixed column count must be less than column count"));
    FFixedCols = v;
    // The current cell, anchor and first scrolling column are pushed right when the fixed area
    // grows over them, since each of them has to lie in the scrolling part.
    FCurrent.X = std::max(FCurrent.X, v);
    FAnchor.X = std::max(FAnchor.X, v);
    FTopLeft.X = std::max(FTopLeft.X, v);
    FSelection = TGridRect{std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y),
                           std::max(FAnchor.X, FCurrent.X), std::max(FAnchor.Y, FCurrent.Y)};
    UpdateScrollBars();
    Invalidate();
}

// The row counterpart of SetFixedCols, with the same leniency during loading and the same push of
// the coordinates, here downwards.
void TCustomGrid::SetFixedRows(Integer v) {
    if (v < 0)
        throw EInvalidOperation(QStringLiteral("Fixed row count must be less than row count"));
    if (v >= FRowCount && !ComponentState().Contains(csLoading))
        throw EInvalidOperation(QStringLiteral("Fixed row count must be less than row count"));
    FFixedRows = v;
    FCurrent.Y = std::max(FCurrent.Y, v);
    FAnchor.Y = std::max(FAnchor.Y, v);
    FTopLeft.Y = std::max(FTopLeft.Y, v);
    FSelection = TGridRect{std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y),
                           std::max(FAnchor.X, FCurrent.X), std::max(FAnchor.Y, FCurrent.Y)};
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetFixedColor(TColor v) {
    FFixedColor = v;
    Invalidate();
}

void TCustomGrid::SetDefaultColWidth(Integer v) {
    FDefaultColWidth = v;
    // The class library resets every column to the new default.
    FColWidths.clear();
    ColWidthsChanged();
    UpdateScrollBars();
    UpdateEditor();
    Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(Integer v) {
    FDefaultRowHeight = v;
    FRowHeights.clear();
    RowHeightsChanged();
    UpdateScrollBars();
    UpdateEditor();
    Invalidate();
}

void TCustomGrid::SetDefaultDrawing(bool v) {
    FDefaultDrawing = v;
    Invalidate();
}

void TCustomGrid::SetGridLineWidth(Integer v) {
    // A negative width counts as 0. At 0, Paint leaves out both the lines and the raised edges of
    // the fixed cells.
    FGridLineWidth = std::max(0, v);
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions v) {
    // Row selection and a permanently open cell editor exclude each other, and goRowSelect wins:
    // CanEditShow refuses the editor in that mode anyway.
    if (v.Contains(goRowSelect))
        v.Exclude(goAlwaysShowEditor);
    FOptions = v;
    if (!v.Contains(goEditing))
        HideEditor();
    Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle v) {
    if (v == FScrollBars)
        return;
    FScrollBars = v;
    RecreateWnd();
}

void TCustomGrid::SetBorderStyle(TBorderStyle v) {
    if (v == FBorderStyle)
        return;
    FBorderStyle = v;
    RecreateWnd();
}

namespace {

// Column widths and row heights: an empty list means every extent is the default.
Integer ExtentAt(const std::vector<Integer> &Extents, Integer Count, Integer Default, Integer Index) {
    // An index outside the grid gets the default instead of an error, so reading a size is
    // forgiving while SetExtentAt throws for the same index.
    if (Index < 0 || Index >= Count)
        return Default;
    return Extents.empty() ? Default : Extents[size_t(Index)];
}

// True when the extent changed.
bool SetExtentAt(std::vector<Integer> &Extents, Integer Count, Integer Default, Integer Index, Integer Value) {
    if (Index < 0 || Index >= Count)
        throw EListError(QStringLiteral("Grid index out of range"));
    // The first individual size turns the empty list into a full one. With 5 columns of 64,
    // setting column 2 to 100 gives 64, 64, 100, 64, 64. The list then has to keep exactly Count
    // entries, which ChangeSize sees to.
    if (Extents.empty())
        Extents.assign(size_t(Count), Default);
    if (Extents[size_t(Index)] == Value)
        return false;
    Extents[size_t(Index)] = Value;
    return true;
}

} // namespace

Integer TCustomGrid::ColWidths(Integer Index) const {
    return ExtentAt(FColWidths, FColCount, FDefaultColWidth, Index);
}

void TCustomGrid::SetColWidths(Integer Index, Integer v) {
    // An unchanged width stops here, sparing the notification and the repaint; during a sizing
    // drag this method is called for each mouse move.
    if (!SetExtentAt(FColWidths, FColCount, FDefaultColWidth, Index, v))
        return;
    ColWidthsChanged();
    UpdateScrollBars();
    UpdateEditor();
    Invalidate();
}

Integer TCustomGrid::RowHeights(Integer Index) const {
    return ExtentAt(FRowHeights, FRowCount, FDefaultRowHeight, Index);
}

void TCustomGrid::SetRowHeights(Integer Index, Integer v) {
    if (!SetExtentAt(FRowHeights, FRowCount, FDefaultRowHeight, Index, v))
        return;
    RowHeightsChanged();
    UpdateScrollBars();
    UpdateEditor();
    Invalidate();
}

// "ColWidths"/"RowHeights": lists of integers, written when any size differs from the default.
void TCustomGrid::DefineProperties(TFiler *Filer) {
    TCustomControl::DefineProperties(Filer);
    // Handles both lists with one piece of code. The reader and writer refer to the grid's own
    // fields, not to copies, so the count and default used are those in force when the reading
    // takes place.
    auto defineSizes = [&](const char *Name, std::vector<Integer> &Sizes, Integer &Count, Integer &Default) {
        bool has = false;
        for (Integer s : Sizes)
            if (s != Default)
                has = true;
        // The last argument says whether there is anything to write. An empty list, or one filled
        // with nothing but defaults, gives false.
        Filer->DefineProperty(
            QString::fromLatin1(Name),
            [this, &Sizes, &Count, &Default](TReader *R) {
                R->ReadListBegin();
                std::vector<Integer> read;
                while (!R->EndOfList())
                    read.push_back(R->ReadInteger());
                R->ReadListEnd();
                // All the numbers are read before the list is built, so its length follows the
                // grid and not the stream. With 5 columns of 64 and stored values 80, 90, 100 the
                // result is 80, 90, 100, 64, 64; surplus values are dropped.
                Sizes.assign(size_t(Count), Default);
                for (size_t i = 0; i < read.size() && i < Sizes.size(); ++i)
                    Sizes[i] = read[i];
                Invalidate();
            },
            [&Sizes](TWriter *W) {
                W->WriteListBegin();
                for (Integer s : Sizes)
                    W->WriteInteger(s);
                W->WriteListEnd();
            },
            has);
    };
    defineSizes("ColWidths", FColWidths, FColCount, FDefaultColWidth);
    defineSizes("RowHeights", FRowHeights, FRowCount, FDefaultRowHeight);
}

void TCustomGrid::Loaded() {
    TCustomControl::Loaded();
    // The setters let large fixed counts through during loading, so they are trimmed now.
    // ChangeSize is then called with unchanged counts for its side effects: it fits the size lists
    // and clamps the coordinates, scroll position and scroll bars.
    FFixedCols = std::min(FFixedCols, std::max(0, FColCount - 1));
    FFixedRows = std::min(FFixedRows, std::max(0, FRowCount - 1));
    ChangeSize(FColCount, FRowCount);
}

// The room left for scrolling columns. A client width of 320 with one fixed column of 64 and a
// line of 1 leaves 255. The result is negative when the fixed columns are wider than the client
// area, and callers have to cope with that.
Integer TCustomGrid::ScrollingWidth() const {
    Integer fixed = 0;
    for (Integer c = 0; c < FFixedCols; ++c)
        fixed += ColWidths(c) + FGridLineWidth;
    return ClientWidth() - fixed;
}

Integer TCustomGrid::ScrollingHeight() const {
    Integer fixed = 0;
    for (Integer r = 0; r < FFixedRows; ++r)
        fixed += RowHeights(r) + FGridLineWidth;
    return ClientHeight() - fixed;
}

// Counts columns that fit whole, starting at the first scrolling one, but counts that one even
// when it is too wide. With 255 of room and 65 per column the remainder runs 190, 125, 60, -5, so
// the answer is 3. A column that ends exactly at the edge still counts.
Integer TCustomGrid::VisibleColCount() const {
    Integer room = ScrollingWidth(), n = 0;
    for (Integer c = FTopLeft.X; c < FColCount; ++c) {
        room -= ColWidths(c) + FGridLineWidth;
        if (room < 0 && n > 0)
            break;
        ++n;
        if (room <= 0)
            break;
    }
    return n;
}

// The same count for rows; KeyDown and the scroll messages use it as the length of a page.
Integer TCustomGrid::VisibleRowCount() const {
    Integer room = ScrollingHeight(), n = 0;
    for (Integer r = FTopLeft.Y; r < FRowCount; ++r) {
        room -= RowHeights(r) + FGridLineWidth;
        if (room < 0 && n > 0)
            break;
        ++n;
        if (room <= 0)
            break;
    }
    return n;
}

// Gives the cell without its grid lines. The result is an empty rectangle for a cell outside the
// grid, scrolled away before the first visible one, or starting beyond the client area. A cell
// that is merely cut off at the edge keeps its full size, so the rectangle can reach past the
// client area.
TRect TCustomGrid::CellRect(Integer ACol, Integer ARow) const {
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount)
        return TRect{0, 0, 0, 0};
    auto pos = [&](Integer Index, Integer Fixed, Integer First, bool Cols, Integer &Start) -> bool {
        Integer p = 0;
        for (Integer i = 0; i < Fixed; ++i) {
            if (i == Index) {
                Start = p;
                return true;
            }
            p += (Cols ? ColWidths(i) : RowHeights(i)) + FGridLineWidth;
        }
        // Columns between the fixed ones and the first scrolling one are off screen. With one
        // fixed column, FTopLeft.X at 3, widths of 64 and lines of 1, column 2 is rejected, while
        // column 4 starts at 65 + 65 = 130.
        if (Index < First)
            return false;
        for (Integer i = First; i < Index; ++i)
            p += (Cols ? ColWidths(i) : RowHeights(i)) + FGridLineWidth;
        Start = p;
        return p < (Cols ? ClientWidth() : ClientHeight());
    };
    Integer x = 0, y = 0;
    if (!pos(ACol, FFixedCols, FTopLeft.X, true, x) || !pos(ARow, FFixedRows, FTopLeft.Y, false, y))
        return TRect{0, 0, 0, 0};
    return TRect{x, y, x + ColWidths(ACol), y + RowHeights(ARow)};
}

void TCustomGrid::MouseToCell(Integer X, Integer Y, Integer &ACol, Integer &ARow) const {
    const TGridCoord c = MouseCoord(X, Y);
    ACol = c.X;
    ARow = c.Y;
}

TGridCoord TCustomGrid::MouseCoord(Integer X, Integer Y) const {
    auto find = [&](Integer P, Integer Fixed, Integer First, Integer Count, bool Cols) -> Integer {
        if (P < 0)
            return -1;
        Integer p = 0;
        auto size = [&](Integer i) { return (Cols ? ColWidths(i) : RowHeights(i)) + FGridLineWidth; };
        for (Integer i = 0; i < Fixed; ++i) {
            p += size(i);
            if (P < p)
                return i;
        }
        for (Integer i = First; i < Count; ++i) {
            p += size(i);
            if (P < p)
                return i;
        }
        return -1;
    };
    TGridCoord c;
    c.X = find(X, FFixedCols, FTopLeft.X, FColCount, true);
    c.Y = find(Y, FFixedRows, FTopLeft.Y, FRowCount, false);
    // A miss in one direction voids both coordinates, so callers can rely on getting either a real
    // cell or -1, -1.
    if (c.X < 0 || c.Y < 0 || X >= ClientWidth() || Y >= ClientHeight())
        return TGridCoord{-1, -1};
    return c;
}

void TCustomGrid::ClampTopLeft() {
    // The last page starts where the remaining columns (rows) just fill the scrolling area.
    auto maxFirst = [&](Integer Fixed, Integer Count, Integer Room, bool Cols) {
        // Works backwards from the last column while the earlier ones still fit. With 20 columns
        // of 65 and 255 of room the sums are 65, 130, 195 and then 260, which is too much, so the
        // first column stops at 17 and the last page shows 17 to 19. If everything fits, the walk
        // ends at the first scrolling column; a last column wider than the room is a page by
        // itself.
        Integer first = Count - 1;
        Integer used = (Cols ? ColWidths(first) : RowHeights(first)) + FGridLineWidth;
        while (first > Fixed) {
            const Integer s = (Cols ? ColWidths(first - 1) : RowHeights(first - 1)) + FGridLineWidth;
            if (used + s > Room)
                break;
            used += s;
            --first;
        }
        return std::max(first, Fixed);
    };
    const Integer mx = maxFirst(FFixedCols, FColCount, ScrollingWidth(), true);
    const Integer my = maxFirst(FFixedRows, FRowCount, ScrollingHeight(), false);
    FTopLeft.X = std::clamp(FTopLeft.X, FFixedCols, std::max(FFixedCols, mx));
    FTopLeft.Y = std::clamp(FTopLeft.Y, FFixedRows, std::max(FFixedRows, my));
}

// Takes any value, since ClampTopLeft brings it into range; the scroll messages depend on that.
// The comparison comes after clamping, so scrolling against an end causes no repaint and no
// TopLeftChanged.
void TCustomGrid::SetTopRow(Integer v) {
    const TGridCoord old = FTopLeft;
    FTopLeft.Y = v;
    ClampTopLeft();
    if (!(old == FTopLeft)) {
        UpdateScrollBars();
        UpdateEditor();
        Invalidate();
        TopLeftChanged();
    }
}

// Works as SetTopRow does. The whole coordinate is compared because ClampTopLeft may correct both
// directions.
void TCustomGrid::SetLeftCol(Integer v) {
    const TGridCoord old = FTopLeft;
    FTopLeft.X = v;
    ClampTopLeft();
    if (!(old == FTopLeft)) {
        UpdateScrollBars();
        UpdateEditor();
        Invalidate();
        TopLeftChanged();
    }
}

// Scrolls as little as needed. A cell before the first visible one becomes the first; for a cell
// further on, leading columns are dropped until it fits whole. With 255 of room, columns of 65 and
// column 1 first, reaching column 6 tries sums of 390, 325, 260 and 195 and stops with column 4
// first. The editor is not repositioned here: MoveCurrent has hidden it beforehand and opens it
// again afterwards.
void TCustomGrid::MakeVisible(Integer ACol, Integer ARow) {
    Integer left = FTopLeft.X, top = FTopLeft.Y;
    if (ACol >= FFixedCols) {
        if (ACol < left)
            left = ACol;
        else {
            // Ends at the cell itself at the latest, so a column wider than the whole area is
            // shown from its left edge. A fixed column needs no scrolling and skips this part.
            while (left < ACol) {
                Integer w = 0;
                for (Integer c = left; c <= ACol; ++c)
                    w += ColWidths(c) + FGridLineWidth;
                if (w <= ScrollingWidth())
                    break;
                ++left;
            }
        }
    }
    if (ARow >= FFixedRows) {
        if (ARow < top)
            top = ARow;
        else {
            while (top < ARow) {
                Integer h = 0;
                for (Integer r = top; r <= ARow; ++r)
                    h += RowHeights(r) + FGridLineWidth;
                if (h <= ScrollingHeight())
                    break;
                ++top;
            }
        }
    }
    if (left != FTopLeft.X || top != FTopLeft.Y) {
        FTopLeft = TGridCoord{left, top};
        UpdateScrollBars();
        Invalidate();
        TopLeftChanged();
    }
}

// Does nothing without a window. Positions count from the first scrolling line, so the fixed lines
// are subtracted here and added again when the thumb is moved.
void TCustomGrid::UpdateScrollBars() {
    HWND h = HandleIfAllocated();
    if (!h)
        return;
    auto set = [&](Integer Bar, Integer Fixed, Integer Count, Integer Pos, Integer Page) {
        TScrollInfo si;
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        si.nMin = 0;
        // With 20 columns, one of them fixed, the range is 0 to 18. Under the usual Win32 rule a
        // page of 3 limits the thumb to 18 - 3 + 1 = 16, which is column 17, the same last page
        // that ClampTopLeft finds.
        si.nMax = std::max(0, Count - Fixed - 1);
        si.nPage = Cardinal(std::max(1, Page));
        si.nPos = Pos - Fixed;
        SetScrollInfo(h, Bar, si, true);
    };
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        set(SB_HORZ, FFixedCols, FColCount, FTopLeft.X, VisibleColCount());
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        set(SB_VERT, FFixedRows, FRowCount, FTopLeft.Y, VisibleRowCount());
}

// Goes through FocusCell and so through SelectCell, which can refuse; the column may therefore be
// unchanged afterwards. An index outside the grid throws.
void TCustomGrid::SetCol(Integer v) {
    if (v == FCurrent.X)
        return;
    FocusCell(v, FCurrent.Y, true);
}

void TCustomGrid::SetRow(Integer v) {
    if (v == FCurrent.Y)
        return;
    FocusCell(FCurrent.X, v, true);
}

// The top left corner becomes the anchor and the bottom right one the current cell, so extending
// the selection later grows it from the top left.
void TCustomGrid::SetSelection(TGridRect v) {
    FAnchor = TGridCoord{v.Left, v.Top};
    FCurrent = TGridCoord{v.Right, v.Bottom};
    FSelection = v;
    Invalidate();
}

void TCustomGrid::FocusCell(Integer ACol, Integer ARow, bool MoveAnchor) {
    MoveCurrent(ACol, ARow, MoveAnchor, true);
}

// The central step for changing the current cell. A bad index throws, and a refusal by SelectCell
// returns before anything has changed, so editor, selection and scroll position stay as they were.
void TCustomGrid::MoveCurrent(Integer ACol, Integer ARow, bool MoveAnchor, bool Show) {
    if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount)
        throw EInvalidOperation(QStringLiteral("Grid index out of range"));
    if (!SelectCell(ACol, ARow))
        return;
    // Has to be read before HideEditor clears the flag. HideEditor in turn has to run before
    // FCurrent changes, because it stores the edited text in the cell that FCurrent names.
    const bool wasEditing = FEditorShowing;
    HideEditor();
    FCurrent = TGridCoord{ACol, ARow};
    // Leaving the anchor in place is what extends a selection. Without goRangeSelect it follows
    // the current cell, so a single cell is selected.
    if (MoveAnchor || !FOptions.Contains(goRangeSelect))
        FAnchor = FCurrent;
    // In row mode the anchor takes the last column and the left side is set to the first scrolling
    // one, whatever the current column. With 5 columns, one fixed, and column 2 current, the
    // selection spans columns 1 to 4.
    if (FOptions.Contains(goRowSelect))
        FAnchor.X = FColCount - 1;
    FSelection = TGridRect{std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y),
                           std::max(FAnchor.X, FCurrent.X), std::max(FAnchor.Y, FCurrent.Y)};
    if (FOptions.Contains(goRowSelect))
        FSelection.Left = FFixedCols;
    if (Show)
        MakeVisible(ACol, ARow);
    Invalidate();
    if (wasEditing || FOptions.Contains(goAlwaysShowEditor))
        ShowEditor();
}

// The plain grid accepts each cell; a descendant overrides this to refuse one, and MoveCurrent
// then leaves the grid as it is.
bool TCustomGrid::SelectCell(Integer, Integer) {
    return true;
}

// goEditing is the precondition: goAlwaysShowEditor without it shows nothing. A current cell in
// the fixed area cannot be edited either.
bool TCustomGrid::CanEditShow() {
    return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && !IsDesigning() &&
           FCurrent.X >= FFixedCols && FCurrent.Y >= FFixedRows;
}

// The plain grid stores no cell contents, so it edits an empty text and the hooks below do
// nothing; descendants with data replace them.
QString TCustomGrid::GetEditText(Integer, Integer) {
    return QString();
}
void TCustomGrid::SetEditText(Integer, Integer, const QString &) {}
void TCustomGrid::ColumnMoved(Integer, Integer) {}
void TCustomGrid::RowMoved(Integer, Integer) {}

void TCustomGrid::SetEditorMode(bool v) {
    if (v)
        ShowEditor();
    else
        HideEditor();
}

void TCustomGrid::ShowEditor() {
    if (!CanEditShow())
        return;
    // Created at the first use and then kept for later cells, merely hidden in between.
    if (!FEditor)
        FEditor = new Grids::TInplaceEdit(this); // a child control: freed with the grid's controls
    // Without this flag, Change would report the loaded text back to the grid as if the user had
    // typed it. The original is kept for Escape and for the comparison in HideEditor.
    FEditorUpdating = true;
    FEditorOriginal = GetEditText(FCurrent.X, FCurrent.Y);
    FEditor->SetText(FEditorOriginal);
    FEditor->SetReadOnly(!CanEditModify());
    FEditorUpdating = false;
    // Has to be set before UpdateEditor, which ignores an editor that is not showing.
    FEditorShowing = true;
    UpdateEditor();
    FEditor->Show();
    if (HandleAllocated() && Focused())
        FEditor->SetFocus();
    else if (HandleAllocated() && Showing())
        FEditor->SetFocus();
    // With the whole text selected, typing replaces it and a caret key keeps it.
    FEditor->SelectAll();
}

void TCustomGrid::HideEditor() {
    if (!FEditor || !FEditorShowing)
        return;
    // Cleared before anything else because hiding the edit can take its focus away, and DoExit
    // would then call this method again; the second call returns at the check above.
    FEditorShowing = false;
    const QString text = FEditor->Text();
    // Untouched text is not written back, so opening and closing the editor does not count as a
    // change. Changed text is handed over once more, although Change has already passed on the
    // single edits.
    if (text != FEditorOriginal)
        SetEditText(FCurrent.X, FCurrent.Y, text);
    FEditor->Hide();
    Invalidate();
}

void TCustomGrid::UpdateEditor() {
    if (!FEditor || !FEditorShowing)
        return;
    TRect r = CellRect(FCurrent.X, FCurrent.Y);
    // When the cell has been scrolled out of view the edit is parked outside the client area, not
    // closed, so editing goes on and the edit returns once the cell is visible again.
    if (r.Right <= r.Left) {
        FEditor->SetBounds(-100, -100, 10, 10);
        return;
    }
    // One pixel is left free on each side: a cell from 65, 25 to 129, 49 gets an edit at 66, 26
    // that is 62 wide and 22 high.
    FEditor->SetBounds(r.Left + 1, r.Top + 1, r.Right - r.Left - 2, r.Bottom - r.Top - 2);
}

bool TCustomGrid::IsActiveControl() const {
    if (TCustomForm *f = GetParentForm(this))
        return f->ActiveControl() == this;
    return false;
}

// The cell's position is not used: a change in one cell repaints the whole grid.
void TCustomGrid::InvalidateCell(Integer, Integer) {
    Invalidate();
}

void TCustomGrid::MoveColumn(Integer FromIndex, Integer ToIndex) {
    if (FromIndex == ToIndex)
        return;
    if (FromIndex < 0 || FromIndex >= FColCount || ToIndex < 0 || ToIndex >= FColCount)
        throw EListError(QStringLiteral("Grid index out of range"));
    // The edited text must be stored before the columns shift, or it would end up in whichever
    // column has taken that index.
    HideEditor();
    if (!FColWidths.empty()) {
        // ToIndex is the final position in both directions, because the insertion follows the
        // removal. Moving 0 to 2 in 10, 20, 30, 40 gives 20, 30, 40 and then 20, 30, 10, 40. The
        // cell contents are moved in the same way by ColumnMoved in the descendants.
        const Integer w = FColWidths[size_t(FromIndex)];
        FColWidths.erase(FColWidths.begin() + FromIndex);
        FColWidths.insert(FColWidths.begin() + ToIndex, w);
    }
    ColumnMoved(FromIndex, ToIndex);
    Invalidate();
}

// Works as MoveColumn does: editor closed first, then the heights, and the contents last through
// RowMoved.
void TCustomGrid::MoveRow(Integer FromIndex, Integer ToIndex) {
    if (FromIndex == ToIndex)
        return;
    if (FromIndex < 0 || FromIndex >= FRowCount || ToIndex < 0 || ToIndex >= FRowCount)
        throw EListError(QStringLiteral("Grid index out of range"));
    HideEditor();
    if (!FRowHeights.empty()) {
        const Integer h = FRowHeights[size_t(FromIndex)];
        FRowHeights.erase(FRowHeights.begin() + FromIndex);
        FRowHeights.insert(FRowHeights.begin() + ToIndex, h);
    }
    RowMoved(FromIndex, ToIndex);
    Invalidate();
}

// Moves the column to the end and cuts it off there, so the others keep their order, sizes and
// contents. Deleting column 1 of 5 turns columns 2 to 4 into 1 to 3. ColumnMoved is called on the
// way unless it was the last column. The sole column of a grid stays, as SetColCount raises 0 to
// 1.
void TCustomGrid::DeleteColumn(Integer ACol) {
    MoveColumn(ACol, FColCount - 1);
    SetColCount(FColCount - 1);
}

// The same way for rows: in a string grid the texts of the row vanish when SizeChanged copies one
// row less.
void TCustomGrid::DeleteRow(Integer ARow) {
    MoveRow(ARow, FRowCount - 1);
    SetRowCount(FRowCount - 1);
}

Integer TCustomGrid::SizingIndex(Integer Pos, bool Columns) const {
    Integer p = 0;
    const Integer fixed = Columns ? FFixedCols : FFixedRows;
    const Integer first = Columns ? FTopLeft.X : FTopLeft.Y;
    const Integer count = Columns ? FColCount : FRowCount;
    auto size = [&](Integer i) { return (Columns ? ColWidths(i) : RowHeights(i)) + FGridLineWidth; };
    auto check = [&](Integer i) -> bool {
        p += size(i);
        return std::abs(Pos - p) <= SizingMargin;
    };
    for (Integer i = 0; i < fixed; ++i)
        if (check(i))
            return i;
    for (Integer i = first; i < count; ++i)
        if (check(i))
            return i;
    return -1;
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button == mbLeft && !IsDesigning() && CanFocus() && !Focused())
        SetFocus();
    if (Button == mbLeft) {
        const TGridCoord c = MouseCoord(X, Y);
        const bool inFixedRow = c.Y >= 0 && c.Y < FFixedRows;
        const bool inFixedCol = c.X >= 0 && c.X < FFixedCols;
        Integer si = -1;
        // The cases are tried in order, and sizing comes before moving: both start in the
        // headings, and only the few pixels around an edge tell them apart. A press in a heading
        // that fits neither changes no selection.
        if (inFixedRow && FOptions.Contains(goColSizing) && (si = SizingIndex(X, true)) >= 0) {
            FGridState = gsColSizing;
            FSizingIndex = si;
            // The start position and original width are kept so that MouseMove can work out the
            // width from the whole distance travelled.
            FSizingStart = X;
            FSizingOrig = ColWidths(si);
        } else if (inFixedCol && FOptions.Contains(goRowSizing) && (si = SizingIndex(Y, false)) >= 0) {
            FGridState = gsRowSizing;
            FSizingIndex = si;
            FSizingStart = Y;
            FSizingOrig = RowHeights(si);
        } else if (inFixedRow && c.X >= FFixedCols && FOptions.Contains(goColMoving)) {
            // Remembers which column was picked up and where it would land; the move itself waits
            // for MouseUp.
            FGridState = gsColMoving;
            FMoveIndex = c.X;
            FMovePos = c.X;
        } else if (inFixedCol && c.Y >= FFixedRows && FOptions.Contains(goRowMoving)) {
            FGridState = gsRowMoving;
            FMoveIndex = c.Y;
            FMovePos = c.Y;
        } else if (c.X >= FFixedCols && c.Y >= FFixedRows) {
            // Compared before MoveCurrent, which would make the two equal. So a first click
            // selects a cell and a further click on it opens the editor, except as part of a
            // double click.
            const bool same = c == FCurrent;
            const bool extend = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
            MoveCurrent(c.X, c.Y, !extend, true);
            // MouseMove extends the selection only in the gsSelecting state, so without
            // goRangeSelect dragging leaves the selection alone.
            FGridState = FOptions.Contains(goRangeSelect) ? gsSelecting : gsNormal;
            if (same && FOptions.Contains(goEditing) && !Shift.Contains(ssDouble))
                ShowEditor();
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    switch (FGridState) {
    case gsSelecting: {
        const TGridCoord c = MouseCoord(X, Y);
        // Staying within the current cell is skipped; otherwise SelectCell would be asked again
        // for each small movement. The anchor stays put, so the selection grows from the cell that
        // was pressed.
        if (c.X >= FFixedCols && c.Y >= FFixedRows && !(c == FCurrent))
            MoveCurrent(c.X, c.Y, false, true);
        break;
    }
    case gsColSizing:
        // Calculated from the starting width, so the edge stays with the pointer and no rounding
        // adds up. Width 64 grabbed at 130 becomes 84 at 150; at 40 it would be -26 and is held at
        // 0.
        SetColWidths(FSizingIndex, std::max(0, FSizingOrig + X - FSizingStart));
        break;
    case gsRowSizing:
        SetRowHeights(FSizingIndex, std::max(0, FSizingOrig + Y - FSizingStart));
        break;
    case gsColMoving: {
        // The vertical position is given as 0, so the pointer may leave the heading during the
        // drag. Over a fixed column or outside the grid the last valid target is kept.
        const TGridCoord c = MouseCoord(X, 0);
        if (c.X >= FFixedCols)
            FMovePos = c.X;
        break;
    }
    case gsRowMoving: {
        const TGridCoord c = MouseCoord(0, Y);
        if (c.Y >= FFixedRows)
            FMovePos = c.Y;
        break;
    }
    default:
        break;
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // The state is reset before the column or row moves, because the move can run event handlers,
    // and these should meet a grid that is no longer dragging. Sizing needs nothing here, as
    // MouseMove has applied it already.
    const TGridState state = FGridState;
    FGridState = gsNormal;
    if (state == gsColMoving && FMovePos >= 0 && FMovePos != FMoveIndex)
        MoveColumn(FMoveIndex, FMovePos);
    else if (state == gsRowMoving && FMovePos >= 0 && FMovePos != FMoveIndex)
        MoveRow(FMoveIndex, FMovePos);
    FMoveIndex = FMovePos = FSizingIndex = -1;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// The wheel moves the current cell by one row, and the view scrolls along only when that cell
// would leave it. A handler behind the inherited method comes first. The wheel counts as handled
// even on the last row.
bool TCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    if (TCustomControl::DoMouseWheelDown(Shift, MousePos))
        return true;
    if (FCurrent.Y < FRowCount - 1)
        FocusCell(FCurrent.X, FCurrent.Y + 1, true);
    return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    if (TCustomControl::DoMouseWheelUp(Shift, MousePos))
        return true;
    if (FCurrent.Y > FFixedRows)
        FocusCell(FCurrent.X, FCurrent.Y - 1, true);
    return true;
}

// Works out a wished position in c and r, which may lie outside the grid, and brings it into range
// once at the end. The inherited method runs first; if it leaves Key at 0, the key has been used
// up.
void TCustomGrid::KeyDown(Word &Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0)
        return;
    Integer c = FCurrent.X, r = FCurrent.Y;
    const Integer page = std::max(1, VisibleRowCount());
    const bool ctrl = Shift.Contains(ssCtrl);
    switch (Key) {
    case VK_UP:
        --r;
        break;
    case VK_DOWN:
        ++r;
        break;
    case VK_LEFT:
        --c;
        break;
    case VK_RIGHT:
        ++c;
        break;
    case VK_PRIOR:
        r -= page;
        break;
    case VK_NEXT:
        r += page;
        break;
    case VK_HOME:
        if (ctrl)
            r = FFixedRows;
        c = FFixedCols;
        break;
    case VK_END:
        if (ctrl)
            r = FRowCount - 1;
        c = FColCount - 1;
        break;
    case VK_TAB:
        // Without goTabs the key is left as it is, so that it can still move the focus between
        // controls.
        if (!FOptions.Contains(goTabs))
            return;
        if (Shift.Contains(ssShift)) {
            // Tab runs on across row ends. With 5 columns, one of them fixed, Tab at column 4 goes
            // to column 1 of the next row, and Shift+Tab at column 1 goes to column 4 of the row
            // before.
            if (--c < FFixedCols) {
                c = FColCount - 1;
                --r;
            }
        } else if (++c >= FColCount) {
            c = FFixedCols;
            ++r;
        }
        break;
    case VK_F2:
    case VK_RETURN:
        // Enter and F2 are used up only in a grid that allows editing; otherwise they keep their
        // value for others to handle.
        if (FOptions.Contains(goEditing)) {
            ShowEditor();
            Key = 0;
        }
        return;
    default:
        return;
    }
    // With whole rows selected there is no movement between columns, so only the row part of a key
    // takes effect, as with Ctrl+Home.
    if (FOptions.Contains(goRowSelect))
        c = FCurrent.X;
    c = std::clamp(c, FFixedCols, FColCount - 1);
    r = std::clamp(r, FFixedRows, FRowCount - 1);
    // Shift keeps the anchor and so extends the selection. Tab is the exception, since Shift gives
    // its direction there. Without a change, SelectCell is not asked.
    if (c != FCurrent.X || r != FCurrent.Y)
        MoveCurrent(c, r, !(Shift.Contains(ssShift) && Key != VK_TAB), true);
    // Movement keys are used up even at the edge of the grid, so an arrow key on the last row does
    // not go on to something else.
    Key = 0;
}

void TCustomGrid::KeyPress(QChar &Key) {
    TCustomControl::KeyPress(Key);
    // Control characters such as Enter, Escape and Backspace lie below 32 and do not start
    // editing.
    if (Key.isNull() || !FOptions.Contains(goEditing) || Key.unicode() < 32)
        return;
    // A typed character starts editing with that character.
    ShowEditor();
    // ShowEditor may have refused, so the result is checked before the text is replaced.
    // FEditorOriginal still holds the cell's earlier text, which lets Escape bring it back after
    // this first character.
    if (FEditorShowing && FEditor && !FEditor->ReadOnly()) {
        FEditor->SetText(QString(Key));
        // Puts the caret behind the character, so that the next one is appended. Key is cleared
        // afterwards, or the same character could be handled again.
        FEditor->SetSelStart(1);
        SetEditText(FCurrent.X, FCurrent.Y, QString(Key));
        Key = QChar();
    }
}

void TCustomGrid::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_GETDLGCODE:
        // Asks for arrow keys and characters, which dialog navigation would otherwise take; Tab is
        // requested only where the grid uses it to move between cells.
        M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FOptions.Contains(goTabs) ? DLGC_WANTTAB : 0);
        return;
    case WM_VSCROLL:
    case WM_HSCROLL: {
        // One switch serves both directions, as the Win32 codes for line, page and end are the
        // same numbers for horizontal and vertical bars. The target needs no range check, since
        // SetTopRow and SetLeftCol clamp it: SB_BOTTOM asks for the last row and gets the last
        // full page.
        const bool vert = M.Msg == WM_VSCROLL;
        const Integer code = Integer(M.WParam & 0xFFFF);
        const Integer fixed = vert ? FFixedRows : FFixedCols;
        const Integer cur = vert ? FTopLeft.Y : FTopLeft.X;
        const Integer page = std::max(1, vert ? VisibleRowCount() : VisibleColCount());
        Integer to = cur;
        switch (code) {
        case SB_LINEUP:
            to = cur - 1;
            break;
        case SB_LINEDOWN:
            to = cur + 1;
            break;
        case SB_PAGEUP:
            to = cur - page;
            break;
        case SB_PAGEDOWN:
            to = cur + page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The thumb position is in the high word and counts from the first scrolling line, as
            // UpdateScrollBars set it up: with one fixed row, 16 means row 17.
            to = fixed + Integer((M.WParam >> 16) & 0xFFFF);
            break;
        case SB_TOP:
            to = fixed;
            break;
        case SB_BOTTOM:
            to = vert ? FRowCount - 1 : FColCount - 1;
            break;
        default:
            break;
        }
        if (vert)
            SetTopRow(to);
        else
            SetLeftCol(to);
        M.Result = 0;
        return;
    }
    case WM_SIZE:
        // The inherited handling comes first, so that the new client size is in place when
        // ClampTopLeft measures. A larger window can show more lines, and the first one is then
        // pulled back so that no gap opens after the last.
        TCustomControl::Dispatch(M);
        ClampTopLeft();
        UpdateScrollBars();
        return;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
        Invalidate();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The focus decides whether the current cell is painted with gdFocused, so gaining or
        // losing it needs a repaint.
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(M);
}

void TCustomGrid::Paint() {
    TCanvas *c = Canvas();
    const TRect client = ClientRect();
    const TColor lineColor = clBtnFace;
    const bool focused = Focused();
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    auto paintCell = [&](Integer col, Integer row, const TRect &r) {
        const bool fixed = col < FFixedCols || row < FFixedRows;
        TGridDrawState state;
        if (fixed)
            state.Include(gdFixed);
        else {
            // Taken together, the conditions below mark a selected cell other than the current one
            // in every case. The current cell is marked only under goDrawFocusSelected or
            // goRowSelect; otherwise it keeps the normal colour, with or without focus.
            const bool sel =
                col >= FSelection.Left && col <= FSelection.Right && row >= FSelection.Top && row <= FSelection.Bottom;
            const bool cur = col == FCurrent.X && row == FCurrent.Y;
            if (cur && focused)
                state.Include(gdFocused);
            if (sel && (!cur || FOptions.Contains(goDrawFocusSelected) || FOptions.Contains(goRowSelect) || !focused))
                state.Include(gdSelected);
            if (sel && cur && !focused && !FOptions.Contains(goRowSelect) && !FOptions.Contains(goDrawFocusSelected))
                state.Exclude(gdSelected);
        }
        if (FDefaultDrawing) {
            c->Brush()->SetStyle(bsSolid);
            // Set again for each cell, because the highlight colour or a draw handler may have
            // altered the canvas font for the cell before.
            c->SetFont(FFont.get());
            if (state.Contains(gdFixed))
                c->Brush()->SetColor(FFixedColor);
            else if (state.Contains(gdSelected)) {
                c->Brush()->SetColor(clHighlight);
                c->Font()->SetColor(clHighlightText);
            } else
                c->Brush()->SetColor(FColor);
            c->FillRect(r);
        }
        // Runs after the background and before edges and focus frame, so the contents cover the
        // first and are framed by the others. With default drawing off, this call alone paints the
        // inside of the cell.
        DrawCell(col, row, r, state);
        if (FDefaultDrawing && state.Contains(gdFixed) && FCtl3D && FGridLineWidth > 0) {
            TRect e = r;
            DrawEdge(c->Handle(), e, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
            DrawEdge(c->Handle(), e, BDR_RAISEDINNER, BF_TOPLEFT);
        }
        // Left out in row mode and while the editor lies over the cell.
        if (FDefaultDrawing && state.Contains(gdFocused) && !FOptions.Contains(goRowSelect) && !EditorMode())
            c->DrawFocusRect(r);
    };
    // Columns and rows in paint order: fixed first, then from the top-left scrolling cell.
    std::vector<std::pair<Integer, Integer>> cols, rows; // index, start
    // After the two loops x is the end of the last listed column, and the fill at the end of the
    // method starts from it. Listing stops at the client edge, so a large grid costs no more than
    // its visible part.
    Integer x = 0;
    for (Integer i = 0; i < FFixedCols && x < client.Right; ++i) {
        cols.emplace_back(i, x);
        x += ColWidths(i) + FGridLineWidth;
    }
    for (Integer i = FTopLeft.X; i < FColCount && x < client.Right; ++i) {
        cols.emplace_back(i, x);
        x += ColWidths(i) + FGridLineWidth;
    }
    Integer y = 0;
    for (Integer i = 0; i < FFixedRows && y < client.Bottom; ++i) {
        rows.emplace_back(i, y);
        y += RowHeights(i) + FGridLineWidth;
    }
    for (Integer i = FTopLeft.Y; i < FRowCount && y < client.Bottom; ++i) {
        rows.emplace_back(i, y);
        y += RowHeights(i) + FGridLineWidth;
    }
    // Grid lines: the area is filled with the line colour, cells leave the lines showing.
    c->Brush()->SetStyle(bsSolid);
    for (auto [row, ry] : rows)
        for (auto [col, cx] : cols) {
            const bool fixed = col < FFixedCols || row < FFixedRows;
            const bool vline = fixed ? FOptions.Contains(goFixedVertLine) : FOptions.Contains(goVertLine);
            const bool hline = fixed ? FOptions.Contains(goFixedHorzLine) : FOptions.Contains(goHorzLine);
            const TRect cell{cx, ry, cx + ColWidths(col), ry + RowHeights(row)};
            if (FGridLineWidth > 0) {
                // A line that is switched off is still painted, in the colour of its cell, because
                // the space between the cells exists either way and would otherwise keep old
                // pixels.
                c->Brush()->SetColor(vline ? (fixed ? clBlack : lineColor) : (fixed ? FFixedColor : FColor));
                c->FillRect(TRect{cell.Right, cell.Top, cell.Right + FGridLineWidth, cell.Bottom + FGridLineWidth});
                c->Brush()->SetColor(hline ? (fixed ? clBlack : lineColor) : (fixed ? FFixedColor : FColor));
                // For a cell from 65, 25 to 129, 49 with line width 1, the vertical strip covers
                // 129 to 130 and the horizontal one 49 to 50. Both include the corner, which takes
                // the colour of the horizontal line because that is painted last.
                c->FillRect(TRect{cell.Left, cell.Bottom, cell.Right + FGridLineWidth, cell.Bottom + FGridLineWidth});
            }
            paintCell(col, row, cell);
        }
    // What lies beyond the last column and row is the grid's colour.
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(FColor);
    if (x < client.Right)
        c->FillRect(TRect{x, 0, client.Right, client.Bottom});
    // Ends at x, because the area to the right of it has been filled over the full height just
    // before.
    if (y < client.Bottom)
        c->FillRect(TRect{0, y, std::min(x, client.Right), client.Bottom});
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomDrawGrid / TDrawGrid.

QV_CLASS_IMPL(TCustomDrawGrid)

void TCustomDrawGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
    if (OnDrawCell.Assigned())
        OnDrawCell(this, ACol, ARow, ARect, AState);
}

// Without a handler each cell can be selected. A handler that sets the value to false stops
// MoveCurrent before it changes anything.
bool TCustomDrawGrid::SelectCell(Integer ACol, Integer ARow) {
    bool can = true;
    if (OnSelectCell.Assigned())
        OnSelectCell(this, ACol, ARow, can);
    return can;
}

// Without a handler the editor starts empty, since a draw grid keeps no texts of its own.
QString TCustomDrawGrid::GetEditText(Integer ACol, Integer ARow) {
    QString v;
    if (OnGetEditText.Assigned())
        OnGetEditText(this, ACol, ARow, v);
    return v;
}

void TCustomDrawGrid::SetEditText(Integer ACol, Integer ARow, const QString &Value) {
    if (OnSetEditText.Assigned())
        OnSetEditText(this, ACol, ARow, Value);
}

// Reached after the widths have been rearranged and, in a string grid, after the cells as well, so
// a handler sees the new order.
void TCustomDrawGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
    if (OnColumnMoved.Assigned())
        OnColumnMoved(this, FromIndex, ToIndex);
}

void TCustomDrawGrid::RowMoved(Integer FromIndex, Integer ToIndex) {
    if (OnRowMoved.Assigned())
        OnRowMoved(this, FromIndex, ToIndex);
}

void TCustomDrawGrid::TopLeftChanged() {
    if (OnTopLeftChanged.Assigned())
        OnTopLeftChanged(this);
}

// The draw grid's published properties, in the class library's order (RowCount follows FixedCols).
template <class C> static void PublishGrid(TPublisher<C> &P) {
    // Passes clWindow as the default colour, the value the grid's constructor sets. The defaults
    // in this list have to agree with the initial values of the fields, as does TabStop being
    // true.
    auto common = [&](const char *Name) { PublishCommon(P, Name, clWindow, {}, false); };
    common("Align");
    common("Anchors");
    common("BiDiMode");
    P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomGrid::BorderStyle, &TCustomGrid::SetBorderStyle)
        .Default(bsSingle);
    common("Color");
    // Each count stands before its fixed count, so in this order SetFixedCols and SetFixedRows are
    // applied to a grid of the intended size.
    P.Int("ColCount", &TCustomGrid::ColCount, &TCustomGrid::SetColCount, 5);
    common("Constraints");
    common("Ctl3D");
    P.Int("DefaultColWidth", &TCustomGrid::DefaultColWidth, &TCustomGrid::SetDefaultColWidth, 64);
    P.Int("DefaultRowHeight", &TCustomGrid::DefaultRowHeight, &TCustomGrid::SetDefaultRowHeight, 24);
    P.Bool("DefaultDrawing", &TCustomGrid::DefaultDrawing, &TCustomGrid::SetDefaultDrawing, true);
    common("DragCursor");
    common("DragKind");
    common("DragMode");
    common("Enabled");
    P.Ord("FixedColor", TypeInfo_TColor(), &TCustomGrid::FixedColor, &TCustomGrid::SetFixedColor, clBtnFace);
    P.Int("FixedCols", &TCustomGrid::FixedCols, &TCustomGrid::SetFixedCols, 1);
    P.Int("RowCount", &TCustomGrid::RowCount, &TCustomGrid::SetRowCount, 5);
    P.Int("FixedRows", &TCustomGrid::FixedRows, &TCustomGrid::SetFixedRows, 1);
    common("Font");
    P.Int("GridLineWidth", &TCustomGrid::GridLineWidth, &TCustomGrid::SetGridLineWidth, 1);
    P.Set("Options", &TCustomGrid::Options, &TCustomGrid::SetOptions,
          TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect});
    common("ParentBiDiMode");
    common("ParentColor");
    common("ParentCtl3D");
    common("ParentFont");
    common("ParentShowHint");
    common("PopupMenu");
    P.Enum("ScrollBars", &TCustomGrid::ScrollBars, &TCustomGrid::SetScrollBars, ssBoth);
    common("ShowHint");
    common("TabOrder");
    P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true);
    common("Visible");
    common("OnClick");
    P.Event("OnColumnMoved", &TCustomDrawGrid::OnColumnMoved);
    common("OnContextPopup");
    common("OnDblClick");
    common("OnDragDrop");
    common("OnDragOver");
    P.Event("OnDrawCell", &TCustomDrawGrid::OnDrawCell);
    common("OnEndDock");
    common("OnEndDrag");
    common("OnEnter");
    common("OnExit");
    P.Event("OnGetEditMask", &TCustomDrawGrid::OnGetEditMask);
    P.Event("OnGetEditText", &TCustomDrawGrid::OnGetEditText);
    common("OnKeyDown");
    common("OnKeyPress");
    common("OnKeyUp");
    common("OnMouseDown");
    common("OnMouseMove");
    common("OnMouseUp");
    P.Event("OnRowMoved", &TCustomDrawGrid::OnRowMoved);
    P.Event("OnSelectCell", &TCustomDrawGrid::OnSelectCell);
    P.Event("OnSetEditText", &TCustomDrawGrid::OnSetEditText);
    common("OnStartDock");
    common("OnStartDrag");
    P.Event("OnTopLeftChanged", &TCustomDrawGrid::OnTopLeftChanged);
}

QV_PUBLISHED(TDrawGrid) {
    PublishGrid(P);
}

// ---------------------------------------------------------------------------------------------------------------
// TStringGridStrings.

Integer TStringGridStrings::Count() const {
    // A view holds no texts: it reads and writes the grid's cells, with one index fixed in FIndex.
    // A column is as long as the grid has rows, and a row as long as it has columns.
    return FIsCol ? FGrid->RowCount() : FGrid->ColCount();
}

QString TStringGridStrings::Get(Integer Index) const {
    return FIsCol ? FGrid->Cells(FIndex, Index) : FGrid->Cells(Index, FIndex);
}

void TStringGridStrings::Put(Integer Index, const QString &S) {
    if (FIsCol)
        FGrid->SetCells(FIndex, Index, S);
    else
        FGrid->SetCells(Index, FIndex, S);
}

TObject *TStringGridStrings::GetObject(Integer Index) const {
    return FIsCol ? FGrid->Objects(FIndex, Index) : FGrid->Objects(Index, FIndex);
}

void TStringGridStrings::PutObject(Integer Index, TObject *AObject) {
    if (FIsCol)
        FGrid->SetObjects(FIndex, Index, AObject);
    else
        FGrid->SetObjects(Index, FIndex, AObject);
}

// A grid's row or column has a fixed length: adding fills it from the start, as the class library's view does.
Integer TStringGridStrings::Add(const QString &S) {
    // FAdded is the next position to fill. In a column of 5 rows five calls return 0 to 4 and the
    // sixth throws; Clear starts again at 0. Cells filled through Put do not advance it.
    if (FAdded >= Count())
        throw EListError(QStringLiteral("Grid index out of range"));
    Put(FAdded, S);
    return FAdded++;
}

// The length of a row or column is given by the grid, so it cannot change through a view.
void TStringGridStrings::Insert(Integer, const QString &) {
    throw EInvalidOperation(QStringLiteral("Cannot insert or delete in a grid"));
}

void TStringGridStrings::Delete(Integer) {
    throw EInvalidOperation(QStringLiteral("Cannot insert or delete in a grid"));
}

void TStringGridStrings::Clear() {
    // Empties the cells but keeps their number, and takes the object references out without
    // freeing the objects.
    for (Integer i = 0; i < Count(); ++i) {
        Put(i, QString());
        PutObject(i, nullptr);
    }
    FAdded = 0;
}

void TStringGridStrings::Assign(TPersistent *Source) {
    // Copies texts and objects from another list, as many as fit. Three strings assigned to a
    // column of 5 leave the last two cells empty, and extra strings are ignored. A later Add
    // starts at the first cell again, since Put leaves FAdded at 0. Other kinds of source go to
    // the inherited method.
    if (auto *s = dynamic_cast<TStrings *>(Source)) {
        Clear();
        const Integer n = std::min(Count(), s->Count());
        for (Integer i = 0; i < n; ++i) {
            Put(i, s->Get(i));
            PutObject(i, s->GetObject(i));
        }
        return;
    }
    TStrings::Assign(Source);
}

// ---------------------------------------------------------------------------------------------------------------
// TStringGrid.

QV_PUBLISHED(TStringGrid) {}

TStringGrid::TStringGrid(TComponent *AOwner) : TDrawGrid(AOwner) {
    // Builds the cell table for the initial counts. It has to happen here, because a virtual call
    // made during the base constructors would not reach this class.
    SizeChanged(0, 0);
}

TStringGrid::~TStringGrid() = default;

// Moves the cells into a table of the new size, keeping those that lie in both; texts beyond the
// new counts are lost.
void TStringGrid::SizeChanged(Integer, Integer) {
    if (FCellCols == FColCount && FCellRows == FRowCount)
        return;
    std::vector<TCell> cells(size_t(FColCount) * size_t(FRowCount));
    // Rows lie one after another, so the position of a cell depends on the number of columns, and
    // each cell is copied by its coordinates. Going from 3 to 4 columns, column 1 of row 1 moves
    // from 1 * 3 + 1 = 4 to 1 * 4 + 1 = 5.
    for (Integer r = 0; r < std::min(FCellRows, FRowCount); ++r)
        for (Integer c = 0; c < std::min(FCellCols, FColCount); ++c)
            cells[size_t(r) * size_t(FColCount) + size_t(c)] = FCells[size_t(r) * size_t(FCellCols) + size_t(c)];
    FCells = std::move(cells);
    FCellCols = FColCount;
    FCellRows = FRowCount;
    // The views are destroyed here, so a list obtained from Cols or Rows must not be used after
    // the grid has changed size.
    FColViews.clear();
    FRowViews.clear();
}

const TStringGrid::TCell *TStringGrid::CellAt(Integer ACol, Integer ARow) const {
    // Checks against the size of the table and not the grid's counts: ChangeSize sets the counts
    // first, and until SizeChanged has run the table still has its old shape. Reading outside
    // gives null, and so an empty text, while MutableCell throws.
    if (ACol < 0 || ARow < 0 || ACol >= FCellCols || ARow >= FCellRows)
        return nullptr;
    return &FCells[size_t(ARow) * size_t(FCellCols) + size_t(ACol)];
}

TStringGrid::TCell *TStringGrid::MutableCell(Integer ACol, Integer ARow) {
    if (ACol < 0 || ARow < 0 || ACol >= FCellCols || ARow >= FCellRows)
        throw EListError(QStringLiteral("Grid index out of range"));
    return &FCells[size_t(ARow) * size_t(FCellCols) + size_t(ACol)];
}

QString TStringGrid::Cells(Integer ACol, Integer ARow) const {
    const TCell *c = CellAt(ACol, ARow);
    return c ? c->Text : QString();
}

void TStringGrid::SetCells(Integer ACol, Integer ARow, const QString &Value) {
    TCell *c = MutableCell(ACol, ARow);
    // Also ends the round trip of an edit: when HideEditor hands over a text that Change has
    // already stored, nothing more happens here.
    if (c->Text == Value)
        return;
    c->Text = Value;
    // Keeps an open editor in step when the program changes its cell. While the user types, the
    // edit already holds Value, so it is left alone and the caret does not jump. The flag keeps
    // Change from reporting the new text back.
    if (EditorMode() && ACol == Col() && ARow == Row() && FEditor->Text() != Value) {
        FEditorUpdating = true;
        FEditor->SetText(Value);
        FEditorUpdating = false;
    }
    InvalidateCell(ACol, ARow);
}

TObject *TStringGrid::Objects(Integer ACol, Integer ARow) const {
    const TCell *c = CellAt(ACol, ARow);
    return c ? c->Object : nullptr;
}

void TStringGrid::SetObjects(Integer ACol, Integer ARow, TObject *Value) {
    MutableCell(ACol, ARow)->Object = Value;
}

TStrings *TStringGrid::Cols(Integer Index) {
    if (Index < 0 || Index >= FColCount)
        throw EListError(QStringLiteral("Grid index out of range"));
    // The list is empty until the first request and again after a change of size. Each view is
    // made when asked for and then kept, so repeated calls give the same object, and its Add
    // position carries on: two Adds through Cols(1) fill rows 0 and 1.
    if (FColViews.size() != size_t(FColCount))
        FColViews.resize(size_t(FColCount));
    auto &v = FColViews[size_t(Index)];
    if (!v)
        v = std::make_unique<TStringGridStrings>(this, true, Index);
    return v.get();
}

// Copies the contents; the list passed in remains the caller's.
void TStringGrid::SetCols(Integer Index, TStrings *Value) {
    Cols(Index)->Assign(Value);
}

// Works as Cols does, with a view per row. The grid owns the result, so callers must not free it.
TStrings *TStringGrid::Rows(Integer Index) {
    if (Index < 0 || Index >= FRowCount)
        throw EListError(QStringLiteral("Grid index out of range"));
    if (FRowViews.size() != size_t(FRowCount))
        FRowViews.resize(size_t(FRowCount));
    auto &v = FRowViews[size_t(Index)];
    if (!v)
        v = std::make_unique<TStringGridStrings>(this, false, Index);
    return v.get();
}

void TStringGrid::SetRows(Integer Index, TStrings *Value) {
    Rows(Index)->Assign(Value);
}

void TStringGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
    if (FDefaultDrawing) {
        TCanvas *c = Canvas();
        // A clear brush lets the text stand on the background that Paint has filled, such as the
        // highlight. It is set back to solid before the handler is called, and since the handler
        // comes last, it can draw over the text.
        c->Brush()->SetStyle(bsClear);
        const TRect clip{ARect.Left, ARect.Top, ARect.Right, ARect.Bottom};
        c->TextRect(clip, ARect.Left + 2, ARect.Top + 2, Cells(ACol, ARow));
        c->Brush()->SetStyle(bsSolid);
    }
    TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

// The handler receives the cell's text as a starting value and may replace it; the editor then
// shows that, while the cell keeps its own text for now.
QString TStringGrid::GetEditText(Integer ACol, Integer ARow) {
    QString v = Cells(ACol, ARow);
    if (OnGetEditText.Assigned())
        OnGetEditText(this, ACol, ARow, v);
    return v;
}

void TStringGrid::SetEditText(Integer ACol, Integer ARow, const QString &Value) {
    // The cell is stored before the event, so a handler that reads Cells finds the new text.
    SetCells(ACol, ARow, Value);
    TDrawGrid::SetEditText(ACol, ARow, Value);
}

// Rotates the stretch between the two positions in each row. Moving 0 to 2 in a, b, c, d gives b,
// c, a, d, and moving 3 to 1 gives a, d, b, c, matching what MoveColumn does to the widths. Whole
// cells move, so an object stays with its text. A view from Cols keeps its index and shows the
// column that has arrived there.
void TStringGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
    for (Integer r = 0; r < FCellRows; ++r) {
        auto row = FCells.begin() + std::ptrdiff_t(size_t(r) * size_t(FCellCols));
        if (FromIndex < ToIndex)
            std::rotate(row + FromIndex, row + FromIndex + 1, row + ToIndex + 1);
        else
            std::rotate(row + ToIndex, row + FromIndex, row + FromIndex + 1);
    }
    TDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid::RowMoved(Integer FromIndex, Integer ToIndex) {
    // Rows lie in one piece in the table, so a single rotation moves them all. With 3 columns,
    // moving row 0 to 2 rotates cells 0 to 8 so that cell 3 comes first.
    auto at = [&](Integer r) { return FCells.begin() + std::ptrdiff_t(size_t(r) * size_t(FCellCols)); };
    if (FromIndex < ToIndex)
        std::rotate(at(FromIndex), at(FromIndex + 1), at(ToIndex + 1));
    else
        std::rotate(at(ToIndex), at(FromIndex), at(FromIndex + 1));
    TDrawGrid::RowMoved(FromIndex, ToIndex);
}

// Makes both grid classes known by their class information. The flag lets it be called repeatedly,
// with the registration done the first time.
void RegisterGridsClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TDrawGrid::ClassInfo(), TStringGrid::ClassInfo()});
}
