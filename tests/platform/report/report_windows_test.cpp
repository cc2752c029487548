// The preview window (turning pages, zooming, finding, painting, closing with its report) and the report designer
// window (bands and views placed, moved and sized on the grid with the mouse and the keys, properties, the memo and
// dictionary editors, save, load, prepare).
#include "platform/db/MemDataSet.h"
#include "platform/report/Report.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPrepared.h"
#include "platform/report/ReportPreview.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/Printers.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Queues Action for the next modal window of type T and returns at once. The timer fires inside
// that window's own event loop, so this has to be called before the call that opens the window,
// which blocks until it closes. Until a visible modal T is on the screen the timer arms itself
// again; once one is found Action runs a single time. What Action captures by reference must
// outlive the dialog.
template <class T> void WhenModal(std::function<void(T *)> Action) {
    QTimer::singleShot(5, [Action] {
        for (Integer i = 0; i < Screen->FormCount(); ++i)
            if (auto *f = dynamic_cast<T *>(Screen->Forms(i)); f && f->Visible() && f->Modal())
                return Action(f);
        WhenModal<T>(Action);
    });
}

// A report of Rows numbered lines under a page header "Страница [PAGE#] из [TOTALPAGES]", on A5 paper.
class Report : public ::testing::Test {
protected:
    void SetUp() override {
        // Message boxes never appear in these tests: the hook records each as "Caption|Text" in
        // FBoxes and answers with its default result. An input query receives FAnswer as if typed
        // and then confirmed.
        FOldHook = SetDialogAnswerHook([this](TDialogRequest &R) {
            FBoxes << R.Caption + u'|' + R.Text;
            if (R.DialogKind == TDialogRequest::InputQuery && R.Value) {
                *R.Value = FAnswer;
                return Integer(mrOk);
            }
            return R.DefaultResult;
        });
        // The band below refers to this dataset by its name, so the name set here and the one
        // given to SetDataSet must agree.
        rows = new TfrUserDataset(&owner);
        rows->SetName(QStringLiteral("Rows"));
        // The range ends by count: 120 records, which [LINE#] numbers from "Строка 1" to "Строка
        // 120".
        rows->SetRangeEnd(reCount);
        rows->SetRangeEndCount(120);
        report = new TfrReport(&owner);
        report->SetName(QStringLiteral("Report1"));
        // With a modal preview ShowPreparedReport would not return until somebody closed the
        // window; here it returns with the window still open.
        report->SetModalPreview(false);
        TfrPage *p = report->AddPage();
        p->SetPaperSize(148, 210);
        TfrBand *header = p->AddBand(new TfrBand(btPageHeader));
        header->SetHeight(24);
        auto *h = new TfrMemoView;
        h->SetText(QStringLiteral("Страница [PAGE#] из [TOTALPAGES]"));
        h->SetBounds(0, 0, 300, 20);
        header->AddView(h);
        TfrBand *data = p->AddBand(new TfrBand(btMasterData));
        data->SetDataSet(QStringLiteral("Rows"));
        // Clears the page header, which takes 0 to 24.
        data->SetTop(32);
        auto *m = new TfrMemoView;
        m->SetText(QStringLiteral("Строка [LINE#]"));
        m->SetBounds(0, 0, 300, 20);
        data->AddView(m);
    }
    // The hook captures this fixture, so it must not outlive the test.
    void TearDown() override { SetDialogAnswerHook(FOldHook); }
    // Frees the components made with it as owner. Being the first member it is destroyed last, and
    // a test may still delete one of its components earlier, since that component then leaves the
    // owner's list.
    TComponent owner{nullptr};
    TfrUserDataset *rows = nullptr;
    TfrReport *report = nullptr;
    QStringList FBoxes;
    QString FAnswer;
    TDialogAnswerHook FOldHook;
    QTemporaryDir dir;
};

