/*
 * Refreshes, sorts and searches the rows a dataset holds in FRows, and reads or rewrites the field
 * list and ORDER BY of its select text. Sorting decodes the key values of every row, reorders
 * FRows and discards the id-to-position index, so a position kept across a sort must be found
 * again through the row's id. The locate methods walk positions, fetch further rows on demand and
 * move the cursor only on a match. The clause methods find their place in FSelectSQL by keyword
 * patterns, not by parsing the SQL.
 */
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDataSetsContainer.h"

#include "platform/fib/FbSqlGen.h"
#include "platform/fib/pFIBUpdateObject.h"
#include "platform/fib/FbText.h"

#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cstring>

QV_UNIT(FIBDataSet)

namespace {

// Returns a negative, zero or positive number. A null sorts below every value and two nulls are
// equal, so null against 5 gives -1.
int CompareValues(const QVariant &a, const QVariant &b) {
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // One string is enough to make the comparison textual: the number 10 against the string "9"
    // compares "10" with "9" by the locale's rules.
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().localeAwareCompare(b.toString());
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------- refresh, sort, locate, clauses

void TFIBCustomDataSet::Refresh() {
    const TFIBErrorSender sender(this);
    CheckBrowseMode();
    if (IsEmpty() || IsUnidirectional())
        return;
    Fire(&TDataSet::BeforeRefresh);
    UpdateCursorPos();
    // The bookmark holds the row's id, not its position. If no held row has that id, i is -1 and
    // only the resync below takes place.
    const Integer i = IndexOfId(BookmarkId(Bookmark()));
    if (i >= 0) {
        FCursor = i;
        RefreshRow(i, *ActiveBuffer());
    }
    Resync(TResyncMode());
    Fire(&TDataSet::AfterRefresh);
}

void TFIBCustomDataSet::FullRefresh() {
    const TFIBErrorSender sender(this);
    CheckActive();
    // Must be read before Close. It is an ordinal, so after reopening the cursor returns to the
    // same number, which may be another row if the data changed: 5 moves four rows on from the
    // first, and -1 or 1 stays there.
    const Integer rec = RecNo();
    DisableControls();
    try {
        Close();
        Open();
        if (rec > 1)
            MoveBy(rec - 1);
    } catch (...) {
        // Balances DisableControls before the error goes on; otherwise the attached controls would
        // stay disabled.
        EnableControls();
        throw;
    }
    EnableControls();
}

void TFIBCustomDataSet::RefreshClientFields(bool) {
    if (Active() && !IsEmpty())
        Resync(TResyncMode());
}

void TFIBCustomDataSet::DoSortEx(const QStringList &FieldNames, const QList<bool> &Orderings) {
    CheckBrowseMode();
    CheckBiDirectional();
    for (const QString &n : FieldNames)
        FieldByName(n); // an unknown name raises before anything changes
    // Only rows in memory are sorted, and a row fetched later is appended at the end, so all of
    // them are brought in first.
    FetchAll();
    // Kept for KeepSorted, which sorts again by the same fields.
    FSortFields = FieldNames;
    FSortOrders = Orderings;
    SortRows();
    First();
}

// Restores the last sort order while the cursor stays on the same row. Does nothing without
// poKeepSorting, before a first sort, or when the cursor is on no row.
void TFIBCustomDataSet::KeepSorted() {
    if (!FOptions.Contains(poKeepSorting) || FSortFields.isEmpty() || FCursor < 0 || FCursor >= Integer(FRows.size()))
        return;
    // Taken before the sort because FCursor is a position; afterwards IndexOfId gives the place
    // the row moved to.
    const qint64 id = FRows[size_t(FCursor)].Id;
    SortRows();
    FCursor = IndexOfId(id);
}

// Builds a list of decoded keys paired with row positions, sorts that list, then moves the rows
// into its order. The bytes in FArena stay where they are, since each Row carries its own offset.
void TFIBCustomDataSet::SortRows() {
    QStringList FieldNames;
    QList<bool> Orderings;
    std::vector<Integer> slots;
    std::vector<TField *> sortFields;
    // A sort field that no longer exists is skipped together with its direction, so Orderings,
    // slots and sortFields stay aligned. A missing direction means ascending.
    for (qsizetype i = 0; i < FSortFields.size(); ++i)
        if (TField *f = FindField(FSortFields[i])) {
            FieldNames << FSortFields[i];
            Orderings << FSortOrders.value(i, true);
            slots.push_back(f->Slot());
            sortFields.push_back(f);
        }
    if (slots.empty())
        return;
    std::vector<std::pair<std::vector<TFieldValue>, size_t>> keyed;
    keyed.reserve(FRows.size());
    for (size_t i = 0; i < FRows.size(); ++i) {
        // Decoded once per row here, because the comparison below runs many times for each row.
        const std::vector<TFieldValue> all = DecodeValues(FRows[i]);
        std::vector<TFieldValue> k;
        // A slot outside the decoded values gets an empty value as its key.
        for (Integer s : slots)
            k.push_back(s >= 0 && size_t(s) < all.size() ? all[size_t(s)] : TFieldValue());
        keyed.emplace_back(std::move(k), i);
    }
    // Conversion to Variant is done only when a handler might want it.
    const bool custom = OnCompareFieldValues.Callable() || FContainer;
    // The dataset's own handler decides first, then the container chain, and CompareValues only
    // when neither gives an answer.
    auto compare = [&](size_t k, const TFieldValue &x, const TFieldValue &y) -> int {
        if (custom) {
            const Variant vx = FieldValueToVariant(x, sortFields[k]->DataType());
            const Variant vy = FieldValueToVariant(y, sortFields[k]->DataType());
            if (OnCompareFieldValues.Callable())
                return OnCompareFieldValues(sortFields[k], vx, vy);
            Integer r = 0;
            if (FContainer->CompareFieldValues(this, sortFields[k], vx, vy, r))
                return r;
        }
        return CompareValues(x, y);
    };
    // Equal rows keep their previous order, so sorting by B and then by A leaves B ordered within
    // each A.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        for (size_t k = 0; k < slots.size(); ++k) {
            // The first key that differs decides. Equal keys must end in false for either
            // direction, as std::stable_sort needs a strict ordering.
            const int c = compare(k, a.first[k], b.first[k]);
            if (c != 0)
                return Orderings.value(qsizetype(k), true) ? c < 0 : c > 0;
        }
        return false;
    });
    // Rows are moved only after the sort has finished, so an exception from a compare handler
    // leaves FRows untouched.
    std::vector<Row> sorted;
    sorted.reserve(FRows.size());
    for (auto &k : keyed)
        sorted.push_back(std::move(FRows[k.second]));
    FRows = std::move(sorted);
    // FIndex still maps ids to the old positions, and IndexOfId cannot notice a reorder by itself
    // because the row count is unchanged.
    InvalidateIndex();
}

