/*
 * Gives code one object per dataset column through which the active record is read, written and
 * turned into text. The public As... accessors are not virtual; they forward to protected virtual
 * hooks, so a subclass changes conversion and formatting without changing what callers use.
 * SetValue sends its argument through ConvertValue and passes the result to SetData, while the
 * base GetValue returns what GetData finds. Shown text and edited text share GetText and are told
 * apart by a flag. Links to the dataset, the parent field and the lookup dataset are plain
 * pointers, and the slot ties a field to its place in a record buffer.
 */
#pragma once
// TField and its family: a field reads and writes one column of its dataset's active record.
#include "platform/classes/Classes.h"
#include "platform/db/DBTypes.h"
#include "platform/rtl/Types.h"

#include <QString>
#include <QStringList>
#include <vector>

// Forward declarations are enough because datasets and fields are handled here by pointer alone,
// which keeps the dataset header out of this one.
class TDataSet;
class TField;

// Handlers get the sending field first. The get-text event passes its string by non-const
// reference, so a handler can replace the text, and its flag tells shown text from edited text.
// The set-text event passes a const string, so a handler has to store the result through the field
// itself.
QV_EVENT(TFieldNotifyEvent, void(TField *), "procedure(Sender: TField)")
QV_EVENT(TFieldGetTextEvent, void(TField *, QString &, bool),
         "procedure(Sender: TField; var Text: String; DisplayText: Boolean)")
QV_EVENT(TFieldSetTextEvent, void(TField *, const QString &), "procedure(Sender: TField; const Text: String)")

class TField : public TComponent {
    QV_OBJECT(TField, TComponent)
public:
    explicit TField(TComponent *AOwner = nullptr);
    ~TField() override;

