// The designer hook: its life, the routing of every message of a designed form, keys, designer commands, window
// positions, closing, activation, the hover hint and drags from outside. The mouse, the drawing and the clipboard
// are in FormDesignrMouse.cpp, FormDesignrDraw.cpp and FormDesignrClip.cpp.
#include "designer/FormDesignr.h"

#include "platform/vcl/WinApi.h"

// Hears of the destruction of whatever the hook keeps a pointer to (proxies and data-module components are not
// owned by the form, so the form's own notices do not cover them).
class TDesignerHook::TWatcher : public TComponent {
public:
    // The watcher has no owner, so the hook that creates it must also free it.
    explicit TWatcher(TDesignerHook *Hook) : TComponent(nullptr), FHook(Hook) {}
    // Plain back pointer. The hook's destructor sets it to null before it frees the watcher, and
    // Notification tests it for that reason.
    TDesignerHook *FHook;

protected:
    // Passes every removal on to Forget, which compares the component with each pointer the hook
    // holds. A notice for something the hook no longer holds therefore changes nothing.
    void Notification(TComponent *AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && FHook)
            FHook->Forget(AComponent);
    }
};

TDesignerHook::TDesignerHook() {
    FWatcher = new TWatcher(this);
    FGridBitmap = std::make_unique<TBitmap>();
    FHandleBitmap = std::make_unique<TBitmap>();
    // Created without an owner, so the destructor frees it. One timer serves both phases of the
    // hover hint, the wait before it shows and the time it stays up.
    FHintTimer = new TTimer(nullptr);
    // Idle until the mouse rests on a control: a handler given to an enabled timer starts it.
    FHintTimer->SetEnabled(false);
    // The handler captures the bare hook pointer, which is why the destructor disables the timer
    // and takes the handler away before anything else is torn down.
    FHintTimer->SetOnTimer([this](TObject *) { HintTimerFired(); });
}

TDesignerHook::~TDesignerHook() {
    HideHint();
    FHintTimer->SetEnabled(false);
    FHintTimer->SetOnTimer(TNotifyEvent());
    FHintTimer->Free();
    FAlive.reset();
    FOverlayCanvas.reset();
    // Cut before the Free, so that a notice arriving during the teardown stops in the watcher and
    // does not reach a half-destroyed hook.
    FWatcher->FHook = nullptr;
    FWatcher->Free();
    // A drag confines the mouse with ClipCursor. If the hook dies in the middle of one, the mouse
    // would stay locked in that rectangle without this call.
    ReleaseCursor();
}

// The inspector is reached through an interface, which cannot send free notices, so the component
// behind it is kept and watched as well. When that component goes, Forget clears both pointers.
// Either argument may be null.
void TDesignerHook::SetLinks(IDesignerInspector *Inspector, TFormDesigner *Designer) {
    FLinkedInspector = Inspector;
    FInspectorComponent = Inspector ? Inspector->InspectorComponent() : nullptr;
    Watch(FInspectorComponent);
    FFormDesigner = Designer;
    Watch(Designer);
}

void TDesignerHook::SetDataModule(TDataModule *Module) {
    FDataModule = Module;
    Watch(Module);
}

// Asks for a free notice on behalf of the hook. Call it whenever a pointer to a component is
// stored. Notices are not withdrawn when the pointer changes later, which is harmless because
// Forget acts only on what is held at that moment. Null is ignored.
void TDesignerHook::Watch(TComponent *Component) {
    if (Component)
        Component->FreeNotification(FWatcher);
}

// Grid step used for snapping, with 4 as the fallback when no form designer is linked.
Integer TDesignerHook::Step() const { return FFormDesigner ? FFormDesigner->GridStep() : 4; }

// The second way into Forget, beside the watcher. Both may report the same component; the second
// call finds the pointers already cleared.
void TDesignerHook::ComponentRemoved(TComponent *AnObject, TOperation Operation) {
    if (Operation == opRemove)
        Forget(AnObject);
}

