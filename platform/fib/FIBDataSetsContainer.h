#pragma once
// TDataSetsContainer: one place that hears the events of every pack dataset attached to it (its Container), for
// handling common to many datasets; a container can pass what it hears on to a master container.
#include "platform/classes/Classes.h"
#include "platform/db/DBVariant.h"
#include "platform/db/DataSet.h"

#include <vector>

QV_ENUM(TKindDataSetEvent, deBeforeOpen, deAfterOpen, deBeforeClose, deAfterClose, deBeforeInsert, deAfterInsert,
        deBeforeEdit, deAfterEdit, deBeforePost, deAfterPost, deBeforeCancel, deAfterCancel, deBeforeDelete,
        deAfterDelete, deBeforeScroll, deAfterScroll, deOnNewRecord, deOnCalcFields, deBeforeRefresh,
        deAfterRefresh)
QV_ENUM(TKindDataSetError, deOnEditError, deOnDeleteError, deOnPostError)

QV_EVENT(TOnDataSetEvent, void(TObject *, TKindDataSetEvent, TDataSet *),
         "procedure(Sender: TObject; Event: TKindDataSetEvent; DataSet: TDataSet)")
QV_EVENT(TOnDataSetError, void(TObject *, TKindDataSetError, TDataSet *, EDatabaseError *, TDataAction &),
         "procedure(Sender: TObject; Event: TKindDataSetError; DataSet: TDataSet; E: EDatabaseError; "
         "var Action: TDataAction)")
QV_EVENT(TUserEvent, void(TObject *, TDataSet *, const QString &, QString &),
         "procedure(Sender: TObject; Receiver: TDataSet; const EventName: string; var Info: string)")
// Orders two values of Field when a dataset sorts its rows (<0, 0, >0).
QV_EVENT(TOnCompareFieldValues, Integer(TDataSet *, TField *, const Variant &, const Variant &),
         "function(DataSet: TDataSet; Field: TField; const S1, S2: Variant): Integer")

class TDataSetsContainer : public TComponent {
    QV_OBJECT(TDataSetsContainer, TComponent)
public:
    explicit TDataSetsContainer(TComponent *AOwner = nullptr);
    ~TDataSetsContainer() override;

    // Off: the container passes nothing to its handlers (nor to its master).
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    TDataSetsContainer *MasterContainer() const { return FMasterContainer; }
    // Raises when the chain of masters would come back to this container.
    void SetMasterContainer(TDataSetsContainer *v);

    Integer DataSetCount() const { return Integer(FDataSets.size()); }
    TDataSet *DataSets(Integer i) const { return FDataSets[size_t(i)]; }

    // What the attached datasets call.
    void DataSetEvent(TDataSet *DataSet, TKindDataSetEvent Kind);
    void DataSetError(TDataSet *DataSet, TKindDataSetError Kind, EDatabaseError *E, TDataAction &Action);
    // True with Result set when a handler (here or in a master) orders the two values.
    bool CompareFieldValues(TDataSet *DataSet, TField *Field, const Variant &S1, const Variant &S2,
                            Integer &Result);
    // Tells OnUserEvent once for each attached dataset, in the order they were attached; Info goes from one call to
    // the next.
    void NotifyDataSets(TObject *Sender, const QString &EventName, QString &Info);

    void AddDataSet(TDataSet *DataSet);
    void RemoveDataSet(TDataSet *DataSet);

    TOnDataSetEvent OnDataSetEvent;
    TOnDataSetError OnDataSetError;
    TUserEvent OnUserEvent;
    TOnCompareFieldValues OnCompareFieldValues;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    bool FActive = true;
    TDataSetsContainer *FMasterContainer = nullptr;
    std::vector<TDataSet *> FDataSets;
};
