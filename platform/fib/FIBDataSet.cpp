/*
 * Runs a Firebird select as a dataset and maps its columns to field definitions and field classes.
 * Opening prepares FQSelect, fills its parameters from the master record, executes it and records
 * one FColumns entry per select column; the field definitions and the later field options rely on
 * that same column order. The dataset registers as a client of its database and transaction, so it
 * can close before either goes away. A link to a master data source reopens it when the master
 * moves, at once or after a delay. Events go to the dataset's own handlers first and then to an
 * optional container.
 */
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDataSetsContainer.h"

#include "platform/fib/FbSqlGen.h"
#include "platform/fib/pFIBUpdateObject.h"
#include "platform/fib/FbText.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cstring>

QV_UNIT(FIBDataSet)

namespace {

// Follows the master's data source: a new master record reopens the detail.
class TMasterLink : public TDataLink {
public:
    explicit TMasterLink(TFIBCustomDataSet *detail) : FDetail(detail) {}

protected:
    void ActiveChanged() override { FDetail->MasterChanged(); }
    void DataSetChanged() override { FDetail->MasterChanged(); }
    void DataSetScrolled(Integer) override { FDetail->MasterChanged(); }
    // A null Field stands for the whole record. An edit of a single master field is ignored, so
    // the detail is not reopened while the user is still typing in the master.
    void RecordChanged(TField *Field) override {
        if (!Field)
            FDetail->MasterChanged();
    }
    // A new field layout in the master does not change its current record, so the detail stays as
    // it is.
    void LayoutChanged() override {}

private:
    TFIBCustomDataSet *FDetail;
};

TFieldType FieldTypeOf(const fb::SqlVar &v) {
    switch (v.SqlType()) {
    case SQL_TEXT:
    case SQL_VARYING:
        // A fixed 16-byte column of sub type 1 becomes ftBytes, which InternalInitFieldDefs may
        // turn into a guid field. Other text columns are strings.
        return v.SqlSubType() == 1 && v.SqlType() == SQL_TEXT && v.SqlLen() == 16 ? ftBytes : ftString;
    case SQL_SHORT:
        // Firebird stores NUMERIC and DECIMAL values as scaled integers with a negative scale:
        // 12.34 is kept as 1234 with scale -2. Such columns become ftBCD to keep their decimals
        // exact; scale 0 stays a plain integer. The two wider integer types below follow the same
        // rule.
        return v.SqlScale() < 0 ? ftBCD : ftSmallint;
    case SQL_LONG:
        return v.SqlScale() < 0 ? ftBCD : ftInteger;
    case SQL_INT64:
        return v.SqlScale() < 0 ? ftBCD : ftLargeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return ftFloat;
    case SQL_TYPE_DATE:
        return ftDate;
    case SQL_TYPE_TIME:
        return ftTime;
    case SQL_TIMESTAMP:
        return ftDateTime;
    case SQL_BOOLEAN:
        return ftBoolean;
    case SQL_BLOB:
        // Sub type 1 is Firebird's text blob; blobs of other sub types are handled as binary data.
        return v.SqlSubType() == 1 ? ftMemo : ftBlob;
    case SQL_ARRAY:
        return ftArray;
    default:
        return ftUnknown;
    }
}

// Picks the field class for a type. Types without a class of their own here, such as ftBytes and
// ftUnknown, fall back to DefaultFieldClass.
TClass FIBFieldClass(TFieldType t) {
    switch (t) {
    case ftString:
        return TFIBStringField::ClassInfo();
    case ftSmallint:
        return TFIBSmallIntField::ClassInfo();
    case ftInteger:
        return TFIBIntegerField::ClassInfo();
    case ftLargeint:
        return TFIBLargeIntField::ClassInfo();
    case ftBCD:
        return TFIBBCDField::ClassInfo();
    case ftFloat:
        return TFIBFloatField::ClassInfo();
    case ftDate:
        return TFIBDateField::ClassInfo();
    case ftTime:
        return TFIBTimeField::ClassInfo();
    case ftDateTime:
        return TFIBDateTimeField::ClassInfo();
    case ftBoolean:
        return TFIBBooleanField::ClassInfo();
    case ftMemo:
        return TFIBMemoField::ClassInfo();
    case ftBlob:
        return TFIBBlobField::ClassInfo();
    case ftArray:
        return TFIBArrayField::ClassInfo();
    case ftGuid:
        return TFIBGuidField::ClassInfo();
    default:
        return DefaultFieldClass(t);
    }
}

} // namespace

QV_CLASS_IMPL(TFIBStringField)
QV_CLASS_IMPL(TFIBWideStringField)
QV_CLASS_IMPL(TFIBGuidField)
QV_CLASS_IMPL(TFIBSmallIntField)
QV_CLASS_IMPL(TFIBIntegerField)
QV_CLASS_IMPL(TFIBLargeIntField)
QV_CLASS_IMPL(TFIBFloatField)
QV_CLASS_IMPL(TFIBBCDField)
QV_CLASS_IMPL(TFIBBooleanField)
QV_CLASS_IMPL(TFIBDateField)
QV_CLASS_IMPL(TFIBTimeField)
QV_CLASS_IMPL(TFIBDateTimeField)
QV_CLASS_IMPL(TFIBBlobField)
QV_CLASS_IMPL(TFIBMemoField)
QV_CLASS_IMPL(TFIBArrayField)

