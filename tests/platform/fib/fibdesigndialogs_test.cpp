// The pack's two design dialogs: the edited copy reaches the dataset only through OK, the database's names are
// offered without system objects, and inputs that cannot be stored keep the dialog open.
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBDesignDialogs.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/ShownDialog.h"

#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Flattens the list to one string per condition, such as "BYNAME=NAME = 'x' (off)", so a single
// comparison catches a change in order, name, text or flag. The cast relies on the list's objects
// being TCondition.
QStringList Lines(TConditions *C) {
    QStringList l;
    for (Integer i = 0; i < C->Count(); ++i)
        l << C->Strings(i) + (static_cast<TCondition *>(C->GetObject(i))->Enabled() ? QString() : QStringLiteral(" (off)"));
    return l;
}

// Runs the modal editor four times without storing anything, then once with a mix of edits that OK
// must write back.
TEST(FIBConditionsDialog, OkStoresNamesTextsAndFlagsCancelAndRefusalsKeepTheList) {
    EnsureQtApplication();
    TBoxes boxes;
    TComponent owner(nullptr);
    auto *data = new TpFIBDataSet(&owner);
    TConditions *c = data->Conditions();
    c->AddCondition(QStringLiteral("ACTIVE"), QStringLiteral("ID > 1"), true);
    c->AddCondition(QStringLiteral("BYNAME"), QStringLiteral("NAME = 'x'"), false);
    const QStringList before = Lines(c);
    ASSERT_EQ(before, (QStringList{"ACTIVE=ID > 1", "BYNAME=NAME = 'x' (off)"}));

    // Cancel after edits, and OK refused for each name that cannot be stored: the list is as it was.
    using F = TFIBConditionsEditForm;
    struct Refusal {
        const char *Name;
        const char *Says;
    };
    // A null Name stands for the Cancel round. "active" differs from the stored ACTIVE only in
    // case, so the duplicate check has to ignore case. "A=B" cannot be stored because the list
    // joins name and text with '=', and the name would end at the wrong place.
    for (const Refusal &r : {Refusal{"", "no name"}, Refusal{"active", "Duplicate"}, Refusal{"A=B", "'='"},
                             Refusal{nullptr, nullptr}}) {
        // The box texts outlive a round, so they are emptied here; otherwise the count of one
        // below would fail from the second refusal on.
        boxes.Texts.clear();
        bool stillUp = false;
        // The callback has to be registered before EditConditions, which returns only after the
        // dialog has ended. It captures by reference, which works because the round's locals are
        // still alive during that call.
        WhenShown<F>(
            [&](F *d) {
                EXPECT_EQ(d->Caption(), QStringLiteral("Edit Conditions"));
                // An ASSERT leaves only this callback, not the test. The count comes first because
                // the lines below address rows 0 and 1.
                ASSERT_EQ(d->ConditionList->Items()->Count(), 2);
                EXPECT_TRUE(d->ConditionList->Checked(0));
                EXPECT_FALSE(d->ConditionList->Checked(1));
                // The selection is set in code and the click handler is called directly; after
                // that the edits hold the second condition.
                d->ConditionList->SetItemIndex(1);
                d->ConditionListClick(d->ConditionList);
                EXPECT_EQ(d->NameEdit->Text(), QStringLiteral("BYNAME"));
                EXPECT_EQ(d->TextMemo->Lines()->Text().trimmed(), QStringLiteral("NAME = 'x'"));
                // The text is changed in the Cancel and refusal rounds alike, so an unchanged list
                // afterwards shows that the dialog works on a copy and not on the conditions
                // themselves.
                d->TextMemo->Lines()->SetText(QStringLiteral("NAME = 'y'"));
                if (r.Name) {
                    d->NameEdit->SetText(QString::fromUtf8(r.Name));
                    d->OKButton->Click();
                } else {
                    d->CancelButton->Click();
                }
            },
            r.Name ? &stillUp : nullptr);
        // A refused OK and a Cancel both end in false; stillUp tells them apart, since only the
        // refusals must leave the dialog open after the click.
        EXPECT_FALSE(EditConditions(c)) << (r.Name ? r.Name : "Cancel");
        EXPECT_EQ(Lines(c), before);
        if (r.Name) {
            EXPECT_TRUE(stillUp) << r.Name;
            // Exactly one message per refusal; the ASSERT also guards the index in the next line.
            ASSERT_EQ(boxes.Texts.size(), 1u) << r.Name;
            EXPECT_TRUE(boxes.Texts[0].contains(QString::fromUtf8(r.Says))) << boxes.Texts[0].toStdString();
        } else {
            EXPECT_TRUE(boxes.Texts.empty());
        }
    }

    // OK: one switched off, one renamed and switched on with a new two-line text, one added, one deleted.
    WhenShown<F>([](F *d) {
        // Changing the mark in code is followed by a direct call of the check handler, as in the
        // click above, so that the edited copy takes over the new state.
        d->ConditionList->SetChecked(0, false);
        d->ConditionListClickCheck(d->ConditionList);
        d->ConditionList->SetItemIndex(1);
        d->ConditionListClick(d->ConditionList);
        // The new name has to show in the list at once, before OK, and replacing the row's string
        // must not reset its check mark.
        d->NameEdit->SetText(QStringLiteral("BYTITLE"));
        // Renaming keeps the line's check mark.
        EXPECT_EQ(d->ConditionList->Items()->Strings(1), QStringLiteral("BYTITLE"));
        EXPECT_FALSE(d->ConditionList->Checked(1));
        d->ConditionList->SetChecked(1, true);
        d->ConditionListClickCheck(d->ConditionList);
        // The line break matters: the stored condition is a single line, and the expected text
        // below has a space in its place.
        d->TextMemo->Lines()->SetText(QStringLiteral("TITLE STARTING 'A'\nOR TITLE IS NULL"));
        // Two rows exist, so the added one gets index 2 and the proposed name Condition3. It is
        // also selected, which is why the text set next belongs to it.
        d->AddButton->Click();
        EXPECT_EQ(d->ConditionList->ItemIndex(), 2);
        EXPECT_EQ(d->NameEdit->Text(), QStringLiteral("Condition3"));
        d->TextMemo->Lines()->SetText(QStringLiteral("ID < 100"));
        // A fourth row is added and deleted again. Delete acts on the selected row, the one just
        // added, so Condition3 survives and the count returns to 3.
        d->AddButton->Click();
        d->DeleteButton->Click();
        EXPECT_EQ(d->ConditionList->Items()->Count(), 3);
        d->OKButton->Click();
    });
    EXPECT_TRUE(EditConditions(c));
    // Condition3 carries no "(off)" although its mark was never touched: added conditions start
    // enabled.
    EXPECT_EQ(Lines(c), (QStringList{"ACTIVE=ID > 1 (off)", "BYTITLE=TITLE STARTING 'A' OR TITLE IS NULL",
                                     "Condition3=ID < 100"}));
    EXPECT_TRUE(boxes.Texts.empty());
    // The lookup ignores case, and the ASSERT protects the dereference that follows.
    ASSERT_TRUE(c->ByName(QStringLiteral("bytitle")));
    EXPECT_EQ(c->ByName(QStringLiteral("bytitle"))->Value(), QStringLiteral("TITLE STARTING 'A' OR TITLE IS NULL"));
}

