#pragma once
// The control set's data grid: the cell grid over a dataset, one record per data row and one column per column
// object, with a caption band above the titles, two field rows per record (DoubleRow), data columns kept fixed
// at the left (FixCol), its own option set and an indicator column. The grid reads the dataset only through its
// data link's window of buffered records.
#include "controls/ExGrids.h"
#include "platform/db/DB.h"
#include "platform/vcl/ImgList.h"

#include <memory>
#include <vector>

class TExCustomDDBGrid;
class TExDBGridColumns;

// The unit is a namespace of its own: the class library's data grid declares columns, titles and options under
// the same names.
namespace ExDDBGrid {

QV_ENUM(TColumnButtonStyle, cbsAuto, cbsEllipsis, cbsNone)
QV_ENUM(TColumnValue, cvColor, cvWidth, cvFont, cvAlignment, cvReadOnly, cvTitleColor, cvTitleCaption, cvTitleCaption2,
        cvTitleAlignment, cvTitleFont, cvImeMode, cvImeName)
QV_SET(TColumnValues, TColumnValue)
QV_ENUM(TDBGridColumnsState, csDefault, csCustomized)
QV_ENUM(TDBGridOption, dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgTabs, dgRowSelect,
        dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect)
QV_SET(TDBGridOptions, TDBGridOption)

// The option set a new grid has, and the type's own default (a text without the line reads the first).
inline constexpr Integer NewGridDBOptions = 829;
inline constexpr Integer TypeDefaultDBOptions = 828;
inline constexpr Cardinal CM_DEFERLAYOUT = WM_USER + 100;

class TColumn;

QV_EVENT(TDBGridClickEvent, void(TColumn *), "procedure(Column: TColumn)")
QV_EVENT(TDrawDataCellEvent, void(TObject *, const TRect &, TField *, ExGrids::TGridDrawState),
         "procedure(Sender: TObject; const Rect: TRect; Field: TField; State: TGridDrawState)")
QV_EVENT(TDrawColumnCellEvent, void(TObject *, const TRect &, Integer, TColumn *, ExGrids::TGridDrawState),
         "procedure(Sender: TObject; const Rect: TRect; DataCol: Integer; Column: TColumn; State: TGridDrawState)")

class TColumnTitle : public TPersistent {
    QV_OBJECT(TColumnTitle, TPersistent)
public:
    explicit TColumnTitle(TColumn *Column = nullptr);
    ~TColumnTitle() override;
    void Assign(TPersistent *Source) override;

    TAlignment Alignment() const;
    void SetAlignment(TAlignment v);
    QString Caption() const;
    virtual void SetCaption(const QString &v);
    QString Caption2() const;
    virtual void SetCaption2(const QString &v);
    TColor Color() const;
    void SetColor(TColor v);
    TFont *Font() const;
    void SetFont(TFont *v);
    bool MultiText() const { return FMultiText; }
    void SetMultiText(bool v);
    virtual void RestoreDefaults();
    TColumn *Column() const { return FColumn; }

    bool IsAlignmentStored() const;
    bool IsCaptionStored() const;
    bool IsCaption2Stored() const;
    bool IsColorStored() const;
    bool IsFontStored() const;
    void RefreshDefaultFont() const;

private:
    friend class TColumn;
    void FontChanged();
    QString FCaption, FCaption2;
    std::unique_ptr<TFont> FFont;
    TColor FColor = clBtnFace;
    TAlignment FAlignment = taLeftJustify;
    TColumn *FColumn = nullptr;
    bool FMultiText = true;
    bool FRefreshing = false;
};

class TColumn : public TCollectionItem {
    QV_OBJECT(TColumn, TCollectionItem)
public:
    explicit TColumn(TCollection *Collection);
    ~TColumn() override;
    void Assign(TPersistent *Source) override;
    QString DisplayName() const override;
    void SetIndex(Integer Value) override;

