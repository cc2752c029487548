// Canvas primitives on a bitmap: the Win32 end-point conventions, exclusive-or drawing, fonts, pens and brushes.
#include "gfx_util.h"

#include "platform/classes/ObjectText.h"
#include "platform/classes/Streams.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/WinDraw.h"

#include <QFontInfo>

#include <gtest/gtest.h>

using namespace gfxtest;

namespace {

// The smallest component with a published font, used to send a TFont through the component
// streams.
class TFontHolder : public TComponent {
    QV_OBJECT(TFontHolder, TComponent)
public:
    explicit TFontHolder(TComponent *AOwner = nullptr) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {}
    TFont *Font() const { return FFont.get(); }
    // Copies the values into the holder's own font; the caller keeps its object and the pointer
    // returned by Font stays the same.
    void SetFont(TFont *Value) { FFont->Assign(Value); }

private:
    std::unique_ptr<TFont> FFont;
};

} // namespace

QV_PUBLISHED(TFontHolder) {
    // The name given here becomes the prefix of the streamed lines, as in "Font.Height".
    P.Object("Font", &TFontHolder::Font, &TFontHolder::SetFont);
}

namespace {

// These values have no alpha byte, so pixels read straight from a QImage are masked with 0xFFFFFF
// before they are compared.
constexpr QRgb White = 0xFFFFFF;
constexpr QRgb Black = 0x000000;
constexpr QRgb Red = 0xFF0000; // as QRgb (0xRRGGBB)

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
};

TEST_F(CanvasTest, FrameRectUsesFirstAndLastColumnAndRow) {
    auto b = WhiteBitmap(10, 10);
    TCanvas *c = b->Canvas();
    c->Brush()->SetColor(clRed);
    c->FrameRect(TRect{2, 3, 7, 8});
    EXPECT_EQ(Px(b.get(), 2, 3), Red);
    EXPECT_EQ(Px(b.get(), 6, 3), Red);   // x = R - 1
    EXPECT_EQ(Px(b.get(), 7, 3), White); // x = R not drawn
    EXPECT_EQ(Px(b.get(), 2, 7), Red);   // y = B - 1
    EXPECT_EQ(Px(b.get(), 2, 8), White);
    EXPECT_EQ(Px(b.get(), 4, 5), White); // inside untouched
    // The box around all pixels that are not white: columns 2..6 and rows 3..7, so 5 by 5.
    EXPECT_EQ(InkBox(b->Image(), White), QRect(2, 3, 5, 5));
}

TEST_F(CanvasTest, RectangleFramesWithPenAndFillsInsideWithBrush) {
    auto b = WhiteBitmap(10, 10);
    TCanvas *c = b->Canvas();
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clRed);
    c->Rectangle(1, 1, 6, 5);
    // Bounds (1, 1, 6, 5) cover columns 1..5 and rows 1..4 with the frame included, so 5 by 4.
    EXPECT_EQ(InkBox(b->Image(), White), QRect(1, 1, 5, 4));
    EXPECT_EQ(Px(b.get(), 1, 1), Black);
    EXPECT_EQ(Px(b.get(), 5, 4), Black);
    EXPECT_EQ(Px(b.get(), 3, 2), Red);
    EXPECT_EQ(Px(b.get(), 4, 3), Red);
    // Without a pen the fill covers the bounds less the last column and row.
    auto b2 = WhiteBitmap(10, 10);
    b2->Canvas()->Pen()->SetStyle(psClear);
    b2->Canvas()->Brush()->SetColor(clRed);
    b2->Canvas()->Rectangle(1, 1, 6, 5);
    // Columns 1..4 and rows 1..3 remain, one less each way than with the frame.
    EXPECT_EQ(InkBox(b2->Image(), White), QRect(1, 1, 4, 3));
}

