/*
 * Opens Firebird connections and runs transactions on them, with databases and transactions
 * keeping raw pointers to each other that have to be dropped in step. A database builds its
 * attachment from the parameter lines and the dialect; a transaction spans one or more databases
 * and lends its handle to statements. The databases must be open before StartTransaction, which
 * checks them first. Closing runs the other way: clients are told, cached statements freed,
 * running transactions rolled back, and then the attachment is detached. Clients register on
 * either side and are called back before things close, end or are destroyed.
 */
#include "platform/fib/FIBDatabase.h"

#include "platform/fib/FIBQuery.h"
#include "platform/fib/FIBSQLMonitor.h"
#include "platform/fib/FbStatement.h"
#include "platform/fib/FbText.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

QV_UNIT(FIBDatabase)

namespace {

// Runs fn inside tr, starting and committing it when it was not running (rolling back on an error).
template <class F> auto InTransaction(TFIBTransaction *tr, F fn) {
    // Whoever started the transaction ends it. One that was already running is left open after fn,
    // so the work joins the caller's and is kept or lost with it.
    const bool started = !tr->InTransaction();
    if (started)
        tr->StartTransaction();
    try {
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            if (started)
                tr->Commit();
        } else {
            // The result is held until the commit is through, so a failing commit throws instead
            // of handing out a value.
            auto r = fn();
            if (started)
                tr->Commit();
            return r;
        }
    } catch (...) {
        // The state is asked again because fn or the failed commit may have ended the transaction.
        // An error of the rollback is dropped so the first error reaches the caller.
        if (started && tr->InTransaction())
            try {
                tr->Rollback();
            } catch (...) {
            }
        throw;
    }
}

} // namespace

// ---------------------------------------------------------------- TDBParams, TConnectParams

QV_CLASS_IMPL(TDBParams)

QV_PUBLISHED(TConnectParams) {
    // The values live as lines in DBParams under other names: RoleName is the line sql_role_name,
    // CharSet is lc_ctype.
    P.Str("UserName", &TConnectParams::UserName, &TConnectParams::SetUserName);
    P.Str("Password", &TConnectParams::Password, &TConnectParams::SetPassword);
    P.Str("RoleName", &TConnectParams::RoleName, &TConnectParams::SetRoleName);
    P.Str("CharSet", &TConnectParams::CharSet, &TConnectParams::SetCharSet);
}

