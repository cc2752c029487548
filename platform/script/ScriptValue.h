#pragma once
// The interpreter's value: a small tagged union that the compiled program moves around without allocating for
// numbers, Booleans and object references. Strings share QString data; arrays and sets live behind one shared
// pointer. Converted to the system's Variant at the edge of the registration API.
#include "platform/rtl/Types.h"

#include <QString>
#include <bitset>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

class TfsClassVariable;

// Dispatch: a late-bound automation object (the system's IDispatchObject, see ScriptVariant.h).
enum class TfsVarType : unsigned char { Empty, Null, Bool, Int, Float, String, Object, Array, Set, Ref, Dispatch };

// Storage behind array and set values.
struct TfsHeapData {
    virtual ~TfsHeapData() = default;
};

struct TfsArrayData;
struct TfsSetData;

// 32 bytes: the tag, then one of a number or reference (with its class), a string, or the shared storage of an
// array, a set or an automation object. Only the part the tag names is alive.
class TfsValue {
public:
    TfsValue() { FScalar = {}; }
    TfsValue(bool v) : FType(TfsVarType::Bool) { FScalar = {v ? 1 : 0, nullptr}; }
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    TfsValue(T v) : FType(TfsVarType::Int) {
        FScalar = {static_cast<Int64>(v), nullptr};
    }
    TfsValue(double v) : FType(TfsVarType::Float) {
        FScalar = {};
        FScalar.Float = v;
    }
    TfsValue(const QString &v) : FType(TfsVarType::String) { new (&FStr) QString(v); }
    TfsValue(QString &&v) : FType(TfsVarType::String) { new (&FStr) QString(std::move(v)); }
    TfsValue(const char *v) : FType(TfsVarType::String) { new (&FStr) QString(QString::fromUtf8(v)); }
    TfsValue(const QChar &c) : FType(TfsVarType::String) { new (&FStr) QString(c); }

    TfsValue(const TfsValue &o) : FType(o.FType) { CopyFrom(o); }
    TfsValue(TfsValue &&o) noexcept : FType(o.FType) { MoveFrom(o); }
    TfsValue &operator=(const TfsValue &o) {
        if (this == &o)
            return *this;
        if (!Owns()) { // nothing of ours to release: the common case of numbers
            FType = o.FType;
            CopyFrom(o);
            return *this;
        }
        if (FType == o.FType && FType == TfsVarType::String) {
            FStr = o.FStr;
            return *this;
        }
        if (IsHeapKind(FType) && IsHeapKind(o.FType)) {
            FHeap = o.FHeap;
            FType = o.FType;
            return *this;
        }
        // The source may live inside what is released (an element of our own array): copy it first.
        TfsValue keep(o);
        Destroy();
        TakeOver(keep);
        return *this;
    }
    TfsValue &operator=(TfsValue &&o) noexcept {
        if (this == &o)
            return *this;
        if (!Owns()) {
            FType = o.FType;
            MoveFrom(o);
            return *this;
        }
        if (FType == o.FType && FType == TfsVarType::String) {
            FStr.swap(o.FStr);
            return *this;
        }
        if (IsHeapKind(FType) && IsHeapKind(o.FType)) {
            FHeap.swap(o.FHeap);
            FType = o.FType;
            return *this;
        }
        TfsValue keep(std::move(o));
        Destroy();
        TakeOver(keep);
        return *this;
    }
    ~TfsValue() {
        if (Owns())
            Destroy();
    }

    static TfsValue Null() {
        TfsValue v;
        v.FType = TfsVarType::Null;
        return v;
    }
    static TfsValue Object(void *instance, TfsClassVariable *cls = nullptr) {
        TfsValue v;
        v.FType = TfsVarType::Object;
        v.FScalar.Ptr = instance;
        v.FScalar.Class = cls;
        return v;
    }
    static inline TfsValue Array(std::shared_ptr<TfsArrayData> a);
    static inline TfsValue Set(std::shared_ptr<TfsSetData> s);
    static TfsValue Dispatch(std::shared_ptr<TfsHeapData> d) { return Heap(TfsVarType::Dispatch, std::move(d)); }
    TfsHeapData *HeapData() const { return IsHeapKind(FType) ? FHeap.get() : nullptr; }
    // Whether the array or set behind this value is shared with another value.
    bool HeapShared() const { return IsHeapKind(FType) && FHeap.use_count() > 1; }
    // A reference to another value (a var parameter); never seen outside the interpreter.
    static TfsValue Ref(TfsValue *target) {
        TfsValue v;
        v.FType = TfsVarType::Ref;
        v.FScalar.Ptr = target;
        return v;
    }

