/*
 * Runs a single-line property editor whose right edge can hold an ellipsis or drop-down button,
 * together with the popup list of values that the button opens. The edit owns the strings, the
 * list reads them through its back pointer, and the edit's text is the only record of the current
 * value. While the list is open the edit holds the mouse capture and gets the keys first, passing
 * on what concerns the list; a release over the list comes back as CloseUp(true). A closed list is
 * hidden and kept until a later moment, because it may still be running one of its own handlers.
 * Font, border and button changes lead back to AdjustHeight and UpdateMargins.
 */
#include "designer/InspectEdit.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <QWidget>

#include <algorithm>

namespace Inspect {

// ---------------------------------------------------------------------------------------------------------------
// TInplaceEdit.

QV_CLASS_IMPL(TInplaceEdit)

TInplaceEdit::TInplaceEdit(TComponent *AOwner) : TCustomEdit(AOwner), FItems(std::make_unique<TStringList>()) {
    FWidth = 121;
    FHeight = 25;
    FTabStop = true;
    FParentColor = false;
    FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
    // Replaces the height set above with one measured from the font, except while a form is
    // loading in the designer.
    AdjustHeight();
}

// Frees whichever lists are still held; after BeforeDestruction both pointers are null and the
// deletes do nothing. The open list's pointer is cleared before its delete, so a message arriving
// during the delete finds no open list to close.
TInplaceEdit::~TInplaceEdit() {
    TInplaceListbox *list = FDropDownList;
    FDropDownList = nullptr;
    delete list;
    delete FClosedList;
    FClosedList = nullptr;
    if (GetCaptureControl() == this)
        SetCaptureControl(nullptr);
    FItems->Clear();
}

void TInplaceEdit::BeforeDestruction() {
    // Free takes the children (the open and the closed list) with the base class's handling.
    FDropDownList = nullptr;
    FClosedList = nullptr;
    // A capture left on a control that is going away would keep sending it the mouse.
    if (GetCaptureControl() == this)
        SetCaptureControl(nullptr);
    TCustomEdit::BeforeDestruction();
}

void TInplaceEdit::ButtonClick() { OnButtonClick(this); }

void TInplaceEdit::SetMaxLength(Integer Value) { TCustomEdit::SetMaxLength(Value); }

Integer TInplaceEdit::SelectionLength() { return SelLength(); }

Integer TInplaceEdit::SelectionStart() { return SelStart(); }

QString TInplaceEdit::SelectedText() { return SelText(); }

void TInplaceEdit::SetSelectionLength(Integer Value) {
    SetSelLength(Value);
    // Setting the selection alone need not bring it into view, so the caret is scrolled to
    // explicitly.
    Perform(EM_SCROLLCARET);
}

void TInplaceEdit::SetSelectionStart(Integer Value) { SetSelStart(Value); }

// Takes a value by its position and selects it whole, so the next typed character replaces it. An
// index out of range is ignored, which lets KeyDown step past either end without a check. The
// modified flag is left to the callers: CloseUp and KeyDown set it themselves.
void TInplaceEdit::SetItemIndex(Integer Index) {
    if (Index < 0 || Index >= FItems->Count())
        return;
    SetText(FItems->Strings(Index));
    SelectAll();
}

void TInplaceEdit::ClearText() { SetText(QString()); }

// Copies at most Size - 1 characters and always ends them with a zero when there is room for one.
// With Size 5 and "Integer" selected, the buffer gets "Inte" and the zero, and the result is 4. A
// null buffer or a size below 1 writes nothing and returns 0.
Integer TInplaceEdit::CopySelectedText(QChar *Buffer, Integer Size) {
    if (!Buffer || Size <= 0)
        return 0;
    const QString sel = SelectedText();
    const Integer n = std::min<Integer>(Integer(sel.size()), Size - 1);
    std::copy(sel.constData(), sel.constData() + n, Buffer);
    Buffer[n] = QChar(0);
    return n;
}

// Looks the text up in the items each time, ignoring case, since no index is stored. Text that
// matches no item gives -1, and of equal items the first is found.
Integer TInplaceEdit::ItemIndex() const {
    const QString t = Text();
    for (Integer i = 0; i < FItems->Count(); ++i)
        if (FItems->Strings(i).compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TInplaceEdit::SetButtonKind(TInplaceButtonKind Value) {
    if (Value == FButtonKind)
        return;
    FButtonKind = Value;
    // The text's right margin depends on whether there is a button, so it follows the kind before
    // the repaint.
    UpdateMargins();
    Invalidate();
}

void TInplaceEdit::SetFrameColor(TColor Value) {
    if (Value == FFrameColor)
        return;
    FFrameColor = Value;
    Invalidate();
}

// Gives the button's place in one of two coordinate systems. With a 3-D border it is in client
// coordinates, otherwise in those of the whole window. For a width of 121 and a scroll bar width
// of 17 the button spans 99 to 117 in the first case and 104 to 121 in the second. Points must go
// through ButtonSpace before they are compared with it.
TRect TInplaceEdit::ButtonRect() const {
    const Integer v = GetSystemMetrics(SM_CXVSCROLL);
    const Integer w = Width(), h = Height();
    if (BorderStyle() == bsSingle && Ctl3D())
        return TRect(w - v - 5, 0, w - 4, h - 4);
    return TRect(w - v, 0, w, h);
}

// Brings a client point into the coordinates ButtonRect uses: unchanged with a 3-D border,
// otherwise shifted by the non-client margins, because client (0, 0) then lies inside the window's
// own origin.
TPoint TInplaceEdit::ButtonSpace(const TPoint &P) const {
    if (Ctl3D() && BorderStyle() == bsSingle)
        return P;
    const QMargins m = NonClientMargins();
    return TPoint{P.X + m.left(), P.Y + m.top()};
}

bool TInplaceEdit::PointOnButton(const TPoint &P) const {
    return FButtonKind != ibkNone && PtInRect(ButtonRect(), ButtonSpace(P));
}

void TInplaceEdit::InvalidateButton() {
    if (!HandleAllocated())
        return;
    if (PaintsWholeWindow()) {
        // The button lies partly in the border: the whole window is painted again.
        Handle()->update();
        return;
    }
    const TRect r = ButtonRect();
    InvalidateRect(Handle(), &r, false);
}

// Keeps the text clear of the button by setting the right margin to the button's width, or to 2
// without one. The margin travels in the high word of the parameter. Calling this also selects the
// whole text, so a selection in place before the call is lost.
void TInplaceEdit::UpdateMargins() {
    if (!HandleAllocated())
        return;
    const TRect r = ButtonRect();
    const Integer right = FButtonKind != ibkNone ? r.Right - r.Left : 2;
    Perform(EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, Word(right)));
    SelectAll();
    Perform(EM_SCROLLCARET);
}

// Text height plus eight border heights with the 3-D look, six without.
void TInplaceEdit::AdjustHeight() {
    // A form being loaded in the designer keeps the height it was stored with.
    if (ComponentState().Contains(csLoading) && IsDesigning())
        return;
    const TTextMetric tm = FontTextMetrics(FFont.get());
    // For a text height of 13 and a border height of 1 this gives 21 with the 3-D look and 19
    // without.
    SetHeight(tm.tmHeight + GetSystemMetrics(SM_CYBORDER) * (Ctl3D() ? 8 : 6));
}

void TInplaceEdit::SetAutoSize(bool Value) {
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    if (Value && BorderStyle() == bsSingle) {
        // The fixed-height style is set only for a bordered edit that sizes itself; in the other
        // cases the height may be changed freely.
        FControlStyle.Include(csFixedHeight);
        AdjustHeight();
    } else {
        FControlStyle.Exclude(csFixedHeight);
    }
}

void TInplaceEdit::CreateParams(TCreateParams &Params) {
    TCustomEdit::CreateParams(Params);
    Params.Style &= ~ES_AUTOVSCROLL;
}

void TInplaceEdit::CreateWnd() {
    // Read before the base class creates the window, then written to the new window below.
    // Together with DestroyWnd this carries the flag across a window that is destroyed and created
    // again.
    const bool modified = FModified;
    TCustomEdit::CreateWnd();
    // Setting the limit to its own value hands it to the window just created.
    SetMaxLength(MaxLength());
    SetModified(modified);
    UpdateMargins();
}

void TInplaceEdit::DestroyWnd() {
    // The window holds the modified flag while it exists.
    FModified = Modified();
    TCustomEdit::DestroyWnd();
}

void TInplaceEdit::DrawFrame(TCanvas *DC) {
    const TRect r(0, 0, Width(), Height());
    DC->Brush()->SetStyle(bsSolid);
    DC->Brush()->SetColor(FFrameColor);
    DC->FrameRect(r);
    DC->Brush()->SetColor(Color());
    // Paints over the left side of the frame between its top and bottom rows, so the frame stays
    // open towards the left.
    DC->FillRect(TRect(r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1));
}

void TInplaceEdit::PaintWindow(QPainter *Painter, const QRect &Clip) {
    TCanvas dc;
    dc.BeginPaint(Painter, Clip);
    const bool flat = PaintsWholeWindow();
    const bool border = BorderStyle() == bsSingle;
    // Without the 3-D look the frame is drawn first: the button sits inside it.
    if (flat && border)
        DrawFrame(&dc);
    if (FButtonKind != ibkNone) {
        TRect r = ButtonRect();
        if (!flat) {
            TRect e = r;
            // The flat flag takes the raised look away while the button is held down.
            DrawEdge(&dc, e, EDGE_RAISED, BF_RECT | BF_MIDDLE | (FButtonPressed ? BF_FLAT : 0));
        } else {
            dc.Brush()->SetStyle(bsSolid);
            dc.Brush()->SetColor(FButtonPressed ? clSilver : clWhite);
            if (border)
                r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
            dc.FrameRect(r);
            r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
            dc.Brush()->SetColor(clBtnFace);
            dc.FillRect(r);
            r = ButtonRect();
            // The separator is drawn as a frame one pixel larger than the button, and only its
            // left side falls within the window. With the button at 104 to 121 the line is at 103
            // with a border; without one the left edge moves in to 104.
            r = TRect(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1);
            if (!border)
                r.Left += 1;
            dc.Brush()->SetColor(FFrameColor);
            dc.FrameRect(r);
        }
        // The glyph.
        const TRect b = ButtonRect();
        // Shifts the glyph by one pixel right and down while the button is held, so it appears to
        // be pressed in.
        const Integer p = FButtonPressed ? 1 : 0;
        const Integer bw = b.Right - b.Left, bh = b.Bottom - b.Top;
        dc.Brush()->SetStyle(bsSolid);
        dc.Brush()->SetColor(clBlack);
        if (FButtonKind == ibkEllipsis) {
            // Three squares with gaps of their own width: a button 18 wide gives squares of 2
            // pixels that start 4 pixels apart.
            const Integer w = bw <= 7 ? 1 : bw / 8;
            const Integer x = b.Left + bw / 2 + p - 1, y = b.Top + bh / 2 + p - 1;
            for (Integer cx : {x - 2 * w, x, x + 2 * w})
                dc.FillRect(TRect(cx, y, cx + w, y + w));
        } else {
            const Integer x = b.Left + (bw - 7) / 2 + p, y = b.Top + (bh - 5) / 2 + p;
            // Draws a downward triangle in four rows of 7, 5, 3 and 1 pixels, each starting one
            // pixel further in.
            for (Integer i = 0; i < 4; ++i)
                dc.FillRect(TRect(x + i, y + i, x + i + 7 - 2 * i, y + i + 1));
        }
    }
    dc.EndPaint();
}

// Builds a new list on each opening, so it is measured against the current items and font. Does
// nothing when a list is already open. The list left over from the last closing is freed here,
// when its handlers have long returned.
void TInplaceEdit::DropDown() {
    if (FDropDownList)
        return;
    delete FClosedList;
    FClosedList = nullptr;
    // With the capture, presses outside the edit also arrive here, where RouteMouseToList can
    // close the list.
    SetCaptureControl(this);
    auto *list = new TInplaceListbox(this);
    FDropDownList = list;
    // The canvas gets the font as well as the control, because the row height and text widths
    // below are measured on the canvas before the list has been painted.
    list->Canvas()->SetFont(Font());
    list->SetFont(Font());
    list->SetColor(Color());
    list->SetWidth(Width());
    // Height: the rows shown without scrolling.
    const Integer count = FItems->Count();
    const Integer rows = FDropDownCount > 0 ? std::min(count, FDropDownCount) : count;
    // Eight rows of 15 pixels give 122, the 2 being added for the border. An empty list would come
    // out at 2 and is raised to 16 so that something can be seen.
    Integer h = list->ItemHeight() * rows + 2;
    if (h < 10)
        h = 16;
    // Width: the widest value, or what the editor measures.
    Integer w = list->ClientWidth();
    if (ListWidthHook)
        w = ListWidthHook(list->Canvas(), w, FItems->ToStringList());
    else
        for (Integer i = 0; i < count; ++i)
            w = std::max(w, list->Canvas()->TextWidth(FItems->Strings(i)) + 5);
    // Room for the scroll bar is added only when some rows don't fit. A widest text of 100 with a
    // 17 pixel bar gives 105 + 17 + 3 = 125, which FDropDownWidth may still cut down.
    if (FDropDownCount > 0 && count > FDropDownCount)
        w += GetSystemMetrics(SM_CXVSCROLL);
    w += 3;
    w = std::min(w, FDropDownWidth);
    // Under the edit, its right edge on the edit's; above it when the screen ends first.
    const TPoint origin = ClientToScreen(TPoint{0, 0});
    const QMargins m = NonClientMargins();
    const Integer left = origin.X - m.left(), top = origin.Y - m.top();
    const Integer gap = Ctl3D() ? 0 : 1;
    // On a screen 1080 high, a 3-D edit at 1000 with height 21 and a list of 122 would end at
    // 1143, so the list goes above, at 878.
    Integer y = top + Height() + gap;
    if (y + h > GetSystemMetrics(SM_CYSCREEN))
        y = top - h - gap;
    list->SetParent(this);
    list->SetBounds(left + Width() - w, y, w, h);
    const Integer index = ItemIndex();
    list->SetItemIndex(index);
    // Asks for the current value as the top row; SetTopIndex moves it up where too few rows
    // follow. When the text matches no item the index is -1, and both calls ignore it.
    list->SetTopIndex(index);
    list->SetVisible(true);
    Invalidate();
}

// Closes the list and, with Accept, takes its highlighted item as the text; without it the text
// stays as it is. Calling it with no open list does nothing, so the mouse, key and focus paths can
// each call it freely.
void TInplaceEdit::CloseUp(bool Accept) {
    if (!FDropDownList)
        return;
    // The list is closed before the value is taken: taking it may re-place the edit (a rebuild of the owner's
    // rows), which closes an open list again.
    TInplaceListbox *list = FDropDownList;
    FDropDownList = nullptr;
    const Integer picked = list->ItemIndex();
    list->SetVisible(false);
    // The list may be closing from inside one of its own handlers: the hidden list is freed by the next
    // drop-down or with the edit.
    delete FClosedList;
    FClosedList = list;
    if (GetCaptureControl() == this)
        SetCaptureControl(nullptr);
    if (Accept) {
        SetItemIndex(picked);
        SetModified(true);
    }
    Invalidate();
}

// Enter accepts and Escape cancels an open list, both leaving Key as it was so that the edit still
// sees it. Alt with Up or Down opens or closes the list and sets Key to 0, which tells WndProc to
// drop the message.
void TInplaceEdit::DoDropDownKeys(Word &Key, TShiftState Shift) {
    const bool alt = Shift.Contains(ssAlt);
    switch (Key) {
    case VK_RETURN:
        if (FDropDownList && !alt)
            CloseUp(true);
        break;
    case VK_ESCAPE:
        if (FDropDownList && !alt)
            CloseUp(false);
        break;
    case VK_UP:
    case VK_DOWN:
        if (alt) {
            if (FDropDownList)
                CloseUp(false);
            else
                DropDown();
            Key = 0;
        }
        break;
    default: break;
    }
}

// Sends captured mouse messages to the list when they belong to it and returns true when the edit
// must not handle them. Positions arrive relative to the edit and are converted through the screen
// to the list. Moves and releases outside the list return false, so the edit can still follow its
// own button.
bool TInplaceEdit::RouteMouseToList(TMessage &Message) {
    if (!FDropDownList || !FDropDownList->HandleAllocated())
        return false;
    const TPoint at{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    const TPoint local = FDropDownList->ScreenToClient(ClientToScreen(at));
    const bool inList = PtInRect(FDropDownList->ClientRect(), local);
    const TShiftState shift = KeysToShiftState(Word(Message.WParam));
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
        if (!inList)
            return false;
        FDropDownList->MouseMove(shift, local.X, local.Y);
        return true;
    case WM_LBUTTONUP:
        if (!inList)
            return false;
        FDropDownList->MouseUp(mbLeft, shift, local.X, local.Y);
        return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (inList)
            return true; // the release takes the value
        if (!PtInRect(TRect(0, 0, ClientWidth(), ClientHeight()), at) && !PointOnButton(at)) {
            // A press elsewhere closes the list; it is not the edit's.
            CloseUp(false);
            return true;
        }
        // A press on the edit or its button goes on to MouseDown, which closes the list itself if
        // the button was hit. Closing it here would make that same press open it again.
        return false;
    default: return false;
    }
}

// Fixes the order in which an open list and the edit see input: drop-down keys first, then the
// list, then the edit. Characters reach both, and the list looks up the match only after the edit
// has changed its text.
void TInplaceEdit::WndProc(TMessage &Message) {
    const Cardinal msg = Message.Msg;
    if (FButtonKind == ibkDropDown && (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_CHAR)) {
        Word key = Message.CharCode();
        if (msg != WM_CHAR)
            DoDropDownKeys(key, KeyDataToShiftState(Message.KeyData()));
        if (key == 0)
            return;
        if (FDropDownList) {
            FDropDownList->Perform(msg, Message.WParam, Message.LParam);
            // Arrow keys move the highlight and must not move the caret too. The message is tested
            // because character codes 37 to 40 are "%", "&", "'" and "(", which share their
            // numbers with the arrow keys and have to be typed.
            if (msg != WM_CHAR && key >= VK_LEFT && key <= VK_DOWN)
                return;
        }
    }
    if (msg == WM_LBUTTONDOWN) {
        // A press soon after a click on the owning grid is the second click of a double click.
        const Cardinal last = FLastGridClick;
        // Cleared on the first press, so one grid click can turn at most one press into a double
        // click. The unsigned difference stays right when the message time wraps round to zero.
        FLastGridClick = 0;
        if (last != 0 && GetMessageTime() - last <= GetDoubleClickTime())
            Message.Msg = WM_LBUTTONDBLCLK;
    }
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && RouteMouseToList(Message))
        return;
    TCustomEdit::WndProc(Message);
    if (msg == WM_CHAR && FDropDownList && Message.CharCode() >= 32)
        FDropDownList->TextTyped(Text());
}

void TInplaceEdit::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_KILLFOCUS:
        if (FDropDownList)
            CloseUp(false);
        break;
    case CM_CANCELMODE: {
        auto *sender = reinterpret_cast<TControl *>(M.LParam);
        // Activity in the edit or in the list itself is part of choosing a value; a cancel sent
        // for another control closes the list.
        if (FButtonKind == ibkDropDown && FDropDownList && sender != this && sender != FDropDownList)
            CloseUp(false);
        break;
    }
    case WM_CONTEXTMENU:
        if (!Focused() && CanFocus())
            SetFocus();
        break;
    case CM_ENTER:
        // With the left button down the focus came from a click, and selecting everything would
        // override the caret position the click sets.
        if (AutoSelect() && !(GetKeyState(VK_LBUTTON) < 0)) {
            SelectAll();
            Perform(EM_SCROLLCARET);
        }
        TWinControl::Dispatch(M);
        return;
    case CM_FONTCHANGED:
        TWinControl::Dispatch(M);
        // Height comes first, then the margins, since the button's rectangle is taken from the
        // edit's size.
        if (!(IsDesigning() && ComponentState().Contains(csLoading)))
            AdjustHeight();
        UpdateMargins();
        return;
    case WM_SETFONT:
        // The margins are set after the base class has taken the font, so that handling the font
        // can't undo them.
        TCustomEdit::Dispatch(M);
        Perform(EM_SETMARGINS, EC_LEFTMARGIN, 0);
        UpdateMargins();
        return;
    case CM_CTL3DCHANGED:
        TWinControl::Dispatch(M);
        if (BorderStyle() == bsSingle) {
            // The border belongs to the window's creation, so an existing window is made again
            // before the height is measured for the new look.
            if (HandleAllocated())
                RecreateWnd();
            AdjustHeight();
        }
        return;
    case WM_SETCURSOR:
        if (HandleAllocated() && LOWORD(std::uintptr_t(M.LParam)) == HTCLIENT) {
            // The button shares the window with the text, so the cursor is chosen by position: an
            // arrow over the button, the text cursor elsewhere.
            const TPoint p = ScreenToClient(Mouse()->CursorPos());
            // The edit's own cursor is the I-beam unless one is set.
            const TCursor own = Cursor() != crDefault ? Cursor() : crIBeam;
            Handle()->setCursor(CursorOf(PointOnButton(p) ? SmallInt(crArrow) : own));
            M.Result = 1;
            return;
        }
        break;
    default: break;
    }
    TCustomEdit::Dispatch(M);
}

