#include "engine/ScriptApp.h"
#include "engine/ScriptRect.h"

#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"
#include "platform/classes/Streams.h"
#include "platform/classes/TypInfoPublish.h"
#include "platform/rtl/SysUtils.h"
#include "platform/script/ScriptClasses.h"
#include "platform/vcl/DdeMan.h"
#include "platform/vcl/Forms.h"
#include "shared/CompExport.h"
#include "shared/PrjOptClass.h"
#include "shared/ProjectFile.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QFileInfo>

#include <cstdio>

namespace {

TScriptApp *gScriptApp = nullptr;

const QStringList PalettePages = {QStringLiteral("ATHERCLASS"),  QStringLiteral("STANDARD"),
                                  QStringLiteral("ADDITIONAL"),  QStringLiteral("WIN32"),
                                  QStringLiteral("DATACONTROL"), QStringLiteral("FIBPLUS"),
                                  QStringLiteral("FASTREPORT"),  QStringLiteral("EXCONTROL"),
                                  QStringLiteral("DIALOGS")};

bool IsRoot(TComponent *C) { return dynamic_cast<TCustomForm *>(C) || dynamic_cast<TDataModule *>(C); }

QString NameCutAtLastUnderscore(const QString &Name) {
    const qsizetype p = Name.lastIndexOf(u'_');
    return p < 0 ? Name : Name.left(p);
}

QString KeyOf(const QString &Line) { return Line.section(u'=', 0, 0); }

// Which events the engine binds: each relay group relays a fixed set of event names, and the engine's own relays
// each serve one event type. Stubs (events the engine accepts but never passes to a script) are left unbound.
bool EventIsRelayed(PTypeInfo EventType, const QString &EventName) {
    static const QSet<QString> notifyEvents = [] {
        QSet<QString> set;
        for (const char *n :
             {"OnActivate", "OnExecute", "OnClick", "OnCreate", "OnDblClick", "OnDeactivate", "OnDestroy", "OnHide",
              "OnPaint", "OnResize", "OnShow", "OnChange", "OnEditButtonClick", "OnEnter", "OnExit", "AfterCancel",
              "AfterClose", "AfterDelete", "AfterEdit", "AfterInsert", "AfterOpen", "AfterPost", "AfterRefresh",
              "AfterScroll", "AfterStartTransaction", "AfterStartUpdateTransaction", "BeforeCancel", "BeforeClose",
              "BeforeDelete", "BeforeEdit", "BeforeInsert", "BeforeOpen", "BeforePost", "BeforeRefresh",
              "BeforeScroll", "BeforeStartTransaction", "BeforeStartUpdateTransaction", "DataBaseDisconnected",
              "DataBaseDisconnecting", "DataBaseFree", "OnCalcFields", "OnDisableControls", "OnEnableControls",
              "OnEndScroll", "OnNewRecord", "TransactionEnded", "TransactionEnding", "TransactionFree"})
            set.insert(QString::fromLatin1(n).toUpper());
        return set;
    }();
    static const QSet<QString> treeEvents = {
        QStringLiteral("ONADDITION"), QStringLiteral("ONCHANGE"),      QStringLiteral("ONCOLLAPSED"),
        QStringLiteral("ONDELETION"), QStringLiteral("ONEXPANDED"),    QStringLiteral("ONGETIMAGEINDEX"),
        QStringLiteral("ONGETSELECTEDINDEX"), QStringLiteral("ONCHANGING"), QStringLiteral("ONCOLLAPSING"),
        QStringLiteral("ONEDITING"),  QStringLiteral("ONEXPANDING"),   QStringLiteral("ONCOMPARE"),
        QStringLiteral("ONEDITED")};
    static const QSet<QString> listEvents = {
        QStringLiteral("ONCHANGE"),   QStringLiteral("ONCHANGING"), QStringLiteral("ONCOMPARE"),
        QStringLiteral("ONEDITED"),   QStringLiteral("ONEDITING"),  QStringLiteral("ONSELECTITEM"),
        QStringLiteral("ONGETIMAGEINDEX"), QStringLiteral("ONDATA"), QStringLiteral("ONINSERT"),
        QStringLiteral("ONDELETION"), QStringLiteral("ONGETSUBITEMIMAGE")};
    // The engine's own relays: event name -> the one event type each is written for.
    static const QHash<QString, QString> ownRelays = [] {
        QHash<QString, QString> h;
        const std::pair<const char *, const char *> relays[] = {
            {"OnCanResize", "TCanResizeEvent"},     {"OnClose", "TCloseEvent"},
            {"OnCloseQuery", "TCloseQueryEvent"},   {"OnConstrainedResize", "TConstrainedResizeEvent"},
            {"OnDockDrop", "TDockDropEvent"},       {"OnDockOver", "TDockOverEvent"},
            {"OnDragDrop", "TDragDropEvent"},       {"OnDragOver", "TDragOverEvent"},
            {"OnEndDock", "TEndDragEvent"},         {"OnKeyDown", "TKeyEvent"},
            {"OnKeyUp", "TKeyEvent"},               {"OnKeyPress", "TKeyPressEvent"},
            {"OnMouseDown", "TMouseEvent"},         {"OnMouseUp", "TMouseEvent"},
            {"OnMouseMove", "TMouseMoveEvent"},     {"OnStartDock", "TStartDockEvent"},
            {"OnUnDock", "TUnDockEvent"},           {"OnMeasureItem", "TMeasureItemEvent"},
            {"OnFilterRecord", "TFilterRecordEvent"}, {"OnEventAlert", "TSIBAlertEvent"},
            {"OnChanging", "TTabChangingEvent"},    {"OnGetImageIndex", "TTabGetImageEvent"},
            {"AfterEndTransaction", "TEndTrEvent"}, {"AfterEndUpdateTransaction", "TEndTrEvent"},
            {"BeforeEndTransaction", "TEndTrEvent"}, {"BeforeEndUpdateTransaction", "TEndTrEvent"},
            {"AfterFetchRecord", "TOnFetchRecord"}, {"BeforeFetchRecord", "TOnFetchRecord"},
            {"OnApplyDefaultValue", "TOnApplyDefaultValue"}, {"OnAskRecordCount", "TOnGetSQLTextProc"},
            {"OnDeleteError", "TDataSetErrorEvent"}, {"OnEditError", "TDataSetErrorEvent"},
            {"OnGetRecordError", "TDataSetErrorEvent"}, {"OnPostError", "TDataSetErrorEvent"},
            {"OnFillClientBlob", "TOnFillClientBlob"}, {"OnLockError", "TLockErrorEvent"},
            {"OnUpdateError", "TFIBUpdateErrorEvent"}, {"OnUpdateRecord", "TFIBUpdateRecordEvent"},
            {"OnFIBErrorEvent", "TOnFIBErrorEvent"}, {"OnExecuteError", "TOnSQLScriptExecError"},
        };
        for (const auto &r : relays)
            h.insert(QString::fromLatin1(r.first).toUpper(), QString::fromLatin1(r.second));
        return h;
    }();
    const QString type = EventType->Name;
    const QString name = EventName.toUpper();
    if (type == QLatin1String("TNotifyEvent") || type == QLatin1String("TDataSetNotifyEvent"))
        return notifyEvents.contains(name);
    if (type.startsWith(QLatin1String("TTV")))
        return treeEvents.contains(name);
    if (type.startsWith(QLatin1String("TLV")))
        return listEvents.contains(name);
    if (type == QLatin1String("TFieldNotifyEvent"))
        return name == QLatin1String("ONCHANGE") || name == QLatin1String("ONVALIDATE");
    auto it = ownRelays.find(name);
    return it != ownRelays.end() && it.value() == type;
}

} // namespace

