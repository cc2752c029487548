#pragma once
// The chart view of report templates: a chart drawn by the chart component from the rows of a report dataset, or
// from a list of expressions, when its band is printed.
#include "platform/report/Report.h"

QV_ENUM(TfrChartType, ctBar, ctLine, ctPie, ctArea, ctPoint)

class TfrChartView : public TfrView {
    QV_OBJECT(TfrChartView, TfrView)
public:
    TfrChartView() = default;
    TfrView *Clone() const override;
    QString Kind() const override { return QStringLiteral("Chart"); }
    TfrChartType ChartType() const { return FChartType; }
    void SetChartType(TfrChartType v) { FChartType = v; }
    // A report dataset whose rows are the points, each giving Values and Labels; empty: Values and Labels are
    // lists of expressions separated by ";", one point each.
    QString DataSet() const { return FDataSet; }
    void SetDataSet(const QString &v) { FDataSet = v; }
    QString Values() const { return FValues; }
    void SetValues(const QString &v) { FValues = v; }
    QString Labels() const { return FLabels; }
    void SetLabels(const QString &v) { FLabels = v; }
    QString ChartTitle() const { return FTitle; }
    void SetChartTitle(const QString &v) { FTitle = v; }
    bool ShowLegend() const { return FShowLegend; }
    void SetShowLegend(bool v) { FShowLegend = v; }

private:
    TfrChartType FChartType = ctBar;
    QString FDataSet, FValues, FLabels, FTitle;
    bool FShowLegend = false;
};

// The chart's picture for points given as (label, value) pairs, at the view's size.
QImage frChartImage(const TfrChartView *View, const std::vector<std::pair<QString, double>> &Points);