    TfsVarType Type() const { return FType; }
    bool IsEmpty() const { return FType == TfsVarType::Empty; }
    bool IsNull() const { return FType == TfsVarType::Null; }
    bool IsObject() const { return FType == TfsVarType::Object; }
    bool IsString() const { return FType == TfsVarType::String; }
    bool IsNumber() const { return FType == TfsVarType::Int || FType == TfsVarType::Float; }
    bool IsArray() const { return FType == TfsVarType::Array; }

    // Conversions with the class library's variant rules; a failing one raises EVariantError.
    Int64 AsInt64() const { return FType == TfsVarType::Int ? FScalar.Int : ConvertInt64(); }
    int AsInteger() const { return static_cast<int>(AsInt64()); }
    double AsFloat() const { return FType == TfsVarType::Float ? FScalar.Float : ConvertFloat(); }
    bool AsBoolean() const;
    QString AsString() const;
    void *AsObject() const { return FType == TfsVarType::Object ? FScalar.Ptr : ConvertObject(); }
    TfsClassVariable *ObjectClass() const { return FType == TfsVarType::Object ? FScalar.Class : nullptr; }
    inline TfsArrayData *ArrayData() const;
    inline TfsSetData *SetData() const;
    TfsValue *RefTarget() const { return static_cast<TfsValue *>(FScalar.Ptr); }
    // The name the variant type reports ("Integer", "String", …).
    QString TypeName() const;

    // Fast in-place setters used by the compiled program.
    void SetInt(Int64 v) { SetScalar(TfsVarType::Int, v); }
    void SetFloat(double v) {
        if (Owns())
            Destroy();
        FType = TfsVarType::Float;
        FScalar.Float = v;
    }
    void SetBool(bool v) { SetScalar(TfsVarType::Bool, v ? 1 : 0); }
    void SetString(const QString &s) {
        if (FType == TfsVarType::String) {
            FStr = s;
            return;
        }
        QString copy(s); // s may live in what is released
        Destroy();
        new (&FStr) QString(std::move(copy));
        FType = TfsVarType::String;
    }
    void SetString(QString &&s) {
        if (FType == TfsVarType::String) {
            FStr = std::move(s);
            return;
        }
        QString moved(std::move(s));
        Destroy();
        new (&FStr) QString(std::move(moved));
        FType = TfsVarType::String;
    }
    // The string itself, for appending in place; turns the value into a string first.
    QString &StrRef() {
        if (FType != TfsVarType::String) {
            QString s = AsString();
            SetString(std::move(s));
        }
        return FStr;
    }
    // The string itself when a text of Len characters can be written into it in place: held by this value alone,
    // with room for Len and not much more (a large buffer is not kept for a short text).
    QString *ReusableStr(qsizetype Len) {
        if (FType != TfsVarType::String || !FStr.isDetached())
            return nullptr;
        const qsizetype cap = FStr.capacity();
        return cap >= Len && cap <= 2 * Len + 64 ? &FStr : nullptr;
    }
    const QString &StrData() const { return FType == TfsVarType::String ? FStr : EmptyString(); }
    Int64 IntData() const { return FScalar.Int; }
    double FloatData() const { return FScalar.Float; }
    void *PtrData() const { return FScalar.Ptr; }
    void Clear() {
        if (Owns())
            Destroy();
        FType = TfsVarType::Empty;
        FScalar = {};
    }

private:
    Int64 ConvertInt64() const;
    double ConvertFloat() const;
    void *ConvertObject() const;
    static bool IsHeapKind(TfsVarType t) {
        return t == TfsVarType::Array || t == TfsVarType::Set || t == TfsVarType::Dispatch;
    }
    bool Owns() const { return FType == TfsVarType::String || IsHeapKind(FType); }
    static const QString &EmptyString();
    static TfsValue Heap(TfsVarType t, std::shared_ptr<TfsHeapData> d) {
        TfsValue v;
        v.FType = t;
        new (&v.FHeap) std::shared_ptr<TfsHeapData>(std::move(d));
        return v;
    }
    void SetScalar(TfsVarType t, Int64 v) {
        if (Owns())
            Destroy();
        FType = t;
        FScalar.Int = v;
    }
    // Ends the live part; the tag is left for the caller to set.
    void Destroy() {
        if (FType == TfsVarType::String)
            FStr.~QString();
        else if (IsHeapKind(FType))
            FHeap.~shared_ptr();
        else
            return;
        FScalar = {};
    }
    // Constructs the live part from o (FType already equal to o's).
    void CopyFrom(const TfsValue &o) {
        if (FType == TfsVarType::String)
            new (&FStr) QString(o.FStr);
        else if (IsHeapKind(FType))
            new (&FHeap) std::shared_ptr<TfsHeapData>(o.FHeap);
        else
            FScalar = o.FScalar;
    }
    // The same, taking o's part; o keeps its tag with an empty string or no storage.
    void MoveFrom(TfsValue &o) {
        if (FType == TfsVarType::String)
            new (&FStr) QString(std::move(o.FStr));
        else if (IsHeapKind(FType))
            new (&FHeap) std::shared_ptr<TfsHeapData>(std::move(o.FHeap));
        else
            FScalar = o.FScalar;
    }

