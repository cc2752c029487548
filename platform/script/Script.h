#pragma once
// The Pascal-script interpreter: program text in, compiled tree out, run on demand. One TfsScript holds the items
// registered on it, the program compiled from its Lines and the run state. Items are looked up in the script
// first and then in its Parent (normally the process-wide global unit, fsGlobalUnit()).
#include "platform/script/ScriptValue.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TfsScript;
class TfsClassVariable;
struct TfsProgram;
struct TfsRunContext;
struct TfsItem;

// Identity of a registered class: the class library's metaclass. Handlers compare it by identity.
using TfsClassId = const void *;

// The arguments of a call handed to a handler; var parameters written here go back to the caller.
class TfsParams {
public:
    TfsParams(TfsValue *data, int count) : FData(data), FCount(count) {}
    int Count() const { return FCount; }
    TfsValue &operator[](int i) { return FData[i]; }
    const TfsValue &operator[](int i) const { return FData[i]; }

private:
    TfsValue *FData;
    int FCount;
};

// Handlers receive the member name upper-cased; indexed properties come as "NAME.GET" / "NAME.SET" with the value
// to store last.
using TfsCallMethodEvent =
    std::function<TfsValue(void *Instance, TfsClassId ClassType, const QString &MethodName, TfsParams &Params)>;
// A handler reached without its name: registered beside the named one for the hottest members, so that a call
// compiled against the member goes straight to it.
using TfsDirectHandler = TfsValue (*)(void *Instance, TfsParams &Params);
// An indexed string read that hands out the stored string itself (null when this object cannot: then Direct runs).
using TfsDirectPeek = const QString *(*)(void *Instance, TfsParams &Params);
using TfsGetPropertyEvent = std::function<TfsValue(void *Instance, TfsClassId ClassType, const QString &PropName)>;
using TfsSetPropertyEvent =
    std::function<void(void *Instance, TfsClassId ClassType, const QString &PropName, const TfsValue &Value)>;
using TfsGetUnitEvent = std::function<void(TfsScript *Sender, const QString &UnitName, QString &UnitText)>;
using TfsRunLineEvent = std::function<void(TfsScript *Sender, const QString &UnitName, const QString &Position)>;
// The same hook with the position as numbers (1-based row and column): nothing is formatted per line, for a hook
// that looks at most lines only to let them pass.
using TfsRunLineAtEvent = std::function<void(TfsScript *Sender, const QString &UnitName, int Row, int Col)>;

// How the interpreter sees live objects beyond what was registered for them: the class library's run-time type
// information (published properties by name), owned components by name, the run-time class and freeing.
class TfsObjectModel {
public:
    virtual ~TfsObjectModel() = default;
    virtual QString ClassNameOf(void *Instance) const = 0;
    // The run-time class and its ancestors, nearest first (the first registered one serves the object).
    virtual QStringList ClassNamesOf(void *Instance) const { return {ClassNameOf(Instance)}; }
    virtual bool InheritsFrom(void *Instance, const QString &ClassName) const = 0;
    // False when the object has no published property of that name.
    virtual bool GetProperty(void *Instance, const QString &Name, TfsValue &Value) const = 0;
    virtual bool SetProperty(void *Instance, const QString &Name, const TfsValue &Value) const = 0;
    virtual void *FindComponent(void *Owner, const QString &Name) const = 0;
    virtual void Free(void *Instance) const = 0;
    // Binds an event property of a live object to a procedure of the script by name ('' unbinds); false when the
    // object has no such event.
    virtual bool SetEvent(void *, const QString &, TfsScript *, const QString &) const { return false; }
};
// The object model in use; the class library's (ScriptClasses.h) unless another one is installed. Null restores it.
void fsSetObjectModel(TfsObjectModel *Model);
TfsObjectModel *fsObjectModel();

// A parameter of a registered or script routine.
struct TfsParamInfo {
    QString Name;
    QString TypeName;
    bool IsVar = false;
    bool IsConst = false;
    bool HasDefault = false;
    TfsValue Default;
};

