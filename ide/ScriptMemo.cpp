/*
 * Implements the script text control: a line buffer with caret, selection, scrolling, bookmarks,
 * breakpoint marks and syntax colouring. Edits go through a few line helpers that mark the cached
 * parser states below the changed line as stale; painting rebuilds those states just as far as it
 * needs and then draws token by token on a fixed character grid. Mouse and scroll messages change
 * the position fields first and then bring the scroll bars, the picture and the system caret into
 * line with them. The buffer is kept at one line or more, because the caret is clamped to the last
 * line index.
 */
#include "ide/ScriptMemo.h"

#include "platform/classes/TypInfoPublish.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <QCursor>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cmath>

QV_CLASS_IMPL(THelpItem)

QV_PUBLISHED(TScriptMemo) {
    P.Enum("Align", &TScriptMemo::Align, &TScriptMemo::SetAlign, alNone);
    P.Object("Lines", &TScriptMemo::Lines, &TScriptMemo::SetLines);
    P.Object("Font", &TScriptMemo::Font, &TScriptMemo::SetFont);
    P.Bool("TabStop", &TScriptMemo::TabStop, &TScriptMemo::SetTabStop, true);
    P.Ord("TabOrder", TypeInfo_TTabOrder(), &TScriptMemo::TabOrder, &TScriptMemo::SetTabOrder, -1);
    P.Event("OnFind", &TScriptMemo::OnFind);
    P.Event("OnReplace", &TScriptMemo::OnReplace);
    P.Event("OnCaretPosChange", &TScriptMemo::OnCaretPosChange);
    P.Object("PopupMenu", &TScriptMemo::PopupMenu, &TScriptMemo::SetPopupMenu);
    P.Object("Styler", &TScriptMemo::Styler, &TScriptMemo::SetStyler);
    P.Event("OnGetHelpList", &TScriptMemo::OnGetHelpList);
    P.Event("OnSetDelBreakPoints", &TScriptMemo::OnSetDelBreakPoints);
}

// Sets the word borders for GetWordAtCaret, UpdateBlockMatch and the double click, so a change
// here alters all three. The dot is in the list, which makes Form1.Caption two words; characters
// such as the underscore are not, so My_Name stays one.
bool IsMemoDelimiter(QChar C) {
    switch (C.unicode()) {
    case ' ':
    case '"':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '=':
    case '[':
    case ']':
        return true;
    default:
        return false;
    }
}

void RegisterScriptMemoClasses() {
    RegisterClass(TScriptMemo::ClassInfo());
    RegisterScriptMemoStylerClasses();
}

// ---------------------------------------------------------------------------------------------------------------
// Construction.

TScriptMemo::TScriptMemo(TComponent *AOwner)
    : TCustomControl(AOwner), FLines(std::make_unique<TStringList>()), FParser(std::make_unique<TStrParser>()),
      FBreakPoints(std::make_unique<TBreakPointsList>()) {
    FControlStyle.Include(csOpaque);
    FTabStop = true;
    FColor = clWhite;
    FCursor = crIBeam;
    FParentFont = false;
    FFont->SetName(QStringLiteral("Courier New"));
    FFont->SetSize(10);
    FDoubleBuffered = true;
    // The first line goes in before OnChange is hooked up, so the list is not empty when the
    // handler starts to work and the handler does not run on a half-built control.
    FLines->Add(QString());
    FLines->OnChange = [this](TObject *s) { LinesChanged(s); };
    // There is one state more than there are lines: entry i is the state at the start of line i,
    // and the extra one is the state after the last line. Entry 0 keeps its default value, so
    // FStateValid, the number of usable entries, starts at 1 and does not go below it.
    FLineStates.resize(2);
    FStateValid = 1;
    SetBounds(0, 0, 185, 89);
    MeasureFont();
}

// The helper goes while the memo is still a complete object. The destructor asks again, which does
// nothing the second time because FreeHelper has cleared the pointer.
void TScriptMemo::BeforeDestruction() {
    FreeHelper();
    TCustomControl::BeforeDestruction();
}

TScriptMemo::~TScriptMemo() {
    FreeHelper();
    // The handler captured this, so it is dropped before the members are torn down.
    FLines->OnChange = TNotifyEvent();
    FBreakPoints->Clear();
}

// Both links are cut before the delete, so code that runs during it finds neither the memo through
// the helper nor the dying helper through the memo.
void TScriptMemo::FreeHelper() {
    if (THelper *h = FHelper) {
        FHelper = nullptr;
        h->Memo = nullptr;
        delete h;
    }
}

// The comparison keeps a late notice from an old helper from clearing the pointer to a newer one.
void TScriptMemo::HelperGone(THelper *H) {
    if (FHelper == H)
        FHelper = nullptr;
}

void TScriptMemo::CreateParams(TCreateParams &Params) {
    TCustomControl::CreateParams(Params);
    Params.Style |= WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
    // Assigned rather than added, so the class style bits set by the base are replaced. CS_DBLCLKS
    // is what makes Windows send double clicks, which MouseDown needs for selecting a word.
    Params.WindowClassStyle = CS_DBLCLKS;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// The bars show the text's extent as soon as there is a window.
void TScriptMemo::CreateWnd() {
    TCustomControl::CreateWnd();
    UpdateScrollBars();
}

void TScriptMemo::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FMemoPopup)
        FMemoPopup = nullptr;
    // With the styler gone the word lists built from it go too, and PaintText falls back to plain
    // black text.
    if (AComponent == FStyler) {
        FStyler = nullptr;
        FKeyWordText.clear();
        FConstantText.clear();
        Invalidate();
    }
}

// The menu may belong to another owner, so the memo asks to be told of its end; Notification then
// clears the pointer, which would otherwise dangle.
void TScriptMemo::SetPopupMenu(TPopupMenu *V) {
    FMemoPopup = V;
    if (V)
        V->FreeNotification(this);
}

