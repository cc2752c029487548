/*
 * Implements a dataset as a window of record buffers that slides over a cursor, which subclasses
 * supply through GetRecord and the Internal calls. FBuffers holds FBufferCount + 1 buffers: the
 * first FRecordCount are the visible records, and the one behind them is scratch space for the
 * next fetch. Navigation and editing change this window, then report through DataEvent to the data
 * sources and their links. Fields keep no values of their own here; they read and write slots of
 * whichever buffer ActiveBuffer picks for the current state. Code that uses the cursor directly
 * must first bring it to the active record with UpdateCursorPos.
 */
#include "platform/db/DataSet.h"
#include "platform/db/DBFilter.h"

#include "platform/db/DataLinks.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/Cp1251.h"

#include <algorithm>

QV_UNIT(DB)

namespace {
// Upper limit of the window. A link that asks for more records still gets a window of this size,
// because SetBufferCount clamps the request.
constexpr Integer kMaxBufferCount = 1024;

// Splits a semicolon list of field names, trimming each and dropping blanks: "A; ;B" gives A and
// B.
QStringList SplitNames(const QString &names) {
    QStringList out;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}
} // namespace

// DataSet may be null; the message then carries no dataset name.
void DataSetError(const TDataSet *DataSet, const QString &Message) {
    DatabaseError(Message, DataSet ? DataSet->Name() : QString());
}

namespace {

// Writes through to its field on every write.
class TBlobFieldStream : public TMemoryStream {
public:
    // The stream keeps a plain pointer to the field, so the field must outlive it.
    TBlobFieldStream(TField *field, const QByteArray &initial, bool writable)
        : TMemoryStream(initial), FField(field), FWritable(writable) {}
    Int64 Write(const void *Buffer, Int64 Count) override {
        if (!FWritable)
            throw EStreamError(QStringLiteral("Stream write error"));
        const Int64 n = TMemoryStream::Write(Buffer, Count);
        Store();
        return n;
    }
    // On a read-only stream this resizes just the memory copy; the field keeps its value.
    void SetSize(Int64 NewSize) override {
        TMemoryStream::SetSize(NewSize);
        if (FWritable)
            Store();
    }

private:
    // Replaces the whole field value with the stream's current content, so a series of small
    // writes sets the field once per write. Memo fields hold text, so their bytes are decoded from
    // code page 1251, mirroring the encoding in CreateBlobStream.
    void Store() {
        const QByteArray bytes = Bytes();
        if (FField->DataType() == ftMemo || FField->DataType() == ftFmtMemo)
            FField->SetAsString(Cp1251Decode(bytes));
        else if (auto *b = dynamic_cast<TBlobField *>(FField))
            b->SetAsBytes(bytes);
        else
            FField->SetValue(bytes);
    }
    TField *FField;
    bool FWritable;
};

} // namespace

// The caller owns the returned stream. Reading needs just an open dataset, while the writing modes
// need an edit or insert in progress, since every write lands in the active record. Except in
// bmWrite, the stream starts with a copy of the field's present value.
std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField *Field, TBlobStreamMode Mode) {
    CheckActive();
    if (Mode != bmRead && FState != dsEdit && FState != dsInsert)
        DataSetError(this, QString::fromUtf8(DBConsts::SNotEditing));
    QByteArray initial;
    if (Mode != bmWrite) {
        if (Field->DataType() == ftMemo || Field->DataType() == ftFmtMemo)
            initial = Cp1251Encode(Field->AsString());
        else if (auto *b = dynamic_cast<TBlobField *>(Field))
            initial = b->AsBytes();
        else
            initial = Field->Value().toByteArray();
    }
    auto s = std::make_unique<TBlobFieldStream>(Field, initial, Mode != bmRead);
    // A write-only stream replaces the value, so the field is emptied at once, even if the caller
    // then writes nothing.
    if (Mode == bmWrite)
        s->SetSize(0);
    return s;
}

// ---------------------------------------------------------------- TFieldDefs, TFields

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType type, Integer size, bool required) {
    FDefs.emplace_back(name, type, size, required);
    // Field numbers start at 1: the first definition gets 1. BindFields gives a bound field the
    // same number, its definition's index plus one.
    FDefs.back().FFieldNo = Integer(FDefs.size());
    return FDefs.back();
}

// Names are compared without regard to case, and the first match wins. Returns -1 when there is
// none.
Integer TFieldDefs::IndexOf(const QString &name) const {
    for (size_t i = 0; i < FDefs.size(); ++i)
        if (FDefs[i].Name().compare(name, Qt::CaseInsensitive) == 0)
            return Integer(i);
    return -1;
}

const TFieldDef *TFieldDefs::Find(const QString &name) const {
    const Integer i = IndexOf(name);
    return i < 0 ? nullptr : &FDefs[size_t(i)];
}

TField *TFields::FindField(const QString &name) const {
    // Plain names in this list take precedence over the full names tried below.
    for (TField *f : FList)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    // Object views reach children by their full name.
    if (FDataSet)
        for (TField *f : FDataSet->FieldList())
            if (f->FullName().compare(name, Qt::CaseInsensitive) == 0)
                return f;
    return nullptr;
}

TField *TFields::FieldByName(const QString &name) const {
    TField *f = FindField(name);
    if (!f)
        DatabaseErrorFmt(DBConsts::SFieldNotFound, {name}, FDataSet ? FDataSet->Name() : QString());
    return f;
}

// Calculated, lookup and unbound fields carry number 0, so 0 does not identify a field.
TField *TFields::FieldByNumber(Integer fieldNo) const {
    for (TField *f : FList)
        if (f->FieldNo() == fieldNo)
            return f;
    return nullptr;
}

Integer TFields::IndexOf(const TField *f) const {
    const auto it = std::find(FList.begin(), FList.end(), f);
    return it == FList.end() ? -1 : Integer(it - FList.begin());
}

void TFields::GetFieldNames(QStringList &list) const {
    list.clear();
    for (TField *f : FList)
        list << f->FieldName();
}

// ---------------------------------------------------------------- TDataSet

