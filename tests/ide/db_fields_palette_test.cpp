// The database-fields palette: the data sources of every designed module with their fields, opened from the main
// window's command, refreshed, closed; fields and sources dropped from it become bound data controls on a form.
#include "controls/ExDBCtrls.h"
#include "controls/ExDDBGrid.h"
#include "designer/Inspector.h"
#include "ide/DBCrtl__ServisForm.h"
#include "mardelle_fixture.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/DataLinks.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

struct TPaletteFixture : TMardelleFixture {
    TDesForm *Form = nullptr;
    TComponent *Module = nullptr;
    TPaletteFixture() {
        Start();
        Form = DesignedForm(QStringLiteral("MainForm"));
        Project->AddNewDataModule();
        for (TComponent *m : Project->FormsDesigner->Modules())
            if (m != Form)
                Module = m;
    }
    ~TPaletteFixture() { delete DBCtrlServis__Form; }
    // A drag message of the class library to Target from a drag of Source: whether Target accepted it.
    static bool Drag(TControl *Target, TControl *Source, TDragMessage Kind, TPoint Screen) {
        TDragControlObject object(Source);
        TDragRec rec;
        rec.Pos = Screen;
        rec.Source = &object;
        return Target->Perform(CM_DRAG, WPARAM(Kind), LPARAM(&rec)) != 0;
    }
    static TDataSource *Source(TComponent *Owner, const QString &Name, TDataSet *Data) {
        auto *s = new TDataSource(Owner);
        s->SetName(Name);
        s->SetDataSet(Data);
        return s;
    }
    // An in-memory dataset with persistent fields of these names, in this order.
    static TInMemoryDataSet *WithFields(TComponent *Owner, const QString &Name, const QStringList &Fields) {
        auto *d = new TInMemoryDataSet(Owner);
        d->SetName(Name);
        for (const QString &n : Fields) {
            auto *field = new TStringField(Owner);
            field->SetFieldName(n);
            field->SetDataSet(d);
        }
        return d;
    }
    // The palette's tree as lines: a source's text, then "  " and each field's text.
    static QStringList TreeLines() {
        QStringList l;
        TTreeNodes *nodes = DBCtrlServis__Form->TreeView1->Items();
        for (Integer i = 0; i < nodes->RootCount(); ++i) {
            TTreeNode *root = nodes->Root(i);
            l << root->Text();
            for (Integer j = 0; j < root->Count(); ++j)
                l << QStringLiteral("  ") + root->Item(j)->Text();
        }
        return l;
    }
    static TTreeNode *Node(const QString &Root, const QString &Field = QString()) {
        TTreeNodes *nodes = DBCtrlServis__Form->TreeView1->Items();
        for (Integer i = 0; i < nodes->RootCount(); ++i) {
            TTreeNode *root = nodes->Root(i);
            if (root->Text() != Root)
                continue;
            if (Field.isEmpty())
                return root;
            for (Integer j = 0; j < root->Count(); ++j)
                if (root->Item(j)->Text() == Field)
                    return root->Item(j);
        }
        return nullptr;
    }
};

