#pragma once
// Variant: a tagged value with the class library's type codes, value semantics and its conversion and operator rules.
// Scalars live inline (no allocation); strings share QString's copy-on-write data; arrays share their storage
// until written (copy on write); automation objects are shared.
#include "platform/rtl/Types.h"

#include <QString>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class TObject;
class Variant;

using TVarType = Word;

enum : TVarType {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,
    varInteger = 0x0003,
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varOleStr = 0x0008,
    varDispatch = 0x0009,
    varError = 0x000A,
    varBoolean = 0x000B,
    varVariant = 0x000C,
    varUnknown = 0x000D,
    varShortInt = 0x0010,
    varByte = 0x0011,
    varWord = 0x0012,
    varLongWord = 0x0013,
    varInt64 = 0x0014,
    varObject = 0x0049, // our own: a TObject* passed through scripts and the engine
    varString = 0x0100,
    varTypeMask = 0x0FFF,
    varArray = 0x2000,
    varByRef = 0x4000,
};

using TVarArgs = std::vector<Variant>;

Variant VarMod(const Variant &A, const Variant &B);
Variant VarNeg(const Variant &A);
// The general forms of +, - and * (the operators call them after their inline fast paths).
Variant VarAdd(const Variant &A, const Variant &B);
Variant VarSub(const Variant &A, const Variant &B);
Variant VarMul(const Variant &A, const Variant &B);

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
// Null equals Null and is less than any other value; Empty is '' or 0 as the other side requires;
// strings compare case-sensitively in the locale's letter order; a string and a number compare as numbers.
TVariantRelationship VarCompareValue(const Variant &A, const Variant &B);

// A late-bound automation object (office documents and the like). Names are matched by the implementation.
class IDispatchObject {
public:
    virtual ~IDispatchObject() = default;
    virtual QString Name() const = 0;
    virtual Variant Invoke(const QString &Name, const TVarArgs &Args) = 0;
    virtual Variant GetProperty(const QString &Name, const TVarArgs &Args) = 0;
    virtual void SetProperty(const QString &Name, const TVarArgs &Args, const Variant &Value) = 0;
};
using IDispatchPtr = std::shared_ptr<IDispatchObject>;

struct TVarArrayBound {
    Integer LowBound = 0;
    Integer ElementCount = 0;
};

class Variant {
public:
    Variant() noexcept : FType(varEmpty) { FV.i = 0; }
    Variant(bool V) noexcept : FType(varBoolean) { FV.i = V ? 1 : 0; }
    Variant(signed char V) noexcept : FType(varShortInt) { FV.i = V; }
    Variant(unsigned char V) noexcept : FType(varByte) { FV.i = V; }
    Variant(short V) noexcept : FType(varSmallint) { FV.i = V; }
    Variant(unsigned short V) noexcept : FType(varWord) { FV.i = V; }
    Variant(int V) noexcept : FType(varInteger) { FV.i = V; }
    Variant(unsigned int V) noexcept : FType(varLongWord) { FV.i = V; }
    Variant(long V) noexcept : FType(varInt64) { FV.i = V; }
    // Unsigned 64-bit values are kept in the Int64 bits (no unsigned 64-bit code exists).
    Variant(unsigned long V) noexcept : FType(varInt64) { FV.i = static_cast<Int64>(V); }
    Variant(long long V) noexcept : FType(varInt64) { FV.i = V; }
    Variant(unsigned long long V) noexcept : FType(varInt64) { FV.i = static_cast<Int64>(V); }
    Variant(float V) noexcept : FType(varSingle) { FV.d = V; }
    Variant(double V) noexcept : FType(varDouble) { FV.d = V; }
    Variant(const QString &V) : FType(varString) { new (FRaw) QString(V); }
    Variant(QString &&V) noexcept : FType(varString) { new (FRaw) QString(std::move(V)); }
    Variant(const char *V) : FType(varString) { new (FRaw) QString(QString::fromUtf8(V)); }
    Variant(const char16_t *V) : FType(varString) { new (FRaw) QString(QString::fromUtf16(V)); }
    Variant(QChar V) : FType(varString) { new (FRaw) QString(V); }
    // A character is text, as in the class library (not its code).
    Variant(char V) : FType(varString) { new (FRaw) QString(QChar::fromLatin1(V)); }
    Variant(TObject *V) noexcept : FType(varObject) { FV.o = V; }
    // Any pointer to a TObject descendant; other pointers must not silently become Booleans.
    template <class T> Variant(T *V) noexcept : FType(varObject) { FV.o = static_cast<TObject *>(V); }
    Variant(IDispatchPtr V) noexcept : FType(varDispatch) { new (FRaw) IDispatchPtr(std::move(V)); }

