// Preparation over real data: an embedded Firebird database made here, report datasets over FIBPlus datasets,
// bands, groups and their sums, page numbers, stretching, pictures from blobs, composites, dialogs and errors.
#include "platform/db/DataLinks.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/report/ReportChart.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportPrepare.h"
#include "platform/report/ReportPrepared.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// AddRows picks from these in turn, so the number of names must match the modulus used there.
const char *const kCustomers[] = {"Иванов", "Петров", "Сидоров"};

// Builds a new database, one dataset over it and an empty report for each test. A band reaches the
// rows through the report dataset's name, frOrders, while expressions address fields through the
// underlying dataset's name, Orders; the two names are not interchangeable.
class ReportPrepareTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = new TpFIBDatabase(&owner);
        tr = new TpFIBTransaction(&owner);
        db->SetDBName(dir.filePath(QStringLiteral("r.fdb")));
        db->SetDefaultTransaction(tr);
        db->CreateDatabase();
        db->Execute(QStringLiteral("CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, CUSTOMER VARCHAR(30), "
                                   "AMOUNT NUMERIC(12,2), NOTE VARCHAR(2000), PHOTO BLOB SUB_TYPE 0)"));
        ds = new TpFIBDataSet(&owner);
        ds->SetName(QStringLiteral("Orders"));
        ds->SetDatabase(db);
        // The order by ID makes the rows arrive in the sequence AddRows wrote them, which keeps
        // each customer's rows together for the group tests.
        ds->SelectSQL()->SetText(QStringLiteral("SELECT ID, CUSTOMER, AMOUNT, NOTE, PHOTO FROM ORDERS ORDER BY ID"));
        frds = new TfrDBDataSet(&owner);
        frds->SetName(QStringLiteral("frOrders"));
        frds->SetDataSet(ds);
        report = new TfrReport(&owner);
        report->SetName(QStringLiteral("Report1"));
    }
    void TearDown() override {
        // The order matters: the dataset is closed and an open transaction rolled back first, so
        // that nothing still holds the database when it is dropped.
        ds->Close();
        if (tr->InTransaction())
            tr->Rollback();
        db->DropDatabase();
    }

    // Rows 1..N: customers in runs of `run`, amounts 10 * id.
    void AddRows(int n, int run = 1000000) {
        // Integer division forms the runs. With n = 7 and run = 3, ids 1 to 3 get the first name,
        // 4 to 6 the second and 7 the third; a fourth run would start again with the first. The
        // large default for run gives all rows one customer. NOTE and PHOTO stay NULL.
        for (int i = 1; i <= n; ++i)
            db->Execute(QStringLiteral("INSERT INTO ORDERS (ID, CUSTOMER, AMOUNT) VALUES (%1, '%2', %3)")
                            .arg(i)
                            .arg(QString::fromUtf8(kCustomers[((i - 1) / run) % 3]))
                            .arg(10 * i));
    }

    // A page of 100 x 100 mm with 10 mm margins: 378 px high, bands between 38 and 340.
    TfrPage *SmallPage() {
        // The available height of 302 px is what the page break figures in the tests rest on.
        // Tests that need everything on one page enlarge the paper afterwards.
        TfrPage *p = report->AddPage();
        p->SetPaperSize(100, 100);
        p->SetMargins(10, 10, 10, 10);
        return p;
    }

    // Adds a band to the page and names it. The new band is already counted when its top is set,
    // so bands get 50, 100, 150 and so on, and their design positions follow the order of the
    // calls. An empty dataset name suits bands that do not run over rows themselves.
    static TfrBand *Band(TfrPage *P, TfrBandType T, Integer Height, const QString &Name, const QString &DS = {}) {
        auto *b = P->AddBand(new TfrBand(T));
        b->SetName(Name);
        b->SetHeight(Height);
        b->SetTop(P->BandCount() * 50);
        b->SetDataSet(DS);
        return b;
    }

    // Top and Height are relative to the band. The width of 300 px just fits the 302 px between
    // the side margins of the small page.
    static TfrMemoView *Memo(TfrBand *B, const QString &Name, const QString &Text, Integer Top = 0,
                             Integer Height = 18) {
        auto *m = new TfrMemoView;
        m->SetName(Name);
        m->SetText(Text);
        m->SetBounds(0, Top, 300, Height);
        B->AddView(m);
        return m;
    }

    // Collects the printed copies of one view across all pages, in printing order. The pointers
    // lead into the prepared document, so they must be used before the report is prepared again.
    std::vector<const TfrPreparedItem *> Items(const QString &View) const {
        std::vector<const TfrPreparedItem *> out;
        TfrPreparedReport *doc = report->PreparedPages();
        for (Integer p = 0; p < doc->PageCount(); ++p)
            for (const TfrPreparedItem &it : doc->Page(p).Items)
                if (it.ViewName == View)
                    out.push_back(&it);
        return out;
    }
    QStringList Texts(const QString &View) const {
        QStringList out;
        for (const TfrPreparedItem *it : Items(View))
            out << it->Text;
        return out;
    }
    // Unlike Texts, takes every item of one page whatever its view, which shows the sequence in
    // which bands were printed. Page counts from 0.
    QStringList PageTexts(Integer Page) const {
        QStringList out;
        for (const TfrPreparedItem &it : report->PreparedPages()->Page(Page).Items)
            out << it.Text;
        return out;
    }

    // Owns the components created with its address. Members are destroyed in reverse order, so the
    // directory goes before the components do; dropping the database in TearDown happens while
    // both still exist.
    TComponent owner{nullptr};
    QTemporaryDir dir;
    TpFIBDatabase *db;
    TpFIBTransaction *tr;
    TpFIBDataSet *ds;
    TfrDBDataSet *frds;
    TfrReport *report;
};

} // namespace

