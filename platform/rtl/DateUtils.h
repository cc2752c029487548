#pragma once
// Dates and times: TDateTime counts days since 1899-12-30, the time of day as the fraction.
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Types.h"

#include <QString>

inline constexpr double HoursPerDay = 24;
inline constexpr double MinsPerDay = 24 * 60;
inline constexpr double SecsPerDay = 24 * 60 * 60;
inline constexpr double MSecsPerDay = 24.0 * 60 * 60 * 1000;
inline constexpr Integer DateDelta = 693594; // days from 0001-01-01 to 1899-12-30
inline constexpr double OneMillisecond = 1.0 / MSecsPerDay;

// EConvertError "Invalid argument to date encode" / "Invalid argument to time encode" on values out of range.
TDateTime EncodeDate(Word Year, Word Month, Word Day);
TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec);
TDateTime EncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec);
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime &Date);
bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime &Time);
bool TryEncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec, TDateTime &Value);
void DecodeDate(TDateTime Date, Word &Year, Word &Month, Word &Day);
// Also returns whether the year is a leap year.
bool DecodeDateFully(TDateTime Date, Word &Year, Word &Month, Word &Day, Word &DOW);
void DecodeTime(TDateTime Time, Word &Hour, Word &Min, Word &Sec, Word &MSec);
void DecodeDateTime(TDateTime Value, Word &Year, Word &Month, Word &Day, Word &Hour, Word &Min, Word &Sec, Word &MSec);

TDateTime Now();
TDateTime Date();
TDateTime Time();
TDateTime DateOf(TDateTime Value);
TDateTime TimeOf(TDateTime Value);

bool IsLeapYear(Word Year);
Word DaysInAMonth(Word Year, Word Month);
Word DaysInMonth(TDateTime Value);
Word DaysInAYear(Word Year);
// 1 = Sunday ... 7 = Saturday.
Word DayOfWeek(TDateTime Value);
// 1 = Monday ... 7 = Sunday.
Word DayOfTheWeek(TDateTime Value);
Word DayOfTheYear(TDateTime Value);
Word YearOf(TDateTime Value);
Word MonthOf(TDateTime Value);
Word DayOf(TDateTime Value);
Word HourOf(TDateTime Value);
Word MinuteOf(TDateTime Value);
Word SecondOf(TDateTime Value);
Word MilliSecondOf(TDateTime Value);
Word MonthOfTheYear(TDateTime Value);

// The day is limited to the length of the target month; the time of day stays.
TDateTime IncMonth(TDateTime Value, Integer NumberOfMonths = 1);
TDateTime IncYear(TDateTime Value, Integer NumberOfYears = 1);
TDateTime IncWeek(TDateTime Value, Integer NumberOfWeeks = 1);
TDateTime IncDay(TDateTime Value, Integer NumberOfDays = 1);
TDateTime IncHour(TDateTime Value, Int64 NumberOfHours = 1);
TDateTime IncMinute(TDateTime Value, Int64 NumberOfMinutes = 1);
TDateTime IncSecond(TDateTime Value, Int64 NumberOfSeconds = 1);
TDateTime IncMilliSecond(TDateTime Value, Int64 NumberOfMilliSeconds = 1);

TDateTime StartOfTheDay(TDateTime Value);
TDateTime EndOfTheDay(TDateTime Value); // 23:59:59.999
// Weeks start on Monday.
TDateTime StartOfTheWeek(TDateTime Value);
TDateTime EndOfTheWeek(TDateTime Value);
TDateTime StartOfTheMonth(TDateTime Value);
TDateTime EndOfTheMonth(TDateTime Value);
TDateTime StartOfTheYear(TDateTime Value);
TDateTime EndOfTheYear(TDateTime Value);

// Absolute differences, truncated: days, days / 7, days / 30.4375, days / 365.25.
double DaySpan(TDateTime Now, TDateTime Then);
Integer DaysBetween(TDateTime Now, TDateTime Then);
Integer WeeksBetween(TDateTime Now, TDateTime Then);
Integer MonthsBetween(TDateTime Now, TDateTime Then);
Integer YearsBetween(TDateTime Now, TDateTime Then);
Int64 HoursBetween(TDateTime Now, TDateTime Then);
Int64 MinutesBetween(TDateTime Now, TDateTime Then);
Int64 SecondsBetween(TDateTime Now, TDateTime Then);
Int64 MilliSecondsBetween(TDateTime Now, TDateTime Then);
bool SameDate(TDateTime A, TDateTime B);
bool SameDateTime(TDateTime A, TDateTime B); // to the millisecond

// Text. Format tokens: c d dd ddd dddd ddddd dddddd e ee g gg m mm mmm mmmm yy yyyy h hh n nn s ss z zzz t tt
// am/pm a/p ampm / : 'text' "text"; m right after h or hh means minutes.
QString FormatDateTime(const QString &Format, TDateTime Value);
QString FormatDateTime(const QString &Format, TDateTime Value, const TFormatSettings &Settings);
QString DateToStr(TDateTime Value);
QString DateToStr(TDateTime Value, const TFormatSettings &Settings);
QString TimeToStr(TDateTime Value);
QString TimeToStr(TDateTime Value, const TFormatSettings &Settings);
// Short date and long time; the time is left out at midnight.
QString DateTimeToStr(TDateTime Value);
QString DateTimeToStr(TDateTime Value, const TFormatSettings &Settings);

// Parse in the order of the short date format with the date separator; two-digit years follow the century window.
// EConvertError "'%s' is not a valid date" / "'%s' is not a valid time" / "'%s' is not a valid date and time".
TDateTime StrToDate(const QString &S);
TDateTime StrToDate(const QString &S, const TFormatSettings &Settings);
TDateTime StrToDateDef(const QString &S, TDateTime Default);
bool TryStrToDate(const QString &S, TDateTime &Value);
bool TryStrToDate(const QString &S, TDateTime &Value, const TFormatSettings &Settings);
TDateTime StrToTime(const QString &S);
TDateTime StrToTime(const QString &S, const TFormatSettings &Settings);
TDateTime StrToTimeDef(const QString &S, TDateTime Default);
bool TryStrToTime(const QString &S, TDateTime &Value);
bool TryStrToTime(const QString &S, TDateTime &Value, const TFormatSettings &Settings);
TDateTime StrToDateTime(const QString &S);
TDateTime StrToDateTime(const QString &S, const TFormatSettings &Settings);
TDateTime StrToDateTimeDef(const QString &S, TDateTime Default);
bool TryStrToDateTime(const QString &S, TDateTime &Value);
bool TryStrToDateTime(const QString &S, TDateTime &Value, const TFormatSettings &Settings);
