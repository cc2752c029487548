// The data-aware controls on the in-memory dataset: showing, editing and posting through a control, Esc, refused
// characters, a failed write keeping the focus, the navigator's buttons per state and its delete question.
#include "platform/db/DB.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/MemDataSet.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

// QString lives in the global namespace, and GoogleTest finds PrintTo by argument-dependent
// lookup. The overload therefore stands outside the unnamed namespace below, where a failed
// comparison would not pick it up and would lose the readable quoted text.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureQtApplication(); }
};
// AddGlobalTestEnvironment takes ownership of the object, so nothing here deletes it. Running it
// from a static initializer registers it before main starts the tests, and its SetUp then creates
// the application before a fixture makes its first form.
[[maybe_unused]] ::testing::Environment *const GEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Exposes the box's toggle, which a click runs.
class TTestCheckBox : public TDBCheckBox {
public:
    using TDBCheckBox::TDBCheckBox;
    void ToggleNow() { Toggle(); }
};

// Holds a shown form, an open three-record dataset and the source between them. Controls are
// created with Form as owner and hooked to src, so a test drives either the control or ds and
// checks the other side.
struct DBCtrlsFixture : ::testing::Test {
    TForm *Form = nullptr;
    std::unique_ptr<TInMemoryDataSet> ds;
    std::unique_ptr<TDataSource> src;

    void SetUp() override {
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, 400, 300);
        Form->Show();
        ds = std::make_unique<TInMemoryDataSet>(nullptr);
        ds->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        ds->FieldDefs().Add(QStringLiteral("NAME"), ftString, 10);
        ds->FieldDefs().Add(QStringLiteral("ACTIVE"), ftString, 3);
        ds->FieldDefs().Add(QStringLiteral("KIND"), ftString, 10);
        ds->Open();
        // The rows are picked for the edge cases. ACTIVE is a checked value, an unchecked value
        // and one that is neither. KIND is "b", "c" and then "zz", which the lists "a b c" in the
        // tests do not contain.
        ds->AppendRecord({1, QStringLiteral("Anna"), QStringLiteral("Y"), QStringLiteral("b")});
        ds->AppendRecord({2, QStringLiteral("Boris"), QStringLiteral("N"), QStringLiteral("c")});
        ds->AppendRecord({3, QStringLiteral("Vera"), QStringLiteral("?"), QStringLiteral("zz")});
        // The tests start on record 1 and expect "Anna", so the cursor must return there after the
        // appends.
        ds->First();
        src = std::make_unique<TDataSource>(nullptr);
        src->SetDataSet(ds.get());
    }
    void TearDown() override {
        // The form goes first and takes its controls with it, so they unhook while the source and
        // dataset still exist. A test that has already freed src is fine here, since resetting an
        // empty unique_ptr does nothing.
        delete Form;
        src.reset();
        ds.reset();
    }
    TField *F(const char *name) { return ds->FieldByName(QString::fromLatin1(name)); }
    // Sends a press and a release straight to the widget, without going through the window system.
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack
    // and the result can be checked right after the call.
    static void Type(QWidget *W, int Key, const QString &Text) {
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
        QApplication::sendEvent(W, &press);
        QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
        QApplication::sendEvent(W, &release);
    }
    // Builds an edit on the given field of the current record. The form owns it, so a test need
    // not delete it, though one that makes several in a loop may do so early.
    TDBEdit *MakeEdit(const char *field) {
        auto *e = new TDBEdit(Form);
        e->SetParent(Form);
        e->SetDataSource(src.get());
        e->SetDataField(QString::fromLatin1(field));
        return e;
    }
    void Focus(TWinControl *C) {
        C->SetFocus();
        // Lets queued focus events arrive before the test types or asks who has the focus.
        QApplication::processEvents();
    }
};

