// The form designer controller, the selection list, designed method values, and the proxies of non-visual
// components with their name labels.
#include "designer/FormDesignr.h"

#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/WinApi.h"

#include <QFontMetrics>

#include <set>

// ---------------------------------------------------------------------------------------------------------------
// Selection lists.

TDesignerSelections::TDesignerSelections(const IDesignerSelections *Other) {
    if (Other)
        for (Integer i = 0; i < Other->Count(); ++i)
            Add(Other->Items(i));
}

// Works as a toggle for multiple selection. With {A, B, C}, Add(B) leaves {A, C} and returns -1;
// Add(D) then returns 2.
Integer TDesignerSelections::Add(TPersistent *Item) {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it != FItems.end() && FItems.size() > 1) {
        Integer index = Integer(it - FItems.begin());
        FItems.erase(it);
        return -index;
    }
    FItems.push_back(Item);
    return Integer(FItems.size()) - 1;
}

// Order counts: {A, B} and {B, A} differ. A null list differs from every list, even an empty one.
bool TDesignerSelections::SameAs(const IDesignerSelections *Other) const {
    if (!Other || Other->Count() != Count())
        return false;
    for (Integer i = 0; i < Count(); ++i)
        if (Other->Items(i) != FItems[size_t(i)])
            return false;
    return true;
}

// An index outside 0 to Count() - 1 raises a list error instead of returning null.
TPersistent *TDesignerSelections::Items(Integer Index) const {
    if (Index < 0 || Index >= Count())
        TList::Error(QStringLiteral("List index out of bounds (%d)"), Index);
    return FItems[size_t(Index)];
}

// Compares pointers only, so it works for an item already being destroyed; an item not in the list
// is ignored.
void TDesignerSelections::Forget(TPersistent *Item) { std::erase(FItems, Item); }

bool TDesignerSelections::Contains(const TPersistent *Item) const {
    return std::find(FItems.begin(), FItems.end(), Item) != FItems.end();
}

TSelectionList NewSelectionList() { return std::make_shared<TDesignerSelections>(); }

// The copy has its own list but points to the same items. A null Other gives an empty list.
TSelectionList CopySelectionList(const TSelectionList &Other) {
    return std::make_shared<TDesignerSelections>(Other.get());
}

TSelectionList SelectionOf(TPersistent *Item) {
    TSelectionList list = NewSelectionList();
    list->Add(Item);
    return list;
}

// ---------------------------------------------------------------------------------------------------------------
// Designed method values.

namespace {
const QString *InternName(const QString &Name) {
    // Node-based: a cell never moves and is never freed.
    static std::set<QString> names;
    // Equal names share one cell, so two method values for the same handler have equal Data
    // pointers as well as equal Code.
    return &*names.insert(Name).first;
}
} // namespace

// A designed method is a pair: the stub address marks it as one of ours, and Data points to the
// interned handler name. The const_cast only fits the type of Data; the cell is a set key and must
// not be written through it.
TMethod DesignMethod(const QString &HandlerName) {
    TMethod m;
    m.Code = DesignMethodStubCode();
    m.Data = const_cast<QString *>(InternName(HandlerName));
    return m;
}

QString DesignMethodName(const TMethod &Method) {
    // Only our own values carry a name cell; any other Data belongs to someone else.
    if (Method.Code != DesignMethodStubCode() || !Method.Data)
        return QString();
    return *static_cast<const QString *>(Method.Data);
}

// ---------------------------------------------------------------------------------------------------------------
// TFormDesigner.

