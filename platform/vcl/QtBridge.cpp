// Translation of Qt events into messages, per-window state, painting of windows.
#include "platform/vcl/QtBridge.h"

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/KeyMap.h"
#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QContextMenuEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace QtBridge {

namespace {
// Innermost entry of a chain that describes the Qt events being handled now. Each handler below
// opens a TContextScope before it delivers its message and afterwards reads DefaultRan and
// DefaultResult from it to decide what to tell Qt. Nested events push further entries, linked
// through Outer.
TEventContext *GContext = nullptr;
// Time of the latest mouse, wheel or key event, set at the start of each of those handlers.
Cardinal GMessageTime = 0;
QPointer<QWidget> GLastFocus;      // the window that had the focus before the one now getting it
TControl *GMouseControl = nullptr; // the control under the mouse (CM_MOUSEENTER/LEAVE)
// Painter of the window being painted. It is null outside a paint and also while a native widget
// draws itself, and each paint restores the value it found, so nested paints work.
QPainter *GPainter = nullptr;
// Goes with GPainter: client coordinates of the window being painted, except for a control that
// paints its whole window, where they are window coordinates.
QRect GPaintClip;

// Sub-widgets of native controls deliver their events to the control through this filter.
class TSubWidgetFilter : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override;
};
// Made on first use and never deleted, so that widgets destroyed late in the program's life still
// have a valid filter.
TSubWidgetFilter *SubFilter() {
    static TSubWidgetFilter *f = new TSubWidgetFilter;
    return f;
}
// Maps a sub-widget to the control it belongs to. Entries leave on the widget's Destroy event or
// through ForgetControl, so a new object at an old address is not mistaken for the former one.
std::unordered_map<const QObject *, TWinControl *> GSubWidgets;

// Pushes a context for the lifetime of a C++ scope. The destructor pops it on an exception too.
// Scopes must nest strictly, since GContext points into the stack frame of the innermost one.
struct TContextScope {
    TEventContext ctx;
    TContextScope(TWinControl *C, QWidget *W, QEvent *E, Cardinal Msg, bool Native) {
        ctx.Control = C;
        ctx.Widget = W;
        ctx.Event = E;
        ctx.Msg = Msg;
        ctx.Native = Native;
        ctx.Outer = GContext;
        GContext = &ctx;
    }
    ~TContextScope() { GContext = ctx.Outer; }
};

} // namespace

TEventContext *CurrentContext() { return GContext; }
QPainter *CurrentPainter() { return GPainter; }
QRect CurrentPaintClip() { return GPaintClip; }
Cardinal MessageTime() { return GMessageTime; }
void SetMessageTime(Cardinal t) { GMessageTime = t; }

// Cross-cast from the widget to the interface a control's window implements. A null result means a
// plain Qt widget, such as a sub-widget, and callers use it as that test.
IWindow *WindowOf(const QWidget *W) { return W ? dynamic_cast<IWindow *>(const_cast<QWidget *>(W)) : nullptr; }

// True for a window built on a ready-made Qt widget class, false for one built on plain QWidget.
// Without a handle the answer is false as well.
bool IsNativeWindow(const TWinControl *C) {
    QWidget *w = C->HandleIfAllocated();
    return w && !dynamic_cast<TWindow<QWidget> *>(w);
}

// Clears the references to C held here: the mouse control, the sub-widget entries and every
// context on the stack. Handlers still running further up then find a null Control in their
// context instead of a dangling pointer.
void ForgetControl(TControl *C) {
    if (GMouseControl == C)
        GMouseControl = nullptr;
    for (auto it = GSubWidgets.begin(); it != GSubWidgets.end();) {
        if (it->second == C)
            it = GSubWidgets.erase(it);
        else
            ++it;
    }
    for (TEventContext *c = GContext; c; c = c->Outer)
        if (c->Control == C)
            c->Control = nullptr;
}

// Runs Fn and hands whatever it throws to the application. Used where Qt calls in from a timer, a
// signal or an event filter, because an exception must not travel through Qt's own frames. Foreign
// exceptions are wrapped so that HandleException always receives an Exception.
void Guard(const std::function<void()> &Fn) {
    try {
        Fn();
    } catch (Exception &e) {
        Application->HandleException(&e);
    } catch (std::exception &e) {
        Exception ex(QString::fromUtf8(e.what()));
        Application->HandleException(&ex);
    } catch (...) {
        Exception ex(QStringLiteral("Unknown exception"));
        Application->HandleException(&ex);
    }
}

// Synchronous: the control's WindowProc has finished when this returns, and the value is the
// Result it left in the message.
LRESULT Deliver(TControl *C, Cardinal Msg, WPARAM W, LPARAM L) {
    TMessage m = MakeMessage(Msg, W, L);
    C->WindowProc(m);
    return m.Result;
}

// ---------------------------------------------------------------------------------------------------------------
// Window state: posted messages.

TWindowState::~TWindowState() = default;

// Queues a message and arranges one Flush for the next turn of the event loop, however many
// messages are posted before it.
void TWindowState::Post(const TMessage &M) {
    Posted.push_back(M);
    if (!FlushScheduled) {
        FlushScheduled = true;
        QPointer<QWidget> guard = FControl->HandleIfAllocated();
        TWinControl *ctl = FControl;
        QTimer::singleShot(0, qApp, [this, guard, ctl]() {
            // The timer may fire after the window is gone, and this state with it. The widget and
            // its link to the same control are therefore checked before any member is touched.
            if (!guard)
                return;
            if (FindControl(guard) != ctl)
                return;
            Flush();
        });
    }
}

// Takes the oldest message within the range, both ends included; 0 and 0 together mean any
// message. Without PM_REMOVE the message stays queued and Flush still delivers it.
bool TWindowState::Peek(TMessage &M, Cardinal MsgMin, Cardinal MsgMax, Cardinal Flags) {
    for (auto it = Posted.begin(); it != Posted.end(); ++it) {
        if ((MsgMin == 0 && MsgMax == 0) || (it->Msg >= MsgMin && it->Msg <= MsgMax)) {
            M = *it;
            if (Flags & PM_REMOVE)
                Posted.erase(it);
            return true;
        }
    }
    return false;
}