TEST_F(DBCtrlsFixture, EditShowsTheFieldFollowsTheRecordAndTakesTheFieldSize) {
    TDBEdit *e = MakeEdit("NAME");
    EXPECT_EQ(e->Text(), QStringLiteral("Anna"));
    // The limit comes from the size given to the NAME field definition, 10.
    EXPECT_EQ(e->MaxLength(), 10);
    ds->Next();
    EXPECT_EQ(e->Text(), QStringLiteral("Boris"));
    // Rebinding the same edit must replace both the text and the limit. ID is an integer, so the
    // 10 left by NAME goes back to 0, meaning no limit, and record 2 shows "2".
    e->SetDataField(QStringLiteral("ID"));
    EXPECT_EQ(e->MaxLength(), 0);
    EXPECT_EQ(e->Text(), QStringLiteral("2"));
    ds->Close();
    EXPECT_EQ(e->Text(), QString());
}

TEST_F(DBCtrlsFixture, TypingPutsTheDataSetInEditAndPostWritesTheText) {
    TDBEdit *e = MakeEdit("NAME");
    Focus(e);
    // With everything selected the typed character replaces the old text, so the result is "x" and
    // not "x" joined to "Anna".
    e->SelectAll();
    Type(e->Handle(), Qt::Key_X, QStringLiteral("x"));
    // The test has not called Edit: the keystroke itself moved the dataset out of browsing.
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(e->Text(), QStringLiteral("x"));
    // Nothing here copies the text to the field. Post has to collect it from the edit before the
    // record is stored.
    ds->Post();
    EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("x"));
}

TEST_F(DBCtrlsFixture, EscapeShowsTheFieldValueAgain) {
    TDBEdit *e = MakeEdit("NAME");
    Focus(e);
    e->SelectAll();
    Type(e->Handle(), Qt::Key_Q, QStringLiteral("q"));
    ASSERT_EQ(e->Text(), QStringLiteral("q"));
    // Character 27 is Escape, so the event carries it both as a key code and as text, as a real
    // key press does.
    Type(e->Handle(), Qt::Key_Escape, QString(QChar(27)));
    EXPECT_EQ(e->Text(), QStringLiteral("Anna"));
    // Posting after Esc shows that the dropped "q" is not still waiting in the edit to be written.
    ds->Post();
    EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("Anna"));
}

