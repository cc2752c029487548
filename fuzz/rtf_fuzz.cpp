// Rich text: any bytes either read into a document or are refused as not RTF; what was read writes out as RTF that
// reads again.
#include "platform/vcl/RtfText.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, size_t Size) {
    // Documents measure their fonts: a GUI application is needed, a screen is not.
    static int argc = 1;
    static char arg0[] = "rtf_fuzz";
    static char *argv[] = {arg0, nullptr};
    static QGuiApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    }();
    (void)app;
    QTextDocument doc;
    if (!Rtf::ReadRtf(QByteArray(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size)), &doc))
        return 0;
    const QByteArray text = Rtf::WriteRtf(&doc);
    QTextDocument again;
    if (!Rtf::ReadRtf(text, &again))
        std::abort();
    return 0;
}
