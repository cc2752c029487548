// Editing with the keys and the editing operations of the code editor control.
#include "memo_fixture.h"

#include "platform/vcl/Clipbrd.h"

#include <QKeyEvent>

using EditMemo = MemoOnForm;

TEST_F(EditMemo, NewControlAndSetText) {
    TScriptMemo m(nullptr);
    // An empty text still counts as one line, an empty one, so Lines()->Get(0) is valid on a new
    // control. The same has to hold further down, after SetText replaces two lines with an empty
    // string.
    EXPECT_EQ(m.Lines()->Count(), 1);
    EXPECT_EQ(m.Lines()->Get(0), QString());
    EXPECT_EQ(m.Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(m.Font()->Size(), 10);
    EXPECT_EQ(m.Color(), clWhite);
    // The dialog code is the sum of DLGC_WANTARROWS (1) and DLGC_WANTTAB (2). Without them a
    // dialog would keep the arrows and Tab for moving between controls.
    EXPECT_EQ(Memo->Perform(WM_GETDLGCODE), 3);
    Memo->SetText(QStringLiteral("a\r\nb"));
    Memo->SetText(QString());
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Caret(), (TPoint{0, 0}));
    EXPECT_FALSE(Memo->Modified());
}

TEST_F(EditMemo, TypingPastTheEndAndTrailingBlanks) {
    Memo->SetText(QStringLiteral("ab"));
    Memo->SetCaretPos(5, 0);
    // The caret may stand beyond the end of a line, and the gap is filled only when a character is
    // typed. Here "ab" has length 2 and the caret is at 5, so three blanks go in before the "x"
    // and the caret ends at 6.
    Type(QStringLiteral("x"));
    EXPECT_EQ(L(0), QStringLiteral("ab   x"));
    EXPECT_EQ(Caret().X, 6);
    // A blank typed at the end moves the caret from 6 to 7 but is not stored, so the line does not
    // grow trailing blanks.
    Type(QStringLiteral(" "));
    EXPECT_EQ(L(0), QStringLiteral("ab   x"));
    EXPECT_EQ(Caret().X, 7);
    EXPECT_TRUE(Memo->Modified());
    // Column 499 is the last: a character goes in, the caret stays.
    Memo->SetCaretPos(499, 0);
    // The six characters present are padded up to column 499 and "z" takes that column, which
    // makes the length exactly 500.
    Type(QStringLiteral("z"));
    EXPECT_EQ(L(0).size(), 500);
    EXPECT_EQ(Caret().X, 499);
    Memo->CaretRight();
    EXPECT_EQ(Caret().X, 499);
    Memo->SetCaretPos(0, 0);
    Memo->CaretLeft();
    EXPECT_EQ(Caret().X, 0);
}

TEST_F(EditMemo, EnterKeepsIndentAndSplitsTheLine) {
    Memo->SetText(QStringLiteral("    abc\r\nx"));
    Memo->SetCaretPos(5, 0);
    // The split falls after the "a". The tail "bc" gets the four leading blanks of the line it
    // came from, and the caret lands behind them at column 4, not at column 0.
    Key(VK_RETURN);
    EXPECT_EQ(L(0), QStringLiteral("    a"));
    EXPECT_EQ(L(1), QStringLiteral("    bc"));
    EXPECT_EQ(Caret(), (TPoint{4, 1}));
    Memo->SetCaretPos(1, 2);
    Key(VK_RETURN);
    EXPECT_EQ(L(2), QStringLiteral("x"));
    EXPECT_EQ(L(3), QString());
    EXPECT_EQ(Caret(), (TPoint{0, 3}));
    // A long tail moves whole.
    const QString longLine = QString(600, QLatin1Char('q'));
    // The tail runs to column 602, past the last column the caret can reach, so this shows that
    // the caret's limit does not cut text that is already there.
    Memo->SetText(QStringLiteral("ab") + longLine);
    Memo->SetCaretPos(2, 0);
    Key(VK_RETURN);
    EXPECT_EQ(L(1), longLine);
}

