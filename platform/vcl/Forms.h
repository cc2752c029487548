#pragma once
// Forms and the application: scrolling windows, TCustomForm/TForm (top-level windows with the frame of their
// border style, modal showing, closing actions, the designer), TDataModule, TApplication (the message loop,
// exceptions, idle-time action updates, hints), TScreen, and the Application/Screen globals.
#include "platform/vcl/Controls.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class QEvent;
class TMainMenu;
class THintWindow;
class TCustomActionList;
class TBasicAction;
class TCustomForm;

QV_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp)
QV_SET(TBorderIcons, TBorderIcon)
QV_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
QV_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
        poMainFormCenter, poOwnerFormCenter)
QV_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)
QV_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)
QV_ENUM(TScrollBarKind, sbHorizontal, sbVertical)
QV_ENUM(TFormState, fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated)
QV_SET(TFormStates, TFormState)
QV_ENUM(TDefaultMonitor, dmDesktop, dmPrimary, dmMainForm, dmActiveForm)
QV_ENUM(TPrintScale, poNone, poProportional, poPrintToFit)

// Modal results.
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;
constexpr TModalResult mrAll = mrNo + 1;
constexpr TModalResult mrNoToAll = mrAll + 1;
constexpr TModalResult mrYesToAll = mrNoToAll + 1;

QV_EVENT(TCloseEvent, void(TObject *, TCloseAction &), "procedure(Sender: TObject; var Action: TCloseAction)")
QV_EVENT(TCloseQueryEvent, void(TObject *, bool &), "procedure(Sender: TObject; var CanClose: Boolean)")
QV_EVENT(TShortCutEvent, void(TMessage &, bool &), "procedure(var Msg: TWMKey; var Handled: Boolean)")
QV_EVENT(TIdleEvent, void(TObject *, bool &), "procedure(Sender: TObject; var Done: Boolean)")
QV_EVENT(TExceptionEvent, void(TObject *, Exception *), "procedure(Sender: TObject; E: Exception)")
QV_EVENT(THelpEvent, bool(Word, Integer, bool &),
         "function(Command: Word; Data: Integer; var CallHelp: Boolean): Boolean")
QV_EVENT(TShowHintEvent, void(QString &, bool &, void *),
         "procedure(var HintStr: string; var CanShow: Boolean; var HintInfo: THintInfo)")

// One of a scrolling window's two scroll bars (AutoScroll keeps its range at the extent of the children).
class TControlScrollBar : public TPersistent {
    QV_OBJECT(TControlScrollBar, TPersistent)
public:
    TControlScrollBar(TWinControl *Control = nullptr, TScrollBarKind Kind = sbHorizontal)
        : FControl(Control), FKind(Kind) {}
    void Assign(TPersistent *Source) override;
    TScrollBarKind Kind() const { return FKind; }
    Integer Increment() const { return FIncrement; }
    void SetIncrement(Integer v) { FIncrement = v; }
    Integer Margin() const { return FMargin; }
    void SetMargin(Integer v) { FMargin = v; }
    Integer Position() const { return FPosition; }
    void SetPosition(Integer v);
    Integer Range() const { return FRange; }
    void SetRange(Integer v);
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool v) { FSmooth = v; }
    bool Tracking() const { return FTracking; }
    void SetTracking(bool v) { FTracking = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    bool IsScrollBarVisible() const;
    Integer ScrollPos() const { return FVisible ? FPosition : 0; }
    // Called by the window on WM_HSCROLL/WM_VSCROLL.
    void ScrollMessage(TMessage &M);
    void Update();
    bool IsRangeStored() const { return !FAutoRange; }
    bool FAutoRange = false;
    Integer FCalcRange = 0;

private:
    TWinControl *FControl;
    TScrollBarKind FKind;
    Integer FIncrement = 8, FMargin = 0, FPosition = 0, FRange = 0;
    bool FSmooth = false, FTracking = false, FVisible = true;
};

