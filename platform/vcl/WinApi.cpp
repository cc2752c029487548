/*
 * Implements Win32-style window calls on top of Qt widgets, so that code written against window
 * handles can run unchanged. Calls that need control behaviour turn the handle into its control
 * and go through it or its window state, which holds the queue, scroll bars, layer and validated
 * region; simpler ones act on the widget directly. Key state, the single caret, the timers and the
 * cursor clip live in file-level variables instead. The event layer must feed the key state, and
 * must drop a window's caret and timers when it goes away. Most calls answer an unusable handle
 * with false, 0 or null.
 */
#include "platform/vcl/WinApi.h"

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <bitset>
#include <map>

namespace {

// Asks the bridge first and falls back to the control lookup for handles it does not know as one
// of its windows. Null means that no control stands behind the handle, and callers must check for
// it.
TWinControl *ControlOf(HWND Wnd) {
    if (!Wnd)
        return nullptr;
    if (QtBridge::IWindow *w = QtBridge::WindowOf(Wnd))
        return w->Control();
    return FindControl(Wnd);
}

// Indexed by virtual key code. For modifiers GetKeyState reads just the generic entries (VK_SHIFT,
// VK_CONTROL, VK_MENU), even when asked about the left or right key.
std::bitset<256> GKeys;
// Qt flag sets kept as plain ints, replaced as a whole by SetEventModifiers.
int GMods = 0;
int GButtons = 0;

} // namespace

void SetKeyDown(Word VirtKey, bool Down) {
    // Indexing a bitset past its size is undefined, so larger codes are dropped.
    if (VirtKey < 256)
        GKeys[VirtKey] = Down;
}

// Only clears entries: a modifier the event reports as held leaves its entry as it was.
void ForgetReleasedModifiers(int QtModifiers) {
    // A modifier released over another window (a dialog of Qt's own) never reached us: the event's state is exact.
    if (!(QtModifiers & Qt::ShiftModifier))
        GKeys[VK_SHIFT] = false;
    if (!(QtModifiers & Qt::ControlModifier))
        GKeys[VK_CONTROL] = false;
    if (!(QtModifiers & Qt::AltModifier))
        GKeys[VK_MENU] = false;
}

void SetEventModifiers(int QtModifiers, int QtButtons) {
    GMods = QtModifiers;
    GButtons = QtButtons;
}

// Answers from recorded state, not from the hardware. A modifier is down if either the last
// event's flags or its key entry says so; mouse buttons come from the event flags alone. With
// ControlModifier in GMods, VK_CONTROL, VK_LCONTROL and VK_RCONTROL all give -32768.
SmallInt GetKeyState(Integer VirtKey) {
    bool down = false;
    switch (VirtKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT: down = (GMods & Qt::ShiftModifier) || GKeys[VK_SHIFT]; break;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL: down = (GMods & Qt::ControlModifier) || GKeys[VK_CONTROL]; break;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU: down = (GMods & Qt::AltModifier) || GKeys[VK_MENU]; break;
    case VK_LBUTTON: down = GButtons & Qt::LeftButton; break;
    case VK_RBUTTON: down = GButtons & Qt::RightButton; break;
    case VK_MBUTTON: down = GButtons & Qt::MiddleButton; break;
    // The range test comes before the index, so a negative or too large code reads as up.
    default: down = VirtKey >= 0 && VirtKey < 256 && GKeys[size_t(VirtKey)]; break;
    }
    // -32768 is the 16-bit value with just the top bit set, which callers test as negative. The
    // low toggle bit is never set.
    return down ? SmallInt(-32768) : SmallInt(0);
}

SmallInt GetAsyncKeyState(Integer VirtKey) { return GetKeyState(VirtKey); }

// Messages ----------------------------------------------------------------------------------------------------

LRESULT SendMessage(HWND Wnd, Cardinal Msg, WPARAM WParam, LPARAM LParam) {
    // Runs the control's handler before returning, unlike PostMessage; without a control the
    // result is 0.
    TWinControl *c = ControlOf(Wnd);
    return c ? c->Perform(Msg, WParam, LParam) : 0;
}

bool PostMessage(HWND Wnd, Cardinal Msg, WPARAM WParam, LPARAM LParam) {
    TWinControl *c = ControlOf(Wnd);
    if (!c) {
        // Quitting belongs to no window, so WM_QUIT is the one message accepted with a null
        // handle. With a window's handle it is queued like any other.
        if (!Wnd && Msg == WM_QUIT) {
            // The zero timer puts termination off until control is back in the event loop, so the
            // caller finishes its own work first.
            QTimer::singleShot(0, qApp, [] { Application->Terminate(); });
            return true;
        }
        return false;
    }
    c->WindowState()->Post(MakeMessage(Msg, WParam, LParam));
    return true;
}

