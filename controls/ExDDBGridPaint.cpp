// Painting of the data grid: the caption band, the column titles (two captions in a double-row grid), the
// indicator pictures and the data cells with the grid's own selection colours.
#include "controls/ExDDBGrid.h"

#include "platform/vcl/WinDraw.h"

using namespace ExGrids;
using namespace ExDDBGrid;

namespace ExDDBGrid {

// Draws one caption or cell value inside ARect, inset by DX and DY on both sides. A text on one
// line is centred vertically; only a text that MultiText has split starts at the top and uses two
// lines. The background must already be filled by the caller.
void WriteText(TCanvas *ACanvas, TRect ARect, Integer DX, Integer DY, const QString &Text, TAlignment Alignment,
               bool MultiText) {
    // Data and captions show "&" as typed: no mnemonic prefix.
    Cardinal flags = DT_NOPREFIX;
    switch (Alignment) {
    case taRightJustify: flags |= DT_RIGHT; break;
    case taCenter: flags |= DT_CENTER; break;
    default: flags |= DT_LEFT; break;
    }
    TRect r(ARect.Left + DX, ARect.Top + DY, ARect.Right - DX, ARect.Bottom - DY);
    QString text = Text;
    bool two = false;
    const Integer room = ARect.Right - ARect.Left - 2 * DX;
    Integer width = -1; // measured only where needed
    if (MultiText) {
        // Words are dropped from the end until the front part fits into room. For "Order date
        // total" with room for "Order date" only, first becomes "Order date" and the rest "total".
        // A single word that is still too wide ends the loop, as it has no blank left.
        QString first = text;
        // A text without a blank has nothing to cut: it is not measured (measuring shapes the whole text).
        while (first.contains(u' ') && ACanvas->TextWidth(first) > room)
            first = first.left(first.lastIndexOf(u' '));
        if (first.size() < text.size() && first != text) {
            // The + 1 skips the blank at the cut, and the character 13 breaks the line because
            // DT_SINGLELINE stays off for a split text. The second line takes at most 256
            // characters.
            const QString rest = text.mid(first.size() + 1).left(256);
            text = first + QChar(13) + rest;
            two = true;
        }
    }
    if (!two)
        flags |= DT_SINGLELINE | DT_VCENTER;
    // The text stays inside its rectangle: a second line or a text wider than the cell would otherwise paint
    // over the neighbouring cells (a right-aligned one over the cell on its left, already drawn).
    if (!two && !text.isEmpty()) {
        width = ACanvas->TextWidth(text);
        if (width <= r.Right - r.Left)
            flags |= DT_NOCLIP;
    }
    // A clear brush lets the caller's fill show behind the letters. It must go back to solid,
    // since the next FillRect on this canvas depends on it.
    ACanvas->Brush()->SetStyle(bsClear);
    DrawText(ACanvas->Handle(), text, -1, r, flags);
    ACanvas->Brush()->SetStyle(bsSolid);
}

} // namespace ExDDBGrid

void TExCustomDDBGrid::DrawTitlePart(TRect P, Integer Part) {
    if (!FShowTitleCaptions || !Parent())
        return;
    // The event replaces the whole painting of the part, but only when all three captions are
    // empty; one caption that is set turns it off for each part.
    if (OnDrawTitle.Assigned() && FCaption1.isEmpty() && FCaption2.isEmpty() && FCaption3.isEmpty()) {
        OnDrawTitle(this, P, Part);
        return;
    }
    const QString &text = Part == 0 ? FCaption1 : Part == 1 ? FCaption2 : FCaption3;
    TCanvas *c = Canvas();
    // The frame on o runs just outside the fill on q: o is one pixel taller than P at top and
    // bottom, while q is one pixel narrower at each side.
    const TRect o(P.Left, P.Top - 1, P.Right, P.Bottom + 1);
    const TRect q(P.Left + 1, P.Top, P.Right - 1, P.Bottom);
    c->Brush()->SetColor(FixedColor());
    c->SetFont(Font());
    c->FillRect(q);
    // With q from 10 to 110 and a text 40 wide, x is 10 + (100 - 40) / 2 = 40. A text wider than q
    // gets an x left of q and is clipped by TextRect.
    const Integer x = q.Left + (q.Right - q.Left - c->TextWidth(text)) / 2;
    c->TextRect(q, x, q.Top + 1, text);
    TColor frame = cl3DDkShadow;
    if (Ctl3D()) {
        TRect e = q;
        DrawEdge(c, e, BDR_RAISEDINNER, BF_TOPRIGHT);
        e = q;
        DrawEdge(c, e, BDR_RAISEDINNER, BF_BOTTOMLEFT);
        frame = clBlack;
    }
    c->Brush()->SetColor(frame);
    c->FrameRect(o);
    // This line in the grid's own colour stands one pixel to the right of the frame and sets the
    // part off from what follows.
    c->Pen()->SetColor(Color());
    c->MoveTo(q.Right + 1, q.Top);
    c->LineTo(q.Right + 1, q.Bottom);
}