// Conditions that are already part of the select text when the dialog opens must be replaced there
// by OK, not merely changed in the list.
TEST(FIBConditionsDialog, AppliedConditionsAreAppliedAgainAfterOk) {
    EnsureQtApplication();
    TComponent owner(nullptr);
    auto *data = new TpFIBDataSet(&owner);
    data->SelectSQL()->SetText(QStringLiteral("SELECT * FROM PEOPLE ORDER BY ID"));
    TConditions *c = data->Conditions();
    c->AddCondition(QStringLiteral("OLD"), QStringLiteral("ID > 1"), true);
    // Apply writes the enabled condition into SelectSQL itself, in parentheses, ahead of any
    // editing.
    c->Apply();
    ASSERT_TRUE(data->SelectSQL()->Text().contains(QStringLiteral("(ID > 1)")));
    using F = TFIBConditionsEditForm;
    WhenShown<F>([](F *d) {
        // No row is clicked first, yet these edits change the only condition, so the dialog opens
        // with its first row loaded.
        d->NameEdit->SetText(QStringLiteral("NEW"));
        d->TextMemo->Lines()->SetText(QStringLiteral("ID > 5"));
        d->OKButton->Click();
    });
    EXPECT_TRUE(EditConditions(c));
    const QString sql = data->SelectSQL()->Text();
    // The old text has to be gone as well as the new one present; adding "(ID > 5)" on top of "(ID
    // > 1)" would fail the last check.
    EXPECT_TRUE(c->Applied());
    EXPECT_TRUE(sql.contains(QStringLiteral("(ID > 5)"))) << sql.toStdString();
    EXPECT_FALSE(sql.contains(QStringLiteral("ID > 1"))) << sql.toStdString();
    // Taking the conditions out again must give back the select as first written, so the reapply
    // may not treat the conditioned text as the base. Trimming drops the trailing line break of
    // the string list.
    c->CancelApply();
    EXPECT_EQ(data->SelectSQL()->Text().trimmed(), QStringLiteral("SELECT * FROM PEOPLE ORDER BY ID"));
}

