/*
 * Converts floats, currency amounts and booleans to text and back. On the way out Decompose does
 * the rounding once, on decimal digits, and the format functions only lay out its result;
 * CurrToStr goes through a scaled integer instead, falling back to FloatToStrF when out of range.
 * On the way in TryStrToFloat holds the grammar, and the other float, currency and boolean parsers
 * build on it. Overloads without a settings argument read the global FormatSettings at the time of
 * the call.
 */
#include "platform/rtl/FloatUtils.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatDecimal.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qv_float {

// Rounds the decimal text of the value, not the binary number. For 1234.5678 with two decimals,
// Exponent is 4, so six digits are kept; the next one is '7' and "123456" becomes "123457",
// meaning 1234.57. NaN and infinities return with only Special set, so callers have to test for
// them before using the digits.
TFloatDecimal Decompose(double Value, int Precision, int Decimals) {
    TFloatDecimal r;
    if (std::isnan(Value)) {
        r.Special = TFloatDecimal::NaN;
        return r;
    }
    if (std::isinf(Value)) {
        r.Special = Value > 0 ? TFloatDecimal::PosInf : TFloatDecimal::NegInf;
        return r;
    }
    r.Negative = std::signbit(Value);
    if (Value == 0) {
        // signbit also reports negative zero; clearing the flag prevents a "-0".
        r.Negative = false;
        return r;
    }
    // 17 significant digits identify a double; rounding to fewer is done on them, halves away from zero.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.16e", std::fabs(Value));
    QByteArray digits;
    const char *p = buf;
    // Collects digits only, so whatever decimal point snprintf writes is skipped.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.append(*p);
    const int e10 = *p == 'e' ? std::atoi(p + 1) : 0;
    // The text has one digit before the point while the struct has none: 1.2345e3 is 0.12345 *
    // 10^4.
    r.Exponent = e10 + 1;
    int keep = std::min(Precision, 17);
    // Decimals count from the point, digits from the first significant one; Exponent is the
    // distance between the two.
    if (Decimals != kNoDecimals)
        keep = std::min(keep, r.Exponent + Decimals);
    // The first digit lies at least two places below the last one shown, so it cannot round up and
    // the result is zero. For example, 0.0004 with two decimals gives -3 + 2 = -1.
    if (keep < 0) {
        r.Negative = false;
        r.Exponent = 0;
        return r;
    }
    // keep may be 0 here. 0.006 with two decimals keeps nothing, but its '6' rounds up, and the
    // carry below produces "1" with Exponent -1, which is 0.01.
    const bool up = keep < digits.size() && digits[keep] >= '5';
    digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        // Carries through trailing nines.
        while (i >= 0 && digits[i] == '9') {
            digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            digits[i] = char(digits[i] + 1);
        } else {
            // The carry ran out of digits: 9.99 at two digits goes from "99" to "00", then to "10"
            // with Exponent raised from 1 to 2. The truncation keeps the digit count, but at least
            // the new '1'.
            digits.prepend('1');
            digits.truncate(std::max(keep, 1));
            ++r.Exponent;
        }
    }
    while (!digits.isEmpty() && digits.back() == '0')
        digits.chop(1);
    // Everything was rounded away, so sign and exponent return to those of a plain zero.
    if (digits.isEmpty()) {
        r.Negative = false;
        r.Exponent = 0;
    }
    r.Digits = digits;
    return r;
}

// Meant for NaN and infinities only; a finite value would fall into the default branch and read
// "-INF".
QString SpecialText(const TFloatDecimal &D) {
    switch (D.Special) {
    case TFloatDecimal::NaN:
        return QStringLiteral("NAN");
    case TFloatDecimal::PosInf:
        return QStringLiteral("INF");
    default:
        return QStringLiteral("-INF");
    }
}

// Expects bare digits without a sign, since each character counts as a place. A null separator
// turns grouping off.
QString GroupThousands(const QString &IntPart, QChar Sep) {
    if (Sep.isNull() || IntPart.size() <= 3)
        return IntPart;
    QString r;
    const qsizetype n = IntPart.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            r += Sep;
        r += IntPart[i];
    }
    return r;
}

