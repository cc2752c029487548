#pragma once
// FormDesignr: the run-time form designer.
//  - TFormDesigner: the component the IDE drives: the list of designed modules, the grid and guide-line settings,
//    the armed palette class, the active root, the edit commands (sent as DSM_* messages to the root's hook), the
//    form text of a module (save and load) and the events through which the designer tells the IDE what happened.
//  - TDesignerHook: the designer of one designed form (or of a data module's host form). Every message of the form
//    and its controls passes its RouteMessage first; it turns input into selection, moves, resizes and insertions.
//  - TDesignerSelections, the proxies of non-visual components (TNonVisual with its name label TDesLabel) and the
//    link to the object inspector (IDesignerInspector).
#include "designer/DesignForm.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <QString>

#include <memory>
#include <vector>

class TFormDesigner;
class TDesignerHook;
class TDesLabel;

// Designer command messages (Sender and parameters: see TFormDesigner's commands and TDesignerHook::RouteMessage).
constexpr Cardinal DSM_SELECTCOMPONENT = 10000;
constexpr Cardinal DSM_COPY = 10001;
constexpr Cardinal DSM_CUT = 10002;
constexpr Cardinal DSM_PASTE = 10003;
constexpr Cardinal DSM_REDRAWHANDLES = 10004;
constexpr Cardinal DSM_CANPASTE = 10005;
constexpr Cardinal DSM_DELETE = 10006;
constexpr Cardinal DSM_ALIGN = 10007;
constexpr Cardinal DSM_BRINGTOFRONT = 10008;
constexpr Cardinal DSM_SENDTOBACK = 10009;
constexpr Cardinal DSM_GETMODIFIED = 10010;
constexpr Cardinal DSM_SETMODIFIED = 10011;
constexpr Cardinal DSM_GETROOT = 10012;
constexpr Cardinal DSM_COMPONENTRENAMED = 10013;

// Alignment codes of DSM_ALIGN.
enum TDesignAlign {
    daLefts = 0, daTops, daHCenters, daVCenters, daRights, daBottoms, daHSpaceEqually, daVSpaceEqually, daHSpan,
    daVSpan
};

QV_ENUM(TGrabHandle, ghNone, ghBottom, ghRight, ghBottomRight, ghTop, ghLeft, ghTopLeft, ghTopRight, ghBottomLeft)

QV_EVENT(TOnGetImage, void(TComponent *, TBitmap *&), "procedure(Source: TComponent; var Bmp: TBitmap)")
QV_EVENT(TLbuttonDblclk, void(TComponent *, TComponent *), "procedure(Owner: TComponent; Sender: TComponent)")
QV_EVENT(TValidateRename, void(TComponent *, const QString &, const QString &),
         "procedure(AComponent: TComponent; const CurName: string; const NewName: string)")
QV_EVENT(TIsObjNameExist, bool(QString), "function(AName: string): Boolean")

// The object inspector as the designer sees it: the three calls it makes. The inspector component implements it.
class IDesignerInspector {
public:
    virtual ~IDesignerInspector() = default;
    // The component behind the link (the designer asks for its destruction notice).
    virtual TComponent *InspectorComponent() = 0;
    // Inspect these objects (nil: nothing).
    virtual void SetSelection(const TSelectionList &Selection) = 0;
    // Repaint the value of the row named Name, when it is in view.
    virtual void RefreshProperty(const QString &Name) = 0;
    // The designer links itself (nil: unlinks).
    virtual void SetDesigner(TFormDesigner *Designer) = 0;
};

// ---------------------------------------------------------------------------------------------------------------
class TDesignerSelections : public IDesignerSelections {
public:
    TDesignerSelections() = default;
    explicit TDesignerSelections(const IDesignerSelections *Other);
    Integer Add(TPersistent *Item) override;
    bool SameAs(const IDesignerSelections *Other) const override;
    TPersistent *Items(Integer Index) const override;
    Integer Count() const override { return Integer(FItems.size()); }
    void Forget(TPersistent *Item) override;
    bool Contains(const TPersistent *Item) const;

private:
    std::vector<TPersistent *> FItems;
};

// A copy of Other (Add of each item in order).
TSelectionList CopySelectionList(const TSelectionList &Other);
TSelectionList SelectionOf(TPersistent *Item);

