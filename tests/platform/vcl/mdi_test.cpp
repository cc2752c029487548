// MDI: child forms framed inside the main form's client window, their list and activation, the arrangements,
// and the rules an MDI child keeps (always on view, minimised by closing, needs an MDI main form).
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include <QAbstractScrollArea>
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs each test against a fresh main form in MDI style that is made the application's main form
// and shown. SetUp remembers the previous main form and TearDown puts it back, because Application
// is shared by the tests of the process. Children made by Child belong to Main and go with it, so
// a test only deletes what it creates without an owner. Checks that depend on activation, layout
// or deferred closing first run processEvents so that queued work is done before the state is
// read.
struct MdiFixture : ::testing::Test {
    TForm *Main = nullptr;
    TCustomForm *OldMain = nullptr;
    void SetUp() override {
        OldMain = Application->MainForm();
        Main = new TForm(nullptr, 0);
        Main->SetFormStyle(fsMDIForm);
        Main->SetBounds(0, 0, 640, 480);
        Application->SetMainForm(Main);
        Main->Show();
    }
    void TearDown() override {
        // Tests that destroy the main form themselves set Main to nullptr, which makes this delete
        // do nothing instead of freeing the form twice.
        delete Main;
        Application->SetMainForm(OldMain);
    }
    // Taking the MDI child style is enough to put the form on view: no caller shows it. The event
    // round lets the activation settle, so the child created last is the active one when this
    // returns.
    TForm *Child(const QString &Name) {
        auto *f = new TForm(Main, 0);
        f->SetName(Name);
        f->SetFormStyle(fsMDIChild);
        QApplication::processEvents();
        return f;
    }
    QSize ClientArea() const {
        // The viewport is the area left inside the scroll area, without its frame and scroll bars,
        // which is the space the arrangements fill.
        return static_cast<QAbstractScrollArea *>(Main->ClientHandle())->viewport()->size();
    }
};

TEST_F(MdiFixture, ChildrenLiveInTheClientWindowActiveFirst) {
    ASSERT_NE(Main->ClientHandle(), nullptr);
    std::vector<QString> activated;
    TForm *a = Child(QStringLiteral("A"));
    a->OnActivate = [&](TObject *) { activated.push_back(QStringLiteral("A")); };
    TForm *b = Child(QStringLiteral("B"));
    b->OnActivate = [&](TObject *) { activated.push_back(QStringLiteral("B")); };
    EXPECT_TRUE(a->Visible());
    EXPECT_TRUE(b->Showing());
    EXPECT_TRUE(Main->ClientHandle()->isAncestorOf(a->Handle()));
    EXPECT_TRUE(Main->ClientHandle()->isAncestorOf(b->Handle()));
    ASSERT_EQ(Main->MDIChildCount(), 2);
    // The list starts with the active child, so B, created last, is at 0 and A at 1. Valid indexes
    // are 0 to MDIChildCount() - 1, hence the exception for 2 below.
    EXPECT_EQ(Main->MDIChildren(0), b);
    EXPECT_EQ(Main->MDIChildren(1), a);
    EXPECT_EQ(Main->ActiveMDIChild(), b);
    EXPECT_TRUE(b->Active());
    EXPECT_FALSE(a->Active());
    EXPECT_THROW(Main->MDIChildren(2), EListError);

    Main->Next();
    QApplication::processEvents();
    EXPECT_EQ(Main->ActiveMDIChild(), a);
    EXPECT_TRUE(a->Active());
    EXPECT_FALSE(b->Active());
    ASSERT_FALSE(activated.empty());
    // Only the last entry is checked, since creating the children may already have logged
    // activations.
    EXPECT_EQ(activated.back(), QStringLiteral("A"));
    Main->Previous();
    EXPECT_EQ(Main->ActiveMDIChild(), b);
    // A normal form has no client window and no children.
    TForm plain(nullptr, 0);
    EXPECT_EQ(plain.ClientHandle(), nullptr);
    EXPECT_EQ(plain.MDIChildCount(), 0);
    EXPECT_EQ(plain.ActiveMDIChild(), nullptr);
}