TEST_F(ReportPrepareTest, PagesFollowRowCountAndBandHeightsWithFootersAtTheBottom) {
    AddRows(50);
    TfrPage *page = SmallPage();
    Memo(Band(page, btPageHeader, 40, "PageHeader1"), "Head", "Заказы");
    Memo(Band(page, btMasterData, 20, "MasterData1", "frOrders"), "Row", "[LINE#]: [Orders.\"ID\"]");
    Memo(Band(page, btPageFooter, 30, "PageFooter1"), "Foot", "Страница [PAGE#] из [TOTALPAGES]");
    ASSERT_TRUE(report->PrepareReport());
    TfrPreparedReport *doc = report->PreparedPages();
    // 302 px between the margins, 40 for the header, 30 for the footer: 11 rows of 20 px a page.
    ASSERT_EQ(doc->PageCount(), 5);
    EXPECT_EQ(doc->Page(0).WidthMM, 100);
    QStringList rows = Texts("Row");
    ASSERT_EQ(rows.size(), 50);
    // Line number and ID agree for all 50 rows, so LINE# runs on across page breaks instead of
    // starting again on each page.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(rows[i], QStringLiteral("%1: %1").arg(i + 1));
    EXPECT_EQ(Texts("Head").size(), 5);
    // The total is not known while the first pages are being printed, so the correct 5 on page 1
    // shows that the text is completed afterwards.
    EXPECT_EQ(Texts("Foot"), (QStringList{"Страница 1 из 5", "Страница 2 из 5", "Страница 3 из 5", "Страница 4 из 5",
                                          "Страница 5 из 5"}));
    // The footer is at the bottom even on the last, short page; rows start below the header.
    for (const TfrPreparedItem *f : Items("Foot"))
        EXPECT_EQ(f->Bounds.Top, frMMToPixels(90) - 30);
    const auto first = Items("Row");
    EXPECT_EQ(first[0]->Bounds.Top, frMMToPixels(10) + 40);
    EXPECT_EQ(first[0]->Bounds.Left, frMMToPixels(10));
    // The eleventh row starts at 38 + 40 + 200 = 278 and ends at 298. A twelfth would end at 318,
    // below the footer's top at 310, so it opens the next page.
    EXPECT_EQ(first[10]->Bounds.Top, frMMToPixels(10) + 40 + 200);
    EXPECT_EQ(first[11]->Bounds.Top, frMMToPixels(10) + 40);
    // The dataset the report opened is left as the report found it (open), the rows seen once.
    EXPECT_TRUE(ds->Active());
}

TEST_F(ReportPrepareTest, GroupsPrintHeadersFootersAndSumsOnTheirOwnRows) {
    AddRows(9, 3);
    TfrPage *page = SmallPage();
    // The larger paper holds the whole report on one page, which the check of PageTexts(0) at the
    // end depends on.
    page->SetPaperSize(210, 297);
    Memo(Band(page, btReportTitle, 20, "Title"), "TitleText", "Отчет");
    auto *gh = Band(page, btGroupHeader, 20, "GroupHeader1");
    gh->SetCondition(QStringLiteral("[Orders.\"CUSTOMER\"]"));
    Memo(gh, "GH", "Клиент [Orders.\"CUSTOMER\"]");
    Memo(Band(page, btMasterData, 20, "MasterData1", "frOrders"), "Row", "[Orders.\"AMOUNT\"]");
    auto *gf = Band(page, btGroupFooter, 20, "GroupFooter1");
    // The footer is printed once the data has moved to another customer or ended, yet must name
    // the customer of the group just closed. SUM and COUNT cover that group: 10 + 20 + 30 = 60
    // over 3 rows.
    Memo(gf, "GF", "Итого [Orders.\"CUSTOMER\"]: [SUM([Orders.\"AMOUNT\"])] ([COUNT()] строки)");
    auto *sum = Band(page, btReportSummary, 20, "Summary1");
    // The summary belongs to no data band, so the second argument states whose rows are added up.
    // The next memo omits it and still covers all nine rows.
    TfrMemoView *total = Memo(sum, "Total", "[SUM([Orders.\"AMOUNT\"], MasterData1)]");
    total->SetDisplayFormat(QStringLiteral("0.00"));
    Memo(sum, "Stats", "[MIN([Orders.\"AMOUNT\"])]-[MAX([Orders.\"AMOUNT\"])] ср. [AVG([Orders.\"AMOUNT\"])]", 20);
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(Texts("GH"), (QStringList{"Клиент Иванов", "Клиент Петров", "Клиент Сидоров"}));
    EXPECT_EQ(Texts("GF"), (QStringList{"Итого Иванов: 60 (3 строки)", "Итого Петров: 150 (3 строки)",
                                        "Итого Сидоров: 240 (3 строки)"}));
    // The display format turns 450 into two decimals with a decimal comma. The sums without a
    // format are shown as plain 60 or 150.
    EXPECT_EQ(Texts("Total"), QStringList{"450,00"});
    EXPECT_EQ(Texts("Stats"), QStringList{"10-90 ср. 50"});
    ASSERT_EQ(Items("Total").size(), 1u);
    EXPECT_DOUBLE_EQ(Items("Total")[0]->Value.AsDouble(), 450.0) << "a memo of one expression keeps its value";
    // Title first, then each group's header, rows and footer in order.
    const QStringList all = PageTexts(0);
    EXPECT_EQ(all.mid(0, 6), (QStringList{"Отчет", "Клиент Иванов", "10", "20", "30", "Итого Иванов: 60 (3 строки)"}));
}

