/*
 * Reports the processor time of the whole process as user and system seconds. One function reads
 * the running totals; the other subtracts the totals kept from its previous call and stores the
 * new ones. That baseline is shared by all callers, so a call made in between shortens the next
 * interval.
 */
#include "run/cpu_time.h"

#include "platform/process_times.h"

#include <mutex>

namespace relax19::bench {
namespace {

float previousUserSeconds = 0.0f;
float previousSystemSeconds = 0.0f;
// Constructed during static initialisation, before the entry runs.
std::mutex cpuTimeLock;

}  // namespace

double processCpuTimes(float (&pair)[2]) {
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    if (platform::readProcessTimes(user, system)) {
        const double perSecond = static_cast<double>(platform::processTimeCountsPerSecond());
        pair[0] = static_cast<float>(static_cast<double>(user) / perSecond);
        pair[1] = static_cast<float>(static_cast<double>(system) / perSecond);
        // Summed from the rounded singles, so the result agrees with the pair the caller sees.
        return static_cast<double>(pair[0]) + static_cast<double>(pair[1]);
    }
    const double elapsed = static_cast<double>(platform::millisecondsSinceStart()) / 1000.0;
    pair[0] = static_cast<float>(elapsed);
    pair[1] = 0.0f;
    return elapsed;
}

double cpuTimeSinceLastCall(float (&pair)[2]) {
    float current[2];
    processCpuTimes(current);
    float user;
    float system;
    {
        std::lock_guard<std::mutex> hold(cpuTimeLock);
        // With 2.5 s stored and 4.0 s read, this gives 1.5; the first call subtracts 0.
        user = static_cast<float>(static_cast<double>(current[0]) - static_cast<double>(previousUserSeconds));
        previousUserSeconds = current[0];
        system = static_cast<float>(static_cast<double>(current[1]) - static_cast<double>(previousSystemSeconds));
        previousSystemSeconds = current[1];
    }
    pair[0] = user;
    pair[1] = system;
    return static_cast<double>(user) + static_cast<double>(system);
}

}  // namespace relax19::bench