QV_PUBLISHED(TAutoUpdateOptions) {
    P.Bool("AutoReWriteSqls", &TAutoUpdateOptions::AutoReWriteSqls, &TAutoUpdateOptions::SetAutoReWriteSqls, false);
    P.Bool("CanChangeSQLs", &TAutoUpdateOptions::CanChangeSQLs, &TAutoUpdateOptions::SetCanChangeSQLs, false);
    P.Str("GeneratorName", &TAutoUpdateOptions::GeneratorName, &TAutoUpdateOptions::SetGeneratorName);
    P.Int("GeneratorStep", &TAutoUpdateOptions::GeneratorStep, &TAutoUpdateOptions::SetGeneratorStep, 1);
    P.Str("KeyFields", &TAutoUpdateOptions::KeyFields, &TAutoUpdateOptions::SetKeyFields);
    P.Str("UpdateTableName", &TAutoUpdateOptions::UpdateTableName, &TAutoUpdateOptions::SetUpdateTableName);
    P.Bool("UpdateOnlyModifiedFields", &TAutoUpdateOptions::UpdateOnlyModifiedFields,
           &TAutoUpdateOptions::SetUpdateOnlyModifiedFields, false);
    P.Enum("WhenGetGenID", &TAutoUpdateOptions::WhenGetGenID, &TAutoUpdateOptions::SetWhenGetGenID, wgNever);
}

// ---------------------------------------------------------------- TFIBCustomDataSet

QV_PUBLISHED(TFIBCustomDataSet) {
    P.Bool("AutoCommit", &TFIBCustomDataSet::AutoCommit, &TFIBCustomDataSet::SetAutoCommit, false);
    P.Object("AutoUpdateOptions", &TFIBCustomDataSet::AutoUpdateOptions, &TFIBCustomDataSet::SetAutoUpdateOptions);
    P.Bool("CachedUpdates", &TFIBCustomDataSet::CachedUpdates, &TFIBCustomDataSet::SetCachedUpdates, false);
    P.Object("Conditions", &TFIBCustomDataSet::Conditions, &TFIBCustomDataSet::SetConditions);
    P.Object("Container", &TFIBCustomDataSet::Container, &TFIBCustomDataSet::SetContainer);
    P.Object("DataSource", &TFIBCustomDataSet::DataSource, &TFIBCustomDataSet::SetDataSource);
    P.Object("DefaultFormats", &TFIBCustomDataSet::DefaultFormats, &TFIBCustomDataSet::SetDefaultFormats);
    P.Object("Database", &TFIBCustomDataSet::Database, &TFIBCustomDataSet::SetDatabase);
    P.Object("DeleteSQL", &TFIBCustomDataSet::DeleteSQL, &TFIBCustomDataSet::SetDeleteSQL);
    P.Set("DetailConditions", &TFIBCustomDataSet::DetailConditions, &TFIBCustomDataSet::SetDetailConditions,
          TDetailConditions());
    P.Object("InsertSQL", &TFIBCustomDataSet::InsertSQL, &TFIBCustomDataSet::SetInsertSQL);
    P.Set("Options", &TFIBCustomDataSet::Options, &TFIBCustomDataSet::SetOptions,
          TpFIBDsOptions{poTrimCharFields, poRefreshAfterPost, poStartTransaction, poAutoFormatFields});
    P.Set("PrepareOptions", &TFIBCustomDataSet::PrepareOptions, &TFIBCustomDataSet::SetPrepareOptions,
          TpPrepareOptions());
    P.Object("RefreshSQL", &TFIBCustomDataSet::RefreshSQL, &TFIBCustomDataSet::SetRefreshSQL);
    P.Object("SelectSQL", &TFIBCustomDataSet::SelectSQL, &TFIBCustomDataSet::SetSelectSQL);
    P.Object("Transaction", &TFIBCustomDataSet::Transaction, &TFIBCustomDataSet::SetTransaction);
    P.Bool("UniDirectional", &TFIBCustomDataSet::UniDirectional, &TFIBCustomDataSet::SetUniDirectional, false);
    P.Object("UpdateSQL", &TFIBCustomDataSet::UpdateSQL, &TFIBCustomDataSet::SetUpdateSQL);
    P.Object("UpdateTransaction", &TFIBCustomDataSet::UpdateTransaction, &TFIBCustomDataSet::SetUpdateTransaction)
        .Stored(&TFIBCustomDataSet::IsUpdateTransactionStored);
    P.Event("AfterFetchRecord", &TFIBCustomDataSet::AfterFetchRecord);
    P.Event("AfterStartTransaction", &TFIBCustomDataSet::AfterStartTransaction);
    P.Event("AfterUpdateRecord", &TFIBCustomDataSet::AfterUpdateRecord);
    P.Event("BeforeFetchRecord", &TFIBCustomDataSet::BeforeFetchRecord);
    P.Event("BeforeStartTransaction", &TFIBCustomDataSet::BeforeStartTransaction);
    P.Event("DatabaseDisconnected", &TFIBCustomDataSet::DatabaseDisconnected);
    P.Event("DatabaseDisconnecting", &TFIBCustomDataSet::DatabaseDisconnecting);
    P.Event("DatabaseFree", &TFIBCustomDataSet::DatabaseFree);
    P.Int("WaitEndMasterInterval", &TFIBCustomDataSet::WaitEndMasterInterval,
          &TFIBCustomDataSet::SetWaitEndMasterInterval, 300);
    P.Event("AfterEndUpdateTransaction", &TFIBCustomDataSet::AfterEndUpdateTransaction);
    P.Event("AfterStartUpdateTransaction", &TFIBCustomDataSet::AfterStartUpdateTransaction);
    P.Event("BeforeEndUpdateTransaction", &TFIBCustomDataSet::BeforeEndUpdateTransaction);
    P.Event("BeforeStartUpdateTransaction", &TFIBCustomDataSet::BeforeStartUpdateTransaction);
    P.Event("OnApplyDefaultValue", &TFIBCustomDataSet::OnApplyDefaultValue);
    P.Event("OnAskRecordCount", &TFIBCustomDataSet::OnAskRecordCount);
    P.Event("OnCompareFieldValues", &TFIBCustomDataSet::OnCompareFieldValues);
    P.Event("OnDisableControls", &TFIBCustomDataSet::OnDisableControls);
    P.Event("OnEnableControls", &TFIBCustomDataSet::OnEnableControls);
    P.Event("OnEndScroll", &TFIBCustomDataSet::OnEndScroll);
    P.Event("OnGetRecordError", &TFIBCustomDataSet::OnGetRecordError);
    P.Event("OnLockError", &TFIBCustomDataSet::OnLockError);
    P.Event("OnUpdateError", &TFIBCustomDataSet::OnUpdateError);
    P.Event("OnUpdateRecord", &TFIBCustomDataSet::OnUpdateRecord);
    P.Event("TransactionEnded", &TFIBCustomDataSet::TransactionEnded);
    P.Event("TransactionEnding", &TFIBCustomDataSet::TransactionEnding);
    P.Event("TransactionFree", &TFIBCustomDataSet::TransactionFree);
}

