/*
 * A chart keeps a plain list of series pointers and owns its walls, titles, legend, axes and other
 * parts, whose change notices travel through the OnChanged callback of TChartPersistent. Painting
 * first needs a layout: the ranges of the axes are taken from the active series, the space left by
 * titles, legend and labels becomes the plot rectangle, and the axes receive their pixel extents.
 * After that a series can turn values into pixels through its axes and draw itself in DrawValues.
 * Hit tests, zooming and scrolling use the same mapping backwards, so they depend on the last
 * layout. The series keep values, labels and colours in parallel lists, and report changes back to
 * the chart.
 */
#pragma once
// The chart: a panel that paints a title, a legend, four axes with automatic ranges and labels, and the series
// linked to it. Series are components of their own (owned by the form, as form texts keep them) that point at
// their chart through ParentChart; the series classes are in Series.h.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"

#include <functional>
#include <memory>
#include <vector>

// The axis, the value list and the event types mention the chart and the series before either
// class is complete. They use them only as pointers, so these declarations are enough, and inline
// code placed above the full definitions must not dereference them.
class TCustomChart;
class TChartSeries;

// The colour that means "the series' own colour" (per point) or "choose one" (a series without a colour yet).
constexpr TColor clTeeColor = clDefault;

QV_ENUM(TChartListOrder, loNone, loAscending, loDescending)
QV_ENUM(TLegendAlignment, laLeft, laRight, laTop, laBottom)
QV_ENUM(TLegendStyle, lsAuto, lsSeries, lsValues, lsLastValues)
QV_ENUM(TLegendTextStyle, ltsPlain, ltsLeftValue, ltsRightValue, ltsLeftPercent, ltsRightPercent, ltsXValue)
QV_ENUM(TAxisLabelStyle, talAuto, talNone, talValue, talMark, talText)
QV_ENUM(TPanningMode, pmNone, pmHorizontal, pmVertical, pmBoth)
QV_ENUM(TGradientDirection, gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft)
QV_ENUM(THorizAxis, aTopAxis, aBottomAxis, aBothHorizAxis, aCustomHorizAxis)
QV_ENUM(TVertAxis, aLeftAxis, aRightAxis, aBothVertAxis, aCustomVertAxis)
QV_ENUM(TSeriesMarksStyle, smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue, smsLegend, smsPercentTotal,
        smsLabelPercentTotal, smsXValue)
QV_ENUM(TSeriesPointerStyle, psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psStar, psDiamond,
        psSmallDot)

// Copies every published property of Source into Dest (same class), sub-objects through their Assign.
void AssignPublishedProperties(TPersistent *Dest, TPersistent *Source);

// A sub-object of a chart or series: tells its owner when it changes.
class TChartPersistent : public TPersistent {
    QV_OBJECT(TChartPersistent, TPersistent)
public:
    // The walls, titles, legend, axes, marks and pointer declare no Assign of their own, so
    // copying any of them goes through this one override. A new sub-object class gets the same
    // behaviour by deriving from TChartPersistent.
    void Assign(TPersistent *Source) override;
    // There is one slot, so assigning a second callback replaces the first and the earlier
    // listener hears nothing more. The callback usually refers to the owning object, which
    // therefore has to live as long as this object can still report changes.
    std::function<void()> OnChanged;

protected:
    // An empty OnChanged is a normal state, as when the object is still being built or stands
    // alone, and calling an empty std::function would throw std::bad_function_call. The call is
    // synchronous: the listener has finished before the setter that caused it returns.
    void Changed() const {
        if (OnChanged)
            OnChanged();
    }
    // Hooks a graphics object's change notice to this object's.
    void Watch(TGraphicsObject *Object);
};

// A chart pen descends from TPen and not from TChartPersistent, so it has no OnChanged or
// Changed() of its own. Its owner learns of changes through the notice of the graphics object,
// which is what TChartPersistent::Watch accepts.
class TChartPen : public TPen {
    QV_OBJECT(TChartPen, TPen)
public:
    TChartPen() = default;
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    // FVisible is added at this level and is unknown to TPen, so copying a chart pen needs an
    // override here. Every owner's pen setter, such as SetFrame or SetGrid, relies on this Assign.
    void Assign(TPersistent *Source) override;

private:
    bool FVisible = true;
};

// Pens of the chart's parts whose looks differ from a plain pen's; form texts store only what differs from them.
class TChartAxisPen : public TChartPen {
    QV_OBJECT(TChartAxisPen, TChartPen)
public:
    // The width is set in the constructor so that a newly made pen already carries its default. A
    // form text omits a width of 2 for this pen, so changing the number also changes how stored
    // forms look that never mention the width.
    TChartAxisPen() { SetWidth(2); }
};
class TDottedGrayPen : public TChartPen {
    QV_OBJECT(TDottedGrayPen, TChartPen)
public:
    // Both values are defaults for loading as well as for drawing: a form text says nothing about
    // a grey dotted pen here, and would have to name the colour or the style to get another one.
    TDottedGrayPen() {
        SetColor(clGray);
        SetStyle(psDot);
    }
};
class TDarkGrayPen : public TChartPen {
    QV_OBJECT(TDarkGrayPen, TChartPen)
public:
    TDarkGrayPen() { SetColor(clDkGray); }
};
class TChartArrowPen : public TChartPen {
    QV_OBJECT(TChartArrowPen, TChartPen)
public:
    TChartArrowPen() { SetColor(clWhite); }
};

// The chart parts' fonts start as Arial 8 in a colour of the part's; a font still like that is not stored.
bool IsChartFontChanged(const TFont *Font, TColor DefaultColor);

// The gradient holds only an enumeration, two colours and a flag, with no brush or pen inside.
// Every change therefore passes through one of its own setters, and there is nothing to hook with
// Watch.
class TChartGradient : public TChartPersistent {
    QV_OBJECT(TChartGradient, TChartPersistent)
public:
    TGradientDirection Direction() const { return FDirection; }
    // The comma operator fixes the order: the field is stored first and Changed() runs second, so
    // a listener that reads Direction() already sees the new value. The old value is not compared,
    // so setting the same value again notifies again. The other one-line setters that call
    // Changed() follow this pattern.
    void SetDirection(TGradientDirection v) { FDirection = v, Changed(); }
    TColor StartColor() const { return FStartColor; }
    void SetStartColor(TColor v) { FStartColor = v, Changed(); }
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor v) { FEndColor = v, Changed(); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v, Changed(); }

