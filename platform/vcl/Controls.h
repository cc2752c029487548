#pragma once
// Controls: the visual component model over Qt widgets. TControl (bounds, alignment, appearance, mouse, messages),
// TWinControl (a Qt widget as its window, created on demand; focus, keys, children, tab order), TCustomControl
// (painted through its Canvas), TGraphicControl (no window: painted and hit-tested by its parent), the designer
// hook interface, mouse capture and the in-process drag manager.
//
// Every Qt event of a control's window becomes one or more messages with the Win32 numbers and packing; each goes
// to the control's WindowProc (replaceable), which defaults to WndProc -> Dispatch (the handlers by number) ->
// DefaultHandler (the widget's native processing). A message handler of a class overrides Dispatch with a switch
// and calls its base class's Dispatch for "inherited".
#include "platform/classes/Classes.h"
#include "platform/classes/TypInfo.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class QEvent;
class QImage;
class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;
class TDragObject;
class TControlScrollBar;
class TBasicAction;
namespace QtBridge {
struct TEventContext;
class TWindowState;
} // namespace QtBridge

using TCaption = QString;
using TTabOrder = SmallInt;
using TModalResult = Integer;

// Geometry between Qt and the class library's records (Right and Bottom exclusive).
inline QPoint QtPoint(const TPoint &P) { return QPoint(P.X, P.Y); }
inline TPoint VclPoint(const QPoint &P) { return TPoint{P.x(), P.y()}; }
inline int RectRight(const QRect &R) { return R.x() + R.width(); }
inline int RectBottom(const QRect &R) { return R.y() + R.height(); }

QV_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
QV_ENUM(TAnchorKind, akLeft, akTop, akRight, akBottom)
QV_SET(TAnchors, TAnchorKind)
QV_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)
QV_ENUM(TDragMode, dmManual, dmAutomatic)
QV_ENUM(TDragKind, dkDrag, dkDock)
QV_ENUM(TDragState, dsDragEnter, dsDragLeave, dsDragMove)
QV_ENUM(TBiDiMode, bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly)
QV_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
// The border style of controls is the subrange bsNone..bsSingle (its own type info for published properties).
using TBorderStyle = TFormBorderStyle;
PTypeInfo TypeInfo_TBorderStyle();
QV_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)
QV_ENUM(TImeMode, imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese,
        imSHanguel, imHanguel)
QV_ENUM(TControlStyleEnum, csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed,
        csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable,
        csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents)
QV_SET(TControlStyle, TControlStyleEnum)
QV_ENUM(TControlStateEnum, csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing,
        csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking)
QV_SET(TControlState, TControlStateEnum)
// Drag messages (WParam of CM_DRAG).
enum TDragMessage { dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget };

QV_EVENT(TMouseEvent, void(TObject *, TMouseButton, TShiftState, Integer, Integer),
         "procedure(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X: Integer; Y: Integer)")
QV_EVENT(TMouseMoveEvent, void(TObject *, TShiftState, Integer, Integer),
         "procedure(Sender: TObject; Shift: TShiftState; X: Integer; Y: Integer)")
QV_EVENT(TKeyEvent, void(TObject *, Word &, TShiftState),
         "procedure(Sender: TObject; var Key: Word; Shift: TShiftState)")
QV_EVENT(TKeyPressEvent, void(TObject *, QChar &), "procedure(Sender: TObject; var Key: Char)")
QV_EVENT(TMouseWheelEvent, void(TObject *, TShiftState, Integer, TPoint, bool &),
         "procedure(Sender: TObject; Shift: TShiftState; WheelDelta: Integer; MousePos: TPoint; var Handled: Boolean)")
QV_EVENT(TMouseWheelUpDownEvent, void(TObject *, TShiftState, TPoint, bool &),
         "procedure(Sender: TObject; Shift: TShiftState; MousePos: TPoint; var Handled: Boolean)")
QV_EVENT(TDragOverEvent, void(TObject *, TObject *, Integer, Integer, TDragState, bool &),
         "procedure(Sender: TObject; Source: TObject; X: Integer; Y: Integer; State: TDragState; var Accept: Boolean)")