void TFIBCustomDataSet::SortByField(const QString &FieldName, bool Ordering) { DoSortEx({FieldName}, {Ordering}); }

bool TFIBCustomDataSet::LocateFrom(Integer start, Integer step, const QString &KeyFields, const QVariant &KeyValues,
                                   TLocateOptions Options) {
    // Walks from position start by step, reading each row into a probe buffer, so the visible
    // record changes only when GotoIndex is called for a match.
    CheckBrowseMode();
    CheckBiDirectional();
    QStringList names;
    for (const QString &n : KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names << n.trimmed();
    std::vector<TField *> fields;
    for (const QString &n : names)
        fields.push_back(FieldByName(n));
    // A single field accepts a bare value; several fields need a list. Keys missing from the list
    // count as null: "A;B" with the list {7} finds A = 7 where B is null.
    const QVariantList values = fields.size() == 1 && KeyValues.typeId() != QMetaType::QVariantList
                                    ? QVariantList{KeyValues}
                                    : KeyValues.toList();
    TRecBuf probe;
    for (Integer i = start;; i += step) {
        if (i < 0)
            return false;
        // Going forward, the search fetches one row each time it passes the end of FRows, so it
        // reads no further than the match.
        if (i >= Integer(FRows.size()) && !FetchNext())
            return false;
        Fill(i, probe);
        if (!FilterAccepts(probe))
            continue;
        bool match = true;
        for (size_t k = 0; k < fields.size() && match; ++k) {
            const Integer s = fields[k]->Slot();
            const QVariant v = s >= 0 && size_t(s) < probe.Values.size() ? probe.Values[size_t(s)] : QVariant();
            const QVariant key = qsizetype(k) < values.size() ? values[qsizetype(k)] : QVariant();
            // A null key matches only a null value, whatever the options.
            const bool vn = !v.isValid() || v.isNull(), kn = !key.isValid() || key.isNull();
            if (vn || kn) {
                match = vn == kn;
                continue;
            }
            // If either side is a string, both are compared as text. loPartialKey and
            // loCaseInsensitive apply only here; other types must be equal as doubles.
            if (v.typeId() == QMetaType::QString || key.typeId() == QMetaType::QString) {
                const QString a = v.toString(), b = key.toString();
                const Qt::CaseSensitivity cs =
                    Options.Contains(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
                match = Options.Contains(loPartialKey) ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
            } else {
                match = v.toDouble() == key.toDouble();
            }
        }
        if (match) {
            GotoIndex(i);
            return true;
        }
    }
}

bool TFIBCustomDataSet::Locate(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options) {
    return LocateFrom(0, 1, KeyFields, KeyValues, Options);
}

bool TFIBCustomDataSet::LocateNext(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options) {
    const Integer cur = RecNo();
    // Where RecNo is the position plus one, its value is already the position of the next row: on
    // record 3, at position 2, the search starts at 3. Without a current record it starts at 0.
    return LocateFrom(cur < 1 ? 0 : cur, 1, KeyFields, KeyValues, Options);
}

bool TFIBCustomDataSet::LocatePrior(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options) {
    const Integer cur = RecNo();
    // On record 3 the search starts at position 1 and runs down to 0; the first record has nothing
    // before it.
    return cur > 1 && LocateFrom(cur - 2, -1, KeyFields, KeyValues, Options);
}

namespace {
const QRegularExpression &FromRe() {
    static const QRegularExpression re(QStringLiteral("\\bFROM\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression &OrderRe() {
    static const QRegularExpression re(QStringLiteral("\\bORDER\\s+BY\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}
} // namespace

QString TFIBCustomDataSet::FieldsClause() const {
    const QString sql = FSelectSQL->Text();
    static const QRegularExpression sel(QStringLiteral("^\\s*SELECT\\b"), QRegularExpression::CaseInsensitiveOption);
    const auto s = sel.match(sql);
    const auto f = FromRe().match(sql);
    if (!s.hasMatch() || !f.hasMatch())
        return QString();
    // "SELECT A, B FROM T" gives "A, B". The result is empty when the text does not begin with
    // SELECT or has no FROM.
    return sql.mid(s.capturedEnd(), f.capturedStart() - s.capturedEnd()).trimmed();
}

void TFIBCustomDataSet::SetFieldsClause(const QString &v) {
    const QString sql = FSelectSQL->Text();
    static const QRegularExpression sel(QStringLiteral("^\\s*SELECT\\b"), QRegularExpression::CaseInsensitiveOption);
    const auto s = sel.match(sql);
    const auto f = FromRe().match(sql);
    if (!s.hasMatch() || !f.hasMatch())
        return;
    // "SELECT A FROM T" with v = "B" becomes "SELECT B", a line break and "FROM T"; everything
    // from FROM on is kept as it was.
    FSelectSQL->SetText(sql.left(s.capturedEnd()) + QLatin1Char(' ') + v + QLatin1Char('\n') +
                        sql.mid(f.capturedStart()));
}

QString TFIBCustomDataSet::OrderClause() const {
    const QString sql = FSelectSQL->Text();
    QRegularExpressionMatch last;
    // The last ORDER BY is the one used, so an earlier one inside a subquery is passed over.
    auto it = OrderRe().globalMatch(sql);
    while (it.hasNext())
        last = it.next();
    return last.hasMatch() ? sql.mid(last.capturedEnd()).trimmed() : QString();
}

void TFIBCustomDataSet::SetOrderClause(const QString &v) {
    const QString sql = FSelectSQL->Text();
    QRegularExpressionMatch last;
    auto it = OrderRe().globalMatch(sql);
    while (it.hasNext())
        last = it.next();
    const QString head = last.hasMatch() ? sql.left(last.capturedStart()).trimmed() : sql.trimmed();
    // A blank v removes the clause. Otherwise all text from the last ORDER BY to the end is
    // replaced.
    FSelectSQL->SetText(v.trimmed().isEmpty() ? head : head + QStringLiteral("\nORDER BY ") + v.trimmed());
}