QV_PUBLISHED(TDataSet) {
    // While the component is loading, SetActive just remembers the wish to open and Loaded carries
    // it out. The filter and the events may therefore be read after Active and still be in place
    // when the dataset opens.
    P.Bool("Active", &TDataSet::Active, &TDataSet::SetActive, false);
    P.Bool("ObjectView", &TDataSet::ObjectView, &TDataSet::SetObjectView, false);
    P.Str("Filter", &TDataSet::Filter, &TDataSet::SetFilter);
    P.Bool("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered, false);
    P.Set("FilterOptions", &TDataSet::FilterOptions, &TDataSet::SetFilterOptions, TFilterOptions());
    P.Event("BeforeOpen", &TDataSet::BeforeOpen);
    P.Event("AfterOpen", &TDataSet::AfterOpen);
    P.Event("BeforeClose", &TDataSet::BeforeClose);
    P.Event("AfterClose", &TDataSet::AfterClose);
    P.Event("BeforeInsert", &TDataSet::BeforeInsert);
    P.Event("AfterInsert", &TDataSet::AfterInsert);
    P.Event("BeforeEdit", &TDataSet::BeforeEdit);
    P.Event("AfterEdit", &TDataSet::AfterEdit);
    P.Event("BeforePost", &TDataSet::BeforePost);
    P.Event("AfterPost", &TDataSet::AfterPost);
    P.Event("BeforeCancel", &TDataSet::BeforeCancel);
    P.Event("AfterCancel", &TDataSet::AfterCancel);
    P.Event("BeforeDelete", &TDataSet::BeforeDelete);
    P.Event("AfterDelete", &TDataSet::AfterDelete);
    P.Event("BeforeScroll", &TDataSet::BeforeScroll);
    P.Event("AfterScroll", &TDataSet::AfterScroll);
    P.Event("BeforeRefresh", &TDataSet::BeforeRefresh);
    P.Event("AfterRefresh", &TDataSet::AfterRefresh);
    P.Event("OnCalcFields", &TDataSet::OnCalcFields);
    P.Event("OnDeleteError", &TDataSet::OnDeleteError);
    P.Event("OnEditError", &TDataSet::OnEditError);
    P.Event("OnFilterRecord", &TDataSet::OnFilterRecord);
    P.Event("OnNewRecord", &TDataSet::OnNewRecord);
    P.Event("OnPostError", &TDataSet::OnPostError);
}

// The field list needs its dataset for the search by full name and for the name shown in error
// messages.
TDataSet::TDataSet(TComponent *AOwner) : TComponent(AOwner) { FFields.FDataSet = this; }

TDataSet::~TDataSet() {
    // The subclass is gone: the sources let go without asking the cursor anything (buffer counts no longer matter;
    // SetDataSet(nullptr) would call back into the destroyed parts).
    Destroying();
    // The list is moved into a local first, so that nothing a source does while letting go can
    // disturb the loop.
    std::vector<TDataSource *> sources;
    sources.swap(FDataSources);
    FLinks.clear();
    for (TDataSource *s : sources)
        s->DataSetDestroyed(this);
    // Persistent fields belong to their owner; they only forget this dataset.
    std::vector<TField *> fields = FFields.FList;
    FFields.FList.clear();
    for (TField *f : fields)
        if (f->DataSet() == this)
            f->DetachDataSet();
    // The flat list also holds children of object fields, which in an object view are not in the
    // main list. The owner test skips fields that have already let go.
    for (TField *f : FFlatList)
        if (f->DataSet() == this)
            f->DetachDataSet();
}

// FState is set directly instead of through SetState, so no event goes out to links during
// destruction. Errors from closing are swallowed, so the inherited teardown still runs.
void TDataSet::BeforeDestruction() {
    // The subclass's cursor must close while its overrides still exist.
    try {
        if (FState != dsInactive) {
            BindFields(false);
            CloseCursor();
            FState = dsInactive;
        }
    } catch (...) {
    }
    TComponent::BeforeDestruction();
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    if (FActiveOnLoad)
        SetActive(true);
}

void TDataSet::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
}

// Reports just the top-level fields that Root owns. Child fields are left to their parent.
void TDataSet::GetChildren(const TGetChildProc &Proc, TComponent *Root) {
    for (TField *f : FFields.FList)
        if (f->Owner() == Root && !f->ParentField())
            Proc(f);
}

void TDataSet::SetChildOrder(TComponent *Child, Integer Order) {
    if (auto *f = dynamic_cast<TField *>(Child))
        if (FFields.IndexOf(f) >= 0)
            f->SetIndex(Order);
}

void TDataSet::CheckActive() const {
    if (FState == dsInactive)
        DataSetError(this, QString::fromUtf8(DBConsts::SDataSetClosed));
}

void TDataSet::CheckInactive() const {
    if (Active())
        DataSetError(this, QString::fromUtf8(DBConsts::SDataSetOpen));
}

void TDataSet::CheckBiDirectional() const {
    if (FUnidirectional)
        DataSetError(this, QString::fromUtf8(DBConsts::SDataSetUnidirectional));
}

// Each real change of state clears FModified, so a new edit starts unmodified. Code that must
// switch state for a moment, such as FilterAccepts and GetCalcFields, assigns FState directly to
// avoid both this reset and the event.
void TDataSet::SetState(TDataSetState Value) {
    if (FState == Value)
        return;
    FState = Value;
    FModified = false;
    DataEvent(deUpdateState, 0);
}

// Opens or closes the dataset. During loading the value is just stored, since the fields and the
// filter may not have been read yet.
void TDataSet::SetActive(bool Value) {
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
        FActiveOnLoad = Value;
        return;
    }
    if (Value == Active())
        return;
    if (Value) {
        Fire(&TDataSet::BeforeOpen);
        try {
            OpenCursor();
        } catch (...) {
            // OpenCursor leaves the state at dsOpening when it fails. The state goes back to
            // inactive and the half-open cursor is closed; an error from that closing is dropped
            // so that the caller sees the one that made the open fail.
            SetState(dsInactive);
            try {
                CloseCursor();
            } catch (...) {
            }
            throw;
        }
        SetState(dsBrowse);
        Fire(&TDataSet::AfterOpen);
        Fire(&TDataSet::AfterScroll);
    } else {
        if (!ComponentState().Contains(csDestroying))
            Fire(&TDataSet::BeforeClose);
        // Links hear of the closing while the buffers and fields still exist; CloseCursor then
        // takes them away. This path does not post a pending edit itself.
        SetState(dsInactive);
        CloseCursor();
        if (!ComponentState().Contains(csDestroying))
            Fire(&TDataSet::AfterClose);
    }
}

// The order matters: the definitions come from the opened cursor, fields are made from the
// definitions, slots are given to the fields, and the filter is compiled against bound fields.
// Only then are buffers sized and records fetched. An exception at any step is cleaned up by
// SetActive.
void TDataSet::OpenCursor() {
    FState = dsOpening;
    InternalOpen();
    InternalInitFieldDefs();
    // Default fields are made only when there are no persistent ones, and the flag makes
    // CloseCursor destroy them again.
    FDefaultFields = FFields.Count() == 0;
    if (FDefaultFields)
        CreateFields();
    BindFields(true);
    // A filter that does not compile keeps the dataset closed.
    if (FFiltered && !FFilter.trimmed().isEmpty())
        FFilterExpr = std::make_unique<TFilterExpr>(this, FFilter, FFilterOptions);
    FBufferCount = 0;
    FBuffers.clear();
    // UpdateBufferCount returns early in some states, so the fallback below ensures a window of at
    // least one record.
    UpdateBufferCount();
    if (FBufferCount == 0)
        SetBufferCount(1);
    OpenCursorComplete();
    ClearBuffers();
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
    // Fetching the first record cleared both flags in ActivateBuffers. An opened dataset stands at
    // its beginning, and is at its end as well only when it has no records.
    FBOF = true;
    FEOF = FRecordCount == 0;
}

// Also used after a failed open, so it must cope with a cursor that got only part of the way. The
// compiled filter goes before the fields, because it may point at them.
void TDataSet::CloseCursor() {
    FBuffers.clear();
    FBufferCount = 0;
    ClearBuffers();
    FCalcBuffer = FFilterBuffer = nullptr;
    FFilterExpr.reset();
    InternalClose();
    BindFields(false);
    if (FDefaultFields)
        DestroyDefaultFields();
}

