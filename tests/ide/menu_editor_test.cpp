// The menu editor: opened from a designed menu, adding items and sub-items by buttons and keys, moving them with
// their sub-items, deleting, reopening, closing; the inspector follows the tree and never keeps a freed item.
#include "mardelle_fixture.h"
#include "ide/EnginMenuEditors.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/WinApi.h"

#include <gtest/gtest.h>

namespace {

struct TMenuFixture : TMardelleFixture {
    TDesForm *Form = nullptr;
    TMainMenu *Menu = nullptr;
    TMenuFixture() {
        Start();
        Form = DesignedForm(QStringLiteral("MainForm"));
        Project->FActiveWindow = Form;
        Menu = new TMainMenu(Form);
        Menu->SetName(QStringLiteral("MainMenu1"));
    }
    ~TMenuFixture() {
        delete MenuEditors;
        Pump();
    }
    TMenuEditors *Open(TComponent *C) {
        Project->EditComponent(C);
        return MenuEditors;
    }
    static void Key(TMenuEditors *E, Word K, TShiftState S = {}) { E->TreeMenuKeyDown(E->TreeMenu, K, S); }
    // "Name(child,child)" of every item under Item, and the same of the tree's nodes: both must agree.
    static QString ItemsOf(TMenuItem *Item) {
        QStringList l;
        for (Integer i = 0; i < Item->Count(); ++i) {
            TMenuItem *c = Item->Items(i);
            l << (c->Count() ? c->Name() + QLatin1Char('(') + ItemsOf(c) + QLatin1Char(')') : c->Name());
        }
        return l.join(QLatin1Char(','));
    }
    static QString NodesOf(TTreeNode *First) {
        QStringList l;
        for (TTreeNode *c = First; c; c = c->getNextSibling()) {
            EXPECT_EQ(c->Text(), static_cast<TMenuItem *>(c->Data())->Name());
            l << (c->Count() ? c->Text() + QLatin1Char('(') + NodesOf(c->Item(0)) + QLatin1Char(')') : c->Text());
        }
        return l.join(QLatin1Char(','));
    }
    QString Tree() const {
        TTreeNodes *n = MenuEditors->TreeMenu->Items();
        return n->Count() ? NodesOf(n->Item(0)) : QString();
    }
    TPersistent *Shown() const { return Project->Inspector->SelectedObject(0); }
};

TEST(MenuEditor, TheItemsRowOfAMenuGetsTheEditorThatOpensTheWindow) {
    TMenuFixture f;
    PPropInfo items = GetPropInfo(f.Menu, QStringLiteral("Items"));
    ASSERT_TRUE(items);
    EXPECT_EQ(f.Project->InspectorGetEditorClass(items, f.Menu), EditorClassOf<TMenuEditor>());
    TPopupMenu popup(nullptr);
    EXPECT_EQ(f.Project->InspectorGetEditorClass(GetPropInfo(&popup, QStringLiteral("Items")), &popup),
              EditorClassOf<TMenuEditor>());
    TMenuEditor editor(nullptr, 1);
    EXPECT_EQ(editor.EditorFlags(), 76);

    TMenuEditors *e = f.Open(f.Menu);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->Visible());
    EXPECT_EQ(e->Caption(), QStringLiteral("MainMenu1"));
    EXPECT_EQ(e->ClientWidth(), 361);
    EXPECT_EQ(e->ClientHeight(), 449);
    EXPECT_EQ(e->Root, f.Menu->Items());
    EXPECT_EQ(e->Component, f.Menu);
    QStringList captions;
    for (TSpeedButton *b : {e->SpeedButton1, e->SpeedButton2, e->SpeedButton3, e->SpeedButton4, e->SpeedButton5})
        captions << b->Caption();
    EXPECT_EQ(captions, (QStringList{"Add", "Add Child", "Del", "Up", "Down"}));
}

