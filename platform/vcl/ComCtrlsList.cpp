/*
 * Implements the list view with its columns and items, from streaming and selection to in-place
 * editing and painting. The view owns a TListItems, which owns the items as raw pointers, and
 * items reach back to the view through it. An item setter stores its value and calls Changed,
 * which raises OnChange and repaints unless an update is in progress; the outermost EndUpdate then
 * sorts and repaints once. Selection changes pass through SelectItem, which can be vetoed by
 * OnChanging. Input and painting share ItemRect, which places an item relative to FTopIndex, the
 * first item on screen.
 */
#include "platform/vcl/ComCtrls.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrlsStream.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdPublish.h"

#include <algorithm>
#include <cstdint>
#include <functional>

QV_UNIT(ComCtrls)

using namespace ComCtrlsDetail;

// ---------------------------------------------------------------------------------------------------------------
// TListColumn / TListColumns.

QV_PUBLISHED(TListColumn) {
    P.Enum("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment, taLeftJustify);
    P.Bool("AutoSize", &TListColumn::AutoSize, &TListColumn::SetAutoSize, false);
    P.Str("Caption", &TListColumn::Caption, &TListColumn::SetCaption, TypeInfo_TCaption());
    P.Int("ImageIndex", &TListColumn::ImageIndex, &TListColumn::SetImageIndex, -1);
    P.Int("MaxWidth", &TListColumn::MaxWidth, &TListColumn::SetMaxWidth, 0);
    P.Int("MinWidth", &TListColumn::MinWidth, &TListColumn::SetMinWidth, 0);
    P.Int("Width", &TListColumn::Width, &TListColumn::SetWidth, 50);
}

TListColumn::TListColumn(TCollection *Collection) : TCollectionItem(Collection) {}
void TListColumn::SetCaption(const QString &v) {
    FCaption = v;
    Changed(false);
}
void TListColumn::SetAlignment(TAlignment v) {
    // The first column is always left-justified.
    FAlignment = Index() == 0 ? taLeftJustify : v;
    Changed(false);
}
void TListColumn::SetAutoSize(bool v) {
    FAutoSize = v;
    Changed(false);
}
void TListColumn::SetImageIndex(Integer v) {
    FImageIndex = v;
    Changed(false);
}
// Limits of 0 are off, and the maximum is applied last, so it wins if the two cross. With limits
// 40 and 100, a width of 20 becomes 40 and 150 becomes 100. Negative values bypass the limits and
// are stored as they are; layout and painting count them as 0.
void TListColumn::SetWidth(TWidth v) {
    if (v >= 0) {
        if (FMinWidth > 0)
            v = std::max(v, FMinWidth);
        if (FMaxWidth > 0)
            v = std::min(v, FMaxWidth);
    }
    FWidth = v;
    Changed(false);
}
// A column without a caption falls back to the inherited name, so it can still be told apart in a
// list of columns.
QString TListColumn::DisplayName() const { return FCaption.isEmpty() ? TCollectionItem::DisplayName() : FCaption; }
void TListColumn::Assign(TPersistent *Source) {
    auto *c = dynamic_cast<TListColumn *>(Source);
    if (!c) {
        TCollectionItem::Assign(Source);
        return;
    }
    // Copies the fields directly rather than through the setters: SetWidth would clamp the new
    // width against the old limits, and each setter would report a change of its own.
    FCaption = c->FCaption;
    FAlignment = c->FAlignment;
    FAutoSize = c->FAutoSize;
    FImageIndex = c->FImageIndex;
    FMaxWidth = c->FMaxWidth;
    FMinWidth = c->FMinWidth;
    FWidth = c->FWidth;
    Changed(false);
}

QV_CLASS_IMPL(TListColumns)
TListColumns::TListColumns(TCustomListView *AOwner) : TControlCollection(AOwner, TListColumn::ClassInfo()) {}
// The cast relies on the constructor, which accepts nothing but a TCustomListView as the control.
TCustomListView *TListColumns::Owner() const { return static_cast<TCustomListView *>(FControl); }

// ---------------------------------------------------------------------------------------------------------------
// TListItem / TListItems.

QV_CLASS_IMPL(TListItem)

TListItem::TListItem(TListItems *AOwner) : FOwner(AOwner), FSubItems(std::make_unique<TStringList>()) {
    // Edits made straight to the sub-item list reach the view through this handler, so callers
    // need not ask for a repaint.
    FSubItems->OnChange = [this](TObject *) { Changed(ctText); };
}
// Unhooks the handler before the members go, so that the string list cannot call back into an item
// that is being destroyed.
TListItem::~TListItem() { FSubItems->OnChange = nullptr; }
TCustomListView *TListItem::ListView() const { return FOwner->Owner(); }
// The single way from an item to its view. It stays silent inside BeginUpdate and EndUpdate and
// while the item is being deleted; changes made during an update are not reported later one by
// one.
void TListItem::Changed(TItemChange Change) {
    if (TCustomListView *v = ListView(); v && FOwner->FUpdateCount == 0 && !FDeleting) {
        v->Change(this, Change);
        v->Invalidate();
    }
}
// A refusal by OnChanging leaves the old caption. When sorting is on, storing the caption can move
// the item, so an index taken before the call may no longer be right.
void TListItem::SetCaption(const QString &v) {
    if (TCustomListView *lv = ListView(); lv && !lv->CanChange(this, ctText))
        return;
    FCaption = v;
    Changed(ctText);
    if (TCustomListView *lv = ListView())
        lv->SortIfNeeded();
}
// Copies the strings into the item's own list, which keeps its OnChange handler attached.
void TListItem::SetSubItems(TStrings *v) { FSubItems->Assign(v); }
void TListItem::SetImageIndex(Integer v) {
    if (TCustomListView *lv = ListView(); lv && !lv->CanChange(this, ctImage))
        return;
    FImageIndex = v;
    Changed(ctImage);
}
void TListItem::SetStateIndex(Integer v) {
    FStateIndex = v;
    Changed(ctState);
}
// The index is checked against the sub-items, not against the image vector, which may be shorter.
// A sub-item with no entry there has image -1.
Integer TListItem::SubItemImages(Integer Index) const {
    if (Index < 0 || Index >= FSubItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return size_t(Index) < FSubItemImages.size() ? FSubItemImages[size_t(Index)] : -1;
}
void TListItem::SetSubItemImages(Integer Index, Integer v) {
    if (Index < 0 || Index >= FSubItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    // The vector grows on demand and fills the gap with -1: setting index 2 on an empty vector
    // gives -1, -1 and the new value.
    if (FSubItemImages.size() <= size_t(Index))
        FSubItemImages.resize(size_t(Index) + 1, -1);
    FSubItemImages[size_t(Index)] = v;
    Changed(ctImage);
}
void TListItem::SetChecked(bool v) {
    FChecked = v;
    Changed(ctState);
}
// Goes through the view so that the veto, the events and the single-selection rule apply; the flag
// is set directly only when there is no view.
void TListItem::SetSelected(bool v) {
    if (TCustomListView *lv = ListView())
        lv->SelectItem(this, v);
    else
        FSelected = v;
}
bool TListItem::Focused() const { return ListView() && ListView()->FFocused == this; }
// Passing false gives up the focus only if this item has it; otherwise the focused item stays as
// it is.
void TListItem::SetFocused(bool v) {
    if (TCustomListView *lv = ListView())
        lv->SetItemFocused(v ? this : (lv->FFocused == this ? nullptr : lv->FFocused));
}
// Searches the owner's list on each call, so the result follows sorting and deletion, but the cost
// grows with the number of items.
Integer TListItem::Index() const { return FOwner->IndexOf(this); }
// Within a view the position is worked out from the current layout and scroll offset; the stored
// one serves only an item without a view.
TPoint TListItem::Position() const {
    if (TCustomListView *lv = ListView()) {
        TRect r = lv->ItemRect(Index());
        return TPoint{r.Left, r.Top};
    }
    return FPosition;
}
// The flag stops a second deletion when a handler calls this while the item is already going.
// After the owner's Delete the object no longer exists, so nothing may touch it.
void TListItem::Delete() {
    if (!FDeleting)
        FOwner->Delete(Index());
}
void TListItem::MakeVisible(bool PartialOK) {
    TCustomListView *lv = ListView();
    if (!lv)
        return;
    const Integer i = Index();
    // Scrolling to an item is done in the report and list styles only; in the others the call has
    // no effect.
    if (lv->FViewStyle == vsReport || lv->FViewStyle == vsList) {
        const Integer rows = lv->VisibleRowCount();
        const Integer per = lv->ColumnsPerRow();
        const Integer row = i / std::max<Integer>(1, per);
        const Integer top = lv->FTopIndex / std::max<Integer>(1, per);
        // The top row changes only if the item lies outside the visible rows. With 10 rows showing
        // from row 0, row 12 gives 12 - 10 + 1 = 3, which puts the item on the last whole row.
        Integer newTop = top;
        if (row < top)
            newTop = row;
        else if (row >= top + rows - (PartialOK ? 0 : 0))
            newTop = row - rows + 1;
        lv->FTopIndex = std::max<Integer>(0, newTop) * std::max<Integer>(1, per);
        lv->Invalidate();
    }
}
void TListItem::Update() {
    if (TCustomListView *lv = ListView())
        lv->Invalidate();
}
bool TListItem::EditCaption() {
    TCustomListView *lv = ListView();
    if (!lv)
        return false;
    // Editing can be refused by ReadOnly or OnEditing, so the result is taken from whether an
    // editor is open afterwards.
    lv->StartEdit(this);
    return lv->IsEditing();
}
void TListItem::CancelEdit() {
    // Only an edit of this very item is cancelled; one running on another item goes on.
    if (TCustomListView *lv = ListView(); lv && lv->FEditItem == this)
        lv->FinishEdit(true);
}
TRect TListItem::DisplayRect(Integer) const {
    TCustomListView *lv = ListView();
    return lv ? lv->ItemRect(Index()) : TRect{0, 0, 0, 0};
}
void TListItem::Assign(TPersistent *Source) {
    auto *i = dynamic_cast<TListItem *>(Source);
    if (!i) {
        TPersistent::Assign(Source);
        return;
    }
    // The fields are written without asking OnChanging. Copying the sub-items at the end is the
    // step that can reach Changed, through the list's handler. Selection, focus and the check mark
    // are not carried over.
    FCaption = i->FCaption;
    FData = i->FData;
    FImageIndex = i->FImageIndex;
    FStateIndex = i->FStateIndex;
    FOverlayIndex = i->FOverlayIndex;
    FIndent = i->FIndent;
    FSubItemImages = i->FSubItemImages;
    FSubItems->Assign(i->FSubItems.get());
}

QV_CLASS_IMPL(TListItems)
TListItems::TListItems(TCustomListView *AOwner) : FOwner(AOwner) {}
// Items are marked as deleting first, so nothing they do on the way out is passed to the view.
// OnDeletion is not raised on this path.
TListItems::~TListItems() {
    for (TListItem *i : FItems) {
        i->FDeleting = true;
        delete i;
    }
}
TPersistent *TListItems::GetOwner() const { return FOwner; }
TListItem *TListItems::Item(Integer Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[size_t(Index)];
}
TListItem *TListItems::Add() { return Insert(Count()); }
TListItem *TListItems::Insert(Integer Index) {
    // Count itself is a valid position and means append, which is what Add uses.
    if (Index < 0 || Index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    auto *i = new TListItem(this);
    // The item joins the list before InsertItem raises OnInsert, so a handler can already ask for
    // its Index. At that moment the item is still blank.
    FItems.insert(FItems.begin() + Index, i);
    if (FOwner) {
        FOwner->InsertItem(i);
        FOwner->Invalidate();
    }
    return i;
}
Integer TListItems::IndexOf(const TListItem *Value) const {
    auto it = std::find(FItems.begin(), FItems.end(), Value);
    return it == FItems.end() ? -1 : Integer(it - FItems.begin());
}
void TListItems::Delete(Integer Index) {
    TListItem *i = Item(Index);
    if (i->FDeleting)
        return;
    // The mark is set before the view is told, which blocks a nested deletion of the same item.
    // ItemRemoved then runs while the object is alive and still listed, so OnDeletion can read it;
    // the pointer is erased and freed afterwards.
    i->FDeleting = true;
    if (FOwner)
        FOwner->ItemRemoved(i);
    FItems.erase(FItems.begin() + Index);
    delete i;
    if (FOwner)
        FOwner->Invalidate();
}
// An item that is not in the list is ignored.
void TListItems::Remove(TListItem *Item) {
    const Integer i = IndexOf(Item);
    if (i >= 0)
        Delete(i);
}
void TListItems::Clear() {
    BeginUpdate();
    // Removing from the end spares the vector from shifting its elements. Each item still goes
    // through Delete, so the view is told about every one.
    while (!FItems.empty())
        Delete(Count() - 1);
    EndUpdate();
}
void TListItems::BeginUpdate() { ++FUpdateCount; }
void TListItems::EndUpdate() {
    // Calls may be nested, and the work is done when the count returns to 0. A surplus EndUpdate
    // does nothing, because the count is not taken below 0.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FOwner) {
        FOwner->SortIfNeeded();
        FOwner->Invalidate();
    }
}
void TListItems::Assign(TPersistent *Source) {
    auto *src = dynamic_cast<TListItems *>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // The outer bracket keeps the nested one in Clear from ending the update, so sorting happens
    // once, after the new items have been filled.
    BeginUpdate();
    Clear();
    for (TListItem *i : src->FItems)
        Add()->Assign(i);
    EndUpdate();
}
void TListItems::DefineProperties(TFiler *Filer) {
    TPersistent::DefineProperties(Filer);
    // The last argument keeps the Data block out of the form when there are no items.
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](TStream &S) { ReadData(S); }, [this](TStream &S) { WriteData(S); },
        !FItems.empty());
}

// Each item: its size, ImageIndex, StateIndex, OverlayIndex, the sub-item count, Data, the caption and the
// sub-items as short strings; after all items, each sub-item's image index.
void TListItems::ReadData(TStream &Stream) {
    // Filling the sub-items would otherwise report a change for each string, and a sorted list
    // would be reordered while its records are still being read.
    BeginUpdate();
    try {
        Clear();
        const qint32 n = ReadInt32(Stream);
        // Each record takes more than one byte, so a count above the stream's size cannot be
        // right. The test stops such a count before items are created for it.
        if (n < 0 || n > Stream.Size())
            throw EReadError(QStringLiteral("Stream read error"));
        for (qint32 k = 0; k < n; ++k) {
            // The smallest record WriteData makes is 21 bytes: five integers of 4 bytes and the
            // length byte of an empty caption.
            const QByteArray rec = ReadRecord(Stream, 21);
            TListItem *i = Add();
            i->FImageIndex = IntAt(rec, 0);
            i->FStateIndex = IntAt(rec, 4);
            i->FOverlayIndex = IntAt(rec, 8);
            const qint32 subs = IntAt(rec, 12);
            i->FData = reinterpret_cast<void *>(std::uintptr_t(quint32(IntAt(rec, 16))));
            // The strings begin after the integers, at offset 20. The position carries on from one
            // string to the next, so the caption must be taken before the sub-items.
            int pos = 20;
            i->FCaption = TakeShortString(rec, pos);
            // Each sub-item needs at least its length byte, so there cannot be more of them than
            // bytes in the record.
            if (subs < 0 || subs > rec.size())
                throw EReadError(QStringLiteral("Stream read error"));
            for (qint32 j = 0; j < subs; ++j)
                i->FSubItems->Add(TakeShortString(rec, pos));
        }
        // The image indexes are an optional tail: if the stream ends with the last record, the
        // vectors stay empty and read as -1.
        if (Stream.Position() < Stream.Size())
            for (TListItem *i : FItems) {
                i->FSubItemImages.assign(size_t(i->FSubItems->Count()), -1);
                for (Integer j = 0; j < i->FSubItems->Count(); ++j)
                    i->FSubItemImages[size_t(j)] = ReadInt32(Stream);
            }
    } catch (...) {
        // The update count has to be balanced on failure too, or the view would stay silent for
        // good. Items read before the error remain in the list.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TListItems::WriteData(TStream &Stream) const {
    WriteInt32(Stream, Count());
    for (TListItem *i : FItems) {
        // The strings are put together first because the record's size comes before them. The size
        // leaves out its own 4 bytes: caption "ab" with one sub-item "c" makes 3 + 2 = 5 bytes of
        // strings and a size of 25.
        QByteArray strings = ShortString(i->FCaption);
        for (Integer j = 0; j < i->FSubItems->Count(); ++j)
            strings += ShortString(i->FSubItems->Get(j));
        WriteInt32(Stream, qint32(20 + strings.size()));
        WriteInt32(Stream, i->FImageIndex);
        WriteInt32(Stream, i->FStateIndex);
        WriteInt32(Stream, i->FOverlayIndex);
        WriteInt32(Stream, i->FSubItems->Count());
        WriteInt32(Stream, qint32(quint32(std::uintptr_t(i->FData))));
        Stream.WriteBuffer(strings.constData(), strings.size());
    }
    // A second pass writes one index per sub-item, with -1 for missing entries, because ReadData
    // expects exactly that many in the same order.
    for (TListItem *i : FItems)
        for (Integer j = 0; j < i->FSubItems->Count(); ++j)
            WriteInt32(Stream, size_t(j) < i->FSubItemImages.size() ? i->FSubItemImages[size_t(j)] : -1);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomListView.

QV_CLASS_IMPL(TCustomListView)
QV_PUBLISHED(TListView) {
    PublishCommon(P, "Align Color ParentColor OnClick OnDblClick OnResize " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomListView::BorderStyle, &TCustomListView::SetBorderStyle).Default(bsSingle); }},
        {"Checkboxes", [&] { P.Bool("Checkboxes", &TCustomListView::Checkboxes, &TCustomListView::SetCheckboxes, false); }},
        {"ColumnClick", [&] { P.Bool("ColumnClick", &TCustomListView::ColumnClick, &TCustomListView::SetColumnClick, true); }},
        {"Columns", [&] { P.Object("Columns", &TCustomListView::Columns, &TCustomListView::SetColumns); }},
        {"FlatScrollBars", [&] { P.Bool("FlatScrollBars", &TCustomListView::FlatScrollBars, &TCustomListView::SetFlatScrollBars, false); }},
        {"GridLines", [&] { P.Bool("GridLines", &TCustomListView::GridLines, &TCustomListView::SetGridLines, false); }},
        {"HideSelection", [&] { P.Bool("HideSelection", &TCustomListView::HideSelection, &TCustomListView::SetHideSelection, true); }},
        {"HotTrack", [&] { P.Bool("HotTrack", &TCustomListView::HotTrack, &TCustomListView::SetHotTrack, false); }},
        {"Items", [&] { P.Object("Items", &TCustomListView::Items, &TCustomListView::SetItems); }},
        {"LargeImages", [&] { P.Object("LargeImages", &TCustomListView::LargeImages, &TCustomListView::SetLargeImages); }},
        {"MultiSelect", [&] { P.Bool("MultiSelect", &TCustomListView::MultiSelect, &TCustomListView::SetMultiSelect, false); }},
        {"OwnerData", [&] { P.Bool("OwnerData", &TCustomListView::OwnerData, &TCustomListView::SetOwnerData, false); }},
        {"ReadOnly", [&] { P.Bool("ReadOnly", &TCustomListView::ReadOnly, &TCustomListView::SetReadOnly, false); }},
        {"RowSelect", [&] { P.Bool("RowSelect", &TCustomListView::RowSelect, &TCustomListView::SetRowSelect, false); }},
        {"ShowColumnHeaders", [&] { P.Bool("ShowColumnHeaders", &TCustomListView::ShowColumnHeaders, &TCustomListView::SetShowColumnHeaders, true); }},
        {"SmallImages", [&] { P.Object("SmallImages", &TCustomListView::SmallImages, &TCustomListView::SetSmallImages); }},
        {"SortType", [&] { P.Enum("SortType", &TCustomListView::SortType, &TCustomListView::SetSortType, stNone); }},
        {"StateImages", [&] { P.Object("StateImages", &TCustomListView::StateImages, &TCustomListView::SetStateImages); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"ViewStyle", [&] { P.Enum("ViewStyle", &TCustomListView::ViewStyle, &TCustomListView::SetViewStyle, vsIcon); }},
        {"OnChange", [&] { P.Event("OnChange", &TCustomListView::OnChange); }},
        {"OnChanging", [&] { P.Event("OnChanging", &TCustomListView::OnChanging); }},
        {"OnColumnClick", [&] { P.Event("OnColumnClick", &TCustomListView::OnColumnClick); }},
        {"OnCompare", [&] { P.Event("OnCompare", &TCustomListView::OnCompare); }},
        {"OnData", [&] { P.Event("OnData", &TCustomListView::OnData); }},
        {"OnDeletion", [&] { P.Event("OnDeletion", &TCustomListView::OnDeletion); }},
        {"OnEdited", [&] { P.Event("OnEdited", &TCustomListView::OnEdited); }},
        {"OnEditing", [&] { P.Event("OnEditing", &TCustomListView::OnEditing); }},
        {"OnGetImageIndex", [&] { P.Event("OnGetImageIndex", &TCustomListView::OnGetImageIndex); }},
        {"OnGetSubItemImage", [&] { P.Event("OnGetSubItemImage", &TCustomListView::OnGetSubItemImage); }},
        {"OnInsert", [&] { P.Event("OnInsert", &TCustomListView::OnInsert); }},
        {"OnSelectItem", [&] { P.Event("OnSelectItem", &TCustomListView::OnSelectItem); }},
                  }, false);
}