    TField *Field() const;
    TField *Field2() const;
    virtual void SetField(TField *Value);
    virtual void SetField2(TField *Value);
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Value);
    const QString &FieldName2() const { return FFieldName2; }
    void SetFieldName2(const QString &Value);
    TAlignment Alignment() const;
    virtual void SetAlignment(TAlignment v);
    TColor Color() const;
    void SetColor(TColor v);
    TFont *Font() const;
    void SetFont(TFont *v);
    bool ReadOnly() const;
    virtual void SetReadOnly(bool v);
    Integer Width() const;
    virtual void SetWidth(Integer v);
    Integer DefaultWidth() const;
    TImeMode ImeMode() const;
    virtual void SetImeMode(TImeMode v);
    QString ImeName() const;
    virtual void SetImeName(const QString &v);
    TStrings *PickList() const;
    void SetPickList(TStrings *v);
    TPopupMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu *v);
    Cardinal DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(Cardinal v) { FDropDownRows = v; }
    TColumnButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TColumnButtonStyle v);
    bool Visible() const;
    void SetVisible(bool v);
    bool Expanded() const { return FExpanded && Expandable(); }
    void SetExpanded(bool v);
    bool MultiText() const { return FMultiText; }
    void SetMultiText(bool v);
    const QString &EditMask() const { return FEditMask; }
    void SetEditMask(const QString &v) { FEditMask = v; }
    const QString &EditMask2() const { return FEditMask2; }
    void SetEditMask2(const QString &v) { FEditMask2 = v; }
    TColumnTitle *Title() const { return FTitle.get(); }
    void SetTitle(TColumnTitle *v) { FTitle->Assign(v); }

    TExCustomDDBGrid *Grid() const;
    bool IsStored() const { return FPersistent; }
    void SetIsStored(bool v) { FPersistent = v; }
    TColumnValues AssignedValues() const { return FExplicitValues; }
    TColumn *ParentColumn() const;
    Integer Depth() const;
    bool Showing() const;
    bool Expandable() const;
    virtual void RestoreDefaults();
    // The title's caption for a field: its display label, else the name.
    bool IsAlignmentStored() const { return FExplicitValues.Contains(cvAlignment); }
    bool IsColorStored() const { return FExplicitValues.Contains(cvColor); }
    bool IsFontStored() const { return FExplicitValues.Contains(cvFont); }
    bool IsReadOnlyStored() const { return FExplicitValues.Contains(cvReadOnly); }
    bool IsWidthStored() const { return FExplicitValues.Contains(cvWidth); }
    bool IsImeModeStored() const { return FExplicitValues.Contains(cvImeMode); }
    bool IsImeNameStored() const { return FExplicitValues.Contains(cvImeName); }
    void RefreshDefaultFont() const;
    TFont *DefaultFont() const;
    void Changed(bool AllItems) { TCollectionItem::Changed(AllItems); }

private:
    friend class TColumnTitle;
    void FontChanged();
    mutable TField *FField = nullptr;
    mutable TField *FField2 = nullptr;
    QString FFieldName, FFieldName2;
    TColor FColor = clWindow;
    Integer FWidth = 64;
    std::unique_ptr<TColumnTitle> FTitle;
    std::unique_ptr<TFont> FFont;
    TImeMode FImeMode = imDontCare;
    QString FImeName;
    mutable std::unique_ptr<TStringList> FPickList;
    TPopupMenu *FPopupMenu = nullptr;
    Cardinal FDropDownRows = 7;
    TColumnButtonStyle FButtonStyle = cbsAuto;
    TAlignment FAlignment = taLeftJustify;
    bool FReadOnly = false;
    TColumnValues FExplicitValues;
    bool FVisible = true, FExpanded = true, FPersistent = true, FMultiText = true;
    QString FEditMask, FEditMask2;
    bool FRefreshing = false;
    mutable bool FBinding = false, FBinding2 = false;
};