class TScrollingWinControl : public TWinControl {
    QV_OBJECT(TScrollingWinControl, TWinControl)
public:
    explicit TScrollingWinControl(TComponent *AOwner);
    ~TScrollingWinControl() override;
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool v);
    TControlScrollBar *HorzScrollBar() const { return FHorzScrollBar.get(); }
    void SetHorzScrollBar(TControlScrollBar *v) { FHorzScrollBar->Assign(v); }
    TControlScrollBar *VertScrollBar() const { return FVertScrollBar.get(); }
    void SetVertScrollBar(TControlScrollBar *v) { FVertScrollBar->Assign(v); }
    void ScrollInView(TControl *AControl);
    void Dispatch(TMessage &Message) override;
    void AlignControls(TControl *AControl, TRect &Rect) override;
    // Moves the children by the change of a scroll position.
    void ScrollBy(Integer DeltaX, Integer DeltaY);
    // The ranges over all children.
    void UpdateScrollBars();
    // The ranges after one child moved, changed size or came: over all children only when that child was at the
    // edge and drew back from it.
    void UpdateScrollBarsFor(TControl *AControl);
    // A child left: the next change counts all children again.
    void ForgetScrollExtent() { FRangeKnown = false; }

protected:
    bool FAutoScroll = false;
    std::unique_ptr<TControlScrollBar> FHorzScrollBar, FVertScrollBar;
    bool FUpdatingScrollBars = false;

private:
    void ApplyScrollRanges(bool Always);
    // The children's extent as last counted (scroll positions added); FRangeKnown false until a count over all.
    bool FRangeKnown = false;
    Integer FExtentRight = 0, FExtentBottom = 0;
};

class TScrollBox : public TScrollingWinControl {
    QV_OBJECT(TScrollBox, TScrollingWinControl)
public:
    explicit TScrollBox(TComponent *AOwner);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    void CreateParams(TCreateParams &Params) override;

private:
    TBorderStyle FBorderStyle = bsSingle;
};

// ---------------------------------------------------------------------------------------------------------------
class TCustomForm : public TScrollingWinControl {
    QV_OBJECT(TCustomForm, TScrollingWinControl)
public:
    explicit TCustomForm(TComponent *AOwner);
    // A form without its form text (the class library's CreateNew).
    TCustomForm(TComponent *AOwner, Integer Dummy);
    ~TCustomForm() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Reads the form text registered for this form's class (if any), then OnCreate.
    static void RegisterFormResource(TClass FormClass, const QString &FormText);

    void Show();
    void Hide();
    void Close();
    TModalResult ShowModal();
    void Release();
    bool CloseQuery();
    void SetFocus() override;
    void FocusControl(TWinControl *Control);
    bool SetFocusedControl(TWinControl *Control);
    void DefocusControl(TWinControl *Control, bool Removing);
    void ControlRemoving(TWinControl *Control);
    void SendCancelMode(TControl *Sender);
    void MouseWheelHandler(TMessage &Message) override;
    bool IsShortCut(TMessage &Message) override;
    void SelectNext(TWinControl *CurControl, bool GoForward, bool CheckTabStop) {
        TWinControl::SelectNext(CurControl, GoForward, CheckTabStop);
    }
    void Print() {}