TEST_F(EditMemo, BackspaceAndDeleteJoinLines) {
    Memo->SetText(QStringLiteral("l0\r\nl1\r\nl2\r\nl3\r\nline4\r\nfive"));
    Memo->SetCaretPos(0, 0);
    // Backspace at the very start of the text has no line above to join with, so all six lines
    // stay.
    Key(VK_BACK);
    EXPECT_EQ(Count(), 6);
    Memo->SetCaretPos(0, 5);
    Key(VK_BACK);
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(L(4), QStringLiteral("line4five"));
    EXPECT_EQ(Caret(), (TPoint{5, 4}));
    Memo->SetCaretPos(9, 4);
    // The caret is at the end of the last line, so there is nothing to pull up and the text stays
    // as it is.
    Key(VK_DELETE);
    EXPECT_EQ(L(4), QStringLiteral("line4five"));
    Memo->SetCaretPos(4, 2);
    // Delete beyond the end pads up to the caret before it joins.
    Key(VK_DELETE);
    EXPECT_EQ(L(2), QStringLiteral("l2  l3"));
    // The caret is still at column 4, behind the two padding blanks, so Backspace takes just one
    // of them.
    Key(VK_BACK);
    EXPECT_EQ(L(2), QStringLiteral("l2 l3"));
}

TEST_F(EditMemo, TabInsertsBlanksOnlyBeforeText) {
    Memo->SetText(QStringLiteral("\r\nab"));
    // With no text to the right of the caret, Tab only moves the caret two columns and leaves the
    // line empty.
    Key(VK_TAB);
    EXPECT_EQ(L(0), QString());
    EXPECT_EQ(Caret(), (TPoint{2, 0}));
    Memo->SetCaretPos(0, 1);
    Key(VK_TAB);
    EXPECT_EQ(L(1), QStringLiteral("  ab"));
    Memo->SetCaretPos(4, 1);
    Key(VK_TAB);
    EXPECT_EQ(L(1), QStringLiteral("  ab"));
    EXPECT_EQ(Caret(), (TPoint{6, 1}));
    // From column 9 the caret comes back to 6, the same column that Tab reaches from the end of
    // the line at 4, and does not go on to 11.
    Memo->SetCaretPos(9, 1);
    Key(VK_TAB);
    EXPECT_EQ(Caret(), (TPoint{6, 1}));
    EXPECT_FALSE(L(1).contains(QLatin1Char('\t')));
}

TEST_F(EditMemo, PasteOfSeveralLinesAndUndo) {
    // All three line break styles have to split alike. The text before the caret joins the first
    // pasted line, the text after it joins the last, and the caret stops between "c" and "y".
    for (const QString &clip : {QStringLiteral("a\r\nb\r\nc"), QStringLiteral("a\nb\nc"), QStringLiteral("a\rb\rc")}) {
        Memo->SetText(QStringLiteral("xy"));
        Memo->SetCaretPos(1, 0);
        Clipboard()->SetAsText(clip);
        Key('V', TShiftState{ssCtrl});
        ASSERT_EQ(Count(), 3);
        EXPECT_EQ(L(0), QStringLiteral("xa"));
        EXPECT_EQ(L(1), QStringLiteral("b"));
        EXPECT_EQ(L(2), QStringLiteral("cy"));
        EXPECT_EQ(Caret(), (TPoint{1, 2}));
        // One Undo takes back the whole paste, however many lines it brought in.
        Memo->Undo();
        EXPECT_EQ(Count(), 1);
        EXPECT_EQ(L(0), QStringLiteral("xy"));
    }
    // A NUL in pasted text would cut the project file when it is read again: it is dropped.
    Memo->SetText(QStringLiteral("xy"));
    Memo->SetCaretPos(1, 0);
    // A default QChar is the NUL character, so the inserted string is three characters long and
    // only two of them may arrive.
    Memo->InsertText(QStringLiteral("a") + QChar() + QStringLiteral("b"));
    EXPECT_EQ(L(0), QStringLiteral("xaby"));
}

