// Pictures: bitmap and JPEG files written by the test and read back, exact byte round trips, malformed files, the
// picture registry and its "Data" property in the component stream.
#include "gfx_util.h"

#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"
#include "platform/classes/Streams.h"
#include "platform/vcl/Jpeg.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace gfxtest;

namespace {

// A minimal component with a picture property, used to send a picture through the component
// stream. It owns its TPicture for its whole life, and the setter assigns into that object instead
// of taking over the caller's pointer.
class TPicHolder : public TComponent {
    QV_OBJECT(TPicHolder, TComponent)
public:
    explicit TPicHolder(TComponent *AOwner = nullptr) : TComponent(AOwner), FPicture(std::make_unique<TPicture>()) {}
    TPicture *Picture() const { return FPicture.get(); }
    void SetPicture(TPicture *Value) { FPicture->Assign(Value); }

private:
    std::unique_ptr<TPicture> FPicture;
};

} // namespace

QV_PUBLISHED(TPicHolder) {
    // The name given here becomes the prefix of "Picture.Data" in the text form. Reading the
    // property goes through the getter and writing through the setter.
    P.Object("Picture", &TPicHolder::Picture, &TPicHolder::SetPicture);
}

namespace {

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        // A fatal failure here makes the test framework skip the test body, so no test goes on
        // without a usable directory.
        ASSERT_TRUE(Dir.isValid());
    }
    QString File(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
    // Reads a file raw, as the counterpart of Saved, so that what a graphic writes can be compared
    // with the file byte for byte.
    static QByteArray Bytes(const QString &Path) {
        QFile f(Path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Collects in memory what the graphic would write to a file.
    static QByteArray Saved(TGraphic *G) {
        TMemoryStream s;
        G->SaveToStream(&s);
        return s.Bytes();
    }
    // Belongs to the fixture object, so each test gets its own directory, which is removed with
    // its files when the test ends.
    QTemporaryDir Dir;
};

// A 7 x 5 picture in four colours (two for the monochrome case); odd width exercises row padding.
std::unique_ptr<TBitmap> Sample(bool TwoColours) {
    // Bitmap rows are padded to four bytes: seven pixels at 24 bits take 21 bytes and are stored
    // as 24, and at 1 bit they take one byte and are stored as four.
    auto b = WhiteBitmap(7, 5);
    TCanvas *c = b->Canvas();
    c->Brush()->SetColor(clBlack);
    c->FillRect(TRect{0, 0, 3, 2});
    if (!TwoColours) {
        c->Brush()->SetColor(clRed);
        // Red fills the lower right, columns 3 to 6 of rows 2 to 4, and one blue pixel marks the
        // top right corner. The lack of symmetry makes a flipped or shifted result show up.
        c->FillRect(TRect{3, 2, 7, 5});
        c->SetPixels(6, 0, clBlue);
    }
    return b;
}

TEST_F(PictureTest, BitmapFilesRoundTripInEveryPixelFormat) {
    for (TPixelFormat fmt : {pf1bit, pf4bit, pf8bit, pf15bit, pf24bit, pf32bit}) {
        // The 1-bit format can hold two colours, so it gets the black and white sample and loses
        // nothing in the conversion.
        auto b = Sample(fmt == pf1bit);
        b->SetPixelFormat(fmt);
        const QString path = File("sample.bmp");
        b->SaveToFile(path);
        TBitmap back;
        back.LoadFromFile(path);
        EXPECT_EQ(back.PixelFormat(), fmt) << int(fmt);
        ASSERT_EQ(back.Width(), 7);
        ASSERT_EQ(back.Height(), 5);
        // The comparison is with b after its change of format, so any rounding of colours by that
        // conversion is already in both images.
        EXPECT_EQ(back.Image(), b->Image()) << int(fmt);
        // Unchanged, the bytes go back out exactly as read.
        EXPECT_EQ(Saved(&back), Bytes(path)) << int(fmt);
    }
}

TEST_F(PictureTest, DrawingOnALoadedBitmapWritesItAnew) {
    auto b = Sample(false);
    b->SaveToFile(File("a.bmp"));
    TBitmap back;
    back.LoadFromFile(File("a.bmp"));
    // The pixel was white before, so this is a real change. The bytes kept from loading no longer
    // describe the picture, and saving has to encode it again.
    back.Canvas()->SetPixels(0, 4, clLime);
    const QByteArray again = Saved(&back);
    EXPECT_NE(again, Bytes(File("a.bmp")));
    TBitmap third;
    TMemoryStream s(again);
    // Reading the new bytes back shows that they are a valid bitmap holding the edit, not merely
    // different from the file.
    third.LoadFromStream(&s);
    EXPECT_EQ(third.Canvas()->Pixels(0, 4), clLime);
}

// Sizing one side at a time, as form code does: the first call leaves no pixels but keeps its side.
TEST_F(PictureTest, BitmapSizedOneSideAtATime) {
    TBitmap b;
    b.SetWidth(400);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 400);
    b.SetHeight(250);
    EXPECT_FALSE(b.Empty());
    EXPECT_EQ(b.Image().size(), QSize(400, 250));
    // A height of zero drops the pixels but keeps the width of 400. Assign must carry that
    // remembered width over, so giving the copy a height of 10 yields 400 x 10.
    b.SetHeight(0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 400);
    TBitmap copy;
    copy.Assign(&b);
    copy.SetHeight(10);
    EXPECT_EQ(copy.Image().size(), QSize(400, 10));
}

TEST_F(PictureTest, RunLengthEncodedBitmapsAreDecoded) {
    // 4 x 2, 8 bits, RLE8: bottom row "3 x index 1, 1 x index 0", top row absolute run 0,1,0,1.
    QByteArray rle = QByteArray::fromHex("0301"
                                         "0100"
                                         "0000"
                                         "0004"
                                         "00010001"
                                         "0001");
    QByteArray bmp;
    // Bitmap headers are little-endian, so the lowest byte is appended first, whatever the byte
    // order of the machine.
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](quint16 v) {
        bmp.append(char(v & 0xFF));
        bmp.append(char(v >> 8));
    };
    // Pixels start after the 14-byte file header, the 40-byte info header and two palette entries
    // of four bytes, at offset 62. With 14 bytes of run data the file size is 76.
    const quint32 off = 14 + 40 + 8;
    bmp.append("BM");
    u32(off + quint32(rle.size()));
    u32(0);
    u32(off);
    u32(40);
    u32(4);
    u32(2);
    u16(1);
    u16(8);
    u32(1); // BI_RLE8
    u32(quint32(rle.size()));
    u32(0);
    u32(0);
    // Number of palette entries. Without it a reader would expect 256 entries at 8 bits and take
    // pixel data for colours.
    u32(2);
    u32(0);
    // Entries are stored blue, green, red, reserved, so the second one is red.
    bmp.append(QByteArray::fromHex("00000000"
                                   "0000ff00")); // black, red
    bmp.append(rle);
    TBitmap b;
    TMemoryStream s(bmp);
    b.LoadFromStream(&s);
    ASSERT_EQ(b.Width(), 4);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
    // A positive height means the file starts with the bottom row, so the first run lands in y = 1
    // as red, red, red, black, and the literal run in y = 0 as black, red, black, red.
    EXPECT_EQ(b.Canvas()->Pixels(0, 1), clRed);
    EXPECT_EQ(b.Canvas()->Pixels(2, 1), clRed);
    EXPECT_EQ(b.Canvas()->Pixels(3, 1), clBlack);
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clBlack);
    EXPECT_EQ(b.Canvas()->Pixels(1, 0), clRed);
}

