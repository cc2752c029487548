/*
 * Computes, paints and handles the mouse for a chart control. A change in any sub-object travels
 * through OnChanged to the chart's Invalidate; the following Paint calls Draw, which runs Layout
 * first. Layout leaves its results in shared state (FLegendRect, FChartRect and each axis's value
 * and pixel ranges), and the drawing methods and axis conversions depend on it. Hit testing,
 * zooming and scrolling therefore call CalcLayout before they convert pixels. Zooming and panning
 * replace the limits of the bottom and left axes after saving the originals for UndoZoom.
 */
#include "platform/chart/Chart.h"

#include "platform/rtl/FloatUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinDraw.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

QV_UNIT(Chart)

namespace {

// Groups thousands and shows at most three decimals: 0.5 gives "0.5" and 2 gives "2", with the
// locale's separators. It is also the reference for deciding whether an axis format needs storing.
const QString DefaultValueFormat = QStringLiteral("#,##0.###");
const QString DefaultPercentFormat = QStringLiteral("##0.## %");

// The chart's standard font. A negative height counts the character height in pixels, without
// internal leading. IsChartFontChanged compares against a font built here, so changing these
// values also changes which fonts count as unmodified.
void InitFont(TFont *F, TColor Color = clBlack) {
    F->SetName(QStringLiteral("Arial"));
    F->SetHeight(-11);
    F->SetColor(Color);
}

} // namespace

// Builds a fresh standard font and compares. DefaultColor must be the colour the owning object
// starts with (clRed for the foot, for example); otherwise an untouched font would be reported as
// changed.
bool IsChartFontChanged(const TFont *Font, TColor DefaultColor) {
    TFont standard;
    InitFont(&standard, DefaultColor);
    return !Font->SameAs(&standard);
}

// This and the next three tables only restate the defaults of properties whose accessors belong to
// TPen. They do not set the values, so the pens' own initial state has to agree with them.
QV_PUBLISHED(TChartAxisPen) {
    P.Int("Width", &TPen::Width, &TPen::SetWidth, 2);
}
QV_PUBLISHED(TDottedGrayPen) {
    P.Ord("Color", TypeInfo_TColor(), &TPen::Color, &TPen::SetColor, clGray);
    P.Enum("Style", &TPen::Style, &TPen::SetStyle, psDot);
}
QV_PUBLISHED(TDarkGrayPen) {
    P.Ord("Color", TypeInfo_TColor(), &TPen::Color, &TPen::SetColor, clDkGray);
}
QV_PUBLISHED(TChartArrowPen) {
    P.Ord("Color", TypeInfo_TColor(), &TPen::Color, &TPen::SetColor, clWhite);
}

// Wraps any index into the 16 colours. The second modulo handles negative input, where C++ gives a
// negative remainder: 16 gives clRed again, and -1 gives -1 + 16 = 15, clBlack.
TColor ChartPaletteColor(Integer Index) {
    static const TColor palette[] = {clRed,  clGreen,  clYellow, clBlue,  clWhite,  clGray,   clFuchsia, clTeal,
                                     clNavy, clMaroon, clLime,   clOlive, clPurple, clSilver, clAqua,    clBlack};
    const Integer n = Integer(sizeof(palette) / sizeof(palette[0]));
    return palette[((Index % n) + n) % n];
}

