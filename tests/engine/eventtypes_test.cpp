// Handlers declared with the event's own parameter types (tree nodes, list items, drag and dock objects, the
// events' enumerations) are bound by the engine's relays and get working objects.
#include "engine/ScriptApp.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "shared/ProjectFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test saves a small project in its own temporary directory, runs it through the script app,
// then raises events from C++ by calling the controls' handler members directly. What the script
// procedures did is read back from var parameters and from the controls they changed.
class TypedHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        // Every dialog is answered at once with its own default result, so a message shown during
        // the run does not wait for a user. The hook that was installed before is kept for
        // TearDown.
        FOldHook = SetDialogAnswerHook([this](TDialogRequest &R) {
            FBoxes.push_back(R.Caption + u'|' + R.Text);
            return R.DefaultResult;
        });
    }
    void TearDown() override {
        // The app goes first, while the hook is still in place for a dialog shown during its
        // destruction. The old hook must then come back, because the lambda holds a pointer to
        // this fixture, which dies after the test.
        FApp.reset();
        SetDialogAnswerHook(FOldHook);
    }
    // Runs a project whose main script creates Form1 from Text with Body as its unit's routines.
    TCustomForm *Load(const QString &Text, const QString &Body) {
        ProjectFile::TCategoryModules categories;
        categories[mcBasic].push_back({QStringLiteral("Main"), QString(),
                                       QStringLiteral("uses 'Form1Unit';\r\nbegin\r\n"
                                                      "  Form1 := CreateForm(Application, 'Form1');\r\nend.")});
        // Body lands between the variable section and the unit's closing begin/end, so it must
        // consist of complete routines, each ending in a line break. The Form1 declared here is
        // the variable that the main script assigns and that the handlers use, as in
        // Form1.Caption.
        categories[mcBasic].push_back(
            {QStringLiteral("Form1Unit"), Text,
             QStringLiteral("var Form1: TForm;\r\n") + Body + QStringLiteral("begin\r\nend.")});
        TProjOptions options;
        QStringList items = ProjectFile::WriteProjectItems(ProjectFile::OptionsText(&options), categories);
        // Replaces the first line of the finished project text before it is saved, so the loader
        // reads this value whatever WriteProjectItems put there.
        items[0] = QStringLiteral("4");
        const QString path = FDir.filePath(QStringLiteral("project.xmd"));
        ProjectFile::SaveLines(path, items);
        FApp = std::make_unique<TScriptApp>();
        FApp->Start({path});
        // EXPECT is needed here because ASSERT can only be used in a function that returns void.
        // The last dialog's text joins the failure message; the empty check keeps back() from
        // being called on an empty vector.
        EXPECT_FALSE(FApp->CompileFailed()) << (FBoxes.empty() ? std::string() : FBoxes.back().toStdString());
        // Null when no such form exists after the run, so callers assert on the result before
        // using it. The pointer is borrowed, not owned by the caller.
        return dynamic_cast<TCustomForm *>(FindGlobalComponent(QStringLiteral("Form1")));
    }
    // A null root, an unknown name and a component of another class all give null, so a single
    // assertion in the caller covers the three cases.
    template <class T> T *Child(TComponent *Root, const char *Name) {
        return dynamic_cast<T *>(Root ? Root->FindComponent(QLatin1String(Name)) : nullptr);
    }

    QTemporaryDir FDir;
    // Stays alive after Load returns, because the events a test raises run procedures of this
    // app's script.
    std::unique_ptr<TScriptApp> FApp;
    std::vector<QString> FBoxes;
    TDialogAnswerHook FOldHook;
};

