// The tree-nodes and list-items dialogs, headless: their buttons, the edits' key rules, and what OK and Cancel leave
// in the edited tree view or list view.
#include "designer/InspectEditors.h"
#include "designer/ListItemsEditors.h"
#include "designer/NodeEditors.h"
#include "platform/classes/StringList.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Hidden forms of the same type are passed over, so a null result means that no such dialog is
// showing, whether it was closed or never opened.
template <class T> T *ShownForm() {
    for (Integer i = 0; i < Screen->FormCount(); ++i)
        if (auto *f = dynamic_cast<T *>(Screen->Forms(i)); f && f->Visible())
            return f;
    return nullptr;
}

// Open blocks in the dialog's modal loop, so the body is queued beforehand with a zero timer and
// runs inside that loop. The body has to close the dialog, or Open does not return.
template <class T> void WithModal(const std::function<void(T *)> &Body, const std::function<void()> &Open) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        T *d = ShownForm<T>();
        if (!d) {
            ADD_FAILURE() << "no dialog shown";
            return;
        }
        Body(d);
    });
    Open();
    // This catches an Open that returned without ever running an event loop, in which case none of
    // the checks in the body took place.
    EXPECT_TRUE(ran);
}

// Several rounds are run because handling one event can post another.
void Pump() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The nodes as text: "a(b,c),d", image indexes after a colon when asked.
QString Shape(TTreeNode *First, bool Images = false) {
    // Siblings are joined by commas and children follow in brackets, by recursion. A node without
    // text leaves an empty place, so "c()" is a node with one unnamed child and "a," ends in an
    // unnamed node. A null first node gives an empty string.
    QStringList parts;
    for (TTreeNode *n = First; n; n = n->GetNextSibling()) {
        QString s = n->Text();
        if (Images)
            s += QStringLiteral(":%1/%2/%3").arg(n->ImageIndex()).arg(n->SelectedIndex()).arg(n->StateIndex());
        if (n->GetFirstChild())
            s += QLatin1Char('(') + Shape(n->GetFirstChild(), Images) + QLatin1Char(')');
        parts << s;
    }
    return parts.join(QLatin1Char(','));
}

// Each item reads caption:image/state, followed by its sub-items as text:image in brackets.
// Sub-item images are looked up by the same index as the texts.
QString Shape(TListItems *Items) {
    QStringList parts;
    for (Integer i = 0; i < Items->Count(); ++i) {
        TListItem *it = Items->Item(i);
        QString s = QStringLiteral("%1:%2/%3").arg(it->Caption()).arg(it->ImageIndex()).arg(it->StateIndex());
        QStringList subs;
        for (Integer k = 0; k < it->SubItems()->Count(); ++k)
            subs << QStringLiteral("%1:%2").arg(it->SubItems()->Strings(k)).arg(it->SubItemImages(k));
        if (!subs.isEmpty())
            s += QLatin1Char('(') + subs.join(QLatin1Char(',')) + QLatin1Char(')');
        parts << s;
    }
    return parts.join(QLatin1Char(','));
}

struct NodeItemDialogs : ::testing::Test {
    TInspectorBase *Inspector = nullptr;
    TForm *Form = nullptr;
    TTreeView *Tree = nullptr;
    TListView *List = nullptr;

    void SetUp() override {
        Inspector = new TInspectorBase;
        Form = new TForm(nullptr);
        Form->SetName(QStringLiteral("Form1"));
        Tree = Construct<TTreeView>(Form);
        Tree->SetName(QStringLiteral("TreeView7"));
        Tree->SetParent(Form);
        // A null first argument adds a root node, so the tree starts as "a(b),c".
        TTreeNode *a = Tree->Items()->Add(nullptr, QStringLiteral("a"));
        Tree->Items()->AddChild(a, QStringLiteral("b"));
        Tree->Items()->Add(nullptr, QStringLiteral("c"));
        List = Construct<TListView>(Form);
        List->SetName(QStringLiteral("ListView3"));
        List->SetParent(Form);
        TListItem *i = List->Items()->Add();
        i->SetCaption(QStringLiteral("one"));
        // The image, state and sub-item image indexes all differ (2, 1 and 4), so a mix-up between
        // them shows in the text form.
        i->SetImageIndex(2);
        i->SetStateIndex(1);
        i->SubItems()->Add(QStringLiteral("sub"));
        i->SetSubItemImages(0, 4);
    }
    // The property editors are locals of the test bodies and are destroyed before this runs, so
    // the inspector they were built with outlives them.
    void TearDown() override {
        Form->Free();
        delete Inspector;
        Pump();
    }
    // The editor comes from the class registered for the property's type, so the tests reach the
    // dialogs by the same lookup as any other published property.
    std::unique_ptr<TPropertyEditor> Editor(TPersistent *Object) {
        PPropInfo info = GetPropInfo(Object, QStringLiteral("Items"));
        EXPECT_NE(info, nullptr);
        std::unique_ptr<TPropertyEditor> e(DefaultEditorClassFor(info)(Inspector, 1));
        e->BindEntry(0, Object, info);
        return e;
    }
};