QV_PUBLISHED(TFormDesigner) {
    P.Int("GridStep", &TFormDesigner::GridStep, &TFormDesigner::SetGridStep, 4);
    P.Ord("GridColor", TypeInfo_TColor(), &TFormDesigner::GridColor, &TFormDesigner::SetGridColor, clBlack);
    P.Bool("DrawGrid", &TFormDesigner::DrawGrid, &TFormDesigner::SetDrawGrid, true);
    P.Bool("RestrictLines", &TFormDesigner::RestrictLines, &TFormDesigner::SetRestrictLines, true);
    P.Ord("RestrictLinesColor", TypeInfo_TColor(), &TFormDesigner::RestrictLinesColor,
          &TFormDesigner::SetRestrictLinesColor, clBlue);
    // Published names are what form files and the inspector use to find an event, so renaming one,
    // however it is spelled, breaks forms already saved with it.
    P.Event("OnRButtonUp", &TFormDesigner::OnRButtonUp);
    P.Event("OnCloseDesForm", &TFormDesigner::OnCloseDesForm);
    P.Event("OnDestroyDesForm", &TFormDesigner::OnDestroyDesForm);
    P.Event("OnGetImage", &TFormDesigner::OnGetImage);
    P.Event("OnLButtonDblClk", &TFormDesigner::OnLButtonDblClk);
    P.Event("OnSetRootForm", &TFormDesigner::OnSetRootForm);
    P.Event("OnActiveatDesForm", &TFormDesigner::OnActiveatDesForm);
    P.Event("OnDesFormKeyDown", &TFormDesigner::OnDesFormKeyDown);
    P.Event("AfterAddComponent", &TFormDesigner::AfterAddComponent);
    P.Event("IsObjNameExist", &TFormDesigner::IsObjNameExist);
    P.Event("OnDestroyDesignObject", &TFormDesigner::OnDestroyDesignObject);
    P.Event("OnValidateRename", &TFormDesigner::OnValidateRename);
    P.Event("AfterSetComponentName", &TFormDesigner::AfterSetComponentName);
    P.Event("OnDesignDragOver", &TFormDesigner::OnDesignDragOver);
    P.Event("OnDesignDragDrop", &TFormDesigner::OnDesignDragDrop);
}

// The call is made for its side effect: the clipboard format is registered as soon as a designer
// exists.
TFormDesigner::TFormDesigner(TComponent *AOwner) : TComponent(AOwner) { ComponentsClipboardFormat(); }

TFormDesigner::~TFormDesigner() {
    // Emptied first, so a removal that reaches RemoveModule during teardown finds no entry and
    // raises no OnDestroyDesignObject.
    FModules.clear();
    // The inspector holds a pointer back to this designer and must drop it before the designer is
    // gone.
    if (FInspector)
        FInspector->SetDesigner(nullptr);
    FInspector = nullptr;
}

// The inspector is held twice: as an interface for calls, and as a component whose destruction can
// be noticed. The old one is released completely before the new one is stored, and the new one is
// told about this designer last, when both fields already agree.
void TFormDesigner::SetInspector(IDesignerInspector *Value) {
    if (Value == FInspector)
        return;
    if (FInspector)
        FInspector->SetDesigner(nullptr);
    if (FInspectorComponent)
        FInspectorComponent->RemoveFreeNotification(this);
    FInspector = Value;
    FInspectorComponent = Value ? Value->InspectorComponent() : nullptr;
    if (FInspectorComponent)
        FInspectorComponent->FreeNotification(this);
    if (FInspector)
        FInspector->SetDesigner(this);
}

void TFormDesigner::SetGridStep(Integer Value) {
    // The step is limited to 1 through 20 before the comparison, so 0 becomes 1 and 35 becomes 20.
    // Setting 35 when the step is already 20 therefore causes no redraw.
    if (Value <= 0)
        Value = 1;
    else if (Value > 20)
        Value = 20;
    if (Value == FGridStep)
        return;
    FGridStep = Value;
    RedrawDesForms();
}

void TFormDesigner::SetGridColor(TColor Value) {
    if (Value == FGridColor)
        return;
    FGridColor = Value;
    RedrawDesForms();
}

