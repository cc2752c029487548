/*
 * Checks the spelling of whole numbers and of rouble amounts in Russian words against two tables
 * of value and expected text. Both suites share WordsCase and compare the complete string, so
 * gender, plural form and spacing all count. A last test covers an amount passed as a
 * floating-point number.
 */
#include "engine/AmountWords.h"

#include <gtest/gtest.h>

namespace {

// Value may hold an int, an Int64 or a text, because the spelling works on the digits of the
// value's text. Values beyond 32 bits are wrapped in Int64 explicitly.
struct WordsCase {
    Variant Value;
    const char16_t *Expected;
};

class IntToWordsTest : public ::testing::TestWithParam<WordsCase> {};

// Every spelled word is followed by a space, the last one included, so trimming the result would
// break each non-empty case.
TEST_P(IntToWordsTest, Spells) {
    EXPECT_EQ(IntToWords(GetParam().Value), QString::fromUtf16(GetParam().Expected));
}

// Zero gives an empty text. Thousands are feminine (1000 is "одна тысяча", 2000 "две тысячи"),
// millions and milliards masculine. The last digit picks the form except for the teens: 21000
// takes "тысяча" but 11000 "тысяч". A group of zeros adds no word.
INSTANTIATE_TEST_SUITE_P(
    Table, IntToWordsTest,
    ::testing::Values(
        WordsCase{0, u""}, WordsCase{3, u"три "}, WordsCase{10, u"десять "}, WordsCase{11, u"одиннадцать "},
        WordsCase{19, u"девятнадцать "}, WordsCase{21, u"двадцать один "}, WordsCase{40, u"сорок "},
        WordsCase{99, u"девяносто девять "}, WordsCase{100, u"сто "}, WordsCase{512, u"пятьсот двенадцать "},
        WordsCase{1000, u"одна тысяча "}, WordsCase{1001, u"одна тысяча один "}, WordsCase{2000, u"две тысячи "},
        WordsCase{4000, u"четыре тысячи "}, WordsCase{5000, u"пять тысяч "}, WordsCase{11000, u"одиннадцать тысяч "},
        WordsCase{21000, u"двадцать одна тысяча "}, WordsCase{100000, u"сто тысяч "},
        WordsCase{1000000, u"один миллион "}, WordsCase{2000000, u"два миллиона "},
        WordsCase{5001000, u"пять миллионов одна тысяча "}, WordsCase{13000000, u"тринадцать миллионов "},
        WordsCase{Variant(Int64(1000000000)), u"один миллиард "},
        WordsCase{Variant(Int64(3000000000)), u"три миллиарда "},
        WordsCase{Variant(Int64(15000000000)), u"пятнадцать миллиардов "},
        WordsCase{Variant(Int64(999999999999)),
                  u"девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов девятьсот "
                  u"девяносто девять тысяч девятьсот девяносто девять "},
        // Only the last twelve digits are spelled.
        WordsCase{Variant(Int64(2000000000005)), u"пять "},
        // The minus sign takes a position and counts as non-zero for its group.
        WordsCase{-5, u"пять "}, WordsCase{-1000, u"одна тысяча "}, WordsCase{-100, u"сто "},
        WordsCase{-100000, u"сто тысяч "},
        // A text is spelled character by character; the fraction is ignored.
        WordsCase{QStringLiteral("12"), u"двенадцать "}, WordsCase{QStringLiteral("7,9"), u"семь "},
        WordsCase{QStringLiteral("1x"), u""}, WordsCase{-1234, u"одна тысяча двести тридцать четыре "}, WordsCase{QStringLiteral("x2"), u"два "}));

class SumToWordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(SumToWordsTest, Spells) { EXPECT_EQ(SumToWords(GetParam().Value), QString::fromUtf16(GetParam().Expected)); }

// Zero roubles leave just "рублей" with no numeral. A point and a comma both separate the kopecks.
// A single digit means tens, so "5.3" is 30 kopecks, while "1,02" stays 02. Teens again take the
// plural: 14 is "копеек" but 24 is "копейки".
INSTANTIATE_TEST_SUITE_P(
    Table, SumToWordsTest,
    ::testing::Values(WordsCase{0, u"рублей 00 копеек"}, WordsCase{1, u"один рубль 00 копеек"},
                      WordsCase{3, u"три рубля 00 копеек"}, WordsCase{12, u"двенадцать рублей 00 копеек"},
                      WordsCase{QStringLiteral("2.5"), u"два рубля 50 копеек"},
                      WordsCase{QStringLiteral("11.01"), u"одиннадцать рублей 01 копейка"},
                      WordsCase{QStringLiteral("100.21"), u"сто рублей 21 копейка"},
                      WordsCase{QStringLiteral("0.12"), u"рублей 12 копеек"},
                      WordsCase{QStringLiteral("1,02"), u"один рубль 02 копейки"},
                      WordsCase{QStringLiteral("5.14"), u"пять рублей 14 копеек"},
                      WordsCase{QStringLiteral("5.15"), u"пять рублей 15 копеек"},
                      WordsCase{QStringLiteral("5.24"), u"пять рублей 24 копейки"},
                      WordsCase{QStringLiteral("5.3"), u"пять рублей 30 копеек"},
                      // The kopeck digits stay as written: no rounding.
                      WordsCase{QStringLiteral("1.999"), u"один рубль 999 копеек"},
                      // An empty fraction reads as no kopecks.
                      WordsCase{QStringLiteral("5."), u"пять рублей 00 копеек"},
                      WordsCase{2001, u"две тысячи один рубль 00 копеек"},
                      WordsCase{1000000, u"один миллион рублей 00 копеек"}));

// The start and the end are checked separately; together they show that 2.5 is split into 2
// roubles and 50 kopecks, as the text "2.5" is in the table.
TEST(SumToWords, FractionalDoubleUsesTheValueText) {
    // The variant's own text of 2.5 carries the separator; its kopecks read "50".
    EXPECT_TRUE(SumToWords(2.5).endsWith(QStringLiteral("50 копеек")));
    EXPECT_TRUE(SumToWords(2.5).startsWith(QStringLiteral("два рубля ")));
}

} // namespace
