/*
 * Expands a format text in one pass from left to right. Plain characters are copied, and each
 * specifier is parsed into index, alignment, width, precision and type, then takes one argument,
 * turns it into text and pads it. The position in the text and the argument index are the shared
 * state of the loop, and the local number() advances both. A specifier that cannot be parsed or
 * does not suit its argument ends the whole call with EConvertError, so no partial text is
 * returned.
 */
#include "platform/rtl/StrFormat.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatUtils.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>

namespace {

// Widths and precisions beyond this are refused: a format text from outside must not exhaust memory.
constexpr Int64 kMaxWidth = 1'000'000;

[[noreturn]] void Invalid(const QString &fmt) {
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
}
[[noreturn]] void NoArgument(const QString &fmt) {
    throw EConvertError(QStringLiteral("No argument for format '%1'").arg(fmt));
}

// Tells which variants the integer types accept. There is no conversion between kinds: a Double
// given to "%d" or an integer given to "%f" is refused.
bool IsIntArg(const Variant &v) {
    switch (v.Type()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return true;
    default:
        return false;
    }
}

bool IsFloatArg(const Variant &v) {
    return v.Type() == varDouble || v.Type() == varSingle || v.Type() == varCurrency || v.Type() == varDate;
}

} // namespace

QString Format(const QString &Fmt, const TVarArgs &Args, const TFormatSettings &fs) {
    QString out;
    out.reserve(Fmt.size() + 16);
    std::size_t argIndex = 0;
    const qsizetype n = Fmt.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Fmt[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        // Handled before any parsing, so "%%" uses up no argument.
        if (i + 1 < n && Fmt[i + 1] == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        ++i;
        // Reads one number at the current position. The return value tells an explicit 0 from a
        // missing number, and '*' uses up an integer argument, which may be negative.
        auto number = [&](int &value) -> bool { // digits or '*'; false when neither
            if (i < n && Fmt[i] == u'*') {
                ++i;
                if (argIndex >= Args.size())
                    NoArgument(Fmt);
                if (!IsIntArg(Args[argIndex]))
                    Invalid(Fmt);
                const Int64 v = Args[argIndex++].AsInt64();
                if (v > kMaxWidth || v < -kMaxWidth)
                    Invalid(Fmt);
                value = static_cast<int>(v);
                return true;
            }
            bool any = false;
            Int64 v = 0;
            while (i < n && Fmt[i].isDigit() && Fmt[i].unicode() < 128) {
                v = v * 10 + (Fmt[i].unicode() - '0');
                // Checked after each digit, so v stays far below the Int64 limit however many
                // digits follow.
                if (v > kMaxWidth)
                    Invalid(Fmt);
                ++i;
                any = true;
            }
            value = static_cast<int>(v);
            return any;
        };
        int width = -1, prec = -1, tmp = 0;
        bool left = false;
        // Index first: "%1:s".
        const qsizetype save = i;
        const std::size_t saveArg = argIndex;
        // A number is an index only if ':' follows. The index is zero-based and moves the running
        // position: after "%1:s" has taken the second argument, a plain "%s" takes the third.
        if (number(tmp) && i < n && Fmt[i] == u':') {
            ++i;
            if (tmp < 0)
                Invalid(Fmt);
            argIndex = std::size_t(tmp);
        } else {
            // The number was a width, so both positions go back and it is read again below.
            // Without restoring argIndex, "%*d" would use up its width argument twice.
            i = save;
            argIndex = saveArg;
        }
        if (i < n && Fmt[i] == u'-') {
            left = true;
            ++i;
        }
        // A negative width from '*' ends up as no padding, since it is never greater than the text
        // length; left alignment comes from '-' alone.
        if (number(tmp))
            width = tmp;
        if (i < n && Fmt[i] == u'.') {
            ++i;
            // A bare '.' means precision 0, unlike a missing precision, which stays -1 and selects
            // the default of the type.
            if (!number(tmp))
                tmp = 0;
            prec = tmp;
        }
        if (i >= n)
            Invalid(Fmt);
        const char16_t type = QChar(Fmt[i]).toUpper().unicode();
        ++i;
        if (argIndex >= Args.size())
            NoArgument(Fmt);
        const Variant &a = Args[argIndex++];
        QString text;
        switch (type) {
        case 'D':
        case 'U': {
            if (!IsIntArg(a))
                Invalid(Fmt);
            Int64 v = a.AsInt64();
            QString digits;
            bool neg = false;
            if (type == 'U') {
                // Types narrower than Int64 are reduced to 32 bits, so an Integer -1 prints as
                // 4294967295 and not as a 64-bit value.
                const UInt64 u = a.Type() == varInt64 ? static_cast<UInt64>(v) : static_cast<Cardinal>(v);
                digits = QString::number(u);
            } else {
                neg = v < 0;
                // The magnitude is taken in unsigned arithmetic because the lowest Int64 has no
                // positive counterpart.
                digits = neg ? QString::number(static_cast<UInt64>(0) - static_cast<UInt64>(v)) : QString::number(v);
            }
            // For integers the precision is a minimum number of digits, and the sign is added
            // after the zeros: "%5.3d" with -7 gives "007", then "-007", then " -007".
            if (prec > digits.size())
                digits.prepend(QString(prec - digits.size(), u'0'));
            text = neg ? u'-' + digits : digits;
            break;
        }
        case 'X': {
            if (!IsIntArg(a))
                Invalid(Fmt);
            const Int64 v = a.AsInt64();
            const UInt64 u = a.Type() == varInt64 ? static_cast<UInt64>(v) : static_cast<Cardinal>(v);
            text = QString::number(u, 16).toUpper();
            if (prec > text.size())
                text.prepend(QString(prec - text.size(), u'0'));
            break;
        }
        case 'E':
        case 'F':
        case 'G':
        case 'N':
        case 'M': {
            if (!IsFloatArg(a))
                Invalid(Fmt);
            const double v = a.Type() == varCurrency ? a.AsCurrency() : a.AsDouble();
            // For E and G the precision goes into the third argument of FloatToStrF, 15 by
            // default. F, N and M pass 18 there and use the precision as the fourth, by default 2,
            // or fs.CurrencyDecimals for M.
            switch (type) {
            case 'E':
                text = FloatToStrF(v, ffExponent, prec < 0 ? 15 : prec, 3, fs);
                break;
            case 'F':
                text = FloatToStrF(v, ffFixed, 18, prec < 0 ? 2 : prec, fs);
                break;
            case 'G':
                text = FloatToStrF(v, ffGeneral, prec < 0 ? 15 : prec, 0, fs);
                break;
            case 'N':
                text = FloatToStrF(v, ffNumber, 18, prec < 0 ? 2 : prec, fs);
                break;
            default:
                text = FloatToStrF(v, ffCurrency, 18, prec < 0 ? fs.CurrencyDecimals : prec, fs);
                break;
            }
            break;
        }
        case 'S': {
            if (!a.IsString())
                Invalid(Fmt);
            text = a.StringRef();
            // For strings the precision is a maximum length: "%.3s" with "abcdef" gives "abc".
            if (prec >= 0 && prec < text.size())
                text.truncate(prec);
            break;
        }
        case 'P': {
            std::uintptr_t p;
            if (a.Type() == varObject)
                p = reinterpret_cast<std::uintptr_t>(a.AsObject());
            else if (IsIntArg(a))
                p = static_cast<std::uintptr_t>(a.AsInt64());
            else
                Invalid(Fmt);
            text = QString::number(static_cast<UInt64>(p), 16).toUpper();
            // Two hex digits for each byte of a pointer, so the precision has no effect here.
            const int digits = int(sizeof(void *) * 2);
            if (text.size() < digits)
                text.prepend(QString(digits - text.size(), u'0'));
            break;
        }
        default:
            Invalid(Fmt);
        }
        // Width is only a minimum; longer text is kept whole.
        if (width > text.size()) {
            const QString pad(width - text.size(), u' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

QString Format(const QString &Fmt, const TVarArgs &Args) {
    // Reads the global at each call, so a change to FormatSettings shows in the next result.
    return Format(Fmt, Args, FormatSettings);
}
