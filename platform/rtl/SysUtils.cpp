/*
 * Provides string comparison, case conversion, searching, editing, quoting, number conversion and
 * rounding on QString with one-based positions. Functions with the Ansi prefix that compare or
 * change case also cover letters outside ASCII, while CompareText, UpperCase and LowerCase fold
 * ASCII letters alone. Comparisons in locale order go through WeightOf and CompareWeighted. Text
 * to integer goes through ParseInt, on which the Try functions are built; the StrTo functions turn
 * a failure into an exception or a default. Apart from Delete and Insert, which edit their string
 * in place, the string functions return a new value.
 */
#include "platform/rtl/SysUtils.h"

#include "platform/rtl/Exceptions.h"

#include <cmath>
#include <limits>

namespace {

inline char16_t AsciiUpper(char16_t c) {
    return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
}
inline char16_t AsciiLower(char16_t c) {
    return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
}

// Simple (one-to-one) case mapping keeps lengths and positions stable.
inline char16_t FoldUpper(char16_t c) {
    if (c < 0x80)
        return AsciiUpper(c);
    return QChar::toUpper(c);
}

// Letter order of the locale: case folded, Ё just after Е.
struct Weights {
    char16_t primary;
    int secondary; // 1 for Ё/ё
    int tertiary;  // 1 for upper case
};

// Splits a character into three levels of difference. 'ё' gives primary U+0415, secondary 1,
// tertiary 0, and 'Е' gives U+0415, 0, 1, so they differ only below the primary level and both
// sort before 'Ж' (U+0416).
inline Weights WeightOf(char16_t c) {
    if (c < 0x80) // plain ASCII: no table look-up
        return Weights{AsciiUpper(c), 0, (c >= 'A' && c <= 'Z') ? 1 : 0};
    const char16_t up = FoldUpper(c);
    // The toLower test keeps characters without case, which are their own upper form, from
    // counting as upper case.
    Weights w{up, 0, (up == c && QChar::toLower(c) != c) ? 1 : 0};
    if (up == 0x0401) {
        w.primary = 0x0415;
        w.secondary = 1;
    }
    return w;
}

// Returns -1, 0 or 1. The first primary difference decides at once, then length, then the first
// secondary difference and, if withCase is set, the first tertiary one. So "ёж" comes before "Ежа"
// because it is shorter, and "abc" comes before "Abc" only through the tertiary level.
int CompareWeighted(const QString &S1, const QString &S2, bool withCase) {
    const qsizetype n1 = S1.size(), n2 = S2.size(), n = std::min(n1, n2);
    const QChar *a = S1.constData(), *b = S2.constData();
    int secondary = 0, tertiary = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Equal characters weigh the same on every level: most of a comparison is this test.
        if (a[i] == b[i])
            continue;
        const Weights wa = WeightOf(a[i].unicode()), wb = WeightOf(b[i].unicode());
        if (wa.primary != wb.primary)
            return wa.primary < wb.primary ? -1 : 1;
        if (secondary == 0 && wa.secondary != wb.secondary)
            secondary = wa.secondary < wb.secondary ? -1 : 1;
        if (tertiary == 0 && wa.tertiary != wb.tertiary)
            tertiary = wa.tertiary < wb.tertiary ? -1 : 1;
    }
    if (n1 != n2)
        return n1 < n2 ? -1 : 1;
    if (secondary != 0)
        return secondary;
    return withCase ? tertiary : 0;
}

// Covers tabs, line breaks and the other control characters as well as the space, but not the
// no-break space U+00A0.
inline bool IsBlank(QChar c) {
    return c.unicode() <= ' ';
}

[[noreturn]] void NotInteger(const QString &S) {
    ConvertErrorFmt(QStringLiteral("'%s' is not a valid integer value"), S);
}

