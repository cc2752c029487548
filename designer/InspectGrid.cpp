/*
 * Draws a two-column list of names and values and lays a single edit window over the value cell of
 * the current row. Geometry follows from the font's row height, the top row, the current row and
 * the splitter position, so code that changes one of these calls PlaceEditor afterwards and
 * repaints what moved. The edit normally holds the focus: its KeyDown offers the arrow keys to the
 * grid first, and the grid answers by moving the row, toggling it, or leaving the key. A row
 * change runs through SetCurrentRow, which scrolls if needed, places the edit and then loads it
 * with the row's value, button and list. The row functions here describe a flat list of numbered
 * rows.
 */
#include "designer/InspectGrid.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace Inspect {

namespace {
// A TColor keeps blue in its high byte and red in its low one, so 0x800000 is dark blue and
// 0xF0FBFF a pale cream.
constexpr TColor LineColor = TColor(0x808080);
constexpr TColor MarginColor = TColor(0xF0FBFF);
constexpr TColor ValueColor = TColor(0x800000);
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TInspectorEdit.

QV_CLASS_IMPL(TInspectorEdit)

TInspectorEdit::TInspectorEdit(TComponent *AOwner) : TInplaceEdit(AOwner) {
    // Null when the owner is not a grid; the methods below test for that. The cast succeeds from
    // the grid's constructor body because the object already counts as a TInspectorGrid there.
    FGrid = dynamic_cast<TInspectorGrid *>(AOwner);
}

// The button leads to the same grid method as a double click on the text. The inherited call,
// which fires OnButtonClick, is left out.
void TInspectorEdit::ButtonClick() {
    if (FGrid)
        FGrid->ValueDblClick();
}

void TInspectorEdit::CloseUp(bool Accept) { TInplaceEdit::CloseUp(Accept); }

void TInspectorEdit::SetItemIndex(Integer Index) {
    const Integer old = ItemIndex();
    try {
        TInplaceEdit::SetItemIndex(Index);
        // The comparison is by position in Items, so picking the value already shown never reaches
        // ApplyEdit.
        if (FGrid && ItemIndex() != old)
            FGrid->ApplyEdit();
    } catch (...) {
        // A pick that cannot be applied leaves the previous value, and no message.
        TInplaceEdit::SetItemIndex(old);
    }
}

// Left and Right go to the grid first and move the caret only if the grid left them. Up and Down
// belong to the grid alone. Enter depends on the state: an open list, a Ctrl step through the
// values, or applying the text.
void TInspectorEdit::KeyDown(Word &Key, TShiftState Shift) {
    if (!FGrid) {
        TInplaceEdit::KeyDown(Key, Shift);
        return;
    }
    switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
        FGrid->KeyDown(Key, Shift);
        // The grid sets Key to 0 when Ctrl with the arrow toggled the row; the caret must not move
        // as well then.
        if (Key != 0)
            TInplaceEdit::KeyDown(Key, Shift);
        return;
    case VK_UP:
    case VK_DOWN:
        FGrid->KeyDown(Key, Shift);
        // Consumed even if the row could not change, for example Up on row 0.
        Key = 0;
        return;
    case VK_RETURN:
        if (IsDroppedDown()) {
            TInplaceEdit::KeyDown(Key, Shift);
            return;
        }
        if (Shift.Contains(ssCtrl) && ButtonKind() == ibkDropDown) {
            // The key's character message is already queued when the key-down arrives; removing it
            // keeps it from reaching the edit as typed input.
            if (HandleAllocated())
                DiscardPendingChar(Handle());
            const Integer count = Items()->Count();
            if (count == 0)
                return;
            const Integer i = ItemIndex();
            // Steps to the next value and wraps round. With three items, 0 goes to 1, 1 to 2 and 2
            // back to 0; text that is not in the list (-1) starts at 0. SetItemIndex also applies
            // the value.
            SetItemIndex(i < 0 || i >= count - 1 ? 0 : i + 1);
            return;
        }
        if (!ReadOnly()) {
            if (HandleAllocated())
                DiscardPendingChar(Handle());
            // An exception from ApplyEdit leaves through here, so the text is selected only after
            // it has been applied.
            FGrid->ApplyEdit();
            SelectAll();
            return;
        }
        TInplaceEdit::KeyDown(Key, Shift);
        return;
    default: TInplaceEdit::KeyDown(Key, Shift); return;
    }
}

void TInspectorEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // On the button, the second press of a double click is an ordinary press for the base class,
    // so quick clicking does not also trigger the text's double-click action.
    if (FGrid && Shift.Contains(ssDouble) && !PointOnButton(TPoint{X, Y})) {
        FGrid->ValueDblClick();
        return;
    }
    TInplaceEdit::MouseDown(Button, Shift, X, Y);
}

void TInspectorEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TInplaceEdit::MouseMove(Shift, X, Y);
    // While the pointer is over the edit, the grid's own MouseMove does not run, so the name hint
    // has to be taken down from here.
    if (FGrid)
        FGrid->HideNameHint();
}

bool TInspectorEdit::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (TInplaceEdit::DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    // The grid scrolls only if the edit did not handle the wheel itself.
    return FGrid && FGrid->DoMouseWheel(Shift, WheelDelta, MousePos);
}

// ---------------------------------------------------------------------------------------------------------------
// TInspectorGrid.

QV_PUBLISHED(TInspectorGrid) {
    PublishCommon(P, "Color", clWindow, {}, false);
    P.Ord("SelectedColor", TypeInfo_TColor(), &TInspectorGrid::SelectedColor, &TInspectorGrid::SetSelectedColor,
          clBtnFace);
    P.Ord("SelectedFrameColor", TypeInfo_TColor(), &TInspectorGrid::SelectedFrameColor,
          &TInspectorGrid::SetSelectedFrameColor, TColor(0x808080));
}

TInspectorGrid::TInspectorGrid(TComponent *AOwner) : TCustomControl(AOwner) {
    FWidth = 150;
    FHeight = 300;
    FTabStop = true;
    FDoubleBuffered = true;
    // Turned off together with setting the colour, so that the grid keeps clWindow instead of
    // following its parent.
    FParentColor = false;
    FColor = clWindow;
    // Row heights are measured through the canvas, so its font has to match the control's before
    // any geometry is asked for.
    Canvas()->Font()->Assign(Font());
    // The grid is both owner and parent: the owner is where the edit gets its FGrid from, the
    // parent puts its window inside the grid.
    FEdit = new TInspectorEdit(this);
    FEdit->SetParent(this);
    // Without the 3-D look the edit paints its whole window itself and gives its button rectangle
    // in window coordinates.
    FEdit->SetCtl3D(false);
    FEdit->SetParentCtl3D(false);
    FEdit->SetColor(FSelectedColor);
    FEdit->SetFrameColor(FSelectedFrameColor);
    FEdit->SetDropDownWidth(FWidth);
    FHintWindow = new THintWindow(this);
    FHintWindow->SetColor(clInfoBk);
}

// Each member is cleared before its object is deleted, so code that runs during the deletion finds
// null rather than a half-destroyed control. After BeforeDestruction FEdit is already null, and
// deleting null does nothing.
TInspectorGrid::~TInspectorGrid() {
    TInspectorEdit *edit = FEdit;
    FEdit = nullptr;
    delete edit;
    THintWindow *hint = FHintWindow;
    FHintWindow = nullptr;
    delete hint;
}

void TInspectorGrid::BeforeDestruction() {
    // Free takes the value edit with the other children; the hint window, which has no parent, stays for the
    // destructor.
    FEdit = nullptr;
    TCustomControl::BeforeDestruction();
}

// Drops the pointer when either helper is freed by someone else; this is why the other methods
// test FEdit before using it.
void TInspectorGrid::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FEdit)
        FEdit = nullptr;
    if (AComponent == FHintWindow)
        FHintWindow = nullptr;
}

void TInspectorGrid::CreateParams(TCreateParams &Params) {
    TCustomControl::CreateParams(Params);
    // The scroll bar is the window's own, which UpdateScrollBar and WMVScroll address as SB_VERT.
    // The static edge takes the place of the plain border.
    Params.Style = (Params.Style & ~WS_BORDER) | WS_VSCROLL | WS_TABSTOP;
    Params.ExStyle |= WS_EX_STATICEDGE;
    // Windows sends double-click messages only to classes with this style; the ssDouble test in
    // MouseDown depends on it.
    Params.WindowClassStyle |= CS_DBLCLKS;
}

void TInspectorGrid::CreateWnd() {
    TCustomControl::CreateWnd();
    // Rows given before the window existed get their scroll bar now.
    UpdateScrollBar();
    PlaceEditor();
}

