// The script set-up of the engine: the items registered on the main script, the engine function library's
// prototypes and the uses-clause lookup.
#include "engine/AmountWords.h"
#include "engine/ScriptApp.h"
#include "engine/ScriptRect.h"

#include "platform/rtl/SysUtils.h"
#include "platform/scriptlib/ScriptClasses.h"
#include "platform/script/ScriptVariant.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QStringList>

namespace {

// One named integer for scripts. Several names may carry the same value, as SM_CXFRAME and
// SM_CXSIZEFRAME do with 32, but each name should appear once.
struct TIntConst {
    // Read back as Latin-1 when registered, so the names must stay within that character set.
    const char *Name;
    int Value;
};

// The Windows values of the constants scripts see, in registration order.
const TIntConst EngineConsts[] = {
    {"SM_ARRANGE", 56},         {"SM_CLEANBOOT", 67},       {"SM_CMOUSEBUTTONS", 43},  {"SM_CXBORDER", 5},
    {"SM_CYBORDER", 6},         {"SM_CXCURSOR", 13},        {"SM_CYCURSOR", 14},       {"SM_CXDLGFRAME", 7},
    {"SM_CYDLGFRAME", 8},       {"SM_CXDOUBLECLK", 36},     {"SM_CYDOUBLECLK", 37},    {"SM_CXDRAG", 68},
    {"SM_CYDRAG", 69},          {"SM_CXEDGE", 45},          {"SM_CYEDGE", 46},         {"SM_CXFIXEDFRAME", 7},
    {"SM_CYFIXEDFRAME", 8},     {"SM_CXFRAME", 32},         {"SM_CYFRAME", 33},        {"SM_CXFULLSCREEN", 16},
    {"SM_CYFULLSCREEN", 17},    {"SM_CXHSCROLL", 21},       {"SM_CYHSCROLL", 3},       {"SM_CXHTHUMB", 10},
    {"SM_CXICON", 11},          {"SM_CYICON", 12},          {"SM_CXICONSPACING", 38},  {"SM_CYICONSPACING", 39},
    {"SM_CXMAXIMIZED", 61},     {"SM_CYMAXIMIZED", 62},     {"SM_CXMAXTRACK", 59},     {"SM_CYMAXTRACK", 60},
    {"SM_CXMENUCHECK", 71},     {"SM_CYMENUCHECK", 72},     {"SM_CXMENUSIZE", 54},     {"SM_CYMENUSIZE", 55},
    {"SM_CXMIN", 28},           {"SM_CYMIN", 29},           {"SM_CXMINIMIZED", 57},    {"SM_CYMINIMIZED", 58},
    {"SM_CXMINSPACING", 47},    {"SM_CYMINSPACING", 48},    {"SM_CXMINTRACK", 34},     {"SM_CYMINTRACK", 35},
    {"SM_CXSCREEN", 0},         {"SM_CYSCREEN", 1},         {"SM_CXSIZE", 30},         {"SM_CYSIZE", 31},
    {"SM_CXSIZEFRAME", 32},     {"SM_CYSIZEFRAME", 33},     {"SM_CXSMICON", 49},       {"SM_CYSMICON", 50},
    {"SM_CXSMSIZE", 52},        {"SM_CYSMSIZE", 53},        {"SM_CXVSCROLL", 2},       {"SM_CYVSCROLL", 20},
    {"SM_CYCAPTION", 4},        {"SM_CYKANJIWINDOW", 18},   {"SM_CYMENU", 15},         {"SM_CYSMCAPTION", 51},
    {"SM_CYVTHUMB", 9},         {"SM_DBCSENABLED", 42},     {"SM_DEBUG", 22},          {"SM_MENUDROPALIGNMENT", 40},
    {"SM_MIDEASTENABLED", 74},  {"SM_MOUSEPRESENT", 19},    {"SM_MOUSEWHEELPRESENT", 75}, {"SM_NETWORK", 63},
    {"SM_PENWINDOWS", 41},      {"SM_SECURE", 44},          {"SM_SHOWSOUNDS", 70},     {"SM_SLOWMACHINE", 73},
    {"SM_SWAPBUTTON", 23},
    {"ARW_BOTTOMLEFT", 0},      {"ARW_BOTTOMRIGHT", 1},     {"ARW_HIDE", 8},           {"ARW_TOPLEFT", 2},
    {"ARW_TOPRIGHT", 3},        {"ARW_DOWN", 4},            {"ARW_LEFT", 0},           {"ARW_RIGHT", 0},
    {"ARW_UP", 4},
    {"SW_HIDE", 0},             {"SW_SHOWNORMAL", 1},       {"SW_NORMAL", 1},          {"SW_SHOWMINIMIZED", 2},
    {"SW_SHOWMAXIMIZED", 3},    {"SW_MAXIMIZE", 3},         {"SW_SHOWNOACTIVATE", 4},  {"SW_SHOW", 5},
    {"SW_MINIMIZE", 6},         {"SW_SHOWMINNOACTIVE", 7},  {"SW_SHOWNA", 8},          {"SW_RESTORE", 9},
    {"SW_SHOWDEFAULT", 10},     {"SW_MAX", 10},             {"HIDE_WINDOW", 0},        {"SHOW_OPENWINDOW", 1},
    {"SHOW_ICONWINDOW", 2},     {"SHOW_FULLSCREEN", 3},     {"SHOW_OPENNOACTIVATE", 4}, {"SW_PARENTCLOSING", 1},
    {"SW_OTHERZOOM", 2},        {"SW_PARENTOPENING", 3},    {"SW_OTHERUNZOOM", 4},
    {"MB_OK", 0},               {"MB_OKCANCEL", 1},         {"MB_ABORTRETRYIGNORE", 2}, {"MB_YESNOCANCEL", 3},
    {"MB_YESNO", 4},            {"MB_RETRYCANCEL", 5},      {"MB_ICONQUESTION", 32},   {"MB_ICONEXCLAMATION", 48},
    {"MB_ICONASTERISK", 64},    {"MB_ICONWARNING", 48},     {"MB_ICONERROR", 16},      {"MB_ICONINFORMATION", 64},
    {"MB_ICONSTOP", 16},
    {"IDOK", 1},                {"IDCANCEL", 2},            {"IDABORT", 3},            {"IDRETRY", 4},
    {"IDIGNORE", 5},            {"IDYES", 6},               {"IDNO", 7},               {"IDCLOSE", 8},
    {"IDHELP", 9},              {"IDTRYAGAIN", 10},         {"IDCONTINUE", 11},
};
// Stops the build when an entry is added or lost by accident; a deliberate change to the table
// must update the number too.
static_assert(sizeof(EngineConsts) / sizeof(EngineConsts[0]) == 129);

// The engine function library, in registration order.
const char16_t *const EngineFunctions[] = {
    u"function CreateForm(AOnwer: TComponent; FormName: string): TForm", // 1
    u"function CreateDataModule(AOnwer: TComponent; ModuleName: string): TDataModule", // 2
    u"procedure OpenFIBSQLMon", // 3
    u"function GetSystemMetrics(nIndex: Integer): Integer", // 4
    u"procedure InflateRect(var R: TScriptRect; dx, dy: Integer)", // 5
    u"function GetSumProp(V: Variant): string", // 6
    u"function GetIntProp(V: Variant): string", // 7
    u"function RGB(r, g, b: Byte): Cardinal", // 8
    u"function ShellExecute(hWnd: Integer; Operation, FileName, Parameters, Directory: string; ShowCmd: Integer): Integer", // 9
    u"function LastDelimiter(const Delimiters, S: string): Integer", // 10
    u"function OOCreate: Variant", // 11
    u"function OOCreateDispatcher(OfficeManager: Variant): Variant", // 12
    u"function OOCreateDeskTop(OfficeManager: Variant): Variant", // 13
    u"function OOCreateDocument(OfficeManager, DestTop: variant; DocTip: string): Variant", // 14
    u"function OOOpenDocument(OfficeMangager, Desktop: variant; FileName: string): Variant", // 15
    u"procedure OOExecuteDispatch(ooDispatcher, ooFrame: Variant; ooCommand: string; ooParams: Variant)", // 16
    u"function OOCreateValue(OOffice: Variant; ooName: string; ooData: Variant): Variant", // 17
    u"function Unassigned: Variant", // 18
    u"function VarIsEmpty(V: Variant): Boolean", // 19
    u"function VarIsNull(V: Variant): Boolean", // 20
    u"function EndOfTheDay(const AValue: TDateTime): TDateTime", // 21
    u"function EndOfTheMonth(const AValue: TDateTime): TDateTime", // 22
    u"function EndOfTheWeek(const AValue: TDateTime): TDateTime", // 23
    u"function EndOfTheYear(const AValue: TDateTime): TDateTime", // 24
    u"function IncMonth(const Date: TDateTime; NumberOfMonths: Integer): TDateTime", // 25
    u"function IncDay(const AValue: TDateTime; const ANumberOfDays: Integer): TDateTime", // 26
    u"function IncWeek(const AValue: TDateTime; const ANumberOfWeeks: Integer): TDateTime", // 27
    u"function IncYear(const AValue: TDateTime; const ANumberOfYears: Integer): TDateTime", // 28
    u"function MonthOfTheYear(const AValue: TDateTime): Word", // 29
    u"function StartOfTheDay(const AValue: TDateTime): TDateTime", // 30
    u"function StartOfTheMonth(const AValue: TDateTime): TDateTime", // 31
    u"function StartOfTheWeek(const AValue: TDateTime): TDateTime", // 32
    u"function StartOfTheYear(const AValue: TDateTime): TDateTime", // 33
    u"function DaysBetween(const ANow, AThen: TDateTime): Integer", // 34
    u"function MonthsBetween(const ANow, AThen: TDateTime): Integer", // 35
    u"function WeeksBetween(const ANow, AThen: TDateTime): Integer", // 36
    u"function YearsBetween(const ANow, AThen: TDateTime): Integer", // 37
    u"function FileExists(FileName: string): Boolean", // 38
    u"function RoundTo(AValue: Double; ADigit: Integer): Double", // 39
    u"function GetRoundMode: TFPURoundingMode", // 40
    u"function SetRoundMode(const RoundMode: TFPURoundingMode): TFPURoundingMode", // 41
    u"function DirectoryExists(DirName: string): Boolean", // 42
    u"procedure Watch(V: Variant)", // 43
    u"function CreateStrGUID: String", // 44
};
// Guards the list in the same way, but it cannot see the handler table in CallEngineFunction. A
// new prototype needs a handler there under its name in upper case, and the handler's argument
// positions must follow the parameter order written here.
static_assert(sizeof(EngineFunctions) / sizeof(EngineFunctions[0]) == 44);

} // namespace

