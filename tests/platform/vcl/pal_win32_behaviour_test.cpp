// Behaviour of the common controls the system's own code relies on.
#include "platform/classes/Streams.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ComCtrlsBars.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QImage>
#include <QCalendarWidget>
#include <QDateTimeEdit>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Drives the tree, list, page, bar and picker controls as a program or a user would, and checks
// the state, events and pixels that result. Input goes in through methods or through window
// messages sent with Perform, handlers append to a local log or counter, and the log is compared
// as a whole so that the order of events counts too. Tests that look at pixels show the form and
// run the event loop before grabbing, since painting happens there. TreeFixture gives the tree
// tests a form that owns the tree, and its Outline turns the nodes into one line of text; the
// other tests build what they need themselves.
struct TreeFixture : ::testing::Test {
    std::unique_ptr<TForm> Form{new TForm(nullptr, 0)};
    TTreeView *Tree = nullptr;
    void SetUp() override {
        Tree = new TTreeView(Form.get());
        Tree->SetParent(Form.get());
        Tree->SetBounds(0, 0, 200, 300);
    }
    // Walks the nodes in depth-first order, collapsed ones included, and puts one dot per level
    // before each text. A root a with children a0 and a1 and a second root b read as "a .a0 .a1
    // b". An empty tree gives an empty string.
    QString Outline() const {
        QString s;
        for (TTreeNode *n = Tree->Items()->GetFirstNode(); n; n = n->GetNext())
            s += QString(n->Level(), QLatin1Char('.')) + n->Text() + QLatin1Char(' ');
        return s.trimmed();
    }
};

TEST_F(TreeFixture, AddMoveAndSiblings) {
    TTreeNodes *items = Tree->Items();
    TTreeNode *a = items->Add(nullptr, QStringLiteral("a"));
    TTreeNode *b = items->Add(nullptr, QStringLiteral("b"));
    TTreeNode *a1 = items->AddChild(a, QStringLiteral("a1"));
    items->AddChildFirst(a, QStringLiteral("a0"));
    EXPECT_EQ(Outline(), QStringLiteral("a .a0 .a1 b"));
    EXPECT_EQ(a1->Parent(), a);
    EXPECT_EQ(a1->Level(), 1);
    // Index counts among siblings, and a0 was put in front of a1. AbsoluteIndex below counts over
    // the whole tree: a is 0, a0 is 1, a1 is 2.
    EXPECT_EQ(a1->Index(), 1);
    EXPECT_EQ(a->GetNextSibling(), b);
    EXPECT_EQ(b->GetPrevSibling(), a);
    EXPECT_EQ(items->Count(), 4);
    EXPECT_EQ(a1->AbsoluteIndex(), 2);

    a->MoveTo(b, naAddChild); // a with its children under b
    EXPECT_EQ(Outline(), QStringLiteral("b .a ..a0 ..a1"));
    // naInsert makes the node a sibling in front of the target, so a1 leaves its parent and
    // becomes a root before b.
    a1->MoveTo(b, naInsert);
    EXPECT_EQ(Outline(), QStringLiteral("a1 b .a ..a0"));
    // With no target, naAdd appends at the end of the root level.
    a1->MoveTo(nullptr, naAdd);
    EXPECT_EQ(Outline(), QStringLiteral("b .a ..a0 a1"));
    // Into its own subtree is refused and changes nothing.
    EXPECT_THROW(b->MoveTo(a, naAddChild), ETreeViewError);
    EXPECT_EQ(Outline(), QStringLiteral("b .a ..a0 a1"));
}

TEST_F(TreeFixture, AlphaSortWithChildrenAndOnCompare) {
    TTreeNodes *items = Tree->Items();
    TTreeNode *z = items->Add(nullptr, QStringLiteral("z"));
    items->Add(nullptr, QStringLiteral("m"));
    items->AddChild(z, QStringLiteral("y"));
    items->AddChild(z, QStringLiteral("b"));
    // Without the flag only the root level is sorted: m and z change places while the children of
    // z keep y before b. With the flag the children are sorted as well.
    Tree->AlphaSort(false);
    EXPECT_EQ(Outline(), QStringLiteral("m z .y .b"));
    Tree->AlphaSort(true);
    EXPECT_EQ(Outline(), QStringLiteral("m z .b .y"));
    Tree->OnCompare = [](TObject *, TTreeNode *n1, TTreeNode *n2, Integer, Integer &c) {
        // Negating the comparison reverses the order, so a result of y before b can come only from
        // this handler.
        c = -QString::compare(n1->Text(), n2->Text());
    };
    // Called on a node, the sort covers that node's children; the roots keep their order.
    z->AlphaSort(false);
    EXPECT_EQ(Outline(), QStringLiteral("m z .y .b"));
}

