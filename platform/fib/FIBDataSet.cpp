#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDataSetsContainer.h"

#include "platform/fib/FbSqlGen.h"
#include "platform/fib/pFIBUpdateObject.h"
#include "platform/fib/FbText.h"

#include <QDataStream>
#include <QCoreApplication>
#include <QTimer>
#include <QUuid>
#include <QFile>
#include <QRegularExpression>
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
    void RecordChanged(TField *Field) override {
        if (!Field)
            FDetail->MasterChanged();
    }
    void LayoutChanged() override {}

private:
    TFIBCustomDataSet *FDetail;
};

TFieldType FieldTypeOf(const fb::SqlVar &v) {
    switch (v.SqlType()) {
    case SQL_TEXT:
    case SQL_VARYING:
        return v.SqlSubType() == 1 && v.SqlType() == SQL_TEXT && v.SqlLen() == 16 ? ftBytes : ftString;
    case SQL_SHORT:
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
        return v.SqlSubType() == 1 ? ftMemo : ftBlob;
    case SQL_ARRAY:
        return ftArray;
    default:
        return ftUnknown;
    }
}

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

size_t FixedSize(short type, short len) {
    switch (type) {
    case SQL_TEXT:
        return size_t(len);
    case SQL_SHORT:
        return 2;
    case SQL_LONG:
    case SQL_FLOAT:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        return 4;
    case SQL_INT64:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
    case SQL_TIMESTAMP:
        return 8;
    case SQL_BOOLEAN:
        return 1;
    default:
        return 0;
    }
}

int CompareValues(const QVariant &a, const QVariant &b) {
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().localeAwareCompare(b.toString());
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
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
    P.Object("UpdateTransaction", &TFIBCustomDataSet::UpdateTransaction, &TFIBCustomDataSet::SetUpdateTransaction);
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
    FSelectSQL->OnChange = nullptr;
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
    if (AComponent == FContainer)
        FContainer = nullptr;
}

void TFIBCustomDataSet::SetContainer(TDataSetsContainer *v) {
    if (v == FContainer)
        return;
    if (FContainer)
        FContainer->RemoveDataSet(this);
    SetComponentReference<TDataSetsContainer>(this, FContainer, v);
    if (v)
        v->AddDataSet(this);
}

void TFIBCustomDataSet::DisableControls() {
    const bool first = !ControlsDisabled();
    TDataSet::DisableControls();
    if (first)
        OnDisableControls(this);
}

void TFIBCustomDataSet::EnableControls() {
    const bool was = ControlsDisabled();
    TDataSet::EnableControls();
    if (was && !ControlsDisabled())
        OnEnableControls(this);
}

void TFIBCustomDataSet::Fire(TDataSetNotifyEvent TDataSet::*Event) {
    TDataSet::Fire(Event);
    if (Event == &TDataSet::AfterScroll && OnEndScroll.Callable()) {
        if (FWaitEndMasterInterval > 0 && QCoreApplication::instance()) {
            if (!FEndScrollTimer) {
                FEndScrollTimer = std::make_unique<QTimer>();
                FEndScrollTimer->setSingleShot(true);
                QObject::connect(FEndScrollTimer.get(), &QTimer::timeout, [this] { OnEndScroll(this); });
            }
            FEndScrollTimer->start(FWaitEndMasterInterval);
        } else {
            OnEndScroll(this);
        }
    }
    if (!FContainer)
        return;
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

void TFIBCustomDataSet::FireError(TDataSetErrorEvent TDataSet::*Event, EDatabaseError *E, TDataAction &Action) {
    TDataSet::FireError(Event, E, Action);
    if (!FContainer)
        return;
    const TKindDataSetError kind = Event == &TDataSet::OnEditError     ? deOnEditError
                                   : Event == &TDataSet::OnDeleteError ? deOnDeleteError
                                                                       : deOnPostError;
    FContainer->DataSetError(this, kind, E, Action);
}

void TFIBCustomDataSet::SetDatabase(TFIBDatabase *v) {
    if (v == FDatabase)
        return;
    if (Active())
        Close();
    if (FDatabase) {
        FDatabase->RemoveClient(this);
        FDatabase->RemoveFreeNotification(this);
    }
    FDatabase = v;
    for (TFIBQuery *q : {FQSelect, FQInsert, FQUpdate, FQDelete, FQRefresh})
        q->SetDatabase(v);
    if (v) {
        v->AddClient(this);
        v->FreeNotification(this);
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
    FQSelect->SetTransaction(v);
    FQRefresh->SetTransaction(v);
    for (TFIBQuery *q : {FQInsert, FQUpdate, FQDelete})
        q->SetTransaction(UpdateTransaction());
    if (v) {
        v->AddClient(this);
        v->FreeNotification(this);
    }
}

void TFIBCustomDataSet::SetUpdateTransaction(TFIBTransaction *v) {
    if (v == FUpdateTransaction)
        return;
    SetComponentReference(this, FUpdateTransaction, v);
    for (TFIBQuery *q : {FQInsert, FQUpdate, FQDelete})
        q->SetTransaction(UpdateTransaction());
}

void TFIBCustomDataSet::SetUniDirectional(bool v) {
    CheckInactive();
    SetUnidirectional(v);
}

void TFIBCustomDataSet::SetDataSource(TDataSource *v) {
    if (v && v->DataSet() == this)
        DatabaseError(QStringLiteral("Circular datalinks are not allowed"), Name());
    if (FMasterLink->DataSource())
        FMasterLink->DataSource()->RemoveFreeNotification(this);
    FMasterLink->SetDataSource(v);
    if (v)
        v->FreeNotification(this);
}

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
    if (Active())
        Close();
    FDatabase = nullptr;
}

void TFIBCustomDataSet::ClientTransactionEnding(TFIBTransaction *tr, bool retaining) {
    if (tr != FTransaction || ComponentState().Contains(csDestroying))
        return;
    TransactionEnding(this);
    // The cursor dies with its transaction; the rows fetched would no longer match the server.
    if (!retaining && Active())
        Close();
    TransactionEnded(this);
}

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

void TFIBCustomDataSet::Prepare() {
    if (!FDatabase)
        DatabaseError(QStringLiteral("Database is not assigned"), Name());
    if (!FTransaction)
        DatabaseError(QStringLiteral("Transaction is not assigned"), Name());
    if (!FTransaction->InTransaction() && FOptions.Contains(poStartTransaction)) {
        BeforeStartTransaction(this);
        FTransaction->StartTransaction();
        AfterStartTransaction(this);
    }
    const QString text = FSelectSQL->Text();
    if (FQSelect->SQL()->Text() != text)
        FQSelect->SQL()->SetText(text);
    FQSelect->SetOptions(FOptions.Contains(poTrimCharFields) ? TpFIBQueryOptions{qoTrimCharFields}
                                                             : TpFIBQueryOptions());
    FQSelect->SetGoToFirstRecordOnExecute(false);
    FQSelect->Prepare();
}

TFIBXSQLDA *TFIBCustomDataSet::Params() {
    if (!FQSelect->Prepared() && FDatabase && FDatabase->Connected() && FTransaction)
        Prepare();
    return FQSelect->Params();
}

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

void TFIBCustomDataSet::AssignMasterParams() {
    TDataSet *master = FMasterLink->DataSet();
    if (!master || !master->Active())
        return;
    TFIBXSQLDA *params = FQSelect->Params();
    for (Integer i = 0; i < params->Count(); ++i) {
        TFIBXSQLVAR *p = params->Vars(i);
        QString name = p->Name();
        TField *f = master->FindField(name);
        if (!f && name.startsWith(QLatin1String("MAS_"), Qt::CaseInsensitive))
            f = master->FindField(name.mid(4));
        if (f)
            p->SetValue(f->Value());
    }
}

void TFIBCustomDataSet::MasterChanged() {
    TDataSet *master = FMasterLink->DataSet();
    if (!master || FRefreshingMaster)
        return;
    if (!master->Active()) {
        if (Active() && !FDetailConditions.Contains(dcIgnoreMasterClose))
            Close();
        return;
    }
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
        FMasterTimer->start(FWaitEndMasterInterval);
        return;
    }
    ReopenForMaster();
}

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
    if (auto *master = dynamic_cast<TFIBCustomDataSet *>(FMasterLink->DataSet()))
        if (master->Active() && master->State() == dsBrowse && !master->IsEmpty()) {
            // The master's change notice must not reopen this detail in the middle of its own post.
            FRefreshingMaster = true;
            try {
                master->Refresh();
            } catch (...) {
                FRefreshingMaster = false;
                throw;
            }
            FRefreshingMaster = false;
        }
}

