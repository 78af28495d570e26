// relax19: times a 19-point relaxation for about a minute of processor time
// and reports its rate. --help and --version answer and end; every other
// argument is accepted and ignored.
#include "run/command_line.h"
#include "run/driver.h"
#include "services/process_services.h"

int main(int argumentCount, char** arguments) {
    // Answered before any service starts: the text and its status alone.
    if (const int status = relax19::bench::answerCommandLine(argumentCount, arguments); status >= 0) return status;
    relax19::services::startProcessServices();
    relax19::services::runUnderServices(relax19::bench::runBenchmark);
}
