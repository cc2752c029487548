/*
 * Declares an abstract list of lines with optional objects and its vector-backed implementation. A
 * descendant of TStrings has to supply Count, Get, Insert, Delete and Clear; the remaining
 * operations are built on these and can be overridden where the store can do better. TStringList
 * does so to add sorting, duplicate control, object ownership and change events. Its order rests
 * on CompareStrings, which the binary search and the sort share, so the two must not drift apart.
 */
#pragma once
// TStrings and TStringList (included by Classes.h).
#include "platform/classes/Classes.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TStream;
class TStringList;

// Decides what adding an equal line to a sorted list does: keep the old line, store both, or
// throw. Equal means that CompareStrings answers 0, so by default case is ignored.
enum TDuplicates { dupIgnore = 0, dupAccept = 1, dupError = 2 };

class TStrings : public TPersistent {
    QV_OBJECT(TStrings, TPersistent)
public:
    TStrings() = default;
    ~TStrings() override = default;

    // The abstract store.
    virtual Integer Count() const = 0;
    virtual QString Get(Integer Index) const = 0;
    // The default deletes and reinserts the line. It carries the object over, but passes through a
    // moment with one line fewer.
    virtual void Put(Integer Index, const QString &S);
    virtual TObject *GetObject(Integer Index) const;
    virtual void PutObject(Integer Index, TObject *AObject);
    virtual void Insert(Integer Index, const QString &S) = 0;
    // Indexes of the lines that follow drop by one, so a loop that deletes should run from the
    // end.
    virtual void Delete(Integer Index) = 0;
    virtual void Clear() = 0;

    // These plain accessors forward to the virtual ones, so a descendant overrides Get, Put,
    // GetObject and PutObject and leaves these alone.
    QString Strings(Integer Index) const { return Get(Index); }
    QString operator[](Integer Index) const { return Get(Index); }
    void SetStrings(Integer Index, const QString &S) { Put(Index, S); }
    TObject *Objects(Integer Index) const { return GetObject(Index); }
    void SetObjects(Integer Index, TObject *AObject) { PutObject(Index, AObject); }

    virtual Integer Add(const QString &S);
    virtual Integer AddObject(const QString &S, TObject *AObject);
    void Append(const QString &S) { Add(S); }
    virtual void AddStrings(TStrings *Strings);
    void AddStrings(const QStringList &Strings);
    virtual void InsertObject(Integer Index, const QString &S, TObject *AObject);
    virtual void Exchange(Integer Index1, Integer Index2);
    virtual void Move(Integer CurIndex, Integer NewIndex);
    // Case-insensitive by default (TStringList: CaseSensitive).
    virtual Integer IndexOf(const QString &S) const;
    Integer IndexOfName(const QString &Name) const;
    Integer IndexOfObject(TObject *AObject) const;
    bool Equals(TStrings *Strings) const;
    void Assign(TPersistent *Source) override;

    // Brackets nest, and each BeginUpdate needs its EndUpdate on the exception path too.
    void BeginUpdate();
    void EndUpdate();
    Integer UpdateCount() const { return FUpdateCount; }

    // Every line followed by CR LF; set: split at CR LF, CR or LF, a NUL ends the text.
    virtual QString Text() const;
    virtual void SetText(const QString &Value);
    QString CommaText() const;
    void SetCommaText(const QString &Value);
    // Written and parsed with the three settings below, so a text reads back properly only under
    // the settings it was made with.
    QString DelimitedText() const;
    void SetDelimitedText(const QString &Value);
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar Value) { FDelimiter = Value; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar Value) { FQuoteChar = Value; }
    // When set, blanks belong to the items and only the delimiter splits: "a b,c" gives two items
    // instead of three.
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar Value) { FNameValueSeparator = Value; }

    // "Name=Value" lines.
    QString Names(Integer Index) const;
    QString Values(const QString &Name) const;
    // An empty value deletes the line.
    void SetValues(const QString &Name, const QString &Value);
    QString ValueFromIndex(Integer Index) const;
    void SetValueFromIndex(Integer Index, const QString &Value);

    // Files and streams hold CP1251 text.
    virtual void LoadFromFile(const QString &FileName);
    virtual void SaveToFile(const QString &FileName) const;
    virtual void LoadFromStream(TStream *Stream);
    virtual void SaveToStream(TStream *Stream) const;

    QStringList ToStringList() const;
    void DefineProperties(TFiler *Filer) override;

