// The windowed control's window: the widget made for it and how it is placed, the parameters and font applied to
// it, the widget's end, a picture of it, and the widget's own processing of a message. The class library's side of
// the windowed controls is in WinControl.cpp.
#include "platform/vcl/Controls.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/WinApi.h"

#include <QPainter>
#include <QWidget>

QWidget *TWinControl::CreateWidget(const TCreateParams &) { return new QtBridge::TWindow<QWidget>(this); }

void TWinControl::CreateWindowHandle(const TCreateParams &Params) {
    QWidget *w = CreateWidget(Params);
    FHandle = w;
    // Forms and the windows that make their own top-level widget (hints, popup lists) keep theirs.
    const Qt::WindowType type = w->windowType();
    FPopupWindow = (Params.Style & WS_POPUP) && !dynamic_cast<TCustomForm *>(this) &&
                   (type == Qt::Widget || type == Qt::Window);
    if (FPopupWindow) {
        // A tool window that must never be activated is, to the window system, what a hint window is: no frame
        // of the window manager, no activation, placed where the program puts it.
        Qt::WindowFlags f = Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
        f |= (Params.ExStyle & WS_EX_TOOLWINDOW) ? Qt::ToolTip : Qt::Window;
        if (Params.ExStyle & WS_EX_TOPMOST)
            f |= Qt::WindowStaysOnTopHint;
        // The parent's window is only its owner: the popup stays above it and goes with it.
        w->setParent(FParent ? FParent->HandleIfAllocated() : nullptr, f);
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->setFocusPolicy(Qt::NoFocus);
    } else if (FParent && FParent->HandleIfAllocated())
        w->setParent(FParent->HandleIfAllocated());
    w->setAttribute(Qt::WA_NoMousePropagation);
    w->setMouseTracking(true);
    ApplyParamsToWidget(w, Params);
    QtBridge::AttachSubWidgets(this, w);
    ApplyFontAndColorToWidget();
    SetNativeText(FText);
    w->setEnabled(FEnabled);
    ApplyBoundsToWindow();
    FState->LayoutBars();
    w->setVisible(FShowing);
}

void TWinControl::ApplyParamsToWidget(QWidget *W, const TCreateParams &Params) {
    const bool designing = IsDesigning();
    if (designing) {
        W->setFocusPolicy(Qt::NoFocus);
        W->setContextMenuPolicy(Qt::PreventContextMenu);
        W->setAttribute(Qt::WA_Hover, false);
    }
    (void)Params;
}

void TWinControl::ApplyFontAndColorToWidget() {
    if (!FHandle)
        return;
    FHandle->setFont(FFont->QtFont());
}

void TWinControl::DestroyWindowHandle() {
    if (!FHandle)
        return;
    QWidget *w = FHandle;
    FHandle = nullptr;
    if (QtBridge::IWindow *iw = QtBridge::WindowOf(w))
        iw->DetachControl();
    for (auto &b : FState->Bars)
        b.Widget = nullptr;
    FState->Overlay.Clear();
    DestroyCaretOf(w);
    KillTimersOf(w);
    if (FParentWindowGoing) {
        // The parent's window goes too and takes this one with it; hidden now, while its control still exists
        // for what the widget does on hiding.
        FParentWindowGoing = false;
        w->hide();
        return;
    }
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

void TWinControl::PaintTo(QPainter *Painter, Integer X, Integer Y) {
    if (!FHandle)
        return;
    FHandle->render(Painter, QPoint(X, Y));
}

// Messages sent to a window (not from a Qt event) get the widget's own processing by an equivalent Qt event.
bool TWinControl::NativeDefault(TMessage &M) { return QtBridge::NativeDefault(this, M); }