// Parses as the class library's Val does. Hex literals may use the full unsigned width (wrapping to negative).
bool ParseInt(const QString &S, Int64 minValue, Int64 maxValue, UInt64 hexMax, Int64 &out) {
    const QChar *p = S.constData();
    const qsizetype n = S.size();
    qsizetype i = 0;
    // Leading spaces are skipped, but not tabs; a trailing space fails later as a character that
    // is no digit.
    while (i < n && p[i].unicode() == ' ')
        ++i;
    bool neg = false;
    if (i < n && (p[i] == u'-' || p[i] == u'+')) {
        neg = p[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && p[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && p[i] == u'0' && (p[i + 1] == u'x' || p[i + 1] == u'X')) {
        hex = true;
        i += 2;
    } else if (i < n && (p[i] == u'x' || p[i] == u'X')) {
        hex = true;
        ++i;
    }
    // An empty text, a lone sign or a bare prefix such as "$" has no digits and is refused.
    if (i >= n)
        return false;
    UInt64 v = 0;
    if (hex) {
        for (; i < n; ++i) {
            const char16_t c = p[i].unicode();
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            // Another digit would shift bits out of the allowed width. With a hexMax of 0xFFFFFFFF
            // the bound is 0x0FFFFFFF, so eight significant digits pass and a ninth fails, while
            // leading zeros do not count.
            if (v > (hexMax >> 4))
                return false;
            v = (v << 4) | UInt64(d);
        }
        Int64 r;
        // In the 32-bit case the sign must come from bit 31: "$FFFFFFFF" becomes -1 and not
        // 4294967295.
        if (hexMax == 0xFFFFFFFFull)
            r = static_cast<Int64>(static_cast<Integer>(static_cast<Cardinal>(v)));
        else
            r = static_cast<Int64>(v);
        out = neg ? -r : r;
        return true;
    }
    // The largest magnitude allowed. Adding 1 before negating avoids overflow at the lowest value:
    // for -2147483648 it yields 2147483647 + 1 = 2147483648.
    const UInt64 limit = neg ? UInt64(-(minValue + 1)) + 1 : UInt64(maxValue);
    for (; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < '0' || c > '9')
            return false;
        const UInt64 d = c - '0';
        // Tests v * 10 + d against the limit without computing it, as it could overflow. At limit
        // 2147483647 and v 214748364, d = 7 gives a bound of 214748364 and passes, while d = 8
        // gives 214748363 and fails.
        if (v > (limit - d) / 10)
            return false;
        v = v * 10 + d;
    }
    out = neg ? static_cast<Int64>(0 - v) : static_cast<Int64>(v);
    return true;
}

} // namespace

// Puts Arg in place of the first "%s" as plain text, so percent signs inside it have no effect.
// Without a "%s" Arg is left out. It leaves by throwing, which NotInteger relies on.
void ConvertErrorFmt(const QString &Fmt, const QString &Arg) {
    QString msg = Fmt;
    const qsizetype at = msg.indexOf(QLatin1String("%s"));
    if (at >= 0)
        msg.replace(at, 2, Arg);
    throw EConvertError(msg);
}

// The sign of the result gives the order; its size is just a code or length difference. Letters
// outside ASCII are compared by code, so 'ж' and 'Ж' differ.
int CompareText(const QString &S1, const QString &S2) {
    const qsizetype n1 = S1.size(), n2 = S2.size(), n = std::min(n1, n2);
    const QChar *a = S1.constData(), *b = S2.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(AsciiUpper(a[i].unicode())) - int(AsciiUpper(b[i].unicode()));
        if (d != 0)
            return d;
    }
    return int(n1 - n2);
}