// ---------------------------------------------------------------------------------------------------------------
// Designed event values: Code is DesignMethodStubCode(), Data points at the handler's name. Names are interned: one
// immutable cell per distinct name that lives as long as the program, so method values copy, replace and go away
// without any release, and nothing can be freed twice.
TMethod DesignMethod(const QString &HandlerName);
// The handler name of a designed method value ("" for none or for a method that is not a designed one).
QString DesignMethodName(const TMethod &Method);

// ---------------------------------------------------------------------------------------------------------------
class TFormDesigner : public TComponent {
    QV_OBJECT(TFormDesigner, TComponent)
public:
    explicit TFormDesigner(TComponent *AOwner);
    ~TFormDesigner() override;

    // Settings.
    IDesignerInspector *Inspector() const { return FInspector; }
    void SetInspector(IDesignerInspector *Value);
    Integer GridStep() const { return FGridStep; }
    void SetGridStep(Integer Value);
    TColor GridColor() const { return FGridColor; }
    void SetGridColor(TColor Value);
    bool DrawGrid() const { return FDrawGrid; }
    void SetDrawGrid(bool Value);
    bool RestrictLines() const { return FRestrictLines; }
    void SetRestrictLines(bool Value) { FRestrictLines = Value; }
    TColor RestrictLinesColor() const { return FRestrictLinesColor; }
    void SetRestrictLinesColor(TColor Value) { FRestrictLinesColor = Value; }

    // Events, in declaration order.
    TMouseEvent OnRButtonUp;
    TCloseEvent OnCloseDesForm;
    TNotifyEvent OnDestroyDesForm;
    TOnGetImage OnGetImage;
    TLbuttonDblclk OnLButtonDblClk;
    TNotifyEvent OnSetRootForm;
    TNotifyEvent OnActiveatDesForm;
    TKeyEvent OnDesFormKeyDown;
    TNotifyEvent AfterAddComponent;
    TIsObjNameExist IsObjNameExist;
    TNotifyEvent OnDestroyDesignObject;
    TValidateRename OnValidateRename;
    TValidateRename AfterSetComponentName;
    TDragOverEvent OnDesignDragOver;
    TDragDropEvent OnDesignDragDrop;

    // The designed form whose hook receives the commands; nil when none.
    TCustomForm *ActiveRoot() const { return FActiveRoot; }
    void SetActiveRoot(TCustomForm *Control);
    // The class the next left click on a designed form creates; nil in selection mode.
    TClass InsertClass = nullptr;

    // Modules: designed forms (TDesForm) and data modules (their host forms are not listed). Not owned.
    const std::vector<TComponent *> &Modules() const { return FModules; }
    TDesForm *NewForm(TComponent *Application);
    TDesForm *CreateDesForm(TComponent *Application);
    void NewDataModule(TComponent *Application, TDesForm *&Form, TDataModule *&Module, Integer Left, Integer Top,
                       Integer Width, Integer Height);
    TDesForm *CreateModuleForm(TComponent *Application, TDataModule *Module);
    void ShowDesForm(TCustomForm *Form);
    void RemoveModule(TComponent *Component);
    QString UniqueModuleName(const QString &BaseName, TComponent *Application);

    // Form text of a module.
    void SaveModuleText(TComponent *Root, QString &Text);
    void LoadModuleText(const QString &Text, TComponent *Root);
    void LoadModule(TComponent *Application, TDesForm *&Form, const QString &Text, TDataModule *&Module);
    void LoadDataModule(TComponent *Application, TDataModule *&Module, const QString &Text);
    // The root name taken from line 1 of the text last read.
    QString RootName() const { return FRootName; }

    void RedrawDesForms();
    void DoGetImage(TComponent *Component, TBitmap *Bitmap);

    // Modified state of a designed form.
    void SetModified(TCustomForm *Form, bool Value);
    bool IsModified(TCustomForm *Form);
    void MarkModified();

    // Commands to the active root's hook.
    void FocusComponent(TComponent *Component);
    void CopySelection();
    void CutSelection();
    void PasteSelection();
    void DeleteSelection();
    void AlignSelection(Integer Code);
    void BringSelectionToFront();
    void SendSelectionToBack();
    bool ComponentSelected();
    bool ClipboardHasComponents();

