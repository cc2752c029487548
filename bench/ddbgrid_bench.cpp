// The control set's data grid over a 5-column buffered dataset of a million rows in an embedded database made
// here: open to first paint, one page-down step, Ctrl+End, and the memory the grid adds, each next to what the
// dataset alone takes for the same (open plus one screen, MoveBy of a page, FetchAll). Min/median of 5 runs.
// Usage: ddbgrid_bench [rows] (default 1000000); the database is made in a temporary folder and dropped after.
#include "BenchStats.h"
#include "controls/ExDDBGrid.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FbClient.h"
#include "platform/fib/FbStatement.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/GraphicsText.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The columns are those of the table created in Fill; the two have to change together.
const char *const kSelect = "SELECT ID, NAME, AMOUNT, CREATED, NOTE FROM BENCH";

// Milliseconds with their fraction, from a clock that does not jump when the system time is set.
double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Resident memory as Linux reports it, in kB. atol skips the blanks after the label and stops at
// the unit; without such a line the result is 0.
long ResidentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

void Fill(fb::Attachment &db, int rows) {
    fb::Transaction tr;
    tr.AddAttachment(&db);
    tr.Start();
    db.ExecuteImmediate(tr, QStringLiteral("CREATE TABLE BENCH (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), "
                                           "AMOUNT NUMERIC(15,2), CREATED TIMESTAMP, NOTE CHAR(20))"));
    // The new table has to be committed before the insert can be prepared against it.
    tr.Commit();
    tr.Start();
    fb::Statement st(db, tr);
    // The loop runs inside the database engine, so a million rows take one call. Row 4, for
    // example, gets 'Name 4', the amount 5.00 and a time four seconds after the start date.
    st.Prepare(QStringLiteral("EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 0; BEGIN "
                              "WHILE (I < N) DO BEGIN I = I + 1; INSERT INTO BENCH VALUES (:I, 'Name ' || :I, "
                              ":I * 1.25, DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 00:00:00'), 'note'); END END"));
    st.Params()[0].SetInteger(rows);
    st.Execute();
    tr.Commit();
}

// One fresh transaction, dataset and, if asked for, grid per run, so that no run starts with
// records fetched by an earlier one. Members are destroyed in reverse order: the dataset goes
// before the transaction it uses.
struct Setup {
    TpFIBTransaction Tr{nullptr};
    TpFIBDataSet Ds{nullptr};
    TDataSource Src{nullptr};
    TForm *Form = nullptr;
    TExDDBGrid *Grid = nullptr;
    Setup(TFIBDatabase &Db, bool WithGrid) {
        // A read-only transaction with a stable snapshot.
        Tr.TRParams()->Add(QStringLiteral("read"));
        Tr.TRParams()->Add(QStringLiteral("concurrency"));
        Tr.SetDefaultDatabase(&Db);
        Ds.SetDatabase(&Db);
        Ds.SetTransaction(&Tr);
        Ds.SelectSQL()->SetText(QString::fromLatin1(kSelect));
        Src.SetDataSet(&Ds);
        if (WithGrid) {
            Form = new TForm(nullptr, 0);
            Form->SetBounds(0, 0, 820, 640);
            Grid = new TExDDBGrid(Form);
            Grid->SetParent(Form);
            Grid->SetBounds(0, 0, 800, 600);
            Grid->SetDataSource(&Src);
            Form->Show();
            // Handles the events of showing the form here, with the dataset still closed, so that
            // they do not fall into a measured time.
            QApplication::processEvents();
            Form->SetActiveControl(Grid);
        }
    }
    ~Setup() {
        // The form takes the grid with it, so closing the dataset no longer has a grid to notify.
        delete Form;
        Ds.Close();
    }
    // repaint draws at once, where update would only queue the work past the end of the timing.
    // Valid only in a Setup made with a grid.
    void Paint() { Grid->Handle()->repaint(); }
};

} // namespace