bool SameText(const QString &S1, const QString &S2) {
    return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

int CompareStr(const QString &S1, const QString &S2) {
    const qsizetype n1 = S1.size(), n2 = S2.size(), n = std::min(n1, n2);
    const QChar *a = S1.constData(), *b = S2.constData();
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return int(a[i].unicode()) - int(b[i].unicode());
    return int(n1 - n2);
}

bool SameStr(const QString &S1, const QString &S2) {
    return S1 == S2;
}

int AnsiCompareText(const QString &S1, const QString &S2) {
    return CompareWeighted(S1, S2, false);
}
bool AnsiSameText(const QString &S1, const QString &S2) {
    // Texts of different length cannot be equal because weights compare character by character, so
    // the cheap size test comes first. 'е' and 'ё' still count as different.
    return S1.size() == S2.size() && CompareWeighted(S1, S2, false) == 0;
}
int AnsiCompareStr(const QString &S1, const QString &S2) {
    return CompareWeighted(S1, S2, true);
}
bool AnsiSameStr(const QString &S1, const QString &S2) {
    return S1 == S2;
}

// Packs the primary weights of four characters from the zero-based From into one number, the first
// in the highest bits, so that unsigned comparison of keys gives the text order. "ab" gives
// 0x0041004200000000, below "abc" with 0x0041004200430000. Equal keys decide nothing: later
// characters, case and Ё need a further comparison. From must not be negative, as only the upper
// end is checked.
UInt64 AnsiCompareKey(const QString &S, qsizetype From) {
    // The comparison is decided by the first differing primary weight, else by the shorter string: a weight of
    // 0 stands for "past the end" (only U+0000 weighs 0 too, and then the keys tie).
    const qsizetype n = S.size();
    const QChar *p = S.constData();
    UInt64 key = 0;
    for (qsizetype i = From; i < From + 4; ++i)
        key = (key << 16) | (i < n ? WeightOf(p[i].unicode()).primary : 0);
    return key;
}

// Each character is replaced by exactly one, so positions in the result are valid in S too;
// StringReplace depends on that.
QString AnsiUpperCase(const QString &S) {
    QString r = S;
    QChar *p = r.data();
    for (qsizetype i = 0, n = r.size(); i < n; ++i)
        p[i] = QChar(FoldUpper(p[i].unicode()));
    return r;
}

QString AnsiLowerCase(const QString &S) {
    QString r = S;
    QChar *p = r.data();
    for (qsizetype i = 0, n = r.size(); i < n; ++i) {
        const char16_t c = p[i].unicode();
        p[i] = QChar(c < 0x80 ? AsciiLower(c) : QChar::toLower(c));
    }
    return r;
}

QString UpperCase(const QString &S) {
    QString r = S;
    QChar *p = r.data();
    for (qsizetype i = 0, n = r.size(); i < n; ++i)
        p[i] = QChar(AsciiUpper(p[i].unicode()));
    return r;
}

QString LowerCase(const QString &S) {
    QString r = S;
    QChar *p = r.data();
    for (qsizetype i = 0, n = r.size(); i < n; ++i)
        p[i] = QChar(AsciiLower(p[i].unicode()));
    return r;
}

QString Trim(const QString &S) {
    qsizetype b = 0, e = S.size();
    while (b < e && IsBlank(S[b]))
        ++b;
    // The e > b test stops the scan on text that is all blank, where b has already reached the
    // end, and the result is empty.
    while (e > b && IsBlank(S[e - 1]))
        --e;
    return (b == 0 && e == S.size()) ? S : S.mid(b, e - b);
}

QString TrimLeft(const QString &S) {
    qsizetype b = 0;
    while (b < S.size() && IsBlank(S[b]))
        ++b;
    return b == 0 ? S : S.mid(b);
}

QString TrimRight(const QString &S) {
    qsizetype e = S.size();
    while (e > 0 && IsBlank(S[e - 1]))
        --e;
    return e == S.size() ? S : S.left(e);
}

int Pos(const QString &SubStr, const QString &S) {
    // indexOf would find an empty text at 0 and so report position 1; here it counts as not found.
    // For other texts a miss is -1 + 1 = 0.
    if (SubStr.isEmpty())
        return 0;
    return int(S.indexOf(SubStr)) + 1;
}

int AnsiPos(const QString &SubStr, const QString &S) {
    return Pos(SubStr, S);
}

// The result counts from the start of S, not from Offset: PosEx("a", "banana", 3) is 4. An Offset
// outside the text gives 0.
int PosEx(const QString &SubStr, const QString &S, int Offset) {
    if (SubStr.isEmpty() || Offset < 1 || Offset > S.size())
        return 0;
    return int(S.indexOf(SubStr, Offset - 1)) + 1;
}

QString Copy(const QString &S, int Index, int Count) {
    // An Index below 1 moves to the start without shortening Count: Copy("abcdef", -1, 2) gives
    // "ab". Delete, in contrast, does nothing for such an Index.
    if (Index < 1)
        Index = 1;
    const qsizetype len = S.size();
    if (Count <= 0 || Index > len)
        return QString();
    const qsizetype start = Index - 1;
    // Limits Count to what is left, so a caller may pass a huge Count to mean "up to the end".
    const qsizetype cnt = std::min<qsizetype>(Count, len - start);
    return S.mid(start, cnt);
}

void Delete(QString &S, int Index, int Count) {
    if (Index < 1 || Index > S.size() || Count <= 0)
        return;
    S.remove(Index - 1, std::min<qsizetype>(Count, S.size() - (Index - 1)));
}

void Insert(const QString &Source, QString &S, int Index) {
    // Positions out of range are moved to the nearest end, so the text is inserted at the front or
    // appended, not dropped.
    if (Index < 1)
        Index = 1;
    if (Index > S.size() + 1)
        Index = int(S.size()) + 1;
    S.insert(Index - 1, Source);
}

QString StringOfChar(QChar Ch, int Count) {
    return Count <= 0 ? QString() : QString(Count, Ch);
}

QString QuotedStr(const QString &S) {
    return AnsiQuotedStr(S, u'\'');
}

// Quotes inside the text are doubled, so with an apostrophe it's becomes 'it''s'; AnsiDequotedStr
// reverses this.
QString AnsiQuotedStr(const QString &S, QChar Quote) {
    QString r;
    r.reserve(S.size() + 2);
    r += Quote;
    for (QChar c : S) {
        r += c;
        if (c == Quote)
            r += c;
    }
    r += Quote;
    return r;
}

// Undoes the quoting up to the first single quote character: 'a''b'c gives a'b. Text without an
// opening or a closing quote comes back unchanged, including any quote it has.
QString AnsiDequotedStr(const QString &S, QChar Quote) {
    if (S.isEmpty() || S[0] != Quote)
        return S;
    QString r;
    qsizetype i = 1;
    const qsizetype n = S.size();
    while (i < n) {
        if (S[i] == Quote) {
            if (i + 1 < n && S[i + 1] == Quote) {
                r += Quote;
                i += 2;
                continue;
            }
            return r; // closing quote; anything after it is dropped
        }
        r += S[i++];
    }
    return S; // no closing quote
}

int LastDelimiter(const QString &Delimiters, const QString &S) {
    for (qsizetype i = S.size() - 1; i >= 0; --i)
        if (Delimiters.contains(S[i]))
            return int(i) + 1;
    return 0;
}

QString StringReplace(const QString &S, const QString &OldPattern, const QString &NewPattern, TReplaceFlags Flags) {
    // An empty pattern would match without moving the search position, and with rfReplaceAll the
    // loop would not end.
    if (OldPattern.isEmpty())
        return S;
    const bool all = Flags & rfReplaceAll;
    const bool ic = Flags & rfIgnoreCase;
    // The search runs on folded copies, but the output is cut from S at the same positions, so
    // text outside the matches keeps its case.
    const QString hay = ic ? AnsiUpperCase(S) : S;
    const QString needle = ic ? AnsiUpperCase(OldPattern) : OldPattern;
    QString r;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = hay.indexOf(needle, from);
        if (at < 0)
            break;
        r += QStringView(S).mid(from, at - from);
        r += NewPattern;
        // Continues behind the match in the source, so inserted text is not searched again:
        // replacing every "aa" by "b" in "aaa" gives "ba".
        from = at + needle.size();
        if (!all)
            break;
    }
    r += QStringView(S).mid(from);
    return r;
}