void TInplaceEdit::KeyDown(Word &Key, TShiftState Shift) {
    TCustomEdit::KeyDown(Key, Shift);
    // Removes the character message that belongs to this Enter before the edit can receive it.
    if (Key == VK_RETURN && HandleAllocated())
        DiscardPendingChar(Handle());
    if (FButtonKind == ibkEllipsis && Key == VK_RETURN && Shift.Contains(ssCtrl))
        ButtonClick();
    else if (FButtonKind == ibkDropDown && !FDropDownList && (Key == VK_UP || Key == VK_DOWN)) {
        const Integer old = ItemIndex();
        // Steps through the values with the list closed. From -1, Down takes the first item, while
        // Up asks for -2 and is ignored. The flag is set only if the index really changed, so
        // pressing Down on the last item doesn't mark the edit as modified.
        SetItemIndex(old + (Key == VK_UP ? -1 : 1));
        if (ItemIndex() != old)
            SetModified(true);
    }
}

// Filters typing in numeric mode by changing Key, where 0 drops the character. Only typed
// characters pass through here; text set by code is not checked.
void TInplaceEdit::KeyPress(QChar &Key) {
    TCustomEdit::KeyPress(Key);
    if (!FNumericOnly || Key.isNull())
        return;
    const QString text = Text();
    const QChar sep = FormatSettings.DecimalSeparator;
    if (Key == u'.' || Key == u',') {
        // Point and comma both stand for the decimal separator of the current format settings, and
        // a second one is dropped.
        Key = text.contains(sep) ? QChar(0) : sep;
        return;
    }
    if (Key == u'-') {
        // Minus switches the sign wherever the caret is, and the caret keeps its place in the
        // digits: "12" with the caret at 2 becomes "-12" with it at 3, and back again. The key
        // itself is always dropped, so on empty text nothing happens.
        if (!text.isEmpty()) {
            const Integer caret = SelStart();
            if (text.startsWith(u'-')) {
                SetText(text.mid(1));
                SetSelStart(std::max<Integer>(0, caret - 1));
            } else {
                SetText(QStringLiteral("-") + text);
                SetSelStart(caret + 1);
            }
        }
        Key = QChar(0);
        return;
    }
    const ushort k = Key.unicode();
    if (!(Key >= u'0' && Key <= u'9') && k != 8 && k != 26 && k != 27)
        Key = QChar(0);
}