TEST_F(NodeItemDialogs, TreeNodeButtonsAddWhereTheSelectionSays) {
    auto e = Editor(Tree);
    EXPECT_EQ(e->EditorFlags(), 4);
    struct Step {
        const char *Select; // text of the node to select first ("" for none)
        Integer Button;     // 1 add node, 2 add sub-node, 3 delete
        const char *Shape;
    };
    // The steps build on one another: each one starts from the tree the previous one left, so
    // their order cannot be changed.
    const Step steps[] = {
        {"", 1, "a(b),c,"},          // no selection: a new last root
        {"b", 1, "a(b,),c,"},        // a child selected: a sibling of that child
        {"c", 2, "a(b,),c(),"},      // a sub-node under the selection
        {"a", 3, "c(),"},            // delete takes the children along
    };
    const Integer modified = Inspector->ModifiedCount;
    WithModal<TNode_EditForm>(
        [&](TNode_EditForm *d) {
            EXPECT_EQ(d->Caption(), QStringLiteral("TreeView7"));
            EXPECT_EQ(d->ClientWidth(), 439);
            EXPECT_EQ(d->ClientHeight(), 429);
            EXPECT_EQ(d->TreeView1->Width(), 297);
            // The dialog starts with the same nodes as the component but edits its own tree view,
            // which is what lets Cancel drop everything.
            EXPECT_EQ(Shape(d->TreeView1->Items()->GetFirstNode()), QStringLiteral("a(b),c"));
            for (const Step &s : steps) {
                // The selection is cleared first, because a new node selects itself and the step
                // without a selection must not inherit one.
                d->TreeView1->SetSelected(nullptr);
                // GetNext walks through all levels, children included, so "b" is found below "a".
                // The loop does not stop at a match, so the texts looked for have to be unique.
                for (TTreeNode *n = d->TreeView1->Items()->GetFirstNode(); n; n = n->GetNext())
                    if (n->Text() == QString::fromLatin1(s.Select) && *s.Select)
                        d->TreeView1->SetSelected(n);
                (s.Button == 1 ? d->Button1 : s.Button == 2 ? d->Button2 : d->Button3)->Click();
                EXPECT_EQ(Shape(d->TreeView1->Items()->GetFirstNode()), QString::fromLatin1(s.Shape)) << s.Select;
                if (s.Button != 3) {
                    ASSERT_NE(d->TreeView1->Selected(), nullptr); // the new node is selected
                    EXPECT_EQ(d->TreeView1->Selected()->Text(), QString());
                }
            }
            // The text edit names the selected node as it is typed.
            d->TreeView1->SetSelected(d->TreeView1->Items()->GetFirstNode());
            // Node "a" went in the last step, so the first root is now "c".
            EXPECT_EQ(d->Edit1->Text(), QStringLiteral("c"));
            d->Edit1->SetText(QStringLiteral("typed"));
            EXPECT_EQ(d->TreeView1->Items()->GetFirstNode()->Text(), QStringLiteral("typed"));
            // Deleting the last nodes empties the edits.
            d->Button3->Click();
            // Deleting the renamed node took its unnamed child along. One unnamed root is left,
            // and deleting that one empties the tree.
            d->TreeView1->SetSelected(d->TreeView1->Items()->GetFirstNode());
            d->Button3->Click();
            EXPECT_EQ(d->TreeView1->Items()->Count(), 0);
            for (TEdit *ed : {d->Edit1, d->Edit2, d->Edit3, d->Edit4})
                EXPECT_EQ(ed->Text(), QString());
            d->Button5->Click(); // Cancel
        },
        [&] { e->PerformEdit(); });
    // After Cancel the component still has its original nodes and the inspector has counted no
    // change.
    EXPECT_EQ(Shape(Tree->Items()->GetFirstNode()), QStringLiteral("a(b),c"));
    EXPECT_EQ(Inspector->ModifiedCount, modified);
    Pump();
    EXPECT_EQ(ShownForm<TNode_EditForm>(), nullptr);
}

