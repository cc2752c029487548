#pragma once
// The report designer window: page tabs, band and view tools, placing, moving and sizing on a grid, a property
// panel over the objects' published properties, the memo editor with fields and variables, the dictionary editor,
// open, save and preview.
#include "platform/report/Report.h"
#include "platform/vcl/Forms.h"

class TSpeedButton;
class TComboBox;
class TEdit;
class TListBox;
class TPanel;
class TScrollBox;
class TStatusBar;
class TTabControl;
class TfrDesignPane;

// The view tools of report pages, then the control tools of dialog pages.
QV_ENUM(TfrDesignTool, dtSelect, dtMemo, dtPicture, dtLine, dtShape, dtLabel, dtEdit, dtCheckBox, dtComboBox, dtButton)

// The Russian name of a band type, as the designer labels its bands.
QString frBandTypeCaption(TfrBandType Type);
// The extension and the open/save dialogs' filter of report files.
extern const QString frReportFileExt;
extern const QString frReportFileFilter;

class TfrDesignerForm : public TForm {
    QV_OBJECT(TfrDesignerForm, TForm)
public:
    TfrDesignerForm(TComponent *AOwner, TfrReport *Report);
    ~TfrDesignerForm() override;

    TfrReport *Report() const { return FReport; }
    static constexpr Integer GridSize = 8;
    static Integer Snap(Integer V);

    // Pages: one tab each; a report without pages gets one.
    Integer PageIndex() const { return FPageIndex; }
    void SetPageIndex(Integer Index);
    TfrPage *CurPage() const;
    TfrPage *AddPage();
    // A dialog page ("Диалог"), shown before the bands when the report is prepared.
    TfrPage *AddDialogPage();
    void DeleteCurPage();

    // The selected band or view (nil: none).
    TfrObject *Selected() const { return FSelected; }
    void Select(TfrObject *Obj);
    // The band a view lies in.
    TfrBand *BandOf(const TfrView *View) const;

    // The armed view tool: the next click in a band places a view there.
    TfrDesignTool Tool() const { return FTool; }
    void SetTool(TfrDesignTool Tool);

    // A new band of that type under the page's last one, selected.
    TfrBand *InsertBand(TfrBandType Type);
    // A new view of the tool's kind at (X, Y) of the band (snapped to the grid), selected; nil for dtSelect.
    TfrView *PlaceView(TfrDesignTool Tool, TfrBand *Band, Integer X, Integer Y);
    // A new control of a control tool at (X, Y) of the current dialog page's window, selected; nil otherwise.
    TfrDialogControl *PlaceControl(TfrDesignTool Tool, Integer X, Integer Y);
    // Moves the selected view or band by whole grid steps, or sets its size (snapped, at least one step).
    void MoveSelected(Integer DX, Integer DY);
    void ResizeSelected(Integer Width, Integer Height);
    void DeleteSelected();

    // The published properties of the selection as "Name=value" in the property panel; setting one by its text
    // (names for enumerations and sets). False with a message when the value is refused.
    QStringList PropertyLines() const;
    bool SetProperty(const QString &Name, const QString &Value);

    // The memo editor (text with fields and variables to insert); true when its OK was pressed.
    bool EditMemo(TfrMemoView *Memo);
    // The dictionary editor; true when its OK was pressed.
    bool EditDictionary();
    // Names the memo editor offers: the data fields as [DataSet."FIELD"], then the variables.
    QStringList FieldNames() const;
    QStringList VariableNames() const;

    bool Modified() const { return FModified; }
    void MarkModified();
    // Open asks for a file; Save writes to the report's file (or asks); SaveAs asks. False when nothing was done.
    bool OpenFile();
    bool OpenFile(const QString &FileName);
    bool SaveFile();
    bool SaveFileAs();
    bool SaveFileAs(const QString &FileName);
    // Prepares the report and shows the preview.
    void Preview();

    void KeyDown(Word &Key, TShiftState Shift) override;

    // The design surface, and where a band or view of the current page lies on it.
    TCustomControl *DesignPane() const;
    TRect ObjectRect(TfrObject *Obj) const;

protected:
    // The scroll bars exist once the window does: the view is laid out again then.
    void DoShow() override;
    bool CloseQueryInner();

private:
    friend class TfrDesignPane;
    void BuildControls();
    void UpdateTabs();
    void UpdateAll();
    void UpdateProperties();
    void UpdateStatus();
    TSpeedButton *AddButton(TPanel *Bar, const QString &Caption, Integer Width, TNotifyEvent Click);

    TfrReport *FReport;
    Integer FPageIndex = 0;
    TfrObject *FSelected = nullptr;
    TfrDesignTool FTool = dtSelect;
    bool FModified = false;
    TPanel *FToolBar = nullptr, *FToolBar2 = nullptr, *FRight = nullptr;
    TTabControl *FTabs = nullptr;
    TScrollBox *FScroll = nullptr;
    TfrDesignPane *FPane = nullptr;
    TComboBox *FBandKind = nullptr;
    TListBox *FProps = nullptr;
    TEdit *FPropValue = nullptr;
    TStatusBar *FStatus = nullptr;
    std::vector<TSpeedButton *> FToolButtons;
};
