// The C client layer against real embedded databases made in a temporary folder.
#include "platform/fib/FIBErrors.h"
#include "platform/fib/FbClient.h"
#include "platform/fib/FbEnvironment.h"
#include "platform/fib/FbEvents.h"
#include "platform/fib/FbStatement.h"
#include "platform/fib/FbText.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace fb;

// Exercises connections, transactions, statements, text helpers and events of the client layer.
// For tests on FbTest, SetUp creates a new database file and joins one transaction to it, and
// TearDown rolls back whatever is still open and drops the database. Exec and One run a statement
// inside the current transaction if there is one, or else in a short one of their own that they
// commit. A statement works through an attachment and a started transaction, so tests finish with
// it before they detach or drop the database.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class FbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("test.fdb"));
        db.Create(path, ConnectParams{});
        // The transaction has to know its attachment before it starts.
        tr.AddAttachment(&db);
    }
    void TearDown() override {
        // A test that stopped halfway can leave the transaction active, so it is ended before the
        // database is dropped.
        if (tr.Active())
            tr.Rollback();
        if (db.Connected())
            db.Drop();
    }
    void Exec(const QString &sql) {
        // Remembers who started the transaction, so that a caller's own one is neither committed
        // nor ended here. A statement run inside it therefore lasts only if the caller commits.
        const bool started = !tr.Active();
        if (started)
            tr.Start();
        db.ExecuteImmediate(tr, sql);
        if (started)
            tr.Commit();
    }
    // Returns the first column of the first row as text. NULL gives <null>, while a query without
    // rows gives an empty string, so the two can be told apart.
    QString One(const QString &sql) {
        const bool started = !tr.Active();
        if (started)
            tr.Start();
        Statement st(db, tr);
        st.Prepare(sql);
        st.Execute();
        QString v;
        if (st.Type() == StatementType::Select) {
            if (st.Fetch())
                v = st.Fields()[0].IsNull() ? QStringLiteral("<null>") : st.Fields()[0].AsString();
        } else if (st.Fields().Count()) {
            // A statement that returns values without a cursor has them ready after Execute, so
            // there is nothing to fetch.
            v = st.Fields()[0].AsString();
        }
        st.Close();
        if (started)
            tr.Commit();
        return v;
    }
    // Members are destroyed in reverse order: the transaction first, then the attachment, and the
    // folder with the database file last.
    QTemporaryDir dir;
    QString path;
    Attachment db;
    Transaction tr;
};

} // namespace

TEST(FbEnvironmentTest, PrivateLockFolderIsSet) {
    // Sets FIREBIRD_LOCK for this process, which the lines below read back.
    EnsureEnvironment();
    const QByteArray lock = qgetenv("FIREBIRD_LOCK");
    ASSERT_FALSE(lock.isEmpty());
    EXPECT_TRUE(QFile::exists(QString::fromLocal8Bit(lock)));
    const auto perms = QFile::permissions(QString::fromLocal8Bit(lock));
    // Passes only if none of the three permissions is present: reading or writing by others, or
    // reading by the group.
    EXPECT_FALSE(perms & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup));
}

// Every listed reserved word is one the server refuses as a bare name and takes once quoted; keywords that are not
// reserved stay bare and the server takes them so.
TEST_F(FbTest, ReservedWordsAreTheServersOwn) {
    // Preparing is enough for the server to parse the alias, so nothing is executed. Both ways out
    // roll back, because the next call starts the same transaction again.
    auto accepted = [&](const QString &column) {
        tr.Start();
        try {
            Statement st(db, tr);
            st.Prepare(QStringLiteral("SELECT 1 AS %1 FROM RDB$DATABASE").arg(column));
            tr.Rollback();
            return true;
        } catch (const Exception &) {
            tr.Rollback();
            return false;
        }
    };
    QStringList columns;
    for (const QString &word : ReservedWords()) {
        EXPECT_FALSE(accepted(word)) << word.toStdString() << " is not reserved";
        EXPECT_TRUE(accepted(QuoteIdentifier(word))) << word.toStdString();
        // Collects the quoted words as column definitions, so a single table can later prove all
        // of them usable at once.
        columns << QuoteIdentifier(word) + QStringLiteral(" INTEGER");
    }
    for (const char *word : {"TYPE", "KEY", "NAME", "RETURNING", "ACTIVE", "DATA", "SOURCE", "COMMENT", "PASSWORD",
                             "FIRST", "SKIP", "ABS", "BLOCK", "LIST", "SIZE", "LENGTH", "NEXT", "MATCHED"}) {
        const QString w = QString::fromLatin1(word);
        EXPECT_EQ(QuoteIdentifier(w), w);
        EXPECT_TRUE(accepted(w)) << word << " is reserved";
    }
    // A table with a column named after each reserved word, as the generated statements quote them.
    Exec(QStringLiteral("CREATE TABLE KW (%1)").arg(columns.join(QStringLiteral(", "))));
    Exec(QStringLiteral("INSERT INTO KW (%1, %2) VALUES (1, 2)")
             .arg(QuoteIdentifier(QStringLiteral("MONTH")), QuoteIdentifier(QStringLiteral("ROW"))));
    // ROW was the second column of the insert, so reading 2 shows that the quoted name reached the
    // right column.
    EXPECT_EQ(One(QStringLiteral("SELECT %1 FROM KW").arg(QuoteIdentifier(QStringLiteral("ROW")))), QStringLiteral("2"));
}