TEST(DBFieldsPalette, ListsTheSourcesOfEveryModuleSortedWithTheirFieldsAndLeavesOutAFailingOne) {
    TPaletteFixture f;
    ASSERT_TRUE(f.Form && f.Module);
    const QString module = f.Module->Name();
    f.Source(f.Module, QStringLiteral("dsGoods"), f.WithFields(f.Module, QStringLiteral("Goods"), {"PRICE", "ID", "NAME"}));
    // A dataset without fields gives the names its definitions describe.
    auto *defs = new TInMemoryDataSet(f.Form);
    defs->FieldDefs().Add(QStringLiteral("B"), ftString, 10);
    defs->FieldDefs().Add(QStringLiteral("A"), ftInteger);
    f.Source(f.Form, QStringLiteral("Zeta"), defs);
    f.Source(f.Form, QStringLiteral("Alpha"), f.WithFields(f.Form, QStringLiteral("People"), {"SURNAME"}));
    // A database dataset with no database cannot describe itself; a source without a dataset has nothing to list.
    f.Source(f.Form, QStringLiteral("Broken"), new TpFIBDataSet(f.Form));
    f.Source(f.Form, QStringLiteral("Empty"), nullptr);

    f.Main->DBCtrlServ__Act->Execute();
    ASSERT_TRUE(DBCtrlServis__Form);
    TDBCtrlServis__Form *palette = DBCtrlServis__Form;
    EXPECT_TRUE(palette->Visible());
    EXPECT_EQ(palette->Owner(), f.Project);
    EXPECT_EQ(palette->Caption(), QStringLiteral("Поля базы данных"));
    EXPECT_EQ(palette->ClientWidth(), 217);
    EXPECT_EQ(palette->ClientHeight(), 461);
    EXPECT_EQ(palette->Font()->Name(), QStringLiteral("Tahoma"));
    EXPECT_EQ(palette->RadioGroup1->Caption(), QStringLiteral("Улементы управления"));
    EXPECT_EQ(palette->RadioGroup1->Columns(), 2);
    EXPECT_EQ(palette->RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(palette->RadioGroup1->Items()->Text(),
              QStringLiteral("DBEdit\r\nDBComboBox\r\nDBText\r\nButtonDBEdit\r\nDBCheckBox\r\nDBListBox\r\n"));
    EXPECT_EQ(palette->Button1->Caption(), QStringLiteral("Обновить"));
    EXPECT_EQ(palette->Button2->Caption(), QStringLiteral("Закрыть"));
    EXPECT_TRUE(palette->Button2->Cancel());
    EXPECT_TRUE(palette->TreeView1->ReadOnly());
    EXPECT_EQ(palette->TreeView1->DragMode(), dmAutomatic);
    EXPECT_EQ(palette->TreeView1->Images(), f.Project->ImageList1);
    // The project window's drops read this palette.
    EXPECT_EQ(f.Project->DBFieldsTree, palette->TreeView1);
    EXPECT_EQ(f.Project->DBFieldsKind, palette->RadioGroup1);

    EXPECT_EQ(f.TreeLines(), (QStringList{module + ".dsGoods", "  ID", "  NAME", "  PRICE", "MainForm.Alpha",
                                          "  SURNAME", "MainForm.Zeta", "  A", "  B"}));
    TTreeNode *source = f.Node(module + ".dsGoods");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Data(), f.Module->FindComponent(QStringLiteral("dsGoods")));
    EXPECT_EQ(source->ImageIndex(), 41);
    EXPECT_EQ(source->Item(0)->ImageIndex(), 37);

    // "Обновить" takes in what changed since; a second command shows the same window.
    f.Source(f.Form, QStringLiteral("Beta"), f.WithFields(f.Form, QStringLiteral("Towns"), {"TOWN"}));
    palette->Button1->Click();
    EXPECT_EQ(f.TreeLines().mid(4, 4), (QStringList{"MainForm.Alpha", "  SURNAME", "MainForm.Beta", "  TOWN"}));
    f.Main->DBCtrlServ__Act->Execute();
    EXPECT_EQ(DBCtrlServis__Form, palette);

    // A source freed while listed takes its node along: nothing is left pointing at it.
    delete f.Form->FindComponent(QStringLiteral("Alpha"));
    EXPECT_FALSE(f.Node(QStringLiteral("MainForm.Alpha")));
    EXPECT_EQ(f.TreeLines().size(), 9);

    // "Закрыть" frees the window; the drops no longer read it.
    palette->Button2->Click();
    Pump();
    EXPECT_FALSE(DBCtrlServis__Form);
    EXPECT_FALSE(f.Project->DBFieldsTree);
    EXPECT_FALSE(f.Project->DBFieldsKind);
    // Opened again, it is made anew and filled.
    f.Project->ShowDatabaseFields();
    ASSERT_TRUE(DBCtrlServis__Form);
    EXPECT_EQ(f.TreeLines().size(), 9);
}

