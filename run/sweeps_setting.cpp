#include "run/sweeps_setting.h"

#include "services/diagnostics.h"

#include <cstdlib>

namespace relax19::bench {
namespace {

constexpr const char* variable = "RELAX19_SWEEPS";

// Decimal digits only, no sign, no space, no exponent; 0 for anything
// else or for a count past the 32-bit count the sweeps take.
std::int32_t countOf(const char* text) {
    std::int64_t count = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
        count = count * 10 + (*c - '0');
        if (count > INT32_MAX) return 0;
    }
    return static_cast<std::int32_t>(count);
}

}  // namespace

std::int32_t fixedSweepsOfRun() {
    const char* value = std::getenv(variable);
    if (!value || !*value) return 0;
    const std::int32_t count = countOf(value);
    if (count < 1) {
        const services::FormatArgument arguments[] = {
            services::textArgument(variable), services::nameArgument(value),
            services::textArgument("a whole number of sweeps from 1 to 2147483647")};
        services::issueDiagnostic(services::sweepsRefused, arguments, 3);
    }
    return count;
}

}  // namespace relax19::bench