    TWinControl *ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl *Control);
    TWinControl *FocusedControl() const { return FFocusedControl; }
    bool Active() const { return FActive; }
    bool Modal() const { return FFormState.Contains(fsModal); }
    TFormStates FormState() const { return FFormState; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons v);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle v);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition v) { FPosition = v; }
    ::TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(::TWindowState v);
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool v) { FKeyPreview = v; }
    TMainMenu *Menu() const { return FMenu; }
    void SetMenu(TMainMenu *v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) override;
    Integer PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(Integer v) { FPixelsPerInch = v; }
    Integer TextHeight() const { return FTextHeight; }
    void SetTextHeight(Integer v) { FTextHeight = v; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool v) { FOldCreateOrder = v; }
    bool Scaled() const { return FScaled; }
    void SetScaled(bool v) { FScaled = v; }
    TDefaultMonitor DefaultMonitor() const { return FDefaultMonitor; }
    void SetDefaultMonitor(TDefaultMonitor v) { FDefaultMonitor = v; }
    TPrintScale PrintScale() const { return FPrintScale; }
    void SetPrintScale(TPrintScale v) { FPrintScale = v; }
    QString HelpFile() const { return FHelpFile; }
    void SetHelpFile(const QString &v) { FHelpFile = v; }
    TIcon *Icon() const { return FIcon.get(); }
    void SetIcon(TIcon *v);
    // The client size (written to form texts as ClientWidth/ClientHeight).
    void SetClientWidthProp(Integer v) { SetClientWidth(v); }
    void SetClientHeightProp(Integer v) { SetClientHeight(v); }
    Integer ClientWidthProp() const { return ClientWidth(); }
    Integer ClientHeightProp() const { return ClientHeight(); }

    // The form's canvas (valid during OnPaint; outside paint it draws on the exclusive-or overlay).
    TCanvas *Canvas();

    // The designer: set while the form is in design state; the form holds one reference.
    IDesignerHook *Designer() const { return FDesigner; }
    void SetDesigner(IDesignerHook *Value);

    // MDI. An MDI form's client window holds its child forms (their Left/Top count from it); the children are
    // listed topmost first.
    QWidget *ClientHandle() const;
    Integer MDIChildCount() const;
    TCustomForm *MDIChildren(Integer Index) const;
    TCustomForm *ActiveMDIChild() const;
    void Cascade();
    void Tile();
    void ArrangeIcons();
    void Next();
    void Previous();
    // The frame an MDI child's window has inside the client window (the form's Left/Top/Width/Height).
    QWidget *MDIFrame() const;
    void MDIFrameEvent(QEvent *e);

    // The window's shape (the splash screen): empty = rectangular.
    void SetWindowRegion(const QRegion &Region);
    // The frame the border style gives around the client area.
    QMargins FrameMargins() const;
    // Inside the frame: only the menu bar and the scroll bars.
    QMargins NonClientMargins() const override;
    bool IsFormSizeStored() const;
    bool IsClientSizeStored() const { return !IsFormSizeStored(); }
    QMargins FormNonClient() const { return FrameMargins(); }

    // Events.
    TNotifyEvent OnActivate, OnCreate, OnDeactivate, OnDestroy, OnHide, OnPaint, OnShow;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TShortCutEvent OnShortCut;
    THelpEvent OnHelp;

    TRect GetClientRect() const override;
    QPoint ClientOriginQ() const override;
    bool Showing() const override { return FShowing; }
    void Dispatch(TMessage &Message) override;
    void DefaultHandler(TMessage &Message) override;
    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
    void CreateParams(TCreateParams &Params) override;
    QWidget *CreateWidget(const TCreateParams &Params) override;
    void PaintWindow(QPainter *Painter, const QRect &Clip) override;
    void Loaded() override;
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void ValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName) override;
    // Form keys with KeyPreview (TWinControl::DoKeyDown calls these on the form).
    using TWinControl::DoKeyDown;
    // The form's answer for an event from its window (move/resize by the window manager, close box, activation).
    bool HandleWindowEvent(QWidget *W, QEvent *e);
    void UpdateActions();
    void UpdateShowing() override;

protected:
    virtual void Activate();
    virtual void Deactivate();
    virtual void DoClose(TCloseAction &Action);
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoHide();
    virtual void DoShow();
    virtual void Paint();
    void ApplyBoundsToWindow() override;
    void ApplyParamsToWidget(QWidget *W, const TCreateParams &Params) override;
    void SetNativeText(const QString &v) override;
    QString NativeText() const override { return FText; }
    void CMShowingChanged(TMessage &M) override;
    void SetActive(bool Value);
    void CloseModal();
    void PlaceOnScreen();
    bool IsMDIChildWindow() const;
    void MDIActivated(QWidget *Frame);
    void AlignControls(TControl *AControl, TRect &Rect) override;
    void DestroyWnd() override;
    std::vector<TCustomForm *> MDIChildList() const;

    TWinControl *FActiveControl = nullptr;
    TWinControl *FFocusedControl = nullptr;
    TWinControl *FLastActiveControl = nullptr;
    bool FActive = false;
    TFormStates FFormState;
    TModalResult FModalResult = mrNone;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TFormStyle FFormStyle = fsNormal;
    TPosition FPosition = poDesigned;
    ::TWindowState FWindowState = wsNormal;
    bool FKeyPreview = false;
    TMainMenu *FMenu = nullptr;
    Integer FPixelsPerInch = 96;
    Integer FTextHeight = 13;
    bool FOldCreateOrder = false;
    bool FScaled = true;
    TDefaultMonitor FDefaultMonitor = dmActiveForm;
    TPrintScale FPrintScale = poProportional;
    QString FHelpFile;
    std::unique_ptr<TIcon> FIcon;
    std::unique_ptr<TCanvas> FCanvas;
    IDesignerHook *FDesigner = nullptr;
    QRegion FRegion;
    bool FReleasing = false;
    bool FPlaced = false;
    bool FApplyingGeometry = false;
    QPointer<QWidget> FClientArea; // QMdiArea of an MDI form
    QPointer<QWidget> FMDIFrame;   // QMdiSubWindow of an MDI child
    QPointer<QWidget> FActiveMDIFrame;
};

