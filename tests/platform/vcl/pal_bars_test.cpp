// Header sections sized and clicked with the mouse, the month calendar's days and selection, the cool bar's and
// control bar's bands, and the page scroller's position.
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/ComCtrlsCalendar.h"
#include "platform/vcl/ComCtrlsBars.h"
#include "platform/vcl/ExtCtrlsControlBar.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives each test a fresh form of 500 x 400. The controls are created with the form as owner, so
// deleting it in TearDown frees them, and the tests need no cleanup even when an ASSERT ends them
// early. The aliases below only give each control's tests a suite name of their own.
struct FormFixture : ::testing::Test {
    void SetUp() override {
        form = new TForm(nullptr, 0);
        form->SetBounds(0, 0, 500, 400);
    }
    void TearDown() override { delete form; }
    TForm *form = nullptr;
};

using HeaderControlTest = FormFixture;

// Drives the control through its mouse methods directly, with no window events, so the widths
// follow from the coordinates alone.
TEST_F(HeaderControlTest, SectionsSizeByTheirDividerWithinTheirLimits) {
    auto *h = new THeaderControl(form);
    h->SetParent(form);
    THeaderSection *a = h->Sections()->Add();
    a->SetWidth(100);
    THeaderSection *b = h->Sections()->Add();
    b->SetWidth(80);
    EXPECT_EQ(b->Left(), 100);
    struct Hit {
        Integer X, Section, Divider;
    } hits[] = {{0, 0, -1}, {50, 0, -1}, {98, 0, 0}, {101, 1, 0}, {179, 1, 1}, {181, -1, 1}, {190, -1, -1}};
    // The sections cover 0 to 100 and 100 to 180. A divider can be grabbed on both sides of its
    // edge: 101 lies in section 1 but still takes divider 0, and 181 lies past the last section
    // yet takes divider 1. At 190 there is neither.
    for (const Hit &t : hits) {
        EXPECT_EQ(h->SectionAt(t.X), t.Section) << t.X;
        EXPECT_EQ(h->DividerAt(t.X), t.Divider) << t.X;
    }

    std::vector<std::pair<TSectionTrackState, Integer>> track;
    int resized = 0;
    h->OnSectionTrack = [&](THeaderControl *, THeaderSection *S, Integer W, TSectionTrackState St) {
        EXPECT_EQ(S, a);
        track.emplace_back(St, W);
    };
    // Both handlers accept section a alone and stay attached to the end. Shrinking b from code in
    // the last step must therefore not raise this event.
    h->OnSectionResize = [&](THeaderControl *, THeaderSection *S) {
        EXPECT_EQ(S, a);
        ++resized;
    };
    // The width follows the distance from the point pressed, not the mouse position: 99 to 129 is
    // 30, so 100 becomes 130. The release at 139 counts as a last move and gives 140.
    h->MouseDown(mbLeft, TShiftState{ssLeft}, 99, 5);
    h->MouseMove(TShiftState{ssLeft}, 129, 5);
    EXPECT_EQ(a->Width(), 130) << "FullDrag sizes while dragging";
    EXPECT_EQ(b->Left(), 130);
    h->MouseUp(mbLeft, TShiftState{}, 139, 5);
    EXPECT_EQ(a->Width(), 140);
    ASSERT_EQ(track.size(), 3u);
    EXPECT_EQ(track[0].first, tsTrackBegin);
    EXPECT_EQ(track[1], std::make_pair(tsTrackMove, Integer(130)));
    EXPECT_EQ(track[2], std::make_pair(tsTrackEnd, Integer(140)));
    // One drag reports its resize once, although the width changed both on the move and on the
    // release.
    EXPECT_EQ(resized, 1);

    // Limits hold for dragging and for setting.
    a->SetMaxWidth(150);
    a->SetMinWidth(20);
    // The section is 140 wide by now, so its divider is pressed at 140.
    h->MouseDown(mbLeft, TShiftState{ssLeft}, 140, 5);
    h->MouseMove(TShiftState{ssLeft}, 400, 5);
    EXPECT_EQ(a->Width(), 150);
    // The distance of -190 would make the width negative; the lower limit holds it at 20.
    h->MouseUp(mbLeft, TShiftState{}, -50, 5);
    EXPECT_EQ(a->Width(), 20);
    a->SetWidth(5);
    EXPECT_EQ(a->Width(), 20);
    b->SetMaxWidth(10); // below the width: the width follows
    EXPECT_EQ(b->Width(), 10);
}

