#pragma once
// The interpreter's value: a small tagged union that the compiled program moves around without allocating for
// numbers, Booleans and object references. Strings share QString data; arrays and sets live behind one shared
// pointer. Converted to the system's Variant at the edge of the registration API.
#include "platform/rtl/Types.h"

#include <QString>
#include <bitset>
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

class TfsValue {
public:
    TfsValue() = default;
    TfsValue(bool v) : FType(TfsVarType::Bool) { FInt = v ? 1 : 0; }
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    TfsValue(T v) : FType(TfsVarType::Int) {
        FInt = static_cast<Int64>(v);
    }
    TfsValue(double v) : FType(TfsVarType::Float) { FFloat = v; }
    TfsValue(const QString &v) : FType(TfsVarType::String), FStr(v) {}
    TfsValue(QString &&v) : FType(TfsVarType::String), FStr(std::move(v)) {}
    TfsValue(const char *v) : FType(TfsVarType::String), FStr(QString::fromUtf8(v)) {}
    TfsValue(const QChar &c) : FType(TfsVarType::String), FStr(c) {}

    // Numbers and references copy without touching the string or heap parts.
    TfsValue(const TfsValue &o) : FType(o.FType), FClass(o.FClass) {
        FInt = o.FInt;
        if (o.FType >= TfsVarType::String) {
            FStr = o.FStr;
            FHeap = o.FHeap;
        }
    }
    TfsValue(TfsValue &&o) noexcept : FType(o.FType), FClass(o.FClass) {
        FInt = o.FInt;
        if (o.FType >= TfsVarType::String) {
            FStr.swap(o.FStr);
            FHeap.swap(o.FHeap);
        }
    }
    TfsValue &operator=(const TfsValue &o) {
        if (this == &o)
            return *this;
        if (o.FType >= TfsVarType::String) {
            FStr = o.FStr;
            FHeap = o.FHeap;
        } else if (FType >= TfsVarType::String) {
            Release();
        }
        FType = o.FType;
        FClass = o.FClass;
        FInt = o.FInt;
        return *this;
    }
    TfsValue &operator=(TfsValue &&o) noexcept {
        if (this == &o)
            return *this;
        if (o.FType >= TfsVarType::String) {
            FStr.swap(o.FStr);
            FHeap.swap(o.FHeap);
        } else if (FType >= TfsVarType::String) {
            Release();
        }
        FType = o.FType;
        FClass = o.FClass;
        FInt = o.FInt;
        return *this;
    }
    ~TfsValue() = default;

    static TfsValue Null() {
        TfsValue v;
        v.FType = TfsVarType::Null;
        return v;
    }
    static TfsValue Object(void *instance, TfsClassVariable *cls = nullptr) {
        TfsValue v;
        v.FType = TfsVarType::Object;
        v.FPtr = instance;
        v.FClass = cls;
        return v;
    }
    static inline TfsValue Array(std::shared_ptr<TfsArrayData> a);
    static inline TfsValue Set(std::shared_ptr<TfsSetData> s);
    static TfsValue Dispatch(std::shared_ptr<TfsHeapData> d) {
        TfsValue v;
        v.FType = TfsVarType::Dispatch;
        v.FHeap = std::move(d);
        return v;
    }
    TfsHeapData *HeapData() const { return FHeap.get(); }
    // Whether the array or set behind this value is shared with another value.
    bool HeapShared() const { return FHeap.use_count() > 1; }
    // A reference to another value (a var parameter); never seen outside the interpreter.
    static TfsValue Ref(TfsValue *target) {
        TfsValue v;
        v.FType = TfsVarType::Ref;
        v.FPtr = target;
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
    Int64 AsInt64() const;
    int AsInteger() const { return static_cast<int>(AsInt64()); }
    double AsFloat() const;
    bool AsBoolean() const;
    QString AsString() const;
    void *AsObject() const;
    TfsClassVariable *ObjectClass() const { return FType == TfsVarType::Object ? FClass : nullptr; }
    inline TfsArrayData *ArrayData() const;
    inline TfsSetData *SetData() const;
    TfsValue *RefTarget() const { return static_cast<TfsValue *>(FPtr); }
    // The name the variant type reports ("Integer", "String", …).
    QString TypeName() const;

    // Fast in-place setters used by the compiled program.
    void SetInt(Int64 v) {
        if (FType >= TfsVarType::String)
            Release();
        FType = TfsVarType::Int;
        FInt = v;
    }
    void SetFloat(double v) {
        if (FType >= TfsVarType::String)
            Release();
        FType = TfsVarType::Float;
        FFloat = v;
    }
    void SetBool(bool v) {
        if (FType >= TfsVarType::String)
            Release();
        FType = TfsVarType::Bool;
        FInt = v ? 1 : 0;
    }
    void SetString(const QString &s) {
        if (FType > TfsVarType::String)
            Release();
        FType = TfsVarType::String;
        FStr = s;
    }
    void SetString(QString &&s) {
        if (FType > TfsVarType::String)
            Release();
        FType = TfsVarType::String;
        FStr = std::move(s);
    }
    // The string itself, for appending in place; turns the value into a string first.
    QString &StrRef() {
        if (FType != TfsVarType::String) {
            QString s = AsString();
            SetString(std::move(s));
        }
        return FStr;
    }
    const QString &StrData() const { return FStr; }
    Int64 IntData() const { return FInt; }
    double FloatData() const { return FFloat; }
    void *PtrData() const { return FPtr; }
    void Clear() {
        if (FType >= TfsVarType::String)
            Release();
        FType = TfsVarType::Empty;
    }

private:
    void Release() {
        FStr = QString();
        FHeap.reset();
    }

    TfsVarType FType = TfsVarType::Empty;
    union {
        Int64 FInt = 0;
        double FFloat;
        void *FPtr;
    };
    TfsClassVariable *FClass = nullptr;
    QString FStr;
    std::shared_ptr<TfsHeapData> FHeap;
};

struct TfsArrayData : TfsHeapData {
    std::vector<TfsValue> Items;
    Int64 Low = 0;
};

struct TfsSetData : TfsHeapData {
    std::bitset<256> Bits;
};

inline TfsValue TfsValue::Array(std::shared_ptr<TfsArrayData> a) {
    TfsValue v;
    v.FType = TfsVarType::Array;
    v.FHeap = std::move(a);
    return v;
}
inline TfsValue TfsValue::Set(std::shared_ptr<TfsSetData> s) {
    TfsValue v;
    v.FType = TfsVarType::Set;
    v.FHeap = std::move(s);
    return v;
}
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
