#pragma once
// The residuals the fake sweeps leave, call by call (the rehearsal's
// first); calls beyond the script leave the defaults of fake_sweeps.cpp.
// The digest of the fields they leave is the reference kernel's for the
// sweeps they say ran after the rehearsal, unless the test forges it.
#include <cstdint>
#include <optional>
#include <vector>

namespace testing_support {
extern std::vector<float> scriptedResiduals;
extern std::optional<std::uint64_t> scriptedDigest;
}
