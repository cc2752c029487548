/*
 * Adds to a data-bound edit a button at its edge, which either calls a handler or, in the esCombo
 * style, drops down a list of items. The list is a floating window without focus: the edit keeps
 * keyboard and mouse capture, and WndProc passes keys and mouse messages on to it. FDropList is
 * non-null exactly while the list is open, and most methods decide by it. DropDown and CloseUp are
 * the pair that change this state; an accepted choice goes through SetItemIndex, which puts the
 * dataset in edit mode before the text changes.
 */
#include "controls/ExDBCtrls.h"

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <algorithm>

namespace ExDBCtrls {

QV_CLASS_IMPL(TPopupListbox)

void TPopupListbox::CloseOwner(bool Accept) {
    // DropDown makes the list with the edit as its owner, which is how the list finds its way
    // back; another kind of owner is ignored.
    if (auto *owner = dynamic_cast<::TButtonDBEdit *>(Owner()))
        owner->CloseUp(Accept);
}

} // namespace ExDBCtrls

// ---------------------------------------------------------------------------------------------------------------
// TExDBEdit.

QV_CLASS_IMPL(TExDBEdit)

void TExDBEdit::KeyPress(QChar &Key) {
    if (Key == QChar(13)) {
        // Enter is the handler's, never the text's nor the link's.
        if (!IsDesigning())
            OnKeyPress(this, Key);
        Key = QChar(0);
        return;
    }
    TDBEdit::KeyPress(Key);
}

void TExDBEdit::PaintWindow(QPainter *Painter, const QRect &Clip) {
    // Only the flat look needs a frame drawn here.
    if (Ctl3D())
        return;
    TCanvas c;
    c.BeginPaint(Painter, Clip);
    ExStdCtrls::PaintFlatFrame(this, &c);
    c.EndPaint();
}

// ---------------------------------------------------------------------------------------------------------------
// TButtonDBEdit.

QV_PUBLISHED(TButtonDBEdit) {
    P.Event("OnEditButtonClick", &TButtonDBEdit::OnEditButtonClick);
    P.Ord("ButtonColor", TypeInfo_TColor(), &TButtonDBEdit::ButtonColor, &TButtonDBEdit::SetButtonColor);
    P.Enum("EditStyle", &TButtonDBEdit::EditStyle, &TButtonDBEdit::SetEditStyle);
    P.Object("Items", &TButtonDBEdit::Items, &TButtonDBEdit::SetItems);
    P.Int("ItemIndex", &TButtonDBEdit::ItemIndex, &TButtonDBEdit::SetItemIndex);
    P.Int("DropDownRows", &TButtonDBEdit::DropDownRows, &TButtonDBEdit::SetDropDownRows);
}

TButtonDBEdit::TButtonDBEdit(TComponent *AOwner) : TExDBEdit(AOwner), FItems(std::make_unique<TStringList>()) {}

TButtonDBEdit::~TButtonDBEdit() {
    // A capture left behind would go on pointing at a destroyed control.
    if (GetCaptureControl() == this)
        SetCaptureControl(nullptr);
    FItems->Clear();
}

void TButtonDBEdit::SetEditStyle(ExDBCtrls::TEditStyle v) {
    if (v == FEditStyle)
        return;
    FEditStyle = v;
    Invalidate();
}

void TButtonDBEdit::SetButtonColor(TColor v) {
    if (v == FButtonColor)
        return;
    FButtonColor = v;
    Invalidate();
}