void TWindowState::Flush() {
    // Cleared before the messages run, so that a Post from one of them schedules a new turn.
    FlushScheduled = false;
    TWinControl *c = FControl;
    // Messages posted while these run wait for the next turn.
    std::deque<TMessage> batch;
    // The queue is emptied in one step. Peek called from a handler thus sees only messages posted
    // since, not the rest of this batch.
    batch.swap(Posted);
    while (!batch.empty()) {
        TMessage m = batch.front();
        batch.pop_front();
        // A quit message ends the application and does not reach the window procedure; the
        // messages behind it are still delivered.
        if (m.Msg == WM_QUIT) {
            Application->Terminate();
            continue;
        }
        // Guarded one by one, so that a failing message does not hold back the ones after it.
        Guard([&] { c->WindowProc(m); });
        // A handler may destroy the window. The rest of the batch is then dropped.
        if (!c->HandleAllocated())
            return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Window scroll bars.

namespace {
bool BarShown(const TBarState &b) {
    if (b.Page == 0)
        return b.Max > b.Min;
    return Int64(b.Page) <= Int64(b.Max) - Int64(b.Min);
}
} // namespace

// Updates the parts named in fMask, then corrects the position, decides whether the bar shows and
// lays out the widgets. The other parts keep their earlier values, so a caller can change the page
// alone.
void TWindowState::SetScrollInfo(Integer Bar, const TScrollInfo &Info, bool Redraw) {
    if (Bar != SB_HORZ && Bar != SB_VERT)
        return;
    TBarState &b = Bars[Bar];
    if (Info.fMask & SIF_RANGE) {
        b.Min = Info.nMin;
        b.Max = Info.nMax;
    }
    if (Info.fMask & SIF_PAGE)
        b.Page = Info.nPage;
    if (Info.fMask & SIF_POS)
        b.Pos = Info.nPos;
    // The position is kept within the range the page leaves.
    Integer maxPos = b.Page > 0 ? std::max(b.Min, Integer(b.Max - Integer(b.Page) + 1)) : b.Max;
    // Runs even when no position was given, so a shrinking range pulls the old one back. For 0..99
    // with a page of 10 the last position is 99 - 10 + 1 = 90, and 95 becomes 90. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp requires.
    b.Pos = std::clamp(b.Pos, b.Min, std::max(b.Min, maxPos));
    // SIF_DISABLENOSCROLL keeps a bar that is already visible from disappearing, but does not
    // bring up a hidden one.
    bool shown = BarShown(b) || ((Info.fMask & SIF_DISABLENOSCROLL) && b.Visible);
    const bool changedVisibility = shown != b.Visible;
    b.Visible = shown;
    LayoutBars();
    // A bar that comes or goes changes the client size without any resize of the widget, so Qt
    // sends no event for it. The size message and the realignment are made here instead.
    if (changedVisibility && FControl->HandleAllocated()) {
        // The client area changes at once.
        FControl->Perform(WM_SIZE, SIZE_RESTORED,
                          MAKELPARAM(Word(FControl->ClientWidth()), Word(FControl->ClientHeight())));
        FControl->Realign();
        FControl->Invalidate();
    }
    (void)Redraw;
}

// Fills only the fields fMask asks for and leaves the others as the caller had them.
bool TWindowState::GetScrollInfo(Integer Bar, TScrollInfo &Info) const {
    if (Bar != SB_HORZ && Bar != SB_VERT)
        return false;
    const TBarState &b = Bars[Bar];
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = b.Min;
        Info.nMax = b.Max;
    }
    if (Info.fMask & SIF_PAGE)
        Info.nPage = b.Page;
    if (Info.fMask & SIF_POS)
        Info.nPos = b.Pos;
    // The full position during a drag. The scroll message carries only 16 bits: 70000 arrives
    // there as 4464, so a handler with a longer range has to ask here.
    if (Info.fMask & SIF_TRACKPOS)
        Info.nTrackPos = b.Tracking ? b.TrackPos : b.Pos;
    return true;
}

// Creates, places and updates the scroll bar widgets from Bars. It is safe to repeat, as existing
// widgets are reused, and it does nothing until the window has a handle.
void TWindowState::LayoutBars() {
    QWidget *w = FControl->HandleIfAllocated();
    if (!w || !IsNativeWindowFree())
        return;
    QMargins m = FControl->NonClientMargins();
    const int edgeL = m.left(), edgeT = m.top();
    // The margins already contain visible bars, so their 17 pixels are taken off again to get the
    // bare edge. A right margin of 19 with a vertical bar leaves an edge of 2, and in a window 200
    // wide the bar starts at 200 - 2 - 17 = 181.
    const int edgeR = m.right() - (Bars[SB_VERT].Visible ? 17 : 0);
    const int edgeB = m.bottom() - (Bars[SB_HORZ].Visible ? 17 : 0);
    // SB_HORZ is 0 and SB_VERT is 1, so the loop counter serves as both index and bar code.
    for (int bar = 0; bar < 2; ++bar) {
        TBarState &b = Bars[bar];
        if (!b.Visible) {
            if (b.Widget)
                b.Widget->hide();
            continue;
        }
        if (!b.Widget) {
            auto *sb = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, w);
            // A click on the bar must not take the focus from the control it scrolls.
            sb->setFocusPolicy(Qt::NoFocus);
            b.Widget = sb;
            // The bar itself is the context object, so the connection ends with the widget. Guard
            // is needed as the slot is called from inside Qt.
            QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, [this, bar](int action) {
                Guard([&] { BarAction(bar, action); });
            });
            QObject::connect(sb, &QAbstractSlider::sliderReleased, sb, [this, bar]() {
                Guard([&] { BarReleased(bar); });
            });
        }
        QScrollBar *sb = b.Widget;
        const int ww = FControl->Width(), wh = FControl->Height();
        // Each bar gives up 17 pixels of its length when the other one is visible, which leaves
        // the corner that PaintNonClient fills.
        if (bar == SB_VERT)
            sb->setGeometry(ww - edgeR - 17, edgeT, 17, wh - edgeT - edgeB - (Bars[SB_HORZ].Visible ? 17 : 0));
        else
            sb->setGeometry(edgeL, wh - edgeB - 17, ww - edgeL - edgeR - (Bars[SB_VERT].Visible ? 17 : 0), 17);
        // Without the blocker, setting the slider would emit actionTriggered and come back through
        // BarAction as if the user had dragged it.
        const QSignalBlocker block(sb);
        sb->setMinimum(b.Min);
        // Qt's maximum is the last reachable position, while Max here is the last unit of the
        // range, so the page is taken off as in SetScrollInfo.
        sb->setMaximum(b.Page > 0 ? std::max(b.Min, Integer(b.Max - Integer(b.Page) + 1)) : b.Max);
        sb->setPageStep(b.Page > 0 ? int(b.Page) : 10);
        sb->setSingleStep(1);
        // While the user drags, the slider belongs to the mouse. Moving it to Pos would pull the
        // thumb away from the cursor.
        if (!b.Tracking)
            sb->setSliderPosition(b.Pos);
        sb->setEnabled(b.Enabled && FControl->Enabled());
        sb->show();
    }
}

bool TWindowState::IsNativeWindowFree() const { return true; }

// Turns a Qt slider action into a scroll code. The codes are shared by both directions, as
// SB_LINEDOWN has the same value as SB_LINERIGHT. For any other action it returns false and leaves
// Code unset.
bool ScrollCodeOf(int SliderAction, Word &Code) {
    switch (SliderAction) {
    case QAbstractSlider::SliderSingleStepAdd: Code = SB_LINEDOWN; return true;
    case QAbstractSlider::SliderSingleStepSub: Code = SB_LINEUP; return true;
    case QAbstractSlider::SliderPageStepAdd: Code = SB_PAGEDOWN; return true;
    case QAbstractSlider::SliderPageStepSub: Code = SB_PAGEUP; return true;
    case QAbstractSlider::SliderToMinimum: Code = SB_TOP; return true;
    case QAbstractSlider::SliderToMaximum: Code = SB_BOTTOM; return true;
    case QAbstractSlider::SliderMove: Code = SB_THUMBTRACK; return true;
    default: return false;
    }
}

// Sends the scroll message for one action of the bar. The application decides the new position and
// reports it through SetScrollInfo; the widget's own idea of it is not stored as Pos.
void TWindowState::BarAction(Integer Bar, int Action) {
    TBarState &b = Bars[Bar];
    const Cardinal msg = Bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    Word code;
    if (!ScrollCodeOf(Action, code))
        return;
    QScrollBar *sb = b.Widget;
    if (code == SB_THUMBTRACK) {
        // Tracking and TrackPos are set before the message, so that GetScrollInfo called from the
        // handler returns the position of the drag.
        b.Tracking = true;
        b.TrackPos = sb ? sb->sliderPosition() : b.Pos;
        FControl->Perform(msg, MAKEWPARAM(code, Word(b.TrackPos)), 0);
        // No SB_ENDSCROLL and no reset of the thumb yet: the drag goes on until BarReleased.
        return;
    }
    FControl->Perform(msg, MAKEWPARAM(code, 0), 0);
    FControl->Perform(msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    // The thumb stays where the application put it.
    if (b.Widget) {
        // Qt emits actionTriggered after moving the slider position but before taking it over as
        // the value. Writing Pos at this moment replaces Qt's own step with the application's
        // choice.
        const QSignalBlocker block(b.Widget);
        b.Widget->setSliderPosition(b.Pos);
    }
}

// Ends a drag: the final position goes out as SB_THUMBPOSITION, followed by SB_ENDSCROLL.
void TWindowState::BarReleased(Integer Bar) {
    TBarState &b = Bars[Bar];
    const Cardinal msg = Bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    Integer track = b.Widget ? b.Widget->sliderPosition() : b.TrackPos;
    b.TrackPos = track;
    FControl->Perform(msg, MAKEWPARAM(SB_THUMBPOSITION, Word(track)), 0);
    // Cleared only after SB_THUMBPOSITION, whose handler may still ask for the tracking position.
    b.Tracking = false;
    FControl->Perform(msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    // If the application did not take the new position, the thumb returns to the old one here.
    if (b.Widget) {
        const QSignalBlocker block(b.Widget);
        b.Widget->setSliderPosition(b.Pos);
    }
}

// Returns the overlay at the size of the whole window, borders included, so drawing in client
// coordinates must be shifted by the margins. OverlayUsed is set here, and the paint code looks at
// the overlay only when it is.
TXorOverlay &TWindowState::OverlayOf() {
    QWidget *w = FControl->HandleIfAllocated();
    QSize size = w ? w->size() : QSize(FControl->Width(), FControl->Height());
    if (Overlay.Size() != size)
        Overlay.Resize(size);
    OverlayUsed = true;
    return Overlay;
}

// ---------------------------------------------------------------------------------------------------------------
// Canvases of controls.

namespace {
// A control's canvas: attached to the painter during paint; used outside paint it draws on the control's
// exclusive-or overlay and shows the result at once.
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl *C) : FControl(C) {}
    TControl *FControl;
    // True while the canvas has a painter open on the overlay. Whoever ends that painter clears
    // the flag first, so that it is ended once.
    bool FOnOverlay = false;
    // A token that dies with the canvas. The queued call holds only a weak reference and can tell
    // from it whether `this` still exists.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);

protected:
    // Runs when something draws on the canvas and no painter is attached. It opens the overlay of
    // the control's window, with the origin moved to the control's client area.
    void CreateHandle() override {
        TWinControl *w = dynamic_cast<TWinControl *>(FControl);
        QPoint offset;
        // A graphic control has no window of its own: it draws on its parent's overlay, shifted by
        // its place there.
        if (!w) {
            w = FControl->Parent();
            offset = QPoint(FControl->Left(), FControl->Top());
        }
        // Without a window there is nothing to draw on, and the canvas stays without a painter.
        if (!w || !w->HandleAllocated())
            return;
        QMargins m = w->NonClientMargins();
        BeginOverlay(&w->WindowState()->OverlayOf());
        FOnOverlay = true;
        if (QPainter *p = Painter())
            p->translate(offset + QPoint(m.left(), m.top()));
        // The overlay shows once the drawing is done.
        QPointer<QWidget> guard = w->HandleIfAllocated();
        // The control (and this canvas with it) may be freed before the call runs.
        std::weak_ptr<int> alive = FAlive;
        // Covers drawing that is not followed by Changed. If Changed came first, FOnOverlay is
        // already false and only the repaint is left.
        QTimer::singleShot(0, qApp, [alive, guard, this]() {
            if (!alive.expired() && FOnOverlay) {
                FOnOverlay = false;
                EndPaint();
            }
            if (guard)
                guard->repaint();
        });
    }
    // Shows a finished drawing step at once. The next drawing call finds no painter and goes
    // through CreateHandle again.
    void Changed() override {
        TCanvas::Changed();
        if (FOnOverlay) {
            TWinControl *w = dynamic_cast<TWinControl *>(FControl);
            if (!w)
                w = FControl->Parent();
            if (w && w->HandleAllocated()) {
                // End the overlay painter so the image is complete, then show it.
                FOnOverlay = false;
                // The overlay's painter has to be closed before repaint, which runs the paint
                // synchronously and reads the overlay image.
                EndPaint();
                w->HandleIfAllocated()->repaint();
            }
        }
    }
};
} // namespace

