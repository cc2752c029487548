// Painting of the grid: the title band in row 0, the four cell ranges with their frames, the raised edges of
// fixed cells and the focus rectangles.
#include "controls/ExGrids.h"

#include "platform/vcl/WinDraw.h"

#include <QPainter>

#include <algorithm>

namespace ExGrids {

// Draws one section of the title band, inset by a pixel at the left and right. For P from 0 to
// 100, the black line stands at 99 and the line in the grid's colour at 100, so a neighbouring
// section has to start at 101. OnDrawTitle comes last and draws over the finished background.
void TExCustomGrid::DrawTitlePart(TRect P, Integer Part) {
    TCanvas *c = Canvas();
    c->Brush()->SetColor(clBlack);
    c->FrameRect(P);
    TRect q(P.Left + 1, P.Top, P.Right - 1, P.Bottom);
    c->Brush()->SetColor(FFixedColor);
    c->FillRect(q);
    // The edges are drawn from copies, so q keeps its bounds for the lines below and for
    // OnDrawTitle.
    TRect e = q;
    DrawEdge(c, e, BDR_RAISEDINNER, BF_TOPRIGHT);
    e = q;
    DrawEdge(c, e, BDR_RAISEDINNER, BF_BOTTOMLEFT);
    c->Pen()->SetColor(clBlack);
    c->MoveTo(q.Right, q.Top);
    c->LineTo(q.Right, q.Bottom);
    c->Pen()->SetColor(Color());
    c->MoveTo(q.Right + 1, q.Top);
    c->LineTo(q.Right + 1, q.Bottom);
    if (OnDrawTitle.Assigned())
        OnDrawTitle(this, q, Part);
}

// Without a clip everything counts as visible. The region is set by Paint for the length of one
// painting and cleared at its end; an empty rectangle meets no region, so under a clip it is
// reported as not visible.
bool TExCustomGrid::PaintVisible(const TRect &R) const {
    return !FPaintClipped || FPaintClip.intersects(QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top));
}

