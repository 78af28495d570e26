#pragma once
// An exact decimal expansion of a single-precision value by integer
// arithmetic, independent of any formatting routine, and the report's real
// field built from it.
#include <string>

namespace fuzz_support {

// The 15-column report field of the value, from its exact digits rounded
// half to even.
std::string exactRealField(float value);

}  // namespace fuzz_support