private:
    TGradientDirection FDirection = gdTopBottom;
    TColor FStartColor = clWhite, FEndColor = clYellow;
    bool FVisible = false;
};

class TChartWall : public TChartPersistent {
    QV_OBJECT(TChartWall, TChartPersistent)
public:
    // FBrush and FPen have no initialisers, and SetBrush and SetPen dereference them without a
    // test, so the constructor has to create both before anyone can use the wall. The other parts
    // with owned brushes, pens or fonts have the same requirement.
    TChartWall();
    TBrush *Brush() const { return FBrush.get(); }
    // The content of v is copied into the wall's own brush; v stays with the caller, and a pointer
    // obtained earlier from Brush() stays valid. There is no Changed() here, unlike in SetColor:
    // the notice has to come from the brush itself, through the hook that Watch sets up.
    void SetBrush(TBrush *v) { FBrush->Assign(v); }
    TChartPen *Pen() const { return FPen.get(); }
    void SetPen(TChartPen *v) { FPen->Assign(v); }
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v, Changed(); }
    bool Dark3D() const { return FDark3D; }
    void SetDark3D(bool v) { FDark3D = v, Changed(); }
    Integer Size() const { return FSize; }
    void SetSize(Integer v) { FSize = v, Changed(); }

private:
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TChartPen> FPen;
    TColor FColor = clTeeColor;
    bool FDark3D = true;
    Integer FSize = 0;
};

class TChartTitle : public TChartPersistent {
    QV_OBJECT(TChartTitle, TChartPersistent)
public:
    TChartTitle();
    TStrings *Text() const { return FText.get(); }
    void SetText(TStrings *v) { FText->Assign(v); }
    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *v) { FFont->Assign(v); }
    TBrush *Brush() const { return FBrush.get(); }
    void SetBrush(TBrush *v) { FBrush->Assign(v); }
    TChartPen *Frame() const { return FFrame.get(); }
    void SetFrame(TChartPen *v) { FFrame->Assign(v); }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v) { FAlignment = v, Changed(); }
    bool AdjustFrame() const { return FAdjustFrame; }
    void SetAdjustFrame(bool v) { FAdjustFrame = v, Changed(); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v, Changed(); }
    // The default colour is kept per object because this class serves both the title and the foot
    // of a chart. With FDefaultFontColor at clBlue, an Arial 8 font in blue gives false and is
    // left out of the form text, while the same font in black gives true and is written.
    bool IsFontStored() const { return IsChartFontChanged(FFont.get(), FDefaultFontColor); }
    // This is only the reference for IsFontStored and does not recolour FFont. Whoever changes it
    // for one title must give the font the same colour too, or an untouched font counts as changed
    // and is stored.
    TColor FDefaultFontColor = clBlue;

private:
    std::unique_ptr<TStringList> FText;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TChartPen> FFrame;
    TAlignment FAlignment = taCenter;
    bool FAdjustFrame = true, FVisible = true;
};

class TChartLegend : public TChartPersistent {
    QV_OBJECT(TChartLegend, TChartPersistent)
public:
    TChartLegend();
    TLegendAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TLegendAlignment v) { FAlignment = v, Changed(); }
    TBrush *Brush() const { return FBrush.get(); }
    void SetBrush(TBrush *v) { FBrush->Assign(v); }
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v, Changed(); }
    Integer ColorWidth() const { return FColorWidth; }
    void SetColorWidth(Integer v) { FColorWidth = v, Changed(); }
    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *v) { FFont->Assign(v); }
    TChartPen *Frame() const { return FFrame.get(); }
    void SetFrame(TChartPen *v) { FFrame->Assign(v); }
    bool Inverted() const { return FInverted; }
    void SetInverted(bool v) { FInverted = v, Changed(); }
    TLegendStyle LegendStyle() const { return FLegendStyle; }
    void SetLegendStyle(TLegendStyle v) { FLegendStyle = v, Changed(); }
    Integer MaxNumRows() const { return FMaxNumRows; }
    void SetMaxNumRows(Integer v) { FMaxNumRows = v, Changed(); }
    bool ResizeChart() const { return FResizeChart; }
    void SetResizeChart(bool v) { FResizeChart = v, Changed(); }
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor v) { FShadowColor = v, Changed(); }
    Integer ShadowSize() const { return FShadowSize; }
    void SetShadowSize(Integer v) { FShadowSize = v, Changed(); }
    TLegendTextStyle TextStyle() const { return FTextStyle; }
    void SetTextStyle(TLegendTextStyle v) { FTextStyle = v, Changed(); }
    Integer TopPos() const { return FTopPos; }
    void SetTopPos(Integer v) { FTopPos = v, Changed(); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v, Changed(); }
    // The legend has a single default, so the colour is a constant here and not a field as in
    // TChartTitle. It must agree with the colour the font has after construction, or a font nobody
    // touched would be stored.
    bool IsFontStored() const { return IsChartFontChanged(FFont.get(), clBlack); }

private:
    TLegendAlignment FAlignment = laRight;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TChartPen> FFrame;
    TColor FColor = clWhite, FShadowColor = clBlack;
    Integer FColorWidth = 30, FMaxNumRows = 10, FShadowSize = 3, FTopPos = 10;
    bool FInverted = false, FResizeChart = true, FVisible = true;
    TLegendStyle FLegendStyle = lsAuto;
    TLegendTextStyle FTextStyle = ltsLeftValue;
};

class TChartAxisTitle : public TChartPersistent {
    QV_OBJECT(TChartAxisTitle, TChartPersistent)
public:
    TChartAxisTitle();
    Integer Angle() const { return FAngle; }
    void SetAngle(Integer v) { FAngle = v, Changed(); }
    // The comparison is with a default held by the object, since titles of different axes may
    // start at different angles. With FDefaultAngle at 90, an angle of 90 is not stored but an
    // angle of 0 is, because loading would otherwise bring back 90.
    bool IsAngleStored() const { return FAngle != FDefaultAngle; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v, Changed(); }
    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *v) { FFont->Assign(v); }
    bool IsFontStored() const { return IsChartFontChanged(FFont.get(), clBlack); }
    // Changing this leaves FAngle as it is, so code that gives a title another default has to set
    // the angle as well. Setting only one of them makes IsAngleStored return true for a title
    // nobody has edited.
    Integer FDefaultAngle = 0;

private:
    Integer FAngle = 0;
    QString FCaption;
    std::unique_ptr<TFont> FFont;
};