TEST_F(CanvasTest, LineToLeavesOutTheEndPointAndMovesThePen) {
    struct Case {
        TPoint From, To;
        QRect Ink;
    } cases[] = {
        {{1, 2}, {6, 2}, QRect(1, 2, 5, 1)}, // horizontal: x 1..5
        {{6, 2}, {1, 2}, QRect(2, 2, 5, 1)}, // right to left: x 6..2
        {{3, 1}, {3, 7}, QRect(3, 1, 1, 6)}, // vertical
        {{3, 7}, {3, 1}, QRect(3, 2, 1, 6)}, // bottom to top: y 7..2
        {{0, 0}, {4, 4}, QRect(0, 0, 4, 4)}, // diagonal: (0,0)..(3,3)
    };
    // Each case gets a fresh bitmap, so the ink box shows a single line.
    for (const Case &k : cases) {
        auto b = WhiteBitmap(10, 10);
        TCanvas *c = b->Canvas();
        c->MoveTo(k.From.X, k.From.Y);
        c->LineTo(k.To.X, k.To.Y);
        EXPECT_EQ(InkBox(b->Image(), White), k.Ink) << k.From.X << "," << k.From.Y << " -> " << k.To.X << "," << k.To.Y;
        // The pen moves to the end point although that pixel is not drawn. A following LineTo
        // begins there, so a chain of lines draws each joint once.
        EXPECT_EQ(c->PenPos().X, k.To.X);
        EXPECT_EQ(c->PenPos().Y, k.To.Y);
    }
}

TEST_F(CanvasTest, PolylineDrawsEachJointOnceAndLeavesOutTheLastPoint) {
    auto b = WhiteBitmap(10, 10);
    TCanvas *c = b->Canvas();
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(clWhite);
    // A closed square drawn in exclusive-or: a joint drawn twice would come back white.
    c->Polyline({TPoint{1, 1}, TPoint{6, 1}, TPoint{6, 6}, TPoint{1, 6}, TPoint{1, 1}});
    for (int x = 1; x <= 6; ++x) {
        // Both corners are part of these rows. The last point equals the first and is left out, so
        // (1, 1) is inverted by the first side alone.
        EXPECT_EQ(Px(b.get(), x, 1), Black) << x;
        EXPECT_EQ(Px(b.get(), x, 6), Black) << x;
    }
    EXPECT_EQ(Px(b.get(), 3, 3), White);
}

TEST_F(CanvasTest, XorPenTwiceRestoresTheImage) {
    for (TPenStyle style : {psSolid, psDot, psDash}) {
        for (TPenMode mode : {pmXor, pmNotXor, pmNot}) {
            auto b = WhiteBitmap(40, 20);
            TCanvas *c = b->Canvas();
            // Half of the bitmap is coloured, so the toggling is tested on a ground other than
            // white too.
            c->Brush()->SetColor(clSkyBlue);
            c->FillRect(TRect{0, 0, 20, 20});
            const QImage before = b->Image().copy();
            c->Pen()->SetColor(clRed);
            c->Pen()->SetStyle(style);
            c->Pen()->SetMode(mode);
            // A solid brush would fill the rectangle and the gaps of the broken pens.
            c->Brush()->SetStyle(bsClear);
            c->MoveTo(2, 10);
            c->LineTo(38, 10);
            c->Rectangle(3, 3, 30, 17);
            // Shows that the first pass drew something; otherwise the comparison after the second
            // pass would prove nothing.
            EXPECT_NE(b->Image(), before) << int(style) << " " << int(mode);
            c->MoveTo(2, 10);
            c->LineTo(38, 10);
            c->Rectangle(3, 3, 30, 17);
            EXPECT_EQ(b->Image(), before) << int(style) << " " << int(mode);
        }
    }
}

TEST_F(CanvasTest, XorOfRedOnWhiteGivesCyan) {
    auto b = WhiteBitmap(4, 4);
    TCanvas *c = b->Canvas();
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(clRed);
    c->MoveTo(0, 0);
    c->LineTo(3, 0);
    // 0xFFFFFF xor 0xFF0000 is 0x00FFFF. The line covers x 0..2, so the pixel at 3 stays white.
    EXPECT_EQ(Px(b.get(), 0, 0), 0x00FFFFu);
    EXPECT_EQ(Px(b.get(), 3, 0), White);
}