// MinDigits pads with zeros and never cuts: 5 with two digits and a plus sign gives "E+05", and
// with 0 and no plus sign "E5".
QString Exponent(int E, int MinDigits, bool PlusSign) {
    QString r = QStringLiteral("E");
    if (E < 0)
        r += u'-';
    else if (PlusSign)
        r += u'+';
    QString n = QString::number(std::abs(E));
    if (n.size() < MinDigits)
        n.prepend(QString(MinDigits - n.size(), u'0'));
    return r + n;
}

} // namespace qv_float

using namespace qv_float;

namespace {

// The integer and fraction digits of a decomposed value in fixed notation.
void FixedParts(const TFloatDecimal &d, QString &intPart, QString &fracPart) {
    const QString digits = QString::fromLatin1(d.Digits);
    if (d.Exponent <= 0) {
        // Unlike the mask formatter, fixed notation has at least one integer digit, so 0.05 yields
        // "0" and "05".
        intPart = QStringLiteral("0");
        fracPart = QString(-d.Exponent, u'0') + digits;
    } else if (d.Exponent >= digits.size()) {
        intPart = digits.isEmpty() ? QStringLiteral("0") : digits + QString(d.Exponent - digits.size(), u'0');
        fracPart.clear();
    } else {
        intPart = digits.left(d.Exponent);
        fracPart = digits.mid(d.Exponent);
    }
}

// Writes one digit, the separator, the rest and the exponent. 1234.5 padded to six digits, with
// two exponent digits and a plus, gives "1.23450E+03". With padMantissa off the stripped zeros
// stay away, and a single digit gets no separator.
QString Sci(const TFloatDecimal &d, int mantissaDigits, bool padMantissa, int expDigits, bool plus,
            const TFormatSettings &fs) {
    QString m = QString::fromLatin1(d.Digits);
    if (m.isEmpty())
        m = QStringLiteral("0");
    if (padMantissa && m.size() < mantissaDigits)
        m += QString(mantissaDigits - m.size(), u'0');
    QString r = m.left(1);
    if (m.size() > 1) {
        r += fs.DecimalSeparator;
        r += m.mid(1);
    }
    // One less than Exponent, because the mantissa here has a digit before the point.
    const int e = d.Digits.isEmpty() ? 0 : d.Exponent - 1;
    return (d.Negative ? QStringLiteral("-") : QString()) + r + Exponent(e, expDigits, plus);
}

// number has to come without a sign, since the patterns place the minus or the brackets
// themselves. Values outside the listed cases take the default pattern of their switch.
QString CurrencyText(const QString &number, bool negative, const TFormatSettings &fs) {
    const QString &c = fs.CurrencyString;
    if (!negative) {
        switch (fs.CurrencyFormat) {
        case 0:
            return c + number;
        case 1:
            return number + c;
        case 2:
            return c + u' ' + number;
        default:
            return number + u' ' + c;
        }
    }
    switch (fs.NegCurrFormat) {
    case 0:
        return u'(' + c + number + u')';
    case 1:
        return u'-' + c + number;
    case 2:
        return c + u'-' + number;
    case 3:
        return c + number + u'-';
    case 4:
        return u'(' + number + c + u')';
    case 5:
        return u'-' + number + c;
    case 6:
        return number + u'-' + c;
    case 7:
        return number + c + u'-';
    case 8:
        return u'-' + number + u' ' + c;
    case 9:
        return u'-' + c + u' ' + number;
    case 10:
        return number + u' ' + c + u'-';
    case 11:
        return c + u' ' + number + u'-';
    case 12:
        return c + u' ' + u'-' + number;
    case 13:
        return number + u'-' + u' ' + c;
    case 14:
        return u'(' + c + u' ' + number + u')';
    default:
        return u'(' + number + u' ' + c + u')';
    }
}

} // namespace

