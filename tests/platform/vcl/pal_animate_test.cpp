// AVI clips the test writes itself: uncompressed and RLE frames decode to the right pixels; broken files are refused;
// the animation control plays, seeks and stops through its frames.
#include "platform/vcl/AviReader.h"
#include "platform/vcl/ComCtrlsAnimate.h"
#include "platform/vcl/Forms.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Writes the low byte first by shifting, so the result doesn't depend on the host's byte order:
// 0x00FF0000 becomes 00 00 FF 00.
void Put32(QByteArray &B, quint32 v) {
    for (int i = 0; i < 4; ++i)
        B.append(char((v >> (8 * i)) & 0xFF));
}
void Put16(QByteArray &B, quint16 v) {
    B.append(char(v & 0xFF));
    B.append(char(v >> 8));
}
// Builds a RIFF chunk: four characters of id, the data size, the data. Odd data gets a padding
// byte that the size doesn't count: 5 bytes of data are stored with size 5 but take 14 bytes with
// the header.
QByteArray Chunk(const char *Id, const QByteArray &Data) {
    QByteArray b(Id, 4);
    Put32(b, quint32(Data.size()));
    b += Data;
    if (Data.size() & 1)
        b.append('\0');
    return b;
}
// A list is a chunk whose data starts with its type, so the stored size is four more than the size
// of the content.
QByteArray List(const char *Type, const QByteArray &Data) {
    return Chunk("LIST", QByteArray(Type, 4) + Data);
}

// Describes a clip for Build, which writes the values without checking that they agree. That lets
// the tests make broken files by changing one field of a good clip. A frame lasts Scale / Rate
// seconds, a tenth of a second by default.
struct Clip {
    int Width = 0, Height = 0, Bits = 8;
    quint32 Compression = 0;
    std::vector<quint32> Palette; // 0x00RRGGBB
    std::vector<QByteArray> Movi; // whole chunks, in order
    quint32 Scale = 1, Rate = 10;
};

// The id tells compressed frames from uncompressed ones; the data is stored as given, so the
// caller supplies row padding or RLE codes itself.
QByteArray Frame(const QByteArray &Data, bool Compressed) {
    return Chunk(Compressed ? "00dc" : "00db", Data);
}

// Assembles the file from the inside out, because each chunk header needs the finished size of its
// content. The main header, stream header and stream format are filled first, then nested in the
// header list, and the frames follow.
QByteArray Build(const Clip &C) {
    QByteArray avih;
    // Microseconds per frame: 1000000 * 1 / 10 gives 100000. The product is 32 bits wide, so a
    // Scale above 4294 would wrap.
    Put32(avih, 1000000 * C.Scale / C.Rate);
    for (int i = 0; i < 3; ++i)
        Put32(avih, 0);
    // This counts every chunk, palette changes included. The RLE clip below therefore announces 4
    // although it holds three frames, and the reader has to count the frames itself.
    Put32(avih, quint32(C.Movi.size()));
    Put32(avih, 0);
    Put32(avih, 1);
    Put32(avih, 0);
    Put32(avih, quint32(C.Width));
    Put32(avih, quint32(C.Height));
    for (int i = 0; i < 4; ++i)
        Put32(avih, 0);
    QByteArray strh("vids", 4);
    strh += QByteArray(4, '\0'); // handler
    Put32(strh, 0);              // flags
    Put32(strh, 0);              // priority, language
    Put32(strh, 0);              // initial frames
    Put32(strh, C.Scale);
    Put32(strh, C.Rate);
    Put32(strh, 0);                      // start
    Put32(strh, quint32(C.Movi.size())); // length
    // Fills the stream header up to its full 56 bytes; the nine fields before it take 36.
    strh += QByteArray(20, '\0');
    QByteArray strf;
    // The size of the bitmap header alone; the palette that follows is not part of it.
    Put32(strf, 40);
    Put32(strf, quint32(C.Width));
    // A positive height means that the rows are stored from the bottom up.
    Put32(strf, quint32(C.Height));
    Put16(strf, 1);
    Put16(strf, quint16(C.Bits));
    Put32(strf, C.Compression);
    Put32(strf, 0);
    Put32(strf, 0);
    Put32(strf, 0);
    // Tells the reader how many four-byte colours follow the header; 0 for the depths without a
    // palette.
    Put32(strf, quint32(C.Palette.size()));
    Put32(strf, 0);
    for (quint32 c : C.Palette)
        Put32(strf, c); // stored as B, G, R, 0
    const QByteArray hdrl = List("hdrl", Chunk("avih", avih) + List("strl", Chunk("strh", strh) + Chunk("strf", strf)));
    QByteArray movi;
    for (const QByteArray &m : C.Movi)
        movi += m;
    QByteArray body = QByteArray("AVI ", 4) + hdrl + List("movi", movi);
    QByteArray riff("RIFF", 4);
    // The size counts from the form type "AVI " on and leaves out the eight bytes of the RIFF
    // header itself.
    Put32(riff, quint32(body.size()));
    return riff + body;
}