    TDataSet *DataSet() const { return FDataSet; }
    // Virtual, unlike DetachDataSet and AttachDataSet, which overwrite the pointer directly and so
    // bypass the work of this method and its overrides.
    virtual void SetDataSet(TDataSet *Value);

    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Value);
    // With object fields the name path from the top field ("ADDR.CITY"); otherwise FieldName.
    QString FullName() const;
    TField *ParentField() const { return FParentField; }
    // Records the link from the child's side alone. The parent's list of children lives in
    // TObjectField and is not touched here.
    void SetParentField(TField *Value) { FParentField = Value; }
    const QString &DisplayLabel() const { return FDisplayLabel; }
    void SetDisplayLabel(const QString &Value);
    // Falls back to the field name while no label is set: a field named CITY with an empty label
    // shows as CITY, and with the label Town it shows as Town.
    QString DisplayName() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    Integer DisplayWidth() const;
    void SetDisplayWidth(Integer Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool Required() const { return FRequired; }
    // Stored directly without PropertyChanged, so the dataset's links hear nothing of a change
    // made here.
    void SetRequired(bool Value) { FRequired = Value; }
    Integer Size() const { return FSize; }
    // Size also feeds the base DefaultDisplayWidth, yet changing it sends no layout notice from
    // this setter.
    void SetSize(Integer Value) { FSize = Value; }
    const QString &EditMask() const { return FEditMask; }
    void SetEditMask(const QString &Value);
    TFieldType DataType() const { return FDataType; }
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind Value) { FFieldKind = Value; }
    // Calculated and Lookup are both derived from the one field kind, so they can't both be true,
    // and both are false for the default fkData.
    bool Calculated() const { return FFieldKind == fkCalculated; }
    bool Lookup() const { return FFieldKind == fkLookup; }
    // 1-based position among the dataset's field definitions; 0 for calculated and lookup fields.
    Integer FieldNo() const { return FFieldNo; }
    // Position in the dataset's field list; setting it reorders the list.
    Integer Index() const;
    void SetIndex(Integer Value);
    bool IsIndexField() const { return FIsIndexField; }

    // Lookup definition.
    const QString &KeyFields() const { return FKeyFields; }
    // The lookup setters for names just store text. Nothing is resolved against a dataset at this
    // point, so the names may be set in whatever order suits the caller.
    void SetKeyFields(const QString &Value) { FKeyFields = Value; }
    TDataSet *LookupDataSet() const { return FLookupDataSet; }
    void SetLookupDataSet(TDataSet *Value);
    const QString &LookupKeyFields() const { return FLookupKeyFields; }
    void SetLookupKeyFields(const QString &Value) { FLookupKeyFields = Value; }
    const QString &LookupResultField() const { return FLookupResultField; }
    void SetLookupResultField(const QString &Value) { FLookupResultField = Value; }

    // Values.
    bool IsNull() const;
    TFieldValue Value() const { return GetValue(); }
    // Conversion comes first, so SetData receives a value already in the form the subclass stores.
    // Calling SetData directly skips that step, and the caller then has to supply the right form.
    void SetValue(const TFieldValue &v) { SetData(ConvertValue(v)); }
    QString AsString() const { return GetAsString(); }
    void SetAsString(const QString &v) { SetAsStringImpl(v); }
    // Reads through the 64-bit getter and narrows with a plain cast. Use AsLargeInt where a value
    // may not fit an Integer.
    Integer AsInteger() const { return static_cast<Integer>(GetAsInt64()); }
    void SetAsInteger(Integer v) { SetAsInt64(v); }
    Int64 AsLargeInt() const { return GetAsInt64(); }
    void SetAsLargeInt(Int64 v) { SetAsInt64(v); }
    double AsFloat() const { return GetAsFloat(); }
    void SetAsFloat(double v) { SetAsFloatImpl(v); }
    // Currency shares the floating-point path with AsFloat, so one override of GetAsFloat or
    // SetAsFloatImpl serves both.
    Currency AsCurrency() const { return GetAsFloat(); }
    void SetAsCurrency(Currency v) { SetAsFloatImpl(v); }
    bool AsBoolean() const { return GetAsBoolean(); }
    void SetAsBoolean(bool v) { SetAsBooleanImpl(v); }
    // A date-time is a floating-point number here, so reading needs no hook of its own. Writing
    // has a separate one, which lets a subclass treat a date-time differently from an ordinary
    // number.
    TDateTime AsDateTime() const { return GetAsFloat(); }
    void SetAsDateTime(TDateTime v) { SetAsDateTimeImpl(v); }
    TFieldValue AsVariant() const { return GetValue(); }
    void SetAsVariant(const TFieldValue &v) { SetValue(v); }
    // NULL is the default-constructed value. It goes straight to SetData, so ConvertValue is not
    // asked to handle it on this path.
    void Clear() { SetData(TFieldValue()); }

    // Text as shown (DisplayText, with OnGetText and DisplayFormat) and as edited (Text).
    QString DisplayText() const { return GetTextOf(true); }
    QString Text() const { return GetTextOf(false); }
    void SetText(const QString &v);
    virtual bool IsValidChar(QChar c) const;
    bool CanModify() const;
    void FocusControl();

    // Raw value of the active record (NULL as an invalid QVariant).
    TFieldValue GetData() const;
    void SetData(const TFieldValue &v);
    // The value before the current edit (the record as fetched).
    TFieldValue OldValue() const;

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

    // For the dataset: slot of the value in a record buffer.
    Integer Slot() const { return FSlot; }
    void SetSlot(Integer v) { FSlot = v; }
    void SetFieldNo(Integer v) { FFieldNo = v; }
    void SetIsIndexField(bool v) { FIsIndexField = v; }
    // Makes the same assignment as the protected SetDataType, but publicly, so that a caller
    // outside the class family can set the type.
    void SetDataTypeForDef(TFieldType t) { FDataType = t; }
    // In form text a persistent field is written under its dataset and finds it again when read.
    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;

    // The dataset is going away: forget it without the checks SetDataSet makes.
    void DetachDataSet() { FDataSet = nullptr; }
    // A child of an object field reads its values from the dataset without being in its field list.
    void AttachDataSet(TDataSet *ds) { FDataSet = ds; }
    // Called by the dataset when a lookup or calculated value is produced.
    void SetCalcValue(const TFieldValue &v);

