#pragma once
// The fixed-width fields of numbers in a report line.
#include <cstdint>

namespace relax19::bench {

constexpr int integerFieldWidth = 12;
constexpr int realFieldWidth = 15;

// Decimal digits right-justified in 12 columns; every 32-bit value fits.
void formatIntegerField(std::int32_t value, char (&field)[integerFieldWidth]);

// 15 columns: fixed form with 7 significant digits and 4 trailing blanks
// when the value rounded to 7 digits lies in [0.1, 10 000 000), else the
// exponent form with 8 significant digits; NaN and infinities by name.
// Digits are those of the exact value, rounded half to even.
void formatRealField(float value, char (&field)[realFieldWidth]);

}  // namespace relax19::bench
