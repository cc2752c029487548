// project_bench: the designer's project manager on a generated project of 500 modules (forms of 50 controls, scripts
// of 200 lines): open until the main page is shown, save through the project manager next to SaveLines of the same
// lines, and the program's start until the main window is shown (each start in a process of its own).
#include "BenchStats.h"

#include "ide/DesignProject.h"
#include "ide/Main.h"
#include "ide/ScriptEditor.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/Forms.h"
#include "shared/ProjectFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kModules = 500;
constexpr int kControls = 50;
constexpr int kScriptLines = 200;

// Builds the form as text, with its controls in five columns and ten rows. Button, edit and label
// alternate: control 7 is Edit7 (7 % 3 = 1) at Left 248 (8 + 2 * 120) and Top 48 (8 + 1 * 40).
QString FormText(const QString &Name) {
    QString t = QStringLiteral("object %1: TForm\r\n  Left = 0\r\n  Top = 0\r\n  Width = 640\r\n  Height = 480\r\n"
                               "  Caption = '%1'\r\n")
                    .arg(Name);
    for (int i = 0; i < kControls; ++i) {
        const int x = 8 + (i % 5) * 120, y = 8 + (i / 5) * 40;
        switch (i % 3) {
        case 0:
            // arg() replaces every occurrence of the lowest-numbered marker, so one arg(i) fills
            // the name, the caption and the tab order together.
            t += QStringLiteral("  object Button%1: TButton\r\n    Left = %2\r\n    Top = %3\r\n    Width = 100\r\n"
                                "    Height = 25\r\n    Caption = 'Кнопка %1'\r\n    TabOrder = %1\r\n  end\r\n")
                     .arg(i)
                     .arg(x)
                     .arg(y);
            break;
        case 1:
            t += QStringLiteral("  object Edit%1: TEdit\r\n    Left = %2\r\n    Top = %3\r\n    Width = 100\r\n"
                                "    Height = 21\r\n    Text = 'Поле %1'\r\n    TabOrder = %1\r\n  end\r\n")
                     .arg(i)
                     .arg(x)
                     .arg(y);
            break;
        default:
            t += QStringLiteral("  object Label%1: TLabel\r\n    Left = %2\r\n    Top = %3\r\n    Width = 60\r\n"
                                "    Height = 13\r\n    Caption = 'Метка %1'\r\n  end\r\n")
                     .arg(i)
                     .arg(x)
                     .arg(y);
            break;
        }
    }
    return t + QStringLiteral("end\r\n");
}

// Two header lines, then five-line handlers until at least 194 lines are there, then five closing
// lines. With the present constants that is 39 handlers and 202 lines, since whole blocks are
// added.
QString Script(const QString &Name) {
    QStringList lines{QStringLiteral("var %1: TForm;").arg(Name), QString()};
    for (int i = 0; lines.size() < kScriptLines - 6; ++i) {
        lines << QStringLiteral("procedure %1_Button%2_Click(Sender: TObject);").arg(Name).arg(i)
              << QStringLiteral("begin") << QStringLiteral("  ShowMessage('Нажата кнопка %1');").arg(i)
              << QStringLiteral("end;") << QString();
    }
    lines << QStringLiteral("{@$-$@}") << QString() << QStringLiteral("begin") << QString() << QStringLiteral("end.");
    return lines.join(QStringLiteral("\r\n"));
}

// The project's lines: "Main", "Главная_форма" and forms spread over the five categories.
QStringList ProjectItems() {
    ProjectFile::TCategoryModules categories;
    // The second field is the form text and the third the script; this module has a script and no
    // form.
    categories[0].push_back({QStringLiteral("Main"), QString(),
                             QStringLiteral("uses 'Главная_форма';\r\n\r\nbegin\r\n  MainForm := CreateForm(Application, "
                                            "'MainForm');\r\nend.")});
    categories[0].push_back({QStringLiteral("Главная_форма"), FormText(QStringLiteral("MainForm")),
                             Script(QStringLiteral("MainForm"))});
    // Starts at 2 because two modules are already in place, which brings the total to kModules.
    // With five categories module 7 goes to category 2, named with three digits, while its form is
    // plain Form7.
    for (int i = 2; i < kModules; ++i) {
        const QString name = QStringLiteral("Form%1").arg(i);
        categories[size_t(i % ModuleCategoryCount)].push_back({QStringLiteral("Модуль%1").arg(i, 3, 10, QLatin1Char('0')), FormText(name),
                                                               Script(name)});
    }
    return ProjectFile::WriteProjectItems(QStringLiteral("object TProjOptions\r\nend\r\n"), categories);
}