// A press on the button opens or closes the list at once, while the ellipsis waits for the release
// in MouseUp. With a list open the button isn't drawn as pressed, because this press closes it.
void TInplaceEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button == mbLeft && PointOnButton(TPoint{X, Y})) {
        if (!FDropDownList) {
            FButtonPressed = true;
            InvalidateButton();
        }
        if (FButtonKind == ibkDropDown) {
            if (FDropDownList)
                CloseUp(false);
            else
                DropDown();
        }
    }
    TCustomEdit::MouseDown(Button, Shift, X, Y);
}

void TInplaceEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    // Leaving the button cancels the press for good: coming back with the mouse still held does
    // not press it again, so the release then causes no click.
    if (FButtonPressed && !PointOnButton(TPoint{X, Y})) {
        FButtonPressed = false;
        InvalidateButton();
    }
    TCustomEdit::MouseMove(Shift, X, Y);
}

void TInplaceEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (FButtonPressed && PointOnButton(TPoint{X, Y})) {
        // Cleared before the click runs, so a handler that brings further mouse messages can't
        // trigger a second click.
        FButtonPressed = false;
        if (FButtonKind == ibkEllipsis)
            ButtonClick();
        InvalidateButton();
    }
    FButtonPressed = false;
    TCustomEdit::MouseUp(Button, Shift, X, Y);
}

