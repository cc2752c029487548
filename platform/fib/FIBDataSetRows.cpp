/*
 * Fetches rows from the select statement, keeps them packed in memory and decodes them into record
 * buffers for navigation. FetchNext appends one row: its bytes go to FArena, and a Row with a new
 * id and the byte offset goes to FRows. DecodeValues later walks those bytes in column order, so
 * EncodeCurrent and DecodeColumn must agree on the layout of every type. Bookmarks carry the row
 * id, which IndexOfId turns into a position. A unidirectional dataset bypasses this cache and
 * decodes straight from the statement.
 */
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDataSetsContainer.h"

#include "platform/fib/FbSqlGen.h"
#include "platform/fib/pFIBUpdateObject.h"
#include "platform/fib/FbText.h"

#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <cstring>

QV_UNIT(FIBDataSet)

namespace {

// The number of bytes EncodeCurrent copies for a fixed-width value. It must equal what
// DecodeColumn steps over for the same type, or every later column of the row is read from the
// wrong place.
size_t FixedSize(short type, short len) {
    switch (type) {
    case SQL_TEXT:
        return size_t(len);
    case SQL_SHORT:
        return 2;
    case SQL_LONG:
    case SQL_FLOAT:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        return 4;
    case SQL_INT64:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
    case SQL_TIMESTAMP:
        return 8;
    case SQL_BOOLEAN:
        return 1;
    default:
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------- rows

bool TFIBCustomDataSet::FetchNext() {
    const TFIBErrorSender sender(this);
    // False means no row was added: the end was reached, the cursor is closed or a handler stopped
    // the fetch.
    if (FAllFetched || !FCursorOpen)
        return false;
    // The handler gets the number the new row would have: with 3 rows held it sees 4. Stopping
    // does not set FAllFetched, so a later call asks again.
    if (BeforeFetchRecord.Callable()) {
        bool stop = false;
        BeforeFetchRecord(FQSelect, Integer(FRows.size()) + 1, stop);
        if (stop)
            return false;
    }
    // Loops only for daRetry, which fetches again. daAbort raises EAbort instead of the database
    // error; any other action passes the original error on.
    for (;;) {
        try {
            if (!FQSelect->StatementHandle()->Fetch()) {
                FAllFetched = true;
                return false;
            }
            break;
        } catch (EDatabaseError &e) {
            TDataAction action = daFail;
            OnGetRecordError(this, &e, action);
            if (action == daRetry)
                continue;
            if (action == daAbort)
                throw EAbort(QString());
            throw;
        }
    }
    EncodeCurrent();
    if (AfterFetchRecord.Callable()) {
        bool stop = false;
        AfterFetchRecord(FQSelect, Integer(FRows.size()), stop);
        (void)stop; // the row is fetched already; the next call asks again
    }
    return true;
}

// Appends the statement's current row to the arena. Each column starts with a flag byte: 1 for
// NULL with nothing after it, or 0 followed by the value. A 4-byte integer thus takes 5 bytes, and
// a NULL takes 1.
void TFIBCustomDataSet::EncodeCurrent() {
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    // An offset rather than a pointer, because the arena may move in memory as it grows.
    const qint64 offset = qint64(FArena.size());
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const fb::SqlVar &v = f[Integer(i)];
        const Column &c = FColumns[i];
        if (v.IsNull()) {
            FArena.push_back(1);
            continue;
        }
        FArena.push_back(0);
        const char *d = v.RawData();
        // Only the used part is stored, behind its 2-byte length: "abc" in a single-byte character
        // set takes 1 + 2 + 3 = 6 bytes however wide the column is.
        if (c.type == SQL_VARYING) {
            unsigned short len;
            std::memcpy(&len, d, 2);
            FArena.insert(FArena.end(), d, d + 2 + len);
        } else if (c.type == SQL_BLOB || c.type == SQL_QUAD || c.type == SQL_ARRAY) {
            // Blobs are read with the row: the cached row must not depend on the transaction later.
            const QByteArray bytes = c.type == SQL_ARRAY ? QByteArray() : v.AsBytes();
            // The 4-byte length lets DecodeColumn find the end of the blob. The contents of an
            // array column are not kept, so its length is 0.
            const quint32 len = quint32(bytes.size());
            const char *lp = reinterpret_cast<const char *>(&len);
            FArena.insert(FArena.end(), lp, lp + 4);
            FArena.insert(FArena.end(), bytes.constData(), bytes.constData() + bytes.size());
        } else {
            const size_t n = FixedSize(c.type, c.len);
            FArena.insert(FArena.end(), d, d + n);
        }
    }
    // The id stays with the row when sorting moves it. Values starts out null, which tells
    // DecodeValues to read the arena.
    FRows.push_back(Row{FNextId++, offset, nullptr, Status::Unmodified, nullptr});
}

// One non-NULL value from its bytes (the engine's layout; blobs as a 4-byte length and the bytes); returns the
// pointer past it.
const char *TFIBCustomDataSet::DecodeColumn(const Column &c, const char *p, int cs, TFieldValue &out) {
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        qsizetype len = c.len;
        if (c.type == SQL_VARYING) {
            unsigned short l;
            // Values in the arena are packed without alignment, so numbers here are copied out
            // with memcpy instead of being read through a cast pointer.
            std::memcpy(&l, p, 2);
            p += 2;
            len = l;
        }
        // A column marked as guid is shown as upper-case text in braces, but only when the value
        // is exactly 16 bytes long.
        if (c.guid && len == 16) {
            out = QUuid::fromRfc4122(QByteArrayView(p, 16)).toString(QUuid::WithBraces).toUpper();
        } else if ((c.subType & 0xFF) == 1) {
            // Latin-1 turns each byte into one character, so these bytes pass through unchanged,
            // with no character set decoding and no trimming.
            out = QString::fromLatin1(p, len);
        } else {
            // Fixed-width text comes padded with spaces; they are cut only if the column asks for
            // it.
            if (c.trim && c.type == SQL_TEXT)
                while (len > 0 && p[len - 1] == ' ')
                    --len;
            out = fb::DecodeText(p, len, cs);
        }
        // For SQL_TEXT the step is the full c.len, not the trimmed len, because the encoder stored
        // the whole width.
        return p + (c.type == SQL_VARYING ? len : c.len);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        qint64 raw = 0;
        if (c.type == SQL_SHORT) {
            qint16 x;
            std::memcpy(&x, p, 2);
            raw = x;
            p += 2;
        } else if (c.type == SQL_LONG) {
            qint32 x;
            std::memcpy(&x, p, 4);
            raw = x;
            p += 4;
        } else {
            std::memcpy(&raw, p, 8);
            p += 8;
        }
        // A negative scale counts decimal places: raw 12345 with scale -2 is divided by ten twice
        // and gives 123.45. With scale 0 the value stays an integer.
        if (c.scale < 0) {
            double d = double(raw);
            for (int k = 0; k < -c.scale; ++k)
                d /= 10.0;
            out = d;
        } else {
            out = static_cast<qlonglong>(raw);
        }
        return p;
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, p, 4);
        out = double(x);
        return p + 4;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, p, 8);
        out = x;
        return p + 8;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE x;
        std::memcpy(&x, p, 4);
        out = fb::ToDateTime(x, 0);
        return p + 4;
    }
    case SQL_TYPE_TIME: {
        ISC_TIME x;
        std::memcpy(&x, p, 4);
        // The engine counts time in ten-thousandths of a second, 864000000 to a day, and the
        // result is a fraction of a day: 432000000 becomes 0.5, which is noon.
        out = x / 864000000.0;
        return p + 4;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP x;
        std::memcpy(&x, p, 8);
        out = fb::ToDateTime(x.timestamp_date, x.timestamp_time);
        return p + 8;
    }
    case SQL_BOOLEAN:
        out = *p != 0;
        return p + 1;
    default: {
        // Reads the 4-byte length written by EncodeCurrent. Text blobs are decoded with the
        // character set; everything else stays raw bytes.
        quint32 len;
        std::memcpy(&len, p, 4);
        p += 4;
        if (c.type == SQL_BLOB && c.subType == 1)
            out = fb::DecodeText(p, len, cs);
        else
            out = QByteArray(p, len);
        return p + len;
    }
    }
}

