/*
 * Compares number fields with expected text column by column, blanks included. The checks go
 * through realField or integerField, which give the formatter an array of the field's exact width
 * and return all of it. Hand-written strings pin the forms, the rounding and the special values;
 * printfField then builds the same text by another route, and the last test holds the two together
 * over random bit patterns and runs of neighbouring floats.
 */
#include "report/report_fields.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace {

using relax19::bench::formatIntegerField;
using relax19::bench::formatRealField;

std::string realField(float value) {
    // Neither cleared nor terminated: the array's size sets the string's length, so the formatter
    // has to fill every column itself.
    char field[relax19::bench::realFieldWidth];
    formatRealField(value, field);
    return std::string(field, sizeof field);
}

std::string integerField(std::int32_t value) {
    char field[relax19::bench::integerFieldWidth];
    formatIntegerField(value, field);
    return std::string(field, sizeof field);
}

float fromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

struct RealCase {
    float value;
    const char* field;
};

TEST(RealField, WorkedExamplesComeOutByteForByte) {
    const RealCase cases[] = {
        {0.8f, "  0.8000000    "},
        {0.1f, "  0.1000000    "},
        {std::nextafter(0.1f, 0.0f), "  9.9999994E-02"},
        {1.234567E-3f, "  1.2345670E-03"},
        {1.0E-4f, "  9.9999997E-05"},
        {1.0E-6f, "  1.0000000E-06"},
        {60.0f, "   60.00000    "},
        {82.84f, "   82.84000    "},
        {123.4567f, "   123.4567    "},
        {1234567.0f, "   1234567.    "},
        {1048576.5f, "   1048576.    "},
        {10000000.0f, "  1.0000000E+07"},
        {9999999.0f, "   9999999.    "},
        {-82.84f, "  -82.84000    "},
        {-1.234567E-3f, " -1.2345670E-03"},
        {0.0f, "  0.0000000E+00"},
        {-0.0f, "  0.0000000E+00"},
        {std::numeric_limits<float>::max(), "  3.4028235E+38"},
        {std::numeric_limits<float>::denorm_min(), "  1.4012985E-45"},
        {std::numeric_limits<float>::infinity(), " Infinity      "},
        {-std::numeric_limits<float>::infinity(), " -Infinity     "},
        {std::numeric_limits<float>::quiet_NaN(), " NaN           "},
        {fromBits(0xFFC00001u), " NaN           "},  // a NaN with its sign bit set shows no sign
        {fromBits(0x3AE0721Fu), "  1.7123854E-03"},
        {822.6308f, "   822.6308    "},
        {9.930358f, "   9.930358    "},
    };
    for (const RealCase& c : cases) EXPECT_EQ(realField(c.value), c.field) << std::hexfloat << c.value;
}

TEST(RealField, TiesGoToTheEvenDigit) {
    // Exact halves in single precision at the last shown digit.
    EXPECT_EQ(realField(1048576.5f), "   1048576.    ");
    // The even neighbour is above here, so this half goes up, while 1048576.5 went down; cutting
    // off or rounding halves up would fail one of the two.
    EXPECT_EQ(realField(1048577.5f), "   1048578.    ");
    EXPECT_EQ(realField(2097152.5f), "   2097152.    ");
    EXPECT_EQ(realField(4194304.5f), "   4194304.    ");
    EXPECT_EQ(realField(-1048576.5f), "  -1048576.    ");
    // Just below a power of ten, the seven shown digits do not carry.
    EXPECT_EQ(realField(0.99999994f), "  0.9999999    ");
}

TEST(IntegerField, RightJustifiedInTwelveColumns) {
    EXPECT_EQ(integerField(257), "         257");
    EXPECT_EQ(integerField(0), "           0");
    EXPECT_EQ(integerField(-7), "          -7");
    EXPECT_EQ(integerField(INT32_MIN), " -2147483648");
    EXPECT_EQ(integerField(INT32_MAX), "  2147483647");
}

// A second opinion from glibc's printf, which rounds the exact value of a
// double half to even, applied to the same rules.
std::string printfField(float value) {
    char text[64];
    if (std::isnan(value)) return " NaN           ";
    if (std::isinf(value)) return value < 0 ? " -Infinity     " : " Infinity      ";
    // Equality holds for -0.0f too, so both zeros get this unsigned text; by its exponent, zero
    // would take the fixed form below.
    if (value == 0.0f) return "  0.0000000E+00";
    const double x = value;
    // The exponent is read after rounding to seven digits: 0.099999994 gives 9.999999e-02, so -2
    // and the exponent form.
    std::snprintf(text, sizeof text, "%.6e", std::fabs(x));
    const int exponent = std::atoi(std::strchr(text, 'e') + 1);
    char field[96];
    if (exponent >= -1 && exponent <= 6) {
        // Seven digits are shared out around the point: 60.0 has exponent 1, so two stand before
        // it and five after; 0.8 has exponent -1, so all seven follow the leading zero.
        const int integerDigits = exponent < 0 ? 0 : exponent + 1;
        // Without decimals printf leaves out the point, so the format for seven integer digits
        // adds it.
        std::snprintf(text, sizeof text, integerDigits == 7 ? "%.*f." : "%.*f", 7 - integerDigits, x);
        std::snprintf(field, sizeof field, "%11s    ", text);
    } else {
        std::snprintf(text, sizeof text, "%.7E", x);
        std::snprintf(field, sizeof field, "%15s", text);
    }
    return field;
}

TEST(RealField, AgreesWithExactDecimalExpansionOnMillionsOfValues) {
    std::mt19937 random(20261222);
    int checked = 0;
    // Random bit patterns: every exponent, both signs, denormals included.
    for (int index = 0; index < 3000000; ++index) {
        const float value = fromBits(static_cast<std::uint32_t>(random()));
        ASSERT_EQ(realField(value), printfField(value)) << std::hexfloat << value;
        ++checked;
    }
    // Dense around the form boundaries and the exact ties of large values.
    const float anchors[] = {0.1f, 1.0f, 10.0f, 1.0e6f, 1.0e7f, 1048576.0f, 8388608.0f, 1.0e-6f};
    for (const float anchor : anchors) {
        float value = anchor;
        for (int step = 0; step < 20000; ++step) value = std::nextafter(value, 0.0f);
        // The walk starts 20000 floats below the anchor and so covers both sides: for 1.0e7, where
        // neighbours are 1 apart, it runs from 9980000 to 10019999, across the change of form.
        for (int step = 0; step < 40000; ++step, value = std::nextafter(value, INFINITY))
            ASSERT_EQ(realField(value), printfField(value)) << std::hexfloat << value;
    }
    EXPECT_EQ(checked, 3000000);
}

}  // namespace