TEST_F(TreeFixture, SelectionEventsDeletionAndHitTest) {
    TTreeNodes *items = Tree->Items();
    TTreeNode *a = items->Add(nullptr, QStringLiteral("alpha"));
    TTreeNode *b = items->Add(nullptr, QStringLiteral("beta"));
    items->AddChild(a, QStringLiteral("child"));
    QStringList log;
    // Allows every change as long as the log has fewer than ten entries, so the handler takes part
    // here without refusing anything.
    Tree->OnChanging = [&](TObject *, TTreeNode *n, bool &allow) { allow = n != b || log.size() < 10; };
    Tree->OnChange = [&](TObject *, TTreeNode *n) { log << QStringLiteral("change ") + (n ? n->Text() : QString()); };
    Tree->OnDeletion = [&](TObject *, TTreeNode *n) { log << QStringLiteral("delete ") + n->Text(); };
    // Only alpha may expand; the handler's flag decides for each node.
    Tree->OnExpanding = [&](TObject *, TTreeNode *n, bool &allow) { allow = n == a; };
    Tree->SetSelected(b);
    EXPECT_EQ(Tree->Selected(), b);
    a->Expand(false);
    EXPECT_TRUE(a->Expanded());

    const Integer h = Tree->ItemHeight();
    // Row 0 is alpha, 1 its child, 2 beta; the label starts after the indent.
    EXPECT_EQ(Tree->GetNodeAt(Tree->Indent() + 10, h * 2 + 2), b);
    // Each level shifts the label by one more indent, so the child's label starts after two.
    EXPECT_EQ(Tree->GetNodeAt(Tree->Indent() * 2 + 10, h + 2), a->GetFirstChild());
    // Ten rows down is below the three visible rows, where no node answers.
    EXPECT_EQ(Tree->GetNodeAt(Tree->Indent() + 10, h * 10), nullptr);
    // On the first row, x decides which part is hit: half an indent is the button, just past the
    // indent is the label, and 190 in a tree 200 wide lies to the right of the text.
    EXPECT_TRUE(Tree->GetHitTestInfoAt(Tree->Indent() + 4, 2).Contains(htOnLabel));
    EXPECT_TRUE(Tree->GetHitTestInfoAt(Tree->Indent() / 2, 2).Contains(htOnButton));
    EXPECT_TRUE(Tree->GetHitTestInfoAt(190, 2).Contains(htOnRight));
    EXPECT_TRUE(Tree->GetHitTestInfoAt(10, h * 10).Contains(htNowhere));

    // Deleting the selected node moves the selection and reports children before their parent.
    Tree->SetSelected(a);
    // Selecting alpha has logged a change of its own; clearing the log leaves only the events of
    // the deletion.
    log.clear();
    a->Delete();
    // The selection moves to beta after the child has gone but before alpha is reported, so an
    // OnChange handler runs while alpha's deletion is still unreported.
    EXPECT_EQ(log, QStringList({QStringLiteral("delete child"), QStringLiteral("change beta"),
                                QStringLiteral("delete alpha")}));
    EXPECT_EQ(Tree->Selected(), b);
    EXPECT_EQ(items->Count(), 1);
}

TEST_F(TreeFixture, AnAutomaticDragTreeStillTakesPressesAndDoubleClicks) {
    // A press on a tree that drags by itself selects, expands by its button and reports double-clicks.
    TTreeNode *a = Tree->Items()->Add(nullptr, QStringLiteral("alpha"));
    Tree->Items()->AddChild(a, QStringLiteral("child"));
    TTreeNode *b = Tree->Items()->Add(nullptr, QStringLiteral("beta"));
    Tree->SetDragMode(dmAutomatic);
    Form->Show();
    QStringList log;
    // Logs every press, including the one on the button, and tells a double-click by ssDouble in
    // the shift state.
    Tree->OnMouseDown = [&](TObject *, TMouseButton, TShiftState s, Integer, Integer) {
        log << (s.Contains(ssDouble) ? QStringLiteral("double") : QStringLiteral("down"));
    };
    const Integer h = Tree->ItemHeight();
    // MAKELONG packs x into the low word and y into the high word. Half an indent across and 2
    // down is alpha's button on the first row.
    Tree->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(Word(Tree->Indent() / 2), Word(2)));
    Tree->Perform(WM_LBUTTONUP, 0, MAKELONG(Word(Tree->Indent() / 2), Word(2)));
    EXPECT_TRUE(a->Expanded());
    const Integer y = h * 2 + 2; // beta, below the child
    Tree->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(Word(Tree->Indent() + 10), Word(y)));
    // Each press is paired with a release at the same point, so the mouse never moves in between
    // and no drag can begin.
    Tree->Perform(WM_LBUTTONUP, 0, MAKELONG(Word(Tree->Indent() + 10), Word(y)));
    EXPECT_EQ(Tree->Selected(), b);
    Tree->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELONG(Word(Tree->Indent() + 10), Word(y)));
    Tree->Perform(WM_LBUTTONUP, 0, MAKELONG(Word(Tree->Indent() + 10), Word(y)));
    // The first entry is the press on the button, the second the press on beta. The double-click
    // adds a single entry, because its message stands in place of a second press.
    EXPECT_EQ(log, (QStringList{QStringLiteral("down"), QStringLiteral("down"), QStringLiteral("double")}));
    EXPECT_FALSE(Tree->Dragging());
}