TCustomListView::TCustomListView(TComponent *AOwner)
    : TCustomControl(AOwner), FColumns(std::make_unique<TListColumns>(this)),
      FItems(std::make_unique<TListItems>(this)) {
    FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks, csClickEvents};
    FWidth = 250;
    FHeight = 150;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
}
TCustomListView::~TCustomListView() {
    // These pointers refer to items that the next line destroys. The items go while the view is
    // still whole, since they reach it through their list.
    FFocused = FEditItem = FAnchor = nullptr;
    FItems.reset();
}

void TCustomListView::SetColumns(TListColumns *v) { FColumns->Assign(v); }
void TCustomListView::SetItems(TListItems *v) { FItems->Assign(v); }
// Row height, cells per row and item rectangles are computed when needed, so a repaint is enough
// to apply the new style.
void TCustomListView::SetViewStyle(TViewStyle v) {
    FViewStyle = v;
    Invalidate();
}
void TCustomListView::SetLargeImages(TCustomImageList *v) {
    SetComponentReference(this, FLargeImages, v);
    Invalidate();
}
void TCustomListView::SetSmallImages(TCustomImageList *v) {
    SetComponentReference(this, FSmallImages, v);
    Invalidate();
}
void TCustomListView::SetStateImages(TCustomImageList *v) {
    SetComponentReference(this, FStateImages, v);
    Invalidate();
}
// Forgets a component that is being freed elsewhere. Painting and measuring use the image lists
// whenever the pointers are set, so a stale one must not remain. Losing the editor also ends the
// edit.
void TCustomListView::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == FLargeImages)
            FLargeImages = nullptr;
        if (AComponent == FSmallImages)
            FSmallImages = nullptr;
        if (AComponent == FStateImages)
            FStateImages = nullptr;
        if (AComponent == FEditor) {
            FEditor = nullptr;
            FEditItem = nullptr;
        }
    }
}
void TCustomListView::SetBorderStyle(TBorderStyle v) {
    FBorderStyle = v;
    Invalidate();
}
void TCustomListView::SetCheckboxes(bool v) {
    FCheckboxes = v;
    Invalidate();
}
void TCustomListView::SetGridLines(bool v) {
    FGridLines = v;
    Invalidate();
}
void TCustomListView::SetHideSelection(bool v) {
    FHideSelection = v;
    Invalidate();
}
void TCustomListView::SetMultiSelect(bool v) {
    FMultiSelect = v;
    if (!v) {
        // Only the focused (or first) selection stays.
        TListItem *keep = FFocused && FFocused->FSelected ? FFocused : Selected();
        // Items are deselected through SelectItem, so OnChanging may refuse and the usual events
        // are raised.
        for (TListItem *i : FItems->FItems)
            if (i != keep && i->FSelected)
                SelectItem(i, false);
    }
    Invalidate();
}
void TCustomListView::SetRowSelect(bool v) {
    FRowSelect = v;
    Invalidate();
}
void TCustomListView::SetShowColumnHeaders(bool v) {
    FShowColumnHeaders = v;
    Invalidate();
}
void TCustomListView::SetSortType(TSortType v) {
    FSortType = v;
    SortIfNeeded();
}
void TCustomListView::SortIfNeeded() {
    // Sorting waits during an update, which sorts at its end, and while loading. FItems is tested
    // because the destructor releases it before the rest of the view.
    if (FSortType != stNone && FItems && FItems->FUpdateCount == 0 && !ComponentState().Contains(csLoading))
        AlphaSort();
}

