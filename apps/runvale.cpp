// runvale <project> [D]: runs a saved project.
#include "engine/ScriptApp.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QStringList>

#include <cstdio>
#include <exception>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// SIGTERM and SIGINT end the message loop, so the ordinary shutdown runs (forms and data modules freed,
// transactions rolled back, databases detached).
int GStopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(GStopPipe[1], &c, 1);
}

void TakeStopSignals() {
    for (int sig : {SIGTERM, SIGINT}) {
        struct sigaction now = {};
        if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == OnStopSignal)
            continue;
        struct sigaction sa = {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(sig, &sa, nullptr);
    }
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
    TakeStopSignals();
    // The embedded database engine installs handlers of its own for both signals when it loads (on the first
    // attach); its handler ends the process from a thread of its own, under the running program. They are taken
    // back whenever that has happened.
    auto *watch = new QTimer(QCoreApplication::instance());
    QObject::connect(watch, &QTimer::timeout, watch, [] { TakeStopSignals(); });
    watch->start(200);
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
        TakeStopSignals(); // the start opened the project's databases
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
