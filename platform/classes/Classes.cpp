/*
 * Keeps the ownership tree of components and what hangs on it: who frees whom, who hears of a
 * component that goes, and how components and classes are found by name. An owner links a
 * component in with Insert or InsertComponent, tells listening siblings through Notification, and
 * frees what it still owns in DestroyComponents. Destruction marks the tree first, then tells
 * outside listeners, frees the owned components and leaves the owner last; flags turn repeated
 * steps into no-ops. Further on come the class registry, the root components and the maps between
 * identifiers and integers.
 */
#include "platform/classes/Classes.h"
#include "platform/classes/Filer.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_set>

QV_UNIT(Classes)

namespace {

bool SameAsciiText(const QString &a, const QString &b) { return ComparePropNames(a, b) == 0; }

// From the back: what goes is most often what came last (an owner frees its components newest first).
template <class T> void EraseOne(std::vector<T *> &v, T *item) {
    auto it = std::find(v.rbegin(), v.rend(), item);
    // base() of a reverse iterator points one past its element, so the iterator is advanced once
    // first: in [A, B, C] a match on B gives index 1. An item that is not there leaves the vector
    // as it was.
    if (it != v.rend())
        v.erase(std::next(it).base());
}


// Owners with fewer components search them; larger ones keep an index.
constexpr size_t kNameIndexFrom = 32;

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TPersistent.

QV_CLASS_IMPL(TPersistent)

TPersistent::~TPersistent() { SendDestroyNotices(); }

// Does not return. A null Source is reported as nil, but Dest is dereferenced and must exist.
void RaiseAssignError(const TPersistent *Source, const TPersistent *Dest) {
    const QString src = Source ? Source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(src, Dest->ClassName()));
}

// The destination hands the work to the source, whose AssignTo may know how to fill it. The base
// AssignTo raises, so a pair of classes in which neither side handles the other ends in
// EConvertError.
void TPersistent::Assign(TPersistent *Source) {
    if (Source)
        Source->AssignTo(this);
    else
        RaiseAssignError(nullptr, this);
}

void TPersistent::AssignTo(TPersistent *Dest) { RaiseAssignError(this, Dest); }

// Builds the path from the outermost owner inwards: an object of class TFoo whose owner answers
// Chart1 gives Chart1.TFoo. An owner with an empty path adds neither text nor dot.
QString TPersistent::GetNamePath() const {
    QString result = ClassName();
    if (TPersistent *owner = GetOwner()) {
        const QString s = owner->GetNamePath();
        if (!s.isEmpty())
            result = s + QLatin1Char('.') + result;
    }
    return result;
}

// One notice per key: adding again replaces the earlier notice and moves it to the end of the
// list.
void TPersistent::AddDestroyNotice(const void *Key, TDestroyNotice Notice) {
    RemoveDestroyNotice(Key);
    FDestroyNotices.push_back({Key, std::move(Notice)});
}

void TPersistent::RemoveDestroyNotice(const void *Key) {
    FDestroyNotices.erase(std::remove_if(FDestroyNotices.begin(), FDestroyNotices.end(),
                                         [Key](const Notice &n) { return n.Key == Key; }),
                          FDestroyNotices.end());
}

// Runs while the derived parts still exist, so subscribers see a whole object. The destructor
// repeats the call for objects that did not pass through here.
void TPersistent::BeforeDestruction() { SendDestroyNotices(); }

void TPersistent::SendDestroyNotices() {
    if (FNoticesSent)
        return;
    // Set before anyone is told, so a subscriber that leads back here does not start a second
    // round.
    FNoticesSent = true;
    // A subscriber may unsubscribe others while being told; take the list first.
    std::vector<Notice> notices;
    notices.swap(FDestroyNotices);
    // A notice is information for the subscriber; one that raises must not keep the others from being told or
    // abort a destruction.
    for (auto &n : notices)
        if (n.Fn) {
            try {
                n.Fn(this);
            } catch (...) {
            }
        }
}

void TPersistent::DefineProperties(TFiler *) {}

// ---------------------------------------------------------------------------------------------------------------
// TComponent.

QV_PUBLISHED(TComponent) {
    // Stored(false) keeps Name from being written along with the other published properties.
    P.Str("Name", &TComponent::Name, &TComponent::SetName, TypeInfo_TComponentName()).Stored(false);
    P.Int("Tag", &TComponent::Tag, &TComponent::SetTag, 0);
}

namespace {
// Holds addresses only. A component enters at the start of its TComponent constructor and leaves
// at the start of that destructor; the mutex guards both, and the lookup too.
struct LiveComponents {
    std::mutex Lock;
    std::unordered_set<const void *> Set;
};
// Never destroyed: components held by other statics still leave it while the program exits.
LiveComponents &liveComponents() {
    static auto *l = new LiveComponents();
    return *l;
}
} // namespace

