// The SQL builder opened on a database of 1,000 tables of 20 columns and 200 procedures (two inputs, two outputs):
// the time from showing it to the filled tree, min/median of five runs, the database disconnected before each run
// (as a designed database usually is) and already connected. The database is made in a temporary folder.
#include "BenchStats.h"
#include "ide/SQL__EditorProp.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kTables = 1000, kColumns = 20, kProcedures = 200;

void Fill(TFIBDatabase *Db) {
    // EXECUTE STATEMENT inside one block keeps the making of 1,200 objects to a few seconds.
    QString block = QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE J INTEGER; DECLARE S VARCHAR(2000); "
                                   "BEGIN WHILE (I < %1) DO BEGIN I = I + 1; S = 'CREATE TABLE TBL_' || I || ' (C_1 "
                                   "INTEGER'; J = 1; WHILE (J < %2) DO BEGIN J = J + 1; S = S || ', C_' || J || ' "
                                   "VARCHAR(20)'; END S = S || ')'; EXECUTE STATEMENT S WITH AUTONOMOUS TRANSACTION; END "
                                   "I = 0; WHILE (I < %3) DO BEGIN I = I + 1; EXECUTE STATEMENT 'CREATE PROCEDURE PRC_' || "
                                   "I || ' (A INTEGER, B INTEGER) RETURNS (X INTEGER, Y INTEGER) AS BEGIN X = A; Y = B; "
                                   "SUSPEND; END' WITH AUTONOMOUS TRANSACTION; END END")
                        .arg(kTables)
                        .arg(kColumns)
                        .arg(kProcedures);
    Db->Execute(block);
}

} // namespace

int main() {
    EnsureQtApplication();
    QTemporaryDir dir;
    TComponent owner(nullptr);
    auto *db = new TpFIBDatabase(&owner);
    auto *tr = new TpFIBTransaction(&owner);
    db->SetDBName(dir.filePath(QStringLiteral("bench.fdb")));
    db->DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
    db->SetDefaultTransaction(tr);
    db->CreateDatabase();
    QElapsedTimer made;
    made.start();
    Fill(db);
    std::printf("sqlbuilder_bench: %d tables x %d columns, %d procedures (made in %.1f s)\n", kTables, kColumns,
                kProcedures, double(made.elapsed()) / 1000.0);

    Integer nodes = 0;
    auto run = [&](bool connected) {
        db->SetConnected(connected);
        TStringList sql;
        std::unique_ptr<TSQL_Edit__Form> form(
            static_cast<TSQL_Edit__Form *>(TComponent::NewComponent(TSQL_Edit__Form::ClassInfo(), Application)));
        form->Setup(&sql, db, nullptr);
        QElapsedTimer t;
        t.start();
        form->FormShow(form.get());
        const double ms = double(t.nsecsElapsed()) / 1e6;
        nodes = form->NameList->Items()->Count();
        return nodes == kTables * (kColumns + 1) + kProcedures * 5 ? ms : -1.0;
    };
    const bench::Stats cold = bench::Measure([&] { return run(false); });
    std::printf("  disconnected before: %s ms to the filled tree (%d nodes)\n", bench::Cell(cold, 1), int(nodes));
    const bench::Stats warm = bench::Measure([&] { return run(true); });
    std::printf("  connected before:    %s ms to the filled tree (%d nodes)\n", bench::Cell(warm, 1), int(nodes));
    std::printf("  aim: under 1000 ms\n");
    db->Close();
    return cold.Valid() && warm.Valid() ? 0 : 1;
}