void TFIBCustomDataSet::InternalOpen() {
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
    FColumnInfo.clear();
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    const bool trimAll = FOptions.Contains(poTrimCharFields);
    for (Integer i = 0; i < f.Count(); ++i) {
        const fb::SqlVar &v = f[i];
        const bool system = v.RelationName().startsWith(QLatin1String("RDB$")) ||
                            v.RelationName().startsWith(QLatin1String("MON$"));
        FColumns.push_back(Column{v.SqlType(), v.SqlScale(), v.SqlSubType(), v.SqlLen(), trimAll || system, false});
    }
}

TClass TFIBCustomDataSet::FieldClassFor(TFieldType t) const { return FIBFieldClass(t); }

void TFIBCustomDataSet::OpenCursorComplete() {
    ApplyFieldOptions();
    if (FPrepareOptions.Contains(psGetOrderInfo) && FSortFields.isEmpty())
        ReadOrderInfo();
    if (FOptions.Contains(poFetchAll) && !IsUnidirectional())
        FetchAll();
    if (FOptions.Contains(poPersistentSorting) && !FSortFields.isEmpty() && !IsUnidirectional()) {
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
    for (const QString &item : clause.split(QLatin1Char(','))) {
        QStringList words = item.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        QString name = words.takeFirst();
        if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
            name = name.mid(dot + 1);
        TField *f = nullptr;
        bool isNumber = false;
        const int ordinal = name.toInt(&isNumber);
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
            const QString dir = words.front().toUpper();
            if (dir == QLatin1String("DESC") || dir == QLatin1String("DESCENDING"))
                ascending = false;
            else if (dir != QLatin1String("ASC") && dir != QLatin1String("ASCENDING") && dir != QLatin1String("NULLS"))
                return;
        }
        fields << f->FieldName();
        orders << ascending;
    }
    FSortFields = fields;
    FSortOrders = orders;
}

const TFIBCustomDataSet::ColumnInfo *TFIBCustomDataSet::ColumnInfoOf(const QString &Relation, const QString &Column) {
    if (Relation.isEmpty() || Column.isEmpty() || !FDatabase || !FTransaction)
        return nullptr;
    if (!FColumnInfo.contains(Relation)) {
        QHash<QString, ColumnInfo> &cols = FColumnInfo[Relation];
        TFIBQuery q(nullptr);
        q.SetDatabase(FDatabase);
        q.SetTransaction(FTransaction);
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
    if (!FPrepareOptions.Contains(pfSetReadOnlyFields) || FPrepareOptions.Contains(psCanEditComputedFields))
        return;
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    for (TField *fld : FieldList()) {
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
    EnsureModifySql();
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    std::vector<TField *> targets;
    QStringList exprs;
    for (TField *fld : FieldList()) {
        if (fld->FieldKind() != fkData || fld->Slot() < 0 || fld->Slot() >= f.Count())
            continue;
        const fb::SqlVar &v = f[fld->Slot()];
        if (v.RelationName() != FTable)
            continue;
        const ColumnInfo *ci = ColumnInfoOf(v.RelationName(), v.FieldName());
        if (!ci || ci->Default.isEmpty())
            continue;
        QString expr = ci->Default;
        if (expr.startsWith(QLatin1String("DEFAULT"), Qt::CaseInsensitive))
            expr = expr.mid(7).trimmed();
        if (expr.isEmpty() || expr.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            continue;
        bool applied = false;
        OnApplyDefaultValue(this, fld, applied);
        if (applied)
            continue;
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
    if (FOptions.Contains(poFreeHandlesAfterClose))
        for (TFIBQuery *q : {FQSelect, FQInsert, FQUpdate, FQDelete, FQRefresh})
            q->Unprepare();
    if (!FOptions.Contains(poPersistentSorting)) {
        FSortFields.clear();
        FSortOrders.clear();
    }
    FCursorOpen = false;
    FRows.clear();
    FArena.clear();
    FArena.shrink_to_fit();
    InvalidateIndex();
    FCursor = -1;
    FUniRowValid = false;
}

void TFIBCustomDataSet::InternalInitFieldDefs() {
    FieldDefs().Clear();
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    const int bytesPerChar = FDatabase->Attachment().CharSetId() == 4 ? 4
                             : FDatabase->Attachment().CharSetId() == 3 ? 3
                                                                        : 1;
    for (Integer i = 0; i < f.Count(); ++i) {
        const fb::SqlVar &v = f[i];
        TFieldType t = FieldTypeOf(v);
        if ((t == ftSmallint || t == ftInteger) && FPrepareOptions.Contains(psUseBooleanField))
            if (const ColumnInfo *ci = ColumnInfoOf(v.RelationName(), v.FieldName());
                ci && ci->Domain.contains(QLatin1String("BOOLEAN"), Qt::CaseInsensitive))
                t = ftBoolean;
        if (t == ftLargeint && FPrepareOptions.Contains(psSQLINT64ToBCD))
            t = ftBCD;
        if (t == ftBytes && FPrepareOptions.Contains(psUseGuidField)) {
            t = ftGuid;
            FColumns[size_t(i)].guid = true;
        }
        Integer size = 0;
        if (t == ftString)
            size = v.SqlLen() / (v.SqlSubType() == 1 ? 1 : bytesPerChar);
        else if (t == ftGuid)
            size = 38;
        else if (t == ftBCD)
            size = -v.SqlScale();
        QString name = v.Name();
        if (FieldDefs().IndexOf(name) >= 0) // duplicate aliases get a suffix, as the class library does
            for (int k = 1; FieldDefs().IndexOf(name = v.Name() + QLatin1Char('_') + QString::number(k)) >= 0; ++k) {
            }
        TFieldDef &d = FieldDefs().Add(name, t, size, !v.Nullable() && FPrepareOptions.Contains(pfSetRequiredFields));
        d.SetPrecision(t == ftBCD ? 18 : 0);
    }
}

// ---------------------------------------------------------------- rows

bool TFIBCustomDataSet::FetchNext() {
    if (FAllFetched || !FCursorOpen)
        return false;
    if (BeforeFetchRecord.Callable()) {
        bool stop = false;
        BeforeFetchRecord(FQSelect, Integer(FRows.size()) + 1, stop);
        if (stop)
            return false;
    }
    for (;;) {
        try {
            if (!FQSelect->StatementHandle()->Fetch()) {
                FAllFetched = true;
                return false;
            }
            break;
        } catch (EDatabaseError &e) {
            TDataAction action = daFail;
            OnGetRecordError(this, &e, action);
            if (action == daRetry)
                continue;
            if (action == daAbort)
                throw EAbort(QString());
            throw;
        }
    }
    EncodeCurrent();
    if (AfterFetchRecord.Callable()) {
        bool stop = false;
        AfterFetchRecord(FQSelect, Integer(FRows.size()), stop);
        (void)stop; // the row is fetched already; the next call asks again
    }
    return true;
}

void TFIBCustomDataSet::EncodeCurrent() {
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    const qint64 offset = qint64(FArena.size());
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const fb::SqlVar &v = f[Integer(i)];
        const Column &c = FColumns[i];
        if (v.IsNull()) {
            FArena.push_back(1);
            continue;
        }
        FArena.push_back(0);
        const char *d = v.RawData();
        if (c.type == SQL_VARYING) {
            unsigned short len;
            std::memcpy(&len, d, 2);
            FArena.insert(FArena.end(), d, d + 2 + len);
        } else if (c.type == SQL_BLOB || c.type == SQL_QUAD || c.type == SQL_ARRAY) {
            // Blobs are read with the row: the cached row must not depend on the transaction later.
            const QByteArray bytes = c.type == SQL_ARRAY ? QByteArray() : v.AsBytes();
            const quint32 len = quint32(bytes.size());
            const char *lp = reinterpret_cast<const char *>(&len);
            FArena.insert(FArena.end(), lp, lp + 4);
            FArena.insert(FArena.end(), bytes.constData(), bytes.constData() + bytes.size());
        } else {
            const size_t n = FixedSize(c.type, c.len);
            FArena.insert(FArena.end(), d, d + n);
        }
    }
    FRows.push_back(Row{FNextId++, offset, nullptr, Status::Unmodified, nullptr});
}

// One non-NULL value from its bytes (the engine's layout; blobs as a 4-byte length and the bytes); returns the
// pointer past it.
const char *TFIBCustomDataSet::DecodeColumn(const Column &c, const char *p, int cs, TFieldValue &out) {
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        qsizetype len = c.len;
        if (c.type == SQL_VARYING) {
            unsigned short l;
            std::memcpy(&l, p, 2);
            p += 2;
            len = l;
        }
        if (c.guid && len == 16) {
            out = QUuid::fromRfc4122(QByteArrayView(p, 16)).toString(QUuid::WithBraces).toUpper();
        } else if ((c.subType & 0xFF) == 1) {
            out = QString::fromLatin1(p, len);
        } else {
            if (c.trim && c.type == SQL_TEXT)
                while (len > 0 && p[len - 1] == ' ')
                    --len;
            out = fb::DecodeText(p, len, cs);
        }
        return p + (c.type == SQL_VARYING ? len : c.len);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        qint64 raw = 0;
        if (c.type == SQL_SHORT) {
            qint16 x;
            std::memcpy(&x, p, 2);
            raw = x;
            p += 2;
        } else if (c.type == SQL_LONG) {
            qint32 x;
            std::memcpy(&x, p, 4);
            raw = x;
            p += 4;
        } else {
            std::memcpy(&raw, p, 8);
            p += 8;
        }
        if (c.scale < 0) {
            double d = double(raw);
            for (int k = 0; k < -c.scale; ++k)
                d /= 10.0;
            out = d;
        } else {
            out = static_cast<qlonglong>(raw);
        }
        return p;
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, p, 4);
        out = double(x);
        return p + 4;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, p, 8);
        out = x;
        return p + 8;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE x;
        std::memcpy(&x, p, 4);
        out = fb::ToDateTime(x, 0);
        return p + 4;
    }
    case SQL_TYPE_TIME: {
        ISC_TIME x;
        std::memcpy(&x, p, 4);
        out = x / 864000000.0;
        return p + 4;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP x;
        std::memcpy(&x, p, 8);
        out = fb::ToDateTime(x.timestamp_date, x.timestamp_time);
        return p + 8;
    }
    case SQL_BOOLEAN:
        out = *p != 0;
        return p + 1;
    default: {
        quint32 len;
        std::memcpy(&len, p, 4);
        p += 4;
        if (c.type == SQL_BLOB && c.subType == 1)
            out = fb::DecodeText(p, len, cs);
        else
            out = QByteArray(p, len);
        return p + len;
    }
    }
}