// One axis: its range (automatic from the series or fixed), its labels and where values fall on it.
class TChartAxis : public TChartPersistent {
    QV_OBJECT(TChartAxis, TChartPersistent)
public:
    // FHorizontal and FOtherSide have no initialisers and no setters, so the constructor must set
    // them and an axis keeps its place for life. Giving one axis another's settings does not turn
    // a vertical axis into a horizontal one.
    TChartAxis(TCustomChart *AChart, bool AHorizontal, bool AOtherSide);
    TCustomChart *ParentChart() const { return FChart; }
    bool Horizontal() const { return FHorizontal; }
    bool OtherSide() const { return FOtherSide; }

    bool Automatic() const { return FAutomatic; }
    // The three automatic flags are stored independently, and this setter does not touch
    // AutomaticMaximum or AutomaticMinimum. Mixed states are therefore possible, for example
    // Automatic true with AutomaticMaximum false, and code that saves or restores a range has to
    // carry all three.
    void SetAutomatic(bool v) { FAutomatic = v, Changed(); }
    bool AutomaticMaximum() const { return FAutomaticMaximum; }
    void SetAutomaticMaximum(bool v) { FAutomaticMaximum = v, Changed(); }
    bool AutomaticMinimum() const { return FAutomaticMinimum; }
    void SetAutomaticMinimum(bool v) { FAutomaticMinimum = v, Changed(); }
    TChartPen *Axis() const { return FAxis.get(); }
    void SetAxis(TChartPen *v) { FAxis->Assign(v); }
    QString AxisValuesFormat() const { return FAxisValuesFormat; }
    void SetAxisValuesFormat(const QString &v) { FAxisValuesFormat = v, Changed(); }
    bool IsAxisValuesFormatStored() const;
    QString DateTimeFormat() const { return FDateTimeFormat; }
    void SetDateTimeFormat(const QString &v) { FDateTimeFormat = v, Changed(); }
    bool ExactDateTime() const { return FExactDateTime; }
    void SetExactDateTime(bool v) { FExactDateTime = v, Changed(); }
    TChartPen *Grid() const { return FGrid.get(); }
    void SetGrid(TChartPen *v) { FGrid->Assign(v); }
    // 0: chosen from the axis length so labels do not overlap.
    double Increment() const { return FIncrement; }
    void SetIncrement(double v);
    bool Inverted() const { return FInverted; }
    void SetInverted(bool v) { FInverted = v, Changed(); }
    bool Labels() const { return FLabels; }
    void SetLabels(bool v) { FLabels = v, Changed(); }
    Integer LabelsAngle() const { return FLabelsAngle; }
    void SetLabelsAngle(Integer v) { FLabelsAngle = v, Changed(); }
    TFont *LabelsFont() const { return FLabelsFont.get(); }
    void SetLabelsFont(TFont *v) { FLabelsFont->Assign(v); }
    bool IsLabelsFontStored() const { return IsChartFontChanged(FLabelsFont.get(), clBlack); }
    bool LabelsOnAxis() const { return FLabelsOnAxis; }
    void SetLabelsOnAxis(bool v) { FLabelsOnAxis = v, Changed(); }
    Integer LabelsSeparation() const { return FLabelsSeparation; }
    // A negative separation is raised to 0, so -5 is stored as 0. The value is a percentage of the
    // label size: for labels 40 pixels wide, the initial 10 asks for at least 44 pixels from one
    // label to the next, and 0 lets them touch.
    void SetLabelsSeparation(Integer v) { FLabelsSeparation = std::max(0, v), Changed(); }
    Integer LabelsSize() const { return FLabelsSize; }
    void SetLabelsSize(Integer v) { FLabelsSize = v, Changed(); }
    TAxisLabelStyle LabelStyle() const { return FLabelStyle; }
    void SetLabelStyle(TAxisLabelStyle v) { FLabelStyle = v, Changed(); }
    bool Logarithmic() const { return FLogarithmic; }
    void SetLogarithmic(bool v) { FLogarithmic = v, Changed(); }
    double Maximum() const { return FMaximum; }
    // Only the fixed end is written here; the automatic flags and FMax, the end used for drawing,
    // are left alone. The new number takes effect when AdjustMaxMin next works out the range, and
    // only if this end is not automatic.
    void SetMaximum(double v) { FMaximum = v, Changed(); }
    double Minimum() const { return FMinimum; }
    void SetMinimum(double v) { FMinimum = v, Changed(); }
    // Both ends arrive in one call because two separate setters would send a notice in between.
    // Moving from 0..10 to 20..30 through SetMinimum first would let a listener see 20..10.
    void SetMinMax(double AMin, double AMax);
    Integer MinorTickCount() const { return FMinorTickCount; }
    void SetMinorTickCount(Integer v) { FMinorTickCount = v, Changed(); }
    Integer MinorTickLength() const { return FMinorTickLength; }
    void SetMinorTickLength(Integer v) { FMinorTickLength = v, Changed(); }
    TChartPen *MinorTicks() const { return FMinorTicks.get(); }
    void SetMinorTicks(TChartPen *v) { FMinorTicks->Assign(v); }
    Integer TickInnerLength() const { return FTickInnerLength; }
    void SetTickInnerLength(Integer v) { FTickInnerLength = v, Changed(); }
    Integer TickLength() const { return FTickLength; }
    void SetTickLength(Integer v) { FTickLength = v, Changed(); }
    TChartPen *Ticks() const { return FTicks.get(); }
    void SetTicks(TChartPen *v) { FTicks->Assign(v); }
    TChartPen *TicksInner() const { return FTicksInner.get(); }
    void SetTicksInner(TChartPen *v) { FTicksInner->Assign(v); }
    TChartAxisTitle *Title() const { return FTitle.get(); }
    void SetTitle(TChartAxisTitle *v) { FTitle->Assign(v); }
    Integer TitleSize() const { return FTitleSize; }
    void SetTitleSize(Integer v) { FTitleSize = v, Changed(); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v, Changed(); }

