#pragma once
// Run-time type information: type kinds and type data, the metaclass, TObject, method values and typed events,
// published-property tables and the typed property accessors the inspector, the filer and the script use.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

class TObject;
class Variant;
class TMetaClass;
class TComponent;
class TCollection;
class TCollectionItem;
struct TPropInfo;
struct TTypeInfo;

using TClass = const TMetaClass *;
using PTypeInfo = const TTypeInfo *;
using PPropInfo = const TPropInfo *;
using TPropList = std::vector<PPropInfo>;

// ---------------------------------------------------------------------------------------------------------------
// Type kinds keep the class library's numbers: type filters are bit sets over them.
enum TTypeKind : Byte {
    tkUnknown = 0,
    tkInteger = 1,
    tkChar = 2,
    tkEnumeration = 3,
    tkFloat = 4,
    tkString = 5,
    tkSet = 6,
    tkClass = 7,
    tkMethod = 8,
    tkWChar = 9,
    tkLString = 10,
    tkWString = 11,
    tkVariant = 12,
    tkArray = 13,
    tkRecord = 14,
    tkInterface = 15,
    tkInt64 = 16,
    tkDynArray = 17,
};

// Bit n set = kind n included.
using TTypeKinds = Cardinal;
constexpr TTypeKinds TypeKindBit(TTypeKind k) { return TTypeKinds(1) << k; }
constexpr TTypeKinds tkAny = 0x3FFFF;                                           // 262143
constexpr TTypeKinds tkMethods = TypeKindBit(tkMethod);                          // 256
constexpr TTypeKinds tkProperties = tkAny & ~tkMethods & ~TypeKindBit(tkUnknown); // 261886
constexpr TTypeKinds tkOrdinalKinds = TypeKindBit(tkInteger) | TypeKindBit(tkChar) | TypeKindBit(tkEnumeration) |
                                      TypeKindBit(tkSet) | TypeKindBit(tkWChar) | TypeKindBit(tkInt64);
constexpr TTypeKinds tkStringKinds = TypeKindBit(tkString) | TypeKindBit(tkLString) | TypeKindBit(tkWString);
constexpr bool KindIn(TTypeKind k, TTypeKinds kinds) { return (kinds & TypeKindBit(k)) != 0; }

enum TOrdType : Byte { otSByte = 0, otUByte = 1, otSWord = 2, otUWord = 3, otSLong = 4, otULong = 5 };
enum TFloatType : Byte { ftSingle = 0, ftDouble = 1, ftExtended = 2, ftComp = 3, ftCurr = 4 };
enum TMethodKind : Byte {
    mkProcedure = 0,
    mkFunction = 1,
    mkConstructor = 2,
    mkDestructor = 3,
    mkClassProcedure = 4,
    mkClassFunction = 5,
    mkSafeProcedure = 6,
    mkSafeFunction = 7,
};
enum TParamFlag : Byte { pfVar = 0, pfConst = 1, pfArray = 2, pfAddress = 3, pfReference = 4, pfOut = 5 };
// Bit n set = flag n present.
using TParamFlags = Byte;
constexpr TParamFlags ParamFlagBit(TParamFlag f) { return TParamFlags(1u << f); }

// One parameter of a method type: "var Key: Word" is {pfVar, "Key", "Word"}.
struct TParamData {
    TParamFlags Flags = 0;
    QString ParamName;
    QString TypeName;
};

// What is known of a type beyond its kind; only the fields of the type's kind are meaningful.
struct TTypeData {
    // Ordinals (integer, char, wide char, enumeration, set). MinValue/MaxValue are 32-bit as the class library keeps
    // them: an otULong type reads its bounds as unsigned.
    TOrdType OrdType = otSLong;
    Integer MinValue = 0;
    Integer MaxValue = 0;
    // Enumerations: the names of values MinValue..MaxValue, and the enumeration this one is a subrange of (itself
    // when it is not a subrange).
    PTypeInfo BaseType = nullptr;
    QStringList NameList;
    QString EnumUnitName;
    // Sets: the element type.
    PTypeInfo CompType = nullptr;
    // Floats.
    TFloatType FloatType = ftDouble;
    // Short strings.
    Byte MaxLength = 255;
    // Classes.
    TClass ClassType = nullptr;
    QString UnitName;
    // Method types (events).
    TMethodKind MethodKind = mkProcedure;
    std::vector<TParamData> Params;
    QString ResultType;
    // The code of a relay for this method type (see TMethodRelay); null when the type has none.
    void *RelayCode = nullptr;
    // Int64.
    Int64 MinInt64Value = 0;
    Int64 MaxInt64Value = 0;
    // Interfaces.
    PTypeInfo IntfParent = nullptr;
    QString IntfUnit;