// Turns the styler's settings into word lists and parser characters. All parser characters are
// reset first, so that markers of the former styler do not survive when the new one defines fewer,
// or when S is null.
void TScriptMemo::SetStyler(TScriptMemoStyler *S) {
    FStyler = S;
    FKeyWordText.clear();
    FConstantText.clear();
    FParser->SetStringChar(QChar());
    FParser->SetLineComment1(QChar());
    FParser->SetLineComment2(QChar());
    FParser->SetBlockOpen1(QChar());
    FParser->SetBlockOpen2(QChar());
    FParser->SetBlockClose1(QChar());
    FParser->SetBlockClose2(QChar());
    if (S) {
        // Builds an upper-case list with a comma at both ends, so that one substring search finds
        // whole words alone. BEGIN and END give ",BEGIN,END,": ApplyTokenStyle looks for ",END,"
        // and finds it, while ",EN," is not found.
        auto joined = [](TStrings *L) {
            QString t = QStringLiteral(",");
            for (Integer i = 0; i < L->Count(); ++i)
                t += L->Get(i).toUpper() + QLatin1Char(',');
            return t;
        };
        FKeyWordText = joined(S->KeyWordList());
        FConstantText = joined(S->ConstantList());
        S->FreeNotification(this);
        const QString bo = S->CommentBlockOpen(), bc = S->CommentBlockClose(), lc = S->CommentLine();
        // A marker may have one or two characters. With one, the second parser character stays
        // null from the reset above; characters after the second are not used.
        if (!bo.isEmpty()) {
            FParser->SetBlockOpen1(bo.at(0));
            if (bo.size() > 1)
                FParser->SetBlockOpen2(bo.at(1));
        }
        if (!bc.isEmpty()) {
            FParser->SetBlockClose1(bc.at(0));
            if (bc.size() > 1)
                FParser->SetBlockClose2(bc.at(1));
        }
        if (!lc.isEmpty()) {
            FParser->SetLineComment1(lc.at(0));
            if (lc.size() > 1)
                FParser->SetLineComment2(lc.at(1));
        }
        FParser->SetStringChar(S->StringDefineSmb());
    }
    // New comment markers can change where comments begin and end on any line, so the cached
    // states are dropped down to entry 0.
    FStateValid = 1;
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------------------
// Lines.

QString TScriptMemo::LineAt(Integer I) const {
    // An index outside the text gives an empty string, which lets callers pass a caret or
    // selection line without checking it first.
    if (I < 0 || I >= FLines->Count())
        return QString();
    return FLines->Get(I);
}

// FInternalEdit makes LinesChanged ignore the list's own change notice, which would drop the
// states of the whole text. TextChangedFrom then drops just those after line I. The repaint is
// left to the caller.
void TScriptMemo::PutLine(Integer I, const QString &S) {
    if (I < 0 || I >= FLines->Count())
        return;
    ++FInternalEdit;
    FLines->Put(I, S);
    --FInternalEdit;
    TextChangedFrom(I);
}

void TScriptMemo::InsertLineAt(Integer I, const QString &S) {
    // An index equal to the count appends. Larger and negative ones are pulled into range rather
    // than refused, unlike in PutLine and DeleteLineAt.
    I = std::clamp(I, 0, FLines->Count());
    ++FInternalEdit;
    FLines->Insert(I, S);
    --FInternalEdit;
    TextChangedFrom(I);
}

void TScriptMemo::DeleteLineAt(Integer I) {
    if (I < 0 || I >= FLines->Count())
        return;
    ++FInternalEdit;
    FLines->Delete(I);
    // Deleting the last remaining line leaves an empty one in its place; with no line at all,
    // clamping the caret to Count() - 1 would have an upper bound of -1.
    if (FLines->Count() == 0)
        FLines->Add(QString());
    --FInternalEdit;
    TextChangedFrom(I);
}

// Called before code that clamps to the last line, such as MouseDown, in case the list was
// emptied.
void TScriptMemo::EnsureLine() {
    if (FLines->Count() == 0) {
        ++FInternalEdit;
        FLines->Add(QString());
        --FInternalEdit;
        TextChangedFrom(0);
    }
}

void TScriptMemo::TextChangedFrom(Integer Line) {
    FStateValid = std::max(1, std::min(FStateValid, Line + 1));
}

void TScriptMemo::LinesChanged(TObject *) {
    // Changes made by the memo's own helpers have already been accounted for; what gets past this
    // test came from code that wrote to the list directly, so nothing is known about which lines
    // changed.
    if (FInternalEdit > 0)
        return;
    if (FLines->Count() == 0) {
        ++FInternalEdit;
        FLines->Add(QString());
        --FInternalEdit;
    }
    FStateValid = 1;
    // Just the line is limited. The column may stay, because the caret is allowed to stand beyond
    // the end of a line.
    FCaretY = std::min(FCaretY, FLines->Count() - 1);
    if (HandleAllocated()) {
        UpdateScrollBars();
        Invalidate();
    }
}

// Loads a new text and puts caret, view and selection back to their start, leaving the memo
// unmodified. Bookmarks and breakpoints are not touched, so a caller that loads a different text
// has to deal with them itself.
void TScriptMemo::SetText(const QString &S) {
    ++FInternalEdit;
    FLines->SetText(S);
    if (FLines->Count() == 0)
        FLines->Add(QString());
    --FInternalEdit;
    FStateValid = 1;
    FCaretX = FCaretY = 0;
    FTopLine = FLeftCol = 0;
    FSelStartX = FSelStartY = FSelEndX = FSelEndY = -1;
    SetModified(false);
    UpdateScrollBars();
    Invalidate();
}

// Takes a copy of the text, so L stays the caller's; null empties the memo.
void TScriptMemo::SetLines(TStrings *L) { SetText(L ? L->Text() : QString()); }

// Joins the lines with CR LF between them and none after the last: "a" and "b" give "a", a break
// and "b". TStrings' own text would end with a break as well.
QString TScriptMemo::Text() const {
    QString t;
    const Integer n = FLines->Count();
    for (Integer i = 0; i < n; ++i) {
        if (i)
            t += QLatin1String("\r\n");
        t += FLines->Get(i);
    }
    return t;
}

// Both flags follow B, so clearing the modified mark also clears the mark that the tree is out of
// date.
void TScriptMemo::SetModified(bool B) {
    FModified = B;
    FTreeOutdated = B;
}

// ---------------------------------------------------------------------------------------------------------------
// Metrics, caret and scrolling.

void TScriptMemo::MeasureFont() {
    // Measured in bold because a styler may make tokens bold and they must still fit the grid. The
    // lower limit of 1 keeps the later divisions by line height and character width defined.
    QFont f = FFont->QtFont();
    f.setBold(true);
    const QFontMetrics fm(f);
    FLineHeight = std::max(1, fm.height() + 1);
    FCharWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('W')));
}

// Rounds to the nearest whole line. At a line height of 20, a height of 105 gives 5 and 110 gives
// 6, so the last counted line may be partly hidden; painting and repainting therefore add a line
// or two.
Integer TScriptMemo::VisibleLineCount() const {
    return Integer(std::lround(double(ClientHeight()) / double(FLineHeight)));
}

// Counts whole columns to the right of the gutter: 403 pixels of text area at a width of 10 give
// 40. A window narrower than the gutter gives 0, which callers such as CaretRight test for.
Integer TScriptMemo::VisibleColCount() const { return std::max(0, (ClientWidth() - FGutterWidth) / FCharWidth); }

// Negative values become 0, but there is no upper limit here. The caret is moved last because its
// pixel position depends on FTopLine.
void TScriptMemo::SetTopLine(Integer V) {
    V = std::max(0, V);
    if (V == FTopLine)
        return;
    FTopLine = V;
    UpdateScrollBars();
    Invalidate();
    UpdateCaret();
}