// A bitmap file from its parts: header fields, colour table or masks, pixel bytes.
QByteArray MakeBmp(int W, int H, int Bits, int Compression, const QByteArray &Table, const QByteArray &Pixels) {
    QByteArray b;
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](quint16 v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    const quint32 off = 14 + 40 + quint32(Table.size());
    b.append("BM");
    u32(off + quint32(Pixels.size()));
    u32(0);
    u32(off);
    u32(40);
    u32(quint32(W));
    // The cast keeps the two's complement bits, so a height of -2 is written as 0xFFFFFFFE.
    u32(quint32(H));
    u16(1);
    u16(quint16(Bits));
    u32(quint32(Compression));
    u32(quint32(Pixels.size()));
    u32(0);
    u32(0);
    // Counts palette entries: the 12-byte table of the RLE4 case gives 3. Above 8 bits the table
    // holds masks, not colours, so the count is 0.
    u32(Bits <= 8 ? quint32(Table.size() / 4) : 0);
    u32(0);
    b.append(Table);
    b.append(Pixels);
    return b;
}

TEST_F(PictureTest, DecoderHandlesTopDownBitfieldsAndRle4) {
    // Expected corner colours for each file; with a single row the bottom left is the top left
    // pixel. In the top-down case, two pixels of three bytes are padded to eight per row. In the
    // 5-6-5 case, 00 F8 reads as 0xF800, all red bits, and E0 07 as 0x07E0, all green bits. In the
    // RLE4 case, 04 12 expands to indices 1, 2, 1, 2, so the last pixel is lime.
    struct Case {
        const char *Name;
        QByteArray File;
        TPixelFormat Format;
        TColor TopLeft, TopRight, BottomLeft;
    } cases[] = {
        // 2 x 2, 24 bits, top-down (negative height): first row in the file is the top row.
        {"top-down",
         MakeBmp(2, -2, 24, 0, {},
                 QByteArray::fromHex("0000ff00ff000000"
                                     "ff0000ffffff0000")),
         pf24bit, clRed, clLime, clBlue},
        // 2 x 1, 16 bits 5-6-5 through bit fields.
        {"565", MakeBmp(2, 1, 16, 3, QByteArray::fromHex("00f80000e00700001f000000"), QByteArray::fromHex("00f8e007")),
         pf16bit, clRed, clLime, clRed},
        // 4 x 1, RLE4: a run of 4 alternating indices 1 and 2, end of bitmap.
        {"rle4",
         MakeBmp(4, 1, 4, 2,
                 QByteArray::fromHex("00000000"
                                     "0000ff00"
                                     "00ff0000"),
                 QByteArray::fromHex("04120001")),
         pf4bit, clRed, clLime, clRed},
    };
    for (const Case &k : cases) {
        TBitmap b;
        // The bytes go in through a stream, so the decoder is tried without a file or extension.
        TMemoryStream s(k.File);
        b.LoadFromStream(&s);
        EXPECT_EQ(b.PixelFormat(), k.Format) << k.Name;
        EXPECT_EQ(b.Canvas()->Pixels(0, 0), k.TopLeft) << k.Name;
        EXPECT_EQ(b.Canvas()->Pixels(b.Width() - 1, 0), k.TopRight) << k.Name;
        EXPECT_EQ(b.Canvas()->Pixels(0, b.Height() - 1), k.BottomLeft) << k.Name;
    }
}