QV_CLASS_IMPL(TFIBDataSet)
QV_CLASS_IMPL(TpFIBDataSet)

TFIBCustomDataSet::TFIBCustomDataSet(TComponent *AOwner)
    : TDataSet(AOwner), FSelectSQL(std::make_unique<TStringList>()), FInsertSQL(std::make_unique<TStringList>()),
      FUpdateSQL(std::make_unique<TStringList>()), FDeleteSQL(std::make_unique<TStringList>()),
      FRefreshSQL(std::make_unique<TStringList>()), FAutoUpdateOptions(std::make_unique<TAutoUpdateOptions>()),
      FMasterLink(std::make_unique<TMasterLink>(this)), FConditions(std::make_unique<TConditions>(this)),
      FDefaultFormats(std::make_unique<TFormatFields>()), FSQLs(std::make_unique<TSQLs>(this)) {
    // The statements are sub-objects, not components of the form.
    FQSelect = new TFIBQuery(this);
    FQInsert = new TFIBQuery(this);
    FQUpdate = new TFIBQuery(this);
    FQDelete = new TFIBQuery(this);
    FQRefresh = new TFIBQuery(this);
    for (TFIBQuery *q : {FQSelect, FQInsert, FQUpdate, FQDelete, FQRefresh})
        q->SetSubComponent(true);
    // A changed select makes everything derived from the old one stale. The open cursor is closed,
    // the query's text is emptied so that Prepare loads it again, and FTable is forgotten. A
    // statement listed in FWrittenSqls is cleared only while it still holds the recorded text, so
    // one edited since then survives.
    FSelectSQL->OnChange = [this](TObject *) {
        if (Active())
            Close();
        FQSelect->SQL()->Clear();
        for (auto &[list, text] : FWrittenSqls)
            if (list->Text() == text)
                list->Clear();
        FWrittenSqls.clear();
        FTable.clear();
    };
}

TFIBCustomDataSet::~TFIBCustomDataSet() {
    // Detached first, so that a change to the select text can no longer run the handler on an
    // object being destroyed.
    FSelectSQL->OnChange = nullptr;
    // The loop runs over a copy, so it stays valid even if SetDataSet(nullptr) takes the object
    // out of FUpdateObjects.
    std::vector<TpFIBUpdateObject *> objects = FUpdateObjects;
    for (TpFIBUpdateObject *u : objects)
        u->SetDataSet(nullptr);
    FMasterLink->SetDataSource(nullptr);
    if (FContainer)
        FContainer->RemoveDataSet(this);
    if (FDatabase)
        FDatabase->RemoveClient(this);
    if (FTransaction)
        FTransaction->RemoveClient(this);
}

// Drops references to components that are being freed. If one transaction serves as both read and
// update transaction, the first call clears both pointers, so the second test no longer matches
// and TransactionFree fires once.
void TFIBCustomDataSet::Notification(TComponent *AComponent, TOperation Operation) {
    TDataSet::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FDatabase)
        ClientDatabaseFreeing(FDatabase);
    if (AComponent == FTransaction)
        ClientTransactionFreeing(FTransaction);
    if (AComponent == FUpdateTransaction)
        ClientTransactionFreeing(FUpdateTransaction);
    if (AComponent == FMasterLink->DataSource())
        FMasterLink->SetDataSource(nullptr);
    // The container itself is going away, so the pointer is just cleared and RemoveDataSet is not
    // called.
    if (AComponent == FContainer)
        FContainer = nullptr;
}

void TFIBCustomDataSet::SetContainer(TDataSetsContainer *v) {
    if (v == FContainer)
        return;
    // The old container has to let go of the dataset while FContainer still points to it.
    if (FContainer)
        FContainer->RemoveDataSet(this);
    SetComponentReference<TDataSetsContainer>(this, FContainer, v);
    if (v)
        v->AddDataSet(this);
}

void TFIBCustomDataSet::DisableControls() {
    // Calls may nest, and the event fires only for the outermost one: two DisableControls calls
    // followed by two EnableControls calls give one OnDisableControls and one OnEnableControls.
    const bool first = !ControlsDisabled();
    TDataSet::DisableControls();
    if (first)
        OnDisableControls(this);
}

void TFIBCustomDataSet::EnableControls() {
    // Remembering the earlier state keeps a surplus EnableControls call from firing the event.
    const bool was = ControlsDisabled();
    TDataSet::EnableControls();
    if (was && !ControlsDisabled())
        OnEnableControls(this);
}