void TDataSet::CreateFields() {
    for (Integer i = 0; i < FFieldDefs.Count(); ++i) {
        const TFieldDef &def = FFieldDefs.Items(i);
        TClass cls = FieldClassFor(def.DataType());
        // A definition without a field class gets no field, but its slot stays reserved, because
        // BindFields numbers slots by definition.
        if (!cls)
            continue;
        TComponent *c = TComponent::NewComponent(cls, this);
        auto *f = static_cast<TField *>(c);
        f->SetFieldName(def.Name());
        if (def.Size() > 0)
            f->SetSize(def.Size());
        f->SetRequired(def.Required());
        f->SetDataSet(this);
        if (auto *obj = dynamic_cast<TObjectField *>(f)) {
            for (const TFieldDef &child : def.ChildDefs()) {
                TClass ccls = FieldClassFor(child.DataType());
                if (!ccls)
                    continue;
                auto *cf = static_cast<TField *>(TComponent::NewComponent(ccls, this));
                cf->SetFieldName(child.Name());
                if (child.Size() > 0)
                    cf->SetSize(child.Size());
                obj->AddField(cf);
                cf->AttachDataSet(this);
                // Without an object view the children stand in the field list beside their parent.
                if (!FObjectView)
                    FFields.FList.push_back(cf);
            }
        }
    }
}

// Empties both lists before freeing, so that a field that reports its removal finds nothing left
// here to change. Children are taken from their parent and freed first.
void TDataSet::DestroyDefaultFields() {
    // Children are freed with their parent, so only the top-level fields are walked.
    std::vector<TField *> fields;
    for (TField *f : FFields.FList)
        if (!f->ParentField())
            fields.push_back(f);
    FFields.FList.clear();
    FFlatList.clear();
    for (TField *f : fields) {
        if (auto *obj = dynamic_cast<TObjectField *>(f))
            while (obj->FieldCount() > 0) {
                TField *c = obj->Fields(0);
                obj->RemoveField(c);
                c->DetachDataSet();
                c->Free();
            }
        f->DetachDataSet();
        f->Free();
    }
    FDefaultFields = false;
}

// Rebuilds the flat field list and gives each field its index into TRecBuf::Values, or -1 when
// unbinding. A top-level data field uses the index of its definition; children and calculated
// fields take the slots behind. With definitions A, Obj, B, fields A, Obj, its children c1 and c2,
// B and a calculated X, the slots are 0, 1, 3, 4, 2, 5 and FSlotCount becomes 6.
void TDataSet::BindFields(bool binding) {
    FFlatList.clear();
    FSlotCount = FFieldDefs.Count();
    FCalcFieldCount = 0;
    // Children of object fields take the slots after the top-level definitions, in order.
    std::vector<std::pair<TField *, const TFieldDef *>> flat;
    for (TField *f : FFields.FList) {
        // Without an object view a child is in the main list as well as under its parent, so each
        // field is checked to keep it from getting two slots.
        if (std::find(FFlatList.begin(), FFlatList.end(), f) == FFlatList.end())
            FFlatList.push_back(f);
        if (auto *obj = dynamic_cast<TObjectField *>(f))
            for (Integer i = 0; i < obj->FieldCount(); ++i)
                if (std::find(FFlatList.begin(), FFlatList.end(), obj->Fields(i)) == FFlatList.end())
                    FFlatList.push_back(obj->Fields(i));
    }
    Integer nextSlot = FSlotCount;
    for (TField *f : FFlatList) {
        if (!binding) {
            f->SetSlot(-1);
            f->SetFieldNo(0);
            continue;
        }
        if (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc) {
            if (f->ParentField()) {
                f->SetSlot(nextSlot++);
                continue;
            }
            const Integer idx = FFieldDefs.IndexOf(f->FieldName());
            // A persistent field whose name the cursor does not know stops the open here.
            if (idx < 0)
                DatabaseErrorFmt(DBConsts::SFieldNotFound, {f->DisplayName()}, Name());
            f->SetFieldNo(idx + 1);
            f->SetSlot(idx);
            if (f->DataType() == ftUnknown)
                f->SetDataTypeForDef(FFieldDefs.Items(idx).DataType());
        } else {
            f->SetFieldNo(0);
            f->SetSlot(nextSlot++);
            // Counts the fields that are not stored. While it is zero, FetchRecord and DataEvent
            // skip GetCalcFields altogether.
            ++FCalcFieldCount;
        }
    }
    FSlotCount = nextSlot;
}

// Only lists the field; it gets no slot here, so its value reads as empty until BindFields runs.
// Adding a listed field again does not duplicate it, but the event still goes out.
void TDataSet::AddField(TField *f) {
    if (FFields.IndexOf(f) < 0)
        FFields.FList.push_back(f);
    DataEvent(deFieldListChange, 0);
}

void TDataSet::RemoveField(TField *f) {
    // The compiled filter may point at the field: it compiles again when next needed.
    FFilterExpr.reset();
    auto &l = FFields.FList;
    l.erase(std::remove(l.begin(), l.end(), f), l.end());
    FFlatList.erase(std::remove(FFlatList.begin(), FFlatList.end(), f), FFlatList.end());
    if (!ComponentState().Contains(csDestroying))
        DataEvent(deFieldListChange, 0);
}

// newIndex is clamped to the list and is the position after the move: moving A to 2 in A, B, C, D
// gives B, C, A, D. Slots are untouched, so the buffered values stay valid.
void TDataSet::MoveField(TField *f, Integer newIndex) {
    auto &l = FFields.FList;
    const Integer cur = FFields.IndexOf(f);
    if (cur < 0)
        return;
    if (newIndex < 0)
        newIndex = 0;
    if (newIndex >= Integer(l.size()))
        newIndex = Integer(l.size()) - 1;
    if (newIndex == cur)
        return;
    l.erase(l.begin() + cur);
    l.insert(l.begin() + newIndex, f);
    FieldLayoutChanged(true);
}

void TDataSet::FieldLayoutChanged(bool layoutAffected) {
    if (Active())
        DataEvent(layoutAffected ? deLayoutChange : deDataSetChange, 0);
}

// ---------------------------------------------------------------- the window

void TDataSet::AddDataSource(TDataSource *ds) {
    // A source is listed once, however often it is added. The window is then resized because the
    // source's links may want more records.
    if (std::find(FDataSources.begin(), FDataSources.end(), ds) == FDataSources.end())
        FDataSources.push_back(ds);
    UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource *ds) {
    FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), ds), FDataSources.end());
    UpdateBufferCount();
}

// Collects the links of all sources again and sizes the window for the most demanding one. It does
// nothing while the cursor is closed; OpenCursor calls it once the state is dsOpening.
void TDataSet::UpdateBufferCount() {
    if (ComponentState().Contains(csDestroying))
        return;
    if (!IsCursorOpen() && FState != dsOpening)
        return;
    Integer maxCount = 1;
    FLinks.clear();
    for (TDataSource *s : FDataSources)
        for (TDataLink *l : s->DataLinks()) {
            FLinks.push_back(l);
            maxCount = std::max(maxCount, l->BufferCount());
        }
    SetBufferCount(maxCount);
}

