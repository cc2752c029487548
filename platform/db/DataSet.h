#pragma once
// TDataSet: states, the buffered-record window its links share, navigation, editing, bookmarks, fields.
#include "platform/classes/Classes.h"
#include "platform/db/DBErrors.h"
#include "platform/db/DBTypes.h"
#include "platform/db/Fields.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <vector>

class TDataSource;
class TDataLink;
class TStream;
class TFilterExpr;

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// One column as the dataset's source describes it.
class TFieldDef {
public:
    TFieldDef(const QString &name, TFieldType type, Integer size = 0, bool required = false)
        : FName(name), FDataType(type), FSize(size), FRequired(required) {}
    const QString &Name() const { return FName; }
    TFieldType DataType() const { return FDataType; }
    Integer Size() const { return FSize; }
    bool Required() const { return FRequired; }
    Integer Precision() const { return FPrecision; }
    void SetPrecision(Integer v) { FPrecision = v; }
    Integer FieldNo() const { return FFieldNo; }
    // Children of an object (ADT, array) definition.
    std::vector<TFieldDef> &ChildDefs() { return FChildren; }
    const std::vector<TFieldDef> &ChildDefs() const { return FChildren; }

private:
    friend class TFieldDefs;
    QString FName;
    TFieldType FDataType;
    Integer FSize;
    bool FRequired;
    Integer FPrecision = 0;
    Integer FFieldNo = 0;
    std::vector<TFieldDef> FChildren;
};

class TFieldDefs {
public:
    Integer Count() const { return Integer(FDefs.size()); }
    TFieldDef &Items(Integer i) { return FDefs[size_t(i)]; }
    const TFieldDef &Items(Integer i) const { return FDefs[size_t(i)]; }
    TFieldDef &Add(const QString &name, TFieldType type, Integer size = 0, bool required = false);
    void Clear() { FDefs.clear(); }
    // Case-insensitive; -1 when absent.
    Integer IndexOf(const QString &name) const;
    const TFieldDef *Find(const QString &name) const;
    bool Updated() const { return FUpdated; }
    void SetUpdated(bool v) { FUpdated = v; }

private:
    std::vector<TFieldDef> FDefs;
    bool FUpdated = false;
};

// The dataset's fields in display order (not owning: a field belongs to its owner component).
class TFields {
public:
    Integer Count() const { return Integer(FList.size()); }
    TField *Fields(Integer i) const { return FList[size_t(i)]; }
    TField *operator[](Integer i) const { return Fields(i); }
    TField *FindField(const QString &name) const;
    // Raises "Field '%s' not found" with the dataset's name.
    TField *FieldByName(const QString &name) const;
    TField *FieldByNumber(Integer fieldNo) const;
    Integer IndexOf(const TField *f) const;
    void GetFieldNames(QStringList &list) const;

private:
    friend class TDataSet;
    std::vector<TField *> FList;
    TDataSet *FDataSet = nullptr;
};

// One record of the window: values by slot, its bookmark and where it stands.
struct TRecBuf {
    std::vector<TFieldValue> Values;
    TBookmark Bookmark;
    TBookmarkFlag Flag = bfCurrent;
};

class TDataSet;
QV_EVENT(TDataSetNotifyEvent, void(TDataSet *), "procedure(DataSet: TDataSet)")
QV_EVENT(TDataSetErrorEvent, void(TDataSet *, EDatabaseError *, TDataAction &),
         "procedure(DataSet: TDataSet; E: EDatabaseError; var Action: TDataAction)")
QV_EVENT(TFilterRecordEvent, void(TDataSet *, bool &), "procedure(DataSet: TDataSet; var Accept: Boolean)")

class TDataSet : public TComponent {
    QV_OBJECT(TDataSet, TComponent)
public:
    explicit TDataSet(TComponent *AOwner = nullptr);
    ~TDataSet() override;
    void BeforeDestruction() override;

    // Opening and closing.
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    bool Active() const { return FState != dsInactive && FState != dsOpening; }
    void SetActive(bool Value);
    TDataSetState State() const { return FState; }

    // Navigation.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves the cursor; returns the distance actually moved.
    Integer MoveBy(Integer Distance);
    bool Bof() const { return FBOF; }
    bool Eof() const { return FEOF; }
    virtual Integer RecNo() const { return -1; }
    virtual void SetRecNo(Integer) {}
    virtual Integer RecordCount() const { return -1; }
    virtual bool IsSequenced() const { return true; }
    bool IsUnidirectional() const { return FUnidirectional; }
    bool IsEmpty() const { return Active() && FRecordCount == 0 && FState != dsInsert; }
    void Refresh();
    void Resync(TResyncMode Mode);

