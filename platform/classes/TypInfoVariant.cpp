// Property values through Variant.
#include "platform/classes/TypInfo.h"

#include "platform/rtl/Variants.h"

#include <cmath>

namespace {

// A null instance is reported like an unknown name, so the overloads that take a name raise
// EPropertyError instead of dereferencing null.
PPropInfo Need(TObject *instance, const QString &name) {
    PPropInfo info = instance ? GetPropInfo(instance, name) : nullptr;
    if (!info)
        throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(name));
    return info;
}

// Prefers the name of the type and falls back to the property's own name when no type is attached.
[[noreturn]] void InvalidType(PPropInfo info) {
    throw EPropertyConvertError(
        QStringLiteral("Invalid property type: %1").arg(info->PropType ? info->PropType->Name : info->Name));
}

[[noreturn]] void RangeError() { throw ERangeError(QStringLiteral("Range check error")); }

// The value as a whole number within [lo, hi]; floats are truncated as the class library does.
Int64 Ranged(const Variant &v, Int64 lo, Int64 hi) {
    // Truncation comes before the bounds test, so 2.9 becomes 2 and -0.5 passes a lower bound of
    // 0.
    Int64 n;
    if (v.IsFloat() || v.Type() == varDate) {
        const double d = std::trunc(v.AsDouble());
        // Written as a negated "inside" test because NaN fails both comparisons and must end in
        // the range error too.
        if (!(d >= double(lo) && d <= double(hi)))
            RangeError();
        n = Int64(d);
    } else {
        n = v.AsInt64();
    }
    if (n < lo || n > hi)
        RangeError();
    return n;
}

// Bounds are stored as signed 32-bit numbers except for tkInt64, which has its own pair. For
// otULong they are reinterpreted as unsigned: a stored maximum of -1 becomes 4294967295. Read as
// signed, it would put the upper bound below the lower one.
void OrdBounds(PTypeInfo type, Int64 &lo, Int64 &hi) {
    const TTypeData &d = type->Data;
    if (type->Kind == tkInt64) {
        lo = d.MinInt64Value;
        hi = d.MaxInt64Value;
    } else if (d.OrdType == otULong) {
        lo = Int64(Cardinal(d.MinValue));
        hi = Int64(Cardinal(d.MaxValue));
    } else {
        lo = d.MinValue;
        hi = d.MaxValue;
    }
}

} // namespace

Variant GetVariantProp(TObject *Instance, PPropInfo PropInfo) {
    const TPropAccess *a = PropInfo ? PropInfo->Access : nullptr;
    if (!a || !a->GetVar) {
        // Separates two failures: a property without a getter is write-only whatever its kind,
        // while one that has a getter but no variant slot is of the wrong type.
        if (a && !a->HasGetter)
            throw EPropertyError(QStringLiteral("Property %1 is write-only").arg(PropInfo->Name));
        InvalidType(PropInfo);
    }
    Variant result;
    a->GetVar(a, Instance, &result);
    return result;
}

Variant GetVariantProp(TObject *Instance, const QString &PropName) {
    return GetVariantProp(Instance, Need(Instance, PropName));
}

void SetVariantProp(TObject *Instance, PPropInfo PropInfo, const Variant &Value) {
    const TPropAccess *a = PropInfo ? PropInfo->Access : nullptr;
    if (!a || !a->SetVar) {
        // HasSetter is set for every kind of property, so a read-only one gets this message rather
        // than the type error.
        if (a && !a->HasSetter)
            throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(PropInfo->Name));
        InvalidType(PropInfo);
    }
    a->SetVar(a, Instance, &Value);
}

void SetVariantProp(TObject *Instance, const QString &PropName, const Variant &Value) {
    SetVariantProp(Instance, Need(Instance, PropName), Value);
}