// The sections cover 0 to 60 and 60 to 120. The first press and release both fall in section 1 and
// count; the second pair ends in another section; the third falls in a section that doesn't allow
// clicks. One click with index 1 remains.
TEST_F(HeaderControlTest, ClickNeedsPressAndReleaseOnOneClickableSection) {
    auto *h = new THeaderControl(form);
    h->SetParent(form);
    h->Sections()->Add()->SetWidth(60);
    h->Sections()->Add()->SetWidth(60);
    std::vector<Integer> clicked;
    h->OnSectionClick = [&](THeaderControl *, THeaderSection *S) { clicked.push_back(S->Index()); };
    h->MouseDown(mbLeft, TShiftState{ssLeft}, 80, 5);
    h->MouseUp(mbLeft, TShiftState{}, 90, 5);
    h->MouseDown(mbLeft, TShiftState{ssLeft}, 20, 5);
    h->MouseUp(mbLeft, TShiftState{}, 90, 5); // released over another section
    h->Sections()->Items(0)->SetAllowClick(false);
    h->MouseDown(mbLeft, TShiftState{ssLeft}, 20, 5);
    h->MouseUp(mbLeft, TShiftState{}, 20, 5);
    EXPECT_EQ(clicked, std::vector<Integer>{1});
}

using MonthCalendarTest = FormFixture;

TEST_F(MonthCalendarTest, DaysSitInWeeksStartingOnMonday) {
    auto *m = new TMonthCalendar(form);
    m->SetParent(form);
    m->SetDate(EncodeDate(2026, 12, 21) + 0.75);
    EXPECT_DOUBLE_EQ(m->Date(), EncodeDate(2026, 12, 21)) << "the time part is dropped";
    EXPECT_DOUBLE_EQ(m->VisibleMonth(), EncodeDate(2026, 12, 1));
    // 1 December 2026 is a Tuesday: the second column of the first row.
    const TRect first = m->DayRect(EncodeDate(2026, 12, 1));
    const TRect monday = m->DayRect(EncodeDate(2026, 11, 30));
    EXPECT_EQ(first.Top, monday.Top);
    // Neighbouring days share an edge without a gap. Monday is 30 November, so days of the
    // previous month fill up the first row.
    EXPECT_EQ(first.Left, monday.Right);
    // Takes each day to its rectangle and back, with a point two pixels inside, so that DayRect
    // and DateAt must agree on the grid.
    for (Word d : {1, 7, 15, 31}) {
        const TDateTime day = EncodeDate(2026, 12, d);
        const TRect r = m->DayRect(day);
        EXPECT_DOUBLE_EQ(m->DateAt(r.Left + 2, r.Top + 2), day) << d;
    }
    m->SetFirstDayOfWeek(dowSunday);
    // With weeks starting on Sunday the row begins with 29 November, and Tuesday moves to the
    // third column, two cell widths further right.
    EXPECT_EQ(m->DayRect(EncodeDate(2026, 12, 1)).Left - m->DayRect(EncodeDate(2026, 11, 29)).Left,
              2 * (first.Right - first.Left));
    // A point outside the days gives 0 as the date.
    EXPECT_DOUBLE_EQ(m->DateAt(-5, -5), 0);

    // Clicking a day selects it.
    int clicks = 0;
    m->OnClick = [&](TObject *) { ++clicks; };
    m->SetFirstDayOfWeek(dowLocaleDefault);
    // Read again, because changing the first day of the week moves the cells.
    const TRect r = m->DayRect(EncodeDate(2026, 12, 10));
    m->MouseDown(mbLeft, TShiftState{ssLeft}, r.Left + 3, r.Top + 3);
    EXPECT_DOUBLE_EQ(m->Date(), EncodeDate(2026, 12, 10));
    EXPECT_EQ(clicks, 1);

    LongWord asked = 0;
    m->OnGetMonthInfo = [&](TObject *, LongWord Month, LongWord &Bold) {
        asked = Month;
        Bold = 1u << 4;
    };
    // The handler gets the number of the month, 12 for December, and the mask it sets comes back
    // unchanged.
    EXPECT_EQ(m->MonthBoldInfo(m->Date()), 1u << 4);
    EXPECT_EQ(asked, 12u);
}