// Colours ------------------------------------------------------------------------------------------------------

void TInspectorGrid::SetSelectedColor(TColor Value) {
    if (Value == FSelectedColor)
        return;
    FSelectedColor = Value;
    if (FEdit)
        FEdit->SetColor(Value);
    InvalidateRow(FCurrentRow);
}

void TInspectorGrid::SetSelectedFrameColor(TColor Value) {
    if (Value == FSelectedFrameColor)
        return;
    FSelectedFrameColor = Value;
    if (FEdit)
        FEdit->SetFrameColor(Value);
    InvalidateRow(FCurrentRow);
}

void TInspectorGrid::InvalidateRow(Integer Index) {
    if (!HandleAllocated())
        return;
    TRect r = RowRect(Index);
    if (IsRectEmpty(r))
        return;
    // Painted bands start one pixel above RowRect, on the line shared with the row before. With a
    // height of 16, row 2 from the top has the rectangle 32 to 48 but its frame begins at 31.
    r.Top -= 1;
    InvalidateRect(Handle(), &r, false);
    // The edit is a window of its own over the current row, so invalidating the grid's area does
    // not repaint it.
    if (Index == FCurrentRow && FEdit && FEdit->HandleAllocated())
        FEdit->Invalidate();
}

// The grid's own row operations ---------------------------------------------------------------------------------

void TInspectorGrid::ExpandButtonRect(const TRect &RowRect, Integer Index, TRect &Box) {
    const Integer h = RowHeight();
    // The side is forced odd so that the plus sign has a middle pixel. A row height of 16 gives 9,
    // and 17 gives 10, reduced to 9. At height 16 and level 1 the box then runs from x 2 to 11.
    Integer b = h - 7;
    if (b % 2 == 0)
        b -= 1;
    Box.Right = RowLevel(Index) * IndentStep(Index) - 3;
    Box.Left = Box.Right - b;
    Box.Top = RowRect.Top + (RowRect.Bottom - RowRect.Top - b) / 2 + 1;
    Box.Bottom = Box.Top + b;
}

// Levels count from 1, since the left margin is the level multiplied by the step.
Integer TInspectorGrid::RowLevel(Integer) { return 1; }
QString TInspectorGrid::RowName(Integer Index) { return QString::number(Index); }
QString TInspectorGrid::RowValue(Integer Index) { return QString::number(Index); }
bool TInspectorGrid::RowExpandable(Integer) { return false; }
bool TInspectorGrid::RowExpanded(Integer) { return false; }
TColor TInspectorGrid::RowNameColor(Integer) { return TColor(0); }
bool TInspectorGrid::RowPaintsValue(Integer) { return false; }
void *TInspectorGrid::RowItem(Integer) { return nullptr; }
QString TInspectorGrid::CurrentValue() { return QString::number(FCurrentRow); }

Integer TInspectorGrid::IndentStep(Integer Index) {
    const Integer h = RowHeight();
    // The step is multiplied by the whole level, not added up level by level. At a height of 16
    // the margins are 14 for level 1, 2 * 12 = 24 for level 2 and 36 for level 3.
    return RowLevel(Index) == 1 ? h - 2 : h - 4;
}

// Geometry ------------------------------------------------------------------------------------------------------

Integer TInspectorGrid::RowHeight() { return Canvas()->TextHeight(QStringLiteral("W")) + 3; }

Integer TInspectorGrid::VisibleRowCount() {
    const Integer h = RowHeight();
    // Counts whole rows only. A client height of 100 with rows of 16 fits 6; with 10 rows and top
    // row 7 only 3 are left. The outer max covers a top row beyond the end after the list has
    // shrunk.
    return std::max<Integer>(0, std::min(h > 0 ? ClientHeight() / h : 0, RowCount() - FTopRow));
}

Integer TInspectorGrid::RowsBottom() { return VisibleRowCount() * RowHeight(); }

// In client coordinates. A row that is not wholly visible gives an empty rectangle, which callers
// test for instead of checking the range themselves.
TRect TInspectorGrid::RowRect(Integer Index) {
    if (Index < FTopRow || Index >= FTopRow + VisibleRowCount())
        return TRect();
    const Integer h = RowHeight();
    const Integer top = h * (Index - FTopRow);
    return TRect(0, top, ClientWidth(), top + h);
}