    // The hook of a designed form (nil when it has none of ours).
    static TDesignerHook *HookOf(TCustomForm *Form);

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TDesignerHook *NewHook();
    void AddModule(TComponent *Module);
    bool SendToRoot(Cardinal Msg, TComponent *Sender, WPARAM WParam = 0);

    IDesignerInspector *FInspector = nullptr;
    TComponent *FInspectorComponent = nullptr;
    Integer FGridStep = 4;
    TColor FGridColor = clBlack;
    bool FDrawGrid = true;
    bool FRestrictLines = true;
    TColor FRestrictLinesColor = clBlue;
    TCustomForm *FActiveRoot = nullptr;
    std::vector<TComponent *> FModules;
    QString FRootName;
};

// ---------------------------------------------------------------------------------------------------------------
// The proxy of one non-visual component on a designed form: 32 x 32 with the palette image, its name label below.
class TNonVisual : public TCustomControl {
    QV_OBJECT(TNonVisual, TCustomControl)
public:
    explicit TNonVisual(TComponent *AOwner);
    ~TNonVisual() override;
    TComponent *Component() const { return FComponent; }
    void SetComponent(TComponent *Value);
    TBitmap *Bitmap() const { return FBitmap.get(); }
    TDesLabel *Label() const { return FLabel; }
    void PlaceLabel();
    void SetParent(TWinControl *AParent) override;
    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
    void CreateParams(TCreateParams &Params) override;
    void Dispatch(TMessage &Message) override;
    void AfterConstruction() override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void Paint() override;

private:
    void CreateLabel();
    TComponent *FComponent = nullptr;
    TDesLabel *FLabel = nullptr;
    std::unique_ptr<TBitmap> FBitmap;
};

// The proxy's name label: centred under the proxy, 34 pixels below its top edge, as wide as its text.
class TDesLabel : public TBoundLabel {
    QV_OBJECT(TDesLabel, TBoundLabel)
public:
    explicit TDesLabel(TComponent *AOwner);
    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
    TNonVisual *Proxy() const;
};

// The proxy among Root's components (or its proxies' owners) standing for Component; nil when none.
TNonVisual *FindProxyOf(TWinControl *Form, TComponent *Component);

// ---------------------------------------------------------------------------------------------------------------
// The designer of one designed form. Created by TFormDesigner, attached to its form (which holds it by reference)
// and freed with the form's last reference. Fields keep the designer's names; the IDE and the tests read them.
class TDesignerHook : public IDesignerHook {
public:
    TDesignerHook();
    ~TDesignerHook() override;

    // IDesignerHook.
    void SetModifiedFlag() override { FModified = true; }
    void ComponentRemoved(TComponent *AnObject, TOperation Operation) override;
    TCustomForm *GetHookedForm() override { return FDesignedForm; }
    void SetHookedForm(TCustomForm *Value) override;
    bool CurrentIsControl() override { return FCurrentControl != nullptr; }
    void SetCurrentIsControl(bool) override {}
    bool RouteMessage(TControl *Sender, TMessage &Message) override;
    void PaintDesignGrid() override;
    void PaintDesignMenu() override {}
    void CheckRename(TComponent *AComponent, const QString &CurName, const QString &NewName) override;
    QString MakeUniqueName(const QString &BaseName) override;
    TComponent *CurrentComponent() override;

    void SetDataModule(TDataModule *Module);
    void SetLinks(IDesignerInspector *Inspector, TFormDesigner *Designer);
    void SetCurrentControl(TControl *Control);
    bool IsSelected(TControl *Control) const;
    void DropSelection();

    // Proxies and the clipboard.
    void CreateProxies();
    void RestoreProxies();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    // Selection, handles, alignment, keys.
    TGrabHandle HandleAtPoint();
    TRect FormBoundsOf(TControl *Control) const;
    void DrawHandles(TControl *Control, TRect Rect);
    void ShowHandles();
    void EraseHandles();
    void EraseHandlesAt(TWinControl *Window, const TRect &Rect);
    void DrawDragOutline(TRect Rect);
    void DrawBandRect(const TRect &Rect);
    TPoint SnapPoint(TControl *Control);
    void BuildGridPattern();
    void AlignControls(Integer Code);
    void NudgeSelection(Integer DX, Integer DY, Integer DW, Integer DH);
    void DeleteSelected();
    void RefreshBoundsRows();

