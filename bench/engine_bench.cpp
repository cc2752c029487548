// Engine start: generates projects of 100 and 2000 modules (forms of 50 controls and a menu of 48 items with bound events, 200-line scripts,
// all used by the main program) and times the start from the file to the main form, split into reading the file,
// class registration, compile and run of the main program, and the first form's creation; next to reading the same
// file line by line with std::getline. Min/median of five runs (pin it to one core with taskset -c N to compare).
//
//   engine_bench [modules...]        (default 100 2000)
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
#include <vector>

#include "BenchStats.h"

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

struct Figures {
    int Modules = 0;
    size_t Lines = 0;
    long long Kb = 0;
    bench::Stats Getline, Read, Register, Form, Whole;
};

Figures Run(int modules) {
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

    Figures f;
    f.Modules = modules;
    f.Kb = static_cast<long long>(QFileInfo(path).size() / 1024);
    f.Getline = bench::Measure([&] {
        const double t0 = Now();
        std::ifstream in(path.toStdString(), std::ios::binary);
        std::string line;
        f.Lines = 0;
        while (std::getline(in, line))
            ++f.Lines;
        return Now() - t0;
    });
    f.Read = bench::Measure([&] {
        const double t0 = Now();
        const ProjectFile::TEngineProject project = ProjectFile::ReadEngineProjectFile(path, {});
        const double ms = Now() - t0;
        if (int(project.Modules.size()) < modules)
            std::printf("  read %d modules of %d\n", int(project.Modules.size()), modules);
        return ms;
    });
    f.Register = bench::Measure([&] {
        TScriptApp app;
        const double t0 = Now();
        app.RegisterPaletteClasses();
        return Now() - t0;
    });
    std::vector<double> whole, form;
    for (int r = 0; r < bench::kRuns; ++r) {
        // The whole start, to the main form shown; then one more form of 50 controls with their events.
        TScriptApp app;
        double t0 = Now();
        app.Start({path});
        Application->MainForm()->Show();
        whole.push_back(Now() - t0);
        t0 = Now();
        TComponent *second = app.DoCreateForm(Application, QStringLiteral("Form2"));
        static_cast<TCustomForm *>(second)->Show();
        form.push_back(Now() - t0);
    }
    f.Whole = bench::Summarise(whole);
    f.Form = bench::Summarise(form);
    return f;
}

bench::Stats PerModule(const bench::Stats &s, int modules) { return {s.Min / modules, s.Median / modules}; }

} // namespace

int main(int argc, char **argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {100, 2000};
    EnsureQtApplication();
    std::printf("milliseconds, min/median of %d runs\n", bench::kRuns);
    for (int modules : counts) {
        const Figures f = Run(modules);
        std::printf("\nmodules %d, lines %zu, file %lld KB\n", f.Modules, f.Lines, f.Kb);
        std::printf("read line by line   %18s\n", bench::Cell(f.Getline, 1));
        std::printf("read project file   %18s  (%s x line by line)\n", bench::Cell(f.Read, 1),
                    bench::Ratio(f.Read, f.Getline));
        std::printf("register classes    %18s\n", bench::Cell(f.Register, 1));
        std::printf("one more form       %18s  (a form of 50 controls with their events, shown)\n",
                    bench::Cell(f.Form, 1));
        std::printf("whole start         %18s  (to the main form shown)\n", bench::Cell(f.Whole, 1));
        std::printf("whole start/module  %18s\n", bench::Cell(PerModule(f.Whole, f.Modules), 3));
    }
    return 0;
}
