/*
 * Carries events from a dataset to the controls that show it, and edits back the other way. A
 * dataset notifies its TDataSource, which passes events on to its links; each link keeps a window
 * of rows over the dataset's buffer, and TFieldDataLink narrows this to one field. State changes
 * travel apart from data events: NotifyState compares and stores the new state, then the links
 * derive their active and editing flags from it. Data events are dropped while a source or link is
 * inactive, so the state must be passed on first.
 */
#include "platform/db/DataLinks.h"

#include "platform/db/DataSet.h"

#include <algorithm>

QV_UNIT(DB)

// ---------------------------------------------------------------- TDataSource

QV_PUBLISHED(TDataSource) {
    P.Bool("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit, true);
    P.Object("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
    P.Bool("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled, true);
    P.Event("OnStateChange", &TDataSource::OnStateChange);
    P.Event("OnDataChange", &TDataSource::OnDataChange);
    P.Event("OnUpdateData", &TDataSource::OnUpdateData);
}

TDataSource::TDataSource(TComponent *AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    // Links outlive their data source in many orders of destruction; let them go quietly.
    std::vector<TDataLink *> links = FDataLinks;
    // Walks a copy, because SetDataSource(nullptr) makes the link remove itself from FDataLinks
    // during the loop.
    for (TDataLink *l : links)
        l->SetDataSource(nullptr);
    if (FDataSet)
        FDataSet->RemoveDataSource(this);
}

void TDataSource::SetDataSet(TDataSet *Value) {
    if (Value == FDataSet)
        return;
    // The old dataset is let go completely before the new one is attached, so the source is never
    // registered with both.
    if (FDataSet) {
        FDataSet->RemoveFreeNotification(this);
        FDataSet->RemoveDataSource(this);
    }
    FDataSet = Value;
    if (FDataSet) {
        FDataSet->FreeNotification(this);
        FDataSet->AddDataSource(this);
    }
    NotifyState();
}

void TDataSource::DataSetDestroyed(TDataSet *ds) {
    if (FDataSet != ds)
        return;
    ds->RemoveFreeNotification(this);
    // Cleared before NotifyState, which then resolves to dsInactive without asking the dying
    // dataset for its state.
    FDataSet = nullptr;
    NotifyState();
}

void TDataSource::SetEnabled(bool Value) {
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    NotifyState();
}

void TDataSource::Edit() {
    // FState is dsBrowse only when NotifyState read it from an attached, enabled dataset. In any
    // other state, or with AutoEdit off, the request is ignored.
    if (FAutoEdit && FState == dsBrowse)
        FDataSet->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet *ds) const { return FDataSet == ds; }

void TDataSource::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataSet)
        SetDataSet(nullptr);
}

void TDataSource::AddDataLink(TDataLink *l) {
    FDataLinks.push_back(l);
    if (FDataSet)
        FDataSet->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink *l) {
    FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), l), FDataLinks.end());
    if (FDataSet)
        FDataSet->UpdateBufferCount();
}

void TDataSource::NotifyState() {
    // A disabled source reports dsInactive even when its dataset is open, so to the links
    // disabling looks like closing.
    const TDataSetState s = (FDataSet && FEnabled) ? FDataSet->State() : dsInactive;
    if (s == FState)
        return;
    const TDataSetState prior = FState;
    // Stored before the links are told, because their UpdateState asks this source for its state.
    FState = s;
    NotifyDataLinks(deUpdateState, 0);
    if (!(ComponentState().Contains(csDestroying))) {
        OnStateChange(this);
        // Leaving the inactive state means there is data to show for the first time, so handlers
        // also get a data change with no particular field.
        if (prior == dsInactive)
            OnDataChange(this, nullptr);
    }
}

void TDataSource::NotifyDataLinks(TDataEvent Event, intptr_t Info) {
    // Non-visual links (master-detail, lookups) first, so that controls see the final state.
    std::vector<TDataLink *> links = FDataLinks;
    for (TDataLink *l : links)
        if (!l->VisualControl() && std::find(FDataLinks.begin(), FDataLinks.end(), l) != FDataLinks.end())
            l->DataEvent(Event, Info);
    for (TDataLink *l : links)
        if (l->VisualControl() && std::find(FDataLinks.begin(), FDataLinks.end(), l) != FDataLinks.end())
            l->DataEvent(Event, Info);
}

