// Mouse and keyboard input of the grid: the current cell, selection with automatic scrolling, sizing and moving
// columns and rows with rubber-band lines, the wheel, navigation keys and the window messages.
#include "controls/ExGrids.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <algorithm>

namespace ExGrids {

namespace {
// This one timer id is shared by selecting, row moving and column moving. FGridState holds a
// single state at a time, so the WM_TIMER case can pick its work from that state.
constexpr std::uintptr_t GridTimer = 1;
constexpr Cardinal GridTimerPeriod = 60;
// Hidden rows and columns may carry a zero or negative extent; they count as 0 here, so -1 adds
// nothing to a running position instead of pulling it back.
inline Integer Shown(Integer Extent) {
    return Extent > 0 ? Extent : 0;
}
} // namespace

// Gates both the IMR_ENABLED answer and the handling of WM_IME_COMPOSITION, so the two agree on
// when text may be composed.
bool TExCustomGrid::CanCompose() const {
    return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && !IsDesigning();
}

// The input method's questions: composing is allowed where the cells may be edited, its window shows over the
// current cell in the grid's font.
bool TExCustomGrid::ImeRequest(TMessage &M) {
    // The request code in WParam decides what LParam points to: a bool, a TRect or a TFont
    // pointer. The sender must pass a matching address, as the casts check nothing. An unknown
    // request returns false and Dispatch hands it on to the inherited handling.
    switch (M.WParam) {
    case IMR_ENABLED: *reinterpret_cast<bool *>(M.LParam) = CanCompose(); break;
    case IMR_COMPOSITIONWINDOW: *reinterpret_cast<TRect *>(M.LParam) = CellRect(FCurrent.X, FCurrent.Y); break;
    case IMR_COMPOSITIONFONT: *reinterpret_cast<TFont **>(M.LParam) = Font(); break;
    default: return false;
    }
    M.Result = 1;
    return true;
}

// Finds the border under a client point. FixedInfo must already be filled by CalcDrawInfo.
// SizingPos and SizingOfs are written only on a hit, so callers must look at State before using
// them. In a right-to-left grid a column hit is reported on the mirrored axis, measured from the
// right edge, and MouseDown converts it to screen coordinates.
void TExCustomGrid::CalcSizingState(Integer X, Integer Y, TExGridState &State, Integer &Index, Integer &SizingPos,
                                    Integer &SizingOfs, TGridDrawInfo &FixedInfo) {
    State = egsNormal;
    Index = -1;
    TExGridOptions opts = FOptions;
    // The extra design-time options go into a local copy, so FOptions keeps what the user of the
    // grid set.
    if (IsDesigning())
        opts += DesignOptionsBoost;
    if (!opts.Contains(goColSizing) && !opts.Contains(goRowSizing))
        return;
    // The extents are replaced by the client size because the edge test at the end of the axis
    // search compares the cells' boundary with the real window edge.
    FixedInfo.Horz.GridExtent = ClientWidth();
    FixedInfo.Vert.GridExtent = ClientHeight();
    auto axis = [&](const TGridAxisDrawInfo &A, Integer Pos, TExGridState Sizing) {
        Integer line = A.FixedBoundary;
        Integer range = A.EffectiveLineWidth, back = 0;
        // A thin line would be hard to hit, so the zone has a span of at least 7, centred on the
        // line. With a line width of 1, back is 3, and a border at 100 is hit from 97 to 104.
        if (range < 7) {
            range = 7;
            back = (7 - A.EffectiveLineWidth) / 2;
        }
        // Walks the scrollable cells, with line standing at the far end of cell i. With a fixed
        // boundary of 50, extents of 60 and a line width of 1, the borders are at 110 and 171.
        // Where zones overlap, as around a hidden cell, the lower index wins because the search
        // returns at once.
        for (Integer i = A.FirstGridCell; i < A.GridCellCount; ++i) {
            line += Shown(AxisExtent(A, i));
            if (line > A.GridBoundary)
                break;
            if (Pos >= line - back && Pos <= line - back + range) {
                State = Sizing;
                SizingPos = line;
                SizingOfs = line - Pos;
                Index = i;
                return;
            }
            line += A.EffectiveLineWidth;
        }
        // When the cells run up to the window edge, the last one may be cut off and its real
        // border out of reach. The last pixels then stand for that border: with an extent of 400
        // and back of 3, positions 397 to 400 size the cell after the last fully visible one.
        if (A.GridBoundary == A.GridExtent && Pos >= A.GridExtent - back && Pos <= A.GridExtent) {
            State = Sizing;
            SizingPos = A.GridExtent;
            SizingOfs = A.GridExtent - Pos;
            Index = A.LastFullVisibleCell + 1;
        }
    };
    // The layout is measured from the side where the fixed columns are, so in a right-to-left grid
    // the X is flipped before it is compared with any boundary.
    const Integer hx = IsRightToLeft() ? ClientWidth() - X : X;
    // Columns are sized from the fixed rows and rows from the fixed columns. The corner where both
    // are fixed matches neither branch and stays egsNormal.
    if (hx >= FixedInfo.Horz.FixedBoundary && opts.Contains(goColSizing)) {
        if (Y < FixedInfo.Vert.FixedBoundary)
            axis(FixedInfo.Horz, hx, egsColSizing);
    } else if (Y >= FixedInfo.Vert.FixedBoundary && opts.Contains(goRowSizing)) {
        if (hx < FixedInfo.Horz.FixedBoundary)
            axis(FixedInfo.Vert, Y, egsRowSizing);
    }
}

// Answers the designer's hit test. Any operation in progress counts as a hit, so a drag keeps its
// mouse messages after the pointer has left the border.
bool TExCustomGrid::Sizing(Integer X, Integer Y) {
    if (FGridState != egsNormal)
        return true;
    TGridDrawInfo d;
    CalcDrawInfo(d);
    TExGridState s;
    Integer i, p, o;
    CalcSizingState(X, Y, s, i, p, o, d);
    return s != egsNormal;
}

// Both rubber-band lines are exclusive-or drawings: drawing them again removes them.
void TExCustomGrid::DrawSizingLine(const TGridDrawInfo &DrawInfo) {
    TCanvas *c = Canvas();
    TPen saved;
    // The pen is shared with the rest of the painting, so it is saved by value and put back on
    // both the normal and the exception path. A pen left in pmXor would spoil whatever is drawn
    // next.
    saved.Assign(c->Pen());
    try {
        c->Pen()->SetStyle(psDot);
        // Exclusive-or with white inverts the pixels. A second call erases the line only if
        // SizingPos and the state are the same as in the first, so erase before changing either.
        c->Pen()->SetMode(pmXor);
        c->Pen()->SetColor(clWhite);
        c->Pen()->SetWidth(1);
        if (FGridState == egsRowSizing) {
            // The cells of a right-to-left grid lie against the right edge, so the line runs from
            // there leftwards for the width of the cells.
            if (IsRightToLeft()) {
                c->MoveTo(DrawInfo.Horz.GridExtent, SizingPos);
                c->LineTo(DrawInfo.Horz.GridExtent - DrawInfo.Horz.GridBoundary, SizingPos);
            } else {
                c->MoveTo(0, SizingPos);
                c->LineTo(DrawInfo.Horz.GridBoundary, SizingPos);
            }
        } else {
            c->MoveTo(SizingPos, 0);
            c->LineTo(SizingPos, DrawInfo.Vert.GridBoundary);
        }
    } catch (...) {
        c->Pen()->Assign(&saved);
        throw;
    }
    c->Pen()->Assign(&saved);
}

// Marks where the moved row or column would land, worked out from MoveIndex, MovePos and the
// present layout. To erase the line, call it again before any of these change.
void TExCustomGrid::DrawMove() {
    TCanvas *c = Canvas();
    TPen saved;
    saved.Assign(c->Pen());
    try {
        c->Pen()->SetStyle(psDot);
        c->Pen()->SetMode(pmXor);
        c->Pen()->SetColor(clWhite);
        c->Pen()->SetWidth(5);
        if (FGridState == egsRowMoving) {
            const TRect r = CellRect(0, MovePos);
            // The line goes to the side on which the row would be inserted. Moving row 2 to 5
            // marks the bottom of row 5; moving row 5 to 2 marks the top of row 2. While the
            // indexes are equal, it is the top.
            const Integer y = MoveIndex < MovePos ? r.Bottom : r.Top;
            c->MoveTo(0, y);
            c->LineTo(ClientWidth(), y);
        } else {
            const TRect r = CellRect(MovePos, 0);
            // Columns follow the same rule as rows, but in a right-to-left grid the far side of a
            // column is its left edge on the screen, so the choice is reversed.
            bool after = MoveIndex < MovePos;
            if (IsRightToLeft())
                after = !after;
            const Integer x = after ? r.Right : r.Left;
            c->MoveTo(x, 0);
            c->LineTo(x, ClientHeight());
        }
    } catch (...) {
        c->Pen()->Assign(&saved);
        throw;
    }
    c->Pen()->Assign(&saved);
}

// One step of a row or column drag, run from MouseMove and from the timer. Mouse is the position
// along the layout axis, already mirrored by the caller, while MousePt stays in client
// coordinates. Axis must be a member of DrawInfo: recalculating DrawInfo after a scroll is what
// refreshes it.
void TExCustomGrid::MoveAndScroll(Integer Mouse, Integer CellHit, TGridDrawInfo &DrawInfo, TGridAxisDrawInfo &Axis,
                                  Integer ScrollBar, const TPoint &MousePt) {
    // Nothing to do if the target is unchanged, or if it already sits at the first or last movable
    // cell and the pointer is beyond that end. Returning here also avoids needless erasing and
    // redrawing of the line.
    if (CellHit == MovePos || (MovePos == Axis.FixedCellCount && Mouse < Axis.FixedBoundary) ||
        (MovePos == Axis.GridCellCount - 1 && Mouse > Axis.GridBoundary))
        return;
    // The old line has to go before any scrolling; afterwards CellRect would give another place
    // and the exclusive-or could no longer remove it.
    DrawMove();
    if (Mouse < Axis.FixedBoundary) {
        if (MovePos > Axis.FixedCellCount) {
            // Update paints the scrolled area at once. If that paint came later, it would wipe
            // part of the new line, and the next erasing call would draw there instead.
            ModifyScrollBar(Cardinal(ScrollBar), SB_LINEUP, 0, false);
            Update();
            CalcDrawInfo(DrawInfo);
        }
        CellHit = Axis.FirstGridCell;
    } else if (Mouse >= Axis.FullVisBoundary) {
        // Scrolling down waits until the target is already the last fully visible cell: the first
        // step brings the line to the edge, and later steps scroll one cell at a time.
        if (MovePos == Axis.LastFullVisibleCell && MovePos < Axis.GridCellCount - 1) {
            ModifyScrollBar(Cardinal(ScrollBar), SB_LINEDOWN, 0, false);
            Update();
            CalcDrawInfo(DrawInfo);
        }
        CellHit = Axis.LastFullVisibleCell;
    } else if (CellHit < 0)
        CellHit = MovePos;
    // If the check refuses the target, MovePos stays as it was and the line comes back at its
    // former place. The closing DrawMove therefore runs in both cases, keeping the drawing calls
    // paired.
    const bool ok = FGridState == egsColMoving ? CheckColumnDrag(MoveIndex, CellHit, MousePt)
                                               : CheckRowDrag(MoveIndex, CellHit, MousePt);
    if (ok)
        MovePos = CellHit;
    DrawMove();
}

// Decides what a press starts: sizing, moving, editing or selecting. It leaves the state in
// FGridState for MouseMove, the timer and MouseUp to carry on. A press on a border returns before
// the inherited MouseDown.
void TExCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    HideEdit();
    if (!IsDesigning() && (CanFocus() || !GetParentForm(this))) {
        SetFocus();
        // If the focus did not come to the grid, the press is dropped and the mouse capture
        // released, so that no drag starts in a grid that is not active.
        if (!IsActiveControl()) {
            SetMouseCapture(false);
            return;
        }
    }
    bool moveLine = false;
    try {
        if (Button == mbLeft && Shift.Contains(ssDouble))
            DblClick();
        else if (Button == mbLeft) {
            TGridDrawInfo d;
            CalcDrawInfo(d);
            // Writes straight into the fields used by the later mouse messages, and resets
            // FGridState to egsNormal when no border is hit.
            CalcSizingState(X, Y, FGridState, SizingIndex, SizingPos, SizingOfs, d);
            if (FGridState != egsNormal) {
                // The border was found on the mirrored axis; the line follows the mouse on the screen, where the
                // offset from the pointer to the border runs the other way.
                if (FGridState == egsColSizing && IsRightToLeft()) {
                    // With a client width of 400, a press at X 302 is 98 on the mirrored axis; a
                    // border at 100 gives an offset of 2. These become 300 and -2, and 302 - 2 is
                    // 300 again.
                    SizingPos = ClientWidth() - SizingPos;
                    SizingOfs = -SizingOfs;
                }
                DrawSizingLine(d);
                return;
            }
            const TGridCoord cell = CalcCoordFromPoint(X, Y, d);
            const TPoint pt{X, Y};
            // Rows are dragged by their fixed cells outside the fixed rows, and columns the other
            // way round in the next branch. The tests against 0 reject a point that lies on no
            // cell.
            if (cell.X >= 0 && cell.Y >= 0 && cell.X < FFixedCols && cell.Y >= FFixedRows &&
                FOptions.Contains(goRowMoving)) {
                // MoveIndex keeps the line being dragged, while MovePos follows the target. The
                // drag starts only if BeginRowDrag agrees.
                MoveIndex = MovePos = cell.Y;
                if (BeginRowDrag(MoveIndex, MovePos, pt)) {
                    FGridState = egsRowMoving;
                    // Pending painting is finished before the first line is drawn; a later paint
                    // over it would break the draw and erase pairing.
                    Update();
                    DrawMove();
                    moveLine = true;
                    // The timer keeps the drag scrolling while the pointer rests beyond the cells
                    // and sends no mouse moves.
                    SetTimer(Handle(), GridTimer, GridTimerPeriod);
                }
            } else if (cell.X >= 0 && cell.Y >= 0 && cell.Y < FFixedRows && cell.X >= FFixedCols &&
                       FOptions.Contains(goColMoving)) {
                MoveIndex = MovePos = cell.X;
                if (BeginColumnDrag(MoveIndex, MovePos, pt)) {
                    FGridState = egsColMoving;
                    Update();
                    DrawMove();
                    moveLine = true;
                    SetTimer(Handle(), GridTimer, GridTimerPeriod);
                }
            } else if (cell.X >= FFixedCols && cell.Y >= FFixedRows) {
                // With goEditing there is no drag selection: the state stays egsNormal and Click
                // is raised right here. A press on the current cell opens the editor, while a
                // press elsewhere moves the current cell first. In the selecting branch Click
                // waits for MouseUp.
                if (FOptions.Contains(goEditing)) {
                    if (cell == FCurrent)
                        ShowEditor();
                    else {
                        MoveCurrent(cell.X, cell.Y, true, true);
                        UpdateEdit();
                    }
                    Click();
                } else {
                    FGridState = egsSelecting;
                    if (HandleAllocated())
                        SetTimer(Handle(), GridTimer, GridTimerPeriod);
                    // Shift extends the selection by moving the anchor and leaves the current cell
                    // where it is.
                    if (Shift.Contains(ssShift))
                        MoveAnchor(cell);
                    else
                        MoveCurrent(cell.X, cell.Y, true, true);
                }
            }
        }
        TCustomControl::MouseDown(Button, Shift, X, Y);
    } catch (...) {
        // The inherited MouseDown may throw after the move line was drawn; a second drawing
        // removes it from the screen before the exception goes on.
        if (moveLine)
            DrawMove();
        throw;
    }
}

void TExCustomGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TGridDrawInfo d;
    CalcDrawInfo(d);
    switch (FGridState) {
    case egsSelecting:
    case egsColMoving:
    case egsRowMoving: {
        const TGridCoord cell = CalcCoordFromPoint(X, Y, d);
        // Positions over fixed cells or more than one cell beyond the last fully visible one are
        // ignored here. The timer deals with them, which keeps the scrolling speed independent of
        // how fast the mouse moves.
        if (cell.X >= FFixedCols && cell.Y >= FFixedRows && cell.X <= d.Horz.LastFullVisibleCell + 1 &&
            cell.Y <= d.Vert.LastFullVisibleCell + 1) {
            if (FGridState == egsSelecting) {
                if (!(cell == FAnchor))
                    MoveAnchor(cell);
            } else if (FGridState == egsColMoving)
                MoveAndScroll(IsRightToLeft() ? ClientWidth() - X : X, cell.X, d, d.Horz, SB_HORZ, TPoint{X, Y});
            else
                MoveAndScroll(Y, cell.Y, d, d.Vert, SB_VERT, TPoint{X, Y});
        }
        break;
    }
    case egsRowSizing:
    case egsColSizing:
        // Erase at the old position, change SizingPos, then draw at the new one; another order
        // would leave lines behind. SizingOfs keeps the distance at which the border was grabbed:
        // caught at 108 for a border at 110, a pointer at 150 puts the line at 152.
        DrawSizingLine(d);
        SizingPos = (FGridState == egsRowSizing ? Y : X) + SizingOfs;
        DrawSizingLine(d);
        break;
    default:
        break;
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TExCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    try {
        TGridDrawInfo d;
        switch (FGridState) {
        case egsSelecting:
            // Takes in the final pointer position while the state is still egsSelecting, before
            // the timer stops and Click is raised.
            MouseMove(Shift, X, Y);
            if (HandleAllocated())
                KillTimer(Handle(), GridTimer);
            UpdateEdit();
            Click();
            break;
        case egsRowSizing:
        case egsColSizing: {
            CalcDrawInfo(d);
            DrawSizingLine(d);
            // The line was tracked in screen coordinates, but the sum below runs along the layout
            // axis, so a right-to-left position is flipped back first.
            if (FGridState == egsColSizing && IsRightToLeft())
                SizingPos = ClientWidth() - SizingPos;
            const auto &A = FGridState == egsColSizing ? d.Horz : d.Vert;
            // Adds up the cells before the sized one to find where it starts. With a fixed
            // boundary of 50, one cell of 60 before it and a line width of 1, start is 111, and a
            // line dropped at 171 gives a size of 60.
            Integer start = A.FixedBoundary;
            for (Integer i = A.FirstGridCell; i < SizingIndex; ++i)
                start += Shown(AxisExtent(A, i)) + A.EffectiveLineWidth;
            const Integer size = SizingPos - start;
            // A result of 1 or less, including a border dragged back past the start of its cell,
            // is ignored and the old size stays.
            if (size > 1) {
                if (FGridState == egsColSizing)
                    SetColWidths(SizingIndex, size);
                else
                    SetRowHeights(SizingIndex, size);
                UpdateDesigner();
            }
            break;
        }
        case egsColMoving:
        case egsRowMoving: {
            // The line is erased first, while the layout that placed it is unchanged; the move
            // below would shift the cells under it.
            DrawMove();
            if (HandleAllocated())
                KillTimer(Handle(), GridTimer);
            const TPoint pt{X, Y};
            const bool cols = FGridState == egsColMoving;
            // The end-of-drag method is called even when the drag ended where it began; the move
            // itself needs both its consent and two different indexes.
            if ((cols ? EndColumnDrag(MoveIndex, MovePos, pt) : EndRowDrag(MoveIndex, MovePos, pt)) &&
                MoveIndex != MovePos) {
                if (cols)
                    MoveColumn(MoveIndex, MovePos);
                else
                    MoveRow(MoveIndex, MovePos);
                UpdateDesigner();
            }
            UpdateEdit();
            break;
        }
        default:
            UpdateEdit();
            break;
        }
        TCustomControl::MouseUp(Button, Shift, X, Y);
    } catch (...) {
        FGridState = egsNormal;
        throw;
    }
    // The state is cleared after the inherited MouseUp, so handlers run from there still see the
    // operation that is ending. The catch block clears it too, so an exception cannot leave the
    // grid in a drag.
    FGridState = egsNormal;
}