void TFormDesigner::SetDrawGrid(bool Value) {
    if (Value == FDrawGrid)
        return;
    FDrawGrid = Value;
    RedrawDesForms();
}

void TFormDesigner::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The inspector is being destroyed, so its pointers are simply cleared; calling SetDesigner on
    // it now would reach a half-destroyed object.
    if (FInspectorComponent && AComponent == FInspectorComponent) {
        FInspector = nullptr;
        FInspectorComponent = nullptr;
        return;
    }
    if (AComponent == FActiveRoot)
        FActiveRoot = nullptr;
    // Pointer comparison: the component may be past its derived part already.
    RemoveModule(AComponent);
}

// The hook gets the inspector set at this moment. Until AttachHook gives it to a form, the caller
// is responsible for it.
TDesignerHook *TFormDesigner::NewHook() {
    auto *hook = new TDesignerHook;
    hook->SetLinks(FInspector, this);
    return hook;
}

// Null for a null form, a form without a designer, or one whose designer is some other class.
TDesignerHook *TFormDesigner::HookOf(TCustomForm *Form) {
    return Form ? dynamic_cast<TDesignerHook *>(Form->Designer()) : nullptr;
}

// The list holds plain pointers. The free notification is what gets an entry removed when its
// module is destroyed from elsewhere.
void TFormDesigner::AddModule(TComponent *Module) {
    FModules.push_back(Module);
    Module->FreeNotification(this);
}

// The form is listed at once but is not yet in design state; the callers attach a hook.
TDesForm *TFormDesigner::CreateDesForm(TComponent *Application) {
    TDesForm *form = Construct<TDesForm>(Application);
    form->SetAutoScroll(true);
    AddModule(form);
    return form;
}

TDesForm *TFormDesigner::NewForm(TComponent *Application) {
    TDesForm *form = CreateDesForm(Application);
    TDesignerHook *hook = NewHook();
    QString name = UniqueModuleName(QStringLiteral("Form"), Application);
    form->SetName(name);
    form->SetCaption(name);
    // AttachHook tells the hook which form it serves, so it has to come before CreateProxies.
    form->AttachHook(hook);
    hook->CreateProxies();
    return form;
}

void TFormDesigner::NewDataModule(TComponent *Application, TDesForm *&Form, TDataModule *&Module, Integer Left,
                                  Integer Top, Integer Width, Integer Height) {
    Module = Construct<TDataModule>(Application, 0);
    Module->SetName(UniqueModuleName(QStringLiteral("DataModule"), Application));
    // Position and size are stored on the module itself; CreateModuleForm reads them back to place
    // the form that shows it.
    Module->SetDesignInfo(TComponent::MakeDesignInfo(Left, Top));
    Module->SetDesignSize(TPoint{Width, Height});
    AddModule(Module);
    Form = CreateModuleForm(Application, Module);
}

// Makes the form on which a data module's components are shown. This form is not added to
// FModules: the module is the entry, and its form can be made again from it.
TDesForm *TFormDesigner::CreateModuleForm(TComponent *Application, TDataModule *Module) {
    if (!Module)
        return nullptr;
    TDesignerHook *hook = NewHook();
    hook->SetDataModule(Module);
    TDesForm *form = nullptr;
    try {
        form = Construct<TDesForm>(Application);
    } catch (...) {
        // No form has taken the hook yet, so nothing else would free it.
        delete hook;
        throw;
    }
    const Integer info = Module->DesignInfo();
    form->SetBounds(TComponent::DesignLeft(info), TComponent::DesignTop(info), Module->DesignSize().X,
                    Module->DesignSize().Y);
    form->SetCaption(Module->Name());
    form->SetColor(clWhite);
    form->AttachHook(hook);
    hook->CreateProxies();
    return form;
}

void TFormDesigner::ShowDesForm(TCustomForm *Form) {
    if (!Form)
        return;
    Form->Show();
    Form->BringToFront();
}