TEST(DBFieldsPalette, ClosingTheProjectFreesThePalette) {
    TPaletteFixture f;
    f.Project->ShowDatabaseFields();
    ASSERT_TRUE(DBCtrlServis__Form);
    f.Project->CloseProject();
    EXPECT_FALSE(DBCtrlServis__Form);
    EXPECT_FALSE(f.Project->DBFieldsTree);
}

// Each kind of the palette makes its control (with a label above where the kind has one), bound to the source and
// the field, named from the kind, selected in the inspector, and the form marked modified.
TEST(DBFieldsPalette, ADroppedFieldBecomesTheChosenBoundControlSelectedAndTheFormModified) {
    TPaletteFixture f;
    auto *source =
        f.Source(f.Module, QStringLiteral("dsGoods"), f.WithFields(f.Module, QStringLiteral("Goods"), {"NAME", "PRICE"}));
    f.Project->ShowDatabaseFields();
    TDBCtrlServis__Form *palette = DBCtrlServis__Form;
    ASSERT_TRUE(palette);
    const QString root = f.Module->Name() + QStringLiteral(".dsGoods");
    struct Case {
        Integer Kind;
        const char *Name, *ClassName;
        bool Label;
    };
    const Integer step = f.Project->FormsDesigner->GridStep();
    for (const Case &c : {Case{0, "DBEdit1", "TDBEdit", true}, Case{1, "DBComboBox1", "TDBComboBox", true},
                          Case{2, "DBText1", "TDBText", false}, Case{3, "ButtonDBEdit1", "TButtonDBEdit", true},
                          Case{4, "DBCheckBox1", "TDBCheckBox", false}, Case{5, "DBListBox1", "TDBListBox", false}}) {
        SCOPED_TRACE(c.Name);
        f.Project->FormsDesigner->SetModified(f.Form, false);
        const Integer labels = [&] {
            Integer n = 0;
            for (Integer i = 0; i < f.Form->ComponentCount(); ++i)
                n += dynamic_cast<TLabel *>(f.Form->Components(i)) != nullptr;
            return n;
        }();
        palette->RadioGroup1->SetItemIndex(c.Kind);
        palette->TreeView1->SetSelected(f.Node(root, QStringLiteral("PRICE")));
        const Integer y = 40 + 60 * c.Kind;
        // The drag message a drag from the tree sends the form as it ends there (its position on the screen).
        const TPoint at = f.Form->ClientToScreen(TPoint{101, y});
        EXPECT_TRUE(f.Drag(f.Form, palette->TreeView1, dmDragMove, at));
        f.Drag(f.Form, palette->TreeView1, dmDragDrop, at);
        auto *made = dynamic_cast<TControl *>(f.Form->FindComponent(QString::fromLatin1(c.Name)));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->ClassName(), QString::fromLatin1(c.ClassName));
        EXPECT_EQ(made->Parent(), f.Form);
        EXPECT_EQ(made->Left(), 100);
        EXPECT_EQ(made->Top(), c.Label ? y + 4 * step : y);
        EXPECT_EQ(GetStrProp(made, QStringLiteral("DataField")), QStringLiteral("PRICE"));
        EXPECT_EQ(GetObjectProp(made, QStringLiteral("DataSource")), source);
        const QString label = QStringLiteral("Label") + QString::number(labels + 1);
        auto *l = dynamic_cast<TLabel *>(f.Form->FindComponent(label));
        EXPECT_EQ(l != nullptr, c.Label);
        if (l) {
            EXPECT_EQ(l->Caption(), QStringLiteral("PRICE"));
            EXPECT_EQ(l->Top(), y);
        }
        EXPECT_EQ(f.Project->Inspector->SelectedObject(0), made);
        EXPECT_TRUE(f.Project->FormsDesigner->IsModified(f.Form));
    }
    EXPECT_EQ(f.Form->FindComponent(QStringLiteral("DBCheckBox1"))->GetNamePath(), QStringLiteral("DBCheckBox1"));
    EXPECT_EQ(static_cast<TDBCheckBox *>(f.Form->FindComponent(QStringLiteral("DBCheckBox1")))->Caption(),
              QStringLiteral("PRICE"));
    // A second drop of the same kind takes the next free name.
    palette->RadioGroup1->SetItemIndex(2);
    f.Drag(f.Form, palette->TreeView1, dmDragDrop, f.Form->ClientToScreen(TPoint{300, 20}));
    EXPECT_TRUE(f.Form->FindComponent(QStringLiteral("DBText2")));
    // The source itself: a grid with a column per field, selected.
    palette->TreeView1->SetSelected(f.Node(root));
    f.Drag(f.Form, palette->TreeView1, dmDragDrop, f.Form->ClientToScreen(TPoint{300, 100}));
    auto *grid = dynamic_cast<TExDDBGrid *>(f.Form->FindComponent(QStringLiteral("ExDDBGrid1")));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->DataSource(), source);
    ASSERT_EQ(grid->Columns()->Count(), 2);
    EXPECT_EQ(static_cast<ExDDBGrid::TColumn *>(grid->Columns()->Items(0))->FieldName(), QStringLiteral("NAME"));
    EXPECT_EQ(f.Project->Inspector->SelectedObject(0), grid);

    // The form text names the source in the other module, so it is bound again when read.
    QString text;
    f.Project->FormsDesigner->SaveModuleText(f.Form, text);
    EXPECT_TRUE(text.contains(QStringLiteral("DataSource = ") + root)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DataField = 'PRICE'")));
    // A drag from anywhere else is refused, and so is a drop over a control that holds no children.
    EXPECT_FALSE(f.Drag(f.Form, f.Project->TreeObj, dmDragMove, f.Form->ClientToScreen(TPoint{10, 10})));
    auto *edit = static_cast<TControl *>(f.Form->FindComponent(QStringLiteral("DBEdit1")));
    EXPECT_FALSE(f.Drag(edit, palette->TreeView1, dmDragMove, edit->ClientToScreen(TPoint{1, 1})));

    // Dropped on a panel: the controls sit in the panel at the point inside it, and the form owns them.
    auto *panel = new TPanel(f.Form);
    panel->SetName(QStringLiteral("Panel1"));
    panel->SetParent(f.Form);
    panel->SetBounds(400, 200, 200, 120);
    palette->RadioGroup1->SetItemIndex(0);
    palette->TreeView1->SetSelected(f.Node(root, QStringLiteral("NAME")));
    const TPoint inPanel = panel->ClientToScreen(TPoint{18, 9});
    EXPECT_TRUE(f.Drag(panel, palette->TreeView1, dmDragMove, inPanel));
    f.Drag(panel, palette->TreeView1, dmDragDrop, inPanel);
    auto *inner = dynamic_cast<TDBEdit *>(f.Form->FindComponent(QStringLiteral("DBEdit2")));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Parent(), panel);
    EXPECT_EQ(inner->Owner(), f.Form);
    EXPECT_EQ(inner->Left(), 16);
    EXPECT_EQ(inner->Top(), 8 + 4 * step);
    EXPECT_EQ(inner->DataField(), QStringLiteral("NAME"));
    EXPECT_EQ(f.Project->Inspector->SelectedObject(0), inner);
}

} // namespace

