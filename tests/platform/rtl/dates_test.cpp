/*
 * Checks dates held as a number of days since 30 December 1899 with the time of day as the
 * fraction: encoding and decoding, calendar arithmetic, spans, formatting and parsing. Results are
 * mostly compared as text to the millisecond, so tiny binary errors in the fraction do not matter.
 * The text tests depend on global format settings, which a fixture fixes for each test.
 */
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QDate>

#include "tests/platform/rtl/QtPrint.h"

#include <gtest/gtest.h>

namespace {

// FormatSettings is global and the expected texts are Russian, so it is replaced before each test
// and put back afterwards. A test may therefore change it freely, as the one for formatting does.
class Dates : public ::testing::Test {
protected:
    void SetUp() override {
        saved = FormatSettings;
        FormatSettings = TFormatSettings::Russian();
    }
    void TearDown() override { FormatSettings = saved; }
    TFormatSettings saved;
};

QString Stamp(TDateTime v) {
    return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v);
}

} // namespace

// Day 0 is 30 December 1899, so 1 January 1900 is 2 and the day before the zero day is -1. The
// first and last supported days, in years 1 and 9999, are included.
TEST_F(Dates, EncodeKnownDays) {
    struct Case {
        Word y, m, d;
        double v;
    } cases[] = {{1899, 12, 30, 0},  {1900, 1, 1, 2},         {2000, 1, 1, 36526}, {2024, 2, 29, 45351},
                 {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1899, 12, 29, -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.v) << c.y << "-" << c.m << "-" << c.d;
        Word y, m, d;
        DecodeDate(c.v, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
}

TEST_F(Dates, EveryDayRoundTrips) {
    // One less than the first day, so the first comparison holds too. Requiring each value to
    // exceed the last shows that no two dates share a number.
    TDateTime prev = EncodeDate(1, 1, 1) - 1;
    // Each year from about 1890 to 2110 is walked, and every seventh outside that span to save
    // time. Seven and four have no common factor, so leap years still turn up among the sampled
    // ones.
    for (int y = 1; y <= 9999; y += (y < 1890 || y > 2110) ? 7 : 1)
        for (Word m = 1; m <= 12; ++m)
            for (Word d = 1; d <= DaysInAMonth(Word(y), m); ++d) {
                const TDateTime v = EncodeDate(Word(y), m, d);
                ASSERT_GT(v, prev);
                prev = v;
                Word yy, mm, dd;
                DecodeDate(v, yy, mm, dd);
                ASSERT_EQ(yy, y);
                ASSERT_EQ(mm, m);
                ASSERT_EQ(dd, d);
            }
}

TEST_F(Dates, InvalidDatesAndTimes) {
    struct Case {
        Word y, m, d;
    } bad[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1},
               {0, 1, 1},     {2024, 4, 31}, {10000, 1, 1}, {2024, 1, 0}};
    for (const Case &c : bad) {
        // The 7 must survive: a failed try leaves its output alone. Among the bad dates, 29
        // February 1900 fails because a century year is a leap year only when divisible by 400.
        TDateTime v = 7;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v));
        EXPECT_EQ(v, 7);
    }
    try {
        EncodeDate(2023, 2, 29);
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QString("Invalid argument to date encode"));
    }
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    // Noon is half a day.
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

TEST_F(Dates, TimeRoundTripsAndNegativeDates) {
    // Seconds stay at 59 and the milliseconds go up to 999, where a rounding slip would carry over
    // into the minute or hour.
    for (Word h = 0; h < 24; h += 5)
        for (Word mi = 0; mi < 60; mi += 7)
            for (Word ms : {0, 1, 499, 999}) {
                Word H, M, S, MS;
                DecodeTime(EncodeTime(h, mi, 59, ms), H, M, S, MS);
                ASSERT_EQ(H, h);
                ASSERT_EQ(M, mi);
                ASSERT_EQ(S, 59);
                ASSERT_EQ(MS, ms);
            }
    // Before 1899-12-30 the time is the fraction's absolute value.
    const TDateTime v = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
    // Day -1 with a quarter of a day for 06:00: the fraction is taken away from the negative day,
    // giving -1.25 and not -0.75.
    EXPECT_DOUBLE_EQ(v, -1.25);
    EXPECT_EQ(Stamp(v), QString("1899-12-29 06:00:00.000"));
    // 23:59:59.9996 rounds to the next day, not to a 24th hour.
    EXPECT_EQ(Stamp(EncodeDate(2024, 1, 1) + 0.9999999999), QString("2024-01-02 00:00:00.000"));
}