class TForm : public TCustomForm {
    QV_OBJECT(TForm, TCustomForm)
public:
    explicit TForm(TComponent *AOwner) : TCustomForm(AOwner) {}
    TForm(TComponent *AOwner, Integer Dummy) : TCustomForm(AOwner, Dummy) {}
};

// ---------------------------------------------------------------------------------------------------------------
class TDataModule : public TComponent {
    QV_OBJECT(TDataModule, TComponent)
public:
    explicit TDataModule(TComponent *AOwner);
    TDataModule(TComponent *AOwner, Integer Dummy);
    ~TDataModule() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void DefineProperties(TFiler *Filer) override;

    // The design-time size of the module's host window (Width in x, Height in y).
    TPoint DesignSize() const { return FDesignSize; }
    void SetDesignSize(TPoint v) { FDesignSize = v; }
    TPoint DesignOffset() const { return FDesignOffset; }
    void SetDesignOffset(TPoint v) { FDesignOffset = v; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool v) { FOldCreateOrder = v; }

    TNotifyEvent OnCreate, OnDestroy;

protected:
    virtual void DoCreate();
    virtual void DoDestroy();

private:
    TPoint FDesignSize{0, 0};
    TPoint FDesignOffset{0, 0};
    bool FOldCreateOrder = false;
};

// ---------------------------------------------------------------------------------------------------------------
// A windowed control is going away: the screen drops its reference to it (its active control).
void ScreenForgetControl(TWinControl *C);

class TScreen : public TComponent {
    QV_OBJECT(TScreen, TComponent)
public:
    explicit TScreen(TComponent *AOwner = nullptr);
    ~TScreen() override;

    Integer FormCount() const { return Integer(FForms.size()); }
    TCustomForm *Forms(Integer Index) const { return FForms.at(size_t(Index)); }
    Integer CustomFormCount() const { return FormCount(); }
    TCustomForm *CustomForms(Integer Index) const { return Forms(Index); }
    Integer DataModuleCount() const { return Integer(FDataModules.size()); }
    TDataModule *DataModules(Integer Index) const { return FDataModules.at(size_t(Index)); }
    TCustomForm *ActiveForm() const { return FActiveForm; }
    TCustomForm *ActiveCustomForm() const { return FActiveForm; }
    TWinControl *ActiveControl() const { return FActiveControl; }
    Integer Width() const;
    Integer Height() const;
    Integer PixelsPerInch() const { return 96; }
    TRect WorkAreaRect() const;
    Integer WorkAreaLeft() const { return WorkAreaRect().Left; }
    Integer WorkAreaTop() const { return WorkAreaRect().Top; }
    Integer WorkAreaWidth() const { return WorkAreaRect().Width(); }
    Integer WorkAreaHeight() const { return WorkAreaRect().Height(); }
    Integer DesktopWidth() const { return Width(); }
    Integer DesktopHeight() const { return Height(); }
    // The font families installed (sorted).
    TStrings *Fonts();
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor v);
    // Cursors registered by number (Cursors[n] := ...); the built-in ones map to Qt's.
    QCursor *CustomCursor(TCursor Index);
    void SetCursors(TCursor Index, const QCursor &Cursor);
    // A 32 x 32 picture of the cursor (drawn by us for the built-in ones, taken from a registered cursor's pixmap);
    // nil when the screen has no picture for it.
    TGraphic *CursorImage(TCursor Index);
    // The input methods installed: none are offered here, so the list is empty.
    TStrings *Imes();
    TFont *HintFont() const { return FHintFont.get(); }
    TFont *MenuFont() const { return FMenuFont.get(); }
    TFont *IconFont() const { return FIconFont.get(); }

    TNotifyEvent OnActiveControlChange, OnActiveFormChange;

    // The forms list is kept by the forms themselves.
    void AddForm(TCustomForm *F);
    void RemoveForm(TCustomForm *F);
    void AddDataModule(TDataModule *D);
    void RemoveDataModule(TDataModule *D);
    void SetActiveForm(TCustomForm *F);
    void SetActiveControl(TWinControl *C);

private:
    friend void ScreenForgetControl(TWinControl *C);
    std::vector<TCustomForm *> FForms;
    std::vector<TDataModule *> FDataModules;
    TCustomForm *FActiveForm = nullptr;
    TWinControl *FActiveControl = nullptr;
    TCursor FCursor = 0;
    std::unique_ptr<TStringList> FFonts;
    std::vector<std::pair<TCursor, QCursor>> FCursors;
    std::vector<std::pair<TCursor, std::unique_ptr<TGraphic>>> FCursorImages;
    std::unique_ptr<TStringList> FImes;
    std::unique_ptr<TFont> FHintFont, FMenuFont, FIconFont;
};

