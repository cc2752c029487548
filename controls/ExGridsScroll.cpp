// Scrolling of the grid: the first scrolling cell in view, moving the window's pixels, the two scroll bars on
// the 0..127 scale, and pixel scrolling of a single-column grid.
#include "controls/ExGrids.h"

#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinApi.h"

#include <algorithm>

namespace ExGrids {

namespace {
// Thumb positions run from 0 to 127 whatever the number of cells; the horizontal bar of a
// single-column grid counts pixels instead.
constexpr Integer ScrollScale = 127;
inline Integer Shown(Integer Extent) {
    return Extent > 0 ? Extent : 0;
}
} // namespace

// Brings Coord into view, judging each axis alone: a cell before the first one in view becomes the
// first, and a cell past the last full one is placed at the far end by CalcMaxTopLeft.
void TExCustomGrid::ClampInView(const TGridCoord &Coord) {
    if (!HandleAllocated())
        return;
    TGridDrawInfo d;
    CalcDrawInfo(d);
    if (Coord.X >= FTopLeft.X && Coord.X <= d.Horz.LastFullVisibleCell && Coord.Y >= FTopLeft.Y &&
        Coord.Y <= d.Vert.LastFullVisibleCell)
        return;
    const TGridCoord old = FTopLeft;
    const TGridCoord maxTL = CalcMaxTopLeft(Coord, d);
    // Waiting paint work is finished while FTopLeft still has its old value, so the pixels on
    // screen match the old layout when they are moved.
    Update();
    if (Coord.X < FTopLeft.X)
        FTopLeft.X = Coord.X;
    else if (Coord.X > d.Horz.LastFullVisibleCell)
        FTopLeft.X = maxTL.X;
    if (Coord.Y < FTopLeft.Y)
        FTopLeft.Y = Coord.Y;
    else if (Coord.Y > d.Vert.LastFullVisibleCell)
        FTopLeft.Y = maxTL.Y;
    TopLeftMoved(old);
}

// There is no range check here: ModifyScrollBar clamps before it calls.
void TExCustomGrid::MoveTopLeft(Integer ALeft, Integer ATop) {
    if (ALeft == FTopLeft.X && ATop == FTopLeft.Y)
        return;
    Update();
    const TGridCoord old = FTopLeft;
    FTopLeft = TGridCoord{ALeft, ATop};
    TopLeftMoved(old);
}

// Follows a change of FTopLeft that has already been made: sets the thumbs, moves the pixels by
// the size of the cells passed over, then calls TopLeftChanged.
void TExCustomGrid::TopLeftMoved(const TGridCoord &OldTopLeft) {
    UpdateScrollPos();
    TGridDrawInfo d;
    CalcDrawInfo(d);
    auto distance = [this](const TGridAxisDrawInfo &A, Integer From, Integer To) {
        Integer sum = 0;
        const Integer lo = std::min(From, To), hi = std::max(From, To);
        for (Integer i = lo; i < hi; ++i)
            sum += Shown(AxisExtent(A, i)) + A.EffectiveLineWidth;
        // The sign is that of the pixel movement. With 64-pixel columns and 1-pixel lines, going
        // from column 3 to 5 sums columns 3 and 4 to 130 and returns -130, so the picture goes
        // left.
        return From < To ? sum : -sum;
    };
    const Integer dx = distance(d.Horz, FTopLeft.X, OldTopLeft.X);
    const Integer dy = distance(d.Vert, FTopLeft.Y, OldTopLeft.Y);
    // Once a move exceeds the scrolling area on either axis, no old pixel there is of use, and a
    // repaint replaces the shift.
    if (std::abs(dx) > d.Horz.GridExtent - d.Horz.FixedBoundary ||
        std::abs(dy) > d.Vert.GridExtent - d.Vert.FixedBoundary)
        InvalidateGrid();
    else
        ScrollDataInfo(dx, dy, d);
    TopLeftChanged();
}

void TExCustomGrid::ScrollData(Integer DX, Integer DY) {
    TGridDrawInfo d;
    CalcDrawInfo(d);
    ScrollDataInfo(DX, DY, d);
}

// Fixed rows move sideways but not up or down, and fixed columns the other way round, hence the
// separate rectangles. ScrollWindowEx marks the uncovered strips invalid, and they are painted
// later.
void TExCustomGrid::ScrollDataInfo(Integer DX, Integer DY, TGridDrawInfo &DrawInfo) {
    if (!HandleAllocated())
        return;
    HWND h = Handle();
    const Cardinal flags = SW_INVALIDATE | (FDefaultDrawing ? 0 : SW_ERASE);
    const Integer band = RowHeights(0);
    const auto &H = DrawInfo.Horz;
    const auto &V = DrawInfo.Vert;
    // The rectangle serves as both area and clip, so no pixel lands outside it. Right-to-left it
    // is mirrored and X negated: in a 400-pixel client, 50..400 becomes 0..350.
    auto scroll = [&](TRect R, Integer X, Integer Y) {
        if (IsRightToLeft()) {
            const Integer w = ClientWidth();
            R = TRect(w - R.Right, R.Top, w - R.Left, R.Bottom);
            X = -X;
        }
        ScrollWindowEx(h, X, Y, &R, &R, nullptr, nullptr, flags);
    };
    if (DY == 0)
        scroll(TRect(H.FixedBoundary, band, H.GridExtent, V.GridExtent), DX, 0);
    else if (DX == 0)
        scroll(TRect(0, V.FixedBoundary, H.GridExtent, V.GridExtent), 0, DY);
    else {
        // A move on both axes takes three pieces: fixed rows below the band, fixed columns, then
        // the body.
        scroll(TRect(H.FixedBoundary, band, H.GridExtent, V.FixedBoundary), DX, 0);
        scroll(TRect(0, V.FixedBoundary, H.FixedBoundary, V.GridExtent), 0, DY);
        scroll(TRect(H.FixedBoundary, V.FixedBoundary, H.GridExtent, V.GridExtent), DX, DY);
    }
    if (FOptions.Contains(goRowSelect))
        InvalidateGridRect(Selection());
    else if (FDefaultDrawing && IsActiveControl())
        // The focus rectangle's dots are anchored to the window: moved by an odd distance they would be out of step
        // with a fresh drawing, so the current cell is drawn again where it went.
        InvalidateCell(FCurrent.X, FCurrent.Y);
    // The title band is never moved: it repaints in place (within the client area, as a window's invalid area is).
    const TRect bandRect(0, 0, std::min(Width(), ClientWidth()), band);
    InvalidateRect(h, &bandRect, false);
}

// Decides which bars are needed, sets their ranges, and pulls FTopLeft back if it lies past the
// new maximum. Setting a range resizes the client, which may lead back here; FInScrollRange makes
// such a nested call return at once.
void TExCustomGrid::UpdateScrollRange() {
    if (FScrollBars == ssNone || FInScrollRange || !HandleAllocated() || !Showing())
        return;
    HWND h = Handle();
    const TGridCoord oldTL = FTopLeft;
    FInScrollRange = true;
    try {
        // Which bars are needed is measured on the client as it would be without the grid's own bars: a bar
        // shown now must not keep itself (or the other one) alive.
        {
            const bool horzAllowed = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
            const bool vertAllowed = FScrollBars == ssVertical || FScrollBars == ssBoth;
            auto shown = [&](Integer Bar) {
                TScrollInfo si;
                si.fMask = SIF_RANGE;
                return GetScrollInfo(h, Bar, si) && si.nMax > si.nMin;
            };
            const Integer bw = GetSystemMetrics(SM_CXVSCROLL), bh = GetSystemMetrics(SM_CYHSCROLL);
            // A 383-pixel client beside a visible 17-pixel vertical bar gives 400.
            const Integer fullW = ClientWidth() + (shown(SB_VERT) ? bw : 0);
            const Integer fullH = ClientHeight() + (shown(SB_HORZ) ? bh : 0);
            // Tests one axis for a client of W by H. A bar is needed when the top-left that brings
            // the last cell into view lies past the first scrolling cell; a single column is
            // measured in pixels, having no next column to scroll to.
            auto needs = [&](Integer W, Integer H, bool Rows) {
                if (!Rows && FColCount == 1)
                    return ColWidths(0) > W;
                TGridDrawInfo d;
                CalcDrawInfoXY(d, W, H);
                const TGridCoord m = CalcMaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, d);
                return Rows ? m.Y > FFixedRows : m.X > FFixedCols;
            };
            bool needH = horzAllowed && needs(fullW, fullH, false);
            bool needV = vertAllowed && needs(fullW, fullH, true);
            // One bar takes room from the other axis. Rows filling exactly 400 pixels fit until a
            // 17-pixel horizontal bar leaves 383, so the other axis is tested again on the reduced
            // size.
            if (needH && !needV && vertAllowed)
                needV = needs(fullW, fullH - bh, true);
            if (needV && !needH && horzAllowed)
                needH = needs(fullW - bw, fullH, false);
            if (!needV && vertAllowed)
                SetScrollRange(h, SB_VERT, 0, 0, true);
            if (!needH && horzAllowed)
                SetScrollRange(h, SB_HORZ, 0, 0, true);
        }
        // Each range set below resizes the client area at once (the bar appears or goes), so every layout is
        // taken from the client size as it stands after the previous bar.
        auto doHorz = [&] {
            if (!(FScrollBars == ssHorizontal || FScrollBars == ssBoth))
                return;
            TGridDrawInfo d;
            CalcDrawInfo(d);
            if (FColCount == 1) {
                // The range is the number of pixels out of view: a 500-pixel column in a 400-pixel
                // client gives 0..100.
                SetScrollRange(h, SB_HORZ, 0, std::max(0, ColWidths(0) - ClientWidth()), true);
                return;
            }
            FMaxTopLeft.X = CalcMaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, d).X;
            SetScrollRange(h, SB_HORZ, 0, FMaxTopLeft.X > FFixedCols ? ScrollScale : 0, true);
            if (FTopLeft.X > FMaxTopLeft.X) {
                Update();
                FTopLeft.X = FMaxTopLeft.X;
            }
        };
        doHorz();
        // The horizontal range depends on the client width, so it is worked out again if the
        // vertical bar appears or goes.
        const Integer widthBefore = ClientWidth();
        if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
            TGridDrawInfo d;
            CalcDrawInfo(d);
            FMaxTopLeft.Y = CalcMaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, d).Y;
            SetScrollRange(h, SB_VERT, 0, FMaxTopLeft.Y > FFixedRows ? ScrollScale : 0, true);
            if (FTopLeft.Y > FMaxTopLeft.Y) {
                Update();
                FTopLeft.Y = FMaxTopLeft.Y;
            }
        }
        if (ClientWidth() != widthBefore)
            doHorz();
    } catch (...) {
        // Left set, the flag would block every later call.
        FInScrollRange = false;
        throw;
    }
    FInScrollRange = false;
    UpdateScrollPos();
    // FTopLeft was changed directly above, perhaps on both axes; the pixels are moved once, from
    // the position saved on entry.
    if (!(FTopLeft == oldTL))
        TopLeftMoved(oldTL);
}

