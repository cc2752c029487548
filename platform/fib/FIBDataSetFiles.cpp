/*
 * Runs additional update statements around the dataset's own one, and stores the cached records in
 * a file or reads them back. The file holds a header with a mark, a version and the column count,
 * then the column names and types, the row count and the values row by row. Loading compares the
 * header with the open dataset and reads the rows into a separate list, so a file that is refused
 * or breaks off leaves the cache as it was.
 */
#include "platform/classes/Streams.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDataSetsContainer.h"

#include "platform/fib/FbSqlGen.h"
#include "platform/fib/pFIBUpdateObject.h"
#include "platform/fib/FbText.h"

#include <QDataStream>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>

QV_UNIT(FIBDataSet)

// ---------------------------------------------------------------- update objects, files

void TFIBCustomDataSet::AddUpdateObject(TpFIBUpdateObject *u) {
    // Adding the same object twice has no effect, so it runs once per change. The list holds plain
    // pointers and deletes nothing.
    if (std::find(FUpdateObjects.begin(), FUpdateObjects.end(), u) == FUpdateObjects.end())
        FUpdateObjects.push_back(u);
}

void TFIBCustomDataSet::RemoveUpdateObject(TpFIBUpdateObject *u) {
    FUpdateObjects.erase(std::remove(FUpdateObjects.begin(), FUpdateObjects.end(), u), FUpdateObjects.end());
}

void TFIBCustomDataSet::RunUpdateObjects(TUpdateKind kind, bool before, const std::vector<TFieldValue> *now,
                                         const std::vector<TFieldValue> *old) {
    for (TpFIBUpdateObject *u : FUpdateObjects) {
        // An object runs in just one of the two calls made around the main statement:
        // oeBeforeDefault when before is true, any other order when it is false.
        if (!u->Active() || u->KindUpdate() != kind || (u->ExecuteOrder() == oeBeforeDefault) != before)
            continue;
        if (!u->Database())
            u->SetDatabase(FDatabase);
        if (!u->Transaction())
            u->SetTransaction(UpdateTransaction());
        // Applying cached updates passes the row's values, because that row need not be the
        // current one. A direct post or delete passes null, and the parameters come from the
        // current record's fields.
        if (now)
            SetParamsFromValues(u, *now, old ? *old : *now);
        else
            SetStatementParams(u, *ActiveBuffer(), nullptr);
        u->ExecQuery();
        u->Close();
    }
}

namespace {
constexpr quint32 kFileMagic = 0x51564653; // "QVFS"
constexpr quint32 kFileVersion = 1;
} // namespace

void TFIBCustomDataSet::SaveToFile(const QString &FileName) {
    CheckActive();
    CheckBrowseMode();
    // Without this the file would hold only the rows read so far.
    FetchAll();
    // Built in memory, then written whole: a failed save leaves the old file as it was.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kFileMagic << kFileVersion << quint32(FieldDefs().Count());
    for (Integer i = 0; i < FieldDefs().Count(); ++i)
        out << FieldDefs().Items(i).Name() << qint32(FieldDefs().Items(i).DataType());
    // The count stands before the rows, so deleted ones must be left out here and in the writing
    // loop alike. Inserted and modified rows are saved with their current values.
    quint32 n = 0;
    for (const Row &r : FRows)
        if (r.State != Status::Deleted)
            ++n;
    out << n;
    for (const Row &r : FRows) {
        if (r.State == Status::Deleted)
            continue;
        const std::vector<TFieldValue> values = DecodeValues(r);
        for (const TFieldValue &v : values)
            out << v;
    }
    if (out.status() != QDataStream::Ok)
        throw EWriteError(QStringLiteral("Error writing file \"%1\"").arg(FileName));
    SaveBytesToFile(FileName, bytes);
}

void TFIBCustomDataSet::LoadFromFile(const QString &FileName) {
    CheckActive();
    CheckBrowseMode();
    CheckBiDirectional();
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    QDataStream in(&f);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0, columns = 0;
    in >> magic >> version >> columns;
    // A file too short for the header leaves zeros in these numbers and is refused here as well.
    if (magic != kFileMagic || version != kFileVersion || columns != quint32(FieldDefs().Count()))
        DatabaseError(QStringLiteral("File \"%1\" does not hold this dataset's records").arg(FileName), Name());
    for (quint32 i = 0; i < columns; ++i) {
        QString name;
        qint32 type = 0;
        in >> name >> type;
        if (name.compare(FieldDefs().Items(Integer(i)).Name(), Qt::CaseInsensitive) != 0)
            DatabaseError(QStringLiteral("File \"%1\" does not hold this dataset's records").arg(FileName), Name());
    }
    quint32 n = 0;
    in >> n;
    std::vector<Row> rows;
    // The status test ends the loop at the first failed read, however large the stored count is.
    for (quint32 k = 0; k < n && in.status() == QDataStream::Ok; ++k) {
        auto values = std::make_unique<std::vector<TFieldValue>>(columns);
        for (quint32 i = 0; i < columns; ++i)
            in >> (*values)[i];
        // Loaded rows count as unmodified, so a later ApplyUpdates sends none of them.
        rows.push_back(Row{FNextId++, -1, std::move(values), Status::Unmodified, nullptr});
    }
    if (in.status() != QDataStream::Ok)
        throw EReadError(QStringLiteral("Error reading file \"%1\"").arg(FileName));
    // The loaded rows replace the cache; the cursor's remaining rows are not fetched any more.
    FRows = std::move(rows);
    // The new rows all have Offset -1 and their own Values, so nothing refers to the arena any
    // longer.
    FArena.clear();
    FAllFetched = true;
    InvalidateIndex();
    First();
}