// ---------------------------------------------------------------------------------------------------------------
class TApplication : public TComponent {
    QV_OBJECT(TApplication, TComponent)
public:
    explicit TApplication(TComponent *AOwner = nullptr);
    ~TApplication() override;

    void Initialize();
    // Creates a form of the class and stores it in Reference; the first form made this way becomes MainForm.
    template <class F> void CreateForm(F *&Reference) {
        Reference = nullptr;
        TComponent *c = NewComponent(F::ClassInfo(), this);
        Reference = static_cast<F *>(c);
        FormCreated(Reference);
    }
    void CreateForm(TClass FormClass, TComponent **Reference);
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    void ProcessMessages();
    void HandleMessage();
    void HandleException(Exception *E);
    void HandleException(TObject *Sender, Exception *E);
    void ShowException(Exception *E);
    Integer MessageBox(const QString &Text, const QString &Caption, Cardinal Flags = MB_OK);
    void BringToFront();
    void Minimize();
    void Restore();
    void CancelHint();
    void ActivateHint(TPoint CursorPos);
    void HideHint();
    bool ExecuteAction(TBasicAction *Action);
    bool UpdateAction(TBasicAction *Action);
    void DoIdle();
    // The hint machinery follows the mouse through the controls' WM_MOUSEMOVE.
    void HintMouseMessage(TControl *Control, TMessage &Message);
    void ModalStarted() { ++FModalLevel; }
    void ModalFinished() { --FModalLevel; }
    Integer ModalLevel() const { return FModalLevel; }

    TCustomForm *MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm *F) { FMainForm = F; }
    QString Title() const;
    void SetTitle(const QString &v) { FTitle = v; }
    QString ExeName() const;
    QString Hint() const { return FHint; }
    void SetHint(const QString &v);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool v) { FShowHint = v; }
    Integer HintPause() const { return FHintPause; }
    void SetHintPause(Integer v) { FHintPause = v; }
    Integer HintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(Integer v) { FHintHidePause = v; }
    Integer HintShortPause() const { return FHintShortPause; }
    TColor HintColor() const { return FHintColor; }
    void SetHintColor(TColor v) { FHintColor = v; }
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool v) { FShowMainForm = v; }
    bool Active() const;
    HWND Handle() const { return nullptr; }
    QString HelpFile() const { return FHelpFile; }
    void SetHelpFile(const QString &v) { FHelpFile = v; }
    bool Minimized() const { return FMinimized; }

    TNotifyEvent OnActivate, OnDeactivate, OnHint, OnMinimize, OnRestore;
    TIdleEvent OnIdle;
    TExceptionEvent OnException;
    TShortCutEvent OnShortCut;
    TShowHintEvent OnShowHint;
    THelpEvent OnHelp;

    // Forms freed by Release wait here until the messages that are running return.
    void DeferFree(TCustomForm *F);
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void FormCreated(TComponent *F);
    void FreeReleased();
    TCustomForm *FMainForm = nullptr;
    QString FTitle;
    QString FHint;
    bool FTerminated = false;
    bool FShowHint = true;
    bool FShowMainForm = true;
    bool FMinimized = false;
    bool FHandling = false;
    Integer FHintPause = 500, FHintHidePause = 2500, FHintShortPause = 50;
    TColor FHintColor = clInfoBk;
    QString FHelpFile;
    Integer FModalLevel = 0;
    std::vector<TCustomForm *> FReleased;
    TControl *FHintControl = nullptr;
    THintWindow *FHintWindow = nullptr;
    QObject *FHintTimer = nullptr;
    bool FIdleHooked = false;
};

// The program's application and screen; made on first use (the Qt application with them).
struct TApplicationRef {
    TApplication *operator->() const;
    operator TApplication *() const;
};
struct TScreenRef {
    TScreen *operator->() const;
    operator TScreen *() const;
};
extern TApplicationRef Application;
extern TScreenRef Screen;

// Reads a form text into an existing root (its properties and components); writes a root as form text.
void ReadComponentResFromText(const QString &Text, TComponent *Root);
QString WriteComponentResToText(TComponent *Root);

// The Qt application, made on first need with the process's arguments.
void EnsureQtApplication();
bool QtApplicationIsHeadless();

namespace QtBridge {
bool FormEvent(TCustomForm *F, QWidget *W, QEvent *e);
}
