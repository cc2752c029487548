/*
 * Implements the message-driven base of the visual controls: text, mouse, bounds, drag and drop,
 * and the values taken over from a parent. Perform packs a message and hands it to WindowProc,
 * which is set up to run WndProc; there the designer, a running drag and the button bookkeeping
 * act first, then Dispatch picks the handler and DefaultHandler does the basic work. Many setters
 * store a value and then send a CM_ message so that descendants can react. Mouse capture and the
 * drag manager are shared by all controls, so a control being destroyed removes itself from both.
 */
#include "platform/vcl/Controls.h"

#include "platform/classes/Filer.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>

QV_UNIT(Controls)

// ---------------------------------------------------------------------------------------------------------------
// Shift states.

TShiftState KeysToShiftState(WPARAM Keys) {
    TShiftState s;
    if (Keys & MK_SHIFT)
        s.Include(ssShift);
    if (Keys & MK_CONTROL)
        s.Include(ssCtrl);
    if (Keys & MK_LBUTTON)
        s.Include(ssLeft);
    if (Keys & MK_RBUTTON)
        s.Include(ssRight);
    if (Keys & MK_MBUTTON)
        s.Include(ssMiddle);
    // The key flags of a mouse message have no bit for Alt, so its state is asked for separately.
    // GetKeyState returns a negative number while a key is down.
    if (GetKeyState(VK_MENU) < 0)
        s.Include(ssAlt);
    return s;
}

TShiftState KeyDataToShiftState(LongInt KeyData) {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0)
        s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0)
        s.Include(ssCtrl);
    // Alt comes from the key message's own data, Shift and Ctrl from the keyboard state.
    if (KeyData & AltMask)
        s.Include(ssAlt);
    return s;
}

TShiftState CurrentShiftState() {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0)
        s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0)
        s.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0)
        s.Include(ssAlt);
    if (GetKeyState(VK_LBUTTON) < 0)
        s.Include(ssLeft);
    if (GetKeyState(VK_RBUTTON) < 0)
        s.Include(ssRight);
    if (GetKeyState(VK_MBUTTON) < 0)
        s.Include(ssMiddle);
    return s;
}

// A hint holds two texts split at the first bar: "Open|Opens a file" gives "Open" here and "Opens
// a file" in GetLongHint. Without a bar both return the whole text.
QString GetShortHint(const QString &Hint) {
    int i = Hint.indexOf(QLatin1Char('|'));
    return i < 0 ? Hint : Hint.left(i);
}

QString GetLongHint(const QString &Hint) {
    int i = Hint.indexOf(QLatin1Char('|'));
    return i < 0 ? Hint : Hint.mid(i + 1);
}

// ---------------------------------------------------------------------------------------------------------------
// Capture, drag.

namespace {
TControl *GCaptureControl = nullptr;
TMouse GMouse;
} // namespace

TControl *GetCaptureControl() { return GCaptureControl; }

void SetCaptureControl(TControl *Control) {
    if (GCaptureControl == Control)
        return;
    TControl *old = GCaptureControl;
    // The new owner is stored before the old one is told, so a handler of WM_CAPTURECHANGED that
    // asks for the capture already sees the new state.
    GCaptureControl = Control;
    if (old)
        old->Perform(WM_CAPTURECHANGED, 0, 0);
}

TMouse *Mouse() { return &GMouse; }

TPoint TMouse::CursorPos() const { return VclPoint(QCursor::pos()); }
void TMouse::SetCursorPos(TPoint p) { QCursor::setPos(QtPoint(p)); }

// Climbs to the topmost parent and returns it only if it is a form; a control whose chain ends in
// something else gets null.
TCustomForm *GetParentForm(const TControl *Control) {
    const TControl *c = Control;
    while (c && c->Parent())
        c = c->Parent();
    if (c && c->InheritsFrom(TCustomForm::ClassInfo()))
        return const_cast<TCustomForm *>(static_cast<const TCustomForm *>(c));
    return nullptr;
}

TCustomForm *ValidParentForm(const TControl *Control) {
    TCustomForm *f = GetParentForm(Control);
    if (!f)
        throw EInvalidOperation(QStringLiteral("Control '%1' has no parent window").arg(Control ? Control->Name() : QString()));
    return f;
}

// Walks up the Qt parents to the nearest widget that stands for a control, so a position over an
// inner helper widget still finds the control around it.
TWinControl *FindControl(HWND Handle) {
    for (const QWidget *w = Handle; w; w = w->parentWidget()) {
        if (QtBridge::IWindow *iw = QtBridge::WindowOf(w))
            return iw->Control();
    }
    return nullptr;
}

TControl *FindVCLWindow(const TPoint &ScreenPos) {
    QWidget *w = QApplication::widgetAt(QtPoint(ScreenPos));
    TWinControl *c = FindControl(w);
    if (!c)
        return nullptr;
    // Windowless controls have no widget of their own, so the window found is asked which of them
    // lies under the point; failing that, the window itself is the answer.
    if (TControl *g = c->ControlAtPos(c->ScreenToClient(ScreenPos), false))
        return g;
    return c;
}

TControl *FindDragTarget(const TPoint &ScreenPos, bool AllowDisabled) {
    QWidget *w = QApplication::widgetAt(QtPoint(ScreenPos));
    TWinControl *c = FindControl(w);
    if (!c)
        return nullptr;
    // Differs from FindVCLWindow in passing AllowDisabled on, so a disabled control can be found
    // as well.
    if (TControl *g = c->ControlAtPos(c->ScreenToClient(ScreenPos), AllowDisabled))
        return g;
    return c;
}

// ---------------------------------------------------------------------------------------------------------------
// TSizeConstraints.

