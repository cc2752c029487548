/*
 * Keeps two lists of an extended combo box in step: the ItemsEx collection, which holds captions,
 * image indexes and indents, and the inherited string list FItems, which holds just the captions.
 * A change to an item climbs through the collection's Update to ItemsExChanged, which rebuilds the
 * strings; a change to the strings arrives at StringsChanged, which fits the collection to them.
 * FSyncingEx stops either direction from setting off the other, and both finish with ApplyImages
 * so that icons and indents follow the new contents.
 */
#include "platform/vcl/ComboBoxEx.h"

#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"

QV_UNIT(ComCtrls)

// ---------------------------------------------------------------------------------------------------------------
// TComboExItem / TComboExItems.

QV_PUBLISHED(TComboExItem) {
    // The -1 defaults below match the initial values of the fields in the header; the two must be
    // changed together.
    P.Str("Caption", &TComboExItem::Caption, &TComboExItem::SetCaption, TypeInfo_TCaption());
    P.Ord("ImageIndex", TypeInfo_TImageIndex(), &TComboExItem::ImageIndex, &TComboExItem::SetImageIndex, -1);
    P.Int("Indent", &TComboExItem::Indent, &TComboExItem::SetIndent, -1);
    P.Ord("OverlayImageIndex", TypeInfo_TImageIndex(), &TComboExItem::OverlayImageIndex,
          &TComboExItem::SetOverlayImageIndex, -1);
    P.Ord("SelectedImageIndex", TypeInfo_TImageIndex(), &TComboExItem::SelectedImageIndex,
          &TComboExItem::SetSelectedImageIndex, -1);
}

TComboExItem::TComboExItem(TCollection *Collection) : TCollectionItem(Collection) {}

void TComboExItem::Assign(TPersistent *Source) {
    auto *o = dynamic_cast<TComboExItem *>(Source);
    if (!o) {
        TCollectionItem::Assign(Source);
        return;
    }
    // The fields are copied directly, not through the setters, so one change is reported at the
    // end instead of one per property.
    FCaption = o->FCaption;
    FImageIndex = o->FImageIndex;
    FIndent = o->FIndent;
    FOverlayImageIndex = o->FOverlayImageIndex;
    FSelectedImageIndex = o->FSelectedImageIndex;
    // Only the address is copied; both items then point to the same data.
    Data = o->Data;
    Changed(false);
}

QString TComboExItem::DisplayName() const {
    return FCaption.isEmpty() ? TCollectionItem::DisplayName() : FCaption;
}

// None of the setters compares with the old value, so setting an equal one still reports a change.
void TComboExItem::SetCaption(const QString &v) {
    FCaption = v;
    Changed(false);
}
void TComboExItem::SetImageIndex(Integer v) {
    FImageIndex = v;
    Changed(false);
}
void TComboExItem::SetIndent(Integer v) {
    FIndent = v;
    Changed(false);
}
void TComboExItem::SetOverlayImageIndex(Integer v) {
    FOverlayImageIndex = v;
    Changed(false);
}
void TComboExItem::SetSelectedImageIndex(Integer v) {
    FSelectedImageIndex = v;
    Changed(false);
}

QV_CLASS_IMPL(TComboExItems)

TComboExItems::TComboExItems(TCustomComboBoxEx *AOwner) : TCollection(TComboExItem::ClassInfo()), FOwner(AOwner) {}

TComboExItem *TComboExItems::AddItem(const QString &Caption, Integer ImageIndex, Integer SelectedImageIndex,
                                     Integer OverlayImageIndex, Integer Indent, void *Data) {
    // Add and the five setters each report a change; the update bracket folds them together, so
    // the strings are not rebuilt from a half-filled item.
    BeginUpdate();
    TComboExItem *item = Add();
    item->SetCaption(Caption);
    item->SetImageIndex(ImageIndex);
    item->SetSelectedImageIndex(SelectedImageIndex);
    item->SetOverlayImageIndex(OverlayImageIndex);
    item->SetIndent(Indent);
    item->Data = Data;
    EndUpdate();
    return item;
}

TPersistent *TComboExItems::GetOwner() const {
    return FOwner;
}