QV_EVENT(TDragDropEvent, void(TObject *, TObject *, Integer, Integer),
         "procedure(Sender: TObject; Source: TObject; X: Integer; Y: Integer)")
QV_EVENT(TStartDragEvent, void(TObject *, TDragObject *&),
         "procedure(Sender: TObject; var DragObject: TDragObject)")
QV_EVENT(TEndDragEvent, void(TObject *, TObject *, Integer, Integer),
         "procedure(Sender: TObject; Target: TObject; X: Integer; Y: Integer)")
QV_EVENT(TContextPopupEvent, void(TObject *, TPoint, bool &),
         "procedure(Sender: TObject; MousePos: TPoint; var Handled: Boolean)")
QV_EVENT(TCanResizeEvent, void(TObject *, Integer &, Integer &, bool &),
         "procedure(Sender: TObject; var NewWidth: Integer; var NewHeight: Integer; var Resize: Boolean)")

using TWndMethod = std::function<void(TMessage &)>;

// The shift state of key data / mouse keys / the keyboard now.
TShiftState KeysToShiftState(WPARAM Keys);
TShiftState KeyDataToShiftState(LongInt KeyData);
TShiftState CurrentShiftState();

// ---------------------------------------------------------------------------------------------------------------
// The designer of a form in design state. Reference counted: the form holds one reference while it is set as its
// Designer. Every message of the form and of every control on it is offered to RouteMessage first; True means
// consumed, the control does not see it. A hook that wants the control's own processing of a message calls
// Sender->Dispatch(Message) (that bypasses the hook).
class IDesignerHook {
public:
    virtual ~IDesignerHook() = default;
    void _AddRef() { ++FRefCount; }
    void _Release() {
        if (--FRefCount == 0)
            delete this;
    }
    Integer RefCount() const { return FRefCount; }

    virtual void SetModifiedFlag() = 0;
    virtual void ComponentRemoved(TComponent *AnObject, TOperation Operation) = 0;
    virtual TCustomForm *GetHookedForm() = 0;
    virtual void SetHookedForm(TCustomForm *Value) = 0;
    virtual bool CurrentIsControl() = 0;
    virtual void SetCurrentIsControl(bool Value) = 0;
    virtual bool RouteMessage(TControl *Sender, TMessage &Message) = 0;
    virtual void PaintDesignGrid() = 0;
    virtual void PaintDesignMenu() = 0;
    virtual void CheckRename(TComponent *AComponent, const QString &CurName, const QString &NewName) = 0;
    virtual QString MakeUniqueName(const QString &BaseName) = 0;
    virtual TComponent *CurrentComponent() = 0;

private:
    Integer FRefCount = 0;
};

// ---------------------------------------------------------------------------------------------------------------
class TSizeConstraints : public TPersistent {
    QV_OBJECT(TSizeConstraints, TPersistent)
public:
    explicit TSizeConstraints(TControl *Control = nullptr) : FControl(Control) {}
    void Assign(TPersistent *Source) override;
    Integer MaxHeight() const { return FMaxHeight; }
    Integer MaxWidth() const { return FMaxWidth; }
    Integer MinHeight() const { return FMinHeight; }
    Integer MinWidth() const { return FMinWidth; }
    void SetMaxHeight(Integer v);
    void SetMaxWidth(Integer v);
    void SetMinHeight(Integer v);
    void SetMinWidth(Integer v);
    TNotifyEvent OnChange;

private:
    void Changed();
    TControl *FControl;
    Integer FMaxHeight = 0, FMaxWidth = 0, FMinHeight = 0, FMinWidth = 0;
};

// The record CM_DRAG's LParam points at.
struct TDragRec {
    TPoint Pos;
    TDragObject *Source = nullptr;
    void *Target = nullptr;
    bool Docking = false;
};