QString AdjustLineBreaks(const QString &S, TTextLineBreakStyle Style) {
    const QLatin1String br = Style == tlbsCRLF ? QLatin1String("\r\n") : QLatin1String("\n");
    QString r;
    r.reserve(S.size() + S.size() / 16);
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = S[i];
        if (c == u'\r' || c == u'\n') {
            // Either order of CR and LF counts as one break, and a lone character is a break too.
            // Two equal characters are two breaks, so empty lines survive.
            const QChar pair = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 < n && S[i + 1] == pair)
                ++i;
            r += br;
        } else {
            r += c;
        }
    }
    return r;
}

bool IsValidIdent(const QString &Ident, bool AllowDots) {
    if (Ident.isEmpty())
        return false;
    // True while the next character must begin a part, where digits are not allowed. A dot sets it
    // again, so "a..b" fails in the loop and "a." fails at the final return.
    bool start = true;
    for (QChar ch : Ident) {
        const char16_t c = ch.unicode();
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (start) {
            if (!alpha)
                return false;
            start = false;
        } else if (c == '.' && AllowDots) {
            start = true;
        } else if (!alpha && !digit) {
            return false;
        }
    }
    return !start;
}

QString IntToStr(Int64 Value) {
    return QString::number(Value);
}
QString UIntToStr(UInt64 Value) {
    return QString::number(Value);
}