// Reached from Notification for any component that goes away, so most calls find nothing and
// return. The event comes before the entry is erased, so a handler still sees the module in the
// list.
void TFormDesigner::RemoveModule(TComponent *Component) {
    auto it = std::find(FModules.begin(), FModules.end(), Component);
    if (it == FModules.end())
        return;
    if (OnDestroyDesignObject)
        OnDestroyDesignObject(Component);
    // The handler may have changed the list.
    std::erase(FModules, Component);
}

// Counts up from 1 until neither the IsObjNameExist handler nor a component of Application has the
// name, ignoring case for the components. With Form1 and form2 present, "Form" gives Form3. The
// handler is optional, and a null Application skips the component check.
QString TFormDesigner::UniqueModuleName(const QString &BaseName, TComponent *Application) {
    for (Int64 n = 1;; ++n) {
        const QString candidate = BaseName + QString::number(n);
        bool taken = IsObjNameExist && IsObjNameExist(candidate);
        for (Integer i = 0; !taken && Application && i < Application->ComponentCount(); ++i)
            taken = SameText(Application->Components(i)->Name(), candidate);
        if (!taken)
            return candidate;
    }
}

void TFormDesigner::SetActiveRoot(TCustomForm *Control) {
    if (Control == FActiveRoot)
        return;
    // The former root keeps its free notification on purpose: it may also be a listed module, and
    // its entry in FModules relies on the same registration.
    FActiveRoot = Control;
    if (Control)
        Control->FreeNotification(this);
    // Every designed form redraws its handles, since both the form that lost the active state and
    // the one that gained it may look different.
    for (Integer i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm *f = Screen->Forms(i);
        if (TDesignerHook *hook = HookOf(f)) {
            TMessage m = MakeMessage(DSM_REDRAWHANDLES, 0, 0);
            hook->DesignerCommand(f, m);
        }
    }
    // Raised last, when the new root is in place, and also for a null root.
    if (OnSetRootForm)
        OnSetRootForm(FActiveRoot);
}

