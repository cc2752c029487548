/*
 * Implements an ordered collection that owns its items, and the items themselves, with changes
 * reported through overridable hooks. The list and the item's back pointer are joined by LinkItem
 * and parted by RemoveItem. Insertion has two phases, LinkItem and later NotifyInserted, with
 * FAddNotified recording that the second has begun. Update is held back while FUpdateCount is
 * above zero, so BeginUpdate and EndUpdate must be paired. Destroying an item is enough to take it
 * out, because its destructor unlinks it.
 */
#include "platform/classes/Classes.h"

#include <algorithm>

QV_UNIT(Classes)

// ---------------------------------------------------------------------------------------------------------------
// TCollectionItem.

QV_CLASS_IMPL(TCollectionItem)

// The constructor only links the item in; the collection hears of it in AfterConstruction, when the item has its
// full type (a collection's Update may read the item through its derived class).
TCollectionItem::TCollectionItem(TCollection *Collection) {
    if (Collection)
        Collection->LinkItem(this);
}

void TCollectionItem::AfterConstruction() {
    TPersistent::AfterConstruction();
    // The flag is already set if the item was announced during construction, for instance through
    // SetCollection; the test keeps the hooks from hearing of one insertion twice.
    if (FCollection && !FAddNotified)
        FCollection->NotifyInserted(this);
}

TCollectionItem::~TCollectionItem() {
    // Notices first, while the item is still in its collection (the inspector drops its row).
    SendDestroyNotices();
    if (FCollection) {
        try {
            FCollection->RemoveItem(this);
        } catch (...) {
            // An Update or Notify override that raises must not abort the destruction; the item leaves anyway.
            if (FCollection) {
                // FCollection is still set only if Notify raised before the erase; if Changed
                // raised, RemoveItem had already unlinked the item.
                auto &items = FCollection->FItems;
                items.erase(std::remove(items.begin(), items.end(), this), items.end());
                FCollection = nullptr;
            }
        }
    }
}

void TCollectionItem::SetCollection(TCollection *Value) {
    if (FCollection == Value)
        return;
    // The old collection lets go first: RemoveItem clears FCollection, which would wipe a link
    // made before it.
    if (FCollection)
        FCollection->RemoveItem(this);
    if (Value) {
        Value->LinkItem(this);
        Value->NotifyInserted(this);
    }
}

Integer TCollectionItem::Index() const {
    if (!FCollection)
        return -1;
    const auto &items = FCollection->FItems;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : Integer(it - items.begin());
}

// Value is the final position, counted with the item already taken out. In A B C D, moving A to 2
// leaves B C D and inserts before D, giving B C A D.
void TCollectionItem::SetIndex(Integer Value) {
    const Integer cur = Index();
    if (cur < 0 || cur == Value)
        return;
    auto &items = FCollection->FItems;
    if (Value < 0 || Value >= Integer(items.size()))
        TList::Error(QStringLiteral("List index out of bounds (%d)"), Value);
    items.erase(items.begin() + cur);
    items.insert(items.begin() + Value, this);
    Changed(true);
}

QString TCollectionItem::DisplayName() const { return ClassName(); }

void TCollectionItem::SetDisplayName(const QString &) { Changed(false); }

QString TCollectionItem::GetNamePath() const {
    if (FCollection)
        return QStringLiteral("%1[%2]").arg(FCollection->GetNamePath()).arg(Index());
    return ClassName();
}

TPersistent *TCollectionItem::GetOwner() const { return FCollection; }

