// relax19: times a 19-point relaxation for about a minute of processor time
// and reports its rate. Command-line arguments are accepted and ignored.
#include "run/driver.h"
#include "services/process_services.h"

int main(int, char**) {
    relax19::services::startProcessServices();
    relax19::services::runUnderServices(relax19::bench::runBenchmark);
}