// Searches the lines on each read instead of keeping a copy, so edits made directly in DBParams
// show at once. The first line whose trimmed name matches in any letter case wins; a missing line
// reads as an empty string.
QString TConnectParams::Get(const QString &name) const {
    if (!FDatabase)
        return QString();
    TStrings *p = FDatabase->DBParams();
    for (Integer i = 0; i < p->Count(); ++i)
        if (p->Names(i).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return p->ValueFromIndex(i);
    return QString();
}

// Rewrites the first matching line in place, so the order of the list is kept. Setting lc_ctype to
// UTF8 over the line "LC_CTYPE =WIN1251" leaves "lc_ctype=UTF8" at the same index.
void TConnectParams::Set(const QString &name, const QString &v) {
    if (!FDatabase)
        return;
    TStrings *p = FDatabase->DBParams();
    for (Integer i = 0; i < p->Count(); ++i)
        if (p->Names(i).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            // An empty value means the parameter is not given, so its line goes away rather than
            // staying as "name=".
            if (v.isEmpty())
                p->Delete(i);
            else
                p->Put(i, name + QLatin1Char('=') + v);
            return;
        }
    if (!v.isEmpty())
        p->Add(name + QLatin1Char('=') + v);
}

// ---------------------------------------------------------------- TFIBDatabase

QV_PUBLISHED(TFIBDatabase) {
    P.Bool("Connected", &TFIBDatabase::Connected, &TFIBDatabase::SetConnected, false);
    P.Str("DBName", &TFIBDatabase::DBName, &TFIBDatabase::SetDBName);
    P.Object("DBParams", &TFIBDatabase::DBParams, &TFIBDatabase::SetDBParams);
    // Not stored, since the same values are already written with DBParams.
    P.Object("ConnectParams", &TFIBDatabase::ConnectParams, &TFIBDatabase::SetConnectParams).Stored(false);
    P.Object("DefaultTransaction", &TFIBDatabase::DefaultTransaction, &TFIBDatabase::SetDefaultTransaction);
    P.Object("DefaultUpdateTransaction", &TFIBDatabase::DefaultUpdateTransaction,
             &TFIBDatabase::SetDefaultUpdateTransaction);
    // The default of 3 given here has to agree with the initial value of FSQLDialect.
    P.Int("SQLDialect", &TFIBDatabase::SQLDialect, &TFIBDatabase::SetSQLDialect, 3);
    P.Bool("UseLoginPrompt", &TFIBDatabase::UseLoginPrompt, &TFIBDatabase::SetUseLoginPrompt, false);
    P.Event("AfterConnect", &TFIBDatabase::AfterConnect);
    P.Event("AfterDisconnect", &TFIBDatabase::AfterDisconnect);
    P.Event("BeforeConnect", &TFIBDatabase::BeforeConnect);
    P.Event("BeforeDisconnect", &TFIBDatabase::BeforeDisconnect);
}

TFIBDatabase::TFIBDatabase(TComponent *AOwner)
    : TComponent(AOwner), FDBParams(std::make_unique<TDBParams>()),
      FConnectParams(std::make_unique<TConnectParams>(this)) {}

TFIBDatabase::~TFIBDatabase() {
    // Transactions let go of this attachment here, in the destructor body, while the member
    // FAttachment still exists.
    std::vector<TFIBTransaction *> trs = FTransactions;
    for (TFIBTransaction *t : trs)
        t->DatabaseGone(this);
    // A copy is walked because a client may answer by calling RemoveClient, which changes
    // FClients.
    std::vector<IFIBClient *> clients = FClients;
    for (IFIBClient *c : clients)
        c->ClientDatabaseFreeing(this);
}

// Closes while the object is still whole, so event handlers and clients can still use it. Errors
// are swallowed because the destruction goes on in any case.
void TFIBDatabase::BeforeDestruction() {
    try {
        SetConnected(false);
    } catch (...) {
    }
    TComponent::BeforeDestruction();
}

// Connects only now, when all properties have been read: Connected may be streamed ahead of DBName
// or the parameters it needs.
void TFIBDatabase::Loaded() {
    TComponent::Loaded();
    if (FConnectOnLoad)
        SetConnected(true);
}

// Needed besides RemoveTransaction: a default transaction may belong to another database, which
// alone would hear its removal. Without this the pointer would dangle.
void TFIBDatabase::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FDefaultTransaction)
        FDefaultTransaction = nullptr;
    if (AComponent == FDefaultUpdateTransaction)
        FDefaultUpdateTransaction = nullptr;
}

void TFIBDatabase::SetDBName(const QString &v) {
    if (v == FDBName)
        return;
    // Closed before the name changes, so the closing handlers and the disconnect trace still see
    // the old name. The database is not opened again under the new one.
    if (Connected())
        Close();
    FDBName = v;
}

// Accepts 1 to 3. The value is read by BuildConnectParams when a connection is made, so changing
// it does not reopen a running one.
void TFIBDatabase::SetSQLDialect(Integer v) {
    if (v < 1 || v > 3)
        throw EFIBError(QStringLiteral("Invalid SQL dialect %1").arg(v));
    FSQLDialect = v;
}

// Asks for a free notification so Notification can clear the pointer when v is destroyed. A null v
// just unsets the default.
void TFIBDatabase::SetDefaultTransaction(TFIBTransaction *v) {
    if (v == FDefaultTransaction)
        return;
    if (FDefaultTransaction)
        FDefaultTransaction->RemoveFreeNotification(this);
    FDefaultTransaction = v;
    if (v) {
        v->FreeNotification(this);
        // Only a transaction without a database is bound to this one; a transaction that already
        // has a default database keeps it.
        if (!v->DefaultDatabase())
            v->SetDefaultDatabase(this);
    }
}

