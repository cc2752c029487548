#pragma once
// The check list box: a list box whose items carry a check box (unchecked, checked, grayed), can be disabled, or
// be headers (no check box, not selectable, drawn in the header colours).
#include "platform/vcl/StdCtrls.h"

class TCustomCheckListBox : public TCustomListBox {
    QV_OBJECT(TCustomCheckListBox, TCustomListBox)
public:
    explicit TCustomCheckListBox(TComponent *AOwner);

    bool Checked(Integer Index) const { return State(Index) == cbChecked; }
    void SetChecked(Integer Index, bool v) { SetState(Index, v ? cbChecked : cbUnchecked); }
    TCheckBoxState State(Integer Index) const;
    void SetState(Integer Index, TCheckBoxState v);
    bool ItemEnabled(Integer Index) const;
    void SetItemEnabled(Integer Index, bool v);
    bool Header(Integer Index) const;
    void SetHeader(Integer Index, bool v);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool v) { FAllowGrayed = v; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool v);
    TColor HeaderColor() const { return FHeaderColor; }
    void SetHeaderColor(TColor v);
    TColor HeaderBackgroundColor() const { return FHeaderBackgroundColor; }
    void SetHeaderBackgroundColor(TColor v);
    void CheckAll(TCheckBoxState AState, bool AllowGrayed = true, bool AllowDisabled = true);

    // The user's toggle of an item: the next state, then ClickCheck.
    void ToggleClickCheck(Integer Index);
    TNotifyEvent OnClickCheck;
    virtual void ClickCheck();
    // The width the check box takes at the left of an item.
    Integer CheckWidth() const;

    QWidget *CreateWidget(const TCreateParams &Params) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void KeyPress(QChar &Key) override;

protected:
    void SyncItems();
    bool FAllowGrayed = false, FFlat = true, FItemsChanging = false;
    TColor FHeaderColor = clInfoText, FHeaderBackgroundColor = clInfoBk;
};

class TCheckListBox : public TCustomCheckListBox {
    QV_OBJECT(TCheckListBox, TCustomCheckListBox)
public:
    explicit TCheckListBox(TComponent *AOwner) : TCustomCheckListBox(AOwner) {}
};

void RegisterCheckLstClasses();
