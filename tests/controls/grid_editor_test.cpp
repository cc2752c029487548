// The in-place editors: geometry, loading and committing, keys, the pick list and the ellipsis button.
#include "grid_fixture.h"

#include "platform/classes/Lists.h"
#include "platform/vcl/WinApi.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Builds on GridOnForm and fills cell column 1, row 2 with "beta", the cell the editor opens on.
// Most checks follow one cycle: set Texts, Style, Mask or Limit on the grid, have the editor
// reload through InvalidateEditor, then compare the editor with TextAt and SetTextCalls, which
// show what was written back.
struct GridEditor : GridOnForm {
    void SetUp() override {
        Make(400, 200);
        Grid->SetRowCount(8);
        Grid->Texts[{1, 2}] = QStringLiteral("beta");
    }
    // Editor mode has to come first, because the grid makes its editor when it is to be shown;
    // before that there may be none to return.
    TInplaceEditList *Open() {
        Grid->SetEditorMode(true);
        return Grid->ListEditor();
    }
};

TEST_F(GridEditor, SitsOnePixelInsideTheCellWithItsTextMargins) {
    TInplaceEditList *e = Open();
    ASSERT_NE(e, nullptr);
    const TRect c = Grid->CellRect(1, 2);
    // The editor is drawn in by one pixel on the left and right but keeps the cell's full height.
    EXPECT_EQ(e->BoundsRect(), TRect(c.Left + 1, c.Top, c.Right - 1, c.Bottom));
    EXPECT_EQ(e->FormatRect(), TRect(2, 1, e->Width() - 2, e->Height()));
    auto *line = qobject_cast<QLineEdit *>(e->Handle());
    ASSERT_NE(line, nullptr);
    // QMargins holds distances from the sides in the order left, top, right, bottom. The format
    // rectangle starts at (2, 1), ends 2 before the right side and reaches the bottom, which gives
    // 2, 1, 2, 0.
    EXPECT_EQ(line->textMargins(), QMargins(2, 1, 2, 0)) << "the formatting rectangle is the text's place";
    EXPECT_EQ(e->Text(), QStringLiteral("beta"));
    EXPECT_TRUE(e->Handle()->isVisible()) << "the editor's window is shown";
    EXPECT_EQ(e->SelLength(), 0) << "EditorMode := True puts the caret at the end";
    EXPECT_EQ(e->SelStart(), 4);
    // A button narrows the text by its width.
    Grid->Style = gesEllipsis;
    // Setting Style changes just what the grid answers; the open editor takes it up when it is
    // invalidated.
    Grid->InvalidateEditor();
    // For an editor 60 wide with a 17-pixel button the text would end at 41, and the Qt margin on
    // the right would be 19.
    EXPECT_EQ(e->FormatRect().Right, e->Width() - 2 - e->ButtonWidth);
    EXPECT_EQ(line->textMargins().right(), 2 + e->ButtonWidth);
    EXPECT_EQ(e->ButtonRect(), TRect(e->Width() - e->ButtonWidth, 0, e->Width(), e->Height()));
}

// The editor's button is drawn over the line edit: the drop-down arrow or the three dots, in black on the button's
// face; a simple editor has none.
TEST_F(GridEditor, TheButtonShowsOnTheEditor) {
    TInplaceEditList *e = Open();
    ASSERT_NE(e, nullptr);
    struct Case {
        TGridEditStyle Style;
        bool Button;
    };
    // The simple style comes last, so the button drawn in the two rounds before must also
    // disappear again.
    for (const Case &k : {Case{gesPickList, true}, Case{gesEllipsis, true}, Case{gesSimple, false}}) {
        Grid->Style = k.Style;
        Grid->InvalidateEditor();
        QApplication::processEvents();
        const QImage img = e->Handle()->grab().toImage();
        // Worked out here instead of taken from ButtonRect, so the same strip is examined for the
        // style without a button.
        const TRect b(e->Width() - e->ButtonWidth, 0, e->Width(), e->Height());
        int black = 0, face = 0;
        for (int y = b.Top; y < b.Bottom; ++y)
            for (int x = b.Left; x < b.Right; ++x) {
                const QRgb p = img.pixel(x, y) & 0xFFFFFF;
                black += p == 0;
                // Any of these three greys passes as the button's face.
                face += p == 0xC0C0C0u || p == 0xD4D0C8u || p == 0xF0F0F0u;
            }
        if (k.Button) {
            // Three dots give at least three black pixels even if each is a single one. Black is
            // not counted against a simple editor, whose text may use this strip.
            EXPECT_GT(black, 2) << "style " << int(k.Style) << ": the arrow or the dots";
            EXPECT_GT(face, (b.Right - b.Left) * (b.Bottom - b.Top) / 3) << "style " << int(k.Style) << ": the face";
        } else
            EXPECT_EQ(face, 0) << "a simple editor draws no button";
    }
}

