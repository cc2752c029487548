// The code editor control's view: scroll ranges, wheel, and what it paints.
#include "memo_fixture.h"

#include "platform/vcl/WinApi.h"

#include <QColor>

using ViewMemo = MemoOnForm;

namespace {
QString Numbered(int N) {
    QStringList l;
    for (int i = 0; i < N; ++i)
        l << QStringLiteral("x%1").arg(i);
    return l.join(QStringLiteral("\r\n"));
}
// Whether a colour shows anywhere in a rectangle of the image.
bool Shows(const QImage &Img, const QRect &R, QRgb Color) {
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
            if (x >= 0 && y >= 0 && x < Img.width() && y < Img.height() && Rgb(Img, x, y) == Color)
                return true;
    return false;
}
int CountColor(const QImage &Img, const QRect &R, QRgb Color) {
    int n = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
            if (Rgb(Img, x, y) == Color)
                ++n;
    return n;
}
} // namespace

TEST_F(ViewMemo, ScrollRangesAndWheel) {
    Memo->SetText(Numbered(100));
    Memo->UpdateScrollBars();
    TScrollInfo v, h;
    v.fMask = h.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(Memo->Handle(), SB_VERT, v));
    ASSERT_TRUE(GetScrollInfo(Memo->Handle(), SB_HORZ, h));
    EXPECT_EQ(v.nMin, 0);
    EXPECT_EQ(v.nMax, 110);
    EXPECT_EQ(int(v.nPage), Memo->VisibleLineCount());
    EXPECT_EQ(h.nMax, 500);
    Memo->DoMouseWheelDown(TShiftState(), TPoint{});
    EXPECT_EQ(Memo->TopLine(), 3);
    Memo->DoMouseWheelUp(TShiftState(), TPoint{});
    Memo->DoMouseWheelUp(TShiftState(), TPoint{});
    EXPECT_EQ(Memo->TopLine(), 0);
    // All lines fit: the wheel does nothing.
    Memo->SetText(Numbered(3));
    Memo->DoMouseWheelDown(TShiftState(), TPoint{});
    EXPECT_EQ(Memo->TopLine(), 0);
    // Down with the caret scrolled out of view only brings the view back.
    Memo->SetText(Numbered(100));
    Memo->SetCaretPos(0, 2);
    Memo->SetTopLine(50);
    Memo->CaretDown();
    EXPECT_EQ(Caret().Y, 2);
    EXPECT_EQ(Memo->TopLine(), 2);
}

TEST_F(ViewMemo, GutterBookmarkAndErrorMark) {
    Memo->SetText(Numbered(5));
    Memo->SetBookmark(0, 1);
    Memo->FErrorLine = 3;
    const QImage img = Render();
    const QPoint o = ClientOffset();
    const int lh = Memo->LineHeight();
    EXPECT_EQ(Rgb(img, o.x() + 10, o.y() + 3 * lh), 0xC0C0C0u); // clBtnFace
    EXPECT_EQ(Rgb(img, o.x() + 27, o.y() + 5), 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, o.x() + 28, o.y() + 5), 0x808080u);
    // Bookmark 0 on line 0: a green cell from x 3 to 15 with a black frame.
    EXPECT_EQ(Rgb(img, o.x() + 3, o.y() + lh / 2), 0x000000u);
    EXPECT_EQ(Rgb(img, o.x() + 14, o.y() + lh / 2), 0x000000u);
    EXPECT_EQ(Rgb(img, o.x() + 13, o.y() + 1), 0x008000u);
    EXPECT_EQ(Rgb(img, o.x() + 2, o.y() + lh / 2), 0xC0C0C0u);
    // The error mark on 1-based line 3: (5, y + 4)-(13, y + 12), red in a black border.
    const int y = o.y() + 2 * lh;
    EXPECT_EQ(Rgb(img, o.x() + 9, y + 8), 0xFF0000u);
    EXPECT_EQ(Rgb(img, o.x() + 5, y + 4), 0x000000u);
    EXPECT_EQ(Rgb(img, o.x() + 12, y + 11), 0x000000u);
    EXPECT_NE(Rgb(img, o.x() + 13, y + 8), 0x000000u);
}