void TScriptMemo::UpdateScrollBars() {
    // Before the window exists there are no bars to set; CreateWnd calls this again once there is
    // one.
    if (!HandleAllocated())
        return;
    TScrollInfo si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // The ten extra lines let the text be scrolled a little past its end.
    si.nMax = FLines->Count() + 10;
    si.nPage = Cardinal(std::max(0, VisibleLineCount()));
    si.nPos = FTopLine;
    ::SetScrollInfo(Handle(), SB_VERT, si, true);
    TScrollInfo sh;
    sh.fMask = SIF_ALL;
    sh.nMin = 0;
    // The horizontal range is the fixed column limit, not the longest line, so it does not change
    // while typing.
    sh.nMax = FMaxCol;
    sh.nPage = Cardinal(VisibleColCount());
    sh.nPos = FLeftCol;
    ::SetScrollInfo(Handle(), SB_HORZ, sh, true);
}

// The system caret is shared between windows, so it is moved only while this memo owns it. The
// block match and the event run in either case, which makes this the call that ends nearly every
// caret move.
void TScriptMemo::UpdateCaret() {
    if (HandleAllocated() && CaretOwner() == HandleIfAllocated()) {
        // A caret scrolled out to the left is parked at -20, outside the window. Otherwise, with
        // column 15, left column 10, width 8 and a gutter of 30, x is 5 * 8 + 30 = 70.
        const Integer x = FCaretX < FLeftCol ? -20 : (FCaretX - FLeftCol) * FCharWidth + FGutterWidth;
        const Integer y = (FCaretY - FTopLine) * FLineHeight;
        ::SetCaretPos(x, y);
        ::ShowCaret(Handle());
    }
    UpdateBlockMatch();
    OnCaretPosChange(this, FCaretX, FCaretY);
}

// Only stores the position; scrolling and moving the visible caret are left to the caller, for
// example through ScrollToCaret. The column has no upper limit, and the text must have a line for
// the clamp to be defined.
void TScriptMemo::SetCaretPos(Integer X, Integer Y) {
    FCaretX = std::max(0, X);
    FCaretY = std::clamp(Y, 0, FLines->Count() - 1);
}

// Changes the view just when the caret lies outside it. Vertically the caret lands near the
// middle, horizontally the view moves by the least amount that is enough.
void TScriptMemo::BringCaretIntoView() {
    const Integer vis = VisibleLineCount(), cols = VisibleColCount(), count = FLines->Count();
    bool changed = false;
    if (FCaretY < FTopLine) {
        FTopLine = std::max(0, FCaretY - vis / 2);
        changed = true;
    } else if (FCaretY >= FTopLine + vis) {
        FTopLine = FCaretY + vis - vis / 2 < count ? FCaretY - vis / 2 : count - vis;
        FTopLine = std::max(0, FTopLine);
        changed = true;
    }
    if (FCaretX < FLeftCol) {
        FLeftCol = FCaretX;
        changed = true;
    } else if (FCaretX > FLeftCol + cols) {
        FLeftCol = FCaretX - cols;
        changed = true;
    }
    if (changed) {
        Invalidate();
        UpdateScrollBars();
    }
}

void TScriptMemo::ScrollToCaret() {
    // The caret is created before UpdateCaret runs, since that call moves and shows it just for
    // its owner. A new caret starts hidden.
    if (HandleAllocated() && Focused()) {
        ::CreateCaret(Handle(), nullptr, 2, QFontMetrics(FFont->QtFont()).height() + 1);
        FCaretCreated = true;
    }
    BringCaretIntoView();
    UpdateCaret();
}

void TScriptMemo::ScrollHorz(Integer NewLeft) {
    NewLeft = std::max(0, NewLeft);
    if (NewLeft == FLeftCol)
        return;
    // Positive dx moves the picture to the right. Going from column 5 to 6 at width 8 gives -8, so
    // the text slides left and just the uncovered strip is repainted. The gutter lies outside the
    // scrolled area, and the scroll bar is left to the caller.
    const Integer dx = (FLeftCol - NewLeft) * FCharWidth;
    FLeftCol = NewLeft;
    if (HandleAllocated()) {
        const TRect area{FGutterWidth, 0, ClientWidth(), ClientHeight()};
        ::ScrollWindowEx(Handle(), dx, 0, &area, &area, nullptr, nullptr, SW_INVALIDATE);
    }
}

void TScriptMemo::CaretLeft() {
    // The view is brought to the caret first, so the step below needs a scroll of one column at
    // most. At column 0 the caret stays where it is and does not go to the line above.
    BringCaretIntoView();
    if (FCaretX > 0) {
        --FCaretX;
        if (FCaretX < FLeftCol) {
            ScrollHorz(FLeftCol - 1);
            UpdateScrollBars();
        }
    }
    UpdateCaret();
}

void TScriptMemo::CaretRight() {
    BringCaretIntoView();
    // The limit is FMaxCol, not the length of the line, so the caret can move on past the last
    // character.
    if (FCaretX + 1 < FMaxCol) {
        ++FCaretX;
        if (FCaretX > FLeftCol + VisibleColCount() - 1 && VisibleColCount() > 0) {
            ScrollHorz(FLeftCol + 1);
            UpdateScrollBars();
        }
    }
    UpdateCaret();
}

void TScriptMemo::CaretDown() {
    const Integer vis = VisibleLineCount();
    if (FCaretY < FTopLine) {
        FTopLine = FCaretY;
        Invalidate();
    } else if (FCaretY >= FTopLine + vis) {
        FTopLine = std::max(0, FCaretY - vis + 1);
        Invalidate();
    } else {
        FCaretY = std::min(FLines->Count() - 1, FCaretY + 1);
        if (FCaretY >= FTopLine + vis) {
            ++FTopLine;
            Invalidate();
        }
    }
    UpdateScrollBars();
    UpdateCaret();
}

void TScriptMemo::CaretUp() {
    const Integer vis = VisibleLineCount();
    if (FCaretY < FTopLine) {
        FTopLine = FCaretY;
        Invalidate();
    } else if (FCaretY >= FTopLine + vis) {
        FTopLine = std::max(0, FCaretY - vis + 2);
        Invalidate();
    } else {
        FCaretY = std::max(0, FCaretY - 1);
        if (FCaretY < FTopLine) {
            --FTopLine;
            Invalidate();
        }
    }
    UpdateScrollBars();
    UpdateCaret();
}

// ---------------------------------------------------------------------------------------------------------------
// Simple operations.