// Sets alpha to 255, as QImage::pixel does for opaque pixels, so 0xFF0000 compares as 0xFFFF0000.
QRgb Rgb(quint32 c) {
    return qRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

TEST(AviReader, UncompressedFramesOfEachDepth) {
    // 3 x 2 pixels; rows are stored bottom-up and padded to four bytes.
    const quint32 red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;
    {
        Clip c;
        c.Width = 3;
        c.Height = 2;
        c.Bits = 8;
        c.Palette = {red, green, blue, white};
        // bottom row: 0 1 2, top row: 3 3 0
        c.Movi = {Frame(QByteArray::fromHex("00010200"
                                            "03030000"),
                        false)};
        const TAviClip clip = TAviClip::FromData(Build(c));
        ASSERT_EQ(clip.FrameCount(), 1);
        EXPECT_EQ(clip.Width(), 3);
        EXPECT_EQ(clip.Height(), 2);
        // Scale 1 and Rate 10 make 100000 microseconds.
        EXPECT_EQ(clip.FrameInterval(), 100000u);
        // A reference is enough here because the clip is a named variable that outlives it. The
        // blocks below read from a temporary clip and so keep a copy of the image.
        const QImage &f = clip.Frame(0);
        EXPECT_EQ(f.pixel(0, 1), Rgb(red));
        EXPECT_EQ(f.pixel(1, 1), Rgb(green));
        EXPECT_EQ(f.pixel(2, 1), Rgb(blue));
        EXPECT_EQ(f.pixel(0, 0), Rgb(white));
        EXPECT_EQ(f.pixel(2, 0), Rgb(red));
    }
    {
        Clip c;
        c.Width = 2;
        c.Height = 1;
        c.Bits = 24;
        // Two pixels take 6 bytes, so two zero bytes pad the row to 8.
        c.Movi = {Frame(QByteArray::fromHex("0000FF"
                                            "00FF00"
                                            "0000"),
                        false)}; // B G R per pixel
        const QImage f = TAviClip::FromData(Build(c)).Frame(0);
        EXPECT_EQ(f.pixel(0, 0), Rgb(red));
        EXPECT_EQ(f.pixel(1, 0), Rgb(green));
    }
    {
        Clip c;
        c.Width = 1;
        c.Height = 1;
        c.Bits = 32;
        c.Movi = {Frame(QByteArray::fromHex("FF000000"), false)};
        // The fourth byte of the pixel is 0, yet the expected colour is opaque: that byte must not
        // be taken for alpha.
        EXPECT_EQ(TAviClip::FromData(Build(c)).Frame(0).pixel(0, 0), Rgb(blue));
    }
    {
        Clip c;
        c.Width = 2;
        c.Height = 1;
        c.Bits = 16;
        // 5-5-5: 0x7C00 is full red, 0x001F full blue.
        c.Movi = {Frame(QByteArray::fromHex("007C"
                                            "1F00"),
                        false)};
        const QImage f = TAviClip::FromData(Build(c)).Frame(0);
        // The low byte comes first, so 00 7C reads as 0x7C00. The five-bit maximum 31 has to widen
        // to 255; a plain shift by three would give 248 and fail.
        EXPECT_EQ(f.pixel(0, 0), Rgb(red));
        EXPECT_EQ(f.pixel(1, 0), Rgb(blue));
    }
}

// Each RLE frame changes the picture left by the one before it, so the frames have to be decoded
// in order. The data is written by hand to cover runs, literal pixels, deltas and the end codes.
TEST(AviReader, RleFramesDrawOverThePreviousOneAndFollowPaletteChanges) {
    const quint32 black = 0x000000, red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    Clip c;
    c.Width = 4;
    c.Height = 2;
    c.Bits = 8;
    c.Compression = 1; // RLE8
    c.Palette = {black, red, green, blue};
    // Frame 1: bottom row four reds (run), end of line, top row absolute 2 3 3 2, end of bitmap.
    const QByteArray f1 = QByteArray::fromHex("0401"
                                              "0000"
                                              "000402030302"
                                              "0001");
    // Frame 2: a delta to (1, 1), one green, end of bitmap: everything else stays.
    const QByteArray f2 = QByteArray::fromHex("00020101"
                                              "0102"
                                              "0001");
    // A palette change makes index 1 white before frame 3, an empty chunk that repeats frame 2.
    const QByteArray pc = QByteArray::fromHex("01010000"
                                              "FFFFFF00");
    // Four chunks but three frames, as the palette change is not a frame. Its data names first
    // entry 1, a count of 1 and two flag bytes, then the new colour. It stands after the second
    // frame, so the first two keep the old palette.
    c.Movi = {Frame(f1, true), Frame(f2, true), Chunk("00pc", pc), Frame(QByteArray(), true)};
    const TAviClip clip = TAviClip::FromData(Build(c));
    ASSERT_EQ(clip.FrameCount(), 3);
    const QImage &a = clip.Frame(0);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(a.pixel(x, 1), Rgb(red)) << x;
    EXPECT_EQ(a.pixel(0, 0), Rgb(green));
    EXPECT_EQ(a.pixel(1, 0), Rgb(blue));
    EXPECT_EQ(a.pixel(3, 0), Rgb(green));
    const QImage &b = clip.Frame(1);
    EXPECT_EQ(b.pixel(1, 0), Rgb(green)) << "the delta lands on (1, 1) of the bitmap: the top row";
    EXPECT_EQ(b.pixel(0, 0), Rgb(green));
    EXPECT_EQ(b.pixel(0, 1), Rgb(red));
    const QImage &d = clip.Frame(2);
    // The third frame brings no pixels, yet red turns white. The picture must therefore be kept as
    // palette indexes and coloured again with the new palette, not copied from the finished second
    // frame.
    EXPECT_EQ(d.pixel(0, 1), qRgb(255, 255, 255)) << "palette index 1 now white";
    EXPECT_EQ(d.pixel(0, 0), Rgb(green));

    // RLE4: a run of 3 alternating 1/2, then an absolute run of 3 nibbles 3 0 3.
    Clip r4;
    r4.Width = 6;
    r4.Height = 1;
    r4.Bits = 4;
    r4.Compression = 2;
    r4.Palette = {black, red, green, blue};
    // 03 12 draws three pixels from the nibbles 1 and 2 in turn: 1 2 1. 00 03 announces three
    // literal nibbles, taken from 30 30 as 3 0 3, and the fourth only fills the byte. Two bytes
    // are already an even number, so no padding follows.
    r4.Movi = {Frame(QByteArray::fromHex("0312"
                                         "0003"
                                         "3030"
                                         "0001"),
                     true)};
    const QImage e = TAviClip::FromData(Build(r4)).Frame(0);
    const QRgb want[6] = {Rgb(red), Rgb(green), Rgb(red), Rgb(blue), Rgb(black), Rgb(blue)};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(e.pixel(x, 0), want[x]) << x;
}

// Each bad case differs from an accepted clip or cuts a file short, and all have to end in the
// reader's own exception.
TEST(AviReader, RefusesBrokenAndUnsupportedClips) {
    Clip good;
    good.Width = 2;
    good.Height = 2;
    good.Bits = 24;
    // Two rows of 2 x 3 bytes, each padded to 8, make 16 bytes.
    good.Movi = {Frame(QByteArray(16, '\0'), false)};
    const QByteArray ok = Build(good);
    // The unchanged clip must load first; otherwise the refusals below could come from a mistake
    // in Build.
    ASSERT_NO_THROW(TAviClip::FromData(ok));

    Clip shortFrame = good;
    shortFrame.Movi = {Frame(QByteArray(5, '\0'), false)};
    Clip huge = good;
    // The frame data stays at 16 bytes, so it is also far too short for this width.
    huge.Width = 20000;
    Clip jpeg = good;
    jpeg.Compression = 0x47504A4D; // MJPG
    Clip runPastData = good;
    runPastData.Bits = 8;
    runPastData.Compression = 1;
    runPastData.Palette = {0};
    // 00 09 announces nine literal pixels, but two bytes follow.
    runPastData.Movi = {Frame(QByteArray::fromHex("0009"
                                                  "0102"),
                              true)};
    QByteArray chunkPastEnd = ok;
    // The cut falls inside the frame data, so the sizes stored in the RIFF, list and frame headers
    // all reach past the end.
    chunkPastEnd.truncate(ok.size() - 10);
    // The second case contains zero bytes and needs its length given, or the array would stop at
    // the first of them. It is a well-formed RIFF header of another form type.
    const QByteArray cases[] = {QByteArray("RIFF"), QByteArray("RIFF\x04\0\0\0WAVE", 12),
                                Build(shortFrame),  Build(huge),
                                Build(jpeg),        Build(runPastData),
                                chunkPastEnd};
    int n = 0;
    for (const QByteArray &bad : cases)
        EXPECT_THROW(TAviClip::FromData(bad), EAviError) << "case " << n++;
}

// The test calls TimerTick itself, so playing advances step by step without waiting for real time.
// Frame numbers of the control count from 1, while those of the clip count from 0.
TEST(Animate, PlaysSeeksAndStops) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.avi"));
    Clip c;
    c.Width = 2;
    c.Height = 1;
    c.Bits = 8;
    c.Palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Each frame is one row of 4 bytes: the first pixel has palette index 1, 2 or 3, the second
    // has index 0, and two bytes pad the row. The first pixel is thus red, green, then blue.
    for (char i : {'\1', '\2', '\3'})
        c.Movi.push_back(Frame(QByteArray(1, i) + QByteArray(1, '\0') + QByteArray(2, '\0'), false));
    {
        // The inner scope closes the file, so that all of it is written before the control opens
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Build(c));
    }
    // The form owns both controls, and deleting it at the end frees them. The handlers refer to
    // local counters, so the form has to go before those do.
    auto *form = new TForm(nullptr, 0);
    auto *a = new TAnimate(form);
    a->SetParent(form);
    int opened = 0, started = 0, stopped = 0;
    a->OnOpen = [&](TObject *) { ++opened; };
    a->OnStart = [&](TObject *) { ++started; };
    a->OnStop = [&](TObject *) { ++stopped; };
    a->SetFileName(path);
    a->SetOpen(true);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(a->FrameCount(), 3);
    EXPECT_EQ(a->FrameWidth(), 2);
    EXPECT_EQ(a->Width(), 2) << "AutoSize takes the frame size";
    EXPECT_EQ(a->CurrentFrame(), 1);

    // Frames 2 to 3, two rounds: 2 is shown at once, three ticks show 3, 2 and 3, and the fourth
    // tick ends the play and raises OnStop.
    a->Play(2, 3, 2);
    EXPECT_TRUE(a->Active());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(a->CurrentFrame(), 2);
    a->TimerTick();
    EXPECT_EQ(a->CurrentFrame(), 3);
    a->TimerTick(); // second round
    EXPECT_EQ(a->CurrentFrame(), 2);
    a->TimerTick();
    a->TimerTick(); // two rounds done
    EXPECT_FALSE(a->Active());
    EXPECT_EQ(stopped, 1);

    a->Seek(3);
    EXPECT_EQ(a->CurrentFrame(), 3);
    a->SetTransparent(false);
    // Frame 3 is the last of the clip, whose first pixel is blue.
    EXPECT_EQ(a->FrameImage(3).pixel(0, 0), qRgb(0, 0, 255));
    a->SetTransparent(true);
    // The first pixel of frame 1 is red in the file, so with transparency on it must come out as
    // something else.
    EXPECT_NE(a->FrameImage(1).pixel(0, 0), qRgb(255, 0, 0)) << "the first pixel's colour shows the background";
    // A range that ends before it starts is refused with an exception instead of being swapped.
    EXPECT_THROW(a->Play(3, 2, 1), EInvalidOperation);

    a->SetActive(true);
    EXPECT_EQ(a->CurrentFrame(), 1) << "Active plays from StartFrame";
    a->SetActive(false);
    // Switching Active off raises OnStop just as the end of a play does, which makes two in all.
    EXPECT_EQ(stopped, 2);

    auto *b = new TAnimate(form);
    b->SetFileName(dir.filePath(QStringLiteral("missing.avi")));
    EXPECT_THROW(b->SetOpen(true), EAviError);
    // A failed open must leave the control closed, not half open.
    EXPECT_FALSE(b->Open());
    delete form;
}

} // namespace