// Fills the main script with what project scripts can use beyond the global unit: types,
// constants, classes and the engine functions. RunMainScript calls it after clearing the script
// and before compiling, since the compiler must already know these names. Types come ahead of the
// prototypes that mention them, and ancestors ahead of their descendants.
void TScriptApp::RegisterScriptItems() {
    TfsScript *s = FScript.get();
    // The order of the names sets their values, 0 to 3, and SetRoundMode masks its argument to the
    // same range. Reordering them would make scripts select a different rounding mode. It is
    // registered before the prototypes of GetRoundMode and SetRoundMode, which use the type.
    s->AddEnum(QStringLiteral("TFPURoundingMode"), QStringLiteral("rmNearest, rmDown, rmUp, rmTruncate"));
    // Registered as a set, so a script can combine several of these options in one value.
    s->AddEnumSet(QStringLiteral("TDBGridOptions"),
                  QStringLiteral("dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgTabs, "
                                 "dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect"));
    // An alias: a modal result is a plain integer to scripts, so the ID constants registered below
    // can be compared with it.
    s->AddType(QStringLiteral("TModalResult"), QStringLiteral("Integer"));
    for (const TIntConst &c : EngineConsts)
        s->AddConst(QString::fromLatin1(c.Name), QStringLiteral("Integer"), TfsValue(c.Value));
    // Taken from the field at this moment, so FConfigPath must be filled in before RunMainScript
    // is called.
    s->AddConst(QStringLiteral("ConfigPath"), QStringLiteral("string"), TfsValue(FConfigPath));
    s->AddEnum(QStringLiteral("TDragState"), QStringLiteral("dsDragEnter, dsDragLeave, dsDragMove"));
    // Must precede the function prototypes, because InflateRect declares a parameter of this
    // class.
    fsAddClass(s, TScriptRect::ClassInfo(), QStringLiteral("TPersistent"));
    // Every prototype gets the same handler, which passes the called name on, and
    // CallEngineFunction picks the code by that name. The handler captures the engine's pointer,
    // so the script must not call these functions after the engine is gone.
    for (const char16_t *proto : EngineFunctions)
        s->AddMethod(QString::fromUtf16(proto),
                     [this](void *, TfsClassId, const QString &Name, TfsParams &Params) {
                         // The object and class arguments of the callback are ignored, because
                         // these are free functions and not methods of a script class.
                         return CallEngineFunction(Name, Params);
                     });
    s->AddEnum(QStringLiteral("TBevelCut"), QStringLiteral("bvNone, bvLowered, bvRaised, bvSpace"));
    // The single edge and the set of edges in the next call are two separate types built from the
    // same four names, so the two lists must be kept alike.
    s->AddEnum(QStringLiteral("TBevelEdge"), QStringLiteral("beLeft, beTop, beRight, beBottom"));
    s->AddEnumSet(QStringLiteral("TBevelEdges"), QStringLiteral("beLeft, beTop, beRight, beBottom"));
    s->AddEnum(QStringLiteral("TBevelKind"), QStringLiteral("bkNone, bkTile, bkSoft, bkFlat"));
    // From here down each class names the one before it as its ancestor: TCustomControl,
    // TCustomGroupBox, TCustomRadioGroup, TRadioGroup. The order of these calls therefore matters.
    fsAddClass(s, TCustomControl::ClassInfo(), QStringLiteral("TWinControl"));
    fsAddClass(s, TCustomGroupBox::ClassInfo(), QStringLiteral("TCustomControl"));
    // No class information is passed for the two radio group classes; the script is given just
    // their names and their place in the hierarchy.
    s->AddClass(nullptr, QStringLiteral("TCustomRadioGroup"), QStringLiteral("TCustomGroupBox"));
    s->AddClass(nullptr, QStringLiteral("TRadioGroup"), QStringLiteral("TCustomRadioGroup"));
}

