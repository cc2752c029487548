#pragma once
#include <QImage>
// The window functions of the platform the system's code calls by handle: messages and queues, window scroll bars,
// the caret, timers, invalidation and scrolling, capture, focus, key state and window placement.
#include "platform/rtl/Types.h"
#include "platform/vcl/Messages.h"

class QWidget;
class QCursor;

// A queued message as PeekMessage returns it.
struct TMsg {
    HWND hwnd = nullptr;
    Cardinal message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    Cardinal time = 0;
    TPoint pt;
};
using MSG = TMsg;

LRESULT SendMessage(HWND Wnd, Cardinal Msg, WPARAM WParam, LPARAM LParam);
// Queues the message for the window; it is delivered from the event loop, in order.
bool PostMessage(HWND Wnd, Cardinal Msg, WPARAM WParam, LPARAM LParam);
// Looks at (and with PM_REMOVE takes) the first queued message of the window in MsgMin..MsgMax (0, 0: any).
bool PeekMessage(TMsg &Msg, HWND Wnd, Cardinal MsgMin, Cardinal MsgMax, Cardinal RemoveMsg);
// Removes one queued message of that number; a WM_QUIT taken on the way is posted again.
void KillMessage(HWND Wnd, Cardinal Msg);
void PostQuitMessage(Integer ExitCode);

// Window scroll bars (SB_HORZ, SB_VERT); a range with min = max, or a page larger than the range, hides the bar.
Integer SetScrollInfo(HWND Wnd, Integer Bar, const TScrollInfo &Info, bool Redraw);
bool GetScrollInfo(HWND Wnd, Integer Bar, TScrollInfo &Info);
Integer SetScrollPos(HWND Wnd, Integer Bar, Integer Pos, bool Redraw);
Integer GetScrollPos(HWND Wnd, Integer Bar);
bool SetScrollRange(HWND Wnd, Integer Bar, Integer MinPos, Integer MaxPos, bool Redraw);
bool GetScrollRange(HWND Wnd, Integer Bar, Integer &MinPos, Integer &MaxPos);
bool ShowScrollBar(HWND Wnd, Integer Bar, bool Show);
bool EnableScrollBar(HWND Wnd, Cardinal Bar, Cardinal Arrows);

// The caret: one for the program, owned by a window, hidden after creation until ShowCaret; blinks.
bool CreateCaret(HWND Wnd, void *Bitmap, Integer Width, Integer Height);
bool DestroyCaret();
bool SetCaretPos(Integer X, Integer Y);
bool GetCaretPos(TPoint &Point);
bool ShowCaret(HWND Wnd);
bool HideCaret(HWND Wnd);
Cardinal GetCaretBlinkTime();
// Caret state for tests and painting.
HWND CaretOwner();
bool CaretVisible();
TRect CaretRect();

// Timers: WM_TIMER with the id in WParam.
std::uintptr_t SetTimer(HWND Wnd, std::uintptr_t IDEvent, Cardinal Elapse, void *TimerFunc = nullptr);
bool KillTimer(HWND Wnd, std::uintptr_t IDEvent);

// Invalidation and painting (client coordinates; nil rectangle = the whole client area).
bool InvalidateRect(HWND Wnd, const TRect *Rect, bool Erase);
bool ValidateRect(HWND Wnd, const TRect *Rect);
bool UpdateWindow(HWND Wnd);
// Region, when given, is a QRegion * in client coordinates (it wins over Update); RDW_FRAME takes the whole window.
bool RedrawWindow(HWND Wnd, const TRect *Update, void *Region, Cardinal Flags);
// Copy-mode drawing outside paint: Image (its alpha kept) goes onto the window's layer at Pos, in window
// coordinates (the non-client area included). The layer shows over the window and its children until that part of
// the window is invalidated; drawing what the layer already shows schedules no paint.
void DrawOnWindowLayer(HWND Wnd, const TPoint &Pos, const QImage &Image);
Integer ScrollWindowEx(HWND Wnd, Integer DX, Integer DY, const TRect *Scroll, const TRect *Clip, void *RgnUpdate,
                       TRect *Update, Cardinal Flags);