// Looks up the bookmark of the record the data link stands on, not of a row passed in. A caller
// asking about another row has to move the link's active record there first, as DrawCell does.
bool TExCustomDDBGrid::RowIsMultiSelected() const {
    if (!FDBOptions.Contains(dgMultiSelect) || !FGridLink->Active())
        return false;
    Integer i;
    return FSelectedRows->Find(FGridLink->DataSet()->Bookmark(), i);
}

// A multi-selected row is highlighted with or without focus. Otherwise the cell must be selected
// and the grid focused or set to show its selection anyway; while FUpdateNesting is above zero,
// only row selection keeps the highlight.
bool TExCustomDDBGrid::HighlightCell(Integer, Integer, const QString &, TGridDrawState State) {
    if (RowIsMultiSelected())
        return true;
    return State.Contains(gdSelected) && (FDBOptions.Contains(dgAlwaysShowSelection) || Focused()) &&
           (FUpdateNesting == 0 || FDBOptions.Contains(dgRowSelect));
}

void TExCustomDDBGrid::DrawDataCell(const TRect &Rect, TField *Field, TGridDrawState State) {
    OnDrawDataCell(this, Rect, Field, State);
}

void TExCustomDDBGrid::DrawColumnCell(const TRect &Rect, Integer DataCol, TColumn *Column, TGridDrawState State) {
    OnDrawColumnCell(this, Rect, DataCol, Column, State);
}

