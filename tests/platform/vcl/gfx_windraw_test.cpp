// The Win32-style drawing calls on a rendered bitmap: edges, text layout and measurement, inversion, clipping.
#include "gfx_util.h"

#include "platform/classes/Streams.h"
#include "platform/vcl/WinDraw.h"

#include <gtest/gtest.h>

using namespace gfxtest;

namespace {

// These are QRgb values as Px returns them, red in the high byte and alpha masked off. Colours
// handed to the canvas have red in the low byte, so a 0x0000FF given to SetBkColor is read back as
// 0xFF0000.
constexpr QRgb White = 0xFFFFFF;
constexpr QRgb Black = 0x000000;
constexpr QRgb Face = 0xC0C0C0;
constexpr QRgb Shadow = 0x808080;
constexpr QRgb Light = 0xDFDFDF;

class WinDrawTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for every test, so this runs each time; EnsureApp does nothing
    // once an application exists.
    void SetUp() override { EnsureApp(); }
};

// One row of pixels as the colours in it.
std::vector<QRgb> Row(TBitmap *B, int Y, int X0, int X1) {
    // X1 is exclusive: Row(b, 0, 0, 8) gives the eight pixels 0 to 7, so the expected vectors need
    // exactly X1 - X0 entries.
    std::vector<QRgb> v;
    for (int x = X0; x < X1; ++x)
        v.push_back(Px(B, x, Y));
    return v;
}

TEST_F(WinDrawTest, SystemColoursAndMetricsAreTheClassicFixedOnes) {
    // The expected numbers have blue in the high byte and red in the low one: clHighlight's
    // 0x800000 is a dark blue, and clRed's 0x0000FF becomes QColor(255, 0, 0) two checks below.
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(clHighlight), 0x800000);
    EXPECT_EQ(ColorToRGB(clBtnShadow), 0x808080);
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 17);
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
    EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
    EXPECT_EQ(GetSystemMetrics(SM_CXCURSOR), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 18);
    // The screen's width depends on the machine running the tests, so it can only be required to
    // be positive.
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    // value(0) gives an empty string for an empty list, so a face without a mapping fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(MapFontFace(QStringLiteral("Tahoma")).value(0), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(MapFontFace(QStringLiteral("Times New Roman")).value(0), QStringLiteral("Liberation Serif"));
}

TEST_F(WinDrawTest, EdgeRaisedRowsAndColumns) {
    auto b = WhiteBitmap(8, 6);
    TRect r{0, 0, 8, 6};
    // The edge takes two pixels on every side. Of the 8 by 6 rectangle that leaves columns 2 to 5
    // and rows 2 to 3 for BF_MIDDLE to fill with the face colour.
    ASSERT_TRUE(DrawEdge(b->Canvas(), r, EDGE_RAISED, BF_RECT | BF_MIDDLE));
    // Top row: light, the last pixel taken by the right edge's dark shadow.
    EXPECT_EQ(Row(b.get(), 0, 0, 8), (std::vector<QRgb>{Light, Light, Light, Light, Light, Light, Light, Black}));
    // Second row: light, highlight inside, shadow at the inner right, dark at the outer right.
    EXPECT_EQ(Row(b.get(), 1, 0, 8), (std::vector<QRgb>{Light, White, White, White, White, White, Shadow, Black}));
    // The extra parentheses round the vector are needed: the preprocessor would otherwise split
    // the macro's arguments at the commas inside the braces.
    EXPECT_EQ(Row(b.get(), 2, 0, 8), (std::vector<QRgb>{Light, White, Face, Face, Face, Face, Shadow, Black}));
    // Row 4 is the inner bottom line. It runs from column 1 to 6 only, so the outer left and right
    // lines still show at both ends.
    EXPECT_EQ(Row(b.get(), 4, 0, 8), (std::vector<QRgb>{Light, Shadow, Shadow, Shadow, Shadow, Shadow, Shadow, Black}));
    // The outer bottom line covers both corners, including column 0, which is light in the rows
    // above. Round brackets make this eight black pixels; braces would make a vector of the two
    // values 8 and Black.
    EXPECT_EQ(Row(b.get(), 5, 0, 8), (std::vector<QRgb>(8, Black)));
}