// Page numbers of the form count from 1, and a request out of range is held at the nearest end
// instead of being refused. The later steps lean on the earlier ones: each find goes on from the
// state the previous one left.
TEST_F(Report, PreviewTurnsPagesZoomsAndFinds) {
    ASSERT_TRUE(report->PrepareReport());
    const Integer pages = report->PreparedPages()->PageCount();
    ASSERT_GE(pages, 3);
    TfrPreviewForm form(nullptr, report);
    form.Show();
    EXPECT_EQ(form.PageNo(), 1);
    form.NextPage();
    EXPECT_EQ(form.PageNo(), 2);
    form.LastPage();
    EXPECT_EQ(form.PageNo(), pages);
    form.NextPage();
    EXPECT_EQ(form.PageNo(), pages) << "turning stops at the last page";
    // -5 is brought up to page 1.
    form.GoToPage(-5);
    EXPECT_EQ(form.PageNo(), 1);
    Word key = VK_NEXT;
    form.KeyDown(key, TShiftState());
    EXPECT_EQ(form.PageNo(), 2);
    // KeyDown takes the key by reference, so the variable is set afresh before each call.
    key = VK_HOME;
    form.KeyDown(key, TShiftState{ssCtrl});
    EXPECT_EQ(form.PageNo(), 1);

    // Zoom: 100 % is the page's real size; the fitting modes fit the window and follow its size.
    form.SetZoomPercent(100);
    EXPECT_DOUBLE_EQ(form.Scale(), 1.0);
    form.SetZoomMode(pzPageWidth);
    const double width = form.Scale();
    form.SetZoomMode(pzOnePage);
    const double whole = form.Scale();
    EXPECT_LT(whole, width) << "a whole A5 page in a wide window is smaller than its width";
    // Done while the whole page is fitted: the height has not changed and may still be what limits
    // the scale, so growth is expected only after the switch to page width below.
    form.SetBounds(form.Left(), form.Top(), form.Width() + 200, form.Height());
    EXPECT_GT(form.Scale(), 0.0);
    form.SetZoomMode(pzPageWidth);
    EXPECT_GT(form.Scale(), width) << "a wider window, a larger page width";
    // 900 % is cut to the largest zoom, 500 %, hence a scale of 5.0.
    form.SetZoomPercent(900);
    EXPECT_DOUBLE_EQ(form.Scale(), 5.0);

    // Find: the page of the text, the next one, and none.
    ASSERT_TRUE(form.FindText(QStringLiteral("строка 100")));
    const Integer found = form.FoundPage();
    EXPECT_EQ(form.PageNo(), found);
    EXPECT_GT(found, 1);
    // FoundPage counts from 1 while Page() counts from 0, hence found - 1; FoundItem is an index
    // into that page's items.
    EXPECT_EQ(report->PreparedPages()->Page(found - 1).Items[size_t(form.FoundItem())].Text,
              QStringLiteral("Строка 100"));
    // The word stands once on each page, in the header, so repeating the same search must land
    // exactly one page further.
    ASSERT_TRUE(form.FindText(QStringLiteral("Страница")));
    const Integer first = form.FoundPage();
    ASSERT_TRUE(form.FindText(QStringLiteral("Страница")));
    EXPECT_EQ(form.FoundPage(), first + 1) << "the next find goes on after the last one";
    EXPECT_FALSE(form.FindText(QStringLiteral("нет такого")));
    // A failed search leaves the last hit in place.
    EXPECT_EQ(form.FoundPage(), first + 1);

    // The find dialog asks for the text; a missing one is said.
    FAnswer = QStringLiteral("Строка 7");
    form.FindDialog();
    EXPECT_EQ(form.PageNo(), 1);
    FAnswer = QStringLiteral("нечто");
    form.FindDialog();
    ASSERT_FALSE(FBoxes.isEmpty());
    EXPECT_EQ(FBoxes.last(), QStringLiteral("Поиск|Текст \"нечто\" не найден"));
}

// Paints the form for real and looks at the pixels, then reads the page position from the status
// bar.
TEST_F(Report, PreviewPaintsThePageAndShowsWhereItIs) {
    ASSERT_TRUE(report->PrepareReport());
    TfrPreviewForm form(nullptr, report);
    form.SetZoomPercent(100);
    form.Show();
    // Lets the events queued by Show run, so that the window is laid out before it is grabbed.
    QApplication::processEvents();
    QWidget *w = form.Handle();
    ASSERT_NE(w, nullptr);
    const QImage shot = w->grab().toImage();
    // Some dark text on the white page.
    int dark = 0;
    // Samples every second pixel in both directions, about a quarter of the image. A grey level
    // under 80 out of 255 counts as dark.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            if (qGray(shot.pixel(x, y)) < 80)
                ++dark;
    EXPECT_GT(dark, 50);
    // The status bar is looked up among the form's components. If there is none the lambda gives
    // null, the cast passes it on and the assertion stops the test.
    auto *status = dynamic_cast<TStatusBar *>([&]() -> TComponent * {
        for (Integer i = 0; i < form.ComponentCount(); ++i)
            if (dynamic_cast<TStatusBar *>(form.Components(i)))
                return form.Components(i);
        return nullptr;
    }());
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(
        status->SimpleText().startsWith(QStringLiteral("Страница 1 из %1").arg(report->PreparedPages()->PageCount())))
        << status->SimpleText().toStdString();
}

