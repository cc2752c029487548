/*
 * Declares cell grids in layers that share one set of virtual hooks. TCustomGrid holds geometry,
 * the current cell, selection, scroll position and the state of a mouse gesture, and leaves
 * DrawCell pure virtual, so it can't be created by itself. TCustomDrawGrid overrides hooks and
 * offers events beside them; TStringGrid overrides several again around a cell store of its own.
 * Text to be edited passes through the virtual GetEditText and SetEditText, so the editor needs to
 * know nothing of where a descendant keeps it.
 */
#pragma once
// The grids: a grid of cells painted by us with fixed rows and columns, scrolling, sizing and moving of rows and
// columns and an in-place editor; the draw grid hands painting to OnDrawCell, the string grid keeps a text and
// an object per cell.
#include "platform/vcl/StdCtrls.h"

#include <memory>
#include <vector>

QV_ENUM(TGridOption, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
        goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor,
        goThumbTracking)
QV_SET(TGridOptions, TGridOption)
QV_ENUM(TGridDrawStateItem, gdSelected, gdFocused, gdFixed)
QV_SET(TGridDrawState, TGridDrawStateItem)
QV_ENUM(TGridState, gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving)

struct TGridCoord {
    // X counts columns and Y counts rows: Col returns FCurrent.X and Row returns FCurrent.Y. These
    // are cell indexes, not pixels.
    Integer X = 0, Y = 0;
    bool operator==(const TGridCoord &) const = default;
};
struct TGridRect {
    // Cell indexes with both ends included: the grid starts with {1, 1, 1, 1} as the selection
    // around current cell {1, 1}, so one cell has equal edges rather than a width of zero.
    Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
    // Compares field by field without sorting the edges: {1, 1, 3, 2} and {3, 1, 1, 2} are unequal
    // although they span the same cells.
    bool operator==(const TGridRect &) const = default;
};

// The C++ signature and the Pascal text state the same parameters in the same order, column before
// row, so a change to one needs the same change in the other.
QV_EVENT(TDrawCellEvent, void(TObject *, Integer, Integer, TRect, TGridDrawState),
         "procedure(Sender: TObject; ACol, ARow: Integer; Rect: TRect; State: TGridDrawState)")
QV_EVENT(TSelectCellEvent, void(TObject *, Integer, Integer, bool &),
         "procedure(Sender: TObject; ACol, ARow: Integer; var CanSelect: Boolean)")
QV_EVENT(TMovedEvent, void(TObject *, Integer, Integer), "procedure(Sender: TObject; FromIndex, ToIndex: Integer)")
QV_EVENT(TGetEditEvent, void(TObject *, Integer, Integer, QString &),
         "procedure(Sender: TObject; ACol, ARow: Integer; var Value: string)")
QV_EVENT(TSetEditEvent, void(TObject *, Integer, Integer, const QString &),
         "procedure(Sender: TObject; ACol, ARow: Integer; const Value: string)")

class TCustomGrid;

// The control set declares its own grid editor of this name, so this unit's is Grids::TInplaceEdit.
namespace Grids {
// The editor a grid shows over its current cell; it belongs to the grid (not streamed).
class TInplaceEdit : public TCustomEdit {
    QV_OBJECT(TInplaceEdit, TCustomEdit)
public:
    explicit TInplaceEdit(TCustomGrid *Grid);
    TCustomGrid *Grid() const { return FGrid; }
    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void Change() override;
    void DoExit() override;

protected:
    // Calls the base version first, so nothing set there can undo the alignment and margins
    // applied afterwards. Those are set only if the widget really is a QLineEdit; the negative
    // margins pull the text left and up.
    void ApplyParamsToWidget(QWidget *W, const TCreateParams &Params) override;

private:
    // A plain pointer that owns nothing: destroying the editor leaves the grid alone.
    TCustomGrid *FGrid;
};
} // namespace Grids

// Knows cell positions and sizes but not cell contents, which descendants supply through the
// virtuals. Overriding DrawCell is the least a concrete grid has to do.
class TCustomGrid : public TCustomControl {
    QV_OBJECT(TCustomGrid, TCustomControl)
public:
    explicit TCustomGrid(TComponent *AOwner);
    ~TCustomGrid() override;
    // Runs ahead of the destructors, as in Delphi's object model, so overrides in descendants
    // still answer here; in ~TCustomGrid virtual calls no longer reach them.
    void BeforeDestruction() override;