    // Moves o's bytes here (strings and shared pointers do not point into themselves) and leaves o empty; this
    // holds nothing alive.
    void TakeOver(TfsValue &o) {
        std::memcpy(static_cast<void *>(this), static_cast<const void *>(&o), sizeof(TfsValue));
        o.FType = TfsVarType::Empty;
        o.FScalar = {};
    }

    struct Scalar {
        union {
            Int64 Int;
            double Float;
            void *Ptr;
        };
        TfsClassVariable *Class;
    };
    TfsVarType FType = TfsVarType::Empty;
    union {
        Scalar FScalar;
        QString FStr;
        std::shared_ptr<TfsHeapData> FHeap;
    };
};
static_assert(sizeof(TfsValue) <= 32, "a script value should stay within 32 bytes");

// The elements of an array, a record's fields. An `array of Integer` sized by SetLength holds its numbers packed,
// 8 bytes each, until something needs an element as a value of its own (a var argument, a handler): Items() then
// unpacks it for good.
struct TfsArrayData : TfsHeapData {
    Int64 Low = 0;
    bool Packed = false;
    std::vector<Int64> Ints; // the elements while Packed

    size_t Size() const { return Packed ? Ints.size() : FItems.size(); }
    std::vector<TfsValue> &Items() {
        if (Packed)
            Unpack();
        return FItems;
    }
    const std::vector<TfsValue> &Items() const { return const_cast<TfsArrayData *>(this)->Items(); }
    // Starts holding packed integers; only an array without elements can.
    void Pack() {
        if (FItems.empty())
            Packed = true;
    }

private:
    void Unpack() {
        FItems.reserve(Ints.size());
        for (Int64 v : Ints)
            FItems.emplace_back(v);
        std::vector<Int64>().swap(Ints);
        Packed = false;
    }
    std::vector<TfsValue> FItems;
};

struct TfsSetData : TfsHeapData {
    std::bitset<256> Bits;
};

inline TfsValue TfsValue::Array(std::shared_ptr<TfsArrayData> a) { return Heap(TfsVarType::Array, std::move(a)); }
inline TfsValue TfsValue::Set(std::shared_ptr<TfsSetData> s) { return Heap(TfsVarType::Set, std::move(s)); }
inline TfsArrayData *TfsValue::ArrayData() const {
    return FType == TfsVarType::Array ? static_cast<TfsArrayData *>(FHeap.get()) : nullptr;
}
inline TfsSetData *TfsValue::SetData() const {
    return FType == TfsVarType::Set ? static_cast<TfsSetData *>(FHeap.get()) : nullptr;
}

// The decimal separator of float-to-text conversions (Russian default: ',').
extern QChar fsDecimalSeparator;

// CP1251 code of a character and back, for Ord and Chr.
int fsCharCode(QChar c);
QChar fsCodeChar(int code);