// A zero divisor (nothing to scroll) puts the thumb at 0.
static Integer ScalePos(Integer Value, Integer Span) {
    // Value 20 of Span 254 gives 20 * 127 / 254 = 10.
    return Span == 0 ? 0 : MulDivInt(Value, ScrollScale, Span);
}

// Puts the thumbs where FTopLeft or FColOffset says. Cells count from the first scrolling one, so
// the fixed count is taken off both value and span.
void TExCustomGrid::UpdateScrollPos() {
    if (!HandleAllocated() || FScrollBars == ssNone)
        return;
    HWND h = Handle();
    TGridDrawInfo d;
    CalcDrawInfo(d);
    FMaxTopLeft = CalcMaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, d);
    auto setPos = [&](Integer Bar, Integer Pos) {
        if (GetScrollPos(h, Bar) != Pos)
            SetScrollPos(h, Bar, Pos, true);
    };
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
        if (FColCount == 1) {
            const Integer space = ClientWidth() - d.Horz.FixedBoundary;
            // A 500-pixel column at offset 200 leaves 300 pixels for a space of 400; SB_BOTTOM
            // brings the offset to 100. PixelScroll then calls back here, where the condition no
            // longer holds, so this ends after one round.
            if (FColOffset > 0 && ColWidths(0) - FColOffset < space)
                // Straight to the pixel scroll (a resize must never move the focus): the column's right end goes
                // to the right edge, in either reading direction.
                PixelScroll(SB_BOTTOM, 0);
            else
                // Right-to-left the thumb runs from the other end: the position the pixel scroll reads back.
                setPos(SB_HORZ, IsRightToLeft() ? std::max(0, ColWidths(0) - space) - FColOffset : FColOffset);
        } else {
            Integer p = ScalePos(FTopLeft.X - FFixedCols, FMaxTopLeft.X - FFixedCols);
            if (IsRightToLeft())
                p = ScrollScale - p;
            setPos(SB_HORZ, p);
        }
    }
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        setPos(SB_VERT, ScalePos(FTopLeft.Y - FFixedRows, FMaxTopLeft.Y - FFixedRows));
}

