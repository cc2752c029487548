// Dialog pages: their template round-trips, the window shows their controls, OK leaves the values for the bands,
// anything but OK stops the preparation.
#include "platform/report/Report.h"
#include "platform/report/ReportDialog.h"
#include "platform/report/ReportPrepared.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Drives modal dialogs without a user. AddDialog builds a report with a dialog page at index 0 and
// a report page at index 1, and WhenModal schedules the action that fills in and closes the
// window. WhenModal has to be called first, because frShowDialogPages and PrepareReport do not
// return until the dialog is closed. The values entered end up in the shared frVariables list, so
// a test that accepts the dialog deletes them again; the cancel test relies on Customer being
// absent. Templates are compared as the bytes that saving a report produces.
QByteArray Saved(TfrReport &r) {
    TBytesStream s;
    r.SaveToStream(&s);
    return s.Bytes();
}

// Hands a new control to the page and returns it, so the caller can set the one property that
// matters for its kind. Left, width and height are the same for all; only Top differs.
TfrDialogControl *AddControl(TfrPage *Page, TfrDialogControlKind Kind, const QString &Name, Integer Top) {
    auto *c = Page->AddControl(new TfrDialogControl(Kind));
    c->SetName(Name);
    c->SetBounds(8, Top, 200, 22);
    return c;
}

// A report whose first page asks for a customer, a flag and a period.
TfrPage *AddDialog(TfrReport &r, bool Buttons) {
    TfrPage *d = r.AddPage();
    d->SetName(QStringLiteral("Dialog1"));
    d->SetPageType(ptDialog);
    // The angle brackets have to be escaped in the XML template and come back unchanged.
    d->SetCaption(QStringLiteral("Параметры <отчета>"));
    d->SetDialogWidth(300);
    d->SetDialogHeight(140);
    AddControl(d, dcLabel, QStringLiteral("Label1"), 4)->SetCaption(QStringLiteral("Клиент:"));
    AddControl(d, dcEdit, QStringLiteral("Customer"), 26)->SetText(QStringLiteral("Иванов"));
    AddControl(d, dcCheckBox, QStringLiteral("OnlyPaid"), 52)->SetCaption(QStringLiteral("Только оплаченные"));
    TfrDialogControl *period = AddControl(d, dcComboBox, QStringLiteral("Period"), 78);
    period->SetItems(QStringLiteral("Январь\nФевраль\nМарт"));
    period->SetText(QStringLiteral("Февраль"));
    if (Buttons) {
        AddControl(d, dcButton, QStringLiteral("OkButton"), 106)->SetModalResult(mrOk);
        AddControl(d, dcButton, QStringLiteral("CancelButton"), 106)->SetModalResult(mrCancel);
    }
    r.AddPage()->AddBand(new TfrBand(btMasterData));
    return d;
}

// Runs Action on the modal dialog once it is up.
void WhenModal(std::function<void(TCustomForm *)> Action) {
    // The timer fires inside the dialog's own event loop. If no visible modal form is found yet,
    // the function schedules itself again and keeps polling. Action is captured by value because
    // WhenModal has returned long before the timer fires.
    QTimer::singleShot(5, [Action] {
        for (Integer i = 0; i < Screen->FormCount(); ++i)
            if (TCustomForm *f = Screen->Forms(i); f->Visible() && f->Modal())
                return Action(f);
        WhenModal(Action);
    });
}