// The link of the grid: a window of buffered records, the field of each grid column, and every dataset event
// passed on to the grid.
class TGridDataLink : public TDataLink {
    QV_OBJECT(TGridDataLink, TDataLink)
public:
    explicit TGridDataLink(TExCustomDDBGrid *Grid = nullptr);
    ~TGridDataLink() override;
    void ClearMapping();
    bool AddMapping(const QString &FieldName);
    TField *Fields(Integer I) const;
    Integer FieldCount() const { return FMappedFieldCount; }
    bool SparseMap() const { return FSparseMode; }
    void SetSparseMap(bool v) { FSparseMode = v; }
    bool DefaultFields() const;
    void Modified() { FModified = true; }
    bool IsModified() const { return FModified; }
    void Reset();
    virtual bool IsAggRow(Integer) { return false; }
    // The dataset index of mapped column I, or -1.
    Integer MapEntry(Integer I) const { return I >= 0 && I < FMappedFieldCount ? FColumnFieldMap[size_t(I)] : -1; }

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(Integer Distance) override;
    void EditingChanged() override;
    void FocusControl(TField **Field) override;
    void LayoutChanged() override;
    void RecordChanged(TField *Field) override;
    void UpdateData() override;

private:
    TExCustomDDBGrid *FGrid = nullptr;
    Integer FMappedFieldCount = 0;
    std::vector<Integer> FColumnFieldMap;
    bool FModified = false;
    bool FUpdatingData = false;
    bool FSparseMode = false;
};

// The bookmarks of the selected records, in the dataset's bookmark order.
class TBookmarkList : public TObject {
    QV_OBJECT(TBookmarkList, TObject)
public:
    explicit TBookmarkList(TExCustomDDBGrid *Grid = nullptr);
    void Clear();
    Integer Count() const { return Integer(FSortedBookmarks.size()); }
    TBookmark Items(Integer I) const { return FSortedBookmarks[size_t(I)]; }
    TBookmark CurrentRow() const;
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool Value);
    bool Find(const TBookmark &Item, Integer &Index) const;
    void Delete();
    void LinkActive(bool Value);
    Integer Compare(const TBookmark &A, const TBookmark &B) const;
    // Searches done by Find (the cache answers repeated ones).
    mutable Integer SearchCount = 0;

private:
    void ListChanged();
    std::vector<TBookmark> FSortedBookmarks;
    TExCustomDDBGrid *FGrid = nullptr;
    mutable TBookmark FLastFindBookmark;
    mutable Integer FLastFindIndex = -1;
    mutable bool FLastFindFound = false;
    bool FGridLinkActive = false;
};

// A lookup field's drop-down: the result texts of the lookup dataset's records, each entry keeping its record's key
// (one value, or a list for several key fields "A;B"), so equal texts still pick their own record.
class TPopupDataList : public ExGrids::TPopupListbox {
    QV_OBJECT(TPopupDataList, ExGrids::TPopupListbox)
public:
    explicit TPopupDataList(TComponent *AOwner);
    // Reads the entries from the dataset (its current record is kept); an inactive dataset gives none.
    void Bind(TDataSet *DataSet, const QString &KeyFields, const QString &ListField);
    void Unbind();
    // The selected entry's key; null without a selection.
    QVariant KeyValue() const;
    // Selects the entry of that key (none when no entry has it).
    void SetKeyValue(const QVariant &Value);
    const QVariantList &Keys() const { return FKeys; }

private:
    QVariantList FKeys;
};

// The grid's cell editor: in a double-row grid it covers only the current half.
class TDBGridInplaceEdit : public ExGrids::TInplaceEditList {
    QV_OBJECT(TDBGridInplaceEdit, ExGrids::TInplaceEditList)
public:
    explicit TDBGridInplaceEdit(TComponent *AOwner);
    ~TDBGridInplaceEdit() override;
    bool FLookupEditing = false;
    // Created on first use; owned by the editor.
    TPopupDataList *FLookupPopup = nullptr;
    std::unique_ptr<TDataSource> FLookupDataSource;
    void InternalMove(const TRect &Loc, bool Redraw) override;
    void UpdateContents() override;
    void DoEditButtonClick() override;
    void DropDown() override;
    void CloseUp(bool Accept) override;
    TExCustomDDBGrid *DBGrid() const;
};

