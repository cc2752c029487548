/*
 * Implements a growable pointer list over one std::vector, and an object list that frees what it
 * owns. Add, Insert, Delete, SetItems and Clear change the vector first and then call the virtual
 * Notify, which is where the object list frees entries reported as lnDeleted. Pack, Sort, Exchange
 * and Move send no notice, as they neither drop nor bring in a non-null entry. A destructor has to
 * run Clear at its own class level, because a virtual call made there does not reach a derived
 * Notify.
 */
#include "platform/classes/Lists.h"

#include <algorithm>

QV_UNIT(Classes)

QV_CLASS_IMPL(TList)
QV_CLASS_IMPL(TObjectList)

TList::~TList() { Clear(); }

void TList::Error(const QString &Msg, Integer Data) {
    QString text = Msg;
    text.replace(QLatin1String("%d"), QString::number(Data));
    throw EListError(text);
}

void TList::CheckIndex(Integer Index) const {
    if (Index < 0 || Index >= Count())
        Error(QStringLiteral("List index out of bounds (%d)"), Index);
}

Integer TList::Add(void *Item) {
    FList.push_back(Item);
    if (Item)
        Notify(Item, lnAdded);
    return Count() - 1;
}

void TList::Insert(Integer Index, void *Item) {
    if (Index < 0 || Index > Count())
        Error(QStringLiteral("List index out of bounds (%d)"), Index);
    FList.insert(FList.begin() + Index, Item);
    if (Item)
        Notify(Item, lnAdded);
}

void TList::Delete(Integer Index) {
    CheckIndex(Index);
    void *item = FList[size_t(Index)];
    // The entry is gone before the notice goes out, so a Notify override sees the list without it.
    // Null entries leave silently.
    FList.erase(FList.begin() + Index);
    if (item)
        Notify(item, lnDeleted);
}

Integer TList::Remove(void *Item) {
    const Integer i = IndexOf(Item);
    if (i >= 0)
        Delete(i);
    return i;
}

void *TList::Extract(void *Item) {
    const Integer i = IndexOf(Item);
    if (i < 0)
        return nullptr;
    FList.erase(FList.begin() + i);
    Notify(Item, lnExtracted);
    return Item;
}

void TList::Clear() {
    // Notices one by one from the end, so an owning list frees each entry after it has left.
    while (!FList.empty()) {
        void *item = FList.back();
        FList.pop_back();
        if (item)
            Notify(item, lnDeleted);
    }
    FList.shrink_to_fit();
}

Integer TList::IndexOf(void *Item) const {
    auto it = std::find(FList.begin(), FList.end(), Item);
    return it == FList.end() ? -1 : Integer(it - FList.begin());
}

void TList::Exchange(Integer Index1, Integer Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FList[size_t(Index1)], FList[size_t(Index2)]);
}

void TList::Move(Integer CurIndex, Integer NewIndex) {
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    void *item = FList[size_t(CurIndex)];
    FList.erase(FList.begin() + CurIndex);
    // NewIndex counts positions after the removal: moving 0 to 2 in A B C D first leaves B C D,
    // then gives B C A D.
    FList.insert(FList.begin() + NewIndex, item);
}

void *TList::First() const { return Items(0); }

// On an empty list this asks for index -1, and First for index 0, so both end in the EListError of
// CheckIndex.
void *TList::Last() const { return Items(Count() - 1); }

void TList::Pack() { FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end()); }

void TList::Sort(const TListSortCompare &Compare) {
    if (!Compare || FList.size() < 2)
        return;
    // The stable sort keeps entries that compare equal in their former order.
    std::stable_sort(FList.begin(), FList.end(), [&Compare](void *a, void *b) { return Compare(a, b) < 0; });
}

