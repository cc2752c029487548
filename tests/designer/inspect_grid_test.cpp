// The inspector grid over rows of its own (a test descendant answers the row operations): painting, the value
// edit's place, scrolling, keys, mouse, the splitter, the name hint and the value edit's ties to the grid.
#include "designer/InspectGrid.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Inspect;

namespace {

// The mask drops the alpha byte, so a pixel compares equal to the 24-bit value Rgb gives whatever
// format the grabbed image has.
QRgb Px(const QImage &Img, int X, int Y) { return Img.pixel(X, Y) & 0xFFFFFF; }
// TColor keeps red in its low byte and QRgb keeps it in bits 16 to 23, so red and blue change
// places: 0xF0FBFF becomes 0xFFFBF0. ColorToRGB comes first because system colours such as
// clWindow are indexes and have no channels to swap until resolved.
QRgb Rgb(TColor C) {
    C = ColorToRGB(C);
    return QRgb(((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF));
}

// One row's answers to the grid's questions. The grid is not told when a test changes a field
// here; the value edit sees the change when the row is loaded again, by UpdateEditor or by moving
// to the row from another one.
struct TRow {
    Integer Level = 1;
    QString Name, Value;
    bool Expandable = false, Expanded = false, ReadOnly = false;
    TInplaceButtonKind Kind = ibkNone;
    QStringList Values;
};

class TTestGrid : public TInspectorGrid {
public:
    using TInspectorGrid::TInspectorGrid;
    std::vector<TRow> Rows;
    // The default -1 matches no row, so reading values works until a test picks one.
    Integer Throwing = -1; // the row whose value cannot be read
    int DblClicks = 0, Applies = 0, Toggles = 0;
    // The edit's text at each successful apply, oldest first. A refused apply adds nothing,
    // because the throw comes before the recording.
    QStringList Applied;
    bool FailApply = false;
    bool RebuildOnApply = false; // applying rebuilds the rows, as a changed value may

    Integer RowCount() override { return Integer(Rows.size()); }
    Integer RowLevel(Integer I) override { return Rows[size_t(I)].Level; }
    QString RowName(Integer I) override { return Rows[size_t(I)].Name; }
    QString RowValue(Integer I) override {
        if (I == Throwing)
            throw Exception(QStringLiteral("Access violation"));
        return Rows[size_t(I)].Value;
    }
    bool RowExpandable(Integer I) override { return Rows[size_t(I)].Expandable; }
    bool RowExpanded(Integer I) override { return Rows[size_t(I)].Expanded; }
    // Flips the flag and repaints, but adds and removes no rows, so row numbers stay the same
    // after a toggle and the tests can go on using them.
    void ToggleRow(Integer I) override {
        ++Toggles;
        Rows[size_t(I)].Expanded = !Rows[size_t(I)].Expanded;
        Invalidate();
    }
    void ValueDblClick() override { ++DblClicks; }
    // Stands for storing the typed value. A refusal throws before the counters or the row change,
    // so a failed apply leaves the row's value as it was and the edit can be restored from it.
    void ApplyEdit() override {
        if (FailApply)
            throw std::runtime_error("refused");
        ++Applies;
        Applied << Edit()->Text();
        // The new text is written back before any rebuild, since UpdateEditor below loads the edit
        // from this value and would otherwise bring the old text back.
        Rows[size_t(CurrentRow())].Value = Edit()->Text();
        // The rebuild runs inside the edit's own call to apply, so the edit is placed and loaded
        // again while it may still be closing its list.
        if (RebuildOnApply) {
            UpdateScrollBar();
            PlaceEditor();
            UpdateEditor();
        }
    }
    QString CurrentValue() override { return Rows[size_t(CurrentRow())].Value; }
    bool CurrentReadOnly() override { return Rows[size_t(CurrentRow())].ReadOnly; }
    TInplaceButtonKind CurrentButtonKind() override { return Rows[size_t(CurrentRow())].Kind; }
    bool CurrentNumeric() override { return false; }
    // Appends without clearing, so the caller has to empty the list first; RowsAndEditGeometry
    // checks that a row without values ends up with none.
    void FillDropDown(TStrings *List) override {
        for (const QString &v : Rows[size_t(CurrentRow())].Values)
            List->Add(v);
    }
    using TInspectorGrid::IndentX;
};

// A shown form with one grid at a fixed size, and helpers that send input straight to a control's
// widget. Delivery therefore does not depend on the real mouse, the real clock or which window is
// in front.
struct GridOnForm : ::testing::Test {
    TForm *Form = nullptr;
    TTestGrid *Grid = nullptr;
    // Made-up event time in milliseconds. Mouse moves it on with each event, and a test can add to
    // it to let time pass without waiting.
    Cardinal Clock = 10000;

    // The form both owns and parents the grid, so deleting the form is enough to free it. The form
    // is shown and the events are processed here so that windows exist and client sizes are
    // settled before a test measures them.
    void SetUp() override {
        Form = new TForm(nullptr, 0);
        Form->SetBounds(30, 30, 400, 400);
        Grid = new TTestGrid(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(10, 10, 250, 200);
        Form->Show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // Events still queued are delivered while their widgets are alive.
        QApplication::processEvents();
        delete Form;
    }
    // Rows "Row0".."RowN-1" with values "v0".., then the editor loaded from row 0.
    void Fill(Integer N) {
        // Replaces the rows but leaves the current row and the scroll position alone; row 0 is
        // loaded because the tests call this on a fresh grid.
        Grid->Rows.clear();
        for (Integer i = 0; i < N; ++i)
        {
            TRow r;
            r.Name = QStringLiteral("Row%1").arg(i);
            r.Value = QStringLiteral("v%1").arg(i);
            Grid->Rows.push_back(r);
        }
        Reload();
    }
    // Brings the grid in line with changed Rows. The scroll bar comes first because showing or
    // hiding it changes ClientWidth, from which the edit's width is taken; the text is loaded once
    // the edit is in place.
    void Reload() {
        Grid->UpdateScrollBar();
        Grid->PlaceEditor();
        Grid->UpdateEditor();
        Grid->Invalidate();
        QApplication::processEvents();
    }
    // The number of whole rows in view; the division drops a partly visible one. A client height
    // of 198 with rows of 16 pixels gives 12.
    Integer Fit() { return Grid->ClientHeight() / Grid->RowHeight(); }
    // Events at client points (the static edge is one pixel).
    void Mouse(TWinControl *C, QEvent::Type T, TPoint Client, Qt::MouseButton B = Qt::LeftButton) {
        QWidget *w = C->Handle();
        const QMargins m = C->NonClientMargins();
        // The widget includes the control's border, so the margins are added to get from client to
        // widget coordinates: with a one-pixel edge, client (30, 5) is sent as (31, 6).
        const QPoint at(Client.X + m.left(), Client.Y + m.top());
        // Moves and releases report no button held, even in the middle of a drag. The grid has to
        // remember a drag from the press until the release, and cannot read it from the move.
        QMouseEvent e(T, at, at, w->mapToGlobal(at), B,
                      T == QEvent::MouseButtonRelease || T == QEvent::MouseMove ? Qt::NoButton : B, Qt::NoModifier);
        // A click takes two steps of 50, so two clicks in a row have their presses 100 ms apart,
        // which the tests rely on being within the double-click time.
        Clock += T == QEvent::MouseButtonDblClick ? 10 : 50;
        e.setTimestamp(Clock);
        QApplication::sendEvent(w, &e);
    }
    void Click(TWinControl *C, TPoint P) {
        Mouse(C, QEvent::MouseButtonPress, P);
        Mouse(C, QEvent::MouseButtonRelease, P);
    }
    // Text is the character the key would type. Passing "\r" or "\n" for Enter lets a test see
    // whether the edit swallows the character or inserts it.
    void Key(TWinControl *C, int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString &Text = {}) {
        QKeyEvent press(QEvent::KeyPress, QtKey, Mods, Text);
        QApplication::sendEvent(C->Handle(), &press);
        QKeyEvent release(QEvent::KeyRelease, QtKey, Mods, Text);
        QApplication::sendEvent(C->Handle(), &release);
        QApplication::processEvents();
    }
    // An angle of 120 is one notch. Positive notches turn the wheel away from the user and scroll
    // up, so Wheel(-1) goes one row down.
    void Wheel(int Notches) {
        QWidget *w = Grid->Handle();
        const QPoint at(60, 20);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * Notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        QApplication::processEvents();
    }
    // A client point at half the row's height. The row must be in view, because RowRect is empty
    // for one that is not and the point would then miss it.
    TPoint RowPoint(Integer Row, Integer X) {
        const TRect r = Grid->RowRect(Row);
        return TPoint{X, r.Top + r.Height() / 2};
    }
};

TEST_F(GridOnForm, FreshGridAndItsValueEdit) {
    // This grid never gets a parent, so what is checked is what the constructor sets up without a
    // window.
    auto *plain = new TInspectorGrid(Form);
    EXPECT_EQ(plain->Width(), 150);
    EXPECT_EQ(plain->Height(), 300);
    EXPECT_EQ(plain->Splitter(), 80);
    EXPECT_EQ(plain->TopRow(), 0);
    EXPECT_EQ(plain->CurrentRow(), 0);
    EXPECT_EQ(plain->Color(), clWindow);
    EXPECT_EQ(plain->SelectedColor(), clBtnFace);
    EXPECT_EQ(plain->SelectedFrameColor(), TColor(0x808080));
    EXPECT_TRUE(plain->TabStop());
    EXPECT_TRUE(plain->DoubleBuffered());
    // The base class has answers of its own: a row's name is its number, and the value is a
    // numeric drop-down. TTestGrid overrides these, so they can be seen only on a plain grid.
    EXPECT_EQ(plain->RowName(3), QStringLiteral("3"));
    EXPECT_EQ(plain->CurrentButtonKind(), ibkDropDown);
    EXPECT_TRUE(plain->CurrentNumeric());
    TInspectorEdit *edit = plain->Edit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Parent(), plain);
    EXPECT_EQ(edit->Grid(), plain);
    EXPECT_FALSE(edit->Ctl3D());
    EXPECT_EQ(edit->Color(), clBtnFace);
    EXPECT_EQ(edit->FrameColor(), TColor(0x808080));
    EXPECT_EQ(edit->DropDownWidth(), 150);
    ASSERT_NE(plain->HintWindow(), nullptr);
    EXPECT_EQ(plain->HintWindow()->Color(), clInfoBk);
    // Row height: "W" on the grid's canvas plus 3.
    EXPECT_EQ(Grid->RowHeight(), Grid->Canvas()->TextHeight(QStringLiteral("W")) + 3);
    // Colours reach the edit.
    Grid->SetSelectedColor(clYellow);
    Grid->SetSelectedFrameColor(clRed);
    EXPECT_EQ(Grid->Edit()->Color(), clYellow);
    EXPECT_EQ(Grid->Edit()->FrameColor(), clRed);
    // The form owns this grid too; deleting it here takes it off the form's list, so TearDown does
    // not free it again.
    delete plain;
}

TEST_F(GridOnForm, RowsGivenBeforeTheWindowExistsGetTheirScrollBar) {
    auto *late = new TTestGrid(Form);
    for (int i = 0; i < 50; ++i) {
        TRow r;
        r.Name = QStringLiteral("Row%1").arg(i);
        late->Rows.push_back(r);
    }
    // Both calls come before there is a window or even a final size. What they work out has to be
    // applied again once SetParent leads to the window's creation, or the bar would be missing and
    // the edit misplaced.
    late->UpdateScrollBar();
    late->PlaceEditor();
    late->SetBounds(270, 10, 120, 100);
    late->SetParent(Form);
    QApplication::processEvents();
    ASSERT_TRUE(late->HandleAllocated());
    EXPECT_TRUE(late->ScrollBarVisible(SB_VERT));
    // Row 0 starts at 0 and the edit begins one pixel above its row, hence -1.
    EXPECT_EQ(late->Edit()->Top(), -1) << "the edit over row 0";
    EXPECT_EQ(late->Edit()->Width(), late->ClientWidth() - late->Splitter() - 1);
}

TEST_F(GridOnForm, NoRowsPaintOnlyTheBackgroundAndIgnoreKeys) {
    // With no rows CurrentRow() is still 0, so painting, keys and clicks must check the row count
    // before asking about the current row; otherwise TTestGrid would read past the end of Rows.
    Fill(0);
    EXPECT_EQ(Grid->Edit()->Width(), 0);
    EXPECT_EQ(Grid->Edit()->Height(), 0);
    QImage img = Grid->Handle()->grab().toImage();
    EXPECT_EQ(Px(img, 40, 40), Rgb(clWindow));
    // The image includes the one-pixel edge, so the splitter's client position is moved right by
    // 1.
    EXPECT_EQ(Px(img, 1 + Grid->Splitter(), 5), Rgb(clWindow)) << "no splitter line";
    Key(Grid->Edit(), Qt::Key_Down);
    Key(Grid->Edit(), Qt::Key_PageDown);
    Click(Grid, TPoint{20, 5});
    EXPECT_EQ(Grid->CurrentRow(), 0);
}

TEST_F(GridOnForm, RowsAndEditGeometry) {
    Fill(30);
    const Integer h = Grid->RowHeight();
    EXPECT_EQ(Grid->VisibleRowCount(), Fit());
    EXPECT_EQ(Grid->RowsBottom(), Fit() * h);
    EXPECT_EQ(Grid->RowRect(2), TRect(0, 2 * h, Grid->ClientWidth(), 3 * h));
    // The first row past the whole ones counts as out of view, even where a strip of it would
    // show, and RowAt gives -1 for a point in that strip.
    EXPECT_TRUE(IsRectEmpty(Grid->RowRect(Fit())));
    EXPECT_EQ(Grid->RowAt(TPoint{5, 2 * h + 1}), 2);
    EXPECT_EQ(Grid->RowAt(TPoint{5, Fit() * h + 1}), -1);
    EXPECT_TRUE(Grid->ScrollBarVisible(SB_VERT));
    // The edit covers the current row's value cell, one pixel above the row to its bottom.
    TInspectorEdit *e = Grid->Edit();
    Grid->SetCurrentRow(3);
    EXPECT_EQ(e->Left(), Grid->Splitter() + 1);
    // With 16-pixel rows the edit on row 3 starts at 47 and is 17 high, so it ends at 64, exactly
    // the row's bottom. The extra pixel covers the line that ends the row above.
    EXPECT_EQ(e->Top(), 3 * h - 1);
    EXPECT_EQ(e->Width(), Grid->ClientWidth() - Grid->Splitter() - 1);
    EXPECT_EQ(e->Height(), h + 1);
    EXPECT_EQ(e->Text(), QStringLiteral("v3"));
    EXPECT_EQ(e->SelectionLength(), 2) << "loaded selected";
    EXPECT_EQ(e->DropDownWidth(), Grid->ClientWidth());
    // Scrolled out of view: no width.
    Grid->ScrollTo(10);
    // The current row is still 3; the edit is only narrowed to nothing, and gets its width back
    // when the row returns to view.
    EXPECT_EQ(e->Width(), 0);
    Grid->ScrollTo(0);
    EXPECT_EQ(e->Width(), Grid->ClientWidth() - Grid->Splitter() - 1);
    // The edit's settings come from the row.
    Grid->Rows[4].ReadOnly = true;
    Grid->Rows[4].Kind = ibkEllipsis;
    Grid->SetCurrentRow(4);
    EXPECT_TRUE(e->ReadOnly());
    EXPECT_EQ(e->ButtonKind(), ibkEllipsis);
    EXPECT_FALSE(e->NumericOnly());
    Grid->Rows[5].Kind = ibkDropDown;
    Grid->Rows[5].Values = QStringList{"a", "b"};
    Grid->SetCurrentRow(5);
    // The inner parentheses keep the macro from taking the comma inside the braces as the end of
    // its argument.
    EXPECT_EQ(e->Items()->ToStringList(), (QStringList{"a", "b"}));
    Grid->SetCurrentRow(6);
    EXPECT_EQ(e->Items()->Count(), 0) << "the previous row's values are gone";
    // Out of range and the same row: nothing.
    Grid->SetCurrentRow(30);
    Grid->SetCurrentRow(-1);
    EXPECT_EQ(Grid->CurrentRow(), 6);
}

TEST_F(GridOnForm, SelectingOutsideTheViewCentresTheRow) {
    Fill(40);
    const Integer fit = Fit();
    // The expected tops below assume a view of at least seven rows; rows 0 to 2 must be visible
    // together for the case that should not scroll.
    ASSERT_GT(fit, 6);
    // With 12 rows in view, going from 0 to 17 gives top 17 - 6 + 1 = 12, so the row lands
    // mid-view. For row 38 the same sum gives 33, but the last full page starts at 40 - 12 = 28,
    // so the top stops there.
    struct Case {
        Integer From, To, Top;
    } cases[] = {
        {0, fit + 5, fit + 5 - fit / 2 + 1},  // below: into the middle
        {0, 38, 40 - fit},                     // near the end: the last rows fill the view
        {38, 3, std::max<Integer>(0, 3 - fit / 2)}, // above
        {0, 2, 0},                             // in view: no scrolling
    };
    for (const Case &c : cases) {
        Grid->ScrollTo(0);
        Grid->SetCurrentRow(c.From);
        Grid->SetCurrentRow(c.To);
        EXPECT_EQ(Grid->TopRow(), c.Top) << c.From << " -> " << c.To;
        EXPECT_EQ(Grid->CurrentRow(), c.To);
        EXPECT_FALSE(IsRectEmpty(Grid->RowRect(c.To)));
        EXPECT_EQ(GetScrollPos(Grid->Handle(), SB_VERT), Grid->TopRow());
    }
    // ScrollTo refuses what lies outside.
    Grid->ScrollTo(0);
    Grid->ScrollTo(-1);
    // The largest valid top is 40 - fit, which is 28 for a view of 12. One more is ignored and not
    // cut down to 28, which is why the top is still 0 below.
    Grid->ScrollTo(40 - fit + 1);
    EXPECT_EQ(Grid->TopRow(), 0);
    Grid->ScrollTo(40 - fit);
    EXPECT_EQ(Grid->TopRow(), 40 - fit);
}

TEST_F(GridOnForm, UpDownAndCtrlLeftRight) {
    Fill(6);
    // Row 2 alone can expand, so the same keys can be compared on it and on its plain neighbours.
    Grid->Rows[2].Expandable = true;
    TInspectorEdit *e = Grid->Edit();
    Form->SetActiveControl(e);
    Key(e, Qt::Key_Down);
    EXPECT_EQ(Grid->CurrentRow(), 1);
    Key(e, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Grid->CurrentRow(), 2) << "Ctrl+Down on a plain row moves";
    EXPECT_EQ(Grid->Toggles, 0);
    // Toggles is the running total after the key, not the change it makes. Row 2 starts collapsed
    // and the first six keys alternate between opening and closing it, so the total rises to 6
    // while the current row stays at 2.
    struct Case {
        int QtKey;
        Qt::KeyboardModifiers Mods;
        int Toggles;
        Integer Row;
    } cases[] = {
        {Qt::Key_Down, Qt::AltModifier, 1, 2},
        {Qt::Key_Up, Qt::AltModifier, 2, 2},
        {Qt::Key_Down, Qt::ControlModifier, 3, 2},
        {Qt::Key_Up, Qt::ControlModifier, 4, 2},
        {Qt::Key_Right, Qt::ControlModifier, 5, 2},
        {Qt::Key_Left, Qt::ControlModifier, 6, 2},
        {Qt::Key_Down, Qt::NoModifier, 6, 3},
        {Qt::Key_Up, Qt::NoModifier, 6, 2},
    };
    for (const Case &c : cases) {
        Key(e, c.QtKey, c.Mods);
        EXPECT_EQ(Grid->Toggles, c.Toggles) << c.QtKey << " " << int(c.Mods);
        EXPECT_EQ(Grid->CurrentRow(), c.Row) << c.QtKey << " " << int(c.Mods);
    }
    // Plain Left and Right move the caret, even on an expandable row.
    e->SetSelectionStart(1);
    Key(e, Qt::Key_Right);
    EXPECT_EQ(e->SelectionStart(), 2);
    Key(e, Qt::Key_Left);
    EXPECT_EQ(e->SelectionStart(), 1);
    EXPECT_EQ(Grid->Toggles, 6);
    // Ctrl+Right on a plain row moves the caret too.
    Key(e, Qt::Key_Down);
    e->SetSelectionStart(0);
    Key(e, Qt::Key_Right, Qt::ControlModifier);
    // Ctrl+Right jumps by a word, and where it stops is the edit control's affair; all that
    // matters here is that the caret moved and no toggle took place.
    EXPECT_GT(e->SelectionStart(), 0);
    EXPECT_EQ(Grid->Toggles, 6);
    // The ends.
    Grid->SetCurrentRow(0);
    Key(e, Qt::Key_Up);
    EXPECT_EQ(Grid->CurrentRow(), 0);
    Grid->SetCurrentRow(5);
    Key(e, Qt::Key_Down);
    EXPECT_EQ(Grid->CurrentRow(), 5);
}

TEST_F(GridOnForm, PageKeysWhileTheGridItselfHasTheFocus) {
    Fill(40);
    const Integer fit = Fit();
    // KeyDown takes the key by reference and a handler may clear it, so k is set again before each
    // call.
    Word k = VK_NEXT;
    Grid->KeyDown(k, TShiftState{});
    // A page is the number of whole rows in view, and the move is cut off at the ends. With 12
    // rows: 0 goes to 12, 36 stops at 39 instead of 48, 39 goes back to 27, and 2 stops at 0.
    EXPECT_EQ(Grid->CurrentRow(), fit);
    k = VK_NEXT;
    Grid->SetCurrentRow(36);
    Grid->KeyDown(k, TShiftState{});
    EXPECT_EQ(Grid->CurrentRow(), 39);
    k = VK_PRIOR;
    Grid->KeyDown(k, TShiftState{});
    EXPECT_EQ(Grid->CurrentRow(), 39 - fit);
    Grid->SetCurrentRow(2);
    k = VK_PRIOR;
    Grid->KeyDown(k, TShiftState{});
    EXPECT_EQ(Grid->CurrentRow(), 0);
}

TEST_F(GridOnForm, BoxClickAndDoubleClickToggle) {
    Fill(5);
    Grid->Rows[1].Expandable = true;
    Grid->Rows[3].Expandable = true;
    Grid->Rows[3].Level = 2;
    QApplication::processEvents();
    TRect box;
    Grid->ExpandButtonRect(Grid->RowRect(1), 1, box);
    const Integer h = Grid->RowHeight();
    // The box is made odd so that the strokes of the plus have a middle pixel: rows of 16 give 9,
    // and rows of 17 give 10, brought down to 9.
    Integer b = h - 7;
    if (b % 2 == 0)
        --b;
    EXPECT_EQ(box.Right - box.Left, b);
    // With 16-pixel rows the box ends at 11, three pixels before the end of the first level's
    // indent at 14.
    EXPECT_EQ(box.Right, (h - 2) - 3);
    Click(Grid, TPoint{(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2});
    EXPECT_EQ(Grid->CurrentRow(), 1);
    EXPECT_EQ(Grid->Toggles, 1) << "a click on the box toggles";
    Click(Grid, RowPoint(1, 40));
    EXPECT_EQ(Grid->Toggles, 1) << "a click on the name does not";
    // The double click is sent without a press before it, so it must select row 3 as well as
    // toggle it.
    Mouse(Grid, QEvent::MouseButtonDblClick, RowPoint(3, 40));
    Mouse(Grid, QEvent::MouseButtonRelease, RowPoint(3, 40));
    EXPECT_EQ(Grid->CurrentRow(), 3);
    EXPECT_EQ(Grid->Toggles, 2) << "a double click anywhere on the row";
    Mouse(Grid, QEvent::MouseButtonDblClick, RowPoint(0, 40));
    EXPECT_EQ(Grid->Toggles, 2) << "a plain row does not toggle";
    // Deeper levels step by H - 4.
    TRect deep;
    Grid->ExpandButtonRect(Grid->RowRect(3), 3, deep);
    // At level 2 with 16-pixel rows the right side is 2 * 12 - 3 = 21.
    EXPECT_EQ(deep.Right, 2 * (h - 4) - 3);
}

TEST_F(GridOnForm, RowThenValueWithinTheDoubleClickTimeOpensTheDialog) {
    Fill(5);
    Grid->Rows[2].Kind = ibkEllipsis;
    Grid->Rows[2].ReadOnly = true;
    Click(Grid, RowPoint(2, 30));
    EXPECT_EQ(Grid->CurrentRow(), 2);
    // The grid's press leaves its time with the edit. Selecting the row puts the edit under the
    // pointer, so the second click goes to another window and cannot arrive as an ordinary double
    // click.
    EXPECT_NE(Grid->Edit()->LastGridClick(), 0u);
    Click(Grid->Edit(), TPoint{10, 5});
    EXPECT_EQ(Grid->DblClicks, 1) << "the second click, on the value, is a double click";
    // Again 100 ms after the previous press, yet it does not count: a click on the grid pairs with
    // one click on the value, and is then used up.
    Click(Grid->Edit(), TPoint{10, 5});
    EXPECT_EQ(Grid->DblClicks, 1) << "once";
    // Late: a plain click.
    Click(Grid, RowPoint(2, 30));
    // The made-up clock is moved past the system's double-click time, so the next press comes too
    // late to pair with the click on the row.
    Clock += GetDoubleClickTime() + 100;
    Click(Grid->Edit(), TPoint{10, 5});
    EXPECT_EQ(Grid->DblClicks, 1);
    // A double click on the value itself, and the dialog button.
    Mouse(Grid->Edit(), QEvent::MouseButtonDblClick, TPoint{10, 5});
    EXPECT_EQ(Grid->DblClicks, 2);
    const TRect br = Grid->Edit()->ButtonRect();
    const TPoint onButton{(br.Left + br.Right) / 2 - 1, (br.Top + br.Bottom) / 2 - 1};
    Click(Grid->Edit(), onButton);
    EXPECT_EQ(Grid->DblClicks, 3) << "the dialog button is the grid's ValueDblClick";
    // The handler fails the test if it is ever called. The click that follows must still reach
    // ValueDblClick, which shows the grid handles the button without going through this event.
    Grid->Edit()->OnButtonClick = [](TObject *) { FAIL() << "OnButtonClick is not used"; };
    Click(Grid->Edit(), onButton);
    EXPECT_EQ(Grid->DblClicks, 4);
}

TEST_F(GridOnForm, EnterAndCtrlEnter) {
    Fill(4);
    TInspectorEdit *e = Grid->Edit();
    Form->SetActiveControl(e);
    // Enter on a writable value applies it, selected whole afterwards.
    e->SetText(QStringLiteral("typed"));
    Key(e, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(Grid->Applied, QStringList{"typed"});
    // All five characters of "typed" are selected, so the next typing replaces the value.
    EXPECT_EQ(e->SelectionLength(), 5);
    EXPECT_EQ(e->Text(), QStringLiteral("typed")) << "no character of Enter";
    // A drop-down row: Ctrl+Enter cycles through the values, applying each.
    Grid->Rows[1].Kind = ibkDropDown;
    Grid->Rows[1].Values = QStringList{"alNone", "alTop", "alBottom"};
    Grid->Rows[1].Value = QStringLiteral("alTop");
    // Selecting the row loads its list and value, so its fields are set first.
    Grid->SetCurrentRow(1);
    Grid->Applied.clear();
    for (int i = 0; i < 3; ++i)
        Key(e, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\n"));
    // The value starts at index 1, so three presses give index 2, wrap to 0 and return to 1. Each
    // apply writes the row's value back, and the next step starts from there.
    EXPECT_EQ(Grid->Applied, (QStringList{"alBottom", "alNone", "alTop"}));
    Grid->Rows[1].Value = QStringLiteral("unlisted");
    // Selecting the current row again does nothing, so the test goes to row 0 and back to make the
    // edit load the changed value.
    Grid->SetCurrentRow(0);
    Grid->SetCurrentRow(1);
    Grid->Applied.clear();
    Key(e, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\n"));
    EXPECT_EQ(Grid->Applied, QStringList{"alNone"}) << "from a text not in the list to the first";
    Grid->Rows[1].Values.clear();
    Grid->SetCurrentRow(0);
    Grid->SetCurrentRow(1);
    Grid->Applied.clear();
    Key(e, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\n"));
    EXPECT_TRUE(Grid->Applied.isEmpty()) << "an empty list: nothing";
    // Dialog rows: read-only opens the dialog, writable applies.
    Grid->Rows[2].Kind = ibkEllipsis;
    Grid->Rows[2].ReadOnly = true;
    Grid->Rows[3].Kind = ibkEllipsis;
    Grid->SetCurrentRow(2);
    Key(e, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\n"));
    EXPECT_EQ(Grid->DblClicks, 1);
    EXPECT_TRUE(Grid->Applied.isEmpty());
    Grid->SetCurrentRow(3);
    Key(e, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\n"));
    EXPECT_EQ(Grid->DblClicks, 1);
    // A writable row applies its text on Ctrl+Enter even when it was not edited: "v3" is what was
    // loaded.
    EXPECT_EQ(Grid->Applied, QStringList{"v3"});
    // Enter on a read-only value applies nothing.
    Grid->SetCurrentRow(2);
    Grid->Applied.clear();
    Key(e, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_TRUE(Grid->Applied.isEmpty());
}

TEST_F(GridOnForm, AListPickThatCannotBeAppliedRestoresSilently) {
    Fill(2);
    Grid->Rows[0].Kind = ibkDropDown;
    Grid->Rows[0].Values = QStringList{"one", "two"};
    Grid->Rows[0].Value = QStringLiteral("one");
    // Row 0 is already current, so selecting it would not load the new list; the edit is told
    // directly.
    Grid->UpdateEditor();
    TInspectorEdit *e = Grid->Edit();
    // The apply now throws a standard exception. It must be caught on the way out of SetItemIndex,
    // since one that escaped would end the test, and the text goes back to the row's value.
    Grid->FailApply = true;
    e->SetItemIndex(1);
    EXPECT_EQ(e->Text(), QStringLiteral("one"));
    Grid->FailApply = false;
    e->SetItemIndex(1);
    EXPECT_EQ(Grid->Applied, QStringList{"two"});
    e->SetItemIndex(1);
    // Applies counts successes, so it is 1 for the accepted "two"; the refused try before it and
    // the repeat after it add nothing.
    EXPECT_EQ(Grid->Applies, 1) << "the same value again applies nothing";
    // Picked from the open list with Enter.
    Form->SetActiveControl(e);
    // Alt+Down opens the list because row 0 cannot expand; on an expandable row the same key
    // toggles the row.
    Key(e, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(e->IsDroppedDown());
    // While the list is open Up moves within it, here from "two" to "one", and Enter then applies
    // the marked item.
    Key(e, Qt::Key_Up);
    Key(e, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(e->IsDroppedDown());
    EXPECT_EQ(Grid->Applied.first(), QStringLiteral("two"));
    EXPECT_EQ(Grid->Applied.at(1), QStringLiteral("one"));
    // Re-placing the edit closes an open list.
    Key(e, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(e->IsDroppedDown());
    Grid->SetCurrentRow(1);
    EXPECT_FALSE(e->IsDroppedDown());
}

TEST_F(GridOnForm, APickWhoseApplyReplacesTheEditClosesTheListOnce) {
    Fill(3);
    Grid->Rows[0].Kind = ibkDropDown;
    Grid->Rows[0].Values = QStringList{"one", "two", "three"};
    Grid->Rows[0].Value = QStringLiteral("one");
    Grid->UpdateEditor();
    // Applying now places the edit again, and placing the edit closes an open list. The pick is
    // itself closing the list at that moment, so the closing is entered a second time from inside
    // and must do its work once.
    Grid->RebuildOnApply = true;
    TInspectorEdit *e = Grid->Edit();
    Form->SetActiveControl(e);
    Key(e, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(e->IsDroppedDown());
    Key(e, Qt::Key_Down);
    Key(e, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(e->IsDroppedDown());
    EXPECT_EQ(Grid->Rows[0].Value, QStringLiteral("two"));
    EXPECT_EQ(e->Text(), QStringLiteral("two"));
    // An open list holds the mouse capture; one left behind after the close would send later
    // clicks to a hidden list.
    EXPECT_EQ(GetCaptureControl(), nullptr);
    // By the mouse as well.
    e->DropDown();
    TInplaceListbox *list = e->DropDownList();
    list->SetItemIndex(2);
    // The pick takes the item marked on the line above, "three", although the release is given at
    // (3, 3), near the list's top left corner.
    list->MouseUp(mbLeft, TShiftState{}, 3, 3);
    EXPECT_FALSE(e->IsDroppedDown());
    EXPECT_EQ(Grid->Rows[0].Value, QStringLiteral("three"));
}

// Written without the fixture because the form is freed in the middle of the test, which TearDown
// would then do again.
TEST(InspectorGridLife, FreedWithItsFormWhileTheListIsOpen) {
    // Free takes the children first (BeforeDestruction): the grid's edit and the edit's lists go that way, and
    // nothing is freed twice.
    for (int closedFirst = 0; closedFirst < 2; ++closedFirst) {
        auto *form = new TForm(nullptr, 0);
        form->SetBounds(30, 30, 300, 300);
        auto *grid = new TTestGrid(form);
        grid->SetParent(form);
        grid->SetBounds(5, 5, 200, 200);
        TRow r;
        r.Name = QStringLiteral("Align");
        r.Kind = ibkDropDown;
        r.Values = QStringList{"alNone", "alTop"};
        grid->Rows.push_back(r);
        form->Show();
        grid->UpdateEditor();
        grid->PlaceEditor();
        QApplication::processEvents();
        // The second round opens and closes the list once before opening it again, so the form is
        // freed both with a list on its first showing and with one that has been used before.
        if (closedFirst) {
            grid->Edit()->DropDown();
            grid->Edit()->CloseUp(false);
        }
        grid->Edit()->DropDown();
        ASSERT_TRUE(grid->Edit()->IsDroppedDown());
        form->Free();
        // Lets anything still queued run after the form is gone, so that a late event for a freed
        // control would show up inside this test.
        QApplication::processEvents();
    }
    // A grid with no owner, parent or window must be freed just as well.
    auto *alone = new TInspectorGrid(nullptr);
    alone->Free();
}

TEST_F(GridOnForm, ScrollBarWheelAndShrinking) {
    Fill(40);
    const Integer fit = Fit();
    // With 12 rows in view the last top is 28. A page down from 0 moves by the full 12 rows, while
    // from 26 it would reach 38 and stops at 28.
    struct Case {
        Word Code;
        Integer From, To;
    } cases[] = {
        {SB_LINEDOWN, 0, 1},          {SB_LINEUP, 1, 0},
        {SB_LINEUP, 0, 0},            {SB_PAGEDOWN, 0, fit},
        {SB_PAGEDOWN, 40 - fit - 2, 40 - fit}, // stops with the last row at the bottom
        {SB_LINEDOWN, 40 - fit, 40 - fit},     {SB_PAGEUP, fit, 0},
        {SB_ENDSCROLL, 5, 5},
    };
    for (const Case &c : cases) {
        Grid->ScrollTo(c.From);
        ASSERT_EQ(Grid->TopRow(), c.From);
        // The scroll code travels in the message's first parameter, as the window's own bar would
        // send it.
        Grid->Perform(WM_VSCROLL, c.Code, 0);
        EXPECT_EQ(Grid->TopRow(), c.To) << int(c.Code) << " from " << c.From;
        EXPECT_EQ(GetScrollPos(Grid->Handle(), SB_VERT), c.To);
    }
    // The edit follows the scrolled row.
    Grid->ScrollTo(0);
    Grid->SetCurrentRow(4);
    Grid->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    // Row 4 is now the fourth visible row, so its edit starts at 3 rows less one pixel, or 47 with
    // 16-pixel rows.
    EXPECT_EQ(Grid->Edit()->Top(), 3 * Grid->RowHeight() - 1);

    // The wheel: one row per notch, never past the last full page.
    Grid->ScrollTo(0);
    Wheel(-1);
    EXPECT_EQ(Grid->TopRow(), 1);
    Wheel(1);
    // The second notch up starts at row 0 already and must change nothing.
    Wheel(1);
    EXPECT_EQ(Grid->TopRow(), 0);
    Grid->ScrollTo(40 - fit);
    Wheel(-1);
    EXPECT_EQ(Grid->TopRow(), 40 - fit);
    // Over the value edit, which holds the focus, the wheel scrolls the grid as well.
    Form->SetActiveControl(Grid->Edit());
    Grid->ScrollTo(3);
    Grid->SetCurrentRow(5);
    QWidget *ew = Grid->Edit()->Handle();
    // Sent to the edit's own widget, so the edit has to hand the wheel on to the grid: one notch
    // down takes the top from 3 to 4.
    QWheelEvent we(QPoint(5, 5), ew->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ew, &we);
    EXPECT_EQ(Grid->TopRow(), 4);

    // Scrolled to the end, growing pulls the view up: no empty space below the last row.
    Grid->ScrollTo(40 - fit);
    // Five more rows fit, so the last valid top drops by 5: with 12 rows in view before, 28
    // becomes 23.
    Grid->SetHeight(Grid->Height() + 5 * Grid->RowHeight());
    QApplication::processEvents();
    EXPECT_EQ(Grid->TopRow(), 40 - Fit());
    EXPECT_EQ(Grid->VisibleRowCount(), Fit());
    const Integer top = Grid->TopRow();
    Grid->SetHeight(Grid->Height() - 5 * Grid->RowHeight());
    QApplication::processEvents();
    EXPECT_EQ(Grid->TopRow(), top) << "shrinking leaves no gap to close";
    EXPECT_EQ(Grid->VisibleRowCount(), Fit());
    // All rows fit: back to the top, no bar.
    Grid->SetHeight(45 * Grid->RowHeight());
    QApplication::processEvents();
    EXPECT_EQ(Grid->TopRow(), 0);
    EXPECT_FALSE(Grid->ScrollBarVisible(SB_VERT));
}

TEST_F(GridOnForm, SplitterDragStopsNearTheEdgesAndIsHalvedWhenTooWide) {
    Fill(5);
    const Integer s = Grid->Splitter();
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, s));
    EXPECT_TRUE(Grid->OverSplitter());
    // The move before this recorded that the pointer is over the splitter, and the cursor is
    // chosen from that. The second parameter holds the hit area and the mouse message that led to
    // the request.
    Grid->Perform(WM_SETCURSOR, WPARAM(Grid->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(Grid->Handle()->cursor().shape(), Qt::SplitHCursor);
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, s + 2));
    EXPECT_FALSE(Grid->OverSplitter()) << "strictly within two pixels";
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, s + 1));
    // The press is one pixel right of the line, still within reach. Moving to 121 then puts the
    // splitter at 120, one pixel left of the pointer again.
    Mouse(Grid, QEvent::MouseButtonPress, RowPoint(1, s + 1));
    EXPECT_TRUE(Grid->SplitterDragging());
    EXPECT_EQ(Grid->CurrentRow(), 0) << "a press on the splitter selects no row";
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, 121));
    EXPECT_EQ(Grid->Splitter(), 120);
    EXPECT_EQ(Grid->Edit()->Left(), 121) << "the edit follows";
    // A position too near an edge is ignored, not cut to the limit, so the splitter keeps its 120.
    // The pointer at 21 is accepted and gives 20.
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, 20));
    EXPECT_EQ(Grid->Splitter(), 120) << "not within 20 pixels of the left";
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, Grid->ClientWidth() - 20));
    EXPECT_EQ(Grid->Splitter(), 120) << "nor of the right";
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, 21));
    EXPECT_EQ(Grid->Splitter(), 20);
    Mouse(Grid, QEvent::MouseButtonRelease, RowPoint(1, 21));
    EXPECT_FALSE(Grid->SplitterDragging());
    // With the drag ended, a move across the rows no longer carries the splitter along.
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, 100));
    EXPECT_EQ(Grid->Splitter(), 20);

    // Wider than the control: halved at the next paint.
    auto *narrow = new TTestGrid(Form);
    narrow->Rows = Grid->Rows;
    narrow->SetParent(Form);
    narrow->SetBounds(270, 10, 60, 100);
    QApplication::processEvents();
    // The grab paints at once, and it is the painting that halves the splitter and moves the edit
    // after it.
    narrow->Handle()->grab();
    EXPECT_EQ(narrow->Splitter(), narrow->ClientWidth() / 2);
    EXPECT_EQ(narrow->Edit()->Left(), narrow->Splitter() + 1);
}

TEST_F(GridOnForm, NameHintForNamesThatDoNotFit) {
    Fill(3);
    Grid->Rows[1].Name = QStringLiteral("AVeryLongPropertyNameIndeed");
    Grid->Rows[2].Name = QStringLiteral("AnotherVeryLongPropertyName");
    QApplication::processEvents();
    THintWindow *hint = Grid->HintWindow();
    // HandleAllocated is asked first because asking for Handle would create the window; a hint
    // that was never shown simply counts as not shown.
    auto shown = [&] { return hint->HandleAllocated() && hint->Handle()->isVisible(); };
    Mouse(Grid, QEvent::MouseMove, RowPoint(0, 30));
    EXPECT_FALSE(shown()) << "a name that fits";
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, 30));
    ASSERT_TRUE(shown());
    EXPECT_EQ(hint->Caption(), QStringLiteral("AVeryLongPropertyNameIndeed"));
    const Integer nl = Grid->IndentX(1) - 1;
    // The hint lies over the name itself, starting where the painted name does and two pixels
    // above the row, so the full name seems to run on past the splitter.
    const TPoint at = Grid->ClientToScreen(TPoint{nl, Grid->RowRect(1).Top - 2});
    EXPECT_EQ(hint->Left(), at.X);
    EXPECT_EQ(hint->Top(), at.Y);
    EXPECT_EQ(hint->Color(), Grid->Color());
    // The current row's hint has the current row's background.
    Grid->SetCurrentRow(2);
    Mouse(Grid, QEvent::MouseMove, RowPoint(2, 30));
    ASSERT_TRUE(shown());
    EXPECT_EQ(hint->Color(), Grid->SelectedColor());
    // Gone over the values, left of x = 6, on leaving and on the wheel.
    Mouse(Grid, QEvent::MouseMove, RowPoint(2, Grid->Splitter() + 5));
    EXPECT_FALSE(shown());
    // Each way of hiding needs a visible hint to work on, so the pointer goes back to a long name
    // before each of them.
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, 30));
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, 4));
    EXPECT_FALSE(shown());
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, 30));
    Grid->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(shown());
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, 30));
    // Three rows all fit, so the wheel scrolls nothing here; the hint goes away all the same.
    Wheel(-1);
    EXPECT_FALSE(shown());
    Mouse(Grid, QEvent::MouseMove, RowPoint(1, 30));
    Mouse(Grid->Edit(), QEvent::MouseMove, TPoint{5, 5});
    EXPECT_FALSE(shown()) << "moving over the value edit";
}

