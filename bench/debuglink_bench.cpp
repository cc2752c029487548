// Debugging link: a used unit's loop of 10^6 iterations run linked to a designer, with a breakpoint on a line the run
// never reaches (the line hook is installed and looks at every line), beside the same run unlinked; and the step round
// trip against runvale itself: "NEXT" sent to the next pause message received. Min/median of five runs.
//
//   debuglink_bench [steps]        (default 200 steps per run)
#include "engine/ScriptApp.h"
#include "platform/rtl/Cp1251.h"
#include "platform/vcl/DdeMan.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/LocalConv.h"
#include "shared/PrjOptClass.h"
#include "shared/ProjectFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchStats.h"

namespace {

double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Row 5 is in a procedure nobody calls: the breakpoint there is never reached. Row 11 runs on every step.
const QString UnitScript = QStringLiteral("var X, Y: Integer;\r\n"          // 1
                                          "procedure Never;\r\n"            // 2
                                          "begin\r\n"                       // 3
                                          "  Y := 0;\r\n"                   // 4
                                          "  Y := 1;\r\n"                   // 5
                                          "end;\r\n"                        // 6
                                          "procedure Loop(N: Integer);\r\n" // 7
                                          "var I: Integer;\r\n"             // 8
                                          "begin\r\n"                       // 9
                                          "  for I := 1 to N do\r\n"        // 10
                                          "    X := X + I;\r\n"             // 11
                                          "end;\r\n"                        // 12
                                          "begin\r\nend.");

QString WriteProject(const QString &Dir, int N) {
    ProjectFile::TCategoryModules categories;
    categories[mcBasic].push_back({QStringLiteral("Main"), QString(),
                                   QStringLiteral("uses 'Unit1';\r\nbegin\r\n  Loop(%1);\r\nend.").arg(N)});
    categories[mcBasic].push_back({QStringLiteral("Unit1"), QString(), UnitScript});
    TProjOptions options;
    QStringList items = ProjectFile::WriteProjectItems(ProjectFile::OptionsText(&options), categories);
    items[0] = QStringLiteral("4");
    const QString path = QDir(Dir).filePath(QStringLiteral("project.xmd"));
    ProjectFile::SaveLines(path, items);
    return path;
}

void WriteBreakPoints(const QString &Dir, const QString &Text) {
    QFile f(QDir(Dir).filePath(QStringLiteral("BreakPoints.lst")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(Cp1251Encode(Text));
}

double RunLoop(const QString &Path, bool Linked) {
    auto app = std::make_unique<TScriptApp>();
    QStringList args{Path};
    if (Linked)
        args << QStringLiteral("D");
    const double t0 = Now();
    app->Start(args);
    const double t = Now() - t0;
    if (app->CompileFailed() || app->DebugLinked() != Linked || bool(app->Script()->OnRunLineAt()) != Linked)
        return -1;
    return t;
}

// Average ms from "NEXT" sent to the next pause message, over Steps steps of one runvale process.
double StepRoundTrip(const QString &Runvale, const QString &Dir, const QString &Path, int Steps) {
    LocalConv::Server designer;
    LocalConv::Client commands;
    if (!designer.Listen(QStringLiteral("MARDELLE"), QStringLiteral("ENGINE")))
        return -1;
    int pauses = 0;
    double sent = 0, total = 0;
    bool ok = true;
    designer.OnExecute = [&](const QStringList &lines) {
        if (!lines.value(0).startsWith(QLatin1String("0|Unit1|11:"))) {
            ok = false;
            return;
        }
        if (pauses++ > 0)
            total += Now() - sent;
        if (!commands.IsOpen())
            commands.Open(QStringLiteral("RUNVALE"), QStringLiteral("RUNVALE"));
        sent = Now();
        commands.Execute(pauses > Steps ? QStringLiteral("RESET") : QStringLiteral("NEXT"));
    };
    WriteBreakPoints(Dir, QStringLiteral("Unit1:11"));
    QProcess p;
    p.setWorkingDirectory(Dir);
    p.start(Runvale, {Path, QStringLiteral("D")});
    QDeadlineTimer deadline(60000);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.waitForFinished(0);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return ok && pauses > Steps ? total / Steps : -1;
}

} // namespace

int main(int argc, char **argv) {
    const int steps = argc > 1 ? std::atoi(argv[1]) : 200;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit()); // the fixed socket names stay private to this run
    EnsureQtApplication();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString loop = WriteProject(dir.path(), 1000000);
    WriteBreakPoints(dir.path(), QStringLiteral("Unit1:5"));

    LocalConv::Server designer; // only listens: the linked run sends nothing
    designer.Listen(QStringLiteral("MARDELLE"), QStringLiteral("ENGINE"));
    const bench::Stats unlinked = bench::Measure([&] { return RunLoop(loop, false); });
    const bench::Stats linked = bench::Measure([&] { return RunLoop(loop, true); });
    designer.Close();
    std::printf("10^6-iteration loop in a used unit, ms (min/median)\n");
    std::printf("  unlinked                 %14s\n", bench::Cell(unlinked, 1));
    std::printf("  linked, breakpoint unmet %14s   ratio %s\n", bench::Cell(linked, 1), bench::Ratio(linked, unlinked));

#ifdef RUNVALE_PATH
    const QString stepping = WriteProject(dir.path(), 1000000000);
    const bench::Stats step =
        bench::Measure([&] { return StepRoundTrip(QStringLiteral(RUNVALE_PATH), dir.path(), stepping, steps); });
    std::printf("step round trip against runvale, ms (min/median of %d-step means) %s\n", steps, bench::Cell(step, 3));
#endif
    return 0;
}
