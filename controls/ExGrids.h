#pragma once
// The control set's cell grid: a self-painting control that keeps columns and rows (the leading ones fixed), their
// widths and heights, the current cell and selection, scrolling on a 0..127 scroll-bar scale, column and row
// sizing and moving with the mouse, keyboard navigation, a title band in row 0 split into up to three parts, and
// an in-place editor over the current cell. Cell contents come from a descendant (DrawCell is abstract).
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>
#include <optional>
#include <vector>

// The unit is a namespace of its own: the class library's grid unit declares types and option names of the same
// spelling (TGridCoord, TGridDrawState, goEditing, TInplaceEdit, ...), and both are used side by side.
namespace ExGrids {

QV_DECLARE_EXCEPTION(EInvalidGridOperation, Exception)

struct TGridCoord {
    Integer X = 0;
    Integer Y = 0;
    friend bool operator==(const TGridCoord &, const TGridCoord &) = default;
};

struct TGridRect {
    Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TGridRect &, const TGridRect &) = default;
};

QV_ENUM(TExGridOption, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
        goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor,
        goThumbTracking)
QV_SET(TExGridOptions, TExGridOption)
QV_ENUM(TExGridState, egsNormal, egsSelecting, egsRowSizing, egsColSizing, egsRowMoving, egsColMoving)
QV_ENUM(TGridDrawStateItem, gdSelected, gdFocused, gdFixed)
QV_SET(TGridDrawState, TGridDrawStateItem)
QV_ENUM(TGridEditStyle, gesSimple, gesEllipsis, gesPickList)
QV_ENUM(TExGridScrollDirection, gsdUp, gsdDown, gsdLeft, gsdRight)
QV_SET(TExGridScrollDirections, TExGridScrollDirection)

QV_EVENT(TOnDrawTitl, void(TObject *, TRect, Integer), "procedure(Sender: TObject; ARect: TRect; chast: Integer)")
QV_EVENT(TMovedEvent, void(TObject *, Integer, Integer),
         "procedure(Sender: TObject; FromIndex: Integer; ToIndex: Integer)")
QV_EVENT(TOnGetPickListItems, void(Integer, Integer, TStrings *),
         "procedure(ACol: Integer; ARow: Integer; Items: TStrings)")

class TExCustomGrid;

// Widths or heights of one axis; absent means every index has the default.
class TGridExtents {
public:
    bool Present() const { return FValues.has_value(); }
    Integer Count() const { return FValues ? Integer(FValues->size()) : 0; }
    Integer Get(Integer Index, Integer Default) const {
        return FValues && Index >= 0 && Index < Integer(FValues->size()) ? (*FValues)[Index] : Default;
    }
    void Set(Integer Index, Integer Value) { (*FValues)[Index] = Value; }
    void Fill(Integer Count, Integer Default) { FValues = std::vector<Integer>(std::size_t(Count), Default); }
    void Clear() { FValues.reset(); }
    // Inserts (Amount > 0) or deletes (Amount < 0) at Index; new entries take Default.
    void Modify(Integer Index, Integer Amount, Integer Default);
    // Resizes to NewCount, keeping the values there are.
    void Update(Integer NewCount, Integer Default) { Modify(Count(), NewCount - Count(), Default); }
    // The value moves to To; those in between shift one place towards From.
    void Move(Integer From, Integer To);
    bool operator==(const TGridExtents &o) const { return FValues == o.FValues; }

private:
    std::optional<std::vector<Integer>> FValues;
};

struct TGridAxisDrawInfo {
    Integer EffectiveLineWidth = 0;
    Integer FixedBoundary = 0;
    Integer GridBoundary = 0;
    Integer GridExtent = 0;
    Integer LastFullVisibleCell = 0;
    Integer FullVisBoundary = 0;
    Integer FixedCellCount = 0;
    Integer FirstGridCell = 0;
    Integer GridCellCount = 0;
    bool Rows = false; // which extent accessor the axis uses
};

struct TGridDrawInfo {
    TGridAxisDrawInfo Horz;
    TGridAxisDrawInfo Vert;
};

