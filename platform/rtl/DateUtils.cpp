/*
 * Converts between TDateTime doubles and calendar parts, and builds date arithmetic, period bounds
 * and differences on those conversions. Reading goes through ToStamp, which rounds a value to
 * whole milliseconds and splits it into a day number and a time of day. Writing goes through
 * TryEncodeDate and TryEncodeTime, with Combine joining the two results. Before 1899-12-30 the day
 * part is negative while the time still counts away from zero: -1.25 is 1899-12-29 06:00, so
 * values must be split and joined with that in mind. No state is kept between calls.
 */
#include "platform/rtl/DateUtils.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QDateTime>

#include <cmath>

namespace {

constexpr Int64 kMSecsPerDay = 86400000;
// Row 0 is a common year and row 1 a leap year, so the bool from IsLeapYear serves as the row
// index.
const Word kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Days since 0001-01-01 (as day 1) and milliseconds of the day, rounded to the millisecond.
struct Stamp {
    Int64 Date;
    Int64 Time;
};

// Division truncates toward zero and the remainder comes from the absolute value, so -1.25 becomes
// -108000000 ms: day DateDelta - 1, time 21600000 (06:00). Rounding must precede the split, or a
// positive value a hair below midnight would read as 23:59:59.999 instead of the next day.
Stamp ToStamp(TDateTime v) {
    const double ms = std::nearbyint(v * double(kMSecsPerDay));
    // NaN and infinity are refused, and 9.0e18 lies below the Int64 maximum of about 9.22e18, so
    // the cast below stays defined.
    if (!std::isfinite(ms) || std::fabs(ms) > 9.0e18)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    const Int64 t = static_cast<Int64>(ms);
    return {DateDelta + t / kMSecsPerDay, (t < 0 ? -t : t) % kMSecsPerDay};
}

// A date part and a time of day joined by the convention for days before 1899-12-30.
TDateTime Combine(TDateTime datePart, TDateTime time) {
    // Day -1 with time 0.25 must give -1.25; adding would give -0.75, which reads back as
    // 1899-12-30 18:00. The date part has to be whole days and the time non-negative.
    return datePart < 0 ? datePart - time : datePart + time;
}

TDateTime TimeFraction(TDateTime v) {
    return double(ToStamp(v).Time) / double(kMSecsPerDay);
}

} // namespace

bool IsLeapYear(Word Year) {
    return (Year % 4 == 0) && ((Year % 100 != 0) || (Year % 400 == 0));
}

Word DaysInAMonth(Word Year, Word Month) {
    if (Month < 1 || Month > 12)
        return 0;
    return kMonthDays[IsLeapYear(Year)][Month - 1];
}

Word DaysInAYear(Word Year) {
    return IsLeapYear(Year) ? 366 : 365;
}

bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime &Date) {
    // A refused date leaves the output argument untouched.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month))
        return false;
    const Word *md = kMonthDays[IsLeapYear(Year)];
    Int64 d = Day;
    for (int i = 0; i < Month - 1; ++i)
        d += md[i];
    // Leap days are counted over the finished years. For 1900-03-01, y is 1899 and gives 693135 +
    // 474 - 18 + 4 = 693595; d is 1 + 31 + 28 = 60, and taking off 693594 leaves 61.
    const Int64 y = Year - 1;
    Date = double(y * 365 + y / 4 - y / 100 + y / 400 + d - DateDelta);
    return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day) {
    TDateTime r;
    if (!TryEncodeDate(Year, Month, Day, r))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime &Time) {
    // Hour 24 and second 60 are refused, so the fraction stays below 1 and cannot spill into the
    // next day.
    if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000)
        return false;
    Time = double(Int64(Hour) * 3600000 + Int64(Min) * 60000 + Int64(Sec) * 1000 + MSec) / double(kMSecsPerDay);
    return true;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec) {
    TDateTime r;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, r))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

bool TryEncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec, TDateTime &Value) {
    TDateTime d, t;
    if (!TryEncodeDate(Year, Month, Day, d) || !TryEncodeTime(Hour, Min, Sec, MSec, t))
        return false;
    // Written after both parts have passed, so a failed call leaves Value unchanged.
    Value = Combine(d, t);
    return true;
}

TDateTime EncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec) {
    TDateTime d = EncodeDate(Year, Month, Day);
    return Combine(d, EncodeTime(Hour, Min, Sec, MSec));
}

