// A banded report over 10,000 rows of a 5-column table in an embedded database made here: a group every 100 rows
// with its sum, a page header and footer with [PAGE#] of [TOTALPAGES]. Times the preparation beside a plain loop
// that reads the same rows and formats the same texts, then each output (HTML, RTF, XLSX, PDF); min/median of 5.
// Usage: report_bench [rows] (default 10000).
#include "BenchStats.h"

#include "platform/db/Fields.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPrepared.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FloatUtils.h"
#include "platform/vcl/Printers.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// The steady clock does not follow changes to the system time, so a clock adjustment during a run
// cannot distort the interval or make it negative.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Gives bench::Measure a callable that runs f once and returns its seconds, so f is repeated as a
// whole and must be able to start again from the state its last run left. Whatever a caller sets
// up outside f is not in the figure.
template <class F> bench::Stats Time(F &&f) {
    return bench::Measure([&] {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        return Seconds(t0);
    });
}

// The name takes the band's name and the number of views already on it plus one, so the second
// memo on band MD is MemoMD_2; it has to be built before AddView raises the count. The pointer is
// returned so that the caller can still set the alignment.
TfrMemoView *Memo(TfrBand *B, const QString &Text, Integer Left, Integer Width, const QString &Format = {}) {
    auto *m = new TfrMemoView;
    m->SetName(QStringLiteral("Memo%1_%2").arg(B->Name()).arg(B->ViewCount() + 1));
    m->SetText(Text);
    m->SetDisplayFormat(Format);
    m->SetBounds(Left, 0, Width, 18);
    m->SetFrame(TfrFrameSides{frLeft, frTop, frRight, frBottom});
    B->AddView(m);
    return m;
}

// The height of 18 equals that of the memos, which sit at top 0 and so fill the band exactly. The
// name is set here because Memo builds its view names from it.
TfrBand *Band(TfrPage *P, TfrBandType T, const QString &Name, Integer Top) {
    auto *b = P->AddBand(new TfrBand(T));
    b->SetName(Name);
    b->SetTop(Top);
    b->SetHeight(18);
    return b;
}

} // namespace

