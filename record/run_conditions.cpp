/*
 * Brackets a timed run with two sets of system readings and judges from their differences whether
 * other work disturbed it. Both calls must get the same object: the first leaves start counts and
 * a known flag for each source, the second subtracts them and clears the flag of a source that
 * fails.
 */
#include "record/run_conditions.h"

#include "platform/process_times.h"
#include "platform/system_load.h"

namespace relax19::bench {

// The load first: the counts nearest to the run's readings.
void readConditionsBefore(RunConditions& conditions) {
    double load[3];
    conditions.loadKnown = platform::readLoadAverage(load);
    for (int index = 0; index < 3; ++index) conditions.loadBefore[index] = conditions.loadKnown ? load[index] : 0.0;
    conditions.busyKnown = platform::readSystemBusyMicroseconds(conditions.busyStart);
    conditions.switchesKnown = platform::readInvoluntarySwitches(conditions.switchesStart);
}

// In the opposite order.
void readConditionsAfter(RunConditions& conditions, double wallSeconds, double processSeconds, int threads) {
    conditions.wallSeconds = static_cast<float>(wallSeconds);
    conditions.processSeconds = processSeconds;
    conditions.threads = threads;
    std::uint64_t switches = 0;
    // Without a start there is no difference, so a failure before the run stays one; a count that
    // went back would wrap the unsigned subtraction.
    conditions.switchesKnown = conditions.switchesKnown && platform::readInvoluntarySwitches(switches) &&
                               switches >= conditions.switchesStart;
    conditions.involuntarySwitches =
        conditions.switchesKnown ? static_cast<long long>(switches - conditions.switchesStart) : -1;
    std::uint64_t busy = 0;
    conditions.busyKnown =
        conditions.busyKnown && platform::readSystemBusyMicroseconds(busy) && busy >= conditions.busyStart;
    // The system's account moves in clock ticks, the process's finer: a
    // difference below nothing is nothing.
    if (conditions.busyKnown) {
        // The system 5.5 s busy, less 5.2 s of the process's own, leaves 0.3 s.
        const double others = static_cast<double>(busy - conditions.busyStart) / 1000000.0 - processSeconds;
        conditions.othersProcessorSeconds = static_cast<float>(others > 0.0 ? others : 0.0);
    } else {
        conditions.othersProcessorSeconds = -1.0f;
    }
    double load[3];
    // One flag serves both loads: a failure here makes loadBefore unknown too.
    conditions.loadKnown = conditions.loadKnown && platform::readLoadAverage(load);
    for (int index = 0; index < 3; ++index) conditions.loadAfter[index] = conditions.loadKnown ? load[index] : 0.0;
}

bool runWasQuiet(const RunConditions& conditions) {
    const double wall = conditions.wallSeconds;
    // Negated so that a NaN wall time fails as well. A wall time of 10 s with 4 threads needs 39.2
    // processor seconds.
    if (!(wall > 0.0) || conditions.processSeconds < 0.98 * wall * conditions.threads) return false;
    // The allowance grows with the threads: 40 switches in 10 s with 4.
    if (conditions.involuntarySwitches >= 0 &&
        static_cast<double>(conditions.involuntarySwitches) > wall * conditions.threads)
        return false;
    // Not scaled by the threads: 10 s of wall time allows 1 s of others' work.
    if (conditions.othersProcessorSeconds >= 0.0f && static_cast<double>(conditions.othersProcessorSeconds) > 0.1 * wall)
        return false;
    return true;
}

}  // namespace relax19::bench
