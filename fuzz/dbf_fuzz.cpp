// dBase tables: any bytes as a table file either open or raise a database error; an open table's records and fields
// read without crashing.
#include "platform/db/Fields.h"
#include "platform/dbf/Dbf.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, size_t Size) {
    static QTemporaryDir dir;
    {
        QFile f(dir.filePath(QStringLiteral("t.dbf")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(Data), static_cast<qint64>(Size));
    }
    auto table = std::make_unique<TDbf>();
    table->SetFilePath(dir.path());
    table->SetTableName(QStringLiteral("t"));
    try {
        table->Open();
        for (int n = 0; !table->Eof() && n < 1000; ++n) {
            for (Integer i = 0; i < table->FieldCount(); ++i)
                (void)table->Fields().Fields(i)->AsString();
            table->Next();
        }
        table->Close();
    } catch (const Exception &) {
    }
    return 0;
}
