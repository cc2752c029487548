/*
 * Stores one value of changing type behind a type code and converts it on demand. Integers,
 * Booleans and scaled currency live in FV.i, floats and dates in FV.d, while strings, interface
 * pointers and array blocks are live C++ objects placed in the raw storage, so FType must match
 * the content whenever a variant is copied or released. The reading methods convert without
 * changing the variant, and VarAsType builds new variants from their results. Arrays share one
 * block between copies until one is written. Failed conversions raise EVariantError.
 */
#include "platform/rtl/Variants.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatUtils.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>

// Items is one flat list with the last dimension varying fastest, and its size must equal the
// product of all element counts in Bounds. Unless ElemType is varVariant, each stored item is
// converted to that type.
struct Variant::ArrayData {
    TVarType ElemType = varVariant;
    std::vector<TVarArrayBound> Bounds;
    std::vector<Variant> Items;
};

namespace {

[[noreturn]] void Overflow() {
    throw EVariantError(QStringLiteral("Variant overflow"));
}
[[noreturn]] void BadIndex() {
    throw EVariantError(QStringLiteral("Variant or safe array index out of bounds"));
}
[[noreturn]] void NotArray() {
    throw EVariantError(QStringLiteral("Variant is not an array"));
}

QString BaseTypeName(TVarType t) {
    switch (t) {
    case varEmpty:
        return QStringLiteral("Empty");
    case varNull:
        return QStringLiteral("Null");
    case varSmallint:
        return QStringLiteral("Smallint");
    case varInteger:
        return QStringLiteral("Integer");
    case varSingle:
        return QStringLiteral("Single");
    case varDouble:
        return QStringLiteral("Double");
    case varCurrency:
        return QStringLiteral("Currency");
    case varDate:
        return QStringLiteral("Date");
    case varOleStr:
        return QStringLiteral("OleStr");
    case varDispatch:
        return QStringLiteral("Dispatch");
    case varError:
        return QStringLiteral("Error");
    case varBoolean:
        return QStringLiteral("Boolean");
    case varVariant:
        return QStringLiteral("Variant");
    case varUnknown:
        return QStringLiteral("Unknown");
    case varShortInt:
        return QStringLiteral("ShortInt");
    case varByte:
        return QStringLiteral("Byte");
    case varWord:
        return QStringLiteral("Word");
    case varLongWord:
        return QStringLiteral("LongWord");
    case varInt64:
        return QStringLiteral("Int64");
    case varObject:
        return QStringLiteral("Object");
    case varString:
        return QStringLiteral("String");
    default:
        // An unknown code is shown as at least four hex digits, so an error message can still name
        // it.
        return QStringLiteral("$") + IntToHex(Integer(t), 4);
    }
}

// Lists the types whose FV.i is the number itself. Boolean and Currency also use FV.i but are left
// out, because their stored value needs converting first.
inline bool IsIntCode(TVarType t) {
    switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return true;
    default:
        return false;
    }
}

// Range of each integer type, for narrowing conversions.
bool IntFits(TVarType t, Int64 v) {
    switch (t) {
    case varSmallint:
        return v >= -32768 && v <= 32767;
    case varInteger:
        return v >= std::numeric_limits<Integer>::min() && v <= std::numeric_limits<Integer>::max();
    case varShortInt:
        return v >= -128 && v <= 127;
    case varByte:
        return v >= 0 && v <= 255;
    case varWord:
        return v >= 0 && v <= 65535;
    case varLongWord:
        return v >= 0 && v <= 0xFFFFFFFFll;
    // Int64 ends up here and needs no check, as the argument already has that range.
    default:
        return true;
    }
}

// Rounds by the current floating-point mode, by default halves to even: 2.5 gives 2 and 3.5 gives
// 4.
Int64 RoundToInt64(double d) {
    const double r = std::nearbyint(d);
    // The upper test uses >= because 2^63 is exact as a double while the largest Int64, one less,
    // is not. Casting a value outside the range would be undefined.
    if (!std::isfinite(r) || r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        Overflow();
    return static_cast<Int64>(r);
}

} // namespace

QString VarTypeAsText(TVarType Type) {
    QString r;
    // The flags become prefixes and are then stripped for the name lookup: varArray with
    // varInteger reads "Array Integer".
    if (Type & varArray)
        r += QStringLiteral("Array ");
    if (Type & varByRef)
        r += QStringLiteral("ByRef ");
    return r + BaseTypeName(Type & varTypeMask & ~varArray & ~varByRef);
}