    Integer ParamCount() const { return Integer(Params.size()); }
};

// A type: compare PTypeInfo values by identity (TColor and Integer are distinct types).
struct TTypeInfo {
    TTypeKind Kind = tkUnknown;
    QString Name;
    TTypeData Data;
};

inline const TTypeData *GetTypeData(PTypeInfo TypeInfo) { return TypeInfo ? &TypeInfo->Data : nullptr; }

// ---------------------------------------------------------------------------------------------------------------
// Built-in types and the named aliases the inspector chooses editors by.
PTypeInfo TypeInfo_Integer();
PTypeInfo TypeInfo_Cardinal();
PTypeInfo TypeInfo_ShortInt();
PTypeInfo TypeInfo_SmallInt();
PTypeInfo TypeInfo_Byte();
PTypeInfo TypeInfo_Word();
PTypeInfo TypeInfo_Int64();
PTypeInfo TypeInfo_Boolean(); // an enumeration False, True
PTypeInfo TypeInfo_Char();
PTypeInfo TypeInfo_WideChar();
PTypeInfo TypeInfo_String();      // "string", tkLString
PTypeInfo TypeInfo_ShortString(); // tkString, 255
PTypeInfo TypeInfo_WideString();
PTypeInfo TypeInfo_Variant();
PTypeInfo TypeInfo_Single();
PTypeInfo TypeInfo_Double();
PTypeInfo TypeInfo_Extended();
PTypeInfo TypeInfo_Currency();
PTypeInfo TypeInfo_Comp();
PTypeInfo TypeInfo_TDateTime();
PTypeInfo TypeInfo_TDate();
PTypeInfo TypeInfo_TTime();
PTypeInfo TypeInfo_TColor();
PTypeInfo TypeInfo_TCursor();      // -32768..32767
PTypeInfo TypeInfo_TFontCharset(); // 0..255
PTypeInfo TypeInfo_TModalResult();
PTypeInfo TypeInfo_TTabOrder(); // -1..32767
PTypeInfo TypeInfo_TShortCut(); // 0..65535
PTypeInfo TypeInfo_TImageIndex();
PTypeInfo TypeInfo_TCaption();
PTypeInfo TypeInfo_TComponentName();
PTypeInfo TypeInfo_TFontName();
PTypeInfo TypeInfo_TImeName();
PTypeInfo TypeInfo_IInterface();

// Builders for declaring further types (the macros below use them).
PTypeInfo MakeOrdTypeInfo(const char *Name, TOrdType OrdType, Integer MinValue, Integer MaxValue);
PTypeInfo MakeEnumTypeInfo(const char *Name, const char *CommaSeparatedNames);
PTypeInfo MakeSetTypeInfo(const char *Name, PTypeInfo CompType);
PTypeInfo MakeFloatTypeInfo(const char *Name, TFloatType FloatType);
PTypeInfo MakeStringTypeInfo(const char *Name, TTypeKind Kind);
// Declaration is a method header as written in the script language:
// "procedure(Sender: TObject; var Key: Word; Shift: TShiftState)" or "function(Sender: TObject): Boolean".
PTypeInfo MakeMethodTypeInfo(const char *Name, const char *Declaration, void *RelayCode);
PTypeInfo MakeInterfaceTypeInfo(const char *Name, PTypeInfo Parent);

// ---------------------------------------------------------------------------------------------------------------
// Sets over an enumeration of at most 32 values: bit n = ordinal n.
template <class E> class TSet {
    static_assert(std::is_enum_v<E>, "a set is over an enumeration");

public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items)
            FBits |= Bit(e);
    }
    static constexpr TSet FromBits(Cardinal bits) {
        TSet s;
        s.FBits = bits;
        return s;
    }
    constexpr Cardinal Bits() const { return FBits; }
    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TSet &Include(E e) {
        FBits |= Bit(e);
        return *this;
    }
    constexpr TSet &Exclude(E e) {
        FBits &= ~Bit(e);
        return *this;
    }
    constexpr TSet operator+(TSet o) const { return FromBits(FBits | o.FBits); }
    constexpr TSet operator-(TSet o) const { return FromBits(FBits & ~o.FBits); }
    constexpr TSet operator*(TSet o) const { return FromBits(FBits & o.FBits); }
    constexpr TSet &operator+=(TSet o) {
        FBits |= o.FBits;
        return *this;
    }
    constexpr TSet &operator-=(TSet o) {
        FBits &= ~o.FBits;
        return *this;
    }
    constexpr TSet &operator*=(TSet o) {
        FBits &= o.FBits;
        return *this;
    }
    constexpr bool operator==(const TSet &o) const = default;
    // Subset test, as "a <= b" in the script language.
    constexpr bool operator<=(TSet o) const { return (FBits & ~o.FBits) == 0; }