TEST_F(TreeFixture, InPlaceEditFiresOnEditedAndRespectsReadOnly) {
    TTreeNode *n = Tree->Items()->Add(nullptr, QStringLiteral("old"));
    // The handler gets the text by reference, and what it leaves there becomes the node's text:
    // new is stored as NEW.
    Tree->OnEdited = [](TObject *, TTreeNode *, QString &S) { S = S.toUpper(); };
    ASSERT_TRUE(n->EditText());
    Tree->EditControl()->SetText(QStringLiteral("new"));
    n->EndEdit(false);
    EXPECT_EQ(n->Text(), QStringLiteral("NEW"));
    EXPECT_FALSE(Tree->IsEditing());
    ASSERT_TRUE(n->EditText());
    Tree->EditControl()->SetText(QStringLiteral("dropped"));
    // The argument means cancel: the editor's text is thrown away and the node keeps NEW.
    n->EndEdit(true);
    EXPECT_EQ(n->Text(), QStringLiteral("NEW"));
    Tree->SetReadOnly(true);
    // A read-only tree does not open the editor at all, and the false result tells the caller so.
    EXPECT_FALSE(n->EditText());
}

TEST_F(TreeFixture, ItemsDataStreamRoundTripAndCorruptInput) {
    TTreeNodes *items = Tree->Items();
    TTreeNode *a = items->Add(nullptr, QStringLiteral("Узел"));
    a->SetImageIndex(3);
    a->SetSelectedIndex(4);
    items->AddChild(a, QStringLiteral("x"));
    TMemoryStream m;
    items->WriteData(m);
    // Has neither owner nor parent: the nodes can be read without a form around the tree.
    TTreeView other(nullptr);
    // Writing leaves the position at the end, so without the seek the reader would find nothing.
    m.Seek(0, soBeginning);
    other.Items()->ReadData(m);
    ASSERT_EQ(other.Items()->Count(), 2);
    EXPECT_EQ(other.Items()->Item(0)->Text(), QStringLiteral("Узел"));
    EXPECT_EQ(other.Items()->Item(0)->ImageIndex(), 3);
    EXPECT_EQ(other.Items()->Item(0)->SelectedIndex(), 4);
    // The parent link has to be rebuilt from the stream, as the two trees share no nodes.
    EXPECT_EQ(other.Items()->Item(1)->Parent(), other.Items()->Item(0));

    // A record whose size runs past the stream is an error, not a huge allocation.
    TMemoryStream bad;
    // The stream ends after these eight bytes, so a size of 0x7fffffff can never be satisfied. The
    // reader has to notice that before it reserves memory.
    const qint32 words[] = {1, 0x7fffffff};
    bad.WriteBuffer(words, sizeof words);
    bad.Seek(0, soBeginning);
    EXPECT_THROW(other.Items()->ReadData(bad), EReadError);
}

// The lines below a selected node stay dotted grey on the tree's colour: the selection's navy stays in its row.
TEST_F(TreeFixture, LinesBelowTheSelectionKeepTheTreesColour) {
    // Keeps the selection painted when the tree lacks the focus, so its colour does not hang on
    // which control is active.
    Tree->SetHideSelection(false);
    TTreeNode *root = Tree->Items()->Add(nullptr, QStringLiteral("root"));
    TTreeNode *first = Tree->Items()->AddChild(root, QStringLiteral("first"));
    Tree->Items()->AddChild(root, QStringLiteral("second"));
    Tree->Items()->AddChild(root, QStringLiteral("third"));
    root->SetExpanded(true);
    first->SetSelected(true);
    Form->Show();
    // Several rounds, because handling one event can post further ones, such as a repaint after a
    // layout.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QImage img = Tree->Handle()->grab().toImage();
    const TRect sel = first->DisplayRect(true);
    int navyBelow = 0, greyBelow = 0;
    // Starts just under the selected row and covers nearly two row heights, which is where the two
    // siblings are. The x range takes in the lines at the left.
    for (int y = sel.Bottom + 1; y < sel.Bottom + 2 * (sel.Bottom - sel.Top); ++y)
        for (int x = 2; x < 60; ++x) {
            // The mask drops the alpha byte, leaving 0xRRGGBB; each comparison then adds 0 or 1 to
            // its count.
            const QRgb p = img.pixel(x, y) & 0xFFFFFF;
            navyBelow += p == 0x000080;
            greyBelow += p == 0x808080;
        }
    EXPECT_EQ(navyBelow, 0);
    EXPECT_GT(greyBelow, 4) << "the lines are drawn";
}

