// The tokenizer: kinds and texts of the tokens, script and SQL delimiters, block searches.
#include "ide/SParser.h"
#include "ide/ScriptMemoStyler.h"
#include "platform/classes/Filer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
using TTok = std::pair<TTokenKind, QString>;

void UseSql(TStrParser &P) {
    P.SetLineComment1(QLatin1Char('-'));
    P.SetLineComment2(QLatin1Char('-'));
    P.SetBlockOpen1(QLatin1Char('/'));
    P.SetBlockOpen2(QLatin1Char('*'));
    P.SetBlockClose1(QLatin1Char('*'));
    P.SetBlockClose2(QLatin1Char('/'));
}

// Collects the whole text as kind and text pairs by repeating PeekToken and TakeToken. The list
// closes with a tokEnd entry of empty text, so a text without tokens still gives one entry.
std::vector<TTok> Scan(const QString &Text, bool Sql = false) {
    TStrParser p;
    if (Sql)
        UseSql(p);
    p.SetText(Text);
    std::vector<TTok> out;
    // The bound turns a tokenizer that stops advancing into a failed comparison instead of an
    // endless loop.
    for (int guard = 0; guard < 1000; ++guard) {
        const TTokenKind k = p.PeekToken();
        // A line break needs no TakeToken: the next PeekToken already goes past it, so "\n" gives
        // tokLineFeed and then tokEnd. Taking here would eat the token behind the break.
        if (k == tokLineFeed || k == tokReturn) {
            out.push_back({k, QString()});
            continue;
        }
        QString s;
        if (k != tokEnd)
            p.TakeToken(s);
        out.push_back({k, s});
        if (k == tokEnd)
            break;
    }
    return out;
}

// One table row. Want has to include the closing tokEnd, and Text is read as Latin-1, which is why
// the Cyrillic cases stand outside the table.
struct TCase {
    const char *Text;
    bool Sql;
    std::vector<TTok> Want;
};
} // namespace

TEST(Tokenizer, KindsAndTexts) {
    const QString cyr = QStringLiteral("Привет");
    const std::vector<TCase> cases = {
        {"", false, {{tokEnd, ""}}},
        {"\n", false, {{tokLineFeed, ""}, {tokEnd, ""}}},
        {"'abc", false, {{tokString, "'abc"}, {tokEnd, ""}}},
        {"'it''s'", false, {{tokString, "'it'"}, {tokString, "'s'"}, {tokEnd, ""}}},
        {"1.2.3 1..10", false, {{tokNumber, "1.2.3"}, {tokSpaces, " "}, {tokNumber, "1..10"}, {tokEnd, ""}}},
        {"$ #", false, {{tokNumber, "$"}, {tokSpaces, " "}, {tokString, "#"}, {tokEnd, ""}}},
        {"$1F #13x", false,
         {{tokNumber, "$1F"}, {tokSpaces, " "}, {tokString, "#13"}, {tokIdent, "x"}, {tokEnd, ""}}},
        {"// x", false, {{tokLineComment, "// x"}, {tokEnd, ""}}},
        {"/ x", false, {{tokSymbol, "/"}, {tokSpaces, " "}, {tokIdent, "x"}, {tokEnd, ""}}},
        {"{ a\r\nb }", false,
         {{tokBlockComment, "{ a"}, {tokReturn, ""}, {tokLineFeed, ""}, {tokBlockComment, "b }"}, {tokEnd, ""}}},
        {"{ a\r\nb", false,
         {{tokBlockComment, "{ a"}, {tokReturn, ""}, {tokLineFeed, ""}, {tokBlockComment, "b"}, {tokEnd, ""}}},
        {"--x", true, {{tokLineComment, "--x"}, {tokEnd, ""}}},
        {"/* a/b */z", true, {{tokBlockComment, "/* a/b */"}, {tokIdent, "z"}, {tokEnd, ""}}},
        {"/*/z", true, {{tokBlockComment, "/*/"}, {tokIdent, "z"}, {tokEnd, ""}}},
        {"10/2", true, {{tokNumber, "10"}, {tokSymbol, "/"}, {tokNumber, "2"}, {tokEnd, ""}}},
        {"a\tb", false, {{tokIdent, "a"}, {tokSymbol, "\t"}, {tokIdent, "b"}, {tokEnd, ""}}},
        {"_x1:=2;", false,
         {{tokIdent, "_x1"}, {tokSymbol, ":"}, {tokSymbol, "="}, {tokNumber, "2"}, {tokSymbol, ";"}, {tokEnd, ""}}},
    };
    for (const TCase &c : cases) {
        std::vector<TTok> want = c.Want;
        EXPECT_EQ(Scan(QString::fromLatin1(c.Text), c.Sql), want) << c.Text;
    }
    // Cyrillic (CP1251 0xC0-0xFF) is one illegal run; a byte of 0x80-0xBF ("№" is 0xB9) a symbol of its own.
    EXPECT_EQ(Scan(cyr), (std::vector<TTok>{{tokIllegal, cyr}, {tokEnd, ""}}));
    // The identifier ends where the Cyrillic letters begin, so one unbroken word gives two tokens.
    EXPECT_EQ(Scan(QStringLiteral("abcДЕ")),
              (std::vector<TTok>{{tokIdent, "abc"}, {tokIllegal, QStringLiteral("ДЕ")}, {tokEnd, ""}}));
    EXPECT_EQ(Scan(QStringLiteral("№№")),
              (std::vector<TTok>{{tokSymbol, QStringLiteral("№")}, {tokSymbol, QStringLiteral("№")}, {tokEnd, ""}}));
}