TListItem *TCustomListView::Selected() const {
    // With a single selection the focused item is normally the selected one, which saves the
    // search. With MultiSelect the first selected item in list order is returned, whatever has the
    // focus.
    if (FFocused && FFocused->FSelected && !FMultiSelect)
        return FFocused;
    for (TListItem *i : FItems->FItems)
        if (i->FSelected)
            return i;
    return nullptr;
}
// Makes v the sole selection and focuses it. The others are deselected first. A null v clears the
// selection and leaves the focus where it was.
void TCustomListView::SetSelected(TListItem *v) {
    for (TListItem *i : FItems->FItems)
        if (i != v && i->FSelected)
            SelectItem(i, false);
    if (v) {
        SelectItem(v, true);
        SetItemFocused(v);
    }
}
void TCustomListView::SetItemFocused(TListItem *v) {
    FFocused = v;
    Invalidate();
}
Integer TCustomListView::ItemIndex() const {
    TListItem *s = Selected();
    return s ? s->Index() : -1;
}
// An index outside the list clears the selection instead of raising an error.
void TCustomListView::SetItemIndex(Integer v) { SetSelected(v >= 0 && v < FItems->Count() ? FItems->Item(v) : nullptr); }
Integer TCustomListView::SelCount() const {
    return Integer(std::count_if(FItems->FItems.begin(), FItems->FItems.end(), [](TListItem *i) { return i->FSelected; }));
}