// The index is not stored but looked up from the text, ignoring case. With items "Red" and "red"
// the text "RED" gives 0, the first match; a text not in the list gives -1.
Integer TButtonDBEdit::GetItemIndex() const {
    const QString t = Text();
    for (Integer i = 0; i < FItems->Count(); ++i)
        if (FItems->Strings(i).compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TButtonDBEdit::SetItemIndex(Integer Value) {
    // An index outside the list is ignored, which lets callers step past either end or pass -1
    // without a test of their own.
    if (Value < 0 || Value >= FItems->Count())
        return;
    TDataSource *ds = DataSource();
    if (!ds || !ds->DataSet())
        return;
    // A dataset that cannot edit raises here, before the text changes.
    ds->DataSet()->Edit();
    SetText(FItems->Strings(Value));
    SelectAll();
    Change();
}

TRect TButtonDBEdit::GetButtonRect() const { return ExStdCtrls::EditButtonRect(this); }

bool TButtonDBEdit::PointInButton(TPoint P) const { return PtInRect(GetButtonRect(), P); }

void TButtonDBEdit::InvalidateButton() { ExStdCtrls::InvalidateEditButton(this); }

void TButtonDBEdit::ApplyButtonMargin() { ExStdCtrls::ApplyEditButtonMargin(this); }

// The margin belongs to the window, so it is set each time a window is made.
void TButtonDBEdit::CreateWnd() {
    TExDBEdit::CreateWnd();
    ApplyButtonMargin();
}

void TButtonDBEdit::EditButtonClick() { OnEditButtonClick(this); }

void TButtonDBEdit::DropDown() {
    if (FDropList)
        return;
    // The list closed last time is freed only now; CloseUp explains why it could not go at once.
    delete FClosedList;
    FClosedList = nullptr;
    // With the capture, mouse messages over the list or elsewhere come to this edit, where
    // RouteMouseToList sorts them.
    SetCaptureControl(this);
    FDropList = new ExDBCtrls::TPopupListbox(this);
    FDropList->SetWidth(Width());
    FDropList->SetColor(Color());
    FDropList->SetFont(Font());
    // No parent control: the window floats on its own (a parent would take it among its children).
    FDropList->Items()->Assign(FItems.get());
    FDropList->HandleNeeded(); // rows are measured on the window, in the list's font
    const Integer ih = FDropList->ItemHeight();
    const Integer count = FItems->Count();
    // With DropDownRows 8, twenty items show 8 rows and three items show 3; zero or less shows
    // all. At a row height of 16, eight rows make a height of 130.
    const Integer rows = FDropDownRows > 0 && count >= FDropDownRows ? FDropDownRows : count;
    FDropList->SetHeight(ih * rows + 2);
    FDropList->SetItemIndex(Text().isEmpty() ? -1 : GetItemIndex());
    Integer widest = 0;
    for (Integer i = 0; i < count; ++i)
        widest = std::max(widest, FDropList->Canvas()->TextWidth(FItems->Strings(i)));
    // The list starts as wide as the edit and only grows, when an item needs more room.
    if (widest > FDropList->ClientWidth())
        FDropList->SetClientWidth(widest);
    const TPoint p = Parent() ? Parent()->ClientToScreen(TPoint{Left(), Top()}) : TPoint{Left(), Top()};
    // Below the edit if it fits, otherwise above. On a screen 1080 high, an edit at 1040 with
    // height 21 and a list of 130 would reach 1191, so the list goes to 1040 - 130 = 910. The flat
    // look adds one pixel of distance.
    Integer y = p.Y + Height() + (Ctl3D() ? 0 : 1);
    if (y + FDropList->Height() > GetSystemMetrics(SM_CYSCREEN))
        y = p.Y - FDropList->Height() - (Ctl3D() ? 0 : 1);
    FDropList->SetBounds(p.X, y, FDropList->Width(), FDropList->Height());
    FDropList->SetVisible(true);
    // The keyboard stays with the edit, which hands the list its keys: a list that never takes the focus cannot
    // leave the edit holding the capture after the focus has gone elsewhere.
    Invalidate();
}

void TButtonDBEdit::CloseUp(bool Accept) {
    if (!FDropList)
        return;
    ExDBCtrls::TPopupListbox *list = FDropList;
    // Cleared first, so that a nested call, such as one from a focus change while the list is
    // hidden, returns at the test above.
    FDropList = nullptr;
    list->SetVisible(false);
    delete FClosedList;
    // The call may come from the list itself through CloseOwner, and deleting it here would
    // destroy an object still running its own method. It is kept until the next DropDown or
    // CloseUp.
    FClosedList = list;
    if (GetCaptureControl() == this)
        SetCaptureControl(nullptr);
    if (Accept) {
        SetItemIndex(list->ItemIndex());
        SetModified(true);
    }
}

// Enter accepts and Escape drops the choice, both without Alt and only with the list open; Alt
// with Up or Down opens or closes it.
void TButtonDBEdit::DoDropDownKeys(Word Key, TShiftState Shift) {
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

// True means the message is used up and the edit must not see it. The position is relative to the
// edit and goes through screen coordinates: with client areas at (100, 200) and (100, 221), the
// point (10, 30) is (110, 230) on screen and (10, 9) in the list.
bool TButtonDBEdit::RouteMouseToList(TMessage &Message) {
    if (!FDropList || !FDropList->HandleAllocated())
        return false;
    const TPoint at{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    const TPoint local = FDropList->ScreenToClient(ClientToScreen(at));
    const bool inList = PtInRect(FDropList->ClientRect(), local);
    const TShiftState shift = KeysToShiftState(Word(Message.WParam));
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
        if (inList)
            FDropList->MouseMove(shift, local.X, local.Y);
        return inList;
    case WM_LBUTTONUP:
        if (inList)
            FDropList->MouseUp(mbLeft, shift, local.X, local.Y);
        return inList;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (inList)
            return true;
        // A press outside both edit and list closes the list and goes no further. One on the edit
        // is passed on, so that MouseDown can close the list from the button.
        if (!PtInRect(TRect(0, 0, ClientWidth(), ClientHeight()), at)) {
            CloseUp(false);
            return true;
        }
        return false;
    default: return false;
    }
}

void TButtonDBEdit::WndProc(TMessage &Message) {
    if (FEditStyle == ExDBCtrls::esCombo &&
        (Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN || Message.Msg == WM_CHAR)) {
        const Word key = Message.CharCode();
        // Comes before the test of FDropList: an Enter that has just closed the list is no longer
        // passed to it.
        DoDropDownKeys(key, KeyDataToShiftState(Message.KeyData()));
        if (key != 0 && FDropList) {
            if (Message.Msg != WM_SYSKEYDOWN)
                FDropList->Perform(Message.Msg, Message.WParam, Message.LParam);
            // Arrows stop here while the list is open; otherwise they would move the caret as well
            // as the row.
            if ((Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN) &&
                (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN))
                return;
        }
    }
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && RouteMouseToList(Message))
        return;
    TExDBEdit::WndProc(Message);
}

void TButtonDBEdit::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_KILLFOCUS:
        // The focus left edit and list: the list goes without accepting, and with it the capture.
        if (FDropList)
            CloseUp(false);
        break;
    case CM_ENTER:
        TExDBEdit::Dispatch(M);
        SelectAll();
        Perform(EM_SCROLLCARET);
        return;
    case CM_FONTCHANGED:
    case WM_SETFONT:
    case CM_CTL3DCHANGED:
        // The inherited handling goes first, so the margin is applied with the new font or frame
        // in place.
        TExDBEdit::Dispatch(M);
        ApplyButtonMargin();
        return;
    case WM_SETCURSOR:
        // An arrow over the button and a text cursor elsewhere; the result 1 tells the system that
        // the cursor has been set.
        if (HandleAllocated() && LOWORD(std::uintptr_t(M.LParam)) == HTCLIENT) {
            const TPoint p = ScreenToClient(Mouse()->CursorPos());
            SetWindowCursor(Handle(), PointInButton(p) ? crArrow : crIBeam);
            M.Result = 1;
            return;
        }
        break;
    default: break;
    }
    TExDBEdit::Dispatch(M);
}

