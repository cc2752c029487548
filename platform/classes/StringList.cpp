/*
 * Implements string lists in two layers: TStrings builds searching, text conversion, name=value
 * access and file or stream transfer on a few virtual storage methods, and TStringList supplies
 * that storage as a vector of line and object pairs. Text coming from files, streams or delimited
 * strings is split into lines that go through the virtual Add, so the sorting and duplicate rules
 * apply to it too. Bulk changes are bracketed by BeginUpdate and EndUpdate, which fold the
 * notifications of the nested edits into one pair. While a TStringList is sorted, inserting at a
 * chosen place and overwriting a line are refused.
 */
#include "platform/classes/StringList.h"

#include "platform/classes/Streams.h"
#include "platform/rtl/Cp1251.h"
#include "platform/rtl/SysUtils.h"

#include <QFile>

#include <algorithm>
#include <typeinfo>

QV_UNIT(Classes)

QV_CLASS_IMPL(TStrings)
QV_CLASS_IMPL(TStringList)

namespace {
const QString kListIndexError = QStringLiteral("List index out of bounds (%d)");
const QString kDuplicateString = QStringLiteral("String list does not allow duplicates");
const QString kSortedListError = QStringLiteral("Operation not allowed on sorted list");
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TStrings.

void TStrings::Error(const QString &Msg, Integer Data) const {
    // Messages without %d pass through unchanged; their callers give 0 as Data.
    QString text = Msg;
    text.replace(QLatin1String("%d"), QString::number(Data));
    throw EStringListError(text);
}

// Generic replacement for a store without an in-place write. The object is fetched first, because
// Delete drops the entry that holds it, and goes back in with the new text. A store that frees
// objects in Delete has to override this, as TStringList does, or the reinserted pointer would be
// dangling.
void TStrings::Put(Integer Index, const QString &S) {
    TObject *obj = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, obj);
}

TObject *TStrings::GetObject(Integer) const { return nullptr; }

// Dropping the object silently lets AddObject and InsertObject work on a store that keeps lines
// only.
void TStrings::PutObject(Integer, TObject *) {}

Integer TStrings::Add(const QString &S) {
    const Integer result = Count();
    Insert(result, S);
    return result;
}

// The index comes from Add rather than from Count, because an override of Add may place the line
// somewhere other than the end.
Integer TStrings::AddObject(const QString &S, TObject *AObject) {
    const Integer result = Add(S);
    PutObject(result, AObject);
    return result;
}