// Selection changes made by the methods here come through this one. An item already in the wanted
// state causes no events, and OnChanging can refuse before anything has been altered.
void TCustomListView::SelectItem(TListItem *Item, bool Select) {
    if (!Item || Item->FSelected == Select)
        return;
    if (!CanChange(Item, ctState))
        return;
    // In single-selection mode the old item gives way here, with its events raised before those of
    // the new one. OnChanging is asked about the new item but not about the one that loses its
    // selection.
    if (Select && !FMultiSelect)
        for (TListItem *i : FItems->FItems)
            if (i != Item && i->FSelected) {
                i->FSelected = false;
                Change(i, ctState);
                OnSelectItem(this, i, false);
            }
    Item->FSelected = Select;
    Change(Item, ctState);
    OnSelectItem(this, Item, Select);
    Invalidate();
}

void TCustomListView::SelectAll() {
    if (!FMultiSelect)
        return;
    for (TListItem *i : FItems->FItems)
        SelectItem(i, true);
}
void TCustomListView::ClearSelection() {
    for (TListItem *i : FItems->FItems)
        SelectItem(i, false);
}

TListItem *TCustomListView::GetNextItem(TListItem *StartItem, TSearchDirection, TItemStates States) const {
    // Begins after StartItem, so passing the previous result back walks through all matches. A
    // null start means the top of the list.
    const Integer start = StartItem ? StartItem->Index() + 1 : 0;
    for (Integer k = start; k < FItems->Count(); ++k) {
        TListItem *i = FItems->FItems[size_t(k)];
        // An item must have every requested state. With an empty set the next item matches,
        // whatever its state.
        bool ok = true;
        if (States.Contains(isSelected) && !i->FSelected)
            ok = false;
        if (States.Contains(isFocused) && i != FFocused)
            ok = false;
        if (States.Contains(isCut) && !i->FCut)
            ok = false;
        if (States.Contains(isDropHilited) && !i->FDropTarget)
            ok = false;
        if (ok)
            return i;
    }
    return nullptr;
}

