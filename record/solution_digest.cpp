/*
 * Walks the used part of the solution field row by row and folds each value's bits into one 64-bit
 * number.
 */
#include "record/solution_digest.h"

#include "solver/grid_fields.h"

#include <cstring>

namespace relax19::bench {

std::uint64_t solutionDigest() {
    std::uint64_t digest = 0xCBF29CE484222325u;
    for (int k = 1; k <= kmax; ++k)
        for (int j = 1; j <= jmax; ++j) {
            const float* row = gridFields.solution + at(1, j, k);
            for (int i = 0; i < imax; ++i) {
                std::uint32_t bits = 0;
                // The raw bits tell 0.0 from -0.0, which == would not.
                std::memcpy(&bits, row + i, sizeof bits);
                digest = (digest ^ bits) * 0x100000001B3u;
            }
        }
    return digest;
}

}  // namespace relax19::bench
