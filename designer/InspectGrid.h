#pragma once
// Inspect's grid: an owner-drawn two-column control (names left, values right, a movable splitter between) that
// asks its own virtual row operations for everything it shows, and the value edit it places over the current
// row's value cell. The grid knows nothing of properties; the inspector overrides the row operations.
#include "designer/InspectEdit.h"

#include "platform/vcl/Controls.h"

class THintWindow;

namespace Inspect {

class TInspectorGrid;

// The grid's value edit: row-moving keys go to the grid, double clicks and the dialog button to its
// ValueDblClick, a value picked from the list is applied at once.
class TInspectorEdit : public TInplaceEdit {
    QV_OBJECT(TInspectorEdit, TInplaceEdit)
public:
    explicit TInspectorEdit(TComponent *AOwner);
    TInspectorGrid *Grid() const { return FGrid; }

    void ButtonClick() override;
    void CloseUp(bool Accept) override;
    // Takes Items[Index] and applies it; a value that cannot be applied puts the old one back, silently.
    void SetItemIndex(Integer Index) override;
    void KeyDown(Word &Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    // The edit holds the focus whenever the grid has it: the wheel it does not use scrolls the grid.
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;

protected:
    TInspectorGrid *FGrid = nullptr;
};

class TInspectorGrid : public TCustomControl {
    QV_OBJECT(TInspectorGrid, TCustomControl)
public:
    explicit TInspectorGrid(TComponent *AOwner);
    ~TInspectorGrid() override;
    void BeforeDestruction() override;

    // Background of the current row and of the value edit; their frame.
    TColor SelectedColor() const { return FSelectedColor; }
    void SetSelectedColor(TColor Value);
    TColor SelectedFrameColor() const { return FSelectedFrameColor; }
    void SetSelectedFrameColor(TColor Value);

    Integer TopRow() const { return FTopRow; }
    Integer CurrentRow() const { return FCurrentRow; }
    // The splitter's x in client pixels: the name column's width.
    Integer Splitter() const { return FSplitter; }
    bool SplitterDragging() const { return FSplitterDragging; }
    TInspectorEdit *Edit() const { return FEdit; }
    THintWindow *HintWindow() const { return FHintWindow; }

    // Row operations: RowCount first, every other one only for 0 <= Index < RowCount, the Current... ones and
    // FillDropDown only while there are rows.
    virtual void ValueDblClick() {}
    virtual bool CurrentLiveApply() { return false; }
    virtual void ExpandButtonRect(const TRect &RowRect, Integer Index, TRect &Box);
    virtual Integer RowLevel(Integer Index);
    virtual QString RowName(Integer Index);
    virtual QString RowValue(Integer Index);
    virtual bool RowExpandable(Integer Index);
    virtual TMethod ReservedGridHook() { return TMethod(); }
    virtual bool RowExpanded(Integer Index);
    virtual TColor RowNameColor(Integer Index);
    virtual void ToggleRow(Integer Index) { (void)Index; }
    virtual Integer RowCount() { return 0; }
    virtual void PaintRowValue(Integer Index, const TRect &Rect) { (void)Index, (void)Rect; }
    virtual bool RowPaintsValue(Integer Index);
    // Moves the current row, scrolling it to the middle of the view when the view must move.
    virtual void SetCurrentRow(Integer Index);
    // Loads the value edit from the current row.
    virtual void UpdateEditor();
    virtual void *RowItem(Integer Index);
    virtual void ApplyEdit() {}
    virtual QString CurrentValue();
    virtual bool CurrentReadOnly() { return false; }
    virtual TInplaceButtonKind CurrentButtonKind() { return ibkDropDown; }
    virtual bool CurrentNumeric() { return true; }
    virtual void FillDropDown(TStrings *List) { (void)List; }

    // Text height of "W" on the grid's canvas plus 3.
    Integer RowHeight();
    Integer VisibleRowCount();
    Integer RowsBottom();
    TRect RowRect(Integer Index);
    Integer RowAt(const TPoint &P);
    void ScrollTo(Integer NewTop);
    void UpdateScrollBar();
    void ClampTopRow();
    // Puts the value edit over the current row's value cell.
    void PlaceEditor();
    bool OverSplitter() const;
    // Hides the hint of a name that does not fit (also when the rows are rebuilt).
    void HideNameHint();
    void CreateParams(TCreateParams &Params) override;
    void CreateWnd() override;
    void SetFocus() override;
    void Dispatch(TMessage &M) override;
    void KeyDown(Word &Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    // The edit is a child window: freeing the grid frees it first, and the grid must not free it again.
    void Notification(TComponent *AComponent, TOperation Operation) override;

protected:
    // The indent step of a row and the x of its indent line.
    Integer IndentStep(Integer Index);
    Integer IndentX(Integer Index) { return RowLevel(Index) * IndentStep(Index) - 1; }
    void Paint() override;
    void WMVScroll(TMessage &M);
    void InvalidateRow(Integer Index);
    void ShowNameHint(Integer X, Integer Y);

    Integer FTopRow = 0;
    Integer FSplitter = 80;
    Integer FHitX = 0, FHitY = 0;
    Integer FCurrentRow = 0;
    Integer FDragOffset = 0;
    bool FSplitterDragging = false;
    TColor FSelectedColor = clBtnFace;
    TColor FSelectedFrameColor = TColor(0x808080);
    THintWindow *FHintWindow = nullptr;
    TInspectorEdit *FEdit = nullptr;
};

} // namespace Inspect