// ---------------------------------------------------------------------------------------------------------------
// TInplaceListbox.

QV_CLASS_IMPL(TInplaceListbox)

TInplaceListbox::TInplaceListbox(TComponent *AOwner) : TCustomControl(AOwner) {
    // Null when the owner is not such an edit. The item count is then 0, and the methods that need
    // the edit check for it.
    FEdit = dynamic_cast<TInplaceEdit *>(AOwner);
    FVisible = false;
    FParentFont = false;
    FParentColor = false;
    FControlStyle.Include(csOpaque);
}

void TInplaceListbox::CreateParams(TCreateParams &Params) {
    TCustomControl::CreateParams(Params);
    // Replaces the base class's style instead of adding to it: the list is a popup window of its
    // own, which lets it reach beyond the edit and its form.
    Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    if (IsRightToLeft())
        Params.ExStyle |= WS_EX_RTLREADING;
    Params.WindowClassStyle |= CS_SAVEBITS;
}

void TInplaceListbox::CreateWnd() {
    TCustomControl::CreateWnd();
    UpdateScrollBar();
}

Integer TInplaceListbox::ItemCount() const { return FEdit ? FEdit->Items()->Count() : 0; }

// A drop-down count that is not positive shows every value, as the list's height does.
Integer TInplaceListbox::VisibleItemCount() const {
    if (!FEdit)
        return 0;
    return FEdit->DropDownCount() > 0 ? std::min(ItemCount(), FEdit->DropDownCount()) : ItemCount();
}

