/*
 * Runs a script project: it reads the modules, rebuilds forms and data modules from their stored
 * text and ties their events to script procedures. Start sets up the designer links, registers the
 * component classes, reads the project and runs the main script. While a form text is read,
 * ReaderFindMethodInstance notes each event in the module's EventMap and binds a relay; when the
 * relay fires, FindEventHandler looks in the same map for the procedure. Forms and data modules
 * created here are tracked, so the destructor can free those still alive before the interpreter
 * goes.
 */
#include "engine/ScriptApp.h"
#include "engine/ScriptRect.h"

#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"
#include "platform/classes/Streams.h"
#include "platform/classes/TypInfoPublish.h"
#include "platform/rtl/SysUtils.h"
#include "platform/scriptlib/ScriptClasses.h"
#include "platform/scriptlib/ScriptModules.h"
#include "platform/vcl/DdeMan.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "shared/CompExport.h"
#include "engine/fs_iexctrlrtti.h"
#include "engine/fs_ifastreportrtti.h"
#include "shared/PrjOptClass.h"
#include "shared/ProjectFile.h"

#include <QDir>
#include <QRegion>
#include <QHash>
#include <QSet>
#include <QFileInfo>

#include <cstdio>

QV_UNIT(ScriptApp)

namespace {

// Set by the constructor and cleared early in the destructor; the relays take null to mean that
// there is no engine.
TScriptApp *gScriptApp = nullptr;

// The order counts: UnregisterPaletteClasses addresses the first three pages by index.
const QStringList PalettePages = {QStringLiteral("ATHERCLASS"),  QStringLiteral("STANDARD"),
                                  QStringLiteral("ADDITIONAL"),  QStringLiteral("WIN32"),
                                  QStringLiteral("DATACONTROL"), QStringLiteral("FIBPLUS"),
                                  QStringLiteral("FASTREPORT"),  QStringLiteral("EXCONTROL"),
                                  QStringLiteral("DIALOGS")};

// A root is what a module's text describes as a whole; the events of other components are found
// through the root that owns them.
bool IsRoot(TComponent *C) { return dynamic_cast<TCustomForm *>(C) || dynamic_cast<TDataModule *>(C); }

// Report_1 gives Report and Edit_Form_2 gives Edit_Form; a name without an underscore comes back
// whole.
QString NameCutAtLastUnderscore(const QString &Name) {
    const qsizetype p = Name.lastIndexOf(u'_');
    return p < 0 ? Name : Name.left(p);
}

// For Button1.OnClick=DoClick this is Button1.OnClick; a line without an equals sign is its own
// key.
QString KeyOf(const QString &Line) { return Line.section(u'=', 0, 0); }

} // namespace

TScriptApp *ScriptApp() { return gScriptApp; }

// ---------------------------------------------------------------------------------------------------------------

TScriptApp::TScriptApp(TComponent *AOwner) : TComponent(AOwner) {
    SetName(QStringLiteral("ScriptApplication"));
    FCommandServer = new TDdeServerConv(this);
    FDesignerLink = new TDdeClientConv(this);
    gScriptApp = this;
    // The relay groups are owned by this component, because the events bound in the forms point at
    // them and need them for as long as the forms live.
    FNotifyRelay = new TNotifyEventConteiner(this);
    FTVRelay = new TTVEventConteiner(this);
    FLVRelay = new TLVEventConteiner(this);
    FFieldRelay = new TFieldEventConteiner(this);
    fsRegisterStandardModules();
    fs_iexctrlrtti::RegisterModule();
    fs_ifastreportrtti::RegisterModule();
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
    // The handlers capture this, so they are dropped before the rest is taken apart; a link that
    // closes later cannot call into a half-destroyed engine.
    if (FDesignerLink)
        FDesignerLink->OnClose = nullptr;
    if (FCommandServer)
        FCommandServer->OnExecuteMacro = nullptr;
    // Newest first. Each root leaves the list before it is freed, and the list is tested afresh on
    // every turn, because freeing one root may free others it owns, which Notification then
    // erases.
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
    // FModules owns the nodes and the two maps hold plain pointers to them, so all three are
    // emptied together.
    FModules.clear();
    FModulesByName.clear();
    FModulesByObject.clear();
    UnregisterPaletteClasses();
    if (FDesignerLink)
        FDesignerLink->CloseLink();
}

