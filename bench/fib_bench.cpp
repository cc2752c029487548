// Fetches the rows of a 5-column table through the pack's dataset (unidirectional and buffered), through the
// client layer and through a plain C-API loop over the same query, and prints rows per second and the bytes the
// buffered dataset keeps per row. Usage: fib_bench [rows] (default 1000000); the database is made in a
// temporary folder and dropped afterwards.
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FbClient.h"
#include "platform/fib/FbStatement.h"

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char *const kSelect = "SELECT ID, NAME, AMOUNT, CREATED, NOTE FROM BENCH";

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The faster of two runs: the machine is shared, and one run's figure swings with what else runs.
template <class F> double BestOfTwo(F run, long long &rows) {
    double best = 0;
    for (int i = 0; i < 2; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        rows = run();
        const double s = Seconds(t0);
        if (i == 0 || s < best)
            best = s;
    }
    return best;
}

void Fill(fb::Attachment &db, int rows) {
    fb::Transaction tr;
    tr.AddAttachment(&db);
    tr.Start();
    db.ExecuteImmediate(tr, QStringLiteral("CREATE TABLE BENCH (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), "
                                           "AMOUNT NUMERIC(15,2), CREATED TIMESTAMP, NOTE CHAR(20))"));
    tr.Commit();
    tr.Start();
    // One statement fills the table on the server side, so filling does not dominate the run.
    fb::Statement st(db, tr);
    st.Prepare(QStringLiteral("EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 0; BEGIN "
                              "WHILE (I < N) DO BEGIN I = I + 1; INSERT INTO BENCH VALUES (:I, 'Name ' || :I, "
                              ":I * 1.25, DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 00:00:00'), 'note'); END END"));
    st.Params()[0].SetInteger(rows);
    st.Execute();
    tr.Commit();
}

// The reference: isc_* calls only, reading each column's bytes as they come.
long long PlainLoop(fb::Attachment &db, long long &checksum) {
    ISC_STATUS_ARRAY sv;
    isc_tr_handle tr = 0;
    static const char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_read, isc_tpb_wait};
    isc_start_transaction(sv, &tr, 1, db.Handle(), static_cast<unsigned short>(sizeof tpb), tpb);
    isc_stmt_handle st = 0;
    isc_dsql_allocate_statement(sv, db.Handle(), &st);
    XSQLDA *da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(5)));
    da->version = SQLDA_VERSION1;
    da->sqln = 5;
    isc_dsql_prepare(sv, &tr, &st, 0, kSelect, 3, da);
    if (sv[0] == 1 && sv[1]) {
        std::fprintf(stderr, "prepare failed\n");
        std::exit(1);
    }
    std::vector<std::vector<char>> buffers(5);
    std::vector<short> inds(5);
    for (int i = 0; i < 5; ++i) {
        XSQLVAR &v = da->sqlvar[i];
        buffers[i].resize(static_cast<size_t>(v.sqllen) + 2);
        v.sqldata = buffers[i].data();
        v.sqlind = &inds[i];
    }
    isc_dsql_execute(sv, &tr, &st, 3, nullptr);
    long long rows = 0;
    while (isc_dsql_fetch(sv, &st, 3, da) == 0) {
        ++rows;
        ISC_LONG id;
        std::memcpy(&id, da->sqlvar[0].sqldata, sizeof id);
        checksum += id;
    }
    isc_dsql_free_statement(sv, &st, DSQL_drop);
    isc_commit_transaction(sv, &tr);
    std::free(da);
    return rows;
}

// The client layer, reading every column as a value the dataset would keep.
long long LayerLoop(fb::Attachment &db, long long &checksum) {
    fb::Transaction tr;
    tr.AddAttachment(&db);
    tr.Start({QStringLiteral("read"), QStringLiteral("concurrency")});
    fb::Statement st(db, tr);
    st.Prepare(QString::fromLatin1(kSelect));
    st.Execute();
    long long rows = 0;
    fb::SqlDa &f = st.Fields();
    while (st.Fetch()) {
        ++rows;
        checksum += f[0].AsInteger();
        checksum += f[1].AsString().size();
        checksum += f[2].RawInt64() & 1;
        checksum += static_cast<long long>(f[3].AsDateTime()) & 1;
        checksum += f[4].AsString().size();
    }
    st.Close();
    tr.Commit();
    return rows;
}

