#pragma once
// An extra statement the pack's dataset runs with its own insert, update or delete, with the record's values as
// parameters (":FIELD" new value, ":OLD_FIELD" value before the edit).
#include "platform/db/DBTypes.h"
#include "platform/fib/FIBQuery.h"

class TFIBCustomDataSet;

QV_ENUM(TFIBOrderExecUO, oeBeforeDefault, oeAfterDefault)

class TpFIBUpdateObject : public TFIBQuery {
    QV_OBJECT(TpFIBUpdateObject, TFIBQuery)
public:
    explicit TpFIBUpdateObject(TComponent *AOwner = nullptr);
    ~TpFIBUpdateObject() override;

    TFIBCustomDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TFIBCustomDataSet *v);
    TUpdateKind KindUpdate() const { return FKindUpdate; }
    void SetKindUpdate(TUpdateKind v) { FKindUpdate = v; }
    TFIBOrderExecUO ExecuteOrder() const { return FExecuteOrder; }
    void SetExecuteOrder(TFIBOrderExecUO v) { FExecuteOrder = v; }
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TFIBCustomDataSet *FDataSet = nullptr;
    TUpdateKind FKindUpdate = ukModify;
    TFIBOrderExecUO FExecuteOrder = oeAfterDefault;
    bool FActive = true;
};
