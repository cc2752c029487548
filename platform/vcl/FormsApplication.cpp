/*
 * Provides the two lazily made globals, Application and Screen, and the pop-up window that shows
 * hints. Run shows the main form and repeats HandleMessage, which dispatches Qt events, frees
 * released forms, does idle work and then sleeps until more arrives. Forms register with the
 * screen, which tracks the active form and control, while the application drops its own pointers
 * to components through Notification. Hints pass from HintMouseMessage through a timer to
 * ActivateHint, which sizes and places the hint window.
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

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <map>
#include "platform/vcl/WinDraw.h"
#include <QWidget>

QV_UNIT(Forms)

// ---------------------------------------------------------------------------------------------------------------
// The globals.

namespace {
TApplication *GApplication = nullptr;
} // namespace

TScreen *FormsShared::GScreen = nullptr;
using FormsShared::GScreen;

TApplication *TApplicationRef::operator->() const { return *this; }
// The first use creates the object, and operator-> comes through here too because returning *this
// converts the reference to a pointer. The Qt application must exist before the TApplication is
// built.
TApplicationRef::operator TApplication *() const {
    if (!GApplication) {
        EnsureQtApplication();
        GApplication = new TApplication(nullptr);
    }
    return GApplication;
}
TScreen *TScreenRef::operator->() const { return *this; }
TScreenRef::operator TScreen *() const {
    if (!GScreen) {
        EnsureQtApplication();
        GScreen = new TScreen(nullptr);
    }
    return GScreen;
}
TApplicationRef Application;
TScreenRef Screen;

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

// The base class fills Params first, then the style and extended style are replaced outright. With
// no parent window the hint is top-level, so its Left and Top are screen coordinates, which
// ClientOriginQ and ApplyBoundsToWindow rely on.
void THintWindow::CreateParams(TCreateParams &Params) {
    TCustomControl::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WindowClassStyle |= CS_SAVEBITS;
    Params.WndParent = nullptr;
}


QPoint THintWindow::ClientOriginQ() const {
    QMargins m = NonClientMargins();
    return QPoint(FLeft + m.left(), FTop + m.top());
}

// A pending window position takes precedence over the stored bounds. Without a handle this does
// nothing, so ActivateHint calls HandleNeeded first.
void THintWindow::ApplyBoundsToWindow() {
    if (!FHandle)
        return;
    const TWindowPos *wp = PendingWindowPos();
    if (wp)
        FHandle->setGeometry(wp->x, wp->y, wp->cx, wp->cy);
    else
        FHandle->setGeometry(FLeft, FTop, FWidth, FHeight);
}

// Showing depends on FVisible alone; no parent is consulted. The handle is made before
// CM_SHOWINGCHANGED goes out, and the message is sent just when the state really changes.
void THintWindow::UpdateShowing() {
    bool showing = FVisible;
    if (showing && !FHandle)
        HandleNeeded();
    if (showing != FShowing) {
        FShowing = showing;
        Perform(CM_SHOWINGCHANGED);
    }
}

// The 1 by 1 bitmap only supplies a drawing context in which to measure the text. MaxWidth is the
// wrapping limit, and DT_CALCRECT changes r to the measured size without drawing. Text measured at
// 80 by 13 gives a rectangle of 86 by 15.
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

// Moves the rectangle into the work area without resizing it. With a right limit of 1920, a hint
// from 1900 to 2000 becomes 1820 to 1920. The left and top checks come after the right and bottom
// ones, so a hint larger than the area keeps its top left corner in view.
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
    // UpdateShowing sends nothing when the hint is already showing, so the widget is shown and
    // raised here directly, and Invalidate has the new text painted.
    FHandle->show();
    FHandle->raise();
    Invalidate();
}

void THintWindow::ActivateHintData(const TRect &Rect, const QString &AHint, void *) { ActivateHint(Rect, AHint); }

// Hides the widget but keeps it, so the next ActivateHint can use the same handle again.
void THintWindow::ReleaseHandle() {
    FVisible = false;
    UpdateShowing();
    if (FHandle)
        FHandle->hide();
}

// The drawing flags must stay in step with those in CalcHintRect, or the text could wrap
// differently from the way it was measured. DT_NOPREFIX makes an ampersand appear as itself.
void THintWindow::Paint() {
    TRect r = ClientRect();
    r.Left += 2;
    r.Top += 2;
    Canvas()->Font()->SetColor(clInfoText);
    Canvas()->Brush()->SetStyle(bsClear);
    DrawText(Canvas()->Handle(), FText, -1, r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

PTypeInfo TypeInfo_TLeftRight() {
    static const PTypeInfo info = MakeEnumTypeInfo("TLeftRight", "taLeftJustify, taRightJustify");
    return info;
}

// ---------------------------------------------------------------------------------------------------------------
// TScreen.

QV_CLASS_IMPL(TScreen)

TScreen::TScreen(TComponent *AOwner)
    : TComponent(AOwner), FHintFont(std::make_unique<TFont>()), FMenuFont(std::make_unique<TFont>()),
      FIconFont(std::make_unique<TFont>()) {}
TScreen::~TScreen() = default;

// Qt keeps override cursors on a stack. The previous one is popped before the new one is pushed,
// so changing from one cursor to another leaves a single entry, and crDefault leaves none from
// here.
void TScreen::SetCursor(TCursor v) {
    if (v == FCursor)
        return;
    if (FCursor != crDefault)
        QApplication::restoreOverrideCursor();
    FCursor = v;
    if (v != crDefault)
        QApplication::setOverrideCursor(CursorOf(v));
}
// Gives a pointer to the stored cursor itself, not a copy, or null when nothing is registered
// under Index.
QCursor *TScreen::CustomCursor(TCursor Index) {
    for (auto &c : FCursors)
        if (c.first == Index)
            return &c.second;
    return nullptr;
}
// Any image kept for this index belongs to the old cursor, so it is dropped before the cursor is
// replaced or added. An index occurs at most once in FCursors.
void TScreen::SetCursors(TCursor Index, const QCursor &Cursor) {
    std::erase_if(FCursorImages, [Index](const auto &i) { return i.first == Index; });
    for (auto &c : FCursors)
        if (c.first == Index) {
            c.second = Cursor;
            return;
        }
    FCursors.emplace_back(Index, Cursor);
}
TStrings *TScreen::Imes() {
    if (!FImes)
        FImes = std::make_unique<TStringList>();
    return FImes.get();
}
void TScreen::AddForm(TCustomForm *F) { FForms.push_back(F); }
// F must still be a live form here, because ContainsControl is called on it. The active form and
// control are cleared without firing their change events.
void TScreen::RemoveForm(TCustomForm *F) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), F), FForms.end());
    if (FActiveForm == F)
        FActiveForm = nullptr;
    if (FActiveControl && F->ContainsControl(FActiveControl))
        FActiveControl = nullptr;
}
void TScreen::AddDataModule(TDataModule *D) { FDataModules.push_back(D); }
void TScreen::RemoveDataModule(TDataModule *D) {
    FDataModules.erase(std::remove(FDataModules.begin(), FDataModules.end(), D), FDataModules.end());
}
// F may be null, or a form not in the list; the order then stays as it is. The event fires last,
// so a handler sees the new active form and the new order.
void TScreen::SetActiveForm(TCustomForm *F) {
    if (F == FActiveForm)
        return;
    FActiveForm = F;
    // The active form moves to the front of the list, as the class library keeps it.
    auto it = std::find(FForms.begin(), FForms.end(), F);
    if (it != FForms.end()) {
        FForms.erase(it);
        FForms.insert(FForms.begin(), F);
    }
    OnActiveFormChange(this);
}
// Tests GScreen directly instead of going through Screen, which would create a screen merely to
// forget a control.
void ScreenForgetControl(TWinControl *C) {
    if (GScreen && GScreen->FActiveControl == C)
        GScreen->FActiveControl = nullptr;
}

void TScreen::SetActiveControl(TWinControl *C) {
    if (C == FActiveControl)
        return;
    FActiveControl = C;
    OnActiveControlChange(this);
}

// ---------------------------------------------------------------------------------------------------------------
// TApplication.

QV_CLASS_IMPL(TApplication)

TApplication::TApplication(TComponent *AOwner) : TComponent(AOwner) { EnsureQtApplication(); }
TApplication::~TApplication() = default;

void TApplication::Initialize() { EnsureQtApplication(); }

QString TApplication::ExeName() const {
    QString p = QCoreApplication::applicationFilePath();
    return p.isEmpty() ? QString::fromLocal8Bit(FormsShared::ProgramArg0()) : p;
}

// Falls back to the program's file name without its last suffix: "editor.v2.bin" gives
// "editor.v2".
QString TApplication::Title() const {
    if (!FTitle.isEmpty())
        return FTitle;
    return QFileInfo(ExeName()).completeBaseName();
}

// The application owns the new component. Reference is filled in only after construction has
// finished, so code run by the constructor can't rely on it yet.
void TApplication::CreateForm(TClass FormClass, TComponent **Reference) {
    TComponent *c = NewComponent(FormClass, this);
    if (Reference)
        *Reference = c;
    FormCreated(c);
}

// The first form to arrive becomes the main form. Data modules and other components that aren't
// forms are passed over, so they may be created before it.
void TApplication::FormCreated(TComponent *F) {
    if (!FMainForm)
        if (auto *form = dynamic_cast<TCustomForm *>(F))
            FMainForm = form;
}

// Clears the raw pointers to a component that is going away. Run depends on this to end once the
// main form is freed, and FreeReleased depends on it to avoid freeing a form twice.
void TApplication::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == FMainForm)
            FMainForm = nullptr;
        if (AComponent == FHintControl)
            FHintControl = nullptr;
        FReleased.erase(std::remove(FReleased.begin(), FReleased.end(), AComponent), FReleased.end());
    }
}

// Returns at once when no main form was created. Otherwise it loops until Terminate is called or
// the main form is gone.
void TApplication::Run() {
    if (!FMainForm)
        return;
    if (FShowMainForm)
        FMainForm->Show();
    while (!FTerminated && FMainForm)
        HandleMessage();
}

// The flag alone would not be noticed while HandleMessage sleeps waiting for events, so the
// dispatcher is woken as well.
void TApplication::Terminate() {
    FTerminated = true;
    if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
        d->wakeUp();
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    FreeReleased();
}

void TApplication::HandleMessage() {
    // One turn of the loop: what is waiting is handled; when nothing was, idle processing runs and the loop
    // sleeps until something comes.
    QCoreApplication::sendPostedEvents();
    QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
    bool handled = d && d->processEvents(QEventLoop::AllEvents);
    FreeReleased();
    if (handled || FTerminated)
        return;
    DoIdle();
    // An OnIdle handler may have called Terminate, and the loop must not go on to wait for events
    // after that.
    if (FTerminated)
        return;
    if (d)
        d->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    FreeReleased();
}

// Done starts as true, so action updates run unless an OnIdle handler clears it. The form count is
// read again on every pass because an update may open or close forms.
void TApplication::DoIdle() {
    bool done = true;
    try {
        OnIdle(this, done);
        if (done)
            for (Integer i = 0; i < Screen->FormCount(); ++i)
                if (TCustomForm *f = Screen->Forms(i); f->Visible())
                    f->UpdateActions();
    } catch (Exception &e) {
        HandleException(this, &e);
    }
}

// The zero timer gives the event loop something to wake for. If it fires while a handler is still
// running, FreeReleased leaves the list alone and a later turn of the loop frees the form.
void TApplication::DeferFree(TCustomForm *F) {
    // A released form that its owner frees first leaves the list through the free notification.
    F->FreeNotification(this);
    FReleased.push_back(F);
    QTimer::singleShot(0, qApp, [this] { FreeReleased(); });
}

void TApplication::FreeReleased() {
    // A form freed from its own handler must not go while that handler runs: only at the top of the loop.
    if (QtBridge::CurrentContext() || FReleased.empty())
        return;
    // One at a time: freeing a form frees the forms it owns, which leave the list then.
    while (!FReleased.empty()) {
        TCustomForm *f = FReleased.front();
        // The form leaves the list before Free, so neither its own notification nor a nested call
        // meets it again. With A owning B and both released, freeing A removes B from the list
        // through Notification, and the loop ends.
        FReleased.erase(FReleased.begin());
        f->Free();
    }
}

void TApplication::HandleException(Exception *E) { HandleException(this, E); }

// A null exception and EAbort, the silent exception, are dropped without a message.
void TApplication::HandleException(TObject *Sender, Exception *E) {
    if (!E)
        return;
    if (dynamic_cast<EAbort *>(E))
        return;
    // An exception raised while another is being reported goes to stderr, so reports don't pile up
    // on each other.
    if (FHandling) {
        std::fprintf(stderr, "%s\n", E->Message().toLocal8Bit().constData());
        return;
    }
    FHandling = true;
    // Whatever the handler or the message box throws is swallowed, so FHandling is reset in every
    // case and later exceptions are still reported.
    try {
        if (OnException.Callable())
            OnException(Sender, E);
        else
            ShowException(E);
    } catch (...) {
    }
    FHandling = false;
}

void TApplication::ShowException(Exception *E) {
    QString msg = E->Message();
    // The comparison is by character code. Letters and digits lie above the full stop, so "File
    // not found" gains one, while text already ending in a full stop or an exclamation mark stays
    // as it is.
    if (!msg.isEmpty() && msg.back() > QLatin1Char('.'))
        msg += QLatin1Char('.');
    // The box itself writes the text to stderr when there is no display.
    MessageBox(msg, Title(), MB_OK | MB_ICONSTOP);
}

Integer TApplication::MessageBox(const QString &Text, const QString &Caption, Cardinal Flags) {
    return ::MessageBox(nullptr, Text, Caption.isEmpty() ? Title() : Caption, Flags);
}

// Falls back to the main form when no form is active, and never creates a window just to raise it.
void TApplication::BringToFront() {
    TCustomForm *f = Screen->ActiveForm() ? Screen->ActiveForm() : FMainForm;
    if (f && f->HandleAllocated()) {
        f->HandleIfAllocated()->raise();
        f->HandleIfAllocated()->activateWindow();
    }
}

// Hidden forms and forms without a window are skipped. FMinimized makes a repeated call harmless,
// and OnMinimize fires after the windows have been dealt with.
void TApplication::Minimize() {
    if (FMinimized)
        return;
    FMinimized = true;
    for (Integer i = 0; i < Screen->FormCount(); ++i)
        if (TCustomForm *f = Screen->Forms(i); f->Visible() && f->HandleAllocated())
            f->HandleIfAllocated()->showMinimized();
    OnMinimize(this);
}

void TApplication::Restore() {
    if (!FMinimized)
        return;
    FMinimized = false;
    for (Integer i = 0; i < Screen->FormCount(); ++i)
        if (TCustomForm *f = Screen->Forms(i); f->Visible() && f->HandleAllocated())
            f->HandleIfAllocated()->showNormal();
    OnRestore(this);
}

bool TApplication::Active() const { return QApplication::activeWindow() != nullptr; }

void TApplication::SetHint(const QString &v) {
    if (v == FHint)
        return;
    FHint = v;
    OnHint(this);
}

bool TApplication::ExecuteAction(TBasicAction *) { return false; }
bool TApplication::UpdateAction(TBasicAction *) { return false; }

// Hints: the long hint of the control under the mouse becomes Application.Hint; after HintPause the short hint
// shows in a hint window below the cursor, for HintHidePause.
void TApplication::HintMouseMessage(TControl *Control, TMessage &) {
    if (Control->IsDesigning())
        return;
    SetHint(GetLongHint(Control->Hint()));
    // Further mouse messages over the same control refresh the long hint only; they neither
    // restart the timer nor hide a hint on view.
    if (Control == FHintControl)
        return;
    FHintControl = Control;
    HideHint();
    if (!FShowHint || !Control->ShowHint() || GetShortHint(Control->Hint()).isEmpty())
        return;
    // One single-shot timer is made on first need and reused. Starting it again restarts the
    // pause, so moving quickly across controls shows no hint until the mouse rests on one.
    if (!FHintTimer) {
        auto *t = new QTimer(qApp);
        t->setSingleShot(true);
        FHintTimer = t;
        QObject::connect(t, &QTimer::timeout, qApp, [this] {
            QtBridge::Guard([this] { ActivateHint(VclPoint(QCursor::pos())); });
        });
    }
    static_cast<QTimer *>(FHintTimer)->start(FHintPause);
}

void TApplication::ActivateHint(TPoint CursorPos) {
    // The control may have been freed between the timer's start and its firing, in which case
    // Notification has cleared the pointer.
    if (!FHintControl)
        return;
    QString text = GetShortHint(FHintControl->Hint());
    bool canShow = true;
    // The handler may change the text or refuse the hint; emptying the text cancels it as well.
    OnShowHint(text, canShow, nullptr);
    if (!canShow || text.isEmpty())
        return;
    if (!FHintWindow) {
        FHintWindow = new THintWindow(this);
        FHintWindow->SetColor(FHintColor);
    }
    TRect r = FHintWindow->CalcHintRect(Screen->Width(), text, nullptr);
    // With the cursor at (500, 300) and a hint of 86 by 15, the rectangle starts at (500, 320).
    // The hint window then shifts it if it would leave the work area.
    r = Bounds(CursorPos.X, CursorPos.Y + 20, r.Width(), r.Height());
    FHintWindow->ActivateHint(r, text);
    QTimer::singleShot(FHintHidePause, qApp, [this] { HideHint(); });
}

void TApplication::HideHint() {
    if (FHintTimer)
        static_cast<QTimer *>(FHintTimer)->stop();
    if (FHintWindow)
        FHintWindow->ReleaseHandle();
}

// Forgetting the control as well lets the next mouse message over it start a new hint, which
// HideHint alone would not.
void TApplication::CancelHint() {
    HideHint();
    FHintControl = nullptr;
}
