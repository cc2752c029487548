// The forms' windows: the widget a form is made of, how its border, icons, menu and MDI client window reach that
// widget, showing and hiding it, and the window manager's events on it; the MDI client window's frames and
// children; the Qt application, the hint window's widget and what the screen reports. The class library's side of
// the forms is in Forms*.cpp.
#include "platform/vcl/Forms.h"
#include "platform/vcl/FormsShared.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/WinApi.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>

using FormsShared::MDIFrameFilter;

// ---------------------------------------------------------------------------------------------------------------
// The form's window.

namespace {
// The notice of a move or resize the window manager (or the MDI client window) has already made: Outer is the
// window's new outline, Was the one the form knew.
TWindowPos MovedWindowPos(HWND Wnd, const QRect &Outer, const QRect &Was) {
    TWindowPos wp;
    wp.hwnd = Wnd;
    wp.x = Outer.x();
    wp.y = Outer.y();
    wp.cx = Outer.width();
    wp.cy = Outer.height();
    wp.flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (Outer.topLeft() == Was.topLeft())
        wp.flags |= SWP_NOMOVE;
    if (Outer.size() == Was.size())
        wp.flags |= SWP_NOSIZE;
    return wp;
}

TWindowState WindowStateOf(Qt::WindowStates s) {
    return (s & Qt::WindowMinimized) ? wsMinimized : (s & Qt::WindowMaximized) ? wsMaximized : wsNormal;
}
} // namespace

QWidget *TCustomForm::CreateWidget(const TCreateParams &) { return new QtBridge::TWindow<QWidget>(this, nullptr, Qt::Window); }

void TCustomForm::ApplyParamsToWidget(QWidget *W, const TCreateParams &Params) {
    if (IsMDIChildWindow()) {
        // A window inside the main form's client window, framed there.
        auto *area = qobject_cast<QMdiArea *>(Application->MainForm()->ClientHandle());
        Qt::WindowFlags sf = Qt::SubWindow | Qt::WindowTitleHint;
        if (Params.Style & WS_SYSMENU)
            sf |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (Params.Style & WS_MINIMIZEBOX)
            sf |= Qt::WindowMinimizeButtonHint;
        if (Params.Style & WS_MAXIMIZEBOX)
            sf |= Qt::WindowMaximizeButtonHint;
        W->setWindowFlags(Qt::Widget);
        QMdiSubWindow *frame = area->addSubWindow(W, sf);
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        frame->setWindowTitle(FText);
        frame->installEventFilter(MDIFrameFilter());
        frame->setProperty("qvForm", QVariant::fromValue(static_cast<void *>(this)));
        FMDIFrame = frame;
        if (FMenu)
            FMenu->AttachTo(W);
        TScrollingWinControl::ApplyParamsToWidget(W, Params);
        return;
    }
    Qt::WindowFlags f = Qt::Window;
    if (Params.ExStyle & WS_EX_TOOLWINDOW)
        f = Qt::Tool;
    if (FBorderStyle == bsNone)
        f |= Qt::FramelessWindowHint;
    else {
        f |= Qt::WindowTitleHint;
        if (Params.Style & WS_SYSMENU)
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (Params.Style & WS_MINIMIZEBOX)
            f |= Qt::WindowMinimizeButtonHint;
        if ((Params.Style & WS_MAXIMIZEBOX) && FBorderStyle != bsDialog)
            f |= Qt::WindowMaximizeButtonHint;
        if (FBorderIcons.Contains(biHelp))
            f |= Qt::WindowContextHelpButtonHint;
        if (!(Params.Style & WS_THICKFRAME))
            f |= Qt::MSWindowsFixedSizeDialogHint;
    }
    if (Params.ExStyle & WS_EX_TOPMOST)
        f |= Qt::WindowStaysOnTopHint;
    W->setWindowFlags(f);
    W->setWindowTitle(FText);
    if (FMenu) {
        FMenu->AttachTo(W);
        if (FMenu->MenuBar())
            FMenu->MenuBar()->setGeometry(0, 0, std::max(0, FWidth - FrameMargins().left() - FrameMargins().right()), 19);
    }
    if (!FRegion.isEmpty())
        W->setMask(FRegion);
    TScrollingWinControl::ApplyParamsToWidget(W, Params);
    if (IsDesigning())
        W->setFocusPolicy(Qt::StrongFocus);
    if (FFormStyle == fsMDIForm && !IsDesigning()) {
        auto *area = new QMdiArea();
        area->setProperty(QtBridge::ForeignWidgetProperty, true);
        area->setBackground(ColorToQColor(clAppWorkSpace));
        QPalette pal = area->palette();
        pal.setColor(QPalette::Dark, ColorToQColor(clBtnShadow));
        pal.setColor(QPalette::Light, ColorToQColor(clBtnHighlight));
        pal.setColor(QPalette::Shadow, ColorToQColor(cl3DDkShadow));
        pal.setColor(QPalette::Midlight, ColorToQColor(cl3DLight));
        area->setPalette(pal);
        area->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        area->setParent(W);
        QObject::connect(area, &QMdiArea::subWindowActivated, area, [this](QMdiSubWindow *s) {
            QtBridge::Guard([&] { MDIActivated(s); });
        });
        FClientArea = area;
        area->show();
        Realign();
    }
}