TListItem *TCustomListView::FindCaption(Integer StartIndex, const QString &Value, bool Partial, bool Inclusive,
                                        bool Wrap) {
    const Integer n = FItems->Count();
    if (n == 0)
        return nullptr;
    // Without Inclusive the search begins one item further on. With 5 items and StartIndex 3 the
    // order is 4 and then, if Wrap is set, 0, 1, 2, 3, so the starting item is tried last.
    Integer i = std::max<Integer>(0, StartIndex) + (Inclusive ? 0 : 1);
    // k limits the walk to n steps, which ends a wrapping search that finds nothing.
    for (Integer k = 0; k < n; ++k, ++i) {
        if (i >= n) {
            if (!Wrap)
                return nullptr;
            i = 0;
        }
        const QString &c = FItems->FItems[size_t(i)]->FCaption;
        if (Partial ? c.startsWith(Value, Qt::CaseInsensitive) : c.compare(Value, Qt::CaseInsensitive) == 0)
            return FItems->FItems[size_t(i)];
    }
    return nullptr;
}
TListItem *TCustomListView::FindData(Integer StartIndex, void *Value, bool Inclusive, bool Wrap) {
    const Integer n = FItems->Count();
    Integer i = std::max<Integer>(0, StartIndex) + (Inclusive ? 0 : 1);
    for (Integer k = 0; k < n; ++k, ++i) {
        if (i >= n) {
            if (!Wrap)
                return nullptr;
            i = 0;
        }
        // Walks like FindCaption but compares the stored pointer itself, not what it points to.
        if (FItems->FItems[size_t(i)]->FData == Value)
            return FItems->FItems[size_t(i)];
    }
    return nullptr;
}

bool TCustomListView::CanChange(TListItem *Item, TItemChange Change) {
    // The default is to allow; a handler refuses by clearing the flag, which it gets by reference.
    bool allow = true;
    OnChanging(this, Item, Change, allow);
    return allow;
}
void TCustomListView::Change(TListItem *Item, TItemChange Change) { OnChange(this, Item, Change); }
bool TCustomListView::CanEdit(TListItem *Item) {
    // A read-only list refuses at once and does not raise OnEditing.
    bool allow = !FReadOnly;
    if (allow)
        OnEditing(this, Item, allow);
    return allow;
}
// S is passed by reference, so a handler can replace the text before FinishEdit stores it as the
// caption.
void TCustomListView::Edit(TListItem *Item, QString &S) { OnEdited(this, Item, S); }
// Only tells the handler; taking the item out of the list and freeing it is done in
// TListItems::Delete.
void TCustomListView::Delete(TListItem *Item) { OnDeletion(this, Item); }
void TCustomListView::InsertItem(TListItem *Item) { OnInsert(this, Item); }
void TCustomListView::ColClick(TListColumn *Column) { OnColumnClick(this, Column); }
// An OnCompare handler takes precedence over SortType. Without one, stData orders by the Data
// pointers, and other sort types by caption.
Integer TCustomListView::Compare(TListItem *Item1, TListItem *Item2) {
    Integer r = 0;
    if (OnCompare.Assigned())
        OnCompare(this, Item1, Item2, 0, r);
    else if (FSortType == stData)
        r = Item1->Data() < Item2->Data() ? -1 : (Item1->Data() > Item2->Data() ? 1 : 0);
    else
        r = AnsiCompareStr(Item1->Caption(), Item2->Caption());
    return r;
}
bool TCustomListView::AlphaSort() {
    return CustomSort([this](TListItem *a, TListItem *b) { return Compare(a, b); });
}
bool TCustomListView::CustomSort(const std::function<Integer(TListItem *, TListItem *)> &Cmp) {
    auto &v = FItems->FItems;
    // The pointers are reordered in place, so focus, selection and anchor stay with their items
    // while indexes change. The stable sort keeps equal items in their former order. Cmp must be
    // consistent: if a comes before b, b must not come before a.
    std::stable_sort(v.begin(), v.end(), [&](TListItem *a, TListItem *b) { return Cmp(a, b) < 0; });
    Invalidate();
    return true;
}

// Called while the item is still in the list. The edit is cancelled rather than accepted, so no
// caption is written to an item about to go, and focus and anchor are cleared so that they do not
// outlive it.
void TCustomListView::ItemRemoved(TListItem *Item) {
    if (FEditItem == Item)
        FinishEdit(true);
    if (!ComponentState().Contains(csDestroying))
        Delete(Item);
    if (FFocused == Item)
        FFocused = nullptr;
    if (FAnchor == Item)
        FAnchor = nullptr;
    Item->FSelected = false;
}

