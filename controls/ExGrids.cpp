/*
 * Runs a grid of cells with fixed leading columns and rows: its pixel layout, its current cell and
 * selection, its changes of size and the repainting they cause. CalcDrawInfo measures the layout
 * afresh from the counts, extents, line options and FTopLeft, and hit tests, cell rectangles and
 * invalidation all rest on it, so these fields must fit together before it is called. Cell moves
 * go through MoveCurrent, which asks SelectCell first; count changes go through ChangeSize or
 * AdjustSize, which also keep the extents and the current cell in range. Descendants step in
 * through the virtual hooks, whose base versions accept or do nothing.
 */
#include "controls/ExGrids.h"

#include "platform/classes/Filer.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <algorithm>
#include <functional>

QV_UNIT(ExGrids)

namespace ExGrids {

namespace {

const QString SIndexOutOfRange = QStringLiteral("Grid index out of range");
const QString STooManyDeleted = QStringLiteral("Too many rows or columns deleted");
const QString SGridTooLarge = QStringLiteral("Grid too large for operation");
const QString SFixedColTooBig = QStringLiteral("Fixed column count must be less than column count");
const QString SFixedRowTooBig = QStringLiteral("Fixed row count must be less than row count");

constexpr Integer MaxExtentCount = 134217725;
constexpr Integer ScrollScale = 127;
constexpr std::uintptr_t GridTimer = 1;

// Never returns, so the code after a guard that calls it can rely on the checked value.
[[noreturn]] void InvalidOp(const QString &Text) {
    throw EInvalidGridOperation(Text);
}

// Hidden cells (extent 0 or less) take only their line.
inline Integer Shown(Integer Extent) {
    return Extent > 0 ? Extent : 0;
}

// Accepts the two corners in either order: (5, 2) and (1, 7) give left 1, top 2, right 5 and
// bottom 7.
TGridRect GridRect(const TGridCoord &A, const TGridCoord &B) {
    return TGridRect{std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Extent arrays.

void TGridExtents::Modify(Integer Index, Integer Amount, Integer Default) {
    if (Amount == 0)
        return;
    const Integer old = Count();
    if (Index < 0 || Index > old)
        InvalidOp(SIndexOutOfRange);
    // The sum is formed in 64 bits, as a large Amount could overflow an Integer before the limit
    // is tested.
    const Int64 n = Int64(old) + Amount;
    if (n < 0)
        InvalidOp(STooManyDeleted);
    if (n > MaxExtentCount)
        InvalidOp(SGridTooLarge);
    if (!FValues)
        FValues.emplace();
    auto &v = *FValues;
    if (Amount > 0)
        v.insert(v.begin() + Index, std::size_t(Amount), Default);
    else {
        // With ten entries, Index 2 and Amount -3, entries 2 to 4 go and seven remain. The min
        // keeps the end of the erased range inside the array.
        const Integer last = std::min(old, Index - Amount);
        v.erase(v.begin() + Index, v.begin() + last);
        v.resize(std::size_t(n), Default);
    }
    if (n == 0)
        FValues.reset();
}

// Takes one entry out and puts it back at To, shifting those between by one. Without an array
// there is no individual extent to carry along, so the call does nothing and does not check the
// indexes.
void TGridExtents::Move(Integer From, Integer To) {
    if (!FValues || From == To)
        return;
    auto &v = *FValues;
    if (From < 0 || To < 0 || From >= Integer(v.size()) || To >= Integer(v.size()))
        InvalidOp(SIndexOutOfRange);
    // From [a b c d], moving 0 to 2 gives [b c a d], and moving 2 to 0 gives [c a b d].
    if (From < To)
        std::rotate(v.begin() + From, v.begin() + From + 1, v.begin() + To + 1);
    else
        std::rotate(v.begin() + To, v.begin() + From, v.begin() + From + 1);
}

// ---------------------------------------------------------------------------------------------------------------

QV_PUBLISHED(TExCustomGrid) {
    P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true);
    P.Int("Chast3", &TExCustomGrid::Chast3, &TExCustomGrid::SetChast3, 1);
    P.Event("OnDrawTitle", &TExCustomGrid::OnDrawTitle);
}

TExCustomGrid::TExCustomGrid(TComponent *AOwner) : TCustomControl(AOwner) {
    FControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents, csSetCaption};
    FColor = clWindow;
    FParentColor = false;
    FTabStop = true;
    FWidth = FColCount * FDefaultColWidth;
    FHeight = FRowCount * FDefaultRowHeight;
    // Comes last because it derives the first cell and the current cell from the fixed counts.
    Initialize();
}

// Puts the view, the current cell and the anchor back on the first cell that is not fixed. With
// row selection the anchor goes to the last column, so that Selection covers the whole row. The
// fields are set directly, without asking SelectCell.
void TExCustomGrid::Initialize() {
    FTopLeft = TGridCoord{FFixedCols, FFixedRows};
    FCurrent = FTopLeft;
    FAnchor = FCurrent;
    if (FOptions.Contains(goRowSelect))
        FAnchor.X = FColCount - 1;
}

// Scroll bars and border are window styles fixed here at creation, which is why SetScrollBars and
// SetBorderStyle recreate an existing window.
void TExCustomGrid::CreateParams(TCreateParams &Params) {
    TCustomControl::CreateParams(Params);
    Params.Style |= WS_TABSTOP;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        Params.Style |= WS_VSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        Params.Style |= WS_HSCROLL;
    Params.WindowClassStyle |= CS_DBLCLKS;
    if (FBorderStyle == bsSingle) {
        // In 3D the sunken client edge takes the place of the plain border, so WS_BORDER is
        // removed to avoid having both.
        if (Ctl3D()) {
            Params.Style &= ~WS_BORDER;
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        } else
            Params.ExStyle |= WS_EX_STATICEDGE;
    }
}

// The grid paints every pixel of its window (background, cells, frames), so scrolling may move the window's pixels
// and repaint only what they uncover.
void TExCustomGrid::CreateWnd() {
    TCustomControl::CreateWnd();
    if (HandleAllocated()) {
        SetWindowOpaque(Handle(), true);
        ImmEnableWindow(Handle(), true);
    }
}

// Paints what is pending now, and only that: every scroll step first brings the window up to date, and the window
// layer's Update would repaint all of it (and so every visible cell) where a scroll needs only the uncovered strip.
void TExCustomGrid::Update() {
    if (HandleAllocated())
        PaintPendingNow(Handle());
}

// ---------------------------------------------------------------------------------------------------------------
// Properties.

void TExCustomGrid::SetColCount(Integer Value) {
    if (Value == FColCount)
        return;
    if (Value < 1)
        Value = 1;
    if (FFixedCols >= Value)
        SetFixedCols(Value - 1);
    ChangeSize(Value, FRowCount);
    // The anchor has to follow the last column, or a selected row would end at the old one.
    if (FOptions.Contains(goRowSelect)) {
        FAnchor.X = FColCount - 1;
        Invalidate();
    }
}

void TExCustomGrid::SetRowCount(Integer Value) {
    if (Value == FRowCount)
        return;
    if (Value < 1)
        Value = 1;
    if (FFixedRows >= Value)
        SetFixedRows(Value - 1);
    ChangeSize(FColCount, Value);
}

// Raises an error unless the value lies from 0 to FColCount - 1, so at least one column can
// scroll. A change goes through Initialize and therefore drops the scroll position and the
// selection.
void TExCustomGrid::SetFixedCols(Integer Value) {
    if (Value == FFixedCols)
        return;
    if (Value < 0)
        InvalidOp(SIndexOutOfRange);
    if (Value >= FColCount)
        InvalidOp(SFixedColTooBig);
    FFixedCols = Value;
    Initialize();
    InvalidateGrid();
}

void TExCustomGrid::SetFixedRows(Integer Value) {
    if (Value == FFixedRows)
        return;
    if (Value < 0)
        InvalidOp(SIndexOutOfRange);
    if (Value >= FRowCount)
        InvalidOp(SFixedRowTooBig);
    FFixedRows = Value;
    Initialize();
    InvalidateGrid();
}

// Moves through FocusCell, so setting the column from code also updates the editor and fires
// Click; setting the column it already has does neither.
void TExCustomGrid::SetCol(Integer Value) {
    if (Value != FCurrent.X)
        FocusCell(Value, FCurrent.Y, true);
}
void TExCustomGrid::SetRow(Integer Value) {
    if (Value != FCurrent.Y)
        FocusCell(FCurrent.X, Value, true);
}

void TExCustomGrid::SetColWidths(Integer Index, Integer Value) {
    // The array is made on the first use and filled with the default, so that the other columns
    // keep their width.
    if (!FColWidths.Present())
        FColWidths.Fill(FColCount, FDefaultColWidth);
    if (Index < 0 || Index >= FColCount)
        InvalidOp(SIndexOutOfRange);
    const Integer old = FColWidths.Get(Index, FDefaultColWidth);
    if (Value == old)
        return;
    // The hook runs before the new width is stored and so still finds the old layout, while
    // ColWidthsChanged needs the stored value for the scroll range and the editor.
    ResizeCol(Index, old, Value);
    FColWidths.Set(Index, Value);
    ColWidthsChanged();
}

void TExCustomGrid::SetRowHeights(Integer Index, Integer Value) {
    if (!FRowHeights.Present())
        FRowHeights.Fill(FRowCount, FDefaultRowHeight);
    if (Index < 0 || Index >= FRowCount)
        InvalidOp(SIndexOutOfRange);
    const Integer old = FRowHeights.Get(Index, FDefaultRowHeight);
    if (Value == old)
        return;
    ResizeRow(Index, old, Value);
    FRowHeights.Set(Index, Value);
    RowHeightsChanged();
}

// Tab stops use the same kind of array as the widths, with 1 for a stop and 0 for none; columns
// not set count as stops.
void TExCustomGrid::SetTabStops(Integer Index, bool Value) {
    if (!FTabStops.Present())
        FTabStops.Fill(FColCount, 1);
    if (Index < 0 || Index >= FColCount)
        InvalidOp(SIndexOutOfRange);
    FTabStops.Set(Index, Value ? 1 : 0);
}

void TExCustomGrid::ResizeCol(Integer, Integer, Integer) {
    InvalidateGrid();
}
void TExCustomGrid::ResizeRow(Integer, Integer, Integer) {
    InvalidateGrid();
}

void TExCustomGrid::SetDefaultRowHeight(Integer Value) {
    if (Value == FDefaultRowHeight)
        return;
    // Individual heights are dropped, so every row takes the new default.
    FRowHeights.Clear();
    FDefaultRowHeight = Value;
    RowHeightsChanged();
    InvalidateGrid();
}

void TExCustomGrid::SetFixedColor(TColor Value) {
    if (Value == FFixedColor)
        return;
    FFixedColor = Value;
    InvalidateGrid();
}

void TExCustomGrid::SetOptions(TExGridOptions Value) {
    if (Value == FOptions)
        return;
    // Row selection rules out an editor that is always shown, so that option is taken away before
    // the set is stored.
    if (Value.Contains(goRowSelect))
        Value.Exclude(goAlwaysShowEditor);
    FOptions = Value;
    if (!FEditorMode) {
        if (FOptions.Contains(goAlwaysShowEditor))
            ShowEditor();
        else
            HideEditor();
    }
    // Moving to the same cell looks idle but spreads the selection over the row: MoveCurrent puts
    // the current column on the first scrolling one and the anchor on the last. It does not
    // scroll.
    if (FOptions.Contains(goRowSelect))
        MoveCurrent(FCurrent.X, FCurrent.Y, true, false);
    InvalidateGrid();
}

void TExCustomGrid::SetEditorMode(bool Value) {
    if (!Value)
        HideEditor();
    else {
        ShowEditor();
        // The editor exists only once it could be shown.
        if (FInplaceEdit)
            FInplaceEdit->Deselect();
    }
}

TGridRect TExCustomGrid::Selection() const {
    return GridRect(FCurrent, FAnchor);
}

// Counts only scrolling columns that fit completely: with the first at 3 and the last full one at
// 7 the result is 5. It is at least 1, because the layout starts with the first scrolling cell as
// the last full one.
Integer TExCustomGrid::VisibleColCount() {
    TGridDrawInfo d;
    CalcDrawInfo(d);
    return d.Horz.LastFullVisibleCell - FTopLeft.X + 1;
}
Integer TExCustomGrid::VisibleRowCount() {
    TGridDrawInfo d;
    CalcDrawInfo(d);
    return d.Vert.LastFullVisibleCell - FTopLeft.Y + 1;
}

void TExCustomGrid::SetChast3(Integer Value) {
    if (Value == FChast3)
        return;
    FChast3 = Value;
    if (HandleAllocated())
        Repaint();
}

void TExCustomGrid::SetScrollBars(TScrollStyle Value) {
    if (Value == FScrollBars)
        return;
    FScrollBars = Value;
    if (HandleAllocated())
        RecreateWnd();
}

void TExCustomGrid::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    if (HandleAllocated())
        RecreateWnd();
}

void TExCustomGrid::SetDefaultDrawing(bool Value) {
    if (Value == FDefaultDrawing)
        return;
    FDefaultDrawing = Value;
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------------------
// Layout.

void TExCustomGrid::CalcFixedInfo(TGridDrawInfo &DrawInfo) {
    auto axis = [this](TGridAxisDrawInfo &A, bool Rows, bool Lines, Integer Fixed, Integer First, Integer Count) {
        A.Rows = Rows;
        A.EffectiveLineWidth = Lines ? FGridLineWidth : 0;
        A.FixedBoundary = 0;
        for (Integer i = 0; i < Fixed; ++i)
            A.FixedBoundary += Shown(AxisExtent(A, i)) + A.EffectiveLineWidth;
        A.FixedCellCount = Fixed;
        A.FirstGridCell = First;
        A.GridCellCount = Count;
    };
    axis(DrawInfo.Horz, false, FOptions.Contains(goFixedVertLine) || FOptions.Contains(goVertLine), FFixedCols,
         FTopLeft.X, FColCount);
    axis(DrawInfo.Vert, true, FOptions.Contains(goFixedHorzLine) || FOptions.Contains(goHorzLine), FFixedRows,
         FTopLeft.Y, FRowCount);
}

// Lays the scrolling cells out from FTopLeft until the given size is used up. The size is passed
// in, so a layout can be worked out for an area other than the current client area.
void TExCustomGrid::CalcDrawInfoXY(TGridDrawInfo &DrawInfo, Integer UseWidth, Integer UseHeight) {
    CalcFixedInfo(DrawInfo);
    auto axis = [this](TGridAxisDrawInfo &A, Integer Extent) {
        A.GridExtent = Extent;
        A.GridBoundary = A.FixedBoundary;
        A.FullVisBoundary = A.FixedBoundary;
        A.LastFullVisibleCell = A.FirstGridCell;
        for (Integer i = A.FirstGridCell; i < A.GridCellCount; ++i) {
            A.GridBoundary += Shown(AxisExtent(A, i)) + A.EffectiveLineWidth;
            // The last line may fall outside the window. With an extent of 100, a fixed boundary
            // of 20 and cells of 30 plus a line of 1, the ends are 51, 82 and 113; 113 exceeds
            // 101, so the second cell is the last full one and 82 the full boundary.
            if (A.GridBoundary > A.GridExtent + A.EffectiveLineWidth) {
                A.GridBoundary = A.GridExtent;
                break;
            }
            A.LastFullVisibleCell = i;
            A.FullVisBoundary = A.GridBoundary;
        }
    };
    axis(DrawInfo.Horz, UseWidth);
    axis(DrawInfo.Vert, UseHeight);
}

void TExCustomGrid::CalcDrawInfo(TGridDrawInfo &DrawInfo) {
    CalcDrawInfoXY(DrawInfo, ClientWidth(), ClientHeight());
}

// Finds the earliest first cell with which Coord is still completely in view, by walking back from
// Coord and using up the room. With an extent of 100, a line of 1, a fixed boundary of 20 and
// cells of 30, the remainder goes 101, 70, 39, 8, so the answer is one cell before Coord.
TGridCoord TExCustomGrid::CalcMaxTopLeft(const TGridCoord &Coord, const TGridDrawInfo &DrawInfo) {
    auto axis = [this](const TGridAxisDrawInfo &A, Integer Start) {
        Integer line = A.GridExtent + A.EffectiveLineWidth;
        Integer result = Start;
        for (Integer i = Start; i >= A.FixedCellCount; --i) {
            const Integer ext = AxisExtent(A, i);
            if (ext <= 0)
                continue;
            line -= ext + A.EffectiveLineWidth;
            if (line < A.FixedBoundary) {
                // When Coord itself is hidden and even the first shown cell before it does not
                // fit, that shown cell is taken, so the view does not start on a cell without
                // extent.
                if (result == Start && AxisExtent(A, Start) <= 0)
                    result = i;
                break;
            }
            result = i;
        }
        return result;
    };
    return TGridCoord{axis(DrawInfo.Horz, Coord.X), axis(DrawInfo.Vert, Coord.Y)};
}

// Turns a point into a cell, with -1 on an axis where no cell lies. Points within the fixed
// boundary are counted from cell 0, the others from the first scrolling cell, which skips those
// scrolled away.
TGridCoord TExCustomGrid::CalcCoordFromPoint(Integer X, Integer Y, const TGridDrawInfo &DrawInfo) {
    auto axis = [this](const TGridAxisDrawInfo &A, Integer N) -> Integer {
        if (N < 0)
            return -1;
        Integer start, line;
        if (N < A.FixedBoundary) {
            start = 0;
            line = 0;
        } else {
            start = A.FirstGridCell;
            line = A.FixedBoundary;
        }
        for (Integer i = start; i < A.GridCellCount; ++i) {
            // A line belongs to the cell before it. With a fixed boundary of 65, first cell 4 and
            // cells of 64 plus 1, N = 129 is still cell 4 and N = 130 is cell 5.
            line += Shown(AxisExtent(A, i)) + A.EffectiveLineWidth;
            if (N < line)
                return i;
        }
        return -1;
    };
    if (IsRightToLeft())
        X = ClientWidth() - X;
    return TGridCoord{axis(DrawInfo.Horz, X), axis(DrawInfo.Vert, Y)};
}

// A miss on one axis makes both parts -1, so a caller need test only one of them.
TGridCoord TExCustomGrid::MouseCoord(Integer X, Integer Y) {
    TGridDrawInfo d;
    CalcDrawInfo(d);
    TGridCoord c = CalcCoordFromPoint(X, Y, d);
    if (c.X < 0 || c.Y < 0)
        return TGridCoord{-1, -1};
    return c;
}

// Gives the pixels of a range of cells, cut to what is in view. ScreenRect stays empty for a
// reversed range and for one that lies wholly in the cells scrolled away, so callers can test for
// an empty result. IncludeLine adds the line after the last cell.
void TExCustomGrid::GridRectToScreenRect(const TGridRect &GridRect, TRect &ScreenRect, bool IncludeLine) {
    TGridDrawInfo d;
    CalcDrawInfo(d);
    ScreenRect = TRect();
    if (GridRect.Left > GridRect.Right || GridRect.Top > GridRect.Bottom)
        return;
    // Pixel start of a cell; 0 when it lies past the visible extent.
    auto linePos = [this](const TGridAxisDrawInfo &A, Integer Line) {
        Integer result = 0, start;
        if (Line < A.FixedCellCount)
            start = 0;
        else {
            if (Line >= A.FirstGridCell)
                result = A.FixedBoundary;
            start = A.FirstGridCell;
        }
        for (Integer i = start; i < Line; ++i) {
            result += Shown(AxisExtent(A, i)) + A.EffectiveLineWidth;
            if (result > A.GridExtent)
                return 0;
        }
        return result;
    };
    auto axis = [&](const TGridAxisDrawInfo &A, Integer Min, Integer Max, Integer &SMin, Integer &SMax) {
        // A range that starts among the cells scrolled away is cut to the first one in view; if it
        // also ends there, nothing of it shows.
        if (Min >= A.FixedCellCount && Min < A.FirstGridCell) {
            if (Max < A.FirstGridCell)
                return false;
            Min = A.FirstGridCell;
        }
        // A range reaching past the last full cell ends at the next one, which may show in part.
        // If that cell has no pixel start in view, the range steps back again.
        if (Max > A.LastFullVisibleCell) {
            Max = A.LastFullVisibleCell;
            if (Max < A.GridCellCount - 1)
                ++Max;
            if (linePos(A, Max) == 0)
                --Max;
        }
        SMin = linePos(A, Min);
        SMax = linePos(A, Max);
        // Position 0 also belongs to cell 0, the one cell that starts there, so a range ending at
        // it gets its end from the start plus that cell's extent.
        if (SMax == 0)
            SMax = SMin + Shown(AxisExtent(A, Min));
        else
            SMax += Shown(AxisExtent(A, Max));
        if (SMax > A.GridExtent)
            SMax = A.GridExtent;
        if (IncludeLine)
            SMax += A.EffectiveLineWidth;
        return true;
    };
    TRect r;
    if (!axis(d.Horz, GridRect.Left, GridRect.Right, r.Left, r.Right))
        return;
    if (!axis(d.Vert, GridRect.Top, GridRect.Bottom, r.Top, r.Bottom))
        return;
    // The layout is worked out from the left and mirrored only here, the counterpart to the
    // mirrored X in CalcCoordFromPoint.
    if (IsRightToLeft()) {
        const Integer w = ClientWidth();
        r = TRect(w - r.Right, r.Top, w - r.Left, r.Bottom);
    }
    ScreenRect = r;
}

TRect TExCustomGrid::BoxRect(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom) {
    TRect r;
    GridRectToScreenRect(
        TGridRect{std::min(ALeft, ARight), std::min(ATop, ABottom), std::max(ALeft, ARight), std::max(ATop, ABottom)},
        r, false);
    return r;
}

TRect TExCustomGrid::CellRect(Integer ACol, Integer ARow) {
    return BoxRect(ACol, ARow, ACol, ARow);
}

// ---------------------------------------------------------------------------------------------------------------
// Current cell and selection.

void TExCustomGrid::MoveCurrent(Integer ACol, Integer ARow, bool MoveAnchor, bool Show) {
    if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount)
        InvalidOp(SIndexOutOfRange);
    if (!SelectCell(ACol, ARow))
        return;
    // The old selection and cell are kept before anything moves, as their places must be repainted
    // too.
    const TGridRect oldSel = Selection();
    const TGridCoord oldCur = FCurrent;
    FCurrent = TGridCoord{ACol, ARow};
    if (!FOptions.Contains(goAlwaysShowEditor))
        HideEditor();
    // The anchor stays behind only when range selection is on and the caller asked for it; in all
    // other cases the selection shrinks to the new cell, or to its row with row selection.
    if (MoveAnchor || !FOptions.Contains(goRangeSelect)) {
        FAnchor = FCurrent;
        if (FOptions.Contains(goRowSelect))
            FAnchor.X = FColCount - 1;
    }
    if (FOptions.Contains(goRowSelect))
        FCurrent.X = FFixedCols;
    if (Show)
        ClampInView(FCurrent);
    SelectionMoved(oldSel);
    InvalidateCell(oldCur.X, oldCur.Y);
    InvalidateCell(FCurrent.X, FCurrent.Y);
}

// Stretches the selection to NewAnchor when ranges are allowed and editing is off; otherwise the
// current cell itself moves. ClampInView gets NewAnchor rather than FAnchor, so row selection does
// not pull the view to the last column.
void TExCustomGrid::MoveAnchor(const TGridCoord &NewAnchor) {
    if (FOptions.Contains(goRangeSelect) && !FOptions.Contains(goEditing)) {
        const TGridRect oldSel = Selection();
        FAnchor = NewAnchor;
        if (FOptions.Contains(goRowSelect))
            FAnchor.X = FColCount - 1;
        ClampInView(NewAnchor);
        SelectionMoved(oldSel);
    } else
        MoveCurrent(NewAnchor.X, NewAnchor.Y, true, true);
}

// MoveCurrent reports no refusal, so the editor update and Click follow also when SelectCell has
// said no.
void TExCustomGrid::FocusCell(Integer ACol, Integer ARow, bool MoveAnchor) {
    MoveCurrent(ACol, ARow, MoveAnchor, true);
    UpdateEdit();
    Click();
}

void TExCustomGrid::SelectionMoved(const TGridRect &OldSel) {
    if (!HandleAllocated())
        return;
    const TGridRect sel = Selection();
    if (sel == OldSel)
        return;
    // The old and the new selection repaint; their common part is redrawn unchanged, which costs little.
    InvalidateGridRect(OldSel);
    InvalidateGridRect(sel);
}

// ---------------------------------------------------------------------------------------------------------------
// Columns and rows.

void TExCustomGrid::MoveAdjust(Integer &CellPos, Integer FromIndex, Integer ToIndex) {
    if (CellPos == FromIndex)
        CellPos = ToIndex;
    else if (CellPos > FromIndex && CellPos <= ToIndex)
        --CellPos;
    else if (CellPos < FromIndex && CellPos >= ToIndex)
        ++CellPos;
}

// Widths, tab stops, current cell, anchor and editor column all travel with the moved column, so
// the same data stays selected. The positions are adjusted directly without asking SelectCell, and
// ColumnMoved is called only when they agree again.
void TExCustomGrid::MoveColumn(Integer FromIndex, Integer ToIndex) {
    if (FromIndex == ToIndex)
        return;
    if (FromIndex < 0 || ToIndex < 0 || FromIndex >= FColCount || ToIndex >= FColCount)
        InvalidOp(SIndexOutOfRange);
    FColWidths.Move(FromIndex, ToIndex);
    FTabStops.Move(FromIndex, ToIndex);
    MoveAdjust(FCurrent.X, FromIndex, ToIndex);
    MoveAdjust(FAnchor.X, FromIndex, ToIndex);
    // A negative editor column is left alone, as it names no column.
    if (FInplaceCol >= 0)
        MoveAdjust(FInplaceCol, FromIndex, ToIndex);
    if (HandleAllocated()) {
        // Every row on view repaints: the fixed ones and those from TopRow down.
        const Integer last = std::min(FRowCount - 1, FTopLeft.Y + VisibleRowCount());
        InvalidateGridRect(TGridRect{std::min(FromIndex, ToIndex), 0, std::max(FromIndex, ToIndex), last});
    }
    ColumnMoved(FromIndex, ToIndex);
    if (FColWidths.Present())
        ColWidthsChanged();
    UpdateEdit();
}

// Works like MoveColumn for rows; there are no tab stops to carry along.
void TExCustomGrid::MoveRow(Integer FromIndex, Integer ToIndex) {
    if (FromIndex == ToIndex)
        return;
    if (FromIndex < 0 || ToIndex < 0 || FromIndex >= FRowCount || ToIndex >= FRowCount)
        InvalidOp(SIndexOutOfRange);
    FRowHeights.Move(FromIndex, ToIndex);
    MoveAdjust(FCurrent.Y, FromIndex, ToIndex);
    MoveAdjust(FAnchor.Y, FromIndex, ToIndex);
    if (FInplaceRow >= 0)
        MoveAdjust(FInplaceRow, FromIndex, ToIndex);
    RowMoved(FromIndex, ToIndex);
    if (FRowHeights.Present())
        RowHeightsChanged();
    UpdateEdit();
}

// The column is first moved to the end and then cut off, so its width and tab stop go with it, and
// descendants get ColumnMoved as well as SizeChanged. With a single column left, SetColCount
// raises the 0 back to 1 and the column stays.
void TExCustomGrid::DeleteColumn(Integer ACol) {
    if (ACol < 0 || ACol >= FColCount)
        InvalidOp(SIndexOutOfRange);
    MoveColumn(ACol, FColCount - 1);
    SetColCount(FColCount - 1);
}

void TExCustomGrid::DeleteRow(Integer ARow) {
    if (ARow < 0 || ARow >= FRowCount)
        InvalidOp(SIndexOutOfRange);
    MoveRow(ARow, FRowCount - 1);
    SetRowCount(FRowCount - 1);
}

// Sets both counts and then brings everything that depends on them into range. An exception on the
// way, also one from SizeChanged, restores the old counts and is passed on to the caller.
void TExCustomGrid::ChangeSize(Integer NewColCount, Integer NewRowCount) {
    TGridDrawInfo oldInfo;
    const bool hadWindow = HandleAllocated();
    if (hadWindow)
        CalcDrawInfo(oldInfo);
    const Integer oldCols = FColCount, oldRows = FRowCount;
    // Reads the counts from the fields rather than from parameters, so the same steps serve the
    // new size and, after a failure, the old one.
    auto doChange = [&] {
        if (FFixedCols >= FColCount)
            FFixedCols = FColCount - 1;
        if (FFixedRows >= FRowCount)
            FFixedRows = FRowCount - 1;
        if (FColWidths.Present())
            FColWidths.Update(FColCount, FDefaultColWidth);
        if (FTabStops.Present())
            FTabStops.Update(FColCount, 1);
        if (FRowHeights.Present())
            FRowHeights.Update(FRowCount, FDefaultRowHeight);
        TGridCoord c = FCurrent;
        c.X = std::clamp(c.X, 0, FColCount - 1);
        c.Y = std::clamp(c.Y, 0, FRowCount - 1);
        // The first cell in view is cut directly, before MoveCurrent, so that measuring the layout
        // from there on starts at an existing cell.
        FTopLeft.X = std::min(FTopLeft.X, FColCount - 1);
        FTopLeft.Y = std::min(FTopLeft.Y, FRowCount - 1);
        if (!(c == FCurrent))
            MoveCurrent(c.X, c.Y, true, true);
        // Worked out only after MoveCurrent, because that call may already have moved the anchor.
        TGridCoord a{std::clamp(FAnchor.X, 0, FColCount - 1), std::clamp(FAnchor.Y, 0, FRowCount - 1)};
        if (!(a == FAnchor))
            MoveAnchor(a);
        if (HandleAllocated()) {
            // oldInfo is filled only when there was a window, so hadWindow must be tested before
            // its fields. A changed first cell shifts all the others, and then the whole grid
            // repaints.
            if (InvalidateOnResize || !hadWindow || FTopLeft.X != oldInfo.Horz.FirstGridCell ||
                FTopLeft.Y != oldInfo.Vert.FirstGridCell)
                InvalidateGrid();
            else {
                TGridDrawInfo n;
                CalcDrawInfo(n);
                // While the first cell stays, the cells before the last one full in both layouts
                // look the same. If the last full column goes from 4 to 7, repainting from the
                // left of column 4 to the edge is enough.
                const Integer col = std::min(oldInfo.Horz.LastFullVisibleCell, n.Horz.LastFullVisibleCell);
                const Integer row = std::min(oldInfo.Vert.LastFullVisibleCell, n.Vert.LastFullVisibleCell);
                TRect r = CellRect(col, 0);
                InvalidateRectNoErase(TRect(r.Left, 0, Width(), Height()));
                r = CellRect(0, row);
                InvalidateRectNoErase(TRect(0, r.Top, Width(), Height()));
            }
        }
        UpdateScrollRange();
    };
    FColCount = NewColCount;
    FRowCount = NewRowCount;
    try {
        doChange();
        // A descendant refusing the new size (SizeChanged raising) gets the old counts back too.
        SizeChanged(oldCols, oldRows);
    } catch (...) {
        FColCount = oldCols;
        FRowCount = oldRows;
        doChange();
        InvalidateGrid();
        throw;
    }
}

// Inserts Amount rows or columns at Index, or deletes -Amount of them, and scrolls the pixels
// already on screen instead of repainting them all. The references choose the axis, so one body
// serves both.
void TExCustomGrid::AdjustSize(Integer Index, Integer Amount, bool Rows) {
    if (Amount == 0)
        return;
    const Integer oldCols = FColCount, oldRows = FRowCount;
    Integer &count = Rows ? FRowCount : FColCount;
    TGridExtents &ext = Rows ? FRowHeights : FColWidths;
    const Integer def = Rows ? FDefaultRowHeight : FDefaultColWidth;
    if (Index < 0 || Index > count)
        InvalidOp(SIndexOutOfRange);
    // Deleting may not run past the end: with a count of 10 and Index 8, an Amount of -2 passes,
    // while -3 leaves 7, below 8, and raises an error.
    if (count + Amount < Index)
        InvalidOp(STooManyDeleted);
    // Summed before Modify, which removes the very entries needed here. Hidden cells add only
    // their line.
    Integer deletedExtent = 0;
    if (Amount < 0)
        for (Integer i = Index; i < std::min(count, Index - Amount); ++i)
            deletedExtent += Shown(ext.Get(i, def)) + FGridLineWidth;
    if (ext.Present())
        ext.Modify(Index, Amount, def);
    if (!Rows && FTabStops.Present())
        FTabStops.Modify(Index, Amount, 1);
    // The pixels that move are measured on the layout before the change (a deleted last cell is still on screen
    // there); a change wholly before the first scrolling cell in view moves only the cells up to it.
    Integer last = count - 1;
    const Integer firstScrolling = Rows ? FTopLeft.Y : FTopLeft.X;
    if (Index + std::abs(Amount) <= firstScrolling)
        last = firstScrolling - 1;
    const TGridRect area =
        Rows ? TGridRect{0, Index, FColCount - 1, last} : TGridRect{Index, 0, last, FRowCount - 1};
    TRect moving;
    const bool hadWindow = HandleAllocated();
    if (hadWindow)
        GridRectToScreenRect(area, moving, true);
    count += Amount;
    if (FFixedCols >= FColCount)
        FFixedCols = FColCount - 1;
    if (FFixedRows >= FRowCount)
        FFixedRows = FRowCount - 1;
    TGridCoord newCur = FCurrent;
    Integer &cur = Rows ? newCur.Y : newCur.X;
    // With Index 3 and Amount -2, cell 7 becomes 5 and the deleted cell 4 becomes 3, the one that
    // moves up into its place. With Amount 2, cell 3 becomes 5.
    if (cur >= Index) {
        if (Amount < 0 && cur < Index - Amount)
            cur = Index;
        else
            cur += Amount;
    }
    cur = std::clamp(cur, 0, count - 1);
    if (hadWindow && HandleAllocated()) {
        // Each cell comes or goes with its line.
        const Integer delta = Amount > 0 ? Amount * (def + FGridLineWidth)
                                         : -(ext.Present() ? deletedExtent : -Amount * (def + FGridLineWidth));
        ScrollWindowEx(Handle(), Rows ? 0 : delta, Rows ? delta : 0, &moving, &moving, nullptr, nullptr,
                       SW_INVALIDATE);
        // The uncovered strip is painted at once, before the hook and the move of the current cell
        // can change the layout again.
        Update();
    }
    // Descendants hear of the new counts before the current cell moves, so within SizeChanged
    // FCurrent still holds its old position.
    SizeChanged(oldCols, oldRows);
    if (!(newCur == FCurrent))
        MoveCurrent(newCur.X, newCur.Y, true, true);
}

// ---------------------------------------------------------------------------------------------------------------
// Repainting.

void TExCustomGrid::InvalidateRectNoErase(const TRect &R) {
    if (HandleAllocated())
        InvalidateRect(Handle(), &R, false);
}

// Measures the range on the present layout, so a caller that changes the layout must choose
// whether to call before or after. The line is included, as a cell and its line are repainted
// together.
void TExCustomGrid::InvalidateGridRect(const TGridRect &GridRect) {
    if (!HandleAllocated())
        return;
    TRect r;
    GridRectToScreenRect(GridRect, r, true);
    if (!IsRectEmpty(r))
        InvalidateRectNoErase(r);
}

void TExCustomGrid::InvalidateCell(Integer ACol, Integer ARow) {
    InvalidateGridRect(TGridRect{ACol, ARow, ACol, ARow});
}
void TExCustomGrid::InvalidateCol(Integer ACol) {
    InvalidateGridRect(TGridRect{ACol, 0, ACol, FRowCount - 1});
}
void TExCustomGrid::InvalidateRow(Integer ARow) {
    InvalidateGridRect(TGridRect{0, ARow, FColCount - 1, ARow});
}
void TExCustomGrid::InvalidateGrid() {
    if (HandleAllocated())
        Invalidate();
}

// Inside a form its ActiveControl decides, whether or not the window has the focus. Without a form
// the keyboard focus decides, and a child window such as the editor counts too.
bool TExCustomGrid::IsActiveControl() {
    if (TCustomForm *f = GetParentForm(this)) {
        return f->ActiveControl() == this;
    }
    HWND h = GetFocus();
    return HandleAllocated() && h && (h == FHandle || IsChild(FHandle, h));
}

// Marks the design as changed only in the designer and with a window, and not while the component
// is being updated.
void TExCustomGrid::UpdateDesigner() {
    if (!IsDesigning() || !HandleAllocated() || ComponentState().Contains(csUpdating))
        return;
    if (IDesignerHook *d = DesignerOf())
        d->SetModifiedFlag();
}

// ---------------------------------------------------------------------------------------------------------------
// Descendant hooks: base behaviour.

TInplaceEdit *TExCustomGrid::CreateEditor() {
    return new TInplaceEdit(this);
}

// The editor needs goEditing, no row selection, editor mode and a window outside the designer.
// Unless it is always shown, the grid must also be the active control.
bool TExCustomGrid::CanEditShow() {
    return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && FEditorMode && !IsDesigning() &&
           HandleAllocated() && (FOptions.Contains(goAlwaysShowEditor) || IsActiveControl());
}

// An override that returns false makes MoveCurrent leave the current cell where it is.
bool TExCustomGrid::SelectCell(Integer, Integer) {
    return true;
}
bool TExCustomGrid::CanEditAcceptKey(QChar) {
    return true;
}
bool TExCustomGrid::CanGridAcceptKey(Word, TShiftState) {
    return true;
}
bool TExCustomGrid::CanEditModify() {
    return FCanEditModifyFlag;
}
QString TExCustomGrid::GetEditText(Integer, Integer) {
    return QString();
}
void TExCustomGrid::SetEditText(Integer, Integer, const QString &) {}
Integer TExCustomGrid::GetEditLimit() {
    return 0;
}
QString TExCustomGrid::GetEditMask(Integer, Integer) {
    return QString();
}
TGridEditStyle TExCustomGrid::GetEditStyle(Integer, Integer) {
    return gesSimple;
}
// Called once the arrays and the stored positions have been adjusted, so an override finds a
// consistent grid.
void TExCustomGrid::ColumnMoved(Integer, Integer) {}
void TExCustomGrid::RowMoved(Integer, Integer) {}
// Receives the old counts; the new ones are already in the fields. Raising an exception here makes
// ChangeSize go back to the old size.
void TExCustomGrid::SizeChanged(Integer, Integer) {}

// The editor stands at fixed pixels, so it has to be placed anew when the view moves under it.
void TExCustomGrid::TopLeftChanged() {
    if (FEditorMode && FInplaceEdit)
        FInplaceEdit->UpdateLoc(CellRect(FCurrent.X, FCurrent.Y));
}

// Both the scroll range and the editor's place depend on the widths, so an override should still
// call this version.
void TExCustomGrid::ColWidthsChanged() {
    UpdateScrollRange();
    UpdateEdit();
}
void TExCustomGrid::RowHeightsChanged() {
    UpdateScrollRange();
    UpdateEdit();
}

// The two indexes are references, so an override of the drag hooks can change them; the base
// versions accept each step as it is.
bool TExCustomGrid::BeginColumnDrag(Integer &, Integer &, const TPoint &) {
    return true;
}
bool TExCustomGrid::BeginRowDrag(Integer &, Integer &, const TPoint &) {
    return true;
}
bool TExCustomGrid::CheckColumnDrag(Integer &, Integer &, const TPoint &) {
    return true;
}
bool TExCustomGrid::CheckRowDrag(Integer &, Integer &, const TPoint &) {
    return true;
}
bool TExCustomGrid::EndColumnDrag(Integer &, Integer &, const TPoint &) {
    return true;
}
bool TExCustomGrid::EndRowDrag(Integer &, Integer &, const TPoint &) {
    return true;
}

// Moves the anchor by one cell per call in each given direction, stopping at the fixed cells and
// at the last cell. As it goes through MoveAnchor, it stretches a range selection and otherwise
// moves the current cell.
void TExCustomGrid::TimedScroll(TExGridScrollDirections Direction) {
    TGridCoord a = FAnchor;
    if (Direction.Contains(gsdLeft) && a.X > FFixedCols)
        --a.X;
    if (Direction.Contains(gsdRight) && a.X < FColCount - 1)
        ++a.X;
    if (Direction.Contains(gsdUp) && a.Y > FFixedRows)
        --a.Y;
    if (Direction.Contains(gsdDown) && a.Y < FRowCount - 1)
        ++a.Y;
    if (!(a == FAnchor))
        MoveAnchor(a);
}

// ---------------------------------------------------------------------------------------------------------------
// Form text: the widths and heights as integer lists.

void TExCustomGrid::DefineProperties(TFiler *Filer) {
    TCustomControl::DefineProperties(Filer);
    if (!FSaveCellExtents)
        return;
    // A form derived from another stores its extents only where they differ from the ancestor's;
    // without an ancestor, an existing array is enough.
    auto *anc = dynamic_cast<TExCustomGrid *>(Filer->Ancestor());
    const bool cols = anc ? !(FColWidths == anc->FColWidths) : FColWidths.Present();
    const bool rows = anc ? !(FRowHeights == anc->FRowHeights) : FRowHeights.Present();
    Filer->DefineProperty(
        QStringLiteral("ColWidths"), [this](TReader *R) { ReadColWidths(R); },
        [this](TWriter *W) { WriteColWidths(W); }, cols);
    Filer->DefineProperty(
        QStringLiteral("RowHeights"), [this](TReader *R) { ReadRowHeights(R); },
        [this](TWriter *W) { WriteRowHeights(W); }, rows);
}

namespace {

// Reads the whole list; at most the count applies, so a longer list never writes past the array.
void ReadExtentList(TReader *Reader, Integer Count, const std::function<void(Integer, Integer)> &Set) {
    Reader->ReadListBegin();
    Integer i = 0;
    while (!Reader->EndOfList()) {
        const Integer v = Reader->ReadInteger();
        if (i < Count)
            Set(i, v);
        // The index runs on past Count, and surplus values are read and dropped, so that the
        // reader reaches the end of the list and the next property is read from the right place.
        ++i;
    }
    Reader->ReadListEnd();
}

void WriteExtentList(TWriter *Writer, Integer Count, const std::function<Integer(Integer)> &Get) {
    Writer->WriteListBegin();
    for (Integer i = 0; i < Count; ++i)
        Writer->WriteInteger(Get(i));
    Writer->WriteListEnd();
}

} // namespace

// Each value goes through the normal setter with its checks and hooks. The columns must already
// have their count, since values beyond FColCount are ignored.
void TExCustomGrid::ReadColWidths(TReader *Reader) {
    ReadExtentList(Reader, FColCount, [this](Integer i, Integer v) { SetColWidths(i, v); });
}
// Writes a width for every column, defaults included, as the place in the list is the only thing
// that names the column.
void TExCustomGrid::WriteColWidths(TWriter *Writer) {
    WriteExtentList(Writer, FColCount, [this](Integer i) { return ColWidths(i); });
}
void TExCustomGrid::ReadRowHeights(TReader *Reader) {
    ReadExtentList(Reader, FRowCount, [this](Integer i, Integer v) { SetRowHeights(i, v); });
}
void TExCustomGrid::WriteRowHeights(TWriter *Writer) {
    WriteExtentList(Writer, FRowCount, [this](Integer i) { return RowHeights(i); });
}

// ---------------------------------------------------------------------------------------------------------------

void RegisterExGridClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TExCustomGrid::ClassInfo(), TInplaceEdit::ClassInfo(), TInplaceEditList::ClassInfo(),
                     TPopupListbox::ClassInfo()});
}

} // namespace ExGrids
