/*
 * Checks the string, integer and rounding helpers, mostly through tables whose failing row is
 * printed. Comparison and case routines come in two families: the plain ones fold only ASCII
 * letters, while the Ansi ones also handle Cyrillic. String positions count from 1, and 0 means
 * not found. Out-of-range positions and counts are clamped, whereas text that is not a number is
 * refused.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include "tests/platform/rtl/QtPrint.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
// Reduces a comparison result to -1, 0 or 1, so that the tests depend on its sign and not on its
// size.
int Sign(int v) {
    return (v > 0) - (v < 0);
}
} // namespace

TEST(SysUtilsStrings, CompareTextFoldsAsciiOnly) {
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_TRUE(SameText("Form1", "FORM1"));
    EXPECT_FALSE(SameText("абв", "АБВ")); // Cyrillic is not folded here
    // A string that is the beginning of another sorts before it.
    EXPECT_LT(CompareText("ab", "abc"), 0);
    EXPECT_GT(CompareText("b", "A"), 0);
    EXPECT_LT(CompareText("a", "_"), 0); // folded to upper case: 65 < 95
}

TEST(SysUtilsStrings, AnsiCaseFoldingCyrillic) {
    EXPECT_EQ(AnsiUpperCase("привет, ёлка"), QString("ПРИВЕТ, ЁЛКА"));
    EXPECT_EQ(AnsiLowerCase("ПРИВЕТ ЁЛКА Abc"), QString("привет ёлка abc"));
    EXPECT_EQ(UpperCase("abc абв"), QString("ABC абв"));
    EXPECT_EQ(LowerCase("ABC АБВ"), QString("abc АБВ"));
    EXPECT_TRUE(AnsiSameText("ёЖ", "ЁЖ"));
    // The two letters sort next to each other but are not equal.
    EXPECT_FALSE(AnsiSameText("ё", "е"));
    // Ё sorts between Е and Ж, whatever the case.
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {{"е", "ё", -1},    {"ё", "ж", -1}, {"Ё", "ж", -1}, {"ёж", "еж", 1},   {"ёа", "еб", -1},
                 {"абв", "АБВ", 0}, {"я", "Я", 0},  {"z", "а", -1}, {"ab", "abc", -1}, {"", "", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(Sign(AnsiCompareText(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.sign)
            << c.a << " vs " << c.b;
    // Case only breaks a tie, small letter first. The next check shows that the letter itself
    // counts more: a capital А still comes before a small б.
    EXPECT_LT(AnsiCompareStr("а", "А"), 0);
    EXPECT_LT(AnsiCompareStr("А", "б"), 0);
}

// The packed weights of four characters order two strings as the comparison does wherever they differ.
TEST(SysUtilsStrings, AnsiCompareKeyAgreesWithTheComparison) {
    struct Case {
        const char *a, *b;
    } cases[] = {{"е", "ё"}, {"Ё", "ж"}, {"ab", "abc"}, {"", "a"}, {"abc", "ABD"}, {"z", "а"}, {"Я", "я"},
                 {"abcd", "abcde"}, {"abcdX", "ABCDy"}, {"a", "_"}, {"é", "E"}};
    for (const Case &c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        // Position 0 covers the first four characters and position 4 the next four.
        for (qsizetype from : {0, 4}) {
            const UInt64 ka = AnsiCompareKey(a, from), kb = AnsiCompareKey(b, from);
            // The later key means something only when the first four characters tie, as for "abcd"
            // and "abcde". If they already differ, the order is settled.
            if (from == 4 && AnsiCompareKey(a, 0) != AnsiCompareKey(b, 0))
                continue;
            // Equal keys prove nothing about the order, so only differing ones are checked.
            if (ka != kb) {
                EXPECT_EQ(ka < kb ? -1 : 1, Sign(AnsiCompareText(a, b))) << c.a << " vs " << c.b << " @" << from;
                EXPECT_EQ(ka < kb ? -1 : 1, Sign(AnsiCompareStr(a, b))) << c.a << " vs " << c.b << " @" << from;
            }
        }
    }
    // Equal but for case or Ё: the keys tie and leave it to the comparison.
    EXPECT_EQ(AnsiCompareKey(QStringLiteral("ёЖz")), AnsiCompareKey(QStringLiteral("ЕжZ")));
    // The end of a string has a weight of its own, so a shorter string does not tie with a longer
    // one.
    EXPECT_NE(AnsiCompareKey(QStringLiteral("ab")), AnsiCompareKey(QStringLiteral("abc")));
}

TEST(SysUtilsStrings, TrimPosCopy) {
    // Control characters are trimmed along with spaces, here a tab, line breaks and the character
    // 1; inner spaces stay.
    EXPECT_EQ(Trim(QString(" \t\r\n x y \x01")), QString("x y"));
    EXPECT_EQ(TrimLeft("  x "), QString("x "));
    EXPECT_EQ(TrimRight("  x "), QString("  x"));
    EXPECT_EQ(Trim("   "), QString());
    EXPECT_EQ(Pos("b", "abcb"), 2);
    EXPECT_EQ(Pos("z", "abc"), 0);
    EXPECT_EQ(Pos("", "abc"), 0);
    // The search starts at 3, but the result still counts from the start of the string.
    EXPECT_EQ(PosEx("b", "abcb", 3), 4);
    // An index below 1 is raised to 1 without shortening the count: index 0 with count 2 gives
    // "ab", not "a". A count past the end stops at the end, and zero or less gives an empty
    // string.
    struct Case {
        int index, count;
        const char *want;
    } cases[] = {{1, 3, "abc"}, {2, 2, "bc"}, {0, 2, "ab"}, {-5, 1, "a"}, {4, 10, "def"},
                 {6, 1, "f"},   {7, 1, ""},   {3, 0, ""},   {3, -1, ""}};
    for (const Case &c : cases)
        EXPECT_EQ(Copy("abcdef", c.index, c.count), QString(c.want)) << c.index << "," << c.count;
    QString s = "abcdef";
    // Deletes to the end when the count is too large; the insertion below appends when its
    // position lies past the end.
    Delete(s, 2, 100);
    EXPECT_EQ(s, QString("a"));
    Insert("xy", s, 10);
    EXPECT_EQ(s, QString("axy"));
}

TEST(SysUtilsStrings, QuotingAndReplacing) {
    EXPECT_EQ(QuotedStr("it's"), QString("'it''s'"));
    EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), QString("\"a\"\"b\""));
    // Text without an opening or closing quote comes back unchanged. A doubled quote becomes one,
    // and whatever follows the closing quote is dropped, so "'ab'cd" gives "ab".
    struct Case {
        const char *in, *out;
    } deq[] = {{"'it''s'", "it's"}, {"''", ""}, {"abc", "abc"}, {"'abc", "'abc"}, {"'ab'cd", "ab"}, {"", ""}};
    for (const Case &c : deq)
        EXPECT_EQ(AnsiDequotedStr(c.in, '\''), QString(c.out)) << c.in;
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll), QString("aXb-c"));
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase), QString("a-b-c"));
    // Without rfReplaceAll only the first match changes, here the capital X because case is
    // ignored.
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfIgnoreCase), QString("a-bxc"));
    EXPECT_EQ(StringReplace("ЁЛКА ёлка", "ё", "е", rfReplaceAll | rfIgnoreCase), QString("еЛКА елка"));
    // Inserted text is not searched again; otherwise this replacement would never end.
    EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), QString("aaaaaa"));
    // An empty pattern matches nowhere.
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), QString("abc"));
    // The first argument is a set of characters, not a substring: the rightmost of them is the dot
    // at position 5.
    EXPECT_EQ(LastDelimiter("/.", "/a/b.txt"), 5);
    EXPECT_EQ(LastDelimiter(":", "abc"), 0);
    EXPECT_EQ(StringOfChar('*', 3), QString("***"));
    EXPECT_EQ(StringOfChar('*', -1), QString());
    // A line feed followed by a carriage return counts as one break, just like the usual pair,
    // while two line feeds in the next check stay two breaks.
    EXPECT_EQ(AdjustLineBreaks("a\nb\rc\r\nd\n\re"), QString("a\r\nb\r\nc\r\nd\r\ne"));
    EXPECT_EQ(AdjustLineBreaks("a\r\nb\n\nc", tlbsLF), QString("a\nb\n\nc"));
}

// With dots allowed, each part between them must be an identifier by itself, so empty parts and
// "a.1" fail.
TEST(SysUtilsStrings, ValidIdent) {
    struct Case {
        const char *s;
        bool dots, ok;
    } cases[] = {{"Form1", false, true}, {"_x", false, true},   {"1x", false, false}, {"", false, false},
                 {"a b", false, false},  {"a.b", false, false}, {"a.b", true, true},  {"a.", true, false},
                 {".a", true, false},    {"a..b", true, false}, {"a.1", true, false}};
    for (const Case &c : cases)
        EXPECT_EQ(IsValidIdent(c.s, c.dots), c.ok) << c.s;
    EXPECT_FALSE(IsValidIdent("имя"));
}

TEST(SysUtilsStrings, IntegerConversions) {
    // Hex may start with $ or 0x and may fill all 32 bits, so $FFFFFFFF reads as -1, while the
    // decimal 2147483648 is out of range. Leading spaces are skipped.
    struct Good {
        const char *s;
        Int64 v;
    } good[] = {{"0", 0},
                {"-12", -12},
                {"+7", 7},
                {"  42", 42},
                {"$FF", 255},
                {"0x1f", 31},
                {"-$10", -16},
                {"$FFFFFFFF", -1},
                {"2147483647", 2147483647},
                {"-2147483648", -2147483647 - 1}};
    for (const Good &g : good) {
        Integer v = 0;
        EXPECT_TRUE(TryStrToInt(g.s, v)) << g.s;
        EXPECT_EQ(v, g.v) << g.s;
    }
    // Trailing spaces are refused, unlike leading ones, and so is the full-width digit at the end
    // of the list.
    const char *bad[] = {"", " ", "12 ", "1a", "--1", "2147483648", "-2147483649", "$", "$1FFFFFFFF", "1.0", "１"};
    for (const char *b : bad) {
        Integer v = 5;
        EXPECT_FALSE(TryStrToInt(QString::fromUtf8(b), v)) << b;
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(b), -3), -3) << b;
    }
    try {
        StrToInt("12x");
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QString("'12x' is not a valid integer value"));
    }
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<Int64>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<Int64>::min());
    // One above the largest Int64, so it must raise an error and not wrap around.
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_EQ(StrToInt64Def("x", 9), 9);
    EXPECT_EQ(IntToStr(-5), QString("-5"));
    EXPECT_EQ(IntToStr(Int64(1) << 40), QString("1099511627776"));
    EXPECT_EQ(IntToHex(255, 4), QString("00FF"));
    // The digit count is only a minimum. A negative number shows its full width, so the argument
    // type decides between 8 and 16 digits.
    EXPECT_EQ(IntToHex(-1, 2), QString("FFFFFFFF"));
    EXPECT_EQ(IntToHex(Int64(-1), 2), QString("FFFFFFFFFFFFFFFF"));
    EXPECT_EQ(IntToHex(0, 0), QString("0"));
}

// The quotient is rounded, not truncated: 10 * 1 / 4 is 2.5 and gives 3, and the negative forms
// give -3. The product may exceed 32 bits as long as the result fits: 100000 * 100000 / 10 is
// fine, but dividing by 1 overflows and gives -1. A zero divisor gives -1 too, so callers cannot
// tell these from a true -1.
TEST(SysUtilsStrings, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        Integer a, b, c, want;
    } cases[] = {{10, 1, 4, 3},
                 {-10, 1, 4, -3},
                 {10, -1, 4, -3},
                 {10, 1, -4, -3},
                 {9, 1, 4, 2},
                 {11, 1, 4, 3},
                 {5, 1, 2, 3},
                 {-5, 1, 2, -3},
                 {1, 1, 3, 0},
                 {2, 1, 3, 1},
                 {7, 0, 5, 0},
                 {1, 1, 0, -1},
                 {0, 0, 0, -1},
                 {100000, 100000, 10, 1000000000},
                 {100000, 100000, 1, -1},
                 {-2147483647 - 1, 1, 1, -2147483647 - 1},
                 {96, 120, 96, 120}};
    for (const Case &c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

// Round takes halves to the even neighbour, so 1.5 and 2.5 both give 2, unlike MulDiv. Trunc drops
// the fraction toward zero.
TEST(SysUtilsStrings, RoundingHelpers) {
    struct Case {
        double x;
        Int64 round, trunc;
    } cases[] = {
        {0.5, 0, 0},    {1.5, 2, 1},    {2.5, 2, 2}, {-0.5, 0, 0},   {-1.5, -2, -1},
        {-2.5, -2, -2}, {2.4999, 2, 2}, {2.6, 3, 2}, {-2.6, -3, -2}, {1e15 + 0.5, 1000000000000000, 1000000000000000}};
    for (const Case &c : cases) {
        EXPECT_EQ(Round(c.x), c.round) << c.x;
        EXPECT_EQ(Trunc(c.x), c.trunc) << c.x;
    }
    // The fraction keeps the sign, so Int and Frac add up to the number again: -2 and -0.75 make
    // -2.75.
    EXPECT_DOUBLE_EQ(Frac(-2.75), -0.75);
    EXPECT_DOUBLE_EQ(Int(-2.75), -2.0);
    // Values with no Int64 equivalent, too large or not a number, raise an error instead of giving
    // an arbitrary integer.
    EXPECT_THROW(Round(1e30), EInvalidOp);
    EXPECT_THROW(Trunc(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
}
