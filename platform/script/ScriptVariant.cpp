/*
 * Converts script values to Variants and back, one value or a whole argument list at a time. Both
 * directions choose by the type tag and call themselves for array elements, so nested arrays are
 * converted level by level. A round trip can change the type: a date or currency comes back as a
 * plain double, and a set as an integer.
 */
#include "platform/script/ScriptVariant.h"

#include "platform/script/ScriptObjects.h"

Variant fsToVariant(const TfsValue &V) {
    switch (V.Type()) {
    case TfsVarType::Empty: return Variant();
    case TfsVarType::Null: return Null();
    case TfsVarType::Bool: return Variant(V.AsBoolean());
    case TfsVarType::Int: {
        const Int64 i = V.IntData();
        // 5 travels as an int, while 3000000000 exceeds INT32_MAX and needs the 64-bit form.
        if (i >= INT32_MIN && i <= INT32_MAX)
            return Variant(static_cast<int>(i));
        return Variant(static_cast<long long>(i));
    }
    case TfsVarType::Float: return Variant(V.FloatData());
    case TfsVarType::String: return Variant(V.StrData());
    case TfsVarType::Object: {
        TfsClassVariable *cls = V.ObjectClass();
        // This test must come before the cast below, which is valid only for a real TObject.
        if (cls && cls->IsExceptionClass) // not an object of the class library: its reference as an integer
            return Variant(static_cast<long long>(reinterpret_cast<intptr_t>(V.PtrData())));
        return Variant(static_cast<TObject *>(V.PtrData()));
    }
    case TfsVarType::Array: {
        TfsArrayData *d = V.ArrayData();
        // Items() unpacks a packed integer array for good, so converting an array also changes how
        // the original is stored. With no elements, the high bound below becomes Low - 1.
        const Int64 n = static_cast<Int64>(d->Items().size());
        Variant a = VarArrayCreate({static_cast<Integer>(d->Low), static_cast<Integer>(d->Low + n - 1)}, varVariant);
        for (Int64 i = 0; i < n; ++i)
            a.SetElement({static_cast<Integer>(d->Low + i)}, fsToVariant(d->Items()[static_cast<size_t>(i)]));
        return a;
    }
    case TfsVarType::Set: {
        // A set travels as the integer of its member bits (members below 32).
        Int64 bits = 0;
        // The set {1, 4} gives 2 + 16 = 18.
        for (int i = 0; i < 32; ++i)
            if (V.SetData()->Bits.test(static_cast<size_t>(i)))
                bits |= Int64(1) << i;
        return Variant(static_cast<int>(bits));
    }
    case TfsVarType::Ref: return fsToVariant(*V.RefTarget());
    case TfsVarType::Dispatch: return Variant(static_cast<TfsDispatchData *>(V.HeapData())->Obj);
    }
    return Variant();
}

TfsValue fsFromVariant(const Variant &V) {
    const TVarType t = V.Type();
    if (t == varEmpty)
        return TfsValue();
    if (t == varNull)
        return TfsValue::Null();
    if (V.IsArray()) {
        auto d = std::make_shared<TfsArrayData>();
        const Integer lo = VarArrayLowBound(V, 1), hi = VarArrayHighBound(V, 1);
        d->Low = lo;
        // Bounds 3 to 5 give Low = 3 and three elements stored from position 0. If hi is below lo,
        // the loop does not run and the array stays empty with its low bound kept.
        for (Integer i = lo; i <= hi; ++i)
            d->Items().push_back(fsFromVariant(V.GetElement({i})));
        return TfsValue::Array(std::move(d));
    }
    switch (t) {
    case varBoolean: return TfsValue(V.AsBoolean());
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate: return TfsValue(V.AsDouble());
    case varString:
    case varOleStr: return TfsValue(V.AsString());
    case varObject: return fsObjectValue(V.AsObject());
    case varDispatch: {
        auto d = std::make_shared<TfsDispatchData>();
        d->Obj = V.AsDispatch();
        // An empty automation reference becomes a nil object, so a Dispatch value made here always
        // holds an object.
        if (!d->Obj)
            return TfsValue::Object(nullptr);
        return TfsValue::Dispatch(std::move(d));
    }
    default:
        // Remaining ordinal types widen to a 64-bit integer; whatever is left is carried as text.
        if (V.IsOrdinal())
            return TfsValue(V.AsInt64());
        return TfsValue(V.AsString());
    }
}

// Order and count are kept, so positions in the argument list still match.
std::vector<TfsValue> fsFromVariants(const TVarArgs &Args) {
    std::vector<TfsValue> r;
    r.reserve(Args.size());
    for (const Variant &v : Args)
        r.push_back(fsFromVariant(v));
    return r;
}

TVarArgs fsToVariants(const std::vector<TfsValue> &Values) {
    TVarArgs r;
    r.reserve(Values.size());
    for (const TfsValue &v : Values)
        r.push_back(fsToVariant(v));
    return r;
}