// Compares the address without dereferencing it, so it can be asked about a pointer whose object
// may be gone. The address must be that of the TObject part, as stored by the constructor. Memory
// reused by a new component answers true again.
bool TComponent::IsLiveComponent(const void *Address) {
    LiveComponents &l = liveComponents();
    std::lock_guard<std::mutex> g(l.Lock);
    return l.Set.count(Address) != 0;
}

TComponent::TComponent(TComponent *AOwner) {
    {
        LiveComponents &l = liveComponents();
        std::lock_guard<std::mutex> g(l.Lock);
        l.Set.insert(static_cast<const TObject *>(this));
    }
    if (AOwner) {
        // Insert and not InsertComponent: the derived class is not built yet, so the owner is told
        // of the newcomer later, in AfterConstruction.
        AOwner->Insert(this);
        if (AOwner->FComponentState.Contains(csDesigning))
            SetDesigning(true);
    }
}

// Derived destructors have already run, so a virtual call on this object reaches TComponent's
// version. The steps below repeat those of BeforeDestruction for a component deleted directly;
// otherwise the flags make them do nothing.
TComponent::~TComponent() {
    {
        LiveComponents &l = liveComponents();
        std::lock_guard<std::mutex> g(l.Lock);
        l.Set.erase(static_cast<const TObject *>(this));
    }
    Destroying();
    // A destructor must not throw: a listener or an owner that raises while being told is not allowed to abort
    // the destruction halfway (the rest would leak or dangle).
    try {
        SendFreeNotifications();
    } catch (...) {
    }
    // Owned components go while this one is still linked to its own owner.
    DestroyComponents();
    if (FOwner) {
        try {
            FOwner->RemoveComponent(this);
        } catch (...) {
            // RemoveComponent raised before it reached Remove, so only the bare unlinking is done
            // here; otherwise the owner would keep a pointer to freed memory.
            if (FOwner)
                FOwner->Remove(this);
        }
    }
}

void TComponent::AfterConstruction() {
    TPersistent::AfterConstruction();
    // InsertComponent may have announced this component already; the flag keeps the owner from
    // hearing opInsert twice.
    if (FOwner && !FInsertNotified) {
        FInsertNotified = true;
        FOwner->Notification(this, opInsert);
    }
}

void TComponent::BeforeDestruction() {
    if (!FComponentState.Contains(csDestroying))
        Destroying();
    TPersistent::BeforeDestruction();
    SendFreeNotifications();
}

void TComponent::SendFreeNotifications() {
    if (FFreeNotificationsSent)
        return;
    // Set first, so that a listener whose reaction leads back here does not start the loop again.
    FFreeNotificationsSent = true;
    // Each Notification(opRemove) takes the listener out of our list (RemoveFreeNotification); guard anyway.
    while (!FFreeNotifies.empty()) {
        TComponent *listener = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        // The link is recorded on both sides. The listener's half is cleared before it is told, or
        // it would later notify a component that no longer exists.
        listener->RemoveNotification(this);
        listener->Notification(this, opRemove);
    }
}

// Closes the gaps that Remove leaves while an owner is being destroyed, keeping the order. [A,
// null, B] becomes [A, B], and the slot of B goes from 2 to 1.
void TComponent::Compact() const {
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), nullptr), FComponents.end());
    FHoles = 0;
    for (size_t i = 0; i < FComponents.size(); ++i)
        FComponents[i]->FOwnerSlot = i;
}

TComponent *TComponent::Components(Integer Index) const {
    if (Index < 0 || Index >= ComponentCount())
        TList::Error(QStringLiteral("List index out of bounds (%d)"), Index);
    return FComponents[size_t(Index)];
}

// Searches the list, because FOwnerSlot is not kept current by ordinary removals and moves.
// Without an owner the answer is -1.
Integer TComponent::ComponentIndex() const {
    if (!FOwner)
        return -1;
    if (FOwner->FHoles)
        FOwner->Compact();
    auto &list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : Integer(it - list.begin());
}

void TComponent::SetComponentIndex(Integer Value) {
    if (!FOwner)
        return;
    const Integer cur = ComponentIndex(); // closes up the owner's list too
    if (cur < 0)
        return;
    auto &list = FOwner->FComponents;
    // Positions out of range are pulled in: -5 becomes 0, and 9 in a list of four becomes 3.
    Value = std::clamp(Value, 0, Integer(list.size()) - 1);
    if (Value == cur)
        return;
    // Value is the final position, counted after the component has been taken out. Moving A to 2
    // in [A, B, C, D] gives [B, C, D] and then [B, C, A, D].
    list.erase(list.begin() + cur);
    list.insert(list.begin() + Value, this);
    FOwner->RenumberOwned();
}

