// The chart's arithmetic: automatic axis ranges, label steps and positions, values kept in order, series linking,
// legend lines and pie slices.
#include "platform/rtl/FormatSettings.h"
#include "platform/vcl/Forms.h"
#include "platform/chart/Series.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Gives each test a fresh form holding one 400 by 250 chart. The form is owner of the chart and of
// the series the tests create, while SetParentChart links a series to the chart; the two relations
// are separate, so a series can leave or outlive its chart and still be released with the form.
struct ChartFixture : ::testing::Test {
    void SetUp() override {
        form = new TForm(nullptr, 0);
        chart = new TChart(form);
        chart->SetParent(form);
        chart->SetBounds(0, 0, 400, 250);
    }
    // Only the form is deleted, since what it still owns goes with it. A test may free the chart
    // or a series sooner, but must leave the form alone.
    void TearDown() override { delete form; }
    TForm *form = nullptr;
    TChart *chart = nullptr;
};

// Add gives no X, so values sit at X 0, 1, 2 and so on. Three line values therefore span 0 to 2.
// Two bars stand at 0 and 1, and half a slot at each side makes that -0.5 to 1.5. A single 5 would
// give an empty range, so it is widened by 1 both ways, to 4..6, and its X to -1..1.
TEST_F(ChartFixture, AutomaticRangesFollowTheSeries) {
    struct Case {
        const char *Name;
        bool Bar;
        std::vector<double> Values;
        double XMin, XMax, YMin, YMax;
    } cases[] = {
        {"line", false, {3, 7, 5}, 0, 2, 3, 7},
        {"bars start at their origin and take half a slot each side", true, {3, 7}, -0.5, 1.5, 0, 7},
        {"bars below zero", true, {-2, 4}, -0.5, 1.5, -2, 4},
        {"one value still has a range", false, {5}, -1, 1, 4, 6},
    };
    for (const Case &c : cases) {
        // The casts give both branches one pointer type, which the conditional operator needs.
        TChartSeries *s = c.Bar ? static_cast<TChartSeries *>(new TBarSeries(form))
                                : static_cast<TChartSeries *>(new TLineSeries(form));
        s->SetParentChart(chart);
        for (double v : c.Values)
            s->Add(v);
        // The automatic ranges are worked out during layout, so the axes are read only after it.
        chart->CalcLayout();
        EXPECT_DOUBLE_EQ(chart->BottomAxis()->Min(), c.XMin) << c.Name;
        EXPECT_DOUBLE_EQ(chart->BottomAxis()->Max(), c.XMax) << c.Name;
        EXPECT_DOUBLE_EQ(chart->LeftAxis()->Min(), c.YMin) << c.Name;
        EXPECT_DOUBLE_EQ(chart->LeftAxis()->Max(), c.YMax) << c.Name;
        // Without this the next row would be measured together with the values of this one.
        s->Free();
    }
    EXPECT_EQ(chart->SeriesCount(), 0) << "a freed series leaves its chart";

    auto *line = new TLineSeries(form);
    line->SetParentChart(chart);
    line->Add(50);
    // A fixed range replaces the automatic one, which for the single value 50 would have been 49
    // to 51.
    chart->LeftAxis()->SetMinMax(0, 100);
    chart->CalcLayout();
    EXPECT_DOUBLE_EQ(chart->LeftAxis()->Min(), 0);
    EXPECT_DOUBLE_EQ(chart->LeftAxis()->Max(), 100);
    // 50 is halfway between 0 and 100, so the point lies at the middle row of the chart rectangle.
    // The + 1 makes the integer division round a half pixel up.
    EXPECT_EQ(line->CalcYPos(0), (chart->ChartRect().Top + chart->ChartRect().Bottom + 1) / 2);
}

