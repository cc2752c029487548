#pragma once
// The standard controls and the hint window.
#include "platform/vcl/Controls.h"

// A hint: a top-level tool window that never takes the focus, with its exact rectangle.
class THintWindow : public TCustomControl {
    QV_OBJECT(THintWindow, TCustomControl)
public:
    explicit THintWindow(TComponent *AOwner);
    // The size the text needs at most MaxWidth wide: the text's rectangle plus 6 x 2.
    virtual TRect CalcHintRect(Integer MaxWidth, const QString &AHint, void *AData);
    // Shows the hint at Rect (screen coordinates), exactly that rectangle.
    virtual void ActivateHint(const TRect &Rect, const QString &AHint);
    virtual void ActivateHintData(const TRect &Rect, const QString &AHint, void *AData);
    void ReleaseHandle();
    void CreateParams(TCreateParams &Params) override;
    QWidget *CreateWidget(const TCreateParams &Params) override;
    bool Showing() const override { return FShowing; }
    QPoint ClientOriginQ() const override;

protected:
    void Paint() override;
    void ApplyBoundsToWindow() override;
    void UpdateShowing() override;
};