TEST_F(FbTest, CreateInsertSelectSurvivesReopen) {
    Exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))"));
    tr.Start();
    Statement ins(db, tr);
    ins.Prepare(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)"));
    ASSERT_EQ(ins.Params().Count(), 2);
    EXPECT_EQ(ins.Params()[0].Name(), QStringLiteral("ID"));
    for (int i = 1; i <= 3; ++i) {
        // The lower-case name finds the parameter ID, so the lookup ignores case.
        ins.Params().Find(QStringLiteral("id"))->SetInteger(i);
        ins.Params().Find(QStringLiteral("NAME"))->SetString(QStringLiteral("Имя %1").arg(i));
        // The statement is prepared once and executed three times; only the bound values change
        // between runs.
        ins.Execute();
        EXPECT_EQ(ins.RowsAffected(), 1);
    }
    tr.Commit();
    // The statement belongs to this connection, so it is released before the connection is closed.
    ins.Unprepare();
    db.Detach();
    // Attaching again makes the counts below come from the database file and not from anything the
    // old connection held.
    db.Attach(path, ConnectParams{});
    EXPECT_EQ(One(QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("3"));
    EXPECT_EQ(One(QStringLiteral("SELECT NAME FROM T WHERE ID = 2")), QStringLiteral("Имя 2"));
}

TEST_F(FbTest, RollbackAndSavePoints) {
    Exec(QStringLiteral("CREATE TABLE T (ID INTEGER)"));
    tr.Start();
    db.ExecuteImmediate(tr, QStringLiteral("INSERT INTO T VALUES (1)"));
    tr.SetSavePoint(QStringLiteral("S1"));
    db.ExecuteImmediate(tr, QStringLiteral("INSERT INTO T VALUES (2)"));
    tr.RollbackToSavePoint(QStringLiteral("S1"));
    // One joins the running transaction, so it sees the uncommitted 1. The 2 was undone back to
    // the savepoint.
    EXPECT_EQ(One(QStringLiteral("SELECT SUM(ID) FROM T")), QStringLiteral("1"));
    tr.Commit();
    tr.Start();
    db.ExecuteImmediate(tr, QStringLiteral("INSERT INTO T VALUES (5)"));
    tr.Rollback();
    EXPECT_EQ(One(QStringLiteral("SELECT SUM(ID) FROM T")), QStringLiteral("1"));
    tr.Start();
    db.ExecuteImmediate(tr, QStringLiteral("INSERT INTO T VALUES (7)"));
    // Makes the 7 permanent but keeps the transaction active, so the later retaining rollback
    // undoes only the 100. The sum is 1 + 7 = 8.
    tr.CommitRetaining();
    EXPECT_TRUE(tr.Active());
    db.ExecuteImmediate(tr, QStringLiteral("INSERT INTO T VALUES (100)"));
    tr.RollbackRetaining();
    EXPECT_EQ(One(QStringLiteral("SELECT SUM(ID) FROM T")), QStringLiteral("8"));
    tr.Commit();
}

