// Office objects as automation objects, and the conversion of values between Variants and UNO.
#include "platform/office/UnoBridge.h"

#include <com/sun/star/beans/XMaterialHolder.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/reflection/InvocationTargetException.hpp>
#include <com/sun/star/script/CannotConvertException.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <typelib/typedescription.hxx>
#include <uno/sequence2.h>

#include <limits>

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::TypeClass;

namespace office::detail {

namespace {

// One dimension of a variant array, from Dim on; Prefix holds the indices of the dimensions before.
Any ArrayToAny(const Variant &V, Integer Dim, Integer DimCount, std::vector<Integer> &Prefix) {
    // For a 2 x 3 array the first call builds a sequence of two values, each holding a sequence of
    // three: every dimension but the last recurses with Dim + 1, and only the last one reads
    // elements.
    const Integer lo = VarArrayLowBound(V, Dim), hi = VarArrayHighBound(V, Dim);
    // Bounds need not start at 0: 1..3 gives three places, and index 1 lands in out[0]. An empty
    // dimension has hi = lo - 1, so the sequence is empty and the loop does not run.
    Sequence<Any> seq(hi >= lo ? hi - lo + 1 : 0);
    Any *out = seq.getArray();
    for (Integer i = lo; i <= hi; ++i) {
        Prefix.push_back(i);
        out[i - lo] = Dim == DimCount ? ToAny(V.GetElement(Prefix)) : ArrayToAny(V, Dim + 1, DimCount, Prefix);
        // The index comes off again so that the next turn and the caller's own loop find only the
        // dimensions before theirs in Prefix; otherwise GetElement would get too many indices.
        Prefix.pop_back();
    }
    return Any(seq);
}

// Reads a sequence whose element type is known only at run time: the type description gives the
// element size, each element is wrapped in an Any by address and type, and FromAny converts it,
// coming back here for nested sequences.
Variant SequenceToVariant(const Any &A) {
    typelib_TypeDescription *seqType = nullptr;
    TYPELIB_DANGER_GET(&seqType, A.getValueTypeRef());
    typelib_TypeDescriptionReference *elemRef = reinterpret_cast<typelib_IndirectTypeDescription *>(seqType)->pType;
    typelib_TypeDescription *elemType = nullptr;
    TYPELIB_DANGER_GET(&elemType, elemRef);
    const sal_Int32 size = elemType->nSize;
    // An Any that holds a sequence stores the pointer to it, so getValue() gives the address of
    // that pointer and one more dereference is needed.
    const uno_Sequence *seq = *static_cast<uno_Sequence *const *>(A.getValue());
    // An empty sequence asks for the bounds 0..-1, which leaves no element to set.
    Variant r = VarArrayCreate({0, seq->nElements - 1}, varVariant);
    // Elements lie size bytes apart: in a sequence of 32-bit integers element 2 starts at byte 8.
    // The product is taken in size_t so that a long sequence does not overflow sal_Int32.
    for (sal_Int32 i = 0; i < seq->nElements; ++i)
        r.SetElement({i}, FromAny(Any(seq->elements + std::size_t(i) * std::size_t(size), elemRef)));
    TYPELIB_DANGER_RELEASE(elemType);
    TYPELIB_DANGER_RELEASE(seqType);
    return r;
}

QString ExceptionText(const css::uno::Exception &E, const QString &TypeName) {
    const QString message = FromUno(E.Message);
    return message.isEmpty() ? TypeName : TypeName + QStringLiteral(": ") + message;
}

} // namespace

// Chooses the UNO type by what the Variant holds, not by what the receiving parameter wants. Null
// and Empty both turn into void, so a Null that comes back through FromAny is Empty.
Any ToAny(const Variant &V) {
    if (V.IsArray()) {
        std::vector<Integer> prefix;
        return ArrayToAny(V, 1, VarArrayDimCount(V), prefix);
    }
    switch (V.Type()) {
    case varEmpty:
    case varNull:
        return Any();
    case varBoolean:
        return Any(bool(V.AsBoolean()));
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
        // These types all fit a signed 32-bit integer, varWord with its 65535 included, so the
        // cast loses nothing.
        return Any(sal_Int32(V.AsInteger()));
    case varLongWord:
    case varInt64: {
        const Int64 i = V.AsInt64();
        if (i >= std::numeric_limits<sal_Int32>::min() && i <= std::numeric_limits<sal_Int32>::max())
            return Any(sal_Int32(i));
        // The office's invocation takes a 64-bit integer as fit for a double parameter and then fails to pass it;
        // wide integers a double holds exactly go as doubles (converted back where an integer is wanted).
        constexpr Int64 exact = Int64(1) << 53;
        // 3000000000 is past the 32-bit range but within 2^53, so it goes as a double; 2^53 + 1 =
        // 9007199254740993 has no exact double and goes as a 64-bit integer.
        if (i >= -exact && i <= exact)
            return Any(double(i));
        return Any(sal_Int64(i));
    }
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
        return Any(V.AsDouble());
    case varString:
    case varOleStr:
        return Any(ToUno(V.AsString()));
    case varDispatch: {
        // The local pointer keeps the object alive while its material is fetched. Nil becomes a
        // null interface, the reverse of what FromAny does; an automation object that is not a
        // TUnoObject leaves by the break and raises below.
        const IDispatchPtr d = V.AsDispatch();
        if (!d)
            return Any(Reference<css::uno::XInterface>());
        if (auto *o = dynamic_cast<TUnoObject *>(d.get()))
            return o->Material();
        break;
    }
    default:
        break;
    }
    throw EOfficeError(QStringLiteral("Значение типа %1 нельзя передать в OpenOffice").arg(V.Type()));
}

// The type class tells what getValue() points at, so each cast must match its case exactly; a
// wrong pair would read foreign bytes.
Variant FromAny(const Any &A) {
    switch (A.getValueTypeClass()) {
    case TypeClass::TypeClass_VOID:
        return Variant();
    case TypeClass::TypeClass_BOOLEAN:
        return Variant(bool(*static_cast<const sal_Bool *>(A.getValue())));
    case TypeClass::TypeClass_BYTE:
        return Variant(static_cast<signed char>(*static_cast<const sal_Int8 *>(A.getValue())));
    case TypeClass::TypeClass_SHORT:
        return Variant(short(*static_cast<const sal_Int16 *>(A.getValue())));
    case TypeClass::TypeClass_UNSIGNED_SHORT:
        return Variant(static_cast<unsigned short>(*static_cast<const sal_uInt16 *>(A.getValue())));
    case TypeClass::TypeClass_LONG:
        return Variant(int(*static_cast<const sal_Int32 *>(A.getValue())));
    case TypeClass::TypeClass_UNSIGNED_LONG:
        return Variant(static_cast<unsigned int>(*static_cast<const sal_uInt32 *>(A.getValue())));
    case TypeClass::TypeClass_HYPER:
        return Variant(static_cast<long long>(*static_cast<const sal_Int64 *>(A.getValue())));
    case TypeClass::TypeClass_UNSIGNED_HYPER:
        return Variant(static_cast<unsigned long long>(*static_cast<const sal_uInt64 *>(A.getValue())));
    case TypeClass::TypeClass_FLOAT:
        return Variant(*static_cast<const float *>(A.getValue()));
    case TypeClass::TypeClass_DOUBLE:
        return Variant(*static_cast<const double *>(A.getValue()));
    case TypeClass::TypeClass_CHAR:
        return Variant(QChar(char16_t(*static_cast<const sal_Unicode *>(A.getValue()))));
    case TypeClass::TypeClass_STRING:
        return Variant(FromUno(*static_cast<const rtl::OUString *>(A.getValue())));
    case TypeClass::TypeClass_TYPE:
        return Variant(FromUno(static_cast<const css::uno::Type *>(A.getValue())->getTypeName()));
    case TypeClass::TypeClass_ENUM:
        // UNO keeps an enum as a 32-bit integer. Its type is dropped here, so when the value is
        // passed back ToAny sends a plain integer.
        return Variant(int(*static_cast<const sal_Int32 *>(A.getValue())));
    case TypeClass::TypeClass_SEQUENCE:
        return SequenceToVariant(A);
    case TypeClass::TypeClass_STRUCT:
    case TypeClass::TypeClass_EXCEPTION:
        // The object works on a copy of the struct: setting a field in it does not change the
        // office object the struct was read from until the struct is assigned back there.
        return Variant(IDispatchPtr(std::make_shared<TUnoObject>(A)));
    case TypeClass::TypeClass_INTERFACE: {
        const auto *ref = static_cast<const Reference<css::uno::XInterface> *>(A.getValue());
        // An Any of an interface type may hold a null reference; a nil object is returned for it
        // and no invocation is made.
        if (!ref->is())
            return Variant(IDispatchPtr());
        return Variant(IDispatchPtr(std::make_shared<TUnoObject>(A)));
    }
    default:
        break;
    }
    throw EOfficeError(QStringLiteral("Значение OpenOffice типа %1 не имеет представления в сценарии")
                           .arg(FromUno(A.getValueTypeName())));
}

// Call it only from a catch block: the bare throw below raises the exception being handled once
// more, and with none in hand the program terminates. The handlers then sort it by type and throw
// EOfficeError instead.
void RaiseCurrentUno(const QString &Where) {
    // UNO exceptions carry no run-time type; the kinds worth naming are told apart by their handlers.
    auto raise = [&](const css::uno::Exception &E, const css::uno::Type &T) {
        throw EOfficeError(Where + QStringLiteral(": ") + ExceptionText(E, FromUno(T.getTypeName())));
    };
    // Handlers go from narrow to wide. DisposedException derives from RuntimeException, and that
    // from Exception; a wider handler placed first would catch the narrower kinds and report a
    // less exact type name.
    try {
        throw;
    } catch (const css::reflection::InvocationTargetException &e) {
        // A failing call arrives wrapped; what the office raised is inside.
        css::uno::Exception inner;
        // Extraction into the base type keeps the message but loses the concrete type, so the type
        // name is taken from the Any. If no exception is inside, the wrapper itself is reported.
        if (e.TargetException >>= inner)
            throw EOfficeError(Where + QStringLiteral(": ") +
                               ExceptionText(inner, FromUno(e.TargetException.getValueTypeName())));
        raise(e, cppu::UnoType<css::reflection::InvocationTargetException>::get());
    } catch (const css::script::CannotConvertException &e) {
        raise(e, cppu::UnoType<css::script::CannotConvertException>::get());
    } catch (const css::lang::IllegalArgumentException &e) {
        raise(e, cppu::UnoType<css::lang::IllegalArgumentException>::get());
    } catch (const css::lang::DisposedException &e) {
        raise(e, cppu::UnoType<css::lang::DisposedException>::get());
    } catch (const css::uno::RuntimeException &e) {
        raise(e, cppu::UnoType<css::uno::RuntimeException>::get());
    } catch (const css::uno::Exception &e) {
        raise(e, cppu::UnoType<css::uno::Exception>::get());
    }
    // Each handler above has already thrown; this line keeps the function from returning, as its
    // [[noreturn]] promises.
    throw EOfficeError(Where);
}

// ---------------------------------------------------------------------------------------------------------------

TUnoObject::TUnoObject(const Any &Material) : FMaterial(Material) {
    FIsStruct = Material.getValueTypeClass() != TypeClass::TypeClass_INTERFACE;
    try {
        // CreateInvocation also fills FGeneration, which CheckAlive compares later. The query
        // after it does not throw when the invocation lacks XExactName: FExact stays empty and
        // ExactName passes names on as given.
        FInvocation = CreateInvocation(Material, FGeneration);
        FExact.set(FInvocation, css::uno::UNO_QUERY);
    } catch (const css::uno::Exception &) {
        RaiseCurrentUno(FromUno(Material.getValueTypeName()));
    }
}

QString TUnoObject::Name() const {
    return FromUno(FMaterial.getValueTypeName());
}

// The generation changes with every start and stop, so an object from an earlier office stays dead
// even when a new one runs. Each call checks this before it touches FInvocation.
void TUnoObject::CheckAlive(const QString &Member) const {
    if (FGeneration != CurrentGeneration())
        throw EOfficeError(QStringLiteral("%1: OpenOffice, которому принадлежит объект, уже закрыт").arg(Member));
}

rtl::OUString TUnoObject::ExactName(const QString &Name) const {
    // Automation names ignore letter case; the office's exact name is asked for.
    const rtl::OUString name = ToUno(Name);
    if (FExact.is()) {
        const rtl::OUString exact = FExact->getExactName(name);
        if (!exact.isEmpty())
            return exact;
    }
    // With no match the caller's spelling goes on, and the hasMethod or hasProperty test that
    // follows decides whether the member exists.
    return name;
}

Sequence<Any> TUnoObject::Arguments(const TVarArgs &Args) const {
    Sequence<Any> r(static_cast<sal_Int32>(Args.size()));
    Any *out = r.getArray();
    for (std::size_t i = 0; i < Args.size(); ++i)
        out[i] = ToAny(Args[i]);
    return r;
}

// Looks for a method first, then for a property when there are no arguments, and only then for
// Bridge_GetStruct, so a member of that name in the office object itself would win. An
// EOfficeError from converting arguments is no UNO exception and passes the handler unchanged.
Variant TUnoObject::Invoke(const QString &Name, const TVarArgs &Args) {
    CheckAlive(Name);
    try {
        const rtl::OUString name = ExactName(Name);
        if (FInvocation->hasMethod(name)) {
            // UNO hands back changed out parameters in these two; only the return value goes to
            // the caller.
            Sequence<sal_Int16> outIndex;
            Sequence<Any> outValues;
            return FromAny(FInvocation->invoke(name, Arguments(Args), outIndex, outValues));
        }
        if (Args.empty() && FInvocation->hasProperty(name))
            return FromAny(FInvocation->getValue(name));
    } catch (const css::uno::Exception &) {
        RaiseCurrentUno(Name);
    }
    // Automation clients make a struct by its type name through any office object.
    if (Name.compare(QLatin1String("Bridge_GetStruct"), Qt::CaseInsensitive) == 0 && Args.size() == 1)
        return FromAny(NewStruct(Args[0].AsString()));
    throw EOfficeError(QStringLiteral("Объект OpenOffice не имеет метода %1").arg(Name));
}

// The order is the reverse of Invoke: a property wins over a method of the same name. With
// arguments the property is skipped and only a method can answer, so Cells(1) style reads become
// calls.
Variant TUnoObject::GetProperty(const QString &Name, const TVarArgs &Args) {
    CheckAlive(Name);
    try {
        const rtl::OUString name = ExactName(Name);
        if (Args.empty() && FInvocation->hasProperty(name))
            return FromAny(FInvocation->getValue(name));
        // A method named without brackets is called, as automation servers answer it.
        if (FInvocation->hasMethod(name)) {
            Sequence<sal_Int16> outIndex;
            Sequence<Any> outValues;
            return FromAny(FInvocation->invoke(name, Arguments(Args), outIndex, outValues));
        }
    } catch (const css::uno::Exception &) {
        RaiseCurrentUno(Name);
    }
    throw EOfficeError(QStringLiteral("Объект OpenOffice не имеет свойства %1").arg(Name));
}

void TUnoObject::SetProperty(const QString &Name, const TVarArgs &Args, const Variant &Value) {
    CheckAlive(Name);
    if (!Args.empty())
        throw EOfficeError(QStringLiteral("Свойство %1 объекта OpenOffice не индексируется").arg(Name));
    try {
        const rtl::OUString name = ExactName(Name);
        if (FInvocation->hasProperty(name)) {
            // For a struct this changes the copy inside the invocation and not FMaterial, which is
            // why Material() asks the invocation for the current state.
            FInvocation->setValue(name, ToAny(Value));
            return;
        }
    } catch (const css::uno::Exception &) {
        RaiseCurrentUno(Name);
    }
    throw EOfficeError(QStringLiteral("Объект OpenOffice не имеет свойства %1").arg(Name));
}

// ToAny calls this when the object is passed as an argument or assigned. An interface goes as it
// was received, since it refers to the live object; FMaterial of a struct still has the fields it
// was created with.
Any TUnoObject::Material() const {
    CheckAlive(Name());
    if (!FIsStruct)
        return FMaterial;
    // The invocation works on its own copy of the struct.
    try {
        const Reference<css::beans::XMaterialHolder> holder(FInvocation, css::uno::UNO_QUERY);
        if (holder.is())
            return holder->getMaterial();
    } catch (const css::uno::Exception &) {
        RaiseCurrentUno(Name());
    }
    return FMaterial;
}

} // namespace office::detail
