#pragma once
// The pack's dataset: a TDataSet over SelectSQL with generated or given modifying statements and a compact
// record cache fetched on demand.
#include "platform/db/DataLinks.h"
#include "platform/db/DataSet.h"
#include "platform/fib/FIBConditions.h"
#include "platform/fib/FIBQuery.h"

#include <QHash>
#include <memory>
#include <unordered_map>
#include <vector>

class TFIBCustomDataSet;
class TpFIBUpdateObject;
class TDataSetsContainer;

QV_ENUM(TpFIBDsOption, poTrimCharFields, poRefreshAfterPost, poRefreshDeletedRecord, poStartTransaction,
        poAutoFormatFields, poProtectedEdit, poKeepSorting, poAllowChangeSqls, poPersistentSorting, poVisibleRecno,
        poNoForceIsNull, poFetchAll, poFreeHandlesAfterClose)
QV_SET(TpFIBDsOptions, TpFIBDsOption)
QV_ENUM(TpPrepareOption, pfSetRequiredFields, pfSetReadOnlyFields, pfImportDefaultValues, psUseBooleanField,
        psUseGuidField, psSQLINT64ToBCD, psApplyRepositary, psGetOrderInfo, psAskRecordCount,
        psCanEditComputedFields, psSetEmptyStrToNull, psSupportUnicodeBlobs)
QV_SET(TpPrepareOptions, TpPrepareOption)
QV_ENUM(TDetailCondition, dcForceOpen, dcIgnoreMasterClose, dcForceMasterRefresh, dcWaitEndMasterScroll)
QV_SET(TDetailConditions, TDetailCondition)
QV_ENUM(TWhenGetGenID, wgNever, wgOnNewRecord, wgBeforePost)
QV_ENUM(TFIBUpdateAction, uaFail, uaAbort, uaSkip, uaRetry, uaApply, uaApplied)

QV_EVENT(TOnFetchRecord, void(TFIBQuery *, Integer, bool &),
         "procedure(FromQuery: TFIBQuery; RecordNumber: Integer; var StopFetching: Boolean)")
QV_EVENT(TFIBUpdateRecordEvent, void(TDataSet *, TUpdateKind, TFIBUpdateAction &),
         "procedure(DataSet: TDataSet; UpdateKind: TUpdateKind; var UpdateAction: TFIBUpdateAction)")
QV_EVENT(TFIBAfterUpdateRecordEvent, void(TFIBCustomDataSet *, TUpdateKind, bool &),
         "procedure(DataSet: TFIBCustomDataSet; UpdateKind: TUpdateKind; var Resume: Boolean)")
QV_EVENT(TFIBUpdateErrorEvent, void(TDataSet *, EFIBError *, TUpdateKind, TFIBUpdateAction &),
         "procedure(DataSet: TDataSet; E: EFIBError; UpdateKind: TUpdateKind; var UpdateAction: TFIBUpdateAction)")

QV_EVENT(TCompareFieldValues, Integer(TField *, const Variant &, const Variant &),
         "function(Field: TField; const S1, S2: Variant): Integer")

QV_ENUM(TLockStatus, lsSuccess, lsDeadLock, lsNotExist, lsMultiply, lsUnknownError)
QV_EVENT(TLockErrorEvent, void(TDataSet *, TLockStatus, QString &, TDataAction &),
         "procedure(DataSet: TDataSet; LockError: TLockStatus; var ErrorMessage: string; var Action: TDataAction)")
QV_EVENT(TOnApplyDefaultValue, void(TDataSet *, TField *, bool &),
         "procedure(DataSet: TDataSet; Field: TField; var Applied: Boolean)")
QV_EVENT(TOnGetSQLTextProc, void(TFIBCustomDataSet *, QString &),
         "procedure(DataSet: TFIBCustomDataSet; var SQLText: string)")

// The pack's field classes: the standard ones under the pack's names.
#define QV_FIB_FIELD(Name, Base)                                                                                     \
    class Name : public Base {                                                                                       \
        QV_OBJECT(Name, Base)                                                                                        \
    public:                                                                                                          \
        explicit Name(TComponent *AOwner = nullptr) : Base(AOwner) {}                                                \
    };
