/*
 * Feeds the formatting and parsing routines random strings and numbers at the limits of double.
 * The random part looks only at how the calls end, not at their results; the other test wants
 * non-empty text and a few exact values.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

#include <gtest/gtest.h>

#include <random>

// Arbitrary format strings and texts from outside must give a result or a conversion error, never a crash.
TEST(Robustness, ArbitraryFormatsAndTexts) {
    const QString alphabet = QString::fromUtf8("%0123456789.:-*#,;'\"EeDdSsFfGgNnMmPpXxUuYyHhZzTtAaCc/ +$ё");
    // The fixed seed makes the generator repeat its sequence, so a failing round can be
    // reproduced.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> len(0, 12), pick(0, int(alphabet.size()) - 1);
    const TVarArgs args = {1, 2.5, "s", Int64(7), Variant::FromCurrency(3), 4};
    for (int round = 0; round < 20000; ++round) {
        QString s;
        for (int i = len(rng); i > 0; --i)
            s += alphabet[pick(rng)];
        // Only Format may throw, and only EConvertError. The calls after this block are unguarded:
        // an exception from one of them fails the test.
        try {
            (void)Format(s, args);
        } catch (const EConvertError &) {
        }
        (void)FormatFloat(s, -1234.5678);
        (void)FormatFloat(s, 0);
        (void)FormatDateTime(s, 45351.75);
        TDateTime d;
        (void)TryStrToDateTime(s, d);
        Extended f;
        (void)TryStrToFloat(s, f);
        Int64 i;
        (void)TryStrToInt64(s, i);
        (void)AnsiDequotedStr(s, '\'');
        (void)AdjustLineBreaks(s);
    }
    SUCCEED();
}

TEST(Robustness, ExtremeNumbers) {
    // The largest finite values, the smallest positive one, and numbers that sit on a rounding
    // edge.
    const double values[] = {1.7976931348623157e308,
                             -1.7976931348623157e308,
                             4.9406564584124654e-324,
                             1e-300,
                             9.999999999999999e22,
                             0.5,
                             -0.5};
    for (double v : values) {
        for (TFloatFormat f : {ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency})
            for (int digits : {0, 2, 18, 99})
                EXPECT_FALSE(FloatToStrF(v, f, 18, digits).isEmpty());
        EXPECT_FALSE(FormatFloat("#,##0.00", v).isEmpty());
        EXPECT_FALSE(FormatFloat("0.00E+000", v).isEmpty());
        EXPECT_FALSE(Format("%20.10f|%e|%g|%n|%m", {v, v, v, v, v}).isEmpty());
    }
    // No fixture sets the locale here, so the comma comes from the global settings as they stand.
    EXPECT_EQ(FloatToStr(1.7976931348623157e308), QString("1,79769313486232E308"));
    EXPECT_EQ(FloatToStr(4.9406564584124654e-324), QString("4,94065645841247E-324"));
    EXPECT_THROW(FormatDateTime("yyyy", 1e20), EConvertError);
    // Both dates lie outside the range that can be shown and must raise the conversion error.
    EXPECT_THROW(DateToStr(-700000), EConvertError);
}