// Covers the lifetime of a preview that outlives its report: it is detached at once but destroyed
// later, when the event queue is worked off.
TEST_F(Report, APreviewLeftOpenGoesWithItsReport) {
    ASSERT_TRUE(report->PrepareReport());
    report->ShowPreparedReport();
    TfrPreviewForm *open = nullptr;
    for (Integer i = 0; i < Screen->FormCount(); ++i)
        if (auto *f = dynamic_cast<TfrPreviewForm *>(Screen->Forms(i)))
            open = f;
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->Visible());
    EXPECT_FALSE(open->Modal());
    delete report;
    // Keeps the fixture from holding a pointer to the deleted report.
    report = nullptr;
    // The form object still exists here, so it may be asked: it has dropped its report and shows
    // zero pages.
    EXPECT_EQ(open->Report(), nullptr);
    EXPECT_EQ(open->PageCount(), 0);
    // Delivers the posted events, of whatever type, including the deferred release. After this
    // open may point to freed memory, so below it is only compared with the listed forms and never
    // dereferenced.
    QApplication::sendPostedEvents(nullptr, 0);
    QApplication::processEvents();
    bool still = false;
    for (Integer i = 0; i < Screen->FormCount(); ++i)
        still = still || Screen->Forms(i) == open;
    EXPECT_FALSE(still) << "the preview released itself";
}

// Works through one report step by step, each expectation building on the position the previous
// step left. The grid step is 8, and positions and sizes are rounded to the nearest multiple of
// it.
TEST_F(Report, DesignerPlacesMovesAndSizesOnTheGrid) {
    // A new report without pages, unlike the fixture's. It is declared before the designer so that
    // the designer, which works on it, is destroyed first.
    TfrReport r(&owner);
    TfrDesignerForm d(nullptr, &r);
    d.Show();
    ASSERT_EQ(r.PageCount(), 1) << "a report without pages gets one";
    TfrBand *title = d.InsertBand(btReportTitle);
    TfrBand *data = d.InsertBand(btMasterData);
    ASSERT_EQ(r.Page(0)->BandCount(), 2);
    EXPECT_EQ(data->Top() % TfrDesignerForm::GridSize, 0);
    EXPECT_GE(data->Top(), title->Top() + title->Height()) << "a new band goes under the last one";
    EXPECT_EQ(d.Selected(), data);

    // 13 is nearer to 16 than to 8, and 5 nearer to 8 than to 0, so the memo lands at 16, 8. It
    // also becomes the selection, which the next calls act on.
    TfrView *v = d.PlaceView(dtMemo, data, 13, 5);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Left(), 16);
    EXPECT_EQ(v->Top(), 8);
    EXPECT_EQ(v->Name(), QStringLiteral("Memo1"));
    EXPECT_EQ(d.Selected(), v);
    // The arguments are grid steps, not pixels: 16 + 8 = 24 and 8 - 8 = 0.
    d.MoveSelected(1, -1);
    EXPECT_EQ(v->Left(), 24);
    EXPECT_EQ(v->Top(), 0);
    // Here the arguments are the new size in pixels: 50 rounds to 48, while 3 would round to 0 and
    // is raised to 8.
    d.ResizeSelected(50, 3);
    EXPECT_EQ(v->Width(), 48);
    EXPECT_EQ(v->Height(), 8) << "at least one grid step";

    // The mouse: the tool places where clicked, a drag moves by whole grid steps, the corner handle sizes.
    TCustomControl *pane = d.DesignPane();
    d.SetTool(dtShape);
    // ObjectRect gives the object's place in the pane's own coordinates, the ones the mouse calls
    // expect.
    const TRect band = d.ObjectRect(data);
    // 100 lies halfway between 96 and 104 and rounds up to 104.
    pane->MouseDown(mbLeft, TShiftState(), band.Left + 100, band.Top + 3);
    pane->MouseUp(mbLeft, TShiftState(), band.Left + 100, band.Top + 3);
    auto *shape = dynamic_cast<TfrShapeView *>(d.Selected());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Left(), 104);
    EXPECT_EQ(d.Tool(), dtSelect) << "a tool places once";
    TRect sr = d.ObjectRect(shape);
    // Pressed well inside the shape, away from its corner, so the drag moves it. 21 and 10 pixels
    // come to 24 and 8 on the grid: Left goes from 104 to 128 and Top ends at 8.
    pane->MouseDown(mbLeft, TShiftState(), sr.Left + 5, sr.Top + 5);
    pane->MouseMove(TShiftState{ssLeft}, sr.Left + 5 + 21, sr.Top + 5 + 10);
    pane->MouseUp(mbLeft, TShiftState(), sr.Left + 5 + 21, sr.Top + 5 + 10);
    EXPECT_EQ(shape->Left(), 128);
    EXPECT_EQ(shape->Top(), 8);
    // The rectangle is read again because the shape has moved; the old corner would miss the
    // handle.
    sr = d.ObjectRect(shape);
    // A press exactly on the bottom right corner takes hold of the handle, so the same gesture now
    // changes the size. The results, 96 and 64, are twelve and eight grid steps.
    pane->MouseDown(mbLeft, TShiftState(), sr.Right, sr.Bottom);
    pane->MouseMove(TShiftState{ssLeft}, sr.Right + 30, sr.Bottom + 17);
    pane->MouseUp(mbLeft, TShiftState(), sr.Right + 30, sr.Bottom + 17);
    EXPECT_EQ(shape->Width(), 96);
    EXPECT_EQ(shape->Height(), 64);
    EXPECT_GE(data->Height(), 8 + 48) << "the band grew for the shape placed in it";
    // Keys: arrows move by a step, Shift+arrows size, Delete deletes.
    Word key = VK_RIGHT;
    d.KeyDown(key, TShiftState());
    EXPECT_EQ(shape->Left(), 136);
    key = VK_DOWN;
    d.KeyDown(key, TShiftState{ssShift});
    EXPECT_EQ(shape->Height(), 72);
    EXPECT_GE(data->Height(), shape->Top() + shape->Height()) << "the band grows with what is sized in it";
    // Five steps take Top from 8 to 48, and with a height of 72 the shape ends at 120, so the band
    // has to be at least that high.
    for (int i = 0; i < 5; ++i) {
        key = VK_DOWN;
        d.KeyDown(key, TShiftState());
    }
    EXPECT_GE(data->Height(), shape->Top() + shape->Height()) << "and with what is moved down in it";
    key = VK_DELETE;
    d.KeyDown(key, TShiftState());
    // The memo placed first is what remains. The selection is cleared too, so it does not go on
    // pointing at the deleted shape.
    EXPECT_EQ(data->ViewCount(), 1);
    EXPECT_EQ(d.Selected(), nullptr);
    EXPECT_TRUE(d.Modified());

    // Pages: a tab each.
    d.AddPage();
    EXPECT_EQ(r.PageCount(), 2);
    // A new page becomes the current one, which is why DeleteCurPage removes it and not the first.
    EXPECT_EQ(d.PageIndex(), 1);
    d.DeleteCurPage();
    EXPECT_EQ(r.PageCount(), 1);
}

