/*
 * Connects the script interpreter to the class library: a model object answers the interpreter's
 * questions about an instance through run-time type information, and a relay turns a fired event
 * into a call of a script procedure. Events run from the relay through argument conversion by type
 * name, into the script, and back into var parameters and the result. Objects handed to a script
 * are marked, so their destruction is recorded in a shared set of addresses that decides whether a
 * later script reference is dead. A script going away must be detached from the relays, which
 * outlive it.
 */
#include "platform/script/ScriptObjects.h"

#include "platform/script/ScriptNodes.h"
#include "platform/script/ScriptRuntime.h"

#include "platform/classes/Classes.h"
#include "platform/classes/Streams.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Exceptions.h"

#include <unordered_set>

namespace {

// The pointer must have been stored from a TObject *, since the cast back from void * adjusts
// nothing.
TObject *obj(void *p) { return static_cast<TObject *>(p); }

// Addresses of objects the script was handed and that have been freed since. An address leaves the set when a new
// object takes it; until then a reference to it reads as dead instead of reaching freed memory.
std::unordered_set<const void *> &freedObjects() {
    // Allocated once and not deleted, so a destroy hook that runs while statics are torn down
    // still finds a live set.
    static auto *freed = new std::unordered_set<const void *>();
    return *freed;
}

// Hook for watched objects. The address goes in at destruction, and the counter rises with it so a
// change can be noticed without searching the set.
void objectDestroyed(TObject *o) {
    freedObjects().insert(o);
    ++fsFreedCount;
}

// Hook for new objects: memory is reused, so an address that was dead must become valid again. The
// empty test spares the hash lookup while nothing has been freed.
void objectConstructed(TObject *o) {
    auto &freed = freedObjects();
    if (!freed.empty())
        freed.erase(o);
}

// How an event argument of a scalar type is read into a script value and written back from one.
struct ArgConv {
    // Both take the address of the argument itself, so the pointed-to C++ type must match the type
    // name the converter is filed under.
    TfsValue (*Read)(void *);
    void (*Write)(void *, const TfsValue &);
};

// Writing narrows from Int64 to T without a range check: 300 written to a Byte parameter arrives
// as 44.
template <class T> ArgConv intConv() {
    return {[](void *a) { return TfsValue(static_cast<Int64>(*static_cast<T *>(a))); },
            [](void *a, const TfsValue &v) { *static_cast<T *>(a) = static_cast<T>(v.AsInt64()); }};
}

// Looks up an upper-cased type name, null when it is not a scalar. The table is built on first use
// and stays unchanged, so the returned pointer remains valid.
const ArgConv *scalarConv(const QString &upperType) {
    static const QHash<QString, ArgConv> table = [] {
        QHash<QString, ArgConv> t;
        for (const char *n : {"INTEGER", "LONGINT"})
            t.insert(QLatin1String(n), intConv<Integer>());
        t.insert(QStringLiteral("WORD"), intConv<Word>());
        t.insert(QStringLiteral("BYTE"), intConv<Byte>());
        t.insert(QStringLiteral("SMALLINT"), intConv<SmallInt>());
        for (const char *n : {"CARDINAL", "LONGWORD"})
            t.insert(QLatin1String(n), intConv<Cardinal>());
        t.insert(QStringLiteral("INT64"), intConv<Int64>());
        t.insert(QStringLiteral("BOOLEAN"), ArgConv{[](void *a) { return TfsValue(*static_cast<bool *>(a)); },
                                                    [](void *a, const TfsValue &v) { *static_cast<bool *>(a) = v.AsBoolean(); }});
        for (const char *n : {"DOUBLE", "EXTENDED", "TDATETIME", "REAL"})
            t.insert(QLatin1String(n),
                     ArgConv{[](void *a) { return TfsValue(*static_cast<double *>(a)); },
                             [](void *a, const TfsValue &v) { *static_cast<double *>(a) = v.AsFloat(); }});
        t.insert(QStringLiteral("STRING"),
                 ArgConv{[](void *a) { return TfsValue(*static_cast<QString *>(a)); },
                         [](void *a, const TfsValue &v) { *static_cast<QString *>(a) = v.AsString(); }});
        for (const char *n : {"CHAR", "WIDECHAR"})
            t.insert(QLatin1String(n), ArgConv{[](void *a) { return TfsValue(QString(*static_cast<QChar *>(a))); },
                                               [](void *a, const TfsValue &v) {
                                                   // An empty string has no first character and writes
                                                   // a null character; a longer one loses all but its
                                                   // first.
                                                   const QString s = v.AsString();
                                                   *static_cast<QChar *>(a) = s.isEmpty() ? QChar() : s[0];
                                               }});
        return t;
    }();
    auto it = table.find(upperType);
    return it == table.end() ? nullptr : &it.value();
}

// Classes pass as object pointers; enumerations as int and sets of at most 32 members as Cardinal.
enum class ArgKind { Scalar, Object, Flags, Enum, Other };
// Sorts a type name into the way its argument is stored in memory. conv is set as a side effect
// and is non-null for Scalar alone, so it may be used in that case only.
ArgKind argKind(const QString &type, const QString &upper, const ArgConv *&conv) {
    if ((conv = scalarConv(upper)))
        return ArgKind::Scalar;
    if (fsGlobalUnit()->FindClass(type) || upper == QLatin1String("TOBJECT"))
        return ArgKind::Object;
    if (TfsItem *i = fsGlobalUnit()->FindItem(upper); i && i->ItemKind == TfsItem::IType) {
        // Tested before the Int kind because a set is also held as integer bits, and it must be
        // read as an unsigned Cardinal rather than as an int.
        if (i->Type.Flags)
            return ArgKind::Flags;
        if (i->Type.Kind == TfsKind::Int)
            return ArgKind::Enum;
    }
    return ArgKind::Other; // records and other types the script cannot see
}

// An event argument read into a script value, by the parameter's type name.
TfsValue argValue(const QString &type, void *arg) {
    const ArgConv *conv = nullptr;
    switch (argKind(type, type.toUpper(), conv)) {
    case ArgKind::Scalar: return conv->Read(arg);
    // Goes through fsObjectValue so the object is watched and carries its script class from the
    // moment the procedure sees it.
    case ArgKind::Object: return fsObjectValue(*static_cast<TObject **>(arg));
    case ArgKind::Flags: return TfsValue(static_cast<Int64>(*static_cast<Cardinal *>(arg)));
    case ArgKind::Enum: return TfsValue(static_cast<Int64>(*static_cast<int *>(arg)));
    case ArgKind::Other: break;
    }
    // An unknown type reaches the script as an empty value; its position is kept, so the following
    // arguments do not shift.
    return TfsValue();
}

// A var argument written back from the script value; types the script cannot see are left alone.
void setArg(const QString &type, void *arg, const TfsValue &v) {
    const ArgConv *conv = nullptr;
    switch (argKind(type, type.toUpper(), conv)) {
    case ArgKind::Scalar: conv->Write(arg, v); break;
    // The event's argument is a pointer variable, so it is the pointer that gets replaced, not the
    // object behind it.
    case ArgKind::Object: *static_cast<TObject **>(arg) = static_cast<TObject *>(v.AsObject()); break;
    case ArgKind::Flags: *static_cast<Cardinal *>(arg) = static_cast<Cardinal>(v.AsInt64()); break;
    case ArgKind::Enum: *static_cast<int *>(arg) = v.AsInteger(); break;
    case ArgKind::Other: break;
    }
}

// Calls a script procedure when an event of an object the script set up fires.
class ScriptEventRelay : public TMethodRelay {
public:
    TfsScript *Script = nullptr;
    QString Proc;
    PTypeInfo Type = nullptr;
    void Invoke(void *const *Args, int ArgCount, void *Result) override {
        // A relay whose script was forgotten leaves the arguments and the result as the caller set
        // them.
        if (!Script || Proc.isEmpty())
            return;
        const auto &params = Type->Data.Params;
        std::vector<TfsValue> values;
        // Stops at the shorter of the two lists, so neither Args nor the declared parameters are
        // read past their end.
        for (int i = 0; i < ArgCount && i < static_cast<int>(params.size()); ++i)
            values.push_back(argValue(params[static_cast<size_t>(i)].TypeName, Args[i]));
        const TfsValue r = Script->CallFunction1(Proc, values);
        // The call may have changed the entries of values; those of var parameters are copied
        // back, with the same bounds and indexes as on the way in.
        for (int i = 0; i < ArgCount && i < static_cast<int>(params.size()); ++i)
            if (params[static_cast<size_t>(i)].Flags & ParamFlagBit(pfVar))
                setArg(params[static_cast<size_t>(i)].TypeName, Args[i], values[static_cast<size_t>(i)]);
        if (Result && !Type->Data.ResultType.isEmpty())
            setArg(Type->Data.ResultType, Result, r);
    }
};

// Relays live for the process (an event may keep pointing at one); a rebinding reuses the relay in place.
// The list is never destroyed: scripts held by other statics still reach it while the program exits.
std::vector<std::unique_ptr<ScriptEventRelay>> &eventRelays() {
    static auto *relays = new std::vector<std::unique_ptr<ScriptEventRelay>>();
    return *relays;
}

// Instances arrive as void * and are taken to be TObject pointers. Property and event calls return
// false when the name does not fit, and leave it to the caller to go on.
class ClassLibraryModel : public TfsObjectModel {
public:
    QString ClassNameOf(void *i) const override { return obj(i)->ClassName(); }
    // Lists the run-time class first, then its ancestors up to the root.
    QStringList ClassNamesOf(void *i) const override {
        QStringList names;
        for (TClass k = obj(i)->ClassType(); k; k = k->ClassParent())
            names << k->ClassName();
        return names;
    }
    bool InheritsFrom(void *i, const QString &name) const override {
        for (TClass k = obj(i)->ClassType(); k; k = k->ClassParent())
            if (k->ClassNameIs(name))
                return true;
        return false;
    }
    // Handles published properties; an event or an unsupported kind gives false and leaves v
    // untouched.
    bool GetProperty(void *i, const QString &name, TfsValue &v) const override {
        PPropInfo pi = GetPropInfo(obj(i), name);
        if (!pi || !pi->PropType || pi->PropType->Kind == tkMethod)
            return false;
        switch (pi->PropType->Kind) {
        case tkInteger:
        case tkSet: v = TfsValue(GetOrdProp(obj(i), pi)); return true;
        // Boolean is an enumeration in the type information, so it is picked out here to reach the
        // script as a Boolean and not as 0 or 1.
        case tkEnumeration:
            if (pi->PropType == TypeInfo_Boolean())
                v = TfsValue(GetOrdProp(obj(i), pi) != 0);
            else
                v = TfsValue(GetOrdProp(obj(i), pi));
            return true;
        case tkChar:
        case tkWChar: v = TfsValue(QString(QChar(char16_t(GetOrdProp(obj(i), pi))))); return true;
        case tkInt64: v = TfsValue(GetInt64Prop(obj(i), pi)); return true;
        case tkFloat: v = TfsValue(static_cast<double>(GetFloatProp(obj(i), pi))); return true;
        case tkString:
        case tkLString:
        case tkWString: v = TfsValue(GetStrProp(obj(i), pi)); return true;
        case tkClass: v = fsObjectValue(GetObjectProp(obj(i), pi)); return true;
        default: return false;
        }
    }
    bool SetProperty(void *i, const QString &name, const TfsValue &v) const override {
        PPropInfo pi = GetPropInfo(obj(i), name);
        if (!pi || !pi->PropType || pi->PropType->Kind == tkMethod)
            return false;
        switch (pi->PropType->Kind) {
        case tkInteger:
        case tkSet:
        // Boolean needs no case of its own on the way in, since its ordinal is taken from the
        // value like any other enumeration's.
        case tkEnumeration: SetOrdProp(obj(i), pi, v.AsInt64()); return true;
        case tkChar:
        case tkWChar: {
            const QString s = v.AsString();
            SetOrdProp(obj(i), pi, s.isEmpty() ? 0 : s[0].unicode());
            return true;
        }
        case tkInt64: SetInt64Prop(obj(i), pi, v.AsInt64()); return true;
        case tkFloat: SetFloatProp(obj(i), pi, v.AsFloat()); return true;
        case tkString:
        case tkLString:
        case tkWString: SetStrProp(obj(i), pi, v.AsString()); return true;
        case tkClass: SetObjectProp(obj(i), pi, static_cast<TObject *>(v.AsObject())); return true;
        default: return false;
        }
    }
    void *FindComponent(void *owner, const QString &name) const override {
        // An owner that is not a component owns none by name, so the answer is null rather than an
        // error.
        if (auto *c = dynamic_cast<TComponent *>(obj(owner)))
            if (TComponent *found = c->FindComponent(name)) {
                fsWatchObject(found);
                return found;
            }
        return nullptr;
    }
    void Free(void *i) const override {
        // Must come before Free: the mark is what makes the destruction recorded, and other script
        // references to this object then read as dead.
        fsWatchObject(obj(i));
        obj(i)->Free();
    }
    // Binds an event to a script procedure, or clears it when proc is empty. False means the name
    // is no event; an event without relay code or an undeclared procedure raises instead.
    bool SetEvent(void *i, const QString &name, TfsScript *script, const QString &proc) const override {
        PPropInfo pi = GetPropInfo(obj(i), name);
        if (!pi || !pi->PropType || pi->PropType->Kind != tkMethod)
            return false;
        if (proc.isEmpty()) {
            SetMethodProp(obj(i), pi, TMethod());
            return true;
        }
        if (!pi->PropType->Data.RelayCode)
            throw EPropertyError(QStringLiteral("Event '%1' cannot call a script procedure").arg(name));
        if (!script->HasFunction(proc))
            throw Exception(QStringLiteral("Undeclared identifier: '%1'").arg(proc));
        // Finds out whether the event already points at one of our relays. Data and Code must both
        // match, and the relay is cast to TMethodRelay * first because that is the address stored
        // in Data.
        const TMethod current = GetMethodProp(obj(i), pi);
        ScriptEventRelay *relay = nullptr;
        for (auto &r : eventRelays())
            if (static_cast<void *>(static_cast<TMethodRelay *>(r.get())) == current.Data &&
                current.Code == pi->PropType->Data.RelayCode)
                relay = r.get();
        if (!relay) {
            eventRelays().push_back(std::make_unique<ScriptEventRelay>());
            relay = eventRelays().back().get();
        }
        // The relay is filled in before the event is set, so an event that fires at once finds a
        // complete one.
        relay->Script = script;
        relay->Proc = proc;
        relay->Type = pi->PropType;
        SetMethodProp(obj(i), pi,
                      TMethod{pi->PropType->Data.RelayCode, static_cast<void *>(static_cast<TMethodRelay *>(relay))});
        return true;
    }
};

} // namespace