// What is being dragged (the class library's drag object).
class TDragObject : public TObject {
    QV_OBJECT(TDragObject, TObject)
public:
    TDragObject() = default;
    virtual void Finished(TObject *Target, Integer X, Integer Y, bool Accepted);
    virtual TCursor GetDragCursor(bool Accepted, Integer X, Integer Y);
    TPoint DragPos() const { return FDragPos; }
    void SetDragPos(TPoint p) { FDragPos = p; }
    void *DragTarget() const { return FDragTarget; }
    void SetDragTarget(void *t) { FDragTarget = t; }
    TPoint DragTargetPos() const { return FDragTargetPos; }
    void SetDragTargetPos(TPoint p) { FDragTargetPos = p; }
    bool Cancelling() const { return FCancelling; }
    bool Dropped() const { return FDropped; }
    void SetDropped(bool v) { FDropped = v; }
    bool MouseDeltaX() const { return false; }
    // Drag objects made by the manager itself are freed by it.
    bool AutoCreated() const { return FAutoCreated; }
    void SetAutoCreated(bool v) { FAutoCreated = v; }

protected:
    friend class TDragManager;
    TPoint FDragPos, FDragTargetPos;
    void *FDragTarget = nullptr;
    bool FCancelling = false, FDropped = false, FAutoCreated = false;
};

class TBaseDragControlObject : public TDragObject {
    QV_OBJECT(TBaseDragControlObject, TDragObject)
public:
    explicit TBaseDragControlObject(TControl *AControl = nullptr) : FControl(AControl) {}
    TControl *Control() const { return FControl; }
    void SetControl(TControl *c) { FControl = c; }
    void Finished(TObject *Target, Integer X, Integer Y, bool Accepted) override;

protected:
    TControl *FControl;
};

class TDragControlObject : public TBaseDragControlObject {
    QV_OBJECT(TDragControlObject, TBaseDragControlObject)
public:
    using TBaseDragControlObject::TBaseDragControlObject;
    TCursor GetDragCursor(bool Accepted, Integer X, Integer Y) override;
};

// What is being docked; the window layer does no docking itself, the type serves the dock events' parameter lists.
class TDragDockObject : public TBaseDragControlObject {
    QV_OBJECT(TDragDockObject, TBaseDragControlObject)
public:
    using TBaseDragControlObject::TBaseDragControlObject;
};

QV_EVENT(TStartDockEvent, void(TObject *, TDragDockObject *&),
         "procedure(Sender: TObject; var DragObject: TDragDockObject)")
QV_EVENT(TDockDropEvent, void(TObject *, TDragDockObject *, Integer, Integer),
         "procedure(Sender: TObject; Source: TDragDockObject; X: Integer; Y: Integer)")
QV_EVENT(TDockOverEvent, void(TObject *, TDragDockObject *, Integer, Integer, TDragState, bool &),
         "procedure(Sender: TObject; Source: TDragDockObject; X: Integer; Y: Integer; State: TDragState; "
         "var Accept: Boolean)")
QV_EVENT(TUnDockEvent, void(TObject *, TControl *, TWinControl *, bool &),
         "procedure(Sender: TObject; Client: TControl; NewTarget: TWinControl; var Allow: Boolean)")
QV_EVENT(TGetSiteInfoEvent, void(TObject *, TControl *, TRect &, TPoint, bool &),
         "procedure(Sender: TObject; DockClient: TControl; var InfluenceRect: TRect; MousePos: TPoint; "
         "var CanDock: Boolean)")
QV_EVENT(TConstrainedResizeEvent, void(TObject *, Integer &, Integer &, Integer &, Integer &),
         "procedure(Sender: TObject; var MinWidth: Integer; var MinHeight: Integer; var MaxWidth: Integer; "
         "var MaxHeight: Integer)")

// ---------------------------------------------------------------------------------------------------------------
class TControl : public TComponent {
    QV_OBJECT(TControl, TComponent)
public:
    explicit TControl(TComponent *AOwner);
    ~TControl() override;
    void BeforeDestruction() override;

    // Messages.
    TWndMethod WindowProc;
    virtual void WndProc(TMessage &Message);
    // The handlers by number; the bottom of the chain is DefaultHandler. Public so that a designer can run a
    // control's own processing of a message without itself.
    virtual void Dispatch(TMessage &Message);
    virtual void DefaultHandler(TMessage &Message);
    LRESULT Perform(Cardinal Msg, WPARAM WParam = 0, LPARAM LParam = 0);
    void Perform(TMessage &Message) { WindowProc(Message); }

