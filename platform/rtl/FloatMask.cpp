// FormatFloat: numbers through "#,##0.00"-style masks.
#include "platform/rtl/FloatDecimal.h"
#include "platform/rtl/FloatUtils.h"

#include <cmath>
#include <vector>

using namespace qv_float;

namespace {

// Splits the mask into up to three sections at ';' outside quotes.
std::vector<QString> Sections(const QString &Format) {
    // Starting with one empty section means sec[0] exists even for an empty mask. Quotes stay in
    // the text, because Analyse and ApplyMask track them again.
    std::vector<QString> r(1);
    QChar quote;
    for (QChar c : Format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            r.emplace_back();
            continue;
        }
        r.back() += c;
    }
    return r;
}

// What one pass over a section learns before any digit is produced; ApplyMask needs these counts
// to choose the rounding and to line digits up with placeholders.
struct MaskInfo {
    int intPlaceholders = 0; // '0' and '#' before the point
    // In "#,#00" the first '0' is placeholder 2 of 4, so at least 4 - 2 = 2 integer digits are
    // shown.
    int intZerosFrom = -1;   // index among integer placeholders of the first '0'
    int fracPlaceholders = 0;
    int fracZeros = 0; // the fraction digits up to the last '0' are always shown
    bool thousands = false;
    bool hasPoint = false;
    bool scientific = false;
    bool expPlus = false;
    int expDigits = 0;
};

