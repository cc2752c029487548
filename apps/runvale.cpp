// runvale <project> [D]: runs a saved project.
#include "engine/ScriptApp.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <exception>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// SIGTERM and SIGINT end the message loop, so the ordinary shutdown runs (forms and data modules freed,
// transactions rolled back, databases detached). Installed before any database is opened: the embedded database
// engine then leaves these signals to the program.
int GStopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(GStopPipe[1], &c, 1);
}

void StopOnSignals() {
    if (::pipe2(GStopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(GStopPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
        while (::read(GStopPipe[0], buffer, sizeof buffer) > 0) {
        }
        Application->Terminate();
        // A message box or dialog open now ends too: its loop does not look at the application's state.
        while (QWidget *modal = QApplication::activeModalWidget()) {
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->reject();
            else
                modal->close();
            if (QApplication::activeModalWidget() == modal)
                break;
        }
    });
    struct sigaction sa = {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char **argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    EnsureQtApplication();
    StopOnSignals();
    Application->Initialize();
    auto *engine = new TScriptApp(Application);
    int status = 0;
    try {
        engine->Start(args);
        if (engine->CompileFailed())
            status = 1;
    } catch (const Exception &e) {
        // A failed start: its text on stderr and in the error box, then the process ends with a failure status.
        std::fprintf(stderr, "runvale: %s\n", e.Message().toLocal8Bit().constData());
        std::unique_ptr<Exception> copy = e.Clone();
        Application->ShowException(copy.get());
        engine->Free();
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "runvale: %s\n", e.what());
        engine->Free();
        return 1;
    }
    if (status == 0)
        Application->Run();
    engine->Free();
    return status;
}