// Gives -1 for a point beside the rows or below the last whole one.
Integer TInspectorGrid::RowAt(const TPoint &P) {
    const Integer last = FTopRow + VisibleRowCount();
    for (Integer i = FTopRow; i < last; ++i)
        if (PtInRect(RowRect(i), P))
            return i;
    return -1;
}

// Scrolling -----------------------------------------------------------------------------------------------------

void TInspectorGrid::ScrollTo(Integer NewTop) {
    // A position out of range is refused, not clamped; the wheel handlers rely on this at both
    // ends. With 10 rows and 6 visible, 0 to 4 are accepted.
    if (NewTop == FTopRow || NewTop < 0 || NewTop > RowCount() - VisibleRowCount())
        return;
    // Set before the calls below, because RowRect and VisibleRowCount both work from it.
    FTopRow = NewTop;
    PlaceEditor();
    UpdateScrollBar();
    Invalidate();
}

void TInspectorGrid::UpdateScrollBar() {
    // Comes first so that the bar is never given a position past the end. This may scroll, which
    // calls back into this method once more; by then the top row fits and the nesting ends.
    ClampTopRow();
    if (!HandleAllocated())
        return;
    TScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The largest position a bar allows is nMax - nPage + 1. With 10 rows and 6 visible that is 9
    // - 6 + 1 = 4, the last valid top row.
    si.nMax = RowCount() - 1;
    si.nPage = Cardinal(VisibleRowCount());
    si.nPos = FTopRow;
    SetScrollInfo(Handle(), SB_VERT, si, true);
}

void TInspectorGrid::ClampTopRow() {
    const Integer h = RowHeight();
    const Integer fit = h > 0 ? ClientHeight() / h : 0;
    // Space is left over although rows are hidden above: with 10 rows, room for 6 and top row 7,
    // only 3 show, so the top goes back to 4. If all rows fit, it goes back to 0.
    if (VisibleRowCount() < fit && FTopRow > 0)
        ScrollTo(std::max<Integer>(0, RowCount() - fit));
}

void TInspectorGrid::WMVScroll(TMessage &M) {
    TScrollInfo si;
    si.fMask = SIF_ALL;
    if (HandleAllocated())
        GetScrollInfo(Handle(), SB_VERT, si);
    const Integer page = Integer(si.nPage);
    Integer pos = si.nPos;
    switch (M.WParamLo()) {
    case SB_LINEUP: pos = std::max(si.nMin, pos - 1); break;
    case SB_LINEDOWN: pos = std::min(si.nMax - VisibleRowCount() + 1, pos + 1); break;
    case SB_PAGEUP: pos = std::max(si.nMin, pos - page); break;
    case SB_PAGEDOWN: pos = std::min(si.nMax - page + 1, pos + page); break;
    // The track position comes from the scroll info because the message itself carries only 16
    // bits of it.
    case SB_THUMBTRACK: pos = si.nTrackPos; break;
    default: break;
    }
    M.Result = 0;
    if (pos == FTopRow || pos < 0)
        return;
    // Negative when moving down the list: from top row 2 to 5 it is -3, which shifts the picture
    // up by three row heights.
    const Integer moved = FTopRow - pos;
    FTopRow = pos;
    if (HandleAllocated()) {
        TScrollInfo p;
        p.fMask = SIF_POS;
        p.nPos = pos;
        SetScrollInfo(Handle(), SB_VERT, p, true);
        // The rows already painted move; what they uncover, and the rows whose look depends on their
        // neighbours, are painted again.
        ScrollWindowEx(Handle(), 0, moved * RowHeight(), nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    }
    // ScrollWindowEx is not told to scroll child windows, so the edit is moved separately.
    PlaceEditor();
    if (HandleAllocated()) {
        const Integer visible = VisibleRowCount();
        if (visible > 0) {
            TRect last = RowRect(FTopRow + visible - 1);
            last.Top -= 1;
            // Reaches to the bottom of the client area to cover the strip below the last whole row
            // too, where scrolled pixels may have landed.
            last.Bottom = ClientHeight();
            InvalidateRect(Handle(), &last, false);
        }
        InvalidateRow(FCurrentRow);
    }
}

// Moves one row when the inherited handler did not take the wheel. The result is true even at the
// end of the list, so the wheel counts as handled. The hint goes because another name may now be
// under the pointer.
bool TInspectorGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    if (!TCustomControl::DoMouseWheelDown(Shift, MousePos))
        ScrollTo(FTopRow + 1);
    PlaceEditor();
    HideNameHint();
    return true;
}

