#pragma once
// Internal to the window layer: the widgets that serve as windows, the per-window state (posted messages, window
// scroll bars, XOR overlay), and the translation of Qt events into messages.
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

class QApplication;
class QInputMethodEvent;
class QScrollBar;
class QPainter;
class TCanvas;
class TControl;
class TWinControl;

namespace QtBridge {

// Implemented by every widget that is the window of a control.
class IWindow {
public:
    virtual ~IWindow() = default;
    virtual TWinControl *Control() const = 0;
    virtual void DetachControl() = 0;
    // The widget's own processing of an event (the base class's event()).
    virtual bool BaseEvent(QEvent *e) = 0;
};

// The Qt event now being translated for a window: DefaultHandler runs the widget's own processing of it once.
struct TEventContext {
    TWinControl *Control = nullptr;
    QWidget *Widget = nullptr;
    QEvent *Event = nullptr;
    Cardinal Msg = 0;           // the message that stands for the event
    WPARAM OrigWParam = 0;      // its WParam as translated (a handler may change it)
    bool Native = false;        // the event came to a sub-widget: its processing happens after the messages
    bool DefaultRan = false;    // DefaultHandler asked for the native processing
    bool DefaultResult = false;
    bool Replaced = false;      // the widget got an equivalent event instead (a handler changed the message)
    TEventContext *Outer = nullptr;
};
TEventContext *CurrentContext();
// The input-method event being delivered as WM_IME_COMPOSITION (nullptr when none is).
QInputMethodEvent *CurrentImeEvent();
// Every composition under way is over (the input method was reset): the next one starts anew.
void ForgetCompositions();

// One window scroll bar with the Win32 semantics: the application owns the thumb.
struct TBarState {
    Integer Min = 0, Max = 0, Pos = 0, TrackPos = 0;
    Cardinal Page = 0;
    bool Visible = false;
    bool Enabled = true;
    QScrollBar *Widget = nullptr;
    bool Tracking = false;
};

class TWindowState {
public:
    explicit TWindowState(TWinControl *Control) : FControl(Control) {}
    ~TWindowState();

    TWinControl *FControl;
    std::deque<TMessage> Posted;
    bool FlushScheduled = false;
    TBarState Bars[2];
    Integer WheelAccumulator = 0;
    // Outside-paint XOR drawings, combined with the window's image at the end of every paint.
    TXorOverlay Overlay;
    bool OverlayUsed = false;
    // Copy-mode drawings outside paint (widget coordinates, transparent where nothing was drawn), shown over the
    // window's painting and its children's until that part of the window is invalidated (InvalidateRect,
    // RedrawWindow, Invalidate); a paint of Qt's own (an expose) keeps them.
    QImage Layer;
    bool LayerUsed = false;
    void ClearLayer(const QRegion &Region);
    bool Dirty = false;
    bool PaintActive = false;
    // Parts taken out of the next paint by ValidateRect (widget coordinates); invalidating puts them back.
    QRegion Validated;
    // Set while validated parts wait: the window counts as opaque so that nothing paints over what they show.
    bool OpaqueForValidate = false;
    // Painted since it was last shown: only then does it hold an image that validating can keep.
    bool Exposed = false;

    void Post(const TMessage &M);
    bool Peek(TMessage &M, Cardinal MsgMin, Cardinal MsgMax, Cardinal Flags);
    void Flush();
    // Scroll bars.
    void SetScrollInfo(Integer Bar, const TScrollInfo &Info, bool Redraw);
    bool GetScrollInfo(Integer Bar, TScrollInfo &Info) const;
    void LayoutBars();
    void BarAction(Integer Bar, int Action);
    void BarReleased(Integer Bar);
    TXorOverlay &OverlayOf();
    bool IsNativeWindowFree() const;
};

// The widget template: a Qt widget class whose events go through the control's messages.
template <class Base> class TWindow : public Base, public IWindow {
public:
    template <class... Args> explicit TWindow(TWinControl *C, Args &&...args) : Base(std::forward<Args>(args)...), FCtl(C) {}
    ~TWindow() override = default;
    TWinControl *Control() const override { return FCtl; }
    void DetachControl() override { FCtl = nullptr; }
    bool BaseEvent(QEvent *e) override { return Base::event(e); }

protected:
    bool event(QEvent *e) override;
    // Tab and Backtab are the form's: Qt's own focus chain never moves the focus.
    bool focusNextPrevChild(bool) override { return false; }

private:
    TWinControl *FCtl;
};

// Entry from a window's event(): translates, dispatches, and runs the native processing as DefaultHandler asks.
bool WindowEvent(IWindow *W, QWidget *Widget, QEvent *e);

// The process's Qt application: its delivery of every event ends what the window layer noted about that event.
QApplication *NewApplication(int &Argc, char **Argv);

template <class Base> bool TWindow<Base>::event(QEvent *e) {
    if (!FCtl)
        return Base::event(e);
    return WindowEvent(this, this, e);
}

// Makes sub-widgets (a combo box's line edit, a list's viewport) deliver their events to the control too.
void AttachSubWidgets(TWinControl *Control, QWidget *Root);
IWindow *WindowOf(const QWidget *W);

// Runs Fn behind the exception barrier (exceptions go to Application->HandleException).
void Guard(const std::function<void()> &Fn);

// The scroll message code (SB_LINEDOWN ... SB_THUMBTRACK) of a Qt slider action; false for actions that send none.
bool ScrollCodeOf(int SliderAction, Word &Code);

// Painting context of the window being painted (the painter is translated to the client origin).
QPainter *CurrentPainter();
QRect CurrentPaintClip();
void PaintNonClient(TWinControl *C, QPainter &P);
// Set on a native widget that draws no frame of its own: the layer paints its non-client edge after it.
inline constexpr const char *PaintsEdgeProperty = "qvPaintsEdge";
// Set on a widget that belongs to no control although it sits in a control's window (an MDI form's client
// window with the child forms' frames): its events are not the control's.
inline constexpr const char *ForeignWidgetProperty = "qvForeignWidget";
bool IsNativeWindow(const TWinControl *C);
// The canvas of a control: attached to the painter in paint, drawing on the overlay outside paint.
std::unique_ptr<TCanvas> MakeControlCanvas(TControl *C);
void AttachCanvas(TCanvas *Canvas, QPainter *Painter, const QRect &Clip);
void DetachCanvas(TCanvas *Canvas);
// The widget's own processing of a message sent outside a Qt event (keys, characters, mouse).
bool NativeDefault(TWinControl *C, TMessage &M);

// Sends a message made by the layer from a Qt event through the control's WindowProc.
LRESULT Deliver(TControl *C, Cardinal Msg, WPARAM W, LPARAM L);

// Paints a window: WM_ERASEBKGND, WM_PAINT, the overlay and the caret.
void PaintWindowEvent(TWinControl *C, QWidget *W, QEvent *e);

// What windows above it drew outside paint (overlays and layers of its ancestors), over a window's painting.
void ComposeAncestorDrawings(TWinControl *C, QWidget *W, QPainter &P, const QRect &Clip);

// Caret drawing for a window (called at the end of its painting).
void PaintCaret(TWinControl *C, QPainter &P);
bool CaretShownIn(const TWinControl *C);

// A control is going away: drop every reference the layer keeps to it.
void ForgetControl(TControl *C);

Cardinal MessageTime();
void SetMessageTime(Cardinal t);

} // namespace QtBridge
