// component_bench: forms of 1,000 / 5,000 / 10,000 named controls, made in code (create, name, parent) and read
// from form text, then freed; microseconds per component, min/median of five runs. The per-component figure should
// stay flat as the form grows. Run on demand: QT_QPA_PLATFORM=offscreen build/bin/component_bench
// (pin it to one core with taskset -c N to compare runs).
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include "BenchStats.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// Builds the text before any timing starts. The kinds repeat in fours, with the index in the name:
// Edit0, Label1, Button2, Panel3, Edit4. ReadFromText relies on this pattern when it looks for the
// last control.
QString FormText(int Count) {
    QString t = QStringLiteral("object BenchForm: TForm\n  Left = 0\n  Top = 0\n  Width = 1000\n  Height = 800\n"
                               "  Caption = 'Bench'\n");
    for (int i = 0; i < Count; ++i) {
        // Forty controls to a row, so none overlap: control 41 lands at x 24, y 30, and a width of
        // 22 leaves a gap of two pixels.
        const int x = (i % 40) * 24, y = (i / 40) * 30;
        switch (i % 4) {
        case 0:
            // Each arg call fills the lowest-numbered placeholder left, so the calls must stay in
            // the order index, x, y.
            t += QStringLiteral("  object Edit%1: TEdit\n    Left = %2\n    Top = %3\n    Width = 22\n    Height = 21\n"
                                "    Text = 'e'\n  end\n")
                     .arg(i).arg(x).arg(y);
            break;
        case 1:
            t += QStringLiteral("  object Label%1: TLabel\n    Left = %2\n    Top = %3\n    Width = 22\n    Height = 13\n"
                                "    AutoSize = False\n    Caption = 'l'\n  end\n")
                     .arg(i).arg(x).arg(y);
            break;
        case 2:
            t += QStringLiteral("  object Button%1: TButton\n    Left = %2\n    Top = %3\n    Width = 22\n    Height = 25\n"
                                "    Caption = 'b'\n  end\n")
                     .arg(i).arg(x).arg(y);
            break;
        default:
            t += QStringLiteral("  object Panel%1: TPanel\n    Left = %2\n    Top = %3\n    Width = 22\n    Height = 25\n"
                                "  end\n")
                     .arg(i).arg(x).arg(y);
            break;
        }
    }
    // Closes the form object opened in the first line.
    return t + QStringLiteral("end\n");
}

// The same mix of kinds and the same grid positions as FormText, so that the two ways of building
// a form can be compared. The form is each control's owner as well as its parent, which is why
// deleting the form frees them all.
TControl *MakeControl(TForm *form, int i) {
    TControl *c;
    switch (i % 4) {
    case 0: c = new TEdit(form); break;
    case 1: c = new TLabel(form); break;
    case 2: c = new TButton(form); break;
    default: c = new TPanel(form); break;
    }
    c->SetName(QStringLiteral("Control%1").arg(i));
    c->SetBounds((i % 40) * 24, (i / 40) * 30, 22, 21);
    c->SetParent(form);
    return c;
}

struct Timing {
    double Make = 0; // us per component
    double Free = 0;
};

// The time includes creating the form itself, spread over the controls.
Timing MadeInCode(int count) {
    QElapsedTimer t;
    t.start();
    auto *form = new TForm(nullptr, 0);
    for (int i = 0; i < count; ++i)
        MakeControl(form, i);
    // Read before the count check, so that printing a mismatch does not add to the figure.
    const double made = double(t.nsecsElapsed());
    if (form->ComponentCount() != count)
        std::printf("  made %d components, expected %d\n", form->ComponentCount(), count);
    t.restart();
    delete form;
    // Nanoseconds to microseconds, then per control: 5,000,000 ns for 1,000 controls is 5 us each.
    return {made / 1000.0 / count, double(t.nsecsElapsed()) / 1000.0 / count};
}

Timing ReadFromText(const QString &text, int count) {
    QElapsedTimer t;
    t.start();
    auto *form = new TForm(nullptr, 0);
    ReadComponentResFromText(text, form);
    const double made = double(t.nsecsElapsed());
    // The last control is a panel only if count is a multiple of four, as 1000, 5000 and 10000 are
    // (999 % 4 is 3). A mismatch is printed but the timing is still returned.
    if (form->ComponentCount() != count || !form->FindComponent(QStringLiteral("Panel%1").arg(count - 1)))
        std::printf("  read %d components, expected %d\n", form->ComponentCount(), count);
    t.restart();
    delete form;
    return {made / 1000.0 / count, double(t.nsecsElapsed()) / 1000.0 / count};
}

} // namespace

int main() {
    EnsureQtApplication();
    std::printf("us per component, min/median of %d runs\n", bench::kRuns);
    std::printf("%-10s %14s %14s %14s %14s\n", "controls", "create+name", "free", "read text", "free");
    // The result is dropped; first-time costs are paid here instead of in the first measured run.
    MadeInCode(200); // warm-up
    for (int count : {1000, 5000, 10000}) {
        std::vector<double> make, freeMade, read, freeRead;
        const QString text = FormText(count);
        for (int r = 0; r < bench::kRuns; ++r) {
            const Timing a = MadeInCode(count);
            make.push_back(a.Make);
            freeMade.push_back(a.Free);
            const Timing b = ReadFromText(text, count);
            read.push_back(b.Make);
            freeRead.push_back(b.Free);
        }
        // Cell hands out eight buffers in turn; the four calls here fit, but more than eight in
        // one printf would overwrite each other.
        std::printf("%-10d %14s %14s %14s %14s\n", count, bench::Cell(bench::Summarise(make)),
                    bench::Cell(bench::Summarise(freeMade)), bench::Cell(bench::Summarise(read)),
                    bench::Cell(bench::Summarise(freeRead)));
    }
    return 0;
}