// Resizes the window while keeping the active record inside it, and shifts FirstRecord of the
// active links by as much as the records moved.
void TDataSet::SetBufferCount(Integer Value) {
    if (Value > kMaxBufferCount)
        Value = kMaxBufferCount;
    if (Value == FBufferCount)
        return;
    auto adjustFirst = [this](Integer delta) {
        if (delta == 0)
            return;
        for (TDataLink *l : FLinks)
            if (l->Active())
                l->ShiftFirstRecord(delta);
    };
    if (FBufferCount > Value && FRecordCount > 0) {
        // Keep the records the links show at the start of the shorter window.
        Integer delta = FActiveRecord;
        for (TDataLink *l : FLinks)
            if (l->Active() && l->FirstRecord() < delta)
                delta = l->FirstRecord();
        // The active record must stay in the shorter window. Shrinking from 10 to 3 with record 7
        // active and a link starting at 0 first gives delta 0, which is raised to 7 - 3 + 1 = 5.
        // Buffers 5, 6 and 7 become 0, 1 and 2, and the active index becomes 2.
        if (FActiveRecord - delta >= Value)
            delta = FActiveRecord - Value + 1;
        for (Integer i = 0; i < Value; ++i)
            MoveBuffer(i + delta, i);
        FActiveRecord -= delta;
        if (FCurrentRecord != -1)
            FCurrentRecord -= delta;
        if (FRecordCount - delta > Value)
            FRecordCount = Value;
        else
            FRecordCount -= delta;
        adjustFirst(-delta);
    }
    const Integer oldSize = Integer(FBuffers.size());
    // One buffer beyond the window is needed as scratch, because the fetches write to index
    // FRecordCount, which equals FBufferCount when the window is full.
    FBuffers.resize(size_t(Value + 1));
    for (Integer i = oldSize; i < Value + 1; ++i)
        FBuffers[size_t(i)] = std::make_unique<TRecBuf>();
    FBufferCount = Value;
    if (FCurrentRecord >= FRecordCount)
        FCurrentRecord = -1;
    // After growing, the new room is filled first with earlier records, then with later ones.
    // Earlier records push the others down, so the links' first record moves by the number
    // fetched. While opening, OpenCursor does the fetching itself.
    if (FRecordCount > 0 && FState != dsOpening) {
        adjustFirst(GetPriorRecords());
        GetNextRecords();
    }
}

// Forgets the records but keeps the allocated buffers. FCurrentRecord of -1 means that the
// cursor's place matches no buffer.
void TDataSet::ClearBuffers() {
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
    FBOF = true;
    FEOF = true;
}

// Makes the record in buffer 0 the whole window, with the cursor standing on it. The caller must
// have filled that buffer.
void TDataSet::ActivateBuffers() {
    FRecordCount = 1;
    FActiveRecord = 0;
    FCurrentRecord = 0;
    FBOF = false;
    FEOF = false;
}

// Takes one buffer out and puts it back at NewIndex, shifting those between by one place. Only
// pointers move, so no record is copied and none is lost.
void TDataSet::MoveBuffer(Integer CurIndex, Integer NewIndex) {
    if (CurIndex == NewIndex)
        return;
    std::unique_ptr<TRecBuf> b = std::move(FBuffers[size_t(CurIndex)]);
    if (CurIndex < NewIndex)
        for (Integer i = CurIndex; i < NewIndex; ++i)
            FBuffers[size_t(i)] = std::move(FBuffers[size_t(i + 1)]);
    else
        for (Integer i = CurIndex; i > NewIndex; --i)
            FBuffers[size_t(i)] = std::move(FBuffers[size_t(i - 1)]);
    FBuffers[size_t(NewIndex)] = std::move(b);
}

// Moves the cursor to the record of a buffer, unless FCurrentRecord says it is there already. An
// inserted buffer holds the bookmark of the record it was put in front of, so the cursor goes
// there. Buffers flagged bfBOF or bfEOF have no record behind them and lead to the ends of the
// data.
void TDataSet::SetCurrentRecord(Integer Index) {
    if (FCurrentRecord == Index)
        return;
    const TRecBuf &b = *FBuffers[size_t(Index)];
    switch (b.Flag) {
    case bfCurrent:
    case bfInserted:
        InternalSetToRecord(b);
        break;
    case bfBOF:
        InternalFirst();
        break;
    case bfEOF:
        InternalLast();
        break;
    }
    FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
    if (FRecordCount > 0)
        SetCurrentRecord(FActiveRecord);
}

// Buffers are reused, so the value list is first brought to the current slot count. Calculated and
// lookup values are worked out only after a successful read, since they depend on the stored ones.
TGetResult TDataSet::FetchRecord(TRecBuf &Buffer, TGetMode Mode, bool DoCheck) {
    Buffer.Values.resize(size_t(FSlotCount));
    const TGetResult r = GetRecord(Buffer, Mode, DoCheck);
    if (r == grOK) {
        Buffer.Flag = bfCurrent;
        if (FCalcFieldCount > 0)
            GetCalcFields(Buffer);
    }
    return r;
}

bool TDataSet::GetNextRecord() {
    TGetMode mode = gmNext;
    if (FRecordCount > 0) {
        SetCurrentRecord(FRecordCount - 1);
        if (FState == dsInsert && FCurrentRecord == FActiveRecord && ActiveBuffer()->Flag == bfCurrent)
            mode = gmCurrent;
    }
    // The fetch goes into the scratch buffer, so a failure leaves the visible records as they
    // were. In a full window of A, B, C with D fetched, MoveBuffer(0, 3) gives B, C, D and leaves
    // A as the new scratch. FActiveRecord is not changed, so callers must allow for the shift.
    const bool ok = FetchRecord(*FBuffers[size_t(FRecordCount)], mode, true) == grOK;
    if (ok) {
        if (FRecordCount == 0)
            ActivateBuffers();
        else if (FRecordCount < FBufferCount)
            ++FRecordCount;
        else
            MoveBuffer(0, FRecordCount);
        FCurrentRecord = FRecordCount - 1;
    } else {
        CursorPosChanged();
    }
    return ok;
}

bool TDataSet::GetPriorRecord() {
    CheckBiDirectional();
    if (FRecordCount > 0)
        SetCurrentRecord(0);
    const bool ok = FetchRecord(*FBuffers[size_t(FRecordCount)], gmPrior, true) == grOK;
    if (ok) {
        if (FRecordCount == 0) {
            ActivateBuffers();
        } else {
            // Puts the fetched record in front. In a full window the last record drops into the
            // scratch place; otherwise the count grows, and the active index grows with it so that
            // the same record stays active.
            MoveBuffer(FRecordCount, 0);
            if (FRecordCount < FBufferCount) {
                ++FRecordCount;
                ++FActiveRecord;
            }
        }
        FCurrentRecord = 0;
    } else {
        CursorPosChanged();
    }
    return ok;
}

Integer TDataSet::GetNextRecords() {
    Integer n = 0;
    while (FRecordCount < FBufferCount && GetNextRecord())
        ++n;
    return n;
}

Integer TDataSet::GetPriorRecords() {
    if (FUnidirectional)
        return 0;
    Integer n = 0;
    while (FRecordCount < FBufferCount && GetPriorRecord())
        ++n;
    return n;
}

// Chooses the buffer that field values refer to. During calculation or filtering this is the
// record being worked on, not the one the user sees. Returns null when closed or empty, so callers
// must check.
TRecBuf *TDataSet::ActiveBuffer() const {
    switch (FState) {
    case dsCalcFields:
    case dsInternalCalc:
        return FCalcBuffer;
    case dsFilter:
        return FFilterBuffer;
    case dsInactive:
        return nullptr;
    default:
        if (FInCalc)
            return FCalcBuffer;
        if (FRecordCount == 0 || FBuffers.empty())
            return nullptr;
        return FBuffers[size_t(FActiveRecord)].get();
    }
}

