// TWinControl, TCustomControl and TGraphicControl.
#include "platform/vcl/Controls.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QPainter>
#include <QEvent>
#include <QWidget>

#include <algorithm>

// Implements windowed controls over Qt widgets, with the custom-drawn and graphic controls that
// paint through them. A control holds its bounds, text and flags itself and gets a widget in
// FHandle on demand, parent before child; destroying that widget leaves the control intact, so it
// can be made again. Messages pass WndProc, which lets the form or a graphic child take some of
// them, then Dispatch, whose handlers mostly end in DefaultHandler, where the pending Qt event
// reaches the widget. Layout flows from a changed client size through anchors to Realign, and
// FAlignLevel keeps that from re-entering itself. Painting draws the control first and its graphic
// children over it.
QV_UNIT(Controls)

QV_PUBLISHED(TWinControl) {}
QV_PUBLISHED(TCustomControl) {}
QV_PUBLISHED(TGraphicControl) {}

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner), FState(std::make_unique<QtBridge::TWindowState>(this)) {}

void TWinControl::BeforeDestruction() {
    TControl::BeforeDestruction();
    // Children go first, while this control still has its full type.
    while (!FControls.empty()) {
        // Read afresh on each pass, because RemoveControl takes the entry out of FControls.
        TControl *c = FControls.back();
        // Has to come before RemoveControl, which destroys the child's handle and clears its
        // parent; the flag would be too late afterwards.
        ChildWindowGoesWithThis(c);
        RemoveControl(c);
        c->Free();
    }
    DestroyHandle();
}

// This window is about to go: a child's widget inside it goes with it instead of being taken out one by one.
void TWinControl::ChildWindowGoesWithThis(TControl *C) {
    // False for a child whose widget has some other Qt parent: that widget does not vanish with
    // this one and must be taken down by itself.
    if (auto *w = dynamic_cast<TWinControl *>(C); w && w->FHandle && FHandle)
        w->FParentWindowGoing = w->FHandle->parentWidget() == FHandle;
}

TWinControl::~TWinControl() {
    // A bare delete skips BeforeDestruction: the component is destroying from here on (no realignment per child).
    Destroying();
    ScreenForgetControl(this);
    // A bare delete skips BeforeDestruction: leave the parent while this still is a windowed control, so the form
    // drops its references (active and focused control) to it.
    if (FParent)
        FParent->RemoveControl(this);
    // After BeforeDestruction the list is normally empty already, so this loop does its work on a
    // bare delete.
    while (!FControls.empty()) {
        TControl *c = FControls.back();
        ChildWindowGoesWithThis(c);
        RemoveControl(c);
        delete c;
    }
    if (FHandle) {
        // deleteLater leaves the widget alive until the event loop gets to it, so its tie to this
        // control is cut first; otherwise a late event could reach a destroyed object.
        if (QtBridge::IWindow *w = QtBridge::WindowOf(FHandle))
            w->DetachControl();
        FHandle->hide();
        FHandle->deleteLater();
        FHandle = nullptr;
    }
}