std::vector<TFieldValue> TFIBCustomDataSet::DecodeValues(const Row &r) const {
    if (r.Values)
        return *r.Values;
    std::vector<TFieldValue> out(FColumns.size());
    const char *p = FArena.data() + r.Offset;
    const int cs = FDatabase ? FDatabase->Attachment().CharSetId() : 52;
    for (size_t i = 0; i < FColumns.size(); ++i) {
        if (*p++ != 0)
            continue;
        p = DecodeColumn(FColumns[i], p, cs, out[i]);
    }
    return out;
}

void TFIBCustomDataSet::DecodeStatementRow(TRecBuf &Buffer) const {
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    const int cs = FDatabase->Attachment().CharSetId();
    Buffer.Values.resize(size_t(SlotCount()));
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const fb::SqlVar &v = f[Integer(i)];
        TFieldValue &out = Buffer.Values[i];
        const Column &c = FColumns[i];
        if (v.IsNull())
            out = TFieldValue();
        else if (c.type == SQL_BLOB || c.type == SQL_QUAD || c.type == SQL_ARRAY)
            out = c.type == SQL_ARRAY ? TFieldValue()
                  : c.subType == 1    ? TFieldValue(v.AsString())
                                      : TFieldValue(v.AsBytes());
        else
            DecodeColumn(c, v.RawData(), cs, out);
    }
    for (size_t i = FColumns.size(); i < Buffer.Values.size(); ++i)
        Buffer.Values[i] = TFieldValue();
    Buffer.Bookmark.clear();
    Buffer.Flag = bfCurrent;
}

void TFIBCustomDataSet::Decode(const Row &r, TRecBuf &Buffer) const {
    std::vector<TFieldValue> values = DecodeValues(r);
    Buffer.Values.resize(size_t(SlotCount()));
    for (size_t i = 0; i < values.size() && i < Buffer.Values.size(); ++i)
        Buffer.Values[i] = std::move(values[i]);
    for (size_t i = values.size(); i < Buffer.Values.size(); ++i)
        Buffer.Values[i] = TFieldValue();
    Buffer.Bookmark = MakeBookmark(r.Id);
    Buffer.Flag = bfCurrent;
}

TBookmark TFIBCustomDataSet::MakeBookmark(qint64 id) {
    TBookmark b(8, Qt::Uninitialized);
    qToBigEndian(id, b.data());
    return b;
}

qint64 TFIBCustomDataSet::BookmarkId(const TBookmark &b) {
    return b.size() == 8 ? qFromBigEndian<qint64>(b.constData()) : -1;
}

Integer TFIBCustomDataSet::IndexOfId(qint64 id) const {
    if (!FIndexValid) {
        FIndex.clear();
        for (size_t i = 0; i < FRows.size(); ++i)
            FIndex.emplace(FRows[i].Id, Integer(i));
        FIndexValid = true;
    }
    // Rows appended by fetching keep the index valid.
    if (FIndex.size() < FRows.size())
        for (size_t i = FIndex.size(); i < FRows.size(); ++i)
            FIndex.emplace(FRows[i].Id, Integer(i));
    const auto it = FIndex.find(id);
    return it == FIndex.end() ? -1 : it->second;
}

void TFIBCustomDataSet::Fill(Integer index, TRecBuf &Buffer) { Decode(FRows[size_t(index)], Buffer); }

TGetResult TFIBCustomDataSet::GetRecord(TRecBuf &Buffer, TGetMode GetMode, bool) {
    if (IsUnidirectional()) {
        // Nothing is cached: the row goes from the statement straight into the buffer.
        switch (GetMode) {
        case gmCurrent:
            // The statement still holds the last row fetched: decode it again rather than keep a copy of every row.
            if (!FUniRowValid)
                return grError;
            DecodeStatementRow(Buffer);
            return grOK;
        case gmPrior:
            return grBOF;
        case gmNext:
            for (;;) {
                if (FAllFetched || !FCursorOpen || !FQSelect->StatementHandle()->Fetch()) {
                    FAllFetched = true;
                    FUniRowValid = false;
                    return grEOF;
                }
                DecodeStatementRow(Buffer);
                if (FilterAccepts(Buffer)) {
                    FUniRowValid = true;
                    return grOK;
                }
            }
        }
        return grError;
    }
    const Integer n = Integer(FRows.size());
    switch (GetMode) {
    case gmCurrent:
        if (FCursor < 0 || FCursor >= Integer(FRows.size()) || FRows[size_t(FCursor)].State == Status::Deleted)
            return grError;
        Fill(FCursor, Buffer);
        return FilterAccepts(Buffer) ? grOK : grError;
    case gmNext:
        for (;;) {
            if (FCursor < Integer(FRows.size()))
                ++FCursor;
            if (FCursor >= Integer(FRows.size()) && !FetchNext()) {
                FCursor = Integer(FRows.size());
                return grEOF;
            }
            if (FRows[size_t(FCursor)].State == Status::Deleted)
                continue;
            Fill(FCursor, Buffer);
            if (FilterAccepts(Buffer))
                return grOK;
        }
    case gmPrior:
        for (;;) {
            if (FCursor > n)
                FCursor = n;
            if (FCursor >= 0)
                --FCursor;
            if (FCursor < 0) {
                FCursor = -1;
                return grBOF;
            }
            if (FRows[size_t(FCursor)].State == Status::Deleted)
                continue;
            Fill(FCursor, Buffer);
            if (FilterAccepts(Buffer))
                return grOK;
        }
    }
    return grError;
}

void TFIBCustomDataSet::FetchAll() {
    if (IsUnidirectional())
        return;
    while (FetchNext()) {
    }
}