void TFormDesigner::RedrawDesForms() {
    for (Integer i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm *f = Screen->Forms(i);
        // HandleAllocated is tested first because asking for Handle would create a window just to
        // repaint it.
        if (f->Designer() && f->HandleAllocated())
            RedrawWindow(f->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
}

void TFormDesigner::DoGetImage(TComponent *Component, TBitmap *Bitmap) {
    if (!OnGetImage || !Bitmap)
        return;
    // The handler gets a copy of the pointer that it may replace, so Bitmap still refers to the
    // caller's object afterwards.
    TBitmap *given = Bitmap;
    OnGetImage(Component, given);
    // A handler that hands back another bitmap gives us its picture, not its ownership.
    if (given && given != Bitmap)
        Bitmap->Assign(given);
    Bitmap->SetTransparent(true);
    Bitmap->Canvas()->Refresh();
}

// Setting the flag is a direct call on the designer, while clearing it travels as a message
// through the designer's routing. A form without a designer is ignored.
void TFormDesigner::SetModified(TCustomForm *Form, bool Value) {
    if (!Form || !Form->Designer())
        return;
    if (Value) {
        Form->Designer()->SetModifiedFlag();
        return;
    }
    TMessage m = MakeMessage(DSM_SETMODIFIED, 0, 0);
    Form->Designer()->RouteMessage(Form, m);
}

bool TFormDesigner::IsModified(TCustomForm *Form) {
    if (!Form || !Form->Designer())
        return false;
    TMessage m = MakeMessage(DSM_GETMODIFIED, 0, 0);
    Form->Designer()->RouteMessage(Form, m);
    return m.Result == 0;
}

void TFormDesigner::MarkModified() {
    if (FActiveRoot)
        SetModified(FActiveRoot, true);
}

// The common path for the commands below. It returns false when the active root is null or has no
// designer hook, so a command without an active designed form does nothing; otherwise the answer
// is the hook's own.
bool TFormDesigner::SendToRoot(Cardinal Msg, TComponent *Sender, WPARAM WParam) {
    TDesignerHook *hook = HookOf(FActiveRoot);
    if (!hook)
        return false;
    TMessage m = MakeMessage(Msg, WParam, 0);
    return hook->DesignerCommand(Sender, m);
}

void TFormDesigner::FocusComponent(TComponent *Component) { SendToRoot(DSM_SELECTCOMPONENT, Component); }
void TFormDesigner::CopySelection() { SendToRoot(DSM_COPY, nullptr); }
void TFormDesigner::CutSelection() { SendToRoot(DSM_CUT, nullptr); }
void TFormDesigner::PasteSelection() { SendToRoot(DSM_PASTE, nullptr); }
void TFormDesigner::DeleteSelection() { SendToRoot(DSM_DELETE, nullptr); }
// Only the low seven bits of Code are sent, so 130 arrives as 2.
void TFormDesigner::AlignSelection(Integer Code) { SendToRoot(DSM_ALIGN, nullptr, WPARAM(Code & 127)); }
void TFormDesigner::BringSelectionToFront() { SendToRoot(DSM_BRINGTOFRONT, nullptr); }
void TFormDesigner::SendSelectionToBack() { SendToRoot(DSM_SENDTOBACK, nullptr); }

bool TFormDesigner::ComponentSelected() {
    TDesignerHook *hook = HookOf(FActiveRoot);
    if (!hook)
        return false;
    TComponent *c = hook->CurrentComponent();
    // The form or data module itself can be the current component, but it does not count as a
    // selected one.
    return c && !dynamic_cast<TCustomForm *>(c) && !dynamic_cast<TDataModule *>(c);
}

bool TFormDesigner::ClipboardHasComponents() {
    auto *form = dynamic_cast<TDesForm *>(FActiveRoot);
    return form && form->ClipboardHasComponents();
}

// ---------------------------------------------------------------------------------------------------------------
// Form text of a module.

namespace {
void WriteMethodName(TWriter *, const TMethod &Method, QString &Name) { Name = DesignMethodName(Method); }

void ReadMethodInstance(TReader *, const QString &MethodName, TMethod &Method, bool &Error) {
    Method = DesignMethod(MethodName);
    Error = false;
}

// Clearing Error lets loading go on when a handler named in the text has no compiled method.
void IgnoreMissingMethod(TReader *, const QString &, void *&, bool &Error) { Error = false; }

// Line 1 of a text: up to the first line break.
QString FirstLine(const QString &Text) {
    // Text without a line break is returned whole.
    qsizetype end = 0;
    while (end < Text.size() && Text[end] != u'\r' && Text[end] != u'\n')
        ++end;
    return Text.left(end);
}

// "object " + name + ": " + class: the name is what stands between character 8 and the first colon of line 1.
QString NameOfLine(const QString &Line, qsizetype *ColonAt = nullptr) {
    // For "object Form1: TForm" the colon is at index 12, so p is 13 and Line.mid(7, 5) gives
    // "Form1". A p of 8 or less leaves no room for a name. ColonAt is filled in either way, as
    // LoadModule finds the class from it.
    const qsizetype p = Line.indexOf(u':') + 1; // 1-based, 0 when none
    if (ColonAt)
        *ColonAt = p;
    if (p > 8)
        return Line.mid(7, p - 8);
    return QString();
}
} // namespace

void TFormDesigner::SaveModuleText(TComponent *Root, QString &Text) {
    Text = WriteComponentToText(Root, [](TWriter &W) { W.OnFindMethodName = WriteMethodName; });
    // The designed form's class is written as the class it stands for; only the class part of line 1 changes.
    const QString line = FirstLine(Text);
    // In "object Form1: TDesForm" the match is at 12, so the eight letters of the class start at
    // 14. The comparison is exact, so a data module or any other class stays as written.
    const qsizetype colon = line.indexOf(QStringLiteral(": "));
    if (colon >= 0 && line.mid(colon + 2) == QStringLiteral("TDesForm"))
        Text.replace(colon + 2, 8, QStringLiteral("TForm"));
}

void TFormDesigner::LoadModuleText(const QString &Text, TComponent *Root) {
    if (!Root)
        return;
    FRootName = NameOfLine(FirstLine(Text));
    // Converted before the form is touched, so text that cannot be parsed raises while the form
    // has no hook yet.
    const QByteArray binary = ObjectTextToBinary(Text);
    auto *form = dynamic_cast<TDesForm *>(Root);
    TDesignerHook *hook = nullptr;
    // The hook goes on before reading, so the components arrive on a form already in design state.
    // A data module gets none here; its hook comes with CreateModuleForm.
    if (form) {
        hook = NewHook();
        form->AttachHook(hook);
    }
    {
        TMemoryStream stream(binary);
        TReader reader(&stream, 4096);
        reader.OnFindMethod = IgnoreMissingMethod;
        reader.OnFindMethodInstance = ReadMethodInstance;
        reader.ReadRootComponent(Root);
    }
    if (!FRootName.isEmpty())
        Root->SetName(FRootName);
    // Proxies are made only after all components are read, and only if this hook is still the
    // form's designer.
    if (form && hook && form->Designer() == hook)
        hook->CreateProxies();
}

void TFormDesigner::LoadModule(TComponent *Application, TDesForm *&Form, const QString &Text, TDataModule *&Module) {
    // Empty text, or a first line without a name or class, returns with Form and Module as the
    // caller passed them.
    if (Text.isEmpty())
        return;
    const QString line = FirstLine(Text);
    qsizetype p = 0;
    const QString name = NameOfLine(line, &p);
    if (name.isEmpty())
        return;
    // p is the colon's position counted from 1, so p + 1 skips the colon and the blank: with p =
    // 13, mid(14) gives "TForm".
    const QString cls = line.mid(p + 1);
    if (cls.isEmpty())
        return;
    // A module already loaded under this name is handed back and the text is not read again. A
    // data module gets a new form to show it, while a designed form is returned as it is.
    for (TComponent *m : FModules) {
        if (!SameText(m->Name(), name))
            continue;
        if (auto *dm = dynamic_cast<TDataModule *>(m)) {
            Module = dm;
            Form = CreateModuleForm(Application, dm);
        } else if (auto *f = dynamic_cast<TDesForm *>(m)) {
            Form = f;
        }
        return;
    }
    // The class name decides the kind of module by a case-sensitive search. "Form" is tested
    // first, so a class name containing both words is loaded as a form.
    if (cls.contains(QStringLiteral("Form"))) {
        Module = nullptr;
        TDesForm *form = CreateDesForm(Application);
        try {
            LoadModuleText(Text, form);
            form->SetName(name);
        } catch (...) {
            // A module that cannot be read is not left half-made in the list.
            form->Free();
            Form = nullptr;
            throw;
        }
        Form = form;
    } else if (cls.contains(QStringLiteral("DataModule"))) {
        TDataModule *module = Construct<TDataModule>(Application, 0);
        try {
            LoadModuleText(Text, module);
            module->SetName(name);
        } catch (...) {
            module->Free();
            Module = nullptr;
            throw;
        }
        // Listed only after a successful read, so a data module that fails to load is freed
        // without OnDestroyDesignObject being raised for it.
        AddModule(module);
        Module = module;
        Form = CreateModuleForm(Application, module);
    } else {
        // A class of neither kind clears both results, unlike the early returns above.
        Form = nullptr;
        Module = nullptr;
    }
}

// Loads a data module without a form to show it. Here the module is listed before it is read; if
// reading fails, freeing it takes it off the list again through Notification.
void TFormDesigner::LoadDataModule(TComponent *Application, TDataModule *&Module, const QString &Text) {
    const QString name = NameOfLine(FirstLine(Text));
    if (name.isEmpty())
        return;
    TDataModule *module = Construct<TDataModule>(Application, 0);
    AddModule(module);
    try {
        LoadModuleText(Text, module);
        module->SetName(name);
    } catch (...) {
        module->Free();
        Module = nullptr;
        throw;
    }
    Module = module;
}

// ---------------------------------------------------------------------------------------------------------------
// Proxies.

QV_PUBLISHED(TNonVisual) { P.Object("Component", &TNonVisual::Component, &TNonVisual::SetComponent); }

TNonVisual::TNonVisual(TComponent *AOwner) : TCustomControl(AOwner) {
    FWidth = 32;
    FHeight = 32;
    // Keeps the proxy from becoming the parent of controls placed over it.
    FControlStyle.Exclude(csAcceptsControls);
    FTabStop = false;
    FAnchors = TAnchors{};
    FBitmap = std::make_unique<TBitmap>();
    FBitmap->SetTransparent(true);
}

TNonVisual::~TNonVisual() {
    // Without this the component would later notify a proxy that no longer exists.
    if (FComponent)
        FComponent->RemoveFreeNotification(this);
}

void TNonVisual::AfterConstruction() {
    TCustomControl::AfterConstruction();
    CreateLabel();
}

void TNonVisual::CreateLabel() {
    // Repeated calls keep the existing label. The proxy owns the label, and the free notification
    // clears FLabel if the label is destroyed first.
    if (FLabel)
        return;
    FLabel = Construct<TDesLabel>(this);
    FLabel->SetTransparent(false);
    FLabel->FreeNotification(this);
}

void TNonVisual::SetComponent(TComponent *Value) {
    if (Value == FComponent)
        return;
    if (FComponent)
        FComponent->RemoveFreeNotification(this);
    FComponent = Value;
    if (FComponent)
        FComponent->FreeNotification(this);
    if (FLabel) {
        // The caption is set before placing, because the label's width and position are worked out
        // from its text.
        FLabel->SetCaption(FComponent ? FComponent->Name() : QString());
        PlaceLabel();
    }
}

void TNonVisual::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FLabel)
        FLabel = nullptr;
    if (AComponent == FComponent && FComponent) {
        // Cleared before Free, so the destructor does not call back into a component that is being
        // destroyed. Free may delete this proxy, so nothing after it may touch a member.
        FComponent = nullptr;
        // The proxy stands for nothing any more. When the component owns it, the component frees it anyway.
        if (Owner() != AComponent && !ComponentState().Contains(csDestroying))
            Free();
    }
}