// SetProperty and PropertyLines work on the selected object, with values passed as text. Inserting
// a band or placing a view selects it, so the order of the calls decides which object is changed.
TEST_F(Report, DesignerPropertiesMemoAndDictionaryEditors) {
    TfrReport r(&owner);
    TfrDesignerForm d(nullptr, &r);
    TfrBand *data = d.InsertBand(btMasterData);
    EXPECT_TRUE(d.PropertyLines().contains(QStringLiteral("BandType=btMasterData")));
    ASSERT_TRUE(d.SetProperty(QStringLiteral("DataSet"), QStringLiteral("Rows")));
    EXPECT_EQ(data->DataSet(), QStringLiteral("Rows"));
    // Moves the selection from the band to the memo, which receives the properties set from here
    // on.
    auto *memo = dynamic_cast<TfrMemoView *>(d.PlaceView(dtMemo, data, 0, 0));
    ASSERT_TRUE(d.SetProperty(QStringLiteral("Alignment"), QStringLiteral("taCenter")));
    EXPECT_EQ(memo->Alignment(), taCenter);
    ASSERT_TRUE(d.SetProperty(QStringLiteral("Width"), QStringLiteral("200")));
    EXPECT_EQ(memo->Width(), 200);
    EXPECT_TRUE(d.PropertyLines().contains(QStringLiteral("Width=200")));
    // Drops earlier boxes so that the count below covers just the two refused values, one box
    // each.
    FBoxes.clear();
    EXPECT_FALSE(d.SetProperty(QStringLiteral("Width"), QStringLiteral("широко")));
    EXPECT_FALSE(d.SetProperty(QStringLiteral("Alignment"), QStringLiteral("taSideways")));
    EXPECT_EQ(FBoxes.size(), 2);
    EXPECT_EQ(memo->Width(), 200);

    // The memo editor offers the variables and inserts the chosen one; OK writes the text back, Cancel does not.
    frVariables()->SetVariable(QStringLiteral("Глобальная"), 1);
    r.Dictionary()->Variables()->SetVariable(QStringLiteral("Итог"), QStringLiteral("[LINE#] * 2"));
    QStringList offered;
    // Queued before EditMemo, which does not return until the dialog ends. offered is filled by
    // reference while that call is running.
    WhenModal<TForm>([&](TForm *f) {
        auto *vars = dynamic_cast<TListBox *>(f->FindComponent(QStringLiteral("VariableList")));
        for (Integer i = 0; i < vars->Items()->Count(); ++i)
            offered << vars->Items()->Strings(i);
        auto *text = dynamic_cast<TMemo *>(f->FindComponent(QStringLiteral("MemoText")));
        text->Lines()->SetText(QStringLiteral("Сумма: "));
        // Puts the caret after the text, as the variable is inserted at the caret.
        text->SetSelStart(text->Text().size());
        // The first entry is "Итог": the report's own variables come before the global ones.
        vars->SetItemIndex(0);
        dynamic_cast<TButton *>(f->FindComponent(QStringLiteral("InsertButton")))->Click();
        // Setting the modal result ends the dialog without a click on its OK button.
        f->SetModalResult(mrOk);
    });
    ASSERT_TRUE(d.EditMemo(memo));
    EXPECT_EQ(memo->Text(), QStringLiteral("Сумма: [Итог]"));
    // Only the first two entries are compared by position; built-in names such as TOTALPAGES are
    // merely required to be present.
    EXPECT_EQ(offered.mid(0, 2), (QStringList{QStringLiteral("Итог"), QStringLiteral("Глобальная")}));
    EXPECT_TRUE(offered.contains(QStringLiteral("TOTALPAGES")));
    WhenModal<TForm>([](TForm *f) {
        dynamic_cast<TMemo *>(f->FindComponent(QStringLiteral("MemoText")))->Lines()->SetText(QStringLiteral("x"));
        f->SetModalResult(mrCancel);
    });
    EXPECT_FALSE(d.EditMemo(memo));
    EXPECT_EQ(memo->Text(), QStringLiteral("Сумма: [Итог]"));
    // The global list lives on after this test, so the variable is taken out again.
    frVariables()->Delete(frVariables()->IndexOf(QStringLiteral("Глобальная")));

    // The dictionary editor: a variable written and one deleted; only OK keeps them.
    WhenModal<TForm>([](TForm *f) {
        dynamic_cast<TEdit *>(f->FindComponent(QStringLiteral("NameEdit")))->SetText(QStringLiteral("Налог"));
        dynamic_cast<TEdit *>(f->FindComponent(QStringLiteral("ExpressionEdit")))
            ->SetText(QStringLiteral("[Итог] / 5"));
        dynamic_cast<TButton *>(f->FindComponent(QStringLiteral("SetButton")))->Click();
        auto *list = dynamic_cast<TListBox *>(f->FindComponent(QStringLiteral("VariableList")));
        // "Итог" is still entry 0 after "Налог" was set, so deleting that entry leaves "Налог"
        // alone, as the count of 1 confirms.
        list->SetItemIndex(0);
        dynamic_cast<TButton *>(f->FindComponent(QStringLiteral("DeleteButton")))->Click();
        dynamic_cast<TButton *>(f->FindComponent(QStringLiteral("OKButton")))->Click();
    });
    ASSERT_TRUE(d.EditDictionary());
    const TfrVariables *dict = r.Dictionary()->Variables();
    ASSERT_EQ(dict->Count(), 1);
    EXPECT_EQ(dict->Name(0), QStringLiteral("Налог"));
    // The dictionary keeps the expression as text, so it still reads back properly although the
    // "Итог" it mentions has been deleted.
    EXPECT_EQ(dict->Value(0).AsString(), QStringLiteral("[Итог] / 5"));
    WhenModal<TForm>(
        [](TForm *f) { dynamic_cast<TButton *>(f->FindComponent(QStringLiteral("CancelButton")))->Click(); });
    EXPECT_FALSE(d.EditDictionary());
    EXPECT_EQ(dict->Count(), 1);
}