#include <QTemporaryDir>

namespace {

// On a real database: a closed dataset describes its select without being opened; one whose select the database
// refuses is left out, the others stay.
TEST(DBFieldsPalette, ADatabaseDatasetGivesTheColumnsOfItsSelectWithoutOpening) {
    TPaletteFixture f;
    QTemporaryDir dir;
    auto *db = new TpFIBDatabase(f.Module);
    db->SetName(QStringLiteral("DB"));
    auto *tr = new TpFIBTransaction(f.Module);
    tr->SetName(QStringLiteral("TR"));
    db->SetDBName(dir.filePath(QStringLiteral("palette.fdb")));
    db->DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
    db->SetDefaultTransaction(tr);
    db->CreateDatabase();
    db->Execute(QStringLiteral("CREATE TABLE GOODS (ID INTEGER NOT NULL, NAME VARCHAR(40), PRICE NUMERIC(12, 2))"));
    auto dataset = [&](const QString &Name, const QString &Sql) {
        auto *d = new TpFIBDataSet(f.Module);
        d->SetName(Name);
        d->SetDatabase(db);
        d->SelectSQL()->SetText(Sql);
        return d;
    };
    TpFIBDataSet *goods = dataset(QStringLiteral("Goods"), QStringLiteral("select NAME, ID from GOODS"));
    f.Source(f.Module, QStringLiteral("dsGoods"), goods);
    f.Source(f.Module, QStringLiteral("dsMissing"), dataset(QStringLiteral("Missing"), QStringLiteral("select * from NO_SUCH_TABLE")));
    f.Source(f.Module, QStringLiteral("dsPrices"), dataset(QStringLiteral("Prices"), QStringLiteral("select PRICE from GOODS")));

    if (tr->InTransaction())
        tr->Commit();
    f.Project->ShowDatabaseFields();
    ASSERT_TRUE(DBCtrlServis__Form);
    const QString m = f.Module->Name();
    EXPECT_EQ(f.TreeLines(), (QStringList{m + ".dsGoods", "  ID", "  NAME", m + ".dsPrices", "  PRICE"}));
    // Nothing is left opened or started: the form text saved afterwards is the one before.
    EXPECT_FALSE(goods->Active());
    EXPECT_EQ(goods->FieldCount(), 0);
    EXPECT_FALSE(tr->InTransaction());
    // A transaction the user started stays so.
    tr->StartTransaction();
    DBCtrlServis__Form->Button1->Click();
    EXPECT_EQ(f.TreeLines().size(), 5);
    EXPECT_TRUE(tr->InTransaction());
    tr->Commit();
    // Opened, it gives its fields as they are.
    goods->Open();
    DBCtrlServis__Form->Button1->Click();
    EXPECT_EQ(f.TreeLines().mid(0, 3), (QStringList{m + ".dsGoods", "  ID", "  NAME"}));
    goods->Close();
    // Disconnected, no dataset can describe itself.
    db->Close();
    DBCtrlServis__Form->Button1->Click();
    EXPECT_TRUE(f.TreeLines().isEmpty());
    delete DBCtrlServis__Form;
    db->Open();
    db->DropDatabase();
}

} // namespace

