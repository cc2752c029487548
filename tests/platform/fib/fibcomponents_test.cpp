// The pack's database, transaction and query components on a real embedded database.
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBQuery.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the database, transaction and query components against a real database file created anew
// for each test. SetUp makes the transaction the database's default, and through that link a query
// given only the database finds its transaction. A query then needs that transaction running,
// either through an explicit StartTransaction or through the qoStartTransaction option, while the
// database's own Execute, Gen_Id and QueryValue calls are made without the caller starting one.
// TearDown ends whatever a test left open before it drops the database.
class FIBComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = new TpFIBDatabase(&owner);
        db->SetName(QStringLiteral("Database1"));
        tr = new TpFIBTransaction(&owner);
        tr->SetName(QStringLiteral("Transaction1"));
        // File name, login and character set go in before CreateDatabase, which has nothing else
        // to take them from.
        db->SetDBName(dir.filePath(QStringLiteral("c.fdb")));
        db->DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
        db->DBParams()->Add(QStringLiteral("lc_ctype=WIN1251"));
        db->SetDefaultTransaction(tr);
        db->CreateDatabase();
        db->Execute(QStringLiteral("CREATE TABLE PEOPLE (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                                   "BORN DATE, SALARY NUMERIC(12,2))"));
        db->Execute(QStringLiteral("CREATE GENERATOR GEN_PEOPLE"));
    }
    void TearDown() override {
        if (tr->InTransaction())
            tr->Rollback();
        db->DropDatabase();
    }
    TComponent owner{nullptr};
    QTemporaryDir dir;
    // Created with new and never deleted here: both are left to owner, so they must not be used
    // once it is gone.
    TpFIBDatabase *db = nullptr;
    TpFIBTransaction *tr = nullptr;
};

} // namespace

