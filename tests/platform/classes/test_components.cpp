/*
 * Implements the sample classes used to test property metadata and component streaming, and
 * publishes their properties through registration blocks that bind names to accessors or plain
 * members. Changes in the sub-object and the collection items are reported outward by events or
 * Changed calls, while the component logs its notifications and loads so that tests can inspect
 * them. Controls add a parent and child tree kept consistent from both ends by SetParent, and the
 * root decides which components are enumerated. Parenthood and ownership are separate relations
 * here, and enumeration consults both.
 */
#include "test_components.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------------------------

QV_PUBLISHED(TTestSub) {
    // The default repeats the member's initial value. The two must stay equal, since a writer that
    // skips defaulted properties relies on a new object already holding them.
    P.Int("Size", &TTestSub::Size, &TTestSub::SetSize, 8);
    P.Str("Name", &TTestSub::Name, &TTestSub::SetName, TypeInfo_TFontName());
    P.Ord("Color", TypeInfo_TColor(), &TTestSub::Color, &TTestSub::SetColor, clWindowText);
}

// Writes the fields directly instead of through the setters, so listeners hear one change, not up
// to three. It fires even if nothing differed. The handler itself is not copied. A null source or
// one of another class goes to the base.
void TTestSub::Assign(TPersistent *Source) {
    if (auto *s = dynamic_cast<TTestSub *>(Source)) {
        FSize = s->FSize;
        FName = s->FName;
        FColor = s->FColor;
        OnChange(this);
        return;
    }
    TPersistent::Assign(Source);
}

void TTestSub::SetSize(Integer v) {
    if (v == FSize)
        return;
    FSize = v;
    OnChange(this);
}

void TTestSub::SetName(const QString &v) {
    if (v == FName)
        return;
    FName = v;
    OnChange(this);
}

void TTestSub::SetColor(TColor v) {
    if (v == FColor)
        return;
    FColor = v;
    OnChange(this);
}

// ---------------------------------------------------------------------------------------------------------------

QV_PUBLISHED(TTestItem) {
    P.Str("Caption", &TTestItem::Caption, &TTestItem::SetCaption);
    P.Int("Width", &TTestItem::Width, &TTestItem::SetWidth, 64);
}