// Runs the dataset's own handler, then the delayed end-of-scroll event, then the container's.
// OnEndScroll therefore comes before the container hears of the scroll when there is no delay, and
// after it when the timer is used.
void TFIBCustomDataSet::Fire(TDataSetNotifyEvent TDataSet::*Event) {
    TDataSet::Fire(Event);
    if (Event == &TDataSet::AfterScroll && OnEndScroll.Callable()) {
        // The timer needs a running application object; without one, or with an interval of 0, the
        // event fires at once.
        if (FWaitEndMasterInterval > 0 && QCoreApplication::instance()) {
            if (!FEndScrollTimer) {
                FEndScrollTimer = std::make_unique<QTimer>();
                FEndScrollTimer->setSingleShot(true);
                QObject::connect(FEndScrollTimer.get(), &QTimer::timeout, [this] { OnEndScroll(this); });
            }
            // Starting a running timer restarts it. With an interval of 300 ms, scrolls at 0, 100
            // and 200 ms give a single OnEndScroll at about 500 ms.
            FEndScrollTimer->start(FWaitEndMasterInterval);
        } else {
            OnEndScroll(this);
        }
    }
    if (!FContainer)
        return;
    // Maps the address of an event member to the kind the container understands. An event missing
    // from this table still reaches the dataset's own handler but is not forwarded, so a new kind
    // needs a row here.
    static const std::pair<TDataSetNotifyEvent TDataSet::*, TKindDataSetEvent> kinds[] = {
        {&TDataSet::BeforeOpen, deBeforeOpen},     {&TDataSet::AfterOpen, deAfterOpen},
        {&TDataSet::BeforeClose, deBeforeClose},   {&TDataSet::AfterClose, deAfterClose},
        {&TDataSet::BeforeInsert, deBeforeInsert}, {&TDataSet::AfterInsert, deAfterInsert},
        {&TDataSet::BeforeEdit, deBeforeEdit},     {&TDataSet::AfterEdit, deAfterEdit},
        {&TDataSet::BeforePost, deBeforePost},     {&TDataSet::AfterPost, deAfterPost},
        {&TDataSet::BeforeCancel, deBeforeCancel}, {&TDataSet::AfterCancel, deAfterCancel},
        {&TDataSet::BeforeDelete, deBeforeDelete}, {&TDataSet::AfterDelete, deAfterDelete},
        {&TDataSet::BeforeScroll, deBeforeScroll}, {&TDataSet::AfterScroll, deAfterScroll},
        {&TDataSet::OnNewRecord, deOnNewRecord},   {&TDataSet::OnCalcFields, deOnCalcFields},
        {&TDataSet::BeforeRefresh, deBeforeRefresh}, {&TDataSet::AfterRefresh, deAfterRefresh}};
    for (const auto &k : kinds)
        if (k.first == Event) {
            FContainer->DataSetEvent(this, k.second);
            return;
        }
}

// The dataset's own handler runs first, so the container is called with the Action that handler
// left.
void TFIBCustomDataSet::FireError(TDataSetErrorEvent TDataSet::*Event, EDatabaseError *E, TDataAction &Action) {
    TDataSet::FireError(Event, E, Action);
    if (!FContainer)
        return;
    // Whatever is neither an edit nor a delete error is reported as a post error.
    const TKindDataSetError kind = Event == &TDataSet::OnEditError     ? deOnEditError
                                   : Event == &TDataSet::OnDeleteError ? deOnDeleteError
                                                                       : deOnPostError;
    FContainer->DataSetError(this, kind, E, Action);
}

void TFIBCustomDataSet::SetDatabase(TFIBDatabase *v) {
    if (v == FDatabase)
        return;
    // The open cursor belongs to the old database, so it is closed while the queries are still
    // connected to that one.
    if (Active())
        Close();
    if (FDatabase) {
        FDatabase->RemoveClient(this);
        FDatabase->RemoveFreeNotification(this);
    }
    FDatabase = v;
    // All five statements run in the same database, even when reading and writing use different
    // transactions.
    for (TFIBQuery *q : {FQSelect, FQInsert, FQUpdate, FQDelete, FQRefresh})
        q->SetDatabase(v);
    if (v) {
        v->AddClient(this);
        v->FreeNotification(this);
        // The database's default transactions only fill gaps: a transaction already assigned is
        // kept. Setting the database to null leaves both transactions as they are.
        if (!FTransaction && v->DefaultTransaction())
            SetTransaction(v->DefaultTransaction());
        if (!FUpdateTransaction && v->DefaultUpdateTransaction())
            SetUpdateTransaction(v->DefaultUpdateTransaction());
    }
}

void TFIBCustomDataSet::SetTransaction(TFIBTransaction *v) {
    if (v == FTransaction)
        return;
    if (Active())
        Close();
    if (FTransaction) {
        FTransaction->RemoveClient(this);
        FTransaction->RemoveFreeNotification(this);
    }
    FTransaction = v;
    // The select and the record refresh read in the main transaction, while the three modifying
    // statements use UpdateTransaction(). That is asked again here, after FTransaction has
    // changed, so the assignment must stay above.
    FQSelect->SetTransaction(v);
    FQRefresh->SetTransaction(v);
    for (TFIBQuery *q : {FQInsert, FQUpdate, FQDelete})
        q->SetTransaction(UpdateTransaction());
    if (v) {
        v->AddClient(this);
        v->FreeNotification(this);
    }
}

// The dataset stays open, because its select does not run in the update transaction. Just the
// three modifying statements are moved over.
void TFIBCustomDataSet::SetUpdateTransaction(TFIBTransaction *v) {
    if (v == FUpdateTransaction)
        return;
    SetComponentReference(this, FUpdateTransaction, v);
    for (TFIBQuery *q : {FQInsert, FQUpdate, FQDelete})
        q->SetTransaction(UpdateTransaction());
}

void TFIBCustomDataSet::SetUniDirectional(bool v) {
    // The mode can change only while the dataset is closed, since it decides how fetched rows are
    // kept.
    CheckInactive();
    SetUnidirectional(v);
}