bool Variant::IsOrdinal() const noexcept {
    return IsIntCode(FType) || FType == varBoolean;
}

Variant Variant::FromCurrency(Currency V) {
    // The amount is kept as a whole number of ten-thousandths: 1.5 becomes 15000. Digits beyond
    // the fourth decimal are rounded away here.
    const double scaled = std::nearbyint(V * 10000.0);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18)
        Overflow();
    // The Int64 constructor fills FV.i and sets its own type code, so the relabelling has to come
    // after it.
    Variant r(static_cast<Int64>(scaled));
    r.FType = varCurrency;
    return r;
}

// Expects storage that holds no live object, since placement new destroys nothing, and leaves
// FType for the caller to set. A string array's code differs from varString because of the flag,
// so it reaches the array branch. Copying an array only adds an owner to the shared block. Plain
// numbers and object pointers are copied as bytes.
void Variant::CopyFrom(const Variant &O) {
    if (O.FType == varString || O.FType == varOleStr)
        new (FRaw) QString(O.StringRef());
    else if (O.FType == varDispatch)
        new (FRaw) IDispatchPtr(*reinterpret_cast<const IDispatchPtr *>(O.FRaw));
    else if (O.FType & varArray)
        new (FRaw) std::shared_ptr<ArrayData>(O.ArrayRef());
    else
        std::memcpy(FRaw, O.FRaw, sizeof FRaw);
}

// Must run while FType still describes the storage. It does not reset FType, so the caller has to
// store a new value or type before another release, or the same object would be destroyed twice.
void Variant::Release() noexcept {
    if (FType == varString || FType == varOleStr)
        reinterpret_cast<QString *>(FRaw)->~QString();
    else if (FType == varDispatch)
        reinterpret_cast<IDispatchPtr *>(FRaw)->~IDispatchPtr();
    else if (FType & varArray)
        ArrayRef().~shared_ptr<ArrayData>();
}

void Variant::ConvertError(TVarType To) const {
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(VarTypeAsText(FType), VarTypeAsText(To)));
}

Int64 Variant::AsInt64() const {
    switch (FType) {
    case varEmpty:
        return 0;
    case varBoolean:
        return FV.i ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
        return RoundToInt64(FV.d);
    case varCurrency:
        return RoundToInt64(double(FV.i) / 10000.0);
    case varString:
    case varOleStr: {
        Int64 v;
        // Integer parsing comes first so that long whole numbers keep all their digits; going
        // through a double would lose some beyond 2^53. Text such as a decimal fraction then takes
        // the float path and is rounded.
        if (TryStrToInt64(StringRef(), v))
            return v;
        Extended d;
        if (TryStrToFloat(StringRef(), d))
            return RoundToInt64(d);
        ConvertError(varInt64);
    }
    default:
        // Null, objects, interfaces, error codes and arrays fail this test and raise.
        if (IsIntCode(FType))
            return FV.i;
        ConvertError(varInt64);
    }
}

Integer Variant::AsInteger() const {
    if (FType == varInteger)
        return static_cast<Integer>(FV.i);
    // Refused up front so that the message names Integer; AsInt64 would name Int64.
    if (FType == varNull || FType == varObject || FType == varDispatch || FType == varError || IsArray() ||
        FType == varUnknown)
        ConvertError(varInteger);
    try {
        const Int64 v = AsInt64();
        if (!IntFits(varInteger, v))
            Overflow();
        return static_cast<Integer>(v);
    } catch (const EVariantError &e) {
        // Text that is no number and text that is too large both report a failed conversion to
        // Integer. A Double of 3e9 keeps the overflow error instead.
        if (IsString())
            ConvertError(varInteger);
        throw;
    }
}

double Variant::AsDouble() const {
    switch (FType) {
    case varEmpty:
        return 0;
    case varBoolean:
        return FV.i ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
        return FV.d;
    case varCurrency:
        return double(FV.i) / 10000.0;
    case varString:
    case varOleStr: {
        Extended d;
        // Floating-point parsing goes first here, the reverse of AsInt64, since the result is a
        // double either way.
        if (TryStrToFloat(StringRef(), d))
            return d;
        Int64 v;
        if (TryStrToInt64(StringRef(), v)) // "$FF"
            return double(v);
        ConvertError(varDouble);
    }
    default:
        if (IsIntCode(FType))
            return double(FV.i);
        ConvertError(varDouble);
    }
}