    Integer ColCount() const { return FColCount; }
    void SetColCount(Integer v);
    Integer RowCount() const { return FRowCount; }
    void SetRowCount(Integer v);
    Integer FixedCols() const { return FFixedCols; }
    void SetFixedCols(Integer v);
    Integer FixedRows() const { return FFixedRows; }
    void SetFixedRows(Integer v);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor v);
    Integer DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(Integer v);
    Integer DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(Integer v);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool v);
    Integer GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(Integer v);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions v);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle v);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);

    // Go through this accessor instead of indexing FColWidths: the vector may be empty, which
    // stands for default widths throughout.
    Integer ColWidths(Integer Index) const;
    void SetColWidths(Integer Index, Integer v);
    Integer RowHeights(Integer Index) const;
    void SetRowHeights(Integer Index, Integer v);

    Integer Col() const { return FCurrent.X; }
    void SetCol(Integer v);
    Integer Row() const { return FCurrent.Y; }
    void SetRow(Integer v);
    TGridRect Selection() const { return FSelection; }
    void SetSelection(TGridRect v);
    Integer TopRow() const { return FTopLeft.Y; }
    void SetTopRow(Integer v);
    Integer LeftCol() const { return FTopLeft.X; }
    void SetLeftCol(Integer v);
    Integer VisibleColCount() const;
    Integer VisibleRowCount() const;
    // Needs both an editor object and the showing flag. InplaceEditor can therefore return an
    // editor while this is false, and returns null before one has been created.
    bool EditorMode() const { return FEditor && FEditorShowing; }
    void SetEditorMode(bool v);
    Grids::TInplaceEdit *InplaceEditor() const { return FEditor; }
    TGridState GridState() const { return FGridState; }

    // Pixel rectangle of a cell in client coordinates (empty when not visible).
    TRect CellRect(Integer ACol, Integer ARow) const;
    // X and Y are pixels, while ACol and ARow receive cell indexes through the references.
    void MouseToCell(Integer X, Integer Y, Integer &ACol, Integer &ARow) const;
    TGridCoord MouseCoord(Integer X, Integer Y) const;

    void MoveColumn(Integer FromIndex, Integer ToIndex);
    void MoveRow(Integer FromIndex, Integer ToIndex);
    void DeleteColumn(Integer ACol);
    void DeleteRow(Integer ARow);
    void InvalidateCell(Integer ACol, Integer ARow);
    void InvalidateGrid() { Invalidate(); }

    void ShowEditor();
    void HideEditor();

    void CreateParams(TCreateParams &Params) override;
    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    void Dispatch(TMessage &M) override;
    void DefineProperties(TFiler *Filer) override;
    void Loaded() override;

    // Overridables of the class library's grids.
    virtual void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) = 0;
    virtual bool SelectCell(Integer ACol, Integer ARow);
    virtual bool CanEditShow();
    // Answers false while the component is being designed, so cell text isn't editable inside a
    // form designer.
    virtual bool CanEditModify() { return !ComponentState().Contains(csDesigning); }
    virtual QString GetEditText(Integer ACol, Integer ARow);
    virtual void SetEditText(Integer ACol, Integer ARow, const QString &Value);
    virtual void ColumnMoved(Integer FromIndex, Integer ToIndex);
    virtual void RowMoved(Integer FromIndex, Integer ToIndex);
    // Empty rather than pure, so a descendant overrides just the notifications it cares about.
    virtual void ColWidthsChanged() {}
    virtual void RowHeightsChanged() {}
    // The arguments are the counts from before the change. The base keeps no cell contents and
    // ignores them; the casts merely silence warnings about unused parameters. TStringGrid
    // overrides this because its store depends on the counts.
    virtual void SizeChanged(Integer OldColCount, Integer OldRowCount) {
        (void)OldColCount;
        (void)OldRowCount;
    }
    virtual void TopLeftChanged() {}

protected:
    // Opens the protected members to the editor. Friendship isn't inherited, so a class derived
    // from TInplaceEdit would not get this access.
    friend class Grids::TInplaceEdit;
    void Paint() override;
    void FocusCell(Integer ACol, Integer ARow, bool MoveAnchor);
    void MoveCurrent(Integer ACol, Integer ARow, bool MoveAnchor, bool Show);
    void ClampTopLeft();
    void MakeVisible(Integer ACol, Integer ARow);
    void UpdateScrollBars();
    void UpdateEditor();
    void ChangeSize(Integer NewColCount, Integer NewRowCount);
    bool IsActiveControl() const;
    Integer ScrollingWidth() const;
    Integer ScrollingHeight() const;
    // The boundary under X in the fixed row (or Y in the fixed column) within a few pixels, else -1.
    Integer SizingIndex(Integer Pos, bool Columns) const;

    // With these defaults one column and one row are fixed, which leaves 5 - 1 = 4 scrolling
    // columns with indexes 1 to 4, and likewise for rows.
    Integer FColCount = 5, FRowCount = 5, FFixedCols = 1, FFixedRows = 1;
    // In pixels: at the defaults five columns take 5 * 64 = 320 and five rows 5 * 24 = 120, before
    // grid lines.
    Integer FDefaultColWidth = 64, FDefaultRowHeight = 24, FGridLineWidth = 1;
    TColor FFixedColor = clBtnFace;
    bool FDefaultDrawing = true;
    // Editing and the sizing and moving of rows and columns are off until their options are added.
    TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    TScrollStyle FScrollBars = ssBoth;
    TBorderStyle FBorderStyle = bsSingle;
    std::vector<Integer> FColWidths, FRowHeights; // empty: every one is the default
    // These start at the first cell past the single fixed column and row. If the default fixed
    // counts change, these and FSelection have to change with them.
    TGridCoord FCurrent{1, 1}, FAnchor{1, 1}, FTopLeft{1, 1};
    TGridRect FSelection{1, 1, 1, 1};
    TGridState FGridState = gsNormal;
    // The indexes use -1 for none, because 0 is a real row or column.
    Integer FMoveIndex = -1, FMovePos = -1, FSizingIndex = -1, FSizingStart = 0, FSizingOrig = 0;
    Grids::TInplaceEdit *FEditor = nullptr;
    bool FEditorShowing = false, FEditorUpdating = false;
    QString FEditorOriginal;
};

