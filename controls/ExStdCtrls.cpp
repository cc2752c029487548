/*
 * Puts a push or drop-down button inside an edit box, and offers number-only input both there and
 * in a plainer edit. While the list is open the edit holds the mouse capture, so it sees keys and
 * mouse events first and hands on those meant for the list; the list reports a choice back through
 * its owner. No item index is stored: the text is the state, and the index is looked up from it.
 * FDropList marks an open list, FClosedList a hidden one waiting to be deleted, and the two must
 * change in step.
 */
#include "controls/ExStdCtrls.h"

#include "platform/classes/Filer.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <algorithm>

namespace ExStdCtrls {

// ---------------------------------------------------------------------------------------------------------------
// Shared pieces.

void FilterNumericKey(TCustomEdit *Edit, QChar &Key) {
    // Works by changing Key in place, where QChar(0) means the key is dropped. Both '.' and ','
    // become the locale's separator, unless the text already has one.
    const QString text = Edit->Text();
    const QChar sep = FormatSettings.DecimalSeparator;
    if (Key == u'.' || Key == u',') {
        Key = text.contains(sep) ? QChar(0) : sep;
        return;
    }
    // A minus toggles the sign wherever the caret stands and takes the caret along: 12 with the
    // caret at 2 becomes -12 with it at 3. The key is then dropped, since the text is already
    // changed.
    if (Key == u'-' && !text.isEmpty()) {
        const Integer start = Edit->SelStart();
        if (text.startsWith(u'-')) {
            Edit->SetText(text.mid(1));
            Edit->SetSelStart(std::max<Integer>(0, start - 1));
        } else {
            Edit->SetText(QStringLiteral("-") + text);
            Edit->SetSelStart(start + 1);
        }
        Edit->SetModified(true);
        Key = QChar(0);
        return;
    }
    if (!(Key >= u'0' && Key <= u'9') && Key != QChar(8))
        Key = QChar(0);
}

// Judges the pasted text against what remains once the selection is replaced. Where the separator
// is a point and 1.5 is fully selected, 2.7 is allowed; with nothing selected its point would be
// the second, and the paste is refused. Empty text passes, a minus sign does not.
bool NumericPasteAllowed(TCustomEdit *Edit, const QString &Text) {
    const QChar sep = FormatSettings.DecimalSeparator;
    QString rest = Edit->Text();
    rest.remove(Edit->SelStart(), Edit->SelLength());
    bool haveSep = rest.contains(sep);
    for (QChar c : Text) {
        if (c >= u'0' && c <= u'9')
            continue;
        if ((c == u'.' || c == u',' || c == sep) && !haveSep) {
            haveSep = true;
            continue;
        }
        return false;
    }
    return true;
}

void PaintFlatFrame(TWinControl *Edit, TCanvas *Canvas) {
    Canvas->Brush()->SetColor(TColor(0x464646));
    Canvas->FrameRect(Edit->ClientRect());
}

void PaintEditButton(TCanvas *C, const TRect &R, bool Down, TColor Face, bool Ctl3D, bool Combo) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Down ? clSilver : Face);
    C->FillRect(TRect(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2));
    C->Brush()->SetColor(Down ? clGray : Ctl3D ? TColor(0xB99D7F) : clBlack);
    C->FrameRect(R);
    if (Combo) {
        // The arrow is centred as a shape 8 wide and 5 high: in a button 18 wide it starts 5
        // pixels in.
        const Integer x0 = R.Left + (R.Right - R.Left - 8) / 2;
        const Integer y0 = R.Top + (R.Bottom - R.Top - 5) / 2;
        auto line = [&](TColor c, std::initializer_list<TPoint> pts) {
            C->Pen()->SetColor(c);
            C->Pen()->SetWidth(1);
            C->Pen()->SetStyle(psSolid);
            C->Polyline(std::vector<TPoint>(pts));
        };
        line(clNavy, {{x0, y0}, {x0 + 4, y0 + 4}, {x0 + 9, y0 - 1}});
        line(clAqua, {{x0 + 1, y0}, {x0 + 4, y0 + 3}, {x0 + 8, y0 - 1}});
        line(clNavy, {{x0 + 1, y0 - 1}, {x0 + 4, y0 + 2}, {x0 + 8, y0 - 2}});
        return;
    }
    // The dots grow with the button: 18 wide gives d = 2 and squares at 4, 8 and 12. A pressed
    // button shifts them one pixel right and down.
    const Integer d = std::max<Integer>(1, (R.Right - R.Left) >> 3);
    const Integer p = Down ? 1 : 0;
    const Integer cx = R.Left + ((R.Right - R.Left) >> 1) - 1 + p;
    const Integer cy = R.Top + ((R.Bottom - R.Top) >> 1) - 1 + p;
    C->Brush()->SetColor(clBlack);
    for (Integer x : {cx - 2 * d, cx, cx + 2 * d})
        C->FillRect(TRect(x, cy, x + d, cy + d));
}

