// The fields editor on an embedded database: one window per dataset, "Add all fields" keeping what the table still
// has and restoring the fields when the open fails, names made from the dataset's and field's names, Delete and
// "Clear all" letting the inspector go first, the names copied with LF CR.
#include "mardelle_fixture.h"
#include "ide/FieldsEdits_Form.h"
#include "platform/db/Fields.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Puts a database, a transaction and the dataset DS on the designed MainForm, which owns them, so
// the fixture deletes none of the three itself. The name DS matters: the field names expected by
// the tests start with it. The table has three columns, and the one with a blank in its name
// forces the editor to make a valid component name.
struct TFieldsFixture : TMardelleFixture {
    QTemporaryDir DbDir;
    TDesForm *Form = nullptr;
    TpFIBDatabase *Db = nullptr;
    TpFIBTransaction *Tr = nullptr;
    TpFIBDataSet *Data = nullptr;
    TFieldsFixture() {
        Start();
        Form = DesignedForm(QStringLiteral("MainForm"));
        Db = new TpFIBDatabase(Form);
        Tr = new TpFIBTransaction(Form);
        Db->SetDBName(DbDir.filePath(QStringLiteral("f.fdb")));
        Db->DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
        Db->SetDefaultTransaction(Tr);
        Db->CreateDatabase();
        Db->Execute(QStringLiteral("CREATE TABLE T (A INTEGER, C VARCHAR(10), \"X Y\" INTEGER)"));
        Data = new TpFIBDataSet(Form);
        Data->SetName(QStringLiteral("DS"));
        Data->SetDatabase(Db);
        Data->SetTransaction(Tr);
        Data->SelectSQL()->SetText(QStringLiteral("SELECT A, C, \"X Y\" FROM T"));
    }
    // The order counts: windows that look at the dataset go first, then an open transaction is
    // ended, and only then is the database dropped. All of it runs in the destructor's body, while
    // DbDir still exists, because members are destroyed after the body.
    ~TFieldsFixture() {
        // The loop runs over a copy of the list, so a window that takes itself off
        // OpenFieldsEditorList while it is deleted cannot upset the iteration.
        for (TFields_Edit_Form *e : std::vector<TFields_Edit_Form *>(OpenFieldsEditorList()))
            delete e;
        if (Tr->InTransaction())
            Tr->Rollback();
        Db->DropDatabase();
    }
    // Makes a field as if it had been designed by hand: owned by the form and named DS plus the
    // field name, so A becomes DSA. It is an integer field whatever the column is, and the name
    // need not exist in the table; one test uses B for just that.
    TField *Persistent(const char *Name) {
        auto *f = new TIntegerField(Form);
        f->SetFieldName(QString::fromLatin1(Name));
        f->SetName(QStringLiteral("DS") + QString::fromLatin1(Name));
        f->SetDataSet(Data);
        return f;
    }
    // Gives each field as field name, colon, component name, such as A:DSA, in the dataset's
    // order. One comparison then covers the set, the order and the names.
    QStringList Fields() const {
        QStringList l;
        for (Integer i = 0; i < Data->FieldCount(); ++i)
            l << Data->Fields()[i]->FieldName() + QLatin1Char(':') + Data->Fields()[i]->Name();
        return l;
    }
    QStringList Lines(TFields_Edit_Form *E) const {
        QStringList l;
        for (Integer i = 0; i < E->ListBox1->Items()->Count(); ++i)
            l << E->ListBox1->Items()->Strings(i);
        return l;
    }
    // The tests take a null result to mean that the inspector shows nothing.
    TPersistent *Shown() const { return Project->Inspector->SelectedObject(0); }
};

TEST(FieldsEditor, OneWindowPerDatasetListingItsFields) {
    TFieldsFixture f;
    f.Persistent("A");
    f.Project->EditComponent(f.Data);
    // An assertion rather than an expectation, because the next line takes element 0. The second
    // EditComponent below must give back this same window, so the pointer is compared as well as
    // the count.
    ASSERT_EQ(OpenFieldsEditorList().size(), 1u);
    TFields_Edit_Form *e = OpenFieldsEditorList()[0];
    EXPECT_TRUE(e->Visible());
    EXPECT_EQ(e->Caption(), QStringLiteral("FieldsEditor"));
    EXPECT_EQ(e->ClientWidth(), 194);
    EXPECT_EQ(e->ClientHeight(), 396);
    EXPECT_EQ(e->Button1->Caption(), QStringLiteral("Добавить новое поле"));
    EXPECT_EQ(f.Lines(e), QStringList{QStringLiteral("A")});
    f.Project->EditComponent(f.Data);
    EXPECT_EQ(OpenFieldsEditorList().size(), 1u);
    EXPECT_EQ(OpenFieldsEditorList()[0], e);
    // The dataset going takes its window with it.
    delete f.Data;
    f.Data = nullptr;
    Pump();
    EXPECT_TRUE(OpenFieldsEditorList().empty());
    f.Data = new TpFIBDataSet(f.Form);
}