// The dataset: every row visited, every column read as a value.
long long DataSetLoop(TFIBDatabase &db, bool unidirectional, long long &checksum, qint64 *cacheBytes) {
    TpFIBTransaction tr(nullptr);
    tr.TRParams()->Add(QStringLiteral("read"));
    tr.TRParams()->Add(QStringLiteral("concurrency"));
    tr.SetDefaultDatabase(&db);
    TpFIBDataSet ds(nullptr);
    ds.SetDatabase(&db);
    ds.SetTransaction(&tr);
    ds.SetUniDirectional(unidirectional);
    ds.SelectSQL()->SetText(QString::fromLatin1(kSelect));
    ds.Open();
    TField *f[5];
    for (int i = 0; i < 5; ++i)
        f[i] = ds.Fields()[i];
    long long rows = 0;
    while (!ds.Eof()) {
        ++rows;
        checksum += f[0]->AsInteger();
        checksum += f[1]->AsString().size();
        checksum += static_cast<long long>(f[2]->AsFloat()) & 1;
        checksum += static_cast<long long>(f[3]->AsDateTime()) & 1;
        checksum += f[4]->AsString().size();
        ds.Next();
    }
    if (cacheBytes)
        *cacheBytes = ds.CacheBytes();
    ds.Close();
    tr.Commit();
    return rows;
}

} // namespace

int main(int argc, char **argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    fb::Attachment db;
    db.Create(dir.filePath(QStringLiteral("bench.fdb")), fb::ConnectParams{});
    auto t0 = std::chrono::steady_clock::now();
    Fill(db, rows);
    std::printf("filled %d rows in %.2f s\n", rows, Seconds(t0));

    // Every loop reads through the pack's connection, so all pay for the same character set (WIN1251).
    const QString path = db.DatabaseName();
    TpFIBDatabase fdb(nullptr);
    fdb.SetDBName(path);
    fdb.Open();

    long long sum = 0;
    PlainLoop(fdb.Attachment(), sum); // warms the file cache, so the first figure is not the cold one
    long long plainRows = 0;
    const double plain = BestOfTwo([&] { return PlainLoop(fdb.Attachment(), sum); }, plainRows);
    std::printf("plain C-API loop:  %10.0f rows/s (%lld rows)\n", plainRows / plain, plainRows);

    long long layerRows = 0;
    const double layer = BestOfTwo([&] { return LayerLoop(fdb.Attachment(), sum); }, layerRows);
    std::printf("client layer loop: %10.0f rows/s (%lld rows, %.2fx the plain loop's time)\n", layerRows / layer,
                layerRows, layer / plain);

    long long uniRows = 0;
    const double uni = BestOfTwo([&] { return DataSetLoop(fdb, true, sum, nullptr); }, uniRows);
    std::printf("dataset, unidirectional: %10.0f rows/s (%lld rows, %.2fx the plain loop's time)\n", uniRows / uni,
                uniRows, uni / plain);

    qint64 cache = 0;
    long long bufRows = 0;
    const double buf = BestOfTwo([&] { return DataSetLoop(fdb, false, sum, &cache); }, bufRows);
    std::printf("dataset, buffered:       %10.0f rows/s (%lld rows, %.2fx the plain loop's time)\n", bufRows / buf,
                bufRows, buf / plain);
    const int raw = 4 + 32 + 8 + 8 + 20;
    std::printf("raw row size: %d bytes (4 + 30+2 + 8 + 8 + 20); buffered dataset keeps %.1f bytes a row (%.2fx)\n",
                raw, bufRows ? double(cache) / double(bufRows) : 0.0,
                bufRows ? double(cache) / double(bufRows) / raw : 0.0);
    fdb.Close();
    std::printf("checksum %lld\n", sum);
    db.Drop();
    return 0;
}
