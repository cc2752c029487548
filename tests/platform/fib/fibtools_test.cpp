// The error handler, the scripter and the event alerter components on a real embedded database.
#include "platform/fib/FIBQuery.h"
#include "platform/fib/FIBSQLMonitor.h"
#include "platform/fib/SIBEventAlerter.h"
#include "platform/fib/pFIBErrorHandler.h"
#include "platform/fib/pFIBScripter.h"
#include "platform/vcl/Forms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs each test on a database file of its own: SetUp creates it in a temporary directory and
// TearDown drops it, so no table or row reaches the next test. A test works through one component
// and then checks the effect with a query on db, or with what a callback stored in local
// variables. No Qt event loop runs by itself here, so the event and timeout tests pump it in loops
// with a time limit. The calls to Execute and QueryValue name no transaction; tr is set as the
// default one of db before the database is created.
class FIBToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = new TpFIBDatabase(&owner);
        tr = new TpFIBTransaction(&owner);
        db->SetDBName(dir.filePath(QStringLiteral("t.fdb")));
        db->SetDefaultTransaction(tr);
        db->CreateDatabase();
    }
    void TearDown() override {
        // A test that ends early on a failed ASSERT, or leaves its work open, is rolled back here
        // before the database goes.
        if (tr->InTransaction())
            tr->Rollback();
        db->DropDatabase();
    }
    // Members are destroyed in reverse order, so dir goes before owner. The database must
    // therefore be dropped in TearDown, while its directory still exists.
    TComponent owner{nullptr};
    QTemporaryDir dir;
    TpFIBDatabase *db;
    TpFIBTransaction *tr;
};

} // namespace