void TFIBCustomDataSet::InternalLast() {
    FetchAll();
    FCursor = Integer(FRows.size());
}

void TFIBCustomDataSet::InternalSetToRecord(const TRecBuf &Buffer) {
    if (IsUnidirectional())
        return;
    const Integer i = IndexOfId(BookmarkId(Buffer.Bookmark));
    if (i >= 0)
        FCursor = i;
}

void TFIBCustomDataSet::InternalGotoBookmark(const TBookmark &Bookmark) {
    const Integer i = IndexOfId(BookmarkId(Bookmark));
    if (i < 0)
        DataSetError(this, QStringLiteral("Record not found"));
    FCursor = i;
}

bool TFIBCustomDataSet::BookmarkValid(const TBookmark &Value) const { return IndexOfId(BookmarkId(Value)) >= 0; }

Integer TFIBCustomDataSet::CompareBookmarks(const TBookmark &A, const TBookmark &B) const {
    const Integer a = IndexOfId(BookmarkId(A)), b = IndexOfId(BookmarkId(B));
    if (a < 0 || b < 0)
        return TDataSet::CompareBookmarks(A, B);
    return a < b ? -1 : (a == b ? 0 : 1);
}

Integer TFIBCustomDataSet::RecordCount() const {
    if (!Active())
        return 0;
    if (IsUnidirectional())
        return FUniRowValid ? 1 : 0;
    if (FPrepareOptions.Contains(psAskRecordCount) && !FAllFetched && !FCachedUpdates) {
        if (FServerCount < 0)
            FServerCount = const_cast<TFIBCustomDataSet *>(this)->RecordCountFromSrv();
        return std::max(FServerCount + FServerDelta, Integer(FRows.size()));
    }
    return Integer(FRows.size());
}

Integer TFIBCustomDataSet::RecNo() const {
    if (!Active() || IsUnidirectional() || State() == dsInsert)
        return -1;
    const Integer i = IndexOfId(BookmarkId(Bookmark()));
    if (i < 0)
        return -1;
    if (FOptions.Contains(poVisibleRecno) && Filtered()) {
        // The number among the records the filter lets through.
        auto *self = const_cast<TFIBCustomDataSet *>(this);
        Integer n = 0;
        TRecBuf probe;
        for (Integer k = 0; k <= i; ++k) {
            probe.Values.assign(size_t(SlotCount()), TFieldValue());
            self->Fill(k, probe);
            if (self->FilterAccepts(probe))
                ++n;
        }
        return n;
    }
    return i + 1;
}

void TFIBCustomDataSet::GotoIndex(Integer index) {
    Fire(&TDataSet::BeforeScroll);
    FCursor = index;
    CursorPosChanged();
    Resync(TResyncMode{rmCenter});
    Fire(&TDataSet::AfterScroll);
}

void TFIBCustomDataSet::SetRecNo(Integer Value) {
    CheckBrowseMode();
    CheckBiDirectional();
    while (Integer(FRows.size()) < Value && FetchNext()) {
    }
    if (Value < 1 || Value > Integer(FRows.size()) || Value == RecNo())
        return;
    GotoIndex(Value - 1);
}

qint64 TFIBCustomDataSet::CacheBytes() const {
    qint64 n = qint64(FArena.capacity()) + qint64(FRows.capacity() * sizeof(Row));
    for (const Row &r : FRows)
        if (r.Values)
            n += qint64(r.Values->capacity() * sizeof(TFieldValue));
    return n;
}

Integer TFIBCustomDataSet::RecordCountFromSrv() {
    CheckActive();
    TFIBQuery q(nullptr);
    q.SetDatabase(FDatabase);
    q.SetTransaction(FTransaction);
    QString text = QStringLiteral("SELECT COUNT(*) FROM (") + FSelectSQL->Text() + QStringLiteral(")");
    OnAskRecordCount(this, text);
    q.SQL()->SetText(text);
    TFIBXSQLDA *src = FQSelect->Params();
    TFIBXSQLDA *dst = q.Params();
    for (Integer i = 0; i < dst->Count() && i < src->Count(); ++i)
        dst->Vars(i)->SetValue(src->Vars(i)->Value());
    q.ExecQuery();
    const Integer n = q.Fields()->Vars(0)->AsInteger();
    q.Close();
    return n;
}

// ---------------------------------------------------------------- modifying

void TFIBCustomDataSet::EnsureModifySql() {
    if (!FTable.isEmpty())
        return;
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    FTable = FAutoUpdateOptions->UpdateTableName();
    if (FTable.isEmpty()) {
        for (Integer i = 0; i < f.Count(); ++i)
            if (!f[i].RelationName().isEmpty()) {
                FTable = f[i].RelationName();
                break;
            }
    }
    FTableFields.clear();
    for (Integer i = 0; i < f.Count(); ++i) {
        if (f[i].RelationName() != FTable || f[i].FieldName().isEmpty() || FTableFields.contains(f[i].FieldName()))
            continue;
        // A computed column cannot be written: the generated statements leave it out.
        const ColumnInfo *ci = ColumnInfoOf(FTable, f[i].FieldName());
        if (!ci || !ci->Computed)
            FTableFields << f[i].FieldName();
    }
    if (!FAutoUpdateOptions->KeyFields().isEmpty()) {
        FKeys.clear();
        for (const QString &k : FAutoUpdateOptions->KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts))
            FKeys << k.trimmed();
    } else if (!FTable.isEmpty()) {
        FKeys = fb::PrimaryKeyFields(FDatabase->Attachment(), FTransaction->Handle(), FTable);
    }
}

void TFIBCustomDataSet::SetStatementParams(TFIBQuery *q, const TRecBuf &, const TRecBuf *) {
    TFIBXSQLDA *params = q->Params();
    for (Integer i = 0; i < params->Count(); ++i) {
        TFIBXSQLVAR *p = params->Vars(i);
        QString name = p->Name();
        bool old = false;
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            old = true;
            name = name.mid(4);
        } else if (name.startsWith(QLatin1String("NEW_"), Qt::CaseInsensitive)) {
            name = name.mid(4);
        }
        TField *f = FindField(name);
        if (!f) {
            TDataSet *master = FMasterLink->DataSet();
            TField *mf = master && master->Active() ? master->FindField(name) : nullptr;
            if (!mf)
                DatabaseErrorFmt(DBConsts::SFieldNotFound, {name}, Name());
            p->SetValue(mf->Value());
            continue;
        }
        p->SetValue(ParamValue(p, f, old ? f->OldValue() : f->Value()));
    }
}

QVariant TFIBCustomDataSet::ParamValue(TFIBXSQLVAR *p, const TField *f, QVariant v) const {
    if (FPrepareOptions.Contains(psSetEmptyStrToNull) && v.typeId() == QMetaType::QString && v.toString().isEmpty())
        return QVariant();
    if (v.typeId() == QMetaType::Bool && p->SQLType() != SQL_BOOLEAN)
        return QVariant(v.toBool() ? 1 : 0);
    if (f && f->DataType() == ftGuid && v.typeId() == QMetaType::QString && p->SQLType() == SQL_TEXT &&
        !v.toString().isEmpty()) {
        const QUuid id(v.toString());
        if (id.isNull())
            DatabaseError(QStringLiteral("'%1' is not a valid GUID").arg(v.toString()), Name());
        return QVariant(id.toRfc4122());
    }
    return v;
}

void TFIBCustomDataSet::StartUpdateTransaction(bool &started) {
    TFIBTransaction *tr = UpdateTransaction();
    started = false;
    if (!tr)
        DatabaseError(QStringLiteral("Transaction is not assigned"), Name());
    if (!tr->InTransaction()) {
        BeforeStartUpdateTransaction(this);
        tr->StartTransaction();
        started = true;
        AfterStartUpdateTransaction(this);
    }
}

void TFIBCustomDataSet::EndUpdateTransaction(bool started, bool ok) {
    TFIBTransaction *tr = UpdateTransaction();
    if (!tr || !tr->InTransaction())
        return;
    if (!ok) {
        if (started) {
            BeforeEndUpdateTransaction(tr, TARollback, false);
            tr->Rollback();
            AfterEndUpdateTransaction(tr, TARollback, false);
        }
        return;
    }
    if (FAutoCommit) {
        // A hard commit of the reading transaction would close this dataset.
        const TTransactionAction action = tr == FTransaction ? TACommitRetaining : TACommit;
        BeforeEndUpdateTransaction(tr, action, false);
        if (action == TACommitRetaining)
            tr->CommitRetaining();
        else
            tr->Commit();
        AfterEndUpdateTransaction(tr, action, false);
    }
}

