#pragma once
// The pack's database and transaction components on the client layer.
#include "platform/classes/Classes.h"
#include "platform/classes/StringList.h"
#include "platform/fib/FIBErrors.h"
#include "platform/fib/FbClient.h"

#include <QVariant>
#include <memory>

#include <vector>

class QTimer;
namespace fb {
class Statement;
}

class TFIBDatabase;
class TFIBTransaction;

QV_ENUM(TTransactionAction, TARollback, TARollbackRetaining, TACommit, TACommitRetaining)

QV_EVENT(TEndTrEvent, void(TFIBTransaction *, TTransactionAction, bool),
         "procedure(EndingTR: TFIBTransaction; Action: TTransactionAction; Force: Boolean)")

// Connection parameter lines ("user_name=…").
class TDBParams : public TStringList {
    QV_OBJECT(TDBParams, TStringList)
public:
    TDBParams() = default;
};

// The common parameters of DBParams as properties of their own.
class TConnectParams : public TPersistent {
    QV_OBJECT(TConnectParams, TPersistent)
public:
    explicit TConnectParams(TFIBDatabase *db = nullptr) : FDatabase(db) {}
    QString UserName() const { return Get(QStringLiteral("user_name")); }
    void SetUserName(const QString &v) { Set(QStringLiteral("user_name"), v); }
    QString Password() const { return Get(QStringLiteral("password")); }
    void SetPassword(const QString &v) { Set(QStringLiteral("password"), v); }
    QString RoleName() const { return Get(QStringLiteral("sql_role_name")); }
    void SetRoleName(const QString &v) { Set(QStringLiteral("sql_role_name"), v); }
    QString CharSet() const { return Get(QStringLiteral("lc_ctype")); }
    void SetCharSet(const QString &v) { Set(QStringLiteral("lc_ctype"), v); }

private:
    QString Get(const QString &name) const;
    void Set(const QString &name, const QString &v);
    TFIBDatabase *FDatabase;
};

// Something that uses a database or transaction and must hear when it closes or ends (queries, datasets).
class IFIBClient {
public:
    virtual ~IFIBClient() = default;
    virtual void ClientDatabaseClosing(TFIBDatabase *) {}
    virtual void ClientDatabaseFreeing(TFIBDatabase *) {}
    virtual void ClientTransactionEnding(TFIBTransaction *, bool /*retaining*/) {}
    virtual void ClientTransactionFreeing(TFIBTransaction *) {}
};

class TFIBDatabase : public TComponent {
    QV_OBJECT(TFIBDatabase, TComponent)
public:
    explicit TFIBDatabase(TComponent *AOwner = nullptr);
    ~TFIBDatabase() override;
    void BeforeDestruction() override;

    const QString &DBName() const { return FDBName; }
    void SetDBName(const QString &v);
    TStrings *DBParams() const { return FDBParams.get(); }
    void SetDBParams(TStrings *v) { FDBParams->Assign(v); }
    TConnectParams *ConnectParams() const { return FConnectParams.get(); }
    void SetConnectParams(TConnectParams *) {}
    Integer SQLDialect() const { return FSQLDialect; }
    void SetSQLDialect(Integer v);
    TFIBTransaction *DefaultTransaction() const { return FDefaultTransaction; }
    void SetDefaultTransaction(TFIBTransaction *v);
    TFIBTransaction *DefaultUpdateTransaction() const { return FDefaultUpdateTransaction; }
    void SetDefaultUpdateTransaction(TFIBTransaction *v);
    bool UseLoginPrompt() const { return FUseLoginPrompt; }
    void SetUseLoginPrompt(bool v) { FUseLoginPrompt = v; }

    bool Connected() const { return FAttachment.Connected(); }
    void SetConnected(bool v);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    // Makes a new database file with the parameters and stays connected.
    void CreateDatabase();
    // Removes the database file (connected first).
    void DropDatabase();

    // Runs one statement in the default transaction (started and committed here when it was not running).
    bool Execute(const QString &SQL);
    // Field FieldNo (0-based) of the first row; NULL without rows.
    // With aCacheQuery the prepared statement is kept for the next call with the same text and transaction.
    QVariant QueryValue(const QString &aSQL, Integer FieldNo, TFIBTransaction *aTransaction = nullptr,
                        bool aCacheQuery = false);
    QString QueryValueAsStr(const QString &aSQL, Integer FieldNo);
    Int64 Gen_Id(const QString &GeneratorName, Int64 Step, TFIBTransaction *aTransaction = nullptr);

