#pragma once
// Numbers and money amounts in Russian words, spelled digit by digit from the value's text.
#include "platform/rtl/Variants.h"

#include <QString>

// The integer part in words; 0 gives the empty text. Only the last twelve digits are spelled.
QString IntToWords(const Variant &V);
// The integer part in words with the rouble word, then the kopecks as digits with their word ("00 копеек" when the
// value has no fractional part).
QString SumToWords(const Variant &V);
