// Dates and times to and from text.
#include "platform/rtl/DateUtils.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QDate>

namespace {

// Pads with zeros on the left but never cuts: a number wider than the width stays whole.
QString Pad(int v, int width) {
    return QString::number(v).rightJustified(width, u'0');
}

bool StartsWithCI(const QString &s, qsizetype at, const char *token) {
    const qsizetype n = qsizetype(std::strlen(token));
    return at + n <= s.size() && QStringView(s).mid(at, n).compare(QLatin1String(token), Qt::CaseInsensitive) == 0;
}

// Whether an am/pm token follows (outside quotes), which makes hours 12-hour.
bool HasAmPm(const QString &f, qsizetype from) {
    QChar quote;
    for (qsizetype i = from; i < f.size(); ++i) {
        const QChar c = f[i];
        // Inside quotes only the same quote character ends the literal, so an am/pm in quoted text
        // does not switch the hours.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (StartsWithCI(f, i, "am/pm") || StartsWithCI(f, i, "a/p") || StartsWithCI(f, i, "ampm")) {
            return true;
        }
    }
    return false;
}

// The value is decoded once into these fields and shared by all nested formats. mo and dow count
// from 1, hence the - 1 where they index the name arrays.
struct Parts {
    Word y, mo, d, h, mi, s, ms, dow;
};