TEST_F(ReportPrepareTest, StretchedMemoPushesWhatLiesBelowAndTheNextBands) {
    db->Execute(QStringLiteral("INSERT INTO ORDERS (ID, CUSTOMER, NOTE) VALUES (1, 'A', 'короткий')"));
    // Twenty repetitions of a 20-character phrase give 400 characters, too many for one line of a
    // 300 px memo.
    db->Execute(QStringLiteral("INSERT INTO ORDERS (ID, CUSTOMER, NOTE) VALUES (2, 'B', '%1')")
                    .arg(QStringLiteral("очень длинный текст ").repeated(20)));
    TfrPage *page = SmallPage();
    auto *data = Band(page, btMasterData, 40, "MasterData1", "frOrders");
    TfrMemoView *note = Memo(data, "Note", "[Orders.\"NOTE\"]", 0, 20);
    note->SetStretched(true);
    // Starts exactly where Note ends in the design, so any growth of Note has to move it. Without
    // the push the two would overlap.
    Memo(data, "Below", "[Orders.\"CUSTOMER\"]", 20, 20);
    ASSERT_TRUE(report->PrepareReport());
    const auto notes = Items("Note"), below = Items("Below");
    ASSERT_EQ(notes.size(), 2u);
    const Integer top = frMMToPixels(10);
    EXPECT_EQ(notes[0]->Bounds.Top, top);
    EXPECT_EQ(notes[0]->Bounds.Bottom, top + 20) << "a short text keeps the design height";
    EXPECT_EQ(below[0]->Bounds.Top, top + 20);
    // The second row starts after the first band; its long note grows and pushes the view below it.
    EXPECT_EQ(notes[1]->Bounds.Top, top + 40);
    const Integer grown = notes[1]->Bounds.Bottom - notes[1]->Bounds.Top;
    // The exact height depends on the font metrics of the machine, so the test asks just for more
    // than three times the design height of 20.
    EXPECT_GT(grown, 60);
    EXPECT_EQ(below[1]->Bounds.Top, notes[1]->Bounds.Bottom);
}

TEST_F(ReportPrepareTest, BlobPictureComesFromEachRow) {
    // The two images differ in format, size and colour, so a picture printed on the wrong row
    // would be noticed.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    QImage green(30, 30, QImage::Format_RGB32);
    green.fill(Qt::green);
    QByteArray jpeg;
    QBuffer jbuf(&jpeg);
    jbuf.open(QIODevice::WriteOnly);
    green.save(&jbuf, "JPEG");
    AddRows(3);
    ds->Open();
    ds->First();
    ds->Edit();
    static_cast<TBlobField *>(ds->FieldByName(QStringLiteral("PHOTO")))->SetAsBytes(png);
    ds->Post();
    // Two steps go from row 1 to row 3. Row 2 keeps its NULL blob and serves as the case without a
    // picture.
    ds->Next();
    ds->Next();
    ds->Edit();
    static_cast<TBlobField *>(ds->FieldByName(QStringLiteral("PHOTO")))->SetAsBytes(jpeg);
    ds->Post();
    // Commits the blobs before the report reads them. The dataset is then closed, so the
    // preparation has to open it and fetch the rows anew.
    tr->CommitRetaining();
    ds->Close();
    TfrPage *page = SmallPage();
    auto *data = Band(page, btMasterData, 40, "MasterData1", "frOrders");
    auto *pic = new TfrPictureView;
    pic->SetName(QStringLiteral("Photo"));
    pic->SetBounds(0, 0, 80, 40);
    pic->SetDataField(QStringLiteral("[Orders.\"PHOTO\"]"));
    data->AddView(pic);
    ASSERT_TRUE(report->PrepareReport());
    const auto pics = Items("Photo");
    ASSERT_EQ(pics.size(), 3u);
    ASSERT_FALSE(pics[0]->Picture.isNull());
    // The prepared item holds the image in its own size of 40 x 20, not scaled to the view's 80 x
    // 40.
    EXPECT_EQ(pics[0]->Picture.size(), QSize(40, 20));
    EXPECT_EQ(QColor(pics[0]->Picture.pixel(5, 5)), QColor(Qt::red));
    EXPECT_TRUE(pics[1]->Picture.isNull()) << "a NULL blob shows nothing";
    ASSERT_EQ(pics[2]->Picture.size(), QSize(30, 30)) << "a JPEG blob";
    // JPEG is lossy, so the colour is checked within a tolerance, whereas the PNG's red is
    // compared exactly.
    const QColor c(pics[2]->Picture.pixel(15, 15));
    EXPECT_TRUE(c.green() > 200 && c.red() < 60 && c.blue() < 60);
}

