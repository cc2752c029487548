/*
 * Turns chart values into drawn shapes: DrawValues paints on a canvas, and Clicked takes a point
 * and answers with an Integer. Line, point and area series share one base and differ in what
 * DrawsLine and DrawsArea answer, while bars and pies derive straight from TChartSeries and have
 * geometry methods of their own. Pens, brushes and the pointer belong to the series; their setters
 * pass the argument to Assign and leave the owned object in place. BarRect and PieRect depend on
 * the chart's layout, so they are to be asked after it.
 */
#pragma once
// The chart's series kinds: line, point, area, bar and pie.
#include "platform/chart/Chart.h"

// Line, point and area series share the pointer, the line pen and stairs.
class TCustomSeries : public TChartSeries {
    QV_OBJECT(TCustomSeries, TChartSeries)
public:
    explicit TCustomSeries(TComponent *AOwner);
    ~TCustomSeries() override;
    TSeriesPointer *Pointer() const { return FPointer.get(); }
    // Assigns into the owned object instead of replacing it, so an address taken from Pointer()
    // stays valid and the caller keeps ownership of v.
    void SetPointer(TSeriesPointer *v) { FPointer->Assign(v); }
    TChartPen *LinePen() const { return FLinePen.get(); }
    void SetLinePen(TChartPen *v) { FLinePen->Assign(v); }
    TBrushStyle LineBrush() const { return FLineBrush; }
    void SetLineBrush(TBrushStyle v);
    bool Stairs() const { return FStairs; }
    void SetStairs(bool v);
    bool InvertedStairs() const { return FInvertedStairs; }
    void SetInvertedStairs(bool v);
    bool Dark3D() const { return FDark3D; }
    void SetDark3D(bool v);
    bool ClickableLine() const { return FClickableLine; }
    // Only stores the flag; nothing else is done on a change.
    void SetClickableLine(bool v) { FClickableLine = v; }

    void DrawValues(TCanvas *C) override;
    Integer Clicked(Integer X, Integer Y) override;

protected:
    // The screen points of the values, stairs included.
    std::vector<TPoint> LinePoints() const;
    // Asked virtually, so a derived series can drop the line and keep the rest of the base.
    virtual bool DrawsLine() const { return true; }
    virtual bool DrawsArea() const { return false; }
    void DrawMarks(TCanvas *C);
    // Sole ownership: the getters hand out plain pointers that live no longer than the series and
    // must not be deleted by the caller.
    std::unique_ptr<TSeriesPointer> FPointer;
    std::unique_ptr<TChartPen> FLinePen;
    TBrushStyle FLineBrush = bsSolid;
    bool FStairs = false, FInvertedStairs = false, FDark3D = true, FClickableLine = true;
};

class TLineSeries : public TCustomSeries {
    QV_OBJECT(TLineSeries, TCustomSeries)
public:
    explicit TLineSeries(TComponent *AOwner);
};

class TPointSeries : public TCustomSeries {
    QV_OBJECT(TPointSeries, TCustomSeries)
public:
    explicit TPointSeries(TComponent *AOwner);

protected:
    // The one behaviour this class changes in its declaration; pointer, pen and stairs settings
    // stay available from the base.
    bool DrawsLine() const override { return false; }
};

class TAreaSeries : public TCustomSeries {
    QV_OBJECT(TAreaSeries, TCustomSeries)
public:
    explicit TAreaSeries(TComponent *AOwner);
    ~TAreaSeries() override;
    TBrushStyle AreaBrush() const { return FAreaBrush; }
    void SetAreaBrush(TBrushStyle v);
    // There is no separate area colour. Both accessors go to the series colour, so setting either
    // one changes what the other reads.
    TColor AreaColor() const { return SeriesColor(); }
    void SetAreaColor(TColor v) { SetSeriesColor(v); }
    TChartPen *AreaLinesPen() const { return FAreaLinesPen.get(); }
    void SetAreaLinesPen(TChartPen *v) { FAreaLinesPen->Assign(v); }
    bool DrawArea() const { return FDrawArea; }
    void SetDrawArea(bool v);

    void DrawValues(TCanvas *C) override;

protected:
    // Follows the DrawArea setting at the moment of the call, so an area series with it switched
    // off answers false, as a line series does.
    bool DrawsArea() const override { return FDrawArea; }
    TBrushStyle FAreaBrush = bsSolid;
    std::unique_ptr<TChartPen> FAreaLinesPen;
    bool FDrawArea = true;
};

QV_ENUM(TBarStyle, bsRectangle, bsPyramid, bsInvPyramid, bsCilinder, bsEllipse, bsArrow, bsRectGradient)
// The menu item's break kind already takes the name mbNone in C++; form texts still read and write "mbNone".
enum TMultiBar { mbNoneBar, mbSide, mbStacked, mbStacked100 };
// The names stand in the order of the enumerators above: mbNoneBar, value 0, goes with mbNone, and
// mbStacked, value 2, with the third name. A new enumerator needs its name at the same place here.
QV_ENUM_TYPEINFO(TMultiBar, mbNone, mbSide, mbStacked, mbStacked100)

