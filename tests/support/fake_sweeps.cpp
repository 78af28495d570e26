// Sweeps that only say they ran: the first call (the rehearsal) leaves the
// rehearsal's known residual, a later one 7.0E-4, unless the test scripts
// the residuals of the calls. A count below 1 changes nothing, as the real
// sweeps do.
#include "benchmark/relax_sweeps.h"
#include "tests/support/fake_sweeps.h"

namespace testing_support {
std::vector<float> scriptedResiduals;
}

namespace relax19::bench {

void relaxSweeps(const std::int32_t& iterationCount, float& gosa) {
    static std::size_t calls = 0;
    ++calls;
    if (iterationCount <= 0) return;
    const auto& script = testing_support::scriptedResiduals;
    if (calls <= script.size())
        gosa = script[calls - 1];
    else
        gosa = calls == 1 ? 1.6839170E-03f : 7.0E-4f;
}

SweepsInUse sweepsInUse() { return {"fake", 2, 3, 4096, 8192}; }

}  // namespace relax19::bench