protected:
    void SetDataType(TFieldType t) { FDataType = t; }
    // A sized field is as wide as its size and an unsized one gets 10, so Size 25 gives 25 and
    // Size 0 gives 10. Classes whose text doesn't depend on Size override this.
    virtual Integer DefaultDisplayWidth() const { return FSize > 0 ? FSize : 10; }
    // The step between the raw value and the generic accessors. Overriding it changes what Value
    // and AsVariant return, while GetData still delivers the stored form.
    virtual TFieldValue GetValue() const { return GetData(); }
    // The base takes a value as it is, and subclasses turn it into their storage form. It is
    // const, so a conversion can refuse or alter the value but not change the field's own state.
    virtual TFieldValue ConvertValue(const TFieldValue &v) const { return v; }
    virtual QString GetAsString() const;
    virtual void SetAsStringImpl(const QString &v);
    virtual Int64 GetAsInt64() const;
    virtual void SetAsInt64(Int64 v);
    virtual double GetAsFloat() const;
    virtual void SetAsFloatImpl(double v);
    virtual bool GetAsBoolean() const;
    virtual void SetAsBooleanImpl(bool v);
    virtual void SetAsDateTimeImpl(TDateTime v);
    // The base makes no difference between the two kinds of text. The flag is there for overrides
    // that format shown and edited text differently.
    virtual QString GetText(bool displayText) const { return displayText ? AsString() : AsString(); }
    // Marked as not returning, so a getter can end with this call and needs no dummy return value
    // after it.
    [[noreturn]] void AccessError(const char *typeName) const;
    // Layout-affecting properties tell the dataset's links.
    void PropertyChanged(bool layoutAffected);
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    // The common entry for DisplayText and Text. It is private and not virtual, so subclasses
    // shape their text by overriding GetText.
    QString GetTextOf(bool displayText) const;

    // A plain pointer that does not keep the dataset alive. A dataset being destroyed has to call
    // DetachDataSet, or the field is left pointing at freed memory.
    TDataSet *FDataSet = nullptr;
    TField *FParentField = nullptr;
    QString FFieldName, FDisplayLabel, FEditMask;
    Integer FDisplayWidth = 0;
    TAlignment FAlignment = taLeftJustify;
    bool FVisible = true, FReadOnly = false, FRequired = false, FIsIndexField = false;
    Integer FSize = 0;
    TFieldType FDataType = ftUnknown;
    TFieldKind FFieldKind = fkData;
    Integer FFieldNo = 0;
    // Values in a record buffer are indexed from 0, so -1 can't be a real position and marks a
    // field that has not been given a slot.
    Integer FSlot = -1;
    QString FKeyFields, FLookupKeyFields, FLookupResultField;
    TDataSet *FLookupDataSet = nullptr;

protected:
    // Writes the member directly, bypassing SetAlignment, so a class can set its own starting
    // alignment without the effects of a property change.
    void SetDefaultAlignment(TAlignment a) { FAlignment = a; }
};

// A field class that differs from its base only in the data type it reports.
#define QV_DB_TYPED_FIELD(Name, Base)                                                                                  \
    class Name : public Base {                                                                                         \
        QV_OBJECT(Name, Base)                                                                                          \
    public:                                                                                                            \
        explicit Name(TComponent *AOwner = nullptr);                                                                   \
    };

