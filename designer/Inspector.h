#pragma once
// Inspector: the object inspector. TCustomInspector inspects a selection of persistent objects: one row per
// published property all of them have (filtered by type kinds: the properties page or the events page), one property
// editor per row, rows that expand into sub-rows, a memory of the rows last worked on, and the value edit's text
// routed to the editors. Event values are the host's business: nine events answer for them. TPropInfoList (the
// published properties of one object, filtered and intersected) serves the inspector and the IDE.
#include "designer/InspectEditors.h"
#include "designer/InspectGrid.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_set>
#include <vector>

class TStringList;

// Type-kind filters, bit n standing for kind n.
constexpr Integer PropertyPageKinds = 261886; // every kind but tkUnknown and tkMethod
constexpr Integer EventPageKinds = 384;       // tkClass and tkMethod: component references and events
constexpr Integer MethodPropKinds = 256;      // tkMethod

using TPropertyEditorClass = TPropertyEditorFactory;

QV_EVENT(TGetEditorClass, TPropertyEditorClass(PPropInfo, TPersistent *),
         "function(PropInfo: PPropInfo; Obj: TPersistent): TPropertyEditorClass")

// The published properties of one object's class whose kind is in Kinds, sorted by name.
class TPropInfoList : public TObject {
    QV_OBJECT(TPropInfoList, TObject)
public:
    TPropInfoList(TObject *Instance, Integer Kinds);
    Integer Count() const { return Integer(FList.size()); }
    PPropInfo Items(Integer Index) const { return FList[size_t(Index)]; }
    void Delete(Integer Index);
    // Some entry has the identical type and PropInfo's name (letter case ignored).
    bool Contains(PPropInfo PropInfo) const;
    // Keeps only the entries Other contains.
    void Intersect(const TPropInfoList *Other);

private:
    TPropList FList;
};

// One row: its editor (owned), its parent row (nil at the top level), whether its sub-rows are shown.
struct TInspectorItem {
    TPropertyEditor *Editor = nullptr;
    TInspectorItem *Parent = nullptr;
    bool Expanded = false;
};

// The rows in display order; a row's sub-rows follow it directly. Owns the records and their editors.
class TInspectorItemList {
public:
    TInspectorItemList() = default;
    ~TInspectorItemList();
    TInspectorItemList(const TInspectorItemList &) = delete;
    TInspectorItemList &operator=(const TInspectorItemList &) = delete;

    void Clear();
    Integer Count() const { return Integer(FItems.size()); }
    TInspectorItem *Items(Integer Index) const { return FItems[size_t(Index)]; }
    Integer IndexOf(const TInspectorItem *Item) const;
    TInspectorItem *AddRow();
    TInspectorItem *InsertRow(Integer ParentIndex, Integer At);
    void DeleteRow(Integer Index);
    void DeleteChildren(Integer Index);

private:
    std::vector<TInspectorItem *> FItems;
};

// ---------------------------------------------------------------------------------------------------------------
class TCustomInspector : public Inspect::TInspectorGrid, public TInspectorBase, public IDesignerInspector {
    QV_OBJECT(TCustomInspector, Inspect::TInspectorGrid)
public:
    explicit TCustomInspector(TComponent *AOwner);
    ~TCustomInspector() override;

    // The designer's link.
    TComponent *InspectorComponent() override { return this; }
    void SetSelection(const TSelectionList &ASelection) override;
    void RefreshProperty(const QString &Name) override;
    void SetDesigner(TFormDesigner *Designer) override { LinkDesigner(Designer); }

    const TSelectionList &Selection() const { return FSelection; }
    void SetKindFilter(TTypeKinds Kinds) override;
    // Inspected object Index (from 0); nil without a selection or out of range.
    TPersistent *SelectedObject(Integer Index) const;
    void MarkModified() override;
    // The first row's editor whose property is Name (letter case ignored); nil when none.
    TPropertyEditor *FindPropertyEditor(const QString &Name);
    void CopySelectionTo(const TSelectionList &Dest);
    TPropertyEditorClass EditorClassFor(PPropInfo PropInfo, TPersistent *Instance);
    void CreateEditors(const TSelectionList &ASelection, TTypeKinds Kinds,
                       std::vector<TPropertyEditor *> &List) override;
    TComponent *FindComponentRef(TPersistent *Instance, const QString &Text) override;
    void ListComponentRefs(TPersistent *Instance, TClass Cls, QStringList &List) override;
    void DoShowMethod(TComponent *Component, const QString &MethodName, const QString &MethodValue,
                      TMethodKind Kind, const QStringList &Params, const QString &ResultType) override;
    // The first inspected object; nil when no rows are shown.
    TPersistent *FirstInspectedObject() const;

    // Rows.
    TInspectorItemList *Rows() { return &FRows; }
    TStringList *RowMemory() const { return FRowMemory.get(); }
    void Rebuild();
    void ExpandRow(Integer Index);
    void CollapseRow(Integer Index);
    // The dotted path of a row ("Font.Name").
    QString RowPath(Integer Index) const;
    void RememberRow(Integer Index);
    virtual void RestoreRow();
    // The first row named Name (letter case ignored) whose parent is Parent; -1 when none.
    Integer FindRow(const TInspectorItem *Parent, const QString &Name) const;
    // False while a row shows an object that has gone (until the rebuild that follows).
    bool RowUsable(Integer Index) const;

    // The grid's row operations.
    void ValueDblClick() override;
    bool CurrentLiveApply() override;
    Integer RowLevel(Integer Index) override;
    QString RowName(Integer Index) override;
    QString RowValue(Integer Index) override;
    bool RowExpandable(Integer Index) override;
    bool RowExpanded(Integer Index) override;
    TColor RowNameColor(Integer Index) override;
    void ToggleRow(Integer Index) override;
    Integer RowCount() override;
    void PaintRowValue(Integer Index, const TRect &Rect) override;
    bool RowPaintsValue(Integer Index) override;
    void SetCurrentRow(Integer Index) override;
    void UpdateEditor() override;
    void *RowItem(Integer Index) override;
    void ApplyEdit() override;
    QString CurrentValue() override;
    bool CurrentReadOnly() override;
    Inspect::TInplaceButtonKind CurrentButtonKind() override;
    bool CurrentNumeric() override;
    void FillDropDown(TStrings *List) override;

    // What the editors paint on.
    TCanvas *PaintCanvas() override { return Canvas(); }
    Integer RowHeight() override { return TInspectorGrid::RowHeight(); }

    TGetEditorClass OnGetEditorClass;
    TOnChangeObjects OnChangeObjects;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TEditorFlags FlagsOf(Integer Index);
    TPropertyEditor *CurrentEditor() { return RowUsable(FCurrentRow) ? FRows.Items(FCurrentRow)->Editor : nullptr; }
    // The value column (x from the splitter), whole height; rows from Index down to Bottom.
    void InvalidateValues();
    void InvalidateRowsFrom(Integer Index, Integer Bottom);
    void Watch(TPersistent *Object);
    void UnwatchAll();
    void ObjectGone(TPersistent *Object);
    void ScheduleRebuild();

    TSelectionList FSelection;
    TInspectorItemList FRows;
    std::unique_ptr<TStringList> FRowMemory;
    // Every object a row shows is watched; one that goes is noted until the rebuild that follows.
    std::unordered_set<TPersistent *> FWatched;
    std::unordered_set<const TPersistent *> FGone;
    bool FRebuildPending = false;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TInspector : public TCustomInspector {
    QV_OBJECT(TInspector, TCustomInspector)
public:
    using TCustomInspector::TCustomInspector;
};
