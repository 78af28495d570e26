/*
 * Wraps each compiled-in sweep path, at each wave length, and the reference in one call signature,
 * so that tests can run them interchangeably.
 */
#include "tests/support/sweeps_kernels.h"

#include "solver/relax_sweeps.h"
#include "solver/sweep_rings.h"

namespace testing_support {

std::vector<SweepsKernel> fastSweepsKernels() {
    std::vector<SweepsKernel> kernels;
    for (int index = 0; index < relax19::bench::sweepsPathCount; ++index) {
        const relax19::bench::SweepsPath& path = relax19::bench::sweepsPaths[index];
        std::string name = "fast_";
        // GoogleTest parameter names allow no '+', so a path named "a+b" becomes "fast_a_b"; other
        // characters pass unchanged.
        for (const char* c = path.name; *c; ++c) name += (*c == '+') ? '_' : *c;
        const std::string lacks = path.runsHere() ? "" : path.lacks;
        for (int wave = 1; wave <= relax19::bench::maxWaveLength; ++wave) {
            const auto routine = path.sweeps;
            // Captures by value, since the kernel is called after this loop's `wave` is gone.
            kernels.push_back({name + "_waves_of_" + std::to_string(wave),
                               [routine, wave](const std::int32_t& count, float& gosa) { routine(count, gosa, wave); },
                               lacks});
        }
    }
    return kernels;
}

std::vector<SweepsKernel> allSweepsKernels() {
    // With `lacks` empty, SKIP_IF_NOT_RUNNABLE lets the reference run on every processor.
    std::vector<SweepsKernel> kernels = {{"reference", relax19::bench::relaxSweepsReference, ""}};
    for (const SweepsKernel& kernel : fastSweepsKernels()) kernels.push_back(kernel);
    return kernels;
}

}  // namespace testing_support