void TScriptApp::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Components freed elsewhere are forgotten here. Without this the destructor would free a root
    // twice, and the null tests on the links, the splash form and its timer would pass for dead
    // objects.
    if (Operation == opRemove) {
        std::erase(FCreatedRoots, AComponent);
        if (AComponent == FCommandServer)
            FCommandServer = nullptr;
        if (AComponent == FDesignerLink)
            FDesignerLink = nullptr;
        if (AComponent == FSplashForm)
            FSplashForm = nullptr;
        if (AComponent == FSplashTimer)
            FSplashTimer = nullptr;
    }
}

void TScriptApp::Start(const QStringList &Args) {
    // The command server serves the designer's commands under this program's name; it serves before the engine
    // links back, so the designer can open its command link when it sees the engine.
    FCommandServer->OnExecuteMacro = [this](TObject *Sender, TStrings *Msg) { DdeExecuteMacro(Sender, Msg); };
    FDesignerLink->OnClose = [this](TObject *Sender) { DesignerLinkClosed(Sender); };
    FCommandServer->SetName(QStringLiteral("RUNVALE"));
    const QString path = Args.value(0);
    // value() gives an empty string for a missing argument, so starting without arguments simply
    // opens no link. FDebugLinked is set after OpenLink, and SendToDesigner stays silent without
    // it.
    if (Args.value(1) == QLatin1String("D") &&
        FDesignerLink->SetLink(QStringLiteral("MARDELLE"), QStringLiteral("ENGINE"))) {
        FDesignerLink->OpenLink();
        FDebugLinked = true;
    }
    // Without an existing file nothing is read or run, but the command server and a link opened
    // above stay in place.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // The slash is kept: /apps/demo/main gives /apps/demo/, and a bare file name gives an empty
    // path.
    const qsizetype slash = path.lastIndexOf(u'/');
    FConfigPath = slash < 0 ? QString() : path.left(slash + 1);
    // Component text names its classes, and the reader can create only registered ones, so this
    // comes before any text is read.
    RegisterPaletteClasses();
    ReadProject(path);
    RunMainScript();
}