// A row that has its own Values is returned from them and its arena bytes are ignored; otherwise
// the bytes are decoded anew on each call.
std::vector<TFieldValue> TFIBCustomDataSet::DecodeValues(const Row &r) const {
    if (r.Values)
        return *r.Values;
    std::vector<TFieldValue> out(FColumns.size());
    const char *p = FArena.data() + r.Offset;
    const int cs = FDatabase ? FDatabase->Attachment().CharSetId() : 52;
    for (size_t i = 0; i < FColumns.size(); ++i) {
        // Steps over the flag byte; for a NULL nothing follows it, and the entry in out stays
        // empty.
        if (*p++ != 0)
            continue;
        // The start of a column is known only once the one before it has been decoded, so columns
        // cannot be skipped or taken out of order.
        p = DecodeColumn(FColumns[i], p, cs, out[i]);
    }
    return out;
}

// Fills the buffer from the row the statement holds now, without touching FArena or FRows.
void TFIBCustomDataSet::DecodeStatementRow(TRecBuf &Buffer) const {
    fb::SqlDa &f = FQSelect->StatementHandle()->Fields();
    const int cs = FDatabase->Attachment().CharSetId();
    Buffer.Values.resize(size_t(SlotCount()));
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const fb::SqlVar &v = f[Integer(i)];
        TFieldValue &out = Buffer.Values[i];
        const Column &c = FColumns[i];
        // Blobs are read through the variable, because DecodeColumn expects the length-prefixed
        // form that EncodeCurrent builds in the arena.
        if (v.IsNull())
            out = TFieldValue();
        else if (c.type == SQL_BLOB || c.type == SQL_QUAD || c.type == SQL_ARRAY)
            out = c.type == SQL_ARRAY ? TFieldValue()
                  : c.subType == 1    ? TFieldValue(v.AsString())
                                      : TFieldValue(v.AsBytes());
        else
            DecodeColumn(c, v.RawData(), cs, out);
    }
    // Slots past the statement's columns are cleared, so a reused buffer does not show values of
    // the previous record.
    for (size_t i = FColumns.size(); i < Buffer.Values.size(); ++i)
        Buffer.Values[i] = TFieldValue();
    // The row has no id here, so there is nothing a bookmark could refer to.
    Buffer.Bookmark.clear();
    Buffer.Flag = bfCurrent;
}