// Covers the lookup order for a name in brackets: a field or dictionary variable first, then the
// global variables, and finally the program's event. Shared exists in both variable lists to show
// that the dictionary wins.
TEST_F(ReportPrepareTest, NamesResolveInOrderAndTheProgramIsAskedLast) {
    AddRows(1);
    TfrPage *page = SmallPage();
    auto *data = Band(page, btMasterData, 20, "MasterData1", "frOrders");
    report->Dictionary()->Variables()->SetVariable(QStringLiteral("Double"), QStringLiteral("[Orders.\"AMOUNT\"] * 2"));
    // A dictionary variable holds an expression, so literal text needs its own quotes inside the
    // value. The global variables below are given bare text and come out as that text.
    report->Dictionary()->Variables()->SetVariable(QStringLiteral("Shared"), QStringLiteral("'словарь'"));
    frVariables()->SetVariable(QStringLiteral("Shared"), QStringLiteral("глобальная"));
    frVariables()->SetVariable(QStringLiteral("Global"), QStringLiteral("глобальная"));
    // A field name without a dataset is enough here, because the band's dataset supplies it.
    Memo(data, "Field", "[CUSTOMER]");
    Memo(data, "Dict", "[Double] [Shared]");
    Memo(data, "Glob", "[Global]");
    // IIF is built in, MyFunc goes to OnUserFunction, and the first name is left for OnGetValue.
    // MyFunc passes two arguments, so the third parameter arrives empty and prints as a dash.
    Memo(data, "Asked", "[Извне] [MyFunc(1, 'два')] [IIF([Orders.\"ID\"] = 1, 'да', 'нет')]");
    // COPY counts from 1: three characters from position 2 of the five letters are the second to
    // the fourth. FORMATFLOAT writes its decimal comma even though the format uses a point.
    Memo(data, "Ops", "[7 div 2] [7 mod 2] [COPY('абвгд', 2, 3)] [UPPERCASE('ж')] [FORMATFLOAT('0.0', 2)]");
    QStringList asked;
    report->OnGetValue = [&](const QString &Name, Variant &V) {
        asked << Name;
        if (Name == QStringLiteral("Извне"))
            V = QStringLiteral("событие");
    };
    report->OnUserFunction = [&](const QString &Name, Variant P1, Variant P2, Variant P3, Variant &V) {
        V = QStringLiteral("%1(%2,%3,%4)").arg(Name, VarToStr(P1), VarToStr(P2), P3.IsEmpty() ? "-" : "?");
    };
    ASSERT_TRUE(report->PrepareReport());
    // The global variables are shared by the whole process, so they are emptied here to keep them
    // from reaching other tests.
    frVariables()->Clear();
    EXPECT_EQ(Texts("Field"), QStringList{"Иванов"});
    EXPECT_EQ(Texts("Dict"), QStringList{"20 словарь"});
    EXPECT_EQ(Texts("Glob"), QStringList{"глобальная"});
    EXPECT_EQ(Texts("Asked"), QStringList{"событие MyFunc(1,два,-) да"});
    EXPECT_EQ(asked, QStringList{"Извне"}) << "only names nothing else knows reach the program";
    EXPECT_EQ(Texts("Ops"), QStringList{"3 1 бвг Ж 2,0"});

    Variant v;
    // Values can also be asked for outside a preparation. The result is the evaluated text,
    // without the quotes of the stored expression.
    report->GetVariableValue(QStringLiteral("Shared"), v);
    EXPECT_EQ(v.AsString(), QStringLiteral("словарь"));
}

// Expected is compared as a beginning, so a case can pin the complete message or just its start.
// For the dangling plus only the object's name is fixed, and an unclosed bracket is reported
// without naming the object. In the SUM case the message names the inner variable but quotes the
// whole expression.
TEST_F(ReportPrepareTest, ErrorsNameTheViewAndTheExpression) {
    AddRows(1);
    struct Case {
        const char *Text, *Expected;
    } cases[] = {
        {"Сумма: [Нет + 1]", "Ошибка в объекте Bad: неизвестная переменная \"Нет\"; выражение [Нет + 1]"},
        {"[Неведомая(1)]", "Ошибка в объекте Bad: неизвестная функция \"Неведомая\"; выражение [Неведомая(1)]"},
        {"[1 +]", "Ошибка в объекте Bad: "},
        {"[IIF(1, 2)]", "Ошибка в объекте Bad: Неверное число параметров функции IIF; выражение [IIF(1, 2)]"},
        {"открыта [скобка", "Не закрыта скобка"},
        {"[SUM([Нет] * 2)]", "Ошибка в объекте Bad: неизвестная переменная \"Нет\"; выражение [SUM([Нет] * 2)]"},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty report; otherwise the faulty memo of the previous one
        // would raise first.
        report->Clear();
        TfrPage *page = SmallPage();
        Memo(Band(page, btMasterData, 20, "MasterData1", "frOrders"), "Bad", QString::fromUtf8(c.Text));
        try {
            report->PrepareReport();
            ADD_FAILURE() << c.Text;
        } catch (EfrError &e) {
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.Expected))) << e.Message().toStdString();
        }
    }
    report->Clear();
    // An unknown dataset name on a band is an error too, rather than a band without rows.
    Band(SmallPage(), btMasterData, 20, "MasterData1", "НетТакого");
    EXPECT_THROW(report->PrepareReport(), EfrError);
}

