// The action list editor: opened by a double click on a designed action list, adding plain and standard actions
// named on the designed form, deleting with the inspector letting go first, following renames and the list's end.
#include "mardelle_fixture.h"
#include "ide/Act__Editor.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinActions.h"

#include <gtest/gtest.h>

namespace {

// Starts the IDE with a designed form and an empty action list on it. Tests open the editor
// through Open, drive its controls and handlers directly, and compare the window's lines (Lines)
// with the real contents of the list (Actions) and with the inspector's selection (Shown).
struct TActionFixture : TMardelleFixture {
    TDesForm *Form = nullptr;
    TActionList *List = nullptr;
    TActionFixture() {
        Start();
        Form = DesignedForm(QStringLiteral("MainForm"));
        // New actions take their names from the active designed form; with no active window they
        // stay unnamed, as a later test shows.
        Project->FActiveWindow = Form;
        List = new TActionList(Form);
        List->SetName(QStringLiteral("ActionList1"));
    }
    // Runs before the base fixture is torn down, so the editor goes while the project still
    // exists. A test that has already closed the window leaves a null pointer here, and deleting
    // that does nothing.
    ~TActionFixture() {
        delete Act__Form__Editor;
        Pump();
    }
    TAct__Form__Editor *Open() {
        Project->EditComponent(List);
        return Act__Form__Editor;
    }
    // Besides collecting the texts, this checks that each line equals the name of the component
    // stored with it, so each call also tests that lines and objects still match. The window must
    // be open.
    QStringList Lines() const {
        QStringList l;
        TStrings *s = Act__Form__Editor->ListBox1->Items();
        for (Integer i = 0; i < s->Count(); ++i) {
            EXPECT_EQ(s->Strings(i), static_cast<TComponent *>(s->Objects(i))->Name());
            l << s->Strings(i);
        }
        return l;
    }
    // Gives class and name in list order, such as "TAction:Action1". It reads the list itself, so
    // it does not depend on what the window displays.
    QStringList Actions() const {
        QStringList l;
        for (Integer i = 0; i < List->ActionCount(); ++i)
            l << List->Actions(i)->ClassName() + QLatin1Char(':') + List->Actions(i)->Name();
        return l;
    }
    TPersistent *Shown() const { return Project->Inspector->SelectedObject(0); }
};

TEST(ActionEditor, ADoubleClickOpensTheWindowWithTheListsActionsAndTheStandardLines) {
    TActionFixture f;
    // Added before the window opens, so its line has to come from reading the existing list and
    // not from an add.
    auto *a = new TAction(f.Form);
    a->SetName(QStringLiteral("ActOpen"));
    a->SetActionList(f.List);
    TAct__Form__Editor *e = f.Open();
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->Visible());
    EXPECT_EQ(e->Caption(), QStringLiteral("ActionList1"));
    EXPECT_EQ(e->ClientWidth(), 252);
    EXPECT_EQ(e->ClientHeight(), 304);
    EXPECT_EQ(e->Owner(), f.Project);
    EXPECT_EQ(e->Inspector(), f.Project->Inspector);
    EXPECT_EQ(e->SpeedButton1->Caption(), QStringLiteral("Add"));
    EXPECT_EQ(e->SpeedButton2->Caption(), QStringLiteral("Delete"));
    EXPECT_EQ(e->Panel2->Caption(), QStringLiteral("Стандартные"));
    EXPECT_EQ(e->ListBox2->Items()->Text(),
              QStringLiteral("TWindowTileHorizontal\r\nTWindowTileWertical\r\nTWindowCascade\r\n"));
    EXPECT_EQ(f.Lines(), QStringList{QStringLiteral("ActOpen")});
    // Opened again for the same list: nothing changes; another list replaces the lines.
    e->ListBox1->SetItemIndex(0);
    // The selected line serves as a marker: refilling the list box would lose index 0.
    EXPECT_EQ(f.Open(), e);
    EXPECT_EQ(e->ListBox1->ItemIndex(), 0);
    auto *other = new TActionList(f.Form);
    other->SetName(QStringLiteral("ActionList2"));
    f.Project->EditComponent(other);
    EXPECT_EQ(Act__Form__Editor, e);
    EXPECT_EQ(e->Caption(), QStringLiteral("ActionList2"));
    EXPECT_EQ(e->ListBox1->Items()->Count(), 0);
}