// Msg is written only when a message was found; on false the caller's record is unchanged.
bool PeekMessage(TMsg &Msg, HWND Wnd, Cardinal MsgMin, Cardinal MsgMax, Cardinal RemoveMsg) {
    TWinControl *c = ControlOf(Wnd);
    if (!c)
        return false;
    TMessage m;
    if (!c->WindowState()->Peek(m, MsgMin, MsgMax, RemoveMsg))
        return false;
    Msg.hwnd = Wnd;
    Msg.message = m.Msg;
    Msg.wParam = m.WParam;
    Msg.lParam = m.LParam;
    // Time and cursor position are taken at this call, not stored with the message when it was
    // posted.
    Msg.time = QtBridge::MessageTime();
    Msg.pt = VclPoint(QCursor::pos());
    return true;
}

// Giving the same number as both ends of the range narrows the search to that message. At most one
// is taken, so further copies stay queued.
void KillMessage(HWND Wnd, Cardinal Msg) {
    TMsg m;
    if (PeekMessage(m, Wnd, Msg, Msg, PM_REMOVE) && m.message == WM_QUIT)
        PostQuitMessage(Integer(m.wParam));
}

// The exit code is not carried on; termination waits for the event loop as in PostMessage.
void PostQuitMessage(Integer) {
    QTimer::singleShot(0, qApp, [] { Application->Terminate(); });
}

// Scroll bars -------------------------------------------------------------------------------------------------

Integer SetScrollInfo(HWND Wnd, Integer Bar, const TScrollInfo &Info, bool Redraw) {
    TWinControl *c = ControlOf(Wnd);
    if (!c)
        return 0;
    c->WindowState()->SetScrollInfo(Bar, Info, Redraw);
    // Reads the position back after the update, so the caller gets what the bar now holds rather
    // than what it asked for. Index 0 is the horizontal bar, 1 the vertical.
    return c->WindowState()->Bars[Bar == SB_VERT ? 1 : 0].Pos;
}

bool GetScrollInfo(HWND Wnd, Integer Bar, TScrollInfo &Info) {
    TWinControl *c = ControlOf(Wnd);
    return c && c->WindowState()->GetScrollInfo(Bar, Info);
}

Integer SetScrollPos(HWND Wnd, Integer Bar, Integer Pos, bool Redraw) {
    TWinControl *c = ControlOf(Wnd);
    // Bar indexes the two-element array directly below, so other values must be turned away here.
    if (!c || (Bar != SB_HORZ && Bar != SB_VERT))
        return 0;
    // Saved before the update because this call returns the previous position, whereas
    // SetScrollInfo returns the new one.
    Integer old = c->WindowState()->Bars[Bar].Pos;
    TScrollInfo si;
    // The mask limits the update to the position; range and page are not part of the request.
    si.fMask = SIF_POS;
    si.nPos = Pos;
    c->WindowState()->SetScrollInfo(Bar, si, Redraw);
    return old;
}

// A result of 0 can mean position 0 as well as no window or no such bar.
Integer GetScrollPos(HWND Wnd, Integer Bar) {
    TScrollInfo si;
    si.fMask = SIF_POS;
    return GetScrollInfo(Wnd, Bar, si) ? si.nPos : 0;
}

bool SetScrollRange(HWND Wnd, Integer Bar, Integer MinPos, Integer MaxPos, bool Redraw) {
    TScrollInfo si;
    si.fMask = SIF_RANGE;
    si.nMin = MinPos;
    si.nMax = MaxPos;
    return SetScrollInfo(Wnd, Bar, si, Redraw) >= 0;
}

// On failure both outputs keep the caller's values.
bool GetScrollRange(HWND Wnd, Integer Bar, Integer &MinPos, Integer &MaxPos) {
    TScrollInfo si;
    si.fMask = SIF_RANGE;
    if (!GetScrollInfo(Wnd, Bar, si))
        return false;
    MinPos = si.nMin;
    MaxPos = si.nMax;
    return true;
}

bool ShowScrollBar(HWND Wnd, Integer Bar, bool Show) {
    TWinControl *c = ControlOf(Wnd);
    if (!c)
        return false;
    for (int b = 0; b < 2; ++b) {
        if (Bar != SB_BOTH && Bar != b)
            continue;
        QtBridge::TBarState &s = c->WindowState()->Bars[b];
        // A bar already in the wanted state causes no layout, WM_SIZE or repaint.
        if (s.Visible == Show)
            continue;
        s.Visible = Show;
        // The order matters: the bars are laid out first, then the client size is read for
        // WM_SIZE, then children are realigned and the window repainted. A client area of 300 by
        // 200 is packed as 200 * 65536 + 300 = 13107500.
        c->WindowState()->LayoutBars();
        c->Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(Word(c->ClientWidth()), Word(c->ClientHeight())));
        c->Realign();
        c->Invalidate();
    }
    return true;
}