void TList::Assign(TList *ListA, TListAssignOp AOperator, TList *ListB) {
    TList *source = ListA;
    if (ListB) {
        // Dest := ListA op ListB.
        if (ListA != this) {
            Clear();
            for (void *p : ListA->FList)
                Add(p);
        }
        source = ListB;
    }
    if (!source)
        return;
    switch (AOperator) {
    case laCopy: {
        if (source == this)
            return;
        Clear();
        FList.reserve(source->FList.size());
        for (void *p : source->FList)
            Add(p);
        break;
    }
    case laAnd:
        // Runs from the end because Delete shifts the entries behind i, and those have been tested
        // already.
        for (Integer i = Count() - 1; i >= 0; --i)
            if (source->IndexOf(FList[size_t(i)]) < 0)
                Delete(i);
        break;
    case laOr:
        // IndexOf also sees what this loop has added, so an entry repeated in the source is added
        // once.
        for (void *p : source->FList)
            if (IndexOf(p) < 0)
                Add(p);
        break;
    case laXor: {
        // Additions are collected before anything is deleted: afterwards the shared entries would
        // look absent and come back. A B with source B C collects C, drops B and ends as A C.
        std::vector<void *> toAdd;
        for (void *p : source->FList)
            if (IndexOf(p) < 0)
                toAdd.push_back(p);
        for (Integer i = Count() - 1; i >= 0; --i)
            if (source->IndexOf(FList[size_t(i)]) >= 0)
                Delete(i);
        for (void *p : toAdd)
            Add(p);
        break;
    }
    case laSrcUnique: {
        // Membership has to be tested while this list still has its entries, hence the detour
        // before Clear.
        std::vector<void *> keep;
        for (void *p : source->FList)
            if (IndexOf(p) < 0)
                keep.push_back(p);
        Clear();
        for (void *p : keep)
            Add(p);
        break;
    }
    case laDestUnique:
        for (Integer i = Count() - 1; i >= 0; --i)
            if (source->IndexOf(FList[size_t(i)]) >= 0)
                Delete(i);
        break;
    }
}

void TList::SetCount(Integer NewCount) {
    if (NewCount < 0)
        Error(QStringLiteral("List count out of bounds (%d)"), NewCount);
    while (Count() > NewCount)
        Delete(Count() - 1);
    // Growing pads with nulls, which need no notice; shrinking has gone through Delete above.
    FList.resize(size_t(NewCount), nullptr);
}

void TList::SetCapacity(Integer NewCapacity) {
    if (NewCapacity < Count())
        Error(QStringLiteral("List capacity out of bounds (%d)"), NewCapacity);
    FList.reserve(size_t(NewCapacity));
}

void *TList::Items(Integer Index) const {
    CheckIndex(Index);
    return FList[size_t(Index)];
}

void TList::SetItems(Integer Index, void *Item) {
    CheckIndex(Index);
    void *old = FList[size_t(Index)];
    // Storing the same pointer must not send lnDeleted, or an owning list would free the object it
    // still holds.
    if (old == Item)
        return;
    FList[size_t(Index)] = Item;
    if (old)
        Notify(old, lnDeleted);
    if (Item)
        Notify(Item, lnAdded);
}

void TList::Notify(void *, TListNotification) {}

// ---------------------------------------------------------------------------------------------------------------

TObjectList::~TObjectList() { Clear(); }

Integer TObjectList::FindInstanceOf(TClass AClass, bool AExact, Integer AStartAt) const {
    for (Integer i = std::max(0, AStartAt); i < Count(); ++i) {
        TObject *o = Items(i);
        if (!o)
            continue;
        if (AExact ? o->ClassType() == AClass : o->InheritsFrom(AClass))
            return i;
    }
    return -1;
}

void TObjectList::Notify(void *Ptr, TListNotification Action) {
    // An lnExtracted notice passes by here, which is how Extract hands an object out alive.
    if (FOwnsObjects && Action == lnDeleted)
        static_cast<TObject *>(Ptr)->Free();
    TList::Notify(Ptr, Action);
}
