// runvale <project> [D]: runs a saved project.
#include "apps/StopSignals.h"
#include "engine/ScriptApp.h"
#include "shared/ProjectFile.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <QStringList>

#include <cstdio>
#include <exception>

namespace {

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
