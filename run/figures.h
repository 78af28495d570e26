#pragma once
// The figures of the report, each evaluated step by step in double in the
// order written, and rounded once when stored.
#include <cstdint>

namespace relax19::bench {

constexpr std::int32_t rehearsalSweeps = 3;

// Truncation toward zero; NaN, infinities and values outside the signed
// 32-bit range give -2147483648. The one conversion of a real to an integer.
std::int32_t truncateToInt32(double value);

// ((J * K) * I) * 34 for the interior of the used extents; exact in double.
double flopsPerSweep(std::int32_t imax, std::int32_t jmax, std::int32_t kmax);

// Rehearsal: divides by the time before the MFLOPS scale.
float rehearsalMflops(std::int32_t iterationCount, double flopsPerSweep, float cpuSeconds);
// Measured run: applies the MFLOPS scale before dividing by the time.
float measuredMflops(std::int32_t iterationCount, double flopsPerSweep, float cpuSeconds);
// Sweeps for about 60 s, from the rehearsal's: 3, or 3 for each worker.
std::int32_t calibratedIterationCount(float rehearsalSeconds, std::int32_t rehearsedSweeps = rehearsalSweeps);
float scoreOf(float mflops);

}  // namespace relax19::bench