void TFIBCustomDataSet::Decode(const Row &r, TRecBuf &Buffer) const {
    std::vector<TFieldValue> values = DecodeValues(r);
    Buffer.Values.resize(size_t(SlotCount()));
    // Both bounds are needed: a row's stored values may be more or fewer than the present slots.
    // Extra values are dropped and missing ones cleared below.
    for (size_t i = 0; i < values.size() && i < Buffer.Values.size(); ++i)
        Buffer.Values[i] = std::move(values[i]);
    for (size_t i = values.size(); i < Buffer.Values.size(); ++i)
        Buffer.Values[i] = TFieldValue();
    Buffer.Bookmark = MakeBookmark(r.Id);
    Buffer.Flag = bfCurrent;
}

// The bookmark is the row id in 8 bytes. Holding no position, it still finds its row after a sort.
TBookmark TFIBCustomDataSet::MakeBookmark(qint64 id) {
    TBookmark b(8, Qt::Uninitialized);
    qToBigEndian(id, b.data());
    return b;
}

qint64 TFIBCustomDataSet::BookmarkId(const TBookmark &b) {
    // A bookmark of any other length, such as an empty one, gives -1.
    return b.size() == 8 ? qFromBigEndian<qint64>(b.constData()) : -1;
}

Integer TFIBCustomDataSet::IndexOfId(qint64 id) const {
    // Built on first use after an invalidation. Code that reorders or removes rows must call
    // InvalidateIndex, since the check below notices only growth: with 100 entries and 150 rows it
    // adds positions 100 to 149.
    if (!FIndexValid) {
        FIndex.clear();
        for (size_t i = 0; i < FRows.size(); ++i)
            FIndex.emplace(FRows[i].Id, Integer(i));
        FIndexValid = true;
    }
    // Rows appended by fetching keep the index valid.
    if (FIndex.size() < FRows.size())
        for (size_t i = FIndex.size(); i < FRows.size(); ++i)
            FIndex.emplace(FRows[i].Id, Integer(i));
    const auto it = FIndex.find(id);
    return it == FIndex.end() ? -1 : it->second;
}

// The index is not checked, so callers must make sure it lies within FRows.
void TFIBCustomDataSet::Fill(Integer index, TRecBuf &Buffer) { Decode(FRows[size_t(index)], Buffer); }