// Follows the same rules as SetDefaultTransaction, including the adoption of a transaction that
// has no database yet.
void TFIBDatabase::SetDefaultUpdateTransaction(TFIBTransaction *v) {
    if (v == FDefaultUpdateTransaction)
        return;
    if (FDefaultUpdateTransaction)
        FDefaultUpdateTransaction->RemoveFreeNotification(this);
    FDefaultUpdateTransaction = v;
    if (v) {
        v->FreeNotification(this);
        if (!v->DefaultDatabase())
            v->SetDefaultDatabase(this);
    }
}

fb::ConnectParams TFIBDatabase::BuildConnectParams() const {
    fb::ConnectParams p = fb::ParseDBParams(FDBParams->ToStringList());
    // Set after parsing, so the SQLDialect property wins over whatever the lines produced.
    p.sqlDialect = FSQLDialect;
    return p;
}

void TFIBDatabase::CheckConnected() const {
    if (!Connected())
        DatabaseError(QString::fromUtf8(DBConsts::SDatabaseClosed), Name());
}

// While the component is being streamed this only notes the wish for Loaded. Later, asking for the
// state it already has does nothing and fires no events.
void TFIBDatabase::SetConnected(bool v) {
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
        FConnectOnLoad = v;
        return;
    }
    if (v == Connected())
        return;
    if (v) {
        if (FDBName.trimmed().isEmpty())
            DatabaseError(QStringLiteral("Database name is missing"), Name());
        BeforeConnect(this);
        // Built after BeforeConnect, so parameters changed by its handler still count for this
        // connection.
        const fb::ConnectParams params = BuildConnectParams();
        FAttachment.Attach(FDBName, params);
        // The database and the user only: the password stays out of every trace.
        if (FIBTraceWanted(tfConnect))
            FIBTrace(tfConnect, QStringLiteral("[%1] Connect: %2, user %3").arg(Name(), FDBName, params.userName));
        // Reached only when Attach did not throw, so handlers can rely on an open connection.
        AfterConnect(this);
        return;
    }
    BeforeDisconnect(this);
    // Clients hear of the closing first, while the attachment and their transactions still work
    // and cursors can be closed. The copy allows them to unregister during the loop.
    std::vector<IFIBClient *> clients = FClients;
    for (IFIBClient *c : clients)
        c->ClientDatabaseClosing(this);
    // Cached statements belong to the attachment and to a transaction handle, so they are freed
    // before either one ends.
    ClearQueryCache();
    // Work still open is not committed behind the user's back.
    for (TFIBTransaction *t : FTransactions)
        if (t->InTransaction())
            t->Rollback();
    // Comes after the rollbacks, since Firebird refuses to detach while transactions are open on
    // the attachment.
    FAttachment.Detach();
    if (FIBTraceWanted(tfConnect))
        FIBTrace(tfConnect, QStringLiteral("[%1] Disconnect: %2").arg(Name(), FDBName));
    AfterDisconnect(this);
}

// Goes to the attachment directly and not through SetConnected, so BeforeConnect does not fire,
// while AfterConnect does.
void TFIBDatabase::CreateDatabase() {
    if (Connected())
        Close();
    FAttachment.Create(FDBName, BuildConnectParams());
    AfterConnect(this);
}

// Dropping works on a live attachment, hence the Open. The steps are those of closing, but
// BeforeDisconnect and AfterDisconnect are not fired.
void TFIBDatabase::DropDatabase() {
    if (!Connected())
        Open();
    std::vector<IFIBClient *> clients = FClients;
    for (IFIBClient *c : clients)
        c->ClientDatabaseClosing(this);
    for (TFIBTransaction *t : FTransactions)
        if (t->InTransaction())
            t->Rollback();
    ClearQueryCache();
    FAttachment.Drop();
}

// The result is always true; a failure is reported by an exception.
bool TFIBDatabase::Execute(const QString &SQL) {
    const TFIBErrorSender sender(this);
    CheckConnected();
    if (!FDefaultTransaction)
        DatabaseError(QStringLiteral("Transaction is not assigned"), Name());
    // The statement is local to the function passed in, so it is gone before InTransaction
    // commits.
    InTransaction(FDefaultTransaction, [&] {
        fb::Statement st(FAttachment, FDefaultTransaction->Handle());
        st.Prepare(SQL);
        st.Execute();
        st.Close();
    });
    return true;
}