    // The range in use after the last AdjustMaxMin (automatic ends from the series on this axis).
    double Min() const { return FMin; }
    double Max() const { return FMax; }
    // This must run before the labels are computed or values are turned into pixels, because those
    // work on the range in use. FMin and FMax both start at 0, so until the first call the range
    // has no width, and after a change of the series' values the old range stays in use until the
    // next call.
    void AdjustMaxMin();
    // Pixel extent along the axis (set by the chart's layout) and the value at each end.
    void SetPixelRange(Integer IStart, Integer IEnd);
    Integer IStartPos() const { return FIStart; }
    Integer IEndPos() const { return FIEnd; }
    // The result is a whole pixel, so some precision is lost. On a plain linear axis with the
    // range 0 to 10 over pixels 0 to 100, one pixel is worth 0.1, and 2.54 falls at 25.4, which no
    // whole pixel can express.
    Integer CalcPosValue(double Value) const;
    // This is the inverse of CalcPosValue and needs the same two preparations, AdjustMaxMin and
    // SetPixelRange. It returns a double because neighbouring pixels usually stand for fractional
    // values. A value sent to pixels and back comes out only to within about a pixel's worth.
    double CalcPosPoint(Integer Pos) const;
    // The step between labels: Increment when set and wide enough, else the smallest 1-2-5 step whose labels
    // are at least LabelSize + LabelsSeparation % apart.
    double CalcIncrement(Integer LabelSize) const;
    // The label values: the multiples of the step within [Min, Max].
    std::vector<double> LabelValues(double Step) const;
    QString LabelText(double Value) const;
    // Whether any series on this axis has text labels (talAuto then shows them).
    bool UsesTextLabels() const;

private:
    // The chart owns the axis through a unique_ptr, so this is a plain back pointer that must not
    // be deleted here. The axis uses it to reach the series from which automatic ranges and text
    // labels come.
    TCustomChart *FChart;
    bool FHorizontal, FOtherSide;
    bool FAutomatic = true, FAutomaticMaximum = true, FAutomaticMinimum = true, FExactDateTime = true,
         FInverted = false, FLabels = true, FLabelsOnAxis = true, FLogarithmic = false, FVisible = true;
    std::unique_ptr<TChartPen> FAxis, FGrid, FMinorTicks, FTicks, FTicksInner;
    std::unique_ptr<TFont> FLabelsFont;
    std::unique_ptr<TChartAxisTitle> FTitle;
    QString FAxisValuesFormat, FDateTimeFormat;
    // Two pairs must be kept apart: FMaximum and FMinimum are the fixed ends that the properties
    // set, while FMax and FMin are the ends in use. With values from 3 to 8 on an automatic axis,
    // FMaximum may still be 0 while FMax follows the series.
    double FIncrement = 0, FMaximum = 0, FMinimum = 0, FMin = 0, FMax = 0;
    Integer FLabelsAngle = 0, FLabelsSeparation = 10, FLabelsSize = 0, FMinorTickCount = 3, FMinorTickLength = 2,
            FTickInnerLength = 0, FTickLength = 4, FTitleSize = 0;
    TAxisLabelStyle FLabelStyle = talAuto;
    // Before the first layout the axis pretends to be 100 pixels long, which gives conversions a
    // span other than zero. Positions computed in that state have no relation to the real window.
    Integer FIStart = 0, FIEnd = 100;
};

// These options are numbers and flags stored exactly as given, with no limits applied in the
// setters. Code that computes with them, for instance with Zoom as a factor, has to cope with zero
// and negative values itself.
class TView3DOptions : public TChartPersistent {
    QV_OBJECT(TView3DOptions, TChartPersistent)
public:
    Integer Elevation() const { return FElevation; }
    void SetElevation(Integer v) { FElevation = v, Changed(); }
    Integer HorizOffset() const { return FHorizOffset; }
    void SetHorizOffset(Integer v) { FHorizOffset = v, Changed(); }
    Integer VertOffset() const { return FVertOffset; }
    void SetVertOffset(Integer v) { FVertOffset = v, Changed(); }
    bool Orthogonal() const { return FOrthogonal; }
    void SetOrthogonal(bool v) { FOrthogonal = v, Changed(); }
    Integer Perspective() const { return FPerspective; }
    void SetPerspective(Integer v) { FPerspective = v, Changed(); }
    Integer Rotation() const { return FRotation; }
    void SetRotation(Integer v) { FRotation = v, Changed(); }
    Integer Zoom() const { return FZoom; }
    void SetZoom(Integer v) { FZoom = v, Changed(); }
    bool ZoomText() const { return FZoomText; }
    void SetZoomText(bool v) { FZoomText = v, Changed(); }

private:
    Integer FElevation = 345, FHorizOffset = 0, FVertOffset = 0, FPerspective = 15, FRotation = 345, FZoom = 100;
    bool FOrthogonal = true, FZoomText = true;
};

// Each of these event types is declared twice over, once as a C++ signature and once as Pascal
// text. The two must describe the same parameters in the same order, so a changed parameter has to
// be edited in both. A Pascal var parameter appears as a reference in C++.
QV_EVENT(TOnClickSeries, void(TCustomChart *, TChartSeries *, Integer, TMouseButton, TShiftState, Integer, Integer),
         "procedure(Sender: TCustomChart; Series: TChartSeries; ValueIndex: Integer; Button: TMouseButton; Shift: "
         "TShiftState; X: Integer; Y: Integer)")
QV_EVENT(TAxisOnGetLabel, void(TChartAxis *, TChartSeries *, Integer, QString &),
         "procedure(Sender: TChartAxis; Series: TChartSeries; ValueIndex: Integer; var LabelText: string)")
QV_EVENT(TOnGetLegendText, void(TCustomChart *, TLegendStyle, Integer, QString &),
         "procedure(Sender: TCustomChart; LegendStyle: TLegendStyle; Index: Integer; var LegendText: string)")

class TCustomChart : public TCustomPanel {
    QV_OBJECT(TCustomChart, TCustomPanel)
public:
    explicit TCustomChart(TComponent *AOwner);
    // Destroying FSeries frees only the vector, not the series, which belong to their own
    // component owner. A series that lives longer than its chart must no longer point at it, since
    // FParentChart is a plain pointer.
    ~TCustomChart() override;

    // The conversion to a signed Integer lets callers count down from SeriesCount() - 1: for a
    // chart without series that is -1 and the loop ends at once, where an unsigned size would wrap
    // round to a huge number.
    Integer SeriesCount() const { return Integer(FSeries.size()); }
    // An index out of range throws std::out_of_range and never returns null. This covers negative
    // indexes too, because -1 converted to size_t is the largest possible value and fails the
    // check in at().
    TChartSeries *Series(Integer Index) const { return FSeries.at(size_t(Index)); }
    // The link has two ends, the entry in FSeries and the series' FParentChart, and they have to
    // change together. An entry without the pointer leaves a series that cannot find its axes; a
    // pointer without the entry leaves one that the chart does not know about.
    void AddSeries(TChartSeries *ASeries);
    void RemoveSeries(TChartSeries *ASeries);
    void RemoveAllSeries();
    void FreeAllSeries();
    // The number of active series and the active series that decides the legend's contents.
    Integer CountActiveSeries() const;

