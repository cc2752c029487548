// The data-aware edits and the integer radio group over the in-memory dataset: Enter kept from the link, the
// list's choice reaching the field, the list closing when the focus goes, and the radio group's value rules.
#include "controls/ExDBCtrls.h"
#include "controls/IntDBRadioGroup.h"

#include "platform/classes/Filer.h"
#include "platform/db/DB.h"
#include "platform/db/MemDataSet.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture shared by both groups of tests. It shows a form and opens a dataset of two records, with
// the cursor on the first (ID 1, CITY "Омск", STATUS 2), so every test starts from those values in
// browse state. Edits are created with the form as owner and reach the data through src.
struct DBEditOnForm : ::testing::Test {
    TForm *Form = nullptr;
    std::unique_ptr<TInMemoryDataSet> ds;
    std::unique_ptr<TDataSource> src;

    void SetUp() override {
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, 400, 300);
        Form->Show();
        ds = std::make_unique<TInMemoryDataSet>(nullptr);
        ds->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        ds->FieldDefs().Add(QStringLiteral("CITY"), ftString, 20);
        ds->FieldDefs().Add(QStringLiteral("STATUS"), ftInteger);
        ds->Open();
        ds->AppendRecord({1, QStringLiteral("Омск"), 2});
        ds->AppendRecord({2, QStringLiteral("Тула"), 0});
        // Appending leaves the cursor on the last record; without this step the controls would
        // start on "Тула" and 0 instead of "Омск" and 2.
        ds->First();
        src = std::make_unique<TDataSource>(nullptr);
        src->SetDataSet(ds.get());
        QApplication::processEvents();
    }
    // The form goes first, with the controls it owns, while src and ds still exist: they are
    // members and are released only when the fixture itself is destroyed. Controls linked to src
    // therefore never outlive it.
    void TearDown() override {
        QApplication::processEvents();
        delete Form;
    }
    // Sends press and release straight to the widget of the control, so the result does not depend
    // on the window system giving the form keyboard focus. Text is empty by default; a test that
    // needs a character, such as one watching OnKeyPress, must pass it.
    void Key(TWinControl *C, int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString &Text = {}) {
        QKeyEvent press(QEvent::KeyPress, QtKey, Mods, Text);
        QApplication::sendEvent(C->Handle(), &press);
        QKeyEvent release(QEvent::KeyRelease, QtKey, Mods, Text);
        QApplication::sendEvent(C->Handle(), &release);
    }
    TButtonDBEdit *MakeEdit(const char *Field) {
        auto *e = new TButtonDBEdit(Form);
        e->SetParent(Form);
        e->SetBounds(10, 10, 150, 25);
        e->SetDataSource(src.get());
        e->SetDataField(QString::fromLatin1(Field));
        QApplication::processEvents();
        return e;
    }
};

TEST_F(DBEditOnForm, FreshButtonDBEditShowsAllEntriesAndWritesItsProperties) {
    // A separate named form keeps the written text limited to this one edit. It owns the edit, so
    // deleting it below frees both.
    auto *root = new TForm(nullptr, 0);
    root->SetName(QStringLiteral("F"));
    auto *e = new TButtonDBEdit(root);
    e->SetName(QStringLiteral("E"));
    e->SetParent(root);
    EXPECT_EQ(e->DropDownRows(), 0);
    EXPECT_EQ(e->EditStyle(), ExDBCtrls::esButton);
    const QString text = WriteComponentToText(root);
    for (const char *line : {"ButtonColor = clBtnFace", "EditStyle = esButton", "ItemIndex = -1", "DropDownRows = 0"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("OnlyNum")));
    delete root;

    TButtonDBEdit *b = MakeEdit("CITY");
    // DropDownRows is still 0 here, which means no limit: all 12 entries count towards the height.
    // With an item height of 16, for example, the list would be 12 * 16 + 2 = 194 high, and 5 * 16
    // + 2 = 82 once the limit is 5.
    for (int i = 0; i < 12; ++i)
        b->Items()->Add(QStringLiteral("c%1").arg(i));
    b->DropDown();
    ASSERT_NE(b->DropList(), nullptr);
    EXPECT_TRUE(b->DropList()->Handle()->isVisible());
    EXPECT_EQ(b->DropList()->Height(), b->DropList()->ItemHeight() * 12 + 2);
    b->CloseUp(false);
    // The limit is set while the list is closed and takes effect at the next DropDown.
    b->SetDropDownRows(5);
    b->DropDown();
    EXPECT_EQ(b->DropList()->Height(), b->DropList()->ItemHeight() * 5 + 2);
    b->CloseUp(false);
}