// Draws one block of cells from pixel StartX, StartY until the stop position or the last row or
// column is reached. Paint calls it for the corner, the fixed rows, the fixed columns and the
// body. A skipped cell must still advance x or y, or the following ones would land in the wrong
// place.
void TExCustomGrid::DrawCells(Integer ACol, Integer ARow, Integer StartX, Integer StartY, Integer StopX, Integer StopY,
                              TColor AColor, TGridDrawState IncludeState, const TGridDrawInfo &DrawInfo,
                              const TGridRect &Sel, Cardinal Flags1, Cardinal Flags2) {
    TCanvas *c = Canvas();
    const bool designing = IsDesigning();
    const bool active = IsActiveControl();
    const bool ctl3d = Ctl3D();
    Integer y = StartY;
    for (Integer row = ARow; y < StopY && row < FRowCount; ++row) {
        // A hidden row (height of 0 or less) takes no room, as in the layout.
        const Integer h = std::max<Integer>(0, RowHeights(row));
        const Integer bottom = y + h;
        // The test is a pixel larger on each side because the frames reach outside the cells; a
        // tight test would lose frame lines when only the gap is repainted. A row at 50 with
        // height 20 and a line width of 1 is followed by one at 71.
        if (!PaintVisible(TRect(StartX - 1, y - 1, StopX + 1, bottom + 1))) {
            y = bottom + DrawInfo.Vert.EffectiveLineWidth;
            continue;
        }
        Integer x = StartX;
        for (Integer col = ACol; x < StopX && col < FColCount; ++col) {
            const Integer right = x + std::max<Integer>(0, ColWidths(col));
            const TRect where(x, y, right, bottom);
            const bool current = col == FCurrent.X && row == FCurrent.Y;
            // The cell with its frame and the line after it; nothing of it shows outside the paint's region.
            if (!PaintVisible(TRect(std::min(x, right) - 1, y - 1, std::max(x, right) + 1, bottom + 1))) {
                x = right + DrawInfo.Horz.EffectiveLineWidth;
                continue;
            }
            // A hidden column has no width and gets no content, but the frame code below still
            // runs for it.
            if (where.Right > where.Left && PaintVisible(where)) {
                TGridDrawState state = IncludeState;
                if (active && current)
                    state.Include(gdFocused);
                if (col >= Sel.Left && col <= Sel.Right && row >= Sel.Top && row <= Sel.Bottom)
                    state.Include(gdSelected);
                // The editor lies over this cell, so drawing it would be wasted and could flicker.
                // In the designer the cell is drawn normally.
                const bool covered =
                    state.Contains(gdFocused) && FOptions.Contains(goEditing) && FEditorMode && !designing;
                if (!covered) {
                    if (FDefaultDrawing || designing) {
                        // DrawCell may have changed the canvas font; re-taking an equal font costs a font lookup.
                        if (!c->Font()->SameAs(Font()))
                            c->SetFont(Font());
                        // The focused cell keeps its normal colours within a selection, which
                        // makes it stand out, unless goDrawFocusSelected or row selection asks for
                        // the highlight there too.
                        const bool hl = state.Contains(gdSelected) &&
                                        (!state.Contains(gdFocused) || FOptions.Contains(goDrawFocusSelected) ||
                                         FOptions.Contains(goRowSelect));
                        if (hl) {
                            c->Brush()->SetColor(clHighlight);
                            c->Font()->SetColor(clHighlightText);
                        } else
                            c->Brush()->SetColor(AColor);
                        c->FillRect(where);
                    }
                    DrawCell(col, row, where, state);
                    if (FDefaultDrawing && state.Contains(gdFixed) && ctl3d && (Flags1 | Flags2) != 0) {
                        TRect e(col == 0 ? where.Left : where.Left + 1, where.Top, where.Right - 1, where.Bottom);
                        // Where one kind of fixed line is switched off, the raised edge is
                        // stretched over that gap. One branch is enough: the condition above
                        // ensures that at least one flag is set, and Paint sets the two flag words
                        // in pairs.
                        if (!(Flags1 & BF_RIGHT))
                            e.Right += DrawInfo.Horz.EffectiveLineWidth;
                        else if (!(Flags1 & BF_BOTTOM))
                            e.Bottom += DrawInfo.Vert.EffectiveLineWidth;
                        TRect e1 = e;
                        DrawEdge(c, e1, BDR_RAISEDINNER, Flags1);
                        TRect e2 = e;
                        DrawEdge(c, e2, BDR_RAISEDINNER, Flags2);
                    }
                    // No focus rectangle under a permanently shown editor, nor with row selection,
                    // where Paint draws a single one around the whole selection.
                    if (FDefaultDrawing && !designing && state.Contains(gdFocused) &&
                        !(FOptions.Contains(goEditing) && FOptions.Contains(goAlwaysShowEditor)) &&
                        !FOptions.Contains(goRowSelect))
                        c->DrawFocusRect(TRect(where.Left + 1, where.Top, where.Right - 1, where.Bottom));
                }
            }
            // The frame stands in for grid lines, drawn for every cell the loop reaches.
            if (!(current && FEditorMode)) {
                // For a framed rectangle from 10,20 to 70,40 the frame covers 10,19 to 70,41, and
                // column 0 begins one pixel further left. The line in the grid's colour then
                // follows at x 70.
                const TRect f = FramedRect(col, row, where);
                c->Brush()->SetColor(clBlack);
                c->FrameRect(TRect(col == 0 ? f.Left - 1 : f.Left, f.Top - 1, f.Right, f.Bottom + 1));
                c->Pen()->SetColor(Color());
                c->MoveTo(f.Right, f.Top - 1);
                c->LineTo(f.Right, f.Bottom + 1);
            }
            x = right + DrawInfo.Horz.EffectiveLineWidth;
        }
        y = bottom + DrawInfo.Vert.EffectiveLineWidth;
    }
}