Integer TInplaceListbox::ItemHeight() {
    if (FEdit && FEdit->ListItemHeightHook)
        return FEdit->ListItemHeightHook(Canvas());
    return Canvas()->TextHeight(QStringLiteral("W")) + 2;
}

// Gives a row's place relative to the top row, or an empty rectangle when it isn't shown. One
// index past the full rows is let through, for a row that is only partly visible at the bottom;
// ItemAt allows the same extra row.
TRect TInplaceListbox::ItemRect(Integer Index) {
    if (Index < FTopIndex || Index > FTopIndex + VisibleItemCount())
        return TRect();
    const Integer h = ItemHeight();
    const Integer top = (Index - FTopIndex) * h;
    return TRect(0, top, ClientWidth(), top + h);
}

Integer TInplaceListbox::ItemAt(const TPoint &P) {
    const Integer last = std::min(ItemCount() - 1, FTopIndex + VisibleItemCount());
    for (Integer i = FTopIndex; i <= last; ++i)
        if (PtInRect(ItemRect(i), P))
            return i;
    return -1;
}

void TInplaceListbox::InvalidateItem(Integer Index) {
    if (!HandleAllocated())
        return;
    const TRect r = ItemRect(Index);
    if (!IsRectEmpty(r))
        InvalidateRect(Handle(), &r, false);
}