void TFIBCustomDataSet::SetDataSource(TDataSource *v) {
    // A dataset that is its own master would reopen itself on each of its own scrolls.
    if (v && v->DataSet() == this)
        DatabaseError(QStringLiteral("Circular datalinks are not allowed"), Name());
    // The free notification moves from the old source to the new one, so that Notification can
    // detach the link when the source is freed.
    if (FMasterLink->DataSource())
        FMasterLink->DataSource()->RemoveFreeNotification(this);
    FMasterLink->SetDataSource(v);
    if (v)
        v->FreeNotification(this);
}

// DatabaseDisconnecting fires while the rows can still be read, DatabaseDisconnected after the
// dataset has been closed.
void TFIBCustomDataSet::ClientDatabaseClosing(TFIBDatabase *) {
    DatabaseDisconnecting(this);
    if (Active())
        Close();
    DatabaseDisconnected(this);
}

void TFIBCustomDataSet::ClientDatabaseFreeing(TFIBDatabase *db) {
    if (db != FDatabase)
        return;
    DatabaseFree(this);
    // Closing comes before the pointer is dropped, because the close still works with the
    // database.
    if (Active())
        Close();
    FDatabase = nullptr;
}

void TFIBCustomDataSet::ClientTransactionEnding(TFIBTransaction *tr, bool retaining) {
    // The end of a separate update transaction does not touch the open cursor, so only the main
    // transaction counts. During destruction no events are fired.
    if (tr != FTransaction || ComponentState().Contains(csDestroying))
        return;
    TransactionEnding(this);
    // The cursor dies with its transaction; the rows fetched would no longer match the server.
    if (!retaining && Active())
        Close();
    TransactionEnded(this);
}

// One transaction may fill both roles; the event then fires once and both pointers are cleared.
void TFIBCustomDataSet::ClientTransactionFreeing(TFIBTransaction *tr) {
    if (tr == FTransaction || tr == FUpdateTransaction)
        TransactionFree(this);
    if (tr == FTransaction) {
        if (Active())
            Close();
        FTransaction = nullptr;
    }
    if (tr == FUpdateTransaction)
        FUpdateTransaction = nullptr;
}

// Brings FQSelect in line with the dataset's select text and options and prepares it. Both opening
// and describing go through here, so either one raises when the database or the transaction is
// missing.
void TFIBCustomDataSet::Prepare() {
    const TFIBErrorSender sender(this);
    if (!FDatabase)
        DatabaseError(QStringLiteral("Database is not assigned"), Name());
    if (!FTransaction)
        DatabaseError(QStringLiteral("Transaction is not assigned"), Name());
    // Without poStartTransaction an inactive transaction is not started here; the caller has to
    // start it.
    if (!FTransaction->InTransaction() && FOptions.Contains(poStartTransaction)) {
        BeforeStartTransaction(this);
        FTransaction->StartTransaction();
        AfterStartTransaction(this);
    }
    const QString text = FSelectSQL->Text();
    // The text is handed over only when it differs, so an unchanged select is not reset between
    // setting its parameters and opening.
    if (FQSelect->SQL()->Text() != text)
        FQSelect->SQL()->SetText(text);
    FQSelect->SetOptions(FOptions.Contains(poTrimCharFields) ? TpFIBQueryOptions{qoTrimCharFields}
                                                             : TpFIBQueryOptions());
    // The cursor has to stay in front of the first row after executing, to match FCursor = -1 in
    // InternalOpen.
    FQSelect->SetGoToFirstRecordOnExecute(false);
    FQSelect->Prepare();
}

// Describes the select without opening it. An open dataset keeps the definitions it has.
void TFIBCustomDataSet::UpdateFieldDefs() {
    if (Active())
        return;
    // A transaction started only to describe the select ends again: describing leaves the components as they were
    // (a designed transaction would otherwise be saved active).
    const bool started = FTransaction && !FTransaction->InTransaction();
    auto endStarted = [this, started] {
        if (started && FTransaction && FTransaction->InTransaction())
            FTransaction->Rollback();
    };
    // The definitions mark guid columns in the column list an opening builds; a closed dataset's list stays as it is.
    std::vector<Column> columns;
    // Tells the error path whether FColumns holds the temporary list, so the original is put back
    // exactly once.
    bool swapped = false;
    try {
        Prepare();
        // InternalInitFieldDefs marks guid columns by index, so the list needs one entry per
        // select column beforehand.
        columns.assign(size_t(FQSelect->StatementHandle()->Fields().Count()), Column{});
        std::swap(columns, FColumns);
        swapped = true;
        InternalInitFieldDefs();
        std::swap(columns, FColumns);
        swapped = false;
    } catch (...) {
        if (swapped)
            std::swap(columns, FColumns);
        // A failing rollback is swallowed here so that the caller sees the error that caused it.
        try {
            endStarted();
        } catch (...) {
        }
        throw;
    }
    FieldDefs().SetUpdated(true);
    endStarted();
}

// Prepares on demand so that the parameters match the select. When not connected or without a
// transaction it raises nothing and returns the parameters FQSelect has at the moment. Preparing
// may start the transaction, depending on poStartTransaction.
TFIBXSQLDA *TFIBCustomDataSet::Params() {
    if (!FQSelect->Prepared() && FDatabase && FDatabase->Connected() && FTransaction)
        Prepare();
    return FQSelect->Params();
}

// Raises for an unknown name instead of returning null, so callers can use the result directly.
TFIBXSQLVAR *TFIBCustomDataSet::ParamByName(const QString &ParamName) {
    TFIBXSQLVAR *v = Params()->FindParam(ParamName);
    if (!v)
        DatabaseErrorFmt(DBConsts::SParameterNotFound, {ParamName}, Name());
    return v;
}

TField *TFIBCustomDataSet::FieldByFieldNo(Integer FieldNo) const {
    TField *f = Fields().FieldByNumber(FieldNo);
    if (!f)
        DatabaseErrorFmt("Field number %1 not found", {QString::number(FieldNo)}, Name());
    return f;
}