TEST_F(CanvasTest, DottedPenFillsGapsWithTheBrushWhenOpaque) {
    auto b = WhiteBitmap(12, 2);
    TCanvas *c = b->Canvas();
    c->Pen()->SetStyle(psDot);
    c->Brush()->SetColor(clRed);
    c->MoveTo(0, 0);
    c->LineTo(12, 0);
    // Three on, three off.
    EXPECT_EQ(Px(b.get(), 0, 0), Black);
    EXPECT_EQ(Px(b.get(), 2, 0), Black);
    // The dots take x 0..2 and 6..8, and the gap at 3..5 gets the brush colour.
    EXPECT_EQ(Px(b.get(), 3, 0), Red);
    EXPECT_EQ(Px(b.get(), 6, 0), Black);
    // A clear brush leaves the gaps alone. The second line goes on row 1, where nothing has been
    // drawn yet.
    c->Brush()->SetStyle(bsClear);
    c->MoveTo(0, 1);
    c->LineTo(12, 1);
    EXPECT_EQ(Px(b.get(), 3, 1), White);
}

TEST_F(CanvasTest, DrawFocusRectInvertsEveryOtherPixelAndTogglesBack) {
    auto b = WhiteBitmap(12, 12);
    TCanvas *c = b->Canvas();
    const QImage before = b->Image().copy();
    c->DrawFocusRect(TRect{2, 2, 10, 9});
    // Of the edge pixels checked, those with an even x + y are inverted: (2, 2), (4, 2) and (2,
    // 4), but not (3, 2).
    EXPECT_EQ(Px(b.get(), 2, 2), Black);
    EXPECT_EQ(Px(b.get(), 3, 2), White);
    EXPECT_EQ(Px(b.get(), 4, 2), Black);
    EXPECT_EQ(Px(b.get(), 2, 4), Black);
    EXPECT_EQ(Px(b.get(), 5, 5), White); // inside
    EXPECT_EQ(InkBox(b->Image(), White), QRect(2, 2, 8, 7));
    c->DrawFocusRect(TRect{2, 2, 10, 9});
    EXPECT_EQ(b->Image(), before);
}

TEST_F(CanvasTest, PixelsReadAndWriteAndOutsideIsInvalid) {
    auto b = WhiteBitmap(5, 5);
    TCanvas *c = b->Canvas();
    c->SetPixels(1, 2, clRed);
    EXPECT_EQ(c->Pixels(1, 2), clRed);
    EXPECT_EQ(c->Pixels(0, 0), clWhite);
    // The bitmap is 5 wide, so x = 5 is the first column outside it.
    EXPECT_EQ(c->Pixels(5, 0), -1);
    c->SetPixels(2, 2, clBtnFace);
    // clBtnFace is a system colour; reading the pixel gives the real colour it stands for, not the
    // constant that was written.
    EXPECT_EQ(c->Pixels(2, 2), TColor(0xC0C0C0));
}

TEST_F(CanvasTest, TextRectClipsAndFillsTheWholeRectangle) {
    auto b = WhiteBitmap(60, 30);
    TCanvas *c = b->Canvas();
    c->Brush()->SetColor(clYellow);
    c->Font()->SetColor(clBlack);
    // The text is much wider than the 20 pixels of the rectangle, so without clipping the ink
    // would run past its right edge.
    c->TextRect(TRect{5, 5, 25, 20}, 7, 6, QStringLiteral("WWWWWWWWWW"));
    const QRect ink = InkBox(b->Image(), White);
    EXPECT_EQ(ink, QRect(5, 5, 20, 15));
    EXPECT_EQ(Px(b.get(), 5, 5), 0xFFFF00u);
    // Brush clear: no fill, text still clipped.
    auto b2 = WhiteBitmap(60, 30);
    b2->Canvas()->Brush()->SetStyle(bsClear);
    b2->Canvas()->TextRect(TRect{5, 5, 25, 20}, 7, 6, QStringLiteral("WWWWWWWWWW"));
    const QRect ink2 = InkBox(b2->Image(), White);
    EXPECT_FALSE(ink2.isEmpty());
    // Only containment is checked, since the exact ink depends on the shapes of the letters.
    EXPECT_TRUE(QRect(5, 5, 20, 15).contains(ink2));
}