bool EnableScrollBar(HWND Wnd, Cardinal Bar, Cardinal Arrows) {
    TWinControl *c = ControlOf(Wnd);
    if (!c)
        return false;
    // Enabling is per bar, not per arrow: only ESB_DISABLE_BOTH turns a bar off, and any other
    // value, a single disabled arrow included, leaves it enabled.
    for (int b = 0; b < 2; ++b)
        if (Bar == SB_BOTH || Bar == Cardinal(b))
            c->WindowState()->Bars[b].Enabled = Arrows != ESB_DISABLE_BOTH;
    c->WindowState()->LayoutBars();
    return true;
}

// Caret -------------------------------------------------------------------------------------------------------

namespace {
// State of the program's one caret. Position is in client coordinates; the timer outlives
// individual carets and is reused.
struct TCaret {
    // Becomes null by itself when the widget is destroyed, which every caret function treats as
    // having no caret.
    QPointer<QWidget> Owner;
    Integer Width = 2, Height = 0;
    Integer X = 0, Y = 0;
    // The caret shows only at 0, and starting at 1 keeps a new one hidden until ShowCaret.
    Integer HideCount = 1;
    bool BlinkOn = true;
    QTimer *Timer = nullptr;
};
TCaret GCaret;

// Schedules a repaint of the caret's present rectangle, so anything that moves it must call this
// both before and after the change. Client position is shifted by the non-client margins: X = 10
// with a left margin of 2 repaints from 12.
void UpdateCaretArea() {
    if (!GCaret.Owner)
        return;
    TWinControl *c = ControlOf(GCaret.Owner);
    QMargins m = c ? c->NonClientMargins() : QMargins();
    GCaret.Owner->update(QRect(GCaret.X + m.left(), GCaret.Y + m.top(), GCaret.Width, GCaret.Height));
}

// Created on first use and owned by the application object. Each tick flips the blink phase and
// repaints; PaintCaret then draws or omits the caret.
void EnsureCaretTimer() {
    if (GCaret.Timer)
        return;
    GCaret.Timer = new QTimer(qApp);
    QObject::connect(GCaret.Timer, &QTimer::timeout, [] {
        GCaret.BlinkOn = !GCaret.BlinkOn;
        UpdateCaretArea();
    });
}
} // namespace

bool CreateCaret(HWND Wnd, void *, Integer Width, Integer Height) {
    if (!Wnd)
        return false;
    // Must come before the fields are overwritten: it repaints the old caret's place and stops its
    // blinking.
    DestroyCaret();
    GCaret.Owner = Wnd;
    // A size of zero or less falls back to 2 by 16 pixels.
    GCaret.Width = Width > 0 ? Width : 2;
    GCaret.Height = Height > 0 ? Height : 16;
    GCaret.HideCount = 1;
    GCaret.BlinkOn = true;
    GCaret.X = GCaret.Y = 0;
    return true;
}

bool DestroyCaret() {
    if (!GCaret.Owner)
        return false;
    // Needs the owner and the old rectangle, so it runs before the owner is cleared. The paint
    // itself comes later, finds no owner and leaves the caret out.
    UpdateCaretArea();
    GCaret.Owner = nullptr;
    GCaret.HideCount = 1;
    if (GCaret.Timer)
        GCaret.Timer->stop();
    return true;
}

bool SetCaretPos(Integer X, Integer Y) {
    if (!GCaret.Owner)
        return false;
    // The first update erases the caret at the old place, the second draws it at the new one.
    // Forcing the lit phase between them keeps it visible while it is being moved.
    UpdateCaretArea();
    GCaret.X = X;
    GCaret.Y = Y;
    GCaret.BlinkOn = true;
    UpdateCaretArea();
    return true;
}

bool GetCaretPos(TPoint &Point) {
    // Written even when there is no caret, in which case the result is false. The :: is needed
    // because the parameter hides the function of the same name.
    Point = ::Point(GCaret.X, GCaret.Y);
    return GCaret.Owner != nullptr;
}

// A null handle means whichever window owns the caret. Calls balance HideCaret: a new caret has
// count 1, one HideCaret makes it 2, and it then takes two ShowCaret calls to reach 0. The count
// stops at 0, so extra shows are not saved up.
bool ShowCaret(HWND Wnd) {
    if (!GCaret.Owner || (Wnd && Wnd != GCaret.Owner))
        return false;
    if (GCaret.HideCount > 0)
        --GCaret.HideCount;
    if (GCaret.HideCount == 0) {
        GCaret.BlinkOn = true;
        EnsureCaretTimer();
        // Starting a running timer restarts its interval, so the caret stays lit for a full phase
        // after being shown.
        GCaret.Timer->start(int(GetCaretBlinkTime()));
        UpdateCaretArea();
    }
    return true;
}

bool HideCaret(HWND Wnd) {
    if (!GCaret.Owner || (Wnd && Wnd != GCaret.Owner))
        return false;
    ++GCaret.HideCount;
    if (GCaret.Timer)
        GCaret.Timer->stop();
    // With the count above 0 the coming paint leaves the caret out, which erases it.
    UpdateCaretArea();
    return true;
}