TEST_F(ReportPrepareTest, UserDatasetRunsItsRangeAndEvents) {
    auto *user = new TfrUserDataset(&owner);
    user->SetName(QStringLiteral("Numbers"));
    // No database is involved: the range end alone makes the dataset yield four rows.
    user->SetRangeEndCount(4);
    int firsts = 0, nexts = 0;
    user->OnFirst = [&](TObject *) { ++firsts; };
    user->OnNext = [&](TObject *) { ++nexts; };
    TfrPage *page = SmallPage();
    Memo(Band(page, btMasterData, 20, "MasterData1", "Numbers"), "Row", "[LINE#]");
    report->OnGetValue = [](const QString &, Variant &) {};
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(Texts("Row"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(firsts, 1);
    // Next is called after each row, the last included, because that fourth step is what brings
    // the dataset to its end.
    EXPECT_EQ(nexts, 4);
    // OnCheckEOF decides instead when it is set.
    int seen = 0;
    // The counter answers false, false, true, so two rows are printed and the range of 4 no longer
    // counts. The figure relies on the end being checked once per row.
    user->OnCheckEOF = [&](TObject *, bool &Eof) { Eof = seen++ >= 2; };
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(Texts("Row").size(), 2);
}

// A composite joins the pages of several reports into one document. The second part shows that a
// refusal by the dialog hook makes PrepareReport return false without touching the pages prepared
// earlier.
TEST_F(ReportPrepareTest, CompositeTakesItsReportsOneAfterAnotherAndDialogCancelStops) {
    AddRows(3);
    Memo(Band(SmallPage(), btMasterData, 20, "MasterData1", "frOrders"), "Row", "[Orders.\"ID\"]");
    auto *second = new TfrReport(&owner);
    TfrPage *p2 = second->AddPage();
    p2->SetOrientation(poLandscape);
    auto *b = p2->AddBand(new TfrBand(btReportTitle));
    auto *m = new TfrMemoView;
    m->SetName(QStringLiteral("Second"));
    m->SetText(QStringLiteral("Второй [PAGE#]"));
    b->AddView(m);
    auto *composite = new TfrCompositeReport(&owner);
    composite->AddReport(report);
    composite->AddReport(second);
    ASSERT_TRUE(composite->PrepareReport());
    TfrPreparedReport *doc = composite->PreparedPages();
    ASSERT_EQ(doc->PageCount(), 2);
    EXPECT_EQ(doc->Page(0).Items.size(), 3u);
    // The second report keeps its own paper and orientation inside the joint document. Its text
    // says page 1 although it is the document's second page, so page numbers start anew with each
    // report.
    EXPECT_EQ(doc->Page(1).Orientation, poLandscape);
    EXPECT_EQ(doc->Page(1).WidthMM, 297);
    EXPECT_EQ(doc->Page(1).Items.at(0).Text, QStringLiteral("Второй 1"));

    // A static variable needs no capture, so the lambda stays without captures while still
    // counting its calls.
    static int dialogs = 0;
    frSetDialogPagesHook([](TfrReport *) {
        ++dialogs;
        return false;
    });
    EXPECT_FALSE(report->PrepareReport());
    // The hook applies beyond this report, so it is removed before later tests prepare theirs.
    frSetDialogPagesHook(nullptr);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(report->PreparedPages()->PageCount(), 1) << "a cancelled preparation keeps the pages before it";
}

namespace {
// Pixels that are neither white nor grey: the series' colours.
int Coloured(const QImage &Img) {
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x) {
            const QColor c(Img.pixel(x, y));
            // The spread between the strongest and weakest channel is 0 for white, black and grey
            // and 255 for pure red. The margin of 60 keeps faintly tinted edge pixels out of the
            // count.
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60)
                ++n;
        }
    return n;
}
} // namespace

TEST_F(ReportPrepareTest, ChartDrawsTheRowsOfItsDatasetAndKeepsItsSettingsInTheFile) {
    AddRows(6, 2);
    TfrPage *page = SmallPage();
    auto *summary = Band(page, btReportSummary, 200, "Summary1");
    auto *chart = new TfrChartView;
    chart->SetName(QStringLiteral("Chart1"));
    chart->SetBounds(0, 0, 300, 200);
    // The chart runs through its own dataset. There is no data band on the page, and the summary
    // would otherwise have no rows to draw.
    chart->SetDataSet(QStringLiteral("frOrders"));
    chart->SetValues(QStringLiteral("[Orders.\"AMOUNT\"]"));
    chart->SetLabels(QStringLiteral("[Orders.\"CUSTOMER\"]"));
    chart->SetChartTitle(QStringLiteral("Суммы"));
    summary->AddView(chart);
    auto *fixed = new TfrChartView;
    fixed->SetName(QStringLiteral("Chart2"));
    fixed->SetBounds(0, 0, 300, 200);
    fixed->SetChartType(ctPie);
    // Without a dataset the values and labels are lists separated by semicolons, paired by
    // position.
    fixed->SetValues(QStringLiteral("1; 2; 3"));
    fixed->SetLabels(QStringLiteral("'а'; 'б'; 'в'"));
    Band(page, btReportTitle, 200, "Title1")->AddView(fixed);
    // Has neither dataset nor values, and must still be prepared without an error.
    auto *empty = new TfrChartView;
    empty->SetName(QStringLiteral("Empty"));
    empty->SetBounds(0, 0, 300, 200);
    summary->AddView(empty);
    ASSERT_TRUE(report->PrepareReport());
    const auto drawn = Items("Chart1"), pie = Items("Chart2"), none = Items("Empty");
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_FALSE(drawn[0]->Picture.isNull());
    EXPECT_EQ(drawn[0]->Picture.size(), QSize(300, 200));
    // The pixel counts are coarse bounds, out of 60000 in the picture, that separate a drawn
    // series from an empty chart without fixing how it is drawn.
    EXPECT_GT(Coloured(drawn[0]->Picture), 2000) << "six bars";
    EXPECT_GT(Coloured(pie[0]->Picture), 5000) << "three slices";
    EXPECT_LT(Coloured(none[0]->Picture), 200) << "no points, no bars";

    TBytesStream saved;
    report->SaveToStream(&saved);
    TfrReport back(nullptr);
    // Saving leaves the position at the end, so the stream is rewound before it is read.
    saved.SetPosition(0);
    back.LoadFromStream(&saved);
    auto *c = dynamic_cast<TfrChartView *>(back.Page(0)->FindBand(QStringLiteral("Title1"))->View(0));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->ChartType(), ctPie);
    EXPECT_EQ(c->Labels(), QStringLiteral("'а'; 'б'; 'в'"));
    TBytesStream again;
    back.SaveToStream(&again);
    EXPECT_EQ(again.Bytes(), saved.Bytes());
}