TEST_F(CanvasTest, TextOutMovesThePenByTheTextWidth) {
    auto b = WhiteBitmap(100, 20);
    TCanvas *c = b->Canvas();
    const int w = c->TextWidth(QStringLiteral("Hello"));
    // Guards against a missing font, with which a zero width would make the checks below pass for
    // nothing.
    EXPECT_GT(w, 10);
    c->TextOut(3, 2, QStringLiteral("Hello"));
    EXPECT_EQ(c->PenPos().X, 3 + w);
    EXPECT_EQ(c->TextExtent(QStringLiteral("Hello")).cx, w);
    // The height belongs to the font, not to the letters, so two different strings must agree.
    EXPECT_EQ(c->TextHeight(QStringLiteral("Hello")), c->TextExtent(QStringLiteral("x")).cy);
}

TEST_F(CanvasTest, FontDefaultsSizeHeightRuleAndAttributeEquality) {
    TFont f;
    EXPECT_EQ(f.Name(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(f.Size(), 8);
    // A negative height is the character height in pixels. At 96 dots per inch, size 8 gives 8 *
    // 96 / 72 = 10.67, rounded to 11.
    EXPECT_EQ(f.Height(), -11);
    EXPECT_EQ(f.Color(), clWindowText);
    EXPECT_EQ(f.Charset(), DEFAULT_CHARSET);
    EXPECT_EQ(f.QtFont().families().value(0), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(f.QtFont().pixelSize(), 11);
    // The stand-in font is really there, so metrics are the same on every machine.
    EXPECT_EQ(QFontInfo(f.QtFont()).family(), QStringLiteral("Liberation Sans"));
    f.SetSize(10);
    // 10 * 96 / 72 = 13.33, rounded to 13. The other way round, 16 * 72 / 96 gives the size 12
    // checked next.
    EXPECT_EQ(f.Height(), -13);
    f.SetHeight(-16);
    EXPECT_EQ(f.Size(), 12);
    int changes = 0;
    f.OnChange = [&](TObject *) { ++changes; };
    f.SetStyle(TFontStyles{fsBold});
    f.SetStyle(TFontStyles{fsBold}); // no change
    f.SetName(QStringLiteral("Courier New"));
    // The first SetStyle and the SetName count; setting the same style again must not fire
    // OnChange.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(f.QtFont().families().value(0), QStringLiteral("Liberation Mono"));
    EXPECT_TRUE(f.QtFont().bold());
    TFont g;
    EXPECT_FALSE(g.SameAs(&f));
    g.Assign(&f);
    EXPECT_TRUE(g.SameAs(&f));
    g.SetCharset(RUSSIAN_CHARSET);
    EXPECT_FALSE(g.SameAs(&f));
}

TEST_F(CanvasTest, PublishedDefaultsOfFontPenAndBrush) {
    struct Case {
        TClass Class;
        const char *Prop;
        Integer Default;
    } cases[] = {
        {TPen::ClassInfo(), "Color", clBlack},    {TPen::ClassInfo(), "Width", 1},
        {TPen::ClassInfo(), "Mode", pmCopy},      {TPen::ClassInfo(), "Style", psSolid},
        {TBrush::ClassInfo(), "Color", clWhite},  {TBrush::ClassInfo(), "Style", bsSolid},
        {TFont::ClassInfo(), "Pitch", fpDefault},
    };
    for (const Case &k : cases) {
        PPropInfo p = GetPropInfo(k.Class, QString::fromLatin1(k.Prop));
        ASSERT_NE(p, nullptr) << k.Prop;
        // The streams leave out a property that equals its declared default, so a wrong default
        // here would lose values or add lines in saved forms.
        EXPECT_EQ(p->Default, k.Default) << k.Prop;
    }
    PPropInfo size = GetPropInfo(TFont::ClassInfo(), QStringLiteral("Size"));
    ASSERT_NE(size, nullptr);
    // Size is never written because Height already carries the same information.
    EXPECT_FALSE(size->StoredConst);
    EXPECT_NE(GetPropInfo(TFont::ClassInfo(), QStringLiteral("Charset")), nullptr);
    // The canvas's tools are reachable by name (scripts set Canvas.Brush.Color this way).
    TCanvas c;
    TObject *brush = GetObjectProp(&c, QStringLiteral("Brush"));
    ASSERT_EQ(brush, c.Brush());
    SetOrdProp(brush, QStringLiteral("Color"), clRed);
    EXPECT_EQ(c.Brush()->Color(), clRed);
}

TEST_F(CanvasTest, BrushColorMakesAClearBrushSolidAndTracksBackground) {
    TCanvas c;
    c.Brush()->SetStyle(bsClear);
    EXPECT_EQ(c.BkMode(), TRANSPARENT);
    c.Brush()->SetColor(clRed);
    EXPECT_EQ(c.Brush()->Style(), bsSolid);
    // The background mode follows the brush: clear means TRANSPARENT, and a colour makes it solid
    // and therefore OPAQUE.
    EXPECT_EQ(c.BkMode(), OPAQUE);
    EXPECT_EQ(c.BkColor(), clRed);
    c.Font()->SetColor(clBlue);
    EXPECT_EQ(c.TextColor(), clBlue);
}

TEST_F(CanvasTest, PatternBrushIsAnchoredAtTheBrushOrigin) {
    TBitmap pattern;
    // A 2 by 2 chessboard, black where x + y is even, so a shift by one pixel swaps the colours.
    pattern.SetSize(2, 2);
    pattern.Canvas()->SetPixels(0, 0, clBlack);
    pattern.Canvas()->SetPixels(1, 0, clWhite);
    pattern.Canvas()->SetPixels(0, 1, clWhite);
    pattern.Canvas()->SetPixels(1, 1, clBlack);
    auto b = WhiteBitmap(4, 4);
    TCanvas *c = b->Canvas();
    c->Brush()->SetBitmap(&pattern);
    c->FillRect(TRect{0, 0, 4, 4});
    EXPECT_EQ(Px(b.get(), 0, 0), Black);
    EXPECT_EQ(Px(b.get(), 1, 0), White);
    c->SetBrushOrigin(QPoint(1, 0));
    c->FillRect(TRect{0, 0, 4, 4});
    // With the origin at x = 1, pixel 0 falls on the pattern's second column, which is white in
    // row 0.
    EXPECT_EQ(Px(b.get(), 0, 0), White);
    EXPECT_EQ(Px(b.get(), 1, 0), Black);
}

TEST_F(CanvasTest, ClipRectAndCanvasOnAnExternalPainter) {
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TCanvas c;
    c.BeginPaint(&p, QRect(2, 2, 5, 5));
    EXPECT_EQ(c.ClipRect().Left, 2);
    // Right is exclusive: left 2 plus width 5 is 7, where QRect::right() would give 6.
    EXPECT_EQ(c.ClipRect().Right, 7);
    c.Brush()->SetColor(clRed);
    c.FillRect(TRect{0, 0, 20, 10});
    c.EndPaint();
    // The painter's own state comes back: no clip.
    EXPECT_FALSE(p.hasClipping());
    // The painter is ended before the image is read, so all drawing has reached it.
    p.end();
    EXPECT_EQ(InkBox(img, White), QRect(2, 2, 5, 5));
}

TEST_F(CanvasTest, DrawingInModesGivesThePainterBackAsItWasWithinThePaint) {
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TCanvas c;
    c.BeginPaint(&p);
    const QPen pen(Qt::green, 2);
    // This pen is set on the painter behind the canvas's back, as a mark that must still be there
    // after all the drawing below.
    p.setPen(pen);
    // This moves the canvas's own brush origin; the painter's must still read (0, 0) afterwards.
    c.SetBrushOrigin(QPoint(3, 1));
    c.Brush()->SetStyle(bsCross);
    c.FillRect(TRect{0, 0, 10, 10});
    c.Brush()->SetStyle(bsClear); // dots with clear gaps
    c.Pen()->SetMode(pmXor);
    c.Pen()->SetColor(clWhite);
    c.Pen()->SetStyle(psDot);
    c.MoveTo(0, 12);
    c.LineTo(19, 12);
    c.MoveTo(0, 0);
    c.LineTo(15, 15);
    InvertRect(&c, TRect{12, 0, 16, 4});
    // Each call changed the painter only for its own drawing.
    EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_SourceOver);
    EXPECT_EQ(p.brushOrigin(), QPoint(0, 0));
    EXPECT_EQ(p.pen(), pen);
    EXPECT_FALSE(p.hasClipping());
    c.EndPaint();
    p.end();
    EXPECT_EQ(img.pixel(13, 1) & 0xFFFFFF, 0x000000u); // inverted white
    EXPECT_EQ(img.pixel(0, 12) & 0xFFFFFF, 0x000000u); // white xor-ed on white: the first dot
    EXPECT_EQ(img.pixel(4, 12) & 0xFFFFFF, 0xFFFFFFu); // and the gap after it
}

TEST_F(CanvasTest, OverlayTogglesAndComposesOverPaintedContent) {
    TXorOverlay overlay;
    overlay.Resize(QSize(10, 10));
    TCanvas c;
    // From here to EndPaint the canvas draws into the overlay and not onto a picture.
    c.BeginOverlay(&overlay);
    c.Pen()->SetMode(pmXor);
    c.Pen()->SetColor(clWhite);
    c.MoveTo(0, 5);
    c.LineTo(10, 5);
    c.EndPaint();
    EXPECT_FALSE(overlay.Empty());
    QImage content(10, 10, QImage::Format_RGB32);
    content.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&content);
        overlay.Compose(&p);
    }
    // The stored line inverts the white content on row 5 and leaves row 4 alone.
    EXPECT_EQ(content.pixel(3, 5) & 0xFFFFFF, Black);
    EXPECT_EQ(content.pixel(3, 4) & 0xFFFFFF, White);
    // The same line again removes it.
    c.BeginOverlay(&overlay);
    c.Pen()->SetMode(pmXor);
    c.MoveTo(0, 5);
    c.LineTo(10, 5);
    c.EndPaint();
    // Two equal strokes cancel out, and the overlay has to notice that nothing is left rather than
    // keep an invisible line.
    EXPECT_TRUE(overlay.Empty());
}

