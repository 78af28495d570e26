#pragma once
// Every sweeps kernel this processor can run: the reference, then each
// path of the fast sweeps compiled into the build.
#include "benchmark/relax_sweeps_paths.h"

#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

struct SweepsKernel {
    std::string name;  // a test-name part: letters, digits and underscores
    relax19::bench::SweepsRoutine sweeps;
};

// How a test's parameter is shown: by its name.
inline void PrintTo(const SweepsKernel& kernel, std::ostream* out) { *out << kernel.name; }

std::vector<SweepsKernel> fastSweepsKernels();
std::vector<SweepsKernel> allSweepsKernels();

}  // namespace testing_support
