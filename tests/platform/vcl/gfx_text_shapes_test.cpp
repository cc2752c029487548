// Canvas text drawn from shapes kept between calls must look exactly like text QPainter shapes on the spot, for
// every font, direction, clip and transform, and widths must stay those of the font's metrics.
#include "gfx_util.h"

#include "platform/vcl/Graphics.h"
#include "platform/vcl/GraphicsText.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

using namespace gfxtest;

namespace {

class TextShapesTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
};

const QStringList &Texts() {
    static const QStringList texts = {
        QStringLiteral("Name 12345"),    QStringLiteral("1 234,56"),        QStringLiteral("trailing   "),
        QStringLiteral("  leading"),     QStringLiteral("Привет, мир"),     QStringLiteral("AVATAR fi ffl"),
        QStringLiteral("שלום 123 עולם"), QStringLiteral("a\u202Bb c\u202C"), QStringLiteral("tab\there"),
        QStringLiteral("line\nbreak"),   QStringLiteral(" "),               QString()};
    return texts;
}

struct TFontCase {
    const char *Name;
    TFontStyles Style;
    Integer Height;
};

const TFontCase kFonts[] = {{"MS Sans Serif", {}, -11},
                            {"Arial", TFontStyles{fsBold}, -13},
                            {"Times New Roman", TFontStyles{fsItalic}, -15},
                            {"Courier New", TFontStyles{fsUnderline}, -12},
                            {"Arial", TFontStyles{fsStrikeOut, fsBold}, 16}};

void SetFont(TCanvas *C, const TFontCase &F) {
    C->Font()->SetName(QString::fromLatin1(F.Name));
    C->Font()->SetStyle(F.Style);
    C->Font()->SetHeight(F.Height);
    C->Font()->SetColor(clNavy);
}

// What the canvas used to do for a text at (X, Y): QPainter shapes and draws it there.
QImage Reference(const QSize &Size, const QFont &Font, int X, int Y, const QString &Text, const QRect *Clip,
                 const QTransform &Transform = QTransform(), Qt::LayoutDirection Dir = Qt::LeftToRight) {
    QImage img(Size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setLayoutDirection(Dir);
    p.setTransform(Transform);
    if (Clip)
        p.setClipRect(*Clip);
    p.setFont(Font);
    p.setPen(ColorToQColor(clNavy));
    p.drawText(QPoint(X, Y + QFontMetrics(Font).ascent()), Text);
    return img;
}

QImage ByCanvas(const QSize &Size, const TFontCase &F, int X, int Y, const QString &Text, const QRect *Clip,
                const QTransform &Transform = QTransform(), Qt::LayoutDirection Dir = Qt::LeftToRight) {
    QImage img(Size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setLayoutDirection(Dir);
    p.setTransform(Transform);
    TCanvas c;
    c.BeginPaint(&p);
    SetFont(&c, F);
    c.Brush()->SetStyle(bsClear);
    if (Clip)
        c.TextRect(QRectToRect(*Clip), X, Y, Text);
    else
        c.TextOut(X, Y, Text);
    c.EndPaint();
    return img;
}

TEST_F(TextShapesTest, TextLooksAsShapedOnTheSpotForEveryFontAndText) {
    const QSize size(260, 40);
    for (const TFontCase &f : kFonts) {
        TCanvas probe;
        SetFont(&probe, f);
        const QFont font = probe.Font()->QtFont();
        for (const QString &t : Texts()) {
            SCOPED_TRACE(std::string(f.Name) + " / " + t.toStdString());
            const QImage want = Reference(size, font, 6, 8, t, nullptr);
            // Twice: the first draw shapes and keeps, the second draws what was kept.
            EXPECT_EQ(ByCanvas(size, f, 6, 8, t, nullptr), want);
            EXPECT_EQ(ByCanvas(size, f, 6, 8, t, nullptr), want);
            EXPECT_EQ(probe.TextWidth(t), QFontMetrics(font).horizontalAdvance(t));
        }
    }
}

TEST_F(TextShapesTest, ClipsTextThatReachesOutOfItsRectangleAndNothingElse) {
    const QSize size(200, 40);
    const TFontCase f = kFonts[2]; // italic: ink reaches past the advance
    TCanvas probe;
    SetFont(&probe, f);
    const QFont font = probe.Font()->QtFont();
    const QString text = QStringLiteral("Wolf fjord");
    const int w = probe.TextWidth(text);
    const QRect clips[] = {QRect(10, 5, w / 2, 20),  // cut in the middle of the text
                           QRect(10, 5, w, 20),      // exactly the advance: the italic overhang is cut
                           QRect(2, 1, w + 30, 35),  // wide around it
                           QRect(10, 12, w + 20, 6), // cut through the glyphs' height
                           QRect(150, 5, 20, 20)};   // beside it: nothing shows
    for (const QRect &clip : clips) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4").arg(clip.x()).arg(clip.y()).arg(clip.width()).arg(clip.height()).toStdString());
        EXPECT_EQ(ByCanvas(size, f, 10, 8, text, &clip), Reference(size, font, 10, 8, text, &clip));
    }
}

TEST_F(TextShapesTest, ScaledPaintersAndRightToLeftPaintersLookAsBefore) {
    const QSize size(300, 80);
    const TFontCase f = kFonts[0];
    TCanvas probe;
    SetFont(&probe, f);
    const QFont font = probe.Font()->QtFont();
    const QTransform scaled = QTransform::fromScale(1.7, 1.7);
    const QTransform moved = QTransform::fromTranslate(3.5, 2.25);
    for (const QString &t : {QStringLiteral("Name 12345"), QStringLiteral("abc שלום 12")}) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(ByCanvas(size, f, 5, 5, t, nullptr, scaled), Reference(size, font, 5, 5, t, nullptr, scaled));
        EXPECT_EQ(ByCanvas(size, f, 5, 5, t, nullptr, moved), Reference(size, font, 5, 5, t, nullptr, moved));
        // The same text kept for a left-to-right painter, then drawn by a right-to-left one.
        EXPECT_EQ(ByCanvas(size, f, 5, 5, t, nullptr), Reference(size, font, 5, 5, t, nullptr));
        EXPECT_EQ(ByCanvas(size, f, 5, 5, t, nullptr, QTransform(), Qt::RightToLeft),
                  Reference(size, font, 5, 5, t, nullptr, QTransform(), Qt::RightToLeft));
    }
}