// ---------------------------------------------------------------------------------------------------------------
// The in-place editor: a borderless masked edit laid over the current cell (the cell's edit mask applies).
class TInplaceEdit : public TCustomMaskEdit {
    QV_OBJECT(TInplaceEdit, TCustomMaskEdit)
public:
    explicit TInplaceEdit(TComponent *AOwner);
    TExCustomGrid *Grid = nullptr;
    Integer ClickTime = 0;

    void Move(const TRect &Loc) { InternalMove(Loc, true); }
    void UpdateLoc(const TRect &Loc) { InternalMove(Loc, false); }
    bool EditVisible() const;
    void HideEdit();
    void Deselect();
    void InvalidateEdit();
    // The formatting rectangle of the text, in editor coordinates.
    TRect FormatRect() const { return FFormatRect; }

    virtual void InternalMove(const TRect &Loc, bool Redraw);
    virtual void BoundsChanged();
    virtual void UpdateContents();

    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void KeyUp(Word &Key, TShiftState Shift) override;
    void DblClick() override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    void Change() override;
    void WndProc(TMessage &Message) override;
    void Dispatch(TMessage &M) override;
    void CreateParams(TCreateParams &Params) override;
    // The masked edit asks before every change the user makes: the grid's CanEditModify answers.
    bool EditCanModify() override;
    // A composition starts only where the text may change (WM_IME_REQUEST); the rest of the input method's
    // questions are the edit's. While it runs it is only shown: the text goes back to what it was, and a committed
    // text then arrives as typed characters (through the key checks and the mask); a cancelled one leaves the text
    // as it was (WM_IME_COMPOSITION).
    void ImeComposition(TMessage &M);
    bool Composing() const { return FComposing; }
    // Drops a composition under way (before the text is taken or replaced).
    void CancelComposition();
    // Text (through the mask) set by the program, never reported as a user edit.
    void LoadText(const QString &S);

protected:
    void ApplyFormatRect();
    // The edit itself shows the composition's Parts, the text changes it makes not being the user's.
    void ShowCompositionQuietly(LPARAM Parts);
    // What the composition commits, typed in as characters.
    void TypeCommitted();
    void RestoreBeforeComposition();
    TRect FFormatRect;
    bool FLoading = false;
    bool FComposing = false;
    QString FBeforeComposition;
    Integer FComposeSelStart = 0, FComposeSelLength = 0;
    bool FComposeModified = false;
};

class TPopupListbox;

// The in-place editor with a button at the right: an ellipsis action or a drop-down pick list.
class TInplaceEditList : public TInplaceEdit {
    QV_OBJECT(TInplaceEditList, TInplaceEdit)
public:
    explicit TInplaceEditList(TComponent *AOwner);
    Integer ButtonWidth = 17;
    TWinControl *ActiveList = nullptr;
    TGridEditStyle EditStyle = gesSimple;
    Integer DropDownRows = 0;
    bool ListVisible = false, Tracking = false, Pressed = false, PickListLoaded = false;
    TOnGetPickListItems OnGetPickListItems;
    TNotifyEvent OnEditButtonClick;

    TPopupListbox *PickList();
    TRect ButtonRect() const;

    virtual void DoDropDownKeys(Word &Key, TShiftState Shift);
    virtual void DoEditButtonClick();
    virtual void CloseUp(bool Accept);
    virtual void DoGetPickListItems();
    virtual void DropDown();

    void BoundsChanged() override;
    void UpdateContents() override;
    void KeyDown(Word &Key, TShiftState Shift) override;
    void DblClick() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void WndProc(TMessage &Message) override;
    void Dispatch(TMessage &M) override;
    void PaintWindow(QPainter *Painter, const QRect &Clip) override;
    // The button is drawn over the line edit's own painting.
    bool PaintsOverNative() const override { return EditStyle != gesSimple; }
    // Draws the button on a canvas (the editor's window paints it over the edit).
    void PaintButton(TCanvas *C);

protected:
    void StopTracking();
    void TrackButton(Integer X, Integer Y);
    TPoint FHitTest; // the last hit-test point, in client coordinates
    TPopupListbox *FPickList = nullptr;
};

