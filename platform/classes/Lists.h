/*
 * Declares a list of raw pointers and a typed layer that treats the pointers as objects it may
 * own. The layer stores no entries itself: its methods cast and forward to the base. Ownership
 * hangs on the overridden Notify, so a removal made through a TList pointer frees the object too.
 */
#pragma once
// Pointer and object lists.
#include "platform/classes/TypInfo.h"

#include <vector>

// lnDeleted tells an owner to free the entry; lnExtracted says that it left the list but lives on
// with the caller.
enum TListNotification { lnAdded = 0, lnExtracted = 1, lnDeleted = 2 };
// With A B in the list and B C in the source, the results are, in this order: B C, B, A B C, A C,
// C and A.
enum TListAssignOp { laCopy = 0, laAnd = 1, laOr = 2, laXor = 3, laSrcUnique = 4, laDestUnique = 5 };

using TListSortCompare = std::function<int(void *Item1, void *Item2)>;

// A list of untyped pointers; bad indexes raise EListError "List index out of bounds (%d)".
class TList : public TObject {
    QV_OBJECT(TList, TObject)
public:
    TList() = default;
    ~TList() override;

    Integer Add(void *Item);
    void Insert(Integer Index, void *Item);
    void Delete(Integer Index);
    // Removes the first occurrence; returns its former index or -1.
    Integer Remove(void *Item);
    // Removes without the lnDeleted notice; returns the item or null when absent.
    void *Extract(void *Item);
    virtual void Clear();
    Integer IndexOf(void *Item) const;
    void Exchange(Integer Index1, Integer Index2);
    void Move(Integer CurIndex, Integer NewIndex);
    void *First() const;
    void *Last() const;
    // Drops nil entries.
    void Pack();
    void Sort(const TListSortCompare &Compare);
    void Assign(TList *ListA, TListAssignOp AOperator = laCopy, TList *ListB = nullptr);
    TList *Expand() { return this; }

    Integer Count() const { return Integer(FList.size()); }
    void SetCount(Integer NewCount);
    Integer Capacity() const { return Integer(FList.capacity()); }
    void SetCapacity(Integer NewCapacity);
    void *Items(Integer Index) const;
    void *Get(Integer Index) const { return Items(Index); }
    void SetItems(Integer Index, void *Item);
    void Put(Integer Index, void *Item) { SetItems(Index, Item); }
    // A live view of the storage: iterators taken from it can become invalid as soon as the list
    // is changed.
    const std::vector<void *> &List() const { return FList; }

    [[noreturn]] static void Error(const QString &Msg, Integer Data);

protected:
    // Called after the vector has changed. An override must expect the entry to be missing from
    // the list on lnDeleted and lnExtracted.
    virtual void Notify(void *Ptr, TListNotification Action);

private:
    void CheckIndex(Integer Index) const;
    std::vector<void *> FList;
};

// A list of objects that frees them when they leave the list (OwnsObjects, the default).
class TObjectList : public TList {
    QV_OBJECT(TObjectList, TList)
public:
    TObjectList() = default;
    explicit TObjectList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
    ~TObjectList() override;

    Integer Add(TObject *AObject) { return TList::Add(AObject); }
    void Insert(Integer Index, TObject *AObject) { TList::Insert(Index, AObject); }
    Integer Remove(TObject *AObject) { return TList::Remove(AObject); }
    TObject *Extract(TObject *Item) { return static_cast<TObject *>(TList::Extract(Item)); }
    Integer IndexOf(TObject *AObject) const { return TList::IndexOf(AObject); }
    // The cast back from void * is valid for a pointer stored as TObject *, which the typed Add,
    // Insert and SetItems ensure by their parameter type.
    TObject *Items(Integer Index) const { return static_cast<TObject *>(TList::Items(Index)); }
    void SetItems(Integer Index, TObject *AObject) { TList::SetItems(Index, AObject); }
    TObject *First() const { return static_cast<TObject *>(TList::First()); }
    TObject *Last() const { return static_cast<TObject *>(TList::Last()); }
    Integer FindInstanceOf(TClass AClass, bool AExact = true, Integer AStartAt = 0) const;

    bool OwnsObjects() const { return FOwnsObjects; }
    // Has no effect on entries by itself; the flag is read when an entry is deleted, including by
    // the destructor.
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

protected:
    void Notify(void *Ptr, TListNotification Action) override;

private:
    bool FOwnsObjects = true;
};