// Hands out order keys 1, 2, 3 and so on to match the list. The listener lists are sorted by key
// and searched by halving, so they have to be sorted again whenever keys change.
void TComponent::RenumberOwned() {
    if (FHoles)
        Compact();
    uint64_t key = 0;
    for (TComponent *c : FComponents)
        c->FOrderKey = ++key;
    // The next component inserted takes a key above those just given and so sorts last.
    FNextOrderKey = key;
    if (FListeners) {
        auto byKey = [](const TComponent *a, const TComponent *b) { return a->FOrderKey < b->FOrderKey; };
        std::sort(FListeners->Inserts.begin(), FListeners->Inserts.end(), byKey);
        std::sort(FListeners->Removals.begin(), FListeners->Removals.end(), byKey);
    }
}

// True for a component's own wish and also when something it owns listens, since it then has to
// pass notices down.
bool TComponent::WantsSiblingNotices(uint8_t Kind) const {
    return (FHears & Kind) || (FListeners && !FListeners->Of(Kind).empty());
}

// Keeps each list in owner order without duplicates. Where A owns B and B owns C, a wish of C puts
// C on B's list and B on A's, so a notice given at A reaches C through B.
void TComponent::AddSiblingListener(TComponent *AComponent, uint8_t Kind) {
    if (!FListeners)
        FListeners = std::make_unique<TSiblingListeners>();
    auto &list = FListeners->Of(Kind);
    // Taken before the insertion below: only the first listener of a kind makes this component
    // sign up with its own owner.
    const bool first = list.empty();
    auto at = std::lower_bound(list.begin(), list.end(), AComponent,
                               [](const TComponent *a, const TComponent *b) { return a->FOrderKey < b->FOrderKey; });
    if (at != list.end() && *at == AComponent)
        return;
    list.insert(at, AComponent);
    // Our owner hears of our siblings only; what it tells us we pass on, so we must hear it too.
    if (first && FOwner && !(FHears & Kind))
        FOwner->AddSiblingListener(this, Kind);
}

// Finds the entry by FOrderKey, so it must run while the component still has the key given by this
// owner. This component stays on its own owner's list even when a list here runs empty.
void TComponent::DropSiblingListener(TComponent *AComponent) {
    if (!FListeners)
        return;
    for (uint8_t kind : {uint8_t(kHearInserts), uint8_t(kHearRemovals)}) {
        auto &list = FListeners->Of(kind);
        auto at = std::lower_bound(list.begin(), list.end(), AComponent, [](const TComponent *a, const TComponent *b) {
            return a->FOrderKey < b->FOrderKey;
        });
        if (at != list.end() && *at == AComponent)
            list.erase(at);
    }
}

// Wishes are only added here, never withdrawn. A component without an owner just remembers them in
// FHears, and Insert signs it up later.
void TComponent::HearSiblings(bool Inserts, bool Removals) {
    for (auto [wanted, kind] : {std::pair{Inserts, uint8_t(kHearInserts)}, std::pair{Removals, uint8_t(kHearRemovals)}}) {
        if (!wanted || (FHears & kind))
            continue;
        // Asked before FHears changes, since the answer would be true afterwards. If it is true
        // already, the owner has us on its list because of something we own.
        const bool listened = WantsSiblingNotices(kind);
        FHears |= kind;
        if (FOwner && !listened)
            FOwner->AddSiblingListener(this, kind);
    }
}

void TComponent::SetName(const QString &NewName) {
    // This comparison is exact, so a change of letter case alone goes through; ValidateRename
    // treats such names as the same and does not look for a clash.
    if (FName == NewName)
        return;
    if (!NewName.isEmpty() && !IsValidIdent(NewName))
        throw EComponentError(QStringLiteral("Component name \"%1\" is not a valid identifier").arg(NewName));
    // Validation comes before any change, so a refused name leaves the old one and the index as
    // they were.
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    ChangeName(NewName);
}

void TComponent::ChangeName(const QString &NewName) {
    // The index is keyed by name, so the entry has to go while FName still holds the old one;
    // otherwise the old name would go on finding this component.
    if (FOwner)
        FOwner->UnindexName(this);
    FName = NewName;
    if (FOwner)
        FOwner->IndexName(this);
}

// Names that TNameEqual holds equal must get the same hash, so a to z are folded to upper case
// first: Edit1 and EDIT1 land together. Folding here and comparing there have to change together.
size_t TComponent::TNameHash::operator()(const QString &Name) const noexcept {
    size_t h = 14695981039346656037ull;
    for (QChar c : Name) {
        char16_t u = c.unicode();
        if (u >= 'a' && u <= 'z')
            u = char16_t(u - 32);
        h = (h ^ u) * 1099511628211ull;
    }
    return h;
}