Currency Variant::AsCurrency() const {
    if (FType == varCurrency)
        return double(FV.i) / 10000.0;
    try {
        // The detour through FromCurrency rounds to four decimals and checks the range. The inner
        // call ends at once, because its variant is already a Currency.
        return FromCurrency(AsDouble()).AsCurrency();
    } catch (const EVariantError &) {
        // Floats and dates can fail only by range, so their overflow error passes through. Other
        // types get a message naming Currency.
        if (FType != varSingle && FType != varDouble && FType != varDate)
            ConvertError(varCurrency);
        throw;
    }
}

TDateTime Variant::AsDateTime() const {
    if (FType == varDate || FType == varDouble || FType == varSingle)
        return FV.d;
    if (IsString()) {
        TDateTime t;
        // Text is read only as a date or time; there is no second try as a plain number of days.
        if (TryStrToDateTime(StringRef(), t))
            return t;
        ConvertError(varDate);
    }
    if (FType == varNull)
        ConvertError(varDate);
    try {
        // Numbers count as days, so the Integer 1 is 1899-12-31.
        return AsDouble();
    } catch (const EVariantError &) {
        ConvertError(varDate);
    }
}

bool Variant::AsBoolean() const {
    switch (FType) {
    case varEmpty:
        return false;
    case varBoolean:
        return FV.i != 0;
    case varSingle:
    case varDouble:
    case varDate:
        // Tested without rounding: 0.4 is True here although AsInt64 turns it into 0.
        return FV.d != 0;
    case varCurrency:
        return FV.i != 0;
    case varString:
    case varOleStr: {
        bool b;
        if (TryStrToBool(StringRef(), b))
            return b;
        ConvertError(varBoolean);
    }
    default:
        if (IsIntCode(FType))
            return FV.i != 0;
        ConvertError(varBoolean);
    }
}

QString Variant::AsString() const {
    switch (FType) {
    case varString:
    case varOleStr:
        return StringRef();
    case varEmpty:
        return QString();
    case varBoolean:
        return BoolToStr(FV.i != 0, true);
    case varSingle:
        // A single carries about seven significant digits. Printing the stored double in full
        // would show the noise of the narrower type, such as 0.1 with a long tail.
        return FloatToStrF(FV.d, ffGeneral, 7, 0);
    case varDouble:
        return FloatToStr(FV.d);
    case varCurrency:
        return CurrToStr(double(FV.i) / 10000.0);
    case varDate:
        // A time of day alone (no date part) reads as that time, not as a time on 30.12.1899.
        if (std::trunc(FV.d) == 0)
            return TimeToStr(FV.d);
        return DateTimeToStr(FV.d);
    default:
        if (IsIntCode(FType))
            return IntToStr(FV.i);
        // Null raises here; VarToStr and VarToStrDef are the ways to turn it into text.
        ConvertError(varString);
    }
}

// The pointer is handed out without ownership: Release never deletes the object, so its lifetime
// is the caller's concern.
TObject *Variant::AsObject() const {
    if (FType == varObject)
        return FV.o;
    if (FType == varEmpty || FType == varNull)
        return nullptr;
    ConvertError(varObject);
}

IDispatchPtr Variant::AsDispatch() const {
    if (FType == varDispatch)
        return *reinterpret_cast<const IDispatchPtr *>(FRaw);
    if (FType == varEmpty || FType == varNull)
        return nullptr;
    ConvertError(varDispatch);
}

// No conversion at all: even an Integer is refused.
Integer Variant::AsError() const {
    if (FType == varError)
        return static_cast<Integer>(FV.i);
    ConvertError(varError);
}

