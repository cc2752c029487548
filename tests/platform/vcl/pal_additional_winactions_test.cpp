// The window actions arrange the MDI children of their form.
#include "platform/vcl/WinActions.h"

#include <QAbstractScrollArea>
#include <QApplication>

#include <gtest/gtest.h>

namespace {

TEST(WindowActions, TileAndCascadeTheVisibleMDIChildren) {
    auto main = std::make_unique<TForm>(nullptr, 0);
    main->SetBounds(0, 0, 600, 400);
    main->SetFormStyle(fsMDIForm);
    // The main form is state shared by the whole application. The old one is kept here and put
    // back at the end, before the local form is destroyed, so no later test meets a dead pointer.
    TCustomForm *oldMain = Application->MainForm();
    Application->SetMainForm(main.get());
    main->Show();
    std::unique_ptr<TForm> child[2];
    for (auto &c : child) {
        c = std::make_unique<TForm>(nullptr, 0);
        c->SetFormStyle(fsMDIChild);
        c->SetBounds(10, 10, 100, 100);
    }
    auto minimised = std::make_unique<TForm>(nullptr, 0);
    minimised->SetFormStyle(fsMDIChild);
    minimised->SetBounds(5, 5, 50, 50);
    QApplication::processEvents();
    minimised->SetWindowState(wsMinimized);
    QApplication::processEvents();
    // Read after the minimising has been processed; a later change of these bounds can then come
    // from the tiling alone.
    const TRect iconBounds = minimised->BoundsRect();

    TWindowTileVertical vertical(nullptr);
    // The action works on the form set here, which is why a null target is enough in the calls
    // below.
    vertical.SetForm(main.get());
    ASSERT_TRUE(vertical.HandlesTarget(nullptr));
    vertical.UpdateTarget(nullptr);
    EXPECT_TRUE(vertical.Enabled());
    vertical.ExecuteTarget(nullptr);
    // The children's bounds count from the form's client window.
    const auto *client = static_cast<QAbstractScrollArea *>(main->ClientHandle());
    const TPoint o{0, 0};
    // The halves use integer division, and the second child ends at the full size. With a width of
    // 601 the first gets 0 to 300 and the second 300 to 601, so no pixel is lost.
    const Integer cw = client->viewport()->width(), ch = client->viewport()->height();
    EXPECT_EQ(child[0]->BoundsRect(), (TRect{o.X, o.Y, o.X + cw / 2, o.Y + ch}));
    EXPECT_EQ(child[1]->BoundsRect(), (TRect{o.X + cw / 2, o.Y, o.X + cw, o.Y + ch}));
    // A minimised child is left where it was.
    EXPECT_EQ(minimised->BoundsRect(), iconBounds);

    // Horizontal tiling stacks the children: each has the full width and half the height, with the
    // first on top.
    TWindowTileHorizontal horizontal(nullptr);
    horizontal.SetForm(main.get());
    horizontal.ExecuteTarget(nullptr);
    EXPECT_EQ(child[0]->BoundsRect(), (TRect{o.X, o.Y, o.X + cw, o.Y + ch / 2}));
    EXPECT_EQ(child[1]->BoundsRect(), (TRect{o.X, o.Y + ch / 2, o.X + cw, o.Y + ch}));

    TWindowCascade cascade(nullptr);
    cascade.SetForm(main.get());
    cascade.ExecuteTarget(nullptr);
    EXPECT_EQ(child[0]->Left(), o.X);
    EXPECT_GT(child[1]->Left(), child[0]->Left());
    // The cascade moves right and down by the same step, whatever that step is.
    EXPECT_EQ(child[1]->Left() - child[0]->Left(), child[1]->Top() - child[0]->Top());
    EXPECT_EQ(child[0]->Width(), child[1]->Width());

    // Not an MDI form: nothing to act on.
    auto plain = std::make_unique<TForm>(nullptr, 0);
    cascade.SetForm(plain.get());
    EXPECT_FALSE(cascade.HandlesTarget(nullptr));
    // The action outlives the plain form, so it lets go of the form before that is destroyed.
    cascade.SetForm(nullptr);
    plain.reset();
    minimised.reset();
    for (auto &c : child)
        c.reset();
    Application->SetMainForm(oldMain);
}

} // namespace