TEST_F(TextShapesTest, OpaqueTextFillsItsCellWithTheBackgroundWithinTheClip) {
    auto b = WhiteBitmap(120, 30);
    TCanvas *c = b->Canvas();
    c->Font()->SetColor(clBlack);
    c->SetBkMode(OPAQUE);
    c->SetBkColor(clYellow);
    const QString text = QStringLiteral("Opaque");
    const int w = c->TextWidth(text), h = c->TextHeight(text);
    c->TextOut(4, 3, text);
    EXPECT_EQ(InkBox(b->Image(), 0xFFFFFF), QRect(4, 3, w, h));
    EXPECT_EQ(Px(b.get(), 4, 3), 0xFFFF00u);
    // Drawn again the kept shape gives the same cell.
    auto b2 = WhiteBitmap(120, 30);
    b2->Canvas()->SetBkMode(OPAQUE);
    b2->Canvas()->SetBkColor(clYellow);
    b2->Canvas()->TextOut(4, 3, text);
    EXPECT_EQ(b2->Image(), b->Image());
}

TEST_F(TextShapesTest, KeptShapesFollowFontChangesButNotColourChanges) {
    auto b = WhiteBitmap(200, 40);
    TCanvas *c = b->Canvas();
    const QString text = QStringLiteral("Changing font");
    c->Font()->SetHeight(-11);
    const int small = c->TextWidth(text);
    c->Font()->SetHeight(-20);
    const int large = c->TextWidth(text);
    EXPECT_GT(large, small);
    EXPECT_EQ(large, QFontMetrics(c->Font()->QtFont()).horizontalAdvance(text));
    c->Font()->SetStyle(TFontStyles{fsBold});
    EXPECT_EQ(c->TextWidth(text), QFontMetrics(c->Font()->QtFont()).horizontalAdvance(text));
    EXPECT_GT(c->TextWidth(text), large);
    // A colour is drawn with, not shaped: the Qt font stays, the colour reaches the pixels.
    const QFont before = c->Font()->QtFont();
    c->Font()->SetColor(clRed);
    EXPECT_EQ(c->Font()->QtFont(), before);
    c->TextOut(2, 2, text);
    bool red = false;
    for (int y = 0; y < 40 && !red; ++y)
        for (int x = 0; x < 200 && !red; ++x)
            red = (b->Image().pixel(x, y) & 0xFFFFFF) == 0xFF0000;
    EXPECT_TRUE(red);
    // Another font object of the same face shares the shapes.
    TFont other;
    other.Assign(c->Font());
    other.SetColor(clGreen);
    EXPECT_EQ(other.ShapeKey(), c->Font()->ShapeKey());
    other.SetHeight(-9);
    EXPECT_NE(other.ShapeKey(), c->Font()->ShapeKey());
}

TEST_F(TextShapesTest, PainterStateComesBackAfterThePaintAndTheTableStaysBounded) {
    QImage img(50, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const QPen pen(Qt::green, 3);
    p.setPen(pen);
    p.setFont(QFont(QStringLiteral("Courier New"), 20));
    const QFont font = p.font();
    TCanvas c;
    c.BeginPaint(&p);
    c.Font()->SetColor(clRed);
    c.TextOut(1, 1, QStringLiteral("abc"));
    c.EndPaint();
    EXPECT_EQ(p.pen(), pen);
    EXPECT_EQ(p.font(), font);
    p.end();

    // A stream of texts never shown twice does not pile up.
    auto b = WhiteBitmap(40, 20);
    for (int i = 0; i < 40000; ++i)
        b->Canvas()->TextWidth(QString::number(i));
    EXPECT_LE(GraphicsText::CachedCount(), 20000);
    EXPECT_GT(GraphicsText::CachedCount(), 0);
    // Fonts added to the application may shape a family otherwise: what was kept goes.
    Q_EMIT qGuiApp->fontDatabaseChanged();
    EXPECT_EQ(GraphicsText::CachedCount(), 0);
    EXPECT_EQ(b->Canvas()->TextWidth(QStringLiteral("12")),
              QFontMetrics(b->Canvas()->Font()->QtFont()).horizontalAdvance(QStringLiteral("12")));
}

} // namespace