TEST_F(FIBToolsTest, ScripterRunsStatementsWithSetTerm) {
    TpFIBScripter sc(&owner);
    sc.SetDatabase(db);
    // The procedure body contains a semicolon, so the terminator becomes ^ around it; otherwise
    // the statement would be cut after VALUES (1). The COMMITs come before the statements that use
    // the new table and procedure.
    sc.Script()->SetText(QStringLiteral("CREATE TABLE T (A INTEGER);\n"
                                        "COMMIT;\n"
                                        "SET TERM ^ ;\n"
                                        "CREATE PROCEDURE P AS BEGIN INSERT INTO T VALUES (1); END^\n"
                                        "SET TERM ; ^\n"
                                        "COMMIT;\n"
                                        "EXECUTE PROCEDURE P;\n"
                                        "INSERT INTO T VALUES (2);\n"));
    sc.Parse();
    // The text has eight commands, but the two SET TERM lines only steer the parser and are not
    // counted: 8 - 2 = 6.
    EXPECT_EQ(sc.StatementsCount(), 6);
    EXPECT_TRUE(sc.Prepared());
    sc.ExecuteScript();
    // The procedure inserted 1 and the last statement 2, so the sum is 3.
    EXPECT_EQ(db->QueryValue(QStringLiteral("SELECT SUM(A) FROM T"), 0).toInt(), 3);

    // An error stops the run; the handler hears where.
    sc.Script()->SetText(QStringLiteral("INSERT INTO T VALUES (10);\nINSERT INTO NOPE VALUES (1);\n"
                                        "INSERT INTO T VALUES (20);"));
    int stmt = 0, line = 0, code = 0;
    // The locals are captured by reference, and the two bool references are the handler's answer:
    // roll back what ran and do not go on to statement 3.
    sc.OnExecuteError = [&](TObject *, Integer no, Integer ln, TStrings *, Integer sqlCode, const QString &,
                            bool &doRollBack, bool &stop) {
        stmt = no;
        line = ln;
        code = sqlCode;
        doRollBack = true;
        stop = true;
    };
    // Parse is not called for the new text; ExecuteScript has to pick up the change by itself.
    sc.ExecuteScript();
    EXPECT_EQ(stmt, 2);
    EXPECT_EQ(line, 2);
    // -204 is the SQL code Firebird gives for an unknown table.
    EXPECT_EQ(code, -204);
    EXPECT_EQ(sc.StopStatementNo(), 2);
    EXPECT_EQ(db->QueryValue(QStringLiteral("SELECT SUM(A) FROM T"), 0).toInt(), 3); // rolled back
    // From a file in code page 1251.
    const QString path = dir.filePath(QStringLiteral("s.sql"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes are written raw, so the file is not valid UTF-8. Both the quoted table name and
    // the literal must be converted for the query below to find Т and read АБ.
    f.write("CREATE TABLE \"\xD2\" (A VARCHAR(5)); COMMIT; INSERT INTO \"\xD2\" VALUES ('\xC0\xC1');");
    f.close();
    sc.OnExecuteError = nullptr;
    sc.ExecuteFromFile(path);
    EXPECT_EQ(db->QueryValueAsStr(QStringLiteral("SELECT A FROM \"Т\""), 0), QStringLiteral("АБ"));
}

TEST_F(FIBToolsTest, ErrorHandlerSeesAndMayHideErrors) {
    db->Execute(QStringLiteral("CREATE TABLE U (ID INTEGER NOT NULL CONSTRAINT PK_U PRIMARY KEY)"));
    db->Execute(QStringLiteral("INSERT INTO U VALUES (1)"));
    // The handler is never attached to db; creating it is enough for errors of db to reach it.
    TpFibErrorHandler handler(&owner);
    QStringList seen;
    bool raise = true;
    handler.OnFIBErrorEvent = [&](TObject *, EFIBError *e, TKindIBError kind, bool &doRaise) {
        seen << QStringLiteral("%1:%2").arg(int(kind)).arg(e->SQLCode());
        // The answer comes from the local raise, so the same handler first lets the error through
        // as EFIBError and later turns it into EAbort.
        doRaise = raise;
    };
    EXPECT_THROW(db->Execute(QStringLiteral("INSERT INTO U VALUES (1)")), EFIBError);
    EXPECT_EQ(handler.LastError(), keUniqueViolation);
    EXPECT_EQ(handler.ConstraintName(), QStringLiteral("PK_U"));
    raise = false;
    // Hiding the error does not make the call succeed: EAbort still leaves Execute, so the
    // caller's following steps are skipped.
    EXPECT_THROW(db->Execute(QStringLiteral("INSERT INTO U VALUES (1)")), EAbort);
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], QStringLiteral("%1:-803").arg(int(keUniqueViolation)));
    // Both repeated inserts failed, so only the first row is there.
    EXPECT_EQ(db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM U"), 0).toInt(), 1);
}

TEST_F(FIBToolsTest, EventAlerterHearsAnotherConnection) {
    // The program's one application object: another made here would take over from it and, freed, leave its
    // parts behind.
    EnsureQtApplication();
    TSIBfibEventAlerter alerter(&owner);
    alerter.SetDatabase(db);
    alerter.Events()->Add(QStringLiteral("NEW_ORDER"));
    QStringList got;
    alerter.OnEventAlert = [&](TObject *, const QString &event, Integer count) {
        got << QStringLiteral("%1:%2").arg(event).arg(count);
    };
    alerter.RegisterEvents();
    EXPECT_TRUE(alerter.Registered());
    QElapsedTimer t;
    t.start();
    // Pumps events for 300 ms so that work the registration may have queued is done before the
    // event is posted.
    while (t.elapsed() < 300)
        QCoreApplication::processEvents();
    // Firebird delivers a posted event when its transaction commits, so the alert also depends on
    // Execute committing.
    db->Execute(QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'NEW_ORDER'; END"));
    t.restart();
    // Ends at the first alert; the 10 second limit turns a lost event into a failed comparison
    // instead of a hang.
    while (got.isEmpty() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(got, QStringList{QStringLiteral("NEW_ORDER:1")});
    alerter.UnRegisterEvents();
    EXPECT_FALSE(alerter.Registered());
}

TEST_F(FIBToolsTest, MonitorTracesWithoutSecrets) {
    TFIBSQLMonitor mon(&owner);
    QStringList lines;
    // The callback is set before the other connection opens, otherwise its Connect line would be
    // missed.
    mon.OnSQL = [&](const QString &text, TDateTime) { lines << text; };
    TpFIBDatabase other(&owner);
    other.SetName(QStringLiteral("Other"));
    other.SetDBName(db->DBName());
    other.DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
    other.DBParams()->Add(QStringLiteral("password=Very-Secret"));
    TpFIBTransaction t2(&owner);
    t2.SetDefaultDatabase(&other);
    other.Open();
    TpFIBQuery q(&owner);
    q.SetName(QStringLiteral("Q"));
    q.SetDatabase(&other);
    q.SetTransaction(&t2);
    // Nothing here starts t2 explicitly; with this option ExecQuery does it, and the Commit below
    // has a transaction to end.
    q.SetOptions({qoStartTransaction});
    q.SQL()->SetText(QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE 1 = :ONE"));
    q.ParamByName(QStringLiteral("ONE"))->SetAsInteger(1);
    q.ExecQuery();
    q.Close();
    t2.Commit();
    other.Close();
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("[Other] Connect:"))) << all.toStdString();
    // The statement is traced with its parameter name as written, and the value follows separately
    // as ONE=1.
    EXPECT_TRUE(all.contains(QStringLiteral("[Q] Prepare: SELECT 1 FROM RDB$DATABASE WHERE 1 = :ONE")));
    EXPECT_TRUE(all.contains(QStringLiteral("ONE=1")));
    EXPECT_TRUE(all.contains(QStringLiteral("Commit")));
    EXPECT_FALSE(all.contains(QStringLiteral("Very-Secret")));
}

TEST_F(FIBToolsTest, IdleTransactionEndsByItsTimeoutAction) {
    // The program's one application object: another made here would take over from it and, freed, leave its
    // parts behind.
    EnsureQtApplication();
    db->Execute(QStringLiteral("CREATE TABLE W (A INTEGER)"));
    tr->SetTimeout(200);
    // The row tells the two possible endings apart: a commit leaves a count of 1, a rollback would
    // leave 0.
    tr->SetTimeoutAction(TACommit);
    tr->StartTransaction();
    TpFIBQuery q(&owner);
    q.SetDatabase(db);
    q.SQL()->SetText(QStringLiteral("INSERT INTO W VALUES (1)"));
    q.ExecQuery();
    QElapsedTimer t;
    t.start();
    // The timeout can only act while events are processed. The loop allows 5 seconds for a limit
    // of 200 ms, so a slow machine does not fail the test.
    while (tr->InTransaction() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(tr->InTransaction());
    // The short limit is taken back before the count is read, so it cannot end the transaction of
    // that query.
    tr->SetTimeout(0);
    EXPECT_EQ(db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM W"), 0).toInt(), 1); // committed
}
