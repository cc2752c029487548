// The designer's mouse: click selection, Shift-click, the rubber band, moving and resizing with grid snapping,
// insertion of the armed palette class, the right button, the double click, the wheel and the cursor shapes.
#include "designer/FormDesignr.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinApi.h"

#include <QWidget>

#include <cstdlib>

namespace {
// A rectangle with no width or height, or with its edges reversed, counts as empty. The rubber
// band uses an empty FDragRect to say that nothing is drawn.
bool IsEmptyRect(const TRect &R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

TRect Offset(const TRect &R, Integer DX, Integer DY) { return TRect{R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }

// Tells whether a new component or a rubber band can live inside the control; otherwise callers
// fall back to its parent.
bool AcceptsControls(TControl *C) {
    return dynamic_cast<TWinControl *>(C) && C->ControlStyle().Contains(csAcceptsControls);
}

// A radio button of a radio group stands for its group.
TControl *GroupOf(TControl *C) {
    if (dynamic_cast<TRadioButton *>(C) && C->Parent() && dynamic_cast<TCustomRadioGroup *>(C->Parent()))
        return C->Parent();
    return C;
}

void SetCursorOf(TControl *Sender, TCursor Cursor) {
    // Only windowed controls have a widget that can carry a cursor, so a graphic control uses its
    // parent's. Without an allocated handle nothing is set, and none is created for it.
    TWinControl *w = dynamic_cast<TWinControl *>(Sender);
    if (!w)
        w = Sender->Parent();
    if (w && w->HandleAllocated())
        w->Handle()->setCursor(CursorOf(Cursor));
}
} // namespace

// Asks the control whether it wants this mouse message for itself even at design time. The
// question is sent as CM_DESIGNHITTEST with the point in client coordinates, and a result of 1 or
// -1 means yes.
bool TDesignerHook::AskDesignHitTest(TControl *Sender, TMessage &Message) {
    TPoint p{Message.XPos(), Message.YPos()};
    // Messages from the non-client area carry screen coordinates, unlike the client ones, so they
    // are converted first.
    if (Message.Msg >= WM_NCMOUSEMOVE && Message.Msg <= WM_NCMBUTTONDBLCLK)
        p = Sender->ScreenToClient(p);
    TMessage m = MakeMessage(CM_DESIGNHITTEST, Message.WParam, PointToLParam(p.X, p.Y));
    Sender->Dispatch(m);
    return m.Result == 1 || m.Result == -1;
}

// Keeps the mouse inside the client area of the container for the length of a drag. Each way out
// of the drag has to call ReleaseCursor, or the mouse stays locked in.
void TDesignerHook::ConfineCursorTo(TWinControl *Container) {
    if (!Container)
        return;
    const TPoint tl = Container->ClientToScreen(TPoint{0, 0});
    const TRect r{tl.X, tl.Y, tl.X + Container->ClientWidth(), tl.Y + Container->ClientHeight()};
    ClipCursor(&r);
}

void TDesignerHook::ReleaseCursor() { ClipCursor(nullptr); }

void TDesignerHook::ShowDragHint(const QString &Text, TPoint FormPoint) {
    if (!FDesignedForm)
        return;
    // The drag hint and the hover hint share one window. An existing one is reused, and HideHint
    // disposes of it whoever created it.
    if (!FHoverHint) {
        FHoverHint = Construct<THintWindow>(static_cast<TComponent *>(FFormDesigner));
        FHoverHint->SetColor(clInfoBk);
    }
    TRect r = FHoverHint->CalcHintRect(100, Text, nullptr);
    const TPoint at = FDesignedForm->ClientToScreen(FormPoint);
    FHoverHint->ActivateHint(Offset(r, at.X, at.Y), Text);
}

void TDesignerHook::UpdateDragHint(Integer DX, Integer DY) {
    if (!FHoverHint)
        return;
    // Reads FDragRect, so it has to be updated first. For a move the text is the left and top
    // position, for a resize the width and height. The window shifts by the same amount as the
    // mouse step and so keeps its distance from the pointer.
    const QString text = FMoveDrag ? QStringLiteral("%1, %2").arg(FDragRect.Left).arg(FDragRect.Top)
                                   : QStringLiteral("%1 x %2").arg(FDragRect.Right - FDragRect.Left).arg(FDragRect.Bottom - FDragRect.Top);
    TRect r = FHoverHint->CalcHintRect(100, text, nullptr);
    FHoverHint->ActivateHint(Offset(r, FHoverHint->Left() + DX, FHoverHint->Top() + DY), text);
}

void TDesignerHook::RepaintInParent(TControl *Control, const TRect &R) {
    if (!Control || !Control->Parent() || !Control->Parent()->HandleAllocated())
        return;
    // RDW_UPDATENOW makes the repaint happen before the call returns, so that an outline drawn
    // afterwards is not painted over.
    RedrawWindow(Control->Parent()->Handle(), &R, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// ---------------------------------------------------------------------------------------------------------------

bool TDesignerHook::RouteMouse(TControl *Sender, TMessage &Message, bool &Consumed) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN: LButtonDown(Sender, Message, Consumed); return true;
    case WM_NCLBUTTONDOWN: Consumed = NCLButtonDown(Sender); return true;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        // Outside a drag the control may claim the movement for itself. During a drag it is not
        // asked, so the drag cannot be interrupted by a control the mouse passes over.
        if (!Dragging() && AskDesignHitTest(Sender, Message)) {
            Consumed = false;
            return true;
        }
        Consumed = true;
        if (FBanding) {
            // The old band is removed by drawing it again, before FDragRect changes.
            if (!IsEmptyRect(FDragRect))
                DrawBandRect(FDragRect);
            const Integer dx = std::abs(FMousePoint.X - FLastSnap.X), dy = std::abs(FMousePoint.Y - FLastSnap.Y);
            // Both sides must exceed one pixel before a band is drawn. The smaller coordinates
            // give the corner, so any direction works: from 50, 40 to 30, 25 the corner is 30, 25
            // and the size 20 by 15. It is then converted from form to container coordinates.
            if (dx > 1 && dy > 1 && FBandContainer) {
                const TPoint a = FBandContainer->ScreenToClient(FDesignedForm->ClientToScreen(
                    TPoint{std::min(FLastSnap.X, FMousePoint.X), std::min(FLastSnap.Y, FMousePoint.Y)}));
                FDragRect = TRect{a.X, a.Y, a.X + dx, a.Y + dy};
                DrawBandRect(FDragRect);
            } else {
                FDragRect = TRect{};
            }
        } else if (FMoveDrag || FSizeHandle != ghNone) {
            DragStep();
        }
        return true;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: Consumed = LButtonUp(Sender, Message); return true;
    case WM_LBUTTONDBLCLK: {
        TComponent *owner = FDesignedForm, *target = Sender;
        if (auto *proxy = dynamic_cast<TNonVisual *>(Sender))
            target = proxy->Component();
        // A double click on the empty host form of a data module concerns the module, as owner and
        // as target.
        if (Sender == FDesignedForm && FDataModule)
            target = owner = FDataModule;
        if (FFormDesigner && FFormDesigner->OnLButtonDblClk)
            FFormDesigner->OnLButtonDblClk(owner, target);
        Consumed = true;
        return true;
    }
    case WM_RBUTTONDOWN:
        Consumed = true;
        HideHint();
        Sender = GroupOf(Sender);
        if (FMoveDrag || FSizeHandle != ghNone || dynamic_cast<TBoundLabel *>(Sender))
            return true;
        FHandlesHidden = true;
        EraseHandles();
        // A right click inside a multiple selection keeps it, so that what follows applies to all
        // of its controls. A click outside drops it.
        if (FSelection && !IsSelected(Sender))
            DropSelection();
        SetCurrentControl(Sender);
        FHandlesHidden = false;
        ShowHandles();
        return true;
    case WM_RBUTTONUP: {
        if (AskDesignHitTest(Sender, Message)) {
            Consumed = false;
            return true;
        }
        Consumed = true;
        TControl *group = GroupOf(Sender);
        if (group != Sender) {
            // The point refers to the radio button, so it is converted to the group's coordinates
            // and written back into the message, where the handler call below reads it.
            const TPoint p = group->ScreenToClient(Sender->ClientToScreen(TPoint{Message.XPos(), Message.YPos()}));
            Message.LParam = PointToLParam(p.X, p.Y);
            Sender = group;
        }
        if (dynamic_cast<TBoundLabel *>(Sender))
            return true;
        if (FFormDesigner && FFormDesigner->OnRButtonUp)
            FFormDesigner->OnRButtonUp(FCurrentControl, mbRight, KeysToShiftState(Message.WParam), Message.XPos(),
                                       Message.YPos());
        return true;
    }
    case WM_MOUSEWHEEL:
        Consumed = true;
        // The wheel delta is a signed 16-bit value in the high word. Without the cast, -120 would
        // read as 65416 and both directions would step backward. A positive delta selects the
        // previous control, a negative one the next.
        SelectNextControl(SmallInt(HIWORD(Message.WParam)) > 0);
        return true;
    default: return false;
    }
}

void TDesignerHook::LButtonDown(TControl *Sender, TMessage &Message, bool &Consumed) {
    // The control wants the click for itself. It still becomes the current control, but the
    // message goes on to it and no drag starts.
    if (AskDesignHitTest(Sender, Message)) {
        if (Sender != FCurrentControl) {
            EraseHandles();
            SetCurrentControl(Sender);
        }
        Consumed = false;
        return;
    }
    Consumed = true;
    ForgetGuides();
    if (auto *label = dynamic_cast<TDesLabel *>(Sender); label && label->Parent())
        Sender = label->Parent();
    Sender = GroupOf(Sender);
    // Decides early whether the press is on a grab handle. The branches below use this to tell a
    // resize from a move, and DragStep to know which edges to shift.
    FSizeHandle = HandleAtPoint();
    const TShiftState shift = CurrentShiftState();
    HideHint();
    const bool armed = FFormDesigner && FFormDesigner->InsertClass;
    // A press on the bare form starts a rubber band, but the method runs on: without Ctrl it still
    // drops the old selection and makes the form the current control further down.
    if (Sender == FDesignedForm && !armed && FSizeHandle == ghNone) {
        FLastSnap = FMousePoint;
        FBanding = true;
        FDragRect = TRect{};
        FBandContainer = FDesignedForm;
        ConfineCursorTo(FDesignedForm);
    }
    // Ctrl starts a band anywhere, also on top of a control. The band belongs to the control
    // pressed if it can hold others, otherwise to its parent, and selects only among the children
    // of that container.
    if (shift.Contains(ssCtrl)) {
        FLastSnap = FMousePoint;
        FDragRect = TRect{};
        FBandContainer = AcceptsControls(Sender) ? static_cast<TWinControl *>(Sender) : Sender->Parent();
        Watch(FBandContainer);
        ConfineCursorTo(FBandContainer);
        FBanding = FBandContainer != nullptr;
        return;
    }
    // Shift-click extends the selection only among controls with the same parent, since a drag
    // moves all of their rectangles in one coordinate system.
    if (shift.Contains(ssShift) && FCurrentControl && Sender != FDesignedForm &&
        Sender->Parent() == FCurrentControl->Parent()) {
        if (!FSelection && Sender == FCurrentControl)
            return;
        FHandlesHidden = true;
        EraseHandles();
        // The first Shift-click turns the single current control into a list, to which the clicked
        // control is then added.
        if (!FSelection)
            FSelection = SelectionOf(FCurrentControl);
        FSelection->Add(Sender);
        Watch(Sender);
        if (FLinkedInspector)
            FLinkedInspector->SetSelection(FSelection);
        // One control left is no longer a multiple selection, so the list is dropped and that
        // control becomes the current one. The list must go first, or SetCurrentControl would not
        // report the control to the inspector.
        if (FSelection->Count() == 1) {
            auto *only = dynamic_cast<TControl *>(FSelection->Items(0));
            DropSelection();
            SetCurrentControl(only);
        } else if (!IsSelected(FCurrentControl)) {
            // The reference left the selection: the first one left takes its place.
            FCurrentControl = dynamic_cast<TControl *>(FSelection->Items(0));
        }
        FHandleRect = TRect{};
        FHandlesHidden = false;
        ShowHandles();
        return;
    }
    FHandlesHidden = true;
    EraseHandles();
    if (FSelection && !armed) {
        FHintTimer->SetEnabled(false);
        // A press on a member of the selection drags the whole group. FDragRects is filled in the
        // order of the selection, and LButtonUp relies on that order to pair rectangles with
        // controls.
        if (IsSelected(Sender)) {
            FMoveDrag = true;
            SetCurrentControl(Sender);
            FLastSnap = SnapPoint(FDesignedForm);
            ConfineCursorTo(Sender->Parent());
            FDragRects.clear();
            for (Integer i = 0; i < FSelection->Count(); ++i)
                if (auto *c = dynamic_cast<TControl *>(FSelection->Items(i))) {
                    FDragRects.push_back(c->BoundsRect());
                    DrawDragOutline(c->BoundsRect());
                }
            FDragRect = FCurrentControl->BoundsRect();
            ShowDragHint(QStringLiteral("%1, %2").arg(FDragRect.Left).arg(FDragRect.Top),
                         TPoint{FMousePoint.X, FMousePoint.Y + 20});
            return;
        }
    }
    // From here on only one control is concerned, so a resize or a new selection always ends the
    // multiple one.
    DropSelection();
    if (FSizeHandle != ghNone && FCurrentControl) {
        FHintTimer->SetEnabled(false);
        // The starting point is snapped as well, so DragStep compares one grid point with another
        // and not with the raw mouse position.
        FLastSnap = SnapPoint(FDesignedForm);
        FDragRect = FCurrentControl->BoundsRect();
        DrawDragOutline(FDragRect);
        ConfineCursorTo(FCurrentControl->Parent());
        ShowDragHint(QStringLiteral("%1 x %2").arg(FDragRect.Right - FDragRect.Left).arg(FDragRect.Bottom - FDragRect.Top),
                     TPoint{FMousePoint.X, FMousePoint.Y + 8});
        return;
    }
    if (armed) {
        InsertArmedComponent(Sender);
        return;
    }
    SetCurrentControl(Sender);
    if (Sender == FDesignedForm || !FCurrentControl)
        return;
    FLastSnap = SnapPoint(FDesignedForm);
    FDragRect = FCurrentControl->BoundsRect();
    FMoveDrag = true;
    ConfineCursorTo(FCurrentControl->Parent());
    // The area around the control is repainted at once, two pixels wider on each side, and only
    // then is the outline drawn. In the reverse order the repaint would wipe the outline out.
    RepaintInParent(FCurrentControl, TRect{FDragRect.Left - 2, FDragRect.Top - 2, FDragRect.Right + 2, FDragRect.Bottom + 2});
    DrawDragOutline(FDragRect);
    FHintTimer->SetEnabled(false);
    ShowDragHint(QStringLiteral("%1, %2").arg(FDragRect.Left).arg(FDragRect.Top),
                 TPoint{FMousePoint.X, FMousePoint.Y + GetSystemMetrics(SM_CYCURSOR) / 2 + 8});
}

bool TDesignerHook::NCLButtonDown(TControl *Sender) {
    (void)Sender;
    // The handle is looked for first, because a press on a control's non-client area starts a
    // resize only when it hits one. Otherwise the message is left to its normal handling.
    FSizeHandle = HandleAtPoint();
    if (FSizeHandle == ghNone)
        return false;
    ForgetGuides();
    HideHint();
    FHintTimer->SetEnabled(false);
    FHandlesHidden = true;
    EraseHandles();
    FLastSnap = SnapPoint(FDesignedForm);
    FDragRect = FCurrentControl->BoundsRect();
    DrawDragOutline(FDragRect);
    ConfineCursorTo(FCurrentControl->Parent());
    ShowDragHint(QStringLiteral("%1 x %2").arg(FDragRect.Right - FDragRect.Left).arg(FDragRect.Bottom - FDragRect.Top),
                 TPoint{FMousePoint.X, FMousePoint.Y + 8});
    return true;
}

// One step of a running move or resize. Only the outlines change here; the controls keep their
// bounds until LButtonUp applies the rectangles.
void TDesignerHook::DragStep() {
    Integer s = Step();
    // Holding Alt turns the grid off by making the step one pixel.
    if (GetKeyState(VK_MENU) < 0)
        s = 1;
    // The snapped mouse point with this step.
    auto snap = [s](Integer v) {
        // Rounds to the nearest multiple, and halfway cases to the even one. With a step of 4, 6
        // gives quotient 1 and remainder 2, a tie on an odd quotient, so 8; 2 gives 0. For -1 the
        // remainder is corrected to 3 and the quotient to -1, which rounds up to 0.
        Integer q = v / s, r = v % s;
        if (r < 0) {
            r += s;
            --q;
        }
        if (2 * r > s || (2 * r == s && (q & 1)))
            ++q;
        return q * s;
    };
    const TPoint p{snap(FMousePoint.X), snap(FMousePoint.Y)};
    // The rectangle moves by the difference of snapped points and is not itself put on the grid.
    // With a step of 4, a left edge at 13 and a mouse point going from 32 to 36, the edge goes to
    // 17.
    const Integer dx = p.X - FLastSnap.X, dy = p.Y - FLastSnap.Y;
    if (dx == 0 && dy == 0)
        return;
    FLastSnap = p;
    if (!FDragRects.empty()) {
        FDragRect = Offset(FDragRect, dx, dy);
        for (TRect &r : FDragRects) {
            DrawDragOutline(r);
            r = Offset(r, dx, dy);
            DrawDragOutline(r);
        }
    } else {
        // The old rectangle is kept because the outline has to be removed exactly where it was
        // drawn.
        const TRect old = FDragRect;
        TRect r = FDragRect;
        TGrabHandle g = FSizeHandle;
        if (FMoveDrag) {
            r = Offset(r, dx, dy);
        } else {
            switch (g) {
            case ghRight: r.Right += dx; break;
            case ghBottomRight: r.Right += dx; r.Bottom += dy; break;
            case ghBottom: r.Bottom += dy; break;
            case ghTopLeft: r.Top += dy; r.Left += dx; break;
            case ghLeft: r.Left += dx; break;
            case ghTopRight: r.Right += dx; r.Top += dy; break;
            case ghTop: r.Top += dy; break;
            case ghBottomLeft: r.Left += dx; r.Bottom += dy; break;
            default: break;
            }
            // An edge dragged past the opposite one would give a negative size, so the edges are
            // swapped and the handle changes sides with them. With the right edge going from 48 to
            // 36 and the left at 40, the result is 36 to 40 with the left handle, and the next
            // step moves the left edge.
            if (r.Bottom < r.Top) {
                std::swap(r.Top, r.Bottom);
                switch (g) {
                case ghBottom: g = ghTop; break;
                case ghTop: g = ghBottom; break;
                case ghBottomRight: g = ghTopRight; break;
                case ghTopRight: g = ghBottomRight; break;
                case ghTopLeft: g = ghBottomLeft; break;
                case ghBottomLeft: g = ghTopLeft; break;
                default: break;
                }
            }
            // Works on the handle the vertical check may already have changed, so a corner
            // crossing both ways flips twice: bottom right becomes top right and then top left.
            if (r.Right < r.Left) {
                std::swap(r.Left, r.Right);
                switch (g) {
                case ghRight: g = ghLeft; break;
                case ghLeft: g = ghRight; break;
                case ghBottomRight: g = ghBottomLeft; break;
                case ghBottomLeft: g = ghBottomRight; break;
                case ghTopLeft: g = ghTopRight; break;
                case ghTopRight: g = ghTopLeft; break;
                default: break;
                }
            }
        }
        // The old outline goes with the guide lines it was drawn with.
        DrawDragOutline(old);
        FSizeHandle = g;
        FDragRect = r;
        DrawDragOutline(FDragRect);
    }
    UpdateDragHint(dx, dy);
}

bool TDesignerHook::LButtonUp(TControl *Sender, TMessage &Message) {
    HideHint();
    // No move or resize is running, so this release either ends a rubber band or belongs to the
    // control.
    if (!FMoveDrag && FSizeHandle == ghNone) {
        if (!FBanding && AskDesignHitTest(Sender, Message))
            return false;
        if (!FBanding)
            return false;
        FBanding = false;
        ReleaseCursor();
        if (!IsEmptyRect(FDragRect)) {
            // The band is removed and FDragRect emptied before the selection changes, with the
            // rectangle kept in a copy for SelectInRect.
            DrawBandRect(FDragRect);
            const TRect r = FDragRect;
            FDragRect = TRect{};
            SelectInRect(r);
        }
        return true;
    }
    ReleaseCursor();
    if (!FDragRects.empty()) {
        for (const TRect &r : FDragRects)
            DrawDragOutline(r);
        // The controls are copied before any bounds are applied, so a change of the selection
        // meanwhile does not disturb the loop. The list repeats the filter and order used when
        // FDragRects was filled, which makes equal indexes belong together.
        std::vector<TControl *> items;
        for (Integer i = 0; FSelection && i < FSelection->Count(); ++i)
            if (auto *c = dynamic_cast<TControl *>(FSelection->Items(i)))
                items.push_back(c);
        for (size_t i = 0; i < FDragRects.size() && i < items.size(); ++i)
            if (FDragRects[i] != items[i]->BoundsRect()) {
                ApplyBounds(items[i], FDragRects[i]);
                SetModifiedFlag();
            }
        RefreshBoundsRows();
        FDragRects.clear();
    } else if (FCurrentControl) {
        DrawDragOutline(FDragRect);
        TRect b = FCurrentControl->BoundsRect();
        if (auto *button = dynamic_cast<TToolButton *>(FCurrentControl))
            if (auto *bar = dynamic_cast<TToolBar *>(button->Parent())) {
                if (bar->EdgeBorders().Contains(ebTop))
                    b = Offset(b, 0, 2);
                if (bar->EdgeBorders().Contains(ebLeft))
                    b = Offset(b, 2, 0);
            }
        if (b != FDragRect) {
            ApplyBounds(FCurrentControl, FDragRect);
            // Read again after ApplyBounds, so a current control that was cleared meanwhile is not
            // touched. The real bounds are taken, since the control may not accept exactly the
            // rectangle asked for.
            if (FCurrentControl)
                FHandleRect = FCurrentControl->BoundsRect();
            SetModifiedFlag();
            if (FLinkedInspector)
                RefreshBoundsRows();
        }
    }
    // The drag state is cleared before the handles are drawn, so they appear for a control at rest
    // and at its final bounds.
    FMoveDrag = false;
    FSizeHandle = ghNone;
    ForgetGuides();
    FHandlesHidden = false;
    EraseHandles();
    ShowHandles();
    return false;
}

// ---------------------------------------------------------------------------------------------------------------

void TDesignerHook::SelectInRect(const TRect &Rect) {
    if (!FBandContainer)
        return;
    // The left and top edges belong to the band, the right and bottom ones do not.
    auto inside = [&Rect](Integer X, Integer Y) {
        return X >= Rect.Left && X < Rect.Right && Y >= Rect.Top && Y < Rect.Bottom;
    };
    TSelectionList list = NewSelectionList();
    for (Integer i = 0; i < FBandContainer->ControlCount(); ++i) {
        TControl *c = FBandContainer->Controls(i);
        if (dynamic_cast<TDesLabel *>(c))
            continue;
        const TRect b = c->BoundsRect();
        // A control is caught when at least one corner lies in the band. A band from 10, 10 to 50,
        // 50 misses a control spanning 0 to 100 across and 20 to 30 down, although it crosses it,
        // because all four corners are outside.
        if (inside(b.Left, b.Top) || inside(b.Left, b.Bottom) || inside(b.Right, b.Bottom) || inside(b.Right, b.Top))
            list->Add(c);
    }
    if (list->Count() == 0)
        return;
    FHandlesHidden = true;
    EraseHandles();
    DropSelection();
    // The first control found becomes the current one. This reports it alone to the inspector, so
    // the complete list is handed over afterwards.
    SetCurrentControl(static_cast<TControl *>(list->Items(0)));
    if (FLinkedInspector)
        FLinkedInspector->SetSelection(list);
    // A single hit needs no list, as the current control already stands for it.
    if (list->Count() >= 2) {
        FSelection = CopySelectionList(list);
        for (Integer i = 0; i < FSelection->Count(); ++i)
            Watch(static_cast<TControl *>(FSelection->Items(i)));
    }
    FHandlesHidden = false;
    ShowHandles();
}

void TDesignerHook::InsertArmedComponent(TControl *Sender) {
    if (!FFormDesigner || !FDesignedForm)
        return;
    TComponent *owner = FDataModule ? static_cast<TComponent *>(FDataModule) : FDesignedForm;
    const TClass cls = FFormDesigner->InsertClass;
    // The palette class is disarmed before anything is created, so a failure or a refused class
    // does not leave the next click inserting again.
    FFormDesigner->InsertClass = nullptr;
    if (!cls)
        return;
    TComponent *created = NewComponent(cls, owner);
    // A data module holds no visual controls, so one that was created is freed again.
    if (FDataModule && dynamic_cast<TControl *>(created)) {
        created->Free();
        return;
    }
    try {
        // The base for the name is the class name without its first letter, so TButton gives
        // Button. If naming fails, the component is freed before the exception goes on.
        created->SetName(MakeUniqueName(created->ClassName().mid(1)));
    } catch (...) {
        created->Free();
        throw;
    }
    auto *placed = dynamic_cast<TControl *>(created);
    TNonVisual *proxy = nullptr;
    if (!placed) {
        // A component without a visible form of its own gets a proxy. Where the form owns the
        // component, the component owns the proxy and takes it along when it is destroyed; for a
        // data module the host form owns it.
        proxy = Construct<TNonVisual>(created->Owner() == FDesignedForm ? created : static_cast<TComponent *>(FDesignedForm));
        proxy->SetComponent(created);
        FFormDesigner->DoGetImage(created, proxy->Bitmap());
        placed = proxy;
    }
    // Proxies lie directly on the form. A control goes into the one that was clicked if that can
    // hold others, otherwise beside it in the same parent. The position is snapped in the
    // coordinates of the chosen parent.
    TWinControl *parent = proxy ? FDesignedForm : AcceptsControls(Sender) ? static_cast<TWinControl *>(Sender) : Sender->Parent();
    const TPoint p = SnapPoint(parent);
    placed->SetBounds(p.X, p.Y, placed->Width(), placed->Height());
    placed->SetParent(parent);
    if (proxy) {
        // The position is stored in the component, because that is where WM_MOVE looks when it
        // puts a proxy back.
        created->SetDesignInfo(TComponent::MakeDesignInfo(placed->Left(), placed->Top()));
        proxy->BringToFront();
        proxy->SetVisible(true);
        proxy->Invalidate();
    }
    SetCurrentControl(placed);
    RestoreProxies();
    FHandlesHidden = false;
    EraseHandles();
    ShowHandles();
    SetModifiedFlag();
    if (FFormDesigner->AfterAddComponent)
        FFormDesigner->AfterAddComponent(placed);
}

void TDesignerHook::SelectNextControl(bool Backward) {
    if (!FDesignedForm)
        return;
    TComponent *root = FDataModule ? static_cast<TComponent *>(FDataModule) : FDesignedForm;
    std::vector<TControl *> cycle;
    for (Integer i = 0; i < root->ComponentCount(); ++i) {
        TComponent *c = root->Components(i);
        // Controls enter the cycle directly, except the designer's own labels. Other components
        // are represented by the first proxy found among the components they own.
        if (auto *ctl = dynamic_cast<TControl *>(c)) {
            if (!dynamic_cast<TDesLabel *>(ctl))
                cycle.push_back(ctl);
            continue;
        }
        for (Integer j = 0; j < c->ComponentCount(); ++j)
            if (auto *proxy = dynamic_cast<TNonVisual *>(c->Components(j))) {
                cycle.push_back(proxy);
                break;
            }
    }
    if (cycle.empty())
        return;
    FHandlesHidden = true;
    EraseHandles();
    DropSelection();
    if (FCurrentControl && FCurrentControl != FDesignedForm) {
        auto it = std::find(cycle.begin(), cycle.end(), FCurrentControl);
        if (it != cycle.end()) {
            size_t i = size_t(it - cycle.begin());
            // Wraps at both ends. With four entries, forward from index 3 goes to 0 and backward
            // from 0 goes to 3.
            i = Backward ? (i == 0 ? cycle.size() - 1 : i - 1) : (i + 1 == cycle.size() ? 0 : i + 1);
            SetCurrentControl(cycle[i]);
        }
    } else {
        // With only the form current, the cycle is entered at its first entry, or at the last when
        // going backward.
        SetCurrentControl(Backward ? cycle.back() : cycle.front());
    }
    FHandlesHidden = false;
    ShowHandles();
}

bool TDesignerHook::SetCursor() {
    TControl *over = FCurrentControl ? FCurrentControl : FDesignedForm;
    if (FMoveDrag || FBanding) {
        if (over)
            SetCursorOf(FBanding && FBandContainer ? FBandContainer : over, crArrow);
        return true;
    }
    // During a resize the dragged handle decides the shape, so the cursor stays the same even when
    // the mouse runs ahead of the outline. Otherwise the handle under the mouse counts, and
    // without one the control shows its own cursor.
    const TGrabHandle g = FSizeHandle != ghNone ? FSizeHandle : HandleAtPoint();
    if (g == ghNone)
        return false;
    TCursor c = crArrow;
    switch (g) {
    case ghTop:
    case ghBottom: c = crSizeNS; break;
    case ghLeft:
    case ghRight: c = crSizeWE; break;
    case ghTopLeft:
    case ghBottomRight: c = crSizeNWSE; break;
    case ghTopRight:
    case ghBottomLeft: c = crSizeNESW; break;
    default: break;
    }
    // The cursor shows over whichever window the mouse is in: the control or its parent around it.
    if (FCurrentControl) {
        SetCursorOf(FCurrentControl, c);
        if (FCurrentControl->Parent())
            SetCursorOf(FCurrentControl->Parent(), c);
    }
    return true;
}
