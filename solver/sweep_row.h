#pragma once
// The point formula over a row of the fast sweeps: the same arithmetic as
// the reference, point by point, a vector of points at a time. For the
// sweeps' own file, once per instruction set.
#include "solver/grid_fields.h"
#include "solver/sweep_residual.h"
#include "solver/sweep_rings.h"
#include "solver/sweep_vectors.h"

#include <cstddef>
#include <cstring>

namespace relax19::bench {
namespace RELAX19_SWEEPS_PATH {
namespace {

// The last sweep's new values of one row, held in the nearest cache until
// the row is done and then stored into solution (and, in the call's final
// wave, nextSolution), which takes the place of a copy-back pass. Stored
// straight from the vector loop instead, the rows ran no faster and the
// in-cache loop slower.
alignas(64) float newRow[rowLength];

// The fields a sweep reads of a plane and only reads: the coefficients,
// the mask and the source.
constexpr int coeffComponents = sizeof gridFields.coeff / sizeof gridFields.coeff[0];
constexpr int readOnlyFields = coeffComponents + 2;

// Rows of other planes and rows that a sweep asks memory for while one of
// its rows runs (the schedule decides which): every element from 1 to
// iLast + 1 of each, a line at every sixteenth point (a line of singles),
// so that the requests go out spread over the row. Asked for all at once
// at the row's start, they waited for each other and for the memory, and
// the sweeps with them. A request into the nearest cache only: no value
// is read or changed.
struct RowRequests {
    // Every read-only field and solution: in a wave of two, the one sweep
    // after the first asks for all.
    const float* reads[readOnlyFields + 1];  // rows to read
    int readCount;
    const float* writes[2];  // rows to store into
    int writeCount;
};

struct RelaxedVector {
    Floats newValues;
    Doubles squares;
};

// One row of points: i = 2 .. iLast, storing new values and squares. The
// last sweep of a wave stores its new values into newRow (WritesSolution);
// every other sweep hands them on widened, into the follower's ring row
// `widenedOut` at index i. The eight neighbouring rows lie at fixed
// offsets from the centre row once the ring slot of plane k is a
// constant: one pointer for all nine. `requests` go out while the row runs
// (Asks); the rows in the cache ask for nothing and test for nothing.
template <int KSlot, bool WritesSolution, bool Asks>
void relaxRow(std::size_t base, int points, double omega, const double* centreRow, double* widenedOut,
              double* rowSquares, ResidualChain& previousRow, RunSums& runSums, float& gosa,
              const RowRequests& requests) {
    const GridFields& f = gridFields;
    // Local copies: the stores to the fields cannot touch them, so the
    // residual stays in a register instead of going through memory.
    ResidualChain previous = previousRow;
    float residual = gosa;
    constexpr std::ptrdiff_t upOffset = ((KSlot + 1) % ringPlanes - KSlot) * planeStride;
    constexpr std::ptrdiff_t downOffset = ((KSlot + 2) % ringPlanes - KSlot) * planeStride;
    const struct {
        const double* centre;
        const double* north;
        const double* south;
        const double* up;
        const double* down;
        const double* upNorth;
        const double* upSouth;
        const double* downNorth;
        const double* downSouth;
    } r {centreRow,
         centreRow + rowLength,
         centreRow - rowLength,
         centreRow + upOffset,
         centreRow + downOffset,
         centreRow + upOffset + rowLength,
         centreRow + upOffset - rowLength,
         centreRow + downOffset + rowLength,
         centreRow + downOffset - rowLength};
    // A vector of points from i = 2 + first: their new values and squared
    // corrections. The attribute is in the GNU form: written [[...]] here,
    // Clang would take it for one on the lambda's type.
    auto relaxVector = [&](int first) __attribute__((always_inline)) {
        // Element offset of the point i = 2 + first; rows are indexed by i.
        const std::size_t p = base + static_cast<std::size_t>(first);
        const int i = 2 + first;
        auto coeff = [&](CoeffComponent component) { return loadWidened(f.coeff[component] + p); };
        const Doubles centre = loadDoubles(r.centre + i);
        const Doubles crossIJ = ((loadDoubles(r.north + i + 1) - loadDoubles(r.south + i + 1)) -
                                 loadDoubles(r.north + i - 1)) +
                                loadDoubles(r.south + i - 1);
        const Doubles crossJK = ((loadDoubles(r.upNorth + i) - loadDoubles(r.upSouth + i)) -
                                 loadDoubles(r.downNorth + i)) +
                                loadDoubles(r.downSouth + i);
        const Doubles crossIK = ((loadDoubles(r.up + i + 1) - loadDoubles(r.up + i - 1)) -
                                 loadDoubles(r.down + i + 1)) +
                                loadDoubles(r.down + i - 1);
        // The ten terms in their order; the cross terms' second factors
        // are differences of doubles, so their products are rounded.
        Doubles sum = coeff(coeffIPlus) * loadDoubles(r.centre + i + 1);
        sum = addExactProduct(sum, coeff(coeffJPlus), loadDoubles(r.north + i));
        sum = addExactProduct(sum, coeff(coeffKPlus), loadDoubles(r.up + i));
        sum = sum + coeff(coeffIJ) * crossIJ;
        sum = sum + coeff(coeffJK) * crossJK;
        sum = sum + coeff(coeffIK) * crossIK;
        sum = addExactProduct(sum, coeff(coeffIMinus), loadDoubles(r.centre + i - 1));
        sum = addExactProduct(sum, coeff(coeffJMinus), loadDoubles(r.south + i));
        sum = addExactProduct(sum, coeff(coeffKMinus), loadDoubles(r.down + i));
        sum = sum + loadWidened(f.source + p);
        const Doubles correction = (sum * coeff(diagInverse) - centre) * loadWidened(f.mask + p);
        // The factor as a scalar, which the compilers broadcast: made into
        // a vector by adding it to zeros, a factor of -0 would become +0.
        const Floats newValues = __builtin_convertvector(centre + omega * correction, Floats);
        if constexpr (!WritesSolution) {
            const Doubles widenedValues = __builtin_convertvector(newValues, Doubles);
            std::memcpy(widenedOut + i, &widenedValues, sizeof widenedValues);
        }
        return RelaxedVector {newValues, correction * correction};
    };
    // Each line of the requested rows from element `at` on. Always
    // inlined: GCC takes a routine that only asks for lines for one
    // without effect, and drops its calls.
    constexpr int singlesPerLine = 64 / sizeof(float);
    auto ask = [&](int at) __attribute__((always_inline)) {
        for (int n = 0; n < requests.readCount; ++n) __builtin_prefetch(requests.reads[n] + at, 0, 3);
        for (int n = 0; n < requests.writeCount; ++n) __builtin_prefetch(requests.writes[n] + at, 1, 3);
    };
    // A whole vector: its values and squares stored, and the previous
    // row's residual, in order, while the vectors run.
    auto relaxWholeVector = [&](int first) __attribute__((always_inline)) {
        const RelaxedVector v = relaxVector(first);
        if (Asks && first % singlesPerLine == 0) ask(first);
        if constexpr (WritesSolution) std::memcpy(newRow + first, &v.newValues, sizeof v.newValues);
        std::memcpy(rowSquares + first, &v.squares, sizeof v.squares);
        for (int n = 0; n < runsPerVector; ++n)
            if (previous.nextRun < previous.runs) previous.addRun(residual);
        return v.squares;
    };
    // Blocks of whole runs in whole vectors where the runs are summed
    // apart, whole vectors, then the last few points apart: with one loop
    // for both of the last, the partial stores made the compiler keep each
    // vector's results on the stack.
    int first = 0;
    if constexpr (sumsRunsApart) {
        for (; first + blockVectors * pathLanes <= points; first += blockVectors * pathLanes) {
            Doubles block[blockVectors];
#pragma GCC unroll 5
            for (int n = 0; n < blockVectors; ++n) block[n] = relaxWholeVector(first + n * pathLanes);
            addBlock(block, runSums);
        }
    }
    for (; first + pathLanes <= points; first += pathLanes) relaxWholeVector(first);
    if (first < points) {
        const RelaxedVector v = relaxVector(first);
        for (int lane = 0; lane < points - first; ++lane) {
            if constexpr (WritesSolution) newRow[first + lane] = v.newValues[lane];
            rowSquares[first + lane] = v.squares[lane];
        }
        for (int n = 0; n < runsPerVector; ++n)
            if (previous.nextRun < previous.runs) previous.addRun(residual);
    }
    if (Asks) ask(points + 1);
    previousRow = previous;
    gosa = residual;
}

}  // namespace
}  // namespace RELAX19_SWEEPS_PATH
}  // namespace relax19::bench