TEST_F(Dates, CalendarHelpers) {
    const TDateTime mon = EncodeDate(2024, 1, 1);
    // The two functions count differently: DayOfWeek starts with Sunday as 1, DayOfTheWeek with
    // Monday as 1, so this Monday is 2 and 1.
    EXPECT_EQ(DayOfWeek(mon), 2);
    EXPECT_EQ(DayOfTheWeek(mon), 1);
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7); // Saturday
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 1, 7)), 7);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_EQ(DaysInMonth(EncodeDate(2024, 2, 10)), 29);
    EXPECT_EQ(DaysInAYear(2023), 365);
    EXPECT_EQ(DayOfTheYear(EncodeDate(2024, 12, 31)), 366);
    const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    EXPECT_EQ(YearOf(v), 2024);
    EXPECT_EQ(MonthOf(v), 3);
    EXPECT_EQ(MonthOfTheYear(v), 3);
    EXPECT_EQ(DayOf(v), 5);
    EXPECT_EQ(HourOf(v), 14);
    EXPECT_EQ(MinuteOf(v), 7);
    EXPECT_EQ(SecondOf(v), 9);
    EXPECT_EQ(MilliSecondOf(v), 45);
    EXPECT_EQ(DateOf(v), EncodeDate(2024, 3, 5));
    // Taking the fraction out of a number above 45000 loses some low bits, so the times are
    // compared with a tolerance.
    EXPECT_NEAR(TimeOf(v), EncodeTime(14, 7, 9, 45), 1e-12);

    // When the target month is shorter the day is cut to its last one: 31 January plus a month is
    // 29 February in 2024, and plus 13 months 28 February 2025. The time of day is kept. Weeks
    // begin on Monday, and the end of a period is its last millisecond, not the start of the next.
    struct Case {
        TDateTime got;
        const char *want;
    } cases[] = {
        {IncMonth(EncodeDate(2024, 1, 31), 1), "2024-02-29 00:00:00.000"},
        {IncMonth(EncodeDate(2023, 3, 31), -1), "2023-02-28 00:00:00.000"},
        {IncMonth(EncodeDateTime(2024, 1, 31, 10, 30, 0, 0), 13), "2025-02-28 10:30:00.000"},
        {IncMonth(EncodeDate(2024, 1, 15), -25), "2021-12-15 00:00:00.000"},
        {IncYear(EncodeDate(2024, 2, 29), 1), "2025-02-28 00:00:00.000"},
        {IncWeek(EncodeDate(2024, 1, 1), 2), "2024-01-15 00:00:00.000"},
        {IncDay(EncodeDate(2024, 2, 28), 2), "2024-03-01 00:00:00.000"},
        {IncHour(EncodeDate(2024, 1, 1), -1), "2023-12-31 23:00:00.000"},
        {IncMinute(EncodeDate(2024, 1, 1), 90), "2024-01-01 01:30:00.000"},
        {StartOfTheWeek(EncodeDateTime(2024, 1, 7, 15, 0, 0, 0)), "2024-01-01 00:00:00.000"},
        {StartOfTheWeek(EncodeDate(2024, 1, 1)), "2024-01-01 00:00:00.000"},
        {EndOfTheWeek(EncodeDate(2024, 1, 3)), "2024-01-07 23:59:59.999"},
        {StartOfTheMonth(v), "2024-03-01 00:00:00.000"},
        {EndOfTheMonth(EncodeDate(2024, 2, 10)), "2024-02-29 23:59:59.999"},
        {StartOfTheYear(v), "2024-01-01 00:00:00.000"},
        {EndOfTheYear(v), "2024-12-31 23:59:59.999"},
        {StartOfTheDay(v), "2024-03-05 00:00:00.000"},
        {EndOfTheDay(v), "2024-03-05 23:59:59.999"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Stamp(c.got), QString(c.want));
    // The result would fall in year 10000, past the supported range, so it throws.
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

TEST_F(Dates, Spans) {
    const TDateTime a = EncodeDate(2024, 1, 1);
    EXPECT_EQ(MonthsBetween(a, a + 61), 2);
    // Spans count completed units and ignore the order of the arguments: 30 days are not yet a
    // month, whichever date comes first.
    EXPECT_EQ(MonthsBetween(a + 30, a), 0);
    EXPECT_EQ(DaysBetween(a, a + 2.99), 2);
    EXPECT_EQ(DaysBetween(a + 5, a), 5);
    // A day computed by adding hours is a whole day despite binary fractions.
    EXPECT_EQ(DaysBetween(a, IncHour(a, 24)), 1);
    EXPECT_EQ(WeeksBetween(a, a + 13), 1);
    EXPECT_EQ(YearsBetween(EncodeDate(2000, 1, 1), EncodeDate(2024, 1, 1)), 24);
    // 365 days, one short of the full year since 2000 has 366, so no year is complete.
    EXPECT_EQ(YearsBetween(EncodeDate(2000, 1, 2), EncodeDate(2001, 1, 1)), 0);
    EXPECT_EQ(HoursBetween(a, a + 0.5), 12);
    EXPECT_EQ(MinutesBetween(a, IncMinute(a, 90)), 90);
    EXPECT_EQ(SecondsBetween(a, IncSecond(a, 61)), 61);
    EXPECT_EQ(MilliSecondsBetween(a, IncMilliSecond(a, 5)), 5);
    // The raw values are -1.75 and 0.25, two apart, although only twelve hours lie between them.
    // Negative values must be turned into a continuous time before subtracting.
    EXPECT_EQ(DaysBetween(EncodeDateTime(1899, 12, 29, 18, 0, 0, 0), EncodeDateTime(1899, 12, 30, 6, 0, 0, 0)), 0);
    EXPECT_TRUE(SameDate(a + 0.1, a + 0.9));
    EXPECT_FALSE(SameDateTime(a, a + 0.001));
}

TEST_F(Dates, FormatDateTimeTokens) {
    const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    // The letter m means the month, but minutes when it follows an hour, as in "h:mm". An am/pm
    // mark switches the hour to the 12-hour clock; "hampm" uses the texts of the settings, which
    // add nothing here, so just "2" remains. Quoted text is copied as it stands, even when its
    // closing quote is absent.
    struct Case {
        const char *fmt;
        const char *want;
    } cases[] = {
        {"dd.mm.yyyy hh:nn:ss.zzz", "05.03.2024 14:07:09.045"},
        {"d/m/yy", "5.3.24"},
        {"h:mm", "14:07"},
        {"hh:mm:ss", "14:07:09"},
        {"h:n:s z", "14:7:9 45"},
        {"ddd dddd", "Вт вторник"},
        {"mmm mmmm", "мар Март"},
        {"c", "05.03.2024 14:07:09"},
        {"", "05.03.2024 14:07:09"},
        {"ddddd", "05.03.2024"},
        {"dddddd", "5 Март 2024 г."},
        {"t", "14:07"},
        {"tt", "14:07:09"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"h a/p", "2 p"},
        {"hampm", "2"},
        {"'Дата:' yyyy", "Дата: 2024"},
        {"\"q\"yyyy", "q2024"},
        {"yyyy 'unterminated", "2024 unterminated"},
        {"e", "2024"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.fmt), v), QString::fromUtf8(c.want)) << c.fmt;
    EXPECT_EQ(FormatDateTime("yyyy", EncodeDate(5, 1, 1)), QString("0005"));
    // Half past midnight is hour 12 on the 12-hour clock, not 0.
    EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(0, 30, 0, 0)), QString("12 am"));
    // A value at midnight is written without a time, while the next line shows the time added.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), QString("05.03.2024"));
    EXPECT_EQ(DateTimeToStr(v), QString("05.03.2024 14:07:09"));
    EXPECT_EQ(DateToStr(v), QString("05.03.2024"));
    EXPECT_EQ(TimeToStr(v), QString("14:07:09"));
    EXPECT_EQ(DateToStr(v, InvariantFormatSettings()), QString("2024-03-05"));
    FormatSettings.ShortDateFormat = "c"; // a format that names itself must not recurse forever
    EXPECT_NO_THROW(DateToStr(v));
}