TEST_F(PictureTest, MalformedBitmapsRaiseInvalidGraphic) {
    auto b = Sample(false);
    TMemoryStream good;
    b->SaveToStream(&good);
    const QByteArray data = good.Bytes();
    QByteArray huge = data;
    // Bytes 18 to 21 hold the width in little-endian order, so these four make it 0x00FFFFFF, over
    // 16 million pixels per row, while the pixel data stays that of a width of 7.
    huge[18] = char(0xFF); // width 0x7FFF... rows that cannot be there
    huge[19] = char(0xFF);
    huge[20] = char(0xFF);
    huge[21] = char(0x00);
    // Covers a cut inside the 14-byte file header, a later cut at 60 bytes, a right signature
    // followed by nonsense, the impossible width, and the signature of another format.
    const QByteArray cases[] = {data.left(10), data.left(60), QByteArray("BMxxxxxxxxxxxxxxxxxxxxxxxxxxxx"), huge,
                                QByteArray("GIF89a")};
    for (const QByteArray &bad : cases) {
        TBitmap t;
        TMemoryStream s(bad);
        try {
            t.LoadFromStream(&s);
            // Reached when the load returns normally. The failure is recorded without leaving the
            // loop, so the remaining inputs are still tried.
            ADD_FAILURE() << "no error for " << bad.size() << " bytes";
        } catch (const EInvalidGraphic &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Bitmap image is not valid"));
        }
        // A failed load must not leave a half-read picture in the bitmap.
        EXPECT_TRUE(t.Empty());
    }
}