// With a text height of 13 the base is 14. Small images 16 high raise it to 17, and the icon style
// without large images gives 32 + 14 + 8 = 54. The minimum of 14 also keeps the divisions by this
// value from failing.
Integer TCustomListView::RowHeight() {
    Integer h = FontTextMetrics(FFont.get()).tmHeight + 1;
    if (FSmallImages && FViewStyle != vsIcon)
        h = std::max(h, FSmallImages->Height() + 1);
    if (FViewStyle == vsIcon)
        h = (FLargeImages ? FLargeImages->Height() : 32) + h + 8;
    return std::max<Integer>(h, 14);
}
Integer TCustomListView::HeaderHeight() {
    return FViewStyle == vsReport && FShowColumnHeaders ? FontTextMetrics(FFont.get()).tmHeight + 4 : 0;
}
Integer TCustomListView::ColumnsPerRow() {
    if (FViewStyle == vsReport || FViewStyle == vsList)
        return 1;
    // These cell widths must match the ones in ItemRect, or items would be placed outside their
    // row. A client width of 250 holds 3 icon cells.
    const Integer w = FViewStyle == vsIcon ? 75 : 120;
    return std::max<Integer>(1, ClientWidth() / w);
}
Integer TCustomListView::VisibleRowCount() {
    const TRect r = ClientRect();
    // Counts whole rows below the header and reports at least one, even for a very small control.
    return std::max<Integer>(1, (r.Bottom - r.Top - HeaderHeight()) / RowHeight());
}
TRect TCustomListView::ItemRect(Integer Index) {
    const Integer per = ColumnsPerRow();
    const Integer rel = Index - FTopIndex;
    // Items above the top get negative rows, rounded away from zero so that a partly filled group
    // counts as a row. With 3 per row, -1 gives row -1 and -4 gives -((4 + 2) / 3) = -2.
    const Integer row = rel >= 0 ? rel / per : -((-rel + per - 1) / per);
    const Integer col = rel >= 0 ? rel % per : 0;
    const Integer h = RowHeight();
    const Integer top = HeaderHeight() + row * h;
    // A report row is as wide as its columns together, or as the client area if there are none, so
    // a click to the right of the last column misses the item.
    if (FViewStyle == vsReport) {
        Integer w = 0;
        for (Integer i = 0; i < FColumns->Count(); ++i)
            w += std::max<Integer>(0, FColumns->Items(i)->Width());
        if (FColumns->Count() == 0)
            w = ClientWidth();
        return TRect{0, top, w, top + h};
    }
    const Integer cw = FViewStyle == vsIcon ? 75 : (FViewStyle == vsList ? ClientWidth() : 120);
    return TRect{col * cw, top, (col + 1) * cw, top + h};
}
TListItem *TCustomListView::GetItemAt(Integer X, Integer Y) {
    for (Integer i = FTopIndex; i < FItems->Count(); ++i) {
        TRect r = ItemRect(i);
        // Rows go downwards in index order, so once one begins below the client area, the rest
        // need no test.
        if (r.Top > ClientRect().Bottom)
            break;
        if (Y < r.Top || Y >= r.Bottom || X < r.Left || X >= r.Right)
            continue;
        if (FViewStyle == vsReport && !FRowSelect) {
            // Only the first column's label and icon answer.
            TCanvas *c = Canvas();
            c->Font()->Assign(FFont.get());
            // Follows the spacing used in Paint. A caption 40 wide with 16-wide images and check
            // boxes reaches 2 + 40 + 6 + 18 + 16 = 82, but no further than the first column's
            // width.
            Integer right = 2 + c->TextWidth(FItems->Item(i)->Caption()) + 6;
            if (FSmallImages)
                right += FSmallImages->Width() + 2;
            if (FCheckboxes)
                right += 16;
            if (FColumns->Count() > 0)
                right = std::min<Integer>(right, std::max<Integer>(0, FColumns->Items(0)->Width()));
            // A miss here counts as empty space, so a left click on a sub-item clears the
            // selection unless RowSelect is on.
            if (X >= right)
                return nullptr;
        }
        return FItems->Item(i);
    }
    return nullptr;
}
TListItem *TCustomListView::TopItem() {
    return FViewStyle == vsReport || FViewStyle == vsList
               ? (FTopIndex < FItems->Count() ? FItems->Item(FTopIndex) : nullptr)
               : nullptr;
}
void TCustomListView::Scroll(Integer, Integer DY) {
    // Pixels become whole rows and the remainder is dropped: 50 pixels with rows of 17 move 2
    // rows.
    const Integer rows = DY / std::max<Integer>(1, RowHeight());
    FTopIndex = std::clamp<Integer>(FTopIndex + rows * ColumnsPerRow(), 0, std::max<Integer>(0, FItems->Count() - 1));
    Invalidate();
}

void TCustomListView::WndProc(TMessage &Message) {
    // A list that drags by itself still selects on the press; the drag begins, over an item, once the mouse has
    // moved past the threshold.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && DragMode() == dmAutomatic &&
        !IsDesigning() && !Dragging()) {
        // The casts to a signed 16-bit value keep coordinates negative when the mouse is left of
        // or above the control.
        const Integer x = SmallInt(Message.LParam & 0xFFFF), y = SmallInt((Message.LParam >> 16) & 0xFFFF);
        // This path does not go through the inherited WndProc, so the button state is recorded
        // here and the message dispatched directly.
        FControlState.Include(csLButtonDown);
        Dispatch(Message);
        // Dispatch comes first, so the press has already selected the item when the drag is
        // prepared.
        if (GetItemAt(x, y))
            BeginDrag(false);
        return;
    }
    TCustomControl::WndProc(Message);
}