// The drop-down list of a pick-list editor, with incremental search by typing.
class TPopupListbox : public TCustomListBox {
    QV_OBJECT(TPopupListbox, TCustomListBox)
public:
    explicit TPopupListbox(TComponent *AOwner);
    QString SearchText;
    Cardinal SearchTickCount = 0;
    // Milliseconds now; replaceable so that the search timeout can be shown without waiting.
    std::function<Cardinal()> TickSource;
    void KeyPress(QChar &Key) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void CreateParams(TCreateParams &Params) override;
};

// ---------------------------------------------------------------------------------------------------------------
class TExCustomGrid : public TCustomControl {
    QV_OBJECT(TExCustomGrid, TCustomControl)
public:
    explicit TExCustomGrid(TComponent *AOwner);

    // Properties.
    Integer ColCount() const { return FColCount; }
    void SetColCount(Integer Value);
    Integer RowCount() const { return FRowCount; }
    void SetRowCount(Integer Value);
    Integer FixedCols() const { return FFixedCols; }
    void SetFixedCols(Integer Value);
    Integer FixedRows() const { return FFixedRows; }
    void SetFixedRows(Integer Value);
    Integer Col() const { return FCurrent.X; }
    void SetCol(Integer Value);
    Integer Row() const { return FCurrent.Y; }
    void SetRow(Integer Value);
    Integer LeftCol() const { return FTopLeft.X; }
    void SetLeftCol(Integer Value) { MoveTopLeft(Value, FTopLeft.Y); }
    Integer TopRow() const { return FTopLeft.Y; }
    void SetTopRow(Integer Value) { MoveTopLeft(FTopLeft.X, Value); }
    Integer ColWidths(Integer Index) const { return FColWidths.Get(Index, FDefaultColWidth); }
    void SetColWidths(Integer Index, Integer Value);
    Integer RowHeights(Integer Index) const { return FRowHeights.Get(Index, FDefaultRowHeight); }
    void SetRowHeights(Integer Index, Integer Value);
    bool TabStops(Integer Index) const { return FTabStops.Get(Index, 1) != 0; }
    void SetTabStops(Integer Index, bool Value);
    Integer DefaultColWidth() const { return FDefaultColWidth; }
    Integer DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(Integer Value);
    Integer GridLineWidth() const { return FGridLineWidth; }
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor Value);
    TExGridOptions Options() const { return FOptions; }
    void SetOptions(TExGridOptions Value);
    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool Value);
    TGridRect Selection() const;
    Integer VisibleColCount();
    Integer VisibleRowCount();
    Integer Chast3() const { return FChast3; }
    void SetChast3(Integer Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value);
    bool SaveCellExtents() const { return FSaveCellExtents; }
    void SetSaveCellExtents(bool Value) { FSaveCellExtents = Value; }
    TExGridState GridState() const { return FGridState; }
    Integer ColOffset() const { return FColOffset; }
    TInplaceEdit *InplaceEditor() const { return FInplaceEdit; }
    Integer InplaceCol() const { return FInplaceCol; }
    Integer InplaceRow() const { return FInplaceRow; }
    bool InvalidateOnResize = false;
    TExGridOptions DesignOptionsBoost{goRowSizing, goColSizing};

    TOnDrawTitl OnDrawTitle;

    // Layout.
    void CalcDrawInfo(TGridDrawInfo &DrawInfo);
    void CalcDrawInfoXY(TGridDrawInfo &DrawInfo, Integer UseWidth, Integer UseHeight);
    void CalcFixedInfo(TGridDrawInfo &DrawInfo);
    TGridCoord CalcMaxTopLeft(const TGridCoord &Coord, const TGridDrawInfo &DrawInfo);
    TGridCoord CalcCoordFromPoint(Integer X, Integer Y, const TGridDrawInfo &DrawInfo);
    TGridCoord MouseCoord(Integer X, Integer Y);
    TRect CellRect(Integer ACol, Integer ARow);
    TRect BoxRect(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom);
    void GridRectToScreenRect(const TGridRect &GridRect, TRect &ScreenRect, bool IncludeLine);
    Integer AxisExtent(const TGridAxisDrawInfo &Axis, Integer Index) const {
        return Axis.Rows ? RowHeights(Index) : ColWidths(Index);
    }

    // Current cell and selection.
    void MoveCurrent(Integer ACol, Integer ARow, bool MoveAnchor, bool Show);
    void MoveColRow(Integer ACol, Integer ARow, bool MoveAnchor, bool Show) {
        MoveCurrent(ACol, ARow, MoveAnchor, Show);
    }
    void MoveAnchor(const TGridCoord &NewAnchor);
    void FocusCell(Integer ACol, Integer ARow, bool MoveAnchor);

    // Columns and rows.
    void MoveColumn(Integer FromIndex, Integer ToIndex);
    void MoveRow(Integer FromIndex, Integer ToIndex);
    virtual void DeleteColumn(Integer ACol);
    virtual void DeleteRow(Integer ARow);
    void ChangeSize(Integer NewColCount, Integer NewRowCount);

    // Scrolling.
    void ClampInView(const TGridCoord &Coord);
    void MoveTopLeft(Integer ALeft, Integer ATop);
    void TopLeftMoved(const TGridCoord &OldTopLeft);
    void ScrollData(Integer DX, Integer DY);
    void ScrollDataInfo(Integer DX, Integer DY, TGridDrawInfo &DrawInfo);
    void UpdateScrollRange();
    void UpdateScrollPos();
    void ModifyScrollBar(Cardinal ScrollBar, Cardinal ScrollCode, Cardinal Pos, bool UseRightToLeft);

    // The in-place editor.
    void ShowEditor();
    void HideEditor();
    void ShowEditorChar(QChar Ch);
    void UpdateEdit();
    void UpdateText();
    void HideEdit();
    void InvalidateEditor();

    // Repainting.
    void InvalidateCell(Integer ACol, Integer ARow);
    void InvalidateCol(Integer ACol);
    void InvalidateRow(Integer ARow);
    void InvalidateGridRect(const TGridRect &R);
    void InvalidateGrid();

    bool IsActiveControl();
    void UpdateDesigner();
    bool Sizing(Integer X, Integer Y);

    // Hooks of descendants.
    virtual void CalcSizingState(Integer X, Integer Y, TExGridState &State, Integer &Index, Integer &SizingPos,
                                 Integer &SizingOfs, TGridDrawInfo &FixedInfo);
    virtual TInplaceEdit *CreateEditor();
    virtual bool CanEditShow();
    virtual void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) = 0;
    virtual bool SelectCell(Integer ACol, Integer ARow);
    virtual void AdjustSize(Integer Index, Integer Amount, bool Rows);
    virtual bool CanEditAcceptKey(QChar Key);
    virtual bool CanGridAcceptKey(Word Key, TShiftState Shift);
    virtual bool CanEditModify();
    // Whether a change would be allowed, without the side effects CanEditModify may have (asked by the input method).
    virtual bool CanEditModifyQuiet() { return CanEditModify(); }
    virtual QString GetEditText(Integer ACol, Integer ARow);
    virtual void SetEditText(Integer ACol, Integer ARow, const QString &Value);
    virtual Integer GetEditLimit();
    virtual QString GetEditMask(Integer ACol, Integer ARow);
    virtual TGridEditStyle GetEditStyle(Integer ACol, Integer ARow);
    virtual void ColumnMoved(Integer FromIndex, Integer ToIndex);
    virtual void RowMoved(Integer FromIndex, Integer ToIndex);
    virtual void SizeChanged(Integer OldColCount, Integer OldRowCount);
    virtual void TopLeftChanged();
    virtual void TimedScroll(TExGridScrollDirections Direction);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual bool BeginColumnDrag(Integer &Origin, Integer &Destination, const TPoint &MousePt);
    virtual bool BeginRowDrag(Integer &Origin, Integer &Destination, const TPoint &MousePt);
    virtual bool CheckColumnDrag(Integer &Origin, Integer &Destination, const TPoint &MousePt);
    virtual bool CheckRowDrag(Integer &Origin, Integer &Destination, const TPoint &MousePt);
    virtual bool EndColumnDrag(Integer &Origin, Integer &Destination, const TPoint &MousePt);
    virtual bool EndRowDrag(Integer &Origin, Integer &Destination, const TPoint &MousePt);

    // Class-library overrides.
    void DefineProperties(TFiler *Filer) override;
    void CreateParams(TCreateParams &Params) override;
    void CreateWnd() override;
    void Update() override;
    void Paint() override;
    // A composition begun on the grid opens the editor (WM_IME_STARTCOMPOSITION) and goes on there; the input
    // method places its window at the current cell (WM_IME_REQUEST).
    bool CanCompose() const;
    bool ImeRequest(TMessage &M);
    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void DoExit() override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    void Dispatch(TMessage &M) override;

    void CancelMode();
    void DrawSizingLine(const TGridDrawInfo &DrawInfo);
    void DrawMove();

    // Rubber-band state (read by descendants and tests).
    Integer SizingIndex = 0, SizingPos = 0, SizingOfs = 0;
    Integer MoveIndex = 0, MovePos = 0;
    TPoint HitTest;

