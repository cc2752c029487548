// The data-access pack as project scripts use it, run by the engine against an embedded database the test makes.
#include "engine/ScriptApp.h"

#include "platform/fib/FIBDatabase.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/LocalConv.h"
#include "shared/ProjectFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs script projects against an embedded database and checks, text by text, what the scripts say
// with ShowMessage. SetUp makes the database file with its table, generator and procedure; Run
// packs Module entries into a project in the same folder, starts an engine on it and returns the
// texts that the dialog hook has gathered in FSaid. The scripts open the same file through
// ConfigPath, so the file name has to agree on both sides. TearDown ends the engine before it
// drops the database.
struct Module {
    QString Name, FormText, Script;
};

class FibBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        // Each dialog is answered at once with its default, so a ShowMessage can't stop the test,
        // and its text is kept in order. The lambda holds this, which is why TearDown must put the
        // old hook back before the fixture goes.
        FOldHook = SetDialogAnswerHook([this](TDialogRequest &R) {
            FSaid << R.Text;
            return R.DefaultResult;
        });
        TFIBDatabase db;
        TFIBTransaction tr;
        db.SetDBName(DatabasePath());
        db.DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
        db.DBParams()->Add(QStringLiteral("lc_ctype=WIN1251"));
        tr.SetDefaultDatabase(&db);
        db.SetDefaultTransaction(&tr);
        db.CreateDatabase();
        // The primary key is what both tests break on purpose to get SQL code -803. BIGINT is
        // needed because the generated ids lie above 32 bits.
        db.Execute(QStringLiteral("CREATE TABLE PEOPLE (ID BIGINT NOT NULL PRIMARY KEY, NAME VARCHAR(40))"));
        db.Execute(QStringLiteral("CREATE GENERATOR G_PEOPLE"));
        db.Execute(QStringLiteral("CREATE PROCEDURE ADD_PERSON (ID BIGINT, NAME VARCHAR(40)) AS BEGIN "
                                  "INSERT INTO PEOPLE (ID, NAME) VALUES (:ID, :NAME); END"));
        db.Close();
    }
    // The engine goes first, while the hook still answers its dialogs; then the database can be
    // dropped by a new object that has just the path and the user name.
    void TearDown() override {
        FApp.reset();
        SetDialogAnswerHook(FOldHook);
        TFIBDatabase db;
        db.SetDBName(DatabasePath());
        db.DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
        db.DropDatabase();
    }
    QString DatabasePath() const { return FDir.filePath(QStringLiteral("people.fdb")); }

    // Runs the project; what its scripts said with ShowMessage, one entry per call.
    QStringList Run(const std::vector<Module> &Modules) {
        ProjectFile::TCategoryModules categories;
        for (const Module &m : Modules)
            categories[mcBasic].push_back({m.Name, m.FormText, m.Script});
        TProjOptions options;
        QStringList items = ProjectFile::WriteProjectItems(ProjectFile::OptionsText(&options), categories);
        const QString path = FDir.filePath(QStringLiteral("project.xmd"));
        ProjectFile::SaveLines(path, items);
        FApp = std::make_unique<TScriptApp>();
        FApp->Start({path});
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't stand in a
        // function with a result.
        EXPECT_FALSE(FApp->CompileFailed());
        return FSaid;
    }

    QTemporaryDir FDir;
    std::unique_ptr<TScriptApp> FApp;
    QStringList FSaid;
    TDialogAnswerHook FOldHook;
};

// The components go with Own at the end, so the database is free to be dropped.
const char *const kConnect = "  Own := TComponent.Create(nil);\r\n"
                             "  DB := TpFIBDatabase.Create(Own);\r\n"
                             "  TR := TpFIBTransaction.Create(Own);\r\n"
                             "  DB.DBName := ConfigPath + 'people.fdb';\r\n"
                             "  DB.DBParams.Add('user_name=SYSDBA');\r\n"
                             "  DB.DefaultTransaction := TR;\r\n"
                             "  DB.Open;\r\n";

} // namespace

