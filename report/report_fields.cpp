/*
 * Turns an integer or a float into a blank-padded field of fixed width, without a terminating
 * null. A real is first checked for NaN, infinity and zero, which have set texts; then a trial
 * rounding to seven digits picks the form, and a second conversion writes it.
 */
#include "report/report_fields.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace relax19::bench {
namespace {

// `length` must not exceed Width, or the copy would start before the field.
template <int Width>
void rightJustify(const char* text, int length, char (&field)[Width]) {
    std::memset(field, ' ', Width);
    std::memcpy(field + (Width - length), text, static_cast<std::size_t>(length));
}

// The decimal exponent of the value rounded to `digits` significant
// digits, from the exponent part of to_chars' scientific text.
int decimalExponent(const char* text, const char* end) {
    const char* e = static_cast<const char*>(std::memchr(text, 'e', static_cast<std::size_t>(end - text)));
    int exponent = 0;
    // from_chars takes a minus but no plus, so the plus of "e+06" is stepped over, while "e-02" is
    // read as -2.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    return exponent;
}

}  // namespace

void formatIntegerField(std::int32_t value, char (&field)[integerFieldWidth]) {
    char text[integerFieldWidth];
    const auto result = std::to_chars(text, text + sizeof text, value);
    rightJustify(text, static_cast<int>(result.ptr - text), field);
}

void formatRealField(float value, char (&field)[realFieldWidth]) {
    std::memset(field, ' ', realFieldWidth);
    if (std::isnan(value)) {
        std::memcpy(field + 1, "NaN", 3);  // no sign, whatever the sign bit
        return;
    }
    if (std::isinf(value)) {
        if (value < 0)
            std::memcpy(field + 1, "-Infinity", 9);
        else
            std::memcpy(field + 1, "Infinity", 8);
        return;
    }
    if (value == 0.0f) {
        std::memcpy(field + 2, "0.0000000E+00", 13);  // negative zero too, without a sign
        return;
    }
    // Widening to double is exact, and to_chars with a precision rounds the
    // exact value once, ties to even.
    const double magnitude = std::fabs(static_cast<double>(value));
    char text[48];
    int length = 0;
    if (std::signbit(value)) text[length++] = '-';

    char probe[32];
    const auto seven = std::to_chars(probe, probe + sizeof probe, magnitude, std::chars_format::scientific, 6);
    const int exponent = decimalExponent(probe, seven.ptr);
    if (exponent >= -1 && exponent <= 6) {
        // 123.456 has exponent 2, so 3 digits go before the point and 4 after it: 123.4560. At
        // exponent -1 the leading zero is not significant, so 0.25 keeps seven decimals:
        // 0.2500000.
        const int integerDigits = exponent < 0 ? 0 : exponent + 1;
        const auto fixed = std::to_chars(text + length, text + sizeof text, magnitude, std::chars_format::fixed,
                                         7 - integerDigits);
        length = static_cast<int>(fixed.ptr - text);
        // With precision 0 to_chars writes no point, so 1234567 gets it here.
        if (integerDigits == 7) text[length++] = '.';
        // The longest fixed text, such as -0.1234567, has 10 characters.
        char justified[11];
        rightJustify(text, length, justified);
        std::memcpy(field, justified, sizeof justified);
        return;
    }
    // A float's decimal exponent has two digits, so the longest text is 14 characters.
    const auto scientific =
        std::to_chars(text + length, text + sizeof text, magnitude, std::chars_format::scientific, 7);
    length = static_cast<int>(scientific.ptr - text);
    for (int index = 0; index < length; ++index)
        if (text[index] == 'e') text[index] = 'E';
    rightJustify(text, length, field);
}

}  // namespace relax19::bench