#include "platform/dbf/Dbf.h"

namespace {

// A closed dBase table gives the fields its file's header lists; one whose file is missing is left out.
TEST(DBFieldsPalette, ADBaseTableGivesTheFieldsOfItsFileWithoutOpening) {
    TPaletteFixture f;
    QTemporaryDir dir;
    {
        TDbf maker(nullptr);
        maker.SetFilePath(dir.path());
        maker.SetTableName(QStringLiteral("towns"));
        maker.FieldDefs().Add(QStringLiteral("TOWN"), ftString, 30);
        maker.FieldDefs().Add(QStringLiteral("CODE"), ftInteger);
        maker.FieldDefs().Add(QStringLiteral("NOTE"), ftMemo);
        maker.SetTableLevel(4);
        maker.CreateTable();
    }
    auto table = [&](const QString &Name, const QString &File) {
        auto *d = new TDbf(f.Form);
        d->SetName(Name);
        d->SetFilePath(dir.path());
        d->SetTableName(File);
        d->SetTableLevel(3);
        return d;
    };
    TDbf *towns = table(QStringLiteral("Towns"), QStringLiteral("towns"));
    f.Source(f.Form, QStringLiteral("dsTowns"), towns);
    f.Source(f.Form, QStringLiteral("dsGone"), table(QStringLiteral("Gone"), QStringLiteral("no_such_table")));
    f.Project->ShowDatabaseFields();
    ASSERT_TRUE(DBCtrlServis__Form);
    EXPECT_EQ(f.TreeLines(), (QStringList{"MainForm.dsTowns", "  CODE", "  NOTE", "  TOWN"}));
    // Still closed, with the level it was given (the file's is 4).
    EXPECT_FALSE(towns->Active());
    EXPECT_EQ(towns->TableLevel(), 3);
}

} // namespace
