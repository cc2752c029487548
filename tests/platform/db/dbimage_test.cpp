// The data-aware image: bitmap and JPEG blobs shown, bad bytes shown as nothing, AutoDisplay, a new picture posted.
#include "platform/db/DB.h"
#include "platform/db/DBImage.h"
#include "platform/db/MemDataSet.h"
#include "platform/classes/Streams.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Jpeg.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

QByteArray BitmapBytes(int w, int h, TColor color) {
    TBitmap b;
    b.SetSize(w, h);
    b.Canvas()->Brush()->SetColor(color);
    b.Canvas()->FillRect(TRect{0, 0, w, h});
    TMemoryStream s;
    b.SaveToStream(&s);
    return s.Bytes();
}

// The bitmap is left unpainted because the tests compare the class and size of the decoded
// picture, not its colours.
QByteArray JpegBytes(int w, int h) {
    TBitmap b;
    b.SetSize(w, h);
    TJPEGImage j;
    j.Assign(&b);
    TMemoryStream s;
    j.SaveToStream(&s);
    return s.Bytes();
}

// The graphic header older tables put before a picture.
QByteArray WithHeader(const QByteArray &b) {
    QByteArray h(8, '\0');
    h[0] = 1;
    h[3] = 1;
    const quint32 n = quint32(b.size());
    // Stores the picture's length in bytes 4 to 7, lowest byte first. A length of 300, which is
    // 0x012C, becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        h[4 + i] = char((n >> (8 * i)) & 0xFF);
    return h + b;
}

struct DBImageFixture : ::testing::Test {
    TForm *Form = nullptr;
    std::unique_ptr<TInMemoryDataSet> ds;
    std::unique_ptr<TDataSource> src;
    TDBImage *Image = nullptr;

    void SetUp() override {
        EnsureQtApplication();
        Form = new TForm(nullptr, 0);
        ds = std::make_unique<TInMemoryDataSet>(nullptr);
        ds->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        ds->FieldDefs().Add(QStringLiteral("PIC"), ftGraphic);
        ds->Open();
        // The rows cover a bitmap, a JPEG, bytes that are no picture, NULL, and a bitmap behind
        // the header. Their sizes differ, so a picture left from another record would be noticed.
        ds->AppendRecord({1, BitmapBytes(7, 5, clRed)});
        ds->AppendRecord({2, JpegBytes(16, 8)});
        ds->AppendRecord({3, QByteArray("not a picture")});
        ds->AppendRecord({4, QVariant()});
        ds->AppendRecord({5, WithHeader(BitmapBytes(3, 2, clBlue))});
        ds->First();
        src = std::make_unique<TDataSource>(nullptr);
        src->SetDataSet(ds.get());
        Image = new TDBImage(Form);
        Image->SetParent(Form);
        Image->SetDataSource(src.get());
        Image->SetDataField(QStringLiteral("PIC"));
    }
    void TearDown() override {
        delete Form;
        src.reset();
        ds.reset();
    }
    // Sums up the picture as class and size, for example "TBitmap 7x5". A missing graphic and an
    // empty one both read as "none".
    QString Shown() const {
        TGraphic *g = Image->Picture()->Graphic();
        if (!g || g->Empty())
            return QStringLiteral("none");
        return QStringLiteral("%1 %2x%3").arg(g->ClassName()).arg(g->Width()).arg(g->Height());
    }
};

} // namespace

TEST_F(DBImageFixture, ShowsEachRecordsPicture) {
    // Listed in record order, because the loop moves one record forward after each check.
    const char *expected[] = {"TBitmap 7x5", "TJPEGImage 16x8", "none", "none", "TBitmap 3x2"};
    for (const char *e : expected) {
        SCOPED_TRACE(e);
        EXPECT_EQ(Shown(), QString::fromLatin1(e));
        ds->Next();
    }
    // Asked for explicitly, bytes that are no picture are an error.
    ds->SetRecNo(3);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    Image->SetAutoDisplay(false);
    // Leaving record 3 and coming back loads it again with AutoDisplay off. The bad bytes then
    // wait for LoadPicture, which throws, whereas the automatic display above just showed nothing.
    ds->Prior();
    ds->Next();
    EXPECT_THROW(Image->LoadPicture(), EInvalidGraphic);
}

TEST_F(DBImageFixture, WithoutAutoDisplayThePictureWaitsForLoadPicture) {
    Image->SetAutoDisplay(false);
    ds->Next();
    EXPECT_EQ(Shown(), QStringLiteral("none"));
    Image->LoadPicture();
    EXPECT_EQ(Shown(), QStringLiteral("TJPEGImage 16x8"));
}

TEST_F(DBImageFixture, ANewPictureIsPostedAsABitmapAndAnEmptyOneAsNull) {
    // The dataset must be editing before the picture changes, or the change is not written, as the
    // end of this test shows.
    ds->Edit();
    TBitmap b;
    b.SetSize(4, 9);
    Image->Picture()->SetGraphic(&b);
    ds->Post();
    TField *pic = ds->FieldByName(QStringLiteral("PIC"));
    // "BM" is the signature at the start of a bitmap file.
    EXPECT_TRUE(pic->Value().toByteArray().startsWith("BM"));
    // Moving away and back makes the control read the stored bytes, so the check does not just see
    // the picture assigned above.
    ds->Next();
    ds->Prior();
    EXPECT_EQ(Shown(), QStringLiteral("TBitmap 4x9"));
    ds->Edit();
    Image->Picture()->SetGraphic(nullptr);
    ds->Post();
    EXPECT_TRUE(pic->IsNull());
    // A picture changed while the dataset is not editing is not written.
    ds->Next();
    // There is no Edit call here, so the 4x9 bitmap is dropped on leaving, and the record shows
    // its own JPEG again.
    Image->Picture()->SetGraphic(&b);
    ds->Prior();
    ds->Next();
    EXPECT_EQ(Shown(), QStringLiteral("TJPEGImage 16x8"));
}