TEST_F(EditMemo, UndoOfDeleteKeepsTheClipboard) {
    // The clipboard is given a known text first, so that a delete or undo that went through it
    // would show up at the check below.
    Clipboard()->SetAsText(QStringLiteral("clip"));
    Memo->SetText(QStringLiteral("abc"));
    Memo->SetCaretPos(1, 0);
    Key(VK_DELETE);
    EXPECT_EQ(L(0), QStringLiteral("ac"));
    Memo->Undo();
    EXPECT_EQ(L(0), QStringLiteral("abc"));
    EXPECT_EQ(Caret(), (TPoint{1, 0}));
    EXPECT_EQ(Clipboard()->AsText(), QStringLiteral("clip"));
    // Undo of each join brings both lines back.
    Memo->SetText(QStringLiteral("ab\r\ncd"));
    Memo->SetCaretPos(0, 1);
    Key(VK_BACK);
    Memo->Undo();
    EXPECT_EQ(Memo->Text(), QStringLiteral("ab\r\ncd"));
    Memo->SetCaretPos(2, 0);
    Key(VK_DELETE);
    EXPECT_EQ(Memo->Text(), QStringLiteral("abcd"));
    Memo->Undo();
    EXPECT_EQ(Memo->Text(), QStringLiteral("ab\r\ncd"));
    Memo->SetCaretPos(1, 0);
    Key(VK_RETURN);
    Memo->Undo();
    EXPECT_EQ(Memo->Text(), QStringLiteral("ab\r\ncd"));
    Memo->SetCaretPos(1, 1);
    Key(VK_BACK);
    Memo->Undo();
    EXPECT_EQ(Memo->Text(), QStringLiteral("ab\r\ncd"));
}

TEST_F(EditMemo, HistoryHoldsThreeHundredSteps) {
    Memo->SetText(QString());
    // Each typed character is a step of its own. The 301st pushes out the oldest, so 300 undos
    // leave the first "x" standing, and one more Undo on the empty history changes nothing.
    for (int i = 0; i < 301; ++i)
        Type(QStringLiteral("x"));
    EXPECT_EQ(Memo->HistoryCount(), 300);
    for (int i = 0; i < 300; ++i)
        Memo->Undo();
    EXPECT_FALSE(Memo->CanUndo());
    EXPECT_EQ(L(0), QStringLiteral("x"));
    Memo->Undo();
    EXPECT_EQ(L(0), QStringLiteral("x"));
}

TEST_F(EditMemo, CtrlSpaceTypesNothingAndPgDnStaysInTheText) {
    Memo->SetText(QStringLiteral("ab"));
    Memo->SetCaretPos(2, 0);
    Key(VK_SPACE, TShiftState{ssCtrl});
    // The blank is sent separately, after the key press with Ctrl. It has to be swallowed, or the
    // shortcut would also leave a blank in the text.
    Type(QStringLiteral(" "));
    EXPECT_EQ(L(0), QStringLiteral("ab"));
    EXPECT_EQ(Caret().X, 2);
    // An open completion list is closed first, so that the paging keys below go to the text.
    if (Memo->Helper())
        Key(VK_ESCAPE);
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QString::number(i);
    Memo->SetText(lines.join(QStringLiteral("\r\n")));
    Memo->SetCaretPos(0, 25);
    for (int i = 0; i < 3; ++i) {
        Key(VK_NEXT);
        EXPECT_LE(Caret().Y, 29);
    }
    Key(VK_PRIOR);
    EXPECT_GE(Caret().Y, 0);
}

TEST_F(EditMemo, FindTextNeverWrapsAndHonoursWholeWords) {
    Memo->SetText(QStringLiteral("end\r\nendif x\r\nx end"));
    Memo->SetCaretPos(0, 1);
    Memo->FFindOptions = TFindOptions{frWholeWord};
    EXPECT_TRUE(Memo->FindText(QStringLiteral("END")));
    EXPECT_EQ(Memo->SelStart(), (TPoint{2, 2}));
    EXPECT_EQ(Memo->GetSelText(), QStringLiteral("end"));
    // Only above the caret now: not found, nothing moves.
    EXPECT_FALSE(Memo->FindText(QStringLiteral("end")));
    // The caret stays at the end of the earlier hit, column 2 plus three characters.
    EXPECT_EQ(Caret(), (TPoint{5, 2}));
    Memo->FFindOptions = TFindOptions{frMatchCase};
    Memo->ClearSelection();
    Memo->SetCaretPos(0, 0);
    EXPECT_FALSE(Memo->FindText(QStringLiteral("END")));
    // An empty text never matches: F3 and replace-all cannot loop on it.
    EXPECT_FALSE(Memo->FindText(QString()));
    // A one-letter whole word is found after a miss in the same line.
    Memo->FFindOptions = TFindOptions{frWholeWord};
    Memo->SetText(QStringLiteral("xx x"));
    // The letters at columns 0 and 1 touch each other and fail as whole words. The search has to
    // go on within the same line to reach column 3.
    EXPECT_TRUE(Memo->FindText(QStringLiteral("x")));
    EXPECT_EQ(Memo->SelStart(), (TPoint{3, 0}));
}