// Covers three parts of an axis in turn: the choice of the label step, the list of label values,
// and the mapping between values and pixels. Label text comes last, because it depends on a global
// number format.
TEST_F(ChartFixture, LabelStepsAndPositions) {
    TChartAxis *a = chart->LeftAxis();
    // Pixels is the axis length and LabelSize the room one label takes along it. An Increment of 0
    // asks for an automatic step. In the last row a range of 0.005 has room for about seven
    // labels, so the raw step of some 0.0007 is raised to 0.001.
    struct Case {
        double Min, Max;
        Integer Pixels, LabelSize;
        double Increment, Step;
    } cases[] = {
        {0, 7, 200, 13, 0, 0.5},    // room for 14 labels: 0.5 apart
        {0, 1000, 100, 20, 0, 500}, // four labels at most: 250 rounds up to 500
        {3, 7, 300, 13, 0, 0.2},    // 21 labels: 0.19 becomes 0.2
        {0, 10, 200, 13, 2, 2},     // a set increment that fits is kept
        {0, 7, 200, 13, 0.1, 0.5},  // one that would overlap is widened
        {-0.001, 0.004, 100, 13, 0, 0.001},
    };
    for (const Case &c : cases) {
        a->SetMinMax(c.Min, c.Max);
        a->SetIncrement(c.Increment);
        a->AdjustMaxMin();
        a->SetPixelRange(c.Pixels, 0);
        // The tolerance is a fraction of the step, because the steps run from 0.001 to 500 and one
        // absolute tolerance would be too loose for the small ones or too tight for the large.
        EXPECT_NEAR(a->CalcIncrement(c.LabelSize), c.Step, c.Step * 1e-9) << c.Min << ".." << c.Max;
    }
    // Zero is accepted, as the table above shows, but a negative increment is refused.
    EXPECT_THROW(a->SetIncrement(-1), EInvalidOperation);

    a->SetMinMax(3, 7);
    a->AdjustMaxMin();
    // Both ends carry a label: (7 - 3) / 0.5 = 8 steps, hence 9 labels.
    const std::vector<double> labels = a->LabelValues(0.5);
    ASSERT_EQ(labels.size(), 9u);
    EXPECT_DOUBLE_EQ(labels.front(), 3);
    EXPECT_DOUBLE_EQ(labels.back(), 7);
    a->SetMinMax(-0.5, 1.5);
    a->AdjustMaxMin();
    // Labels fall on multiples of the step, not on the range's ends: between -0.5 and 1.5 that
    // leaves 0 and 1.
    const std::vector<double> whole = a->LabelValues(1);
    ASSERT_EQ(whole.size(), 2u);
    // The sign bit is tested because -0.0 compares equal to 0, so an ordinary comparison would let
    // it pass.
    EXPECT_FALSE(std::signbit(whole[0])) << "no label reads -0";

    // Pixels: a vertical axis runs from its bottom (start) to its top.
    a->SetMinMax(0, 10);
    a->AdjustMaxMin();
    // The start pixel, 100, belongs to the minimum and the end pixel, 0, to the maximum. Each unit
    // is 10 pixels, so 2 lies at 100 - 20 = 80, and CalcPosPoint turns 80 back into 2.
    a->SetPixelRange(100, 0);
    EXPECT_EQ(a->CalcPosValue(5), 50);
    EXPECT_EQ(a->CalcPosValue(2), 80);
    EXPECT_DOUBLE_EQ(a->CalcPosPoint(80), 2);
    // Inverting swaps the ends without touching the pixel range: 2 now lies 20 pixels from the top
    // instead of 80.
    a->SetInverted(true);
    EXPECT_EQ(a->CalcPosValue(2), 20);

    // Labels use the run-time library's number format (a decimal comma here).
    const TFormatSettings saved = FormatSettings;
    // FormatSettings is global, so the copy taken above is put back at the end; otherwise later
    // tests would format numbers with a comma.
    FormatSettings.DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(a->LabelText(2.5), QStringLiteral("2,5"));
    EXPECT_EQ(a->LabelText(2), QStringLiteral("2"));
    FormatSettings = saved;
}