bool TComponent::TNameEqual::operator()(const QString &A, const QString &B) const noexcept {
    return A.size() == B.size() && ComparePropNames(A, B) == 0;
}

// Unnamed components are left out of the index. After a clash drops the index, FindComponent tries
// to build it anew while there are enough components, meets the same clash and turns to searching
// in order.
void TComponent::IndexName(TComponent *AComponent) {
    if (!FNameIndex || AComponent->FName.isEmpty())
        return;
    // A name held twice (only possible past the checks) makes the index unable to say which comes first.
    if (!FNameIndex->Names.emplace(AComponent->FName, AComponent).second)
        FNameIndex.reset();
}

void TComponent::UnindexName(TComponent *AComponent) {
    if (!FNameIndex || AComponent->FName.isEmpty())
        return;
    auto it = FNameIndex->Names.find(AComponent->FName);
    // Removes the entry only if it belongs to this component, so another one of the same name
    // keeps its place.
    if (it != FNameIndex->Names.end() && it->second == AComponent)
        FNameIndex->Names.erase(it);
}

// The clash check applies only to components already owned here, which is why InsertComponent
// makes its own check for a newcomer. At design time the question also travels up the owners,
// where an override can object.
void TComponent::ValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName) {
    if (AComponent && !SameAsciiText(CurName, NewName) && AComponent->FOwner == this) {
        TComponent *other = FindComponent(NewName);
        if (other && other != AComponent)
            throw EComponentError(QStringLiteral("A component named %1 already exists").arg(NewName));
    }
    if (FComponentState.Contains(csDesigning) && FOwner)
        FOwner->ValidateRename(AComponent, CurName, NewName);
}

void TComponent::ValidateInsert(TComponent *) {}

// Lets the newcomer refuse its future owner by raising. InsertComponent asks this before anything
// has changed; ownership given through the constructor does not pass here.
void TComponent::ValidateContainer(TComponent *AComponent) { AComponent->ValidateInsert(this); }

TComponent *TComponent::FindComponent(const QString &AName) const {
    if (AName.isEmpty())
        return nullptr;
    // The index is built on the first lookup that finds at least 32 slots: with 31 the list is
    // searched. Once built it is kept up by IndexName and UnindexName, and it stays in use even if
    // the owner shrinks.
    if (!FNameIndex && FComponents.size() >= kNameIndexFrom && !FNameIndexFailed) {
        auto index = std::make_unique<TNameIndex>();
        bool unique = true;
        for (TComponent *c : FComponents)
            if (c && !c->FName.isEmpty() && !index->Names.emplace(c->FName, c).second) {
                unique = false;
                break;
            }
        if (unique)
            FNameIndex = std::move(index);
        else
            FNameIndexFailed = true; // names held twice: searched in order from now on
    }
    if (FNameIndex) {
        auto it = FNameIndex->Names.find(AName);
        return it == FNameIndex->Names.end() ? nullptr : it->second;
    }
    // Slots may be null while the owner is being destroyed, hence the test for c.
    for (TComponent *c : FComponents)
        if (c && SameAsciiText(c->FName, AName))
            return c;
    return nullptr;
}

// Bare linking, with no checks and no notices; callers see to both.
void TComponent::Insert(TComponent *AComponent) {
    AComponent->FOwnerSlot = FComponents.size();
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    // Needed before the listener step below, which sorts by this key. It is larger than any key
    // now held in this owner.
    AComponent->FOrderKey = ++FNextOrderKey;
    IndexName(AComponent);
    // A component may have asked to listen, for itself or for what it owns, before it had this
    // owner; that wish takes effect here.
    for (uint8_t kind : {uint8_t(kHearInserts), uint8_t(kHearRemovals)})
        if (AComponent->WantsSiblingNotices(kind))
            AddSiblingListener(AComponent, kind);
}

void TComponent::Remove(TComponent *AComponent) {
    // Both calls rely on what the component still holds from this owner, its name and its order
    // key, so they come before the unlinking.
    UnindexName(AComponent);
    DropSiblingListener(AComponent);
    // The slot is only a hint and is checked against the list; if it does not match, the search
    // below finds the component.
    const size_t slot = AComponent->FOwnerSlot;
    if (FComponentState.Contains(csDestroying) && slot < FComponents.size() && FComponents[slot] == AComponent) {
        // The owner goes: its components leave in whatever order their parents free them.
        FComponents[slot] = nullptr;
        ++FHoles;
        // Trims empty slots at the end, so back() is never null, as DestroyComponents needs. From
        // [A, B, C], removing B leaves [A, null, C] with one hole; removing C then drops both
        // slots and leaves [A] with none.
        while (!FComponents.empty() && !FComponents.back()) {
            FComponents.pop_back();
            --FHoles;
        }
    } else {
        if (FHoles)
            Compact();
        EraseOne(FComponents, AComponent);
    }
    AComponent->FOwner = nullptr;
}