TEST(MenuEditor, InsertAndCtrlInsertAddNamedItemsAndSubItemsThatTheInspectorShows) {
    TMenuFixture f;
    TMenuEditors *e = f.Open(f.Menu);
    ASSERT_TRUE(e);
    const Integer modified = f.Project->Inspector->ModifiedCount;
    // Nothing selected: a top-level item.
    TMenuFixture::Key(e, VK_INSERT);
    ASSERT_EQ(f.Menu->Items()->Count(), 1);
    TMenuItem *first = f.Menu->Items()->Items(0);
    EXPECT_EQ(first->Name(), QStringLiteral("MenuItem1"));
    EXPECT_EQ(first->Caption(), QStringLiteral("MenuItem1"));
    EXPECT_EQ(first->Owner(), f.Form);
    EXPECT_EQ(f.Shown(), first);
    EXPECT_GT(f.Project->Inspector->ModifiedCount, modified);
    // Ctrl+Insert on it: a sub-item; "Add" on the sub-item: its sibling; "Add Child" on nothing is a top item.
    TMenuFixture::Key(e, VK_INSERT, TShiftState{ssCtrl});
    e->SpeedButton1->Click();
    e->TreeMenu->SetSelected(nullptr);
    e->SpeedButton2->Click();
    EXPECT_EQ(TMenuFixture::ItemsOf(f.Menu->Items()), QStringLiteral("MenuItem1(MenuItem2,MenuItem3),MenuItem4"));
    EXPECT_EQ(f.Tree(), TMenuFixture::ItemsOf(f.Menu->Items()));
    EXPECT_EQ(f.Shown(), e->SelectedItem());
    // Without a designed form active the item stays unnamed.
    f.Project->FActiveWindow = nullptr;
    e->SpeedButton1->Click();
    EXPECT_EQ(f.Menu->Items()->Count(), 3);
    EXPECT_TRUE(f.Menu->Items()->Items(2)->Name().isEmpty());
}

TEST(MenuEditor, UpAndDownMoveAnItemWithItsSubItemsAndStopAtTheEnds) {
    TMenuFixture f;
    TMenuEditors *e = f.Open(f.Menu);
    ASSERT_TRUE(e);
    e->SpeedButton1->Click(); // MenuItem1
    e->SpeedButton2->Click(); // MenuItem2 under it
    e->SpeedButton1->Click(); // MenuItem3 under it
    e->TreeMenu->SetSelected(e->TreeMenu->Items()->Item(0));
    e->SpeedButton1->Click(); // MenuItem4, top level
    TMenuItem *four = e->SelectedItem();
    ASSERT_EQ(f.Tree(), QStringLiteral("MenuItem1(MenuItem2,MenuItem3),MenuItem4"));
    // Down on the last and Up on the first do nothing.
    const Integer modified = f.Project->Inspector->ModifiedCount;
    e->SpeedButton5->Click();
    EXPECT_EQ(f.Tree(), QStringLiteral("MenuItem1(MenuItem2,MenuItem3),MenuItem4"));
    e->SpeedButton4->Click();
    EXPECT_EQ(TMenuFixture::ItemsOf(f.Menu->Items()), QStringLiteral("MenuItem4,MenuItem1(MenuItem2,MenuItem3)"));
    EXPECT_EQ(f.Tree(), TMenuFixture::ItemsOf(f.Menu->Items()));
    EXPECT_EQ(e->SelectedItem(), four);
    EXPECT_EQ(f.Shown(), four);
    EXPECT_GT(f.Project->Inspector->ModifiedCount, modified);
    e->SpeedButton4->Click();
    EXPECT_EQ(f.Tree(), QStringLiteral("MenuItem4,MenuItem1(MenuItem2,MenuItem3)"));
    // The item with sub-items moved down again keeps them; then a sub-item moves within its parent.
    TTreeNode *one = e->TreeMenu->Items()->Item(1);
    e->TreeMenu->SetSelected(one);
    e->SpeedButton4->Click();
    EXPECT_EQ(TMenuFixture::ItemsOf(f.Menu->Items()), QStringLiteral("MenuItem1(MenuItem2,MenuItem3),MenuItem4"));
    EXPECT_EQ(f.Tree(), TMenuFixture::ItemsOf(f.Menu->Items()));
    e->TreeMenu->SetSelected(one->Item(0));
    e->SpeedButton5->Click();
    EXPECT_EQ(f.Tree(), QStringLiteral("MenuItem1(MenuItem3,MenuItem2),MenuItem4"));
    EXPECT_EQ(TMenuFixture::ItemsOf(f.Menu->Items()), f.Tree());
    // A later delete of the moved item frees exactly its own sub-tree.
    e->TreeMenu->SetSelected(one);
    TMenuFixture::Key(e, VK_DELETE);
    EXPECT_EQ(TMenuFixture::ItemsOf(f.Menu->Items()), QStringLiteral("MenuItem4"));
    EXPECT_EQ(f.Tree(), QStringLiteral("MenuItem4"));
    EXPECT_FALSE(f.Form->FindComponent(QStringLiteral("MenuItem2")));
}

