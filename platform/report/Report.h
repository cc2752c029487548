#pragma once
// The report pack's component and template model: a report holds pages; a page holds bands in their design order;
// a band holds views (memo, picture, line, shape). Sizes of paper and margins are in millimetres, positions and
// sizes of bands and views in report pixels (96 per inch). The template is read and written in the pack's own XML
// format (ReportFile.cpp).
#include "platform/classes/Classes.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Printers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// What the pack raises: a damaged or foreign template, a failed save.
QV_DECLARE_EXCEPTION(EfrError, Exception)

class TfrReport;
class TfrBand;
class TfrPage;
class TfrPreparedReport;
class TfrExportFilter;

// ---------------------------------------------------------------------------------------------------------------
// Variables: a list of named values. Names compare without case; a list kept sorted stays sorted on every change.
class TfrVariables : public TPersistent {
    QV_OBJECT(TfrVariables, TPersistent)
public:
    TfrVariables() = default;
    Integer Count() const { return Integer(FItems.size()); }
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    // -1 when no variable has that name.
    Integer IndexOf(const QString &Name) const;
    // Position is clamped to the list (a sorted list puts the name in its place).
    void Insert(Integer Position, const QString &Name);
    void Delete(Integer Index);
    void Clear() { FItems.clear(); }
    // Empty for a missing name; setting a missing name adds it.
    Variant Variable(const QString &Name) const;
    void SetVariable(const QString &Name, const Variant &Value);
    // Indexes out of range raise EListError.
    Variant Value(Integer Index) const;
    void SetValue(Integer Index, const Variant &Value);
    QString Name(Integer Index) const;
    void SetName(Integer Index, const QString &Value);
    void Assign(TPersistent *Source) override;

private:
    struct Item {
        QString Name;
        Variant Value;
    };
    void CheckIndex(Integer Index) const;
    Integer SortedPlace(const QString &Name) const;
    void Resort();
    std::vector<Item> FItems;
    bool FSorted = false;
};

// The process-wide variables the expressions of every report see. It lives for the process: freeing it raises.
TfrVariables *frVariables();

// The data dictionary of a report: variables whose values are expression texts.
class TfrDataDictionary : public TPersistent {
    QV_OBJECT(TfrDataDictionary, TPersistent)
public:
    TfrDataDictionary();
    ~TfrDataDictionary() override;
    TfrVariables *Variables() const { return FVariables.get(); }
    void Clear() { FVariables->Clear(); }
    bool IsVariable(const QString &VarName) const { return FVariables->IndexOf(VarName) >= 0; }
    void Assign(TPersistent *Source) override;

private:
    friend class TfrReport;
    std::unique_ptr<TfrVariables> FVariables;
    // Reports that use this dictionary without owning it: told when it goes.
    std::vector<TfrReport *> FUsers;
};

// ---------------------------------------------------------------------------------------------------------------
// Template objects.
QV_ENUM(TfrFrameSide, frLeft, frTop, frRight, frBottom)
QV_SET(TfrFrameSides, TfrFrameSide)
QV_ENUM(TfrVAlignment, vaTop, vaCenter, vaBottom)
QV_ENUM(TfrShapeType, skRectangle, skRoundRectangle, skEllipse, skTriangle)
QV_ENUM(TfrBandType, btReportTitle, btReportSummary, btPageHeader, btPageFooter, btMasterHeader, btMasterData,
        btMasterFooter, btDetailHeader, btDetailData, btDetailFooter, btGroupHeader, btGroupFooter)
// The page's orientation is the printer's.
using TfrPageOrientation = TPrinterOrientation;

class TfrObject : public TPersistent {
    QV_OBJECT(TfrObject, TPersistent)
public:
    TfrObject() = default;
    const QString &Name() const { return FName; }
    void SetName(const QString &Value) { FName = Value; }

private:
    QString FName;
};