// ---------------------------------------------------------------- navigation

void TDataSet::First() {
    CheckBrowseMode();
    Fire(&TDataSet::BeforeScroll);
    bool reopened = false;
    if (FUnidirectional) {
        // At the beginning nothing needs to be done. Otherwise the dataset is closed and opened,
        // which also fires the open and close events.
        if (!FBOF) {
            // A forward-only cursor starts again only by running again.
            SetActive(false);
            SetActive(true);
        }
        reopened = true;
    } else {
        ClearBuffers();
    }
    try {
        if (!reopened) {
            InternalFirst();
            GetNextRecord();
            GetNextRecords();
        }
    } catch (...) {
        FBOF = true;
        DataEvent(deDataSetChange, 0);
        throw;
    }
    // ActivateBuffers cleared both flags during the fetch. With a single record FEOF stays false
    // until a move beyond it fails.
    FBOF = true;
    FEOF = FRecordCount == 0;
    DataEvent(deDataSetChange, 0);
    Fire(&TDataSet::AfterScroll);
}

void TDataSet::Last() {
    CheckBiDirectional();
    CheckBrowseMode();
    Fire(&TDataSet::BeforeScroll);
    ClearBuffers();
    try {
        // InternalLast puts the cursor behind the last record, so the last one is reached by
        // reading backwards, and the window then fills upwards.
        InternalLast();
        GetPriorRecord();
        GetPriorRecords();
    } catch (...) {
        FEOF = true;
        DataEvent(deDataSetChange, 0);
        throw;
    }
    FEOF = true;
    FBOF = FRecordCount == 0;
    DataEvent(deDataSetChange, 0);
    Fire(&TDataSet::AfterScroll);
}

// Returns the signed distance really moved. FEOF or FBOF is set only when a fetch beyond the edge
// fails, not on reaching the last or first record. With one more record below the window,
// MoveBy(2) from its last row returns 1 and sets FEOF.
Integer TDataSet::MoveBy(Integer Distance) {
    CheckBrowseMode();
    Integer result = 0;
    if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
        if (Distance < 0)
            CheckBiDirectional();
        Fire(&TDataSet::BeforeScroll);
        FBOF = false;
        FEOF = false;
        Integer scroll = 0; // how far the buffered records moved in the window
        try {
            while (Distance > 0) {
                if (FActiveRecord < FRecordCount - 1) {
                    ++FActiveRecord;
                } else {
                    const bool full = FRecordCount >= FBufferCount;
                    if (!GetNextRecord()) {
                        FEOF = true;
                        break;
                    }
                    // In a full window the records slid up by one and the active index already
                    // points at the new record. Otherwise the new record was added behind, and the
                    // index has to follow.
                    if (full)
                        --scroll;
                    else
                        ++FActiveRecord;
                }
                --Distance;
                ++result;
            }
            while (Distance < 0) {
                if (FActiveRecord > 0) {
                    --FActiveRecord;
                } else {
                    const bool full = FRecordCount >= FBufferCount;
                    if (!GetPriorRecord()) {
                        FBOF = true;
                        break;
                    }
                    ++scroll;
                    // GetPriorRecord raised the active index to stay on the old record, so it is
                    // lowered again to land on the new one. In a full window the index stayed at
                    // 0, where the new record now is.
                    if (!full)
                        --FActiveRecord;
                }
                ++Distance;
                --result;
            }
        } catch (...) {
            // The move may have gone part of the way, so the links are told about the scrolling
            // that did happen before the error goes on.
            DataEvent(deDataSetScroll, scroll);
            throw;
        }
        DataEvent(deDataSetScroll, scroll);
        Fire(&TDataSet::AfterScroll);
    }
    return result;
}

// Rebuilds the window around the record the cursor stands on. With rmExact that record must exist,
// or an error is raised; otherwise the next one and then the previous one will do, as after
// deleting the last record. If none is found the dataset is shown as empty.
void TDataSet::Resync(TResyncMode Mode) {
    if (FBuffers.empty())
        return;
    TRecBuf &scratch = *FBuffers[size_t(FRecordCount)];
    if (Mode.Contains(rmExact)) {
        CursorPosChanged();
        if (FetchRecord(scratch, gmCurrent, true) != grOK)
            DataSetError(this, QStringLiteral("Record not found"));
    } else if (FetchRecord(scratch, gmCurrent, false) != grOK && FetchRecord(scratch, gmNext, false) != grOK &&
               (FUnidirectional || FetchRecord(scratch, gmPrior, false) != grOK)) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
        return;
    }
    // The number of records wanted above the current one. Normally this keeps the active record on
    // the same row; rmCenter takes half the window, so 7 buffers give 3.
    Integer count = Mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
    MoveBuffer(FRecordCount, 0);
    ActivateBuffers();
    try {
        if (!FUnidirectional)
            while (count > 0 && GetPriorRecord())
                --count;
        GetNextRecords();
        // Near the end of the data there are too few later records, so the rest is filled from
        // above. Centring on the very last record in a window of 7 gives 3 before, none after,
        // then 3 more before, and the active index ends at 6.
        GetPriorRecords();
    } catch (...) {
        DataEvent(deDataSetChange, 0);
        throw;
    }
    DataEvent(deDataSetChange, 0);
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    Fire(&TDataSet::BeforeRefresh);
    // Resync reads from the cursor's position, so the cursor must first stand on the active
    // record.
    UpdateCursorPos();
    InternalRefresh();
    Resync(TResyncMode());
    Fire(&TDataSet::AfterRefresh);
}

// ---------------------------------------------------------------- editing

