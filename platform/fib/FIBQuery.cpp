/*
 * Runs SQL over an fb::Statement and shows its parameters and result columns as objects that
 * scripts can hold. Changing the SQL, database or transaction drops the prepared statement;
 * Prepare builds it again and binds FParams and FFields to it, ExecQuery runs it, and Next fetches
 * rows until FEof. Values given as QVariant pass to and from the statement's variables through
 * FIBAssignVariant and FIBVariantOf. The stored procedure calls only compose an EXECUTE PROCEDURE
 * text, from the catalogue or from a list of values, and leave the running to ExecQuery.
 */
#include "platform/fib/FIBQuery.h"

#include "platform/fib/FIBSQLMonitor.h"
#include "platform/fib/FbText.h"

#include <QDateTime>
#include <algorithm>

QV_UNIT(FIBQuery)

QVariant FIBVariantOf(const fb::SqlVar &v) {
    if (v.IsNull())
        return QVariant();
    switch (v.Kind()) {
    case fb::ValueKind::Integer:
        return QVariant(static_cast<qlonglong>(v.AsInt64()));
    case fb::ValueKind::Scaled:
    case fb::ValueKind::Float:
        return QVariant(v.AsDouble());
    case fb::ValueKind::Date:
    case fb::ValueKind::Time:
    case fb::ValueKind::Timestamp:
        return QVariant(v.AsDateTime());
    case fb::ValueKind::Boolean:
        return QVariant(v.AsBoolean());
    case fb::ValueKind::Blob:
        return v.SqlSubType() == 1 ? QVariant(v.AsString()) : QVariant(v.AsBytes());
    default:
        return QVariant(v.AsString());
    }
}