Variant VarAsType(const Variant &V, TVarType Type) {
    const TVarType from = V.Type();
    if (from == Type || Type == varVariant)
        return V;
    // An array passes only through the unchanged return above; its elements are not converted one
    // by one.
    if (V.IsArray() || (Type & varArray))
        V.ConvertError(Type);
    switch (Type) {
    case varEmpty:
        return Variant();
    case varNull:
        return Null();
    case varBoolean:
        return Variant(V.AsBoolean());
    case varSingle: {
        const double d = V.AsDouble();
        // A finite value too large for a float raises, while infinity and NaN pass through
        // unchanged.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            Overflow();
        return Variant(static_cast<float>(d));
    }
    case varDouble:
        return Variant(V.AsDouble());
    case varCurrency:
        return Variant::FromCurrency(V.AsCurrency());
    case varDate:
        return Variant::FromDateTime(V.AsDateTime());
    case varString:
    case varOleStr: {
        if (from == varNull)
            V.ConvertError(Type);
        Variant r(V.AsString());
        // Both string types keep a QString in the storage, so changing the code is enough and
        // Release still destroys it properly.
        r.FType = Type;
        return r;
    }
    case varObject:
        return Variant(V.AsObject());
    case varDispatch:
        return Variant(V.AsDispatch());
    default:
        if (IsIntCode(Type)) {
            // Checked here so the message names the requested type; AsInt64 would report Int64.
            if (from == varNull)
                V.ConvertError(Type);
            Int64 v;
            try {
                v = V.AsInt64();
            } catch (const EVariantError &) {
                if (V.IsString())
                    V.ConvertError(Type);
                throw;
            }
            // Values out of range raise instead of being cut: 300 does not become the Byte 44.
            if (!IntFits(Type, v))
                Overflow();
            Variant r(v);
            r.FType = Type;
            return r;
        }
        V.ConvertError(Type);
    }
}

QString VarToStr(const Variant &V) {
    return V.IsNull() ? QString() : V.AsString();
}
QString VarToStrDef(const Variant &V, const QString &Default) {
    return V.IsNull() ? Default : V.AsString();
}

// ---- arrays

Variant VarArrayCreate(const std::vector<Integer> &Bounds, TVarType ElementType) {
    // Bounds come as low and high pairs, both inclusive: {0, 2, 1, 4} makes 3 by 4, or 12
    // elements.
    if (Bounds.empty() || Bounds.size() % 2 != 0 || (ElementType & (varArray | varByRef)) || ElementType == varEmpty ||
        ElementType == varNull)
        throw EVariantError(QStringLiteral("Error creating variant or safe array"));
    auto data = std::make_shared<Variant::ArrayData>();
    data->ElemType = ElementType;
    std::size_t total = 1;
    for (std::size_t i = 0; i < Bounds.size(); i += 2) {
        // Worked out in 64 bits so that extreme bounds cannot overflow. A high bound one below the
        // low one gives an empty dimension, which is allowed; anything lower raises.
        const Int64 count = Int64(Bounds[i + 1]) - Bounds[i] + 1;
        if (count < 0 || count > 0x7FFFFFFF)
            throw EVariantError(QStringLiteral("Error creating variant or safe array"));
        data->Bounds.push_back({Bounds[i], Integer(count)});
        total *= std::size_t(count);
        // Testing after each factor keeps the running total small enough that, with a 64-bit
        // size_t, the next multiplication cannot wrap.
        if (total > 0x10000000)
            throw EVariantError(QStringLiteral("Error creating variant or safe array"));
    }
    // Elements of varVariant start Empty; numeric ones start as 0 already converted to the element
    // type.
    const Variant zero = ElementType == varVariant ? Variant() : VarAsType(Variant(0), ElementType);
    data->Items.assign(total, zero);
    Variant r;
    r.FType = varArray | ElementType;
    // A fresh variant is Empty and holds no live object, so the pointer can be placed without a
    // release.
    new (r.FRaw) std::shared_ptr<Variant::ArrayData>(std::move(data));
    return r;
}

Variant VarArrayOf(const TVarArgs &Values) {
    // An empty list gives the bounds 0 and -1, an array of no elements.
    Variant r = VarArrayCreate({0, Integer(Values.size()) - 1}, varVariant);
    for (std::size_t i = 0; i < Values.size(); ++i)
        r.SetElement({Integer(i)}, Values[i]);
    return r;
}

Integer VarArrayDimCount(const Variant &A) {
    return A.IsArray() ? Integer(A.ArrayRef()->Bounds.size()) : 0;
}

Integer VarArrayLowBound(const Variant &A, Integer Dim) {
    if (!A.IsArray())
        NotArray();
    const auto &b = A.ArrayRef()->Bounds;
    // Dimensions count from 1, so a two-dimensional array accepts 1 and 2.
    if (Dim < 1 || Dim > Integer(b.size()))
        BadIndex();
    return b[Dim - 1].LowBound;
}

