#pragma once
// A thin C++ layer over Firebird's C client library: attachments and transactions.
// A local path (no "host:") opens the file through the embedded engine; "host:path" goes to a server.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ibase.h>
#include <vector>

namespace fb {

struct ConnectParams {
    QString userName;
    QString password;
    QString roleName;
    QString charSet = QStringLiteral("WIN1251");
    int sqlDialect = 3;
    int pageSize = 0; // creation only; 0 leaves the engine's default
};

// Connection parameters from the pack's DBParams lines ("user_name=SYSDBA", "password=…", "lc_ctype=WIN1251",
// "sql_role_name=…", with or without the "isc_dpb_" prefix); an unknown name raises EFIBError. The dialect is
// the database component's own property and is left as given.
ConnectParams ParseDBParams(const QStringList &lines, ConnectParams base = ConnectParams());

class Transaction;

class Attachment {
public:
    Attachment() = default;
    ~Attachment();
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;

    void Attach(const QString &dbName, const ConnectParams &params);
    // Creates the file with the connection's character set as the database default and stays attached.
    void Create(const QString &dbName, const ConnectParams &params);
    void Detach();
    // Removes the database file; the attachment is closed afterwards.
    void Drop();

    bool Connected() const { return FHandle != 0; }
    isc_db_handle *Handle() { return &FHandle; }
    const QString &DatabaseName() const { return FDatabaseName; }
    int Dialect() const { return FDialect; }
    int CharSetId() const { return FCharSetId; }

    QByteArray Encode(const QString &text) const;
    QString Decode(const char *data, qsizetype length) const;

    // Runs one statement that takes no parameters and returns no rows.
    void ExecuteImmediate(Transaction &tr, const QString &sql);

    // Firebird's cancel API (fb_cancel_enable, fb_cancel_disable, fb_cancel_raise, fb_cancel_abort);
    // fb_cancel_raise may be called from another thread while a call runs on this attachment.
    void CancelOperation(int kind);

private:
    static QByteArray BuildDpb(const ConnectParams &params, bool create);
    void SetUp(const QString &dbName, const ConnectParams &params);

    isc_db_handle FHandle = 0;
    QString FDatabaseName;
    int FDialect = 3;
    int FCharSetId = 52;
};

class Transaction {
public:
    Transaction() = default;
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // The databases the transaction spans (one or several); kept as pointers, the caller owns them.
    void AddAttachment(Attachment *db);
    void RemoveAttachment(Attachment *db);
    const std::vector<Attachment *> &Attachments() const { return FAttachments; }

    // Parameters as the pack writes them, one a line: "write", "nowait", "read_committed", "rec_version",
    // "concurrency", "consistency", "read", "wait", "no_rec_version", "lock_timeout=N", with or without the
    // "isc_tpb_" prefix. Empty starts a concurrency, write, wait transaction.
    void Start(const QStringList &params = QStringList());
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    void SetSavePoint(const QString &name);
    void ReleaseSavePoint(const QString &name);
    void RollbackToSavePoint(const QString &name);

    bool Active() const { return FHandle != 0; }
    isc_tr_handle *Handle() { return &FHandle; }

    static QByteArray BuildTpb(const QStringList &params);

private:
    void SavePointStatement(const QString &verb, const QString &name);

    isc_tr_handle FHandle = 0;
    std::vector<Attachment *> FAttachments;
};

} // namespace fb
