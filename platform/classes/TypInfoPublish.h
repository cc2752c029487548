/*
 * Builds, at compile time, the accessors that let run-time type information read and write a
 * class's members. TPublisher's typed methods all end in Prop, which wraps a getter and a setter
 * in an Access block, hands the block to AddProp and returns a TPropDef for chaining further
 * attributes. Access derives the value type from the accessors and fills the function slots of
 * that kind, so a caller holding only a TPropAccess and a TObject can reach the member. The block
 * is owned by the property table, while TPropDef keeps raw pointers into it.
 */
#pragma once
// The publisher: how a class's .cpp declares its published properties (included by TypInfo.h).
//
//   QV_PUBLISHED(TControl) {
//       P.Int("Left", &TControl::Left, &TControl::SetLeft);
//       P.Ord("Color", TypeInfo_TColor(), &TControl::Color, &TControl::SetColor, clWindow);
//       P.Enum("Align", &TControl::Align, &TControl::SetAlign, alNone);
//       P.Object("Font", &TControl::Font, &TControl::SetFont);
//       P.Event("OnClick", &TControl::FOnClick);
//       P.Bool("Visible", &TControl::Visible, &TControl::SetVisible, true).Stored(&TControl::IsVisibleStored);
//   }
//
// A getter is a const member function returning the value or a data member; a setter a member function taking the
// value or a data member; nullptr for none (write-only / read-only).

#include <functional>

// Holds the part of the publisher that does not depend on the class being published. The meta
// class pointer is not owned and has to outlive the publisher.
class TPublisherBase {
public:
    explicit TPublisherBase(const TMetaClass *Meta) : FMeta(Meta) {}
    const TMetaClass *Meta() const { return FMeta; }
    // Adds a property to the class's own table; the table keeps the access block.
    TPropInfo *AddProp(const char *Name, PTypeInfo Type, std::unique_ptr<TPropAccess> Access);

private:
    const TMetaClass *FMeta;
};

