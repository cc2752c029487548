// The DataField / FieldName rows: their editor is chosen by name, and offers the fields of the data source's
// dataset, for a data control and for a data-grid column (through its grid).
#include "mardelle_fixture.h"
#include "ide/FIB_Conditions_Editor.h"
#include "controls/ExDDBGrid.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/DataLinks.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"

#include <gtest/gtest.h>

namespace {

// Both rows reach the dataset by a different path: the edit holds the source itself, while the
// column has none and goes through its grid. The three fields are created in the order NAME, ID,
// PRICE, which is not alphabetical, so the lists compared below also fix that the editor hands out
// the dataset's own order.
TEST(FieldNameProperty, ChosenByNameAndListingTheSourcesFields) {
    TMardelleFixture f;
    f.Start();
    TForm owner(nullptr);
    auto *data = new TInMemoryDataSet(&owner);
    for (const char *n : {"NAME", "ID", "PRICE"}) {
        auto *field = new TStringField(&owner);
        field->SetFieldName(QString::fromLatin1(n));
        field->SetDataSet(data);
    }
    auto *source = new TDataSource(&owner);
    source->SetDataSet(data);
    auto *edit = new TDBEdit(&owner);
    edit->SetDataSource(source);
    auto *grid = new TExDDBGrid(&owner);
    grid->SetDataSource(source);
    ExDDBGrid::TColumn *column = grid->Columns()->Add();
    // This edit never gets a data source. Its row must still take an editor and give an empty list
    // rather than fail on the missing link.
    auto *lonely = new TDBEdit(&owner);

    // Descriptors are found by the property's published name. The assertion after them stops the
    // test before a null one is handed to the project or to an editor.
    PPropInfo dataField = GetPropInfo(edit, QStringLiteral("DataField"));
    PPropInfo fieldName = GetPropInfo(column, QStringLiteral("FieldName"));
    ASSERT_TRUE(dataField && fieldName);
    // The choice depends on the property and the object together, so each call passes the instance
    // that owns the row. A null class, as for the edit's Name, means that no special editor was
    // picked.
    EXPECT_EQ(f.Project->InspectorGetEditorClass(dataField, edit), EditorClassOf<TFieldNameProperty>());
    EXPECT_EQ(f.Project->InspectorGetEditorClass(fieldName, column), EditorClassOf<TFieldNameProperty>());
    // A dataset's own string rows keep the inspector's choice; other strings too.
    EXPECT_EQ(f.Project->InspectorGetEditorClass(GetPropInfo(edit, QStringLiteral("Name")), edit), nullptr);
    struct Case {
        TPersistent *Object;
        PPropInfo Prop;
        QStringList Values;
    };
    // The lonely edit can share the descriptor of the first one because both are TDBEdit.
    // QStringList compares element by element, so a missing, doubled or reordered name fails the
    // case.
    for (const Case &c : {Case{edit, dataField, {"NAME", "ID", "PRICE"}}, Case{column, fieldName, {"NAME", "ID", "PRICE"}},
                          Case{lonely, dataField, {}}}) {
        TFieldNameProperty editor(f.Project->Inspector, 1);
        editor.BindEntry(0, c.Object, c.Prop);
        // A sorted pick list.
        EXPECT_EQ(editor.EditorFlags(), 41);
        QStringList values;
        editor.FillValueList(values);
        EXPECT_EQ(values, c.Values);
    }
    // The chosen text is the row's value.
    f.Project->Inspector->SetSelection(SelectionOf(column));
    // The column is selected in the inspector before the editor is bound to it, and the text is
    // then written through the editor. The check reads the column's own property, so it proves
    // that the value reached the object and not just the row.
    TFieldNameProperty editor(f.Project->Inspector, 1);
    editor.BindEntry(0, column, fieldName);
    editor.TextToValue(QStringLiteral("PRICE"));
    EXPECT_EQ(column->FieldName(), QStringLiteral("PRICE"));
    // Locals die in reverse order, so owner takes the column with it while the fixture's inspector
    // is still alive. Emptying the selection first keeps the inspector from holding a deleted
    // column.
    f.Project->Inspector->SetSelection(TSelectionList());
}

} // namespace

#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBQuery.h"

#include <QTemporaryDir>