TEST_F(ReportPrepareTest, DetailRowsFollowTheirMasterAndAReportQueryIsADataset) {
    db->Execute(
        QStringLiteral("CREATE TABLE LINES (ID INTEGER NOT NULL PRIMARY KEY, ORDER_ID INTEGER, ITEM VARCHAR(20), "
                       "QTY INTEGER)"));
    AddRows(3);
    // The columns are line ID, order ID and quantity. Order 1 has two lines, order 3 has one and
    // order 2 none, which is the case where the detail header and footer must not appear.
    const int lines[][3] = {{1, 1, 2}, {2, 1, 5}, {3, 3, 7}};
    for (const auto &l : lines)
        db->Execute(QStringLiteral("INSERT INTO LINES VALUES (%1, %2, 'товар %1', %3)").arg(l[0]).arg(l[1]).arg(l[2]));
    if (tr->InTransaction())
        tr->CommitRetaining();
    TDataSource src(&owner);
    src.SetDataSet(ds);
    auto *detail = new TpFIBDataSet(&owner);
    detail->SetName(QStringLiteral("Lines"));
    detail->SetDatabase(db);
    // The parameter has the name of the master's field and takes its value from the current order
    // through the data source, so the detail rows change whenever the master moves.
    detail->SelectSQL()->SetText(QStringLiteral("SELECT ITEM, QTY FROM LINES WHERE ORDER_ID = :ID ORDER BY ID"));
    detail->SetDataSource(&src);
    detail->SetDetailConditions({dcForceOpen});
    auto *frLines = new TfrDBDataSet(&owner);
    frLines->SetName(QStringLiteral("frLines"));
    frLines->SetDataSet(detail);

    TfrPage *page = SmallPage();
    page->SetPaperSize(210, 297);
    Memo(Band(page, btMasterData, 20, "MasterData1", "frOrders"), "Order", "Заказ [Orders.\"ID\"]");
    Memo(Band(page, btDetailHeader, 20, "DetailHeader1"), "DH", "Строки заказа [Orders.\"ID\"]");
    Memo(Band(page, btDetailData, 20, "DetailData1", "frLines"), "Line", "[LINE#]. [Lines.\"ITEM\"] x [QTY]");
    // The sum starts again for each order: 2 + 5 = 7 for the first and 7 for the third. If it
    // carried on, the last footer would show 14.
    Memo(Band(page, btDetailFooter, 20, "DetailFooter1"), "DF", "Штук: [SUM([Lines.\"QTY\"])]");
    ASSERT_TRUE(report->PrepareReport());
    // Order 2 has no lines: neither header nor footer.
    EXPECT_EQ(PageTexts(0), (QStringList{"Заказ 1", "Строки заказа 1", "1. товар 1 x 2", "2. товар 2 x 5", "Штук: 7",
                                         "Заказ 2", "Заказ 3", "Строки заказа 3", "1. товар 3 x 7", "Штук: 7"}));

    // The FIBPlus add-in: a query the report holds, found by its own name.
    report->Clear();
    // The report is the query's owner, which is how the report comes to hold it. A band can name
    // the query directly, without a TfrDBDataSet around it.
    auto *query = new TfrFIBQuery(report);
    query->SetName(QStringLiteral("qTotals"));
    query->SetDatabase(db);
    query->SQL()->SetText(QStringLiteral("SELECT CUSTOMER, SUM(AMOUNT) AS TOTAL FROM ORDERS GROUP BY CUSTOMER"));
    TfrPage *p2 = SmallPage();
    TfrMemoView *total =
        Memo(Band(p2, btMasterData, 20, "MasterData1", "qTotals"), "Total", "[qTotals.\"CUSTOMER\"]: [TOTAL]");
    total->SetDisplayFormat(QStringLiteral("0.00"));
    ASSERT_TRUE(report->PrepareReport());
    // AddRows(3) gave all rows the same customer, so grouping leaves a single row with 10 + 20 +
    // 30 = 60.
    EXPECT_EQ(Texts("Total"), QStringList{"Иванов: 60,00"});
    EXPECT_FALSE(query->Query()->Active()) << "the report's own query is closed after the report";

    // The template keeps the query with its database's name; loaded into another report on the same form, it finds
    // the database there.
    db->SetName(QStringLiteral("OrdersDB"));
    TBytesStream saved;
    report->SaveToStream(&saved);
    EXPECT_TRUE(saved.Bytes().contains("<Query name=\"qTotals\" database=\"OrdersDB\">SELECT CUSTOMER"));
    // The copy has the same owner as the database. That common owner is where the name stored in
    // the template is looked up.
    auto *copy = new TfrReport(&owner);
    saved.SetPosition(0);
    copy->LoadFromStream(&saved);
    ASSERT_EQ(frReportQueries(copy).size(), 1u);
    // Loading restores the name alone. The database itself is looked up during preparation, as the
    // check after PrepareReport shows.
    EXPECT_EQ(frReportQueries(copy)[0]->Database(), nullptr);
    // Removing the first query makes sure the copy works with the one it loaded, and sets up the
    // last check, where the old report's band names a dataset that is gone.
    delete query;
    ASSERT_TRUE(copy->PrepareReport());
    EXPECT_EQ(frReportQueries(copy)[0]->Database(), db);
    TBytesStream again;
    copy->SaveToStream(&again);
    EXPECT_EQ(again.Bytes(), saved.Bytes());
    // With the pointer cleared, the preparation has to look the database up again by name, and no
    // component has this one.
    frReportQueries(copy)[0]->SetDatabaseName(QStringLiteral("Нет"));
    frReportQueries(copy)[0]->SetDatabase(nullptr);
    EXPECT_THROW(copy->PrepareReport(), EfrError);
    copy->Clear();
    EXPECT_TRUE(frReportQueries(copy).empty());
    EXPECT_THROW(report->PrepareReport(), EfrError) << "a freed query is no dataset any more";
}

