// The benchmark with its clock scripted, for the process tests of what
// follows the measured run: the real sweeps, report, record and pause, but
// a rehearsal that reads 9 s, so the measured run is 20 sweeps (some
// 0.15 s) that read 3 s. Everything else is relax19's own.
#include "benchmark/driver.h"
#include "services/process_services.h"
#include "tests/support/fake_process_times.h"

int main(int, char**) {
    // Readings: rehearsal start and end, measured start and end.
    testing_support::scriptedUserMicroseconds = {0, 9000000, 9000000, 12000000};
    relax19::services::startProcessServices();
    relax19::services::runUnderServices(relax19::bench::runBenchmark);
}
