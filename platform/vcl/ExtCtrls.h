#pragma once
// The panel, the radio group and the timer.
#include "platform/vcl/StdCtrls.h"

#include <vector>

class QTimer;

class TCustomPanel : public TCustomControl {
    QV_OBJECT(TCustomPanel, TCustomControl)
public:
    explicit TCustomPanel(TComponent *AOwner);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut v);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v);
    Integer BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(Integer v);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    bool FullRepaint() const { return FFullRepaint; }
    void SetFullRepaint(bool v) { FFullRepaint = v; }
    void AlignControls(TControl *AControl, TRect &Rect) override;
    void CreateParams(TCreateParams &Params) override;
    void Dispatch(TMessage &M) override;

protected:
    void Paint() override;
    TAlignment FAlignment = taCenter;
    TBevelCut FBevelInner = bvNone, FBevelOuter = bvRaised;
    Integer FBevelWidth = 1;
    TBorderStyle FBorderStyle = bsNone;
    bool FFullRepaint = true;
};

class TPanel : public TCustomPanel {
    QV_OBJECT(TPanel, TCustomPanel)
public:
    explicit TPanel(TComponent *AOwner) : TCustomPanel(AOwner) {}
};

// A group of radio buttons made from Items; the buttons belong to the group (not to the form, not streamed).
class TCustomRadioGroup : public TCustomGroupBox {
    QV_OBJECT(TCustomRadioGroup, TCustomGroupBox)
public:
    explicit TCustomRadioGroup(TComponent *AOwner);
    ~TCustomRadioGroup() override;
    TStrings *Items() const;
    void SetItems(TStrings *v);
    Integer Columns() const { return FColumns; }
    void SetColumns(Integer v);
    Integer ItemIndex() const { return FItemIndex; }
    void SetItemIndex(Integer v);
    Integer ButtonCount() const { return Integer(FButtons.size()); }
    TRadioButton *Buttons(Integer Index) const { return FButtons.at(size_t(Index)); }
    // Asked before a button changes the selection; False keeps the old one.
    virtual bool CanModify();
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void Loaded() override;
    void Dispatch(TMessage &M) override;
    void BeforeDestruction() override;

protected:
    friend class TGroupButton;
    void FreeButtons();
    void ButtonClicked(TRadioButton *B);
    void UpdateButtons();
    void ArrangeButtons();
    std::unique_ptr<TStringList> FItems;
    std::vector<TRadioButton *> FButtons;
    Integer FColumns = 1, FItemIndex = -1;
    bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
    QV_OBJECT(TRadioGroup, TCustomRadioGroup)
public:
    explicit TRadioGroup(TComponent *AOwner) : TCustomRadioGroup(AOwner) {}
};

class TTimer : public TComponent {
    QV_OBJECT(TTimer, TComponent)
public:
    explicit TTimer(TComponent *AOwner);
    ~TTimer() override;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    Cardinal Interval() const { return FInterval; }
    void SetInterval(Cardinal v);
    const TNotifyEvent &OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent v);
    void Loaded() override;

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    // The ticks of the window system's timer (ExtCtrlsQt.cpp).
    void StartTicks(Cardinal Interval);
    void StopTicks();
    bool FEnabled = true;
    Cardinal FInterval = 1000;
    QTimer *FTimer = nullptr;
    TNotifyEvent FOnTimer;
};

// Registers the Standard-page classes (and the form classes) for streaming; called by the layer at start.
void RegisterStandardClasses();

// A label that belongs to a control as its sub-component (the control owns it and streams it as part of itself).
class TBoundLabel : public TCustomLabel {
    QV_OBJECT(TBoundLabel, TCustomLabel)
public:
    explicit TBoundLabel(TComponent *AOwner);
};