Cardinal GetCaretBlinkTime() {
    // Qt gives the time of a whole on-off cycle and the caller wants one phase: 1000 ms gives 500.
    // Where Qt reports no flashing (0 or less), 530 is used, so the timer never gets a zero
    // interval.
    int t = qApp ? QGuiApplication::styleHints()->cursorFlashTime() / 2 : 530;
    return Cardinal(t > 0 ? t : 530);
}

HWND CaretOwner() { return GCaret.Owner; }
bool CaretVisible() { return GCaret.Owner && GCaret.HideCount == 0; }
TRect CaretRect() { return Bounds(GCaret.X, GCaret.Y, GCaret.Width, GCaret.Height); }

void DestroyCaretOf(QWidget *W) {
    if (GCaret.Owner == W)
        DestroyCaret();
}

namespace QtBridge {
// Ignores the blink phase: a caret in its dark half still counts as shown.
bool CaretShownIn(const TWinControl *C) {
    return GCaret.Owner && GCaret.Owner == C->HandleIfAllocated() && GCaret.HideCount <= 0;
}

void PaintCaret(TWinControl *C, QPainter &P) {
    if (!GCaret.Owner || GCaret.Owner != C->HandleIfAllocated() || GCaret.HideCount > 0 || !GCaret.BlinkOn)
        return;
    QMargins m = C->NonClientMargins();
    P.save();
    // A clip left on the painter could cut the caret; save and restore give the caller its
    // settings back.
    P.setClipping(false);
    // Exclusive-or with white inverts what is underneath, so the caret is white on black and black
    // on white. Drawing it twice over the same pixels would remove it, so it has to go onto
    // freshly painted content.
    P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    P.fillRect(QRect(GCaret.X + m.left(), GCaret.Y + m.top(), GCaret.Width, GCaret.Height), Qt::white);
    P.restore();
}
} // namespace QtBridge

// Timers ------------------------------------------------------------------------------------------------------

namespace {
// Keyed by window and id, so two windows can use the same id. Each QTimer is a child of its widget
// and dies with it; KillTimersOf must therefore run for a window going away, or the map would keep
// dangling pointers.
std::map<std::pair<QWidget *, std::uintptr_t>, QTimer *> GTimers;
}

// Setting an id already in use on the window restarts that timer with the new interval instead of
// adding a second one. The callback argument is not used; ticks arrive as WM_TIMER.
std::uintptr_t SetTimer(HWND Wnd, std::uintptr_t IDEvent, Cardinal Elapse, void *) {
    if (!Wnd)
        return 0;
    auto key = std::make_pair(Wnd, IDEvent);
    QTimer *t;
    auto it = GTimers.find(key);
    if (it != GTimers.end()) {
        t = it->second;
    } else {
        t = new QTimer(Wnd);
        GTimers[key] = t;
        QPointer<QWidget> guard = Wnd;
        QObject::connect(t, &QTimer::timeout, t, [guard, IDEvent] {
            if (!guard)
                return;
            // The control is looked up at each tick, so a window that no longer has one gets no
            // message.
            if (TWinControl *c = ControlOf(guard))
                QtBridge::Guard([&] { c->Perform(WM_TIMER, WPARAM(IDEvent), 0); });
        });
    }
    // An interval of 0 is raised to 1 ms, as a zero QTimer would fire on every pass of the event
    // loop.
    t->start(int(std::max<Cardinal>(Elapse, 1)));
    return IDEvent;
}

bool KillTimer(HWND Wnd, std::uintptr_t IDEvent) {
    auto it = GTimers.find(std::make_pair(Wnd, IDEvent));
    if (it == GTimers.end())
        return false;
    it->second->stop();
    // A WM_TIMER handler may kill its own timer, and deleting it at once would destroy the object
    // whose signal is still running. Stopping it first prevents further ticks until the deletion,
    // and erasing the entry lets the id be used again right away.
    it->second->deleteLater();
    GTimers.erase(it);
    return true;
}

void KillTimersOf(QWidget *W) {
    for (auto it = GTimers.begin(); it != GTimers.end();) {
        if (it->first.first == W) {
            it->second->stop();
            it->second->deleteLater();
            // erase returns the next entry; stepping an iterator that was just erased would be
            // invalid.
            it = GTimers.erase(it);
        } else {
            ++it;
        }
    }
}

// Invalidation ------------------------------------------------------------------------------------------------

bool InvalidateRect(HWND Wnd, const TRect *Rect, bool) {
    TWinControl *c = ControlOf(Wnd);
    if (!c)
        return false;
    if (Rect)
        c->InvalidateRectOf(RectToQRect(*Rect));
    else
        c->Invalidate();
    return true;
}

