/*
 * Builds the expected text of a real field from the float's bits using integer arithmetic alone,
 * so that it can stand against a formatter without sharing its rounding. The value's mantissa and
 * power of two become one big integer whose decimal digits are exact, together with a decimal
 * exponent. Those digits are then rounded half to even, first to seven places to choose between
 * plain and exponent notation, and to eight places if the exponent form is needed. NaN, infinities
 * and zeros are answered before any of this.
 */
#include "tests/fuzz/exact_decimal.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzz_support {
namespace {

// A non-negative integer in base 10^9, least significant limb first.
struct BigDecimal {
    // There is at least one limb at any time, which digits() relies on when it reads the last one.
    std::vector<std::uint32_t> limbs {0};

    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (auto& limb : limbs) {
            // Limb times factor plus carry stays below 2^64, since the limb is under 10^9 and both
            // the factor and the carry fit in 32 bits.
            const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(product % 1000000000u);
            carry = product / 1000000000u;
        }
        while (carry) {
            limbs.push_back(static_cast<std::uint32_t>(carry % 1000000000u));
            carry /= 1000000000u;
        }
    }
    std::string digits() const {
        std::string text = std::to_string(limbs.back());
        for (std::size_t index = limbs.size() - 1; index-- > 0;) {
            const std::string part = std::to_string(limbs[index]);
            // Each limb below the top one stands for exactly nine digits, so its leading zeros
            // must be put back: limbs {5, 1} are 1000000005, not 15.
            text += std::string(9 - part.size(), '0') + part;
        }
        return text;
    }
};

// |value| = 0.d1 d2 d3 ... x 10^(exponent + 1), i.e. d1.d2d3... x 10^exponent.
void exactDigits(float value, std::string& digits, int& exponent) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    std::uint32_t mantissa = bits & 0x7FFFFF;
    // The value is mantissa x 2^power. Subnormals (biased 0) share the power -149 and get no
    // implicit leading bit.
    int power = biased == 0 ? -149 : biased - 150;
    if (biased != 0) mantissa |= 0x800000;
    BigDecimal number;
    // A mantissa is below 2^24, so it fits in one limb.
    number.limbs[0] = mantissa;
    if (power >= 0) {
        for (int step = 0; step < power; ++step) number.multiply(2);
        digits = number.digits();
        exponent = static_cast<int>(digits.size()) - 1;
    } else {
        // m / 2^k = m * 5^k / 10^k
        for (int step = 0; step < -power; ++step) number.multiply(5);
        digits = number.digits();
        // For 0.5 the mantissa is 2^23 and the power -24; 2^23 x 5^24 is 5 x 10^23, which has 24
        // digits, so the exponent is 24 - 1 - 24 = -1.
        exponent = static_cast<int>(digits.size()) - 1 + power;
    }
}

// The first `count` digits rounded half to even on the rest; a carry out
// of the first digit raises the exponent.
std::string roundDigits(const std::string& digits, int& exponent, std::size_t count) {
    std::string head = digits.substr(0, std::min(count, digits.size()));
    head.resize(count, '0');
    bool up = false;
    if (digits.size() > count) {
        const char first = digits[count];
        const bool restZero = digits.find_first_not_of('0', count + 1) == std::string::npos;
        // An exact half goes up only if the last kept digit is odd: to two digits, 125 stays 12
        // and 135 becomes 14.
        up = first > '5' || (first == '5' && (!restZero || (head.back() - '0') % 2 == 1));
    }
    if (up) {
        std::size_t index = count;
        while (index-- > 0) {
            if (head[index] == '9') {
                head[index] = '0';
            } else {
                ++head[index];
                break;
            }
        }
        // The first digit is never zero on entry for a non-zero value, so a zero here means that
        // all digits were nines: 9996 to three digits turns to 000, then to 100 with the exponent
        // raised by one.
        if (head[0] == '0') {
            head.pop_back();
            head.insert(head.begin(), '1');
            ++exponent;
        }
    }
    return head;
}

std::string padLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string exactRealField(float value) {
    if (std::isnan(value)) return " NaN           ";
    if (std::isinf(value)) return value < 0 ? " -Infinity     " : " Infinity      ";
    // Negative zero compares equal too and so loses its sign. Zero has no leading non-zero digit,
    // so the exponent found by exactDigits would be meaningless for it.
    if (value == 0.0f) return "  0.0000000E+00";
    const std::string sign = std::signbit(value) ? "-" : "";
    std::string digits;
    int exponent = 0;
    exactDigits(value, digits, exponent);
    int sevenExponent = exponent;
    const std::string seven = roundDigits(digits, sevenExponent, 7);
    // The range is tested after rounding, so a value that rounds up to 10^7 already takes the
    // exponent form. 0.1f has exponent -1 and gives 0.1000000, right-aligned in 11 columns with
    // four blanks after it.
    if (sevenExponent >= -1 && sevenExponent <= 6) {
        std::string text;
        if (sevenExponent < 0) {
            text = "0." + seven;
        } else {
            text = seven.substr(0, static_cast<std::size_t>(sevenExponent) + 1) + "." +
                   seven.substr(static_cast<std::size_t>(sevenExponent) + 1);
        }
        return padLeft(sign + text, 11) + "    ";
    }
    int eightExponent = exponent;
    // Rounds again from the full expansion, since rounding the seven-digit result would round
    // twice.
    const std::string eight = roundDigits(digits, eightExponent, 8);
    const int magnitude = eightExponent < 0 ? -eightExponent : eightExponent;
    std::string exponentText = std::to_string(magnitude);
    if (exponentText.size() < 2) exponentText = "0" + exponentText;
    return padLeft(sign + eight.substr(0, 1) + "." + eight.substr(1) + "E" + (eightExponent < 0 ? "-" : "+") +
                       exponentText,
                   15);
}

}  // namespace fuzz_support