TEST_F(PictureTest, TransparentBitmapLeavesTheBottomLeftColourOut) {
    auto b = WhiteBitmap(4, 4);
    b->Canvas()->SetPixels(1, 1, clBlue);
    b->SetTransparent(true);
    EXPECT_EQ(b->TransparentMode(), tmAuto);
    // In automatic mode the colour comes from the bottom left pixel, here (0, 3), which is still
    // white.
    EXPECT_EQ(b->TransparentColor(), clWhite);
    auto dest = WhiteBitmap(4, 4);
    dest->Canvas()->Brush()->SetColor(clRed);
    dest->Canvas()->FillRect(TRect{0, 0, 4, 4});
    // White is left out, so the red below survives at (0, 0), and the blue pixel is copied.
    dest->Canvas()->Draw(0, 0, b.get());
    EXPECT_EQ(dest->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(dest->Canvas()->Pixels(1, 1), clBlue);
    // Setting a colour also switches the mode to fixed. In the second draw blue is skipped, so (1,
    // 1) keeps the blue of the first draw, and white now covers the red.
    b->SetTransparentColor(clBlue);
    EXPECT_EQ(b->TransparentMode(), tmFixed);
    dest->Canvas()->Draw(0, 0, b.get());
    EXPECT_EQ(dest->Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(dest->Canvas()->Pixels(1, 1), clBlue); // left as it was
}

TEST_F(PictureTest, NamedBitmapResources) {
    // The image comes from a function registered under a name. The class holds the registration,
    // not a bitmap object, so b below can load it. The lookup uses lower case to show that case
    // does not matter.
    TBitmap::RegisterResource(QStringLiteral("TESTARROW"), [] {
        QImage img(5, 5, QImage::Format_RGB32);
        img.fill(Qt::black);
        return img;
    });
    TBitmap b;
    b.LoadFromResourceName(QStringLiteral("testarrow"));
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Canvas()->Pixels(2, 2), clBlack);
    try {
        b.LoadFromResourceName(QStringLiteral("NOSUCH"));
        ADD_FAILURE();
    } catch (const EResNotFound &e) {
        // The message repeats the name that was asked for.
        EXPECT_EQ(e.Message(), QStringLiteral("Resource NOSUCH not found"));
    }
}

TEST_F(PictureTest, JpegEncodesDecodesAndKeepsItsBytes) {
    auto b = WhiteBitmap(32, 16);
    b->Canvas()->Brush()->SetColor(clRed);
    b->Canvas()->FillRect(TRect{0, 0, 16, 16});
    TJPEGImage j;
    j.Assign(b.get());
    // Set before saving, as the quality takes effect when the bitmap is encoded.
    j.SetCompressionQuality(95);
    EXPECT_EQ(j.Width(), 32);
    const QString path = File("pic.jpg");
    j.SaveToFile(path);
    const QByteArray file = Bytes(path);
    ASSERT_GT(file.size(), 100);
    // FF D8 is the marker that starts a JPEG file.
    EXPECT_EQ(uchar(file[0]), 0xFF);
    EXPECT_EQ(uchar(file[1]), 0xD8);

    TPicture pic;
    pic.LoadFromFile(path);
    // The picture chose the class from the .jpg extension; the cast confirms it and gives access
    // to the JPEG's own methods.
    auto *loaded = dynamic_cast<TJPEGImage *>(pic.Graphic());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(pic.Width(), 32);
    EXPECT_EQ(pic.Height(), 16);
    const QImage img = loaded->ToImage();
    // Both points lie well away from the edge at x = 16, where compression blends the colours. As
    // the format is lossy, the checks below allow a range instead of exact values.
    const QRgb red = img.pixel(4, 8), white = img.pixel(28, 8);
    EXPECT_GT(qRed(red), 230);
    EXPECT_LT(qGreen(red), 30);
    EXPECT_GT(qGreen(white), 230);
    // Loading keeps the compressed bytes, and saving writes them out unchanged. Encoding again
    // would lose quality with each save.
    EXPECT_EQ(Saved(loaded), file);
    loaded->SetGrayscale(true);
    const QRgb grey = loaded->ToImage().pixel(4, 8);
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
    EXPECT_EQ(Saved(loaded), file); // grey display, same data

    // A bitmap drawn from the JPEG.
    auto dest = WhiteBitmap(32, 16);
    dest->Canvas()->Draw(0, 0, loaded);
    // Grey display is still on, so the red half is drawn as grey and its red channel falls from
    // above 230 to below 200.
    EXPECT_LT(qRed(dest->Image().pixel(4, 8)), 200);
}

TEST_F(PictureTest, MalformedJpegRaisesAJpegError) {
    // The second input starts like a real JPEG, but its first segment announces 16 bytes and the
    // data ends after 8.
    const QByteArray cases[] = {QByteArray("not a jpeg"), QByteArray::fromHex("ffd8ffe000104a4649460001")};
    for (const QByteArray &bad : cases) {
        TJPEGImage j;
        TMemoryStream s(bad);
        try {
            j.LoadFromStream(&s);
            // Decoding is asked for as well, so the error may come either while loading or when
            // the pixels are first needed.
            j.ToImage();
            ADD_FAILURE() << bad.toHex().constData();
        } catch (const EInvalidGraphic &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("JPEG error #"))) << e.Message().toStdString();
        }
    }
}