// Every SQL type round-trips through a parameter and comes back as written.
TEST_F(FbTest, ParametersOfEveryType) {
    Exec(QStringLiteral("CREATE TABLE V (I SMALLINT, L INTEGER, B BIGINT, N NUMERIC(15,2), D DECIMAL(9,4), "
                        "F FLOAT, DB DOUBLE PRECISION, C CHAR(5), VC VARCHAR(20), DT DATE, TM TIME, "
                        "TS TIMESTAMP, BO BOOLEAN, M BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE BINARY)"));
    tr.Start();
    Statement ins(db, tr);
    ins.Prepare(QStringLiteral("INSERT INTO V VALUES (:I, :L, :B, :N, :D, :F, :DB, :C, :VC, :DT, :TM, :TS, :BO, "
                               ":M, :BIN)"));
    auto p = [&](const char *n) { return ins.Params().Find(QString::fromLatin1(n)); };
    p("I")->SetInteger(-12);
    p("L")->SetInteger(2000000000);
    // Close to the top of the signed 64-bit range, which ends a little above 9.22e18, so a detour
    // through a double or a 32-bit integer would be at risk of showing.
    p("B")->SetInt64(9000000000000000000LL);
    // In binary this sum is slightly more than 0.3. It has to be rounded to the column's two
    // decimals and read back as 0.30.
    p("N")->SetDouble(0.1 + 0.2);
    p("D")->SetString(QStringLiteral("-12.3456"));
    p("F")->SetDouble(1.5);
    p("DB")->SetDouble(1e100);
    p("C")->SetString(QStringLiteral("ab"));
    p("VC")->SetString(QStringLiteral("Ёжик «в» тумане"));
    p("DT")->SetDate(45000.0);          // 2023-03-15
    p("TM")->SetTime(0.5);              // 12:00
    p("TS")->SetDateTime(45000.25);
    p("BO")->SetBoolean(true);
    QString memo;
    // Adds up to 58,890 characters, far more than the VARCHAR column beside it could take.
    for (int i = 0; i < 5000; ++i)
        memo += QStringLiteral("строка %1\n").arg(i);
    p("M")->SetString(memo);
    QByteArray bin;
    // 70,000 bytes exceed the 65,535 that one blob segment can hold, so the value has to be
    // written and read in several pieces. All 256 byte values occur, zero included.
    for (int i = 0; i < 70000; ++i)
        bin.append(static_cast<char>(i % 256));
    p("BIN")->SetBytes(bin);
    ins.Execute();
    // Second row: all NULL.
    for (int i = 0; i < ins.Params().Count(); ++i)
        ins.Params()[i].SetNull();
    // The same prepared statement runs again, so each value bound for the first row has to give
    // way to NULL.
    ins.Execute();
    tr.Commit();

    tr.Start();
    Statement sel(db, tr);
    // Puts the filled row first and the NULL row second, the order in which the checks below read
    // them.
    sel.Prepare(QStringLiteral("SELECT * FROM V ORDER BY I NULLS LAST"));
    sel.Execute();
    ASSERT_TRUE(sel.Fetch());
    // A reference to the statement's own fields, so after the second Fetch it shows the second row
    // without being asked for again.
    SqlDa &f = sel.Fields();
    auto v = [&](const char *n) -> SqlVar & { return *f.Find(QString::fromLatin1(n)); };
    EXPECT_EQ(v("I").AsInteger(), -12);
    EXPECT_EQ(v("L").AsInteger(), 2000000000);
    EXPECT_EQ(v("B").AsInt64(), 9000000000000000000LL);
    EXPECT_EQ(v("N").AsString(), QStringLiteral("0.30"));
    EXPECT_EQ(v("N").Kind(), ValueKind::Scaled);
    EXPECT_EQ(v("D").AsString(), QStringLiteral("-12.3456"));
    EXPECT_DOUBLE_EQ(v("D").AsDouble(), -12.3456);
    // Reading a scaled value as an integer drops the fraction, so -12.3456 becomes -12.
    EXPECT_EQ(v("D").AsInt64(), -12);
    EXPECT_DOUBLE_EQ(v("F").AsDouble(), 1.5);
    EXPECT_DOUBLE_EQ(v("DB").AsDouble(), 1e100);
    EXPECT_EQ(v("C").AsString(), QStringLiteral("ab   ")); // user tables keep CHAR padding
    EXPECT_EQ(v("VC").AsString(), QStringLiteral("Ёжик «в» тумане"));
    EXPECT_DOUBLE_EQ(v("DT").AsDateTime(), 45000.0);
    EXPECT_EQ(v("DT").AsString(), QStringLiteral("15.03.2023"));
    EXPECT_DOUBLE_EQ(v("TM").AsDateTime(), 0.5);
    EXPECT_DOUBLE_EQ(v("TS").AsDateTime(), 45000.25);
    // A quarter of a day is six hours, and the hour is written without a leading zero.
    EXPECT_EQ(v("TS").AsString(), QStringLiteral("15.03.2023 6:00:00"));
    EXPECT_TRUE(v("BO").AsBoolean());
    EXPECT_EQ(v("M").AsString(), memo);
    EXPECT_EQ(v("BIN").AsBytes(), bin);
    for (int i = 0; i < f.Count(); ++i)
        EXPECT_FALSE(f[i].IsNull()) << f[i].Name().toStdString();
    ASSERT_TRUE(sel.Fetch());
    for (int i = 0; i < f.Count(); ++i) {
        EXPECT_TRUE(f[i].IsNull()) << f[i].Name().toStdString();
        // The text of a NULL value is empty, so only IsNull can tell it from an empty string.
        EXPECT_TRUE(f[i].AsString().isEmpty());
    }
    EXPECT_FALSE(sel.Fetch());
    EXPECT_TRUE(sel.Eof());
    sel.Close();
    tr.Commit();
}