    // Bounds (relative to the parent's client area; a form's are its frame on the screen).
    Integer Left() const { return FLeft; }
    Integer Top() const { return FTop; }
    Integer Width() const { return FWidth; }
    Integer Height() const { return FHeight; }
    void SetLeft(Integer v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(Integer v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(Integer v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(Integer v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
    TRect BoundsRect() const { return TRect{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    QRect BoundsQRect() const { return QRect(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect &R) { SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
    virtual TRect GetClientRect() const;
    TRect ClientRect() const { return GetClientRect(); }
    QRect ClientQRect() const { return RectToQRect(GetClientRect()); }
    Integer ClientWidth() const { return GetClientRect().Right - GetClientRect().Left; }
    Integer ClientHeight() const { return GetClientRect().Bottom - GetClientRect().Top; }
    void SetClientWidth(Integer v);
    void SetClientHeight(Integer v);
    virtual QPoint ClientOriginQ() const;
    TPoint ClientOrigin() const { return VclPoint(ClientOriginQ()); }
    TPoint ClientToScreen(const TPoint &P) const { return VclPoint(QtPoint(P) + ClientOriginQ()); }
    TPoint ScreenToClient(const TPoint &P) const { return VclPoint(QtPoint(P) - ClientOriginQ()); }
    QPoint ClientToScreenQ(const QPoint &P) const { return P + ClientOriginQ(); }
    QPoint ScreenToClientQ(const QPoint &P) const { return P - ClientOriginQ(); }
    TPoint ClientToParent(const TPoint &P, TWinControl *AParent = nullptr) const;
    TPoint ParentToClient(const TPoint &P, TWinControl *AParent = nullptr) const;

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign v);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors v) { FAnchors = v; }
    TSizeConstraints *Constraints() const { return FConstraints.get(); }
    void SetConstraints(TSizeConstraints *v) { FConstraints->Assign(v); }

    TWinControl *Parent() const { return FParent; }
    virtual void SetParent(TWinControl *AParent);
    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v);
    void Show();
    void Hide();
    virtual bool Showing() const;
    bool IsVisibleAtRuntimeOrDesign() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool v);

    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool v);
    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *v) { FFont->Assign(v); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool v);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor v);
    QString Hint() const { return FHint; }
    void SetHint(const QString &v) { FHint = v; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool v);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool v);
    TPopupMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu *v);
    bool IsRightToLeft() const { return FBiDiMode != bdLeftToRight; }
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode v);
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool v);
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode v) { FDragMode = v; }
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind v) { FDragKind = v; }
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor v) { FDragCursor = v; }

    // Caption and Text are the same text; setting it sends WM_SETTEXT, then CM_TEXTCHANGED.
    QString Caption() const { return GetText(); }
    void SetCaption(const QString &v) { SetText(v); }
    QString Text() const { return GetText(); }
    void SetText(const QString &v);
    // A control whose caption still is its name follows a new name (a component just placed shows its name).
    void SetName(const QString &NewName) override;
    virtual QString GetText() const;
    Integer GetTextLen() const { return Integer(GetText().size()); }

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle v) { FControlStyle = v; }
    TControlState ControlState() const { return FControlState; }
    void SetControlState(TControlState v) { FControlState = v; }
    Integer HelpContext() const { return FHelpContext; }
    // The place being applied while WM_WINDOWPOSCHANGING/CHANGED run (nil otherwise).
    const TWindowPos *PendingWindowPos() const { return FPendingWindowPos; }
    void SetHelpContext(Integer v) { FHelpContext = v; }
    bool IsDesigning() const;

    // Z order among the parent's controls (graphic controls below windowed ones, as the platform draws them).
    void BringToFront();
    void SendToBack();
    void SetZOrder(bool TopMost);

    // Painting.
    virtual void Invalidate();
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }

    // Mouse.
    bool MouseCapture() const;
    void SetMouseCapture(bool v);

    // Drag and drop.
    void BeginDrag(bool Immediate, Integer Threshold = -1);
    void EndDrag(bool Drop);
    bool Dragging() const;
    void DragDrop(TObject *Source, Integer X, Integer Y);

    // Text buffer access (the WM_GETTEXT family).
    QString GetTextBuf() const { return GetText(); }
    void SetTextBuf(const QString &v) { SetText(v); }

    // The action whose caption, state and hint the control shows, and which runs when it is clicked.
    TBasicAction *Action() const { return FAction; }
    void SetAction(TBasicAction *v);
    virtual void ActionChanged();
    bool IsActionFree() const { return FAction == nullptr; }

    // Focus of windowed controls; a graphic control never has it.
    virtual bool Focused() const { return false; }
    virtual bool CanFocus() const { return false; }

    // Events.
    TNotifyEvent OnClick, OnDblClick, OnResize;
    TEndDragEvent OnEndDock;
    TStartDockEvent OnStartDock;
    TConstrainedResizeEvent OnConstrainedResize;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;
    TContextPopupEvent OnContextPopup;
    TCanResizeEvent OnCanResize;
    TNotifyEvent OnMouseEnter, OnMouseLeave;

    // The dynamic methods of the class library (they fire the events; never in design state).
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    virtual bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
    virtual void MouseWheelHandler(TMessage &Message);
    virtual void Resize();
    virtual bool CanResize(Integer &NewWidth, Integer &NewHeight);
    virtual void ConstrainedResize(Integer &MinWidth, Integer &MinHeight, Integer &MaxWidth, Integer &MaxHeight);
    virtual void DoStartDrag(TDragObject *&DragObject);
    virtual void DoEndDrag(TObject *Target, Integer X, Integer Y);
    virtual void DragOver(TObject *Source, Integer X, Integer Y, TDragState State, bool &Accept);
    virtual void DoContextPopup(TPoint MousePos, bool &Handled);
    virtual void DragCanceled() {}
    virtual void Changed();

    // The nearest form (GetParentForm) and whether its designer sees this control's messages.
    IDesignerHook *DesignerOf() const;

    void Loaded() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

    // Stored predicates of the form texts: a property that follows the parent is not written.
    bool IsColorStored() const { return !FParentColor; }
    bool IsFontStored() const { return !FParentFont; }
    bool IsShowHintStored() const { return !FParentShowHint; }
    bool IsBiDiModeStored() const { return !FParentBiDiMode; }

    // The brush colour as the platform paints it (ParentColor resolved).
    TColor EffectiveColor() const;
    // Mouse messages the layer made carry the time of the Qt event (GetMessageTime).
    void SendCancelMode(TControl *Sender);