// Chooses the Variant's subtype from the declared type of the property. PreferStrings affects only
// enumerations and sets, which then come back as names instead of numbers. PropInfo is
// dereferenced at once and must not be null.
Variant GetPropValue(TObject *Instance, PPropInfo PropInfo, bool PreferStrings) {
    PTypeInfo type = PropInfo->PropType;
    switch (type->Kind) {
    case tkInteger:
        // An unsigned 32-bit property needs Cardinal, or 4294967295 would be returned as -1.
        if (type->Data.OrdType == otULong)
            return Variant(Cardinal(GetOrdProp(Instance, PropInfo)));
        return Variant(Integer(GetOrdProp(Instance, PropInfo)));
    case tkChar:
    case tkWChar:
        return Variant(Integer(GetOrdProp(Instance, PropInfo)));
    case tkEnumeration:
        if (PreferStrings)
            return Variant(GetEnumProp(Instance, PropInfo));
        // Boolean is an enumeration here, recognised by the identity of its type record; other
        // enumerations return their ordinal.
        if (type == TypeInfo_Boolean())
            return Variant(GetOrdProp(Instance, PropInfo) != 0);
        return Variant(Integer(GetOrdProp(Instance, PropInfo)));
    case tkSet:
        if (PreferStrings)
            return Variant(GetSetProp(Instance, PropInfo));
        // The mask is returned as a signed number, so a set that uses bit 31 reads as negative.
        // SetPropValue goes through Cardinal and restores the same bits.
        return Variant(Integer(GetOrdProp(Instance, PropInfo)));
    case tkFloat: {
        const Extended v = GetFloatProp(Instance, PropInfo);
        // The date types share tkFloat with plain numbers, so they are told apart by type record
        // before the storage format is looked at.
        if (type == TypeInfo_TDateTime() || type == TypeInfo_TDate() || type == TypeInfo_TTime())
            return Variant::FromDateTime(v);
        if (type->Data.FloatType == ftCurr)
            return Variant::FromCurrency(v);
        if (type->Data.FloatType == ftSingle)
            return Variant(float(v));
        return Variant(double(v));
    }
    case tkString:
    case tkLString:
    case tkWString:
        return Variant(GetStrProp(Instance, PropInfo));
    case tkClass:
        return Variant(GetObjectProp(Instance, PropInfo));
    case tkMethod:
        // An event yields the name of its type, not the handler assigned to it. SetPropValue has
        // no matching case and raises the type error for events.
        return Variant(type->Name);
    case tkVariant:
        return GetVariantProp(Instance, PropInfo);
    case tkInt64:
        return Variant(GetInt64Prop(Instance, PropInfo));
    default:
        InvalidType(PropInfo);
    }
}

Variant GetPropValue(TObject *Instance, const QString &PropName, bool PreferStrings) {
    return GetPropValue(Instance, Need(Instance, PropName), PreferStrings);
}

// Converts Value to what the property's kind expects, then calls the typed setter. Integers are
// checked against the declared bounds before they are stored, because the accessors below narrow
// silently.
void SetPropValue(TObject *Instance, PPropInfo PropInfo, const Variant &Value) {
    PTypeInfo type = PropInfo->PropType;
    Int64 lo = 0, hi = 0;
    switch (type->Kind) {
    case tkInteger:
    case tkInt64:
        OrdBounds(type, lo, hi);
        SetOrdProp(Instance, PropInfo, Ranged(Value, lo, hi));
        return;
    case tkChar:
    case tkWChar:
        // A one-character string is the character itself.
        if (Value.IsString() && Value.AsString().size() == 1) {
            // The string "5" therefore stores character code 53, not 5. Longer strings go through
            // the numeric path below.
            SetOrdProp(Instance, PropInfo, Value.AsString().at(0).unicode());
            return;
        }
        OrdBounds(type, lo, hi);
        SetOrdProp(Instance, PropInfo, Ranged(Value, lo, hi));
        return;
    case tkEnumeration:
        // Text is taken as an enumerator's name. A Boolean is mapped explicitly to 1 or 0, and
        // other values must be ordinals within the type's range.
        if (Value.IsString()) {
            SetEnumProp(Instance, PropInfo, Value.AsString());
        } else if (Value.Type() == varBoolean) {
            SetOrdProp(Instance, PropInfo, Value.AsBoolean() ? 1 : 0);
        } else {
            OrdBounds(type, lo, hi);
            SetOrdProp(Instance, PropInfo, Ranged(Value, lo, hi));
        }
        return;
    case tkSet:
        // Text is parsed as a set. A number is used as a bit mask, cut to its low 32 bits, so -1
        // selects all 32.
        if (Value.IsString())
            SetSetProp(Instance, PropInfo, Value.AsString());
        else
            SetOrdProp(Instance, PropInfo, Int64(Cardinal(Value.AsInt64())));
        return;
    case tkFloat:
        SetFloatProp(Instance, PropInfo, Value.AsDouble());
        return;
    case tkString:
    case tkLString:
    case tkWString:
        SetStrProp(Instance, PropInfo, VarToStr(Value));
        return;
    case tkClass:
        // Empty and Null both clear the reference; asking them for an object is avoided.
        if (Value.IsEmpty() || Value.IsNull())
            SetObjectProp(Instance, PropInfo, nullptr);
        else
            SetObjectProp(Instance, PropInfo, Value.AsObject());
        return;
    case tkVariant:
        SetVariantProp(Instance, PropInfo, Value);
        return;
    default:
        InvalidType(PropInfo);
    }
}

void SetPropValue(TObject *Instance, const QString &PropName, const Variant &Value) {
    SetPropValue(Instance, Need(Instance, PropName), Value);
}