// Sorts the cell by its place and leaves early for each kind: indicator column, merged title,
// plain title, row without a record, and last the data cell. The order matters, because dataCol
// and dataRow may be negative or past the end until these tests have run.
void TExCustomDDBGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
    TCanvas *c = Canvas();
    if (ComponentState().Contains(csLoading)) {
        c->Brush()->SetColor(Color());
        c->FillRect(ARect);
        return;
    }
    // Fixed cells of the current row look selected.
    if (AState.Contains(gdFixed) && ARow == Row())
        AState.Include(gdSelected);
    // Keeps the full cell, since ARect loses a pixel on each side below for a fixed 3D cell and
    // the raised edge belongs on the outer bounds.
    const TRect cell = ARect;
    // With one title row and one indicator column, grid cell (1, 0) gives dataCol 0 and dataRow
    // -1, a title, while (0, 3) gives dataCol -1, the indicator column.
    const Integer dataRow = ARow - FHeaderRowCount;
    const Integer dataCol = ACol - FIndicatorColCount;
    const bool ctl3d = Ctl3D();
    const bool fixed = AState.Contains(gdFixed);
    auto raised = [&](TRect e) {
        if (!FDBDefaultDrawing || !fixed || !ctl3d)
            return;
        TRect a = e;
        DrawEdge(c, a, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM);
        a = e;
        DrawEdge(c, a, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
    };
    if (fixed && ctl3d)
        ARect = TRect(ARect.Left + 1, ARect.Top + 1, ARect.Right - 1, ARect.Bottom - 1);

    if (dataCol < 0) {
        // The indicator column.
        c->Brush()->SetColor(FixedColor());
        c->FillRect(ARect);
        if (FGridLink->Active() && dataRow >= 0) {
            // The link is moved to the drawn row just long enough to ask for its selection and is
            // put back at once, as the dataset state and the comparison with old below refer to
            // the real current record.
            const Integer old = FGridLink->ActiveRecord();
            bool selected = false;
            if (dataRow < FGridLink->RecordCount()) {
                FGridLink->SetActiveRecord(dataRow);
                selected = RowIsMultiSelected();
                FGridLink->SetActiveRecord(old);
            }
            if (dataRow == old || selected) {
                Integer pic = 0;
                switch (FGridLink->DataSet()->State()) {
                // While browsing, picture 4 marks a row that is both current and selected, 3 a
                // selected row that is not current, and 0 the plain current row.
                case dsBrowse: pic = selected ? (dataRow == old ? 4 : 3) : 0; break;
                case dsEdit: pic = 1; break;
                case dsInsert: pic = 2; break;
                default: pic = 0; break;
                }
                const Integer w = FIndicatorImages->Width(), h = FIndicatorImages->Height();
                FIndicatorImages->SetBkColor(FixedColor());
                // The picture sits three pixels from the right edge and is centred vertically: for
                // a cell from 20 to 38 and a height of 12, the top is (58 - 12) >> 1 = 23.
                FIndicatorImages->Draw(c, ARect.Right - w - 2 - 1, (ARect.Top + ARect.Bottom - h) >> 1, pic);
            }
            // Remembers the current record's row in grid numbering, so the title rows are counted
            // in.
            if (dataRow == old)
                FIndicatorRow = FHeaderRowCount + dataRow;
        }
        raised(TRect(cell.Left, cell.Top, cell.Right - 1, cell.Bottom));
        return;
    }
    if (dataCol >= FColumns->Count())
        return;
    TColumn *col = FColumns->Items(dataCol);
    if (!col->Showing())
        return;
    c->SetFont(col->Font());
    c->Brush()->SetColor(col->Color());

    if (dataRow < 0 && FHeaderRowCount > 2) {
        // Nested titles: each cell paints the whole title it belongs to (an ancestor's spans its children, a
        // column's own reaches down to the last title row), so the cells together show one merged title; its
        // frame goes round the whole (FramedRect).
        TColumn *m = nullptr;
        TRect whole;
        if (!MergedTitleRect(ACol, ARow, whole, m)) {
            c->Brush()->SetColor(FixedColor());
            c->FillRect(ARect);
            return;
        }
        // The fill keeps clear of the frame. A title from 10 to 110 is filled from 11 to 109, and
        // in 3D from 12 to 108 with one pixel less at top and bottom too.
        TRect t(whole.Left + 1, whole.Top, whole.Right - 1, whole.Bottom);
        if (ctl3d)
            t = TRect(t.Left + 1, t.Top + 1, t.Right - 1, t.Bottom - 1);
        c->SetFont(m->Title()->Font());
        c->Brush()->SetColor(m->Title()->Color());
        c->FillRect(t);
        WriteText(c, t, 2, 2, m->Title()->Caption(), m->Title()->Alignment(), m->Title()->MultiText());
        raised(TRect(whole.Left + 1, whole.Top, whole.Right - 1, whole.Bottom));
        return;
    }
    if (dataRow < 0) {
        // A title cell.
        TRect t(ARect.Left + (ctl3d ? 0 : 1), ARect.Top, ARect.Right - (ctl3d ? 0 : 1), ARect.Bottom);
        c->SetFont(col->Title()->Font());
        c->Brush()->SetColor(col->Title()->Color());
        c->FillRect(t);
        TRect capRect = t;
        // The title is split as soon as there is a second field, but the two halves get separate
        // raised frames only when the first field exists as well.
        const bool two = col->Field() && col->Field2();
        if (col->Field2()) {
            // For a title from 0 to 40, h is 20: the upper caption gets 0 to 19, the lower one 21
            // to 40, and the dividing line runs at 20.
            const Integer h = (t.Bottom - t.Top) / 2;
            capRect.Bottom = t.Top + h - 1;
            const TRect lower(t.Left, t.Top + h + 1, t.Right, t.Bottom);
            WriteText(c, lower, 2, 2, col->Title()->Caption2(), col->Title()->Alignment(), col->Title()->MultiText());
            c->Pen()->SetColor(ctl3d ? clBlack : clGray);
            c->MoveTo(lower.Left, lower.Top - 1);
            c->LineTo(lower.Right, lower.Top - 1);
        }
        WriteText(c, capRect, 2, 2, col->Title()->Caption(), col->Title()->Alignment(), col->Title()->MultiText());
        if (two) {
            const Integer h = (cell.Bottom - cell.Top) / 2;
            raised(TRect(cell.Left + 1, cell.Top, cell.Right - 1, cell.Top + h));
            raised(TRect(cell.Left + 1, cell.Top + h + 1, cell.Right - 1, cell.Bottom));
        } else
            raised(TRect(cell.Left + 1, cell.Top, cell.Right - 1, cell.Bottom));
        return;
    }

    // A row without a record is just filled, with the column colour put on the brush above.
    if (!FGridLink->Active() || dataRow >= FGridLink->RecordCount()) {
        c->FillRect(ARect);
        return;
    }
    const Integer old = FGridLink->ActiveRecord();
    FGridLink->SetActiveRecord(dataRow);
    // Restores the link's active record on every way out, including the early return for fixed
    // cells and an exception from a drawing event. Until then field texts, RowIsMultiSelected and
    // the events all see the record of the row being drawn.
    struct Back {
        TGridDataLink *L;
        Integer R;
        ~Back() { L->SetActiveRecord(R); }
    } back{FGridLink.get(), old};
    TField *f = col->Field();
    const QString value = f ? f->DisplayText() : QString();
    const bool highlight = HighlightCell(dataCol, dataRow, value, AState);
    const bool multi = RowIsMultiSelected();
    // The in-place editor takes the focus away from the grid, so its focus counts as the grid's
    // when the selection colours are chosen.
    const bool focused = Focused() || (InplaceEditor() && InplaceEditor()->Focused());
    TRect focus = ARect;
    auto selColours = [&] {
        c->Brush()->SetColor(focused ? clSkyBlue : clSilver);
        c->Font()->SetColor(focused ? clNavy : clBlack);
    };
    auto own = [&] {
        c->SetFont(col->Font());
        c->Brush()->SetColor(col->Color());
    };
    if (FDBDefaultDrawing) {
        // The column's own font and brush come first; a fixed cell then replaces only the brush
        // colour, while a highlighted cell replaces brush and font colour.
        own();
        if (fixed)
            c->Brush()->SetColor(AState.Contains(gdSelected) ? TColor(0xD2D2D2) : FixedColor());
        else if (highlight)
            selColours();
        if (TField *f2 = col->Field2()) {
            const QString value2 = f2->DisplayText();
            // For a cell from 0 to 41, h is 20: the upper half covers 0 to 20, the line is drawn
            // at 20 and the lower half covers 21 to 41.
            const Integer h = (ARect.Bottom - ARect.Top) / 2;
            const TRect u(ARect.Left, ARect.Top, ARect.Right, ARect.Top + h);
            const TRect l(ARect.Left, ARect.Top + h + 1, ARect.Right, ARect.Bottom);
            const TColor fixedBrush = c->Brush()->Color();
            auto half = [&](const TRect &r, Integer which, const QString &text) {
                if (highlight && !fixed) {
                    // FSubRow names the active half, 1 for the upper and 2 for the lower, and only
                    // that half is coloured. Row selection and multi-selection colour both. The
                    // focus rectangle shrinks to the coloured half.
                    if (FSubRow == which || FDBOptions.Contains(dgRowSelect) || multi) {
                        selColours();
                        if (focused)
                            focus = r;
                    } else
                        own();
                } else if (fixed)
                    c->Brush()->SetColor(fixedBrush);
                c->FillRect(r);
                WriteText(c, r, 3, 1, text, col->Alignment(), false);
            };
            half(l, 2, value2);
            c->Pen()->SetColor(highlight && (multi || FDBOptions.Contains(dgRowSelect)) ? clWhite
                               : highlight && fixed                                      ? clGray
                                                                                         : clSilver);
            c->MoveTo(u.Left + 1, u.Bottom);
            c->LineTo(u.Right - 1, u.Bottom);
            half(u, 1, value);
        } else {
            c->FillRect(ARect);
            WriteText(c, ARect, 3, 1, value, col->Alignment(), col->MultiText());
        }
    }
    // Both events run after the default painting and with the link still on this row, so a handler
    // paints over the finished cell. They get the whole cell, also in a double-row grid.
    if (FColumns->State() == csDefault)
        DrawDataCell(ARect, f, AState);
    DrawColumnCell(ARect, dataCol, col, AState);
    if (fixed) {
        raised(TRect(cell.Left + 1, cell.Top, cell.Right - 1, cell.Bottom));
        return;
    }
    if (FDBDefaultDrawing && AState.Contains(gdSelected) &&
        (FDBOptions.Contains(dgAlwaysShowSelection) || focused) && !IsDesigning() &&
        !FDBOptions.Contains(dgRowSelect) && FUpdateNesting == 0 && !EditorMode() && IsActiveControl())
        c->DrawFocusRect(TRect(focus.Left + 1, focus.Top, focus.Right - 1, focus.Bottom));
}