protected:
    friend class TWinControl;
    friend class TScrollingWinControl;
    friend class QtBridge::TWindowState;
    friend class TDragManager;
    // How far right and down this control reached (scroll positions added) when its parent last counted it into its
    // scroll range; -1 when it was not counted.
    Integer FRangeRight = -1, FRangeBottom = -1;
    virtual void SetText_(const QString &v); // WM_SETTEXT default for controls without a window
    virtual void VisibleChanging() {}
    virtual void RequestAlign();
    virtual void UpdateBoundsRect(const QRect &R);
    virtual void ChangeScale(Integer M, Integer D);
    void FontChanged();
    void ParentFontChanged();
    void ParentColorChanged();
    void InvalidateControl(bool IsVisible, bool IsOpaque);
    // Moves and sizes: WM_WINDOWPOSCHANGING (mutable), the change, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE.
    void ApplyBoundsThroughMessages(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
    virtual void ApplyBoundsToWindow() {}
    virtual void CheckConstraints(Integer &W, Integer &H);

    void WMMouse(TMessage &M, Cardinal Msg);
    void CMMouseWheel(TMessage &M);
    void CMDrag(TMessage &M);
    void WMContextMenu(TMessage &M);

    TWinControl *FParent = nullptr;
    Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    std::unique_ptr<TSizeConstraints> FConstraints;
    bool FVisible = true, FEnabled = true;
    TColor FColor = clWindow;
    bool FParentColor = false;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    TCursor FCursor = 0;
    QString FHint;
    bool FShowHint = false, FParentShowHint = true;
    TPopupMenu *FPopupMenu = nullptr;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;
    TDragMode FDragMode = dmManual;
    TDragKind FDragKind = dkDrag;
    TCursor FDragCursor = -12; // crDrag
    QString FText;
    TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    TControlState FControlState;
    Integer FHelpContext = 0;
    bool FInFontChange = false;
    TWindowPos *FPendingWindowPos = nullptr;
    TBasicAction *FAction = nullptr;
};