    // The mouse.
    void InsertArmedComponent(TControl *Sender);
    void DragStep();
    void UpdateDragHint(Integer DX, Integer DY);
    void SelectNextControl(bool Backward);
    void SelectInRect(const TRect &Rect);
    void HintTimerFired();

    TCustomForm *FDesignedForm = nullptr;
    TDataModule *FDataModule = nullptr;
    TControl *FCurrentControl = nullptr;
    bool FModified = false;
    IDesignerInspector *FLinkedInspector = nullptr;
    std::vector<TRect> FDragRects;
    TSelectionList FSelection;
    TWinControl *FBandContainer = nullptr;
    THintWindow *FHoverHint = nullptr;
    TPoint FMousePoint;
    TPoint FLastSnap;
    TRect FDragRect;
    bool FMoveDrag = false;
    bool FBanding = false;
    TGrabHandle FSizeHandle = ghNone;
    TRect FHandleRect;
    bool FHandlesHidden = true;
    std::unique_ptr<TBitmap> FGridBitmap;
    TColor FGridFormColor = clNone;
    Integer FGridVertPos = 0, FGridHorzPos = 0;
    Integer FGridBuiltStep = 0;
    TColor FGridBuiltColor = clNone;
    bool FGridBuiltDraw = false;
    bool FGridBuilt = false;
    TTimer *FHintTimer = nullptr;
    TControl *FPendingHintControl = nullptr;
    std::unique_ptr<TBitmap> FHandleBitmap;
    TFormDesigner *FFormDesigner = nullptr;
    bool FProxiesLocked = true;
    // What DeleteSelected has yet to free (whatever goes meanwhile leaves it).
    std::vector<TComponent *> *FDeleting = nullptr;

    // The state the hook's parts share.
    bool Dragging() const { return FMoveDrag || FBanding || FSizeHandle != ghNone; }
    Integer Step() const;
    void HideHint();
    void Watch(TComponent *Component);
    void Forget(TComponent *Component);
    // The message handlers of the routing table, by part.
    bool KeyDown(TControl *Sender, TMessage &Message);
    // The designer commands (DSM_*); Sender is a component, not necessarily a control.
    bool DesignerCommand(TComponent *Sender, TMessage &Message);
    bool WindowPosChanging(TControl *Sender, TMessage &Message);
    bool WindowPosChanged(TControl *Sender, TMessage &Message);
    bool CloseForm();
    void Activate(TControl *Sender, TMessage &Message);
    bool HandleDrag(TControl *Sender, TMessage &Message);
    void EndDragWithoutApplying();
    bool AskDesignHitTest(TControl *Sender, TMessage &Message);
    void LButtonDown(TControl *Sender, TMessage &Message, bool &Consumed);
    bool NCLButtonDown(TControl *Sender);
    bool LButtonUp(TControl *Sender, TMessage &Message);
    bool SetCursor();
    void ShowDragHint(const QString &Text, TPoint FormPoint);
    void ConfineCursorTo(TWinControl *Container);
    void ReleaseCursor();
    void ApplyBounds(TControl *Control, const TRect &R);
    void RepaintInParent(TControl *Control, const TRect &R);
    QImage HandleImage(bool Multi);
    void Hover(TControl *Sender);
    bool RouteMouse(TControl *Sender, TMessage &Message, bool &Consumed);

private:
    class TWatcher;
    TWatcher *FWatcher = nullptr;
    TComponent *FInspectorComponent = nullptr;
    // One canvas on the overlay of the window drawn in last: the drawings of one event show in one repaint.
    std::unique_ptr<TCanvas> FOverlayCanvas;
    TWinControl *FOverlayOf = nullptr;
    bool FOverlayScheduled = false;
    // The bounds of the siblings the guide lines line up with, taken once per drag (they do not move meanwhile).
    std::vector<TRect> FGuideBounds;
    TWinControl *FGuideParent = nullptr;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);

public:
    TCanvas *OverlayCanvas(TWinControl *Window);
    // Ends the drawing on the overlay and lets its window show it.
    void FinishOverlay();
    void ForgetGuides() { FGuideParent = nullptr; FGuideBounds.clear(); }
};
