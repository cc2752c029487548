/*
 * Handles a form's part in MDI, together with the property setters that change or rebuild its
 * window. A main MDI form holds a client area widget, and each child form's widget sits in a frame
 * inside it. Activation of a frame arrives in MDIActivated and goes on to the forms concerned as
 * WM_MDIACTIVATE. Border and style changes need a new window because they are applied when the
 * widget is built, whereas the menu and window state are applied to the existing one.
 */
#include "platform/vcl/Forms.h"
#include "platform/vcl/FormsShared.h"

#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinActions.h"
#include "platform/vcl/WinApi.h"

#include <QMdiSubWindow>

#include <cstdio>
#include <map>

QV_UNIT(Forms)

// MDI ----------------------------------------------------------------------------------------------------------

using FormsShared::MDIFrameFilter;

QWidget *TCustomForm::MDIFrame() const { return FMDIFrame.data(); }

// At design time an MDI child is treated as an ordinary window, with no frame or client area.
bool TCustomForm::IsMDIChildWindow() const { return FFormStyle == fsMDIChild && !IsDesigning(); }

// The client area is made along with the form's widget, so asking for it creates the window if
// need be. A child form relies on this when its own window is built. Forms of another style, and
// forms being designed, give null.
QWidget *TCustomForm::ClientHandle() const {
    if (FFormStyle != fsMDIForm || IsDesigning())
        return nullptr;
    if (!FClientArea)
        const_cast<TCustomForm *>(this)->HandleNeeded();
    return FClientArea;
}


Integer TCustomForm::MDIChildCount() const { return Integer(MDIChildList().size()); }

// The list is built afresh from the stacking order with the front child first, so an index holds
// only until another child is activated, opened or closed.
TCustomForm *TCustomForm::MDIChildren(Integer Index) const {
    std::vector<TCustomForm *> list = MDIChildList();
    if (Index < 0 || Index >= Integer(list.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return list[size_t(Index)];
}


void TCustomForm::Cascade() {
    if (FClientArea)
        CascadeMDIChildren(this);
}
void TCustomForm::Tile() {
    if (FClientArea)
        TileMDIChildren(this, tbHorizontal);
}

// Frame is null when no child is active any longer; then only the form that lost activation is
// told.
void TCustomForm::MDIActivated(QWidget *Frame) {
    if (Frame == FActiveMDIFrame)
        return;
    QPointer<QWidget> old = FActiveMDIFrame;
    FActiveMDIFrame = Frame;
    auto formOf = [](QWidget *f) -> TCustomForm * {
        auto *s = qobject_cast<QMdiSubWindow *>(f);
        return s ? dynamic_cast<TCustomForm *>(FindControl(s->widget())) : nullptr;
    };
    TCustomForm *was = old ? formOf(old) : nullptr;
    TCustomForm *now = Frame ? formOf(Frame) : nullptr;
    // Both handles are taken before either message is sent, so the two forms receive the same
    // pair: the one losing activation in WPARAM, the one gaining it in LPARAM.
    HWND wasH = was ? was->HandleIfAllocated() : nullptr, nowH = now ? now->HandleIfAllocated() : nullptr;
    if (was)
        was->Perform(WM_MDIACTIVATE, WPARAM(wasH), LPARAM(nowH));
    if (now)
        now->Perform(WM_MDIACTIVATE, WPARAM(wasH), LPARAM(nowH));
}

void TCustomForm::AlignControls(TControl *AControl, TRect &Rect) {
    TScrollingWinControl::AlignControls(AControl, Rect);
    if (FClientArea) {
        // The client window takes what the aligned controls leave.
        const QMargins m = NonClientMargins();
        // Rect is in client coordinates, so the margins are added to place the widget. With
        // margins of 2, a rectangle from (0, 40) to (400, 300) gives a client area at (2, 42) of
        // 400 by 260. Sizes below zero are raised to zero.
        FClientArea->setGeometry(Rect.Left + m.left(), Rect.Top + m.top(), std::max(0, Rect.Right - Rect.Left),
                                 std::max(0, Rect.Bottom - Rect.Top));
    }
}

void TCustomForm::DestroyWnd() {
    if (FClientArea) {
        // The children's windows live in the client window: they go first, cleanly.
        for (TCustomForm *f : MDIChildList())
            f->DestroyHandle();
    }
    // Keeps hold of the frame while the base class destroys the form's widget. The guarded pointer
    // turns null should the frame be deleted along the way.
    QPointer<QWidget> frame = FMDIFrame;
    TScrollingWinControl::DestroyWnd();
    FMDIFrame = nullptr;
    FActiveMDIFrame = nullptr;
    if (frame) {
        // Deletion is deferred, so the frame can still receive events. The filter and the stored
        // form pointer are removed first, so that none of them, including those from hide, reach a
        // form that may be gone.
        frame->removeEventFilter(MDIFrameFilter());
        frame->setProperty("qvForm", QVariant());
        frame->hide();
        frame->deleteLater();
    }
}


// The client size must be read before the style changes. A client width of 300 with frame sides of
// 4 and margins of 2 then gives a width of 312. While loading, the size is left alone.
void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
    if (v == FBorderStyle)
        return;
    // The client size stays; the frame changes around it.
    Integer cw = ClientWidth(), ch = ClientHeight();
    FBorderStyle = v;
    if (!ComponentState().Contains(csLoading)) {
        QMargins f = FrameMargins();
        QMargins m = NonClientMargins();
        FWidth = cw + f.left() + f.right() + m.left() + m.right();
        FHeight = ch + f.top() + f.bottom() + m.top() + m.bottom();
    }
    RecreateWnd();
}
// The icons become window flags only when the widget is built, hence the new window.
void TCustomForm::SetBorderIcons(TBorderIcons v) {
    if (v == FBorderIcons)
        return;
    FBorderIcons = v;
    RecreateWnd();
}
// A child, an MDI main form and a plain form are built from different widgets, so the old window
// is destroyed before the style changes.
void TCustomForm::SetFormStyle(TFormStyle v) {
    if (v == FFormStyle)
        return;
    if (!IsDesigning())
        DestroyHandle();
    FFormStyle = v;
    // An MDI child is always on view.
    if (v == fsMDIChild && !IsDesigning())
        SetVisible(true);
    else
        UpdateShowing();
}
// With no window yet, the menu is only stored, and ApplyParamsToWidget attaches it later.
// FreeNotification asks for word when the menu is freed, since the form does not own it through
// this pointer.
void TCustomForm::SetMenu(TMainMenu *v) {
    if (v == FMenu)
        return;
    if (FMenu)
        FMenu->Detach();
    FMenu = v;
    if (v) {
        v->FreeNotification(this);
        if (FHandle) {
            v->AttachTo(FHandle);
            ApplyBoundsToWindow();
        }
    }
    Realign();
    Invalidate();
}
void TCustomForm::SetIcon(TIcon *v) { FIcon->Assign(v); }

void TCustomForm::SetWindowState(::TWindowState v) {
    if (v == FWindowState)
        return;
    FWindowState = v;
    // An MDI child is minimised or maximised through its frame, not its own widget. While the form
    // is not showing, the state is only stored, and CMShowingChanged applies it later.
    QWidget *top = FMDIFrame ? FMDIFrame.data() : FHandle;
    if (top && FShowing) {
        switch (v) {
        case wsMinimized: top->showMinimized(); break;
        case wsMaximized: top->showMaximized(); break;
        default: top->showNormal(); break;
        }
    }
}