// A whole-row selection lies under the row's picture and the lines, as it does under the text.
TEST_F(TreeFixture, AWholeRowSelectionKeepsThePictureOfTheRow) {
    // Lives on this test's stack while the tree belongs to the fixture and outlives it, which is
    // why the tree lets go of the list at the end.
    TImageList images(nullptr);
    images.SetSize(16, 16);
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    TBitmap bmp;
    bmp.SetImage(red);
    // Fuchsia is the transparent colour and does not occur in the red square, so the whole picture
    // stays opaque.
    images.AddMasked(&bmp, clFuchsia);
    Tree->SetImages(&images);
    Tree->SetHideSelection(false);
    TTreeNode *root = Tree->Items()->Add(nullptr, QStringLiteral("root"));
    TTreeNode *child = Tree->Items()->AddChild(root, QStringLiteral("child"));
    for (TTreeNode *n : {root, child}) {
        // A selected node shows its own picture index, so both have to be set for the picture to
        // stay in either state.
        n->SetImageIndex(0);
        n->SetSelectedIndex(0);
    }
    root->SetExpanded(true);
    // The same checks run for both modes: the highlight limited to the text and the highlight
    // across the row.
    for (bool rowSelect : {false, true}) {
        SCOPED_TRACE(rowSelect);
        Tree->SetRowSelect(rowSelect);
        child->SetSelected(true);
        Form->Show();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const QImage img = Tree->Handle()->grab().toImage();
        const TRect text = child->DisplayRect(true);
        int redPixels = 0, navy = 0;
        // Scans the child's row across the full width of the tree. The root's picture lies in
        // another row and is not counted.
        for (int y = text.Top; y < text.Bottom; ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y) & 0xFFFFFF;
                redPixels += p == 0xFF0000;
                navy += p == 0x000080;
            }
        // The picture has 16 * 16 = 256 pixels; at least half must come through, which leaves room
        // for clipping by the row or for a line drawn over it.
        EXPECT_GE(redPixels, 16 * 8) << "the picture is drawn";
        EXPECT_GT(navy, 0) << "the row is selected";
    }
    Tree->SetImages(nullptr);
}

// A column's header caption sits where its cells' texts do: left, centred or right.
TEST(PalWin32ListView, HeaderCaptionsFollowTheColumnsAlignment) {
    std::unique_ptr<TForm> form(new TForm(nullptr, 0));
    auto *lv = new TListView(form.get());
    lv->SetParent(form.get());
    lv->SetBounds(0, 0, 400, 100);
    lv->SetViewStyle(vsReport);
    // Four columns of 100 fill the 400 of the control, so column n starts at n * 100. The first
    // one is not measured; the second stands for left alignment.
    const TAlignment aligns[] = {taLeftJustify, taLeftJustify, taCenter, taRightJustify};
    for (TAlignment a : aligns) {
        TListColumn *c = lv->Columns()->Add();
        c->SetCaption(QStringLiteral("ab"));
        c->SetWidth(100);
        c->SetAlignment(a);
    }
    form->Show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QImage img = lv->Handle()->grab().toImage();
    const int hh = 17; // the header band: a text line and its edges
    // The ink's middle in each header, from the column's left edge.
    auto middle = [&](int col) {
        int lo = 1000, hi = -1;
        // Three pixels are left out on each side, and above and below, so that the header's edges
        // are not taken for ink. Dark pixels move lo and hi outwards, and the middle lies halfway
        // between them.
        for (int x = col * 100 + 3; x < col * 100 + 97; ++x)
            for (int y = 3; y < hh - 3; ++y)
                if (qGray(img.pixel(x, y)) < 80) {
                    lo = std::min(lo, x - col * 100);
                    hi = std::max(hi, x - col * 100);
                }
        return (lo + hi) / 2;
    };
    // Out of a column width of 100, a short caption has its middle below 30 on the left, within 5
    // of 50 when centred, and above 70 on the right.
    EXPECT_LT(middle(1), 30);
    EXPECT_NEAR(middle(2), 50, 5);
    EXPECT_GT(middle(3), 70);
}

// A list that drags by itself (the collection editor's) still selects on a press, with Ctrl adding to it; the drag
// starts only once the mouse has moved, and never from empty space.
TEST(PalWin32ListView, AnAutomaticDragListStillSelectsOnAPress) {
    std::unique_ptr<TForm> form(new TForm(nullptr, 0));
    auto *lv = new TListView(form.get());
    lv->SetParent(form.get());
    lv->SetBounds(0, 0, 300, 200);
    lv->SetViewStyle(vsReport);
    // Without headers the list has only its rows, and the presses aim at those.
    lv->SetShowColumnHeaders(false);
    lv->SetRowSelect(true);
    lv->SetMultiSelect(true);
    lv->SetDragMode(dmAutomatic);
    lv->Columns()->Add()->SetWidth(280);
    for (const char *s : {"one", "two", "three"})
        lv->Items()->Add()->SetCaption(QString::fromLatin1(s));
    form->Show();
    auto press = [&](Integer Row, WPARAM Keys) {
        // The y position comes from the item's own rectangle, so the press follows the row height
        // instead of assuming one.
        const TRect r = lv->Items()->Item(Row)->DisplayRect(0);
        const LPARAM at = MAKELONG(Word(20), Word(r.Top + 1));
        // The left button flag belongs to the press only. The release carries just the extra keys,
        // as the button is up by then.
        lv->Perform(WM_LBUTTONDOWN, MK_LBUTTON | Keys, at);
        lv->Perform(WM_LBUTTONUP, Keys, at);
    };
    press(1, 0);
    EXPECT_EQ(lv->Selected(), lv->Items()->Item(1));
    EXPECT_EQ(lv->SelCount(), 1);
    // With Ctrl the third row joins the second instead of replacing it, which takes the count from
    // 1 to 2.
    press(2, MK_CONTROL);
    EXPECT_EQ(lv->SelCount(), 2);
    EXPECT_FALSE(lv->Dragging());
    // Below the rows: the selection is cleared, no drag.
    lv->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(Word(20), Word(190)));
    lv->Perform(WM_LBUTTONUP, 0, MAKELONG(Word(20), Word(190)));
    EXPECT_EQ(lv->SelCount(), 0);
    EXPECT_FALSE(lv->Dragging());
}

