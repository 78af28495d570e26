// relax19-mpi: relax19 with its grid split across the ranks of an MPI job
// (mpirun -np R relax19-mpi), RELAX19_WORKERS threads in each if asked.
// Rank 0 writes the report, the record and the pause. --help and
// --version answer and end, before any rank starts.
#include "run/command_line.h"
#include "run/driver.h"
#include "services/process_services.h"
#include "workers/exchange.h"

namespace {

void runAsRank() {
    relax19::bench::runBenchmark();
    relax19::workers::finishRanks();
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = relax19::bench::answerCommandLine(argc, argv); status >= 0) return status;
    // Before the services: the handlers of faults and interrupts that stay
    // are theirs, not the MPI library's.
    relax19::workers::startRanks(&argc, &argv);
    relax19::services::startProcessServices();
    relax19::services::runUnderServices(runAsRank);
}