TEST_F(GridEditor, TheArrowShowsOverTheButtonAndTheTextCursorElsewhere) {
    // Set before opening, so the editor has its button from the start.
    Grid->Style = gesEllipsis;
    TInplaceEditList *e = Open();
    ASSERT_NE(e, nullptr);
    QWidget *w = e->Handle();
    const TRect b = e->ButtonRect();
    for (const auto &[at, shape] : std::vector<std::pair<QPoint, Qt::CursorShape>>{
             {QPoint(b.Left + 3, 5), Qt::ArrowCursor}, {QPoint(5, 5), Qt::IBeamCursor}}) {
        // A plain move with no button held. The cursor is chosen while the event is handled, so
        // its shape can be read right after sendEvent.
        QMouseEvent move(QEvent::MouseMove, at, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        EXPECT_EQ(w->cursor().shape(), shape) << at.x();
    }
}

TEST_F(GridEditor, LoadingTheTextNeverWritesItBack) {
    Grid->Texts[{1, 3}] = QStringLiteral("gamma");
    Open();
    Grid->SetRow(3);
    Grid->SetRow(2);
    Grid->SetEditorMode(true); // moving hid it
    // Moving commits the editor text once per cell left (the unchanged text), but loading writes nothing.
    const Integer commits = Grid->SetTextCalls;
    Grid->InvalidateEditor();
    Grid->InvalidateEditor();
    EXPECT_EQ(Grid->TextAt(1, 3), QStringLiteral("gamma"));
    EXPECT_EQ(Grid->SetTextCalls, commits);
    // A user edit reaches the cell at once.
    TInplaceEdit *e = Grid->InplaceEditor();
    e->SetEditText(QStringLiteral("delta"));
    // Imitates the notice an edit control sends when its text changes: the notification code sits
    // in the high word, the control's id in the low one. This message is what carries the text to
    // the cell.
    e->Perform(CN_COMMAND, MAKEWPARAM(0, EN_CHANGE), 0);
    EXPECT_EQ(Grid->TextAt(1, 2), QStringLiteral("delta"));
}

TEST_F(GridEditor, TheCellsEditMaskShapesTypingAndWhatReachesTheCell) {
    struct Case {
        // AfterNine is the cell's text after a 9 is typed at the first position; Shown is what the
        // editor displays, literals included.
        const char *Mask, *Cell, *Shown, *AfterNine;
    };
    const std::vector<Case> cases = {
        {"000-00;1;_", "123-45", "123-45", "923-45"}, // literals saved: the cell keeps them
        {"000-00;0;_", "12345", "123-45", "92345"},   // not saved: the cell gets the digits alone
    };
    for (const Case &k : cases) {
        Grid->Mask = QString::fromLatin1(k.Mask);
        Grid->Texts[{1, 2}] = QString::fromLatin1(k.Cell);
        Grid->SetEditorMode(true);
        // In the second round the editor is already open, so this reload makes it take the new
        // mask and cell text.
        Grid->InvalidateEditor();
        TInplaceEdit *e = Grid->InplaceEditor();
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->IsMasked());
        EXPECT_EQ(e->EditText(), QString::fromLatin1(k.Shown)) << k.Mask;
        const Integer calls = Grid->SetTextCalls;
        Grid->InvalidateEditor();
        EXPECT_EQ(Grid->SetTextCalls, calls) << "loading a masked text writes nothing back";

        // Typing in a masked text replaces the character at the cursor instead of pushing it on:
        // the 9 takes the place of the 1, so 123-45 becomes 923-45.
        e->SetCursor(0);
        QChar nine('9');
        e->KeyPress(nine);
        EXPECT_EQ(Grid->TextAt(1, 2), QString::fromLatin1(k.AfterNine)) << k.Mask;
        const Integer typed = Grid->SetTextCalls;
        e->SetCursor(1);
        QChar letter('x');
        // KeyPress takes the character by reference, hence the named variables. The refused letter
        // must change neither the cell nor the number of writes.
        e->KeyPress(letter);
        EXPECT_EQ(Grid->TextAt(1, 2), QString::fromLatin1(k.AfterNine)) << "a letter where a digit belongs";
        EXPECT_EQ(Grid->SetTextCalls, typed);
    }
    // A cell without a mask loads its text as it is.
    Grid->Mask.clear();
    Grid->Texts[{1, 2}] = QStringLiteral("12x45");
    Grid->InvalidateEditor();
    EXPECT_FALSE(Grid->InplaceEditor()->IsMasked());
    EXPECT_EQ(Grid->InplaceEditor()->EditText(), QStringLiteral("12x45"));
}

