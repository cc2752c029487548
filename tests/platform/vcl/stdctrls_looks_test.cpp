// Standard controls over native widgets: edit limits, password glyph and kept selections, the memo's editing
// calls, classic frames by Ctl3D, multi-column and owner-drawn lists and combo boxes.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinDraw.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// Gives each test a form that is already shown, so its controls have native widgets that can be
// focused and grabbed.
struct LooksFixture : ::testing::Test {
    TForm *Form = nullptr;
    void SetUp() override {
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, 400, 300);
        Form->Show();
    }
    // The form owns the controls made on it and frees them too. A test that deletes a control
    // itself has to do so before this point.
    void TearDown() override { delete Form; }
    // T0 is the top edge; T is already taken by the control's type.
    template <class T> T *Make(int L, int T0, int W, int H) {
        auto *c = new T(Form);
        c->SetParent(Form);
        c->SetBounds(L, T0, W, H);
        return c;
    }
    // Handling one event can post others, such as a layout change that asks for a repaint. Several
    // rounds let these settle before the form is grabbed.
    QImage Shot() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        return Form->Handle()->grab().toImage();
    }
    // X and Y are relative to the control, while the image shows the whole window, so the point is
    // mapped first. The alpha byte is masked off, and colours compared with the result need the
    // same mask.
    static QRgb At(const QImage &Img, TWinControl *C, int X, int Y) {
        QPoint p = C->Handle()->mapTo(C->Handle()->window(), QPoint(X, Y));
        return Img.pixel(p) & 0xFFFFFF;
    }
};

TEST_F(LooksFixture, MaxLengthKeepsTheTextCaretAndModifiedFlag) {
    auto *e = Make<TEdit>(8, 8, 120, 21);
    e->SetText(QStringLiteral("abcdef"));
    e->SetModified(true);
    e->SetSelStart(2);
    // The limit of 3 is set while six characters are present. QLineEdit cuts its text when given a
    // shorter maximum, so the edit cannot simply hand the number on: text, caret and modified flag
    // all have to survive.
    e->SetMaxLength(3);
    EXPECT_EQ(e->Text(), QStringLiteral("abcdef"));
    EXPECT_TRUE(e->Modified());
    EXPECT_EQ(e->SelStart(), 2);
    // A text the program sets is never cut by the limit either.
    e->SetText(QStringLiteral("0123456789"));
    EXPECT_EQ(e->Text(), QStringLiteral("0123456789"));
    EXPECT_EQ(e->MaxLength(), 3);
}

TEST_F(LooksFixture, PasswordCharIsTheGlyphShown) {
    auto *e = Make<TEdit>(8, 8, 120, 21);
    e->SetText(QStringLiteral("secret"));
    e->SetPasswordChar(QLatin1Char('*'));
    // displayText() is what the widget paints, as opposed to the text it holds.
    auto *le = static_cast<QLineEdit *>(e->Handle());
    EXPECT_EQ(le->displayText(), QStringLiteral("******"));
    e->SetPasswordChar(QLatin1Char('#'));
    EXPECT_EQ(le->displayText(), QStringLiteral("######"));
    // A null character turns the masking off and the plain text shows again.
    e->SetPasswordChar(QChar());
    EXPECT_EQ(le->displayText(), QStringLiteral("secret"));
    EXPECT_EQ(e->Text(), QStringLiteral("secret"));
}

TEST_F(LooksFixture, SelectionOutlivesTheFocusHiddenOrShown) {
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "HideSelection" : "no HideSelection");
        auto *e = Make<TEdit>(8, 8, 120, 21);
        auto *other = Make<TButton>(8, 40, 80, 25);
        e->SetHideSelection(hide);
        // Otherwise taking the focus could select the whole text, and the last check could not
        // tell whether the old selection came back.
        e->SetAutoSelect(false);
        e->SetText(QStringLiteral("hello world"));
        e->SetFocus();
        QApplication::processEvents();
        // Start 6 and length 5 cover "world", the end of the eleven characters.
        e->SetSelStart(6);
        e->SetSelLength(5);
        other->SetFocus();
        QApplication::processEvents();
        // The edit must answer these even when its widget shows no selection. With HideSelection
        // the widget's own selection is gone by now, so the range has to be remembered apart from
        // it.
        EXPECT_EQ(e->SelStart(), 6);
        EXPECT_EQ(e->SelLength(), 5);
        EXPECT_EQ(e->SelText(), QStringLiteral("world"));
        // Shown while away only without HideSelection.
        EXPECT_EQ(static_cast<QLineEdit *>(e->Handle())->hasSelectedText(), !hide);
        e->SetFocus();
        QApplication::processEvents();
        // With the focus back, the widget itself must have the selection again in both passes.
        EXPECT_EQ(static_cast<QLineEdit *>(e->Handle())->selectedText(), QStringLiteral("world"));
        delete other;
        delete e;
    }
}