// Takes a template from the designer to a file, into a second report and on to prepared pages,
// then shows that a failed load leaves that second report as it was.
TEST_F(Report, DesignerInsertsSavesLoadsAndPrepares) {
    auto *r = new TfrReport(&owner);
    const QString path = dir.filePath(QStringLiteral("made.qrp"));
    {
        // This designer lives only within the block; what the second one shows can come only from
        // the file.
        TfrDesignerForm d(nullptr, r);
        TfrBand *data = d.InsertBand(btMasterData);
        d.SetProperty(QStringLiteral("DataSet"), QStringLiteral("Rows"));
        auto *memo = dynamic_cast<TfrMemoView *>(d.PlaceView(dtMemo, data, 0, 0));
        memo->SetText(QStringLiteral("Строка [LINE#]"));
        ASSERT_TRUE(d.SaveFileAs(path));
        EXPECT_FALSE(d.Modified());
    }
    TfrReport loaded(&owner);
    TfrDesignerForm d2(nullptr, &loaded);
    ASSERT_TRUE(d2.OpenFile(path));
    ASSERT_EQ(loaded.Page(0)->BandCount(), 1);
    // The file keeps the dataset by name, and the loaded report reaches the fixture's 120 rows
    // through it.
    EXPECT_EQ(loaded.Page(0)->Band(0)->DataSet(), QStringLiteral("Rows"));
    ASSERT_TRUE(loaded.PrepareReport());
    const TfrPreparedReport *doc = loaded.PreparedPages();
    Integer lines = 0;
    // This template has no page header, so each record leaves exactly one item and the sum over
    // the pages is the number of lines.
    for (Integer p = 0; p < doc->PageCount(); ++p)
        lines += Integer(doc->Page(p).Items.size());
    EXPECT_EQ(lines, 120);
    EXPECT_EQ(doc->Page(0).Items[0].Text, QStringLiteral("Строка 1"));
    // A file that is not a report is said and changes nothing.
    const QString bad = dir.filePath(QStringLiteral("bad.qrp"));
    {
        // The block closes the file and thereby flushes it before OpenFile reads it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html/>");
    }
    FBoxes.clear();
    EXPECT_FALSE(d2.OpenFile(bad));
    ASSERT_EQ(FBoxes.size(), 1);
    EXPECT_TRUE(FBoxes[0].contains(QLatin1String("bad.qrp")));
    EXPECT_EQ(loaded.Page(0)->BandCount(), 1);
    // The failed load has not put the bad path in place of the report's own.
    EXPECT_EQ(loaded.FileName(), path);
}

