// The Conditions and AutoUpdateOptions rows of a designed pack dataset: chosen by the project's editor rule, opened
// from the inspector's row, written back through the pack's dialogs on OK only, and kept by the module's form text.
#include "mardelle_fixture.h"
#include "ide/FIB_Conditions_Editor.h"
#include "designer/Inspector.h"
#include "platform/db/MemDataSet.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDesignDialogs.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/ShownDialog.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Starts a project with a designed form, puts a dataset named People on it and selects it in the
// inspector, so its property rows exist when a test begins. The tests find rows by name, double
// click them and read the module's form text. The form owns the dataset, so the fixture does not
// delete it.
struct TRowsFixture : TMardelleFixture {
    TDesForm *Form = nullptr;
    TpFIBDataSet *Data = nullptr;
    TRowsFixture() {
        Start();
        Form = DesignedForm(QStringLiteral("MainForm"));
        Project->FActiveWindow = Form;
        Data = new TpFIBDataSet(Form);
        Data->SetName(QStringLiteral("People"));
        Project->Inspector->SetSelection(SelectionOf(Data));
    }
    // This destructor runs before the base fixture's, so the inspector lets go of the dataset
    // while the project and the form still exist.
    ~TRowsFixture() { Project->Inspector->SetSelection(TSelectionList()); }
    // Finds a row by property name and returns its index; the callers treat a negative result as
    // not found. Without a parent it passes null, otherwise the row item at that index, so a
    // sub-property is looked up below its own property.
    Integer Row(const QString &Name, Integer Parent = -1) {
        TCustomInspector *i = Project->Inspector;
        return i->FindRow(Parent < 0 ? nullptr : i->Rows()->Items(Parent), Name);
    }
    // A double click on the row's value, as the inspector's grid passes it on.
    void DblClick(Integer Row) {
        // The row has to be current first, because ValueDblClick takes no row.
        Project->Inspector->SetCurrentRow(Row);
        Project->Inspector->ValueDblClick();
    }
    QString FormText() {
        QString text;
        Project->FormsDesigner->SaveModuleText(Form, text);
        return text;
    }
};

// Checks the editor rule first by direct calls and then on the rows that the inspector really
// built.
TEST(FIBDialogEditors, TheRowsGetTheirEditorsOnlyOnPackDataSets) {
    TRowsFixture f;
    // Both property records are taken from the TpFIBDataSet and reused for the other objects, so
    // in the table below the object's class is what changes the answer.
    PPropInfo conditions = GetPropInfo(f.Data, QStringLiteral("Conditions"));
    PPropInfo options = GetPropInfo(f.Data, QStringLiteral("AutoUpdateOptions"));
    ASSERT_TRUE(conditions && options);
    TComponent owner(nullptr);
    auto *plain = new TFIBDataSet(&owner);
    auto *memory = new TInMemoryDataSet(&owner);
    struct Case {
        PPropInfo Prop;
        TPersistent *Object;
        TPropertyEditorClass Editor;
    };
    // Conditions gets its editor on both pack datasets, AutoUpdateOptions on TpFIBDataSet alone.
    // The in-memory dataset gets null for both, which means the rule names no special editor.
    for (const Case &c : {Case{conditions, f.Data, EditorClassOf<TConditionsProperty>()},
                          Case{conditions, plain, EditorClassOf<TConditionsProperty>()},
                          Case{conditions, memory, nullptr},
                          Case{options, f.Data, EditorClassOf<TFIBAutoUpdOptProperty>()},
                          Case{options, plain, nullptr}, Case{options, memory, nullptr}})
        EXPECT_EQ(f.Project->InspectorGetEditorClass(c.Prop, c.Object), c.Editor)
            << c.Prop->Name.toStdString() << " on " << c.Object->ClassName().toStdString();

    // The rows the inspector shows use them: an ellipsis on both, AutoUpdateOptions expands and is not typed into.
    const Integer cRow = f.Row(QStringLiteral("Conditions"));
    const Integer aRow = f.Row(QStringLiteral("AutoUpdateOptions"));
    ASSERT_GE(cRow, 0);
    ASSERT_GE(aRow, 0);
    TPropertyEditor *ce = f.Project->Inspector->Rows()->Items(cRow)->Editor;
    TPropertyEditor *ae = f.Project->Inspector->Rows()->Items(aRow)->Editor;
    ASSERT_TRUE(dynamic_cast<TConditionsProperty *>(ce));
    ASSERT_TRUE(dynamic_cast<TFIBAutoUpdOptProperty *>(ae));
    // The flag sets are compared as whole numbers, so one flag more or less on either editor fails
    // here.
    EXPECT_EQ(ce->EditorFlags(), 76);
    EXPECT_EQ(ae->EditorFlags(), 78);
    EXPECT_TRUE(f.Project->Inspector->RowExpandable(aRow));
    f.Project->Inspector->ExpandRow(aRow);
    // The options row is looked up again after expanding, and GeneratorName is searched below it.
    const Integer gen = f.Row(QStringLiteral("GeneratorName"), f.Row(QStringLiteral("AutoUpdateOptions")));
    ASSERT_GE(gen, 0);
    EXPECT_TRUE(dynamic_cast<TFIBGenNameProperty *>(f.Project->Inspector->Rows()->Items(gen)->Editor));
}