void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    switch (FState) {
    case dsEdit:
    case dsInsert:
        // Links write back pending control text first. That can set FModified through
        // SetFieldValue, so testing the flag earlier would cancel a change that existed only in a
        // control. Afterwards a changed record is posted and an untouched one is dropped.
        UpdateRecord();
        if (FModified)
            Post();
        else
            Cancel();
        break;
    case dsSetKey:
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::UpdateRecord() {
    // The calculation and filter states let buffers be written, but no record is being edited
    // there that controls could write to.
    if (!IsWriteState(FState) || FState == dsCalcFields || FState == dsFilter)
        DataSetError(this, QString::fromUtf8(DBConsts::SNotEditing));
    DataEvent(deUpdateRecord, 0);
}

// Runs Op until it succeeds or the error handler gives up. The action starts as daFail, so without
// a handler the error goes on to the caller; daAbort replaces it with EAbort, and any other action
// tries again. The cursor is placed anew on each try, since the handler may have moved it.
// Exceptions other than EDatabaseError are not offered to the handler.
void TDataSet::CheckOperation(void (TDataSet::*Op)(), TDataSetErrorEvent TDataSet::*ErrorEvent) {
    for (;;) {
        try {
            UpdateCursorPos();
            (this->*Op)();
            return;
        } catch (EDatabaseError &e) {
            TDataAction action = daFail;
            FireError(ErrorEvent, &e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                throw EAbort(QString());
        }
    }
}

void TDataSet::Edit() {
    if (FState == dsEdit || FState == dsInsert)
        return;
    // There is nothing to edit in an empty dataset, so a new record is begun instead.
    if (FRecordCount == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!CanModify())
        DataSetError(this, QString::fromUtf8(DBConsts::SDataSetReadOnly));
    Fire(&TDataSet::BeforeEdit);
    CheckOperation(&TDataSet::InternalEdit, &TDataSet::OnEditError);
    // Taken after InternalEdit, so the old values include whatever that call put into the buffer.
    // GetOldFieldValue reads from this copy.
    FOldBuffer = *ActiveBuffer();
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    Fire(&TDataSet::AfterEdit);
}

void TDataSet::BeginInsertAppend() {
    CheckBrowseMode();
    if (!CanModify())
        DataSetError(this, QString::fromUtf8(DBConsts::SDataSetReadOnly));
    Fire(&TDataSet::BeforeInsert);
    Fire(&TDataSet::BeforeScroll);
}

void TDataSet::EndInsertAppend() {
    SetState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        // If the new record's setup fails, the cursor goes back to the place the buffer stands
        // for, and Resync replaces the unfinished record with real ones.
        UpdateCursorPos();
        SetState(dsBrowse);
        Resync(TResyncMode());
        throw;
    }
    // Values set while initialising the record do not count as changes. Leaving a new record that
    // nobody touched therefore cancels it in CheckBrowseMode instead of posting it.
    FModified = false;
    DataEvent(deDataSetChange, 0);
    Fire(&TDataSet::AfterInsert);
    Fire(&TDataSet::AfterScroll);
}

void TDataSet::InternalInitRecord(TRecBuf &Buffer) {
    Buffer.Values.assign(size_t(FSlotCount), TFieldValue());
}

// Puts the new record in the place of the active one and moves that one down. In a full window of
// A, B, C with B active the result is A, new, B, and C becomes scratch.
void TDataSet::Insert() {
    BeginInsertAppend();
    // Must be read before the buffers move. The new buffer keeps this bookmark so that the cursor
    // can be placed on the record it was inserted before.
    const TBookmark oldCurrent = Bookmark();
    MoveBuffer(FRecordCount, FActiveRecord);
    TRecBuf &b = *FBuffers[size_t(FActiveRecord)];
    InternalInitRecord(b);
    if (FRecordCount == 0) {
        b.Flag = bfBOF;
    } else {
        b.Bookmark = oldCurrent;
        b.Flag = bfInserted;
    }
    if (FRecordCount < FBufferCount)
        ++FRecordCount;
    InternalInsert();
    EndInsertAppend();
}

// The window is emptied, the new record becomes its only one, and earlier records are fetched
// above it. The bfEOF flag makes SetCurrentRecord go behind the last record, so the fetch
// backwards starts there. With 5 buffers and 10 records, the last 4 are shown and the new one is
// active at index 4.
void TDataSet::Append() {
    BeginInsertAppend();
    ClearBuffers();
    TRecBuf &b = *FBuffers[0];
    InternalInitRecord(b);
    b.Bookmark.clear();
    b.Flag = bfEOF;
    FRecordCount = 1;
    FBOF = false;
    GetPriorRecords();
    InternalInsert();
    EndInsertAppend();
}

// Stops at the first empty required field and moves the focus to it before raising. Read-only and
// non-stored fields are passed over, as the user cannot fill them.
void TDataSet::CheckRequiredFields() {
    for (TField *f : FFlatList)
        if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
            f->FocusControl();
            DatabaseErrorFmt(DBConsts::SFieldRequired, {f->DisplayName()});
        }
}

// Pending control text is collected first, then BeforePost runs, and only then are required fields
// checked, so that a handler may still fill them. If anything up to InternalPost raises, the
// dataset stays in its edit or insert state.
void TDataSet::Post() {
    UpdateRecord();
    if (FState != dsEdit && FState != dsInsert)
        return;
    DataEvent(deCheckBrowseMode, 0);
    Fire(&TDataSet::BeforePost);
    CheckRequiredFields();
    CheckOperation(&TDataSet::InternalPost, &TDataSet::OnPostError);
    SetState(dsBrowse);
    // The stored record may now sort elsewhere or carry other values, so the window is read again
    // from the cursor.
    Resync(TResyncMode());
    Fire(&TDataSet::AfterPost);
}

void TDataSet::Cancel() {
    if (FState != dsEdit && FState != dsInsert)
        return;
    DataEvent(deCheckBrowseMode, 0);
    Fire(&TDataSet::BeforeCancel);
    // Resync rereads from the cursor, so for an inserted record the cursor must go back to its
    // neighbour. Only an edit needs InternalCancel; the buffer of a new record simply disappears
    // in the Resync.
    UpdateCursorPos();
    if (FState == dsEdit)
        InternalCancel();
    SetState(dsBrowse);
    Resync(TResyncMode());
    Fire(&TDataSet::AfterCancel);
}

// During an insert the new record is not stored yet, so deleting it means cancelling. Otherwise
// Resync afterwards shows the next record, or the previous one if the last was deleted.
void TDataSet::Delete() {
    CheckActive();
    if (FState == dsInsert || FState == dsSetKey) {
        Cancel();
        return;
    }
    if (FRecordCount == 0)
        DataSetError(this, QString::fromUtf8(DBConsts::SDataSetEmpty));
    if (!CanModify())
        DataSetError(this, QString::fromUtf8(DBConsts::SDataSetReadOnly));
    DataEvent(deCheckBrowseMode, 0);
    Fire(&TDataSet::BeforeDelete);
    Fire(&TDataSet::BeforeScroll);
    CheckOperation(&TDataSet::InternalDelete, &TDataSet::OnDeleteError);
    SetState(dsBrowse);
    Resync(TResyncMode());
    Fire(&TDataSet::AfterDelete);
    Fire(&TDataSet::AfterScroll);
}

// Values go to fields by position in the field list. An invalid QVariant leaves its field as the
// new record set it, and values beyond the last field are ignored.
void TDataSet::InsertRecord(const QVariantList &values) {
    Insert();
    for (qsizetype i = 0; i < values.size() && i < FFields.Count(); ++i)
        if (values[i].isValid())
            FFields.Fields(Integer(i))->SetValue(values[i]);
    Post();
}

void TDataSet::AppendRecord(const QVariantList &values) {
    Append();
    for (qsizetype i = 0; i < values.size() && i < FFields.Count(); ++i)
        if (values[i].isValid())
            FFields.Fields(Integer(i))->SetValue(values[i]);
    Post();
}

void TDataSet::ClearFields() {
    if (FState != dsEdit && FState != dsInsert)
        DataSetError(this, QString::fromUtf8(DBConsts::SNotEditing));
    TRecBuf *b = ActiveBuffer();
    if (!b)
        return;
    // Writes the buffer directly, so OnValidate and OnChange do not run for the cleared fields.
    // The links get one deRecordChange for the whole record.
    for (TField *f : FFlatList)
        if (f->FieldKind() == fkData && f->Slot() >= 0)
            b->Values[size_t(f->Slot())] = TFieldValue();
    DataEvent(deRecordChange, 0);
}

// ---------------------------------------------------------------- bookmarks

TBookmark TDataSet::Bookmark() const {
    if (!Active() || FRecordCount == 0 || FBuffers.empty())
        return TBookmark();
    const TRecBuf &b = *FBuffers[size_t(FActiveRecord)];
    // A new record has no bookmark of its own. Its buffer holds that of a neighbour, which must
    // not be handed out as if it were its own.
    return b.Flag == bfCurrent ? b.Bookmark : TBookmark();
}