std::unique_ptr<TCanvas> MakeControlCanvas(TControl *C) { return std::make_unique<TControlCanvas>(C); }

// Binds a control's canvas to the painter of a running paint. If the canvas is still open on the
// overlay, that painter is ended first, as a canvas works with one target at a time.
void AttachCanvas(TCanvas *Canvas, QPainter *Painter, const QRect &Clip) {
    if (auto *cc = dynamic_cast<TControlCanvas *>(Canvas); cc && cc->FOnOverlay) {
        cc->FOnOverlay = false;
        cc->EndPaint();
    }
    Canvas->BeginPaint(Painter, Clip);
}

void DetachCanvas(TCanvas *Canvas) { Canvas->EndPaint(); }

// ---------------------------------------------------------------------------------------------------------------
// Painting a window.

namespace {
// Tells whether some ancestor holds drawings that must show over C. A native window uses it to
// avoid opening a second painter for nothing.
bool AncestorsDrew(TWinControl *C) {
    for (TWinControl *a = C->Parent(); a; a = a->Parent())
        if (TWindowState *st = a->WindowState(); st && (st->LayerUsed || (st->OverlayUsed && !st->Overlay.Empty())))
            return true;
    return false;
}
} // namespace

// Paints a window in one of two ways. A native widget draws itself first, and a painter is then
// opened for what goes on top. Other windows use a single painter for edge, background, WM_PAINT,
// overlay, ancestors' drawings and caret, in that order.
void PaintWindowEvent(TWinControl *C, QWidget *W, QEvent *e) {
    auto *pe = static_cast<QPaintEvent *>(e);
    TWindowState *st = C->WindowState();
    // Cleared before the handlers run. Nothing further down clears it again, so a mark set during
    // the paint survives.
    st->Dirty = false;
    st->Exposed = true;
    const bool native = IsNativeWindow(C);
    QMargins m = C->NonClientMargins();
    QRect client(m.left(), m.top(), C->ClientWidth(), C->ClientHeight());
    if (native) {
        // The widget paints itself (WM_PAINT's default); graphic children and the overlay go on top.
        {
            // No painter of ours is open here: WM_PAINT's default lets the widget's paintEvent draw.
            QPainter *oldP = GPainter;
            GPainter = nullptr;
            TContextScope scope(C, W, e, WM_PAINT, false);
            try {
                Deliver(C, WM_PAINT, 0, 0);
            } catch (...) {
                GPainter = oldP;
                throw;
            }
            GPainter = oldP;
        }
        // The edge is drawn here only for widgets marked with the property, and only if a left or
        // top margin leaves room for it.
        const bool edge = (m.left() > 0 || m.top() > 0) && W->property(PaintsEdgeProperty).toBool();
        const bool overlay = st->OverlayUsed && !st->Overlay.Empty();
        // Graphic children come first in the list.
        const bool graphic = C->ControlCount() > 0 && !dynamic_cast<TWinControl *>(C->Controls(0));
        const bool own = C->PaintsOverNative();
        const bool drawings = st->LayerUsed || AncestorsDrew(C);
        // Most paints of native widgets need nothing extra and end here, without the cost of
        // another painter.
        if (!edge && !overlay && !graphic && !own && !drawings && !CaretShownIn(C))
            return;
        QPainter p(W);
        p.setClipRect(pe->rect());
        const bool whole = own && C->PaintsWholeWindow();
        if (edge && !whole)
            PaintNonClient(C, p);
        if (whole) {
            // The control paints the whole window, border included, in window coordinates.
            p.save();
            QPainter *oldP = GPainter;
            const QRect oldClip = GPaintClip;
            GPainter = &p;
            GPaintClip = pe->rect();
            try {
                C->PaintWindow(&p, pe->rect());
            } catch (...) {
                GPainter = oldP;
                GPaintClip = oldClip;
                p.restore();
                throw;
            }
            GPainter = oldP;
            GPaintClip = oldClip;
            p.restore();
        }
        p.translate(m.left(), m.top());
        // The client-area variant: the painter's origin is already at the client area, so the clip
        // is shifted to match. With margins of 2, a paint rectangle starting at (0, 0) starts at
        // (-2, -2) here, and the intersection cuts the border off.
        if (own && !whole) {
            const QRect clip = pe->rect().translated(-m.left(), -m.top());
            p.save();
            p.setClipRect(QRect(0, 0, C->ClientWidth(), C->ClientHeight()), Qt::IntersectClip);
            QPainter *oldP = GPainter;
            const QRect oldClip = GPaintClip;
            GPainter = &p;
            GPaintClip = clip;
            try {
                C->PaintWindow(&p, clip);
            } catch (...) {
                GPainter = oldP;
                GPaintClip = oldClip;
                p.restore();
                throw;
            }
            GPainter = oldP;
            GPaintClip = oldClip;
            p.restore();
        }
        // Graphic children have no widgets of their own, so the parent draws them, in its client
        // coordinates.
        C->PaintControls(&p, pe->rect().translated(-m.left(), -m.top()));
        // The overlay, the layers and the caret are placed in window coordinates.
        p.resetTransform();
        if (st->OverlayUsed && !st->Overlay.Empty())
            st->Overlay.Compose(&p, pe->rect());
        if (drawings)
            ComposeAncestorDrawings(C, W, p, pe->rect());
        PaintCaret(C, p);
        return;
    }
    // Taken before the validated parts are removed; the painter's clip below is built from what
    // remains.
    QRegion region = pe->region();
    // The opaque attribute keeps Qt from clearing the background. It was switched on for one paint
    // and is taken back as soon as that paint arrives.
    if (st->OpaqueForValidate) {
        st->OpaqueForValidate = false;
        W->setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    if (!st->Validated.isEmpty()) {
        // ValidateRect took these parts out of this paint: they keep what they show.
        region -= st->Validated;
        // Validation counts for one paint only.
        st->Validated = QRegion();
        if (region.isEmpty())
            return;
    }
    QPainter p(W);
    // Non-client area: the edge the styles ask for.
    if (!m.isNull()) // edges, or only the corner between two bars
        PaintNonClient(C, p);
    // The clip is the paint's region, not its bounding rectangle: a scroll leaves the uncovered strip and the
    // parts invalidated apart from it, and what lies between needs no painting (RectVisible tells it so).
    p.setClipRegion(region.intersected(client));
    p.translate(m.left(), m.top());
    // A bounding rectangle in client coordinates for the handlers. The painter itself keeps the
    // finer region as its clip.
    QRect clip = pe->rect().intersected(client).translated(-m.left(), -m.top());
    QPainter *oldP = GPainter;
    QRect oldClip = GPaintClip;
    GPainter = &p;
    GPaintClip = clip;
    // Puts the outer painter back on every way out, also when a message handler throws.
    struct Restore {
        QPainter *p;
        QRect c;
        ~Restore() {
            GPainter = p;
            GPaintClip = c;
        }
    } restore{oldP, oldClip};
    {
        // The background message carries a canvas as its device context. It works on the same
        // painter as WM_PAINT and is closed before that message goes out.
        TCanvas dc;
        dc.BeginPaint(&p, clip);
        Deliver(C, WM_ERASEBKGND, WPARAM(static_cast<HDC>(&dc)), 0);
        dc.EndPaint();
    }
    Deliver(C, WM_PAINT, 0, 0);
    p.resetTransform();
    // Overlay, ancestors' drawings and caret may touch the border, so the client clip has to go
    // first.
    p.setClipping(false);
    if (st->OverlayUsed && !st->Overlay.Empty())
        st->Overlay.Compose(&p, pe->rect());
    ComposeAncestorDrawings(C, W, p, pe->rect());
    // The caret comes last, so that nothing covers it.
    PaintCaret(C, p);
}

// Makes parts of the layer transparent again. The Clear mode is essential: painting a transparent
// colour in the normal mode would leave the old pixels.
void TWindowState::ClearLayer(const QRegion &Region) {
    if (Layer.isNull() || Region.isEmpty())
        return;
    QPainter p(&Layer);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    for (const QRect &r : Region)
        p.fillRect(r, Qt::transparent);
}

void ComposeAncestorDrawings(TWinControl *C, QWidget *W, QPainter &P, const QRect &Clip) {
    // Children are separate windows here; what a designer drew on a parent outside paint must show over them too.
    // Own layer first, then each ancestor's overlay and layer, nearest first.
    TWindowState *own = C->WindowState();
    // The saved state covers transform, clip and composition mode, so the caller's painter comes
    // back unchanged.
    P.save();
    P.resetTransform();
    P.setClipRect(Clip);
    // C's own overlay is not drawn here: PaintWindowEvent has already composed it.
    if (own->LayerUsed && !own->Layer.isNull())
        P.drawImage(0, 0, own->Layer);
    for (TWinControl *a = C->Parent(); a; a = a->Parent()) {
        TWindowState *st = a->WindowState();
        QWidget *aw = a->HandleIfAllocated();
        if (!st || !aw || !(st->LayerUsed || st->OverlayUsed))
            continue;
        // Position of this window within the ancestor. For a child at (30, 40) the ancestor's
        // image is drawn at (-30, -40), which brings its pixel (30, 40) to the child's corner.
        const QPoint offset = W->mapTo(aw, QPoint(0, 0));
        if (st->OverlayUsed && !st->Overlay.Empty()) {
            // The overlay holds exclusive-or drawing, so it must be combined with what is already
            // there. The normal mode is restored for the layer, which covers by its transparency.
            P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            P.drawImage(-offset, st->Overlay.ConstImage());
            P.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (st->LayerUsed && !st->Layer.isNull())
            P.drawImage(-offset, st->Layer);
        // Ancestors beyond the top-level window are not below this one on the screen, and mapTo
        // needs a real ancestor widget.
        if (aw->isWindow())
            break;
    }
    P.restore();
}

// Draws the edges the window styles ask for, from the outside in. Each edge shrinks r by its own
// width, so the next one lies inside it: a client edge takes 2 pixels, a static edge or a border
// 1.
void PaintNonClient(TWinControl *C, QPainter &p) {
    const TCreateParams &cp = C->WindowParams();
    QRect r(0, 0, C->Width(), C->Height());
    auto line = [&](int x1, int y1, int x2, int y2, TColor c) {
        p.setPen(ColorToQColor(c));
        p.drawLine(x1, y1, x2, y2);
    };
    if (cp.ExStyle & WS_EX_CLIENTEDGE) {
        // Sunken outer (shadow over highlight), sunken inner (dark shadow over light).
        line(r.left(), r.top(), r.right() - 1, r.top(), clBtnShadow);
        line(r.left(), r.top(), r.left(), r.bottom() - 1, clBtnShadow);
        line(r.left(), r.bottom(), r.right(), r.bottom(), clBtnHighlight);
        line(r.right(), r.top(), r.right(), r.bottom(), clBtnHighlight);
        r.adjust(1, 1, -1, -1);
        line(r.left(), r.top(), r.right() - 1, r.top(), cl3DDkShadow);
        line(r.left(), r.top(), r.left(), r.bottom() - 1, cl3DDkShadow);
        line(r.left(), r.bottom(), r.right(), r.bottom(), cl3DLight);
        line(r.right(), r.top(), r.right(), r.bottom(), cl3DLight);
        r.adjust(1, 1, -1, -1);
    }
    if (cp.ExStyle & WS_EX_STATICEDGE) {
        line(r.left(), r.top(), r.right() - 1, r.top(), clBtnShadow);
        line(r.left(), r.top(), r.left(), r.bottom() - 1, clBtnShadow);
        line(r.left(), r.bottom(), r.right(), r.bottom(), clBtnHighlight);
        line(r.right(), r.top(), r.right(), r.bottom(), clBtnHighlight);
        r.adjust(1, 1, -1, -1);
    }
    if (cp.Style & WS_BORDER) {
        p.setPen(ColorToQColor(clWindowFrame));
        p.setBrush(Qt::NoBrush);
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, hence the -1 on the right and bottom.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    // The corner between two bars.
    if (C->ScrollBarVisible(SB_HORZ) && C->ScrollBarVisible(SB_VERT)) {
        QMargins m = C->NonClientMargins();
        p.fillRect(QRect(m.left() + C->ClientWidth(), m.top() + C->ClientHeight(), 17, 17), ColorToQColor(clBtnFace));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Mouse.

namespace {

// The timestamp is cut to 32 bits and so wraps after about 49.7 days of milliseconds. Compare two
// of them by difference, not by size.
Cardinal EventTime(const QInputEvent *e) { return Cardinal(e->timestamp()); }

// Moves the "mouse is over" mark to Now, which may be null, and tells both controls. A repeated
// call with the same control sends nothing.
void TrackMouseControl(TControl *Now) {
    if (Now == GMouseControl)
        return;
    TControl *old = GMouseControl;
    // Changed before the messages go out, so that a handler which leads back here finds the new
    // state.
    GMouseControl = Now;
    if (old)
        Deliver(old, CM_MOUSELEAVE, 0, LPARAM(old));
    // The leave handler may have freed Now, in which case ForgetControl cleared the mark, or moved
    // the mouse on. Only a control still marked gets the enter message.
    if (Now && GMouseControl == Now)
        Deliver(Now, CM_MOUSEENTER, 0, LPARAM(Now));
}

// Target of a mouse event: the capture control when one holds it, else the window the event came to.
bool MouseEvent(TWinControl *C, QWidget *W, QMouseEvent *e, bool SubWidget) {
    // Order of work: choose the target, translate type and button into a message, hit test, set
    // the cursor, convert the point, track the mouse control, deliver.
    GMessageTime = EventTime(e);
    const QPoint screen = ClipCursorPoint(e->globalPosition().toPoint());
    TControl *target = C;
    TControl *cap = GetCaptureControl();
    if (cap && cap != C)
        target = cap;
    // The capture may be held by a graphic control. Hit test, context and coordinates then use its
    // parent's window, while the message goes to the control itself.
    TWinControl *window = dynamic_cast<TWinControl *>(target);
    if (!window)
        window = target->Parent();
    if (!window)
        return true;

    Cardinal msg = 0;
    Qt::MouseButton btn = e->button();
    switch (e->type()) {
    case QEvent::MouseMove: msg = WM_MOUSEMOVE; break;
    case QEvent::MouseButtonPress:
        msg = btn == Qt::LeftButton ? WM_LBUTTONDOWN : btn == Qt::RightButton ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
        break;
    case QEvent::MouseButtonDblClick:
        msg = btn == Qt::LeftButton ? WM_LBUTTONDBLCLK : btn == Qt::RightButton ? WM_RBUTTONDBLCLK : WM_MBUTTONDBLCLK;
        // A window class without CS_DBLCLKS gets a second press instead of a double click. The
        // distance is 2 for each button: 0x203 becomes 0x201, 0x206 becomes 0x204. Graphic
        // controls keep the double click.
        if (!(window->WindowParams().WindowClassStyle & CS_DBLCLKS) && !dynamic_cast<TGraphicControl *>(target))
            msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
        break;
    case QEvent::MouseButtonRelease:
        msg = btn == Qt::LeftButton ? WM_LBUTTONUP : btn == Qt::RightButton ? WM_RBUTTONUP : WM_MBUTTONUP;
        break;
    default: return false;
    }
    // Further buttons have no message here and are swallowed. For a move the button is NoButton,
    // hence the exception.
    if (btn != Qt::LeftButton && btn != Qt::RightButton && btn != Qt::MiddleButton && msg != WM_MOUSEMOVE)
        return true;

    // Hit test first: every mouse message is preceded by WM_NCHITTEST.
    LRESULT hit = HTCLIENT;
    // While another control or a graphic one holds the capture, no hit test is sent and the point
    // counts as client area.
    if (!cap || cap == window)
        hit = Deliver(window, WM_NCHITTEST, 0, PointToLParam(screen.x(), screen.y()));
    else if (!cap)
        hit = HTCLIENT;
    if (hit != HTCLIENT && !cap) {
        // Non-client mouse messages carry the hit code and the screen point.
        Cardinal nc = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        if (msg == WM_MOUSEMOVE)
            nc = WM_NCMOUSEMOVE;
        TContextScope scope(window, W, e, nc, SubWidget);
        Deliver(window, nc, WPARAM(hit), PointToLParam(screen.x(), screen.y()));
        // The common rule for results: with no default processing the event is used up. Otherwise
        // false lets a sub-widget go on with the event, and a window returns what its default
        // gave.
        return !scope.ctx.DefaultRan ? true : (SubWidget ? false : scope.ctx.DefaultResult);
    }
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) {
        HWND h = window->HandleIfAllocated();
        // Sent before the mouse message, so that the cursor fits the place by the time the handler
        // runs. A capture leaves the cursor as it is.
        if (!cap)
            Deliver(window, WM_SETCURSOR, WPARAM(h), MAKELPARAM(Word(hit), Word(msg)));
    }
    // The point in the client coordinates of the window (the graphic child's come in its parent's WndProc).
    QPoint local = window->ScreenToClientQ(screen);
    // For a graphic target the point becomes relative to the control: window point (50, 30) with
    // the control at (40, 20) gives (10, 10).
    if (target != window)
        local = local - QPoint(target->Left(), target->Top());
    WPARAM keys = KeyMap::MouseKeys(e->buttons(), e->modifiers());
    // The control under the mouse is the graphic child at that point, else the window itself.
    // During a capture the mark does not move.
    if (msg == WM_MOUSEMOVE && !cap)
        TrackMouseControl(window->ControlAtPosQ(local, false) ? window->ControlAtPosQ(local, false) : window);
    TContextScope scope(window, W, e, msg, SubWidget);
    Deliver(target, msg, keys, PointToLParam(local.x(), local.y()));
    if (!scope.ctx.DefaultRan)
        return true;
    return SubWidget ? false : scope.ctx.DefaultResult;
}

bool WheelEvent(TWinControl *C, QWidget *W, QWheelEvent *e, bool SubWidget) {
    GMessageTime = EventTime(e);
    TWindowState *st = C->WindowState();
    // Fine wheels and touchpads report parts of a notch, which are collected per window until they
    // make a whole one.
    st->WheelAccumulator += e->angleDelta().y();
    // With a notch of 120, four steps of 30 give one message at the fourth; a step of 150 gives
    // one message and leaves 30. Division rounds towards zero, so scrolling back works alike: -150
    // gives -1 and leaves -30.
    Integer notches = st->WheelAccumulator / WHEEL_DELTA;
    if (notches == 0)
        return true;
    Integer delta = notches * WHEEL_DELTA;
    st->WheelAccumulator -= delta;
    const QPoint screen = e->globalPosition().toPoint();
    WPARAM keys = KeyMap::MouseKeys(e->buttons(), e->modifiers());
    TContextScope scope(C, W, e, WM_MOUSEWHEEL, SubWidget);
    // Unlike the button messages, this one carries the screen point. The signed delta sits in the
    // high word.
    Deliver(C, WM_MOUSEWHEEL, MAKEWPARAM(Word(keys), Word(SmallInt(delta))), PointToLParam(screen.x(), screen.y()));
    if (!scope.ctx.DefaultRan)
        return true;
    return SubWidget ? false : scope.ctx.DefaultResult;
}

// ---------------------------------------------------------------------------------------------------------------
// Keys.

// The WM_CHAR that follows a key is posted before the key message is dispatched, so that a handler can remove it
// (KillMessage); it is delivered right after the key message.
bool KeyPressEvent(TWinControl *C, QWidget *W, QKeyEvent *e, bool SubWidget) {
    // Three stages: CN_KEYDOWN lets the control and its form take the key, WM_KEYDOWN handles it,
    // and WM_CHAR follows if the key types something. Native processing runs in at most one of the
    // last two.
    GMessageTime = EventTime(e);
    Word vk = KeyMap::VirtualKey(*e);
    const LongInt data = KeyMap::KeyData(*e, false);
    const bool sys = KeyMap::IsSysKey(vk, e->modifiers());
    QChar ch = KeyMap::CharCode(*e, vk);
    // Recorded before any delivery, so that a handler asking for the key state sees the key as
    // down.
    SetKeyDown(vk, true);
    // The form's shortcuts and dialog keys first.
    if (vk == 0 && ch.isNull())
        return W ? (SubWidget ? false : WindowOf(W)->BaseEvent(e)) : false;
    if (vk != 0) {
        // A nonzero answer means the key was taken as a shortcut or dialog key: neither the key
        // message nor a character follows.
        LRESULT handled = Deliver(C, sys ? CN_SYSKEYDOWN : CN_KEYDOWN, vk, data);
        if (handled != 0)
            return true;
        // The handler may have destroyed the window, for instance by closing the form.
        if (!C->HandleAllocated())
            return true;
    }
    TWindowState *st = C->WindowState();
    if (!ch.isNull()) {
        TMessage cm = MakeMessage(WM_CHAR, ch.unicode(), data);
        // Put at the front, so that Peek finds it before a character posted earlier.
        st->Posted.push_front(cm);
    }
    bool nativeRan = false, nativeResult = true;
    if (vk != 0) {
        TContextScope scope(C, W, e, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, SubWidget);
        // A key that types a character gets its native processing with the character (WM_CHAR's default).
        if (!ch.isNull())
            scope.ctx.Msg = 0;
        // With Msg set to 0 above, the context no longer matches this message, so the event stays
        // available for WM_CHAR.
        Deliver(C, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, data);
        nativeRan = scope.ctx.DefaultRan;
        nativeResult = scope.ctx.DefaultResult;
    }
    if (!ch.isNull() && C->HandleAllocated()) {
        // Deliver the character unless the key handler removed it.
        auto it = std::find_if(st->Posted.begin(), st->Posted.end(),
                               [&](const TMessage &m) { return m.Msg == WM_CHAR && m.LParam == data; });
        // Not found means that a handler removed the character, and nothing more is typed.
        if (it != st->Posted.end()) {
            TMessage cm = *it;
            // Erased before delivery; otherwise the next Flush would send the same character
            // again.
            st->Posted.erase(it);
            if (Deliver(C, CN_CHAR, cm.WParam, cm.LParam) == 0 && C->HandleAllocated()) {
                // The character may have been changed by KeyPress: the native side gets the final one.
                if (QChar(char16_t(cm.WParam)) == ch) {
                    // The character is unchanged, so the original Qt event can serve for the
                    // native processing, and OrigWParam lets a later change be noticed.
                    TContextScope scope(C, W, e, WM_CHAR, SubWidget);
                    scope.ctx.OrigWParam = cm.WParam;
                    Deliver(C, WM_CHAR, cm.WParam, cm.LParam);
                    // A replaced character counts as handled: a sub-widget must not process the
                    // original event on top of it.
                    nativeRan = scope.ctx.DefaultRan && !scope.ctx.Replaced;
                    nativeResult = scope.ctx.DefaultResult;
                } else {
                    // No context of its own here, as the Qt event still carries the old character.
                    // Reporting it as not run keeps that event from the widget.
                    Deliver(C, WM_CHAR, cm.WParam, cm.LParam);
                    nativeRan = false;
                }
            }
        }
    }
    if (!nativeRan)
        return true;
    return SubWidget ? false : nativeResult;
}

// The counterpart of KeyPressEvent, without a character stage. The key is marked as up before any
// handler runs.
bool KeyReleaseEvent(TWinControl *C, QWidget *W, QKeyEvent *e, bool SubWidget) {
    GMessageTime = EventTime(e);
    Word vk = KeyMap::VirtualKey(*e);
    SetKeyDown(vk, false);
    // A key without a virtual code has no message and goes straight to the widget.
    if (vk == 0)
        return SubWidget ? false : WindowOf(W)->BaseEvent(e);
    const LongInt data = KeyMap::KeyData(*e, true);
    const bool sys = KeyMap::IsSysKey(vk, e->modifiers());
    // As with the press, a nonzero answer to the CN_ message ends the handling.
    if (Deliver(C, CN_KEYUP, vk, data) != 0)
        return true;
    TContextScope scope(C, W, e, sys ? WM_SYSKEYUP : WM_KEYUP, SubWidget);
    Deliver(C, sys ? WM_SYSKEYUP : WM_KEYUP, vk, data);
    if (!scope.ctx.DefaultRan)
        return true;
    return SubWidget ? false : scope.ctx.DefaultResult;
}

// The windows a composition is under way in: WM_IME_STARTCOMPOSITION went to them, WM_IME_ENDCOMPOSITION not yet.
std::vector<QPointer<QWidget>> GComposing;
// The input-method event being delivered as WM_IME_COMPOSITION (innermost first).
QInputMethodEvent *GImeEvent = nullptr;

bool IsComposing(const QWidget *W) {
    return std::any_of(GComposing.begin(), GComposing.end(), [W](const QPointer<QWidget> &p) { return p == W; });
}
// Removes the window first and then adds it when On is set, so it is listed at most once. Entries
// of destroyed widgets go at the same time.
void SetComposing(QWidget *W, bool On) {
    std::erase_if(GComposing, [W](const QPointer<QWidget> &p) { return !p || p == W; });
    if (On)
        GComposing.emplace_back(W);
}

// Each committed character comes as WM_CHAR; the widget gets the text it lets through.
void TypeCommitted(TWinControl *C, const QString &Text) {
    // Works by UTF-16 units, so a character outside the basic plane arrives as two messages. The 1
    // in the last parameter is the repeat count.
    for (QChar ch : Text) {
        // A nonzero answer means the character was taken, so it is not typed, while the rest of
        // the text goes on.
        if (Deliver(C, CN_CHAR, ch.unicode(), 1) != 0)
            continue;
        Deliver(C, WM_CHAR, ch.unicode(), 1);
    }
}

bool InputMethodEvent(TWinControl *C, QWidget *W, QInputMethodEvent *e, bool SubWidget) {
    // Sub-widgets are not tracked as composing.
    const bool composing = !SubWidget && IsComposing(W);
    if (!composing && (SubWidget || e->preeditString().isEmpty())) {
        // No composition: a text committed at once is typed.
        const QString text = e->commitString();
        // Nothing to type, or a sub-widget's own composition: the widget handles the event itself.
        if (text.isEmpty() || !e->preeditString().isEmpty())
            return SubWidget ? false : WindowOf(W)->BaseEvent(e);
        TypeCommitted(C, text);
        return true;
    }
    // A composition: WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION with the parts it carries (the window's default
    // shows it, or types what it commits), and WM_IME_ENDCOMPOSITION once nothing is left being composed.
    QInputMethodEvent *outer = GImeEvent;
    // Kept for the time of the delivery only, since the WM_IME_COMPOSITION default reads the text
    // from it. The outer value comes back on every way out.
    GImeEvent = e;
    struct TRestore {
        QInputMethodEvent *Outer;
        ~TRestore() { GImeEvent = Outer; }
    } restore{outer};
    // A handler of any of the three messages may destroy the widget, so it is checked again before
    // each further step.
    const QPointer<QWidget> alive(W);
    if (!composing) {
        SetComposing(W, true);
        Deliver(C, WM_IME_STARTCOMPOSITION, 0, 0);
    }
    // Says which texts the event carries. A commit alone gives only GCS_RESULTSTR; a commit
    // together with a new preedit gives all four flags.
    LPARAM parts = 0;
    if (!e->preeditString().isEmpty())
        parts |= GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS;
    if (!e->commitString().isEmpty())
        parts |= GCS_RESULTSTR;
    if (alive && FindControl(alive) == C)
        Deliver(C, WM_IME_COMPOSITION, 0, parts);
    // An empty preedit ends the composition. The list is asked again, because a handler may have
    // dropped the composition meanwhile.
    if (e->preeditString().isEmpty() && alive && IsComposing(alive)) {
        // Unmarked before the message, so that an event arriving from its handler starts a new
        // composition.
        SetComposing(alive, false);
        if (FindControl(alive) == C)
            Deliver(C, WM_IME_ENDCOMPOSITION, 0, 0);
    }
    return true;
}

// What the input method asks the window: the widget answers first, then the control may answer what
// WM_IME_REQUEST covers (whether it takes a composition, where the composition shows, in which font).
bool InputMethodQueryEvent(TWinControl *C, QWidget *W, QInputMethodQueryEvent *q, bool SubWidget) {
    if (SubWidget)
        return false;
    WindowOf(W)->BaseEvent(q);
    const Qt::InputMethodQueries asked = q->queries();
    if (asked & Qt::ImEnabled) {
        const QVariant own = q->value(Qt::ImEnabled);
        bool enabled = own.isValid() ? own.toBool() : W->isEnabled();
        // The message carries the address of the local variable, valid only during this call. A
        // zero answer keeps the widget's own reply.
        if (Deliver(C, WM_IME_REQUEST, IMR_ENABLED, LPARAM(&enabled)) != 0)
            q->setValue(Qt::ImEnabled, enabled);
    }
    if (asked & Qt::ImCursorRectangle) {
        TRect r{};
        if (Deliver(C, WM_IME_REQUEST, IMR_COMPOSITIONWINDOW, LPARAM(&r)) != 0) {
            const QMargins m = C->NonClientMargins();
            // The control answers in client coordinates and Qt expects those of the widget, so the
            // margins are added: with margins of 2 a caret at (10, 5) becomes (12, 7).
            q->setValue(Qt::ImCursorRectangle, QRect(r.Left + m.left(), r.Top + m.top(), r.Right - r.Left, r.Bottom - r.Top));
        }
    }
    if (asked & Qt::ImFont) {
        TFont *font = nullptr;
        if (Deliver(C, WM_IME_REQUEST, IMR_COMPOSITIONFONT, LPARAM(&font)) != 0 && font)
            q->setValue(Qt::ImFont, font->QtFont());
    }
    q->accept();
    return true;
}

// Turns Qt's focus events into WM_SETFOCUS and WM_KILLFOCUS for the control as a whole. Moves
// among a control and its own sub-widgets are filtered out by comparing the controls, not the
// widgets.
bool FocusEvent(TWinControl *C, QWidget *W, QFocusEvent *e, bool SubWidget) {
    if (e->type() == QEvent::FocusIn) {
        if (C->IsDesigning()) {
            // Controls in design state never keep the focus.
            return SubWidget ? false : WindowOf(W)->BaseEvent(e);
        }
        TWinControl *prev = FindControl(GLastFocus);
        // The focus went from one part of the control to another. The sub-widget still gets the
        // event, the control no message.
        if (prev == C && SubWidget)
            return false;
        TContextScope scope(C, W, e, WM_SETFOCUS, SubWidget);
        Deliver(C, WM_SETFOCUS, WPARAM(prev ? prev->HandleIfAllocated() : nullptr), 0);
        // Even if a handler skipped the default, the widget must see the event, as Qt's own focus
        // state and text cursor depend on it. This differs from mouse and key events.
        if (!scope.ctx.DefaultRan)
            return SubWidget ? false : WindowOf(W)->BaseEvent(e);
        return SubWidget ? false : scope.ctx.DefaultResult;
    }
    // Remembered for the FocusIn that follows, which reads it as the previous window.
    GLastFocus = W;
    if (SubWidget) {
        // Focus moving between the control's own sub-widgets is no change for the control.
        if (FindControl(QApplication::focusWidget()) == C)
            return false;
    }
    QWidget *next = QApplication::focusWidget();
    TWinControl *nc = FindControl(next);
    // The focus goes to one of the control's own sub-widgets: only the native side hears of it.
    if (nc == C)
        return SubWidget ? false : WindowOf(W)->BaseEvent(e);
    TContextScope scope(C, W, e, WM_KILLFOCUS, SubWidget);
    Deliver(C, WM_KILLFOCUS, WPARAM(nc ? nc->HandleIfAllocated() : nullptr), 0);
    if (!scope.ctx.DefaultRan)
        return SubWidget ? false : WindowOf(W)->BaseEvent(e);
    return SubWidget ? false : scope.ctx.DefaultResult;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The entry from a window's event().

namespace {

// Sends each event type to its handler. The result has two meanings: for a window it is what
// event() returns, for a sub-widget it is the filter's answer, where false lets the widget process
// the event.
bool Translate(TWinControl *C, QWidget *W, QEvent *e, bool SubWidget) {
    // Leaves the event to Qt: a window runs its base processing now, a sub-widget does so after
    // the filter returns.
    auto native = [&]() -> bool { return SubWidget ? false : WindowOf(W)->BaseEvent(e); };
    switch (e->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: return MouseEvent(C, W, static_cast<QMouseEvent *>(e), SubWidget);
    case QEvent::Wheel: return WheelEvent(C, W, static_cast<QWheelEvent *>(e), SubWidget);
    case QEvent::KeyPress: return KeyPressEvent(C, W, static_cast<QKeyEvent *>(e), SubWidget);
    case QEvent::KeyRelease: return KeyReleaseEvent(C, W, static_cast<QKeyEvent *>(e), SubWidget);
    // An accepted override makes Qt deliver the key as an ordinary key press instead of triggering
    // a shortcut.
    case QEvent::ShortcutOverride:
        // Keys reach the control; the application's shortcuts are the form's business (IsShortCut).
        e->accept();
        return true;
    case QEvent::InputMethod: return InputMethodEvent(C, W, static_cast<QInputMethodEvent *>(e), SubWidget);
    case QEvent::InputMethodQuery:
        return InputMethodQueryEvent(C, W, static_cast<QInputMethodQueryEvent *>(e), SubWidget);
    case QEvent::FocusIn:
    case QEvent::FocusOut: return FocusEvent(C, W, static_cast<QFocusEvent *>(e), SubWidget);
    case QEvent::Enter:
        // During a capture the mark stays with the control that had it.
        if (!GetCaptureControl())
            TrackMouseControl(C);
        return native();
    case QEvent::Leave:
        // The mouse may be marked over a graphic child, which gets no Leave of its own, so the
        // parent's Leave clears it as well.
        if (GMouseControl && (GMouseControl == C || GMouseControl->Parent() == C) && !GetCaptureControl())
            TrackMouseControl(nullptr);
        return native();
    case QEvent::Paint:
        if (SubWidget)
            return false;
        PaintWindowEvent(C, W, e);
        return true;
    case QEvent::ContextMenu: {
        auto *ce = static_cast<QContextMenuEvent *>(e);
        // A menu called by keyboard has no mouse position; (-1, -1) is the platform's sign for
        // that.
        QPoint g = ce->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : ce->globalPos();
        TContextScope scope(C, W, e, WM_CONTEXTMENU, SubWidget);
        Deliver(C, WM_CONTEXTMENU, WPARAM(C->HandleIfAllocated()), PointToLParam(g.x(), g.y()));
        // In design state the widget's own menu must not open, even if the default ran.
        if (!scope.ctx.DefaultRan || C->IsDesigning())
            return true;
        return SubWidget ? false : scope.ctx.DefaultResult;
    }
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
        // Hints are the application's (THintWindow).
        return true;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        if (C->IsDesigning())
            return true;
        return native();
    case QEvent::Hide:
        if (!SubWidget) {
            // Hidden, the window's image is gone: what was validated has nothing left to keep.
            TWindowState *st = C->WindowState();
            st->Exposed = false;
            st->Validated = QRegion();
            // The paint that would have taken the attribute back may not come for a hidden window,
            // so it is reset here.
            if (st->OpaqueForValidate) {
                st->OpaqueForValidate = false;
                W->setAttribute(Qt::WA_OpaquePaintEvent, false);
            }
        }
        [[fallthrough]];
    default:
        // What is left for a form goes to the form's own handler; other windows fall back to Qt.
        if (auto *f = dynamic_cast<TCustomForm *>(C); f && !SubWidget)
            return FormEvent(f, W, e);
        return native();
    }
}

} // namespace

namespace {
// Input events propagate to parent widgets in Qt when not accepted; on this platform they belong to one window.
bool IsInputEvent(QEvent::Type t) {
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ContextMenu: return true;
    default: return false;
    }
}
// The input event a sub-widget is receiving now: when it goes unhandled, Qt hands the same event on to the
// control's window, which must not translate it a second time. Cleared when the event's delivery ends, so a later
// event that happens to live at the same address is a new event.
const QEvent *GSubWidgetEvent = nullptr;

class TQtApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Wraps each delivery so that the sub-widget mark does not outlive its event.
    bool notify(QObject *Receiver, QEvent *e) override {
        const QEvent *outer = GSubWidgetEvent;
        struct Restore {
            const QEvent *Outer;
            QEvent *Event;
            ~Restore() {
                // Only the delivery whose own event is marked takes the mark away. A nested one
                // thus gives back the outer mark, and one that marked nothing leaves it alone.
                if (GSubWidgetEvent == Event)
                    GSubWidgetEvent = Outer;
            }
        } restore{outer, e};
        return QApplication::notify(Receiver, e);
    }
};

// GetKeyState answers from the event being handled (synthetic events never reach Qt's global key state).
void NoteModifiers(QEvent *e) {
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        auto *k = static_cast<QKeyEvent *>(e);
        // A key event does not carry the mouse buttons, so they come from Qt's global state.
        SetEventModifiers(int(k->modifiers()), int(QApplication::mouseButtons()));
        // A modifier key's own event shows the state before it; any other key's shows the state as it is.
        const int key = k->key();
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta &&
            key != Qt::Key_AltGr)
            ForgetReleasedModifiers(int(k->modifiers()));
        break;
    }
    case QEvent::Wheel: {
        auto *w = static_cast<QWheelEvent *>(e);
        SetEventModifiers(int(w->modifiers()), int(w->buttons()));
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(e);
        SetEventModifiers(int(m->modifiers()), int(m->buttons()));
        // A mouse event shows the true modifiers, so keys released while another program had the
        // focus can be dropped from the key state here.
        ForgetReleasedModifiers(int(m->modifiers()));
        break;
    }
    default: break;
    }
}
} // namespace

// Entry for events that reach a control's window. It translates them, marks input as accepted and
// turns exceptions into reports to the application.
bool WindowEvent(IWindow *IW, QWidget *W, QEvent *e) {
    TWinControl *C = IW->Control();
    const bool input = IsInputEvent(e->type());
    if (input && e == GSubWidgetEvent) {
        // Already translated for the control's sub-widget: only the widget's own processing remains.
        IW->BaseEvent(e);
        e->accept();
        return true;
    }
    if (input)
        NoteModifiers(e);
    bool result = true;
    bool failed = false;
    try {
        // The handlers may destroy the control, so neither C nor W is used after this line.
        result = Translate(C, W, e, false);
        if (input) {
            // Accepted whatever the handlers answered. Otherwise Qt would offer the same input to
            // the parent widget, and a second control would react to it.
            e->accept();
            result = true;
        }
    } catch (Exception &ex) {
        failed = true;
        Application->HandleException(&ex);
    } catch (std::exception &ex) {
        failed = true;
        Exception e2(QString::fromUtf8(ex.what()));
        Application->HandleException(&e2);
    } catch (...) {
        failed = true;
        Exception e2(QStringLiteral("Unknown exception"));
        Application->HandleException(&e2);
    }
    // A failed event counts as handled.
    return failed ? true : result;
}

// Sees the events of registered sub-widgets before they do. False passes the event on to the
// widget, true ends it.
bool TSubWidgetFilter::eventFilter(QObject *o, QEvent *e) {
    auto it = GSubWidgets.find(o);
    if (it == GSubWidgets.end())
        return false;
    TWinControl *C = it->second;
    // A sub-widget may create children at any time, and they join the same control as they appear.
    if (e->type() == QEvent::ChildAdded) {
        if (auto *ce = static_cast<QChildEvent *>(e); ce->child()->isWidgetType())
            AttachSubWidgets(C, static_cast<QWidget *>(ce->child()));
        return false;
    }
    if (e->type() == QEvent::Destroy) {
        GSubWidgets.erase(it);
        return false;
    }
    // Scroll bars of a list are non-client parts: Qt handles them.
    if (qobject_cast<QScrollBar *>(o))
        return false;
    // Types outside this list, painting among them, go to the sub-widget without any message to
    // the control.
    switch (e->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::ContextMenu:
    case QEvent::ToolTip:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove: break;
    default: return false;
    }
    // The types left over are those that travel on to the parent when unhandled, so only they are
    // marked for WindowEvent to recognise.
    if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut && e->type() != QEvent::ToolTip &&
        e->type() != QEvent::HoverEnter && e->type() != QEvent::HoverLeave && e->type() != QEvent::HoverMove) {
        GSubWidgetEvent = e;
        NoteModifiers(e);
    }
    bool result = false;
    // If a handler throws, result stays false and the sub-widget still processes the event.
    Guard([&] { result = Translate(C, static_cast<QWidget *>(o), e, true); });
    return result;
}

