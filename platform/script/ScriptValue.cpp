/*
 * Implements the slow paths of TfsValue: conversions between the types a script value can hold,
 * the text form of numbers, and a single-byte character code table. The inline accessors answer
 * when the tag already matches and come here otherwise. A Ref value passes each conversion on to
 * its target, so a var parameter converts like the variable behind it. A conversion without a rule
 * ends in convertError, which raises EVariantError with both type names.
 */
#include "platform/script/ScriptValue.h"

#include "platform/rtl/Exceptions.h"

#include <cmath>

namespace {

// Entry i is the character for code 0x80 + i. Only the first 64 entries are filled, because codes
// from 0xC0 up are computed by offset in both directions.
const char16_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C,
    0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A,
    0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9,
    0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Being noreturn, it lets the switches below end in a call to it without returning a value. For a
// Ref, TypeName gives the target's type, so the message names the real one.
[[noreturn]] void convertError(const TfsValue &v, const char *to) {
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(v.TypeName(), QLatin1String(to)));
}

} // namespace

QChar fsDecimalSeparator = QLatin1Char(',');

// ASCII maps to itself and the range 0x0410 to 0x044F by offset: 0x0430 gives 0x0430 - 0x0410 +
// 0xC0 = 0xE0. Other characters are searched for in the table.
int fsCharCode(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u;
    if (u >= 0x0410 && u <= 0x044F)
        return u - 0x0410 + 0xC0;
    for (int i = 0; i < 64; ++i)
        if (kHighHalf[i] == u)
            return 0x80 + i;
    // A character that the table lacks keeps its own number if that fits a byte, otherwise it
    // becomes a question mark.
    return u < 0x100 ? u : '?';
}

// Only the low byte counts, so 0x1E0 is read as 0xE0 and gives 0x0430, and -1 is read as 0xFF. The
// mask also keeps the table index within 0 to 63.
QChar fsCodeChar(int code) {
    code &= 0xFF;
    if (code < 0x80)
        return QChar(code);
    if (code >= 0xC0)
        return QChar(char16_t(0x0410 + code - 0xC0));
    return QChar(kHighHalf[code - 0x80]);
}

QString TfsValue::TypeName() const {
    switch (FType) {
    case TfsVarType::Empty: return QStringLiteral("Empty");
    case TfsVarType::Null: return QStringLiteral("Null");
    case TfsVarType::Bool: return QStringLiteral("Boolean");
    case TfsVarType::Int: return QStringLiteral("Integer");
    case TfsVarType::Float: return QStringLiteral("Double");
    case TfsVarType::String: return QStringLiteral("String");
    case TfsVarType::Object: return QStringLiteral("Object");
    case TfsVarType::Array: return QStringLiteral("Array");
    case TfsVarType::Set: return QStringLiteral("Set");
    case TfsVarType::Ref: return RefTarget()->TypeName();
    case TfsVarType::Dispatch: return QStringLiteral("Dispatch");
    }
    return QString();
}

// Empty counts as 0, but Null falls to the default branch and raises.
Int64 TfsValue::ConvertInt64() const {
    switch (FType) {
    case TfsVarType::Empty: return 0;
    case TfsVarType::Bool:
    case TfsVarType::Int: return FScalar.Int;
    case TfsVarType::Float: {
        // The limit lies just below 2^63, about 9.223e18, so the cast cannot overflow. NaN and
        // infinities are refused too.
        if (!std::isfinite(FScalar.Float) || std::fabs(FScalar.Float) > 9.2e18)
            convertError(*this, "Int64");
        // Banker's rounding, as the class library's variant conversion does.
        return static_cast<Int64>(std::nearbyint(FScalar.Float));
    }
    case TfsVarType::String: {
        bool ok = false;
        const QString t = FStr.trimmed();
        // Whole numbers are tried first, so long ones keep all their digits instead of passing
        // through a double. Then "$FF" is read as hexadecimal 255, and last "2.5" is parsed as a
        // double and rounded to 2.
        Int64 r = t.toLongLong(&ok);
        if (!ok && t.startsWith(QLatin1Char('$')))
            r = t.mid(1).toLongLong(&ok, 16);
        if (!ok) {
            const double d = t.toDouble(&ok);
            if (ok && std::isfinite(d) && std::fabs(d) < 9.2e18)
                return static_cast<Int64>(std::nearbyint(d));
            convertError(*this, "Integer");
        }
        return r;
    }
    case TfsVarType::Object: return static_cast<Int64>(reinterpret_cast<intptr_t>(FScalar.Ptr));
    case TfsVarType::Ref: return RefTarget()->AsInt64();
    case TfsVarType::Set: {
        // A set of small ordinals is its bit mask, as the class library keeps sets of up to 64 members; this is
        // how [beLeft, beTop] reaches a set variable or a published set property.
        const std::bitset<256> &b = SetData()->Bits;
        // The set {0, 3} gives 1 + 8 = 9. A member numbered 63 or higher raises, so the result is
        // never negative.
        if ((b >> 63).none())
            return static_cast<Int64>((b & std::bitset<256>(~0ULL >> 1)).to_ullong());
        convertError(*this, "Integer");
    }
    default: convertError(*this, "Integer");
    }
}

