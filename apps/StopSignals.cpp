#include "apps/StopSignals.h"

#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// The handler only writes to a pipe; the loop reads it and ends itself.
int GStopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(GStopPipe[1], &c, 1);
}

} // namespace

void TakeStopSignals() {
    if (GStopPipe[1] < 0)
        return;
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