// Several passes, because handling one event may post others that a single pass leaves behind. The
// fixed number keeps it from waiting for events still to come.
void Pump() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// One start as the program does it, timed until the main window is shown; printed for the parent.
int ChildStart(const QString &Folder) {
    // Started before the application object exists, so creating it counts as part of the start;
    // loading the process does not.
    QElapsedTimer t;
    t.start();
    EnsureQtApplication();
    Application->Initialize();
    Application->SetTitle(QStringLiteral("Qorvex"));
    TDesignerWindows w = CreateDesignerWindows(Folder);
    w.Main->Show();
    Pump();
    // Reports -1 if the main window is not visible or no project is open, so a failed start cannot
    // pass for a fast one.
    const double ms = w.Main->Visible() && w.Project->FProjectOpen ? double(t.nsecsElapsed()) / 1e6 : -1;
    std::printf("%.3f\n", ms);
    // _Exit skips the flushing of stdio buffers, and output to a pipe is buffered, so without this
    // the parent would read nothing. It skips destructors too, which keeps the teardown out of the
    // child's run.
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The same executable plays both roles, chosen by the environment. The test comes before the
    // application is created, since ChildStart has to create it under its own clock.
    if (qEnvironmentVariable("QORVEX_PROJECT_BENCH_CHILD") == QStringLiteral("start"))
        return ChildStart(qEnvironmentVariable("QORVEX_PROJECT_BENCH_DIR"));
    InitParams(argc, argv);
    EnsureQtApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Big.xmd"));
    const QStringList items = ProjectItems();
    ProjectFile::SaveLines(path, items);
    std::printf("project: %d modules, %lld lines, %.1f MB\n", kModules, qlonglong(items.join(QStringLiteral("\r\n"))
                                                                                      .count(QLatin1Char('\n'))),
                double(QFileInfo(path).size()) / 1e6);

    // Start: a process per run, as a user starts the program.
    const bench::Stats start = bench::Measure([&] {
        QProcess p;
        // Starts from the parent's environment, so the platform chosen above reaches the child as
        // well.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QORVEX_PROJECT_BENCH_CHILD"), QStringLiteral("start"));
        env.insert(QStringLiteral("QORVEX_PROJECT_BENCH_DIR"), dir.path());
        p.setProcessEnvironment(env);
        p.start(QString::fromLocal8Bit(argv[0]), {});
        // False if the child could not be started or is still running after 60 seconds; either way
        // the run counts as failed.
        if (!p.waitForFinished(60000))
            return -1.0;
        bool ok = false;
        // Empty or unreadable output leaves ok false and gives -1, the same value the child prints
        // for a failed start.
        const double ms = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
        return ok ? ms : -1.0;
    });

    Application->Initialize();
    TDesignerWindows w = CreateDesignerWindows(dir.path());
    w.Main->Show();
    Pump();
    TDesProjectForm *project = w.Project;
    project->FModified = false;
    // Leaves no project open, so the first measured open starts from the same state as the later
    // ones.
    project->CloseProject();

    const bench::Stats open = bench::Measure([&] {
        QElapsedTimer t;
        t.start();
        project->OpenProjectFile(path);
        Pump();
        // The open counts only if there is exactly one page and its form is visible.
        const bool shown = ScriptIDEEditor && ScriptIDEEditor->PageCount() == 1 &&
                           ScriptIDEEditor->Page(0)->HostForm && ScriptIDEEditor->Page(0)->HostForm->Visible();
        // Read before the project is closed, so that closing, needed for the next run, is not
        // timed.
        const double ms = double(t.nsecsElapsed()) / 1e6;
        project->CloseProject();
        Pump();
        return shown ? ms : -1.0;
    });

    // Opened once more because each measured run closed the project, and saving needs it open.
    project->OpenProjectFile(path);
    Pump();
    const QString out = dir.filePath(QStringLiteral("Saved.xmd"));
    // Answers dialogs without a user: a save dialog gets the output path, and any dialog is
    // accepted. The hook holds out by reference and stays installed, so out has to live until the
    // process ends.
    SetCommonDialogAnswerHook([&out](TCommonDialog *d) {
        if (auto *s = dynamic_cast<TSaveDialog *>(d))
            s->SetFileName(out);
        return true;
    });
    const bench::Stats save = bench::Measure([&] {
        QElapsedTimer t;
        t.start();
        const bool ok = project->WriteProjectFile();
        return ok ? double(t.nsecsElapsed()) / 1e6 : -1.0;
    });
    // The baseline writes the generated lines to a file of its own, which leaves the saved file
    // intact for the comparison below.
    const QString plain = dir.filePath(QStringLiteral("Plain.xmd"));
    const bench::Stats lines = bench::Measure([&] {
        QElapsedTimer t;
        t.start();
        ProjectFile::SaveLines(plain, items);
        return double(t.nsecsElapsed()) / 1e6;
    });
    // Compares the two files as loaded lines and not byte by byte.
    const bool same = ProjectFile::LoadLines(out) == ProjectFile::LoadLines(plain);

    std::printf("%-44s %s ms\n", "start to main window shown (min/median)", bench::Cell(start));
    std::printf("%-44s %s ms\n", "open, main page shown (min/median)", bench::Cell(open));
    std::printf("%-44s %s ms\n", "save through the project manager", bench::Cell(save));
    std::printf("%-44s %s ms\n", "SaveLines of the same lines", bench::Cell(lines));
    // Without a valid figure on both sides the ratio would mean nothing, so it is left out.
    if (save.Valid() && lines.Valid())
        std::printf("%-44s %.2f (median)\n", "save / SaveLines", save.Median / lines.Median);
    std::printf("saved file %s the generated one\n", same ? "equals" : "DIFFERS FROM");
    project->FModified = false;
    // Needed before _Exit, which would drop any results still buffered.
    std::fflush(stdout);
    std::_Exit(0);
}