TEST_F(EditMemo, F3ReportsWhatWasNotFound) {
    Memo->SetText(QStringLiteral("abc"));
    Memo->FLastFindText = QStringLiteral("zz");
    Key(VK_F3);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("zz не найден"));
    EXPECT_EQ(Boxes[0].Caption, QStringLiteral("Результат поиска"));
    Memo->FLastFindText.clear();
    // With no last search text F3 does nothing, so the count stays at the one box from before.
    Key(VK_F3);
    EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(EditMemo, SelectionIsNormalisedWhicheverEndMoved) {
    Memo->SetText(QStringLiteral("abcdef\r\nghij"));
    // Anchor after the moving end, on one line and over two.
    Memo->SetSelection(4, 0, 1, 0);
    EXPECT_EQ(Memo->GetSelText(), QStringLiteral("bcd"));
    Memo->SetSelection(2, 1, 3, 0);
    EXPECT_EQ(Memo->GetSelText(), QStringLiteral("def\r\ngh"));
    Memo->DeleteSelection(true);
    EXPECT_EQ(Memo->Text(), QStringLiteral("abcij"));
    Memo->Undo();
    EXPECT_EQ(Memo->Text(), QStringLiteral("abcdef\r\nghij"));
    // Ends beyond the line or the text read what is there.
    Memo->SetSelection(3, 0, 90, 5);
    EXPECT_EQ(Memo->GetSelText(), QStringLiteral("def\r\nghij"));
    Memo->DeleteSelection(true);
    EXPECT_EQ(Memo->Text(), QStringLiteral("abc"));
    // Shift+Left from the caret selects backwards; typing replaces it.
    Memo->SetText(QStringLiteral("hello"));
    Memo->SetCaretPos(5, 0);
    Key(VK_LEFT, TShiftState{ssShift});
    Key(VK_LEFT, TShiftState{ssShift});
    EXPECT_EQ(Memo->GetSelText(), QStringLiteral("lo"));
    // The key press and the character are sent one after the other, and the line must end up with
    // a single "Q" in place of "lo".
    Key('Q');
    Type(QStringLiteral("Q"));
    EXPECT_EQ(L(0), QStringLiteral("helQ"));
}

TEST_F(EditMemo, DeletingLinesMovesBookmarksAndBreakpoints) {
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("line%1").arg(i);
    Memo->SetText(lines.join(QStringLiteral("\r\n")));
    // Bookmarks hold line numbers counted from 1, hence the "+ 1", while ToggleBreakPoint takes
    // them counted from 0 and GetBreakPointsText lists them from 1.
    Memo->SetBookmark(0, 2 + 1); // on line a
    Memo->SetBookmark(1, 3 + 1); // inside
    Memo->SetBookmark(2, 5 + 1); // on line b
    Memo->SetBookmark(3, 8 + 1); // below
    for (int l : {2, 3, 5, 8})
        Memo->ToggleBreakPoint(l);
    Memo->SetSelection(2, 2, 3, 5); // lines 2..5 into line 2
    Memo->DeleteSelection(true);
    EXPECT_EQ(L(2), QStringLiteral("lie5"));
    EXPECT_EQ(Memo->Bookmark(0), 3);
    EXPECT_EQ(Memo->Bookmark(1), 3);
    EXPECT_EQ(Memo->Bookmark(2), 3);
    EXPECT_EQ(Memo->Bookmark(3), 6);
    // The breakpoint inside is dropped; the one on line b lands on line a and is kept once.
    EXPECT_EQ(Memo->GetBreakPointsText(), QStringLiteral("3,6"));
}