TEST_F(FbTest, DatesBeforeTheEpochKeepTheirTime) {
    ISC_DATE d;
    ISC_TIME t;
    // The whole part counts days back from 1899-12-30, but the fraction still runs forward within
    // the day: -1.25 is 29 December at 06:00, not 28 December at 18:00. Times count
    // ten-thousandths of a second, so six hours are 6 * 3600 * 10000 = 216000000.
    FromDateTime(-1.25, d, t); // 1899-12-29 06:00
    EXPECT_EQ(d, 15017);
    EXPECT_EQ(t, 216000000u);
    EXPECT_DOUBLE_EQ(ToDateTime(d, t), -1.25);
}

TEST_F(FbTest, SameNamedParameterTakesOneValue) {
    Exec(QStringLiteral("CREATE TABLE T (A INTEGER, B INTEGER)"));
    tr.Start();
    Statement ins(db, tr);
    ins.Prepare(QStringLiteral("INSERT INTO T (A, B) VALUES (:X, :X + 1)"));
    // The name occurs twice in the text but is set once, and both places must receive 41. The
    // second column then holds 41 + 1.
    ins.Params().Find(QStringLiteral("X"))->SetInteger(41);
    ins.Execute();
    EXPECT_EQ(One(QStringLiteral("SELECT A || '/' || B FROM T")), QStringLiteral("41/42"));
    tr.Commit();
}

TEST(FbTextTest, ParamsAreFoundOnlyOutsideTextAndComments) {
    struct Case {
        const char *sql, *out, *names;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b", "SELECT * FROM T WHERE A = ? AND B = ?", "A,B"},
        {"SELECT ':X', \":Y\" FROM T WHERE C = ?", "SELECT ':X', \":Y\" FROM T WHERE C = ?", ""},
        {"SELECT 1 -- :X\nFROM T /* :Y */ WHERE A=:\"Mixed\"", "SELECT 1 -- :X\nFROM T /* :Y */ WHERE A=?",
         "Mixed"},
        {"SELECT 'it''s :x' FROM T WHERE A=:P1", "SELECT 'it''s :x' FROM T WHERE A=?", "P1"},
        {"CREATE PROCEDURE P (A INT) AS BEGIN A = :A; END", "CREATE PROCEDURE P (A INT) AS BEGIN A = :A; END", ""},
        {"execute block returns (x int) as begin x = :x; suspend; end",
         "execute block returns (x int) as begin x = :x; suspend; end", ""},
    };
    // Unquoted names come back in upper case, so :b is listed as B, while a quoted one keeps its
    // case. Procedure and block bodies pass through unchanged, because a colon there marks a
    // variable of the body and not a parameter.
    for (const Case &c : cases) {
        QStringList names;
        const QString out = PreprocessParams(QString::fromUtf8(c.sql), names);
        EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.sql;
        QStringList expected = QString::fromUtf8(c.names).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // A plain question mark is a parameter without a name, so it adds one empty entry to the
        // list.
        if (QString::fromUtf8(c.out).contains(QLatin1Char('?')) && expected.isEmpty())
            expected << QString();
        EXPECT_EQ(names, expected) << c.sql;
    }
}

