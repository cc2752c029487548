#pragma once
// A small grid that draws and edits cells of its own, and a form to show it on.
#include "controls/ExGrids.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace ExGrids;

class TTestGrid : public TExCustomGrid {
    QV_OBJECT(TTestGrid, TExCustomGrid)
public:
    explicit TTestGrid(TComponent *AOwner) : TExCustomGrid(AOwner) {}
    struct TDrawn {
        Integer Col, Row;
        TRect Rect;
        TGridDrawState State;
    };
    std::vector<TDrawn> Drawn;
    std::map<std::pair<Integer, Integer>, QString> Texts;
    Integer Limit = 0;
    TGridEditStyle Style = gesSimple;
    Integer SetTextCalls = 0;
    bool UseListEditor = true;

    // Each cell in a colour of its own when set, so that moved pixels can be told from repainted ones.
    bool PaintCells = false;

    void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override {
        Drawn.push_back(TDrawn{ACol, ARow, ARect, AState});
        if (PaintCells) {
            Canvas()->Brush()->SetColor(TColor(((ACol * 37) & 0xFF) | (((ARow * 23) & 0xFF) << 8) | 0x400000));
            Canvas()->FillRect(TRect(ARect.Left + 2, ARect.Top + 2, ARect.Right - 2, ARect.Bottom - 2));
        }
    }
    QString GetEditText(Integer ACol, Integer ARow) override { return Texts[{ACol, ARow}]; }
    void SetEditText(Integer ACol, Integer ARow, const QString &Value) override {
        ++SetTextCalls;
        Texts[{ACol, ARow}] = Value;
    }
    QString TextAt(Integer ACol, Integer ARow) { return Texts[{ACol, ARow}]; }
    Integer GetEditLimit() override { return Limit; }
    QString Mask;
    QString GetEditMask(Integer, Integer) override { return Mask; }
    TGridEditStyle GetEditStyle(Integer, Integer) override { return Style; }
    TInplaceEdit *CreateEditor() override {
        return UseListEditor ? new TInplaceEditList(this) : TExCustomGrid::CreateEditor();
    }
    TInplaceEditList *ListEditor() const { return dynamic_cast<TInplaceEditList *>(InplaceEditor()); }
};

struct GridOnForm : ::testing::Test {
    TForm *Form = nullptr;
    TTestGrid *Grid = nullptr;

    // Without border and bars the client area is the control, so pixel positions are exact.
    void Make(Integer W, Integer H, TScrollStyle Bars = ssNone) {
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, W + 40, H + 60);
        Grid = new TTestGrid(Form);
        Grid->SetBorderStyle(bsNone);
        Grid->SetScrollBars(Bars);
        Grid->SetParent(Form);
        Grid->SetBounds(0, 0, W, H);
        Form->Show();
        QApplication::processEvents();
        Form->SetActiveControl(Grid);
        QApplication::processEvents();
    }
    // Drawing outside paint ends on a posted event of the window layer that must run while the grid lives.
    void TearDown() override {
        QApplication::processEvents();
        delete Form;
    }

    QImage Render() {
        Grid->Drawn.clear();
        return Grid->Handle()->grab().toImage();
    }
};

inline QRgb Rgb(const QImage &Img, int X, int Y) {
    return Img.pixel(X, Y) & 0xFFFFFF;
}
