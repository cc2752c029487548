/*
 * Runs a list box whose items can be checked, grayed, disabled or made headers. The extra state
 * sits in a record kept in the item's object slot, and a string list subclass hides that record,
 * so callers still see only their own object. Reads fall back to a shared default when an item has
 * no record, while writes create one. Changes to item state or header colours end in SyncItems,
 * which copies them to the widget's rows. Mouse and space key input both pass through
 * ToggleClickCheck, which changes the state before it raises the event.
 */
#include "platform/vcl/CheckLst.h"

#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/SysMetrics.h"

QV_UNIT(CheckLst)

namespace {

// What an item carries besides its text; it rides in the item's object slot (so sorting and moving take it
// along) and holds the user's object.
class TCheckListItemData : public TObject {
    QV_OBJECT(TCheckListItemData, TObject)
public:
    TCheckListItemData() = default;
    // The caller's object, held here because the record took its slot; the record's deletion
    // leaves it alone.
    TObject *UserObject = nullptr;
    TCheckBoxState State = cbUnchecked;
    bool Disabled = false;
    bool Header = false;
};

// Owns the records in its object slots: Delete and Clear free them, while GetObject and PutObject
// look through them to the user's object. Inside the class, TStringList::GetObject is called by
// its qualified name wherever the record itself is wanted.
class TCheckListStrings : public TStringList {
    QV_OBJECT(TCheckListStrings, TStringList)
public:
    TCheckListStrings() = default;
    ~TCheckListStrings() override {
        // The handler belongs to a control that may be partly destroyed by now, so it is dropped
        // before Clear can report a change.
        OnChange = nullptr;
        Clear();
    }
    TObject *GetObject(Integer Index) const override {
        TObject *o = TStringList::GetObject(Index);
        if (auto *d = dynamic_cast<TCheckListItemData *>(o))
            return d->UserObject;
        // An item that never needed a record still has the user's object directly in its slot.
        return o;
    }
    void PutObject(Integer Index, TObject *AObject) override {
        // Replacing the slot itself would lose the item's check state and leak the record, so only
        // the user's object inside it changes.
        if (auto *d = dynamic_cast<TCheckListItemData *>(TStringList::GetObject(Index))) {
            d->UserObject = AObject;
            return;
        }
        TStringList::PutObject(Index, AObject);
    }
    void Delete(Integer Index) override {
        // Fetched before the removal, since afterwards the index belongs to the next item or to
        // none.
        auto *d = dynamic_cast<TCheckListItemData *>(TStringList::GetObject(Index));
        TStringList::Delete(Index);
        delete d;
    }
    void Clear() override {
        // The records are gathered first and freed only after the list is empty, so a change
        // handler run by the inherited Clear can't reach a freed record through a slot.
        std::vector<TCheckListItemData *> datas;
        for (Integer i = 0; i < Count(); ++i)
            if (auto *d = dynamic_cast<TCheckListItemData *>(TStringList::GetObject(i)))
                datas.push_back(d);
        TStringList::Clear();
        for (TCheckListItemData *d : datas)
            delete d;
    }
    // Gives null for an item without a record and never creates one, which lets the const getters
    // use it.
    const TCheckListItemData *Peek(Integer Index) const {
        return dynamic_cast<TCheckListItemData *>(TStringList::GetObject(Index));
    }
    // Returns the item's record, making it on first need and moving the object already in the slot
    // into it. The index must be valid; the callers check it or loop within Count.
    TCheckListItemData *Data(Integer Index) {
        if (auto *d = dynamic_cast<TCheckListItemData *>(TStringList::GetObject(Index)))
            return d;
        auto *d = new TCheckListItemData;
        d->UserObject = TStringList::GetObject(Index);
        // Storing the record is no change of the list.
        const TNotifyEvent change = OnChange;
        // With the handler left in place, a mere state change would run ItemsChanged and rebuild
        // the list.
        OnChange = nullptr;
        TStringList::PutObject(Index, d);
        OnChange = change;
        return d;
    }
};

QV_CLASS_IMPL(TCheckListItemData)
QV_CLASS_IMPL(TCheckListStrings)

const TCheckListItemData DefaultItem;

} // namespace