// The changed item is ignored because the owner rebuilds its whole list, whichever item it was. A
// collection made without an owner has nobody to tell.
void TComboExItems::Update(TCollectionItem *) {
    if (FOwner)
        FOwner->ItemsExChanged();
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomComboBoxEx / TComboBoxEx.

QV_CLASS_IMPL(TCustomComboBoxEx)
QV_PUBLISHED(TComboBoxEx) {
    // The class library declares the collection and the styles first, the images and drop-down count last.
    P.Object("ItemsEx", &TCustomComboBoxEx::ItemsEx, &TCustomComboBoxEx::SetItemsEx);
    P.Enum("Style", &TCustomComboBoxEx::Style, &TCustomComboBoxEx::SetStyle, csExDropDown);
    P.Set("StyleEx", &TCustomComboBoxEx::StyleEx, &TCustomComboBoxEx::SetStyleEx, TComboBoxExStyles());
    PublishCommon(
        P, "Action Color ParentColor Text OnClick OnDblClick " QV_COMMON_WIN, clWindow,
        TOwnProps{
            {"ItemHeight",
             [&] { P.Int("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight, 16); }},
            {"MaxLength", [&] { P.Int("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength, 0); }},
            {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
            {"OnBeginEdit", [&] { P.Event("OnBeginEdit", &TCustomComboBoxEx::OnBeginEdit); }},
            {"OnChange", [&] { P.Event("OnChange", &TCustomComboBox::OnChange); }},
            {"OnDropDown", [&] { P.Event("OnDropDown", &TCustomComboBox::OnDropDown); }},
            {"OnEndEdit", [&] { P.Event("OnEndEdit", &TCustomComboBoxEx::OnEndEdit); }},
            {"OnSelect", [&] { P.Event("OnSelect", &TCustomComboBox::OnSelect); }},
        },
        false);
    P.Object("Images", &TCustomComboBoxEx::Images, &TCustomComboBoxEx::SetImages);
    P.Int("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount, 8);
}

TCustomComboBoxEx::TCustomComboBoxEx(TComponent *AOwner)
    : TCustomComboBox(AOwner), FItemsEx(std::make_unique<TComboExItems>(this)) {
    // The callback captures this, so it has to be taken away again in the destructor.
    FItems->OnChange = [this](TObject *) { StringsChanged(); };
}

TCustomComboBoxEx::~TCustomComboBoxEx() {
    // FItems belongs to the base class and outlives FItemsEx; a late change to the strings would
    // otherwise reach StringsChanged with the collection gone.
    FItems->OnChange = nullptr;
    SetImages(nullptr);
}

// FStyleEx keeps the extended value for Style to return, while the base class gets its own
// counterpart; csExDropDown is the case left over at the end.
void TCustomComboBoxEx::SetStyle(TComboBoxExStyle v) {
    FStyleEx = v;
    TCustomComboBox::SetStyle(v == csExSimple ? csSimple : v == csExDropDownList ? csDropDownList : csDropDown);
}

void TCustomComboBoxEx::SetImages(TCustomImageList *v) {
    SetComponentReference(this, FImages, v);
    ApplyImages();
}

void TCustomComboBoxEx::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomComboBox::Notification(AComponent, Operation);
    // With FImages null, ApplyImages gives each item an empty icon, so nothing drawn from the
    // dying list stays in use.
    if (Operation == opRemove && AComponent == FImages) {
        FImages = nullptr;
        ApplyImages();
    }
}

void TCustomComboBoxEx::Loaded() {
    TCustomComboBox::Loaded();
    ApplyImages();
}

// The captions of ItemsEx are the strings.
void TCustomComboBoxEx::ItemsExChanged() {
    // StringsChanged is setting captions at this moment; rebuilding the strings now would
    // overwrite the list it is reading from.
    if (FSyncingEx)
        return;
    FSyncingEx = true;
    FItems->BeginUpdate();
    FItems->Clear();
    for (Integer i = 0; i < FItemsEx->Count(); ++i)
        FItems->Add(FItemsEx->Items(i)->Caption());
    FItems->EndUpdate();
    // Cleared only after EndUpdate, since closing the update can still report a change of the
    // strings.
    FSyncingEx = false;
    ApplyImages();
}

// Strings changed by the program: ItemsEx follows them, keeping the items of the places that stay.
void TCustomComboBoxEx::StringsChanged() {
    // Runs even during a sync, because the base class has to take over the new strings whichever
    // side started the change.
    ItemsChanged();
    if (!FSyncingEx) {
        FSyncingEx = true;
        FItemsEx->BeginUpdate();
        // Items are matched by position, not by caption. With A, B, C using images 0, 1, 2,
        // deleting the string B leaves two strings: the third item is dropped and the second gets
        // the caption C but keeps image 1.
        while (FItemsEx->Count() > FItems->Count())
            FItemsEx->Delete(FItemsEx->Count() - 1);
        while (FItemsEx->Count() < FItems->Count())
            FItemsEx->Add();
        for (Integer i = 0; i < FItems->Count(); ++i)
            FItemsEx->Items(i)->SetCaption(FItems->Get(i));
        FItemsEx->EndUpdate();
        FSyncingEx = false;
    }
    ApplyImages();
}

void TCustomComboBoxEx::BeginEdit() {
    if (!IsDesigning())
        OnBeginEdit(this);
}
void TCustomComboBoxEx::EndEdit() {
    if (!IsDesigning())
        OnEndEdit(this);
}

void TCustomComboBoxEx::Dispatch(TMessage &M) {
    switch (M.Msg) {
    // The inherited handling comes first on entry and last on exit, so the edit events lie inside
    // it. A csExDropDownList box has no text to edit and raises neither.
    case CM_ENTER:
        TCustomComboBox::Dispatch(M);
        if (FStyleEx != csExDropDownList)
            BeginEdit();
        return;
    case CM_EXIT:
        if (FStyleEx != csExDropDownList)
            EndEdit();
        break;
    default:
        break;
    }
    TCustomComboBox::Dispatch(M);
}

void RegisterComboBoxExClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TComboBoxEx::ClassInfo()});
}