int main(int argc, char **argv) {
    EnsureQtApplication();
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    // This connection creates and fills the file and is kept to drop it at the end; the
    // measurements use a second one, db.
    fb::Attachment adb;
    adb.Create(dir.filePath(QStringLiteral("grid.fdb")), fb::ConnectParams{});
    auto t0 = std::chrono::steady_clock::now();
    Fill(adb, rows);
    std::printf("filled %d rows in %.1f s\n", rows, Ms(t0) / 1000);
    TpFIBDatabase db(nullptr);
    db.SetDBName(adb.DatabaseName());
    db.Open();

    // The rows on one screen, found once with a real grid. The dataset-only runs move by the same
    // number, which makes the two sides comparable.
    Integer visible = 0;
    {
        Setup s(db, true);
        s.Ds.Open();
        s.Paint();
        visible = s.Grid->VisibleRowCount();
    }
    std::printf("grid of 800 x 600: %d data rows on view\n", visible);

    const bench::Stats open = bench::Measure([&] {
        // Built before the clock starts and destroyed after the result is computed, so neither is
        // counted. The other measurements follow the same order.
        Setup s(db, false);
        auto t = std::chrono::steady_clock::now();
        s.Ds.Open();
        s.Ds.MoveBy(visible);
        return Ms(t);
    });
    // A first paint shapes every text it shows: the texts kept from an earlier run are dropped first.
    const bench::Stats gridOpen = bench::Measure([&] {
        Setup s(db, true);
        // After Setup, because showing the empty form may shape texts too, and before the clock.
        GraphicsText::Clear();
        auto t = std::chrono::steady_clock::now();
        s.Ds.Open();
        s.Paint();
        return Ms(t);
    });
    // The same with the screen's texts shaped before (the grid reopened on the same records).
    const bench::Stats gridReopen = bench::Measure([&] {
        Setup s(db, true);
        auto t = std::chrono::steady_clock::now();
        s.Ds.Open();
        s.Paint();
        return Ms(t);
    });
    const bench::Stats moveBy = bench::Measure([&] {
        Setup s(db, false);
        s.Ds.Open();
        auto t = std::chrono::steady_clock::now();
        // Fifty steps, then the average: a single step is too short to time well. The table should
        // hold more than fifty screens, or the later steps stand at the end.
        for (int i = 0; i < 50; ++i)
            s.Ds.MoveBy(visible);
        return Ms(t) / 50;
    });
    const bench::Stats pageDown = bench::Measure([&] {
        Setup s(db, true);
        s.Ds.Open();
        s.Paint();
        auto t = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) {
            // Set again for each step: a VCL KeyDown takes its key by reference and may clear it.
            Word k = VK_NEXT;
            s.Grid->KeyDown(k, {});
            s.Paint();
        }
        return Ms(t) / 50;
    });
    // Each run overwrites these, so the last of the five is what gets printed.
    long dsKb = 0, gridKb = 0;
    const bench::Stats fetchAll = bench::Measure([&] {
        Setup s(db, false);
        s.Ds.Open();
        // Taken after opening, so the difference is what fetching the rows adds. The second
        // reading comes after the clock is read.
        const long before = ResidentKb();
        auto t = std::chrono::steady_clock::now();
        s.Ds.FetchAll();
        s.Ds.Last();
        const double ms = Ms(t);
        dsKb = ResidentKb() - before;
        return ms;
    });
    const bench::Stats ctrlEnd = bench::Measure([&] {
        Setup s(db, true);
        s.Ds.Open();
        s.Paint();
        // Taken after the first paint, so the form and the first screen are not charged to the
        // jump.
        const long before = ResidentKb();
        auto t = std::chrono::steady_clock::now();
        Word k = VK_END;
        s.Grid->KeyDown(k, TShiftState{ssCtrl});
        s.Paint();
        const double ms = Ms(t);
        gridKb = ResidentKb() - before;
        return ms;
    });
    // What any paint of the grid's area costs at least: its pixels filled once.
    const bench::Stats floor = bench::Measure([&] {
        QImage img(800, 600, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        auto t = std::chrono::steady_clock::now();
        // The colour changes with each pass; the average of twenty fills is returned.
        for (int i = 0; i < 20; ++i)
            p.fillRect(QRect(0, 0, 800, 600), QColor(i, 255, 255));
        return Ms(t) / 20;
    });
    std::printf("dataset open + one screen (%d rows): %s ms\n", visible, bench::Cell(open));
    std::printf("800 x 600 filled once (any paint):   %s ms\n", bench::Cell(floor, 3));
    // The factor compares medians: 1.50x means the grid takes half as long again as the dataset
    // alone.
    std::printf("grid open to first paint:            %s ms (%.2fx)\n", bench::Cell(gridOpen),
                gridOpen.Median / open.Median);
    std::printf("grid reopened, texts shaped before:  %s ms (%.2fx)\n", bench::Cell(gridReopen),
                gridReopen.Median / open.Median);
    std::printf("dataset MoveBy(page):                %s ms\n", bench::Cell(moveBy, 3));
    std::printf("grid page-down step with paint:      %s ms\n", bench::Cell(pageDown, 3));
    std::printf("dataset FetchAll + Last:             %s ms\n", bench::Cell(fetchAll));
    std::printf("grid Ctrl+End with paint:            %s ms (%.2fx)\n", bench::Cell(ctrlEnd),
                ctrlEnd.Median / fetchAll.Median);
    // With 1,000 kB more over 1,000,000 rows this prints 1.0 bytes a row. Zero rows would divide
    // by zero, hence the test.
    std::printf("memory after the last row: dataset %ld kB, with the grid %ld kB (%.1f bytes a row more)\n", dsKb,
                gridKb, rows ? double(gridKb - dsKb) * 1024.0 / rows : 0.0);
    // The second connection has to go first: Firebird does not drop a database others are still
    // attached to.
    db.Close();
    adb.Drop();
    return 0;
}