// An empty bookmark is ignored. Otherwise the record must still be there: rmExact makes Resync
// raise instead of settling for a neighbour.
void TDataSet::GotoBookmark(const TBookmark &Value) {
    if (Value.isEmpty())
        return;
    CheckBrowseMode();
    CheckBiDirectional();
    Fire(&TDataSet::BeforeScroll);
    InternalGotoBookmark(Value);
    Resync(TResyncMode{rmExact, rmCenter});
    Fire(&TDataSet::AfterScroll);
}

// Tests only that the bookmark is not empty, not that its record still exists.
bool TDataSet::BookmarkValid(const TBookmark &Value) const { return !Value.isEmpty(); }

Integer TDataSet::CompareBookmarks(const TBookmark &A, const TBookmark &B) const {
    // An empty bookmark sorts before any other, and two empty ones are equal: empty against filled
    // gives 0 - 1 = -1.
    if (A.isEmpty() || B.isEmpty())
        return (A.isEmpty() ? 0 : 1) - (B.isEmpty() ? 0 : 1);
    return A < B ? -1 : (A == B ? 0 : 1);
}

// ---------------------------------------------------------------- controls and events

void TDataSet::DisableControls() {
    if (FDisableCount == 0) {
        FDisableState = FState;
        FEnableEvent = deDataSetChange;
    }
    ++FDisableCount;
}

void TDataSet::EnableControls() {
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0) {
        // Links missed all events in between, so they get at most two: the state if it differs,
        // then one event that makes them read everything again. Surplus calls are ignored above.
        if (FDisableState != FState)
            DataEvent(deUpdateState, 0);
        if (FDisableState != dsInactive && FState != dsInactive)
            DataEvent(FEnableEvent, 0);
    }
}

void TDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
    switch (Event) {
    case deFieldChange: {
        auto *f = reinterpret_cast<TField *>(Info);
        // Changes to calculated and lookup fields are not stored, so they do not make the record
        // count as modified.
        if (f && (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc))
            FModified = true;
        if (FCalcFieldCount > 0 && FState != dsSetKey && ActiveBuffer())
            GetCalcFields(*ActiveBuffer());
        break;
    }
    default:
        break;
    }
    if (FDisableCount == 0) {
        // Handlers may add or remove sources, so the loop runs over a copy and skips those that
        // have been removed meanwhile.
        std::vector<TDataSource *> sources = FDataSources;
        for (TDataSource *s : sources)
            if (std::find(FDataSources.begin(), FDataSources.end(), s) != FDataSources.end())
                s->DataEvent(Event, Info);
    } else if ((Event == deUpdateState && FState == dsInactive) || Event == deLayoutChange) {
        // Closing or a layout change while disabled means that a plain data refresh will not do
        // later: the fields themselves may differ. Other events are simply dropped while the
        // controls are disabled.
        FEnableEvent = deLayoutChange;
    }
}

// ---------------------------------------------------------------- values

TFieldValue TDataSet::GetFieldValue(const TField *Field) const {
    // An unbound field, a missing buffer or a slot beyond the record all read as an empty value
    // instead of raising.
    const TRecBuf *b = ActiveBuffer();
    const Integer slot = Field->Slot();
    if (!b || slot < 0 || size_t(slot) >= b->Values.size())
        return TFieldValue();
    return b->Values[size_t(slot)];
}

// During an edit this is the value from before it began. A new record has no old values, and in
// other states the old value is the current one.
TFieldValue TDataSet::GetOldFieldValue(const TField *Field) const {
    const Integer slot = Field->Slot();
    if (FState == dsEdit) {
        if (slot < 0 || size_t(slot) >= FOldBuffer.Values.size())
            return TFieldValue();
        return FOldBuffer.Values[size_t(slot)];
    }
    if (FState == dsInsert)
        return TFieldValue();
    return GetFieldValue(Field);
}

void TDataSet::SetFieldValue(TField *Field, const TFieldValue &Value) {
    const Integer slot = Field->Slot();
    // Calculated values go straight into the buffer being filled, without validation or events.
    // GetCalcFields is what makes this path active.
    if (FState == dsCalcFields || FState == dsInternalCalc || FInCalc) {
        if (FCalcBuffer && slot >= 0 && size_t(slot) < FCalcBuffer->Values.size())
            FCalcBuffer->Values[size_t(slot)] = Value;
        return;
    }
    if (!IsWriteState(FState))
        DataSetError(this, QString::fromUtf8(DBConsts::SNotEditing));
    TRecBuf *b = ActiveBuffer();
    if (!b || slot < 0 || size_t(slot) >= b->Values.size())
        return;
    TFieldValue old = b->Values[size_t(slot)];
    // The value is stored before OnValidate so that the handler reads the new one; if it raises,
    // the old value is put back and no change is reported. On success deFieldChange updates the
    // calculated fields before OnChange runs.
    b->Values[size_t(slot)] = Value;
    if (FState == dsFilter)
        return;
    try {
        Field->OnValidate(Field);
    } catch (...) {
        b->Values[size_t(slot)] = old;
        throw;
    }
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
    Field->OnChange(Field);
}

// One name gives the plain value, several give a list in the order of the names. SetFieldValues
// takes the same shapes.
QVariant TDataSet::FieldValues(const QString &FieldNames) const {
    const std::vector<TField *> fields = FieldsOf(FieldNames);
    if (fields.size() == 1)
        return fields.front()->Value();
    QVariantList out;
    for (TField *f : fields)
        out << f->Value();
    return out;
}

void TDataSet::SetFieldValues(const QString &FieldNames, const QVariant &Value) {
    const std::vector<TField *> fields = FieldsOf(FieldNames);
    if (fields.size() == 1) {
        fields.front()->SetValue(Value);
        return;
    }
    const QVariantList values = Value.toList();
    // Fields without a matching list entry are set to an empty QVariant, and surplus values are
    // ignored.
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->SetValue(qsizetype(i) < values.size() ? values[qsizetype(i)] : QVariant());
}

std::vector<TField *> TDataSet::FieldsOf(const QString &names) const {
    std::vector<TField *> out;
    for (const QString &n : SplitNames(names))
        out.push_back(FieldByName(n));
    return out;
}

// ---------------------------------------------------------------- filter, calculated fields

void TDataSet::SetFilter(const QString &v) { ApplyFilterChange(v, FFilterOptions, FFiltered); }

void TDataSet::SetFiltered(bool v) { ApplyFilterChange(FFilter, FFilterOptions, v); }

void TDataSet::SetFilterOptions(TFilterOptions v) { ApplyFilterChange(FFilter, v, FFiltered); }

void TDataSet::ApplyFilterChange(const QString &text, TFilterOptions options, bool filtered) {
    if (text == FFilter && options == FFilterOptions && filtered == FFiltered)
        return;
    // Compile first: a bad text raises before anything changes.
    std::unique_ptr<TFilterExpr> expr;
    if (Active() && filtered && !text.trimmed().isEmpty())
        expr = std::make_unique<TFilterExpr>(this, text, options);
    // A pending edit is settled under the old filter. If posting raises, no filter property has
    // changed yet.
    if (Active())
        CheckBrowseMode();
    // Records are fetched again if filtering was on before or is on now. Changing the text while
    // filtering is off moves nothing.
    const bool refetch = Active() && (filtered || FFiltered);
    FFilter = text;
    FFilterOptions = options;
    FFiltered = filtered;
    FFilterExpr = std::move(expr);
    if (refetch)
        First();
}