QV_FIB_FIELD(TFIBStringField, TStringField)
QV_FIB_FIELD(TFIBWideStringField, TWideStringField)
QV_FIB_FIELD(TFIBGuidField, TGuidField)
QV_FIB_FIELD(TFIBSmallIntField, TSmallintField)
QV_FIB_FIELD(TFIBIntegerField, TIntegerField)
QV_FIB_FIELD(TFIBLargeIntField, TLargeintField)
QV_FIB_FIELD(TFIBFloatField, TFloatField)
QV_FIB_FIELD(TFIBBCDField, TBCDField)
QV_FIB_FIELD(TFIBBooleanField, TBooleanField)
QV_FIB_FIELD(TFIBDateField, TDateField)
QV_FIB_FIELD(TFIBTimeField, TTimeField)
QV_FIB_FIELD(TFIBDateTimeField, TDateTimeField)
QV_FIB_FIELD(TFIBBlobField, TBlobField)
QV_FIB_FIELD(TFIBMemoField, TMemoField)
QV_FIB_FIELD(TFIBArrayField, TArrayField)
#undef QV_FIB_FIELD

// Generator-filled keys and the table the generated statements change.
class TAutoUpdateOptions : public TPersistent {
    QV_OBJECT(TAutoUpdateOptions, TPersistent)
public:
    TAutoUpdateOptions() = default;
    const QString &UpdateTableName() const { return FUpdateTableName; }
    void SetUpdateTableName(const QString &v) { FUpdateTableName = v; }
    const QString &KeyFields() const { return FKeyFields; }
    void SetKeyFields(const QString &v) { FKeyFields = v; }
    const QString &GeneratorName() const { return FGeneratorName; }
    void SetGeneratorName(const QString &v) { FGeneratorName = v; }
    Integer GeneratorStep() const { return FGeneratorStep; }
    void SetGeneratorStep(Integer v) { FGeneratorStep = v; }
    TWhenGetGenID WhenGetGenID() const { return FWhenGetGenID; }
    void SetWhenGetGenID(TWhenGetGenID v) { FWhenGetGenID = v; }
    bool AutoReWriteSqls() const { return FAutoReWriteSqls; }
    void SetAutoReWriteSqls(bool v) { FAutoReWriteSqls = v; }
    bool CanChangeSQLs() const { return FCanChangeSQLs; }
    void SetCanChangeSQLs(bool v) { FCanChangeSQLs = v; }
    bool UpdateOnlyModifiedFields() const { return FUpdateOnlyModifiedFields; }
    void SetUpdateOnlyModifiedFields(bool v) { FUpdateOnlyModifiedFields = v; }

private:
    QString FUpdateTableName, FKeyFields, FGeneratorName;
    Integer FGeneratorStep = 1;
    TWhenGetGenID FWhenGetGenID = wgNever;
    bool FAutoReWriteSqls = false, FCanChangeSQLs = false, FUpdateOnlyModifiedFields = false;
};

class TFIBCustomDataSet : public TDataSet, public IFIBClient {
    QV_OBJECT(TFIBCustomDataSet, TDataSet)
public:
    explicit TFIBCustomDataSet(TComponent *AOwner = nullptr);
    ~TFIBCustomDataSet() override;

