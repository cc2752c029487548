/*
 * Shows a report's prepared pages in a window with zoom, paging, search, printing and export, and
 * holds the report methods that open it. Buttons and keys change the page number, zoom mode or
 * scale on the form, then go through UpdateView, which limits the page, works out the scale, sizes
 * the pane and refreshes the page box and status line. The pane keeps no state of its own: it
 * reads page, scale and last search hit from the form when it measures and paints. Page numbers on
 * the form start at 1, while indexes into the document start at 0.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/ReportExport.h"
#include "platform/report/ReportPrepared.h"
#include "platform/report/ReportRender.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Printers.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

QV_UNIT(FR_View)

namespace {
// The grey border around the page and the gap between two pages.
constexpr Integer PageGap = 10;
} // namespace

// The page (or two) at the form's scale, on a grey ground; the item found last is framed.
class TfrPreviewPane : public TCustomControl {
    QV_OBJECT(TfrPreviewPane, TCustomControl)
public:
    TfrPreviewPane(TComponent *AOwner, TfrPreviewForm *Form) : TCustomControl(AOwner), FForm(Form) {}
    // Where the page of that 0-based index lies, in the pane's pixels.
    TRect PageRect(Integer Index) const;
    // The size the pane needs at the scale.
    void Measure(Integer &W, Integer &H) const;

protected:
    void Paint() override;
    // A click on the page hands the focus to the scroll box, taking it from the page number box.
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
        TCustomControl::MouseDown(Button, Shift, X, Y);
        if (FForm->FScroll && FForm->FScroll->CanFocus())
            FForm->FScroll->SetFocus();
    }

    // One wheel notch is 120, so it moves the bar by six increments; a positive delta scrolls up.
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override {
        (void)Shift;
        (void)MousePos;
        TControlScrollBar *bar = FForm->FScroll->VertScrollBar();
        bar->SetPosition(bar->Position() - WheelDelta / 120 * 3 * bar->Increment() * 2);
        return true;
    }

private:
    // FPageNo counts from 1, so being below the page count means another page follows. On the last
    // page, two-page mode shows that page alone.
    Integer ShownPages() const { return FForm->FZoomMode == pzTwoPages && FForm->FPageNo < FForm->PageCount() ? 2 : 1; }
    TfrPreviewForm *FForm;
};
QV_CLASS_IMPL(TfrPreviewPane)

TRect TfrPreviewPane::PageRect(Integer Index) const {
    const TfrPreparedReport *doc = FForm->Document();
    const double s = FForm->FScale;
    // Pages stand in a row starting with the current one. At scale 0.5 a page 794 pixels wide
    // takes 397, so its neighbour starts at 10 + 397 + 10 = 417. Index must not lie before the
    // current page.
    Integer x = PageGap;
    for (Integer i = FForm->FPageNo - 1; i < Index; ++i)
        x += Integer(std::lround(doc->Page(i).WidthPx() * s)) + PageGap;
    const TfrPreparedPage &p = doc->Page(Index);
    return TRect(x, PageGap, x + Integer(std::lround(p.WidthPx() * s)),
                 PageGap + Integer(std::lround(p.HeightPx() * s)));
}

void TfrPreviewPane::Measure(Integer &W, Integer &H) const {
    W = H = 2 * PageGap;
    const TfrPreparedReport *doc = FForm->Document();
    if (!doc || doc->Empty())
        return;
    const Integer first = FForm->FPageNo - 1;
    const TRect last = PageRect(first + ShownPages() - 1);
    W = last.Right + PageGap;
    // The two pages may differ in height, so the taller one decides.
    H = 0;
    for (Integer i = first; i < first + ShownPages(); ++i)
        H = std::max(H, PageRect(i).Bottom);
    H += PageGap;
}

void TfrPreviewPane::Paint() {
    TCanvas *c = Canvas();
    c->Brush()->SetColor(clAppWorkSpace);
    c->FillRect(GetClientRect());
    const TfrPreparedReport *doc = FForm->Document();
    if (!doc || doc->Empty())
        return;
    const Integer first = FForm->FPageNo - 1;
    for (Integer i = first; i < first + ShownPages(); ++i) {
        const TRect r = PageRect(i);
        // The shadow is painted first, 3 pixels right and down, so that the page covers all but
        // its edge.
        c->Brush()->SetColor(clGray);
        c->FillRect(TRect(r.Left + 3, r.Top + 3, r.Right + 3, r.Bottom + 3));
        frRenderPage(*doc, i, c, r);
        // The hit is checked against the page's present item count, because the remembered index
        // could exceed it after the document's contents change.
        if (i == FForm->FFoundPage && FForm->FFoundItem >= 0 &&
            FForm->FFoundItem < Integer(doc->Page(i).Items.size())) {
            // Item bounds are in unscaled page pixels: they are multiplied by the scale and moved
            // to the page's corner, with 2 pixels of room on each side.
            const TRect b = doc->Page(i).Items[size_t(FForm->FFoundItem)].Bounds;
            const double s = FForm->FScale;
            c->Pen()->SetColor(clRed);
            c->Pen()->SetWidth(2);
            c->Brush()->SetStyle(bsClear);
            c->Rectangle(r.Left + Integer(b.Left * s) - 2, r.Top + Integer(b.Top * s) - 2,
                         r.Left + Integer(b.Right * s) + 2, r.Top + Integer(b.Bottom * s) + 2);
            // The same canvas draws the next page, so the brush style and pen width are put back.
            c->Brush()->SetStyle(bsSolid);
            c->Pen()->SetWidth(1);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
QV_CLASS_IMPL(TfrPreviewForm)

TfrPreviewForm::TfrPreviewForm(TComponent *AOwner, TfrReport *Report) : TForm(AOwner, 0), FReport(Report) {
    const QString title = Report && !Report->Title().isEmpty() ? Report->Title() : QStringLiteral("Отчет");
    SetCaption(QStringLiteral("Предварительный просмотр - ") + title);
    SetBounds(60, 40, 900, 760);
    SetPosition(poScreenCenter);
    // The form sees keys before the focused control does, so paging and zoom keys work wherever
    // the focus is.
    SetKeyPreview(true);
    // A window left open must not outlive the report it shows: it closes when the report goes.
    if (Report)
        Report->FreeNotification(this);
    BuildControls();
    if (Report)
        FZoomMode = Report->InitialZoom();
    Resize();
    UpdateView();
}

TfrPreviewForm::~TfrPreviewForm() {
    // FReport is already null if the report went first, so a destroyed report is not touched here.
    if (FReport)
        FReport->RemoveFreeNotification(this);
}

void TfrPreviewForm::Notification(TComponent *AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    // Dropping the pointer makes Document() give null, which the paint and layout code takes as
    // nothing to show. A modal form is left alone because ShowPreparedReport deletes it after
    // ShowModal; a modeless one releases itself.
    if (Operation == opRemove && AComponent == FReport) {
        FReport = nullptr;
        FFoundPage = FFoundItem = -1;
        if (!Modal())
            Release();
    }
}

TfrPreparedReport *TfrPreviewForm::Document() const {
    return FReport ? FReport->PreparedPages() : nullptr;
}

Integer TfrPreviewForm::PageCount() const {
    const TfrPreparedReport *doc = Document();
    return doc ? doc->PageCount() : 0;
}

TSpeedButton *frAddBarButton(TPanel *Bar, const QString &Caption, Integer Width, Integer Top, TNotifyEvent Click) {
    // Tool bar buttons take no focus, so Enter and the arrows stay with the page.
    auto *b = new TSpeedButton(Bar->Owner());
    // The new button goes 2 pixels right of the furthest control on the bar: after one at 4 with
    // width 120, the next starts at 126. The order of calls is thus the order on screen.
    Integer left = 4;
    for (Integer i = 0; i < Bar->ControlCount(); ++i) {
        TControl *c = Bar->Controls(i);
        left = std::max(left, c->Left() + c->Width() + 2);
    }
    b->SetBounds(left, Top, Width, 25);
    b->SetCaption(Caption);
    b->OnClick = std::move(Click);
    b->SetParent(Bar);
    return b;
}

TSpeedButton *TfrPreviewForm::AddButton(const QString &Caption, Integer Width, TNotifyEvent Click) {
    return frAddBarButton(FToolBar, Caption, Width, 4, std::move(Click));
}

void TfrPreviewForm::BuildControls() {
    FToolBar = new TPanel(this);
    FToolBar->SetAlign(alTop);
    FToolBar->SetHeight(33);
    FToolBar->SetCaption(QString());
    FToolBar->SetParent(this);
    AddButton(QStringLiteral("Страница целиком"), 120, [this](TObject *) { SetZoomMode(pzOnePage); });
    AddButton(QStringLiteral("По ширине"), 80, [this](TObject *) { SetZoomMode(pzPageWidth); });
    AddButton(QStringLiteral("100 %"), 50, [this](TObject *) { SetZoomPercent(100); });
    AddButton(QStringLiteral("Две страницы"), 100, [this](TObject *) { SetZoomMode(pzTwoPages); });
    AddButton(QStringLiteral("|<"), 30, [this](TObject *) { FirstPage(); })->SetHint(QStringLiteral("Первая страница"));
    AddButton(QStringLiteral("<"), 30, [this](TObject *) {
        PriorPage();
    })->SetHint(QStringLiteral("Предыдущая страница"));
    FPageEdit = new TEdit(this);
    // The last control here is the "<" button, 30 wide, so adding 32 to its left edge leaves a gap
    // of 2. The box must join the bar before the ">" button is added, or that button would take
    // its place.
    FPageEdit->SetBounds(FToolBar->Controls(FToolBar->ControlCount() - 1)->Left() + 32, 5, 44, 23);
    FPageEdit->SetParent(FToolBar);
    // Enter goes to the typed page, which GoToPage limits to the document; text that is no number
    // is replaced by the current page. Clearing Key marks Enter as handled.
    FPageEdit->OnKeyDown = [this](TObject *, Word &Key, TShiftState) {
        if (Key == VK_RETURN) {
            bool ok = false;
            const Integer n = FPageEdit->Text().trimmed().toInt(&ok);
            if (ok)
                GoToPage(n);
            else
                UpdateView();
            Key = 0;
        }
    };
    AddButton(QStringLiteral(">"), 30, [this](TObject *) {
        NextPage();
    })->SetHint(QStringLiteral("Следующая страница"));
    AddButton(QStringLiteral(">|"), 30, [this](TObject *) {
        LastPage();
    })->SetHint(QStringLiteral("Последняя страница"));
    AddButton(QStringLiteral("Найти..."), 70, [this](TObject *) { FindDialog(); });
    AddButton(QStringLiteral("Печать..."), 70, [this](TObject *) { PrintDialog(); });
    AddButton(QStringLiteral("Сохранить..."), 90, [this](TObject *) { SaveDialog(); });
    AddButton(QStringLiteral("Закрыть"), 70, [this](TObject *) { Close(); });

    FStatus = new TStatusBar(this);
    FStatus->SetSimplePanel(true);
    FStatus->SetParent(this);

    // FScroll is set before FPane because UpdateView tests FPane alone and then uses both.
    FScroll = new TScrollBox(this);
    FScroll->SetAlign(alClient);
    FScroll->SetAutoScroll(true);
    FScroll->SetParent(this);
    FPane = new TfrPreviewPane(this, this);
    FPane->SetBounds(0, 0, 100, 100);
    FPane->SetParent(FScroll);
}

// The current page sets the scale, and two-page mode counts its width twice whatever the
// neighbour's size. pzDefault keeps the scale already chosen.
void TfrPreviewForm::ApplyZoom() {
    const TfrPreparedReport *doc = Document();
    if (!doc || doc->Empty() || !FScroll)
        return;
    const TfrPreparedPage &p = doc->Page(FPageNo - 1);
    // Takes off both outer gaps and 4 spare pixels. The floor of 50 keeps the scale above zero in
    // a tiny window. With 880 pixels of client width, 856 remain; fitting a 794 pixel page to the
    // width gives 836 / 794, about 105 %.
    const Integer availW = std::max<Integer>(FScroll->ClientWidth() - 2 * PageGap - 4, 50);
    const Integer availH = std::max<Integer>(FScroll->ClientHeight() - 2 * PageGap - 4, 50);
    switch (FZoomMode) {
    case pzPageWidth:
        // A page taller than the window brings a vertical scroll bar: its width is left for it.
        FScale = double(availW - 20) / p.WidthPx();
        break;
    case pzOnePage:
        FScale = std::min(double(availW) / p.WidthPx(), double(availH) / p.HeightPx());
        break;
    case pzTwoPages:
        // The outer gaps are already taken off, so just the gap between the pages is subtracted.
        FScale = std::min(double(availW - PageGap) / (2 * p.WidthPx()), double(availH) / p.HeightPx());
        break;
    default:
        break;
    }
    FScale = std::clamp(FScale, 0.1, 5.0);
}

void TfrPreviewForm::UpdateView() {
    const Integer n = PageCount();
    // This must come before ApplyZoom, which reads page FPageNo - 1 and would raise an error for
    // an index out of range. An empty document keeps page 1.
    FPageNo = n == 0 ? 1 : std::clamp<Integer>(FPageNo, 1, n);
    ApplyZoom();
    if (FPane) {
        Integer w = 0, h = 0;
        FPane->Measure(w, h);
        // Laid out unscrolled, the box takes its range from the pane; the old position comes back as far as the
        // new range allows.
        TControlScrollBar *hb = FScroll->HorzScrollBar(), *vb = FScroll->VertScrollBar();
        const Integer hx = hb->Position(), vy = vb->Position();
        hb->SetPosition(0);
        vb->SetPosition(0);
        // The pane is never smaller than the box's client area, so its grey ground fills the box
        // around a small page.
        FPane->SetBounds(0, 0, std::max(w, FScroll->ClientWidth()), std::max(h, FScroll->ClientHeight()));
        FScroll->UpdateScrollBars();
        // Scroll bars that came or went changed the room left for the pane.
        FPane->SetBounds(0, 0, std::max(w, FScroll->ClientWidth()), std::max(h, FScroll->ClientHeight()));
        hb->SetPosition(hx);
        vb->SetPosition(vy);
        FPane->Invalidate();
    }
    if (FPageEdit)
        FPageEdit->SetText(QString::number(n == 0 ? 0 : FPageNo));
    if (FStatus)
        FStatus->SetSimpleText(QStringLiteral("Страница %1 из %2    Масштаб %3 %")
                                   .arg(n == 0 ? 0 : FPageNo)
                                   .arg(n)
                                   .arg(std::lround(FScale * 100)));
}

// Any number is accepted: in a document of 12 pages, 0 gives page 1 and 99 gives page 12. The view
// returns to the top only when the page really changes, since UpdateView otherwise restores the
// old scroll position.
void TfrPreviewForm::GoToPage(Integer PageNo) {
    const Integer n = PageCount();
    const Integer to = n == 0 ? 1 : std::clamp<Integer>(PageNo, 1, n);
    if (to != FPageNo && FScroll)
        FScroll->VertScrollBar()->SetPosition(0);
    FPageNo = to;
    UpdateView();
}

// pzDefault means a fixed scale, so choosing it resets to 100 %; the fitting modes get theirs from
// ApplyZoom.
void TfrPreviewForm::SetZoomMode(TfrPreviewZoom Mode) {
    FZoomMode = Mode;
    if (Mode == pzDefault)
        FScale = 1.0;
    UpdateView();
}

// Leaving the fitting modes is what makes the percentage last: ApplyZoom would otherwise replace
// it. Values are held to 10 to 500.
void TfrPreviewForm::SetZoomPercent(Integer Percent) {
    FZoomMode = pzDefault;
    FScale = std::clamp(Percent, 10, 500) / 100.0;
    UpdateView();
}

bool TfrPreviewForm::FindText(const QString &What, bool FromStart) {
    const TfrPreparedReport *doc = Document();
    if (!doc || What.isEmpty())
        return false;
    Integer page = 0, item = 0;
    // The same text, ignoring case, continues after the last hit: from item 5 of page index 2, the
    // search resumes at (2, 6). Other text starts at the top of the current page, and FromStart
    // begins at the document's first item.
    if (!FromStart && FFoundPage >= 0 && What.compare(FLastFind, Qt::CaseInsensitive) == 0) {
        page = FFoundPage;
        // This may point past the page's last item; Find then simply moves on to the next page.
        item = FFoundItem + 1;
    } else if (!FromStart) {
        page = FPageNo - 1;
    }
    if (!doc->Find(What, false, page, item))
        return false;
    // A failed search returns before this, so the previous hit and its text remain. The new hit is
    // stored before GoToPage, whose repaint frames it.
    FLastFind = What;
    FFoundPage = page;
    FFoundItem = item;
    GoToPage(page + 1);
    // Bring the found text into view.
    if (FScroll && FPane) {
        const TRect b = doc->Page(page).Items[size_t(item)].Bounds;
        const TRect r = FPane->PageRect(page);
        // This follows GoToPage, which may reset the scroll position and settles the scale used
        // here. The text lands 40 pixels below the top edge where the scroll range allows.
        FScroll->VertScrollBar()->SetPosition(std::max<Integer>(0, r.Top + Integer(b.Top * FScale) - 40));
    }
    return true;
}

void TfrPreviewForm::FindDialog() {
    QString what = FLastFind;
    if (!InputQuery(QStringLiteral("Поиск"), QStringLiteral("Найти текст:"), what) || what.isEmpty())
        return;
    // The second search starts over from the beginning, so the message appears only when neither
    // search finds the text.
    if (!FindText(what) && !FindText(what, true))
        MessageBox(nullptr, QStringLiteral("Текст \"%1\" не найден").arg(what), QStringLiteral("Поиск"),
                   MB_OK | MB_ICONINFORMATION);
}

void TfrPreviewForm::PrintDialog() {
    if (!FReport || PageCount() == 0)
        return;
    TPrintDialog dlg(nullptr);
    dlg.SetMinPage(1);
    dlg.SetMaxPage(PageCount());
    dlg.SetFromPage(1);
    dlg.SetToPage(PageCount());
    dlg.SetOptions(TPrintDialogOptions{poPageNums, poPrintToFile});
    if (!dlg.Execute())
        return;
    // The PDF file target needs a file.
    if (Printer()->PdfTarget() && Printer()->FileName().isEmpty()) {
        TSaveDialog save(nullptr);
        save.SetTitle(QStringLiteral("Печать в файл PDF"));
        save.SetFilter(QStringLiteral("Документ PDF (*.pdf)|*.pdf"));
        save.SetDefaultExt(QStringLiteral("pdf"));
        if (!save.Execute())
            return;
        Printer()->SetFileName(save.FileName());
    }
    // The range stays empty unless a page range was picked; pages 2 to 5 become "2-5".
    QString pages;
    if (dlg.PrintRange() == prPageNums)
        pages = QStringLiteral("%1-%2").arg(dlg.FromPage()).arg(dlg.ToPage());
    try {
        FReport->PrintPreparedReport(pages, std::max<Integer>(1, dlg.Copies()));
    } catch (const Exception &e) {
        MessageBox(nullptr, e.Message(), QStringLiteral("Печать"), MB_OK | MB_ICONERROR);
    }
}

// Builds description and mask pairs joined by "|". They keep the order of Filters(), because
// SaveDialog uses the dialog's filter index to pick from that same list.
QString TfrPreviewForm::SaveFilter() const {
    QStringList parts;
    for (TfrExportFilter *f : TfrExportFilter::Filters())
        parts << f->FilterDesc() << QStringLiteral("*.") + f->Extension();
    return parts.join(u'|');
}

void TfrPreviewForm::SaveDialog() {
    if (!FReport || PageCount() == 0)
        return;
    const std::vector<TfrExportFilter *> filters = TfrExportFilter::Filters();
    if (filters.empty()) {
        MessageBox(nullptr, QStringLiteral("Нет фильтров экспорта: положите их на форму отчета"),
                   QStringLiteral("Сохранение отчета"), MB_OK | MB_ICONWARNING);
        return;
    }
    TSaveDialog dlg(nullptr);
    dlg.SetTitle(QStringLiteral("Сохранить отчет"));
    dlg.SetFilter(SaveFilter());
    TOpenOptions options = dlg.Options();
    options.Include(ofOverwritePrompt);
    dlg.SetOptions(options);
    if (!dlg.Execute())
        return;
    // The dialog counts filters from 1, so choice 2 is filters[1]; clamping keeps an index outside
    // the list from reaching past it.
    const Integer index = std::clamp<Integer>(dlg.FilterIndex(), 1, Integer(filters.size())) - 1;
    TfrExportFilter *f = filters[size_t(index)];
    QString path = dlg.FileName();
    // A typed extension of another filter chooses that filter; none gets the chosen filter's.
    const QString suffix = QFileInfo(path).suffix();
    for (TfrExportFilter *other : filters)
        if (suffix.compare(other->Extension(), Qt::CaseInsensitive) == 0)
            f = other;
    // An extension that no filter knows is kept in the file name, and the filter chosen in the
    // dialog writes the file.
    if (suffix.isEmpty())
        path += u'.' + f->Extension();
    try {
        FReport->ExportTo(f, path);
    } catch (const Exception &e) {
        MessageBox(nullptr, e.Message(), QStringLiteral("Сохранение отчета"), MB_OK | MB_ICONERROR);
    }
}

// A handled key leaves the switch with break and is cleared at the end, so the focused control
// does not act on it as well. Other keys return early through TForm::KeyDown.
void TfrPreviewForm::KeyDown(Word &Key, TShiftState Shift) {
    switch (Key) {
    case VK_PRIOR:
        PriorPage();
        break;
    case VK_NEXT:
        NextPage();
        break;
    // Plain Home and End are passed on, so they still move the caret in the page number box.
    case VK_HOME:
        if (Shift.Contains(ssCtrl))
            FirstPage();
        else
            return TForm::KeyDown(Key, Shift);
        break;
    case VK_END:
        if (Shift.Contains(ssCtrl))
            LastPage();
        else
            return TForm::KeyDown(Key, Shift);
        break;
    case VK_ESCAPE:
        Close();
        break;
    // The step starts from the scale on screen, even a fitted one: 53 % becomes 78 %, and the
    // fitting mode ends.
    case VK_ADD:
        SetZoomPercent(Integer(std::lround(FScale * 100)) + 25);
        break;
    case VK_SUBTRACT:
        SetZoomPercent(Integer(std::lround(FScale * 100)) - 25);
        break;
    // F3 looks for the next hit and, when none is left, starts again from the beginning.
    case VK_F3:
        if (!FLastFind.isEmpty() && !FindText(FLastFind))
            FindText(FLastFind, true);
        break;
    default:
        if (Key == 'F' && Shift.Contains(ssCtrl)) {
            FindDialog();
            break;
        }
        return TForm::KeyDown(Key, Shift);
    }
    Key = 0;
}

// The fitting modes depend on the window's size, so they are worked out again; a fixed percentage
// does not.
void TfrPreviewForm::Resize() {
    TForm::Resize();
    if (FZoomMode != pzDefault)
        UpdateView();
}

// Lays the view out again on showing, as the client area may differ from the one measured in the
// constructor.
void TfrPreviewForm::DoShow() {
    TForm::DoShow();
    UpdateView();
}

// ---------------------------------------------------------------------------------------------------------------
// The report's showing: the preview is modal when the report says so, else it frees itself when closed.

void TfrReport::ShowReport() {
    if (PrepareReport())
        ShowPreparedReport();
}

// Pages already prepared are shown as they are; the report is prepared here only when there are
// none.
void TfrReport::ShowPreparedReport() {
    if (PreparedPages()->Empty() && !PrepareReport())
        return;
    auto *form = new TfrPreviewForm(nullptr, this);
    // The modal form has no owner, so it is deleted here both after a normal close and before an
    // exception is passed on.
    if (FModalPreview) {
        try {
            form->ShowModal();
        } catch (...) {
            delete form;
            throw;
        }
        delete form;
        return;
    }
    // Nobody keeps a pointer to the modeless form, so closing it must free it. If the report is
    // destroyed first, Notification releases the form instead.
    form->OnClose = [](TObject *, TCloseAction &Action) { Action = caFree; };
    form->Show();
}