class TfrView : public TfrObject {
    QV_OBJECT(TfrView, TfrObject)
public:
    TfrView() = default;
    // The view of this class with the same settings.
    virtual TfrView *Clone() const = 0;
    // Its element name in the file.
    virtual QString Kind() const = 0;
    Integer Left() const { return FLeft; }
    void SetLeft(Integer v) { FLeft = v; }
    Integer Top() const { return FTop; }
    void SetTop(Integer v) { FTop = v; }
    Integer Width() const { return FWidth; }
    void SetWidth(Integer v) { FWidth = v; }
    Integer Height() const { return FHeight; }
    void SetHeight(Integer v) { FHeight = v; }
    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
        FLeft = ALeft;
        FTop = ATop;
        FWidth = AWidth;
        FHeight = AHeight;
    }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    TfrFrameSides Frame() const { return FFrame; }
    void SetFrame(TfrFrameSides v) { FFrame = v; }
    Integer FrameWidth() const { return FFrameWidth; }
    void SetFrameWidth(Integer v) { FFrameWidth = v; }
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor v) { FFrameColor = v; }
    // clNone: transparent.
    TColor FillColor() const { return FFillColor; }
    void SetFillColor(TColor v) { FFillColor = v; }

protected:
    void CopyViewTo(TfrView *Dest) const;

private:
    Integer FLeft = 0, FTop = 0, FWidth = 100, FHeight = 20;
    bool FVisible = true;
    TfrFrameSides FFrame;
    Integer FFrameWidth = 1;
    TColor FFrameColor = clBlack;
    TColor FFillColor = clNone;
};

// Text with "[expressions]" put in when the report is prepared.
class TfrMemoView : public TfrView {
    QV_OBJECT(TfrMemoView, TfrView)
public:
    TfrMemoView();
    TfrView *Clone() const override;
    QString Kind() const override { return QStringLiteral("Memo"); }
    QString Text() const { return FText; }
    void SetText(const QString &v) { FText = v; }
    // A format for the values of the expressions ("#,##0.00", "dd.mm.yyyy"); empty: as they come.
    QString DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &v) { FDisplayFormat = v; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v) { FAlignment = v; }
    TfrVAlignment VAlignment() const { return FVAlignment; }
    void SetVAlignment(TfrVAlignment v) { FVAlignment = v; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v) { FWordWrap = v; }
    // Grows with its text, pushing what lies below it in the band down.
    bool Stretched() const { return FStretched; }
    void SetStretched(bool v) { FStretched = v; }
    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *v) { FFont->Assign(v); }

private:
    QString FText, FDisplayFormat;
    TAlignment FAlignment = taLeftJustify;
    TfrVAlignment FVAlignment = vaTop;
    bool FWordWrap = true, FStretched = false;
    std::unique_ptr<TFont> FFont;
};

// A picture kept in the template (PNG, JPEG or BMP bytes as they came), read from a file, or from a blob field.
class TfrPictureView : public TfrView {
    QV_OBJECT(TfrPictureView, TfrView)
public:
    TfrPictureView() = default;
    TfrView *Clone() const override;
    QString Kind() const override { return QStringLiteral("Picture"); }
    const QByteArray &ImageData() const { return FImageData; }
    void SetImageData(const QByteArray &v) { FImageData = v; }
    // Reads the picture's bytes from a file; EfrError when it cannot be read or is no picture.
    void LoadImageFromFile(const QString &FileName);
    // A blob field, as "[DataSet."FIELD"]"; when set, each row's field gives the picture.
    QString DataField() const { return FDataField; }
    void SetDataField(const QString &v) { FDataField = v; }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool v) { FStretch = v; }
    bool KeepAspect() const { return FKeepAspect; }
    void SetKeepAspect(bool v) { FKeepAspect = v; }

private:
    QByteArray FImageData;
    QString FDataField;
    bool FStretch = true, FKeepAspect = true;
};

// A line from the view's top-left corner to its bottom-right one (a zero width or height makes it straight).
class TfrLineView : public TfrView {
    QV_OBJECT(TfrLineView, TfrView)
public:
    TfrLineView();
    TfrView *Clone() const override;
    QString Kind() const override { return QStringLiteral("Line"); }
};

