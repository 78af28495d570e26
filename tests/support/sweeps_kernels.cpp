#include "tests/support/sweeps_kernels.h"

#include "benchmark/relax_sweeps.h"

namespace testing_support {

std::vector<SweepsKernel> fastSweepsKernels() {
    std::vector<SweepsKernel> kernels;
    for (int index = 0; index < relax19::bench::sweepsPathCount; ++index) {
        const relax19::bench::SweepsPath& path = relax19::bench::sweepsPaths[index];
        if (!path.runsHere()) continue;
        std::string name = "fast_";
        for (const char* c = path.name; *c; ++c) name += (*c == '+') ? '_' : *c;
        kernels.push_back({name, path.sweeps});
    }
    return kernels;
}

std::vector<SweepsKernel> allSweepsKernels() {
    std::vector<SweepsKernel> kernels = {{"reference", relax19::bench::relaxSweepsReference}};
    for (const SweepsKernel& kernel : fastSweepsKernels()) kernels.push_back(kernel);
    return kernels;
}

}  // namespace testing_support
