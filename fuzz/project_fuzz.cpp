// Project files as the designer and the engine read them, with their options text, and breakpoint lists: any
// bytes either read or raise an exception with the reader's text.
#include "platform/classes/Filer.h"
#include "platform/vcl/Forms.h"
#include "shared/BreakPointsList.h"
#include "shared/PrjOptClass.h"
#include "shared/ProjectFile.h"

#include <cstdint>

namespace {
void ReadOptions(const QString &Text) {
    TProjOptions options(nullptr);
    ReadComponentFromText(Text, &options, [](TReader &) {});
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, size_t Size) {
    static const bool ready = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        EnsureQtApplication();
        return true;
    }();
    (void)ready;
    const QByteArray bytes(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size));
    const QStringList lines = ProjectFile::SplitLines(bytes);
    try {
        ProjectFile::ReadDesignerProject(lines, ReadOptions);
    } catch (const Exception &) {
    }
    try {
        ProjectFile::ReadEngineProjectText(lines.join(QStringLiteral("\r\n")), ReadOptions);
    } catch (const Exception &) {
    }
    for (const QString &line : lines) {
        QString module;
        std::vector<Integer> numbers;
        if (BreakPointsFile::ParseLine(line, module, numbers)) {
            TBreakPointsList list;
            BreakPointsFile::ApplyNumbers(list, numbers);
        }
    }
    return 0;
}