    // Values whose C++ type is shared with double.
    static Variant FromDateTime(TDateTime V) noexcept {
        Variant r(V);
        r.FType = varDate;
        return r;
    }
    static Variant FromCurrency(Currency V);
    static Variant FromError(Integer Code) noexcept {
        Variant r(Code);
        r.FType = varError;
        return r;
    }

    Variant(const Variant &O) : FType(O.FType) {
        if (O.IsPlain())
            std::memcpy(FRaw, O.FRaw, sizeof FRaw);
        else
            CopyFrom(O);
    }
    Variant(Variant &&O) noexcept : FType(O.FType) {
        std::memcpy(FRaw, O.FRaw, sizeof FRaw); // every held type is trivially relocatable
        O.FType = varEmpty;
        O.FV.i = 0;
    }
    Variant &operator=(const Variant &O) {
        if (this != &O) {
            if (IsPlain() && O.IsPlain()) {
                FType = O.FType;
                std::memcpy(FRaw, O.FRaw, sizeof FRaw);
            } else {
                Variant t(O);
                Swap(t);
            }
        }
        return *this;
    }
    Variant &operator=(Variant &&O) noexcept {
        if (this != &O) {
            Clear();
            FType = O.FType;
            std::memcpy(FRaw, O.FRaw, sizeof FRaw);
            O.FType = varEmpty;
            O.FV.i = 0;
        }
        return *this;
    }
    ~Variant() {
        if (!IsPlain())
            Release();
    }
    void Swap(Variant &O) noexcept {
        std::swap(FType, O.FType);
        alignas(8) unsigned char t[sizeof FRaw];
        std::memcpy(t, FRaw, sizeof FRaw);
        std::memcpy(FRaw, O.FRaw, sizeof FRaw);
        std::memcpy(O.FRaw, t, sizeof FRaw);
    }
    void Clear() noexcept {
        if (!IsPlain())
            Release();
        FType = varEmpty;
        FV.i = 0;
    }

    TVarType Type() const noexcept { return FType; }
    bool IsEmpty() const noexcept { return FType == varEmpty; }
    bool IsNull() const noexcept { return FType == varNull; }
    bool IsArray() const noexcept { return (FType & varArray) != 0; }
    bool IsString() const noexcept { return FType == varString || FType == varOleStr; }
    // Small integer kinds, Integer, LongWord, Int64 and Boolean.
    bool IsOrdinal() const noexcept;
    // Single, Double and Currency.
    bool IsFloat() const noexcept { return FType == varSingle || FType == varDouble || FType == varCurrency; }
    bool IsNumeric() const noexcept { return IsOrdinal() || IsFloat(); }

    // Conversions; EVariantError when the value cannot become the type.
    Integer AsInteger() const;
    Int64 AsInt64() const;
    double AsDouble() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    QString AsString() const;
    TObject *AsObject() const;
    IDispatchPtr AsDispatch() const;
    Integer AsError() const;

    // Direct access to a string without copying; the value must be a string.
    const QString &StringRef() const { return *reinterpret_cast<const QString *>(FRaw); }

    // Raw inline payloads for hot paths that already checked Type().
    Int64 RawInt() const noexcept { return FV.i; }
    double RawDouble() const noexcept { return FV.d; }