TEST_F(ViewMemo, StylesBreakpointsAndBlocks) {
    Memo->SetText(QStringLiteral("begin // note\r\n  s := 'txt';\r\n\r\nend;\r\nx"));
    Memo->ToggleBreakPoint(1);
    Memo->ToggleBreakPoint(2);
    Memo->SetCaretPos(1, 0);
    Memo->UpdateCaret();
    ASSERT_EQ(Memo->BlockEndLine(), 3);
    const QImage img = Render();
    const QPoint o = ClientOffset();
    const int lh = Memo->LineHeight(), cw = Memo->CharWidth(), gw = Memo->GutterWidth();
    auto cell = [&](int col, int line, int len) {
        return QRect(o.x() + gw + col * cw, o.y() + line * lh, len * cw, lh);
    };
    // The matched BEGIN: red on clInfoBk, framed blue.
    const QRect b = cell(0, 0, 5);
    EXPECT_EQ(Rgb(img, b.left(), b.top()), 0x0000FFu);
    EXPECT_TRUE(Shows(img, b.adjusted(1, 1, -1, -2), 0xFFFFE1u));
    EXPECT_TRUE(Shows(img, b.adjusted(1, 1, -1, -2), 0xFF0000u));
    EXPECT_TRUE(Shows(img, cell(6, 0, 7), 0x008000u)); // comment clGreen
    // The breakpoint line: white on red under its tokens only.
    EXPECT_TRUE(Shows(img, cell(0, 1, 2), 0xFF0000u));
    EXPECT_TRUE(Shows(img, cell(7, 1, 5), 0xFFFFFFu));
    EXPECT_FALSE(Shows(img, cell(20, 1, 10), 0xFF0000u));
    EXPECT_FALSE(Shows(img, cell(0, 2, 10), 0xFF0000u)); // an empty breakpoint line shows nothing
    // The outermost block's END is followed by a silver rule at the bottom row of its line.
    EXPECT_EQ(Rgb(img, o.x() + gw + 40 * cw, o.y() + 4 * lh - 1), 0xC0C0C0u);
    EXPECT_NE(Rgb(img, o.x() + gw + 40 * cw, o.y() + 1 * lh - 1), 0xC0C0C0u);
    // The string on a line without breakpoint: clTeal.
    Memo->ToggleBreakPoint(1);
    const QImage img2 = Render();
    EXPECT_TRUE(Shows(img2, cell(7, 1, 5), 0x008080u));
    EXPECT_TRUE(Shows(img2, cell(0, 0, 5), 0xFF0000u));
}

TEST_F(ViewMemo, PaintFollowsCommentsOpenedAboveTheView) {
    // A block comment opened far above the top line colours the lines below it.
    QStringList body;
    for (int i = 0; i < 60; ++i)
        body << QStringLiteral("MMMMMMMMMMMM");
    Memo->SetText(QStringLiteral("{\r\n") + body.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n}\r\nbegin"));
    Memo->SetTopLine(30);
    QImage img = Render();
    const QPoint o = ClientOffset();
    const int lh = Memo->LineHeight(), cw = Memo->CharWidth(), gw = Memo->GutterWidth();
    const QRect first(o.x() + gw, o.y(), 12 * cw, lh);
    EXPECT_TRUE(Shows(img, first, 0x008000u));
    // Closing the comment above the view changes the colour of the view.
    Memo->Lines()->Put(0, QStringLiteral("{}"));
    img = Render();
    EXPECT_FALSE(Shows(img, first, 0x008000u));
    EXPECT_EQ(CountColor(img, first, 0x008000u), 0);
}

TEST_F(ViewMemo, WithoutStylerAllIsBlackAndNothingIsAComment) {
    Memo->SetStyler(nullptr);
    Memo->SetText(QStringLiteral("begin { c } 'str'"));
    const QImage img = Render();
    const QPoint o = ClientOffset();
    const QRect line(o.x() + Memo->GutterWidth(), o.y(), 17 * Memo->CharWidth(), Memo->LineHeight());
    EXPECT_FALSE(Shows(img, line, 0x008000u));
    EXPECT_FALSE(Shows(img, line, 0x800000u));
    EXPECT_TRUE(Shows(img, line, 0x000000u));
}

TEST_F(ViewMemo, MouseSelectsAndRightClickKeepsTheSelection) {
    Memo->SetText(QStringLiteral("alpha beta\r\ngamma"));
    const int lh = Memo->LineHeight(), cw = Memo->CharWidth(), gw = Memo->GutterWidth();
    Memo->MouseDown(mbLeft, TShiftState{ssLeft}, gw + 6 * cw, lh / 2);
    Memo->MouseMove(TShiftState{ssLeft}, gw + 10 * cw, lh / 2);
    Memo->MouseUp(mbLeft, TShiftState(), gw + 10 * cw, lh / 2);
    EXPECT_EQ(Memo->GetSelText(), QStringLiteral("beta"));
    // Right click inside keeps selection and caret; elsewhere moves the caret and clears it.
    Memo->MouseDown(mbRight, TShiftState{ssRight}, gw + 8 * cw, lh / 2);
    EXPECT_EQ(Memo->GetSelText(), QStringLiteral("beta"));
    EXPECT_EQ(Caret(), (TPoint{10, 0}));
    Memo->MouseDown(mbRight, TShiftState{ssRight}, gw + 2 * cw, lh + lh / 2);
    EXPECT_FALSE(Memo->HasSelection());
    EXPECT_EQ(Caret(), (TPoint{2, 1}));
    // A double click selects the word; a click far right stays in the text's lines.
    Memo->MouseDown(mbLeft, TShiftState{ssLeft, ssDouble}, gw + 3 * cw, lh / 2);
    EXPECT_EQ(Memo->GetSelText(), QStringLiteral("alpha"));
    Memo->MouseDown(mbLeft, TShiftState{ssLeft}, gw + 70 * cw, 30 * lh);
    EXPECT_EQ(Caret(), (TPoint{70, 1}));
}

TEST(MemoWindow, BarsShowTheTextAsSoonAsThereIsAWindow) {
    TForm form(nullptr, 0);
    form.SetBounds(0, 0, 400, 300);
    auto *m = new TScriptMemo(&form);
    m->SetParent(&form);
    m->SetAlign(alClient);
    m->SetText(Numbered(200));
    form.Show();
    QApplication::processEvents();
    TScrollInfo v;
    v.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(m->Handle(), SB_VERT, v));
    EXPECT_EQ(v.nMax, 210);
    EXPECT_TRUE(m->ScrollBarVisible(SB_VERT));
}