// Lets a form react through events instead of deriving a class. A descendant that overrides one of
// these hooks without calling this class's version bypasses what is done here.
class TCustomDrawGrid : public TCustomGrid {
    QV_OBJECT(TCustomDrawGrid, TCustomGrid)
public:
    explicit TCustomDrawGrid(TComponent *AOwner) : TCustomGrid(AOwner) {}
    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TMovedEvent OnColumnMoved, OnRowMoved;
    // Handlers answer by writing to the string reference; OnSetEditText gets a const one and can
    // only read.
    TGetEditEvent OnGetEditMask, OnGetEditText;
    TSetEditEvent OnSetEditText;
    TNotifyEvent OnTopLeftChanged;
    void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
    bool SelectCell(Integer ACol, Integer ARow) override;
    QString GetEditText(Integer ACol, Integer ARow) override;
    void SetEditText(Integer ACol, Integer ARow, const QString &Value) override;
    void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
    void RowMoved(Integer FromIndex, Integer ToIndex) override;
    void TopLeftChanged() override;
};

// Adds no behaviour, just a concrete class with its own class information.
class TDrawGrid : public TCustomDrawGrid {
    QV_OBJECT(TDrawGrid, TCustomDrawGrid)
public:
    explicit TDrawGrid(TComponent *AOwner) : TCustomDrawGrid(AOwner) {}
};

class TStringGrid;

// A column or a row of a string grid seen as a string list (Cols[i], Rows[i]).
class TStringGridStrings : public TStrings {
public:
    // The three values merely address a line of the grid; no text is copied. With IsCol true and
    // Index 2, item 5 is cell (2, 5); with IsCol false it is cell (5, 2).
    TStringGridStrings(TStringGrid *Grid, bool IsCol, Integer Index) : FGrid(Grid), FIsCol(IsCol), FIndex(Index) {}
    Integer Count() const override;
    QString Get(Integer Index) const override;
    void Put(Integer Index, const QString &S) override;
    TObject *GetObject(Integer Index) const override;
    void PutObject(Integer Index, TObject *AObject) override;
    void Insert(Integer Index, const QString &S) override;
    void Delete(Integer Index) override;
    void Clear() override;
    Integer Add(const QString &S) override;
    void Assign(TPersistent *Source) override;

private:
    TStringGrid *FGrid;
    bool FIsCol;
    Integer FIndex;
    Integer FAdded = 0;
};

// Contents have to follow geometry, which is why the size and move hooks are overridden here along
// with drawing and editing.
class TStringGrid : public TDrawGrid {
    QV_OBJECT(TStringGrid, TDrawGrid)
public:
    explicit TStringGrid(TComponent *AOwner);
    ~TStringGrid() override;
    QString Cells(Integer ACol, Integer ARow) const;
    void SetCells(Integer ACol, Integer ARow, const QString &Value);
    TObject *Objects(Integer ACol, Integer ARow) const;
    void SetObjects(Integer ACol, Integer ARow, TObject *Value);
    // The view belongs to the grid, so callers must not delete it or use it after the grid is
    // gone.
    TStrings *Cols(Integer Index);
    void SetCols(Integer Index, TStrings *Value);
    TStrings *Rows(Integer Index);
    void SetRows(Integer Index, TStrings *Value);

    void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
    QString GetEditText(Integer ACol, Integer ARow) override;
    void SetEditText(Integer ACol, Integer ARow, const QString &Value) override;
    void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
    void RowMoved(Integer FromIndex, Integer ToIndex) override;
    void SizeChanged(Integer OldColCount, Integer OldRowCount) override;

private:
    // Object isn't owned: dropping a cell frees its text but not the object it points to.
    struct TCell {
        QString Text;
        TObject *Object = nullptr;
    };
    // Row-major, ColCount x RowCount.
    std::vector<TCell> FCells;
    // The layout FCells was built for, held apart from the grid's own counts. Cell (2, 3) sits at
    // 3 * 5 + 2 = 17 with five columns but at 3 * 6 + 2 = 20 with six, so a new column count means
    // relocating cells.
    Integer FCellCols = 0, FCellRows = 0;
    // Held by unique_ptr so that growing a vector moves the pointers and not the views; a view
    // already handed out keeps its address.
    std::vector<std::unique_ptr<TStringGridStrings>> FColViews, FRowViews;
    // The pointer leads into a vector, so don't keep it across anything that resizes the store.
    const TCell *CellAt(Integer ACol, Integer ARow) const;
    TCell *MutableCell(Integer ACol, Integer ARow);
};

// Registers the grids for streaming.
void RegisterGridsClasses();
