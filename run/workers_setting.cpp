/*
 * Decides how many workers this process starts and which processors they get, and refuses a
 * setting or a job size the grid or the machine cannot serve. The environment value is checked
 * against the affinity mask and the grid's limit; both refusals use the same severe diagnostic,
 * which ends the process, so neither path goes on to return a bad count.
 */
#include "run/workers_setting.h"

#include "platform/worker_threads.h"
#include "services/diagnostics.h"
#include "workers/exchange.h"
#include "workers/team.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace relax19::bench {
namespace {

constexpr const char* variable = "RELAX19_WORKERS";

// Decimal digits only, no sign, no space, no exponent; 0 for anything
// else or for a count past any machine's.
int countOf(const char* text) {
    int count = 0;
    for (const char* c = text; *c; ++c) {
        // The limit is tested before the multiplication, so count reaches at most 100000 * 10 + 9
        // = 1000009 and cannot overflow. A count that large is left to the caller's range check.
        if (*c < '0' || *c > '9' || count > 100000) return 0;
        count = count * 10 + (*c - '0');
    }
    return count;
}

// Ends the process: the diagnostic is severe.
void refuse(const char* value, int allowed, bool maskKnown) {
    char what[160];
    if (maskKnown)
        std::snprintf(what, sizeof what, "a whole number from 1 to %d (the processors this process may run on), or all",
                      allowed);
    else
        std::snprintf(what, sizeof what, "a whole number from 1 to %d, or all", allowed);
    const services::FormatArgument arguments[] = {services::textArgument(variable), services::nameArgument(value),
                                                  services::textArgument(what)};
    services::issueDiagnostic(services::workersRefused, arguments, 3);
}

}  // namespace

int workersOfRun(int* processors, int capacity) {
    const char* value = std::getenv(variable);
    if (!value || !*value) return 0;
    const int inMask = platform::processorsInAffinity(processors, capacity);
    // Where the system cannot say, as many as the grid allows, none held
    // to a processor.
    const bool maskKnown = inMask > 0;
    // With 8 processors in the mask and a higher grid limit, `all` gives 8 and 9 is refused.
    const int allowed = maskKnown && inMask < workers::maxThreads ? inMask : workers::maxThreads;
    const int count = std::strcmp(value, "all") == 0 ? allowed : countOf(value);
    // Malformed text and a plain 0 both arrive here as 0.
    if (count < 1 || count > allowed) refuse(value, allowed, maskKnown);
    // Writes up to maxThreads entries without consulting capacity, so the caller's array must hold
    // that many.
    if (!maskKnown)
        for (int t = 0; t < count; ++t) processors[t] = -1;
    return count;
}

void refuseRanksOfRun() {
    const int ranks = workers::rankCount();
    if (ranks <= workers::maxRanks) return;
    char count[16];
    std::snprintf(count, sizeof count, "%d", ranks);
    char what[96];
    std::snprintf(what, sizeof what, "a job of 1 to %d ranks (the grid's interior planes, one a rank at least)",
                  workers::maxRanks);
    // The word "ranks" stands where the other refusal names its variable.
    const services::FormatArgument arguments[] = {services::textArgument("ranks"), services::textArgument(count),
                                                  services::textArgument(what)};
    services::issueDiagnostic(services::workersRefused, arguments, 3);
}

}  // namespace relax19::bench
