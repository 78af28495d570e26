// The residual of a whole run of the benchmark for a given sweep count,
// without its timing: the standard problem set up as the run sets it up,
// the rehearsal's 3 sweeps, then COUNT more, and the report's line of the
// residual as the run writes it. So one build's whole run can be held
// against another build's residual for the same count.
//   residual_program COUNT
#include "run/driver.h"
#include "solver/relax_sweeps.h"
#include "report/report_writer.h"
#include "services/finish.h"
#include "services/process_services.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::int32_t count = 0;

void run() {
    relax19::bench::setUpProblem();
    float gosa = 0.0f;
    const std::int32_t rehearsal = 3;
    relax19::bench::relaxSweeps(rehearsal, gosa);
    relax19::bench::relaxSweeps(count, gosa);
    relax19::bench::reportLine({relax19::bench::textItem(" Gosa :"), relax19::bench::realItem(gosa)});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: residual_program COUNT\n");
        return 2;
    }
    count = std::atoi(argv[1]);
    relax19::services::startProcessServices();
    relax19::services::runUnderServices(run);
}