void TNonVisual::SetParent(TWinControl *AParent) {
    TCustomControl::SetParent(AParent);
    // The label is a sibling of the proxy, not its child: it stands below the 32 x 32 area and
    // would be clipped inside it. It therefore has to follow each change of parent.
    if (FLabel) {
        FLabel->SetParent(AParent);
        FLabel->SetVisible(true);
        PlaceLabel();
    }
}

void TNonVisual::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    (void)AWidth;
    (void)AHeight;
    // Whatever size it is given, a proxy is 32 x 32 (WM_SIZE restores it too, for sizes that come another way).
    TCustomControl::SetBounds(ALeft, ATop, 32, 32);
    // Moves the label along with the proxy. While no label exists yet, PlaceLabel does nothing.
    PlaceLabel();
}

void TNonVisual::PlaceLabel() {
    // The zero sizes are placeholders: TDesLabel::SetBounds works out position and size from the
    // proxy and the caption.
    if (FLabel)
        FLabel->SetBounds(Left(), Top(), 0, 0);
}

void TNonVisual::CreateParams(TCreateParams &Params) {
    TCustomControl::CreateParams(Params);
    // CS_DBLCLKS is needed for the window to receive double-click messages at all.
    Params.WindowClassStyle = CS_VREDRAW | CS_DBLCLKS;
    Params.ExStyle = (Params.ExStyle | WS_EX_TOPMOST | WS_EX_NOPARENTNOTIFY) & ~WS_EX_CONTROLPARENT;
    Params.Style &= ~(WS_TABSTOP | WS_BORDER);
}