void TCustomListView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // An open edit is accepted before the hit test, because storing its caption can re-sort the
    // list and change what lies under the mouse.
    FinishEdit(false);
    if (FViewStyle == vsReport && FShowColumnHeaders && Y < HeaderHeight() && Button == mbLeft) {
        // Walks the header to find the column under the mouse, treating negative widths as 0. A
        // press on the header does not touch the selection.
        Integer x = 0;
        for (Integer i = 0; i < FColumns->Count(); ++i) {
            const Integer w = std::max<Integer>(0, FColumns->Items(i)->Width());
            if (X >= x && X < x + w) {
                if (FColumnClick)
                    ColClick(FColumns->Items(i));
                break;
            }
            x += w;
        }
    } else {
        TListItem *hit = GetItemAt(X, Y);
        if (Button == mbLeft || Button == mbRight) {
            if (!hit) {
                // Empty space clears the selection on a plain left press. Holding Ctrl keeps it,
                // so a near miss does not lose a multiple selection.
                if (Button == mbLeft && !Shift.Contains(ssCtrl))
                    ClearSelection();
            } else if (FMultiSelect && Shift.Contains(ssCtrl)) {
                SelectItem(hit, !hit->FSelected);
                SetItemFocused(hit);
                FAnchor = hit;
            } else if (FMultiSelect && Shift.Contains(ssShift) && FAnchor) {
                // Selects everything between anchor and click and deselects the rest. The anchor
                // stays put: with the anchor at 2, a click on 5 selects 2 to 5, and a later one on
                // 0 selects 0 to 2.
                const Integer a = FAnchor->Index(), b = hit->Index();
                for (Integer i = 0; i < FItems->Count(); ++i)
                    SelectItem(FItems->Item(i), i >= std::min(a, b) && i <= std::max(a, b));
                SetItemFocused(hit);
            } else {
                // Has to be read before SetSelected, after which it would be true for a first
                // click as well. It lets a second press on the sole selected item open the editor.
                const bool wasSelected = hit->FSelected && SelCount() == 1;
                // A right press on an item that is already selected leaves a multiple selection
                // intact.
                if (!(Button == mbRight && hit->FSelected))
                    SetSelected(hit);
                FAnchor = hit;
                if (wasSelected && Button == mbLeft && !FReadOnly && !IsDesigning())
                    StartEdit(hit);
            }
        }
    }
    if (CanFocus() && !IsDesigning())
        SetFocus();
    // Called last, so handlers raised by the inherited method see the new selection.
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListView::DblClick() {
    // The presses of a double click can open an editor; it is dropped without changing the caption
    // before the double click is handled.
    FinishEdit(true);
    TCustomControl::DblClick();
}

void TCustomListView::KeyDown(Word &Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    // The inherited call may run a handler that consumes the key by setting it to 0. An empty list
    // is left out because there is no item to move to.
    if (Key == 0 || IsEditing() || FItems->Count() == 0)
        return;
    // With no focused item the start is -1, so in a one-column style Down leads to -1 + 1 = 0, the
    // first item.
    Integer cur = FFocused ? FFocused->Index() : -1;
    Integer next = cur;
    switch (Key) {
    case VK_UP: next = std::max<Integer>(0, cur - ColumnsPerRow()); break;
    case VK_DOWN: next = std::min<Integer>(FItems->Count() - 1, cur + ColumnsPerRow()); break;
    case VK_LEFT: next = std::max<Integer>(0, cur - 1); break;
    case VK_RIGHT: next = std::min<Integer>(FItems->Count() - 1, cur + 1); break;
    case VK_HOME: next = 0; break;
    case VK_END: next = FItems->Count() - 1; break;
    case VK_F2:
        if (FFocused)
            StartEdit(FFocused);
        Key = 0;
        return;
    default: return;
    }
    // Marks the key as used once a movement has been chosen; the default branch has returned with
    // other keys untouched.
    Key = 0;
    if (next < 0)
        next = 0;
    SetSelected(FItems->Item(next));
    FItems->Item(next)->MakeVisible(false);
}

void TCustomListView::StartEdit(TListItem *Item) {
    // Closing a previous edit first means there is at most one editor at a time.
    FinishEdit(false);
    if (!Item || !CanEdit(Item))
        return;
    // Scrolling has to happen before ItemRect is asked, or the editor would be placed where the
    // item was.
    Item->MakeVisible(false);
    FEditItem = Item;
    auto *e = new TEdit(this);
    FEditor = e;
    TRect r = ItemRect(Item->Index());
    // Skips the icon and the check box, so the editor covers the caption alone.
    Integer x = r.Left + (FSmallImages ? FSmallImages->Width() + 2 : 0) + (FCheckboxes ? 16 : 0);
    // In a report the editor ends with the first column: a width of 100 and 16-wide images give x
    // = 18 and w = 82. SetBounds below raises it to at least 40, so it stays usable in a narrow
    // column.
    Integer w = FViewStyle == vsReport && FColumns->Count() > 0 ? FColumns->Items(0)->Width() - x : r.Right - x;
    e->SetParent(this);
    e->SetBounds(x, r.Top, std::max<Integer>(w, 40), r.Bottom - r.Top + 2);
    e->SetText(Item->Caption());
    e->OnKeyDown = [this](TObject *, Word &Key, TShiftState) {
        if (Key == VK_RETURN || Key == VK_ESCAPE) {
            // The choice has to be made before the key is set to 0, which marks it as handled.
            const bool cancel = Key == VK_ESCAPE;
            Key = 0;
            FinishEdit(cancel);
        }
    };
    // Leaving the editor accepts the text, just as Enter does.
    e->OnExit = [this](TObject *) { FinishEdit(false); };
    if (Showing())
        e->SetFocus();
    e->SelectAll();
}

void TCustomListView::FinishEdit(bool Cancel) {
    if (!FEditor)
        return;
    TCustomEdit *e = FEditor;
    TListItem *item = FEditItem;
    // Both pointers are cleared before the editor is released and before handlers run, so a nested
    // call finds no editor and returns at once. The text is copied out while the editor still
    // exists.
    FEditor = nullptr;
    FEditItem = nullptr;
    QString s = e->Text();
    e->OnKeyDown = nullptr;
    e->OnExit = nullptr;
    e->Free();
    // OnEdited may alter the text first. SetCaption can still be refused by OnChanging, and it may
    // re-sort the list.
    if (!Cancel && item) {
        Edit(item, s);
        item->SetCaption(s);
    }
    Invalidate();
}

void TCustomListView::Dispatch(TMessage &M) {
    // Row and header heights come from the font, so a change of font moves everything.
    if (M.Msg == CM_FONTCHANGED)
        Invalidate();
    TCustomControl::Dispatch(M);
}