// Columns count from 0 at the start of each line. In the first line ab is at 0, the spaces at 2
// and cd at 4; in the second the spaces are at 0 and ef at 2.
TEST(Tokenizer, ColumnsRestartAfterEachLineBreak) {
    TStrParser p;
    p.SetText(QStringLiteral("ab  cd\r\n  ef"));
    QString s;
    std::vector<std::pair<int, int>> cols; // token column, line
    for (;;) {
        const TTokenKind k = p.PeekToken();
        if (k == tokEnd)
            break;
        if (k == tokReturn || k == tokLineFeed)
            continue;
        // Read between the peek and the take, where it is the start of the token just peeked.
        const int col = p.NextColumn();
        p.TakeToken(s);
        cols.push_back({col, p.Line()});
    }
    EXPECT_EQ(cols, (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}, {4, 0}, {0, 1}, {2, 1}}));
}

TEST(Tokenizer, BlockSearches) {
    TStrParser p;
    p.SetText(QStringLiteral("begin if a then begin end; end"));
    // The search starts just behind the first begin. The inner begin and end cancel out, and the
    // matching end is on the same line, hence 0.
    EXPECT_EQ(p.FindBlockEnd(5, 0), 0);
    p.SetText(QStringLiteral("begin\r\n  if a then\r\n  begin\r\n  end;\r\nend;"));
    EXPECT_EQ(p.FindBlockEnd(5, 0), 4);
    EXPECT_EQ(p.FindBlockStart(4, 1), 0);
    EXPECT_EQ(p.FindBlockStart(3, 3), 2);
    // try and case open blocks too; record does not.
    p.SetText(QStringLiteral("begin\r\ncase x of 1: ; end;\r\ntry finally end;\r\nr = record a: integer; end;\r\nend"));
    EXPECT_EQ(p.FindBlockEnd(5, 0), 3);
    p.SetText(QStringLiteral("begin\r\n  x := 1;"));
    // A block that is never closed gives -1, as does an end without a begin below.
    EXPECT_EQ(p.FindBlockEnd(5, 0), -1);
    p.SetText(QStringLiteral("x;\r\nend;"));
    EXPECT_EQ(p.FindBlockStart(1, 1), -1);
    // A keyword inside a comment or a string does not count.
    p.SetText(QStringLiteral("begin { end } 'end'\r\nend"));
    EXPECT_EQ(p.FindBlockEnd(5, 0), 1);
    p.SetText(QString());
    EXPECT_EQ(p.FindBlockEnd(0, 0), -1);
    EXPECT_EQ(p.FindBlockStart(0, 1), -1);
}

TEST(Tokenizer, StylerCutsBlockDelimitersToTwoCharacters) {
    TScriptMemoStyler s(nullptr);
    s.SetCommentBlockClose(QStringLiteral("*/x"));
    EXPECT_EQ(s.CommentBlockClose(), QStringLiteral("*/"));
    // Setting the closing delimiter leaves the opening one at its default.
    EXPECT_EQ(s.CommentBlockOpen(), QStringLiteral("{"));
    s.SetCommentBlockOpen(QStringLiteral("(**"));
    EXPECT_EQ(s.CommentBlockOpen(), QStringLiteral("(*"));
}

TEST(Tokenizer, StylerStylesAreSubPropertiesInFormText) {
    TScriptMemoStyler s(nullptr);
    s.SetName(QStringLiteral("Styler"));
    s.ApplyScriptDefaults();
    const QString text = WriteComponentToText(&s);
    EXPECT_TRUE(text.contains(QStringLiteral("KeyWordStyle.FontColor = clNavy"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("KeyWordStyle.Bold = True")));
    EXPECT_TRUE(text.contains(QStringLiteral("StringSTyle.FontColor = clTeal")));
    // The order in the text matters here: the word list is written ahead of the style's
    // sub-properties.
    EXPECT_TRUE(text.indexOf(QStringLiteral("KeyWordList.Strings")) < text.indexOf(QStringLiteral("KeyWordStyle.")));
    RegisterScriptMemoStylerClasses();
    // ApplyScriptDefaults is not called on this one, so the colour, the italics and the 18 words
    // are not put there by the test itself.
    TScriptMemoStyler back(nullptr);
    ReadComponentFromText(text, &back);
    EXPECT_EQ(back.CommentStyle()->FontColor, clGreen);
    EXPECT_TRUE(back.CommentStyle()->Italic);
    EXPECT_EQ(back.KeyWordList()->Count(), 18);
}
