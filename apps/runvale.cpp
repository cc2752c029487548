// runvale <project> [D]: runs a saved project.
#include "engine/ScriptApp.h"
#include "shared/ProjectFile.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Dialogs.h"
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

// Where a run-time error of the start happened, as "module, line N of the project file: " (empty when the script
// did not stop there). The interpreter gives the line in the module's script; the project file holds each module as
// its name, a separator, the form text, a separator and the script.
QString ErrorPlace(TScriptApp *engine, const QString &path, const Exception &error) {
    TfsScript *script = engine->Script();
    // A form text that failed names its own module and line; the script only says where it asked for the form.
    const bool formText = dynamic_cast<const EParserError *>(&error) && engine->FormTextErrorLine() > 0;
    if (!formText && (!script || script->ErrorPos.isEmpty()))
        return QString();
    const QString unit = formText ? engine->FormTextErrorModule()
                                  : (script->ErrorUnit.isEmpty() ? QStringLiteral("Main") : script->ErrorUnit);
    const int row = formText ? engine->FormTextErrorLine() : script->ErrorPos.section(u':', 0, 0).toInt();
    QStringList lines;
    try {
        lines = ProjectFile::LoadText(path).split(QStringLiteral("\r\n"));
    } catch (const Exception &) {
    }
    const QString sep = QStringLiteral("@_$-$_@");
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != unit || lines[i + 1] != sep)
            continue;
        if (formText)
            return QStringLiteral("%1, line %2: ").arg(unit).arg(i + 2 + row);
        for (qsizetype j = i + 2; j < lines.size(); ++j)
            if (lines[j] == sep)
                return QStringLiteral("%1, line %2: ").arg(unit).arg(j + 1 + row);
        break;
    }
    return QStringLiteral("%1, line %2 of its %3: ").arg(unit).arg(row).arg(formText ? QStringLiteral("form text")
                                                                                    : QStringLiteral("script"));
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
        // Once on stderr: the box shown after it does not repeat it there.
        const QString place = args.isEmpty() ? QString() : ErrorPlace(engine, args[0], e);
        std::fprintf(stderr, "runvale: %s%s\n", place.toLocal8Bit().constData(), e.Message().toLocal8Bit().constData());
        std::fflush(stderr);
        std::unique_ptr<Exception> copy = e.Clone();
        const bool echo = SetBoxesToStderr(false);
        Application->ShowException(copy.get());
        SetBoxesToStderr(echo);
        engine->Free();
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "runvale: %s\n", e.what());
        engine->Free();
        return 1;
    }
    if (status == 0) {
        // What escapes the loop (a main form's OnShow that raised, before the loop turns) ends the program as a
        // failed start does, never with an abort.
        try {
            Application->Run();
        } catch (const Exception &e) {
            std::fprintf(stderr, "runvale: %s\n", e.Message().toLocal8Bit().constData());
            std::unique_ptr<Exception> copy = e.Clone();
            Application->ShowException(copy.get());
            status = 1;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "runvale: %s\n", e.what());
            status = 1;
        }
    }
    engine->Free();
    return status;
}
