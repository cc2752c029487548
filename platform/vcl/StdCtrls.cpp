#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <QWidget>

// ---------------------------------------------------------------------------------------------------------------
// THintWindow.

QV_CLASS_IMPL(THintWindow)

THintWindow::THintWindow(TComponent *AOwner) : TCustomControl(AOwner) {
    FColor = clInfoBk;
    FVisible = false;
    FParentFont = false;
    FFont->Assign(Screen->HintFont());
    FFont->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams &Params) {
    TCustomControl::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WindowClassStyle |= CS_SAVEBITS;
    Params.WndParent = nullptr;
}

QWidget *THintWindow::CreateWidget(const TCreateParams &) {
    auto *w = new QtBridge::TWindow<QWidget>(this, nullptr,
                                              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

QPoint THintWindow::ClientOriginQ() const {
    QMargins m = NonClientMargins();
    return QPoint(FLeft + m.left(), FTop + m.top());
}

void THintWindow::ApplyBoundsToWindow() {
    if (!FHandle)
        return;
    const TWindowPos *wp = PendingWindowPos();
    if (wp)
        FHandle->setGeometry(wp->x, wp->y, wp->cx, wp->cy);
    else
        FHandle->setGeometry(FLeft, FTop, FWidth, FHeight);
}

void THintWindow::UpdateShowing() {
    bool showing = FVisible;
    if (showing && !FHandle)
        HandleNeeded();
    if (showing != FShowing) {
        FShowing = showing;
        Perform(CM_SHOWINGCHANGED);
    }
}

TRect THintWindow::CalcHintRect(Integer MaxWidth, const QString &AHint, void *) {
    TRect r = Rect(0, 0, MaxWidth, 0);
    TBitmap bmp;
    bmp.SetSize(1, 1);
    bmp.Canvas()->SetFont(FFont.get());
    DrawText(bmp.Canvas()->Handle(), AHint, -1, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void THintWindow::ActivateHint(const TRect &R, const QString &AHint) {
    FText = AHint;
    TRect r = R;
    // Kept on the screen.
    TRect area = Screen->WorkAreaRect();
    if (r.Right > area.Right) {
        int w = r.Width();
        r.Right = area.Right;
        r.Left = r.Right - w;
    }
    if (r.Left < area.Left) {
        int w = r.Width();
        r.Left = area.Left;
        r.Right = r.Left + w;
    }
    if (r.Bottom > area.Bottom) {
        int h = r.Height();
        r.Bottom = area.Bottom;
        r.Top = r.Bottom - h;
    }
    if (r.Top < area.Top) {
        int h = r.Height();
        r.Top = area.Top;
        r.Bottom = r.Top + h;
    }
    UpdateBoundsRect(RectToQRect(r));
    HandleNeeded();
    ApplyBoundsToWindow();
    FVisible = true;
    UpdateShowing();
    FHandle->show();
    FHandle->raise();
    Invalidate();
}

void THintWindow::ActivateHintData(const TRect &Rect, const QString &AHint, void *) { ActivateHint(Rect, AHint); }

void THintWindow::ReleaseHandle() {
    FVisible = false;
    UpdateShowing();
    if (FHandle)
        FHandle->hide();
}

void THintWindow::Paint() {
    TRect r = ClientRect();
    r.Left += 2;
    r.Top += 2;
    Canvas()->Font()->SetColor(clInfoText);
    Canvas()->Brush()->SetStyle(bsClear);
    DrawText(Canvas()->Handle(), FText, -1, r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}