// Ends an operation without applying it: the rubber-band line is erased and the timer stopped, but
// no size, order or anchor is changed.
void TExCustomGrid::CancelMode() {
    try {
        TGridDrawInfo d;
        switch (FGridState) {
        case egsSelecting:
            if (HandleAllocated())
                KillTimer(Handle(), GridTimer);
            break;
        case egsRowSizing:
        case egsColSizing:
            CalcDrawInfo(d);
            DrawSizingLine(d);
            break;
        case egsRowMoving:
        case egsColMoving:
            DrawMove();
            if (HandleAllocated())
                KillTimer(Handle(), GridTimer);
            break;
        default:
            break;
        }
    } catch (...) {
        FGridState = egsNormal;
        throw;
    }
    FGridState = egsNormal;
}

// The inherited handling runs first and may change Key. Each case then only adjusts two copies, nc
// for the current cell and ntl for the top left cell; both are limited and applied once at the
// end, so the cases may overshoot.
void TExCustomGrid::KeyDown(Word &Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    if (!CanGridAcceptKey(Key, Shift)) {
        Key = 0;
        return;
    }
    TGridDrawInfo d;
    CalcDrawInfo(d);
    const bool rowSel = FOptions.Contains(goRowSelect);
    const bool ctrl = Shift.Contains(ssCtrl);
    const Integer rtl = IsRightToLeft() ? -1 : 1;
    TGridCoord nc = FCurrent, ntl = FTopLeft;
    // A page is one less than the number of fully visible cells, so one stays in view as context:
    // rows 5 to 14 give 9. It is at least 1, so that paging still moves when a single cell fits.
    const Integer pageW = std::max(1, d.Horz.LastFullVisibleCell - FTopLeft.X);
    const Integer pageH = std::max(1, d.Vert.LastFullVisibleCell - FTopLeft.Y);
    bool tabMove = false;
    switch (Key) {
    // With Ctrl the view scrolls and the current cell stays; without it the current cell moves.
    case VK_UP:
        (ctrl ? ntl.Y : nc.Y) -= 1;
        break;
    case VK_DOWN:
        (ctrl ? ntl.Y : nc.Y) += 1;
        break;
    case VK_LEFT:
    case VK_RIGHT: {
        // In a right-to-left grid the left arrow leads to higher column numbers. With row
        // selection the arrows step through rows instead, and that direction is not mirrored.
        const Integer dir = (Key == VK_LEFT ? -1 : 1) * rtl;
        if (ctrl) {
            if (!rowSel) {
                ntl.X += dir * pageW;
                nc.X += dir * pageW;
            }
        } else if (rowSel)
            nc.Y += Key == VK_LEFT ? -1 : 1;
        else
            nc.X += dir;
        break;
    }
    case VK_PRIOR:
        if (ctrl)
            nc.Y = FTopLeft.Y;
        else {
            nc.Y -= pageH;
            ntl.Y -= pageH;
        }
        break;
    case VK_NEXT:
        if (ctrl)
            nc.Y = d.Vert.LastFullVisibleCell;
        else {
            nc.Y += pageH;
            ntl.Y += pageH;
        }
        break;
    case VK_HOME:
        if (ctrl)
            nc = TGridCoord{FFixedCols, FFixedRows};
        else if (rowSel)
            nc.Y = FFixedRows;
        else
            nc.X = FFixedCols;
        if (ctrl && IsRightToLeft())
            InvalidateGrid();
        break;
    case VK_END:
        if (ctrl)
            nc = TGridCoord{FColCount - 1, FRowCount - 1};
        else if (rowSel)
            nc.Y = FRowCount - 1;
        else
            nc.X = FColCount - 1;
        if (ctrl && IsRightToLeft())
            InvalidateGrid();
        break;
    case VK_TAB:
        if (!Shift.Contains(ssAlt)) {
            tabMove = true;
            const Integer start = nc.X;
            // Steps through the cells in reading order, wrapping at row ends and from the last row
            // to the first. With one fixed column and five in total, Tab from column 4 goes to
            // column 1 of the next row. The test against start ends the loop if no column is a tab
            // stop.
            do {
                if (!Shift.Contains(ssShift)) {
                    if (++nc.X >= FColCount) {
                        nc.X = FFixedCols;
                        if (++nc.Y >= FRowCount)
                            nc.Y = FFixedRows;
                    }
                } else {
                    if (--nc.X < FFixedCols) {
                        nc.X = FColCount - 1;
                        if (--nc.Y < FFixedRows)
                            nc.Y = FRowCount - 1;
                    }
                }
            } while (!TabStops(nc.X) && nc.X != start);
        }
        break;
    case VK_F2:
        SetEditorMode(true);
        break;
    default:
        break;
    }
    const TGridCoord maxTL = CalcMaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, d);
    // std::clamp needs a lower bound no greater than the upper one, so the maximum is raised to
    // the fixed count where the furthest top left cell lies below it.
    ntl.X = std::clamp(ntl.X, FFixedCols, std::max(FFixedCols, maxTL.X));
    ntl.Y = std::clamp(ntl.Y, FFixedRows, std::max(FFixedRows, maxTL.Y));
    if (!(ntl == FTopLeft))
        MoveTopLeft(ntl.X, ntl.Y);
    nc.X = std::clamp(nc.X, FFixedCols, FColCount - 1);
    nc.Y = std::clamp(nc.Y, FFixedRows, FRowCount - 1);
    // Shift turns the last argument off so that arrow keys extend the selection, but with Tab it
    // merely reverses the direction, hence tabMove.
    if (!(nc == FCurrent))
        FocusCell(nc.X, nc.Y, tabMove || !Shift.Contains(ssShift));
}

