#pragma once
// The script tokenizer: cuts Pascal-like text (or SQL, with other delimiters) into tokens and finds the partner
// of a block keyword. Characters are classified by their CP1251 code.
#include "platform/classes/TypInfo.h"
#include "platform/rtl/Cp1251.h"

#include <QString>

enum TTokenKind : unsigned char {
    tokEnd = 0,
    tokSymbol = 1,
    tokIdent = 2,
    tokNumber = 3,
    tokSpaces = 4,
    tokLineFeed = 5,
    tokReturn = 6,
    tokString = 8,
    tokLineComment = 9,
    tokBlockComment = 10,
    tokIllegal = 11,
};

class TStrParser : public TObject {
    QV_OBJECT(TStrParser, TObject)
public:
    TStrParser() = default;

    void SetText(const QString &S);
    // Moves the scan to column Col of line Line (CR is the line break, every other character one column).
    bool SetPosition(Integer Col, Integer Line);
    TTokenKind NextToken(Integer &P);
    TTokenKind PeekToken();
    void TakeToken(QString &S);
    void SkipToken();

    void SetStringChar(QChar C) { FStringChar = C; }
    void SetLineComment1(QChar C) { FLineComment[0] = C; }
    void SetLineComment2(QChar C) { FLineComment[1] = C; }
    void SetBlockOpen1(QChar C) { FBlockOpen[0] = C; }
    void SetBlockOpen2(QChar C) { FBlockOpen[1] = C; }
    void SetBlockClose1(QChar C) { FBlockClose[0] = C; }
    void SetBlockClose2(QChar C) { FBlockClose[1] = C; }

    // Line of the END closing the block opened just before (Col, Line); -1 when none.
    Integer FindBlockEnd(Integer Col, Integer Line);
    // Line of the opener of the END whose 1-based first column is Col on Line; -1 when none.
    Integer FindBlockStart(Integer Line, Integer Col);

    // Scan state the editor reads.
    Integer Line() const { return FLine; }
    Integer EndColumn() const { return FEndColumn; }
    Integer TokenColumn() const { return FTokenColumn; }
    Integer NextColumn() const { return FNextColumn; }
    bool InComment() const { return FInComment; }
    void SetInComment(bool V) { FInComment = V; }
    Integer TokenStart() const { return FTokenStart; }
    Integer TokenEnd() const { return FTokenEnd; }
    const QString &Text() const { return FText; }

private:
    bool IsCloserAt(Integer P) const;
    void ScanCommentBody(Integer &P);

    QString FText;
    bool FHasText = false;
    Integer FTokenStart = 0;
    Integer FTokenEnd = 0;
    QChar FStringChar = QLatin1Char('\'');
    bool FInComment = false;
    QChar FLineComment[2] = {QLatin1Char('/'), QLatin1Char('/')};
    QChar FBlockOpen[2] = {QLatin1Char('{'), QChar()};
    QChar FBlockClose[2] = {QLatin1Char('}'), QChar()};
    Integer FLine = 0;
    Integer FEndColumn = 0;
    Integer FLineStart = 0;
    Integer FTokenColumn = 0;
    Integer FNextColumn = 0;
};

// The CP1251 code of a character as the tokenizer classifies it.
inline int ParserCode(QChar C) {
    const char16_t u = C.unicode();
    return u < 0x80 ? int(u) : Cp1251Code(C);
}