    TChartWall *BackWall() const { return FBackWall.get(); }
    void SetBackWall(TChartWall *v) { FBackWall->Assign(v); }
    TChartWall *BottomWall() const { return FBottomWall.get(); }
    void SetBottomWall(TChartWall *v) { FBottomWall->Assign(v); }
    TChartWall *LeftWall() const { return FLeftWall.get(); }
    void SetLeftWall(TChartWall *v) { FLeftWall->Assign(v); }
    TChartTitle *Title() const { return FTitle.get(); }
    void SetTitle(TChartTitle *v) { FTitle->Assign(v); }
    TChartTitle *Foot() const { return FFoot.get(); }
    void SetFoot(TChartTitle *v) { FFoot->Assign(v); }
    TChartLegend *Legend() const { return FLegend.get(); }
    void SetLegend(TChartLegend *v) { FLegend->Assign(v); }
    TChartGradient *Gradient() const { return FGradient.get(); }
    void SetGradient(TChartGradient *v) { FGradient->Assign(v); }
    TChartPen *Frame() const { return FFrame.get(); }
    void SetFrame(TChartPen *v) { FFrame->Assign(v); }
    TChartAxis *LeftAxis() const { return FLeftAxis.get(); }
    // The settings are copied into the axis that already exists, so SetLeftAxis(RightAxis())
    // leaves two separate objects. Pointers from LeftAxis() stay valid and later changes to one
    // axis do not reach the other.
    void SetLeftAxis(TChartAxis *v) { FLeftAxis->Assign(v); }
    TChartAxis *RightAxis() const { return FRightAxis.get(); }
    void SetRightAxis(TChartAxis *v) { FRightAxis->Assign(v); }
    TChartAxis *TopAxis() const { return FTopAxis.get(); }
    void SetTopAxis(TChartAxis *v) { FTopAxis->Assign(v); }
    TChartAxis *BottomAxis() const { return FBottomAxis.get(); }
    void SetBottomAxis(TChartAxis *v) { FBottomAxis->Assign(v); }
    TView3DOptions *View3DOptions() const { return FView3DOptions.get(); }
    void SetView3DOptions(TView3DOptions *v) { FView3DOptions->Assign(v); }
    bool View3D() const { return FView3D; }
    void SetView3D(bool v);
    bool View3DWalls() const { return FView3DWalls; }
    void SetView3DWalls(bool v);
    Integer Chart3DPercent() const { return FChart3DPercent; }
    void SetChart3DPercent(Integer v);
    bool AxisVisible() const { return FAxisVisible; }
    void SetAxisVisible(bool v);
    bool ClipPoints() const { return FClipPoints; }
    void SetClipPoints(bool v) { FClipPoints = v; }
    TPanningMode AllowPanning() const { return FAllowPanning; }
    // The panning, zoom and animation settings are stored without a call to Invalidate, since they
    // govern how the chart reacts to the user and not what the current picture shows.
    void SetAllowPanning(TPanningMode v) { FAllowPanning = v; }
    bool AllowZoom() const { return FAllowZoom; }
    void SetAllowZoom(bool v) { FAllowZoom = v; }
    bool AnimatedZoom() const { return FAnimatedZoom; }
    void SetAnimatedZoom(bool v) { FAnimatedZoom = v; }
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor v);
    // The four margins share one array in the order left, top, right, bottom, and the index passed
    // to SetMargin must follow it. The initial {3, 4, 3, 4} thus means 3 at the left and right and
    // 4 at the top and bottom.
    Integer MarginLeft() const { return FMargins[0]; }
    void SetMarginLeft(Integer v) { SetMargin(0, v); }
    Integer MarginTop() const { return FMargins[1]; }
    void SetMarginTop(Integer v) { SetMargin(1, v); }
    Integer MarginRight() const { return FMargins[2]; }
    void SetMarginRight(Integer v) { SetMargin(2, v); }
    Integer MarginBottom() const { return FMargins[3]; }
    void SetMarginBottom(Integer v) { SetMargin(3, v); }
    Integer MaxPointsPerPage() const { return FMaxPointsPerPage; }
    void SetMaxPointsPerPage(Integer v) { FMaxPointsPerPage = std::max(0, v), Invalidate(); }
    Integer Page() const { return FPage; }
    // Pages count from 1, so 0 or -3 is stored as 1. Only the lower end is held here: the number
    // of pages depends on how many points there are and on MaxPointsPerPage, both of which can
    // change later, so a number past the last page is kept as given.
    void SetPage(Integer v) { FPage = std::max(1, v), Invalidate(); }
    bool ScaleLastPage() const { return FScaleLastPage; }
    void SetScaleLastPage(bool v) { FScaleLastPage = v; }
    bool Monochrome() const { return FMonochrome; }
    void SetMonochrome(bool v) { FMonochrome = v, Invalidate(); }
    bool PrintProportional() const { return FPrintProportional; }
    void SetPrintProportional(bool v) { FPrintProportional = v; }

    // The plotting rectangle of the last layout (inside the axes).
    TRect ChartRect() const { return FChartRect; }
    // Computes the layout (title, legend, axes, plot rectangle) for the current size, as painting does.
    void CalcLayout();
    // The series value under a client point: the series (nil when none) and its point index.
    TChartSeries *SeriesAt(Integer X, Integer Y, Integer &ValueIndex);
    // The legend's lines: colour and text, as drawn.
    std::vector<std::pair<TColor, QString>> LegendItems();
    // The next free colour of the palette for a new series.
    TColor NextSeriesColor() const;
    // Called by the series when their values or looks change.
    void SeriesChanged();
    // Copies the chart's picture to a bitmap of its size.
    void PaintTo(TCanvas *Canvas, const TRect &Rect);

    TNotifyEvent OnAfterDraw, OnBeforeDrawAxes, OnBeforeDrawSeries, OnUndoZoom, OnZoom, OnScroll, OnPageChange;
    TOnClickSeries OnClickSeries;
    // The text is passed by reference and a handler changes it in place, as it returns nothing. A
    // handler that does not touch it leaves the text as it was handed over. OnGetLegendText works
    // in the same way.
    TAxisOnGetLabel OnGetAxisLabel;
    TOnGetLegendText OnGetLegendText;

    // Zooming shows the values inside a client rectangle on the left and bottom axes; UndoZoom brings back the
    // axes as they were before the first zoom or scroll.
    void ZoomRect(const TRect &Rect);
    void UndoZoom();
    bool Zoomed() const { return FZoomed; }
    // Moves the visible ranges by a distance in pixels (as dragging with the right button does).
    void ScrollBy(Integer DX, Integer DY);

    // The series are owned by the form but have to be written inside their chart, so the chart
    // presents them as its children when a form is streamed. This works together with HasParent
    // and GetParentComponent of TChartSeries, which tell the same story from the other side.
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    // The component framework calls this when another component is being removed, which is how the
    // chart can learn that a series is going away. FSeries holds plain pointers, so an entry left
    // behind would be dereferenced at the next paint.
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void Dispatch(TMessage &M) override;