// Walks the format once, appending to out. Tokens such as c, ddddd and t call it again with a
// format from the settings, one level deeper. Those formats could name such tokens themselves, so
// the depth limit ends a cycle: levels 0 to 2 produce text, a deeper one adds nothing.
void Append(QString &out, const QString &f, const Parts &p, TDateTime value, const TFormatSettings &fs, int depth) {
    if (depth > 2)
        return;
    bool lastWasHour = false;
    // Looked up ahead for the whole format, because the am/pm token usually stands after the hours
    // it affects. A nested format decides this for itself.
    const bool twelve = HasAmPm(f, 0);
    qsizetype i = 0;
    const qsizetype n = f.size();
    // Length of the run of the same letter from i, ignoring case. It reads the current i, so call
    // it before moving i.
    auto count = [&](QChar c) {
        qsizetype k = i;
        while (k < n && f[k].toUpper() == c.toUpper())
            ++k;
        return int(k - i);
    };
    while (i < n) {
        const QChar c = f[i];
        const char16_t u = c.toUpper().unicode();
        switch (u) {
        // Copies quoted text without its quotes; an unclosed quote runs to the end of the format.
        // Like separators and plain characters, it leaves lastWasHour alone, so minutes are still
        // recognised after it.
        case '\'':
        case '"': {
            qsizetype k = i + 1;
            while (k < n && f[k] != c)
                out += f[k++];
            i = k < n ? k + 1 : k;
            continue;
        }
        case 'Y': {
            const int k = count(c);
            out += k <= 2 ? Pad(p.y % 100, 2) : Pad(p.y, 4);
            i += k;
            lastWasHour = false;
            continue;
        }
        case 'M': {
            int k = count(c);
            // In "hh:mm" the flag survives the colon and mm gives minutes; in "dd/mm" it is unset
            // and mm gives the month. Three or more letters give a month name even after hours.
            if (lastWasHour && k <= 2) {
                out += k == 1 ? QString::number(p.mi) : Pad(p.mi, 2);
            } else if (k == 1) {
                out += QString::number(p.mo);
            } else if (k == 2) {
                out += Pad(p.mo, 2);
            } else if (k == 3) {
                out += fs.ShortMonthNames[p.mo - 1];
            } else {
                out += fs.LongMonthNames[p.mo - 1];
            }
            i += k;
            lastWasHour = false;
            continue;
        }
        case 'D': {
            const int k = count(c);
            switch (k) {
            case 1:
                out += QString::number(p.d);
                break;
            case 2:
                out += Pad(p.d, 2);
                break;
            case 3:
                out += fs.ShortDayNames[p.dow - 1];
                break;
            case 4:
                out += fs.LongDayNames[p.dow - 1];
                break;
            case 5:
                Append(out, fs.ShortDateFormat, p, value, fs, depth + 1);
                break;
            default:
                Append(out, fs.LongDateFormat, p, value, fs, depth + 1);
                break;
            }
            i += k;
            lastWasHour = false;
            continue;
        }
        case 'E': {
            const int k = count(c);
            out += k == 1 ? QString::number(p.y) : Pad(p.y % 100, 2);
            i += k;
            lastWasHour = false;
            continue;
        }
        case 'G': // era names: none in this calendar
            i += count(c);
            lastWasHour = false;
            continue;
        case 'H': {
            const int k = count(c);
            int h = p.h;
            if (twelve) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += k == 1 ? QString::number(h) : Pad(h, 2);
            i += k;
            lastWasHour = true;
            continue;
        }
        case 'N': {
            const int k = count(c);
            out += k == 1 ? QString::number(p.mi) : Pad(p.mi, 2);
            i += k;
            lastWasHour = false;
            continue;
        }
        case 'S': {
            const int k = count(c);
            out += k == 1 ? QString::number(p.s) : Pad(p.s, 2);
            i += k;
            lastWasHour = false;
            continue;
        }
        case 'Z': {
            const int k = count(c);
            // One or two letters give the plain number, three or more pad it: 7 ms is "7" with z
            // and "007" with zzz.
            out += k < 3 ? QString::number(p.ms) : Pad(p.ms, 3);
            i += k;
            lastWasHour = false;
            continue;
        }
        case 'T': {
            const int k = count(c);
            // The nested call has its own lastWasHour, so an hour at the end of the time format
            // does not turn a following m here into minutes.
            Append(out, k == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, value, fs, depth + 1);
            i += k;
            lastWasHour = false;
            continue;
        }
        case 'C': {
            Append(out, fs.ShortDateFormat, p, value, fs, depth + 1);
            if (p.h != 0 || p.mi != 0 || p.s != 0 || p.ms != 0) {
                out += u' ';
                Append(out, fs.LongTimeFormat, p, value, fs, depth + 1);
            }
            i += count(c);
            lastWasHour = false;
            continue;
        }
        case 'A': {
            const bool pm = p.h >= 12;
            // The marker is copied from the format itself, which keeps its letter case: "AM/PM"
            // gives "PM" and "am/pm" gives "pm". Only "ampm" takes its text from the settings.
            if (StartsWithCI(f, i, "am/pm")) {
                const QString t = pm ? f.mid(i + 3, 2) : f.mid(i, 2);
                out += t;
                i += 5;
            } else if (StartsWithCI(f, i, "a/p")) {
                out += pm ? f[i + 2] : f[i];
                i += 3;
            } else if (StartsWithCI(f, i, "ampm")) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        case '/':
            // A slash in the format stands for the configured separator; a literal slash has to be
            // quoted. The colon below works the same way.
            out += fs.DateSeparator;
            ++i;
            continue;
        case ':':
            out += fs.TimeSeparator;
            ++i;
            continue;
        default:
            out += c;
            ++i;
            continue;
        }
    }
}

// ---- parsing

struct Scanner {
    // Held by reference, so the string must outlive the scanner. Each reading method skips blanks
    // first and moves past its item only when it matches, which lets callers try alternatives in
    // turn.
    const QString &s;
    qsizetype pos = 0;
    void Blanks() {
        while (pos < s.size() && s[pos] == u' ')
            ++pos;
    }
    bool Number(int &value, int &digits) {
        Blanks();
        qsizetype k = pos;
        int v = 0;
        // The bound is tested before each digit, so the value stays at 9999 or less and cannot
        // overflow. "20240115" yields 2024 and leaves "0115" unread.
        while (k < s.size() && s[k] >= u'0' && s[k] <= u'9' && v < 1000) {
            v = v * 10 + (s[k].unicode() - '0');
            ++k;
        }
        if (k == pos)
            return false;
        digits = int(k - pos);
        value = v;
        pos = k;
        return true;
    }
    bool Char(QChar c) {
        Blanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool Text(const QString &t) {
        Blanks();
        // An empty text must fail, or an empty AM string in the settings would match everywhere
        // and mark every time as AM.
        if (t.isEmpty() || pos + t.size() > s.size())
            return false;
        if (QStringView(s).mid(pos, t.size()).compare(t, Qt::CaseInsensitive) != 0)
            return false;
        pos += t.size();
        return true;
    }
    bool AtEnd() {
        Blanks();
        return pos >= s.size();
    }
};

enum DateOrder { doMDY, doDMY, doYMD };

// The first of the letters D, M or Y decides the order: "yyyy-mm-dd" is year first. A format with
// none of them counts as day first.
DateOrder OrderOf(const QString &f) {
    for (QChar c : f) {
        const char16_t u = c.toUpper().unicode();
        if (u == 'D')
            return doDMY;
        if (u == 'M')
            return doMDY;
        if (u == 'Y')
            return doYMD;
    }
    return doDMY;
}

// Reads two or three numbers and stops after the date, so that a time can follow. Success says
// nothing about the rest of the text; callers check AtEnd.
bool ScanDate(Scanner &sc, TDateTime &out, const TFormatSettings &fs) {
    int n1, n2, n3, l1, l2, l3;
    if (!(sc.Number(n1, l1) && sc.Char(fs.DateSeparator) && sc.Number(n2, l2)))
        return false;
    const DateOrder order = OrderOf(fs.ShortDateFormat);
    int y, m, d, ylen = 4;
    // A second separator commits to a third number: "1/2/" fails, while "1/2" is a day and month
    // of the current year.
    if (sc.Char(fs.DateSeparator)) {
        if (!sc.Number(n3, l3))
            return false;
        switch (order) {
        case doMDY:
            y = n3, ylen = l3, m = n1, d = n2;
            break;
        case doDMY:
            y = n3, ylen = l3, m = n2, d = n1;
            break;
        default:
            y = n1, ylen = l1, m = n2, d = n3;
            break;
        }
        // The count of typed digits decides, not the value: "05" is expanded to a century, "0005"
        // stays year 5.
        if (ylen <= 2) {
            const int current = QDate::currentDate().year();
            // The window starts that many years before the current one. With current year 2024 and
            // a window of 50 it starts at 1974, so "80" becomes 1980, while "70" gives 1970, which
            // is too early, and moves to 2070.
            if (fs.TwoDigitYearCenturyWindow > 0) {
                const int century = current - fs.TwoDigitYearCenturyWindow;
                y += century / 100 * 100;
                if (y < century)
                    y += 100;
            } else {
                y += current / 100 * 100;
            }
        }
    } else {
        y = QDate::currentDate().year();
        if (order == doDMY)
            d = n1, m = n2;
        else
            m = n1, d = n2;
    }
    sc.Char(fs.DateSeparator); // a trailing separator is allowed
    // A coarse check before narrowing to Word; the length of the month is left to TryEncodeDate.
    if (y < 0 || y > 9999 || m < 0 || m > 12 || d < 0 || d > 31)
        return false;
    return TryEncodeDate(Word(y), Word(m), Word(d), out);
}

bool ScanTime(Scanner &sc, TDateTime &out, const TFormatSettings &fs) {
    // -1 means no marker, 0 AM and 12 PM. The marker may stand before or after the time, and the
    // configured strings are tried before the plain AM and PM.
    int base = -1;
    if (sc.Text(fs.TimeAMString) || sc.Text(QStringLiteral("AM")))
        base = 0;
    else if (sc.Text(fs.TimePMString) || sc.Text(QStringLiteral("PM")))
        base = 12;
    int h, mi = 0, s = 0, ms = 0, l;
    // Only the hour is required, so "7" alone reads as 7:00.
    if (!sc.Number(h, l))
        return false;
    if (sc.Char(fs.TimeSeparator)) {
        if (!sc.Number(mi, l))
            return false;
        if (sc.Char(fs.TimeSeparator)) {
            if (!sc.Number(s, l))
                return false;
            // The digits are taken as a whole number of milliseconds: 1.5 is one second and 5 ms.
            if (sc.Char(fs.DecimalSeparator) && !sc.Number(ms, l))
                return false;
        }
    }
    // Skipped when a marker came first, so a second marker stays unread and the callers' AtEnd
    // check rejects the text.
    if (base < 0) {
        if (sc.Text(fs.TimeAMString) || sc.Text(QStringLiteral("AM")))
            base = 0;
        else if (sc.Text(fs.TimePMString) || sc.Text(QStringLiteral("PM")))
            base = 12;
    }
    if (base >= 0) {
        // With a marker the hour must be 1 to 12. 12 becomes 0 before the base is added: 12 AM is
        // 0, 12 PM is 12 and 3 PM is 15.
        if (h == 0 || h > 12)
            return false;
        if (h == 12)
            h = 0;
        h += base;
    }
    return TryEncodeTime(Word(h), Word(mi), Word(s), Word(ms), out);
}

// The fraction counts away from zero on negative dates: day -1 at 06:00 is -1.25, not -0.75.
TDateTime Combine(TDateTime d, TDateTime t) {
    return d < 0 ? d - t : d + t;
}

} // namespace

QString FormatDateTime(const QString &Format, TDateTime Value, const TFormatSettings &Settings) {
    Parts p{};
    DecodeDateFully(Value, p.y, p.mo, p.d, p.dow);
    DecodeTime(Value, p.h, p.mi, p.s, p.ms);
    // This must come before Append, where month 0 would index the name arrays at -1.
    if (p.mo == 0) // out of the calendar's range
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    QString out;
    // An empty format means the general one, short date plus long time.
    Append(out, Format.isEmpty() ? QStringLiteral("c") : Format, p, Value, Settings, 0);
    return out;
}

QString FormatDateTime(const QString &Format, TDateTime Value) {
    return FormatDateTime(Format, Value, FormatSettings);
}
QString DateToStr(TDateTime Value, const TFormatSettings &S) {
    return FormatDateTime(QStringLiteral("ddddd"), Value, S);
}
QString DateToStr(TDateTime Value) {
    return DateToStr(Value, FormatSettings);
}
QString TimeToStr(TDateTime Value, const TFormatSettings &S) {
    return FormatDateTime(QStringLiteral("tt"), Value, S);
}
QString TimeToStr(TDateTime Value) {
    return TimeToStr(Value, FormatSettings);
}
QString DateTimeToStr(TDateTime Value, const TFormatSettings &S) {
    return FormatDateTime(QStringLiteral("c"), Value, S);
}
QString DateTimeToStr(TDateTime Value) {
    return DateTimeToStr(Value, FormatSettings);
}

// The whole text must be a date, trailing blanks aside. Value is written only on success.
bool TryStrToDate(const QString &S, TDateTime &Value, const TFormatSettings &fs) {
    Scanner sc{S};
    TDateTime d;
    if (!ScanDate(sc, d, fs) || !sc.AtEnd())
        return false;
    Value = d;
    return true;
}

bool TryStrToTime(const QString &S, TDateTime &Value, const TFormatSettings &fs) {
    Scanner sc{S};
    TDateTime t;
    if (!ScanTime(sc, t, fs) || !sc.AtEnd())
        return false;
    Value = t;
    return true;
}

bool TryStrToDateTime(const QString &S, TDateTime &Value, const TFormatSettings &fs) {
    Scanner sc{S};
    // t starts at 0, so a date without a time means midnight.
    TDateTime d, t = 0;
    if (ScanDate(sc, d, fs)) {
        if (sc.AtEnd() || (ScanTime(sc, t, fs) && sc.AtEnd())) {
            Value = Combine(d, t);
            return true;
        }
    }
    // Starts again from the beginning of the text, since the failed attempt may have moved the
    // scanner. A time alone gives a value on day 0.
    return TryStrToTime(S, Value, fs);
}

bool TryStrToDate(const QString &S, TDateTime &Value) {
    return TryStrToDate(S, Value, FormatSettings);
}
bool TryStrToTime(const QString &S, TDateTime &Value) {
    return TryStrToTime(S, Value, FormatSettings);
}
bool TryStrToDateTime(const QString &S, TDateTime &Value) {
    return TryStrToDateTime(S, Value, FormatSettings);
}

// v has a value only after a successful parse, so the return relies on ConvertErrorFmt throwing.
// The two functions below follow the same pattern.
TDateTime StrToDate(const QString &S, const TFormatSettings &fs) {
    TDateTime v;
    if (!TryStrToDate(S, v, fs))
        ConvertErrorFmt(QStringLiteral("'%s' is not a valid date"), S);
    return v;
}
TDateTime StrToTime(const QString &S, const TFormatSettings &fs) {
    TDateTime v;
    if (!TryStrToTime(S, v, fs))
        ConvertErrorFmt(QStringLiteral("'%s' is not a valid time"), S);
    return v;
}
TDateTime StrToDateTime(const QString &S, const TFormatSettings &fs) {
    TDateTime v;
    if (!TryStrToDateTime(S, v, fs))
        ConvertErrorFmt(QStringLiteral("'%s' is not a valid date and time"), S);
    return v;
}
TDateTime StrToDate(const QString &S) {
    return StrToDate(S, FormatSettings);
}
TDateTime StrToTime(const QString &S) {
    return StrToTime(S, FormatSettings);
}
TDateTime StrToDateTime(const QString &S) {
    return StrToDateTime(S, FormatSettings);
}
// The Def variants return Default on bad text instead of throwing, and parse with the global
// FormatSettings.
TDateTime StrToDateDef(const QString &S, TDateTime Default) {
    TDateTime v;
    return TryStrToDate(S, v) ? v : Default;
}
TDateTime StrToTimeDef(const QString &S, TDateTime Default) {
    TDateTime v;
    return TryStrToTime(S, v) ? v : Default;
}
TDateTime StrToDateTimeDef(const QString &S, TDateTime Default) {
    TDateTime v;
    return TryStrToDateTime(S, v) ? v : Default;
}