void TComponent::InsertComponent(TComponent *AComponent) {
    if (!AComponent || AComponent->FOwner == this)
        return;
    // The checks come before the component leaves its present owner, so a refusal here leaves it
    // where it was.
    AComponent->ValidateContainer(this);
    // A name already taken here is refused even though the newcomer is not ours yet: two components of one name
    // in an owner would make references and form text ambiguous.
    if (!AComponent->FName.isEmpty()) {
        TComponent *other = FindComponent(AComponent->FName);
        if (other && other != AComponent)
            throw EComponentError(QStringLiteral("A component named %1 already exists").arg(AComponent->FName));
    }
    ValidateRename(AComponent, QString(), AComponent->FName);
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    // Design state is switched on to match the new owner, but not switched off by an owner that is
    // not designing.
    if (FComponentState.Contains(csDesigning))
        AComponent->SetDesigning(true);
    // Set before the notice, so that AfterConstruction, if still to come, does not announce the
    // component again.
    AComponent->FInsertNotified = true;
    Notification(AComponent, opInsert);
}

// Only ends the ownership; the component lives on without an owner, and freeing it is up to the
// caller. A component that belongs elsewhere is ignored.
void TComponent::RemoveComponent(TComponent *AComponent) {
    if (!AComponent || AComponent->FOwner != this)
        return;
    ValidateRename(AComponent, AComponent->FName, QString());
    // While the owner is being destroyed its components are told of a going sibling only when one of them listens
    // to it (as when the owner frees them itself); the owner still hears of it.
    const bool quiet = FComponentState.Contains(csDestroying) &&
                       !AComponent->FComponentState.Contains(csFreeNotification);
    // Removals can nest, as when a notice leads to another removal, so the earlier value is put
    // back and not simply false.
    const bool wasQuiet = FQuietRemoval;
    FQuietRemoval = quiet;
    try {
        // Told before the unlinking, so listeners still see the component with its name and owner.
        // If one raises, the component stays owned.
        Notification(AComponent, opRemove);
    } catch (...) {
        FQuietRemoval = wasQuiet;
        throw;
    }
    FQuietRemoval = wasQuiet;
    Remove(AComponent);
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        // The last entry is read afresh on each pass, because freeing one component may take
        // others out of the list.
        TComponent *instance = FComponents.back();
        // Siblings that keep a pointer to it (a menu item to its action, a dataset to its container) hear of it
        // only through us: tell them before it goes, or they use it after it is freed.
        if (instance->FComponentState.Contains(csFreeNotification)) {
            try {
                Notification(instance, opRemove);
            } catch (...) {
            }
        }
        // Unlinked before it is freed, so its destructor finds no owner and does not come back
        // through RemoveComponent.
        Remove(instance);
        instance->Free();
    }
}

// Marks the whole tree below this component before anything in it is freed, so each part can tell
// that its owner is going too.
void TComponent::Destroying() {
    if (FComponentState.Contains(csDestroying))
        return;
    FComponentState.Include(csDestroying);
    for (size_t i = 0; i < FComponents.size(); ++i)
        if (TComponent *c = FComponents[i]) {
            // Slots go stale through ordinary removals and moves. Setting them here lets Remove
            // empty a slot directly during destruction instead of searching for each component.
            c->FOwnerSlot = i;
            c->Destroying();
        }
}

void TComponent::Notification(TComponent *AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    // A quiet removal ends here, after the owner's own links are cleared: an override in the owner
    // has been called, but the siblings are not told.
    if ((FQuietRemoval && Operation == opRemove) || !FListeners)
        return;
    // The owned components that asked hear of it too, newest first; the list may shrink while they are told.
    const uint8_t kind = Operation == opInsert ? kHearInserts : kHearRemovals;
    // Walks by index and fetches the list anew each time, since a listener may drop out during the
    // call. If five entries shrink to two after the call at 4, i falls to 3 and is then pulled
    // down to 1.
    Integer i = Integer(FListeners->Of(kind).size()) - 1;
    while (i >= 0) {
        FListeners->Of(kind)[size_t(i)]->Notification(AComponent, Operation);
        --i;
        const Integer count = Integer(FListeners->Of(kind).size());
        if (i >= count)
            i = count - 1;
    }
}