TGetResult TFIBCustomDataSet::GetRecord(TRecBuf &Buffer, TGetMode GetMode, bool) {
    if (IsUnidirectional()) {
        // Nothing is cached: the row goes from the statement straight into the buffer.
        switch (GetMode) {
        case gmCurrent:
            // The statement still holds the last row fetched: decode it again rather than keep a copy of every row.
            if (!FUniRowValid)
                return grError;
            DecodeStatementRow(Buffer);
            return grOK;
        case gmPrior:
            // A forward-only statement cannot step back.
            return grBOF;
        case gmNext:
            // Rows the filter refuses are passed over for good, as the next fetch replaces them in
            // the statement.
            for (;;) {
                if (FAllFetched || !FCursorOpen || !FQSelect->StatementHandle()->Fetch()) {
                    FAllFetched = true;
                    // The statement no longer holds a row, so gmCurrent now fails and RecordCount
                    // returns 0.
                    FUniRowValid = false;
                    return grEOF;
                }
                DecodeStatementRow(Buffer);
                if (FilterAccepts(Buffer)) {
                    FUniRowValid = true;
                    return grOK;
                }
            }
        }
        return grError;
    }
    const Integer n = Integer(FRows.size());
    // FCursor runs from -1, before the first row, to FRows.size(), after the last. Deleted rows
    // stay in FRows with their state set, so every direction has to check for them.
    switch (GetMode) {
    case gmCurrent:
        if (FCursor < 0 || FCursor >= Integer(FRows.size()) || FRows[size_t(FCursor)].State == Status::Deleted)
            return grError;
        Fill(FCursor, Buffer);
        return FilterAccepts(Buffer) ? grOK : grError;
    case gmNext:
        for (;;) {
            // With 3 rows and the cursor on 2, this moves it to 3. A successful fetch then puts a
            // row at position 3; otherwise the cursor rests there as end of file.
            if (FCursor < Integer(FRows.size()))
                ++FCursor;
            if (FCursor >= Integer(FRows.size()) && !FetchNext()) {
                FCursor = Integer(FRows.size());
                return grEOF;
            }
            if (FRows[size_t(FCursor)].State == Status::Deleted)
                continue;
            Fill(FCursor, Buffer);
            if (FilterAccepts(Buffer))
                return grOK;
        }
    case gmPrior:
        for (;;) {
            // From the place after the last row, the step below lands on the last row.
            if (FCursor > n)
                FCursor = n;
            if (FCursor >= 0)
                --FCursor;
            if (FCursor < 0) {
                FCursor = -1;
                return grBOF;
            }
            if (FRows[size_t(FCursor)].State == Status::Deleted)
                continue;
            Fill(FCursor, Buffer);
            if (FilterAccepts(Buffer))
                return grOK;
        }
    }
    return grError;
}

void TFIBCustomDataSet::FetchAll() {
    // FetchNext would put the rows into the cache, which a unidirectional dataset does not use.
    if (IsUnidirectional())
        return;
    while (FetchNext()) {
    }
}

void TFIBCustomDataSet::InternalLast() {
    FetchAll();
    // One past the last row, so that a following gmPrior finds the last row that is neither
    // deleted nor filtered out.
    FCursor = Integer(FRows.size());
}

void TFIBCustomDataSet::InternalSetToRecord(const TRecBuf &Buffer) {
    if (IsUnidirectional())
        return;
    // An unknown row leaves the cursor where it was, whereas InternalGotoBookmark raises an error.
    const Integer i = IndexOfId(BookmarkId(Buffer.Bookmark));
    if (i >= 0)
        FCursor = i;
}

void TFIBCustomDataSet::InternalGotoBookmark(const TBookmark &Bookmark) {
    const Integer i = IndexOfId(BookmarkId(Bookmark));
    if (i < 0)
        DataSetError(this, QStringLiteral("Record not found"));
    FCursor = i;
}

bool TFIBCustomDataSet::BookmarkValid(const TBookmark &Value) const { return IndexOfId(BookmarkId(Value)) >= 0; }

Integer TFIBCustomDataSet::CompareBookmarks(const TBookmark &A, const TBookmark &B) const {
    // Compared by position, not by id, because a sort can put a later id first. If either row is
    // not held, the base class decides.
    const Integer a = IndexOfId(BookmarkId(A)), b = IndexOfId(BookmarkId(B));
    if (a < 0 || b < 0)
        return TDataSet::CompareBookmarks(A, B);
    return a < b ? -1 : (a == b ? 0 : 1);
}