// Collects the counts without writing output. Its treatment of quotes and of the exponent has to
// match the second walk in ApplyMask, or digits would land on the wrong placeholders.
MaskInfo Analyse(const QString &m) {
    MaskInfo info;
    QChar quote;
    for (qsizetype i = 0; i < m.size(); ++i) {
        const QChar c = m[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (info.scientific) {
            // After the exponent only quotes are still followed; later placeholders are not
            // counted.
            continue;
        } else if (c == u'0' || c == u'#') {
            if (info.hasPoint) {
                ++info.fracPlaceholders;
                // A '0' also makes the places before it mandatory: "0.0#0" gives fracZeros 3.
                if (c == u'0')
                    info.fracZeros = info.fracPlaceholders;
            } else {
                if (c == u'0' && info.intZerosFrom < 0)
                    info.intZerosFrom = info.intPlaceholders;
                ++info.intPlaceholders;
            }
        } else if (c == u'.') {
            info.hasPoint = true;
        } else if (c == u',') {
            // One comma anywhere before the point turns on grouping for the whole integer part;
            // its position does not matter.
            if (!info.hasPoint)
                info.thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < m.size() && (m[i + 1] == u'+' || m[i + 1] == u'-')) {
            // An 'E' counts as an exponent only with a sign right after it; otherwise it is plain
            // text.
            info.scientific = true;
            info.expPlus = m[i + 1] == u'+';
            qsizetype j = i + 2;
            while (j < m.size() && m[j] == u'0') {
                ++info.expDigits;
                ++j;
            }
        }
    }
    return info;
}

// Works in three steps: split the value into integer and fraction digits, pad them to what the
// mask demands, then walk the mask and replace placeholders. The sign is reported through
// negativeOut and not written, so that the caller decides whether to show it.
QString ApplyMask(const QString &m, double value, const TFormatSettings &fs, bool &negativeOut) {
    const MaskInfo info = Analyse(m);
    QString intDigits, fracDigits, expText;
    negativeOut = false;
    if (info.scientific) {
        // All placeholders together set the significant digits. With "0.00E+00", 1234.5 keeps
        // three: "1" and "23", with exponent 4 - 1 = 3, giving "1.23E+03".
        const int sig = std::max(1, info.intPlaceholders + info.fracPlaceholders);
        const TFloatDecimal d = Decompose(value, std::min(sig, 18), kNoDecimals);
        negativeOut = d.Negative;
        const int intCount = std::max(1, info.intPlaceholders);
        QString digits = QString::fromLatin1(d.Digits);
        const int e = digits.isEmpty() ? 0 : d.Exponent - intCount;
        // Decompose strips trailing zeros, so they may have to be restored: 100 through "00E+0"
        // has the single digit "1", becomes "10" and shows as "10E+1".
        if (digits.size() < intCount)
            digits += QString(intCount - digits.size(), u'0');
        intDigits = digits.left(intCount);
        fracDigits = digits.mid(intCount);
        const int exp = e;
        expText = QString::number(std::abs(exp));
        if (expText.size() < info.expDigits)
            expText.prepend(QString(info.expDigits - expText.size(), u'0'));
        expText.prepend(exp < 0 ? QStringLiteral("-") : (info.expPlus ? QStringLiteral("+") : QString()));
    } else {
        const TFloatDecimal whole = Decompose(value, 18, kNoDecimals);
        // More than 18 integer digits are not laid out by the mask. negativeOut is still false
        // here, so the minus that FloatToStrF writes is not doubled by the caller.
        if (whole.Exponent > 18)
            return FloatToStrF(value, ffGeneral, 15, 0, fs);
        const TFloatDecimal d = Decompose(value, 18, info.fracPlaceholders);
        negativeOut = d.Negative;
        const QString digits = QString::fromLatin1(d.Digits);
        // intDigits stays empty below 1, so "#.##" shows no zero before the separator. For 0.05
        // the digits are "5" with Exponent -1, which makes the fraction "05".
        if (d.Exponent <= 0) {
            fracDigits = QString(-d.Exponent, u'0') + digits;
        } else if (d.Exponent >= digits.size()) {
            // Puts back the integer zeros that Decompose stripped: "12" with Exponent 4 becomes
            // "1200".
            intDigits = digits + QString(d.Exponent - digits.size(), u'0');
        } else {
            intDigits = digits.left(d.Exponent);
            fracDigits = digits.mid(d.Exponent);
        }
    }
    // Leading zeros the mask asks for.
    const int minInt = info.intZerosFrom < 0 ? 0 : info.intPlaceholders - info.intZerosFrom;
    // Only a '0' forces digits; without one, a zero value leaves the integer part empty.
    if (intDigits.size() < minInt)
        intDigits.prepend(QString(minInt - intDigits.size(), u'0'));
    // Fraction: trailing zeros beyond the mandatory ones go.
    if (fracDigits.size() < info.fracZeros)
        fracDigits += QString(info.fracZeros - fracDigits.size(), u'0');
    while (fracDigits.size() > info.fracZeros && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);

    QString out;
    QChar quote;
    int intSeen = 0, fracSeen = 0;
    bool afterPoint = false, afterExponent = false;
    const qsizetype L = intDigits.size();
    // A separator follows a digit when a multiple of three digits remains: with 1234567, after
    // positions 0 and 3.
    auto emitIntDigit = [&](qsizetype pos) {
        out += intDigits[pos];
        if (info.thousands && pos < L - 1 && (L - 1 - pos) % 3 == 0)
            out += fs.ThousandSeparator;
    };
    for (qsizetype i = 0; i < m.size(); ++i) {
        const QChar c = m[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            // Placeholders after the exponent were not counted (all digits are placed by then): they show nothing.
            if (afterExponent)
                continue;
            if (!afterPoint) {
                // Integer placeholder k shows digit L - P + k; the first one also shows all extra digits.
                const qsizetype pos = L - info.intPlaceholders + intSeen;
                // Mask "0" with 123 has pos 2 at its only placeholder, so "1" and "2" go out
                // first, then "3". Mask "####" with 12 starts at pos -2, and its first two
                // placeholders show nothing.
                if (intSeen == 0)
                    for (qsizetype p = 0; p < pos; ++p)
                        emitIntDigit(p);
                if (pos >= 0 && pos < L)
                    emitIntDigit(pos);
                ++intSeen;
            } else {
                if (fracSeen < fracDigits.size())
                    out += fracDigits[fracSeen];
                ++fracSeen;
            }
        } else if (c == u'.') {
            // Only the first point acts; a later one shows nothing.
            if (!afterPoint) {
                afterPoint = true;
                // With no integer placeholder to carry them, the digits go out at the point: ".00"
                // shows 12.5 as "12.50".
                if (info.intPlaceholders == 0)
                    out += intDigits;
                // With no fraction digits left the separator goes too, so "0.##" shows 3 as "3".
                if (!fracDigits.isEmpty())
                    out += fs.DecimalSeparator;
            }
        } else if (c == u',') {
            // thousand separators come from the digits themselves
        } else if ((c == u'E' || c == u'e') && info.scientific && i + 1 < m.size() &&
                   (m[i + 1] == u'+' || m[i + 1] == u'-')) {
            out += c;
            out += expText;
            afterExponent = true;
            // Steps over the sign and the zeros, which expText already stands for.
            i += 1;
            while (i + 1 < m.size() && m[i + 1] == u'0')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// Picks the section by the value before rounding, so 0.001 uses the first section even if its mask
// then shows zero. A missing or empty section falls back to the first.
QString FormatFloat(const QString &Format, Extended Value, const TFormatSettings &fs) {
    if (std::isnan(Value) || std::isinf(Value))
        return SpecialText(Decompose(Value, 15, kNoDecimals));
    const std::vector<QString> sec = Sections(Format);
    if (Format.isEmpty())
        return FloatToStrF(Value, ffGeneral, 15, 0, fs);
    QString mask = sec[0];
    bool useNegSection = false;
    if (Value == 0 && sec.size() >= 3 && !sec[2].isEmpty())
        mask = sec[2];
    else if (Value < 0 && sec.size() >= 2 && !sec[1].isEmpty()) {
        mask = sec[1];
        // This section supplies its own sign marks, so the value goes in negated and no '-' is
        // added: "0;(0)" shows -5 as "(5)".
        useNegSection = true;
    }
    bool negative = false;
    const QString body = ApplyMask(mask, useNegSection ? -Value : Value, fs, negative);
    // No sign on a value that rounds to zero.
    return negative && !useNegSection ? u'-' + body : body;
}

QString FormatFloat(const QString &Format, Extended Value) {
    return FormatFloat(Format, Value, FormatSettings);
}
