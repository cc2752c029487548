/*
 * Declares a named, typed statement value and the collection that keeps such values in order. The
 * typed setters go through Set, which replaces value and type together and marks the parameter
 * bound, whereas SetValue keeps a type already chosen. The typed getters convert on reading and
 * give an empty, zero or false result for NULL, so IsNull is needed to tell NULL from a real zero.
 */
#pragma once
// TParam and TParams: named values for statements (the class library's parameter collection).
#include "platform/classes/Classes.h"
#include "platform/db/DBTypes.h"
#include "platform/rtl/Types.h"

#include <QVariant>

class TParam : public TCollectionItem {
    QV_OBJECT(TParam, TCollectionItem)
public:
    explicit TParam(TCollection *Collection = nullptr) : TCollectionItem(Collection) {}

    const QString &Name() const { return FName; }
    // Doesn't check for a name already in the collection. With duplicates, FindParam returns the
    // first.
    void SetName(const QString &v) { FName = v; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType v) { FDataType = v; }
    TParamType ParamType() const { return FParamType; }
    void SetParamType(TParamType v) { FParamType = v; }
    bool Bound() const { return FBound; }
    void SetBound(bool v) { FBound = v; }
    QString DisplayName() const override { return FName.isEmpty() ? TCollectionItem::DisplayName() : FName; }

    QVariant Value() const { return FValue; }
    void SetValue(const QVariant &v);
    bool IsNull() const { return !FValue.isValid() || FValue.isNull(); }
    // Drops the value but keeps the type and FBound, so a bound parameter stays bound and is now
    // NULL.
    void Clear() { FValue = QVariant(); }
    QString AsString() const { return IsNull() ? QString() : FValue.toString(); }
    void SetAsString(const QString &v) { Set(v, ftString); }
    Integer AsInteger() const { return IsNull() ? 0 : FValue.toInt(); }
    void SetAsInteger(Integer v) { Set(v, ftInteger); }
    Int64 AsLargeInt() const { return IsNull() ? 0 : FValue.toLongLong(); }
    // The cast selects qlonglong, the 64-bit integer type that QVariant has a constructor for,
    // however Int64 is defined.
    void SetAsLargeInt(Int64 v) { Set(static_cast<qlonglong>(v), ftLargeint); }
    double AsFloat() const { return IsNull() ? 0 : FValue.toDouble(); }
    void SetAsFloat(double v) { Set(v, ftFloat); }
    Currency AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(Currency v) { Set(v, ftCurrency); }
    bool AsBoolean() const { return !IsNull() && FValue.toBool(); }
    void SetAsBoolean(bool v) { Set(v, ftBoolean); }
    TDateTime AsDateTime() const { return AsFloat(); }
    // Dates and times are read back through AsFloat, so the type set here is what tells a date, a
    // time and a date-time apart.
    void SetAsDateTime(TDateTime v) { Set(v, ftDateTime); }
    void SetAsDate(TDate v) { Set(v, ftDate); }
    void SetAsTime(TTime v) { Set(v, ftTime); }
    void Assign(TPersistent *Source) override;

private:
    // Overwrites an earlier type: SetAsInteger(5) on an ftString parameter leaves it as ftInteger.
    void Set(const QVariant &v, TFieldType t) {
        FValue = v;
        FDataType = t;
        FBound = true;
    }
    QString FName;
    TFieldType FDataType = ftUnknown;
    TParamType FParamType = ptUnknown;
    bool FBound = false;
    QVariant FValue;
};

class TParams : public TCollection {
    QV_OBJECT(TParams, TCollection)
public:
    TParams();

    // The unchecked cast relies on the collection holding TParam items alone. The constructor
    // passes TParam's class to the base for this reason.
    TParam *Items(Integer Index) const { return static_cast<TParam *>(TCollection::Items(Index)); }
    TParam *operator[](Integer Index) const { return Items(Index); }
    TParam *CreateParam(TFieldType FldType, const QString &ParamName, TParamType ParamType);
    void AddParam(TParam *Value) { Value->SetCollection(this); }
    // Unlinks the item by clearing its collection. No delete is done in this method.
    void RemoveParam(TParam *Value) { Value->SetCollection(nullptr); }
    // Case-insensitive; null when absent.
    TParam *FindParam(const QString &Value) const;
    // Raises "Parameter '%s' not found".
    TParam *ParamByName(const QString &Value) const;
    // ":NAME" markers of an SQL text outside strings and comments; with DoCreate the params are (re)made.
    QString ParseSQL(const QString &SQL, bool DoCreate);
    QVariant ParamValues(const QString &ParamName) const;
    void SetParamValues(const QString &ParamName, const QVariant &Value);
    bool IsEqual(const TParams *Value) const;
};