// A parsed declaration text ("function Pos(const Sub, S: string): Integer").
struct TfsDeclaration {
    QString Name;
    bool IsFunction = false;
    QString ResultType;
    std::vector<TfsParamInfo> Params;
};
// Parses a declaration; false when the text is not one.
bool fsParseDeclaration(const QString &Text, TfsDeclaration &Decl);

// A member registered on a class.
struct TfsClassMember {
    enum Kind { Method, Constructor, Property, IndexProperty } MemberKind = Method;
    QString Name;  // as registered
    QString Upper; // the name the handler receives (without ".GET"/".SET")
    TfsDeclaration Decl;
    QString TypeName;             // property or result type
    std::vector<QString> Indexes; // index parameter types of an indexed property
    bool ReadOnly = false;
    bool IsDefault = false;
    TfsCallMethodEvent OnCall;
    TfsGetPropertyEvent OnGet;
    TfsSetPropertyEvent OnSet;
    TfsClassVariable *Owner = nullptr;
    // Optional: what OnCall does for a method call or an indexed read, without the name (SetDirectHandler).
    TfsDirectHandler Direct = nullptr;
    TfsDirectPeek Peek = nullptr;
    QString GetName, SetName; // "NAME.GET", "NAME.SET"
    // The registered class of the result type, found on first use (0: not looked up, 1: a class, 2: none).
    mutable int ResultState = 0;
    mutable TfsClassVariable *ResultClass = nullptr;
};

class TfsClassVariable {
public:
    TfsClassVariable(TfsScript *Script, TfsClassId ClassRef, const QString &Name, const QString &AncestorName);

    const QString &Name() const { return FName; }
    const QString &AncestorName() const { return FAncestorName; }
    TfsClassId ClassRef() const { return FClassRef; }
    // The registered ancestor, found when first asked (ancestors may be registered later).
    TfsClassVariable *Ancestor() const;
    bool InheritsFrom(const QString &UpperName) const;
    // The member in this class or its ancestors, or null.
    const TfsClassMember *FindMember(const QString &UpperName) const;
    const TfsClassMember *DefaultProperty() const;

    void AddMethod(const QString &Declaration, TfsCallMethodEvent Handler, const QString &Category = QString(),
                   const QString &Description = QString());
    void AddConstructor(const QString &Declaration, TfsCallMethodEvent Handler);
    void AddProperty(const QString &Name, const QString &Type, TfsGetPropertyEvent Getter,
                     TfsSetPropertyEvent Setter = nullptr);
    void AddIndexProperty(const QString &Name, const QString &Indexes, const QString &Type, TfsCallMethodEvent Handler,
                          bool ReadOnly = false);
    void AddDefaultProperty(const QString &Name, const QString &Indexes, const QString &Type,
                            TfsCallMethodEvent Handler, bool ReadOnly = false);
    // Gives a member of this class a direct handler (a method call, or the read of an indexed property) that does
    // what its named handler does; compiled calls use it.
    void SetDirectHandler(const QString &Name, TfsDirectHandler Handler, TfsDirectPeek Peek = nullptr);

    void *AddedBy = nullptr;
    bool IsExceptionClass = false; // instances are the system's Exception objects

private:
    TfsClassMember &NewMember(const QString &Name);

    TfsScript *FScript;
    TfsClassId FClassRef;
    QString FName, FAncestorName;
    mutable TfsClassVariable *FAncestor = nullptr;
    QHash<QString, std::shared_ptr<TfsClassMember>> FMembers;
    std::shared_ptr<TfsClassMember> FDefault;
};

class TfsScript {
public:
    explicit TfsScript(TfsScript *AParent = nullptr);
    ~TfsScript();
    TfsScript(const TfsScript &) = delete;
    TfsScript &operator=(const TfsScript &) = delete;

    QStringList Lines;
    QString SyntaxType = QStringLiteral("PascalScript");
    TfsScript *Parent = nullptr;
    // Class names the script does not know are resolved through the object model when set.
    bool UseClassLateBinding = false;
    TfsGetUnitEvent OnGetUnit;
    // The registrant recorded on everything registered from now on (an RTTI module).
    void *AddedBy = nullptr;