class TBarSeries : public TChartSeries {
    QV_OBJECT(TBarSeries, TChartSeries)
public:
    explicit TBarSeries(TComponent *AOwner);
    ~TBarSeries() override;
    bool AutoBarSize() const { return FAutoBarSize; }
    void SetAutoBarSize(bool v);
    bool AutoMarkPosition() const { return FAutoMarkPosition; }
    // Stores the flag without further work, unlike the setters here that are defined out of line.
    void SetAutoMarkPosition(bool v) { FAutoMarkPosition = v; }
    TBrush *BarBrush() const { return FBarBrush.get(); }
    void SetBarBrush(TBrush *v) { FBarBrush->Assign(v); }
    TChartPen *BarPen() const { return FBarPen.get(); }
    void SetBarPen(TChartPen *v) { FBarPen->Assign(v); }
    TBarStyle BarStyle() const { return FBarStyle; }
    void SetBarStyle(TBarStyle v);
    Integer BarWidthPercent() const { return FBarWidthPercent; }
    void SetBarWidthPercent(Integer v);
    bool Dark3D() const { return FDark3D; }
    void SetDark3D(bool v);
    TMultiBar MultiBar() const { return FMultiBar; }
    void SetMultiBar(TMultiBar v);
    Integer OffsetPercent() const { return FOffsetPercent; }
    void SetOffsetPercent(Integer v);
    bool SideMargins() const { return FSideMargins; }
    void SetSideMargins(bool v);
    bool UseYOrigin() const { return FUseYOrigin; }
    void SetUseYOrigin(bool v);
    double YOrigin() const { return FYOrigin; }
    void SetYOrigin(double v);

    // The rectangle bar Index takes on the chart (after the chart's layout).
    TRect BarRect(Integer Index) const;
    void DrawValues(TCanvas *C) override;
    Integer Clicked(Integer X, Integer Y) override;
    void HorizMargins(double &MinMargin, double &MaxMargin) const override;
    double VertOrigin() const override;
    double MaxYValue() const override;
    double MinYValue() const override;

protected:
    // This series' place among the chart's side-by-side bar series, and their number.
    void SidePlace(Integer &Index, Integer &Count) const;
    // The value under bar Index of the stacked series before this one.
    double StackBase(Integer Index) const;
    std::unique_ptr<TBrush> FBarBrush;
    std::unique_ptr<TChartPen> FBarPen;
    // These initialisers are the state before the constructor body runs; a default changed here
    // also has to agree with any default declared for the published property.
    bool FAutoBarSize = false, FAutoMarkPosition = true, FDark3D = true, FSideMargins = true, FUseYOrigin = true;
    TBarStyle FBarStyle = bsRectangle;
    Integer FBarWidthPercent = 70, FOffsetPercent = 0;
    TMultiBar FMultiBar = mbSide;
    double FYOrigin = 0;
};

class TPieSeries : public TChartSeries {
    QV_OBJECT(TPieSeries, TChartSeries)
public:
    explicit TPieSeries(TComponent *AOwner);
    ~TPieSeries() override;
    // The pie keeps no list of its own: this is the series' Y value list under another name, and
    // the setter goes the same way.
    TChartValueList *PieValues() const { return YValues(); }
    void SetPieValues(TChartValueList *v) { SetYValues(v); }
    TColor CircleBackColor() const { return FCircleBackColor; }
    void SetCircleBackColor(TColor v);
    bool Circled() const { return FCircled; }
    void SetCircled(bool v);
    bool Dark3D() const { return FDark3D; }
    void SetDark3D(bool v);
    Integer ExplodeBiggest() const { return FExplodeBiggest; }
    void SetExplodeBiggest(Integer v);
    TChartPen *PiePen() const { return FPiePen.get(); }
    void SetPiePen(TChartPen *v) { FPiePen->Assign(v); }
    Integer RotationAngle() const { return FRotationAngle; }
    void SetRotationAngle(Integer v);
    bool UsePatterns() const { return FUsePatterns; }
    void SetUsePatterns(bool v);
    Integer CustomXRadius() const { return FXRadius; }
    void SetCustomXRadius(Integer v);
    Integer CustomYRadius() const { return FYRadius; }
    void SetCustomYRadius(Integer v);

    // Tells the chart that this kind needs no axes, whatever values it holds.
    bool UsesAxes() const override { return false; }
    // The ellipse the pie is drawn in (after the chart's layout), and a slice's angles in degrees
    // (counter-clockwise from 3 o'clock).
    TRect PieRect() const;
    // Both results come back through the references, and a slice ends at Start + Span. With Start
    // 90 and Span 45 it runs from 12 o'clock to 135 degrees, halfway towards 9 o'clock.
    void SliceAngles(Integer Index, double &Start, double &Span) const;
    void DrawValues(TCanvas *C) override;
    Integer Clicked(Integer X, Integer Y) override;

protected:
    std::unique_ptr<TChartPen> FPiePen;
    TColor FCircleBackColor = clTeeColor;
    bool FCircled = false, FDark3D = true, FUsePatterns = false;
    Integer FExplodeBiggest = 0, FRotationAngle = 0, FXRadius = 0, FYRadius = 0;
};