bool ValidateRect(HWND Wnd, const TRect *Rect) {
    // Qt cannot take back a scheduled paint: the next paint leaves the validated part alone instead.
    TWinControl *c = ControlOf(Wnd);
    if (!c)
        return false;
    QWidget *w = c->HandleIfAllocated();
    QtBridge::TWindowState *st = w ? c->WindowState() : nullptr;
    // A window not painted since it was shown has nothing to keep: its first paint must draw it whole.
    if (st && st->Exposed) {
        // Without this attribute Qt would erase the background under the part that is to be kept.
        // The flag records that it was set here and not by the window itself.
        if (!w->testAttribute(Qt::WA_OpaquePaintEvent)) {
            w->setAttribute(Qt::WA_OpaquePaintEvent, true);
            st->OpaqueForValidate = true;
        }
        // Partial rectangles add up, moved from client to widget coordinates. A null rectangle
        // replaces the region with the whole widget, frame included, and marks the window clean.
        if (Rect) {
            const QMargins m = c->NonClientMargins();
            st->Validated += RectToQRect(*Rect).translated(m.left(), m.top());
        } else {
            st->Validated = QRegion(w->rect());
            st->Dirty = false;
        }
    }
    return true;
}

bool UpdateWindow(HWND Wnd) {
    TWinControl *c = ControlOf(Wnd);
    if (!c)
        return false;
    c->Update();
    return true;
}

void SetWindowOpaque(HWND Wnd, bool Opaque) {
    if (Wnd)
        Wnd->setAttribute(Qt::WA_OpaquePaintEvent, Opaque);
}

bool PaintPendingNow(HWND Wnd) {
    if (!Wnd || !Wnd->isVisible())
        return false;
    // Pending regions are gathered per top-level window, so the request goes there, and sendEvent
    // handles it before returning.
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(Wnd->window(), &request);
    return true;
}

QString ImmGetCompositionString(HWND, LPARAM Index) {
    const QInputMethodEvent *e = QtBridge::CurrentImeEvent();
    if (!e)
        return QString();
    // The committed text wins when Index names both parts. Outside the delivery of a composition
    // the result is empty.
    if (Index & GCS_RESULTSTR)
        return e->commitString();
    if (Index & GCS_COMPSTR)
        return e->preeditString();
    return QString();
}

void ImmShowComposition(HWND Wnd, LPARAM Parts) {
    QtBridge::IWindow *iw = QtBridge::WindowOf(Wnd);
    if (!iw)
        return;
    QInputMethodEvent *e = QtBridge::CurrentImeEvent();
    if (e && (Parts & GCS_RESULTSTR) && (Parts & GCS_COMPSTR)) {
        iw->BaseEvent(e);
    } else if (e && (Parts & GCS_COMPSTR)) {
        // The copy carries the composed text and its attributes but no commit string, so nothing
        // is inserted as final text.
        QInputMethodEvent composing(e->preeditString(), e->attributes());
        iw->BaseEvent(&composing);
    } else {
        // An empty event takes away any composed text on show. This also covers GCS_RESULTSTR
        // alone and calls made while no composition is being delivered.
        QInputMethodEvent none;
        iw->BaseEvent(&none);
    }
}

bool ImmForwardComposition(HWND Wnd) {
    QInputMethodEvent *e = QtBridge::CurrentImeEvent();
    if (!e || !Wnd)
        return false;
    QCoreApplication::sendEvent(Wnd, e);
    return true;
}

void ImmCancelComposition() {
    if (QInputMethod *im = QGuiApplication::inputMethod())
        im->reset();
    QtBridge::ForgetCompositions();
}

void ImmEnableWindow(HWND Wnd, bool Enable) {
    if (Wnd)
        Wnd->setAttribute(Qt::WA_InputMethodEnabled, Enable);
}

// Works in three steps: find the area in widget coordinates, mark it and the children it touches
// for repainting, then paint at once if asked. The last step does not depend on the first flag:
// RDW_UPDATENOW alone still paints the area.
bool RedrawWindow(HWND Wnd, const TRect *Update, void *Region, Cardinal Flags) {
    TWinControl *c = ControlOf(Wnd);
    if (!c)
        return false;
    QWidget *w = c->HandleIfAllocated();
    const QMargins m = c->NonClientMargins();
    // The area in widget coordinates.
    QRegion area;
    if (Flags & RDW_FRAME && !Region && !Update)
        area = w ? QRegion(w->rect()) : QRegion();
    else if (Region)
        area = static_cast<const QRegion *>(Region)->translated(m.left(), m.top());
    else if (Update)
        area = QRegion(RectToQRect(*Update).translated(m.left(), m.top()));
    else
        area = w ? QRegion(w->rect()) : QRegion();
    if (Flags & RDW_INVALIDATE) {
        if (Region || Update) {
            if (w)
                w->update(area);
        } else {
            c->Invalidate();
        }
        // Drawings left on the layer would otherwise show again over the fresh paint.
        if (w)
            c->WindowState()->ClearLayer(area);
        if (Flags & RDW_ALLCHILDREN) {
            for (Integer i = 0; i < c->ControlCount(); ++i) {
                auto *child = dynamic_cast<TWinControl *>(c->Controls(i));
                // A control without a window of its own has no widget to update, so it invalidates
                // itself.
                if (!child) {
                    c->Controls(i)->Invalidate();
                    continue;
                }
                QWidget *cw = child->HandleIfAllocated();
                if (!cw || !w)
                    continue;
                // Moves the area into the child's coordinates and cuts it to the child. For a
                // child at (20, 10), an area of 50 by 50 at the origin leaves at most 30 by 40 at
                // the child's top left corner.
                const QRegion part = area.translated(-cw->mapTo(w, QPoint(0, 0))).intersected(cw->rect());
                if (part.isEmpty())
                    continue;
                child->WindowState()->ClearLayer(part);
                cw->update(part);
            }
        }
    }
    if (Flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        if (w && w->isVisible())
            w->repaint(area);
    }
    return true;
}