protected:
    void Paint() override;
    // The canvas and the rectangle are parameters, so the same drawing can serve the window in
    // Paint and a foreign canvas in PaintTo. Code in here should use C and R and not the control's
    // own canvas or size.
    void Draw(TCanvas *C, const TRect &R);
    // R is passed by reference so that the room a title takes can be removed before the next part
    // is placed. The order of the calls therefore decides what lies further out: a part handled
    // earlier sits nearer the edge.
    void DrawTitle(TCanvas *C, TChartTitle *T, TRect &R, bool Top);
    void DrawLegend(TCanvas *C, TRect &R, bool Measure);
    void DrawAxis(TCanvas *C, TChartAxis *A);
    void SetMargin(Integer Index, Integer v);
    bool AnySeriesUsesAxes() const;
    TSize Depth() const;
    // A canvas is needed even though this is about positions, because the width and height of
    // texts depend on the font and the device they are measured on. The results stay in members
    // such as FChartRect, where painting and hit tests find them.
    void Layout(TCanvas *C, const TRect &R);
    friend class TChartSeries;
    // These pointers are not owned, and their order is the order of the indexes in Series().
    // Removing an entry moves the later ones down by one, so a loop that removes series should run
    // from the end or test the same index again.
    std::vector<TChartSeries *> FSeries;
    std::unique_ptr<TChartWall> FBackWall, FBottomWall, FLeftWall;
    std::unique_ptr<TChartTitle> FTitle, FFoot;
    std::unique_ptr<TChartLegend> FLegend;
    std::unique_ptr<TChartGradient> FGradient;
    std::unique_ptr<TChartPen> FFrame;
    std::unique_ptr<TChartAxis> FLeftAxis, FRightAxis, FTopAxis, FBottomAxis;
    std::unique_ptr<TView3DOptions> FView3DOptions;
    bool FView3D = true, FView3DWalls = true, FAxisVisible = true, FClipPoints = true, FAllowZoom = true,
         FAnimatedZoom = false, FScaleLastPage = true, FMonochrome = false, FPrintProportional = true;
    TPanningMode FAllowPanning = pmBoth;
    TColor FBackColor = clTeeColor;
    Integer FChart3DPercent = 15, FMaxPointsPerPage = 0, FPage = 1;
    Integer FMargins[4] = {3, 4, 3, 4};
    // Both rectangles are results kept from the last layout and are empty before the first. They
    // do not follow a change of size or of the series by themselves, so code that compares mouse
    // positions with them needs a current layout.
    TRect FChartRect{}, FLegendRect{};
    // Zoom and scroll: the axes' state before the first change, and the drag under way.
    struct TAxisState {
        // The flags are saved with the numbers because zooming turns an automatic range into a
        // fixed one. Restoring only Minimum and Maximum would leave the axis fixed, and values
        // added later could fall outside the picture.
        bool Automatic, AutoMin, AutoMax;
        double Minimum, Maximum;
    };
    // The state to keep is the one before the first change, so a second zoom must not overwrite
    // it. With a range of 0 to 10 zoomed to 2 to 5 and then to 3 to 4, UndoZoom has to return to 0
    // to 10 and not to 2 to 5.
    void SaveAxes();
    // Two entries are enough because zooming acts on the left and the bottom axis. The braces set
    // them to false and zero, which is no usable range, so they mean nothing until SaveAxes has
    // filled them.
    TAxisState FSavedAxes[2]{};
    bool FZoomed = false, FZoomDrag = false, FPanDrag = false;
    // A drag needs two positions: a zoom rectangle spans from where the button went down, while
    // ScrollBy takes a distance and so needs the previous mouse position. Moving from x = 100 to
    // 110 and then to 115 makes steps of 10 and 5, not 10 and 15.
    TPoint FDragFrom{}, FDragLast{};
};

// The class adds no state or behaviour; everything lives in TCustomChart. It exists as a class of
// its own to be created by name, so changes to how a chart works belong in the base class.
class TChart : public TCustomChart {
    QV_OBJECT(TChart, TCustomChart)
public:
    explicit TChart(TComponent *AOwner) : TCustomChart(AOwner) {}
};

// ---------------------------------------------------------------------------------------------------------------
// Series base.

// A list of values of one dimension of a series (X, Y, Bar, Pie...).
class TChartValueList : public TChartPersistent {
    QV_OBJECT(TChartValueList, TChartPersistent)
public:
    TChartValueList(TChartSeries *AOwner, const QString &AName);
    TChartSeries *Owner() const { return FOwner; }
    bool DateTime() const { return FDateTime; }
    void SetDateTime(bool v) { FDateTime = v, Changed(); }
    double Multiplier() const { return FMultiplier; }
    // The factor is applied when a value is read and the stored numbers stay as they are, so
    // changes do not accumulate. A stored 5 reads as 10 with a multiplier of 2, and as 15, not 30,
    // when the multiplier then becomes 3.
    void SetMultiplier(double v) { FMultiplier = v, Changed(); }
    QString Name() const { return FName; }
    void SetName(const QString &v) { FName = v; }
    TChartListOrder Order() const { return FOrder; }
    // This stores the order without rearranging FValues here. Sorting this list alone would
    // separate its values from the labels, colours and other values of the same points, which are
    // matched only by index.
    void SetOrder(TChartListOrder v) { FOrder = v, Changed(); }
    QString ValueSource() const { return FValueSource; }
    void SetValueSource(const QString &v) { FValueSource = v; }