void TComponent::FreeNotification(TComponent *AComponent) {
    if (!AComponent || AComponent == this)
        return;
    // Components of one owner hear of each other through the owner.
    if (!FOwner || AComponent->FOwner != FOwner) {
        if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
            // Added before the call in the other direction. That call comes back here once, finds
            // the entry and stops, leaving each component on the other's list.
            FFreeNotifies.push_back(AComponent);
            AComponent->FreeNotification(this);
        }
    } else {
        // A sibling listens through the owner; no list records it, so the mark must not fall with the list.
        FSiblingListens = true;
        // Asks for removals only; insertions of siblings do not matter to a free notification.
        AComponent->HearSiblings(false, true);
    }
    FComponentState.Include(csFreeNotification);
}

// Clears both halves of the link, whichever side asks.
void TComponent::RemoveFreeNotification(TComponent *AComponent) {
    if (!AComponent)
        return;
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent *AComponent) {
    EraseOne(FFreeNotifies, AComponent);
    // The mark stays as long as anyone may listen: an outside listener still in the list, or a
    // sibling, which no list records.
    if (FFreeNotifies.empty() && !FSiblingListens)
        FComponentState.Exclude(csFreeNotification);
}

// The defaults from here to SetChildOrder suit a component with no children to report: parent and
// order are ignored, and children, if read, get this component as their parent.
void TComponent::GetChildren(const TGetChildProc &, TComponent *) {}

TComponent *TComponent::GetChildOwner() { return nullptr; }

TComponent *TComponent::GetChildParent() { return this; }

void TComponent::SetParentComponent(TComponent *) {}

void TComponent::SetChildOrder(TComponent *, Integer) {}

// Ends the loading state, so an override has to call this version or csLoading stays set.
void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::Updating() { FComponentState.Include(csUpdating); }

void TComponent::Updated() { FComponentState.Exclude(csUpdating); }

// Carried down through the owned components unless SetChildren is false, in which case only this
// one changes.
void TComponent::SetDesigning(bool Value, bool SetChildren) {
    if (Value)
        FComponentState.Include(csDesigning);
    else
        FComponentState.Exclude(csDesigning);
    if (SetChildren)
        for (TComponent *c : FComponents)
            if (c)
                c->SetDesigning(Value, true);
}

// Affects this component alone, whereas SetAncestor below goes down through the owned ones.
void TComponent::SetDesignInstance(bool Value) {
    if (Value)
        FComponentState.Include(csDesignInstance);
    else
        FComponentState.Exclude(csDesignInstance);
}

void TComponent::SetInline(bool Value) {
    if (Value)
        FComponentState.Include(csInline);
    else
        FComponentState.Exclude(csInline);
}

void TComponent::SetAncestor(bool Value) {
    if (Value)
        FComponentState.Include(csAncestor);
    else
        FComponentState.Exclude(csAncestor);
    for (TComponent *c : FComponents)
        if (c)
            c->SetAncestor(Value);
}

void TComponent::SetSubComponent(bool Value) {
    if (Value)
        FComponentStyle.Include(csSubComponent);
    else
        FComponentStyle.Exclude(csSubComponent);
}

// A component's path is just its name, which ends the chain for objects it owns. While it is
// unnamed, their paths start at their own class name.
QString TComponent::GetNamePath() const { return FName; }

// The :: is needed: without it the call would find this method again and not the free function.
TComponent *TComponent::NewComponent(TClass AClass, TComponent *AOwner) { return ::NewComponent(AClass, AOwner); }

// Creation has two steps: the class's function builds the component, then AfterConstruction runs
// on the finished object and tells the owner. Code that builds a component another way has to make
// the second call itself.
TComponent *NewComponent(TClass AClass, TComponent *AOwner) {
    if (!AClass)
        throw EInvalidOperation(QStringLiteral("Cannot create a component of no class"));
    auto fn = AClass->NewComponentFn();
    if (!fn)
        throw EInvalidOperation(QStringLiteral("Cannot create an instance of %1").arg(AClass->ClassName()));
    TComponent *c = fn(AOwner);
    try {
        c->AfterConstruction();
    } catch (...) {
        // The finished component is freed before the error goes on, which also takes it out of its
        // owner.
        c->Free();
        throw;
    }
    return c;
}

TObject *NewObject(TClass AClass) {
    if (!AClass)
        throw EInvalidOperation(QStringLiteral("Cannot create an object of no class"));
    return AClass->NewInstance();
}

// ---------------------------------------------------------------------------------------------------------------
// Class registry.

namespace {

// One class may have several entries, its own name and any aliases; lookups take the first whose
// name matches without regard to letter case.
struct Registry {
    std::mutex Mutex;
    std::vector<std::pair<QString, TClass>> Classes; // name (or alias), class
};

// Built on first use, so registrations made by static initialisers elsewhere find it ready.
Registry &Reg() {
    static Registry r;
    return r;
}

} // namespace