// Answers a uses clause: finds the module by name and hands its script text back through UnitText.
// When there is no such module UnitText is left as it came in, and the designer is told the name.
void TScriptApp::ScriptGetUnit(const QString &UnitName, QString &UnitText) {
    // Progress is counted only while a splash form exists. The count goes up for each request,
    // including one for a module that turns out not to exist.
    if (FSplashForm) {
        ++FUnitsFetched;
        // A splash form without a component named PBar, or with one of another class, gives a null
        // pointer here and simply shows no progress.
        if (auto *bar = dynamic_cast<TProgressBar *>(FSplashForm->FindComponent(QStringLiteral("PBar"))))
            bar->SetPosition(FUnitsFetched);
    }
    // The search goes through the engine's modules, so a unit's text is the module's current
    // Script.
    if (TNodeObject *m = FindModuleByName(UnitName)) {
        UnitText = m->Script;
        return;
    }
    // A copy, because the name arrives as a constant reference. A name such as "A|B" is reported
    // as "A/B".
    QString name = UnitName;
    name.replace(u'|', u'/'); // the designer splits messages at "|"
    // The leading 2 marks this kind of message; compile errors use 1 and watched values 100.
    SendToDesigner(QStringLiteral("2|Объявлен несуществующий модуль ") + name);
}