void DrawOnWindowLayer(HWND Wnd, const TPoint &Pos, const QImage &Image) {
    TWinControl *c = ControlOf(Wnd);
    QWidget *w = c ? c->HandleIfAllocated() : nullptr;
    if (!w || Image.isNull())
        return;
    QtBridge::TWindowState *st = c->WindowState();
    // The layer is made or resized on demand to match the widget. What it held is kept at the top
    // left, and new parts start transparent.
    if (st->Layer.size() != w->size()) {
        QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        if (!st->Layer.isNull()) {
            QPainter p(&img);
            p.drawImage(0, 0, st->Layer);
        }
        st->Layer = img;
    }
    // Only the part on the layer counts: an image 20 wide at X = -5 touches columns 0 to 14.
    const QRect target = QRect(QPoint(Pos.X, Pos.Y), Image.size()).intersected(st->Layer.rect());
    if (target.isEmpty())
        return;
    // What the layer shows there now, drawn over with the image: unchanged means nothing to paint.
    const QImage before = st->Layer.copy(target);
    {
        // The block ends the painter before the layer is read again for the comparison.
        QPainter p(&st->Layer);
        p.drawImage(QPoint(Pos.X, Pos.Y), Image);
    }
    st->LayerUsed = true;
    if (st->Layer.copy(target) == before)
        return;
    w->update(target);
    // Children show their parents' layers over themselves.
    for (Integer i = 0; i < c->ControlCount(); ++i)
        if (auto *child = dynamic_cast<TWinControl *>(c->Controls(i)))
            if (QWidget *cw = child->HandleIfAllocated(); cw && cw->isVisible()) {
                const QRect part = target.translated(-cw->mapTo(w, QPoint(0, 0))).intersected(cw->rect());
                if (!part.isEmpty())
                    cw->update(part);
            }
}

// The area to scroll is in client coordinates, cut to Clip and the client area, and target is the
// same area in widget coordinates. Pixels are moved or the area repainted, children are then
// adjusted, and the uncovered part is reported if Update is given.
Integer ScrollWindowEx(HWND Wnd, Integer DX, Integer DY, const TRect *Scroll, const TRect *Clip, void *,
                       TRect *Update, Cardinal Flags) {
    TWinControl *c = ControlOf(Wnd);
    if (!c || !c->HandleAllocated())
        return 0;
    QWidget *w = c->HandleIfAllocated();
    QMargins m = c->NonClientMargins();
    QRect area = Scroll ? RectToQRect(*Scroll) : c->ClientQRect();
    if (Clip)
        area = area.intersected(RectToQRect(*Clip));
    area = area.intersected(c->ClientQRect());
    const QRect target = area.translated(m.left(), m.top());
    // The pixels move in the window's backing store and only the uncovered strip is repainted (Qt falls back to
    // repainting the whole area where it cannot move them, e.g. for a window that is not opaque). Drawings that
    // stay in place over the window's own paint (the exclusive-or overlay, a caret) would move with the pixels,
    // so such a window repaints the area instead; so do widgets that paint themselves.
    QtBridge::TWindowState *st = c->WindowState();
    const bool overlay = st->OverlayUsed && !st->Overlay.Empty();
    const bool caret = GCaret.Owner == w && GCaret.HideCount <= 0;
    if ((DX != 0 || DY != 0) && !area.isEmpty() && !overlay && !caret && !QtBridge::IsNativeWindow(c))
        w->scroll(DX, DY, target);
    else
        w->update(target);
    for (Integer i = 0; i < c->ControlCount(); ++i) {
        TControl *ch = c->Controls(i);
        const QRect old = ch->BoundsQRect();
        // A child matters if it touches the area either before or after the move; old is kept
        // because SetBounds changes the child's own bounds.
        if (!old.intersects(area) && !old.translated(DX, DY).intersects(area))
            continue;
        if (Flags & SW_SCROLLCHILDREN)
            ch->SetBounds(ch->Left() + DX, ch->Top() + DY, ch->Width(), ch->Height());
        // A child's image was moved with the pixels under it: it repaints where it is and where its image went.
        if (ch->Visible()) {
            w->update(old.translated(m.left(), m.top()));
            w->update(old.translated(m.left() + DX, m.top() + DY));
        }
    }
    // The uncovered part is returned as one rectangle. For an area of 100 by 80, DX = 10 alone
    // gives a strip of 10 by 80, while DX = 10 with DY = 5 joins 10 by 80 and 100 by 5 into the
    // whole area. The final cut handles shifts larger than the area.
    if (Update) {
        QRect exposed;
        if (DX > 0)
            exposed = QRect(area.left(), area.top(), DX, area.height());
        else if (DX < 0)
            exposed = QRect(RectRight(area) + DX, area.top(), -DX, area.height());
        if (DY > 0)
            exposed = exposed.united(QRect(area.left(), area.top(), area.width(), DY));
        else if (DY < 0)
            exposed = exposed.united(QRect(area.left(), RectBottom(area) + DY, area.width(), -DY));
        *Update = QRectToRect(exposed.intersected(area));
    }
    st->Dirty = true;
    return 2; // SIMPLEREGION
}