    // Removes the compiled program and everything registered on this script.
    void Clear();
    bool Compile();
    QString ErrorMsg;
    QString ErrorPos;  // "row:col", 1-based; empty when no position
    QString ErrorUnit; // '' for the main program
    // Runs the main program; script exceptions leave as C++ exceptions (ErrorMsg/ErrorPos/ErrorUnit tell where).
    void Execute();
    // Stops the running program before its next statement.
    void Terminate();
    bool IsRunning() const;

    void SetOnRunLine(TfsRunLineEvent Handler);
    const TfsRunLineEvent &OnRunLine() const { return FOnRunLine; }
    // Called before each statement instead of OnRunLine while set.
    void SetOnRunLineAt(TfsRunLineAtEvent Handler);
    const TfsRunLineAtEvent &OnRunLineAt() const { return FOnRunLineAt; }

    // Calls a procedure or function of the compiled program (main or used units) by name.
    TfsValue CallFunction(const QString &Name, const std::vector<TfsValue> &Params = {});
    // The same, copying the procedure's var parameters back into Params.
    TfsValue CallFunction1(const QString &Name, std::vector<TfsValue> &Params);
    bool HasFunction(const QString &Name) const;

    // Registration.
    void AddEnum(const QString &TypeName, const QString &Names);
    void AddEnumSet(const QString &TypeName, const QString &Names);
    void AddType(const QString &TypeName, const QString &BaseType);
    // A record type from its field list as a script declares it: "Left, Top, Right, Bottom: Integer".
    void AddRecord(const QString &TypeName, const QString &Fields);
    void AddConst(const QString &Name, const QString &TypeName, const TfsValue &Value);
    void AddVariable(const QString &Name, const QString &TypeName, const TfsValue &Value);
    void AddObject(const QString &Name, void *Instance, const QString &ClassName = QString());
    // Null when the name is already registered here or in a parent.
    TfsClassVariable *AddClass(TfsClassId ClassRef, const QString &ClassName, const QString &AncestorName);
    void AddMethod(const QString &Declaration, TfsCallMethodEvent Handler, const QString &Category = QString(),
                   const QString &Description = QString());
    TfsClassVariable *FindClass(const QString &Name) const;
    // The classes registered here, in registration order.
    int ClassCount() const { return static_cast<int>(FClasses.size()); }
    TfsClassVariable *ClassAt(int Index) const { return FClasses[static_cast<size_t>(Index)].get(); }
    // A registered global variable's current value (also the globals of the compiled program).
    TfsValue GetVariable(const QString &Name) const;
    void SetVariable(const QString &Name, const TfsValue &Value);

    // Internal: the symbol of that upper-cased name here or in a parent.
    TfsItem *FindItem(const QString &Upper) const;
    TfsItem *FindLocalItem(const QString &Upper) const;
    TfsRunContext &Context();

private:
    friend class TfsCompiler;
    void AddItem(const QString &Name, std::unique_ptr<TfsItem> Item);
    void RunLine(); // fires OnRunLine / honours Terminate before a statement
    TfsValue DoCall(const QString &Name, TfsValue *Params, int Count, bool WriteBack);

    std::unordered_map<QString, std::unique_ptr<TfsItem>> FItems;
    std::vector<std::unique_ptr<TfsClassVariable>> FClasses;
    std::unique_ptr<TfsProgram> FProgram;
    std::unique_ptr<TfsRunContext> FContext;
    TfsRunLineEvent FOnRunLine;
    TfsRunLineAtEvent FOnRunLineAt;
};

// The base of binding modules: constructed once, with the global unit, when the global unit is first built.
class TfsRTTIModule {
public:
    explicit TfsRTTIModule(TfsScript *AScript) : FScript(AScript) {}
    virtual ~TfsRTTIModule() = default;
    TfsScript *Script() const { return FScript; }

private:
    TfsScript *FScript;
};
using TfsRTTIModuleFactory = std::function<std::unique_ptr<TfsRTTIModule>(TfsScript *)>;
// Appends a module to the list the global unit is built from (the order of the calls is the order of building).
void fsRegisterRTTIModule(const QString &Name, TfsRTTIModuleFactory Factory);
// The process-wide global unit; built on first use.
TfsScript *fsGlobalUnit();