// Works out a new FColOffset from the code, limits it, and shifts the picture by the difference.
// Pos is read for the two thumb codes alone, in pixels.
void TExCustomGrid::PixelScroll(Cardinal ScrollCode, Cardinal Pos) {
    TGridDrawInfo d;
    CalcDrawInfo(d);
    const Integer colWidth = ColWidths(0);
    const Integer space = ClientWidth() - d.Horz.FixedBoundary;
    const bool rtl = IsRightToLeft();
    Integer offset = FColOffset;
    const Integer line = Canvas()->TextWidth(QStringLiteral("0"));
    switch (ScrollCode) {
    case SB_LINEUP:
        offset += rtl ? line : -line;
        break;
    case SB_LINEDOWN:
        offset += rtl ? -line : line;
        break;
    case SB_PAGEUP:
        offset += rtl ? space : -space;
        break;
    case SB_PAGEDOWN:
        offset += rtl ? -space : space;
        break;
    case SB_THUMBTRACK:
        if (!FOptions.Contains(goThumbTracking))
            return;
        [[fallthrough]];
    case SB_THUMBPOSITION:
        // Undoes the mirroring in UpdateScrollPos: with 100 pixels to scroll, position 30
        // right-to-left means offset 70.
        offset = rtl ? std::max(0, colWidth - space) - Integer(Pos) : Integer(Pos);
        break;
    case SB_TOP:
        offset = 0;
        break;
    case SB_BOTTOM:
        offset = colWidth - space;
        break;
    default:
        return;
    }
    // A column narrower than the space cannot scroll: the range is empty, never negative.
    offset = std::clamp(offset, 0, std::max(0, colWidth - space));
    if (offset == FColOffset)
        return;
    const Integer old = FColOffset;
    FColOffset = offset;
    // Going from offset 0 to 30 moves the picture by -30.
    ScrollData(old - offset, 0);
    // ScrollDataInfo leaves the title band in place, so the fixed rows must be painted again at
    // the new offset.
    InvalidateGridRect(TGridRect{0, 0, FColCount - 1, FFixedRows - 1});
    Update();
    UpdateScrollPos();
}