bool ScrollWindow(HWND Wnd, Integer DX, Integer DY, const TRect *Scroll, const TRect *Clip) {
    // Children move along only when the whole client area scrolls; with a rectangle given they
    // stay in place.
    return ScrollWindowEx(Wnd, DX, DY, Scroll, Clip, nullptr, nullptr, SW_INVALIDATE | (Scroll ? 0 : SW_SCROLLCHILDREN)) != 0;
}

// Capture and focus -------------------------------------------------------------------------------------------

HWND SetCapture(HWND Wnd) {
    // Read before the change, since the previous holder is the result. A null handle yields no
    // control and so releases the capture.
    HWND old = GetCapture();
    SetCaptureControl(ControlOf(Wnd));
    return old;
}

HWND GetCapture() {
    TControl *c = GetCaptureControl();
    if (!c)
        return nullptr;
    if (auto *w = dynamic_cast<TWinControl *>(c))
        return w->HandleIfAllocated();
    // A control without a window answers with its parent's handle.
    return c->Parent() ? c->Parent()->HandleIfAllocated() : nullptr;
}

bool ReleaseCapture() {
    SetCaptureControl(nullptr);
    return true;
}

HWND GetFocus() {
    QWidget *w = QApplication::focusWidget();
    TWinControl *c = FindControl(w);
    // A focused widget that maps to a control gives that control's handle; a plain Qt widget is
    // returned as it is.
    return c ? c->HandleIfAllocated() : w;
}

HWND SetFocus(HWND Wnd) {
    HWND old = GetFocus();
    if (Wnd)
        Wnd->setFocus(Qt::OtherFocusReason);
    return old;
}

HWND GetActiveWindow() { return QApplication::activeWindow(); }
HWND GetParent(HWND Wnd) { return Wnd ? Wnd->parentWidget() : nullptr; }
// True only for handles backed by a control, so a plain Qt widget does not count.
bool IsWindow(HWND Wnd) { return ControlOf(Wnd) != nullptr; }
bool IsWindowVisible(HWND Wnd) { return Wnd && Wnd->isVisible(); }
bool IsWindowEnabled(HWND Wnd) { return Wnd && Wnd->isEnabled(); }
bool EnableWindow(HWND Wnd, bool Enable) {
    if (!Wnd)
        return false;
    // The result tells whether the window was disabled before, not whether the call worked. Qt
    // also counts a widget as disabled when its parent is.
    bool was = !Wnd->isEnabled();
    Wnd->setEnabled(Enable);
    return was;
}
bool IsChild(HWND Parent, HWND Wnd) { return Parent && Wnd && Parent != Wnd && Parent->isAncestorOf(Wnd); }

namespace {
bool GCursorClipped = false;
QRect GCursorClip;
} // namespace

bool GetCursorPos(TPoint &Point) {
    Point = VclPoint(ClipCursorPoint(QCursor::pos()));
    return true;
}

// Only records the limit; points obey it by passing through ClipCursorPoint.
bool ClipCursor(const TRect *Rect) {
    GCursorClipped = Rect != nullptr;
    GCursorClip = Rect ? RectToQRect(*Rect) : QRect();
    return true;
}

bool GetClipCursor(TRect &Rect) {
    if (GCursorClipped) {
        // Adds width and height because QRect's own right and bottom lie one pixel inside: x = 10
        // and width 100 must give a right edge of 110.
        Rect = TRect{GCursorClip.x(), GCursorClip.y(), GCursorClip.x() + GCursorClip.width(),
                     GCursorClip.y() + GCursorClip.height()};
    } else {
        // With no clip set the answer is the whole virtual desktop, or a fixed size if there is no
        // screen.
        const QRect s = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry()
                                                          : QRect(0, 0, 1024, 768);
        Rect = TRect{s.x(), s.y(), s.x() + s.width(), s.y() + s.height()};
    }
    return true;
}

