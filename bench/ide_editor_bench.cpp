// The code editor on a generated 50,000-line script: open time (text and first paint) beside QPlainTextEdit
// opening the same text, and keystroke-to-repaint at the first, middle and last line, also while the procedure
// tree is being rebuilt. Figures are min/median over the runs, in milliseconds.
#include "ide/ScriptEditor.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Repeats a ten-line procedure block, so 50,000 lines hold 5,000 procedures. The size is tested
// between blocks, so the list can overshoot by up to nine lines: asked for 25, it reaches 30 and
// the trim drops five.
QString Script(int Lines) {
    QStringList l;
    l.reserve(Lines);
    for (int i = 0; l.size() < Lines; ++i) {
        l << QStringLiteral("procedure Proc%1(Sender: TObject);").arg(i) << QStringLiteral("var")
          << QStringLiteral("  I: Integer; // counter %1").arg(i) << QStringLiteral("begin")
          << QStringLiteral("  for I := 1 to %1 do").arg(i % 97) << QStringLiteral("  begin")
          << QStringLiteral("    Form1.Caption := 'Строка ' + IntToStr(I); { note }") << QStringLiteral("  end;")
          << QStringLiteral("end;") << QString();
    }
    while (l.size() > Lines)
        l.removeLast();
    return l.join(QStringLiteral("\r\n"));
}

struct TStats {
    double Min = 0, Median = 0, Max = 0;
};
// Takes the vector by value, so sorting leaves the caller's order alone. With an even count the
// median is the upper of the two middle values: 40 keystrokes give V[20], the 21st smallest. No
// samples give all zeros.
TStats Of(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    if (V.empty())
        return {};
    return {V.front(), V[V.size() / 2], V.back()};
}

// Bare host for the editor under test: the styler is the one service it supplies, and the rest
// answer with null, empty or a fixed result. S is borrowed and has to outlive the editor.
struct THost : IScriptEditorHost {
    TScriptMemoStyler *S = nullptr;
    TScriptModule *OpenModule(const QString &) override { return nullptr; }
    bool StorePage(TScriptModule *) override { return true; }
    void SetActiveWindow(TCustomForm *) override {}
    TCustomForm *ActiveWindow() override { return nullptr; }
    void AddWindowItem(const QString &) override {}
    void RemoveWindowItem(const QString &) override {}
    QStringList ModuleNames() override { return {}; }
    QString ProgramFolder() override { return QString(); }
    TScriptMemoStyler *Styler() override { return S; }
    TCustomImageList *TreeImages() override { return nullptr; }
    TCustomImageList *MenuImages() override { return nullptr; }
    TBasicAction *BreakPointAction() override { return nullptr; }
    TCustomForm *MainWindow() override { return nullptr; }
    bool IsDesignModified(TCustomForm *) override { return false; }
    std::vector<TComponent *> DesignedModules() override { return {}; }
    void FreeModuleEditors() override {}
};

double Ms(const QElapsedTimer &T) { return double(T.nsecsElapsed()) / 1e6; }