void TTestItem::Assign(TPersistent *Source) {
    if (auto *s = dynamic_cast<TTestItem *>(Source)) {
        FCaption = s->FCaption;
        FWidth = s->FWidth;
        // One report covers both fields. It names this item, although a width set on its own
        // reports the whole collection.
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

QString TTestItem::DisplayName() const { return FCaption.isEmpty() ? TCollectionItem::DisplayName() : FCaption; }

// There is no equality check, so setting the same caption again is reported too.
void TTestItem::SetCaption(const QString &v) {
    FCaption = v;
    Changed(false);
}

void TTestItem::SetWidth(Integer v) {
    FWidth = v;
    // True reports a change to the collection as a whole, where the caption reports the item
    // alone.
    Changed(true);
}

QV_CLASS_IMPL(TTestCollection)

// ---------------------------------------------------------------------------------------------------------------

QV_PUBLISHED(TTestComponent) {
    // A public data member can stand in for both getter and setter, so reads and writes go
    // straight to it with no side effects.
    P.Int("IntValue", &TTestComponent::IntValue, &TTestComponent::IntValue, 0);
    P.Ord("Color", TypeInfo_TColor(), &TTestComponent::Color, &TTestComponent::Color, clBtnFace);
    P.Ord("Cursor", TypeInfo_TCursor(), &TTestComponent::Cursor, &TTestComponent::Cursor, crDefault);
    P.Ord("Charset", TypeInfo_TFontCharset(), &TTestComponent::Charset, &TTestComponent::Charset, DEFAULT_CHARSET);
    P.Ord("ShortCut", TypeInfo_TShortCut(), &TTestComponent::Shortcut, &TTestComponent::Shortcut, 0);
    // Ordinals declared without a default, from here to "Big", differ from those above, where the
    // last argument gives one.
    P.Ord("Small8", TypeInfo_ShortInt(), &TTestComponent::Small8, &TTestComponent::Small8);
    P.Ord("Byte8", TypeInfo_Byte(), &TTestComponent::Byte8, &TTestComponent::Byte8);
    P.Ord("Word16", TypeInfo_Word(), &TTestComponent::Word16, &TTestComponent::Word16);
    P.Ord("Small16", TypeInfo_SmallInt(), &TTestComponent::Small16, &TTestComponent::Small16);
    P.Ord("Card32", TypeInfo_Cardinal(), &TTestComponent::Card32, &TTestComponent::Card32);
    P.Ord("Big", TypeInfo_Int64(), &TTestComponent::Big, &TTestComponent::Big);
    P.Bool("Flag", &TTestComponent::Flag, &TTestComponent::Flag, true);
    P.Ord("Ch", TypeInfo_Char(), &TTestComponent::Ch, &TTestComponent::Ch);
    P.Ord("WCh", TypeInfo_WideChar(), &TTestComponent::WCh, &TTestComponent::WCh);
    P.Enum("Kind", &TTestComponent::Kind, &TTestComponent::Kind, tkdFirst);
    P.Set("Kinds", &TTestComponent::Kinds, &TTestComponent::Kinds, TTestKinds{tkdFirst});
    P.Str("Text", &TTestComponent::Text, &TTestComponent::Text);
    P.Str("Wide", &TTestComponent::Wide, &TTestComponent::Wide, TypeInfo_WideString());
    P.Str("Caption", &TTestComponent::Caption, &TTestComponent::Caption, TypeInfo_TCaption());
    P.Float("Dbl", &TTestComponent::Dbl, &TTestComponent::Dbl);
    P.Float("Sgl", &TTestComponent::Sgl, &TTestComponent::Sgl, TypeInfo_Single());
    P.Float("Ext", &TTestComponent::Ext, &TTestComponent::Ext, TypeInfo_Extended());
    P.Float("Money", &TTestComponent::Money, &TTestComponent::Money, TypeInfo_Currency());
    P.Float("When", &TTestComponent::When, &TTestComponent::When, TypeInfo_TDateTime());
    // The setters of Sub, Lines and Items copy the contents into objects this component owns. Link
    // instead stores the pointer it is given and owns nothing.
    P.Object("Sub", &TTestComponent::Sub, &TTestComponent::SetSub);
    P.Object("Lines", &TTestComponent::Lines, &TTestComponent::SetLines);
    P.Object("Items", &TTestComponent::Items, &TTestComponent::SetItems);
    P.Object("Link", &TTestComponent::Link, &TTestComponent::SetLink);
    P.Event("OnClick", &TTestComponent::OnClick);
    P.Event("OnKey", &TTestComponent::OnKey);
    P.Event("OnQuery", &TTestComponent::OnQuery);
    // The null setter makes the property read-only.
    P.Int("ReadOnlyCount", &TTestComponent::ReadOnlyCount, nullptr);
    // The predicate answers false for 7 alone, so a value can differ from the default of 0 and
    // still be marked as not stored.
    P.Int("Stored", &TTestComponent::Stored, &TTestComponent::Stored, 0).Stored(&TTestComponent::IsStoredStored);
}

TTestComponent::TTestComponent(TComponent *AOwner)
    : TComponent(AOwner), FSub(std::make_unique<TTestSub>()), FLines(std::make_unique<TStringList>()),
      FItems(std::make_unique<TTestCollection>(this)) {}

TTestComponent::~TTestComponent() = default;

// Leaves the old target's notification list before joining the new one. The registration is what
// lets Notification clear the link when the target goes away. Null just unlinks.
void TTestComponent::SetLink(TTestComponent *v) {
    if (v == FLink)
        return;
    if (FLink)
        FLink->RemoveFreeNotification(this);
    FLink = v;
    if (FLink)
        FLink->FreeNotification(this);
}

void TTestComponent::Loaded() {
    TComponent::Loaded();
    ++LoadedCount;
}

void TTestComponent::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Logged before the link is cleared, and for every component, linked or not. Logged pointers
    // may outlive their components, so they are fit for comparing, not for dereferencing.
    Notifications.emplace_back(AComponent, Operation);
    if (Operation == opRemove && AComponent == FLink)
        FLink = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------

QV_PUBLISHED(TTestControl) {
    // Redeclared with another default: the most-derived declaration wins.
    P.Int("IntValue", &TTestControl::IntValue, &TTestControl::IntValue, 5);
}

// Children are detached, not deleted. Each SetParent call removes the child from the vector, which
// is why the loop takes the last one afresh instead of iterating. Leaving its own parent last
// keeps a dangling pointer out of that parent's list.
TTestControl::~TTestControl() {
    while (!FChildren.empty())
        FChildren.back()->SetParent(nullptr);
    SetParent(nullptr);
}

void TTestControl::SetParent(TTestControl *v) {
    if (v == FParent)
        return;
    if (FParent) {
        // From the back, as a control leaves its parent: children go newest first.
        auto &c = FParent->FChildren;
        // A reverse iterator's base() is one element further on, so it is advanced first. With
        // children a, b, c and "b" found, base() would be c, while next(it).base() is b, the one
        // to erase.
        if (auto it = std::find(c.rbegin(), c.rend(), this); it != c.rend())
            c.erase(std::next(it).base());
    }
    FParent = v;
    // Appending means children are listed in the order they were attached, and a control moved
    // away and back goes to the end.
    if (FParent)
        FParent->FChildren.push_back(this);
}

// Anything that is not a TTestControl casts to null, which leaves the control without a parent.
void TTestControl::SetParentComponent(TComponent *Value) { SetParent(dynamic_cast<TTestControl *>(Value)); }

void TTestControl::GetChildren(const TGetChildProc &Proc, TComponent *Root) {
    // Children with a different owner are skipped, even though they sit in this control.
    for (TTestControl *c : FChildren)
        if (c->Owner() == Root)
            Proc(c);
}

QV_CLASS_IMPL(TTestRoot)

void TTestRoot::GetChildren(const TGetChildProc &Proc, TComponent *Root) {
    TTestControl::GetChildren(Proc, Root);
    // The second pass runs just when the root enumerates for itself. HasParent is a fixed answer
    // per class, so a plain TTestControl with no parent set appears in neither pass.
    if (Root == this)
        for (Integer i = 0; i < ComponentCount(); ++i)
            if (!Components(i)->HasParent())
                Proc(Components(i));
}

void TTestRoot::ValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName) {
    // "Refused" names are refused here, as a designer would.
    if (NewName.startsWith(QLatin1String("Refused")))
        throw EComponentError(QStringLiteral("Rename refused"));
    // Recorded after the base check, so a rename refused at either stage leaves no entry. A rename
    // from A to B is logged as "A->B".
    TTestControl::ValidateRename(AComponent, CurName, NewName);
    Renames.push_back(CurName + QLatin1String("->") + NewName);
}

// Lists the sub-object, item and collection classes beside the components, so each of them can be
// looked up in the registry.
void RegisterTestClasses() {
    RegisterClasses({TTestComponent::ClassInfo(), TTestControl::ClassInfo(), TTestRoot::ClassInfo(),
                     TTestItem::ClassInfo(), TTestSub::ClassInfo(), TTestCollection::ClassInfo()});
}
