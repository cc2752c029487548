/*
 * Spells a number out in Russian, either bare or as roubles with kopecks in digits. It works on
 * the value's text, not its numeric value: SplitValue cuts the text at the separator, Words reads
 * the whole part digit by digit from the left, and SumToWords adds the kopecks. The tables are
 * constant, so calls share no changing state.
 */
#include "engine/AmountWords.h"

#include <algorithm>

namespace {

// Each word carries its own trailing space, so Words can simply append them. Entry 0 is empty
// because a zero is not spoken inside a number.
const char16_t *const Units[10] = {u"", u"один ", u"два ", u"три ", u"четыре ",
                                   u"пять ", u"шесть ", u"семь ", u"восемь ", u"девять "};
// The Russian word for thousand is feminine, so 1 and 2 differ from the forms in Units.
const char16_t *const ThousandUnits[10] = {u"", u"одна ", u"две ", u"три ", u"четыре ",
                                           u"пять ", u"шесть ", u"семь ", u"восемь ", u"девять "};
// Indexed by the units digit that follows the 1: entry 3 is thirteen.
const char16_t *const Teens[10] = {u"десять ",       u"одиннадцать ",  u"двенадцать ",   u"тринадцать ",
                                   u"четырнадцать ", u"пятнадцать ",   u"шестнадцать ",  u"семнадцать ",
                                   u"восемнадцать ", u"девятнадцать "};
// Entries 0 and 1 stay empty: a zero is silent and a 1 in the tens goes through Teens.
const char16_t *const Tens[10] = {u"",          u"",          u"двадцать ",   u"тридцать ",    u"сорок ",
                                  u"пятьдесят ", u"шестьдесят ", u"семьдесят ", u"восемьдесят ", u"девяносто "};
const char16_t *const Hundreds[10] = {u"",         u"сто ",      u"двести ",   u"триста ",   u"четыреста ",
                                      u"пятьсот ", u"шестьсот ", u"семьсот ",  u"восемьсот ", u"девятьсот "};

// Word forms: [0] after 1, [1] after 2 to 4, [2] after 0, 5 to 9 and after a teen.
const char16_t *const ThousandWords[3] = {u"тысяча ", u"тысячи ", u"тысяч "};
const char16_t *const MillionWords[3] = {u"миллион ", u"миллиона ", u"миллионов "};
const char16_t *const BillionWords[3] = {u"миллиард ", u"миллиарда ", u"миллиардов "};
const char16_t *const RoubleWords[3] = {u"рубль ", u"рубля ", u"рублей "};

int DigitOf(QChar c) { return (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : -1; }

// -1 for a non-digit, which takes no group word.
int FormOf(int digit) {
    if (digit < 0)
        return -1;
    if (digit == 1)
        return 0;
    if (digit >= 2 && digit <= 4)
        return 1;
    return 2;
}

// Splits the value's text at the last "." or ",": D before it (all of it when there is none), F after it.
void SplitValue(const Variant &V, QString &D, QString &F, bool &HasSeparator) {
    const QString text = VarToStr(V);
    // The later of the two separators wins, and -1 from both means there is none. "12.5" gives D =
    // "12" and F = "5".
    const qsizetype sep = std::max(text.lastIndexOf(u'.'), text.lastIndexOf(u','));
    HasSeparator = sep >= 0;
    D = HasSeparator ? text.left(sep) : text;
    F = HasSeparator ? text.mid(sep + 1, 255) : QString();
}

// A position p counts from the right, starting at 1 for the units, so p % 3 tells hundreds (0),
// tens (2) and units (1) apart. For "21014" with Amount set, this gives "двадцать одна тысяча
// четырнадцать рублей ".
QString Words(const QString &D, bool Amount) {
    const qsizetype n = D.size();
    auto nonZeroIn = [&](int from, int to) {
        for (int p = from; p <= to; ++p)
            if (p <= n && D[n - p] != u'0')
                return true;
        return false;
    };
    // A group of three zeros must not be named: 1000000 reads "один миллион " with no word for
    // thousands.
    const bool T = nonZeroIn(4, 6), M = nonZeroIn(7, 9), B = nonZeroIn(10, 12);
    auto groupWord = [&](int p, int form) -> QString {
        if (form < 0)
            return QString();
        switch (p) {
        case 1:
            // The rouble word does not depend on its group being non-zero, so 1000 still ends in
            // "рублей ".
            return Amount ? QString::fromUtf16(RoubleWords[form]) : QString();
        case 4:
            return T ? QString::fromUtf16(ThousandWords[form]) : QString();
        case 7:
            return M ? QString::fromUtf16(MillionWords[form]) : QString();
        case 10:
            return B ? QString::fromUtf16(BillionWords[form]) : QString();
        }
        return QString();
    };

    QString result;
    for (qsizetype i = 0; i < n; ++i) {
        const int p = int(n - i);
        // Positions above the billions have no words, so a longer number is read by its last
        // twelve digits.
        if (p > 12)
            continue;
        const int digit = DigitOf(D[i]);
        switch (p % 3) {
        case 0: // hundreds
            if (digit > 0)
                result += QString::fromUtf16(Hundreds[digit]);
            break;
        case 2: // tens
            if (digit == 1) {
                if (i + 1 < n) {
                    const int next = DigitOf(D[i + 1]);
                    if (next >= 0)
                        result += QString::fromUtf16(Teens[next]);
                }
                // The group word of a teen is always the plural form, the units position being consumed.
                result += groupWord(p - 1, 2);
                // Skips the units digit already spoken as part of the teen; otherwise 14 would be
                // followed by another "четыре ".
                ++i;
            } else if (digit >= 2) {
                result += QString::fromUtf16(Tens[digit]);
            }
            break;
        case 1: // units
            // Only position 4 takes the feminine forms; millions, billions and roubles are
            // masculine.
            if (digit > 0)
                result += QString::fromUtf16(p == 4 ? ThousandUnits[digit] : Units[digit]);
            result += groupWord(p, FormOf(digit));
            break;
        }
    }
    return result;
}

} // namespace

// The fraction is dropped, not rounded: "5.9" gives "пять ".
QString IntToWords(const Variant &V) {
    QString D, F;
    bool hasSeparator = false;
    SplitValue(V, D, F, hasSeparator);
    return Words(D, false);
}

QString SumToWords(const Variant &V) {
    QString D, F;
    bool hasSeparator = false;
    SplitValue(V, D, F, hasSeparator);
    QString kopecks;
    if (hasSeparator) {
        // An empty fraction ("5.") reads as no kopecks rather than past the end of the text.
        if (F.isEmpty())
            F = QStringLiteral("00");
        else if (F.size() == 1)
            F += u'0';
        // F now holds at least two characters, so both reads are in range. The last digit picks
        // the form unless the one before it is 1: 21 takes "копейка", 11 takes "копеек". "5.5" was
        // padded to 50, not read as 5.
        const QChar c = F[F.size() - 1];
        const QChar t = F[F.size() - 2];
        if (c == u'0' || c > u'4' || t == u'1')
            kopecks = F + QStringLiteral(" копеек");
        else if (c == u'1')
            kopecks = F + QStringLiteral(" копейка");
        else
            kopecks = F + QStringLiteral(" копейки");
    } else {
        kopecks = QStringLiteral("00 копеек");
    }
    // Words ends with a space, so the kopecks follow directly: 7 gives "семь рублей 00 копеек".
    return Words(D, true) + kopecks;
}