void FIBAssignVariant(fb::SqlVar &v, const QVariant &value) {
    if (!value.isValid() || value.isNull()) {
        v.SetNull();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        v.SetBoolean(value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        v.SetInt64(value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        // For a date or time parameter a plain number is taken as a TDateTime, so 2.5 means 1
        // January 1900, 12:00.
        if (v.DescribedType() == SQL_TIMESTAMP || v.DescribedType() == SQL_TYPE_DATE ||
            v.DescribedType() == SQL_TYPE_TIME)
            v.SetDateTime(value.toDouble());
        else
            v.SetDouble(value.toDouble());
        break;
    case QMetaType::QByteArray:
        v.SetBytes(value.toByteArray());
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // TDateTime counts days from 30 December 1899, and the time of day adds to the magnitude
        // on both sides of it. 1 January 1900 12:00 becomes 2 + 0.5 = 2.5, while 29 December 1899
        // 06:00 becomes -1 - 0.25 = -1.25; adding there would give -0.75, which reads as 18:00 on
        // 30 December.
        const double days = QDate(1899, 12, 30).daysTo(dt.date());
        const double f = dt.time().msecsSinceStartOfDay() / 86400000.0;
        v.SetDateTime(days >= 0 ? days + f : days - f);
        break;
    }
    case QMetaType::QDate:
        v.SetDate(static_cast<double>(QDate(1899, 12, 30).daysTo(value.toDate())));
        break;
    default:
        v.SetString(value.toString());
        break;
    }
}

// ---------------------------------------------------------------- TFIBXSQLVAR

QV_CLASS_IMPL(TFIBXSQLVAR)

void TFIBXSQLVAR::Check() const {
    if (!FVar)
        DatabaseError(QStringLiteral("The query is not prepared"));
}

// Keeps the value as it was before a change. The setters call it after Check and before writing,
// because the write replaces the value it reads. A second change overwrites FOld, so it holds the
// value before the latest change only.
void TFIBXSQLVAR::Remember() {
    FOld = Value();
    FModified = true;
}

QVariant TFIBXSQLVAR::Value() const { return FVar ? FIBVariantOf(*FVar) : QVariant(); }

void TFIBXSQLVAR::SetValue(const QVariant &v) {
    Check();
    Remember();
    FIBAssignVariant(*FVar, v);
}

void TFIBXSQLVAR::SetIsNull(bool v) {
    Check();
    if (v) {
        Remember();
        FVar->SetNull();
    }
}

void TFIBXSQLVAR::SetAsString(const QString &v) {
    Check();
    Remember();
    FVar->SetString(v);
}

void TFIBXSQLVAR::SetAsInteger(Integer v) {
    Check();
    Remember();
    FVar->SetInteger(v);
}

void TFIBXSQLVAR::SetAsInt64(Int64 v) {
    Check();
    Remember();
    FVar->SetInt64(v);
}

void TFIBXSQLVAR::SetAsBoolean(bool v) {
    Check();
    Remember();
    FVar->SetBoolean(v);
}

void TFIBXSQLVAR::SetAsFloat(double v) {
    Check();
    Remember();
    FVar->SetDouble(v);
}

void TFIBXSQLVAR::SetAsDateTime(TDateTime v) {
    Check();
    Remember();
    FVar->SetDateTime(v);
}

void TFIBXSQLVAR::SetAsDate(TDate v) {
    Check();
    Remember();
    FVar->SetDate(v);
}

void TFIBXSQLVAR::SetAsTime(TTime v) {
    Check();
    Remember();
    FVar->SetTime(v);
}

void TFIBXSQLVAR::SetAsBytes(const QByteArray &v) {
    Check();
    Remember();
    FVar->SetBytes(v);
}

// ---------------------------------------------------------------- TFIBXSQLDA

QV_CLASS_IMPL(TFIBXSQLDA)

void TFIBXSQLDA::Rebind(fb::SqlDa *da, bool uniqueNames, bool fields) {
    FFields = fields;
    FCount = 0;
    if (!da) {
        for (auto &v : FVars)
            v->Bind(nullptr, 0);
        return;
    }
    QStringList seen;
    for (Integer i = 0; i < da->Count(); ++i) {
        fb::SqlVar &sv = (*da)[i];
        if (uniqueNames && !sv.Name().isEmpty()) {
            if (seen.contains(sv.Name()))
                continue;
            seen << sv.Name();
        }
        // The objects stay: scripts may hold them across a new prepare.
        if (FVars.size() <= FCount)
            FVars.push_back(std::make_unique<TFIBXSQLVAR>());
        FVars[FCount]->Bind(&sv, Integer(FCount));
        ++FCount;
    }
    // Surplus objects of an earlier, longer statement are unbound and not destroyed, so a held
    // pointer stays valid but no longer reaches a variable that may be gone.
    for (size_t i = FCount; i < FVars.size(); ++i)
        FVars[i]->Bind(nullptr, 0);
}

TFIBXSQLVAR *TFIBXSQLDA::Vars(Integer i) const {
    if (i < 0 || size_t(i) >= FCount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return FVars[size_t(i)].get();
}

TFIBXSQLVAR *TFIBXSQLDA::FindParam(const QString &aParamName) const {
    // An exact match anywhere wins over one that differs in letter case. With the columns id and
    // ID, asking for ID finds the second, while Id finds the first.
    for (size_t i = 0; i < FCount; ++i)
        if (FVars[i]->Name() == aParamName)
            return FVars[i].get();
    for (size_t i = 0; i < FCount; ++i)
        if (FVars[i]->Name().compare(aParamName, Qt::CaseInsensitive) == 0)
            return FVars[i].get();
    return nullptr;
}

TFIBXSQLVAR *TFIBXSQLDA::ParamByName(const QString &aParamName) const {
    TFIBXSQLVAR *v = FindParam(aParamName);
    if (!v)
        DatabaseErrorFmt(FFields ? DBConsts::SFieldNotFound : DBConsts::SParameterNotFound, {aParamName});
    return v;
}

void TFIBXSQLDA::ClearValues() {
    // The nulls are written past Remember, so FModified and FOld stay as they were.
    for (size_t i = 0; i < FCount; ++i)
        if (FVars[i]->FVar)
            FVars[i]->FVar->SetNull();
}

bool TFIBXSQLDA::Modified() const {
    for (size_t i = 0; i < FCount; ++i)
        if (FVars[i]->FModified)
            return true;
    return false;
}

QString TFIBXSQLDA::Names() const {
    QStringList n;
    for (size_t i = 0; i < FCount; ++i)
        n << FVars[i]->Name();
    return n.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- TFIBQuery

QV_PUBLISHED(TFIBQuery) {
    P.Object("Database", &TFIBQuery::Database, &TFIBQuery::SetDatabase);
    P.Bool("GoToFirstRecordOnExecute", &TFIBQuery::GoToFirstRecordOnExecute,
           &TFIBQuery::SetGoToFirstRecordOnExecute, true);
    P.Set("Options", &TFIBQuery::Options, &TFIBQuery::SetOptions, TpFIBQueryOptions());
    P.Bool("ParamCheck", &TFIBQuery::ParamCheck, &TFIBQuery::SetParamCheck, true);
    P.Object("SQL", &TFIBQuery::SQL, &TFIBQuery::SetSQL);
    P.Object("Transaction", &TFIBQuery::Transaction, &TFIBQuery::SetTransaction);
    P.Event("AfterExecute", &TFIBQuery::AfterExecute);
    P.Event("BeforeExecute", &TFIBQuery::BeforeExecute);
}

TFIBQuery::TFIBQuery(TComponent *AOwner) : TComponent(AOwner), FSQL(std::make_unique<TStringList>()) {
    FSQL->OnChange = [this](TObject *) { SQLChanged(); };
}

TFIBQuery::~TFIBQuery() {
    // The list is disconnected first, so that no change event can reach a query being destroyed.
    // Errors from Unprepare are swallowed because an exception leaving a destructor ends the
    // program.
    FSQL->OnChange = nullptr;
    try {
        Unprepare();
    } catch (...) {
    }
    if (FDatabase)
        FDatabase->RemoveClient(this);
    if (FTransaction)
        FTransaction->RemoveClient(this);
}

void TFIBQuery::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FDatabase)
        ClientDatabaseFreeing(FDatabase);
    if (AComponent == FTransaction)
        ClientTransactionFreeing(FTransaction);
}

void TFIBQuery::ClientDatabaseFreeing(TFIBDatabase *db) {
    if (db != FDatabase)
        return;
    // The statement goes before the pointer is cleared, since it refers to the database's
    // attachment and must not outlive it.
    Unprepare();
    FStatement.reset();
    FDatabase = nullptr;
}

void TFIBQuery::ClientTransactionFreeing(TFIBTransaction *tr) {
    if (tr != FTransaction)
        return;
    Unprepare();
    FStatement.reset();
    FTransaction = nullptr;
}

void TFIBQuery::ClientTransactionEnding(TFIBTransaction *, bool retaining) {
    // A retaining commit keeps cursors usable, so only a full end of the transaction closes the
    // query. The statement is not unprepared in either case.
    if (!retaining)
        Close();
}

void TFIBQuery::SetDatabase(TFIBDatabase *v) {
    if (v == FDatabase)
        return;
    Unprepare();
    FStatement.reset();
    if (FDatabase) {
        FDatabase->RemoveClient(this);
        FDatabase->RemoveFreeNotification(this);
    }
    FDatabase = v;
    if (v) {
        v->AddClient(this);
        v->FreeNotification(this);
        if (!FTransaction && v->DefaultTransaction())
            SetTransaction(v->DefaultTransaction());
    }
}

void TFIBQuery::SetTransaction(TFIBTransaction *v) {
    if (v == FTransaction)
        return;
    Unprepare();
    FStatement.reset();
    if (FTransaction) {
        FTransaction->RemoveClient(this);
        FTransaction->RemoveFreeNotification(this);
    }
    FTransaction = v;
    if (v) {
        v->AddClient(this);
        v->FreeNotification(this);
    }
}

void TFIBQuery::SQLChanged() {
    Close();
    Unprepare();
}

void TFIBQuery::CheckReady() {
    if (!FDatabase)
        DatabaseError(QStringLiteral("Database is not assigned"), Name());
    FDatabase->CheckConnected();
    if (!FTransaction)
        DatabaseError(QStringLiteral("Transaction is not assigned"), Name());
    if (!FTransaction->InTransaction()) {
        if (FOptions.Contains(qoStartTransaction))
            FTransaction->StartTransaction();
        else
            FTransaction->CheckInTransaction();
    }
}

void TFIBQuery::Prepare() {
    const TFIBErrorSender sender(this);
    if (Prepared())
        return;
    // CheckReady comes before SQLText, because TpFIBStoredProc composes its text with a catalogue
    // query that needs a connection and a transaction.
    CheckReady();
    const QString text = SQLText();
    if (text.trimmed().isEmpty())
        DatabaseError(QStringLiteral("Empty query"), Name());
    // An existing statement is used again only while it belongs to this very attachment and
    // transaction handle, compared by address.
    if (!FStatement || &FStatement->Database() != &FDatabase->Attachment() ||
        &FStatement->Tr() != &FTransaction->Handle())
        FStatement = std::make_unique<fb::Statement>(FDatabase->Attachment(), FTransaction->Handle());
    FStatement->SetTrimChar(FOptions.Contains(qoTrimCharFields));
    if (FIBTraceWanted(tfQPrepare))
        FIBTrace(tfQPrepare, QStringLiteral("[%1] Prepare: %2").arg(Name(), text.trimmed()));
    try {
        FStatement->Prepare(text);
    } catch (const EFIBError &e) {
        if (FIBTraceWanted(tfError))
            FIBTrace(tfError, QStringLiteral("[%1] Error: %2").arg(Name(), e.Message()));
        throw;
    }
    // Parameters are merged by name, so one object stands for a repeated :A; result columns keep
    // every entry, as two columns may share a name.
    FParams.Rebind(&FStatement->Params(), true, false);
    FFields.Rebind(&FStatement->Fields(), false, true);
}

void TFIBQuery::Unprepare() {
    Close();
    if (FStatement)
        FStatement->Unprepare();
    FParams.Rebind(nullptr, true, false);
    FFields.Rebind(nullptr, false, true);
}

void TFIBQuery::ExecQuery() {
    const TFIBErrorSender sender(this);
    Close();
    // A prepared statement can outlast the transaction it was prepared in, so the transaction is
    // checked, and started if the options allow it, before each execution; Prepare does that check
    // itself.
    if (!Prepared())
        Prepare();
    else
        CheckReady();
    // The handler runs once the parameters are bound, so it can still fill them, and the trace
    // below shows the values it set.
    BeforeExecute(this);
    if (FIBTraceWanted(tfQExecute)) {
        // Parameter values are the statement's data; connection secrets never come here.
        QStringList values;
        for (Integer i = 0; i < FParams.Count(); ++i)
            values << FParams.Vars(i)->Name() + QLatin1Char('=') +
                          (FParams.Vars(i)->IsNull() ? QStringLiteral("<NULL>") : FParams.Vars(i)->AsString());
        FIBTrace(tfQExecute, QStringLiteral("[%1] Execute: %2%3")
                                 .arg(Name(), FStatement->Sql().trimmed(),
                                      values.isEmpty() ? QString() : QStringLiteral(" (") +
                                                                          values.join(QStringLiteral(", ")) +
                                                                          QLatin1Char(')')));
    }
    try {
        FStatement->Execute();
    } catch (const EFIBError &e) {
        if (FIBTraceWanted(tfError))
            FIBTrace(tfError, QStringLiteral("[%1] Error: %2").arg(Name(), e.Message()));
        throw;
    }
    FRecordCount = 0;
    const fb::StatementType t = FStatement->Type();
    if (t == fb::StatementType::Select || t == fb::StatementType::SelectForUpdate) {
        FOpen = true;
        FEof = false;
        FBof = true;
        // Without this first fetch the cursor stands before the first row, with FBof true and
        // FRecordCount 0, and the caller has to call Next before reading fields.
        if (FGoToFirst)
            Next();
    } else {
        FEof = true;
        FBof = true;
        // A statement without a cursor that has result columns, such as EXECUTE PROCEDURE with
        // output parameters, delivers its single row with the execution. It counts as one record,
        // though Next would raise an error because FOpen is false.
        if (FStatement->Fields().Count() > 0)
            FRecordCount = 1;
        if (FOptions.Contains(qoAutoCommit) && FTransaction->InTransaction())
            FTransaction->CommitRetaining();
    }
    // The event comes before a possible Unprepare, so its handler can still read returned columns
    // and RowsAffected; afterwards the fields are unbound and RowsAffected gives -1.
    AfterExecute(this);
    // A statement that returns no cursor need not keep its server handle.
    if (FOptions.Contains(qoFreeHandleAfterExecute) && !FOpen)
        Unprepare();
}

TFIBXSQLDA *TFIBQuery::Next() {
    const TFIBErrorSender sender(this);
    if (!FOpen)
        DatabaseError(QStringLiteral("The query is not open"), Name());
    if (FEof)
        return nullptr;
    if (!FStatement->Fetch()) {
        FEof = true;
        if (FIBTraceWanted(tfQFetch))
            FIBTrace(tfQFetch, QStringLiteral("[%1] Fetch: end of cursor").arg(Name()));
        return nullptr;
    }
    // This counts the rows fetched so far, not the size of the result. The first row gives 1 and
    // FBof true, the second 2 and FBof false; an empty result ends with 0 and both FBof and FEof
    // true.
    ++FRecordCount;
    FBof = FRecordCount == 1;
    return &FFields;
}

// Ends only the cursor: the statement is not unprepared, and FRecordCount keeps the number of rows
// fetched.
void TFIBQuery::Close() {
    if (FStatement)
        FStatement->Close();
    FOpen = false;
    FEof = true;
}

Integer TFIBQuery::RowsAffected() const { return FStatement && Prepared() ? FStatement->RowsAffected() : -1; }

QString TFIBQuery::Plan() const { return FStatement && Prepared() ? FStatement->Plan() : QString(); }

TFIBXSQLDA *TFIBQuery::Params() {
    // Prepares on first use, so that parameters can be set before ExecQuery. While the connection,
    // the transaction or the text is lacking, the present list is returned without an error.
    if (!Prepared() && FDatabase && FDatabase->Connected() && FTransaction && !SQLText().trimmed().isEmpty())
        Prepare();
    return &FParams;
}

Integer TFIBQuery::ParamCount() { return Params()->Count(); }

QString TFIBQuery::ParamName(Integer ParamIndex) { return Params()->Vars(ParamIndex)->Name(); }

QString TFIBQuery::FieldName(Integer FieldIndex) const { return FFields.Vars(FieldIndex)->Name(); }

TFIBXSQLVAR *TFIBQuery::FieldByName(const QString &FieldName) const {
    // Unlike ParamByName this does not prepare the query by itself, so before Prepare each name is
    // reported as not found.
    TFIBXSQLVAR *v = FFields.FindParam(FieldName);
    if (!v)
        DatabaseErrorFmt(DBConsts::SFieldNotFound, {FieldName}, Name());
    return v;
}

TFIBXSQLVAR *TFIBQuery::ParamByName(const QString &ParamName) {
    TFIBXSQLVAR *v = Params()->FindParam(ParamName);
    if (!v)
        DatabaseErrorFmt(DBConsts::SParameterNotFound, {ParamName}, Name());
    return v;
}

TFIBXSQLVAR *TFIBQuery::FindParam(const QString &ParamName) { return Params()->FindParam(ParamName); }

bool TFIBQuery::FieldExist(const QString &FieldName, Integer &FieldIndex) const {
    TFIBXSQLVAR *v = FFields.FindParam(FieldName);
    FieldIndex = v ? v->Index() : -1;
    return v != nullptr;
}

bool TFIBQuery::ParamExist(const QString &ParamName, Integer &ParamIndex) {
    TFIBXSQLVAR *v = Params()->FindParam(ParamName);
    ParamIndex = v ? v->Index() : -1;
    return v != nullptr;
}

// ---------------------------------------------------------------- TpFIBQuery, TpFIBStoredProc

QV_CLASS_IMPL(TpFIBQuery)

QStringList ProcedureInputParams(TFIBDatabase *db, TFIBTransaction *tr, const QString &procName) {
    // A statement of its own leaves the calling query's SQL and parameters alone. Parameter type 0
    // means input, and sorting by number gives the order of declaration. The name must be spelled
    // as the catalogue stores it; an unknown one gives an empty list, not an error. Both db and tr
    // must be set.
    fb::Statement st(db->Attachment(), tr->Handle());
    st.Prepare(QStringLiteral("SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS "
                              "WHERE RDB$PROCEDURE_NAME = :P AND RDB$PARAMETER_TYPE = 0 "
                              "ORDER BY RDB$PARAMETER_NUMBER"));
    st.Params()[0].SetString(procName);
    st.Execute();
    QStringList names;
    while (st.Fetch())
        names << st.Fields()[0].AsString();
    st.Close();
    return names;
}

void TpFIBQuery::ExecProcedure(const QString &ProcName) {
    CheckReady();
    const QStringList params = ProcedureInputParams(Database(), Transaction(), ProcName);
    QStringList markers;
    for (const QString &p : params)
        markers << QLatin1Char(':') + fb::QuoteIdentifier(p);
    // With the inputs A and B the text calls the procedure with :A, :B. The values are not set
    // here; a BeforeExecute handler can supply them.
    SQL()->SetText(QStringLiteral("EXECUTE PROCEDURE ") + fb::QuoteIdentifier(ProcName) +
                   (markers.isEmpty() ? QString() : QLatin1Char(' ') + markers.join(QStringLiteral(", "))));
    ExecQuery();
}

void TpFIBQuery::ExecProcWithParam(const QString &ProcName, const QVariantList &InputParams) {
    QStringList markers;
    for (qsizetype i = 0; i < InputParams.size(); ++i)
        markers << QStringLiteral("?");
    SQL()->SetText(QStringLiteral("EXECUTE PROCEDURE ") + fb::QuoteIdentifier(ProcName) +
                   (markers.isEmpty() ? QString() : QLatin1Char(' ') + markers.join(QStringLiteral(", "))));
    // Preparing here binds the parameters that the loop fills by position. ExecQuery then finds
    // the query prepared and does not prepare it again, so the values are kept.
    Prepare();
    for (qsizetype i = 0; i < InputParams.size() && i < Params()->Count(); ++i)
        Params()->Vars(Integer(i))->SetValue(InputParams[i]);
    ExecQuery();
}

QV_PUBLISHED(TpFIBStoredProc) {
    P.Str("StoredProcName", &TpFIBStoredProc::StoredProcName, &TpFIBStoredProc::SetStoredProcName);
}

void TpFIBStoredProc::SetStoredProcName(const QString &v) {
    if (v == FStoredProcName)
        return;
    Unprepare();
    FStoredProcName = v;
}

QString TpFIBStoredProc::SQLText() {
    // Without a procedure name the SQL property counts. Otherwise each call reads the catalogue
    // again, so it needs the database and transaction assigned.
    if (FStoredProcName.isEmpty())
        return TpFIBQuery::SQLText();
    const QStringList params = ProcedureInputParams(Database(), Transaction(), FStoredProcName);
    QStringList markers;
    for (const QString &p : params)
        markers << QLatin1Char(':') + fb::QuoteIdentifier(p);
    return QStringLiteral("EXECUTE PROCEDURE ") + fb::QuoteIdentifier(FStoredProcName) +
           (markers.isEmpty() ? QString() : QLatin1Char(' ') + markers.join(QStringLiteral(", ")));
}
