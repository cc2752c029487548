// grid_bench: a 1,000 x 100,000-cell grid offscreen, scrolled one row at a time, a page at a time, and repainted
// whole; reports the time per step (scroll, window move, repaint of what was uncovered) and per painted cell,
// min/median of five runs (pin it to one core with taskset -c N to compare runs).
#include "controls/ExGrids.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>
#include <vector>

#include "BenchStats.h"

namespace {
class TBenchGrid : public TExCustomGrid {
public:
    explicit TBenchGrid(TComponent *AOwner) : TExCustomGrid(AOwner) {}
    long long Cells = 0;
    void DrawCell(Integer ACol, Integer ARow, TRect ARect, ExGrids::TGridDrawState) override {
        ++Cells;
        Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, QString::number(ACol * 7 + ARow));
    }
};
} // namespace

int main() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EnsureQtApplication();
    auto *form = new TForm(nullptr, 0);
    form->SetBounds(0, 0, 800, 400);
    auto *grid = new TBenchGrid(form);
    grid->SetParent(form);
    grid->SetColCount(1000);
    grid->SetRowCount(100000);
    // About 10 x 10 scrolling cells in view.
    grid->SetBounds(0, 0, 65 * 11 + 20, 19 * 12 + 20);
    form->Show();
    QApplication::processEvents();
    grid->Handle()->repaint();
    const long long firstPaint = grid->Cells;
    grid->Cells = 0;

    std::printf("visible scrolling cells: %d x %d (first paint drew %lld cells)\n", grid->VisibleColCount(),
                grid->VisibleRowCount(), firstPaint);
    std::printf("us, min/median of %d runs\n", bench::kRuns);
    // Each step kind: time per step and per painted cell.
    auto steps = [&](const char *name, int count, auto &&step) {
        std::vector<double> perStep, perCell;
        long long cells = 0;
        for (int r = 0; r < bench::kRuns; ++r) {
            grid->SetTopRow(grid->FixedRows());
            grid->Update();
            grid->Cells = 0;
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < count; ++i)
                step();
            const double ns = double(t.nsecsElapsed());
            cells = grid->Cells;
            perStep.push_back(ns / count / 1000.0);
            perCell.push_back(cells ? ns / double(cells) / 1000.0 : -1);
        }
        std::printf("%-26s per step %14s   cells per step %6.1f   per painted cell %12s\n", name,
                    bench::Cell(bench::Summarise(perStep)), double(cells) / count,
                    bench::Cell(bench::Summarise(perCell)));
    };
    steps("scroll one row", 2000, [&] {
        grid->ModifyScrollBar(SB_VERT, SB_LINEDOWN, 0, false);
        grid->Update();
    });
    steps("page down", 500, [&] {
        grid->ModifyScrollBar(SB_VERT, SB_PAGEDOWN, 0, false);
        grid->Update();
    });
    steps("full repaint", 500, [&] {
        grid->Invalidate();
        grid->Update();
    });
    delete form;
    return 0;
}