QVariant TFIBDatabase::QueryValue(const QString &aSQL, Integer FieldNo, TFIBTransaction *aTransaction,
                                  bool aCacheQuery) {
    const TFIBErrorSender sender(this);
    CheckConnected();
    // The caller's transaction goes first, the default one is the fallback, and having neither is
    // an error.
    TFIBTransaction *tr = aTransaction ? aTransaction : FDefaultTransaction;
    if (!tr)
        DatabaseError(QStringLiteral("Transaction is not assigned"), Name());
    return InTransaction(tr, [&]() -> QVariant {
        std::unique_ptr<fb::Statement> own;
        fb::Statement *st = nullptr;
        if (aCacheQuery) {
            // An entry matches on the same transaction object and exactly the same text; a
            // difference in blanks or letter case prepares a new statement.
            for (CachedQuery &c : FQueryCache)
                if (c.Tr == tr && c.SQL == aSQL)
                    st = c.St.get();
            if (!st) {
                auto fresh = std::make_unique<fb::Statement>(FAttachment, tr->Handle());
                // Prepared before it enters the cache, so a statement that fails to prepare leaves
                // no entry behind.
                fresh->Prepare(aSQL);
                st = fresh.get();
                // Only the owning pointer moves, so st keeps pointing at the same statement, also
                // when the vector grows later.
                FQueryCache.push_back({tr, aSQL, std::move(fresh)});
            }
        } else {
            own = std::make_unique<fb::Statement>(FAttachment, tr->Handle());
            own->Prepare(aSQL);
            st = own.get();
        }
        st->Execute();
        QVariant v;
        // A select delivers its row through Fetch. Other statements, such as a procedure call with
        // output values, have their fields filled by Execute, so having fields counts as having a
        // row.
        const bool row = st->Type() == fb::StatementType::Select ? st->Fetch() : st->Fields().Count() > 0;
        if (row) {
            // Checked only when there is a row: an empty result gives an invalid variant whatever
            // FieldNo is. The statement is closed before the error so a cached one is not left
            // open for the next call.
            if (FieldNo < 0 || FieldNo >= st->Fields().Count()) {
                st->Close();
                DatabaseError(QStringLiteral("Field index %1 out of range").arg(FieldNo), Name());
            }
            v = FIBVariantOf(st->Fields()[FieldNo]);
        }
        // Closed after the value has been taken. A cached statement stays in FQueryCache and is
        // executed again without another Prepare.
        st->Close();
        return v;
    });
}

// A null tr empties the whole cache, as closing the database needs; otherwise only the statements
// of that transaction go.
void TFIBDatabase::ClearQueryCache(TFIBTransaction *tr) {
    std::erase_if(FQueryCache, [tr](const CachedQuery &c) { return !tr || c.Tr == tr; });
}

// A query without rows gives an empty string, so the caller cannot tell it from an empty field.
QString TFIBDatabase::QueryValueAsStr(const QString &aSQL, Integer FieldNo) {
    const QVariant v = QueryValue(aSQL, FieldNo);
    return v.isValid() ? v.toString() : QString();
}

// RDB$DATABASE holds one row, so the generator moves once per call: at 41, a Step of 1 returns 42,
// and a Step of 0 reads the value without moving it. Generators stand outside transaction control,
// so a rollback does not give a number back. Both markers are filled by one arg call, so a percent
// sign in the name is not taken for a marker.
Int64 TFIBDatabase::Gen_Id(const QString &GeneratorName, Int64 Step, TFIBTransaction *aTransaction) {
    // The generator is an identifier and the step a number, never text from outside.
    const QVariant v =
        QueryValue(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE")
                       .arg(fb::QuoteIdentifier(fb::NormalizeIdentifier(GeneratorName)), QString::number(static_cast<qlonglong>(Step))),
                   0, aTransaction);
    return v.toLongLong();
}