protected:
    void Initialize();
    void SelectionMoved(const TGridRect &OldSel);
    void MoveAndScroll(Integer Mouse, Integer CellHit, TGridDrawInfo &DrawInfo, TGridAxisDrawInfo &Axis,
                       Integer ScrollBar, const TPoint &MousePt);
    void ResizeCol(Integer Index, Integer OldSize, Integer NewSize);
    void ResizeRow(Integer Index, Integer OldSize, Integer NewSize);
    void MoveAdjust(Integer &CellPos, Integer FromIndex, Integer ToIndex);
    virtual void DrawTitlePart(TRect P, Integer Part);
    // The rectangle whose frame a cell draws (in paint coordinates): the cell itself, or the whole of a merged
    // cell it belongs to, so that no frame runs between the pieces of one merged cell.
    virtual TRect FramedRect(Integer ACol, Integer ARow, const TRect &ACell) { return ACell; }
    void DrawCells(Integer ACol, Integer ARow, Integer StartX, Integer StartY, Integer StopX, Integer StopY,
                   TColor AColor, TGridDrawState IncludeState, const TGridDrawInfo &DrawInfo, const TGridRect &Sel,
                   Cardinal Flags1, Cardinal Flags2);
    void InvalidateRectNoErase(const TRect &R);
    // Whether a rectangle meets the region being painted (the whole window outside paint).
    bool PaintVisible(const TRect &R) const;
    void ReadColWidths(TReader *Reader);
    void WriteColWidths(TWriter *Writer);
    void ReadRowHeights(TReader *Reader);
    void WriteRowHeights(TWriter *Writer);
    void PixelScroll(Cardinal ScrollCode, Cardinal Pos);

    TGridCoord FAnchor;
    TBorderStyle FBorderStyle = bsSingle;
    bool FCanEditModifyFlag = true;
    Integer FColCount = 5;
    TGridExtents FColWidths;
    TGridExtents FTabStops;
    TGridCoord FCurrent;
    Integer FDefaultColWidth = 64;
    Integer FDefaultRowHeight = 18;
    Integer FFixedCols = 1;
    Integer FFixedRows = 2;
    TColor FFixedColor = clBtnFace;
    Integer FGridLineWidth = 1;
    TExGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine,     goHorzLine,
                            goRangeSelect,   goEditing,       goThumbTracking};
    Integer FRowCount = 5;
    TGridExtents FRowHeights;
    TScrollStyle FScrollBars = ssBoth;
    TGridCoord FTopLeft;
    TInplaceEdit *FInplaceEdit = nullptr;
    Integer FInplaceCol = -1, FInplaceRow = -1;
    bool FDefaultDrawing = true;
    TExGridState FGridState = egsNormal;
    Integer FChast3 = 1;
    bool FSaveCellExtents = true;
    bool FEditorMode = false;
    Integer FColOffset = 0;
    TGridCoord FMaxTopLeft; // the bars' scale, from the last UpdateScrollRange
    bool FInScrollRange = false;
    // The region of the paint under way, taken once per Paint: cells and frames outside it are not drawn at all.
    QRegion FPaintClip;
    bool FPaintClipped = false;
};

// Registers the grid's classes for the form texts (once).
void RegisterExGridClasses();

} // namespace ExGrids

// The grid class itself keeps its plain name, as the control set's users write it; its helper types are named
// through the unit (ExGrids::TGridDrawState) or a using-directive in a source file.
using ExGrids::RegisterExGridClasses;
using ExGrids::TExCustomGrid;
