// Image lists: splitting wide bitmaps, masks from a colour or a mask bitmap, drawing styles, editing and streaming.
#include "gfx_util.h"

#include "platform/classes/ObjectText.h"
#include "platform/classes/Streams.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Jpeg.h"

#include <gtest/gtest.h>

using namespace gfxtest;

namespace {

class ImageListTest : public ::testing::Test {
protected:
    // Runs before each test body, so bitmaps and canvases are first touched after EnsureApp.
    void SetUp() override { EnsureApp(); }
};

// Count images of 16 x 16 side by side, image k filled with Colors[k] on a fuchsia background with a 4 x 4 hole.
std::unique_ptr<TBitmap> Strip(const std::vector<TColor> &Colors) {
    // One 16-pixel cell per colour in a single row: three colours give a bitmap of 48 x 16.
    auto b = WhiteBitmap(16 * int(Colors.size()), 16);
    TCanvas *c = b->Canvas();
    for (size_t k = 0; k < Colors.size(); ++k) {
        const int x = 16 * int(k);
        c->Brush()->SetColor(clFuchsia);
        c->FillRect(TRect{x, 0, x + 16, 16});
        c->Brush()->SetColor(Colors[k]);
        // The square covers pixels 4 to 11 of its cell in both directions. Tests therefore sample
        // (0, 0) for the background, and (6, 6) or (8, 8) for the image colour.
        c->FillRect(TRect{x + 4, 4, x + 12, 12});
    }
    return b;
}

TEST_F(ImageListTest, AddMaskedSplitsAWideBitmapAndMasksTheColour) {
    TImageList list;
    EXPECT_EQ(list.Width(), 16);
    EXPECT_EQ(list.Height(), 16);
    auto strip = Strip({clRed, clLime, clBlue});
    // The 48-pixel width divides into three images of 16. The result is the index of the first
    // image added, so an empty list gives 0 and the second call, with three already present, gives
    // 3.
    EXPECT_EQ(list.AddMasked(strip.get(), clFuchsia), 0);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.AddMasked(strip.get(), clFuchsia), 3);
    EXPECT_EQ(list.Count(), 6);
    const QImage second = list.Image(1);
    EXPECT_EQ(qAlpha(second.pixel(0, 0)), 0);
    // QImage pixels read as alpha, red, green, blue, so this value is fully opaque lime.
    EXPECT_EQ(second.pixel(6, 6), 0xFF00FF00u);
    // Narrower than one image: nothing added.
    auto narrow = WhiteBitmap(10, 16);
    EXPECT_EQ(list.AddMasked(narrow.get(), clWhite), -1);
    EXPECT_EQ(list.Count(), 6);
}

TEST_F(ImageListTest, AddWithAMaskBitmapWhiteIsTransparent) {
    TImageList list;
    auto img = Strip({clRed});
    auto mask = WhiteBitmap(16, 16);
    mask->Canvas()->Brush()->SetColor(clBlack);
    // Black covers columns 0 to 7 of the mask and the rest stays white. The sampled points (2, 2)
    // and (12, 2) both lie in the fuchsia border, so the mask alone makes them differ; Add treats
    // no colour as transparent.
    mask->Canvas()->FillRect(TRect{0, 0, 8, 16});
    EXPECT_EQ(list.Add(img.get(), mask.get()), 0);
    EXPECT_EQ(qAlpha(list.Image(0).pixel(2, 2)), 255); // black mask: shown
    EXPECT_EQ(qAlpha(list.Image(0).pixel(12, 2)), 0);  // white mask: transparent
    EXPECT_EQ(list.Add(img.get(), nullptr), 1);
    EXPECT_EQ(qAlpha(list.Image(1).pixel(12, 2)), 255); // no mask: opaque
}

TEST_F(ImageListTest, DrawShowsTheBackgroundThroughTheMaskAndHonoursBkColor) {
    TImageList list;
    auto strip = Strip({clRed});
    list.AddMasked(strip.get(), clFuchsia);
    auto dest = WhiteBitmap(40, 20);
    // Drawn at (2, 2), so destination pixel (3, 3) is image pixel (1, 1) in the masked border, and
    // (8, 8) is (6, 6) inside the red square.
    list.Draw(dest->Canvas(), 2, 2, 0);
    EXPECT_EQ(dest->Canvas()->Pixels(3, 3), clWhite);
    EXPECT_EQ(dest->Canvas()->Pixels(8, 8), clRed);
    list.SetBkColor(clYellow);
    list.Draw(dest->Canvas(), 20, 2, 0);
    EXPECT_EQ(dest->Canvas()->Pixels(21, 3), clYellow);
    list.Draw(dest->Canvas(), 20, 2, 0, dsTransparent, itImage);
    EXPECT_EQ(dest->Canvas()->Pixels(21, 3), clYellow); // transparent: what was there stays
    // Out of range draws nothing.
    const QImage before = dest->Image().copy();
    list.Draw(dest->Canvas(), 0, 0, 5);
    EXPECT_EQ(dest->Image(), before);
}

TEST_F(ImageListTest, DisabledImagesAreEmbossedInShadowAndHighlight) {
    TImageList list;
    auto strip = Strip({clRed});
    list.AddMasked(strip.get(), clFuchsia);
    auto dest = WhiteBitmap(20, 20);
    dest->Canvas()->Brush()->SetColor(clBtnFace);
    dest->Canvas()->FillRect(TRect{0, 0, 20, 20});
    // The last argument asks for the disabled look. The shape covers 4 to 11 and its highlight
    // copy 5 to 12, so (12, 12) belongs to the highlight alone, while at (6, 6), where both
    // overlap, the shadow must win. Pixel (2, 2) is in neither.
    list.Draw(dest->Canvas(), 0, 0, 0, false);
    EXPECT_EQ(dest->Canvas()->Pixels(6, 6), TColor(0x808080)); // shadow
    EXPECT_EQ(dest->Canvas()->Pixels(12, 12), clWhite);        // highlight, one pixel down-right
    EXPECT_EQ(dest->Canvas()->Pixels(2, 2), TColor(0xC0C0C0)); // transparent
}