TEST_F(PictureTest, PictureRegistryByExtension) {
    EXPECT_EQ(TPicture::FileFormatClass(QStringLiteral("BMP")), TBitmap::ClassInfo());
    // The extension is accepted with or without its dot, and in either case. One with no
    // registered class gives null, as png does below.
    EXPECT_EQ(TPicture::FileFormatClass(QStringLiteral(".jpeg")), TJPEGImage::ClassInfo());
    EXPECT_EQ(TPicture::FileFormatClass(QStringLiteral("ico")), TIcon::ClassInfo());
    EXPECT_EQ(TPicture::FileFormatClass(QStringLiteral("emf")), TMetafile::ClassInfo());
    EXPECT_EQ(TPicture::FileFormatClass(QStringLiteral("png")), nullptr);
    EXPECT_TRUE(TPicture::GraphicFilter(TBitmap::ClassInfo()).contains(QStringLiteral("Bitmaps (*.bmp)|*.bmp")));
    TPicture pic;
    try {
        // No such file was written, yet the error expected is about the extension, so that has to
        // be checked before the file is opened.
        pic.LoadFromFile(File("x.png"));
        ADD_FAILURE();
    } catch (const EInvalidGraphic &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unknown picture file extension (.png)"));
    }
    // Bitmap replaces another graphic with an empty bitmap.
    TIcon icon;
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    icon.SetImage(img);
    pic.SetGraphic(&icon);
    // Checked before Bitmap() is called, because that call throws the icon away.
    ASSERT_NE(dynamic_cast<TIcon *>(pic.Graphic()), nullptr);
    EXPECT_TRUE(pic.Bitmap()->Empty());
    int changes = 0;
    pic.OnChange = [&](TObject *) { ++changes; };
    // The bitmap now belongs to the picture, and its changes have to reach the picture's OnChange.
    // The number of notices is left open; at least one must arrive.
    pic.Bitmap()->SetSize(3, 3);
    EXPECT_GT(changes, 0);
}

TEST_F(PictureTest, IconRoundTripKeepsAlphaAndBytes) {
    QImage img(16, 16, QImage::Format_ARGB32);
    // Fully transparent except for an opaque blue diagonal, so (3, 3) must come back blue and its
    // neighbour (3, 4) with zero alpha.
    img.fill(Qt::transparent);
    for (int i = 0; i < 16; ++i)
        img.setPixel(i, i, 0xFF0000FFu);
    TIcon icon;
    icon.SetImage(img);
    icon.SaveToFile(File("i.ico"));
    TIcon back;
    back.LoadFromFile(File("i.ico"));
    EXPECT_EQ(back.Width(), 16);
    EXPECT_EQ(back.ToImage().pixel(3, 3), 0xFF0000FFu);
    EXPECT_EQ(qAlpha(back.ToImage().pixel(3, 4)), 0);
    EXPECT_EQ(Saved(&back), Bytes(File("i.ico")));
}