Integer TFIBCustomDataSet::RecordCount() const {
    if (!Active())
        return 0;
    if (IsUnidirectional())
        return FUniRowValid ? 1 : 0;
    // The server is asked once and the answer kept in FServerCount while it is not negative.
    if (FPrepareOptions.Contains(psAskRecordCount) && !FAllFetched && !FCachedUpdates) {
        if (FServerCount < 0)
            FServerCount = const_cast<TFIBCustomDataSet *>(this)->RecordCountFromSrv();
        // With 100 rows counted and a delta of 2 the result is 102, but never less than the rows
        // already held: if 110 are in memory, it is 110.
        return std::max(FServerCount + FServerDelta, Integer(FRows.size()));
    }
    return Integer(FRows.size());
}

Integer TFIBCustomDataSet::RecNo() const {
    // -1 stands for no number: closed, unidirectional, inserting, or a bookmark whose row is not
    // held.
    if (!Active() || IsUnidirectional() || State() == dsInsert)
        return -1;
    const Integer i = IndexOfId(BookmarkId(Bookmark()));
    if (i < 0)
        return -1;
    if (FOptions.Contains(poVisibleRecno) && Filtered()) {
        // The number among the records the filter lets through.
        auto *self = const_cast<TFIBCustomDataSet *>(this);
        // Decodes and filters every row up to the current one, so the cost grows with the
        // position. If the filter accepts positions 0, 2 and 5, the row at 5 is number 3.
        Integer n = 0;
        TRecBuf probe;
        for (Integer k = 0; k <= i; ++k) {
            probe.Values.assign(size_t(SlotCount()), TFieldValue());
            self->Fill(k, probe);
            if (self->FilterAccepts(probe))
                ++n;
        }
        return n;
    }
    return i + 1;
}

// Moves to a position that must already exist in FRows. FCursor has to be set before Resync, which
// reloads the buffers around it.
void TFIBCustomDataSet::GotoIndex(Integer index) {
    Fire(&TDataSet::BeforeScroll);
    FCursor = index;
    CursorPosChanged();
    Resync(TResyncMode{rmCenter});
    Fire(&TDataSet::AfterScroll);
}

void TFIBCustomDataSet::SetRecNo(Integer Value) {
    CheckBrowseMode();
    CheckBiDirectional();
    // Fetches only as many rows as are needed to reach the requested number. A number still out of
    // range afterwards is ignored without an error.
    while (Integer(FRows.size()) < Value && FetchNext()) {
    }
    if (Value < 1 || Value > Integer(FRows.size()) || Value == RecNo())
        return;
    GotoIndex(Value - 1);
}

qint64 TFIBCustomDataSet::CacheBytes() const {
    // Counts reserved capacity, not just the part in use. For rows with their own Values, only the
    // value objects are added, not text or bytes they hold elsewhere.
    qint64 n = qint64(FArena.capacity()) + qint64(FRows.capacity() * sizeof(Row));
    for (const Row &r : FRows)
        if (r.Values)
            n += qint64(r.Values->capacity() * sizeof(TFieldValue));
    return n;
}

Integer TFIBCustomDataSet::RecordCountFromSrv() {
    const TFIBErrorSender sender(this);
    CheckActive();
    // A query of its own leaves the fetch position of FQSelect alone; sharing the transaction lets
    // it count within the same one.
    TFIBQuery q(nullptr);
    q.SetDatabase(FDatabase);
    q.SetTransaction(FTransaction);
    QString text = QStringLiteral("SELECT COUNT(*) FROM (") + FSelectSQL->Text() + QStringLiteral(")");
    // The handler may replace the counting statement before it is run.
    OnAskRecordCount(this, text);
    q.SQL()->SetText(text);
    TFIBXSQLDA *src = FQSelect->Params();
    TFIBXSQLDA *dst = q.Params();
    // Parameters are copied by position. The smaller count limits the loop, because a text changed
    // by the handler may have a different number of them.
    for (Integer i = 0; i < dst->Count() && i < src->Count(); ++i)
        dst->Vars(i)->SetValue(src->Vars(i)->Value());
    q.ExecQuery();
    const Integer n = q.Fields()->Vars(0)->AsInteger();
    q.Close();
    return n;
}