private:
    static constexpr Cardinal Bit(E e) { return Cardinal(1) << (static_cast<unsigned>(e) & 31u); }
    Cardinal FBits = 0;
};

template <class T> struct QvIsSet : std::false_type {};
template <class E> struct QvIsSet<TSet<E>> : std::true_type {};

// ---------------------------------------------------------------------------------------------------------------
// Method values. Code is the routine, Data the object it runs on; for handlers made in C++ Code is a thunk
// `R (*)(void *Data, Args...)`. A designer's stub code is stored but never called.
struct TMethod {
    void *Code = nullptr;
    void *Data = nullptr;
    bool operator==(const TMethod &) const = default;
};

// The designer stores this routine as Code for a handler that exists only as source text; it must never run.
void DesignMethodStub();
inline void *DesignMethodStubCode() { return reinterpret_cast<void *>(&DesignMethodStub); }
// Further codes that stored method values may carry but nobody may call.
void RegisterNeverCallCode(const void *Code);
bool IsNeverCallCode(const void *Code);
inline bool IsDesignStub(const TMethod &M) { return M.Code != nullptr && IsNeverCallCode(M.Code); }
// Assigned and safe to call.
inline bool IsCallable(const TMethod &M) { return M.Code != nullptr && !IsNeverCallCode(M.Code); }

// A generic handler for any method type: the engine binds script routines this way (one relay object per bound
// event, so it knows the event's type). Arguments arrive as an array of pointers to the actual arguments (a var
// parameter points at the caller's variable); Result points at the result variable of a function type (null for a
// procedure).
class TMethodRelay {
public:
    virtual ~TMethodRelay() = default;
    virtual void Invoke(void *const *Args, int ArgCount, void *Result) = 0;
};

template <class Sig> class TEvent;

// A typed event property: holds the TMethod pair and, for C++ closures, keeps the closure alive.
// Calling an unassigned event or one holding a designer stub does nothing (and returns R{}).
template <class R, class... A> class TEvent<R(A...)> {
public:
    using Thunk = R (*)(void *, A...);
    using Result = R;

    TEvent() = default;
    TEvent(std::nullptr_t) {}

    // A member function bound to an object: OnClick.Bind<&TForm1::Button1Click>(this).
    template <auto M, class C> void Bind(C *Obj) {
        FHolder.reset();
        FMethod.Code = reinterpret_cast<void *>(static_cast<Thunk>(&MemberThunk<M, C>));
        FMethod.Data = static_cast<void *>(Obj);
    }
    // Any callable (a lambda); the event keeps a copy of it.
    template <class F, class = std::enable_if_t<std::is_invocable_v<F &, A...> &&
                                                 !std::is_same_v<std::decay_t<F>, TEvent> &&
                                                 !std::is_base_of_v<TEvent, std::decay_t<F>>>>
    TEvent(F &&Fn) {
        Assign(std::forward<F>(Fn));
    }
    template <class F> void Assign(F &&Fn) {
        using Fd = std::decay_t<F>;
        auto holder = std::make_shared<Fd>(std::forward<F>(Fn));
        FMethod.Code = reinterpret_cast<void *>(static_cast<Thunk>(&CallableThunk<Fd>));
        FMethod.Data = holder.get();
        FHolder = std::move(holder);
    }
    TEvent &operator=(std::nullptr_t) {
        Clear();
        return *this;
    }
    template <class F, class = std::enable_if_t<std::is_invocable_v<F &, A...> &&
                                                 !std::is_base_of_v<TEvent, std::decay_t<F>>>>
    TEvent &operator=(F &&Fn) {
        Assign(std::forward<F>(Fn));
        return *this;
    }
    void Clear() {
        FMethod = {};
        FHolder.reset();
    }

    const TMethod &Method() const { return FMethod; }
    // A raw pair from the filer, the designer or a relay; a closure held before is released.
    void SetMethod(const TMethod &M) {
        FMethod = M;
        FHolder.reset();
    }

    bool Assigned() const { return FMethod.Code != nullptr; }
    bool Callable() const { return IsCallable(FMethod); }
    explicit operator bool() const { return Callable(); }

    R operator()(A... Args) const {
        if (!Callable()) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        // Keep a closure alive while it runs even if the handler replaces the event.
        std::shared_ptr<void> keep = FHolder;
        return reinterpret_cast<Thunk>(FMethod.Code)(FMethod.Data, std::forward<A>(Args)...);
    }

    bool operator==(const TEvent &o) const { return FMethod == o.FMethod; }

    // The thunk a relay is called through; method type declarations record it.
    static R RelayThunk(void *Data, A... Args) {
        void *args[sizeof...(A) + 1] = {const_cast<void *>(static_cast<const void *>(std::addressof(Args)))...};
        auto *relay = static_cast<TMethodRelay *>(Data);
        if constexpr (std::is_void_v<R>) {
            relay->Invoke(args, int(sizeof...(A)), nullptr);
        } else {
            R result{};
            relay->Invoke(args, int(sizeof...(A)), &result);
            return result;
        }
    }

private:
    template <auto M, class C> static R MemberThunk(void *Data, A... Args) {
        return (static_cast<C *>(Data)->*M)(std::forward<A>(Args)...);
    }
    template <class F> static R CallableThunk(void *Data, A... Args) {
        return (*static_cast<F *>(Data))(std::forward<A>(Args)...);
    }

    TMethod FMethod;
    std::shared_ptr<void> FHolder;
};

