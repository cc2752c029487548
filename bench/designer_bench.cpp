// designer_bench: 1,000 controls on a designed form, banded and moved as a group: milliseconds per drag step with
// guide lines off and on, per step with the repaint that shows it, and per release (the bounds applied).
#include "BenchStats.h"

#include "designer/FormDesignr.h"
#include "platform/vcl/ExtCtrls.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {
// Owns the designer and its form for the whole run; the same controls and selection serve each
// drag, so positions carry over from one to the next.
struct TSurface {
    TFormDesigner *Designer = nullptr;
    TDesForm *Form = nullptr;
    TDesignerHook *Hook = nullptr;
    TControl *Grip = nullptr;

    TSurface() {
        Designer = new TFormDesigner(nullptr);
        Form = Designer->NewForm(Application);
        Form->SetBounds(0, 0, 1000, 460);
        for (int i = 0; i < 1000; ++i) {
            auto *p = Construct<TPanel>(Form);
            p->SetName(QStringLiteral("Panel%1").arg(i + 1));
            // 40 columns by 25 rows: i = 999 lands at column 39, row 24, so Left 944 and Top 392,
            // still inside the 1000 by 460 form.
            p->SetBounds(8 + (i % 40) * 24, 8 + (i / 40) * 16, 20, 12);
            p->SetParent(Form);
        }
        Grip = Form->Controls(0);
        Form->Show();
        // Handles the events of the first showing here, so they count in the creation figure and
        // not in the band's.
        QApplication::processEvents();
        Hook = TFormDesigner::HookOf(Form);
    }
    ~TSurface() {
        Form->Free();
        Designer->Free();
    }
    // FormX and FormY are client coordinates of the form. They go through the screen to C's own
    // client area on each call, so the point stays right after C has moved.
    void Mouse(TControl *C, Cardinal Msg, int FormX, int FormY) {
        const TPoint s = Form->ClientToScreen(TPoint{FormX, FormY});
        const TPoint p = C->ScreenToClient(s);
        C->Perform(WM_NCHITTEST, 0, PointToLParam(s.X, s.Y));
        C->Perform(Msg, Msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, PointToLParam(p.X, p.Y));
    }
    void Band() {
        // (2, 2) lies on bare form, as the first panel starts at (8, 8); the far corner lies past
        // the last panel's edge at (964, 404).
        Mouse(Form, WM_LBUTTONDOWN, 2, 2);
        Mouse(Form, WM_MOUSEMOVE, 990, 440);
        Mouse(Form, WM_LBUTTONUP, 990, 440);
    }
};

constexpr int kSteps = 20;

// One drag of the group: kSteps moves of 8 pixels to the right (and 4 up and down), released at the last one;
// the figures are per step and for the release.
void Drag(TSurface &S, bool Repaint, double &PerStep, double &Release) {
    // Read afresh because the previous drag has moved the grip.
    const int x0 = S.Grip->Left() + 5, y0 = S.Grip->Top() + 5;
    S.Mouse(S.Grip, WM_LBUTTONDOWN, x0, y0);
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= kSteps; ++i) {
        S.Mouse(S.Grip, WM_MOUSEMOVE, x0 + 8 * i, y0 + 4 * (i % 2));
        // Without Repaint, events queued by the moves wait for the call after the button is
        // released, and their cost falls in Release.
        if (Repaint)
            QApplication::processEvents();
    }
    PerStep = double(t.nsecsElapsed()) / 1e6 / kSteps;
    t.restart();
    // Step 20 is even, so its vertical offset is 0 and the release comes at the very point of the
    // last move.
    S.Mouse(S.Grip, WM_LBUTTONUP, x0 + 8 * kSteps, y0);
    QApplication::processEvents();
    Release = double(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main() {
    // Qt reads this when the application object is made, so it must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EnsureQtApplication();
    QElapsedTimer t;
    t.start();
    TSurface s;
    std::printf("form of 1000 controls made and shown: %.2f ms\n", double(t.nsecsElapsed()) / 1e6);
    t.restart();
    s.Band();
    std::printf("band over 1000 controls: %.2f ms, %d selected\n", double(t.nsecsElapsed()) / 1e6,
                s.Hook->FSelection ? s.Hook->FSelection->Count() : 0);
    // With fewer controls selected, the drag figures would describe a smaller group.
    if (!s.Hook->FSelection || s.Hook->FSelection->Count() != 1000)
        return 1;
    struct Config {
        const char *Name;
        bool Lines, Repaint;
    } configs[] = {{"step, guide lines off", false, false},
                   {"step, guide lines on", true, false},
                   {"step with repaint, lines on", true, true}};
    std::printf("%-32s %16s %16s\n", "ms (min/median of 5)", "per step", "release");
    for (const Config &c : configs) {
        s.Designer->SetRestrictLines(c.Lines);
        std::vector<double> steps, releases;
        for (int run = 0; run < bench::kRuns; ++run) {
            double step = 0, release = 0;
            Drag(s, c.Repaint, step, release);
            steps.push_back(step);
            releases.push_back(release);
        }
        std::fflush(stdout);
        std::printf("%-32s %16s %16s\n", c.Name, bench::Cell(bench::Summarise(steps)),
                    bench::Cell(bench::Summarise(releases)));
        std::fflush(stdout);
    }
    return 0;
}
