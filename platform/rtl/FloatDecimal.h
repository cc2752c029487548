#pragma once
// Internal: a float as rounded decimal digits, shared by the float and mask formatters.
#include <QByteArray>
#include <QChar>
#include <QString>

namespace qv_float {

inline constexpr int kNoDecimals = 9999;

struct TFloatDecimal {
    enum Kind { Finite, NaN, PosInf, NegInf } Special = Finite;
    bool Negative = false;
    int Exponent = 0;  // value = 0.Digits * 10^Exponent
    QByteArray Digits; // no trailing zeros; empty for zero
};

// Rounded to Precision significant digits and, unless kNoDecimals, to Decimals places after the point.
TFloatDecimal Decompose(double Value, int Precision, int Decimals);
QString SpecialText(const TFloatDecimal &D);
QString GroupThousands(const QString &IntPart, QChar Sep);
QString Exponent(int E, int MinDigits, bool PlusSign);

} // namespace qv_float
