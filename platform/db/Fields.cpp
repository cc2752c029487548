/*
 * Implements the field objects through which a dataset's columns are read, written, formatted and
 * parsed. A field holds settings but not the column value: reads go through GetData to the owning
 * dataset, and typed or text setters convert their input and end in SetData, which checks access
 * and passes the value back to the dataset. Subclasses override the conversion, text and setter
 * hooks, so the same call behaves by column type, with an invalid TFieldValue standing for null.
 * Property setters report to the dataset through PropertyChanged, and a field should be attached
 * to or moved between datasets only while they are closed. DefaultFieldClass picks the class for a
 * column type.
 */
#include "platform/db/Fields.h"

#include "platform/db/DataSet.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FloatUtils.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>

QV_UNIT(DB)

namespace {

// Time text is the fallback: with both flags false the result is the same as for time alone.
QString DateTimeText(TDateTime v, bool date, bool time) {
    if (date && time)
        return DateTimeToStr(v);
    return date ? DateToStr(v) : TimeToStr(v);
}

// Tries each accepted form in turn and stops at the first that fits. Returns false instead of
// throwing, so callers can raise an error worded for their own field type.
bool ParseDateTimeText(const QString &text, TDateTime &out) {
    const QString s = text.trimmed();
    // The user's formats first, then the usual fixed forms.
    try {
        out = StrToDateTime(s);
        return true;
    } catch (const EConvertError &) {
    }
    // QDateTime::fromString must match the whole string, so a format without a time part does not
    // accept text that has one. "d.M.yyyy" is what lets in single digits such as 5.3.2024.
    static const char *const dateFormats[] = {"dd.MM.yyyy H:mm:ss", "dd.MM.yyyy H:mm", "d.M.yyyy", "dd.MM.yyyy",
                                              "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"};
    for (const char *f : dateFormats) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid()) {
            // Day zero of a TDateTime is 30 December 1899, and the fraction is the share of the
            // day gone by. Before day zero the fraction must be subtracted, because its size
            // counts forward in time even when the whole number is negative: 1 January 1900 12:00
            // gives 2 + 0.5 = 2.5, while 29 December 1899 06:00 gives -1 - 0.25 = -1.25.
            const double days = QDate(1899, 12, 30).daysTo(dt.date());
            const double fr = dt.time().msecsSinceStartOfDay() / 86400000.0;
            out = days >= 0 ? days + fr : days - fr;
            return true;
        }
    }
    // A time without a date becomes a bare fraction on day zero, so "6:00" yields 0.25.
    for (const char *f : {"H:mm:ss", "H:mm"}) {
        const QTime t = QTime::fromString(s, QString::fromLatin1(f));
        if (t.isValid()) {
            out = t.msecsSinceStartOfDay() / 86400000.0;
            return true;
        }
    }
    return false;
}

// Being noreturn matters to the callers: they use the parsed variable straight after a
// failed-parse branch, with no return of their own.
[[noreturn]] void InvalidValue(const QString &text, const char *what) {
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

// The number formats fields accept: '.' or ',' as the decimal separator.
bool ParseFloat(const QString &text, double &out) {
    QString s = text.trimmed();
    bool ok = false;
    out = s.toDouble(&ok);
    if (!ok) {
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        out = s.toDouble(&ok);
    }
    return ok;
}

QString FormatNumber(const QString &format, double v) { return FormatFloat(format, v); }

} // namespace

// ---------------------------------------------------------------- TField