TEST_F(EditMemo, EnterAndPasteShiftBreakpointsAndBookmarksAsSpecified) {
    Memo->SetText(QStringLiteral("a\r\nb\r\nc"));
    Memo->ToggleBreakPoint(1);
    Memo->SetBookmark(0, 2);
    Memo->SetCaretPos(0, 1);
    Key(VK_RETURN);
    // Enter takes the caret line's bookmark down, not its breakpoint.
    EXPECT_EQ(Memo->GetBreakPointsText(), QStringLiteral("2"));
    EXPECT_EQ(Memo->Bookmark(0), 3);
    Memo->SetCaretPos(0, 0);
    // The pasted text holds one line break, so the breakpoint moves from 2 to 3. The bookmark is
    // not shifted by an insertion here and stays at 3.
    Memo->InsertText(QStringLiteral("x\r\ny"));
    EXPECT_EQ(Memo->GetBreakPointsText(), QStringLiteral("3"));
    EXPECT_EQ(Memo->Bookmark(0), 3);
}

TEST_F(EditMemo, BreakPointsTextAndProcedureSearch) {
    Memo->SetText(QStringLiteral("procedure A;\r\nbegin\r\nend;\r\nprocedure B(X: Integer);\r\nvar i: Integer;\r\n"
                                 "begin\r\nend;"));
    // The breakpoints are listed in the order they were set, not sorted: 6 before 2 gives "7,3". A
    // second toggle of the same line removes it.
    Memo->ToggleBreakPoint(6);
    Memo->ToggleBreakPoint(2);
    EXPECT_EQ(Memo->GetBreakPointsText(), QStringLiteral("7,3"));
    Memo->ToggleBreakPoint(6);
    Memo->ToggleBreakPoint(2);
    EXPECT_EQ(Memo->GetBreakPointsText(), QString());
    EXPECT_EQ(Memo->FindProcedureBegin(QStringLiteral("procedure"), QStringLiteral("b")), 5);
    EXPECT_EQ(Memo->FindProcedureBegin(QStringLiteral("procedure"), QStringLiteral("A")), 1);
    EXPECT_EQ(Memo->FindProcedureBegin(QStringLiteral("function"), QStringLiteral("A")), -1);
    EXPECT_EQ(Memo->FindLine(QStringLiteral("END;")), 2);
}

TEST_F(EditMemo, BlockMatchFollowsTheCaret) {
    Memo->SetText(QStringLiteral("begin\r\n  if x then\r\n  begin\r\n  end;\r\nend;"));
    Memo->SetCaretPos(3, 2);
    Memo->UpdateCaret();
    EXPECT_EQ(Memo->BlockStartLine(), 2);
    EXPECT_EQ(Memo->BlockEndLine(), 3);
    Memo->SetCaretPos(0, 4);
    Memo->UpdateCaret();
    EXPECT_EQ(Memo->BlockStartLine(), 0);
    EXPECT_EQ(Memo->BlockEndLine(), 4);
    Memo->SetCaretPos(3, 1);
    Memo->UpdateCaret();
    EXPECT_EQ(Memo->BlockStartLine(), -1);
}