TEST(FbTextTest, IdentifiersAreQuotedWhenNeeded) {
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("GEN_ID_1")), QStringLiteral("GEN_ID_1"));
    // Left bare, the name would be folded to upper case by the server and mean another object.
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("lower")), QStringLiteral("\"lower\""));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("ORDER")), QStringLiteral("\"ORDER\""));
    // A quote inside the name is doubled, so it cannot end the identifier early.
    // NormalizeIdentifier turns such a pair back into one quote.
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("A\"; DROP")), QStringLiteral("\"A\"\"; DROP\""));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("ТАБЛИЦА")), QStringLiteral("\"ТАБЛИЦА\""));
    for (const char *word : {"MONTH", "LEFT", "ROW", "CASE", "YEAR", "TRUE"})
        EXPECT_EQ(QuoteIdentifier(QString::fromLatin1(word)), QStringLiteral("\"%1\"").arg(QString::fromLatin1(word)));
    // Names as users write them: folded to upper case as the server folds them, unless written in quotes.
    EXPECT_EQ(NormalizeIdentifier(QStringLiteral(" orders ")), QStringLiteral("ORDERS"));
    EXPECT_EQ(NormalizeIdentifier(QStringLiteral("\"Order\"")), QStringLiteral("Order"));
    EXPECT_EQ(NormalizeIdentifier(QStringLiteral("\"a\"\"b\"")), QStringLiteral("a\"b"));
}

TEST(FbTextTest, Cp1251RoundTrip) {
    const QString s = QStringLiteral("Привет, Ёё №1 «»—€");
    const QByteArray b = EncodeText(s, 52);
    // One byte per character, including the euro sign, the dash and the number sign.
    EXPECT_EQ(b.size(), s.size());
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0xCF);
    EXPECT_EQ(DecodeText(b.constData(), b.size(), 52), s);
}

