#pragma once
// The component model: TPersistent, TComponent, collections, the class registry, global roots and integer-identifier
// maps. Lists and string lists come with it.
#include "platform/classes/Lists.h"
#include "platform/classes/TypInfo.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TFiler;
class TReader;
class TWriter;
class TStream;
class TComponent;
class TPersistent;

// ---------------------------------------------------------------------------------------------------------------
// TPersistent.

// Subscribers to an object's destruction; the notice comes before the object's destructors run.
using TDestroyNotice = std::function<void(TPersistent *)>;

class TPersistent : public TObject {
    QV_OBJECT(TPersistent, TObject)
public:
    TPersistent() = default;
    ~TPersistent() override;

    // Copies Source; the default asks Source->AssignTo(this), whose default raises EConvertError
    // "Cannot assign a %s to a %s" (Source's class name, or "nil", then this class's name).
    virtual void Assign(TPersistent *Source);
    virtual QString GetNamePath() const;
    virtual TPersistent *GetOwner() const { return nullptr; }

    // Subscriptions by key; the key is what Remove takes (the subscriber's own address, typically).
    void AddDestroyNotice(const void *Key, TDestroyNotice Notice);
    void RemoveDestroyNotice(const void *Key);

    void BeforeDestruction() override;

    // Streaming of properties that are not published; the filer's units implement the callers.
    virtual void DefineProperties(TFiler *Filer);

protected:
    virtual void AssignTo(TPersistent *Dest);
    // Sends the destruction notices once (BeforeDestruction or, failing that, the destructor).
    void SendDestroyNotices();

private:
    struct Notice {
        const void *Key;
        TDestroyNotice Fn;
    };
    std::vector<Notice> FDestroyNotices;
    bool FNoticesSent = false;
};

// Raises the class library's assignment error.
[[noreturn]] void RaiseAssignError(const TPersistent *Source, const TPersistent *Dest);

// ---------------------------------------------------------------------------------------------------------------
// Shift state of keys and mouse buttons.
QV_ENUM(TShiftStateItem, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)
QV_SET(TShiftState, TShiftStateItem)

// Text alignment, shared by controls and dataset fields.
QV_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)

// Shortcut values from a key and shift state (see Colors.h for the text forms).
Word ShortCut(Word Key, TShiftState Shift);
void ShortCutToKey(Word ShortCut, Word &Key, TShiftState &Shift);

// ---------------------------------------------------------------------------------------------------------------
// TComponent.

enum TOperation { opInsert = 0, opRemove = 1 };

QV_ENUM(TComponentStateItem, csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
        csFixups, csFreeNotification, csInline, csDesignInstance)
QV_SET(TComponentState, TComponentStateItem)
QV_ENUM(TComponentStyleItem, csInheritable, csCheckPropAvail, csSubComponent, csTransient)
QV_SET(TComponentStyle, TComponentStyleItem)

using TGetChildProc = std::function<void(TComponent *Child)>;

class TComponent : public TPersistent {
    QV_OBJECT(TComponent, TPersistent)
public:
    explicit TComponent(TComponent *AOwner = nullptr);
    ~TComponent() override;
    // Whether Address is the object of a component that exists now: compared as an address, never dereferenced,
    // so a stale or made-up reference from outside can be checked safely.
    static bool IsLiveComponent(const void *Address);

    void BeforeDestruction() override;
    // Sends opInsert to the owner (the constructor only links the component in: a constructor cannot reach the
    // derived class's overrides).
    void AfterConstruction() override;

    TComponent *Owner() const { return FOwner; }
    Integer ComponentCount() const {
        if (FHoles)
            Compact();
        return Integer(FComponents.size());
    }
    TComponent *Components(Integer Index) const;
    // Index in the owner's list; -1 without an owner.
    Integer ComponentIndex() const;
    void SetComponentIndex(Integer Value);

    const QString &Name() const { return FName; }
    // Checks the identifier, asks the owner's ValidateRename (designers refuse there), then renames.
    virtual void SetName(const QString &NewName);
    Integer Tag() const { return FTag; }
    void SetTag(Integer Value) { FTag = Value; }
    TComponentState ComponentState() const { return FComponentState; }
    TComponentStyle ComponentStyle() const { return FComponentStyle; }
    Integer DesignInfo() const { return FDesignInfo; }
    void SetDesignInfo(Integer Value) { FDesignInfo = Value; }