TEST_F(GridOnForm, AValueThatCannotBeReadPaintsAsTextAndTheRestStillPaints) {
    Fill(5);
    // The failing row is in the middle, so rows are painted both before and after the exception.
    Grid->Throwing = 1;
    bool raised = false;
    // Exceptions that reach the application's handler are noted here. The handler refers to a
    // local variable, so it is taken off again right after the grab.
    Application->OnException = [&](TObject *, Exception *) { raised = true; };
    QImage img = Grid->Handle()->grab().toImage();
    Application->OnException = TExceptionEvent();
    EXPECT_FALSE(raised) << "painting raised";
    const Integer h = Grid->RowHeight(), s = Grid->Splitter();
    // Row 1's value cell holds text; the rows below it are painted (their indent lines).
    bool text = false;
    // Looks inside row 1's value cell, away from its borders, for a pixel clearly blue with little
    // red, as smoothed navy text has. One such pixel is enough, whatever the font.
    for (Integer x = s + 3; x < s + 40; ++x)
        for (Integer y = h + 2; y < 2 * h - 2; ++y)
            text = text || (qBlue(Px(img, 1 + x, 1 + y)) >= 100 && qRed(Px(img, 1 + x, 1 + y)) < 60);
    EXPECT_TRUE(text);
    // Row 4's indent line, at (13, 72) in client terms with 16-pixel rows. Row 4 is last, so
    // finding it shows the painting went on to the end.
    EXPECT_EQ(Px(img, 1 + (h - 3), 1 + 4 * h + h / 2), Rgb(TColor(0x808080)));
}