TEST(MenuEditor, DeletingTheShownItemLeavesTheInspectorEmpty) {
    TMenuFixture f;
    TMenuEditors *e = f.Open(f.Menu);
    ASSERT_TRUE(e);
    e->SpeedButton1->Click();
    e->SpeedButton2->Click();
    TMenuItem *child = e->SelectedItem();
    ASSERT_EQ(f.Shown(), child);
    // The parent of the shown item goes, by "Del": the inspector lets go of both.
    e->TreeMenu->SetSelected(e->TreeMenu->Items()->Item(0));
    f.Project->Inspector->SetSelection(SelectionOf(child));
    const Integer modified = f.Project->Inspector->ModifiedCount;
    e->SpeedButton3->Click();
    EXPECT_EQ(f.Menu->Items()->Count(), 0);
    EXPECT_EQ(e->TreeMenu->Items()->Count(), 0);
    EXPECT_FALSE(e->TreeMenu->Selected());
    EXPECT_FALSE(f.Shown());
    EXPECT_GT(f.Project->Inspector->ModifiedCount, modified);
    // With nothing selected "Del" and Delete do nothing.
    e->SpeedButton3->Click();
    TMenuFixture::Key(e, VK_DELETE);
    EXPECT_EQ(f.Menu->Items()->Count(), 0);
}

TEST(MenuEditor, ReopeningKeepsOrRebuildsTheTreeAndClosingGivesTheMenuBack) {
    TMenuFixture f;
    auto *item = new TMenuItem(f.Form);
    item->SetName(QStringLiteral("NFile"));
    f.Menu->Items()->Add(item);
    auto *sub = new TMenuItem(f.Form);
    sub->SetName(QStringLiteral("NOpen"));
    item->Add(sub);
    TMenuEditors *e = f.Open(f.Menu);
    ASSERT_TRUE(e);
    EXPECT_EQ(f.Tree(), QStringLiteral("NFile(NOpen)"));
    TTreeNode *node = e->TreeMenu->Items()->Item(0);
    // The same menu again: the very same nodes.
    EXPECT_EQ(f.Open(f.Menu), e);
    EXPECT_EQ(e->TreeMenu->Items()->Item(0), node);
    // Another menu: rebuilt.
    auto *other = new TPopupMenu(f.Form);
    other->SetName(QStringLiteral("PopupMenu1"));
    EXPECT_EQ(f.Open(other), e);
    EXPECT_EQ(e->TreeMenu->Items()->Count(), 0);
    EXPECT_EQ(e->Caption(), QStringLiteral("PopupMenu1"));
    e->SpeedButton1->Click();
    EXPECT_EQ(other->Items()->Items(0)->Name(), QStringLiteral("MenuItem1"));
    // A rename in the inspector shows in the selected node.
    other->Items()->Items(0)->SetName(QStringLiteral("NCut"));
    f.Project->FormsDesignerAfterSetComponentName(other->Items()->Items(0), QStringLiteral("MenuItem1"),
                                                  QStringLiteral("NCut"));
    EXPECT_EQ(e->TreeMenu->Selected()->Text(), QStringLiteral("NCut"));
    // Closing: the window goes and the menu is shown again.
    e->Close();
    Pump();
    EXPECT_FALSE(MenuEditors);
    EXPECT_EQ(f.Shown(), other);
}

TEST(MenuEditor, TheMenuGoingTakesTheWindowWithIt) {
    TMenuFixture f;
    TMenuEditors *e = f.Open(f.Menu);
    ASSERT_TRUE(e);
    e->SpeedButton1->Click();
    f.Project->Inspector->SetSelection(SelectionOf(f.Menu));
    delete f.Menu;
    EXPECT_FALSE(e->Component);
    Pump();
    EXPECT_FALSE(MenuEditors);
}

} // namespace
