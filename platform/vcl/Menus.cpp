/*
 * Builds menus as trees of items, each tree hanging from a root item that a menu object owns and
 * that alone points back to it. Most item setters store a value and report it through Changed,
 * which climbs the parent links to the root and tells its menu. An attached action pushes its
 * state into the item's fields, and a click runs either the item's handler or the action. Key
 * messages take the same path: the shortcut is looked up in the tree, the item is refreshed from
 * its action, then clicked. An item belongs to one parent at a time and must be removed before it
 * is added elsewhere.
 */
#include "platform/vcl/Menus.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/WinApi.h"

QV_UNIT(Menus)

TShortCut ShortCutFromMessage(const TMessage &Message) {
    TShiftState s = KeyDataToShiftState(LongInt(Message.LParam));
    return ShortCut(Message.CharCode(), s);
}

// A single '&' marks the hotkey and is dropped, while a doubled one stands for a real ampersand:
// "&File" gives "File" and "R&&D" gives "R&D". A lone '&' at the end is dropped too.
QString StripHotkey(const QString &Text) {
    QString r;
    for (int i = 0; i < Text.size(); ++i) {
        if (Text[i] == QLatin1Char('&')) {
            if (i + 1 < Text.size() && Text[i + 1] == QLatin1Char('&')) {
                r += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        r += Text[i];
    }
    return r;
}

// In "Save && &Exit" the doubled ampersand is stepped over as a pair, so its second half is not
// taken for a marker, and the result is 'E'. The loop stops one short of the end, which keeps
// Text[i + 1] in range and makes a trailing '&' no hotkey. The null character means there is none.
QChar GetHotkey(const QString &Text) {
    for (int i = 0; i + 1 < Text.size(); ++i) {
        if (Text[i] == QLatin1Char('&')) {
            if (Text[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            return Text[i + 1].toUpper();
        }
    }
    return QChar();
}

bool IsAccel(Word VK, const QString &Str) {
    QChar h = GetHotkey(Str);
    // The null test keeps a VK of 0 from matching a text that has no hotkey.
    return !h.isNull() && QChar(char16_t(VK)).toUpper() == h;
}

// ---------------------------------------------------------------------------------------------------------------
// TMenuItem.

QV_PUBLISHED(TMenuItem) {
    P.Object("Action", &TMenuItem::Action, &TMenuItem::SetAction);
    P.Bool("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck, false);
    P.Object("Bitmap", &TMenuItem::Bitmap, &TMenuItem::SetBitmap).Stored(&TMenuItem::HasBitmap);
    P.Enum("Break", &TMenuItem::Break, &TMenuItem::SetBreak, mbNone);
    // The properties stored under IsActionFree are the same eight that ActionChanged copies from
    // the action, so the two sets have to be kept in step.
    P.Str("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption, TypeInfo_TCaption()).Stored(&TMenuItem::IsActionFree);
    P.Bool("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked, false).Stored(&TMenuItem::IsActionFree);
    P.Bool("Default", &TMenuItem::Default, &TMenuItem::SetDefault, false);
    P.Bool("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled, true).Stored(&TMenuItem::IsActionFree);
    P.Ord("GroupIndex", TypeInfo_Byte(), &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex, 0);
    P.Int("HelpContext", &TMenuItem::HelpContext, &TMenuItem::SetHelpContext, 0).Stored(&TMenuItem::IsActionFree);
    P.Str("Hint", &TMenuItem::Hint, &TMenuItem::SetHint).Stored(&TMenuItem::IsActionFree);
    P.Ord("ImageIndex", TypeInfo_TImageIndex(), &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex, -1).Stored(&TMenuItem::IsActionFree);
    P.Bool("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem, false);
    P.Ord("ShortCut", TypeInfo_TShortCut(), &TMenuItem::ShortCut, &TMenuItem::SetShortCut, 0).Stored(&TMenuItem::IsActionFree);
    P.Bool("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible, true).Stored(&TMenuItem::IsActionFree);
    P.Event("OnClick", &TMenuItem::OnClick);
}

TMenuItem::TMenuItem(TComponent *AOwner) : TComponent(AOwner), FBitmap(std::make_unique<TBitmap>()) {
    FBitmap->OnChange = [this](TObject *) { Changed(); };
}

// Children still attached are deleted along with the item, whoever their Owner is.
TMenuItem::~TMenuItem() {
    // The handler captures this, so it is unhooked before teardown begins and the bitmap can no
    // longer call Changed on a dying item.
    FBitmap->OnChange = nullptr;
    if (FAction)
        FAction->UnRegisterChanges(this);
    if (FParent)
        FParent->Remove(this);
    // Each child is taken off the list and loses its FParent before it is deleted; otherwise its
    // own destructor would call Remove on this item while the list is being emptied.
    while (!FItems.empty()) {
        TMenuItem *i = FItems.back();
        FItems.pop_back();
        i->FParent = nullptr;
        delete i;
    }
}

TMenuItem *TMenuItem::Items(Integer Index) const {
    if (Index < 0 || Index >= Count())
        throw EMenuError(QStringLiteral("Menu index out of range"));
    return FItems[size_t(Index)];
}

void TMenuItem::Add(TMenuItem *Item) { Insert(Count(), Item); }

// Item must not be null and must have no parent yet. Index may equal Count(), which appends.
void TMenuItem::Insert(Integer Index, TMenuItem *Item) {
    if (Item->FParent)
        throw EMenuError(QStringLiteral("Menu inserted twice"));
    if (Index < 0 || Index > Count())
        throw EMenuError(QStringLiteral("Menu index out of range"));
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    Changed();
}

// Only detaches the item; freeing it is left to the caller, unlike Clear. Items() throws on a bad
// index before anything is erased. Changed runs on this item because the detached one can no
// longer reach the menu.
void TMenuItem::Delete(Integer Index) {
    TMenuItem *i = Items(Index);
    FItems.erase(FItems.begin() + Index);
    i->FParent = nullptr;
    Changed();
}

void TMenuItem::Remove(TMenuItem *Item) {
    Integer i = IndexOf(Item);
    if (i < 0)
        throw EMenuError(QStringLiteral("Sub-menu is not in menu"));
    Delete(i);
}

void TMenuItem::Clear() {
    while (!FItems.empty()) {
        TMenuItem *i = FItems.back();
        FItems.pop_back();
        i->FParent = nullptr;
        i->Free();
    }
    Changed();
}

Integer TMenuItem::IndexOf(const TMenuItem *Item) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == Item)
            return Integer(i);
    return -1;
}

// Searches the direct children only, ignoring case and hotkey markers, so "open" finds "&Open".
// The first match wins.
TMenuItem *TMenuItem::Find(const QString &ACaption) const {
    const QString c = StripHotkey(ACaption);
    for (TMenuItem *i : FItems)
        if (StripHotkey(i->Caption()).compare(c, Qt::CaseInsensitive) == 0)
            return i;
    return nullptr;
}

// FMenu is set on the root item by TMenu's constructor, hence the climb to the top. An item in a
// detached tree gets null, and its changes are then reported to nobody.
TMenu *TMenuItem::GetParentMenu() const {
    const TMenuItem *i = this;
    while (i->FParent)
        i = i->FParent;
    return i->FMenu;
}

Integer TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

// Value is the final position, clamped to the list. With A, B, C, moving A to 2 first leaves B, C
// and then inserts at 2, giving B, C, A.
void TMenuItem::SetMenuIndex(Integer Value) {
    if (!FParent)
        return;
    TMenuItem *p = FParent;
    Integer cur = MenuIndex();
    Value = std::clamp(Value, 0, p->Count() - 1);
    if (Value == cur)
        return;
    p->FItems.erase(p->FItems.begin() + cur);
    p->FItems.insert(p->FItems.begin() + Value, this);
    p->Changed();
}

void TMenuItem::Changed() {
    if (TMenu *m = GetParentMenu())
        m->MenuChanged(this);
}

void TMenuItem::SetCaption(const QString &v) {
    if (v == FCaption)
        return;
    FCaption = v;
    Changed();
}
void TMenuItem::SetShortCut(TShortCut v) {
    FShortCut = v;
    Changed();
}
// The other radio items are unchecked by writing their fields directly, so the single Changed at
// the end covers the whole group.
void TMenuItem::SetChecked(bool v) {
    if (v == FChecked)
        return;
    FChecked = v;
    // A radio item checked unchecks the others of its group.
    if (v && FRadioItem && FParent)
        for (TMenuItem *i : FParent->FItems)
            if (i != this && i->FRadioItem && i->FGroupIndex == FGroupIndex)
                i->FChecked = false;
    Changed();
}
void TMenuItem::SetRadioItem(bool v) {
    FRadioItem = v;
    Changed();
}
void TMenuItem::SetGroupIndex(Byte v) {
    FGroupIndex = v;
    Changed();
}
void TMenuItem::SetImageIndex(Integer v) {
    FImageIndex = v;
    Changed();
}
void TMenuItem::SetBitmap(TBitmap *v) {
    FBitmap->Assign(v); // its change rebuilds the menu
}
// The menu's image list wins when ImageIndex lies within it; otherwise the item's own bitmap is
// used, and a null image means there is neither.
QImage TMenuItem::ItemImage() const {
    const TMenu *menu = GetParentMenu();
    TCustomImageList *images = menu ? menu->Images() : nullptr;
    if (images && FImageIndex >= 0 && FImageIndex < images->Count())
        return images->Image(FImageIndex);
    if (FBitmap->Empty())
        return QImage();
    // The 32-bit format makes each scan line an array of QRgb, which the cast below relies on.
    QImage img = FBitmap->Image().convertToFormat(QImage::Format_ARGB32);
    // The bottom-left pixel gives the transparent colour. Alpha is masked out of the comparison,
    // so with 0xFFFF00FF there, each pixel whose low 24 bits are FF00FF becomes 0, fully
    // transparent.
    const QRgb clear = img.pixel(0, img.height() - 1);
    for (int y = 0; y < img.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((row[x] & 0xFFFFFF) == (clear & 0xFFFFFF))
                row[x] = 0;
    }
    return img;
}
void TMenuItem::SetVisible(bool v) {
    FVisible = v;
    Changed();
}
void TMenuItem::SetEnabled(bool v) {
    FEnabled = v;
    Changed();
}
void TMenuItem::SetDefault(bool v) {
    FDefault = v;
    Changed();
}

// FreeNotification lets Notification clear FAction if the action is destroyed first. Setting null
// keeps the values last copied from the old action.
void TMenuItem::SetAction(TBasicAction *v) {
    if (v == FAction)
        return;
    if (FAction)
        FAction->UnRegisterChanges(this);
    FAction = v;
    if (v) {
        v->FreeNotification(this);
        v->RegisterChanges(this, [this] { ActionChanged(); });
        ActionChanged();
    }
}

// The fields are written directly instead of through the setters, so the menu hears of one change
// rather than eight. An action that is not a TCustomAction copies nothing.
void TMenuItem::ActionChanged() {
    auto *a = dynamic_cast<TCustomAction *>(FAction);
    if (!a)
        return;
    FCaption = a->Caption();
    FChecked = a->Checked();
    FEnabled = a->Enabled();
    FVisible = a->Visible();
    FHint = a->Hint();
    FImageIndex = a->ImageIndex();
    FShortCut = a->ShortCut();
    FHelpContext = a->HelpContext();
    Changed();
}

void TMenuItem::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FAction)
        FAction = nullptr;
}

void TMenuItem::InitiateAction() {
    if (FAction)
        FAction->Update();
}

void TMenuItem::Click() {
    if (!FEnabled || ComponentState().Contains(csDesigning))
        return;
    // The check mark flips before the handler runs, so OnClick sees the new state. If the action
    // has its own AutoCheck, the item leaves the toggling to it.
    if (FAutoCheck && !(FAction && dynamic_cast<TCustomAction *>(FAction) &&
                        static_cast<TCustomAction *>(FAction)->AutoCheck()))
        SetChecked(!FChecked);
    // A handler that differs from the action's OnExecute replaces the action's execution. When
    // both are the same method, the call goes through Execute instead, so it is not made twice.
    if (OnClick.Callable() && !(FAction && OnClick.Method() == FAction->OnExecute.Method()))
        OnClick(this);
    else if (FAction) {
        FAction->SetActionComponent(this);
        FAction->Execute();
        // Tested again because the executed code may have cleared or destroyed the action.
        if (FAction)
            FAction->SetActionComponent(nullptr);
    }
}

// Passes on only the items that Root owns; sub-items are reached when their own parent is asked.
void TMenuItem::GetChildren(const TGetChildProc &Proc, TComponent *Root) {
    for (TMenuItem *i : FItems)
        if (i->Owner() == Root)
            Proc(i);
}

void TMenuItem::SetChildOrder(TComponent *Child, Integer Order) {
    if (auto *i = dynamic_cast<TMenuItem *>(Child))
        i->SetMenuIndex(Order);
}

// A top-level item names the menu as its parent, not the root item, which GetChildren never hands
// out. SetParentComponent does the reverse translation.
TComponent *TMenuItem::GetParentComponent() const {
    if (FParent && FParent->FMenu)
        return FParent->FMenu;
    return FParent;
}

void TMenuItem::SetParentComponent(TComponent *Value) {
    // Insert throws for an item that still has a parent, so the old link is cut first. A Value
    // that is neither a menu nor an item leaves this one detached.
    if (FParent)
        FParent->Remove(this);
    if (auto *m = dynamic_cast<TMenu *>(Value))
        m->Items()->Add(this);
    else if (auto *i = dynamic_cast<TMenuItem *>(Value))
        i->Add(this);
}

// ---------------------------------------------------------------------------------------------------------------
// TMenu.

QV_PUBLISHED(TMenu) {}

// The root has no Owner; FItems alone holds it, and it is destroyed after the destructor body has
// run.
TMenu::TMenu(TComponent *AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)) {
    FItems->FMenu = this;
}
TMenu::~TMenu() {
    // The items owned by the form are freed by it; the root only lets go of them.
    FItems->FMenu = nullptr;
}

void TMenu::SetImages(TCustomImageList *v) {
    FImages = v;
    if (v)
        v->FreeNotification(this);
}

void TMenu::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && static_cast<void *>(AComponent) == static_cast<void *>(FImages))
        FImages = nullptr;
}

void TMenu::GetChildren(const TGetChildProc &Proc, TComponent *Root) { FItems->GetChildren(Proc, Root); }

void TMenu::MenuChanged(TMenuItem *) {}

namespace {
// Depth first, so an item's sub-items are searched before its next sibling. A hidden item cannot
// match, but the items below it still can. Enabled is left to the caller.
TMenuItem *FindShortCut(TMenuItem *Item, TShortCut SC) {
    for (Integer i = 0; i < Item->Count(); ++i) {
        TMenuItem *c = Item->Items(i);
        if (c->ShortCut() == SC && c->Visible())
            return c;
        if (TMenuItem *r = FindShortCut(c, SC))
            return r;
    }
    return nullptr;
}
void UpdateItem(TMenuItem *Item) {
    for (Integer i = 0; i < Item->Count(); ++i) {
        Item->Items(i)->InitiateAction();
        UpdateItem(Item->Items(i));
    }
}
} // namespace

// Zero means no shortcut and is the default of ShortCut, so without this test it would match the
// first visible item lacking one.
TMenuItem *TMenu::FindItem(TShortCut Value) const { return Value ? FindShortCut(FItems.get(), Value) : nullptr; }

bool TMenu::IsShortCut(TMessage &Message) {
    TShortCut sc = ShortCutFromMessage(Message);
    TMenuItem *item = FindItem(sc);
    if (!item)
        return false;
    // The action is updated before Enabled is read, so the decision rests on its current state. A
    // disabled item returns false, as if the shortcut had not been found.
    item->InitiateAction();
    if (!item->Enabled())
        return false;
    item->Click();
    return true;
}

void TMenu::UpdateItems() { UpdateItem(FItems.get()); }

// ---------------------------------------------------------------------------------------------------------------
// TMainMenu.

QV_PUBLISHED(TMainMenu) {
    P.Bool("AutoMerge", &TMainMenu::AutoMerge, &TMainMenu::SetAutoMerge, false);
    P.Object("Images", &TMenu::Images, &TMenu::SetImages);
    P.Bool("OwnerDraw", &TMenu::OwnerDraw, &TMenu::SetOwnerDraw, false);
    P.Bool("ParentBiDiMode", &TMenu::ParentBiDiMode, &TMenu::SetParentBiDiMode, true);
    // The root item: its items are written as the menu's children, the row opens the designer's menu editor.
    P.Object("Items", &TMenu::Items, nullptr).Stored(false);
}

TMainMenu::TMainMenu(TComponent *AOwner) : TMenu(AOwner) {}
// Detach runs while the TMainMenu part still exists and before ~TMenu lets go of the root item.
TMainMenu::~TMainMenu() { Detach(); }

// ---------------------------------------------------------------------------------------------------------------
// TPopupMenu.

QV_PUBLISHED(TPopupMenu) {
    P.Enum("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment, paLeft);
    P.Bool("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup, true);
    P.Int("HelpContext", &TPopupMenu::HelpContext, &TPopupMenu::SetHelpContext, 0);
    P.Object("Images", &TMenu::Images, &TMenu::SetImages);
    P.Object("Items", &TMenu::Items, nullptr).Stored(false);
    P.Bool("OwnerDraw", &TMenu::OwnerDraw, &TMenu::SetOwnerDraw, false);
    P.Enum("TrackButton", &TPopupMenu::TrackButton, &TPopupMenu::SetTrackButton, tbRightButton);
    P.Event("OnPopup", &TPopupMenu::OnPopup);
}

TPopupMenu::TPopupMenu(TComponent *AOwner) : TMenu(AOwner) {}