// Has to run between Prepare, which makes the parameters available, and ExecQuery, which uses
// their values. With no open master the parameters keep the values set by hand.
void TFIBCustomDataSet::AssignMasterParams() {
    TDataSet *master = FMasterLink->DataSet();
    if (!master || !master->Active())
        return;
    TFIBXSQLDA *params = FQSelect->Params();
    for (Integer i = 0; i < params->Count(); ++i) {
        TFIBXSQLVAR *p = params->Vars(i);
        QString name = p->Name();
        TField *f = master->FindField(name);
        // The exact name is tried first: MAS_ID looks for a master field MAS_ID and then for ID. A
        // parameter that matches neither keeps its value.
        if (!f && name.startsWith(QLatin1String("MAS_"), Qt::CaseInsensitive))
            f = master->FindField(name.mid(4));
        if (f)
            p->SetValue(f->Value());
    }
}

void TFIBCustomDataSet::MasterChanged() {
    TDataSet *master = FMasterLink->DataSet();
    // The flag is up while DetailChanged refreshes the master; the notices that refresh sends back
    // are ignored.
    if (!master || FRefreshingMaster)
        return;
    if (!master->Active()) {
        // The detail closes along with its master unless dcIgnoreMasterClose is set.
        if (Active() && !FDetailConditions.Contains(dcIgnoreMasterClose))
            Close();
        return;
    }
    // A closed detail stays closed when the master moves, unless dcForceOpen asks for it to be
    // opened.
    if (!Active() && !FDetailConditions.Contains(dcForceOpen))
        return;
    if (FDetailConditions.Contains(dcWaitEndMasterScroll) && FWaitEndMasterInterval > 0 &&
        QCoreApplication::instance()) {
        // Reopen once the master rests, not for every record it passes.
        if (!FMasterTimer) {
            FMasterTimer = std::make_unique<QTimer>();
            FMasterTimer->setSingleShot(true);
            QObject::connect(FMasterTimer.get(), &QTimer::timeout, [this] { ReopenForMaster(); });
        }
        // Each further master move restarts the wait, so passing over ten records quickly costs
        // one reopening.
        FMasterTimer->start(FWaitEndMasterInterval);
        return;
    }
    ReopenForMaster();
}

// The master is tested again because the timer may fire after it was closed or unlinked. An open
// detail is closed and opened, which lets InternalOpen pick up the new master values; a closed one
// is opened only with dcForceOpen.
void TFIBCustomDataSet::ReopenForMaster() {
    TDataSet *master = FMasterLink->DataSet();
    if (!master || !master->Active())
        return;
    if (Active()) {
        Close();
        Open();
    } else if (FDetailConditions.Contains(dcForceOpen)) {
        Open();
    }
}

// After this detail changed the database, the master's record is read again (dcForceMasterRefresh).
void TFIBCustomDataSet::DetailChanged() {
    if (!FDetailConditions.Contains(dcForceMasterRefresh))
        return;
    // Works only for a master of this same family, and only while it is browsing a record: a
    // refresh during an edit or on an empty set is skipped.
    if (auto *master = dynamic_cast<TFIBCustomDataSet *>(FMasterLink->DataSet()))
        if (master->Active() && master->State() == dsBrowse && !master->IsEmpty()) {
            // The master's change notice must not reopen this detail in the middle of its own post.
            FRefreshingMaster = true;
            try {
                master->Refresh();
            } catch (...) {
                // The flag must come down on the error path too, or this detail would ignore its
                // master from then on.
                FRefreshingMaster = false;
                throw;
            }
            FRefreshingMaster = false;
        }
}

// Parameters are assigned after Prepare and before ExecQuery. The row, key and column state of an
// earlier opening is reset only once the query has run, and then the column list is rebuilt.
void TFIBCustomDataSet::InternalOpen() {
    const TFIBErrorSender sender(this);
    Prepare();
    AssignMasterParams();
    FQSelect->ExecQuery();
    FRows.clear();
    FArena.clear();
    InvalidateIndex();
    FCursor = -1;
    FAllFetched = false;
    FUniRowValid = false;
    FCursorOpen = true;
    FTable.clear();
    FKeys.clear();
    FTableFields.clear();
    FColumns.clear();
    FServerCount = -1;
    FServerDelta = 0;
    // Domains, defaults and computed flags are read from the catalog anew for each opening, so
    // schema changes show up after reopening.
    FColumnInfo.clear();
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    const bool trimAll = FOptions.Contains(poTrimCharFields);
    for (Integer i = 0; i < f.Count(); ++i) {
        const fb::SqlVar &v = f[i];
        // Names in the system tables are blank-padded CHAR values, so their columns are trimmed
        // even without poTrimCharFields.
        const bool system = v.RelationName().startsWith(QLatin1String("RDB$")) ||
                            v.RelationName().startsWith(QLatin1String("MON$"));
        // Entry i describes select column i. The last value is the guid mark, which
        // InternalInitFieldDefs sets later.
        FColumns.push_back(Column{v.SqlType(), v.SqlScale(), v.SqlSubType(), v.SqlLen(), trimAll || system, false});
    }
}

TClass TFIBCustomDataSet::FieldClassFor(TFieldType t) const { return FIBFieldClass(t); }

// The steps build on one another: ReadOrderInfo may fill FSortFields, which the sorting test at
// the end then sees.
void TFIBCustomDataSet::OpenCursorComplete() {
    ApplyFieldOptions();
    // A sort order already present, such as one kept over a close by poPersistentSorting, takes
    // precedence over the select's ORDER BY.
    if (FPrepareOptions.Contains(psGetOrderInfo) && FSortFields.isEmpty())
        ReadOrderInfo();
    // A unidirectional dataset does not keep its rows, so neither fetching ahead nor sorting
    // applies to it.
    if (FOptions.Contains(poFetchAll) && !IsUnidirectional())
        FetchAll();
    if (FOptions.Contains(poPersistentSorting) && !FSortFields.isEmpty() && !IsUnidirectional()) {
        // Sorting happens on the client, so all rows have to be there first.
        FetchAll();
        SortRows();
    }
}

