#pragma once
// The solver's fields and the process-wide sizes of the grid.
#include <cstddef>
#include <cstdint>

namespace relax19::bench {

constexpr int mimax = 257;
constexpr int mjmax = 129;
constexpr int mkmax = 129;
constexpr std::size_t fieldElements = static_cast<std::size_t>(mimax) * mjmax * mkmax;
constexpr std::size_t planeElements = static_cast<std::size_t>(mimax) * mjmax;

// Used extents and the relaxation factor: set by the driver, read by the solver.
extern std::int32_t imax;
extern std::int32_t jmax;
extern std::int32_t kmax;
extern float relaxFactor;

enum CoeffComponent {
    coeffIPlus, coeffJPlus, coeffKPlus, diagInverse, coeffIJ, coeffJK, coeffIK, coeffIMinus, coeffJMinus, coeffKMinus
};

// Fourteen single-precision fields, i fastest, indices from 1. The ten
// coefficient components form one block, component slowest; `source` and
// `nextSolution` are one contiguous pair.
struct GridFields {
    float coeff[10][fieldElements];
    float solution[fieldElements];
    float mask[fieldElements];
    float source[fieldElements];
    float nextSolution[fieldElements];
};

// Static storage, zero when the process starts; nothing is allocated.
extern GridFields gridFields;

// Offset of element (i, j, k) from element (1, 1, 1). Always inlined: the
// sweeps are compiled once per instruction set, and an out-of-line copy
// from the widest one could be the copy that every caller ends up with.
[[gnu::always_inline]] constexpr std::size_t at(int i, int j, int k) {
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(mimax) * (j - 1) + planeElements * (k - 1);
}

// The clearing pass over the storage extents, then the values over the used ones.
void initFields();
// The same for storage planes first .. last alone, both passes, so that
// each worker of a team sets up its own share of the pages.
void initFieldsPlanes(int first, int last);

}  // namespace relax19::bench