TEST_F(GridEditor, ACompositionBegunOnTheGridGoesOnInTheEditor) {
    QWidget *g = Grid->Handle();
    // The input method asks the grid: composing is allowed with goEditing, its window goes to the current cell.
    QInputMethodQueryEvent ask(Qt::ImEnabled | Qt::ImCursorRectangle);
    QApplication::sendEvent(g, &ask);
    EXPECT_TRUE(ask.value(Qt::ImEnabled).toBool());
    const TRect c = Grid->CellRect(1, 2);
    // TRect holds edges and QRect a size, so the width and height are the differences.
    EXPECT_EQ(ask.value(Qt::ImCursorRectangle).toRect(), QRect(c.Left, c.Top, c.Right - c.Left, c.Bottom - c.Top));

    const Integer calls = Grid->SetTextCalls;
    QInputMethodEvent compose(QStringLiteral("ко"), {});
    // The text under composition goes to the grid's widget, which has to open the editor and hand
    // the event on to it.
    QApplication::sendEvent(g, &compose);
    ASSERT_TRUE(Grid->EditorMode());
    TInplaceEdit *e = Grid->InplaceEditor();
    ASSERT_TRUE(e && e->EditVisible());
    EXPECT_EQ(Grid->SetTextCalls, calls) << "a composition under way is no edit";
    EXPECT_EQ(Grid->TextAt(1, 2), QStringLiteral("beta"));

    // The composition ends in the editor (wherever the input method sends it): the text replaces the selection.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("кот"));
    // Sent to the grid again although the editor is open by now, so the grid must still pass it
    // along.
    QApplication::sendEvent(g, &commit);
    EXPECT_EQ(e->Text(), QStringLiteral("кот"));
    EXPECT_EQ(Grid->TextAt(1, 2), QStringLiteral("кот"));
    // Nothing of the composition is left drawn in the editor.
    const QImage shown = e->Handle()->grab().toImage();
    QInputMethodEvent none;
    // An input method event without any text removes what is left of a composition. If the picture
    // stays the same, there was nothing to remove.
    QApplication::sendEvent(e->Handle(), &none);
    EXPECT_EQ(e->Handle()->grab().toImage(), shown);

    // A cancelled composition leaves the text as it was; a committed one goes through the mask as typing does.
    QInputMethodEvent again(QStringLiteral("ф"), {});
    QApplication::sendEvent(e->Handle(), &again);
    EXPECT_TRUE(e->Composing());
    QInputMethodEvent cancel;
    // With neither composed nor committed text this event ends the composition as a cancel.
    QApplication::sendEvent(e->Handle(), &cancel);
    EXPECT_FALSE(e->Composing());
    EXPECT_EQ(e->Text(), QStringLiteral("кот"));
    EXPECT_EQ(Grid->TextAt(1, 2), QStringLiteral("кот"));
    // Leaving the cell in the middle of a composition keeps the cell's text (which the composition covered).
    e->SelectAll();
    QInputMethodEvent unfinished(QStringLiteral("ф"), {});
    // With the whole text selected, the composition stands in place of all of it. If leaving the
    // cell wrote what the editor shows, "кот" would be lost.
    QApplication::sendEvent(e->Handle(), &unfinished);
    Grid->SetRow(3);
    EXPECT_FALSE(e->Composing());
    EXPECT_EQ(Grid->TextAt(1, 2), QStringLiteral("кот"));
    Grid->SetRow(2);
    // Moving hid the editor, so it is opened again before the masked part uses it.
    Grid->SetEditorMode(true);

    Grid->Mask = QStringLiteral("000-00;1;_");
    Grid->Texts[{1, 2}] = QStringLiteral("123-45");
    Grid->InvalidateEditor();
    e->SetCursor(0);
    QInputMethodEvent digit(QStringLiteral("9"), {});
    QApplication::sendEvent(e->Handle(), &digit);
    QInputMethodEvent nine;
    nine.setCommitString(QStringLiteral("9"));
    // The composed digit is committed at position 0 and replaces the 1, just as a typed 9 does.
    QApplication::sendEvent(e->Handle(), &nine);
    EXPECT_EQ(Grid->TextAt(1, 2), QStringLiteral("923-45"));
    Grid->Mask.clear();

    // Where the text cannot change, neither the grid's nor the editor's input method composes.
    Grid->Limit = -1;
    Grid->InvalidateEditor();
    QInputMethodQueryEvent askEditor(Qt::ImEnabled);
    // The editor is asked first, while editing is still allowed in the grid and Limit alone stands
    // against it. The grid is asked after goEditing is taken away.
    QApplication::sendEvent(e->Handle(), &askEditor);
    EXPECT_FALSE(askEditor.value(Qt::ImEnabled).toBool());
    Grid->SetOptions(Grid->Options() - TExGridOptions{goEditing});
    QInputMethodQueryEvent askGrid(Qt::ImEnabled);
    QApplication::sendEvent(g, &askGrid);
    EXPECT_FALSE(askGrid.value(Qt::ImEnabled).toBool());
}