// The select's ORDER BY as the client-side sort (so poKeepSorting puts posted records in their place); nothing when
// an item is not a plain column of this dataset.
void TFIBCustomDataSet::ReadOrderInfo() {
    const QString clause = OrderClause().trimmed();
    if (clause.isEmpty())
        return;
    QStringList fields;
    QList<bool> orders;
    // Splitting at commas breaks up function calls, which is harmless: COALESCE(A, B) gives the
    // piece "COALESCE(A", no field has that name, and the method gives up.
    for (const QString &item : clause.split(QLatin1Char(','))) {
        QStringList words = item.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        QString name = words.takeFirst();
        // A table alias is cut off: T.NAME becomes NAME.
        if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
            name = name.mid(dot + 1);
        TField *f = nullptr;
        bool isNumber = false;
        const int ordinal = name.toInt(&isNumber);
        // ORDER BY 2 means the second field, Fields()[1]; a number out of range gives up. A quoted
        // name is looked up exactly as written, an unquoted one in upper case, as Firebird stores
        // it.
        if (isNumber)
            f = ordinal >= 1 && ordinal <= FieldCount() ? Fields()[ordinal - 1] : nullptr;
        else if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')) && name.size() > 1)
            f = FindField(name.mid(1, name.size() - 2));
        else
            f = FindField(name.toUpper());
        if (!f)
            return;
        bool ascending = true;
        if (!words.isEmpty()) {
            // Only the first word after the name is examined. NULLS may follow a column directly
            // and leaves it ascending; another word, such as COLLATE, makes the method give up.
            const QString dir = words.front().toUpper();
            if (dir == QLatin1String("DESC") || dir == QLatin1String("DESCENDING"))
                ascending = false;
            else if (dir != QLatin1String("ASC") && dir != QLatin1String("ASCENDING") && dir != QLatin1String("NULLS"))
                return;
        }
        fields << f->FieldName();
        orders << ascending;
    }
    // Stored only after all items were resolved, so a partly understood ORDER BY leaves the sort
    // order untouched.
    FSortFields = fields;
    FSortOrders = orders;
}