TEST_F(GridOnForm, PaintedGeometryAndColours) {
    Fill(6);
    Grid->Rows[1].Expandable = true;
    Grid->Rows[2].Level = 2;
    Grid->Rows[3].Expandable = true;
    Grid->Rows[3].Expanded = true;
    // Row 4 is made current so that rows 0 to 3 show their ordinary look; the current row has no
    // indent line and has a frame of its own.
    Grid->SetCurrentRow(4);
    QApplication::processEvents();
    QImage img = Grid->Handle()->grab().toImage();
    const int o = 1; // the static edge
    const Integer h = Grid->RowHeight(), s = Grid->Splitter(), cw = Grid->ClientWidth();
    const QRgb grey = Rgb(TColor(0x808080)), margin = Rgb(TColor(0xF0FBFF)), window = Rgb(clWindow);
    // Takes client coordinates, like the grid's own geometry, and adds the edge that the grabbed
    // image includes.
    auto at = [&](Integer x, Integer y) { return Px(img, o + x, o + y); };
    // Row 0 (level 1): indent line at H - 3, the margin left of it, the splitter, the dotted separator.
    const Integer x1 = (h - 2) - 1;
    EXPECT_EQ(at(x1, h / 2), grey) << "indent line";
    EXPECT_EQ(at(x1 - 1, h / 2), margin) << "margin";
    EXPECT_EQ(at(0, h / 2), margin);
    EXPECT_EQ(at(x1 + 1, h / 2), window) << "name background";
    EXPECT_EQ(at(s, h / 2), grey) << "splitter";
    // The dots alternate from the first pixel right of the indent line: with 16-pixel rows 14 is
    // grey, 15 is background and 16 is grey again.
    EXPECT_EQ(at(x1 + 1, h - 1), grey) << "dotted separator starts grey";
    EXPECT_EQ(at(x1 + 2, h - 1), window);
    EXPECT_EQ(at(x1 + 3, h - 1), grey);
    // Row 2 is deeper: its indent line at 2 (H - 4) - 1, joined to row 1's by a line on its band's top.
    const Integer x2 = 2 * (h - 4) - 1;
    EXPECT_EQ(at(x2, 2 * h + h / 2), grey);
    EXPECT_EQ(at(x2 - 1, 2 * h + h / 2), margin);
    EXPECT_EQ(at((x1 + x2) / 2, 2 * h - 1), grey) << "joining line";
    // Row 1's box: a plus (collapsed); row 3's a minus (expanded).
    TRect box;
    // The box is painted from a band one pixel higher than RowRect(1), because the line ending the
    // row above belongs to the band; using RowRect itself would probe one pixel too low.
    Grid->ExpandButtonRect(TRect(0, h - 1, cw, 2 * h - 1), 1, box);
    // The box has an odd size, so this is its true middle: a box from 2 to 11 has its centre at 6.
    const Integer mx = box.Left + (box.Right - box.Left) / 2, my = box.Top + (box.Bottom - box.Top) / 2;
    EXPECT_EQ(at(box.Left, my), 0u) << "outline";
    EXPECT_EQ(at(box.Left + 1, box.Top + 1), Rgb(clWhite)) << "white inside";
    EXPECT_EQ(at(box.Left + 2, my), 0u) << "horizontal stroke";
    EXPECT_EQ(at(mx, box.Top + 2), 0u) << "vertical stroke of the plus";
    TRect box3;
    Grid->ExpandButtonRect(TRect(0, 3 * h - 1, cw, 4 * h - 1), 3, box3);
    const Integer mx3 = box3.Left + (box3.Right - box3.Left) / 2;
    // The same spot that is black in the plus, so the two boxes differ exactly here.
    EXPECT_EQ(at(mx3, box3.Top + 2), Rgb(clWhite)) << "a minus has no vertical stroke";
    // The row above the current one ends in a solid line of the frame colour, as does the current row's frame.
    EXPECT_EQ(at(2, 4 * h - 1), grey);
    EXPECT_EQ(at(s + 5, 4 * h - 1), grey);
    // The current row: its name on the selected colour, no indent line, framed.
    EXPECT_EQ(at(x1, 4 * h + h / 2), Rgb(clBtnFace)) << "no indent line on the current row";
    EXPECT_EQ(at(0, 4 * h + h / 2), grey) << "frame on the left";
    // The value edit covers the right part of the current row, so this side of the frame comes
    // from its FrameColor; the grab includes child controls.
    EXPECT_EQ(at(cw - 1, 4 * h + h / 2), grey) << "frame on the right (the edit's)";
    EXPECT_EQ(at(s + 5, 5 * h - 1), grey) << "frame at the bottom";
    // Values in navy on the window colour; the area below the rows in the window colour.
    // (Text is smoothed: its darkest pixels are navy, blue without red or green.)
    bool navy = false, black = false;
    for (Integer x = s + 3; x < s + 30; ++x)
        for (Integer y = 2; y < h - 1; ++y) {
            const QRgb c = at(x, y);
            navy = navy || (qBlue(c) >= 100 && qRed(c) < 40 && qGreen(c) < 40);
            black = black || (qBlue(c) < 40 && qRed(c) < 40);
        }
    EXPECT_TRUE(navy) << "value text in $800000";
    EXPECT_FALSE(black);
    EXPECT_EQ(at(10, 6 * h + 5), window);
    EXPECT_EQ(at(s, 6 * h + 5), window) << "the splitter ends at the last row";
}

} // namespace
