// Writes the table of the measured run's residual for every sweep count
// (benchmark/reference_residuals.cpp) from the standard problem.
//
// It sweeps with the fast sweeps, one call a sweep so that each sweep's
// residual is seen: they give the reference kernel's bits on whole fields
// (the solver tests hold them to it on every path), and the reference would
// take some 3 hours for the whole table. The table's own test holds entries
// of it against the literal reference kernel.
//
//     residual_table_generator benchmark/reference_residuals.cpp
#include "benchmark/driver.h"
#include "benchmark/reference_residuals.h"
#include "benchmark/relax_sweeps.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace relax19::bench;

namespace {

std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output .cpp>\n", argv[0]);
        return 2;
    }
    setUpProblem();
    float gosa = 0.0f;
    const std::int32_t rehearsal = 3;
    relaxSweeps(rehearsal, gosa);
    if (bitsOf(gosa) != rehearsalResidualBits) {
        std::fprintf(stderr, "the rehearsal's residual is 0x%08X, not 0x%08X: these sweeps are wrong\n", bitsOf(gosa),
                     rehearsalResidualBits);
        return 1;
    }
    std::vector<std::uint32_t> table(referenceResidualCount);
    table[0] = bitsOf(gosa);
    const std::int32_t one = 1;
    for (std::int32_t count = 1; count < referenceResidualCount; ++count) {
        relaxSweeps(one, gosa);
        table[count] = bitsOf(gosa);
        if (count % 4096 == 0) std::fprintf(stderr, "%d sweeps\n", count);
    }

    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Written by tools/residual_table_generator.cpp: do not edit. The measured\n"
                 "// run's residual (its 32-bit pattern) after the rehearsal's 3 sweeps and\n"
                 "// N sweeps more, for N = 0 .. %d, eight a line.\n"
                 "#include \"benchmark/reference_residuals.h\"\n\n"
                 "namespace relax19::bench {\n\n"
                 "const std::uint32_t referenceResidualBits[referenceResidualCount] = {\n",
                 referenceResidualCount - 1);
    for (std::int32_t count = 0; count < referenceResidualCount; ++count)
        std::fprintf(out, "%s0x%08Xu,%s", count % 8 == 0 ? "    " : "", table[count], count % 8 == 7 ? "\n" : " ");
    std::fprintf(out, "};\n\n}  // namespace relax19::bench\n");
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