TEST_F(WinDrawTest, EdgeSunkenFlatMonoAndAdjust) {
    struct Case {
        Cardinal Edge, Flags;
        std::vector<QRgb> Top, Second;
    } cases[] = {
        {EDGE_SUNKEN,
         BF_RECT,
         {Shadow, Shadow, Shadow, Shadow, Shadow, White},
         {Shadow, Black, Black, Black, Light, White}},
        {EDGE_SUNKEN,
         BF_RECT | BF_FLAT,
         {Shadow, Shadow, Shadow, Shadow, Shadow, Shadow},
         {Shadow, Face, Face, Face, Face, Shadow}},
        {EDGE_RAISED,
         BF_RECT | BF_MONO,
         {Black, Black, Black, Black, Black, Black},
         {Black, White, White, White, White, Black}},
        {BDR_RAISEDINNER,
         BF_RECT,
         {White, White, White, White, White, Shadow},
         {White, White, White, White, White, Shadow}},
    };
    // Row 0 shows the outer line and row 1 the inner one between the ends of the outer left and
    // right lines. BDR_RAISEDINNER draws a single line, so in its second row white stands for both
    // the highlight at the left and the untouched inside.
    for (const Case &k : cases) {
        auto b = WhiteBitmap(6, 6);
        TRect r{0, 0, 6, 6};
        DrawEdge(b->Canvas(), r, k.Edge, k.Flags);
        // The streamed edge and flags name the failing case, as all cases share these two checks.
        EXPECT_EQ(Row(b.get(), 0, 0, 6), k.Top) << k.Edge << "/" << k.Flags;
        EXPECT_EQ(Row(b.get(), 1, 0, 6), k.Second) << k.Edge << "/" << k.Flags;
    }
    auto b = WhiteBitmap(10, 10);
    TRect r{0, 0, 10, 10};
    // BF_ADJUST moves each drawn side inwards by the lines drawn there. EDGE_SUNKEN has two, so
    // 0..10 becomes 2..8 both ways.
    DrawEdge(b->Canvas(), r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    EXPECT_EQ(r, TRect(2, 2, 8, 8));
    TRect one{0, 0, 10, 10};
    // One line, and only on the left and top, so those sides move by 1 while right and bottom stay
    // at 10.
    DrawEdge(b->Canvas(), one, BDR_SUNKENOUTER, BF_LEFT | BF_TOP | BF_ADJUST);
    EXPECT_EQ(one, TRect(1, 1, 10, 10));
    // Bottom only: a single line in the last row.
    auto b2 = WhiteBitmap(6, 6);
    TRect r2{0, 0, 6, 6};
    // The line is grey, so it stands out from the white bitmap; y = 5 is the last row because the
    // rectangle's bottom, 6, is exclusive.
    DrawEdge(b2->Canvas(), r2, BDR_RAISEDINNER, BF_BOTTOM);
    EXPECT_EQ(InkBox(b2->Image(), White), QRect(0, 5, 6, 1));
}

TEST_F(WinDrawTest, DrawTextAlignsInsideTheRectangle) {
    struct Case {
        Cardinal Format;
        char Horz; // l c r
        char Vert; // t c b
    } cases[] = {
        {DT_LEFT | DT_SINGLELINE, 'l', 't'},
        {DT_CENTER | DT_SINGLELINE | DT_VCENTER, 'c', 'c'},
        {DT_RIGHT | DT_SINGLELINE | DT_BOTTOM, 'r', 'b'},
    };
    for (const Case &k : cases) {
        auto b = WhiteBitmap(120, 40);
        TCanvas *c = b->Canvas();
        // InkBox takes in every pixel that is not white, so the text is drawn with a clear brush
        // to leave only glyphs to measure.
        c->Brush()->SetStyle(bsClear);
        TRect r{10, 5, 110, 35};
        const int w = c->TextWidth(QStringLiteral("Mm"));
        const int h = c->TextHeight(QStringLiteral("Mm"));
        // A length of -1 means the whole string, as in Win32.
        DrawText(c, QStringLiteral("Mm"), -1, r, k.Format);
        const QRect ink = InkBox(b->Image(), White);
        ASSERT_FALSE(ink.isEmpty());
        // The text cell is w wide inside 10..110. If w were 20, it would start at 10 on the left,
        // (10 + 110 - 20) / 2 = 50 in the centre and 90 on the right; the vertical case works the
        // same way with 5..35 and h.
        const int expLeft = k.Horz == 'l' ? 10 : k.Horz == 'c' ? (10 + 110 - w) / 2 : 110 - w;
        const int expTop = k.Vert == 't' ? 5 : k.Vert == 'c' ? (5 + 35 - h) / 2 : 35 - h;
        // Glyphs do not fill their cell, so the ink is only required to lie within it.
        // QRect::right() and bottom() are the last ink pixels, so comparing them with start plus
        // size leaves one pixel of slack for ink that touches the cell's end.
        EXPECT_GE(ink.left(), expLeft) << k.Format;
        EXPECT_LE(ink.right(), expLeft + w) << k.Format;
        EXPECT_GE(ink.top(), expTop) << k.Format;
        EXPECT_LE(ink.bottom(), expTop + h) << k.Format;
    }
}

TEST_F(WinDrawTest, DrawTextCalcRectMeasuresWithoutDrawing) {
    auto b = WhiteBitmap(200, 100);
    TCanvas *c = b->Canvas();
    const int lineH = c->TextHeight(QStringLiteral("x"));
    // An empty rectangle away from the origin shows that measuring keeps the top left corner and
    // sets the far sides from it: Right becomes 5 plus the width, not the width alone.
    TRect r{5, 5, 5, 5};
    EXPECT_EQ(DrawText(c, QStringLiteral("Hello"), -1, r, DT_CALCRECT | DT_SINGLELINE), lineH);
    EXPECT_EQ(r, TRect(5, 5, 5 + c->TextWidth(QStringLiteral("Hello")), 5 + lineH));
    // Two lines; the mnemonic does not count.
    TRect r2{0, 0, 0, 0};
    // Without DT_SINGLELINE the newline starts a second line even though no word break is asked
    // for. The width is that of the widest line, here "Save as".
    DrawText(c, QStringLiteral("&Open\nSave as"), -1, r2, DT_CALCRECT);
    EXPECT_EQ(r2.Bottom, 2 * lineH);
    EXPECT_EQ(r2.Right, c->TextWidth(QStringLiteral("Save as")));
    // Word breaks inside the width.
    const int wordW = c->TextWidth(QStringLiteral("alpha beta"));
    // The width fits "alpha beta" exactly, so the break falls after the second word. The space at
    // the break must not count, or Right would come out larger than wordW.
    TRect r3{0, 0, wordW, 0};
    DrawText(c, QStringLiteral("alpha beta alpha beta"), -1, r3, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(r3.Right, wordW);
    EXPECT_EQ(r3.Bottom, 2 * lineH);
    // A text narrower than the width narrows the rectangle to it (a hint sized for the screen's width fits its
    // text); a word longer than the width widens it.
    TRect r5{10, 0, 10 + 1000, 0};
    DrawText(c, QStringLiteral("Button"), -1, r5, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    EXPECT_EQ(r5.Right, 10 + c->TextWidth(QStringLiteral("Button")));
    // Five pixels are too few for the word, and DT_WORDBREAK breaks between words, not inside one.
    TRect r6{0, 0, 5, 0};
    DrawText(c, QStringLiteral("alpha"), -1, r6, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(r6.Right, c->TextWidth(QStringLiteral("alpha")));
    // Empty text has no height.
    TRect r4{0, 0, 50, 50};
    // The rectangle starts out 50 high, so a Bottom of 0 shows that the call has set it and not
    // merely left it alone.
    EXPECT_EQ(DrawText(c, QString(), -1, r4, DT_CALCRECT), 0);
    EXPECT_EQ(r4.Bottom, 0);
    // All the calls above share this bitmap, so one look at the end proves that none of them
    // painted. InkBox returns a null QRect when it finds no ink.
    EXPECT_EQ(InkBox(b->Image(), White), QRect());
}

TEST_F(WinDrawTest, MnemonicsAreUnderlinedAndDoubleAmpersandIsLiteral) {
    // Starts at a value that is neither an index nor the -1 for "no mnemonic", so the first check
    // also proves that the result was written.
    int under = -2;
    EXPECT_EQ(StripMnemonics(QStringLiteral("&File"), &under), QStringLiteral("File"));
    EXPECT_EQ(under, 0);
    EXPECT_EQ(StripMnemonics(QStringLiteral("Save && E&xit"), &under), QStringLiteral("Save & Exit"));
    // The index counts in the stripped text: x is at 10 in "Save && E&xit" but at 8 in "Save &
    // Exit", since two ampersands before it are gone.
    EXPECT_EQ(under, 8);
    EXPECT_EQ(StripMnemonics(QStringLiteral("A&&B"), &under), QStringLiteral("A&B"));
    // A doubled ampersand marks no letter, and the 8 left from the call before must be
    // overwritten.
    EXPECT_EQ(under, -1);

    auto withPrefix = WhiteBitmap(80, 30);
    auto noPrefix = WhiteBitmap(80, 30);
    TRect r{0, 0, 80, 30};
    withPrefix->Canvas()->Brush()->SetStyle(bsClear);
    noPrefix->Canvas()->Brush()->SetStyle(bsClear);
    DrawText(withPrefix->Canvas(), QStringLiteral("&a"), -1, r, DT_SINGLELINE);
    DrawText(noPrefix->Canvas(), QStringLiteral("a"), -1, r, DT_SINGLELINE);
    // Same glyph, plus an underline below it.
    const QRect a = InkBox(withPrefix->Image(), White), b = InkBox(noPrefix->Image(), White);
    // The letter a has no descender, so the underline reaches lower than the glyph itself; a
    // letter such as g could hide the difference.
    EXPECT_GT(a.bottom(), b.bottom());
    EXPECT_EQ(a.top(), b.top());
    // DT_NOPREFIX shows the ampersand.
    TRect m{0, 0, 0, 0};
    // This call only measures, so the ink already on the bitmap does not matter.
    DrawText(noPrefix->Canvas(), QStringLiteral("&a"), -1, m, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    EXPECT_EQ(m.Right, noPrefix->Canvas()->TextWidth(QStringLiteral("&a")));
}

TEST_F(WinDrawTest, DrawTextOpaqueFillsTheTextCellAndEllipsisFits) {
    auto b = WhiteBitmap(100, 20);
    TCanvas *c = b->Canvas();
    SetBkMode(c, OPAQUE);
    SetBkColor(c, 0x0000FF); // red
    TRect r{0, 0, 100, 20};
    // Only the cell of "ab" is filled, not the whole rectangle: the first pixel turns red while
    // column 99, far beyond two letters, stays white.
    DrawText(c, QStringLiteral("ab"), -1, r, DT_SINGLELINE);
    EXPECT_EQ(Px(b.get(), 0, 0), 0xFF0000u);
    EXPECT_EQ(Px(b.get(), 99, 0), White);
    auto b2 = WhiteBitmap(100, 20);
    b2->Canvas()->Brush()->SetStyle(bsClear);
    // The limit is 40 on a bitmap 100 wide. As DT_NOCLIP turns clipping off, ink that stays left
    // of 40 means the text itself was shortened.
    TRect n{0, 0, 40, 20};
    DrawText(b2->Canvas(), QStringLiteral("A long caption that does not fit"), -1, n,
             DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_LT(InkBox(b2->Image(), White).right(), 40);
}

TEST_F(WinDrawTest, InvertRectAndPatBltToggle) {
    auto b = WhiteBitmap(10, 10);
    TCanvas *c = b->Canvas();
    // Right and bottom are exclusive, so 2..5 covers three pixels each way. Inverting the same
    // area twice must bring back the white.
    InvertRect(c, TRect{2, 2, 5, 5});
    EXPECT_EQ(InkBox(b->Image(), White), QRect(2, 2, 3, 3));
    EXPECT_EQ(Px(b.get(), 2, 2), Black);
    InvertRect(c, TRect{2, 2, 5, 5});
    EXPECT_EQ(InkBox(b->Image(), White), QRect());
    c->Brush()->SetColor(clRed);
    // PATINVERT xors the brush into the picture: red 0xFF0000 on white 0xFFFFFF gives 0x00FFFF,
    // and the same call again gives white, which the next steps start from.
    PatBlt(c, 1, 1, 3, 3, PATINVERT);
    EXPECT_EQ(Px(b.get(), 1, 1), 0x00FFFFu);
    PatBlt(c, 1, 1, 3, 3, PATINVERT);
    EXPECT_EQ(Px(b.get(), 1, 1), White);
    PatBlt(c, 0, 0, 2, 2, BLACKNESS);
    EXPECT_EQ(Px(b.get(), 1, 1), Black);
    PatBlt(c, 0, 0, 2, 2, DSTINVERT);
    EXPECT_EQ(Px(b.get(), 1, 1), White);
}

TEST_F(WinDrawTest, ClippingCalls) {
    auto b = WhiteBitmap(20, 20);
    TCanvas *c = b->Canvas();
    EXPECT_EQ(IntersectClipRect(c, 2, 2, 12, 12), SIMPLEREGION);
    // Cutting a hole out of the single rectangle leaves a ring, which is no longer one rectangle,
    // hence COMPLEXREGION.
    EXPECT_EQ(ExcludeClipRect(c, 4, 4, 8, 8), COMPLEXREGION);
    // The three probes lie on the ring, inside the hole and outside the outer rectangle.
    EXPECT_TRUE(RectVisible(c, TRect{2, 2, 3, 3}));
    EXPECT_FALSE(RectVisible(c, TRect{5, 5, 7, 7}));
    EXPECT_FALSE(RectVisible(c, TRect{14, 14, 16, 16}));
    TRect box;
    GetClipBox(c, box);
    // The clip box is the bounding rectangle of the region, so the hole does not show in it.
    EXPECT_EQ(box, TRect(2, 2, 12, 12));
    c->Brush()->SetColor(clBlack);
    // The ring clip and the black brush are both set before the save, so both are still there
    // after RestoreDC.
    const int saved = SaveDC(c);
    c->FillRect(TRect{0, 0, 20, 20});
    EXPECT_EQ(c->Pixels(2, 2), clBlack);
    EXPECT_EQ(c->Pixels(5, 5), clWhite);
    // The clip's right and bottom are exclusive, so (12, 12) is the first pixel beyond it.
    EXPECT_EQ(c->Pixels(12, 12), clWhite);
    // Restoring takes the saved state off the stack, so the following call with -1, the most
    // recent state, finds none.
    EXPECT_TRUE(RestoreDC(c, saved));
    EXPECT_FALSE(RestoreDC(c, -1)); // nothing saved any more
    // The restored state still has the ring clip. Without removing it the second fill could not
    // reach (15, 15).
    SelectClipRect(c, nullptr);
    c->FillRect(TRect{0, 0, 20, 20});
    EXPECT_EQ(Px(b.get(), 15, 15), Black);
}

TEST_F(WinDrawTest, TextMetricsAndColours) {
    auto b = WhiteBitmap(4, 4);
    TCanvas *c = b->Canvas();
    TTextMetric tm;
    ASSERT_TRUE(GetTextMetrics(c, tm));
    // The height is the cell's own, without the leading between lines, and must agree with
    // TextHeight so that both ways of laying out lines match.
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmHeight, c->TextHeight(QStringLiteral("W")));
    EXPECT_GT(tm.tmAveCharWidth, 2);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tm.tmOverhang, 0);
    // The setters return the value they replace, so these checks read the defaults and depend on
    // nothing having changed the canvas before.
    EXPECT_EQ(SetTextColor(c, 0x0000FF), COLORREF(0)); // was clWindowText: black
    EXPECT_EQ(GetTextColor(c), COLORREF(0x0000FF));
    EXPECT_EQ(SetBkMode(c, TRANSPARENT), OPAQUE);
    EXPECT_EQ(GetBkMode(c), TRANSPARENT);
    EXPECT_EQ(SetROP2(c, R2_XORPEN), R2_COPYPEN);
    // The Win32 call and the Pen object share one mode, so a change through SetROP2 is seen
    // through Mode().
    EXPECT_EQ(c->Pen()->Mode(), pmXor);
    EXPECT_EQ(GetDeviceCaps(c, LOGPIXELSY), 96);
}

TEST_F(WinDrawTest, MirroredLayoutFlipsFiguresButKeepsTextReadable) {
    auto b = WhiteBitmap(20, 10);
    TCanvas *c = b->Canvas();
    // With a bitmap 20 wide, logical column x lands on 19 - x: columns 0 to 2 become 17 to 19.
    SetLayout(c, LAYOUT_RTL);
    EXPECT_EQ(GetLayout(c), LAYOUT_RTL);
    c->Brush()->SetColor(clBlack);
    c->FillRect(TRect{0, 0, 3, 2});
    c->SetPixels(0, 5, clBlack);
    // Pixels() mirrors as SetPixels() does, so it finds the point at 0, while Px reads the image
    // itself and finds it at 19.
    EXPECT_EQ(c->Pixels(0, 5), clBlack);
    // The box joins the rectangle in rows 0 to 1 with the point in row 5, hence 6 rows; the white
    // pixel at (19, 4) shows that they are separate.
    EXPECT_EQ(InkBox(b->Image(), White), QRect(17, 0, 3, 6));
    EXPECT_EQ(Px(b.get(), 19, 5), Black);
    EXPECT_EQ(Px(b.get(), 19, 4), White);
    // Text at x = 0 in mirrored layout ends at the right edge and reads as unmirrored text does.
    auto plain = WhiteBitmap(60, 20), mirrored = WhiteBitmap(60, 20);
    plain->Canvas()->Brush()->SetStyle(bsClear);
    mirrored->Canvas()->Brush()->SetStyle(bsClear);
    const int w = plain->Canvas()->TextWidth(QStringLiteral("Fg"));
    // A cell w wide that starts at mirrored 0 covers the image's columns 60 - w to 59, so the
    // unmirrored text has to start at 60 - w for the two images to be equal.
    plain->Canvas()->TextOut(60 - w, 2, QStringLiteral("Fg"));
    SetLayout(mirrored->Canvas(), LAYOUT_RTL);
    mirrored->Canvas()->TextOut(0, 2, QStringLiteral("Fg"));
    SetLayout(mirrored->Canvas(), 0);
    EXPECT_EQ(plain->Image(), mirrored->Image());
}

TEST_F(WinDrawTest, ScrollArrowsAreCentredAndPushedShiftsThem) {
    auto b = WhiteBitmap(16, 16);
    TRect r{0, 0, 16, 16};
    ASSERT_TRUE(DrawFrameControl(b->Canvas(), r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX));
    // The face is raised button face; the arrow is black, 7 wide and 4 tall.
    QRect arrow;
    // The scan leaves out the two pixels of edge on each side, because the raised edge has black
    // lines of its own at the right and bottom.
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x)
            if (Px(b.get(), x, y) == Black)
                arrow = arrow.united(QRect(x, y, 1, 1));
    EXPECT_EQ(arrow.width(), 7);
    EXPECT_EQ(arrow.height(), 4);
    EXPECT_EQ(Px(b.get(), 0, 0), Light);
    auto pushed = WhiteBitmap(16, 16);
    TRect rp{0, 0, 16, 16};
    DrawFrameControl(pushed->Canvas(), rp, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_PUSHED | DFCS_FLAT);
    QRect arrowP;
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x)
            if (Px(pushed.get(), x, y) == Black)
                arrowP = arrowP.united(QRect(x, y, 1, 1));
    // Only the position may change: the box must have the same size, one pixel further right and
    // down.
    EXPECT_EQ(arrowP, arrow.translated(1, 1));
    // Inactive: grey arrow with a white shadow, no black.
    auto inactive = WhiteBitmap(16, 16);
    TRect ri{0, 0, 16, 16};
    DrawFrameControl(inactive->Canvas(), ri, DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE);
    bool anyBlack = false;
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x)
            anyBlack = anyBlack || Px(inactive.get(), x, y) == Black;
    EXPECT_FALSE(anyBlack);
}

TEST_F(WinDrawTest, CheckBoxShowsTheMarkOnlyWhenChecked) {
    auto off = WhiteBitmap(13, 13), on = WhiteBitmap(13, 13);
    // Both boxes use the same rectangle, so the probes below hit the same spots with and without
    // the mark.
    TRect r{0, 0, 13, 13};
    DrawFrameControl(off->Canvas(), r, DFC_BUTTON, DFCS_BUTTONCHECK);
    DrawFrameControl(on->Canvas(), r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    EXPECT_EQ(Px(off.get(), 6, 6), White);
    EXPECT_EQ(Px(on.get(), 4, 7), Black);
    EXPECT_EQ(Px(off.get(), 0, 0), Shadow);
}

TEST_F(WinDrawTest, BitBltCopiesAndCombinesWithoutTouchingTheSource) {
    auto src = WhiteBitmap(8, 8);
    src->Canvas()->Brush()->SetColor(clRed);
    // Columns 0 to 3 are red and 4 to 7 white, so a copy that is off by a column shows up at the
    // border between them.
    src->Canvas()->FillRect(TRect{0, 0, 4, 8});
    TMemoryStream saved;
    src->SaveToStream(&saved);
    TBitmap loaded;
    // Writing left the position at the end of the stream; loading has to start from the beginning.
    saved.SetPosition(0);
    loaded.LoadFromStream(&saved);
    auto dest = WhiteBitmap(8, 8);
    // Source columns 2 to 5 go to the same columns, giving red at 2 and 3 and white at 4 and 5.
    // Rows from 4 on and columns before 2 must stay as they were.
    ASSERT_TRUE(BitBlt(dest->Canvas(), 2, 0, 4, 4, loaded.Canvas(), 2, 0, SRCCOPY));
    EXPECT_EQ(Px(dest.get(), 2, 0), 0xFF0000u);
    EXPECT_EQ(Px(dest.get(), 3, 3), 0xFF0000u);
    EXPECT_EQ(Px(dest.get(), 4, 0), White);
    EXPECT_EQ(Px(dest.get(), 1, 0), White);
    EXPECT_EQ(Px(dest.get(), 2, 4), White);
    BitBlt(dest->Canvas(), 0, 0, 8, 8, loaded.Canvas(), 0, 0, SRCINVERT);
    EXPECT_EQ(Px(dest.get(), 2, 0), Black);     // red xor red
    EXPECT_EQ(Px(dest.get(), 0, 7), 0x00FFFFu); // red xor white
    // The source was only read: it still saves its own bytes.
    TMemoryStream again;
    loaded.SaveToStream(&again);
    // Using the bitmap's canvas as a source must not count as a change to the picture, so what was
    // loaded is written out byte for byte.
    EXPECT_EQ(again.Bytes(), saved.Bytes());
    // Stretching doubles each pixel.
    auto big = WhiteBitmap(16, 16);
    StretchBlt(big->Canvas(), 0, 0, 16, 16, loaded.Canvas(), 0, 0, 8, 8, SRCCOPY);
    // Source column 3, the last red one, covers columns 6 and 7, and column 4 starts at 8; row 7
    // likewise reaches down to 15.
    EXPECT_EQ(Px(big.get(), 7, 15), 0xFF0000u);
    EXPECT_EQ(Px(big.get(), 8, 0), White);
}

TEST_F(WinDrawTest, HatchBrushesDrawLinesOverTheBackgroundColour) {
    auto b = WhiteBitmap(16, 16);
    TCanvas *c = b->Canvas();
    c->Brush()->SetColor(clBlack);
    c->Brush()->SetStyle(bsHorizontal);
    SetBkColor(c, 0x0000FF);
    SetBkMode(c, OPAQUE);
    c->FillRect(TRect{0, 0, 16, 16});
    // One column crosses every horizontal line. The sum of 16 means that no pixel kept the white
    // from before, and more red than black means that the gaps are wider than the lines.
    int black = 0, red = 0;
    for (int y = 0; y < 16; ++y) {
        black += Px(b.get(), 5, y) == Black;
        red += Px(b.get(), 5, y) == 0xFF0000u;
    }
    EXPECT_EQ(black + red, 16);
    EXPECT_GT(black, 0);
    EXPECT_GT(red, black);
}

} // namespace