// Index counts through FControls, graphic children first and windowed ones after them. Anything
// outside 0 to size - 1 throws EListError.
TControl *TWinControl::Controls(Integer Index) const {
    if (Index < 0 || Index >= Integer(FControls.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FControls[size_t(Index)];
}

// FControls is kept in two runs: the first FGraphicCount entries are graphic children, the rest
// windowed ones. Windowed children are also appended to FTabList, so a new one is last in tab
// order.
void TWinControl::InsertControl(TControl *AControl) {
    AControl->FParent = this;
    // -1 marks a child without a recorded scroll range; RemoveControl tests for it.
    AControl->FRangeRight = AControl->FRangeBottom = -1;
    auto *w = dynamic_cast<TWinControl *>(AControl);
    if (w) {
        FControls.push_back(AControl);
        FTabList.push_back(w);
    } else {
        // The new graphic child goes to the end of the graphic run. With 2 graphic and 3 windowed
        // children it lands at index 2, the windowed ones move to 3 to 5, and FGraphicCount
        // becomes 3.
        FControls.insert(FControls.begin() + std::ptrdiff_t(FGraphicCount), AControl);
        ++FGraphicCount;
    }
    // A child being read from a stream skips these, so the parent's colour, font and other
    // inherited settings are not pushed on it halfway through loading.
    if (!AControl->ComponentState().Contains(csReading)) {
        AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
        AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
        AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
        AControl->Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
        if (w)
            w->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
    }
    if (w) {
        // The child gets a window at once only if this one has its own; otherwise CreateHandle
        // makes it later along with the parent's.
        if (HandleAllocated())
            w->HandleNeeded();
        w->UpdateShowing();
    } else {
        Invalidate();
    }
    AControl->RequestAlign();
    // The last argument tells the direction: 1 for a child added, 0 for one removed.
    Perform(CM_CONTROLCHANGE, WPARAM(AControl), 1);
}

void TWinControl::RemoveControl(TControl *AControl) {
    // Searched from the back: children go newest first when their parent goes.
    if (std::find(FControls.rbegin(), FControls.rend(), AControl) == FControls.rend())
        return;
    // Sent while the child is still in the list and still has its parent, so a handler can look at
    // both.
    Perform(CM_CONTROLCHANGE, WPARAM(AControl), 0);
    if (auto *w = dynamic_cast<TWinControl *>(AControl)) {
        if (TCustomForm *f = GetParentForm(this))
            f->ControlRemoving(w);
        // From the back, as the children: a tab list holds a control once.
        if (auto t = std::find(FTabList.rbegin(), FTabList.rend(), w); t != FTabList.rend())
            FTabList.erase(std::next(t).base());
        // Runs before FParent is cleared and before the entry leaves FControls, so the window goes
        // while the parent link still holds.
        w->DestroyHandle();
        // Set directly, without CM_SHOWINGCHANGED. Under a new visible parent UpdateShowing then
        // sees a change from false to true and shows the window.
        w->FShowing = false;
    } else {
        // A graphic child is drawn on this window, so its area is invalidated while FParent is
        // still set.
        AControl->Invalidate();
    }
    // Looked up again instead of keeping the iterator from the first search: the message, the form
    // and DestroyHandle ran in between, and an iterator would not survive a change to the list.
    auto rit = std::find(FControls.rbegin(), FControls.rend(), AControl);
    if (rit != FControls.rend()) {
        // The distance to rend is the index plus one. With 2 graphic children, index 1 gives 2 and
        // counts as graphic, while index 2 gives 3 and does not.
        if (size_t(FControls.rend() - rit) <= FGraphicCount)
            --FGraphicCount;
        // base() of a reverse iterator points one element further on, so it is advanced first to
        // hit the element found.
        FControls.erase(std::next(rit).base());
    }
    AControl->FParent = nullptr;
    // While this control is being destroyed the remaining children are about to go too, so neither
    // scroll range nor layout is worked out again.
    if (!ComponentState().Contains(csDestroying)) {
        if (AControl->FRangeRight >= 0)
            if (auto *s = dynamic_cast<TScrollingWinControl *>(this))
                s->ForgetScrollExtent();
        Realign();
    }
}

// Walks up from Control, so a control contains itself and null gives false.
bool TWinControl::ContainsControl(const TControl *Control) const {
    for (const TControl *c = Control; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

// Pos is in client coordinates. The search runs from the back of FControls, so the topmost child
// wins and windowed children come before graphic ones. Popup windows are passed over, as their
// Left and Top are screen positions and not places inside this control.
TControl *TWinControl::ControlAtPosQ(const QPoint &Pos, bool AllowDisabled, bool AllowWinControls) const {
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        TControl *c = *it;
        auto *wc = dynamic_cast<TWinControl *>(c);
        if (wc && (!AllowWinControls || wc->IsPopupWindow()))
            continue;
        if (!c->IsVisibleAtRuntimeOrDesign())
            continue;
        // Disabled children are still found in design state, where they have to be selectable.
        if (!AllowDisabled && !c->Enabled() && !c->IsDesigning())
            continue;
        if (!c->BoundsQRect().contains(Pos))
            continue;
        // A control can declare itself transparent to the mouse at this point.
        QPoint local = Pos - QPoint(c->Left(), c->Top());
        if (c->Perform(CM_HITTEST, 0, PointToLParam(local.x(), local.y())) == 0)
            continue;
        return c;
    }
    return nullptr;
}

void TWinControl::Broadcast(TMessage &Message) {
    // Indexed, with the size read on every pass, because a child's handler may add or remove
    // controls. The first child that sets a non-zero Result ends the round.
    for (size_t i = 0; i < FControls.size(); ++i) {
        FControls[i]->WindowProc(Message);
        if (Message.Result != 0)
            return;
    }
}

void TWinControl::GetChildren(const TGetChildProc &Proc, TComponent *Root) {
    // Only children owned by Root are reported; a child with another owner is left to that owner.
    for (TControl *c : FControls)
        if (c->Owner() == Root)
            Proc(c);
}

// Order is applied as a tab position, so it has an effect on windowed children only; graphic ones
// and components that are not children here are ignored.
void TWinControl::SetChildOrder(TComponent *Child, Integer Order) {
    auto *c = dynamic_cast<TControl *>(Child);
    if (!c || c->Parent() != this)
        return;
    if (auto *w = dynamic_cast<TWinControl *>(c))
        w->SetTabOrder(TTabOrder(Order));
}

// Calls nest: the layout runs again when the last EnableAlign brings the count back to 0, so each
// call needs its partner.
void TWinControl::DisableAlign() { ++FAlignLevel; }
void TWinControl::EnableAlign() {
    if (--FAlignLevel == 0 && !ComponentState().Contains(csDestroying))
        Realign();
}

// A control that is not aligned moves nothing else: only the scroll range may change.
void TWinControl::AlignControl(TControl *AControl) {
    // Such a child skips Realign altogether; an aligned child, a null argument or a control of
    // another parent takes the full pass.
    if (AControl && AControl->Align() == alNone && AControl->Parent() == this) {
        if (auto *s = dynamic_cast<TScrollingWinControl *>(this))
            s->UpdateScrollBarsFor(AControl);
        return;
    }
    Realign();
}

void TWinControl::RequestAlign() { TControl::RequestAlign(); }

void TWinControl::Realign() {
    // The level check also stops re-entry: AlignControls raises it while it moves children, so a
    // Realign caused by one of those moves returns at once.
    if (FAlignLevel > 0 || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
        return;
    TRect r = GetClientRect();
    AlignControls(nullptr, r);
}

// Aligned children take their side of the remaining client area, in the order top, bottom, left, right, client;
// among the same alignment the Z order decides.
void TWinControl::AlignControls(TControl *, TRect &Rect) {
    // Raised by hand and not with DisableAlign, because the matching EnableAlign would call
    // Realign at the end and start this pass over again.
    ++FAlignLevel;
    int left = Rect.Left, top = Rect.Top, right = Rect.Right, bottom = Rect.Bottom;
    left += FBorderWidth;
    top += FBorderWidth;
    right -= FBorderWidth;
    bottom -= FBorderWidth;
    auto visible = [](TControl *c) { return c->IsVisibleAtRuntimeOrDesign(); };
    // In a 200 x 100 client area without border, a top child 20 high gets (0, 0, 200, 20), a left
    // child 50 wide then gets (0, 20, 50, 80), and a client child gets the rest, (50, 20, 150,
    // 80).
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        // Collected before anything moves, so the sort sees the positions the children had and
        // later changes to FControls do not disturb the loop.
        std::vector<TControl *> list;
        for (TControl *c : FControls)
            if (c->Align() == a && visible(c))
                list.push_back(c);
        // The nearer to the side, the earlier.
        std::stable_sort(list.begin(), list.end(), [a](TControl *x, TControl *y) {
            // The present position decides first. Equal positions compare as false both ways, and
            // the stable sort then leaves them in FControls order, as it does all client children.
            switch (a) {
            case alTop: return x->Top() < y->Top();
            case alBottom: return x->BoundsRect().Bottom > y->BoundsRect().Bottom;
            case alLeft: return x->Left() < y->Left();
            case alRight: return x->BoundsRect().Right > y->BoundsRect().Right;
            default: return false;
            }
        });
        for (TControl *c : list) {
            int w = c->Width(), h = c->Height();
            switch (a) {
            case alTop:
                c->SetBounds(left, top, std::max(0, right - left), h);
                // Read back from the control and not taken from h, so that a child which ends up
                // with another height still leaves no gap or overlap below it.
                top += c->Height();
                break;
            case alBottom:
                c->SetBounds(left, bottom - h, std::max(0, right - left), h);
                bottom -= c->Height();
                break;
            case alLeft:
                c->SetBounds(left, top, w, std::max(0, bottom - top));
                left += c->Width();
                break;
            case alRight:
                c->SetBounds(right - w, top, w, std::max(0, bottom - top));
                right -= c->Width();
                break;
            // Does not shrink the remaining area, so several client children all get the same
            // rectangle and lie on top of each other.
            case alClient: c->SetBounds(left, top, std::max(0, right - left), std::max(0, bottom - top)); break;
            default: break;
            }
        }
    }
    // What the aligned children leave (an MDI form's client window takes it).
    Rect = TRect{left, top, std::max(left, right), std::max(top, bottom)};
    --FAlignLevel;
}

// DW and DH are the growth of the client area, negative when it shrinks. For DW = 30, a child
// anchored right only moves 30 to the right, one anchored left and right becomes 30 wider, and one
// anchored left only stays as it is. The vertical rule is the same.
void TWinControl::AnchorChildren(Integer DW, Integer DH) {
    if (DW == 0 && DH == 0)
        return;
    for (TControl *c : FControls) {
        // Aligned children get their place from Realign, which the caller runs next.
        if (c->Align() != alNone)
            continue;
        TAnchors a = c->Anchors();
        int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
        if (a.Contains(akRight)) {
            if (a.Contains(akLeft))
                w += DW;
            else
                l += DW;
        }
        if (a.Contains(akBottom)) {
            if (a.Contains(akTop))
                h += DH;
            else
                t += DH;
        }
        // Children whose anchors change nothing are spared a SetBounds and the messages that come
        // with it.
        if (l != c->Left() || t != c->Top() || w != c->Width() || h != c->Height())
            c->SetBounds(l, t, w, h);
    }
}

void TWinControl::ScaleBy(Integer M, Integer D) {
    // Holds the layout back until every child has its new size; EnableAlign then does it once for
    // all of them.
    DisableAlign();
    for (TControl *c : FControls)
        c->ChangeScale(M, D);
    EnableAlign();
}

// Handles ---------------------------------------------------------------------------------------------------

void TWinControl::CreateParams(TCreateParams &Params) {
    // Starts from fresh values, because FParams is reused and styles of an earlier window must not
    // carry over.
    Params = TCreateParams();
    Params.Caption = FText;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (FControlStyle.Contains(csAcceptsControls))
        Params.Style |= WS_CLIPCHILDREN;
    if (FTabStop)
        Params.Style |= WS_TABSTOP;
    if (!FEnabled)
        Params.Style |= WS_DISABLED;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    // Takes the parent's window only if there is one and does not create it; HandleNeeded has
    // already seen to the parent.
    Params.WndParent = FParent ? FParent->HandleIfAllocated() : nullptr;
    Params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW;
    if (FControlStyle.Contains(csDoubleClicks))
        Params.WindowClassStyle |= CS_DBLCLKS;
    Params.WinClassName = ClassName();
}

HWND TWinControl::Handle() {
    HandleNeeded();
    return FHandle;
}

void TWinControl::HandleNeeded() {
    if (FHandle)
        return;
    // Goes up to the outermost parent, so windows are made from the outside in.
    if (FParent)
        FParent->HandleNeeded();
    // The parent may have made this window already through the child loop in its CreateHandle; the
    // check at the top of CreateHandle then makes this call do nothing.
    CreateHandle();
}

void TWinControl::CreateHandle() {
    if (FHandle)
        return;
    CreateWnd();
    // Windowed children live inside this window.
    for (TControl *c : FControls)
        if (auto *w = dynamic_cast<TWinControl *>(c))
            if (w->Showing() || w->IsVisibleAtRuntimeOrDesign())
                w->HandleNeeded();
}

void TWinControl::CreateWnd() {
    // csCreating covers both the filling of the parameters and the making of the widget, so code
    // called from there can tell that the window is not complete yet.
    FControlState.Include(csCreating);
    CreateParams(FParams);
    // Fills in the parent window if CreateParams left it empty.
    if (!FParams.WndParent && FParent)
        FParams.WndParent = FParent->HandleIfAllocated();
    CreateWindowHandle(FParams);
    FControlState.Exclude(csCreating);
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyHandle() {
    if (!FHandle)
        return;
    for (TControl *c : FControls)
        if (auto *w = dynamic_cast<TWinControl *>(c)) {
            // Set just around the child's own DestroyHandle, so the flag cannot linger and mislead
            // a later destruction of the same control.
            w->FParentWindowGoing = w->HandleAllocated() && w->FHandle->parentWidget() == FHandle;
            w->DestroyHandle();
            w->FParentWindowGoing = false;
        }
    // Only the control's real end is WM_DESTROY: a window made again (RecreateWnd, a new parent) is not.
    if (ComponentState().Contains(csDestroying))
        Perform(WM_DESTROY);
    // Comes after WM_DESTROY, so a handler of that message still finds the window.
    DestroyWnd();
}

void TWinControl::RecreateWnd() {
    // Without a window there is nothing to redo, as the next CreateWnd reads the current
    // properties anyway. FRecreating turns away a nested call made while the old window goes.
    if (!FHandle || FRecreating)
        return;
    FRecreating = true;
    DestroyHandle();
    FRecreating = false;
    UpdateShowing();
    // UpdateShowing makes the window again for a control that shows. One that is hidden but had a
    // window gets it back here, provided its parent has one.
    if (!FHandle && (FParent ? FParent->HandleAllocated() : false))
        HandleNeeded();
}

void TWinControl::SetParent(TWinControl *AParent) {
    if (AParent == FParent)
        return;
    TControl::SetParent(AParent);
}

// Showing -----------------------------------------------------------------------------------------------------

void TWinControl::UpdateShowing() {
    // A popup without a parent control shows on its own once its window exists.
    bool showing = IsVisibleAtRuntimeOrDesign() && (FParent ? FParent->Showing() : FPopupWindow && FHandle);
    // The window must exist before the message below, as CMShowingChanged passes the state on to
    // FHandle.
    if (showing && !FHandle)
        HandleNeeded();
    if (showing != FShowing) {
        FShowing = showing;
        Perform(CM_SHOWINGCHANGED);
    }
    // Runs even if nothing changed here, because a child's state depends on its own visibility as
    // well as on this one's.
    for (TControl *c : FControls)
        if (auto *w = dynamic_cast<TWinControl *>(c))
            w->UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage &) {
    if (FHandle)
        FHandle->setVisible(FShowing);
}

// Geometry ------------------------------------------------------------------------------------------------------

QMargins TWinControl::NonClientMargins() const {
    // Built from FParams, so a style counts once CreateWnd has filled them in. A client edge with
    // WS_BORDER gives 2 + 1 = 3 on each side, and a visible vertical bar makes the right side 20.
    // A 100 x 50 control then has a client area of 77 x 44.
    int edge = 0;
    if (FParams.ExStyle & WS_EX_CLIENTEDGE)
        edge += 2;
    if (FParams.ExStyle & WS_EX_STATICEDGE)
        edge += 1;
    if (FParams.Style & WS_BORDER)
        edge += 1;
    if (FParams.Style & WS_THICKFRAME)
        edge += 3;
    QMargins m(edge, edge, edge, edge);
    if (FState->Bars[SB_VERT].Visible)
        m.setRight(m.right() + 17);
    if (FState->Bars[SB_HORZ].Visible)
        m.setBottom(m.bottom() + 17);
    return m;
}

// The range check comes first because Bar indexes an array of two; any other value answers false.
bool TWinControl::ScrollBarVisible(Integer Bar) const { return Bar >= 0 && Bar < 2 && FState->Bars[Bar].Visible; }

TRect TWinControl::GetClientRect() const {
    QMargins m = NonClientMargins();
    return Bounds(0, 0, std::max(0, FWidth - m.left() - m.right()), std::max(0, FHeight - m.top() - m.bottom()));
}

// Gives the client area's top left corner on the screen. A popup's FLeft and FTop are screen
// positions already, and a parentless window is asked through Qt. Otherwise the positions and
// margins of the parents are added up, which works without any of them having a window.
QPoint TWinControl::ClientOriginQ() const {
    QMargins m = NonClientMargins();
    if (FPopupWindow)
        return QPoint(FLeft + m.left(), FTop + m.top());
    if (FHandle && !FParent)
        return FHandle->mapToGlobal(QPoint(0, 0)) + QPoint(m.left(), m.top());
    QPoint base = FParent ? FParent->ClientOriginQ() + QPoint(FLeft, FTop) : QPoint(FLeft, FTop);
    return base + QPoint(m.left(), m.top());
}

void TWinControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TWinControl::ApplyBoundsToWindow() {
    if (!FHandle)
        return;
    // While a position change is pending, its values take precedence over the fields, which are
    // updated when the change is recorded.
    const TWindowPos *wp = PendingWindowPos();
    int x = wp ? wp->x : FLeft, y = wp ? wp->y : FTop, w = wp ? wp->cx : FWidth, h = wp ? wp->cy : FHeight;
    // FLeft and FTop count from the parent's client area, but Qt counts from the corner of the
    // parent widget. With a 2 pixel edge, FLeft 10 becomes x = 12. A popup is placed on the screen
    // and needs no shift.
    if (FParent && !FPopupWindow) {
        QMargins pm = FParent->NonClientMargins();
        x += pm.left();
        y += pm.top();
    }
    FHandle->setGeometry(x, y, w, h);
}

void TWinControl::UpdateBoundsFromWindowPos(const TWindowPos &WP) {
    // Measured before the new bounds are stored; the difference between the two sizes is what the
    // anchors work from.
    QRect oldClient = ClientQRect();
    UpdateBoundsRect(QRect(WP.x, WP.y, WP.cx, WP.cy));
    FState->LayoutBars();
    QRect newClient = ClientQRect();
    // A mere move leaves the client size alone and needs no layout. While loading, children keep
    // the bounds they were read with, since shifting them by anchors would distort them.
    if (newClient.size() != oldClient.size() && !ComponentState().Contains(csLoading)) {
        AnchorChildren(newClient.width() - oldClient.width(), newClient.height() - oldClient.height());
        Realign();
    }
}

void TWinControl::WMWindowPosChanged(TMessage &M) {
    // The new bounds are stored before the default handling, so whatever runs from there sees the
    // control at its new place.
    if (auto *wp = reinterpret_cast<TWindowPos *>(M.LParam))
        UpdateBoundsFromWindowPos(*wp);
    DefaultHandler(M);
}

void TWinControl::SetBorderWidth(Integer v) {
    if (v == FBorderWidth)
        return;
    FBorderWidth = v;
    Realign();
    Invalidate();
}

// Focus -------------------------------------------------------------------------------------------------------

bool TWinControl::Focused() const {
    if (!FHandle)
        return false;
    // Asks Qt for the focus widget and does not keep a flag of its own, so the answer follows Qt
    // even when the focus moved without a message.
    return FindControl(QApplication::focusWidget()) == this;
}

bool TWinControl::CanFocus() const {
    TCustomForm *form = GetParentForm(this);
    if (!form)
        return false;
    if (!form->Enabled() || !form->Visible())
        return false;
    // A control can take the focus only if each parent on the way is visible and enabled too. The
    // form is left out of the walk because it was tested just above.
    for (const TControl *c = this; c && c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus() {
    if (IsDesigning())
        return;
    // Inside a form the request goes through the form, which keeps track of the focused control;
    // the widget is addressed directly only for a control that has no form.
    if (TCustomForm *form = GetParentForm(this); form && form != static_cast<TControl *>(this))
        form->FocusControl(this);
    else if (auto *f = dynamic_cast<TCustomForm *>(this))
        f->SetFocus();
    else if (FHandle)
        FHandle->setFocus(Qt::OtherFocusReason);
}

void TWinControl::SetTabStop(bool v) {
    if (v == FTabStop)
        return;
    FTabStop = v;
    Perform(CM_TABSTOPCHANGED);
}

// -1 stands for no parent or not in the parent's list. The order is simply the index in that list
// and is stored nowhere else.
TTabOrder TWinControl::TabOrder() const {
    if (!FParent)
        return -1;
    auto &l = FParent->FTabList;
    auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? TTabOrder(-1) : TTabOrder(it - l.begin());
}

void TWinControl::SetTabOrder(TTabOrder v) {
    if (!FParent)
        return;
    auto &l = FParent->FTabList;
    auto it = std::find(l.begin(), l.end(), this);
    if (it == l.end())
        return;
    // Taken out before the position is limited, so v is the final index. In a list of 4, moving
    // the first control to 2 leaves 3 entries and inserts it at 2; -1 or 9 is out of range and
    // puts it last, at 3.
    l.erase(it);
    int n = int(l.size());
    int pos = v < 0 || v > n ? n : v;
    l.insert(l.begin() + pos, this);
}

// Lists each control directly before its own descendants, which is the order Tab goes through
// nested containers.
void TWinControl::GetTabOrderList(std::vector<TWinControl *> &List) {
    for (TWinControl *c : FTabList) {
        List.push_back(c);
        c->GetTabOrderList(List);
    }
}

TWinControl *TWinControl::FindNextControl(TWinControl *CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) {
    std::vector<TWinControl *> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    int n = int(list.size());
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (list[size_t(i)] == CurControl)
            start = i;
    // An unknown or null CurControl starts one step outside the list: going forward from n - 1 the
    // first candidate is 0, going back from 0 it is n - 1.
    if (start < 0)
        start = GoForward ? n - 1 : 0;
    int i = start;
    // At most one full round. It ends early on coming back to CurControl, so null means that no
    // other control qualifies.
    for (int k = 0; k < n; ++k) {
        i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
        TWinControl *c = list[size_t(i)];
        if (c == CurControl)
            break;
        if (!c->CanFocus())
            continue;
        if (CheckTabStop && !c->TabStop())
            continue;
        // Limits the choice to direct children, although the list holds all descendants.
        if (CheckParent && c->Parent() != this)
            continue;
        return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl *CurControl, bool GoForward, bool CheckTabStop) {
    // A search by tab stop may enter nested containers; one that ignores tab stops stays among the
    // direct children.
    if (TWinControl *c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop))
        c->SetFocus();
}

void TWinControl::SetCtl3D(bool v) {
    if (v == FCtl3D)
        return;
    FCtl3D = v;
    // A value set explicitly ends the following of the parent. It must be cleared before the
    // message goes out, so that handlers see the final state.
    FParentCtl3D = false;
    Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool v) {
    if (v == FParentCtl3D)
        return;
    FParentCtl3D = v;
    // Turning it on takes over the parent's value at once; turning it off keeps the current one.
    if (v)
        Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::SetEnabled(bool v) {
    if (v == FEnabled)
        return;
    FEnabled = v;
    if (FHandle)
        FHandle->setEnabled(v);
    Perform(CM_ENABLEDCHANGED);
}

// Painting ----------------------------------------------------------------------------------------------------

void TWinControl::InvalidateRectOf(const QRect &R) {
    if (!FHandle)
        return;
    // R is in client coordinates, while the regions and update() use widget coordinates, so it is
    // shifted by the left and top margins.
    QMargins m = NonClientMargins();
    FState->Dirty = true;
    FState->Validated -= R.translated(m.left(), m.top());
    // What was drawn on the layer there goes with the invalidation.
    if (FState->LayerUsed)
        FState->ClearLayer(QRegion(R.translated(m.left(), m.top())));
    FHandle->update(R.translated(m.left(), m.top()));
}

void TWinControl::Invalidate() {
    if (FHandle) {
        // update() only queues a repaint; Dirty lets Update carry it out at once if asked before
        // the event loop gets there.
        FState->Dirty = true;
        FState->Validated = QRegion();
        if (FState->LayerUsed)
            FState->ClearLayer(QRegion(FHandle->rect()));
        FHandle->update();
    }
}

void TWinControl::Update() {
    // Does nothing unless something was invalidated, whereas Repaint draws in any case.
    if (FHandle && FState->Dirty && FHandle->isVisible())
        FHandle->repaint();
}

void TWinControl::Repaint() {
    if (FHandle && FHandle->isVisible()) {
        FState->Dirty = true;
        FHandle->repaint();
    }
}

// Draws nothing by itself; TCustomControl puts its Paint here.
void TWinControl::PaintWindow(QPainter *, const QRect &) {}

void TWinControl::PaintControls(QPainter *Painter, const QRect &Clip, TControl *First) {
    // With First given, painting begins with the child after it; First itself is not drawn. Null
    // draws all graphic children. Windowed children are skipped, as their own widgets paint them.
    bool started = First == nullptr;
    for (TControl *c : FControls) {
        if (!started) {
            started = c == First;
            continue;
        }
        auto *g = dynamic_cast<TGraphicControl *>(c);
        if (!g || !g->IsVisibleAtRuntimeOrDesign())
            continue;
        if (!Clip.intersects(g->BoundsQRect()))
            continue;
        Painter->save();
        // The child draws from its own (0, 0). The clip is intersected with the one already set,
        // so it can draw neither beyond its bounds nor outside the area being painted.
        Painter->translate(g->Left(), g->Top());
        Painter->setClipRect(QRect(0, 0, g->Width(), g->Height()), Qt::IntersectClip);
        g->PaintOn(Painter);
        Painter->restore();
    }
}

void TWinControl::PaintHandler(TMessage &Message) {
    QPainter *p = QtBridge::CurrentPainter();
    if (!p) {
        // A native widget's window: its own paintEvent draws it (WM_PAINT's default processing).
        DefaultHandler(Message);
        return;
    }
    QRect clip = QtBridge::CurrentPaintClip();
    // Has to precede PaintControls, or the control's own drawing would cover its graphic children.
    PaintWindow(p, clip);
    PaintControls(p, clip);
    Message.Result = 0;
}

// Text --------------------------------------------------------------------------------------------------------

QString TWinControl::GetText() const { return FHandle ? NativeText() : FText; }

void TWinControl::SetText_(const QString &v) {
    // Kept even when there is a window, as CreateParams takes the caption of the next one from
    // here.
    FText = v;
    if (FHandle)
        SetNativeText(v);
}

// Messages ----------------------------------------------------------------------------------------------------

void TWinControl::WndProc(TMessage &Message) {
    switch (Message.Msg) {
    case WM_SETFOCUS:
        // The form may refuse the focus change; the message then ends here and no handler sees it.
        if (TCustomForm *form = GetParentForm(this); form && !form->SetFocusedControl(this))
            return;
        break;
    case WM_KILLFOCUS:
        // The form is moving the focus itself, so this loss is part of that change and is not
        // passed on.
        if (ControlState().Contains(csFocusing))
            return;
        break;
    default:
        // The wheel is left out: its message carries a screen position in Win32, so it cannot be
        // matched against children in client coordinates.
        if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && Message.Msg != WM_MOUSEWHEEL) {
            // A graphic child under the mouse (or holding the capture) takes the message.
            TControl *target = nullptr;
            // If a control other than this one or its graphic child holds the capture, no target
            // is looked for and the message stays with this control.
            TControl *cap = GetCaptureControl();
            QPoint p(Message.XPos(), Message.YPos());
            if (cap && cap->Parent() == this && !dynamic_cast<TWinControl *>(cap))
                target = cap;
            else if (!cap || cap == this)
                target = ControlAtPosQ(p, false);
            if (target) {
                // The child gets a copy with the position made relative to it, so the original
                // message keeps its coordinates: (30, 12) over a child at (20, 10) becomes (10,
                // 2). Only the result is carried back.
                TMessage m = Message;
                m.LParam = PointToLParam(p.x() - target->Left(), p.y() - target->Top());
                target->WindowProc(m);
                Message.Result = m.Result;
                return;
            }
        }
        break;
    }
    TControl::WndProc(Message);
}

void TWinControl::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_SETFOCUS: WMSetFocus(M); return;
    case WM_KILLFOCUS: WMKillFocus(M); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(M); return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(M); return;
    case CN_CHAR: CNChar(M); return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: WMKeyDown(M); return;
    case WM_KEYUP:
    case WM_SYSKEYUP: WMKeyUp(M); return;
    case WM_CHAR: WMChar(M); return;
    case WM_SETCURSOR: WMSetCursor(M); return;
    case WM_NCHITTEST: WMNCHitTest(M); return;
    case WM_PAINT: PaintHandler(M); return;
    case CM_ENTER: CMEnter(M); return;
    case CM_EXIT: CMExit(M); return;
    case CM_SHOWINGCHANGED: CMShowingChanged(M); return;
    case CM_DIALOGKEY:
    // Offered to the children in turn until one sets a result; containers among them pass it
    // further down the same way.
    case CM_DIALOGCHAR: Broadcast(M); return;
    case CM_FONTCHANGED:
        ApplyFontAndColorToWidget();
        for (TControl *c : FControls)
            c->Perform(CM_PARENTFONTCHANGED);
        TControl::Dispatch(M);
        return;
    case CM_COLORCHANGED:
        for (TControl *c : FControls)
            c->Perform(CM_PARENTCOLORCHANGED);
        TControl::Dispatch(M);
        return;
    case CM_SHOWHINTCHANGED:
        for (TControl *c : FControls)
            c->Perform(CM_PARENTSHOWHINTCHANGED);
        return;
    case CM_CTL3DCHANGED:
        for (TControl *c : FControls)
            c->Perform(CM_PARENTCTL3DCHANGED);
        Invalidate();
        return;
    case CM_PARENTCTL3DCHANGED:
        // Passed on only where the value really differs, so the chain of messages down the tree
        // ends at controls that already match or do not follow their parent.
        if (FParentCtl3D && FParent && FParent->Ctl3D() != FCtl3D) {
            FCtl3D = FParent->Ctl3D();
            Perform(CM_CTL3DCHANGED);
        }
        return;
    case CM_BIDIMODECHANGED:
        if (FHandle)
            FHandle->setLayoutDirection(IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        for (TControl *c : FControls)
            c->Perform(CM_PARENTBIDIMODECHANGED);
        Invalidate();
        return;
    case CM_ENABLEDCHANGED:
        if (FHandle)
            FHandle->setEnabled(FEnabled);
        TControl::Dispatch(M);
        return;
    case CM_DRAG:
        if (M.WParam == dmFindTarget) {
            auto *rec = reinterpret_cast<TDragRec *>(M.LParam);
            TControl *c = rec ? ControlAtPos(ScreenToClient(rec->Pos), false) : nullptr;
            // Falls back to this control, so a drag over an empty spot still has a target. The
            // pointer travels in the result.
            M.Result = LRESULT(c ? c : this);
            return;
        }
        TControl::Dispatch(M);
        return;
    default: TControl::Dispatch(M);
    }
}

void TWinControl::DefaultHandler(TMessage &M) {
    // The context describes the Qt event now being handled. The branches that use it apply only if
    // it belongs to this control; a message sent from code has no matching event and goes on to
    // the switch below.
    QtBridge::TEventContext *ctx = QtBridge::CurrentContext();
    if (ctx && ctx->Control == this && ctx->Msg == M.Msg && !ctx->DefaultRan && M.Msg == WM_CHAR &&
        M.WParam != ctx->OrigWParam) {
        // KeyPress changed the character: the widget types the new one.
        ctx->DefaultRan = true;
        // Marks that the original event was replaced, since NativeDefault has put in the new
        // character instead.
        ctx->Replaced = true;
        NativeDefault(M);
        return;
    }
    if (ctx && ctx->Control == this && (M.Msg == WM_KEYDOWN || M.Msg == WM_SYSKEYDOWN) && ctx->Msg == 0 &&
        ctx->Event && ctx->Event->type() == QEvent::KeyPress)
        return; // the key types a character: the widget gets it with WM_CHAR
    if (ctx && ctx->Control == this && ctx->Msg == M.Msg && !ctx->DefaultRan) {
        // Set before the event is handed on, so a second default call for the same message cannot
        // give the widget the event twice.
        ctx->DefaultRan = true;
        // For a widget of the bridge the base event handler runs here; for a native one only the
        // flag is set.
        if (!ctx->Native && ctx->Widget) {
            if (QtBridge::IWindow *w = QtBridge::WindowOf(ctx->Widget))
                ctx->DefaultResult = w->BaseEvent(ctx->Event);
        }
        // The base class has work to do for a bounds change as well, so this message is not
        // finished with the widget's event.
        if (M.Msg == WM_WINDOWPOSCHANGED)
            TControl::DefaultHandler(M);
        return;
    }
    switch (M.Msg) {
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_WINDOWPOSCHANGED:
    case WM_NCHITTEST: TControl::DefaultHandler(M); return;
    case WM_ERASEBKGND: {
        // WParam carries a TCanvas pointer here. Null skips the fill, and the result still reports
        // the background as erased.
        if (auto *canvas = reinterpret_cast<TCanvas *>(M.WParam)) {
            canvas->Brush()->SetColor(EffectiveColor());
            canvas->Brush()->SetStyle(bsSolid);
            canvas->FillRect(GetClientRect());
        }
        M.Result = 1;
        return;
    }
    case WM_CONTEXTMENU:
        // An unhandled context menu request climbs from parent to parent until one of them answers
        // it.
        if (!IsDesigning() && FParent)
            M.Result = FParent->Perform(WM_CONTEXTMENU, M.WParam, M.LParam);
        return;
    default:
        if (!NativeDefault(M))
            TControl::DefaultHandler(M);
    }
}

void TWinControl::WMSetFocus(TMessage &M) { DefaultHandler(M); }
void TWinControl::WMKillFocus(TMessage &M) { DefaultHandler(M); }

void TWinControl::WMNCHitTest(TMessage &M) {
    QPoint p = ScreenToClientQ(QPoint(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam)));
    QRect cr = ClientQRect();
    if (cr.contains(p)) {
        M.Result = HTCLIENT;
        return;
    }
    // With a vertical bar and no edge, a 100 x 50 control has a client width of 83, so x from 83
    // to 99 is HTVSCROLL. The corner between two visible bars belongs to neither and falls through
    // to the border test.
    QMargins m = NonClientMargins();
    if (FState->Bars[SB_VERT].Visible && p.x() >= cr.width() && p.y() < cr.height() + 0 &&
        p.x() < cr.width() + 17)
        M.Result = HTVSCROLL;
    else if (FState->Bars[SB_HORZ].Visible && p.y() >= cr.height() && p.y() < cr.height() + 17 &&
             p.x() < cr.width())
        M.Result = HTHSCROLL;
    else if (m.left() > 0 || m.top() > 0)
        M.Result = HTBORDER;
    else
        M.Result = HTNOWHERE;
}

void TWinControl::WMSetCursor(TMessage &M) {
    if (LOWORD(std::uintptr_t(M.LParam)) == HTCLIENT) {
        // A cursor set on the Screen goes before all others. With 0 there, the graphic child under
        // the mouse decides, and then this control; if that is 0 as well, no cursor is set.
        TCursor cursor = Screen->Cursor();
        if (cursor == 0) {
            QPoint p = ScreenToClientQ(QCursor::pos());
            TControl *c = ControlAtPosQ(p, false);
            cursor = c ? c->Cursor() : FCursor;
            if (IsDesigning())
                cursor = c ? c->Cursor() : FCursor;
        }
        if (cursor != 0 && FHandle) {
            FHandle->setCursor(CursorOf(cursor));
            M.Result = 1;
            return;
        }
        // Only a cursor set before needs taking back (unsetCursor costs a cursor change every mouse move).
        if (FHandle && FHandle->testAttribute(Qt::WA_SetCursor) && !QtBridge::IsNativeWindow(this))
            FHandle->unsetCursor();
    }
    DefaultHandler(M);
}

// True means the key is used up and gets no default handling. A form with KeyPreview sees it first
// and can end it there.
bool TWinControl::DoKeyDown(TMessage &M) {
    TShiftState shift = KeyDataToShiftState(M.KeyData());
    TCustomForm *form = GetParentForm(this);
    if (form && form != static_cast<TControl *>(this) && form->KeyPreview() && form->DoKeyDown(M))
        return true;
    Word key = M.CharCode();
    if (key != 0) {
        // The handler gets the key by reference. A changed key is written back for the default
        // handling, and 0 swallows it.
        KeyDown(key, shift);
        M.SetCharCode(key);
    }
    return key == 0;
}

bool TWinControl::DoKeyUp(TMessage &M) {
    TShiftState shift = KeyDataToShiftState(M.KeyData());
    TCustomForm *form = GetParentForm(this);
    if (form && form != static_cast<TControl *>(this) && form->KeyPreview() && form->DoKeyUp(M))
        return true;
    Word key = M.CharCode();
    if (key != 0) {
        KeyUp(key, shift);
        M.SetCharCode(key);
    }
    return key == 0;
}

bool TWinControl::DoKeyPress(TMessage &M) {
    TCustomForm *form = GetParentForm(this);
    if (form && form != static_cast<TControl *>(this) && form->KeyPreview() && form->DoKeyPress(M))
        return true;
    QChar ch(char16_t(M.CharCode()));
    if (!ch.isNull()) {
        KeyPress(ch);
        // The written character is what DefaultHandler compares with the original one to decide
        // whether the widget must type a replacement.
        M.SetCharCode(ch.unicode());
    }
    return ch.isNull();
}

void TWinControl::KeyDown(Word &Key, TShiftState Shift) {
    // In design state the user's event handlers stay silent; the same holds for the other events
    // below.
    if (!IsDesigning())
        OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(Word &Key, TShiftState Shift) {
    if (!IsDesigning())
        OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(QChar &Key) {
    if (!IsDesigning())
        OnKeyPress(this, Key);
}
void TWinControl::DoEnter() {
    if (!IsDesigning())
        OnEnter(this);
}
void TWinControl::DoExit() {
    if (!IsDesigning())
        OnExit(this);
}
void TWinControl::CMEnter(TMessage &) { DoEnter(); }
void TWinControl::CMExit(TMessage &) { DoExit(); }

void TWinControl::WMKeyDown(TMessage &M) {
    if (!DoKeyDown(M))
        DefaultHandler(M);
}
void TWinControl::WMKeyUp(TMessage &M) {
    if (!DoKeyUp(M))
        DefaultHandler(M);
}
void TWinControl::WMChar(TMessage &M) {
    if (!DoKeyPress(M))
        DefaultHandler(M);
}

// The form's handling of Tab, arrows, Enter and Esc, unless the control wants the key.
void TWinControl::CNKeyDown(TMessage &M) {
    // Set beforehand, so that each early return below reports the key as taken; the last line
    // resets it to let normal key handling go on.
    M.Result = 1;
    // The form's shortcuts (OnShortCut, its menu, its action lists) come before the control has the key; a form in
    // design state has none, the designer's keys win.
    if (IsShortCut(M))
        return;
    if (TCustomForm *form = GetParentForm(this); form && form != static_cast<TControl *>(this) && form->IsShortCut(M))
        return;
    // Then the application's: the main form's shortcuts work from every other window, unless a modal one is up.
    if (Application && Application->ModalLevel() == 0)
        if (TCustomForm *main = Application->MainForm();
            main && main != GetParentForm(this) && main != static_cast<TControl *>(this) && main->IsShortCut(M))
            return;
    if (!IsDesigning()) {
        // The control and its parents get the key before any dialog handling.
        if (Perform(CM_CHILDKEY, M.CharCode(), LPARAM(this)) != 0)
            return;
        // Stays 0 for ordinary keys, which skip the dialog step. For Tab it is DLGC_WANTTAB: a
        // control that answers WM_GETDLGCODE with DLGC_WANTARROWS alone has no common bit, so the
        // form gets CM_DIALOGKEY.
        LRESULT mask = 0;
        switch (M.CharCode()) {
        case VK_TAB: mask = DLGC_WANTTAB; break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: mask = DLGC_WANTARROWS; break;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
        default: break;
        }
        // The control can claim the key in two ways, by a non-zero answer to CM_WANTSPECIALKEY or
        // by its dialog code; either one keeps it from the form.
        if (mask != 0 && Perform(CM_WANTSPECIALKEY, M.CharCode(), M.LParam) == 0 &&
            (Perform(WM_GETDLGCODE) & mask) == 0) {
            if (TCustomForm *form = GetParentForm(this))
                if (form->Perform(CM_DIALOGKEY, M.CharCode(), M.LParam) != 0)
                    return;
        }
    }
    M.Result = 0;
}

void TWinControl::CNChar(TMessage &M) {
    M.Result = 1;
    if (!IsDesigning()) {
        // A control that wants characters gets them directly; for others the form first offers the
        // character around as CM_DIALOGCHAR, and a non-zero result ends it here.
        if ((Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0) {
            if (TCustomForm *form = GetParentForm(this))
                if (form->Perform(CM_DIALOGCHAR, M.CharCode(), M.LParam) != 0)
                    return;
        }
    }
    M.Result = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomControl.

TCustomControl::TCustomControl(TComponent *AOwner) : TWinControl(AOwner) {}
TCustomControl::~TCustomControl() = default;

TCanvas *TCustomControl::Canvas() {
    // Made at first use and kept, so settings made on the canvas outside a paint are still on the
    // same object later.
    if (!FCanvas)
        FCanvas = QtBridge::MakeControlCanvas(this);
    return FCanvas.get();
}

void TCustomControl::PaintWindow(QPainter *Painter, const QRect &Clip) {
    TCanvas *c = Canvas();
    // The painter is valid only during this paint while the canvas lives on, so the two are joined
    // just for the call to Paint.
    QtBridge::AttachCanvas(c, Painter, Clip);
    try {
        Paint();
    } catch (...) {
        // Detached on an exception too, or the canvas would keep a painter that is gone.
        QtBridge::DetachCanvas(c);
        throw;
    }
    QtBridge::DetachCanvas(c);
}

// ---------------------------------------------------------------------------------------------------------------
// TGraphicControl.

TGraphicControl::TGraphicControl(TComponent *AOwner) : TControl(AOwner) {
    FControlStyle.Include(csOpaque);
    FControlStyle.Exclude(csOpaque);
}
TGraphicControl::~TGraphicControl() = default;

TCanvas *TGraphicControl::Canvas() {
    if (!FCanvas)
        FCanvas = QtBridge::MakeControlCanvas(this);
    return FCanvas.get();
}

void TGraphicControl::PaintOn(QPainter *Painter) {
    TCanvas *c = Canvas();
    // PaintControls has already moved the painter to this control's corner, so the area starts at
    // (0, 0) and covers the full size.
    QtBridge::AttachCanvas(c, Painter, QRect(0, 0, FWidth, FHeight));
    try {
        Paint();
    } catch (...) {
        QtBridge::DetachCanvas(c);
        throw;
    }
    QtBridge::DetachCanvas(c);
}