TEST_F(GridEditor, EditorModeFontAndCancelWorkWithoutAnEditor) {
    Grid->SetOptions(Grid->Options() - TExGridOptions{goEditing});
    Grid->SetEditorMode(true); // cannot show: no editor is made, nothing is touched
    EXPECT_EQ(Grid->InplaceEditor(), nullptr);
    Grid->Font()->SetSize(14);
    // The font change and the cancel notice concern the editor too, so their handling must cope
    // with a grid that has none yet.
    Grid->Perform(CM_FONTCHANGED);
    Grid->Perform(CM_CANCELMODE, 0, 0);
    EXPECT_EQ(Grid->GridState(), egsNormal);
}

TEST_F(GridEditor, LimitMinusOneRefusesTyping) {
    Grid->Limit = -1;
    TInplaceEditList *e = Open();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(Grid->CanEditModify());
    // Besides a letter these are the control characters for Backspace, Ctrl+V and Ctrl+X, the ones
    // that would change the text. A character set to 0 counts as used up.
    for (ushort ch : {ushort('x'), ushort(8), ushort(22), ushort(24)}) {
        QChar k(ch);
        e->KeyPress(k);
        EXPECT_EQ(k, QChar(0)) << ch;
    }
    // Delete comes as a key and not as a character, so it has to be refused in KeyDown as well.
    Word del = VK_DELETE;
    e->KeyDown(del, {});
    EXPECT_EQ(del, 0);
}