// Checks that page events enclose the bands printed on the page and document events enclose the
// pages. Row bands are counted instead of logged, which keeps the expected list short.
TEST_F(ReportPrepareTest, DocumentPageAndBandEventsComeInOrder) {
    AddRows(25);
    TfrPage *page = SmallPage();
    Memo(Band(page, btPageHeader, 40, "PageHeader1"), "Head", "Заказы");
    Memo(Band(page, btMasterData, 20, "MasterData1", "frOrders"), "Row", "[Orders.\"ID\"]");
    QStringList log;
    report->OnBeginDoc = [&](TObject *) { log << "doc"; };
    report->OnEndDoc = [&](TObject *) { log << "/doc"; };
    // The events count pages from 0, while PAGE# in a memo starts at 1.
    report->OnBeginPage = [&](Integer No) { log << QStringLiteral("page%1").arg(No); };
    report->OnEndPage = [&](Integer No) { log << QStringLiteral("/page%1").arg(No); };
    int rowsBegun = 0, rowsEnded = 0;
    report->OnBeginBand = [&](TfrBand *B) {
        if (B->BandType() == btMasterData)
            ++rowsBegun;
        else
            log << B->Name();
    };
    report->OnEndBand = [&](TfrBand *B) { rowsEnded += B->BandType() == btMasterData; };
    ASSERT_TRUE(report->PrepareReport());
    // 302 px a page, 40 of header: 13 rows on a page, so 25 rows make two pages.
    EXPECT_EQ(log, (QStringList{"doc", "page0", "PageHeader1", "/page0", "page1", "PageHeader1", "/page1", "/doc"}));
    // The fourteenth row does not fit on the first page. Its begin event must not fire once where
    // it failed to fit and again where it is printed.
    EXPECT_EQ(rowsBegun, 25) << "a row moved to the next page is begun once";
    EXPECT_EQ(rowsEnded, 25);
}

TEST_F(ReportPrepareTest, DictionaryVariablesWithSumsNeitherRecurseNorCorruptTheSums) {
    AddRows(4);
    TfrPage *page = SmallPage();
    TfrBand *data = Band(page, btMasterData, 20, "MasterData1", "frOrders");
    // A sum over a variable that is itself first compiled while the sums are being added up.
    report->Dictionary()->Variables()->SetVariable(QStringLiteral("Running"),
                                                   QStringLiteral("SUM([Orders.\"AMOUNT\"]) + [Orders.\"AMOUNT\"]"));
    Memo(data, "Row", "[Orders.\"AMOUNT\"]");
    Memo(Band(page, btReportSummary, 20, "Summary1"), "Total", "[SUM([Running])]");
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(Texts("Row"), (QStringList{"10", "20", "30", "40"}));
    // Just the presence of the summary line is checked; the point is that the preparation ends and
    // the plain rows above stay right.
    EXPECT_EQ(Texts("Total").size(), 1);

    // A sum over a variable that uses the sum is a running value, compiled once; a variable that names itself
    // outright is refused instead of followed for ever.
    report->Dictionary()->Variables()->SetVariable(QStringLiteral("A"), QStringLiteral("SUM([B])"));
    // A and B refer to each other, but through a sum, which has a value at any moment. A row
    // prints the sum before adding its own share: 0 is printed and 0 + 1 added, then 1 is printed
    // and 2 added, then 3 and 4, and the last row prints 7.
    report->Dictionary()->Variables()->SetVariable(QStringLiteral("B"), QStringLiteral("[A] + 1"));
    TfrMemoView *loop = Memo(data, "Loop", "[A]");
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(Texts("Loop"), (QStringList{"0", "1", "3", "7"}));
    // Here no sum breaks the circle, so neither variable can be worked out without the other and
    // the report has to raise an error.
    report->Dictionary()->Variables()->SetVariable(QStringLiteral("C"), QStringLiteral("[D] * 2"));
    report->Dictionary()->Variables()->SetVariable(QStringLiteral("D"), QStringLiteral("[C] + 1"));
    loop->SetText(QStringLiteral("[C]"));
    try {
        report->PrepareReport();
        ADD_FAILURE() << "prepared";
    } catch (EfrError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ссылается на себя"))) << e.Message().toStdString();
    }
}

// A sum inside a dictionary variable belongs to no view; when its argument cannot be worked out, preparing still
// ends with the report's error rather than letting another layer's error escape.
TEST_F(ReportPrepareTest, ASumOverABrokenVariableEndsWithTheReportsError) {
    AddRows(2);
    TfrPage *page = SmallPage();
    TfrBand *data = Band(page, btMasterData, 20, "MasterData1", "frOrders");
    report->Dictionary()->Variables()->SetVariable(QStringLiteral("A"), QStringLiteral("SUM([B])"));
    // The expression is malformed, so it fails while the sum over it is being built or added up,
    // not when the memo's own text is read.
    report->Dictionary()->Variables()->SetVariable(QStringLiteral("B"), QStringLiteral("0A] + 1"));
    Memo(data, "Row", "[A]");
    EXPECT_THROW(report->PrepareReport(), EfrError);
}