    // Case-insensitive; an empty name finds nothing.
    TComponent *FindComponent(const QString &AName) const;
    void InsertComponent(TComponent *AComponent);
    void RemoveComponent(TComponent *AComponent);
    // Frees every owned component, last first.
    void DestroyComponents();
    void Destroying();

    // AComponent will hear Notification(this, opRemove) when this component goes (and, mutually, this one when
    // AComponent goes). Typical use: Target->FreeNotification(this) before keeping a pointer to Target.
    // Nothing is recorded between components of one owner: AComponent asks the owner to pass on every removal
    // (HearSiblings) and hears of this one among them.
    void FreeNotification(TComponent *AComponent);
    void RemoveFreeNotification(TComponent *AComponent);

    // Asks the owner to pass on what it is told of its other components: their arrival (opInsert) and their going
    // (opRemove). The owner always hears both itself; of its components only those that asked do, newest first,
    // and a component that asked on behalf of its own components passes the notices down to them. A wish once
    // made stays (Inserts or Removals false leave an earlier wish as it is).
    void HearSiblings(bool Inserts, bool Removals);

    // Streaming hooks.
    virtual void GetChildren(const TGetChildProc &Proc, TComponent *Root);
    virtual TComponent *GetChildOwner();
    virtual TComponent *GetChildParent();
    virtual bool HasParent() const { return false; }
    virtual TComponent *GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent *Value);
    virtual void SetChildOrder(TComponent *Child, Integer Order);
    // Implemented with the filer (Filer.cpp).
    virtual void ReadState(TReader *Reader);
    virtual void WriteState(TWriter *Writer);
    virtual void Loaded();
    // A non-visual component streams its design position (DesignInfo) as "Left" and "Top".
    void DefineProperties(TFiler *Filer) override;
    virtual void Updating();
    virtual void Updated();

    // Sets or clears csDesigning here and (Inherit) in every owned component.
    void SetDesigning(bool Value, bool SetChildren = true);
    void SetDesignInstance(bool Value);
    void SetInline(bool Value);
    void SetAncestor(bool Value);

    QString GetNamePath() const override;
    TPersistent *GetOwner() const override { return FOwner; }

    // Direct state changes for the filer and the designer.
    void IncludeState(TComponentStateItem Item) { FComponentState.Include(Item); }
    void ExcludeState(TComponentStateItem Item) { FComponentState.Exclude(Item); }
    void IncludeStyle(TComponentStyleItem Item) { FComponentStyle.Include(Item); }
    void ExcludeStyle(TComponentStyleItem Item) { FComponentStyle.Exclude(Item); }
    // Marks a component as owned sub-object of another (csSubComponent).
    void SetSubComponent(bool Value);

    // Virtual constructor: a component of the given class with this owner (AfterConstruction called).
    static TComponent *NewComponent(TClass AClass, TComponent *AOwner);

    // Left and Top of a non-visual component at design time, kept in DesignInfo (low word Left, high word Top).
    static Integer DesignLeft(Integer DesignInfo) { return Integer(Word(Cardinal(DesignInfo) & 0xFFFF)); }
    static Integer DesignTop(Integer DesignInfo) { return Integer(Word(Cardinal(DesignInfo) >> 16)); }
    static Integer MakeDesignInfo(Integer Left, Integer Top) {
        return Integer((Cardinal(Word(Top)) << 16) | Cardinal(Word(Left)));
    }

protected:
    virtual void Notification(TComponent *AComponent, TOperation Operation);
    // Raises EComponentError "A component named %s already exists" when NewName is taken in this owner.
    virtual void ValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName);
    virtual void ValidateInsert(TComponent *AComponent);
    virtual void ValidateContainer(TComponent *AComponent);
    void ChangeName(const QString &NewName);

