#pragma once
// TDataSource and the links that data-aware controls use to follow a dataset.
#include "platform/classes/Classes.h"
#include "platform/db/DBTypes.h"

#include <vector>

class TDataSet;
class TDataLink;
class TField;

QV_EVENT(TDataChangeEvent, void(TObject *, TField *), "procedure(Sender: TObject; Field: TField)")

class TDataSource : public TComponent {
    QV_OBJECT(TDataSource, TComponent)
public:
    explicit TDataSource(TComponent *AOwner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *Value);
    TDataSetState State() const { return FState; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool Value) { FAutoEdit = Value; }
    // Puts the dataset into edit state when AutoEdit allows and it is browsing.
    void Edit();
    bool IsLinkedTo(TDataSet *ds) const;

    TNotifyEvent OnStateChange;
    TDataChangeEvent OnDataChange;
    TNotifyEvent OnUpdateData;

    // For the dataset and links.
    void DataEvent(TDataEvent Event, intptr_t Info);
    void AddDataLink(TDataLink *l);
    void RemoveDataLink(TDataLink *l);
    const std::vector<TDataLink *> &DataLinks() const { return FDataLinks; }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    // The dataset is being destroyed: forget it without calling back into it.
    void DataSetDestroyed(TDataSet *ds);
    void NotifyState();
    void NotifyDataLinks(TDataEvent Event, intptr_t Info);

    TDataSet *FDataSet = nullptr;
    TDataSetState FState = dsInactive;
    bool FEnabled = true, FAutoEdit = true;
    std::vector<TDataLink *> FDataLinks;
};

// The base of every link. A link asks for BufferCount records; its window is the records
// [FirstRecord, FirstRecord + BufferCount) of the dataset's buffers, ActiveRecord relative to it.
class TDataLink : public TPersistent {
    QV_OBJECT(TDataLink, TPersistent)
public:
    TDataLink();
    ~TDataLink() override;

    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *Value);
    TDataSet *DataSet() const;
    bool Active() const { return FActive; }
    bool Editing() const { return FEditing; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool VisualControl() const { return FVisualControl; }
    void SetVisualControl(bool v) { FVisualControl = v; }
    Integer ActiveRecord() const;
    void SetActiveRecord(Integer Value);
    Integer BufferCount() const { return FBufferCount; }
    void SetBufferCount(Integer Value);
    // Records of the link's window that hold data.
    Integer RecordCount() const;
    bool Bof() const;
    bool Eof() const;
    bool Edit();
    Integer MoveBy(Integer Distance);
    void UpdateRecord();
    bool DataSourceFixed() const { return FDataSourceFixed; }
    void SetDataSourceFixed(bool v) { FDataSourceFixed = v; }
    virtual bool ExecuteAction(TObject *Action);
    virtual bool UpdateAction(TObject *Action);

    // For the data source.
    void DataEvent(TDataEvent Event, intptr_t Info);
    Integer FirstRecord() const { return FFirstRecord; }
    void ShiftFirstRecord(Integer Delta) { FFirstRecord += Delta; }
    void UpdateRange();

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(Integer /*Distance*/) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField ** /*Field*/) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField * /*Field*/) {}
    virtual void UpdateData() {}

private:
    void SetActive(bool Value);
    void UpdateState();
    void SetEditing(bool Value);

    TDataSource *FDataSource = nullptr;
    Integer FFirstRecord = 0, FBufferCount = 1;
    bool FActive = false, FEditing = false, FReadOnly = false, FVisualControl = false, FUpdating = false;
    bool FDataSourceFixed = false;
};

// The link of a control that shows one field.
class TFieldDataLink : public TDataLink {
    QV_OBJECT(TFieldDataLink, TDataLink)
public:
    TFieldDataLink() = default;

    TObject *Control() const { return FControl; }
    void SetControl(TObject *v) { FControl = v; }
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Value);
    TField *Field() const { return FField; }
    bool CanModify() const;
    // Marks the control's text as changed (to be written back by UpdateRecord).
    void Modified() { FModified = true; }
    bool IsModified() const { return FModified; }
    // Drops the control's changes: the field's value shows again.
    void Reset();
    bool Edit();

    TNotifyEvent OnDataChange;
    TNotifyEvent OnEditingChange;
    TNotifyEvent OnUpdateData;
    TNotifyEvent OnActiveChange;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void FocusControl(TField **Field) override;
    void LayoutChanged() override;
    void RecordChanged(TField *Field) override;
    void UpdateData() override;

private:
    void UpdateField();
    void SetField(TField *Value);

    TObject *FControl = nullptr;
    QString FFieldName;
    TField *FField = nullptr;
    bool FModified = false;
};