bool TInspectorGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    if (!TCustomControl::DoMouseWheelUp(Shift, MousePos))
        ScrollTo(FTopRow - 1);
    PlaceEditor();
    HideNameHint();
    return true;
}

// The value edit ------------------------------------------------------------------------------------------------

void TInspectorGrid::PlaceEditor() {
    if (!FEdit)
        return;
    // An open list belongs to the old position, so it is closed without accepting. This happens
    // before the early return below: any call closes the list, even one that moves nothing.
    if (FEdit->IsDroppedDown())
        FEdit->CloseUp(false);
    FEdit->SetDropDownWidth(ClientWidth());
    TRect r;
    if (RowCount() > 0) {
        r = RowRect(FCurrentRow);
        r.Top -= 1;
        // A current row scrolled out of view leaves the rectangle without width, and the edit
        // shrinks to nothing instead of being hidden. Setting Left in that case would make the
        // width negative.
        if (!IsRectEmpty(r))
            r.Left = FSplitter + 1;
    }
    // Leaves the window alone when nothing changed, since this method is called after nearly every
    // event.
    if (r.Left == FEdit->Left() && r.Top == FEdit->Top() && r.Width() == FEdit->Width() &&
        r.Height() == FEdit->Height() && FEdit->Visible())
        return;
    FEdit->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    FEdit->SetVisible(true);
}

// An index out of range is ignored, so callers may pass the current row plus or minus one
// unchecked.
void TInspectorGrid::SetCurrentRow(Integer Index) {
    const Integer count = RowCount();
    if (Index == FCurrentRow || Index < 0 || Index >= count)
        return;
    const Integer old = FCurrentRow;
    // Taken before any scrolling, which would change where the old row lies.
    const bool oldShown = old >= FTopRow && old < FTopRow + VisibleRowCount();
    TRect oldRect = RowRect(old);
    FCurrentRow = Index;
    const Integer visible = VisibleRowCount();
    if (Index < FTopRow) {
        // Brings the row near the middle: with 6 rows visible, going up to row 4 puts the top at 4
        // - 3 = 1.
        ScrollTo(std::max<Integer>(0, FCurrentRow - visible / 2));
    } else if (Index >= FTopRow + visible) {
        // With 20 rows and 6 visible, row 16 gives t = 14 and shows rows 14 to 19. Row 18 gives
        // 16, which would leave empty space, so the top becomes 20 - 6 = 14.
        const Integer t = FCurrentRow - visible / 2 + 1;
        if (count < visible + t)
            ScrollTo(count - visible);
        else
            ScrollTo(t);
    }
    // Placing comes first because it closes a list still open for the old row, before UpdateEditor
    // replaces the items.
    PlaceEditor();
    UpdateEditor();
    if (HandleAllocated()) {
        if (oldShown && !IsRectEmpty(oldRect)) {
            oldRect.Top -= 1;
            InvalidateRect(Handle(), &oldRect, false);
        }
        InvalidateRow(FCurrentRow);
    }
}

void TInspectorGrid::UpdateEditor() {
    if (!FEdit)
        return;
    // Removed before SetText so that loading a value does not look like typing. It stays empty
    // afterwards; whoever needs the event assigns it again after this call.
    FEdit->OnChange = TNotifyEvent();
    if (RowCount() <= 0)
        return;
    FEdit->SetText(CurrentValue());
    FEdit->SetReadOnly(CurrentReadOnly());
    FEdit->SetButtonKind(CurrentButtonKind());
    FEdit->SetNumericOnly(CurrentNumeric());
    FEdit->Items()->Clear();
    FillDropDown(FEdit->Items());
    FEdit->SelectAll();
}

// Focus meant for the grid goes to the edit when that can take it; the edit's KeyDown sends the
// navigation keys back.
void TInspectorGrid::SetFocus() {
    if (FEdit && FEdit->CanFocus())
        FEdit->SetFocus();
    else
        TCustomControl::SetFocus();
}

// Painting ------------------------------------------------------------------------------------------------------

namespace {
// What a row operation that raised shows in its place: painting never raises.
template <class Fn> QString SafeText(Fn &&Text) {
    try {
        return Text();
    } catch (const Exception &e) {
        return QStringLiteral("(%1)").arg(e.Message());
    } catch (const std::exception &e) {
        return QStringLiteral("(%1)").arg(QString::fromLocal8Bit(e.what()));
    }
}
} // namespace