namespace qv_rtti {

// Extracts the parameter type of a setter. The primary template has no body, so a setter that does
// not take exactly one argument, or is const, stops the build here. Decay turns const QString &
// into QString, a type that can be stored and compared.
template <class T> struct SetterArg;
template <class R, class C, class A> struct SetterArg<R (C::*)(A)> {
    using type = std::decay_t<A>;
};
// Since C++17 noexcept is part of a function's type, so a noexcept setter does not match the
// specialization above and needs this one.
template <class R, class C, class A> struct SetterArg<R (C::*)(A) noexcept> {
    using type = std::decay_t<A>;
};

// invoke_result covers both getter forms, a const member function and a data member, because
// std::invoke accepts either with a C *.
template <class C, class G> struct GetterValue {
    using type = std::decay_t<std::invoke_result_t<G, C *>>;
};

// A data member used as a setter has no parameter list to take apart, so IsField sends it to the
// specialization that reads the member's own type.
template <class C, class S, bool IsField = std::is_member_object_pointer_v<S>> struct SetterValue {
    using type = typename SetterArg<S>::type;
};
template <class C, class S> struct SetterValue<C, S, true> {
    using type = std::decay_t<std::invoke_result_t<S, C *>>;
};
// The setter's value type, or V for a read-only property.
template <class C, class S, class V> struct SetterValueOr {
    using type = typename SetterValue<C, S>::type;
};
// Without this case a read-only property would try to instantiate SetterArg on nullptr_t and fail
// to compile.
template <class C, class V> struct SetterValueOr<C, std::nullptr_t, V> {
    using type = V;
};

// The getter decides the value type and the setter is consulted only when there is no getter. With
// nullptr for both there is no type to find, and the property does not compile.
template <class C, class G, class S> struct PropValue {
    // type_identity carries the type as a return value without needing a V to be constructed, so V
    // does not have to be default constructible.
    static auto pick() {
        if constexpr (!std::is_same_v<G, std::nullptr_t>)
            return std::type_identity<typename GetterValue<C, G>::type>{};
        else
            return std::type_identity<typename SetterValue<C, S>::type>{};
    }
    using type = typename decltype(pick())::type;
};

// bool is integral, so it counts as ordinal too. Sets are included because they travel as a bit
// mask.
template <class V> constexpr bool IsOrd =
    std::is_integral_v<V> || std::is_enum_v<V> || std::is_same_v<V, QChar> || QvIsSet<V>::value;
template <class V> constexpr bool IsObj =
    std::is_pointer_v<V> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<V>>>;
template <class V> constexpr bool IsIntf =
    std::is_pointer_v<V> && std::is_base_of_v<IInterface, std::remove_cv_t<std::remove_pointer_t<V>>>;

// Gives the number under which a value travels through the ordinal slots: the character 'A'
// becomes 65, a set becomes its mask, and an enumeration its underlying value.
template <class V> Int64 ToOrd(const V &v) {
    if constexpr (std::is_same_v<V, bool>)
        return v ? 1 : 0;
    else if constexpr (std::is_same_v<V, QChar>)
        return v.unicode();
    else if constexpr (QvIsSet<V>::value)
        return Int64(v.Bits());
    else
        return static_cast<Int64>(v);
}
// Inverse of ToOrd for values that fit V. Narrower types drop the high bits, and bool folds every
// nonzero number to true, so 2 comes back from ToOrd as 1.
template <class V> V FromOrd(Int64 n) {
    if constexpr (std::is_same_v<V, bool>)
        return n != 0;
    else if constexpr (std::is_same_v<V, QChar>)
        return QChar(char16_t(n));
    else if constexpr (QvIsSet<V>::value)
        return V::FromBits(Cardinal(n));
    else
        return static_cast<V>(n);
}

// Stored predicates are kept per class.
template <class C> struct AccessC : TPropAccess {
    // Lives in this base rather than in Access, so TPropDef can set it knowing only C and not the
    // getter and setter types.
    bool (C::*StoredPred)() const = nullptr;
    // A static function fits the plain function pointer slot; the block passed as the first
    // argument takes the place of this. Both casts are unchecked, so the block must belong to C
    // and the object must be a C.
    static bool CallStored(const TPropAccess *a, TObject *o) {
        auto *self = static_cast<const AccessC *>(a);
        return (static_cast<C *>(o)->*(self->StoredPred))();
    }
};

// One instantiation exists for each combination of class, getter type and setter type. The
// constructor assigns only the slots of the kind V belongs to, which is how callers such as
// GetVariantProp recognise a property of another kind.
template <class C, class G, class S> struct Access : AccessC<C> {
    using V = typename PropValue<C, G, S>::type;
    G Get;
    S Set;

    Access(G g, S s) : Get(g), Set(s) {
        this->HasGetter = !std::is_same_v<G, std::nullptr_t>;
        this->HasSetter = !std::is_same_v<S, std::nullptr_t>;
        // The branches are if constexpr so that a thunk is compiled only for the kind it suits; a
        // QString property never has to offer Method(). The inner tests do the same for a missing
        // accessor, since Read and Write cannot compile with nullptr.
        if constexpr (QvIsEvent<V>::value) {
            if constexpr (!std::is_same_v<G, std::nullptr_t>)
                this->GetMeth = &GetMethod;
            if constexpr (!std::is_same_v<S, std::nullptr_t>)
                this->SetMeth = &SetMethod;
        } else if constexpr (IsObj<V>) {
            if constexpr (!std::is_same_v<G, std::nullptr_t>)
                this->GetObj = &GetObject;
            if constexpr (!std::is_same_v<S, std::nullptr_t>)
                this->SetObj = &SetObject;
        } else if constexpr (IsIntf<V>) {
            if constexpr (!std::is_same_v<G, std::nullptr_t>)
                this->GetIntf = &GetInterface;
            if constexpr (!std::is_same_v<S, std::nullptr_t>)
                this->SetIntf = &SetInterface;
        } else if constexpr (std::is_same_v<V, QString>) {
            if constexpr (!std::is_same_v<G, std::nullptr_t>)
                this->GetStr = &GetString;
            if constexpr (!std::is_same_v<S, std::nullptr_t>)
                this->SetStr = &SetString;
        } else if constexpr (std::is_floating_point_v<V>) {
            if constexpr (!std::is_same_v<G, std::nullptr_t>)
                this->GetFloat = &GetFloating;
            if constexpr (!std::is_same_v<S, std::nullptr_t>)
                this->SetFloat = &SetFloating;
        } else if constexpr (IsOrd<V>) {
            if constexpr (!std::is_same_v<G, std::nullptr_t>)
                this->GetOrd = &GetOrdinal;
            if constexpr (!std::is_same_v<S, std::nullptr_t>)
                this->SetOrd = &SetOrdinal;
        } else {
            // Anything else is passed as the Variant the caller holds (the property's type is the Variant type).
            if constexpr (!std::is_same_v<G, std::nullptr_t>)
                this->GetVar = &GetVariant;
            if constexpr (!std::is_same_v<S, std::nullptr_t>)
                this->SetVar = &SetVariant;
        }
    }

    static const Access *Self(const TPropAccess *a) { return static_cast<const Access *>(a); }
    // decltype(auto) keeps the reference when Get is a data member or returns one, so reading does
    // not copy before the thunk converts the value.
    static decltype(auto) Read(const TPropAccess *a, TObject *o) { return std::invoke(Self(a)->Get, static_cast<C *>(o)); }
    // std::invoke on a data member takes no value argument, so a field has to be assigned directly
    // while a setter function is called.
    template <class T> static void Write(const TPropAccess *a, TObject *o, T &&v) {
        if constexpr (std::is_member_object_pointer_v<S>)
            static_cast<C *>(o)->*(Self(a)->Set) = std::forward<T>(v);
        else
            std::invoke(Self(a)->Set, static_cast<C *>(o), std::forward<T>(v));
    }
    using SV = typename SetterValueOr<C, S, V>::type;

    // The Read inside decltype is not evaluated, so the getter runs once.
    static Int64 GetOrdinal(const TPropAccess *a, TObject *o) {
        return ToOrd<std::decay_t<decltype(Read(a, o))>>(Read(a, o));
    }
    // Converts to the setter's own type, which may differ from the getter's. Nothing is range
    // checked here: 300 for a Byte setter arrives as 44, so callers check first, as SetPropValue
    // does through Ranged.
    static void SetOrdinal(const TPropAccess *a, TObject *o, Int64 v) { Write(a, o, FromOrd<SV>(v)); }
    static Extended GetFloating(const TPropAccess *a, TObject *o) { return Extended(Read(a, o)); }
    static void SetFloating(const TPropAccess *a, TObject *o, Extended v) { Write(a, o, static_cast<SV>(v)); }
    static QString GetString(const TPropAccess *a, TObject *o) { return Read(a, o); }
    static void SetString(const TPropAccess *a, TObject *o, const QString &v) { Write(a, o, v); }
    // The getter may return a pointer to const; the slot's signature has no const, so it is
    // removed after the upcast.
    static TObject *GetObject(const TPropAccess *a, TObject *o) {
        return const_cast<TObject *>(static_cast<const TObject *>(Read(a, o)));
    }
    static void SetObject(const TPropAccess *a, TObject *o, TObject *v) {
        using T = std::remove_pointer_t<SV>;
        // Null needs its own path. dynamic_cast of null gives null, which the test below would
        // treat as a wrong class and ignore, so the property could never be cleared.
        if (v == nullptr) {
            Write(a, o, static_cast<SV>(nullptr));
            return;
        }
        // An object of another class is ignored, as the class library does.
        if (auto *typed = dynamic_cast<T *>(v))
            Write(a, o, typed);
    }
    static IInterface *GetInterface(const TPropAccess *a, TObject *o) {
        return const_cast<IInterface *>(static_cast<const IInterface *>(Read(a, o)));
    }
    static void SetInterface(const TPropAccess *a, TObject *o, IInterface *v) {
        using T = std::remove_pointer_t<SV>;
        // Same rule as SetObject: null clears the property, and an interface that cannot be cast
        // to the setter's type leaves it unchanged.
        if (v == nullptr) {
            Write(a, o, static_cast<SV>(nullptr));
            return;
        }
        if (auto *typed = dynamic_cast<T *>(v))
            Write(a, o, typed);
    }
    static TMethod GetMethod(const TPropAccess *a, TObject *o) { return Read(a, o).Method(); }
    static void SetMethod(const TPropAccess *a, TObject *o, const TMethod &m) {
        // A field is updated in place. A setter function needs a whole event object, so a
        // temporary one is filled from the method pair and passed on.
        if constexpr (std::is_member_object_pointer_v<S>) {
            (static_cast<C *>(o)->*(Self(a)->Set)).SetMethod(m);
        } else {
            SV e;
            e.SetMethod(m);
            Write(a, o, e);
        }
    }
    // The untyped pointer must address a V, and the one in SetVariant an SV. GetVariantProp and
    // SetVariantProp pass a Variant, so a property that lands in this branch has to be of that
    // type.
    static void GetVariant(const TPropAccess *a, TObject *o, void *out) { *static_cast<V *>(out) = Read(a, o); }
    static void SetVariant(const TPropAccess *a, TObject *o, const void *in) {
        Write(a, o, *static_cast<const SV *>(in));
    }
};

} // namespace qv_rtti