void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
    // Handled ahead of the inactive test; otherwise a source that was inactive could never become
    // active again.
    if (Event == deUpdateState) {
        NotifyState();
        return;
    }
    if (FState == dsInactive)
        return;
    NotifyDataLinks(Event, Info);
    switch (Event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        // Info is a field pointer for these two events alone. For scrolls and the like it is a row
        // shift, so handlers get nullptr instead.
        OnDataChange(this, Event == deFieldChange || Event == deRecordChange ? reinterpret_cast<TField *>(Info)
                                                                             : nullptr);
        break;
    case deUpdateRecord:
        OnUpdateData(this);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- TDataLink

QV_CLASS_IMPL(TDataLink)

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
    if (FDataSource)
        FDataSource->RemoveDataLink(this);
}

TDataSet *TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetDataSource(TDataSource *Value) {
    if (Value == FDataSource)
        return;
    // Raised before anything is changed, so the link keeps its present source.
    if (FDataSourceFixed)
        DatabaseError(QStringLiteral("Operation not allowed in a DBCtrlGrid"));
    if (FDataSource) {
        FDataSource->RemoveDataLink(this);
        FDataSource = nullptr;
        // With no source this turns the link inactive, so ActiveChanged runs for the old source
        // before the new one is attached.
        UpdateState();
    }
    FDataSource = Value;
    if (FDataSource) {
        // Registers first, so the dataset has been asked to adjust its buffer before UpdateState
        // places the link's window in it.
        FDataSource->AddDataLink(this);
        UpdateState();
    }
}

void TDataLink::SetReadOnly(bool Value) {
    if (FReadOnly == Value)
        return;
    FReadOnly = Value;
    UpdateState();
}

Integer TDataLink::ActiveRecord() const {
    // An active link has a source, which is why FDataSource is not tested. The result is relative
    // to the link's window: buffer row 7 with FFirstRecord 4 gives 3.
    if (!FActive || FDataSource->State() == dsSetKey)
        return 0;
    return FDataSource->DataSet()->ActiveRecord() - FFirstRecord;
}

void TDataLink::SetActiveRecord(Integer Value) {
    if (FActive && FDataSource->State() != dsSetKey)
        FDataSource->DataSet()->SetActiveRecordIndex(Value + FFirstRecord);
}

void TDataLink::SetBufferCount(Integer Value) {
    if (Value < 1)
        Value = 1;
    if (FBufferCount == Value)
        return;
    FBufferCount = Value;
    if (FActive) {
        // Fits the window to the new size, lets the dataset adjust its buffer, then fits it again,
        // since UpdateRange depends on the dataset's counts.
        UpdateRange();
        DataSet()->UpdateBufferCount();
        UpdateRange();
    }
}

// Moves FFirstRecord so that the active record lies inside the window. With 10 buffers, a window
// of 4 and active record 7, min is 4 and max is 6, so a start of 0 becomes 4. If 7 records are
// loaded, the active one is 5 and the start is 5, only 2 rows would be filled, so the start goes
// back to 3.
void TDataLink::UpdateRange() {
    TDataSet *ds = DataSet();
    Integer min = ds->ActiveRecord() - FBufferCount + 1;
    if (min < 0)
        min = 0;
    Integer max = ds->BufferCount() - FBufferCount;
    if (max < 0)
        max = 0;
    if (max > ds->ActiveRecord())
        max = ds->ActiveRecord();
    if (FFirstRecord < min)
        FFirstRecord = min;
    if (FFirstRecord > max)
        FFirstRecord = max;
    // Show as many records as the window holds: pull the start back when the end is not filled.
    if (FFirstRecord != 0 && ds->WindowRecordCount() - FFirstRecord < FBufferCount)
        FFirstRecord = std::max<Integer>(std::max<Integer>(0, ds->WindowRecordCount() - FBufferCount), min);
}

Integer TDataLink::RecordCount() const {
    if (!FActive)
        return 0;
    // Counts the filled rows of the window: 10 records with a start of 8 and a window of 4 give 2.
    Integer n = DataSet()->WindowRecordCount() - FFirstRecord;
    if (n > FBufferCount)
        n = FBufferCount;
    if (n < 0)
        n = 0;
    return n;
}

bool TDataLink::Bof() const { return FActive && DataSet()->Bof(); }
bool TDataLink::Eof() const { return FActive && DataSet()->Eof(); }

bool TDataLink::Edit() {
    // The request may be refused, so the result is the editing flag, which the state notification
    // has updated if the dataset did enter an edit state.
    if (!FReadOnly && FDataSource)
        FDataSource->Edit();
    return FEditing;
}

