// runvale <project> [D]: runs a saved project.
#include "engine/ScriptApp.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Forms.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    EnsureQtApplication();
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