namespace {

// Runs against a real database file, since both lists come from its catalogue. The expected lists
// are compared whole, so a system object, the packaged procedure P_PACKED or a name padded with
// blanks would each make the test fail.
TEST(CatalogNameProperties, GeneratorsAndProceduresTrimmedWithoutSystemOrPackagedOnes) {
    TMardelleFixture f;
    f.Start();
    QTemporaryDir dir;
    // Declared after the temporary directory, so the components it owns are destroyed before the
    // directory that holds the database file.
    TComponent owner(nullptr);
    auto *db = new TpFIBDatabase(&owner);
    auto *tr = new TpFIBTransaction(&owner);
    db->SetDBName(dir.filePath(QStringLiteral("names.fdb")));
    db->DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
    db->SetDefaultTransaction(tr);
    // The file name, the user and the default transaction are set before this call, because the
    // database is created from them and the statements below run at once on the connection it
    // leaves open.
    db->CreateDatabase();
    db->Execute(QStringLiteral("CREATE GENERATOR GEN_B"));
    db->Execute(QStringLiteral("CREATE GENERATOR GEN_A"));
    db->Execute(QStringLiteral("CREATE PROCEDURE P_ONE (A INTEGER, B INTEGER) RETURNS (X INTEGER, Y INTEGER) AS "
                               "BEGIN X = A; Y = B; SUSPEND; END"));
    // A package needs both a header and a body. P_PACKED stands beside the free procedure P_ONE in
    // the same database, so only the filter on packages can keep it out of the list.
    db->Execute(QStringLiteral("CREATE PACKAGE PK AS BEGIN PROCEDURE P_PACKED (A INTEGER) RETURNS (X INTEGER); END"));
    db->Execute(QStringLiteral("CREATE PACKAGE BODY PK AS BEGIN PROCEDURE P_PACKED (A INTEGER) RETURNS (X INTEGER) "
                               "AS BEGIN X = A; SUSPEND; END END"));
    auto *data = new TpFIBDataSet(&owner);
    data->SetDatabase(db);
    auto *proc = new TpFIBStoredProc(&owner);
    proc->SetDatabase(db);

    PPropInfo procName = GetPropInfo(proc, QStringLiteral("StoredProcName"));
    ASSERT_TRUE(procName);
    EXPECT_EQ(f.Project->InspectorGetEditorClass(procName, proc), EditorClassOf<TFIBStoredProcNameProperty>());
    // Shown is what the inspector has selected and Instance is the object that holds the property.
    // They are the same for the procedure row, but for the generator row the dataset is selected
    // while the property lies on its options object.
    auto fill = [&](TPropertyEditor &E, TPersistent *Shown, TPersistent *Instance, PPropInfo Prop) {
        f.Project->Inspector->SetSelection(SelectionOf(Shown));
        E.BindEntry(0, Instance, Prop);
        QStringList l;
        E.FillValueList(l);
        return l;
    };
    TFIBStoredProcNameProperty procs(f.Project->Inspector, 1);
    EXPECT_EQ(procs.EditorFlags(), 41);
    EXPECT_EQ(fill(procs, proc, proc, procName), QStringList{QStringLiteral("P_ONE")});
    // The generator row sits inside the auto-update options; its list comes from the selected dataset's database.
    TAutoUpdateOptions *options = data->AutoUpdateOptions();
    PPropInfo genName = GetPropInfo(options, QStringLiteral("GeneratorName"));
    ASSERT_TRUE(genName);
    EXPECT_EQ(f.Project->InspectorGetEditorClass(genName, options), EditorClassOf<TFIBGenNameProperty>());
    TFIBGenNameProperty gens(f.Project->Inspector, 1);
    // The generators were created as GEN_B, then GEN_A, and the test does not fix the order in
    // which they are listed, so it sorts before it compares.
    QStringList g = fill(gens, data, options, genName);
    g.sort();
    EXPECT_EQ(g, (QStringList{"GEN_A", "GEN_B"}));
    // Disconnected: nothing, and it stays disconnected.
    db->Close();
    EXPECT_TRUE(fill(procs, proc, proc, procName).isEmpty());
    EXPECT_TRUE(fill(gens, data, options, genName).isEmpty());
    EXPECT_FALSE(db->Connected());
    // The inspector lets go of the dataset here, because owner deletes it before the fixture is
    // torn down.
    f.Project->Inspector->SetSelection(TSelectionList());
    // The checks above left the connection closed, and a database can only be dropped by a
    // connection to it, so it is opened once more.
    db->Open();
    db->DropDatabase();
}

} // namespace