void TScriptApp::ReadProject(const QString &Path) {
    ProjectFile::TEngineProject project = ProjectFile::ReadEngineProjectFile(Path, [this](const QString &OptionsText) {
        TProjOptions options(this);
        ReadComponentText(OptionsText, &options);
        if (!options.Title().isEmpty())
            Application->SetTitle(options.Title());
        ShowSplash(options.Picture());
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
        // Keys are case-folded here and in the lookups, so MainForm and MAINFORM meet at mainform.
        FModulesByName.emplace(node->Name.toCaseFolded(), node.get());
        if (!node->ObjectName.isEmpty())
            FModulesByObject.emplace(node->ObjectName.toCaseFolded(), node.get());
        // Moving the unique_ptr does not move the node, so the pointers already put in the maps
        // stay valid.
        FModules.push_back(std::move(node));
    }
    // The splash is shown from the options callback, before the modules are counted, so the bar
    // gets its maximum only now.
    if (FSplashForm)
        if (auto *bar = dynamic_cast<TProgressBar *>(FSplashForm->FindComponent(QStringLiteral("PBar"))))
            bar->SetMax(Integer(FModules.size()));
}

void TScriptApp::ShowSplash(TPicture *Picture) {
    TForm *form = Construct<TForm>(this, 0);
    FSplashForm = form;
    form->SetFormStyle(fsStayOnTop);
    form->SetBorderStyle(bsNone);
    const Integer width = Picture->Width();
    // The extra 20 pixels are a gap of 5 and the bar of 15: a picture of 300 by 200 gives a client
    // area of 300 by 220.
    const Integer height = Picture->Height() + 20;
    form->SetClientWidth(width);
    form->SetClientHeight(height);
    auto *bar = new TProgressBar(form);
    bar->SetName(QStringLiteral("PBar"));
    bar->SetHeight(15);
    bar->SetAlign(alBottom);
    bar->SetParent(form);
    auto *image = new TImage(form);
    image->SetAlign(alClient);
    image->SetParent(form);
    image->Picture()->Assign(Picture);
    // The window goes from its timer, never inside the click of its own picture: the click makes it due now.
    image->OnClick = [this](TObject *) {
        if (FSplashTimer) {
            // Stopping and restarting begins a new countdown of 1 ms in place of what is left of
            // the 3000.
            FSplashTimer->SetEnabled(false);
            FSplashTimer->SetInterval(1);
            FSplashTimer->SetEnabled(true);
        }
    };
    form->SetPosition(poDesktopCenter);
    FSplashTimer = new TTimer(this);
    FSplashTimer->SetInterval(3000);
    FSplashTimer->SetOnTimer([this](TObject *) { CloseSplash(); });
    FSplashTimer->SetEnabled(true);
    // The picture and the progress strip, with a transparent strip of 5 pixels between them.
    const QRegion region = QRegion(0, 0, width, height - 20) + QRegion(0, height - 15, width, 15);
    // With the 300 by 200 picture the region covers rows 0 to 199 and 205 to 219. With a width of
    // 0 both rectangles are empty.
    if (region.isEmpty())
        return; // without a picture nothing of the window can be seen: it only counts the units
    form->SetWindowRegion(region);
    form->Show();
    form->Repaint();
}

void TScriptApp::CloseSplash(TObject *) {
    if (TCustomForm *form = FSplashForm) {
        // The pointer is cleared before Free, so nothing reached during destruction sees the dying
        // form. The timer is only stopped, since this method may be running inside its event.
        FSplashForm = nullptr;
        form->Free();
    }
    if (FSplashTimer)
        FSplashTimer->SetEnabled(false);
}

void TScriptApp::RegisterPaletteClasses() {
    RegisterNonPaletteClasses();
    for (const QString &page : PalettePages) {
        TPaletteClassFunc fn = FindPaletteClassList(page);
        // A page hands out its classes by number from 1 until it returns null, with 99 as the
        // upper limit; a page without a list is skipped.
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
    // The destructor of this local clears both pointers on every way out, an exception from the
    // reader included, so no later lookup works with a root that has been freed.
    struct ReadScope {
        TScriptApp *App;
        ~ReadScope() {
            App->FReadRoot = nullptr;
            App->FReadComponent = nullptr;
        }
    } scope{this};
    ReadComponentFromText(Text, Root, [this](TReader &Reader) {
        // The names in the text are script procedures, not compiled methods, so failing to find
        // one must not stop the reading.
        Reader.OnFindMethod = [](TReader *, const QString &, void *&, bool &Error) { Error = false; };
        Reader.OnFindMethodInstance = [this](TReader *R, const QString &MethodName, TMethod &Method, bool &Error) {
            ReaderFindMethodInstance(R, MethodName, Method, Error);
        };
        // A component's name is set before its events are read, so this remembers whom the
        // following events belong to.
        Reader.OnSetName = [this](TReader *, TComponent *Component, QString &) { FReadComponent = Component; };
    });
}

TNodeObject *TScriptApp::FindModule(const QString &ObjectName) const {
    // Modules without an object name are not in the map, so an empty name is answered by a scan
    // that returns the first of them.
    if (ObjectName.isEmpty()) {
        for (const auto &m : FModules)
            if (m->ObjectName.isEmpty())
                return m.get();
        return nullptr;
    }
    const auto it = FModulesByObject.find(ObjectName.toCaseFolded());
    return it == FModulesByObject.end() ? nullptr : it->second;
}

TNodeObject *TScriptApp::FindModuleByName(const QString &Name) const {
    const auto it = FModulesByName.find(Name.toCaseFolded());
    return it == FModulesByName.end() ? nullptr : it->second;
}

TNodeObject *TScriptApp::ModuleOfRoot(const QString &RootName, QString &KeyName) const {
    // The full name goes first, so a module really called Report_2 wins over Report. KeyName
    // returns the name that was tried last: for a form Report_1 made from module Report it is
    // Report, the name the event keys use.
    KeyName = RootName;
    if (TNodeObject *m = FindModule(RootName))
        return m;
    KeyName = NameCutAtLastUnderscore(RootName);
    return FindModule(KeyName);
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
    // The root's events are keyed by the module's name and the others by the component's:
    // Report.OnShow, but Button1.OnClick. FindEventHandler builds its key the same way, and the
    // two must stay alike.
    const QString key = (instance == FReadRoot ? rootKey : instance->Name()) + u'.' + eventName;
    PPropInfo prop = GetPropInfo(instance, eventName, tkMethods);
    // From here on an unknown event is skipped quietly; the returns above leave Error as the
    // reader passed it.
    Error = false;
    if (!prop)
        return;
    bool present = false;
    for (const QString &line : module->EventMap)
        if (KeyOf(line).compare(key, Qt::CaseInsensitive) == 0) {
            present = true;
            break;
        }
    // A second instance of the same form finds its lines already there, so the map does not grow
    // and the first mapping stays.
    if (!present)
        module->EventMap << key + u'=' + MethodName;
    // The engine binds the event itself; the reader is left nothing to set.
    const TMethod relay = RelayFor(prop->PropType, eventName);
    if (relay.Code)
        SetMethodProp(instance, prop, relay);
}

QString TScriptApp::FindEventHandler(TComponent *Sender, const QString &EventName) const {
    if (EventName.isEmpty() || !Sender)
        return QString();
    TComponent *root = Sender;
    // Climbs at most two owners, which covers a component owned by another component of the form.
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
    // The first matching line wins, and the value is everything after the first equals sign:
    // DoClick for Button1.OnClick=DoClick.
    for (const QString &line : map)
        if (KeyOf(line).compare(key, Qt::CaseInsensitive) == 0)
            return line.section(u'=', 1);
    return QString();
}

// The notification is requested because a root may have another owner and be freed at any time;
// Notification then takes it off the list.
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
    // Exceptions of these two kinds are printed and end here, so a failing OnCreate still leaves
    // the caller with a finished form.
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
    // In the VCL the first form made by CreateForm becomes the main form, and AOwner is not used
    // for it; later forms are constructed with AOwner.
    if (!Application->MainForm()) {
        Application->CreateForm(TForm::ClassInfo(), &form);
    } else {
        form = Construct<TForm>(AOwner, 0);
    }
    Track(form);
    try {
        ReadComponentText(module->FormText, form);
    } catch (const EParserError &e) {
        // The module and line are noted before the rethrow, for whoever reports the error. The
        // half-read form is freed, so no caller receives it.
        FFormTextErrorModule = module->Name;
        FFormTextErrorLine = e.Line();
        form->Free();
        throw;
    } catch (...) {
        form->Free();
        throw;
    }
    // Raised only after the whole text is read, when the children exist and the OnCreate relay is
    // bound.
    CallOnCreate(form);
    return form;
}

TComponent *TScriptApp::DoCreateDataModule(TComponent *AOwner, const QString &ModuleName) {
    TNodeObject *module = FindModule(ModuleName);
    if (!module)
        return nullptr;
    // The same sequence as for a form, except that a data module is never the main form, so AOwner
    // is used in each case.
    TComponent *dm = Construct<TDataModule>(AOwner, 0);
    Track(dm);
    try {
        ReadComponentText(module->FormText, dm);
    } catch (const EParserError &e) {
        FFormTextErrorModule = module->Name;
        FFormTextErrorLine = e.Line();
        dm->Free();
        throw;
    } catch (...) {
        dm->Free();
        throw;
    }
    CallOnCreate(dm);
    return dm;
}

void TScriptApp::SendToDesigner(const QString &Text) {
    // Text is dropped silently before the link is opened, after debugging has ended and once the
    // link component is gone.
    if (FDebugLinked && !FDebugEnded && FDesignerLink)
        FDesignerLink->ExecuteMacro(Text, false);
}

QV_CLASS_IMPL(TScriptApp)
