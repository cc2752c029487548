// Outputs of prepared pages: HTML, RTF, XLSX and PDF files read back, and the temporary file every one of them is
// written to first.
#include "platform/report/ReportData.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPrepared.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/Printers.h"
#include "platform/vcl/RtfText.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>
#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>
#include <zip.h>

namespace {

// A report of N rows: a header, "Строка i" with its amount i * 1.5, a total, a character outside code page 1251.
class ReportExportTest : public ::testing::Test {
protected:
    // Builds and prepares the report that the export tests share. Its expected contents follow
    // from the template: 60 rows numbered 1 to 60, amounts of 1.5 times the row number, and a
    // total of 1.5 * 1830 = 2745. A failed ASSERT in here keeps the test body from running on an
    // unprepared report.
    void SetUp() override {
        rows = new TfrUserDataset(&owner);
        rows->SetName(QStringLiteral("Rows"));
        rows->SetRangeEndCount(60);
        report = new TfrReport(&owner);
        report->SetTitle(QStringLiteral("Продажи <тест> & Ω"));
        TfrPage *page = report->AddPage();
        // A small page of 100 by 100 mm spreads the 60 rows over at least four pages; the PDF test
        // prints pages 2 and 4 by number.
        page->SetPaperSize(100, 100);
        // Only the data band passes a dataset name; the others keep the empty default and are not
        // repeated per row.
        auto band = [&](TfrBandType t, const QString &name, const QString &ds = {}) {
            auto *b = page->AddBand(new TfrBand(t));
            b->SetName(name);
            b->SetDataSet(ds);
            b->SetHeight(20);
            return b;
        };
        // The text holds a tag, a ready-made entity, quotes and characters outside code page 1251,
        // so each format has to escape it in its own way and show it literally.
        memo(band(btPageHeader, "Head"), "Head", "Заголовок <b>&amp; \"кавычки\" Ω中", 0, 300);
        TfrBand *data = band(btMasterData, "Data", "Rows");
        // The left edges and widths matter to the XLSX test: the cells end at 150, 250 and 300,
        // and these edges become the columns of the sheet.
        memo(data, "Name", "Строка [LINE#]", 0, 150);
        memo(data, "Amount", "[LINE# * 1.5]", 150, 100)->SetAlignment(taRightJustify);
        TfrBand *summary = band(btReportSummary, "Sum");
        memo(summary, "Total", "[SUM([LINE#] * 1.5)]", 0, 250);
        // The date stands alone in its memo, which is what lets the XLSX export write it as a
        // number instead of a text.
        memo(summary, "Today", "[DATE]", 250, 50);
        memo(band(btPageFooter, "Foot"), "Foot", "[PAGE#] из [TOTALPAGES]", 0, 300);
        ASSERT_TRUE(report->PrepareReport());
        ASSERT_GT(report->PreparedPages()->PageCount(), 3);
    }
    // Adds a memo with all four frame lines, as high as the band. The returned pointer lets the
    // caller change it after it was added.
    static TfrMemoView *memo(TfrBand *B, const QString &Name, const QString &Text, Integer Left, Integer Width) {
        auto *m = new TfrMemoView;
        m->SetName(Name);
        m->SetText(Text);
        m->SetBounds(Left, 0, Width, 20);
        m->SetFrame(TfrFrameSides{frLeft, frTop, frRight, frBottom});
        B->AddView(m);
        return m;
    }
    QString path(const QString &Name) const { return dir.filePath(Name); }
    // A file that cannot be opened reads as empty, so a missing export fails the content checks
    // that follow.
    QByteArray read(const QString &Name) const {
        QFile f(path(Name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Row texts "Строка 1" ... in the order a text shows them.
    static QStringList RowsIn(const QString &Text) {
        // Collects each number found after the word, in order and with repetitions. Comparing with
        // OneToSixty therefore catches lost, doubled and swapped rows alike.
        QStringList out;
        static const QRegularExpression re(QStringLiteral("Строка (\\d+)"));
        for (auto it = re.globalMatch(Text); it.hasNext();)
            out << it.next().captured(1);
        return out;
    }
    static QStringList OneToSixty() {
        QStringList l;
        for (int i = 1; i <= 60; ++i)
            l << QString::number(i);
        return l;
    }
    // The temporary files have names that begin with a dot, so QDir::Hidden is needed to list
    // them. An empty list means that none was left in the test's directory; folders below it are
    // not searched.
    QStringList leftovers() const {
        return QDir(dir.path()).entryList(QStringList{".*.tmp"}, QDir::Files | QDir::Hidden);
    }

    TComponent owner{nullptr};
    QTemporaryDir dir;
    TfrUserDataset *rows;
    TfrReport *report;
};

// Reads one file out of a ZIP archive, which is what an XLSX file is. An archive that does not
// open or an entry that is missing gives an empty array.
QByteArray ZipEntry(const QString &File, const char *Entry) {
    int err = 0;
    zip_t *z = zip_open(File.toUtf8().constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(z, Entry, 0, &st) == 0) {
        zip_file_t *f = zip_fopen(z, Entry, 0);
        // The uncompressed size from zip_stat sizes the buffer, so one read takes the whole entry.
        out.resize(qsizetype(st.size));
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
    }
    zip_close(z);
    return out;
}

} // namespace

TEST_F(ReportExportTest, FiltersRegisterWhileTheyLive) {
    // Other filters may already be registered, so the checks count from the number found at the
    // start.
    const size_t before = TfrExportFilter::Filters().size();
    {
        // The filters are locals of the inner block: the constructors add them to the list in this
        // order, and leaving the block removes them.
        TfrHTML2Export html(nullptr);
        TfrRtfAdvExport rtf(nullptr);
        ASSERT_EQ(TfrExportFilter::Filters().size(), before + 2);
        EXPECT_EQ(TfrExportFilter::Filters()[before], &html);
        EXPECT_EQ(TfrExportFilter::Filters()[before + 1]->Extension(), QStringLiteral("rtf"));
    }
    EXPECT_EQ(TfrExportFilter::Filters().size(), before);
}

TEST_F(ReportExportTest, HtmlHasEveryRowInOrderAndLosesNoCharacter) {
    TfrHTML2Export html(&owner);
    report->ExportTo(&html, path("r.html"));
    const QString text = QString::fromUtf8(read("r.html"));
    EXPECT_EQ(RowsIn(text), OneToSixty());
    // The template text already contains &amp;, so its ampersand is escaped once more and appears
    // as &amp;amp;.
    EXPECT_TRUE(text.contains(QStringLiteral("Заголовок &lt;b&gt;&amp;amp; &quot;кавычки&quot; Ω中")));
    EXPECT_TRUE(text.contains(QStringLiteral("<title>Продажи &lt;тест&gt; &amp; Ω</title>")));
    EXPECT_EQ(text.count(QStringLiteral("class=\"page\"")), report->PreparedPages()->PageCount());
    // The brackets around the text make sure that the footer cell holds nothing else.
    EXPECT_TRUE(text.contains(QStringLiteral(">1 из %1<").arg(report->PreparedPages()->PageCount())));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ReportExportTest, HtmlWritesPicturesBesideIt) {
    TfrPreparedReport &doc = *report->PreparedPages();
    TfrPreparedItem pic;
    // The picture goes straight into the prepared page, so the export is tested without a picture
    // view in the template.
    pic.Kind = TfrItemKind::Picture;
    pic.Bounds = TRect{0, 0, 40, 40};
    pic.Picture = QImage(8, 8, QImage::Format_RGB32);
    pic.Picture.fill(Qt::blue);
    doc.Page(0).Items.push_back(pic);
    TfrHTML2Export html(&owner);
    report->ExportTo(&html, path("p.html"));
    // The link is relative and the folder takes its name from the HTML file, so p.html and p_files
    // can be moved together.
    EXPECT_TRUE(QString::fromUtf8(read("p.html")).contains(QStringLiteral("src=\"p_files/1.png\"")));
    QImage back(path("p_files/1.png"));
    ASSERT_FALSE(back.isNull());
    // PNG keeps colours exactly, so the pixel can be compared without a tolerance.
    EXPECT_EQ(QColor(back.pixel(2, 2)), QColor(Qt::blue));
}

TEST_F(ReportExportTest, RtfReadsBackWithTheRowsAndEscapesBeyondTheCodePage) {
    TfrRtfAdvExport rtf(&owner);
    report->ExportTo(&rtf, path("r.rtf"));
    const QByteArray bytes = read("r.rtf");
    EXPECT_TRUE(bytes.startsWith("{\\rtf1"));
    EXPECT_TRUE(bytes.contains("\\fcharset204"));
    // RTF writes such a character as its decimal code followed by a substitute for readers without
    // Unicode: Ω is U+03A9, which is 937, and 中 is U+4E2D, which is 20013.
    EXPECT_TRUE(bytes.contains("\\u937?")) << "Ω is not in code page 1251";
    EXPECT_TRUE(bytes.contains("\\u20013?")) << "nor is 中";
    for (char c : bytes)
        ASSERT_LT(uchar(c), 0x80) << "RTF stays 7-bit";
    QTextDocument doc;
    // Reading the file back shows that the escapes decode to the original text, which the byte
    // checks above cannot show.
    ASSERT_TRUE(Rtf::ReadRtf(bytes, &doc));
    const QString text = doc.toPlainText();
    EXPECT_EQ(RowsIn(text), OneToSixty());
    EXPECT_TRUE(text.contains(QStringLiteral("Заголовок <b>&amp; \"кавычки\" Ω中")));
}

TEST_F(ReportExportTest, XlsxTypesNumbersKeepsTextsAndMergesSpans) {
    TfrOLEExcelExport xlsx(&owner);
    report->ExportTo(&xlsx, path("r.xlsx"));
    const QString sheet = QString::fromUtf8(ZipEntry(path("r.xlsx"), "xl/worksheets/sheet1.xml"));
    const QString strings = QString::fromUtf8(ZipEntry(path("r.xlsx"), "xl/sharedStrings.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    // Texts are stored apart from the sheet, in the shared strings; the row names have to appear
    // there in row order.
    EXPECT_EQ(RowsIn(strings), OneToSixty());
    EXPECT_TRUE(strings.contains(QStringLiteral("Ω中")));
    // The amounts are numbers (no t="s"), 1.5 to 90; the total 2745.
    for (const char *v : {"<v>1.5</v>", "<v>90</v>", "<v>2745</v>"})
        EXPECT_TRUE(sheet.contains(QLatin1String(v))) << v;
    // Matches a cell that has at most a style between its address and its value. A text cell also
    // carries t="s" and does not match.
    static const QRegularExpression numberCell(QStringLiteral("<c r=\"[A-Z]+\\d+\"( s=\"\\d+\")?><v>"));
    // The 60 amounts and the total make 61; the date is a numeric cell too, hence at least.
    EXPECT_GE(sheet.count(numberCell), 61);
    // A date alone in its memo is a number with a date format.
    const QString styles = QString::fromUtf8(ZipEntry(path("r.xlsx"), "xl/styles.xml"));
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"dd.mm.yyyy\"")));
    // The sheet stores a date as a count of days, and for present dates that count equals the
    // whole part of a TDateTime.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>%1</v>").arg(qint64(Date()))));
    // The header spans the columns the rows' two cells make; the total spans two of them too.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCells"))) << sheet.left(400).toStdString();
    // Column A is the left margin; B and C the rows' two cells, D the rest of the header's width.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell ref=\"B2:D2\"/>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"B3\" s=\"")));
}

TEST_F(ReportExportTest, PdfHasThePagesAndTheirTexts) {
    TPrinter *printer = Printer();
    // The PDF target is the last entry in the printer list, after any real printers; the next line
    // confirms it.
    printer->SetPrinterIndex(printer->Printers()->Count() - 1);
    ASSERT_TRUE(printer->PdfTarget());
    printer->SetFileName(path("r.pdf"));
    report->PrintPreparedReport();
    std::unique_ptr<poppler::document> pdf(poppler::document::load_from_file(path("r.pdf").toStdString()));
    ASSERT_TRUE(pdf);
    const Integer pages = report->PreparedPages()->PageCount();
    ASSERT_EQ(pdf->pages(), pages);
    QString all;
    for (int i = 0; i < pdf->pages(); ++i) {
        std::unique_ptr<poppler::page> pg(pdf->create_page(i));
        const auto bytes = pg->text().to_utf8();
        const QString t = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        EXPECT_TRUE(t.contains(QStringLiteral("%1 из %2").arg(i + 1).arg(pages))) << t.toStdString();
        all += t;
        // 100 mm square pages.
        EXPECT_NEAR(pg->page_rect().width(), 283.46, 1.0);
    }
    EXPECT_EQ(RowsIn(all), OneToSixty());
    EXPECT_TRUE(all.contains(QStringLiteral("Заголовок")));

    // Pages picked by number, twice; the printer's own copies are left to it and come back afterwards.
    printer->SetFileName(path("two.pdf"));
    printer->SetCopies(3);
    // The list picks pages 2 and 4, a range of one page being allowed, and two copies make the 4
    // pages expected. Had the printer's own 3 copies been applied as well, there would be 12.
    report->PrintPreparedReport(QStringLiteral("2,4-4"), 2);
    std::unique_ptr<poppler::document> two(poppler::document::load_from_file(path("two.pdf").toStdString()));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->pages(), 4);
    EXPECT_EQ(printer->Copies(), 3);
    // Printer() is shared by the whole program, so the copy count is put back for later users.
    printer->SetCopies(1);
    // A range that runs backwards is refused rather than printed as nothing.
    EXPECT_THROW(report->PrintPreparedReport(QStringLiteral("3-1")), EfrError);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ReportExportTest, FailedOutputsKeepThePreviousFile) {
    // An export that fails half-way.
    class Failing : public TfrHTML2Export {
    public:
        using TfrHTML2Export::TfrHTML2Export;
        // Lets the real export write the complete document before it throws, so the error comes
        // when there is output to clean up and the old file could already have been replaced.
        void WriteDocument(const TfrPreparedReport &Doc, const QString &Path, const QString &Target) override {
            TfrHTML2Export::WriteDocument(Doc, Path, Target);
            throw EfrError(QStringLiteral("сбой"));
        }
    } failing(&owner);
    QFile old(path("keep.html"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();
    EXPECT_THROW(report->ExportTo(&failing, path("keep.html")), EfrError);
    EXPECT_EQ(read("keep.html"), QByteArray("previous"));
    EXPECT_TRUE(leftovers().isEmpty());

    // A print to PDF that is aborted leaves the previous PDF.
    QFile oldPdf(path("keep.pdf"));
    ASSERT_TRUE(oldPdf.open(QIODevice::WriteOnly));
    oldPdf.write("%PDF previous");
    oldPdf.close();
    // A printer of its own keeps the aborted state away from the shared one.
    TPrinter printer;
    printer.SetPrinterIndex(printer.Printers()->Count() - 1);
    printer.SetFileName(path("keep.pdf"));
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    // A second BeginDoc is refused while a document is open; the first one stays open and is drawn
    // on below.
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
    printer.Canvas()->TextOut(10, 10, QStringLiteral("частично"));
    printer.Abort();
    EXPECT_TRUE(printer.Aborted());
    EXPECT_EQ(read("keep.pdf"), QByteArray("%PDF previous"));
    // After Abort no document is open, so there is nothing to end or to add a page to.
    EXPECT_THROW(printer.EndDoc(), EPrinter);
    EXPECT_THROW(printer.NewPage(), EPrinter);
    EXPECT_TRUE(leftovers().isEmpty());

    // No file named for the PDF target: refused before anything is written.
    TPrinter unnamed;
    unnamed.SetPrinterIndex(unnamed.Printers()->Count() - 1);
    EXPECT_THROW(unnamed.BeginDoc(), EPrinter);
    EXPECT_FALSE(unnamed.Printing());
    // A missing folder: the export fails and says so.
    TfrRtfAdvExport rtf(&owner);
    EXPECT_THROW(report->ExportTo(&rtf, path("no/such/dir/r.rtf")), EfrError);
}

TEST(Printer, TakesThePrintDialogsChoiceFromItsQtPrinter) {
    TPrinter printer;
    ASSERT_GE(printer.Printers()->Count(), 1);
    EXPECT_EQ(printer.Printers()->Strings(printer.Printers()->Count() - 1), TPrinter::PdfPrinterName());
    // The count is one past the last valid index.
    EXPECT_THROW(printer.SetPrinterIndex(printer.Printers()->Count()), EPrinter);
    QPrinter &q = printer.QtPrinter();
    q.setOutputFileName(QStringLiteral("/tmp/выбранный.pdf"));
    q.setCopyCount(3);
    q.setPageOrientation(QPageLayout::Landscape);
    q.setPageSize(QPageSize(QPageSize::A5));
    // The changes above were made on the Qt printer behind the object's back; this call copies
    // them into the object's own settings.
    printer.ReadFromQtPrinter();
    EXPECT_TRUE(printer.PdfTarget());
    EXPECT_EQ(printer.FileName(), QStringLiteral("/tmp/выбранный.pdf"));
    EXPECT_EQ(printer.Copies(), 3);
    EXPECT_EQ(printer.Orientation(), poLandscape);
    // The paper keeps its upright A5 size of 148 by 210 although the orientation is landscape; the
    // two are held separately.
    EXPECT_NEAR(printer.PaperWidthMM(), 148, 1);
    EXPECT_NEAR(printer.PaperHeightMM(), 210, 1);
    // The page in device pixels follows paper and orientation.
    printer.SetPaperSize(100, 200);
    printer.SetOrientation(poPortrait);
    const double dpi = printer.Resolution();
    // Millimetres become device pixels by way of inches: 100 / 25.4 * dpi. The two pixels of
    // tolerance allow for rounding.
    EXPECT_NEAR(printer.PageWidth(), 100 / 25.4 * dpi, 2);
    printer.SetOrientation(poLandscape);
    // Landscape swaps the sides, so the width now comes from the 200 mm edge.
    EXPECT_NEAR(printer.PageWidth(), 200 / 25.4 * dpi, 2);
    EXPECT_THROW(printer.SetPaperSize(0, 10), EPrinter);
}

TEST_F(ReportExportTest, FontNamesFromTheTemplateCannotBreakOutOfTheirPlace) {
    auto *head = static_cast<TfrMemoView *>(report->Page(0)->FindBand(QStringLiteral("Head"))->View(0));
    // The name contains characters that have a meaning in CSS, HTML or RTF: quotes, angle
    // brackets, a semicolon, braces and a backslash.
    head->Font()->SetName(QStringLiteral("Evil'\"><script>x;}{\\"));
    // Prepared pages carry the fonts they were made with, so the report is prepared again after
    // the change.
    ASSERT_TRUE(report->PrepareReport());
    TfrHTML2Export html(&owner);
    report->ExportTo(&html, path("f.html"));
    const QString text = QString::fromUtf8(read("f.html"));
    EXPECT_FALSE(text.contains(QStringLiteral("<script>")));
    // The HTML export drops the special characters, so only the letters of the name remain inside
    // the quotes.
    EXPECT_TRUE(text.contains(QStringLiteral("font-family:'Evilscriptx'")));
    TfrRtfAdvExport rtf(&owner);
    report->ExportTo(&rtf, path("f.rtf"));
    // RTF puts a backslash before braces and backslashes. The semicolon of the name is left out
    // because a semicolon ends an entry of the font table; the one seen here is that end.
    EXPECT_TRUE(read("f.rtf").contains("\\fcharset204 Evil'\"><script>x\\}\\{\\\\;}"));
}

TEST_F(ReportExportTest, PdfPagesKeepTheirOwnSizeAndOrientation) {
    // A landscape A5 page after the square ones.
    TfrPage *wide = report->AddPage();
    // The size is given upright and the orientation turns it, so the page comes out 210 mm wide
    // and 148 mm high.
    wide->SetPaperSize(148, 210);
    wide->SetOrientation(poLandscape);
    auto *b = wide->AddBand(new TfrBand(btReportTitle));
    auto *m = new TfrMemoView;
    m->SetText(QStringLiteral("Альбомная"));
    b->AddView(m);
    ASSERT_TRUE(report->PrepareReport());
    const Integer pages = report->PreparedPages()->PageCount();
    TPrinter printer;
    // Makes the local printer the shared one for this print. The previous one has to be put back
    // before the local printer is destroyed at the end of the test.
    TPrinter *previous = SetPrinter(&printer);
    printer.SetPrinterIndex(printer.Printers()->Count() - 1);
    printer.SetFileName(path("mixed.pdf"));
    report->PrintPreparedReport();
    SetPrinter(previous);
    std::unique_ptr<poppler::document> pdf(poppler::document::load_from_file(path("mixed.pdf").toStdString()));
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->pages(), pages);
    // The wide page was added to the report last, so it is the last page of the PDF.
    std::unique_ptr<poppler::page> first(pdf->create_page(0)), last(pdf->create_page(pages - 1));
    // PDF sizes are in points, 72 to the inch: 100 / 25.4 * 72 = 283.46, and in the same way 210
    // mm gives 595.3 and 148 mm gives 419.5.
    EXPECT_NEAR(first->page_rect().width(), 283.46, 1.0);
    EXPECT_NEAR(first->page_rect().height(), 283.46, 1.0);
    EXPECT_NEAR(last->page_rect().width(), 595.3, 1.5) << "210 mm across";
    EXPECT_NEAR(last->page_rect().height(), 419.5, 1.5) << "148 mm high";
    const auto text = last->text().to_utf8();
    EXPECT_TRUE(QString::fromUtf8(text.data(), qsizetype(text.size())).contains(QStringLiteral("Альбомная")));
}