// Prepares, compiles and runs the main script, or reports why it did not compile. The order is
// fixed: clear, set text, parent and syntax, register the items, compile, load breakpoints,
// execute. An empty main script is no error and leaves the interpreter untouched.
void TScriptApp::RunMainScript() {
    if (FMainScript.isEmpty())
        return;
    // Comes first so that nothing from an earlier run meets the text and items set below.
    FScript->Clear();
    // Lines are cut at CR LF pairs, and the rows in error positions count the lines made here.
    FScript->Lines = FMainScript.split(QStringLiteral("\r\n"));
    // Set before the items are registered, as their classes name ancestors such as TPersistent and
    // TWinControl that RegisterScriptItems does not add itself.
    FScript->Parent = fsGlobalUnit();
    FScript->SyntaxType = QStringLiteral("PascalScript");
    RegisterScriptItems();
    // Has to be set before Compile, because it changes how the compiler treats class members it
    // cannot resolve.
    FScript->UseClassLateBinding = true;
    if (FScript->Compile()) {
        // Loading breakpoints installs the line hook, so it is done before Execute; otherwise the
        // first lines would run without stopping. An ordinary run skips this and carries no hook.
        if (FDebugLinked)
            LoadBreakPoints();
        FScript->Execute();
        return;
    }
    // Set before anything is reported, so the failure is already recorded while the message box
    // below is waiting for the user.
    FCompileFailed = true;
    // An empty unit name means the error lies in the main script itself, which is shown as "Main".
    const QString unit = FScript->ErrorUnit.isEmpty() ? QStringLiteral("Main") : FScript->ErrorUnit;
    const QString pos = FScript->ErrorPos;
    // The position has the form "row:column", so "12:5" gives row 12 and, on the next line, column
    // 5. Without a position both are shown as 0.
    const QString row = pos.isEmpty() ? QStringLiteral("0") : pos.section(u':', 0, 0);
    const QString col = pos.isEmpty() ? QStringLiteral("0") : pos.section(u':', 1, 1);
    // A "|" inside the message would split it into more fields than the designer expects.
    QString message = FScript->ErrorMsg;
    // Only this copy is changed; the message box further down shows the interpreter's text as it
    // was.
    message.replace(u'|', u'/');
    // The fields are message number, unit, position and text, for example "1|Main|12:5|text|". The
    // position goes out unsplit and stays empty when there is none, unlike the zeros in the box.
    SendToDesigner(QStringLiteral("1|") + unit + u'|' + pos + u'|' + message + u'|');
    // Shown after the designer has been told, because the box holds up this method until the user
    // closes it.
    MessageBox(0, unit + QStringLiteral(": \n\r") + FScript->ErrorMsg + QStringLiteral(" in Line: ") + row +
                      QStringLiteral(" Pos: ") + col,
               QStringLiteral("FastScript"), MB_OK | MB_ICONERROR);
}