// Finds the merged title a title cell belongs to, in canvas coordinates. It answers false for
// grids with two title rows or fewer, for row 0, for the indicator column, for hidden columns and
// where no master column exists; Whole is of use only on true.
bool TExCustomDDBGrid::MergedTitleRect(Integer ACol, Integer ARow, TRect &Whole, TColumn *&Master) {
    Master = nullptr;
    const Integer dataCol = ACol - FIndicatorColCount;
    if (FHeaderRowCount <= 2 || ARow < 1 || ARow >= FHeaderRowCount || dataCol < 0 || dataCol >= FColumns->Count())
        return false;
    TColumn *col = FColumns->Items(dataCol);
    if (!col->Showing())
        return false;
    Whole = CalcTitleRect(col, ARow, Master);
    if (!Master)
        return false;
    // CalcTitleRect answers on the screen; the paint's canvas mirrors by itself.
    if (IsRightToLeft()) {
        // In a client width of 400, a title from 50 to 150 on the screen becomes 250 to 350 on the
        // canvas.
        const Integer w = ClientWidth();
        Whole = TRect(w - Whole.Right, Whole.Top, w - Whole.Left, Whole.Bottom);
    }
    return true;
}

TRect TExCustomDDBGrid::FramedRect(Integer ACol, Integer ARow, const TRect &ACell) {
    TRect whole;
    TColumn *m = nullptr;
    return MergedTitleRect(ACol, ARow, whole, m) ? whole : ACell;
}