TScriptApp *ScriptApp() { return gScriptApp; }

// ---------------------------------------------------------------------------------------------------------------
// Relays: one per event type and name. The arguments are converted by the event type's parameter list; a type whose
// parameters cannot all be converted gets no relay, so its events stay unbound.

class TScriptEventRelay : public TMethodRelay {
public:
    enum TArgKind { akObject, akInteger, akCardinal, akWord, akByte, akBoolean, akChar, akString, akEnum, akSet, akDouble };

    static bool KindOf(const QString &TypeName, TArgKind &Kind) {
        static const std::map<QString, TArgKind> scalars = {
            {QStringLiteral("INTEGER"), akInteger},     {QStringLiteral("LONGINT"), akInteger},
            {QStringLiteral("CARDINAL"), akCardinal},   {QStringLiteral("WORD"), akWord},
            {QStringLiteral("BYTE"), akByte},           {QStringLiteral("BOOLEAN"), akBoolean},
            {QStringLiteral("CHAR"), akChar},           {QStringLiteral("STRING"), akString},
            {QStringLiteral("DOUBLE"), akDouble},       {QStringLiteral("TMOUSEBUTTON"), akEnum},
            {QStringLiteral("TDRAGSTATE"), akEnum},     {QStringLiteral("TCLOSEACTION"), akEnum},
            {QStringLiteral("TSHIFTSTATE"), akSet},     {QStringLiteral("TOBJECT"), akObject},
            {QStringLiteral("TDRAGOBJECT"), akObject},  {QStringLiteral("TBASICACTION"), akObject},
            {QStringLiteral("TSTRINGS"), akObject},     {QStringLiteral("TCOMPONENT"), akObject},
        };
        auto it = scalars.find(TypeName.toUpper());
        if (it != scalars.end()) {
            Kind = it->second;
            return true;
        }
        if (GetClass(TypeName)) {
            Kind = akObject;
            return true;
        }
        return false;
    }