void fsForgetScriptEvents(TfsScript *Script) {
    // The relays stay in the list because events may still hold their addresses; a null Script is
    // what makes Invoke return early.
    for (auto &r : eventRelays())
        if (r->Script == Script)
            r->Script = nullptr;
}

TfsObjectModel *fsClassLibraryModel() {
    static ClassLibraryModel model;
    return &model;
}

// Needs a non-null object. The hooks are installed by the first call, so destructions are recorded
// from then on.
void fsWatchObject(TObject *o) {
    static const bool installed = [] {
        TObject::SetDestroyedHook(objectDestroyed);
        TObject::SetConstructedHook(objectConstructed);
        return true;
    }();
    (void)installed;
    o->WatchDestruction();
}

unsigned long long fsFreedCount = 0;

bool fsObjectFreed(const void *Instance) {
    // The cheap empty test comes first, since this can be asked for many references while nothing
    // has been freed.
    const auto &freed = freedObjects();
    // Only the class library's objects are watched; another object model's instances may take any address.
    return !freed.empty() && freed.count(Instance) != 0 && fsObjectModel() == fsClassLibraryModel();
}

// Nil becomes a typed null object value. Otherwise the class chain is climbed until a registered
// name is found: an unregistered descendant of a registered class is shown as that class, and one
// with no registered ancestor gets a value without a class.
TfsValue fsObjectValue(TObject *o) {
    if (!o)
        return TfsValue::Object(nullptr);
    fsWatchObject(o);
    TfsScript *g = fsGlobalUnit();
    for (TClass k = o->ClassType(); k; k = k->ClassParent())
        if (TfsClassVariable *cls = g->FindClass(k->ClassName()))
            return TfsValue::Object(o, cls);
    return TfsValue::Object(o);
}

TfsClassVariable *fsAddClass(TfsScript *Script, TClass AClass, const QString &AncestorName) {
    // The class pointer itself serves as the identity of the registered class.
    return Script->AddClass(AClass, AClass->ClassName(), AncestorName);
}

TfsClassVariable *fsLateBindClass(TfsScript *Script, const QString &Name) {
    TClass k = GetClass(Name);
    if (!k)
        return nullptr;
    // A root class has no parent, and passes an empty ancestor name.
    return fsAddClass(Script, k, k->ClassParent() ? k->ClassParent()->ClassName() : QString());
}