// The question depends on two things: the report has a file, and it was changed after being saved.
// SaveFileAs settles both at once by giving it a file and clearing the change mark, hence the
// second insert.
TEST_F(Report, DesignerAsksBeforeClosingWithChanges) {
    TfrReport r(&owner);
    TfrDesignerForm d(nullptr, &r);
    d.InsertBand(btReportTitle);
    EXPECT_TRUE(d.CloseQuery()) << "a template of no file stays in its report without a question";
    ASSERT_TRUE(d.SaveFileAs(dir.filePath(QStringLiteral("asked.qrp"))));
    d.InsertBand(btReportSummary);
    // Cancel keeps the window, Yes saves to the report's file and closes.
    QStringList asked;
    // Captured by reference, so one hook can answer Cancel first and Yes later.
    Integer answer = IDCANCEL;
    auto previous = SetDialogAnswerHook([&](TDialogRequest &R) {
        asked << R.Caption + u'|' + R.Text;
        return answer;
    });
    EXPECT_FALSE(d.CloseQuery());
    answer = IDYES;
    EXPECT_TRUE(d.CloseQuery());
    // The hook refers to locals of this test, so the fixture's own is put back before they go.
    SetDialogAnswerHook(previous);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QStringLiteral("Дизайнер отчета|Отчет изменен. Сохранить изменения?"));
    TfrReport saved(&owner);
    ASSERT_TRUE(saved.LoadFromFile(dir.filePath(QStringLiteral("asked.qrp"))));
    // The second band was added after the first save, so two bands in the file show that Yes
    // really wrote it.
    EXPECT_EQ(saved.Page(0)->BandCount(), 2);
}

} // namespace