// Changes the limits one after another on the same control, so each check starts from the
// selection the previous one left.
TEST_F(MonthCalendarTest, SelectionStaysWithinLimits) {
    auto *m = new TMonthCalendar(form);
    m->SetDate(EncodeDate(2026, 3, 10));
    m->SetEndDate(EncodeDate(2026, 3, 20));
    EXPECT_DOUBLE_EQ(m->EndDate(), m->Date()) << "one day without MultiSelect";
    m->SetMultiSelect(true);
    m->SetMaxSelectRange(7);
    // The range counts both ends: seven days from 10 March reach 16 March, not 17.
    m->SetEndDate(EncodeDate(2026, 3, 20));
    EXPECT_DOUBLE_EQ(m->EndDate(), EncodeDate(2026, 3, 16)) << "at most MaxSelectRange days";
    // The selection starts on 10 March, so an end on the 8th turns it into 8 to 10 March, which is
    // within the seven days.
    m->SetEndDate(EncodeDate(2026, 3, 8));
    EXPECT_DOUBLE_EQ(m->Date(), EncodeDate(2026, 3, 8)) << "an end before the start swaps them";
    EXPECT_DOUBLE_EQ(m->EndDate(), EncodeDate(2026, 3, 10));

    m->SetMinDate(EncodeDate(2026, 3, 1));
    m->SetMaxDate(EncodeDate(2026, 3, 31));
    // A date outside the limits moves to the nearest one, whereas a minimum above the maximum
    // raises an exception.
    m->SetDate(EncodeDate(2025, 1, 1));
    EXPECT_DOUBLE_EQ(m->Date(), EncodeDate(2026, 3, 1));
    m->SetDate(EncodeDate(2027, 1, 1));
    EXPECT_DOUBLE_EQ(m->Date(), EncodeDate(2026, 3, 31));
    EXPECT_THROW(m->SetMinDate(EncodeDate(2026, 4, 1)), EInvalidOperation);

    m->SetParent(form);
    m->SetAutoSize(true);
    // Kept as a value, so that the width with week numbers can be compared with the one before.
    const TSize plain = m->NaturalSize();
    EXPECT_EQ(m->Width(), plain.cx);
    EXPECT_EQ(m->Height(), plain.cy);
    m->SetWeekNumbers(true);
    EXPECT_GT(m->Width(), plain.cx) << "a column more for the week numbers";
    EXPECT_TRUE(m->DayRect(EncodeDate(2026, 3, 31)).Right <= m->ClientWidth());
}

using CoolBarTest = FormFixture;

