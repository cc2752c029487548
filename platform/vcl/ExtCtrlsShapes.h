#pragma once
// The image, the shape, the bevel, the splitter and the static text of the Additional page.
#include "platform/vcl/ExtCtrls.h"

#include <memory>

QV_ENUM(TShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)
QV_ENUM(TBevelStyle, bsLowered, bsRaised)
QV_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
QV_ENUM(TResizeStyle, rsNone, rsLine, rsUpdate, rsPattern)
QV_ENUM(TStaticBorderStyle, sbsNone, sbsSingle, sbsSunken)

// The splitter's own resize question (a type of the same name as the control's, with another parameter list).
namespace ExtCtrls {
QV_EVENT(TCanResizeEvent, void(TObject *, Integer &, bool &),
         "procedure(Sender: TObject; var NewSize: Integer; var Accept: Boolean)")
}

// Shows a picture; its Canvas draws on the picture's bitmap (made at the image's size when the picture is empty).
class TImage : public TGraphicControl {
    QV_OBJECT(TImage, TGraphicControl)
public:
    explicit TImage(TComponent *AOwner);
    ~TImage() override;
    TPicture *Picture() const { return FPicture.get(); }
    void SetPicture(TPicture *v) { FPicture->Assign(v); }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    bool Center() const { return FCenter; }
    void SetCenter(bool v);
    bool IncrementalDisplay() const { return FIncrementalDisplay; }
    void SetIncrementalDisplay(bool v) { FIncrementalDisplay = v; }
    bool Proportional() const { return FProportional; }
    void SetProportional(bool v);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    // EInvalidOperation "Can only modify an image if it contains a bitmap" for other graphics.
    TCanvas *Canvas();
    // Where the picture is drawn inside the client area.
    TRect DestRect() const;
    TNotifyEvent OnProgress;

protected:
    void Paint() override;

private:
    void PictureChanged(TObject *Sender);
    std::unique_ptr<TPicture> FPicture;
    bool FAutoSize = false, FCenter = false, FIncrementalDisplay = false, FProportional = false, FStretch = false,
         FTransparent = false, FDrawing = false;
};

class TShape : public TGraphicControl {
    QV_OBJECT(TShape, TGraphicControl)
public:
    explicit TShape(TComponent *AOwner);
    ~TShape() override;
    TBrush *Brush() const { return FBrush.get(); }
    void SetBrush(TBrush *v) { FBrush->Assign(v); }
    TPen *Pen() const { return FPen.get(); }
    void SetPen(TPen *v) { FPen->Assign(v); }
    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType v);

protected:
    void Paint() override;

private:
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
    TShapeType FShape = stRectangle;
};

class TBevel : public TGraphicControl {
    QV_OBJECT(TBevel, TGraphicControl)
public:
    explicit TBevel(TComponent *AOwner);
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape v);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle v);

protected:
    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// A surface the program draws on in its OnPaint; at design time it shows a dashed outline.
class TPaintBox : public TGraphicControl {
    QV_OBJECT(TPaintBox, TGraphicControl)
public:
    explicit TPaintBox(TComponent *AOwner);
    TNotifyEvent OnPaint;

protected:
    void Paint() override;
};

// Resizes the control it follows in its alignment (the one just before it on the aligned side).
class TSplitter : public TGraphicControl {
    QV_OBJECT(TSplitter, TGraphicControl)
public:
    explicit TSplitter(TComponent *AOwner);
    bool AutoSnap() const { return FAutoSnap; }
    void SetAutoSnap(bool v) { FAutoSnap = v; }
    bool Beveled() const { return FBeveled; }
    void SetBeveled(bool v);
    Integer MinSize() const { return FMinSize; }
    void SetMinSize(Integer v) { FMinSize = v < 1 ? 1 : v; }
    TResizeStyle ResizeStyle() const { return FResizeStyle; }
    void SetResizeStyle(TResizeStyle v) { FResizeStyle = v; }
    ExtCtrls::TCanResizeEvent OnCanResize;
    TNotifyEvent OnMoved, OnPaint;

    // The control being resized (found when a drag starts; nil when nothing is beside the splitter).
    TControl *ResizeControl() const { return FControl; }
    TControl *FindResizeControl() const;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void SetAlignSplitter(TAlign v);

protected:
    virtual bool CanResize(Integer &NewSize);
    virtual bool DoCanResize(Integer &NewSize);
    void Paint() override;
    void RequestAlign() override;

private:
    Integer SizeFromPoint(Integer X, Integer Y) const;
    void ApplySize();
    // The drag line on the parent (exclusive-or: drawn again, it goes).
    void DrawLine();
    std::unique_ptr<TCanvas> FLineCanvas;
    bool FLineVisible = false;
    TControl *FControl = nullptr;
    bool FAutoSnap = true, FBeveled = false, FDragging = false;
    Integer FMinSize = 30, FMaxSize = 0, FOldSize = 0, FNewSize = 0;
    TPoint FDownPos{0, 0};
    TResizeStyle FResizeStyle = rsPattern;
};

// A text in a window of its own (unlike a label it can take part in tab order and have a border).
class TCustomStaticText : public TCustomControl {
    QV_OBJECT(TCustomStaticText, TCustomControl)
public:
    explicit TCustomStaticText(TComponent *AOwner);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    TStaticBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TStaticBorderStyle v);
    TWinControl *FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl *v);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool v);
    void AdjustBounds();
    void Dispatch(TMessage &M) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void Loaded() override;

protected:
    void Paint() override;
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true, FShowAccelChar = true;
    TStaticBorderStyle FBorderStyle = sbsNone;
    TWinControl *FFocusControl = nullptr;
};

class TStaticText : public TCustomStaticText {
    QV_OBJECT(TStaticText, TCustomStaticText)
public:
    explicit TStaticText(TComponent *AOwner) : TCustomStaticText(AOwner) {}
};

// Registers the classes of this unit for streaming.
void RegisterExtCtrls2Classes();

// Where a picture of W x H pixels goes in Client: stretched to it, or shrunk to fit with its proportions kept when
// Proportional (never enlarged unless Stretch), centred in it when Center, else at its top left.
TRect PlacePicture(Integer W, Integer H, const TRect &Client, bool Stretch, bool Proportional, bool Center);
