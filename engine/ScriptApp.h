#pragma once
// The engine: reads a project file, sets the interpreter up, runs the main program and builds the project's forms
// and data modules from their form texts when the script asks, binding their events to script procedures.
#include "platform/classes/Classes.h"
#include "platform/rtl/Variants.h"
#include "platform/script/Script.h"
#include "shared/BreakPointsList.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class TDdeServerConv;
class TDdeClientConv;
class TProjOptions;
class TCustomForm;
class TReader;
class TScriptEventRelay;

// One module of the running project (the designer has an unrelated record of the same name).
class TNodeObject {
public:
    QString Name;
    QString ObjectName; // from the form text's first line; empty for a unit
    QString Script;
    // One line per bound event: "Component.Event=Procedure"; the first binding of a key wins.
    QStringList EventMap;
    QString FormText;
    std::unique_ptr<TBreakPointsList> BreakPoints;
};

// The failed start of the engine: the text is shown and the process ends with a non-zero status.
QV_DECLARE_EXCEPTION(EEngineStartError, Exception)

class TScriptApp : public TComponent {
    QV_OBJECT(TScriptApp, TComponent)
public:
    explicit TScriptApp(TComponent *AOwner = nullptr);
    ~TScriptApp() override;

    // The whole start: Args are the command-line arguments after the program name (project path, debug switch).
    // Raises on a failed start; a compile error is reported (box, designer) and leaves CompileFailed set.
    void Start(const QStringList &Args);

    // Reads one form text into an existing root; nothing happens without a root.
    void ReadComponentText(const QString &Text, TComponent *Root);
    // The first module whose object name equals ObjectName (letter case ignored); nil when none.
    TNodeObject *FindModule(const QString &ObjectName) const;
    // A module by its module name (letter case ignored, first match); nil when none.
    TNodeObject *FindModuleByName(const QString &Name) const;
    // The bodies of the script functions CreateForm and CreateDataModule; nil when no module has that object name.
    TComponent *DoCreateForm(TComponent *AOwner, const QString &FormName);
    TComponent *DoCreateDataModule(TComponent *AOwner, const QString &ModuleName);
    // The procedure bound to Sender's event, from its module's event map; empty when none.
    QString FindEventHandler(TComponent *Sender, const QString &EventName) const;

    void RegisterPaletteClasses();
    void UnregisterPaletteClasses();

    TfsScript *Script() const { return FScript.get(); }
    const QString &ConfigPath() const { return FConfigPath; }
    const QString &StartDir() const { return FStartDir; }
    const QString &MainScript() const { return FMainScript; }
    bool DebugLinked() const { return FDebugLinked; }
    bool CompileFailed() const { return FCompileFailed; }
    const std::vector<std::unique_ptr<TNodeObject>> &Modules() const { return FModules; }
    TDdeClientConv *DesignerLink() const { return FDesignerLink; }
    TDdeServerConv *CommandServer() const { return FCommandServer; }

    // Sends one message to the designer when linked; a "|" inside Text is the caller's business.
    void SendToDesigner(const QString &Text);
    // The script's Watch: "100|" and the value as text to the designer when linked; nothing otherwise.
    void SendWatch(const Variant &V);
    // Shows the process's SQL trace window, making one when none is open.
    void OpenSQLMonitor();

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend class TScriptEventRelay;
    void ReadProject(const QString &Path);
    void RunMainScript();
    void RegisterScriptItems();
    TfsValue CallEngineFunction(const QString &MethodName, TfsParams &Params);
    // An object argument that must be a component existing now (the application, a global root or anything they
    // or the script's roots own); nil stays nil, anything else raises naming Function.
    TComponent *LiveComponent(const TfsValue &V, const QString &Function) const;
    void ScriptGetUnit(const QString &UnitName, QString &UnitText);
    void ReaderFindMethodInstance(TReader *Reader, const QString &MethodName, TMethod &Method, bool &Error);
    TNodeObject *ModuleOfRoot(const QString &RootName, QString &KeyName) const;
    TScriptEventRelay *RelayFor(PTypeInfo EventType, const QString &EventName);
    void CallOnCreate(TComponent *Root);
    void Track(TComponent *Root);

    QString FStartDir;
    QString FConfigPath;
    std::vector<std::unique_ptr<TNodeObject>> FModules;
    QString FMainScript;
    bool FHasMain = false;
    TDdeServerConv *FCommandServer = nullptr;
    TDdeClientConv *FDesignerLink = nullptr;
    bool FDebugLinked = false;
    bool FCompileFailed = false;
    int FUnitsFetched = 0;
    TComponent *FReadRoot = nullptr;
    TComponent *FReadComponent = nullptr;
    std::unique_ptr<TfsScript> FScript;
    // One relay per event type and event name; they look the procedure up when the event fires.
    std::map<std::pair<PTypeInfo, QString>, std::unique_ptr<TScriptEventRelay>> FRelays;
    // Roots the script created, freed before the relays and the interpreter go.
    std::vector<TComponent *> FCreatedRoots;
};

// An office URL for a file name: "file:///" unless already there (letter case ignored), "\\" turned into "/".
QString FileNameToOOUrl(const QString &FileName);

// The one engine of the process; nil before its start and once its teardown has begun.
TScriptApp *ScriptApp();