int main(int argc, char **argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that. A value already in the environment wins, and otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    // Holds the database and the output files, and removes them with itself when main returns.
    QTemporaryDir dir;
    TComponent owner(nullptr);
    auto *db = new TpFIBDatabase(&owner);
    auto *tr = new TpFIBTransaction(&owner);
    db->SetDBName(dir.filePath(QStringLiteral("bench.fdb")));
    db->SetDefaultTransaction(tr);
    db->CreateDatabase();
    db->Execute(QStringLiteral("CREATE TABLE B (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), "
                               "AMOUNT NUMERIC(15,2), CREATED TIMESTAMP, NOTE VARCHAR(20))"));
    db->Execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN I = I + 1; "
                               "INSERT INTO B VALUES (:I, 'Клиент ' || :I, :I * 1.25, "
                               "DATEADD(:I MINUTE TO TIMESTAMP '2026-01-01 00:00:00'), 'заметка'); END END")
                    .arg(rows));
    // Ends the transaction that created and filled the table, so that the timed reads do not run
    // inside it.
    if (tr->InTransaction())
        tr->Commit();
    auto *ds = new TpFIBDataSet(&owner);
    ds->SetName(QStringLiteral("B"));
    ds->SetDatabase(db);
    // The order matters: the group header compares its condition from row to row, so the rows of
    // one group must arrive together.
    ds->SelectSQL()->SetText(QStringLiteral("SELECT ID, NAME, AMOUNT, CREATED, NOTE FROM B ORDER BY ID"));
    auto *frds = new TfrDBDataSet(&owner);
    frds->SetName(QStringLiteral("frB"));
    frds->SetDataSet(ds);
    frds->SetCloseDataSource(true);

    auto *report = new TfrReport(&owner);
    report->SetTitle(QStringLiteral("Заказы"));
    TfrPage *page = report->AddPage();
    Memo(Band(page, btPageHeader, "PH", 0), "Заказы, страница [PAGE#] из [TOTALPAGES]", 0, 600);
    TfrBand *gh = Band(page, btGroupHeader, "GH", 40);
    // Subtracting 1 keeps ID 100 in the first group: IDs 1 to 100 give 0 and 101 gives 1. The
    // 10,000 default rows make 100 groups.
    gh->SetCondition(QStringLiteral("([B.\"ID\"] - 1) div 100"));
    Memo(gh, "Группа [([B.\"ID\"] - 1) div 100 + 1]", 0, 600);
    TfrBand *data = Band(page, btMasterData, "MD", 80);
    // The band finds its rows by the name given to frds, while the field expressions use B, the
    // name given to ds. Renaming either component means changing the matching texts here.
    data->SetDataSet(QStringLiteral("frB"));
    // Each column starts where the one before it ends (0, 60, 240, 350, 490), and the last one
    // ends at 600, the width of the header and footer memos.
    Memo(data, "[B.\"ID\"]", 0, 60);
    Memo(data, "[B.\"NAME\"]", 60, 180);
    Memo(data, "[B.\"AMOUNT\"]", 240, 110, "#,##0.00")->SetAlignment(taRightJustify);
    Memo(data, "[B.\"CREATED\"]", 350, 140, "dd.mm.yyyy hh:nn");
    Memo(data, "[B.\"NOTE\"]", 490, 110);
    TfrBand *gf = Band(page, btGroupFooter, "GF", 120);
    // For the first group the sum is 1.25 * 5050, that is 6,312.50.
    Memo(gf, "Итого: [SUM([B.\"AMOUNT\"])]", 240, 360, "#,##0.00");
    Memo(Band(page, btPageFooter, "PF", 160), "[PAGE#] из [TOTALPAGES]", 0, 600)->SetAlignment(taCenter);

    // The reference: the same rows read and the same texts formatted, with the group sums.
    long long checksum = 0;
    // The checksum adds up text lengths over all the runs, not one, and is printed at the end, so
    // the formatting has a visible result and cannot be optimized away.
    const bench::Stats plain = Time([&] {
        // Opening and closing inside the timed part makes each run execute the query and fetch the
        // rows again.
        ds->Open();
        TField *id = ds->FieldByName("ID"), *name = ds->FieldByName("NAME"), *amount = ds->FieldByName("AMOUNT"),
               *created = ds->FieldByName("CREATED"), *note = ds->FieldByName("NOTE");
        double sum = 0;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const int i = id->AsInteger();
            QString texts[5] = {id->AsString(), name->AsString(), FormatFloat("#,##0.00", amount->AsFloat()),
                                FormatDateTime("dd.mm.yyyy hh:nn", created->AsDateTime()), note->AsString()};
            sum += amount->AsFloat();
            // IDs have no gaps, so a multiple of 100 is the last row of a group: the total is
            // formatted in place of the ID text and the sum starts again from zero.
            if (i % 100 == 0) {
                texts[0] = "Итого: " + FormatFloat("#,##0.00", sum);
                sum = 0;
            }
            for (const QString &t : texts)
                checksum += t.size();
        }
        ds->Close();
    });
    Integer pages = 0;
    // Has to come before the exports and the printing, which work on the pages that the last of
    // these runs leaves in the report.
    const bench::Stats prepare = Time([&] {
        report->PrepareReport();
        pages = report->PreparedPages()->PageCount();
    });
    // These are stack objects declared after their owner, so they are destroyed before it.
    TfrHTML2Export html(&owner);
    TfrRtfAdvExport rtf(&owner);
    TfrOLEExcelExport xlsx(&owner);
    // Each run writes to the same path, so one file per format is left for the size figures below.
    const bench::Stats htmlT = Time([&] { report->ExportTo(&html, dir.filePath("r.html")); });
    const bench::Stats rtfT = Time([&] { report->ExportTo(&rtf, dir.filePath("r.rtf")); });
    const bench::Stats xlsxT = Time([&] { report->ExportTo(&xlsx, dir.filePath("r.xlsx")); });
    // The last printer in the list is the one used for PDF output. It is selected before the
    // timing, so only the printing itself is measured.
    Printer()->SetPrinterIndex(Printer()->Printers()->Count() - 1);
    Printer()->SetFileName(dir.filePath("r.pdf"));
    const bench::Stats pdfT = Time([&] { report->PrintPreparedReport(); });

    std::printf("report_bench: %d rows, %d pages (checksum %lld)\n", rows, int(pages), checksum);
    std::printf("  %-34s %s s\n", "plain loop (read + format)", bench::Cell(plain, 3));
    // A median of 0.6 s against 0.2 s for the loop prints as 3.00x.
    std::printf("  %-34s %s s  (%.2fx the loop by median)\n", "PrepareReport", bench::Cell(prepare, 3),
                prepare.Median / plain.Median);
    // Whole kilobytes, rounded down; QFileInfo gives a size of 0 for a file that does not exist.
    std::printf("  %-34s %s s  %lld KB\n", "HTML", bench::Cell(htmlT, 3),
                QFileInfo(dir.filePath("r.html")).size() / 1024);
    std::printf("  %-34s %s s  %lld KB\n", "RTF", bench::Cell(rtfT, 3), QFileInfo(dir.filePath("r.rtf")).size() / 1024);
    std::printf("  %-34s %s s  %lld KB\n", "XLSX", bench::Cell(xlsxT, 3),
                QFileInfo(dir.filePath("r.xlsx")).size() / 1024);
    std::printf("  %-34s %s s  %lld KB\n", "PDF", bench::Cell(pdfT, 3), QFileInfo(dir.filePath("r.pdf")).size() / 1024);
    // A transaction still open after the reads is ended before the database is dropped, and the
    // drop comes before the temporary directory is deleted.
    if (tr->InTransaction())
        tr->Rollback();
    db->DropDatabase();
    return 0;
}