    TFIBDatabase *Database() const { return FDatabase; }
    void SetDatabase(TFIBDatabase *v);
    TFIBTransaction *Transaction() const { return FTransaction; }
    void SetTransaction(TFIBTransaction *v);
    TFIBTransaction *UpdateTransaction() const { return FUpdateTransaction ? FUpdateTransaction : FTransaction; }
    void SetUpdateTransaction(TFIBTransaction *v);
    // Only one set on purpose is stored: the fallback to Transaction is not a value of its own.
    bool IsUpdateTransactionStored() const { return FUpdateTransaction != nullptr; }
    TStrings *SelectSQL() const { return FSelectSQL.get(); }
    void SetSelectSQL(TStrings *v) { FSelectSQL->Assign(v); }
    TStrings *InsertSQL() const { return FInsertSQL.get(); }
    void SetInsertSQL(TStrings *v) { FInsertSQL->Assign(v); }
    TStrings *UpdateSQL() const { return FUpdateSQL.get(); }
    void SetUpdateSQL(TStrings *v) { FUpdateSQL->Assign(v); }
    TStrings *DeleteSQL() const { return FDeleteSQL.get(); }
    void SetDeleteSQL(TStrings *v) { FDeleteSQL->Assign(v); }
    TStrings *RefreshSQL() const { return FRefreshSQL.get(); }
    void SetRefreshSQL(TStrings *v) { FRefreshSQL->Assign(v); }
    TpFIBDsOptions Options() const { return FOptions; }
    void SetOptions(TpFIBDsOptions v) { FOptions = v; }
    TpPrepareOptions PrepareOptions() const { return FPrepareOptions; }
    void SetPrepareOptions(TpPrepareOptions v) { FPrepareOptions = v; }
    TAutoUpdateOptions *AutoUpdateOptions() const { return FAutoUpdateOptions.get(); }
    void SetAutoUpdateOptions(TAutoUpdateOptions *v) { (void)v; }
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool v) { FAutoCommit = v; }
    bool UniDirectional() const { return IsUnidirectional(); }
    void SetUniDirectional(bool v);
    TDataSource *DataSource() const { return FMasterLink->DataSource(); }
    void SetDataSource(TDataSource *v);
    // The container that hears this dataset's events as well.
    TDataSetsContainer *Container() const { return FContainer; }
    void SetContainer(TDataSetsContainer *v);
    TDetailConditions DetailConditions() const { return FDetailConditions; }
    void SetDetailConditions(TDetailConditions v) { FDetailConditions = v; }

    TConditions *Conditions() const { return FConditions.get(); }
    void SetConditions(TStrings *v) { FConditions->Assign(v); }
    TFormatFields *DefaultFormats() const { return FDefaultFormats.get(); }
    void SetDefaultFormats(TFormatFields *) {}
    TSQLs *SQLs() const { return FSQLs.get(); }
    void SetSQLs(TSQLs *) {}

    // The statements; created with the dataset.
    TFIBQuery *QSelect() const { return FQSelect; }
    TFIBQuery *QInsert() const { return FQInsert; }
    TFIBQuery *QUpdate() const { return FQUpdate; }
    TFIBQuery *QDelete() const { return FQDelete; }
    TFIBQuery *QRefresh() const { return FQRefresh; }

    void Prepare();
    // The field definitions of the select read from the prepared statement, without opening (an open dataset keeps
    // its own); raises as Prepare does when the database cannot describe it.
    void UpdateFieldDefs();
    TFIBXSQLDA *Params();
    TFIBXSQLVAR *ParamByName(const QString &ParamName);
    TFIBXSQLVAR *PN(const QString &ParamName) { return ParamByName(ParamName); }
    TField *FN(const QString &FieldName) const { return FieldByName(FieldName); }
    TField *FieldByFieldNo(Integer FieldNo) const;

    Integer RecordCount() const override;
    Integer RecNo() const override;
    void SetRecNo(Integer Value) override;
    bool IsSequenced() const override { return !IsUnidirectional(); }
    bool BookmarkValid(const TBookmark &Value) const override;
    Integer CompareBookmarks(const TBookmark &A, const TBookmark &B) const override;
    // Fetches every remaining row of the cursor.
    void FetchAll();
    Integer RecordCountFromSrv();

    // Re-reads the current record from the server (RefreshSQL); FullRefresh runs the select again.
    void Refresh();
    void FullRefresh();
    void RefreshClientFields(bool ForceCalc = true);
    // Client-side sorting of the fetched rows.
    void SortByField(const QString &FieldName, bool Ordering = true);
    void DoSortEx(const QStringList &Fields, const QList<bool> &Orderings);
    bool Locate(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options) override;
    bool LocateNext(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options);
    bool LocatePrior(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options);
    // The text between SELECT and FROM, and after ORDER BY, of SelectSQL.
    QString FieldsClause() const;
    void SetFieldsClause(const QString &v);
    QString OrderClause() const;
    void SetOrderClause(const QString &v);
    // Cached updates: with CachedUpdates on, Post and Delete change only the fetched rows until ApplyUpdates
    // (ApplyUpdToBase sends the changes, CommitUpdToCach forgets that they were changes).
    bool CachedUpdates() const { return FCachedUpdates; }
    void SetCachedUpdates(bool v);
    bool UpdatesPending() const;
    void ApplyUpdates();
    void ApplyUpdToBase(bool CommitAfter = true);
    void CommitUpdToCach();
    void CancelUpdates();

    // Update objects run with the dataset's own statements (registered by their DataSet property).
    void AddUpdateObject(TpFIBUpdateObject *u);
    void RemoveUpdateObject(TpFIBUpdateObject *u);

    // The fetched rows (fetching all first) to a file of ours, and back into an open dataset's cache.
    void SaveToFile(const QString &FileName);
    void LoadFromFile(const QString &FileName);

    // Bytes the cache holds for its rows (the benchmark's memory figure).
    qint64 CacheBytes() const;

    // Before and after each row is fetched from the server (StopFetching ends fetching for now).
    TOnFetchRecord BeforeFetchRecord, AfterFetchRecord;
    // Instead of the record's own statement (uaApply runs it, uaApplied/uaSkip do not, uaFail/uaAbort stop).
    TFIBUpdateRecordEvent OnUpdateRecord;
    TFIBAfterUpdateRecordEvent AfterUpdateRecord;
    // poProtectedEdit could not lock the record: daRetry tries again, daAbort aborts silently, daFail raises
    // ErrorMessage.
    TLockErrorEvent OnLockError;
    // pfImportDefaultValues: before a new record gets a column's default; Applied true keeps what the handler set.
    TOnApplyDefaultValue OnApplyDefaultValue;
    // psAskRecordCount: the counting statement, which the handler may replace.
    TOnGetSQLTextProc OnAskRecordCount;
    // A row could not be fetched: daRetry fetches again, daAbort aborts silently, daFail raises.
    TDataSetErrorEvent OnGetRecordError;
    // Around the update transaction, when the dataset starts or ends it itself.
    TNotifyEvent BeforeStartUpdateTransaction, AfterStartUpdateTransaction;
    TEndTrEvent BeforeEndUpdateTransaction, AfterEndUpdateTransaction;
    // When the controls go off (the first DisableControls) and on again (the last EnableControls).
    TNotifyEvent OnDisableControls, OnEnableControls;
    // Once scrolling rests for WaitEndMasterInterval ms (at once without an event loop).
    TNotifyEvent OnEndScroll;
    void DisableControls() override;
    void EnableControls() override;
    // dcWaitEndMasterScroll: how long the master must rest before this detail reopens (ms).
    Integer WaitEndMasterInterval() const { return FWaitEndMasterInterval; }
    void SetWaitEndMasterInterval(Integer v) { FWaitEndMasterInterval = v; }
    // A failed statement: uaRetry runs it again, uaSkip/uaApplied go on, uaAbort aborts silently, uaFail raises.
    TFIBUpdateErrorEvent OnUpdateError;
    // Orders two values of a field when the rows are sorted; unassigned, the container's handler, else the values'
    // own order.
    TCompareFieldValues OnCompareFieldValues;
    TNotifyEvent DatabaseDisconnecting, DatabaseDisconnected, DatabaseFree, TransactionEnding, TransactionEnded,
        TransactionFree, BeforeStartTransaction, AfterStartTransaction;

    // IFIBClient
    void ClientDatabaseClosing(TFIBDatabase *) override;
    void ClientDatabaseFreeing(TFIBDatabase *db) override;
    void ClientTransactionEnding(TFIBTransaction *tr, bool retaining) override;
    void ClientTransactionFreeing(TFIBTransaction *tr) override;

    // Called by the master link.
    void MasterChanged();

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return FCursorOpen; }
    void InternalInitFieldDefs() override;
    TGetResult GetRecord(TRecBuf &Buffer, TGetMode GetMode, bool DoCheck) override;
    void InternalFirst() override { FCursor = -1; }
    void InternalLast() override;
    void InternalSetToRecord(const TRecBuf &Buffer) override;
    void InternalGotoBookmark(const TBookmark &Bookmark) override;
    void InternalPost() override;
    void InternalDelete() override;
    void DoOnNewRecord() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void OpenCursorComplete() override;
    TClass FieldClassFor(TFieldType t) const override;
    void Fire(TDataSetNotifyEvent TDataSet::*Event) override;
    void FireError(TDataSetErrorEvent TDataSet::*Event, EDatabaseError *E, TDataAction &Action) override;
    void InternalEdit() override;