// X values are kept ascending by default, and AddXY returns the index where the value landed. 3
// goes to 0, then 1 goes in front of it at 0, then 2 between them at 1. Y values, labels and
// colours have to move along with their X.
TEST_F(ChartFixture, ValuesKeepTheirOrderLabelsAndColours) {
    auto *s = new TPointSeries(form);
    s->SetParentChart(chart);
    EXPECT_EQ(s->SeriesColor(), clRed) << "the first palette colour";
    EXPECT_EQ(s->AddXY(3, 30, QStringLiteral("c")), 0);
    EXPECT_EQ(s->AddXY(1, 10, QStringLiteral("a")), 0);
    EXPECT_EQ(s->AddXY(2, 20, QStringLiteral("b"), clBlue), 1);
    ASSERT_EQ(s->Count(), 3);
    EXPECT_DOUBLE_EQ(s->XValues()->Value(0), 1);
    EXPECT_DOUBLE_EQ(s->YValues()->Value(2), 30);
    EXPECT_EQ(s->XLabel(1), QStringLiteral("b"));
    EXPECT_EQ(s->ValueColor(1), clBlue);
    // This value was added without a colour, so it reports the one of its series.
    EXPECT_EQ(s->ValueColor(0), clRed);
    EXPECT_DOUBLE_EQ(s->YValues()->Total(), 60);
    EXPECT_DOUBLE_EQ(s->MaxYValue(), 30);
    s->Delete(0);
    EXPECT_EQ(s->Count(), 2);
    // Two values are left, so index 5 is out of range and raises instead of being ignored.
    EXPECT_THROW(s->Delete(5), EListError);

    auto *unordered = new TLineSeries(form);
    // The order is switched off before anything is added, so 3 stays in front of 1 as it arrived.
    unordered->XValues()->SetOrder(loNone);
    unordered->AddXY(3, 1);
    unordered->AddXY(1, 2);
    EXPECT_DOUBLE_EQ(unordered->XValues()->Value(0), 3);
    // Red is in use by the first series, so the chart hands out the second palette colour when
    // this one joins.
    unordered->SetParentChart(chart);
    EXPECT_EQ(unordered->SeriesColor(), clGreen) << "the next colour no series has";

    int cleared = 0;
    // The event comes once per Clear, not once per value: two values go and the count is 1.
    unordered->OnClearValues = [&](TObject *) { ++cleared; };
    unordered->Clear();
    EXPECT_EQ(unordered->Count(), 0);
    EXPECT_EQ(cleared, 1);
}

// What the legend lists depends on the number of series. With one, each line is a value and its
// label; as soon as a second joins, each line is a series' title, or its name if it has none.
TEST_F(ChartFixture, LegendListsSeriesOrTheValuesOfTheOnlyOne) {
    const TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = QLatin1Char(',');
    auto *a = new TBarSeries(form);
    a->SetName(QStringLiteral("Series1"));
    a->SetParentChart(chart);
    a->Add(1.5, QStringLiteral("Январь"));
    a->Add(2, QStringLiteral("Февраль"));
    auto items = chart->LegendItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].second, QStringLiteral("1,5 Январь"));
    // The bars were added without colours of their own, so their legend lines carry the series
    // colour, here the first of the palette.
    EXPECT_EQ(items[1].first, clRed);

    auto *b = new TLineSeries(form);
    b->SetTitle(QStringLiteral("План"));
    b->SetParentChart(chart);
    items = chart->LegendItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].second, QStringLiteral("Series1")) << "a series without a title shows its name";
    EXPECT_EQ(items[1].second, QStringLiteral("План"));
    // Text arrives holding the default line and is changed in place, so an index the handler
    // passes over keeps its own text.
    chart->OnGetLegendText = [](TCustomChart *, TLegendStyle, Integer Index, QString &Text) {
        if (Index == 0)
            Text = QStringLiteral("Факт");
    };
    EXPECT_EQ(chart->LegendItems()[0].second, QStringLiteral("Факт"));
    FormatSettings = saved;
}