// Moves the highlight and scrolls only as far as needed. If the new row is in view, just the old
// and new rows are repainted. With 8 rows from 0, index 8 makes the top row 1. Indexes out of
// range are ignored, so the arrow keys stop at both ends.
void TInplaceListbox::SetItemIndex(Integer Index) {
    if (Index < 0 || Index >= ItemCount() || Index == FItemIndex)
        return;
    const Integer old = FItemIndex;
    FItemIndex = Index;
    if (Index >= FTopIndex && Index < FTopIndex + VisibleItemCount()) {
        InvalidateItem(old);
        InvalidateItem(Index);
    } else if (Index < FTopIndex) {
        SetTopIndex(Index);
    } else {
        SetTopIndex(Index - VisibleItemCount() + 1);
    }
}

void TInplaceListbox::SetTopIndex(Integer Index) {
    if (Index == FTopIndex || Index < 0 || Index > ItemCount())
        return;
    // Keeps the last page full: with 20 items and 8 rows the top row is at most 12. A list shorter
    // than its page stays at 0.
    FTopIndex = std::max<Integer>(0, std::min(Index, ItemCount() - VisibleItemCount()));
    UpdateScrollBar();
    Invalidate();
}

void TInplaceListbox::UpdateScrollBar() {
    if (!HandleAllocated())
        return;
    TScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range ends at the last item and the page is the number of rows, so the highest position
    // is nMax - nPage + 1, for 20 items and 8 rows 19 - 8 + 1 = 12. The scroll handling in
    // Dispatch uses the same sum.
    si.nMax = ItemCount() - 1;
    si.nPage = Cardinal(std::max<Integer>(0, VisibleItemCount()));
    si.nPos = FTopIndex;
    SetScrollInfo(Handle(), SB_VERT, si, true);
}

