#pragma once
// The preview window of prepared reports: one page at a time at a chosen zoom (whole page, page width, a percent),
// page turning, finding a text, printing and saving through the export filters present.
#include "platform/report/Report.h"
#include "platform/vcl/Forms.h"

class TfrPreparedReport;
class TSpeedButton;
class TEdit;
class TScrollBox;
class TStatusBar;
class TPanel;
class TfrPreviewPane;

// A tool bar button placed after the bar's last control, owned by the bar's form.
TSpeedButton *frAddBarButton(TPanel *Bar, const QString &Caption, Integer Width, Integer Top, TNotifyEvent Click);

class TfrPreviewForm : public TForm {
    QV_OBJECT(TfrPreviewForm, TForm)
public:
    // Shows the pages Report has prepared; the report outlives the window.
    TfrPreviewForm(TComponent *AOwner, TfrReport *Report);
    ~TfrPreviewForm() override;

    TfrReport *Report() const { return FReport; }
    TfrPreparedReport *Document() const;

    // 1-based; turning clamps to the document.
    Integer PageNo() const { return FPageNo; }
    Integer PageCount() const;
    void GoToPage(Integer PageNo);
    void FirstPage() { GoToPage(1); }
    void PriorPage() { GoToPage(FPageNo - 1); }
    void NextPage() { GoToPage(FPageNo + 1); }
    void LastPage() { GoToPage(PageCount()); }

    // pzOnePage fits the whole page, pzPageWidth its width, pzTwoPages two pages side by side, pzDefault is 100 %.
    TfrPreviewZoom ZoomMode() const { return FZoomMode; }
    void SetZoomMode(TfrPreviewZoom Mode);
    // A percent of the page's real size (10 to 500); leaves the fitting modes.
    void SetZoomPercent(Integer Percent);
    // Screen pixels per report pixel now in use.
    double Scale() const { return FScale; }

    // Finds the next text holding What (letter case ignored) after the last one found, or from the first page
    // when FromStart; turns to its page and marks it. False, with the marks as they were, when there is none.
    bool FindText(const QString &What, bool FromStart = false);
    // Asks for the text and finds it; says so when it is not there.
    void FindDialog();
    // The found item's page (1-based) and index; 0 and -1 before a find.
    Integer FoundPage() const { return FFoundPage + 1; }
    Integer FoundItem() const { return FFoundItem; }

    // The print dialog, then the pages chosen on the printer.
    void PrintDialog();
    // The save dialog over the export filters present; the file written by the chosen one.
    void SaveDialog();
    // "desc (*.ext)|*.ext|..." of the export filters present, in their order.
    QString SaveFilter() const;

    void KeyDown(Word &Key, TShiftState Shift) override;
    void Resize() override;

protected:
    // The scroll bars exist once the window does: the view is laid out again then.
    void DoShow() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend class TfrPreviewPane;
    void BuildControls();
    void UpdateView();
    void ApplyZoom();
    TSpeedButton *AddButton(const QString &Caption, Integer Width, TNotifyEvent Click);

    TfrReport *FReport;
    TPanel *FToolBar = nullptr;
    TScrollBox *FScroll = nullptr;
    TfrPreviewPane *FPane = nullptr;
    TStatusBar *FStatus = nullptr;
    TEdit *FPageEdit = nullptr;
    Integer FPageNo = 1;
    TfrPreviewZoom FZoomMode = pzDefault;
    double FScale = 1.0;
    QString FLastFind;
    Integer FFoundPage = -1, FFoundItem = -1;
};