void RegisterClass(TClass AClass) {
    if (!AClass)
        return;
    auto &r = Reg();
    std::lock_guard<std::mutex> lock(r.Mutex);
    for (auto &e : r.Classes)
        if (SameAsciiText(e.first, AClass->ClassName())) {
            // Registering the same class again is allowed and adds nothing.
            if (e.second == AClass)
                return;
            // Two classes of one name would make form text ambiguous.
            throw EFilerError(QStringLiteral("A class named %1 already exists").arg(AClass->ClassName()));
        }
    r.Classes.emplace_back(AClass->ClassName(), AClass);
}

void RegisterClasses(std::initializer_list<TClass> AClasses) {
    for (TClass c : AClasses)
        RegisterClass(c);
}

// Unlike RegisterClass, a name already present is not an error: its entry is pointed at the new
// class, so the last alias wins.
void RegisterClassAlias(TClass AClass, const QString &Alias) {
    if (!AClass)
        return;
    auto &r = Reg();
    std::lock_guard<std::mutex> lock(r.Mutex);
    for (auto &e : r.Classes)
        if (SameAsciiText(e.first, Alias)) {
            e.second = AClass;
            return;
        }
    r.Classes.emplace_back(Alias, AClass);
}

void UnRegisterClass(TClass AClass) {
    auto &r = Reg();
    std::lock_guard<std::mutex> lock(r.Mutex);
    // Compares classes, not names, so the aliases go together with the class's own name.
    r.Classes.erase(std::remove_if(r.Classes.begin(), r.Classes.end(),
                                   [AClass](const auto &e) { return e.second == AClass; }),
                    r.Classes.end());
}

void UnRegisterClasses(std::initializer_list<TClass> AClasses) {
    for (TClass c : AClasses)
        UnRegisterClass(c);
}

TClass GetClass(const QString &AClassName) {
    auto &r = Reg();
    std::lock_guard<std::mutex> lock(r.Mutex);
    for (auto &e : r.Classes)
        if (SameAsciiText(e.first, AClassName))
            return e.second;
    return nullptr;
}

// For callers that cannot go on without the class; GetClass answers null for an unknown name
// instead.
TClass FindClass(const QString &ClassName) {
    TClass c = GetClass(ClassName);
    if (!c)
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(ClassName));
    return c;
}

// ---------------------------------------------------------------------------------------------------------------
// Global roots.

namespace {
// The roots are listed, not owned. No lock is taken here, so the functions below belong on one
// thread.
std::vector<TComponent *> &Roots() {
    static std::vector<TComponent *> roots;
    return roots;
}
} // namespace

void AddRootComponent(TComponent *Root) {
    // A root is listed once, so a single RemoveRootComponent is enough to take it out.
    if (Root && std::find(Roots().begin(), Roots().end(), Root) == Roots().end())
        Roots().push_back(Root);
}

void RemoveRootComponent(TComponent *Root) { EraseOne(Roots(), Root); }

Integer RootComponentCount() { return Integer(Roots().size()); }

TComponent *RootComponent(Integer Index) {
    if (Index < 0 || Index >= RootComponentCount())
        TList::Error(QStringLiteral("List index out of bounds (%d)"), Index);
    return Roots()[size_t(Index)];
}

// With two roots of one name, the one added first is found.
TComponent *FindGlobalComponent(const QString &Name) {
    if (Name.isEmpty())
        return nullptr;
    for (TComponent *r : Roots())
        if (SameAsciiText(r->Name(), Name))
            return r;
    return nullptr;
}