    static std::unique_ptr<TScriptEventRelay> Make(PTypeInfo EventType, const QString &EventName) {
        const TTypeData *data = GetTypeData(EventType);
        if (!data || !data->RelayCode || data->MethodKind != mkProcedure)
            return nullptr;
        auto relay = std::make_unique<TScriptEventRelay>();
        relay->FEventName = EventName;
        for (const TParamData &p : data->Params) {
            TArgKind kind;
            if (!KindOf(p.TypeName, kind))
                return nullptr;
            relay->FKinds.push_back(kind);
            relay->FVar.push_back((p.Flags & (ParamFlagBit(pfVar) | ParamFlagBit(pfOut))) != 0);
        }
        // The handler is found through the sender: events without one have other searches.
        if (relay->FKinds.empty() || relay->FKinds[0] != akObject)
            return nullptr;
        relay->FCode = data->RelayCode;
        return relay;
    }

    TMethod Method() { return TMethod{FCode, static_cast<TMethodRelay *>(this)}; }

    void Invoke(void *const *Args, int ArgCount, void *) override {
        TScriptApp *app = ScriptApp();
        if (!app || !app->Script() || ArgCount != int(FKinds.size()))
            return; // during teardown an event does nothing
        auto *sender = dynamic_cast<TComponent *>(*static_cast<TObject *const *>(Args[0]));
        if (!sender)
            return;
        const QString proc = app->FindEventHandler(sender, FEventName);
        if (proc.isEmpty())
            return;
        std::vector<TfsValue> params;
        bool writeBack = false;
        for (int i = 0; i < ArgCount; ++i) {
            params.push_back(ToValue(FKinds[size_t(i)], Args[i]));
            writeBack = writeBack || FVar[size_t(i)];
        }
        if (!writeBack) {
            app->Script()->CallFunction(proc, params);
            return;
        }
        app->Script()->CallFunction1(proc, params);
        for (int i = 0; i < ArgCount; ++i)
            if (FVar[size_t(i)])
                FromValue(FKinds[size_t(i)], params[size_t(i)], Args[i]);
    }

private:
    static TfsValue ToValue(TArgKind Kind, void *Arg) {
        switch (Kind) {
        case akObject:
            return fsObjectValue(*static_cast<TObject **>(Arg));
        case akInteger:
            return TfsValue(*static_cast<Integer *>(Arg));
        case akCardinal:
            return TfsValue(Int64(*static_cast<Cardinal *>(Arg)));
        case akWord:
            return TfsValue(int(*static_cast<Word *>(Arg)));
        case akByte:
            return TfsValue(int(*static_cast<Byte *>(Arg)));
        case akBoolean:
            return TfsValue(*static_cast<bool *>(Arg));
        case akChar:
            return TfsValue(*static_cast<QChar *>(Arg));
        case akString:
            return TfsValue(*static_cast<QString *>(Arg));
        case akEnum:
            return TfsValue(*static_cast<int *>(Arg));
        case akSet:
            return TfsValue(Int64(*static_cast<Cardinal *>(Arg)));
        case akDouble:
            return TfsValue(*static_cast<double *>(Arg));
        }
        return TfsValue();
    }