TEST_F(DBEditOnForm, ChoosingAnEntryEditsTheRecordAndPostingWritesIt) {
    TButtonDBEdit *e = MakeEdit("CITY");
    e->SetEditStyle(ExDBCtrls::esCombo);
    e->Items()->Add(QStringLiteral("Омск"));
    e->Items()->Add(QStringLiteral("Тула"));
    Form->SetActiveControl(e);
    EXPECT_EQ(e->Text(), QStringLiteral("Омск"));
    EXPECT_EQ(ds->State(), dsBrowse);
    // The list is closed here, so Down itself steps from "Омск" to the next entry, and that counts
    // as a choice.
    Key(e, Qt::Key_Down);
    EXPECT_EQ(e->Text(), QStringLiteral("Тула"));
    EXPECT_EQ(ds->State(), dsEdit) << "the choice puts the dataset into edit state";
    ds->Post();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("CITY"))->AsString(), QStringLiteral("Тула"));

    // Without a data source the list and the keys change nothing.
    e->SetDataSource(nullptr);
    // The text is put back to the first entry so that Down would have somewhere to go; unchanged
    // text then shows that the key was ignored.
    e->SetText(QStringLiteral("Омск"));
    Key(e, Qt::Key_Down);
    EXPECT_EQ(e->Text(), QStringLiteral("Омск"));
}