void TInspectorGrid::Paint() {
    TCanvas *c = Canvas();
    const Integer cw = ClientWidth(), ch = ClientHeight();
    const Integer count = RowCount();
    c->Brush()->SetStyle(bsSolid);
    if (count <= 0) {
        c->Brush()->SetColor(Color());
        c->FillRect(TRect(0, 0, cw, ch));
        return;
    }
    if (cw < FSplitter) {
        // The window became narrower than the name column; the splitter moves to the middle, and
        // the edit, whose left side hangs on it, follows.
        FSplitter = cw / 2;
        PlaceEditor();
    }
    c->Font()->Assign(Font());
    const Integer h = RowHeight();
    const Integer visible = VisibleRowCount();
    // Indent of the last row drawn that was not the current one; 0 means there is none yet.
    Integer prevIndent = 0;
    for (Integer k = 0; k < visible; ++k) {
        const Integer i = FTopRow + k;
        // Neighbouring bands share a pixel line. At height 16 the first band is -1 to 15 and the
        // second 15 to 31, so y = 15 holds the line between them.
        const Integer bandTop = k * h - 1, bandBottom = (k + 1) * h - 1;
        const TRect nameBox(-1, bandTop + 1, FSplitter, bandBottom);
        const Integer level = RowLevel(i);
        const Integer indent = level * IndentStep(i) - 1;
        const bool current = i == FCurrentRow;
        c->Brush()->SetColor(current ? FSelectedColor : Color());
        c->Font()->SetColor(RowNameColor(i));
        c->TextRect(nameBox, indent + 2, bandTop + 2, SafeText([&] { return RowName(i); }));
        if (current) {
            c->Brush()->SetColor(FSelectedColor);
            // The value text is not drawn here, as the edit covers this cell and shows it.
            c->FillRect(TRect(FSplitter + 1, bandTop, cw, bandBottom + 1));
        } else {
            c->Pen()->SetStyle(psSolid);
            c->Pen()->SetWidth(1);
            c->Pen()->SetColor(LineColor);
            c->MoveTo(indent, nameBox.Top);
            c->LineTo(indent, nameBox.Bottom);
            // Joins the margin lines of two rows at different levels with a short horizontal
            // piece, for example from x 14 up to 23 for indents 13 and 23.
            if (prevIndent != 0 && prevIndent != indent) {
                c->MoveTo(std::min(prevIndent, indent) + 1, bandTop);
                c->LineTo(std::max(prevIndent, indent), bandTop);
            }
            prevIndent = indent;
            // Filled after the name, whose box starts left of the margin, so that the margin
            // colour ends on top. The fill stops just before the vertical line at indent.
            c->Brush()->SetColor(MarginColor);
            c->FillRect(TRect(0, bandTop + 1, indent, bandBottom + 1));
            const TRect valueBox(FSplitter + 1, nameBox.Top, cw, nameBox.Bottom);
            c->Font()->SetColor(ValueColor);
            c->Brush()->SetColor(Color());
            // Stays empty unless the row's own painting raised; the message is then written over
            // whatever had been drawn.
            QString failed;
            if (RowPaintsValue(i))
                failed = SafeText([&] {
                    PaintRowValue(i, valueBox);
                    return QString();
                });
            else
                c->TextRect(valueBox, FSplitter + 3, bandTop + 2, SafeText([&] { return RowValue(i); }));
            if (!failed.isEmpty()) {
                c->Brush()->SetColor(Color());
                c->Font()->SetColor(ValueColor);
                c->TextRect(valueBox, FSplitter + 3, bandTop + 2, failed);
            }
            // This line is also the top edge of the current row's frame, so it is solid in the
            // frame colour instead of dotted.
            if (i + 1 == FCurrentRow && k + 1 < visible) {
                c->Pen()->SetColor(FSelectedFrameColor);
                c->MoveTo(0, bandBottom);
                c->LineTo(cw, bandBottom);
            } else if (QPainter *p = c->Painter()) {
                // Dotted: every other pixel grey, the ones between in the background colour.
                const QColor grey = ColorToQColor(LineColor), back = ColorToQColor(Color());
                p->save();
                for (Integer x = indent + 1; x < cw; ++x) {
                    p->setPen((x - indent - 1) % 2 == 0 ? grey : back);
                    p->drawPoint(x, bandBottom);
                }
                p->restore();
            }
        }
        if (RowExpandable(i)) {
            TRect box;
            ExpandButtonRect(TRect(0, bandTop, cw, bandBottom), i, box);
            c->Pen()->SetStyle(psSolid);
            c->Pen()->SetColor(clBlack);
            c->Brush()->SetColor(clWhite);
            c->Rectangle(box);
            // The strokes leave two pixels free on each side, as LineTo does not draw its end
            // point. In a box from x 2 to 11 the horizontal one covers 4 to 8 around the middle at
            // 6.
            const Integer my = box.Top + (box.Bottom - box.Top) / 2;
            c->MoveTo(box.Left + 2, my);
            c->LineTo(box.Right - 2, my);
            if (!RowExpanded(i)) {
                const Integer mx = box.Left + (box.Right - box.Left) / 2;
                c->MoveTo(mx, box.Top + 2);
                c->LineTo(mx, box.Bottom - 2);
            }
        }
    }
    const Integer bottom = visible * h;
    if (bottom < ch) {
        c->Brush()->SetColor(Color());
        c->FillRect(TRect(0, bottom, cw, ch));
    }
    // Drawn after the rows, and the frame after this, so that the frame stays unbroken where it
    // crosses the splitter line.
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(LineColor);
    c->MoveTo(FSplitter, 0);
    c->LineTo(FSplitter, bottom);
    TRect cur = RowRect(FCurrentRow);
    if (!IsRectEmpty(cur)) {
        cur.Top -= 1;
        c->Brush()->SetColor(FSelectedFrameColor);
        c->FrameRect(cur);
    }
}