QV_PUBLISHED(TField) {
    P.Enum("Alignment", &TField::Alignment, &TField::SetAlignment, taLeftJustify);
    P.Str("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel);
    P.Int("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth);
    P.Str("EditMask", &TField::EditMask, &TField::SetEditMask);
    P.Enum("FieldKind", &TField::FieldKind, &TField::SetFieldKind, fkData);
    P.Str("FieldName", &TField::FieldName, &TField::SetFieldName);
    P.Int("Index", &TField::Index, &TField::SetIndex);
    P.Str("KeyFields", &TField::KeyFields, &TField::SetKeyFields);
    P.Object("LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet);
    P.Str("LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields);
    P.Str("LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField);
    P.Bool("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly, false);
    P.Bool("Required", &TField::Required, &TField::SetRequired, false);
    P.Bool("Visible", &TField::Visible, &TField::SetVisible, true);
    P.Event("OnChange", &TField::OnChange);
    P.Event("OnGetText", &TField::OnGetText);
    P.Event("OnSetText", &TField::OnSetText);
    P.Event("OnValidate", &TField::OnValidate);
}

// The constructor of a field class declared with QV_DB_TYPED_FIELD.
#define QV_DB_TYPED_FIELD_IMPL(Name, Base, Type)                                                                       \
    QV_CLASS_IMPL(Name)                                                                                                \
    Name::Name(TComponent *AOwner) : Base(AOwner) { SetDataType(Type); }

TField::TField(TComponent *AOwner) : TComponent(AOwner) {}

// Takes the field out of the dataset's list so that no dangling pointer stays there. By now the
// subclass parts are already destroyed, so RemoveField may rely only on what TField itself
// provides.
TField::~TField() {
    if (FDataSet)
        FDataSet->RemoveField(this);
}

// Moves the field between datasets, or detaches it when Value is null. The inactive check comes
// before each list is touched, because an open dataset works with the fields it has. FDataSet is
// assigned last, so during AddField it does not yet point to the new dataset.
void TField::SetDataSet(TDataSet *Value) {
    if (Value == FDataSet)
        return;
    if (FDataSet) {
        FDataSet->CheckInactive();
        FDataSet->RemoveField(this);
    }
    if (Value) {
        Value->CheckInactive();
        Value->AddField(this);
    }
    FDataSet = Value;
}

TComponent *TField::GetParentComponent() const { return FDataSet; }

// A parent that is not a dataset, null included, fails the cast and leaves the present dataset in
// place. Detaching has to go through SetDataSet.
void TField::SetParentComponent(TComponent *Value) {
    if (auto *ds = dynamic_cast<TDataSet *>(Value))
        SetDataSet(ds);
}

void TField::SetFieldName(const QString &Value) {
    if (FDataSet && FDataSet->Active())
        FDataSet->CheckInactive();
    FFieldName = Value;
}

// Walks up the parent fields recursively: a field "City" inside an object field "Address" gives
// "Address.City".
QString TField::FullName() const {
    if (FParentField)
        return FParentField->FullName() + QLatin1Char('.') + FFieldName;
    return FFieldName;
}

// A label equal to the field name is stored as empty, meaning the field has no label of its own.
// The comparison below uses this reduced form, so setting the name again on an unlabelled field
// triggers no layout update.
void TField::SetDisplayLabel(const QString &Value) {
    const QString v = Value == FFieldName ? QString() : Value;
    if (v == FDisplayLabel)
        return;
    FDisplayLabel = v;
    PropertyChanged(true);
}

// A stored width of zero or less means "not set", and the type's own default is used.
Integer TField::DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : DefaultDisplayWidth(); }

void TField::SetDisplayWidth(Integer Value) {
    // The test for zero lets an explicit width be recorded even when it equals the default. With a
    // default of 10 and nothing stored, setting 10 stores 10, and the width then no longer follows
    // the default.
    if (Value == DisplayWidth() && FDisplayWidth != 0)
        return;
    FDisplayWidth = Value;
    PropertyChanged(true);
}

void TField::SetAlignment(TAlignment Value) {
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    PropertyChanged(false);
}

void TField::SetVisible(bool Value) {
    if (Value == FVisible)
        return;
    FVisible = Value;
    PropertyChanged(true);
}

void TField::SetReadOnly(bool Value) {
    if (Value == FReadOnly)
        return;
    FReadOnly = Value;
    PropertyChanged(true);
}

void TField::SetEditMask(const QString &Value) {
    FEditMask = Value;
    PropertyChanged(false);
}

// Position is not stored here but looked up in the dataset's field list, so a detached field
// reports -1 and ignores SetIndex.
Integer TField::Index() const { return FDataSet ? FDataSet->Fields().IndexOf(this) : -1; }

void TField::SetIndex(Integer Value) {
    if (FDataSet)
        FDataSet->MoveField(this, Value);
}

// The free notification must follow the pointer: it is withdrawn from the old dataset before the
// pointer is overwritten and requested from the new one afterwards. Notification relies on it to
// clear the pointer when the lookup dataset is destroyed.
void TField::SetLookupDataSet(TDataSet *Value) {
    if (FLookupDataSet == Value)
        return;
    if (FLookupDataSet)
        FLookupDataSet->RemoveFreeNotification(this);
    FLookupDataSet = Value;
    if (FLookupDataSet)
        FLookupDataSet->FreeNotification(this);
}

void TField::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FLookupDataSet)
        FLookupDataSet = nullptr;
}

// Tells the dataset that a setting changed. Setters pass true for label, width, visibility and
// read-only state, and false where only the way a value is rendered changes, such as alignment,
// mask or number format. Does nothing on a detached field.
void TField::PropertyChanged(bool layoutAffected) {
    if (FDataSet)
        FDataSet->FieldLayoutChanged(layoutAffected);
}

// A detached field yields an invalid value, which IsNull and the typed getters treat as null, so
// reading one is not an error.
TFieldValue TField::GetData() const {
    if (!FDataSet)
        return TFieldValue();
    return FDataSet->GetFieldValue(this);
}

TFieldValue TField::OldValue() const { return FDataSet ? FDataSet->GetOldFieldValue(this) : TFieldValue(); }

// Both forms of "no value" count: an invalid variant and a valid one that holds null.
bool TField::IsNull() const {
    const TFieldValue v = GetData();
    return !v.isValid() || v.isNull();
}

// The common exit of the setters. The dataset pointer is used right after the first check, so this
// depends on DatabaseErrorFmt throwing and not returning.
void TField::SetData(const TFieldValue &v) {
    if (!FDataSet)
        DatabaseErrorFmt("Field '%1' must be bound to a dataset", {DisplayName()}, Name());
    const TDataSetState s = FDataSet->State();
    // Read-only guards ordinary edits. It does not apply while a search key or filter is being
    // filled in or calculated values are being produced, since those writes do not edit the
    // record, and lookup fields are exempt in every state.
    if (FReadOnly && FFieldKind != fkLookup && s != dsSetKey && s != dsCalcFields && s != dsFilter &&
        s != dsInternalCalc)
        DatabaseErrorFmt(DBConsts::SFieldReadOnly, {DisplayName()});
    FDataSet->SetFieldValue(this, v);
}

// Writes past the read-only check in SetData. The field must already be attached, because the
// dataset pointer is used without a test.
void TField::SetCalcValue(const TFieldValue &v) { FDataSet->SetFieldValue(this, v); }

// An OnGetText handler replaces the built-in text completely. It starts from an empty string, so a
// handler that leaves text alone makes the field show nothing. The const_cast is there because
// handlers take a non-const sender.
QString TField::GetTextOf(bool displayText) const {
    if (OnGetText.Callable()) {
        QString text;
        OnGetText(const_cast<TField *>(this), text, displayText);
        return text;
    }
    return GetText(displayText);
}

// With an OnSetText handler assigned, nothing is stored here: the handler has to parse the text
// and assign the value itself.
void TField::SetText(const QString &v) {
    if (OnSetText.Callable())
        OnSetText(this, v);
    else
        SetAsString(v);
}

bool TField::IsValidChar(QChar c) const { return c.unicode() >= 32 || c == QLatin1Char('\t'); }

// Only data and lookup fields can be edited by the user, so calculated and aggregate fields answer
// false even when the dataset itself is editable.
bool TField::CanModify() const {
    if (FReadOnly || !FDataSet)
        return false;
    if (FFieldKind != fkData && FFieldKind != fkLookup)
        return false;
    return FDataSet->CanModify();
}

void TField::FocusControl() {
    if (!FDataSet || !FDataSet->Active())
        return;
    // The event carries the address of this local pointer, not the field itself. It is valid only
    // until DataEvent returns, so a receiver must handle it at once and not keep it.
    TField *f = this;
    FDataSet->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(&f));
}

void TField::AccessError(const char *typeName) const {
    DatabaseErrorFmt("Invalid type conversion for field '%1' to %2", {DisplayName(), QLatin1String(typeName)});
}

QString TField::GetAsString() const {
    const TFieldValue v = GetData();
    return v.isValid() ? v.toString() : QString();
}

void TField::SetAsStringImpl(const QString &v) { SetData(v.isEmpty() ? TFieldValue() : TFieldValue(v)); }

// Null reads as 0. Text that is not a whole number gets a second try as a decimal and is rounded,
// so "2,6" reads as 3; text that is no number at all raises EConvertError.
Int64 TField::GetAsInt64() const {
    const TFieldValue v = GetData();
    if (!v.isValid())
        return 0;
    bool ok = false;
    const Int64 r = v.toLongLong(&ok);
    if (!ok) {
        double d;
        if (ParseFloat(v.toString(), d))
            return static_cast<Int64>(std::llround(d));
        InvalidValue(v.toString(), "integer value");
    }
    return r;
}

void TField::SetAsInt64(Int64 v) { SetData(TFieldValue(static_cast<qlonglong>(v))); }

double TField::GetAsFloat() const {
    const TFieldValue v = GetData();
    if (!v.isValid())
        return 0;
    double d;
    // Text takes its own path because QVariant would not accept a decimal comma and would quietly
    // return 0 for bad text, where this raises an error.
    if (v.typeId() == QMetaType::QString) {
        if (!ParseFloat(v.toString(), d))
            InvalidValue(v.toString(), "floating point value");
        return d;
    }
    return v.toDouble();
}

void TField::SetAsFloatImpl(double v) { SetData(TFieldValue(v)); }

bool TField::GetAsBoolean() const {
    const TFieldValue v = GetData();
    return v.isValid() && v.toBool();
}

void TField::SetAsBooleanImpl(bool v) { SetData(TFieldValue(v)); }

void TField::SetAsDateTimeImpl(TDateTime v) { SetData(TFieldValue(v)); }

// ---------------------------------------------------------------- strings

QV_PUBLISHED(TStringField) {
    P.Int("Size", &TStringField::Size, &TStringField::SetSize, 20);
    P.Bool("FixedChar", &TStringField::FixedChar, &TStringField::SetFixedChar, false);
    P.Bool("Transliterate", &TStringField::Transliterate, &TStringField::SetTransliterate, true);
}

TStringField::TStringField(TComponent *AOwner) : TField(AOwner) {
    SetDataType(ftString);
    SetSize(20);
}

// An empty string stays an empty string here and does not become null. Assigning through
// SetAsStringImpl differs: there, empty text is stored as null.
TFieldValue TStringField::ConvertValue(const TFieldValue &v) const {
    if (!v.isValid() || v.isNull())
        return TFieldValue();
    return TFieldValue(v.toString());
}

void TStringField::SetAsStringImpl(const QString &v) { SetData(v.isEmpty() ? TFieldValue() : TFieldValue(v)); }

// The base constructor runs first and sets ftString and size 20; the macro's body then overwrites
// only the data type, so the size carries over. The other typed subclasses inherit their base
// settings in the same way.
QV_DB_TYPED_FIELD_IMPL(TWideStringField, TStringField, ftWideString)

QV_CLASS_IMPL(TGuidField)
TGuidField::TGuidField(TComponent *AOwner) : TStringField(AOwner) {
    SetDataType(ftGuid);
    SetSize(38);
}

// ---------------------------------------------------------------- numbers

QV_PUBLISHED(TNumericField) {
    // Published again with right alignment, matching the default set in the constructor below.
    // Change the two together.
    P.Enum("Alignment", &TNumericField::Alignment, &TNumericField::SetAlignment, taRightJustify);
    P.Str("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat);
    P.Str("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat);
}

TNumericField::TNumericField(TComponent *AOwner) : TField(AOwner) { SetDefaultAlignment(taRightJustify); }

QString TNumericField::IntegerText(bool displayText) const {
    if (IsNull())
        return QString();
    // Display text uses DisplayFormat. Edit text uses EditFormat if there is one and otherwise
    // falls back to DisplayFormat, so setting only DisplayFormat affects the text in an editor
    // too.
    const QString &fmt = displayText || EditFormat().isEmpty() ? DisplayFormat() : EditFormat();
    if (!fmt.isEmpty())
        return FormatNumber(fmt, static_cast<double>(AsLargeInt()));
    return QString::number(AsLargeInt());
}

// Blank text stores null. Only whole numbers pass, so "12.0" is an error here. Storing goes
// through SetAsInt64, which lets TIntegerField add its range check.
void TNumericField::SetIntegerText(const QString &v) {
    if (v.trimmed().isEmpty()) {
        SetData(TFieldValue());
        return;
    }
    bool ok = false;
    const qlonglong i = v.trimmed().toLongLong(&ok);
    if (!ok)
        InvalidValue(v, "integer value");
    SetAsInt64(i);
}

void TNumericField::SetDisplayFormat(const QString &v) {
    FDisplayFormat = v;
    PropertyChanged(false);
}

void TNumericField::SetEditFormat(const QString &v) {
    FEditFormat = v;
    PropertyChanged(false);
}

// Screens single characters, not their order, so "1-e" passes here and is caught only when the
// text is parsed. All control characters are let through, where the TField version accepts only
// the tab.
bool TNumericField::IsValidChar(QChar c) const {
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
           c == QLatin1Char(',') || c == QLatin1Char('e') || c == QLatin1Char('E') || c.unicode() < 32;
}

QV_PUBLISHED(TIntegerField) {
    P.Int("MaxValue", &TIntegerField::MaxValue, &TIntegerField::SetMaxValue, 0);
    P.Int("MinValue", &TIntegerField::MinValue, &TIntegerField::SetMinValue, 0);
}

TIntegerField::TIntegerField(TComponent *AOwner) : TNumericField(AOwner) { SetDataType(ftInteger); }

// With both limits at 0 no range applies. Once either is nonzero both are enforced, inclusively:
// limits 0 and 100 accept 0 and 100 but refuse -1 and 101.
void TIntegerField::CheckRange(Int64 v) const {
    if ((FMinValue != 0 || FMaxValue != 0) && (v < FMinValue || v > FMaxValue))
        DatabaseErrorFmt("%1 is not a valid value for field '%2'. The allowed range is %3 to %4",
                         {QString::number(v), DisplayName(), QString::number(FMinValue), QString::number(FMaxValue)});
}

TFieldValue TIntegerField::ConvertValue(const TFieldValue &v) const {
    if (!v.isValid() || v.isNull())
        return TFieldValue();
    bool ok = false;
    const qlonglong i = v.toLongLong(&ok);
    if (!ok) {
        double d;
        // Decimal notation is accepted as long as the value is whole: "12,0" becomes 12, while
        // "12,5" is an error and is not rounded.
        if (!ParseFloat(v.toString(), d) || d != std::trunc(d))
            InvalidValue(v.toString(), "integer value");
        return TFieldValue(static_cast<qlonglong>(d));
    }
    CheckRange(i);
    return TFieldValue(i);
}

void TIntegerField::SetAsStringImpl(const QString &v) { SetIntegerText(v); }

// The range is tested before SetData, so a refused value never reaches the dataset.
void TIntegerField::SetAsInt64(Int64 v) {
    CheckRange(v);
    SetData(TFieldValue(static_cast<qlonglong>(v)));
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. The rounded number is what the
// range check sees.
void TIntegerField::SetAsFloatImpl(double v) { SetAsInt64(static_cast<Int64>(std::llround(v))); }

QString TIntegerField::GetText(bool displayText) const { return IntegerText(displayText); }

QV_DB_TYPED_FIELD_IMPL(TSmallintField, TIntegerField, ftSmallint)
QV_DB_TYPED_FIELD_IMPL(TWordField, TIntegerField, ftWord)
QV_DB_TYPED_FIELD_IMPL(TAutoIncField, TIntegerField, ftAutoInc)

QV_CLASS_IMPL(TLargeintField)
TLargeintField::TLargeintField(TComponent *AOwner) : TNumericField(AOwner) { SetDataType(ftLargeint); }

// Stricter than TIntegerField: there is no second try as a decimal, so the text "12.0" raises an
// error.
TFieldValue TLargeintField::ConvertValue(const TFieldValue &v) const {
    if (!v.isValid() || v.isNull())
        return TFieldValue();
    bool ok = false;
    const qlonglong i = v.toLongLong(&ok);
    if (!ok)
        InvalidValue(v.toString(), "integer value");
    return TFieldValue(i);
}

void TLargeintField::SetAsStringImpl(const QString &v) { SetIntegerText(v); }

void TLargeintField::SetAsInt64(Int64 v) { SetData(TFieldValue(static_cast<qlonglong>(v))); }

QString TLargeintField::GetText(bool displayText) const { return IntegerText(displayText); }

QV_PUBLISHED(TFloatField) {
    P.Bool("currency", &TFloatField::IsCurrency, &TFloatField::SetCurrency, false);
    P.Int("Precision", &TFloatField::Precision, &TFloatField::SetPrecision, 15);
}

TFloatField::TFloatField(TComponent *AOwner) : TNumericField(AOwner) { SetDataType(ftFloat); }

void TFloatField::SetCurrency(bool v) {
    FCurrency = v;
    PropertyChanged(false);
}

void TFloatField::SetPrecision(Integer v) {
    // Values outside 2 to 15 are clamped without an error: 0 becomes 2 and 20 becomes 15.
    FPrecision = v < 2 ? 2 : (v > 15 ? 15 : v);
    PropertyChanged(false);
}

TFieldValue TFloatField::ConvertValue(const TFieldValue &v) const {
    if (!v.isValid() || v.isNull())
        return TFieldValue();
    if (v.typeId() == QMetaType::QString) {
        double d;
        if (!ParseFloat(v.toString(), d))
            InvalidValue(v.toString(), "floating point value");
        return TFieldValue(d);
    }
    return TFieldValue(v.toDouble());
}

// Blank text means null, not zero. The parse takes a decimal point or comma whatever the user's
// locale.
void TFloatField::SetAsStringImpl(const QString &v) {
    if (v.trimmed().isEmpty()) {
        SetData(TFieldValue());
        return;
    }
    double d;
    if (!ParseFloat(v, d))
        InvalidValue(v, "floating point value");
    SetAsFloatImpl(d);
}

void TFloatField::SetAsFloatImpl(double v) { SetData(TFieldValue(v)); }

// An explicit format wins over the currency flag. Without one, the flag applies the fixed
// two-decimal pattern to display text only, and edit text stays a plain number without grouping.
QString TFloatField::GetText(bool displayText) const {
    if (IsNull())
        return QString();
    const double v = AsFloat();
    const QString &fmt = displayText || EditFormat().isEmpty() ? DisplayFormat() : EditFormat();
    if (!fmt.isEmpty())
        return FormatNumber(fmt, v);
    if (FCurrency && displayText)
        return FormatNumber(QStringLiteral("#,##0.00"), v);
    return FloatToStr(v);
}

QV_CLASS_IMPL(TCurrencyField)
TCurrencyField::TCurrencyField(TComponent *AOwner) : TFloatField(AOwner) {
    // Replaces the ftFloat that the TFloatField constructor has just set.
    SetDataType(ftCurrency);
    SetCurrency(true);
}

QV_CLASS_IMPL(TBCDField)
TBCDField::TBCDField(TComponent *AOwner) : TFloatField(AOwner) {
    SetDataType(ftBCD);
    SetSize(4);
}

QV_DB_TYPED_FIELD_IMPL(TFMTBCDField, TBCDField, ftFMTBcd)

// ---------------------------------------------------------------- Boolean

QV_PUBLISHED(TBooleanField) {
    P.Str("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues);
}

TBooleanField::TBooleanField(TComponent *AOwner) : TField(AOwner) { SetDataType(ftBoolean); }

// Splits at the first semicolon: "Yes;No" gives "Yes" for true and "No" for false. Without a
// semicolon the whole text stands for true and false shows as empty. If both parts are empty the
// error is raised before anything is assigned, so the old texts survive.
void TBooleanField::SetDisplayValues(const QString &v) {
    const qsizetype semi = v.indexOf(QLatin1Char(';'));
    const QString t = semi < 0 ? v : v.left(semi);
    const QString f = semi < 0 ? QString() : v.mid(semi + 1);
    if (t.isEmpty() && f.isEmpty())
        DatabaseErrorFmt("'%1' is not a valid boolean value for field '%2'", {v, DisplayName()});
    FDisplayValues = v;
    FTrue = t;
    FFalse = f;
    // Layout is affected because the default width is the length of the longer text.
    PropertyChanged(true);
}

Integer TBooleanField::DefaultDisplayWidth() const { return Integer(std::max(FTrue.size(), FFalse.size())); }

TFieldValue TBooleanField::ConvertValue(const TFieldValue &v) const {
    if (!v.isValid() || v.isNull())
        return TFieldValue();
    return TFieldValue(v.toBool());
}

QString TBooleanField::GetAsString() const {
    if (IsNull())
        return QString();
    return AsBoolean() ? FTrue : FFalse;
}

void TBooleanField::SetAsStringImpl(const QString &v) {
    const QString s = v.trimmed();
    if (s.isEmpty()) {
        SetData(TFieldValue());
        return;
    }
    // Any leading part of a text is enough, in either case: with "Yes;No", "y" is true and "NO" is
    // false. The true text is tried first, so with "On;Off" a lone "o" means true.
    if (!FTrue.isEmpty() && FTrue.startsWith(s, Qt::CaseInsensitive))
        SetAsBooleanImpl(true);
    else if (!FFalse.isEmpty() && FFalse.startsWith(s, Qt::CaseInsensitive))
        SetAsBooleanImpl(false);
    else
        DatabaseErrorFmt("'%1' is not a valid boolean value for field '%2'", {v, DisplayName()});
}

void TBooleanField::SetAsBooleanImpl(bool v) { SetData(TFieldValue(v)); }

// ---------------------------------------------------------------- dates

QV_PUBLISHED(TDateTimeField) {
    P.Str("DisplayFormat", &TDateTimeField::DisplayFormat, &TDateTimeField::SetDisplayFormat);
}

TDateTimeField::TDateTimeField(TComponent *AOwner) : TField(AOwner) { SetDataType(ftDateTime); }

void TDateTimeField::SetDisplayFormat(const QString &v) {
    FDisplayFormat = v;
    PropertyChanged(false);
}

// Text is parsed to a day number; other values are taken as day numbers already and only converted
// to double.
TFieldValue TDateTimeField::ConvertValue(const TFieldValue &v) const {
    if (!v.isValid() || v.isNull())
        return TFieldValue();
    if (v.typeId() == QMetaType::QString) {
        TDateTime d;
        if (!ParseDateTimeText(v.toString(), d))
            InvalidValue(v.toString(), "date and time");
        return TFieldValue(d);
    }
    return TFieldValue(v.toDouble());
}

QString TDateTimeField::GetAsString() const {
    if (IsNull())
        return QString();
    return DateTimeText(AsDateTime(), HasDate(), HasTime());
}

// DisplayFormat shapes display text only. Edit text keeps the standard form, which the parser
// tries first when the text comes back.
QString TDateTimeField::GetText(bool displayText) const {
    if (IsNull())
        return QString();
    if (displayText && !FDisplayFormat.isEmpty())
        return ::FormatDateTime(FDisplayFormat, AsDateTime());
    return GetAsString();
}

void TDateTimeField::SetAsStringImpl(const QString &v) {
    if (v.trimmed().isEmpty()) {
        SetData(TFieldValue());
        return;
    }
    TDateTime d;
    if (!ParseDateTimeText(v, d))
        InvalidValue(v, HasDate() ? (HasTime() ? "date and time" : "date") : "time");
    SetAsDateTimeImpl(d);
}

void TDateTimeField::SetAsDateTimeImpl(TDateTime v) {
    // Keeps only the part the field type holds: from 45000.75 a date field stores 45000 and a time
    // field 0.75. fabs is needed for days before day zero, where the fraction is negative: -1.25
    // gives a time of 0.25.
    if (!HasTime())
        v = std::trunc(v);
    else if (!HasDate())
        v = std::fabs(v - std::trunc(v));
    SetData(TFieldValue(v));
}

QV_CLASS_IMPL(TDateField)
TDateField::TDateField(TComponent *AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }
QV_CLASS_IMPL(TTimeField)
TTimeField::TTimeField(TComponent *AOwner) : TDateTimeField(AOwner) { SetDataType(ftTime); }
QV_DB_TYPED_FIELD_IMPL(TSQLTimeStampField, TDateTimeField, ftTimeStamp)

// ---------------------------------------------------------------- binary and blobs

QV_CLASS_IMPL(TBinaryField)
TBinaryField::TBinaryField(TComponent *AOwner) : TField(AOwner) {}

// The content is not shown, only whether there is any: lower case for null, capitals for a value.
QString TBinaryField::GetText(bool) const { return IsNull() ? QStringLiteral("(bytes)") : QStringLiteral("(BYTES)"); }

QV_CLASS_IMPL(TBytesField)
TBytesField::TBytesField(TComponent *AOwner) : TBinaryField(AOwner) {
    SetDataType(ftBytes);
    SetSize(16);
}
QV_DB_TYPED_FIELD_IMPL(TVarBytesField, TBytesField, ftVarBytes)

QV_CLASS_IMPL(TBlobField)
TBlobField::TBlobField(TComponent *AOwner) : TField(AOwner) { SetDataType(ftBlob); }

// A value held as text is returned as UTF-8, so BlobSize counts bytes and not characters: a memo
// holding a single "é" has size 2.
QByteArray TBlobField::AsBytes() const {
    const TFieldValue v = GetData();
    if (!v.isValid())
        return QByteArray();
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

// Empty data is stored as null. The modified flag is set only after SetData succeeds, so a refused
// write leaves it unchanged.
void TBlobField::SetAsBytes(const QByteArray &v) {
    SetData(v.isEmpty() ? TFieldValue() : TFieldValue(v));
    FModified = true;
}

Integer TBlobField::BlobSize() const { return Integer(AsBytes().size()); }

QString TBlobField::GetText(bool) const {
    // Blobs show their kind, in capitals when they hold something.
    const QString kind = DataType() == ftMemo ? QStringLiteral("memo")
                         : DataType() == ftGraphic ? QStringLiteral("graphic")
                                                   : QStringLiteral("blob");
    return IsNull() ? QLatin1Char('(') + kind + QLatin1Char(')') : QLatin1Char('(') + kind.toUpper() + QLatin1Char(')');
}

// Latin-1 maps each byte to exactly one character, so binary content passes through a string and
// back by SetAsStringImpl without change. Another encoding here or there would break that round
// trip.
QString TBlobField::GetAsString() const {
    const TFieldValue v = GetData();
    if (!v.isValid())
        return QString();
    return v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray()) : v.toString();
}

void TBlobField::SetAsStringImpl(const QString &v) { SetAsBytes(v.toLatin1()); }

// Stores bytes, using the same Latin-1 mapping for text. TMemoField overrides this because its
// values are kept as text, with the full range of characters.
TFieldValue TBlobField::ConvertValue(const TFieldValue &v) const {
    if (!v.isValid() || v.isNull())
        return TFieldValue();
    return TFieldValue(v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toLatin1());
}

QV_CLASS_IMPL(TMemoField)
TMemoField::TMemoField(TComponent *AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }

QString TMemoField::GetAsString() const {
    const TFieldValue v = GetData();
    return v.isValid() ? v.toString() : QString();
}

// Bypasses the byte-based setters of TBlobField to keep the text as it is, so it has to set the
// modified flag itself.
void TMemoField::SetAsStringImpl(const QString &v) {
    SetData(v.isEmpty() ? TFieldValue() : TFieldValue(v));
    SetModified(true);
}

TFieldValue TMemoField::ConvertValue(const TFieldValue &v) const {
    if (!v.isValid() || v.isNull())
        return TFieldValue();
    return TFieldValue(v.toString());
}

QV_DB_TYPED_FIELD_IMPL(TGraphicField, TBlobField, ftGraphic)

QV_DB_TYPED_FIELD_IMPL(TVariantField, TField, ftVariant)

QV_DB_TYPED_FIELD_IMPL(TInterfaceField, TField, ftInterface)

QV_DB_TYPED_FIELD_IMPL(TIDispatchField, TInterfaceField, ftIDispatch)

// ---------------------------------------------------------------- object fields

QV_CLASS_IMPL(TObjectField)
TObjectField::TObjectField(TComponent *AOwner) : TField(AOwner) {}

// Links both ways: the parent lists the child, and the child's parent pointer is what FullName
// follows. Duplicates are not checked for, so adding a field twice lists it twice.
void TObjectField::AddField(TField *f) {
    FFields.push_back(f);
    f->SetParentField(this);
}

// Drops every entry for the field. The parent pointer is cleared only if it still names this
// object, so a child already added to another parent keeps its new link.
void TObjectField::RemoveField(TField *f) {
    FFields.erase(std::remove(FFields.begin(), FFields.end(), f), FFields.end());
    if (f->ParentField() == this)
        f->SetParentField(nullptr);
}

// Joins the children's display texts in list order, for example "(Main St, 12)". With no children
// the result is "()".
QString TObjectField::GetAsString() const {
    QStringList parts;
    for (TField *f : FFields)
        parts << f->DisplayText();
    return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QV_DB_TYPED_FIELD_IMPL(TADTField, TObjectField, ftADT)
QV_DB_TYPED_FIELD_IMPL(TArrayField, TObjectField, ftArray)
QV_CLASS_IMPL(TDataSetField)
TDataSetField::TDataSetField(TComponent *AOwner) : TObjectField(AOwner) { SetDataType(ftDataSet); }
QV_DB_TYPED_FIELD_IMPL(TReferenceField, TDataSetField, ftReference)

QV_PUBLISHED(TAggregateField) {
    P.Str("Expression", &TAggregateField::Expression, &TAggregateField::SetExpression);
}
// The aggregate kind makes CanModify return false, so the field is for display only.
TAggregateField::TAggregateField(TComponent *AOwner) : TField(AOwner) { SetFieldKind(fkAggregate); }

// Maps a column type to the class that should represent it. The result is class information, not
// an object, and is null for a type without a field class, so callers must test it before creating
// anything.
TClass DefaultFieldClass(TFieldType t) {
    switch (t) {
    case ftString:
    // Where several types share a class, the new object starts with the data type its constructor
    // sets: a field made for ftFixedChar begins as ftString.
    case ftFixedChar:
        return TStringField::ClassInfo();
    case ftWideString:
        return TWideStringField::ClassInfo();
    case ftGuid:
        return TGuidField::ClassInfo();
    case ftSmallint:
        return TSmallintField::ClassInfo();
    case ftInteger:
        return TIntegerField::ClassInfo();
    case ftWord:
        return TWordField::ClassInfo();
    case ftAutoInc:
        return TAutoIncField::ClassInfo();
    case ftLargeint:
        return TLargeintField::ClassInfo();
    case ftBoolean:
        return TBooleanField::ClassInfo();
    case ftFloat:
        return TFloatField::ClassInfo();
    case ftCurrency:
        return TCurrencyField::ClassInfo();
    case ftBCD:
        return TBCDField::ClassInfo();
    case ftFMTBcd:
        return TFMTBCDField::ClassInfo();
    case ftDate:
        return TDateField::ClassInfo();
    case ftTime:
        return TTimeField::ClassInfo();
    case ftDateTime:
        return TDateTimeField::ClassInfo();
    case ftTimeStamp:
        return TSQLTimeStampField::ClassInfo();
    case ftBytes:
        return TBytesField::ClassInfo();
    case ftVarBytes:
        return TVarBytesField::ClassInfo();
    case ftBlob:
    case ftTypedBinary:
    case ftOraBlob:
        return TBlobField::ClassInfo();
    // These types are kept as text, in contrast to the group above, whose class stores raw bytes.
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
        return TMemoField::ClassInfo();
    case ftGraphic:
        return TGraphicField::ClassInfo();
    case ftVariant:
        return TVariantField::ClassInfo();
    case ftInterface:
        return TInterfaceField::ClassInfo();
    case ftIDispatch:
        return TIDispatchField::ClassInfo();
    case ftADT:
        return TADTField::ClassInfo();
    case ftArray:
        return TArrayField::ClassInfo();
    case ftDataSet:
        return TDataSetField::ClassInfo();
    case ftReference:
        return TReferenceField::ClassInfo();
    default:
        return nullptr;
    }
}
