#pragma once
// Rounding control and decimal rounding.
#include "platform/rtl/Types.h"

// The processor's rounding modes with the class library's numbering.
enum TFPURoundingMode : Byte { rmNearest = 0, rmDown = 1, rmUp = 2, rmTruncate = 3 };

TFPURoundingMode GetRoundMode();
// Sets the mode for the calling thread (Round follows it too); returns the previous one.
TFPURoundingMode SetRoundMode(TFPURoundingMode Mode);

// Rounds to a power of ten: Digit -2 gives hundredths, 2 hundreds. Digit is taken as a signed 8-bit value;
// the division result is rounded by the current rounding mode (halves to even by default).
double RoundTo(double Value, Integer Digit);
// Rounds halves away from zero to 10^Digit, whatever the rounding mode.
double SimpleRoundTo(double Value, Integer Digit = -2);