    Integer Count() const { return Integer(FValues.size()); }
    // The stored value times Multiplier.
    double Value(Integer Index) const { return FValues.at(size_t(Index)) * FMultiplier; }
    void SetValue(Integer Index, double v);
    double MaxValue() const;
    double MinValue() const;
    double Total() const;
    double TotalABS() const;
    // These are the raw numbers without Multiplier, unlike Value(): with a stored 5 and a
    // multiplier of 2, Values()[0] is 5 and Value(0) is 10. The reference shows later changes, but
    // iterators into it may become invalid as soon as a point is added or removed.
    const std::vector<double> &Values() const { return FValues; }

private:
    // The list offers no public way to add or remove a value, because doing so in one list would
    // put it out of step with the others of the series. Only the series, which sees them all,
    // reaches FValues.
    friend class TChartSeries;
    TChartSeries *FOwner;
    std::vector<double> FValues;
    bool FDateTime = false;
    double FMultiplier = 1;
    QString FName, FValueSource;
    TChartListOrder FOrder = loNone;
};

class TSeriesMarks : public TChartPersistent {
    QV_OBJECT(TSeriesMarks, TChartPersistent)
public:
    TSeriesMarks();
    TChartPen *Arrow() const { return FArrow.get(); }
    void SetArrow(TChartPen *v) { FArrow->Assign(v); }
    Integer ArrowLength() const { return FArrowLength; }
    void SetArrowLength(Integer v) { FArrowLength = v, Changed(); }
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor v) { FBackColor = v, Changed(); }
    bool Clip() const { return FClip; }
    void SetClip(bool v) { FClip = v, Changed(); }
    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *v) { FFont->Assign(v); }
    TChartPen *Frame() const { return FFrame.get(); }
    void SetFrame(TChartPen *v) { FFrame->Assign(v); }
    TSeriesMarksStyle Style() const { return FStyle; }
    void SetStyle(TSeriesMarksStyle v) { FStyle = v, Changed(); }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v) { FTransparent = v, Changed(); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v, Changed(); }
    bool IsFontStored() const { return IsChartFontChanged(FFont.get(), clBlack); }

private:
    std::unique_ptr<TChartPen> FArrow, FFrame;
    std::unique_ptr<TFont> FFont;
    Integer FArrowLength = 8;
    TColor FBackColor = clInfoBk;
    bool FClip = false, FTransparent = false, FVisible = false;
    TSeriesMarksStyle FStyle = smsLabel;
};

class TSeriesPointer : public TChartPersistent {
    QV_OBJECT(TSeriesPointer, TChartPersistent)
public:
    TSeriesPointer();
    TBrush *Brush() const { return FBrush.get(); }
    void SetBrush(TBrush *v) { FBrush->Assign(v); }
    bool Draw3D() const { return FDraw3D; }
    void SetDraw3D(bool v) { FDraw3D = v, Changed(); }
    Integer HorizSize() const { return FHorizSize; }
    void SetHorizSize(Integer v) { FHorizSize = v, Changed(); }
    bool InflateMargins() const { return FInflateMargins; }
    void SetInflateMargins(bool v) { FInflateMargins = v, Changed(); }
    TChartPen *Pen() const { return FPen.get(); }
    void SetPen(TChartPen *v) { FPen->Assign(v); }
    TSeriesPointerStyle Style() const { return FStyle; }
    void SetStyle(TSeriesPointerStyle v) { FStyle = v, Changed(); }
    Integer VertSize() const { return FVertSize; }
    void SetVertSize(Integer v) { FVertSize = v, Changed(); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v, Changed(); }
    // Draws the pointer centred on (X, Y) in Color.
    void Draw(TCanvas *C, Integer X, Integer Y, TColor Color) const;

private:
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TChartPen> FPen;
    bool FDraw3D = true, FInflateMargins = true, FVisible = true;
    Integer FHorizSize = 4, FVertSize = 4;
    TSeriesPointerStyle FStyle = psRectangle;
};

QV_EVENT(TSeriesOnGetMarkText, void(TChartSeries *, Integer, QString &),
         "procedure(Sender: TChartSeries; ValueIndex: Integer; var MarkText: string)")
QV_EVENT(TSeriesClick, void(TChartSeries *, Integer, TMouseButton, TShiftState, Integer, Integer),
         "procedure(Sender: TChartSeries; ValueIndex: Integer; Button: TMouseButton; Shift: TShiftState; X: "
         "Integer; Y: Integer)")

// A series: values (X, Y), their labels and colours; drawn by its chart through DrawValues.
class TChartSeries : public TComponent {
    QV_OBJECT(TChartSeries, TComponent)
public:
    explicit TChartSeries(TComponent *AOwner);
    ~TChartSeries() override;
    // This runs while the object is still complete. By the time the body of ~TChartSeries runs,
    // the derived part is gone and DrawValues is a pure virtual function again, so a chart must
    // not be able to draw the series any more at that point.
    void BeforeDestruction() override;

    TCustomChart *ParentChart() const { return FParentChart; }
    void SetParentChart(TCustomChart *v);
    bool Active() const { return FActive; }
    void SetActive(bool v);
    bool ColorEachPoint() const { return FColorEachPoint; }
    void SetColorEachPoint(bool v);
    TColor SeriesColor() const { return FSeriesColor; }
    void SetSeriesColor(TColor v);
    QString Title() const { return FTitle; }
    void SetTitle(const QString &v);
    bool ShowInLegend() const { return FShowInLegend; }
    void SetShowInLegend(bool v);
    QString ValueFormat() const { return FValueFormat; }
    void SetValueFormat(const QString &v);
    bool IsValueFormatStored() const;
    QString PercentFormat() const { return FPercentFormat; }
    void SetPercentFormat(const QString &v);
    bool IsPercentFormatStored() const;
    THorizAxis HorizAxis() const { return FHorizAxis; }
    void SetHorizAxis(THorizAxis v);
    TVertAxis VertAxis() const { return FVertAxis; }
    void SetVertAxis(TVertAxis v);
    TSeriesMarks *Marks() const { return FMarks.get(); }
    void SetMarks(TSeriesMarks *v) { FMarks->Assign(v); }
    TChartValueList *XValues() const { return FXValues.get(); }
    void SetXValues(TChartValueList *v) { FXValues->Assign(v); }
    TChartValueList *YValues() const { return FYValues.get(); }
    void SetYValues(TChartValueList *v) { FYValues->Assign(v); }
    QString XLabelsSource() const { return FXLabelsSource; }
    void SetXLabelsSource(const QString &v) { FXLabelsSource = v; }