TEST_F(NodeItemDialogs, TreeNodeIndexEditsTakeDigitsAndApplyOnEnter) {
    struct KeyRow {
        QChar Key;
        bool Selected, Passes;
    };
    // Digits need a selected node to apply to, while Backspace and Enter always pass. The minus
    // sign is refused, so -1 cannot be typed; the empty text stands for it instead.
    for (const KeyRow &k : {KeyRow{u'7', true, true}, KeyRow{u'7', false, false}, KeyRow{u'x', true, false},
                            KeyRow{u'-', true, false}, KeyRow{u'\b', false, true}, KeyRow{u'\r', false, true}})
        EXPECT_EQ(IndexEditAccepts(k.Key, k.Selected), k.Passes) << int(k.Key.unicode()) << k.Selected;

    auto e = Editor(Tree);
    QStringList errors;
    // Errors are collected here instead of being shown in a message box, which would halt a
    // headless run.
    Application->OnException = [&](TObject *, Exception *E) { errors << E->Message(); };
    const Integer modified = Inspector->ModifiedCount;
    WithModal<TNode_EditForm>(
        [&](TNode_EditForm *d) {
            // Without a node the text edit refuses every key but Enter.
            QChar key = u'q';
            // A key is refused by setting it to null, and the edit then ignores it.
            d->Edit1KeyPress(d->Edit1, key);
            EXPECT_TRUE(key.isNull());
            key = u'\r';
            d->Edit1KeyPress(d->Edit1, key);
            EXPECT_EQ(key, QChar(u'\r'));

            TTreeNode *a = d->TreeView1->Items()->GetFirstNode();
            d->TreeView1->SetSelected(a);
            EXPECT_EQ(d->Edit2->Text(), QStringLiteral("0"));
            EXPECT_EQ(d->Edit4->Text(), QStringLiteral("-1"));
            struct Entry {
                TEdit *Edit;
                const char *Text;
                const char *Expected; // image/selected/state of a
            };
            // The entries build on one another, and each changes one of the three numbers. An
            // empty text gives -1. The last text does not fit a 32-bit integer, so the selected
            // index keeps its 5.
            for (const Entry &x : {Entry{d->Edit2, "7", "7/0/-1"}, Entry{d->Edit3, "5", "7/5/-1"},
                                   Entry{d->Edit4, "2", "7/5/2"}, Entry{d->Edit2, "", "-1/5/2"},
                                   Entry{d->Edit3, "99999999999", "-1/5/2"}}) {
                auto now = [a] {
                    return QStringLiteral("%1/%2/%3").arg(a->ImageIndex()).arg(a->SelectedIndex()).arg(a->StateIndex());
                };
                const QString before = now();
                x.Edit->SetText(QString::fromLatin1(x.Text));
                EXPECT_EQ(now(), before); // typing alone changes nothing; Enter applies
                Word enter = VK_RETURN;
                // One handler serves all three index edits and tells them apart by its sender.
                d->Edit2KeyDown(x.Edit, enter, TShiftState{});
                EXPECT_EQ(now(), QString::fromLatin1(x.Expected)) << x.Text;
            }
            // Enter reaching the edit the way a key does (the form's dialog keys first) applies the value and
            // leaves the dialog open: the OK button does not take it.
            d->SetActiveControl(d->Edit3);
            d->Edit3->SetText(QStringLiteral("6"));
            // A key reaches a control in two stages: CN_KEYDOWN, where the form may claim it for
            // its default button, and then WM_KEYDOWN. The edit has to keep Enter at the first
            // stage for the second to apply the 6.
            d->Edit3->Perform(CN_KEYDOWN, VK_RETURN, 0);
            d->Edit3->Perform(WM_KEYDOWN, VK_RETURN, 0);
            EXPECT_EQ(d->ModalResult(), mrNone);
            EXPECT_EQ(a->SelectedIndex(), 6);
            // Elsewhere Enter is the OK button's.
            d->SetActiveControl(d->TreeView1);
            // The tree view does not claim Enter, so the first stage alone presses OK and ends the
            // modal loop.
            d->TreeView1->Perform(CN_KEYDOWN, VK_RETURN, 0);
            EXPECT_EQ(d->ModalResult(), mrOk);
        },
        [&] { e->PerformEdit(); });
    // The handler refers to a local list of this test, so it must be removed before the test
    // returns.
    Application->OnException = nullptr;
    EXPECT_EQ(errors.size(), 1); // the number too large for an integer
    // Only "a" was edited. The -1, 6 and 2 are its last accepted values, and the other two nodes
    // keep their defaults.
    EXPECT_EQ(Shape(Tree->Items()->GetFirstNode(), true), QStringLiteral("a:-1/6/2(b:0/0/-1),c:0/0/-1"));
    EXPECT_GT(Inspector->ModifiedCount, modified);
}