private:
    struct Column {
        short type, scale, subType, len;
        bool trim, guid;
    };
    enum class Status { Unmodified, Modified, Inserted, Deleted };
    struct Row {
        qint64 Id;
        qint64 Offset;                               // into the arena, -1 when Values holds the row
        std::unique_ptr<std::vector<TFieldValue>> Values; // rows written by Post
        Status State = Status::Unmodified;
        std::unique_ptr<std::vector<TFieldValue>> Original; // the row as fetched, while a change is cached
    };
    bool FetchNext();
    void EncodeCurrent();
    void Decode(const Row &r, TRecBuf &Buffer) const;
    std::vector<TFieldValue> DecodeValues(const Row &r) const;
    static const char *DecodeColumn(const Column &c, const char *p, int cs, TFieldValue &out);
    void DecodeStatementRow(TRecBuf &Buffer) const;
    Integer IndexOfId(qint64 id) const;
    static TBookmark MakeBookmark(qint64 id);
    static qint64 BookmarkId(const TBookmark &b);
    void Fill(Integer index, TRecBuf &Buffer);
    void EnsureModifySql();
    void SetStatementParams(TFIBQuery *q, const TRecBuf &newValues, const TRecBuf *oldValues);
    void SetParamsFromValues(TFIBQuery *q, const std::vector<TFieldValue> &now, const std::vector<TFieldValue> &old);
    QString ModifyText(bool inserting, bool deleting);
    void ExecModify(TFIBQuery *q, const TRecBuf &buf, const TRecBuf *old);
    void CheckRowFound(TFIBQuery *q, bool deleting);
    static bool IsPlainInsert(const QString &Text);
    // False when the record is no longer there.
    bool RefreshRow(Integer index, const TRecBuf &keys);
    // What the schema says of the update table's columns (read once per open).
    struct ColumnInfo {
        QString Domain, Default;
        bool Computed = false;
    };
    // Null for an expression or an unknown column.
    const ColumnInfo *ColumnInfoOf(const QString &Relation, const QString &Column);
    QVariant ParamValue(TFIBXSQLVAR *p, const TField *f, QVariant v) const;
    void ApplyFieldOptions();
    void ApplyDefaultValues();
    TLockStatus LockRecord(QString &message);
    void SortRows();
    void ReadOrderInfo();
    void KeepGeneratedSql(TStringList *Target, const QString &Text);
    void KeepSorted();
    void DetailChanged();
    void ReopenForMaster();
    // Runs exec with OnUpdateRecord, OnUpdateError and AfterUpdateRecord around it.
    template <class F> void UpdateWithEvents(TUpdateKind kind, F exec);
    void RunUpdateObjects(TUpdateKind kind, bool before, const std::vector<TFieldValue> *now,
                          const std::vector<TFieldValue> *old);
    void StartUpdateTransaction(bool &started);
    void EndUpdateTransaction(bool started, bool ok);
    void AssignMasterParams();
    bool LocateFrom(Integer start, Integer step, const QString &KeyFields, const QVariant &KeyValues,
                    TLocateOptions Options);
    void GotoIndex(Integer index);
    void InvalidateIndex() { FIndexValid = false; }

    QHash<QString, QHash<QString, ColumnInfo>> FColumnInfo; // by relation, then column
    Integer FServerDelta = 0;
    bool FRefreshingMaster = false;
    std::vector<std::pair<TStringList *, QString>> FWrittenSqls; // statements AutoReWriteSqls wrote
    QStringList FSortFields;
    QList<bool> FSortOrders;
    mutable Integer FServerCount = -1;
    Integer FWaitEndMasterInterval = 300;
    std::unique_ptr<class QTimer> FMasterTimer, FEndScrollTimer;
    TFIBDatabase *FDatabase = nullptr;
    TDataSetsContainer *FContainer = nullptr;
    TFIBTransaction *FTransaction = nullptr, *FUpdateTransaction = nullptr;
    std::unique_ptr<TStringList> FSelectSQL, FInsertSQL, FUpdateSQL, FDeleteSQL, FRefreshSQL;
    TFIBQuery *FQSelect, *FQInsert, *FQUpdate, *FQDelete, *FQRefresh;
    TpFIBDsOptions FOptions{poTrimCharFields, poRefreshAfterPost, poStartTransaction, poAutoFormatFields};
    TpPrepareOptions FPrepareOptions;
    std::unique_ptr<TAutoUpdateOptions> FAutoUpdateOptions;
    bool FAutoCommit = false, FCachedUpdates = false, FStopFetching = false;
    TDetailConditions FDetailConditions;
    std::unique_ptr<TDataLink> FMasterLink;
    std::unique_ptr<TConditions> FConditions;
    std::unique_ptr<TFormatFields> FDefaultFormats;
    std::unique_ptr<TSQLs> FSQLs;
    std::vector<TpFIBUpdateObject *> FUpdateObjects;

    std::vector<Column> FColumns;
    std::vector<char> FArena;
    std::vector<Row> FRows;
    qint64 FNextId = 1;
    Integer FCursor = -1;
    bool FCursorOpen = false, FAllFetched = false, FStartedTransaction = false;
    bool FUniRowValid = false; // the statement holds the current row of a unidirectional dataset
    mutable std::unordered_map<qint64, Integer> FIndex;
    mutable bool FIndexValid = false;
    QString FTable;
    QStringList FKeys, FTableFields;
};

class TFIBDataSet : public TFIBCustomDataSet {
    QV_OBJECT(TFIBDataSet, TFIBCustomDataSet)
public:
    explicit TFIBDataSet(TComponent *AOwner = nullptr) : TFIBCustomDataSet(AOwner) {}
};

class TpFIBDataSet : public TFIBDataSet {
    QV_OBJECT(TpFIBDataSet, TFIBDataSet)
public:
    explicit TpFIBDataSet(TComponent *AOwner = nullptr) : TFIBDataSet(AOwner) {}
};