namespace {

// Saving offers the export filters that exist now, and the chosen one writes the file; printing goes to the
// printer the print dialog chose, here the PDF file.
TEST_F(Report, PreviewSavesThroughTheFiltersPresentAndPrints) {
    ASSERT_TRUE(report->PrepareReport());
    TfrPreviewForm form(nullptr, report);
    // The filter text is built from the export components existing at the moment, not fixed when
    // the form is made; the same form gives three different answers in this test.
    EXPECT_EQ(form.SaveFilter(), QString());
    FBoxes.clear();
    form.SaveDialog();
    ASSERT_EQ(FBoxes.size(), 1) << "no filter: said so";
    // Creating the component is enough to have it offered; it is never handed to the form.
    auto *html = new TfrHTML2Export(&owner);
    auto *rtf = new TfrRtfAdvExport(&owner);
    // Pairs of description and mask separated by bars, in the order in which the filters were
    // created.
    EXPECT_EQ(form.SaveFilter(), QStringLiteral("Документ HTML (*.html)|*.html|Документ RTF (*.rtf)|*.rtf"));
    const QString target = dir.filePath(QStringLiteral("отчет"));
    auto previous = SetCommonDialogAnswerHook([&](TCommonDialog *D) {
        if (auto *s = dynamic_cast<TSaveDialog *>(D)) {
            s->SetFileName(target);
            // Filter indexes count from 1, so 2 is the RTF filter. The name carries no extension,
            // and the chosen filter supplies it.
            s->SetFilterIndex(2);
        }
        return true;
    });
    form.SaveDialog();
    QFile rtfFile(target + QStringLiteral(".rtf"));
    ASSERT_TRUE(rtfFile.open(QIODevice::ReadOnly)) << "the second filter, its extension added";
    EXPECT_TRUE(rtfFile.readAll().startsWith("{\\rtf"));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".html")));
    // An extension typed for another filter chooses it.
    SetCommonDialogAnswerHook([&](TCommonDialog *D) {
        if (auto *s = dynamic_cast<TSaveDialog *>(D)) {
            // The typed extension wins over filter 2. It is matched without regard to case, and
            // the file keeps it as typed.
            s->SetFileName(target + QStringLiteral(".HTML"));
            s->SetFilterIndex(2);
        }
        return true;
    });
    form.SaveDialog();
    QFile htmlFile(target + QStringLiteral(".HTML"));
    ASSERT_TRUE(htmlFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(htmlFile.readAll().contains("Строка 120"));
    delete rtf;
    EXPECT_EQ(form.SaveFilter(), QStringLiteral("Документ HTML (*.html)|*.html")) << "a freed filter is gone";

    // Print to the PDF file target: the file is asked for when the printer has none.
    const QString pdf = dir.filePath(QStringLiteral("отчет.pdf"));
    TPrinter *printer = Printer();
    // The PDF target is the last entry of the printer list; the assertion below makes sure of it
    // before anything is printed.
    printer->SetPrinterIndex(printer->Printers()->Count() - 1);
    ASSERT_TRUE(printer->PdfTarget());
    printer->SetFileName(QString());
    // Answers both dialogs of PrintDialog: the print dialog is simply accepted, the save dialog
    // receives the path.
    SetCommonDialogAnswerHook([&](TCommonDialog *D) {
        if (auto *s = dynamic_cast<TSaveDialog *>(D))
            s->SetFileName(pdf);
        return true;
    });
    form.PrintDialog();
    SetCommonDialogAnswerHook(previous);
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.read(5) == "%PDF-");
    // The printer object is shared by the whole program, so the path must not stay behind for
    // later tests.
    printer->SetFileName(QString());
    (void)html;
}

} // namespace

