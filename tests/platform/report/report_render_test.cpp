// Prepared pages and the one renderer every output paints through.
#include "platform/report/ReportRender.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

// How many pixels inside R are darker than light grey.
int DarkPixels(const QImage &img, const QRect &R) {
    // Both ends of a QRect are inclusive, so QRect(9, 60, 2, 40) visits columns 9 to 10 and rows
    // 60 to 99, 80 pixels at most. R must lie inside the image, since QImage::pixel has no defined
    // result beyond it. Pure red, lightness about 127, counts as dark too.
    int n = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
            if (QColor(img.pixel(x, y)).lightness() < 160)
                ++n;
    return n;
}

// TRect takes left, top, right, bottom, whereas the QRect given to DarkPixels takes x, y, width,
// height. An empty Text gives a bare box for frames and fills.
TfrPreparedItem TextItem(const QString &Text, const TRect &R) {
    TfrPreparedItem it;
    it.Text = Text;
    it.Bounds = R;
    return it;
}

} // namespace

TEST(ReportRender, PaintsTextFramesFillsAndShapesWhereTheyArePlaced) {
    TfrPreparedReport doc;
    TfrPreparedPage &page = doc.AddPage(100, 50, poPortrait);
    // 100 mm and 50 mm at 96 pixels per inch are 377.95 and 188.98, rounded to the nearest pixel.
    ASSERT_EQ(page.WidthPx(), 378);
    ASSERT_EQ(page.HeightPx(), 189);
    TFont font;
    font.SetSize(12);
    TfrPreparedItem text = TextItem(QStringLiteral("Итого WWW"), TRect{10, 10, 200, 40});
    text.Font = doc.AddFont(&font);
    page.Items.push_back(text);
    TfrPreparedItem framed = TextItem(QString(), TRect{10, 60, 110, 100});
    framed.Frame = TfrFrameSides{frLeft, frTop, frRight, frBottom};
    framed.FrameWidth = 2;
    page.Items.push_back(framed);
    TfrPreparedItem filled = TextItem(QString(), TRect{200, 60, 260, 100});
    filled.FillColor = clRed;
    page.Items.push_back(filled);
    TfrPreparedItem line;
    line.Kind = TfrItemKind::Line;
    // Top equals bottom for a horizontal line, so its check scans rows 149 to 151 instead of a
    // single one.
    line.Bounds = TRect{10, 150, 300, 150};
    page.Items.push_back(line);

    const QImage img = frPageImage(doc, 0, 1.0);
    ASSERT_EQ(img.size(), QSize(378, 189));
    EXPECT_GT(DarkPixels(img, QRect(12, 11, 180, 26)), 30) << "the text is drawn";
    EXPECT_EQ(DarkPixels(img, QRect(220, 10, 150, 30)), 0) << "nothing right of the text";
    // The frame: two pixels centred on each edge (columns 9 and 10 on the left, 109 and 110 on the right), the
    // inside white.
    EXPECT_EQ(DarkPixels(img, QRect(9, 60, 2, 40)), 80);
    EXPECT_EQ(DarkPixels(img, QRect(109, 60, 2, 40)), 80);
    EXPECT_EQ(DarkPixels(img, QRect(11, 61, 98, 38)), 0);
    EXPECT_EQ(QColor(img.pixel(230, 80)), QColor(255, 0, 0));
    EXPECT_GT(DarkPixels(img, QRect(10, 149, 290, 3)), 250) << "the line";

    // Neighbouring framed cells share their edge: one line between them, not two.
    TfrPreparedReport grid;
    TfrPreparedPage &g = grid.AddPage(100, 50, poPortrait);
    for (int i = 0; i < 2; ++i) {
        TfrPreparedItem cell = TextItem(QString(), TRect{10 + 50 * i, 10, 60 + 50 * i, 30});
        cell.Frame = TfrFrameSides{frLeft, frTop, frRight, frBottom};
        g.Items.push_back(cell);
    }
    const QImage cells = frPageImage(grid, 0);
    // The window takes columns 55 to 64 and rows 15 to 24, clear of the horizontal edges at 10 and
    // 30. One shared line gives 10 dark pixels; two side by side would give 20.
    EXPECT_EQ(DarkPixels(cells, QRect(55, 15, 10, 10)), 10) << "one column at x = 60";

    // Twice the scale puts the same things twice as far.
    const QImage big = frPageImage(doc, 0, 2.0);
    ASSERT_EQ(big.size(), QSize(756, 378));
    EXPECT_EQ(QColor(big.pixel(460, 160)), QColor(255, 0, 0));
    // The left edge moves from 10 to 20 and the frame width grows from 2 to 4, so columns 18 to 21
    // over 80 rows make 320.
    EXPECT_EQ(DarkPixels(big, QRect(18, 120, 4, 80)), 320);
}

