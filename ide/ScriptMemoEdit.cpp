// The key map, editing, clipboard, search, undo and uses-clause operations of the code editor control.
#include "ide/ScriptMemo.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"

#include <algorithm>

namespace {
// Strips blanks only; tabs stay. The edits below store lines without trailing blanks, so the caret
// can stand to the right of the stored text, and PadTo gives the blanks back once something is
// inserted there.
QString RTrim(const QString &S) {
    Integer n = Integer(S.size());
    while (n > 0 && S.at(n - 1) == QLatin1Char(' '))
        --n;
    return S.left(n);
}
// Text that is already long enough comes back unchanged. "ab" with Len 4 gains two blanks.
QString PadTo(QString S, Integer Len) {
    if (S.size() < Len)
        S += QString(Len - S.size(), QLatin1Char(' '));
    return S;
}
// Tells KeyDown which keys replace the selection. Codes under 32 are outside, VK_SHIFT and
// VK_CONTROL among them, so holding a modifier down does not delete the selected text. The arrow
// keys at 37 to 40 and F1 to F12 at 112 to 123 fall into gaps as well.
bool InCodes(Word K) {
    return (K >= 32 && K <= 36) || (K >= 41 && K <= 44) || (K >= 46 && K <= 90) || (K >= 94 && K <= 111) ||
           (K >= 124 && K <= 144) || (K >= 146 && K <= 254);
}
// Text split at CR LF, lone CR and lone LF.
QStringList SplitPieces(const QString &S) {
    // The result has one piece more than there are breaks and so is never empty: "a\r\nb" gives
    // "a" and "b", an empty text gives one empty piece. InsertText relies on this when it takes
    // the first and the last piece.
    QStringList out;
    QString cur;
    for (Integer i = 0; i < S.size(); ++i) {
        const QChar c = S.at(i);
        if (c == QLatin1Char('\r')) {
            out << cur;
            cur.clear();
            if (i + 1 < S.size() && S.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out << cur;
            cur.clear();
        } else if (!c.isNull()) {
            // A NUL would cut the project file when it is next read.
            cur += c;
        }
    }
    out << cur;
    return out;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// History.

void TScriptMemo::AddHistory(Byte Kind, Integer Col, Integer Line, Integer EndCol, Integer EndLine,
                             const QString &Text) {
    // Kind decides how Undo reads the other fields. 0 holds a caret position, 1 a character
    // removed by Backspace, 2 a deleted selection, 3 the range of inserted text, 4 a character
    // removed by Delete, 5 and 6 two joined lines, 7 a line before Enter split it, 9 a whole line
    // before a completion. The oldest record goes once there are more than 300.
    FHistory.push_back(THistoryComand{Kind, Col, Line, EndCol, EndLine, Text});
    if (FHistory.size() > 300)
        FHistory.pop_front();
}

void TScriptMemo::PopHistory() {
    if (!FHistory.empty())
        FHistory.pop_back();
}

void TScriptMemo::Undo() {
    if (FHistory.empty())
        return;
    // Must come before the switch: with a selection still set, InsertText would delete it first
    // and push one more record, and popTwo would then leave a stale one behind.
    ClearSelection();
    // A copy, not a reference: the record is popped, and InsertText pushes new ones, while its
    // fields are still needed.
    const THistoryComand r = FHistory.back();
    const Integer last = FLines->Count() - 1;
    // For the kinds that restore through InsertText. That call pushes a record of kind 3 on top,
    // so both it and the record being undone have to go, or the next Undo would take the restored
    // text out again.
    auto popTwo = [this] {
        PopHistory();
        PopHistory();
    };
    switch (r.Kind) {
    case 0:
        SetCaretPos(r.Column, r.Line);
        ScrollToCaret();
        PopHistory();
        break;
    case 1: {
        // Column is the caret before Backspace, so the character belongs at Column - 1. With "a b"
        // and the caret at 3, Backspace stored "a" after trimming; padding to 2 gives "a " and the
        // character lands at 2 again.
        if (r.Line <= last) {
            const QString s = PadTo(LineAt(r.Line), r.Column - 1);
            const Integer at = std::clamp(r.Column - 1, 0, Integer(s.size()));
            PutLine(r.Line, RTrim(s.left(at) + r.Text + s.mid(at)));
        }
        SetCaretPos(r.Column, r.Line);
        RepaintLine(r.Line);
        ScrollToCaret();
        PopHistory();
        break;
    }
    case 2:
        SetCaretPos(r.Column, r.Line);
        InsertText(r.Text);
        popTwo();
        break;
    case 3:
        // Selects the inserted range and deletes it with Record false, so undoing an insertion
        // leaves no record of its own. The lines are limited to the last one because the text may
        // be shorter by now.
        SetSelection(r.Column, std::min(r.Line, last), r.EndColumn, std::min(r.EndLine, last));
        DeleteSelection(false);
        ClearSelection();
        PopHistory();
        break;
    case 4:
        SetCaretPos(r.Column, r.Line);
        InsertText(r.Text);
        // Delete had left the caret in front of the character, while InsertText leaves it behind.
        SetCaretPos(r.Column, r.Line);
        UpdateCaret();
        popTwo();
        break;
    case 5:
    case 6:
        // The record's text is both old lines with a break between them. The joined line is
        // emptied first, then InsertText splits the text over two lines again. Kind 5 came from
        // Delete at the end of the upper line, kind 6 from Backspace at the start of the lower
        // one, hence the different caret lines.
        SetCaretPos(0, r.Line);
        PutLine(FCaretY, QString());
        InsertText(r.Text);
        SetCaretPos(r.Column, r.Kind == 5 ? r.Line : r.Line + 1);
        ScrollToCaret();
        popTwo();
        break;
    case 7:
        if (r.Line <= last) {
            // The record has the whole line from before Enter, so the upper half is overwritten
            // and the line made from the lower half is dropped.
            PutLine(r.Line, r.Text);
            if (r.Line + 1 <= last)
                DeleteLineAt(r.Line + 1);
        }
        SetCaretPos(r.Column, r.Line);
        Invalidate();
        ScrollToCaret();
        PopHistory();
        break;
    case 8:
        DeleteLineAt(r.EndLine);
        SetCaretPos(r.Column, r.Line);
        Invalidate();
        UpdateScrollBars();
        ScrollToCaret();
        PopHistory();
        break;
    case 9:
        SetCaretPos(r.Column, r.Line);
        PutLine(FCaretY, r.Text);
        RepaintLine(FCaretY);
        ScrollToCaret();
        PopHistory();
        break;
    default:
        // An unknown kind is still popped; otherwise it would stay on top and block the older
        // records.
        PopHistory();
        break;
    }
    UpdateBlockMatch();
    SetModified(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Editing.

void TScriptMemo::InsertChar(QChar C) {
    EnsureLine();
    SetModified(true);
    // Padding lets a character be typed beyond the line's end. A blank typed after "abc" is
    // trimmed from the stored line while the caret moves to 4; the next character pads the line to
    // "abc " and so keeps the gap.
    const QString s = PadTo(LineAt(FCaretY), FCaretX);
    PutLine(FCaretY, RTrim(s.left(FCaretX) + C + s.mid(FCaretX)));
    // Written before CaretRight, since the range is counted from the column where the character
    // went in.
    AddHistory(3, FCaretX, FCaretY, FCaretX + 1, FCaretY);
    RepaintLine(FCaretY);
    CaretRight();
    UpdateScrollBars();
}

// For text without line breaks: S is put into the line as it is, and a selection is not replaced.
// Unlike InsertChar, it pulls a caret beyond the end back to the end of the line instead of
// padding.
void TScriptMemo::InsertAtCaret(const QString &S) {
    SetModified(true);
    const QString s = LineAt(FCaretY);
    FCaretX = std::min(FCaretX, Integer(s.size()));
    PutLine(FCaretY, RTrim(s.left(FCaretX) + S + s.mid(FCaretX)));
    AddHistory(3, FCaretX, FCaretY, FCaretX + Integer(S.size()), FCaretY);
    FCaretX += Integer(S.size());
    if (FCaretX > FLeftCol + VisibleColCount()) {
        // Scrolls a little further than needed, to leave room for more typing. With 80 visible
        // columns and the caret at 90, FLeftCol becomes 15.
        FLeftCol = std::max(0, FCaretX - VisibleColCount() + 5);
        RepaintTextArea();
        UpdateScrollBars();
    } else {
        RepaintLine(FCaretY);
    }
    UpdateCaret();
}

void TScriptMemo::InsertText(const QString &S) {
    SetModified(true);
    // The deletion writes its own record below the one for the insertion, so replacing a selection
    // takes two undo steps: first the new text goes, then the old one returns.
    if (HasSelection())
        DeleteSelection(true);
    EnsureLine();
    const Integer startX = FCaretX, startY = FCaretY;
    // The line is cut at the caret: line is what stays in front of the new text, tail what follows
    // it. Beyond the line's end there is no tail, and the gap is padded.
    QString line = LineAt(FCaretY), tail;
    if (line.size() < FCaretX) {
        line = PadTo(line, FCaretX);
    } else {
        tail = line.mid(FCaretX);
        line = line.left(FCaretX);
    }
    const QStringList pieces = SplitPieces(S);
    const Integer breaks = Integer(pieces.size()) - 1;
    if (breaks > 0)
        ShiftBreakPoints(startY, breaks);
    if (breaks == 0) {
        line += pieces.at(0);
        // Taken before trimming, so blanks at the end of the inserted text still count for the
        // caret.
        FCaretX = Integer(line.size());
        PutLine(FCaretY, RTrim(line + tail));
    } else {
        // With the caret at 2 in "abcd", the text "1\r\n2\r\n3" has two breaks and gives "ab1",
        // "2" and "3cd". The caret ends two lines down at column 1, in front of the tail.
        PutLine(startY, RTrim(line + pieces.at(0)));
        for (Integer i = 1; i < breaks; ++i)
            InsertLineAt(startY + i, RTrim(pieces.at(i)));
        InsertLineAt(startY + breaks, RTrim(pieces.last() + tail));
        FCaretX = Integer(pieces.last().size());
        FCaretY = startY + breaks;
    }
    if (FCaretX > FLeftCol + VisibleColCount())
        FLeftCol = std::max(0, FCaretX - VisibleColCount() + 5);
    if (breaks == 0)
        RepaintLine(FCaretY);
    else
        Invalidate();
    if (FCaretY >= FTopLine + VisibleLineCount()) {
        FTopLine = std::max(0, FCaretY - VisibleLineCount() + 1);
        Invalidate();
    }
    // One record covers the text from the old caret to the new one, however many lines it spans.
    AddHistory(3, startX, startY, FCaretX, FCaretY);
    UpdateCaret();
    UpdateScrollBars();
}

void TScriptMemo::DeleteSelection(bool Record) {
    SetModified(true);
    // Has to be read before the lines change; it is the text that Undo puts back.
    const QString removed = GetSelText();
    Integer c1, a, c2, b;
    NormalizedSelection(c1, a, c2, b);
    const Integer last = FLines->Count() - 1;
    a = std::min(a, last);
    b = std::min(b, last);
    if (a == b) {
        // Within one line the columns may still be in reverse order, when the selection was made
        // from right to left.
        if (c1 > c2)
            std::swap(c1, c2);
        FCaretX = c1;
        FCaretY = a;
        const QString s = LineAt(a);
        PutLine(a, RTrim(s.left(c1) + s.mid(c2)));
        if (Record)
            AddHistory(2, c1, a, 0, 0, removed);
        if (FCaretX < FLeftCol)
            FLeftCol = std::max(0, FCaretX - 5);
        RepaintLine(a);
    } else {
        // The start and the text are enough for a deletion over several lines, as Undo inserts the
        // text there and InsertText splits it into lines again.
        if (Record)
            AddHistory(2, c1, a, 0, 0, removed);
        FCaretX = c1;
        FCaretY = a;
        // The first line takes over what is left of the last one. This must precede the loop,
        // which deletes line b as well.
        PutLine(a, RTrim(LineAt(a).left(c1) + LineAt(b).mid(c2)));
        // From the bottom up, so that the numbers of the lines still to be deleted stay valid.
        for (Integer i = b; i > a; --i)
            DeleteLineAt(i);
        // Breakpoints on lines that went are dropped; those below move up with their text.
        for (Integer i = FBreakPoints->Count() - 1; i >= 0; --i) {
            const Integer v = FBreakPoints->Items(i);
            if (v > a && v < b)
                FBreakPoints->Delete(i);
        }
        ShiftBreakPoints(b, a - b);
        ShiftBookmarksAfterDelete(a, b);
        if (FCaretY < FTopLine)
            FTopLine = FCaretY;
        else if (FCaretY >= FTopLine + VisibleLineCount())
            FTopLine = std::max(0, FCaretY - VisibleLineCount() + 1);
        if (FCaretX < FLeftCol)
            FLeftCol = std::max(0, FCaretX - 5);
        Invalidate();
    }
    ClearSelection();
    UpdateScrollBars();
    UpdateCaret();
}

void TScriptMemo::DeleteSelected() {
    if (HasSelection())
        DeleteSelection(true);
}

void TScriptMemo::CutToClipboard() {
    SetModified(true);
    const QString t = GetSelText();
    // With nothing selected the clipboard keeps what it had.
    if (!t.isEmpty()) {
        Clipboard()->SetAsText(t);
        DeleteSelection(true);
    }
}

void TScriptMemo::CopyToClipboard() {
    const QString t = GetSelText();
    if (!t.isEmpty())
        Clipboard()->SetAsText(t);
}

void TScriptMemo::PasteFromClipboard() { InsertText(Clipboard()->AsText()); }

void TScriptMemo::IndentLines() {
    // -1 in FSelStartX means that there is no selection; then only the caret line is indented.
    if (FSelStartX == -1) {
        if (!LineAt(FCaretY).isEmpty()) {
            PutLine(FCaretY, QLatin1String("  ") + LineAt(FCaretY));
            AddHistory(3, 0, FCaretY, 2, FCaretY);
            RepaintLine(FCaretY);
            SetModified(true);
        }
        return;
    }
    const Integer from = std::max(0, std::min(FSelStartY, FSelEndY));
    // The last selected line is indented even when the selection ends at its column 0.
    const Integer to = std::min(FLines->Count() - 1, std::max(FSelStartY, FSelEndY));
    for (Integer i = from; i <= to; ++i) {
        // Empty lines are skipped, as they would end up holding nothing but blanks.
        if (LineAt(i).isEmpty())
            continue;
        PutLine(i, QLatin1String("  ") + LineAt(i));
        // Each line has its own record, so Undo takes the indent back one line at a time, from the
        // bottom up.
        AddHistory(3, 0, i, 2, i);
    }
    SetModified(true);
    ClearSelection();
}

// Searches from the caret, or from the end of the selection, down to the end of the text without
// starting over at the top. A hit becomes the selection, so the next call goes on behind it and
// ReplaceSelection can replace it.
bool TScriptMemo::FindText(const QString &S) {
    FLastFindText = S;
    // An empty text never matches, so a replace-all loop over it ends at once.
    if (S.isEmpty())
        return false;
    const bool matchCase = FFindOptions.Contains(frMatchCase);
    const bool whole = FFindOptions.Contains(frWholeWord);
    const QString what = matchCase ? S : S.toUpper();
    Integer startX = FCaretX, startY = FCaretY;
    if (FSelStartX != -1) {
        startX = std::max(0, FSelEndX);
        startY = std::max(0, FSelEndY);
    }
    const Integer count = FLines->Count();
    for (Integer L = startY; L < count; ++L) {
        const QString line = matchCase ? FLines->Get(L) : FLines->Get(L).toUpper();
        Integer from = L == startY ? startX : 0;
        while (from < line.size()) {
            const Integer idx = Integer(line.mid(from, 500).indexOf(what));
            if (idx < 0)
                break;
            const Integer a = from + idx, e = a + Integer(what.size());
            if (whole && ((a > 0 && !IsMemoDelimiter(line.at(a - 1))) ||
                          (e < line.size() && !IsMemoDelimiter(line.at(e))))) {
                // A hit inside a longer word is passed over. Looking for "cat" in "concat cat",
                // the hit at 3 to 6 has a letter before it, so the search goes on at 5 and finds 7
                // to 10. Taking at least a + 1 keeps the loop moving for a text of one character.
                from = std::max(e - 1, a + 1);
                continue;
            }
            FSelStartX = a;
            FSelStartY = L;
            FSelEndX = e;
            FSelEndY = L;
            AddHistory(0, FCaretX, FCaretY);
            FCaretX = e;
            FCaretY = L;
            const Integer vis = VisibleLineCount(), cols = VisibleColCount();
            if (L < FTopLine)
                FTopLine = std::max(0, L - 2);
            else if (L > FTopLine + vis - 1)
                FTopLine = std::max(0, L - vis + 3);
            if (a < FLeftCol)
                FLeftCol = a;
            else if (e > FLeftCol + cols)
                FLeftCol = std::max(0, e - cols);
            UpdateScrollBars();
            UpdateCaret();
            Invalidate();
            return true;
        }
    }
    return false;
}

// Works on the hit that FindText selected; InsertText removes it before inserting. With no
// selection or an empty S the text stays as it is.
void TScriptMemo::ReplaceSelection(const QString &S) {
    if (!S.isEmpty() && FSelStartX != -1)
        InsertText(S);
}

// ---------------------------------------------------------------------------------------------------------------
// Keys.

void TScriptMemo::KeyDown(Word &Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    // The character a key types follows its key-down at once: a flag left from an earlier key must not eat it.
    FSkipKeyPress = false;
    // The inherited call gets Key by reference and may set it to 0 to mark the key as handled.
    if (Key == 0)
        return;
    EnsureLine();
    // While the completion list is open it takes the keys. Backspace and Delete go on below,
    // because they change the text; typed characters still arrive through KeyPress.
    if (FHelper && Key != VK_BACK && Key != VK_DELETE) {
        FHelper->HandleKey(Key);
        return;
    }
    const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift), alt = Shift.Contains(ssAlt);
    if (shift && Key == VK_INSERT) {
        PasteFromClipboard();
        return;
    }
    if (ctrl) {
        // Cases that return are finished here. Those that break go on to the second switch, where
        // Ctrl keeps the default case from deleting the selection; Ctrl with a navigation key is
        // handled there too.
        switch (Key) {
        case VK_SPACE:
            // Ctrl+Space also types a blank, which the test for control characters in KeyPress
            // would let through.
            FSkipKeyPress = true;
            ShowCompletion();
            break;
        case VK_INSERT:
        case 'C':
            CopyToClipboard();
            return;
        case VK_DELETE:
        case 'X':
            CutToClipboard();
            return;
        case 'F':
            OnFind(this);
            break;
        case 'R':
            OnReplace(this);
            SetModified(true);
            break;
        case 'V':
            PasteFromClipboard();
            return;
        case 'Z':
            Undo();
            break;
        default:
            break;
        }
    }
    // VK_PRIOR to VK_DOWN. Shift with one of these fixes the selection's start at the caret before
    // it moves; the end follows after the switch, so the navigation cases must break and not
    // return.
    const bool nav = Key >= 33 && Key <= 40;
    if (nav && shift && FSelStartX == -1) {
        FSelStartX = FCaretX;
        FSelStartY = FCaretY;
    }
    const Integer last = FLines->Count() - 1;
    switch (Key) {
    case VK_BACK: {
        if (FSelStartX != -1) {
            DeleteSelection(true);
            return;
        }
        if (FHelper) {
            const QString f = FHelper->Filter();
            if (!f.isEmpty())
                FHelper->SetFilter(f.left(f.size() - 1));
            SetModified(true);
        }
        const QString s = LineAt(FCaretY);
        if (FCaretX > 0 && FCaretX <= s.size()) {
            const QChar gone = s.at(FCaretX - 1);
            AddHistory(1, FCaretX, FCaretY, 0, 0, QString(gone));
            PutLine(FCaretY, RTrim(s.left(FCaretX - 1) + s.mid(FCaretX)));
            if (gone == QLatin1Char('{') || gone == QLatin1Char('}'))
                Invalidate();
            else
                RepaintLine(FCaretY);
            CaretLeft();
            SetModified(true);
        } else if (FCaretX > s.size()) {
            AddHistory(0, FCaretX, FCaretY);
            CaretLeft();
        } else if (FCaretY > 0) {
            SetModified(true);
            const Integer y = FCaretY;
            const QString prev = LineAt(y - 1);
            // Both lines are recorded before the lower one is deleted, for Undo to split them
            // again.
            AddHistory(6, 0, y - 1, 0, 0, prev + QLatin1String("\r\n") + s);
            const bool wasLast = y == last;
            DeleteLineAt(y);
            FCaretX = Integer(prev.size());
            PutLine(y - 1, RTrim(prev + s));
            if (wasLast)
                FTopLine = std::max(0, FTopLine - 1);
            if (FCaretX > FLeftCol + VisibleColCount())
                FLeftCol = FCaretX - VisibleColCount() + 1;
            for (Integer &v : FBookmarks)
                if (v > y)
                    --v;
            ShiftBreakPoints(y, -1);
            CaretUp();
            if (FBlockStart > FCaretY)
                --FBlockStart;
            if (FBlockEnd > FCaretY)
                --FBlockEnd;
            Invalidate();
        }
        break;
    }
    case VK_TAB:
        // On an empty line only the caret moves, since two blanks alone would be trimmed away
        // again.
        if (!LineAt(FCaretY).isEmpty()) {
            InsertAtCaret(QStringLiteral("  "));
        } else {
            CaretRight();
            CaretRight();
        }
        break;
    case VK_RETURN: {
        SetModified(true);
        const Integer y = FCaretY;
        for (Integer &v : FBookmarks)
            if (v > y) {
                RepaintLine(v - 1);
                ++v;
                RepaintLine(v - 1);
            }
        ShiftBreakPoints(y + 1, 1);
        const QString s = LineAt(y);
        AddHistory(7, FCaretX, y, 0, 0, s);
        // The new line starts with the old line's leading blanks. "    foo bar" split at column 8
        // gives "    foo" and "    bar", and the caret goes to column 4.
        Integer indent = 0;
        while (indent < s.size() && s.at(indent) == QLatin1Char(' '))
            ++indent;
        const QString newLine = RTrim(QString(indent, QLatin1Char(' ')) + s.mid(FCaretX));
        PutLine(y, RTrim(s.left(FCaretX)));
        InsertLineAt(y + 1, newLine);
        FCaretX = indent;
        if (FCaretX < FLeftCol) {
            FLeftCol = FCaretX;
            Invalidate();
        } else {
            RepaintFrom(y);
        }
        CaretDown();
        break;
    }
    case VK_PRIOR:
    case VK_NEXT: {
        AddHistory(0, FCaretX, FCaretY);
        const Integer vis = VisibleLineCount();
        // The view is first brought back to the caret, which may have been scrolled out of sight.
        if (FCaretY < FTopLine)
            FTopLine = FCaretY;
        else if (FCaretY >= FTopLine + vis)
            FTopLine = std::max(0, FCaretY - vis + 1);
        const Integer page = vis, rangeMax = FLines->Count() + 10;
        const Integer old = FTopLine;
        // The view may run past the last line, but not without limit. With 100 lines and 20
        // visible, the top line stops at 91; from 85, Page Down then moves the view by 6, and the
        // caret moves by the same 6 to keep its row.
        Integer to = Key == VK_PRIOR ? std::max(0, FTopLine - page) : std::min(FTopLine + page, rangeMax - page + 1);
        to = std::max(0, to);
        FCaretY = std::clamp(FCaretY + (to - old), 0, last);
        FTopLine = to;
        UpdateScrollBars();
        Invalidate();
        UpdateCaret();
        break;
    }
    case VK_END: {
        AddHistory(0, FCaretX, FCaretY);
        const Integer len = Integer(LineAt(FCaretY).size()), cols = VisibleColCount();
        FCaretX = len;
        if (len > FLeftCol + cols - 1)
            FLeftCol = std::max(0, len - cols + 1);
        else
            FLeftCol = std::max(0, len - cols + 5);
        RepaintTextArea();
        UpdateScrollBars();
        UpdateCaret();
        break;
    }
    case VK_HOME:
        AddHistory(0, FCaretX, FCaretY);
        FCaretX = 0;
        if (FLeftCol != 0) {
            FLeftCol = 0;
            RepaintTextArea();
        }
        UpdateCaret();
        UpdateScrollBars();
        break;
    case VK_LEFT:
        // Caret moves are recorded too, so Undo also walks back through them, and they use up
        // places among the 300 records.
        AddHistory(0, FCaretX, FCaretY);
        CaretLeft();
        break;
    case VK_UP:
        AddHistory(0, FCaretX, FCaretY);
        CaretUp();
        break;
    case VK_RIGHT:
        AddHistory(0, FCaretX, FCaretY);
        CaretRight();
        break;
    case VK_DOWN:
        AddHistory(0, FCaretX, FCaretY);
        CaretDown();
        break;
    case VK_DELETE: {
        SetModified(true);
        if (FSelStartX != -1) {
            DeleteSelection(true);
            break;
        }
        const QString s = LineAt(FCaretY);
        if (FCaretX < s.size()) {
            const QChar gone = s.at(FCaretX);
            AddHistory(4, FCaretX, FCaretY, 0, 0, QString(gone));
            PutLine(FCaretY, RTrim(s.left(FCaretX) + s.mid(FCaretX + 1)));
            if (gone == QLatin1Char('{') || gone == QLatin1Char('}'))
                Invalidate();
            else
                RepaintLine(FCaretY);
            UpdateScrollBars();
            UpdateBlockMatch();
        } else if (FCaretY < last) {
            const QString next = LineAt(FCaretY + 1);
            AddHistory(5, FCaretX, FCaretY, 0, 0, s + QLatin1String("\r\n") + next);
            // Padding keeps the next line's text at the caret column: "ab" with the caret at 4 and
            // "cd" below gives "ab  cd".
            PutLine(FCaretY, RTrim(PadTo(s, FCaretX) + next));
            DeleteLineAt(FCaretY + 1);
            for (Integer &v : FBookmarks)
                if (v - 1 > FCaretY)
                    --v;
            ShiftBreakPoints(FCaretY + 1, -1);
            RepaintFrom(FCaretY);
            UpdateScrollBars();
        }
        break;
    }
    case VK_F3:
        // FindText has stored the text even when it found nothing, so F3 can repeat it; an empty
        // one makes F3 do nothing.
        if (!FLastFindText.isEmpty() && !FindText(FLastFindText))
            MessageBox(HandleAllocated() ? Handle() : nullptr, FLastFindText + QStringLiteral(" не найден"),
                       QStringLiteral("Результат поиска"), MB_ICONWARNING);
        break;
    default:
        // The selection goes at key-down, and the character that replaces it follows in KeyPress.
        if (FSelStartX != -1 && !ctrl && !alt && InCodes(Key))
            DeleteSelection(true);
        break;
    }
    if (nav) {
        if (!shift) {
            ClearSelection();
        } else {
            FSelEndX = FCaretX;
            FSelEndY = FCaretY;
            RepaintTextArea();
        }
    }
}

void TScriptMemo::KeyPress(QChar &Key) {
    TCustomControl::KeyPress(Key);
    if (FSkipKeyPress) {
        FSkipKeyPress = false;
        Key = QChar();
        return;
    }
    // Enter, Tab, Backspace and Ctrl with a letter also arrive as control characters; KeyDown has
    // dealt with them.
    if (Key.unicode() < 32)
        return;
    const QChar c = Key;
    InsertChar(c);
    if (c == QLatin1Char('{') || c == QLatin1Char('}'))
        Invalidate();
    // The character must already be in the line, because ShowCompletion reads the text up to the
    // caret. A dot asks for a new list, any other character narrows the open one.
    if (FHelper) {
        if (c == QLatin1Char('.'))
            ShowCompletion();
        else
            FHelper->SetFilter(FHelper->Filter() + c);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Uses clause.

namespace {
// Words at which the search for a uses clause gives up, in any letter case: the clause has to
// stand before the first of them.
bool EndsUsesScan(const QString &W) {
    for (const char *k : {"PROCEDURE", "FUNCTION", "VAR", "BEGIN", "END"})
        if (W.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
QString Unquote(QString S) {
    if (S.startsWith(QLatin1Char('\'')))
        S.remove(0, 1);
    if (S.endsWith(QLatin1Char('\'')))
        S.chop(1);
    return S;
}
} // namespace

// Adds the quoted names of the first uses clause to List, which is not cleared first. Other tokens
// in the clause are passed over, and the semicolon ends the scan.
void TScriptMemo::GetUsesList(TStrings *List) const {
    TStrParser p;
    p.SetText(Text());
    bool inClause = false;
    QString s;
    for (;;) {
        const TTokenKind k = p.PeekToken();
        if (k == tokEnd)
            return;
        if (k == tokLineFeed || k == tokReturn)
            continue;
        p.TakeToken(s);
        if (!inClause) {
            if (k != tokIdent)
                continue;
            if (EndsUsesScan(s))
                return;
            if (s.compare(QLatin1String("USES"), Qt::CaseInsensitive) == 0)
                inClause = true;
            continue;
        }
        if (k == tokSymbol && s == QLatin1String(";"))
            return;
        if (k == tokString)
            List->Add(Unquote(s));
    }
}

// Puts Name at the end of the existing clause, or writes a new clause at the top when a
// declaration word comes first. A text that ends before either is found stays unchanged. Names
// already listed are not compared with Name, so a caller that wants no duplicates has to ask
// GetUsesList first.
void TScriptMemo::AddUses(const QString &Name) {
    TStrParser p;
    p.SetText(Text());
    bool inClause = false, named = false;
    QString s;
    for (;;) {
        const TTokenKind k = p.PeekToken();
        if (k == tokEnd)
            return;
        if (k == tokLineFeed || k == tokReturn)
            continue;
        // Read before TakeToken, while the token is still ahead, so that for the semicolon col is
        // the place in front of it.
        const Integer col = p.NextColumn(), line = p.Line();
        p.TakeToken(s);
        if (!inClause) {
            if (k != tokIdent)
                continue;
            if (EndsUsesScan(s)) {
                const Integer oldX = FCaretX, oldY = FCaretY;
                InsertLine(0, QStringLiteral("uses '") + Name + QStringLiteral("';"));
                InsertLine(1, QString());
                // Two lines came in above: a scrolled view moves along and shows the same text,
                // while a view at the top stays and shows the new clause.
                if (FTopLine > 0)
                    FTopLine += 2;
                SetCaretPos(oldX, oldY + 2);
                UpdateCaret();
                Invalidate();
                return;
            }
            if (s.compare(QLatin1String("USES"), Qt::CaseInsensitive) == 0)
                inClause = true;
            continue;
        }
        if (k == tokSymbol && s == QLatin1String(";")) {
            SetModified(true);
            // A name already listed is followed by a comma; blanks and comments are no names.
            const QString add = (named ? QStringLiteral(", '") : QStringLiteral(" '")) + Name + QLatin1Char('\'');
            const QString t = LineAt(line);
            // "uses 'A';" with B added becomes "uses 'A', 'B';".
            PutLine(line, t.left(col) + add + t.mid(col));
            RepaintLine(line);
            return;
        }
        // Names are quoted here, so a bare word means that the clause was never closed. The
        // exception comes before any change to the text.
        if (k == tokIdent)
            throw Exception(QStringLiteral("Отсутствует ;"));
        if (k == tokString)
            named = true;
    }
}
