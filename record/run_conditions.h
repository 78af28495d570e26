#pragma once
// What a timed run ran beside, read around it, never within: the wall
// clock beside the processor time, the switches the system forced on the
// process, the processor time everything else took, the load. For the
// results record and its quiet judgement.
#include <cstdint>

namespace relax19::bench {

struct RunConditions {
    float wallSeconds;
    // The process's own processor time meanwhile, of its threads that sweep.
    double processSeconds;
    int threads;
    // During the run; -1 where the system cannot say.
    long long involuntarySwitches;
    float othersProcessorSeconds;
    // The 1, 5 and 15 minute load averages before and after it, where the
    // system keeps one.
    bool loadKnown;
    double loadBefore[3];
    double loadAfter[3];
    // The readings the counts above are the differences of.
    std::uint64_t switchesStart;
    std::uint64_t busyStart;
    bool switchesKnown;
    bool busyKnown;
};

// Just before a timed run's first reading, and just after its last, with
// the wall-clock seconds read beside its processor time, the process's
// processor seconds meanwhile and the threads that swept.
void readConditionsBefore(RunConditions& conditions);
void readConditionsAfter(RunConditions& conditions, double wallSeconds, double processSeconds, int threads);

// Whether the run was undisturbed: each thread that swept had a processor
// to itself (the process's processor time at least 98 % of the wall time
// times the threads), the system took one away no more than once a second,
// and everything else on the machine used no more than a tenth of a
// processor meanwhile. What the system cannot say is not held against it.
bool runWasQuiet(const RunConditions& conditions);

}  // namespace relax19::bench
