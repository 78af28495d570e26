/*
 * Pins the benchmark's arithmetic: operations per sweep, the iteration count calibrated from a
 * time, the conversion to 32 bits, and the rates and score. The operation count feeds the rates
 * and a rate feeds the score. Most floating results are compared for equality, so a change of
 * precision or rounding shows as a failure.
 */
#include "run/figures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace relax19::bench;

// 254 x 126 x 126 interior points make 4032504, and 34 operations at each give 137105136.
TEST(Figures, FlopsPerSweepOfTheStandardGrid) { EXPECT_EQ(flopsPerSweep(256, 128, 128), 137105136.0); }

TEST(Figures, CalibrationTruncates) {
    struct Case {
        float seconds;
        std::int32_t count;
    };
    // Counts are 180 / seconds cut toward zero. 0.3f lies slightly above 0.3, so the quotient
    // falls just short of 600 and gives 599; a single-precision division would round to 600.
    const Case cases[] = {
        {0.5f, 360}, {0.3f, 599}, {0.1f, 1799}, {3.0f, 60}, {180.0f, 1}, {181.0f, 0},
        {0.0f, INT32_MIN},                    // +infinity
        {-0.0f, INT32_MIN},                   // -infinity
        {1.0e-9f, INT32_MIN},                 // beyond the 32-bit range
        {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
        {-0.5f, -360},
    };
    for (const Case& c : cases) EXPECT_EQ(calibratedIterationCount(c.seconds), c.count) << c.seconds;
}

TEST(Figures, TruncationAtTheEdgesOfTheRange) {
    EXPECT_EQ(truncateToInt32(2147483647.9), INT32_MAX);
    EXPECT_EQ(truncateToInt32(2147483648.0), INT32_MIN);
    // This value truncates into the range and the next one does not, yet both give INT32_MIN.
    EXPECT_EQ(truncateToInt32(-2147483648.9), INT32_MIN);
    EXPECT_EQ(truncateToInt32(-2147483649.0), INT32_MIN);
    EXPECT_EQ(truncateToInt32(-1.9), -1);
    EXPECT_EQ(truncateToInt32(std::numeric_limits<double>::infinity()), INT32_MIN);
}

TEST(Figures, RatesAndScore) {
    const double flops = flopsPerSweep(256, 128, 128);
    // Three sweeps in 0.5 s and 360 in 60 s are both six a second.
    EXPECT_EQ(rehearsalMflops(3, flops, 0.5f), 822.6308f);
    EXPECT_EQ(measuredMflops(360, flops, 60.0f), 822.6308f);
    EXPECT_EQ(scoreOf(822.6308f), 9.930358f);
    EXPECT_EQ(rehearsalMflops(3, flops, 0.0f), std::numeric_limits<float>::infinity());
    EXPECT_LT(measuredMflops(INT32_MIN, flops, 1.0f), 0.0f);
    EXPECT_EQ(measuredMflops(INT32_MIN, flops, 0.0f), -std::numeric_limits<float>::infinity());
}

TEST(Figures, TheConstantsAreTheSinglePrecisionValues) {
    // With the double 82.84 the score would round differently for some rates;
    // with the double 1.0e-6 the scale would. These values tell them apart.
    EXPECT_EQ(scoreOf(82.84f), 1.0f);
    EXPECT_NE(static_cast<double>(82.84f), 82.84);
    const double flops = flopsPerSweep(256, 128, 128);
    const float viaSingle = measuredMflops(1, flops, 1.0f);
    EXPECT_EQ(viaSingle, static_cast<float>(flops * static_cast<double>(1.0e-6f)));
}

}  // namespace