// The text of a cell: one line vertically centred, or with MultiText cut at a blank onto a second line.
void WriteText(TCanvas *ACanvas, TRect ARect, Integer DX, Integer DY, const QString &Text, TAlignment Alignment,
               bool MultiText);

} // namespace ExDDBGrid

// The grid's column collection ("Columns").
class TExDBGridColumns : public TCollection {
    QV_OBJECT(TExDBGridColumns, TCollection)
public:
    explicit TExDBGridColumns(TExCustomDDBGrid *Grid = nullptr, TClass ColumnClass = nullptr);
    ExDDBGrid::TColumn *Add() { return static_cast<ExDDBGrid::TColumn *>(TCollection::Add()); }
    ExDDBGrid::TColumn *InternalAdd();
    ExDDBGrid::TColumn *Items(Integer Index) const { return static_cast<ExDDBGrid::TColumn *>(TCollection::Items(Index)); }
    void RestoreDefaults();
    void RebuildColumns();
    ExDDBGrid::TDBGridColumnsState State() const;
    void SetState(ExDDBGrid::TDBGridColumnsState Value);
    TExCustomDDBGrid *Grid() const { return FGrid; }
    TPersistent *GetOwner() const override;

protected:
    void Update(TCollectionItem *Item) override;

private:
    TExCustomDDBGrid *FGrid = nullptr;
};

class TExCustomDDBGrid : public TExCustomGrid {
    QV_OBJECT(TExCustomDDBGrid, TExCustomGrid)
public:
    explicit TExCustomDDBGrid(TComponent *AOwner);
    ~TExCustomDDBGrid() override;

