#pragma once
// The scalar type names the system's code uses throughout.
#include <cstdint>

using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using LongInt = std::int32_t;
using LongWord = std::uint32_t;
using SmallInt = std::int16_t;
using ShortInt = std::int8_t;
using Word = std::uint16_t;
using Byte = std::uint8_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Extended = double;
using Currency = double; // kept as a double scaled on conversion (4 decimal places)
using TDateTime = double; // days since 1899-12-30, time as the fraction
using TDate = double;
using TTime = double;