// Groups are found from values the program supplies, and the footer is printed after the data has
// already moved on. The expected footers therefore require the report to keep the values of the
// group's last row itself.
TEST_F(ReportPrepareTest, GroupFootersOfAUserDatasetShowTheGroupsLastRow) {
    // The program keeps the row itself; without OnPrior the data cannot step back onto a group's last row.
    auto *user = new TfrUserDataset(&owner);
    user->SetName(QStringLiteral("Numbers"));
    user->SetRangeEndCount(7);
    int row = 0;
    user->OnFirst = [&](TObject *) { row = 1; };
    user->OnNext = [&](TObject *) { ++row; };
    report->OnGetValue = [&](const QString &Name, Variant &V) {
        // Rows 1 to 3 give group 0, rows 4 to 6 group 1 and row 7 group 2. After the seventh step
        // the row is 8 and VAL would answer 80, a number no footer may show.
        if (Name == "GRP")
            V = Variant(Integer((row - 1) / 3));
        else if (Name == "VAL")
            V = Variant(Integer(row * 10));
    };
    TfrPage *page = SmallPage();
    page->SetPaperSize(210, 297);
    auto *outer = Band(page, btGroupHeader, 20, "Outer");
    outer->SetCondition(QStringLiteral("[GRP]"));
    auto *inner = Band(page, btGroupHeader, 20, "Inner");
    // The quotient is 0.5, 1, 1.5 and so on, different for each row, so every row forms an inner
    // group and is followed by an inner footer.
    inner->SetCondition(QStringLiteral("[VAL] / 20"));
    Memo(Band(page, btMasterData, 20, "MasterData1", "Numbers"), "Row", "[VAL]");
    Memo(Band(page, btGroupFooter, 20, "InnerFooter"), "IF", "[VAL]");
    // Footers are added in the reverse order of the headers, the inner one first. The outer sum
    // must go on across the inner groups, giving 60 for the first three rows.
    Memo(Band(page, btGroupFooter, 20, "OuterFooter"), "OF", "[GRP] [VAL] [SUM([VAL])] [COUNT()]");
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(Texts("Row"), (QStringList{"10", "20", "30", "40", "50", "60", "70"}));
    // Each footer shows the last row of its own group, the one after the data's end included; sums stay whole.
    EXPECT_EQ(Texts("OF"), (QStringList{"0 30 60 3", "1 60 150 3", "2 70 70 1"}));
    const QStringList all = PageTexts(0);
    // The group headers carry no memo, so the page shows each row followed by its inner footer
    // with the same value.
    EXPECT_EQ(all.mid(0, 6), (QStringList{"10", "10", "20", "20", "30", "30"}))
        << all.join(u'|').toStdString();
}

// A header is printed before the rows it sums have been read, so its sum has to be filled in once
// the block is complete, while the customer's name stays that of the first row.
TEST_F(ReportPrepareTest, SumsInHeadersCountTheBlockBelowThem) {
    AddRows(7, 3);
    TfrPage *page = SmallPage();
    page->SetPaperSize(210, 297);
    Memo(Band(page, btMasterHeader, 20, "MasterHeader1"), "MH", "Всего [SUM([Orders.\"AMOUNT\"])]");
    auto *gh = Band(page, btGroupHeader, 20, "GroupHeader1");
    gh->SetCondition(QStringLiteral("[Orders.\"CUSTOMER\"]"));
    Memo(gh, "GH", "[Orders.\"CUSTOMER\"]: [SUM([Orders.\"AMOUNT\"])] ([COUNT()])");
    // A memo made of one expression is tested separately, because its display format and its
    // numeric value must also be right when the sum arrives late.
    TfrMemoView *single = Memo(gh, "GHSum", "[SUM([Orders.\"AMOUNT\"])]", 20);
    single->SetDisplayFormat(QStringLiteral("0.00"));
    Memo(Band(page, btMasterData, 20, "MasterData1", "frOrders"), "Row", "[Orders.\"AMOUNT\"]");
    Memo(Band(page, btGroupFooter, 20, "GroupFooter1"), "GF", "[SUM([Orders.\"AMOUNT\"])]");
    ASSERT_TRUE(report->PrepareReport());
    // Each header shows its own block, the last and a short one included; the fields keep the header's row.
    EXPECT_EQ(Texts("MH"), QStringList{"Всего 280"});
    EXPECT_EQ(Texts("GH"), (QStringList{"Иванов: 60 (3)", "Петров: 150 (3)", "Сидоров: 70 (1)"}));
    EXPECT_EQ(Texts("GHSum"), (QStringList{"60,00", "150,00", "70,00"}));
    EXPECT_DOUBLE_EQ(Items("GHSum")[1]->Value.AsDouble(), 150.0);
    EXPECT_EQ(Texts("GF"), (QStringList{"60", "150", "70"}));
}

// A memo that also shows [TOTALPAGES] is filled in after the last page, but only that piece: the row's fields, the
// page number and a header's sum keep what they were where the memo was printed.
TEST_F(ReportPrepareTest, TotalPagesLeavesTheOtherPiecesOfItsMemoAsPrinted) {
    // Ids 1 to 15 add up to 1200 and ids 16 to 30 to 3450. A page has room for 15 bands of 20 px,
    // so the first header and its 15 rows do not fit on one page, and the header's sum is
    // completed after a page break.
    AddRows(30, 15);
    TfrPage *page = SmallPage();
    auto *gh = Band(page, btGroupHeader, 20, "GroupHeader1");
    gh->SetCondition(QStringLiteral("[Orders.\"CUSTOMER\"]"));
    Memo(gh, "GH", "[Orders.\"CUSTOMER\"]: [SUM([Orders.\"AMOUNT\"])], [PAGE#]/[TOTALPAGES]");
    Memo(Band(page, btMasterData, 20, "MasterData1", "frOrders"), "Row", "[Orders.\"ID\"] [PAGE#]/[TOTALPAGES]");
    ASSERT_TRUE(report->PrepareReport());
    // The page count is read from the document and used in the expected texts, so the test does
    // not depend on exactly where the pages break.
    const Integer pages = report->PreparedPages()->PageCount();
    ASSERT_GE(pages, 2);
    const QStringList heads = Texts("GH");
    ASSERT_EQ(heads.size(), 2);
    EXPECT_TRUE(heads[0].startsWith(QStringLiteral("Иванов: 1200, 1/%1").arg(pages))) << heads[0].toStdString();
    // The page number of the second header is left open; its sum and the total after the slash are
    // what matter.
    EXPECT_TRUE(heads[1].startsWith(QStringLiteral("Петров: 3450, "))) << heads[1].toStdString();
    EXPECT_TRUE(heads[1].endsWith(QStringLiteral("/%1").arg(pages)));
    const QStringList rows = Texts("Row");
    ASSERT_EQ(rows.size(), 30);
    EXPECT_EQ(rows[0], QStringLiteral("1 1/%1").arg(pages));
    EXPECT_TRUE(rows[29].startsWith(QStringLiteral("30 "))) << rows[29].toStdString();
}