// Runs both dialogs twice, first with Cancel and then with OK, and compares the dataset after each
// pair. The order matters: the OK part adds to the condition that Cancel must have left alone.
TEST(FIBDialogEditors, OkWritesThroughTheDialogsCancelKeepsAndNothingIsMarkedModified) {
    TRowsFixture f;
    f.Data->Conditions()->AddCondition(QStringLiteral("ACTIVE"), QStringLiteral("ID > 0"), true);
    // Adding the condition is preparation. The flag is cleared and the inspector's counter is read
    // after it, so a later difference could come only from the dialogs.
    f.Project->FormsDesigner->SetModified(f.Form, false);
    const Integer modified = f.Project->Inspector->ModifiedCount;

    // Cancel in both dialogs: nothing changes.
    WhenDialogUp<TFIBConditionsEditForm>([](TFIBConditionsEditForm *d) {
        d->NameEdit->SetText(QStringLiteral("CHANGED"));
        d->CancelButton->Click();
    });
    f.DblClick(f.Row(QStringLiteral("Conditions")));
    WhenDialogUp<TFIBAutoUpdateOptionsForm>([](TFIBAutoUpdateOptionsForm *d) {
        EXPECT_EQ(d->Caption(), QStringLiteral("People - AutoUpdateOptions Editor"));
        d->TableCombo->SetText(QStringLiteral("CHANGED"));
        d->CancelButton->Click();
    });
    f.DblClick(f.Row(QStringLiteral("AutoUpdateOptions")));
    EXPECT_EQ(f.Data->Conditions()->Text(), QStringLiteral("ACTIVE=ID > 0\r\n"));
    EXPECT_TRUE(f.Data->AutoUpdateOptions()->UpdateTableName().isEmpty());

    // OK in both.
    WhenDialogUp<TFIBConditionsEditForm>([](TFIBConditionsEditForm *d) {
        // Add comes first, so the name and text go to a new condition. Without it they would be
        // typed over the one being shown, ACTIVE.
        d->AddButton->Click();
        d->NameEdit->SetText(QStringLiteral("CHEAP"));
        d->TextMemo->Lines()->SetText(QStringLiteral("PRICE < 10"));
        d->OKButton->Click();
    });
    f.DblClick(f.Row(QStringLiteral("Conditions")));
    WhenDialogUp<TFIBAutoUpdateOptionsForm>([](TFIBAutoUpdateOptionsForm *d) {
        d->TableCombo->SetText(QStringLiteral("PEOPLE"));
        d->KeyFieldsEdit->SetText(QStringLiteral("ID"));
        d->GeneratorCombo->SetText(QStringLiteral("GEN_PEOPLE"));
        // The step is typed as text and arrives in the options as the integer 5.
        d->StepEdit->SetText(QStringLiteral("5"));
        // Index 2 of the group stands for wgBeforePost, which is checked after OK and again in the
        // form text.
        d->WhenGroup->SetItemIndex(2);
        d->ReWriteCheck->SetChecked(true);
        d->OKButton->Click();
    });
    f.DblClick(f.Row(QStringLiteral("AutoUpdateOptions")));
    // Each condition is one "name=text" line, and the new one comes after the old one.
    EXPECT_EQ(f.Data->Conditions()->Text(), QStringLiteral("ACTIVE=ID > 0\r\nCHEAP=PRICE < 10\r\n"));
    const TAutoUpdateOptions *o = f.Data->AutoUpdateOptions();
    EXPECT_EQ(o->UpdateTableName(), QStringLiteral("PEOPLE"));
    EXPECT_EQ(o->GeneratorStep(), 5);
    EXPECT_EQ(o->WhenGetGenID(), wgBeforePost);
    EXPECT_TRUE(o->AutoReWriteSqls());
    // The dialogs mark nothing modified.
    EXPECT_EQ(f.Project->Inspector->ModifiedCount, modified);
    EXPECT_FALSE(f.Project->FormsDesigner->IsModified(f.Form));

    // The expanded options show the new values; the module's form text keeps them.
    const Integer aRow = f.Row(QStringLiteral("AutoUpdateOptions"));
    // The sub-rows are needed to read GeneratorName, so the row is expanded before the search
    // below it.
    f.Project->Inspector->ExpandRow(aRow);
    EXPECT_EQ(f.Project->Inspector->RowValue(f.Row(QStringLiteral("GeneratorName"), aRow)),
              QStringLiteral("GEN_PEOPLE"));
    const QString text = f.FormText();
    // Sub-properties are stored under dotted names, numbers without quotes and enumerations by
    // name. The conditions appear as quoted "name=text" strings. A missing line is printed
    // together with the whole form text.
    for (const char *line : {"AutoUpdateOptions.UpdateTableName = 'PEOPLE'", "AutoUpdateOptions.KeyFields = 'ID'",
                             "AutoUpdateOptions.GeneratorName = 'GEN_PEOPLE'", "AutoUpdateOptions.GeneratorStep = 5",
                             "AutoUpdateOptions.WhenGetGenID = wgBeforePost", "AutoUpdateOptions.AutoReWriteSqls = True",
                             "'ACTIVE=ID > 0'", "'CHEAP=PRICE < 10'"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.toStdString();
}

} // namespace