TEST_F(Dates, ParseDatesAndTimes) {
    const int year = QDate::currentDate().year();
    // Spaces around the parts and one closing separator are accepted. Another separator, trailing
    // text or a day the month lacks makes the whole text fail.
    struct Case {
        const char *s;
        bool ok;
        const char *want;
    } dates[] = {
        {"05.03.2024", true, "2024-03-05"},
        {"5.3.2024", true, "2024-03-05"},
        {" 5 . 3 . 2024 ", true, "2024-03-05"},
        {"5.3.2024.", true, "2024-03-05"},
        {"31.02.2024", false, ""},
        {"5-3-2024", false, ""},
        {"abc", false, ""},
        {"", false, ""},
        {"5.3.2024 x", false, ""},
        {"32.1.2024", false, ""},
        {"1.1.10000", false, ""},
    };
    for (const Case &c : dates) {
        TDateTime v = -5;
        EXPECT_EQ(TryStrToDate(c.s, v), c.ok) << c.s;
        if (c.ok) {
            EXPECT_EQ(FormatDateTime("yyyy-mm-dd", v), QString(c.want)) << c.s;
        }
    }
    // Without a year the current one is taken, so the expectation is computed from today's date.
    EXPECT_EQ(YearOf(StrToDate("5.3")), year);
    // Two-digit years: within 50 years before now, else the next century.
    const TDateTime y2 = StrToDate("05.03." + QString::number((year - 10) % 100).rightJustified(2, u'0'));
    EXPECT_EQ(YearOf(y2), year - 10);
    // In 2030, for instance, 60 years back is 1970; its "70" lies outside the 50-year window and
    // is read as 2070, which is year + 40.
    const TDateTime y3 = StrToDate("05.03." + QString::number((year - 60) % 100).rightJustified(2, u'0'));
    EXPECT_EQ(YearOf(y3), year + 40);
    try {
        StrToDate("31.02.2024");
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QString("'31.02.2024' is not a valid date"));
    }
    EXPECT_EQ(StrToDateDef("x", 3), 3);

    // A lone number is the hour, and a comma introduces milliseconds. 12:00 am is midnight, while
    // 13:00 PM is refused because the 12-hour clock ends at 12.
    struct TCase {
        const char *s;
        bool ok;
        const char *want;
    } times[] = {{"14:07:09", true, "14:07:09.000"},
                 {"14:07", true, "14:07:00.000"},
                 {"9", true, "09:00:00.000"},
                 {"2:07 PM", true, "14:07:00.000"},
                 {"12:00 am", true, "00:00:00.000"},
                 {"14:07:09,045", true, "14:07:09.045"},
                 {"25:00", false, ""},
                 {"13:00 PM", false, ""},
                 {"14:60", false, ""},
                 {"14:", false, ""},
                 {"", false, ""}};
    for (const TCase &c : times) {
        TDateTime v = -5;
        EXPECT_EQ(TryStrToTime(c.s, v), c.ok) << c.s;
        if (c.ok) {
            EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", v), QString(c.want)) << c.s;
        }
    }
    EXPECT_THROW(StrToTime("x"), EConvertError);
    EXPECT_EQ(Stamp(StrToDateTime("05.03.2024 14:07:09")), QString("2024-03-05 14:07:09.000"));
    EXPECT_EQ(Stamp(StrToDateTime("05.03.2024")), QString("2024-03-05 00:00:00.000"));
    // A time alone falls on day 0, 30 December 1899.
    EXPECT_EQ(Stamp(StrToDateTime("14:07")), QString("1899-12-30 14:07:00.000"));
    EXPECT_EQ(Stamp(StrToDateTime("29.12.1899 06:00")), QString("1899-12-29 06:00:00.000"));
    EXPECT_THROW(StrToDateTime("05.03.2024 25:00"), EConvertError);
    EXPECT_EQ(Stamp(StrToDateTime("2024-03-05 14:07:09", InvariantFormatSettings())),
              QString("2024-03-05 14:07:09.000"));
    // Round trip through the default texts.
    const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    // Exact equality is possible because v has no milliseconds, which the default text would drop.
    EXPECT_EQ(StrToDateTime(DateTimeToStr(v)), v);
}

TEST_F(Dates, NowIsClose) {
    const TDateTime n = Now();
    // Date gives the whole days of the current moment and Time the fraction, which stays below 1.
    EXPECT_EQ(Date(), DateOf(n));
    EXPECT_EQ(YearOf(n), QDate::currentDate().year());
    EXPECT_LT(Time(), 1.0);
}