TEST(ReportDialogPage, RoundTripsThroughTheFileAndKeepsReportPagesAsTheyWere) {
    TfrReport r(nullptr);
    AddDialog(r, true);
    const QByteArray bytes = Saved(r);
    TfrReport again(nullptr);
    TBytesStream in(bytes);
    again.LoadFromStream(&in);
    ASSERT_EQ(again.PageCount(), 2);
    const TfrPage *d = again.Page(0);
    EXPECT_EQ(d->PageType(), ptDialog);
    EXPECT_EQ(d->Caption(), QStringLiteral("Параметры <отчета>"));
    EXPECT_EQ(d->DialogWidth(), 300);
    // A label, an edit, a check box, a combo box and two buttons make six.
    ASSERT_EQ(d->ControlCount(), 6);
    // The control is named Period; the lookup ignores letter case.
    EXPECT_EQ(d->FindControl(QStringLiteral("period"))->Items(), QStringLiteral("Январь\nФевраль\nМарт"));
    EXPECT_EQ(d->FindControl(QStringLiteral("CancelButton"))->ModalResult(), mrCancel);
    EXPECT_EQ(again.Page(1)->PageType(), ptReport);
    // Saving the loaded report must give identical bytes, so a property that is written but not
    // read back shows up here even without a check of its own.
    EXPECT_EQ(Saved(again), bytes);
    // A copy is a copy of the controls too.
    std::unique_ptr<TfrPage> copy(d->Clone());
    EXPECT_EQ(copy->ControlCount(), 6);
    // Control 1 is the Customer edit, after the label at 0. The pointers must differ while the
    // texts agree.
    EXPECT_NE(copy->Control(1), d->Control(1));
    EXPECT_EQ(copy->Control(1)->Text(), QStringLiteral("Иванов"));
}

TEST(ReportDialogPage, ControlsOutOfPlaceAreRefused) {
    const char *bad[] = {
        // a dialog control inside a band
        R"(<QorvexReport version="1"><Page><Band type="MasterData"><Control kind="edit"/></Band></Page></QorvexReport>)",
        // a band on a dialog page
        R"(<QorvexReport version="1"><Page type="dialog"><Band type="MasterData"/></Page></QorvexReport>)",
        // an unknown control kind
        R"(<QorvexReport version="1"><Page type="dialog"><Control kind="slider"/></Page></QorvexReport>)",
    };
    for (const char *text : bad) {
        TfrReport r(nullptr);
        // The report has a page before loading, so the checks below can tell that a refused
        // template leaves the old content in place.
        r.AddPage();
        TBytesStream in{QByteArray(text)};
        EXPECT_THROW(r.LoadFromStream(&in), EfrError) << text;
        EXPECT_EQ(r.PageCount(), 1) << text;
        // The page count alone would not prove that, since each bad template also has one page;
        // two of them have a dialog page, which would show here.
        EXPECT_EQ(r.Page(0)->PageType(), ptReport);
    }
}

TEST(ReportDialogPage, TheWindowShowsTheControlsAndOkLeavesTheirValues) {
    TfrReport r(nullptr);
    AddDialog(r, true);
    // Filled by the action through references, which stay valid because the modal call returns
    // before these locals go.
    QString caption, label;
    WhenModal([&](TCustomForm *f) {
        caption = f->Caption();
        if (auto *l = dynamic_cast<TLabel *>(f->FindComponent(QStringLiteral("Label1"))))
            label = l->Caption();
        dynamic_cast<TEdit *>(f->FindComponent(QStringLiteral("Customer")))->SetText(QStringLiteral("Петров"));
        dynamic_cast<TCheckBox *>(f->FindComponent(QStringLiteral("OnlyPaid")))->SetChecked(true);
        // Indexes count from zero, so 2 selects Март, while the template started with Февраль at
        // 1.
        dynamic_cast<TComboBox *>(f->FindComponent(QStringLiteral("Period")))->SetItemIndex(2);
        // The click closes the dialog, so it has to come after the values are entered.
        dynamic_cast<TButton *>(f->FindComponent(QStringLiteral("OkButton")))->Click();
    });
    ASSERT_TRUE(frShowDialogPages(&r));
    EXPECT_EQ(caption, QStringLiteral("Параметры <отчета>"));
    EXPECT_EQ(label, QStringLiteral("Клиент:"));
    EXPECT_EQ(frVariables()->Variable(QStringLiteral("Customer")).AsString(), QStringLiteral("Петров"));
    EXPECT_TRUE(frVariables()->Variable(QStringLiteral("OnlyPaid")).AsBoolean());
    EXPECT_EQ(frVariables()->Variable(QStringLiteral("Period")).AsString(), QStringLiteral("Март"));
    // A label takes no input, so no variable is made for it.
    EXPECT_EQ(frVariables()->IndexOf(QStringLiteral("Label1")), -1);
    for (const char *n : {"Customer", "OnlyPaid", "Period"})
        frVariables()->Delete(frVariables()->IndexOf(QString::fromLatin1(n)));
}