QV_CLASS_IMPL(TCustomCheckListBox)
QV_PUBLISHED(TCheckListBox) {
    // The defaults given here for AllowGrayed, Flat and the two header colours repeat the field
    // initialisers in CheckLst.h; change them together.
    PublishCommon(
        P, "Align Color ParentColor OnClick OnDblClick " QV_COMMON_WIN, clWindow,
        TOwnProps{
            {"AllowGrayed",
             [&] {
                 P.Bool("AllowGrayed", &TCustomCheckListBox::AllowGrayed, &TCustomCheckListBox::SetAllowGrayed, false);
             }},
            {"BorderStyle",
             [&] {
                 P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomListBox::BorderStyle,
                        &TCustomListBox::SetBorderStyle)
                     .Default(bsSingle);
             }},
            {"Columns", [&] { P.Int("Columns", &TCustomListBox::Columns, &TCustomListBox::SetColumns, 0); }},
            {"Flat", [&] { P.Bool("Flat", &TCustomCheckListBox::Flat, &TCustomCheckListBox::SetFlat, true); }},
            {"HeaderBackgroundColor",
             [&] {
                 P.Ord("HeaderBackgroundColor", TypeInfo_TColor(), &TCustomCheckListBox::HeaderBackgroundColor,
                       &TCustomCheckListBox::SetHeaderBackgroundColor, clInfoBk);
             }},
            {"HeaderColor",
             [&] {
                 P.Ord("HeaderColor", TypeInfo_TColor(), &TCustomCheckListBox::HeaderColor,
                       &TCustomCheckListBox::SetHeaderColor, clInfoText);
             }},
            {"IntegralHeight",
             [&] {
                 P.Bool("IntegralHeight", &TCustomListBox::IntegralHeight, &TCustomListBox::SetIntegralHeight, false);
             }},
            {"ItemHeight",
             [&] { P.Int("ItemHeight", &TCustomListBox::StoredItemHeight, &TCustomListBox::SetItemHeight, 16); }},
            {"Items", [&] { P.Object("Items", &TCustomListBox::Items, &TCustomListBox::SetItems); }},
            {"Sorted", [&] { P.Bool("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted, false); }},
            {"Style", [&] { P.Enum("Style", &TCustomListBox::Style, &TCustomListBox::SetStyle, lbStandard); }},
            {"TabWidth", [&] { P.Int("TabWidth", &TCustomListBox::TabWidth, &TCustomListBox::SetTabWidth, 0); }},
            {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
            {"OnClickCheck", [&] { P.Event("OnClickCheck", &TCustomCheckListBox::OnClickCheck); }},
            {"OnDrawItem", [&] { P.Event("OnDrawItem", &TCustomListBox::OnDrawItem); }},
            {"OnMeasureItem", [&] { P.Event("OnMeasureItem", &TCustomListBox::OnMeasureItem); }},
        },
        false);
}

TCustomCheckListBox::TCustomCheckListBox(TComponent *AOwner) : TCustomListBox(AOwner) {
    // The inherited constructor's list is replaced by one that knows the records. Its handler goes
    // first, so its destruction reports nothing to the control.
    FItems->OnChange = nullptr;
    FItems = std::make_unique<TCheckListStrings>();
    // Sorting from within the change (the list box sorts its items there) reports another change: one rebuild.
    FItems->OnChange = [this](TObject *) {
        if (FItemsChanging)
            return;
        FItemsChanging = true;
        ItemsChanged();
        // Must follow ItemsChanged: the check marks are set on the rows as they stand after the
        // rebuild.
        SyncItems();
        FItemsChanging = false;
    };
}

namespace {
TCheckListStrings *ItemsOf(const std::unique_ptr<TStringList> &Items) {
    // The unchecked cast holds because the constructor put a TCheckListStrings into FItems;
    // anything that replaces the list must keep to that type.
    return static_cast<TCheckListStrings *>(Items.get());
}
} // namespace

TCheckBoxState TCustomCheckListBox::State(Integer Index) const {
    if (Index < 0 || Index >= FItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    const TCheckListItemData *d = ItemsOf(FItems)->Peek(Index);
    // An item without a record reads as unchecked, enabled and no header.
    return (d ? d : &DefaultItem)->State;
}

void TCustomCheckListBox::SetState(Integer Index, TCheckBoxState v) {
    if (Index < 0 || Index >= FItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    ItemsOf(FItems)->Data(Index)->State = v;
    SyncItems();
}

bool TCustomCheckListBox::ItemEnabled(Integer Index) const {
    if (Index < 0 || Index >= FItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    const TCheckListItemData *d = ItemsOf(FItems)->Peek(Index);
    return !(d ? d : &DefaultItem)->Disabled;
}

void TCustomCheckListBox::SetItemEnabled(Integer Index, bool v) {
    if (Index < 0 || Index >= FItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    ItemsOf(FItems)->Data(Index)->Disabled = !v;
    SyncItems();
}

bool TCustomCheckListBox::Header(Integer Index) const {
    if (Index < 0 || Index >= FItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    const TCheckListItemData *d = ItemsOf(FItems)->Peek(Index);
    return (d ? d : &DefaultItem)->Header;
}

void TCustomCheckListBox::SetHeader(Integer Index, bool v) {
    if (Index < 0 || Index >= FItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    ItemsOf(FItems)->Data(Index)->Header = v;
    SyncItems();
}

void TCustomCheckListBox::SetFlat(bool v) {
    FFlat = v;
    // A repaint is enough, as SyncItems doesn't use FFlat; the header colours are stored in the
    // rows and need a sync.
    Invalidate();
}
void TCustomCheckListBox::SetHeaderColor(TColor v) {
    FHeaderColor = v;
    SyncItems();
}
void TCustomCheckListBox::SetHeaderBackgroundColor(TColor v) {
    FHeaderBackgroundColor = v;
    SyncItems();
}

// Headers are always skipped. With AllowGrayed false, items now grayed keep their state, and with
// AllowDisabled false so do disabled ones. The rows are synced once after the loop, and ClickCheck
// isn't called.
void TCustomCheckListBox::CheckAll(TCheckBoxState AState, bool AllowGrayed, bool AllowDisabled) {
    for (Integer i = 0; i < FItems->Count(); ++i) {
        TCheckListItemData *d = ItemsOf(FItems)->Data(i);
        if (d->Header || (!AllowDisabled && d->Disabled) || (!AllowGrayed && d->State == cbGrayed))
            continue;
        d->State = AState;
    }
    SyncItems();
}

void TCustomCheckListBox::ToggleClickCheck(Integer Index) {
    // Index may be -1, as when no item is selected; ItemEnabled and Header would raise on it, so
    // the range test comes first.
    if (Index < 0 || Index >= FItems->Count() || !ItemEnabled(Index) || Header(Index))
        return;
    // With FAllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it, unchecked
    // and checked alternate. An item grayed by code still moves on to checked.
    switch (State(Index)) {
    case cbUnchecked:
        SetState(Index, FAllowGrayed ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(Index, cbUnchecked);
        break;
    case cbGrayed:
        SetState(Index, cbChecked);
        break;
    }
    // Called after SetState, so a handler that reads State gets the new value.
    ClickCheck();
}

void TCustomCheckListBox::ClickCheck() {
    if (!IsDesigning())
        OnClickCheck(this);
}

void TCustomCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomListBox::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || IsDesigning())
        return;
    const Integer index = ItemAtPos(Point(X, Y), true);
    if (index < 0)
        return;
    const TRect r = ItemRect(index);
    // Measured from the item's own left edge, not the control's: with r.Left 100 and a check width
    // of 20, X 119 toggles and X 120 only selects.
    if (X - r.Left < CheckWidth())
        ToggleClickCheck(index);
}

void TCustomCheckListBox::KeyPress(QChar &Key) {
    // The inherited handler runs first and may change Key; the test below sees what it left.
    TCustomListBox::KeyPress(Key);
    if (Key == QLatin1Char(' ') && !IsDesigning()) {
        ToggleClickCheck(ItemIndex());
        // A null character marks the key as used up.
        Key = QChar();
    }
}

void RegisterCheckLstClasses() {
    // Later calls return at once, so the class is registered a single time.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TCheckListBox::ClassInfo()});
}
