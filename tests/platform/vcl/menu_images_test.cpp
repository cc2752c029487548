// Menu items show their pictures: the menu's image list at the item's (or its action's) ImageIndex, else the
// item's Bitmap; disabled items are greyed and checked ones stay checked.
#include "gfx_util.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace gfxtest;

namespace {

class MenuImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        // Three solid 16 x 16 images: red, lime, blue.
        for (TColor c : {clRed, clLime, clBlue}) {
            auto b = WhiteBitmap(16, 16);
            b->Canvas()->Brush()->SetColor(c);
            b->Canvas()->FillRect(TRect{0, 0, 16, 16});
            Images.Add(b.get(), nullptr);
        }
        Menu.SetImages(&Images);
    }
    TMenuItem *AddItem(TMenuItem *Parent, const QString &Caption, Integer ImageIndex = -1) {
        auto *i = new TMenuItem(&Owner);
        i->SetCaption(Caption);
        i->SetImageIndex(ImageIndex);
        Parent->Add(i);
        return i;
    }
    // The Qt action of the open menu's row with the caption.
    QAction *Row(QMenu *M, const QString &Caption) {
        for (QAction *a : M->actions())
            if (a->text().section(QLatin1Char('\t'), 0, 0) == Caption)
                return a;
        return nullptr;
    }
    static QRgb IconCentre(QAction *A, QIcon::Mode Mode = QIcon::Normal) {
        return A->icon().pixmap(QSize(16, 16), Mode).toImage().pixel(8, 8) & 0xFFFFFF;
    }
    // Whether the rendered row holds a run of the colour (the picture beside its caption).
    static bool RowShows(QMenu *M, QAction *A, QRgb Colour) {
        const QImage shot = M->grab().toImage();
        const QRect r = M->actionGeometry(A);
        int run = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF) && ++run >= 64)
                    return true;
        return false;
    }

    TComponent Owner{nullptr};
    TImageList Images;
    TPopupMenu Menu{nullptr};
};

TEST_F(MenuImagesTest, ItemsShowTheImageOfTheirMenusList) {
    AddItem(Menu.Items(), QStringLiteral("Red"), 0);
    AddItem(Menu.Items(), QStringLiteral("Plain"));
    AddItem(Menu.Items(), QStringLiteral("Beyond"), 7);
    TMenuItem *sub = AddItem(Menu.Items(), QStringLiteral("More"));
    AddItem(sub, QStringLiteral("Blue"), 2);
    Menu.Popup(10, 10);
    QMenu *m = Menu.OpenMenu();
    ASSERT_NE(m, nullptr);

    QAction *red = Row(m, QStringLiteral("Red"));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(IconCentre(red), 0xFF0000u);
    EXPECT_TRUE(RowShows(m, red, 0xFF0000));
    // No index, or one the list does not have: text only.
    EXPECT_TRUE(Row(m, QStringLiteral("Plain"))->icon().isNull());
    EXPECT_TRUE(Row(m, QStringLiteral("Beyond"))->icon().isNull());
    // A sub-menu's items take the image list of the menu they belong to.
    QMenu *more = Row(m, QStringLiteral("More"))->menu();
    ASSERT_NE(more, nullptr);
    QAction *blue = Row(more, QStringLiteral("Blue"));
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(IconCentre(blue), 0x0000FFu);

    // Without an image list the index shows nothing.
    Menu.SetImages(nullptr);
    Menu.Popup(10, 10);
    EXPECT_TRUE(Row(Menu.OpenMenu(), QStringLiteral("Red"))->icon().isNull());
}

TEST_F(MenuImagesTest, AnActionsImageStateAndCheckMarkReachTheRow) {
    TAction act(&Owner);
    act.SetCaption(QStringLiteral("Go"));
    act.SetImageIndex(1);
    act.SetChecked(true);
    TMenuItem *item = AddItem(Menu.Items(), QString());
    item->SetAction(&act);
    Menu.Popup(10, 10);
    QAction *go = Row(Menu.OpenMenu(), QStringLiteral("Go"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(IconCentre(go), 0x00FF00u);
    EXPECT_TRUE(go->isCheckable());
    EXPECT_TRUE(go->isChecked());
    EXPECT_TRUE(RowShows(Menu.OpenMenu(), go, 0x00FF00));
    // The check stays visible with a picture: the checked row is drawn unlike the unchecked one.
    const QImage checkedRow = Menu.OpenMenu()->grab(Menu.OpenMenu()->actionGeometry(go)).toImage();
    act.SetChecked(false);
    Menu.Popup(10, 10);
    go = Row(Menu.OpenMenu(), QStringLiteral("Go"));
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(go->isChecked());
    EXPECT_NE(Menu.OpenMenu()->grab(Menu.OpenMenu()->actionGeometry(go)).toImage(), checkedRow);

    // Disabled by its action: the picture is drawn greyed, never in its own colour.
    act.SetEnabled(false);
    act.SetImageIndex(0);
    Menu.Popup(10, 10);
    go = Row(Menu.OpenMenu(), QStringLiteral("Go"));
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(go->isEnabled());
    EXPECT_EQ(IconCentre(go), 0xFF0000u);
    EXPECT_NE(IconCentre(go, QIcon::Disabled), 0xFF0000u);
    EXPECT_FALSE(RowShows(Menu.OpenMenu(), go, 0xFF0000));
}

TEST_F(MenuImagesTest, BitmapShowsWhenTheListGivesNoImage) {
    // Lime square on a fuchsia ground: the bottom-left colour is see-through.
    auto bmp = WhiteBitmap(16, 16);
    bmp->Canvas()->Brush()->SetColor(clFuchsia);
    bmp->Canvas()->FillRect(TRect{0, 0, 16, 16});
    bmp->Canvas()->Brush()->SetColor(clLime);
    bmp->Canvas()->FillRect(TRect{4, 4, 12, 12});
    TMenuItem *own = AddItem(Menu.Items(), QStringLiteral("Own"));
    own->SetBitmap(bmp.get());
    TMenuItem *listed = AddItem(Menu.Items(), QStringLiteral("Listed"), 2);
    listed->SetBitmap(bmp.get());
    EXPECT_TRUE(own->HasBitmap());

    Menu.Popup(10, 10);
    QMenu *m = Menu.OpenMenu();
    QAction *a = Row(m, QStringLiteral("Own"));
    ASSERT_NE(a, nullptr);
    const QImage pic = a->icon().pixmap(QSize(16, 16)).toImage();
    EXPECT_EQ(pic.pixel(8, 8) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(qAlpha(pic.pixel(1, 1)), 0);
    // The image list wins over the item's own bitmap.
    EXPECT_EQ(IconCentre(Row(m, QStringLiteral("Listed"))), 0x0000FFu);

    // Clearing the bitmap takes the picture away.
    own->SetBitmap(nullptr);
    EXPECT_FALSE(own->HasBitmap());
    Menu.Popup(10, 10);
    EXPECT_TRUE(Row(Menu.OpenMenu(), QStringLiteral("Own"))->icon().isNull());
}

} // namespace