    static void FromValue(TArgKind Kind, const TfsValue &V, void *Arg) {
        switch (Kind) {
        case akObject:
            *static_cast<TObject **>(Arg) = static_cast<TObject *>(V.AsObject());
            break;
        case akInteger:
            *static_cast<Integer *>(Arg) = V.AsInteger();
            break;
        case akCardinal:
        case akSet:
            *static_cast<Cardinal *>(Arg) = Cardinal(V.AsInt64());
            break;
        case akWord:
            *static_cast<Word *>(Arg) = Word(V.AsInt64());
            break;
        case akByte:
            *static_cast<Byte *>(Arg) = Byte(V.AsInt64());
            break;
        case akBoolean:
            *static_cast<bool *>(Arg) = V.AsBoolean();
            break;
        case akChar: {
            const QString s = V.AsString();
            *static_cast<QChar *>(Arg) = s.isEmpty() ? QChar() : s[0];
            break;
        }
        case akString:
            *static_cast<QString *>(Arg) = V.AsString();
            break;
        case akEnum:
            *static_cast<int *>(Arg) = V.AsInteger();
            break;
        case akDouble:
            *static_cast<double *>(Arg) = V.AsFloat();
            break;
        }
    }

    QString FEventName;
    std::vector<TArgKind> FKinds;
    std::vector<bool> FVar;
    void *FCode = nullptr;
};

// ---------------------------------------------------------------------------------------------------------------

TScriptApp::TScriptApp(TComponent *AOwner) : TComponent(AOwner) {
    SetName(QStringLiteral("ScriptApplication"));
    FCommandServer = new TDdeServerConv(this);
    FDesignerLink = new TDdeClientConv(this);
    gScriptApp = this;
    FScript = std::make_unique<TfsScript>();
    FScript->OnGetUnit = [this](TfsScript *, const QString &UnitName, QString &UnitText) {
        ScriptGetUnit(UnitName, UnitText);
    };
    FStartDir = QDir::currentPath();
}

TScriptApp::~TScriptApp() {
    // The script's forms and data modules go first, while the relays and the interpreter still exist; the
    // reference is cleared before, so an event raised while they close does nothing.
    gScriptApp = nullptr;
    while (!FCreatedRoots.empty()) {
        TComponent *root = FCreatedRoots.back();
        FCreatedRoots.pop_back();
        root->RemoveFreeNotification(this);
        root->Free();
    }
    if (FScript)
        FScript->Clear();
    FScript.reset();
    TScriptRect::FreeAll();
    FModules.clear();
    FRelays.clear();
    UnregisterPaletteClasses();
    if (FDesignerLink)
        FDesignerLink->CloseLink();
}

void TScriptApp::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        std::erase(FCreatedRoots, AComponent);
        if (AComponent == FCommandServer)
            FCommandServer = nullptr;
        if (AComponent == FDesignerLink)
            FDesignerLink = nullptr;
    }
}

void TScriptApp::Start(const QStringList &Args) {
    // The command server serves the designer's commands under this program's name.
    FCommandServer->SetName(QStringLiteral("RUNVALE"));
    const QString path = Args.value(0);
    if (Args.value(1) == QLatin1String("D") &&
        FDesignerLink->SetLink(QStringLiteral("MARDELLE"), QStringLiteral("ENGINE"))) {
        FDesignerLink->OpenLink();
        FDebugLinked = true;
    }
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    const qsizetype slash = path.lastIndexOf(u'/');
    FConfigPath = slash < 0 ? QString() : path.left(slash + 1);
    RegisterPaletteClasses();
    ReadProject(path);
    RunMainScript();
}