TEST_F(PictureTest, MetafileIsKeptAsData) {
    // The smallest metafile that serves here: one header record of 88 bytes, zero apart from the
    // fields set below.
    QByteArray emf(88, '\0');
    auto put = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            emf[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put(0, 1);  // EMR_HEADER
    put(4, 88); // record size
    put(8, 0);  // bounds
    put(12, 0);
    put(16, 99);
    put(20, 49);
    put(40, 0x464D4520); // " EMF"
    TMetafile m;
    TMemoryStream s(emf);
    m.LoadFromStream(&s);
    // The bounds include their last pixel, so 0 to 99 is a width of 100 and 0 to 49 a height of
    // 50.
    EXPECT_EQ(m.Width(), 100);
    EXPECT_EQ(m.Height(), 50);
    EXPECT_EQ(Saved(&m), emf);
    auto dest = WhiteBitmap(20, 20);
    // The data has a header but no drawing records, and drawing it must still leave a mark on the
    // white bitmap.
    dest->Canvas()->StretchDraw(TRect{0, 0, 20, 20}, &m);
    EXPECT_FALSE(InkBox(dest->Image(), 0xFFFFFF).isEmpty());
}

TEST_F(PictureTest, DataPropertyHoldsTheClassNameThenTheGraphicsBytes) {
    auto b = Sample(false);
    TPicture pic;
    pic.SetGraphic(b.get());
    TMemoryStream data;
    pic.WriteData(&data);
    const QByteArray bytes = data.Bytes();
    ASSERT_GT(bytes.size(), 12);
    // One length byte and seven letters fill bytes 0 to 7. The size of the graphic follows in
    // bytes 8 to 11 and the bitmap file itself starts at 12.
    EXPECT_EQ(bytes.left(8), QByteArray("\x07TBitmap"));
    // Puts the little-endian size together. Going through uchar keeps bytes above 0x7F from being
    // sign-extended and spoiling the upper bits.
    const quint32 size = quint32(uchar(bytes[8])) | quint32(uchar(bytes[9])) << 8 | quint32(uchar(bytes[10])) << 16 |
                         quint32(uchar(bytes[11])) << 24;
    EXPECT_EQ(size, quint32(bytes.size() - 12));
    EXPECT_EQ(bytes.mid(12, 2), QByteArray("BM"));
    TPicture back;
    // Writing left the position at the end, so it has to go back to the start before reading.
    data.SetPosition(0);
    back.ReadData(&data);
    ASSERT_NE(dynamic_cast<TBitmap *>(back.Graphic()), nullptr);
    EXPECT_EQ(static_cast<TBitmap *>(back.Graphic())->Image(), b->Image());
    TMemoryStream again;
    back.WriteData(&again);
    EXPECT_EQ(again.Bytes(), bytes);
    // A graphic class this program does not know is kept as it was.
    QByteArray foreign = QByteArray("\x09TGIFImage") + QByteArray("GIF89a...");
    TMemoryStream fs(foreign);
    TPicture unknown;
    unknown.ReadData(&fs);
    // There is no object to show, but the picture still remembers the data and writes it out
    // below.
    EXPECT_EQ(unknown.Graphic(), nullptr);
    TMemoryStream fout;
    unknown.WriteData(&fout);
    EXPECT_EQ(fout.Bytes(), foreign);
}

TEST_F(PictureTest, PictureDataSurvivesTheComponentStreamAndItsText) {
    TPicHolder holder;
    holder.SetName(QStringLiteral("Holder1"));
    auto b = Sample(false);
    holder.Picture()->SetGraphic(b.get());
    TMemoryStream s;
    s.WriteComponent(&holder);
    const QString text = ObjectBinaryToText(s.Bytes());
    EXPECT_TRUE(text.contains(QStringLiteral("Picture.Data = {"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("07544269746D6170"))) << text.toStdString(); // "\7TBitmap"
    TPicHolder back;
    // The second holder is built from the text alone, so anything the text form loses would be
    // missing from it.
    TMemoryStream in(ObjectTextToBinary(text));
    in.ReadComponent(&back);
    auto *bmp = dynamic_cast<TBitmap *>(back.Picture()->Graphic());
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->Image(), b->Image());
    TMemoryStream again;
    again.WriteComponent(&back);
    // Equal bytes cover the component's name as well as the picture, though back was never given a
    // name here; it comes from the stream.
    EXPECT_EQ(again.Bytes(), s.Bytes());
}

} // namespace