void TCustomForm::CMShowingChanged(TMessage &) {
    if (!FHandle)
        return;
    if (FShowing && FMDIFrame) {
        ApplyBoundsToWindow();
        FHandle->show();
        switch (FWindowState) {
        case wsMinimized: FMDIFrame->showMinimized(); break;
        case wsMaximized: FMDIFrame->showMaximized(); break;
        default: FMDIFrame->show(); break;
        }
        if (auto *area = qobject_cast<QMdiArea *>(Application->MainForm()->ClientHandle()))
            area->setActiveSubWindow(static_cast<QMdiSubWindow *>(FMDIFrame.data()));
        return;
    }
    if (FShowing) {
        PlaceOnScreen();
        ApplyBoundsToWindow();
        switch (FWindowState) {
        case wsMinimized: FHandle->showMinimized(); break;
        case wsMaximized: FHandle->showMaximized(); break;
        default: FHandle->show(); break;
        }
        if (!IsDesigning() && !QtApplicationIsHeadless()) {
            FHandle->raise();
            FHandle->activateWindow();
        }
        // Activation follows at once where the platform has no window manager to send it.
        if (QtApplicationIsHeadless() && !FActive)
            Perform(WM_ACTIVATE, WA_ACTIVE, 0);
    } else {
        if (FActive)
            Perform(WM_ACTIVATE, WA_INACTIVE, 0);
        FHandle->hide();
        if (FMDIFrame)
            FMDIFrame->hide();
    }
}

// Events of the form's window that are not messages of a control: the window manager's moves and sizes, the close
// box, activation.
bool TCustomForm::HandleWindowEvent(QWidget *W, QEvent *e) {
    QtBridge::IWindow *iw = QtBridge::WindowOf(W);
    switch (e->type()) {
    case QEvent::Close:
        e->ignore();
        if (!FReleasing)
            Perform(WM_CLOSE);
        return true;
    case QEvent::WindowActivate:
        if (FMDIFrame)
            return iw->BaseEvent(e); // an MDI child is activated by its client window
        if (!FActive)
            Perform(WM_ACTIVATE, WA_ACTIVE, 0);
        return iw->BaseEvent(e);
    case QEvent::WindowDeactivate:
        if (FMDIFrame)
            return iw->BaseEvent(e);
        if (FActive)
            Perform(WM_ACTIVATE, WA_INACTIVE, 0);
        return iw->BaseEvent(e);
    case QEvent::Move:
    case QEvent::Resize: {
        bool r = iw->BaseEvent(e);
        if (FApplyingGeometry || !W->isVisible() || FMDIFrame)
            return r;
        QMargins f = FrameMargins();
        QRect g = W->geometry();
        QRect outer(g.x() - f.left(), g.y() - f.top(), g.width() + f.left() + f.right(), g.height() + f.top() + f.bottom());
        if (outer != BoundsQRect()) {
            TWindowPos wp = MovedWindowPos(W, outer, QRect(FLeft, FTop, FWidth, FHeight));
            if (e->type() == QEvent::Resize) {
                TRect sizing = QRectToRect(outer);
                Perform(WM_SIZING, WMSZ_BOTTOMRIGHT, LPARAM(&sizing));
            }
            // The window manager has moved it already: the changing notice is for information only.
            TWindowPos changing = wp;
            Perform(WM_WINDOWPOSCHANGING, 0, LPARAM(&changing));
            Perform(WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
        }
        return r;
    }
    case QEvent::WindowStateChange: {
        bool r = iw->BaseEvent(e);
        FWindowState = WindowStateOf(W->windowState());
        return r;
    }
    default: return iw->BaseEvent(e);
    }
}

namespace QtBridge {
bool FormEvent(TCustomForm *F, QWidget *W, QEvent *e) { return F->HandleWindowEvent(W, e); }
} // namespace QtBridge

// ---------------------------------------------------------------------------------------------------------------
// The MDI client window: its frames' events, the children in it, activating and arranging them, a form's title and
// outline on its window.

namespace {
// Hands an MDI child's frame events to its form.
class TMDIFrameFilter : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (auto *f = static_cast<TCustomForm *>(o->property("qvForm").value<void *>()))
            QtBridge::Guard([&] { f->MDIFrameEvent(e); });
        return false;
    }
};
} // namespace