TEST(PalWin32ListView, ReportColumnsSelectionAndHitTest) {
    std::unique_ptr<TForm> form(new TForm(nullptr, 0));
    auto *lv = new TListView(form.get());
    lv->SetParent(form.get());
    lv->SetBounds(0, 0, 300, 200);
    lv->SetViewStyle(vsReport);
    lv->Columns()->Add()->SetCaption(QStringLiteral("Name"));
    lv->Column(0)->SetWidth(100);
    TListColumn *c1 = lv->Columns()->Add();
    c1->SetWidth(60);
    for (const char *s : {"one", "two", "three"}) {
        TListItem *i = lv->Items()->Add();
        i->SetCaption(QString::fromLatin1(s));
        // The second column holds the caption's length: three gives 5.
        i->SubItems()->Add(QString::number(qstrlen(s)));
    }
    EXPECT_EQ(lv->Items()->Item(2)->SubItems()->Get(0), QStringLiteral("5"));

    QStringList log;
    // A plus marks an item gaining the selection and a minus one losing it, so the log shows both
    // sides of a change.
    lv->OnSelectItem = [&](TObject *, TListItem *i, bool sel) {
        log << i->Caption() + (sel ? QStringLiteral("+") : QStringLiteral("-"));
    };
    lv->SetSelected(lv->Items()->Item(0));
    lv->Items()->Item(1)->SetSelected(true); // single selection: the first goes
    EXPECT_EQ(lv->SelCount(), 1);
    EXPECT_EQ(lv->Selected(), lv->Items()->Item(1));
    // The old item is let go before the new one is reported.
    EXPECT_EQ(log, QStringList({QStringLiteral("one+"), QStringLiteral("one-"), QStringLiteral("two+")}));
    // Switching to multiple selection keeps what is selected: item 1 is still in the count when
    // item 2 joins it.
    lv->SetMultiSelect(true);
    lv->Items()->Item(2)->SetSelected(true);
    EXPECT_EQ(lv->SelCount(), 2);
    // The search begins behind the item passed in, so starting from item 1 returns item 2 and not
    // item 1 itself.
    EXPECT_EQ(lv->GetNextItem(lv->Items()->Item(1), sdAll, TItemStates{isSelected}), lv->Items()->Item(2));

    // Hit test: rows under the header; without RowSelect only the first column's label answers.
    TRect r1 = lv->Items()->Item(1)->DisplayRect(0);
    EXPECT_EQ(lv->GetItemAt(5, r1.Top + 1), lv->Items()->Item(1));
    // The first column is 100 wide, so 130 is in the second. It belongs to the item only once
    // RowSelect is on.
    EXPECT_EQ(lv->GetItemAt(130, r1.Top + 1), nullptr);
    lv->SetRowSelect(true);
    EXPECT_EQ(lv->GetItemAt(130, r1.Top + 1), lv->Items()->Item(1));
    EXPECT_GT(r1.Top, 0) << "the header takes the first rows";

    lv->Items()->Item(1)->Delete();
    // The deleted item was one of the two selected, and it leaves the count with it.
    EXPECT_EQ(lv->SelCount(), 1);
    lv->SetSortType(stText);
    EXPECT_EQ(lv->Items()->Item(0)->Caption(), QStringLiteral("one"));
    EXPECT_EQ(lv->Items()->Item(1)->Caption(), QStringLiteral("three"));
    // THR finds three as a beginning of its caption, with no regard to case.
    EXPECT_EQ(lv->FindCaption(0, QStringLiteral("THR"), true, true, false), lv->Items()->Item(1));
}

