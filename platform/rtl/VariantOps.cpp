// Arithmetic, logic and comparison of Variants.
#include "platform/rtl/Variants.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>

namespace {

// How an operand takes part in arithmetic.
enum Kind { kEmpty, kNull, kBool, kInt, kInt64, kCurrency, kDouble, kDate, kString, kOther };

// Sorts type codes into the few groups the operators distinguish. Arrays, objects, interfaces and
// error codes land in kOther, because an array's code carries the varArray flag and matches no
// plain case.
Kind KindOf(const Variant &v) {
    switch (v.Type()) {
    case varEmpty:
        return kEmpty;
    case varNull:
        return kNull;
    case varBoolean:
        return kBool;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
        return kInt;
    case varInt64:
        return kInt64;
    case varCurrency:
        return kCurrency;
    case varSingle:
    case varDouble:
        return kDouble;
    case varDate:
        return kDate;
    case varString:
    case varOleStr:
        return kString;
    default:
        return kOther;
    }
}

[[noreturn]] void InvalidOp() {
    throw EVariantError(QStringLiteral("Invalid variant operation"));
}
[[noreturn]] void IntOverflow() {
    throw EIntOverflow(QStringLiteral("Integer overflow"));
}

// Gives the narrowest of Integer and Int64 that holds the value: 2147483647 stays an Integer,
// 2147483648 becomes an Int64.
Variant MakeInt(Int64 v) {
    if (v >= std::numeric_limits<Integer>::min() && v <= std::numeric_limits<Integer>::max())
        return Variant(Integer(v));
    return Variant(v);
}

enum Op { opAdd, opSub, opMul };

// The builtins report overflow instead of relying on signed wraparound, which is undefined in C++.
Int64 IntOp(Op op, Int64 a, Int64 b) {
    Int64 r = 0;
    bool of = false;
    switch (op) {
    case opAdd:
        of = __builtin_add_overflow(a, b, &r);
        break;
    case opSub:
        of = __builtin_sub_overflow(a, b, &r);
        break;
    case opMul:
        of = __builtin_mul_overflow(a, b, &r);
        break;
    }
    if (of)
        IntOverflow();
    return r;
}

double DblOp(Op op, double a, double b) {
    switch (op) {
    case opAdd:
        return a + b;
    case opSub:
        return a - b;
    default:
        return a * b;
    }
}

// A string meeting a number takes part as a Double; Empty as 0.
Variant Arith(Op op, const Variant &a, const Variant &b) {
    Kind ka = KindOf(a), kb = KindOf(b);
    // Null is tested before the unsupported kinds, so Null plus an object is Null and raises
    // nothing.
    if (ka == kNull || kb == kNull)
        return Null();
    if (ka == kOther || kb == kOther)
        InvalidOp();
    if (ka == kString && kb == kString) {
        // Two texts are joined only by addition: '2' + '3' is '23', while '2' * '3' is the Double
        // 6.
        if (op == opAdd)
            return Variant(a.StringRef() + b.StringRef());
        return Variant(DblOp(op, a.AsDouble(), b.AsDouble()));
    }
    // Empty next to a text counts as '' in an addition, so Empty + '5' stays the text '5'.
    // Subtraction and multiplication go on below and treat Empty as 0.
    if (op == opAdd && ((ka == kString && kb == kEmpty) || (ka == kEmpty && kb == kString)))
        return Variant(a.AsString() + b.AsString());
    // Only the kind is relabelled here; the text is parsed by AsDouble further down, which raises
    // when it is not a number.
    if (ka == kString)
        ka = kDouble;
    if (kb == kString)
        kb = kDouble;
    if (ka == kEmpty && kb == kEmpty)
        return Variant(0);
    if (ka == kEmpty)
        ka = kb == kDate ? kDouble : kInt;
    if (kb == kEmpty)
        kb = ka == kDate ? kDouble : kInt;
    // A Boolean counts as an integer with True as -1, so True + True is -2.
    if (ka == kBool)
        ka = kInt;
    if (kb == kBool)
        kb = kInt;
    // Dates: date +/- number is a date; date - date and anything else is a Double.
    if (ka == kDate || kb == kDate) {
        const double r = DblOp(op, a.AsDouble(), b.AsDouble());
        // A date plus 1 is the next day as a date, while the difference of two dates is a number
        // of days. A number minus a date, or a date multiplied, is a Double too.
        if ((op == opAdd && !(ka == kDate && kb == kDate)) || (op == opSub && ka == kDate && kb != kDate))
            return Variant::FromDateTime(r);
        return Variant(r);
    }
    // Double is tested before Currency, so a Currency times a Double is a Double and is not
    // rounded to four decimals.
    if (ka == kDouble || kb == kDouble)
        return Variant(DblOp(op, a.AsDouble(), b.AsDouble()));
    // An integer operand is first converted to Currency. FromCurrency then rounds the result to
    // four decimals and raises when it is out of range.
    if (ka == kCurrency || kb == kCurrency)
        return Variant::FromCurrency(DblOp(op, a.AsCurrency(), b.AsCurrency()));
    // The sum or product is formed in 64 bits. An Int64 operand keeps the result Int64 even when
    // it is small; otherwise MakeInt narrows it. The overflow check matters for smaller types as
    // well: 4294967295 squared does not fit an Int64.
    const Int64 r = IntOp(op, a.AsInt64(), b.AsInt64());
    if (ka == kInt64 || kb == kInt64)
        return Variant(r);
    return MakeInt(r);
}

// Fractions are rounded, not cut, and numeric text is parsed, both by AsInt64. Callers must deal
// with Null first, since converting it raises.
Int64 IntOperand(const Variant &v) {
    const Kind k = KindOf(v);
    if (k == kOther)
        InvalidOp();
    return v.AsInt64();
}

enum LogicOp { lgAnd, lgOr, lgXor };

Variant Logic(LogicOp op, const Variant &a, const Variant &b) {
    const Kind ka = KindOf(a), kb = KindOf(b);
    if (ka == kNull || kb == kNull)
        return Null();
    if (ka == kOther || kb == kOther)
        InvalidOp();
    // Booleans (or a Boolean with a text like 'True') give a Boolean.
    if ((ka == kBool && (kb == kBool || kb == kString)) || (kb == kBool && ka == kString)) {
        const bool x = a.AsBoolean(), y = b.AsBoolean();
        switch (op) {
        case lgAnd:
            return Variant(x && y);
        case lgOr:
            return Variant(x || y);
        default:
            return Variant(x != y);
        }
    }
    // All other pairs work bit by bit, two texts and a Boolean beside a number included. True is
    // -1, all bits set, so True and 6 gives 6.
    const Int64 x = IntOperand(a), y = IntOperand(b);
    Int64 r;
    switch (op) {
    case lgAnd:
        r = x & y;
        break;
    case lgOr:
        r = x | y;
        break;
    default:
        r = x ^ y;
        break;
    }
    return (ka == kInt64 || kb == kInt64) ? Variant(r) : MakeInt(r);
}

// A NaN on either side would come out as 0, that is equal, so the caller must sort out NaN
// beforehand.
int Sign3(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

TVariantRelationship FromSign(int s) {
    return s < 0 ? vrLessThan : (s > 0 ? vrGreaterThan : vrEqual);
}

} // namespace

Variant VarAdd(const Variant &A, const Variant &B) {
    return Arith(opAdd, A, B);
}
Variant VarSub(const Variant &A, const Variant &B) {
    return Arith(opSub, A, B);
}
Variant VarMul(const Variant &A, const Variant &B) {
    return Arith(opMul, A, B);
}

// The result is a Double even for two integers: 7 / 2 is 3.5. Empty counts as 0, so it raises as a
// divisor.
Variant operator/(const Variant &A, const Variant &B) {
    const Kind ka = KindOf(A), kb = KindOf(B);
    if (ka == kNull || kb == kNull)
        return Null();
    if (ka == kOther || kb == kOther)
        InvalidOp();
    const double x = A.AsDouble(), y = B.AsDouble();
    // Checked by hand because C++ would quietly yield infinity or NaN. Zero or NaN over zero
    // raises EInvalidOp; any other dividend raises EZeroDivide.
    if (y == 0) {
        if (x == 0 || std::isnan(x))
            throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    }
    return Variant(x / y);
}

// Both operands are rounded to integers before dividing, so 7.6 div 2 is 8 div 2 = 4. The quotient
// is cut toward zero: -7 div 2 is -3.
Variant VarIntDiv(const Variant &A, const Variant &B) {
    if (A.IsNull() || B.IsNull())
        return Null();
    const Int64 x = IntOperand(A), y = IntOperand(B);
    if (y == 0)
        throw EDivByZero(QStringLiteral("Division by zero"));
    // The one quotient that does not fit: the smallest Int64 has no positive counterpart.
    if (x == std::numeric_limits<Int64>::min() && y == -1)
        IntOverflow();
    const Int64 r = x / y;
    return (A.Type() == varInt64 || B.Type() == varInt64) ? Variant(r) : MakeInt(r);
}

Variant VarMod(const Variant &A, const Variant &B) {
    if (A.IsNull() || B.IsNull())
        return Null();
    const Int64 x = IntOperand(A), y = IntOperand(B);
    if (y == 0)
        throw EDivByZero(QStringLiteral("Division by zero"));
    // Any remainder by -1 is 0. Answering directly avoids dividing the smallest Int64 by -1, which
    // overflows even when only the remainder is wanted. Otherwise the sign follows the dividend:
    // -7 mod 3 is -1.
    const Int64 r = y == -1 ? 0 : x % y;
    return (A.Type() == varInt64 || B.Type() == varInt64) ? Variant(r) : MakeInt(r);
}

Variant VarAnd(const Variant &A, const Variant &B) {
    return Logic(lgAnd, A, B);
}
Variant VarOr(const Variant &A, const Variant &B) {
    return Logic(lgOr, A, B);
}
Variant VarXor(const Variant &A, const Variant &B) {
    return Logic(lgXor, A, B);
}

Variant VarShl(const Variant &A, const Variant &B) {
    if (A.IsNull() || B.IsNull())
        return Null();
    const Int64 x = IntOperand(A), n = IntOperand(B);
    // Only the left operand's type picks the width; an Int64 count does not widen the shift. The
    // count is masked to that width, so an Integer shifted by 33 moves by 1, and shifting as
    // unsigned keeps negative values well defined.
    if (A.Type() == varInt64)
        return Variant(static_cast<Int64>(static_cast<UInt64>(x) << (n & 63)));
    return Variant(static_cast<Integer>(static_cast<Cardinal>(x) << (n & 31)));
}

// Zeros come in from the left whatever the sign: the Integer -1 shifted by 1 gives 2147483647.
// Width and count masking follow the same rule as in VarShl.
Variant VarShr(const Variant &A, const Variant &B) {
    if (A.IsNull() || B.IsNull())
        return Null();
    const Int64 x = IntOperand(A), n = IntOperand(B);
    if (A.Type() == varInt64)
        return Variant(static_cast<Int64>(static_cast<UInt64>(x) >> (n & 63)));
    return Variant(static_cast<Integer>(static_cast<Cardinal>(x) >> (n & 31)));
}

Variant VarNot(const Variant &A) {
    switch (KindOf(A)) {
    case kNull:
        return Null();
    case kBool:
        return Variant(!A.AsBoolean());
    case kString: {
        // 'True'/'False' negate as Booleans, numeric text bitwise.
        const QString t = Trim(A.StringRef());
        if (SameText(t, QStringLiteral("True")) || SameText(t, QStringLiteral("False")))
            return Variant(!SameText(t, QStringLiteral("True")));
        // '5' becomes -6; text with a fraction is rounded before its bits are flipped.
        return MakeInt(~A.AsInt64());
    }
    case kInt64:
        return Variant(~A.AsInt64());
    case kOther:
        InvalidOp();
    default:
        // Empty counts as 0 and gives -1. A Double is rounded first, so 2.6 becomes 3 and then -4.
        return MakeInt(~A.AsInt64());
    }
}

Variant VarNeg(const Variant &A) {
    switch (KindOf(A)) {
    case kNull:
        return Null();
    case kEmpty:
        return Variant(0);
    case kBool:
    case kInt:
        // These kinds hold at most 32 bits, so negating in 64 bits cannot overflow. -2147483648
        // comes back as an Int64, and True, being -1, becomes 1.
        return MakeInt(-A.AsInt64());
    case kInt64: {
        const Int64 v = A.AsInt64();
        if (v == std::numeric_limits<Int64>::min())
            IntOverflow();
        return Variant(-v);
    }
    case kCurrency:
        return Variant::FromCurrency(-A.AsCurrency());
    case kDate:
        return Variant::FromDateTime(-A.AsDouble());
    case kDouble:
    case kString:
        return Variant(-A.AsDouble());
    default:
        InvalidOp();
    }
}

// Converts both sides to text whatever their types, so 1 and 2 give '12', where VarAdd would give
// 3.
Variant VarConcat(const Variant &A, const Variant &B) {
    if (A.IsNull() || B.IsNull())
        return Null();
    return Variant(A.AsString() + B.AsString());
}

TVariantRelationship VarCompareValue(const Variant &A, const Variant &B) {
    const Kind ka = KindOf(A), kb = KindOf(B);
    // For comparison Null equals Null and sorts before everything else, unlike in arithmetic,
    // where it makes the result Null.
    if (ka == kNull || kb == kNull) {
        if (ka == kb)
            return vrEqual;
        return ka == kNull ? vrLessThan : vrGreaterThan;
    }
    if (ka == kInt && kb == kInt)
        return FromSign(A.RawInt() < B.RawInt() ? -1 : (A.RawInt() > B.RawInt() ? 1 : 0));
    // Two texts compare as text, case-sensitively, even when both hold numbers.
    if (ka == kString && kb == kString)
        return FromSign(AnsiCompareStr(A.StringRef(), B.StringRef()));
    if (ka == kEmpty && kb == kEmpty)
        return vrEqual;
    if ((ka == kEmpty && kb == kString) || (ka == kString && kb == kEmpty))
        return FromSign(AnsiCompareStr(A.AsString(), B.AsString()));
    if (ka == kOther || kb == kOther) {
        // References have identity but no order, so the answers here are equal or not equal. Empty
        // matches a nil object or interface, because AsObject and AsDispatch return nil for it.
        // Arrays reach the final return, so an array is not equal even to itself.
        const TVarType ta = A.Type(), tb = B.Type();
        if (ta == varObject && tb == varObject)
            return A.AsObject() == B.AsObject() ? vrEqual : vrNotEqual;
        if (ta == varDispatch && tb == varDispatch)
            return A.AsDispatch() == B.AsDispatch() ? vrEqual : vrNotEqual;
        if ((ta == varObject && tb == varEmpty) || (ta == varEmpty && tb == varObject))
            return A.AsObject() == B.AsObject() ? vrEqual : vrNotEqual;
        if ((ta == varDispatch && tb == varEmpty) || (ta == varEmpty && tb == varDispatch))
            return A.AsDispatch() == B.AsDispatch() ? vrEqual : vrNotEqual;
        if (ta == varError && tb == varError)
            return A.AsError() == B.AsError() ? vrEqual : vrNotEqual;
        return vrNotEqual;
    }
    // Numbers (a string against a number converts to a number; a text that is none raises).
    const bool intA = ka == kInt || ka == kInt64 || ka == kBool || ka == kEmpty;
    const bool intB = kb == kInt || kb == kInt64 || kb == kBool || kb == kEmpty;
    // Compared as integers because a double cannot tell apart all whole numbers beyond 2^53. True
    // takes part as -1 and Empty as 0.
    if (intA && intB) {
        const Int64 x = A.AsInt64(), y = B.AsInt64();
        return FromSign(x < y ? -1 : (x > y ? 1 : 0));
    }
    // Both sides carry the same scale of 10000, so the raw integers compare exactly without
    // dividing.
    if (ka == kCurrency && kb == kCurrency)
        return FromSign(A.RawInt() < B.RawInt() ? -1 : (A.RawInt() > B.RawInt() ? 1 : 0));
    const double x = A.AsDouble(), y = B.AsDouble();
    // NaN has no order and equals nothing, itself included; without this test Sign3 would call it
    // equal.
    if (std::isnan(x) || std::isnan(y))
        return vrNotEqual;
    return FromSign(Sign3(x, y));
}
