// grid_bench: a 1,000 x 100,000-cell grid scrolled one row at a time through 10,000 rows offscreen; reports the
// time per scroll step (scroll, window move, repaint of what was uncovered) and per painted cell.
#include "controls/ExGrids.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>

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

    constexpr int Steps = 10000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Steps; ++i) {
        grid->ModifyScrollBar(SB_VERT, SB_LINEDOWN, 0, false);
        grid->Update();
    }
    const double ns = double(t.nsecsElapsed());
    std::printf("visible scrolling cells: %d x %d (first paint drew %lld cells)\n", grid->VisibleColCount(),
                grid->VisibleRowCount(), firstPaint);
    std::printf("top row after %d steps: %d\n", Steps, grid->TopRow());
    std::printf("per scroll step: %.1f us\n", ns / Steps / 1000.0);
    std::printf("cells painted: %lld, per painted cell: %.2f us\n", grid->Cells,
                grid->Cells ? ns / double(grid->Cells) / 1000.0 : 0.0);
    delete form;
    return 0;
}