class TfrShapeView : public TfrView {
    QV_OBJECT(TfrShapeView, TfrView)
public:
    TfrShapeView();
    TfrView *Clone() const override;
    QString Kind() const override { return QStringLiteral("Shape"); }
    TfrShapeType ShapeType() const { return FShapeType; }
    void SetShapeType(TfrShapeType v) { FShapeType = v; }

private:
    TfrShapeType FShapeType = skRectangle;
};

// A control of a dialog page: a label, an edit, a check box, a combo box or a button. After the dialog's OK each
// control but labels and buttons leaves its value in frVariables under its name (an edit's and a combo box's
// text, a check box's Boolean), so the bands' expressions see what was entered.
QV_ENUM(TfrDialogControlKind, dcLabel, dcEdit, dcCheckBox, dcComboBox, dcButton)
class TfrDialogControl : public TfrView {
    QV_OBJECT(TfrDialogControl, TfrView)
public:
    explicit TfrDialogControl(TfrDialogControlKind Kind = dcLabel) : FControlKind(Kind) {}
    TfrView *Clone() const override;
    QString Kind() const override { return QStringLiteral("Control"); }
    TfrDialogControlKind ControlKind() const { return FControlKind; }
    void SetControlKind(TfrDialogControlKind v) { FControlKind = v; }
    // A label's, check box's or button's text.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; }
    // An edit's or combo box's first text.
    QString Text() const { return FText; }
    void SetText(const QString &v) { FText = v; }
    // A combo box's choices, one a line.
    QString Items() const { return FItems; }
    void SetItems(const QString &v) { FItems = v; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool v) { FChecked = v; }
    // A button's result: mrOk (1) goes on, mrCancel (2) cancels the preparation; 0 does nothing.
    Integer ModalResult() const { return FModalResult; }
    void SetModalResult(Integer v) { FModalResult = v; }

private:
    TfrDialogControlKind FControlKind;
    QString FCaption, FText, FItems;
    bool FChecked = false;
    Integer FModalResult = 0;
};

// A band: a horizontal strip printed once, per page, per row of its dataset or per group, by its type.
class TfrBand : public TfrObject {
    QV_OBJECT(TfrBand, TfrObject)
public:
    explicit TfrBand(TfrBandType Type = btMasterData) : FBandType(Type) {}
    ~TfrBand() override;
    TfrBand(const TfrBand &) = delete;
    TfrBand &operator=(const TfrBand &) = delete;
    TfrBand *Clone() const;
    TfrBandType BandType() const { return FBandType; }
    void SetBandType(TfrBandType v) { FBandType = v; }
    Integer Top() const { return FTop; }
    void SetTop(Integer v) { FTop = v; }
    Integer Height() const { return FHeight; }
    void SetHeight(Integer v) { FHeight = v; }
    // The report dataset a data band runs over (its name).
    QString DataSet() const { return FDataSet; }
    void SetDataSet(const QString &v) { FDataSet = v; }
    // A group header starts a new group whenever this expression's value changes.
    QString Condition() const { return FCondition; }
    void SetCondition(const QString &v) { FCondition = v; }
    bool Stretched() const { return FStretched; }
    void SetStretched(bool v) { FStretched = v; }

    Integer ViewCount() const { return Integer(FViews.size()); }
    TfrView *View(Integer Index) const;
    TfrView *FindView(const QString &Name) const;
    // Takes the view over.
    TfrView *AddView(TfrView *View);
    void DeleteView(Integer Index);

private:
    TfrBandType FBandType;
    Integer FTop = 0, FHeight = 20;
    QString FDataSet, FCondition;
    bool FStretched = false;
    std::vector<TfrView *> FViews;
};

// A report page holds bands; a dialog page holds controls and is shown as a modal window before the bands run.
QV_ENUM(TfrPageType, ptReport, ptDialog)