QPoint ClipCursorPoint(const QPoint &ScreenPoint) {
    // An empty rectangle would give std::clamp an upper bound below the lower one, which is
    // undefined. With x = 10 and width 100, a point at 500 becomes 109.
    if (!GCursorClipped || GCursorClip.isEmpty())
        return ScreenPoint;
    // Right and bottom are outside the rectangle.
    return QPoint(std::clamp(ScreenPoint.x(), GCursorClip.left(), GCursorClip.x() + GCursorClip.width() - 1),
                  std::clamp(ScreenPoint.y(), GCursorClip.top(), GCursorClip.y() + GCursorClip.height() - 1));
}
bool SetCursorPos(Integer X, Integer Y) {
    QCursor::setPos(X, Y);
    return true;
}
Cardinal GetMessageTime() { return QtBridge::MessageTime(); }
Cardinal GetDoubleClickTime() { return Cardinal(qApp ? QGuiApplication::styleHints()->mouseDoubleClickInterval() : 500); }
bool MessageBeep(Cardinal) {
    QApplication::beep();
    return true;
}

// Returns whether the window was visible before, not success. Commands without a case of their
// own, such as SW_SHOW, simply show it.
bool ShowWindow(HWND Wnd, Integer CmdShow) {
    if (!Wnd)
        return false;
    bool was = Wnd->isVisible();
    switch (CmdShow) {
    case SW_HIDE: Wnd->hide(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: Wnd->showMinimized(); break;
    case SW_SHOWMAXIMIZED: Wnd->showMaximized(); break;
    case SW_RESTORE: Wnd->showNormal(); break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        // Has to be set before show, which is when Qt decides on activation.
        Wnd->setAttribute(Qt::WA_ShowWithoutActivating);
        Wnd->show();
        break;
    default: Wnd->show(); break;
    }
    return was;
}

bool SetWindowPos(HWND Wnd, HWND InsertAfter, Integer X, Integer Y, Integer CX, Integer CY, Cardinal Flags) {
    TWinControl *c = ControlOf(Wnd);
    if (!c)
        return false;
    // With SWP_NOMOVE or SWP_NOSIZE the current values are filled in, so a single SetBounds serves
    // every combination.
    Integer l = (Flags & SWP_NOMOVE) ? c->Left() : X, t = (Flags & SWP_NOMOVE) ? c->Top() : Y;
    Integer w = (Flags & SWP_NOSIZE) ? c->Width() : CX, h = (Flags & SWP_NOSIZE) ? c->Height() : CY;
    c->SetBounds(l, t, w, h);
    if (!(Flags & SWP_NOZORDER) && InsertAfter == nullptr)
        c->BringToFront();
    if (Flags & SWP_SHOWWINDOW)
        Wnd->show();
    if (Flags & SWP_HIDEWINDOW)
        Wnd->hide();
    return true;
}

bool MoveWindow(HWND Wnd, Integer X, Integer Y, Integer Width, Integer Height, bool) {
    // SWP_NOZORDER is needed because a null InsertAfter would otherwise bring the window to the
    // front.
    return SetWindowPos(Wnd, nullptr, X, Y, Width, Height, SWP_NOZORDER);
}

bool GetClientRect(HWND Wnd, TRect &Rect) {
    TWinControl *c = ControlOf(Wnd);
    if (!c)
        return false;
    Rect = c->ClientRect();
    return true;
}

bool GetWindowRect(HWND Wnd, TRect &Rect) {
    TWinControl *c = ControlOf(Wnd);
    if (!c)
        return false;
    // A child's position is relative to its parent's client area and must be converted; without a
    // parent, Left and Top are used as screen coordinates already.
    TPoint o = c->Parent() ? c->Parent()->ClientToScreen(Point(c->Left(), c->Top())) : Point(c->Left(), c->Top());
    Rect = Bounds(o.X, o.Y, c->Width(), c->Height());
    return true;
}

bool ClientToScreen(HWND Wnd, TPoint &Point) {
    TWinControl *c = ControlOf(Wnd);
    if (!c)
        return false;
    Point = c->ClientToScreen(Point);
    return true;
}

bool ScreenToClient(HWND Wnd, TPoint &Point) {
    TWinControl *c = ControlOf(Wnd);
    if (!c)
        return false;
    Point = c->ScreenToClient(Point);
    return true;
}

bool SetForegroundWindow(HWND Wnd) {
    if (!Wnd)
        return false;
    // Acts on the top-level window holding the handle, whereas BringWindowToTop raises just the
    // widget itself.
    Wnd->window()->raise();
    Wnd->window()->activateWindow();
    return true;
}

bool BringWindowToTop(HWND Wnd) {
    if (!Wnd)
        return false;
    Wnd->raise();
    return true;
}

void SetWindowCursor(HWND Wnd, SmallInt Cursor) {
    if (Wnd)
        Wnd->setCursor(CursorOf(Cursor));
}

QCursor CursorOf(SmallInt Cursor) {
    switch (Cursor) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait: return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: break;
    }
    // Reached only for codes without a case above, so a custom cursor cannot replace a built-in
    // one listed there. Codes unknown to both get the arrow.
    if (QCursor *custom = Screen->CustomCursor(Cursor))
        return *custom;
    return QCursor(Qt::ArrowCursor);
}
