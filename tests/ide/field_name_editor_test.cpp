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
    auto *lonely = new TDBEdit(&owner);

    PPropInfo dataField = GetPropInfo(edit, QStringLiteral("DataField"));
    PPropInfo fieldName = GetPropInfo(column, QStringLiteral("FieldName"));
    ASSERT_TRUE(dataField && fieldName);
    EXPECT_EQ(f.Project->InspectorGetEditorClass(dataField, edit), EditorClassOf<TFieldNameProperty>());
    EXPECT_EQ(f.Project->InspectorGetEditorClass(fieldName, column), EditorClassOf<TFieldNameProperty>());
    // A dataset's own string rows keep the inspector's choice; other strings too.
    EXPECT_EQ(f.Project->InspectorGetEditorClass(GetPropInfo(edit, QStringLiteral("Name")), edit), nullptr);
    struct Case {
        TPersistent *Object;
        PPropInfo Prop;
        QStringList Values;
    };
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
    TFieldNameProperty editor(f.Project->Inspector, 1);
    editor.BindEntry(0, column, fieldName);
    editor.TextToValue(QStringLiteral("PRICE"));
    EXPECT_EQ(column->FieldName(), QStringLiteral("PRICE"));
    f.Project->Inspector->SetSelection(TSelectionList());
}

} // namespace