class TfrPage : public TfrObject {
    QV_OBJECT(TfrPage, TfrObject)
public:
    TfrPage() = default;
    ~TfrPage() override;
    TfrPage(const TfrPage &) = delete;
    TfrPage &operator=(const TfrPage &) = delete;
    TfrPage *Clone() const;
    // Paper as it stands (portrait sizes; the orientation turns it).
    Integer PaperWidth() const { return FPaperWidth; }
    Integer PaperHeight() const { return FPaperHeight; }
    void SetPaperSize(Integer WidthMM, Integer HeightMM);
    TfrPageOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TfrPageOrientation v) { FOrientation = v; }
    Integer LeftMargin() const { return FMargins[0]; }
    Integer TopMargin() const { return FMargins[1]; }
    Integer RightMargin() const { return FMargins[2]; }
    Integer BottomMargin() const { return FMargins[3]; }
    void SetMargins(Integer Left, Integer Top, Integer Right, Integer Bottom);
    // The printed page's size in millimetres, with the orientation applied.
    Integer PageWidth() const { return FOrientation == poLandscape ? FPaperHeight : FPaperWidth; }
    Integer PageHeight() const { return FOrientation == poLandscape ? FPaperWidth : FPaperHeight; }

    Integer BandCount() const { return Integer(FBands.size()); }
    TfrBand *Band(Integer Index) const;
    TfrBand *FindBand(const QString &Name) const;
    // Takes the band over.
    TfrBand *AddBand(TfrBand *Band);
    void DeleteBand(Integer Index);

    TfrPageType PageType() const { return FPageType; }
    void SetPageType(TfrPageType v) { FPageType = v; }
    // A dialog page's window: its caption and client size in pixels.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; }
    Integer DialogWidth() const { return FDialogWidth; }
    void SetDialogWidth(Integer v) { FDialogWidth = v; }
    Integer DialogHeight() const { return FDialogHeight; }
    void SetDialogHeight(Integer v) { FDialogHeight = v; }
    Integer ControlCount() const { return Integer(FControls.size()); }
    TfrDialogControl *Control(Integer Index) const;
    TfrDialogControl *FindControl(const QString &Name) const;
    // Takes the control over.
    TfrDialogControl *AddControl(TfrDialogControl *Control);
    void DeleteControl(Integer Index);

private:
    TfrPageType FPageType = ptReport;
    QString FCaption;
    Integer FDialogWidth = 320, FDialogHeight = 160;
    std::vector<TfrDialogControl *> FControls;
    Integer FPaperWidth = 210, FPaperHeight = 297;
    TfrPageOrientation FOrientation = poPortrait;
    Integer FMargins[4] = {10, 10, 10, 10};
    std::vector<TfrBand *> FBands;
};

// ---------------------------------------------------------------------------------------------------------------
QV_ENUM(TfrPreviewZoom, pzDefault, pzPageWidth, pzOnePage, pzTwoPages)
QV_EVENT(TDetailEvent, void(const QString &, Variant &), "procedure(const ParName: String; var ParValue: Variant)")
QV_EVENT(TFunctionEvent, void(const QString &, Variant, Variant, Variant, Variant &),
         "procedure(const Name: String; p1, p2, p3: Variant; var Val: Variant)")
QV_EVENT(TBeginPageEvent, void(Integer), "procedure(pgNo: Integer)")
QV_EVENT(TEndPageEvent, void(Integer), "procedure(pgNo: Integer)")
QV_EVENT(TBeginBandEvent, void(TfrBand *), "procedure(Band: TfrBand)")
QV_EVENT(TEndBandEvent, void(TfrBand *), "procedure(Band: TfrBand)")

class TfrReport : public TComponent {
    QV_OBJECT(TfrReport, TComponent)
public:
    explicit TfrReport(TComponent *AOwner);
    ~TfrReport() override;

    // The template. Loading replaces it whole, or, when the data cannot be read, raises EfrError naming the source
    // and leaves the report as it was.
    void LoadFromStream(TStream *Stream);
    void SaveToStream(TStream *Stream);
    // False, after a warning box, when there is no such file; true once loaded.
    bool LoadFromFile(const QString &FName);
    // Writes a temporary file beside it and renames it over: a failed save keeps the previous file.
    void SaveToFile(const QString &FName);
    void Clear();
    // The file the template was last loaded from or saved to.
    QString FileName() const { return FFileName; }

