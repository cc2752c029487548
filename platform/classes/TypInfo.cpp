/*
 * Keeps the run-time type descriptions and published-property tables, and reads and writes
 * properties by name through them. Type infos are built once, handed to a program-long store and
 * passed about as bare pointers. A class's property table is built on first demand: its publish
 * function declares properties, which are merged with the parent's table and sorted for binary
 * search. The typed accessors share one path: a name leads to a property info, the info to its
 * access record, a check throws when the needed function is absent, and then that function is
 * called.
 */
#include "platform/classes/TypInfo.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <climits>
#include <limits>
#include <shared_mutex>

namespace {

bool AsciiSameText(const QString &a, const QString &b) { return ComparePropNames(a, b) == 0; }

// Type infos made at run time live as long as the program; this keeps them.
std::vector<std::unique_ptr<TTypeInfo>> &Store() {
    // A static inside the function is created at first use, so type infos can be made during the
    // start-up of other units, whatever the order in which those are initialised.
    static std::vector<std::unique_ptr<TTypeInfo>> store;
    return store;
}
std::mutex &StoreMutex() {
    static std::mutex m;
    return m;
}
// Takes ownership and returns the bare pointer. Growth of the vector moves the owning pointers,
// not the infos, so addresses handed out earlier stay valid.
PTypeInfo Keep(std::unique_ptr<TTypeInfo> info) {
    std::lock_guard<std::mutex> lock(StoreMutex());
    Store().push_back(std::move(info));
    return Store().back().get();
}

std::unique_ptr<TTypeInfo> NewInfo(TTypeKind kind, const char *name) {
    auto info = std::make_unique<TTypeInfo>();
    info->Kind = kind;
    info->Name = QString::fromLatin1(name);
    return info;
}

// The limits are kept as signed Integer values for unsigned types too, so a reader has to take
// OrdType into account.
PTypeInfo Ord(const char *name, TOrdType ot, Integer lo, Integer hi, TTypeKind kind = tkInteger) {
    auto info = NewInfo(kind, name);
    info->Data.OrdType = ot;
    info->Data.MinValue = lo;
    info->Data.MaxValue = hi;
    return Keep(std::move(info));
}

PTypeInfo Flt(const char *name, TFloatType ft) {
    auto info = NewInfo(tkFloat, name);
    info->Data.FloatType = ft;
    return Keep(std::move(info));
}

PTypeInfo Str(const char *name, TTypeKind kind) { return Keep(NewInfo(kind, name)); }

// Picks the smallest unsigned storage by the number of values, not by the highest one: 256 values
// run from 0 to 255 and still fit a byte, while 257 need a word.
TOrdType OrdTypeFor(Integer count) {
    if (count <= 256)
        return otUByte;
    if (count <= 65536)
        return otUWord;
    return otULong;
}

[[noreturn]] void PropError(const QString &fmt, const QString &arg) { throw EPropertyError(fmt.arg(arg)); }

// Lookup for the accessors that take a name. It never returns null: a null instance and an unknown
// name both end in the "does not exist" error, so callers use the result unchecked.
PPropInfo Need(const TObject *instance, const QString &name) {
    PPropInfo info = instance ? GetPropInfo(instance, name) : nullptr;
    if (!info)
        PropError(QStringLiteral("Property %1 does not exist"), name);
    return info;
}

// Guards the accessors against a null info and against one without an access record, so the code
// after it may use the reference freely.
const TPropAccess &Acc(PPropInfo info) {
    if (!info || !info->Access)
        throw EPropertyError(QStringLiteral("Invalid property"));
    return *info->Access;
}

[[noreturn]] void WrongKind(PPropInfo info) {
    // Names the property's type when it has one, and otherwise the property itself.
    PropError(QStringLiteral("Invalid property type: %1"), info->PropType ? info->PropType->Name : info->Name);
}

// fn is the getter of the wanted kind. When it is null the message tells two cases apart: the
// property has no getter at all, or it has one of another kind, such as a string property read as
// a float.
void CheckGet(PPropInfo info, const void *fn) {
    if (fn)
        return;
    if (!info->Access->HasGetter)
        PropError(QStringLiteral("Property %1 is write-only"), info->Name);
    WrongKind(info);
}
// The counterpart for setters: a property without one is reported as read-only, a setter of
// another kind as a wrong type.
void CheckSet(PPropInfo info, const void *fn) {
    if (fn)
        return;
    if (!info->Access->HasSetter)
        PropError(QStringLiteral("Property %1 is read-only"), info->Name);
    WrongKind(info);
}

// Gives function pointers of different signatures one common form, so that CheckGet and CheckSet
// can test them for null. The result is not called.
template <class F> const void *FnPtr(F f) { return reinterpret_cast<const void *>(f); }

std::shared_mutex &NeverCallMutex() {
    static std::shared_mutex m;
    return m;
}
std::vector<const void *> &NeverCall() {
    static std::vector<const void *> codes;
    return codes;
}
// Every event call asks; with no codes registered beyond the designer's stub no lock is taken.
std::atomic<int> gNeverCallCount{0};

// "Sender: TObject; var Key: Word; const A, B: Integer; out X; Args: array of const"
void ParseParams(const QString &text, std::vector<TParamData> &out) {
    const QStringList groups = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString group : groups) {
        group = group.trimmed();
        if (group.isEmpty())
            continue;
        TParamFlags flags = 0;
        auto takeWord = [&group](const char *word) {
            const QString w = QString::fromLatin1(word);
            // The word must be followed by white space, so a parameter called "variant" is not cut
            // into "var" and "iant". The size test comes first and keeps at() within the text.
            if (group.size() > w.size() && group.left(w.size()).compare(w, Qt::CaseInsensitive) == 0 &&
                group.at(w.size()).isSpace()) {
                group = group.mid(w.size()).trimmed();
                return true;
            }
            return false;
        };
        if (takeWord("var"))
            flags |= ParamFlagBit(pfVar);
        else if (takeWord("const"))
            flags |= ParamFlagBit(pfConst);
        else if (takeWord("out"))
            flags |= ParamFlagBit(pfOut);
        // Without a colon the group is an untyped parameter such as "out X", and its type stays
        // empty.
        QString names = group;
        QString type;
        const int colon = group.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            names = group.left(colon).trimmed();
            type = group.mid(colon + 1).trimmed();
        }
        if (type.startsWith(QLatin1String("array of "), Qt::CaseInsensitive)) {
            flags |= ParamFlagBit(pfArray);
            // "array of " is 9 characters long. For "array of const" the flag is set and the type
            // kept is "const".
            type = type.mid(9).trimmed();
        }
        for (const QString &n : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
            out.push_back(TParamData{flags, n.trimmed(), type});
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

void DesignMethodStub() {}

// Adds a code address that event calls must skip. A null address, the designer's stub and an
// address already present change nothing. Entries are never removed.
void RegisterNeverCallCode(const void *Code) {
    if (!Code || Code == reinterpret_cast<const void *>(&DesignMethodStub))
        return;
    std::unique_lock lock(NeverCallMutex());
    auto &codes = NeverCall();
    if (std::find(codes.begin(), codes.end(), Code) == codes.end()) {
        codes.push_back(Code);
        // Stored after the entry is in the vector and still under the lock, so a reader that sees
        // a count above zero finds the entry once it holds the shared lock.
        gNeverCallCount.store(int(codes.size()), std::memory_order_release);
    }
}

// The stub is compared directly and needs no entry in the table. A null address answers false, so
// an empty event has to be recognised by other means.
bool IsNeverCallCode(const void *Code) {
    if (!Code)
        return false;
    if (Code == reinterpret_cast<const void *>(&DesignMethodStub))
        return true;
    if (gNeverCallCount.load(std::memory_order_acquire) == 0)
        return false;
    // Lookups share the lock and do not hold each other up; registering takes it alone, because
    // push_back may move the vector's contents.
    std::shared_lock lock(NeverCallMutex());
    const auto &codes = NeverCall();
    return std::find(codes.begin(), codes.end(), Code) != codes.end();
}

// The order used for property names: ASCII letters compare without case, other characters by their
// code, and no locale is involved. "Left" and "LEFT" are equal, and "Tab" comes before "TabOrder"
// as the shorter of two names with the same start. Build sorts with it and FindProperty searches
// with it, so a change has to suit both.
int ComparePropNames(const QString &A, const QString &B) {
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t a = A.at(i).unicode(), b = B.at(i).unicode();
        // Folding goes to upper case, which places the underscore (95) after the letters (65 to
        // 90).
        if (a >= 'a' && a <= 'z')
            a = char16_t(a - 32);
        if (b >= 'a' && b <= 'z')
            b = char16_t(b - 32);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (A.size() == B.size())
        return 0;
    return A.size() < B.size() ? -1 : 1;
}

// ---------------------------------------------------------------------------------------------------------------
// Built-in type infos.

#define QV_BUILTIN(Fn, Expr)                                                                                           \
    PTypeInfo Fn() {                                                                                                   \
        static const PTypeInfo info = Expr;                                                                            \
        return info;                                                                                                   \
    }

// Each function makes its info on the first call and returns the same pointer afterwards, so
// built-in types can be compared by address. C++ runs the initialiser of such a static once even
// when threads race. The upper limit of Cardinal is stored as -1, the bits of 4294967295 in a
// signed field.
QV_BUILTIN(TypeInfo_Integer, Ord("Integer", otSLong, INT_MIN, INT_MAX))
QV_BUILTIN(TypeInfo_Cardinal, Ord("Cardinal", otULong, 0, Integer(-1)))
QV_BUILTIN(TypeInfo_ShortInt, Ord("ShortInt", otSByte, -128, 127))
QV_BUILTIN(TypeInfo_SmallInt, Ord("SmallInt", otSWord, -32768, 32767))
QV_BUILTIN(TypeInfo_Byte, Ord("Byte", otUByte, 0, 255))
QV_BUILTIN(TypeInfo_Word, Ord("Word", otUWord, 0, 65535))
QV_BUILTIN(TypeInfo_Char, Ord("Char", otUByte, 0, 255, tkChar))
QV_BUILTIN(TypeInfo_WideChar, Ord("WideChar", otUWord, 0, 65535, tkWChar))
QV_BUILTIN(TypeInfo_TColor, Ord("TColor", otSLong, INT_MIN, INT_MAX))
QV_BUILTIN(TypeInfo_TCursor, Ord("TCursor", otSWord, -32768, 32767))
QV_BUILTIN(TypeInfo_TFontCharset, Ord("TFontCharset", otUByte, 0, 255))
QV_BUILTIN(TypeInfo_TModalResult, Ord("TModalResult", otSLong, INT_MIN, INT_MAX))
QV_BUILTIN(TypeInfo_TTabOrder, Ord("TTabOrder", otSWord, -1, 32767))
QV_BUILTIN(TypeInfo_TShortCut, Ord("TShortCut", otUWord, 0, 65535))
QV_BUILTIN(TypeInfo_TImageIndex, Ord("TImageIndex", otSLong, INT_MIN, INT_MAX))
QV_BUILTIN(TypeInfo_Single, Flt("Single", ftSingle))
QV_BUILTIN(TypeInfo_Double, Flt("Double", ftDouble))
QV_BUILTIN(TypeInfo_Extended, Flt("Extended", ftExtended))
QV_BUILTIN(TypeInfo_Currency, Flt("Currency", ftCurr))
QV_BUILTIN(TypeInfo_Comp, Flt("Comp", ftComp))
QV_BUILTIN(TypeInfo_TDateTime, Flt("TDateTime", ftDouble))
QV_BUILTIN(TypeInfo_TDate, Flt("TDate", ftDouble))
QV_BUILTIN(TypeInfo_TTime, Flt("TTime", ftDouble))
QV_BUILTIN(TypeInfo_String, Str("string", tkLString))
QV_BUILTIN(TypeInfo_WideString, Str("WideString", tkWString))
QV_BUILTIN(TypeInfo_Variant, Str("Variant", tkVariant))
QV_BUILTIN(TypeInfo_TCaption, Str("TCaption", tkLString))
QV_BUILTIN(TypeInfo_TComponentName, Str("TComponentName", tkLString))
QV_BUILTIN(TypeInfo_TFontName, Str("TFontName", tkLString))
QV_BUILTIN(TypeInfo_TImeName, Str("TImeName", tkLString))
QV_BUILTIN(TypeInfo_Boolean, MakeEnumTypeInfo("Boolean", "False, True"))
QV_BUILTIN(TypeInfo_IInterface, MakeInterfaceTypeInfo("IInterface", nullptr))

PTypeInfo TypeInfo_ShortString() {
    // Needs a lambda because the length limit is set on the info before it goes to the store;
    // Int64 below does the same for its wide limits.
    static const PTypeInfo info = [] {
        auto i = NewInfo(tkString, "ShortString");
        i->Data.MaxLength = 255;
        return Keep(std::move(i));
    }();
    return info;
}

PTypeInfo TypeInfo_Int64() {
    static const PTypeInfo info = [] {
        auto i = NewInfo(tkInt64, "Int64");
        i->Data.MinInt64Value = std::numeric_limits<Int64>::min();
        i->Data.MaxInt64Value = std::numeric_limits<Int64>::max();
        return Keep(std::move(i));
    }();
    return info;
}

PTypeInfo MakeOrdTypeInfo(const char *Name, TOrdType OrdType, Integer MinValue, Integer MaxValue) {
    return Ord(Name, OrdType, MinValue, MaxValue);
}

// The position in the list is the ordinal value, so the order of the names matters. "False, True"
// gives the values 0 and 1, the limits 0 and 1, and byte storage. Empty entries are dropped and do
// not use up a value.
PTypeInfo MakeEnumTypeInfo(const char *Name, const char *CommaSeparatedNames) {
    auto info = NewInfo(tkEnumeration, Name);
    for (const QString &n : QString::fromLatin1(CommaSeparatedNames).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            info->Data.NameList << t;
    }
    info->Data.MinValue = 0;
    info->Data.MaxValue = Integer(info->Data.NameList.size()) - 1;
    info->Data.OrdType = OrdTypeFor(Integer(info->Data.NameList.size()));
    // The type is its own base, where the name lookups find the list. The address stays right
    // after Keep, which moves the owning pointer and not the object.
    info->Data.BaseType = info.get();
    return Keep(std::move(info));
}

// One bit is needed for each value of the element type: 8 values fit a byte, 9 need a word, 17 a
// long word. Without an element type the count is 0 and the storage a byte.
PTypeInfo MakeSetTypeInfo(const char *Name, PTypeInfo CompType) {
    auto info = NewInfo(tkSet, Name);
    info->Data.CompType = CompType;
    const Integer count = CompType ? CompType->Data.MaxValue + 1 : 0;
    info->Data.OrdType = count <= 8 ? otUByte : count <= 16 ? otUWord : otULong;
    return Keep(std::move(info));
}

PTypeInfo MakeFloatTypeInfo(const char *Name, TFloatType FloatType) { return Flt(Name, FloatType); }

PTypeInfo MakeStringTypeInfo(const char *Name, TTypeKind Kind) { return Str(Name, Kind); }

// Takes a declaration apart. "function(Sender: TObject): Boolean of object" loses its tail, is
// recognised as a function, and yields the parameter Sender of type TObject and the result type
// Boolean. RelayCode is stored as given.
PTypeInfo MakeMethodTypeInfo(const char *Name, const char *Declaration, void *RelayCode) {
    auto info = NewInfo(tkMethod, Name);
    QString decl = QString::fromLatin1(Declaration).trimmed();
    // "of object" is cut off first so that it does not end up in the result type.
    if (decl.endsWith(QLatin1String("of object"), Qt::CaseInsensitive))
        decl = decl.left(decl.size() - 9).trimmed();
    if (decl.startsWith(QLatin1String("function"), Qt::CaseInsensitive)) {
        info->Data.MethodKind = mkFunction;
        decl = decl.mid(8);
    } else if (decl.startsWith(QLatin1String("procedure"), Qt::CaseInsensitive)) {
        decl = decl.mid(9);
    }
    const int open = decl.indexOf(QLatin1Char('('));
    // The last closing bracket is taken as the end of the parameter list, and a declaration
    // without brackets simply has no parameters.
    const int close = decl.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open)
        ParseParams(decl.mid(open + 1, close - open - 1), info->Data.Params);
    // The search starts at the closing bracket, because the parameters have colons of their own.
    const int colon = decl.indexOf(QLatin1Char(':'), close >= 0 ? close : 0);
    if (info->Data.MethodKind == mkFunction && colon >= 0) {
        QString result = decl.mid(colon + 1).trimmed();
        if (result.endsWith(QLatin1Char(';')))
            result.chop(1);
        info->Data.ResultType = result.trimmed();
    }
    info->Data.RelayCode = RelayCode;
    return Keep(std::move(info));
}

PTypeInfo MakeInterfaceTypeInfo(const char *Name, PTypeInfo Parent) {
    auto info = NewInfo(tkInterface, Name);
    info->Data.IntfParent = Parent;
    return Keep(std::move(info));
}

// ---------------------------------------------------------------------------------------------------------------
// Metaclass.

TMetaClass::TMetaClass(const char *Name, TClass Parent, const char *UnitOrFile, TPublishFn Publish, TNewFn New,
                       TNewComponentFn NewComponent, TNewItemFn NewItem)
    : FName(QString::fromLatin1(Name)), FParent(Parent), FPublish(Publish), FNew(New), FNewComponent(NewComponent),
      FNewItem(NewItem) {
    // This info is a member of the metaclass, not an entry in the store, so it lives exactly as
    // long as the metaclass does.
    FTypeInfo.Kind = tkClass;
    FTypeInfo.Name = FName;
    FTypeInfo.Data.ClassType = this;
    // A declared unit name has no folder nor extension to strip; a source file's path has.
    if (UnitOrFile)
        FTypeInfo.Data.UnitName = QFileInfo(QString::fromLocal8Bit(UnitOrFile)).completeBaseName();
}

TMetaClass::~TMetaClass() = default;

// A class counts as its own descendant. A null AClass answers false, since the walk ends before
// null is compared.
bool TMetaClass::InheritsFrom(TClass AClass) const {
    for (TClass c = this; c; c = c->FParent)
        if (c == AClass)
            return true;
    return false;
}

bool TMetaClass::ClassNameIs(const QString &Name) const { return AsciiSameText(FName, Name); }

// Creates an object without the caller knowing its C++ type. A class registered without a creating
// function throws. The object is handed out only after AfterConstruction has run on the complete
// object; if that throws, it is freed and the exception goes on.
TObject *TMetaClass::NewInstance() const {
    if (!FNew)
        throw EInvalidOperation(QStringLiteral("Cannot create an instance of %1").arg(FName));
    TObject *obj = FNew();
    try {
        obj->AfterConstruction();
    } catch (...) {
        obj->Free();
        throw;
    }
    return obj;
}

// Fills the property table once, on the first request, even when several threads ask together. The
// publish function must not ask the same class for its properties, as it would be entering the
// call_once it is running in.
void TMetaClass::Build() const {
    std::call_once(FBuilt, [this] {
        if (FPublish) {
            TPublisherBase publisher(this);
            FPublish(publisher);
        }
        // Ancestors' properties first (NameIndex counts them), a redeclared name replaced in place by ours.
        TPropList all;
        // Asking the parent builds its table first, so the chain of classes is completed from the
        // root down.
        if (FParent)
            all = FParent->Properties();
        // Replacing an inherited entry keeps one entry per name in the merged list, and it is the
        // one declared nearest to this class.
        for (PPropInfo own : FOwn) {
            auto it = std::find_if(all.begin(), all.end(),
                                   [own](PPropInfo p) { return ComparePropNames(p->Name, own->Name) == 0; });
            if (it != all.end())
                *it = own;
            else
                all.push_back(own);
        }
        // Numbers go on from the parent's count: with a PropCount of 10 there, the first own info
        // gets 10 and the next 11. They follow the order of declaration, so they are given before
        // the sort and are no index into the sorted list.
        Integer index = FParent ? FParent->PropCount() : 0;
        for (const auto &own : FOwnInfos)
            own->NameIndex = index++;
        std::stable_sort(all.begin(), all.end(),
                         [](PPropInfo a, PPropInfo b) { return ComparePropNames(a->Name, b->Name) < 0; });
        FAll = std::move(all);
    });
}

const TPropList &TMetaClass::Properties() const {
    Build();
    return FAll;
}

const TPropList &TMetaClass::OwnProperties() const {
    Build();
    return FOwn;
}

// A binary search, valid because Build sorted the list with the same comparison. lower_bound gives
// the first name not less than the wanted one, so equality still has to be tested.
PPropInfo TMetaClass::FindProperty(const QString &Name) const {
    const TPropList &all = Properties();
    auto it = std::lower_bound(all.begin(), all.end(), Name,
                               [](PPropInfo p, const QString &n) { return ComparePropNames(p->Name, n) < 0; });
    if (it != all.end() && ComparePropNames((*it)->Name, Name) == 0)
        return *it;
    return nullptr;
}

// The metaclass takes ownership of the info and the access record; the returned bare pointer lets
// the caller fill in more details.
TPropInfo *TPublisherBase::AddProp(const char *Name, PTypeInfo Type, std::unique_ptr<TPropAccess> Access) {
    auto info = std::make_unique<TPropInfo>();
    info->Name = QString::fromLatin1(Name);
    info->PropType = Type;
    info->DeclaringClass = FMeta;
    // Plain pointers are taken before the unique_ptrs are moved away below. The records themselves
    // do not move, so these pointers stay valid.
    info->Access = Access.get();
    // GetProc and SetProc point at the access record merely as a sign that a getter or a setter
    // exists; null means there is none.
    if (Access->HasGetter)
        info->GetProc = Access.get();
    if (Access->HasSetter)
        info->SetProc = Access.get();
    TPropInfo *raw = info.get();
    // A second declaration of a name in one table replaces the first.
    for (auto &p : FMeta->FOwn)
        if (ComparePropNames(p->Name, raw->Name) == 0)
            p = raw;
    // If the loop above put the new info into an existing slot it is found here, and no second
    // entry is added. The replaced info stays in FOwnInfos, so pointers to it remain valid.
    if (std::find(FMeta->FOwn.begin(), FMeta->FOwn.end(), raw) == FMeta->FOwn.end())
        FMeta->FOwn.push_back(raw);
    FMeta->FOwnInfos.push_back(std::move(info));
    FMeta->FAccess.push_back(std::move(Access));
    return raw;
}

// ---------------------------------------------------------------------------------------------------------------
// TObject.

TClass TObject::ClassInfo() {
    // The root of the class tree: it has no parent, which is what ends the walk in InheritsFrom.
    // The two null arguments mean that it has no way to create components or collection items.
    static const TMetaClass meta("TObject", nullptr, "System", &QvPublishThunk<TObject>, &QvNewObject<TObject>,
                                 nullptr, nullptr);
    return &meta;
}

namespace {
TObject::TDestroyedHook gDestroyedHook = nullptr;
TObject::TDestroyedHook gConstructedHook = nullptr;
} // namespace

TObject::TObject() {
    // Runs before the constructors of derived classes, so a hook may note the address but must not
    // expect a finished object.
    if (gConstructedHook)
        gConstructedHook(this);
}

void TObject::SetConstructedHook(TDestroyedHook Hook) { gConstructedHook = Hook; }

TObject::~TObject() {
    // Only objects marked as watched report their end. By this time the derived parts are gone, so
    // the hook can use the pointer as an identity but not call into the derived class.
    if (FWatched && gDestroyedHook)
        gDestroyedHook(this);
}

void TObject::SetDestroyedHook(TDestroyedHook Hook) { gDestroyedHook = Hook; }

// BeforeDestruction is called while the object is still whole, which a plain delete would skip.
// The object must come from new, and the pointer is dead afterwards.
void TObject::Free() {
    BeforeDestruction();
    delete this;
}

// ---------------------------------------------------------------------------------------------------------------
// Property lists and lookup.

TPropList GetPropList(TClass AClass, TTypeKinds Kinds) {
    TPropList out;
    if (!AClass)
        return out;
    for (PPropInfo p : AClass->Properties())
        if (p->PropType && KindIn(p->PropType->Kind, Kinds))
            out.push_back(p);
    return out;
}

TPropList GetPropList(const TObject *Instance, TTypeKinds Kinds) {
    return Instance ? GetPropList(Instance->ClassType(), Kinds) : TPropList();
}

TPropList GetPropList(PTypeInfo ClassTypeInfo, TTypeKinds Kinds) {
    if (!ClassTypeInfo || ClassTypeInfo->Kind != tkClass)
        return {};
    return GetPropList(ClassTypeInfo->Data.ClassType, Kinds);
}

// Returns null both for an unknown name and for a property whose kind is not in Kinds, so a caller
// cannot tell the two apart. What it does return has a type.
PPropInfo GetPropInfo(TClass AClass, const QString &PropName, TTypeKinds Kinds) {
    if (!AClass)
        return nullptr;
    PPropInfo p = AClass->FindProperty(PropName);
    if (p && p->PropType && KindIn(p->PropType->Kind, Kinds))
        return p;
    return nullptr;
}

PPropInfo GetPropInfo(const TObject *Instance, const QString &PropName, TTypeKinds Kinds) {
    return Instance ? GetPropInfo(Instance->ClassType(), PropName, Kinds) : nullptr;
}

PPropInfo GetPropInfo(PTypeInfo ClassTypeInfo, const QString &PropName, TTypeKinds Kinds) {
    if (!ClassTypeInfo || ClassTypeInfo->Kind != tkClass)
        return nullptr;
    return GetPropInfo(ClassTypeInfo->Data.ClassType, PropName, Kinds);
}

bool IsPublishedProp(const TObject *Instance, const QString &PropName) {
    return GetPropInfo(Instance, PropName) != nullptr;
}

bool IsPublishedProp(TClass AClass, const QString &PropName) { return GetPropInfo(AClass, PropName) != nullptr; }

// A stored function decides when there is one and an instance to ask; in the remaining cases the
// constant from the declaration counts. A null property is not stored.
bool IsStoredProp(TObject *Instance, PPropInfo PropInfo) {
    if (!PropInfo)
        return false;
    if (PropInfo->Access && PropInfo->Access->Stored && PropInfo->StoredProc)
        return Instance ? PropInfo->Access->Stored(PropInfo->Access, Instance) : PropInfo->StoredConst;
    return PropInfo->StoredConst;
}

bool IsStoredProp(TObject *Instance, const QString &PropName) { return IsStoredProp(Instance, Need(Instance, PropName)); }

bool PropIsType(const TObject *Instance, const QString &PropName, TTypeKind TypeKind) {
    return PropType(Instance, PropName) == TypeKind;
}

bool PropIsType(TClass AClass, const QString &PropName, TTypeKind TypeKind) {
    return PropType(AClass, PropName) == TypeKind;
}

// PropType can be followed without a test, because GetPropInfo does not return a property without
// a type.
TTypeKind PropType(const TObject *Instance, const QString &PropName) { return Need(Instance, PropName)->PropType->Kind; }

TTypeKind PropType(TClass AClass, const QString &PropName) {
    PPropInfo p = GetPropInfo(AClass, PropName);
    if (!p)
        PropError(QStringLiteral("Property %1 does not exist"), PropName);
    return p->PropType->Kind;
}

// ---------------------------------------------------------------------------------------------------------------
// Typed accessors.

Int64 GetOrdProp(TObject *Instance, PPropInfo PropInfo) {
    const TPropAccess &a = Acc(PropInfo);
    if (a.GetOrd) {
        return a.GetOrd(&a, Instance);
    }
    // A class-typed property read as an ordinal answers the object's address, as the class library does.
    if (a.GetObj)
        return Int64(reinterpret_cast<std::intptr_t>(a.GetObj(&a, Instance)));
    // With a null function this call always throws, as write-only or as the wrong type, so the
    // return after it only satisfies the compiler.
    CheckGet(PropInfo, nullptr);
    return 0;
}

Int64 GetOrdProp(TObject *Instance, const QString &PropName) { return GetOrdProp(Instance, Need(Instance, PropName)); }

// The pattern shared by the setters: Acc checks the info, CheckSet throws if there is no setter of
// this kind, and only then is the pointer called. The range of Value is not checked here.
void SetOrdProp(TObject *Instance, PPropInfo PropInfo, Int64 Value) {
    const TPropAccess &a = Acc(PropInfo);
    CheckSet(PropInfo, FnPtr(a.SetOrd));
    a.SetOrd(&a, Instance, Value);
}

void SetOrdProp(TObject *Instance, const QString &PropName, Int64 Value) {
    SetOrdProp(Instance, Need(Instance, PropName), Value);
}

QString GetEnumProp(TObject *Instance, PPropInfo PropInfo) {
    return GetEnumName(PropInfo->PropType, Integer(GetOrdProp(Instance, PropInfo)));
}

QString GetEnumProp(TObject *Instance, const QString &PropName) {
    return GetEnumProp(Instance, Need(Instance, PropName));
}

// The name is converted before anything is written, so an unknown one throws and leaves the
// property as it was.
void SetEnumProp(TObject *Instance, PPropInfo PropInfo, const QString &Value) {
    const Integer v = GetEnumValue(PropInfo->PropType, Value);
    if (v < 0)
        throw EPropertyConvertError(QStringLiteral("Invalid property element: %1").arg(Value));
    SetOrdProp(Instance, PropInfo, v);
}

void SetEnumProp(TObject *Instance, const QString &PropName, const QString &Value) {
    SetEnumProp(Instance, Need(Instance, PropName), Value);
}

QString GetSetProp(TObject *Instance, PPropInfo PropInfo, bool Brackets) {
    return SetToString(PropInfo, Integer(GetOrdProp(Instance, PropInfo)), Brackets);
}

QString GetSetProp(TObject *Instance, const QString &PropName, bool Brackets) {
    return GetSetProp(Instance, Need(Instance, PropName), Brackets);
}

void SetSetProp(TObject *Instance, PPropInfo PropInfo, const QString &Value) {
    // The cast to Cardinal keeps bit 31 from spreading as a sign when the value is widened: a set
    // holding only element 31 is passed as 2147483648, not as -2147483648.
    SetOrdProp(Instance, PropInfo, Cardinal(StringToSet(PropInfo, Value)));
}

void SetSetProp(TObject *Instance, const QString &PropName, const QString &Value) {
    SetSetProp(Instance, Need(Instance, PropName), Value);
}

QString GetStrProp(TObject *Instance, PPropInfo PropInfo) {
    const TPropAccess &a = Acc(PropInfo);
    CheckGet(PropInfo, FnPtr(a.GetStr));
    return a.GetStr(&a, Instance);
}

QString GetStrProp(TObject *Instance, const QString &PropName) { return GetStrProp(Instance, Need(Instance, PropName)); }

void SetStrProp(TObject *Instance, PPropInfo PropInfo, const QString &Value) {
    const TPropAccess &a = Acc(PropInfo);
    CheckSet(PropInfo, FnPtr(a.SetStr));
    a.SetStr(&a, Instance, Value);
}

void SetStrProp(TObject *Instance, const QString &PropName, const QString &Value) {
    SetStrProp(Instance, Need(Instance, PropName), Value);
}

Extended GetFloatProp(TObject *Instance, PPropInfo PropInfo) {
    const TPropAccess &a = Acc(PropInfo);
    CheckGet(PropInfo, FnPtr(a.GetFloat));
    return a.GetFloat(&a, Instance);
}

Extended GetFloatProp(TObject *Instance, const QString &PropName) {
    return GetFloatProp(Instance, Need(Instance, PropName));
}

void SetFloatProp(TObject *Instance, PPropInfo PropInfo, Extended Value) {
    const TPropAccess &a = Acc(PropInfo);
    CheckSet(PropInfo, FnPtr(a.SetFloat));
    a.SetFloat(&a, Instance, Value);
}

void SetFloatProp(TObject *Instance, const QString &PropName, Extended Value) {
    SetFloatProp(Instance, Need(Instance, PropName), Value);
}

Int64 GetInt64Prop(TObject *Instance, PPropInfo PropInfo) { return GetOrdProp(Instance, PropInfo); }

Int64 GetInt64Prop(TObject *Instance, const QString &PropName) { return GetOrdProp(Instance, PropName); }

void SetInt64Prop(TObject *Instance, PPropInfo PropInfo, Int64 Value) { SetOrdProp(Instance, PropInfo, Value); }

void SetInt64Prop(TObject *Instance, const QString &PropName, Int64 Value) { SetOrdProp(Instance, PropName, Value); }

// An object that is not of MinClass gives null instead of an error, so null can mean either an
// empty property or an unsuitable object.
TObject *GetObjectProp(TObject *Instance, PPropInfo PropInfo, TClass MinClass) {
    const TPropAccess &a = Acc(PropInfo);
    CheckGet(PropInfo, FnPtr(a.GetObj));
    TObject *obj = a.GetObj(&a, Instance);
    if (obj && MinClass && !obj->InheritsFrom(MinClass))
        return nullptr;
    return obj;
}

TObject *GetObjectProp(TObject *Instance, const QString &PropName, TClass MinClass) {
    return GetObjectProp(Instance, Need(Instance, PropName), MinClass);
}

void SetObjectProp(TObject *Instance, PPropInfo PropInfo, TObject *Value) {
    const TPropAccess &a = Acc(PropInfo);
    CheckSet(PropInfo, FnPtr(a.SetObj));
    a.SetObj(&a, Instance, Value);
}

void SetObjectProp(TObject *Instance, const QString &PropName, TObject *Value) {
    SetObjectProp(Instance, Need(Instance, PropName), Value);
}

// Answers the class the property was declared with, which may be an ancestor of the object it
// holds. It needs no instance, and gives null for a property that is not of a class type.
TClass GetObjectPropClass(PPropInfo PropInfo) {
    if (!PropInfo || !PropInfo->PropType || PropInfo->PropType->Kind != tkClass)
        return nullptr;
    return PropInfo->PropType->Data.ClassType;
}

TMethod GetMethodProp(TObject *Instance, PPropInfo PropInfo) {
    const TPropAccess &a = Acc(PropInfo);
    CheckGet(PropInfo, FnPtr(a.GetMeth));
    return a.GetMeth(&a, Instance);
}

TMethod GetMethodProp(TObject *Instance, const QString &PropName) {
    return GetMethodProp(Instance, Need(Instance, PropName));
}

void SetMethodProp(TObject *Instance, PPropInfo PropInfo, const TMethod &Value) {
    const TPropAccess &a = Acc(PropInfo);
    CheckSet(PropInfo, FnPtr(a.SetMeth));
    a.SetMeth(&a, Instance, Value);
}

void SetMethodProp(TObject *Instance, const QString &PropName, const TMethod &Value) {
    SetMethodProp(Instance, Need(Instance, PropName), Value);
}

IInterface *GetInterfaceProp(TObject *Instance, PPropInfo PropInfo) {
    const TPropAccess &a = Acc(PropInfo);
    CheckGet(PropInfo, FnPtr(a.GetIntf));
    return a.GetIntf(&a, Instance);
}

IInterface *GetInterfaceProp(TObject *Instance, const QString &PropName) {
    return GetInterfaceProp(Instance, Need(Instance, PropName));
}

void SetInterfaceProp(TObject *Instance, PPropInfo PropInfo, IInterface *Value) {
    const TPropAccess &a = Acc(PropInfo);
    CheckSet(PropInfo, FnPtr(a.SetIntf));
    a.SetIntf(&a, Instance, Value);
}

// ---------------------------------------------------------------------------------------------------------------
// Enumerations and sets as text.

QString GetEnumName(PTypeInfo TypeInfo, Integer Value) {
    if (!TypeInfo)
        return QString::number(Value);
    if (TypeInfo->Kind == tkEnumeration) {
        PTypeInfo base = TypeInfo->Data.BaseType ? TypeInfo->Data.BaseType : TypeInfo;
        const QStringList &names = base->Data.NameList;
        if (Value >= 0 && Value < names.size())
            return names.at(Value);
        return QString::number(Value);
    }
    return QString::number(Value);
}

// The reverse of GetEnumName for named values. Case is ignored, and the first match wins. An
// integer type takes a decimal number instead; an unknown name or unreadable number gives -1.
Integer GetEnumValue(PTypeInfo TypeInfo, const QString &Name) {
    if (!TypeInfo)
        return -1;
    if (TypeInfo->Kind == tkInteger) {
        bool ok = false;
        const Integer v = Name.trimmed().toInt(&ok);
        return ok ? v : -1;
    }
    if (TypeInfo->Kind != tkEnumeration)
        return -1;
    PTypeInfo base = TypeInfo->Data.BaseType ? TypeInfo->Data.BaseType : TypeInfo;
    const QStringList &names = base->Data.NameList;
    for (int i = 0; i < names.size(); ++i)
        if (AsciiSameText(names.at(i), Name))
            return i;
    return -1;
}

// Bit i stands for the element with value i, and elements are written from the lowest up. For
// names A, B, C the value 5 has bits 0 and 2 set and gives "A,C", or "[A,C]" with brackets.
QString SetToString(PTypeInfo SetTypeInfo, Integer Value, bool Brackets) {
    QString out;
    PTypeInfo comp = SetTypeInfo ? SetTypeInfo->Data.CompType : nullptr;
    const Cardinal bits = Cardinal(Value);
    for (int i = 0; i < 32; ++i) {
        if (bits & (Cardinal(1) << i)) {
            if (!out.isEmpty())
                out += QLatin1Char(',');
            out += GetEnumName(comp, i);
        }
    }
    if (Brackets)
        out = QLatin1Char('[') + out + QLatin1Char(']');
    return out;
}

QString SetToString(PPropInfo PropInfo, Integer Value, bool Brackets) {
    return SetToString(PropInfo ? PropInfo->PropType : nullptr, Value, Brackets);
}

// Brackets and blanks around names are optional. "[A, C]" with the names A, B, C gives 1 + 4 = 5,
// an empty text gives 0, and a repeated name changes nothing.
Integer StringToSet(PTypeInfo SetTypeInfo, const QString &Value) {
    PTypeInfo comp = SetTypeInfo ? SetTypeInfo->Data.CompType : nullptr;
    QString text = Value.trimmed();
    if (text.startsWith(QLatin1Char('[')))
        text = text.mid(1);
    if (text.endsWith(QLatin1Char(']')))
        text.chop(1);
    Cardinal bits = 0;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        const Integer v = GetEnumValue(comp, name);
        // A set holds 32 bits, so an element above 31 is refused together with unknown names. This
        // also keeps the shift below in range.
        if (v < 0 || v > 31)
            throw EPropertyConvertError(QStringLiteral("Invalid property element: %1").arg(name));
        bits |= Cardinal(1) << v;
    }
    // Element 31 makes the result negative as an Integer; the bits are right, and callers that
    // widen it should go through Cardinal first, as SetSetProp does.
    return Integer(bits);
}

Integer StringToSet(PPropInfo PropInfo, const QString &Value) {
    return StringToSet(PropInfo ? PropInfo->PropType : nullptr, Value);
}