template <class T> struct QvIsEvent {
    template <class R, class... A> static std::true_type test(const TEvent<R(A...)> *);
    static std::false_type test(...);
    static constexpr bool value = decltype(test(static_cast<const T *>(nullptr)))::value;
};

// A method value bound to a relay object for the given event type (the engine's script handlers). By type info
// (as GetPropList gives it): Code is null when the type has no relay (not declared with QV_EVENT).
inline TMethod MakeRelayMethod(PTypeInfo MethodType, TMethodRelay *Relay) {
    if (!MethodType || MethodType->Kind != tkMethod || !MethodType->Data.RelayCode)
        return TMethod{};
    return TMethod{MethodType->Data.RelayCode, Relay};
}
template <class E> TMethod MakeRelayMethod(TMethodRelay *Relay) { return MakeRelayMethod(E::TypeInfo(), Relay); }

// ---------------------------------------------------------------------------------------------------------------
// Interfaces published as properties.
class IInterface {
public:
    virtual ~IInterface() = default;
};

// ---------------------------------------------------------------------------------------------------------------
// Published properties.

// The class library's "no default" ordinal default and "no index".
constexpr Integer NoDefault = Integer(0x80000000u);
constexpr Integer NoIndex = Integer(0x80000000u);

// How a property is read and written; one block per property, made by the publisher below. The function pointers
// are plain calls (no virtual dispatch); the block's members hold the class's member pointers.
struct TPropAccess {
    virtual ~TPropAccess() = default;
    Int64 (*GetOrd)(const TPropAccess *, TObject *) = nullptr;
    void (*SetOrd)(const TPropAccess *, TObject *, Int64) = nullptr;
    Extended (*GetFloat)(const TPropAccess *, TObject *) = nullptr;
    void (*SetFloat)(const TPropAccess *, TObject *, Extended) = nullptr;
    QString (*GetStr)(const TPropAccess *, TObject *) = nullptr;
    void (*SetStr)(const TPropAccess *, TObject *, const QString &) = nullptr;
    TObject *(*GetObj)(const TPropAccess *, TObject *) = nullptr;
    void (*SetObj)(const TPropAccess *, TObject *, TObject *) = nullptr;
    TMethod (*GetMeth)(const TPropAccess *, TObject *) = nullptr;
    void (*SetMeth)(const TPropAccess *, TObject *, const TMethod &) = nullptr;
    // Variant values pass through a pointer to the caller's Variant.
    void (*GetVar)(const TPropAccess *, TObject *, void *VariantOut) = nullptr;
    void (*SetVar)(const TPropAccess *, TObject *, const void *VariantIn) = nullptr;
    IInterface *(*GetIntf)(const TPropAccess *, TObject *) = nullptr;
    void (*SetIntf)(const TPropAccess *, TObject *, IInterface *) = nullptr;
    bool (*Stored)(const TPropAccess *, TObject *) = nullptr;
    bool HasGetter = false;
    bool HasSetter = false;
};

struct TPropInfo {
    QString Name;
    PTypeInfo PropType = nullptr;
    // Non-null when the property can be read / written / has a stored predicate (as the class library's pointers).
    const void *GetProc = nullptr;
    const void *SetProc = nullptr;
    const void *StoredProc = nullptr;
    Integer Index = NoIndex;
    Integer Default = NoDefault;
    // Stored when there is no predicate.
    bool StoredConst = true;
    // Position of the declaration among the class's properties (ancestors' first).
    Integer NameIndex = 0;
    // The class whose table declares it.
    TClass DeclaringClass = nullptr;
    const TPropAccess *Access = nullptr;
};

// The one comparator for property names (ASCII case folded), used for sorting and lookup everywhere.
int ComparePropNames(const QString &A, const QString &B);

class TPublisherBase;
template <class C> class TPublisher;