// Moves the highlight to the first item that begins with the text, ignoring case. Without a match,
// or with empty text, the highlight stays where it was; the edit's text is not completed.
void TInplaceListbox::TextTyped(const QString &Text) {
    FTypedText = Text;
    if (Text.isEmpty() || !FEdit)
        return;
    for (Integer i = 0; i < ItemCount(); ++i)
        if (FEdit->Items()->Strings(i).startsWith(Text, Qt::CaseInsensitive)) {
            SetItemIndex(i);
            return;
        }
}

void TInplaceListbox::Dispatch(TMessage &M) {
    if (M.Msg == WM_VSCROLL) {
        TScrollInfo si;
        si.fMask = SIF_ALL;
        if (HandleAllocated())
            GetScrollInfo(Handle(), SB_VERT, si);
        const Integer page = Integer(si.nPage);
        Integer pos = si.nPos;
        switch (M.WParamLo()) {
        case SB_LINEUP: pos = std::max(si.nMin, pos - 1); break;
        case SB_LINEDOWN: pos = std::min(si.nMax - VisibleItemCount() + 1, pos + 1); break;
        case SB_PAGEUP: pos = std::max(si.nMin, pos - page); break;
        case SB_PAGEDOWN: pos = std::min(si.nMax - page + 1, pos + page); break;
        case SB_THUMBTRACK: pos = si.nTrackPos; break;
        default: break;
        }
        // Sets the top row directly, as the cases above have already limited the line and page
        // steps to the range. Scrolling leaves the highlighted item unchanged, even if it moves
        // out of view.
        if (pos != FTopIndex && pos >= 0) {
            FTopIndex = pos;
            UpdateScrollBar();
            Invalidate();
        }
        M.Result = 0;
        return;
    }
    TCustomControl::Dispatch(M);
}

