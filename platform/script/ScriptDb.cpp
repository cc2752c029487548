/*
 * Makes datasets, fields and parameters usable from scripts. Registration adds the C++ classes to
 * the script unit and ties each declared member to a handler function. At run time the handler
 * receives the instance and the member name, casts the instance to its class and picks the
 * operation by comparing the name with upper-case literals. Field and parameter values cross the
 * border through a pair of QVariant converters. A declaration and its branch in the handler are
 * linked by that name alone, so the two must be changed together.
 */
#include "platform/script/ScriptDb.h"

#include "platform/db/DataLinks.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Params.h"
#include "platform/script/ScriptClasses.h"

#include <QDateTime>

namespace {

// Turns the untyped instance into a T and throws rather than return null, so handlers use the
// result unchecked. The static_cast is valid only if the void pointer was made from a TObject
// pointer; one made from another base class could hold a different address.
template <class T> T *as(void *inst) {
    if (!inst)
        throw EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    T *t = dynamic_cast<T *>(static_cast<TObject *>(inst));
    if (!t)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return t;
}

// Used for raw values, whose type is known only at run time. Integer types of every listed width
// widen to Int64 and both floating types become double, so a script sees one integer and one float
// type.
TfsValue fromQVariant(const QVariant &v) {
    // A variant made from a type alone holds no value and counts as null. Without this test it
    // would reach the switch and come out as 0, False or empty text.
    if (!v.isValid() || v.isNull())
        return TfsValue::Null();
    switch (v.typeId()) {
    case QMetaType::Bool: return TfsValue(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return TfsValue(static_cast<Int64>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return TfsValue(v.toDouble());
    // Everything else travels as text. A QDate, for instance, reaches the script as an ISO string
    // and not as a date number; the AsDateTime property is the way to get the number.
    default: return TfsValue(v.toString());
    }
}

// The reverse of fromQVariant, though not an exact one: Empty and Null both become an invalid
// QVariant, which would read back as Null. Types without a case of their own are passed on as
// text.
QVariant toQVariant(const TfsValue &v) {
    switch (v.Type()) {
    case TfsVarType::Empty:
    case TfsVarType::Null: return QVariant();
    case TfsVarType::Bool: return QVariant(v.AsBoolean());
    case TfsVarType::Int: return QVariant(static_cast<qlonglong>(v.IntData()));
    case TfsVarType::Float: return QVariant(v.FloatData());
    default: return QVariant(v.AsString());
    }
}

// Serves the methods and also the two indexed properties, which arrive as the property name plus
// ".GET" or ".SET". Writing FieldValues['Qty'] := 5 comes in as FIELDVALUES.SET with p[0] = 'Qty'
// and p[1] = 5, while reading it comes in as FIELDVALUES.GET with p[0] alone.
TfsValue callDataSet(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TDataSet *d = as<TDataSet>(inst);
    if (name == QLatin1String("OPEN"))
        d->Open();
    else if (name == QLatin1String("CLOSE"))
        d->Close();
    else if (name == QLatin1String("FIRST"))
        d->First();
    else if (name == QLatin1String("LAST"))
        d->Last();
    else if (name == QLatin1String("NEXT"))
        d->Next();
    else if (name == QLatin1String("PRIOR"))
        d->Prior();
    else if (name == QLatin1String("EDIT"))
        d->Edit();
    else if (name == QLatin1String("INSERT"))
        d->Insert();
    else if (name == QLatin1String("APPEND"))
        d->Append();
    else if (name == QLatin1String("POST"))
        d->Post();
    else if (name == QLatin1String("CANCEL"))
        d->Cancel();
    else if (name == QLatin1String("DELETE"))
        d->Delete();
    else if (name == QLatin1String("REFRESH"))
        d->Refresh();
    else if (name == QLatin1String("DISABLECONTROLS"))
        d->DisableControls();
    else if (name == QLatin1String("ENABLECONTROLS"))
        d->EnableControls();
    else if (name == QLatin1String("ISEMPTY"))
        return TfsValue(d->IsEmpty());
    else if (name == QLatin1String("FIELDBYNAME"))
        return fsObjectValue(d->FieldByName(p[0].AsString()));
    else if (name == QLatin1String("FINDFIELD"))
        return fsObjectValue(d->FindField(p[0].AsString()));
    else if (name == QLatin1String("FIELDS.GET")) {
        const int i = p[0].AsInteger();
        // Checked here so that a bad index gives the script a list error naming the index. With
        // three fields, 0 to 2 pass, while -1 and 3 throw.
        if (i < 0 || i >= d->FieldCount())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        return fsObjectValue(d->Fields().Fields(i));
    } else if (name == QLatin1String("FIELDVALUES.GET"))
        return fromQVariant(d->FieldByName(p[0].AsString())->Value());
    else if (name == QLatin1String("FIELDVALUES.SET"))
        d->FieldByName(p[0].AsString())->SetValue(toQVariant(p[1]));
    // Procedures have no result, so this 0 is only a filler. A name that matches no branch also
    // ends here, without an error.
    return TfsValue(0);
}

// Getter for properties that are registered without a setter. A name with no branch yields an
// Empty value, which is why a new property needs a test here as well as its registration.
TfsValue getDataSet(void *inst, TfsClassId, const QString &name) {
    TDataSet *d = as<TDataSet>(inst);
    if (name == QLatin1String("EOF"))
        return TfsValue(d->Eof());
    if (name == QLatin1String("BOF"))
        return TfsValue(d->Bof());
    if (name == QLatin1String("RECORDCOUNT"))
        return TfsValue(d->RecordCount());
    if (name == QLatin1String("RECNO"))
        return TfsValue(d->RecNo());
    if (name == QLatin1String("FIELDCOUNT"))
        return TfsValue(d->FieldCount());
    // The enum is handed over as its ordinal, so scripts compare State with a number.
    if (name == QLatin1String("STATE"))
        return TfsValue(static_cast<Int64>(d->State()));
    return TfsValue();
}

// Ignores the name because Clear is the only method registered with it. Before a second method can
// share this handler, it has to start testing the name.
TfsValue callField(void *inst, TfsClassId, const QString &, TfsParams &) {
    as<TField>(inst)->Clear();
    return TfsValue();
}

TfsValue getField(void *inst, TfsClassId, const QString &name) {
    TField *f = as<TField>(inst);
    if (name == QLatin1String("ASSTRING") || name == QLatin1String("TEXT"))
        return TfsValue(f->AsString());
    if (name == QLatin1String("ASINTEGER"))
        return TfsValue(f->AsInteger());
    if (name == QLatin1String("ASFLOAT"))
        return TfsValue(f->AsFloat());
    if (name == QLatin1String("ASBOOLEAN"))
        return TfsValue(f->AsBoolean());
    // Scripts receive the date as a plain float; setField takes a float back for the same
    // property.
    if (name == QLatin1String("ASDATETIME"))
        return TfsValue(static_cast<double>(f->AsDateTime()));
    if (name == QLatin1String("ISNULL"))
        return TfsValue(f->IsNull());
    if (name == QLatin1String("FIELDNAME"))
        return TfsValue(f->FieldName());
    return fromQVariant(f->Value()); // Value, AsVariant
}

// The script value is converted to the type the property name asks for, whatever type the field
// has. Value and AsVariant take the last branch, where assigning Null passes an invalid QVariant
// to the field. Any other property registered with this setter would also land there.
void setField(void *inst, TfsClassId, const QString &name, const TfsValue &v) {
    TField *f = as<TField>(inst);
    if (name == QLatin1String("ASSTRING") || name == QLatin1String("TEXT"))
        f->SetAsString(v.AsString());
    else if (name == QLatin1String("ASINTEGER"))
        f->SetAsInteger(v.AsInteger());
    else if (name == QLatin1String("ASFLOAT"))
        f->SetAsFloat(v.AsFloat());
    else if (name == QLatin1String("ASBOOLEAN"))
        f->SetAsBoolean(v.AsBoolean());
    else if (name == QLatin1String("ASDATETIME"))
        f->SetAsDateTime(v.AsFloat());
    else
        f->SetValue(toQVariant(v));
}

// Both lookups return the parameter wrapped as a script object, so a script can go on with
// .AsString or .Value, which then run through getParam and setParam.
TfsValue callParams(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TParams *ps = as<TParams>(inst);
    if (name == QLatin1String("PARAMBYNAME"))
        return fsObjectValue(ps->ParamByName(p[0].AsString()));
    if (name == QLatin1String("FINDPARAM"))
        return fsObjectValue(ps->FindParam(p[0].AsString()));
    return TfsValue(0);
}

// Covers fewer types than getField: there is no boolean or date branch, and such a name would fall
// through to the raw value.
TfsValue getParam(void *inst, TfsClassId, const QString &name) {
    TParam *prm = as<TParam>(inst);
    if (name == QLatin1String("ASSTRING"))
        return TfsValue(prm->AsString());
    if (name == QLatin1String("ASINTEGER"))
        return TfsValue(prm->AsInteger());
    if (name == QLatin1String("ASFLOAT"))
        return TfsValue(prm->AsFloat());
    if (name == QLatin1String("ISNULL"))
        return TfsValue(prm->IsNull());
    if (name == QLatin1String("NAME"))
        return TfsValue(prm->Name());
    return fromQVariant(prm->Value());
}

// IsNull and Name are registered without this setter, so of the registered properties only Value
// reaches the last branch.
void setParam(void *inst, TfsClassId, const QString &name, const TfsValue &v) {
    TParam *prm = as<TParam>(inst);
    if (name == QLatin1String("ASSTRING"))
        prm->SetAsString(v.AsString());
    else if (name == QLatin1String("ASINTEGER"))
        prm->SetAsInteger(v.AsInteger());
    else if (name == QLatin1String("ASFLOAT"))
        prm->SetAsFloat(v.AsFloat());
    else
        prm->SetValue(toQVariant(v));
}

} // namespace

// Runs in two steps whose order matters: all classes are added first, then FindClass looks up four
// of them to attach members.
void fsRegisterDbModule(TfsScript *g) {
    const TClass classes[] = {
        TDataSource::ClassInfo(),     TDataSet::ClassInfo(),      TInMemoryDataSet::ClassInfo(),
        TField::ClassInfo(),          TStringField::ClassInfo(),  TWideStringField::ClassInfo(),
        TNumericField::ClassInfo(),   TIntegerField::ClassInfo(), TSmallintField::ClassInfo(),
        TWordField::ClassInfo(),      TAutoIncField::ClassInfo(), TLargeintField::ClassInfo(),
        TFloatField::ClassInfo(),     TCurrencyField::ClassInfo(), TBCDField::ClassInfo(),
        TBooleanField::ClassInfo(),   TDateTimeField::ClassInfo(), TDateField::ClassInfo(),
        TTimeField::ClassInfo(),      TBlobField::ClassInfo(),    TMemoField::ClassInfo(),
        TGraphicField::ClassInfo(),   TParam::ClassInfo(),        TParams::ClassInfo(),
    };
    // The parent's name is what links a class to its ancestor. Members are attached to TField
    // only, and the handlers' dynamic_cast accepts any class derived from it, so concrete field
    // classes need no handlers of their own.
    for (TClass k : classes)
        fsAddClass(g, k, k->ClassParent() ? k->ClassParent()->ClassName() : QString());
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TDataSet"))) {
        // Each text is a Pascal declaration, giving the name, parameters and result type. A method
        // added here without a branch in callDataSet would do nothing and return 0.
        for (const char *d :
             {"procedure Open", "procedure Close", "procedure First", "procedure Last", "procedure Next",
              "procedure Prior", "procedure Edit", "procedure Insert", "procedure Append", "procedure Post",
              "procedure Cancel", "procedure Delete", "procedure Refresh", "procedure DisableControls",
              "procedure EnableControls", "function IsEmpty: Boolean", "function FieldByName(const FieldName: string): TField",
              "function FindField(const FieldName: string): TField"})
            k->AddMethod(QString::fromLatin1(d), callDataSet);
        for (const char *prop : {"Eof", "Bof", "RecordCount", "RecNo", "FieldCount", "State"})
            k->AddProperty(QString::fromLatin1(prop), QStringLiteral("Variant"), getDataSet);
        // Can only be read: callDataSet has a branch for FIELDS.GET and none for a write.
        k->AddIndexProperty(QStringLiteral("Fields"), QStringLiteral("Integer"), QStringLiteral("TField"), callDataSet,
                            true);
        // Typed Variant because the field's type, and whether it is null, is known only when the
        // record is read.
        k->AddDefaultProperty(QStringLiteral("FieldValues"), QStringLiteral("string"), QStringLiteral("Variant"),
                              callDataSet);
    }
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TField"))) {
        k->AddMethod(QStringLiteral("procedure Clear"), callField);
        for (const char *prop :
             {"AsString", "AsInteger", "AsFloat", "AsBoolean", "AsDateTime", "AsVariant", "Value", "Text"})
            k->AddProperty(QString::fromLatin1(prop), QStringLiteral("Variant"), getField, setField);
        // These two get no setter, unlike the properties above; passing setField would send a
        // write to the field's value.
        k->AddProperty(QStringLiteral("IsNull"), QStringLiteral("Boolean"), getField);
        k->AddProperty(QStringLiteral("FieldName"), QStringLiteral("string"), getField);
    }
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TParams"))) {
        k->AddMethod(QStringLiteral("function ParamByName(const Value: string): TParam"), callParams);
        k->AddMethod(QStringLiteral("function FindParam(const Value: string): TParam"), callParams);
    }
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TParam"))) {
        for (const char *prop : {"AsString", "AsInteger", "AsFloat", "Value"})
            k->AddProperty(QString::fromLatin1(prop), QStringLiteral("Variant"), getParam, setParam);
        k->AddProperty(QStringLiteral("IsNull"), QStringLiteral("Boolean"), getParam);
        k->AddProperty(QStringLiteral("Name"), QStringLiteral("string"), getParam);
    }
}