    // Properties.
    TDataSource *DataSource() const { return FGridLink->DataSource(); }
    void SetDataSource(TDataSource *Value);
    TExDBGridColumns *Columns() const { return FColumns.get(); }
    void SetColumns(TExDBGridColumns *Value) { FColumns->Assign(Value); }
    ExDDBGrid::TDBGridOptions DBOptions() const { return FDBOptions; }
    void SetDBOptions(ExDDBGrid::TDBGridOptions Value);
    bool IsDBOptionsStored() const { return FDBOptions.Bits() != ExDDBGrid::NewGridDBOptions; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    TFont *TitleFont() const { return FTitleFont.get(); }
    void SetTitleFont(TFont *v);
    bool DBDefaultDrawing() const { return FDBDefaultDrawing; }
    void SetDBDefaultDrawing(bool v) { FDBDefaultDrawing = v; }
    Integer FixCol() const { return FFixCol; }
    void SetFixCol(Integer v);
    bool ShowTitleCaptions() const { return FShowTitleCaptions; }
    void SetShowTitleCaptions(bool v);
    bool DoubleRow() const { return FDoubleRow; }
    void SetDoubleRow(bool v);
    bool AllowAppend() const { return FAllowAppend; }
    void SetAllowAppend(bool v) { FAllowAppend = v; }
    const QString &Caption1() const { return FCaption1; }
    void SetCaption1(const QString &v) { SetCaptionN(FCaption1, v); }
    const QString &Caption2() const { return FCaption2; }
    void SetCaption2(const QString &v) { SetCaptionN(FCaption2, v); }
    const QString &Caption3() const { return FCaption3; }
    void SetCaption3(const QString &v) { SetCaptionN(FCaption3, v); }
    Integer SelectedIndex() const { return RawToDataColumn(Col()); }
    void SetSelectedIndex(Integer v) { MoveCol(DataToRawColumn(v), 0, 1); }
    TField *SelectedField() const;
    void SetSelectedField(TField *Value);
    Integer SubRow() const { return FSubRow; }
    void SetSubRow(Integer v) { FSubRow = Byte(v); }
    ExDDBGrid::TGridDataLink *DataLink() const { return FGridLink.get(); }
    ExDDBGrid::TBookmarkList *SelectedRows() const { return FSelectedRows.get(); }
    Integer HeaderRowCount() const { return FHeaderRowCount; }
    Integer IndicatorColCount() const { return FIndicatorColCount; }
    bool EditorModeProp() const { return EditorMode(); }
    void SetEditorModeProp(bool v) { SetEditorMode(v); }
    const QString &EditorText() const { return FEditorText; }
    TCustomImageList *IndicatorImages() const { return FIndicatorImages.get(); }
    Integer LayoutNesting() const { return FLayoutNesting; }
    Integer UpdateNesting() const { return FUpdateNesting; }
    bool DatasetLayoutRunning() const { return FDatasetLayoutRunning; }
    bool InInternalLayout() const { return FInInternalLayout; }
    void SetDatasetLayoutRunning(bool v) { FDatasetLayoutRunning = v; }

    // Events.
    TNotifyEvent OnResize, OnColEnter, OnColExit, OnEditButtonClick;
    ExDDBGrid::TDrawDataCellEvent OnDrawDataCell;
    ExDDBGrid::TDrawColumnCellEvent OnDrawColumnCell;
    ExGrids::TMovedEvent OnColumnMoved;
    ExDDBGrid::TDBGridClickEvent OnCellClick, OnTitleClick;

    // Layout.
    void BeginUpdate();
    void EndUpdate();
    void BeginLayout();
    void EndLayout();
    bool AcquireLayoutLock();
    void CancelLayout();
    void DeferLayout();
    virtual void LayoutChanged();
    void InternalLayout();
    virtual void SetColumnAttributes();
    void InvalidateTitles();
    Integer RawToDataColumn(Integer ACol) const { return ACol - FIndicatorColCount; }
    Integer DataToRawColumn(Integer ACol) const { return ACol + FIndicatorColCount; }

    // The link's reactions.
    virtual void DefineFieldMap();
    virtual void LinkActive(bool Value);
    virtual void Scroll(Integer Distance);
    void DataChanged();
    void RecordChanged(TField *Field);
    // The editor takes the selected field's text again when that differs from what it holds.
    void RefreshEditorText();
    void EditingChanged();
    void UpdateData();
    void UpdateActive();
    void UpdateRowCount();
    void UpdateScrollBar();

    // Drawing.
    virtual bool HighlightCell(Integer DataCol, Integer DataRow, const QString &Value, ExGrids::TGridDrawState State);
    virtual void DrawDataCell(const TRect &Rect, TField *Field, ExGrids::TGridDrawState State);
    virtual void DrawColumnCell(const TRect &Rect, Integer DataCol, ExDDBGrid::TColumn *Column,
                                ExGrids::TGridDrawState State);
    bool RowIsMultiSelected() const;

    // Input.
    void MoveCol(Integer RawCol, Integer Direction, Integer Half);
    bool AcquireFocus();
    virtual void CellClick(ExDDBGrid::TColumn *Column);
    virtual void TitleClick(ExDDBGrid::TColumn *Column);
    virtual void ColEnter();
    virtual void ColExit();
    virtual void EditButtonClick();
    virtual void ShowPopupEditor(ExDDBGrid::TColumn *Column, Integer X, Integer Y);
    void FreeNestedWindows();
    // Whether a designer may size the columns with the mouse (their widths are kept).
    bool DesignSizingAllowed() const;
    // Input methods (far-eastern systems only): the grid's follows the selected column.
    void SetIme();
    void UpdateIme();
    QString SavedImeName() const { return FSavedImeName; }
    // Nested object fields: the column's ancestor shown at a title depth, the title rectangle of a column in a
    // grid row (widened over the columns sharing that ancestor), and the expand area at a title's right end.
    ExDDBGrid::TColumn *ColumnAtDepth(ExDDBGrid::TColumn *Col, Integer ADepth) const;
    TRect CalcTitleRect(ExDDBGrid::TColumn *Col, Integer ARow, ExDDBGrid::TColumn *&Master);
    // A nested title of the grid cell (ACol, ARow) in paint coordinates (unmirrored); False where the cell shows
    // no nested title.
    bool MergedTitleRect(Integer ACol, Integer ARow, TRect &Whole, ExDDBGrid::TColumn *&Master);
    bool PtInExpandButton(Integer X, Integer Y, ExDDBGrid::TColumn *&Master);
    // The delete question; replaceable so that tests can answer it.
    std::function<bool(const QString &)> ConfirmDeleteHook;

    // Base grid hooks.
    void DrawTitlePart(TRect P, Integer Part) override;
    void DrawCell(Integer ACol, Integer ARow, TRect ARect, ExGrids::TGridDrawState AState) override;
    TRect FramedRect(Integer ACol, Integer ARow, const TRect &ACell) override;
    ExGrids::TInplaceEdit *CreateEditor() override;
    bool CanEditShow() override;
    bool CanEditAcceptKey(QChar Key) override;
    bool CanEditModify() override;
    bool CanEditModifyQuiet() override;
    QString GetEditText(Integer ACol, Integer ARow) override;
    void SetEditText(Integer ACol, Integer ARow, const QString &Value) override;
    Integer GetEditLimit() override;
    QString GetEditMask(Integer ACol, Integer ARow) override;
    ExGrids::TGridEditStyle GetEditStyle(Integer ACol, Integer ARow) override;
    void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
    void TopLeftChanged() override;
    void TimedScroll(ExGrids::TExGridScrollDirections Direction) override;
    void ColWidthsChanged() override;
    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    void DefineProperties(TFiler *Filer) override;
    void Loaded() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void CreateWnd() override;
    void Dispatch(TMessage &M) override;

protected:
    void SetCaptionN(QString &Target, const QString &v);
    void ReadColumns(TReader *Reader);
    void WriteColumns(TWriter *Writer);
    void MeasureRowHeights();
    void TitleFontChanged();
    void DoSelection(bool Select, Integer Direction, TShiftState Shift);
    void NextRow(bool Select, TShiftState Shift);
    void PriorRow(bool Select, TShiftState Shift);
    void TabWalk(bool GoForward);
    bool CanModifyData() const;
    bool ConfirmDelete(const QString &Question);
    void ClearSelection();
    bool HasField2(Integer RawCol) const;
    void RepaintCurrentCell();

    std::unique_ptr<TCustomImageList> FIndicatorImages;
    std::unique_ptr<TFont> FTitleFont;
    bool FReadOnly = false;
    bool FDatasetLayoutRunning = false;
    ExDDBGrid::TDBGridOptions FDBOptions;
    Byte FHeaderRowCount = 2;
    QString FSavedImeName;
    TImeMode FSavedImeMode = imDontCare;
    Byte FIndicatorColCount = 1;
    Byte FUpdateNesting = 0;
    Byte FLayoutNesting = 0;
    bool FColExitRunning = false;
    bool FDBDefaultDrawing = true;
    bool FTitleFontFollows = false;
    bool FRangeSelecting = false;
    Integer FIndicatorRow = -1;
    std::unique_ptr<ExDDBGrid::TGridDataLink> FGridLink;
    QString FEditorText;
    std::unique_ptr<TExDBGridColumns> FColumns;
    std::unique_ptr<ExDDBGrid::TBookmarkList> FSelectedRows;
    TBookmark FRangeAnchor;
    bool FDoubleRow = false;
    QString FCaption1, FCaption2, FCaption3;
    Byte FSubRow = 0;
    bool FShowTitleCaptions = true;
    bool FAllowAppend = true;
    Integer FFixCol = 0;
    bool FDeferPosted = false;
    bool FInInternalLayout = false;
};

class TExDDBGrid : public TExCustomDDBGrid {
    QV_OBJECT(TExDDBGrid, TExCustomDDBGrid)
public:
    explicit TExDDBGrid(TComponent *AOwner) : TExCustomDDBGrid(AOwner) {}
};

// Registers the data grid's classes for form texts (once).
void RegisterExDDBGridClasses();
// A Chinese, Japanese or Korean desktop locale (SysLocale).
bool FarEastLocale();
// The system's primary language is Korean (SysLocale): new grids show the editor always, record changes leave it.
bool PrimaryLanguageKorean();
