/*
 * Builds the locale data for number and date text in two variants. The constructor adds Russian
 * month and day names to the field defaults, while Invariant() takes such an object and overwrites
 * its punctuation, patterns and names with English ones. Callers share two instances: the mutable
 * global FormatSettings and the constant one from InvariantFormatSettings().
 */
#include "platform/rtl/FormatSettings.h"

namespace {
const char16_t *const kRuShortMonths[12] = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                            u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
const char16_t *const kRuLongMonths[12] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                                           u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
// Index 0 is Sunday in the Russian and the English day tables alike; a table in another order
// would shift the names.
const char16_t *const kRuShortDays[7] = {u"Вс", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"};
const char16_t *const kRuLongDays[7] = {u"воскресенье", u"понедельник", u"вторник", u"среда",
                                        u"четверг",     u"пятница",     u"суббота"};
const char *const kEnShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kEnLongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
const char *const kEnShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const kEnLongDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
} // namespace

TFormatSettings::TFormatSettings() {
    for (int i = 0; i < 12; ++i) {
        ShortMonthNames[i] = QString::fromUtf16(kRuShortMonths[i]);
        LongMonthNames[i] = QString::fromUtf16(kRuLongMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        ShortDayNames[i] = QString::fromUtf16(kRuShortDays[i]);
        LongDayNames[i] = QString::fromUtf16(kRuLongDays[i]);
    }
}

TFormatSettings TFormatSettings::Russian() {
    return TFormatSettings();
}

TFormatSettings TFormatSettings::Invariant() {
    // Starts from the Russian defaults, so a field not assigned below keeps its Russian value:
    // CurrencyDecimals stays 2 and TwoDigitYearCenturyWindow stays 50.
    TFormatSettings s;
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 1;
    s.ThousandSeparator = u',';
    s.DecimalSeparator = u'.';
    s.DateSeparator = u'-';
    s.TimeSeparator = u':';
    s.ListSeparator = u',';
    s.CurrencyString = QString();
    s.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    s.LongDateFormat = QStringLiteral("yyyy-mm-dd");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    for (int i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] = QLatin1String(kEnShortMonths[i]);
        s.LongMonthNames[i] = QLatin1String(kEnLongMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        s.ShortDayNames[i] = QLatin1String(kEnShortDays[i]);
        s.LongDayNames[i] = QLatin1String(kEnLongDays[i]);
    }
    return s;
}

TFormatSettings FormatSettings;

const TFormatSettings &InvariantFormatSettings() {
    // Built on the first call, so it does not depend on the order in which globals are
    // constructed, and later changes to FormatSettings do not reach it.
    static const TFormatSettings s = TFormatSettings::Invariant();
    return s;
}