void TScriptApp::ReadProject(const QString &Path) {
    const QString text = ProjectFile::LoadText(Path);
    ProjectFile::TEngineProject project = ProjectFile::ReadEngineProjectText(text, [this](const QString &OptionsText) {
        TProjOptions options(this);
        ReadComponentText(OptionsText, &options);
        if (!options.Title().isEmpty())
            Application->SetTitle(options.Title());
        options.Picture()->SetGraphic(nullptr);
    });
    FHasMain = project.HasMain;
    FMainScript = std::move(project.MainScript);
    for (ProjectFile::TEngineModule &m : project.Modules) {
        auto node = std::make_unique<TNodeObject>();
        node->Name = std::move(m.Name);
        node->ObjectName = std::move(m.ObjectName);
        node->Script = std::move(m.Script);
        node->FormText = std::move(m.FormText);
        FModules.push_back(std::move(node));
    }
}

void TScriptApp::RegisterPaletteClasses() {
    RegisterNonPaletteClasses();
    for (const QString &page : PalettePages) {
        TPaletteClassFunc fn = FindPaletteClassList(page);
        for (int i = 1; fn && i <= 99; ++i) {
            TClass cls = fn(i);
            if (!cls)
                break;
            RegisterClass(cls);
        }
    }
}

void TScriptApp::UnregisterPaletteClasses() {
    for (int p = 0; p < 3; ++p) {
        TPaletteClassFunc fn = FindPaletteClassList(PalettePages[p]);
        for (int i = 1; fn && i <= 99; ++i) {
            TClass cls = fn(i);
            if (!cls)
                break;
            UnRegisterClass(cls);
        }
    }
}

void TScriptApp::ReadComponentText(const QString &Text, TComponent *Root) {
    if (!Root)
        return;
    FReadComponent = nullptr;
    FReadRoot = Root;
    struct ReadScope {
        TScriptApp *App;
        ~ReadScope() {
            App->FReadRoot = nullptr;
            App->FReadComponent = nullptr;
        }
    } scope{this};
    ReadComponentFromText(Text, Root, [this](TReader &Reader) {
        Reader.OnFindMethod = [](TReader *, const QString &, void *&, bool &Error) { Error = false; };
        Reader.OnFindMethodInstance = [this](TReader *R, const QString &MethodName, TMethod &Method, bool &Error) {
            ReaderFindMethodInstance(R, MethodName, Method, Error);
        };
        Reader.OnSetName = [this](TReader *, TComponent *Component, QString &) { FReadComponent = Component; };
    });
}

TNodeObject *TScriptApp::FindModule(const QString &ObjectName) const {
    for (const auto &m : FModules)
        if (m->ObjectName.compare(ObjectName, Qt::CaseInsensitive) == 0)
            return m.get();
    return nullptr;
}