// Except lets a root keep the name it already has. If Form1 and Form1_1 are taken by others, the
// loop passes i = 1 and answers Form1_2 at i = 2.
QString UniqueRootName(const QString &Name, const TComponent *Except) {
    auto taken = [Except](const QString &n) {
        for (TComponent *r : Roots())
            if (r != Except && SameAsciiText(r->Name(), n))
                return true;
        return false;
    };
    if (!taken(Name))
        return Name;
    for (int i = 1;; ++i) {
        const QString candidate = Name + QLatin1Char('_') + QString::number(i);
        if (!taken(candidate))
            return candidate;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Integer-identifier maps.

namespace {
// A map's name (plain ASCII) against an identifier, letters compared as names compare; nothing is allocated, the
// reader asks this for every colour, cursor and charset it reads.
bool SameMapName(const char *Name, const QString &Ident) {
    const QChar *d = Ident.constData();
    const qsizetype n = Ident.size();
    qsizetype i = 0;
    for (; Name[i]; ++i) {
        if (i >= n)
            return false;
        // Goes through unsigned char, because a plain char may be signed and would widen to a
        // different code unit above 127.
        char16_t a = char16_t(static_cast<unsigned char>(Name[i])), b = d[i].unicode();
        if (a >= 'a' && a <= 'z')
            a = char16_t(a - 32);
        if (b >= 'a' && b <= 'z')
            b = char16_t(b - 32);
        if (a != b)
            return false;
    }
    // The map's name has ended; the identifier must end there too. clRed against clRedish stops at
    // i = 5 with n = 8 and is no match.
    return i == n;
}
} // namespace

// Int is written only on a match, so a caller's default survives an unknown identifier.
bool IdentToInt(const QString &Ident, Integer &Int, const TIdentMapEntry *Map, int MapCount) {
    for (int i = 0; i < MapCount; ++i)
        if (SameMapName(Map[i].Name, Ident)) {
            Int = Map[i].Value;
            return true;
        }
    return false;
}

// Where several names share a value, the first in the map is the one given back.
bool IntToIdent(Integer Int, QString &Ident, const TIdentMapEntry *Map, int MapCount) {
    for (int i = 0; i < MapCount; ++i)
        if (Map[i].Value == Int) {
            Ident = QString::fromLatin1(Map[i].Name);
            return true;
        }
    return false;
}

namespace {
struct IntConstEntry {
    PTypeInfo Type;
    TIdentToInt ToInt;
    TIntToIdent ToIdent;
};
std::mutex &IntConstMutex() {
    static std::mutex m;
    return m;
}
std::vector<IntConstEntry> &IntConsts() {
    static std::vector<IntConstEntry> list;
    return list;
}
} // namespace

// The maps of Colors.cpp register themselves on first lookup.
void RegisterBuiltinIntegerConsts();

// Appends without looking for an earlier entry of the same type; the lookups go from the back, so
// the newer pair hides the older.
void RegisterIntegerConsts(PTypeInfo IntegerType, TIdentToInt IdentToIntFn, TIntToIdent IntToIdentFn) {
    std::lock_guard<std::mutex> lock(IntConstMutex());
    IntConsts().push_back({IntegerType, IdentToIntFn, IntToIdentFn});
}

namespace {
void EnsureBuiltins() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterBuiltinIntegerConsts(); });
}
} // namespace

TIdentToInt FindIdentToInt(PTypeInfo IntegerType) {
    // Must come before the lock: the built-in maps register through RegisterIntegerConsts, which
    // takes the same mutex, and a std::mutex cannot be taken twice by one thread.
    EnsureBuiltins();
    std::lock_guard<std::mutex> lock(IntConstMutex());
    // The latest registration for a type wins.
    for (auto it = IntConsts().rbegin(); it != IntConsts().rend(); ++it)
        if (it->Type == IntegerType)
            return it->ToInt;
    return nullptr;
}

TIntToIdent FindIntToIdent(PTypeInfo IntegerType) {
    EnsureBuiltins();
    std::lock_guard<std::mutex> lock(IntConstMutex());
    // Searched from the back as in FindIdentToInt, so both directions come from the same
    // registration.
    for (auto it = IntConsts().rbegin(); it != IntConsts().rend(); ++it)
        if (it->Type == IntegerType)
            return it->ToIdent;
    return nullptr;
}

void TComponent::DefineProperties(TFiler *Filer) {
    TPersistent::DefineProperties(Filer);
    // Controls publish Left and Top themselves; the reader only falls back here for names it does not find
    // published, and a control's DesignInfo stays 0, so nothing is written twice.
    auto *ancestor = dynamic_cast<TComponent *>(Filer->Ancestor());
    const Integer info = FDesignInfo;
    // Without an ancestor the comparison is against 0, so a component at left 0 and top 0 writes
    // neither value.
    const Integer ancestorInfo = ancestor ? ancestor->DesignInfo() : 0;
    // Left and Top share FDesignInfo, so reading one packs it again with the other half unchanged.
    // Each is offered for writing only where it differs from the ancestor: 10 and 50 against 10
    // and 20 writes Top alone.
    Filer->DefineProperty(
        QStringLiteral("Left"),
        [this](TReader *R) { FDesignInfo = MakeDesignInfo(R->ReadInteger(), DesignTop(FDesignInfo)); },
        [this](TWriter *W) { W->WriteInteger(DesignLeft(FDesignInfo)); },
        DesignLeft(info) != DesignLeft(ancestorInfo));
    Filer->DefineProperty(
        QStringLiteral("Top"),
        [this](TReader *R) { FDesignInfo = MakeDesignInfo(DesignLeft(FDesignInfo), R->ReadInteger()); },
        [this](TWriter *W) { W->WriteInteger(DesignTop(FDesignInfo)); },
        DesignTop(info) != DesignTop(ancestorInfo));
}
