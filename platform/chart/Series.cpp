/*
 * Keeps the points of chart series, draws them as lines, points, areas, bars or pies, and finds
 * the point under a click. A point is one index shared by four parallel lists (X values, Y values,
 * labels, colours), so these must grow and shrink together. Lines, points, areas and bars turn
 * values into pixels through the parent chart's axes, while pies work from the chart rectangle.
 * Changes to data or look go through Changed to the parent chart, and have no effect there while
 * no chart is attached. Drawing and hit testing both compute positions afresh from the values, so
 * the two must keep using the same geometry methods.
 */
#include "platform/chart/Series.h"

#include "platform/rtl/FloatUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/SysMetrics.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

QV_UNIT(Series)

namespace {

// The constructor and the IsValueFormatStored test share this constant, so changing it also
// changes which formats count as the default.
const QString DefaultValueFormat = QStringLiteral("#,##0.###");
// The number passed with this format is already a percentage: MarkText multiplies by 100 itself.
const QString DefaultPercentFormat = QStringLiteral("##0.## %");

// A colour a shade darker, for the sides of 3D bars and pies.
TColor Darker(TColor C) {
    // A factor of 140 divides the brightness by 1.4, so a channel of 210 drops to about 150. The
    // result is packed with red in the low byte, then green, then blue.
    const QColor q = ColorToQColor(C);
    return TColor(q.darker(140).red() | (q.darker(140).green() << 8) | (q.darker(140).blue() << 16));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TChartValueList, TSeriesMarks, TSeriesPointer.

QV_PUBLISHED(TChartValueList) {
    P.Bool("DateTime", &TChartValueList::DateTime, &TChartValueList::SetDateTime);
    P.Str("Name", &TChartValueList::Name, &TChartValueList::SetName);
    P.Float("Multiplier", &TChartValueList::Multiplier, &TChartValueList::SetMultiplier);
    P.Enum("Order", &TChartValueList::Order, &TChartValueList::SetOrder);
    P.Str("ValueSource", &TChartValueList::ValueSource, &TChartValueList::SetValueSource);
}
TChartValueList::TChartValueList(TChartSeries *AOwner, const QString &AName) : FOwner(AOwner), FName(AName) {}
// Values are held divided by the multiplier and multiplied back when read: with a multiplier of 2,
// setting 10 stores 5. A zero multiplier stores the number as it is, which avoids a division by
// zero. An index out of range throws from at(). The point is not moved, so whoever changes an X
// value must keep an ordered list in order, because InsertPoint finds its place by binary search.
void TChartValueList::SetValue(Integer Index, double v) {
    FValues.at(size_t(Index)) = FMultiplier != 0 ? v / FMultiplier : v;
    Changed();
}
// A negative multiplier turns the order round, so the largest real value comes from the smallest
// stored one. Stored 1 and 3 with a multiplier of -2 stand for -2 and -6, and the maximum is 1 *
// -2 = -2. An empty list gives 0, since dereferencing max_element of an empty range is undefined.
double TChartValueList::MaxValue() const {
    if (FValues.empty())
        return 0;
    return FMultiplier >= 0 ? *std::max_element(FValues.begin(), FValues.end()) * FMultiplier
                            : *std::min_element(FValues.begin(), FValues.end()) * FMultiplier;
}
// Mirror of MaxValue: for a negative multiplier the smallest real value comes from the largest
// stored one.
double TChartValueList::MinValue() const {
    if (FValues.empty())
        return 0;
    return FMultiplier >= 0 ? *std::min_element(FValues.begin(), FValues.end()) * FMultiplier
                            : *std::max_element(FValues.begin(), FValues.end()) * FMultiplier;
}
// Signed sum, so negative values reduce it. The multiplier is applied once at the end instead of
// per value.
double TChartValueList::Total() const {
    double t = 0;
    for (double v : FValues)
        t += v;
    return t * FMultiplier;
}
// Sum of magnitudes, used as the whole for percentages and pie slices. For 3 and -1 it gives 4
// where Total gives 2, so the shares come out as 75 and 25 percent and add up to 100.
double TChartValueList::TotalABS() const {
    double t = 0;
    for (double v : FValues)
        t += std::fabs(v);
    return t * std::fabs(FMultiplier);
}

QV_PUBLISHED(TSeriesMarks) {
    P.Object("Arrow", &TSeriesMarks::Arrow, &TSeriesMarks::SetArrow);
    P.Int("ArrowLength", &TSeriesMarks::ArrowLength, &TSeriesMarks::SetArrowLength);
    P.Ord("BackColor", TypeInfo_TColor(), &TSeriesMarks::BackColor, &TSeriesMarks::SetBackColor, clInfoBk);
    P.Bool("Clip", &TSeriesMarks::Clip, &TSeriesMarks::SetClip, false);
    P.Object("Font", &TSeriesMarks::Font, &TSeriesMarks::SetFont).Stored(&TSeriesMarks::IsFontStored);
    P.Object("Frame", &TSeriesMarks::Frame, &TSeriesMarks::SetFrame);
    P.Enum("Style", &TSeriesMarks::Style, &TSeriesMarks::SetStyle, smsLabel);
    P.Bool("Transparent", &TSeriesMarks::Transparent, &TSeriesMarks::SetTransparent, false);
    P.Bool("Visible", &TSeriesMarks::Visible, &TSeriesMarks::SetVisible);
}
TSeriesMarks::TSeriesMarks()
    : FArrow(std::make_unique<TChartArrowPen>()), FFrame(std::make_unique<TChartPen>()),
      FFont(std::make_unique<TFont>()) {
    FFont->SetName(QStringLiteral("Arial"));
    // By the VCL convention a negative height is the height of the characters themselves, without
    // the internal leading.
    FFont->SetHeight(-11);
    FFont->SetColor(clBlack);
    Watch(FArrow.get());
    Watch(FFrame.get());
    Watch(FFont.get());
}

QV_PUBLISHED(TSeriesPointer) {
    P.Object("Brush", &TSeriesPointer::Brush, &TSeriesPointer::SetBrush);
    P.Bool("Draw3D", &TSeriesPointer::Draw3D, &TSeriesPointer::SetDraw3D, true);
    P.Int("HorizSize", &TSeriesPointer::HorizSize, &TSeriesPointer::SetHorizSize, 4);
    P.Bool("InflateMargins", &TSeriesPointer::InflateMargins, &TSeriesPointer::SetInflateMargins);
    P.Object("Pen", &TSeriesPointer::Pen, &TSeriesPointer::SetPen);
    P.Enum("Style", &TSeriesPointer::Style, &TSeriesPointer::SetStyle);
    P.Int("VertSize", &TSeriesPointer::VertSize, &TSeriesPointer::SetVertSize, 4);
    P.Bool("Visible", &TSeriesPointer::Visible, &TSeriesPointer::SetVisible);
}
TSeriesPointer::TSeriesPointer() : FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TChartPen>()) {
    Watch(FBrush.get());
    Watch(FPen.get());
}
// Draws one symbol centred on X, Y. HorizSize and VertSize are half extents, so the default of 4
// gives a symbol 9 pixels across. The colour comes from the caller, which lets every point have
// its own.
void TSeriesPointer::Draw(TCanvas *C, Integer X, Integer Y, TColor Color) const {
    const Integer h = FHorizSize, v = FVertSize;
    C->Brush()->SetStyle(FBrush->Style());
    C->Brush()->SetColor(Color);
    C->Pen()->Assign(FPen.get());
    // The pen has a Visible flag apart from its style, and hiding it means drawing with psClear.
    // This must follow Assign so that the flag has the last word.
    C->Pen()->SetStyle(FPen->Visible() ? FPen->Style() : psClear);
    switch (FStyle) {
    case psRectangle:
        // Rectangle and Ellipse leave out the right and bottom edge, so the extra 1 keeps the
        // symbol symmetric: with h = 4 it covers X - 4 to X + 4.
        C->Rectangle(X - h, Y - v, X + h + 1, Y + v + 1);
        break;
    case psCircle:
        C->Ellipse(X - h, Y - v, X + h + 1, Y + v + 1);
        break;
    case psTriangle:
        C->Polygon({TPoint{X - h, Y + v}, TPoint{X + h, Y + v}, TPoint{X, Y - v}});
        break;
    case psDownTriangle:
        C->Polygon({TPoint{X - h, Y - v}, TPoint{X + h, Y - v}, TPoint{X, Y + v}});
        break;
    case psDiamond:
        C->Polygon({TPoint{X, Y - v}, TPoint{X + h, Y}, TPoint{X, Y + v}, TPoint{X - h, Y}});
        break;
    case psSmallDot:
        C->SetPixels(X, Y, Color);
        break;
    case psCross:
    case psDiagCross:
    case psStar:
        // These shapes are bare strokes with nothing to fill, so the point's colour has to go to
        // the pen. The style is forced to solid because a hidden pen was set to psClear above,
        // which would make the symbol vanish.
        C->Pen()->SetColor(Color);
        C->Pen()->SetStyle(psSolid);
        // The two tests overlap on purpose: psCross draws the upright pair, psDiagCross the
        // diagonal pair, and psStar passes both and gets all four strokes.
        if (FStyle != psDiagCross) {
            C->MoveTo(X - h, Y);
            // LineTo does not paint its end pixel, so each stroke runs one pixel further in its
            // own direction. That is why the second diagonal below ends at X - h - 1.
            C->LineTo(X + h + 1, Y);
            C->MoveTo(X, Y - v);
            C->LineTo(X, Y + v + 1);
        }
        if (FStyle != psCross) {
            C->MoveTo(X - h, Y - v);
            C->LineTo(X + h + 1, Y + v + 1);
            C->MoveTo(X + h, Y - v);
            C->LineTo(X - h - 1, Y + v + 1);
        }
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TChartSeries.

QV_PUBLISHED(TChartSeries) {
    P.Bool("Active", &TChartSeries::Active, &TChartSeries::SetActive, true);
    P.Bool("ColorEachPoint", &TChartSeries::ColorEachPoint, &TChartSeries::SetColorEachPoint, false);
    P.Enum("HorizAxis", &TChartSeries::HorizAxis, &TChartSeries::SetHorizAxis, aBottomAxis);
    P.Object("Marks", &TChartSeries::Marks, &TChartSeries::SetMarks);
    // The link to the chart is marked as not stored; SetParentComponent is the other way in, and
    // it leads to the same SetParentChart.
    P.Object("ParentChart", &TChartSeries::ParentChart, &TChartSeries::SetParentChart).Stored(false);
    P.Str("PercentFormat", &TChartSeries::PercentFormat, &TChartSeries::SetPercentFormat)
        .Stored(&TChartSeries::IsPercentFormatStored);
    P.Ord("SeriesColor", TypeInfo_TColor(), &TChartSeries::SeriesColor, &TChartSeries::SetSeriesColor);
    P.Bool("ShowInLegend", &TChartSeries::ShowInLegend, &TChartSeries::SetShowInLegend, true);
    P.Str("Title", &TChartSeries::Title, &TChartSeries::SetTitle);
    P.Str("ValueFormat", &TChartSeries::ValueFormat, &TChartSeries::SetValueFormat)
        .Stored(&TChartSeries::IsValueFormatStored);
    P.Enum("VertAxis", &TChartSeries::VertAxis, &TChartSeries::SetVertAxis, aLeftAxis);
    P.Str("XLabelsSource", &TChartSeries::XLabelsSource, &TChartSeries::SetXLabelsSource);
    P.Event("OnAfterAdd", &TChartSeries::OnAfterAdd);
    P.Event("OnBeforeAdd", &TChartSeries::OnBeforeAdd);
    P.Event("OnClearValues", &TChartSeries::OnClearValues);
    P.Event("OnClick", &TChartSeries::OnClick);
    P.Event("OnDblClick", &TChartSeries::OnDblClick);
    P.Event("OnGetMarkText", &TChartSeries::OnGetMarkText);
}

TChartSeries::TChartSeries(TComponent *AOwner)
    : TComponent(AOwner), FValueFormat(DefaultValueFormat), FPercentFormat(DefaultPercentFormat),
      FMarks(std::make_unique<TSeriesMarks>()), FXValues(std::make_unique<TChartValueList>(this, QStringLiteral("X"))),
      FYValues(std::make_unique<TChartValueList>(this, QStringLiteral("Y"))) {
    // With ascending order InsertPoint sorts new points by X, so lines run from left to right
    // whatever order the points arrive in. TPieSeries switches this off.
    FXValues->SetOrder(loAscending);
    Watch(FMarks.get());
    Watch(FXValues.get());
    Watch(FYValues.get());
}
// Detaches again in case BeforeDestruction did not run; after it did, FParentChart is null and
// nothing happens. Without this the chart's list would keep a pointer to a dead series.
TChartSeries::~TChartSeries() {
    if (FParentChart)
        SetParentChart(nullptr);
}
// By the VCL convention this runs ahead of the destructor, so the chart lets go of the series
// while its derived parts still exist.
void TChartSeries::BeforeDestruction() {
    if (FParentChart)
        SetParentChart(nullptr);
    TComponent::BeforeDestruction();
}
// Routes the object's change callback into Changed. The callback holds a plain pointer to this
// series and replaces any earlier OnChanged handler, so watch objects the series owns and that die
// with it.
void TChartSeries::Watch(TChartPersistent *Object) {
    Object->OnChanged = [this] { Changed(); };
}
// The one way by which a series tells its chart about a change. Without a chart it does nothing,
// so a series can be filled and set up before it is attached.
void TChartSeries::Changed() const {
    if (FParentChart)
        FParentChart->SeriesChanged();
}
void TChartSeries::Repaint() {
    Changed();
}
// Moves the series between charts and keeps both sides of the link in step: the chart's list and
// its free notification on one side, FParentChart on the other. Null detaches. The early return
// for the same chart keeps the series from being listed twice.
void TChartSeries::SetParentChart(TCustomChart *v) {
    if (v == FParentChart)
        return;
    if (FParentChart) {
        auto &list = FParentChart->FSeries;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FParentChart->RemoveFreeNotification(this);
        FParentChart->Invalidate();
    }
    FParentChart = v;
    if (v) {
        v->FSeries.push_back(this);
        v->FreeNotification(this);
        // clTeeColor stands for "no colour chosen yet". The first chart hands out the next colour
        // of its own; after that the series keeps it, also when it moves to another chart.
        if (FSeriesColor == clTeeColor)
            FSeriesColor = v->NextSeriesColor();
        v->Invalidate();
    }
}
void TChartSeries::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The chart is going away, so the pointer is just dropped. Calling SetParentChart(nullptr)
    // here would reach into the list of a chart that is being destroyed.
    if (Operation == opRemove && AComponent == FParentChart) {
        FParentChart = nullptr;
    }
}
TComponent *TChartSeries::GetParentComponent() const {
    return FParentChart;
}
// Anything that is not a chart, null included, is ignored, so this cannot detach a series;
// SetParentChart(nullptr) does that.
void TChartSeries::SetParentComponent(TComponent *Value) {
    if (auto *c = dynamic_cast<TCustomChart *>(Value))
        SetParentChart(c);
}
void TChartSeries::SetActive(bool v) {
    FActive = v;
    Changed();
}
void TChartSeries::SetColorEachPoint(bool v) {
    FColorEachPoint = v;
    Changed();
}
void TChartSeries::SetSeriesColor(TColor v) {
    FSeriesColor = v;
    Changed();
}
void TChartSeries::SetTitle(const QString &v) {
    FTitle = v;
    Changed();
}
void TChartSeries::SetShowInLegend(bool v) {
    FShowInLegend = v;
    Changed();
}
void TChartSeries::SetValueFormat(const QString &v) {
    FValueFormat = v;
    Changed();
}
bool TChartSeries::IsValueFormatStored() const {
    return FValueFormat != DefaultValueFormat;
}
void TChartSeries::SetPercentFormat(const QString &v) {
    FPercentFormat = v;
    Changed();
}
bool TChartSeries::IsPercentFormatStored() const {
    return FPercentFormat != DefaultPercentFormat;
}
void TChartSeries::SetHorizAxis(THorizAxis v) {
    FHorizAxis = v;
    Changed();
}
void TChartSeries::SetVertAxis(TVertAxis v) {
    FVertAxis = v;
    Changed();
}
// Returns null without a chart or for a series that does not use axes, and callers must allow for
// it: CalcXPosValue falls back to 0 and BarRect to an empty rectangle. Any setting other than
// aTopAxis means the bottom axis.
TChartAxis *TChartSeries::GetHorizAxis() const {
    if (!FParentChart || !UsesAxes())
        return nullptr;
    return FHorizAxis == aTopAxis ? FParentChart->TopAxis() : FParentChart->BottomAxis();
}
TChartAxis *TChartSeries::GetVertAxis() const {
    if (!FParentChart || !UsesAxes())
        return nullptr;
    return FVertAxis == aRightAxis ? FParentChart->RightAxis() : FParentChart->LeftAxis();
}
// Inserts one point into the four lists at the same index and returns that index, which need not
// be the last one. Any new per-point list has to be inserted into here and handled in Delete and
// Clear as well, or the points fall out of step.
Integer TChartSeries::InsertPoint(double X, double Y, const QString &ALabel, TColor AColor) {
    OnBeforeAdd(this);
    auto &xs = FXValues->FValues;
    // Taken after OnBeforeAdd, so a handler that adds or deletes points does not leave this
    // position stale. It remains the insert position for lists with neither ascending nor
    // descending order.
    size_t at = xs.size();
    // The search compares against stored values, so X is divided by the multiplier first: X = 6
    // with a multiplier of 2 is looked up as 3.
    const double sx = FXValues->FMultiplier != 0 ? X / FXValues->FMultiplier : X;
    // upper_bound places a point after those with an equal X, so ties keep their order of arrival.
    // Inserting 2 into 1, 2, 2, 3 gives index 3.
    if (FXValues->Order() == loAscending)
        at = size_t(std::upper_bound(xs.begin(), xs.end(), sx) - xs.begin());
    else if (FXValues->Order() == loDescending)
        at = size_t(std::upper_bound(xs.begin(), xs.end(), sx, std::greater<double>()) - xs.begin());
    xs.insert(xs.begin() + std::ptrdiff_t(at), sx);
    FYValues->FValues.insert(FYValues->FValues.begin() + std::ptrdiff_t(at),
                             FYValues->FMultiplier != 0 ? Y / FYValues->FMultiplier : Y);
    FLabels.insert(FLabels.begin() + std::ptrdiff_t(at), ALabel);
    FColors.insert(FColors.begin() + std::ptrdiff_t(at), AColor);
    OnAfterAdd(this);
    Changed();
    return Integer(at);
}
// The X made up here goes through the same sorting as any other. With points at X = 10 and 20
// already present, the new value gets X = 2 and lands at index 0 of an ascending list.
Integer TChartSeries::Add(double Value, const QString &ALabel, TColor AColor) {
    // Without an X of its own a value stands at the next index.
    return InsertPoint(double(Count()), Value, ALabel, AColor);
}
Integer TChartSeries::AddXY(double X, double Y, const QString &ALabel, TColor AColor) {
    return InsertPoint(X, Y, ALabel, AColor);
}
// Throws EListError for a bad index before touching anything, so the four lists stay the same
// length. The remaining points keep their X values.
void TChartSeries::Delete(Integer Index) {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    FXValues->FValues.erase(FXValues->FValues.begin() + Index);
    FYValues->FValues.erase(FYValues->FValues.begin() + Index);
    FLabels.erase(FLabels.begin() + Index);
    FColors.erase(FColors.begin() + Index);
    Changed();
}
void TChartSeries::Clear() {
    FXValues->FValues.clear();
    FYValues->FValues.clear();
    FLabels.clear();
    FColors.clear();
    // Fires after the lists are emptied, so a handler sees a series without points.
    OnClearValues(this);
    Changed();
}
void TChartSeries::SetXLabel(Integer Index, const QString &v) {
    FLabels.at(size_t(Index)) = v;
    Changed();
}
// Order of precedence: the point's own colour, then the palette colour for its index if
// ColorEachPoint is on, then the series colour. clTeeColor in the point's slot means it has no
// colour of its own.
TColor TChartSeries::ValueColor(Integer Index) const {
    const TColor own = FColors.at(size_t(Index));
    if (own != clTeeColor)
        return own;
    return FColorEachPoint ? ChartPaletteColor(Index) : FSeriesColor;
}
void TChartSeries::SetValueColor(Integer Index, TColor v) {
    FColors.at(size_t(Index)) = v;
    Changed();
}
QString TChartSeries::ValueText(Integer Index) const {
    return FormatFloat(FValueFormat, MandatoryValueList()->Value(Index));
}
// Builds the text of a mark according to the Marks style. Styles that need a label fall back to
// the value or percentage alone when the label is empty, so no stray space or blank mark appears.
QString TChartSeries::MarkText(Integer Index) {
    const QString label = XLabel(Index), value = ValueText(Index);
    const double total = MandatoryValueList()->TotalABS();
    // The share is taken from magnitudes: 30 and -10 give 75 and 25 percent. If the total is 0,
    // the percentage is 0 instead of a division by zero.
    const QString percent =
        FormatFloat(FPercentFormat, total != 0 ? 100 * std::fabs(MandatoryValueList()->Value(Index)) / total : 0);
    QString t;
    switch (FMarks->Style()) {
    case smsValue:
        t = value;
        break;
    case smsPercent:
        t = percent;
        break;
    case smsLabel:
        t = label.isEmpty() ? value : label;
        break;
    case smsLabelPercent:
        t = label.isEmpty() ? percent : label + QLatin1Char(' ') + percent;
        break;
    case smsLabelValue:
        t = label.isEmpty() ? value : label + QLatin1Char(' ') + value;
        break;
    case smsLegend:
        t = label.isEmpty() ? value : value + QLatin1Char(' ') + label;
        break;
    case smsPercentTotal:
        t = percent + QStringLiteral(" of ") + FormatFloat(FValueFormat, MandatoryValueList()->Total());
        break;
    case smsLabelPercentTotal:
        t = (label.isEmpty() ? QString() : label + QLatin1Char(' ')) + percent + QStringLiteral(" of ") +
            FormatFloat(FValueFormat, MandatoryValueList()->Total());
        break;
    case smsXValue:
        t = FormatFloat(FValueFormat, FXValues->Value(Index));
        break;
    }
    // Runs last, so the handler gets the finished text. Since the drawing code calls MarkText for
    // each point on every paint, a handler here should be quick.
    OnGetMarkText(this, Index, t);
    return t;
}
// Returns the index of the point at a pixel position, or -1 for no hit. A series type that can be
// clicked overrides this.
Integer TChartSeries::Clicked(Integer, Integer) {
    return -1;
}
// Extra room to the left and right of the data, zero unless a series type needs it.
void TChartSeries::HorizMargins(double &MinMargin, double &MaxMargin) const {
    MinMargin = MaxMargin = 0;
}
// NaN means that the series has no origin. Test it with std::isnan, because NaN does not compare
// equal even to itself.
double TChartSeries::VertOrigin() const {
    return std::nan("");
}
// Gives 0 when there is no axis, which is also a valid pixel, so callers that must tell the two
// apart should check GetHorizAxis, as BarRect does.
Integer TChartSeries::CalcXPosValue(double Value) const {
    TChartAxis *a = GetHorizAxis();
    return a ? a->CalcPosValue(Value) : 0;
}
Integer TChartSeries::CalcYPosValue(double Value) const {
    TChartAxis *a = GetVertAxis();
    return a ? a->CalcPosValue(Value) : 0;
}
Integer TChartSeries::CalcXPos(Integer Index) const {
    return CalcXPosValue(FXValues->Value(Index));
}
Integer TChartSeries::CalcYPos(Integer Index) const {
    return CalcYPosValue(MandatoryValueList()->Value(Index));
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomSeries: line, point, area.

QV_PUBLISHED(TCustomSeries) {
    P.Bool("ClickableLine", &TCustomSeries::ClickableLine, &TCustomSeries::SetClickableLine, true);
    P.Bool("Dark3D", &TCustomSeries::Dark3D, &TCustomSeries::SetDark3D, true);
    P.Bool("InvertedStairs", &TCustomSeries::InvertedStairs, &TCustomSeries::SetInvertedStairs, false);
    P.Enum("LineBrush", &TCustomSeries::LineBrush, &TCustomSeries::SetLineBrush, bsSolid);
    P.Object("LinePen", &TCustomSeries::LinePen, &TCustomSeries::SetLinePen);
    P.Object("Pointer", &TCustomSeries::Pointer, &TCustomSeries::SetPointer);
    P.Bool("Stairs", &TCustomSeries::Stairs, &TCustomSeries::SetStairs, false);
    P.Object("XValues", &TChartSeries::XValues, &TChartSeries::SetXValues);
    P.Object("YValues", &TChartSeries::YValues, &TChartSeries::SetYValues);
}
TCustomSeries::TCustomSeries(TComponent *AOwner)
    : TChartSeries(AOwner), FPointer(std::make_unique<TSeriesPointer>()), FLinePen(std::make_unique<TChartPen>()) {
    Watch(FPointer.get());
    // Watch takes a TChartPersistent; the pen is hooked directly through its own OnChange instead,
    // to the same effect.
    FLinePen->OnChange = [this](TObject *) { Changed(); };
}
TCustomSeries::~TCustomSeries() = default;
void TCustomSeries::SetLineBrush(TBrushStyle v) {
    FLineBrush = v;
    Changed();
}
void TCustomSeries::SetStairs(bool v) {
    FStairs = v;
    Changed();
}
void TCustomSeries::SetInvertedStairs(bool v) {
    FInvertedStairs = v;
    Changed();
}
void TCustomSeries::SetDark3D(bool v) {
    FDark3D = v;
    Changed();
}
// Pixel positions of the line's corners. In stairs mode one corner is added between neighbours, so
// n points give 2n - 1 positions. From (0, 0) to (10, 20) the corner is (10, 0), or (0, 20) when
// inverted. The corner is pushed before the point itself, so pts.back() is the previous real point
// when it is computed.
std::vector<TPoint> TCustomSeries::LinePoints() const {
    std::vector<TPoint> pts;
    for (Integer i = 0; i < Count(); ++i) {
        const TPoint p{CalcXPos(i), CalcYPos(i)};
        if (FStairs && !pts.empty())
            pts.push_back(FInvertedStairs ? TPoint{pts.back().X, p.Y} : TPoint{p.X, pts.back().Y});
        pts.push_back(p);
    }
    return pts;
}
void TCustomSeries::DrawMarks(TCanvas *C) {
    if (!FMarks->Visible())
        return;
    C->Font()->Assign(FMarks->Font());
    for (Integer i = 0; i < Count(); ++i) {
        const QString t = MarkText(i);
        // y is the bottom edge of the mark's box, ArrowLength above the point; the arrow runs from
        // the point up to it.
        const Integer x = CalcXPos(i), y = CalcYPos(i) - FMarks->ArrowLength();
        const Integer tw = C->TextWidth(t), th = C->TextHeight(t);
        // The box leaves a small border round the text. For a text of 20 by 12 pixels it spans x -
        // 12 to x + 13 and y - 14 to y, and the text starts at x - 10, y - 13.
        const TRect r{x - tw / 2 - 2, y - th - 2, x + tw / 2 + 3, y};
        C->Pen()->Assign(FMarks->Arrow());
        C->MoveTo(x, CalcYPos(i));
        C->LineTo(x, y);
        C->Brush()->SetStyle(FMarks->Transparent() ? bsClear : bsSolid);
        C->Brush()->SetColor(FMarks->BackColor());
        C->Pen()->Assign(FMarks->Frame());
        C->Pen()->SetStyle(FMarks->Frame()->Visible() ? FMarks->Frame()->Style() : psClear);
        C->Rectangle(r);
        // Cleared again so that the text is drawn without a filled background of its own over the
        // box.
        C->Brush()->SetStyle(bsClear);
        C->TextOut(r.Left + 2, r.Top + 1, t);
    }
}
// Paints in layers, later ones on top: the line, then the pointers, then the marks.
void TCustomSeries::DrawValues(TCanvas *C) {
    if (Count() == 0)
        return;
    if (DrawsLine() && FLinePen->Visible()) {
        const std::vector<TPoint> pts = LinePoints();
        C->Pen()->Assign(FLinePen.get());
        // The line takes the series colour, not the pen's. Colours of single points show in the
        // pointers below, not in the line.
        C->Pen()->SetColor(SeriesColor());
        if (pts.size() > 1) {
            C->Polyline(pts);
        }
    }
    if (FPointer->Visible())
        for (Integer i = 0; i < Count(); ++i)
            FPointer->Draw(C, CalcXPos(i), CalcYPos(i), ValueColor(i));
    DrawMarks(C);
}
// Pointers are tried before the line, so a click near a point yields that point and not the
// segment leading to it. The reach is at least 3 pixels each way, even for tiny or hidden
// pointers. If several points match, the lowest index wins.
Integer TCustomSeries::Clicked(Integer X, Integer Y) {
    const Integer h = std::max(3, FPointer->HorizSize()), v = std::max(3, FPointer->VertSize());
    for (Integer i = 0; i < Count(); ++i)
        if (std::abs(CalcXPos(i) - X) <= h && std::abs(CalcYPos(i) - Y) <= v)
            return i;
    if (DrawsLine() && FClickableLine) {
        // Near a segment: the index of the segment's first point.
        for (Integer i = 0; i + 1 < Count(); ++i) {
            const double x1 = CalcXPos(i), y1 = CalcYPos(i), x2 = CalcXPos(i + 1), y2 = CalcYPos(i + 1);
            const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
            // t is how far along the segment the nearest spot lies, held between 0 and 1 so that
            // it cannot fall beyond the ends. Two points on the same pixel make len2 zero, and t =
            // 0 then measures the distance to that pixel.
            const double t = len2 > 0 ? std::clamp(((X - x1) * dx + (Y - y1) * dy) / len2, 0.0, 1.0) : 0;
            const double px = x1 + t * dx - X, py = y1 + t * dy - Y;
            // Compares squared distances, so 9 means 3 pixels. For a segment from (0, 0) to (10,
            // 0) and a click at (4, 2), t is 0.4 and the squared distance is 4, which is a hit.
            if (px * px + py * py <= 9)
                return i;
        }
    }
    return -1;
}

QV_CLASS_IMPL(TLineSeries)
TLineSeries::TLineSeries(TComponent *AOwner) : TCustomSeries(AOwner) {
    // This is just the starting state: making the pointer visible later adds symbols to the line.
    // Clicked uses the pointer's size in either case.
    FPointer->SetVisible(false);
}

QV_CLASS_IMPL(TPointSeries)
TPointSeries::TPointSeries(TComponent *AOwner) : TCustomSeries(AOwner) {}

QV_PUBLISHED(TAreaSeries) {
    P.Enum("AreaBrush", &TAreaSeries::AreaBrush, &TAreaSeries::SetAreaBrush, bsSolid);
    P.Object("AreaLinesPen", &TAreaSeries::AreaLinesPen, &TAreaSeries::SetAreaLinesPen);
    P.Bool("DrawArea", &TAreaSeries::DrawArea, &TAreaSeries::SetDrawArea, true);
}
TAreaSeries::TAreaSeries(TComponent *AOwner) : TCustomSeries(AOwner), FAreaLinesPen(std::make_unique<TChartPen>()) {
    FPointer->SetVisible(false);
    FAreaLinesPen->OnChange = [this](TObject *) { Changed(); };
}
TAreaSeries::~TAreaSeries() = default;
void TAreaSeries::SetAreaBrush(TBrushStyle v) {
    FAreaBrush = v;
    Changed();
}
void TAreaSeries::SetDrawArea(bool v) {
    FDrawArea = v;
    Changed();
}
// Fills the area first and leaves line, pointers and marks to the inherited method, so they end up
// on top of the fill. That method also deals with an empty series.
void TAreaSeries::DrawValues(TCanvas *C) {
    if (Count() > 0 && FDrawArea) {
        std::vector<TPoint> pts = LinePoints();
        TChartAxis *v = GetVertAxis();
        // The area stands on zero, or on the axis end nearest to zero when zero is out of view. An
        // axis from 5 to 20 gives 5, one from -20 to -5 gives -5, and one from -3 to 8 gives 0.
        const Integer base = v ? v->CalcPosValue(std::max(v->Min(), std::min(0.0, v->Max()))) : 0;
        // Copies, because the push_back calls below change pts.back() and may move the vector's
        // storage. The base corners go in as last, then first, so that the outline does not cross
        // itself.
        const TPoint first = pts.front(), last = pts.back();
        pts.push_back(TPoint{last.X, base});
        pts.push_back(TPoint{first.X, base});
        C->Brush()->SetStyle(FAreaBrush);
        C->Brush()->SetColor(SeriesColor());
        C->Pen()->Assign(FAreaLinesPen.get());
        // The fill gets no outline. The pen is assigned afresh below to bring back its own style
        // for the vertical lines.
        C->Pen()->SetStyle(psClear);
        C->Polygon(pts);
        if (FAreaLinesPen->Visible()) {
            C->Pen()->Assign(FAreaLinesPen.get());
            // One vertical line per data point down to the base; the extra stair corners from
            // LinePoints get none.
            for (Integer i = 0; i < Count(); ++i) {
                C->MoveTo(CalcXPos(i), CalcYPos(i));
                C->LineTo(CalcXPos(i), base);
            }
        }
    }
    TCustomSeries::DrawValues(C);
}

// ---------------------------------------------------------------------------------------------------------------
// TBarSeries.

QV_PUBLISHED(TBarSeries) {
    P.Bool("AutoBarSize", &TBarSeries::AutoBarSize, &TBarSeries::SetAutoBarSize, false);
    P.Bool("AutoMarkPosition", &TBarSeries::AutoMarkPosition, &TBarSeries::SetAutoMarkPosition, true);
    P.Object("BarBrush", &TBarSeries::BarBrush, &TBarSeries::SetBarBrush);
    P.Object("BarPen", &TBarSeries::BarPen, &TBarSeries::SetBarPen);
    P.Enum("BarStyle", &TBarSeries::BarStyle, &TBarSeries::SetBarStyle, bsRectangle);
    P.Int("BarWidthPercent", &TBarSeries::BarWidthPercent, &TBarSeries::SetBarWidthPercent, 70);
    P.Bool("Dark3D", &TBarSeries::Dark3D, &TBarSeries::SetDark3D, true);
    P.Enum("MultiBar", &TBarSeries::MultiBar, &TBarSeries::SetMultiBar, mbSide);
    P.Int("OffsetPercent", &TBarSeries::OffsetPercent, &TBarSeries::SetOffsetPercent, 0);
    P.Bool("SideMargins", &TBarSeries::SideMargins, &TBarSeries::SetSideMargins, true);
    P.Bool("UseYOrigin", &TBarSeries::UseYOrigin, &TBarSeries::SetUseYOrigin, true);
    P.Object("XValues", &TChartSeries::XValues, &TChartSeries::SetXValues);
    P.Object("YValues", &TChartSeries::YValues, &TChartSeries::SetYValues);
    P.Float("YOrigin", &TBarSeries::YOrigin, &TBarSeries::SetYOrigin);
}
TBarSeries::TBarSeries(TComponent *AOwner)
    : TChartSeries(AOwner), FBarBrush(std::make_unique<TBrush>()), FBarPen(std::make_unique<TChartPen>()) {
    FYValues->SetName(QStringLiteral("Bar"));
    FMarks->SetVisible(true);
    FBarBrush->OnChange = [this](TObject *) { Changed(); };
    FBarPen->OnChange = [this](TObject *) { Changed(); };
}
TBarSeries::~TBarSeries() = default;
void TBarSeries::SetAutoBarSize(bool v) {
    FAutoBarSize = v;
    Changed();
}
void TBarSeries::SetBarStyle(TBarStyle v) {
    FBarStyle = v;
    Changed();
}
// At least 1, so a bar series cannot be set to no width at all, and at most 100, so the bars stay
// within their slot.
void TBarSeries::SetBarWidthPercent(Integer v) {
    FBarWidthPercent = std::clamp(v, 1, 100);
    Changed();
}
void TBarSeries::SetDark3D(bool v) {
    FDark3D = v;
    Changed();
}
void TBarSeries::SetMultiBar(TMultiBar v) {
    FMultiBar = v;
    Changed();
}
void TBarSeries::SetOffsetPercent(Integer v) {
    FOffsetPercent = std::clamp(v, -100, 100);
    Changed();
}
void TBarSeries::SetSideMargins(bool v) {
    FSideMargins = v;
    Changed();
}
void TBarSeries::SetUseYOrigin(bool v) {
    FUseYOrigin = v;
    Changed();
}
void TBarSeries::SetYOrigin(double v) {
    FYOrigin = v;
    Changed();
}
void TBarSeries::HorizMargins(double &MinMargin, double &MaxMargin) const {
    // Half a slot each side so the outer bars are whole.
    MinMargin = MaxMargin = FSideMargins ? 0.5 : 0;
}
// NaN tells the caller that no origin is wanted, as in the base class.
double TBarSeries::VertOrigin() const {
    return FUseYOrigin ? FYOrigin : std::nan("");
}
// Finds which place this series takes among the side-by-side bars and how many share the slot.
// Only active bar series in mbSide mode count, in chart order: with A, an inactive B, and C,
// series C gets index 1 of 2. Without a chart or in another mode the bar has the slot to itself.
void TBarSeries::SidePlace(Integer &Index, Integer &Count) const {
    Index = 0;
    Count = 1;
    if (!FParentChart || FMultiBar != mbSide)
        return;
    Count = 0;
    for (Integer i = 0; i < FParentChart->SeriesCount(); ++i) {
        auto *b = dynamic_cast<TBarSeries *>(FParentChart->Series(i));
        if (!b || !b->Active() || b->MultiBar() != mbSide)
            continue;
        if (b == this)
            Index = Count;
        ++Count;
    }
    // If this series is inactive and no other one counts, the loop leaves 0, and BarRect divides
    // by this number.
    Count = std::max<Integer>(1, Count);
}
// The value at which a bar begins. In the stacked modes it is the sum of the earlier series at the
// same index, matched by index and not by X. With 10, 20 and 5 stacked, the third bar begins at 30
// and ends at 35. Otherwise it is the origin, or 0 when that is switched off.
double TBarSeries::StackBase(Integer Index) const {
    if (!FParentChart || (FMultiBar != mbStacked && FMultiBar != mbStacked100))
        return FUseYOrigin ? FYOrigin : 0;
    double base = 0;
    for (Integer i = 0; i < FParentChart->SeriesCount(); ++i) {
        auto *b = dynamic_cast<TBarSeries *>(FParentChart->Series(i));
        // Stopping at this series makes the chart's order the stacking order. Inactive series,
        // other modes and series with too few points add nothing.
        if (b == this)
            break;
        if (b && b->Active() && b->MultiBar() == FMultiBar && Index < b->Count())
            base += b->YValues()->Value(Index);
    }
    return base;
}
// A stacked bar reaches higher than its own value, so the top of the stack is included here;
// otherwise the upper bars could lie outside an axis scaled to this maximum.
double TBarSeries::MaxYValue() const {
    double m = TChartSeries::MaxYValue();
    if (FMultiBar == mbStacked || FMultiBar == mbStacked100)
        for (Integer i = 0; i < Count(); ++i)
            m = std::max(m, StackBase(i) + FYValues->Value(i));
    return m;
}
// The counterpart for stacks of negative values, which reach lower than any single value.
double TBarSeries::MinYValue() const {
    double m = TChartSeries::MinYValue();
    if (FMultiBar == mbStacked || FMultiBar == mbStacked100)
        for (Integer i = 0; i < Count(); ++i)
            m = std::min(m, StackBase(i) + FYValues->Value(i));
    return m;
}
// The front face of a bar in pixels, with Top not below Bottom. Drawing, marks and hit testing all
// use it, so they agree on where a bar is. Without an axis or with a bad index the rectangle is
// empty.
TRect TBarSeries::BarRect(Integer Index) const {
    TChartAxis *h = GetHorizAxis();
    if (!h || Index < 0 || Index >= Count())
        return TRect{};
    // A slot is one unit of X; the bars of side-by-side series share BarWidthPercent of it.
    const double unit = std::fabs(double(h->CalcPosValue(h->Min() + 1) - h->CalcPosValue(h->Min())));
    Integer place = 0, count = 1;
    SidePlace(place, count);
    const double total = unit * FBarWidthPercent / 100.0;
    // With a unit of 40 pixels, 70 percent and two series, the group is 28 wide and each bar 14.
    // Around a centre of 100 the first bar covers 86 to 100 and the second 100 to 114. Very dense
    // charts still get bars one pixel wide.
    const double w = std::max(1.0, total / count);
    // The offset is a percentage of a single bar's width, not of the slot.
    const double centre = CalcXPos(Index) + (FOffsetPercent * w / 100.0);
    const double left = centre - total / 2 + place * w;
    const double base = StackBase(Index);
    const double top =
        (FMultiBar == mbStacked || FMultiBar == mbStacked100) ? base + FYValues->Value(Index) : FYValues->Value(Index);
    // Pixel rows grow downwards, so a positive bar normally has y1 < y2. A negative bar or an
    // inverted axis reverses that, and the swap restores the order.
    Integer y1 = CalcYPosValue(top), y2 = CalcYPosValue(base);
    if (y1 > y2)
        std::swap(y1, y2);
    // The right edge is rounded from left + w instead of adding a rounded width, so rounding
    // errors do not build up into gaps between neighbouring bars.
    return TRect{Integer(std::lround(left)), y1, Integer(std::lround(left + w)), y2};
}
void TBarSeries::DrawValues(TCanvas *C) {
    // The depth of the 3D faces shrinks as the number of points grows, but stays at 2 pixels or
    // more. A chart 400 pixels wide at 15 percent with 5 points gives 400 * 15 / 400 / 5 = 3. A
    // depth of 0 means flat drawing.
    const TSize d = FParentChart && FParentChart->View3D()
                        ? TSize{std::max(2, (FParentChart->ChartRect().Right - FParentChart->ChartRect().Left) *
                                                FParentChart->Chart3DPercent() / 400 / std::max(1, Count())),
                                0}
                        : TSize{0, 0};
    for (Integer i = 0; i < Count(); ++i) {
        const TRect r = BarRect(i);
        const TColor color = ValueColor(i);
        C->Brush()->SetStyle(FBarBrush->Style());
        C->Brush()->SetColor(color);
        C->Pen()->Assign(FBarPen.get());
        C->Pen()->SetStyle(FBarPen->Visible() ? FBarPen->Style() : psClear);
        if (d.cx > 0) {
            // The flat 3D look: a top and a side face behind the front.
            const Integer k = d.cx;
            C->Brush()->SetColor(FDark3D ? Darker(color) : color);
            C->Polygon({TPoint{r.Right, r.Top}, TPoint{r.Right + k, r.Top - k}, TPoint{r.Right + k, r.Bottom - k},
                        TPoint{r.Right, r.Bottom}});
            // Back to the plain colour after the darker side, for the top face as well as for the
            // front drawn below.
            C->Brush()->SetColor(color);
            C->Polygon({TPoint{r.Left, r.Top}, TPoint{r.Left + k, r.Top - k}, TPoint{r.Right + k, r.Top - k},
                        TPoint{r.Right, r.Top}});
        }
        switch (FBarStyle) {
        case bsPyramid:
            C->Polygon({TPoint{r.Left, r.Bottom}, TPoint{(r.Left + r.Right) / 2, r.Top}, TPoint{r.Right, r.Bottom}});
            break;
        case bsInvPyramid:
            C->Polygon({TPoint{r.Left, r.Top}, TPoint{(r.Left + r.Right) / 2, r.Bottom}, TPoint{r.Right, r.Top}});
            break;
        case bsEllipse:
            C->Ellipse(r);
            break;
        default:
            // The extra pixel makes up for the right and bottom edge that Rectangle leaves out.
            C->Rectangle(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
            break;
        }
    }
    // Marks get a loop of their own after the bars, so that a neighbouring bar cannot cover a mark
    // already drawn.
    if (FMarks->Visible()) {
        C->Font()->Assign(FMarks->Font());
        for (Integer i = 0; i < Count(); ++i) {
            const TRect r = BarRect(i);
            const QString t = MarkText(i);
            const Integer tw = C->TextWidth(t), th = C->TextHeight(t);
            // The mark sits above the upper edge of the rectangle, centred on the bar. Its box has
            // the same borders as in TCustomSeries::DrawMarks.
            const Integer x = (r.Left + r.Right) / 2, y = r.Top - FMarks->ArrowLength();
            C->Pen()->Assign(FMarks->Arrow());
            C->MoveTo(x, r.Top);
            C->LineTo(x, y);
            C->Brush()->SetStyle(FMarks->Transparent() ? bsClear : bsSolid);
            C->Brush()->SetColor(FMarks->BackColor());
            C->Pen()->Assign(FMarks->Frame());
            C->Pen()->SetStyle(FMarks->Frame()->Visible() ? FMarks->Frame()->Style() : psClear);
            C->Rectangle(x - tw / 2 - 2, y - th - 2, x + tw / 2 + 3, y);
            C->Brush()->SetStyle(bsClear);
            C->TextOut(x - tw / 2, y - th - 1, t);
        }
    }
}
// Tests the bar's bounding rectangle with its edges included, whatever the bar style. On an edge
// shared by two bars of this series the lower index wins.
Integer TBarSeries::Clicked(Integer X, Integer Y) {
    for (Integer i = 0; i < Count(); ++i) {
        const TRect r = BarRect(i);
        if (X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------------------
// TPieSeries.

QV_PUBLISHED(TPieSeries) {
    P.Ord("CircleBackColor", TypeInfo_TColor(), &TPieSeries::CircleBackColor, &TPieSeries::SetCircleBackColor,
          clTeeColor);
    P.Bool("Circled", &TPieSeries::Circled, &TPieSeries::SetCircled, false);
    // Published again with true, to match the value the constructor sets for pies.
    P.Bool("ColorEachPoint", &TChartSeries::ColorEachPoint, &TChartSeries::SetColorEachPoint, true);
    P.Int("CustomXRadius", &TPieSeries::CustomXRadius, &TPieSeries::SetCustomXRadius, 0);
    P.Int("CustomYRadius", &TPieSeries::CustomYRadius, &TPieSeries::SetCustomYRadius, 0);
    P.Bool("Dark3D", &TPieSeries::Dark3D, &TPieSeries::SetDark3D, true);
    P.Int("ExplodeBiggest", &TPieSeries::ExplodeBiggest, &TPieSeries::SetExplodeBiggest, 0);
    P.Object("PiePen", &TPieSeries::PiePen, &TPieSeries::SetPiePen);
    P.Object("PieValues", &TPieSeries::PieValues, &TPieSeries::SetPieValues);
    P.Int("RotationAngle", &TPieSeries::RotationAngle, &TPieSeries::SetRotationAngle, 0);
    P.Bool("UsePatterns", &TPieSeries::UsePatterns, &TPieSeries::SetUsePatterns, false);
}
TPieSeries::TPieSeries(TComponent *AOwner) : TChartSeries(AOwner), FPiePen(std::make_unique<TChartPen>()) {
    FYValues->SetName(QStringLiteral("Pie"));
    // Slices stay in the order they were added, since sorting by X would mean nothing for a pie.
    FXValues->SetOrder(loNone);
    FColorEachPoint = true;
    FMarks->SetVisible(true);
    FPiePen->OnChange = [this](TObject *) { Changed(); };
}
TPieSeries::~TPieSeries() = default;
void TPieSeries::SetCircleBackColor(TColor v) {
    FCircleBackColor = v;
    Changed();
}
void TPieSeries::SetCircled(bool v) {
    FCircled = v;
    Changed();
}
void TPieSeries::SetDark3D(bool v) {
    FDark3D = v;
    Changed();
}
// Percentage of the pie's radius by which the largest slice is pushed out; 0 turns this off.
void TPieSeries::SetExplodeBiggest(Integer v) {
    FExplodeBiggest = std::clamp(v, 0, 100);
    Changed();
}
void TPieSeries::SetRotationAngle(Integer v) {
    // Brings any angle into 0 to 359. The remainder of a negative number is negative in C++, so
    // 360 is added before the second one: -90 becomes 270, and 450 becomes 90.
    FRotationAngle = ((v % 360) + 360) % 360;
    Changed();
}
void TPieSeries::SetUsePatterns(bool v) {
    FUsePatterns = v;
    Changed();
}
void TPieSeries::SetCustomXRadius(Integer v) {
    // Zero stands for an automatic radius, and negative input is treated the same way.
    FXRadius = std::max(0, v);
    Changed();
}
void TPieSeries::SetCustomYRadius(Integer v) {
    FYRadius = std::max(0, v);
    Changed();
}
// The rectangle round the whole pie, centred in the chart and shared by drawing and hit testing.
// Without a chart it is empty, and Clicked then reports no hit.
TRect TPieSeries::PieRect() const {
    if (!FParentChart)
        return TRect{};
    const TRect r = FParentChart->ChartRect();
    const Integer cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    // Room for the marks around the pie.
    const Integer room = FMarks->Visible() ? FMarks->ArrowLength() + 16 : 4;
    // In a chart of 400 by 300 without marks the radii are 196 and 146, and the smaller one is
    // used for both. The lower limit of 1 keeps the pie from turning inside out in a very small
    // chart.
    Integer rx = std::max(1, (r.Right - r.Left) / 2 - room), ry = std::max(1, (r.Bottom - r.Top) / 2 - room);
    // The pie is round unless given radii of its own.
    rx = ry = std::min(rx, ry);
    // A custom radius replaces its own direction only, so setting one of them gives an ellipse. It
    // is not limited to the chart's rectangle.
    if (FXRadius > 0)
        rx = FXRadius;
    if (FYRadius > 0)
        ry = FYRadius;
    return TRect{cx - rx, cy - ry, cx + rx, cy + ry};
}
// Start and width of a slice in degrees, counter-clockwise from three o'clock. Values 1, -1 and 2
// with a rotation of 90 put the third slice at 270 with a span of 180. Start can go past 360,
// which users of it must allow for. If the values add up to nothing, the span is 0.
void TPieSeries::SliceAngles(Integer Index, double &Start, double &Span) const {
    const double total = FYValues->TotalABS();
    Start = FRotationAngle;
    Span = 0;
    if (total <= 0)
        return;
    for (Integer i = 0; i < Index; ++i)
        Start += 360.0 * std::fabs(FYValues->Value(i)) / total;
    Span = 360.0 * std::fabs(FYValues->Value(Index)) / total;
}
void TPieSeries::DrawValues(TCanvas *C) {
    QPainter *p = C->Painter();
    if (!p || Count() == 0)
        return;
    const TRect pr = PieRect();
    const QRectF qr(pr.Left, pr.Top, pr.Right - pr.Left, pr.Bottom - pr.Top);
    Integer biggest = -1;
    if (FExplodeBiggest > 0)
        for (Integer i = 0; i < Count(); ++i)
            if (biggest < 0 || std::fabs(FYValues->Value(i)) > std::fabs(FYValues->Value(biggest)))
                biggest = i;
    // The slices are drawn directly on the QPainter, so its state is saved here and restored
    // before the marks go through the TCanvas again.
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    for (Integer i = 0; i < Count(); ++i) {
        double start = 0, span = 0;
        SliceAngles(i, start, span);
        if (span <= 0)
            continue;
        QRectF r = qr;
        if (i == biggest) {
            // The slice moves outwards along its middle angle. At a width of 200 and 20 percent
            // the shift is 20 pixels. The sine is negated because pixel rows grow downwards while
            // angles grow counter-clockwise.
            const double mid = (start + span / 2) * std::numbers::pi / 180;
            const double off = qr.width() / 2 * FExplodeBiggest / 100.0;
            r.translate(std::cos(mid) * off, -std::sin(mid) * off);
        }
        p->setBrush(ColorToQColor(ValueColor(i)));
        p->setPen(FPiePen->Visible() ? QPen(ColorToQColor(FPiePen->Color()), FPiePen->Width()) : QPen(Qt::NoPen));
        // drawPie counts in sixteenths of a degree, so 90 degrees is passed as 1440.
        p->drawPie(r, int(std::lround(start * 16)), int(std::lround(span * 16)));
    }
    p->restore();
    if (FMarks->Visible()) {
        C->Font()->Assign(FMarks->Font());
        const double rx = qr.width() / 2, ry = qr.height() / 2, cx = qr.center().x(), cy = qr.center().y();
        for (Integer i = 0; i < Count(); ++i) {
            double start = 0, span = 0;
            SliceAngles(i, start, span);
            const double mid = (start + span / 2) * std::numbers::pi / 180;
            // The arrow starts on the rim at the slice's middle angle and ends ArrowLength further
            // out. Using rx and ry separately keeps the start on the rim of an elliptical pie too.
            const Integer ax = Integer(std::lround(cx + std::cos(mid) * rx)),
                          ay = Integer(std::lround(cy - std::sin(mid) * ry));
            const Integer bx = Integer(std::lround(cx + std::cos(mid) * (rx + FMarks->ArrowLength()))),
                          by = Integer(std::lround(cy - std::sin(mid) * (ry + FMarks->ArrowLength())));
            C->Pen()->Assign(FMarks->Arrow());
            C->MoveTo(ax, ay);
            C->LineTo(bx, by);
            const QString t = MarkText(i);
            const Integer tw = C->TextWidth(t), th = C->TextHeight(t);
            // The box grows away from the pie: on the right half it starts at the arrow's end, on
            // the left half it ends there, since x + tw + 4 equals bx.
            const Integer x = std::cos(mid) >= 0 ? bx : bx - tw - 4;
            C->Brush()->SetStyle(FMarks->Transparent() ? bsClear : bsSolid);
            C->Brush()->SetColor(FMarks->BackColor());
            C->Pen()->Assign(FMarks->Frame());
            C->Pen()->SetStyle(FMarks->Frame()->Visible() ? FMarks->Frame()->Style() : psClear);
            C->Rectangle(x, by - th / 2 - 1, x + tw + 4, by + th / 2 + 2);
            C->Brush()->SetStyle(bsClear);
            C->TextOut(x + 2, by - th / 2, t);
        }
    }
}
Integer TPieSeries::Clicked(Integer X, Integer Y) {
    const TRect pr = PieRect();
    const double rx = (pr.Right - pr.Left) / 2.0, ry = (pr.Bottom - pr.Top) / 2.0;
    if (rx <= 0 || ry <= 0)
        return -1;
    // Scales the click so that the pie becomes a unit circle with y pointing up. One distance test
    // then covers round and elliptical pies alike, and the angle matches the scaled angles used
    // for drawing.
    const double dx = (X - (pr.Left + rx)) / rx, dy = ((pr.Top + ry) - Y) / ry;
    if (dx * dx + dy * dy > 1)
        return -1;
    double angle = std::atan2(dy, dx) * 180 / std::numbers::pi;
    for (Integer i = 0; i < Count(); ++i) {
        double start = 0, span = 0;
        SliceAngles(i, start, span);
        // Adding 720 makes up for a negative atan2 result and for starts beyond 360, and fmod
        // brings the difference back into one turn. For a slice from 350 with a span of 40 and a
        // click at 10 degrees, 10 - 350 + 720 = 380, which gives 20 and lies inside the slice.
        const double rel = std::fmod(angle - start + 720, 360);
        if (span > 0 && rel < span)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------------------

void RegisterChartClasses() {
    // The flag makes later calls return without registering the classes a second time.
    static bool done = false;
    if (done)
        return;
    done = true;
    // A new series type has to be added to this list to be registered along with the others.
    RegisterClasses({TChart::ClassInfo(), TLineSeries::ClassInfo(), TBarSeries::ClassInfo(), TAreaSeries::ClassInfo(),
                     TPointSeries::ClassInfo(), TPieSeries::ClassInfo()});
}