TEST_F(GridEditor, EnterTogglesTheSelectionAndCtrlEnterIsSwallowed) {
    Grid->SetOptions(Grid->Options() + TExGridOptions{goAlwaysShowEditor});
    TInplaceEditList *e = Open();
    ASSERT_NE(e, nullptr);
    e->SelectAll();
    QChar k(13);
    // With all four characters of "beta" selected Enter drops the selection, and the next Enter
    // selects them again.
    e->KeyPress(k);
    EXPECT_EQ(k, QChar(0));
    EXPECT_EQ(e->SelLength(), 0);
    k = QChar(13);
    e->KeyPress(k);
    EXPECT_EQ(e->SelLength(), 4);
    // Character 10 is what Ctrl+Enter produces.
    k = QChar(10);
    e->KeyPress(k);
    EXPECT_EQ(k, QChar(0));
}

TEST_F(GridEditor, CtrlEnterRunsTheEllipsisAction) {
    Grid->Style = gesEllipsis;
    TInplaceEditList *e = Open();
    ASSERT_NE(e, nullptr);
    // The editor takes its style from the grid; without this the clicks below would not be
    // ellipsis actions.
    ASSERT_EQ(e->EditStyle, gesEllipsis);
    TObject *sender = nullptr;
    Integer clicks = 0;
    e->OnEditButtonClick = [&](TObject *S) {
        sender = S;
        ++clicks;
    };
    Word k = VK_RETURN;
    e->KeyDown(k, TShiftState{ssCtrl});
    EXPECT_EQ(clicks, 1);
    // The handler gets the grid as its sender, not the editor.
    EXPECT_EQ(sender, Grid);
    EXPECT_EQ(k, 0);
    // The call before set k to 0, so the key has to be filled in again.
    k = VK_RETURN;
    e->KeyDown(k, TShiftState{ssCtrl, ssShift});
    EXPECT_EQ(clicks, 1) << "Ctrl must be the only modifier";
    e->DblClick();
    EXPECT_EQ(clicks, 2) << "a double-click is the ellipsis action too";
}

// Adds a pick list to the editor tests. Items is the number of generated entries; three fixed ones
// follow, so the default makes 23.
struct GridPickList : GridEditor {
    Integer Items = 20;
    TInplaceEditList *OpenList() {
        Grid->Style = gesPickList;
        TInplaceEditList *e = Open();
        // The handler reads Items at the time the list is filled, so a test may change the number
        // after OpenList. The fixed names are unsorted on purpose of the checks: Alpha stands
        // before Abacus.
        e->OnGetPickListItems = [this](Integer, Integer, TStrings *S) {
            for (Integer i = 0; i < Items; ++i)
                S->Add(QStringLiteral("Item%1").arg(i, 2, 10, QLatin1Char('0')));
            S->Add(QStringLiteral("Beta"));
            S->Add(QStringLiteral("Alpha"));
            S->Add(QStringLiteral("Abacus"));
        };
        return e;
    }
};

TEST_F(GridPickList, HeightFollowsDropDownRowsAndTheTextIsPreselected) {
    TInplaceEditList *e = OpenList();
    ASSERT_EQ(e->ActiveList, e->PickList());
    // Set to 11; the rows of the standard list are as high as its font draws them, and the list is measured in
    // those rows, so each one shows whole.
    EXPECT_EQ(e->PickList()->StoredItemHeight(), 11);
    struct Case {
        Integer Items, Rows, Shown;
    };
    // With the three fixed entries the lists have 20, 3 and 20 items. Seven rows cut the first to
    // 7, the second shows its 3, and 0 rows sets no limit.
    for (const Case &c : {Case{17, 7, 7}, Case{0, 7, 3}, Case{17, 0, 20}}) {
        Items = c.Items;
        e->DropDownRows = c.Rows;
        // Makes DropDown ask for the items again; otherwise the entries of the round before would
        // stay.
        e->PickListLoaded = false;
        e->DropDown();
        EXPECT_TRUE(e->ListVisible);
        const Integer ih = e->PickList()->ItemHeight();
        EXPECT_GE(ih, e->PickList()->Canvas()->TextHeight(QStringLiteral("Wg"))) << "a row holds its text";
        // Four pixels come on top of the rows. The checks after this one make sure they do not
        // cost the last row any of its height.
        EXPECT_EQ(e->PickList()->Height(), c.Shown * ih + 4) << c.Items << " items, " << c.Rows << " rows";
        EXPECT_EQ(e->PickList()->ItemRect(c.Shown - 1).Height(), ih);
        EXPECT_LE(e->PickList()->ItemRect(c.Shown - 1).Bottom, e->PickList()->ClientHeight())
            << "the last row shown is whole";
        EXPECT_EQ(e->PickList()->Items()->Strings(e->PickList()->ItemIndex()), QStringLiteral("Beta"))
            << "found without regard to case";
        e->CloseUp(false);
        EXPECT_FALSE(e->ListVisible);
    }
}