// One look for what Qt draws and what the layer draws: the classic style, the fixed system colours, the forms' font.
QApplication *NewApplication(int &Argc, char **Argv) {
    // QApplication keeps the reference to Argc, so Argc and Argv must live as long as the
    // application object.
    auto *app = new TQtApplication(Argc, Argv);
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);
    // System colours hold red in the lowest byte: 0x00800000 becomes (0, 0, 128), navy.
    auto sys = [](int index) {
        const Cardinal c = GetSysColor(index);
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    };
    QPalette pal;
    const std::pair<QPalette::ColorRole, int> roles[] = {
        {QPalette::Window, COLOR_BTNFACE},       {QPalette::WindowText, COLOR_WINDOWTEXT},
        {QPalette::Base, COLOR_WINDOW},          {QPalette::AlternateBase, COLOR_BTNFACE},
        {QPalette::Text, COLOR_WINDOWTEXT},      {QPalette::Button, COLOR_BTNFACE},
        {QPalette::ButtonText, COLOR_BTNTEXT},   {QPalette::Light, COLOR_BTNHIGHLIGHT},
        {QPalette::Midlight, COLOR_3DLIGHT},     {QPalette::Mid, COLOR_BTNSHADOW},
        {QPalette::Dark, COLOR_BTNSHADOW},       {QPalette::Shadow, COLOR_3DDKSHADOW},
        {QPalette::Highlight, COLOR_HIGHLIGHT},  {QPalette::HighlightedText, COLOR_HIGHLIGHTTEXT},
        {QPalette::ToolTipBase, COLOR_INFOBK},   {QPalette::ToolTipText, COLOR_INFOTEXT},
        {QPalette::BrightText, COLOR_BTNHIGHLIGHT}, {QPalette::PlaceholderText, COLOR_GRAYTEXT},
    };
    // Sets the colour for all groups at once, so the disabled text colours have to be written
    // after this loop.
    for (const auto &[role, index] : roles)
        pal.setColor(role, sys(index));
    // Disabled text is grey; a selection stays navy when its window is not the active one.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, sys(COLOR_GRAYTEXT));
    QApplication::setPalette(pal);
    QApplication::setFont(TFont().QtFont());
    // Qt's own windows (file and print dialogs, a line edit's menu) speak the program's language, Russian, when
    // Qt's translations are installed.
    auto *translator = new QTranslator(app);
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    return app;
}

