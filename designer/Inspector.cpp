// The object inspector's rows: property lists and their intersection, editor choice, selection, rebuild, sub-rows,
// the row memory, the watching of shown objects and the component references.
#include "designer/Inspector.h"

#include "platform/classes/StringList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QTimer>

#include <algorithm>

QV_CLASS_IMPL(TPropInfoList)

TPropInfoList::TPropInfoList(TObject *Instance, Integer Kinds) : FList(GetPropList(Instance, TTypeKinds(Kinds))) {}

// Index must lie in 0 to Count() - 1; nothing here checks it. Later entries move down by one.
void TPropInfoList::Delete(Integer Index) { FList.erase(FList.begin() + Index); }

bool TPropInfoList::Contains(PPropInfo PropInfo) const {
    // Objects of one class share their property records: most look-ups end here.
    if (std::find(FList.begin(), FList.end(), PropInfo) != FList.end())
        return true;
    // Different classes can publish a property under records of their own. Those match when they
    // share the type record and the name, ignoring case; the same name with another type does not
    // count.
    for (PPropInfo p : FList)
        if (p->PropType == PropInfo->PropType && p->Name.compare(PropInfo->Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Keeps the entries that Other has too, in their present order.
void TPropInfoList::Intersect(const TPropInfoList *Other) {
    // Runs backwards so that a deletion shifts only entries already checked.
    for (Integer i = Count() - 1; i >= 0; --i)
        if (!Other->Contains(FList[size_t(i)]))
            Delete(i);
}

// ---------------------------------------------------------------------------------------------------------------
TInspectorItemList::~TInspectorItemList() { Clear(); }

// The list owns its rows and their editors. The rows are swapped out first, so code that runs
// while an editor is destroyed finds an empty list and no half-freed rows.
void TInspectorItemList::Clear() {
    std::vector<TInspectorItem *> items;
    items.swap(FItems);
    for (TInspectorItem *r : items) {
        delete r->Editor;
        delete r;
    }
}

Integer TInspectorItemList::IndexOf(const TInspectorItem *Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : Integer(it - FItems.begin());
}

// The new row is a top-level one at the end, owned by the list; the caller fills in its Editor.
TInspectorItem *TInspectorItemList::AddRow() {
    FItems.push_back(new TInspectorItem);
    return FItems.back();
}

// ParentIndex is resolved to a pointer before the insertion, because inserting at or above it
// would shift that index. At is clamped to 0 to Count(), so Count() appends.
TInspectorItem *TInspectorItemList::InsertRow(Integer ParentIndex, Integer At) {
    auto *r = new TInspectorItem;
    r->Parent = FItems[size_t(ParentIndex)];
    FItems.insert(FItems.begin() + std::clamp<Integer>(At, 0, Count()), r);
    return r;
}

// Sub-rows go first: they hold a pointer to this row. They lie below it, so Index still names the
// same row afterwards.
void TInspectorItemList::DeleteRow(Integer Index) {
    DeleteChildren(Index);
    TInspectorItem *r = FItems[size_t(Index)];
    FItems.erase(FItems.begin() + Index);
    delete r->Editor;
    delete r;
}

// Removes the whole subtree, as DeleteRow calls back here for each child. After a deletion i stays
// put because the next row has slid into it. With Font, Size, Style, fsBold at 0 to 3,
// DeleteChildren(0) drops Size, finds Style at 1, and deleting Style first takes fsBold along.
void TInspectorItemList::DeleteChildren(Integer Index) {
    const TInspectorItem *parent = FItems[size_t(Index)];
    for (Integer i = Index + 1; i < Count();)
        if (FItems[size_t(i)]->Parent == parent)
            DeleteRow(i);
        else
            ++i;
}

// ---------------------------------------------------------------------------------------------------------------
QV_CLASS_IMPL(TCustomInspector)

// Color, SelectedColor and SelectedFrameColor come from the grid.
QV_PUBLISHED(TInspector) {
    P.Enum("Align", &TControl::Align, &TControl::SetAlign, alNone);
    P.Object("Font", &TControl::Font, &TControl::SetFont).Stored(&TControl::IsFontStored);
    P.Event("OnChangeObjects", &TInspector::OnChangeObjects);
    P.Event("OnCreateMethodValue", &TInspectorBase::OnCreateMethodValue);
    P.Event("OnFreeMethod", &TInspectorBase::OnFreeMethod);
    P.Event("OnGetEditorClass", &TInspector::OnGetEditorClass);
    P.Event("OnGetMethodValue", &TInspectorBase::OnGetMethodValue);
    P.Event("OnGetMethodValues", &TInspectorBase::OnGetMethodValues);
    P.Event("OnMethodEqual", &TInspectorBase::OnMethodEqual);
    P.Event("OnSetMethodValue", &TInspectorBase::OnSetMethodValue);
    P.Event("OnShowMethod", &TInspectorBase::OnShowMethod);
}

TCustomInspector::TCustomInspector(TComponent *AOwner)
    : TInspectorGrid(AOwner), FRowMemory(std::make_unique<TStringList>()) {
    FKindFilter = TTypeKinds(PropertyPageKinds);
    // The designer it is linked to may share its owner and keeps no notice pair with it.
    HearSiblings(false, true);
}

// The flag is cleared before anything is torn down, so a rebuild still queued by ScheduleRebuild
// does nothing when its turn comes. UnwatchAll is needed because the destroy notices capture this
// and the watched objects may live on.
TCustomInspector::~TCustomInspector() {
    *FAlive = false;
    if (FEdit) {
        // The edit outlives this part of the object: nothing of it may call back here.
        FEdit->OnChange = nullptr;
        FEdit->ListItemHeightHook = nullptr;
        FEdit->PaintListItemHook = nullptr;
        FEdit->ListWidthHook = nullptr;
    }
    UnwatchAll();
    FSelection.reset();
    FRows.Clear();
}

void TCustomInspector::Notification(TComponent *AComponent, TOperation Operation) {
    TInspectorGrid::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // MarkModified and the component look-ups test FDesigner for null before they use it.
    if (AComponent == FDesigner)
        FDesigner = nullptr;
}

// --- watching ---------------------------------------------------------------------------------------------------
void TCustomInspector::Watch(TPersistent *Object) {
    // The set's insert result keeps it to one destroy notice per object, however often Watch is
    // called for it.
    if (!Object || Object == this || !FWatched.insert(Object).second)
        return;
    Object->AddDestroyNotice(this, [this](TPersistent *Gone) { ObjectGone(Gone); });
}

void TCustomInspector::UnwatchAll() {
    // Swapped into a local set, so FWatched is already empty while the notices are withdrawn and
    // the loop does not depend on it.
    std::unordered_set<TPersistent *> watched;
    watched.swap(FWatched);
    for (TPersistent *o : watched)
        o->RemoveDestroyNotice(this);
}

void TCustomInspector::ObjectGone(TPersistent *Object) {
    FWatched.erase(Object);
    // Only the address is kept, for comparison in RowUsable. The rows stay in the list until the
    // rebuild, and this is what stops them from reading the object meanwhile.
    FGone.insert(Object);
    if (FSelection) {
        bool listed = false;
        // A new list is built instead of changing the old one, since the selection is shared and
        // OnChangeObjects hands it out.
        auto rest = std::make_shared<TDesignerSelections>();
        for (Integer i = 0; i < FSelection->Count(); ++i) {
            TPersistent *p = FSelection->Items(i);
            if (p == Object)
                listed = true;
            else if (!rest->Contains(p))
                rest->Add(p);
        }
        // A watched object that is not itself selected leaves the selection as it is. When the
        // last selected object goes, the selection becomes null and not an empty list.
        if (listed)
            FSelection = rest->Count() > 0 ? TSelectionList(rest) : TSelectionList();
    }
    ScheduleRebuild();
}

void TCustomInspector::ScheduleRebuild() {
    // Several objects destroyed in a row, such as the components of one form, lead to a single
    // rebuild.
    if (FRebuildPending)
        return;
    FRebuildPending = true;
    // Not now: the object goes in the middle of somebody's call, maybe one of this inspector's own editors.
    QTimer::singleShot(0, [this, alive = std::weak_ptr<bool>(FAlive)] {
        // A direct call of Rebuild in the meantime clears FRebuildPending, which turns this queued
        // call into a no-op.
        if (alive.expired() || !*alive.lock() || !FRebuildPending)
            return;
        Rebuild();
    });
}

// Guards every access that could reach an inspected object: false for an index out of range, and
// for a row whose editor refers to an object destroyed since the last rebuild. The range check
// also covers FCurrentRow being 0 while there are no rows.
bool TCustomInspector::RowUsable(Integer Index) const {
    if (Index < 0 || Index >= FRows.Count())
        return false;
    if (FGone.empty())
        return true;
    const TPropertyEditor *e = FRows.Items(Index)->Editor;
    for (const TPersistent *g : FGone)
        if (e->ContainsInstance(g))
            return false;
    return true;
}

// --- selection --------------------------------------------------------------------------------------------------
void TCustomInspector::SetSelection(const TSelectionList &ASelection) {
    if (!ASelection) {
        FSelection.reset();
        Rebuild();
        return;
    }
    // The inspector keeps a list of its own, without nulls and duplicates, so later changes to the
    // caller's list do not reach it.
    auto list = std::make_shared<TDesignerSelections>();
    for (Integer i = 0; i < ASelection->Count(); ++i) {
        TPersistent *p = ASelection->Items(i);
        // A TNonVisual stands in for a component: the component is inspected in its place. One
        // without a component is kept as it is.
        if (p && p->ClassName() == QLatin1String("TNonVisual"))
            if (auto *proxy = dynamic_cast<TNonVisual *>(p); proxy && proxy->Component())
                p = proxy->Component();
        if (p && !list->Contains(p))
            list->Add(p);
    }
    // Compared after the clean-up above, so a list that differs only by proxies, nulls or repeats
    // causes no rebuild and keeps expanded rows and scroll position.
    if (FSelection && FSelection->SameAs(list.get()))
        return;
    if (list->Count() > 0)
        FSelection = list;
    Rebuild();
}

void TCustomInspector::SetKindFilter(TTypeKinds Kinds) {
    if (Kinds == FKindFilter)
        return;
    FKindFilter = Kinds;
    Rebuild();
}

TPersistent *TCustomInspector::SelectedObject(Integer Index) const {
    if (!FSelection || Index < 0 || Index >= FSelection->Count())
        return nullptr;
    return FSelection->Items(Index);
}

void TCustomInspector::MarkModified() {
    // Counted with or without a designer.
    ++ModifiedCount;
    if (FDesigner)
        FDesigner->MarkModified();
}

// Searches the flat row list, so sub-rows of expanded rows are found too; with equal names the
// topmost usable row wins.
TPropertyEditor *TCustomInspector::FindPropertyEditor(const QString &Name) {
    for (Integer i = 0; i < FRows.Count(); ++i)
        if (RowUsable(i) && FRows.Items(i)->Editor->PropName().compare(Name, Qt::CaseInsensitive) == 0)
            return FRows.Items(i)->Editor;
    return nullptr;
}

void TCustomInspector::CopySelectionTo(const TSelectionList &Dest) {
    if (!FSelection || !Dest)
        return;
    // Appends to what Dest already holds.
    for (Integer i = 0; i < FSelection->Count(); ++i)
        Dest->Add(FSelection->Items(i));
}

// Also null when there is a selection but no row for it, and then component references have no
// module to resolve from.
TPersistent *TCustomInspector::FirstInspectedObject() const {
    if (FRows.Count() == 0 || !FSelection || FSelection->Count() == 0)
        return nullptr;
    return FSelection->Items(0);
}

// --- editors ----------------------------------------------------------------------------------------------------
TPropertyEditorClass TCustomInspector::EditorClassFor(PPropInfo PropInfo, TPersistent *Instance) {
    // The handler is asked first and can supply an editor even for a property the default choice
    // would refuse. A null answer from it means the default, and a null result of this function
    // means that the property gets no row.
    if (OnGetEditorClass.Assigned())
        if (TPropertyEditorClass c = OnGetEditorClass(PropInfo, Instance))
            return c;
    if (!PropInfo || !PropInfo->PropType || PropInfo->PropType->Kind == tkUnknown)
        return nullptr;
    return DefaultEditorClassFor(PropInfo);
}

// Makes one editor per property that all selected objects share, each bound to all n objects.
// Editors are appended to List as they are finished, so after an exception the caller still has
// those and must take them over.
void TCustomInspector::CreateEditors(const TSelectionList &ASelection, TTypeKinds Kinds,
                                     std::vector<TPropertyEditor *> &List) {
    if (!ASelection || ASelection->Count() == 0)
        return;
    const Integer n = ASelection->Count();
    TPersistent *first = ASelection->Items(0);
    TPropInfoList common(first, Integer(Kinds));
    // Properties without an editor class go before the lists are intersected, so they vanish from
    // every object's list as well.
    for (Integer k = common.Count() - 1; k >= 0; --k)
        if (!EditorClassFor(common.Items(k), first))
            common.Delete(k);
    std::vector<std::unique_ptr<TPropInfoList>> lists;
    lists.reserve(size_t(n));
    for (Integer i = 0; i < n; ++i)
        lists.push_back(std::make_unique<TPropInfoList>(ASelection->Items(i), Integer(Kinds)));
    // First common shrinks to what every object has, then each list shrinks to common. With
    // Caption, Height, Width in one object and Height, Width, Text in another, all lists end as
    // Height, Width. The binding below takes Items(k) from each list, so it relies on equal
    // contents in equal order.
    if (n > 1) {
        for (auto &l : lists)
            common.Intersect(l.get());
        for (auto &l : lists)
            l->Intersect(&common);
    } else
        lists[0]->Intersect(&common);
    // Rebuild has already watched its own selection, and Watch ignores repeats; for any other list
    // this is what makes ObjectGone hear of its objects.
    for (Integer i = 0; i < n; ++i)
        Watch(ASelection->Items(i));
    // Holds only when the filter is exactly the event page's set of kinds.
    const bool eventsOnly = Kinds == TTypeKinds(EventPageKinds);
    for (Integer k = 0; k < common.Count(); ++k) {
        TPropertyEditorClass c = EditorClassFor(common.Items(k), first);
        if (!c)
            continue;
        // A component name or a tab order belongs to one component, so several selected objects
        // get no common row for it.
        if (n > 1 && (c == EditorClassOf<TComponentNameProperty>() || c == EditorClassOf<TTabOrderProperty>()))
            continue;
        // The event page shows component references beside the events, because their sub-rows can
        // hold events. The comparison is for these exact classes; a derived editor class does not
        // pass.
        if (eventsOnly && c != EditorClassOf<TComponentProperty>() && c != EditorClassOf<TMethodProperty>())
            continue;
        // The editor is made with n slots; slot i gets object i with that object's own property
        // record, which may differ from the one in common.
        TPropertyEditor *e = c(this, n);
        for (Integer i = 0; i < n; ++i)
            e->BindEntry(i, ASelection->Items(i), lists[size_t(i)]->Items(k));
        List.push_back(e);
    }
}

// --- rebuild and sub-rows ---------------------------------------------------------------------------------------
void TCustomInspector::Rebuild() {
    // The order matters. The old rows go first, then the watches and FGone: a new object may get
    // the address of a destroyed one, and a leftover entry would make its rows unusable. The row
    // and scroll position are set before the edit is loaded and placed.
    FRebuildPending = false;
    HideNameHint();
    FCurrentRow = 0;
    FTopRow = 0;
    std::vector<TPropertyEditor *> editors;
    FRows.Clear();
    UnwatchAll();
    FGone.clear();
    // Watched before any editor exists, so the objects are covered even when they yield no rows or
    // CreateEditors fails early.
    if (FSelection)
        for (Integer i = 0; i < FSelection->Count(); ++i)
            Watch(FSelection->Items(i));
    try {
        CreateEditors(FSelection, FKindFilter, editors);
    } catch (...) {
        // The editors finished before the failure become rows, which gives them an owner; the
        // exception then goes on to the caller.
        for (TPropertyEditor *e : editors)
            FRows.AddRow()->Editor = e;
        throw;
    }
    for (TPropertyEditor *e : editors)
        FRows.AddRow()->Editor = e;
    if (FRows.Count() > 0)
        RestoreRow();
    UpdateScrollBar();
    UpdateEditor();
    PlaceEditor();
    Invalidate();
    // Called last, when rows and edit are complete. The selection passed may be null.
    if (OnChangeObjects.Assigned())
        OnChangeObjects(this, FSelection);
}

// Does not adjust FCurrentRow, although the rows below Index move down. That suits a toggle of the
// current row and RestoreRow, which sets FCurrentRow only after expanding.
void TCustomInspector::ExpandRow(Integer Index) {
    if (Index < 0 || Index >= FRows.Count())
        return;
    TInspectorItem *row = FRows.Items(Index);
    // Set before anything can fail: a row whose sub-rows cannot be made still counts as expanded,
    // and RestoreRow does not try it again.
    row->Expanded = true;
    if (!RowUsable(Index))
        return;
    std::vector<TPropertyEditor *> subs;
    try {
        row->Editor->AddSubEditors(subs);
    } catch (...) {
        // No row owns these yet, so they are freed here.
        for (TPropertyEditor *e : subs)
            delete e;
        UpdateScrollBar();
        throw;
    }
    // Sub-rows go directly below their parent in the order delivered: for Index 4, three of them
    // land at 5, 6 and 7.
    for (size_t k = 0; k < subs.size(); ++k)
        FRows.InsertRow(Index, Index + 1 + Integer(k))->Editor = subs[k];
    UpdateScrollBar();
    InvalidateRowsFrom(Index, RowsBottom());
}

void TCustomInspector::CollapseRow(Integer Index) {
    if (Index < 0 || Index >= FRows.Count())
        return;
    FRows.Items(Index)->Expanded = false;
    // The difference in count includes nested sub-rows. Collapsing row 2 with 12 rows before and 9
    // after removes rows 3 to 5: a current row among them becomes 2, and a current row 8 becomes
    // 5.
    const Integer before = FRows.Count();
    FRows.DeleteChildren(Index);
    // The grid toggles only the current row; a current sub-row that went leaves the current row on its parent.
    if (FCurrentRow > Index && FCurrentRow < Index + 1 + before - FRows.Count()) {
        FCurrentRow = Index;
        UpdateEditor();
    } else if (FCurrentRow > Index)
        FCurrentRow -= before - FRows.Count();
    UpdateScrollBar();
    PlaceEditor();
    // Down to the client edge and not just to RowsBottom, because the rows that moved up leave an
    // area behind that must be cleared.
    InvalidateRowsFrom(Index, ClientHeight());
}

void TCustomInspector::InvalidateValues() {
    if (!HandleAllocated())
        return;
    TRect r{FSplitter, 0, ClientWidth(), ClientHeight()};
    InvalidateRect(Handle(), &r, false);
}

void TCustomInspector::InvalidateRowsFrom(Integer Index, Integer Bottom) {
    if (!HandleAllocated())
        return;
    // Starts one pixel above the row and never above the client area. With row height 16 and top
    // row 2, row 5 starts at 3 * 16 - 1 = 47.
    const Integer top = std::max(0, (Index - FTopRow) * RowHeight() - 1);
    TRect r{0, top, ClientWidth(), std::max(top, Bottom)};
    InvalidateRect(Handle(), &r, false);
}

// --- row memory -------------------------------------------------------------------------------------------------
QString TCustomInspector::RowPath(Integer Index) const {
    // Walks up the parents and prepends each name, giving paths such as Font.Style. RestoreRow
    // splits them at the dots again.
    QStringList parts;
    for (const TInspectorItem *r = FRows.Items(Index); r; r = r->Parent)
        parts.prepend(r->Editor->PropName());
    return parts.join(QLatin1Char('.'));
}

// Keeps the paths of the last chosen rows, newest first and at most 10, without repeats.
void TCustomInspector::RememberRow(Integer Index) {
    if (Index < 0 || Index >= FRows.Count())
        return;
    const QString path = RowPath(Index);
    if (path.isEmpty())
        return;
    const Integer at = FRowMemory->IndexOf(path);
    if (at >= 0) {
        FRowMemory->Move(at, 0);
        return;
    }
    // The oldest path makes room before the new one goes in.
    if (FRowMemory->Count() >= 10)
        FRowMemory->Delete(FRowMemory->Count() - 1);
    FRowMemory->Insert(0, path);
}

// Looks only among the direct children of Parent; null stands for the top-level rows. Returns -1
// when there is none.
Integer TCustomInspector::FindRow(const TInspectorItem *Parent, const QString &Name) const {
    for (Integer i = 0; i < FRows.Count(); ++i) {
        const TInspectorItem *r = FRows.Items(i);
        if (r->Parent == Parent && r->Editor->PropName().compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Tries the remembered paths from the newest on and makes the first one whose last name turns up
// the current row. If none does, the current row stays the one Rebuild set, row 0.
void TCustomInspector::RestoreRow() {
    if (FRows.Count() == 0)
        return;
    // The starting entries stay in the memory like any others and drop out as chosen rows push
    // them down.
    if (FRowMemory->Count() == 0)
        for (const char *s : {"Caption", "Text", "Name", "OnClick"})
            FRowMemory->Add(QString::fromLatin1(s));
    for (Integer m = 0; m < FRowMemory->Count(); ++m) {
        const QStringList parts = FRowMemory->Strings(m).split(QLatin1Char('.'), Qt::SkipEmptyParts);
        const TInspectorItem *parent = nullptr;
        for (qsizetype p = 0; p < parts.size(); ++p) {
            const Integer row = FindRow(parent, parts[p]);
            if (row < 0)
                continue;
            // Not the last name yet: the row is expanded so that its sub-rows exist for the next
            // search. It stays expanded even if the rest of the path is not found. The item
            // pointer stays valid although the insertion shifts rows.
            if (p + 1 < parts.size()) {
                TInspectorItem *item = FRows.Items(row);
                parent = item;
                if (!item->Expanded) {
                    try {
                        ExpandRow(row);
                    } catch (...) {
                        // Sub-rows that cannot be made leave the row marked expanded, without them.
                    }
                }
                continue;
            }
            FCurrentRow = row;
            // Scrolls only if the row lies below the first view, and then puts it near the middle:
            // with 10 visible rows, row 14 gives top row 14 - 5 = 9.
            const Integer visible = VisibleRowCount();
            if (FTopRow == 0 && FCurrentRow >= visible)
                FTopRow = std::max(0, FCurrentRow - visible / 2);
            return;
        }
    }
}

// --- component references ---------------------------------------------------------------------------------------
namespace {
// A form or data module is its own module; any other component belongs to its direct owner's,
// which may be null.
TComponent *ReferenceModule(TComponent *Obj) {
    if (!Obj)
        return nullptr;
    if (dynamic_cast<TCustomForm *>(Obj) || Obj->InheritsFrom(TDataModule::ClassInfo()))
        return Obj;
    return Obj->Owner();
}

TComponent *OwnedNamed(TComponent *Module, const QString &Name) {
    for (Integer i = 0; i < Module->ComponentCount(); ++i)
        if (Module->Components(i)->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return Module->Components(i);
    return nullptr;
}
} // namespace

TComponent *TCustomInspector::FindComponentRef(TPersistent *Instance, const QString &Text) {
    (void)Instance; // references resolve from the inspected selection, sub-rows included
    TComponent *module = ReferenceModule(dynamic_cast<TComponent *>(FirstInspectedObject()));
    if (!module)
        return nullptr;
    // A plain name is sought in the inspected object's own module. With dots, the last one
    // separates module from component, so A.B.C means component C in module A.B.
    const qsizetype dot = Text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return OwnedNamed(module, Text);
    // Other modules are known only through the designer, so without one no dotted name resolves.
    if (!FDesigner)
        return nullptr;
    const QString moduleName = Text.left(dot);
    for (TComponent *m : FDesigner->Modules())
        if (m->Name().compare(moduleName, Qt::CaseInsensitive) == 0) {
            module = m;
            break;
        }
    return OwnedNamed(module, Text.mid(dot + 1));
}

void TCustomInspector::ListComponentRefs(TPersistent *Instance, TClass Cls, QStringList &List) {
    (void)Instance;
    TComponent *module = ReferenceModule(dynamic_cast<TComponent *>(FirstInspectedObject()));
    // A null Cls lets every component through.
    auto isOf = [Cls](TComponent *c) { return !Cls || c->InheritsFrom(Cls); };
    if (module)
        for (Integer i = 0; i < module->ComponentCount(); ++i)
            if (isOf(module->Components(i)))
                List << module->Components(i)->Name();
    if (!FDesigner)
        return;
    for (TComponent *m : FDesigner->Modules()) {
        // Its components are already listed by plain name; those of other modules get the module
        // name and a dot in front, the form FindComponentRef splits again.
        if (m == module)
            continue;
        for (Integer i = 0; i < m->ComponentCount(); ++i)
            if (isOf(m->Components(i)))
                List << m->Name() + QLatin1Char('.') + m->Components(i)->Name();
    }
}

void TCustomInspector::DoShowMethod(TComponent *Component, const QString &MethodName, const QString &MethodValue,
                                    TMethodKind Kind, const QStringList &Params, const QString &ResultType) {
    if (!OnShowMethod.Assigned())
        return;
    OnShowMethod(Component, MethodName, MethodValue, Kind, Params, ResultType);
    // The handler may have changed what the row shows, so the edit is loaded again.
    UpdateEditor();
}

// --- row operations ---------------------------------------------------------------------------------------------
TEditorFlags TCustomInspector::FlagsOf(Integer Index) {
    // A row that cannot be used has no flags, so it is not expandable, has no button and paints no
    // value of its own.
    return RowUsable(Index) ? FRows.Items(Index)->Editor->EditorFlags() : TEditorFlags(0);
}

void TCustomInspector::ValueDblClick() {
    TPropertyEditor *e = CurrentEditor();
    if (!e)
        return;
    const TEditorFlags f = e->EditorFlags();
    // With both flags set, a double click opens the dialog while the button drops the list, as
    // CurrentButtonKind tests efPickList first.
    if (HasEditorFlag(f, efEllipsis)) {
        e->PerformEdit();
        UpdateEditor();
        InvalidateValues();
    } else if (HasEditorFlag(f, efPickList) && FEdit && FEdit->Items()->Count() >= 2) {
        // Steps to the next value and wraps around: with three items, 0 goes to 1, and 2 or no
        // selection (-1) goes to 0.
        const Integer at = FEdit->ItemIndex();
        FEdit->SetItemIndex(at < 0 || at >= FEdit->Items()->Count() - 1 ? 0 : at + 1);
    }
}

bool TCustomInspector::CurrentLiveApply() { return HasEditorFlag(FlagsOf(FCurrentRow), efLiveApply); }

Integer TCustomInspector::RowLevel(Integer Index) {
    // Top-level rows are level 1, their sub-rows level 2 and so on.
    Integer level = 1;
    for (const TInspectorItem *r = FRows.Items(Index)->Parent; r; r = r->Parent)
        ++level;
    return level;
}

QString TCustomInspector::RowName(Integer Index) {
    if (FRows.Count() == 0)
        return QString();
    return FRows.Items(Index)->Editor->PropName();
}

QString TCustomInspector::RowValue(Integer Index) {
    if (!RowUsable(Index))
        return QString();
    QString text;
    FRows.Items(Index)->Editor->SafeValueText(text);
    return text;
}

bool TCustomInspector::RowExpandable(Integer Index) { return HasEditorFlag(FlagsOf(Index), efExpandable); }

bool TCustomInspector::RowExpanded(Integer Index) { return FRows.Items(Index)->Expanded; }

TColor TCustomInspector::RowNameColor(Integer Index) {
    // TColor holds blue, green, red from the high byte down: this is a dark red, the sub-row
    // colour below a dark green.
    if (HasEditorFlag(FlagsOf(Index), efReference))
        return TColor(0x000080);
    // Only the direct parent counts; a row two levels below a reference gets the plain colour
    // unless its own parent is one too.
    if (const TInspectorItem *p = FRows.Items(Index)->Parent)
        if (const Integer pi = FRows.IndexOf(p); pi >= 0 && HasEditorFlag(FlagsOf(pi), efReference))
            return TColor(0x008000);
    return TColor(0);
}

void TCustomInspector::ToggleRow(Integer Index) {
    if (FRows.Items(Index)->Expanded)
        CollapseRow(Index);
    else
        ExpandRow(Index);
}

Integer TCustomInspector::RowCount() { return FRows.Count(); }

void TCustomInspector::PaintRowValue(Integer Index, const TRect &Rect) {
    if (!RowUsable(Index))
        return;
    try {
        FRows.Items(Index)->Editor->PaintValue(Rect);
    } catch (...) {
        // Painting never raises: the row keeps whatever it shows.
    }
}

bool TCustomInspector::RowPaintsValue(Integer Index) { return HasEditorFlag(FlagsOf(Index), efPaintValue); }

void TCustomInspector::SetCurrentRow(Integer Index) {
    // The base class decides where the current row ends up, so the result is compared and only a
    // real change is remembered. RestoreRow and CollapseRow write FCurrentRow directly and so
    // leave the memory alone.
    const Integer old = FCurrentRow;
    TInspectorGrid::SetCurrentRow(Index);
    if (FCurrentRow != old)
        RememberRow(FCurrentRow);
}

void TCustomInspector::UpdateEditor() {
    TInspectorGrid::UpdateEditor();
    if (!FEdit || FRows.Count() == 0)
        return;
    const TEditorFlags f = FlagsOf(FCurrentRow);
    // The hooks look the editor up when called: rows and their editors come and go between calls.
    if (HasEditorFlag(f, efPaintList)) {
        FEdit->ListItemHeightHook = [this](TCanvas *C) {
            TPropertyEditor *e = CurrentEditor();
            return e ? e->ListItemHeight(C) : 0;
        };
        FEdit->PaintListItemHook = [this](Integer I, const QString &T, const TRect &R, TCanvas *C, bool Sel) {
            if (TPropertyEditor *e = CurrentEditor())
                e->PaintListItem(I, T, R, C, Sel);
        };
        FEdit->ListWidthHook = [this](TCanvas *C, Integer W, const QStringList &Items) {
            TPropertyEditor *e = CurrentEditor();
            return e ? e->ListWidth(C, W, Items) : W;
        };
    } else {
        FEdit->ListItemHeightHook = nullptr;
        FEdit->PaintListItemHook = nullptr;
        FEdit->ListWidthHook = nullptr;
    }
    // Changes of the text then go straight to ApplyEdit, which leaves the text alone for such
    // rows.
    if (HasEditorFlag(f, efLiveApply))
        FEdit->OnChange = [this](TObject *) { ApplyEdit(); };
}

void *TCustomInspector::RowItem(Integer Index) { return FRows.Items(Index); }

void TCustomInspector::ApplyEdit() {
    TPropertyEditor *e = CurrentEditor();
    if (!e || !FEdit)
        return;
    // Read before the value is set, because the setter may free the editor. A live row does not
    // get its text written back: that would disturb typing and change the text again from within
    // its own change handler.
    const bool live = HasEditorFlag(e->EditorFlags(), efLiveApply);
    try {
        e->TextToValue(FEdit->Text());
        // A setter may free what the row shows: its rows wait for the rebuild.
        if (!live && CurrentEditor() == e) {
            QString text;
            e->SafeValueText(text);
            FEdit->SetText(text);
        }
    } catch (...) {
        // The edit goes back to the row's actual value, and the error goes on to the caller.
        UpdateEditor();
        throw;
    }
    // Setting one property can change others, so the whole value column is repainted.
    InvalidateValues();
    InvalidateRow(FCurrentRow);
}

QString TCustomInspector::CurrentValue() {
    if (!RowUsable(FCurrentRow))
        return QString();
    // The edit is loaded while rows are clicked and painted: a value that cannot be read shows as its error.
    QString text;
    FRows.Items(FCurrentRow)->Editor->SafeValueText(text);
    return text;
}

bool TCustomInspector::CurrentReadOnly() {
    // A row that cannot be used counts as read-only, as there is no object left to take a value.
    return !RowUsable(FCurrentRow) || FRows.Items(FCurrentRow)->Editor->IsReadOnly();
}

Inspect::TInplaceButtonKind TCustomInspector::CurrentButtonKind() {
    const TEditorFlags f = FlagsOf(FCurrentRow);
    if (HasEditorFlag(f, efPickList))
        return Inspect::ibkDropDown;
    if (HasEditorFlag(f, efEllipsis))
        return Inspect::ibkEllipsis;
    return Inspect::ibkNone;
}

bool TCustomInspector::CurrentNumeric() {
    return RowUsable(FCurrentRow) && FRows.Items(FCurrentRow)->Editor->IsNumeric();
}

void TCustomInspector::FillDropDown(TStrings *List) {
    // Cleared before the check, so an unusable row does not keep the values of the row before it.
    List->Clear();
    if (!RowUsable(FCurrentRow))
        return;
    TPropertyEditor *e = FRows.Items(FCurrentRow)->Editor;
    QStringList values;
    e->FillValueList(values);
    // Without efSorted the values stay in the order the editor delivers.
    if (HasEditorFlag(e->EditorFlags(), efSorted))
        values.sort(Qt::CaseInsensitive);
    for (const QString &v : values)
        List->Add(v);
}

void TCustomInspector::RefreshProperty(const QString &Name) {
    // Only rows in view need refreshing. With 40 rows, top row 10 and 12 visible, these are rows
    // 10 to 21.
    const Integer last = std::min(FRows.Count(), FTopRow + VisibleRowCount());
    for (Integer i = FTopRow; i < last; ++i) {
        if (!RowUsable(i))
            continue;
        TPropertyEditor *e = FRows.Items(i)->Editor;
        PPropInfo p = e->FirstPropInfo();
        if (!p || p->Name.compare(Name, Qt::CaseInsensitive) != 0)
            continue;
        // The edit covers the current row's value cell, so its text is replaced instead of the
        // cell being repainted.
        if (i == FCurrentRow && FEdit) {
            QString text;
            try {
                text = e->ValueToText();
            } catch (...) {
                // A value that cannot be read shows as its error text instead of raising here.
                e->SafeValueText(text);
            }
            FEdit->SetText(text);
        } else if (HandleAllocated()) {
            TRect r = RowRect(i);
            r.Left = FSplitter;
            InvalidateRect(Handle(), &r, false);
        }
        // Stops at the first visible row with that name.
        return;
    }
}