// The expected positions are written as sums: 2 pixels of border, 9 for a grip, 25 for a row and 4
// between rows. The order of the steps matters, since each change lays the bands out again.
TEST_F(CoolBarTest, BandsHoldTheirControlsInRows) {
    auto *bar = new TCoolBar(form);
    bar->SetParent(form);
    bar->SetAutoSize(true);
    auto *e1 = new TEdit(form);
    auto *e2 = new TEdit(form);
    auto *e3 = new TEdit(form);
    TCoolBand *b1 = bar->Bands()->Add();
    b1->SetControl(e1);
    b1->SetWidth(150);
    TCoolBand *b2 = bar->Bands()->Add();
    // A new band starts a row of its own unless Break is cleared, so the second one joins the
    // first row here and the third doesn't.
    b2->SetBreak(false);
    b2->SetControl(e2);
    TCoolBand *b3 = bar->Bands()->Add();
    b3->SetControl(e3);
    b3->SetMinHeight(30);
    EXPECT_EQ(e1->Parent(), bar) << "a band's control moves onto the bar";
    // The width the bands can use, without the border of 2 on each side.
    const Integer inner = bar->ClientWidth() - 4;
    EXPECT_EQ(e1->Left(), 2 + 9) << "right of the grip";
    // The width of a band includes its grip, so the edit gets 150 - 9 = 141.
    EXPECT_EQ(e1->Width(), 150 - 9);
    EXPECT_EQ(e1->Height(), 25);
    EXPECT_EQ(e2->Left(), 2 + 150 + 9);
    EXPECT_EQ(b2->BandRect().Right - b2->BandRect().Left, inner - 150) << "the last band of a row takes the rest";
    EXPECT_EQ(e3->Top(), 2 + 25 + 4) << "a band with Break starts a row";
    EXPECT_EQ(e3->Height(), 30);
    // That is 63: two borders, a row of 25, the gap, and the row of 30 that MinHeight asks for.
    EXPECT_EQ(bar->Height(), 2 + 25 + 4 + 30 + 2) << "AutoSize fits the rows";

    // Dragging the second band's grip moves the edge between the two bands of the row.
    const TRect grip = bar->GripRect(1);
    bar->MouseDown(mbLeft, TShiftState{ssLeft}, grip.Left + 3, grip.Top + 3);
    // Moving 40 to the left takes the width from the first band, 150 to 110, and the second band's
    // edit follows to 121.
    bar->MouseMove(TShiftState{ssLeft}, grip.Left + 3 - 40, grip.Top + 3);
    bar->MouseUp(mbLeft, TShiftState{}, grip.Left + 3 - 40, grip.Top + 3);
    EXPECT_EQ(b1->Width(), 110);
    EXPECT_EQ(e2->Left(), 2 + 110 + 9);

    // A control put on the bar gets a band; a freed control takes its band along.
    auto *e4 = new TEdit(form);
    // Setting the parent is enough to get a band; nothing is added to Bands by hand.
    e4->SetParent(bar);
    ASSERT_EQ(bar->Bands()->Count(), 4);
    EXPECT_EQ(bar->Bands()->Items(3)->Control(), e4);
    e2->Free();
    EXPECT_EQ(bar->Bands()->Count(), 3);
    EXPECT_EQ(bar->Bands()->FindBand(e2), nullptr);
}

using PageScrollerTest = FormFixture;

// The two buttons take 12 pixels each, so 126 of the 150 pixels show the panel. The last part of
// the test makes the panel fit, which removes the buttons and with them the offset of 12.
TEST_F(PageScrollerTest, PositionMovesTheControlBetweenTheButtons) {
    auto *ps = new TPageScroller(form);
    ps->SetParent(form);
    ps->SetBounds(0, 0, 150, 30);
    auto *panel = new TPanel(form);
    panel->SetBounds(0, 0, 400, 20);
    ps->SetControl(panel);
    EXPECT_EQ(panel->Parent(), ps);
    EXPECT_EQ(panel->Height(), 30) << "the control takes the scroller's height";
    // 400 - 126 = 274 is the furthest position, with the panel's end at the second button.
    EXPECT_EQ(ps->MaxPosition(), 400 - (150 - 2 * 12));
    EXPECT_FALSE(ps->ButtonVisible(sbFirst));
    EXPECT_TRUE(ps->ButtonVisible(sbLast));
    EXPECT_EQ(panel->Left(), 12);
    ps->SetPosition(50);
    // The panel moves against the position: 50 forward puts its left edge at -38, behind the first
    // button.
    EXPECT_EQ(panel->Left(), 12 - 50);
    EXPECT_TRUE(ps->ButtonVisible(sbFirst));
    ps->SetPosition(10000);
    EXPECT_EQ(ps->Position(), ps->MaxPosition());
    EXPECT_FALSE(ps->ButtonVisible(sbLast));

    // Delta is passed by reference, so the handler can replace the control's own step with 30.
    ps->OnScroll = [](TObject *, TShiftState, Integer, Integer, TPageScrollerOrientation O, Integer &Delta) {
        EXPECT_EQ(O, soHorizontal);
        Delta = 30;
    };
    const Integer before = ps->Position();
    const TRect r = ps->ButtonRect(sbFirst);
    ps->MouseDown(mbLeft, TShiftState{ssLeft}, r.Left + 2, r.Top + 2);
    // The press alone scrolls, without a release: 274 becomes 244.
    EXPECT_EQ(ps->Position(), before - 30);

    panel->SetWidth(100); // fits now: no buttons, no scrolling
    EXPECT_EQ(ps->MaxPosition(), 0);
    // The position was 244 and has to return to 0 once there is nothing to scroll.
    EXPECT_EQ(ps->Position(), 0);
    EXPECT_EQ(panel->Left(), 0);
    panel->Free();
    // A freed control must be dropped, or the scroller would keep a dead pointer.
    EXPECT_EQ(ps->Control(), nullptr);
}