Integer TScriptMemo::FindLine(const QString &S) const {
    // Stored lines are compared without their outer blanks and without regard to case. S is taken
    // as it is, so it must come trimmed to match. The first hit wins, and -1 means none.
    for (Integer i = 0; i < FLines->Count(); ++i)
        if (FLines->Get(i).trimmed().compare(S, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Walks the tokens with a parser of its own, so FParser is left as it was. Looking for procedure B
// in a text with A before B, the name A sends the search back to waiting for the keyword, and A's
// BEGIN is passed over; after the name B the next BEGIN gives the result. The end of the text
// gives -1.
Integer TScriptMemo::FindProcedureBegin(const QString &Keyword, const QString &Name) const {
    TStrParser p;
    p.SetText(Text());
    QString s;
    enum { WantKeyword, WantName, WantBegin } state = WantKeyword;
    for (;;) {
        const TTokenKind k = p.PeekToken();
        if (k == tokEnd)
            return -1;
        if (k == tokLineFeed || k == tokReturn)
            continue;
        p.TakeToken(s);
        // Punctuation, numbers and other tokens do not reset the state, so a parameter list
        // between the name and BEGIN does no harm.
        if (k != tokIdent)
            continue;
        switch (state) {
        case WantKeyword:
            if (s.compare(Keyword, Qt::CaseInsensitive) == 0)
                state = WantName;
            break;
        case WantName:
            // Another routine: the search goes on after its name.
            state = s.compare(Name, Qt::CaseInsensitive) == 0 ? WantBegin : WantKeyword;
            break;
        case WantBegin:
            if (s.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0)
                return p.Line();
            break;
        }
    }
}

void TScriptMemo::AppendLine(const QString &S) {
    SetModified(true);
    // Kept before the caret moves, because the history entry below records where it stood before
    // the line was added.
    const Integer oldX = FCaretX, oldY = FCaretY;
    InsertLineAt(FLines->Count(), S);
    UpdateScrollBars();
    FTopLine = std::max(0, FLines->Count() - VisibleLineCount());
    Invalidate();
    AddHistory(8, oldX, oldY, 0, FLines->Count() - 1);
    FCaretX = Integer(S.size());
    FCaretY = FLines->Count() - 1;
    UpdateCaret();
}

// Unlike AppendLine, the history gets the caret position after the insertion, and the view does
// not move. The caret fields change without UpdateCaret, so the visible caret follows at the next
// call that ends there.
void TScriptMemo::InsertLine(Integer Index, const QString &S) {
    SetModified(true);
    Index = std::clamp(Index, 0, FLines->Count());
    InsertLineAt(Index, S);
    FCaretX = Integer(S.size());
    FCaretY = Index;
    AddHistory(8, FCaretX, Index, 0, Index);
    UpdateScrollBars();
    if (Index >= FTopLine && Index <= FTopLine + VisibleLineCount())
        Invalidate();
}

// A start column of -1 means no selection. Equal ends also count as none, as after a press with
// Shift that left the caret in place.
bool TScriptMemo::HasSelection() const {
    return FSelStartX != -1 && (FSelStartX != FSelEndX || FSelStartY != FSelEndY);
}

// Anchor and moving end ordered so that (C1, L1) comes first.
void TScriptMemo::NormalizedSelection(Integer &C1, Integer &L1, Integer &C2, Integer &L2) const {
    C1 = FSelStartX;
    L1 = FSelStartY;
    C2 = FSelEndX;
    L2 = FSelEndY;
    if (L1 > L2 || (L1 == L2 && C1 > C2)) {
        std::swap(C1, C2);
        std::swap(L1, L2);
    }
    // An end that was not set yet still holds -1 and is read as 0.
    C1 = std::max(0, C1);
    C2 = std::max(0, C2);
    L1 = std::max(0, L1);
    L2 = std::max(0, L2);
}

QString TScriptMemo::GetSelText() const {
    if (!HasSelection())
        return QString();
    Integer c1, l1, c2, l2;
    NormalizedSelection(c1, l1, c2, l2);
    const Integer last = FLines->Count() - 1;
    if (l1 > last)
        return QString();
    // An end below the text is cut back to the end of the last line. Columns past the end of a
    // line need no such care, because mid and left then return what there is.
    if (l2 > last) {
        l2 = last;
        c2 = Integer(LineAt(last).size());
    }
    if (l1 == l2)
        return LineAt(l1).mid(c1, std::max(0, c2 - c1));
    // The first line counts from c1, the lines between count in full and the last one up to c2.
    // "ab" and "cd" selected from column 1 to column 1 give "b", a break and "c".
    QString t = LineAt(l1).mid(c1);
    for (Integer i = l1 + 1; i < l2; ++i)
        t += QLatin1String("\r\n") + LineAt(i);
    t += QLatin1String("\r\n") + LineAt(l2).left(c2);
    return t;
}

void TScriptMemo::ClearSelection() {
    FSelStartX = FSelStartY = FSelEndX = FSelEndY = -1;
    Invalidate();
}

// The values are stored unchecked and in either order; NormalizedSelection sorts them when they
// are read.
void TScriptMemo::SetSelection(Integer X1, Integer Y1, Integer X2, Integer Y2) {
    FSelStartX = X1;
    FSelStartY = Y1;
    FSelEndX = X2;
    FSelEndY = Y2;
    Invalidate();
}

// Line counts from 0, as in PaintText. The event comes last, so a handler already sees the changed
// list.
void TScriptMemo::ToggleBreakPoint(Integer Line) {
    FBreakPoints->Toggle(Line);
    RepaintLine(Line);
    OnSetDelBreakPoints(this);
}

QString TScriptMemo::GetBreakPointsText() const {
    // The module part of the breakpoints-file line, without "Module:".
    const QString line = BreakPointsFile::ModuleLine(QString(), *FBreakPoints, 1);
    return line.isEmpty() ? QString() : line.mid(1);
}

void TScriptMemo::ShiftBreakPoints(Integer From, Integer Delta) {
    FBreakPoints->Shift(From, Delta);
    DedupBreakPoints();
}

// Two entries that a shift made equal stay once: the engine would toggle a doubled line away.
void TScriptMemo::DedupBreakPoints() {
    // Runs from the end so that a deletion does not move the entries still to be visited, and
    // keeps the first of equal ones. In 3, 7, 3 the last entry finds its value at index 0 and
    // goes.
    for (Integer i = FBreakPoints->Count() - 1; i > 0; --i)
        if (FBreakPoints->IndexOf(FBreakPoints->Items(i)) < i)
            FBreakPoints->Delete(i);
}

// Value is the line number counted from 1, since 0 stands for a bookmark that is not set.
void TScriptMemo::SetBookmark(Integer N, Integer Value) {
    if (N < 0 || N > 9)
        return;
    FBookmarks[size_t(N)] = Value;
    Invalidate();
}

void TScriptMemo::GotoBookmark(Integer N) {
    if (N < 0 || N > 9 || FBookmarks[size_t(N)] == 0)
        return;
    // A bookmark beyond the end of a shortened text leads to the last line. The column is kept.
    FCaretY = std::min(FBookmarks[size_t(N)] - 1, FLines->Count() - 1);
    ScrollToCaret();
}

// Deleting lines a+1..b into line a: marks on the deleted lines go to a, those below move up by b - a.
void TScriptMemo::ShiftBookmarksAfterDelete(Integer A, Integer B) {
    for (Integer &v : FBookmarks) {
        if (v == 0)
            continue;
        const Integer line = v - 1;
        if (line > B)
            v -= B - A;
        else if (line > A)
            v = A + 1;
    }
}

QString TScriptMemo::GetWordAtCaret() const {
    const QString s = LineAt(FCaretY);
    if (FCaretX > s.size())
        return QString();
    // Grows from the caret in both directions up to a delimiter or the line end. In Form1.Caption
    // with the caret at column 8 this gives 6 to 13, the word Caption. Words of a single character
    // count as no word.
    Integer a = FCaretX, b = FCaretX;
    while (a > 0 && !IsMemoDelimiter(s.at(a - 1)))
        --a;
    while (b < s.size() && !IsMemoDelimiter(s.at(b)))
        ++b;
    if (b - a < 2)
        return QString();
    return s.mid(a, b - a);
}

// The old pair is repainted to remove its frames and the new pair to draw them. The early return
// matters because UpdateCaret leads here on each call, mostly with nothing changed. Lines of -1
// are dropped by RepaintLine.
void TScriptMemo::SetBlockLines(Integer S, Integer E) {
    if (S == FBlockStart && E == FBlockEnd)
        return;
    RepaintLine(FBlockStart);
    RepaintLine(FBlockEnd);
    FBlockStart = S;
    FBlockEnd = E;
    RepaintLine(S);
    RepaintLine(E);
}

// Finds the partner of the block word under the caret. The full text is parsed just when that word
// is TRY, BEGIN, CASE or END, so other caret moves stay cheap.
void TScriptMemo::UpdateBlockMatch() {
    Integer s = -1, e = -1;
    const QString line = LineAt(FCaretY);
    if (FCaretX <= line.size()) {
        Integer a = FCaretX, b = FCaretX;
        while (a > 0 && !IsMemoDelimiter(line.at(a - 1)))
            --a;
        while (b < line.size() && !IsMemoDelimiter(line.at(b)))
            ++b;
        if (b - a >= 2) {
            const QString w = line.mid(a, b - a).toUpper();
            if (w == QLatin1String("TRY") || w == QLatin1String("BEGIN") || w == QLatin1String("CASE")) {
                // The shared parser gets the whole text here; PaintText and EnsureLineStates load
                // their own line before each use, so they do not depend on what is left in it.
                FParser->SetText(Text());
                e = FParser->FindBlockEnd(b, FCaretY);
                s = FCaretY;
            } else if (w == QLatin1String("END")) {
                FParser->SetText(Text());
                s = FParser->FindBlockStart(FCaretY, a + 1);
                e = FCaretY;
            }
            // A block word without a partner marks nothing, rather than half a pair.
            if (s < 0 || e < 0)
                s = e = -1;
        }
    }
    SetBlockLines(s, e);
}

// ---------------------------------------------------------------------------------------------------------------
// Repainting.

void TScriptMemo::RepaintLine(Integer Line) {
    // One line more than the visible count is accepted because the count is rounded and a partly
    // visible row can follow.
    if (!HandleAllocated() || Line < FTopLine || Line > FTopLine + VisibleLineCount() + 1)
        return;
    InvalidateRectOf(QRect(0, (Line - FTopLine) * FLineHeight, ClientWidth(), FLineHeight));
}

void TScriptMemo::RepaintFrom(Integer Line) {
    if (!HandleAllocated())
        return;
    // A line above the view gives a negative y, which becomes 0, so the whole window is repainted.
    const Integer y = std::max(0, (Line - FTopLine) * FLineHeight);
    InvalidateRectOf(QRect(0, y, ClientWidth(), std::max(0, ClientHeight() - y)));
}

void TScriptMemo::RepaintTextArea() {
    if (HandleAllocated())
        InvalidateRectOf(QRect(FGutterWidth, 0, std::max(0, ClientWidth() - FGutterWidth), ClientHeight()));
}

// ---------------------------------------------------------------------------------------------------------------
// Painting.

void TScriptMemo::EnsureLineStates(Integer UpTo) {
    const Integer count = FLines->Count();
    // The vector only grows here. Entries left over from a longer text do no harm, since
    // FStateValid tells how many may be read.
    if (Integer(FLineStates.size()) < count + 1)
        FLineStates.resize(size_t(count + 1));
    UpTo = std::min(UpTo, count);
    if (FStateValid > UpTo)
        return;
    QString s;
    for (Integer i = FStateValid - 1; i < UpTo; ++i) {
        TLineState st = FLineStates[size_t(i)];
        FParser->SetText(FLines->Get(i));
        // Carries an open block comment over from the line before, so that words inside it are not
        // taken for keywords.
        FParser->SetInComment(st.InComment);
        for (;;) {
            const TTokenKind k = FParser->PeekToken();
            if (k == tokEnd)
                break;
            FParser->TakeToken(s);
            // The block words have three to five letters, so the length test spares other words
            // the upper-case copy.
            if (k == tokIdent && s.size() >= 3 && s.size() <= 5) {
                const QString u = s.toUpper();
                if (u == QLatin1String("TRY") || u == QLatin1String("BEGIN") || u == QLatin1String("CASE"))
                    ++st.Depth;
                else if (u == QLatin1String("END"))
                    --st.Depth;
            }
        }
        st.InComment = FParser->InComment();
        FLineStates[size_t(i + 1)] = st;
    }
    FStateValid = UpTo + 1;
}

// Needs a styler; PaintText calls it only when there is one. A word found in both lists is drawn
// as a keyword, since that list is searched first.
void TScriptMemo::ApplyTokenStyle(TCanvas *C, TTokenKind Kind, const QString &Token, bool &HaveStyle) {
    TSynStyle *st = nullptr;
    switch (Kind) {
    case tokSymbol:
        st = FStyler->SymbolStyle();
        break;
    case tokIdent: {
        const QString key = QLatin1Char(',') + Token.toUpper() + QLatin1Char(',');
        if (FKeyWordText.contains(key))
            st = FStyler->KeyWordStyle();
        else if (FConstantText.contains(key))
            st = FStyler->ConstantStyle();
        else
            st = FStyler->NormalSTyle();
        break;
    }
    case tokNumber:
        st = FStyler->NumberStyle();
        break;
    case tokString:
        st = FStyler->StringSTyle();
        break;
    case tokLineComment:
    case tokBlockComment:
        st = FStyler->CommentStyle();
        break;
    case tokIllegal:
        st = FStyler->IllegalSymbolStyle();
        break;
    case tokSpaces:
        // A run of spaces keeps the font of the token before it.
        if (HaveStyle)
            return;
        st = FStyler->NormalSTyle();
        break;
    default:
        st = FStyler->NormalSTyle();
        break;
    }
    // The set starts empty for each token, so bold or italic from the one before does not carry
    // over.
    TFontStyles fs;
    if (st->Bold)
        fs.Include(fsBold);
    if (st->Italic)
        fs.Include(fsItalic);
    if (st->Underline)
        fs.Include(fsUnderline);
    C->Font()->SetStyle(fs);
    C->Font()->SetColor(st->FontColor);
    HaveStyle = true;
}

// First and Last must be existing lines, which Paint sees to. The states are brought up to date
// first, because each line starts from its cached comment state and block depth.
void TScriptMemo::PaintText(TCanvas *C, Integer First, Integer Last) {
    EnsureLineStates(Last + 1);
    const Integer cw = FCharWidth, lh = FLineHeight, gw = FGutterWidth, cwidth = ClientWidth();
    const TColor back = FColor;
    const Integer count = FLines->Count();
    QString tok;
    bool haveStyle = false;
    for (Integer line = First; line <= Last; ++line) {
        const TLineState st = FLineStates[size_t(line)];
        Integer depth = st.Depth;
        bool separator = false;
        const bool breakLine = FBreakPoints->Contains(line);
        FParser->SetText(FLines->Get(line));
        FParser->SetInComment(FStyler ? st.InComment : false);
        const Integer top = (line - FTopLine) * lh;
        for (;;) {
            const TTokenKind k = FParser->PeekToken();
            if (k == tokEnd)
                break;
            // Read before TakeToken, which moves the parser on past the token.
            const Integer col = FParser->NextColumn();
            FParser->TakeToken(tok);
            bool matched = false;
            if (k == tokIdent && tok.size() >= 3 && tok.size() <= 5) {
                const QString u = tok.toUpper();
                if (u == QLatin1String("TRY") || u == QLatin1String("BEGIN") || u == QLatin1String("CASE")) {
                    ++depth;
                    matched = line == FBlockStart;
                } else if (u == QLatin1String("END")) {
                    matched = line == FBlockEnd;
                    // Only the step from depth 1 to 0 asks for the rule. In begin begin end end
                    // the depth goes 1, 2, 1, 0, so just the last END sets it.
                    if (depth-- == 1)
                        separator = true;
                }
            }
            // Token positions come from the character grid, not from measured text. Column 12 with
            // left column 10, width 8, gutter 30 and five characters gives 46 to 86.
            TRect cell{(col - FLeftCol) * cw + gw, top, (col - FLeftCol + Integer(tok.size())) * cw + gw, top + lh};
            // Tokens outside the window are dropped only here, after the block words were counted,
            // so a BEGIN scrolled out to the left still raises the depth.
            if (cell.Right <= gw || cell.Left >= cwidth)
                continue;
            // The text keeps its true origin while the cell is cut off at the gutter, so a token
            // half scrolled out is drawn in part instead of being pushed to the right.
            const Integer textX = cell.Left;
            cell.Left = std::max(cell.Left, gw);
            if (FStyler) {
                ApplyTokenStyle(C, k, tok, haveStyle);
            } else {
                C->Font()->SetStyle(TFontStyles());
                C->Font()->SetColor(clBlack);
            }
            TColor brush = back;
            // The breakpoint colours win over the block match, though the matched word still gets
            // its blue frame below.
            if (FStyler && breakLine) {
                C->Font()->SetColor(FStyler->BreakPointFontColor());
                brush = FStyler->BreakPointBackgroundColor();
            } else if (matched) {
                C->Font()->SetColor(clRed);
                brush = clInfoBk;
            }
            C->Brush()->SetColor(brush);
            C->Brush()->SetStyle(bsSolid);
            C->TextRect(cell, textX, top, tok);
            if (matched) {
                // Drawn after TextRect, which fills the cell and would wipe the frame out.
                C->Brush()->SetColor(clBlue);
                C->FrameRect(TRect{cell.Left, cell.Top, cell.Right, cell.Bottom - 1});
            }
        }
        // Each outermost block is followed by a thin rule at the line break after its END.
        if (separator && line < count - 1) {
            C->Pen()->SetColor(clSilver);
            C->Pen()->SetStyle(psSolid);
            C->Pen()->SetWidth(1);
            C->MoveTo(gw, top + lh - 1);
            C->LineTo(cwidth, top + lh - 1);
        }
    }
}

void TScriptMemo::Paint() {
    TCanvas *c = Canvas();
    const Integer cwidth = ClientWidth(), cheight = ClientHeight();
    const Integer gw = FGutterWidth, lh = FLineHeight;
    const Integer vis = VisibleLineCount();
    // Gutter.
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect{0, 0, gw - 3, cheight});
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(clWhite);
    c->MoveTo(gw - 3, 0);
    c->LineTo(gw - 3, cheight);
    c->Pen()->SetColor(clBtnShadow);
    c->MoveTo(gw - 2, 0);
    c->LineTo(gw - 2, cheight);
    c->Brush()->SetColor(FColor);
    // Covers the rest of the client area, because an opaque control does not have its background
    // erased for it. It must come before the text and the marks.
    c->FillRect(TRect{gw - 1, 0, cwidth, cheight});
    // Bookmarks.
    c->Font()->Assign(Font());
    for (Integer n = 0; n < 10; ++n) {
        const Integer v = FBookmarks[size_t(n)];
        if (v > FTopLine && v <= FTopLine + vis) {
            const Integer y = (v - FTopLine - 1) * lh;
            const TRect cell{3, y, 15, y + lh};
            c->Brush()->SetColor(clGreen);
            c->FillRect(cell);
            c->Font()->SetColor(clBlack);
            c->Font()->SetStyle(TFontStyles{fsBold});
            c->TextOut(5, y, QString::number(n));
            c->Brush()->SetColor(clBlack);
            c->FrameRect(cell);
        }
    }
    // Error mark.
    if (FErrorLine != -1 && FTopLine < FErrorLine && FErrorLine <= FTopLine + vis + 1) {
        // Counted from 1 like the bookmarks, with -1 for no mark. It is drawn after them, so it
        // stays visible on a line that has both.
        const Integer y = (FErrorLine - FTopLine - 1) * lh;
        c->Brush()->SetColor(clRed);
        c->Pen()->SetColor(clBlack);
        c->Rectangle(5, y + 4, 13, y + 12);
    }
    // Text.
    c->Font()->Assign(Font());
    c->Brush()->SetColor(FColor);
    // Taken from the painting canvas, so that caret, mouse and selection, which use the same
    // field, agree with the text as drawn. It has to be set before PaintText.
    FCharWidth = std::max(1, c->TextWidth(QStringLiteral("W")));
    const Integer count = FLines->Count();
    // Two more rows than the visible count cover the partly visible ones. When the view is
    // scrolled past the text, last is smaller than FTopLine and no line is painted.
    const Integer last = std::min(count - 1, std::min(count - 1, FTopLine) + vis + 2);
    if (FTopLine <= last)
        PaintText(c, FTopLine, last);
    // Selection.
    if (HasSelection()) {
        Integer c1, l1, c2, l2;
        NormalizedSelection(c1, l1, c2, l2);
        // Inverts what is already drawn, so it has to come after the text. Lines between the ends
        // are inverted across the full width, even when they are empty.
        for (Integer line = std::max(l1, FTopLine); line <= std::min(l2, FTopLine + vis); ++line) {
            Integer x1 = gw, x2 = cwidth;
            if (line == l1)
                x1 = std::max(gw, (c1 - FLeftCol) * FCharWidth + gw);
            if (line == l2)
                x2 = std::max(gw, (c2 - FLeftCol) * FCharWidth + gw);
            if (x2 > x1) {
                const Integer y = (line - FTopLine) * lh;
                InvertRect(c, TRect{x1, y, x2, y + lh});
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Messages.

void TScriptMemo::Dispatch(TMessage &M) {
    // Cases that return have either finished the message or passed it to the base themselves;
    // those that break reach the base at the end.
    switch (M.Msg) {
    case WM_GETDLGCODE:
        // Asks for the arrow keys and Tab as ordinary input, which a dialog would otherwise use to
        // move between its controls.
        M.Result = DLGC_WANTARROWS | DLGC_WANTTAB;
        return;
    case CM_WANTSPECIALKEY:
        // While the completion list is up, Esc closes it and Enter takes its entry: neither reaches the dialog's
        // Cancel or default button.
        if (FHelper && (M.WParam == VK_ESCAPE || M.WParam == VK_RETURN)) {
            M.Result = 1;
            return;
        }
        break;
    case WM_NCHITTEST: {
        // The base fills in the hit result first. The position is then kept, because WM_SETCURSOR
        // brings none and relies on this one.
        TCustomControl::Dispatch(M);
        const TPoint p = ScreenToClient(TPoint{M.XPos(), M.YPos()});
        FMouseX = p.X;
        FMouseY = p.Y;
        return;
    }
    case WM_SETCURSOR:
        // The low word of LParam is the hit code. Over the gutter or the selection the arrow is
        // shown, and a result of 1 ends the handling; elsewhere the base sets the control's own
        // cursor.
        if (LOWORD(std::uintptr_t(M.LParam)) == HTCLIENT && HandleAllocated() &&
            (FMouseX <= FGutterWidth || MouseOverSelection())) {
            FHandle->setCursor(CursorOf(crArrow));
            M.Result = 1;
            return;
        }
        break;
    case WM_VSCROLL: {
        TScrollInfo si;
        si.fMask = SIF_ALL;
        ::GetScrollInfo(Handle(), SB_VERT, si);
        const Integer pos = FTopLine, page = Integer(si.nPage), vis = VisibleLineCount();
        Integer to = pos;
        switch (M.WParam & 0xFFFF) {
        case SB_LINEUP:
            to = std::max(si.nMin, pos - 1);
            break;
        case SB_LINEDOWN:
            // With 100 lines the range ends at 110, so 20 visible lines allow a top line up to 91.
            to = std::min(pos + 1, si.nMax - vis + 1);
            break;
        case SB_PAGEUP:
            // A page step is one line shorter than the page, so that one line stays in sight as a
            // point of reference.
            to = std::max(si.nMin, pos - page + 1);
            break;
        case SB_PAGEDOWN:
            to = std::min(pos + page - 1, si.nMax - page);
            break;
        case SB_THUMBTRACK:
            to = Integer((M.WParam >> 16) & 0xFFFF);
            break;
        default:
            break;
        }
        to = std::max(0, to);
        if (to != FTopLine) {
            FTopLine = to;
            ::SetScrollPos(Handle(), SB_VERT, FTopLine, true);
            Invalidate();
            UpdateCaret();
        }
        M.Result = 0;
        return;
    }
    case WM_HSCROLL: {
        TScrollInfo si;
        si.fMask = SIF_ALL;
        ::GetScrollInfo(Handle(), SB_HORZ, si);
        const Integer pos = FLeftCol, page = Integer(si.nPage), cols = VisibleColCount();
        Integer to = pos;
        switch (M.WParam & 0xFFFF) {
        case SB_LINELEFT:
            to = std::max(si.nMin, pos - 1);
            break;
        case SB_LINERIGHT:
            to = std::min(pos + 1, si.nMax - cols + 1);
            break;
        case SB_PAGELEFT:
            to = std::max(si.nMin, pos - page);
            break;
        case SB_PAGERIGHT:
            to = std::min(pos + page, si.nMax - page);
            break;
        case SB_THUMBTRACK:
            to = Integer((M.WParam >> 16) & 0xFFFF);
            break;
        default:
            break;
        }
        to = std::max(0, to);
        if (to != FLeftCol) {
            // ScrollHorz shifts the pixels and marks the uncovered strip itself, so no full
            // Invalidate is needed as in the vertical case.
            ScrollHorz(to);
            ::SetScrollPos(Handle(), SB_HORZ, FLeftCol, true);
            UpdateCaret();
        }
        M.Result = 0;
        return;
    }
    case CM_FONTCHANGED:
        // The base takes the new font in first; then the grid is measured again, as line height
        // and character width depend on it.
        TCustomControl::Dispatch(M);
        MeasureFont();
        Invalidate();
        return;
    // The system caret lives as long as the focus does: it is created here and destroyed in
    // WM_KILLFOCUS.
    case WM_SETFOCUS:
        TCustomControl::Dispatch(M);
        ::CreateCaret(Handle(), nullptr, 2, QFontMetrics(FFont->QtFont()).height() + 1);
        FCaretCreated = true;
        UpdateCaret();
        return;
    case WM_KILLFOCUS:
        TCustomControl::Dispatch(M);
        // Another control may have created its own caret by now, and that one must not be
        // destroyed.
        if (CaretOwner() == HandleIfAllocated()) {
            ::HideCaret(Handle());
            ::DestroyCaret();
        }
        FCaretCreated = false;
        return;
    case WM_SIZE: {
        TCustomControl::Dispatch(M);
        const Integer vis = VisibleLineCount();
        if (FLines->Count() - vis < FTopLine) {
            FTopLine = std::max(0, FLines->Count() - vis);
            Invalidate();
        }
        UpdateScrollBars();
        UpdateCaret();
        return;
    }
    default:
        break;
    }
    TCustomControl::Dispatch(M);
}

bool TScriptMemo::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    TCustomControl::DoMouseWheelDown(Shift, MousePos);
    // While the completion list is up the text stays still, but the wheel counts as handled, so it
    // does not go on to a parent.
    if (FHelper)
        return true;
    if (FLines->Count() * FLineHeight > ClientHeight()) {
        // Three lines a step, up to the same limit as the scroll bar's line-down step.
        const Integer to = std::min(FTopLine + 3, FLines->Count() + 10 - VisibleLineCount() + 1);
        if (to != FTopLine && to >= 0) {
            FTopLine = to;
            UpdateScrollBars();
            Invalidate();
            UpdateCaret();
        }
    }
    return true;
}

bool TScriptMemo::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    TCustomControl::DoMouseWheelUp(Shift, MousePos);
    if (FHelper)
        return true;
    const Integer to = std::max(0, FTopLine - 3);
    if (to != FTopLine) {
        FTopLine = to;
        UpdateScrollBars();
        Invalidate();
        UpdateCaret();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Mouse.

TPoint TScriptMemo::PointToPos(Integer X, Integer Y) const {
    // Rounds to the nearest column border, so a click on the right half of a character puts the
    // caret behind it: 27 pixels at width 10 give column 3.
    const Integer col = FLeftCol + Integer(std::nearbyint(double(X - FGutterWidth) / double(FCharWidth)));
    // A negative Y is tested apart because integer division would turn -5 into row 0. The line may
    // lie past the end of the text, so callers clamp it.
    return TPoint{std::max(0, col), (Y < 0 ? -1 : Y / FLineHeight) + FTopLine};
}

bool TScriptMemo::MouseOverSelection() const {
    if (!HasSelection())
        return false;
    // The four pixels offset the rounding in PointToPos. At width 8, pixel 13 lies in column 1 but
    // would round to 2; pixel 9 gives 1.
    const TPoint p = PointToPos(FMouseX - 4, FMouseY);
    Integer c1, l1, c2, l2;
    NormalizedSelection(c1, l1, c2, l2);
    if (p.Y < l1 || p.Y > l2)
        return false;
    if (l1 == l2)
        return p.X >= c1 && p.X < c2;
    if (p.Y == l1)
        return p.X >= c1;
    if (p.Y == l2)
        return p.X < c2;
    return true;
}

void TScriptMemo::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    FMouseX = X;
    FMouseY = Y;
    EnsureLine();
    if (CanFocus() && !Focused())
        SetFocus();
    // Asked before the selection may be cleared, and after FMouseX and FMouseY were set, as it
    // reads both.
    const bool overSel = MouseOverSelection();
    if (!Shift.Contains(ssShift)) {
        // A right click on the selection keeps it, so that the page menu can work on it.
        if (Button != mbRight || !overSel)
            ClearSelection();
    }
    const bool moves = Button == mbLeft || (Button == mbRight && !overSel);
    // A press with Shift and no selection takes the caret position before the click as the fixed
    // end.
    if (Shift.Contains(ssShift) && FSelStartX == -1) {
        FSelStartX = FCaretX;
        FSelStartY = FCaretY;
    }
    if (moves) {
        // Recorded before the caret moves, so the history holds the old position.
        AddHistory(0, FCaretX, FCaretY);
        const TPoint p = PointToPos(X, Y);
        FCaretX = p.X;
        FCaretY = std::clamp(p.Y, 0, FLines->Count() - 1);
        if (Shift.Contains(ssShift)) {
            FSelEndX = FCaretX;
            FSelEndY = FCaretY;
            RepaintTextArea();
        }
    }
    if (Button == mbLeft) {
        if (Shift.Contains(ssDouble)) {
            const QString s = LineAt(FCaretY);
            // The character left of the caret decides, so a double click just before a word
            // selects nothing. In Form1.Caption at column 8 the selection becomes 6 to 13, with
            // the caret at 13.
            if (FCaretX > 0 && FCaretX <= s.size() && !IsMemoDelimiter(s.at(FCaretX - 1))) {
                Integer a = FCaretX, b = FCaretX;
                while (a > 0 && !IsMemoDelimiter(s.at(a - 1)))
                    --a;
                while (b < s.size() && !IsMemoDelimiter(s.at(b)))
                    ++b;
                FSelStartX = a;
                FSelStartY = FCaretY;
                FSelEndX = b;
                FSelEndY = FCaretY;
                FCaretX = b;
                RepaintLine(FCaretY);
            }
        }
        FMouseDown = true;
    }
    UpdateCaret();
    UpdateScrollBars();
    // Taken after a double click has moved the caret, so a drag that follows starts from the end
    // of the word. MouseMove uses this point as the fixed end.
    FMouseDownX = FCaretX;
    FMouseDownY = FCaretY;
    if (Button == mbRight && FMemoPopup) {
        const TPoint sp = ClientToScreen(TPoint{X, Y});
        // The menu comes last, when caret and selection are final, and is told which memo it was
        // opened for.
        FMemoPopup->SetPopupComponent(this);
        FMemoPopup->Popup(sp.X, sp.Y);
    }
}

void TScriptMemo::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (!FMouseDown)
        return;
    const Integer vis = VisibleLineCount(), cols = VisibleColCount(), last = FLines->Count() - 1;
    Integer c = PointToPos(X, Y).X;
    // Above the window the line is -1 whatever the scroll position, which leads to the upward
    // scroll below as long as there is text above.
    Integer d = Y < 0 ? -1 : Y / FLineHeight + FTopLine;
    bool scrolled = false;
    // At an edge the view moves by one column or line for each mouse move received, so the drag
    // scrolls on while the pointer keeps moving.
    if (c >= FLeftCol + cols - 1) {
        ++FLeftCol;
        scrolled = true;
    } else if (c < FLeftCol && FLeftCol > 0) {
        --FLeftCol;
        scrolled = true;
    }
    if (d >= FTopLine + vis) {
        FTopLine = std::max(0, std::min(FTopLine + 1, FLines->Count() - vis));
        d = std::min({FTopLine + vis - 1, (Y < 0 ? -1 : Y / FLineHeight) + FTopLine, last});
        scrolled = true;
    } else if (d <= FTopLine && FTopLine > 0) {
        FTopLine = std::max(0, FTopLine - 1);
        d = std::max(0, FTopLine - 1);
        scrolled = true;
    }
    if (scrolled) {
        UpdateScrollBars();
        Invalidate();
    }
    if (c != FSelEndX || d != FSelEndY) {
        // The pointer may be above the first or below the last line; the caret stays within the
        // text.
        d = std::clamp(d, 0, last);
        FSelStartX = FMouseDownX;
        FSelStartY = FMouseDownY;
        FSelEndX = c;
        FSelEndY = d;
        FCaretX = c;
        FCaretY = d;
        RepaintTextArea();
        UpdateCaret();
    }
}

void TScriptMemo::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // Ends the drag only; the selection stays as the last move left it.
    FMouseDown = false;
}