// Calls AddAllFields twice on the same fields, first with a query that cannot be opened and then
// with a good one. The second call starts from what the first one restored, so a poor restore
// would also show up there.
TEST(FieldsEditor, AddAllFieldsKeepsWhatTheTableHasAndRestoresOnFailure) {
    TFieldsFixture f;
    TField *a = f.Persistent("A");
    TField *b = f.Persistent("B");
    TFields_Edit_Form *e = OpenFieldsEditor(f.Data, f.Project->Inspector);
    ASSERT_TRUE(e);
    // A failing open: A and B come back in their order, nothing new stays.
    f.Data->SelectSQL()->SetText(QStringLiteral("SELECT A, C FROM NO_SUCH_TABLE"));
    EXPECT_ANY_THROW(e->AddAllFields());
    // C is in the failing query too, so its absence here shows that no half-made field was left
    // behind.
    EXPECT_EQ(f.Fields(), (QStringList{"A:DSA", "B:DSB"}));
    EXPECT_EQ(f.Lines(e), (QStringList{"A", "B"}));
    EXPECT_FALSE(f.Data->Active());
    // The very same object is back on the dataset, not a new field with the same name. References
    // to the field stay good because of that.
    EXPECT_EQ(a->DataSet(), f.Data);
    // Against the table A, C, "X Y": A kept, B gone, the others added with made names.
    f.Data->SelectSQL()->SetText(QStringLiteral("SELECT A, C, \"X Y\" FROM T"));
    e->AddAllFields();
    // The made name is the dataset's name followed by the field's, with a character that cannot
    // stand in an identifier replaced by an underscore: DS and X Y give DSX_Y.
    EXPECT_EQ(f.Fields(), (QStringList{"A:DSA", "C:DSC", "X Y:DSX_Y"}));
    EXPECT_EQ(f.Lines(e), (QStringList{"A", "C", "X Y"}));
    EXPECT_EQ(f.Data->Fields()[0], a);
    // The field B was destroyed and not merely taken off the dataset, as its name is gone from the
    // form. The pointer b is dead from here on and must not be followed.
    EXPECT_FALSE(f.Form->FindComponent(QStringLiteral("DSB")));
    EXPECT_FALSE(f.Data->Active());
    (void)b;
    // Names: taken ones get the next free number.
    EXPECT_EQ(FieldComponentName(f.Form, f.Data, QStringLiteral("C")), QStringLiteral("DSC1"));
    // The dash turns into an underscore, and the 1 comes from the field's own name. DSZ_1 is free,
    // so no number is added, unlike DSC1, where DSC was already taken.
    EXPECT_EQ(FieldComponentName(f.Form, f.Data, QStringLiteral("Z-1")), QStringLiteral("DSZ_1"));
}

// Calls the handlers directly on two fields, ID and NAME, and watches what the inspector shows. A
// field may only be deleted once the inspector has let go of it, otherwise its rows would point at
// a destroyed object.
TEST(FieldsEditor, DeleteClearAndCopyLetTheInspectorGoFirst) {
    TFieldsFixture f;
    f.Persistent("ID");
    f.Persistent("NAME");
    TFields_Edit_Form *e = OpenFieldsEditor(f.Data, f.Project->Inspector);
    ASSERT_TRUE(e);
    e->N5Click(nullptr);
    // The pair LF CR follows every name, the last one too. Copying a single name, as N4Click does
    // below, adds nothing to it.
    EXPECT_EQ(Clipboard()->AsText(), QStringLiteral("ID\n\rNAME\n\r"));
    e->ListBox1->SetItemIndex(1);
    e->N4Click(nullptr);
    EXPECT_EQ(Clipboard()->AsText(), QStringLiteral("NAME"));
    e->ListBox1Click(nullptr);
    EXPECT_EQ(f.Shown(), f.Data->Fields()[1]);
    // Only a rise of the counter is checked later, so the test does not depend on how many times
    // the earlier steps or the deletion itself count.
    const Integer modified = f.Project->Inspector->ModifiedCount;
    Word key = VK_DELETE;
    e->ListBox1KeyDown(e->ListBox1, key, TShiftState{});
    EXPECT_FALSE(f.Shown());
    EXPECT_EQ(f.Fields(), QStringList{QStringLiteral("ID:DSID")});
    EXPECT_GT(f.Project->Inspector->ModifiedCount, modified);
    // The remaining field is shown in the inspector again, so that ClearAll also has a selection
    // to let go of.
    e->ListBox1->SetItemIndex(0);
    e->ListBox1Click(nullptr);
    e->ClearAll();
    EXPECT_FALSE(f.Shown());
    EXPECT_EQ(f.Data->FieldCount(), 0);
    EXPECT_TRUE(f.Lines(e).isEmpty());
}

} // namespace