TEST_F(GridPickList, CloseUpAcceptsIntoTheCell) {
    TInplaceEditList *e = OpenList();
    e->DropDown();
    // Selecting in the list changes nothing yet; the text goes to the editor and on to the cell
    // when CloseUp gets true.
    e->PickList()->SetItemIndex(e->PickList()->Items()->IndexOf(QStringLiteral("Alpha")));
    e->CloseUp(true);
    EXPECT_EQ(e->Text(), QStringLiteral("Alpha"));
    EXPECT_EQ(Grid->TextAt(1, 2), QStringLiteral("Alpha"));
    e->DropDown();
    e->PickList()->SetItemIndex(0);
    e->CloseUp(false);
    EXPECT_EQ(e->Text(), QStringLiteral("Alpha")) << "cancelled: the text stays";
}

TEST_F(GridPickList, IncrementalSearchResetsAfterTwoSeconds) {
    TInplaceEditList *e = OpenList();
    e->DropDown();
    TPopupListbox *l = e->PickList();
    Cardinal now = 100000;
    // The test supplies the clock, so the pauses between keys are exact and need no waiting.
    l->TickSource = [&] { return now; };
    auto type = [&](QChar c) {
        // KeyPress sets its argument to 0 when it uses the key. The lambda holds its own copy, so
        // that can be checked for every key typed.
        l->KeyPress(c);
        EXPECT_EQ(c, QChar(0)) << "consumed";
    };
    type(QLatin1Char('a'));
    // The first item in list order that fits wins: Alpha stands before Abacus.
    EXPECT_EQ(l->Items()->Strings(l->ItemIndex()), QStringLiteral("Alpha"));
    // 1500 ms after the last key the search goes on, so "B" extends it to "aB" and Abacus matches
    // without regard to case.
    now += 1500;
    type(QLatin1Char('B'));
    EXPECT_EQ(l->SearchText, QStringLiteral("aB"));
    EXPECT_EQ(l->Items()->Strings(l->ItemIndex()), QStringLiteral("Abacus"));
    // 2001 ms is just past the limit of two seconds, so "b" begins a new search instead of making
    // "aBb".
    now += 2001;
    type(QLatin1Char('b'));
    EXPECT_EQ(l->SearchText, QStringLiteral("b"));
    EXPECT_EQ(l->Items()->Strings(l->ItemIndex()), QStringLiteral("Beta"));
    QChar esc(27);
    l->KeyPress(esc);
    EXPECT_TRUE(l->SearchText.isEmpty());
}

TEST_F(GridPickList, DoubleClickCyclesThroughTheItems) {
    // Set before the list is first filled, to keep the cycle down to four entries.
    Items = 1;
    TInplaceEditList *e = OpenList();
    // Items: Item00, Beta, Alpha, Abacus; the cell holds "beta".
    const QStringList want = {QStringLiteral("Alpha"), QStringLiteral("Abacus"), QStringLiteral("Item00"),
                              QStringLiteral("Beta")};
    // "beta" matches Beta at index 1, so the double-clicks go to 2 and 3, wrap to 0 and come back
    // to 1. The cell follows at every step.
    for (const QString &w : want) {
        e->DblClick();
        EXPECT_EQ(e->Text(), w);
        EXPECT_EQ(Grid->TextAt(1, 2), w);
    }
    // With a grid handler the double-click is the grid's.
    Integer gridClicks = 0;
    Grid->OnDblClick = [&](TObject *) { ++gridClicks; };
    e->DblClick();
    EXPECT_EQ(gridClicks, 1);
    EXPECT_EQ(e->Text(), QStringLiteral("Beta"));
}

} // namespace