    // Array element access; Indices count one per dimension.
    Variant GetElement(std::initializer_list<Integer> Indices) const;
    void SetElement(std::initializer_list<Integer> Indices, const Variant &Value);
    Variant GetElement(const std::vector<Integer> &Indices) const;
    void SetElement(const std::vector<Integer> &Indices, const Variant &Value);

    // Null in arithmetic gives Null; two strings concatenate with +; a string meeting a number is converted to
    // the number; Integer overflow widens to Int64; / is always floating point.
    // Integer and Double pairs are handled inline; everything else goes through the general rules.
    friend Variant operator+(const Variant &A, const Variant &B) {
        if (A.FType == varInteger && B.FType == varInteger)
            return FromInt64Sum(A.FV.i + B.FV.i);
        if (A.FType == varDouble && B.FType == varDouble)
            return Variant(A.FV.d + B.FV.d);
        return VarAdd(A, B);
    }
    friend Variant operator-(const Variant &A, const Variant &B) {
        if (A.FType == varInteger && B.FType == varInteger)
            return FromInt64Sum(A.FV.i - B.FV.i);
        if (A.FType == varDouble && B.FType == varDouble)
            return Variant(A.FV.d - B.FV.d);
        return VarSub(A, B);
    }
    friend Variant operator*(const Variant &A, const Variant &B) {
        if (A.FType == varInteger && B.FType == varInteger)
            return FromInt64Sum(A.FV.i * B.FV.i); // two 32-bit factors always fit 64 bits
        if (A.FType == varDouble && B.FType == varDouble)
            return Variant(A.FV.d * B.FV.d);
        return VarMul(A, B);
    }
    friend Variant operator/(const Variant &A, const Variant &B);
    friend Variant operator%(const Variant &A, const Variant &B) { return VarMod(A, B); }
    friend Variant operator-(const Variant &A) { return VarNeg(A); }
    friend bool operator==(const Variant &A, const Variant &B) {
        if (A.FType == varInteger && B.FType == varInteger)
            return A.FV.i == B.FV.i;
        return VarCompareValue(A, B) == vrEqual;
    }
    friend bool operator!=(const Variant &A, const Variant &B) { return !(A == B); }
    friend bool operator<(const Variant &A, const Variant &B) {
        if (A.FType == varInteger && B.FType == varInteger)
            return A.FV.i < B.FV.i;
        return VarCompareValue(A, B) == vrLessThan;
    }
    friend bool operator>(const Variant &A, const Variant &B) {
        if (A.FType == varInteger && B.FType == varInteger)
            return A.FV.i > B.FV.i;
        return VarCompareValue(A, B) == vrGreaterThan;
    }
    friend bool operator<=(const Variant &A, const Variant &B) {
        if (A.FType == varInteger && B.FType == varInteger)
            return A.FV.i <= B.FV.i;
        const TVariantRelationship r = VarCompareValue(A, B);
        return r == vrLessThan || r == vrEqual;
    }
    friend bool operator>=(const Variant &A, const Variant &B) {
        if (A.FType == varInteger && B.FType == varInteger)
            return A.FV.i >= B.FV.i;
        const TVariantRelationship r = VarCompareValue(A, B);
        return r == vrGreaterThan || r == vrEqual;
    }

private:
    static Variant FromInt64Sum(Int64 V) noexcept {
        if (V >= -2147483647 - 1 && V <= 2147483647)
            return Variant(static_cast<Integer>(V));
        return Variant(V);
    }
    friend Variant VarArrayCreate(const std::vector<Integer> &Bounds, TVarType ElementType);
    friend Integer VarArrayDimCount(const Variant &A);
    friend Integer VarArrayLowBound(const Variant &A, Integer Dim);
    friend Integer VarArrayHighBound(const Variant &A, Integer Dim);
    friend void VarArrayRedim(Variant &A, Integer HighBound);
    friend Variant VarAsType(const Variant &V, TVarType Type);
    friend Variant Null();

