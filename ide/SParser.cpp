/*
 * Cuts text into tokens one at a time and matches block keywords across lines with them. SetText
 * loads the text and resets the scan; PeekToken then finds the next token through NextToken, and
 * TakeToken or SkipToken moves past it. Position, line, columns and the open-comment flag are
 * shared state, so FindBlockEnd and FindBlockStart move the scan a caller may be in the middle of.
 * A comment still open at a line break goes on in the next line through FInComment.
 */
#include "ide/SParser.h"

#include <vector>

QV_CLASS_IMPL(TStrParser)

namespace {
constexpr char16_t kLF = 10;
constexpr char16_t kCR = 13;

bool IsDigit(QChar C) { return C.unicode() >= '0' && C.unicode() <= '9'; }
bool IsLetter(QChar C) {
    const char16_t u = C.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}
bool IsHex(QChar C) {
    const char16_t u = C.unicode();
    return IsDigit(C) || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}
// In CP1251 the codes from 0xC0 up are the Russian letters А to я, so a run of them becomes one
// tokIllegal; Ё and ё lie below that range.
bool IsHigh(QChar C) { return C.unicode() >= 0x80 && ParserCode(C) >= 0xC0; }
bool IsLineEnd(QChar C) {
    const char16_t u = C.unicode();
    return u == 0 || u == kLF || u == kCR;
}
bool IsOpener(const QString &Word) {
    return Word.compare(QLatin1String("TRY"), Qt::CaseInsensitive) == 0 ||
           Word.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0 ||
           Word.compare(QLatin1String("CASE"), Qt::CaseInsensitive) == 0;
}
bool IsCloser(const QString &Word) { return Word.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0; }
} // namespace

void TStrParser::SetText(const QString &S) {
    FText = S;
    // A closing NUL stands after the last character: the scanning loops stop on it, and looking at
    // P + 1 stays inside the string while P is on a real character.
    FText.append(QChar());
    FHasText = !S.isEmpty();
    FLine = 0;
    FTokenColumn = 0;
    FNextColumn = 0;
    FEndColumn = 0;
    FInComment = false;
    FTokenStart = FTokenEnd = FLineStart = 0;
}

bool TStrParser::SetPosition(Integer Col, Integer Line) {
    if (!FHasText)
        return false;
    Integer l = 0, c = 0;
    for (Integer i = 0; i < FText.size(); ++i) {
        if (l == Line && c == Col) {
            // FLineStart is put at the target too, so until the next line break FEndColumn counts
            // from here and not from the line's start.
            FTokenStart = FTokenEnd = FLineStart = i;
            FLine = Line;
            return true;
        }
        const char16_t u = FText.at(i).unicode();
        if (u == 0)
            return false;
        if (u == kCR) {
            ++l;
            c = 0;
        } else {
            ++c;
        }
    }
    return false;
}

bool TStrParser::IsCloserAt(Integer P) const {
    const QChar c1 = FBlockClose[0];
    if (c1.isNull() || FText.at(P) != c1)
        return false;
    if (FBlockClose[1].isNull())
        return true;
    return FText.at(P + 1) == FBlockClose[1];
}

// Advances P over the comment body on this line; a closer ends the comment.
void TStrParser::ScanCommentBody(Integer &P) {
    while (!IsLineEnd(FText.at(P))) {
        if (IsCloserAt(P)) {
            P += FBlockClose[1].isNull() ? 1 : 2;
            FInComment = false;
            return;
        }
        ++P;
    }
}

