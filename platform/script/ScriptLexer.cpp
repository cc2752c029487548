/*
 * Turns the whole program text into a vector of tokens in one pass from left to right. Each round
 * skips blanks and comments, notes the position reached, then chooses the kind of token from the
 * character found there. The index, the row and the start of the current line are shared by all
 * branches, so whichever branch steps over a line feed must report it or later positions go wrong.
 * The vector is closed by an End token, and a lexical error leaves as TfsLexError, which drops the
 * tokens gathered so far.
 */
#include "platform/script/ScriptLexer.h"

#include "platform/script/ScriptValue.h"

#include <QHash>

namespace {

// QChar classifies by Unicode, so names may hold letters outside Latin. A digit cannot start a
// name, which lets the first character alone separate names from numbers.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

std::vector<TfsToken> fsTokenize(const QString &text) {
    std::vector<TfsToken> out;
    // Guesses one token per six characters: a text of 600 characters reserves 116 slots. The
    // vector still grows when the guess is too low.
    out.reserve(static_cast<size_t>(text.size() / 6 + 16));
    // Each distinct identifier is copied out of the text and upper-cased once; its other tokens share those
    // strings, and symbols share one string each.
    struct Name {
        QString Text, Upper;
    };
    // The keys are views into text, not copies, so text must stay unchanged while the map lives.
    // Foo and foo get separate entries with the same Upper.
    QHash<QStringView, Name> names;
    static const QString oneChar[] = {
        QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("/"), QStringLiteral("="),
        QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("("), QStringLiteral(")"), QStringLiteral("["),
        QStringLiteral("]"), QStringLiteral(","), QStringLiteral(";"), QStringLiteral(":"), QStringLiteral("."),
        QStringLiteral("^"), QStringLiteral("@")};
    // Must list the characters in the same order as oneChar, because the index found here selects
    // the string there: '=' is at 4 in both.
    static const QString oneChars = QStringLiteral("+-*/=<>()[],;:.^@");
    static const QString twoChar[] = {QStringLiteral(":="), QStringLiteral(".."), QStringLiteral("<="),
                                      QStringLiteral(">="), QStringLiteral("<>")};
    const int n = text.size();
    int i = 0, row = 1, lineStart = 0;
    // In "ab\ncd" the line feed at index 2 sets lineStart to 3, so the d at index 4 gets column 2.
    auto col = [&](int at) { return at - lineStart + 1; };
    auto newline = [&](int at) {
        ++row;
        lineStart = at + 1;
    };
    while (true) {
        // Blanks and comments.
        while (i < n) {
            const QChar c = text[i];
            if (c == QLatin1Char('\n')) {
                newline(i);
                ++i;
            } else if (c.isSpace()) {
                ++i;
            } else if (c == QLatin1Char('{')) {
                // The opening position is kept because row and lineStart move on inside the
                // comment; an unterminated one is reported where it began.
                const int r = row, cl = col(i);
                ++i;
                // Comments do not nest: the first closing brace ends this one.
                while (i < n && text[i] != QLatin1Char('}')) {
                    if (text[i] == QLatin1Char('\n'))
                        newline(i);
                    ++i;
                }
                if (i >= n)
                    throw TfsLexError{QStringLiteral("Unterminated comment"), r, cl};
                ++i;
            } else if (c == QLatin1Char('(') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
                const int r = row, cl = col(i);
                // Steps over both characters, so the star of "(*)" cannot also serve as the start
                // of the closing mark.
                i += 2;
                while (i < n && !(text[i] == QLatin1Char('*') && i + 1 < n && text[i + 1] == QLatin1Char(')'))) {
                    if (text[i] == QLatin1Char('\n'))
                        newline(i);
                    ++i;
                }
                if (i >= n)
                    throw TfsLexError{QStringLiteral("Unterminated comment"), r, cl};
                i += 2;
            } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
                // Stops on the line feed without consuming it; the next round of the loop counts
                // the row.
                while (i < n && text[i] != QLatin1Char('\n'))
                    ++i;
            } else {
                break;
            }
        }
        TfsToken t;
        t.Row = row;
        t.Col = col(i);
        if (i >= n) {
            // Kind still has its default, End, and the position is the one just past the text.
            out.push_back(t);
            return out;
        }
        const QChar c = text[i];
        if (isIdentStart(c)) {
            const int s = i;
            while (i < n && isIdentChar(text[i]))
                ++i;
            t.Kind = TfsTok::Ident;
            const QStringView word(text.constData() + s, i - s);
            auto found = names.constFind(word);
            if (found == names.constEnd()) {
                Name nm;
                nm.Text = word.toString();
                nm.Upper = nm.Text.toUpper();
                found = names.insert(QStringView(text.constData() + s, i - s), nm);
            }
            t.Text = found->Text;
            t.Upper = found->Upper;
        } else if (c.isDigit() && c.unicode() < 128) {
            const int s = i;
            while (i < n && text[i].isDigit())
                ++i;
            bool isFloat = false;
            // A dot belongs to the number only when a digit follows, so 1..5 becomes 1, the symbol
            // .. and 5.
            if (i + 1 < n && text[i] == QLatin1Char('.') && text[i + 1].isDigit()) {
                isFloat = true;
                ++i;
                while (i < n && text[i].isDigit())
                    ++i;
            }
            if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
                // Looks ahead with j and moves i only when a digit follows: 1e-3 is one number,
                // while in 2e+ the number ends before the e.
                int j = i + 1;
                if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && text[j].isDigit()) {
                    isFloat = true;
                    i = j;
                    while (i < n && text[i].isDigit())
                        ++i;
                }
            }
            const QString lit = text.mid(s, i - s);
            bool ok = false;
            if (!isFloat) {
                t.IntVal = lit.toLongLong(&ok);
                if (ok) {
                    t.Kind = TfsTok::Int;
                } else {
                    isFloat = true; // too large for Int64: keep it as a floating value
                }
            }
            if (isFloat) {
                t.FloatVal = lit.toDouble(&ok);
                // Reached for a value beyond the range of a double, such as 1e999.
                if (!ok)
                    throw TfsLexError{QStringLiteral("Invalid number"), t.Row, t.Col};
                t.Kind = TfsTok::Float;
            }
            t.Text = lit;
        } else if (c == QLatin1Char('$')) {
            const int s = ++i;
            while (i < n && (text[i].isDigit() || (text[i].toLower() >= QLatin1Char('a') &&
                                                   text[i].toLower() <= QLatin1Char('f'))))
                ++i;
            bool ok = false;
            // Read as unsigned and then reinterpreted, so sixteen F digits give -1. A lone $ has
            // no digits and fails the conversion; more than sixteen digits are refused even if the
            // leading ones are zeros.
            t.IntVal = static_cast<Int64>(text.mid(s, i - s).toULongLong(&ok, 16));
            if (!ok || i - s > 16)
                throw TfsLexError{QStringLiteral("Invalid number"), t.Row, t.Col};
            t.Kind = TfsTok::Int;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            // 'it''s'#13#10'next' is one string.
            QString v;
            // Quoted runs and character codes join only while they touch; a blank between them
            // starts a new token.
            while (i < n && (text[i] == QLatin1Char('\'') || text[i] == QLatin1Char('#'))) {
                if (text[i] == QLatin1Char('\'')) {
                    ++i;
                    while (true) {
                        if (i >= n || text[i] == QLatin1Char('\n'))
                            throw TfsLexError{QStringLiteral("Unterminated string"), t.Row, t.Col};
                        if (text[i] == QLatin1Char('\'')) {
                            // A doubled quote stands for one quote and the string goes on, so ''''
                            // holds a single quote character.
                            if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                                v += QLatin1Char('\'');
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        v += text[i++];
                    }
                } else {
                    ++i;
                    int code = 0;
                    bool any = false;
                    if (i < n && text[i] == QLatin1Char('$')) {
                        ++i;
                        while (i < n && QStringLiteral("0123456789abcdefABCDEF").contains(text[i])) {
                            // For a letter, 'a' - 10 is subtracted: f is 102 - 87 = 15, so #$41
                            // gives 4 * 16 + 1 = 65.
                            code = code * 16 + text[i].toLower().unicode() -
                                   (text[i].isDigit() ? '0' : 'a' - 10);
                            any = true;
                            ++i;
                            // Checked after each digit, so a long run of digits cannot overflow
                            // the int.
                            if (code > 0xFFFF)
                                throw TfsLexError{QStringLiteral("Invalid character code"), t.Row, t.Col};
                        }
                    } else {
                        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
                            code = code * 10 + (text[i].unicode() - '0');
                            any = true;
                            ++i;
                            if (code > 0xFFFF)
                                throw TfsLexError{QStringLiteral("Invalid character code"), t.Row, t.Col};
                        }
                    }
                    if (!any)
                        throw TfsLexError{QStringLiteral("Invalid character code"), t.Row, t.Col};
                    v += code < 256 ? fsCodeChar(code) : QChar(char16_t(code));
                }
            }
            t.Kind = TfsTok::Str;
            t.Text = v;
        } else {
            t.Kind = TfsTok::Sym;
            bool done = false;
            if (i + 1 < n) {
                // Pairs are tried before single characters; otherwise := would split into : and =.
                for (const QString &two : twoChar) {
                    if (text[i] == two[0] && text[i + 1] == two[1]) {
                        t.Text = two;
                        i += 2;
                        done = true;
                        break;
                    }
                }
            }
            if (!done) {
                const qsizetype k = oneChars.indexOf(c);
                if (k < 0)
                    throw TfsLexError{QStringLiteral("Unknown symbol '%1'").arg(c), t.Row, t.Col};
                t.Text = oneChar[k];
                ++i;
            }
        }
        out.push_back(std::move(t));
    }
}
