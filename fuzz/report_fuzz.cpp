// Report templates: any bytes either load or are refused with the pack's error (anything else escaping is a
// fault); what was loaded saves, and that loads again to the same bytes; then it prepares (memo texts and their
// expressions, conditions, charts) or is refused with the pack's error.
#include "platform/report/Report.h"
#include "platform/report/ReportPrepare.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, size_t Size) {
    // Memo fonts measure themselves: a GUI application is needed, a screen is not.
    static int argc = 1;
    static char arg0[] = "report_fuzz";
    static char *argv[] = {arg0, nullptr};
    static QGuiApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    }();
    (void)app;
    // Dialog pages would wait for a person: they are taken as confirmed.
    static const bool noDialogs = [] {
        frSetDialogPagesHook([](TfrReport *) { return true; });
        return true;
    }();
    (void)noDialogs;
    TfrReport report(nullptr);
    TBytesStream in(QByteArray(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size)));
    try {
        report.LoadFromStream(&in);
    } catch (const EfrError &) {
        return 0;
    }
    TBytesStream saved;
    report.SaveToStream(&saved);
    TfrReport again(nullptr);
    saved.SetPosition(0);
    again.LoadFromStream(&saved);
    TBytesStream resaved;
    again.SaveToStream(&resaved);
    if (resaved.Bytes() != saved.Bytes())
        std::abort();
    // Names nobody knows are answered, so that expressions are evaluated rather than refused at the first name.
    again.OnGetValue = [](const QString &, Variant &V) { V = 1; };
    try {
        again.PrepareReport();
    } catch (const EfrError &) {
    }
    return 0;
}