QV_PUBLISHED(TSizeConstraints) {
    P.Int("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight, 0);
    P.Int("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth, 0);
    P.Int("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight, 0);
    P.Int("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth, 0);
}

void TSizeConstraints::Assign(TPersistent *Source) {
    if (auto *s = dynamic_cast<TSizeConstraints *>(Source)) {
        // Copied past the setters, which would adjust one limit to another while only part of the
        // set has arrived, and would report each step.
        FMaxHeight = s->FMaxHeight;
        FMaxWidth = s->FMaxWidth;
        FMinHeight = s->FMinHeight;
        FMinWidth = s->FMinWidth;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// Zero means no limit and negative values become zero. The limit set last wins: with a minimum of
// 50, setting the maximum to 30 lowers the minimum to 30. The other three setters follow the same
// pattern.
void TSizeConstraints::SetMaxHeight(Integer v) {
    if (v != FMaxHeight) {
        FMaxHeight = std::max(v, 0);
        if (FMaxHeight > 0 && FMaxHeight < FMinHeight)
            FMinHeight = FMaxHeight;
        Changed();
    }
}
void TSizeConstraints::SetMaxWidth(Integer v) {
    if (v != FMaxWidth) {
        FMaxWidth = std::max(v, 0);
        if (FMaxWidth > 0 && FMaxWidth < FMinWidth)
            FMinWidth = FMaxWidth;
        Changed();
    }
}
void TSizeConstraints::SetMinHeight(Integer v) {
    if (v != FMinHeight) {
        FMinHeight = std::max(v, 0);
        // The maximum moves only if there is one: with a maximum of 30, a minimum of 50 raises it
        // to 50, while a maximum of 0 stays unlimited.
        if (FMaxHeight > 0 && FMinHeight > FMaxHeight)
            FMaxHeight = FMinHeight;
        Changed();
    }
}
void TSizeConstraints::SetMinWidth(Integer v) {
    if (v != FMinWidth) {
        FMinWidth = std::max(v, 0);
        if (FMaxWidth > 0 && FMinWidth > FMaxWidth)
            FMaxWidth = FMinWidth;
        Changed();
    }
}
void TSizeConstraints::Changed() {
    // Setting the present bounds again looks idle, but SetBounds runs them through
    // CheckConstraints and so fits the control to the new limits. During loading this is left out,
    // as the bounds may not have been read yet.
    if (FControl && !FControl->ComponentState().Contains(csLoading))
        FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
    OnChange(this);
}

// ---------------------------------------------------------------------------------------------------------------
// Drag objects.

QV_CLASS_IMPL(TDragObject)
QV_CLASS_IMPL(TBaseDragControlObject)
QV_CLASS_IMPL(TDragControlObject)
QV_CLASS_IMPL(TDragDockObject)

void TDragObject::Finished(TObject *, Integer, Integer, bool) {}
TCursor TDragObject::GetDragCursor(bool Accepted, Integer, Integer) { return Accepted ? TCursor(-12) : TCursor(-13); }
void TBaseDragControlObject::Finished(TObject *Target, Integer X, Integer Y, bool Accepted) {
    if (!Accepted && FControl) {
        // A rejected drag is reported twice: first as cancelled, then as ended with a null target,
        // which is how a handler of OnEndDrag can tell that nothing was dropped.
        FControl->DragCanceled();
        Target = nullptr;
    }
    if (FControl)
        FControl->DoEndDrag(Target, X, Y);
}
TCursor TDragControlObject::GetDragCursor(bool Accepted, Integer X, Integer Y) {
    if (Accepted && FControl)
        return FControl->DragCursor();
    return TDragObject::GetDragCursor(Accepted, X, Y);
}

// The in-process drag manager: one drag at a time, driven by the source control's mouse messages.
class TDragManager {
public:
    static TDragManager &Get() {
        static TDragManager m;
        return m;
    }
    TDragObject *Object = nullptr;
    TControl *Source = nullptr;
    TControl *Target = nullptr;
    bool Accepted = false;
    bool Started = false;
    QPoint StartPos;
    Integer Threshold = 5;

    bool Active() const { return Object != nullptr; }

    // Starts a drag unless one is running. DoStartDrag lets the source supply its own drag object;
    // otherwise a TDragControlObject is made and marked as auto-created, which makes the manager
    // responsible for deleting it.
    void Begin(TControl *Src, bool Immediate, Integer Thresh) {
        if (Active())
            return;
        TDragObject *obj = nullptr;
        Src->DoStartDrag(obj);
        if (!obj) {
            obj = new TDragControlObject(Src);
            obj->SetAutoCreated(true);
        }
        Object = obj;
        Source = Src;
        Target = nullptr;
        Accepted = false;
        Started = Immediate;
        StartPos = QCursor::pos();
        // A negative threshold asks for the mouse's general setting.
        Threshold = Thresh < 0 ? Mouse()->DragThreshold : Thresh;
        // With the capture, the source keeps getting the mouse messages that steer the drag, even
        // outside its own area.
        SetCaptureControl(Src);
        if (Started)
            DragTo(VclPoint(StartPos));
    }

    // Event handlers expect the dragged control, not the object that wraps it; a drag object
    // without a control is passed as it is.
    TObject *SourceArg() const {
        if (auto *b = dynamic_cast<TBaseDragControlObject *>(Object))
            if (b->Control())
                return b->Control();
        return Object;
    }

    // The record lives on this stack frame, so a receiver may use its address only until Perform
    // returns.
    LRESULT Send(TControl *To, TDragMessage Kind, TPoint Pos) {
        TDragRec rec;
        rec.Pos = Pos;
        rec.Source = Object;
        rec.Target = To;
        return To->Perform(CM_DRAG, WPARAM(Kind), LPARAM(&rec));
    }

    TControl *FindTarget(TPoint Pos) {
        QWidget *w = QApplication::widgetAt(QtPoint(Pos));
        TWinControl *c = FindControl(w);
        if (!c)
            return nullptr;
        // The window may name another control as the target, such as one drawn inside it; an
        // answer of 0 means the window itself.
        LRESULT r = Send(c, dmFindTarget, Pos);
        return r ? reinterpret_cast<TControl *>(r) : c;
    }

    void DragTo(TPoint Pos) {
        if (!Started) {
            // The distance is the sum of both axes: with a threshold of 5, a move of 3 across and
            // 1 down is 4 and does nothing yet, while 3 and 2 start the drag.
            if ((QtPoint(Pos) - StartPos).manhattanLength() < Threshold)
                return;
            Started = true;
        }
        Object->SetDragPos(Pos);
        TControl *t = FindTarget(Pos);
        // The old target hears of the leave before the new one hears of the enter, and Accepted is
        // reset between them so that one target's consent never counts for the next.
        if (t != Target) {
            if (Target)
                Send(Target, dmDragLeave, Pos);
            Target = t;
            Accepted = false;
            if (Target) {
                Object->SetDragTarget(Target);
                Accepted = Send(Target, dmDragEnter, Pos) != 0;
            }
        }
        // A new target gets a move right after its enter, and the answer to the move is the one
        // that counts.
        if (Target)
            Accepted = Send(Target, dmDragMove, Pos) != 0;
        Object->SetDragTargetPos(Target ? Target->ScreenToClient(Pos) : Pos);
        TCursor cur = Object->GetDragCursor(Accepted, Pos.X, Pos.Y);
        if (Source && Source->Parent())
            if (QWidget *w = FindWindowWidget(Source))
                w->setCursor(CursorOf(cur));
    }

    // Ends the drag with a drop or a cancel. A drop counts only if the drag passed its threshold
    // and the target accepted the last move; otherwise the target is sent a leave and Finished
    // gets no target.
    void Done(bool Drop) {
        if (!Active())
            return;
        TDragObject *obj = Object;
        TControl *src = Source;
        TControl *target = Target;
        bool accepted = Accepted && Drop && Started;
        TPoint pos = obj->DragPos();
        // The state is emptied before the capture is released and the cursor is reset, so code run
        // by those steps finds no active drag.
        Object = nullptr;
        Source = nullptr;
        Target = nullptr;
        if (GetCaptureControl() == src)
            SetCaptureControl(nullptr);
        if (QWidget *w = src ? FindWindowWidget(src) : nullptr)
            w->unsetCursor();
        TPoint local = target ? target->ScreenToClient(pos) : pos;
        try {
            if (target) {
                // Object is put back for the length of the send because CMDrag asks SourceArg for
                // the source, which reads it from there.
                TDragObject *keep = Object;
                Object = obj;
                if (accepted)
                    Send(target, dmDragDrop, pos);
                else
                    Send(target, dmDragLeave, pos);
                Object = keep;
            }
            // Set before Finished so that code called from there can already read the outcome.
            obj->FDropped = accepted;
            obj->Finished(accepted ? target : nullptr, local.X, local.Y, accepted);
        } catch (...) {
            if (obj->AutoCreated())
                delete obj;
            throw;
        }
        // A drag object supplied by the source is left to whoever made it.
        if (obj->AutoCreated())
            delete obj;
    }

    // Called from the control's destructor. Losing the target lets the drag go on without one;
    // losing the source ends it without any messages, as there is no control left to report to.
    void Forget(TControl *C) {
        if (Target == C)
            Target = nullptr;
        if (Source == C) {
            if (Object && Object->AutoCreated())
                delete Object;
            Object = nullptr;
            Source = nullptr;
            Target = nullptr;
        }
    }

    // A windowless control borrows the window of its parent. The result is null if that window has
    // not been created.
    static QWidget *FindWindowWidget(TControl *C) {
        TWinControl *w = dynamic_cast<TWinControl *>(C);
        if (!w)
            w = C->Parent();
        return w ? w->HandleIfAllocated() : nullptr;
    }
};

bool IsDragObject(TObject *Sender) { return dynamic_cast<TDragObject *>(Sender) != nullptr; }
TDragObject *DragObject() { return TDragManager::Get().Object; }
void CancelDrag() { TDragManager::Get().Done(false); }

// ---------------------------------------------------------------------------------------------------------------
// TControl.

QV_PUBLISHED(TControl) {
    P.Int("Left", &TControl::Left, &TControl::SetLeft);
    P.Int("Top", &TControl::Top, &TControl::SetTop);
    P.Int("Width", &TControl::Width, &TControl::SetWidth);
    P.Int("Height", &TControl::Height, &TControl::SetHeight);
    P.Ord("Cursor", TypeInfo_TCursor(), &TControl::Cursor, &TControl::SetCursor, 0);
    P.Str("Hint", &TControl::Hint, &TControl::SetHint).Stored(&TControl::IsActionFree);
    P.Int("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext, 0);
}

TControl::TControl(TComponent *AOwner)
    : TComponent(AOwner), FConstraints(std::make_unique<TSizeConstraints>(this)), FFont(std::make_unique<TFont>()) {
    // Messages go through this replaceable function, so code that swaps WindowProc sees them ahead
    // of WndProc and can pass them on to the earlier value.
    WindowProc = [this](TMessage &M) { WndProc(M); };
    // Changes made inside the font object are reported this way, not only the assignment of
    // another font.
    FFont->OnChange = [this](TObject *) { FontChanged(); };
}

TControl::~TControl() {
    // The action holds a callback that captures this control, so it must be withdrawn before the
    // control is gone.
    if (FAction)
        FAction->UnRegisterChanges(this);
    TDragManager::Get().Forget(this);
    // Cleared directly instead of through SetCaptureControl, which would send WM_CAPTURECHANGED to
    // a control already being destroyed.
    if (GCaptureControl == this)
        GCaptureControl = nullptr;
    QtBridge::ForgetControl(this);
    if (FParent)
        FParent->RemoveControl(this);
}

void TControl::BeforeDestruction() {
    TComponent::BeforeDestruction();
    if (FParent)
        FParent->RemoveControl(this);
}

bool TControl::IsDesigning() const { return ComponentState().Contains(csDesigning); }

// The designer belongs to the topmost form, so a design-state control outside a form has none.
IDesignerHook *TControl::DesignerOf() const {
    if (!IsDesigning())
        return nullptr;
    TCustomForm *f = GetParentForm(this);
    return f ? f->Designer() : nullptr;
}

// Runs the message at once and returns its result, so pointers to locals may travel in the
// parameters.
LRESULT TControl::Perform(Cardinal Msg, WPARAM WParam, LPARAM LParam) {
    TMessage m = MakeMessage(Msg, WParam, LParam);
    WindowProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage &Message) {
    if (IDesignerHook *hook = DesignerOf()) {
        // Keep the hook alive while it runs: it may close the form it is the designer of.
        hook->_AddRef();
        bool consumed = false;
        try {
            consumed = hook->RouteMessage(this, Message);
        } catch (...) {
            // Balances the added reference on the error path too, then lets the exception go on.
            hook->_Release();
            throw;
        }
        hook->_Release();
        if (consumed)
            return;
    } else if (Message.Msg >= WM_KEYFIRST && Message.Msg <= WM_KEYLAST && IsDesigning()) {
        // A design-state control without a designer ignores the keyboard.
        if (TCustomForm *f = GetParentForm(this); f && f->IsDesigning())
            return;
    }
    // While this control is the source of a drag, its mouse messages steer the drag and are not
    // dispatched; the release therefore ends in Done and raises neither Click nor MouseUp.
    TDragManager &dm = TDragManager::Get();
    if (dm.Active() && dm.Source == this) {
        switch (Message.Msg) {
        case WM_MOUSEMOVE:
            dm.DragTo(ClientToScreen(Point(Message.XPos(), Message.YPos())));
            return;
        case WM_LBUTTONUP:
            dm.Done(true);
            return;
        case WM_RBUTTONDOWN:
        case WM_CANCELMODE:
            dm.Done(false);
            return;
        case WM_KEYDOWN:
        case CN_KEYDOWN:
            if (Message.CharCode() == VK_ESCAPE) {
                dm.Done(false);
                // Marks Escape as handled, so the key that cancels the drag is not used for
                // anything else.
                Message.Result = 1;
                return;
            }
            break;
        default: break;
        }
    }
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
        if (!FControlStyle.Contains(csDoubleClicks)) {
            switch (Message.Msg) {
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDBLCLK:
            // Down and double-click messages are the same distance apart for each button, so one
            // subtraction turns all three into their plain press. The control then sees two
            // ordinary clicks.
            case WM_MBUTTONDBLCLK: Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN; break;
            default: break;
            }
        }
        switch (Message.Msg) {
        case WM_MOUSEMOVE: Application->HintMouseMessage(this, Message); break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // With automatic dragging the press starts a drag that waits for its threshold, and
            // returns before Dispatch; MouseDown is not called for it.
            if (FDragMode == dmAutomatic && !IsDesigning()) {
                BeginDrag(false);
                return;
            }
            FControlState.Include(csLButtonDown);
            break;
        case WM_LBUTTONUP: FControlState.Exclude(csLButtonDown); break;
        default: break;
        }
    }
    Dispatch(Message);
}

void TControl::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEMOVE: WMMouse(M, M.Msg); return;
    case WM_MOUSEWHEEL:
        // The default handling runs only if nobody took the wheel movement.
        MouseWheelHandler(M);
        if (M.Result == 0)
            DefaultHandler(M);
        return;
    case CM_MOUSEWHEEL: CMMouseWheel(M); return;
    case WM_CANCELMODE:
        if (GetCaptureControl() == this)
            SetCaptureControl(nullptr);
        DefaultHandler(M);
        return;
    case WM_WINDOWPOSCHANGED:
        // A windowless control has no window to report its place, so the bounds in the message
        // become the cached ones here. Windowed controls are left out of this step.
        if (!dynamic_cast<TWinControl *>(this)) {
            auto *wp = reinterpret_cast<TWindowPos *>(M.LParam);
            if (wp)
                UpdateBoundsRect(QRect(wp->x, wp->y, wp->cx, wp->cy));
        }
        DefaultHandler(M);
        return;
    case WM_SIZE:
        // The default work is finished before Resize, so its event handler sees the size already
        // in effect. Loading raises no Resize.
        DefaultHandler(M);
        if (!ComponentState().Contains(csLoading))
            Resize();
        return;
    case CM_DRAG: CMDrag(M); return;
    case CM_HITTEST: M.Result = HTCLIENT; return;
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED:
    case CM_TEXTCHANGED:
    case CM_COLORCHANGED:
        Invalidate();
        DefaultHandler(M);
        return;
    case CM_FONTCHANGED:
        Invalidate();
        DefaultHandler(M);
        return;
    case CM_PARENTFONTCHANGED:
        if (FParentFont)
            ParentFontChanged();
        return;
    case CM_PARENTCOLORCHANGED:
        if (FParentColor)
            ParentColorChanged();
        return;
    case CM_PARENTSHOWHINTCHANGED:
        // The value is copied into the field because SetShowHint would end the link to the parent.
        if (FParentShowHint && FParent) {
            FShowHint = FParent->ShowHint();
        }
        return;
    case CM_PARENTBIDIMODECHANGED:
        if (FParentBiDiMode && FParent) {
            FBiDiMode = FParent->BiDiMode();
            Perform(CM_BIDIMODECHANGED);
        }
        return;
    case WM_CONTEXTMENU: WMContextMenu(M); return;
    case CM_MOUSEENTER:
        DefaultHandler(M);
        // LParam can name the control concerned. Zero or this control raises the event; a message
        // about another control is passed on without it.
        if (M.LParam == 0 || M.LParam == LPARAM(this))
            OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        DefaultHandler(M);
        if (M.LParam == 0 || M.LParam == LPARAM(this))
            OnMouseLeave(this);
        return;
    default: DefaultHandler(M);
    }
}

void TControl::DefaultHandler(TMessage &M) {
    switch (M.Msg) {
    case WM_SETTEXT:
        // Both text messages carry the address of a QString in LParam, not a character buffer with
        // a size.
        if (M.LParam)
            SetText_(*reinterpret_cast<const QString *>(M.LParam));
        M.Result = 1;
        break;
    case WM_GETTEXT:
        if (M.LParam)
            *reinterpret_cast<QString *>(M.LParam) = FText;
        // The length counts UTF-16 units, so a character outside the basic plane counts as two.
        M.Result = FText.size();
        break;
    case WM_GETTEXTLENGTH: M.Result = FText.size(); break;
    case WM_NCHITTEST: M.Result = HTCLIENT; break;
    case WM_WINDOWPOSCHANGED:
        // Every control hears of its new place and size.
        if (auto *wp = reinterpret_cast<TWindowPos *>(M.LParam)) {
            // Position and size are packed into 16 bits each; a left edge of -5 travels as 65531
            // and has to be read back as a signed value. A pure move sends no WM_SIZE, and a pure
            // resize no WM_MOVE.
            if (!(wp->flags & SWP_NOMOVE))
                Perform(WM_MOVE, 0, MAKELPARAM(Word(SmallInt(FLeft)), Word(SmallInt(FTop))));
            if (!(wp->flags & SWP_NOSIZE))
                Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(Word(ClientWidth()), Word(ClientHeight())));
        }
        break;
    default: break;
    }
}

void TControl::SetText_(const QString &v) { FText = v; }

QString TControl::GetText() const { return FText; }

void TControl::SetName(const QString &NewName) {
    // Decided before the rename, while the old name can still be compared with the text. A caption
    // that equals the name follows it, so Button1 showing "Button1" changes both; a caption the
    // user has altered stays. Loading must not do this, as the text is read separately.
    const bool follow = FControlStyle.Contains(csSetCaption) && !ComponentState().Contains(csLoading) &&
                        Name() == GetText() &&
                        (!dynamic_cast<TControl *>(Owner()) || !Owner()->ComponentState().Contains(csLoading));
    TComponent::SetName(NewName);
    if (follow)
        SetText(NewName);
}

void TControl::SetText(const QString &v) {
    if (GetText() == v)
        return;
    // The message needs the address of a string it can point to, and this copy lives until both
    // messages are done.
    QString copy = v;
    Perform(WM_SETTEXT, 0, LPARAM(&copy));
    Perform(CM_TEXTCHANGED);
}

// Mouse messages of the control: the dynamic methods and their events.
void TControl::WMMouse(TMessage &M, Cardinal Msg) {
    TShiftState shift = KeysToShiftState(M.WParam);
    const int x = M.XPos(), y = M.YPos();
    auto down = [&](TMouseButton b, bool dbl) {
        // Tells the forms above that a new press began before anything else reacts, so that other
        // controls can end what they had open.
        SendCancelMode(this);
        DefaultHandler(M);
        if (FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(true);
        if (b == mbLeft && FControlStyle.Contains(csClickEvents)) {
            if (dbl)
                DblClick();
            else
                FControlState.Include(csClicked);
        }
        // shift is captured by reference, so MouseDown sees the added ssDouble.
        if (dbl)
            shift.Include(ssDouble);
        if (!FControlStyle.Contains(csNoStdEvents))
            MouseDown(b, shift, x, y);
    };
    auto up = [&](TMouseButton b) {
        DefaultHandler(M);
        if (FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(false);
        if (b == mbLeft && FControlState.Contains(csClicked)) {
            FControlState.Exclude(csClicked);
            // A click needs both ends on the control: pressing, dragging out and releasing
            // elsewhere clears the flag without calling Click. Click comes before MouseUp.
            if (ClientQRect().contains(x, y))
                Click();
        }
        if (!FControlStyle.Contains(csNoStdEvents))
            MouseUp(b, shift, x, y);
    };
    switch (Msg) {
    case WM_LBUTTONDOWN: down(mbLeft, false); break;
    case WM_LBUTTONDBLCLK: down(mbLeft, true); break;
    case WM_RBUTTONDOWN: down(mbRight, false); break;
    case WM_RBUTTONDBLCLK: down(mbRight, true); break;
    case WM_MBUTTONDOWN: down(mbMiddle, false); break;
    case WM_MBUTTONDBLCLK: down(mbMiddle, true); break;
    case WM_LBUTTONUP: up(mbLeft); break;
    case WM_RBUTTONUP: up(mbRight); break;
    case WM_MBUTTONUP: up(mbMiddle); break;
    case WM_MOUSEMOVE:
        DefaultHandler(M);
        if (!FControlStyle.Contains(csNoStdEvents))
            MouseMove(shift, x, y);
        break;
    default: break;
    }
}

// Passes the request to each form among the control and its parents, since forms can be nested.
void TControl::SendCancelMode(TControl *Sender) {
    for (TControl *c = this; c; c = c->Parent())
        if (auto *f = dynamic_cast<TCustomForm *>(c))
            f->SendCancelMode(Sender);
}

void TControl::MouseWheelHandler(TMessage &Message) {
    TCustomForm *form = GetParentForm(this);
    // The form gets the first say over the wheel. The comparison with this ends the climb, so the
    // form does not forward the message to itself.
    if (form && form != static_cast<TControl *>(this))
        form->MouseWheelHandler(Message);
    else
        Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

void TControl::CMMouseWheel(TMessage &M) {
    TShiftState shift = KeysToShiftState(M.WParamLo());
    // The distance is the signed upper half of WParam: 0xFF88 has to become -120, not 65416, or
    // the direction would be lost.
    Integer delta = SmallInt(M.WParamHi());
    TPoint pos = Point(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
    M.Result = DoMouseWheel(shift, delta, pos) ? 1 : 0;
}

bool TControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    bool handled = false;
    if (!IsDesigning())
        OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    // The general event comes first, and only if it leaves the movement unhandled do the events
    // for one direction follow. A distance of 0 calls neither of those.
    if (!handled) {
        if (WheelDelta < 0)
            handled = DoMouseWheelDown(Shift, MousePos);
        else if (WheelDelta > 0)
            handled = DoMouseWheelUp(Shift, MousePos);
    }
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    bool handled = false;
    if (!IsDesigning())
        OnMouseWheelDown(this, Shift, MousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    bool handled = false;
    if (!IsDesigning())
        OnMouseWheelUp(this, Shift, MousePos, handled);
    return handled;
}

void TControl::Click() {
    if (IsDesigning())
        return;
    // A handler of its own wins; otherwise the action runs.
    if (OnClick.Callable() && !(FAction && OnClick.Method() == FAction->OnExecute.Method()))
        OnClick(this);
    else if (FAction) {
        FAction->SetActionComponent(this);
        FAction->Execute();
        // Tested again because the handler may have freed the action, in which case Notification
        // has set FAction to null.
        if (FAction)
            FAction->SetActionComponent(nullptr);
    }
}

void TControl::SetAction(TBasicAction *v) {
    if (v == FAction)
        return;
    if (FAction)
        FAction->UnRegisterChanges(this);
    FAction = v;
    if (v) {
        // Asks for the notice that lets Notification clear FAction when the action is destroyed.
        v->FreeNotification(this);
        v->RegisterChanges(this, [this] { ActionChanged(); });
        ActionChanged();
    }
}

// Copies the shared properties from the action into the control. It runs once when the action is
// assigned and again at each change it reports; actions that are not a TCustomAction have none of
// these to copy.
void TControl::ActionChanged() {
    auto *a = dynamic_cast<TCustomAction *>(FAction);
    if (!a)
        return;
    SetCaption(a->Caption());
    SetEnabled(a->Enabled());
    SetHint(a->Hint());
    SetVisible(a->Visible());
    SetHelpContext(a->HelpContext());
}
void TControl::DblClick() {
    if (!IsDesigning())
        OnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (!IsDesigning())
        OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    if (!IsDesigning())
        OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (!IsDesigning())
        OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::Resize() {
    if (!IsDesigning())
        OnResize(this);
}
// The handler can change both sizes through the references or refuse the whole change through r.
// Without a handler, or while designing, it is allowed.
bool TControl::CanResize(Integer &NewWidth, Integer &NewHeight) {
    bool r = true;
    if (!IsDesigning())
        OnCanResize(this, NewWidth, NewHeight, r);
    return r;
}
void TControl::ConstrainedResize(Integer &, Integer &, Integer &, Integer &) {}
void TControl::DoStartDrag(TDragObject *&DragObject) {
    if (!IsDesigning())
        OnStartDrag(this, DragObject);
}
void TControl::DoEndDrag(TObject *Target, Integer X, Integer Y) {
    if (!IsDesigning())
        OnEndDrag(this, Target, X, Y);
}
void TControl::DragOver(TObject *Source, Integer X, Integer Y, TDragState State, bool &Accept) {
    Accept = false;
    if (OnDragOver.Callable() && !IsDesigning()) {
        // A control without a handler refuses the drag, but one with a handler accepts unless the
        // handler says otherwise.
        Accept = true;
        OnDragOver(this, Source, X, Y, State, Accept);
    }
}
void TControl::DragDrop(TObject *Source, Integer X, Integer Y) {
    if (!IsDesigning())
        OnDragDrop(this, Source, X, Y);
}
void TControl::DoContextPopup(TPoint MousePos, bool &Handled) {
    if (!IsDesigning())
        OnContextPopup(this, MousePos, Handled);
}
void TControl::Changed() { Perform(CM_CHANGED, 0, LPARAM(this)); }

void TControl::CMDrag(TMessage &M) {
    auto *rec = reinterpret_cast<TDragRec *>(M.LParam);
    if (!rec)
        return;
    // During a drag the handlers are given the dragged control where there is one; only without an
    // active drag is the source taken from the record.
    TObject *source = TDragManager::Get().Active() ? TDragManager::Get().SourceArg() : rec->Source;
    TPoint p = ScreenToClient(rec->Pos);
    const int px = p.X, py = p.Y;
    switch (TDragMessage(M.WParam)) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
        bool accept = false;
        TDragState st = M.WParam == dmDragEnter ? dsDragEnter : M.WParam == dmDragLeave ? dsDragLeave : dsDragMove;
        DragOver(source, px, py, st, accept);
        M.Result = accept ? 1 : 0;
        break;
    }
    case dmDragDrop: DragDrop(source, px, py); break;
    case dmDragCancel: break;
    // The answer is the control's own address, which FindTarget turns back into a pointer.
    case dmFindTarget: M.Result = LRESULT(this); break;
    }
}

void TControl::WMContextMenu(TMessage &M) {
    // A result that is already set means the request has been dealt with, so no second menu opens.
    if (M.Result != 0)
        return;
    TPoint screen = Point(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
    // The position -1, -1 stands for a request from the keyboard. It is passed on unchanged for
    // the handler to recognise, and the menu later opens at the control's upper left corner.
    TPoint local = screen.X == -1 && screen.Y == -1 ? Point(-1, -1) : ScreenToClient(screen);
    bool handled = false;
    DoContextPopup(local, handled);
    M.Result = handled ? 1 : 0;
    if (handled)
        return;
    if (IsDesigning())
        return;
    TPopupMenu *menu = FPopupMenu;
    if (menu && menu->AutoPopup()) {
        if (screen.X == -1 && screen.Y == -1)
            screen = ClientToScreen(Point(0, 0));
        menu->SetPopupComponent(this);
        menu->Popup(screen.X, screen.Y);
        M.Result = 1;
        return;
    }
    DefaultHandler(M);
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }
void TControl::SetMouseCapture(bool v) {
    if (v)
        SetCaptureControl(this);
    else if (GetCaptureControl() == this)
        SetCaptureControl(nullptr);
}

void TControl::BeginDrag(bool Immediate, Integer Threshold) {
    if (IsDesigning())
        return;
    TDragManager::Get().Begin(this, Immediate, Threshold);
}
void TControl::EndDrag(bool Drop) {
    // Only the source may end the drag this way; the call does nothing on any other control.
    if (TDragManager::Get().Source == this)
        TDragManager::Get().Done(Drop);
}
bool TControl::Dragging() const { return TDragManager::Get().Source == this; }

// Bounds ----------------------------------------------------------------------------------------------------------

void TControl::CheckConstraints(Integer &W, Integer &H) {
    Integer minW = FConstraints->MinWidth(), minH = FConstraints->MinHeight();
    Integer maxW = FConstraints->MaxWidth(), maxH = FConstraints->MaxHeight();
    ConstrainedResize(minW, minH, maxW, maxH);
    // The maximum is applied first, so the minimum wins if ConstrainedResize leaves them in
    // conflict: a width of 50 with maximum 40 and minimum 60 becomes 40 and then 60. A limit of 0
    // is skipped.
    if (maxW > 0 && W > maxW)
        W = maxW;
    if (minW > 0 && W < minW)
        W = minW;
    if (maxH > 0 && H > maxH)
        H = maxH;
    if (minH > 0 && H < minH)
        H = minH;
}

// Limits the size, raises negative sizes to 0, drops a request that changes nothing, and asks
// CanResize only if the size differs. During loading neither the limits nor CanResize apply, so
// the stored bounds are taken as they are.
void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    if (!ComponentState().Contains(csLoading))
        CheckConstraints(AWidth, AHeight);
    if (AWidth < 0)
        AWidth = 0;
    if (AHeight < 0)
        AHeight = 0;
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    if ((AWidth != FWidth || AHeight != FHeight) && !ComponentState().Contains(csLoading) &&
        !CanResize(AWidth, AHeight))
        return;
    ApplyBoundsThroughMessages(ALeft, ATop, AWidth, AHeight);
}

void TControl::ApplyBoundsThroughMessages(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    TWindowPos wp;
    wp.x = ALeft;
    wp.y = ATop;
    wp.cx = AWidth;
    wp.cy = AHeight;
    wp.flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (ALeft == FLeft && ATop == FTop)
        wp.flags |= SWP_NOMOVE;
    if (AWidth == FWidth && AHeight == FHeight)
        wp.flags |= SWP_NOSIZE;
    // Handlers may edit the record before the move: they can change its numbers or add flags that
    // block the move or the resize.
    if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading))
        Perform(WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
    // A blocked part falls back to the current values, whatever the handlers wrote into it.
    if (wp.flags & SWP_NOMOVE) {
        wp.x = FLeft;
        wp.y = FTop;
    }
    if (wp.flags & SWP_NOSIZE) {
        wp.cx = FWidth;
        wp.cy = FHeight;
    }
    if ((wp.flags & (SWP_NOMOVE | SWP_NOSIZE)) == (SWP_NOMOVE | SWP_NOSIZE))
        return;
    const bool wasVisible = IsVisibleAtRuntimeOrDesign();
    // A windowless control is painted on its parent, so the old area must be marked here, before
    // the bounds change, and the new area again afterwards.
    if (wasVisible && !dynamic_cast<TWinControl *>(this))
        Invalidate();
    // While loading, only the cached bounds change: no window is moved, no message is sent and no
    // alignment is asked for.
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) {
        UpdateBoundsRect(QRect(wp.x, wp.y, wp.cx, wp.cy));
        return;
    }
    // The window moves first; the cached bounds change when WM_WINDOWPOSCHANGED is handled.
    FPendingWindowPos = &wp;
    ApplyBoundsToWindow();
    FPendingWindowPos = nullptr;
    Perform(WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
    // Stores the bounds directly if the handling of the message did not leave them as the record
    // says.
    if (BoundsQRect() != QRect(wp.x, wp.y, wp.cx, wp.cy))
        UpdateBoundsRect(QRect(wp.x, wp.y, wp.cx, wp.cy));
    if (wasVisible && !dynamic_cast<TWinControl *>(this))
        Invalidate();
    RequestAlign();
}

void TControl::UpdateBoundsRect(const QRect &R) {
    FLeft = R.x();
    FTop = R.y();
    FWidth = R.width();
    FHeight = R.height();
}

TRect TControl::GetClientRect() const { return Bounds(0, 0, FWidth, FHeight); }

// Keeps the border share constant: with a width of 100 and a client width of 96, asking for 50
// sets the width to 54.
void TControl::SetClientWidth(Integer v) { SetWidth(FWidth - ClientWidth() + v); }
void TControl::SetClientHeight(Integer v) { SetHeight(FHeight - ClientHeight() + v); }

QPoint TControl::ClientOriginQ() const {
    if (!FParent)
        return QPoint(FLeft, FTop);
    return FParent->ClientOriginQ() + QPoint(FLeft, FTop);
}

// Adds up the offsets from this control to AParent, or to its direct parent if AParent is null. If
// AParent is not among the parents, the sum runs to the topmost one.
TPoint TControl::ClientToParent(const TPoint &P, TWinControl *AParent) const {
    if (!AParent)
        AParent = FParent;
    TPoint r = P;
    const TControl *c = this;
    while (c && c != AParent) {
        r.X += c->Left();
        r.Y += c->Top();
        c = c->Parent();
    }
    return r;
}
TPoint TControl::ParentToClient(const TPoint &P, TWinControl *AParent) const {
    // The control's own origin, seen from the parent, is the offset to take away: at 10, 20 the
    // parent's point 15, 25 becomes 5, 5.
    TPoint origin = ClientToParent(Point(0, 0), AParent);
    return Point(P.X - origin.X, P.Y - origin.Y);
}

void TControl::SetAlign(TAlign v) {
    if (v == FAlign)
        return;
    TAlign old = FAlign;
    FAlign = v;
    // Leaving alignment returns to the plain left and top anchors; the aligned modes keep the
    // anchors they find.
    FAnchors = (v == alNone || v == alCustom) ? TAnchors{akLeft, akTop} : FAnchors;
    if (!ComponentState().Contains(csLoading) && old != alNone && v == alNone && !IsDesigning()) {
        // keep the current bounds
    }
    RequestAlign();
}

void TControl::RequestAlign() {
    if (FParent)
        FParent->AlignControl(this);
}

void TControl::ChangeScale(Integer M, Integer D) {
    if (M == D || D == 0)
        return;
    // Width and height are the difference between scaled edges, not scaled themselves, so controls
    // that touch still touch after rounding. Left 10 and width 20 at 3 to 2 give edges 15 and 45,
    // so the width is 30.
    SetBounds(MulDivInt(FLeft, M, D), MulDivInt(FTop, M, D), MulDivInt(FLeft + FWidth, M, D) - MulDivInt(FLeft, M, D),
              MulDivInt(FTop + FHeight, M, D) - MulDivInt(FTop, M, D));
    // A font taken from the parent is left alone, since changing it here would end the link to the
    // parent.
    if (!FParentFont)
        FFont->SetSize(MulDivInt(FFont->Size(), M, D));
}

// Parent, Z order ---------------------------------------------------------------------------------------------

void TControl::SetParent(TWinControl *AParent) {
    if (AParent == FParent)
        return;
    if (AParent == this)
        throw EInvalidOperation(QStringLiteral("A control cannot have itself as its parent"));
    // The old parent lets go before the new one takes over, so the control is never in two lists.
    // A null parent just detaches it.
    if (FParent)
        FParent->RemoveControl(this);
    if (AParent)
        AParent->InsertControl(this);
}

TComponent *TControl::GetParentComponent() const { return FParent; }
void TControl::SetParentComponent(TComponent *Value) {
    // A component that is not a windowed control cannot be a parent and is ignored.
    if (auto *w = dynamic_cast<TWinControl *>(Value))
        SetParent(w);
}

void TControl::SetZOrder(bool TopMost) {
    if (!FParent)
        return;
    auto &list = FParent->FControls;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    list.erase(it);
    // Graphic controls stay below the windowed ones.
    const bool windowed = dynamic_cast<TWinControl *>(this) != nullptr;
    // The parent's list holds the windowless controls first, then the windowed ones. This control
    // has just been erased, so for a windowless one the border lies one place lower: in g0, g1, w0
    // with a count of 2, bringing g0 to the front leaves g1, w0, and inserting at 1 gives g1, g0,
    // w0.
    auto firstWin = list.begin() + std::ptrdiff_t(FParent->FGraphicCount - (windowed ? 0 : 1));
    if (windowed)
        list.insert(TopMost ? list.end() : firstWin, this);
    else
        list.insert(TopMost ? firstWin : list.begin(), this);
    // The list alone does not restack the real windows, so Qt is told as well.
    if (auto *w = dynamic_cast<TWinControl *>(this); w && w->HandleAllocated()) {
        if (TopMost)
            w->FHandle->raise();
        else
            w->FHandle->lower();
    }
    Invalidate();
}

void TControl::BringToFront() { SetZOrder(true); }
void TControl::SendToBack() { SetZOrder(false); }

// Visibility and appearance -----------------------------------------------------------------------------------

bool TControl::IsVisibleAtRuntimeOrDesign() const {
    // A hidden control still appears while designing, so that it can be selected, unless its style
    // forbids that.
    return FVisible || (IsDesigning() && !FControlStyle.Contains(csNoDesignVisible));
}

// True only if the control and the whole chain of parents are visible.
bool TControl::Showing() const { return IsVisibleAtRuntimeOrDesign() && FParent && FParent->Showing(); }

void TControl::SetVisible(bool v) {
    if (v == FVisible)
        return;
    // Called while FVisible still has the old value, so an override can act, or throw, before
    // anything has changed.
    VisibleChanging();
    FVisible = v;
    Perform(CM_VISIBLECHANGED, WPARAM(v));
    RequestAlign();
    if (auto *w = dynamic_cast<TWinControl *>(this))
        w->UpdateShowing();
    else if (FParent)
        FParent->Invalidate();
}
void TControl::Show() {
    // The parent goes first, so that it can bring the place where the control lies into view.
    if (FParent)
        FParent->ShowControl(this);
    SetVisible(true);
}
void TControl::Hide() { SetVisible(false); }

void TControl::SetEnabled(bool v) {
    if (v == FEnabled)
        return;
    FEnabled = v;
    Perform(CM_ENABLEDCHANGED);
}

TColor TControl::EffectiveColor() const { return FColor; }

void TControl::SetColor(TColor v) {
    if (v == FColor)
        return;
    FColor = v;
    // A colour of its own ends the link to the parent's colour.
    FParentColor = false;
    Perform(CM_COLORCHANGED);
}
void TControl::SetParentColor(bool v) {
    if (v == FParentColor)
        return;
    FParentColor = v;
    if (v)
        ParentColorChanged();
}
void TControl::ParentColorChanged() {
    if (FParent && FParentColor) {
        // The field is written directly because SetColor would clear FParentColor.
        FColor = FParent->Color();
        FParentColor = true;
        Perform(CM_COLORCHANGED);
    }
}

void TControl::FontChanged() {
    // A change made to the font itself ends the link to the parent; FInFontChange marks the
    // changes that come from the parent and must keep it.
    if (!FInFontChange)
        FParentFont = false;
    Perform(CM_FONTCHANGED);
}
void TControl::SetParentFont(bool v) {
    if (v == FParentFont)
        return;
    FParentFont = v;
    if (v)
        ParentFontChanged();
}
void TControl::ParentFontChanged() {
    if (!FParent || !FParentFont)
        return;
    FInFontChange = true;
    FFont->Assign(FParent->Font());
    FInFontChange = false;
    FParentFont = true;
}

void TControl::SetCursor(TCursor v) {
    if (v == FCursor)
        return;
    FCursor = v;
    Perform(CM_CURSORCHANGED);
}
void TControl::SetShowHint(bool v) {
    // An equal value still goes through while the control follows its parent, because setting it
    // must end that link.
    if (v == FShowHint && !FParentShowHint)
        return;
    FShowHint = v;
    FParentShowHint = false;
    Perform(CM_SHOWHINTCHANGED);
}
void TControl::SetParentShowHint(bool v) {
    if (v == FParentShowHint)
        return;
    FParentShowHint = v;
    if (v && FParent)
        FShowHint = FParent->ShowHint();
}
void TControl::SetPopupMenu(TPopupMenu *v) {
    if (v == FPopupMenu)
        return;
    FPopupMenu = v;
    if (v)
        v->FreeNotification(this);
}
void TControl::SetBiDiMode(TBiDiMode v) {
    if (v == FBiDiMode)
        return;
    FBiDiMode = v;
    FParentBiDiMode = false;
    Perform(CM_BIDIMODECHANGED);
}
void TControl::SetParentBiDiMode(bool v) {
    if (v == FParentBiDiMode)
        return;
    FParentBiDiMode = v;
    if (v && FParent)
        Perform(CM_PARENTBIDIMODECHANGED);
}

void TControl::Loaded() {
    TComponent::Loaded();
    if (FParent) {
        // Values inherited from the parent are fetched once loading is complete, when the parent's
        // own properties have been read.
        if (FParentColor)
            ParentColorChanged();
        if (FParentFont)
            ParentFontChanged();
        if (FParentShowHint)
            FShowHint = FParent->ShowHint();
    }
    RequestAlign();
}

void TControl::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Both pointers are not owned, so they are cleared here before the object they refer to
    // disappears.
    if (Operation == opRemove && AComponent == FPopupMenu)
        FPopupMenu = nullptr;
    if (Operation == opRemove && AComponent == FAction)
        FAction = nullptr;
}

// Painting ----------------------------------------------------------------------------------------------------

void TControl::InvalidateControl(bool IsVisible, bool) {
    if (!IsVisible || !FParent || !FParent->HandleAllocated())
        return;
    // The base control has no window; its rectangle is repainted as part of the parent's window,
    // which must exist.
    FParent->InvalidateRectOf(BoundsQRect());
}

void TControl::Invalidate() { InvalidateControl(IsVisibleAtRuntimeOrDesign(), FControlStyle.Contains(csOpaque)); }
void TControl::Update() {
    if (FParent)
        FParent->Update();
}
void TControl::Repaint() {
    if (FParent && FParent->HandleAllocated() && IsVisibleAtRuntimeOrDesign()) {
        // Marks the area first; Update then makes the parent paint without waiting for the event
        // loop.
        Invalidate();
        FParent->Update();
    }
}

PTypeInfo TypeInfo_TBorderStyle() {
    // Built at the first call and kept, so each caller gets the same pointer and types can be
    // compared by address.
    static const PTypeInfo info = [] {
        PTypeInfo t = MakeEnumTypeInfo("TBorderStyle", "bsNone, bsSingle");
        return t;
    }();
    return info;
}