TEST_F(LooksFixture, MemoTakesReadOnlySelectAllAndModified) {
    auto *m = Make<TMemo>(8, 8, 160, 60);
    m->SetText(QStringLiteral("one\r\ntwo"));
    auto *t = static_cast<QPlainTextEdit *>(m->Handle());
    m->SetReadOnly(true);
    EXPECT_TRUE(t->isReadOnly());
    m->SetReadOnly(false);
    EXPECT_FALSE(t->isReadOnly());
    m->SelectAll();
    // The line break counts as one character although the text was set with two: 3 + 1 + 3 = 7.
    EXPECT_EQ(m->SelLength(), 7);
    m->SetModified(true);
    // The flag is set through the control and read from Qt's document, which shows that the two
    // are tied together.
    EXPECT_TRUE(t->document()->isModified());
    m->SetModified(false);
    EXPECT_FALSE(m->Modified());
}

TEST_F(LooksFixture, FramesFollowCtl3D) {
    auto *edit3d = Make<TEdit>(8, 8, 120, 21);
    auto *editFlat = Make<TEdit>(8, 40, 120, 21);
    editFlat->SetCtl3D(false);
    auto *list3d = Make<TListBox>(140, 8, 100, 60);
    auto *listFlat = Make<TListBox>(140, 80, 100, 60);
    listFlat->SetCtl3D(false);
    auto *memo3d = Make<TMemo>(250, 8, 100, 60);
    QImage img = Shot();
    // Masked in the same way as the pixels At returns; with the alpha byte left in, no comparison
    // would match.
    const QRgb shadow = ColorToQColor(clBtnShadow).rgb() & 0xFFFFFF;
    const QRgb dark = ColorToQColor(cl3DDkShadow).rgb() & 0xFFFFFF;
    const QRgb frame = ColorToQColor(clWindowFrame).rgb() & 0xFFFFFF;
    const QRgb highlight = ColorToQColor(clBtnHighlight).rgb() & 0xFFFFFF;
    struct Case {
        const char *Name;
        TWinControl *C;
        bool Sunken;
    } cases[] = {{"edit", edit3d, true}, {"flat edit", editFlat, false}, {"list", list3d, true},
                 {"flat list", listFlat, false}, {"memo", memo3d, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Half the height keeps the samples on the vertical edges, away from the corners where
        // frame lines meet.
        const int mid = c.C->Height() / 2, w = c.C->Width();
        // A sunken frame is two pixels deep on the left, shadow and then dark shadow, and ends in
        // the highlight on the right. A flat one is a single line, so the pixel next to it must
        // already differ.
        if (c.Sunken) {
            EXPECT_EQ(At(img, c.C, 0, mid), shadow);
            EXPECT_EQ(At(img, c.C, 1, mid), dark);
            EXPECT_EQ(At(img, c.C, w - 1, mid), highlight);
        } else {
            EXPECT_EQ(At(img, c.C, 0, mid), frame);
            EXPECT_EQ(At(img, c.C, w - 1, mid), frame);
            EXPECT_NE(At(img, c.C, 1, mid), frame);
        }
    }
}

TEST_F(LooksFixture, MultiColumnListRunsDownThenAcross) {
    // The width is chosen to divide evenly: 303 / 3 gives columns of 101 pixels.
    auto *l = Make<TListBox>(8, 8, 303, 100);
    l->SetColumns(3);
    for (int i = 0; i < 40; ++i)
        l->Items()->Add(QString::number(i));
    Shot();
    EXPECT_EQ(l->ColumnWidth(), 101);
    TRect first = l->ItemRect(0), second = l->ItemRect(1);
    EXPECT_EQ(second.Left, first.Left);
    EXPECT_GT(second.Top, first.Top);
    // The first item of the next column sits one column width to the right, at the top.
    int perColumn = 0;
    // Counts the items that share the first one's left edge, which is the number of rows in a
    // column. The bound of 40 ends the loop if the list never wraps, and the assertion below then
    // fails.
    while (perColumn < 40 && l->ItemRect(perColumn).Left == first.Left)
        ++perColumn;
    ASSERT_LT(perColumn, 40);
    TRect next = l->ItemRect(perColumn);
    EXPECT_EQ(next.Left - first.Left, 101);
    EXPECT_EQ(next.Top, first.Top);
}

TEST_F(LooksFixture, TabWidthPlacesTextAtTabStops) {
    auto *plain = Make<TListBox>(8, 8, 200, 40);
    auto *tabbed = Make<TListBox>(8, 60, 200, 40);
    plain->Items()->Add(QStringLiteral("a"));
    tabbed->Items()->Add(QStringLiteral("a\tb"));
    tabbed->SetTabWidth(40);
    QImage img = Shot();
    // The darkest column right of the first letter: where "b" starts. The focused box's dotted focus rectangle
    // runs along the item's edges, outside the letters.
    auto inkColumns = [&](TWinControl *C) {
        // Gathers, from left to right, each x at which the first item has a dark pixel. The inner
        // loop stops at the first one found, so no x is listed twice.
        std::vector<int> cols;
        TRect r = static_cast<TListBox *>(C)->ItemRect(0);
        for (int x = r.Left + 1; x < r.Right - 1; ++x)
            for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
                if (qGray(At(img, C, x, y)) < 100) {
                    cols.push_back(x);
                    break;
                }
        return cols;
    };
    std::vector<int> a = inkColumns(plain), ab = inkColumns(tabbed);
    ASSERT_FALSE(a.empty());
    ASSERT_GT(ab.size(), a.size());
    // Tab widths are in dialog units, a quarter of the average character width each. With an
    // average of 6 pixels, 40 units would make 40 * 6 / 4 = 60 pixels.
    const int stop = 40 * FontTextMetrics(tabbed->Font()).tmAveCharWidth / 4;
    int bStart = 0;
    // Both lists have the same left edge, so the end of the lone "a" also tells where the "a" ends
    // here. The two extra pixels keep a slightly wider edge of that letter from being taken for
    // the "b".
    for (int x : ab)
        if (x > a.back() + 2) {
            bStart = x;
            break;
        }
    // Within the letters' side bearings of the stop.
    EXPECT_NEAR(bStart - a.front(), stop, 4);
}

TEST_F(LooksFixture, OwnerDrawnComboDrawsItsEditPartAndMeasuresItems) {
    auto *c = Make<TComboBox>(8, 8, 150, 21);
    c->SetStyle(csOwnerDrawVariable);
    c->Items()->Add(QStringLiteral("red"));
    c->Items()->Add(QStringLiteral("green"));
    c->SetItemIndex(1);
    std::vector<std::pair<Integer, bool>> drawn;
    c->OnDrawItem = [&](TWinControl *, Integer Index, TRect Rect, TOwnerDrawState State) {
        // Notes for each call which item was drawn and whether it was for the edit part or for a
        // row of the list.
        drawn.emplace_back(Index, State.Contains(odComboBoxEdit));
        c->Canvas()->Brush()->SetColor(Index == 0 ? clRed : clLime);
        c->Canvas()->FillRect(Rect);
    };
    c->OnMeasureItem = [&](TWinControl *, Integer Index, Integer &Height) { Height = 20 + Index * 10; };
    // The handlers were attached after the combo box was set up, so a repaint is requested to have
    // them called.
    c->Handle()->update();
    QImage img = Shot();
    ASSERT_FALSE(drawn.empty());
    // The last drawing must be item 1, the selected one, in the edit part.
    EXPECT_EQ(drawn.back(), (std::pair<Integer, bool>(1, true)));
    // A third of the width is well to the left of the drop-down button, inside the area the
    // handler fills with lime.
    EXPECT_EQ(At(img, c, c->Width() / 3, c->Height() / 2), 0x00FF00u);
    // The handler gives 20 + 0 * 10 = 20 for the first item and 20 + 1 * 10 = 30 for the second.
    EXPECT_EQ(c->ItemHeightOf(0), 20);
    EXPECT_EQ(c->ItemHeightOf(1), 30);
}

} // namespace
