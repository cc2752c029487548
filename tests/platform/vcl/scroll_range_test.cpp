// The scroll range of a scrolling window follows its children: growing, drawing back from the edge, hiding, leaving,
// scrolling, and a form read from text counting all of its children once they are loaded.
#include "platform/classes/Filer.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

TPanel *PanelAt(TScrollBox *box, Integer left, Integer top, Integer width, Integer height) {
    auto *p = Construct<TPanel>(box->Owner());
    p->SetBounds(left, top, width, height);
    p->SetParent(box);
    return p;
}

TEST(ScrollRange, FollowsTheChildAtTheEdgeBothWays) {
    auto *form = new TForm(nullptr, 0);
    auto *box = Construct<TScrollBox>(form);
    box->SetParent(form);
    box->SetBounds(0, 0, 100, 100);
    auto *a = PanelAt(box, 10, 10, 50, 50);   // reaches 60 x 60
    auto *b = PanelAt(box, 200, 20, 100, 30); // reaches 300 x 50
    auto *c = PanelAt(box, 5, 300, 20, 20);   // reaches 25 x 320
    EXPECT_EQ(box->HorzScrollBar()->Range(), 300);
    EXPECT_EQ(box->VertScrollBar()->Range(), 320);

    // The control at the right edge draws back: the next one out (A at 60) gives the range.
    b->SetBounds(0, 20, 40, 30);
    EXPECT_EQ(box->HorzScrollBar()->Range(), 60);
    // One that is not at the edge moves inwards: nothing changes; outwards past the edge: the range grows.
    a->SetBounds(10, 10, 20, 20);
    EXPECT_EQ(box->HorzScrollBar()->Range(), 40);
    a->SetBounds(10, 10, 500, 20);
    EXPECT_EQ(box->HorzScrollBar()->Range(), 510);
    // Hidden: not counted; shown again: counted.
    c->SetVisible(false);
    EXPECT_EQ(box->VertScrollBar()->Range(), 50);
    c->SetVisible(true);
    EXPECT_EQ(box->VertScrollBar()->Range(), 320);
    // Aligned children take no part in the range.
    c->SetAlign(alTop);
    EXPECT_EQ(box->VertScrollBar()->Range(), 50);
    c->SetAlign(alNone);
    c->SetBounds(5, 300, 20, 20);
    EXPECT_EQ(box->VertScrollBar()->Range(), 320);
    // The child at the edge leaves (freed, or taken to another parent).
    a->Free();
    EXPECT_EQ(box->HorzScrollBar()->Range(), 40);
    c->SetParent(form);
    EXPECT_EQ(box->VertScrollBar()->Range(), 50);
    form->Free();
}

TEST(ScrollRange, ScrollingKeepsTheRangeAndTheMarginCounts) {
    auto *form = new TForm(nullptr, 0);
    auto *box = Construct<TScrollBox>(form);
    box->SetParent(form);
    box->SetBounds(0, 0, 100, 100);
    box->VertScrollBar()->SetMargin(7);
    auto *far = PanelAt(box, 0, 400, 10, 10);
    PanelAt(box, 0, 50, 10, 10);
    EXPECT_EQ(box->VertScrollBar()->Range(), 417);
    box->VertScrollBar()->SetPosition(150);
    EXPECT_EQ(far->Top(), 250);
    EXPECT_EQ(box->VertScrollBar()->Range(), 417);
    // A move while scrolled is counted from the top of the content, not of the window.
    far->SetTop(100);
    EXPECT_EQ(box->VertScrollBar()->Range(), 267);
    form->Free();
}

TEST(ScrollRange, AFormReadFromTextCountsAllItsChildren) {
    QString text = QStringLiteral("object F: TForm\n  AutoScroll = True\n  Width = 200\n  Height = 200\n");
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("  object P%1: TPanel\n    Left = %2\n    Top = %3\n    Width = 10\n    Height = 10\n  end\n")
                    .arg(i)
                    .arg(i == 17 ? 900 : i * 3)
                    .arg(i == 30 ? 700 : i * 2);
    text += QStringLiteral("end\n");
    auto *form = new TForm(nullptr, 0);
    ReadComponentResFromText(text, form);
    EXPECT_EQ(form->HorzScrollBar()->Range(), 910);
    EXPECT_EQ(form->VertScrollBar()->Range(), 710);
    // The child at the bottom edge goes back up: the next lowest (P49 at 98 + 10) gives the range.
    static_cast<TControl *>(form->FindComponent(QStringLiteral("P30")))->SetTop(0);
    EXPECT_EQ(form->VertScrollBar()->Range(), 108);
    form->Free();
}

} // namespace
