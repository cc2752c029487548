#pragma once
// The engine: reads a project file, sets the interpreter up, runs the main program and builds the project's forms
// and data modules from their form texts when the script asks, binding their events to script procedures.
#include "engine/EventRelays.h"
#include "platform/classes/Classes.h"
#include "platform/db/DataSet.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/pFIBErrorHandler.h"
#include "platform/rtl/Variants.h"
#include "platform/script/Script.h"
#include "platform/vcl/Forms.h"
#include "shared/BreakPointsList.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class TDdeServerConv;
class TDdeClientConv;
class TPicture;
class TProjOptions;
class TReader;
class TTimer;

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

// The module the line hook looked up last, so consecutive lines of one module need no list search.
struct TLastDebugUnit {
    QString UnitName;
    TNodeObject *Module = nullptr;
};

// The failed start of the engine: the text is shown and the process ends with a non-zero status.
QV_DECLARE_EXCEPTION(EEngineStartError, Exception)

namespace ExDDBGrid {
class TColumn;
}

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
    // The last form text that failed to load: its module and the line in the form text (0 when none failed).
    const QString &FormTextErrorModule() const { return FFormTextErrorModule; }
    int FormTextErrorLine() const { return FFormTextErrorLine; }
    const QString &ConfigPath() const { return FConfigPath; }
    const QString &StartDir() const { return FStartDir; }
    const QString &MainScript() const { return FMainScript; }
    bool DebugLinked() const { return FDebugLinked; }
    bool CompileFailed() const { return FCompileFailed; }
    const std::vector<std::unique_ptr<TNodeObject>> &Modules() const { return FModules; }
    TDdeClientConv *DesignerLink() const { return FDesignerLink; }
    TDdeServerConv *CommandServer() const { return FCommandServer; }

    // The designer's commands on the command server: "NEXT", "NEXTRUN", "RESET", "UPDBPOINT" (first line only).
    void DdeExecuteMacro(TObject *Sender, TStrings *Msg);
    // Reads "BreakPoints.lst" of the start folder into the modules and installs or removes the line hook.
    void LoadBreakPoints();
    // The interpreter's line hook: pauses before a breakpoint line or, stepping, before any line of a used module.
    void ScriptRunLine(TfsScript *Sender, const QString &UnitName, const QString &SourcePos);
    bool StepMode() const { return FStepMode; }
    bool RunToBreak() const { return FRunToBreak; }
    bool Paused() const { return FPaused; }
    // True once the debugging run was reset or the application told to end while paused: no script runs again.
    bool DebugEnded() const { return FDebugEnded; }

    // Sends one message to the designer when linked; a "|" inside Text is the caller's business.
    void SendToDesigner(const QString &Text);
    // The script's Watch: "100|" and the value as text to the designer when linked; nothing otherwise.
    void SendWatch(const Variant &V);
    // Shows the process's SQL trace window, making one when none is open.
    void OpenSQLMonitor();

    // The splash window while it is open (nil otherwise) and the timer that closes it (nil when no project was read).
    TCustomForm *SplashForm() const { return FSplashForm; }
    TTimer *SplashTimer() const { return FSplashTimer; }
    void CloseSplash(TObject *Sender = nullptr);

    // The relays of the event types no relay object serves (Sender first unless the type has none). A stub calls
    // no script.
    void OnCanResize(TObject *Sender, Integer &NewWidth, Integer &NewHeight, bool &Resize);
    void OnClose(TObject *Sender, TCloseAction &Action);
    void OnCloseQuery(TObject *Sender, bool &CanClose);
    void OnConstrainedResize(TObject *Sender, Integer &MinWidth, Integer &MinHeight, Integer &MaxWidth,
                             Integer &MaxHeight);
    void OnContextPopup(TObject *Sender, TPoint MousePos, bool &Handled);
    void OnDockDrop(TObject *Sender, TDragDockObject *Source, Integer X, Integer Y);
    void OnDockOver(TObject *Sender, TDragDockObject *Source, Integer X, Integer Y, TDragState State, bool &Accept);
    void OnDragDrop(TObject *Sender, TObject *Source, Integer X, Integer Y);
    void OnDragOver(TObject *Sender, TObject *Source, Integer X, Integer Y, TDragState State, bool &Accept);
    void OnEndDock(TObject *Sender, TObject *Target, Integer X, Integer Y);
    void OnGetSiteInfo(TObject *Sender, TControl *DockClient, TRect &InfluenceRect, TPoint MousePos, bool &CanDock);
    bool OnHelp(Word Command, Integer Data, bool &CallHelp);
    void OnKeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void OnKeyUp(TObject *Sender, Word &Key, TShiftState Shift);
    void OnKeyPress(TObject *Sender, QChar &Key);
    void OnMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    void UDOnClick(TObject *Sender, TUDBtnType Button); // an up-down's OnClick: (Sender, Button)
    void OnMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    void OnMouseMove(TObject *Sender, TShiftState Shift, Integer X, Integer Y);
    void OnMouseWheel(TObject *Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos, bool &Handled);
    void OnMouseWheelDown(TObject *Sender, TShiftState Shift, TPoint MousePos, bool &Handled);
    void OnMouseWheelUp(TObject *Sender, TShiftState Shift, TPoint MousePos, bool &Handled);
    void OnShortCut(TMessage &Msg, bool &Handled);
    void OnStartDock(TObject *Sender, TDragDockObject *&DragObject);
    void OnUnDock(TObject *Sender, TControl *Client, TWinControl *NewTarget, bool &Allow);
    void AfterEndTransaction(TFIBTransaction *EndingTR, TTransactionAction Action, bool Force);
    void AfterEndUpdateTransaction(TFIBTransaction *EndingTR, TTransactionAction Action, bool Force);
    void BeforeEndTransaction(TFIBTransaction *EndingTR, TTransactionAction Action, bool Force);
    void BeforeEndUpdateTransaction(TFIBTransaction *EndingTR, TTransactionAction Action, bool Force);
    void AfterFetchRecord(TFIBQuery *FromQuery, Integer RecordNumber, bool &StopFetching);
    void BeforeFetchRecord(TFIBQuery *FromQuery, Integer RecordNumber, bool &StopFetching);
    void AfterUpdateRecord(TFIBCustomDataSet *DataSet, TUpdateKind UpdateKind, bool &Resume);
    void OnApplyDefaultValue(TDataSet *DataSet, TField *Field, bool &Applied);
    void OnAskRecordCount(TFIBCustomDataSet *DataSet, QString &SQLText);
    Integer OnCompareFieldValues(TField *Field, const Variant &S1, const Variant &S2);
    void OnDeleteError(TDataSet *DataSet, EDatabaseError *E, TDataAction &Action);
    void OnEditError(TDataSet *DataSet, EDatabaseError *E, TDataAction &Action);
    void OnGetRecordError(TDataSet *DataSet, EDatabaseError *E, TDataAction &Action);
    void OnPostError(TDataSet *DataSet, EDatabaseError *E, TDataAction &Action);
    void OnFilterRecord(TDataSet *DataSet, bool &Accept);
    void OnLockError(TDataSet *DataSet, TLockStatus LockError, QString &ErrorMessage, TDataAction &Action);
    void OnMeasureItem(TWinControl *Control, Integer Index, Integer &Height);
    void OnUpdateError(TDataSet *DataSet, EFIBError *E, TUpdateKind UpdateKind, TFIBUpdateAction &UpdateAction);
    void OnUpdateRecord(TDataSet *DataSet, TUpdateKind UpdateKind, TFIBUpdateAction &UpdateAction);
    void OnEventAlert(TObject *Sender, const QString &EventName, Integer EventCount);
    void OnFIBErrorEvent(TObject *Sender, EFIBError *ErrorValue, TKindIBError KindIBError, bool &DoRaise);
    void OnExecuteError(TObject *Sender, Integer StatementNo, Integer Line, TStrings *Statement, Integer SQLCode,
                        const QString &Msg, bool &doRollBack, bool &Stop);
    void TabOnChanging(TObject *Sender, bool &AllowChange);
    // The data grid's click events carry the column only; the handler is looked up on its grid.
    void OnCellClick(ExDDBGrid::TColumn *Column);
    void OnTitleClick(ExDDBGrid::TColumn *Column);
    void TabOnGetImageIndex(TObject *Sender, Integer TabIndex, Integer &ImageIndex);
    // The report events carry no sender: the handler is the first one a report of the application's components
    // (or of what they own) names.
    void OnGetValue(const QString &ParName, Variant &ParValue);
    void OnUserFunction(const QString &Name, Variant p1, Variant p2, Variant p3, Variant &Val);

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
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
    // The relay for an event of this type and name: a relay object's by the type's group, else the engine's own.
    TMethod RelayFor(PTypeInfo EventType, const QString &EventName);
    TMethod OwnRelayFor(PTypeInfo EventType, const QString &EventName);
    void RunLineAt(TfsScript *Sender, const QString &UnitName, int Row, int Col);
    void DesignerLinkClosed(TObject *Sender);
    void EndDebugRun();
    void ShowSplash(TPicture *Picture);
    void CallOnCreate(TComponent *Root);
    void Track(TComponent *Root);

    QString FStartDir;
    QString FConfigPath;
    std::vector<std::unique_ptr<TNodeObject>> FModules;
    // The modules by name and by root object name, case folded (the first of a name wins, as a search in order
    // would find it): each unit a script uses and each form it creates is looked up here.
    std::unordered_map<QString, TNodeObject *> FModulesByName, FModulesByObject;
    QString FMainScript;
    bool FHasMain = false;
    TDdeServerConv *FCommandServer = nullptr;
    TDdeClientConv *FDesignerLink = nullptr;
    bool FDebugLinked = false;
    bool FCompileFailed = false;
    bool FStepMode = false;
    bool FRunToBreak = false;
    bool FPaused = false;
    bool FDebugEnded = false;
    TLastDebugUnit FLastDebugUnit;
    int FUnitsFetched = 0;
    TComponent *FReadRoot = nullptr;
    TComponent *FReadComponent = nullptr;
    QString FFormTextErrorModule;
    int FFormTextErrorLine = 0;
    std::unique_ptr<TfsScript> FScript;
    TNotifyEventConteiner *FNotifyRelay = nullptr;
    TTVEventConteiner *FTVRelay = nullptr;
    TLVEventConteiner *FLVRelay = nullptr;
    TFieldEventConteiner *FFieldRelay = nullptr;
    TTimer *FSplashTimer = nullptr;
    TCustomForm *FSplashForm = nullptr;
    // Roots the script created, freed before the relays and the interpreter go.
    std::vector<TComponent *> FCreatedRoots;
};

// An office URL for a file name: "file:///" unless already there (letter case ignored), "\\" turned into "/".
QString FileNameToOOUrl(const QString &FileName);

// The one engine of the process; nil before its start and once its teardown has begun.
TScriptApp *ScriptApp();