void TInplaceListbox::KeyDown(Word &Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    if (Key == VK_UP)
        SetItemIndex(FItemIndex - 1);
    else if (Key == VK_DOWN)
        SetItemIndex(FItemIndex + 1);
}

void TInplaceListbox::KeyPress(QChar &Key) {
    TCustomControl::KeyPress(Key);
    // Printable characters are the edit's to type; the list only follows (TextTyped).
    if (Key.unicode() >= 32)
        Key = QChar(0);
}

void TInplaceListbox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    const Integer i = ItemAt(TPoint{X, Y});
    if (i >= 0 && i != FItemIndex)
        SetItemIndex(i);
    TCustomControl::MouseMove(Shift, X, Y);
}

void TInplaceListbox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // The base class goes first, because CloseUp hides this list and takes it from the edit. The
    // object itself survives the call, as the edit keeps it as the closed list.
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (FEdit)
        FEdit->CloseUp(true);
}

void TInplaceListbox::Paint() {
    TCanvas *c = Canvas();
    c->Font()->Assign(Font());
    const Integer h = ItemHeight();
    const Integer cw = ClientWidth(), ch = ClientHeight();
    Integer y = 0;
    // Starts at the top row and stops at the lower edge, so a partly visible last row is drawn as
    // well. Without an edit the count is 0 and the loop, which uses FEdit unchecked, does not run.
    for (Integer i = FTopIndex; i < ItemCount() && y < ch; ++i, y += h) {
        const TRect r(1, y, cw - 1, y + h);
        const bool selected = i == FItemIndex;
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(selected ? clHighlight : Color());
        c->Font()->SetColor(selected ? clHighlightText : Font()->Color());
        const QString text = FEdit->Items()->Strings(i);
        if (FEdit->PaintListItemHook) {
            FEdit->PaintListItemHook(i, text, r, c, selected);
        } else {
            c->FillRect(r);
            c->TextRect(r, r.Left + 1, r.Top, text);
        }
    }
    // What the items leave: the list's colour.
    c->Brush()->SetColor(Color());
    // The rows leave one pixel free on each side. The list is declared opaque, so these columns
    // and the space under the last row have to be filled here.
    c->FillRect(TRect(0, 0, 1, ch));
    c->FillRect(TRect(cw - 1, 0, cw, ch));
    if (y < ch)
        c->FillRect(TRect(1, y, cw - 1, ch));
}

// ---------------------------------------------------------------------------------------------------------------

void DiscardPendingChar(HWND Window) {
    TMsg m;
    // PeekMessage can return WM_QUIT even when the filter asks only for WM_CHAR, and it has then
    // been taken from the queue. It is posted again with its exit code, or the application would
    // miss its request to end.
    if (Window && PeekMessage(m, Window, WM_CHAR, WM_CHAR, PM_REMOVE) && m.message == WM_QUIT)
        PostQuitMessage(Integer(m.wParam));
}

} // namespace Inspect