TEST_F(NodeItemDialogs, ListItemsShowAsATreeAndOkRebuildsTheItems) {
    auto e = Editor(List);
    EXPECT_EQ(e->EditorFlags(), 4);
    struct Case {
        bool Ok;
        const char *Expected;
    };
    // Cancel comes first because it leaves the list untouched, so the pass with OK starts from the
    // same items.
    for (const Case k : {Case{false, "one:2/1(sub:4)"}, Case{true, "one:2/1(sub:4,:0),:0/-1(x:3)"}}) {
        const Integer modified = Inspector->ModifiedCount;
        WithModal<TListItems_EditForm>(
            [&](TListItems_EditForm *d) {
                EXPECT_EQ(d->Caption(), QStringLiteral("ListView3"));
                EXPECT_EQ(d->ClientWidth(), 475);
                EXPECT_EQ(d->ClientHeight(), 380);
                EXPECT_EQ(d->EditedComponent, List);
                // Items become root nodes and sub-items their children. A list has no selected
                // index, so that number stays 0, and the sub-item's state stays at -1.
                EXPECT_EQ(Shape(d->TreeView1->Items()->GetFirstNode(), true),
                          QStringLiteral("one:2/0/1(sub:4/0/-1)"));
                // New SubItem needs a selection.
                d->TreeView1->SetSelected(nullptr);
                // The count stays at 2, the item and its sub-item, because without a selection
                // there is no item to add to.
                d->Button2->Click();
                EXPECT_EQ(d->TreeView1->Items()->Count(), 2);
                // The state index belongs to items, not to sub-items.
                TTreeNode *one = d->TreeView1->Items()->GetFirstNode();
                d->TreeView1->SetSelected(one);
                EXPECT_TRUE(d->Edit3->Visible());
                EXPECT_TRUE(d->Label3->Visible());
                EXPECT_EQ(d->Edit3->Text(), QStringLiteral("1"));
                d->TreeView1->SetSelected(one->GetFirstChild());
                EXPECT_FALSE(d->Edit3->Visible());
                EXPECT_FALSE(d->Label3->Visible());
                EXPECT_EQ(d->Edit1->Text(), QStringLiteral("sub"));
                EXPECT_EQ(d->Edit2->Text(), QStringLiteral("4"));
                // A sub-item selected: another sub-item of the same item.
                d->Button2->Click();
                // The new sub-item is a sibling of the selected one, not its child, so the tree
                // never grows deeper than two levels here.
                EXPECT_EQ(Shape(d->TreeView1->Items()->GetFirstNode()), QStringLiteral("one(sub,)"));
                // A new item with one sub-item.
                d->Button1->Click();
                // The new item is already selected, so the sub-item goes under it and is then
                // selected in turn. The texts that follow therefore belong to the sub-item.
                d->Button2->Click();
                d->Edit1->SetText(QStringLiteral("x"));
                d->Edit2->SetText(QStringLiteral("3"));
                Word enter = VK_RETURN;
                // The caption is taken over while typing, but the image index waits for Enter.
                d->Edit2KeyDown(d->Edit2, enter, TShiftState{});
                d->TreeView1->SetSelected(nullptr);
                // With nothing selected the state edit is shown again, although a sub-item had
                // hidden it just before.
                EXPECT_TRUE(d->Edit3->Visible());
                EXPECT_EQ(d->Edit1->Text(), QString());
                (k.Ok ? d->Button4 : d->Button5)->Click();
            },
            [&] { e->PerformEdit(); });
        // After OK the first item has gained an unnamed sub-item with image 0, and a second,
        // unnamed item holds "x" with image 3. Its state of -1 comes from the node's default.
        EXPECT_EQ(Shape(List->Items()), QString::fromLatin1(k.Expected)) << k.Ok;
        EXPECT_EQ(Inspector->ModifiedCount > modified, k.Ok);
        Pump();
        EXPECT_EQ(ShownForm<TListItems_EditForm>(), nullptr); // it freed itself
    }
}

} // namespace
