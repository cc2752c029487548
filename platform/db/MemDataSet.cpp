/*
 * Implements a dataset over a vector of records held in memory. A record gets a rising id when it
 * is inserted and keeps it for life, and its bookmark is that id in eight bytes, so bookmarks stay
 * good while vector positions shift. GetRecord fills a buffer and then lets the filter judge it.
 * Posting and deleting act on the record at FCursor, so the cursor has to be placed before either.
 */
#include "platform/db/MemDataSet.h"

#include <QtEndian>

QV_UNIT(MemDataSet)

QV_CLASS_IMPL(TInMemoryDataSet)

TInMemoryDataSet::TInMemoryDataSet(TComponent *AOwner) : TDataSet(AOwner) {}

void TInMemoryDataSet::InternalOpen() {
    FOpen = true;
    FCursor = -1;
}

void TInMemoryDataSet::InternalClose() { FOpen = false; }

void TInMemoryDataSet::EmptyDataSet() {
    FRecords.clear();
    FCursor = -1;
    if (Active())
        Resync(TResyncMode());
}

TBookmark TInMemoryDataSet::MakeBookmark(qint64 id) {
    TBookmark b(8, Qt::Uninitialized);
    // Big-endian order gives the same bytes on every host: id 1 becomes seven zero bytes followed
    // by 1.
    qToBigEndian(id, b.data());
    return b;
}

Integer TInMemoryDataSet::IndexOfBookmark(const TBookmark &b) const {
    if (b.size() != 8)
        return -1;
    const qint64 id = qFromBigEndian<qint64>(b.constData());
    for (size_t i = 0; i < FRecords.size(); ++i)
        if (FRecords[i].Id == id)
            return Integer(i);
    return -1;
}

void TInMemoryDataSet::Fill(Integer index, TRecBuf &Buffer) const {
    const Record &r = FRecords[size_t(index)];
    // Sizing to the current slot count first means that a record stored with fewer values reads as
    // NULL in the remaining slots, while surplus values are left out.
    Buffer.Values.assign(size_t(SlotCount()), TFieldValue());
    for (size_t i = 0; i < r.Values.size() && i < Buffer.Values.size(); ++i)
        Buffer.Values[i] = r.Values[i];
    Buffer.Bookmark = MakeBookmark(r.Id);
    Buffer.Flag = bfCurrent;
}

bool TInMemoryDataSet::Accept(Integer index, TRecBuf &Buffer) {
    Fill(index, Buffer);
    return FilterAccepts(Buffer);
}

TGetResult TInMemoryDataSet::GetRecord(TRecBuf &Buffer, TGetMode GetMode, bool) {
    return StepCursor(FCursor, Integer(FRecords.size()), GetMode, [&](Integer i) { return Accept(i, Buffer); });
}

void TInMemoryDataSet::InternalSetToRecord(const TRecBuf &Buffer) {
    // An unknown bookmark leaves the cursor where it was, whereas InternalGotoBookmark raises an
    // error.
    const Integer i = IndexOfBookmark(Buffer.Bookmark);
    if (i >= 0)
        FCursor = i;
}

void TInMemoryDataSet::InternalGotoBookmark(const TBookmark &Bookmark) {
    const Integer i = IndexOfBookmark(Bookmark);
    if (i < 0)
        DataSetError(this, QStringLiteral("Record not found"));
    FCursor = i;
}

void TInMemoryDataSet::InternalPost() {
    TRecBuf *b = ActiveBuffer();
    if (State() == dsEdit) {
        if (FCursor >= 0 && FCursor < Integer(FRecords.size()))
            FRecords[size_t(FCursor)].Values = b->Values;
        return;
    }
    // A cursor before the first record (-1) inserts at 0. With three records and the cursor at 3,
    // the new one is appended at index 3.
    Integer at = FCursor < 0 ? 0 : FCursor;
    if (at > Integer(FRecords.size()))
        at = Integer(FRecords.size());
    FRecords.insert(FRecords.begin() + at, Record{FNextId++, b->Values});
    FCursor = at;
}

void TInMemoryDataSet::InternalDelete() {
    // After the erase the same index names the record that followed, or lies one past the end if
    // the last record went.
    if (FCursor >= 0 && FCursor < Integer(FRecords.size()))
        FRecords.erase(FRecords.begin() + FCursor);
}

Integer TInMemoryDataSet::RecordCount() const {
    if (!Filtered() || !OnFilterRecord.Callable())
        return Integer(FRecords.size());
    Integer n = 0;
    auto *self = const_cast<TInMemoryDataSet *>(this);
    for (Integer i = 0; i < Integer(FRecords.size()); ++i) {
        TRecBuf b;
        if (self->Accept(i, b))
            ++n;
    }
    return n;
}

Integer TInMemoryDataSet::RecNo() const {
    if (!FSequenced || !Active() || State() == dsInsert)
        return -1;
    const TBookmark b = Bookmark();
    const Integer i = IndexOfBookmark(b);
    if (i < 0)
        return -1;
    if (!Filtered() || !OnFilterRecord.Callable())
        return i + 1;
    Integer n = 0;
    auto *self = const_cast<TInMemoryDataSet *>(this);
    // Counts accepted records up to and including this one: if indexes 0 and 2 pass the filter and
    // 1 does not, index 2 has number 2.
    for (Integer k = 0; k <= i; ++k) {
        TRecBuf tmp;
        if (self->Accept(k, tmp))
            ++n;
    }
    return n;
}

void TInMemoryDataSet::SetRecNo(Integer Value) {
    CheckBrowseMode();
    if (!FSequenced || Value < 1 || Value > RecordCount() || Value == RecNo())
        return;
    // The Value-th accepted record.
    Integer seen = 0, target = -1;
    for (Integer i = 0; i < Integer(FRecords.size()); ++i) {
        TRecBuf tmp;
        // The filter test comes first so that rejected records don't advance the count. With Value
        // 2 and indexes 0 and 3 accepted, target becomes 3.
        if (Accept(i, tmp) && ++seen == Value) {
            target = i;
            break;
        }
    }
    if (target < 0)
        return;
    Fire(&TDataSet::BeforeScroll);
    FCursor = target;
    CursorPosChanged();
    Resync(TResyncMode{rmCenter});
    Fire(&TDataSet::AfterScroll);
}

bool TInMemoryDataSet::BookmarkValid(const TBookmark &Value) const { return IndexOfBookmark(Value) >= 0; }

Integer TInMemoryDataSet::CompareBookmarks(const TBookmark &A, const TBookmark &B) const {
    const Integer a = IndexOfBookmark(A), b = IndexOfBookmark(B);
    // Order follows position and not id, since a record inserted in the middle has a higher id
    // than those after it.
    if (a < 0 || b < 0)
        return TDataSet::CompareBookmarks(A, B);
    return a < b ? -1 : (a == b ? 0 : 1);
}
