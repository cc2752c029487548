/*
 * Maps the C floating-point environment to TFPURoundingMode and rounds doubles to powers of ten.
 * RoundTo follows the mode that SetRoundMode installs, while SimpleRoundTo ignores it.
 */
#include "platform/rtl/MathUtils.h"

#include <cfenv>
#include <cmath>

TFPURoundingMode GetRoundMode() {
    switch (std::fegetround()) {
    case FE_DOWNWARD:
        return rmDown;
    case FE_UPWARD:
        return rmUp;
    case FE_TOWARDZERO:
        return rmTruncate;
    default:
        return rmNearest;
    }
}

TFPURoundingMode SetRoundMode(TFPURoundingMode Mode) {
    // Read before the switch to the new mode, so that a caller can pass the result back later to
    // restore it.
    const TFPURoundingMode old = GetRoundMode();
    int m = FE_TONEAREST;
    switch (Mode) {
    case rmDown:
        m = FE_DOWNWARD;
        break;
    case rmUp:
        m = FE_UPWARD;
        break;
    case rmTruncate:
        m = FE_TOWARDZERO;
        break;
    default:
        break;
    }
    std::fesetround(m);
    return old;
}

double RoundTo(double Value, Integer Digit) {
    const int d = static_cast<signed char>(Digit & 0xFF);
    const double factor = std::pow(10.0, d);
    // The quotient is rounded and scaled back: RoundTo(1250, 2) rounds 12.5 to the even 12 and
    // gives 1200, where SimpleRoundTo gives 1300.
    return std::nearbyint(Value / factor) * factor;
}

double SimpleRoundTo(double Value, Integer Digit) {
    const int d = static_cast<signed char>(Digit & 0xFF);
    const double factor = std::pow(10.0, d);
    return std::round(Value / factor) * factor;
}
