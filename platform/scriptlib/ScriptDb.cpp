/*
 * Exposes datasets, fields, query parameters and data-bound controls to scripts. The two
 * registration functions declare the types, enums, classes and members on a TfsScript and attach
 * handlers to the members. When a script uses such a member, its handler casts the raw instance
 * through fsAs, picks the operation by name and calls the C++ object. Values cross through one
 * pair of converters between TfsValue and QVariant, which are also exported for other code. The
 * handlers keep no state of their own, so everything a script changes lives in the dataset, field
 * or parameter it was called on.
 */
#include "platform/scriptlib/ScriptDb.h"

#include "platform/db/DBCtrls.h"
#include "platform/db/DBImage.h"
#include "platform/db/DBLookup.h"
#include "platform/db/DBErrors.h"
#include "platform/db/DataLinks.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Params.h"
#include "platform/classes/Streams.h"
#include "platform/classes/StringList.h"
#include "platform/scriptlib/ScriptClasses.h"

#include <QDateTime>

namespace {

// Invalid and null variants both become the script's Null. Integer kinds are widened to Int64, so
// a UInt of 4294967295 stays positive instead of turning into -1. Types without a case of their
// own, such as QDateTime, reach the script as the text QVariant::toString gives.
TfsValue fromQVariant(const QVariant &v) {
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
    default: return TfsValue(v.toString());
    }
}

// Empty and Null both collapse into an invalid QVariant, so an Empty value sent through both
// converters comes back as Null. Integers leave as qlonglong whatever their size, and kinds not
// listed here are passed as their string form.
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

// Key values for Locate: one value, or an array of them for several key fields.
QVariant keyValues(const TfsValue &v) {
    // An array of 5 and 'x' becomes a QVariantList holding a qlonglong 5 and a QString, in the
    // same order, while a plain 5 stays a bare qlonglong. The elements go through toQVariant, not
    // back through this function, so a nested array does not become a nested list.
    if (TfsArrayData *a = v.ArrayData()) {
        QVariantList list;
        for (const TfsValue &i : a->Items())
            list << toQVariant(i);
        return list;
    }
    return toQVariant(v);
}

// The options' bits: a flags value ([loPartialKey]) or an empty set literal ([]).
TLocateOptions locateOptions(const TfsValue &v) {
    // Anything that is not an integer means no options. That covers the empty set literal and also
    // the Empty value callDataSet passes when the script leaves the argument out.
    if (v.Type() == TfsVarType::Int)
        return TLocateOptions::FromBits(static_cast<Cardinal>(v.IntData()));
    return TLocateOptions();
}

// Bookmarks travel through scripts as strings of their bytes.
TfsValue bookmarkValue(const TBookmark &b) { return TfsValue(QString::fromLatin1(b)); }
// Latin-1 pairs each byte 0 to 255 with the code point of the same number, so byte 0xE9 becomes
// U+00E9 and turns back into 0xE9. A conversion such as UTF-8 would not keep arbitrary bookmark
// bytes intact on the way out and back. Both directions must use the same encoding.
TBookmark bookmarkOf(const TfsValue &v) { return v.AsString().toLatin1(); }