// Further attributes of a property just added: P.Int(...).Stored(&TX::IsLeftStored).
template <class C> class TPropDef {
public:
    // Both pointers are borrowed from the property table. Each attribute method returns *this, so
    // calls can be chained after the property is added.
    TPropDef(TPropInfo *Info, qv_rtti::AccessC<C> *Access) : FInfo(Info), FAccess(Access) {}
    // The default is kept as an Integer, so only the low 32 bits of Value survive.
    TPropDef &Default(Int64 Value) {
        FInfo->Default = Integer(Value);
        return *this;
    }
    template <class E> TPropDef &Default(TSet<E> Value) { return Default(Int64(Value.Bits())); }
    TPropDef &NoDefault() {
        // The :: is required, because inside this class the plain name means the method and not
        // the constant.
        FInfo->Default = ::NoDefault;
        return *this;
    }
    TPropDef &Index(Integer Value) {
        FInfo->Index = Value;
        return *this;
    }
    // Clears the predicate set by an earlier Stored(&C::Pred), so that the constant decides.
    TPropDef &Stored(bool Value) {
        FInfo->StoredConst = Value;
        FInfo->StoredProc = nullptr;
        FAccess->Stored = nullptr;
        return *this;
    }
    // A predicate of an ancestor B converts implicitly to a member pointer of C, so inherited
    // predicates work. StoredProc receives the access block itself, which CallStored later gets
    // back as its argument.
    template <class B> TPropDef &Stored(bool (B::*Pred)() const) {
        static_assert(std::is_base_of_v<B, C>, "the predicate is a member of the class or an ancestor");
        FAccess->StoredPred = Pred;
        FAccess->Stored = &qv_rtti::AccessC<C>::CallStored;
        FInfo->StoredProc = FAccess;
        return *this;
    }
    PPropInfo Info() const { return FInfo; }

private:
    TPropInfo *FInfo;
    qv_rtti::AccessC<C> *FAccess;
};

