// The standard functions and the exception classes of the global unit.
#include "platform/script/ScriptObjects.h"
#include "platform/script/ScriptRuntime.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <algorithm>
#include <limits>
#include <cmath>

namespace {

constexpr double kDateDelta = 693594; // days from 0001-01-01 to 1899-12-30

using Fn = TfsValue (*)(TfsParams &);

// Day 0 of the date scale: a date is the number of days from here, so 1900-01-01 is 2.
QDate baseDate() { return QDate(1899, 12, 30); }

// Days before the base date come out negative. A day the calendar lacks, such as 30 February,
// raises instead of rolling over into the next month.
double encodeDate(int y, int m, int d) {
    const QDate q(y, m, d);
    if (!q.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return static_cast<double>(baseDate().daysTo(q));
}

// Returns the fraction of a day: 12:30 is 45000000 ms of 86400000, or about 0.5208. The range
// check also keeps the product within an int.
double encodeTime(int h, int n, int s, int ms) {
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return (((h * 60 + n) * 60 + s) * 1000 + ms) / 86400000.0;
}

// Rounds down rather than toward zero, so -0.5 belongs to the day before the base date and not to
// the base date.
QDate toDate(double dt) { return baseDate().addDays(static_cast<qint64>(std::floor(dt))); }

// Splits the fraction of a day into its parts. For 2.75 the fraction 0.75 is 64800000 ms, which
// gives 18:00:00.000.
void decodeTime(double dt, int &h, int &n, int &s, int &ms) {
    double frac = std::fabs(dt - std::floor(dt));
    qint64 total = static_cast<qint64>(std::llround(frac * 86400000.0));
    // A fraction just under 1 can round up to a whole day, which would read as 24:00. It is held
    // at 23:59:59.999, as the date part has not moved on.
    if (total >= 86400000)
        total = 86399999;
    // Each step takes the remainder as one unit and carries the quotient to the next, so the order
    // from milliseconds up to hours matters.
    ms = static_cast<int>(total % 1000);
    total /= 1000;
    s = static_cast<int>(total % 60);
    total /= 60;
    n = static_cast<int>(total % 60);
    h = static_cast<int>(total / 60);
}

// Pads with zeros on the left; a number longer than w is kept whole.
QString pad(int v, int w) { return QString::number(v).rightJustified(w, QLatin1Char('0')); }

// Sunday comes first. QDate numbers Monday 1 to Sunday 7, so the remainder by 7 gives the index,
// with Sunday at 0.
const char *const kShortDays[] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
const char *const kLongDays[] = {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"};
// Months start at index 0 here and at 1 in QDate, hence the month() - 1 where they are read.
const char *const kShortMonths[] = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
const char *const kLongMonths[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                   "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

// The class library's date/time format letters: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm,
// quoted text, '/' and ':' as separators.
QString formatDateTime(const QString &fmt, double dt) {
    // The value is split once, and the loop then picks parts by letter. Calls to itself serve the
    // composite forms, whose own formats contain none of those forms, so the recursion ends after
    // one level.
    const QDate d = toDate(dt);
    int h, n, s, ms;
    decodeTime(dt, h, n, s, ms);
    QString out;
    const int len = fmt.size();
    // Remembers that the last field was an hour, which decides whether a following m means minutes
    // or month.
    bool lastWasHour = false;
    for (int i = 0; i < len;) {
        const QChar c = fmt[i];
        const QChar lc = c.toLower();
        // Counts how often the letter repeats, ignoring case; the length selects the form, so on
        // the 5th "d" gives 5 and "dd" gives 05.
        int run = 1;
        while (i + run < len && fmt[i + run].toLower() == lc)
            ++run;
        // Quoted text is copied up to the same quote character, and an unclosed quote takes the
        // rest of the format. The run length is not used here, so an empty pair prints nothing.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < len && fmt[j] != c)
                out += fmt[j++];
            i = j + 1;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            if (run == 1)
                out += QString::number(d.day());
            else if (run == 2)
                out += pad(d.day(), 2);
            else if (run == 3)
                out += QString::fromUtf8(kShortDays[d.dayOfWeek() % 7]);
            else if (run == 4)
                out += QString::fromUtf8(kLongDays[d.dayOfWeek() % 7]);
            else if (run == 5)
                out += formatDateTime(QStringLiteral("dd.mm.yyyy"), std::floor(dt));
            else
                out += formatDateTime(QStringLiteral("d mmmm yyyy"), std::floor(dt));
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            // After an hour, m and mm are minutes: "h:mm" at five past nine gives 9:05, while
            // "dd.mm" gives the month. Separators such as ':' leave the flag alone, which is what
            // carries it from the hour to this point.
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(n) : pad(n, 2);
            } else if (run == 1)
                out += QString::number(d.month());
            else if (run == 2)
                out += pad(d.month(), 2);
            else if (run == 3)
                out += QString::fromUtf8(kShortMonths[d.month() - 1]);
            else
                out += QString::fromUtf8(kLongMonths[d.month() - 1]);
            lastWasHour = false;
        } else if (lc == QLatin1Char('y')) {
            // One or two letters give the last two digits, so 2005 is 05; longer runs give four.
            out += run <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            out += run == 1 ? QString::number(h) : pad(h, 2);
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += run == 1 ? QString::number(n) : pad(n, 2);
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            out += run == 1 ? QString::number(s) : pad(s, 2);
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            out += run == 1 ? QString::number(ms) : pad(ms, 3);
        } else if (lc == QLatin1Char('c') && run == 1) {
            // The time part is left out at midnight. Hours, minutes and seconds are tested, so
            // milliseconds alone do not bring it in.
            out += formatDateTime(QStringLiteral("dd.mm.yyyy"), dt);
            if (h || n || s)
                out += QLatin1Char(' ') + formatDateTime(QStringLiteral("h:nn:ss"), dt);
        } else if (lc == QLatin1Char('a') && fmt.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += h < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            // The marker consists of different characters, so its run length of 1 would stop
            // inside it; its five characters are skipped here.
            i += 5;
            continue;
        } else if (c == QLatin1Char('/')) {
            out += QLatin1Char('.');
        } else {
            // Other characters are copied, the whole run at once because i moves on by the run
            // length.
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

// QString::number writes a '.' in every locale, so the script's decimal separator is put in
// afterwards: 2.5 with two places becomes 2, the separator, then 50.
QString floatFixed(double v, int prec) {
    QString s = QString::number(v, 'f', prec);
    s.replace(QLatin1Char('.'), fsDecimalSeparator);
    return s;
}

// Expects bare digits: a sign or a fraction would be counted as digits and shift the groups, so
// callers split them off first.
QString insertThousands(const QString &digits) {
    QString r;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // A separator, a no-break space, goes in where a multiple of three digits remains. In
        // 1234567 that is before 2 and before 5, giving 1 234 567.
        if (i > 0 && (n - i) % 3 == 0)
            r += QChar(0xA0);
        r += digits[i];
    }
    return r;
}

// FormatFloat: '0' and '#' digit places, '.' decimal point, ',' thousands, E+ exponent, ';' sections, quoted text.
QString formatFloat(const QString &fmtAll, double v) {
    // Sections stand for positive, negative and zero values in that order. A missing or empty one
    // falls back to the first.
    QStringList sections = fmtAll.split(QLatin1Char(';'));
    QString fmt = sections[0];
    bool negSection = false;
    if (v < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        fmt = sections[1];
        // A section of its own is expected to show the sign itself, for instance with brackets, so
        // the automatic minus is turned off below.
        negSection = true;
    } else if (v == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        fmt = sections[2];
    }
    // Without a format the value gets the text a script value has by default.
    if (fmt.isEmpty())
        return TfsValue(v).AsString();
    // The format is first read into counts and flags, and the number is built from them
    // afterwards. A 0 is a place that is filled even without a digit, a # one that may stay empty.
    int intZeros = 0, fracZeros = 0, fracHashes = 0;
    bool point = false, thousands = false, sci = false;
    int expDigits = 0;
    // Literal text goes to the prefix until the first digit place or point, and to the suffix once
    // the numeric part has ended.
    QString prefix, suffix;
    bool inDigits = false, afterDigits = false;
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = i + 1;
            QString lit;
            while (j < fmt.size() && fmt[j] != c)
                lit += fmt[j++];
            (inDigits || afterDigits ? suffix : prefix) += lit;
            if (inDigits)
                afterDigits = true, inDigits = false;
            i = j;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            // The numeric part has ended, so further digit places are plain text and do not change
            // the precision.
            if (afterDigits) {
                suffix += c;
                continue;
            }
            inDigits = true;
            if (point) {
                // A 0 after some # places makes those places required too: "0.#0" counts one hash,
                // then turns it into two required decimals.
                if (c == QLatin1Char('0'))
                    fracZeros += 1 + fracHashes, fracHashes = 0;
                else
                    ++fracHashes;
            } else if (c == QLatin1Char('0')) {
                ++intZeros;
            }
        } else if (c == QLatin1Char('.') && !afterDigits) {
            point = true;
            inDigits = true;
        } else if (c == QLatin1Char(',') && !afterDigits) {
            // Grouping is one switch for the whole number, so where the comma stands within the
            // numeric part makes no difference.
            thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && inDigits && i + 1 < fmt.size() &&
                   (fmt[i + 1] == QLatin1Char('+') || fmt[i + 1] == QLatin1Char('-'))) {
            sci = true;
            // Steps over the E and its sign, then counts the zeros as the least number of exponent
            // digits. The step back makes up for the loop's own increment.
            i += 2;
            while (i < fmt.size() && fmt[i] == QLatin1Char('0'))
                ++expDigits, ++i;
            --i;
            afterDigits = true;
            inDigits = false;
        } else {
            // The first other character after a digit place closes the numeric part for good.
            if (inDigits) {
                afterDigits = true;
                inDigits = false;
            }
            (afterDigits ? suffix : prefix) += c;
        }
    }
    // Required and optional decimals together set where the value is rounded; unneeded optional
    // zeros are taken off later.
    const int maxFrac = fracZeros + fracHashes;
    double a = std::fabs(v);
    QString body;
    if (sci) {
        // The power of ten of the leading digit. With "0.00E+00" the value 12345 has exponent 4
        // and mantissa 1.2345, printed as 1.23E+04. Zero is set apart because it has no logarithm.
        int e = a == 0 ? 0 : static_cast<int>(std::floor(std::log10(a)));
        const int intDigits = std::max(1, intZeros);
        // More integer places take digits from the exponent: "00.0E+0" shows 12345 as 12.3E+3.
        e -= intDigits - 1;
        double m = a / std::pow(10.0, e);
        QString ms = QString::number(m, 'f', maxFrac);
        // Rounding can add a digit to the mantissa: 9.96 with one decimal becomes 10.0. The
        // exponent then goes up by one and the mantissa is computed anew, giving 1.0E+1.
        if (ms.startsWith(QString::number(std::pow(10.0, intDigits), 'f', 0))) {
            ++e;
            ms = QString::number(a / std::pow(10.0, e), 'f', maxFrac);
        }
        body = ms;
        body.replace(QLatin1Char('.'), fsDecimalSeparator);
        body += QLatin1Char('E') + QString(e < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
                pad(std::abs(e), std::max(1, expDigits));
    } else {
        QString s = QString::number(a, 'f', maxFrac);
        QString ip = s, fp;
        const int dot = s.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            ip = s.left(dot);
            fp = s.mid(dot + 1);
        }
        // Takes off zeros that stand in optional places: 1.5 under "0.0##" is first 1.500 and ends
        // as 1.5, as one decimal is required.
        while (fp.size() > fracZeros && fp.endsWith(QLatin1Char('0')))
            fp.chop(1);
        // Without a required integer place a lone zero is dropped, so 0.5 under "#.##" starts with
        // the decimal separator.
        if (ip == QLatin1String("0") && intZeros == 0)
            ip.clear();
        // Filled up before grouping, so that added zeros are grouped as well: 7 under "0,000"
        // gives 0 007.
        while (ip.size() < intZeros)
            ip.prepend(QLatin1Char('0'));
        if (thousands)
            ip = insertThousands(ip);
        body = ip;
        if (!fp.isEmpty())
            body += fsDecimalSeparator + fp;
        // Zero under a format of # places alone has lost both its parts by now, and still has to
        // show something.
        if (body.isEmpty())
            body = QStringLiteral("0");
    }
    // The sign needs a nonzero digit in the result: -0.004 under "0.00" rounds to zeros and is
    // shown without a minus.
    const bool showMinus = v < 0 && !negSection && std::any_of(body.begin(), body.end(), [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
    return (showMinus ? QStringLiteral("-") : QString()) + prefix + body + suffix;
}

// Format: %[index:][-][width][.prec]type with d u e f g n m s x p and %%.
QString formatText(const QString &fmt, TfsParams &p, int first) {
    QString out;
    // first is the position of the first value in p: 0 when the values come from an array, 1 when
    // they follow the format string itself. Explicit indexes are counted from it.
    int arg = first;
    const int n = fmt.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // A lone percent sign at the end has nothing to introduce and raises like any other
        // malformed specifier.
        if (++i >= n)
            throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
        if (fmt[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // Reads an optional number at i into v, which is reset to 0 even when no digit is there,
        // and tells whether one was read.
        auto number = [&](int &v) {
            bool any = false;
            v = 0;
            if (i < n && fmt[i] == QLatin1Char('*')) {
                if (arg >= p.Count())
                    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
                v = p[arg++].AsInteger();
                ++i;
                return true;
            }
            // isDigit accepts the digits of other scripts too, so the ASCII test is needed for the
            // subtraction of '0' to hold.
            while (i < n && fmt[i].isDigit() && fmt[i].unicode() < 128) {
                v = v * 10 + (fmt[i].unicode() - '0');
                // The limit ends a long digit run before v can overflow, and also bounds the
                // padding it can ask for.
                if (v > 100000)
                    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
                ++i;
                any = true;
            }
            return any;
        };
        int width = 0, prec = -1, tmp = 0;
        bool left = false;
        const int save = i;
        // Digits can be an index or a width, and the ':' after them tells which. In "%1:s" they
        // select the second value, and later specifiers go on from the one after it.
        if (number(tmp) && i < n && fmt[i] == QLatin1Char(':')) {
            arg = first + tmp;
            ++i;
        } else {
            // No index, so the same characters are read again below as a flag or a width.
            i = save;
        }
        if (i < n && fmt[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        number(width);
        // A point without digits leaves the precision at 0, not at the -1 that stands for none
        // given, so "%.f" prints no decimals.
        if (i < n && fmt[i] == QLatin1Char('.')) {
            ++i;
            number(prec);
        }
        // Tested after the flags are read: the format may have ended inside the specifier, or an
        // index may point past the last value.
        if (i >= n || arg >= p.Count())
            throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
        const TfsValue &v = p[arg++];
        const QChar t = fmt[i].toLower();
        QString s;
        auto incompatible = [&]() {
            throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
        };
        switch (t.unicode()) {
        case 'd':
        case 'u':
            // Integer forms refuse floats and strings rather than convert them, so a mismatched
            // format raises.
            if (v.Type() == TfsVarType::Float || v.IsString())
                incompatible();
            // The digits are padded before the sign goes in front, so "%.5d" with -42 gives
            // -00042.
            s = QString::number(std::llabs(v.AsInt64()));
            if (prec > 0)
                s = s.rightJustified(prec, QLatin1Char('0'));
            if (v.AsInt64() < 0)
                s.prepend(QLatin1Char('-'));
            break;
        case 'x':
            if (v.Type() == TfsVarType::Float || v.IsString())
                incompatible();
            // Negative numbers show their 64-bit two's complement: -1 is sixteen F digits.
            s = QString::number(static_cast<qulonglong>(v.AsInt64()), 16).toUpper();
            if (prec > 0)
                s = s.rightJustified(prec, QLatin1Char('0'));
            break;
        case 'f':
        case 'n':
        case 'm': {
            if (v.IsString())
                incompatible();
            const double d = v.AsFloat();
            s = floatFixed(d, prec < 0 ? 2 : prec);
            // n and m are f with grouped thousands. The sign is taken off first because the
            // grouping counts every character it is given, and is put back in front at the end.
            if (t != QLatin1Char('f')) {
                const bool neg = s.startsWith(QLatin1Char('-'));
                if (neg)
                    s.remove(0, 1);
                const int dot = s.indexOf(fsDecimalSeparator);
                QString ip = dot >= 0 ? s.left(dot) : s, fp = dot >= 0 ? s.mid(dot) : QString();
                s = (neg ? QStringLiteral("-") : QString()) + insertThousands(ip) + fp;
                if (t == QLatin1Char('m'))
                    s += QStringLiteral(" р.");
            }
            break;
        }
        case 'e': {
            if (v.IsString())
                incompatible();
            // The precision here counts all digits of the mantissa, so one fewer goes after the
            // point: "%.3e" with 12345 gives 1.23E+04. Without one there are 14 decimals.
            s = QString::number(v.AsFloat(), 'E', prec < 0 ? 14 : std::max(prec - 1, 0));
            s.replace(QLatin1Char('.'), fsDecimalSeparator);
            break;
        }
        case 'g':
            if (v.IsString())
                incompatible();
            // Without a precision the value's own default text is used; with one it counts
            // significant digits.
            s = prec < 0 ? TfsValue(v.AsFloat()).AsString() : QString::number(v.AsFloat(), 'g', prec);
            s.replace(QLatin1Char('.'), fsDecimalSeparator);
            break;
        case 's':
            s = v.AsString();
            // For a string the precision is the greatest length: "%.3s" with hello gives hel.
            if (prec >= 0)
                s = s.left(prec);
            break;
        case 'p': s = QString::number(static_cast<qulonglong>(v.AsInt64()), 16).toUpper().rightJustified(8, QLatin1Char('0')); break;
        default: incompatible();
        }
        // The width is a minimum, so longer text is kept whole.
        if (s.size() < width)
            s = left ? s.leftJustified(width) : s.rightJustified(width);
        out += s;
    }
    return out;
}

// Accepts decimal, $ and 0x hexadecimal text around which blanks may stand. The result is held in
// 64 bits but must fit a signed 32-bit range, so $FFFFFFFF, which is 4294967295, is refused. v may
// be changed even when the answer is false.
bool tryStrToInt(const QString &text, Int64 &v) {
    QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok);
    return ok && v >= INT32_MIN && v <= INT32_MAX;
}

bool tryStrToFloat(const QString &text, double &v) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    t.replace(fsDecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    v = t.toDouble(&ok);
    return ok;
}

// Reads day.month or day.month.year. Without a year the current one is taken, so the same text can
// give another date next year. v is written on success only.
bool tryStrToDate(const QString &text, double &v) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    bool a = false, b = false, c = true;
    const int d = parts[0].toInt(&a), m = parts[1].toInt(&b);
    int y = parts.size() == 3 ? parts[2].toInt(&c) : QDate::currentDate().year();
    if (!a || !b || !c)
        return false;
    // Years of one or two characters are placed around 50: 49 becomes 2049 and 50 becomes 1950.
    // The length of the text decides, so a year written 0049 is left as it is.
    if (parts.size() == 3 && parts[2].trimmed().size() <= 2)
        y += y < 50 ? 2000 : 1900;
    // The parts were numbers but may still name no day, such as 31.02; QDate decides that, leap
    // years included.
    const QDate q(y, m, d);
    if (!q.isValid())
        return false;
    v = static_cast<double>(baseDate().daysTo(q));
    return true;
}

// Reads hours:minutes with optional seconds. The ranges are tested here so that bad text gives
// false, as encodeTime would raise an exception.
bool tryStrToTime(const QString &text, double &v) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    bool a = false, b = false, c = true;
    const int h = parts[0].toInt(&a), n = parts[1].toInt(&b);
    const int s = parts.size() == 3 ? parts[2].toInt(&c) : 0;
    if (!a || !b || !c || h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59)
        return false;
    v = encodeTime(h, n, s, 0);
    return true;
}

bool tryStrToDateTime(const QString &text, double &v) {
    const QString t = text.trimmed();
    const int sp = t.indexOf(QLatin1Char(' '));
    // A single word is tried as a date, then as a time. The two cannot be confused, since one
    // needs points and the other colons.
    if (sp < 0)
        return tryStrToDate(t, v) || tryStrToTime(t, v);
    double d = 0, tm = 0;
    // With a space both halves have to be valid; the text is split at the first one.
    if (!tryStrToDate(t.left(sp), d) || !tryStrToTime(t.mid(sp + 1), tm))
        return false;
    v = d + (d < 0 ? -tm : tm);
    return true;
}

// The text conversions share one shape: the parser decides, the strict form raises EConvertError naming the text
// and what it is not, the "Valid" form tells whether the parser accepts it.
template <class T, bool (*Try)(const QString &, T &)> TfsValue convertOrRaise(const TfsValue &text, const char *what) {
    T v{};
    if (!Try(text.AsString(), v))
        throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text.AsString(), QLatin1String(what)));
    return TfsValue(v);
}
template <class T, bool (*Try)(const QString &, T &)> TfsValue isValid(const TfsValue &text) {
    T v{};
    return TfsValue(Try(text.AsString(), v));
}

// Follows a reference to the value it stands for, one level deep, and returns any other value as
// it is, array or not. Functions that look at the type of an argument call it first, or they would
// see Ref.
TfsValue arrayOf(const TfsValue &v) {
    const TfsValue *p = &v;
    if (p->Type() == TfsVarType::Ref)
        p = p->RefTarget();
    return *p;
}


// One standard function: its declaration in script syntax, which supplies the name and parameters
// at registration, and the routine behind it.
struct StdFunc {
    const char *Decl;
    Fn F;
};

// Short names for the arguments by position, defined for the table and removed after it.
#define P0 p[0]
#define P1 p[1]
#define P2 p[2]

// Routines find their arguments by position, so the order in a declaration and the indexes used
// below it must change together. A var parameter is returned by assigning to its entry in p, and a
// procedure returns an empty value.
const StdFunc kStdFuncs[] = {
    {"function IntToStr(i: Int64): String", [](TfsParams &p) { return TfsValue(QString::number(P0.AsInt64())); }},
    {"function IntToHex(Value: Int64; Digits: Integer): String",
     [](TfsParams &p) {
         // Digits is a minimum held between 0 and 32: 255 with 4 gives 00FF, and a longer number
         // is not cut. Negative values appear as 64-bit two's complement.
         return TfsValue(QString::number(static_cast<qulonglong>(P0.AsInt64()), 16).toUpper().rightJustified(
             std::clamp(P1.AsInteger(), 0, 32), QLatin1Char('0')));
     }},
    {"function FloatToStr(e: Extended): String", [](TfsParams &p) { return TfsValue(TfsValue(P0.AsFloat()).AsString()); }},
    {"function DateToStr(e: TDateTime): String",
     [](TfsParams &p) { return TfsValue(formatDateTime(QStringLiteral("dd.mm.yyyy"), P0.AsFloat())); }},
    {"function TimeToStr(e: TDateTime): String",
     [](TfsParams &p) { return TfsValue(formatDateTime(QStringLiteral("h:nn:ss"), P0.AsFloat())); }},
    {"function DateTimeToStr(e: TDateTime): String",
     [](TfsParams &p) { return TfsValue(formatDateTime(QStringLiteral("c"), P0.AsFloat())); }},
    {"function VarToStr(v: Variant): String",
     [](TfsParams &p) { return TfsValue(P0.IsNull() ? QString() : P0.AsString()); }},
    {"function StrToInt(s: String): Integer",
     [](TfsParams &p) { return convertOrRaise<Int64, tryStrToInt>(P0, "integer value"); }},
    {"function StrToIntDef(s: String; Default: Integer): Integer",
     [](TfsParams &p) {
         // The default is returned as it was given, without the 32-bit limit the parsed text is
         // held to.
         Int64 v = 0;
         return tryStrToInt(P0.AsString(), v) ? TfsValue(v) : TfsValue(P1.AsInt64());
     }},
    {"function StrToFloat(s: String): Extended",
     [](TfsParams &p) { return convertOrRaise<double, tryStrToFloat>(P0, "floating point value"); }},
    {"function StrToDate(s: String): TDateTime",
     [](TfsParams &p) { return convertOrRaise<double, tryStrToDate>(P0, "date"); }},
    {"function StrToTime(s: String): TDateTime",
     [](TfsParams &p) { return convertOrRaise<double, tryStrToTime>(P0, "time"); }},
    {"function StrToDateTime(s: String): TDateTime",
     [](TfsParams &p) { return convertOrRaise<double, tryStrToDateTime>(P0, "date and time"); }},
    {"function Format(Fmt: String; Args: array): String",
     [](TfsParams &p) {
         // The values come from an array when the second argument is one; otherwise the arguments
         // after the format string are used directly.
         TfsValue a = p.Count() > 1 ? arrayOf(P1) : TfsValue();
         if (TfsArrayData *d = a.ArrayData()) {
             // ap points into the array's own storage, so a has to stay alive until the text is
             // built.
             TfsParams ap(d->Items().data(), static_cast<int>(d->Items().size()));
             return TfsValue(formatText(P0.AsString(), ap, 0));
         }
         return TfsValue(formatText(P0.AsString(), p, 1));
     }},
    {"function FormatFloat(Fmt: String; Value: Extended): String",
     [](TfsParams &p) { return TfsValue(formatFloat(P0.AsString(), P1.AsFloat())); }},
    {"function FormatDateTime(Fmt: String; DateTime: TDateTime): String",
     [](TfsParams &p) { return TfsValue(formatDateTime(P0.AsString(), P1.AsFloat())); }},
    {"function EncodeDate(Year, Month, Day: Word): TDateTime",
     [](TfsParams &p) { return TfsValue(encodeDate(P0.AsInteger(), P1.AsInteger(), P2.AsInteger())); }},
    {"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)",
     [](TfsParams &p) {
         // The time of day is dropped by rounding down, so the three parts are those of the day
         // containing the moment.
         const QDate d = toDate(P0.AsFloat());
         P1 = TfsValue(d.year());
         P2 = TfsValue(d.month());
         p[3] = TfsValue(d.day());
         return TfsValue();
     }},
    {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime",
     [](TfsParams &p) { return TfsValue(encodeTime(P0.AsInteger(), P1.AsInteger(), P2.AsInteger(), p[3].AsInteger())); }},
    {"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)",
     [](TfsParams &p) {
         int h, n, s, ms;
         decodeTime(P0.AsFloat(), h, n, s, ms);
         P1 = TfsValue(h);
         P2 = TfsValue(n);
         p[3] = TfsValue(s);
         p[4] = TfsValue(ms);
         return TfsValue();
     }},
    {"function Date: TDateTime",
     [](TfsParams &) { return TfsValue(static_cast<double>(baseDate().daysTo(QDate::currentDate()))); }},
    {"function Time: TDateTime",
     [](TfsParams &) {
         const QTime t = QTime::currentTime();
         return TfsValue(encodeTime(t.hour(), t.minute(), t.second(), t.msec()));
     }},
    {"function Now: TDateTime",
     [](TfsParams &) {
         // Date and time come from one reading of the clock; two readings could fall on either
         // side of midnight and be a day apart.
         const QDateTime n = QDateTime::currentDateTime();
         const QTime t = n.time();
         return TfsValue(static_cast<double>(baseDate().daysTo(n.date())) +
                         encodeTime(t.hour(), t.minute(), t.second(), t.msec()));
     }},
    {"function DayOfWeek(aDate: TDateTime): Integer",
     [](TfsParams &p) { return TfsValue(toDate(P0.AsFloat()).dayOfWeek() % 7 + 1); }},
    {"function IsLeapYear(Year: Word): Boolean", [](TfsParams &p) { return TfsValue(QDate::isLeapYear(P0.AsInteger())); }},
    {"function DaysInMonth(nYear, nMonth: Integer): Integer",
     [](TfsParams &p) {
         // The first of the month exists whenever the year and month do, so an impossible month
         // such as 13 gives 0 instead of an error.
         const QDate d(P0.AsInteger(), P1.AsInteger(), 1);
         return TfsValue(d.isValid() ? d.daysInMonth() : 0);
     }},
    {"function Length(s: Variant): Integer",
     [](TfsParams &p) {
         // An array gives its number of elements, and anything else the length of its text, so the
         // number 123 has length 3.
         const TfsValue v = arrayOf(P0);
         if (TfsArrayData *d = v.ArrayData())
             return TfsValue(static_cast<Int64>(d->Size()));
         return TfsValue(static_cast<Int64>(v.AsString().size()));
     }},
    {"procedure SetLength(var S: Variant; L: Integer)",
     [](TfsParams &p) {
         // Checked before resizing, so that a negative or huge length raises a range error and
         // does not become an enormous allocation.
         const Int64 n = P1.AsInt64();
         if (n < 0 || n > 10000000)
             throw ERangeError(QStringLiteral("Range check error"));
         if (TfsArrayData *d = P0.ArrayData()) {
             TfsValue proto = d->Items().empty() ? TfsValue() : fsDefaultValue(TfsTypeRef());
             d->Items().resize(static_cast<size_t>(n));
         } else {
             // A longer string is filled with spaces, a shorter one is cut at the end.
             QString s = P0.AsString();
             s.resize(static_cast<qsizetype>(n), QLatin1Char(' '));
             P0 = TfsValue(s);
         }
         return TfsValue();
     }},
    {"function Copy(s: String; From, Count: Integer): String",
     [](TfsParams &p) {
         const QString s = P0.AsString();
         Int64 from = P1.AsInt64(), count = P2.AsInt64();
         // A start before the text is moved to 1 and the count is kept as it is, so Copy('hello',
         // 0, 2) gives he.
         if (from < 1)
             from = 1;
         if (from > s.size() || count <= 0)
             return TfsValue(QString());
         // Script positions start at 1 and QString's at 0. The count is cut to the string's length
         // before the cast, so a huge "to the end" count cannot be damaged by a narrower
         // qsizetype.
         return TfsValue(s.mid(static_cast<qsizetype>(from - 1), static_cast<qsizetype>(std::min<Int64>(count, s.size()))));
     }},
    {"function Pos(substr, s: String): Integer",
     [](TfsParams &p) {
         const QString sub = P0.AsString();
         // indexOf gives -1 for no match, so adding 1 yields both the 1-based position and 0 for
         // not found. An empty search text is answered with 0 here, since indexOf would find it at
         // the start.
         return TfsValue(sub.isEmpty() ? 0 : P1.AsString().indexOf(sub) + 1);
     }},
    {"procedure Delete(var s: String; From, Count: Integer)",
     [](TfsParams &p) {
         QString s = P0.AsString();
         const Int64 from = P1.AsInt64(), count = P2.AsInt64();
         // A start outside the text or a count below 1 changes nothing; a count past the end
         // removes the rest.
         if (from >= 1 && from <= s.size() && count > 0)
             s.remove(static_cast<qsizetype>(from - 1), static_cast<qsizetype>(std::min<Int64>(count, s.size())));
         P0 = TfsValue(s);
         return TfsValue();
     }},
    {"procedure Insert(s: String; var s2: String; Index: Integer)",
     [](TfsParams &p) {
         QString s = P1.AsString();
         Int64 at = P2.AsInt64();
         // The position is brought into range instead of refused: below 1 inserts in front, and
         // anything past the end appends at length + 1.
         at = std::clamp<Int64>(at, 1, s.size() + 1);
         s.insert(static_cast<qsizetype>(at - 1), P0.AsString());
         P1 = TfsValue(s);
         return TfsValue();
     }},
    {"function UpperCase(s: String): String",
     [](TfsParams &p) {
         QString s = P0.AsString();
         // Changes ASCII letters alone, so Cyrillic text stays as it was; AnsiUpperCase is the one
         // that converts those letters too.
         for (QChar &c : s)
             if (c.unicode() < 128)
                 c = c.toUpper();
         return TfsValue(s);
     }},
    {"function LowerCase(s: String): String",
     [](TfsParams &p) {
         QString s = P0.AsString();
         // The same ASCII limit as in UpperCase.
         for (QChar &c : s)
             if (c.unicode() < 128)
                 c = c.toLower();
         return TfsValue(s);
     }},
    {"function AnsiUpperCase(s: String): String", [](TfsParams &p) { return TfsValue(P0.AsString().toUpper()); }},
    {"function AnsiLowerCase(s: String): String", [](TfsParams &p) { return TfsValue(P0.AsString().toLower()); }},
    {"function Trim(s: String): String",
     [](TfsParams &p) {
         const QString s = P0.AsString();
         qsizetype a = 0, b = s.size();
         // Everything up to code 32 counts as blank, so tabs, line ends and other control
         // characters go too, while a no-break space stays.
         while (a < b && s[a].unicode() <= 32)
             ++a;
         // Stops at a, so a string of blanks alone ends as an empty one instead of running past
         // its start.
         while (b > a && s[b - 1].unicode() <= 32)
             --b;
         return TfsValue(s.mid(a, b - a));
     }},
    {"function TrimLeft(s: String): String",
     [](TfsParams &p) {
         const QString s = P0.AsString();
         qsizetype a = 0;
         while (a < s.size() && s[a].unicode() <= 32)
             ++a;
         return TfsValue(s.mid(a));
     }},
    {"function TrimRight(s: String): String",
     [](TfsParams &p) {
         const QString s = P0.AsString();
         qsizetype b = s.size();
         while (b > 0 && s[b - 1].unicode() <= 32)
             --b;
         return TfsValue(s.left(b));
     }},
    {"function CompareText(s1, s2: String): Integer",
     [](TfsParams &p) {
         return TfsValue(QString::compare(P0.AsString(), P1.AsString(), Qt::CaseInsensitive));
     }},
    {"function StringReplace(S, OldPattern, NewPattern: String; Flags: Integer): String",
     [](TfsParams &p) {
         QString s = P0.AsString();
         const QString oldP = P1.AsString(), newP = P2.AsString();
         // The flags are optional bits: 1 replaces every match and 2 ignores case, the values
         // registered as rfReplaceAll and rfIgnoreCase.
         const Int64 flags = p.Count() > 3 ? p[3].AsInt64() : 0;
         // An empty pattern would match between all characters, so the text is returned unchanged.
         if (oldP.isEmpty())
             return TfsValue(s);
         const Qt::CaseSensitivity cs = (flags & 2) ? Qt::CaseInsensitive : Qt::CaseSensitive;
         if (flags & 1)
             return TfsValue(s.replace(oldP, newP, cs));
         // Without the replace-all bit the first match alone is replaced, and no match leaves the
         // text as it is.
         const qsizetype at = s.indexOf(oldP, 0, cs);
         if (at >= 0)
             s.replace(at, oldP.size(), newP);
         return TfsValue(s);
     }},
    {"function QuotedStr(s: String): String",
     [](TfsParams &p) {
         QString s = P0.AsString();
         // Inner quotes are doubled before the outer ones are added, so it's becomes 'it''s'. In
         // the other order the outer pair would be doubled too.
         s.replace(QLatin1String("'"), QLatin1String("''"));
         return TfsValue(QLatin1Char('\'') + s + QLatin1Char('\''));
     }},
    {"function Chr(i: Integer): Char", [](TfsParams &p) { return TfsValue(QString(fsCodeChar(P0.AsInteger()))); }},
    {"function Ord(ch: Variant): Integer",
     [](TfsParams &p) {
         const TfsValue v = arrayOf(P0);
         // A string gives the code of its first character, or 0 when empty; other values give
         // their ordinal as an integer.
         if (v.IsString())
             return TfsValue(Int64(v.StrData().isEmpty() ? 0 : fsCharCode(v.StrData()[0])));
         return TfsValue(v.AsInt64());
     }},
    {"function Round(e: Extended): Int64",
     [](TfsParams &p) {
         const double d = P0.AsFloat();
         // Int64 ends a little above 9.22e18, and casting a float beyond it is undefined in C++.
         // The limit just below refuses such values along with infinities and NaN.
         if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
             throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
         // Follows the current rounding mode, by default to the nearest even number on a tie: 2.5
         // gives 2 and 3.5 gives 4.
         return TfsValue(static_cast<Int64>(std::nearbyint(d)));
     }},
    {"function Trunc(e: Extended): Int64",
     [](TfsParams &p) {
         const double d = P0.AsFloat();
         if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
             throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
         // Cuts toward zero, so -2.7 gives -2, where rounding down would give -3. The same range
         // test as in Round protects the cast.
         return TfsValue(static_cast<Int64>(std::trunc(d)));
     }},
    {"function Int(e: Extended): Extended", [](TfsParams &p) { return TfsValue(std::trunc(P0.AsFloat())); }},
    {"function Frac(X: Extended): Extended",
     [](TfsParams &p) {
         const double d = P0.AsFloat();
         // Keeps the sign of the argument, so -1.5 gives -0.5 and Int plus Frac gives the number
         // back.
         return TfsValue(d - std::trunc(d));
     }},
    {"function Abs(e: Variant): Variant",
     [](TfsParams &p) {
         // The magnitude of the lowest Int64 has no Int64: it comes back as a float rather than wrapping negative.
         if (P0.Type() == TfsVarType::Int && P0.IntData() != std::numeric_limits<Int64>::min())
             return TfsValue(P0.IntData() < 0 ? -P0.IntData() : P0.IntData());
         return TfsValue(std::fabs(P0.AsFloat()));
     }},
    {"function Sqrt(e: Extended): Extended",
     [](TfsParams &p) {
         const double d = P0.AsFloat();
         if (d < 0)
             throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
         return TfsValue(std::sqrt(d));
     }},
    {"function Sin(e: Extended): Extended", [](TfsParams &p) { return TfsValue(std::sin(P0.AsFloat())); }},
    {"function Cos(e: Extended): Extended", [](TfsParams &p) { return TfsValue(std::cos(P0.AsFloat())); }},
    {"function ArcTan(X: Extended): Extended", [](TfsParams &p) { return TfsValue(std::atan(P0.AsFloat())); }},
    {"function Exp(X: Extended): Extended", [](TfsParams &p) { return TfsValue(std::exp(P0.AsFloat())); }},
    {"function Ln(X: Extended): Extended",
     [](TfsParams &p) {
         const double d = P0.AsFloat();
         // Zero is refused as well as negative numbers, since its logarithm is infinite.
         if (d <= 0)
             throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
         return TfsValue(std::log(d));
     }},
    {"function Pi: Extended", [](TfsParams &) { return TfsValue(M_PI); }},
    {"function Random(Range: Integer = 0): Variant",
     [](TfsParams &p) {
         const Int64 r = p.Count() > 0 ? P0.AsInt64() : 0;
         // Without a positive range the result is a float from 0 up to but not including 1; with
         // one it is an integer from 0 to Range - 1.
         if (r <= 0)
             return TfsValue(QRandomGenerator::global()->generateDouble());
         return TfsValue(static_cast<Int64>(QRandomGenerator::global()->bounded(static_cast<quint64>(r))));
     }},
    {"procedure Randomize", [](TfsParams &) { return TfsValue(); }},
    {"function High(X: Variant): Integer",
     [](TfsParams &p) {
         // The highest valid index, counted from the array's own lower bound: three elements from
         // 1 give 3, and an empty array from 0 gives -1. Strings are indexed from 1, so their
         // length is the answer; other values get the 32-bit maximum.
         const TfsValue v = arrayOf(P0);
         if (TfsArrayData *d = v.ArrayData())
             return TfsValue(d->Low + static_cast<Int64>(d->Size()) - 1);
         if (v.IsString())
             return TfsValue(static_cast<Int64>(v.StrData().size()));
         return TfsValue(Int64(INT32_MAX));
     }},
    {"function Low(X: Variant): Integer",
     [](TfsParams &p) {
         const TfsValue v = arrayOf(P0);
         if (TfsArrayData *d = v.ArrayData())
             return TfsValue(d->Low);
         if (v.IsString())
             return TfsValue(Int64(1));
         return TfsValue(Int64(INT32_MIN));
     }},
    {"function Assigned(Obj: Variant): Boolean",
     [](TfsParams &p) {
         const TfsValue v = arrayOf(P0);
         // Empty and Null count as unassigned, as do a nil object and the integer 0. Any other
         // value counts as assigned, an empty string included.
         return TfsValue(!(v.IsEmpty() || v.IsNull()) && (v.Type() != TfsVarType::Object || v.PtrData() != nullptr) &&
                         !(v.Type() == TfsVarType::Int && v.IntData() == 0));
     }},
    {"function VarArrayCreate(Bounds: array; Typ: Integer): Variant",
     [](TfsParams &p) {
         const TfsValue b = arrayOf(P0);
         TfsArrayData *bd = b.ArrayData();
         // Bounds come in pairs of low and high, so at least one pair and an even number of
         // entries are needed.
         if (!bd || bd->Items().size() < 2 || bd->Items().size() % 2)
             throw EVariantError(QStringLiteral("Invalid variant array bounds"));
         // Several bound pairs make nested arrays.
         double total = 1;
         // Multiplies the sizes of the dimensions before anything is built; a double is used so
         // that several large ones cannot overflow the product. Bounds 0, 1, 0, 2 give 2 * 3 = 6
         // elements.
         for (size_t k = 0; k + 1 < bd->Items().size(); k += 2)
             total *= std::max<double>(0, static_cast<double>(bd->Items()[k + 1].AsInt64() - bd->Items()[k].AsInt64() + 1));
         if (total > 10000000)
             throw EVariantError(QStringLiteral("Invalid variant array bounds"));
         // Builds the array for the pair at k and calls itself for the next pair, so 0, 1, 0, 2
         // becomes two arrays of three. It is a std::function because a lambda cannot call itself
         // by its own name.
         std::function<TfsValue(size_t)> make = [&](size_t k) -> TfsValue {
             auto d = std::make_shared<TfsArrayData>();
             const Int64 lo = bd->Items()[k].AsInt64(), hi = bd->Items()[k + 1].AsInt64();
             // A high bound one below the low one is an allowed empty dimension. The size is
             // tested again for each dimension because an empty one makes the total 0 and would
             // hide a huge one beside it.
             if (hi < lo - 1 || hi - lo > 10000000)
                 throw EVariantError(QStringLiteral("Invalid variant array bounds"));
             d->Low = lo;
             // The last pair holds empty values; earlier pairs hold a newly made array in each
             // place, so rows do not share storage.
             for (Int64 i = lo; i <= hi; ++i)
                 d->Items().push_back(k + 2 < bd->Items().size() ? make(k + 2) : TfsValue());
             return TfsValue::Array(std::move(d));
         };
         return make(0);
     }},
    {"function VarArrayHighBound(var Arr: Variant; Dim: Integer): Integer",
     [](TfsParams &p) {
         TfsValue v = arrayOf(P0);
         // Dimension 1 is the outer array, and each further one is reached through the first
         // element. The element is copied before v is overwritten, as v may be what keeps its
         // array alive.
         for (Int64 k = 1; k < P1.AsInt64() && v.ArrayData() && !v.ArrayData()->Items().empty(); ++k)
             v = TfsValue(v.ArrayData()->Items()[0]);
         TfsArrayData *d = v.ArrayData();
         if (!d)
             throw EVariantError(QStringLiteral("Variant is not an array"));
         return TfsValue(d->Low + static_cast<Int64>(d->Size()) - 1);
     }},
    {"function VarArrayLowBound(var Arr: Variant; Dim: Integer): Integer",
     [](TfsParams &p) {
         TfsValue v = arrayOf(P0);
         // The same descent as in VarArrayHighBound, so both report on the same nested array for a
         // given Dim.
         for (Int64 k = 1; k < P1.AsInt64() && v.ArrayData() && !v.ArrayData()->Items().empty(); ++k)
             v = TfsValue(v.ArrayData()->Items()[0]);
         TfsArrayData *d = v.ArrayData();
         if (!d)
             throw EVariantError(QStringLiteral("Variant is not an array"));
         return TfsValue(d->Low);
     }},
    {"function VarIsNull(V: Variant): Boolean", [](TfsParams &p) { return TfsValue(arrayOf(P0).IsNull()); }},
    {"function VarType(V: Variant): Integer",
     [](TfsParams &p) {
         // The class library's variant type codes.
         switch (arrayOf(P0).Type()) {
         case TfsVarType::Empty: return TfsValue(0);
         case TfsVarType::Null: return TfsValue(1);
         // An integer that survives the cast to int and back gives 3, the value of varInteger; a
         // larger one, such as 3000000000, gives 20.
         case TfsVarType::Int: return TfsValue(arrayOf(P0).IntData() == static_cast<Int64>(static_cast<int>(arrayOf(P0).IntData())) ? 3 : 20);
         case TfsVarType::Float: return TfsValue(5);
         case TfsVarType::Bool: return TfsValue(11);
         case TfsVarType::String: return TfsValue(0x100);
         case TfsVarType::Object: return TfsValue(9);
         case TfsVarType::Array: return TfsValue(0x200C);
         default: return TfsValue(12);
         }
     }},
    {"function ValidInt(cInt: String): Boolean", [](TfsParams &p) { return isValid<Int64, tryStrToInt>(P0); }},
    {"function ValidFloat(cFlt: String): Boolean", [](TfsParams &p) { return isValid<double, tryStrToFloat>(P0); }},
    {"function ValidDate(cDate: String): Boolean", [](TfsParams &p) { return isValid<double, tryStrToDate>(P0); }},
    {"function VarArrayOf(Values: array): Variant",
     [](TfsParams &p) {
         TfsValue a = arrayOf(P0);
         // A single array argument is already the wanted result; otherwise the separate arguments
         // are gathered into a new one.
         if (a.ArrayData())
             return a;
         auto d = std::make_shared<TfsArrayData>();
         for (int i = 0; i < p.Count(); ++i)
             d->Items().push_back(p[i]);
         return TfsValue::Array(std::move(d));
     }},
    {"function ExceptionMessage: String",
     [](TfsParams &) {
         // Outside an except block there is no current exception, and the text is empty.
         const Exception *e = fsCurrentException();
         return TfsValue(e ? e->Message() : QString());
     }},
    {"function ExceptionClassName: String",
     [](TfsParams &) {
         const Exception *e = fsCurrentException();
         return TfsValue(e ? e->ClassName() : QString());
     }},
    {"function Null: Variant", [](TfsParams &) { return TfsValue::Null(); }},
};

#undef P0
#undef P1
#undef P2

} // namespace

// Registers each function of the table, then the named constants the functions work with.
void fsRegisterStdFunctions(TfsScript *g) {
    for (const StdFunc &f : kStdFuncs) {
        Fn fn = f.F;
        const QString decl = QString::fromUtf8(f.Decl);
        // Freshness has to be found out before AddMethod, which itself puts the name into the
        // unit; asked afterwards it would be false for every function. The direct routine must not
        // be attached to an item someone else registered under that name.
        TfsDeclaration d;
        // The first registration of a name stands; only a fresh item gets the direct routine.
        const bool fresh = fsParseDeclaration(decl, d) && !g->FindLocalItem(d.Name.toUpper());
        // The wrapper takes the routine by value in fn and drops the instance, class and name,
        // which a global function does not need.
        g->AddMethod(decl, [fn](void *, TfsClassId, const QString &, TfsParams &p) { return fn(p); });
        if (fresh)
            if (TfsItem *item = g->FindLocalItem(d.Name.toUpper()))
                item->Direct = fn;
    }
    // These two are the bits StringReplace tests, so they can be added together: 3 replaces every
    // match and ignores case.
    g->AddConst(QStringLiteral("rfReplaceAll"), QStringLiteral("Integer"), TfsValue(1));
    g->AddConst(QStringLiteral("rfIgnoreCase"), QStringLiteral("Integer"), TfsValue(2));
    // The var constants are meant to be compared with the result of VarType, so the two lists have
    // to agree. Dates are plain floats in a script value, and VarType answers 5 for them.
    g->AddConst(QStringLiteral("varEmpty"), QStringLiteral("Integer"), TfsValue(0));
    g->AddConst(QStringLiteral("varNull"), QStringLiteral("Integer"), TfsValue(1));
    g->AddConst(QStringLiteral("varInteger"), QStringLiteral("Integer"), TfsValue(3));
    g->AddConst(QStringLiteral("varDouble"), QStringLiteral("Integer"), TfsValue(5));
    g->AddConst(QStringLiteral("varDate"), QStringLiteral("Integer"), TfsValue(7));
    g->AddConst(QStringLiteral("varBoolean"), QStringLiteral("Integer"), TfsValue(11));
    g->AddConst(QStringLiteral("varVariant"), QStringLiteral("Integer"), TfsValue(12));
    g->AddConst(QStringLiteral("varString"), QStringLiteral("Integer"), TfsValue(0x100));
    g->AddConst(QStringLiteral("Unassigned"), QStringLiteral("Variant"), TfsValue());
}

// ---- exceptions ----

namespace {

using ExFactory = std::unique_ptr<Exception> (*)(const QString &);

// Gives the constructors of different classes one signature, so their addresses fit in a table.
// The result is held as the base class, which is what the handlers below cast back to.
template <class E> std::unique_ptr<Exception> makeEx(const QString &m) { return std::make_unique<E>(m); }

struct ExClass {
    const char *Name;
    const char *Ancestor;
    ExFactory Make;
};

// A parent stands before the classes that name it, so registration in table order reaches it
// first. Keep that order when adding a class.
const ExClass kExceptions[] = {
    {"Exception", "TObject", &makeEx<Exception>},
    {"EAbort", "Exception", &makeEx<EAbort>},
    {"EConvertError", "Exception", &makeEx<EConvertError>},
    {"EListError", "Exception", &makeEx<EListError>},
    {"EStringListError", "Exception", &makeEx<EStringListError>},
    {"EComponentError", "Exception", &makeEx<EComponentError>},
    {"EPropertyError", "Exception", &makeEx<EPropertyError>},
    {"EInvalidOperation", "Exception", &makeEx<EInvalidOperation>},
    {"EInvalidCast", "Exception", &makeEx<EInvalidCast>},
    {"EInvalidPointer", "Exception", &makeEx<EInvalidPointer>},
    {"EStreamError", "Exception", &makeEx<EStreamError>},
    {"EFOpenError", "EStreamError", &makeEx<EFOpenError>},
    {"EFCreateError", "EStreamError", &makeEx<EFCreateError>},
    {"EInOutError", "Exception", &makeEx<EInOutError>},
    {"EExternal", "Exception", &makeEx<EExternal>},
    {"EAccessViolation", "EExternal", &makeEx<EAccessViolation>},
    {"EStackOverflow", "EExternal", &makeEx<EStackOverflow>},
    {"EIntError", "EExternal", &makeEx<EIntError>},
    {"EDivByZero", "EIntError", &makeEx<EDivByZero>},
    {"ERangeError", "EIntError", &makeEx<ERangeError>},
    {"EIntOverflow", "EIntError", &makeEx<EIntOverflow>},
    {"EMathError", "EExternal", &makeEx<EMathError>},
    {"EInvalidOp", "EMathError", &makeEx<EInvalidOp>},
    {"EZeroDivide", "EMathError", &makeEx<EZeroDivide>},
    {"EOverflow", "EMathError", &makeEx<EOverflow>},
    {"EUnderflow", "EMathError", &makeEx<EUnderflow>},
    {"EVariantError", "Exception", &makeEx<EVariantError>},
    {"EOutOfMemory", "Exception", &makeEx<EOutOfMemory>},
    {"EOSError", "Exception", &makeEx<EOSError>},
    {"EFilerError", "Exception", &makeEx<EFilerError>},
    {"EReadError", "EFilerError", &makeEx<EReadError>},
    {"EWriteError", "EFilerError", &makeEx<EWriteError>},
    {"EParserError", "Exception", &makeEx<EParserError>},
};

} // namespace

// Expects the class name in upper case. A name that is not in the table still gives an exception
// with the message, of the plain Exception class.
std::unique_ptr<Exception> fsMakeException(const QString &UpperClass, const QString &Message) {
    for (const ExClass &e : kExceptions)
        if (QString::fromLatin1(e.Name).toUpper() == UpperClass)
            return e.Make(Message);
    return std::make_unique<Exception>(Message);
}

TfsClassVariable *fsAddExceptionClass(TfsScript *g, const char *Name, const char *Ancestor,
                                      std::unique_ptr<Exception> (*make)(const QString &)) {
    // The factory is the class's identity: one per exception class.
    TfsClassVariable *k = g->AddClass(reinterpret_cast<const void *>(make), QString::fromLatin1(Name),
                                      QString::fromLatin1(Ancestor));
    // A refused class gets no constructors, so an earlier registration under that name is not
    // changed.
    if (!k)
        return nullptr;
    k->IsExceptionClass = true;
    {
        // The factory is captured by value, so each class's constructor makes its own C++ type.
        // release() hands the object over as a bare pointer: from here on the script value does
        // not delete it by itself, and Free below is one way it ends.
        auto create = [make](void *, TfsClassId, const QString &, TfsParams &p) {
            return TfsValue::Object(make(p.Count() > 0 ? p[0].AsString() : QString()).release());
        };
        k->AddConstructor(QStringLiteral("constructor Create(const Msg: String)"), create);
        k->AddConstructor(QStringLiteral("constructor CreateFmt(const Msg: String; const Args: array of const)"),
                          [make](void *, TfsClassId, const QString &, TfsParams &p) {
                              // Without a second argument, or when that is no array, the message
                              // is used as written and its percent signs are not interpreted.
                              QString msg = p.Count() > 0 ? p[0].AsString() : QString();
                              if (p.Count() > 1) {
                                  // The values are formatted by the same routine as the script's
                                  // Format, so a bad specifier raises EConvertError here and no
                                  // object is made.
                                  TfsValue a = arrayOf(p[1]);
                                  if (TfsArrayData *d = a.ArrayData()) {
                                      TfsParams ap(d->Items().data(), static_cast<int>(d->Items().size()));
                                      msg = formatText(msg, ap, 0);
                                  }
                              }
                              return TfsValue::Object(make(msg).release());
                          });
    }
    return k;
}

void fsRegisterExceptionClasses(TfsScript *g) {
    for (const ExClass &e : kExceptions) {
        TfsClassVariable *k = fsAddExceptionClass(g, e.Name, e.Ancestor, e.Make);
        // A name that could not be registered is passed over, and the classes after it are still
        // tried.
        if (!k)
            continue;
        // The members are added to Exception alone, from which the other classes of the table
        // descend. Their handlers cast the instance to Exception *, the type it was stored from,
        // so the cast back is exact.
        if (QLatin1String(e.Name) == QLatin1String("Exception")) {
            // Exceptions are not objects of the class library: TObject's members must not reach them.
            k->AddMethod(QStringLiteral("function ClassName: string"), [](void *inst, TfsClassId, const QString &, TfsParams &) {
                return TfsValue(static_cast<Exception *>(inst)->ClassName());
            });
            k->AddMethod(QStringLiteral("procedure Free"), [](void *inst, TfsClassId, const QString &, TfsParams &) {
                // Deletes through the base class what the constructors released. The script must
                // not use the object afterwards, since exceptions are not among the watched
                // objects.
                delete static_cast<Exception *>(inst);
                return TfsValue();
            });
            k->AddMethod(QStringLiteral("function InheritsFrom(const AClassName: string): Boolean"),
                         [](void *inst, TfsClassId, const QString &, TfsParams &p) {
                             return TfsValue(static_cast<Exception *>(inst)->InheritsFrom(p[0].AsString()));
                         });
            k->AddProperty(
                QStringLiteral("Message"), QStringLiteral("String"),
                [](void *inst, TfsClassId, const QString &) {
                    return TfsValue(static_cast<Exception *>(inst)->Message());
                },
                [](void *inst, TfsClassId, const QString &, const TfsValue &v) {
                    static_cast<Exception *>(inst)->SetMessage(v.AsString());
                });
            k->AddProperty(
                QStringLiteral("HelpContext"), QStringLiteral("Integer"),
                [](void *inst, TfsClassId, const QString &) {
                    return TfsValue(static_cast<Exception *>(inst)->HelpContext());
                },
                [](void *inst, TfsClassId, const QString &, const TfsValue &v) {
                    static_cast<Exception *>(inst)->SetHelpContext(v.AsInteger());
                });
        }
    }
}