void TNonVisual::Dispatch(TMessage &Message) {
    if (Message.Msg == WM_SIZE) {
        // The base class handles the message first so that Width and Height are current. The size
        // test also ends the recursion: the WM_SIZE caused by SetBounds finds 32 x 32 and goes no
        // further.
        TCustomControl::Dispatch(Message);
        // Whatever sized it, a proxy stays 32 x 32.
        if (Width() != 32 || Height() != 32)
            SetBounds(Left(), Top(), 32, 32);
        Message.Result = 0;
        return;
    }
    TCustomControl::Dispatch(Message);
}

void TNonVisual::Paint() {
    TCanvas *c = Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(TRect{0, 0, Width(), Height()});
    // The picture is centred: one 24 pixels wide starts at (32 - 24) / 2 = 4. A larger one gets a
    // negative offset and is cropped evenly.
    if (!FBitmap->Empty())
        c->Draw((32 - FBitmap->Width()) / 2, (32 - FBitmap->Height()) / 2, FBitmap.get());
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    // White along the left and top and a darker colour along the right and bottom give the proxy a
    // raised edge.
    c->Pen()->SetColor(clWhite);
    c->MoveTo(0, 31);
    c->LineTo(0, 0);
    c->LineTo(31, 0);
    c->Pen()->SetColor(clAppWorkSpace);
    c->MoveTo(31, 1);
    c->LineTo(31, 31);
    c->LineTo(1, 31);
    // SetComponent copies the name only once, so a later rename of the component reaches the label
    // here, at the next paint.
    if (FLabel && FComponent && FLabel->Caption() != FComponent->Name()) {
        FLabel->SetCaption(FComponent->Name());
        PlaceLabel();
    }
}