double TfsValue::ConvertFloat() const {
    switch (FType) {
    case TfsVarType::Empty: return 0;
    case TfsVarType::Bool:
    case TfsVarType::Int: return static_cast<double>(FScalar.Int);
    case TfsVarType::Float: return FScalar.Float;
    case TfsVarType::String: {
        bool ok = false;
        QString t = FStr.trimmed();
        double d = t.toDouble(&ok);
        // The text is tried with a point first, then with commas turned into points: "3,14"
        // becomes "3.14". This does not depend on fsDecimalSeparator.
        if (!ok) {
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            d = t.toDouble(&ok);
        }
        if (!ok)
            convertError(*this, "Double");
        return d;
    }
    case TfsVarType::Ref: return RefTarget()->AsFloat();
    default: convertError(*this, "Double");
    }
}

bool TfsValue::AsBoolean() const {
    switch (FType) {
    case TfsVarType::Empty: return false;
    case TfsVarType::Bool:
    case TfsVarType::Int: return FScalar.Int != 0;
    case TfsVarType::Float: return FScalar.Float != 0;
    case TfsVarType::String:
        if (FStr.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (FStr.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        // Other texts count as numbers: "0" is False, "0,5" is True, and a text that is no number
        // raises from ConvertFloat.
        return AsFloat() != 0;
    case TfsVarType::Object: return FScalar.Ptr != nullptr;
    case TfsVarType::Ref: return RefTarget()->AsBoolean();
    default: convertError(*this, "Boolean");
    }
}

static QString floatText(double d) {
    if (std::isnan(d))
        return QStringLiteral("NAN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3.
    QString s = QString::number(d, 'g', 15);
    const int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // "1e+20" is written "1E20", "1.5e-07" as "1.5E-7".
        QString mant = s.left(e), exp = s.mid(e + 1);
        // The sign must be read before the next line removes it. The loop then drops leading zeros
        // but keeps the last digit, so the exponent never becomes empty.
        const bool neg = exp.startsWith(QLatin1Char('-'));
        exp.remove(0, (exp.startsWith(QLatin1Char('-')) || exp.startsWith(QLatin1Char('+'))) ? 1 : 0);
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    // Done last, since QString::number writes a point whatever the locale.
    s.replace(QLatin1Char('.'), fsDecimalSeparator);
    return s;
}

QString TfsValue::AsString() const {
    switch (FType) {
    case TfsVarType::Empty: return QString();
    // Null raises while Empty gives an empty text; convertError does not return, so nothing falls
    // through to Bool.
    case TfsVarType::Null: convertError(*this, "String");
    case TfsVarType::Bool: return FScalar.Int ? QStringLiteral("True") : QStringLiteral("False");
    case TfsVarType::Int: return QString::number(FScalar.Int);
    case TfsVarType::Float: return floatText(FScalar.Float);
    case TfsVarType::String: return FStr;
    case TfsVarType::Object: return QString::number(static_cast<qulonglong>(reinterpret_cast<quintptr>(FScalar.Ptr)));
    case TfsVarType::Ref: return RefTarget()->AsString();
    default: convertError(*this, "String");
    }
}

// Empty and Null mean nil. An Int is taken as an address, the reverse of what ConvertInt64 does
// with an Object.
void *TfsValue::ConvertObject() const {
    switch (FType) {
    case TfsVarType::Empty:
    case TfsVarType::Null: return nullptr;
    case TfsVarType::Object: return FScalar.Ptr;
    case TfsVarType::Int: return reinterpret_cast<void *>(static_cast<intptr_t>(FScalar.Int));
    case TfsVarType::Ref: return RefTarget()->AsObject();
    default: convertError(*this, "Object");
    }
}

// Gives StrData something lasting to refer to when the value holds no string.
const QString &TfsValue::EmptyString() {
    static const QString empty;
    return empty;
}
