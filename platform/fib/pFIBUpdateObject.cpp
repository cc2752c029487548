/*
 * Ties an update object to a dataset and keeps the link valid whichever of the two goes first.
 * SetDataSet leaves the old dataset before joining the new one, the destructor withdraws from the
 * current one, and Notification forgets a dataset that is being removed.
 */
#include "platform/fib/pFIBUpdateObject.h"

#include "platform/fib/FIBDataSet.h"

QV_UNIT(pFIBUpdateObject)

QV_PUBLISHED(TpFIBUpdateObject) {
    P.Bool("Active", &TpFIBUpdateObject::Active, &TpFIBUpdateObject::SetActive, true);
    P.Object("DataSet", &TpFIBUpdateObject::DataSet, &TpFIBUpdateObject::SetDataSet);
    P.Enum("ExecuteOrder", &TpFIBUpdateObject::ExecuteOrder, &TpFIBUpdateObject::SetExecuteOrder, oeAfterDefault);
    P.Enum("KindUpdate", &TpFIBUpdateObject::KindUpdate, &TpFIBUpdateObject::SetKindUpdate, ukModify);
}

TpFIBUpdateObject::TpFIBUpdateObject(TComponent *AOwner) : TFIBQuery(AOwner) {}

TpFIBUpdateObject::~TpFIBUpdateObject() {
    if (FDataSet)
        FDataSet->RemoveUpdateObject(this);
}

void TpFIBUpdateObject::SetDataSet(TFIBCustomDataSet *v) {
    // Setting the same dataset again must not register this object twice.
    if (v == FDataSet)
        return;
    if (FDataSet) {
        FDataSet->RemoveUpdateObject(this);
        FDataSet->RemoveFreeNotification(this);
    }
    FDataSet = v;
    if (v) {
        v->AddUpdateObject(this);
        v->FreeNotification(this);
    }
}

void TpFIBUpdateObject::Notification(TComponent *AComponent, TOperation Operation) {
    TFIBQuery::Notification(AComponent, Operation);
    // Only the pointer is cleared, so the destructor won't call into a dataset that is gone.
    if (Operation == opRemove && AComponent == FDataSet)
        FDataSet = nullptr;
}