// A null item tells Update that the whole collection changed. Inside an update bracket nothing is
// sent; EndUpdate makes up for it with one null Update.
void TCollectionItem::Changed(bool AllItems) {
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

// ---------------------------------------------------------------------------------------------------------------
// TCollection.

QV_CLASS_IMPL(TCollection)
QV_CLASS_IMPL(TOwnedCollection)

TCollection::TCollection(TCollectionItemClass ItemClass) : FItemClass(ItemClass) {}

TCollection::~TCollection() {
    FDestroying = true;
    SendDestroyNotices();
    FUpdateCount = 1;
    // Ends because a freed item's destructor erases it from FItems; FDestroying and the raised
    // count keep Update quiet meanwhile.
    while (!FItems.empty())
        FItems.back()->Free();
}

TCollectionItem *TCollection::Add() {
    auto fn = FItemClass ? FItemClass->NewItemFn() : nullptr;
    if (!fn)
        throw EInvalidOperation(
            QStringLiteral("Cannot create an instance of %1").arg(FItemClass ? FItemClass->ClassName() : QString()));
    TCollectionItem *item = fn(this);
    // The constructor has linked the item by now, so a hook that raises here must not leave it
    // behind; freeing it unlinks it again.
    try {
        item->AfterConstruction();
    } catch (...) {
        item->Free();
        throw;
    }
    // The item's constructor added it already; a constructor that did not is made good here.
    if (item->FCollection != this)
        item->SetCollection(this);
    return item;
}

TCollectionItem *TCollection::Insert(Integer Index) {
    TCollectionItem *item = Add();
    item->SetIndex(Index);
    return item;
}

void TCollection::Delete(Integer Index) {
    CheckIndex(Index);
    TCollectionItem *item = FItems[size_t(Index)];
    // Sent for Delete alone. Clear, freeing an item or moving it to another collection gives just
    // the cnExtracting of RemoveItem.
    Notify(item, cnDeleting);
    item->Free();
}

void TCollection::Clear() {
    if (FItems.empty())
        return;
    BeginUpdate();
    try {
        while (!FItems.empty())
            FItems.back()->Free();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

// Brackets nest, and Update goes out when the count is back at zero. A call without an open
// bracket still sends one.
void TCollection::EndUpdate() {
    if (FUpdateCount > 0)
        --FUpdateCount;
    Changed();
}

void TCollection::Changed() {
    if (FUpdateCount == 0)
        Update(nullptr);
}

TCollectionItem *TCollection::FindItemID(Integer ID) const {
    for (TCollectionItem *item : FItems)
        if (item->FID == ID)
            return item;
    return nullptr;
}

void TCollection::Assign(TPersistent *Source) {
    auto *src = dynamic_cast<TCollection *>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // One bracket covers clearing and refilling. The new items come from this collection's own
    // FItemClass, not from the source's.
    BeginUpdate();
    try {
        Clear();
        for (TCollectionItem *item : src->FItems)
            Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QString TCollection::GetNamePath() const {
    const QString result = ClassName();
    TPersistent *owner = GetOwner();
    if (!owner)
        return result;
    const QString s = owner->GetNamePath();
    if (s.isEmpty())
        return result;
    const QString p = PropName();
    if (p.isEmpty())
        return result;
    return s + QLatin1Char('.') + p;
}

QString TCollection::PropName() const {
    if (!FPropName.isEmpty())
        return FPropName;
    TPersistent *owner = GetOwner();
    if (!owner)
        return QString();
    // Looks for the owner's published property whose getter returns this collection. A hit is
    // cached; a failed search runs again on the next call.
    for (PPropInfo p : GetPropList(owner, TypeKindBit(tkClass))) {
        if (!p->GetProc)
            continue;
        if (GetObjectProp(owner, p) == this) {
            FPropName = p->Name;
            break;
        }
    }
    return FPropName;
}

TCollectionItem *TCollection::Items(Integer Index) const {
    CheckIndex(Index);
    return FItems[size_t(Index)];
}

void TCollection::SetItems(Integer Index, TCollectionItem *Value) {
    CheckIndex(Index);
    FItems[size_t(Index)]->Assign(Value);
}

QString TCollection::GetAttr(Integer) const { return QString(); }

QString TCollection::GetItemAttr(Integer, Integer ItemIndex) const { return Items(ItemIndex)->DisplayName(); }

void TCollection::Update(TCollectionItem *) {}

void TCollection::Notify(TCollectionItem *Item, TCollectionNotification Action) {
    if (Action == cnAdded)
        Added(Item);
    else if (Action == cnDeleting)
        Deleting(Item);
}

void TCollection::Added(TCollectionItem *) {}

void TCollection::Deleting(TCollectionItem *) {}

void TCollection::SetItemName(TCollectionItem *) {}

void TCollection::LinkItem(TCollectionItem *Item) {
    FItems.push_back(Item);
    Item->FCollection = this;
    // Taken anew at each link, so an item that changes collections also changes its ID.
    Item->FID = FNextID++;
    Item->FAddNotified = false;
}

void TCollection::NotifyInserted(TCollectionItem *Item) {
    Item->FAddNotified = true;
    SetItemName(Item);
    Notify(Item, cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem *Item) {
    // Sent while the item still has its place and back pointer, so a hook can ask for its Index.
    Notify(Item, cnExtracting);
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it != FItems.end())
        FItems.erase(it);
    Item->FCollection = nullptr;
    if (!FDestroying)
        Changed();
}

void TCollection::CheckIndex(Integer Index) const {
    if (Index < 0 || Index >= Count())
        TList::Error(QStringLiteral("List index out of bounds (%d)"), Index);
}
