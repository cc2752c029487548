/*
 * Makes the database components usable from scripts by declaring their types, classes and members
 * and forwarding each use to the real object. fsRegisterFibModule supplies the declarations; when
 * a script uses a member, callMethod, getProperty or setProperty finds the class, checks the
 * instance and passes on to the code for that class. Values cross as TfsValue and are converted to
 * and from QVariant where the database layer needs it. EFIBError takes a separate path, since its
 * instances are exceptions and not TObject descendants. A member works only when its declaration
 * and its branch agree on both class and name.
 */
#include "platform/scriptlib/ScriptFib.h"

#include "platform/fib/FIBConditions.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBErrors.h"
#include "platform/fib/FIBQuery.h"
#include "platform/fib/SIBEventAlerter.h"
#include "platform/fib/pFIBErrorHandler.h"
#include "platform/fib/pFIBScripter.h"
#include "platform/scriptlib/ScriptClasses.h"
#include "platform/scriptlib/ScriptDb.h"

// The data-access pack for scripts: its enumerations and sets, its components, queries, parameters, conditions and
// errors with the members scripts use. Every member goes through one of three handlers that pick the branch by the
// class the member was registered on (by identity) and the upper-cased name; a name without a branch does nothing
// and gives 0 (methods) or an empty value (properties).