    struct ArrayData;
    bool IsPlain() const noexcept {
        return FType != varString && FType != varOleStr && FType != varDispatch && !(FType & varArray);
    }
    void CopyFrom(const Variant &O);
    void Release() noexcept;
    [[noreturn]] void ConvertError(TVarType To) const;
    std::shared_ptr<ArrayData> &ArrayRef() { return *reinterpret_cast<std::shared_ptr<ArrayData> *>(FRaw); }
    const std::shared_ptr<ArrayData> &ArrayRef() const {
        return *reinterpret_cast<const std::shared_ptr<ArrayData> *>(FRaw);
    }
    ArrayData &MutableArray();
    std::size_t FlatIndex(const Integer *Indices, std::size_t Count) const;

    TVarType FType;
    union Scalar {
        Int64 i;
        double d;
        TObject *o;
    };
    static constexpr std::size_t kRawSize = sizeof(QString) > sizeof(IDispatchPtr) ? sizeof(QString)
                                                                                   : sizeof(IDispatchPtr);
    union {
        Scalar FV;
        alignas(8) unsigned char FRaw[kRawSize];
    };
};

inline Variant Null() {
    Variant r;
    r.FType = varNull;
    return r;
}
inline Variant Unassigned() {
    return Variant();
}

inline TVarType VarType(const Variant &V) {
    return V.Type();
}
Variant VarAsType(const Variant &V, TVarType Type);
// "Integer", "String", "Array Variant"...
QString VarTypeAsText(TVarType Type);
// Null becomes ''.
QString VarToStr(const Variant &V);
// Null becomes Default.
QString VarToStrDef(const Variant &V, const QString &Default);
inline bool VarIsNull(const Variant &V) {
    return V.IsNull();
}
inline bool VarIsEmpty(const Variant &V) {
    return V.IsEmpty();
}
inline bool VarIsClear(const Variant &V) {
    return V.IsEmpty();
}
inline bool VarIsArray(const Variant &V) {
    return V.IsArray();
}
inline bool VarIsNumeric(const Variant &V) {
    return V.IsNumeric();
}
inline bool VarIsOrdinal(const Variant &V) {
    return V.IsOrdinal();
}
inline bool VarIsFloat(const Variant &V) {
    return V.IsFloat();
}
inline bool VarIsStr(const Variant &V) {
    return V.IsString();
}

// Arrays: Bounds hold low/high pairs per dimension; [0, -1] is an empty array. Elements start as the element
// type's zero value (Empty for varVariant) and take that type when set.
Variant VarArrayCreate(const std::vector<Integer> &Bounds, TVarType ElementType);
// A one-dimensional 0-based array of Variants.
Variant VarArrayOf(const TVarArgs &Values);
Integer VarArrayDimCount(const Variant &A);
Integer VarArrayLowBound(const Variant &A, Integer Dim);
Integer VarArrayHighBound(const Variant &A, Integer Dim);
// Changes the high bound of the last dimension of a one-dimensional array, keeping the elements that remain.
void VarArrayRedim(Variant &A, Integer HighBound);
inline Variant VarArrayGet(const Variant &A, const std::vector<Integer> &Indices) {
    return A.GetElement(Indices);
}
inline void VarArrayPut(Variant &A, const Variant &Value, const std::vector<Integer> &Indices) {
    A.SetElement(Indices, Value);
}

// Named operators (div, mod, and, or, xor, shl, shr, not) and plain string concatenation; the symbolic
// operators are members of Variant (found through the operands only).
Variant VarIntDiv(const Variant &A, const Variant &B);
Variant VarMod(const Variant &A, const Variant &B);
Variant VarAnd(const Variant &A, const Variant &B); // Boolean with Booleans, bitwise with integers
Variant VarOr(const Variant &A, const Variant &B);
Variant VarXor(const Variant &A, const Variant &B);
Variant VarShl(const Variant &A, const Variant &B);
Variant VarShr(const Variant &A, const Variant &B);
Variant VarNot(const Variant &A);
Variant VarNeg(const Variant &A);
// Always string concatenation (Null stays Null).
Variant VarConcat(const Variant &A, const Variant &B);