void TButtonDBEdit::PaintWindow(QPainter *Painter, const QRect &Clip) {
    TCanvas c;
    c.BeginPaint(Painter, Clip);
    if (!Ctl3D())
        ExStdCtrls::PaintFlatFrame(this, &c);
    ExStdCtrls::PaintEditButton(&c, GetButtonRect(), FButtonDown, FButtonColor, Ctl3D(),
                                FEditStyle == ExDBCtrls::esCombo);
    c.EndPaint();
}

void TButtonDBEdit::KeyDown(Word &Key, TShiftState Shift) {
    TExDBEdit::KeyDown(Key, Shift);
    if (Key == VK_RETURN && HandleAllocated())
        KillMessage(Handle(), WM_CHAR);
    if (FEditStyle == ExDBCtrls::esCombo) {
        // With the list closed, plain Up and Down step through the items. From the last of three,
        // Down asks for index 3, which is ignored, so the index stays 2 and Modified is not set.
        // From a text not in the list, Down takes the first item.
        if (!FDropList && (Key == VK_UP || Key == VK_DOWN) && !Shift.Contains(ssAlt)) {
            const Integer old = GetItemIndex();
            SetItemIndex(old + (Key == VK_UP ? -1 : 1));
            if (GetItemIndex() != old)
                SetModified(true);
        }
    } else if (Shift == TShiftState{ssCtrl}) {
        if (Key == VK_RETURN)
            EditButtonClick();
        else if (Key == VK_DELETE)
            SetText(QString());
    }
}

void TButtonDBEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button == mbLeft && PointInButton(TPoint{X, Y})) {
        // While the list is open a press only closes it and does not push the button in.
        if (!FDropList) {
            FButtonDown = true;
            InvalidateButton();
        }
        if (FEditStyle == ExDBCtrls::esCombo) {
            if (FDropList)
                CloseUp(false);
            else
                DropDown();
        }
        return;
    }
    TExDBEdit::MouseDown(Button, Shift, X, Y);
}

void TButtonDBEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    // Sliding off releases the button for good: coming back does not press it again, so letting go
    // there is no click.
    if (FButtonDown && !PointInButton(TPoint{X, Y})) {
        FButtonDown = false;
        InvalidateButton();
    }
    TExDBEdit::MouseMove(Shift, X, Y);
}

void TButtonDBEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // A click needs both press and release on the button, in either style.
    if (FButtonDown && PointInButton(TPoint{X, Y}))
        EditButtonClick();
    FButtonDown = false;
    InvalidateButton();
    TExDBEdit::MouseUp(Button, Shift, X, Y);
}

void RegisterExDBCtrlsClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TExDBEdit::ClassInfo(), TButtonDBEdit::ClassInfo()});
}