void AttachSubWidgets(TWinControl *Control, QWidget *Root) {
    // A widget marked as foreign is left alone together with everything below it.
    if (Root->property(ForeignWidgetProperty).toBool())
        return;
    for (QObject *child : Root->children()) {
        if (!child->isWidgetType())
            continue;
        auto *w = static_cast<QWidget *>(child);
        if (WindowOf(w) || w->property(ForeignWidgetProperty).toBool())
            continue; // another control's window
        // Already registered, so its subtree was walked before.
        if (GSubWidgets.count(w))
            continue;
        // Registered before the recursion, whose last step would otherwise add the same widget
        // again as a root.
        GSubWidgets[w] = Control;
        w->installEventFilter(SubFilter());
        // In design state a sub-widget must not take the focus, open a menu or light up under the
        // mouse.
        if (Control->IsDesigning()) {
            w->setFocusPolicy(Qt::NoFocus);
            w->setContextMenuPolicy(Qt::PreventContextMenu);
            w->setAttribute(Qt::WA_Hover, false);
        }
        AttachSubWidgets(Control, w);
    }
    // Reached with a new root when ChildAdded passes a plain child widget; a control's own window
    // is not registered as its sub-widget.
    if (!GSubWidgets.count(Root) && !WindowOf(Root)) {
        GSubWidgets[Root] = Control;
        Root->installEventFilter(SubFilter());
    }
    if (WindowOf(Root)) {
        // New sub-widgets made later (a combo box's popup) are picked up on ChildAdded.
        if (!GSubWidgets.count(Root))
            Root->installEventFilter(SubFilter());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Messages sent to a window outside a Qt event: the widget's processing through an equivalent event.

bool NativeDefault(TWinControl *C, TMessage &M) {
    // Runs the widget's own processing for a message that has no Qt event behind it, by building
    // one. It goes to BaseEvent directly, past WindowEvent, so no second message arises. False
    // means that there is no window or the message has no equivalent.
    QWidget *w = C->HandleIfAllocated();
    IWindow *iw = WindowOf(w);
    if (!w || !iw)
        return false;
    Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    switch (M.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        // A code without a Qt key counts as handled, with nothing done.
        int key = KeyMap::QtKeyOfVirtualKey(M.CharCode());
        if (!key)
            return true;
        // The event carries no text: typing comes from WM_CHAR alone, so a character is not
        // entered twice.
        QKeyEvent ke(M.Msg == WM_KEYDOWN || M.Msg == WM_SYSKEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease, key, mods);
        iw->BaseEvent(&ke);
        return true;
    }
    case WM_CHAR: {
        QChar ch(char16_t(M.CharCode()));
        // Control characters are dropped, except backspace, tab, return and escape, which act as
        // keys. Character 3, from Ctrl+C, thus types nothing.
        if (ch.unicode() < 32 && ch.unicode() != 8 && ch.unicode() != 13 && ch.unicode() != 9 && ch.unicode() != 27)
            return true;
        int key = ch.unicode() == 8    ? Qt::Key_Backspace
                  : ch.unicode() == 13 ? Qt::Key_Return
                  : ch.unicode() == 9  ? Qt::Key_Tab
                  : ch.unicode() == 27 ? Qt::Key_Escape
                                       : 0;
        // Control is taken out so that the widget reads the event as text and not as a shortcut.
        // The four special keys go as key codes with empty text, other characters as text with key
        // 0.
        QKeyEvent ke(QEvent::KeyPress, key, mods & ~Qt::ControlModifier,
                     key ? QString() : QString(ch));
        iw->BaseEvent(&ke);
        return true;
    }
    case WM_IME_COMPOSITION: {
        // The widget shows the composition (and takes what it commits with it); a text committed alone is typed.
        if (!GImeEvent)
            return true;
        // A commit that comes with a new preedit also goes to the widget as a whole, since
        // splitting it would lose the composition still under way.
        if (GImeEvent->commitString().isEmpty() || !GImeEvent->preeditString().isEmpty())
            iw->BaseEvent(GImeEvent);
        else
            TypeCommitted(C, GImeEvent->commitString());
        return true;
    }
    case WM_IME_CHAR:
        TypeCommitted(C, QString(QChar(char16_t(M.WParam))));
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK: {
        QMargins m = C->NonClientMargins();
        // The message point is in client coordinates, and the widget counts from its outer corner.
        QPointF p(M.XPos() + m.left(), M.YPos() + m.top());
        QEvent::Type t = M.Msg == WM_LBUTTONDOWN  ? QEvent::MouseButtonPress
                         : M.Msg == WM_LBUTTONUP  ? QEvent::MouseButtonRelease
                         : M.Msg == WM_MOUSEMOVE ? QEvent::MouseMove
                                                  : QEvent::MouseButtonDblClick;
        // Qt's move events name no button; the held ones are listed separately in bs.
        Qt::MouseButton b = M.Msg == WM_MOUSEMOVE ? Qt::NoButton : Qt::LeftButton;
        Qt::MouseButtons bs = (M.WParam & MK_LBUTTON) ? Qt::LeftButton : Qt::NoButton;
        // Qt expects the pressed button among the held ones on a press, even if the sender left
        // MK_LBUTTON out of wParam. On a release it depends on wParam alone.
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick)
            bs |= Qt::LeftButton;
        QMouseEvent me(t, p, w->mapToGlobal(p), b, bs, mods);
        iw->BaseEvent(&me);
        return true;
    }
    default: return false;
    }
}

QInputMethodEvent *CurrentImeEvent() { return GImeEvent; }
// Forgets the compositions without sending WM_IME_ENDCOMPOSITION. The next preedit text for such a
// window starts a new one.
void ForgetCompositions() { GComposing.clear(); }

} // namespace QtBridge
