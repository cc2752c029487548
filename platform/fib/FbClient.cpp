/*
 * Wraps the Firebird client's C calls for database attachments and transactions. Text settings
 * become ConnectParams, which are packed into the binary parameter block that attaching or
 * creating a database needs; transaction options are packed in a similar way. A transaction spans
 * every attachment added to it and must be given at least one connected attachment before it
 * starts. Each call fills a status array that goes to Check, except in the destructors, which
 * ignore it. A nonzero handle marks an attachment or transaction as live.
 */
#include "platform/fib/FbClient.h"

#include "platform/fib/FIBErrors.h"
#include "platform/fib/FbEnvironment.h"
#include "platform/fib/FbText.h"

#include <QHash>
#include <algorithm>

namespace fb {
namespace {

// Appends one item as tag, length byte and data, so "SYSDBA" becomes the tag, 6 and six bytes. The
// length has a single byte, hence the limit of 255, which counts encoded bytes and not characters.
void AddDpbString(QByteArray &dpb, char item, const QByteArray &value) {
    if (value.size() > 255)
        throw EFIBError(QStringLiteral("Connection parameter too long"));
    dpb.append(item);
    dpb.append(static_cast<char>(value.size()));
    dpb.append(value);
}

// Writes the number as four bytes, lowest first, whatever the host's byte order: 8192 (0x2000)
// gives 00 20 00 00 after the tag and the length 4.
void AddDpbInt(QByteArray &dpb, char item, quint32 value) {
    dpb.append(item);
    dpb.append(char(4));
    for (int i = 0; i < 4; ++i)
        dpb.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

// Overlays "name=value" lines on the given base and returns the result; settings not mentioned
// keep their base value, and a later line overrides an earlier one.
ConnectParams ParseDBParams(const QStringList &lines, ConnectParams base) {
    int lineNo = 0;
    for (const QString &raw : lines) {
        // Counted before blank lines are skipped, so the number in an error matches the line's
        // position in the list, starting at 1.
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // Only the first "=" splits the line, so a value such as a password may contain more of
        // them.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Names ignore case and may carry the API prefix: "isc_dpb_User_Name=X" is read as
        // "user_name" with the value X, whose case is kept.
        QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        if (name.startsWith(QLatin1String("isc_dpb_")))
            name = name.mid(8);
        if (name == QLatin1String("user_name") || name == QLatin1String("user"))
            base.userName = value;
        else if (name == QLatin1String("password"))
            base.password = value;
        else if (name == QLatin1String("lc_ctype"))
            base.charSet = value;
        else if (name == QLatin1String("sql_role_name"))
            base.roleName = value;
        else if (name == QLatin1String("sql_dialect"))
            continue;
        else if (eq < 0) // the whole line may be a value ("password masterkey", a password alone): echo none of it
            throw EFIBError(QStringLiteral("Connection parameter without \"=\" in line %1").arg(lineNo));
        else // the value is left out: it may be a secret
            throw EFIBError(QStringLiteral("Unknown connection parameter: %1").arg(name));
    }
    return base;
}

// Detaches if still connected. The status is ignored because a destructor must not throw.
Attachment::~Attachment() {
    if (FHandle) {
        ISC_STATUS_ARRAY sv;
        isc_detach_database(sv, &FHandle);
        FHandle = 0;
    }
}

// Builds the block as a version byte followed by the items. Empty settings are left out altogether
// instead of being sent as empty strings.
QByteArray Attachment::BuildDpb(const ConnectParams &params, bool create) {
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    // Names are sent as UTF-8; user and role are plain identifiers in practice.
    if (!params.userName.isEmpty())
        AddDpbString(dpb, isc_dpb_user_name, params.userName.toUtf8());
    if (!params.password.isEmpty())
        AddDpbString(dpb, isc_dpb_password, params.password.toUtf8());
    if (!params.roleName.isEmpty())
        AddDpbString(dpb, isc_dpb_sql_role_name, params.roleName.toUtf8());
    const QByteArray cs = params.charSet.trimmed().toUpper().toLatin1();
    if (!cs.isEmpty()) {
        AddDpbString(dpb, isc_dpb_lc_ctype, cs);
        // For a new database the connection character set also becomes the database's default one.
        if (create)
            AddDpbString(dpb, isc_dpb_set_db_charset, cs);
    }
    if (create) {
        AddDpbInt(dpb, isc_dpb_sql_dialect, static_cast<quint32>(params.sqlDialect));
        if (params.pageSize > 0)
            AddDpbInt(dpb, isc_dpb_page_size, static_cast<quint32>(params.pageSize));
    }
    return dpb;
}

// Called only after a successful connect, so a failed one leaves the earlier name, dialect and
// character set in place. An empty character set is looked up as NONE, and an unknown one falls
// back to id 0; Encode and Decode then work with that id.
void Attachment::SetUp(const QString &dbName, const ConnectParams &params) {
    FDatabaseName = dbName;
    FDialect = params.sqlDialect;
    const int id = fb::CharSetId(params.charSet.isEmpty() ? QStringLiteral("NONE") : params.charSet);
    FCharSetId = id < 0 ? 0 : id;
}

void Attachment::Attach(const QString &dbName, const ConnectParams &params) {
    // An open connection is closed first, since the client call expects an empty handle to fill.
    if (FHandle)
        Detach();
    EnsureEnvironment();
    const QByteArray dpb = BuildDpb(params, false);
    const QByteArray path = dbName.toUtf8();
    ISC_STATUS_ARRAY sv;
    isc_attach_database(sv, static_cast<short>(path.size()), path.constData(), &FHandle,
                        static_cast<short>(dpb.size()), dpb.constData());
    // A first element of 1 with a nonzero code after it is how the client reports an error. The
    // handle is zeroed before Check, so it is already clear if Check throws.
    if (sv[0] == 1 && sv[1]) {
        FHandle = 0;
        Check(sv);
    }
    SetUp(dbName, params);
}

void Attachment::Create(const QString &dbName, const ConnectParams &params) {
    if (FHandle)
        Detach();
    EnsureEnvironment();
    const QByteArray dpb = BuildDpb(params, true);
    const QByteArray path = dbName.toUtf8();
    ISC_STATUS_ARRAY sv;
    isc_create_database(sv, static_cast<short>(path.size()), path.constData(), &FHandle,
                        static_cast<short>(dpb.size()), dpb.constData(), 0);
    if (sv[0] == 1 && sv[1]) {
        FHandle = 0;
        Check(sv);
    }
    SetUp(dbName, params);
}

void Attachment::Detach() {
    if (!FHandle)
        return;
    ISC_STATUS_ARRAY sv;
    isc_detach_database(sv, &FHandle);
    // Checked before the handle is cleared: if Check throws, the object still holds whatever
    // handle the client left.
    Check(sv);
    FHandle = 0;
}

void Attachment::Drop() {
    if (!FHandle)
        return;
    ISC_STATUS_ARRAY sv;
    isc_drop_database(sv, &FHandle);
    Check(sv);
    FHandle = 0;
}

QByteArray Attachment::Encode(const QString &text) const { return EncodeText(text, FCharSetId); }

QString Attachment::Decode(const char *data, qsizetype length) const { return DecodeText(data, length, FCharSetId); }

// Runs one statement without parameters or a result set, with the text encoded in the connection's
// character set and read in its dialect.
void Attachment::ExecuteImmediate(Transaction &tr, const QString &sql) {
    const QByteArray text = Encode(sql);
    ISC_STATUS_ARRAY sv;
    isc_dsql_execute_immediate(sv, &FHandle, tr.Handle(), static_cast<unsigned short>(text.size()),
                               text.constData(), static_cast<unsigned short>(FDialect), nullptr);
    Check(sv);
}

void Attachment::CancelOperation(int kind) {
    ISC_STATUS_ARRAY sv;
    fb_cancel_operation(sv, &FHandle, static_cast<ISC_USHORT>(kind));
    Check(sv);
}

// A transaction still active here is rolled back, never committed, and the outcome is ignored.
Transaction::~Transaction() {
    if (FHandle) {
        ISC_STATUS_ARRAY sv;
        isc_rollback_transaction(sv, &FHandle);
        FHandle = 0;
    }
}

// Attachments are held as plain pointers and not owned. Duplicates are skipped because Start makes
// one entry per element. A change to the list affects the next Start, not a transaction already
// running.
void Transaction::AddAttachment(Attachment *db) {
    if (std::find(FAttachments.begin(), FAttachments.end(), db) == FAttachments.end())
        FAttachments.push_back(db);
}

void Transaction::RemoveAttachment(Attachment *db) {
    FAttachments.erase(std::remove(FAttachments.begin(), FAttachments.end(), db), FAttachments.end());
}

// Turns option lines into the binary block, keeping their order. Names may be in any case and may
// have the "isc_tpb_" prefix; an unknown name throws.
QByteArray Transaction::BuildTpb(const QStringList &params) {
    static const QHash<QString, char> items = {
        {QStringLiteral("consistency"), isc_tpb_consistency},
        {QStringLiteral("concurrency"), isc_tpb_concurrency},
        {QStringLiteral("shared"), isc_tpb_shared},
        {QStringLiteral("protected"), isc_tpb_protected},
        {QStringLiteral("exclusive"), isc_tpb_exclusive},
        {QStringLiteral("wait"), isc_tpb_wait},
        {QStringLiteral("nowait"), isc_tpb_nowait},
        {QStringLiteral("read"), isc_tpb_read},
        {QStringLiteral("write"), isc_tpb_write},
        {QStringLiteral("read_committed"), isc_tpb_read_committed},
        {QStringLiteral("rec_version"), isc_tpb_rec_version},
        {QStringLiteral("no_rec_version"), isc_tpb_no_rec_version},
        {QStringLiteral("no_auto_undo"), isc_tpb_no_auto_undo},
        {QStringLiteral("autocommit"), isc_tpb_autocommit},
        {QStringLiteral("ignore_limbo"), isc_tpb_ignore_limbo},
        {QStringLiteral("restart_requests"), isc_tpb_restart_requests},
    };
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    for (const QString &raw : params) {
        QString line = raw.trimmed().toLower();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("isc_tpb_")))
            line = line.mid(8);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        // The one option that takes a value: "lock_timeout=10" becomes its tag, the length 4 and
        // the bytes 0A 00 00 00. A missing, negative or non-numeric value throws.
        if (name == QLatin1String("lock_timeout")) {
            bool ok = false;
            const uint value = line.mid(eq + 1).trimmed().toUInt(&ok);
            if (eq < 0 || !ok)
                throw EFIBError(QStringLiteral("Invalid transaction parameter: %1").arg(raw.trimmed()));
            tpb.append(char(isc_tpb_lock_timeout));
            tpb.append(char(4));
            for (int i = 0; i < 4; ++i)
                tpb.append(static_cast<char>((value >> (8 * i)) & 0xFF));
            continue;
        }
        const auto it = items.constFind(name);
        // The remaining options are bare flags, so "wait=1" is rejected just like an unknown name.
        if (it == items.constEnd() || eq >= 0)
            throw EFIBError(QStringLiteral("Invalid transaction parameter: %1").arg(raw.trimmed()));
        tpb.append(it.value());
    }
    // Only the version byte is present, meaning the list was empty or all blank, so the defaults
    // are a snapshot transaction that writes and waits on locks. A single given option turns all
    // of these off.
    if (tpb.size() == 1) {
        tpb.append(char(isc_tpb_concurrency));
        tpb.append(char(isc_tpb_write));
        tpb.append(char(isc_tpb_wait));
    }
    return tpb;
}

void Transaction::Start(const QStringList &params) {
    if (FHandle)
        throw EFIBError(QStringLiteral("Transaction is active"));
    if (FAttachments.empty())
        throw EFIBError(QStringLiteral("Transaction has no database"));
    const QByteArray tpb = BuildTpb(params);
    // The layout isc_start_multiple reads: database handle, TPB length, TPB.
    struct Teb {
        isc_db_handle *db;
        int tpbLength;
        const char *tpb;
    };
    // One entry per attachment, all pointing at the same option block, so tpb must stay alive and
    // unchanged until the start call returns. Every connection is tested before that call, so a
    // closed one throws with nothing started.
    std::vector<Teb> tebs(FAttachments.size());
    for (size_t i = 0; i < FAttachments.size(); ++i) {
        if (!FAttachments[i]->Connected())
            throw EFIBError(QString::fromUtf8(DBConsts::SDatabaseClosed));
        tebs[i].db = FAttachments[i]->Handle();
        tebs[i].tpbLength = static_cast<int>(tpb.size());
        tebs[i].tpb = tpb.constData();
    }
    ISC_STATUS_ARRAY sv;
    isc_start_multiple(sv, &FHandle, static_cast<short>(tebs.size()), tebs.data());
    if (sv[0] == 1 && sv[1]) {
        FHandle = 0;
        Check(sv);
    }
}

void Transaction::Commit() {
    ISC_STATUS_ARRAY sv;
    isc_commit_transaction(sv, &FHandle);
    // If Check throws on a failed commit, the handle is not cleared, so the transaction still
    // counts as active and can be rolled back.
    Check(sv);
    FHandle = 0;
}

// Commits the work but keeps the transaction usable, which is why the handle is not cleared;
// RollbackRetaining does the same for undoing.
void Transaction::CommitRetaining() {
    ISC_STATUS_ARRAY sv;
    isc_commit_retaining(sv, &FHandle);
    Check(sv);
}

void Transaction::Rollback() {
    ISC_STATUS_ARRAY sv;
    isc_rollback_transaction(sv, &FHandle);
    Check(sv);
    FHandle = 0;
}

void Transaction::RollbackRetaining() {
    ISC_STATUS_ARRAY sv;
    isc_rollback_retaining(sv, &FHandle);
    Check(sv);
}

// Savepoints have no client call of their own here and are issued as SQL through the first
// attachment. The quoted name is joined directly to the verb, so each verb must end with a space.
void Transaction::SavePointStatement(const QString &verb, const QString &name) {
    if (FAttachments.empty())
        throw EFIBError(QStringLiteral("Transaction has no database"));
    FAttachments.front()->ExecuteImmediate(*this, verb + QuoteIdentifier(name));
}

void Transaction::SetSavePoint(const QString &name) { SavePointStatement(QStringLiteral("SAVEPOINT "), name); }

void Transaction::ReleaseSavePoint(const QString &name) {
    SavePointStatement(QStringLiteral("RELEASE SAVEPOINT "), name);
}

void Transaction::RollbackToSavePoint(const QString &name) {
    SavePointStatement(QStringLiteral("ROLLBACK TO SAVEPOINT "), name);
}

} // namespace fb