// Gives each test its own database file with tables, a view and two generators, and a dataset
// whose options are already filled in.
class FIBAutoUpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        db = new TpFIBDatabase(&owner);
        auto *tr = new TpFIBTransaction(&owner);
        db->SetDBName(dir.filePath(QStringLiteral("auo.fdb")));
        db->DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
        db->SetDefaultTransaction(tr);
        db->CreateDatabase();
        db->Execute(QStringLiteral("CREATE TABLE PEOPLE (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))"));
        // The quoted name with lower case and a space shows whether names are offered exactly as
        // stored. The view below must not appear among the tables.
        db->Execute(QStringLiteral("CREATE TABLE \"lower t\" (ID INTEGER)"));
        db->Execute(QStringLiteral("CREATE VIEW V_PEOPLE AS SELECT ID FROM PEOPLE"));
        db->Execute(QStringLiteral("CREATE GENERATOR GEN_PEOPLE"));
        // Created after GEN_PEOPLE but expected before it, so the list has to be sorted and not in
        // order of creation.
        db->Execute(QStringLiteral("CREATE GENERATOR GEN_ALPHA"));
        data = new TpFIBDataSet(&owner);
        data->SetName(QStringLiteral("People"));
        data->SetDatabase(db);
        TAutoUpdateOptions *o = data->AutoUpdateOptions();
        o->SetUpdateTableName(QStringLiteral("PEOPLE"));
        o->SetKeyFields(QStringLiteral("ID"));
        o->SetGeneratorName(QStringLiteral("GEN_PEOPLE"));
        o->SetGeneratorStep(1);
        o->SetWhenGetGenID(wgOnNewRecord);
    }
    // Dropping needs a connection, and one test closes the database, so it is opened again first.
    void TearDown() override {
        if (!db->Connected())
            db->Open();
        db->DropDatabase();
    }
    // Packs the options into one comparable string. The fixture gives
    // "PEOPLE|ID|GEN_PEOPLE|1|1|000": step 1, the ordinal of wgOnNewRecord, then three flags for
    // rewriting, changing SQL and updating modified fields only.
    QString Options() const {
        const TAutoUpdateOptions *o = data->AutoUpdateOptions();
        return QStringLiteral("%1|%2|%3|%4|%5|%6%7%8")
            .arg(o->UpdateTableName(), o->KeyFields(), o->GeneratorName())
            .arg(o->GeneratorStep())
            .arg(Integer(o->WhenGetGenID()))
            .arg(o->AutoReWriteSqls())
            .arg(o->CanChangeSQLs())
            .arg(o->UpdateOnlyModifiedFields());
    }
    // Owns the components created in SetUp. Members go in reverse order, so the directory is
    // removed before the components are freed; TearDown has dropped the database by then.
    TComponent owner{nullptr};
    QTemporaryDir dir;
    TpFIBDatabase *db = nullptr;
    TpFIBDataSet *data = nullptr;
};

using AF = TFIBAutoUpdateOptionsForm;