TEST_F(EditMemo, UsesClause) {
    struct TCase {
        const char *Text, *Want;
    } cases[] = {
        {"uses 'A';\r\nbegin end.", "uses 'A', 'B';\r\nbegin end."},
        {"uses;\r\nbegin end.", "uses 'B';\r\nbegin end."},
        {"uses {x} ;\r\nbegin end.", "uses {x}  'B';\r\nbegin end."},
        {"procedure P;\r\nbegin end;", "uses 'B';\r\n\r\nprocedure P;\r\nbegin end;"},
        {"x := 1;", "x := 1;"},
    };
    // The cases are an existing list, an empty one, one holding only a comment that must survive,
    // a text that needs a new clause with a blank line after it, and a text without clause or
    // procedure, which is left alone.
    for (const TCase &c : cases) {
        Memo->SetText(QString::fromLatin1(c.Text));
        Memo->SetCaretPos(3, 1);
        Memo->AddUses(QStringLiteral("B"));
        EXPECT_EQ(Memo->Text(), QString::fromLatin1(c.Want)) << c.Text;
    }
    Memo->SetText(QStringLiteral("procedure P;\r\nbegin end;"));
    Memo->SetCaretPos(3, 1);
    Memo->AddUses(QStringLiteral("B"));
    EXPECT_EQ(Caret(), (TPoint{3, 3}));
    Memo->SetText(QStringLiteral("uses 'A', Bad;\r\nbegin end."));
    // A name without quotes makes AddUses throw, and it must do so before it has changed anything.
    EXPECT_THROW(Memo->AddUses(QStringLiteral("C")), Exception);
    EXPECT_EQ(Memo->Text(), QStringLiteral("uses 'A', Bad;\r\nbegin end."));
    TStringList used;
    Memo->SetText(QStringLiteral("uses 'A', 'B'"));
    // The clause is read even without its closing semicolon, and the names come back without
    // quotes.
    Memo->GetUsesList(&used);
    EXPECT_EQ(used.Text(), QStringLiteral("A\r\nB\r\n"));
}

TEST_F(EditMemo, CtrlReleasedOverAnotherWindowDoesNotStick) {
    Memo->SetText(QString());
    auto send = [&](QEvent::Type t, int key, Qt::KeyboardModifiers mods, const QString &text) {
        // The three zeros are the native scan code, virtual key and modifiers, so the control has
        // only Qt's key, modifiers and text to go by.
        QKeyEvent e(t, key, mods, 0, 0, 0, text);
        QApplication::sendEvent(Memo->Handle(), &e);
    };
    // Ctrl goes down here and comes up over a dialog of Qt's own: this window never hears the release.
    send(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, QString());
    // This event reports no modifier although no release of Ctrl was seen. The control must
    // believe the event, or the blank that follows would open the completion list instead of being
    // typed.
    send(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    send(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    send(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    send(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    send(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    send(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(L(0), QStringLiteral("a b"));
    EXPECT_EQ(Memo->Helper(), nullptr);
    // Real typing through the window: Ctrl+Space opens the list and types nothing.
    send(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, QString());
    send(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
    send(QEvent::KeyRelease, Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, QString());
    EXPECT_EQ(L(0), QStringLiteral("a b"));
    EXPECT_NE(Memo->Helper(), nullptr);
    send(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString());
    EXPECT_EQ(Memo->Helper(), nullptr);
}

TEST_F(EditMemo, UndoRecordsOfLinesThatWentReadOnlyWhatIsThere) {
    Memo->SetText(QStringLiteral("0\r\n1\r\n2\r\n3\r\nfour"));
    Memo->SetCaretPos(2, 4);
    Key(VK_BACK);              // kind 1 on line 4
    Key(VK_RETURN);            // kind 7
    Type(QStringLiteral("xy")); // kind 3
    Memo->SetCaretPos(0, 4);
    Key(VK_BACK);              // kind 6
    Memo->Lines()->SetText(QStringLiteral("only"));
    while (Memo->CanUndo())
        Memo->Undo();
    EXPECT_GE(Count(), 1);
    EXPECT_LE(Caret().Y, Count() - 1);
    // The completion list inserts within the line even when the caret stood far beyond it.
    Memo->OnGetHelpList = [](TStrings *&List, QString) {
        // Cleared first, so that "Name" is the only entry and the one Enter picks.
        List->Clear();
        List->Add(QStringLiteral("Name"));
    };
    Memo->SetText(QStringLiteral("ab"));
    Memo->SetCaretPos(40, 0);
    Key(VK_SPACE, TShiftState{ssCtrl});
    ASSERT_NE(Memo->Helper(), nullptr);
    // Enter goes to the open list and does not split the line. The entry is inserted at column 2,
    // the end of "ab", without the padding up to column 40 that a typed character would get.
    Key(VK_RETURN);
    EXPECT_EQ(L(0), QStringLiteral("abName"));
}