    // Values. Add puts Value at X = its index; AddXY keeps XValues in their Order. Both return the point's index.
    Integer Add(double Value, const QString &ALabel = QString(), TColor AColor = clTeeColor);
    Integer AddY(double Value, const QString &ALabel = QString(), TColor AColor = clTeeColor) {
        return Add(Value, ALabel, AColor);
    }
    // With XValues ascending, the returned index need not be the last one. If the points have X =
    // 1 and 5, adding X = 3 returns 1 and moves the point at 5 from index 1 to 2, so indexes kept
    // from earlier calls may then name another point.
    Integer AddXY(double X, double Y, const QString &ALabel = QString(), TColor AColor = clTeeColor);
    void Delete(Integer Index);
    void Clear();
    // The X list stands for all the lists of the series, which works only while they have equal
    // lengths. A kind of series with a further value list has to keep that one at the same length
    // as well.
    Integer Count() const { return FXValues->Count(); }
    QString XLabel(Integer Index) const { return FLabels.at(size_t(Index)); }
    void SetXLabel(Integer Index, const QString &v);
    // The colour a point is drawn in: its own, else the series colour (or the palette with ColorEachPoint).
    TColor ValueColor(Integer Index) const;
    // Passing clTeeColor takes the point's own colour away again, so that ValueColor falls back to
    // the colour of the series or the palette. It follows that clDefault itself cannot be given to
    // a point as a real colour.
    void SetValueColor(Integer Index, TColor v);
    // The value the series plots (Y for most; the mandatory list of the kind).
    virtual TChartValueList *MandatoryValueList() const { return FYValues.get(); }
    double MaxXValue() const { return FXValues->MaxValue(); }
    double MinXValue() const { return FXValues->MinValue(); }
    // The Y ends are virtual while the X ends are not, because a kind of series may draw beyond
    // its stored Y values. Where values are stacked, 3 and 4 reach up to 7, and an axis scaled to
    // 4 would cut the picture off.
    virtual double MaxYValue() const { return FYValues->MaxValue(); }
    virtual double MinYValue() const { return FYValues->MinValue(); }
    // The axes the series is drawn against (nil when it draws without axes, as a pie does).
    TChartAxis *GetHorizAxis() const;
    // A caller has to test the result for null before using it, as with GetHorizAxis. FVertAxis
    // can name both vertical axes at once, yet this returns a single pointer, so it cannot by
    // itself tell whether the series also counts for the other axis.
    TChartAxis *GetVertAxis() const;
    virtual bool UsesAxes() const { return true; }
    // How a point's value reads in the legend and marks.
    QString ValueText(Integer Index) const;
    // This is not const, unlike ValueText, because OnGetMarkText receives a non-const pointer to
    // the series along with the text it may change. The handler is user code, so the result can
    // differ between two calls for the same point.
    QString MarkText(Integer Index);
    void Repaint();

    TNotifyEvent OnAfterAdd, OnBeforeAdd, OnClearValues;
    TSeriesClick OnClick, OnDblClick;
    TSeriesOnGetMarkText OnGetMarkText;

    // A form streams the components it owns directly only when they have no parent. Returning true
    // keeps a series out of that list, and the chart's GetChildren supplies it, so it is written
    // once and inside its chart.
    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    // The form reader knows a parent only as a TComponent and passes it in here, so this is where
    // a loaded series gets joined to its chart. The argument has to be recognised as a chart
    // before it can serve as one.
    void SetParentComponent(TComponent *Value) override;
    // The series holds its chart as a plain pointer, so it needs to hear when the chart is removed
    // first. Otherwise the next change to a value would be reported to a chart that no longer
    // exists.
    void Notification(TComponent *AComponent, TOperation Operation) override;

    // Drawing, by the chart: the values inside its plot rectangle.
    virtual void DrawValues(TCanvas *C) = 0;
    // The point a value falls on (for the hit test); -1 when the series has no point there.
    virtual Integer Clicked(Integer X, Integer Y);
    // Extra room on the horizontal axis (bars take half a slot at each end).
    virtual void HorizMargins(double &MinMargin, double &MaxMargin) const;
    // The value the vertical range must include (a bar's origin); NaN when none.
    virtual double VertOrigin() const;
    // The two versions with an index start from a stored point, the two with a value from any
    // number, such as a bar's origin. All four give pixels on the series' axes, so they are
    // meaningful only after a layout has set the ranges and extents of those axes.
    Integer CalcXPos(Integer Index) const;
    Integer CalcYPos(Integer Index) const;
    Integer CalcXPosValue(double Value) const;
    Integer CalcYPosValue(double Value) const;

protected:
    friend class TCustomChart;
    // A series descends from TComponent and so has no OnChanged; its notices go to the chart it is
    // linked to. A series without a chart is a valid state, for instance while it is being loaded,
    // and FParentChart is null then.
    void Changed() const;
    // The sub-object's single OnChanged slot is what ties it to the series, so an object watched
    // here should not be given another listener afterwards. Derived kinds call this for parts they
    // add, such as a pointer or a further value list.
    void Watch(TChartPersistent *Object);
    Integer InsertPoint(double X, double Y, const QString &ALabel, TColor AColor);
    TCustomChart *FParentChart = nullptr;
    bool FActive = true, FColorEachPoint = false, FShowInLegend = true;
    TColor FSeriesColor = clTeeColor;
    QString FTitle, FValueFormat, FPercentFormat, FXLabelsSource;
    THorizAxis FHorizAxis = aBottomAxis;
    TVertAxis FVertAxis = aLeftAxis;
    std::unique_ptr<TSeriesMarks> FMarks;
    std::unique_ptr<TChartValueList> FXValues, FYValues;
    // Labels, colours and the two value lists are parallel: index i in each belongs to the same
    // point. Inserting, deleting and clearing must treat them all alike, so a point without a
    // label still needs an empty string and one without a colour still needs clTeeColor. If one
    // list were skipped, later points would show their neighbour's label or colour.
    std::vector<QString> FLabels;
    std::vector<TColor> FColors;
};

// The palette colours the chart gives series and points without a colour of their own.
TColor ChartPaletteColor(Integer Index);

// Puts the chart classes (the chart and every series class) into the class registry.
void RegisterChartClasses();
