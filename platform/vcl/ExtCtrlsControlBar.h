#pragma once
// The control bar: its child controls are bands in rows, each with a grab handle to drag it by.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"

class TChildWatch;

#include <memory>
#include <vector>

QV_ENUM(TBandPaintOption, bpoGrabber, bpoFrame, bpoGradient, bpoRoundRect)
QV_SET(TBandPaintOptions, TBandPaintOption)
QV_EVENT(TBandDragEvent, void(TObject *, TControl *, bool &),
         "procedure(Sender: TObject; Control: TControl; var Drag: Boolean)")
QV_EVENT(TBandInfoEvent, void(TObject *, TControl *, TRect &, Integer &, Integer &),
         "procedure(Sender: TObject; Control: TControl; var Insets: TRect; var PreferredSize: Integer; var RowCount: "
         "Integer)")
QV_EVENT(TBandMoveEvent, void(TObject *, TControl *, TRect &),
         "procedure(Sender: TObject; Control: TControl; var ARect: TRect)")
QV_EVENT(TBandPaintEvent, void(TObject *, TControl *, TCanvas *, TRect &, TBandPaintOptions &),
         "procedure(Sender: TObject; Control: TControl; Canvas: TCanvas; var ARect: TRect; var Options: "
         "TBandPaintOptions)")

class TControlBar : public TCustomControl {
    QV_OBJECT(TControlBar, TCustomControl)
public:
    explicit TControlBar(TComponent *AOwner);
    ~TControlBar() override;
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    bool AutoDrag() const { return FAutoDrag; }
    void SetAutoDrag(bool v) { FAutoDrag = v; }
    bool AutoDock() const { return FAutoDock; }
    void SetAutoDock(bool v) { FAutoDock = v; }
    TBevelCut BevelInner() const { return FBarBevelInner; }
    void SetBevelInner(TBevelCut v);
    TBevelCut BevelOuter() const { return FBarBevelOuter; }
    void SetBevelOuter(TBevelCut v);
    Integer BevelWidth() const { return FBarBevelWidth; }
    void SetBevelWidth(Integer v);
    TPicture *Picture() const { return FPicture.get(); }
    void SetPicture(TPicture *v);
    // Height of a row of bands; RowSnap puts a control's top on its row.
    Integer RowSize() const { return FRowSize; }
    void SetRowSize(Integer v);
    bool RowSnap() const { return FRowSnap; }
    void SetRowSnap(bool v);

    // The width of a band's grab handle, left of its control.
    static constexpr Integer GrabSize = 11;
    // Sorts the children into rows by their tops and places them left to right without overlap.
    void ArrangeBands() { Arrange(nullptr, nullptr); }
    Integer RowCount() const { return FRowCount; }
    // The band (its control) whose grab handle is under a client point, nil when none.
    TControl *BandAtGrabber(Integer X, Integer Y) const;
    // Moves a band as dragging it does: to the row under Y with its handle at X.
    void MoveBand(TControl *Control, Integer X, Integer Y);

    TBandDragEvent OnBandDrag;
    TBandInfoEvent OnBandInfo;
    TBandMoveEvent OnBandMove;
    TBandPaintEvent OnBandPaint;
    TNotifyEvent OnPaint;

    void AlignControls(TControl *AControl, TRect &Rect) override;
    void Loaded() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void Dispatch(TMessage &M) override;

protected:
    void Paint() override;
    Integer Bevel() const;
    Integer RowOf(Integer Top) const;
    // The arrangement; Moving (when set) is about to take *Proposed, which gets its place in the rows.
    void Arrange(TControl *Moving, TRect *Proposed);
    std::unique_ptr<TPicture> FPicture;
    bool FAutoSize = false, FAutoDrag = true, FAutoDock = true, FRowSnap = true, FArranging = false;
    TBevelCut FBarBevelInner = bvRaised, FBarBevelOuter = bvLowered;
    Integer FBarBevelWidth = 1, FRowSize = 26, FRowCount = 0;
    TControl *FDragging = nullptr;
    Integer FDragOffset = 0;
    std::unique_ptr<TChildWatch> FWatch;
};

// Puts the classes of this unit into the class registry.
void RegisterExtCtrls3Classes();