void TExCustomGrid::KeyPress(QChar &Key) {
    TCustomControl::KeyPress(Key);
    // Enter toggles the editor unless it is shown permanently. The key is then cleared so that it
    // is not processed further.
    if (!FOptions.Contains(goAlwaysShowEditor) && Key == QChar(13)) {
        if (FEditorMode)
            HideEditor();
        else
            ShowEditor();
        Key = QChar(0);
    }
}

// Moves the current cell by one row unless the inherited handling took the wheel. It reports the
// wheel as handled even on the last row, where nothing moves.
bool TExCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    if (!TCustomControl::DoMouseWheelDown(Shift, MousePos) && FCurrent.Y < FRowCount - 1)
        SetRow(FCurrent.Y + 1);
    return true;
}

bool TExCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    if (!TCustomControl::DoMouseWheelUp(Shift, MousePos) && FCurrent.Y > FFixedRows)
        SetRow(FCurrent.Y - 1);
    return true;
}

void TExCustomGrid::DoExit() {
    TCustomControl::DoExit();
    if (!FOptions.Contains(goAlwaysShowEditor))
        HideEditor();
}

// A case that returns has finished with its message; one that breaks goes on to the inherited
// Dispatch at the end. Cases that call the inherited Dispatch themselves need its effects to be in
// place before their own work.
void TExCustomGrid::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_GETDLGCODE:
        M.Result = DLGC_WANTARROWS;
        // With row selection the grid claims just the arrow keys, leaving Tab and characters to
        // the form's own key handling.
        if (!FOptions.Contains(goRowSelect)) {
            if (FOptions.Contains(goTabs))
                M.Result |= DLGC_WANTTAB;
            if (FOptions.Contains(goEditing))
                M.Result |= DLGC_WANTCHARS;
        }
        return;
    case CM_WANTSPECIALKEY:
        // Claims Enter while editing is allowed; otherwise the form would take it for its default
        // button and KeyPress would not see it.
        if (FOptions.Contains(goEditing) && M.CharCode() == VK_RETURN) {
            M.Result = 1;
            return;
        }
        break;
    case WM_CHAR: {
        const QChar ch(ushort(M.CharCode()));
        // Backspace and printable characters open the editor with that character. Other control
        // characters, such as Enter (13), go on to KeyPress.
        if (FOptions.Contains(goEditing) && (ch == QChar(8) || ch.unicode() >= 32)) {
            ShowEditorChar(ch);
            return;
        }
        break;
    }
    case WM_TIMER: {
        if (FGridState != egsSelecting && FGridState != egsRowMoving && FGridState != egsColMoving)
            break;
        TPoint pt;
        // A timer message carries no pointer position, so it is read from the system and converted
        // to client coordinates.
        GetCursorPos(pt);
        pt = ScreenToClient(pt);
        TGridDrawInfo d;
        CalcDrawInfo(d);
        if (FGridState == egsSelecting) {
            // The two axes are tested separately, so a pointer beyond a corner scrolls both ways
            // at once.
            TExGridScrollDirections dirs;
            const Integer x = IsRightToLeft() ? ClientWidth() - pt.X : pt.X;
            if (x < d.Horz.FixedBoundary)
                dirs.Include(gsdLeft);
            else if (x > d.Horz.FullVisBoundary)
                dirs.Include(gsdRight);
            if (pt.Y < d.Vert.FixedBoundary)
                dirs.Include(gsdUp);
            else if (pt.Y > d.Vert.FullVisBoundary)
                dirs.Include(gsdDown);
            if (!dirs.Empty())
                TimedScroll(dirs);
        } else {
            const TGridCoord cell = CalcCoordFromPoint(pt.X, pt.Y, d);
            if (FGridState == egsColMoving)
                MoveAndScroll(IsRightToLeft() ? ClientWidth() - pt.X : pt.X, cell.X, d, d.Horz, SB_HORZ, pt);
            else
                MoveAndScroll(pt.Y, cell.Y, d, d.Vert, SB_VERT, pt);
        }
        return;
    }
    case WM_HSCROLL:
        ModifyScrollBar(SB_HORZ, M.WParamLo(), M.WParamHi(), true);
        return;
    case WM_VSCROLL:
        ModifyScrollBar(SB_VERT, M.WParamLo(), M.WParamHi(), true);
        return;
    case WM_SIZE:
        // The inherited handling takes in the new size first, since the scroll range depends on
        // it. A right-to-left layout hangs on the right edge, so there a new width shifts every
        // cell and the whole grid is repainted.
        TCustomControl::Dispatch(M);
        UpdateScrollRange();
        if (IsRightToLeft())
            Invalidate();
        return;
    case CM_SHOWINGCHANGED:
        TCustomControl::Dispatch(M);
        if (Showing())
            UpdateScrollRange();
        return;
    case CM_FONTCHANGED:
        if (FInplaceEdit)
            FInplaceEdit->SetFont(Font());
        break;
    case CM_CTL3DCHANGED:
        TCustomControl::Dispatch(M);
        if (HandleAllocated())
            RecreateWnd();
        return;
    case WM_CANCELMODE:
        TCustomControl::Dispatch(M);
        CancelMode();
        return;
    case CM_CANCELMODE:
        if (FInplaceEdit)
            FInplaceEdit->WindowProc(M);
        TCustomControl::Dispatch(M);
        CancelMode();
        return;
    case WM_SETFOCUS: {
        TCustomControl::Dispatch(M);
        // WParam names the window that lost the focus. When it is the grid's own editor, neither
        // the selection's look nor the editor needs refreshing.
        const bool fromEditor = FInplaceEdit && FInplaceEdit->HandleAllocated() &&
                                reinterpret_cast<HWND>(M.WParam) == FInplaceEdit->HandleIfAllocated();
        if (!fromEditor) {
            InvalidateGridRect(Selection());
            UpdateEdit();
        }
        return;
    }
    case WM_KILLFOCUS: {
        TCustomControl::Dispatch(M);
        InvalidateGridRect(Selection());
        // Here WParam is the window gaining the focus. Without this test the editor would be
        // hidden at the very moment it takes the focus.
        const bool toEditor = FInplaceEdit && FInplaceEdit->HandleAllocated() &&
                              reinterpret_cast<HWND>(M.WParam) == FInplaceEdit->HandleIfAllocated();
        if (!toEditor)
            HideEdit();
        return;
    }
    case WM_LBUTTONDOWN:
        TCustomControl::Dispatch(M);
        // Stamped after the inherited handling, by which time MouseDown may have brought up the
        // editor for this same click.
        if (FInplaceEdit)
            FInplaceEdit->ClickTime = Integer(GetMessageTime());
        return;
    case WM_NCHITTEST:
        TCustomControl::Dispatch(M);
        // Kept for WM_SETCURSOR, which follows the hit test and carries no coordinates of its own.
        HitTest = ScreenToClient(TPoint{M.XPos(), M.YPos()});
        return;
    case WM_IME_STARTCOMPOSITION:
        TCustomControl::Dispatch(M);
        if (FOptions.Contains(goEditing))
            ShowEditor();
        return;
    case WM_IME_COMPOSITION:
        // A composition begun on the grid opens the editor; once the editor shows, the whole composition is its own.
        if (!CanCompose())
            break;
        // Opens the editor through the start message above when composed text arrives without one.
        // Its visibility is tested again afterwards, as ShowEditor may not have shown it.
        if ((M.LParam & GCS_COMPSTR) && !(FInplaceEdit && FInplaceEdit->EditVisible()))
            Perform(WM_IME_STARTCOMPOSITION, 0, 0);
        if (FInplaceEdit && FInplaceEdit->EditVisible()) {
            ImmForwardComposition(FInplaceEdit->Handle());
            return;
        }
        break;
    case WM_IME_REQUEST:
        if (ImeRequest(M))
            return;
        break;
    case WM_SETCURSOR:
        // Over a border that may be dragged (or while dragging one) the split cursor shows what a drag would do.
        if (LOWORD(std::uintptr_t(M.LParam)) == HTCLIENT && HandleAllocated()) {
            // Works on a local copy, so hovering over a border changes the cursor without putting
            // the grid into a sizing state.
            TExGridState s = FGridState;
            if (s == egsNormal) {
                TGridDrawInfo d;
                CalcDrawInfo(d);
                Integer i, p, o;
                CalcSizingState(HitTest.X, HitTest.Y, s, i, p, o, d);
            }
            if (s == egsRowSizing || s == egsColSizing) {
                SetWindowCursor(Handle(), s == egsRowSizing ? crVSplit : crHSplit);
                M.Result = 1;
                return;
            }
        }
        break;
    case CM_DESIGNHITTEST:
        M.Result = Sizing(M.XPos(), M.YPos()) ? 1 : 0;
        return;
    case WM_COMMAND:
        // Only the editor's change notice is the grid's; other commands go on to the default handling.
        if (FInplaceEdit && M.WParamHi() == EN_CHANGE &&
            (M.LParam == LPARAM(FInplaceEdit->HandleIfAllocated()) || M.LParam == LPARAM(FInplaceEdit))) {
            UpdateText();
            return;
        }
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(M);
}

} // namespace ExGrids
