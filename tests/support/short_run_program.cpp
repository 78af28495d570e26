// The benchmark with its clock scripted, for the process tests of what
// follows the measured run: the real sweeps, report, record and pause, but
// a rehearsal that reads 9 s, so the measured run is 20 sweeps (some
// 0.15 s) that read 3 s. Everything else is relax19's own. Built twice:
// alone, and as the ranks of an MPI job (short_run_mpi_program, which
// mpirun starts).
//   short_run_program [rehearsal=MICROSECONDS] [measured=MICROSECONDS] [plant | plant-early | hold]
//                     [clock=SECONDS] [lock-wait=SECONDS] [fault=RANK] [wall=SECONDS] [switches=COUNT]
//                     [others=SECONDS] [ARGUMENTS...]
// rehearsal: the rehearsal's reading instead (over 180 s: no sweeps
// measured); measured: the measured run's (below zero: a clock that went
// back); plant: one stored value of the final solution field made
// 1 ulp larger once the sweeps are over, before the end reading, as a
// fault in the last sweep would leave it; plant-early: bit 12 of that
// value flipped before the first sweep; clock: the calendar's seconds
// since 1970 the run starts at (POSIX); lock-wait: how long the record
// waits for its file's lock; fault: a write through a null pointer on rank
// RANK (0 alone) at the measured run's start reading, while the other ranks
// go on into their sweeps; hold: the measured run's end reading waits
// for a line on standard input, so that a test sees what is shown during
// the measured run; wall, switches, others: the measured run's wall-clock
// seconds (else its processor time's), involuntary switches (else 0) and
// the processor seconds everything else used meanwhile (else 0). The
// arguments are answered as the benchmark's own (--help, --version), all
// of them.
#include "record/run_record.h"
#include "run/command_line.h"
#include "run/driver.h"
#include "solver/grid_fields.h"
#include "services/process_services.h"
#include "tests/support/fake_process_times.h"
#include "workers/exchange.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Changes the pattern of one value of the solution field, well inside it.
void plant(std::uint32_t (*change)(std::uint32_t)) {
    float& value = relax19::bench::gridFields.solution[relax19::bench::at(100, 64, 64)];
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bits = change(bits);
    std::memcpy(&value, &bits, sizeof bits);
}

// At the measured run's end reading: after its last sweep.
void plantLate(std::size_t reading) {
    if (reading == 3) plant([](std::uint32_t bits) { return bits + 1; });
}

// At its start reading: before its first sweep, bit 12.
void plantEarly(std::size_t reading) {
    if (reading == 2) plant([](std::uint32_t bits) { return bits ^ (1u << 12); });
}

int faultRank = -1;

// Through a pointer the compiler cannot know is null, or it would drop the
// write as undefined.
int* volatile nowhere = nullptr;
__attribute__((noinline)) void nullWrite() { *nowhere = 1; }

void faultAtStart(std::size_t reading) {
    if (reading == 2 && relax19::workers::rankIndex() == faultRank) nullWrite();
}

void runAsRank() {
    relax19::bench::runBenchmark();
    relax19::workers::finishRanks();
}

// At the measured run's end reading: until a line comes, or the input ends.
void holdMeasured(std::size_t reading) {
    if (reading != 3) return;
    for (int got = std::getchar(); got != EOF && got != '\n'; got = std::getchar()) {
    }
}

long long microseconds(const char* seconds) { return std::llround(std::strtod(seconds, nullptr) * 1e6); }

#if !defined(_WIN32)
bool clockSet = false;
long long clockSeconds = 0;
#endif

}  // namespace

#if !defined(_WIN32)
// The calendar the record's start time is read from.
extern "C" time_t time(time_t* at) {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t seconds = clockSet ? static_cast<time_t>(clockSeconds) : now.tv_sec;
    if (at) *at = seconds;
    return seconds;
}
#endif

int main(int argc, char** argv) {
    if (const int status = relax19::bench::answerCommandLine(argc, argv); status >= 0) return status;
    relax19::workers::startRanks(&argc, &argv);
    std::uint64_t rehearsal = 9000000;
    long long measured = 3000000;
    long long wall = -1;
    long long switches = -1;
    long long others = -1;
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        if (!std::strncmp(argument, "rehearsal=", 10)) rehearsal = std::strtoull(argument + 10, nullptr, 10);
        if (!std::strncmp(argument, "measured=", 9)) measured = std::strtoll(argument + 9, nullptr, 10);
        if (!std::strncmp(argument, "lock-wait=", 10))
            relax19::bench::recordLockWaitSeconds = static_cast<int>(std::strtol(argument + 10, nullptr, 10));
        if (!std::strcmp(argument, "plant")) testing_support::beforeReading = plantLate;
        if (!std::strcmp(argument, "plant-early")) testing_support::beforeReading = plantEarly;
        if (!std::strncmp(argument, "fault=", 6)) {
            faultRank = std::atoi(argument + 6);
            testing_support::beforeReading = faultAtStart;
        }
        if (!std::strcmp(argument, "hold")) testing_support::beforeReading = holdMeasured;
        if (!std::strncmp(argument, "wall=", 5)) wall = microseconds(argument + 5);
        if (!std::strncmp(argument, "switches=", 9)) switches = std::strtoll(argument + 9, nullptr, 10);
        if (!std::strncmp(argument, "others=", 7)) others = microseconds(argument + 7);
#if !defined(_WIN32)
        if (!std::strncmp(argument, "clock=", 6)) {
            clockSet = true;
            clockSeconds = std::strtoll(argument + 6, nullptr, 10);
        }
#endif
    }
    // Readings: rehearsal start and end, measured start and end.
    testing_support::scriptedUserMicroseconds = {0, rehearsal, rehearsal,
                                                 static_cast<std::uint64_t>(static_cast<long long>(rehearsal) + measured)};
    // Beside them, in turn, where asked: before and after the rehearsal,
    // before and after the measured run; the rehearsal as undisturbed as it
    // is timed.
    const std::uint64_t measuredMicroseconds = static_cast<std::uint64_t>(measured > 0 ? measured : 0);
    if (wall >= 0)
        testing_support::scriptedWallMicroseconds = {0, rehearsal, rehearsal,
                                                     rehearsal + static_cast<std::uint64_t>(wall)};
    if (switches >= 0) testing_support::scriptedSwitches = {0, 0, 0, static_cast<std::uint64_t>(switches)};
    if (others >= 0)
        testing_support::scriptedSystemBusyMicroseconds = {0, rehearsal, rehearsal,
                                                           rehearsal + measuredMicroseconds + static_cast<std::uint64_t>(others)};
    relax19::services::startProcessServices();
    relax19::services::runUnderServices(runAsRank);
}