// Something the hook may point at goes away: nothing keeps pointing at it.
void TDesignerHook::Forget(TComponent *Component) {
    if (!Component)
        return;
    // The component is struck from the list FDeleting points to, so that whoever is working
    // through that list does not meet a destroyed object.
    if (FDeleting)
        std::erase(*FDeleting, Component);
    if (Component == FOverlayOf) {
        FOverlayCanvas.reset();
        FOverlayOf = nullptr;
    }
    if (Component == FFormDesigner) {
        FFormDesigner = nullptr;
        return;
    }
    if (Component == FInspectorComponent) {
        FLinkedInspector = nullptr;
        FInspectorComponent = nullptr;
    }
    // With the form gone nothing else can stay selected, dragged or hinted. The drag is ended
    // first, while FDesignedForm and the drag rectangles are still in place, and the pointer to
    // the form is cleared last.
    if (Component == FDesignedForm) {
        HideHint();
        EndDragWithoutApplying();
        FBanding = false;
        FBandContainer = nullptr;
        FSelection.reset();
        FCurrentControl = nullptr;
        FPendingHintControl = nullptr;
        FDesignedForm = nullptr;
        return;
    }
    if (Component == FDataModule)
        FDataModule = nullptr;
    if (Component == FPendingHintControl)
        FPendingHintControl = nullptr;
    auto *control = dynamic_cast<TControl *>(Component);
    const bool selected = FSelection && static_cast<TDesignerSelections *>(FSelection.get())->Contains(Component);
    if (Dragging() && (Component == FCurrentControl || selected || Component == FBandContainer)) {
        // The drag ends: its rectangles stand for controls that are going.
        if (FBanding) {
            FBanding = false;
            ReleaseCursor();
        }
        EndDragWithoutApplying();
    }
    if (Component == FBandContainer)
        FBandContainer = nullptr;
    if (Component == FGuideParent)
        ForgetGuides();
    // A selection list stands for two or more components; a single one is held by FCurrentControl
    // alone. Going from three to two keeps the list, going from two to one drops it.
    if (selected) {
        FSelection->Forget(Component);
        if (FSelection->Count() < 2)
            FSelection.reset();
    }
    if (control && control == FCurrentControl) {
        // Handles stay hidden while the current control is replaced, so that a repaint in between
        // does not draw them around a control that is being destroyed.
        FHandlesHidden = true;
        EraseHandles();
        // A selection that remains keeps a current control among it.
        TControl *next = FSelection ? dynamic_cast<TControl *>(FSelection->Items(0)) : nullptr;
        // Cleared before the successor is set, so the dying control is not left as the current one
        // when no selection remains to take over from.
        FCurrentControl = nullptr;
        if (next) {
            SetCurrentControl(next);
        } else {
            FHandleRect = TRect{0, 0, 0, 0};
            if (FLinkedInspector)
                FLinkedInspector->SetSelection(nullptr);
        }
        FHandlesHidden = false;
    }
}

// A newly hooked form starts as its own current control, which the rest of the hook reads as "no
// control selected".
void TDesignerHook::SetHookedForm(TCustomForm *Value) {
    if (Value == FDesignedForm)
        return;
    FDesignedForm = Value;
    FCurrentControl = Value;
    Watch(Value);
    BuildGridPattern();
}

// Translates the current control into what the user is really editing: a proxy gives the component
// it stands for, and the form gives the data module when there is one. Null means nothing is
// current.
TComponent *TDesignerHook::CurrentComponent() {
    if (!FCurrentControl)
        return nullptr;
    if (FCurrentControl == FDesignedForm)
        return FDataModule ? static_cast<TComponent *>(FDataModule) : FDesignedForm;
    if (auto *proxy = dynamic_cast<TNonVisual *>(FCurrentControl))
        return proxy->Component();
    return FCurrentControl;
}