// Searches only the direct child controls of Form. Null arguments, or a component without a proxy,
// give null.
TNonVisual *FindProxyOf(TWinControl *Form, TComponent *Component) {
    if (!Form || !Component)
        return nullptr;
    for (Integer i = 0; i < Form->ControlCount(); ++i)
        if (auto *p = dynamic_cast<TNonVisual *>(Form->Controls(i)); p && p->Component() == Component)
            return p;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Name labels.

QV_CLASS_IMPL(TDesLabel)

TDesLabel::TDesLabel(TComponent *AOwner) : TBoundLabel(AOwner) {
    FParentFont = false;
    FAnchors = TAnchors{};
    // Automatic sizing is off because SetBounds measures the text itself.
    FAutoSize = false;
    FTransparent = false;
}

// The owner is the link back to the proxy; it is null for a label owned by anything else, which
// then behaves like an ordinary one.
TNonVisual *TDesLabel::Proxy() const { return dynamic_cast<TNonVisual *>(Owner()); }

void TDesLabel::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    TNonVisual *proxy = Proxy();
    if (!proxy) {
        TBoundLabel::SetBounds(ALeft, ATop, AWidth, AHeight);
        return;
    }
    // With a proxy the arguments are ignored. The label is as large as its text, centred under the
    // proxy and two pixels below its 32-pixel height. With the proxy at Left 100 and a 60-pixel
    // name, it starts at 100 - (60 - 32) / 2 = 86; a 20-pixel name starts at 106.
    const QFontMetrics fm(Font()->QtFont());
    const Integer w = fm.horizontalAdvance(Caption());
    const Integer h = fm.height();
    TBoundLabel::SetBounds(proxy->Left() - (w - 32) / 2, proxy->Top() + 34, w, h);
}