TEST_F(DBCtrlsFixture, CharactersTheFieldRefusesAreDropped) {
    TDBEdit *e = MakeEdit("ID");
    Focus(e);
    e->SelectAll();
    // An integer field refuses "a". The selected "1" must not be deleted by the refused key, and
    // the dataset must not enter edit for it.
    Type(e->Handle(), Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(e->Text(), QStringLiteral("1"));
    EXPECT_EQ(ds->State(), dsBrowse);
    // The selection outlived the refused key, so the digit replaces "1" and the text is "7", not
    // "17" or "71".
    Type(e->Handle(), Qt::Key_7, QStringLiteral("7"));
    EXPECT_EQ(e->Text(), QStringLiteral("7"));
}

TEST_F(DBCtrlsFixture, EditStaysReadOnlyWhenTheLinkCannotModify) {
    // One way of blocking the edit, with the name that SCOPED_TRACE prints when that case fails.
    struct Case {
        const char *what;
        std::function<void(DBCtrlsFixture &, TDBEdit *)> setup;
    };
    // The three blocks sit at different levels: the control, the field and the data source. The
    // outcome must be the same for each: the text stays "Anna" and the dataset keeps browsing.
    const Case cases[] = {
        {"control ReadOnly", [](DBCtrlsFixture &, TDBEdit *e) { e->SetReadOnly(true); }},
        {"field ReadOnly", [](DBCtrlsFixture &f, TDBEdit *) { f.F("NAME")->SetReadOnly(true); }},
        {"no AutoEdit", [](DBCtrlsFixture &f, TDBEdit *) { f.src->SetAutoEdit(false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TDBEdit *e = MakeEdit("NAME");
        c.setup(*this, e);
        Focus(e);
        e->SelectAll();
        Type(e->Handle(), Qt::Key_Z, QStringLiteral("z"));
        EXPECT_EQ(e->Text(), QStringLiteral("Anna"));
        EXPECT_EQ(ds->State(), dsBrowse);
        // The field and the source outlive this edit, so their settings are put back before the
        // next case. Otherwise a later case could pass because of an earlier block. The control's
        // own ReadOnly goes away with the control.
        delete e;
        F("NAME")->SetReadOnly(false);
        src->SetAutoEdit(true);
    }
}

TEST_F(DBCtrlsFixture, AFailedWriteOnLeavingKeepsTheFocusInTheEdit) {
    TDBEdit *e = MakeEdit("NAME");
    // The validation handler rejects whatever is written to NAME, so the failure comes when the
    // edit passes its text to the field, not while typing.
    F("NAME")->OnValidate = [](TField *) { throw EDatabaseError(QStringLiteral("bad name")); };
    Focus(e);
    e->SelectAll();
    Type(e->Handle(), Qt::Key_W, QStringLiteral("w"));
    // Sending CM_EXIT directly runs the leaving code inside this call, so the exception travels
    // back to EXPECT_THROW and not into the event loop.
    EXPECT_THROW(e->Perform(CM_EXIT), EDatabaseError);
    // Focus changes still in the queue must settle first, or the check below could pass too early.
    QApplication::processEvents();
    EXPECT_TRUE(e->Focused());
    // The rejected text stays too, so the user can correct it without typing it again.
    EXPECT_EQ(e->Text(), QStringLiteral("w"));
}

TEST_F(DBCtrlsFixture, TextShowsTheDisplayText) {
    auto *t = new TDBText(Form);
    t->SetParent(Form);
    t->SetDataSource(src.get());
    t->SetDataField(QStringLiteral("NAME"));
    EXPECT_EQ(t->Caption(), QStringLiteral("Anna"));
    ds->Last();
    EXPECT_EQ(t->Caption(), QStringLiteral("Vera"));
}

TEST_F(DBCtrlsFixture, CheckBoxMapsValueCheckedAndUnchecked) {
    auto *c = new TTestCheckBox(Form);
    c->SetParent(Form);
    // Each property is a semicolon-separated list, and a field value matching one of its items
    // selects that state. "Y" is in the first list, "N" in the second, and "?" is in neither,
    // which gives the grayed state.
    c->SetValueChecked(QStringLiteral("Y;Yes"));
    c->SetValueUnchecked(QStringLiteral("N;No"));
    c->SetDataSource(src.get());
    c->SetDataField(QStringLiteral("ACTIVE"));
    EXPECT_EQ(c->State(), cbChecked);
    ds->Next();
    EXPECT_EQ(c->State(), cbUnchecked);
    ds->Next();
    EXPECT_EQ(c->State(), cbGrayed) << "a value that is neither";
    ds->First();
    // Record 1 holds "Y", so the toggle goes from checked to unchecked. What gets stored is the
    // first item of the unchecked list, "N", and not the whole string "N;No".
    c->ToggleNow();
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Post();
    EXPECT_EQ(F("ACTIVE")->AsString(), QStringLiteral("N"));
    c->SetReadOnly(true);
    // With ReadOnly set the toggle must leave both the shown state and the dataset alone, so the
    // box stays on the "N" just posted.
    c->ToggleNow();
    EXPECT_EQ(c->State(), cbUnchecked);
    EXPECT_EQ(ds->State(), dsBrowse);
}

TEST_F(DBCtrlsFixture, MemoEditsAndPosts) {
    auto *m = new TDBMemo(Form);
    m->SetParent(Form);
    m->SetDataSource(src.get());
    m->SetDataField(QStringLiteral("NAME"));
    EXPECT_EQ(m->Text(), QStringLiteral("Anna"));
    Focus(m);
    // Start 0 and length 4 cover the whole of "Anna", so the typed "k" replaces it.
    m->SetSelStart(0);
    m->SetSelLength(4);
    Type(m->Handle(), Qt::Key_K, QStringLiteral("k"));
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Post();
    EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("k"));
}

TEST_F(DBCtrlsFixture, ListAndComboChooseTheFieldValue) {
    auto *l = new TDBListBox(Form);
    l->SetParent(Form);
    // SetText splits at the line breaks into three items, so the "b" of record 1 is index 1 in
    // both the list and the combo.
    l->Items()->SetText(QStringLiteral("a\nb\nc"));
    l->SetDataSource(src.get());
    l->SetDataField(QStringLiteral("KIND"));
    auto *c = new TDBComboBox(Form);
    c->SetParent(Form);
    c->SetStyle(csDropDownList);
    c->Items()->SetText(QStringLiteral("a\nb\nc"));
    c->SetDataSource(src.get());
    c->SetDataField(QStringLiteral("KIND"));
    EXPECT_EQ(l->ItemIndex(), 1);
    EXPECT_EQ(c->ItemIndex(), 1);
    ds->Last();
    EXPECT_EQ(l->ItemIndex(), -1) << "a value not in the list";
    EXPECT_EQ(c->ItemIndex(), -1);
    ds->First();
    // Selecting the row and then calling Click stands in for the user's click on "a".
    l->SetItemIndex(0);
    l->Click();
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Post();
    EXPECT_EQ(F("KIND")->AsString(), QStringLiteral("a"));
    // The combo was not touched. It follows the value posted through the list because both are
    // bound to KIND on the same source.
    EXPECT_EQ(c->ItemIndex(), 0);
}

// The user picks from the open list (Qt's activated signal): the item already shown edits nothing, another does.
TEST_F(DBCtrlsFixture, ComboEditsOnlyWhenTheChosenValueDiffers) {
    // Both styles run the same steps, since a combo with a text part and one without must agree on
    // what counts as a change.
    for (TComboBoxStyle style : {csDropDownList, csDropDown}) {
        auto *c = new TDBComboBox(Form);
        c->SetParent(Form);
        c->SetStyle(style);
        c->Items()->SetText(QStringLiteral("a\nb\nc"));
        c->SetDataSource(src.get());
        c->SetDataField(QStringLiteral("KIND"));
        auto *combo = static_cast<QComboBox *>(c->Handle());
        // Qt emits activated for a choice by the user and not for setCurrentIndex, so the test
        // changes the index and then emits the signal itself. Index 1 is "b", the value the record
        // already has.
        combo->setCurrentIndex(1);
        combo->activated(1);
        EXPECT_EQ(ds->State(), dsBrowse) << "the shown value chosen again";
        combo->setCurrentIndex(2);
        combo->activated(2);
        EXPECT_EQ(ds->State(), dsEdit);
        ds->Post();
        EXPECT_EQ(F("KIND")->AsString(), QStringLiteral("c"));
        // Puts "b" back for the second style. If "c" stayed, choosing index 1 in the next pass
        // would be a real change and the browsing check would fail.
        ds->Edit();
        F("KIND")->SetAsString(QStringLiteral("b"));
        ds->Post();
        delete c;
    }
}

TEST_F(DBCtrlsFixture, RadioGroupStoresValuesOrCaptions) {
    auto *g = new TDBRadioGroup(Form);
    g->SetParent(Form);
    g->Items()->SetText(QStringLiteral("Alpha\nBeta\nGamma"));
    // Values has two lines for three buttons. "b" is its second line, so button 1 is chosen
    // although its caption is "Beta". The third button has no value and stores its caption.
    g->Values()->SetText(QStringLiteral("a\nb"));
    g->SetDataSource(src.get());
    g->SetDataField(QStringLiteral("KIND"));
    EXPECT_EQ(g->ItemIndex(), 1);
    EXPECT_EQ(g->Value(), QStringLiteral("b"));
    ASSERT_TRUE(g->CanModify());
    g->SetItemIndex(2);
    g->Click();
    ds->Post();
    EXPECT_EQ(F("KIND")->AsString(), QStringLiteral("Gamma")) << "no value for the third button: its caption";
}

// The enabled buttons, in button order, as a string of 0/1.
QString Enabled(TDBNavigator *n) {
    QString s;
    // Walks the enum by number, so it relies on the buttons being numbered consecutively from
    // nbFirst to nbRefresh. The ten characters match the column letters in the navigator test.
    for (int i = nbFirst; i <= nbRefresh; ++i)
        s += n->Buttons(TNavigateBtn(i))->Enabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

TEST_F(DBCtrlsFixture, NavigatorEnablesButtonsByState) {
    auto *n = new TDBNavigator(Form);
    n->SetParent(Form);
    EXPECT_EQ(Enabled(n), QStringLiteral("0000000000")) << "no data source";
    n->SetDataSource(src.get());
    //                                    F P N L I D E P C R
    EXPECT_EQ(Enabled(n), QStringLiteral("0011111001")) << "browsing the first record";
    // Record 2 of 3 has neighbours on both sides, so all four move buttons are on.
    ds->MoveBy(1);
    EXPECT_EQ(Enabled(n), QStringLiteral("1111111001"));
    ds->Last();
    EXPECT_EQ(Enabled(n), QStringLiteral("1100111001")) << "at the last record";
    // Editing swaps the last group: Edit goes off while Post and Cancel come on. Still on the last
    // record, Next and Last remain off.
    ds->Edit();
    EXPECT_EQ(Enabled(n), QStringLiteral("1100110111")) << "editing";
    ds->Cancel();
    ds->Close();
    EXPECT_EQ(Enabled(n), QStringLiteral("0000000000")) << "closed";
    EXPECT_EQ(n->Buttons(nbPost)->Hint(), QStringLiteral("Post edit"));
    // Hints are matched to buttons by line. The empty first line keeps the built-in hint of
    // nbFirst, and the second line replaces the hint of nbPrior.
    n->Hints()->SetText(QStringLiteral("\nBack"));
    EXPECT_EQ(n->Buttons(nbFirst)->Hint(), QStringLiteral("First record"));
    EXPECT_EQ(n->Buttons(nbPrior)->Hint(), QStringLiteral("Back"));
}

TEST_F(DBCtrlsFixture, NavigatorButtonsActAndDeleteAsksFirst) {
    auto *n = new TDBNavigator(Form);
    n->SetParent(Form);
    n->SetDataSource(src.get());
    n->BtnClick(nbLast);
    EXPECT_EQ(F("ID")->AsInteger(), 3);
    n->BtnClick(nbPrior);
    EXPECT_EQ(F("ID")->AsInteger(), 2);

    QString asked;
    Integer answer = mrCancel;
    // The hook answers in place of a user. It captures asked and answer by reference, so changing
    // answer later changes the reply without installing a new hook.
    TDialogAnswerHook old = SetDialogAnswerHook([&](TDialogRequest &r) {
        asked = r.Text;
        return answer;
    });
    n->BtnClick(nbDelete);
    EXPECT_EQ(asked, QStringLiteral("Удалить запись?"));
    EXPECT_EQ(ds->RecordCount(), 3) << "Cancel keeps the record";
    answer = mrOk;
    n->BtnClick(nbDelete);
    EXPECT_EQ(ds->RecordCount(), 2);
    // Cleared so that the empty string below proves no question was asked, and is not text left
    // from the previous delete.
    asked.clear();
    n->SetConfirmDelete(false);
    n->BtnClick(nbDelete);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(ds->RecordCount(), 1);
    // The lambda refers to locals of this test, so the previous hook must be back before they go
    // out of scope.
    SetDialogAnswerHook(old);
}

TEST_F(DBCtrlsFixture, FreeingTheDataSourceUnhooksTheControls) {
    TDBEdit *e = MakeEdit("NAME");
    auto *n = new TDBNavigator(Form);
    n->SetDataSource(src.get());
    // The source goes while two controls still point to it. Both must drop the pointer, because
    // TearDown destroys them later and they would otherwise unhook from a freed object.
    src.reset();
    EXPECT_EQ(e->DataSource(), nullptr);
    EXPECT_EQ(n->DataSource(), nullptr);
    RegisterDBCtrlsClasses();
    EXPECT_NE(GetClass(QStringLiteral("TDBNavigator")), nullptr);
}

} // namespace

TEST_F(DBCtrlsFixture, EditTakesTheFieldsEditMask) {
    // The mask has three parts: four digit places with a dash between them, "0" for not saving
    // literal characters, and "_" as the blank shown in an empty place.
    F("NAME")->SetEditMask(QStringLiteral("00-00;0;_"));
    TDBEdit *e = MakeEdit("NAME");
    EXPECT_EQ(e->EditMask(), QStringLiteral("00-00;0;_"));
    Focus(e);
    e->SetCursor(0);
    // Digit places refuse "x", and the dash is stepped over, so 1, 2, 3, 4 give "12-34" on screen
    // and "1234" as the value. The character code also serves as the key code, which for digits
    // equals Qt's own.
    for (const char *k : {"1", "x", "2", "3", "4"})
        Type(e->Handle(), k[0], QString::fromLatin1(k));
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(e->EditText(), QStringLiteral("12-34"));
    EXPECT_EQ(e->Text(), QStringLiteral("1234")); // the mask does not save its literals
    ds->Post();
    EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("1234"));

    // An incomplete text is refused when the record is written.
    ds->Next();
    ds->Edit();
    // Record 2 holds "Boris". Setting it to NULL first gives the mask four empty places to start
    // from.
    F("NAME")->Clear();
    ds->Post();
    Focus(e);
    e->SetCursor(0);
    // One digit leaves three places empty, so Post must throw. The dataset stays in edit for the
    // user to finish, and Cancel then brings back the NULL.
    Type(e->Handle(), Qt::Key_5, QStringLiteral("5"));
    EXPECT_THROW(ds->Post(), EDBEditError);
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Cancel();
    EXPECT_TRUE(F("NAME")->IsNull());

    // Another field without a mask: the edit is plain again.
    e->SetDataField(QStringLiteral("KIND"));
    EXPECT_FALSE(e->IsMasked());
    EXPECT_EQ(e->Text(), QStringLiteral("c"));
}

TEST_F(DBCtrlsFixture, EditKeepsTheUsersSelectionWhenTheRecordChangesElsewhere) {
    TDBEdit *e = MakeEdit("NAME");
    Focus(e);
    // Selects "nn" in the middle of "Anna". Writing the same text or limit into the edit again
    // could reset this selection, which is what the later checks guard against.
    e->SetSelStart(1);
    e->SetSelLength(2);
    ds->Edit();
    F("KIND")->SetAsString(QStringLiteral("x")); // another field: the edit hears of the record change
    EXPECT_EQ(e->Text(), QStringLiteral("Anna"));
    EXPECT_EQ(e->MaxLength(), 10);
    EXPECT_EQ(e->SelStart(), 1);
    EXPECT_EQ(e->SelLength(), 2);
    ds->Cancel();
}

// Free takes a form's children before their destructors run: each data-aware control, made before or after its
// data source, leaves an open dataset without touching what already went (the navigator's buttons, the radio
// group's buttons, the window).
TEST(DBCtrlsOnAForm, FreeingAFormWithDataAwareControlsOnAnOpenDataSet) {
    // One maker per control class, all with the same signature, so the loop can run the same
    // teardown on each.
    const std::vector<std::function<TControl *(TForm *, TDataSource *)>> makers = {
        [](TForm *f, TDataSource *s) { auto *c = new TDBNavigator(f); c->SetDataSource(s); return c; },
        [](TForm *f, TDataSource *s) { auto *c = new TDBEdit(f); c->SetDataSource(s); c->SetDataField(QStringLiteral("NAME")); return c; },
        [](TForm *f, TDataSource *s) { auto *c = new TDBText(f); c->SetDataSource(s); c->SetDataField(QStringLiteral("NAME")); return c; },
        [](TForm *f, TDataSource *s) { auto *c = new TDBCheckBox(f); c->SetDataSource(s); c->SetDataField(QStringLiteral("NAME")); return c; },
        [](TForm *f, TDataSource *s) { auto *c = new TDBMemo(f); c->SetDataSource(s); c->SetDataField(QStringLiteral("NAME")); return c; },
        [](TForm *f, TDataSource *s) { auto *c = new TDBComboBox(f); c->SetDataSource(s); c->SetDataField(QStringLiteral("NAME")); return c; },
        [](TForm *f, TDataSource *s) { auto *c = new TDBListBox(f); c->SetDataSource(s); c->SetDataField(QStringLiteral("NAME")); return c; },
        [](TForm *f, TDataSource *s) {
            auto *c = new TDBRadioGroup(f);
            // "Anna" is the value of the record, so the group has a chosen button when the form is
            // freed.
            c->Items()->SetText(QStringLiteral("Anna\nBoris"));
            c->SetDataSource(s);
            c->SetDataField(QStringLiteral("NAME"));
            return c;
        },
    };
    for (size_t m = 0; m < makers.size(); ++m)
        for (int sourceFirst = 0; sourceFirst < 2; ++sourceFirst) {
            auto *form = new TForm(nullptr, 0);
            // With sourceFirst set the form gets the source before the dataset; otherwise the
            // dataset comes first. The control is made last in both, so freeing is tried with both
            // ownership orders.
            TDataSource *src = sourceFirst ? new TDataSource(form) : nullptr;
            auto *ds = new TInMemoryDataSet(form);
            ds->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
            ds->FieldDefs().Add(QStringLiteral("NAME"), ftString, 10);
            ds->Open();
            ds->AppendRecord({1, QStringLiteral("Anna")});
            if (!src)
                src = new TDataSource(form);
            src->SetDataSet(ds);
            TControl *c = makers[m](form, src);
            c->SetParent(form);
            form->Show();
            QApplication::processEvents();
            form->Free();
            // Delivers events still queued after the form has gone. One that reached a freed
            // control would show up here.
            QApplication::processEvents();
            // There is nothing left to compare: coming this far without a crash is the result.
            SUCCEED() << "control " << m;
        }
}

// The navigator's buttons show pictures, not words: black ink in the middle of each enabled button, the
// embossed grey of the same picture when disabled.
TEST_F(DBCtrlsFixture, NavigatorButtonsShowTheirGlyphs) {
    auto *n = new TDBNavigator(Form);
    n->SetParent(Form);
    n->SetBounds(8, 8, 240, 25);
    n->SetDataSource(src.get());
    ds->MoveBy(1); // every move button enabled
    // Several rounds let layout and painting that queue further events finish before the picture
    // is taken.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QImage img = Form->Handle()->grab().toImage();
    // Counts pixels of exactly one colour inside a button. The four-pixel margin keeps the frame
    // out of the count, the navigator's position turns button coordinates into form coordinates,
    // and the 0xFFFFFF mask drops the alpha byte.
    auto ink = [&](TNavigateBtn b, QRgb colour) {
        const TRect r = n->Buttons(b)->BoundsRect();
        int count = 0;
        for (int y = r.Top + 4; y < r.Bottom - 4; ++y)
            for (int x = r.Left + 4; x < r.Right - 4; ++x)
                if ((img.pixel(n->Left() + x, n->Top() + y) & 0xFFFFFF) == colour)
                    ++count;
        return count;
    };
    for (TNavigateBtn b : {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbRefresh})
        EXPECT_GE(ink(b, 0x000000), 8) << "button " << int(b);
    // The dataset is browsing, so Post and Cancel are the two disabled buttons. They must show no
    // black at all, not merely some grey.
    for (TNavigateBtn b : {nbPost, nbCancel}) {
        EXPECT_EQ(ink(b, 0x000000), 0) << "disabled button " << int(b);
        EXPECT_GE(ink(b, 0x808080), 8) << "disabled button " << int(b);
    }
}