QObject *FormsShared::MDIFrameFilter() {
    static TMDIFrameFilter filter;
    return &filter;
}

std::vector<TCustomForm *> TCustomForm::MDIChildList() const {
    std::vector<TCustomForm *> out;
    auto *area = qobject_cast<QMdiArea *>(FClientArea.data());
    if (!area)
        return out;
    const QList<QMdiSubWindow *> subs = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto *f = dynamic_cast<TCustomForm *>(FindControl((*it)->widget())))
            out.push_back(f);
    return out;
}

TCustomForm *TCustomForm::ActiveMDIChild() const {
    auto *area = qobject_cast<QMdiArea *>(FClientArea.data());
    QMdiSubWindow *s = area ? area->currentSubWindow() : nullptr;
    return s ? dynamic_cast<TCustomForm *>(FindControl(s->widget())) : nullptr;
}

void TCustomForm::Next() {
    if (auto *area = qobject_cast<QMdiArea *>(FClientArea.data()))
        area->activateNextSubWindow();
}
void TCustomForm::Previous() {
    if (auto *area = qobject_cast<QMdiArea *>(FClientArea.data()))
        area->activatePreviousSubWindow();
}

// Minimised children in a row along the bottom of the client window, from the left.
void TCustomForm::ArrangeIcons() {
    auto *area = qobject_cast<QMdiArea *>(FClientArea.data());
    if (!area)
        return;
    int x = 0;
    const int bottom = area->viewport()->height();
    const QList<QMdiSubWindow *> subs = area->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *s : subs) {
        if (!s->isMinimized() || !s->isVisible())
            continue;
        s->move(x, bottom - s->height());
        x += s->width();
    }
}

// Moves and resizes of an MDI child's frame (the user dragging it, the client window arranging it).
void TCustomForm::MDIFrameEvent(QEvent *e) {
    if (!FMDIFrame)
        return;
    switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize: {
        if (FApplyingGeometry || !FMDIFrame->isVisible())
            return;
        const QRect outer = FMDIFrame->geometry();
        if (outer == BoundsQRect())
            return;
        TWindowPos wp = MovedWindowPos(FHandle, outer, QRect(FLeft, FTop, FWidth, FHeight));
        Perform(WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
        return;
    }
    case QEvent::WindowStateChange: {
        FWindowState = WindowStateOf(FMDIFrame->windowState());
        return;
    }
    default: return;
    }
}

void TCustomForm::SetNativeText(const QString &v) {
    if (FHandle)
        FHandle->setWindowTitle(v);
}

void TCustomForm::SetWindowRegion(const QRegion &Region) {
    FRegion = Region;
    if (FHandle) {
        if (Region.isEmpty())
            FHandle->clearMask();
        else
            FHandle->setMask(Region);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The Qt application.

namespace {
// The arguments the Qt application is made with: the program's own path, found once.
int GArgc = 1;
char GArg0[] = "qorvex";
char *GArgv[] = {GArg0, nullptr};
} // namespace

const char *FormsShared::ProgramArg0() { return GArgv[0]; }

void EnsureQtApplication() {
    if (QCoreApplication::instance()) {
        RegisterStandardClasses();
        return;
    }
    static QByteArray exe = [] {
        QFileInfo fi(QStringLiteral("/proc/self/exe"));
        return fi.symLinkTarget().toLocal8Bit();
    }();
    if (!exe.isEmpty())
        GArgv[0] = exe.data();
    // Forms are placed at their Left and Top and report their moves: on an X display that takes the xcb plugin
    // (a Wayland session would place them itself). An explicit choice is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QtBridge::NewApplication(GArgc, GArgv);
    RegisterStandardClasses();
}

bool QtApplicationIsHeadless() {
    EnsureQtApplication();
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// ---------------------------------------------------------------------------------------------------------------
// The hint window's widget and the screen's own values.

QWidget *THintWindow::CreateWidget(const TCreateParams &) {
    // The mouse goes through a hint to what lies under it, so a hint shown under the mouse does not take the
    // mouse away from the control that showed it.
    auto *w = new QtBridge::TWindow<QWidget>(this, nullptr,
                                              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                  Qt::WindowTransparentForInput);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

Integer TScreen::Width() const {
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
}
Integer TScreen::Height() const {
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}
TRect TScreen::WorkAreaRect() const {
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? QRectToRect(s->availableGeometry()) : Bounds(0, 0, 1024, 768);
}
TStrings *TScreen::Fonts() {
    if (!FFonts) {
        FFonts = std::make_unique<TStringList>();
        QStringList fams = QFontDatabase::families();
        fams.sort(Qt::CaseInsensitive);
        for (const QString &f : fams)
            FFonts->Add(f);
    }
    return FFonts.get();
}