// The values 1, 1 and -2 have an absolute total of 4, so the slices take 90, 90 and 180 degrees,
// and the third starts where the first two end, at 180.
TEST_F(ChartFixture, PieSlicesAndHits) {
    auto *pie = new TPieSeries(form);
    pie->SetParentChart(chart);
    pie->Add(1, QStringLiteral("a"));
    pie->Add(1, QStringLiteral("b"));
    pie->Add(-2, QStringLiteral("c"));
    double start = 0, span = 0;
    pie->SliceAngles(2, start, span);
    EXPECT_DOUBLE_EQ(start, 180);
    EXPECT_DOUBLE_EQ(span, 180) << "a slice is the value's share of the absolute total";
    EXPECT_NE(pie->ValueColor(0), pie->ValueColor(1)) << "each slice its own colour";
    // Angles wrap at a full turn: 450 - 360 = 90.
    pie->SetRotationAngle(450);
    EXPECT_EQ(pie->RotationAngle(), 90);

    chart->CalcLayout();
    EXPECT_FALSE(pie->UsesAxes());
    const TRect r = pie->PieRect();
    // q is half the pie's horizontal radius, so the points probed below lie well inside the slices
    // instead of on their borders.
    const Integer cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2, q = (r.Right - r.Left) / 4;
    Integer index = -1;
    // From 90 degrees counter-clockwise: a then b in the upper-left quarter and left half, c below.
    EXPECT_EQ(chart->SeriesAt(cx - q, cy - q, index), pie);
    EXPECT_EQ(index, 0);
    // With the rotation of 90, a covers 90 to 180 degrees, b 180 to 270, and c the remaining half
    // turn from 270 on.
    chart->SeriesAt(cx - q, cy + q / 2, index);
    EXPECT_EQ(index, 1);
    chart->SeriesAt(cx + q, cy + q, index);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(chart->SeriesAt(r.Left + 1, r.Top + 1, index), nullptr) << "outside the circle";
}

// Two series with two bars each share the slots, so every slot is split between them. The
// rectangles from BarRect then serve as targets for the hit test and for a click.
TEST_F(ChartFixture, BarsSideBySideAndHitTest) {
    auto *a = new TBarSeries(form);
    auto *b = new TBarSeries(form);
    a->SetParentChart(chart);
    b->SetParentChart(chart);
    a->Add(5);
    a->Add(10);
    b->Add(8);
    b->Add(2);
    chart->SetView3D(false);
    chart->CalcLayout();
    const TRect ra = a->BarRect(1), rb = b->BarRect(1);
    // The + 1 allows neighbouring bars to share a border column of pixels.
    EXPECT_LE(ra.Right, rb.Left + 1) << "the second series' bar stands right of the first";
    EXPECT_EQ(ra.Bottom, rb.Bottom) << "both start at the origin";
    // Pixel rows count downwards, so the taller bar has the smaller Top.
    EXPECT_LT(ra.Top, rb.Top) << "10 is taller than 2";
    Integer index = -1;
    EXPECT_EQ(chart->SeriesAt((ra.Left + ra.Right) / 2, (ra.Top + ra.Bottom) / 2, index), a);
    EXPECT_EQ(index, 1);
    int clicks = 0;
    chart->OnClickSeries = [&](TCustomChart *, TChartSeries *S, Integer I, TMouseButton, TShiftState, Integer,
                               Integer) {
        EXPECT_EQ(S, b);
        EXPECT_EQ(I, 0);
        ++clicks;
    };
    const TRect rb0 = b->BarRect(0);
    // Two pixels above the bottom is still inside the bar for 8, so the click must be reported as
    // b with value index 0.
    chart->MouseDown(mbLeft, TShiftState{}, (rb0.Left + rb0.Right) / 2, rb0.Bottom - 2);
    EXPECT_EQ(clicks, 1);
}

