// vcl_bench: (1) a form with 1,000 controls made from form text, shown and freed — microseconds per control;
// (2) 100,000 synthetic mouse moves through the message layer — microseconds per message. Run on demand with
// QT_QPA_PLATFORM=offscreen.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

namespace {

// Lays the controls out on a grid of 40 columns, 24 pixels apart across and 30 down; at 22 pixels
// wide and up to 25 high they do not overlap. Number 45 lands at x = 5 * 24 = 120, y = 30 and, as
// 45 % 4 is 1, is a label. With 1,000 controls the last row starts at y = 720, still inside the
// form's height of 800.
QString FormWithControls(int Count) {
    QString t = QStringLiteral("object BenchForm: TForm\n  Left = 0\n  Top = 0\n  Width = 1000\n  Height = 800\n"
                               "  Caption = 'Bench'\n  OldCreateOrder = False\n  PixelsPerInch = 96\n  TextHeight = 13\n");
    for (int i = 0; i < Count; ++i) {
        const int x = (i % 40) * 24, y = (i / 40) * 30;
        // Four kinds take turns, but a label has no TabOrder, so each group of four uses three
        // numbers: controls 4, 6 and 7 get 3, 4 and 5, without a gap.
        switch (i % 4) {
        case 0:
            t += QStringLiteral("  object Edit%1: TEdit\n    Left = %2\n    Top = %3\n    Width = 22\n    Height = 21\n"
                                "    TabOrder = %4\n    Text = 'e'\n  end\n")
                     .arg(i).arg(x).arg(y).arg(i / 4 * 3);
            break;
        case 1:
            t += QStringLiteral("  object Label%1: TLabel\n    Left = %2\n    Top = %3\n    Width = 22\n    Height = 13\n"
                                "    AutoSize = False\n    Caption = 'l'\n  end\n")
                     .arg(i).arg(x).arg(y);
            break;
        case 2:
            t += QStringLiteral("  object Button%1: TButton\n    Left = %2\n    Top = %3\n    Width = 22\n    Height = 25\n"
                                "    Caption = 'b'\n    TabOrder = %4\n  end\n")
                     .arg(i).arg(x).arg(y).arg(i / 4 * 3 + 1);
            break;
        default:
            t += QStringLiteral("  object Panel%1: TPanel\n    Left = %2\n    Top = %3\n    Width = 22\n    Height = 25\n"
                                "    TabOrder = %4\n  end\n")
                     .arg(i).arg(x).arg(y).arg(i / 4 * 3 + 2);
            break;
        }
    }
    t += QStringLiteral("end\n");
    return t;
}

// Counts the moves that get as far as the virtual method; it does not call the inherited one, so
// that one's cost stays out of the figure.
class TMoveSink : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    long Moves = 0;
    void MouseMove(TShiftState, Integer, Integer) override { ++Moves; }
};

} // namespace

int main() {
    EnsureQtApplication();
    const int controls = 1000;
    const QString text = FormWithControls(controls);
    // One warm-up round, then the measured ones.
    double best = 1e30;
    // The form has no owner, so each round deletes its own. One timer runs through the round, and
    // the times of loading, showing and freeing are differences between its readings.
    for (int round = 0; round < 4; ++round) {
        QElapsedTimer t;
        t.start();
        auto *form = new TForm(nullptr, 0);
        ReadComponentResFromText(text, form);
        const qint64 loaded = t.nsecsElapsed();
        form->Show();
        // Events posted by showing are handled here, so their work counts as part of the showing.
        QApplication::processEvents();
        const qint64 shown = t.nsecsElapsed();
        delete form;
        QApplication::processEvents();
        const double us = double(t.nsecsElapsed()) / 1000.0 / controls;
        if (round == 3)
            std::printf("  (load %.1f, show %.1f, free %.1f us per control)\n", loaded / 1000.0 / controls,
                        (shown - loaded) / 1000.0 / controls, (t.nsecsElapsed() - shown) / 1000.0 / controls);
        // Round 0 is left out and the lowest of the other three is kept; the breakdown printed
        // above is that of the last round, which need not be the best.
        if (round > 0 && us < best)
            best = us;
    }
    std::printf("form of %d controls from form text, shown and freed: %.2f us per control\n", controls, best);

    auto *form = new TForm(nullptr, 0);
    form->SetBounds(0, 0, 400, 300);
    auto *sink = new TMoveSink(form);
    sink->SetParent(form);
    sink->SetBounds(0, 0, 300, 200);
    form->Show();
    QApplication::processEvents();
    QWidget *w = sink->Handle();
    const int moves = 100000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < moves; ++i) {
        // The points walk the sink's 300 x 200 area row by row, so move 301 is at (1, 1), and two
        // moves in a row differ in position.
        const QPoint p(i % 300, (i / 300) % 200);
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        // sendEvent delivers at once and not through the queue, so moves cannot be merged and the
        // event can live on the stack.
        QApplication::sendEvent(w, &e);
    }
    const double us = double(t.nsecsElapsed()) / 1000.0 / moves;
    std::printf("%d mouse moves through the message layer: %.3f us per move (%ld handled)\n", moves, us, sink->Moves);
    delete form;
    return 0;
}