TEST(ActionEditor, AddAndStandardActionsAreNamedOnTheDesignedForm) {
    TActionFixture f;
    TAct__Form__Editor *e = f.Open();
    ASSERT_TRUE(e);
    // Two adds in a row show the numbering: Action1, then Action2.
    e->SpeedButton1->Click();
    e->SpeedButton1->Click();
    // No ListBox2 line: nothing.
    e->ListBox2->SetItemIndex(-1);
    e->ListBox2DblClick(e->ListBox2);
    // The misspelt middle line makes a vertical tile.
    e->ListBox2->SetItemIndex(1);
    e->ListBox2DblClick(e->ListBox2);
    e->ListBox2->SetItemIndex(0);
    bool accept = false;
    e->ListBox1DragOver(e->ListBox1, e->ListBox2, 5, 5, dsDragMove, accept);
    EXPECT_TRUE(accept);
    // accept still holds true from the call before, so the handler has to write false itself to
    // refuse a drag from its own list.
    e->ListBox1DragOver(e->ListBox1, e->ListBox1, 5, 5, dsDragMove, accept);
    EXPECT_FALSE(accept);
    // The drop takes the line selected in ListBox2, index 0 at this point, and not anything found
    // at the drop position.
    e->ListBox1DragDrop(e->ListBox1, e->ListBox2, 5, 5);
    e->ListBox2->SetItemIndex(2);
    e->ListBox2DblClick(e->ListBox2);
    EXPECT_EQ(f.Actions(), (QStringList{"TAction:Action1", "TAction:Action2", "TWindowTileVertical:WindowTileVertical1",
                                        "TWindowTileHorizontal:WindowTileHorizontal1", "TWindowCascade:WindowCascade1"}));
    EXPECT_EQ(f.Lines(), (QStringList{"Action1", "Action2", "WindowTileVertical1", "WindowTileHorizontal1",
                                      "WindowCascade1"}));
    for (Integer i = 0; i < f.List->ActionCount(); ++i) {
        EXPECT_EQ(f.List->Actions(i)->Owner(), f.Form);
        EXPECT_EQ(static_cast<TCustomAction *>(f.List->Actions(i))->Caption(), f.List->Actions(i)->Name());
    }
    // Without a designed form active the new action stays unnamed.
    f.Project->FActiveWindow = nullptr;
    e->SpeedButton1->Click();
    EXPECT_TRUE(f.List->Actions(5)->Name().isEmpty());
    // A press on a standard line arms a drag that has not started yet.
    f.Project->FActiveWindow = f.Form;
    e->ListBox2MouseDown(e->ListBox2, mbLeft, TShiftState{ssLeft}, 5, 5);
    EXPECT_TRUE(e->ListBox2->Dragging());
    // Ending the drag with false cancels it, so nothing is added: five named actions and the
    // unnamed one make the 6 checked next.
    e->ListBox2->EndDrag(false);
    EXPECT_EQ(f.List->ActionCount(), 6);
}

TEST(ActionEditor, AClickShowsTheActionAndDeleteLetsTheInspectorGoFirst) {
    TActionFixture f;
    TAct__Form__Editor *e = f.Open();
    ASSERT_TRUE(e);
    e->SpeedButton1->Click();
    e->SpeedButton1->Click();
    e->ListBox1->SetItemIndex(1);
    e->ListBox1Click(e->ListBox1);
    TComponent *second = f.List->Actions(1);
    EXPECT_EQ(f.Shown(), second);
    // A rename in the inspector shows in the line.
    second->SetName(QStringLiteral("ActSave"));
    // SetName changes only the component here. The project's notification is called by hand with
    // the old and new names, and the editor updates its line from that.
    f.Project->FormsDesignerAfterSetComponentName(second, QStringLiteral("Action2"), QStringLiteral("ActSave"));
    EXPECT_EQ(f.Lines(), (QStringList{"Action1", "ActSave"}));
    const Integer modified = f.Project->Inspector->ModifiedCount;
    e->SpeedButton2->Click();
    EXPECT_FALSE(f.Shown());
    EXPECT_EQ(f.Actions(), QStringList{QStringLiteral("TAction:Action1")});
    EXPECT_EQ(f.Lines(), QStringList{QStringLiteral("Action1")});
    EXPECT_FALSE(f.Form->FindComponent(QStringLiteral("ActSave")));
    // The editor itself marks nothing modified.
    EXPECT_EQ(f.Project->Inspector->ModifiedCount, modified);
    // Nothing selected: nothing deleted; a click then empties the inspector.
    e->ListBox1->SetItemIndex(-1);
    e->SpeedButton2->Click();
    EXPECT_EQ(f.List->ActionCount(), 1);
    // Something has to be selected in the inspector first, or the click below could not show that
    // it empties it.
    f.Project->Inspector->SetSelection(SelectionOf(f.List));
    EXPECT_EQ(e->ListBox1->ItemIndex(), -1);
    e->ListBox1Click(e->ListBox1);
    // The streamed text is evaluated only when the check fails, and then Shown() is not null, so
    // the call through it holds.
    EXPECT_FALSE(f.Shown()) << f.Shown()->ClassName().toStdString();
    // An action freed elsewhere loses its line.
    delete f.List->Actions(0);
    EXPECT_TRUE(f.Lines().isEmpty());
}

TEST(ActionEditor, TheListGoingOrClosingFreesTheWindow) {
    TActionFixture f;
    TAct__Form__Editor *e = f.Open();
    ASSERT_TRUE(e);
    e->SpeedButton1->Click();
    // The window outlives the list for a moment: it drops its pointer at once, but is freed only
    // when Pump runs the pending messages. That is why e may still be asked for its list before
    // Pump and not after.
    delete f.List;
    f.List = nullptr;
    EXPECT_FALSE(e->ActionList());
    Pump();
    EXPECT_FALSE(Act__Form__Editor);
    f.List = new TActionList(f.Form);
    e = f.Open();
    ASSERT_TRUE(e);
    e->Close();
    Pump();
    EXPECT_FALSE(Act__Form__Editor);
}

} // namespace