TEST_F(ImageListTest, EditingOperationsAndChangeNotices) {
    TImageList list;
    int changes = 0;
    // Set before the first edit, so that adding three images in one call can be seen to give a
    // single notice.
    list.OnChange = [&](TObject *) { ++changes; };
    auto strip = Strip({clRed, clLime, clBlue});
    list.AddMasked(strip.get(), clFuchsia);
    EXPECT_EQ(changes, 1);
    // Drops the alpha byte, leaving red, green and blue for the comparisons.
    auto colourAt = [&](int i) { return list.Image(i).pixel(8, 8) & 0xFFFFFF; };
    // The order is traced from here: red, lime, blue becomes lime, blue, red. Delete(1) leaves
    // lime, red; the insert gives yellow, lime, red; the replacement gives yellow, yellow, red.
    // That is why GetBitmap(2) below finds red.
    list.Move(0, 2);
    EXPECT_EQ(colourAt(0), 0x00FF00u);
    EXPECT_EQ(colourAt(2), 0xFF0000u);
    list.Delete(1);
    EXPECT_EQ(list.Count(), 2);
    auto yellow = Strip({clYellow});
    list.InsertMasked(0, yellow.get(), clFuchsia);
    EXPECT_EQ(colourAt(0), 0xFFFF00u);
    list.ReplaceMasked(1, yellow.get(), clFuchsia);
    EXPECT_EQ(colourAt(1), 0xFFFF00u);
    EXPECT_THROW(list.Delete(7), EInvalidOperation);
    EXPECT_THROW(list.Move(0, 9), EInvalidOperation);
    TBitmap out;
    list.GetBitmap(2, &out);
    EXPECT_EQ(out.Width(), 16);
    EXPECT_EQ(out.Canvas()->Pixels(8, 8), clRed);
    EXPECT_EQ(out.Canvas()->Pixels(0, 0), clWhite); // transparent over a new (white) bitmap
    changes = 0;
    // Notices are held back between the two calls: clearing and refilling count nothing until
    // EndUpdate, which then reports both edits once.
    list.BeginUpdate();
    list.Clear();
    list.AddMasked(strip.get(), clFuchsia);
    EXPECT_EQ(changes, 0);
    list.EndUpdate();
    EXPECT_EQ(changes, 1);
    // A new size empties the list.
    list.SetWidth(24);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ImageListTest, BitmapPropertyRoundTripsThroughTheComponentStream) {
    TImageList list;
    list.SetName(QStringLiteral("ImageList1"));
    auto strip = Strip({clRed, clLime, clBlue, clNavy, clOlive});
    list.AddMasked(strip.get(), clFuchsia);
    TMemoryStream s;
    s.WriteComponent(&list);
    const QString text = ObjectBinaryToText(s.Bytes());
    EXPECT_TRUE(text.contains(QStringLiteral("Bitmap = {"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("494C0101"))) << text.toStdString(); // "IL", version 1.1
    TImageList back;
    // Going through text and back tests both converters as well as the list's own reading and
    // writing.
    TMemoryStream in(ObjectTextToBinary(text));
    in.ReadComponent(&back);
    ASSERT_EQ(back.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(back.Image(i).pixel(8, 8), list.Image(i).pixel(8, 8)) << i;
        EXPECT_EQ(qAlpha(back.Image(i).pixel(0, 0)), 0) << i;
    }
    // An empty list writes no bitmap.
    TImageList empty;
    TMemoryStream e;
    e.WriteComponent(&empty);
    EXPECT_FALSE(ObjectBinaryToText(e.Bytes()).contains(QStringLiteral("Bitmap")));
}

TEST_F(ImageListTest, MalformedBitmapDataRaises) {
    TImageList list;
    TMemoryStream s(QByteArray("XX\x01\x01"));
    EXPECT_ANY_THROW(list.ReadData(&s));
    // Starts with the same four signature bytes as a well-formed list, unlike the stream above, so
    // reading can get as far as the bitmap. That bitmap claims 0x7FFFFFFF bytes and ends right
    // after the size field.
    QByteArray head = QByteArray::fromHex("494c0101"
                                          "0100"
                                          "0400"
                                          "0400"
                                          "1000"
                                          "1000"
                                          "ffffffff"
                                          "0100"
                                          "ffffffffffffffff");
    TMemoryStream t(head + QByteArray("BM\xff\xff\xff\x7f"));
    EXPECT_ANY_THROW(list.ReadData(&t));
    // Neither failed read may leave images behind.
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ImageListTest, RegisteredForStreams) {
    RegisterImgListClasses();
    // A repeated registration has to be harmless.
    RegisterImgListClasses();
    RegisterGraphicsClasses();
    EXPECT_EQ(GetClass(QStringLiteral("TImageList")), TImageList::ClassInfo());
    // The lower-case name must find the class too, as lookup ignores case.
    EXPECT_EQ(GetClass(QStringLiteral("tbitmap")), TBitmap::ClassInfo());
    EXPECT_EQ(GetClass(QStringLiteral("TJPEGImage")), TJPEGImage::ClassInfo());
}

} // namespace
