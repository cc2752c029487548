/*
 * Converts values between QVariant, as fields store them, and the run-time library's Variant. The
 * two directions are not exact mirrors: integers widen to 64 bits, and dates and currency come
 * back as plain doubles. The field type passed to FieldValueToVariant is what restores them.
 */
#include "platform/db/DBVariant.h"

#include <QVariantList>

Variant FieldValueToVariant(const TFieldValue &Value, TFieldType Type) {
    if (!Value.isValid() || Value.isNull())
        return Null();
    // The field type is checked before the storage type, since a date is stored as a double. With
    // ftDateTime 1.5 becomes a date, with ftUnknown the number 1.5.
    switch (Type) {
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return Variant::FromDateTime(Value.toDouble());
    case ftCurrency:
        return Variant::FromCurrency(Value.toDouble());
    default:
        break;
    }
    switch (Value.typeId()) {
    case QMetaType::Bool:
        return Variant(Value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        return Variant(Value.toInt());
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Variant(static_cast<long long>(Value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(Value.toDouble());
    case QMetaType::QVariantList: {
        const QVariantList list = Value.toList();
        // Three elements give bounds 0 to 2. Elements are converted without a field type, so a
        // date inside a list arrives as a double.
        Variant a = VarArrayCreate({0, Integer(list.size()) - 1}, varVariant);
        for (qsizetype i = 0; i < list.size(); ++i)
            a.SetElement({Integer(i)}, FieldValueToVariant(list[i]));
        return a;
    }
    case QMetaType::QByteArray:
        return Variant(QString::fromLatin1(Value.toByteArray()));
    default:
        return Variant(Value.toString());
    }
}

TFieldValue VariantToFieldValue(const Variant &Value) {
    if (Value.IsNull() || Value.IsEmpty())
        return TFieldValue();
    if (Value.IsArray()) {
        QVariantList list;
        // Reads the real bounds of dimension 1: an array from 1 to 3 becomes a list indexed 0 to
        // 2.
        const Integer lo = VarArrayLowBound(Value, 1), hi = VarArrayHighBound(Value, 1);
        for (Integer i = lo; i <= hi; ++i)
            list << VariantToFieldValue(Value.GetElement({i}));
        return list;
    }
    switch (Value.Type()) {
    case varBoolean:
        return TFieldValue(Value.AsBoolean());
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return TFieldValue(static_cast<qlonglong>(Value.AsInt64()));
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
        return TFieldValue(Value.AsDouble());
    default:
        return TFieldValue(Value.AsString());
    }
}