// Adds conversion for generic and string writes, while reading as text stays with the base getter.
// The two flags are stored here and their setters have no further effect.
class TStringField : public TField {
    QV_OBJECT(TStringField, TField)
public:
    explicit TStringField(TComponent *AOwner = nullptr);
    bool FixedChar() const { return FFixedChar; }
    void SetFixedChar(bool v) { FFixedChar = v; }
    bool Transliterate() const { return FTransliterate; }
    void SetTransliterate(bool v) { FTransliterate = v; }

protected:
    TFieldValue ConvertValue(const TFieldValue &v) const override;
    void SetAsStringImpl(const QString &v) override;

private:
    bool FFixedChar = false, FTransliterate = true;
};

// The macro declares the constructor without a body, so a source file has to define it. Everything
// else, including text and conversion, comes from the base named second.
QV_DB_TYPED_FIELD(TWideStringField, TStringField)

class TGuidField : public TStringField {
    QV_OBJECT(TGuidField, TStringField)
public:
    explicit TGuidField(TComponent *AOwner = nullptr);
};

// Common base of the integer and floating-point fields. It keeps the display and edit formats
// apart, so shown text can carry decoration that would be in the way while typing.
class TNumericField : public TField {
    QV_OBJECT(TNumericField, TField)
public:
    explicit TNumericField(TComponent *AOwner = nullptr);
    const QString &DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &v);
    const QString &EditFormat() const { return FEditFormat; }
    void SetEditFormat(const QString &v);
    bool IsValidChar(QChar c) const override;

protected:
    // What the integer fields share: the text of the value (display or edit format), and a text parsed into
    // SetAsInt64 (an empty text is NULL).
    QString IntegerText(bool displayText) const;
    void SetIntegerText(const QString &v);

private:
    QString FDisplayFormat, FEditFormat;
};

// Overrides the write hooks for variants, text, integers and floats, while the typed getters stay
// those of the base class. On the reading side it replaces just GetText.
class TIntegerField : public TNumericField {
    QV_OBJECT(TIntegerField, TNumericField)
public:
    explicit TIntegerField(TComponent *AOwner = nullptr);
    Integer MinValue() const { return FMinValue; }
    void SetMinValue(Integer v) { FMinValue = v; }
    Integer MaxValue() const { return FMaxValue; }
    void SetMaxValue(Integer v) { FMaxValue = v; }

protected:
    TFieldValue ConvertValue(const TFieldValue &v) const override;
    void SetAsStringImpl(const QString &v) override;
    void SetAsInt64(Int64 v) override;
    void SetAsFloatImpl(double v) override;
    QString GetText(bool displayText) const override;
    // Takes the 64-bit value so that a number too large for Integer can be judged before it is
    // narrowed. Narrowed first, it might wrap into the permitted range and pass.
    void CheckRange(Int64 v) const;

private:
    Integer FMinValue = 0, FMaxValue = 0;
};

QV_DB_TYPED_FIELD(TSmallintField, TIntegerField)

QV_DB_TYPED_FIELD(TWordField, TIntegerField)

QV_DB_TYPED_FIELD(TAutoIncField, TIntegerField)

class TLargeintField : public TNumericField {
    // Derives from TNumericField and not from TIntegerField, so it has no MinValue, MaxValue or
    // CheckRange, and code that casts to TIntegerField does not match it.
    QV_OBJECT(TLargeintField, TNumericField)
public:
    explicit TLargeintField(TComponent *AOwner = nullptr);

protected:
    TFieldValue ConvertValue(const TFieldValue &v) const override;
    void SetAsStringImpl(const QString &v) override;
    void SetAsInt64(Int64 v) override;
    QString GetText(bool displayText) const override;
};

class TFloatField : public TNumericField {
    QV_OBJECT(TFloatField, TNumericField)
public:
    explicit TFloatField(TComponent *AOwner = nullptr);
    bool IsCurrency() const { return FCurrency; }
    void SetCurrency(bool v);
    Integer Precision() const { return FPrecision; }
    void SetPrecision(Integer v);

protected:
    TFieldValue ConvertValue(const TFieldValue &v) const override;
    void SetAsStringImpl(const QString &v) override;
    void SetAsFloatImpl(double v) override;
    QString GetText(bool displayText) const override;

private:
    bool FCurrency = false;
    // 15 is the number of decimal digits that a double is sure to hold. Digits beyond that may be
    // rounding noise.
    Integer FPrecision = 15;
};