TEST(PalWin32PageControl, SwitchingAskingAndDesignHitTest) {
    std::unique_ptr<TForm> form(new TForm(nullptr, 0));
    auto *pc = new TPageControl(form.get());
    pc->SetParent(form.get());
    TTabSheet *pages[3];
    for (int i = 0; i < 3; ++i) {
        pages[i] = new TTabSheet(form.get());
        // Joining the page control is what adds the page. The first one to join becomes the active
        // page without being asked for.
        pages[i]->SetPageControl(pc);
        pages[i]->SetCaption(QStringLiteral("Page %1").arg(i));
    }
    EXPECT_EQ(pc->PageCount(), 3);
    EXPECT_EQ(pc->ActivePage(), pages[0]);
    bool allow = false;
    int changes = 0;
    // Reads the outer variable at each call, so changing allow later switches the answer without a
    // new handler.
    pc->OnChanging = [&](TObject *, bool &a) { a = allow; };
    pc->OnChange = [&](TObject *) { ++changes; };
    pc->SelectNextPage(true);
    EXPECT_EQ(pc->ActivePage(), pages[0]) << "OnChanging refused";
    allow = true;
    pc->SelectNextPage(true);
    EXPECT_EQ(pc->ActivePage(), pages[1]);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(pages[1]->Visible());
    EXPECT_FALSE(pages[0]->Visible());
    pages[2]->SetTabVisible(false);
    pc->SelectNextPage(true); // skips the hidden tab, wraps round
    EXPECT_EQ(pc->ActivePage(), pages[0]);
    // TabIndex counts visible tabs only and is -1 for a page without one, while PageIndex goes on
    // counting hidden pages.
    EXPECT_EQ(pages[2]->TabIndex(), -1);

    // The order becomes pages[2], pages[0], pages[1], so page index 2 below means pages[1], even
    // though the hidden page in front has no tab.
    pages[2]->SetPageIndex(0);
    EXPECT_EQ(pc->Pages(0), pages[2]);
    EXPECT_EQ(pages[0]->PageIndex(), 1);
    pc->SetActivePageIndex(2);
    EXPECT_EQ(pc->ActivePage(), pages[1]);

    // The designer lets clicks through on a tab other than the current one.
    TRect tab = pc->TabRect(0); // pages[0]'s tab (pages[2] has none)
    TMessage m;
    m.Msg = CM_DESIGNHITTEST;
    // The message carries the point in LParam, x in the low word and y in the high word. pages[1]
    // is active, so the tab of pages[0] is one the designer may click.
    m.LParam = LPARAM(MAKELONG(Word(tab.Left + 2), Word(tab.Top + 2)));
    pc->Dispatch(m);
    EXPECT_EQ(m.Result, 1);
    m.LParam = LPARAM(MAKELONG(Word(tab.Left + 2), Word(tab.Bottom + 40)));
    // The message is used again and still holds the 1 from before; without the reset the check
    // could not tell a refusal from no answer.
    m.Result = 0;
    pc->Dispatch(m);
    EXPECT_EQ(m.Result, 0);

    // Freeing the active page moves to another.
    delete pages[1];
    EXPECT_NE(pc->ActivePage(), nullptr);
    // A freed page takes itself off the control's list, so two remain.
    EXPECT_EQ(pc->PageCount(), 2);
}

// The focus never stays in a page out of sight: a page change moves it into the new page, or to the page
// control when the page has nothing to focus; a click on a tab or on a track bar takes the focus.
TEST(PalWin32PageControl, FocusFollowsThePageChangeAndClicksTakeIt) {
    std::unique_ptr<TForm> form(new TForm(nullptr, 0));
    form->SetBounds(0, 0, 400, 300);
    auto *pc = new TPageControl(form.get());
    pc->SetParent(form.get());
    pc->SetBounds(8, 8, 300, 200);
    TTabSheet *pages[3];
    TEdit *edits[2];
    for (int i = 0; i < 3; ++i) {
        pages[i] = new TTabSheet(form.get());
        pages[i]->SetPageControl(pc);
        pages[i]->SetCaption(QStringLiteral("Page %1").arg(i));
    }
    // Only the first two pages get an edit; the third stays empty for the case with nothing to
    // focus.
    for (int i = 0; i < 2; ++i) {
        edits[i] = new TEdit(form.get());
        edits[i]->SetParent(pages[i]);
        edits[i]->SetBounds(10, 10, 100, 21);
    }
    auto *track = new TTrackBar(form.get());
    track->SetParent(form.get());
    track->SetBounds(8, 220, 150, 30);
    // The focus checks need a window on show, and the event loop has to run before the focus can
    // be relied on.
    form->Show();
    QApplication::processEvents();
    edits[0]->SetFocus();
    QApplication::processEvents();
    ASSERT_EQ(form->ActiveControl(), edits[0]);

    pc->SetActivePage(pages[1]);
    QApplication::processEvents();
    EXPECT_EQ(form->ActiveControl(), edits[1]);
    pc->SetActivePage(pages[2]); // nothing to focus there
    QApplication::processEvents();
    EXPECT_EQ(form->ActiveControl(), pc);

    // Puts the focus back inside a page, so that the click on the tab has something to take it
    // from.
    pc->SetActivePage(pages[1]);
    edits[1]->SetFocus();
    QApplication::processEvents();
    // The tab of the first page, while the second is active: the click both changes the page and
    // moves the focus.
    const TRect tab = pc->TabRect(0);
    pc->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(Word(tab.Left + 4), Word(tab.Top + 4)));
    pc->Perform(WM_LBUTTONUP, 0, MAKELONG(Word(tab.Left + 4), Word(tab.Top + 4)));
    QApplication::processEvents();
    EXPECT_EQ(pc->ActivePage(), pages[0]);
    EXPECT_EQ(form->ActiveControl(), pc) << "the click on the tab took the focus";

    // The point is relative to the track bar, not to the form.
    track->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(20, 10));
    track->Perform(WM_LBUTTONUP, 0, MAKELONG(20, 10));
    QApplication::processEvents();
    EXPECT_EQ(form->ActiveControl(), track);
}