// ---------------------------------------------------------------------------------------------------------------
// The metaclass: one static object per class.
class TMetaClass {
public:
    using TPublishFn = void (*)(TPublisherBase &);
    using TNewFn = TObject *(*)();
    using TNewComponentFn = TComponent *(*)(TComponent *);
    using TNewItemFn = TCollectionItem *(*)(TCollection *);

    TMetaClass(const char *Name, TClass Parent, const char *UnitOrFile, TPublishFn Publish, TNewFn New,
               TNewComponentFn NewComponent, TNewItemFn NewItem);
    ~TMetaClass();
    TMetaClass(const TMetaClass &) = delete;
    TMetaClass &operator=(const TMetaClass &) = delete;

    const QString &ClassName() const { return FName; }
    TClass ClassParent() const { return FParent; }
    bool InheritsFrom(TClass AClass) const;
    bool ClassNameIs(const QString &Name) const;
    // The type info of the class (tkClass); its UnitName is the unit its file declares (QV_UNIT).
    PTypeInfo TypeInfo() const { return &FTypeInfo; }
    const QString &UnitName() const { return FTypeInfo.Data.UnitName; }

    // Virtual constructors; null when the class cannot be made that way (abstract, or another constructor).
    TNewFn NewFn() const { return FNew; }
    TNewComponentFn NewComponentFn() const { return FNewComponent; }
    TNewItemFn NewItemFn() const { return FNewItem; }
    // Makes an instance with the default constructor and calls AfterConstruction; EInvalidOperation if none.
    TObject *NewInstance() const;

    // Published properties: all of them (ancestors included, the most-derived declaration of a name), sorted by
    // name; the table is built on first use.
    const TPropList &Properties() const;
    PPropInfo FindProperty(const QString &Name) const;
    Integer PropCount() const { return Integer(Properties().size()); }
    // Only the properties this class's own table declares, in declaration order.
    const TPropList &OwnProperties() const;

private:
    friend class TPublisherBase;
    void Build() const;

    QString FName;
    TClass FParent;
    TTypeInfo FTypeInfo;
    TPublishFn FPublish;
    TNewFn FNew;
    TNewComponentFn FNewComponent;
    TNewItemFn FNewItem;
    mutable std::once_flag FBuilt;
    mutable std::vector<std::unique_ptr<TPropInfo>> FOwnInfos;
    mutable std::vector<std::unique_ptr<TPropAccess>> FAccess;
    mutable TPropList FOwn;
    mutable TPropList FAll;
};

// ---------------------------------------------------------------------------------------------------------------
// TObject.
class TObject {
public:
    TObject();
    virtual ~TObject();
    TObject(const TObject &) = delete;
    TObject &operator=(const TObject &) = delete;

    static TClass ClassInfo();
    virtual TClass ClassType() const { return ClassInfo(); }
    static void QvPublish(TPublisher<TObject> &) {}

    QString ClassName() const { return ClassType()->ClassName(); }
    TClass ClassParent() const { return ClassType()->ClassParent(); }
    bool InheritsFrom(TClass AClass) const { return ClassType()->InheritsFrom(AClass); }
    bool ClassNameIs(const QString &Name) const { return ClassType()->ClassNameIs(Name); }
    // "obj is T".
    template <class T> bool Is() const { return InheritsFrom(T::ClassInfo()); }

    // Called by the virtual constructors (and Construct) after the most-derived constructor has run: work that
    // needs overrides of derived classes goes here, never in a constructor.
    virtual void AfterConstruction() {}
    // Called by Free before the destructors run, while the object still has its full type.
    virtual void BeforeDestruction() {}
    // BeforeDestruction, then delete. Prefer it to a bare delete for components.
    void Free();

    // Holders of raw references that nothing else tells (the script interpreter) mark the objects they hand out;
    // the destroyed hook hears of each marked object when it ends.
    // The constructed hook hears of every new object (its address may be one a marked object had).
    using TDestroyedHook = void (*)(TObject *);
    static void SetDestroyedHook(TDestroyedHook Hook);
    static void SetConstructedHook(TDestroyedHook Hook);
    void WatchDestruction() { FWatched = true; }

private:
    bool FWatched = false;
};

template <class T> void FreeAndNil(T *&Obj) {
    T *o = Obj;
    Obj = nullptr;
    if (o)
        o->Free();
}

// new T(args...) followed by AfterConstruction: use it where the class relies on that call.
template <class T, class... Args> T *Construct(Args &&...args) {
    T *obj = new T(std::forward<Args>(args)...);
    try {
        obj->AfterConstruction();
    } catch (...) {
        obj->Free();
        throw;
    }
    return obj;
}