    // Editing.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    void UpdateRecord();
    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }
    virtual bool CanModify() const { return !FReadOnly; }
    void InsertRecord(const QVariantList &values);
    void AppendRecord(const QVariantList &values);
    void ClearFields();

    // Bookmarks.
    TBookmark Bookmark() const;
    void SetBookmark(const TBookmark &Value) { GotoBookmark(Value); }
    TBookmark GetBookmark() const { return Bookmark(); }
    void GotoBookmark(const TBookmark &Value);
    void FreeBookmark(TBookmark &Value) { Value.clear(); }
    virtual bool BookmarkValid(const TBookmark &Value) const;
    // <0, 0, >0; an empty bookmark sorts first.
    virtual Integer CompareBookmarks(const TBookmark &A, const TBookmark &B) const;

    // Controls.
    virtual void DisableControls();
    virtual void EnableControls();
    bool ControlsDisabled() const { return FDisableCount != 0; }

    // Fields.
    TFields &Fields() { return FFields; }
    const TFields &Fields() const { return FFields; }
    // The flat list including children of object fields (same as Fields without object fields).
    const std::vector<TField *> &FieldList() const { return FFlatList; }
    TFieldDefs &FieldDefs() { return FFieldDefs; }
    TField *FindField(const QString &Name) const { return FFields.FindField(Name); }
    TField *FieldByName(const QString &Name) const { return FFields.FieldByName(Name); }
    Integer FieldCount() const { return FFields.Count(); }
    // Values of several fields ("A;B"): one value, or a list for several.
    QVariant FieldValues(const QString &FieldNames) const;
    void SetFieldValues(const QString &FieldNames, const QVariant &Value);
    void GetFieldNames(QStringList &List) const { FFields.GetFieldNames(List); }
    bool DefaultFields() const { return FDefaultFields; }
    bool ObjectView() const { return FObjectView; }
    void SetObjectView(bool v) { FObjectView = v; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }

    // A stream over a blob or memo field of the active record. Reading gives the field's bytes (a memo in code page
    // 1251); what is written goes into the field at once (the dataset must be editing). The caller owns it.
    std::unique_ptr<TStream> CreateBlobStream(TField *Field, TBlobStreamMode Mode);

    // Searching.
    virtual bool Locate(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options);
    virtual QVariant Lookup(const QString &KeyFields, const QVariant &KeyValues, const QString &ResultFields);

    // Filtering: the Filter expression and OnFilterRecord both decide while Filtered is on. A new text or new
    // options that do not compile raise and leave the dataset as it was.
    const QString &Filter() const { return FFilter; }
    void SetFilter(const QString &v);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool v);
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    void SetFilterOptions(TFilterOptions v);
    // Move to the first, next, last or prior record that passes the filter, whether Filtered is on or not; Found
    // tells whether the last of them found one (when not, the cursor stays).
    bool FindFirst() { return FindRecord(true, true); }
    bool FindNext() { return FindRecord(false, true); }
    bool FindLast() { return FindRecord(true, false); }
    bool FindPrior() { return FindRecord(false, false); }
    virtual bool FindRecord(bool Restart, bool GoForward);
    bool Found() const { return FFound; }

    // The window shared by links.
    Integer BufferCount() const { return FBufferCount; }
    Integer ActiveRecord() const { return FActiveRecord; }
    Integer WindowRecordCount() const { return FRecordCount; }
    // Raw value of a field in the active buffer (or the buffer a calculation or filter works on).
    TFieldValue GetFieldValue(const TField *Field) const;
    void SetFieldValue(TField *Field, const TFieldValue &Value);
    TFieldValue GetOldFieldValue(const TField *Field) const;

    // Notifies every data source and link.
    void DataEvent(TDataEvent Event, intptr_t Info);
    void CheckActive() const;
    void CheckInactive() const;
    void CheckBiDirectional() const;
    QString NameForErrors() const { return Name(); }

    // Events.
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, BeforeEdit,
        AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll,
        AfterScroll, BeforeRefresh, AfterRefresh, OnNewRecord, OnCalcFields;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;
    TFilterRecordEvent OnFilterRecord;

    // For TDataSource and TDataLink.
    void AddDataSource(TDataSource *ds);
    void RemoveDataSource(TDataSource *ds);
    void UpdateBufferCount();
    void SetActiveRecordIndex(Integer v) { FActiveRecord = v; }
    const std::vector<TDataSource *> &DataSources() const { return FDataSources; }
    // For fields.
    void AddField(TField *f);
    void RemoveField(TField *f);
    void MoveField(TField *f, Integer newIndex);
    void FieldLayoutChanged(bool layoutAffected);

