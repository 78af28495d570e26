// Writes the reference tables of the measured run for every sweep count
// from the standard problem: the residual's 32-bit pattern
// (record/generated/reference_residuals.cpp) and the solution field's digest
// (record/generated/reference_digests.cpp), up to the count from which the fields
// no longer change (referenceCheckedCount), whose entry stands for every
// count beyond.
//
// It sweeps with the fast sweeps, one call a sweep so that each sweep's
// residual and field are seen: they give the reference kernel's bits on
// whole fields (the solver tests hold them to it on every path), and the
// reference would take some 3 hours for the whole table. The tables' own
// test holds entries of them against the literal reference kernel.
//
//     residual_table_generator record/generated/reference_residuals.cpp record/generated/reference_digests.cpp
#include "run/driver.h"
#include "record/reference_residuals.h"
#include "solver/relax_sweeps.h"
#include "record/solution_digest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

using namespace relax19::bench;

namespace {

std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// One table's file: its head (comment and declaration), then the entries
// as hexadecimal literals of `digits` digits, `perLine` a line.
bool writeTable(const char* name, const char* head, const std::vector<std::uint64_t>& entries, int digits,
                int perLine) {
    std::FILE* out = std::fopen(name, "w");
    if (!out) {
        std::perror(name);
        return false;
    }
    std::fputs(head, out);
    for (std::size_t index = 0; index < entries.size(); ++index)
        std::fprintf(out, "%s0x%0*llXu,%s", index % perLine == 0 ? "    " : "", digits,
                     static_cast<unsigned long long>(entries[index]),
                     index % perLine == static_cast<std::size_t>(perLine - 1) || index + 1 == entries.size() ? "\n"
                                                                                                          : " ");
    std::fprintf(out, "};\n\n}  // namespace relax19::bench\n");
    if (std::fclose(out) == 0) return true;
    std::perror(name);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <residuals .cpp> <digests .cpp>\n", argv[0]);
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
    std::vector<std::uint32_t> residuals(referenceResidualCount);
    std::vector<std::uint64_t> digests(referenceResidualCount);
    residuals[0] = bitsOf(gosa);
    digests[0] = solutionDigest();
    const std::int32_t one = 1;
    double sweepSeconds = 0.0, digestSeconds = 0.0;
    for (std::int32_t count = 1; count < referenceResidualCount; ++count) {
        const auto start = std::chrono::steady_clock::now();
        relaxSweeps(one, gosa);
        const auto swept = std::chrono::steady_clock::now();
        residuals[count] = bitsOf(gosa);
        digests[count] = solutionDigest();
        const auto digested = std::chrono::steady_clock::now();
        sweepSeconds += std::chrono::duration<double>(swept - start).count();
        digestSeconds += std::chrono::duration<double>(digested - swept).count();
        if (count % 4096 == 0)
            std::fprintf(stderr, "%d sweeps: %.1f s sweeping, %.1f s digesting\n", count, sweepSeconds, digestSeconds);
    }

    // The fields stop changing where a sweep gives back the field it was
    // given: from there every count's entries are the same.
    std::int32_t still = referenceResidualCount - 1;
    while (still > 0 && digests[still - 1] == digests[still] && residuals[still - 1] == residuals[still]) --still;
    std::fprintf(stderr, "the fields no longer change from %d sweeps on (residual 0x%08X)\n", still, residuals[still]);
    // Before that, every count must be told apart from every other.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> entries;
    for (std::int32_t count = 0; count < still; ++count) entries.emplace_back(digests[count], residuals[count]);
    std::sort(entries.begin(), entries.end());
    if (std::adjacent_find(entries.begin(), entries.end()) != entries.end()) {
        std::fprintf(stderr, "two counts below %d have the same entries: the check could not tell them apart\n", still);
        return 1;
    }

    char head[1024];
    std::snprintf(head, sizeof head,
                  "// Written by tools/residual_table_generator.cpp: do not edit. The measured\n"
                  "// run's residual (its 32-bit pattern) after the rehearsal's 3 sweeps and\n"
                  "// N sweeps more, for N = 0 .. %d, eight a line.\n"
                  "#include \"record/reference_residuals.h\"\n\n"
                  "namespace relax19::bench {\n\n"
                  "const std::uint32_t referenceResidualBits[referenceResidualCount] = {\n",
                  referenceResidualCount - 1);
    if (!writeTable(argv[1], head, std::vector<std::uint64_t>(residuals.begin(), residuals.end()), 8, 8)) return 1;
    std::snprintf(head, sizeof head,
                  "// Written by tools/residual_table_generator.cpp: do not edit. The measured\n"
                  "// run's solution digest after the rehearsal's 3 sweeps and N sweeps more,\n"
                  "// for N = 0 .. %d, four a line: the last is that of every count beyond.\n"
                  "#include \"record/reference_residuals.h\"\n\n"
                  "namespace relax19::bench {\n\n"
                  "const std::uint64_t referenceSolutionDigests[referenceCheckedCount + 1] = {\n",
                  still);
    digests.resize(static_cast<std::size_t>(still) + 1);
    if (!writeTable(argv[2], head, digests, 16, 4)) return 1;
    // The header's count sizes the table: the build would refuse it.
    if (still != referenceCheckedCount) {
        std::fprintf(stderr, "set referenceCheckedCount in record/reference_residuals.h to %d\n", still);
        return 1;
    }
    return 0;
}
