// Sweeps that only say they ran: the first call (the rehearsal) leaves the
// rehearsal's known residual, a later one 7.0E-4, unless the test scripts
// the residuals of the calls. A count below 1 changes nothing, as the real
// sweeps do. The digest of the fields says what the reference's would.
#include "record/reference_residuals.h"
#include "solver/relax_sweeps.h"
#include "record/solution_digest.h"
#include "tests/support/fake_sweeps.h"

namespace testing_support {
std::vector<float> scriptedResiduals;
std::optional<std::uint64_t> scriptedDigest;
}

namespace relax19::bench {
namespace {
std::int64_t sweepsAfterRehearsal = 0;
}

void relaxSweeps(const std::int32_t& iterationCount, float& gosa) {
    static std::size_t calls = 0;
    ++calls;
    if (iterationCount <= 0) return;
    if (calls > 1) sweepsAfterRehearsal += iterationCount;
    const auto& script = testing_support::scriptedResiduals;
    if (calls <= script.size())
        gosa = script[calls - 1];
    else
        gosa = calls == 1 ? 1.6839170E-03f : 7.0E-4f;
}

SweepsInUse sweepsInUse() { return {"fake", 2, 3, 4096, 8192}; }

std::uint64_t solutionDigest() {
    if (testing_support::scriptedDigest) return *testing_support::scriptedDigest;
    return referenceSolutionDigests[sweepsAfterRehearsal < referenceCheckedCount ? sweepsAfterRehearsal
                                                                                 : referenceCheckedCount];
}

}  // namespace relax19::bench