bool ScrollWindow(HWND Wnd, Integer DX, Integer DY, const TRect *Scroll, const TRect *Clip);
// The window paints every pixel of its client area: nothing is erased under its paints, so scrolling may move its
// pixels and repaint only what they uncover.
void SetWindowOpaque(HWND Wnd, bool Opaque);
// Paints now what is pending in the window, and only that (UpdateWindow goes through the control's Update).
bool PaintPendingNow(HWND Wnd);

// The input method (the WM_IME_* messages). While WM_IME_COMPOSITION is delivered: the text being composed
// (GCS_COMPSTR) or the text the composition commits (GCS_RESULTSTR).
QString ImmGetCompositionString(HWND Wnd, LPARAM Index);
// The window's own processing shows what of the composition being delivered Parts names: GCS_COMPSTR the text
// being composed alone, with GCS_RESULTSTR the composition as it came; 0 clears what the window shows of one.
void ImmShowComposition(HWND Wnd, LPARAM Parts);
// The composition being delivered goes on to another window, which gets its own WM_IME_* messages (as the system
// sends it to the window that takes the focus).
bool ImmForwardComposition(HWND Wnd);
// Drops any composition under way: the input method starts afresh.
void ImmCancelComposition();
// Whether the window takes compositions at all (the native text controls' windows do by themselves).
void ImmEnableWindow(HWND Wnd, bool Enable);

// Capture and focus.
HWND SetCapture(HWND Wnd);
HWND GetCapture();
bool ReleaseCapture();
HWND GetFocus();
HWND SetFocus(HWND Wnd);
HWND GetActiveWindow();
HWND GetParent(HWND Wnd);
bool IsWindow(HWND Wnd);
bool IsWindowVisible(HWND Wnd);
bool IsWindowEnabled(HWND Wnd);
bool EnableWindow(HWND Wnd, bool Enable);
bool IsChild(HWND Parent, HWND Wnd);

// Key and mouse state as the messages being handled saw it (negative = down).
SmallInt GetKeyState(Integer VirtKey);
SmallInt GetAsyncKeyState(Integer VirtKey);
bool GetCursorPos(TPoint &Point);
// While a rectangle is set (screen coordinates), mouse-message points, WM_NCHITTEST and GetCursorPos keep inside
// it; nil releases it.
bool ClipCursor(const TRect *Rect);
bool GetClipCursor(TRect &Rect);
QPoint ClipCursorPoint(const QPoint &ScreenPoint);
bool SetCursorPos(Integer X, Integer Y);
Cardinal GetMessageTime();
Cardinal GetDoubleClickTime();
bool MessageBeep(Cardinal Type);

// Placement.
constexpr Integer SW_HIDE = 0;
constexpr Integer SW_SHOWNORMAL = 1;
constexpr Integer SW_SHOWMINIMIZED = 2;
constexpr Integer SW_SHOWMAXIMIZED = 3;
constexpr Integer SW_SHOWNOACTIVATE = 4;
constexpr Integer SW_SHOW = 5;
constexpr Integer SW_MINIMIZE = 6;
constexpr Integer SW_SHOWNA = 8;
constexpr Integer SW_RESTORE = 9;
bool ShowWindow(HWND Wnd, Integer CmdShow);
bool SetWindowPos(HWND Wnd, HWND InsertAfter, Integer X, Integer Y, Integer CX, Integer CY, Cardinal Flags);
bool MoveWindow(HWND Wnd, Integer X, Integer Y, Integer Width, Integer Height, bool Repaint);
bool GetClientRect(HWND Wnd, TRect &Rect);
bool GetWindowRect(HWND Wnd, TRect &Rect);
bool ClientToScreen(HWND Wnd, TPoint &Point);
bool ScreenToClient(HWND Wnd, TPoint &Point);
bool SetForegroundWindow(HWND Wnd);
bool BringWindowToTop(HWND Wnd);

// The Qt cursor of a class-library cursor code.
QCursor CursorOf(SmallInt Cursor);
// WM_SETCURSOR's answer: the cursor the window shows from now on.
void SetWindowCursor(HWND Wnd, SmallInt Cursor);

// Internal: the layer records key state and drops timers and the caret of a window going away.
void SetKeyDown(Word VirtKey, bool Down);
void SetEventModifiers(int QtModifiers, int QtButtons);
// The modifier keys an event other than a modifier's own says are up are up.
void ForgetReleasedModifiers(int QtModifiers);
void DestroyCaretOf(QWidget *W);
void KillTimersOf(QWidget *W);