// Serves the methods of TDataSet and its two indexed properties, whose accesses arrive under names
// ending in .GET and .SET. The positions in p follow the declarations in fsRegisterDbModule, so
// changing a parameter list there means changing the indexes here. FREEBOOKMARK writes to p[0],
// which is why its parameter is declared var.
TfsValue callDataSet(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TDataSet *d = fsAs<TDataSet>(inst);
    // Names are compared in upper case although the declarations use mixed case, so a new branch
    // must spell its name in capitals to match like the others.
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
    else if (name == QLatin1String("FIELDBYNAME") || name == QLatin1String("FN"))
        return fsObjectValue(d->FieldByName(p[0].AsString()));
    else if (name == QLatin1String("FINDFIRST"))
        return TfsValue(d->FindFirst());
    else if (name == QLatin1String("FINDLAST"))
        return TfsValue(d->FindLast());
    else if (name == QLatin1String("FINDNEXT"))
        return TfsValue(d->FindNext());
    else if (name == QLatin1String("FINDPRIOR"))
        return TfsValue(d->FindPrior());
    else if (name == QLatin1String("GETBOOKMARK"))
        return bookmarkValue(d->GetBookmark());
    else if (name == QLatin1String("GOTOBOOKMARK"))
        d->GotoBookmark(bookmarkOf(p[0]));
    else if (name == QLatin1String("FREEBOOKMARK"))
        p[0] = TfsValue(QString());
    else if (name == QLatin1String("LOCATE"))
        return TfsValue(d->Locate(p[0].AsString(), keyValues(p[1]), locateOptions(p.Count() > 2 ? p[2] : TfsValue())));
    else if (name == QLatin1String("GETFIELDNAMES")) {
        // The raw pointer is viewed as a TObject first because dynamic_cast cannot start from
        // void. A nil argument and an object that is not a TStrings both give a null list, so both
        // end in the same error.
        auto *list = dynamic_cast<TStrings *>(static_cast<TObject *>(p[0].AsObject()));
        if (!list)
            throw EAccessViolation(QStringLiteral("Access violation: the object is nil"));
        QStringList names;
        // The names are gathered into a local list first, so an exception raised while reading
        // them leaves the script's list as it was.
        d->GetFieldNames(names);
        list->BeginUpdate();
        list->Clear();
        for (const QString &n : names)
            list->Add(n);
        list->EndUpdate();
    } else if (name == QLatin1String("CREATEBLOBSTREAM")) {
        // Checked the same way as the list above: nil and objects that are not fields both stop
        // here, before the dataset sees them.
        auto *f = dynamic_cast<TField *>(static_cast<TObject *>(p[0].AsObject()));
        if (!f)
            throw EAccessViolation(QStringLiteral("Access violation: the object is nil"));
        // The script can pass any integer as the mode, so the range is tested on the wide Int64
        // value before the cast to the enum. Narrowing first could turn a large number into one
        // that looks valid.
        const Int64 mode = p[1].AsInt64();
        if (mode < bmRead || mode > bmReadWrite)
            throw ERangeError(QStringLiteral("Invalid blob stream mode %1").arg(mode));
        // The script owns the stream and frees it.
        return fsObjectValue(d->CreateBlobStream(f, static_cast<TBlobStreamMode>(mode)).release());
    }
    else if (name == QLatin1String("FINDFIELD"))
        return fsObjectValue(d->FindField(p[0].AsString()));
    else if (name == QLatin1String("FIELDS.GET")) {
        // Valid indexes run from 0 to FieldCount - 1. With three fields, 2 is accepted, while 3
        // and -1 raise EListError with the index in its message.
        const int i = p[0].AsInteger();
        if (i < 0 || i >= d->FieldCount())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        return fsObjectValue(d->Fields().Fields(i));
    } else if (name == QLatin1String("FIELDVALUES.GET"))
        return fromQVariant(d->FieldByName(p[0].AsString())->Value());
    else if (name == QLatin1String("FIELDVALUES.SET"))
        d->FieldByName(p[0].AsString())->SetValue(toQVariant(p[1]));
    // Reached by the branches that only perform an action; those with a result have returned
    // already. A name that matches no branch also ends here and yields 0 without an error.
    return TfsValue(0);
}

TfsValue getDataSet(void *inst, TfsClassId, const QString &name) {
    TDataSet *d = fsAs<TDataSet>(inst);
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
    // The state crosses as a plain number, so scripts can compare it with the dsXxx names only
    // while the list registered for TDataSetState keeps the order of the C++ enum.
    if (name == QLatin1String("STATE"))
        return TfsValue(static_cast<Int64>(d->State()));
    return TfsValue();
}

// The name is ignored because Clear is the only method registered with this handler. Registering a
// second one requires a branch on the name, or it would clear the field too.
TfsValue callField(void *inst, TfsClassId, const QString &, TfsParams &) {
    fsAs<TField>(inst)->Clear();
    return TfsValue();
}