void TCustomListView::Paint() {
    TCanvas *c = Canvas();
    const TRect cr = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(cr);
    c->Font()->Assign(FFont.get());
    const Integer th = c->TextHeight(QStringLiteral("Wg"));
    // Decides whether selected items are highlighted: with HideSelection on they look normal while
    // the list lacks the focus.
    const bool focused = Focused() || !FHideSelection;
    if (FViewStyle == vsReport && FShowColumnHeaders) {
        Integer x = 0;
        const Integer hh = HeaderHeight();
        for (Integer i = 0; i < FColumns->Count(); ++i) {
            TListColumn *col = FColumns->Items(i);
            const Integer w = std::max<Integer>(0, col->Width());
            TRect r{x, 0, x + w, hh};
            c->Brush()->SetColor(clBtnFace);
            c->FillRect(r);
            FrameEdge(c, r, EDGE_RAISED);
            c->Brush()->SetStyle(bsClear);
            // The caption follows its column's alignment, as the column's cells do.
            const Integer tw = c->TextWidth(col->Caption());
            Integer tx = r.Left + 6;
            if (col->Alignment() == taRightJustify)
                tx = r.Right - 6 - tw;
            else if (col->Alignment() == taCenter)
                tx = r.Left + (w - tw) / 2;
            c->TextRect(TRect{r.Left + 2, r.Top, r.Right - 2, r.Bottom}, tx, (hh - th) / 2, col->Caption());
            c->Brush()->SetStyle(bsSolid);
            x += w;
        }
        // Continues the header strip from the last column to the right edge, so that it does not
        // end in mid-air.
        if (x < cr.Right) {
            TRect r{x, 0, cr.Right, hh};
            c->Brush()->SetColor(clBtnFace);
            c->FillRect(r);
            FrameEdge(c, r, EDGE_RAISED);
        }
    }
    TCustomImageList *imgs = FViewStyle == vsIcon ? FLargeImages : FSmallImages;
    for (Integer i = FTopIndex; i < FItems->Count(); ++i) {
        TListItem *item = FItems->Item(i);
        TRect r = ItemRect(i);
        if (r.Top > cr.Bottom)
            break;
        // Raised before the image index is read, so a handler can supply it at the moment of
        // drawing.
        OnGetImageIndex(this, item);
        const bool sel = item->FSelected && focused;
        Integer x = r.Left + 2;
        if (FCheckboxes) {
            c->Pen()->SetColor(clBlack);
            c->Brush()->SetColor(clWindow);
            c->Rectangle(x, r.Top + 1, x + 13, r.Top + 14);
            if (item->FChecked) {
                c->MoveTo(x + 3, r.Top + 7);
                c->LineTo(x + 5, r.Top + 10);
                c->LineTo(x + 10, r.Top + 4);
            }
            // The box is 13 wide with a gap of 3. GetItemAt and StartEdit add the same 16, so a
            // change here has to be made there too.
            x += 16;
        }
        if (FViewStyle == vsIcon) {
            if (imgs && item->FImageIndex >= 0)
                imgs->Draw(c, r.Left + (r.Right - r.Left - imgs->Width()) / 2, r.Top + 2, item->FImageIndex);
            const Integer ty = r.Top + (imgs ? imgs->Height() : 32) + 4;
            const Integer tw = c->TextWidth(item->FCaption);
            // Centres the label in its cell and limits it to the cell's right edge. In a cell 75
            // wide, a caption of 40 starts at 17 - 1 = 16 and ends at 58, one pixel of margin on
            // each side.
            TRect tr{r.Left + std::max<Integer>(0, (r.Right - r.Left - tw) / 2) - 1, ty, 0, ty + th};
            tr.Right = std::min<Integer>(r.Right, tr.Left + tw + 2);
            if (sel) {
                c->Brush()->SetColor(clHighlight);
                c->FillRect(tr);
            }
            c->Font()->SetColor(sel ? clHighlightText : FFont->Color());
            c->Brush()->SetStyle(bsClear);
            c->TextRect(tr, tr.Left + 1, ty, item->FCaption);
            c->Brush()->SetStyle(bsSolid);
            c->Font()->SetColor(FFont->Color());
            continue;
        }
        if (imgs) {
            if (item->FImageIndex >= 0)
                imgs->Draw(c, x, r.Top + (r.Bottom - r.Top - imgs->Height()) / 2, item->FImageIndex);
            // The space is taken even if this item has no image, which keeps the captions in line.
            x += imgs->Width() + 2;
        }
        const Integer firstW = FViewStyle == vsReport && FColumns->Count() > 0
                                   ? std::max<Integer>(0, FColumns->Items(0)->Width())
                                   : r.Right - r.Left;
        TRect labelR{x, r.Top, std::min<Integer>(r.Left + firstW, x + c->TextWidth(item->FCaption) + 4), r.Bottom};
        // The highlight and the focus frame cover the whole row with RowSelect in a report, and
        // otherwise just the caption, cut at the first column.
        TRect hiR = FRowSelect && FViewStyle == vsReport ? r : labelR;
        if (sel) {
            c->Brush()->SetColor(clHighlight);
            c->FillRect(hiR);
        }
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetColor(sel ? clHighlightText : FFont->Color());
        c->TextRect(TRect{x, r.Top, r.Left + firstW, r.Bottom}, x + 2, r.Top + (r.Bottom - r.Top - th) / 2,
                    item->FCaption);
        if (FViewStyle == vsReport) {
            Integer cx = firstW;
            for (Integer k = 1; k < FColumns->Count(); ++k) {
                TListColumn *col = FColumns->Items(k);
                const Integer w = std::max<Integer>(0, col->Width());
                // Column k shows sub-item k - 1, since column 0 belongs to the caption. An item
                // with fewer sub-items leaves the remaining cells blank.
                if (k - 1 < item->FSubItems->Count()) {
                    const QString s = item->FSubItems->Get(k - 1);
                    // The highlight text colour is kept only if the highlight lies behind this
                    // cell too, which takes RowSelect.
                    if (!(FRowSelect && sel))
                        c->Font()->SetColor(FFont->Color());
                    const Integer tw = c->TextWidth(s);
                    Integer tx = cx + 6;
                    if (col->Alignment() == taRightJustify)
                        tx = cx + w - 6 - tw;
                    else if (col->Alignment() == taCenter)
                        tx = cx + (w - tw) / 2;
                    c->TextRect(TRect{cx + 2, r.Top, cx + w - 2, r.Bottom}, tx, r.Top + (r.Bottom - r.Top - th) / 2, s);
                }
                cx += w;
            }
        }
        // The next row's check box and highlight need a solid brush again, and its text must not
        // inherit this row's colour.
        c->Brush()->SetStyle(bsSolid);
        c->Font()->SetColor(FFont->Color());
        // The frame needs the real keyboard focus, unlike the highlight, which HideSelection can
        // keep visible without it.
        if (item == FFocused && Focused())
            c->DrawFocusRect(hiR);
        if (FGridLines && FViewStyle == vsReport) {
            c->Pen()->SetColor(clBtnFace);
            c->MoveTo(r.Left, r.Bottom - 1);
            c->LineTo(r.Right, r.Bottom - 1);
        }
    }
    // The vertical lines are drawn after the rows, so no highlight covers them, and they run to
    // the bottom even below the last item.
    if (FGridLines && FViewStyle == vsReport) {
        Integer cx = 0;
        c->Pen()->SetColor(clBtnFace);
        for (Integer k = 0; k < FColumns->Count(); ++k) {
            cx += std::max<Integer>(0, FColumns->Items(k)->Width());
            c->MoveTo(cx - 1, HeaderHeight());
            c->LineTo(cx - 1, cr.Bottom);
        }
    }
    // The border lies inside the client area and is drawn last, over the header and the rows.
    if (FBorderStyle == bsSingle) {
        TRect r = cr;
        FrameEdge(c, r, EDGE_SUNKEN);
    }
}