// Sets up mirroring, clip and layout first, as the drawing below relies on them. Then come the
// title band, the four cell blocks, the row focus rectangle and the empty space beyond the cells.
void TExCustomGrid::Paint() {
    TCanvas *c = Canvas();
    const bool rtl = IsRightToLeft();
    // With the canvas mirrored, the code below can use left-to-right positions throughout.
    // Rectangles that arrive in screen coordinates must be flipped back before they are drawn.
    if (rtl)
        c->SetMirrored(true, ClientWidth());
    QPainter *painter = c->Painter();
    FPaintClipped = painter && painter->hasClipping();
    FPaintClip = FPaintClipped ? painter->clipRegion() : QRegion();
    TGridDrawInfo d;
    CalcDrawInfo(d);
    const TGridRect sel = Selection();
    // The first word gathers the right and bottom edges, the second the left and top ones, so that
    // DrawCells can draw them in two passes. Both stay 0 when neither fixed line option is set.
    Cardinal flags1 = 0, flags2 = 0;
    if (FOptions.Contains(goFixedVertLine)) {
        flags1 |= BF_RIGHT;
        flags2 |= BF_LEFT;
    }
    if (FOptions.Contains(goFixedHorzLine)) {
        flags1 |= BF_BOTTOM;
        flags2 |= BF_TOP;
    }
    const Integer h0 = RowHeights(0);

    // The title band: part 0 over the fixed columns, parts 1 and 2 split at column Chast3.
    const Integer end = (FColCount - 1 == d.Horz.LastFullVisibleCell) ? d.Horz.GridBoundary - 1 : Width() + 2;
    // Starting at -1 pushes the left frame line off the canvas. With a fixed boundary of 50 the
    // section's last line falls on 49, directly before the next section at 50.
    DrawTitlePart(TRect(-1, 0, d.Horz.FixedBoundary - 1, h0), 0);
    const Integer left = d.Horz.FixedBoundary;
    // Column FChast3 - 1 is the last one under part 1. If it is scrolled out to the left, part 2
    // fills the band; if it lies beyond the last fully visible column, part 1 does. Otherwise the
    // band is split at its right edge.
    if (FChast3 == 0)
        DrawTitlePart(TRect(left, 0, end, h0), 1);
    else if (FChast3 - 1 < FTopLeft.X)
        DrawTitlePart(TRect(left, 0, end, h0), 2);
    else if (FChast3 - 1 > d.Horz.LastFullVisibleCell)
        DrawTitlePart(TRect(left, 0, Width() + 2, h0), 1);
    else {
        // CellRect answers in screen coordinates; the canvas mirrors already, so take the unmirrored edge.
        const TRect split = CellRect(FChast3 - 1, 1);
        const Integer r = rtl ? ClientWidth() - split.Left : split.Right;
        DrawTitlePart(TRect(left, 0, r, h0), 1);
        // Starts at r + 1 because part 1 draws its closing line on r itself.
        DrawTitlePart(TRect(r + 1, 0, end, h0), 2);
    }

    // FColOffset shifts the scrollable columns left by pixels, so the first of them may begin
    // partly out of view. Rows start below row 0, whose place the title band takes: with a height
    // of 20, y0 is 21.
    const Integer x0 = d.Horz.FixedBoundary - FColOffset;
    const Integer y0 = h0 + 1;
    DrawCells(0, 1, 0, y0, d.Horz.FixedBoundary, d.Vert.FixedBoundary, FFixedColor, TGridDrawState{gdFixed}, d, sel,
              flags1, flags2);
    DrawCells(FTopLeft.X, 1, x0, y0, d.Horz.GridBoundary, d.Vert.FixedBoundary, FFixedColor, TGridDrawState{gdFixed}, d,
              sel, flags1, flags2);
    DrawCells(0, FTopLeft.Y, 0, d.Vert.FixedBoundary, d.Horz.FixedBoundary, d.Vert.GridBoundary, FFixedColor,
              TGridDrawState{gdFixed}, d, sel, flags1, flags2);
    DrawCells(FTopLeft.X, FTopLeft.Y, x0, d.Vert.FixedBoundary, d.Horz.GridBoundary, d.Vert.GridBoundary, Color(),
              TGridDrawState{}, d, sel, flags1, flags2);

    // DrawCells leaves out the focus rectangle for row selection, so it is drawn here once the
    // cells are finished and cannot paint over it.
    if (!IsDesigning() && FOptions.Contains(goRowSelect) && FDefaultDrawing && Focused()) {
        TRect r;
        GridRectToScreenRect(sel, r, false);
        if (rtl) // the canvas mirrors already
            r = TRect(ClientWidth() - r.Right, r.Top, ClientWidth() - r.Left, r.Bottom);
        c->DrawFocusRect(r);
    }

    c->Brush()->SetColor(Color());
    // The two fills do not overlap: this one stops at the bottom of the cells, and the next takes
    // the full width below them.
    if (d.Horz.GridBoundary < d.Horz.GridExtent)
        c->FillRect(TRect(d.Horz.GridBoundary, 0, d.Horz.GridExtent, d.Vert.GridBoundary));
    if (d.Vert.GridBoundary < d.Vert.GridExtent)
        c->FillRect(TRect(0, d.Vert.GridBoundary, d.Horz.GridExtent, d.Vert.GridExtent));
    if (rtl)
        c->SetMirrored(false, ClientWidth());
    // Dropping the clip makes PaintVisible accept everything again, so a region from this painting
    // cannot affect a later call.
    FPaintClipped = false;
    FPaintClip = QRegion();
}

} // namespace ExGrids