// Keys ----------------------------------------------------------------------------------------------------------

void TInspectorGrid::KeyDown(Word &Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    const Integer count = RowCount();
    if (count <= 0)
        return;
    const bool altCtrl = Shift.Contains(ssAlt) || Shift.Contains(ssCtrl);
    switch (Key) {
    // Clamped here because SetCurrentRow would ignore a target beyond the ends: from row 2 with 6
    // rows visible, Page Up goes to row 0.
    case VK_PRIOR: SetCurrentRow(std::max<Integer>(0, FCurrentRow - VisibleRowCount())); break;
    case VK_NEXT: SetCurrentRow(std::min<Integer>(count - 1, FCurrentRow + VisibleRowCount())); break;
    case VK_LEFT:
    case VK_RIGHT:
        if (Shift.Contains(ssCtrl) && RowExpandable(FCurrentRow)) {
            ToggleRow(FCurrentRow);
            // Tells the edit's KeyDown that the arrow has been used up.
            Key = 0;
        }
        break;
    case VK_UP:
    case VK_DOWN: {
        const Integer step = Key == VK_UP ? -1 : 1;
        // With Alt or Ctrl, either arrow toggles an expandable row, whichever state it is in; on
        // other rows it moves as usual.
        if (altCtrl && RowExpandable(FCurrentRow))
            ToggleRow(FCurrentRow);
        else
            SetCurrentRow(FCurrentRow + step);
        break;
    }
    default: break;
    }
}

// Mouse ---------------------------------------------------------------------------------------------------------

bool TInspectorGrid::OverSplitter() const {
    auto *self = const_cast<TInspectorGrid *>(this);
    // Uses the point stored by the last WM_NCHITTEST, which Windows sends ahead of the cursor and
    // button messages. For a splitter at 75 the grip is x 74 to 76.
    return self->RowCount() > 0 && FHitX > FSplitter - 2 && FHitX < FSplitter + 2;
}

void TInspectorGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    SetFocus();
    if (Button == mbLeft && OverSplitter()) {
        // Keeps the grabbed pixel under the pointer: a splitter at 75 caught at 76 gives -1, and
        // dragging to 100 puts it at 99.
        FDragOffset = FSplitter - X;
        FSplitterDragging = true;
    } else {
        const Integer row = RowAt(TPoint{X, Y});
        if (row >= 0) {
            SetCurrentRow(row);
            // The count is read again because SetCurrentRow has called the row functions in
            // between.
            if (row < RowCount() && RowExpandable(row)) {
                TRect box;
                ExpandButtonRect(RowRect(row), row, box);
                if (PtInRect(box, TPoint{X, Y}) || Shift.Contains(ssDouble))
                    ToggleRow(row);
            }
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TInspectorGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    if (FSplitterDragging) {
        // Within 20 pixels of either edge the splitter stays where it last was, so neither column
        // can be dragged shut.
        if (X > 20 && X < ClientWidth() - 20) {
            FSplitter = X + FDragOffset;
            PlaceEditor();
            Invalidate();
        }
    } else {
        ShowNameHint(X, Y);
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TInspectorGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    FSplitterDragging = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TInspectorGrid::HideNameHint() {
    if (FHintWindow && FHintWindow->HandleAllocated() && FHintWindow->Handle()->isVisible())
        FHintWindow->ReleaseHandle();
}

void TInspectorGrid::ShowNameHint(Integer X, Integer Y) {
    // Only the name column counts, short of the splitter's grip.
    const Integer row = RowCount() > 0 && X > 5 && X < FSplitter - 1 ? RowAt(TPoint{X, Y}) : -1;
    if (row < 0) {
        HideNameHint();
        return;
    }
    const Integer nl = RowLevel(row) * IndentStep(row) - 2;
    // The space from where Paint starts the name to the splitter. At row height 16, level 1 and
    // splitter 75, nl is 12 and 60 pixels remain; a wider name gets the hint.
    const Integer room = FSplitter - nl - 3;
    const QString name = RowName(row);
    Canvas()->Font()->Assign(Font());
    if (Canvas()->TextWidth(name) <= room) {
        HideNameHint();
        return;
    }
    FHintWindow->Font()->Assign(Font());
    FHintWindow->Font()->SetColor(Font()->Color());
    const TRect measured = FHintWindow->CalcHintRect(300, name, nullptr);
    const TPoint at = ClientToScreen(TPoint{nl, RowRect(row).Top - 2});
    const TRect r(at.X, at.Y, at.X + measured.Right - measured.Left, at.Y + measured.Bottom - measured.Top - 1);
    const TColor color = row == FCurrentRow ? FSelectedColor : Color();
    const bool shown = FHintWindow->HandleAllocated() && FHintWindow->Handle()->isVisible();
    // The same hint is already up; without this test every mouse move would activate it again.
    if (shown && FHintWindow->Caption() == name && FHintWindow->Left() == r.Left && FHintWindow->Top() == r.Top &&
        FHintWindow->Color() == color)
        return;
    FHintWindow->SetColor(color);
    FHintWindow->ActivateHint(r, name);
}

// Messages ------------------------------------------------------------------------------------------------------

void TInspectorGrid::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_VSCROLL: WMVScroll(M); return;
    case WM_SIZE: {
        TCustomControl::Dispatch(M);
        const Integer top = FTopRow;
        ClampTopRow();
        UpdateScrollBar();
        PlaceEditor();
        // A changed top row means ScrollTo has already invalidated everything.
        if (top == FTopRow)
            Invalidate();
        return;
    }
    case CM_FONTCHANGED:
        TCustomControl::Dispatch(M);
        // Must precede the geometry calls below, since the row height is measured with the canvas
        // font.
        Canvas()->Font()->Assign(Font());
        Repaint();
        ClampTopRow();
        UpdateScrollBar();
        PlaceEditor();
        return;
    case WM_LBUTTONDOWN:
        TCustomControl::Dispatch(M);
        if (FEdit)
            FEdit->SetLastGridClick(GetMessageTime());
        return;
    case WM_NCHITTEST: {
        TCustomControl::Dispatch(M);
        // The message carries signed screen coordinates, which are negative on a monitor left of
        // or above the main one.
        const TPoint p = ScreenToClient(TPoint{GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam)});
        FHitX = p.X;
        FHitY = p.Y;
        return;
    }
    case WM_SETCURSOR:
        if (LOWORD(std::uintptr_t(M.LParam)) == HTCLIENT && OverSplitter() && HandleAllocated()) {
            Handle()->setCursor(CursorOf(crHSplit));
            // A non-zero result ends the cursor handling, so the default cursor does not replace
            // this one.
            M.Result = 1;
            return;
        }
        break;
    case CM_MOUSELEAVE: HideNameHint(); break;
    // Claims the keys the form would otherwise use to move between controls.
    case CM_WANTSPECIALKEY: M.Result = 1; return;
    case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    default: break;
    }
    TCustomControl::Dispatch(M);
}

} // namespace Inspect