// ---------------------------------------------------------------------------------------------------------------
// TPopupListbox.

QV_CLASS_IMPL(TPopupListbox)

TPopupListbox::TPopupListbox(TComponent *AOwner) : TCustomListBox(AOwner) { SetPopupMode(true); }

void TPopupListbox::CreateParams(TCreateParams &Params) {
    TCustomListBox::CreateParams(Params);
    Params.Style |= WS_BORDER;
    // Replaces the inherited extended style. WS_EX_NOACTIVATE keeps a click on the list from
    // activating it, which would cost the edit its focus and so close the list.
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    if (IsRightToLeft())
        Params.ExStyle |= WS_EX_RTLREADING;
    Params.WindowClassStyle |= CS_SAVEBITS;
}

// The printable key itself is not searched for: the first entry that begins with the owner's text
// is selected, in any letter case. Empty text matches entry 0, and no match leaves the selection
// alone.
void TPopupListbox::KeyPress(QChar &Key) {
    if (Key.unicode() >= 32) {
        if (auto *owner = dynamic_cast<TWinControl *>(Owner()))
            FTypedText = owner->Text();
        for (Integer i = 0; i < Items()->Count(); ++i)
            if (Items()->Strings(i).startsWith(FTypedText, Qt::CaseInsensitive)) {
                SetItemIndex(i);
                break;
            }
        Key = QChar(0);
        return;
    }
    TCustomListBox::KeyPress(Key);
}

// The selection follows the pointer, so MouseUp need not work out which entry was hit.
void TPopupListbox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    const Integer i = ItemAtPos(TPoint{X, Y}, true);
    if (i >= 0 && i != ItemIndex())
        SetItemIndex(i);
    TCustomListBox::MouseMove(Shift, X, Y);
}

void TPopupListbox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomListBox::MouseUp(Button, Shift, X, Y);
    CloseOwner(true);
}