protected:
    // What a concrete dataset provides.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool IsCursorOpen() const = 0;
    virtual void InternalInitFieldDefs() = 0;
    // Fills Buffer.Values[0 .. FieldDefs.Count-1], its bookmark; moves the cursor.
    virtual TGetResult GetRecord(TRecBuf &Buffer, TGetMode GetMode, bool DoCheck) = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual void InternalSetToRecord(const TRecBuf &Buffer) = 0;
    virtual void InternalGotoBookmark(const TBookmark &Bookmark) = 0;
    virtual void InternalInitRecord(TRecBuf &Buffer);
    virtual void InternalInsert() {}
    virtual void InternalEdit() {}
    virtual void InternalCancel() {}
    // Stores the active buffer (state dsEdit or dsInsert); Append true when it was appended at the end.
    virtual void InternalPost() = 0;
    virtual void InternalDelete() = 0;
    virtual void InternalRefresh() {}
    virtual void InternalHandleException() { throw; }
    virtual void DoOnNewRecord() { Fire(&TDataSet::OnNewRecord); }
    // Every dataset event and error event passes here, so a dataset can pass it on as well.
    virtual void Fire(TDataSetNotifyEvent TDataSet::*Event) { (this->*Event)(this); }
    virtual void FireError(TDataSetErrorEvent TDataSet::*Event, EDatabaseError *E, TDataAction &Action) {
        (this->*Event)(this, E, Action);
    }
    // The field class made for a definition when the dataset has no persistent fields.
    virtual TClass FieldClassFor(TFieldType t) const { return DefaultFieldClass(t); }
    // Called once fields exist, before the first fetch.
    virtual void OpenCursorComplete() {}

    // GetRecord over records 0 .. Count-1 held in an index cursor (-1 before the first, Count after the last):
    // moves Cursor as Mode says, skipping the records Accept(index) refuses.
    template <class F> static TGetResult StepCursor(Integer &Cursor, Integer Count, TGetMode Mode, F &&Accept) {
        switch (Mode) {
        case gmCurrent:
            return Cursor >= 0 && Cursor < Count && Accept(Cursor) ? grOK : grError;
        case gmNext:
            for (;;) {
                if (Cursor < Count)
                    ++Cursor;
                if (Cursor >= Count) {
                    Cursor = Count;
                    return grEOF;
                }
                if (Accept(Cursor))
                    return grOK;
            }
        case gmPrior:
            for (;;) {
                if (Cursor >= 0)
                    --Cursor;
                if (Cursor < 0) {
                    Cursor = -1;
                    return grBOF;
                }
                if (Accept(Cursor))
                    return grOK;
            }
        }
        return grError;
    }
    void SetUnidirectional(bool v) { FUnidirectional = v; }
    void SetState(TDataSetState Value);
    TRecBuf *ActiveBuffer() const;
    // Accepts the record in Buffer against OnFilterRecord when filtered.
    bool FilterAccepts(TRecBuf &Buffer);
    // Lookup and calculated values of a fetched buffer.
    void GetCalcFields(TRecBuf &Buffer);
    bool HasCalcFields() const { return FCalcFieldCount > 0; }
    Integer SlotCount() const { return FSlotCount; }
    void CursorPosChanged() { FCurrentRecord = -1; }
    void UpdateCursorPos();
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void Loaded() override;

public:
    // The persistent fields that Root owns are streamed as the dataset's children.
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void SetChildOrder(TComponent *Child, Integer Order) override;

private:
    void OpenCursor();
    void CloseCursor();
    void CreateFields();
    void DestroyDefaultFields();
    void BindFields(bool binding);
    void SetBufferCount(Integer Value);
    void ClearBuffers();
    void ActivateBuffers();
    bool GetNextRecord();
    bool GetPriorRecord();
    Integer GetNextRecords();
    Integer GetPriorRecords();
    void SetCurrentRecord(Integer Index);
    void MoveBuffer(Integer CurIndex, Integer NewIndex);
    TGetResult FetchRecord(TRecBuf &Buffer, TGetMode Mode, bool DoCheck);
    void BeginInsertAppend();
    void EndInsertAppend();
    void CheckRequiredFields();
    void CheckOperation(void (TDataSet::*Op)(), TDataSetErrorEvent TDataSet::*ErrorEvent);
    bool MatchesKeys(const std::vector<TField *> &fields, const QVariantList &values, TLocateOptions options) const;
    std::vector<TField *> FieldsOf(const QString &names) const;

    TDataSetState FState = dsInactive;
    bool FBOF = true, FEOF = true, FModified = false, FUnidirectional = false, FReadOnly = false;
    bool FDefaultFields = false, FObjectView = false, FFiltered = false, FActiveOnLoad = false;
    QString FFilter;
    Integer FBufferCount = 0, FRecordCount = 0, FActiveRecord = 0, FCurrentRecord = -1;
    std::vector<std::unique_ptr<TRecBuf>> FBuffers;
    TRecBuf *FCalcBuffer = nullptr;
    TRecBuf *FFilterBuffer = nullptr;
    TRecBuf FOldBuffer;
    Integer FDisableCount = 0;
    TDataSetState FDisableState = dsInactive;
    TDataEvent FEnableEvent = deDataSetChange;
    TFields FFields;
    std::vector<TField *> FFlatList;
    TFieldDefs FFieldDefs;
    std::vector<TDataSource *> FDataSources;
    std::vector<TDataLink *> FLinks; // every link, for buffer ranges
    Integer FSlotCount = 0, FCalcFieldCount = 0;
    bool FInCalc = false;
    TFilterOptions FFilterOptions;
    std::unique_ptr<TFilterExpr> FFilterExpr;
    bool FFinding = false, FFound = false;
    void ApplyFilterChange(const QString &text, TFilterOptions options, bool filtered);
};

// The dataset's error text with the dataset's name in front.
[[noreturn]] void DataSetError(const TDataSet *DataSet, const QString &Message);