void TFIBCustomDataSet::ExecModify(TFIBQuery *q, const TRecBuf &buf, const TRecBuf *old) {
    q->SetDatabase(FDatabase);
    q->SetTransaction(UpdateTransaction());
    SetStatementParams(q, buf, old);
    q->ExecQuery();
}

// An update or delete that met no row did not do what the user asked: the record stays as it is and the user
// hears why (the update error handlers see it too).
void TFIBCustomDataSet::CheckRowFound(TFIBQuery *q, bool deleting) {
    const fb::StatementType type = q->SQLType();
    if (type != fb::StatementType::Update && type != fb::StatementType::Delete)
        return;
    if (q->RowsAffected() != 0)
        return;
    throw EFIBError(0,
                    deleting ? QStringLiteral("Cannot delete the record: it was not found (another user may have "
                                              "changed or deleted it)")
                             : QStringLiteral("Cannot update the record: it was not found (another user may have "
                                              "changed or deleted it)"),
                    Name());
}

// INSERT ... VALUES without a RETURNING clause of its own.
bool TFIBCustomDataSet::IsPlainInsert(const QString &Text) {
    const QString t = Text.trimmed();
    return t.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive) &&
           !t.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
}

bool TFIBCustomDataSet::RefreshRow(Integer index, const TRecBuf &) {
    QString text = FRefreshSQL->Text();
    if (text.trimmed().isEmpty()) {
        EnsureModifySql();
        if (FTable.isEmpty() || FKeys.isEmpty())
            return true;
        QStringList cols;
        fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
        for (Integer i = 0; i < f.Count(); ++i)
            if (f[i].RelationName() == FTable && !f[i].FieldName().isEmpty())
                cols << f[i].FieldName();
        text = fb::GenerateRefreshSql(FTable, cols, FKeys);
        KeepGeneratedSql(FRefreshSQL.get(), text);
    }
    const TpFIBQueryOptions trim =
        FOptions.Contains(poTrimCharFields) ? TpFIBQueryOptions{qoTrimCharFields} : TpFIBQueryOptions();
    if (FQRefresh->SQL()->Text() != text || FQRefresh->Options() != trim) {
        FQRefresh->SetOptions(trim);
        FQRefresh->SQL()->SetText(text);
    }
    FQRefresh->SetDatabase(FDatabase);
    FQRefresh->SetTransaction(UpdateTransaction());
    // After a post the keys to look for are the new ones.
    TFIBXSQLDA *params = FQRefresh->Params();
    for (Integer i = 0; i < params->Count(); ++i) {
        TFIBXSQLVAR *p = params->Vars(i);
        QString name = p->Name();
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive) ||
            name.startsWith(QLatin1String("NEW_"), Qt::CaseInsensitive))
            name = name.mid(4);
        TField *fld = FindField(name);
        p->SetValue(fld ? fld->Value() : QVariant());
    }
    FQRefresh->SetGoToFirstRecordOnExecute(true);
    FQRefresh->ExecQuery();
    if (FQRefresh->Eof()) {
        FQRefresh->Close();
        return false;
    }
    Row &r = FRows[size_t(index)];
    std::vector<TFieldValue> values = DecodeValues(r);
    TFIBXSQLDA *rf = FQRefresh->Fields();
    for (Integer i = 0; i < rf->Count(); ++i) {
        TField *fld = FindField(rf->Vars(i)->Name());
        if (fld && fld->FieldKind() == fkData && fld->Slot() >= 0 && size_t(fld->Slot()) < values.size())
            values[size_t(fld->Slot())] = rf->Vars(i)->Value();
    }
    r.Values = std::make_unique<std::vector<TFieldValue>>(std::move(values));
    r.Offset = -1;
    FQRefresh->Close();
    return true;
}

void TFIBCustomDataSet::DoOnNewRecord() {
    if (FPrepareOptions.Contains(pfImportDefaultValues))
        ApplyDefaultValues();
    if (FAutoUpdateOptions->WhenGetGenID() == wgOnNewRecord && !FAutoUpdateOptions->GeneratorName().isEmpty() &&
        !FAutoUpdateOptions->KeyFields().isEmpty()) {
        TField *key = FieldByName(FAutoUpdateOptions->KeyFields().split(QLatin1Char(';')).front().trimmed());
        key->SetAsLargeInt(FDatabase->Gen_Id(FAutoUpdateOptions->GeneratorName(),
                                             FAutoUpdateOptions->GeneratorStep(), UpdateTransaction()));
    }
    TDataSet::DoOnNewRecord();
}

template <class F> void TFIBCustomDataSet::UpdateWithEvents(TUpdateKind kind, F exec) {
    TFIBUpdateAction action = uaApply;
    if (OnUpdateRecord.Callable())
        OnUpdateRecord(this, kind, action);
    switch (action) {
    case uaFail:
        DatabaseError(QStringLiteral("Update failed"), Name());
    case uaAbort:
        throw EAbort(QString());
    case uaSkip:
    case uaApplied:
        return;
    default:
        break;
    }
    for (;;) {
        try {
            exec();
            break;
        } catch (EFIBError &e) {
            if (!OnUpdateError.Callable())
                throw;
            TFIBUpdateAction a = uaFail;
            OnUpdateError(this, &e, kind, a);
            if (a == uaRetry)
                continue;
            if (a == uaSkip || a == uaApplied)
                return;
            if (a == uaAbort)
                throw EAbort(e.Message());
            throw;
        }
    }
    bool resume = true;
    AfterUpdateRecord(this, kind, resume);
}

void TFIBCustomDataSet::InternalEdit() {
    if (!FOptions.Contains(poProtectedEdit) || FCachedUpdates)
        return;
    for (;;) {
        QString message;
        const TLockStatus status = LockRecord(message);
        if (status == lsSuccess)
            return;
        TDataAction action = daFail;
        OnLockError(this, status, message, action);
        if (action == daRetry)
            continue;
        if (action == daAbort)
            throw EAbort(QString());
        DatabaseError(message, Name());
    }
}

// Locks the current record for this edit by updating its key to itself in the update transaction; the lock
// holds until that transaction ends.
TLockStatus TFIBCustomDataSet::LockRecord(QString &message) {
    EnsureModifySql();
    if (FTable.isEmpty() || FKeys.isEmpty()) {
        message = QStringLiteral("Cannot lock the record: the table has no key");
        return lsUnknownError;
    }
    QStringList sets, where;
    for (qsizetype i = 0; i < FKeys.size(); ++i) {
        const QString k = fb::QuoteIdentifier(FKeys[i]);
        sets << k + QStringLiteral(" = ") + k;
        where << k + QStringLiteral(" = :LOCK_KEY_%1").arg(i);
    }
    TFIBQuery q(nullptr);
    q.SetDatabase(FDatabase);
    q.SetTransaction(UpdateTransaction());
    q.SQL()->SetText(QStringLiteral("UPDATE ") + fb::QuoteIdentifier(FTable) + QStringLiteral(" SET ") +
                     sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                     where.join(QStringLiteral(" AND ")));
    bool started = false;
    StartUpdateTransaction(started);
    Integer rows = 0;
    try {
        for (qsizetype i = 0; i < FKeys.size(); ++i)
            q.ParamByName(QStringLiteral("LOCK_KEY_%1").arg(i))->SetValue(FieldByName(FKeys[i])->Value());
        q.ExecQuery();
        rows = q.RowsAffected();
    } catch (EFIBError &e) {
        message = e.Message();
        for (qint64 code : e.ErrorCodes())
            if (code == isc_lock_conflict || code == isc_update_conflict || code == isc_deadlock)
                return lsDeadLock;
        return lsUnknownError;
    }
    if (rows == 0) {
        message = QStringLiteral("Cannot lock the record: it was deleted by another user");
        return lsNotExist;
    }
    if (rows > 1) {
        message = QStringLiteral("Cannot lock the record: its key is not unique");
        return lsMultiply;
    }
    return lsSuccess;
}

