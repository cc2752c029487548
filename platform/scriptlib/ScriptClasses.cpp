/*
 * Makes the basic class library (objects, components, string lists, pointer lists and collections)
 * available to scripts. fsRegisterClassesModule declares each class with its members as text and
 * attaches a handler. At run time a handler receives the instance, the class, the member's name in
 * upper case and the parameters, and picks the branch by comparing names. Properties with an index
 * arrive as the name plus ".GET" or ".SET", while simple properties have small getters and setters
 * of their own. Values pass as TfsValue both ways, with a procedure returning an empty one.
 */
#include "platform/scriptlib/ScriptClasses.h"

#include "platform/script/ScriptRuntime.h"

#include "platform/classes/Classes.h"
#include "platform/classes/Streams.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Exceptions.h"

namespace {

// The cast from void* does not adjust the address, so the pointer must have been stored as a
// TObject*.
TObject *obj(void *p) { return static_cast<TObject *>(p); }

// Turns a nil instance into an exception before anything dereferences it.
TObject *self(void *inst) {
    if (!inst)
        throw EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    return obj(inst);
}

TfsValue objectValue(TObject *o) { return fsObjectValue(o); }

// The class library's own class check: no dynamic_cast on the hottest paths.
template <class T> T *asFast(void *inst) {
    // self() must come first, as the class check already reads the object. Once InheritsFrom has
    // confirmed the class, the static_cast is valid.
    TObject *o = self(inst);
    if (!o->InheritsFrom(T::ClassInfo()))
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return static_cast<T *>(o);
}

// Serves the members declared for TObject, and also Assign of TPersistent. Names are compared
// exactly, so each literal must be in upper case.
TfsValue callObject(void *inst, TfsClassId cls, const QString &name, TfsParams &p) {
    if (name == QLatin1String("CREATE")) {
        // A constructor has no use for inst: the class to build comes in cls, and TObject stands
        // in when cls is null. This way one handler can construct descendants too.
        TClass k = static_cast<TClass>(cls);
        return objectValue(NewObject(k ? k : TObject::ClassInfo()));
    }
    if (name == QLatin1String("FREE")) {
        // Must run before Free, while the instance still exists.
        fsWatchObject(obj(inst));
        obj(inst)->Free();
        return TfsValue();
    }
    if (name == QLatin1String("CLASSNAME"))
        return TfsValue(self(inst)->ClassName());
    // The script gives the class as a name, not a class reference, so the question goes to the
    // class library model instead of the object.
    if (name == QLatin1String("INHERITSFROM"))
        return TfsValue(fsClassLibraryModel()->InheritsFrom(self(inst), p[0].AsString()));
    if (name == QLatin1String("ASSIGN")) {
        // The dynamic_cast gives null both for a nil source and for an object that is not a
        // TPersistent, so Assign receives null in either case.
        fsAs<TPersistent>(inst)->Assign(dynamic_cast<TPersistent *>(static_cast<TObject *>(p[0].AsObject())));
        return TfsValue();
    }
    // A name that matched no branch gives Integer 0, unlike the procedures above, which return an
    // empty value. A member declared without a branch here would therefore yield 0 and raise
    // nothing.
    return TfsValue(0);
}

TfsValue callComponent(void *inst, TfsClassId cls, const QString &name, TfsParams &p) {
    if (name == QLatin1String("CREATE")) {
        TClass k = static_cast<TClass>(cls);
        // The owner may be left out. No argument, nil, or an object that is not a component all
        // lead to a null owner.
        auto *owner = dynamic_cast<TComponent *>(static_cast<TObject *>(p.Count() > 0 ? p[0].AsObject() : nullptr));
        return objectValue(NewComponent(k ? k : TComponent::ClassInfo(), owner));
    }
    // CREATE has returned by now, so from here on inst must be an existing component.
    TComponent *c = fsAs<TComponent>(inst);
    if (name == QLatin1String("FINDCOMPONENT"))
        return objectValue(c->FindComponent(p[0].AsString()));
    if (name == QLatin1String("COMPONENTS.GET")) {
        const int i = p[0].AsInteger();
        // With three components, 0 to 2 are accepted, while -1 and 3 raise before the component is
        // fetched.
        if (i < 0 || i >= c->ComponentCount())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        return objectValue(c->Components(i));
    }
    return TfsValue(0);
}

// What callStrings does for "STRINGS.GET" and "ADD", reached directly by compiled calls.
TfsValue stringsGet(void *inst, TfsParams &p) {
    TStrings *s = asFast<TStrings>(inst);
    const int i = p[0].AsInteger();
    // The same check and the same message as index() in callStrings, so a script sees one
    // behaviour whichever way the call goes.
    if (i < 0 || i >= s->Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return TfsValue(s->Get(i));
}

// A plain string list's line without a copy; other lists (whose Get may do more) go through stringsGet.
const QString *stringsPeek(void *inst, TfsParams &p) {
    TObject *o = self(inst);
    // The class must be exactly TStringList. A descendant gives a null result even though it is a
    // string list, because it may override Get.
    if (o->ClassType() != TStringList::ClassInfo())
        return nullptr;
    auto *l = static_cast<TStringList *>(o);
    const int i = p[0].AsInteger();
    if (i < 0 || i >= l->Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    // The result points at the list's own string, so it must be read before the list changes or is
    // freed.
    return &l->StringRef(i);
}

// Returns the position that Add reports, as the ADD branch of callStrings does.
TfsValue stringsAdd(void *inst, TfsParams &p) { return TfsValue(asFast<TStrings>(inst)->Add(p[0].AsString())); }

// Serves both TStrings and TStringList. The branches are tried from top to bottom, so a name costs
// one comparison for every branch above it; that is why the most frequent calls also have direct
// handlers.
TfsValue callStrings(void *inst, TfsClassId cls, const QString &name, TfsParams &p) {
    if (name == QLatin1String("CREATE")) {
        TClass k = static_cast<TClass>(cls);
        // TStringList is the class built when none is given.
        return objectValue(NewObject(k ? k : TStringList::ClassInfo()));
    }
    TStrings *s = fsAs<TStrings>(inst);
    // Returns the index it has checked, so it can wrap an argument in place. With two lines, 0 and
    // 1 pass and 2 raises; on an empty list every index raises.
    auto index = [&](int i) {
        if (i < 0 || i >= s->Count())
            throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        return i;
    };
    if (name == QLatin1String("ADD"))
        return TfsValue(s->Add(p[0].AsString()));
    if (name == QLatin1String("ADDOBJECT"))
        return TfsValue(s->AddObject(p[0].AsString(), static_cast<TObject *>(p[1].AsObject())));
    // The position is passed on as given. index() would not do here: it refuses a position equal
    // to Count, which is where an insert appends.
    if (name == QLatin1String("INSERT")) {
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
    // The three searches take a text, a name or an object instead of a position, so there is
    // nothing to check against Count.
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
        // Both directions share this check. Nil and an object that is not a stream both give null
        // here and raise the same error before the list is touched.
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
        // Both indexes are checked before Exchange starts, so a bad one leaves the lines as they
        // were.
        s->Exchange(index(p[0].AsInteger()), index(p[1].AsInteger()));
        return TfsValue();
    }
    if (name == QLatin1String("MOVE")) {
        s->Move(index(p[0].AsInteger()), p[1].AsInteger());
        return TfsValue();
    }
    // A script has to pair this with EndUpdate, ideally in a try..finally block, since nothing
    // here closes an update left open.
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
    // stringsGet answers the same read for compiled calls, so a change to this branch has to be
    // made there as well, and in stringsPeek.
    if (name == QLatin1String("STRINGS.GET"))
        return TfsValue(s->Get(index(p[0].AsInteger())));
    // Writing has no direct handler, so an assignment to a line comes through this branch.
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
    // Names is reached by position and needs the check, while Values below is reached by name and
    // does not.
    if (name == QLatin1String("NAMES.GET"))
        return TfsValue(s->Names(index(p[0].AsInteger())));
    if (name == QLatin1String("VALUES.GET"))
        return TfsValue(s->Values(p[0].AsString()));
    if (name == QLatin1String("VALUES.SET")) {
        s->SetValues(p[0].AsString(), p[1].AsString());
        return TfsValue();
    }
    // Sort and Find exist only on TStringList. For another kind of TStrings these names fall
    // through to the final 0.
    if (auto *l = dynamic_cast<TStringList *>(s)) {
        if (name == QLatin1String("SORT")) {
            l->Sort();
            return TfsValue();
        }
        if (name == QLatin1String("FIND")) {
            Integer i = 0;
            const bool found = l->Find(p[0].AsString(), i);
            // p[1] is the var parameter Index of the declaration. It is written whether or not the
            // text was found, and becomes 0 if Find leaves i alone.
            p[1] = TfsValue(i);
            return TfsValue(found);
        }
    }
    return TfsValue(0);
}

// The list holds bare pointers. AsObject supplies them, so nil can be stored, and an Integer
// argument is taken as an address.
TfsValue callList(void *inst, TfsClassId cls, const QString &name, TfsParams &p) {
    if (name == QLatin1String("CREATE")) {
        TClass k = static_cast<TClass>(cls);
        return objectValue(NewObject(k ? k : TList::ClassInfo()));
    }
    TList *l = fsAs<TList>(inst);
    // The counterpart of index() in callStrings, but it raises EListError, so a script can tell
    // the two kinds of list apart by the exception.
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
    // Takes the item itself, not a position, so no index is checked; the result of Remove goes
    // back to the script.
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
    // The list does not know what its pointers refer to, so the value gets no script class and
    // ObjectClass() is null for it. objectValue is not used because it needs a TObject.
    if (name == QLatin1String("ITEMS.GET"))
        return TfsValue::Object(l->Items(index(p[0].AsInteger())));
    if (name == QLatin1String("ITEMS.SET")) {
        // Called only for its exception, which must come before Delete. The item is then replaced
        // in two steps: setting position 1 of A, B, C to X gives A, C and then A, X, C. For the
        // last position, the insert lands at the new Count and so appends.
        index(p[0].AsInteger());
        l->Delete(p[0].AsInteger());
        l->Insert(p[0].AsInteger(), p[1].AsObject());
        return TfsValue();
    }
    return TfsValue(0);
}

// The class parameter has no name because nothing here constructs a collection. Add and Insert
// create the items, so they return the new item and not its position.
TfsValue callCollection(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TCollection *c = fsAs<TCollection>(inst);
    auto index = [&](int i) {
        if (i < 0 || i >= c->Count())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        return i;
    };
    if (name == QLatin1String("ADD"))
        return objectValue(c->Add());
    // As with string lists, the position is passed on unchecked, because index() would refuse one
    // equal to Count.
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
    // An ID is not a position: it may be larger than Count, so index() must not be applied to it.
    if (name == QLatin1String("FINDITEMID"))
        return objectValue(c->FindItemID(p[0].AsInteger()));
    if (name == QLatin1String("ITEMS.GET"))
        return objectValue(c->Items(index(p[0].AsInteger())));
    if (name == QLatin1String("ITEMS.SET")) {
        // Nil or an object that is not a collection item reaches SetItems as null; the index is
        // checked in either case.
        c->SetItems(index(p[0].AsInteger()), dynamic_cast<TCollectionItem *>(static_cast<TObject *>(p[1].AsObject())));
        return TfsValue();
    }
    return TfsValue(0);
}

// Wraps a plain function as a property getter and adds the nil check, so the lambdas passed in
// need none. They cast with static_cast and no class check, so each may be registered only on the
// class it casts to or on a descendant. The function pointer is captured by value and remains
// valid after this call returns.
TfsGetPropertyEvent getter(TfsValue (*f)(TObject *)) {
    return [f](void *inst, TfsClassId, const QString &) { return f(self(inst)); };
}

} // namespace

void fsRegisterStreamClasses(TfsScript *g);

// Ancestors are registered before descendants, since each class names its parent by text. When
// fsAddClass returns null, the members of that class are skipped and registration goes on with the
// next one. Each declaration must agree with its handler in name and in the order of parameters,
// because the handler reads them by position.
void fsRegisterClassesModule(TfsScript *g) {
    if (TfsClassVariable *k = fsAddClass(g, TObject::ClassInfo(), QString())) {
        k->AddConstructor(QStringLiteral("constructor Create"), callObject);
        k->AddMethod(QStringLiteral("procedure Free"), callObject);
        k->AddMethod(QStringLiteral("function ClassName: string"), callObject);
        k->AddMethod(QStringLiteral("function InheritsFrom(const AClassName: string): Boolean"), callObject);
    }
    // Assign is the only member added at this level, and callObject has the branch for it.
    if (TfsClassVariable *k = fsAddClass(g, TPersistent::ClassInfo(), QStringLiteral("TObject")))
        k->AddMethod(QStringLiteral("procedure Assign(Source: TPersistent)"), callObject);
    if (TfsClassVariable *k = fsAddClass(g, TComponent::ClassInfo(), QStringLiteral("TPersistent"))) {
        // Components need a constructor handler of their own, because the owner has to be passed
        // when the object is created.
        k->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), callComponent);
        k->AddMethod(QStringLiteral("function FindComponent(const AName: string): TComponent"), callComponent);
        // The final true goes with a handler that knows COMPONENTS.GET but has no branch for
        // COMPONENTS.SET. Names of TStrings is declared in the same way.
        k->AddIndexProperty(QStringLiteral("Components"), QStringLiteral("Integer"), QStringLiteral("TComponent"),
                            callComponent, true);
        // ComponentCount and Owner are given a getter and no setter.
        k->AddProperty(QStringLiteral("ComponentCount"), QStringLiteral("Integer"), getter([](TObject *o) {
                           return TfsValue(static_cast<TComponent *>(o)->ComponentCount());
                       }));
        k->AddProperty(QStringLiteral("Owner"), QStringLiteral("TComponent"),
                       getter([](TObject *o) { return objectValue(static_cast<TComponent *>(o)->Owner()); }));
    }
    // No constructor is declared for TStrings itself; Create is added below with TStringList.
    if (TfsClassVariable *k = fsAddClass(g, TStrings::ClassInfo(), QStringLiteral("TPersistent"))) {
        // A new method takes two edits: its declaration in this list and a branch in callStrings
        // under the upper-case name. With the declaration alone, a call would quietly return 0.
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
        // Strings is the default property, so List[i] in a script means List.Strings[i] and
        // reaches the handler as STRINGS.GET or STRINGS.SET.
        k->AddDefaultProperty(QStringLiteral("Strings"), QStringLiteral("Integer"), QStringLiteral("string"),
                              callStrings);
        // These come after Strings and Add have been declared, as they refer to them by name.
        // Strings gets two functions: stringsPeek, which may answer null, and stringsGet, which
        // always gives a value or raises.
        k->SetDirectHandler(QStringLiteral("Strings"), stringsGet, stringsPeek);
        k->SetDirectHandler(QStringLiteral("Add"), stringsAdd);
        k->AddIndexProperty(QStringLiteral("Objects"), QStringLiteral("Integer"), QStringLiteral("TObject"),
                            callStrings);
        k->AddIndexProperty(QStringLiteral("Names"), QStringLiteral("Integer"), QStringLiteral("string"), callStrings,
                            true);
        // The index here is a string, the name part of a "name=value" line, so List.Values['a']
        // reads what follows "a=".
        k->AddIndexProperty(QStringLiteral("Values"), QStringLiteral("string"), QStringLiteral("string"), callStrings);
        k->AddProperty(
            QStringLiteral("Count"), QStringLiteral("Integer"),
            getter([](TObject *o) { return TfsValue(static_cast<TStrings *>(o)->Count()); }));
        // The setter goes through fsAs because it receives the bare instance pointer, whereas
        // getter() has already checked for nil before its function runs. The other writable
        // properties below follow the same pattern.
        k->AddProperty(
            QStringLiteral("Text"), QStringLiteral("string"),
            getter([](TObject *o) { return TfsValue(static_cast<TStrings *>(o)->Text()); }),
            [](void *inst, TfsClassId, const QString &, const TfsValue &v) { fsAs<TStrings>(inst)->SetText(v.AsString()); });
        k->AddProperty(
            QStringLiteral("CommaText"), QStringLiteral("string"),
            getter([](TObject *o) { return TfsValue(static_cast<TStrings *>(o)->CommaText()); }),
            [](void *inst, TfsClassId, const QString &, const TfsValue &v) {
                fsAs<TStrings>(inst)->SetCommaText(v.AsString());
            });
    }
    // Adds what only a TStringList can do. Sort and Find match the branches of callStrings that
    // lie behind its dynamic_cast.
    if (TfsClassVariable *k = fsAddClass(g, TStringList::ClassInfo(), QStringLiteral("TStrings"))) {
        k->AddConstructor(QStringLiteral("constructor Create"), callStrings);
        k->AddMethod(QStringLiteral("procedure Sort"), callStrings);
        // Index is declared as var because the handler writes the position found into the second
        // parameter.
        k->AddMethod(QStringLiteral("function Find(const S: string; var Index: Integer): Boolean"), callStrings);
        k->AddProperty(
            QStringLiteral("Sorted"), QStringLiteral("Boolean"),
            getter([](TObject *o) { return TfsValue(static_cast<TStringList *>(o)->Sorted()); }),
            [](void *inst, TfsClassId, const QString &, const TfsValue &v) {
                fsAs<TStringList>(inst)->SetSorted(v.AsBoolean());
            });
        k->AddProperty(
            QStringLiteral("CaseSensitive"), QStringLiteral("Boolean"),
            getter([](TObject *o) { return TfsValue(static_cast<TStringList *>(o)->CaseSensitive()); }),
            [](void *inst, TfsClassId, const QString &, const TfsValue &v) {
                fsAs<TStringList>(inst)->SetCaseSensitive(v.AsBoolean());
            });
    }
    // Items are declared as TObject for the script, although the list stores untyped pointers and
    // callList does not check what they refer to.
    if (TfsClassVariable *k = fsAddClass(g, TList::ClassInfo(), QStringLiteral("TObject"))) {
        k->AddConstructor(QStringLiteral("constructor Create"), callList);
        for (const char *d : {"function Add(Item: TObject): Integer", "procedure Insert(Index: Integer; Item: TObject)",
                              "procedure Delete(Index: Integer)", "function Remove(Item: TObject): Integer",
                              "procedure Clear", "function IndexOf(Item: TObject): Integer",
                              "procedure Exchange(Index1, Index2: Integer)"})
            k->AddMethod(QString::fromLatin1(d), callList);
        // Makes List[i] work for reading and writing, through the ITEMS.GET and ITEMS.SET
        // branches.
        k->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TObject"), callList);
        k->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"),
                       getter([](TObject *o) { return TfsValue(static_cast<TList *>(o)->Count()); }));
    }
    // Registered before TCollection, whose declarations use this type. The reverse reference, the
    // Collection property, names a class that is added only in the next block.
    if (TfsClassVariable *k = fsAddClass(g, TCollectionItem::ClassInfo(), QStringLiteral("TPersistent"))) {
        // Index can be written, which moves the item within its collection. ID and Collection
        // below have no setter.
        k->AddProperty(QStringLiteral("Index"), QStringLiteral("Integer"),
                       getter([](TObject *o) { return TfsValue(static_cast<TCollectionItem *>(o)->Index()); }),
                       [](void *inst, TfsClassId, const QString &, const TfsValue &v) {
                           fsAs<TCollectionItem>(inst)->SetIndex(v.AsInteger());
                       });
        k->AddProperty(QStringLiteral("ID"), QStringLiteral("Integer"),
                       getter([](TObject *o) { return TfsValue(static_cast<TCollectionItem *>(o)->ID()); }));
        k->AddProperty(QStringLiteral("Collection"), QStringLiteral("TCollection"), getter([](TObject *o) {
                           return objectValue(static_cast<TCollectionItem *>(o)->Collection());
                       }));
    }
    // BeginUpdate and EndUpdate have to be paired by the script here too.
    if (TfsClassVariable *k = fsAddClass(g, TCollection::ClassInfo(), QStringLiteral("TPersistent"))) {
        for (const char *d : {"function Add: TCollectionItem", "function Insert(Index: Integer): TCollectionItem",
                              "procedure Delete(Index: Integer)", "procedure Clear", "procedure BeginUpdate",
                              "procedure EndUpdate", "function FindItemID(ID: Integer): TCollectionItem"})
            k->AddMethod(QString::fromLatin1(d), callCollection);
        // Unlike Items of TList, reading an element goes through objectValue, because a collection
        // holds real objects.
        k->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TCollectionItem"),
                              callCollection);
        k->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"),
                       getter([](TObject *o) { return TfsValue(static_cast<TCollection *>(o)->Count()); }));
    }
    // Comes last, after TObject and TPersistent are in place. The stream methods of TStrings have
    // already named TStream in their declarations by this point.
    fsRegisterStreamClasses(g);
}
