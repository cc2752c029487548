/*
 * Checks the conversions between text and floating point, currency and boolean values, along with
 * the Format directives. The fixture switches the global FormatSettings to the Russian ones, so
 * calls without a settings argument write a decimal comma and a no-break space between thousands.
 * Calls given InvariantFormatSettings() must ignore that and use the dot. Most tests walk a table
 * of inputs and expected texts, and print the failing row.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include "tests/platform/rtl/QtPrint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class FloatText : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy by value, so the tests may change single fields of the global settings.
        saved = FormatSettings;
        FormatSettings = TFormatSettings::Russian();
    }
    // Google Test calls this even when the test body has failed, so changed settings do not leak
    // into later tests.
    void TearDown() override { FormatSettings = saved; }
    TFormatSettings saved;
};

const QString nb = QString(QChar(0x00A0));

// Expected texts write the no-break space as an underscore to keep it visible, so "1_234,57"
// stands for the grouped number.
QString Ru(const char *s) {
    return QString::fromUtf8(s).replace(u'_', QChar(0x00A0));
}

} // namespace

// Fifteen significant digits are kept, which hides binary noise: 0.1 + 0.2 shows as 0,3. Plain
// notation runs from 0.0001 to below 1E15; 999999999999999.9 needs sixteen digits, rounds up to
// 1E15 and so takes the exponent form. Negative zero loses its sign.
TEST_F(FloatText, FloatToStrFifteenDigits) {
    struct Case {
        double v;
        const char *ru;
        const char *dot;
    } cases[] = {
        {0, "0", "0"},
        {1.5, "1,5", "1.5"},
        {-1.5, "-1,5", "-1.5"},
        {0.1, "0,1", "0.1"},
        {0.1 + 0.2, "0,3", "0.3"},
        {1.0 / 3, "0,333333333333333", "0.333333333333333"},
        {2.0 / 3, "0,666666666666667", "0.666666666666667"},
        {100, "100", "100"},
        {1234567.891, "1234567,891", "1234567.891"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e15, "1E15", "1E15"},
        {999999999999999.9, "1E15", "1E15"},
        {1e100, "1E100", "1E100"},
        {0.0001, "0,0001", "0.0001"},
        {0.00001, "1E-5", "1E-5"},
        {-1.5e-7, "-1,5E-7", "-1.5E-7"},
        {-0.0, "0", "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"},
        {std::numeric_limits<double>::infinity(), "INF", "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF", "-INF"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FloatToStr(c.v), QString(c.ru)) << c.ru;
        EXPECT_EQ(FloatToStr(c.v, InvariantFormatSettings()), QString(c.dot)) << c.dot;
    }
    // Changes the global directly to prove that it is read at each call; TearDown undoes it.
    FormatSettings.DecimalSeparator = u'.';
    EXPECT_EQ(FloatToStr(2.25), QString("2.25")); // the global settings are honoured
}

// The precision counts significant digits. The last number counts decimals, but for ffExponent it
// is the least number of exponent digits: 2 gives E+03 and 0 gives E-4. ffGeneral turns to the
// exponent form when the whole part has more digits than the precision, as 12345.678 does with 4.
// ffFixed does so for 1e20, which is too long for 15 digits.
TEST_F(FloatText, FloatToStrF) {
    struct Case {
        double v;
        TFloatFormat f;
        int prec, digits;
        const char *want;
    } cases[] = {
        {1234.5678, ffFixed, 15, 2, "1234,57"},
        {1234.5678, ffNumber, 15, 2, "1_234,57"},
        {1234567.5, ffNumber, 15, 0, "1_234_568"},
        {0.125, ffFixed, 15, 2, "0,13"}, // an exact half goes away from zero
        {-0.125, ffFixed, 15, 2, "-0,13"},
        {2.675, ffFixed, 15, 2, "2,67"},  // 2.67499999... in binary
        {-0.001, ffFixed, 15, 2, "0,00"}, // no sign on zero
        {5, ffFixed, 15, 0, "5"},
        {0.5, ffFixed, 15, 0, "1"},
        {1e20, ffFixed, 15, 2, "1E20"},
        {1234.5, ffExponent, 4, 2, "1,235E+03"},
        {-0.000123, ffExponent, 3, 0, "-1,23E-4"},
        {0, ffExponent, 3, 2, "0,00E+00"},
        {12345.678, ffGeneral, 4, 0, "1,235E4"},
        {1234.5, ffCurrency, 15, 2, "1_234,50 р."},
        {-1234.5, ffCurrency, 15, 2, "-1_234,50 р."},
        {0, ffCurrency, 15, 2, "0,00 р."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStrF(c.v, c.f, c.prec, c.digits), Ru(c.want)) << c.want;
    EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 1, InvariantFormatSettings()), QString("1,234.5"));
    // Currency carries four decimals, so 12.3456789 becomes 12,3457; trailing zeros are not shown.
    EXPECT_EQ(CurrToStr(12.3456789), QString("12,3457"));
    EXPECT_EQ(CurrToStr(-5), QString("-5"));
    EXPECT_EQ(CurrToStrF(1234.5, ffCurrency, 2), Ru("1_234,50 р."));
}

TEST_F(FloatText, CurrencyFormats) {
    // A local copy passed to each call, so the global settings stay as the fixture set them.
    TFormatSettings fs = TFormatSettings::Russian();
    fs.CurrencyString = "$";
    fs.ThousandSeparator = u',';
    fs.DecimalSeparator = u'.';
    // The index in this table is the CurrencyFormat value: even values put the sign in front, odd
    // ones behind, and 2 and 3 add a space. Reordering the entries would break the test.
    const char *pos[] = {"$1.50", "1.50$", "$ 1.50", "1.50 $"};
    for (int i = 0; i < 4; ++i) {
        fs.CurrencyFormat = Byte(i);
        EXPECT_EQ(FloatToStrF(1.5, ffCurrency, 15, 2, fs), QString(pos[i])) << i;
    }
    // Again the index is the setting, here NegCurrFormat. Values 0, 4, 14 and 15 use brackets
    // instead of a minus.
    const char *neg[] = {"($1.50)", "-$1.50",  "$-1.50",  "$1.50-",  "(1.50$)", "-1.50$",  "1.50-$",   "1.50$-",
                         "-1.50 $", "-$ 1.50", "1.50 $-", "$ 1.50-", "$ -1.50", "1.50- $", "($ 1.50)", "(1.50 $)"};
    for (int i = 0; i < 16; ++i) {
        fs.NegCurrFormat = Byte(i);
        EXPECT_EQ(FloatToStrF(-1.5, ffCurrency, 15, 2, fs), QString(neg[i])) << i;
    }
}

// A 0 always shows a digit and a # only a significant one, so 0.5 is "0,50" with "0.00" but ",5"
// with "#.##". Semicolons split the mask into positive, negative and zero parts; the negative part
// gets the bare magnitude, so "(0.00)" shows no minus. Rounding comes before grouping, which makes
// 999.9 a grouped "1_000". Halves go away from zero: 2.5 gives 3. An empty mask gives the plain
// text of the number.
TEST_F(FloatText, FormatFloatMasks) {
    struct Case {
        const char *mask;
        double v;
        const char *want;
    } cases[] = {
        {"#,##0.00", 1234567.891, "1_234_567,89"},
        {"#,##0.00", -1234.5, "-1_234,50"},
        {"#,##0", 999.9, "1_000"},
        {"0.00", 0.5, "0,50"},
        {"#.##", 0.5, ",5"},
        {"0.##", 1, "1"},
        {"0.0#", 1, "1,0"},
        {"0.0#", 1.234, "1,23"},
        {"000", 7, "007"},
        {"0", 2.5, "3"},
        {"0", -0.4, "0"},
        {"#", 0, ""},
        {"0.00;(0.00)", -1.5, "(1,50)"},
        {"0.00;(0.00)", 1.5, "1,50"},
        {"0;-0;'zero'", 0, "zero"},
        {"0.00E+00", 12345, "1,23E+04"},
        {"0.###E-0", 0.00012, "1,2E-4"},
        // Placeholders after the exponent have no digits left to show.
        {"0E+0 00", 12345, "1E+4 "},
        {"0E+0 #0000000000000000000000000000000000000000 x", 5, "5E+0  x"},
        {"\"Итого: \"0.00", 5, "Итого: 5,00"},
        {"0.00 'р.'", 12.345, "12,35 р."},
        {"", 1.5, "1,5"},
        {"0.0", 123456789012.25, "123456789012,3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.v), Ru(c.want)) << c.mask << " " << c.v;
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, InvariantFormatSettings()), QString("1,234.50"));
}

// Only the decimal separator in force is accepted, so "1.5" fails here and so does a space between
// thousands. Spaces around the number are allowed, and one side of the comma may be empty but not
// both. A value too large for a double, such as 1e400, is refused.
TEST_F(FloatText, StrToFloat) {
    struct Case {
        const char *s;
        bool ok;
        double v;
    } cases[] = {{"1,5", true, 1.5}, {" -2,5e3 ", true, -2500}, {",5", true, 0.5}, {"5,", true, 5},
                 {"+7", true, 7},    {"1E-2", true, 0.01},      {"1.5", false, 0}, {"1 000", false, 0},
                 {"", false, 0},     {"1e", false, 0},          {"e5", false, 0},  {"1e400", false, 0},
                 {"1,5x", false, 0}, {"--1", false, 0},         {",", false, 0}};
    for (const Case &c : cases) {
        // No row expects -99, so a call that reports success without storing a value is caught.
        Extended v = -99;
        EXPECT_EQ(TryStrToFloat(c.s, v), c.ok) << c.s;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.v) << c.s;
        }
    }
    EXPECT_DOUBLE_EQ(StrToFloat("1.5", InvariantFormatSettings()), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 4.5), 4.5);
    try {
        StrToFloat("abc");
        // Reached only if nothing was thrown.
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QString("'abc' is not a valid floating point value"));
    }
    // Text is rounded to the four decimals of currency: 1,23456 becomes 1.2346.
    EXPECT_DOUBLE_EQ(StrToCurr("1,23456"), 1.2346);
}

// Without the second argument the text is numeric, -1 for true and 0 for false. Reading takes the
// words in any case, or a number in the current settings where anything but zero is true, so "2,5"
// is true.
TEST_F(FloatText, Booleans) {
    EXPECT_EQ(BoolToStr(true, true), QString("True"));
    EXPECT_EQ(BoolToStr(false, true), QString("False"));
    EXPECT_EQ(BoolToStr(true), QString("-1"));
    EXPECT_EQ(BoolToStr(false), QString("0"));
    struct Case {
        const char *s;
        bool ok, v;
    } cases[] = {{"True", true, true}, {"false", true, false}, {"TRUE", true, true},  {"-1", true, true},
                 {"0", true, false},   {"2,5", true, true},    {"yes", false, false}, {"", false, false}};
    for (const Case &c : cases) {
        // Starts as the opposite of the expected value, so the call has to write it.
        bool v = !c.v;
        EXPECT_EQ(TryStrToBool(c.s, v), c.ok) << c.s;
        if (c.ok) {
            EXPECT_EQ(v, c.v) << c.s;
        }
    }
    EXPECT_THROW(StrToBool("maybe"), EConvertError);
    EXPECT_TRUE(StrToBoolDef("maybe", true));
}

// A star takes the width or precision from the arguments: "%-*.*f|" with 8, 1 and 2.25 gives "2,3"
// padded on the right to eight. An index such as "1:" also moves the position, so "%1:s%s" goes on
// with argument 2. Precision means least digits for %d, most characters for %s, decimals for %f
// and significant digits for %e. %u and %x show a 32-bit -1 as 4294967295 and FFFFFFFF.
TEST_F(FloatText, FormatDirectives) {
    struct Case {
        const char *fmt;
        TVarArgs args;
        const char *want;
    } cases[] = {
        {"%d", {42}, "42"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%.3d", {7}, "007"},
        {"%.3d", {-7}, "-007"},
        {"%d", {Int64(1) << 40}, "1099511627776"},
        {"%u", {-1}, "4294967295"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%s", {"abc"}, "abc"},
        {"%.2s", {"abc"}, "ab"},
        {"%6s|%-6s|", {"ab", "cd"}, "    ab|cd    |"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"%1:s%s", {"a", "b", "c"}, "bc"},
        {"%*d", {4, 7}, "   7"},
        {"%-*.*f|", {8, 1, 2.25}, "2,3     |"},
        {"%f", {1.5}, "1,50"},
        {"%.0f", {2.5}, "3"},
        {"%e", {1234.5}, "1,23450000000000E+003"},
        {"%.3e", {-0.00123}, "-1,23E-003"},
        {"%g", {1e20}, "1E20"},
        {"%g", {0.5}, "0,5"},
        {"%n", {1234567.5}, "1_234_567,50"},
        {"%m", {1234.5}, "1_234,50 р."},
        {"%f", {Variant::FromCurrency(3.5)}, "3,50"},
        {"100%%", {}, "100%"},
        {"%p", {static_cast<TObject *>(nullptr)}, "0000000000000000"},
        {"Имя: %s, возраст %d", {"Иван", 30}, "Имя: Иван, возраст 30"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.fmt), c.args), Ru(c.want)) << c.fmt;
    EXPECT_EQ(Format("%.2f", {1.5}, InvariantFormatSettings()), QString("1.50"));

    // Types are not converted: %f refuses an integer and %d a fraction. Running out of arguments
    // has its own message, and both messages quote the whole format string. Huge widths, written
    // out or taken through a star, are refused instead of being padded.
    struct Bad {
        const char *fmt;
        TVarArgs args;
        const char *msg;
    } bad[] = {
        {"%s %s", {"a"}, "No argument for format '%s %s'"},
        {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
        {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
        {"%s", {1}, "Format '%s' invalid or incompatible with argument"},
        {"%z", {1}, "Format '%z' invalid or incompatible with argument"},
        {"abc %", {1}, "Format 'abc %' invalid or incompatible with argument"},
        {"%*d", {"x", 1}, "Format '%*d' invalid or incompatible with argument"},
        {"%5:d", {1}, "No argument for format '%5:d'"},
        {"%2000000000d", {1}, "Format '%2000000000d' invalid or incompatible with argument"},
        {"%*d", {1 << 30, 1}, "Format '%*d' invalid or incompatible with argument"},
    };
    for (const Bad &b : bad) {
        try {
            Format(b.fmt, b.args);
            // Records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << b.fmt;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString(b.msg));
        }
    }
}