// Keeps no state of its own. FCurrency is private to TFloatField, so this class has to go through
// SetCurrency to change it.
class TCurrencyField : public TFloatField {
    QV_OBJECT(TCurrencyField, TFloatField)
public:
    explicit TCurrencyField(TComponent *AOwner = nullptr);
};

// Exact numerics kept as doubles scaled to Size decimals.
class TBCDField : public TFloatField {
    QV_OBJECT(TBCDField, TFloatField)
public:
    explicit TBCDField(TComponent *AOwner = nullptr);
};

QV_DB_TYPED_FIELD(TFMTBCDField, TBCDField)

class TBooleanField : public TField {
    QV_OBJECT(TBooleanField, TField)
public:
    explicit TBooleanField(TComponent *AOwner = nullptr);
    // "True;False" by default: the texts for true and false.
    const QString &DisplayValues() const { return FDisplayValues; }
    void SetDisplayValues(const QString &v);

protected:
    TFieldValue ConvertValue(const TFieldValue &v) const override;
    QString GetAsString() const override;
    void SetAsStringImpl(const QString &v) override;
    void SetAsBooleanImpl(bool v) override;
    Integer DefaultDisplayWidth() const override;

private:
    QString FDisplayValues = QStringLiteral("True;False");
    // The two halves of FDisplayValues, kept split so the pair need not be taken apart whenever a
    // value is turned into text. They have to change together with it: the default pair
    // "True;False" belongs to the halves True and False.
    QString FTrue = QStringLiteral("True"), FFalse = QStringLiteral("False");
};

// Serves dates, times and both with one set of conversions. HasDate and HasTime act as virtual
// switches, and TDateField and TTimeField each turn one of them off instead of repeating the
// formatting code.
class TDateTimeField : public TField {
    QV_OBJECT(TDateTimeField, TField)
public:
    explicit TDateTimeField(TComponent *AOwner = nullptr);
    const QString &DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &v);

protected:
    TFieldValue ConvertValue(const TFieldValue &v) const override;
    QString GetAsString() const override;
    QString GetText(bool displayText) const override;
    void SetAsStringImpl(const QString &v) override;
    void SetAsDateTimeImpl(TDateTime v) override;
    // A date-time is itself a number, so a float written to this field is taken as one and follows
    // the same path, including a subclass's override of SetAsDateTimeImpl.
    void SetAsFloatImpl(double v) override { SetAsDateTimeImpl(v); }
    // 18 is the sum of the 10 that TDateField uses and the 8 that TTimeField uses.
    Integer DefaultDisplayWidth() const override { return 18; }
    virtual bool HasDate() const { return true; }
    virtual bool HasTime() const { return true; }

private:
    QString FDisplayFormat;
};

class TDateField : public TDateTimeField {
    QV_OBJECT(TDateField, TDateTimeField)
public:
    explicit TDateField(TComponent *AOwner = nullptr);

protected:
    bool HasTime() const override { return false; }
    // 10 is the length of a date written as dd.mm.yyyy.
    Integer DefaultDisplayWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
    QV_OBJECT(TTimeField, TDateTimeField)
public:
    explicit TTimeField(TComponent *AOwner = nullptr);

protected:
    bool HasDate() const override { return false; }
    // 8 is the length of a time written as hh:mm:ss.
    Integer DefaultDisplayWidth() const override { return 8; }
};

QV_DB_TYPED_FIELD(TSQLTimeStampField, TDateTimeField)

class TBinaryField : public TField {
    QV_OBJECT(TBinaryField, TField)
public:
    explicit TBinaryField(TComponent *AOwner = nullptr);

protected:
    // Changes the shown and edited text alone. AsString doesn't pass through GetText, so it keeps
    // the base conversion.
    QString GetText(bool displayText) const override;
};