TEST_F(FIBComponentsTest, PublishedDefaults) {
    TpFIBDatabase fresh(nullptr);
    EXPECT_EQ(fresh.SQLDialect(), 3);
    EXPECT_FALSE(fresh.Connected());
    TpFIBTransaction t(nullptr);
    EXPECT_EQ(t.TimeoutAction(), TARollback);
    TpFIBQuery q(nullptr);
    EXPECT_TRUE(q.GoToFirstRecordOnExecute());
    EXPECT_TRUE(q.Options().Empty());
    EXPECT_TRUE(IsPublishedProp(&fresh, QStringLiteral("DBParams")));
    EXPECT_TRUE(IsPublishedProp(&q, QStringLiteral("SQL")));
    // The typed view reads the same DBParams lines that SetUp added as text.
    EXPECT_EQ(db->ConnectParams()->UserName(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(db->ConnectParams()->CharSet(), QStringLiteral("WIN1251"));
}

TEST_F(FIBComponentsTest, QueryInsertSelectWithParamsAndCommit) {
    TpFIBQuery q(&owner);
    q.SetDatabase(db);
    EXPECT_EQ(q.Transaction(), tr);
    // Lets ExecQuery start the transaction itself: the first pass of the loop starts it, later
    // passes run inside it, and the select after the commit starts another.
    q.SetOptions({qoStartTransaction});
    q.SQL()->SetText(QStringLiteral("INSERT INTO PEOPLE (ID, NAME, BORN, SALARY) VALUES (:ID, :NAME, :BORN, :SAL)"));
    // The parameters are known as soon as the text is set, before anything is executed.
    EXPECT_EQ(q.ParamCount(), 4);
    for (int i = 1; i <= 3; ++i) {
        // A new generator stands at 0, so steps of 1 give the IDs 1, 2 and 3.
        q.ParamByName(QStringLiteral("ID"))->SetAsInt64(db->Gen_Id(QStringLiteral("GEN_PEOPLE"), 1));
        // The lower-case name finds :NAME, so parameter lookup ignores case.
        q.PN(QStringLiteral("name"))->SetAsString(QStringLiteral("Сотрудник %1").arg(i));
        q.ParamByName(QStringLiteral("BORN"))->SetAsDate(30000 + i);
        q.ParamByName(QStringLiteral("SAL"))->SetValue(1000.5 * i);
        q.ExecQuery();
        EXPECT_EQ(q.RowsAffected(), 1);
    }
    // An unknown name throws instead of returning null, which is why the chained calls above need
    // no check.
    EXPECT_THROW(q.ParamByName(QStringLiteral("NOPE")), EDatabaseError);
    tr->Commit();

    q.SQL()->SetText(QStringLiteral("SELECT ID, NAME, BORN, SALARY FROM PEOPLE WHERE ID >= :FROM ORDER BY ID"));
    q.ParamByName(QStringLiteral("FROM"))->SetAsInteger(2);
    q.ExecQuery();
    EXPECT_TRUE(q.Open());
    // ExecQuery has already fetched the first row, as GoToFirstRecordOnExecute is on by default,
    // so the fields can be read without calling Next.
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.FN(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Сотрудник 2"));
    // Compares pointers: both lookups must return the same field object, whatever the case of the
    // name.
    EXPECT_EQ(q.FN(QStringLiteral("ID")), q.FieldByName(QStringLiteral("id")));
    // Row 2 was stored as 1000.5 * 2 = 2001.0 and its date as 30000 + 2.
    EXPECT_DOUBLE_EQ(q.FN(QStringLiteral("SALARY"))->AsFloat(), 2001.0);
    EXPECT_DOUBLE_EQ(q.FN(QStringLiteral("BORN"))->AsDate(), 30002.0);
    Integer idx = 0;
    EXPECT_TRUE(q.FieldExist(QStringLiteral("NAME"), idx));
    // The index counts from 0, so NAME, the second column, gives 1.
    EXPECT_EQ(idx, 1);
    EXPECT_FALSE(q.FieldExist(QStringLiteral("NOPE"), idx));
    EXPECT_NE(q.Next(), nullptr);
    EXPECT_EQ(q.FN(QStringLiteral("ID"))->AsInteger(), 3);
    // Rows 2 and 3 match, so the second Next finds nothing; it returns null and only then does Eof
    // become true.
    EXPECT_EQ(q.Next(), nullptr);
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 2);
    q.Close();
    EXPECT_FALSE(q.Open());
    tr->Commit();

    // Committed work survives closing and reopening the database.
    db->Close();
    db->Open();
    EXPECT_EQ(db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM PEOPLE"), 0).toInt(), 3);
    EXPECT_EQ(db->QueryValueAsStr(QStringLiteral("SELECT NAME FROM PEOPLE WHERE ID = 1"), 0),
              QStringLiteral("Сотрудник 1"));
    // A step of 0 reads the generator without moving it, so it still shows the 3 reached in the
    // loop.
    EXPECT_EQ(db->Gen_Id(QStringLiteral("GEN_PEOPLE"), 0), 3);
}

TEST_F(FIBComponentsTest, RollbackAndSavePointsThroughTheComponent) {
    tr->StartTransaction();
    EXPECT_TRUE(tr->InTransaction());
    TpFIBQuery q(&owner);
    q.SetDatabase(db);
    q.SQL()->SetText(QStringLiteral("INSERT INTO PEOPLE (ID) VALUES (:ID)"));
    q.PN(QStringLiteral("ID"))->SetAsInteger(1);
    q.ExecQuery();
    // The name has a space and mixed case, so it works only if it reaches the server as a quoted
    // identifier.
    tr->SetSavePoint(QStringLiteral("Before two"));
    q.PN(QStringLiteral("ID"))->SetAsInteger(2);
    q.ExecQuery();
    // Undoes row 2 only. The transaction keeps running, and the commit stores row 1, hence the
    // count of 1.
    tr->RollBackToSavePoint(QStringLiteral("Before two"));
    tr->Commit();
    EXPECT_EQ(db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM PEOPLE"), 0).toInt(), 1);
    tr->StartTransaction();
    // The query keeps its text and parameters across the commit, so a new value is enough to run
    // it again.
    q.PN(QStringLiteral("ID"))->SetAsInteger(3);
    q.ExecQuery();
    tr->Rollback();
    EXPECT_EQ(db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM PEOPLE"), 0).toInt(), 1);
    // Without qoStartTransaction a query needs a running transaction.
    EXPECT_THROW(q.ExecQuery(), EDatabaseError);
}

TEST_F(FIBComponentsTest, StoredProcedures) {
    // The colons in the body mark the procedure's own variables, so Execute must pass them on and
    // not ask for parameter values.
    db->Execute(QStringLiteral("CREATE PROCEDURE ADD_PERSON (ID INTEGER, NAME VARCHAR(40)) RETURNS (TOTAL INTEGER) "
                               "AS BEGIN INSERT INTO PEOPLE (ID, NAME) VALUES (:ID, :NAME); "
                               "SELECT COUNT(*) FROM PEOPLE INTO :TOTAL; END"));
    tr->StartTransaction();
    TpFIBQuery q(&owner);
    q.SetDatabase(db);
    // Values go in by position: 7 to ID, "Seven" to NAME. The output row can be read at once
    // through FN.
    q.ExecProcWithParam(QStringLiteral("ADD_PERSON"), {7, QStringLiteral("Seven")});
    EXPECT_EQ(q.FN(QStringLiteral("TOTAL"))->AsInteger(), 1);
    TpFIBStoredProc sp(&owner);
    sp.SetDatabase(db);
    sp.SetStoredProcName(QStringLiteral("ADD_PERSON"));
    // No parameter was declared here: with the database and the procedure name set, the component
    // finds them itself, so those two calls come first.
    sp.ParamByName(QStringLiteral("ID"))->SetAsInteger(8);
    sp.ParamByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Eight"));
    sp.ExecProc();
    // Both calls share one transaction, so the second counts the uncommitted row of the first.
    EXPECT_EQ(sp.FN(QStringLiteral("TOTAL"))->AsInteger(), 2);
    EXPECT_FALSE(sp.FieldIsNull(sp.FN(QStringLiteral("TOTAL"))));
    tr->Commit();
}

TEST_F(FIBComponentsTest, ErrorsAndMissingDatabase) {
    try {
        db->Execute(QStringLiteral("INSERT INTO NO_TABLE VALUES (1)"));
        FAIL();
    } catch (const EFIBError &e) {
        // -204 is the server's SQL code for an unknown table.
        EXPECT_EQ(e.SQLCode(), -204);
    }
    EXPECT_FALSE(tr->InTransaction()); // the failed statement's transaction was rolled back
    TpFIBDatabase other(nullptr);
    other.SetDBName(dir.filePath(QStringLiteral("absent.fdb")));
    // The password is there to show that a failed connection does not repeat it in its message.
    other.DBParams()->Add(QStringLiteral("password=hidden-pw"));
    try {
        other.Open();
        FAIL();
    } catch (const EFIBError &e) {
        EXPECT_FALSE(e.Message().contains(QStringLiteral("hidden-pw")));
    }
    EXPECT_FALSE(other.Connected());
}

TEST_F(FIBComponentsTest, QueryValueGivesBinaryBlobsAsBytesAndTextBlobsAsText) {
    db->Execute(QStringLiteral("CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, BIN BLOB SUB_TYPE BINARY, "
                               "NOTE BLOB SUB_TYPE TEXT)"));
    // Bytes that are no valid text in any encoding: a NUL, a lone continuation byte, 0xFF.
    const QByteArray bytes = QByteArray::fromHex("00ff80c3281b");
    TpFIBQuery q(&owner);
    q.SetDatabase(db);
    q.SetOptions({qoStartTransaction});
    q.SQL()->SetText(QStringLiteral("INSERT INTO DOCS (ID, BIN, NOTE) VALUES (1, :BIN, :NOTE)"));
    q.PN(QStringLiteral("BIN"))->SetAsBytes(bytes);
    // Cyrillic text fits the WIN1251 connection set up in SetUp.
    q.PN(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("Заметка"));
    q.ExecQuery();
    tr->Commit();

    const QVariant bin = db->QueryValue(QStringLiteral("SELECT BIN FROM DOCS WHERE ID = 1"), 0);
    // The type is checked before the value because QVariant converts between strings and byte
    // arrays, and the value check alone could hide a wrong type.
    EXPECT_EQ(bin.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(bin.toByteArray(), bytes);
    const QVariant note = db->QueryValue(QStringLiteral("SELECT NOTE FROM DOCS WHERE ID = 1"), 0);
    EXPECT_EQ(note.typeId(), QMetaType::QString);
    EXPECT_EQ(note.toString(), QStringLiteral("Заметка"));
}