void TFIBCustomDataSet::InternalPost() {
    CheckBiDirectional();
    EnsureModifySql();
    TRecBuf *buf = ActiveBuffer();
    const bool inserting = State() == dsInsert;
    if (inserting && FAutoUpdateOptions->WhenGetGenID() == wgBeforePost &&
        !FAutoUpdateOptions->GeneratorName().isEmpty() && !FAutoUpdateOptions->KeyFields().isEmpty()) {
        TField *key = FieldByName(FAutoUpdateOptions->KeyFields().split(QLatin1Char(';')).front().trimmed());
        if (key->IsNull())
            key->SetAsLargeInt(FDatabase->Gen_Id(FAutoUpdateOptions->GeneratorName(),
                                                 FAutoUpdateOptions->GeneratorStep(), UpdateTransaction()));
    }
    if (FCachedUpdates) {
        std::vector<TFieldValue> values(buf->Values.begin(),
                                        buf->Values.begin() + std::min<size_t>(buf->Values.size(), FColumns.size()));
        if (inserting) {
            const Integer index = FCursor < 0 ? 0 : std::min<Integer>(FCursor, Integer(FRows.size()));
            FRows.insert(FRows.begin() + index,
                         Row{FNextId++, -1, std::make_unique<std::vector<TFieldValue>>(std::move(values)),
                             Status::Inserted, nullptr});
            InvalidateIndex();
            FCursor = index;
        } else if (FCursor >= 0 && FCursor < Integer(FRows.size())) {
            Row &r = FRows[size_t(FCursor)];
            if (r.State == Status::Unmodified) {
                r.Original = std::make_unique<std::vector<TFieldValue>>(DecodeValues(r));
                r.State = Status::Modified;
            }
            r.Values = std::make_unique<std::vector<TFieldValue>>(std::move(values));
            r.Offset = -1;
        }
        KeepSorted();
        return;
    }
    QString text = ModifyText(inserting, false);
    // A key the server gives (a trigger, a default) is known at once: the insert returns the key columns.
    const bool returning = inserting && !FKeys.isEmpty() && IsPlainInsert(text);
    if (returning) {
        QStringList keys;
        for (const QString &k : FKeys)
            keys << fb::QuoteIdentifier(k);
        text = text.trimmed();
        if (text.endsWith(QLatin1Char(';')))
            text.chop(1);
        text += QStringLiteral(" RETURNING ") + keys.join(QStringLiteral(", "));
    }
    TFIBQuery *q = inserting ? FQInsert : FQUpdate;
    if (q->SQL()->Text() != text)
        q->SQL()->SetText(text);
    bool started = false, executed = false;
    StartUpdateTransaction(started);
    try {
        UpdateWithEvents(inserting ? ukInsert : ukModify, [&] {
            RunUpdateObjects(inserting ? ukInsert : ukModify, true, nullptr, nullptr);
            executed = false;
            ExecModify(q, *buf, nullptr);
            executed = true;
            if (!inserting)
                CheckRowFound(q, false);
            RunUpdateObjects(inserting ? ukInsert : ukModify, false, nullptr, nullptr);
        });
    } catch (...) {
        EndUpdateTransaction(started, false);
        throw;
    }
    if (returning && executed) {
        TFIBXSQLDA *rf = q->Fields();
        for (Integer i = 0; i < rf->Count(); ++i) {
            TField *fld = FindField(rf->Vars(i)->Name());
            if (fld && fld->FieldKind() == fkData && fld->Slot() >= 0 && size_t(fld->Slot()) < buf->Values.size())
                buf->Values[size_t(fld->Slot())] = rf->Vars(i)->Value();
        }
    }
    // The posted values become the cached row.
    std::vector<TFieldValue> values(buf->Values.begin(),
                                    buf->Values.begin() + std::min<size_t>(buf->Values.size(), FColumns.size()));
    Integer index;
    if (inserting) {
        index = FCursor < 0 ? 0 : std::min<Integer>(FCursor, Integer(FRows.size()));
        FRows.insert(FRows.begin() + index, Row{FNextId++, -1,
                                                std::make_unique<std::vector<TFieldValue>>(std::move(values)),
                                                Status::Unmodified, nullptr});
        InvalidateIndex();
        FCursor = index;
    } else {
        index = FCursor;
        if (index >= 0 && index < Integer(FRows.size())) {
            FRows[size_t(index)].Values = std::make_unique<std::vector<TFieldValue>>(std::move(values));
            FRows[size_t(index)].Offset = -1;
        }
    }
    // An inserted row is read again by its key: what triggers and defaults gave it is what the cache shows.
    if ((FOptions.Contains(poRefreshAfterPost) || (returning && executed)) && index >= 0 && index < Integer(FRows.size()))
        RefreshRow(index, *buf);
    EndUpdateTransaction(started, true);
    if (inserting)
        ++FServerDelta;
    KeepSorted();
    DetailChanged();
}

QString TFIBCustomDataSet::ModifyText(bool inserting, bool deleting) {
    EnsureModifySql();
    QString text = deleting ? FDeleteSQL->Text() : (inserting ? FInsertSQL->Text() : FUpdateSQL->Text());
    if (!text.trimmed().isEmpty())
        return text;
    if (FTable.isEmpty() || (!inserting && FKeys.isEmpty()))
        DatabaseError(deleting    ? QStringLiteral("Cannot delete: DeleteSQL is empty")
                      : inserting ? QStringLiteral("Cannot insert: InsertSQL is empty")
                                  : QStringLiteral("Cannot update: UpdateSQL is empty"),
                      Name());
    text = deleting    ? fb::GenerateDeleteSql(FTable, FKeys)
           : inserting ? fb::GenerateInsertSql(FTable, FTableFields)
                       : fb::GenerateUpdateSql(FTable, FTableFields, FKeys);
    KeepGeneratedSql(deleting ? FDeleteSQL.get() : inserting ? FInsertSQL.get() : FUpdateSQL.get(), text);
    return text;
}

// AutoReWriteSqls: a generated statement is written into its empty property, and forgotten again when SelectSQL
// changes (unless someone has edited it since).
void TFIBCustomDataSet::KeepGeneratedSql(TStringList *Target, const QString &Text) {
    if (!FAutoUpdateOptions->AutoReWriteSqls())
        return;
    Target->SetText(Text);
    FWrittenSqls.emplace_back(Target, Target->Text());
}

void TFIBCustomDataSet::InternalDelete() {
    CheckBiDirectional();
    if (FCachedUpdates) {
        if (FCursor >= 0 && FCursor < Integer(FRows.size())) {
            Row &r = FRows[size_t(FCursor)];
            if (r.State == Status::Inserted) {
                FRows.erase(FRows.begin() + FCursor);
                InvalidateIndex();
            } else {
                if (!r.Original)
                    r.Original = std::make_unique<std::vector<TFieldValue>>(DecodeValues(r));
                r.State = Status::Deleted;
            }
        }
        return;
    }
    const QString text = ModifyText(false, true);
    if (FQDelete->SQL()->Text() != text)
        FQDelete->SQL()->SetText(text);
    bool started = false;
    StartUpdateTransaction(started);
    try {
        UpdateWithEvents(ukDelete, [&] {
            RunUpdateObjects(ukDelete, true, nullptr, nullptr);
            ExecModify(FQDelete, *ActiveBuffer(), nullptr);
            // With poRefreshDeletedRecord a record the server kept is looked for again below instead.
            if (!FOptions.Contains(poRefreshDeletedRecord))
                CheckRowFound(FQDelete, true);
            RunUpdateObjects(ukDelete, false, nullptr, nullptr);
        });
    } catch (...) {
        EndUpdateTransaction(started, false);
        throw;
    }
    // A record the server kept (a trigger refused to delete it) stays (poRefreshDeletedRecord).
    const bool kept = FOptions.Contains(poRefreshDeletedRecord) && FCursor >= 0 &&
                      FCursor < Integer(FRows.size()) && RefreshRow(FCursor, *ActiveBuffer());
    if (!kept && FCursor >= 0 && FCursor < Integer(FRows.size())) {
        FRows.erase(FRows.begin() + FCursor);
        InvalidateIndex();
        --FServerDelta;
    }
    EndUpdateTransaction(started, true);
    DetailChanged();
}

// ---------------------------------------------------------------- refresh, sort, locate, clauses

