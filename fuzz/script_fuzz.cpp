// libFuzzer target: parse and compile arbitrary program text (nothing is executed).
#include "platform/script/Script.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static TfsScript *global = fsGlobalUnit();
    TfsScript script(global);
    script.OnGetUnit = [](TfsScript *, const QString &name, QString &text) {
        // A used unit is a small fixed text, and the unit named after itself makes a cycle.
        text = QStringLiteral("uses '") + name + QStringLiteral("'; var V: Integer; procedure P; begin V := 1 end;");
    };
    script.Lines = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size))
                       .split(QLatin1Char('\n'));
    script.Compile();
    return 0;
}