TNodeObject *TScriptApp::FindModuleByName(const QString &Name) const {
    for (const auto &m : FModules)
        if (m->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return m.get();
    return nullptr;
}

TNodeObject *TScriptApp::ModuleOfRoot(const QString &RootName, QString &KeyName) const {
    KeyName = RootName;
    if (TNodeObject *m = FindModule(RootName))
        return m;
    KeyName = NameCutAtLastUnderscore(RootName);
    return FindModule(KeyName);
}

TScriptEventRelay *TScriptApp::RelayFor(PTypeInfo EventType, const QString &EventName) {
    const auto key = std::make_pair(EventType, EventName.toUpper());
    auto it = FRelays.find(key);
    if (it == FRelays.end())
        it = FRelays
                 .emplace(key, EventIsRelayed(EventType, EventName) ? TScriptEventRelay::Make(EventType, EventName)
                                                                    : nullptr)
                 .first;
    return it->second.get();
}

void TScriptApp::ReaderFindMethodInstance(TReader *Reader, const QString &MethodName, TMethod &Method, bool &Error) {
    Method = TMethod{};
    if (!FReadRoot)
        return;
    QString rootKey;
    TNodeObject *module = ModuleOfRoot(FReadRoot->Name(), rootKey);
    if (!module)
        return;
    TComponent *instance = FReadComponent ? FReadComponent : FReadRoot;
    const QString eventName = Reader->PropName();
    const QString key = (instance == FReadRoot ? rootKey : instance->Name()) + u'.' + eventName;
    PPropInfo prop = GetPropInfo(instance, eventName, tkMethods);
    Error = false;
    if (!prop)
        return;
    bool present = false;
    for (const QString &line : module->EventMap)
        if (KeyOf(line).compare(key, Qt::CaseInsensitive) == 0) {
            present = true;
            break;
        }
    if (!present)
        module->EventMap << key + u'=' + MethodName;
    if (TScriptEventRelay *relay = RelayFor(prop->PropType, eventName))
        Method = relay->Method();
}

QString TScriptApp::FindEventHandler(TComponent *Sender, const QString &EventName) const {
    if (EventName.isEmpty() || !Sender)
        return QString();
    TComponent *root = Sender;
    if (!IsRoot(root)) {
        root = Sender->Owner();
        if (root && !IsRoot(root))
            root = root->Owner();
    }
    if (!root)
        return QString();
    QString rootKey;
    TNodeObject *module = ModuleOfRoot(root->Name(), rootKey);
    if (!module)
        return QString();
    const QString key = (Sender == root ? rootKey : Sender->Name()) + u'.' + EventName;
    // A local copy: a handler that reads another form meanwhile cannot change what this lookup sees.
    const QStringList map = module->EventMap;
    for (const QString &line : map)
        if (KeyOf(line).compare(key, Qt::CaseInsensitive) == 0)
            return line.section(u'=', 1);
    return QString();
}

void TScriptApp::Track(TComponent *Root) {
    FCreatedRoots.push_back(Root);
    Root->FreeNotification(this);
}

void TScriptApp::CallOnCreate(TComponent *Root) {
    TNotifyEvent *onCreate = nullptr;
    if (auto *form = dynamic_cast<TCustomForm *>(Root))
        onCreate = &form->OnCreate;
    else if (auto *dm = dynamic_cast<TDataModule *>(Root))
        onCreate = &dm->OnCreate;
    if (!onCreate || !onCreate->Method().Code)
        return;
    try {
        (*onCreate)(Root);
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s: OnCreate: %s\n", qPrintable(Root->Name()), e.Message().toLocal8Bit().constData());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: OnCreate: %s\n", qPrintable(Root->Name()), e.what());
    }
}

TComponent *TScriptApp::DoCreateForm(TComponent *AOwner, const QString &FormName) {
    TNodeObject *module = FindModule(FormName);
    if (!module)
        return nullptr;
    TComponent *form = nullptr;
    if (!Application->MainForm()) {
        Application->CreateForm(TForm::ClassInfo(), &form);
    } else {
        form = Construct<TForm>(AOwner, 0);
    }
    Track(form);
    try {
        ReadComponentText(module->FormText, form);
    } catch (...) {
        form->Free();
        throw;
    }
    CallOnCreate(form);
    return form;
}

TComponent *TScriptApp::DoCreateDataModule(TComponent *AOwner, const QString &ModuleName) {
    TNodeObject *module = FindModule(ModuleName);
    if (!module)
        return nullptr;
    TComponent *dm = Construct<TDataModule>(AOwner, 0);
    Track(dm);
    try {
        ReadComponentText(module->FormText, dm);
    } catch (...) {
        dm->Free();
        throw;
    }
    CallOnCreate(dm);
    return dm;
}

void TScriptApp::SendToDesigner(const QString &Text) {
    if (FDebugLinked && FDesignerLink)
        FDesignerLink->ExecuteMacro(Text, false);
}

QV_CLASS_IMPL(TScriptApp)