// The form owns the series, so freeing the chart only cuts the link. From then on the series has
// neither chart nor axes, yet still accepts values.
TEST_F(ChartFixture, SeriesOutliveTheirChartSafely) {
    auto *s = new TLineSeries(form);
    s->SetParentChart(chart);
    s->Add(1);
    chart->Free();
    // The form has already lost this chart and will not free it again; clearing the pointer keeps
    // the rest of the test from using it.
    chart = nullptr;
    EXPECT_EQ(s->ParentChart(), nullptr);
    EXPECT_EQ(s->GetHorizAxis(), nullptr);
    s->Add(2); // no chart to tell
    EXPECT_EQ(s->Count(), 2);
}

} // namespace

namespace {

// Painting a chart of every series kind, flat and in 3D, draws the series in their colours.
TEST_F(ChartFixture, PaintsEverySeriesKind) {
    auto *bar = new TBarSeries(form);
    auto *area = new TAreaSeries(form);
    auto *line = new TLineSeries(form);
    auto *point = new TPointSeries(form);
    // The element type is spelled out because four different pointer types would not let the
    // compiler deduce one.
    for (TChartSeries *s : std::initializer_list<TChartSeries *>{bar, area, line, point})
        s->SetParentChart(chart);
    bar->SetSeriesColor(clRed);
    area->SetSeriesColor(clBlue);
    for (int i = 0; i < 5; ++i) {
        bar->Add(10 + i);
        area->Add(5 + i);
        line->Add(20 - i);
        point->Add(3 * i);
    }
    for (bool view3D : {false, true}) {
        chart->SetView3D(view3D);
        TBitmap bmp;
        bmp.SetSize(400, 250);
        chart->PaintTo(bmp.Canvas(), TRect{0, 0, 400, 250});
        static_cast<TBitmapCanvas *>(bmp.Canvas())->Release();
        const QImage img = bmp.ToImage();
        // Bar 2 holds 12 and the area there 7. The pixel is taken at the height of 10, between the
        // two, where the line (18) and the point (6) do not pass either.
        const TRect r = bar->BarRect(2);
        ASSERT_LT(r.Left, r.Right);
        // Above the area drawn over it (12 against 7), the bar shows.
        EXPECT_EQ(img.pixel((r.Left + r.Right) / 2, bar->CalcYPosValue(10)), qRgb(255, 0, 0)) << view3D;
        // One column right of the area's first point, halfway between its edge and the bottom of
        // the chart, which is inside the fill.
        const Integer x = area->CalcXPos(0) + 1, y = (area->CalcYPos(0) + chart->ChartRect().Bottom) / 2;
        EXPECT_EQ(img.pixel(x, y), qRgb(0, 0, 255)) << view3D;
    }
}

} // namespace