TEST(ReportDialogPage, CancelEscapeAndClosingStopThePreparation) {
    const std::function<void(TCustomForm *)> ways[] = {
        [](TCustomForm *f) { dynamic_cast<TButton *>(f->FindComponent(QStringLiteral("CancelButton")))->Click(); },
        // Escape in the first edit, as the keyboard sends it: the cancel button takes it.
        [](TCustomForm *f) { f->ActiveControl()->Perform(CN_KEYDOWN, VK_ESCAPE, 0); },
        [](TCustomForm *f) { f->Close(); },
    };
    // Each way gets a fresh report, so an outcome cannot depend on the dialog closed before it.
    for (const auto &way : ways) {
        TfrReport r(nullptr);
        AddDialog(r, true);
        WhenModal(way);
        EXPECT_FALSE(frShowDialogPages(&r));
        EXPECT_EQ(frVariables()->IndexOf(QStringLiteral("Customer")), -1) << "nothing is stored on cancel";
    }
}

TEST(ReportDialogPage, APageWithoutButtonsGetsOkAndCancel) {
    TfrReport r(nullptr);
    TfrPage *d = AddDialog(r, false);
    // The form is built but never shown, so no action has to be scheduled; the test owns it and
    // frees it.
    std::unique_ptr<TForm> form(frMakeDialogForm(d));
    QStringList buttons;
    for (Integer i = 0; i < form->ComponentCount(); ++i)
        if (auto *b = dynamic_cast<TButton *>(form->Components(i)))
            buttons << QStringLiteral("%1=%2").arg(b->Caption()).arg(b->ModalResult());
    // The numbers are mrOk (1) and mrCancel (2), listed in the order the form holds its
    // components.
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("ОК=1"), QStringLiteral("Отмена=2")}));
    // The added buttons need room beyond the page's own height of 140.
    EXPECT_GT(form->ClientHeight(), d->DialogHeight());
}

} // namespace

namespace {

// The preparation itself asks first: Cancel makes PrepareReport false and leaves the last pages; OK prepares with
// the values entered, and the dialog page prints nothing.
TEST(ReportDialogPage, PrepareReportShowsTheDialogFirst) {
    TfrReport r(nullptr);
    AddDialog(r, true);
    auto *memo = new TfrMemoView;
    memo->SetText(QStringLiteral("Клиент: [Customer]"));
    // AddDialog made this a master data band without a dataset. As a report title it prints once,
    // which gives the single item expected below.
    r.Page(1)->Band(0)->SetBandType(btReportTitle);
    r.Page(1)->Band(0)->AddView(memo);

    WhenModal([](TCustomForm *f) {
        dynamic_cast<TEdit *>(f->FindComponent(QStringLiteral("Customer")))->SetText(QStringLiteral("Сидоров"));
        dynamic_cast<TButton *>(f->FindComponent(QStringLiteral("OkButton")))->Click();
    });
    ASSERT_TRUE(r.PrepareReport());
    ASSERT_EQ(r.PreparedPages()->PageCount(), 1);
    // One item in total: the memo. The controls of the dialog page add nothing to the prepared
    // pages.
    ASSERT_EQ(r.PreparedPages()->Page(0).Items.size(), 1u);
    EXPECT_EQ(r.PreparedPages()->Page(0).Items[0].Text, QStringLiteral("Клиент: Сидоров"));

    // The second run reuses the same report, so the page prepared by the first one is there to be
    // kept.
    WhenModal([](TCustomForm *f) { f->Close(); });
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_EQ(r.PreparedPages()->PageCount(), 1) << "a cancelled preparation keeps the pages made before";
    // The variables of the accepted run are still stored and would be visible to later tests.
    for (const char *n : {"Customer", "OnlyPaid", "Period"})
        frVariables()->Delete(frVariables()->IndexOf(QString::fromLatin1(n)));
}

} // namespace
