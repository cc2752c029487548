// Script splitting, error kinds, connection parameters and generated statements.
#include "platform/fib/FIBErrors.h"
#include "platform/fib/FbClient.h"
#include "platform/fib/FbScript.h"
#include "platform/fib/FbSqlGen.h"
#include "platform/fib/FbStatement.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fb;

// Covers the text helpers that take no attachment first: splitting a script, reading parameter
// lines and generating statements. The database tests that follow get a fresh database from their
// fixture and share its one attachment and transaction. There the key columns read from the server
// feed the update, refresh and delete generators, whose key parameters carry the prefix OLD_ so
// that a column's new value and its old key value can be bound separately. The last test provokes
// server errors and sorts them by kind and name.
TEST(FbScriptTest, SplitsAtTerminatorAndFollowsSetTerm) {
    const QString script = QStringLiteral(
        "/* header; comment */\n"
        "CREATE TABLE T (A INTEGER);\n"
        "INSERT INTO T VALUES (1); -- trailing; comment\n"
        "INSERT INTO S VALUES ('a;b', \"x;y\");\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P AS BEGIN\n  INSERT INTO T VALUES (2);\nEND^\n"
        "SET TERM ; ^\n"
        "COMMIT;\n"
        "  ");
    const auto st = SplitScript(script);
    // The two SET TERM lines, the comments and the blank tail yield no entries. ASSERT stops here
    // on a wrong count, since the indexing below would run past the end.
    ASSERT_EQ(st.size(), 5);
    EXPECT_EQ(st[0].Text, QStringLiteral("CREATE TABLE T (A INTEGER)"));
    EXPECT_EQ(st[0].Line, 2);
    EXPECT_EQ(st[1].Text, QStringLiteral("INSERT INTO T VALUES (1)"));
    // A semicolon inside single or double quotes is part of the statement and does not split it.
    EXPECT_EQ(st[2].Text, QStringLiteral("INSERT INTO S VALUES ('a;b', \"x;y\")"));
    // After SET TERM ^ the semicolon inside the body is plain text, and only the ^ behind END
    // closes the statement.
    EXPECT_EQ(st[3].Text, QStringLiteral("CREATE PROCEDURE P AS BEGIN\n  INSERT INTO T VALUES (2);\nEND"));
    EXPECT_EQ(st[3].Line, 6);
    EXPECT_EQ(st[4].Text, QStringLiteral("COMMIT"));
    EXPECT_EQ(st[4].Line, 10);
}

TEST(FbScriptTest, OtherTerminator) {
    const auto st = SplitScript(QStringLiteral("A # B;C #"), QStringLiteral("#"));
    ASSERT_EQ(st.size(), 2);
    EXPECT_EQ(st[1].Text, QStringLiteral("B;C"));
}

TEST(FbParamsTest, DBParamsLines) {
    const ConnectParams p = ParseDBParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("isc_dpb_password=pw"),
                                           QStringLiteral("lc_ctype=UTF8"), QStringLiteral("sql_role_name=R1")});
    EXPECT_EQ(p.userName, QStringLiteral("SYSDBA"));
    EXPECT_EQ(p.password, QStringLiteral("pw"));
    EXPECT_EQ(p.charSet, QStringLiteral("UTF8"));
    EXPECT_EQ(p.roleName, QStringLiteral("R1"));
    // With no lines at all the character set falls back to WIN1251.
    EXPECT_EQ(ParseDBParams({}).charSet, QStringLiteral("WIN1251"));
    // A bad line never shows its value: a misspelt name, a line without "=", a password alone.
    const struct {
        const char *Line, *Message;
    } bad[] = {
        {"pasword=topsecret", "Unknown connection parameter: pasword"},
        {"password topsecret", "Connection parameter without \"=\" in line 2"},
        {"topsecret", "Connection parameter without \"=\" in line 2"},
    };
    for (const auto &c : bad) {
        try {
            ParseDBParams({QStringLiteral("user_name=SYSDBA"), QString::fromLatin1(c.Line)});
            ADD_FAILURE() << c.Line;
        } catch (const EFIBError &e) {
            // Only text before "=" may be quoted in the message. Without "=" the whole line could
            // be the password, so just its position is given.
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
            EXPECT_FALSE(e.Message().contains(QStringLiteral("topsecret")));
        }
    }
}

TEST(FbSqlGenTest, GeneratedStatementsQuoteWhatNeedsIt) {
    // Upper-case ID stays bare, while lower-case name must be quoted as a column and as a
    // parameter to keep its case.
    EXPECT_EQ(GenerateInsertSql(QStringLiteral("T"), {QStringLiteral("ID"), QStringLiteral("name")}),
              QStringLiteral("INSERT INTO T (ID, \"name\") VALUES (:ID, :\"name\")"));
    // ORDER is upper case but a reserved word, so it is quoted as well.
    EXPECT_EQ(GenerateUpdateSql(QStringLiteral("ORDER"), {QStringLiteral("A")}, {QStringLiteral("ID")}),
              QStringLiteral("UPDATE \"ORDER\" SET A = :A WHERE ID = :OLD_ID"));
    EXPECT_EQ(GenerateDeleteSql(QStringLiteral("T"), {QStringLiteral("K1"), QStringLiteral("K2")}),
              QStringLiteral("DELETE FROM T WHERE K1 = :OLD_K1 AND K2 = :OLD_K2"));
    EXPECT_EQ(GenerateRefreshSql(QStringLiteral("T"), {QStringLiteral("A")}, {QStringLiteral("ID")}),
              QStringLiteral("SELECT A FROM T WHERE ID = :OLD_ID"));
}

class FbDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.Create(dir.filePath(QStringLiteral("h.fdb")), ConnectParams{});
        tr.AddAttachment(&db);
        tr.Start();
    }
    void TearDown() override {
        // Exec keeps the transaction running, so it is normally still active here and has to end
        // before the database is dropped.
        if (tr.Active())
            tr.Rollback();
        db.Drop();
    }
    void Exec(const QString &sql) {
        db.ExecuteImmediate(tr, sql);
        // Committing makes new tables visible to the statements that follow; the retaining form
        // keeps the transaction active, so tests go on without another Start.
        tr.CommitRetaining();
    }
    // Declared first and so destroyed last, after the transaction and the attachment that use the
    // file in it.
    QTemporaryDir dir;
    Attachment db;
    Transaction tr;
};

TEST_F(FbDbTest, PrimaryKeyAndGeneratedStatementsWork) {
    // The columns stand as K2, K1 but the key as K1, K2, so the check below tells key order from
    // column order.
    Exec(QStringLiteral("CREATE TABLE \"Order\" (K2 INTEGER NOT NULL, K1 INTEGER NOT NULL, \"name\" VARCHAR(10), "
                        "PRIMARY KEY (K1, K2))"));
    const QStringList keys = PrimaryKeyFields(db, tr, QStringLiteral("Order"));
    EXPECT_EQ(keys, (QStringList{QStringLiteral("K1"), QStringLiteral("K2")}));
    const QStringList fields{QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("name")};
    Statement ins(db, tr);
    ins.Prepare(GenerateInsertSql(QStringLiteral("Order"), fields));
    ins.Params().Find(QStringLiteral("K1"))->SetInteger(1);
    ins.Params().Find(QStringLiteral("K2"))->SetInteger(2);
    ins.Params().Find(QStringLiteral("name"))->SetString(QStringLiteral("x"));
    ins.Execute();
    Statement upd(db, tr);
    upd.Prepare(GenerateUpdateSql(QStringLiteral("Order"), {QStringLiteral("name")}, keys));
    upd.Params().Find(QStringLiteral("name"))->SetString(QStringLiteral("y"));
    upd.Params().Find(QStringLiteral("OLD_K1"))->SetInteger(1);
    upd.Params().Find(QStringLiteral("OLD_K2"))->SetInteger(2);
    upd.Execute();
    EXPECT_EQ(upd.RowsAffected(), 1);
    Statement ref(db, tr);
    // Runs in the transaction that made the update, so it reads "y" although nothing has been
    // committed since.
    ref.Prepare(GenerateRefreshSql(QStringLiteral("Order"), fields, keys));
    ref.Params().Find(QStringLiteral("OLD_K1"))->SetInteger(1);
    ref.Params().Find(QStringLiteral("OLD_K2"))->SetInteger(2);
    ref.Execute();
    ASSERT_TRUE(ref.Fetch());
    EXPECT_EQ(ref.Fields().Find(QStringLiteral("name"))->AsString(), QStringLiteral("y"));
    ref.Close();
    Statement del(db, tr);
    del.Prepare(GenerateDeleteSql(QStringLiteral("Order"), keys));
    // Bound by position, which follows the order of keys: index 0 is OLD_K1, index 1 is OLD_K2.
    del.Params()[0].SetInteger(1);
    del.Params()[1].SetInteger(2);
    del.Execute();
    EXPECT_EQ(del.RowsAffected(), 1);
}

// Each constraint kind is told apart, with the constraint's name.
TEST_F(FbDbTest, ErrorKinds) {
    Exec(QStringLiteral("CREATE TABLE M (ID INTEGER NOT NULL CONSTRAINT PK_M PRIMARY KEY)"));
    Exec(QStringLiteral("CREATE TABLE D (ID INTEGER CONSTRAINT FK_D REFERENCES M (ID), "
                        "V INTEGER CONSTRAINT CK_V CHECK (V > 0))"));
    Exec(QStringLiteral("CREATE EXCEPTION E_OOPS 'Oops'"));
    // This row makes the second insert of 1 a duplicate and gives the CHECK case a valid parent,
    // so that case breaks CK_V alone. The value 5 has no parent, and its V of 1 passes the check.
    Exec(QStringLiteral("INSERT INTO M VALUES (1)"));
    struct Case {
        const char *sql;
        TKindIBError kind;
        const char *name;
    } cases[] = {
        {"INSERT INTO M VALUES (1)", keUniqueViolation, "PK_M"},
        {"INSERT INTO D VALUES (5, 1)", keForeignKey, "FK_D"},
        {"INSERT INTO D VALUES (1, -1)", keCheck, "CK_V"},
        {"EXECUTE BLOCK AS BEGIN EXCEPTION E_OOPS; END", keException, "E_OOPS"},
        {"SELECT * FROM NO_SUCH_TABLE", keOther, ""},
    };
    for (const Case &c : cases) {
        try {
            // Prepare and Execute both sit inside the try because an unknown table can fail before
            // execution. The statement is destroyed on the way out, and the next case reuses the
            // same transaction.
            Statement st(db, tr);
            st.Prepare(QString::fromLatin1(c.sql));
            st.Execute();
            ADD_FAILURE() << c.sql << " succeeded";
        } catch (const EFIBError &e) {
            EXPECT_EQ(ClassifyError(e), c.kind) << c.sql << ": " << e.Message().toStdString();
            EXPECT_EQ(ErrorConstraintName(e), QString::fromLatin1(c.name)) << c.sql;
            if (c.kind == keException) {
                // The server assigns the number when the exception is created, so only its sign
                // can be checked.
                EXPECT_GT(ErrorExceptionNumber(e), 0);
            }
        }
    }
}