// Rounded a * b / c (the class library's MulDiv on integers); -1 when c is 0.
inline Integer MulDivInt(Integer a, Integer b, Integer c) {
    if (c == 0)
        return -1;
    Int64 p = Int64(a) * b;
    Int64 q = (p >= 0) == (c > 0) ? (std::abs(p) + std::abs(Int64(c)) / 2) / std::abs(Int64(c))
                                  : -((std::abs(p) + std::abs(Int64(c)) / 2) / std::abs(Int64(c)));
    return Integer(q);
}

// ---------------------------------------------------------------------------------------------------------------
// Creation parameters of a window: the Win32 styles the layer maps onto the widget.
struct TCreateParams {
    QString Caption;
    Cardinal Style = 0;
    Cardinal ExStyle = 0;
    Integer X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    Cardinal WindowClassStyle = 0;
    QString WinClassName;
};

class TWinControl : public TControl {
    QV_OBJECT(TWinControl, TControl)
public:
    explicit TWinControl(TComponent *AOwner);
    ~TWinControl() override;
    void BeforeDestruction() override;

    // Creates the window from the parameters when there is none (the parent's first).
    HWND Handle();
    HWND HandleIfAllocated() const { return FHandle; }
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    void RecreateWnd();
    virtual void CreateParams(TCreateParams &Params);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams &Params);
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    // The widget a class shows as its window; TWinControl makes a plain one. Overrides make a bridged native widget.
    virtual QWidget *CreateWidget(const TCreateParams &Params);
    // The widget's own processing of a message that did not come from a Qt event (e.g. a forwarded key).
    virtual bool NativeDefault(TMessage &Message);
    const TCreateParams &WindowParams() const { return FParams; }
    // A window made with WS_POPUP by a control that is not a form: a top-level window of its own, floating in screen
    // coordinates (Left and Top are screen positions) over its parent control's window, shown without activation
    // and never taking the focus; WS_EX_TOOLWINDOW makes it a tool window, WS_EX_TOPMOST keeps it on top. The
    // layer draws its border and scroll bar as for any window.
    bool IsPopupWindow() const { return FPopupWindow; }

    void WndProc(TMessage &Message) override;
    void Dispatch(TMessage &Message) override;
    void DefaultHandler(TMessage &Message) override;

    // Children, in Z order from bottom to top (also the order the form text writes them).
    Integer ControlCount() const { return Integer(FControls.size()); }
    TControl *Controls(Integer Index) const;
    void InsertControl(TControl *AControl);
    void RemoveControl(TControl *AControl);
    bool ContainsControl(const TControl *Control) const;
    TControl *ControlAtPos(const TPoint &Pos, bool AllowDisabled, bool AllowWinControls = false) const {
        return ControlAtPosQ(QtPoint(Pos), AllowDisabled, AllowWinControls);
    }
    TControl *ControlAtPosQ(const QPoint &Pos, bool AllowDisabled, bool AllowWinControls = false) const;
    void Broadcast(TMessage &Message);
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void SetChildOrder(TComponent *Child, Integer Order) override;
    void DisableAlign();
    void EnableAlign();
    void Realign();
    void ReAlignNow() { Realign(); }
    bool AlignDisabled() const { return FAlignLevel > 0; }
    virtual void AlignControls(TControl *AControl, TRect &Rect);
    void ScaleBy(Integer M, Integer D);
    void PaintTo(QPainter *Painter, Integer X, Integer Y);

    // Focus and the tab order.
    bool Focused() const override;
    bool CanFocus() const override;
    virtual void SetFocus();
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool v);
    TTabOrder TabOrder() const;
    void SetTabOrder(TTabOrder v);
    void GetTabOrderList(std::vector<TWinControl *> &List);
    TWinControl *FindNextControl(TWinControl *CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
    void SelectNext(TWinControl *CurControl, bool GoForward, bool CheckTabStop);

    bool IsCtl3DStored() const { return !FParentCtl3D; }
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool v);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool v);
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool v) { FDoubleBuffered = v; }
    bool ParentBackground() const { return FParentBackground; }
    void SetParentBackground(bool v) { FParentBackground = v; }
    TBevelCut BevelInner() const { return FBevelInner; }
    TBevelCut BevelOuter() const { return FBevelOuter; }
    Integer BevelWidth() const { return FBevelWidth; }
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode v) { FImeMode = v; }
    QString ImeName() const { return FImeName; }
    void SetImeName(const QString &v) { FImeName = v; }
    Integer BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(Integer v);

    TRect GetClientRect() const override;
    QPoint ClientOriginQ() const override;
    bool Showing() const override { return FShowing; }
    void SetEnabled(bool v) override;
    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
    void SetParent(TWinControl *AParent) override;

    // Events.
    TNotifyEvent OnEnter, OnExit;
    TDockDropEvent OnDockDrop;
    TDockOverEvent OnDockOver;
    TGetSiteInfoEvent OnGetSiteInfo;
    TUnDockEvent OnUnDock;
    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;

    virtual void KeyDown(Word &Key, TShiftState Shift);
    virtual void KeyUp(Word &Key, TShiftState Shift);
    virtual void KeyPress(QChar &Key);
    virtual void DoEnter();
    virtual void DoExit();
    // Form preview and the key events; True when the key was eaten.
    bool DoKeyDown(TMessage &Message);
    bool DoKeyUp(TMessage &Message);
    bool DoKeyPress(TMessage &Message);
    virtual bool IsShortCut(TMessage &Message) { (void)Message; return false; }

    // Non-client geometry: the border and the window scroll bars around the client area.
    virtual QMargins NonClientMargins() const;
    bool ScrollBarVisible(Integer Bar) const;
    // The per-window state the layer keeps (post queue, scroll bars, overlay).
    QtBridge::TWindowState *WindowState() const { return FState.get(); }

    // Painting hooks of windowed controls: PaintWindow paints the client (TCustomControl paints its canvas),
    // PaintControls the graphic children over it.
    virtual void PaintWindow(QPainter *Painter, const QRect &Clip);
    // A native window (an edit, a list) whose control draws something of its own over what the window drew: its
    // PaintWindow runs after the native painting, the painter at the client origin.
    virtual bool PaintsOverNative() const { return false; }
    // With PaintsOverNative: PaintWindow paints the whole window, its non-client part too, the painter at the
    // window's origin, in place of the edge the layer would draw there.
    virtual bool PaintsWholeWindow() const { return false; }
    void PaintControls(QPainter *Painter, const QRect &Clip, TControl *First = nullptr);
    void PaintHandler(TMessage &Message);
    // Invalidates a rectangle of the client area (client coordinates).
    void InvalidateRectOf(const QRect &R);