TEST_F(CanvasTest, EllipseAndRoundRectStayInsideTheirBounds) {
    auto b = WhiteBitmap(20, 20);
    b->Canvas()->Brush()->SetColor(clRed);
    b->Canvas()->Ellipse(2, 3, 12, 15);
    // Containment is enough, since the exact outline of a curve depends on how it is rasterized.
    EXPECT_TRUE(QRect(2, 3, 10, 12).contains(InkBox(b->Image(), White)));
    auto b2 = WhiteBitmap(20, 20);
    b2->Canvas()->RoundRect(2, 3, 12, 15, 4, 4);
    EXPECT_TRUE(QRect(2, 3, 10, 12).contains(InkBox(b2->Image(), White)));
    // Halfway along the top, away from the rounded corners, the frame must lie exactly on the
    // upper bound.
    EXPECT_EQ(Px(b2.get(), 7, 3), Black);
}

TEST_F(CanvasTest, FontStreamsAsFormTextsWriteIt) {
    TFontHolder h;
    h.SetName(QStringLiteral("Holder1"));
    TMemoryStream s;
    s.WriteComponent(&h);
    const QString text = ObjectBinaryToText(s.Bytes());
    for (const char *line : {"Font.Charset = DEFAULT_CHARSET", "Font.Color = clWindowText", "Font.Height = -11",
                             "Font.Name = 'MS Sans Serif'", "Font.Style = []"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.toStdString();
    // Size is not stored, and Pitch still has its default, so neither may appear in the text.
    EXPECT_FALSE(text.contains(QStringLiteral("Font.Size")));
    EXPECT_FALSE(text.contains(QStringLiteral("Font.Pitch")));
    QString edited = text;
    // The height is edited in the text and comes back below as size 10, by the same rule as in the
    // font test.
    edited.replace(QStringLiteral("Font.Height = -11"), QStringLiteral("Font.Height = -13"));
    edited.replace(QStringLiteral("Font.Style = []"), QStringLiteral("Font.Style = [fsBold, fsItalic]"));
    edited.replace(QStringLiteral("DEFAULT_CHARSET"), QStringLiteral("RUSSIAN_CHARSET"));
    TFontHolder back;
    TMemoryStream in(ObjectTextToBinary(edited));
    in.ReadComponent(&back);
    EXPECT_EQ(back.Font()->Size(), 10);
    EXPECT_EQ(back.Font()->Style(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(back.Font()->Charset(), RUSSIAN_CHARSET);
}

} // namespace