void TStrings::AddStrings(TStrings *Strings) {
    if (!Strings)
        return;
    BeginUpdate();
    try {
        // The count is read once before the loop, so adding a list to itself ends: A, B becomes A,
        // B, A, B.
        const Integer n = Strings->Count();
        for (Integer i = 0; i < n; ++i)
            AddObject(Strings->Get(i), Strings->GetObject(i));
    } catch (...) {
        // Without this call the update count would stay above zero after an exception and the list
        // would send no more notifications. The other bulk methods follow the same pattern.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::AddStrings(const QStringList &Strings) {
    BeginUpdate();
    try {
        for (const QString &s : Strings)
            Add(s);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::InsertObject(Integer Index, const QString &S, TObject *AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

// The text and object of Index1 are saved first, because the first Put overwrites them before they
// can reach Index2.
void TStrings::Exchange(Integer Index1, Integer Index2) {
    BeginUpdate();
    try {
        const QString s = Get(Index1);
        TObject *o = GetObject(Index1);
        Put(Index1, Get(Index2));
        PutObject(Index1, GetObject(Index2));
        Put(Index2, s);
        PutObject(Index2, o);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// NewIndex is the position after the removal: moving 0 to 2 in A, B, C, D gives B, C, A, D. The
// object pointer must survive Delete, so a store that owns its objects needs its own version.
void TStrings::Move(Integer CurIndex, Integer NewIndex) {
    if (CurIndex == NewIndex)
        return;
    BeginUpdate();
    try {
        const QString s = Get(CurIndex);
        TObject *o = GetObject(CurIndex);
        Delete(CurIndex);
        InsertObject(NewIndex, s, o);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::CompareStrings(const QString &S1, const QString &S2) const { return AnsiCompareText(S1, S2); }

// A linear scan that returns the first match. It compares through CompareStrings, so an override
// of that method decides whether case counts.
Integer TStrings::IndexOf(const QString &S) const {
    const Integer n = Count();
    for (Integer i = 0; i < n; ++i)
        if (CompareStrings(Get(i), S) == 0)
            return i;
    return -1;
}

QString TStrings::ExtractName(const QString &S) const {
    const int p = S.indexOf(FNameValueSeparator);
    return p >= 0 ? S.left(p) : QString();
}

// Only the part before the first separator is compared. A line without a separator is passed over
// even for an empty Name, while a line such as "=x" does match an empty Name.
Integer TStrings::IndexOfName(const QString &Name) const {
    const Integer n = Count();
    for (Integer i = 0; i < n; ++i) {
        const QString s = Get(i);
        const int p = s.indexOf(FNameValueSeparator);
        if (p >= 0 && CompareStrings(s.left(p), Name) == 0)
            return i;
    }
    return -1;
}

// A null AObject finds the first line that has no object.
Integer TStrings::IndexOfObject(TObject *AObject) const {
    const Integer n = Count();
    for (Integer i = 0; i < n; ++i)
        if (GetObject(i) == AObject)
            return i;
    return -1;
}

// Lines are compared exactly, with case, whatever CompareStrings does. The attached objects take
// no part.
bool TStrings::Equals(TStrings *Strings) const {
    if (!Strings || Strings->Count() != Count())
        return false;
    for (Integer i = 0; i < Count(); ++i)
        if (Get(i) != Strings->Get(i))
            return false;
    return true;
}

// Takes over lines and objects, but not the delimiter, quote or separator settings. A source that
// is no TStrings is left to the base class.
void TStrings::Assign(TPersistent *Source) {
    if (auto *src = dynamic_cast<TStrings *>(Source)) {
        // Assigning a list to itself must stop here, since Clear would empty the source before it
        // is copied.
        if (src == this)
            return;
        BeginUpdate();
        try {
            Clear();
            AddStrings(src);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

// SetUpdateState runs while the count is still 0, because TStringList::Changing stays silent at
// any other count. Calls nest, and the outermost one alone reports.
void TStrings::BeginUpdate() {
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

// The count drops before SetUpdateState runs, so that TStringList::Changed sees 0 and notifies. A
// surplus call is ignored, which keeps the count from going negative.
void TStrings::EndUpdate() {
    if (FUpdateCount <= 0)
        return;
    --FUpdateCount;
    if (FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// An empty list gives an empty text and a single empty line gives just CR LF, so SetText can tell
// the two apart.
QString TStrings::Text() const {
    QString result;
    const Integer n = Count();
    for (Integer i = 0; i < n; ++i) {
        result += Get(i);
        result += QLatin1String("\r\n");
    }
    return result;
}

// Each pass takes the characters up to a break and then steps over that break. "a", CR LF, CR LF,
// "b" gives a, an empty line and b; a break at the very end of the text adds no further line.
void TStrings::SetText(const QString &Value) {
    BeginUpdate();
    try {
        Clear();
        const QChar *p = Value.constData();
        const QChar *end = p + Value.size();
        while (p < end && p->unicode() != 0) {
            const QChar *start = p;
            while (p < end && p->unicode() != 0 && p->unicode() != 10 && p->unicode() != 13)
                ++p;
            Add(QString(start, p - start));
            // A CR and an LF directly after it count as one break. In the order LF, CR they are
            // two, with an empty line between them.
            if (p < end && p->unicode() == 13)
                ++p;
            if (p < end && p->unicode() == 10)
                ++p;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QString TStrings::CommaText() const { return JoinDelimited(QLatin1Char(','), QLatin1Char('"'), false); }

// Borrows the general parser by setting the comma format for the length of the call. The list's
// own three settings are put back on both the normal and the exception path.
void TStrings::SetCommaText(const QString &Value) {
    const QChar d = FDelimiter, q = FQuoteChar;
    const bool strict = FStrictDelimiter;
    FDelimiter = QLatin1Char(',');
    FQuoteChar = QLatin1Char('"');
    FStrictDelimiter = false;
    try {
        SetDelimitedText(Value);
    } catch (...) {
        FDelimiter = d;
        FQuoteChar = q;
        FStrictDelimiter = strict;
        throw;
    }
    FDelimiter = d;
    FQuoteChar = q;
    FStrictDelimiter = strict;
}

QString TStrings::DelimitedText() const { return JoinDelimited(FDelimiter, FQuoteChar, FStrictDelimiter); }

QString TStrings::JoinDelimited(QChar Delim, QChar Quote, bool Strict) const {
    const Integer n = Count();
    // A single empty line is written as two quotes, because an empty result already stands for an
    // empty list.
    if (n == 1 && Get(0).isEmpty())
        return QString(Quote) + Quote;
    QString result;
    for (Integer i = 0; i < n; ++i) {
        QString s = Get(i);
        bool quote = false;
        for (QChar c : s) {
            const char16_t u = c.unicode();
            // Blanks and control characters force quotes only when not strict, since the strict
            // parser does not split at them. With the default settings the lines "a b" and "c"
            // become "a b",c with the quotes around the first item kept.
            if (u == 0 || c == Quote || c == Delim || (!Strict && u <= ' ')) {
                quote = true;
                break;
            }
        }
        if (quote)
            s = AnsiQuotedStr(s, Quote);
        if (i > 0)
            result += Delim;
        result += s;
    }
    return result;
}

void TStrings::SetDelimitedText(const QString &Value) {
    // Follows the class library's scanner: leading blanks skipped (unless strict), quoted items with doubled
    // quotes, a trailing delimiter adds an empty item.
    auto blank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= ' '; };
    BeginUpdate();
    try {
        Clear();
        const qsizetype n = Value.size();
        qsizetype p = 0;
        // Reading past the end answers NUL, so the scanner can look one character ahead without a
        // bounds check, and the end of the text and an embedded NUL stop it alike.
        auto at = [&](qsizetype i) { return i < n ? Value.at(i) : QChar(0); };
        if (!FStrictDelimiter)
            while (blank(at(p)))
                ++p;
        while (at(p).unicode() != 0) {
            QString s;
            if (at(p) == FQuoteChar) {
                ++p;
                while (at(p).unicode() != 0) {
                    if (at(p) == FQuoteChar) {
                        // Two quotes in a row stand for one inside the item, and a lone quote
                        // closes it. An item whose closing quote is missing runs to the end of the
                        // text.
                        if (at(p + 1) == FQuoteChar) {
                            s += FQuoteChar;
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    s += at(p);
                    ++p;
                }
            } else {
                const qsizetype start = p;
                while (at(p).unicode() != 0 && at(p) != FDelimiter && (FStrictDelimiter || at(p).unicode() > ' '))
                    ++p;
                s = Value.mid(start, p - start);
            }
            Add(s);
            if (!FStrictDelimiter)
                while (blank(at(p)))
                    ++p;
            if (at(p) == FDelimiter) {
                // The loop ends at the NUL and would lose the item after a final delimiter, so it
                // is added here: "a," gives a and an empty line.
                if (at(p + 1).unicode() == 0)
                    Add(QString());
                // The first step passes the delimiter itself, and the further ones pass the blanks
                // before the next item, unless strict.
                do {
                    ++p;
                } while (!FStrictDelimiter && blank(at(p)));
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QString TStrings::Names(Integer Index) const { return ExtractName(Get(Index)); }

// Skips the name and the one-character separator. A missing name and a name with an empty value
// both answer an empty string.
QString TStrings::Values(const QString &Name) const {
    const Integer i = IndexOfName(Name);
    return i >= 0 ? Get(i).mid(Name.size() + 1) : QString();
}

// A name not yet present gets a blank line from Add, which Put then fills at the index Add
// returned. An empty value for an unknown name does nothing.
void TStrings::SetValues(const QString &Name, const QString &Value) {
    Integer i = IndexOfName(Name);
    if (!Value.isEmpty()) {
        if (i < 0)
            i = Add(QString());
        Put(i, Name + FNameValueSeparator + Value);
    } else if (i >= 0) {
        Delete(i);
    }
}

// A negative index answers an empty string, so the -1 that IndexOfName gives for a missing name
// can be passed straight in.
QString TStrings::ValueFromIndex(Integer Index) const {
    if (Index < 0)
        return QString();
    return Get(Index).mid(Names(Index).size() + 1);
}

// A negative index with a value appends a line; its name part is empty, so the value "x" is stored
// as "=x" with the default separator.
void TStrings::SetValueFromIndex(Integer Index, const QString &Value) {
    if (!Value.isEmpty()) {
        if (Index < 0)
            Index = Add(QString());
        Put(Index, Names(Index) + FNameValueSeparator + Value);
    } else if (Index >= 0) {
        Delete(Index);
    }
}

// A file that cannot be opened throws before SetText is reached, so the list keeps its old lines.
void TStrings::LoadFromFile(const QString &FileName) {
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    SetText(Cp1251Decode(bytes));
}

void TStrings::SaveToFile(const QString &FileName) const {
    SaveBytesToFile(FileName, Cp1251Encode(Text()));
}

// Loads from the current position to the end, not from the start of the stream. With nothing left
// to read the list ends up empty; a null stream leaves it untouched.
void TStrings::LoadFromStream(TStream *Stream) {
    if (!Stream)
        return;
    const Int64 size = Stream->Size() - Stream->Position();
    QByteArray bytes;
    if (size > 0) {
        bytes.resize(qsizetype(size));
        const Int64 got = Stream->Read(bytes.data(), size);
        // Read may deliver less than asked for, so the buffer is cut to what arrived and unread
        // bytes do not become text.
        bytes.resize(qsizetype(std::max<Int64>(got, 0)));
    }
    SetText(Cp1251Decode(bytes));
}

// WriteBuffer is used rather than Write because it throws when not all bytes could be written.
void TStrings::SaveToStream(TStream *Stream) const {
    if (!Stream)
        return;
    const QByteArray bytes = Cp1251Encode(Text());
    Stream->WriteBuffer(bytes.constData(), bytes.size());
}

QStringList TStrings::ToStringList() const {
    QStringList out;
    const Integer n = Count();
    out.reserve(n);
    for (Integer i = 0; i < n; ++i)
        out << Get(i);
    return out;
}

// DefineProperties (the "Strings" list) lives with the filer in Filer.cpp.

// ---------------------------------------------------------------------------------------------------------------
// TStringList.

TStringList::~TStringList() {
    // The handlers are dropped first, so nothing that happens while the objects below are freed
    // can call them.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (FOwnsObjects)
        for (auto &item : FList)
            if (item.Obj)
                item.Obj->Free();
    FList.clear();
}

void TStringList::CheckIndex(Integer Index) const {
    if (Index < 0 || Index >= Count())
        Error(kListIndexError, Index);
}

QString TStringList::Get(Integer Index) const {
    CheckIndex(Index);
    return FList[size_t(Index)].S;
}

// A sorted list refuses this, because the new text could break the order that Find depends on. The
// object of the line stays in place.
void TStringList::Put(Integer Index, const QString &S) {
    if (FSorted)
        Error(kSortedListError, 0);
    CheckIndex(Index);
    Changing();
    FList[size_t(Index)].S = S;
    Changed();
}

TObject *TStringList::GetObject(Integer Index) const {
    CheckIndex(Index);
    return FList[size_t(Index)].Obj;
}

// Allowed on a sorted list, as the order depends on the text alone. The object replaced here is
// not freed, even when the list owns its objects.
void TStringList::PutObject(Integer Index, TObject *AObject) {
    CheckIndex(Index);
    Changing();
    FList[size_t(Index)].Obj = AObject;
    Changed();
}

Integer TStringList::Add(const QString &S) { return AddObject(S, nullptr); }

Integer TStringList::AddObject(const QString &S, TObject *AObject) {
    Integer result;
    if (!FSorted) {
        // Find sets result in either case: to the matching line or to the place where S belongs.
        // An unsorted list never gets here, so its duplicates are always accepted.
        result = Count();
    } else if (Find(S, result)) {
        switch (FDuplicates) {
        case dupIgnore:
            // The existing line's index is returned and AObject is not stored, so the caller still
            // has to deal with that object.
            return result;
        case dupError:
            // Error never returns, so this case does not run on into the next one.
            Error(kDuplicateString, 0);
        case dupAccept:
            break;
        }
    }
    InsertItem(result, S, AObject);
    return result;
}

void TStringList::Insert(Integer Index, const QString &S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(Integer Index, const QString &S, TObject *AObject) {
    if (FSorted)
        Error(kSortedListError, 0);
    if (Index < 0 || Index > Count())
        Error(kListIndexError, Index);
    InsertItem(Index, S, AObject);
}

// Both adding and inserting end here. Neither the index nor the order is checked, so callers must
// have settled both.
void TStringList::InsertItem(Integer Index, const QString &S, TObject *AObject) {
    Changing();
    FList.insert(FList.begin() + Index, Item{S, AObject});
    Changed();
}

void TStringList::Delete(Integer Index) {
    CheckIndex(Index);
    Changing();
    TObject *obj = FList[size_t(Index)].Obj;
    // The entry leaves the list before its object is freed, so code run by that object's
    // destruction does not find a dangling pointer here.
    FList.erase(FList.begin() + Index);
    if (FOwnsObjects && obj)
        obj->Free();
    Changed();
}

void TStringList::Clear() {
    if (FList.empty())
        return;
    Changing();
    // The items are moved out first, so the list is already empty while the owned objects are
    // being freed.
    std::vector<Item> old;
    old.swap(FList);
    if (FOwnsObjects)
        for (auto &item : old)
            if (item.Obj)
                item.Obj->Free();
    Changed();
}

// Whole items are swapped, so text and object travel together and no owned object is freed. Both
// indexes are checked before any handler runs.
void TStringList::Exchange(Integer Index1, Integer Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    ExchangeItems(Index1, Index2);
    Changed();
}

void TStringList::Move(Integer CurIndex, Integer NewIndex) {
    if (CurIndex == NewIndex)
        return;
    // Checked before anything moves: a sorted list or a bad index leaves the list as it was, and an owned object
    // is never freed on the way.
    if (FSorted)
        Error(kSortedListError, 0);
    CheckIndex(CurIndex);
    // Count itself is refused as a target; the last valid place is Count - 1.
    CheckIndex(NewIndex);
    Changing();
    Item item = FList[size_t(CurIndex)];
    FList.erase(FList.begin() + CurIndex);
    FList.insert(FList.begin() + NewIndex, item);
    Changed();
}

void TStringList::ExchangeItems(Integer Index1, Integer Index2) { std::swap(FList[size_t(Index1)], FList[size_t(Index2)]); }

int TStringList::CompareStrings(const QString &S1, const QString &S2) const {
    return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

Integer TStringList::IndexOf(const QString &S) const {
    if (!FSorted)
        return TStrings::IndexOf(S);
    Integer index;
    return Find(S, index) ? index : -1;
}

// Needs the lines in CompareStrings order. When the loop ends, l is the first index whose line is
// not less than S, or the matching index itself. Searching b in a, b, b, c with dupAccept hits
// index 1, goes on to the left and ends with l = 1, the first of the equal lines.
bool TStringList::Find(const QString &S, Integer &Index) const {
    bool result = false;
    Integer l = 0, h = Count() - 1;
    while (l <= h) {
        const Integer i = (l + h) >> 1;
        const int c = CompareStrings(FList[size_t(i)].S, S);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                result = true;
                // Without accepted duplicates one hit is enough: h is already i - 1, so setting l
                // to i ends the loop with Index on the match.
                if (FDuplicates != dupAccept)
                    l = i;
            }
        }
    }
    Index = l;
    return result;
}

// A list marked sorted is taken to be in order already, so SetSorted and SetCaseSensitive call
// this while FSorted is false.
void TStringList::Sort() {
    if (FSorted || Count() <= 1)
        return;
    Changing();
    // A subclass may override CompareStrings with an order that these weights do not follow, so
    // the shortcut is kept to the exact class.
    if (typeid(*this) == typeid(TStringList)) {
        // The list's own order: most comparisons are settled by the lines' leading weights, held side by side,
        // without reaching the lines' text.
        struct Key {
            UInt64 Head, Next; // characters 1-4 and 5-8
        };
        std::vector<Key> keys(FList.size());
        for (size_t i = 0; i < FList.size(); ++i)
            keys[i] = Key{AnsiCompareKey(FList[i].S, 0), AnsiCompareKey(FList[i].S, 4)};
        auto cmp = [this, &keys](Integer I1, Integer I2) {
            const Key &a = keys[size_t(I1)], &b = keys[size_t(I2)];
            if (a.Head != b.Head)
                return a.Head < b.Head ? -1 : 1;
            if (a.Next != b.Next)
                return a.Next < b.Next ? -1 : 1;
            return CompareStrings(FList[size_t(I1)].S, FList[size_t(I2)].S);
        };
        auto swap = [this, &keys](Integer I1, Integer I2) {
            ExchangeItems(I1, I2);
            // The keys are looked up by list index, so they have to move together with their
            // items.
            std::swap(keys[size_t(I1)], keys[size_t(I2)]);
        };
        QuickSortBy(0, Count() - 1, cmp, swap);
    } else {
        auto cmp = [this](Integer I1, Integer I2) { return CompareStrings(FList[size_t(I1)].S, FList[size_t(I2)].S); };
        auto swap = [this](Integer I1, Integer I2) { ExchangeItems(I1, I2); };
        QuickSortBy(0, Count() - 1, cmp, swap);
    }
    Changed();
}

// Compare receives the list and two indexes, not texts, and reads the items as they stand at that
// moment of the sort. A sorted list keeps its order and the call does nothing.
void TStringList::CustomSort(const TStringListSortCompare &Compare) {
    if (FSorted || Count() <= 1 || !Compare)
        return;
    Changing();
    QuickSort(0, Count() - 1, Compare);
    Changed();
}

void TStringList::QuickSort(Integer L, Integer R, const TStringListSortCompare &Compare) {
    auto cmp = [this, &Compare](Integer I1, Integer I2) { return Compare(this, I1, I2); };
    auto swap = [this](Integer I1, Integer I2) { ExchangeItems(I1, I2); };
    QuickSortBy(L, R, cmp, swap);
}

// Quicksort that knows the items only by index. It recurses into the left part and loops on for
// the right. For c, a, b the pivot is a at 1: swapping 0 and 1 gives a, c, b, then the pass over 1
// to 2 gives a, b, c.
template <class Compare, class Swapper>
void TStringList::QuickSortBy(Integer L, Integer R, Compare &Cmp, Swapper &Swap) {
    Integer i, j, p;
    do {
        i = L;
        j = R;
        p = (L + R) >> 1;
        do {
            // The bounds keep an inconsistent comparison from running off the list.
            while (i < R && Cmp(i, p) < 0)
                ++i;
            while (j > L && Cmp(j, p) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    Swap(i, j);
                // The pivot is kept as an index, not as a copy, so when a swap moves it p has to
                // follow. Otherwise the rest of the pass would compare against another item.
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (L < j)
            QuickSortBy(L, j, Cmp, Swap);
        L = i;
    } while (i < R);
}

// Sorting comes before the flag is set, because Sort does nothing on a list that is already marked
// sorted. Switching off leaves the lines as they are.
void TStringList::SetSorted(bool Value) {
    if (FSorted == Value)
        return;
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (FCaseSensitive == Value)
        return;
    FCaseSensitive = Value;
    // A sorted list is put in the new order at once.
    if (FSorted) {
        // Cleared for the moment so that Sort does not return at once.
        FSorted = false;
        Sort();
        FSorted = true;
    }
}

void TStringList::Changed() {
    if (UpdateCount() == 0)
        OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0)
        OnChanging(this);
}

// Within a bracket the individual edits stay silent, so handlers get one OnChanging at the
// outermost BeginUpdate and one OnChange at the matching EndUpdate.
void TStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}