namespace {

// The points run from (0, 0) to (10, 100), so the automatic axes cover 0 to 10 and 0 to 100. The
// test zooms in, scrolls within the zoom and then undoes both.
TEST_F(ChartFixture, ZoomScrollAndUndo) {
    auto *s = new TLineSeries(form);
    s->SetParentChart(chart);
    for (int i = 0; i <= 10; ++i)
        s->AddXY(i, i * 10);
    chart->CalcLayout();
    int zooms = 0, undos = 0, scrolls = 0;
    chart->OnZoom = [&](TObject *) { ++zooms; };
    chart->OnUndoZoom = [&](TObject *) { ++undos; };
    chart->OnScroll = [&](TObject *) { ++scrolls; };
    // A drag right and down from (x of 2, y of 80) to (x of 6, y of 20) zooms into that range.
    TChartAxis *h = chart->BottomAxis(), *v = chart->LeftAxis();
    // The four pixels are taken before the drag, because the zoom changes what CalcPosValue
    // returns.
    const Integer x1 = h->CalcPosValue(2), x2 = h->CalcPosValue(6), y1 = v->CalcPosValue(80), y2 = v->CalcPosValue(20);
    chart->MouseDown(mbLeft, TShiftState{ssLeft}, x1, y1); // above the line: no series there
    chart->MouseUp(mbLeft, TShiftState{}, x2, y2);
    chart->CalcLayout();
    // The range comes back from whole pixels, and the plot is less than 400 pixels wide, so one
    // pixel is worth more than 0.025 of X. Hence a tolerance and no exact comparison.
    EXPECT_NEAR(h->Min(), 2, 0.05);
    EXPECT_NEAR(h->Max(), 6, 0.05);
    EXPECT_NEAR(v->Min(), 20, 0.5);
    EXPECT_NEAR(v->Max(), 80, 0.5);
    EXPECT_TRUE(chart->Zoomed());
    EXPECT_EQ(zooms, 1);

    const double before = h->Min();
    chart->SetAllowPanning(pmVertical);
    // The movement is purely horizontal, so nothing is left of it here. It raises no OnScroll
    // either: the count below is 1 after two calls.
    chart->ScrollBy(50, 0);
    EXPECT_DOUBLE_EQ(h->Min(), before) << "only vertical scrolling allowed";
    chart->SetAllowPanning(pmBoth);
    // The distance is one X unit in pixels at the current zoom, so the scroll moves the minimum
    // from 2 to 1.
    chart->ScrollBy(h->CalcPosValue(3) - h->CalcPosValue(2), 0);
    chart->CalcLayout();
    EXPECT_NEAR(h->Min(), before - 1, 0.05) << "dragging right shows smaller values";
    EXPECT_EQ(scrolls, 1);

    chart->UndoZoom();
    chart->CalcLayout();
    EXPECT_FALSE(chart->Zoomed());
    // Undoing returns the axis to automatic, which also drops the scroll: the range is that of the
    // series again, not the one before the last step.
    EXPECT_TRUE(h->Automatic());
    EXPECT_DOUBLE_EQ(h->Min(), 0);
    EXPECT_DOUBLE_EQ(h->Max(), 10);
    EXPECT_EQ(undos, 1);
}

} // namespace

namespace {
// An empty chart's bottom labels ("-1" to "1" by tenths or fifths) stand apart: the step leaves room for the
// widest one, not only for the ends' texts.
TEST_F(ChartFixture, AnEmptyChartsAxisLabelsDoNotOverlap) {
    // The labels are measured from the painted picture. Each pixel column under the axis is marked
    // as inked or blank, and inked columns with fewer than five blank ones between them count as
    // one label.
    TBitmap bmp;
    bmp.SetSize(400, 250);
    chart->PaintTo(bmp.Canvas(), TRect{0, 0, 400, 250});
    static_cast<TBitmapCanvas *>(bmp.Canvas())->Release();
    const QImage img = bmp.ToImage();
    // Starting a few rows below the chart rectangle keeps the axis itself out of the scan.
    const Integer top = chart->ChartRect().Bottom + 6;
    std::vector<int> widths;
    // Letters of one label are at most a few pixels apart; labels that stand apart leave a wider gap.
    int run = 0, gap = 5;
    for (int x = 0; x < img.width(); ++x) {
        bool ink = false;
        // One dark pixel is enough to mark the column, so the search down it stops there.
        for (int y = top; y < img.height() && !ink; ++y)
            ink = qGray(img.pixel(x, y)) < 128;
        if (ink) {
            // After a wide gap a new label starts at width 1; otherwise the small gap and this
            // column are added. Three inked columns, two blank and one inked give 3 + 2 + 1 = 6.
            run = gap >= 5 ? 1 : run + gap + 1;
            gap = 0;
        } else if (++gap == 5 && run > 0)
            widths.push_back(run);
    }
    // With no widths found the loop below would pass without checking anything.
    ASSERT_GE(widths.size(), 5u);
    for (int w : widths)
        EXPECT_LE(w, 30) << "labels run into each other";
}
} // namespace