TfsValue getField(void *inst, TfsClassId, const QString &name) {
    TField *f = fsAs<TField>(inst);
    if (name == QLatin1String("ASSTRING") || name == QLatin1String("TEXT"))
        return TfsValue(f->AsString());
    if (name == QLatin1String("ASINTEGER"))
        return TfsValue(f->AsInteger());
    if (name == QLatin1String("ASFLOAT"))
        return TfsValue(f->AsFloat());
    if (name == QLatin1String("ASBOOLEAN"))
        return TfsValue(f->AsBoolean());
    // Script values have no date kind here, so the date goes out as a floating-point number, and
    // setField reads it back with AsFloat. Currency below is handled the same way.
    if (name == QLatin1String("ASDATETIME"))
        return TfsValue(static_cast<double>(f->AsDateTime()));
    if (name == QLatin1String("ISNULL"))
        return TfsValue(f->IsNull());
    if (name == QLatin1String("FIELDNAME"))
        return TfsValue(f->FieldName());
    if (name == QLatin1String("ASCURRENCY"))
        return TfsValue(static_cast<double>(f->AsCurrency()));
    if (name == QLatin1String("SIZE"))
        return TfsValue(f->Size());
    return fromQVariant(f->Value()); // Value, AsVariant
}

// Names without a branch fall through to SetValue, which serves Value and AsVariant. Size, IsNull
// and FieldName must therefore stay registered without this setter, since an assignment to them
// would overwrite the field's value.
void setField(void *inst, TfsClassId, const QString &name, const TfsValue &v) {
    TField *f = fsAs<TField>(inst);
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
    else if (name == QLatin1String("ASCURRENCY"))
        f->SetAsCurrency(v.AsFloat());
    else
        f->SetValue(toQVariant(v));
}

TfsValue callParams(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TParams *ps = fsAs<TParams>(inst);
    if (name == QLatin1String("PARAMBYNAME"))
        return fsObjectValue(ps->ParamByName(p[0].AsString()));
    if (name == QLatin1String("FINDPARAM"))
        return fsObjectValue(ps->FindParam(p[0].AsString()));
    return TfsValue(0);
}

// Unlike getField it has no boolean, date or currency branches. Any name not listed falls through
// to the parameter's value, converted by fromQVariant, so a null value reaches the script as Null.
TfsValue getParam(void *inst, TfsClassId, const QString &name) {
    TParam *prm = fsAs<TParam>(inst);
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

// As with setField, the last branch takes every other name as an assignment to the value, so Name
// and IsNull are registered without a setter.
void setParam(void *inst, TfsClassId, const QString &name, const TfsValue &v) {
    TParam *prm = fsAs<TParam>(inst);
    if (name == QLatin1String("ASSTRING"))
        prm->SetAsString(v.AsString());
    else if (name == QLatin1String("ASINTEGER"))
        prm->SetAsInteger(v.AsInteger());
    else if (name == QLatin1String("ASFLOAT"))
        prm->SetAsFloat(v.AsFloat());
    else
        prm->SetValue(toQVariant(v));
}

// Factory handed to fsAddExceptionClass, building the C++ exception from a message. The caller
// receives ownership of the new object.
std::unique_ptr<Exception> makeDatabaseError(const QString &Msg) { return std::make_unique<EDatabaseError>(Msg); }

} // namespace

// The converters sit in the unnamed namespace, so these two wrappers give other units the same
// conversion rules under linkable names.
TfsValue fsFromQVariant(const QVariant &v) { return fromQVariant(v); }
QVariant fsToQVariant(const TfsValue &v) { return toQVariant(v); }