Integer VarArrayHighBound(const Variant &A, Integer Dim) {
    if (!A.IsArray())
        NotArray();
    const auto &b = A.ArrayRef()->Bounds;
    if (Dim < 1 || Dim > Integer(b.size()))
        BadIndex();
    // An empty dimension yields one less than its low bound, so a loop from low to high runs no
    // times.
    return b[Dim - 1].LowBound + b[Dim - 1].ElementCount - 1;
}

// Makes this variant the sole owner before a write, copying the block when others share it, so a
// change never shows in their copies. Every write must go through here. References taken earlier
// may still point at the old block.
Variant::ArrayData &Variant::MutableArray() {
    std::shared_ptr<ArrayData> &p = ArrayRef();
    if (p.use_count() > 1)
        p = std::make_shared<ArrayData>(*p);
    return *p;
}

void VarArrayRedim(Variant &A, Integer HighBound) {
    if (!A.IsArray())
        NotArray();
    Variant::ArrayData &d = A.MutableArray();
    TVarArrayBound &last = d.Bounds.back();
    // Only the last dimension changes size, and its low bound stays. One below the low bound
    // empties it.
    const Int64 newCount = Int64(HighBound) - last.LowBound + 1;
    if (newCount < 0)
        throw EVariantError(QStringLiteral("Error creating variant or safe array"));
    const std::size_t oldCount = std::size_t(last.ElementCount);
    // The number of rows is the product of all other dimensions, and 1 for a one-dimensional
    // array.
    std::size_t rows = 1;
    for (std::size_t i = 0; i + 1 < d.Bounds.size(); ++i)
        rows *= std::size_t(d.Bounds[i].ElementCount);
    const Variant zero = d.ElemType == varVariant ? Variant() : VarAsType(Variant(0), d.ElemType);
    std::vector<Variant> items(rows * std::size_t(newCount), zero);
    const std::size_t keep = std::min<std::size_t>(oldCount, std::size_t(newCount));
    // A new row length shifts every later row, so elements move one by one. Growing 2 by 3 to 2 by
    // 4 takes the first element of row 1 from position 3 to 4, and new cells keep the zero value.
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < keep; ++c)
            items[r * std::size_t(newCount) + c] = std::move(d.Items[r * oldCount + c]);
    d.Items = std::move(items);
    last.ElementCount = Integer(newCount);
}

std::size_t Variant::FlatIndex(const Integer *Indices, std::size_t Count) const {
    if (!IsArray())
        NotArray();
    const ArrayData &d = *ArrayRef();
    // A full set of indices is needed; a row cannot be addressed on its own.
    if (Count != d.Bounds.size())
        BadIndex();
    std::size_t flat = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        const Int64 off = Int64(Indices[i]) - d.Bounds[i].LowBound;
        if (off < 0 || off >= d.Bounds[i].ElementCount)
            BadIndex();
        // Multiplies by each dimension's size before adding its offset. With bounds 0..1 and 1..3,
        // the indices (1, 2) give 0 * 2 + 1 = 1 and then 1 * 3 + 1 = 4.
        flat = flat * std::size_t(d.Bounds[i].ElementCount) + std::size_t(off);
    }
    return flat;
}

Variant Variant::GetElement(std::initializer_list<Integer> Indices) const {
    const std::size_t i = FlatIndex(Indices.begin(), Indices.size());
    // Returned as a separate variant, so changing the result does not change the array; use
    // SetElement to store.
    return ArrayRef()->Items[i];
}

Variant Variant::GetElement(const std::vector<Integer> &Indices) const {
    const std::size_t i = FlatIndex(Indices.data(), Indices.size());
    return ArrayRef()->Items[i];
}

void Variant::SetElement(std::initializer_list<Integer> Indices, const Variant &Value) {
    SetElement(std::vector<Integer>(Indices), Value);
}

void Variant::SetElement(const std::vector<Integer> &Indices, const Variant &Value) {
    const std::size_t i = FlatIndex(Indices.data(), Indices.size());
    const TVarType et = ArrayRef()->ElemType;
    // The index check and this conversion can raise, so both come before MutableArray and a failed
    // store leaves the array as it was. The local copy also lets Value be an element of this same
    // array.
    Variant v = et == varVariant ? Value : VarAsType(Value, et);
    // When an array is stored into its own element, v already shares the block, so MutableArray
    // splits it and no cycle of owners forms.
    MutableArray().Items[i] = std::move(v);
}