TEST_F(TypedHandlerTest, TreeAndListHandlersUseTheirNodesAndItems) {
    const QString text = QStringLiteral("object Form1: TForm\r\n"
                                        "  object Tree: TTreeView\r\n"
                                        "    OnChange = TreeChange\r\n"
                                        "    OnEditing = TreeEditing\r\n"
                                        "    OnEdited = TreeEdited\r\n"
                                        "  end\r\n"
                                        "  object List: TListView\r\n"
                                        "    OnChange = ListChange\r\n"
                                        "    OnCompare = ListCompare\r\n"
                                        "  end\r\n"
                                        "end\r\n");
    // TreeChange reads Node.Parent.Text, so it may only be raised for a node that has a parent.
    // Going back through Node.Owner to add a child shows that the objects reached from the
    // parameter work too, not just the parameter itself.
    const QString body = QStringLiteral(
        "procedure TreeChange(Sender: TObject; Node: TTreeNode);\r\n"
        "begin\r\n  Form1.Caption := Node.Parent.Text + '>' + Node.Text;\r\n"
        "  Node.Owner.AddChild(Node, 'new').ImageIndex := 4;\r\nend;\r\n"
        "procedure TreeEditing(Sender: TObject; Node: TTreeNode; var AllowEdit: Boolean);\r\n"
        "begin\r\n  AllowEdit := Node.Level > 0;\r\nend;\r\n"
        "procedure TreeEdited(Sender: TObject; Node: TTreeNode; var S: string);\r\n"
        "begin\r\n  S := Node.Text + ':' + S;\r\nend;\r\n"
        "procedure ListChange(Sender: TObject; Item: TListItem; Change: TItemChange);\r\n"
        "begin\r\n  if Change = ctState then Item.SubItems.Add(Item.Caption + '!');\r\nend;\r\n"
        "procedure ListCompare(Sender: TObject; Item1, Item2: TListItem; Data: Integer; var Compare: Integer);\r\n"
        "begin\r\n  Compare := Length(Item1.Caption) - Length(Item2.Caption);\r\nend;\r\n");
    TCustomForm *form = Load(text, body);
    ASSERT_NE(form, nullptr);
    auto *tree = Child<TTreeView>(form, "Tree");
    auto *list = Child<TListView>(form, "List");
    ASSERT_TRUE(tree && list);
    TTreeNode *root = tree->Items()->Add(nullptr, QStringLiteral("root"));
    TTreeNode *leaf = tree->Items()->AddChild(root, QStringLiteral("leaf"));
    // Raised for the leaf: the caption becomes 'root' + '>' + 'leaf', and the leaf gains one child
    // 'new' with image index 4.
    tree->OnChange(tree, leaf);
    EXPECT_EQ(form->Caption(), QStringLiteral("root>leaf"));
    ASSERT_EQ(leaf->Count(), 1);
    EXPECT_EQ(leaf->Item(0)->Text(), QStringLiteral("new"));
    EXPECT_EQ(leaf->Item(0)->ImageIndex(), 4);
    // The flag always goes in with the opposite of the expected answer. True goes in for the root,
    // whose level 0 is not above 0, and comes back false; that false then goes in for the leaf at
    // level 1 and comes back true.
    bool allow = true;
    tree->OnEditing(tree, root, allow);
    EXPECT_FALSE(allow);
    tree->OnEditing(tree, leaf, allow);
    EXPECT_TRUE(allow);
    QString s = QStringLiteral("x");
    // The string travels both ways: 'x' goes in, and the handler puts the node's text and a colon
    // before it, giving 'leaf:x'.
    tree->OnEdited(tree, leaf, s);
    EXPECT_EQ(s, QStringLiteral("leaf:x"));

    TListItem *a = list->Items()->Add();
    a->SetCaption(QStringLiteral("abc"));
    TListItem *b = list->Items()->Add();
    b->SetCaption(QStringLiteral("z"));
    // Only ctState adds a subitem. One entry after both calls therefore shows that the enumeration
    // value arrives correctly; a handler that could not tell the two apart would leave none or
    // two.
    list->OnChange(list, a, ctState);
    list->OnChange(list, a, ctText);
    ASSERT_EQ(a->SubItems()->Count(), 1);
    EXPECT_EQ(a->SubItems()->Strings(0), QStringLiteral("abc!"));
    Integer compare = 0;
    // Lengths 3 for 'abc' and 1 for 'z' give 2. Swapped items would give -2, so the order of the
    // two parameters is checked as well.
    list->OnCompare(list, a, b, 0, compare);
    EXPECT_EQ(compare, 2);
}

TEST_F(TypedHandlerTest, DockAndCloseHandlersWithTheirOwnTypes) {
    const QString text = QStringLiteral("object Form1: TForm\r\n"
                                        "  OnClose = FormClose\r\n"
                                        "  OnDockOver = FormDockOver\r\n"
                                        "  OnUnDock = FormUnDock\r\n"
                                        "end\r\n");
    const QString body = QStringLiteral(
        "procedure FormClose(Sender: TObject; var Action: TCloseAction);\r\n"
        "begin\r\n  if Action = caHide then Action := caFree;\r\nend;\r\n"
        "procedure FormDockOver(Sender: TObject; Source: TDragDockObject; X, Y: Integer; State: TDragState;\r\n"
        "  var Accept: Boolean);\r\n"
        "begin\r\n  Accept := (Source <> nil) and (Source.Control = Sender) and (State = dsDragLeave);\r\nend;\r\n"
        "procedure FormUnDock(Sender: TObject; Client: TControl; NewTarget: TWinControl; var Allow: Boolean);\r\n"
        "begin\r\n  Allow := Client.Name = 'Form1';\r\nend;\r\n");
    TCustomForm *form = Load(text, body);
    ASSERT_NE(form, nullptr);
    TCloseAction action = caHide;
    // The handler changes the action only if it sees caHide, so getting caFree back proves both
    // the value passed in and the value written out.
    form->OnClose(form, action);
    EXPECT_EQ(action, caFree);
    // Built around the form itself, so that Source.Control = Sender holds in the handler when both
    // parameters lead to the same object.
    TDragDockObject dock(form);
    bool accept = false;
    form->OnDockOver(form, &dock, 1, 2, dsDragLeave, accept);
    EXPECT_TRUE(accept);
    // Accept still holds true from the call before, so the handler has to write false. The null
    // source must arrive as nil, where the first condition decides the result before
    // Source.Control matters.
    form->OnDockOver(form, nullptr, 1, 2, dsDragLeave, accept);
    EXPECT_FALSE(accept);
    bool allow = false;
    // The form stands in as its own client, which satisfies the name test. The handler does not
    // read NewTarget, so null is enough.
    form->OnUnDock(form, form, nullptr, allow);
    EXPECT_TRUE(allow);
}

} // namespace