namespace {
// The digit count is a minimum: longer values are not cut.
QString HexDigits(UInt64 v, int digits) {
    QString r = QString::number(v, 16).toUpper();
    if (r.size() < digits)
        r.prepend(QString(digits - r.size(), u'0'));
    return r;
}
} // namespace

QString IntToHex(Integer Value, int Digits) {
    // The cast to Cardinal prevents sign extension to 64 bits: -1 gives FFFFFFFF and not sixteen F
    // digits.
    return HexDigits(static_cast<Cardinal>(Value), Digits);
}
QString IntToHex(Cardinal Value, int Digits) {
    return HexDigits(Value, Digits);
}
QString IntToHex(Int64 Value, int Digits) {
    return HexDigits(static_cast<UInt64>(Value), Digits);
}
QString IntToHex(UInt64 Value, int Digits) {
    return HexDigits(Value, Digits);
}

bool TryStrToInt(const QString &S, Integer &Value) {
    Int64 v;
    // On failure Value is left as it was. The hex limit selects the 32-bit wrap in ParseInt.
    if (!ParseInt(S, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max(), 0xFFFFFFFFull, v))
        return false;
    Value = static_cast<Integer>(v);
    return true;
}

Integer StrToInt(const QString &S) {
    Integer v;
    if (!TryStrToInt(S, v))
        NotInteger(S);
    return v;
}

Integer StrToIntDef(const QString &S, Integer Default) {
    Integer v;
    return TryStrToInt(S, v) ? v : Default;
}

bool TryStrToInt64(const QString &S, Int64 &Value) {
    return ParseInt(S, std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max(),
                    std::numeric_limits<UInt64>::max(), Value);
}

Int64 StrToInt64(const QString &S) {
    Int64 v;
    if (!TryStrToInt64(S, v))
        NotInteger(S);
    return v;
}

Int64 StrToInt64Def(const QString &S, Int64 Default) {
    Int64 v;
    return TryStrToInt64(S, v) ? v : Default;
}

// Multiplies before dividing, in 64 bits, which hold any product of two 32-bit values. The result
// -1 also stands for a zero divisor or a quotient out of range, so a caller cannot tell these from
// a true -1.
Integer MulDiv(Integer Number, Integer Numerator, Integer Denominator) {
    if (Denominator == 0)
        return -1;
    const Int64 p = Int64(Number) * Int64(Numerator);
    const Int64 d = Denominator;
    Int64 q = p / d;
    const Int64 rem = p % d;
    // Round half away from zero: compare twice the remainder with the divisor.
    if (rem != 0) {
        const UInt64 r2 = UInt64(rem < 0 ? -rem : rem) * 2;
        const UInt64 ad = UInt64(d < 0 ? -d : d);
        // MulDiv(5, 1, 2) has quotient 2 and remainder 1; 2 >= 2 moves it to 3. The direction
        // comes from the signs of p and d because a quotient of 0, as in -1 / 2, has no sign.
        if (r2 >= ad)
            q += ((p < 0) != (d < 0)) ? -1 : 1;
    }
    if (q > std::numeric_limits<Integer>::max() || q < std::numeric_limits<Integer>::min())
        return -1;
    return static_cast<Integer>(q);
}

namespace {
// The range is tested before the cast, since converting a NaN or a value out of range is
// undefined. The lower bound itself, -2^63, fits and is accepted.
Int64 ToInt64Checked(Extended r) {
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (!std::isfinite(r) || r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return static_cast<Int64>(r);
}
} // namespace

// Follows the current rounding mode: by default halves go to the even neighbour, so 2.5 gives 2
// and 3.5 gives 4.
Int64 Round(Extended X) {
    return ToInt64Checked(std::nearbyint(X));
}
Int64 Trunc(Extended X) {
    return ToInt64Checked(std::trunc(X));
}
// Keeps the sign of X: -2.75 gives -0.75, so Int(X) + Frac(X) gives X back for finite values.
Extended Frac(Extended X) {
    return X - std::trunc(X);
}
Extended Int(Extended X) {
    return std::trunc(X);
}
