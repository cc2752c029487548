#pragma once
// Test-only component classes with a published property of every kind; the RTTI tests and the streaming
// round-trip tests both use them. RegisterTestClasses() puts them in the class registry.
#include "platform/classes/Classes.h"
#include "platform/classes/Colors.h"

#include <memory>

QV_ENUM(TTestKind, tkdNone, tkdFirst, tkdSecond, tkdThird)
QV_SET(TTestKinds, TTestKind)
QV_EVENT(TTestKeyEvent, void(TObject *, Word &, TShiftState),
         "procedure(Sender: TObject; var Key: Word; Shift: TShiftState)")
QV_EVENT(TTestQueryEvent, bool(TObject *, const QString &), "function(Sender: TObject; const Text: string): Boolean")

// A font-like owned sub-object: the owner's setter copies with Assign.
class TTestSub : public TPersistent {
    QV_OBJECT(TTestSub, TPersistent)
public:
    TTestSub() = default;
    void Assign(TPersistent *Source) override;

    Integer Size() const { return FSize; }
    void SetSize(Integer v);
    QString Name() const { return FName; }
    void SetName(const QString &v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TNotifyEvent OnChange;

private:
    Integer FSize = 8;
    QString FName = QStringLiteral("Sans");
    TColor FColor = clWindowText;
};

class TTestItem : public TCollectionItem {
    QV_OBJECT(TTestItem, TCollectionItem)
public:
    explicit TTestItem(TCollection *Collection) : TCollectionItem(Collection) {}
    void Assign(TPersistent *Source) override;
    QString DisplayName() const override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    Integer Width() const { return FWidth; }
    void SetWidth(Integer v);

private:
    QString FCaption;
    Integer FWidth = 64;
};

// Records Update calls: nullptr for the whole collection, else the item.
class TTestCollection : public TOwnedCollection {
    QV_OBJECT(TTestCollection, TOwnedCollection)
public:
    explicit TTestCollection(TPersistent *AOwner) : TOwnedCollection(AOwner, TTestItem::ClassInfo()) {}
    TTestItem *Items(Integer i) const { return static_cast<TTestItem *>(TCollection::Items(i)); }
    std::vector<TCollectionItem *> Updates;
    std::vector<std::pair<TCollectionItem *, TCollectionNotification>> Notices;

protected:
    void Update(TCollectionItem *Item) override { Updates.push_back(Item); }
    void Notify(TCollectionItem *Item, TCollectionNotification Action) override {
        Notices.emplace_back(Item, Action);
        TOwnedCollection::Notify(Item, Action);
    }
};

// Every property kind, with defaults and a stored predicate.
class TTestComponent : public TComponent {
    QV_OBJECT(TTestComponent, TComponent)
public:
    explicit TTestComponent(TComponent *AOwner = nullptr);
    ~TTestComponent() override;

    // Ordinals.
    Integer IntValue = 0;           // "IntValue", Integer, default 0
    TColor Color = clBtnFace;       // "Color", TColor, default clBtnFace
    TCursor Cursor = crDefault;     // "Cursor", TCursor, default crDefault
    TFontCharset Charset = DEFAULT_CHARSET; // "Charset", TFontCharset, default 1
    TShortCut Shortcut = 0;         // "ShortCut", TShortCut, default 0
    ShortInt Small8 = 0;            // "Small8", ShortInt, no default
    Byte Byte8 = 0;                 // "Byte8"
    Word Word16 = 0;                // "Word16"
    SmallInt Small16 = 0;           // "Small16"
    Cardinal Card32 = 0;            // "Card32"
    Int64 Big = 0;                  // "Big", Int64
    bool Flag = true;               // "Flag", Boolean, default True
    QChar Ch = QLatin1Char('A');    // "Ch", Char
    QChar WCh = QLatin1Char('W');   // "WCh", WideChar
    TTestKind Kind = tkdFirst;      // "Kind", default tkdFirst
    TTestKinds Kinds{tkdFirst};     // "Kinds", default [tkdFirst]
    // Strings.
    QString Text;                   // "Text", string
    QString Wide;                   // "Wide", WideString
    QString Caption;                // "Caption", TCaption
    // Floats.
    double Dbl = 0;                 // "Dbl", Double
    float Sgl = 0;                  // "Sgl", Single
    Extended Ext = 0;               // "Ext", Extended
    Currency Money = 0;             // "Money", Currency
    TDateTime When = 0;             // "When", TDateTime
    // Objects.
    TTestSub *Sub() const { return FSub.get(); }
    void SetSub(TTestSub *v) { FSub->Assign(v); }
    TStrings *Lines() const { return FLines.get(); }
    void SetLines(TStrings *v) { FLines->Assign(v); }
    TTestCollection *Items() const { return FItems.get(); }
    void SetItems(TTestCollection *v) { FItems->Assign(v); }
    TTestComponent *Link() const { return FLink; }
    void SetLink(TTestComponent *v);
    // Events.
    TNotifyEvent OnClick;
    TTestKeyEvent OnKey;
    TTestQueryEvent OnQuery;
    // Read-only and stored-by-predicate.
    Integer ReadOnlyCount() const { return 42; }
    Integer Stored = 0;
    bool IsStoredStored() const { return Stored != 7; }

    Integer LoadedCount = 0;
    std::vector<std::pair<TComponent *, TOperation>> Notifications;

    void Loaded() override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    std::unique_ptr<TTestSub> FSub;
    std::unique_ptr<TStringList> FLines;
    std::unique_ptr<TTestCollection> FItems;
    TTestComponent *FLink = nullptr;
};

// A control-like component that nests (HasParent) and redeclares a property with another default.
class TTestControl : public TTestComponent {
    QV_OBJECT(TTestControl, TTestComponent)
public:
    explicit TTestControl(TComponent *AOwner = nullptr) : TTestComponent(AOwner) { IntValue = 5; }
    ~TTestControl() override;

    TTestControl *Parent() const { return FParent; }
    void SetParent(TTestControl *v);
    Integer ChildCount() const { return Integer(FChildren.size()); }
    TTestControl *Child(Integer i) const { return FChildren[size_t(i)]; }

    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override { return FParent; }
    void SetParentComponent(TComponent *Value) override;
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;

private:
    TTestControl *FParent = nullptr;
    std::vector<TTestControl *> FChildren;
};

// A form-like root: child controls first, then owned components that have no parent.
class TTestRoot : public TTestControl {
    QV_OBJECT(TTestRoot, TTestControl)
public:
    explicit TTestRoot(TComponent *AOwner = nullptr) : TTestControl(AOwner) {}
    bool HasParent() const override { return false; }
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;

    std::vector<QString> Renames;

protected:
    void ValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName) override;
};

void RegisterTestClasses();