TEST_F(FbTest, SystemTableCharsAreTrimmed) {
    Exec(QStringLiteral("CREATE TABLE CUSTOMERS (ID INTEGER)"));
    Exec(QStringLiteral("CREATE GENERATOR GEN_CUSTOMERS"));
    // System tables pad names with blanks, and these must come back trimmed. CHAR columns of user
    // tables keep their padding, as ParametersOfEveryType checks.
    EXPECT_EQ(One(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CUSTOMERS'")),
              QStringLiteral("CUSTOMERS"));
    EXPECT_EQ(One(QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0")),
              QStringLiteral("GEN_CUSTOMERS"));
}

TEST_F(FbTest, GeneratorsAndProcedures) {
    Exec(QStringLiteral("CREATE GENERATOR G"));
    tr.Start();
    Statement gen(db, tr);
    // The step is a number literal: the engine cannot type a parameter there.
    gen.Prepare(QStringLiteral("SELECT GEN_ID(") + QuoteIdentifier(QStringLiteral("G")) +
                QStringLiteral(", 10) FROM RDB$DATABASE"));
    gen.Execute();
    ASSERT_TRUE(gen.Fetch());
    // A new generator starts at 0, so the first step of 10 returns 10.
    EXPECT_EQ(gen.Fields()[0].AsInt64(), 10);
    gen.Close();
    tr.Commit();

    Exec(QStringLiteral("CREATE PROCEDURE ADDP (A INTEGER, B INTEGER) RETURNS (S INTEGER) AS BEGIN S = :A + :B; END"));
    // SUSPEND hands out one row per turn of the loop, so this procedure can be selected from,
    // whereas ADDP gives a single result.
    Exec(QStringLiteral("CREATE PROCEDURE RANGEP (N INTEGER) RETURNS (I INTEGER) AS BEGIN I = 0; "
                        "WHILE (I < N) DO BEGIN I = I + 1; SUSPEND; END END"));
    tr.Start();
    Statement ex(db, tr);
    ex.Prepare(QStringLiteral("EXECUTE PROCEDURE ADDP :A, :B"));
    EXPECT_EQ(ex.Type(), StatementType::ExecProcedure);
    ex.Params()[0].SetInteger(2);
    ex.Params()[1].SetInteger(40);
    ex.Execute();
    // The result of an executed procedure can be read right after Execute, without a Fetch.
    EXPECT_EQ(ex.Fields().Find(QStringLiteral("S"))->AsInteger(), 42);
    Statement sel(db, tr);
    sel.Prepare(QStringLiteral("SELECT I FROM RANGEP(:N)"));
    sel.Params()[0].SetInteger(4);
    sel.Execute();
    int sum = 0;
    while (sel.Fetch())
        sum += sel.Fields()[0].AsInteger();
    // The argument 4 yields the rows 1, 2, 3 and 4, whose sum is 10.
    EXPECT_EQ(sum, 10);
    tr.Commit();
}

TEST_F(FbTest, ErrorsCarryCodesAndLeaveNothingHalfWritten) {
    Exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL, CONSTRAINT PK_T PRIMARY KEY (ID))"));
    tr.Start();
    Statement ins(db, tr);
    ins.Prepare(QStringLiteral("INSERT INTO T VALUES (:ID)"));
    ins.Params()[0].SetInteger(1);
    ins.Execute();
    try {
        // The bound value is still 1, so the second run breaks the primary key.
        ins.Execute();
        FAIL() << "duplicate key accepted";
    } catch (const EFIBError &e) {
        EXPECT_EQ(e.SQLCode(), -803);
        EXPECT_EQ(e.IBErrorCode(), isc_unique_key_violation);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("PK_T"))) << e.Message().toStdString();
        EXPECT_TRUE(e.StringArgs().contains(QStringLiteral("PK_T")));
        // The class is tested by name: code that handles EDatabaseError has to recognise this
        // error as well.
        EXPECT_TRUE(e.InheritsFrom(QStringLiteral("EDatabaseError")));
    }
    // The failed insert did not end the transaction. Committing it keeps the first row and nothing
    // of the second attempt.
    tr.Commit();
    EXPECT_EQ(One(QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("1"));

    tr.Start();
    Statement bad(db, tr);
    try {
        bad.Prepare(QStringLiteral("SELEC * FROM T"));
        FAIL() << "malformed SQL accepted";
    } catch (const EFIBError &e) {
        EXPECT_EQ(e.SQLCode(), -104);
        EXPECT_FALSE(e.IBMessage().isEmpty());
    }
    // A failed Prepare leaves the statement unprepared yet usable, as the next attempt on the same
    // object shows.
    EXPECT_FALSE(bad.Prepared());
    // The statement's own words in the message come back readable (the engine names the first letter).
    try {
        bad.Prepare(QStringLiteral("ВЫБРАТЬ * FROM T"));
        FAIL();
    } catch (const EFIBError &e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\nВ"))) << e.Message().toStdString();
    }
    tr.Rollback();
}

