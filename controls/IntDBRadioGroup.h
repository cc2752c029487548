#pragma once
// A radio group over an integer field: the field holds the number of the chosen button (0 for the first); the
// items only give the captions.
#include "platform/db/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"

#include <memory>

class TIntDBRadioGroup : public TRadioGroup {
    QV_OBJECT(TIntDBRadioGroup, TRadioGroup)
    QV_DB_FIELD_CONTROL
public:
    explicit TIntDBRadioGroup(TComponent *AOwner);
    ~TIntDBRadioGroup() override;
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    void SetItems(TStrings *Value);
    Integer Value() const { return FValue; }
    void SetValue(Integer V);
    bool CanModify() override;
    void Click() override;
    void Dispatch(TMessage &M) override;
    void KeyPress(QChar &Key) override;
    TNotifyEvent OnChange;

protected:
    virtual void Change();

private:
    void DataChange();
    void UpdateData();
    Integer FValue = -1;
    bool FSettingValue = false;
};

void RegisterIntDBRadioGroupClasses();