private:
    friend class TReader;
    void Insert(TComponent *AComponent);
    void Remove(TComponent *AComponent);
    void RemoveNotification(TComponent *AComponent);
    void SendFreeNotifications();

    // Owned components that hear of their siblings, in the order of the owned list (by FOrderKey).
    enum : uint8_t { kHearInserts = 1, kHearRemovals = 2 };
    struct TSiblingListeners {
        std::vector<TComponent *> Inserts;
        std::vector<TComponent *> Removals;
        std::vector<TComponent *> &Of(uint8_t Kind) { return Kind == kHearInserts ? Inserts : Removals; }
    };
    bool WantsSiblingNotices(uint8_t Kind) const;
    void AddSiblingListener(TComponent *AComponent, uint8_t Kind);
    void DropSiblingListener(TComponent *AComponent);
    void RenumberOwned();
    std::unique_ptr<TSiblingListeners> FListeners;
    // Position among the owner's components, rising with each insert (the listener lists stay sorted by it).
    uint64_t FOrderKey = 0;
    uint64_t FNextOrderKey = 0;
    uint8_t FHears = 0;

    TComponent *FOwner = nullptr;
    QString FName;
    Integer FTag = 0;
    // While this component is being destroyed, components leaving it leave a hole (nullptr) where they stood, so
    // that the order they go in costs nothing; the list closes up before anyone reads it by index.
    mutable std::vector<TComponent *> FComponents;
    mutable size_t FHoles = 0;
    // Where this component stands in its owner's list; kept while the owner is being destroyed.
    mutable size_t FOwnerSlot = 0;
    void Compact() const;
    std::vector<TComponent *> FFreeNotifies;
    Integer FDesignInfo = 0;
    TComponentState FComponentState;
    TComponentStyle FComponentStyle{csInheritable};
    bool FInsertNotified = false;
    bool FFreeNotificationsSent = false;
    bool FSiblingListens = false;
    // Set while the owner, being destroyed, tells only itself of a component nobody listens to.
    bool FQuietRemoval = false;
    // Owned components by name (see FindComponent); built for large owners, kept with every insert, removal and
    // rename.
    // Keyed by the names themselves, hashed and compared with the letters a-z folded (as names compare), so a
    // lookup or an insert makes no string.
    struct TNameHash {
        size_t operator()(const QString &Name) const noexcept;
    };
    struct TNameEqual {
        bool operator()(const QString &A, const QString &B) const noexcept;
    };
    struct TNameIndex {
        std::unordered_map<QString, TComponent *, TNameHash, TNameEqual> Names;
    };
    mutable std::unique_ptr<TNameIndex> FNameIndex;
    mutable bool FNameIndexFailed = false;
    void IndexName(TComponent *AComponent);
    void UnindexName(TComponent *AComponent);
};

// Points Field at Value and moves Self's free notification from the old component to the new one, so Self hears
// of the referenced component's destruction (the usual body of a component-reference property setter).
template <class T> void SetComponentReference(TComponent *Self, T *&Field, T *Value) {
    if (Field == Value)
        return;
    if (Field)
        Field->RemoveFreeNotification(Self);
    Field = Value;
    if (Value)
        Value->FreeNotification(Self);
}

// Every component class has this constructor signature; TClass carries it (see TMetaClass::NewComponentFn).
using TComponentClass = TClass;
TComponent *NewComponent(TClass AClass, TComponent *AOwner);
// Other creatable classes (property editors, fields, actions...): the class's default constructor, AfterConstruction
// called; EInvalidOperation when the class has none.
TObject *NewObject(TClass AClass);

// ---------------------------------------------------------------------------------------------------------------
// Collections.

enum TCollectionNotification { cnAdded = 0, cnExtracting = 1, cnDeleting = 2 };

class TCollectionItem : public TPersistent {
    QV_OBJECT(TCollectionItem, TPersistent)
public:
    // Adds itself to Collection (when given). The collection's notices (Notify cnAdded, Update) follow in
    // AfterConstruction: create items with Collection->Add(), Construct<T>(Collection) or the class's NewItemFn.
    explicit TCollectionItem(TCollection *Collection);
    ~TCollectionItem() override;
    void AfterConstruction() override;

    TCollection *Collection() const { return FCollection; }
    void SetCollection(TCollection *Value);
    Integer ID() const { return FID; }
    Integer Index() const;
    // Moves the item within its collection.
    virtual void SetIndex(Integer Value);
    // The default is the class name.
    virtual QString DisplayName() const;
    virtual void SetDisplayName(const QString &Value);
    QString GetNamePath() const override;
    TPersistent *GetOwner() const override;

protected:
    // Update(nil) when AllItems, else Update(this) — only when the collection is not updating.
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection *FCollection = nullptr;
    Integer FID = 0;
    bool FAddNotified = false;
};

using TCollectionItemClass = TClass;

class TCollection : public TPersistent {
    QV_OBJECT(TCollection, TPersistent)
public:
    explicit TCollection(TCollectionItemClass ItemClass);
    ~TCollection() override;

    TCollectionItem *Add();
    TCollectionItem *Insert(Integer Index);
    void Delete(Integer Index);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    TCollectionItem *FindItemID(Integer ID) const;
    void Assign(TPersistent *Source) override;
    QString GetNamePath() const override;