TEST(FbAttachTest, MissingFileFailsClearlyAndCreatesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing.fdb"));
    Attachment db;
    ConnectParams params;
    // Credentials are supplied so that the message can be checked for the password. The error has
    // to name the file but must not give away the secret.
    params.userName = QStringLiteral("SYSDBA");
    params.password = QStringLiteral("s3cret-Pa55");
    try {
        db.Attach(path, params);
        FAIL() << "attached to a missing file";
    } catch (const EFIBError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("missing.fdb"))) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("s3cret")));
        EXPECT_NE(e.IBErrorCode(), 0);
    }
    EXPECT_FALSE(db.Connected());
    // Unlike Create, Attach must not leave a new file behind when the database does not exist.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(FbTest, TransactionParams) {
    // An unknown option is refused while the parameter block is built, before any transaction
    // starts.
    EXPECT_THROW(Transaction::BuildTpb({QStringLiteral("bogus")}), EFIBError);
    const QByteArray tpb = Transaction::BuildTpb(
        {QStringLiteral("write"), QStringLiteral("isc_tpb_nowait"), QStringLiteral("read_committed"),
         QStringLiteral("rec_version"), QStringLiteral("lock_timeout=5")});
    // One version byte, four options of one byte each, and lock_timeout with its tag, a length
    // byte and a four-byte value. The size also shows that the name with the isc_tpb_ prefix is
    // accepted like the short ones.
    EXPECT_EQ(tpb.size(), 1 + 4 + 6);
    tr.Start({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    // The transaction is read-only, so creating a table in it has to fail.
    EXPECT_THROW(db.ExecuteImmediate(tr, QStringLiteral("CREATE TABLE X (A INTEGER)")), EFIBError);
    tr.Rollback();
}

TEST_F(FbTest, TwoDatabasesInOneTransaction) {
    Attachment db2;
    const QString path2 = dir.filePath(QStringLiteral("second.fdb"));
    db2.Create(path2, ConnectParams{});
    Exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    {
        // The table in the second database is created and committed in a transaction of its own,
        // so that the shared one below can already use it.
        Transaction t2;
        t2.AddAttachment(&db2);
        t2.Start();
        db2.ExecuteImmediate(t2, QStringLiteral("CREATE TABLE U (A INTEGER)"));
        t2.Commit();
    }
    Transaction both;
    both.AddAttachment(&db);
    both.AddAttachment(&db2);
    // Both attachments are joined before the start. The one Commit then covers the inserts in both
    // databases.
    both.Start();
    db.ExecuteImmediate(both, QStringLiteral("INSERT INTO T VALUES (1)"));
    db2.ExecuteImmediate(both, QStringLiteral("INSERT INTO U VALUES (2)"));
    both.Commit();
    // Reads through a new transaction on the second database alone, so it sees the row only
    // because the shared one was committed.
    Transaction t2;
    t2.AddAttachment(&db2);
    t2.Start();
    Statement st(db2, t2);
    st.Prepare(QStringLiteral("SELECT A FROM U"));
    st.Execute();
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.Fields()[0].AsInteger(), 2);
    // The cursor and the transaction on the second database are finished before it is dropped.
    st.Close();
    t2.Commit();
    db2.Drop();
    EXPECT_EQ(One(QStringLiteral("SELECT A FROM T")), QStringLiteral("1"));
}

TEST_F(FbTest, EventPostedInOneConnectionReachesAnother) {
    Attachment listener;
    listener.Attach(path, ConnectParams{});
    // The callback runs on another thread, so the mutex guards the list and the condition wakes
    // the test.
    std::mutex m;
    std::condition_variable cv;
    QStringList got;
    // Declared after the mutex, the condition and the list, so it is destroyed before the things
    // its callback uses.
    EventWatcher w(listener);
    w.Register({QStringLiteral("ORDER_ADDED"), QStringLiteral("OTHER")}, [&](const QString &name, int count) {
        std::lock_guard<std::mutex> l(m);
        got << QStringLiteral("%1:%2").arg(name).arg(count);
        cv.notify_all();
    });
    // Gives the registration time to take hold before the events are posted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Events go out when the transaction commits, which Exec does here. Two posts of the same name
    // in one transaction arrive as one notification with a count of 2.
    Exec(QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'ORDER_ADDED'; POST_EVENT 'ORDER_ADDED'; END"));
    {
        std::unique_lock<std::mutex> l(m);
        // The condition is checked before waiting, so a notification that came earlier is not
        // missed. After ten seconds the wait gives up and the comparison below fails.
        cv.wait_for(l, std::chrono::seconds(10), [&] { return !got.isEmpty(); });
    }
    // Stops notifications before the connection they arrive through is closed.
    w.Unregister();
    listener.Detach();
    std::lock_guard<std::mutex> l(m);
    EXPECT_EQ(got, QStringList{QStringLiteral("ORDER_ADDED:2")});
}

TEST_F(FbTest, CancelStopsALongQuery) {
    tr.Start();
    Statement st(db, tr);
    // Joins a system table with itself four times without a condition, so the work grows with the
    // fourth power of its row count and is still running when the cancel comes.
    st.Prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D"));
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Skips the cancel if the query has already finished. The flag is atomic because both
        // threads use it.
        if (!done)
            db.CancelOperation(fb_cancel_raise);
    });
    try {
        // The cancel may strike during Execute or during Fetch, so both stand inside the try
        // block.
        st.Execute();
        st.Fetch();
        done = true;
        // Joined before FAIL, which returns from the test: destroying a thread that is still
        // joinable would end the whole process. The handler below joins it for the same reason.
        canceller.join();
        FAIL() << "query was not cancelled";
    } catch (const EFIBError &e) {
        done = true;
        canceller.join();
        EXPECT_EQ(e.IBErrorCode(), isc_cancelled);
    }
    // The interrupted statement is released before its transaction is rolled back.
    st.Unprepare();
    tr.Rollback();
}