using ControlBarTest = FormFixture;

// Rows are 26 high, a panel of 22 with 2 above and below, and the bar adds a border of 2 on each
// side. A child's handle lies to the left of the child, so the pointer positions are given
// relative to its left edge.
TEST_F(ControlBarTest, ChildrenBecomeBandsInRowsAndMoveByTheirHandles) {
    auto *cb = new TControlBar(form);
    cb->SetParent(form);
    cb->SetBounds(0, 0, 400, 60);
    cb->SetAutoSize(true);
    auto *p1 = new TPanel(form);
    p1->SetBounds(100, 5, 80, 22);
    // The bounds are set before the parent, so that the bar receives the child with the place it
    // asks for.
    p1->SetParent(cb);
    auto *p2 = new TPanel(form);
    p2->SetBounds(20, 3, 60, 22);
    p2->SetParent(cb);
    // Sorted by their left edges in the first row, packed without overlap.
    EXPECT_EQ(p2->Left(), 20);
    EXPECT_EQ(p2->Top(), 2);
    EXPECT_EQ(p1->Left(), 100);
    EXPECT_EQ(p1->Top(), 2);
    p1->SetLeft(40); // would overlap p2: pushed right of it
    // The first panel ends at 20 + 60 = 80; the pushed one follows after a gap of 2 and its own
    // handle.
    EXPECT_EQ(p1->Left(), p2->Left() + p2->Width() + 2 + TControlBar::GrabSize);
    EXPECT_EQ(cb->RowCount(), 1);
    EXPECT_EQ(cb->Height(), 26 + 4);

    // Five pixels left of the panel is its handle; five pixels inside is the panel itself, which
    // can't be used to drag.
    EXPECT_EQ(cb->BandAtGrabber(p2->Left() - 5, p2->Top() + 5), p2);
    EXPECT_EQ(cb->BandAtGrabber(p2->Left() + 5, p2->Top() + 5), nullptr);
    int moved = 0;
    cb->OnBandMove = [&](TObject *, TControl *, TRect &) { ++moved; };
    // Dragging p2 by its handle into a second row.
    cb->MouseDown(mbLeft, TShiftState{ssLeft}, p2->Left() - 5, p2->Top() + 5);
    // The y of 38 falls in a second row, which would cover 28 to 54.
    cb->MouseMove(TShiftState{ssLeft}, 50, 2 + 26 + 10);
    cb->MouseUp(mbLeft, TShiftState{}, 50, 2 + 26 + 10);
    EXPECT_EQ(p2->Top(), 2 + 26);
    EXPECT_EQ(cb->RowCount(), 2);
    // Two rows and the border make 56, so AutoSize follows the drag.
    EXPECT_EQ(cb->Height(), 2 * 26 + 4);
    EXPECT_GT(moved, 0);
    bool veto = true;
    // Drag is an output of the handler; set to false, it stops the move before it starts, although
    // the pointer goes to the same place as before.
    cb->OnBandDrag = [&](TObject *, TControl *, bool &Drag) { Drag = !veto; };
    const Integer top = p1->Top();
    cb->MouseDown(mbLeft, TShiftState{ssLeft}, p1->Left() - 5, p1->Top() + 5);
    cb->MouseMove(TShiftState{ssLeft}, 50, 2 + 26 + 10);
    EXPECT_EQ(p1->Top(), top) << "OnBandDrag refused the drag";
}

} // namespace