// Decides whether a fetched record is visible. FindRecord sets FFinding so that the filter text
// applies even when Filtered is off, whereas OnFilterRecord needs Filtered. The event runs only
// for records the text accepts, and its answer starts as true.
bool TDataSet::FilterAccepts(TRecBuf &Buffer) {
    if (!FFiltered && !FFinding)
        return true;
    const bool useText = !FFilter.trimmed().isEmpty();
    const bool useEvent = FFiltered && OnFilterRecord.Callable();
    if (!useText && !useEvent)
        return true;
    if (useText && !FFilterExpr)
        FFilterExpr = std::make_unique<TFilterExpr>(this, FFilter, FFilterOptions);
    const TDataSetState saved = FState;
    TRecBuf *savedBuf = FFilterBuffer;
    // In this state ActiveBuffer returns the candidate, so the filter and the handler read it
    // through the ordinary fields. The former state and buffer are saved because this can run in
    // the middle of another operation.
    FFilterBuffer = &Buffer;
    FState = dsFilter;
    bool accept = true;
    try {
        if (useText)
            accept = FFilterExpr->Accepts();
        if (accept && useEvent)
            OnFilterRecord(this, accept);
    } catch (...) {
        FState = saved;
        FFilterBuffer = savedBuf;
        throw;
    }
    FState = saved;
    FFilterBuffer = savedBuf;
    return accept;
}

// Searches with the filter text from the active record, or from one end when Restart is set. The
// candidate is read into the scratch buffer, so the visible window stays as it is when nothing
// matches; only a hit rebuilds it, centred on the record found. BeforeScroll fires in either case,
// AfterScroll only after a hit.
bool TDataSet::FindRecord(bool Restart, bool GoForward) {
    CheckBrowseMode();
    CheckActive();
    if (Restart || !GoForward)
        CheckBiDirectional();
    // Compile before moving, so a bad text leaves the cursor where it is.
    if (!FFilter.trimmed().isEmpty() && !FFilterExpr)
        FFilterExpr = std::make_unique<TFilterExpr>(this, FFilter, FFilterOptions);
    Fire(&TDataSet::BeforeScroll);
    FFound = false;
    if (FRecordCount == 0 && !Restart)
        return false;
    UpdateCursorPos();
    CursorPosChanged();
    TRecBuf &scratch = *FBuffers[size_t(FRecordCount)];
    FFinding = true;
    try {
        if (Restart) {
            if (GoForward)
                InternalFirst();
            else
                InternalLast();
        }
        FFound = FetchRecord(scratch, GoForward ? gmNext : gmPrior, true) == grOK;
    } catch (...) {
        FFinding = false;
        throw;
    }
    FFinding = false;
    if (FFound) {
        Resync(TResyncMode{rmExact, rmCenter});
        FBOF = FEOF = false;
        Fire(&TDataSet::AfterScroll);
    }
    return FFound;
}

void TDataSet::GetCalcFields(TRecBuf &Buffer) {
    // Assigning a field inside OnCalcFields must not start another calculation.
    if (FInCalc)
        return;
    const TDataSetState saved = FState;
    TRecBuf *savedBuf = FCalcBuffer;
    FCalcBuffer = &Buffer;
    FState = dsCalcFields;
    FInCalc = true;
    auto restore = [&] {
        FInCalc = false;
        FState = saved;
        FCalcBuffer = savedBuf;
    };
    try {
        // Buffers are reused, so values left from another record are cleared before the new ones
        // are worked out.
        for (TField *f : FFlatList)
            if ((f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup) && f->Slot() >= 0)
                Buffer.Values[size_t(f->Slot())] = TFieldValue();
        for (TField *f : FFlatList) {
            if (f->FieldKind() != fkLookup || f->Slot() < 0)
                continue;
            TDataSet *lds = f->LookupDataSet();
            if (!lds || !lds->Active() || f->KeyFields().isEmpty() || f->LookupKeyFields().isEmpty())
                continue;
            // The keys are read from Buffer, which is now the active one. Lookups run before
            // OnCalcFields, so the handler can use their results, but a lookup keyed on a
            // calculated field finds it still empty.
            const QVariant keys = FieldValues(f->KeyFields());
            Buffer.Values[size_t(f->Slot())] = lds->Lookup(f->LookupKeyFields(), keys, f->LookupResultField());
        }
        Fire(&TDataSet::OnCalcFields);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// ---------------------------------------------------------------- searching

bool TDataSet::MatchesKeys(const std::vector<TField *> &fields, const QVariantList &values,
                           TLocateOptions options) const {
    // All fields must match. A missing or null key matches only a null field. A numeric value and
    // a key that is not a string are compared as numbers, so 5 equals 5.0; other pairs are
    // compared as text, and only there do the case and partial-key options count.
    for (size_t i = 0; i < fields.size(); ++i) {
        const QVariant key = qsizetype(i) < values.size() ? values[qsizetype(i)] : QVariant();
        TField *f = fields[i];
        const bool keyNull = !key.isValid() || key.isNull();
        if (keyNull || f->IsNull()) {
            if (keyNull != f->IsNull())
                return false;
            continue;
        }
        const QVariant v = f->Value();
        const bool numeric = v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray;
        if (numeric && key.typeId() != QMetaType::QString) {
            if (v.toDouble() != key.toDouble())
                return false;
            continue;
        }
        const QString a = f->AsString();
        const QString b = key.toString();
        const Qt::CaseSensitivity cs =
            options.Contains(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (options.Contains(loPartialKey) ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
            return false;
    }
    return true;
}

// Scans from the first record to the first match and stays there. If there is none it goes back to
// the starting record, provided that one had a bookmark. Disabled controls keep links from
// following each step, but the scroll events of the dataset itself still fire.
bool TDataSet::Locate(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options) {
    CheckBrowseMode();
    CheckBiDirectional();
    const std::vector<TField *> fields = FieldsOf(KeyFields);
    const QVariantList values = fields.size() == 1 && KeyValues.typeId() != QMetaType::QVariantList
                                    ? QVariantList{KeyValues}
                                    : KeyValues.toList();
    const TBookmark saved = Bookmark();
    bool found = false;
    DisableControls();
    try {
        First();
        while (!Eof()) {
            if (MatchesKeys(fields, values, Options)) {
                found = true;
                break;
            }
            Next();
        }
        if (!found && !saved.isEmpty())
            GotoBookmark(saved);
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
    return found;
}

// Scans like Locate but returns to the starting record even after a match, so the result is read
// before the cursor goes back. The result is an invalid QVariant when nothing matches.
// CheckBrowseMode settles a pending edit in this dataset first, also when the call comes from
// another dataset's lookup field.
QVariant TDataSet::Lookup(const QString &KeyFields, const QVariant &KeyValues, const QString &ResultFields) {
    CheckBrowseMode();
    CheckBiDirectional();
    const std::vector<TField *> fields = FieldsOf(KeyFields);
    const QVariantList values = fields.size() == 1 && KeyValues.typeId() != QMetaType::QVariantList
                                    ? QVariantList{KeyValues}
                                    : KeyValues.toList();
    const TBookmark saved = Bookmark();
    QVariant result;
    DisableControls();
    try {
        First();
        while (!Eof()) {
            if (MatchesKeys(fields, values, TLocateOptions())) {
                result = FieldValues(ResultFields);
                break;
            }
            Next();
        }
        if (!saved.isEmpty())
            GotoBookmark(saved);
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
    return result;
}