protected:
    friend class TControl;
    friend class QtBridge::TWindowState;
    friend class TCustomForm;
    virtual void CreateHandle();
    virtual void DestroyHandle();
    virtual void UpdateShowing();
    virtual void ShowControl(TControl *AControl) { (void)AControl; }
    void ApplyBoundsToWindow() override;
    virtual void ApplyParamsToWidget(QWidget *W, const TCreateParams &Params);
    virtual void SetNativeText(const QString &v) { (void)v; }
    virtual QString NativeText() const { return FText; }
    QString GetText() const override;
    void SetText_(const QString &v) override;
    void RequestAlign() override;
    void AlignControl(TControl *AControl);
    void AdjustClientRect(TRect &Rect) { (void)Rect; }
    virtual void AnchorChildren(Integer DW, Integer DH);
    void UpdateBoundsFromWindowPos(const TWindowPos &WP);
    void ApplyFontAndColorToWidget();
    virtual void CMShowingChanged(TMessage &M);

    void WMSetFocus(TMessage &M);
    void WMKillFocus(TMessage &M);
    void WMWindowPosChanged(TMessage &M);
    void CNKeyDown(TMessage &M);
    void CNChar(TMessage &M);
    void WMKeyDown(TMessage &M);
    void WMKeyUp(TMessage &M);
    void WMChar(TMessage &M);
    void WMSetCursor(TMessage &M);
    void WMNCHitTest(TMessage &M);
    void CMEnter(TMessage &M);
    void CMExit(TMessage &M);

    QWidget *FHandle = nullptr;
    std::unique_ptr<QtBridge::TWindowState> FState;
    TCreateParams FParams;
    std::vector<TControl *> FControls;    // graphic controls first, then windowed ones, bottom to top
    size_t FGraphicCount = 0;             // how many of FControls are graphic controls
    std::vector<TWinControl *> FTabList;  // tab order
    bool FTabStop = false;
    bool FCtl3D = true, FParentCtl3D = true;
    bool FDoubleBuffered = false, FParentBackground = true;
    bool FShowing = false;
    bool FRecreating = false;
    bool FParentWindowGoing = false;
    bool FPopupWindow = false;
    void ChildWindowGoesWithThis(TControl *C);
    Integer FAlignLevel = 0;
    Integer FBorderWidth = 0;
    TBevelCut FBevelInner = bvRaised, FBevelOuter = bvLowered;
    Integer FBevelWidth = 1;
    TImeMode FImeMode = imDontCare;
    QString FImeName;
};