// Types and classes are declared before the members that mention them: TBookmark and TField, for
// example, exist by the time FieldByName and GetBookmark are added. TStrings and TStream also
// appear in the signatures but are not declared here.
void fsRegisterDbModule(TfsScript *g) {
    g->AddType(QStringLiteral("TBookmark"), QStringLiteral("string"));
    // Declared as a set, unlike the enums below, because options can be combined; locateOptions
    // reads the resulting integer as a bit mask.
    g->AddEnumSet(QStringLiteral("TLocateOptions"), QStringLiteral("loCaseInsensitive, loPartialKey"));
    g->AddEnum(QStringLiteral("TDataAction"), QStringLiteral("daFail, daAbort, daRetry"));
    g->AddEnum(QStringLiteral("TUpdateKind"), QStringLiteral("ukModify, ukInsert, ukDelete"));
    g->AddEnum(QStringLiteral("TBlobStreamMode"), QStringLiteral("bmRead, bmWrite, bmReadWrite"));
    g->AddEnum(QStringLiteral("TDataSetState"),
               QStringLiteral("dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, "
                              "dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening"));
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
    // The parent is passed by name, and an empty name marks a class without one. The list keeps
    // ancestors ahead of their descendants, such as TDataSet before TInMemoryDataSet and TField
    // before the concrete fields; keep that order when adding classes.
    for (TClass k : classes)
        fsAddClass(g, k, k->ClassParent() ? k->ClassParent()->ClassName() : QString());
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TDataSet"))) {
        // Each declaration needs a matching branch in callDataSet, since all of them share that
        // handler. Without one, a call would do nothing and return 0.
        for (const char *d :
             {"procedure Open", "procedure Close", "procedure First", "procedure Last", "procedure Next",
              "procedure Prior", "procedure Edit", "procedure Insert", "procedure Append", "procedure Post",
              "procedure Cancel", "procedure Delete", "procedure Refresh", "procedure DisableControls",
              "procedure EnableControls", "function IsEmpty: Boolean", "function FieldByName(const FieldName: string): TField",
              "function FindField(const FieldName: string): TField",
              "function FN(const FieldName: string): TField", "function FindFirst: Boolean",
              "function FindLast: Boolean", "function FindNext: Boolean", "function FindPrior: Boolean",
              "function GetBookmark: TBookmark", "procedure GotoBookmark(Bookmark: TBookmark)",
              "procedure FreeBookmark(var Bookmark: TBookmark)",
              "function Locate(const KeyFields: string; const KeyValues: Variant; Options: TLocateOptions = []): "
              "Boolean",
              "procedure GetFieldNames(List: TStrings)",
              "function CreateBlobStream(Field: TField; Mode: TBlobStreamMode): TStream"})
            k->AddMethod(QString::fromLatin1(d), callDataSet);
        // Only a getter is supplied, so scripts have no handler through which to assign these
        // properties.
        for (const char *prop : {"Eof", "Bof", "RecordCount", "RecNo", "FieldCount", "State"})
            k->AddProperty(QString::fromLatin1(prop), QStringLiteral("Variant"), getDataSet);
        k->AddIndexProperty(QStringLiteral("Fields"), QStringLiteral("Integer"), QStringLiteral("TField"), callDataSet,
                            true);
        // Reads arrive in callDataSet as FIELDVALUES.GET with the field name in p[0], and writes
        // as FIELDVALUES.SET with the new value in p[1]. Fields, above, has only a GET branch.
        k->AddDefaultProperty(QStringLiteral("FieldValues"), QStringLiteral("string"), QStringLiteral("Variant"),
                              callDataSet);
    }
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TField"))) {
        k->AddMethod(QStringLiteral("procedure Clear"), callField);
        for (const char *prop :
             {"AsString", "AsInteger", "AsFloat", "AsBoolean", "AsDateTime", "AsCurrency", "AsVariant", "Value", "Text"})
            k->AddProperty(QString::fromLatin1(prop), QStringLiteral("Variant"), getField, setField);
        k->AddProperty(QStringLiteral("Size"), QStringLiteral("Integer"), getField);
        k->AddProperty(QStringLiteral("IsNull"), QStringLiteral("Boolean"), getField);
        k->AddProperty(QStringLiteral("FieldName"), QStringLiteral("string"), getField);
    }
    fsAddExceptionClass(g, "EDatabaseError", "Exception", &makeDatabaseError);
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

// Call it once the ordinary control classes are registered, because the search below accepts only
// ancestors the script already knows.
void fsRegisterDataControlsModule(TfsScript *g) {
    const TClass classes[] = {TDBEdit::ClassInfo(),          TDBText::ClassInfo(),           TDBCheckBox::ClassInfo(),
                              TDBMemo::ClassInfo(),          TDBComboBox::ClassInfo(),       TDBListBox::ClassInfo(),
                              TDBRadioGroup::ClassInfo(),    TDBNavigator::ClassInfo(),      TDBLookupListBox::ClassInfo(),
                              TDBLookupComboBox::ClassInfo(), TDBImage::ClassInfo()};
    // The ancestor is the nearest one scripts know (TDBEdit's own, the masked edit, is not registered).
    for (TClass k : classes) {
        // Climbs the C++ parent chain and stops at the first class found in the script, so
        // unregistered levels are skipped. If the chain runs out, the class is added with an empty
        // ancestor name.
        TClass a = k->ClassParent();
        while (a && !g->FindClass(a->ClassName()))
            a = a->ClassParent();
        fsAddClass(g, k, a ? a->ClassName() : QString());
    }
}