// The argument is ignored; this does the same as RaiseCancelOperations on this database's own
// attachment.
void TFIBDatabase::CancelOperationFB21(TFIBDatabase *) { FAttachment.CancelOperation(fb_cancel_raise); }
void TFIBDatabase::RaiseCancelOperations() { FAttachment.CancelOperation(fb_cancel_raise); }
void TFIBDatabase::EnableCancelOperations() { FAttachment.CancelOperation(fb_cancel_enable); }
void TFIBDatabase::DisableCancelOperations() { FAttachment.CancelOperation(fb_cancel_disable); }

void TFIBDatabase::AddTransaction(TFIBTransaction *t) {
    if (std::find(FTransactions.begin(), FTransactions.end(), t) == FTransactions.end())
        FTransactions.push_back(t);
}

void TFIBDatabase::RemoveTransaction(TFIBTransaction *t) {
    // Statements prepared on t must go before its handle does; the destructor of the transaction
    // relies on this call.
    ClearQueryCache(t);
    FTransactions.erase(std::remove(FTransactions.begin(), FTransactions.end(), t), FTransactions.end());
    if (FDefaultTransaction == t)
        FDefaultTransaction = nullptr;
    if (FDefaultUpdateTransaction == t)
        FDefaultUpdateTransaction = nullptr;
}

// A client is listed once however often it registers, so each callback reaches it once and one
// RemoveClient is enough.
void TFIBDatabase::AddClient(IFIBClient *c) {
    if (std::find(FClients.begin(), FClients.end(), c) == FClients.end())
        FClients.push_back(c);
}

void TFIBDatabase::RemoveClient(IFIBClient *c) {
    FClients.erase(std::remove(FClients.begin(), FClients.end(), c), FClients.end());
}

// ---------------------------------------------------------------- TFIBTransaction

QV_PUBLISHED(TFIBTransaction) {
    P.Bool("Active", &TFIBTransaction::Active, &TFIBTransaction::SetActive, false);
    P.Object("DefaultDatabase", &TFIBTransaction::DefaultDatabase, &TFIBTransaction::SetDefaultDatabase);
    P.Object("TRParams", &TFIBTransaction::TRParams, &TFIBTransaction::SetTRParams);
    P.Enum("TimeoutAction", &TFIBTransaction::TimeoutAction, &TFIBTransaction::SetTimeoutAction, TARollback);
    P.Int("Timeout", &TFIBTransaction::Timeout, &TFIBTransaction::SetTimeout, 0);
    P.Event("AfterEndTransaction", &TFIBTransaction::AfterEndTransaction);
    P.Event("AfterStartTransaction", &TFIBTransaction::AfterStartTransaction);
    P.Event("BeforeEndTransaction", &TFIBTransaction::BeforeEndTransaction);
    P.Event("BeforeStartTransaction", &TFIBTransaction::BeforeStartTransaction);
}

TFIBTransaction::TFIBTransaction(TComponent *AOwner)
    : TComponent(AOwner), FTRParams(std::make_unique<TStringList>()) {}

TFIBTransaction::~TFIBTransaction() {
    // Clients hear of it while the handle FTr still exists. The copy lets them unregister from
    // inside the callback.
    std::vector<IFIBClient *> clients = FClients;
    for (IFIBClient *c : clients)
        c->ClientTransactionFreeing(this);
    // RemoveTransaction changes only the database's own lists and not FDatabases, so no copy is
    // needed here.
    for (TFIBDatabase *db : FDatabases)
        db->RemoveTransaction(this);
}

void TFIBTransaction::BeforeDestruction() {
    try {
        // A retaining end would leave the transaction open, so it is turned into its final form:
        // TACommitRetaining becomes TACommit and TARollbackRetaining becomes TARollback. Force is
        // true, as with the timeout.
        if (InTransaction())
            EndTransaction(FTimeoutAction == TACommit || FTimeoutAction == TACommitRetaining ? TACommit : TARollback,
                           true);
    } catch (...) {
    }
    TComponent::BeforeDestruction();
}