// Makes a control the current one and brings the inspector and FHandleRect in line with it. It
// neither erases nor draws handles, so callers hide and erase the old ones first and call
// ShowHandles afterwards.
void TDesignerHook::SetCurrentControl(TControl *Control) {
    TComponent *shown = nullptr;
    if (Control && FLinkedInspector) {
        if (auto *proxy = dynamic_cast<TNonVisual *>(Control))
            shown = proxy->Component();
        else if (Control == FDesignedForm)
            shown = FDataModule ? static_cast<TComponent *>(FDataModule) : FDesignedForm;
        else
            shown = Control;
    }
    if (Control == FCurrentControl)
        return;
    FCurrentControl = Control;
    Watch(Control);
    if (FFormDesigner)
        FFormDesigner->SetActiveRoot(FDesignedForm);
    if (Control) {
        // While a multiple selection exists the inspector keeps showing that list, so only a
        // single selection is reported from here. Code that wants one control shown must call
        // DropSelection before this method.
        if (!FSelection && FLinkedInspector && shown)
            FLinkedInspector->SetSelection(SelectionOf(shown));
        // The form itself gets an empty rectangle; a control gets its bounds, which
        // WindowPosChanged later compares to notice that it has moved.
        FHandleRect = Control == FDesignedForm ? TRect{} : Control->BoundsRect();
    } else {
        if (FLinkedInspector)
            FLinkedInspector->SetSelection(nullptr);
        FHandleRect = TRect{0, 0, 0, 0};
    }
}

bool TDesignerHook::IsSelected(TControl *Control) const {
    return FSelection && static_cast<TDesignerSelections *>(FSelection.get())->Contains(Control);
}

void TDesignerHook::DropSelection() { FSelection.reset(); }

// The pointer is cleared before the window is released, so a message that comes back to the hook
// during the release finds no hint and does not free it twice.
void TDesignerHook::HideHint() {
    if (!FHoverHint)
        return;
    THintWindow *h = FHoverHint;
    FHoverHint = nullptr;
    h->ReleaseHandle();
    h->Free();
}

// ---------------------------------------------------------------------------------------------------------------
// Routing.