QString FloatToStrF(Extended Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings &fs) {
    Precision = std::clamp(Precision, 2, 18);
    // Digits has two meanings: for ffGeneral and ffExponent it is the minimum count of exponent
    // digits, for the others the number of decimals.
    if (Format == ffGeneral || Format == ffExponent)
        Digits = std::clamp(Digits, 0, 4);
    else
        Digits = std::clamp(Digits, 0, 18);
    if (std::isnan(Value) || std::isinf(Value))
        return SpecialText(Decompose(Value, Precision, kNoDecimals));
    switch (Format) {
    case ffGeneral: {
        const TFloatDecimal d = Decompose(Value, Precision, kNoDecimals);
        if (d.Digits.isEmpty())
            return QStringLiteral("0");
        // With Precision 15, 1E15 has Exponent 16 and goes to exponent form. At the small end
        // 0.0001 has Exponent -3 and stays fixed, while 0.00001 has -4 and becomes "1E-5".
        if (d.Exponent > Precision || d.Exponent < -3)
            return Sci(d, Precision, false, Digits, false, fs);
        QString ip, fp;
        FixedParts(d, ip, fp);
        QString r = d.Negative ? QStringLiteral("-") : QString();
        r += ip;
        if (!fp.isEmpty())
            r += fs.DecimalSeparator + fp;
        return r;
    }
    case ffExponent:
        return Sci(Decompose(Value, Precision, kNoDecimals), Precision, true, Digits, true, fs);
    default: {
        // Fixed-point forms fall back to the exponent form when the integer part has more digits than Precision.
        const TFloatDecimal whole = Decompose(Value, Precision, kNoDecimals);
        if (whole.Exponent > Precision && !whole.Digits.isEmpty())
            return Sci(whole, Precision, false, 0, false, fs);
        // Rounds again from the original value, now to the requested decimals, instead of rounding
        // the already rounded digits.
        const TFloatDecimal d = Decompose(Value, Precision, Digits);
        QString ip, fp;
        FixedParts(d, ip, fp);
        // Decompose strips trailing zeros, but these formats show exactly Digits decimals: 1234.5
        // with two gets "50".
        if (fp.size() < Digits)
            fp += QString(Digits - fp.size(), u'0');
        if (Format != ffFixed)
            ip = GroupThousands(ip, fs.ThousandSeparator);
        QString number = ip;
        if (Digits > 0)
            number += fs.DecimalSeparator + fp;
        if (Format == ffCurrency)
            return CurrencyText(number, d.Negative, fs);
        // The flag is already cleared when the digits round to zero, so -0.001 with two decimals
        // has no minus.
        return d.Negative ? u'-' + number : number;
    }
    }
}

QString FloatToStrF(Extended Value, TFloatFormat Format, int Precision, int Digits) {
    return FloatToStrF(Value, Format, Precision, Digits, FormatSettings);
}

QString FloatToStr(Extended Value, const TFormatSettings &fs) {
    return FloatToStrF(Value, ffGeneral, 15, 0, fs);
}
QString FloatToStr(Extended Value) {
    return FloatToStr(Value, FormatSettings);
}

namespace {
double RoundCurrency(Currency v) {
    // Rounds to four decimals; in the default rounding mode an exact half goes to the even
    // neighbour.
    return std::nearbyint(v * 10000.0) / 10000.0;
}
} // namespace

QString CurrToStr(Currency Value, const TFormatSettings &fs) {
    // Through the scaled integer: a double carries no more than the four decimals a currency has.
    const double scaled = std::nearbyint(Value * 10000.0);
    // The cast to Int64 is undefined for NaN, infinities and values from 2^63 up, so these take
    // the general float format.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18)
        return FloatToStrF(Value, ffGeneral, 15, 0, fs);
    const Int64 v = static_cast<Int64>(scaled);
    // Negating in unsigned arithmetic cannot overflow.
    const UInt64 a = v < 0 ? UInt64(0) - UInt64(v) : UInt64(v);
    QString r = v < 0 ? QStringLiteral("-") : QString();
    r += QString::number(a / 10000);
    // The padding keeps inner zeros: 1.05 scales to 10500, whose remainder 500 has to become
    // "0500" before the trailing zeros go, leaving "05".
    QString frac = QString::number(a % 10000).rightJustified(4, u'0');
    while (frac.endsWith(u'0'))
        frac.chop(1);
    if (!frac.isEmpty())
        r += fs.DecimalSeparator + frac;
    return r;
}
QString CurrToStr(Currency Value) {
    return CurrToStr(Value, FormatSettings);
}
QString CurrToStrF(Currency Value, TFloatFormat Format, int Digits, const TFormatSettings &fs) {
    // Rounding to currency precision comes first, so digits beyond the fourth decimal do not reach
    // the formatter.
    return FloatToStrF(RoundCurrency(Value), Format, 18, Digits, fs);
}
QString CurrToStrF(Currency Value, TFloatFormat Format, int Digits) {
    return CurrToStrF(Value, Format, Digits, FormatSettings);
}