// Turns a scroll bar code into a new first cell on one axis and leaves the other axis as it is.
void TExCustomGrid::ModifyScrollBar(Cardinal ScrollBar, Cardinal ScrollCode, Cardinal Pos, bool UseRightToLeft) {
    if (Visible() && CanFocus() && TabStop() && !IsDesigning() && !Focused())
        SetFocus();
    if (ScrollBar == SB_HORZ && FColCount == 1) {
        PixelScroll(ScrollCode, Pos);
        return;
    }
    TGridDrawInfo d;
    CalcDrawInfo(d);
    const TGridCoord maxTL = CalcMaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, d);
    const bool horz = ScrollBar == SB_HORZ;
    const bool rtl = horz && UseRightToLeft && IsRightToLeft();
    const Integer mn = horz ? FFixedCols : FFixedRows;
    // std::clamp below needs mn <= mx, even if CalcMaxTopLeft yields less than the fixed count.
    const Integer mx = std::max(mn, horz ? maxTL.X : maxTL.Y);
    const Integer cur = horz ? FTopLeft.X : FTopLeft.Y;
    const auto &A = horz ? d.Horz : d.Vert;
    auto step = [&](Integer from) -> Integer {
        switch (ScrollCode) {
        case SB_LINEUP:
            return from + (rtl ? 1 : -1);
        case SB_LINEDOWN:
            return from + (rtl ? -1 : 1);
        case SB_PAGEUP: {
            // Asks which top-left would put the present first cell at the far end. With 10 rows in
            // view and row 20 first, that is 11, so the page is 9 and row 20 stays in view as the
            // last.
            const TGridCoord m = CalcMaxTopLeft(FTopLeft, d);
            const Integer page = std::max(1, horz ? FTopLeft.X - m.X : FTopLeft.Y - m.Y);
            return from + (rtl ? page : -page);
        }
        case SB_PAGEDOWN: {
            // The last full cell in view becomes the first. The minimum of 1 keeps paging going
            // past a cell larger than the view.
            const Integer page = std::max(1, A.LastFullVisibleCell - cur);
            return from + (rtl ? -page : page);
        }
        case SB_THUMBTRACK:
            if (!FOptions.Contains(goThumbTracking))
                return from;
            [[fallthrough]];
        case SB_THUMBPOSITION: {
            Integer p = Integer(Pos);
            if (rtl)
                p = ScrollScale - p;
            // The reverse of ScalePos: 0 gives mn and 127 gives mx.
            return mn + MulDivInt(p, mx - mn, ScrollScale);
        }
        case SB_TOP:
            return mn;
        case SB_BOTTOM:
            return mx;
        default:
            return from;
        }
    };
    Integer result = step(cur);
    // Hidden cells are passed over in the direction of the step.
    Integer prev = cur;
    // Repeating a thumb code returns the same cell; result == prev then ends the loop.
    while (result > mn && result < mx && result != prev && AxisExtent(A, result) <= 0) {
        prev = result;
        result = step(result);
    }
    result = std::clamp(result, mn, mx);
    if (result != cur) {
        if (horz)
            MoveTopLeft(result, FTopLeft.Y);
        else
            MoveTopLeft(FTopLeft.X, result);
    }
}

} // namespace ExGrids