// One script walks through the pack on a single connection, and later steps build on earlier ones:
// the generated id is the base of the inserted keys, those rows feed the query and the dataset,
// and the repeated key id + 1 provokes the error.
TEST_F(FibBindingTest, QueriesDatasetsErrorsAndTheScripter) {
    // kConnect is spliced in right after begin and relies on DB, TR and Own being declared here.
    // The other components are created with Own too, so the one Own.Free at the end releases them.
    // DS.Last comes before RecordCount because the count covers the rows fetched so far.
    const QString main = QStringLiteral(
        "var DB: TpFIBDatabase; TR: TpFIBTransaction; Q: TpFIBQuery; DS: TpFIBDataSet; S: TpFIBScripter;\r\n"
        "    Own: TComponent; id: Int64; i, idx: Integer;\r\n"
        "begin\r\n") + QLatin1String(kConnect) + QStringLiteral(
        "  ShowMessage('connected ' + IntToStr(Ord(DB.Connected)));\r\n"
        // A step beyond 32 bits passes unchanged and the value comes back whole.
        "  id := DB.Gen_Id('G_PEOPLE', 4294967296 * 3 + 7);\r\n"
        "  ShowMessage('gen ' + IntToStr(id) + ' ' + IntToStr(DB.Gen_Id('G_PEOPLE', 1) - id));\r\n"
        "  ShowMessage('count ' + VarToStr(DB.QueryValue('SELECT COUNT(*) FROM PEOPLE', 0)));\r\n"
        "  Q := TpFIBQuery.Create(Own);\r\n"
        "  Q.Database := DB; Q.Transaction := TR;\r\n"
        "  Q.SQL.Text := 'INSERT INTO PEOPLE (ID, NAME) VALUES (:ID, :NAME)';\r\n"
        "  TR.StartTransaction;\r\n"
        "  ShowMessage('in ' + IntToStr(Ord(TR.InTransaction)));\r\n"
        "  for i := 1 to 3 do begin\r\n"
        "    Q.ParamByName('ID').AsInt64 := id + i;\r\n"
        "    Q.PN('NAME').AsString := 'Иванов ' + IntToStr(i);\r\n"
        "    Q.ExecQuery;\r\n"
        "  end;\r\n"
        "  Q.ExecProcWithParam('ADD_PERSON', [id + 10, 'Петров']);\r\n"
        "  TR.Commit;\r\n"
        "  ShowMessage('in ' + IntToStr(Ord(TR.InTransaction)));\r\n"
        // The cached statement runs again and sees the new rows.
        "  ShowMessage('count ' + VarToStr(DB.QueryValue('SELECT COUNT(*) FROM PEOPLE', 0)));\r\n"
        "  Q.SQL.Text := 'SELECT ID, NAME FROM PEOPLE ORDER BY ID';\r\n"
        "  TR.StartTransaction;\r\n"
        "  ShowMessage('open before ' + IntToStr(Ord(Q.Open)));\r\n"
        "  Q.ExecQuery;\r\n"
        "  idx := -1;\r\n"
        "  if Q.FieldExist('NAME', idx) then\r\n"
        "    ShowMessage('open ' + IntToStr(Ord(Q.Open)) + ' fields ' + IntToStr(Q.FieldCount) + ' NAME at ' +\r\n"
        "      IntToStr(idx) + ' same ' + IntToStr(Ord(Q.FN('ID') = Q.FieldByName('ID'))));\r\n"
        "  while not Q.Eof do begin\r\n"
        "    ShowMessage(Q.FN('NAME').AsString + ' ' + IntToStr(Q.FieldByName('ID').AsInt64 - id));\r\n"
        "    Q.Next;\r\n"
        "  end;\r\n"
        "  TR.Commit;\r\n"
        "  DS := TpFIBDataSet.Create(Own);\r\n"
        "  DS.Database := DB; DS.Transaction := TR;\r\n"
        "  DS.SelectSQL.Text := 'SELECT ID, NAME FROM PEOPLE ORDER BY ID';\r\n"
        "  DS.Open;\r\n"
        "  i := 0;\r\n"
        "  while not DS.Eof do begin i := i + 1; DS.Next; end;\r\n"
        "  ShowMessage('state ' + IntToStr(DS.State) + ' rows ' + IntToStr(i));\r\n"
        // Always ignoring case, the key a prefix.
        "  if DS.Locate('NAME', 'пЕТ') then ShowMessage('located ' + DS.FN('NAME').AsString);\r\n"
        "  DS.Conditions.AddCondition('IVANOV', 'NAME STARTING WITH ''Иванов''', True);\r\n"
        "  DS.Conditions.Apply;\r\n"
        "  DS.Last;\r\n"
        "  ShowMessage('conditions ' + IntToStr(Ord(DS.Conditions.Applied)) + ' ' + IntToStr(DS.RecordCount));\r\n"
        "  DS.Close;\r\n"
        "  if TR.InTransaction then TR.Commit;\r\n"
        "  try\r\n"
        "    TR.StartTransaction;\r\n"
        "    Q.SQL.Text := 'INSERT INTO PEOPLE (ID, NAME) VALUES (:ID, :NAME)';\r\n"
        "    Q.PN('ID').AsInt64 := id + 1;\r\n"
        "    Q.PN('NAME').AsString := 'again';\r\n"
        "    Q.ExecQuery;\r\n"
        "  except\r\n"
        "    on E: EFIBError do ShowMessage('caught ' + IntToStr(E.SQLCode) + ' ' + E.Message);\r\n"
        "  end;\r\n"
        "  TR.Rollback;\r\n"
        "  try\r\n"
        "    raise EFIBError.Create(-901, 'своя ошибка', DB);\r\n"
        "  except\r\n"
        "    on E: EDatabaseError do begin\r\n"
        "      EFIBError(E).CustomMessage := 'custom';\r\n"
        "      ShowMessage('raised ' + E.ClassName + ' ' + IntToStr(EFIBError(E).SQLCode) + ' ' + E.Message + ' ' +\r\n"
        "        EFIBError(E).Msg + ' ' + EFIBError(E).CustomMessage);\r\n"
        "    end;\r\n"
        "  end;\r\n"
        "  ShowMessage(Format('constants %d %d %d %d %d %d %d %d %d %d', [qoStartTransaction, qoAutoCommit,\r\n"
        "    dcForceMasterRefresh, poFetchAll, psGetOrderInfo, uaApplied, TACommit, keUniqueViolation, oeCheck, dsEdit]));\r\n"
        "  S := TpFIBScripter.Create(Own);\r\n"
        "  S.Database := DB; S.Transaction := TR;\r\n"
        "  S.Script.Text := 'INSERT INTO PEOPLE (ID, NAME) VALUES (1, ''S1'');' + #13#10 +\r\n"
        "    'INSERT INTO PEOPLE (ID, NAME) VALUES (2, ''S2'');';\r\n"
        "  S.Parse(';');\r\n"
        "  ShowMessage('statements ' + IntToStr(S.StatementsCount));\r\n"
        "  TR.StartTransaction;\r\n"
        "  S.ExecuteScript;\r\n"
        "  if TR.InTransaction then TR.Commit;\r\n"
        "  ShowMessage('after script ' + DB.QueryValueAsStr('SELECT COUNT(*) FROM PEOPLE WHERE ID < 3', 0));\r\n"
        "  Own.Free;\r\n"
        "end.");
    const QStringList said = Run({{QStringLiteral("Main"), QString(), main}});
    // 12884901895. A new generator stands at zero, so the first Gen_Id returns the step itself;
    // the second adds 1, which the script prints as the difference.
    const qint64 id = 4294967296LL * 3 + 7;
    // Keys are printed relative to id: the loop gives 1 to 3 and ADD_PERSON 10, four rows in all.
    // 'open before 0' is the query with new SQL text, not yet executed. NAME is the second column
    // and has index 1. The condition STARTING WITH 'Иванов' leaves out Петров, so 3 rows remain.
    const QStringList expected = {
        QStringLiteral("connected 1"),
        QStringLiteral("gen %1 1").arg(id),
        QStringLiteral("count 0"),
        QStringLiteral("in 1"),
        QStringLiteral("in 0"),
        QStringLiteral("count 4"),
        QStringLiteral("open before 0"),
        QStringLiteral("open 1 fields 2 NAME at 1 same 1"),
        QStringLiteral("Иванов 1 1"),
        QStringLiteral("Иванов 2 2"),
        QStringLiteral("Иванов 3 3"),
        QStringLiteral("Петров 10"),
        QStringLiteral("state 1 rows 4"),
        QStringLiteral("located Петров"),
        QStringLiteral("conditions 1 3"),
    };
    // 15 texts are compared one by one and 5 more are read by index below, so at least 20 must be
    // there; ASSERT stops the test before said[19] could be out of range, and prints what was
    // said.
    ASSERT_GE(said.size(), expected.size() + 5) << said.join(u'\n').toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(said[i], expected[i]);
    // The server's own text with its SQL code.
    EXPECT_TRUE(said[15].startsWith(QStringLiteral("caught -803 violation of PRIMARY or UNIQUE KEY constraint")))
        << said[15].toStdString();
    // The script catches the base class EDatabaseError, yet ClassName still gives EFIBError.
    // Message and Msg both hold the text given to Create, and setting CustomMessage changes
    // neither.
    EXPECT_EQ(said[16], QStringLiteral("raised EFIBError -901 своя ошибка своя ошибка custom"));
    // The numbers follow the order of the script's array: poFetchAll is the fourth and 11,
    // keUniqueViolation the eighth and 6. That 6 comes back in the next test as the kind of the
    // key error.
    EXPECT_EQ(said[17], QStringLiteral("constants 1 2 4 11 7 5 2 6 8 2"));
    EXPECT_EQ(said[18], QStringLiteral("statements 2"));
    // The ids made from the generator are far above 3, so the WHERE clause counts just the two
    // rows of the script.
    EXPECT_EQ(said[19], QStringLiteral("after script 2"));
}