namespace {

// Reads an object argument as a TObject, the type that the casts to concrete classes start from.
// Exception values must not pass through here; they are handled by fibError.
TObject *objArg(const TfsValue &v) { return static_cast<TObject *>(v.AsObject()); }

// Gives the instance as a T or raises: EAccessViolation for nil, EInvalidCast for an object that
// is not a T. Code behind it relies on a valid pointer.
template <class T> T *self(void *inst) {
    if (!inst)
        throw EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    T *t = dynamic_cast<T *>(static_cast<TObject *>(inst));
    if (!t)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return t;
}

// The comparison is exact and the name comes in upper case, so the literal must be written in
// capitals. Whatever case a declaration uses does not matter: "Asfloat" is matched by "ASFLOAT".
bool is(const QString &name, const char *upper) { return name == QLatin1String(upper); }

TfsValue obj(TObject *o) { return fsObjectValue(o); }

// The first character of a terminator text; ';' when the text is empty.
QChar terminator(const TfsParams &p, int i) {
    // Terminator is an optional parameter, so the argument may be absent; the count is tested
    // before p[i] is touched. Of a longer text only the first character counts: "^^" gives '^'.
    const QString t = p.Count() > i ? p[i].AsString() : QString();
    return t.isEmpty() ? QLatin1Char(';') : t[0];
}

// Builds the parameter list for a procedure call from whatever the script passed. An array gives
// one entry per element, a single value a list of one, and an empty value an empty list. So [5,
// 'A'] becomes two parameters and 5 becomes one.
QVariantList variantList(const TfsValue &v) {
    QVariantList out;
    // The array test has to come first, since an array would otherwise be converted as one single
    // value.
    if (const TfsArrayData *a = v.ArrayData())
        for (const TfsValue &i : a->Items())
            out << fsToQVariant(i);
    else if (!v.IsEmpty())
        out << fsToQVariant(v);
    return out;
}

// Searches of the binding are always case-insensitive and take the key as a prefix.
const TLocateOptions kLocateOptions{loCaseInsensitive, loPartialKey};

// ---- methods ----

TfsValue callQuery(TFIBQuery *q, const QString &n, TfsParams &p) {
    // The rows that Next and Current return are TFIBXSQLDA objects, so a script can go on with the
    // members registered for that class.
    if (is(n, "NEXT"))
        return obj(q->Next());
    // Declared as a procedure, so the 0 carries no information. The ExecQuery declared on
    // TpFIBQuery has its own branch in callpQuery.
    if (is(n, "EXECQUERY")) {
        q->ExecQuery();
        return TfsValue(0);
    }
    // FN is a second name for FieldByName, and PN below for ParamByName; both spellings share one
    // branch, so they cannot drift apart.
    if (is(n, "FIELDBYNAME") || is(n, "FN"))
        return obj(q->FieldByName(p[0].AsString()));
    if (is(n, "PARAMBYNAME") || is(n, "PN"))
        return obj(q->ParamByName(p[0].AsString()));
    if (is(n, "OPEN"))
        return TfsValue(q->Open()); // the open state; it opens nothing
    if (is(n, "CLOSE")) {
        q->Close();
        return TfsValue(0);
    }
    if (is(n, "CURRENT"))
        return obj(q->Current());
    if (is(n, "PARAMCOUNT"))
        return TfsValue(q->ParamCount());
    if (is(n, "FIELDCOUNT"))
        return TfsValue(q->FieldCount());
    // Takes a position and gives a name, the reverse of FieldExist and ParamExist below. The index
    // is passed on without a range check here.
    if (is(n, "PARAMNAME"))
        return TfsValue(q->ParamName(p[0].AsInteger()));
    if (is(n, "FIELDNAME"))
        return TfsValue(q->FieldName(p[0].AsInteger()));
    // Two results come back: the Boolean says whether the name exists, and the var parameter p[1]
    // receives the position. If FieldExist finds the name at 2, the script gets True and its
    // variable becomes 2.
    if (is(n, "FIELDEXIST") || is(n, "PARAMEXIST")) {
        Integer index = 0;
        const bool found =
            is(n, "FIELDEXIST") ? q->FieldExist(p[0].AsString(), index) : q->ParamExist(p[0].AsString(), index);
        // Also written when nothing was found, so the script's variable is overwritten in that
        // case too and only the Boolean tells whether the position means anything.
        p[1] = TfsValue(index);
        return TfsValue(found);
    }
    return TfsValue(0);
}

// Handles the members declared on TpFIBQuery itself; those inherited from TFIBQuery go to
// callQuery. ExecProcWithParam passes its second argument through variantList, so one value or an
// array will do. FieldIsNull casts its argument and hands on null if it is not a TFIBXSQLVAR.
TfsValue callpQuery(TpFIBQuery *q, const QString &n, TfsParams &p) {
    if (is(n, "EXECPROC"))
        q->ExecProc();
    else if (is(n, "EXECQUERY"))
        q->ExecQuery();
    else if (is(n, "EXECPROCEDURE"))
        q->ExecProcedure(p[0].AsString());
    else if (is(n, "EXECPROCWITHPARAM"))
        q->ExecProcWithParam(p[0].AsString(), variantList(p[1]));
    else if (is(n, "FIELDISNULL"))
        return TfsValue(q->FieldIsNull(dynamic_cast<TFIBXSQLVAR *>(objArg(p[0]))));
    return TfsValue(0);
}

// Handles the members declared on TFIBDataSet. Fields come back as TField and parameters as
// TFIBXSQLVAR. The three Locate methods take only key fields and key values from the script; the
// options are fixed by kLocateOptions, so searching for "smi" also finds "Smith".
TfsValue callDataSet(TFIBCustomDataSet *d, const QString &n, TfsParams &p) {
    if (is(n, "FN") || is(n, "FIELDBYNAME"))
        return obj(d->FieldByName(p[0].AsString()));
    if (is(n, "PARAMBYNAME") || is(n, "PN"))
        return obj(d->ParamByName(p[0].AsString()));
    if (is(n, "REFRESH"))
        d->Refresh();
    else if (is(n, "FULLREFRESH"))
        d->FullRefresh();
    else if (is(n, "REFRESHCLIENTFIELDS"))
        d->RefreshClientFields(p[0].AsBoolean());
    else if (is(n, "PREPARE"))
        d->Prepare();
    else if (is(n, "CANCELUPDATES"))
        d->CancelUpdates();
    else if (is(n, "SORTBYFIELD"))
        d->SortByField(p[0].AsString(), p[1].AsBoolean());
    else if (is(n, "LOCATE"))
        return TfsValue(d->Locate(p[0].AsString(), fsToQVariant(p[1]), kLocateOptions));
    else if (is(n, "LOCATENEXT"))
        return TfsValue(d->LocateNext(p[0].AsString(), fsToQVariant(p[1]), kLocateOptions));
    else if (is(n, "LOCATEPRIOR"))
        return TfsValue(d->LocatePrior(p[0].AsString(), fsToQVariant(p[1]), kLocateOptions));
    else if (is(n, "DOSORTEX")) {
        // The field names must come in a TStrings object. Nil and any other class end up as null
        // and raise here, before the dataset is touched.
        auto *fields = dynamic_cast<TStrings *>(objArg(p[0]));
        if (!fields)
            throw EAccessViolation(QStringLiteral("Access violation: the object is nil"));
        // One flag per field, in the order of the names. If the argument is not an array the list
        // stays empty, and the lengths of the two lists are not compared here.
        QList<bool> orderings;
        if (const TfsArrayData *a = p[1].ArrayData())
            for (const TfsValue &v : a->Items())
                orderings << v.AsBoolean();
        d->DoSortEx(fields->ToStringList(), orderings);
    }
    // Also the result of the procedures above, where it means nothing. The branches with a real
    // answer have returned already.
    return TfsValue(0);
}

// Handles the members declared on TpFIBDataSet, working through the TFIBCustomDataSet interface.
// ApplyUpdToBase is declared for scripts without parameters, so its argument is always true.
TfsValue callpDataSet(TFIBCustomDataSet *d, const QString &n, TfsParams &p) {
    if (is(n, "APPLYUPDATES"))
        d->ApplyUpdates();
    else if (is(n, "COMMITUPDTOCACH"))
        d->CommitUpdToCach();
    else if (is(n, "APPLYUPDTOBASE"))
        d->ApplyUpdToBase(true);
    else if (is(n, "RECORDCOUNTFROMSRV"))
        return TfsValue(d->RecordCountFromSrv());
    else if (is(n, "FIELDBYFIELDNO"))
        return obj(d->FieldByFieldNo(p[0].AsInteger()));
    else if (is(n, "SAVETOFILE"))
        d->SaveToFile(p[0].AsString());
    else if (is(n, "LOADFROMFILE"))
        d->LoadFromFile(p[0].AsString());
    return TfsValue(0);
}

// Forwards transaction control. Savepoints are addressed by name, so a script must use the same
// text to set, release or return to one. AddDatabase takes the database object and returns a
// number, whereas RemoveDatabase expects an index and not the object.
TfsValue callTransaction(TFIBTransaction *t, const QString &n, TfsParams &p) {
    if (is(n, "STARTTRANSACTION"))
        t->StartTransaction();
    else if (is(n, "COMMIT"))
        t->Commit();
    else if (is(n, "COMMITRETAINING"))
        t->CommitRetaining();
    else if (is(n, "ROLLBACK"))
        t->Rollback();
    else if (is(n, "ROLLBACKRETAINING"))
        t->RollbackRetaining();
    else if (is(n, "ROLLBACKTOSAVEPOINT"))
        t->RollBackToSavePoint(p[0].AsString());
    else if (is(n, "SETSAVEPOINT"))
        t->SetSavePoint(p[0].AsString());
    else if (is(n, "RELEASESAVEPOINT"))
        t->ReleaseSavePoint(p[0].AsString());
    else if (is(n, "ADDDATABASE"))
        return TfsValue(t->AddDatabase(dynamic_cast<TFIBDatabase *>(objArg(p[0]))));
    else if (is(n, "REMOVEDATABASE"))
        t->RemoveDatabase(p[0].AsInteger());
    return TfsValue(0);
}

// Looks up, adds and applies the conditions of a query. ByName and AddCondition return the
// TCondition object, whose Enabled, Name and Value are served by getProperty and setProperty.
// Apply is a call of its own here: the handler does not make it after adding a condition.
TfsValue callConditions(TConditions *c, const QString &n, TfsParams &p) {
    if (is(n, "BYNAME"))
        return obj(c->ByName(p[0].AsString()));
    if (is(n, "ADDCONDITION"))
        return obj(c->AddCondition(p[0].AsString(), p[1].AsString(), p[2].AsBoolean()));
    if (is(n, "APPLY"))
        c->Apply();
    return TfsValue(0);
}

// The members are declared on TpFIBDatabase, but the instance is used as its base TFIBDatabase,
// which has all the methods needed.
TfsValue callDatabase(TFIBDatabase *d, const QString &n, TfsParams &p) {
    if (is(n, "EXECUTE"))
        return TfsValue(d->Execute(p[0].AsString()));
    // Scripts supply the SQL and the field number; the two remaining arguments are fixed here. The
    // result goes through fsFromQVariant, so a NULL in the database stays distinguishable from a
    // value, unlike in QueryValueAsStr, which gives text.
    if (is(n, "QUERYVALUE"))
        return fsFromQVariant(d->QueryValue(p[0].AsString(), p[1].AsInteger(), nullptr, true));
    if (is(n, "QUERYVALUEASSTR"))
        return TfsValue(d->QueryValueAsStr(p[0].AsString(), p[1].AsInteger()));
    // From here on the procedures share an else-if chain and end in the 0 below. Gen_Id reads its
    // step as 64 bits, matching the Int64 in its declaration. CancelOperationFB21 takes a second
    // connection and receives null if the argument is not a TFIBDatabase.
    if (is(n, "OPEN"))
        d->Open();
    else if (is(n, "CLOSE"))
        d->Close();
    else if (is(n, "GEN_ID"))
        return TfsValue(d->Gen_Id(p[0].AsString(), p[1].AsInt64()));
    else if (is(n, "CANCELOPERATIONFB21"))
        d->CancelOperationFB21(dynamic_cast<TFIBDatabase *>(objArg(p[0])));
    else if (is(n, "RAISECANCELOPERATIONS"))
        d->RaiseCancelOperations();
    else if (is(n, "ENABLECANCELOPERATIONS"))
        d->EnableCancelOperations();
    else if (is(n, "DISABLECANCELOPERATIONS"))
        d->DisableCancelOperations();
    else if (is(n, "CANCANCELOPERATIONFB21"))
        return TfsValue(d->CanCancelOperationFB21());
    return TfsValue(0);
}

// Handles the methods of a TFIBXSQLDA, such as the row returned by Next. Both lookups take a name
// and return a TFIBXSQLVAR, whose value is then read or set as a property.
TfsValue callSQLDA(TFIBXSQLDA *da, const QString &n, TfsParams &p) {
    if (is(n, "CLEARVALUES"))
        da->ClearValues();
    else if (is(n, "FINDPARAM"))
        return obj(da->FindParam(p[0].AsString()));
    else if (is(n, "PARAMBYNAME"))
        return obj(da->ParamByName(p[0].AsString()));
    return TfsValue(0);
}

// Handles the SQL script runner. The optional arguments are filled in here when p is shorter than
// the declaration: Parse and ExecuteFromFile fall back to ';' and ExecuteScript starts at
// statement 1. These defaults have to agree with those in the declaration texts.
TfsValue callScripter(TpFIBScripter *s, const QString &n, TfsParams &p) {
    if (is(n, "PARSE"))
        s->Parse(terminator(p, 0));
    else if (is(n, "EXECUTESCRIPT"))
        s->ExecuteScript(p.Count() > 0 ? p[0].AsInteger() : 1);
    else if (is(n, "EXECUTEFROMFILE"))
        s->ExecuteFromFile(p[0].AsString(), terminator(p, 1));
    else if (is(n, "CLEARPREPARED"))
        s->ClearPrepared();
    else if (is(n, "STATEMENTSCOUNT"))
        return TfsValue(s->StatementsCount());
    else if (is(n, "LINECOUNTINCURRENTFILE"))
        return TfsValue(s->LineCountInCurrentFile());
    return TfsValue(0);
}

// The choice depends on cls, the class that declared the member, not on the class of the object.
// Close on a TpFIBQuery object is declared on TFIBQuery, so it goes to callQuery, and
// self<TFIBQuery> accepts the descendant. A class given methods at registration needs a branch
// here, or its calls quietly return 0.
TfsValue callMethod(void *inst, TfsClassId cls, const QString &n, TfsParams &p) {
    if (cls == TFIBQuery::ClassInfo())
        return callQuery(self<TFIBQuery>(inst), n, p);
    if (cls == TpFIBQuery::ClassInfo())
        return callpQuery(self<TpFIBQuery>(inst), n, p);
    // Both dataset branches cast to TFIBCustomDataSet, as the handlers need nothing beyond that
    // base.
    if (cls == TFIBDataSet::ClassInfo())
        return callDataSet(self<TFIBCustomDataSet>(inst), n, p);
    if (cls == TpFIBDataSet::ClassInfo())
        return callpDataSet(self<TFIBCustomDataSet>(inst), n, p);
    if (cls == TFIBTransaction::ClassInfo())
        return callTransaction(self<TFIBTransaction>(inst), n, p);
    if (cls == TConditions::ClassInfo())
        return callConditions(self<TConditions>(inst), n, p);
    if (cls == TpFIBDatabase::ClassInfo())
        return callDatabase(self<TFIBDatabase>(inst), n, p);
    if (cls == TFIBXSQLDA::ClassInfo())
        return callSQLDA(self<TFIBXSQLDA>(inst), n, p);
    if (cls == TpFIBScripter::ClassInfo())
        return callScripter(self<TpFIBScripter>(inst), n, p);
    return TfsValue(0);
}

// ---- properties ----

TfsValue getSQLVar(const TFIBXSQLVAR *v, const QString &n) {
    // Value and AsVariant are two names for the same read, and the only ones here, along with
    // OldValue, that keep the value's own type. The other As... names convert.
    if (is(n, "VALUE") || is(n, "ASVARIANT"))
        return fsFromQVariant(v->Value());
    if (is(n, "OLDVALUE"))
        return fsFromQVariant(v->OldValue());
    if (is(n, "ISNULL"))
        return TfsValue(v->IsNull());
    if (is(n, "ASSTRING"))
        return TfsValue(v->AsString());
    // All three give the full date and time as a day number, in which the fraction is the time of
    // day: 45000.75 is 18:00 on day 45000. AsDate does not cut off the time when reading. On
    // writing, setSQLVar uses a separate setter for each.
    if (is(n, "ASDATE") || is(n, "ASDATETIME") || is(n, "ASTIME"))
        return TfsValue(static_cast<double>(v->AsDateTime()));
    if (is(n, "ASINTEGER"))
        return TfsValue(v->AsInteger());
    if (is(n, "ASINT64"))
        return TfsValue(v->AsInt64());
    if (is(n, "ASBOOLEAN"))
        return TfsValue(v->AsBoolean());
    // Scripts have one floating type, so the wider types are narrowed to double on the way out;
    // the same holds for currency values below.
    if (is(n, "ASFLOAT") || is(n, "ASEXTENDED"))
        return TfsValue(static_cast<double>(v->AsExtended()));
    if (is(n, "ASCURRENCY"))
        return TfsValue(static_cast<double>(v->AsCurrency()));
    return TfsValue();
}

TfsValue getDataSet(const TFIBCustomDataSet *d, const QString &n) {
    // Sent as a number that scripts compare with the TDataSetState names, where dsInactive is 0,
    // dsBrowse 1 and dsEdit 2.
    if (is(n, "STATE"))
        return TfsValue(static_cast<Int64>(d->State()));
    if (is(n, "RECORDCOUNT"))
        return TfsValue(d->RecordCount());
    // The five Q... properties hand out the dataset's query objects themselves. Scripts cannot
    // replace them, but can use the TFIBQuery members on them.
    if (is(n, "QUPDATE"))
        return obj(d->QUpdate());
    if (is(n, "QSELECT"))
        return obj(d->QSelect());
    if (is(n, "QDELETE"))
        return obj(d->QDelete());
    if (is(n, "QINSERT"))
        return obj(d->QInsert());
    if (is(n, "QREFRESH"))
        return obj(d->QRefresh());
    if (is(n, "ORDERCLAUSE"))
        return TfsValue(d->OrderClause());
    if (is(n, "FIELDSCLAUSE"))
        return TfsValue(d->FieldsClause());
    if (is(n, "MODIFIED"))
        return TfsValue(d->Modified());
    if (is(n, "ISEMPTY"))
        return TfsValue(d->IsEmpty());
    if (is(n, "ISSEQUENCED"))
        return TfsValue(d->IsSequenced());
    return TfsValue();
}

// Reads a property, choosing the branch by the class that declared it, as callMethod does. The
// larger classes have functions of their own and the rest is handled in place. A class or name
// that matches nothing falls through to the empty value at the end.
TfsValue getProperty(void *inst, TfsClassId cls, const QString &n) {
    if (cls == TFIBDataSet::ClassInfo())
        return getDataSet(self<TFIBCustomDataSet>(inst), n);
    if (cls == TFIBXSQLVAR::ClassInfo())
        return getSQLVar(self<TFIBXSQLVAR>(inst), n);
    if (cls == TFIBTransaction::ClassInfo()) {
        if (is(n, "INTRANSACTION"))
            return TfsValue(self<TFIBTransaction>(inst)->InTransaction());
    } else if (cls == TFIBQuery::ClassInfo()) {
        // The instance check runs before the name is looked at, so nil raises for any property of
        // this class.
        const TFIBQuery *q = self<TFIBQuery>(inst);
        if (is(n, "EOF"))
            return TfsValue(q->Eof());
        if (is(n, "BOF"))
            return TfsValue(q->Bof());
        if (is(n, "RECORDCOUNT"))
            return TfsValue(q->RecordCount());
    } else if (cls == TConditions::ClassInfo()) {
        if (is(n, "APPLIED"))
            return TfsValue(self<TConditions>(inst)->Applied());
    } else if (cls == TCondition::ClassInfo()) {
        // Value is plain text here, unlike Value of a TFIBXSQLVAR, which is a variant.
        const TCondition *c = self<TCondition>(inst);
        if (is(n, "ENABLED"))
            return TfsValue(c->Enabled());
        if (is(n, "NAME"))
            return TfsValue(c->Name());
        if (is(n, "VALUE"))
            return TfsValue(c->Value());
    } else if (cls == TFIBXSQLDA::ClassInfo()) {
        const TFIBXSQLDA *da = self<TFIBXSQLDA>(inst);
        if (is(n, "COUNT"))
            return TfsValue(da->Count());
        if (is(n, "NAMES"))
            return TfsValue(da->Names());
        if (is(n, "MODIFIED"))
            return TfsValue(da->Modified());
    } else if (cls == TpFibErrorHandler::ClassInfo()) {
        // LastError crosses as the ordinal of TKindIBError, in the order registered below:
        // keNoError is 0, keException 1, keForeignKey 2.
        const TpFibErrorHandler *h = self<TpFibErrorHandler>(inst);
        if (is(n, "EXCEPTIONNUMBER"))
            return TfsValue(h->ExceptionNumber());
        if (is(n, "LASTERROR"))
            return TfsValue(static_cast<Int64>(h->LastError()));
        if (is(n, "CONSTRAINTNAME"))
            return TfsValue(h->ConstraintName());
    } else if (cls == TpFIBScripter::ClassInfo()) {
        const TpFIBScripter *s = self<TpFIBScripter>(inst);
        if (is(n, "PREPARED"))
            return TfsValue(s->Prepared());
        if (is(n, "PAUSED"))
            return TfsValue(s->Paused());
        if (is(n, "STOPSTATEMENTNO"))
            return TfsValue(s->StopStatementNo());
        if (is(n, "MAKECONNECTINSCRIPT"))
            return TfsValue(s->MakeConnectInScript());
        // An object, not a copy of its settings: the script gets the scripter's own query and can
        // use the TpFIBQuery members on it.
        if (is(n, "QUERY"))
            return obj(s->Query());
    }
    // Ends the reads that found no branch. Scripts see an empty value and no error, so a misspelt
    // literal above shows up only as missing data.
    return TfsValue();
}

// Writes a field or parameter value. The name chooses the setter and so the type in which the
// value is stored: assigning '5' to AsString stores text, to AsInteger a number. Dates arrive as
// day numbers. OldValue has no branch because it is registered read-only.
void setSQLVar(TFIBXSQLVAR *x, const QString &n, const TfsValue &v) {
    // The only write that keeps the script value's own type; NULL is carried through by
    // fsToQVariant.
    if (is(n, "VALUE") || is(n, "ASVARIANT"))
        x->SetValue(fsToQVariant(v));
    else if (is(n, "ISNULL"))
        x->SetIsNull(v.AsBoolean());
    else if (is(n, "ASSTRING"))
        x->SetAsString(v.AsString());
    else if (is(n, "ASDATE"))
        x->SetAsDate(v.AsFloat());
    else if (is(n, "ASDATETIME"))
        x->SetAsDateTime(v.AsFloat());
    else if (is(n, "ASTIME"))
        x->SetAsTime(v.AsFloat());
    else if (is(n, "ASINTEGER"))
        x->SetAsInteger(v.AsInteger());
    else if (is(n, "ASINT64"))
        x->SetAsInt64(v.AsInt64());
    else if (is(n, "ASBOOLEAN"))
        x->SetAsBoolean(v.AsBoolean());
    else if (is(n, "ASFLOAT"))
        x->SetAsFloat(v.AsFloat());
    else if (is(n, "ASEXTENDED"))
        x->SetAsExtended(v.AsFloat());
    else if (is(n, "ASCURRENCY"))
        x->SetAsCurrency(v.AsFloat());
}

// Counterpart of getProperty for the properties registered as writable. Making another one
// writable takes two steps: the flag in its PropDecl and a branch here. With the flag alone, the
// assignment is accepted and has no effect.
void setProperty(void *inst, TfsClassId cls, const QString &n, const TfsValue &v) {
    if (cls == TFIBDataSet::ClassInfo()) {
        TFIBCustomDataSet *d = self<TFIBCustomDataSet>(inst);
        if (is(n, "ORDERCLAUSE"))
            d->SetOrderClause(v.AsString());
        else if (is(n, "FIELDSCLAUSE"))
            d->SetFieldsClause(v.AsString());
    } else if (cls == TFIBXSQLVAR::ClassInfo()) {
        setSQLVar(self<TFIBXSQLVAR>(inst), n, v);
    } else if (cls == TCondition::ClassInfo()) {
        TCondition *c = self<TCondition>(inst);
        if (is(n, "ENABLED"))
            c->SetEnabled(v.AsBoolean());
        else if (is(n, "NAME"))
            c->SetName(v.AsString());
        else if (is(n, "VALUE"))
            c->SetValue(v.AsString());
    } else if (cls == TFIBXSQLDA::ClassInfo()) {
        // Count is the one writable property of this class; Modified and Names are only read.
        if (is(n, "COUNT"))
            self<TFIBXSQLDA>(inst)->SetCount(v.AsInteger());
    } else if (cls == TpFIBScripter::ClassInfo()) {
        if (is(n, "PAUSED"))
            self<TpFIBScripter>(inst)->SetPaused(v.AsBoolean());
    }
}

// ---- the error class ----

std::unique_ptr<Exception> makeFibError(const QString &Msg) { return std::make_unique<EFIBError>(Msg); }

// Instance check for the error class, taking the place of self. The pointer is cast to Exception
// because that is what an error value holds; going through TObject would misread the memory.
EFIBError *fibError(void *inst) {
    // Exception values are the system's exceptions, not class-library objects.
    auto *e = dynamic_cast<EFIBError *>(static_cast<Exception *>(inst));
    // Unlike in self, nil is not told apart: it also comes out of the cast as null and raises
    // EInvalidCast.
    if (!e)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return e;
}

// Reads the details of a caught error. The two codes are numbers, the other branches text.
TfsValue getError(void *inst, TfsClassId, const QString &n) {
    const EFIBError *e = fibError(inst);
    if (is(n, "SQLCODE"))
        return TfsValue(e->SQLCode());
    if (is(n, "IBERRORCODE"))
        return TfsValue(e->IBErrorCode());
    if (is(n, "RAISERNAME"))
        return TfsValue(e->RaiserName());
    if (is(n, "SQLMESSAGE"))
        return TfsValue(e->SQLMessage());
    if (is(n, "IBMESSAGE"))
        return TfsValue(e->IBMessage());
    if (is(n, "CUSTOMMESSAGE"))
        return TfsValue(e->CustomMessage());
    if (is(n, "MSG"))
        return TfsValue(e->Msg());
    return TfsValue();
}

// Writes the five text properties. The codes have no branch: SQLCode is given to the constructor
// and cannot be changed by a script afterwards.
void setError(void *inst, TfsClassId, const QString &n, const TfsValue &v) {
    EFIBError *e = fibError(inst);
    if (is(n, "MSG"))
        e->SetMsg(v.AsString());
    else if (is(n, "CUSTOMMESSAGE"))
        e->SetCustomMessage(v.AsString());
    else if (is(n, "IBMESSAGE"))
        e->SetIBMessage(v.AsString());
    else if (is(n, "SQLMESSAGE"))
        e->SetSQLMessage(v.AsString());
    else if (is(n, "RAISERNAME"))
        e->SetRaiserName(v.AsString());
}

// Implements Create for scripts. Arguments may be missing from the end, and each is tested before
// use: the code defaults to 0, the message and the sender's name to empty text.
// EFIBError.Create(-1, 'Failed', Query1) gives code -1, message 'Failed' and raiser 'Query1'.
TfsValue createError(void *, TfsClassId, const QString &, TfsParams &p) {
    // The sender is remembered by its name, as the pack's own errors name the component that raised them.
    QString raiser;
    // The name stays empty for nil and for a sender that is not a component, as only components
    // have one.
    if (auto *c = dynamic_cast<TComponent *>(p.Count() > 2 ? objArg(p[2]) : nullptr))
        raiser = c->Name();
    // release() gives up ownership, so the object outlives this function and is held by the
    // returned value; nothing here deletes it.
    return TfsValue::Object(
        std::make_unique<EFIBError>(p.Count() > 0 ? p[0].AsInteger() : 0, p.Count() > 1 ? p[1].AsString() : QString(),
                                    raiser)
            .release());
}

TfsClassVariable *addClass(TfsScript *g, TClass k, const char *ancestor) {
    return fsAddClass(g, k, QString::fromLatin1(ancestor));
}

// Attaches a list of method declarations to a class, all with callMethod as handler. A null class
// is skipped, so the result of addClass can be passed in directly.
void methods(TfsClassVariable *k, std::initializer_list<const char *> decls) {
    if (k)
        for (const char *d : decls)
            k->AddMethod(QString::fromLatin1(d), callMethod);
}

// One property in the tables below. The texts are not copied, so they have to be literals or
// otherwise outlive the call to props.
struct PropDecl {
    const char *Name;
    const char *Type;
    // Decides whether setProperty is attached; without it the property gets an empty setter and is
    // read-only.
    bool Writable;
};

// Does for properties what methods does for methods: a null class is skipped and reads go to
// getProperty.
void props(TfsClassVariable *k, std::initializer_list<PropDecl> list) {
    if (k)
        for (const PropDecl &d : list)
            k->AddProperty(QString::fromLatin1(d.Name), QString::fromLatin1(d.Type), getProperty,
                           d.Writable ? TfsSetPropertyEvent(setProperty) : TfsSetPropertyEvent());
}

} // namespace