protected:
    // Called with true when the outermost update begins and with false when it ends, not for the
    // nested ones.
    virtual void SetUpdateState(bool Updating);
    // Answers a negative number, zero or a positive number. IndexOf and IndexOfName match through
    // it.
    virtual int CompareStrings(const QString &S1, const QString &S2) const;
    [[noreturn]] void Error(const QString &Msg, Integer Data) const;
    QString ExtractName(const QString &S) const;

private:
    QString JoinDelimited(QChar Delim, QChar Quote, bool Strict) const;
    // Depth of open BeginUpdate calls; 0 means that edits notify at once.
    Integer FUpdateCount = 0;
    QChar FDelimiter = QLatin1Char(',');
    QChar FQuoteChar = QLatin1Char('"');
    QChar FNameValueSeparator = QLatin1Char('=');
    bool FStrictDelimiter = false;
};

using TStringListSortCompare = std::function<int(TStringList *List, Integer Index1, Integer Index2)>;

class TStringList : public TStrings {
    QV_OBJECT(TStringList, TStrings)
public:
    TStringList() = default;
    // Passing true hands the attached objects to the list, which then destroys them through Free;
    // they must be on the heap and freed nowhere else.
    explicit TStringList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
    ~TStringList() override;

    // Indexes are Integer while the vector counts in size_t, hence the casts wherever FList is
    // reached.
    Integer Count() const override { return Integer(FList.size()); }
    QString Get(Integer Index) const override;
    // The line itself, no copy made: valid until the list changes.
    const QString &StringRef(Integer Index) const {
        CheckIndex(Index);
        return FList[size_t(Index)].S;
    }
    void Put(Integer Index, const QString &S) override;
    TObject *GetObject(Integer Index) const override;
    void PutObject(Integer Index, TObject *AObject) override;
    Integer Add(const QString &S) override;
    Integer AddObject(const QString &S, TObject *AObject) override;
    void Insert(Integer Index, const QString &S) override;
    void InsertObject(Integer Index, const QString &S, TObject *AObject) override;
    void Delete(Integer Index) override;
    void Clear() override;
    void Exchange(Integer Index1, Integer Index2) override;
    void Move(Integer CurIndex, Integer NewIndex) override;
    Integer IndexOf(const QString &S) const override;

    // Binary search of a sorted list; Index gets the match or the insertion point.
    virtual bool Find(const QString &S, Integer &Index) const;
    virtual void Sort();
    virtual void CustomSort(const TStringListSortCompare &Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    // Affects later additions only; equal lines already in the list stay.
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    // When set, the list frees its objects on Delete, Clear and destruction.
    bool OwnsObjects() const { return FOwnsObjects; }
    // Changes only who frees the objects from now on. Clearing it before Delete or Clear lets the
    // caller keep them.
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

    // Fires after a change, and OnChanging before it, both with the list as sender.
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool Updating) override;
    int CompareStrings(const QString &S1, const QString &S2) const override;
    // The one point through which new lines enter the vector, so a descendant can watch or alter
    // additions here.
    virtual void InsertItem(Integer Index, const QString &S, TObject *AObject);

private:
    struct Item {
        QString S;
        TObject *Obj = nullptr;
    };
    void CheckIndex(Integer Index) const;
    void QuickSort(Integer L, Integer R, const TStringListSortCompare &Compare);
    // Defined in StringList.cpp, so it can be used only from there.
    template <class Compare, class Swapper> void QuickSortBy(Integer L, Integer R, Compare &Cmp, Swapper &Swap);
    void ExchangeItems(Integer Index1, Integer Index2);

    // While FSorted is true the items stand in CompareStrings order, which Find relies on.
    std::vector<Item> FList;
    bool FSorted = false;
    // Looked at only when adding to a sorted list and when Find meets a match.
    TDuplicates FDuplicates = dupIgnore;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
};