Integer TDataLink::MoveBy(Integer Distance) { return FActive ? DataSet()->MoveBy(Distance) : 0; }

void TDataLink::UpdateRecord() {
    // While this is set, DataEvent does not pass on field changes, so a control writing its value
    // is not reloaded halfway through. The flag is also cleared when UpdateData throws; otherwise
    // the link would stay deaf to later changes.
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

bool TDataLink::ExecuteAction(TObject *) { return false; }
bool TDataLink::UpdateAction(TObject *) { return false; }

void TDataLink::SetActive(bool Value) {
    if (FActive == Value)
        return;
    FActive = Value;
    // The window is placed before ActiveChanged, so overrides can already rely on the row
    // positions.
    if (Value)
        UpdateRange();
    else
        FFirstRecord = 0;
    ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
    if (FEditing == Value)
        return;
    FEditing = Value;
    EditingChanged();
}

void TDataLink::UpdateState() {
    // Active is settled before editing, so on opening a field link has found its field by the time
    // SetEditing reports a change.
    SetActive(FDataSource && FDataSource->State() != dsInactive);
    const TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
    SetEditing((s == dsEdit || s == dsInsert || s == dsSetKey) && !FReadOnly);
}

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
    if (Event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!FActive)
        return;
    switch (Event) {
    case deFieldChange:
    case deRecordChange:
        if (!FUpdating)
            RecordChanged(reinterpret_cast<TField *>(Info));
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
        Integer count = 0;
        if (FDataSource->State() != dsSetKey) {
            const Integer active = DataSet()->ActiveRecord();
            // Info shifts the window along with the buffer, then count moves it just far enough to
            // hold the active record. With a start of 0, a window of 4, active record 4 and no
            // shift, the last row is 3, so count is 1 and the start becomes 1. DataSetScrolled
            // receives that count.
            const Integer first = FFirstRecord + static_cast<Integer>(Info);
            const Integer last = first + FBufferCount - 1;
            if (active > last)
                count = active - last;
            else if (active < first)
                count = active - first;
            FFirstRecord = first + count;
        }
        if (Event == deDataSetChange)
            DataSetChanged();
        else if (Event == deDataSetScroll)
            DataSetScrolled(count);
        else
            LayoutChanged();
        break;
    }
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(reinterpret_cast<TField **>(Info));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- TFieldDataLink

QV_CLASS_IMPL(TFieldDataLink)

void TFieldDataLink::SetFieldName(const QString &Value) {
    if (FFieldName == Value)
        return;
    FFieldName = Value;
    UpdateField();
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

bool TFieldDataLink::Edit() {
    // A link that cannot modify its field makes no request and just reports the present editing
    // state.
    if (CanModify())
        TDataLink::Edit();
    return Editing();
}

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::SetField(TField *Value) {
    if (FField == Value)
        return;
    FField = Value;
    // Both run for a null field too, so a control that loses its field can lock itself and clear
    // its display.
    EditingChanged();
    RecordChanged(nullptr);
}

void TFieldDataLink::UpdateField() {
    // With no name or no active dataset the field is dropped, so no pointer to a field of a closed
    // dataset is kept.
    if (Active() && !FFieldName.isEmpty()) {
        // The field must exist when a control names it.
        SetField(DataSet()->FieldByName(FFieldName));
    } else {
        SetField(nullptr);
    }
}

void TFieldDataLink::ActiveChanged() {
    UpdateField();
    OnActiveChange(this);
}

void TFieldDataLink::EditingChanged() { OnEditingChange(this); }

void TFieldDataLink::FocusControl(TField **Field) {
    if (Field && *Field && *Field == FField) {
        *Field = nullptr;
        // The control takes the focus when it can; the window layer handles that through the field's control.
    }
}

// The field is looked up again by name, since the object held so far may no longer be the right
// one.
void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField *Field) {
    // A null Field stands for the whole record; a change to another field is ignored. FModified is
    // cleared after the handler, so the display now counts as matching the field and a pending
    // edit is discarded.
    if (Field == nullptr || Field == FField) {
        OnDataChange(this);
        FModified = false;
    }
}

void TFieldDataLink::UpdateData() {
    // An untouched control writes nothing back. If the handler throws, FModified stays true, so
    // the edit is still pending for the next attempt.
    if (FModified) {
        if (FField)
            OnUpdateData(this);
        FModified = false;
    }
}