namespace {

TEST_F(CoolBarTest, DraggingABandIntoAnotherRowMovesItUnlessTheOrderIsFixed) {
    auto *bar = new TCoolBar(form);
    bar->SetParent(form);
    bar->SetAutoSize(true);
    std::vector<TCoolBand *> bands;
    std::vector<TEdit *> edits;
    for (int i = 0; i < 3; ++i) {
        edits.push_back(new TEdit(form));
        bands.push_back(bar->Bands()->Add());
        bands.back()->SetControl(edits.back());
        bands.back()->SetWidth(150);
    }
    bands[1]->SetBreak(false); // rows: [0 1] [2]
    // Writes the bands in their present order by their original number, each followed by a bar if
    // it starts a row or a space if it doesn't. "0|1 2|" thus means band 1 sits next to band 0 and
    // band 2 starts the second row.
    auto order = [&] {
        QString s;
        for (Integer i = 0; i < bar->Bands()->Count(); ++i)
            s += QString::number(std::find(bands.begin(), bands.end(), bar->Bands()->Items(i)) - bands.begin()) +
                 (bar->Bands()->Items(i)->Break() ? QStringLiteral("|") : QStringLiteral(" "));
        return s;
    };
    ASSERT_EQ(order(), QStringLiteral("0|1 2|"));
    // Copied before the drags, so both attempts with band 1 aim at the same point and differ only
    // in FixedOrder.
    const TRect row2 = bands[2]->BandRect();
    auto drag = [&](TCoolBand *B, Integer X, Integer Y) {
        // The grip is looked up on every call, because an earlier drag may have moved the band.
        const TRect g = bar->GripRect(B->Index());
        bar->MouseDown(mbLeft, TShiftState{ssLeft}, g.Left + 3, g.Top + 3);
        bar->MouseMove(TShiftState{ssLeft}, X, Y);
        bar->MouseUp(mbLeft, TShiftState{}, X, Y);
    };
    bar->SetFixedOrder(true);
    drag(bands[1], row2.Left + 200, row2.Top + 5);
    EXPECT_EQ(order(), QStringLiteral("0|1 2|")) << "FixedOrder keeps the order";
    bar->SetFixedOrder(false);
    drag(bands[1], row2.Left + 200, row2.Top + 5);
    // Band 1 now comes last and has no break, so it shares the row that band 2 starts.
    EXPECT_EQ(order(), QStringLiteral("0|2|1 ")) << "after band 2 in the second row";
    EXPECT_EQ(edits[1]->Top(), edits[2]->Top());
    // The drop is 20 pixels below the bar. Band 0 leaves the first row, so the row of bands 2 and
    // 1 moves up and band 0 starts a new one.
    drag(bands[0], bands[2]->BandRect().Left + 2, bar->Height() + 20);
    EXPECT_EQ(order(), QStringLiteral("2|1 0|")) << "below every row: a row of its own";
}

} // namespace

namespace {

// The sections are 50 wide each, so x = 20 is in the first one and x = 120 in the third. The same
// drag is repeated under three settings, and the joined texts show the order.
TEST_F(HeaderControlTest, DragReorderMovesASectionWhereItIsDropped) {
    auto *h = new THeaderControl(form);
    h->SetParent(form);
    for (const char *t : {"A", "B", "C"}) {
        THeaderSection *s = h->Sections()->Add();
        s->SetText(QString::fromLatin1(t));
        s->SetWidth(50);
    }
    auto texts = [&] {
        QString r;
        for (Integer i = 0; i < h->Sections()->Count(); ++i)
            r += h->Sections()->Items(i)->Text();
        return r;
    };
    int clicks = 0, ended = 0;
    h->OnSectionClick = [&](THeaderControl *, THeaderSection *) { ++clicks; };
    h->OnSectionEndDrag = [&](TObject *) { ++ended; };
    auto drag = [&](Integer From, Integer To) {
        h->MouseDown(mbLeft, TShiftState{ssLeft}, From, 5);
        h->MouseMove(TShiftState{ssLeft}, To, 5);
        h->MouseUp(mbLeft, TShiftState{}, To, 5);
    };
    drag(20, 120);
    EXPECT_EQ(texts(), QStringLiteral("ABC")) << "without DragReorder a drag is no move";
    h->SetDragReorder(true);
    drag(20, 120);
    // A takes the place of C, and the others move one place to the left.
    EXPECT_EQ(texts(), QStringLiteral("BCA"));
    // The first drag, made without DragReorder, must not have raised this event.
    EXPECT_EQ(ended, 1);
    // Allow is an output; with false the section stays in place, here B, which is first by now.
    h->OnSectionDrag = [](TObject *, THeaderSection *, THeaderSection *, bool &Allow) { Allow = false; };
    drag(20, 120);
    EXPECT_EQ(texts(), QStringLiteral("BCA")) << "OnSectionDrag refused";
    // Covers all three drags, including the first, which moved nothing but was released over
    // another section.
    EXPECT_EQ(clicks, 0) << "a drag is not a click";
}

} // namespace