void TFIBTransaction::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove)
        for (size_t i = 0; i < FDatabases.size(); ++i)
            if (FDatabases[i] == AComponent) {
                // This erases the entry, so the loop stops here instead of going on over the
                // shortened vector.
                DatabaseGone(FDatabases[i]);
                break;
            }
}

// May be called twice for one database, by the free notification and by the database's destructor;
// the second call finds nothing and returns. When the default database goes, the first remaining
// one takes its place.
void TFIBTransaction::DatabaseGone(TFIBDatabase *db) {
    const auto it = std::find(FDatabases.begin(), FDatabases.end(), db);
    if (it == FDatabases.end())
        return;
    FTr.RemoveAttachment(&db->Attachment());
    FDatabases.erase(it);
    if (FDefaultDatabase == db)
        FDefaultDatabase = FDatabases.empty() ? nullptr : FDatabases.front();
}

void TFIBTransaction::SetDefaultDatabase(TFIBDatabase *v) {
    if (v == FDefaultDatabase)
        return;
    if (InTransaction())
        DatabaseError(QStringLiteral("Cannot change the database of an active transaction"), Name());
    // The old default leaves the transaction altogether instead of staying as a further database.
    // RemoveTransaction also clears that database's default transaction if it was this one.
    if (FDefaultDatabase) {
        const auto it = std::find(FDatabases.begin(), FDatabases.end(), FDefaultDatabase);
        if (it != FDatabases.end()) {
            FTr.RemoveAttachment(&FDefaultDatabase->Attachment());
            FDefaultDatabase->RemoveTransaction(this);
            FDatabases.erase(it);
        }
    }
    FDefaultDatabase = v;
    if (v) {
        FDatabases.insert(FDatabases.begin(), v);
        v->AddTransaction(this);
        v->FreeNotification(this);
        // All attachments are taken out and added again, so their order in the handle follows
        // FDatabases, with the new default first.
        for (TFIBDatabase *db : FDatabases)
            FTr.RemoveAttachment(&db->Attachment());
        for (TFIBDatabase *db : FDatabases)
            FTr.AddAttachment(&db->Attachment());
    }
}

// Returns the index of the database. One already listed keeps its place, and the first one added
// to a transaction without a default becomes the default at index 0.
Integer TFIBTransaction::AddDatabase(TFIBDatabase *Database) {
    const auto it = std::find(FDatabases.begin(), FDatabases.end(), Database);
    if (it != FDatabases.end())
        return Integer(it - FDatabases.begin());
    if (!FDefaultDatabase) {
        SetDefaultDatabase(Database);
        return 0;
    }
    FDatabases.push_back(Database);
    Database->AddTransaction(this);
    Database->FreeNotification(this);
    FTr.AddAttachment(&Database->Attachment());
    return Integer(FDatabases.size()) - 1;
}

void TFIBTransaction::RemoveDatabase(Integer Idx) {
    if (Idx < 0 || Idx >= Integer(FDatabases.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Idx));
    if (InTransaction())
        DatabaseError(QStringLiteral("Cannot change the database of an active transaction"), Name());
    TFIBDatabase *db = FDatabases[size_t(Idx)];
    // The database drops its cached statements for this transaction first; then DatabaseGone takes
    // the attachment out of the handle.
    db->RemoveTransaction(this);
    DatabaseGone(db);
}

// Switching off rolls back, so work is kept only by an explicit commit.
void TFIBTransaction::SetActive(bool v) {
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading))
        return; // a transaction streamed as active starts when first used
    if (v == InTransaction())
        return;
    if (v)
        StartTransaction();
    else
        Rollback();
}

void TFIBTransaction::CheckInTransaction() const {
    if (!InTransaction())
        DatabaseError(QStringLiteral("Transaction is not active"), Name());
}