    Integer Count() const { return Integer(FItems.size()); }
    TCollectionItem *Items(Integer Index) const;
    void SetItems(Integer Index, TCollectionItem *Value);
    TCollectionItemClass ItemClass() const { return FItemClass; }
    TPersistent *Owner() const { return GetOwner(); }
    Integer UpdateCount() const { return FUpdateCount; }
    Integer NextID() const { return FNextID; }

    // Display attributes the collection editor shows (columns of its list).
    virtual Integer GetAttrCount() const { return 0; }
    virtual QString GetAttr(Integer Index) const;
    virtual QString GetItemAttr(Integer Index, Integer ItemIndex) const;

    // The published property of the owner that holds this collection ("" when none).
    QString PropName() const;
    void SetPropName(const QString &Value) { FPropName = Value; }

protected:
    // Whole collection (Item null) or one item changed; the override repaints/relays.
    virtual void Update(TCollectionItem *Item);
    virtual void Notify(TCollectionItem *Item, TCollectionNotification Action);
    virtual void Added(TCollectionItem *Item);
    virtual void Deleting(TCollectionItem *Item);
    virtual void SetItemName(TCollectionItem *Item);
    // Update(nil) when not updating.
    void Changed();

private:
    friend class TCollectionItem;
    void LinkItem(TCollectionItem *Item);
    void NotifyInserted(TCollectionItem *Item);
    void RemoveItem(TCollectionItem *Item);
    void CheckIndex(Integer Index) const;

    TCollectionItemClass FItemClass;
    std::vector<TCollectionItem *> FItems;
    Integer FUpdateCount = 0;
    Integer FNextID = 0;
    mutable QString FPropName;
    bool FDestroying = false;
};

// A collection that names its owner (GetOwner answers it).
class TOwnedCollection : public TCollection {
    QV_OBJECT(TOwnedCollection, TCollection)
public:
    TOwnedCollection(TPersistent *AOwner, TCollectionItemClass ItemClass) : TCollection(ItemClass), FOwner(AOwner) {}
    TPersistent *GetOwner() const override { return FOwner; }

private:
    TPersistent *FOwner;
};

// ---------------------------------------------------------------------------------------------------------------
// Class registry (case-insensitive by class name). Registering a second class under a taken name raises
// EFilerError "A class named %s already exists"; registering the same class again does nothing.
void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> AClasses);
void UnRegisterClass(TClass AClass);
void UnRegisterClasses(std::initializer_list<TClass> AClasses);
TClass GetClass(const QString &AClassName); // nil when unknown
TClass FindClass(const QString &ClassName); // EClassNotFound "Class %s not found"
// Registers under another name too (the reader finds old class names this way).
void RegisterClassAlias(TClass AClass, const QString &Alias);

// ---------------------------------------------------------------------------------------------------------------
// Global roots: the forms and data modules a reader searches for "Module.Component" references.
void AddRootComponent(TComponent *Root);
void RemoveRootComponent(TComponent *Root);
Integer RootComponentCount();
TComponent *RootComponent(Integer Index);
// A root by name, case-insensitive; nil when none.
TComponent *FindGlobalComponent(const QString &Name);
// A name for a new root that clashes with none: Name itself when free, else Name + "_" + the smallest free number.
QString UniqueRootName(const QString &Name, const TComponent *Except = nullptr);

// ---------------------------------------------------------------------------------------------------------------
// Integer-identifier maps (colours, cursors, charsets...).
struct TIdentMapEntry {
    Integer Value;
    const char *Name;
};
using TIdentToInt = bool (*)(const QString &Ident, Integer &Int);
using TIntToIdent = bool (*)(Integer Int, QString &Ident);
using TGetStrProc = std::function<void(const QString &S)>;

bool IdentToInt(const QString &Ident, Integer &Int, const TIdentMapEntry *Map, int MapCount);
bool IntToIdent(Integer Int, QString &Ident, const TIdentMapEntry *Map, int MapCount);
template <int N> bool IdentToInt(const QString &Ident, Integer &Int, const TIdentMapEntry (&Map)[N]) {
    return IdentToInt(Ident, Int, Map, N);
}
template <int N> bool IntToIdent(Integer Int, QString &Ident, const TIdentMapEntry (&Map)[N]) {
    return IntToIdent(Int, Ident, Map, N);
}
void RegisterIntegerConsts(PTypeInfo IntegerType, TIdentToInt IdentToIntFn, TIntToIdent IntToIdentFn);
TIdentToInt FindIdentToInt(PTypeInfo IntegerType);
TIntToIdent FindIntToIdent(PTypeInfo IntegerType);

#include "platform/classes/StringList.h"