namespace {

// A dialog page designed: controls placed on its window by tool and mouse, named for the values they leave, kept
// in the file, and asked for when the report is prepared.
TEST_F(Report, DesignerMakesDialogPages) {
    TfrReport r(&owner);
    TfrDesignerForm d(nullptr, &r);
    TfrPage *dialog = d.AddDialogPage();
    EXPECT_EQ(dialog->PageType(), ptDialog);
    // The designer gave the empty report a first page, so the dialog page is the second, at index
    // 1.
    EXPECT_EQ(d.PageIndex(), 1);
    EXPECT_EQ(d.InsertBand(btMasterData), nullptr) << "no bands on a dialog page";
    // Snaps to the grid like a view: 13 to 16 and 5 to 8.
    TfrDialogControl *edit = d.PlaceControl(dtEdit, 13, 5);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->ControlKind(), dcEdit);
    EXPECT_EQ(edit->Name(), QStringLiteral("Edit1"));
    EXPECT_EQ(edit->Left(), 16);
    EXPECT_EQ(edit->Top(), 8);
    // A memo belongs to bands, so its tool gives no control here.
    EXPECT_EQ(d.PlaceControl(dtMemo, 0, 0), nullptr);
    // The button tool, then a click on the window.
    d.SetTool(dtButton);
    TCustomControl *pane = d.DesignPane();
    const TRect er = d.ObjectRect(edit);
    // 60 pixels below the top of the edit, so the click places a new button instead of selecting
    // the edit.
    pane->MouseDown(mbLeft, TShiftState(), er.Left + 4, er.Top + 60);
    pane->MouseUp(mbLeft, TShiftState(), er.Left + 4, er.Top + 60);
    auto *button = dynamic_cast<TfrDialogControl *>(d.Selected());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->ControlKind(), dcButton);
    // 1 is mrOk: clicking this button at run time closes the dialog as confirmed.
    ASSERT_TRUE(d.SetProperty(QStringLiteral("ModalResult"), QStringLiteral("1")));
    ASSERT_TRUE(d.SetProperty(QStringLiteral("Caption"), QStringLiteral("Готово")));
    // Dragged like a view.
    const TRect br = d.ObjectRect(button);
    const Integer left = button->Left();
    pane->MouseDown(mbLeft, TShiftState(), br.Left + 3, br.Top + 3);
    pane->MouseMove(TShiftState{ssLeft}, br.Left + 3 + 16, br.Top + 3);
    pane->MouseUp(mbLeft, TShiftState(), br.Left + 3 + 16, br.Top + 3);
    EXPECT_EQ(button->Left(), left + 16);
    // An edit leaves a value that expressions can use under its name; a button leaves none and is
    // not offered.
    EXPECT_TRUE(d.VariableNames().contains(QStringLiteral("Edit1")));
    EXPECT_FALSE(d.VariableNames().contains(QStringLiteral("Button1")));
    // The label exists only to be deleted, which leaves the edit and the button.
    d.Select(d.PlaceControl(dtLabel, 0, 100));
    d.DeleteSelected();
    EXPECT_EQ(dialog->ControlCount(), 2);

    // The report page prints what was entered.
    d.SetPageIndex(0);
    TfrBand *title = d.InsertBand(btReportTitle);
    auto *memo = dynamic_cast<TfrMemoView *>(d.PlaceView(dtMemo, title, 0, 0));
    memo->SetText(QStringLiteral("Введено: [Edit1]"));
    const QString path = dir.filePath(QStringLiteral("dialog.qrp"));
    ASSERT_TRUE(d.SaveFileAs(path));
    TfrReport loaded(&owner);
    ASSERT_TRUE(loaded.LoadFromFile(path));
    ASSERT_EQ(loaded.PageCount(), 2);
    EXPECT_EQ(loaded.Page(1)->ControlCount(), 2);
    // PrepareReport opens the dialog itself. Its run-time controls bear the names given in the
    // designer, which is how they are found here.
    WhenModal<TForm>([](TForm *f) {
        dynamic_cast<TEdit *>(f->FindComponent(QStringLiteral("Edit1")))->SetText(QStringLiteral("сорок два"));
        dynamic_cast<TButton *>(f->FindComponent(QStringLiteral("Button1")))->Click();
    });
    ASSERT_TRUE(loaded.PrepareReport());
    ASSERT_EQ(loaded.PreparedPages()->PageCount(), 1);
    EXPECT_EQ(loaded.PreparedPages()->Page(0).Items[0].Text, QStringLiteral("Введено: сорок два"));
    // The entered value stays in the global variables after preparing and would be seen by later
    // tests.
    frVariables()->Delete(frVariables()->IndexOf(QStringLiteral("Edit1")));
}

} // namespace

namespace {

// The memo editor's fields: those of the data under each report dataset beside the report, open or closed.
TEST_F(Report, DesignerOffersTheFieldsOfTheReportDatasets) {
    auto *data = new TInMemoryDataSet(&owner);
    data->SetName(QStringLiteral("Goods"));
    data->FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    data->FieldDefs().Add(QStringLiteral("PRICE"), ftFloat);
    auto *frds = new TfrDBDataSet(&owner);
    frds->SetName(QStringLiteral("frGoods"));
    frds->SetDataSet(data);
    TfrReport r(&owner);
    TfrDesignerForm d(nullptr, &r);
    const QStringList closed = d.FieldNames();
    data->Open();
    const QStringList open = d.FieldNames();
    for (const QStringList &names : {closed, open})
        EXPECT_EQ(names, (QStringList{QStringLiteral("frGoods.\"NAME\""), QStringLiteral("frGoods.\"PRICE\"")}));
    EXPECT_EQ(d.FieldNames().size(), 2) << "the user dataset of the fixture has no data under it";
}

} // namespace