// Each module's errors reach its own handler's procedure, whichever handler the process made last.
TEST_F(FibBindingTest, AnErrorReachesTheHandlerOfTheFailingQuerysModule) {
    // Each name carries the number n, so the two modules share no component names. The handler has
    // no property that ties it to a database or query, so it must be found by the module it lies
    // in. DefaultTransaction names TR before that object appears in the text and has to be
    // resolved later.
    auto dataModule = [](const QString &n) {
        return QStringLiteral("object DM%1: TDataModule\r\n"
                              "  object DB%1: TpFIBDatabase\r\n"
                              "    DBParams.Strings = (\r\n"
                              "      'user_name=SYSDBA')\r\n"
                              "    DefaultTransaction = TR%1\r\n"
                              "  end\r\n"
                              "  object TR%1: TpFIBTransaction\r\n"
                              "    DefaultDatabase = DB%1\r\n"
                              "  end\r\n"
                              "  object Q%1: TpFIBQuery\r\n"
                              "    Database = DB%1\r\n"
                              "    Transaction = TR%1\r\n"
                              "  end\r\n"
                              "  object EH%1: TpFibErrorHandler\r\n"
                              "    OnFIBErrorEvent = EH%1Error\r\n"
                              "  end\r\n"
                              "end\r\n")
            .arg(n);
    };
    // The event procedure writes sender, error kind and SQL code to the log of its own unit, so
    // the text shows which handler ran and for which query. Main can read Log1 and Log2 through
    // its uses clause.
    auto unit = [](const QString &n) {
        return QStringLiteral("var Log%1: string;\r\n"
                              "procedure EH%1Error(Sender: TObject; ErrorValue: EFIBError; KindIBError: TKindIBError;\r\n"
                              "  var DoRaise: Boolean);\r\n"
                              "begin\r\n"
                              "  Log%1 := Log%1 + TComponent(Sender).Name + ' ' + IntToStr(KindIBError) + ' ' +\r\n"
                              "    IntToStr(ErrorValue.SQLCode) + ';';\r\n"
                              "  DoRaise := False;\r\n"
                              "end;\r\n"
                              "begin\r\n"
                              "end.")
            .arg(n);
    };
    // Fail inserts key 7 twice in one transaction: the first ExecQuery succeeds, the second breaks
    // the primary key. The Rollback takes the row away, so the call for the other module can
    // insert 7 anew. Both modules exist before the first Fail, so EH2 is already the newest
    // handler when Q1 fails.
    const QString main = QStringLiteral(
        "uses 'Unit1', 'Unit2';\r\n"
        "procedure Fail(D: TDataModule; const N: string);\r\n"
        "var Q: TpFIBQuery;\r\n"
        "begin\r\n"
        "  TpFIBDatabase(D.FindComponent('DB' + N)).DBName := ConfigPath + 'people.fdb';\r\n"
        "  TpFIBDatabase(D.FindComponent('DB' + N)).Open;\r\n"
        "  Q := TpFIBQuery(D.FindComponent('Q' + N));\r\n"
        "  Q.SQL.Text := 'INSERT INTO PEOPLE (ID, NAME) VALUES (7, ''x'')';\r\n"
        "  TpFIBTransaction(D.FindComponent('TR' + N)).StartTransaction;\r\n"
        "  Q.ExecQuery;\r\n"
        "  try Q.ExecQuery; except ShowMessage('raised anyway'); end;\r\n"
        "  TpFIBTransaction(D.FindComponent('TR' + N)).Rollback;\r\n"
        "end;\r\n"
        "var D1, D2: TDataModule;\r\n"
        "begin\r\n"
        "  D1 := CreateDataModule(Application, 'DM1');\r\n"
        "  D2 := CreateDataModule(Application, 'DM2');\r\n"
        "  Fail(D1, '1');\r\n"
        "  ShowMessage('1: ' + Log1 + ' 2: ' + Log2);\r\n"
        "  Fail(D2, '2');\r\n"
        "  ShowMessage('1: ' + Log1 + ' 2: ' + Log2 + ' last ' +\r\n"
        "    IntToStr(TpFibErrorHandler(D2.FindComponent('EH2')).LastError));\r\n"
        "  D1.Free; D2.Free;\r\n"
        "end.");
    const QStringList said = Run({{QStringLiteral("Main"), QString(), main},
                                  {QStringLiteral("Unit1"), dataModule(QStringLiteral("1")), unit(QStringLiteral("1"))},
                                  {QStringLiteral("Unit2"), dataModule(QStringLiteral("2")), unit(QStringLiteral("2"))}});
    // The handler's procedure kept the error from being raised (DoRaise := False): the pack turns it into a silent
    // abort, which the script's except block still sees.
    ASSERT_EQ(said.size(), 4) << said.join(u'\n').toStdString();
    // said[0] and said[2] are the 'raised anyway' texts. After the first failure Log2 must still
    // be empty.
    EXPECT_EQ(said[1], QStringLiteral("1: Q1 6 -803; 2: "));
    // LastError holds the error kind 6, not the SQL code -803.
    EXPECT_EQ(said[3], QStringLiteral("1: Q1 6 -803; 2: Q2 6 -803; last 6"));
}
