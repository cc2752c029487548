// Engine start: generates a project of 500 modules (forms of 50 controls and a menu of 48 items with bound events, 200-line scripts,
// all used by the main program) and times the start from the file to the main form, split into reading the file,
// class registration, compile and run of the main program, and the first form's creation; next to reading the same
// file line by line with std::getline.
//
//   engine_bench [modules]        (default 500)
#include "engine/ScriptApp.h"
#include "platform/vcl/Forms.h"
#include "shared/CompExport.h"
#include "shared/ProjectFile.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QString FormText(int m) {
    QString t = QStringLiteral("object Form%1: TForm\r\n  Left = 100\r\n  Top = 100\r\n  Width = 640\r\n"
                               "  Height = 480\r\n  Caption = 'Форма %1'\r\n  OnCreate = Form%1Create\r\n")
                    .arg(m);
    for (int c = 0; c < 50; ++c)
        t += QStringLiteral("  object Box%1: TScrollBox\r\n    Left = %2\r\n    Top = %3\r\n    Width = 60\r\n"
                            "    Height = 20\r\n  end\r\n")
                 .arg(c)
                 .arg(8 + (c % 10) * 62)
                 .arg(8 + (c / 10) * 24);
    // Menu items carry the bound events (the boxes publish none).
    t += QStringLiteral("  object Menu1: TMainMenu\r\n");
    for (int c = 0; c < 48; ++c)
        t += QStringLiteral("    object Item%1: TMenuItem\r\n      Caption = 'Пункт %1'\r\n      OnClick = Box%1Click\r\n"
                            "    end\r\n")
                 .arg(c);
    return t + QStringLiteral("  end\r\nend\r\n");
}

QString ScriptText(int m) {
    QString s = QStringLiteral("var Form%1: TForm;\r\n    Count%1: Integer;\r\n\r\n").arg(m);
    s += QStringLiteral("procedure Form%1Create(Sender: TObject);\r\nbegin\r\n  Count%1 := 0;\r\nend;\r\n\r\n").arg(m);
    // 50 handlers of 4 lines each: about 200 lines with the rest.
    for (int c = 0; c < 48; ++c)
        s += QStringLiteral("procedure Box%1Click(Sender: TObject);\r\nbegin\r\n  Count%2 := Count%2 + %1;\r\nend;\r\n")
                 .arg(c)
                 .arg(m);
    return s + QStringLiteral("\r\nbegin\r\nend.");
}

} // namespace

int main(int argc, char **argv) {
    const int modules = argc > 1 ? std::atoi(argv[1]) : 500;
    EnsureQtApplication();
    QTemporaryDir dir;
    ProjectFile::TCategoryModules categories;
    QString uses;
    for (int m = 1; m <= modules; ++m) {
        categories[m % 4].push_back({QStringLiteral("Unit%1").arg(m), FormText(m), ScriptText(m)});
        uses += (m > 1 ? QStringLiteral(", '") : QStringLiteral("'")) + QStringLiteral("Unit%1'").arg(m);
    }
    const QString main = QStringLiteral("uses %1;\r\nbegin\r\n  Form1 := CreateForm(Application, 'Form1');\r\nend.").arg(uses);
    categories[0].insert(categories[0].begin(), {QStringLiteral("Main"), QString(), main});
    TProjOptions options;
    const QString path = dir.filePath(QStringLiteral("bench.xmd"));
    ProjectFile::SaveLines(path, ProjectFile::WriteProjectItems(ProjectFile::OptionsText(&options), categories));

    double t0 = Now();
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line))
        ++lines;
    const double getlineMs = Now() - t0;

    t0 = Now();
    const QString fileText = ProjectFile::LoadText(path);
    const ProjectFile::TEngineProject project = ProjectFile::ReadEngineProjectText(fileText, {});
    const double readMs = Now() - t0;

    double registerMs, startMs, formMs, wholeMs;
    {
        TScriptApp app;
        t0 = Now();
        app.RegisterPaletteClasses();
        registerMs = Now() - t0;
    }
    {
        // The whole start, to the main form shown.
        TScriptApp app;
        t0 = Now();
        app.Start({path});
        Application->MainForm()->Show();
        wholeMs = Now() - t0;
        t0 = Now();
        TComponent *second = app.DoCreateForm(Application, QStringLiteral("Form2"));
        static_cast<TCustomForm *>(second)->Show();
        formMs = Now() - t0;
        startMs = wholeMs - formMs;
    }
    std::printf("modules %d, lines %zu, file %lld KB\n", int(project.Modules.size()), lines,
                static_cast<long long>(QFileInfo(path).size() / 1024));
    std::printf("read line by line  %8.1f ms\n", getlineMs);
    std::printf("read project file  %8.1f ms  (%.1fx line by line)\n", readMs, readMs / getlineMs);
    std::printf("register classes   %8.1f ms\n", registerMs);
    std::printf("form creation      %8.1f ms  (one form of 50 controls with their events, shown)\n", formMs);
    std::printf("compile and run    %8.1f ms  (start less reading, registration and one form)\n",
                startMs - readMs - registerMs);
    std::printf("whole start        %8.1f ms  (to the main form shown)\n", wholeMs);
    return 0;
}
