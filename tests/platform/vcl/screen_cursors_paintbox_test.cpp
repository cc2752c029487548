// The screen's cursor pictures and input-method list, and the paint box.
#include "gfx_util.h"
#include "platform/classes/Colors.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Forms.h"

#include <QCursor>
#include <QPixmap>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A null graphic gives a null image, so callers can test isNull() instead of the pointer. The
// fixed ARGB32 format lets the tests mask pixels and compare raw bytes whatever format the graphic
// itself uses.
QImage ImageOf(TGraphic *G) { return G ? G->ToImage().convertToFormat(QImage::Format_ARGB32) : QImage(); }

// Counts every pixel with an alpha above zero, so a faint edge pixel weighs as much as a solid
// one.
Integer OpaquePixels(const QImage &Img) {
    Integer n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            n += qAlpha(Img.pixel(x, y)) > 0;
    return n;
}

TEST(ScreenCursorImages, EveryBuiltInCursorHasItsOwnPicture) {
    gfxtest::EnsureApp();
    QStringList names;
    GetCursorValues([&names](const QString &Name) { names << Name; });
    // Keeps the loop below from passing on an empty or nearly empty list of names.
    ASSERT_GT(names.size(), 20);
    QSet<QByteArray> seen;
    for (const QString &name : names) {
        Integer c = 0;
        ASSERT_TRUE(IdentToCursor(name, c)) << name.toStdString();
        TGraphic *g = Screen->CursorImage(TCursor(c));
        if (c == crNone) {
            EXPECT_EQ(g, nullptr); // the invisible cursor has nothing to show
            continue;
        }
        ASSERT_NE(g, nullptr) << name.toStdString();
        EXPECT_EQ(g->Width(), 32) << name.toStdString();
        EXPECT_EQ(g->Height(), 32) << name.toStdString();
        const QImage img = ImageOf(g);
        const Integer ink = OpaquePixels(img);
        // Something is drawn, and the ground stays transparent.
        EXPECT_GT(ink, 15) << name.toStdString();
        // Fewer than 512 of the 1024 pixels may be drawn; a picture with a filled ground would
        // exceed that.
        EXPECT_LT(ink, 32 * 32 / 2) << name.toStdString();
        // Asked again, the same picture.
        EXPECT_EQ(Screen->CursorImage(TCursor(c)), g);
        // QByteArray copies the pixels, so the set does not depend on img once the pass ends. Two
        // equal pictures would fall together in the set and leave it smaller than the number of
        // names.
        if (c != crDefault)
            seen.insert(QByteArray(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes())));
    }
    // crDefault draws as the arrow; apart from it (and the invisible one) no two cursors look alike.
    EXPECT_EQ(seen.size(), names.size() - 2);
    EXPECT_EQ(Screen->CursorImage(TCursor(17)), nullptr); // a number nobody registered
}

TEST(ScreenCursorImages, RegisteredCursorShowsItsPixmapAndReplacingItRenewsThePicture) {
    gfxtest::EnsureApp();
    constexpr TCursor custom = 7;
    QPixmap red(32, 32);
    red.fill(Qt::red);
    Screen->SetCursors(custom, QCursor(red));
    const QImage first = ImageOf(Screen->CursorImage(custom));
    ASSERT_FALSE(first.isNull());
    // The mask drops the alpha byte, so only red, green and blue are compared.
    EXPECT_EQ(first.pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    QPixmap blue(32, 32);
    blue.fill(Qt::blue);
    Screen->SetCursors(custom, QCursor(blue));
    // The picture is fetched again after the second SetCursors; one kept from the red cursor would
    // still be red here.
    EXPECT_EQ(ImageOf(Screen->CursorImage(custom)).pixel(5, 5) & 0xFFFFFF, 0x0000FFu);
    // A shape cursor has no pixmap: no picture.
    Screen->SetCursors(8, QCursor(Qt::CrossCursor));
    EXPECT_EQ(Screen->CursorImage(8), nullptr);
}

TEST(ScreenInputMethods, ListIsEmptyAndStable) {
    gfxtest::EnsureApp();
    TStrings *imes = Screen->Imes();
    ASSERT_NE(imes, nullptr);
    EXPECT_EQ(imes->Count(), 0);
    // Compares pointers, not contents: asking twice must not build a second list.
    EXPECT_EQ(Screen->Imes(), imes);
}

TEST(PaintBox, PaintsThroughOnPaintWithItsColourAndStreamsByName) {
    gfxtest::EnsureApp();
    // The class has to be registered before FindClass can find it by its name.
    RegisterExtCtrls2Classes();
    EXPECT_EQ(FindClass(QStringLiteral("TPaintBox")), TPaintBox::ClassInfo());
    auto form = std::make_unique<TForm>(nullptr, 0);
    form->SetBounds(0, 0, 200, 150);
    auto *box = new TPaintBox(form.get());
    // Read before SetBounds, so this is the size a new paint box starts with.
    EXPECT_EQ(box->Width(), 105);
    EXPECT_EQ(box->Height(), 105);
    box->SetParent(form.get());
    box->SetBounds(10, 10, 60, 40);
    box->SetColor(clWhite);
    Integer paints = 0;
    // Starts as a colour the box never has, so a handler that did not run cannot pass for one that
    // saw white.
    TColor brush = clNone;
    box->OnPaint = [&](TObject *Sender) {
        EXPECT_EQ(Sender, box);
        ++paints;
        TCanvas *c = box->Canvas();
        // Read before the handler changes the brush: the box's own colour must already be in the
        // canvas when OnPaint is called.
        brush = c->Brush()->Color();
        c->FillRect(TRect{0, 0, box->Width(), box->Height()});
        c->Brush()->SetColor(clRed);
        c->FillRect(TRect{5, 5, 15, 15});
    };
    form->Show();
    const QImage img = form->Handle()->grab().toImage();
    EXPECT_GT(paints, 0);
    EXPECT_EQ(brush, clWhite);
    // The grab is in form coordinates and the box starts at 10, 10. Point 8, 8 of the box lies in
    // the red square from 5 to 15, point 30, 30 only in the white fill.
    EXPECT_EQ(img.pixel(10 + 8, 10 + 8) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(10 + 30, 10 + 30) & 0xFFFFFF, 0xFFFFFFu);
    // The painting is the handler's: outside the box the form shows.
    EXPECT_NE(img.pixel(100, 100) & 0xFFFFFF, 0xFF0000u);
}

} // namespace