TEST_F(DBEditOnForm, OpenListClosesOnEnterEscFocusLossAndOutsidePress) {
    TButtonDBEdit *e = MakeEdit("CITY");
    e->SetEditStyle(ExDBCtrls::esCombo);
    e->Items()->Add(QStringLiteral("Омск"));
    e->Items()->Add(QStringLiteral("Тула"));
    auto *other = new TButtonDBEdit(Form);
    other->SetParent(Form);
    other->SetBounds(10, 100, 100, 25);
    Form->SetActiveControl(e);

    Key(e, Qt::Key_Down, Qt::AltModifier);
    // A null DropList is how a closed list is recognised, so the steps below make sense only if
    // Alt+Down really opened it.
    ASSERT_NE(e->DropList(), nullptr);
    Key(e, Qt::Key_Down);
    Key(e, Qt::Key_Return);
    EXPECT_EQ(e->DropList(), nullptr);
    EXPECT_EQ(e->Text(), QStringLiteral("Тула")) << "Enter accepts";
    // Each way of closing must also give up the mouse capture, so this check is repeated after the
    // focus change and the outside press.
    EXPECT_EQ(GetCaptureControl(), nullptr);

    // Accepting "Тула" left the dataset in edit state; cancelling discards that choice before the
    // Esc case.
    ds->Cancel();
    Key(e, Qt::Key_Down, Qt::AltModifier);
    Key(e, Qt::Key_Escape);
    EXPECT_EQ(e->DropList(), nullptr);

    e->DropDown();
    Form->SetActiveControl(other);
    QApplication::processEvents();
    EXPECT_EQ(e->DropList(), nullptr) << "the focus left edit and list";
    EXPECT_EQ(GetCaptureControl(), nullptr);

    Form->SetActiveControl(e);
    e->DropDown();
    QWidget *w = e->Handle();
    // Coordinates are relative to the edit at (10, 10), so this is (2, 160) on the form: inside
    // the form but left of the edit. The event still goes to the edit's widget, as a captured
    // mouse would deliver it.
    const QPoint out(-8, 150);
    QMouseEvent press(QEvent::MouseButtonPress, out, out, w->mapToGlobal(out), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    EXPECT_EQ(e->DropList(), nullptr) << "a press outside both";
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(DBEditOnForm, EnterReachesOnKeyPressOnlyAndEscStillResets) {
    auto *e = new TExDBEdit(Form);
    e->SetParent(Form);
    e->SetDataSource(src.get());
    e->SetDataField(QStringLiteral("CITY"));
    Form->SetActiveControl(e);
    QString seen;
    // The handler collects every character it receives and leaves k unchanged, so the control goes
    // on to process the key.
    e->OnKeyPress = [&](TObject *, QChar &k) { seen += k; };
    Key(e, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(seen, QStringLiteral("\r"));
    EXPECT_EQ(ds->State(), dsBrowse) << "Enter does not start an edit";
    // With everything selected, the typed character replaces the text, giving exactly "x"; Esc
    // must then bring back the whole field value.
    e->SelectAll();
    Key(e, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(e->Text(), QStringLiteral("x"));
    Key(e, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_EQ(e->Text(), QStringLiteral("Омск"));
}

// Adds a group with three buttons, indexes 0 to 2, bound to STATUS. The first record holds 2, so
// the last button starts out chosen.
struct RadioOnForm : DBEditOnForm {
    TIntDBRadioGroup *Group = nullptr;
    // Counts OnChange calls. The handler is attached before the data source, so loading the first
    // value may count too; tests set it to 0 before they measure.
    int Changes = 0;
    void SetUp() override {
        DBEditOnForm::SetUp();
        Group = new TIntDBRadioGroup(Form);
        Group->SetParent(Form);
        Group->SetBounds(10, 40, 200, 100);
        Group->OnChange = [this](TObject *) { ++Changes; };
        TStringList items;
        items.Add(QStringLiteral("Новый"));
        items.Add(QStringLiteral("В работе"));
        items.Add(QStringLiteral("Закрыт"));
        Group->SetDataField(QStringLiteral("STATUS"));
        Group->SetDataSource(src.get());
        Group->SetItems(&items); // items after the source: the field is read again
        QApplication::processEvents();
    }
    // A click of the user: the button asks the group first.
    void Choose(Integer I) { Group->Buttons(I)->Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), 0); }
};

TEST_F(RadioOnForm, FieldValueChoosesTheButtonOutOfRangeKeepsThePrevious) {
    EXPECT_EQ(Group->ItemIndex(), 2);
    EXPECT_EQ(Group->Value(), 2);
    Changes = 0;
    ds->Edit();
    // 3 is one past the last index. Value follows the field and OnChange fires once, but with no
    // button to match, ItemIndex stays at 2.
    ds->FieldByName(QStringLiteral("STATUS"))->SetAsInteger(3);
    EXPECT_EQ(Group->Value(), 3);
    EXPECT_EQ(Group->ItemIndex(), 2) << "out of range leaves the button";
    EXPECT_EQ(Changes, 1);
    ds->Cancel();
    ds->Close();
    // With the dataset closed there is no field value, and Value reports -1 while the button stays
    // where it was.
    EXPECT_EQ(Group->Value(), -1);
    EXPECT_EQ(Group->ItemIndex(), 2);
}

TEST_F(RadioOnForm, ClickWritesTheNumberAndEscRestoresReadOnlyRefuses) {
    Changes = 0;
    Choose(2);
    EXPECT_EQ(Changes, 0) << "the chosen button again changes nothing";
    Choose(0);
    EXPECT_EQ(Group->Value(), 0);
    EXPECT_EQ(ds->State(), dsEdit);
    // Posting makes 0 the stored value, which is what Esc must return to after the next click.
    ds->Post();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("STATUS"))->AsInteger(), 0);

    Choose(1);
    EXPECT_EQ(Group->Value(), 1);
    // KeyPress takes the character by reference, so it needs a variable.
    QChar esc(27);
    Group->KeyPress(esc);
    EXPECT_EQ(Group->Value(), 0) << "Esc shows the stored value again";
    ds->Cancel();

    // The record holds 0 at this point, so a click on button 2 would show up in both the index and
    // the field if it were let through.
    Group->SetReadOnly(true);
    Choose(2);
    EXPECT_EQ(Group->ItemIndex(), 0);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("STATUS"))->AsInteger(), 0);
}

} // namespace