// Looks up domain, default and computed flag of a table column. The first request for a table
// reads all its columns in one query, and later ones are answered from FColumnInfo. The result
// points into that cache, which InternalOpen clears, so callers must not keep it.
const TFIBCustomDataSet::ColumnInfo *TFIBCustomDataSet::ColumnInfoOf(const QString &Relation, const QString &Column) {
    // A select expression has no relation or column name and therefore no catalog entry.
    if (Relation.isEmpty() || Column.isEmpty() || !FDatabase || !FTransaction)
        return nullptr;
    if (!FColumnInfo.contains(Relation)) {
        QHash<QString, ColumnInfo> &cols = FColumnInfo[Relation];
        TFIBQuery q(nullptr);
        q.SetDatabase(FDatabase);
        q.SetTransaction(FTransaction);
        // COALESCE prefers a default given on the column itself over the one from its domain.
        q.SQL()->SetText(QStringLiteral(
            "SELECT RF.RDB$FIELD_NAME, RF.RDB$FIELD_SOURCE, IIF(F.RDB$COMPUTED_BLR IS NULL, 0, 1), "
            "COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) FROM RDB$RELATION_FIELDS RF "
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = :REL"));
        q.ParamByName(QStringLiteral("REL"))->SetAsString(Relation);
        q.ExecQuery();
        while (!q.Eof()) {
            TFIBXSQLDA *r = q.Current();
            ColumnInfo ci;
            ci.Domain = r->Vars(1)->AsString().trimmed();
            ci.Computed = r->Vars(2)->AsInteger() != 0;
            ci.Default = r->Vars(3)->IsNull() ? QString() : r->Vars(3)->AsString().trimmed();
            // Catalog names arrive padded with blanks and are trimmed, since otherwise the lookup
            // by column name would miss them.
            cols.insert(r->Vars(0)->AsString().trimmed(), ci);
            q.Next();
        }
        q.Close();
    }
    const QHash<QString, ColumnInfo> &cols = FColumnInfo[Relation];
    auto it = cols.constFind(Column);
    return it == cols.constEnd() ? nullptr : &it.value();
}

void TFIBCustomDataSet::ApplyFieldOptions() {
    // psCanEditComputedFields switches the whole marking off, for expressions as well as for
    // computed columns.
    if (!FPrepareOptions.Contains(pfSetReadOnlyFields) || FPrepareOptions.Contains(psCanEditComputedFields))
        return;
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    for (TField *fld : FieldList()) {
        // Calculated and lookup fields have no select column behind them, so their slot cannot be
        // used as an index here.
        if (fld->FieldKind() != fkData || fld->Slot() < 0 || fld->Slot() >= f.Count())
            continue;
        const fb::SqlVar &v = f[fld->Slot()];
        const ColumnInfo *ci = ColumnInfoOf(v.RelationName(), v.FieldName());
        // Expressions and computed columns cannot be written.
        if (v.RelationName().isEmpty() || v.FieldName().isEmpty() || (ci && ci->Computed))
            fld->SetReadOnly(true);
    }
}

void TFIBCustomDataSet::ApplyDefaultValues() {
    // Has to come first, because the loop below compares each column's table with FTable.
    EnsureModifySql();
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    std::vector<TField *> targets;
    QStringList exprs;
    for (TField *fld : FieldList()) {
        if (fld->FieldKind() != fkData || fld->Slot() < 0 || fld->Slot() >= f.Count())
            continue;
        const fb::SqlVar &v = f[fld->Slot()];
        // Columns joined in from other tables are left alone; defaults apply only to the table
        // being modified.
        if (v.RelationName() != FTable)
            continue;
        const ColumnInfo *ci = ColumnInfoOf(v.RelationName(), v.FieldName());
        if (!ci || ci->Default.isEmpty())
            continue;
        QString expr = ci->Default;
        // The catalog keeps the keyword with the expression: "DEFAULT 0" loses its first 7
        // characters and the blank, leaving "0".
        if (expr.startsWith(QLatin1String("DEFAULT"), Qt::CaseInsensitive))
            expr = expr.mid(7).trimmed();
        if (expr.isEmpty() || expr.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            continue;
        bool applied = false;
        // The handler may set the field itself; with applied set to true the schema's default is
        // not used.
        OnApplyDefaultValue(this, fld, applied);
        if (applied)
            continue;
        // Both lists grow together, so field i belongs to expression i. Defaults 0 and
        // CURRENT_DATE give "SELECT 0, CURRENT_DATE FROM RDB$DATABASE", one query on a one-row
        // system table for all fields.
        targets.push_back(fld);
        exprs << expr;
    }
    if (targets.empty())
        return;
    // The defaults are the schema's own expressions (CURRENT_DATE, literals, ...): the server evaluates them.
    TFIBQuery q(nullptr);
    q.SetDatabase(FDatabase);
    q.SetTransaction(FTransaction);
    q.SQL()->SetText(QStringLiteral("SELECT ") + exprs.join(QStringLiteral(", ")) +
                     QStringLiteral(" FROM RDB$DATABASE"));
    q.ExecQuery();
    if (!q.Eof())
        for (size_t i = 0; i < targets.size(); ++i)
            targets[i]->SetValue(q.Current()->Vars(Integer(i))->Value());
    q.Close();
}

void TFIBCustomDataSet::InternalClose() {
    FQSelect->Close();
    // Unpreparing releases the statement handles on the server; the next opening then has to
    // prepare again.
    if (FOptions.Contains(poFreeHandlesAfterClose))
        for (TFIBQuery *q : {FQSelect, FQInsert, FQUpdate, FQDelete, FQRefresh})
            q->Unprepare();
    // With poPersistentSorting the order survives, and OpenCursorComplete sorts the rows again
    // after the next opening.
    if (!FOptions.Contains(poPersistentSorting)) {
        FSortFields.clear();
        FSortOrders.clear();
    }
    FCursorOpen = false;
    FRows.clear();
    FArena.clear();
    // clear() keeps the allocated memory, so a large result would go on using it while the dataset
    // is closed.
    FArena.shrink_to_fit();
    InvalidateIndex();
    FCursor = -1;
    FUniRowValid = false;
}

// Builds one definition per select column, in column order. FQSelect must be prepared and FColumns
// must have an entry for each column, as InternalOpen and UpdateFieldDefs both arrange.
void TFIBCustomDataSet::InternalInitFieldDefs() {
    FieldDefs().Clear();
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    // The described length counts bytes, so this factor turns it into characters for the
    // connection's character set.
    const int bytesPerChar = FDatabase->Attachment().CharSetId() == 4 ? 4
                             : FDatabase->Attachment().CharSetId() == 3 ? 3
                                                                        : 1;
    for (Integer i = 0; i < f.Count(); ++i) {
        const fb::SqlVar &v = f[i];
        TFieldType t = FieldTypeOf(v);
        // A SMALLINT or INTEGER column whose domain name contains BOOLEAN, in upper or lower case,
        // becomes a boolean field. Scaled integers are already ftBCD and do not come here.
        if ((t == ftSmallint || t == ftInteger) && FPrepareOptions.Contains(psUseBooleanField))
            if (const ColumnInfo *ci = ColumnInfoOf(v.RelationName(), v.FieldName());
                ci && ci->Domain.contains(QLatin1String("BOOLEAN"), Qt::CaseInsensitive))
                t = ftBoolean;
        if (t == ftLargeint && FPrepareOptions.Contains(psSQLINT64ToBCD))
            t = ftBCD;
        if (t == ftBytes && FPrepareOptions.Contains(psUseGuidField)) {
            t = ftGuid;
            // Marks the column itself as well, so that the row data and the field definition agree
            // on the guid.
            FColumns[size_t(i)].guid = true;
        }
        // A string column of 80 bytes at 4 bytes per character gets size 20, while sub type 1
        // keeps its byte count. For ftBCD the size is the number of decimals: scale -2 gives 2,
        // and a plain INT64 turned into ftBCD gives 0.
        Integer size = 0;
        if (t == ftString)
            size = v.SqlLen() / (v.SqlSubType() == 1 ? 1 : bytesPerChar);
        else if (t == ftGuid)
            size = 38;
        else if (t == ftBCD)
            size = -v.SqlScale();
        // Field names must be unique: three columns named ID become ID, ID_1 and ID_2. The loop
        // has no body because its condition builds and tests the next name.
        QString name = v.Name();
        if (FieldDefs().IndexOf(name) >= 0) // duplicate aliases get a suffix, as the class library does
            for (int k = 1; FieldDefs().IndexOf(name = v.Name() + QLatin1Char('_') + QString::number(k)) >= 0; ++k) {
            }
        // A NOT NULL column becomes a required field only with pfSetRequiredFields; otherwise a
        // missing value is left for the server to reject.
        TFieldDef &d = FieldDefs().Add(name, t, size, !v.Nullable() && FPrepareOptions.Contains(pfSetRequiredFields));
        d.SetPrecision(t == ftBCD ? 18 : 0);
    }
}