// Walks the source's property list and uses each descriptor on both objects. Dest must therefore
// be of the source's class, which TChartPersistent::Assign checks; with another class the
// accessors would be called on the wrong type. Null on either side does nothing.
void AssignPublishedProperties(TPersistent *Dest, TPersistent *Source) {
    if (!Dest || !Source)
        return;
    for (PPropInfo p : GetPropList(Source)) {
        // A property without a getter cannot be read, and one without type information cannot be
        // classified.
        if (!p->GetProc || !p->PropType)
            continue;
        // Scalars and strings are copied through the setter and skipped when there is none. A
        // class-typed property needs no setter, because its contents are assigned into the object
        // Dest already has.
        switch (p->PropType->Kind) {
        case tkInteger:
        case tkChar:
        case tkEnumeration:
        case tkSet:
        case tkWChar:
        case tkInt64:
            if (p->SetProc)
                SetOrdProp(Dest, p, GetOrdProp(Source, p));
            break;
        case tkFloat:
            if (p->SetProc)
                SetFloatProp(Dest, p, GetFloatProp(Source, p));
            break;
        case tkString:
        case tkLString:
        case tkWString:
            if (p->SetProc)
                SetStrProp(Dest, p, GetStrProp(Source, p));
            break;
        case tkClass: {
            auto *src = dynamic_cast<TPersistent *>(GetObjectProp(Source, p));
            auto *dst = dynamic_cast<TPersistent *>(GetObjectProp(Dest, p));
            // Owned sub-objects copy; references to components are not the sub-object's to copy.
            if (src && dst && !dynamic_cast<TComponent *>(src))
                dst->Assign(src);
            break;
        }
        // Values of any other kind keep what Dest had.
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Sub-objects.

QV_CLASS_IMPL(TChartPersistent)
void TChartPersistent::Assign(TPersistent *Source) {
    // Requires exactly the same class, not merely a related one, because the property descriptors
    // are shared between both objects. Null and foreign sources go to the base class.
    if (Source && Source->ClassType() == ClassType()) {
        AssignPublishedProperties(this, Source);
        // Reported after the copy, so that the owner is told at least once even if no individual
        // setter raised a change.
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}
// Makes every change of a pen, brush or font count as a change of its owner. It takes over the
// object's single OnChange handler and captures this, so use it for objects that do not outlive
// the owner.
void TChartPersistent::Watch(TGraphicsObject *Object) {
    Object->OnChange = [this](TObject *) { Changed(); };
}

QV_PUBLISHED(TChartPen) {
    P.Bool("Visible", &TChartPen::Visible, &TChartPen::SetVisible, true);
}
void TChartPen::SetVisible(bool v) {
    FVisible = v;
    Changed();
}
// Visibility is copied before the base part, so a change notice raised by TPen::Assign already
// finds the new value. A plain TPen as source has no such flag, and the current visibility stays.
void TChartPen::Assign(TPersistent *Source) {
    if (auto *p = dynamic_cast<TChartPen *>(Source))
        FVisible = p->FVisible;
    TPen::Assign(Source);
}

QV_PUBLISHED(TChartGradient) {
    P.Enum("Direction", &TChartGradient::Direction, &TChartGradient::SetDirection, gdTopBottom);
    P.Ord("EndColor", TypeInfo_TColor(), &TChartGradient::EndColor, &TChartGradient::SetEndColor, clYellow);
    P.Ord("StartColor", TypeInfo_TColor(), &TChartGradient::StartColor, &TChartGradient::SetStartColor, clWhite);
    P.Bool("Visible", &TChartGradient::Visible, &TChartGradient::SetVisible, false);
}

// clTeeColor as the colour's default stands for "none chosen": for the back wall, Draw then keeps
// the brush's own colour.
QV_PUBLISHED(TChartWall) {
    P.Object("Brush", &TChartWall::Brush, &TChartWall::SetBrush);
    P.Ord("Color", TypeInfo_TColor(), &TChartWall::Color, &TChartWall::SetColor, clTeeColor);
    P.Bool("Dark3D", &TChartWall::Dark3D, &TChartWall::SetDark3D, true);
    P.Object("Pen", &TChartWall::Pen, &TChartWall::SetPen);
    P.Int("Size", &TChartWall::Size, &TChartWall::SetSize, 0);
}
// The brush and pen are watched, so editing either in place repaints the chart without going
// through SetBrush or SetPen.
TChartWall::TChartWall() : FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TChartPen>()) {
    Watch(FBrush.get());
    Watch(FPen.get());
}

QV_PUBLISHED(TChartTitle) {
    P.Bool("AdjustFrame", &TChartTitle::AdjustFrame, &TChartTitle::SetAdjustFrame, true);
    P.Enum("Alignment", &TChartTitle::Alignment, &TChartTitle::SetAlignment, taCenter);
    P.Object("Brush", &TChartTitle::Brush, &TChartTitle::SetBrush);
    P.Object("Font", &TChartTitle::Font, &TChartTitle::SetFont).Stored(&TChartTitle::IsFontStored);
    P.Object("Frame", &TChartTitle::Frame, &TChartTitle::SetFrame);
    P.Object("Text", &TChartTitle::Text, &TChartTitle::SetText);
    P.Bool("Visible", &TChartTitle::Visible, &TChartTitle::SetVisible, true);
}
// Shared by the title and the foot. It makes the font blue; the chart's constructor recolours the
// foot afterwards.
TChartTitle::TChartTitle()
    : FText(std::make_unique<TStringList>()), FFont(std::make_unique<TFont>()), FBrush(std::make_unique<TBrush>()),
      FFrame(std::make_unique<TChartPen>()) {
    InitFont(FFont.get(), clBlue);
    // The string list is not a graphics object, so Watch cannot take it and the handler is set
    // directly.
    FText->OnChange = [this](TObject *) { Changed(); };
    Watch(FFont.get());
    Watch(FBrush.get());
    Watch(FFrame.get());
}

QV_PUBLISHED(TChartLegend) {
    P.Enum("Alignment", &TChartLegend::Alignment, &TChartLegend::SetAlignment, laRight);
    P.Object("Brush", &TChartLegend::Brush, &TChartLegend::SetBrush);
    P.Ord("Color", TypeInfo_TColor(), &TChartLegend::Color, &TChartLegend::SetColor, clWhite);
    P.Int("ColorWidth", &TChartLegend::ColorWidth, &TChartLegend::SetColorWidth, 30);
    P.Object("Font", &TChartLegend::Font, &TChartLegend::SetFont).Stored(&TChartLegend::IsFontStored);
    P.Object("Frame", &TChartLegend::Frame, &TChartLegend::SetFrame);
    P.Bool("Inverted", &TChartLegend::Inverted, &TChartLegend::SetInverted, false);
    P.Enum("LegendStyle", &TChartLegend::LegendStyle, &TChartLegend::SetLegendStyle, lsAuto);
    P.Int("MaxNumRows", &TChartLegend::MaxNumRows, &TChartLegend::SetMaxNumRows, 10);
    P.Bool("ResizeChart", &TChartLegend::ResizeChart, &TChartLegend::SetResizeChart, true);
    P.Ord("ShadowColor", TypeInfo_TColor(), &TChartLegend::ShadowColor, &TChartLegend::SetShadowColor, clBlack);
    P.Int("ShadowSize", &TChartLegend::ShadowSize, &TChartLegend::SetShadowSize, 3);
    P.Enum("TextStyle", &TChartLegend::TextStyle, &TChartLegend::SetTextStyle, ltsLeftValue);
    // A percentage, not pixels: Layout applies it to the height left after margins and titles.
    P.Int("TopPos", &TChartLegend::TopPos, &TChartLegend::SetTopPos, 10);
    P.Bool("Visible", &TChartLegend::Visible, &TChartLegend::SetVisible, true);
}
TChartLegend::TChartLegend()
    : FBrush(std::make_unique<TBrush>()), FFont(std::make_unique<TFont>()), FFrame(std::make_unique<TChartPen>()) {
    // The font is set up before it is watched, so this initialisation raises no change.
    InitFont(FFont.get());
    Watch(FBrush.get());
    Watch(FFont.get());
    Watch(FFrame.get());
}

QV_PUBLISHED(TChartAxisTitle) {
    // The angle has no fixed default, since it depends on the side of the axis. The Stored
    // predicate decides instead, based on the default angle that the axis constructor sets.
    P.Int("Angle", &TChartAxisTitle::Angle, &TChartAxisTitle::SetAngle).Stored(&TChartAxisTitle::IsAngleStored);
    P.Str("Caption", &TChartAxisTitle::Caption, &TChartAxisTitle::SetCaption);
    P.Object("Font", &TChartAxisTitle::Font, &TChartAxisTitle::SetFont).Stored(&TChartAxisTitle::IsFontStored);
}
TChartAxisTitle::TChartAxisTitle() : FFont(std::make_unique<TFont>()) {
    InitFont(FFont.get());
    Watch(FFont.get());
}

QV_PUBLISHED(TView3DOptions) {
    P.Int("Elevation", &TView3DOptions::Elevation, &TView3DOptions::SetElevation, 345);
    P.Int("HorizOffset", &TView3DOptions::HorizOffset, &TView3DOptions::SetHorizOffset, 0);
    P.Bool("Orthogonal", &TView3DOptions::Orthogonal, &TView3DOptions::SetOrthogonal, true);
    P.Int("Perspective", &TView3DOptions::Perspective, &TView3DOptions::SetPerspective, 15);
    P.Int("Rotation", &TView3DOptions::Rotation, &TView3DOptions::SetRotation, 345);
    P.Int("VertOffset", &TView3DOptions::VertOffset, &TView3DOptions::SetVertOffset, 0);
    P.Int("Zoom", &TView3DOptions::Zoom, &TView3DOptions::SetZoom, 100);
    P.Bool("ZoomText", &TView3DOptions::ZoomText, &TView3DOptions::SetZoomText, true);
}

// ---------------------------------------------------------------------------------------------------------------
// TChartAxis.

QV_PUBLISHED(TChartAxis) {
    P.Bool("Automatic", &TChartAxis::Automatic, &TChartAxis::SetAutomatic, true);
    P.Bool("AutomaticMaximum", &TChartAxis::AutomaticMaximum, &TChartAxis::SetAutomaticMaximum, true);
    P.Bool("AutomaticMinimum", &TChartAxis::AutomaticMinimum, &TChartAxis::SetAutomaticMinimum, true);
    P.Object("Axis", &TChartAxis::Axis, &TChartAxis::SetAxis);
    P.Str("AxisValuesFormat", &TChartAxis::AxisValuesFormat, &TChartAxis::SetAxisValuesFormat)
        .Stored(&TChartAxis::IsAxisValuesFormatStored);
    P.Str("DateTimeFormat", &TChartAxis::DateTimeFormat, &TChartAxis::SetDateTimeFormat);
    P.Bool("ExactDateTime", &TChartAxis::ExactDateTime, &TChartAxis::SetExactDateTime, true);
    P.Object("Grid", &TChartAxis::Grid, &TChartAxis::SetGrid);
    P.Float("Increment", &TChartAxis::Increment, &TChartAxis::SetIncrement);
    P.Bool("Inverted", &TChartAxis::Inverted, &TChartAxis::SetInverted, false);
    P.Bool("Labels", &TChartAxis::Labels, &TChartAxis::SetLabels, true);
    P.Int("LabelsAngle", &TChartAxis::LabelsAngle, &TChartAxis::SetLabelsAngle, 0);
    P.Object("LabelsFont", &TChartAxis::LabelsFont, &TChartAxis::SetLabelsFont).Stored(&TChartAxis::IsLabelsFontStored);
    P.Bool("LabelsOnAxis", &TChartAxis::LabelsOnAxis, &TChartAxis::SetLabelsOnAxis, true);
    P.Int("LabelsSeparation", &TChartAxis::LabelsSeparation, &TChartAxis::SetLabelsSeparation, 10);
    P.Int("LabelsSize", &TChartAxis::LabelsSize, &TChartAxis::SetLabelsSize, 0);
    P.Enum("LabelStyle", &TChartAxis::LabelStyle, &TChartAxis::SetLabelStyle, talAuto);
    P.Bool("Logarithmic", &TChartAxis::Logarithmic, &TChartAxis::SetLogarithmic, false);
    P.Float("Maximum", &TChartAxis::Maximum, &TChartAxis::SetMaximum);
    P.Float("Minimum", &TChartAxis::Minimum, &TChartAxis::SetMinimum);
    P.Int("MinorTickCount", &TChartAxis::MinorTickCount, &TChartAxis::SetMinorTickCount, 3);
    P.Int("MinorTickLength", &TChartAxis::MinorTickLength, &TChartAxis::SetMinorTickLength, 2);
    P.Object("MinorTicks", &TChartAxis::MinorTicks, &TChartAxis::SetMinorTicks);
    P.Int("TickInnerLength", &TChartAxis::TickInnerLength, &TChartAxis::SetTickInnerLength, 0);
    P.Int("TickLength", &TChartAxis::TickLength, &TChartAxis::SetTickLength, 4);
    P.Object("Ticks", &TChartAxis::Ticks, &TChartAxis::SetTicks);
    P.Object("TicksInner", &TChartAxis::TicksInner, &TChartAxis::SetTicksInner);
    P.Object("Title", &TChartAxis::Title, &TChartAxis::SetTitle);
    P.Int("TitleSize", &TChartAxis::TitleSize, &TChartAxis::SetTitleSize, 0);
    P.Bool("Visible", &TChartAxis::Visible, &TChartAxis::SetVisible, true);
}

// The chart creates its axes in its own member initialiser list, so AChart is not fully
// constructed yet. Store the pointer here, but do not call anything through it. The axis does not
// own the chart.
TChartAxis::TChartAxis(TCustomChart *AChart, bool AHorizontal, bool AOtherSide)
    : FChart(AChart), FHorizontal(AHorizontal), FOtherSide(AOtherSide), FAxis(std::make_unique<TChartAxisPen>()),
      FGrid(std::make_unique<TDottedGrayPen>()), FMinorTicks(std::make_unique<TDarkGrayPen>()),
      FTicks(std::make_unique<TDarkGrayPen>()), FTicksInner(std::make_unique<TDarkGrayPen>()),
      FLabelsFont(std::make_unique<TFont>()), FTitle(std::make_unique<TChartAxisTitle>()),
      FAxisValuesFormat(DefaultValueFormat) {
    InitFont(FLabelsFont.get());
    // A vertical axis's title reads upwards (left) or downwards (right).
    FTitle->FDefaultAngle = FHorizontal ? 0 : (FOtherSide ? 270 : 90);
    // Applying the side's default through the setter makes the current angle equal to
    // FDefaultAngle: 90 on the left, 270 on the right, 0 for horizontal axes. This runs before the
    // title is connected below, so it reaches no listener.
    FTitle->SetAngle(FTitle->FDefaultAngle);
    for (TGraphicsObject *o : std::initializer_list<TGraphicsObject *>{
             FAxis.get(), FGrid.get(), FMinorTicks.get(), FTicks.get(), FTicksInner.get(), FLabelsFont.get()})
        Watch(o);
    // Chains the title into the axis: a change of the title's font passes to the title, then to
    // the axis, then to the chart's Invalidate.
    FTitle->OnChanged = [this] { Changed(); };
}
bool TChartAxis::IsAxisValuesFormatStored() const {
    return FAxisValuesFormat != DefaultValueFormat;
}
// Zero is valid and leaves the step to CalcIncrement; a negative value throws before anything is
// changed.
void TChartAxis::SetIncrement(double v) {
    if (v < 0)
        throw EInvalidOperation(QStringLiteral("Axis increment must be zero or positive"));
    FIncrement = v;
    Changed();
}
// Fixes both ends and switches off all three automatic flags, since any one of them would let the
// data override a limit. The ends may come in either order, as they do from an inverted axis: (10,
// 2) is stored as 2 to 10. The range used for drawing, FMin and FMax, follows at the next
// AdjustMaxMin.
void TChartAxis::SetMinMax(double AMin, double AMax) {
    FAutomatic = false;
    FAutomaticMinimum = FAutomaticMaximum = false;
    FMinimum = std::min(AMin, AMax);
    FMaximum = std::max(AMin, AMax);
    Changed();
}
// talText forces text labels. With talAuto they are used on a horizontal axis once a single point
// of an active series on it has a non-empty label; any other style means numeric labels.
bool TChartAxis::UsesTextLabels() const {
    if (FLabelStyle == talText)
        return true;
    if (FLabelStyle != talAuto || !FHorizontal || !FChart)
        return false;
    for (Integer i = 0; i < FChart->SeriesCount(); ++i) {
        TChartSeries *s = FChart->Series(i);
        if (s->Active() && s->GetHorizAxis() == this)
            for (Integer k = 0; k < s->Count(); ++k)
                if (!s->XLabel(k).isEmpty())
                    return true;
    }
    return false;
}
// Recomputes the range in use from the active, non-empty series attached to this axis, then
// applies fixed limits over it. Layout calls it before measuring or converting anything, because
// the labels and positions depend on FMin and FMax.
void TChartAxis::AdjustMaxMin() {
    // Starting from the infinities lets the first series replace both ends without a special case.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    bool any = false;
    if (FChart) {
        for (Integer i = 0; i < FChart->SeriesCount(); ++i) {
            TChartSeries *s = FChart->Series(i);
            if (!s->Active() || s->Count() == 0 || !s->UsesAxes())
                continue;
            if (FHorizontal ? s->GetHorizAxis() != this : s->GetVertAxis() != this)
                continue;
            any = true;
            if (FHorizontal) {
                double a = 0, b = 0;
                // The margins are in value units and widen the range beyond the first and last X.
                // With X from 0 to 4 and margins of 0.5, the axis runs from -0.5 to 4.5.
                s->HorizMargins(a, b);
                lo = std::min(lo, s->MinXValue() - a);
                hi = std::max(hi, s->MaxXValue() + b);
            } else {
                lo = std::min(lo, s->MinYValue());
                hi = std::max(hi, s->MaxYValue());
                // NaN means the series has no origin. Otherwise the range is stretched to include
                // it: values 5 to 9 with origin 0 give 0 to 9.
                const double origin = s->VertOrigin();
                if (!std::isnan(origin)) {
                    lo = std::min(lo, origin);
                    hi = std::max(hi, origin);
                }
            }
        }
    }
    // With no data the infinities must not reach the conversions; 0 to 0 becomes -1 to 1 below.
    if (!any)
        lo = hi = 0;
    // An end follows the data if either the common flag or its own flag is set, so fixing one end
    // needs both switched off.
    const bool autoMin = FAutomatic || FAutomaticMinimum, autoMax = FAutomatic || FAutomaticMaximum;
    FMin = autoMin ? lo : FMinimum;
    FMax = autoMax ? hi : FMaximum;
    // A fixed end can lie beyond the data: a fixed minimum of 50 with an automatic maximum of 30
    // becomes 30 to 50.
    if (FMin > FMax)
        std::swap(FMin, FMax);
    // A single value of 5 gives 4 to 6 and so lands in the middle. It also keeps the range
    // non-zero for the divisions in CalcPosValue.
    if (FMin == FMax) {
        // A range of one value still needs a length to place it.
        FMin -= 1;
        FMax += 1;
    }
}
// IStart is the pixel of FMin on an axis that is not inverted. Layout passes vertical axes their
// bottom first, so IStart is larger than IEnd and values grow upwards.
void TChartAxis::SetPixelRange(Integer IStart, Integer IEnd) {
    FIStart = IStart;
    FIEnd = IEnd;
}
Integer TChartAxis::CalcPosValue(double Value) const {
    const double range = FMax - FMin;
    if (range <= 0)
        return FIStart;
    double t = (Value - FMin) / range;
    if (FInverted)
        t = 1 - t;
    const double p = FIStart + t * (FIEnd - FIStart);
    // The clamp keeps a far-off point, as after a deep zoom, within what Integer can hold before
    // rounding.
    return Integer(std::lround(std::clamp(p, -1e7, 1e7)));
}
// The inverse of CalcPosValue: in the same example, pixel 250 gives (250 - 300) / (100 - 300) =
// 0.25, so 2.5. An axis without length returns FMin instead of dividing by zero. Positions beyond
// the ends extrapolate, which ScrollBy relies on.
double TChartAxis::CalcPosPoint(Integer Pos) const {
    if (FIEnd == FIStart)
        return FMin;
    double t = double(Pos - FIStart) / double(FIEnd - FIStart);
    if (FInverted)
        t = 1 - t;
    return FMin + t * (FMax - FMin);
}
// Picks a label step wide enough that labels of LabelSize pixels do not collide. Range 100 on 400
// pixels with size 20 and separation 10: room is 22, at most 18 labels fit, and the minimal step
// is 5.56. 1, 2 and 5 are too small, so the result is 10.
double TChartAxis::CalcIncrement(Integer LabelSize) const {
    const double range = FMax - FMin;
    // Written as a negated comparison so that a NaN range is rejected too.
    if (!(range > 0))
        return 1;
    const Integer pixels = std::abs(FIEnd - FIStart);
    // The separation is a percentage of the label size. The lower bound of 1 prevents a division
    // by zero for labels without extent.
    const Integer room = std::max<Integer>(1, LabelSize + LabelSize * FLabelsSeparation / 100);
    const Integer maxLabels = std::max<Integer>(1, pixels / room);
    const double minimal = std::max(range / maxLabels, FIncrement);
    // A set increment is used as it is when its labels fit. A smaller one is ignored in favour of
    // the computed step, so a dense setting cannot make labels overlap.
    if (FIncrement > 0 && FIncrement >= range / maxLabels)
        return FIncrement;
    // The smallest 1-2-5 step at or above the minimal one.
    double magnitude = std::pow(10.0, std::floor(std::log10(minimal)));
    // The magnitude starts at the power of ten at or below the minimal step, so a match normally
    // comes by the next power at the latest; the extra rounds only absorb rounding. The tolerance
    // of 1e-9 keeps a step that should be exactly 5 from jumping to 10.
    for (int guard = 0; guard < 4; ++guard, magnitude *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (m * magnitude >= minimal * (1 - 1e-9))
                return m * magnitude;
    return minimal;
}
// Lists the multiples of Step within the range: 3 to 21 with step 5 gives 5, 10, 15 and 20. A step
// that is zero, negative or NaN gives an empty list.
std::vector<double> TChartAxis::LabelValues(double Step) const {
    std::vector<double> out;
    if (!(Step > 0) || !(FMax >= FMin))
        return out;
    // The small subtraction keeps a label at FMin when the quotient comes out a trace above a
    // whole number.
    const double first = std::ceil(FMin / Step - 1e-9) * Step;
    // Each value is computed from the first one, so rounding errors do not add up along the axis.
    // The bound of 1000 limits the list when the step is tiny compared with the range.
    for (Integer k = 0; k < 1000; ++k) {
        double v = first + k * Step;
        if (v > FMax + Step * 1e-9)
            break;
        // Rounding may leave a tiny remainder where zero is meant; snapping it avoids a label such
        // as "-0".
        if (std::fabs(v) < Step * 1e-9)
            v = 0;
        out.push_back(v);
    }
    return out;
}
// A date format takes precedence over the number format as soon as it is non-empty; the value is
// then read as a date-time number.
QString TChartAxis::LabelText(double Value) const {
    if (!FDateTimeFormat.isEmpty())
        return FormatDateTime(FDateTimeFormat, Value);
    return FormatFloat(FAxisValuesFormat, Value);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomChart.

QV_PUBLISHED(TCustomChart) {
    P.Enum("AllowPanning", &TCustomChart::AllowPanning, &TCustomChart::SetAllowPanning, pmBoth);
    P.Bool("AllowZoom", &TCustomChart::AllowZoom, &TCustomChart::SetAllowZoom, true);
    P.Bool("AnimatedZoom", &TCustomChart::AnimatedZoom, &TCustomChart::SetAnimatedZoom, false);
    P.Ord("BackColor", TypeInfo_TColor(), &TCustomChart::BackColor, &TCustomChart::SetBackColor, clTeeColor);
    P.Object("BackWall", &TCustomChart::BackWall, &TCustomChart::SetBackWall);
    P.Object("BottomWall", &TCustomChart::BottomWall, &TCustomChart::SetBottomWall);
    P.Object("Foot", &TCustomChart::Foot, &TCustomChart::SetFoot);
    P.Object("Gradient", &TCustomChart::Gradient, &TCustomChart::SetGradient);
    P.Object("LeftWall", &TCustomChart::LeftWall, &TCustomChart::SetLeftWall);
    P.Int("MarginBottom", &TCustomChart::MarginBottom, &TCustomChart::SetMarginBottom, 4);
    P.Int("MarginLeft", &TCustomChart::MarginLeft, &TCustomChart::SetMarginLeft, 3);
    P.Int("MarginRight", &TCustomChart::MarginRight, &TCustomChart::SetMarginRight, 3);
    P.Int("MarginTop", &TCustomChart::MarginTop, &TCustomChart::SetMarginTop, 4);
    P.Object("Title", &TCustomChart::Title, &TCustomChart::SetTitle);
    P.Bool("AxisVisible", &TCustomChart::AxisVisible, &TCustomChart::SetAxisVisible, true);
    P.Object("BottomAxis", &TCustomChart::BottomAxis, &TCustomChart::SetBottomAxis);
    P.Int("Chart3DPercent", &TCustomChart::Chart3DPercent, &TCustomChart::SetChart3DPercent, 15);
    P.Bool("ClipPoints", &TCustomChart::ClipPoints, &TCustomChart::SetClipPoints, true);
    P.Object("Frame", &TCustomChart::Frame, &TCustomChart::SetFrame);
    P.Object("LeftAxis", &TCustomChart::LeftAxis, &TCustomChart::SetLeftAxis);
    P.Object("Legend", &TCustomChart::Legend, &TCustomChart::SetLegend);
    P.Int("MaxPointsPerPage", &TCustomChart::MaxPointsPerPage, &TCustomChart::SetMaxPointsPerPage, 0);
    P.Bool("Monochrome", &TCustomChart::Monochrome, &TCustomChart::SetMonochrome, false);
    P.Int("Page", &TCustomChart::Page, &TCustomChart::SetPage, 1);
    P.Bool("PrintProportional", &TCustomChart::PrintProportional, &TCustomChart::SetPrintProportional, true);
    P.Object("RightAxis", &TCustomChart::RightAxis, &TCustomChart::SetRightAxis);
    P.Bool("ScaleLastPage", &TCustomChart::ScaleLastPage, &TCustomChart::SetScaleLastPage, true);
    P.Object("TopAxis", &TCustomChart::TopAxis, &TCustomChart::SetTopAxis);
    P.Bool("View3D", &TCustomChart::View3D, &TCustomChart::SetView3D, true);
    P.Object("View3DOptions", &TCustomChart::View3DOptions, &TCustomChart::SetView3DOptions);
    P.Bool("View3DWalls", &TCustomChart::View3DWalls, &TCustomChart::SetView3DWalls, true);
    PublishCommon(
        P,
        "Align Anchors BiDiMode Color Constraints Ctl3D DragCursor DragKind DragMode Enabled "
        "ParentColor ParentCtl3D ParentShowHint PopupMenu ShowHint TabOrder Visible OnClick "
        "OnContextPopup OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnMouseDown "
        "OnMouseMove OnMouseUp OnResize OnStartDock OnStartDrag",
        clBtnFace,
        TOwnProps{
            {"BevelInner",
             [&] { P.Enum("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner, bvNone); }},
            {"BevelOuter",
             [&] { P.Enum("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter, bvRaised); }},
            {"BevelWidth", [&] { P.Int("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth, 1); }},
            {"BorderWidth", [&] { P.Int("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth, 0); }},
            {"BorderStyle",
             [&] {
                 P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomPanel::BorderStyle,
                        &TCustomPanel::SetBorderStyle)
                     .Default(bsNone);
             }},
            {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
            {"OnAfterDraw", [&] { P.Event("OnAfterDraw", &TCustomChart::OnAfterDraw); }},
            {"OnBeforeDrawAxes", [&] { P.Event("OnBeforeDrawAxes", &TCustomChart::OnBeforeDrawAxes); }},
            {"OnBeforeDrawSeries", [&] { P.Event("OnBeforeDrawSeries", &TCustomChart::OnBeforeDrawSeries); }},
            {"OnClickSeries", [&] { P.Event("OnClickSeries", &TCustomChart::OnClickSeries); }},
            {"OnGetAxisLabel", [&] { P.Event("OnGetAxisLabel", &TCustomChart::OnGetAxisLabel); }},
            {"OnGetLegendText", [&] { P.Event("OnGetLegendText", &TCustomChart::OnGetLegendText); }},
            {"OnPageChange", [&] { P.Event("OnPageChange", &TCustomChart::OnPageChange); }},
            {"OnScroll", [&] { P.Event("OnScroll", &TCustomChart::OnScroll); }},
            {"OnUndoZoom", [&] { P.Event("OnUndoZoom", &TCustomChart::OnUndoZoom); }},
            {"OnZoom", [&] { P.Event("OnZoom", &TCustomChart::OnZoom); }},
        },
        false);
}
QV_CLASS_IMPL(TChart)

TCustomChart::TCustomChart(TComponent *AOwner)
    : TCustomPanel(AOwner), FBackWall(std::make_unique<TChartWall>()), FBottomWall(std::make_unique<TChartWall>()),
      FLeftWall(std::make_unique<TChartWall>()), FTitle(std::make_unique<TChartTitle>()),
      FFoot(std::make_unique<TChartTitle>()), FLegend(std::make_unique<TChartLegend>()),
      FGradient(std::make_unique<TChartGradient>()), FFrame(std::make_unique<TChartPen>()),
      FLeftAxis(std::make_unique<TChartAxis>(this, false, false)),
      FRightAxis(std::make_unique<TChartAxis>(this, false, true)),
      FTopAxis(std::make_unique<TChartAxis>(this, true, true)),
      FBottomAxis(std::make_unique<TChartAxis>(this, true, false)), FView3DOptions(std::make_unique<TView3DOptions>()) {
    // csOpaque promises that the control paints its whole area, which Draw keeps by filling the
    // full rectangle first.
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks, csReplicatable};
    FWidth = 400;
    FHeight = 250;
    FColor = clBtnFace;
    // The foot uses the title's class, whose constructor makes the font blue. Colour and reference
    // colour are changed together, so that the red font counts as the foot's default and not as a
    // modification.
    FFoot->Font()->SetColor(clRed);
    FFoot->FDefaultFontColor = clRed;
    // Connected last, when all sub-objects exist. From here on, any change in one of them
    // invalidates the chart.
    auto changed = [this] { Invalidate(); };
    for (TChartPersistent *o : std::initializer_list<TChartPersistent *>{
             FBackWall.get(), FBottomWall.get(), FLeftWall.get(), FTitle.get(), FFoot.get(), FLegend.get(),
             FGradient.get(), FLeftAxis.get(), FRightAxis.get(), FTopAxis.get(), FBottomAxis.get(),
             FView3DOptions.get()})
        o->OnChanged = changed;
    // The frame is a pen and not a TChartPersistent, so it is connected through OnChange instead.
    FFrame->OnChange = [this](TObject *) { Invalidate(); };
}
// The chart does not free its series; it only cuts their link. The field is set directly because
// SetParentChart would alter FSeries during the loop, and a series that lives longer must not call
// back into a destroyed chart.
TCustomChart::~TCustomChart() {
    for (TChartSeries *s : FSeries)
        s->FParentChart = nullptr;
    FSeries.clear();
}
// Linking goes through the series' SetParentChart, the same path that removal uses, so that both
// sides are kept in step in one place.
void TCustomChart::AddSeries(TChartSeries *ASeries) {
    if (ASeries)
        ASeries->SetParentChart(this);
}
// Ignores null and series of other charts. The series is detached, not destroyed.
void TCustomChart::RemoveSeries(TChartSeries *ASeries) {
    if (ASeries && ASeries->ParentChart() == this)
        ASeries->SetParentChart(nullptr);
}
// Ends only because detaching takes the series out of FSeries. Taking the last one each time
// avoids iterating over a container that is shrinking.
void TCustomChart::RemoveAllSeries() {
    while (!FSeries.empty())
        RemoveSeries(FSeries.back());
}
// Destroys the series, unlike RemoveAllSeries. Here too the loop depends on each freed series
// leaving FSeries, as the opRemove branch of Notification does.
void TCustomChart::FreeAllSeries() {
    while (!FSeries.empty())
        FSeries.back()->Free();
}
Integer TCustomChart::CountActiveSeries() const {
    return Integer(std::count_if(FSeries.begin(), FSeries.end(), [](TChartSeries *s) { return s->Active(); }));
}
// With red and green taken the result is yellow, and the colour of a removed series becomes
// available again. The bound of 16 is the length of the palette and must follow it.
TColor TCustomChart::NextSeriesColor() const {
    // The first palette colour no series of this chart has yet.
    for (Integer i = 0; i < 16; ++i) {
        const TColor c = ChartPaletteColor(i);
        if (std::none_of(FSeries.begin(), FSeries.end(), [c](TChartSeries *s) { return s->SeriesColor() == c; }))
            return c;
    }
    // All colours are in use, so they repeat by series count: with 16 series index 16 wraps to the
    // first colour.
    return ChartPaletteColor(Integer(FSeries.size()));
}
void TCustomChart::SeriesChanged() {
    Invalidate();
}
void TCustomChart::SetView3D(bool v) {
    FView3D = v;
    Invalidate();
}
void TCustomChart::SetView3DWalls(bool v) {
    FView3DWalls = v;
    Invalidate();
}
void TCustomChart::SetChart3DPercent(Integer v) {
    // At least 1, so a depth of zero percent cannot be set; View3D is the switch for a flat chart.
    FChart3DPercent = std::clamp(v, 1, 100);
    Invalidate();
}
void TCustomChart::SetAxisVisible(bool v) {
    FAxisVisible = v;
    Invalidate();
}
void TCustomChart::SetBackColor(TColor v) {
    FBackColor = v;
    Invalidate();
}
// Index must be 0 to 3, standing for left, top, right and bottom as Layout reads them; it is not
// checked. The value is a percentage.
void TCustomChart::SetMargin(Integer Index, Integer v) {
    FMargins[Index] = std::clamp(v, 0, 100);
    Invalidate();
}
// Reports a series only if Root owns it, so that one belonging to another form is not written into
// this one.
void TCustomChart::GetChildren(const TGetChildProc &Proc, TComponent *Root) {
    TCustomPanel::GetChildren(Proc, Root);
    // The series are written inside the chart, as the class library's form texts have them.
    for (TChartSeries *s : FSeries)
        if (s->Owner() == Root)
            Proc(s);
}
// Drops a series that is being destroyed, so FSeries keeps no dangling pointer. The search
// compares addresses only and does not touch the component, which may already be partly destroyed.
void TCustomChart::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomPanel::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        auto it = std::find(FSeries.begin(), FSeries.end(), AComponent);
        if (it != FSeries.end()) {
            FSeries.erase(it);
            Invalidate();
        }
    }
}
// The base class handles the message first, so the repaint uses the new size. All positions depend
// on it, and hence the whole chart is redrawn.
void TCustomChart::Dispatch(TMessage &M) {
    TCustomPanel::Dispatch(M);
    if (M.Msg == WM_SIZE)
        Invalidate();
}
// Decides both whether Layout reserves room for axes and whether Draw paints them. A chart with no
// active series counts as using axes, so an empty chart still shows its frame; if none of the
// active series needs axes, the answer is false.
bool TCustomChart::AnySeriesUsesAxes() const {
    bool anyActive = false;
    for (TChartSeries *s : FSeries)
        if (s->Active()) {
            anyActive = true;
            if (s->UsesAxes())
                return true;
        }
    return !anyActive;
}
// Offset of the back wall in pixels, equal in both directions and derived from the shorter side of
// the current FChartRect: 300 by 200 at 15 percent gives 200 * 15 / 200 = 15. Layout asks before
// it shrinks the rectangle; a later call sees 285 by 185 and gives 13, which still fits in the
// reserved space.
TSize TCustomChart::Depth() const {
    if (!FView3D)
        return TSize{0, 0};
    const Integer w = FChartRect.Right - FChartRect.Left, h = FChartRect.Bottom - FChartRect.Top;
    const Integer d = std::max(0, std::min(w, h) * FChart3DPercent / 200);
    return TSize{d, d};
}

// Builds the legend rows as colour and text, either one per value or one per series. Layout uses
// them for measuring and DrawLegend for painting, so both must see the same result.
std::vector<std::pair<TColor, QString>> TCustomChart::LegendItems() {
    std::vector<std::pair<TColor, QString>> items;
    std::vector<TChartSeries *> shown;
    for (TChartSeries *s : FSeries)
        if (s->Active() && s->ShowInLegend())
            shown.push_back(s);
    // In automatic style a single visible series lists its values and several list their names.
    // When lsValues is set with more than one series, only the first is listed.
    const bool values = FLegend->LegendStyle() == lsValues || FLegend->LegendStyle() == lsLastValues ||
                        (FLegend->LegendStyle() == lsAuto && shown.size() == 1);
    if (values && !shown.empty()) {
        TChartSeries *s = shown.front();
        // The sum of absolute values, so negative values still get a positive share: 3 and -1 give
        // a total of 4, thus 75 and 25 percent.
        const double total = s->MandatoryValueList()->TotalABS();
        auto text = [&](Integer i) {
            const QString label = s->XLabel(i), value = s->ValueText(i);
            const double v = s->MandatoryValueList()->Value(i);
            // A total of zero would divide by zero, so the share is then shown as 0.
            const QString percent = FormatFloat(s->PercentFormat(), total != 0 ? 100 * std::fabs(v) / total : 0);
            switch (FLegend->TextStyle()) {
            case ltsPlain:
                return label.isEmpty() ? value : label;
            case ltsLeftValue:
                return label.isEmpty() ? value : value + QLatin1Char(' ') + label;
            case ltsRightValue:
                return label.isEmpty() ? value : label + QLatin1Char(' ') + value;
            case ltsLeftPercent:
                return percent + QLatin1Char(' ') + label;
            case ltsRightPercent:
                return label + QLatin1Char(' ') + percent;
            case ltsXValue:
                return FormatFloat(s->ValueFormat(), s->XValues()->Value(i));
            }
            // Reached for a text style not covered by the cases above.
            return value;
        };
        // One row per series with its last value; a series without points has none and is left
        // out.
        if (FLegend->LegendStyle() == lsLastValues) {
            for (TChartSeries *t : shown)
                if (t->Count() > 0)
                    items.emplace_back(t->SeriesColor(), t->ValueText(t->Count() - 1));
        } else {
            for (Integer i = 0; i < s->Count(); ++i)
                items.emplace_back(s->ValueColor(i), text(i));
        }
    } else {
        for (TChartSeries *s : shown)
            items.emplace_back(s->SeriesColor(), s->Title().isEmpty() ? s->Name() : s->Title());
    }
    // Reversed before the event below, so the index a handler receives is the row's displayed
    // position.
    if (FLegend->Inverted())
        std::reverse(items.begin(), items.end());
    // The handler may change the text in place. It runs for measuring and again for painting, so
    // it should return the same text each time, or the row may not fit the box.
    for (Integer i = 0; i < Integer(items.size()); ++i)
        OnGetLegendText(this, FLegend->LegendStyle(), i, items[size_t(i)].second);
    return items;
}

// Repeats the layout without painting. The one-pixel bitmap only provides a canvas to measure text
// on, so positions are available even before the first paint or after PaintTo has used another
// rectangle.
void TCustomChart::CalcLayout() {
    TBitmap scratch;
    scratch.SetSize(1, 1);
    Layout(scratch.Canvas(), ClientRect());
}

// Works from the outside in: bevels, margins, titles, legend, axes and 3D depth each take their
// share of what the previous step left. The order therefore determines the result. The remainder
// becomes FChartRect and the pixel range of all four axes.
void TCustomChart::Layout(TCanvas *C, const TRect &Client) {
    TRect r = Client;
    const Integer bevel =
        (BevelOuter() != bvNone ? BevelWidth() : 0) + (BevelInner() != bvNone ? BevelWidth() : 0) + BorderWidth();
    r.Left += bevel;
    r.Top += bevel;
    r.Right -= bevel;
    r.Bottom -= bevel;
    // The size is taken before any margin is applied, so opposite margins refer to the same
    // length: 3 percent of 400 pixels is 12 on each side.
    const Integer w = r.Right - r.Left, h = r.Bottom - r.Top;
    // Margins are percentages of the chart's size.
    r.Left += w * FMargins[0] / 100;
    r.Top += h * FMargins[1] / 100;
    r.Right -= w * FMargins[2] / 100;
    r.Bottom -= h * FMargins[3] / 100;
    // Height of a title block, or 0 if it is hidden or has no lines. It leaves the title's font
    // selected in the canvas, so each later measurement has to select its own font first.
    auto titleHeight = [&](TChartTitle *t) {
        if (!t->Visible() || t->Text()->Count() == 0)
            return 0;
        C->Font()->Assign(t->Font());
        return Integer(t->Text()->Count()) * C->TextHeight(QStringLiteral("Wg")) + 4;
    };
    r.Top += titleHeight(FTitle.get());
    r.Bottom -= titleHeight(FFoot.get());
    // An empty rectangle tells DrawLegend that there is nothing to draw, and clears the one left
    // by an earlier layout.
    FLegendRect = TRect{};
    if (FLegend->Visible()) {
        const auto items = LegendItems();
        if (!items.empty()) {
            C->Font()->Assign(FLegend->Font());
            const Integer th = C->TextHeight(QStringLiteral("Wg"));
            Integer tw = 0;
            for (const auto &i : items)
                tw = std::max(tw, C->TextWidth(i.second));
            // The width is the widest text plus a 12-pixel colour box and three gaps of 4. The
            // height is one row pitch of th + 2 per item plus 3 above and 3 below. DrawLegend uses
            // the same measures, so change both together.
            const Integer lw = tw + 12 + 3 * 4, lh = Integer(items.size()) * (th + 2) + 6;
            if (FLegend->Alignment() == laLeft || FLegend->Alignment() == laRight) {
                // With 200 pixels of height left and TopPos 10, the legend starts 20 pixels down.
                const Integer top = r.Top + (r.Bottom - r.Top) * FLegend->TopPos() / 100;
                if (FLegend->Alignment() == laRight) {
                    FLegendRect = TRect{r.Right - lw, top, r.Right, top + lh};
                    // Without ResizeChart the plot keeps its full width and the legend lies over
                    // it. The same holds for the other three sides.
                    if (FLegend->ResizeChart())
                        r.Right -= lw + 6;
                } else {
                    FLegendRect = TRect{r.Left, top, r.Left + lw, top + lh};
                    if (FLegend->ResizeChart())
                        r.Left += lw + 6;
                }
            } else {
                const Integer left = r.Left + (r.Right - r.Left - lw) / 2;
                if (FLegend->Alignment() == laTop) {
                    FLegendRect = TRect{left, r.Top, left + lw, r.Top + lh};
                    if (FLegend->ResizeChart())
                        r.Top += lh + 4;
                } else {
                    FLegendRect = TRect{left, r.Bottom - lh, left + lw, r.Bottom};
                    if (FLegend->ResizeChart())
                        r.Bottom -= lh + 4;
                }
            }
        }
    }
    // Axis ranges are only recalculated when axes are shown. Draw tests the same condition before
    // it paints them.
    if (FAxisVisible && AnySeriesUsesAxes()) {
        // The right and top axes get room only if an active series refers to them, while the left
        // and bottom ones depend on their Visible flag alone.
        bool usesRight = false, usesTop = false;
        for (TChartSeries *s : FSeries)
            if (s->Active()) {
                usesRight |= s->VertAxis() == aRightAxis || s->VertAxis() == aBothVertAxis;
                usesTop |= s->HorizAxis() == aTopAxis || s->HorizAxis() == aBothHorizAxis;
            }
        // Has to come before room(), which measures the labels of the new minimum and maximum.
        for (TChartAxis *a : {FLeftAxis.get(), FRightAxis.get(), FTopAxis.get(), FBottomAxis.get()})
            a->AdjustMaxMin();
        // Space one axis needs outside the plot: ticks, a gap of 3, the labels and the title. A
        // hidden axis needs none.
        auto room = [&](TChartAxis *a) {
            if (!a->Visible())
                return 0;
            C->Font()->Assign(a->LabelsFont());
            Integer size = a->TickLength() + 3;
            if (a->Labels()) {
                // Horizontal labels need one line of height. Vertical ones need width, estimated
                // from the texts at both ends of the range.
                if (a->Horizontal())
                    size += C->TextHeight(QStringLiteral("Wg"));
                else
                    size += std::max(C->TextWidth(a->LabelText(a->Min())), C->TextWidth(a->LabelText(a->Max())));
            }
            // A fixed LabelsSize replaces the measured size, even when it is smaller.
            if (a->LabelsSize() > 0)
                size = a->TickLength() + 3 + a->LabelsSize();
            if (!a->Title()->Caption().isEmpty()) {
                C->Font()->Assign(a->Title()->Font());
                size += a->TitleSize() > 0 ? a->TitleSize() : C->TextHeight(a->Title()->Caption()) + 2;
            }
            return size;
        };
        r.Left += room(FLeftAxis.get());
        r.Bottom -= room(FBottomAxis.get());
        if (usesRight)
            r.Right -= room(FRightAxis.get());
        if (usesTop)
            r.Top += room(FTopAxis.get());
        // Stored early because Depth() reads FChartRect; the reserved strip is then taken off the
        // right and the top, towards which the back wall is shifted.
        FChartRect = r;
        const TSize d = Depth();
        r.Right -= d.cx;
        r.Top += d.cy;
    }
    // In a very small control the shares can exceed the space. Collapsing to an empty rectangle
    // keeps the sides in order.
    if (r.Right < r.Left)
        r.Right = r.Left;
    if (r.Bottom < r.Top)
        r.Bottom = r.Top;
    FChartRect = r;
    // Bottom before top, because pixels count downwards while values should grow upwards.
    FLeftAxis->SetPixelRange(r.Bottom, r.Top);
    FRightAxis->SetPixelRange(r.Bottom, r.Top);
    FBottomAxis->SetPixelRange(r.Left, r.Right);
    FTopAxis->SetPixelRange(r.Left, r.Right);
}

// Titles are placed against the outer rectangle R, not against the reduced one from Layout. Top
// selects whether the block hangs from the upper edge or stands on the lower one.
void TCustomChart::DrawTitle(TCanvas *C, TChartTitle *T, TRect &R, bool Top) {
    if (!T->Visible() || T->Text()->Count() == 0)
        return;
    C->Font()->Assign(T->Font());
    const Integer th = C->TextHeight(QStringLiteral("Wg"));
    // The foot starts high enough for all its lines: three lines of 14 pixels begin 2 + 42 = 44
    // pixels above the bottom.
    Integer y = Top ? R.Top + 2 : R.Bottom - 2 - th * T->Text()->Count();
    // A clear brush keeps the text from painting a box over the background.
    C->Brush()->SetStyle(bsClear);
    for (Integer i = 0; i < T->Text()->Count(); ++i) {
        const QString line = T->Text()->Get(i);
        const Integer tw = C->TextWidth(line);
        Integer x = R.Left + (R.Right - R.Left - tw) / 2;
        if (T->Alignment() == taLeftJustify)
            x = R.Left + 4;
        else if (T->Alignment() == taRightJustify)
            x = R.Right - 4 - tw;
        C->TextOut(x, y, line);
        y += th;
    }
}

// Paints into FLegendRect as Layout left it; the rectangle and flag passed in are not used.
void TCustomChart::DrawLegend(TCanvas *C, TRect &, bool) {
    if (!FLegend->Visible() || FLegendRect.Right <= FLegendRect.Left)
        return;
    const auto items = LegendItems();
    const TRect lr = FLegendRect;
    // The shadow goes first, shifted right and down, so that the box covers all of it but two
    // strips.
    if (FLegend->ShadowSize() > 0) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(FLegend->ShadowColor());
        C->FillRect(TRect{lr.Left + FLegend->ShadowSize(), lr.Top + FLegend->ShadowSize(),
                          lr.Right + FLegend->ShadowSize(), lr.Bottom + FLegend->ShadowSize()});
    }
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FLegend->Color());
    C->Pen()->Assign(FLegend->Frame());
    // Visibility belongs to TChartPen and has no effect on the canvas pen, so a hidden frame is
    // turned into the clear style. The axis line and the back wall do the same.
    C->Pen()->SetStyle(FLegend->Frame()->Visible() ? FLegend->Frame()->Style() : psClear);
    C->Rectangle(lr);
    C->Font()->Assign(FLegend->Font());
    const Integer th = C->TextHeight(QStringLiteral("Wg"));
    Integer y = lr.Top + 3;
    for (const auto &[color, text] : items) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(color);
        C->Pen()->SetStyle(psSolid);
        C->Pen()->SetColor(clBlack);
        // The box spans x 4 to 16 and the text starts at 20, which are the gaps counted in
        // Layout's legend width.
        C->Rectangle(lr.Left + 4, y + 2, lr.Left + 16, y + th - 1);
        C->Brush()->SetStyle(bsClear);
        C->TextOut(lr.Left + 20, y, text);
        y += th + 2;
    }
}

// Collects the labels first, since the grid lines, ticks and texts are all placed from the same
// list. Needs the ranges and FChartRect from Layout.
void TCustomChart::DrawAxis(TCanvas *C, TChartAxis *A) {
    if (!A->Visible())
        return;
    const TRect r = FChartRect;
    const TSize d = Depth();
    C->Font()->Assign(A->LabelsFont());
    const bool text = A->UsesTextLabels();
    // Label positions: the series' text labels at their points, else the multiples of the increment.
    std::vector<std::pair<double, QString>> labels;
    if (text) {
        // The first active series on this axis supplies the texts, and the break stops there;
        // labels of further series would fall on the same positions.
        for (TChartSeries *s : FSeries)
            if (s->Active() && s->GetHorizAxis() == A) {
                for (Integer i = 0; i < s->Count(); ++i) {
                    QString t = s->XLabel(i);
                    // The handler can replace the text before it is stored; here it gets the
                    // series and the point's index.
                    OnGetAxisLabel(A, s, i, t);
                    labels.emplace_back(s->XValues()->Value(i), t);
                }
                break;
            }
    } else if (A->LabelStyle() != talNone) {
        // The extent of a label along the axis: its width on a horizontal axis, its line height on
        // a vertical one.
        Integer size = A->Horizontal()
                           ? std::max(C->TextWidth(A->LabelText(A->Min())), C->TextWidth(A->LabelText(A->Max())))
                           : C->TextHeight(QStringLiteral("Wg"));
        double step = A->CalcIncrement(size);
        // The ends' texts may be narrower than those between ("0" and "-0,9" on an empty chart): the step leaves
        // room for the widest label it gives.
        for (int pass = 0; pass < 3 && A->Horizontal(); ++pass) {
            // A larger size can give a larger step and with it other labels, so the check is
            // repeated, but at most three times. It ends early once the widest label fits.
            Integer widest = 0;
            for (double v : A->LabelValues(step))
                widest = std::max(widest, C->TextWidth(A->LabelText(v)));
            if (widest <= size)
                break;
            size = widest;
            step = A->CalcIncrement(size);
        }
        for (double v : A->LabelValues(step)) {
            QString t = A->LabelText(v);
            // Numeric labels belong to no point, so the handler receives a null series and index
            // -1 and must accept both.
            OnGetAxisLabel(A, nullptr, -1, t);
            labels.emplace_back(v, t);
        }
    }
    // Grid lines on the back wall.
    if (A->Grid()->Visible()) {
        C->Pen()->Assign(A->Grid());
        for (const auto &l : labels) {
            // The grid lies on the back wall and is shifted right and up by the depth: with a
            // depth of 13, a line for pixel 100 is drawn at x = 113. Without labels, as with
            // talNone, there are no grid lines either.
            const Integer p = A->CalcPosValue(l.first);
            if (A->Horizontal()) {
                C->MoveTo(p + d.cx, r.Top - d.cy);
                C->LineTo(p + d.cx, r.Bottom - d.cy);
            } else {
                C->MoveTo(r.Left + d.cx, p - d.cy);
                C->LineTo(r.Right + d.cx, p - d.cy);
            }
        }
    }
    // The axis line, ticks and labels.
    C->Pen()->Assign(A->Axis());
    C->Pen()->SetStyle(A->Axis()->Visible() ? A->Axis()->Style() : psClear);
    // The fixed coordinate of the axis line: the top or bottom edge for a horizontal axis, the
    // right or left edge for a vertical one.
    const Integer at = A->Horizontal() ? (A->OtherSide() ? r.Top : r.Bottom) : (A->OtherSide() ? r.Right : r.Left);
    if (A->Horizontal()) {
        C->MoveTo(r.Left, at);
        C->LineTo(r.Right, at);
    } else {
        C->MoveTo(at, r.Top);
        C->LineTo(at, r.Bottom);
    }
    C->Pen()->Assign(A->Ticks());
    C->Brush()->SetStyle(bsClear);
    const Integer th = C->TextHeight(QStringLiteral("Wg"));
    // Makes the ticks point away from the plot. Positive is down for the bottom axis; the vertical
    // branch subtracts it, so left ticks go left and right ticks go right.
    const Integer sign = A->OtherSide() ? -1 : 1;
    for (const auto &l : labels) {
        const Integer p = A->CalcPosValue(l.first);
        if (A->Horizontal()) {
            C->MoveTo(p, at);
            C->LineTo(p, at + sign * A->TickLength());
            // Switching Labels off hides the texts only; ticks and grid stay.
            if (A->Labels()) {
                const Integer tw = C->TextWidth(l.second);
                const Integer y = A->OtherSide() ? at - A->TickLength() - 1 - th : at + A->TickLength() + 1;
                // Half the text width to the left centres the label on its tick.
                C->TextOut(p - tw / 2, y, l.second);
            }
        } else {
            C->MoveTo(at, p);
            C->LineTo(at - sign * A->TickLength(), p);
            if (A->Labels()) {
                const Integer tw = C->TextWidth(l.second);
                const Integer x = A->OtherSide() ? at + A->TickLength() + 2 : at - A->TickLength() - 2 - tw;
                C->TextOut(x, p - th / 2, l.second);
            }
        }
    }
    if (!A->Title()->Caption().isEmpty()) {
        C->Font()->Assign(A->Title()->Font());
        const QString cap = A->Title()->Caption();
        const Integer tw = C->TextWidth(cap), tth = C->TextHeight(cap);
        if (A->Horizontal()) {
            const Integer y = A->OtherSide() ? at - A->TickLength() - th - tth - 2 : at + A->TickLength() + th + 2;
            C->TextOut(r.Left + (r.Right - r.Left - tw) / 2, y, cap);
        } else if (QPainter *p = C->Painter()) {
            // Vertical titles are turned by their angle.
            p->save();
            // The lower bound of 2 keeps a left title from being placed beyond the left edge.
            const Integer x =
                A->OtherSide() ? r.Right + A->TickLength() + 40 : std::max(2, r.Left - A->TickLength() - 40 - tth);
            // The origin is moved to the title's centre and the text rectangle is laid
            // symmetrically around it, so the title turns about its middle.
            p->translate(x + tth / 2, r.Top + (r.Bottom - r.Top) / 2);
            // Qt turns clockwise for positive angles, whereas the title's angle counts
            // anticlockwise. An angle of 90 becomes -90 and reads upwards.
            p->rotate(-A->Title()->Angle());
            p->setFont(A->Title()->Font()->QtFont());
            p->setPen(ColorToQColor(A->Title()->Font()->Color()));
            p->drawText(QRect(-tw / 2 - 2, -tth / 2, tw + 4, tth), Qt::AlignCenter, cap);
            p->restore();
        }
    }
}

// Paints from back to front, so the order of the steps decides what covers what. Layout runs first
// on the same canvas, so that text is measured with the metrics it is drawn with.
void TCustomChart::Draw(TCanvas *C, const TRect &R) {
    Layout(C, R);
    // Background.
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(EffectiveColor());
    C->FillRect(R);
    // Covers the solid fill just made. It needs a Qt painter; without one the plain colour
    // remains.
    if (FGradient->Visible()) {
        if (QPainter *p = C->Painter()) {
            const QRect qr = RectToQRect(R);
            QLinearGradient g;
            // The direction only swaps or turns the end points; the start colour is always at the
            // first of them.
            switch (FGradient->Direction()) {
            case gdTopBottom:
                g = QLinearGradient(qr.topLeft(), qr.bottomLeft());
                break;
            case gdBottomTop:
                g = QLinearGradient(qr.bottomLeft(), qr.topLeft());
                break;
            case gdLeftRight:
                g = QLinearGradient(qr.topLeft(), qr.topRight());
                break;
            case gdRightLeft:
                g = QLinearGradient(qr.topRight(), qr.topLeft());
                break;
            }
            g.setColorAt(0, ColorToQColor(FGradient->StartColor()));
            g.setColorAt(1, ColorToQColor(FGradient->EndColor()));
            p->fillRect(qr, g);
        }
    }
    if (BevelOuter() != bvNone) {
        // The edge is drawn on a copy, so that R is unchanged for the titles below.
        TRect e = R;
        DrawEdge(C, e, BevelOuter() == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    }
    TRect inner = R;
    DrawTitle(C, FTitle.get(), inner, true);
    DrawTitle(C, FFoot.get(), inner, false);
    DrawLegend(C, inner, false);
    const TRect r = FChartRect;
    // The same test as in Layout, so axes are painted only when their ranges have been brought up
    // to date.
    const bool axes = FAxisVisible && AnySeriesUsesAxes();
    if (axes) {
        const TSize d = Depth();
        // Back wall (moved back by the depth in 3D), with the left and bottom walls joining it.
        C->Brush()->Assign(FBackWall->Brush());
        // clTeeColor means that no wall colour was chosen, and the brush keeps its own. A
        // patterned or clear brush is not recoloured either.
        if (FBackWall->Color() != clTeeColor && FBackWall->Brush()->Style() == bsSolid)
            C->Brush()->SetColor(FBackWall->Color());
        C->Pen()->Assign(FBackWall->Pen());
        C->Pen()->SetStyle(FBackWall->Pen()->Visible() ? FBackWall->Pen()->Style() : psClear);
        // The right and bottom edges of a rectangle are exclusive, hence the + 1 to include the
        // last pixel.
        C->Rectangle(r.Left + d.cx, r.Top - d.cy, r.Right + d.cx + 1, r.Bottom - d.cy + 1);
        // The side walls are slanted quadrilaterals joining the front edges to the shifted back
        // wall. With zero depth they would have no area.
        if (FView3D && FView3DWalls && d.cx > 0) {
            C->Brush()->Assign(FLeftWall->Brush());
            C->Polygon({TPoint{r.Left, r.Top}, TPoint{r.Left + d.cx, r.Top - d.cy},
                        TPoint{r.Left + d.cx, r.Bottom - d.cy}, TPoint{r.Left, r.Bottom}});
            C->Brush()->Assign(FBottomWall->Brush());
            C->Polygon({TPoint{r.Left, r.Bottom}, TPoint{r.Left + d.cx, r.Bottom - d.cy},
                        TPoint{r.Right + d.cx, r.Bottom - d.cy}, TPoint{r.Right, r.Bottom}});
        }
        // Raised once the walls are painted, so anything a handler draws lies above them and below
        // the axes.
        OnBeforeDrawAxes(this);
        DrawAxis(C, FLeftAxis.get());
        DrawAxis(C, FBottomAxis.get());
        // Draws the right axis once, however many series use it, under the same condition by which
        // Layout reserved its room. The top axis below is handled alike.
        for (TChartSeries *s : FSeries)
            if (s->Active()) {
                if (s->VertAxis() == aRightAxis || s->VertAxis() == aBothVertAxis) {
                    DrawAxis(C, FRightAxis.get());
                    break;
                }
            }
        for (TChartSeries *s : FSeries)
            if (s->Active()) {
                if (s->HorizAxis() == aTopAxis || s->HorizAxis() == aBothHorizAxis) {
                    DrawAxis(C, FTopAxis.get());
                    break;
                }
            }
    }
    OnBeforeDrawSeries(this);
    QPainter *p = C->Painter();
    // After zooming or scrolling, points can lie far outside the plot. The clip area includes the
    // 3D depth at the top and right, plus a pixel of tolerance.
    if (p && FClipPoints && axes) {
        p->save();
        const TSize d = Depth();
        p->setClipRect(QRect(r.Left, r.Top - d.cy - 1, r.Right - r.Left + d.cx + 2, r.Bottom - r.Top + d.cy + 2));
    }
    // Later series cover earlier ones, and SeriesAt searches in the opposite order to match.
    for (TChartSeries *s : FSeries)
        if (s->Active())
            s->DrawValues(C);
    // Must test exactly what the save above tested; otherwise the painter's state stack gets out
    // of balance.
    if (p && FClipPoints && axes)
        p->restore();
    OnAfterDraw(this);
}

void TCustomChart::Paint() {
    Draw(Canvas(), ClientRect());
}
// Leaves the shared layout computed for Rect, not for the control. This is why methods that
// convert mouse positions call CalcLayout first.
void TCustomChart::PaintTo(TCanvas *ACanvas, const TRect &Rect) {
    Draw(ACanvas, Rect);
}

// Finds the topmost series point under the mouse by asking the series in reverse drawing order. If
// nothing is hit, it returns null and sets ValueIndex to -1.
TChartSeries *TCustomChart::SeriesAt(Integer X, Integer Y, Integer &ValueIndex) {
    ValueIndex = -1;
    CalcLayout();
    for (auto it = FSeries.rbegin(); it != FSeries.rend(); ++it) {
        if (!(*it)->Active())
            continue;
        const Integer i = (*it)->Clicked(X, Y);
        if (i >= 0) {
            ValueIndex = i;
            return *it;
        }
    }
    return nullptr;
}

// A press on a point is a click and starts no drag; elsewhere the left button begins a zoom and
// the right one a pan, if allowed. At design time neither happens.
void TCustomChart::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomPanel::MouseDown(Button, Shift, X, Y);
    if (IsDesigning())
        return;
    Integer index = -1;
    if (TChartSeries *s = SeriesAt(X, Y, index)) {
        s->OnClick(s, index, Button, Shift, X, Y);
        OnClickSeries(this, s, index, Button, Shift, X, Y);
        return;
    }
    // FDragFrom stays as the corner of the zoom rectangle, while FDragLast advances with each pan
    // step.
    FDragFrom = FDragLast = TPoint{X, Y};
    FZoomDrag = Button == mbLeft && FAllowZoom;
    FPanDrag = Button == mbRight && FAllowPanning != pmNone;
}
void TCustomChart::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TCustomPanel::MouseMove(Shift, X, Y);
    // Only panning acts during the move. Each call passes the distance since the last one, because
    // ScrollBy has already applied the earlier part.
    if (FPanDrag) {
        ScrollBy(X - FDragLast.X, Y - FDragLast.Y);
        FDragLast = TPoint{X, Y};
    }
}
void TCustomChart::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomPanel::MouseUp(Button, Shift, X, Y);
    // Movements of up to 4 pixels do nothing, so a slightly shaky click neither zooms nor resets.
    // From (100, 100), releasing at (180, 160) zooms in, (90, 160) undoes the zoom and (180, 102)
    // has no effect.
    if (FZoomDrag && Button == mbLeft) {
        FZoomDrag = false;
        // Dragged right and down: zoom into the rectangle; left or up: back to the whole range.
        if (X - FDragFrom.X > 4 && Y - FDragFrom.Y > 4)
            ZoomRect(TRect{FDragFrom.X, FDragFrom.Y, X, Y});
        else if (X < FDragFrom.X - 4 || Y < FDragFrom.Y - 4)
            UndoZoom();
    }
    if (Button == mbRight)
        FPanDrag = false;
}
// Keeps the state from before the first zoom or pan. Further steps find FZoomed set and leave it
// alone, so UndoZoom goes back to the original range in one step.
void TCustomChart::SaveAxes() {
    if (FZoomed)
        return;
    TChartAxis *axes[2] = {FBottomAxis.get(), FLeftAxis.get()};
    for (int i = 0; i < 2; ++i)
        FSavedAxes[i] = TAxisState{axes[i]->Automatic(), axes[i]->AutomaticMinimum(), axes[i]->AutomaticMaximum(),
                                   axes[i]->Minimum(), axes[i]->Maximum()};
    FZoomed = true;
}
// Converts the rectangle with the current layout and makes it the new range. SaveAxes must precede
// SetMinMax, which clears the automatic flags that have to be saved.
void TCustomChart::ZoomRect(const TRect &Rect) {
    CalcLayout();
    SaveAxes();
    const double x1 = FBottomAxis->CalcPosPoint(Rect.Left), x2 = FBottomAxis->CalcPosPoint(Rect.Right);
    // The rectangle's bottom is passed as the low end, because pixels run downwards; on an
    // inverted axis SetMinMax puts the ends in order.
    const double y1 = FLeftAxis->CalcPosPoint(Rect.Bottom), y2 = FLeftAxis->CalcPosPoint(Rect.Top);
    FBottomAxis->SetMinMax(x1, x2);
    FLeftAxis->SetMinMax(y1, y2);
    OnZoom(this);
    Invalidate();
}
// Does nothing unless a zoom or pan is in effect.
void TCustomChart::UndoZoom() {
    if (!FZoomed)
        return;
    TChartAxis *axes[2] = {FBottomAxis.get(), FLeftAxis.get()};
    for (int i = 0; i < 2; ++i) {
        const TAxisState &st = FSavedAxes[i];
        // The limits are written before the flags, so that a limit setter which turns automatic
        // scaling off cannot override the restored flags.
        axes[i]->SetMinimum(st.Minimum);
        axes[i]->SetMaximum(st.Maximum);
        axes[i]->SetAutomaticMinimum(st.AutoMin);
        axes[i]->SetAutomaticMaximum(st.AutoMax);
        axes[i]->SetAutomatic(st.Automatic);
    }
    // Lets the next zoom or pan save the axes afresh.
    FZoomed = false;
    OnUndoZoom(this);
    Invalidate();
}
// Shifts the bottom and left axes by a pixel distance, each only if AllowPanning permits its
// direction. A pan counts as a zoom, so UndoZoom takes it back.
void TCustomChart::ScrollBy(Integer DX, Integer DY) {
    const bool horz = DX != 0 && FAllowPanning != pmVertical && FAllowPanning != pmNone;
    const bool vert = DY != 0 && FAllowPanning != pmHorizontal && FAllowPanning != pmNone;
    if (!horz && !vert)
        return;
    // SetMinMax only stores limits; the layout carries them into the range in use. Without this
    // call, a second move before the next repaint would start from the old range and lose the
    // first shift.
    CalcLayout();
    SaveAxes();
    // Dragging the picture right shows smaller values: the range moves against the drag.
    if (horz) {
        // The value distance covered by DX pixels, with its sign reversed: for 0 to 100 on 200
        // pixels, DX = 20 gives 0 - 10 = -10 and the range becomes -10 to 90.
        const double d = FBottomAxis->CalcPosPoint(FBottomAxis->IStartPos()) -
                         FBottomAxis->CalcPosPoint(FBottomAxis->IStartPos() + DX);
        FBottomAxis->SetMinMax(FBottomAxis->Min() + d, FBottomAxis->Max() + d);
    }
    if (vert) {
        // The same sum works vertically because the axis starts at its bottom pixel: dragging down
        // reads a value below the minimum, so the difference is positive and larger values come
        // into view.
        const double d =
            FLeftAxis->CalcPosPoint(FLeftAxis->IStartPos()) - FLeftAxis->CalcPosPoint(FLeftAxis->IStartPos() + DY);
        FLeftAxis->SetMinMax(FLeftAxis->Min() + d, FLeftAxis->Max() + d);
    }
    OnScroll(this);
    Invalidate();
}