TEST(ReportRender, AlignmentAndMeasuredHeightFollowTheText) {
    TfrPreparedReport doc;
    TfrPreparedPage &page = doc.AddPage(100, 50, poPortrait);
    TfrPreparedItem right = TextItem(QStringLiteral("12,50"), TRect{0, 0, 300, 30});
    right.Alignment = taRightJustify;
    page.Items.push_back(right);
    const QImage img = frPageImage(doc, 0);
    EXPECT_EQ(DarkPixels(img, QRect(0, 0, 200, 30)), 0);
    // Needed beside the zero count above, which a page with no text at all would also pass.
    EXPECT_GT(DarkPixels(img, QRect(200, 0, 100, 30)), 10);

    TFont font;
    const Integer one = frTextHeight(&font, QStringLiteral("строка"), 300, true);
    const Integer three = frTextHeight(&font, QStringLiteral("строка\nвторая\nтретья"), 300, true);
    const Integer wrapped =
        frTextHeight(&font, QStringLiteral("слово слово слово слово слово слово слово слово"), 80, true);
    const Integer unwrapped =
        frTextHeight(&font, QStringLiteral("слово слово слово слово слово слово слово слово"), 80, false);
    EXPECT_GT(one, 8);
    // The inset is added once above and once below the whole text, not per line. With an inset of
    // 1 and lines of 15, one is 17 and three is 47, and 47 - 2 equals 3 * 15.
    EXPECT_EQ(three - 2 * frTextInsetY, 3 * (one - 2 * frTextInsetY));
    EXPECT_GT(wrapped, 3 * (one - 2));
    // With wrapping off the width of 80 has no effect on the height, and the eight words stay on
    // one line.
    EXPECT_EQ(unwrapped, one);
}

TEST(ReportRender, FindWalksItemsInPageOrderAndMergedFontsStayRight) {
    TfrPreparedReport a, b;
    TFont small, bold;
    bold.SetStyle(TFontStyles{fsBold});
    a.AddPage(210, 297, poPortrait).Items.push_back(TextItem(QStringLiteral("Иванов"), TRect{0, 0, 10, 10}));
    TfrPreparedPage &p = b.AddPage(210, 297, poPortrait);
    TfrPreparedItem it = TextItem(QStringLiteral("Петров и ИВАНОВ"), TRect{0, 0, 10, 10});
    b.AddFont(&small);
    // Bold is the second font of b, so a mix-up of font numbers in Append would show as a lost
    // bold style.
    it.Font = b.AddFont(&bold);
    p.Items.push_back(it);
    a.Append(b);
    ASSERT_EQ(a.PageCount(), 2);
    EXPECT_TRUE(a.Font(a.Page(1).Items[0].Font)->Style().Contains(fsBold));

    // Find reads page and item as the place to start and overwrites them with the place of the
    // match.
    Integer page = 0, item = 0;
    ASSERT_TRUE(a.Find(QStringLiteral("иванов"), false, page, item));
    EXPECT_EQ(page, 0);
    // Stepping item past the last match continues the search. Page 0 has no item 1, so Find goes
    // on to page 1 and starts there at item 0.
    item = 1;
    ASSERT_TRUE(a.Find(QStringLiteral("иванов"), false, page, item));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(item, 0);
    item = 1;
    // Nothing follows the last item, and the search does not wrap round to the match on page 0.
    EXPECT_FALSE(a.Find(QStringLiteral("иванов"), false, page, item));
    EXPECT_EQ(page, 1);
    page = 0;
    item = 0;
    EXPECT_FALSE(a.Find(QStringLiteral("иванов"), true, page, item)) << "case kept when asked";
    EXPECT_TRUE(a.Find(QStringLiteral("ИВАНОВ"), true, page, item));
    EXPECT_EQ(page, 1);
}