bool DecodeDateFully(TDateTime Date, Word &Year, Word &Month, Word &Day, Word &DOW) {
    const Int64 days = ToStamp(Date).Date; // 1 = 0001-01-01
    // Day 3652059 is 9999-12-31. Outside the range the parts become zeros; DayOfTheYear and
    // StartOfTheMonth hand that year 0 to EncodeDate, which raises EConvertError.
    if (days <= 0 || days > 3652059) {
        Year = Month = Day = DOW = 0;
        return false;
    }
    // Day 1 is a Monday and gives 1 % 7 + 1 = 2, which makes Sunday 1.
    DOW = Word(days % 7 + 1);
    // Civil date from a day count (0001-01-01 = day 1).
    Int64 z = days - 1 + 306; // days since 0000-03-01
    // Years start in March here, which puts the leap day last; 400 years have 146097 days. For
    // 1899-12-30, z is 693899, era 4, doe 109511 and yoe 299, so y is 1899; doy 304 then gives mp
    // 9, m 12 and d 30.
    const Int64 era = z / 146097;
    const Int64 doe = z - era * 146097;
    const Int64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    Int64 y = yoe + era * 400;
    const Int64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const Int64 mp = (5 * doy + 2) / 153;
    const Int64 d = doy - (153 * mp + 2) / 5 + 1;
    const Int64 m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so their calendar year is one higher.
    if (m <= 2)
        ++y;
    Year = Word(y);
    Month = Word(m);
    Day = Word(d);
    return IsLeapYear(Year);
}

void DecodeDate(TDateTime Date, Word &Year, Word &Month, Word &Day) {
    Word dow;
    DecodeDateFully(Date, Year, Month, Day, dow);
}

void DecodeTime(TDateTime Time, Word &Hour, Word &Min, Word &Sec, Word &MSec) {
    Int64 t = ToStamp(Time).Time;
    Hour = Word(t / 3600000);
    t %= 3600000;
    Min = Word(t / 60000);
    t %= 60000;
    Sec = Word(t / 1000);
    MSec = Word(t % 1000);
}

void DecodeDateTime(TDateTime Value, Word &Year, Word &Month, Word &Day, Word &Hour, Word &Min, Word &Sec, Word &MSec) {
    DecodeDate(Value, Year, Month, Day);
    DecodeTime(Value, Hour, Min, Sec, MSec);
}

TDateTime Now() {
    // A single clock reading supplies date and time, so they cannot fall on two sides of midnight.
    // Separate calls to Date and Time read the clock twice and lack that guarantee.
    const QDateTime n = QDateTime::currentDateTime();
    const QDate d = n.date();
    const QTime t = n.time();
    return EncodeDateTime(Word(d.year()), Word(d.month()), Word(d.day()), Word(t.hour()), Word(t.minute()),
                          Word(t.second()), Word(t.msec()));
}

TDateTime Date() {
    return DateOf(Now());
}
TDateTime Time() {
    return TimeOf(Now());
}
TDateTime DateOf(TDateTime Value) {
    return double(ToStamp(Value).Date - DateDelta);
}
TDateTime TimeOf(TDateTime Value) {
    return TimeFraction(Value);
}

Word DaysInMonth(TDateTime Value) {
    return DaysInAMonth(YearOf(Value), MonthOf(Value));
}

Word DayOfWeek(TDateTime Value) {
    return Word(ToStamp(Value).Date % 7 + 1);
}

Word DayOfTheWeek(TDateTime Value) {
    const Word d = DayOfWeek(Value);
    return d == 1 ? 7 : Word(d - 1);
}

Word DayOfTheYear(TDateTime Value) {
    Word y, m, d;
    DecodeDate(Value, y, m, d);
    return Word(DateOf(Value) - EncodeDate(y, 1, 1) + 1);
}

Word YearOf(TDateTime Value) {
    Word y, m, d;
    DecodeDate(Value, y, m, d);
    return y;
}
Word MonthOf(TDateTime Value) {
    Word y, m, d;
    DecodeDate(Value, y, m, d);
    return m;
}
Word MonthOfTheYear(TDateTime Value) {
    return MonthOf(Value);
}
Word DayOf(TDateTime Value) {
    Word y, m, d;
    DecodeDate(Value, y, m, d);
    return d;
}
Word HourOf(TDateTime Value) {
    return Word(ToStamp(Value).Time / 3600000);
}
Word MinuteOf(TDateTime Value) {
    return Word(ToStamp(Value).Time / 60000 % 60);
}
Word SecondOf(TDateTime Value) {
    return Word(ToStamp(Value).Time / 1000 % 60);
}
Word MilliSecondOf(TDateTime Value) {
    return Word(ToStamp(Value).Time % 1000);
}

TDateTime IncMonth(TDateTime Value, Integer NumberOfMonths) {
    Word y, m, d;
    DecodeDate(Value, y, m, d);
    // Months are counted from year 0, so January of year 1 is 12. For 2023-01-31 plus one month,
    // total is 24277: year 2023, month 24277 % 12 + 1 = 2, day min(31, 28) = 28.
    Int64 total = Int64(y) * 12 + (m - 1) + NumberOfMonths;
    // Checked before the casts to Word, which would wrap silently.
    if (total < 12 || total >= Int64(10000) * 12)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    const Word ny = Word(total / 12), nm = Word(total % 12 + 1);
    const Word nd = std::min(d, DaysInAMonth(ny, nm));
    return Combine(EncodeDate(ny, nm, nd), TimeFraction(Value));
}