void TPopupListbox::CloseOwner(bool Accept) {
    if (auto *owner = dynamic_cast<TCustButtonEdit *>(Owner()))
        owner->CloseUp(Accept);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustButtonEdit.

QV_CLASS_IMPL(TCustButtonEdit)
QV_PUBLISHED(TButtonEdit) {
    // Each name in TOwnProps comes with a lambda that publishes it. The lambdas capture P by
    // reference, so they must not outlive this function.
    PublishCommon(P,
                  "Anchors BiDiMode Color Constraints Ctl3D DragCursor DragKind DragMode Enabled Font ImeMode "
                  "ImeName ParentBiDiMode ParentColor ParentCtl3D ParentFont ParentShowHint PopupMenu ShowHint "
                  "TabOrder Text Visible OnClick OnContextPopup OnDblClick " QV_COMMON_DRAG " " QV_COMMON_KEYS
                  " " QV_COMMON_MOUSE,
                  clWindow,
                  TOwnProps{
                      {"AutoSelect", [&] { P.Bool("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect, true); }},
                      {"AutoSize", [&] { P.Bool("AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize, true); }},
                      {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle); }},
                      {"CharCase", [&] { P.Enum("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase, ecNormal); }},
                      {"HideSelection", [&] { P.Bool("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection, true); }},
                      {"MaxLength", [&] { P.Int("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength, 0); }},
                      {"OEMConvert", [&] { P.Bool("OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert, false); }},
                      {"PasswordChar", [&] { P.Prop("PasswordChar", TypeInfo_Char(), &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar).Default(0); }},
                      {"ReadOnly", [&] { P.Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly, false); }},
                      {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
                      {"OnChange", [&] { P.Event("OnChange", &TCustomEdit::OnChange); }},
                  },
                  false);
    // The own properties have no stored default: they are always written.
    P.Bool("OnlyNum", &TCustButtonEdit::OnlyNum, &TCustButtonEdit::SetOnlyNum);
    P.Event("OnEditButtonClick", &TCustButtonEdit::OnEditButtonClick);
    P.Int("ItemIndex", &TCustButtonEdit::ItemIndex, &TCustButtonEdit::SetItemIndex);
    P.Object("Items", &TCustButtonEdit::Items, &TCustButtonEdit::SetItems);
    P.Enum("EditStyle", &TCustButtonEdit::EditStyle, &TCustButtonEdit::SetEditStyle);
    P.Int("DropDownRows", &TCustButtonEdit::DropDownRows, &TCustButtonEdit::SetDropDownRows);
    P.Ord("ButtonColor", TypeInfo_TColor(), &TCustButtonEdit::ButtonColor, &TCustButtonEdit::SetButtonColor);
    P.Event("OnCloseUp", &TCustButtonEdit::OnCloseUp);
}

TCustButtonEdit::TCustButtonEdit(TComponent *AOwner) : TCustomEdit(AOwner), FItems(std::make_unique<TStringList>()) {
    FWidth = 121;
    FHeight = 25;
}

// Capture still held here would leave a pointer to a destroyed control behind.
TCustButtonEdit::~TCustButtonEdit() {
    if (GetCaptureControl() == this)
        SetCaptureControl(nullptr);
    FItems->Clear();
}

void TCustButtonEdit::SetEditStyle(TEditStyle v) {
    if (v == FEditStyle)
        return;
    FEditStyle = v;
    Invalidate();
}

void TCustButtonEdit::SetItems(TStrings *v) { FItems->Assign(v); }

void TCustButtonEdit::SetButtonColor(TColor v) {
    if (v == FButtonColor)
        return;
    FButtonColor = v;
    Invalidate();
}

// The text is compared with the entries in turn, ignoring case, so of two equal entries the first
// is reported; text that matches none gives -1.
Integer TCustButtonEdit::GetItemIndex() const {
    const QString t = Text();
    for (Integer i = 0; i < FItems->Count(); ++i)
        if (FItems->Strings(i).compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An index out of range changes nothing, which is what stops the arrow keys at either end of the
// list.
void TCustButtonEdit::SetItemIndex(Integer Value) {
    if (Value < 0 || Value >= FItems->Count())
        return;
    SetText(FItems->Strings(Value));
    SelectAll();
}

// With a 17-pixel scroll bar width and a 121 by 25 edit, the 3-D look gives 99..117 by 0..21 and
// the flat look 104..121 by 0..25. Painting, hit tests and the text margin all take the button
// from here, so they agree.
TRect EditButtonRect(const TWinControl *Edit) {
    const Integer cx = GetSystemMetrics(SM_CXVSCROLL);
    if (Edit->Ctl3D())
        return TRect(Edit->Width() - cx - 5, 0, Edit->Width() - 4, Edit->Height() - 4);
    return TRect(Edit->Width() - cx, 0, Edit->Width(), Edit->Height());
}

void InvalidateEditButton(TWinControl *Edit) {
    if (Edit->HandleAllocated()) {
        const TRect r = EditButtonRect(Edit);
        InvalidateRect(Edit->Handle(), &r, false);
    }
}

// EM_SETMARGINS takes the right margin in the high word. It equals the button's width, so typed
// text ends before the button.
void ApplyEditButtonMargin(TWinControl *Edit) {
    if (!Edit->HandleAllocated())
        return;
    const TRect r = EditButtonRect(Edit);
    Edit->Perform(EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, Word(r.Right - r.Left)));
}

TRect TCustButtonEdit::GetButtonRect() const { return EditButtonRect(this); }

bool TCustButtonEdit::PointInButton(TPoint P) const { return PtInRect(GetButtonRect(), P); }

void TCustButtonEdit::InvalidateButton() { InvalidateEditButton(this); }

void TCustButtonEdit::ApplyButtonMargin() { ApplyEditButtonMargin(this); }

// The margin belongs to the window, so each newly created one needs it set again.
void TCustButtonEdit::CreateWnd() {
    TCustomEdit::CreateWnd();
    ApplyButtonMargin();
}

void TCustButtonEdit::EditButtonClick() { OnEditButtonClick(this); }

// Builds a new list each time, then sizes, places and at last shows it. A list already open is
// left as it is.
void TCustButtonEdit::DropDown() {
    if (FDropList)
        return;
    delete FClosedList;
    FClosedList = nullptr;
    // With the capture, mouse events outside the edit arrive here too, and RouteMouseToList can
    // pass them to the list or close it.
    SetCaptureControl(this);
    FDropList = new TPopupListbox(this);
    FDropList->SetWidth(Width());
    FDropList->SetColor(Color());
    FDropList->SetFont(Font());
    // No parent control: the window floats on its own (a parent would take it among its children).
    FDropList->Items()->Assign(FItems.get());
    FDropList->HandleNeeded(); // rows are measured on the window, in the list's font
    const Integer ih = FDropList->ItemHeight();
    const Integer count = FItems->Count();
    // With FDropDownRows at 8, 20 entries show 8 rows and 5 entries show 5; a limit of 0 or less
    // shows them all.
    const Integer rows = FDropDownRows > 0 && count >= FDropDownRows ? FDropDownRows : count;
    FDropList->SetHeight(ih * rows + 2);
    FDropList->SetItemIndex(Text().isEmpty() ? -1 : GetItemIndex());
    Integer widest = 0;
    for (Integer i = 0; i < count; ++i)
        widest = std::max(widest, FDropList->Canvas()->TextWidth(FItems->Strings(i)));
    if (widest > FDropList->ClientWidth())
        FDropList->SetClientWidth(widest);
    const TPoint p = Parent() ? Parent()->ClientToScreen(TPoint{Left(), Top()}) : TPoint{Left(), Top()};
    Integer y = p.Y + Height() + (Ctl3D() ? 0 : 1);
    // A list that would run past the bottom of the screen opens above the edit instead.
    if (y + FDropList->Height() > GetSystemMetrics(SM_CYSCREEN))
        y = p.Y - FDropList->Height() - (Ctl3D() ? 0 : 1);
    FDropList->SetBounds(p.X, y, FDropList->Width(), FDropList->Height());
    FDropList->SetVisible(true);
    Invalidate();
}

void TCustButtonEdit::CloseUp(bool Accept) {
    if (!FDropList)
        return;
    if (Accept) {
        SetItemIndex(FDropList->ItemIndex());
        SetModified(true);
    }
    TPopupListbox *list = FDropList;
    // Cleared before the list is hidden: should hiding it lead back here, the second call finds
    // nothing open and returns.
    FDropList = nullptr;
    list->SetVisible(false);
    // The list may be closing from inside its own mouse handler: the hidden window is freed by the next drop-down
    // (or with the edit), never under its own feet.
    delete FClosedList;
    FClosedList = list;
    if (GetCaptureControl() == this)
        SetCaptureControl(nullptr);
    OnCloseUp(this);
}

// Return accepts the list's entry and Escape leaves the text as it was; Alt with up or down opens
// a closed list, or closes an open one without accepting.
void TCustButtonEdit::DoDropDownKeys(Word Key, TShiftState Shift) {
    const bool alt = Shift.Contains(ssAlt);
    if (Key == VK_RETURN && FDropList && !alt)
        CloseUp(true);
    else if (Key == VK_ESCAPE && FDropList && !alt)
        CloseUp(false);
    else if ((Key == VK_UP || Key == VK_DOWN) && alt) {
        if (FDropList)
            CloseUp(false);
        else
            DropDown();
    }
}

// True means the message is used up and the edit must not see it. Because of the capture,
// positions arrive in the edit's coordinates, possibly negative, and go by way of the screen into
// the list's.
bool TCustButtonEdit::RouteMouseToList(TMessage &Message) {
    if (!FDropList || !FDropList->HandleAllocated())
        return false;
    const TPoint screen = ClientToScreen(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
    const TPoint local = FDropList->ScreenToClient(screen);
    const TRect edit = TRect(0, 0, ClientWidth(), ClientHeight());
    const bool inList = PtInRect(FDropList->ClientRect(), local);
    const TShiftState shift = KeysToShiftState(Word(Message.WParam));
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
        if (inList) {
            FDropList->MouseMove(shift, local.X, local.Y);
            return true;
        }
        return false;
    case WM_LBUTTONUP:
        if (inList) {
            FDropList->MouseUp(mbLeft, shift, local.X, local.Y);
            return true;
        }
        return false;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (inList)
            return true; // the release picks the entry
        if (!PtInRect(edit, TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)})) {
            // A press outside edit and list: the list goes, and the press is not the edit's.
            CloseUp(false);
            return true;
        }
        return false;
    default: return false;
    }
}

void TCustButtonEdit::WndProc(TMessage &Message) {
    // Keys reach the drop-down code ahead of the edit. While the list is open, plain keys go to it
    // as well; arrow keys then stop here, so the caret stays put, and other keys go on to the
    // edit.
    if (FEditStyle == esCombo &&
        (Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN || Message.Msg == WM_CHAR)) {
        const Word key = Message.CharCode();
        DoDropDownKeys(key, KeyDataToShiftState(Message.KeyData()));
        if (key != 0 && FDropList) {
            // A list box does nothing with system keys (Alt+arrows): only plain keys move its selection.
            if (Message.Msg != WM_SYSKEYDOWN)
                FDropList->Perform(Message.Msg, Message.WParam, Message.LParam);
            if ((Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN) &&
                (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN))
                return;
        }
    }
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && RouteMouseToList(Message))
        return;
    TCustomEdit::WndProc(Message);
}

void TCustButtonEdit::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_KILLFOCUS:
        if (FDropList)
            CloseUp(false);
        break;
    case CM_CANCELMODE: {
        // The notice names the control that caused it. One from the edit or its list must not
        // close the list, or a click on an entry could be lost.
        auto *sender = reinterpret_cast<TControl *>(M.LParam);
        // Only an open list closes; a notice with nothing open changes nothing.
        if (FEditStyle == esCombo && FDropList && sender != this && sender != FDropList)
            CloseUp(false);
        break;
    }
    case CM_ENTER:
        // A negative GetKeyState means the left button is down: the click then places the caret,
        // and selecting everything would work against it.
        if (AutoSelect() && !(GetKeyState(VK_LBUTTON) < 0)) {
            SelectAll();
            Perform(EM_SCROLLCARET);
        }
        TWinControl::Dispatch(M);
        return;
    case CM_FONTCHANGED:
    case WM_SETFONT:
    case CM_CTL3DCHANGED:
        // The inherited handling goes first, because a new font can reset the margins. A switch of
        // Ctl3D changes the button's width: 18 against 17 with a 17-pixel scroll bar.
        TCustomEdit::Dispatch(M);
        // The right margin stays reserved for the button whatever the font.
        ApplyButtonMargin();
        return;
    case WM_SETCURSOR:
        // Over the button an arrow replaces the text cursor. Result 1 reports the cursor as set,
        // and the return keeps the inherited code from changing it again.
        if (HandleAllocated() && LOWORD(std::uintptr_t(M.LParam)) == HTCLIENT) {
            const TPoint p = ScreenToClient(Mouse()->CursorPos());
            SetWindowCursor(Handle(), PointInButton(p) ? crArrow : crIBeam);
            M.Result = 1;
            return;
        }
        break;
    default: break;
    }
    TCustomEdit::Dispatch(M);
}

void TCustButtonEdit::DefaultHandler(TMessage &M) {
    // KeyPress filters typed keys but not pasted text, hence this second check. One character that
    // does not fit refuses the whole paste.
    if (FOnlyNum && M.Msg == WM_PASTE && !ReadOnly() && !NumericPasteAllowed(this, Clipboard()->AsText()))
        return;
    TCustomEdit::DefaultHandler(M);
}

void TCustButtonEdit::PaintWindow(QPainter *Painter, const QRect &Clip) {
    TCanvas c;
    c.BeginPaint(Painter, Clip);
    if (!Ctl3D())
        PaintFlatFrame(this, &c);
    PaintEditButton(&c, GetButtonRect(), FButtonDown, FButtonColor, Ctl3D(), FEditStyle == esCombo);
    c.EndPaint();
}

void TCustButtonEdit::KeyDown(Word &Key, TShiftState Shift) {
    TCustomEdit::KeyDown(Key, Shift);
    // The WM_CHAR that follows Return is taken off the queue, so KeyPress does not get it.
    if (Key == VK_RETURN && HandleAllocated())
        KillMessage(Handle(), WM_CHAR);
    if (FEditStyle == esCombo) {
        // Alt+arrows open and close the list; stepping after a close would change the text it kept.
        if (!FDropList && (Key == VK_UP || Key == VK_DOWN) && !Shift.Contains(ssAlt)) {
            // From -1, down selects entry 0, while up asks for -2, which SetItemIndex ignores. The
            // index is read again so that Modified is set just for a step that took effect.
            const Integer old = GetItemIndex();
            SetItemIndex(old + (Key == VK_UP ? -1 : 1));
            if (GetItemIndex() != old)
                SetModified(true);
        }
    } else if (Shift == TShiftState{ssCtrl}) {
        // Shift must be exactly Ctrl here, so Ctrl+Shift+Delete does not empty the text.
        if (Key == VK_RETURN)
            EditButtonClick();
        else if (Key == VK_DELETE)
            SetText(QString());
    }
}

void TCustButtonEdit::KeyPress(QChar &Key) {
    // The filter runs first, so the inherited handler gets the key as changed or dropped.
    if (FOnlyNum)
        FilterNumericKey(this, Key);
    TCustomEdit::KeyPress(Key);
}

// A left press on the button is used up here, without the inherited handler. In combo style it
// opens or closes the list at once, whereas esButton waits for MouseUp.
void TCustButtonEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button == mbLeft && PointInButton(TPoint{X, Y})) {
        if (!FDropList) {
            FButtonDown = true;
            InvalidateButton();
        }
        if (FEditStyle == esCombo) {
            if (FDropList)
                CloseUp(false);
            else
                DropDown();
        }
        return;
    }
    TCustomEdit::MouseDown(Button, Shift, X, Y);
}

// Leaving the button releases it, and coming back does not press it again, so that release fires
// no click.
void TCustButtonEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    if (FButtonDown && !PointInButton(TPoint{X, Y})) {
        FButtonDown = false;
        InvalidateButton();
    }
    TCustomEdit::MouseMove(Shift, X, Y);
}

void TCustButtonEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // A click needs both press and release on the button. It fires before FButtonDown is cleared,
    // so the button still counts as pressed while the handler runs.
    if (FButtonDown && PointInButton(TPoint{X, Y})) {
        if (FEditStyle == esButton)
            EditButtonClick();
        FButtonDown = false;
        InvalidateButton();
    }
    FButtonDown = false;
    TCustomEdit::MouseUp(Button, Shift, X, Y);
}

} // namespace ExStdCtrls

// ---------------------------------------------------------------------------------------------------------------
// TExEdit.

QV_PUBLISHED(TExEdit) {
    P.Bool("OnlyNum", &TExEdit::OnlyNum, &TExEdit::SetOnlyNum);
    P.Bool("Password", &TExEdit::Password, &TExEdit::SetPassword);
}

// The mask is a PasswordChar of '*'; character 0 shows the text again. An unchanged value leaves
// the present PasswordChar alone.
void TExEdit::SetPassword(bool v) {
    if (v != FPassword)
        SetPasswordChar(v ? QChar(u'*') : QChar(0));
    FPassword = v;
}

// OnKeyPress runs first and can change Key, then Return is dropped, and the number filter sees
// what remains. In TCustButtonEdit the filter comes before the inherited handler instead.
void TExEdit::KeyPress(QChar &Key) {
    if (!IsDesigning())
        OnKeyPress(this, Key);
    if (Key == QChar(13))
        Key = QChar(0);
    if (FOnlyNum && !Key.isNull())
        ExStdCtrls::FilterNumericKey(this, Key);
}

// A read-only edit goes straight to the inherited handler, without the clipboard being read.
void TExEdit::DefaultHandler(TMessage &M) {
    if (FOnlyNum && M.Msg == WM_PASTE && !ReadOnly() &&
        !ExStdCtrls::NumericPasteAllowed(this, Clipboard()->AsText()))
        return;
    TEdit::DefaultHandler(M);
}

// Just the flat look needs a frame drawn here; with Ctl3D set nothing is added.
void TExEdit::PaintWindow(QPainter *Painter, const QRect &Clip) {
    if (Ctl3D())
        return;
    TCanvas c;
    c.BeginPaint(Painter, Clip);
    ExStdCtrls::PaintFlatFrame(this, &c);
    c.EndPaint();
}

// The static flag makes repeated calls harmless: the classes are registered on the first one.
void RegisterExStdCtrlsClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TExEdit::ClassInfo(), TButtonEdit::ClassInfo()});
}