TEST(PalWin32StatusToolProgress, PanelsButtonsAndSteps) {
    std::unique_ptr<TForm> form(new TForm(nullptr, 0));
    form->SetBounds(0, 0, 400, 300);
    auto *sb = new TStatusBar(form.get());
    sb->SetParent(form.get());
    sb->Panels()->Add()->SetWidth(80);
    sb->Panels()->Add()->SetText(QStringLiteral("x"));
    // The first panel is 80 wide and a gap of 2 follows, so the second starts at 82.
    EXPECT_EQ(sb->PanelRect(1).Left, 82);
    EXPECT_EQ(sb->PanelRect(1).Right, sb->ClientWidth()) << "the last panel takes the rest";
    sb->SetSimplePanel(true);
    sb->SetSimpleText(QStringLiteral("Готово"));
    EXPECT_EQ(sb->SimpleText(), QStringLiteral("Готово"));

    auto *tb = new TToolBar(form.get());
    tb->SetParent(form.get());
    TToolButton *b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = new TToolButton(form.get());
        // Left is set before the parent so the buttons arrive in order. The toolbar then drops
        // these distances and lays them side by side, 23 apart: 0, 23, 46.
        b[i]->SetLeft(i * 100);
        b[i]->SetParent(tb);
        b[i]->SetStyle(tbsCheck);
        // Grouped check buttons next to each other act as one set: pressing the third releases the
        // first.
        b[i]->SetGrouped(true);
    }
    EXPECT_EQ(tb->ButtonCount(), 3);
    EXPECT_EQ(b[1]->Left(), 23);
    EXPECT_EQ(b[2]->Left(), 46);
    b[0]->Click();
    b[2]->Click();
    EXPECT_FALSE(b[0]->Down());
    EXPECT_TRUE(b[2]->Down());
    tb->SetButtonWidth(30);
    // A new button width lays the row out again: two buttons of 30 put the third at 60.
    EXPECT_EQ(b[2]->Left(), 60);

    auto *pb = new TProgressBar(form.get());
    pb->SetParent(form.get());
    pb->SetPosition(95);
    // A step is 10, so 95 goes to 105, past the maximum of 100, and carries on from the start at
    // 5. Setting the position directly does not wrap but stops at the maximum.
    pb->StepIt();
    EXPECT_EQ(pb->Position(), 5) << "stepping past Max wraps round";
    pb->SetPosition(500);
    EXPECT_EQ(pb->Position(), 100);
    // Lowering the maximum below the position pulls the position down with it, from 100 to 50.
    pb->SetMax(50);
    EXPECT_EQ(pb->Position(), 50);
}

} // namespace

namespace {

TEST(PalWin32TrackUpDown, PositionsClampStepAndWrap) {
    std::unique_ptr<TForm> form(new TForm(nullptr, 0));
    auto *tb = new TTrackBar(form.get());
    tb->SetParent(form.get());
    int changes = 0;
    tb->OnChange = [&](TObject *) { ++changes; };
    // The range ends at 10 by default, so 50 is cut to 10. The position still moved from 0, and
    // that makes one change event.
    tb->SetPosition(50);
    EXPECT_EQ(tb->Position(), 10);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tb->PositionAt(0, 10), 0);
    // The two ends of the bar map to the two ends of the range, 0 and 10, although the thumb takes
    // up some of the width.
    EXPECT_EQ(tb->PositionAt(tb->Width() - 1, 10), 10);

    auto *edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 80, 21);
    auto *ud = new TUpDown(form.get());
    ud->SetParent(form.get());
    // Associating does two things: it moves the up-down to the edit's right side, 10 + 80 = 90,
    // and writes the position into the edit.
    ud->SetAssociate(edit);
    EXPECT_EQ(ud->Left(), 90) << "placed at the edit's right";
    EXPECT_EQ(edit->Text(), QStringLiteral("0"));
    ud->SetMax(3);
    QStringList log;
    ud->OnClick = [&](TObject *, TUDBtnType b) { log << (b == btNext ? QStringLiteral("next") : QStringLiteral("prev")); };
    // One step more than the range has room for: 1, 2, 3, and the fourth stays at 3. OnClick fires
    // for that one too.
    for (int i = 0; i < 4; ++i)
        ud->Step(btNext);
    EXPECT_EQ(ud->Position(), 3);
    ud->SetWrap(true);
    // With wrapping on, the step from 3 goes to the minimum, and the edit's text follows.
    ud->Step(btNext);
    EXPECT_EQ(ud->Position(), 0);
    EXPECT_EQ(edit->Text(), QStringLiteral("0"));
    // Four clicks from the loop and one from the wrapping step.
    EXPECT_EQ(log.size(), 5);
    bool allow = false;
    ud->OnChanging = [&](TObject *, bool &a) { a = allow; };
    ud->Step(btNext);
    // The refused step leaves the position at 0 instead of 1.
    EXPECT_EQ(ud->Position(), 0);
}

} // namespace