TTokenKind TStrParser::NextToken(Integer &P) {
    if (!FHasText)
        return tokEnd;
    const QChar c = FText.at(P);
    const char16_t u = c.unicode();
    if (u == kLF) {
        ++P;
        ++FLine;
        FLineStart = P;
        FEndColumn = 0;
        return tokLineFeed;
    }
    if (u == kCR) {
        ++P;
        FTokenColumn = FNextColumn = 0;
        FLineStart = P;
        FEndColumn = 0;
        return tokReturn;
    }
    if (u == 0)
        return tokEnd;
    TTokenKind kind;
    // The comment state is tested before the other token kinds, so quotes or digits inside a
    // comment are not split off. Line breaks are handled above and stay tokens of their own even
    // there.
    if (FInComment) {
        ScanCommentBody(P);
        kind = tokBlockComment;
    } else if (u == ' ') {
        while (FText.at(P).unicode() == ' ')
            ++P;
        kind = tokSpaces;
    } else if (u == '#') {
        ++P;
        while (IsDigit(FText.at(P)))
            ++P;
        kind = tokString;
    } else if (u == '$') {
        ++P;
        while (IsHex(FText.at(P)))
            ++P;
        kind = tokNumber;
    } else if (IsDigit(c)) {
        // Digits and dots are taken as one run, so "1..20" is a single number token.
        while (IsDigit(FText.at(P)) || FText.at(P).unicode() == '.')
            ++P;
        kind = tokNumber;
    } else if (IsLetter(c)) {
        while (IsLetter(FText.at(P)) || IsDigit(FText.at(P)))
            ++P;
        kind = tokIdent;
    } else if (IsHigh(c)) {
        while (IsHigh(FText.at(P)))
            ++P;
        kind = tokIllegal;
    } else if (!FStringChar.isNull() && c == FStringChar) {
        ++P;
        // A string ends at its closing quote or at the line's end. A doubled quote is not special:
        // 'it''s' gives two string tokens, 'it' and 's'.
        while (!IsLineEnd(FText.at(P)) && FText.at(P) != FStringChar)
            ++P;
        if (FText.at(P) == FStringChar)
            ++P;
        kind = tokString;
    } else if (!FLineComment[0].isNull() && c == FLineComment[0]) {
        if (FLineComment[1].isNull() || FText.at(P + 1) == FLineComment[1]) {
            while (!IsLineEnd(FText.at(P)))
                ++P;
            kind = tokLineComment;
        } else {
            ++P;
            kind = tokSymbol;
        }
    } else if (!FBlockOpen[0].isNull() && c == FBlockOpen[0] &&
               (FBlockOpen[1].isNull() || FText.at(P + 1) == FBlockOpen[1])) {
        FInComment = true;
        // A two-character opener's second character may begin the closer ("/*/" is a whole comment).
        if (!FBlockOpen[1].isNull())
            ++P;
        ScanCommentBody(P);
        kind = tokBlockComment;
    } else {
        ++P;
        kind = tokSymbol;
    }
    FEndColumn = P - FLineStart;
    return kind;
}

TTokenKind TStrParser::PeekToken() {
    if (!FHasText)
        return tokEnd;
    Integer p = FTokenStart;
    const TTokenKind k = NextToken(p);
    FTokenEnd = p;
    // A line break is consumed right here, without TakeToken. Other tokens stay until taken or
    // skipped. Peek once per token: NextToken may already have cleared FInComment, and a second
    // look would read the comment's tail as code.
    if (k == tokLineFeed || k == tokReturn)
        FTokenStart = p;
    return k;
}

void TStrParser::TakeToken(QString &S) {
    if (!FHasText)
        return;
    S = FText.mid(FTokenStart, FTokenEnd - FTokenStart);
    FTokenColumn = FNextColumn;
    FNextColumn += FTokenEnd - FTokenStart;
    FTokenStart = FTokenEnd;
}

void TStrParser::SkipToken() {
    if (!FHasText)
        return;
    FTokenColumn = FNextColumn;
    FNextColumn += FTokenEnd - FTokenStart;
    FTokenStart = FTokenEnd;
}

Integer TStrParser::FindBlockEnd(Integer Col, Integer Line) {
    FInComment = false;
    if (!SetPosition(Col, Line))
        return -1;
    // The opener lies before the start, so one block is already open: after a BEGIN, the text
    // "CASE x END END" takes the depth through 1, 2, 1, 0, and the second END is the match.
    Integer depth = 1;
    QString s;
    for (;;) {
        const TTokenKind k = PeekToken();
        if (k == tokEnd)
            return -1;
        if (k == tokLineFeed || k == tokReturn)
            continue;
        TakeToken(s);
        if (k != tokIdent)
            continue;
        if (IsOpener(s)) {
            ++depth;
        } else if (IsCloser(s)) {
            if (--depth == 0)
                return FLine;
        }
    }
}

Integer TStrParser::FindBlockStart(Integer Line, Integer Col) {
    FInComment = false;
    FTokenStart = FTokenEnd = FLineStart = 0;
    FLine = 0;
    FTokenColumn = FNextColumn = FEndColumn = 0;
    std::vector<Integer> stack;
    QString s;
    for (;;) {
        const TTokenKind k = PeekToken();
        // The scan stops before taking the token that reaches past Col, so the END itself has not
        // yet popped its opener. For "  END" with Col 3 the spaces end at 2 and END ends at 5.
        if (FLine == Line && FEndColumn > Col && k != tokLineFeed && k != tokReturn)
            return stack.empty() ? -1 : stack.back();
        if (k == tokEnd)
            return -1;
        if (k == tokLineFeed || k == tokReturn)
            continue;
        TakeToken(s);
        if (k != tokIdent)
            continue;
        // The stack holds the lines of openers not yet closed; a surplus END on an empty stack is
        // passed over.
        if (IsOpener(s))
            stack.push_back(FLine);
        else if (IsCloser(s) && !stack.empty())
            stack.pop_back();
    }
}