    // The cancel API of Firebird 2.1 and later.
    bool CanCancelOperationFB21() const { return Connected(); }
    void CancelOperationFB21(TFIBDatabase *ConnectForCancel = nullptr);
    void RaiseCancelOperations();
    void EnableCancelOperations();
    void DisableCancelOperations();

    TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

    // For the other components.
    fb::Attachment &Attachment() { return FAttachment; }
    void CheckConnected() const;
    void AddTransaction(TFIBTransaction *t);
    void RemoveTransaction(TFIBTransaction *t);
    void AddClient(IFIBClient *c);
    void RemoveClient(IFIBClient *c);
    fb::ConnectParams BuildConnectParams() const;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void Loaded() override;

private:
    void ClearQueryCache(TFIBTransaction *tr = nullptr);

    fb::Attachment FAttachment;
    struct CachedQuery {
        TFIBTransaction *Tr;
        QString SQL;
        std::unique_ptr<fb::Statement> St;
    };
    std::vector<CachedQuery> FQueryCache;
    QString FDBName;
    std::unique_ptr<TDBParams> FDBParams;
    std::unique_ptr<TConnectParams> FConnectParams;
    Integer FSQLDialect = 3;
    TFIBTransaction *FDefaultTransaction = nullptr, *FDefaultUpdateTransaction = nullptr;
    bool FUseLoginPrompt = false, FConnectOnLoad = false;
    std::vector<TFIBTransaction *> FTransactions;
    std::vector<IFIBClient *> FClients;
};

class TpFIBDatabase : public TFIBDatabase {
    QV_OBJECT(TpFIBDatabase, TFIBDatabase)
public:
    explicit TpFIBDatabase(TComponent *AOwner = nullptr) : TFIBDatabase(AOwner) {}
};

class TFIBTransaction : public TComponent {
    QV_OBJECT(TFIBTransaction, TComponent)
public:
    explicit TFIBTransaction(TComponent *AOwner = nullptr);
    ~TFIBTransaction() override;
    void BeforeDestruction() override;

    TFIBDatabase *DefaultDatabase() const { return FDefaultDatabase; }
    void SetDefaultDatabase(TFIBDatabase *v);
    TStrings *TRParams() const { return FTRParams.get(); }
    void SetTRParams(TStrings *v) { FTRParams->Assign(v); }
    TTransactionAction TimeoutAction() const { return FTimeoutAction; }
    void SetTimeoutAction(TTransactionAction v) { FTimeoutAction = v; }
    // Milliseconds a started transaction may stay open before TimeoutAction ends it (0: no limit). The timer runs
    // in the application's event loop.
    Cardinal Timeout() const { return FTimeout; }
    void SetTimeout(Cardinal v) { FTimeout = v; }
    bool Active() const { return InTransaction(); }
    void SetActive(bool v);

    bool InTransaction() const { return FTr.Active(); }
    void StartTransaction();
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    void SetSavePoint(const QString &SavePointName);
    void ReleaseSavePoint(const QString &SavePointName);
    void RollBackToSavePoint(const QString &SavePointName);
    // The databases the transaction spans; the default database is the first.
    Integer AddDatabase(TFIBDatabase *Database);
    void RemoveDatabase(Integer Idx);
    Integer DatabaseCount() const { return Integer(FDatabases.size()); }
    TFIBDatabase *Databases(Integer i) const { return FDatabases[size_t(i)]; }
    // Ends the transaction as TimeoutAction says (what the idle timer does).
    void EndByTimeoutAction();

    TNotifyEvent BeforeStartTransaction, AfterStartTransaction;
    TEndTrEvent BeforeEndTransaction, AfterEndTransaction;

    // For queries and datasets.
    fb::Transaction &Handle() { return FTr; }
    void CheckInTransaction() const;
    void AddClient(IFIBClient *c);
    void RemoveClient(IFIBClient *c);
    // The database is going away.
    void DatabaseGone(TFIBDatabase *db);

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void EndTransaction(TTransactionAction action, bool force);

    fb::Transaction FTr;
    TFIBDatabase *FDefaultDatabase = nullptr;
    std::vector<TFIBDatabase *> FDatabases;
    std::unique_ptr<TStringList> FTRParams;
    TTransactionAction FTimeoutAction = TARollback;
    Cardinal FTimeout = 0;
    std::vector<IFIBClient *> FClients;
    std::unique_ptr<QTimer> FTimer;
};

class TpFIBTransaction : public TFIBTransaction {
    QV_OBJECT(TpFIBTransaction, TFIBTransaction)
public:
    explicit TpFIBTransaction(TComponent *AOwner = nullptr) : TFIBTransaction(AOwner) {}
};
