#pragma once
// Every sweeps kernel of the build: the reference, then each path of the
// fast sweeps compiled into it at every wave length the start-up may
// choose, including the paths this processor cannot run, which say why.
#include "solver/relax_sweeps_paths.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

struct SweepsKernel {
    std::string name;  // a test-name part: letters, digits and underscores
    std::function<void(const std::int32_t& iterationCount, float& gosa)> sweeps;
    std::string lacks;  // what this processor lacks to run it; empty where it runs
};

// How a test's parameter is shown: by its name.
inline void PrintTo(const SweepsKernel& kernel, std::ostream* out) { *out << kernel.name; }

std::vector<SweepsKernel> fastSweepsKernels();
std::vector<SweepsKernel> allSweepsKernels();

}  // namespace testing_support

// Skips a test of a kernel this processor cannot run, naming what it lacks.
#define SKIP_IF_NOT_RUNNABLE(kernel)                                                                 \
    do {                                                                                             \
        if (!(kernel).lacks.empty()) GTEST_SKIP() << (kernel).name << ": this processor lacks " << (kernel).lacks; \
    } while (false)
