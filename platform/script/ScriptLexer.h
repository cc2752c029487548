#pragma once
// Splits program text into tokens: identifiers (compared upper-cased), numbers, strings, symbols. Rows and columns
// are 1-based and count characters.
#include "platform/rtl/Types.h"

#include <QString>
#include <vector>

enum class TfsTok : unsigned char { End, Ident, Int, Float, Str, Sym };

struct TfsToken {
    TfsTok Kind = TfsTok::End;
    QString Text;  // identifier as written, string value, or the symbol
    QString Upper; // identifier upper-cased
    Int64 IntVal = 0;
    double FloatVal = 0;
    int Row = 1;
    int Col = 1;
};

// A lexical error: message and position.
struct TfsLexError {
    QString Message;
    int Row, Col;
};

// Tokenizes the whole text; throws TfsLexError on an unterminated string or comment or a bad literal.
std::vector<TfsToken> fsTokenize(const QString &text);