class TBytesField : public TBinaryField {
    QV_OBJECT(TBytesField, TBinaryField)
public:
    explicit TBytesField(TComponent *AOwner = nullptr);
};

QV_DB_TYPED_FIELD(TVarBytesField, TBytesField)

class TBlobField : public TField {
    QV_OBJECT(TBlobField, TField)
public:
    explicit TBlobField(TComponent *AOwner = nullptr);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &v);
    Integer BlobSize() const;
    bool Modified() const { return FModified; }
    // A plain flag for callers to raise or clear. Setting it neither touches the stored value nor
    // tells the dataset.
    void SetModified(bool v) { FModified = v; }

protected:
    QString GetText(bool displayText) const override;
    QString GetAsString() const override;
    void SetAsStringImpl(const QString &v) override;
    TFieldValue ConvertValue(const TFieldValue &v) const override;

private:
    bool FModified = false;
};

// Replaces the string getter, the string setter and the conversion of TBlobField but not GetText,
// so a memo's shown text is still decided by the blob class.
class TMemoField : public TBlobField {
    QV_OBJECT(TMemoField, TBlobField)
public:
    explicit TMemoField(TComponent *AOwner = nullptr);

protected:
    QString GetAsString() const override;
    void SetAsStringImpl(const QString &v) override;
    TFieldValue ConvertValue(const TFieldValue &v) const override;
};

QV_DB_TYPED_FIELD(TGraphicField, TBlobField)

QV_DB_TYPED_FIELD(TVariantField, TField)

// Interface values are kept as Variants: automation objects travel in the Variant's automation slot.
QV_DB_TYPED_FIELD(TInterfaceField, TField)

QV_DB_TYPED_FIELD(TIDispatchField, TInterfaceField)

// Object fields: children are fields of their own, the top one shows them as one value.
class TObjectField : public TField {
    QV_OBJECT(TObjectField, TField)
public:
    explicit TObjectField(TComponent *AOwner = nullptr);
    Integer FieldCount() const { return Integer(FFields.size()); }
    // There is no bounds check, so i must lie between 0 and FieldCount() - 1. With no children, no
    // index is valid.
    TField *Fields(Integer i) const { return FFields[size_t(i)]; }
    void AddField(TField *f);
    void RemoveField(TField *f);

protected:
    QString GetAsString() const override;

private:
    // Holds plain pointers, so destroying or clearing the vector deletes no field. A child that is
    // destroyed has to be taken out, or its pointer here dangles.
    std::vector<TField *> FFields;
};

QV_DB_TYPED_FIELD(TADTField, TObjectField)

QV_DB_TYPED_FIELD(TArrayField, TObjectField)

class TDataSetField : public TObjectField {
    QV_OBJECT(TDataSetField, TObjectField)
public:
    explicit TDataSetField(TComponent *AOwner = nullptr);
    TDataSet *NestedDataSet() const { return FNested; }
    void SetNestedDataSet(TDataSet *v) { FNested = v; }

private:
    // Null until SetNestedDataSet is called, so a caller of NestedDataSet has to check before
    // using the result. The setter stores the pointer and does not touch a dataset set earlier.
    TDataSet *FNested = nullptr;
};

QV_DB_TYPED_FIELD(TReferenceField, TDataSetField)

class TAggregateField : public TField {
    QV_OBJECT(TAggregateField, TField)
public:
    explicit TAggregateField(TComponent *AOwner = nullptr);
    const QString &Expression() const { return FExpression; }
    // Keeps the text as given, with no parsing at this point, so a mistake in the expression does
    // not show up here.
    void SetExpression(const QString &v) { FExpression = v; }

private:
    QString FExpression;
};

// The field class the dataset creates for a type (null for ftUnknown and types without one).
TClass DefaultFieldClass(TFieldType t);
