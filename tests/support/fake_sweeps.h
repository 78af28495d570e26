#pragma once
// The residuals the fake sweeps leave, call by call (the rehearsal's
// first); calls beyond the script leave the defaults of fake_sweeps.cpp.
#include <vector>

namespace testing_support {
extern std::vector<float> scriptedResiduals;
}