void TFIBTransaction::StartTransaction() {
    if (FDatabases.empty())
        DatabaseError(QStringLiteral("Database is not assigned"), Name());
    // All databases are checked before the event and the start, so a closed one stops the call
    // with nothing begun.
    for (TFIBDatabase *db : FDatabases)
        db->CheckConnected();
    BeforeStartTransaction(this);
    FTr.Start(FTRParams->ToStringList());
    // The timer needs a Qt application object; without one the transaction starts with no time
    // limit.
    if (FTimeout > 0 && QCoreApplication::instance()) {
        // Created at the first start that needs it and reused later. The captured this stays valid
        // because the transaction owns the timer.
        if (!FTimer) {
            FTimer = std::make_unique<QTimer>();
            FTimer->setSingleShot(true);
            QObject::connect(FTimer.get(), &QTimer::timeout, [this] {
                if (InTransaction())
                    EndByTimeoutAction();
            });
        }
        FTimer->start(int(FTimeout));
    }
    if (FIBTraceWanted(tfTransact))
        FIBTrace(tfTransact, QStringLiteral("[%1] Start transaction").arg(Name()));
    AfterStartTransaction(this);
}

// All ends of a transaction come through here, so the timer, the events and the clients are
// treated alike for commits, rollbacks and timeouts.
void TFIBTransaction::EndTransaction(TTransactionAction action, bool force) {
    CheckInTransaction();
    // Stopped first, so the timeout cannot fire into an end that is already under way.
    if (FTimer)
        FTimer->stop();
    BeforeEndTransaction(this, action, force);
    const bool retaining = action == TACommitRetaining || action == TARollbackRetaining;
    // Clients are told before the handle ends, while their cursors can still be closed; retaining
    // tells them that the transaction goes on afterwards.
    std::vector<IFIBClient *> clients = FClients;
    for (IFIBClient *c : clients)
        c->ClientTransactionEnding(this, retaining);
    switch (action) {
    case TACommit:
        FTr.Commit();
        break;
    case TACommitRetaining:
        FTr.CommitRetaining();
        break;
    case TARollback:
        FTr.Rollback();
        break;
    case TARollbackRetaining:
        FTr.RollbackRetaining();
        break;
    }
    if (FIBTraceWanted(tfTransact)) {
        // Indexed by the action, so the order must stay that of TTransactionAction: TACommit, the
        // third value, picks "Commit".
        static const char *const names[] = {"Rollback", "Rollback retaining", "Commit", "Commit retaining"};
        FIBTrace(tfTransact, QStringLiteral("[%1] %2").arg(Name(), QLatin1String(names[action])));
    }
    // A retaining end starts the idle time again.
    if (FTimer && FTimeout > 0 && InTransaction())
        FTimer->start(int(FTimeout));
    AfterEndTransaction(this, action, force);
}

void TFIBTransaction::Commit() { EndTransaction(TACommit, false); }
void TFIBTransaction::CommitRetaining() { EndTransaction(TACommitRetaining, false); }
void TFIBTransaction::Rollback() { EndTransaction(TARollback, false); }
void TFIBTransaction::RollbackRetaining() { EndTransaction(TARollbackRetaining, false); }
// Force is true here and false for the four calls above, which lets event handlers tell a timeout
// from a requested end.
void TFIBTransaction::EndByTimeoutAction() { EndTransaction(FTimeoutAction, true); }

void TFIBTransaction::SetSavePoint(const QString &SavePointName) {
    CheckInTransaction();
    FTr.SetSavePoint(SavePointName);
}

void TFIBTransaction::ReleaseSavePoint(const QString &SavePointName) {
    CheckInTransaction();
    FTr.ReleaseSavePoint(SavePointName);
}

void TFIBTransaction::RollBackToSavePoint(const QString &SavePointName) {
    CheckInTransaction();
    FTr.RollbackToSavePoint(SavePointName);
}

void TFIBTransaction::AddClient(IFIBClient *c) {
    if (std::find(FClients.begin(), FClients.end(), c) == FClients.end())
        FClients.push_back(c);
}

void TFIBTransaction::RemoveClient(IFIBClient *c) {
    FClients.erase(std::remove(FClients.begin(), FClients.end(), c), FClients.end());
}

QV_CLASS_IMPL(TpFIBDatabase)
QV_CLASS_IMPL(TpFIBTransaction)
