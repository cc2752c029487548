// The SQL builder on a database made here: its tree per statement kind, the statements it writes, quoting of names
// that need it, parameters in declared order without packaged procedures, completion, and the database's
// connection given back as it was, also when connecting or reading fails.
#include "mardelle_fixture.h"
#include "ide/SQL__EditorProp.h"
#include "ide/ScriptMemo.h"
#include "ide/ScriptMemoStyler.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBQuery.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/ShownDialog.h"

#include <QKeyEvent>
#include <QWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

struct TBuilderDb {
    QTemporaryDir Dir;
    TComponent Owner{nullptr};
    TpFIBDatabase *Db = new TpFIBDatabase(&Owner);
    TpFIBTransaction *Tr = new TpFIBTransaction(&Owner);

    TBuilderDb() {
        Db->SetName(QStringLiteral("Db"));
        Db->SetDBName(Dir.filePath(QStringLiteral("builder.fdb")));
        Db->DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
        Db->SetDefaultTransaction(Tr);
        Db->CreateDatabase();
        for (const char *sql : {
                 "CREATE TABLE T_ONE (C INTEGER)",
                 "CREATE TABLE CUSTOMERS (NAME VARCHAR(20), ID INTEGER, CITY VARCHAR(20))",
                 "CREATE VIEW V_CUST AS SELECT ID, NAME FROM CUSTOMERS",
                 "CREATE TABLE \"orders\" (\"id\" INTEGER, \"Sum Total\" INTEGER, \"VALUE\" INTEGER, QTY INTEGER)",
                 "CREATE GENERATOR GEN_ID_CUST",
                 "CREATE PROCEDURE P_ONE (A INTEGER, B INTEGER) RETURNS (X INTEGER, Y INTEGER) AS "
                 "BEGIN X = A; Y = B; SUSPEND; END",
                 // Declared out of alphabetical order: the tree keeps the declared order.
                 "CREATE PROCEDURE P_ORDER (ZED INTEGER, ALPHA INTEGER) RETURNS (OMEGA INTEGER, BETA INTEGER) AS "
                 "BEGIN OMEGA = ZED; BETA = ALPHA; SUSPEND; END",
                 "CREATE PROCEDURE P_NONE AS BEGIN END",
                 // A packaged procedure named like a standalone one: its parameters must not join P_ONE's.
                 "CREATE PACKAGE PK AS BEGIN PROCEDURE P_ONE (Q INTEGER) RETURNS (R INTEGER); "
                 "PROCEDURE P_PACKED (A INTEGER) RETURNS (X INTEGER); END",
                 "CREATE PACKAGE BODY PK AS BEGIN PROCEDURE P_ONE (Q INTEGER) RETURNS (R INTEGER) AS BEGIN R = Q; "
                 "SUSPEND; END PROCEDURE P_PACKED (A INTEGER) RETURNS (X INTEGER) AS BEGIN X = A; SUSPEND; END END",
             })
            Db->Execute(QString::fromLatin1(sql));
        Db->Close();
    }
};

std::unique_ptr<TSQL_Edit__Form> NewBuilder(TStrings *Lines, TFIBDatabase *Db, TInspectorBase *Inspector = nullptr) {
    std::unique_ptr<TSQL_Edit__Form> f(
        static_cast<TSQL_Edit__Form *>(TComponent::NewComponent(TSQL_Edit__Form::ClassInfo(), Application)));
    f->Setup(Lines, Db, Inspector);
    return f;
}