template <class C> class TPublisher : public TPublisherBase {
public:
    using TPublisherBase::TPublisherBase;

    // Any property with an explicit type.
    template <class G, class S> TPropDef<C> Prop(const char *Name, PTypeInfo Type, G Getter, S Setter) {
        auto access = std::make_unique<qv_rtti::Access<C, G, S>>(Getter, Setter);
        // Taken before the move, which leaves access empty. The pointer stays usable because the
        // table now holds the block.
        auto *raw = access.get();
        TPropInfo *info = AddProp(Name, Type, std::move(access));
        return TPropDef<C>(info, raw);
    }
    template <class G, class S> TPropDef<C> Int(const char *Name, G Getter, S Setter, Int64 Default = NoDefault) {
        return Prop(Name, TypeInfo_Integer(), Getter, Setter).Default(Default);
    }
    // An ordinal of a named type (TColor, TCursor, Byte, Int64, Char...).
    template <class G, class S, class D = Int64>
    TPropDef<C> Ord(const char *Name, PTypeInfo Type, G Getter, S Setter, D Default = D(NoDefault)) {
        // D lets the default be written as a number, an enumerator or a character; ToOrd brings
        // them to one form. Without a default the NoDefault marker passes through the same
        // conversion.
        return Prop(Name, Type, Getter, Setter).Default(qv_rtti::ToOrd(Default));
    }
    template <class G, class S> TPropDef<C> Bool(const char *Name, G Getter, S Setter, Int64 Default = NoDefault) {
        return Prop(Name, TypeInfo_Boolean(), Getter, Setter).Default(Default);
    }
    // Enumerations and sets: the type comes from the value type of the getter/setter.
    template <class G, class S, class D = Int64>
    TPropDef<C> Enum(const char *Name, G Getter, S Setter, D Default = D(NoDefault)) {
        using V = typename qv_rtti::PropValue<C, G, S>::type;
        return Prop(Name, TypeInfoOf<V>(), Getter, Setter).Default(qv_rtti::ToOrd(Default));
    }
    template <class G, class S, class D = Int64>
    TPropDef<C> Set(const char *Name, G Getter, S Setter, D Default = D(NoDefault)) {
        using V = typename qv_rtti::PropValue<C, G, S>::type;
        // A set default is recorded as its bit mask, so it can be compared with the ordinal the
        // getter yields.
        return Prop(Name, TypeInfoOf<V>(), Getter, Setter).Default(qv_rtti::ToOrd(Default));
    }
    template <class G, class S>
    TPropDef<C> Str(const char *Name, G Getter, S Setter, PTypeInfo Type = TypeInfo_String()) {
        return Prop(Name, Type, Getter, Setter);
    }
    template <class G, class S>
    TPropDef<C> Float(const char *Name, G Getter, S Setter, PTypeInfo Type = TypeInfo_Double()) {
        return Prop(Name, Type, Getter, Setter);
    }
    template <class G, class S> TPropDef<C> Object(const char *Name, G Getter, S Setter) {
        using V = typename qv_rtti::PropValue<C, G, S>::type;
        return Prop(Name, TypeInfoOf<V>(), Getter, Setter);
    }
    // An event kept in a data member (read and written directly).
    template <class E, class B> TPropDef<C> Event(const char *Name, E B::*Field) {
        // The same member pointer serves as getter and setter, so SetMethod writes straight into
        // the field and no setter code runs.
        return Prop(Name, TypeInfoOf<E>(), Field, Field);
    }
    template <class G, class S> TPropDef<C> Event(const char *Name, G Getter, S Setter) {
        using V = typename qv_rtti::PropValue<C, G, S>::type;
        return Prop(Name, TypeInfoOf<V>(), Getter, Setter);
    }
    template <class G, class S>
    TPropDef<C> Var(const char *Name, G Getter, S Setter, PTypeInfo Type = TypeInfo_Variant()) {
        return Prop(Name, Type, Getter, Setter);
    }
    template <class G, class S> TPropDef<C> Intf(const char *Name, PTypeInfo Type, G Getter, S Setter) {
        return Prop(Name, Type, Getter, Setter);
    }
};