void TFIBCustomDataSet::Refresh() {
    CheckBrowseMode();
    if (IsEmpty() || IsUnidirectional())
        return;
    Fire(&TDataSet::BeforeRefresh);
    UpdateCursorPos();
    const Integer i = IndexOfId(BookmarkId(Bookmark()));
    if (i >= 0) {
        FCursor = i;
        RefreshRow(i, *ActiveBuffer());
    }
    Resync(TResyncMode());
    Fire(&TDataSet::AfterRefresh);
}

void TFIBCustomDataSet::FullRefresh() {
    CheckActive();
    const Integer rec = RecNo();
    DisableControls();
    try {
        Close();
        Open();
        if (rec > 1)
            MoveBy(rec - 1);
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

void TFIBCustomDataSet::RefreshClientFields(bool) {
    if (Active() && !IsEmpty())
        Resync(TResyncMode());
}

void TFIBCustomDataSet::DoSortEx(const QStringList &FieldNames, const QList<bool> &Orderings) {
    CheckBrowseMode();
    CheckBiDirectional();
    for (const QString &n : FieldNames)
        FieldByName(n); // an unknown name raises before anything changes
    FetchAll();
    FSortFields = FieldNames;
    FSortOrders = Orderings;
    SortRows();
    First();
}

void TFIBCustomDataSet::KeepSorted() {
    if (!FOptions.Contains(poKeepSorting) || FSortFields.isEmpty() || FCursor < 0 || FCursor >= Integer(FRows.size()))
        return;
    const qint64 id = FRows[size_t(FCursor)].Id;
    SortRows();
    FCursor = IndexOfId(id);
}

void TFIBCustomDataSet::SortRows() {
    QStringList FieldNames;
    QList<bool> Orderings;
    std::vector<Integer> slots;
    std::vector<TField *> sortFields;
    for (qsizetype i = 0; i < FSortFields.size(); ++i)
        if (TField *f = FindField(FSortFields[i])) {
            FieldNames << FSortFields[i];
            Orderings << FSortOrders.value(i, true);
            slots.push_back(f->Slot());
            sortFields.push_back(f);
        }
    if (slots.empty())
        return;
    std::vector<std::pair<std::vector<TFieldValue>, size_t>> keyed;
    keyed.reserve(FRows.size());
    for (size_t i = 0; i < FRows.size(); ++i) {
        const std::vector<TFieldValue> all = DecodeValues(FRows[i]);
        std::vector<TFieldValue> k;
        for (Integer s : slots)
            k.push_back(s >= 0 && size_t(s) < all.size() ? all[size_t(s)] : TFieldValue());
        keyed.emplace_back(std::move(k), i);
    }
    const bool custom = OnCompareFieldValues.Callable() || FContainer;
    auto compare = [&](size_t k, const TFieldValue &x, const TFieldValue &y) -> int {
        if (custom) {
            const Variant vx = FieldValueToVariant(x, sortFields[k]->DataType());
            const Variant vy = FieldValueToVariant(y, sortFields[k]->DataType());
            if (OnCompareFieldValues.Callable())
                return OnCompareFieldValues(sortFields[k], vx, vy);
            Integer r = 0;
            if (FContainer->CompareFieldValues(this, sortFields[k], vx, vy, r))
                return r;
        }
        return CompareValues(x, y);
    };
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        for (size_t k = 0; k < slots.size(); ++k) {
            const int c = compare(k, a.first[k], b.first[k]);
            if (c != 0)
                return Orderings.value(qsizetype(k), true) ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<Row> sorted;
    sorted.reserve(FRows.size());
    for (auto &k : keyed)
        sorted.push_back(std::move(FRows[k.second]));
    FRows = std::move(sorted);
    InvalidateIndex();
}

void TFIBCustomDataSet::SortByField(const QString &FieldName, bool Ordering) { DoSortEx({FieldName}, {Ordering}); }

bool TFIBCustomDataSet::LocateFrom(Integer start, Integer step, const QString &KeyFields, const QVariant &KeyValues,
                                   TLocateOptions Options) {
    CheckBrowseMode();
    CheckBiDirectional();
    QStringList names;
    for (const QString &n : KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names << n.trimmed();
    std::vector<TField *> fields;
    for (const QString &n : names)
        fields.push_back(FieldByName(n));
    const QVariantList values = fields.size() == 1 && KeyValues.typeId() != QMetaType::QVariantList
                                    ? QVariantList{KeyValues}
                                    : KeyValues.toList();
    TRecBuf probe;
    for (Integer i = start;; i += step) {
        if (i < 0)
            return false;
        if (i >= Integer(FRows.size()) && !FetchNext())
            return false;
        Fill(i, probe);
        if (!FilterAccepts(probe))
            continue;
        bool match = true;
        for (size_t k = 0; k < fields.size() && match; ++k) {
            const Integer s = fields[k]->Slot();
            const QVariant v = s >= 0 && size_t(s) < probe.Values.size() ? probe.Values[size_t(s)] : QVariant();
            const QVariant key = qsizetype(k) < values.size() ? values[qsizetype(k)] : QVariant();
            const bool vn = !v.isValid() || v.isNull(), kn = !key.isValid() || key.isNull();
            if (vn || kn) {
                match = vn == kn;
                continue;
            }
            if (v.typeId() == QMetaType::QString || key.typeId() == QMetaType::QString) {
                const QString a = v.toString(), b = key.toString();
                const Qt::CaseSensitivity cs =
                    Options.Contains(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
                match = Options.Contains(loPartialKey) ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
            } else {
                match = v.toDouble() == key.toDouble();
            }
        }
        if (match) {
            GotoIndex(i);
            return true;
        }
    }
}

bool TFIBCustomDataSet::Locate(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options) {
    return LocateFrom(0, 1, KeyFields, KeyValues, Options);
}

bool TFIBCustomDataSet::LocateNext(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options) {
    const Integer cur = RecNo();
    return LocateFrom(cur < 1 ? 0 : cur, 1, KeyFields, KeyValues, Options);
}

bool TFIBCustomDataSet::LocatePrior(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options) {
    const Integer cur = RecNo();
    return cur > 1 && LocateFrom(cur - 2, -1, KeyFields, KeyValues, Options);
}

namespace {
const QRegularExpression &FromRe() {
    static const QRegularExpression re(QStringLiteral("\\bFROM\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression &OrderRe() {
    static const QRegularExpression re(QStringLiteral("\\bORDER\\s+BY\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}
} // namespace

QString TFIBCustomDataSet::FieldsClause() const {
    const QString sql = FSelectSQL->Text();
    static const QRegularExpression sel(QStringLiteral("^\\s*SELECT\\b"), QRegularExpression::CaseInsensitiveOption);
    const auto s = sel.match(sql);
    const auto f = FromRe().match(sql);
    if (!s.hasMatch() || !f.hasMatch())
        return QString();
    return sql.mid(s.capturedEnd(), f.capturedStart() - s.capturedEnd()).trimmed();
}

void TFIBCustomDataSet::SetFieldsClause(const QString &v) {
    const QString sql = FSelectSQL->Text();
    static const QRegularExpression sel(QStringLiteral("^\\s*SELECT\\b"), QRegularExpression::CaseInsensitiveOption);
    const auto s = sel.match(sql);
    const auto f = FromRe().match(sql);
    if (!s.hasMatch() || !f.hasMatch())
        return;
    FSelectSQL->SetText(sql.left(s.capturedEnd()) + QLatin1Char(' ') + v + QLatin1Char('\n') +
                        sql.mid(f.capturedStart()));
}

QString TFIBCustomDataSet::OrderClause() const {
    const QString sql = FSelectSQL->Text();
    QRegularExpressionMatch last;
    auto it = OrderRe().globalMatch(sql);
    while (it.hasNext())
        last = it.next();
    return last.hasMatch() ? sql.mid(last.capturedEnd()).trimmed() : QString();
}

void TFIBCustomDataSet::SetOrderClause(const QString &v) {
    const QString sql = FSelectSQL->Text();
    QRegularExpressionMatch last;
    auto it = OrderRe().globalMatch(sql);
    while (it.hasNext())
        last = it.next();
    const QString head = last.hasMatch() ? sql.left(last.capturedStart()).trimmed() : sql.trimmed();
    FSelectSQL->SetText(v.trimmed().isEmpty() ? head : head + QStringLiteral("\nORDER BY ") + v.trimmed());
}

// ---------------------------------------------------------------- cached updates

void TFIBCustomDataSet::SetCachedUpdates(bool v) {
    if (v == FCachedUpdates)
        return;
    if (!v && UpdatesPending())
        CancelUpdates();
    FCachedUpdates = v;
}

bool TFIBCustomDataSet::UpdatesPending() const {
    return std::any_of(FRows.begin(), FRows.end(), [](const Row &r) { return r.State != Status::Unmodified; });
}

void TFIBCustomDataSet::SetParamsFromValues(TFIBQuery *q, const std::vector<TFieldValue> &now,
                                            const std::vector<TFieldValue> &old) {
    TFIBXSQLDA *params = q->Params();
    for (Integer i = 0; i < params->Count(); ++i) {
        TFIBXSQLVAR *p = params->Vars(i);
        QString name = p->Name();
        bool useOld = false;
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            useOld = true;
            name = name.mid(4);
        } else if (name.startsWith(QLatin1String("NEW_"), Qt::CaseInsensitive)) {
            name = name.mid(4);
        }
        TField *f = FindField(name);
        if (!f)
            DatabaseErrorFmt(DBConsts::SFieldNotFound, {name}, Name());
        const std::vector<TFieldValue> &src = useOld ? old : now;
        const Integer slot = f->Slot();
        p->SetValue(ParamValue(p, f, slot >= 0 && size_t(slot) < src.size() ? src[size_t(slot)] : QVariant()));
    }
}

void TFIBCustomDataSet::ApplyUpdToBase(bool CommitAfter) {
    CheckActive();
    CheckBrowseMode();
    bool started = false;
    StartUpdateTransaction(started);
    try {
        for (Row &r : FRows) {
            if (r.State == Status::Unmodified)
                continue;
            const std::vector<TFieldValue> now = DecodeValues(r);
            const std::vector<TFieldValue> old = r.Original ? *r.Original : now;
            TFIBQuery *q = r.State == Status::Inserted  ? FQInsert
                           : r.State == Status::Deleted ? FQDelete
                                                        : FQUpdate;
            const QString text = ModifyText(r.State == Status::Inserted, r.State == Status::Deleted);
            if (q->SQL()->Text() != text)
                q->SQL()->SetText(text);
            q->SetDatabase(FDatabase);
            q->SetTransaction(UpdateTransaction());
            const TUpdateKind kind = r.State == Status::Inserted  ? ukInsert
                                     : r.State == Status::Deleted ? ukDelete
                                                                  : ukModify;
            RunUpdateObjects(kind, true, &now, &old);
            SetParamsFromValues(q, now, old);
            q->ExecQuery();
            RunUpdateObjects(kind, false, &now, &old);
        }
    } catch (...) {
        EndUpdateTransaction(started, false);
        throw;
    }
    TFIBTransaction *tr = UpdateTransaction();
    if (CommitAfter && tr->InTransaction())
        tr == FTransaction ? tr->CommitRetaining() : tr->Commit();
}

void TFIBCustomDataSet::CommitUpdToCach() {
    for (size_t i = FRows.size(); i-- > 0;) {
        Row &r = FRows[i];
        if (r.State == Status::Deleted) {
            FRows.erase(FRows.begin() + qsizetype(i));
            continue;
        }
        r.State = Status::Unmodified;
        r.Original.reset();
    }
    InvalidateIndex();
}

void TFIBCustomDataSet::ApplyUpdates() {
    ApplyUpdToBase(true);
    CommitUpdToCach();
}

void TFIBCustomDataSet::CancelUpdates() {
    if (!Active())
        return;
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    for (size_t i = FRows.size(); i-- > 0;) {
        Row &r = FRows[i];
        switch (r.State) {
        case Status::Inserted:
            FRows.erase(FRows.begin() + qsizetype(i));
            continue;
        case Status::Modified:
        case Status::Deleted:
            if (r.Original) {
                r.Values = std::move(r.Original);
                r.Offset = -1;
            }
            break;
        default:
            break;
        }
        r.State = Status::Unmodified;
        r.Original.reset();
    }
    InvalidateIndex();
    if (FCursor >= Integer(FRows.size()))
        FCursor = Integer(FRows.size()) - 1;
    CursorPosChanged();
    Resync(TResyncMode());
}

// ---------------------------------------------------------------- update objects, files

void TFIBCustomDataSet::AddUpdateObject(TpFIBUpdateObject *u) {
    if (std::find(FUpdateObjects.begin(), FUpdateObjects.end(), u) == FUpdateObjects.end())
        FUpdateObjects.push_back(u);
}

void TFIBCustomDataSet::RemoveUpdateObject(TpFIBUpdateObject *u) {
    FUpdateObjects.erase(std::remove(FUpdateObjects.begin(), FUpdateObjects.end(), u), FUpdateObjects.end());
}

void TFIBCustomDataSet::RunUpdateObjects(TUpdateKind kind, bool before, const std::vector<TFieldValue> *now,
                                         const std::vector<TFieldValue> *old) {
    for (TpFIBUpdateObject *u : FUpdateObjects) {
        if (!u->Active() || u->KindUpdate() != kind || (u->ExecuteOrder() == oeBeforeDefault) != before)
            continue;
        if (!u->Database())
            u->SetDatabase(FDatabase);
        if (!u->Transaction())
            u->SetTransaction(UpdateTransaction());
        if (now)
            SetParamsFromValues(u, *now, old ? *old : *now);
        else
            SetStatementParams(u, *ActiveBuffer(), nullptr);
        u->ExecQuery();
        u->Close();
    }
}

namespace {
constexpr quint32 kFileMagic = 0x51564653; // "QVFS"
constexpr quint32 kFileVersion = 1;
} // namespace

void TFIBCustomDataSet::SaveToFile(const QString &FileName) {
    CheckActive();
    CheckBrowseMode();
    FetchAll();
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, f.errorString()));
    QDataStream out(&f);
    out.setVersion(QDataStream::Qt_6_0);
    out << kFileMagic << kFileVersion << quint32(FieldDefs().Count());
    for (Integer i = 0; i < FieldDefs().Count(); ++i)
        out << FieldDefs().Items(i).Name() << qint32(FieldDefs().Items(i).DataType());
    quint32 n = 0;
    for (const Row &r : FRows)
        if (r.State != Status::Deleted)
            ++n;
    out << n;
    for (const Row &r : FRows) {
        if (r.State == Status::Deleted)
            continue;
        const std::vector<TFieldValue> values = DecodeValues(r);
        for (const TFieldValue &v : values)
            out << v;
    }
    if (out.status() != QDataStream::Ok || !f.flush())
        throw EWriteError(QStringLiteral("Error writing file \"%1\"").arg(FileName));
}

void TFIBCustomDataSet::LoadFromFile(const QString &FileName) {
    CheckActive();
    CheckBrowseMode();
    CheckBiDirectional();
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    QDataStream in(&f);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0, columns = 0;
    in >> magic >> version >> columns;
    if (magic != kFileMagic || version != kFileVersion || columns != quint32(FieldDefs().Count()))
        DatabaseError(QStringLiteral("File \"%1\" does not hold this dataset's records").arg(FileName), Name());
    for (quint32 i = 0; i < columns; ++i) {
        QString name;
        qint32 type = 0;
        in >> name >> type;
        if (name.compare(FieldDefs().Items(Integer(i)).Name(), Qt::CaseInsensitive) != 0)
            DatabaseError(QStringLiteral("File \"%1\" does not hold this dataset's records").arg(FileName), Name());
    }
    quint32 n = 0;
    in >> n;
    std::vector<Row> rows;
    for (quint32 k = 0; k < n && in.status() == QDataStream::Ok; ++k) {
        auto values = std::make_unique<std::vector<TFieldValue>>(columns);
        for (quint32 i = 0; i < columns; ++i)
            in >> (*values)[i];
        rows.push_back(Row{FNextId++, -1, std::move(values), Status::Unmodified, nullptr});
    }
    if (in.status() != QDataStream::Ok)
        throw EReadError(QStringLiteral("Error reading file \"%1\"").arg(FileName));
    // The loaded rows replace the cache; the cursor's remaining rows are not fetched any more.
    FRows = std::move(rows);
    FArena.clear();
    FAllFetched = true;
    InvalidateIndex();
    First();
}
