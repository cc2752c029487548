// The chart view: its points go into a chart component that paints itself into the view's picture.
#include "platform/report/ReportChart.h"

#include "platform/chart/Chart.h"
#include "platform/chart/Series.h"

#include <QImage>
#include <QPainter>

// Publishes the chart view's settings, copies the view and draws its picture. frChartImage builds
// a temporary chart for each call, gives it one series of the chosen kind, fills that from the
// points and paints it off screen, so no chart state survives between calls. It reads the view
// only through its getters.
QV_PUBLISHED(TfrChartView) {
    P.Enum("ChartType", &TfrChartView::ChartType, &TfrChartView::SetChartType, ctBar);
    P.Str("DataSet", &TfrChartView::DataSet, &TfrChartView::SetDataSet);
    P.Str("Values", &TfrChartView::Values, &TfrChartView::SetValues);
    P.Str("Labels", &TfrChartView::Labels, &TfrChartView::SetLabels);
    P.Str("ChartTitle", &TfrChartView::ChartTitle, &TfrChartView::SetChartTitle);
    P.Bool("ShowLegend", &TfrChartView::ShowLegend, &TfrChartView::SetShowLegend, false);
}

// The caller owns the copy. A field added to the class must be copied here too, or clones silently
// fall back to its default.
TfrView *TfrChartView::Clone() const {
    auto *c = new TfrChartView;
    CopyViewTo(c);
    c->FChartType = FChartType;
    c->FDataSet = FDataSet;
    c->FValues = FValues;
    c->FLabels = FLabels;
    c->FTitle = FTitle;
    c->FShowLegend = FShowLegend;
    return c;
}

QImage frChartImage(const TfrChartView *View, const std::vector<std::pair<QString, double>> &Points) {
    // A zero-sized QImage is null and cannot be painted on, so a view 0 wide and 50 high gives a 1
    // by 50 picture.
    const int w = std::max(1, View->Width()), h = std::max(1, View->Height());
    TChart chart(nullptr);
    chart.SetBounds(0, 0, w, h);
    chart.SetView3D(false);
    chart.Legend()->SetVisible(View->ShowLegend());
    if (!View->ChartTitle().isEmpty())
        chart.Title()->Text()->SetText(View->ChartTitle());
    TChartSeries *series = nullptr;
    switch (View->ChartType()) {
    case ctBar:
        series = new TBarSeries(&chart);
        break;
    case ctLine:
        series = new TLineSeries(&chart);
        break;
    case ctPie:
        series = new TPieSeries(&chart);
        break;
    case ctArea:
        series = new TAreaSeries(&chart);
        break;
    case ctPoint:
        series = new TPointSeries(&chart);
        break;
    }
    series->SetParentChart(&chart);
    for (const auto &[label, value] : Points)
        series->Add(value, label);
    // A new QImage holds uninitialised pixels, hence the white fill before painting.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    TCanvas canvas;
    canvas.BeginPaint(&painter);
    chart.PaintTo(&canvas, TRect{0, 0, w, h});
    canvas.EndPaint();
    return img;
}
