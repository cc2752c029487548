/*
 * Connects the script interpreter to the class library: scripts can create and use TObject
 * descendants, and events of those objects can call script procedures. fsRegisterClassesModule
 * declares the classes and members on a unit, and the call handlers pick the operation by
 * upper-cased member name. Published properties, component lookup and event binding go through
 * ClassLibraryModel instead, using run-time type information. Objects travel as untyped pointers
 * that must have been made from a TObject pointer, and fsObjectValue tags them with their
 * registered class. The relays behind script events are shared by the whole process, so a script
 * has to be passed to fsForgetScriptEvents before it goes away.
 */
#include "platform/script/ScriptClasses.h"

#include "platform/script/ScriptRuntime.h"

#include "platform/classes/Classes.h"
#include "platform/classes/Streams.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Exceptions.h"

namespace {

// The cast is unchecked and right only for a pointer that was a TObject pointer when it became
// void. A pointer to another base of the same object could carry a different address.
TObject *obj(void *p) { return static_cast<TObject *>(p); }

// How an event argument of a scalar type is read into a script value and written back from one.
struct ArgConv {
    // Both functions get the address of the argument's storage, not its value, so the table entry
    // must match the native type exactly: a wrong width would read or overwrite neighbouring
    // bytes.
    TfsValue (*Read)(void *);
    void (*Write)(void *, const TfsValue &);
};

// Reading widens to Int64; writing narrows with a plain cast and no range check. A script that
// stores 70000 in a var Word parameter hands back 4464, which is 70000 - 65536.
template <class T> ArgConv intConv() {
    return {[](void *a) { return TfsValue(static_cast<Int64>(*static_cast<T *>(a))); },
            [](void *a, const TfsValue &v) { *static_cast<T *>(a) = static_cast<T>(v.AsInt64()); }};
}

// Expects the name already upper-cased and returns null when the type is not a scalar. The table
// is built on the first call and not changed afterwards, so the returned pointer stays valid and
// callers may hold it without copying.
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
        // All four names are read and written as a C++ double, so an event parameter declared with
        // one of them has to be stored as a double.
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
                                                   // A script has strings where the event has one
                                                   // character: 'abc' stores 'a', and an empty string
                                                   // stores the null character instead of indexing past
                                                   // the end.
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
// Sorts a type name into the storage forms that argValue and setArg know, so both directions
// agree. Scalars are tried first and need no lookup in the global unit. conv is non-null only for
// Scalar; for the other kinds the caller must not use it.
ArgKind argKind(const QString &type, const QString &upper, const ArgConv *&conv) {
    if ((conv = scalarConv(upper)))
        return ArgKind::Scalar;
    if (fsGlobalUnit()->FindClass(type) || upper == QLatin1String("TOBJECT"))
        return ArgKind::Object;
    // Only the global unit is searched, so a type declared in the running script alone ends up as
    // Other. Flags is tested before Kind, so a type that has both is handled as a set and read as
    // Cardinal, not as int.
    if (TfsItem *i = fsGlobalUnit()->FindItem(upper); i && i->ItemKind == TfsItem::IType) {
        if (i->Type.Flags)
            return ArgKind::Flags;
        if (i->Type.Kind == TfsKind::Int)
            return ArgKind::Enum;
    }
    return ArgKind::Other; // records and other types the script cannot see
}

// An event argument read into a script value, by the parameter's type name.
TfsValue argValue(const QString &type, void *arg) {
    // An unknown type gives an empty value instead of an error. The parameter keeps its place in
    // the list, so the ones after it still reach the right script parameters.
    const ArgConv *conv = nullptr;
    switch (argKind(type, type.toUpper(), conv)) {
    case ArgKind::Scalar: return conv->Read(arg);
    // For a class parameter the argument is the address of the variable holding the object
    // pointer, hence the double indirection. fsObjectValue then adds the registered class, through
    // which the script finds the object's members.
    case ArgKind::Object: return fsObjectValue(*static_cast<TObject **>(arg));
    case ArgKind::Flags: return TfsValue(static_cast<Int64>(*static_cast<Cardinal *>(arg)));
    case ArgKind::Enum: return TfsValue(static_cast<Int64>(*static_cast<int *>(arg)));
    case ArgKind::Other: break;
    }
    return TfsValue();
}

// A var argument written back from the script value; types the script cannot see are left alone.
void setArg(const QString &type, void *arg, const TfsValue &v) {
    // Must stay the mirror of argValue: a kind read there with one width has to be written here
    // with the same width. Invoke uses it for var parameters and for the function result.
    const ArgConv *conv = nullptr;
    switch (argKind(type, type.toUpper(), conv)) {
    case ArgKind::Scalar: conv->Write(arg, v); break;
    case ArgKind::Object: *static_cast<TObject **>(arg) = static_cast<TObject *>(v.AsObject()); break;
    case ArgKind::Flags: *static_cast<Cardinal *>(arg) = static_cast<Cardinal>(v.AsInt64()); break;
    case ArgKind::Enum: *static_cast<int *>(arg) = v.AsInteger(); break;
    case ArgKind::Other: break;
    }
}

// Calls a script procedure when an event of an object the script set up fires.
class ScriptEventRelay : public TMethodRelay {
public:
    // A plain pointer that does not keep the script alive. fsForgetScriptEvents sets it to null,
    // after which the relay stays attached but does nothing.
    TfsScript *Script = nullptr;
    QString Proc;
    // The event's type information. Its parameter list tells Invoke how to read each entry of
    // Args, so it must describe the very event the relay is attached to.
    PTypeInfo Type = nullptr;
    // Converts the native arguments to script values, calls the procedure, then copies var
    // parameters and the result back. For an event with (Sender: TObject; var Key: Word), values
    // holds two entries; if the script sets Key to 0, CallFunction1 leaves 0 in values[1] and the
    // second loop stores it through Args[1]. Both loops stop at the shorter of the two lists, so
    // neither Args nor the parameter list is read past its end.
    void Invoke(void *const *Args, int ArgCount, void *Result) override {
        if (!Script || Proc.isEmpty())
            return;
        const auto &params = Type->Data.Params;
        std::vector<TfsValue> values;
        for (int i = 0; i < ArgCount && i < static_cast<int>(params.size()); ++i)
            values.push_back(argValue(params[static_cast<size_t>(i)].TypeName, Args[i]));
        const TfsValue r = Script->CallFunction1(Proc, values);
        for (int i = 0; i < ArgCount && i < static_cast<int>(params.size()); ++i)
            if (params[static_cast<size_t>(i)].Flags & ParamFlagBit(pfVar))
                setArg(params[static_cast<size_t>(i)].TypeName, Args[i], values[static_cast<size_t>(i)]);
        // A procedure event has no result type and a caller may pass no result storage; in either
        // case the script's return value is dropped.
        if (Result && !Type->Data.ResultType.isEmpty())
            setArg(Type->Data.ResultType, Result, r);
    }
};

// Relays live for the process (an event may keep pointing at one); a rebinding reuses the relay in place.
// The list is never destroyed: scripts held by other statics still reach it while the program exits.
std::vector<std::unique_ptr<ScriptEventRelay>> &eventRelays() {
    // The list holds pointers rather than relay objects because events keep the raw address of
    // their relay; growing the vector moves the pointers but leaves each relay where it is.
    static auto *relays = new std::vector<std::unique_ptr<ScriptEventRelay>>();
    return *relays;
}

// Answers the interpreter's questions about live objects from the class library's type
// information. It has no state of its own, and its methods expect a valid instance; apart from
// Free they do not test for nil.
class ClassLibraryModel : public TfsObjectModel {
public:
    QString ClassNameOf(void *i) const override { return obj(i)->ClassName(); }
    // Walks from the run-time class up to the root, so a TStringList gives TStringList, TStrings,
    // TPersistent, TObject. The nearest-first order matters because the first registered name is
    // the one that serves the object.
    QStringList ClassNamesOf(void *i) const override {
        QStringList names;
        for (TClass k = obj(i)->ClassType(); k; k = k->ClassParent())
            names << k->ClassName();
        return names;
    }
    // The walk starts at the object's own class, so an object also inherits from its own class
    // name.
    bool InheritsFrom(void *i, const QString &name) const override {
        for (TClass k = obj(i)->ClassType(); k; k = k->ClassParent())
            if (k->ClassNameIs(name))
                return true;
        return false;
    }
    // Returns false, leaving v as it was, for a missing property, an event, or a kind not handled
    // below. Events are refused here because they have no script value; binding one is the job of
    // SetEvent.
    bool GetProperty(void *i, const QString &name, TfsValue &v) const override {
        PPropInfo pi = GetPropInfo(obj(i), name);
        if (!pi || !pi->PropType || pi->PropType->Kind == tkMethod)
            return false;
        switch (pi->PropType->Kind) {
        case tkInteger:
        case tkSet: v = TfsValue(GetOrdProp(obj(i), pi)); return true;
        case tkEnumeration:
            // Boolean is an enumeration in the type information, so it is recognised by its type
            // identity. Without this case a script would receive 0 or 1 as an integer instead of a
            // Boolean.
            if (pi->PropType == TypeInfo_Boolean())
                v = TfsValue(GetOrdProp(obj(i), pi) != 0);
            else
                v = TfsValue(GetOrdProp(obj(i), pi));
            return true;
        case tkChar:
        // Character properties are stored as ordinals, while scripts use one-character strings: 65
        // comes out as 'A'.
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
    // The counterpart of GetProperty, with the same refusals. Boolean needs no case of its own
    // here, since AsInt64 supplies the ordinal that SetOrdProp takes.
    bool SetProperty(void *i, const QString &name, const TfsValue &v) const override {
        PPropInfo pi = GetPropInfo(obj(i), name);
        if (!pi || !pi->PropType || pi->PropType->Kind == tkMethod)
            return false;
        switch (pi->PropType->Kind) {
        case tkInteger:
        case tkSet:
        case tkEnumeration: SetOrdProp(obj(i), pi, v.AsInt64()); return true;
        case tkChar:
        case tkWChar: {
            const QString s = v.AsString();
            // Only the first character is used, and an empty string sets ordinal 0.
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
    // An owner that is not a component has no named children, so the answer is null and not an
    // exception.
    void *FindComponent(void *owner, const QString &name) const override {
        if (auto *c = dynamic_cast<TComponent *>(obj(owner)))
            return c->FindComponent(name);
        return nullptr;
    }
    // Ends the object's life at once; script values that still hold its pointer are not updated. A
    // null pointer is allowed, as delete ignores it.
    void Free(void *i) const override { delete obj(i); }
    // Returns false only when the object has no such event; an event that exists but cannot be
    // bound throws. The checks come before any relay is touched, so a failed call leaves the
    // earlier binding in force.
    bool SetEvent(void *i, const QString &name, TfsScript *script, const QString &proc) const override {
        PPropInfo pi = GetPropInfo(obj(i), name);
        if (!pi || !pi->PropType || pi->PropType->Kind != tkMethod)
            return false;
        if (proc.isEmpty()) {
            // Clears the event but leaves its relay in the list, in keeping with relays living as
            // long as the process.
            SetMethodProp(obj(i), pi, TMethod());
            return true;
        }
        // RelayCode is the code address the event will call, with the relay as its data pointer.
        // An event type without one has no way to reach Invoke.
        if (!pi->PropType->Data.RelayCode)
            throw EPropertyError(QStringLiteral("Event '%1' cannot call a script procedure").arg(name));
        // Checked at binding time, so that a misspelt procedure name shows up in the assignment
        // and not later, when the event fires.
        if (!script->HasFunction(proc))
            throw Exception(QStringLiteral("Undeclared identifier: '%1'").arg(proc));
        // Looks for a relay already sitting behind this event. Both halves must match: the data
        // pointer has to be one of our relays and the code that of this event type. A native
        // handler or an empty event matches none and gets a new relay; a second script assignment
        // finds the first one's relay, so repeated assignments do not lengthen the list.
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
        // The relay is filled in before the event is pointed at it, so an event fired during or
        // right after the assignment finds script, procedure and type in place.
        relay->Script = script;
        relay->Proc = proc;
        relay->Type = pi->PropType;
        // The pointer is converted to TMethodRelay before it becomes void, exactly as in the
        // search above. Both places must use the same conversion, or the address comparison could
        // miss an existing relay.
        SetMethodProp(obj(i), pi,
                      TMethod{pi->PropType->Data.RelayCode, static_cast<void *>(static_cast<TMethodRelay *>(relay))});
        return true;
    }
};

// Turns a call on nil into a script-visible exception instead of a crash. It detects null only; a
// pointer to an object already freed passes through.
TObject *self(void *inst) {
    if (!inst)
        throw EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    return obj(inst);
}

// Checked access for handlers: nil throws EAccessViolation from self, an object of another class
// throws EInvalidCast, so the result is not null.
template <class T> T *as(void *inst) {
    T *t = dynamic_cast<T *>(self(inst));
    if (!t)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return t;
}

TfsValue objectValue(TObject *o) { return fsObjectValue(o); }

// The class library's own class check: no dynamic_cast on the hottest paths.
template <class T> T *asFast(void *inst) {
    TObject *o = self(inst);
    // The static_cast below checks nothing itself, so this test has to come first. Failures raise
    // the same exceptions as in as, which lets a direct handler stand in for the named one.
    if (!o->InheritsFrom(T::ClassInfo()))
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return static_cast<T *>(o);
}

// Serves the members of TObject and the Assign of TPersistent. Create and Free are handled before
// self is called: a constructor has no instance yet, and Free must accept nil.
TfsValue callObject(void *inst, TfsClassId cls, const QString &name, TfsParams &p) {
    if (name == QLatin1String("CREATE")) {
        // cls is the metaclass given at registration, so this one branch can create descendants as
        // well; without a class it creates a plain TObject.
        TClass k = static_cast<TClass>(cls);
        return objectValue(NewObject(k ? k : TObject::ClassInfo()));
    }
    if (name == QLatin1String("FREE")) {
        // Uses obj and not self on purpose, so that Free on a nil variable does nothing, as Pascal
        // programmers expect.
        delete obj(inst);
        return TfsValue();
    }
    if (name == QLatin1String("CLASSNAME"))
        return TfsValue(self(inst)->ClassName());
    if (name == QLatin1String("INHERITSFROM"))
        return TfsValue(fsClassLibraryModel()->InheritsFrom(self(inst), p[0].AsString()));
    if (name == QLatin1String("ASSIGN")) {
        // A source that is nil or not a TPersistent reaches Assign as null.
        as<TPersistent>(inst)->Assign(dynamic_cast<TPersistent *>(static_cast<TObject *>(p[0].AsObject())));
        return TfsValue();
    }
    // A name without a branch yields 0 and no error, so a member registered with this handler
    // needs a matching branch above. The other call handlers end the same way.
    return TfsValue(0);
}

// Create comes before the cast to TComponent because there is no instance to check at that point.
TfsValue callComponent(void *inst, TfsClassId cls, const QString &name, TfsParams &p) {
    if (name == QLatin1String("CREATE")) {
        TClass k = static_cast<TClass>(cls);
        // The owner is optional: a missing argument, nil, or an object that is not a component all
        // mean a component without an owner.
        auto *owner = dynamic_cast<TComponent *>(static_cast<TObject *>(p.Count() > 0 ? p[0].AsObject() : nullptr));
        return objectValue(NewComponent(k ? k : TComponent::ClassInfo(), owner));
    }
    TComponent *c = as<TComponent>(inst);
    if (name == QLatin1String("FINDCOMPONENT"))
        return objectValue(c->FindComponent(p[0].AsString()));
    if (name == QLatin1String("COMPONENTS.GET")) {
        const int i = p[0].AsInteger();
        if (i < 0 || i >= c->ComponentCount())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        return objectValue(c->Components(i));
    }
    return TfsValue(0);
}

// What callStrings does for "STRINGS.GET" and "ADD", reached directly by compiled calls.
TfsValue stringsGet(void *inst, TfsParams &p) {
    // Must keep the same bounds check, exception and result as the STRINGS.GET branch of
    // callStrings; otherwise a script would behave differently depending on which route its call
    // was compiled to.
    TStrings *s = asFast<TStrings>(inst);
    const int i = p[0].AsInteger();
    if (i < 0 || i >= s->Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return TfsValue(s->Get(i));
}

TfsValue stringsAdd(void *inst, TfsParams &p) { return TfsValue(asFast<TStrings>(inst)->Add(p[0].AsString())); }

// Serves both TStrings and TStringList. The members common to all string lists are tested first,
// and those that need a real TStringList come at the end behind a cast.
TfsValue callStrings(void *inst, TfsClassId cls, const QString &name, TfsParams &p) {
    if (name == QLatin1String("CREATE")) {
        TClass k = static_cast<TClass>(cls);
        // Without a class it falls back to TStringList, the concrete list, since TStrings is only
        // the base.
        return objectValue(NewObject(k ? k : TStringList::ClassInfo()));
    }
    TStrings *s = as<TStrings>(inst);
    // Returns the index unchanged when it is valid, so it can wrap an argument in place. With
    // three strings it accepts 0 to 2 and throws for -1 and 3.
    auto index = [&](int i) {
        if (i < 0 || i >= s->Count())
            throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        return i;
    };
    if (name == QLatin1String("ADD"))
        return TfsValue(s->Add(p[0].AsString()));
    if (name == QLatin1String("ADDOBJECT"))
        return TfsValue(s->AddObject(p[0].AsString(), static_cast<TObject *>(p[1].AsObject())));
    if (name == QLatin1String("INSERT")) {
        // The index goes to Insert without the check above, because a position equal to Count is
        // valid here: inserting at 3 into three strings appends, while index(3) would throw.
        s->Insert(p[0].AsInteger(), p[1].AsString());
        return TfsValue();
    }
    if (name == QLatin1String("DELETE")) {
        s->Delete(index(p[0].AsInteger()));
        return TfsValue();
    }
    if (name == QLatin1String("CLEAR")) {
        s->Clear();
        return TfsValue();
    }
    if (name == QLatin1String("INDEXOF"))
        return TfsValue(s->IndexOf(p[0].AsString()));
    if (name == QLatin1String("INDEXOFNAME"))
        return TfsValue(s->IndexOfName(p[0].AsString()));
    if (name == QLatin1String("INDEXOFOBJECT"))
        return TfsValue(s->IndexOfObject(static_cast<TObject *>(p[0].AsObject())));
    if (name == QLatin1String("INSERTOBJECT")) {
        s->InsertObject(p[0].AsInteger(), p[1].AsString(), static_cast<TObject *>(p[2].AsObject()));
        return TfsValue();
    }
    if (name == QLatin1String("LOADFROMSTREAM") || name == QLatin1String("SAVETOSTREAM")) {
        // Unlike Assign, a nil or non-stream argument is refused here, before the list calls the
        // stream.
        auto *st = dynamic_cast<TStream *>(static_cast<TObject *>(p[0].AsObject()));
        if (!st)
            throw EAccessViolation(QStringLiteral("Access violation: the object is nil"));
        if (name == QLatin1String("LOADFROMSTREAM"))
            s->LoadFromStream(st);
        else
            s->SaveToStream(st);
        return TfsValue();
    }
    if (name == QLatin1String("EXCHANGE")) {
        s->Exchange(index(p[0].AsInteger()), index(p[1].AsInteger()));
        return TfsValue();
    }
    if (name == QLatin1String("MOVE")) {
        s->Move(index(p[0].AsInteger()), p[1].AsInteger());
        return TfsValue();
    }
    if (name == QLatin1String("BEGINUPDATE")) {
        s->BeginUpdate();
        return TfsValue();
    }
    if (name == QLatin1String("ENDUPDATE")) {
        s->EndUpdate();
        return TfsValue();
    }
    if (name == QLatin1String("LOADFROMFILE")) {
        s->LoadFromFile(p[0].AsString());
        return TfsValue();
    }
    if (name == QLatin1String("SAVETOFILE")) {
        s->SaveToFile(p[0].AsString());
        return TfsValue();
    }
    if (name == QLatin1String("STRINGS.GET"))
        return TfsValue(s->Get(index(p[0].AsInteger())));
    if (name == QLatin1String("STRINGS.SET")) {
        s->Put(index(p[0].AsInteger()), p[1].AsString());
        return TfsValue();
    }
    if (name == QLatin1String("OBJECTS.GET"))
        return objectValue(s->GetObject(index(p[0].AsInteger())));
    if (name == QLatin1String("OBJECTS.SET")) {
        s->PutObject(index(p[0].AsInteger()), static_cast<TObject *>(p[1].AsObject()));
        return TfsValue();
    }
    if (name == QLatin1String("NAMES.GET"))
        return TfsValue(s->Names(index(p[0].AsInteger())));
    // Values is indexed by a name and not by a number, so no bounds check applies.
    if (name == QLatin1String("VALUES.GET"))
        return TfsValue(s->Values(p[0].AsString()));
    if (name == QLatin1String("VALUES.SET")) {
        s->SetValues(p[0].AsString(), p[1].AsString());
        return TfsValue();
    }
    // Sort and Find belong to TStringList. For any other TStrings the cast gives null and the call
    // falls through to the final 0.
    if (auto *l = dynamic_cast<TStringList *>(s)) {
        if (name == QLatin1String("SORT")) {
            l->Sort();
            return TfsValue();
        }
        if (name == QLatin1String("FIND")) {
            Integer i = 0;
            const bool found = l->Find(p[0].AsString(), i);
            // Index is a var parameter, so writing p[1] sends the position back to the script. It
            // is written whether or not the string was found.
            p[1] = TfsValue(i);
            return TfsValue(found);
        }
    }
    return TfsValue(0);
}

// Works on TList, whose entries are bare pointers: unlike the string list, it passes them on as
// they are, without casting to TObject.
TfsValue callList(void *inst, TfsClassId cls, const QString &name, TfsParams &p) {
    if (name == QLatin1String("CREATE")) {
        TClass k = static_cast<TClass>(cls);
        return objectValue(NewObject(k ? k : TList::ClassInfo()));
    }
    TList *l = as<TList>(inst);
    auto index = [&](int i) {
        if (i < 0 || i >= l->Count())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        return i;
    };
    if (name == QLatin1String("ADD"))
        return TfsValue(l->Add(p[0].AsObject()));
    if (name == QLatin1String("INSERT")) {
        l->Insert(p[0].AsInteger(), p[1].AsObject());
        return TfsValue();
    }
    if (name == QLatin1String("DELETE")) {
        l->Delete(index(p[0].AsInteger()));
        return TfsValue();
    }
    if (name == QLatin1String("REMOVE"))
        return TfsValue(l->Remove(p[0].AsObject()));
    if (name == QLatin1String("CLEAR")) {
        l->Clear();
        return TfsValue();
    }
    if (name == QLatin1String("INDEXOF"))
        return TfsValue(l->IndexOf(p[0].AsObject()));
    if (name == QLatin1String("EXCHANGE")) {
        l->Exchange(index(p[0].AsInteger()), index(p[1].AsInteger()));
        return TfsValue();
    }
    // The value is built without a class, not through fsObjectValue, which would have to read the
    // run-time class through the pointer. A TList entry may be any pointer, so that read could
    // touch something that is not an object.
    if (name == QLatin1String("ITEMS.GET"))
        return TfsValue::Object(l->Items(index(p[0].AsInteger())));
    if (name == QLatin1String("ITEMS.SET")) {
        // Called only for its exception: the index must be proved valid before the delete, so a
        // bad one leaves the list unchanged.
        index(p[0].AsInteger());
        // Replaces the entry by removing it and inserting at the same place. Setting index 1 of A,
        // B, C to X gives A, C and then A, X, C. For the last index the insert position equals the
        // reduced count, which amounts to an append.
        l->Delete(p[0].AsInteger());
        l->Insert(p[0].AsInteger(), p[1].AsObject());
        return TfsValue();
    }
    return TfsValue(0);
}

// The class argument is unused because this handler has no Create branch; each call therefore
// needs an existing collection. Add and Insert return the new item, tagged with its registered
// class so the script can use its properties at once.
TfsValue callCollection(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TCollection *c = as<TCollection>(inst);
    auto index = [&](int i) {
        if (i < 0 || i >= c->Count())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        return i;
    };
    if (name == QLatin1String("ADD"))
        return objectValue(c->Add());
    if (name == QLatin1String("INSERT"))
        return objectValue(c->Insert(p[0].AsInteger()));
    if (name == QLatin1String("DELETE")) {
        c->Delete(index(p[0].AsInteger()));
        return TfsValue();
    }
    if (name == QLatin1String("CLEAR")) {
        c->Clear();
        return TfsValue();
    }
    if (name == QLatin1String("BEGINUPDATE")) {
        c->BeginUpdate();
        return TfsValue();
    }
    if (name == QLatin1String("ENDUPDATE")) {
        c->EndUpdate();
        return TfsValue();
    }
    if (name == QLatin1String("FINDITEMID"))
        return objectValue(c->FindItemID(p[0].AsInteger()));
    if (name == QLatin1String("ITEMS.GET"))
        return objectValue(c->Items(index(p[0].AsInteger())));
    if (name == QLatin1String("ITEMS.SET")) {
        // A value that is nil or not a collection item is passed to SetItems as null.
        c->SetItems(index(p[0].AsInteger()), dynamic_cast<TCollectionItem *>(static_cast<TObject *>(p[1].AsObject())));
        return TfsValue();
    }
    return TfsValue(0);
}

// Wraps a plain function as a property getter and adds the nil check. The class is not checked: f
// casts statically, so it must be registered only on the class it casts to. The setters below
// check for themselves through as.
TfsGetPropertyEvent getter(TfsValue (*f)(TObject *)) {
    return [f](void *inst, TfsClassId, const QString &) { return f(self(inst)); };
}

} // namespace

// Detaches the script from its relays without removing them, because events of live objects may
// still point there. Such an event then fires into a relay with no script and returns at once.
// Bindings of other scripts are untouched.
void fsForgetScriptEvents(TfsScript *Script) {
    for (auto &r : eventRelays())
        if (r->Script == Script)
            r->Script = nullptr;
}

// One shared instance is enough, since the model keeps no state; it is created on first use.
TfsObjectModel *fsClassLibraryModel() {
    static ClassLibraryModel model;
    return &model;
}

// Gives the object the nearest class registered in the global unit. An object of an unregistered
// descendant of TStringList is served as a TStringList, with its methods and properties. If no
// ancestor is registered, the value carries the pointer alone. Null is handled first, as it has no
// run-time class to read.
TfsValue fsObjectValue(TObject *o) {
    if (!o)
        return TfsValue::Object(nullptr);
    TfsScript *g = fsGlobalUnit();
    for (TClass k = o->ClassType(); k; k = k->ClassParent())
        if (TfsClassVariable *cls = g->FindClass(k->ClassName()))
            return TfsValue::Object(o, cls);
    return TfsValue::Object(o);
}

// The metaclass pointer itself becomes the class identity; this is why the Create branches may
// cast cls back to TClass. Like AddClass, it returns null when the name is already taken.
TfsClassVariable *fsAddClass(TfsScript *Script, TClass AClass, const QString &AncestorName) {
    return Script->AddClass(AClass, AClass->ClassName(), AncestorName);
}

// Registers a class by name when a script needs one that was not declared up front. No members are
// added: the new class has those of its registered ancestors. The parent is passed by name and
// looked up when first asked for. Null means that the class is unknown to the class library or
// that its name is already registered.
TfsClassVariable *fsLateBindClass(TfsScript *Script, const QString &Name) {
    TClass k = GetClass(Name);
    if (!k)
        return nullptr;
    return fsAddClass(Script, k, k->ClassParent() ? k->ClassParent()->ClassName() : QString());
}

void fsRegisterStreamClasses(TfsScript *g);

// Declares the basic classes on the given unit. Each block runs only if AddClass accepted the
// name, so an earlier registration is kept as it is and gets no extra members. Each declaration
// text needs a branch of the same upper-cased name in the handler beside it.
void fsRegisterClassesModule(TfsScript *g) {
    if (TfsClassVariable *k = fsAddClass(g, TObject::ClassInfo(), QString())) {
        k->AddConstructor(QStringLiteral("constructor Create"), callObject);
        k->AddMethod(QStringLiteral("procedure Free"), callObject);
        k->AddMethod(QStringLiteral("function ClassName: string"), callObject);
        k->AddMethod(QStringLiteral("function InheritsFrom(const AClassName: string): Boolean"), callObject);
    }
    if (TfsClassVariable *k = fsAddClass(g, TPersistent::ClassInfo(), QStringLiteral("TObject")))
        k->AddMethod(QStringLiteral("procedure Assign(Source: TPersistent)"), callObject);
    if (TfsClassVariable *k = fsAddClass(g, TComponent::ClassInfo(), QStringLiteral("TPersistent"))) {
        // Hides the parameterless Create of TObject, because a member search starts at the class
        // itself before it goes to the ancestors.
        k->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), callComponent);
        k->AddMethod(QStringLiteral("function FindComponent(const AName: string): TComponent"), callComponent);
        // Registered read-only, in line with callComponent, which has a branch for reading
        // Components but none for storing.
        k->AddIndexProperty(QStringLiteral("Components"), QStringLiteral("Integer"), QStringLiteral("TComponent"),
                            callComponent, true);
        k->AddProperty(QStringLiteral("ComponentCount"), QStringLiteral("Integer"), getter([](TObject *o) {
                           return TfsValue(static_cast<TComponent *>(o)->ComponentCount());
                       }));
        k->AddProperty(QStringLiteral("Owner"), QStringLiteral("TComponent"),
                       getter([](TObject *o) { return objectValue(static_cast<TComponent *>(o)->Owner()); }));
    }
    if (TfsClassVariable *k = fsAddClass(g, TStrings::ClassInfo(), QStringLiteral("TPersistent"))) {
        for (const char *d : {"function Add(const S: string): Integer",
                              "function AddObject(const S: string; AObject: TObject): Integer",
                              "procedure Insert(Index: Integer; const S: string)", "procedure Delete(Index: Integer)",
                              "procedure Clear", "function IndexOf(const S: string): Integer",
                              "function IndexOfName(const Name: string): Integer",
                              "procedure Exchange(Index1, Index2: Integer)", "procedure Move(CurIndex, NewIndex: Integer)",
                              "procedure BeginUpdate", "procedure EndUpdate",
                              "procedure LoadFromFile(const FileName: string)",
                              "procedure SaveToFile(const FileName: string)",
                              "function IndexOfObject(AObject: TObject): Integer",
                              "procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
                              "procedure LoadFromStream(Stream: TStream)", "procedure SaveToStream(Stream: TStream)"})
            k->AddMethod(QString::fromLatin1(d), callStrings);
        // As the default property, Strings can be left out in a script, so List[0] means
        // List.Strings[0].
        k->AddDefaultProperty(QStringLiteral("Strings"), QStringLiteral("Integer"), QStringLiteral("string"),
                              callStrings);
        // The direct handlers are attached after Strings and Add exist, since they belong to
        // members already registered. For Strings this covers reading only; storing still goes
        // through STRINGS.SET in callStrings.
        k->SetDirectHandler(QStringLiteral("Strings"), stringsGet);
        k->SetDirectHandler(QStringLiteral("Add"), stringsAdd);
        k->AddIndexProperty(QStringLiteral("Objects"), QStringLiteral("Integer"), QStringLiteral("TObject"),
                            callStrings);
        k->AddIndexProperty(QStringLiteral("Names"), QStringLiteral("Integer"), QStringLiteral("string"), callStrings,
                            true);
        // The index type is string, so a script writes Values['name']; the handler receives that
        // name as its first argument and, when storing, the new value as its second.
        k->AddIndexProperty(QStringLiteral("Values"), QStringLiteral("string"), QStringLiteral("string"), callStrings);
        k->AddProperty(
            QStringLiteral("Count"), QStringLiteral("Integer"),
            getter([](TObject *o) { return TfsValue(static_cast<TStrings *>(o)->Count()); }));
        k->AddProperty(
            QStringLiteral("Text"), QStringLiteral("string"),
            getter([](TObject *o) { return TfsValue(static_cast<TStrings *>(o)->Text()); }),
            [](void *inst, TfsClassId, const QString &, const TfsValue &v) { as<TStrings>(inst)->SetText(v.AsString()); });
        k->AddProperty(
            QStringLiteral("CommaText"), QStringLiteral("string"),
            getter([](TObject *o) { return TfsValue(static_cast<TStrings *>(o)->CommaText()); }),
            [](void *inst, TfsClassId, const QString &, const TfsValue &v) {
                as<TStrings>(inst)->SetCommaText(v.AsString());
            });
    }
    if (TfsClassVariable *k = fsAddClass(g, TStringList::ClassInfo(), QStringLiteral("TStrings"))) {
        k->AddConstructor(QStringLiteral("constructor Create"), callStrings);
        k->AddMethod(QStringLiteral("procedure Sort"), callStrings);
        // The var in this declaration is what carries the position callStrings writes to p[1] back
        // to the caller's variable.
        k->AddMethod(QStringLiteral("function Find(const S: string; var Index: Integer): Boolean"), callStrings);
        k->AddProperty(
            QStringLiteral("Sorted"), QStringLiteral("Boolean"),
            getter([](TObject *o) { return TfsValue(static_cast<TStringList *>(o)->Sorted()); }),
            [](void *inst, TfsClassId, const QString &, const TfsValue &v) {
                as<TStringList>(inst)->SetSorted(v.AsBoolean());
            });
        k->AddProperty(
            QStringLiteral("CaseSensitive"), QStringLiteral("Boolean"),
            getter([](TObject *o) { return TfsValue(static_cast<TStringList *>(o)->CaseSensitive()); }),
            [](void *inst, TfsClassId, const QString &, const TfsValue &v) {
                as<TStringList>(inst)->SetCaseSensitive(v.AsBoolean());
            });
    }
    if (TfsClassVariable *k = fsAddClass(g, TList::ClassInfo(), QStringLiteral("TObject"))) {
        k->AddConstructor(QStringLiteral("constructor Create"), callList);
        // Items are declared as TObject, the nearest type a script has for the bare pointers in
        // the list.
        for (const char *d : {"function Add(Item: TObject): Integer", "procedure Insert(Index: Integer; Item: TObject)",
                              "procedure Delete(Index: Integer)", "function Remove(Item: TObject): Integer",
                              "procedure Clear", "function IndexOf(Item: TObject): Integer",
                              "procedure Exchange(Index1, Index2: Integer)"})
            k->AddMethod(QString::fromLatin1(d), callList);
        k->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TObject"), callList);
        k->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"),
                       getter([](TObject *o) { return TfsValue(static_cast<TList *>(o)->Count()); }));
    }
    if (TfsClassVariable *k = fsAddClass(g, TCollectionItem::ClassInfo(), QStringLiteral("TPersistent"))) {
        k->AddProperty(QStringLiteral("Index"), QStringLiteral("Integer"),
                       getter([](TObject *o) { return TfsValue(static_cast<TCollectionItem *>(o)->Index()); }),
                       [](void *inst, TfsClassId, const QString &, const TfsValue &v) {
                           as<TCollectionItem>(inst)->SetIndex(v.AsInteger());
                       });
        k->AddProperty(QStringLiteral("ID"), QStringLiteral("Integer"),
                       getter([](TObject *o) { return TfsValue(static_cast<TCollectionItem *>(o)->ID()); }));
        // TCollection is registered only further down. That works because the property keeps its
        // type as a name, and the class is looked up on first use.
        k->AddProperty(QStringLiteral("Collection"), QStringLiteral("TCollection"), getter([](TObject *o) {
                           return objectValue(static_cast<TCollectionItem *>(o)->Collection());
                       }));
    }
    if (TfsClassVariable *k = fsAddClass(g, TCollection::ClassInfo(), QStringLiteral("TPersistent"))) {
        for (const char *d : {"function Add: TCollectionItem", "function Insert(Index: Integer): TCollectionItem",
                              "procedure Delete(Index: Integer)", "procedure Clear", "procedure BeginUpdate",
                              "procedure EndUpdate", "function FindItemID(ID: Integer): TCollectionItem"})
            k->AddMethod(QString::fromLatin1(d), callCollection);
        k->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TCollectionItem"),
                              callCollection);
        k->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"),
                       getter([](TObject *o) { return TfsValue(static_cast<TCollection *>(o)->Count()); }));
    }
    // The stream classes are added last, although LoadFromStream and SaveToStream above already
    // mention TStream; declarations hold their parameter types by name, so the order does not
    // matter to them.
    fsRegisterStreamClasses(g);
}
