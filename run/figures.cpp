/*
 * Turns sweep counts and seconds into the report's figures. The rehearsal's time sets the measured
 * run's sweep count, and the measured rate then gives the score.
 */
#include "run/figures.h"

namespace relax19::bench {
namespace {

// The single-precision constants, widened: not the nearest doubles.
constexpr double mflopsScale = static_cast<double>(1.0e-6f);
constexpr double referenceMflops = static_cast<double>(82.84f);
constexpr double targetSeconds = 60.0;

}  // namespace

// The range test comes before the truncation, so its lower bound lies one below INT32_MIN:
// -2147483648.5 passes and becomes -2147483648.
std::int32_t truncateToInt32(double value) {
    // The negated test also catches NaN.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

double flopsPerSweep(std::int32_t imax, std::int32_t jmax, std::int32_t kmax) {
    // Extents 256, 128 and 128 give 126 * 126 * 254 * 34 = 137105136.
    const double i = imax - 2;
    const double j = jmax - 2;
    const double k = kmax - 2;
    return ((j * k) * i) * 34.0;
}

float rehearsalMflops(std::int32_t iterationCount, double flops, float cpuSeconds) {
    // Not interchangeable with measuredMflops: the other order of operations can round to a
    // different last digit.
    return static_cast<float>(((static_cast<double>(iterationCount) * flops) / static_cast<double>(cpuSeconds)) *
                              mflopsScale);
}

float measuredMflops(std::int32_t iterationCount, double flops, float cpuSeconds) {
    return static_cast<float>(((static_cast<double>(iterationCount) * flops) * mflopsScale) /
                              static_cast<double>(cpuSeconds));
}

// 3 sweeps in 1.5 s are 0.5 s each, so 60 s takes 120.
std::int32_t calibratedIterationCount(float rehearsalSeconds, std::int32_t rehearsedSweeps) {
    return truncateToInt32(targetSeconds / (static_cast<double>(rehearsalSeconds) / static_cast<double>(rehearsedSweeps)));
}

float scoreOf(float mflops) { return static_cast<float>(static_cast<double>(mflops) / referenceMflops); }

}  // namespace relax19::bench
