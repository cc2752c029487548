// The engine function library: the one handler behind the 44 functions every project script can call.
#include "engine/AmountWords.h"
#include "engine/SQLMon.h"
#include "engine/ScriptApp.h"
#include "engine/ScriptRect.h"

#include "platform/office/Office.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/MathUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/scriptlib/ScriptClasses.h"
#include "platform/script/ScriptVariant.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ShellApi.h"
#include "platform/vcl/SysMetrics.h"

#include <QFileInfo>
#include <QUrl>

#include <functional>
#include <unordered_map>

namespace {

// Looks through one level of reference, so a handler sees the variable's value whether the script
// passed it directly or by reference. The result points into the argument or its target and copies
// nothing, so it must not be kept longer than the call.
const TfsValue &Deref(const TfsValue &V) {
    return V.Type() == TfsVarType::Ref ? *V.RefTarget() : V;
}

// Treats an unassigned value and a Null as the same "missing" argument, and tests the target
// rather than the reference. The document functions call it before OfficeObject, so a missing
// argument gets its own message instead of the "not an office object" one.
bool IsEmptyOrNull(const TfsValue &V) {
    const TfsValue &v = Deref(V);
    return v.IsEmpty() || v.IsNull();
}

// Ends the office with the engine: owned by it, so freed after its script and forms have let their office objects go.
class TOfficeSessionGuard : public TComponent {
public:
    using TComponent::TComponent;
    ~TOfficeSessionGuard() override { office::Shutdown(); }
};

// The guard is found again by this name in the engine's component list, which keeps repeated
// OOCreate calls from adding a second guard.
const QString OfficeGuardName = QStringLiteral("OfficeSessionGuard");

// An office object argument; Which names it in the error ("OOCreateDocument: Desktop ...").
Variant OfficeObject(const TfsValue &V, const QString &Function, const QString &Which) {
    // The argument is converted first because the test works on a Variant, not on a script value.
    // The same converted Variant is returned, so callers work with exactly what was tested.
    Variant v = fsToVariant(Deref(V));
    if (!office::IsOfficeObject(v))
        throw Exception(QStringLiteral("%1: %2 не является объектом OpenOffice").arg(Function, Which));
    return v;
}

// The shared way out to the office: the method is called by name on the object's dispatch
// interface and the answer is turned back into a script value. Object must already hold an office
// object, which the callers ensure by getting it from OfficeObject.
TfsValue CallOffice(const Variant &Object, const QString &Method, const TVarArgs &Args) {
    return fsFromVariant(Object.AsDispatch()->Invoke(Method, Args));
}

// The one argument of a document load: the property value "Hidden", made through the office manager. The office
// runs headless, where no window can be seen; a document opened visible there makes the office crash once such
// documents have been closed and others opened, so documents are loaded hidden.
Variant LoadArguments(const Variant &Manager) {
    // Both bounds are inclusive, so {0, 0} makes an array of one element, and the next line fills
    // index 0.
    Variant args = VarArrayCreate({0, 0}, varVariant);
    args.SetElement({0}, office::MakePropertyValue(Manager, QStringLiteral("Hidden"), true));
    return args;
}

} // namespace