TEST_F(FIBAutoUpdateDialogTest, ShowsTheOptionsAndTheDatabasesNamesOkWritesThem) {
    const QString before = Options();
    ASSERT_EQ(before, QStringLiteral("PEOPLE|ID|GEN_PEOPLE|1|1|000"));
    WhenShown<AF>([](AF *d) {
        EXPECT_EQ(d->Caption(), QStringLiteral("People - AutoUpdateOptions Editor"));
        // Trimmed, sorted, without the system generators; tables without views and system tables.
        auto lines = [](TComboBox *C) {
            QStringList l;
            for (Integer i = 0; i < C->Items()->Count(); ++i)
                l << C->Items()->Strings(i);
            return l;
        };
        EXPECT_EQ(lines(d->GeneratorCombo), (QStringList{"GEN_ALPHA", "GEN_PEOPLE"}));
        // By character code "PEOPLE" would come before "lower t", so this order shows a sort that
        // ignores case. V_PEOPLE is absent because it is a view.
        EXPECT_EQ(lines(d->TableCombo), (QStringList{"lower t", "PEOPLE"}));
        EXPECT_EQ(d->TableCombo->Text(), QStringLiteral("PEOPLE"));
        EXPECT_EQ(d->KeyFieldsEdit->Text(), QStringLiteral("ID"));
        EXPECT_EQ(d->GeneratorCombo->Text(), QStringLiteral("GEN_PEOPLE"));
        EXPECT_EQ(d->StepEdit->Text(), QStringLiteral("1"));
        // The radio index equals the enum's ordinal, here 1 for wgOnNewRecord, so the order of the
        // buttons must follow the enum.
        EXPECT_EQ(d->WhenGroup->ItemIndex(), 1);
        EXPECT_FALSE(d->ReWriteCheck->Checked());
        d->TableCombo->SetText(QStringLiteral("lower t"));
        // The outer spaces must be gone from the stored value, "ID;NAME".
        d->KeyFieldsEdit->SetText(QStringLiteral(" ID;NAME "));
        d->GeneratorCombo->SetItemIndex(0);
        // A negative step is a valid whole number and has to be accepted.
        d->StepEdit->SetText(QStringLiteral("-2"));
        d->WhenGroup->SetItemIndex(2);
        d->ReWriteCheck->SetChecked(true);
        d->ModifiedOnlyCheck->SetChecked(true);
        d->OKButton->Click();
    });
    EXPECT_TRUE(EditAutoUpdateOptions(data));
    // CanChangeCheck was left alone, so the flags read 101: first and third on, the middle one
    // still off.
    EXPECT_EQ(Options(), QStringLiteral("lower t|ID;NAME|GEN_ALPHA|-2|2|101"));
}

TEST_F(FIBAutoUpdateDialogTest, CancelAndAStepThatIsNoNumberChangeNothing) {
    TBoxes boxes;
    const QString before = Options();
    // The list type is spelled out because string literals and nullptr together would not deduce
    // one. Null stands for Cancel; the others are not whole numbers, the empty text included.
    for (const char *step : std::initializer_list<const char *>{"", "1.5", "x", nullptr}) {
        boxes.Texts.clear();
        bool stillUp = false;
        WhenShown<AF>(
            [&](AF *d) {
                // Other options are changed along with the step, so an OK that wrote some of them
                // before rejecting the step would show up in Options().
                d->TableCombo->SetText(QStringLiteral("OTHER"));
                d->CanChangeCheck->SetChecked(true);
                d->WhenGroup->SetItemIndex(0);
                if (step) {
                    d->StepEdit->SetText(QString::fromLatin1(step));
                    d->OKButton->Click();
                } else {
                    d->CancelButton->Click();
                }
            },
            step ? &stillUp : nullptr);
        EXPECT_FALSE(EditAutoUpdateOptions(data)) << (step ? step : "Cancel");
        EXPECT_EQ(Options(), before);
        EXPECT_EQ(stillUp, step != nullptr);
        // One message for a refused step, none for Cancel.
        EXPECT_EQ(boxes.Texts.size(), step ? 1u : 0u);
    }
}

TEST_F(FIBAutoUpdateDialogTest, ADisconnectedDatabaseOffersNoNamesAndStaysDisconnected) {
    // Closed before the dialog opens, so the name lists cannot be filled without connecting, which
    // the dialog must not do by itself.
    db->Close();
    WhenShown<AF>([](AF *d) {
        EXPECT_EQ(d->GeneratorCombo->Items()->Count(), 0);
        EXPECT_EQ(d->TableCombo->Items()->Count(), 0);
        // What is stored is still shown and can be typed.
        EXPECT_EQ(d->GeneratorCombo->Text(), QStringLiteral("GEN_PEOPLE"));
        // With no connection there is nothing to compare the name with, so a typed generator is
        // stored as it is.
        d->GeneratorCombo->SetText(QStringLiteral("GEN_TYPED"));
        d->OKButton->Click();
    });
    EXPECT_TRUE(EditAutoUpdateOptions(data));
    EXPECT_FALSE(db->Connected());
    EXPECT_EQ(data->AutoUpdateOptions()->GeneratorName(), QStringLiteral("GEN_TYPED"));
}

} // namespace