// The tree as text: "name/picture" per top-level node, its children in brackets.
QStringList TreeText(TTreeView *Tree) {
    QStringList out;
    TTreeNodes *items = Tree->Items();
    for (Integer i = 0; i < items->RootCount(); ++i) {
        TTreeNode *n = items->Root(i);
        QStringList kids;
        for (Integer k = 0; k < n->Count(); ++k)
            kids << n->Item(k)->Text() + QLatin1Char('/') + QString::number(n->Item(k)->ImageIndex());
        out << n->Text() + QLatin1Char('/') + QString::number(n->ImageIndex()) + QLatin1Char('[') +
                   kids.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return out;
}

TTreeNode *FindNode(TTreeView *Tree, const QString &Text) {
    for (Integer i = 0; i < Tree->Items()->Count(); ++i)
        if (Tree->Items()->Item(i)->Text() == Text)
            return Tree->Items()->Item(i);
    return nullptr;
}

void Choose(TSQL_Edit__Form *F, Integer Statement) {
    F->RadioGroup1->SetItemIndex(Statement);
    F->RadioGroup1Click(F->RadioGroup1);
}

// Selects Node and presses "Generate SQL"; the editor's lines.
QStringList Generate(TSQL_Edit__Form *F, Integer Statement, const QString &Node) {
    Choose(F, Statement);
    TTreeNode *n = FindNode(F->NameList, Node);
    EXPECT_TRUE(n) << Node.toStdString();
    F->NameList->SetSelected(n);
    F->Button1->Click();
    QStringList lines;
    for (Integer i = 0; i < F->SQLMemo->Lines()->Count(); ++i)
        lines << F->SQLMemo->Lines()->Get(i);
    return lines;
}

TEST(SqlBuilder, TreePerStatementKindWithTrimmedNamesAndDeclaredParameterOrder) {
    TMardelleFixture f;
    f.Start();
    TBuilderDb d;
    TStringList sql;
    auto b = NewBuilder(&sql, d.Db);
    b->FormShow(b.get());
    EXPECT_EQ(b->Mode(), 0);
    // Select: tables, then views, then procedures (no packaged ones); columns in name order, parameters by kind
    // then as declared. Names come without the catalogue's padding.
    const QStringList all = {
        "CUSTOMERS/51[CITY/52 ID/52 NAME/52]",
        "T_ONE/51[C/52]",
        "orders/51[QTY/52 Sum Total/52 VALUE/52 id/52]",
        "V_CUST/49[ID/52 NAME/52]",
        "P_NONE/50[]",
        "P_ONE/50[A/53 B/53 X/52 Y/52]",
        "P_ORDER/50[ZED/53 ALPHA/53 OMEGA/52 BETA/52]",
    };
    EXPECT_EQ(TreeText(b->NameList), all);
    // Insert drops the views and the procedures; Update and Delete keep that very tree.
    Choose(b.get(), 1);
    EXPECT_EQ(b->Mode(), 1);
    const QStringList tables = all.mid(0, 3);
    EXPECT_EQ(TreeText(b->NameList), tables);
    TTreeNode *first = b->NameList->Items()->Root(0);
    for (Integer statement : {2, 3, 1}) {
        Choose(b.get(), statement);
        EXPECT_EQ(b->NameList->Items()->Root(0), first) << statement;
    }
    // Execute lists the procedures only; Select everything again.
    Choose(b.get(), 4);
    EXPECT_EQ(b->Mode(), 2);
    EXPECT_EQ(TreeText(b->NameList), all.mid(4));
    Choose(b.get(), 0);
    EXPECT_EQ(TreeText(b->NameList), all);
    // The pictures are in the project window's list the tree shows.
    ASSERT_TRUE(b->NameList->Images());
    EXPECT_GT(b->NameList->Images()->Count(), Integer(spInput));
}

TEST(SqlBuilder, StatementLayouts) {
    TMardelleFixture f;
    f.Start();
    TBuilderDb d;
    TStringList sql;
    auto b = NewBuilder(&sql, d.Db);
    b->FormShow(b.get());
    struct Case {
        Integer Statement;
        const char *Node;
        QStringList Lines;
    };
    const Case cases[] = {
        {0, "P_ONE", {"SELECT", "  X,", "  Y", "FROM P_ONE", "  (", "  :A,", "  :B", "  )"}},
        {0, "P_NONE", {"SELECT", "FROM P_NONE"}},
        {0, "CUSTOMERS", {"SELECT", "  CITY,", "  ID,", "  NAME", "FROM CUSTOMERS"}},
        {0, "V_CUST", {"SELECT", "  ID,", "  NAME", "FROM V_CUST"}},
        // A column stands for its table; an input parameter for its procedure.
        {0, "CITY", {"SELECT", "  CITY,", "  ID,", "  NAME", "FROM CUSTOMERS"}},
        {0, "ZED", {"SELECT", "  OMEGA,", "  BETA", "FROM P_ORDER", "  (", "  :ZED,", "  :ALPHA", "  )"}},
        {1, "T_ONE", {"INSERT INTO T_ONE", "  (", "  C", "  )", "VALUES", "  (", "  :C", "  )"}},
        {1, "CUSTOMERS",
         {"INSERT INTO CUSTOMERS", "  (", "  CITY,", "  ID,", "  NAME", "  )", "VALUES", "  (", "  :CITY,", "  :ID,",
          "  :NAME", "  )"}},
        {2, "T_ONE", {"UPDATE T_ONE SET", "  C = :C"}},
        {2, "CUSTOMERS", {"UPDATE CUSTOMERS SET", "  CITY = :CITY,", "  ID = :ID,", "  NAME = :NAME"}},
        {3, "CUSTOMERS", {"DELETE FROM CUSTOMERS"}},
        {3, "C", {"DELETE FROM T_ONE"}},
        {4, "P_ONE", {"EXECUTE PROCEDURE P_ONE", "  (", "  :A,", "  :B", "  )"}},
        {4, "P_NONE", {"EXECUTE PROCEDURE P_NONE"}},
        // Names the server keeps in another case, with blanks or that are reserved words go in double quotes.
        {0, "orders", {"SELECT", "  QTY,", "  \"Sum Total\",", "  \"VALUE\",", "  \"id\"", "FROM \"orders\""}},
        {1, "orders",
         {"INSERT INTO \"orders\"", "  (", "  QTY,", "  \"Sum Total\",", "  \"VALUE\",", "  \"id\"", "  )", "VALUES", "  (",
          "  :QTY,", "  :\"Sum Total\",", "  :\"VALUE\",", "  :\"id\"", "  )"}},
        {2, "orders",
         {"UPDATE \"orders\" SET", "  QTY = :QTY,", "  \"Sum Total\" = :\"Sum Total\",", "  \"VALUE\" = :\"VALUE\",",
          "  \"id\" = :\"id\""}},
        {3, "orders", {"DELETE FROM \"orders\""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Generate(b.get(), c.Statement, QString::fromLatin1(c.Node)), c.Lines) << c.Statement << " " << c.Node;
    // The generated statements run: the quoted ones too.
    for (const char *node : {"orders", "CUSTOMERS"}) {
        d.Tr->StartTransaction();
        TpFIBQuery q(nullptr);
        q.SetDatabase(d.Db);
        q.SetTransaction(d.Tr);
        for (Integer statement : {1, 2, 3}) {
            const QStringList lines = Generate(b.get(), statement, QString::fromLatin1(node));
            q.SQL()->SetText(lines.join(QLatin1Char('\n')));
            EXPECT_NO_THROW(q.Prepare()) << node << " " << statement;
        }
        d.Tr->Rollback();
    }
    // Without a selected node nothing is written.
    b->NameList->SetSelected(nullptr);
    b->SQLMemo->SetText(QStringLiteral("kept"));
    b->GenerateSQL();
    EXPECT_EQ(b->SQLMemo->Text().trimmed(), QStringLiteral("kept"));
}

TEST(SqlBuilder, WindowAsLaidOut) {
    TMardelleFixture f;
    f.Start();
    TStringList sql;
    sql.SetText(QStringLiteral("select *\r\nfrom t"));
    auto b = NewBuilder(&sql, nullptr);
    EXPECT_EQ(b->Caption(), QStringLiteral("SQL Builder"));
    EXPECT_EQ(b->ClientWidth(), 631);
    EXPECT_EQ(b->ClientHeight(), 498);
    EXPECT_EQ(b->Position(), poScreenCenter);
    EXPECT_EQ(b->RadioGroup1->Caption(), QStringLiteral("SQL"));
    EXPECT_EQ(b->RadioGroup1->Columns(), 5);
    EXPECT_EQ(b->RadioGroup1->Items()->Text(), QStringLiteral("Select\r\nInsert\r\nUpdate\r\nDelete\r\nExecute\r\n"));
    EXPECT_EQ(b->RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(b->NameList->Width(), 233);
    EXPECT_TRUE(b->NameList->ReadOnly());
    EXPECT_TRUE(b->NameList->AutoExpand());
    EXPECT_TRUE(b->NameList->RightClickSelect());
    EXPECT_EQ(b->SQLMemo->Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(b->SQLMemo->Font()->Height(), -13);
    EXPECT_EQ(b->Button1->Caption(), QStringLiteral("Generate SQL"));
    EXPECT_EQ(b->Button2->Caption(), QStringLiteral("OK"));
    EXPECT_EQ(b->Button3->Caption(), QStringLiteral("Cancel"));
    EXPECT_EQ(b->Trans->TimeoutAction(), TARollback);
    for (TpFIBDataSet *d : {b->Procs, b->Params, b->Tables, b->RFields})
        EXPECT_EQ(d->Transaction(), b->Trans) << d->Name().toStdString();
    // The editor edits a copy of the lines.
    EXPECT_EQ(b->SQLMemo->Lines()->Text(), sql.Text());
    EXPECT_NE(b->SQLMemo->Lines(), static_cast<TStrings *>(&sql));
}

TEST(SqlBuilder, StylerAndCompletion) {
    TMardelleFixture f;
    f.Start();
    TBuilderDb d;
    TStringList sql;
    auto b = NewBuilder(&sql, d.Db);
    b->FormShow(b.get());
    TScriptMemoStyler *s = b->Styler;
    ASSERT_EQ(b->SQLMemo->Styler(), s);
    EXPECT_EQ(s->KeyWordList()->Count(), 38);
    EXPECT_EQ(s->KeyWordList()->Get(0), QStringLiteral("SELECT"));
    EXPECT_EQ(s->KeyWordList()->Get(27), QStringLiteral("SUSPEN"));
    EXPECT_EQ(s->KeyWordList()->Get(37), QStringLiteral("FIELD"));
    EXPECT_EQ(s->HelpStringList()->Text(), s->KeyWordList()->Text());
    EXPECT_EQ(s->CommentBlockOpen(), QStringLiteral("/*"));
    EXPECT_EQ(s->CommentLine(), QStringLiteral("--"));
    EXPECT_EQ(s->KeyWordStyle()->FontColor, clBlue);
    EXPECT_TRUE(s->CommentStyle()->Italic);

    // The editor asks the builder: the keywords, then the selected node and its children.
    TStringList list(true);
    TStrings *p = &list;
    b->NameList->SetSelected(nullptr);
    ASSERT_TRUE(b->SQLMemo->OnGetHelpList);
    b->SQLMemo->OnGetHelpList(p, QString());
    EXPECT_EQ(list.Text(), s->KeyWordList()->Text());
    b->NameList->SetSelected(FindNode(b->NameList, QStringLiteral("P_ONE")));
    b->SQLMemo->OnGetHelpList(p, QString());
    ASSERT_EQ(list.Count(), 38 + 5);
    QStringList tail;
    for (Integer i = 38; i < list.Count(); ++i)
        tail << list.Get(i);
    EXPECT_EQ(tail, (QStringList{"P_ONE", "A", "B", "X", "Y"}));
}

TEST(SqlBuilder, ConnectionGivenBackAndTransactionEndedAlsoOnFailure) {
    TMardelleFixture f;
    f.Start();
    TBuilderDb d;
    TStringList sql;
    for (bool connected : {false, true}) {
        d.Db->SetConnected(connected);
        {
            auto b = NewBuilder(&sql, d.Db);
            b->FormShow(b.get());
            EXPECT_TRUE(d.Db->Connected());
            EXPECT_FALSE(b->Trans->InTransaction());
            EXPECT_GT(b->NameList->Items()->Count(), 0);
        }
        EXPECT_EQ(d.Db->Connected(), connected);
    }
    // Reading fails halfway: the error goes out, the builder's transaction is over, the connection given back.
    for (bool connected : {false, true}) {
        d.Db->SetConnected(connected);
        {
            auto b = NewBuilder(&sql, d.Db);
            b->Params->SelectSQL()->Put(0, QStringLiteral("select no_such_column,"));
            EXPECT_ANY_THROW(b->FormShow(b.get()));
            EXPECT_FALSE(b->Trans->InTransaction());
        }
        EXPECT_EQ(d.Db->Connected(), connected);
    }
    // A database that cannot be reached stays disconnected; the text can still be edited.
    d.Db->Close();
    TComponent owner(nullptr);
    auto *gone = new TpFIBDatabase(&owner);
    gone->SetDBName(d.Dir.filePath(QStringLiteral("missing/none.fdb")));
    gone->DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
    {
        auto b = NewBuilder(&sql, gone);
        EXPECT_ANY_THROW(b->FormShow(b.get()));
        EXPECT_FALSE(b->Trans->InTransaction());
    }
    EXPECT_FALSE(gone->Connected());
    // Without a database the tree stays empty.
    auto b = NewBuilder(&sql, nullptr);
    b->FormShow(b.get());
    EXPECT_EQ(b->NameList->Items()->Count(), 0);
    Choose(b.get(), 4);
    EXPECT_EQ(b->NameList->Items()->Count(), 0);
    EXPECT_EQ(b->Styler->HelpStringList()->Count(), 38);
}

// Runs Step on the builder once it is up modally.
void WhenBuilderUp(std::function<void(TSQL_Edit__Form *)> Step) { WhenDialogUp(Step, "no builder shown"); }

TEST(SqlBuilder, SqlRowsOfDatasetsAndQueriesOpenItOkWritesBackCancelKeeps) {
    TMardelleFixture f;
    f.Start();
    TBuilderDb d;
    TForm owner(nullptr);
    auto *data = new TpFIBDataSet(&owner);
    data->SetDatabase(d.Db);
    auto *query = new TpFIBQuery(&owner);
    query->SetDatabase(d.Db);
    auto *memo = new TMemo(&owner);
    TInspector *inspector = f.Project->Inspector;

    // The rule: a TStrings row named like an SQL text of a dataset or query selected in the inspector.
    struct Rule {
        TPersistent *Object;
        const char *Prop;
        bool Builder;
    };
    for (const Rule &r : {Rule{data, "SelectSQL", true}, Rule{data, "InsertSQL", true}, Rule{data, "UpdateSQL", true},
                          Rule{data, "DeleteSQL", true}, Rule{data, "RefreshSQL", true}, Rule{query, "SQL", true},
                          Rule{memo, "Lines", false}}) {
        inspector->SetSelection(SelectionOf(r.Object));
        PPropInfo p = GetPropInfo(r.Object, QString::fromLatin1(r.Prop));
        ASSERT_TRUE(p) << r.Prop;
        EXPECT_EQ(f.Project->InspectorGetEditorClass(p, r.Object) == EditorClassOf<TSQLEditProperty>(), r.Builder)
            << r.Prop;
    }

    inspector->SetSelection(SelectionOf(data));
    data->SelectSQL()->SetText(QStringLiteral("select 1 from rdb$database"));
    TSQLEditProperty editor(inspector, 1);
    editor.BindEntry(0, data, GetPropInfo(data, QStringLiteral("SelectSQL")));
    const Integer marks = inspector->ModifiedCount;
    // Cancel: nothing changes, the database is disconnected again.
    WhenBuilderUp([](TSQL_Edit__Form *b) {
        EXPECT_EQ(b->SQLMemo->Lines()->Get(0), QStringLiteral("select 1 from rdb$database"));
        b->NameList->SetSelected(FindNode(b->NameList, QStringLiteral("T_ONE")));
        b->Button1->Click();
        b->Button3->Click();
    });
    editor.PerformEdit();
    EXPECT_EQ(data->SelectSQL()->Text().trimmed(), QStringLiteral("select 1 from rdb$database"));
    EXPECT_EQ(inspector->ModifiedCount, marks);
    EXPECT_FALSE(d.Db->Connected());
    // OK: the generated statement is the dataset's, the module marked modified.
    WhenBuilderUp([](TSQL_Edit__Form *b) {
        b->NameList->SetSelected(FindNode(b->NameList, QStringLiteral("T_ONE")));
        b->Button1->Click();
        b->Button2->Click();
    });
    editor.PerformEdit();
    EXPECT_EQ(data->SelectSQL()->Text(), QStringLiteral("SELECT\r\n  C\r\nFROM T_ONE\r\n"));
    EXPECT_EQ(inspector->ModifiedCount, marks + 1);
    EXPECT_FALSE(d.Db->Connected());
    // The query's SQL row opens it the same way.
    inspector->SetSelection(SelectionOf(query));
    TSQLEditProperty queryEditor(inspector, 1);
    queryEditor.BindEntry(0, query, GetPropInfo(query, QStringLiteral("SQL")));
    WhenBuilderUp([](TSQL_Edit__Form *b) {
        EXPECT_EQ(b->Database()->Name(), QStringLiteral("Db"));
        Choose(b, 4);
        b->NameList->SetSelected(FindNode(b->NameList, QStringLiteral("P_NONE")));
        b->Button1->Click();
        b->Button2->Click();
    });
    queryEditor.PerformEdit();
    EXPECT_EQ(query->SQL()->Text(), QStringLiteral("EXECUTE PROCEDURE P_NONE\r\n"));
    // Something that is neither a dataset nor a query opens nothing.
    inspector->SetSelection(SelectionOf(memo));
    TSQLEditProperty memoEditor(inspector, 1);
    memoEditor.BindEntry(0, memo, GetPropInfo(memo, QStringLiteral("Lines")));
    bool opened = false;
    QTimer::singleShot(0, [&opened] {
        if (auto *b = ShownDialog<TSQL_Edit__Form>()) {
            opened = true;
            b->Button3->Click();
        }
    });
    memoEditor.PerformEdit();
    Pump();
    EXPECT_FALSE(opened);
    inspector->SetSelection(TSelectionList());
}

// Esc and Enter in the editor serve its completion list while it is up; only then does Esc reach Cancel.
TEST(SqlBuilder, EscapeAndEnterServeTheCompletionListFirst) {
    TMardelleFixture f;
    f.Start();
    TBuilderDb d;
    TStringList sql;
    sql.SetText(QStringLiteral("WHERE "));
    struct Seen {
        bool UpAfterEscape = false, ListClosed = false, UpAfterEnter = false;
        QString Line;
    } seen;
    WhenBuilderUp([&seen](TSQL_Edit__Form *b) {
        TScriptMemo *m = b->SQLMemo;
        auto send = [m](int key, Qt::KeyboardModifiers mods, const QString &text) {
            QKeyEvent press(QEvent::KeyPress, key, mods, 0, 0, 0, text);
            QApplication::sendEvent(m->Handle(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, mods, 0, 0, 0, text);
            QApplication::sendEvent(m->Handle(), &release);
        };
        m->SetCaretPos(6, 0);
        send(Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
        EXPECT_NE(m->Helper(), nullptr);
        send(Qt::Key_Escape, Qt::NoModifier, QString());
        seen.ListClosed = m->Helper() == nullptr;
        seen.UpAfterEscape = b->ModalResult() == mrNone;
        // Enter takes the list's entry and stays in the builder.
        send(Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
        send(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        seen.UpAfterEnter = b->ModalResult() == mrNone;
        seen.Line = m->Lines()->Get(0);
        // With the list gone Esc is the dialog's Cancel.
        send(Qt::Key_Escape, Qt::NoModifier, QString());
    });
    EXPECT_FALSE(ExecuteSqlBuilder(&sql, d.Db, nullptr));
    EXPECT_TRUE(seen.ListClosed);
    EXPECT_TRUE(seen.UpAfterEscape);
    EXPECT_TRUE(seen.UpAfterEnter);
    EXPECT_EQ(seen.Line, QStringLiteral("WHERE AND"));
    EXPECT_EQ(sql.Text(), QStringLiteral("WHERE \r\n"));
}

} // namespace