// Climbs through the parents until the depth is no more than ADepth. A column that is already
// shallower is returned itself, which lets its title fill the rows below it.
ExDDBGrid::TColumn *TExCustomDDBGrid::ColumnAtDepth(TColumn *Col, Integer ADepth) const {
    while (Col && ADepth < Col->Depth())
        Col = Col->ParentColumn();
    return Col;
}

// Title row r (from 1) shows depth r - 1.
TRect TExCustomDDBGrid::CalcTitleRect(TColumn *Col, Integer ARow, TColumn *&Master) {
    Master = ColumnAtDepth(Col, ARow - 1);
    if (!Master || ARow < 1)
        return TRect();
    // A column's own title runs from row Depth + 1 to the last title row: depth 0 with four title
    // rows covers rows 1 to 3, whichever of them is asked for. An ancestor's title takes only the
    // row asked for.
    const bool own = Col->Depth() <= ARow - 1;
    const Integer top = own ? Col->Depth() + 1 : ARow;
    const Integer bottom = own ? std::max<Integer>(ARow, FHeaderRowCount - 1) : ARow;
    TRect r;
    bool any = false;
    // Adds column i to the title and says whether the run goes on; a hidden column or one under
    // another master ends it. A column scrolled off at the left has an empty rectangle, so it adds
    // no width but does not end the run.
    auto take = [&](Integer i) {
        TColumn *ci = FColumns->Items(i);
        if (!ci->Showing() || ColumnAtDepth(ci, ARow - 1) != Master)
            return false;
        const TRect a = CellRect(i + FIndicatorColCount, top), b = CellRect(i + FIndicatorColCount, bottom);
        if (a.Right > a.Left) {
            if (!any)
                r = TRect(a.Left, a.Top, a.Right, b.Bottom);
            else {
                r.Left = std::min(r.Left, a.Left);
                r.Right = std::max(r.Right, a.Right);
            }
            any = true;
        }
        return true;
    };
    const Integer at = Col->Index();
    // The walk goes outward from Col in both directions, so only neighbouring columns of the same
    // master are joined. If none of them has a width, the cell itself is the answer.
    for (Integer i = at; i >= 0 && take(i); --i) {
    }
    for (Integer i = at + 1; i < FColumns->Count() && take(i); ++i) {
    }
    return any ? r : CellRect(at + FIndicatorColCount, ARow);
}

// The button is a strip as wide as a scroll bar arrow at the trailing end of the merged title.
// CalcTitleRect is used directly because it answers in screen terms like X. Master is set only on
// a hit.
bool TExCustomDDBGrid::PtInExpandButton(Integer X, Integer Y, TColumn *&Master) {
    Master = nullptr;
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.Y < 1 || cell.Y >= FHeaderRowCount || cell.X < FIndicatorColCount ||
        cell.X - FIndicatorColCount >= FColumns->Count())
        return false;
    TColumn *m = nullptr;
    const TRect r = CalcTitleRect(FColumns->Items(cell.X - FIndicatorColCount), cell.Y, m);
    if (!m || !m->Expandable())
        return false;
    const Integer w = GetSystemMetrics(SM_CXHSCROLL);
    // With a title from 50 to 150 and a strip of 17, X from 133 to 149 hits; in a right-to-left
    // grid it is 50 to 66.
    const bool hit = IsRightToLeft() ? (X >= r.Left && X < r.Left + w) : (X >= r.Right - w && X < r.Right);
    if (hit)
        Master = m;
    return hit;
}