// Checks the text by hand and builds an ASCII copy with '.' as the point, so strtod sees only
// signs, digits, a point and an exponent. Words such as "nan" and hex forms are thus refused.
// Value is written only on success.
bool TryStrToFloat(const QString &S, Extended &Value, const TFormatSettings &fs) {
    const QString t = Trim(S);
    QByteArray a;
    a.reserve(t.size());
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        a.append(char(t[i++].unicode()));
    int mantDigits = 0;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') {
        a.append(char(t[i++].unicode()));
        ++mantDigits;
    }
    if (i < n && t[i] == fs.DecimalSeparator) {
        a.append('.');
        ++i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            a.append(char(t[i++].unicode()));
            ++mantDigits;
        }
    }
    // The digits on both sides count together: with '.' as separator, ".5" and "5." pass and "."
    // fails.
    if (mantDigits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        a.append('e');
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            a.append(char(t[i++].unicode()));
        int expDigits = 0;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            a.append(char(t[i++].unicode()));
            ++expDigits;
        }
        // An 'e' has to be followed by at least one digit, so "1e" and "1e+" fail.
        if (expDigits == 0)
            return false;
    }
    // Leftover text, such as a thousand separator or a unit, makes the whole string invalid.
    if (i != n)
        return false;
    char *end = nullptr;
    const double v = std::strtod(a.constData(), &end);
    // The copy has to be read to its end, and a number too large for a double, which strtod
    // returns as infinity, is refused.
    if (end != a.constData() + a.size() || std::isinf(v))
        return false;
    Value = v;
    return true;
}

bool TryStrToFloat(const QString &S, Extended &Value) {
    return TryStrToFloat(S, Value, FormatSettings);
}

Extended StrToFloat(const QString &S, const TFormatSettings &fs) {
    Extended v;
    // v has no value until the parse succeeds; on failure ConvertErrorFmt raises EConvertError, so
    // the return is not reached.
    if (!TryStrToFloat(S, v, fs))
        ConvertErrorFmt(QStringLiteral("'%s' is not a valid floating point value"), S);
    return v;
}
Extended StrToFloat(const QString &S) {
    return StrToFloat(S, FormatSettings);
}
Extended StrToFloatDef(const QString &S, Extended Default, const TFormatSettings &fs) {
    Extended v;
    return TryStrToFloat(S, v, fs) ? v : Default;
}
Extended StrToFloatDef(const QString &S, Extended Default) {
    return StrToFloatDef(S, Default, FormatSettings);
}

bool TryStrToCurr(const QString &S, Currency &Value) {
    Extended v;
    // The limit is the largest signed 64-bit integer divided by 10000, the range of an amount
    // scaled to four decimals.
    if (!TryStrToFloat(S, v) || std::fabs(v) >= 922337203685477.5807)
        return false;
    Value = RoundCurrency(v);
    return true;
}

Currency StrToCurr(const QString &S) {
    Currency v;
    if (!TryStrToCurr(S, v))
        ConvertErrorFmt(QStringLiteral("'%s' is not a valid floating point value"), S);
    return v;
}

QString BoolToStr(bool B, bool UseBoolStrs) {
    if (UseBoolStrs)
        return B ? QStringLiteral("True") : QStringLiteral("False");
    return B ? QStringLiteral("-1") : QStringLiteral("0");
}

// Tries the two words first, then a float, where any non-zero value such as 0.5 is true. The
// integer parser gets only text that the float parser refused. Value is left alone when all of
// them fail.
bool TryStrToBool(const QString &S, bool &Value) {
    if (AnsiSameText(S, QStringLiteral("True"))) {
        Value = true;
        return true;
    }
    if (AnsiSameText(S, QStringLiteral("False"))) {
        Value = false;
        return true;
    }
    Extended d;
    if (TryStrToFloat(S, d)) {
        Value = d != 0;
        return true;
    }
    Int64 i;
    if (TryStrToInt64(S, i)) {
        Value = i != 0;
        return true;
    }
    return false;
}

bool StrToBool(const QString &S) {
    bool b;
    if (!TryStrToBool(S, b))
        ConvertErrorFmt(QStringLiteral("'%s' is not a valid boolean value"), S);
    return b;
}

// Default covers unreadable text only; a readable "0" or "False" gives false even if Default is
// true.
bool StrToBoolDef(const QString &S, bool Default) {
    bool b;
    return TryStrToBool(S, b) ? b : Default;
}