TDateTime IncYear(TDateTime Value, Integer NumberOfYears) {
    // The day limit of IncMonth applies here too: 29 February plus one year gives 28 February.
    return IncMonth(Value, NumberOfYears * 12);
}
TDateTime IncWeek(TDateTime Value, Integer NumberOfWeeks) {
    return Value + 7.0 * NumberOfWeeks;
}
TDateTime IncDay(TDateTime Value, Integer NumberOfDays) {
    return Value + NumberOfDays;
}
TDateTime IncHour(TDateTime Value, Int64 NumberOfHours) {
    return Value + double(NumberOfHours) / HoursPerDay;
}
TDateTime IncMinute(TDateTime Value, Int64 NumberOfMinutes) {
    return Value + double(NumberOfMinutes) / MinsPerDay;
}
TDateTime IncSecond(TDateTime Value, Int64 NumberOfSeconds) {
    return Value + double(NumberOfSeconds) / SecsPerDay;
}
TDateTime IncMilliSecond(TDateTime Value, Int64 NumberOfMilliSeconds) {
    return Value + double(NumberOfMilliSeconds) / MSecsPerDay;
}

TDateTime StartOfTheDay(TDateTime Value) {
    return DateOf(Value);
}
TDateTime EndOfTheDay(TDateTime Value) {
    return Combine(DateOf(Value), EncodeTime(23, 59, 59, 999));
}
TDateTime StartOfTheWeek(TDateTime Value) {
    // Monday (1) takes off nothing, Sunday (7) takes off six days.
    return DateOf(Value) - (DayOfTheWeek(Value) - 1);
}
TDateTime EndOfTheWeek(TDateTime Value) {
    return EndOfTheDay(StartOfTheWeek(Value) + 6);
}
TDateTime StartOfTheMonth(TDateTime Value) {
    return EncodeDate(YearOf(Value), MonthOf(Value), 1);
}
TDateTime EndOfTheMonth(TDateTime Value) {
    const Word y = YearOf(Value), m = MonthOf(Value);
    return EndOfTheDay(EncodeDate(y, m, DaysInAMonth(y, m)));
}
TDateTime StartOfTheYear(TDateTime Value) {
    return EncodeDate(YearOf(Value), 1, 1);
}
TDateTime EndOfTheYear(TDateTime Value) {
    return EndOfTheDay(EncodeDate(YearOf(Value), 12, 31));
}

namespace {
// Milliseconds on the continuous time line (days before 1899-12-30 count their time forward too).
Int64 LineMs(TDateTime v) {
    // -1.25 becomes -86400000 + 21600000 = -64800000, 18 hours before zero. Subtracting the raw
    // doubles would make it 30 hours.
    const Stamp s = ToStamp(v);
    return (s.Date - DateDelta) * kMSecsPerDay + s.Time;
}
Int64 SpanMs(TDateTime a, TDateTime b) {
    const Int64 d = LineMs(a) - LineMs(b);
    return d < 0 ? -d : d;
}
} // namespace

double DaySpan(TDateTime Now, TDateTime Then) {
    return double(SpanMs(Now, Then)) / double(kMSecsPerDay);
}
Integer DaysBetween(TDateTime Now, TDateTime Then) {
    // Counts full 24-hour periods, not midnights passed: 23:00 to 01:00 gives 0.
    return Integer(SpanMs(Now, Then) / kMSecsPerDay);
}
Integer WeeksBetween(TDateTime Now, TDateTime Then) {
    return Integer(DaySpan(Now, Then) / 7.0);
}
Integer MonthsBetween(TDateTime Now, TDateTime Then) {
    // Works from an average month, whatever months are spanned: 30 days give 0 and 31 give 1.
    return Integer(DaySpan(Now, Then) / 30.4375);
}
Integer YearsBetween(TDateTime Now, TDateTime Then) {
    return Integer(DaySpan(Now, Then) / 365.25);
}
Int64 HoursBetween(TDateTime Now, TDateTime Then) {
    return SpanMs(Now, Then) / 3600000;
}
Int64 MinutesBetween(TDateTime Now, TDateTime Then) {
    return SpanMs(Now, Then) / 60000;
}
Int64 SecondsBetween(TDateTime Now, TDateTime Then) {
    return SpanMs(Now, Then) / 1000;
}
Int64 MilliSecondsBetween(TDateTime Now, TDateTime Then) {
    return SpanMs(Now, Then);
}
bool SameDate(TDateTime A, TDateTime B) {
    return ToStamp(A).Date == ToStamp(B).Date;
}
bool SameDateTime(TDateTime A, TDateTime B) {
    // -0.25 and 0.25 both mean 1899-12-30 06:00 and compare equal here, though the doubles differ.
    return LineMs(A) == LineMs(B);
}