// ---------------------------------------------------------------------------------------------------------------
// Class declaration. In the class body:   class TButton : public TButtonControl { QV_OBJECT(TButton, TButtonControl)
// and in the .cpp:                        QV_PUBLISHED(TButton) { P.Bool("Default", ...); ... }
// (or QV_CLASS_IMPL(TButton) when the class publishes nothing of its own).
#define QV_OBJECT(ThisClass, ParentClass)                                                                              \
public:                                                                                                                \
    using inherited = ParentClass;                                                                                     \
    static TClass ClassInfo();                                                                                         \
    TClass ClassType() const override { return ClassInfo(); }                                                          \
    static void QvPublish(TPublisher<ThisClass> &P);                                                                   \
                                                                                                                       \
private:

// Factories for the metaclass, chosen by which constructors the class has.
template <class T> TObject *QvNewObject() {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        return new T();
    else
        return nullptr;
}
template <class T> constexpr TMetaClass::TNewFn QvNewFn() {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        return &QvNewObject<T>;
    else
        return nullptr;
}
template <class T> TComponent *QvNewComponent(TComponent *Owner) { return new T(Owner); }
template <class T> constexpr TMetaClass::TNewComponentFn QvNewComponentFn() {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TComponent *> &&
                  std::is_convertible_v<T *, TComponent *>)
        return &QvNewComponent<T>;
    else
        return nullptr;
}
template <class T> TCollectionItem *QvNewItem(TCollection *Collection) { return new T(Collection); }
template <class T> constexpr TMetaClass::TNewItemFn QvNewItemFn() {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TCollection *> &&
                  std::is_convertible_v<T *, TCollectionItem *>)
        return &QvNewItem<T>;
    else
        return nullptr;
}
template <class T> void QvPublishThunk(TPublisherBase &Base);

// The run-time unit of the classes a file publishes, declared once at the top of the file (outside any namespace):
//   QV_UNIT(ExGrids)
// A file that declares none names the unit after itself.
struct QvUnitTag {};
template <class T> constexpr const char *QvDeclaredUnit(T) { return nullptr; }
#define QV_UNIT(Name)                                                                                                  \
    [[maybe_unused]] static constexpr const char *QvDeclaredUnit(QvUnitTag) { return #Name; }
constexpr const char *QvUnitOrFile(const char *Unit, const char *File) { return Unit ? Unit : File; }

#define QV_CLASS_INFO_DEF(ThisClass)                                                                                   \
    TClass ThisClass::ClassInfo() {                                                                                    \
        static const TMetaClass meta(#ThisClass, ThisClass::inherited::ClassInfo(),                                    \
                                     QvUnitOrFile(::QvDeclaredUnit(::QvUnitTag{}), __FILE__),                          \
                                     &QvPublishThunk<ThisClass>, QvNewFn<ThisClass>(),                                 \
                                     QvNewComponentFn<ThisClass>(), QvNewItemFn<ThisClass>());                         \
        return &meta;                                                                                                  \
    }

#define QV_PUBLISHED(ThisClass)                                                                                        \
    QV_CLASS_INFO_DEF(ThisClass)                                                                                       \
    void ThisClass::QvPublish([[maybe_unused]] TPublisher<ThisClass> &P)

#define QV_CLASS_IMPL(ThisClass) QV_PUBLISHED(ThisClass) {}

// ---------------------------------------------------------------------------------------------------------------
// Type info of C++ types: TypeInfoOf<T>(). Enumerations, sets and events declared with the macros below are found
// by argument-dependent lookup of QvTypeInfo(T*); classes answer with their metaclass's type info.
inline PTypeInfo QvTypeInfo(const Integer *) { return TypeInfo_Integer(); }
inline PTypeInfo QvTypeInfo(const Cardinal *) { return TypeInfo_Cardinal(); }
inline PTypeInfo QvTypeInfo(const ShortInt *) { return TypeInfo_ShortInt(); }
inline PTypeInfo QvTypeInfo(const SmallInt *) { return TypeInfo_SmallInt(); }
inline PTypeInfo QvTypeInfo(const Byte *) { return TypeInfo_Byte(); }
inline PTypeInfo QvTypeInfo(const Word *) { return TypeInfo_Word(); }
inline PTypeInfo QvTypeInfo(const Int64 *) { return TypeInfo_Int64(); }
inline PTypeInfo QvTypeInfo(const bool *) { return TypeInfo_Boolean(); }
inline PTypeInfo QvTypeInfo(const QChar *) { return TypeInfo_Char(); }
inline PTypeInfo QvTypeInfo(const QString *) { return TypeInfo_String(); }
inline PTypeInfo QvTypeInfo(const float *) { return TypeInfo_Single(); }
inline PTypeInfo QvTypeInfo(const double *) { return TypeInfo_Double(); }
inline PTypeInfo QvTypeInfo(const IInterface *) { return TypeInfo_IInterface(); }

template <class T> PTypeInfo TypeInfoOf() {
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_pointer_v<U> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<U>>>)
        return std::remove_cv_t<std::remove_pointer_t<U>>::ClassInfo()->TypeInfo();
    else if constexpr (std::is_base_of_v<TObject, U>)
        return U::ClassInfo()->TypeInfo();
    else if constexpr (requires { U::TypeInfo(); })
        return U::TypeInfo();
    else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<IInterface, std::remove_pointer_t<U>>)
        return QvTypeInfo(static_cast<const std::remove_pointer_t<U> *>(nullptr));
    else
        return QvTypeInfo(static_cast<const U *>(nullptr));
}