// One typed character at the caret and the repaint that shows it.
double Keystroke(TScriptMemo *M) {
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // sendEvent runs the handlers before it returns and does not take over the event, so both
    // events can live on the stack.
    QApplication::sendEvent(M->Handle(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(M->Handle(), &release);
    // repaint() paints at once; update() would only post the work and leave it outside the
    // measured time.
    M->Handle()->repaint();
    return Ms(t);
}
} // namespace

int main() {
    EnsureQtApplication();
    const int kLines = 50000, kRuns = 5, kKeys = 40;
    const QString text = Script(kLines);
    TScriptMemoStyler styler(nullptr);
    styler.ApplyScriptDefaults();
    THost host;
    host.S = &styler;

    std::vector<double> ours, reference;
    for (int run = 0; run < kRuns; ++run) {
        TForm form(nullptr, 0);
        form.SetBounds(0, 0, 900, 700);
        auto *memo = new TScriptMemo(&form);
        memo->SetParent(&form);
        memo->SetAlign(alClient);
        memo->SetStyler(&styler);
        form.Show();
        // The empty window is shown and its events handled before the clock starts, so the figure
        // holds just the text and its paint.
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        memo->SetText(text);
        memo->Handle()->repaint();
        ours.push_back(Ms(t));

        QPlainTextEdit plain;
        plain.resize(900, 700);
        plain.show();
        QApplication::processEvents();
        t.restart();
        plain.setPlainText(text);
        plain.repaint();
        reference.push_back(Ms(t));
    }
    const TStats o = Of(ours), r = Of(reference);
    std::printf("open %d lines: editor min %.1f ms median %.1f ms; QPlainTextEdit min %.1f ms median %.1f ms; "
                "ratio of medians %.2f\n",
                kLines, o.Min, o.Median, r.Min, r.Median, o.Median / r.Median);

    TScriptIDEEditor *ed = new TScriptIDEEditor(nullptr, &host);
    ed->SetBounds(0, 0, 900, 700);
    TScriptModule *page = ed->OpenModulePage(nullptr, nullptr, QStringLiteral("Big"), text);
    ed->Show();
    QApplication::processEvents();
    TScriptMemo *m = page->Memo;
    // Line numbers count from zero: 0, 25000 and 49999.
    for (const auto &[name, line] : {std::pair{"first", 0}, std::pair{"middle", kLines / 2},
                                     std::pair{"last", kLines - 1}}) {
        m->SetCaretPos(4, line);
        m->ScrollToCaret();
        // Paints the scrolled view now, so the first keystroke is not charged for it.
        m->Handle()->repaint();
        std::vector<double> keys;
        for (int k = 0; k < kKeys; ++k)
            keys.push_back(Keystroke(m));
        const TStats s = Of(keys);
        std::printf("keystroke at the %s line: min %.2f ms median %.2f ms max %.2f ms\n", name, s.Min, s.Median,
                    s.Max);
    }

    // Keystrokes arriving every 10 ms (a fast typist) while the tree is rebuilt: from the moment each is due to its
    // repaint. The refresh is run again until enough keystrokes fell inside one.
    m->SetCaretPos(4, kLines / 2);
    m->ScrollToCaret();
    std::vector<double> during;
    double refreshMs = 0;
    // A pass adds at most ten samples, so reaching 40 takes at least four passes.
    while (during.size() < size_t(kKeys)) {
        m->SetTreeOutdated(true);
        QElapsedTimer clock;
        clock.start();
        std::vector<double> batch;
        bool refreshing = true;
        for (int k = 0; k < 10; ++k) {
            const double due = 10.0 * k;
            // A timer callback runs only while events are processed, so a keystroke falls inside
            // the refresh only if the refresh itself pumps events. due is copied because it ends
            // with the loop body; the rest is captured by reference and must outlive the last
            // callback.
            QTimer::singleShot(int(due), [&, due] {
                // Lateness counts as part of the delay: a key due at 30 ms that gets its turn at
                // 42 ms and takes 2 ms is recorded as 14 ms.
                const double waited = Ms(clock) - due;
                const double key = Keystroke(m);
                if (refreshing)
                    batch.push_back(waited + key);
            });
        }
        QElapsedTimer refresh;
        refresh.start();
        ed->RefreshProcedureTree();
        refreshMs = Ms(refresh);
        // Callbacks that fire from here on still type their character but add no sample.
        refreshing = false;
        during.insert(during.end(), batch.begin(), batch.end());
        QElapsedTimer settle;
        settle.start();
        // The last key is due 90 ms after the pass began, so 120 ms more lets the remaining
        // callbacks run while the locals they refer to still exist.
        while (settle.elapsed() < 120)
            QApplication::processEvents();
    }
    const TStats d = Of(during);
    std::printf("keystroke during a tree refresh of %.0f ms (%d nodes): min %.2f ms median %.2f ms max %.2f ms\n",
                refreshMs, page->Tree->Items()->Count(), d.Min, d.Median, d.Max);
    // Deleted by hand because it has no owner, and before host and styler, which it uses, leave
    // scope.
    delete ed;
    return 0;
}