    // Runs the template over its data into prepared pages (ReportPrepare.cpp). False when a dialog page was
    // cancelled; the pack's error when an expression cannot be evaluated.
    bool PrepareReport();
    // The pages of the last preparation (empty before the first).
    TfrPreparedReport *PreparedPages() const { return FPrepared.get(); }
    // Prepares and shows the preview; shows the pages already prepared; opens the report designer.
    void ShowReport();
    void ShowPreparedReport();
    Integer DesignReport();
    // Prints the prepared pages on the current printer (Printers.h), preparing first when nothing is prepared.
    void PrintPreparedReport(const QString &PageNumbers = QString(), Integer Copies = 1);
    // Writes the prepared pages through an export filter to a file (a temporary file renamed over it).
    void ExportTo(TfrExportFilter *Filter, const QString &FileName);
    // The value of a dictionary variable, an frVariables entry or a system variable, then OnGetValue's; Empty when
    // none gives one.
    void GetVariableValue(const QString &Name, Variant &Value);

    Integer PageCount() const { return Integer(FPages.size()); }
    TfrPage *Page(Integer Index) const;
    // Takes the page over.
    TfrPage *AddPage(TfrPage *Page = nullptr);
    void DeletePage(Integer Index);

    // The report's own dictionary unless another one is assigned. An assigned one is not owned: when it is freed
    // elsewhere the report goes back to its own. nullptr assigns the own one back.
    TfrDataDictionary *Dictionary() const { return FDictionary; }
    void SetDictionary(TfrDataDictionary *Value);

    // Published settings.
    QString Title() const { return FTitle; }
    void SetTitle(const QString &v) { FTitle = v; }
    bool ModalPreview() const { return FModalPreview; }
    void SetModalPreview(bool v) { FModalPreview = v; }
    TfrPreviewZoom InitialZoom() const { return FInitialZoom; }
    void SetInitialZoom(TfrPreviewZoom v) { FInitialZoom = v; }
    bool ShowProgress() const { return FShowProgress; }
    void SetShowProgress(bool v) { FShowProgress = v; }
    // Keeps the template inside the form text.
    bool StoreInDFM() const { return FStoreInDFM; }
    void SetStoreInDFM(bool v) { FStoreInDFM = v; }

    TNotifyEvent OnBeginDoc, OnEndDoc;
    TBeginPageEvent OnBeginPage;
    TEndPageEvent OnEndPage;
    TBeginBandEvent OnBeginBand;
    TEndBandEvent OnEndBand;
    TDetailEvent OnGetValue;
    TFunctionEvent OnUserFunction;

protected:
    void DefineProperties(TFiler *Filer) override;

private:
    friend class TfrDataDictionary;
    friend struct TfrTemplate;
    void DictionaryGone(TfrDataDictionary *Dictionary);
    void ReadTemplate(TStream *Stream);
    void WriteTemplate(TStream *Stream);
    void ClearPages();

    std::vector<TfrPage *> FPages;
    std::unique_ptr<TfrDataDictionary> FOwnDictionary;
    TfrDataDictionary *FDictionary = nullptr;
    QString FFileName, FTitle;
    bool FModalPreview = true, FShowProgress = true, FStoreInDFM = false;
    TfrPreviewZoom FInitialZoom = pzDefault;
    // Template bytes in a form text that are not ours: kept and written back as they came.
    QByteArray FForeignTemplate;
    std::unique_ptr<TfrPreparedReport> FPrepared;
};

// Several reports prepared one after another into one document. It does not own them; a report freed elsewhere
// leaves the list.
class TfrCompositeReport : public TfrReport {
    QV_OBJECT(TfrCompositeReport, TfrReport)
public:
    explicit TfrCompositeReport(TComponent *AOwner) : TfrReport(AOwner) {}
    ~TfrCompositeReport() override;
    Integer ReportCount() const { return Integer(FReports.size()); }
    TfrReport *Report(Integer Index) const;
    // A report already in the list, or the composite itself, is not added again.
    void AddReport(TfrReport *Report);
    void RemoveReport(TfrReport *Report);
    void ClearReports();

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    std::vector<TfrReport *> FReports;
};

// Registers the pack's classes for streaming (form texts name them); called once at start.
void RegisterReportClasses();