// A windowed control that paints itself on its Canvas (valid during Paint; outside painting, drawing with an XOR
// pen goes to the control's overlay and shows at once).
class TCustomControl : public TWinControl {
    QV_OBJECT(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent *AOwner);
    ~TCustomControl() override;
    TCanvas *Canvas();
    void PaintWindow(QPainter *Painter, const QRect &Clip) override;

protected:
    virtual void Paint() {}
    std::unique_ptr<TCanvas> FCanvas;
};

// A control without a window: its parent paints it and finds it under the mouse.
class TGraphicControl : public TControl {
    QV_OBJECT(TGraphicControl, TControl)
public:
    explicit TGraphicControl(TComponent *AOwner);
    ~TGraphicControl() override;
    TCanvas *Canvas();
    // Paints with the parent's painter translated to this control's origin.
    void PaintOn(QPainter *Painter);

protected:
    virtual void Paint() {}
    std::unique_ptr<TCanvas> FCanvas;
};

// ---------------------------------------------------------------------------------------------------------------
// The window that has the mouse; messages of the mouse go to it while it holds the capture.
TControl *GetCaptureControl();
void SetCaptureControl(TControl *Control);
// The control a window belongs to (Qt's internal sub-widgets map to their control); nil for foreign widgets.
TWinControl *FindControl(HWND Handle);
TControl *FindVCLWindow(const TPoint &ScreenPos);
TControl *FindDragTarget(const TPoint &ScreenPos, bool AllowDisabled);
TCustomForm *GetParentForm(const TControl *Control);
TCustomForm *ValidParentForm(const TControl *Control);
bool IsDragObject(TObject *Sender);
TDragObject *DragObject();
void CancelDrag();
// The mouse (the class library's Mouse object).
class TMouse {
public:
    TControl *Capture() const { return GetCaptureControl(); }
    void SetCapture(TControl *c) { SetCaptureControl(c); }
    TPoint CursorPos() const;
    void SetCursorPos(TPoint p);
    bool DragImmediate = true;
    Integer DragThreshold = 5;
    bool WheelPresent() const { return true; }
    Integer WheelScrollLines() const { return 3; }
};
TMouse *Mouse();

// The text of a shortcut-aware hint: "short|long".
QString GetShortHint(const QString &Hint);
QString GetLongHint(const QString &Hint);