bool TDesignerHook::RouteMessage(TControl *Sender, TMessage &Message) {
    // The result tells the caller whether the message is finished. True means the control must not
    // handle it again, which is why cases that need the normal handling first call Dispatch
    // themselves; false lets it go on.
    if (!Sender)
        return false;
    // Designer commands are recognised by their number range, so a new command must lie between
    // these two constants to be routed. They are tested before the mouse and window messages.
    if (Message.Msg >= DSM_SELECTCOMPONENT && Message.Msg <= DSM_COMPONENTRENAMED)
        return DesignerCommand(Sender, Message);
    if (!FDesignedForm)
        return false;
    switch (Message.Msg) {
    case WM_DESTROY:
        if (Sender == FDesignedForm && FCurrentControl && FCurrentControl != FDesignedForm) {
            FHandlesHidden = true;
            EraseHandles();
            DropSelection();
            SetCurrentControl(nullptr);
        }
        return false;
    case WM_MOVE:
        // Puts a proxy back where its component's design info says it belongs. The lock is lifted
        // for the SetBounds, since WindowPosChanging would otherwise add SWP_NOMOVE, and then set
        // back to its former value. The comparison stops the move from repeating once the
        // positions agree.
        if (auto *proxy = dynamic_cast<TNonVisual *>(Sender); proxy && proxy->Component()) {
            const Integer info = proxy->Component()->DesignInfo();
            const Integer l = TComponent::DesignLeft(info), t = TComponent::DesignTop(info);
            if (proxy->Left() != l || proxy->Top() != t) {
                const bool locked = FProxiesLocked;
                FProxiesLocked = false;
                proxy->SetBounds(l, t, proxy->Width(), proxy->Height());
                FProxiesLocked = locked;
            }
        }
        return false;
    case WM_ACTIVATE: Activate(Sender, Message); return true;
    case WM_SETFOCUS: return true;
    case WM_SETTEXT:
        Sender->Dispatch(Message);
        if (!FHandlesHidden && FCurrentControl && (Sender == FCurrentControl || IsSelected(Sender)))
            DrawHandles(Sender, Sender->BoundsRect());
        return true;
    case WM_PAINT:
        Sender->Dispatch(Message);
        // The control has painted itself by now, so the handles go on top. A repaint of the
        // current control's parent, or of a sibling other than the form, can cover handles too,
        // and then the whole set is drawn again.
        if (!FHandlesHidden && FCurrentControl && FDesignedForm) {
            if (Sender == FCurrentControl || IsSelected(Sender)) {
                if (Sender != FDesignedForm)
                    DrawHandles(Sender, Sender->BoundsRect());
                else if (FSelection)
                    ShowHandles();
            } else if (auto *w = dynamic_cast<TWinControl *>(Sender);
                       w && (w == FCurrentControl->Parent() ||
                             (w != FDesignedForm && w->Parent() == FCurrentControl->Parent()))) {
                ShowHandles();
            }
        }
        return true;
    case WM_CLOSE:
        if (Sender != FDesignedForm)
            return false;
        CloseForm();
        return true;
    case WM_ERASEBKGND: {
        // In this program WParam carries a TCanvas pointer, not a device context handle. A control
        // without a window takes its parent's colour. Result 1 reports the background as erased.
        auto *dc = reinterpret_cast<TCanvas *>(Message.WParam);
        if (dc) {
            TColor color = clBtnFace;
            if (dynamic_cast<TWinControl *>(Sender))
                color = Sender->EffectiveColor();
            else if (Sender->Parent())
                color = Sender->Parent()->EffectiveColor();
            dc->Brush()->SetColor(color);
            dc->Brush()->SetStyle(bsSolid);
            dc->FillRect(Sender->ClientRect());
        }
        Message.Result = 1;
        return true;
    }
    case WM_SETCURSOR: return SetCursor();
    case WM_WINDOWPOSCHANGING: return WindowPosChanging(Sender, Message);
    case WM_WINDOWPOSCHANGED: return WindowPosChanged(Sender, Message);
    case WM_NCHITTEST:
        // Hit testing precedes the mouse messages, so this is where FMousePoint is kept up to
        // date. Snapping, the rubber band and the hints read it, in client coordinates of the
        // form.
        FMousePoint = FDesignedForm->ScreenToClient(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        return false;
    case WM_KEYDOWN: return KeyDown(Sender, Message);
    case WM_KEYUP: return true;
    case WM_SYSKEYDOWN: {
        // Alt combinations belong to the system (menus, closing the window).
        const TShiftState s = KeyDataToShiftState(Message.KeyData());
        // Only Alt on its own is let through. The sets must be equal, so Alt with Shift is
        // swallowed.
        return !(s == TShiftState{ssAlt});
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (FHandlesHidden || Sender == FDesignedForm)
            return false;
        // Old handles go before the content scrolls, and painting during the scroll must not draw
        // new ones at positions that are about to change.
        FHandlesHidden = true;
        EraseHandles();
        Sender->Dispatch(Message);
        FHandlesHidden = false;
        ShowHandles();
        return true;
    case WM_RBUTTONDBLCLK: return true;
    case WM_SIZING:
        if (Sender == FDesignedForm)
            SetModifiedFlag();
        return false;
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE:
        // During a move or resize the hint shows the coordinates, so it must survive the mouse
        // leaving a control.
        if (!FMoveDrag && FSizeHandle == ghNone) {
            FPendingHintControl = nullptr;
            HideHint();
        }
        return true;
    case CM_ACTIVATE:
    case CM_DEACTIVATE: return true;
    case CM_MOUSEENTER: Hover(Sender); return true;
    case CM_DRAG:
        if (FDataModule)
            return false;
        return HandleDrag(Sender, Message);
    case CM_MOUSEWHEEL: return true;
    default: break;
    }
    bool consumed = false;
    // RouteMouse says whether it knows the message; the consumed flag is the answer that goes back
    // to the sender of the message.
    if (RouteMouse(Sender, Message, consumed))
        return consumed;
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Designer commands.

bool TDesignerHook::DesignerCommand(TComponent *Sender, TMessage &Message) {
    if (!FDesignedForm)
        return false;
    switch (Message.Msg) {
    case DSM_SELECTCOMPONENT:
        if (FCurrentControl && !FHandlesHidden) {
            FHandlesHidden = true;
            EraseHandles();
            DropSelection();
        }
        // A component that is not a control cannot be current itself, so its proxy on the form is
        // looked up. A null Sender takes the other branch and clears the current control.
        if (Sender && !dynamic_cast<TControl *>(Sender)) {
            TNonVisual *proxy = FindProxyOf(FDesignedForm, Sender);
            if (!proxy)
                return false;
            SetCurrentControl(proxy);
        } else {
            SetCurrentControl(static_cast<TControl *>(Sender));
        }
        RestoreProxies();
        FHandlesHidden = false;
        ShowHandles();
        return false;
    case DSM_COPY: CopyToClipboard(); return false;
    case DSM_CUT: CutToClipboard(); return false;
    case DSM_PASTE: PasteFromClipboard(); return false;
    case DSM_REDRAWHANDLES:
        if (Message.WParam == 1)
            EraseHandles();
        ShowHandles();
        return false;
    case DSM_CANPASTE: {
        auto *form = dynamic_cast<TDesForm *>(FDesignedForm);
        return form && form->ClipboardHasComponents();
    }
    case DSM_DELETE: DeleteSelected(); return false;
    case DSM_ALIGN:
        // Aligning needs several controls, so nothing happens without a selection list. The low
        // byte of WParam tells how to align.
        if (FSelection)
            AlignControls(Integer(Message.WParam & 0xFF));
        return false;
    case DSM_BRINGTOFRONT:
    case DSM_SENDTOBACK: {
        const bool front = Message.Msg == DSM_BRINGTOFRONT;
        if (FSelection) {
            // A copy: reordering repaints, and painting may not change the list under us.
            std::vector<TControl *> items;
            for (Integer i = 0; i < FSelection->Count(); ++i)
                if (auto *c = dynamic_cast<TControl *>(FSelection->Items(i)); c && !dynamic_cast<TNonVisual *>(c))
                    items.push_back(c);
            for (TControl *c : items)
                front ? c->BringToFront() : c->SendToBack();
            // Controls brought to the front would cover the proxies, so the proxies are restored
            // after them. Sending a group to the back needs no such step.
            if (front)
                RestoreProxies();
        } else {
            if (FCurrentControl && !dynamic_cast<TNonVisual *>(FCurrentControl))
                front ? FCurrentControl->BringToFront() : FCurrentControl->SendToBack();
            RestoreProxies();
        }
        return false;
    }
    case DSM_GETMODIFIED: Message.Result = FModified ? 0 : 1; return false;
    case DSM_SETMODIFIED:
        if (Sender == FDesignedForm)
            FModified = Message.WParam == 1;
        return false;
    case DSM_GETROOT:
        // The root is handed back in WParam: the data module where one is designed, otherwise the
        // form.
        Message.WParam = FDataModule ? WPARAM(static_cast<TComponent *>(FDataModule))
                                     : WPARAM(static_cast<TComponent *>(FDesignedForm));
        return false;
    case DSM_COMPONENTRENAMED:
        // The proxy lies on the form whoever owns it (the component, or the host form of a data module).
        if (TNonVisual *p = FindProxyOf(FDesignedForm, Sender); p && p->Label()) {
            p->Label()->SetCaption(Sender->Name());
            p->PlaceLabel();
        }
        return false;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Keys.

bool TDesignerHook::KeyDown(TControl *Sender, TMessage &Message) {
    (void)Sender;
    const Word key = Message.CharCode();
    TShiftState shift;
    // GetKeyState returns a negative value while the key is down. Alt is read from the key data of
    // the message instead.
    if (GetKeyState(VK_SHIFT) < 0)
        shift.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0)
        shift.Include(ssCtrl);
    if (Message.KeyData() & AltMask)
        shift.Include(ssAlt);
    const bool ctrl = shift.Contains(ssCtrl), sh = shift.Contains(ssShift);
    // Keeps Delete away from the form itself, which is the current control when nothing else is
    // selected.
    const bool onControl = FCurrentControl && FCurrentControl != FDesignedForm;
    switch (key) {
    case VK_DELETE:
        if (onControl) {
            if (ctrl)
                CutToClipboard();
            else
                DeleteSelected();
        }
        break;
    case VK_INSERT:
        if (ctrl)
            CopyToClipboard();
        else if (sh)
            PasteFromClipboard();
        break;
    case 'X':
        if (ctrl)
            CutToClipboard();
        break;
    case 'C':
        if (ctrl)
            CopyToClipboard();
        break;
    case 'V':
        if (ctrl)
            PasteFromClipboard();
        break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        const Integer dx = key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
        const Integer dy = key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
        // Ctrl moves and Shift resizes, one unit per key press: Ctrl+Right calls NudgeSelection(1,
        // 0, 0, 0) and Shift+Down calls NudgeSelection(0, 0, 0, 1). A plain arrow steps to another
        // control and returns at once, so OnDesFormKeyDown does not hear of it.
        if (ctrl) {
            NudgeSelection(dx, dy, 0, 0);
        } else if (sh) {
            NudgeSelection(0, 0, dx, dy);
        } else {
            EndDragWithoutApplying();
            SelectNextControl(key == VK_LEFT || key == VK_UP);
            return true;
        }
        break;
    }
    default: break;
    }
    // The handler runs after the built-in action, so the current control is tested again: a delete
    // may have changed it. The handler may alter the key, and the altered value is written back
    // into the message.
    if (FFormDesigner && FFormDesigner->OnDesFormKeyDown && FCurrentControl) {
        TComponent *current = FCurrentControl;
        if (auto *proxy = dynamic_cast<TNonVisual *>(FCurrentControl))
            current = proxy->Component();
        Word k = Word(Message.WParam);
        FFormDesigner->OnDesFormKeyDown(current, k, shift);
        Message.WParam = k;
    }
    return true;
}

// A move or resize that runs ends without being applied.
void TDesignerHook::EndDragWithoutApplying() {
    if (!FMoveDrag && FSizeHandle == ghNone)
        return;
    // Drawing an outline a second time at the same place removes it. A group drag has one
    // rectangle per control in FDragRects, a single drag has only FDragRect. The controls' bounds
    // are left as they were.
    if (!FDragRects.empty()) {
        for (const TRect &r : FDragRects)
            DrawDragOutline(r);
    } else {
        DrawDragOutline(FDragRect);
    }
    FDragRects.clear();
    ReleaseCursor();
    FMoveDrag = false;
    FSizeHandle = ghNone;
    ForgetGuides();
    HideHint();
    FHandlesHidden = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Activation, closing, window positions.

void TDesignerHook::Activate(TControl *Sender, TMessage &Message) {
    // A low word of zero means the window is being deactivated, and then the active root and the
    // inspector stay as they are.
    if (LOWORD(Message.WParam) == 0)
        return;
    if (FFormDesigner)
        FFormDesigner->SetActiveRoot(FDesignedForm);
    if (FLinkedInspector) {
        if (FSelection)
            FLinkedInspector->SetSelection(FSelection);
        else if (FCurrentControl)
            FLinkedInspector->SetSelection(SelectionOf(CurrentComponent()));
    }
    if (Sender == FDesignedForm && FFormDesigner && FFormDesigner->OnActiveatDesForm)
        FFormDesigner->OnActiveatDesForm(FDesignedForm);
}

bool TDesignerHook::CloseForm() {
    TCustomForm *form = FDesignedForm;
    // The form is freed unless the handler chooses another action; an action without a case below
    // leaves it open.
    TCloseAction action = caFree;
    if (FFormDesigner && FFormDesigner->OnCloseDesForm)
        FFormDesigner->OnCloseDesForm(form, action);
    // The handler may have destroyed the form, in which case Forget has cleared FDesignedForm and
    // the local pointer must not be used. The same check follows OnDestroyDesForm.
    if (!FDesignedForm)
        return true;
    switch (action) {
    case caHide:
    case caMinimize: form->Hide(); break;
    case caFree: {
        FHandlesHidden = true;
        EraseHandles();
        DropSelection();
        SetCurrentControl(nullptr);
        if (FFormDesigner && FFormDesigner->OnDestroyDesForm)
            FFormDesigner->OnDestroyDesForm(form);
        if (!FDesignedForm)
            return true;
        // A data module has no window of its own, so the place and size of its host form are
        // stored in the module before the form goes.
        if (FDataModule) {
            FDataModule->SetDesignInfo(TComponent::MakeDesignInfo(form->Left(), form->Top()));
            FDataModule->SetDesignSize(TPoint{form->Width(), form->Height()});
        }
        // Freed after the running messages return: this message is still being routed through the form.
        form->Hide();
        // The hook is detached before the delayed Release, so messages that reach the form until
        // then no longer come here.
        if (auto *des = dynamic_cast<TDesForm *>(form))
            des->DetachHook();
        form->Release();
        break;
    }
    default: break;
    }
    return true;
}

bool TDesignerHook::WindowPosChanging(TControl *Sender, TMessage &Message) {
    auto *wp = reinterpret_cast<TWindowPos *>(Message.LParam);
    // While proxies are locked, a move is refused by adding SWP_NOMOVE. After the normal handling
    // the proxy's actual position is written to the component's design info, so the two stay
    // equal.
    if (auto *proxy = dynamic_cast<TNonVisual *>(Sender)) {
        if (!FProxiesLocked || !proxy->Component())
            return false;
        if (wp)
            wp->flags |= SWP_NOMOVE;
        Sender->Dispatch(Message);
        proxy->Component()->SetDesignInfo(TComponent::MakeDesignInfo(proxy->Left(), proxy->Top()));
        return true;
    }
    if (Sender == FDesignedForm) {
        if (FDataModule && wp) {
            // A record flagged with SWP_NOMOVE or SWP_NOSIZE has no meaningful position or size,
            // so only the parts that really change are stored.
            if (!(wp->flags & SWP_NOMOVE))
                FDataModule->SetDesignInfo(TComponent::MakeDesignInfo(wp->x, wp->y));
            if (!(wp->flags & SWP_NOSIZE))
                FDataModule->SetDesignSize(TPoint{wp->cx, wp->cy});
        }
        if (FFormDesigner && !FFormDesigner->ActiveRoot())
            FFormDesigner->SetActiveRoot(FDesignedForm);
    }
    return false;
}

namespace {
// The rectangle a window-position record gives, the control's own bounds where the record keeps them.
TRect PosRect(const TWindowPos *wp, TControl *C) {
    // Example: bounds of 10, 10, 110, 60 and a record with x 20, y 30 and SWP_NOSIZE give 20, 30,
    // 120, 80, a moved rectangle of the same size. Without a record the bounds come back
    // unchanged.
    TRect r = C->BoundsRect();
    if (!wp)
        return r;
    if (!(wp->flags & SWP_NOMOVE))
        r = TRect{wp->x, wp->y, wp->x + (r.Right - r.Left), wp->y + (r.Bottom - r.Top)};
    if (!(wp->flags & SWP_NOSIZE)) {
        r.Right = r.Left + wp->cx;
        r.Bottom = r.Top + wp->cy;
    }
    return r;
}
} // namespace

bool TDesignerHook::WindowPosChanged(TControl *Sender, TMessage &Message) {
    // Hidden handles mean that a selection change, a drag or a redraw is under way, and that code
    // draws the handles itself when it is done.
    if (FHandlesHidden)
        return false;
    auto *wp = reinterpret_cast<TWindowPos *>(Message.LParam);
    if (Sender == FDesignedForm) {
        if (wp && PosRect(wp, Sender) != Sender->BoundsRect())
            SetModifiedFlag();
        auto *proxy = dynamic_cast<TNonVisual *>(FCurrentControl);
        if (!FSelection && proxy && !FDataModule) {
            FHandlesHidden = true;
            EraseHandlesAt(FDesignedForm, proxy->BoundsRect());
            Sender->Dispatch(Message);
            FHandlesHidden = false;
            DrawHandles(proxy, proxy->BoundsRect());
            return true;
        }
        return false;
    }
    if (FSelection) {
        ShowHandles();
        return false;
    }
    if (Sender == FCurrentControl) {
        const TRect r = PosRect(wp, Sender);
        if (r != FHandleRect) {
            // The handles are erased at the remembered rectangle, because the control may already
            // have left it. FHandleRect must take the new value before the handles are drawn
            // again.
            FHandlesHidden = true;
            if (Sender->Parent())
                EraseHandlesAt(Sender->Parent(), FHandleRect);
            FHandleRect = r;
            FHandlesHidden = false;
            DrawHandles(Sender, FHandleRect);
            SetModifiedFlag();
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Hover hint.

void TDesignerHook::Hover(TControl *Sender) {
    if (Dragging() || dynamic_cast<TDesLabel *>(Sender))
        return;
    TControl *target = Sender;
    // A control that the form does not own is taken as an inner part of a compound control, so the
    // hint describes its parent. Proxies are exempt because their owner may be the component they
    // stand for.
    if (Sender->Owner() != FDesignedForm && !dynamic_cast<TNonVisual *>(Sender))
        target = Sender->Parent();
    if (!target || target == FDesignedForm)
        return;
    FPendingHintControl = target;
    Watch(target);
    // First phase: the mouse has to rest for half a second. Entering another control before that
    // replaces the target and sets the interval again.
    FHintTimer->SetInterval(500);
    FHintTimer->SetEnabled(true);
}

void TDesignerHook::HintTimerFired() {
    // A pending control means the wait is over and the hint is to be shown. Without one, the same
    // timer has reached the end of the display time and the hint is hidden, unless a drag is using
    // it.
    if (FPendingHintControl && FDesignedForm) {
        FHintTimer->SetEnabled(false);
        if (!FHoverHint) {
            FHoverHint = Construct<THintWindow>(static_cast<TComponent *>(Application));
            FHoverHint->SetColor(clInfoBk);
        }
        TControl *c = FPendingHintControl;
        TComponent *subject = c;
        if (auto *proxy = dynamic_cast<TNonVisual *>(c); proxy && proxy->Component())
            subject = proxy->Component();
        QString text = subject->Name() + QStringLiteral(": ") + subject->ClassName();
        // Position, size and tab order are given for real controls only; for a proxy they would
        // describe the icon and not the component.
        if (subject == c) {
            text += QStringLiteral("\n\rX=%1; Y=%2; W=%3; H=%4").arg(c->Left()).arg(c->Top()).arg(c->Width()).arg(c->Height());
            if (auto *w = dynamic_cast<TWinControl *>(c))
                text += QStringLiteral("\n\rTabStop: %1; Order: %2")
                            .arg(w->TabStop() ? QStringLiteral("True") : QStringLiteral("False"))
                            .arg(w->TabOrder());
        }
        TRect r = FHoverHint->CalcHintRect(200, text, nullptr);
        const TPoint at = FDesignedForm->ClientToScreen(TPoint{FMousePoint.X + 20, FMousePoint.Y + 20});
        r = TRect{at.X + r.Left, at.Y + r.Top, at.X + r.Right, at.Y + r.Bottom};
        FHoverHint->ActivateHint(r, text);
        // Second phase: the hint stays for 2.8 seconds. Clearing the pending control below is what
        // makes the next tick hide it.
        FHintTimer->SetInterval(2800);
        FHintTimer->SetEnabled(true);
        FPendingHintControl = nullptr;
        return;
    }
    if (!Dragging())
        HideHint();
}

// ---------------------------------------------------------------------------------------------------------------
// Drags from outside.

bool TDesignerHook::HandleDrag(TControl *Sender, TMessage &Message) {
    auto *rec = reinterpret_cast<TDragRec *>(Message.LParam);
    const auto kind = TDragMessage(Message.WParam);
    if (kind == dmFindTarget)
        return false;
    if (!rec || !FFormDesigner)
        return true;
    TObject *source = rec->Source;
    // A drag begun by a control arrives wrapped in a drag object. The handlers get the control
    // itself, or the object when it holds no control.
    if (auto *ctl = dynamic_cast<TBaseDragControlObject *>(rec->Source); ctl && ctl->Control())
        source = ctl->Control();
    switch (kind) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove:
        if (FFormDesigner->OnDesignDragOver) {
            bool accept = false;
            const TDragState state = kind == dmDragEnter ? dsDragEnter : kind == dmDragLeave ? dsDragLeave : dsDragMove;
            FFormDesigner->OnDesignDragOver(Sender, source, rec->Pos.X, rec->Pos.Y, state, accept);
            // The answer goes out in both the message result and the record's target. When the
            // handler refuses, neither is touched.
            if (accept) {
                Message.Result = LRESULT(Sender);
                rec->Target = Sender;
            }
        }
        break;
    case dmDragDrop:
        if (FFormDesigner->OnDesignDragDrop)
            FFormDesigner->OnDesignDragDrop(Sender, source, rec->Pos.X, rec->Pos.Y);
        break;
    default: break;
    }
    return true;
}