// An enumeration and its type info in one line:   QV_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)
#define QV_ENUM(Name, ...)                                                                                             \
    enum Name { __VA_ARGS__ };                                                                                         \
    inline PTypeInfo QvTypeInfo(const Name *) {                                                                        \
        static const PTypeInfo info = MakeEnumTypeInfo(#Name, #__VA_ARGS__);                                          \
        return info;                                                                                                   \
    }
// Type info for an enumeration declared elsewhere (values must be 0, 1, 2, ... in the order named).
#define QV_ENUM_TYPEINFO(Name, ...)                                                                                    \
    inline PTypeInfo QvTypeInfo(const Name *) {                                                                        \
        static const PTypeInfo info = MakeEnumTypeInfo(#Name, #__VA_ARGS__);                                          \
        return info;                                                                                                   \
    }
// A set type over an enumeration declared with QV_ENUM:   QV_SET(TAnchors, TAnchorKind)
#define QV_SET(Name, Enum)                                                                                             \
    using Name = TSet<Enum>;                                                                                           \
    inline PTypeInfo QvTypeInfo(const TSet<Enum> *) {                                                                  \
        static const PTypeInfo info = MakeSetTypeInfo(#Name, TypeInfoOf<Enum>());                                     \
        return info;                                                                                                   \
    }
// An event type with its own identity and parameter list:
//   QV_EVENT(TKeyEvent, void(TObject *, Word &, TShiftState), "procedure(Sender: TObject; var Key: Word; Shift: TShiftState)")
#define QV_EVENT(Name, Signature, Declaration)                                                                         \
    struct Name : TEvent<Signature> {                                                                                  \
        using TEvent<Signature>::TEvent;                                                                               \
        using TEvent<Signature>::operator=;                                                                            \
        Name() = default;                                                                                              \
        static PTypeInfo TypeInfo() {                                                                                  \
            static const PTypeInfo info = [] {                                                                         \
                PTypeInfo ti = MakeMethodTypeInfo(#Name, Declaration,                                                  \
                                                  reinterpret_cast<void *>(&TEvent<Signature>::RelayThunk));           \
                return ti;                                                                                             \
            }();                                                                                                       \
            return info;                                                                                               \
        }                                                                                                              \
    };

QV_EVENT(TNotifyEvent, void(TObject *), "procedure(Sender: TObject)")

// ---------------------------------------------------------------------------------------------------------------
// Property lists and lookup.
TPropList GetPropList(TClass AClass, TTypeKinds Kinds = tkAny);
TPropList GetPropList(const TObject *Instance, TTypeKinds Kinds = tkAny);
TPropList GetPropList(PTypeInfo ClassTypeInfo, TTypeKinds Kinds = tkAny);
PPropInfo GetPropInfo(TClass AClass, const QString &PropName, TTypeKinds Kinds = tkAny);
PPropInfo GetPropInfo(const TObject *Instance, const QString &PropName, TTypeKinds Kinds = tkAny);
PPropInfo GetPropInfo(PTypeInfo ClassTypeInfo, const QString &PropName, TTypeKinds Kinds = tkAny);

bool IsPublishedProp(const TObject *Instance, const QString &PropName);
bool IsPublishedProp(TClass AClass, const QString &PropName);
bool IsStoredProp(TObject *Instance, PPropInfo PropInfo);
bool IsStoredProp(TObject *Instance, const QString &PropName);
bool PropIsType(const TObject *Instance, const QString &PropName, TTypeKind TypeKind);
bool PropIsType(TClass AClass, const QString &PropName, TTypeKind TypeKind);
TTypeKind PropType(const TObject *Instance, const QString &PropName);
TTypeKind PropType(TClass AClass, const QString &PropName);

// Typed accessors. The name forms raise EPropertyError "Property %s does not exist" for an unknown name; reading a
// write-only or writing a read-only property raises EPropertyError too.
Int64 GetOrdProp(TObject *Instance, PPropInfo PropInfo);
Int64 GetOrdProp(TObject *Instance, const QString &PropName);
void SetOrdProp(TObject *Instance, PPropInfo PropInfo, Int64 Value);
void SetOrdProp(TObject *Instance, const QString &PropName, Int64 Value);
QString GetEnumProp(TObject *Instance, PPropInfo PropInfo);
QString GetEnumProp(TObject *Instance, const QString &PropName);
void SetEnumProp(TObject *Instance, PPropInfo PropInfo, const QString &Value);
void SetEnumProp(TObject *Instance, const QString &PropName, const QString &Value);
QString GetSetProp(TObject *Instance, PPropInfo PropInfo, bool Brackets = false);
QString GetSetProp(TObject *Instance, const QString &PropName, bool Brackets = false);
void SetSetProp(TObject *Instance, PPropInfo PropInfo, const QString &Value);
void SetSetProp(TObject *Instance, const QString &PropName, const QString &Value);
QString GetStrProp(TObject *Instance, PPropInfo PropInfo);
QString GetStrProp(TObject *Instance, const QString &PropName);
void SetStrProp(TObject *Instance, PPropInfo PropInfo, const QString &Value);
void SetStrProp(TObject *Instance, const QString &PropName, const QString &Value);
Extended GetFloatProp(TObject *Instance, PPropInfo PropInfo);
Extended GetFloatProp(TObject *Instance, const QString &PropName);
void SetFloatProp(TObject *Instance, PPropInfo PropInfo, Extended Value);
void SetFloatProp(TObject *Instance, const QString &PropName, Extended Value);
Int64 GetInt64Prop(TObject *Instance, PPropInfo PropInfo);
Int64 GetInt64Prop(TObject *Instance, const QString &PropName);
void SetInt64Prop(TObject *Instance, PPropInfo PropInfo, Int64 Value);
void SetInt64Prop(TObject *Instance, const QString &PropName, Int64 Value);
TObject *GetObjectProp(TObject *Instance, PPropInfo PropInfo, TClass MinClass = nullptr);
TObject *GetObjectProp(TObject *Instance, const QString &PropName, TClass MinClass = nullptr);
void SetObjectProp(TObject *Instance, PPropInfo PropInfo, TObject *Value);
void SetObjectProp(TObject *Instance, const QString &PropName, TObject *Value);
TClass GetObjectPropClass(PPropInfo PropInfo);
TMethod GetMethodProp(TObject *Instance, PPropInfo PropInfo);
TMethod GetMethodProp(TObject *Instance, const QString &PropName);
void SetMethodProp(TObject *Instance, PPropInfo PropInfo, const TMethod &Value);
void SetMethodProp(TObject *Instance, const QString &PropName, const TMethod &Value);
IInterface *GetInterfaceProp(TObject *Instance, PPropInfo PropInfo);
IInterface *GetInterfaceProp(TObject *Instance, const QString &PropName);
void SetInterfaceProp(TObject *Instance, PPropInfo PropInfo, IInterface *Value);

// Variant-typed properties, and any property through a Variant (Variants.h has the type). GetPropValue answers
// enumerations and sets as their names when PreferStrings, a method property as its type name, an object as
// varObject; SetPropValue takes names or numbers for enumerations and sets and raises ERangeError "Range check
// error" for an ordinal outside the property type's range.
Variant GetVariantProp(TObject *Instance, PPropInfo PropInfo);
Variant GetVariantProp(TObject *Instance, const QString &PropName);
void SetVariantProp(TObject *Instance, PPropInfo PropInfo, const Variant &Value);
void SetVariantProp(TObject *Instance, const QString &PropName, const Variant &Value);
Variant GetPropValue(TObject *Instance, PPropInfo PropInfo, bool PreferStrings = true);
Variant GetPropValue(TObject *Instance, const QString &PropName, bool PreferStrings = true);
void SetPropValue(TObject *Instance, PPropInfo PropInfo, const Variant &Value);
void SetPropValue(TObject *Instance, const QString &PropName, const Variant &Value);

// Enumerations and sets as text.
QString GetEnumName(PTypeInfo TypeInfo, Integer Value); // out of range: the number as text; never fails
Integer GetEnumValue(PTypeInfo TypeInfo, const QString &Name); // case-insensitive; -1 when unknown
QString SetToString(PTypeInfo SetTypeInfo, Integer Value, bool Brackets = false);
QString SetToString(PPropInfo PropInfo, Integer Value, bool Brackets = false);
// Accepts "a,b", "[a, b]", "[]"; EPropertyConvertError "Invalid property element: %s" for an unknown name.
Integer StringToSet(PTypeInfo SetTypeInfo, const QString &Value);
Integer StringToSet(PPropInfo PropInfo, const QString &Value);

#include "platform/classes/TypInfoPublish.h"

template <class T> void QvPublishThunk(TPublisherBase &Base) {
    TPublisher<T> P(Base.Meta());
    T::QvPublish(P);
}
