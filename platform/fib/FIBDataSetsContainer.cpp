/*
 * Passes the events, errors and value comparisons of attached datasets to shared handlers and on
 * through a chain of master containers. Each container checks FActive first, so an inactive one
 * also cuts off the masters above it. FDataSets holds pointers it does not own; free notifications
 * take a dataset out when it is destroyed.
 */
#include "platform/fib/FIBDataSetsContainer.h"

#include "platform/classes/TypInfoPublish.h"

#include <algorithm>

QV_UNIT(FIBDataSetsContainer)

QV_PUBLISHED(TDataSetsContainer) {
    P.Bool("Active", &TDataSetsContainer::Active, &TDataSetsContainer::SetActive, true);
    P.Object("MasterContainer", &TDataSetsContainer::MasterContainer, &TDataSetsContainer::SetMasterContainer);
    P.Event("OnCompareFieldValues", &TDataSetsContainer::OnCompareFieldValues);
    P.Event("OnDataSetError", &TDataSetsContainer::OnDataSetError);
    P.Event("OnDataSetEvent", &TDataSetsContainer::OnDataSetEvent);
    P.Event("OnUserEvent", &TDataSetsContainer::OnUserEvent);
}

TDataSetsContainer::TDataSetsContainer(TComponent *AOwner) : TComponent(AOwner) {}

// Attached datasets forget this container through their free notification.
TDataSetsContainer::~TDataSetsContainer() = default;

void TDataSetsContainer::SetMasterContainer(TDataSetsContainer *v) {
    // Walks up from the new master before anything is changed. Passing this container itself fails
    // at the first step, and null skips the loop and clears the link.
    for (TDataSetsContainer *c = v; c; c = c->FMasterContainer)
        if (c == this)
            throw EComponentError(QStringLiteral("Circular container references are not allowed"));
    SetComponentReference(this, FMasterContainer, v);
}

void TDataSetsContainer::DataSetEvent(TDataSet *DataSet, TKindDataSetEvent Kind) {
    if (!FActive)
        return;
    // This container's handler runs before the master's, and each level passes itself as the
    // sender.
    OnDataSetEvent(this, Kind, DataSet);
    if (FMasterContainer)
        FMasterContainer->DataSetEvent(DataSet, Kind);
}

void TDataSetsContainer::DataSetError(TDataSet *DataSet, TKindDataSetError Kind, EDatabaseError *E,
                                      TDataAction &Action) {
    if (!FActive)
        return;
    // Action is one variable for the whole chain: a master sees the choice made here and can
    // replace it, so the topmost handler has the last word.
    OnDataSetError(this, Kind, DataSet, E, Action);
    if (FMasterContainer)
        FMasterContainer->DataSetError(DataSet, Kind, E, Action);
}

bool TDataSetsContainer::CompareFieldValues(TDataSet *DataSet, TField *Field, const Variant &S1, const Variant &S2,
                                            Integer &Result) {
    if (!FActive)
        return false;
    // Unlike events, a comparison is answered once: the nearest handler wins and its master is not
    // asked. On false, Result is left unset and the caller must order the values itself.
    if (OnCompareFieldValues.Callable()) {
        Result = OnCompareFieldValues(DataSet, Field, S1, S2);
        return true;
    }
    return FMasterContainer && FMasterContainer->CompareFieldValues(DataSet, Field, S1, S2, Result);
}

void TDataSetsContainer::NotifyDataSets(TObject *Sender, const QString &EventName, QString &Info) {
    if (!FActive || !OnUserEvent.Callable())
        return;
    const std::vector<TDataSet *> receivers = FDataSets; // a handler may detach datasets
    // Looks each dataset up again, because an earlier handler may have detached or destroyed it.
    // Datasets attached during the loop are not told.
    for (TDataSet *ds : receivers)
        if (std::find(FDataSets.begin(), FDataSets.end(), ds) != FDataSets.end())
            OnUserEvent(Sender, ds, EventName, Info);
}

void TDataSetsContainer::AddDataSet(TDataSet *DataSet) {
    // Null and already attached datasets are ignored, so each one appears once and NotifyDataSets
    // calls it once.
    if (DataSet && std::find(FDataSets.begin(), FDataSets.end(), DataSet) == FDataSets.end()) {
        FDataSets.push_back(DataSet);
        // Makes the dataset report its destruction to Notification, which keeps FDataSets free of
        // dangling pointers.
        DataSet->FreeNotification(this);
    }
}

void TDataSetsContainer::RemoveDataSet(TDataSet *DataSet) {
    // The notification is withdrawn only for a dataset that is attached, and not while this
    // container is itself being destroyed.
    if (DataSet && std::find(FDataSets.begin(), FDataSets.end(), DataSet) != FDataSets.end() &&
        !ComponentState().Contains(csDestroying))
        DataSet->RemoveFreeNotification(this);
    // Has no effect when the dataset is not in the list.
    FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), DataSet), FDataSets.end());
}

void TDataSetsContainer::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The master may be destroyed first; without this the next event would be passed to a dead
    // object.
    if (AComponent == FMasterContainer)
        FMasterContainer = nullptr;
    // Every component of the owner is announced here, most of them no dataset: look it up, never cast it.
    const auto it = std::find(FDataSets.begin(), FDataSets.end(), AComponent);
    if (it != FDataSets.end())
        RemoveDataSet(*it);
}