TEST_F(MdiFixture, TearingDownTheMainFormActivatesNoChild) {
    std::vector<QString> activated;
    for (const char *name : {"A", "B", "C"}) {
        TForm *f = Child(QString::fromLatin1(name));
        f->OnActivate = [&activated, name](TObject *) { activated.push_back(QString::fromLatin1(name)); };
        f->OnDeactivate = [&activated, name](TObject *) { activated.push_back(QStringLiteral("-") + name); };
    }
    QApplication::processEvents();
    // Drops what creating and activating the children logged, so that whatever is left afterwards
    // comes from the deletion alone.
    activated.clear();
    delete Main;
    Main = nullptr;
    EXPECT_TRUE(activated.empty()) << activated.size();
}

TEST_F(MdiFixture, ChildBoundsAreItsFrameInTheClientWindow) {
    TForm *c = Child(QStringLiteral("C"));
    c->SetBounds(10, 20, 300, 200);
    QApplication::processEvents();
    ASSERT_NE(c->MDIFrame(), nullptr);
    EXPECT_EQ(c->MDIFrame()->geometry(), QRect(10, 20, 300, 200));
    // The client is what the frame leaves, and the layer's client size agrees with the widget.
    EXPECT_EQ(c->Handle()->size(), QSize(c->ClientWidth(), c->ClientHeight()));
    EXPECT_LT(c->ClientWidth(), 300);
    // The frame moved by the user (or the client window) comes back as the form's bounds.
    c->MDIFrame()->move(40, 50);
    QApplication::processEvents();
    EXPECT_EQ(c->Left(), 40);
    EXPECT_EQ(c->Top(), 50);
}

TEST_F(MdiFixture, ChildStaysOnViewAndMinimisesOnClose) {
    TForm *c = Child(QStringLiteral("C"));
    EXPECT_THROW(c->Hide(), EInvalidOperation);
    EXPECT_TRUE(c->Visible());
    // There is no OnClose handler yet, so the default close action applies, and for a child that
    // is to minimise.
    c->Close();
    QApplication::processEvents();
    EXPECT_EQ(c->WindowState(), wsMinimized);
    EXPECT_TRUE(c->MDIFrame()->isMinimized());
    // Freed by its close action: gone from the list.
    c->OnClose = [](TObject *, TCloseAction &A) { A = caFree; };
    c->Close();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(Main->MDIChildCount(), 0);
}

TEST_F(MdiFixture, TileAndCascadeUseTheClientWindow) {
    auto *bar = new TPanel(Main);
    bar->SetParent(Main);
    bar->SetAlign(alTop);
    bar->SetHeight(30);
    QApplication::processEvents();
    // The panel aligned to the top takes 30 pixels, so the client window begins below it and the
    // arrangements have to work with the reduced area.
    EXPECT_EQ(Main->ClientHandle()->geometry().top(), 30);
    TForm *a = Child(QStringLiteral("A"));
    TForm *b = Child(QStringLiteral("B"));
    Main->Tile();
    QApplication::processEvents();
    const QSize area = ClientArea();
    EXPECT_EQ(a->Width(), area.width());
    EXPECT_EQ(b->Width(), area.width());
    // Two children are tiled one above the other: each has the full width and the two heights add
    // up to the area exactly, with no pixel lost to rounding.
    EXPECT_EQ(a->Height() + b->Height(), area.height());
    EXPECT_NE(a->Top(), b->Top());
    Main->Cascade();
    QApplication::processEvents();
    // The cascade moves each child by the same step across and down. The absolute values keep the
    // check independent of which child comes first.
    EXPECT_EQ(std::abs(a->Left() - b->Left()), std::abs(a->Top() - b->Top()));
    EXPECT_GT(std::abs(a->Left() - b->Left()), 0);
    EXPECT_EQ(a->MDIFrame()->geometry(), a->BoundsQRect());
}

TEST_F(MdiFixture, MainFormGoingFirstTakesTheChildrenWindows) {
    // Created without an owner, so deleting Main takes away its window but leaves the form object
    // alive for the checks and the delete at the end.
    auto *orphan = new TForm(nullptr, 0);
    orphan->SetFormStyle(fsMDIChild);
    QApplication::processEvents();
    EXPECT_TRUE(orphan->HandleAllocated());
    delete Main;
    Main = nullptr;
    EXPECT_FALSE(orphan->HandleAllocated());
    Application->SetMainForm(nullptr);
    // Without an MDI main form a child cannot get its window.
    EXPECT_THROW(orphan->HandleNeeded(), EInvalidOperation);
    delete orphan;
}

} // namespace