namespace {

TEST(PalWin32DateTimePicker, DateAndTimePartsAndTheWidget) {
    std::unique_ptr<TForm> form(new TForm(nullptr, 0));
    auto *dt = new TDateTimePicker(form.get());
    dt->SetParent(form.get());
    // A date is a count of days from 30 December 1899 and the fraction is the time of day: 0.75 of
    // 24 hours is 18:00.
    dt->SetDateTime(45000.75); // 18:00
    // Only the whole part is taken: the 0.2 is dropped and the old 0.75 stays, giving 45010.75.
    // SetTime below works the other way round and keeps the day.
    dt->SetDate(45010.2);
    EXPECT_DOUBLE_EQ(dt->DateTime(), 45010.75);
    dt->SetTime(0.5);
    EXPECT_DOUBLE_EQ(dt->DateTime(), 45010.5);
    dt->SetMinDate(45020);
    // A value under the minimum is raised to it, not refused, so 45000 becomes 45020.
    dt->SetDateTime(45000);
    EXPECT_DOUBLE_EQ(dt->DateTime(), 45020);
    form->Show();
    QApplication::processEvents();
    auto *e = qobject_cast<QDateTimeEdit *>(dt->Handle());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->date(), QDate(1899, 12, 30).addDays(45020));
    int changes = 0;
    dt->OnChange = [&](TObject *) { ++changes; };
    // Changes the date in the widget, as a user would. The control has to pick it up, fire
    // OnChange once and report the new day.
    e->setDate(QDate(2030, 1, 2));
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(dt->Date(), double(QDate(1899, 12, 30).daysTo(QDate(2030, 1, 2))));
    // The drop-down calendar speaks Russian and starts its weeks on Monday; the long format names the month so.
    ASSERT_NE(e->calendarWidget(), nullptr);
    EXPECT_EQ(e->calendarWidget()->firstDayOfWeek(), Qt::Monday);
    EXPECT_EQ(e->calendarWidget()->locale().language(), QLocale::Russian);
    dt->SetDateFormat(dfLong);
    QApplication::processEvents();
    // The handle is fetched again because a new format may recreate the widget, and the old
    // pointer would then lead nowhere.
    e = qobject_cast<QDateTimeEdit *>(dt->Handle());
    ASSERT_NE(e, nullptr);
    // The date is still 2 January 2030, so the long format has to spell out that month, in the
    // form Russian uses after a day number.
    EXPECT_TRUE(e->text().contains(QStringLiteral("января"))) << e->text().toStdString();
}

} // namespace

namespace {

TEST(PalWin32HotKey, InvalidCombinationsTakeTheModifiers) {
    THotKey hk(nullptr);
    // A new control starts out with Alt+A, not with an empty combination.
    EXPECT_EQ(hk.HotKey(), ShortCut(Word('A'), TShiftState{ssAlt}));
    Word key = Word('K');
    // Ctrl+K already has a modifier and is taken as it is.
    hk.KeyDown(key, TShiftState{ssCtrl});
    EXPECT_EQ(hk.HotKey(), ShortCut(Word('K'), TShiftState{ssCtrl}));
    key = Word('B'); // a bare key is invalid by default: Alt is added
    hk.KeyDown(key, TShiftState{});
    EXPECT_EQ(hk.HotKey(), ShortCut(Word('B'), TShiftState{ssAlt}));
    // Backspace without modifiers clears the combination to 0 instead of becoming Alt+Backspace,
    // although it too is a bare key.
    key = VK_BACK;
    hk.KeyDown(key, TShiftState{});
    EXPECT_EQ(hk.HotKey(), 0);
}

// The collections a control shows: their class is a plain collection's to scripts and form texts, their owner is
// the control, and a change of an item repaints the control.
TEST(PalWin32ControlCollections, AnItemChangeRepaintsTheOwningControl) {
    TForm form(nullptr, 0);
    form.SetBounds(0, 0, 400, 300);
    auto *list = new TListView(&form);
    auto *bar = new TStatusBar(&form);
    auto *header = new THeaderControl(&form);
    // Ties a control to the collection it shows and to a change of one item in it, so that one
    // loop can check all three kinds.
    struct Case {
        TWinControl *Control;
        TCollection *Items;
        std::function<void()> Change;
    };
    list->SetViewStyle(vsReport);
    TListColumn *column = list->Columns()->Add();
    TStatusPanel *panel = bar->Panels()->Add();
    THeaderSection *section = header->Sections()->Add();
    const Case cases[] = {
        {list, list->Columns(), [&] { column->SetCaption(QStringLiteral("Имя")); }},
        {bar, bar->Panels(), [&] { panel->SetText(QStringLiteral("Готово")); }},
        {header, header->Sections(), [&] { section->SetText(QStringLiteral("Сумма")); }},
    };
    Integer top = 0;
    for (const Case &c : cases) {
        c.Control->SetParent(&form);
        // Bands 60 high, placed 70 apart, do not overlap, so no control hides another and each one
        // gets its own paint messages.
        c.Control->SetBounds(0, top, 300, 60);
        top += 70;
    }
    form.Show();
    QApplication::processEvents();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Control->ClassName().toStdString());
        EXPECT_EQ(c.Items->ClassParent()->ClassName(), QStringLiteral("TCollection"));
        EXPECT_EQ(c.Items->GetOwner(), c.Control);
        int paints = 0;
        // The old procedure is kept for two uses: the counter passes every message on to it, and
        // it is put back at the end of the round.
        auto inner = c.Control->WindowProc;
        c.Control->WindowProc = [&paints, inner](TMessage &M) {
            if (M.Msg == WM_PAINT)
                ++paints;
            inner(M);
        };
        // Lets paints still pending from showing the form run first. The count is then set to
        // zero, so what follows can come only from the item's change.
        QApplication::processEvents();
        paints = 0;
        c.Change();
        // The change only asks for a repaint; the paint message arrives when the event loop runs.
        QApplication::processEvents();
        EXPECT_GT(paints, 0) << "the control repaints";
        // The counter refers to a variable of this round, so it must not stay installed once the
        // round ends.
        c.Control->WindowProc = inner;
    }
}

} // namespace