QString FileNameToOOUrl(const QString &FileName) {
    QString name = FileName;
    // Done before the tests below, so they meet forward slashes only and both early returns hand
    // back a name without backslashes.
    name.replace(u'\\', u'/');
    if (name.left(8).toLower() == QLatin1String("file:///"))
        return name;
    // A drive-letter name keeps its Windows form.
    if (name.size() >= 2 && name[0].isLetter() && name[1] == u':')
        return QStringLiteral("file:///") + name;
    // A name of this system: "file:///" before "/home/..." would make a different URL, and a relative name or one
    // holding "#", "%" or a space would not name the file; the absolute name is escaped instead.
    return QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// Reads the owner argument of CreateForm and CreateDataModule. A nil object gives a null owner and
// is no error; a non-null pointer must belong to a component that exists at this moment, otherwise
// an exception carrying the script function's name is raised.
TComponent *TScriptApp::LiveComponent(const TfsValue &V, const QString &Function) const {
    void *p = Deref(V).AsObject();
    if (!p)
        return nullptr;
    // Any component that exists owns; a stale or made-up reference is refused without being dereferenced.
    if (!TComponent::IsLiveComponent(p))
        throw Exception(QStringLiteral("%1: первый параметр не является существующим компонентом").arg(Function));
    // The pointer goes from void to TObject first and only then down to TComponent, so the
    // compiler can adjust the address if the two differ. A direct cast from void would skip that
    // adjustment.
    return static_cast<TComponent *>(static_cast<TObject *>(p));
}

// Sends the value's text to the designer behind the message number 100. Without a debugging link
// nothing is sent and the value is not turned into text.
void TScriptApp::SendWatch(const Variant &V) {
    if (FDebugLinked)
        SendToDesigner(QStringLiteral("100|") + V.AsString());
}

void TScriptApp::OpenSQLMonitor() {
    TSQLMonForm::Open();
}

// Finds the handler for a script function by name and runs it on this engine. The keys are in
// upper case and the lookup is exact, so MethodName must arrive in upper case. Handlers read their
// arguments by position, in the order of the prototypes registered with the script, and an
// exception thrown by a handler passes through to the caller.
TfsValue TScriptApp::CallEngineFunction(const QString &MethodName, TfsParams &Params) {
    using Handler = std::function<TfsValue(TScriptApp *, TfsParams &)>;
    // These three helpers capture nothing and the handlers hold copies of them. That matters
    // because the table below outlives this call, and a handler that captured them by reference
    // would be left dangling.
    auto str = [](TfsParams &P, int i) { return P[i].AsString(); };
    auto real = [](TfsParams &P, int i) { return P[i].AsFloat(); };
    auto num = [](TfsParams &P, int i) { return P[i].AsInteger(); };
    // Built once, on the first call, and then shared by later calls. For this reason handlers take
    // the engine as their first argument; capturing "this" here would tie the table to whichever
    // engine made the first call.
    static const std::unordered_map<QString, Handler> functions = {
        {QStringLiteral("CREATEFORM"),
         [str](TScriptApp *A, TfsParams &P) {
             // LiveComponent runs before DoCreateForm, so a bad owner stops the call before a form
             // is made.
             return fsObjectValue(A->DoCreateForm(A->LiveComponent(P[0], QStringLiteral("CreateForm")), str(P, 1)));
         }},
        {QStringLiteral("CREATEDATAMODULE"),
         [str](TScriptApp *A, TfsParams &P) {
             return fsObjectValue(
                 A->DoCreateDataModule(A->LiveComponent(P[0], QStringLiteral("CreateDataModule")), str(P, 1)));
         }},
        {QStringLiteral("OPENFIBSQLMON"),
         [](TScriptApp *A, TfsParams &) {
             A->OpenSQLMonitor();
             // An empty value is what the script procedures return, as they have no result.
             return TfsValue();
         }},
        {QStringLiteral("GETSYSTEMMETRICS"),
         [num](TScriptApp *, TfsParams &P) { return TfsValue(Integer(GetSystemMetrics(num(P, 0)))); }},
        {QStringLiteral("INFLATERECT"),
         [num](TScriptApp *, TfsParams &P) {
             // The raw pointer is checked against the live rectangles before it is cast, so a
             // reference to a freed or different object raises an error instead of being written
             // through.
             void *p = Deref(P[0]).AsObject();
             if (!TScriptRect::IsLive(p))
                 throw Exception(QStringLiteral("InflateRect: первый параметр не является объектом TScriptRect"));
             auto *r = static_cast<TScriptRect *>(static_cast<TObject *>(p));
             // Each side moves outwards by its amount, so the width grows by twice dx and the
             // height by twice dy. With dx 2, Left 10 and Right 20 become 8 and 22; negative
             // amounts shrink the rectangle. The script's own object is changed in place.
             const Integer dx = num(P, 1), dy = num(P, 2);
             r->SetLeft(r->Left() - dx);
             r->SetRight(r->Right() + dx);
             r->SetTop(r->Top() - dy);
             r->SetBottom(r->Bottom() + dy);
             return TfsValue();
         }},
        {QStringLiteral("GETSUMPROP"),
         [](TScriptApp *, TfsParams &P) { return TfsValue(SumToWords(fsToVariant(Deref(P[0])))); }},
        {QStringLiteral("GETINTPROP"),
         [](TScriptApp *, TfsParams &P) { return TfsValue(IntToWords(fsToVariant(Deref(P[0])))); }},
        {QStringLiteral("RGB"),
         [num](TScriptApp *, TfsParams &P) {
             // The mask keeps the low byte of each part, so 256 counts as 0 and -1 as 255, and no
             // part can spill into its neighbour.
             const Cardinal r = Cardinal(num(P, 0)) & 0xFF, g = Cardinal(num(P, 1)) & 0xFF,
                            b = Cardinal(num(P, 2)) & 0xFF;
             // Red takes the lowest byte, green the next and blue the third: RGB(255, 128, 0) is
             // 255 + 128 * 256 = 33023.
             return TfsValue(Cardinal(r + g * 256 + b * 65536));
         }},
        {QStringLiteral("SHELLEXECUTE"),
         [str, num](TScriptApp *, TfsParams &P) {
             // A window handle from a script is only a number here; the shell call needs none.
             return TfsValue(ShellExecute(nullptr, str(P, 1), str(P, 2), str(P, 3), str(P, 4), num(P, 5)));
         }},
        {QStringLiteral("LASTDELIMITER"),
         [str](TScriptApp *, TfsParams &P) { return TfsValue(Integer(LastDelimiter(str(P, 0), str(P, 1)))); }},
        {QStringLiteral("OOCREATE"),
         [](TScriptApp *A, TfsParams &) {
             // The manager is fetched before the guard is made, so if this raises an exception no
             // guard is added.
             const Variant manager = office::ServiceManager();
             if (!A->FindComponent(OfficeGuardName))
                 (new TOfficeSessionGuard(A))->SetName(OfficeGuardName);
             return fsFromVariant(manager);
         }},
        {QStringLiteral("OOCREATEDISPATCHER"),
         [](TScriptApp *, TfsParams &P) {
             // Needs the manager that OOCreate returned. The dispatcher created here is the first
             // argument of OOExecuteDispatch.
             const Variant manager =
                 OfficeObject(P[0], QStringLiteral("OOCreateDispatcher"), QStringLiteral("первый параметр"));
             return CallOffice(manager, QStringLiteral("createInstance"),
                               {QStringLiteral("com.sun.star.frame.DispatchHelper")});
         }},
        {QStringLiteral("OOCREATEDESKTOP"),
         [](TScriptApp *, TfsParams &P) {
             // Also works from the OOCreate manager; the resulting desktop is the second argument
             // of the two document functions.
             const Variant manager =
                 OfficeObject(P[0], QStringLiteral("OOCreateDeskTop"), QStringLiteral("первый параметр"));
             return CallOffice(manager, QStringLiteral("createInstance"), {QStringLiteral("com.sun.star.frame.Desktop")});
         }},
        {QStringLiteral("OOCREATEDOCUMENT"),
         [str](TScriptApp *, TfsParams &P) -> TfsValue {
             // Missing arguments are tested first, in argument order, so the script author learns
             // which one was left out before any office call is made.
             if (IsEmptyOrNull(P[0]))
                 throw Exception(QStringLiteral("CreateOODocument: OpenOffice в первом параметре отсутствует"));
             if (IsEmptyOrNull(P[1]))
                 throw Exception(QStringLiteral("CreateOODocument: Desktop во втором параметре отсутствует"));
             // The type is the last part of the factory URL, for example "swriter" gives
             // "private:factory/swriter" for a new text document.
             const QString type = str(P, 2);
             if (type.isEmpty())
                 throw Exception(QStringLiteral("Не указан тип создаваемого документа OpenOffice"));
             // The manager serves only to build the load property; the load itself is called on
             // the desktop.
             const Variant args = LoadArguments(
                 OfficeObject(P[0], QStringLiteral("CreateOODocument"), QStringLiteral("OpenOffice в первом параметре")));
             const Variant desktop =
                 OfficeObject(P[1], QStringLiteral("CreateOODocument"), QStringLiteral("Desktop во втором параметре"));
             // The arguments go in the office's fixed order: URL, target frame, search flags, load
             // properties. "_blank" asks for a new frame, so a document already open is not
             // replaced. The script gets the loaded document back.
             return CallOffice(desktop, QStringLiteral("LoadComponentFromURL"),
                               {QStringLiteral("private:factory/") + type, QStringLiteral("_blank"), 0, args});
         }},
        {QStringLiteral("OOOPENDOCUMENT"),
         [str](TScriptApp *, TfsParams &P) -> TfsValue {
             if (IsEmptyOrNull(P[0]))
                 throw Exception(QStringLiteral("CreateOODocument: OpenOffice в первом параметре отсутствует"));
             if (IsEmptyOrNull(P[1]))
                 throw Exception(QStringLiteral("CreateOODocument: DeskTop во втором параметре отсутствует"));
             // Kept exactly as the script gave it, both for the error text and for the URL; only
             // the copy below is rewritten.
             const QString name = str(P, 2);
             if (name.isEmpty())
                 throw Exception(QStringLiteral("Не указан файл документа OpenOffice"));
             // A missing file is reported rather than turned into a URL the office cannot open.
             QString local = name;
             if (local.left(8).toLower() == QLatin1String("file:///"))
                 local = QUrl(local.replace(u'\\', u'/'), QUrl::TolerantMode).toLocalFile();
             // Checked before the load property is built, so a wrong name costs no office call.
             if (!FileExists(local))
                 throw Exception(QStringLiteral("Файл %1 не найден").arg(name));
             const Variant args = LoadArguments(
                 OfficeObject(P[0], QStringLiteral("CreateOODocument"), QStringLiteral("OpenOffice в первом параметре")));
             const Variant desktop =
                 OfficeObject(P[1], QStringLiteral("CreateOODocument"), QStringLiteral("DeskTop во втором параметре"));
             // The original name goes in rather than the local path, as FileNameToOOUrl accepts
             // both plain names and file URLs.
             return CallOffice(desktop, QStringLiteral("LoadComponentFromURL"),
                               {FileNameToOOUrl(name), QStringLiteral("_blank"), 0, args});
         }},
        {QStringLiteral("OOEXECUTEDISPATCH"),
         [str](TScriptApp *, TfsParams &P) {
             const Variant dispatcher =
                 OfficeObject(P[0], QStringLiteral("OOExecuteDispatch"), QStringLiteral("первый параметр"));
             // The office wants a sequence, never a void value, for no arguments.
             const Variant params =
                 IsEmptyOrNull(P[3]) ? VarArrayCreate({0, -1}, varVariant) : fsToVariant(Deref(P[3]));
             // The frame is passed on without the OfficeObject test that the dispatcher gets. The
             // argument order is the office's own: frame, command, target frame name, search
             // flags, parameters. The answer is dropped because the script sees a procedure.
             CallOffice(dispatcher, QStringLiteral("executeDispatch"),
                        {fsToVariant(Deref(P[1])), str(P, 2), QString(), 0, params});
             return TfsValue();
         }},
        {QStringLiteral("OOCREATEVALUE"),
         [str](TScriptApp *, TfsParams &P) {
             // The manager is needed to create the property value. The result can be placed in the
             // parameters given to OOExecuteDispatch.
             const Variant manager =
                 OfficeObject(P[0], QStringLiteral("OOCreateValue"), QStringLiteral("первый параметр"));
             return fsFromVariant(office::MakePropertyValue(manager, str(P, 1), fsToVariant(Deref(P[2]))));
         }},
        {QStringLiteral("UNASSIGNED"), [](TScriptApp *, TfsParams &) { return TfsValue(); }},
        {QStringLiteral("VARISEMPTY"), [](TScriptApp *, TfsParams &P) { return TfsValue(Deref(P[0]).IsEmpty()); }},
        {QStringLiteral("VARISNULL"), [](TScriptApp *, TfsParams &P) { return TfsValue(Deref(P[0]).IsNull()); }},
        {QStringLiteral("ENDOFTHEDAY"),
         [real](TScriptApp *, TfsParams &P) { return TfsValue(double(EndOfTheDay(real(P, 0)))); }},
        {QStringLiteral("ENDOFTHEMONTH"),
         [real](TScriptApp *, TfsParams &P) { return TfsValue(double(EndOfTheMonth(real(P, 0)))); }},
        {QStringLiteral("ENDOFTHEWEEK"),
         [real](TScriptApp *, TfsParams &P) { return TfsValue(double(EndOfTheWeek(real(P, 0)))); }},
        {QStringLiteral("ENDOFTHEYEAR"),
         [real](TScriptApp *, TfsParams &P) { return TfsValue(double(EndOfTheYear(real(P, 0)))); }},
        {QStringLiteral("INCMONTH"),
         [real, num](TScriptApp *, TfsParams &P) { return TfsValue(double(IncMonth(real(P, 0), num(P, 1)))); }},
        {QStringLiteral("INCDAY"),
         [real, num](TScriptApp *, TfsParams &P) { return TfsValue(double(IncDay(real(P, 0), num(P, 1)))); }},
        {QStringLiteral("INCWEEK"),
         [real, num](TScriptApp *, TfsParams &P) { return TfsValue(double(IncWeek(real(P, 0), num(P, 1)))); }},
        {QStringLiteral("INCYEAR"),
         [real, num](TScriptApp *, TfsParams &P) { return TfsValue(double(IncYear(real(P, 0), num(P, 1)))); }},
        {QStringLiteral("MONTHOFTHEYEAR"),
         [real](TScriptApp *, TfsParams &P) { return TfsValue(Word(MonthOfTheYear(real(P, 0)))); }},
        {QStringLiteral("STARTOFTHEDAY"),
         [real](TScriptApp *, TfsParams &P) { return TfsValue(double(StartOfTheDay(real(P, 0)))); }},
        {QStringLiteral("STARTOFTHEMONTH"),
         [real](TScriptApp *, TfsParams &P) { return TfsValue(double(StartOfTheMonth(real(P, 0)))); }},
        {QStringLiteral("STARTOFTHEWEEK"),
         [real](TScriptApp *, TfsParams &P) { return TfsValue(double(StartOfTheWeek(real(P, 0)))); }},
        {QStringLiteral("STARTOFTHEYEAR"),
         [real](TScriptApp *, TfsParams &P) { return TfsValue(double(StartOfTheYear(real(P, 0)))); }},
        {QStringLiteral("DAYSBETWEEN"),
         [real](TScriptApp *, TfsParams &P) { return TfsValue(Integer(DaysBetween(real(P, 0), real(P, 1)))); }},
        {QStringLiteral("MONTHSBETWEEN"),
         [real](TScriptApp *, TfsParams &P) { return TfsValue(Integer(MonthsBetween(real(P, 0), real(P, 1)))); }},
        {QStringLiteral("WEEKSBETWEEN"),
         [real](TScriptApp *, TfsParams &P) { return TfsValue(Integer(WeeksBetween(real(P, 0), real(P, 1)))); }},
        {QStringLiteral("YEARSBETWEEN"),
         [real](TScriptApp *, TfsParams &P) { return TfsValue(Integer(YearsBetween(real(P, 0), real(P, 1)))); }},
        {QStringLiteral("FILEEXISTS"), [str](TScriptApp *, TfsParams &P) { return TfsValue(FileExists(str(P, 0))); }},
        {QStringLiteral("ROUNDTO"),
         [real, num](TScriptApp *, TfsParams &P) { return TfsValue(RoundTo(real(P, 0), num(P, 1))); }},
        {QStringLiteral("GETROUNDMODE"), [](TScriptApp *, TfsParams &) { return TfsValue(Byte(GetRoundMode())); }},
        {QStringLiteral("SETROUNDMODE"),
         [num](TScriptApp *, TfsParams &P) {
             // The rounding-control field has two bits.
             return TfsValue(Byte(SetRoundMode(TFPURoundingMode(num(P, 0) & 3))));
         }},
        {QStringLiteral("DIRECTORYEXISTS"),
         [str](TScriptApp *, TfsParams &P) { return TfsValue(DirectoryExists(str(P, 0))); }},
        {QStringLiteral("WATCH"),
         [](TScriptApp *A, TfsParams &P) {
             // SendWatch makes the same test, but testing here also saves converting the argument
             // in an ordinary run, so Watch calls left in a script cost little.
             if (A->FDebugLinked)
                 A->SendWatch(fsToVariant(Deref(P[0])));
             return TfsValue();
         }},
        {QStringLiteral("CREATESTRGUID"),
         [](TScriptApp *, TfsParams &) { return TfsValue(GUIDToString(CreateGUID())); }},
    };
    const auto it = functions.find(MethodName);
    // An unknown name gives an empty value, not an error. A prototype registered without an entry
    // in the table would therefore compile in scripts and quietly return nothing.
    if (it == functions.end())
        return TfsValue();
    // The engine is handed over here, on every call, which is what lets one table serve any engine
    // object.
    return it->second(this, Params);
}