// Entry point of the pack. Order matters: enumerations precede the members that use them, and base
// classes precede their descendants. The ancestors that belong to the dataset layer, TDataSet and
// EDatabaseError, must already be registered, so the database module has to run first.
void fsRegisterFibModule(TfsScript *g) {
    g->AddType(QStringLiteral("Int64"), QStringLiteral("Int64"));
    g->AddEnum(QStringLiteral("TDataAction"), QStringLiteral("daFail, daAbort, daRetry"));
    g->AddEnumSet(QStringLiteral("TpFIBQueryOptions"),
                  QStringLiteral("qoStartTransaction, qoAutoCommit, qoTrimCharFields, qoNoForceIsNull, "
                                 "qoFreeHandleAfterExecute"));
    g->AddEnumSet(QStringLiteral("TDetailConditions"),
                  QStringLiteral("dcForceOpen,dcIgnoreMasterClose,dcForceMasterRefresh, dcWaitEndMasterScroll"));
    g->AddEnum(QStringLiteral("TpFIBDsOption"),
               QStringLiteral("poTrimCharFields,poRefreshAfterPost,poRefreshDeletedRecord, poStartTransaction,"
                              "poAutoFormatFields,poProtectedEdit,poKeepSorting, poAllowChangeSqls, "
                              "poPersistentSorting,poVisibleRecno,poNoForceIsNull,poFetchAll,poFreeHandlesAfterClose"));
    g->AddEnum(QStringLiteral("TpPrepareOption"),
               QStringLiteral("pfSetRequiredFields,pfSetReadOnlyFields,pfImportDefaultValues,psUseBooleanField,"
                              "psUseGuidField,psSQLINT64ToBCD,psApplyRepositary,psGetOrderInfo, "
                              "psAskRecordCount,psCanEditComputedFields,psSetEmptyStrToNull,psSupportUnicodeBlobs"));
    g->AddEnum(QStringLiteral("TFIBUpdateAction"), QStringLiteral("uaFail, uaAbort, uaSkip, uaRetry, uaApply, uaApplied"));
    g->AddEnum(QStringLiteral("TUpdateKind"), QStringLiteral("ukModify, ukInsert, ukDelete"));
    g->AddEnumSet(QStringLiteral("TUpdateKinds"), QStringLiteral("ukModify, ukInsert, ukDelete"));
    // The order must follow the dataset's own state values, because State is handed to scripts as
    // a bare number.
    g->AddEnum(QStringLiteral("TDataSetState"),
               QStringLiteral("dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, "
                              "dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening"));
    g->AddEnum(QStringLiteral("TTransactionAction"),
               QStringLiteral("TARollback, TARollbackRetaining, TACommit, TACommitRetaining"));

    // These four helper classes get no members here; they are registered so that scripts and other
    // declarations can name them.
    addClass(g, TAutoUpdateOptions::ClassInfo(), "TPersistent");
    addClass(g, TConnectParams::ClassInfo(), "TPersistent");
    addClass(g, TSQLs::ClassInfo(), "TPersistent");
    addClass(g, TFormatFields::ClassInfo(), "TPersistent");
    // Instances are the system's exceptions: the factory is the class's identity.
    if (TfsClassVariable *k = g->AddClass(reinterpret_cast<const void *>(&makeFibError), QStringLiteral("EFIBError"),
                                          QStringLiteral("EDatabaseError"))) {
        // Marks the class as one whose instances are exceptions, in line with the cast in
        // fibError.
        k->IsExceptionClass = true;
        k->AddConstructor(QStringLiteral("constructor Create(ASQLCode: Long; const aMsg: String; Sender:TObject)"),
                          createError);
        // All five are readable and writable through one getter and one setter, which tell them
        // apart by name.
        for (const char *n : {"Msg", "CustomMessage", "IBMessage", "SQLMessage", "RaiserName"})
            k->AddProperty(QString::fromLatin1(n), QStringLiteral("string"), getError, setError);
        // The codes are registered without a setter, matching the branches missing from setError.
        k->AddProperty(QStringLiteral("IBErrorCode"), QStringLiteral("Longint"), getError);
        k->AddProperty(QStringLiteral("SQLCode"), QStringLiteral("Longint"), getError);
    }
    // Exception ("TObject") and EDatabaseError ("Exception") come next in the list; the interpreter and the
    // database module have registered both already, Exception with Create and Message.

    g->AddEnum(QStringLiteral("TKindIBError"), QStringLiteral("keNoError, keException, keForeignKey, keLostConnect, "
                                                              "keSecurity, keCheck, keUniqueViolation, keOther"));
    g->AddEnumSet(QStringLiteral("TOptionErrorHandler"),
                  QStringLiteral("oeException, oeForeignKey, oeLostConnect, oeCheck, oeUniqueViolation"));

    // LastError is declared as TKindIBError, which is why that enumeration is registered just
    // above.
    props(addClass(g, TpFibErrorHandler::ClassInfo(), "TComponent"), {{"ExceptionNumber", "Integer", false},
                                                                      {"LastError", "TKindIBError", false},
                                                                      {"ConstraintName", "string", false}});
    // Comes before TConditions, whose ByName and AddCondition return this type.
    props(addClass(g, TCondition::ClassInfo(), "TObject"),
          {{"Enabled", "Boolean", true}, {"Name", "String", true}, {"Value", "String", true}});
    // As a descendant of TStringList it also offers scripts the string list members; only what
    // goes beyond them is declared here.
    if (TfsClassVariable *k = addClass(g, TConditions::ClassInfo(), "TStringList")) {
        methods(k, {"function ByName(const Name:string):TCondition", "procedure Apply",
                    "function AddCondition(const Name,Condition:string;Enabled:boolean):TCondition"});
        props(k, {{"Applied", "Boolean", false}});
    }
    // One value under many types. The names ending in a type select a conversion in getSQLVar and
    // setSQLVar; a name added here needs a branch in both if it is writable.
    props(addClass(g, TFIBXSQLVAR::ClassInfo(), "TObject"),
          {{"Value", "Variant", true},       {"OldValue", "Variant", false},   {"IsNull", "Boolean", true},
           {"AsString", "String", true},     {"AsDate", "TDate", true},        {"AsDateTime", "TDateTime", true},
           {"AsInteger", "Integer", true},   {"AsInt64", "Int64", true},       {"AsBoolean", "Boolean", true},
           {"Asfloat", "Double", true},      {"AsExtended", "Extended", true}, {"AsCurrency", "Currency", true},
           {"AsVariant", "Variant", true},   {"AsTime", "TTime", true}});
    addClass(g, TDBParams::ClassInfo(), "TStringList");
    // Registered without members of its own. They are declared on TpFIBDatabase below, and
    // callMethod tests for that class, so moving them here would require changing the test too.
    addClass(g, TFIBDatabase::ClassInfo(), "TComponent");
    methods(addClass(g, TpFIBDatabase::ClassInfo(), "TFIBDataBase"),
            {"function Execute(const SQL: string): Boolean",
             "function QueryValue(const aSQL: string; FieldNo: Integer): Variant",
             "function QueryValueAsStr(const aSQL: string; FieldNo: Integer): String", "procedure Open",
             "procedure Close", "function CanCancelOperationFB21: Boolean",
             "procedure CancelOperationFB21(ConnectForCancel: TFIBDatabase)", "procedure RaiseCancelOperations",
             "procedure EnableCancelOperations", "procedure DisableCancelOperations",
             "function Gen_Id(const GeneratorName: string; Step: Int64): Int64"});
    // Members go on the base class, so TpFIBTransaction further down needs none: its calls arrive
    // here with TFIBTransaction as the declaring class.
    if (TfsClassVariable *k = addClass(g, TFIBTransaction::ClassInfo(), "TComponent")) {
        methods(k, {"procedure StartTransaction", "procedure Commit", "procedure CommitRetaining", "procedure Rollback",
                    "procedure RollbackRetaining", "procedure RollBackToSavePoint(const SavePointName: string)",
                    "procedure SetSavePoint(const SavePointName: string)",
                    "procedure ReleaseSavePoint(const SavePointName: string)",
                    "function AddDatabase(Database: TFIBDatabase): Integer", "procedure RemoveDatabase(Idx: Integer)"});
        props(k, {{"InTransaction", "Boolean", false}});
    }
    addClass(g, TpFIBTransaction::ClassInfo(), "TFIBTransaction");
    // Describes one row or one set of parameters. It precedes TFIBQuery, whose Next and Current
    // return it.
    if (TfsClassVariable *k = addClass(g, TFIBXSQLDA::ClassInfo(), "TObject")) {
        methods(k, {"procedure ClearValues", "function FindParam(const aParamName: string): TFIBXSQLVAR",
                    "function ParamByName(const aParamName: string): TFIBXSQLVAR"});
        props(k, {{"Count", "Integer", true}, {"Modified", "Boolean", false}, {"Names", "string", false}});
    }
    // The basic query. Typical use from a script is to set values through ParamByName, call
    // ExecQuery, then read fields and call Next until EOF is True.
    if (TfsClassVariable *k = addClass(g, TFIBQuery::ClassInfo(), "TComponent")) {
        methods(k, {"procedure Close", "procedure Open", "function ParamCount: Integer", "function FieldCount: Integer",
                    "function ParamName(ParamIndex: Integer): string", "function  FieldName(FieldIndex:integer):string",
                    "function Next: TFIBXSQLDA", "function Current: TFIBXSQLDA", "procedure ExecQuery",
                    "function FieldByName(const FieldName:String) : TFIBXSQLVAR",
                    "function ParamByName(const ParamName:String): TFIBXSQLVAR",
                    "function PN(const ParamName:string): TFIBXSQLVAR",
                    "function FN(const FieldName: string): TFIBXSQLVAR",
                    "function FieldExist(const FieldName: string; var FieldIndex: Integer): Boolean",
                    "function  ParamExist(const ParamName:string; var ParamIndex:integer):boolean"});
        props(k, {{"EOF", "Boolean", false}, {"BOF", "Boolean", false}, {"RecordCount", "Integer", false}});
    }
    // Adds the stored procedure calls. InputParams is an open array of Variant, which variantList
    // unpacks in order, so the values must follow the order of the procedure's inputs.
    methods(addClass(g, TpFIBQuery::ClassInfo(), "TFIBQuery"),
            {"procedure ExecProc", "procedure ExecQuery", "procedure ExecProcedure(const ProcName: string)",
             "procedure ExecProcWithParam(const ProcName: string; const InputParams: array of Variant)",
             "function FieldIsNull(Field: TFIBXSQLVAR): Boolean"});
    // Gets no members here; it stands between TDataSet and TFIBDataSet in the ancestry that
    // scripts see.
    addClass(g, TFIBCustomDataSet::ClassInfo(), "TDataSet");
    // The Locate methods are declared without an options parameter because callDataSet supplies
    // it. "Ordering: array" in DoSortEx has no element type; the elements are read as Booleans.
    if (TfsClassVariable *k = addClass(g, TFIBDataSet::ClassInfo(), "TFIBCustomDataSet")) {
        methods(k, {"function ParamByName(const ParamName:string): TFIBXSQLVAR",
                    "function PN(const ParamName:string): TFIBXSQLVAR",
                    "function FieldByName(const FieldName: string): TField",
                    "function FN(const FieldName: string): TField", "procedure RefreshClientFields(ForceCalc: Boolean)",
                    "procedure Refresh", "procedure SortByField(FieldName: string; Ordering: Boolean)",
                    "procedure DoSortEx(Fields: TStrings; Ordering: array)",
                    "function Locate(const KeyFields: String; const KeyValues: Variant): Boolean",
                    "function LocateNext(const KeyFields: String; const KeyValues: Variant): Boolean",
                    "function LocatePrior(const KeyFields: String; const KeyValues: Variant): Boolean",
                    "procedure FullRefresh", "procedure Prepare", "procedure CancelUpdates"});
        // OrderClause and FieldsClause are the only writable ones and have matching branches in
        // setProperty; the others are read through getDataSet.
        props(k, {{"QUpdate", "TFIBQuery", false},
                  {"QDelete", "TFIBQuery", false},
                  {"QInsert", "TFIBQuery", false},
                  {"QSelect", "TFIBQuery", false},
                  {"QRefresh", "TFIBQuery", false},
                  {"State", "TDataSetState", false},
                  {"Modified", "Boolean", false},
                  {"OrderClause", "string", true},
                  {"FieldsClause", "string", true},
                  {"IsEmpty", "Boolean", false},
                  {"IsSequenced", "Boolean", false},
                  {"RecordCount", "Integer", false}});
    }
    // Only what TpFIBDataSet adds; everything declared on TFIBDataSet is inherited and still goes
    // to callDataSet.
    methods(addClass(g, TpFIBDataSet::ClassInfo(), "TFIBDataSet"),
            {"function  RecordCountFromSrv: integer;", "function FieldByFieldNo(FieldNo: Integer): TField",
             "procedure SaveToFile(const FileName: string)", "procedure LoadFromFile(const FileName: string)",
             "procedure ApplyUpdToBase", "procedure ApplyUpdates", "procedure CommitUpdToCach"});
    // No members of its own: running a procedure is covered by those inherited from TpFIBQuery.
    addClass(g, TpFIBStoredProc::ClassInfo(), "TpFIBQuery");
    // The default values in these texts are repeated in callScripter; change both together. Paused
    // is the only property a script can set, for example to True while statements are running.
    if (TfsClassVariable *k = addClass(g, TpFIBScripter::ClassInfo(), "TComponent")) {
        methods(k, {"procedure Parse(Terminator:Char = ';')", "procedure ExecuteScript(FromStmt: integer=1)",
                    "procedure ExecuteFromFile(const FileName: string; Terminator: Char=';')",
                    "procedure ClearPrepared", "function StatementsCount", "function LineCountInCurrentFile: Integer"});
        props(k, {{"Prepared", "Boolean", false},
                  {"StopStatementNo", "Integer", false},
                  {"Query", "TpFIBQuery", false},
                  {"MakeConnectInScript", "boolean", false},
                  {"Paused", "boolean", true}});
    }

    // Beyond the list above: the lock status of the dataset's lock-error event and the event alerter of the palette.
    g->AddEnum(QStringLiteral("TLockStatus"),
               QStringLiteral("lsSuccess, lsDeadLock, lsNotExist, lsMultiply, lsUnknownError"));
    // Only the class is registered here, with TComponent as its ancestor and no members added.
    fsAddClass(g, TSIBfibEventAlerter::ClassInfo(), QStringLiteral("TComponent"));
}
