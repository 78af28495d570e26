// The fast sweeps. Same arithmetic as the reference, point by point: every
// operation in double on the single-precision values, the ten terms added
// in their order, one rounding at each store, the residual rounded once per
// run of five. Speed comes from elsewhere:
// - points in double vectors as wide as the path's registers (compiler
//   vector extensions: eight doubles with AVX-512, four with AVX2, narrower
//   units or scalar code holding four elsewhere, the same bits everywhere);
// - the solution values are read in double from a ring of three planes,
//   each widened once, not once per use;
// - sweeps go in waves of a few: each follows the one before it a plane
//   behind, reading that one's new values from a ring of its own, so the
//   coefficients of a plane come from memory once for the whole wave and
//   only the first sweep widens solution;
// - the residual chain of the previous row is summed inside the vector loop
//   of the current one, so the processor overlaps its latency with the work;
// - products of two widened single-precision values, which are exact in
//   double, are added fused where the path has FMA;
// - the last sweep of a wave stores each row's new values into solution
//   once the row is done: no copy-back pass; nextSolution, which nothing
//   reads while the sweeps run, is stored into by the call's final wave
//   only, with the last sweep's values.
#include "benchmark/grid_fields.h"
#include "benchmark/relax_sweeps.h"
#include "benchmark/relax_sweeps_paths.h"
#include "benchmark/sweep_rings.h"

#include <cstring>
#if defined(__AVX__)
#include <immintrin.h>
#endif

// Without AVX the compilers note that wide vectors are passed differently;
// these never leave this file, so no caller can disagree.
#pragma GCC diagnostic ignored "-Wpsabi"

#if !defined(RELAX19_SWEEPS_PATH)
#error "compiled once per instruction set, with RELAX19_SWEEPS_PATH naming the path"
#endif

namespace relax19::bench {
namespace RELAX19_SWEEPS_PATH {
namespace {

#if defined(__AVX512F__)
constexpr int pathLanes = 8;
#else
constexpr int pathLanes = 4;
#endif
static_assert(pathLanes <= maxLanes, "the rings have room for the widest vector");
// Runs of the previous row's residual summed per vector: as many as keep
// the chain up with the vectors (a row has 50 runs; with eight doubles a
// vector, 32 vectors).
constexpr int runsPerVector = (pathLanes + residualRunLength - 1) / residualRunLength;

using Doubles = double __attribute__((vector_size(pathLanes * sizeof(double))));
using Floats = float __attribute__((vector_size(pathLanes * sizeof(float))));

// The last sweep's new values of one row, held in the nearest cache until
// the row is done and then stored into solution (and, in the call's final
// wave, nextSolution), which takes the place of a copy-back pass. Stored
// straight from the vector loop instead, the rows ran no faster and the
// in-cache loop slower.
alignas(64) float newRow[rowLength];

double* ringRow(double* ring, int j, int k) {
    return ring + (k % ringPlanes) * planeStride + static_cast<std::ptrdiff_t>(j) * rowLength;
}

inline Doubles loadDoubles(const double* at) {
    Doubles value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline Doubles loadWidened(const float* at) {
#if defined(__AVX512F__)
    // One instruction, as below; the form with every lane selected, since
    // GCC 12 warns about the plain one's undefined start value.
    return _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(at));
#elif defined(__AVX__)
    // One instruction; the generic conversion below takes four with GCC 12.
    return _mm256_cvtps_pd(_mm_loadu_ps(at));
#else
    Floats value;
    std::memcpy(&value, at, sizeof value);
    return __builtin_convertvector(value, Doubles);
#endif
}

// sum + a * b for a and b both widened single-precision values: their
// product needs at most 48 significant bits, so it is exact in double, and
// the fused form rounds the same sum once, as the separate product and
// sum do. Fused where the path has FMA, to move the additions from the
// add pipes, which the widening conversions also use, to the multiply
// pipes. Only a NaN's payload could differ.
inline Doubles addExactProduct(Doubles sum, Doubles a, Doubles b) {
#if defined(__FMA__) && defined(__AVX512F__)
    return _mm512_fmadd_pd(a, b, sum);
#elif defined(__FMA__) && defined(__AVX__)
    return _mm256_fmadd_pd(a, b, sum);
#else
    return sum + a * b;
#endif
}

// Row element i holds solution(i, j, k) for i = 1 .. count; the rest is 0.
void widenRow(double* row, const float* source, int count) {
    row[0] = 0.0;
    for (int i = 1; i <= count; ++i) row[i] = static_cast<double>(source[i - 1]);
    for (int i = count + 1; i < rowLength; ++i) row[i] = 0.0;
}

// Adds a row's squared corrections to the residual: runs of five, each
// rounded once to single, then the remaining points one by one.
struct ResidualChain {
    const double* values = nullptr;
    int runs = 0;
    int singles = 0;
    int nextRun = 0;

    inline void addRun(float& gosa) {
        const double* v = values + residualRunLength * nextRun++;
        double sum = gosa;
        for (int p = 0; p < residualRunLength; ++p) sum = sum + v[p];
        gosa = static_cast<float>(sum);
    }
    // The row just computed becomes the one to sum next.
    void follow(const double* rowValues, int points) {
        values = rowValues;
        runs = points / residualRunLength;
        singles = points % residualRunLength;
        nextRun = 0;
    }
    inline void finish(float& gosa) {
        while (nextRun < runs) addRun(gosa);
        const double* v = values + residualRunLength * runs;
        for (int p = 0; p < singles; ++p) gosa = static_cast<float>(static_cast<double>(gosa) + v[p]);
        values = nullptr;
        runs = singles = nextRun = 0;
    }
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
// constant: one pointer for all nine.
template <int KSlot, bool WritesSolution>
void relaxRow(std::size_t base, int points, double omega, const double* centreRow, double* widenedOut,
              double* rowSquares, ResidualChain& previousRow, float& gosa) {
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
    const Doubles omegaVector = Doubles {} + omega;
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
        const Floats newValues = __builtin_convertvector(centre + omegaVector * correction, Floats);
        if constexpr (!WritesSolution) {
            const Doubles widenedValues = __builtin_convertvector(newValues, Doubles);
            std::memcpy(widenedOut + i, &widenedValues, sizeof widenedValues);
        }
        return RelaxedVector {newValues, correction * correction};
    };
    // Whole vectors, then the last few points apart: with one loop for
    // both, the partial stores made the compiler keep each vector's
    // results on the stack.
    int first = 0;
    for (; first + pathLanes <= points; first += pathLanes) {
        const RelaxedVector v = relaxVector(first);
        if constexpr (WritesSolution) std::memcpy(newRow + first, &v.newValues, sizeof v.newValues);
        std::memcpy(rowSquares + first, &v.squares, sizeof v.squares);
        // The previous row's residual, in order, while the vectors run.
        for (int n = 0; n < runsPerVector; ++n)
            if (previous.nextRun < previous.runs) previous.addRun(residual);
    }
    if (first < points) {
        const RelaxedVector v = relaxVector(first);
        for (int lane = 0; lane < points - first; ++lane) {
            if constexpr (WritesSolution) newRow[first + lane] = v.newValues[lane];
            rowSquares[first + lane] = v.squares[lane];
        }
        for (int n = 0; n < runsPerVector; ++n)
            if (previous.nextRun < previous.runs) previous.addRun(residual);
    }
    previousRow = previous;
    gosa = residual;
}

// The last interior index in each dimension, as in the reference: the
// points of a row are i = 2 .. iLast, its boundary elements 1 and iLast + 1.
struct Extents {
    int iLast;
    int jLast;
    int kLast;
    double omega;
    int points() const { return iLast - 1; }
    bool hasInterior() const { return points() > 0 && jLast >= 2 && kLast >= 2; }
};

Extents currentExtents() { return Extents {imax - 1, jmax - 1, kmax - 1, relaxFactor}; }

// What one sweep carries from plane to plane.
struct Sweep {
    double* ring;
    double squares[2][rowLength];
    ResidualChain previous;
    int current;
    float residual;
};

Sweep sweeps[maxWaveLength];

// The row just computed: the residual chain sums the previous one to its
// end and takes this one next.
void handRowToResidual(Sweep& sweep, const Extents& e) {
    sweep.previous.finish(sweep.residual);
    sweep.previous.follow(sweep.squares[sweep.current], e.points());
    sweep.current ^= 1;
}

void startSweep(Sweep& sweep, double* ring) {
    sweep.ring = ring;
    sweep.previous = ResidualChain {};
    sweep.current = 0;
    sweep.residual = 0.0f;
}

void widenFromSolution(double* ring, int j, int k, const Extents& e) {
    widenRow(ringRow(ring, j, k), gridFields.solution + at(1, j, k), e.iLast + 1);
}

void widenPlaneFromSolution(double* ring, int k, const Extents& e) {
    for (int j = 1; j <= e.jLast + 1; ++j) widenFromSolution(ring, j, k, e);
}

// relaxRow for each ring slot that plane k can be in.
template <bool WritesSolution>
constexpr void (*rowInSlot[ringPlanes])(std::size_t, int, double, const double*, double*, double*, ResidualChain&,
                                        float&) = {relaxRow<0, WritesSolution>, relaxRow<1, WritesSolution>,
                                                   relaxRow<2, WritesSolution>};

template <bool WritesSolution>
void relaxRowInSlot(int k, std::size_t p, const Extents& e, const double* centreRow, double* widenedOut,
                    Sweep& sweep) {
    static_assert(ringPlanes == 3, "one relaxRow for each slot");
    rowInSlot<WritesSolution>[k % ringPlanes](p, e.points(), e.omega, centreRow, widenedOut,
                                              sweep.squares[sweep.current], sweep.previous, sweep.residual);
}

// What a sweep does in its wave.
struct SweepRole {
    bool readsSolution;       // the first: widens solution into its ring, a plane ahead
    bool writesSolution;      // the last: stores its new values into solution
    bool writesNextSolution;  // the last of the call's last wave: into nextSolution as well
    double* followerRing;     // every other one: the ring of the sweep after it, which it fills
};

// Plane k of points of one sweep. A sweep that reads solution widens its
// plane k + 1 a row ahead of the row of points; a sweep that another
// follows hands its new values on in that one's ring, with the boundary
// values from solution around them.
void relaxPlane(Sweep& sweep, int k, const Extents& e, const SweepRole& role) {
    if (role.readsSolution) {
        widenFromSolution(sweep.ring, 1, k + 1, e);
        widenFromSolution(sweep.ring, 2, k + 1, e);
    }
    if (!role.writesSolution) {
        widenFromSolution(role.followerRing, 1, k, e);
        widenFromSolution(role.followerRing, e.jLast + 1, k, e);
    }
    for (int j = 2; j <= e.jLast; ++j) {
        if (role.readsSolution) widenFromSolution(sweep.ring, j + 1, k + 1, e);
        const std::size_t p = at(2, j, k);
        const double* centreRow = ringRow(sweep.ring, j, k);
        if (role.writesSolution) {
            relaxRowInSlot<true>(k, p, e, centreRow, nullptr, sweep);
            std::memcpy(gridFields.solution + p, newRow, sizeof(float) * e.points());
            if (role.writesNextSolution)
                std::memcpy(gridFields.nextSolution + p, newRow, sizeof(float) * e.points());
        } else {
            double* out = ringRow(role.followerRing, j, k);
            relaxRowInSlot<false>(k, p, e, centreRow, out, sweep);
            // The new values fill indices 2 .. iLast and the last vector
            // runs past them: the boundary and the zeros go back after.
            out[0] = 0.0;
            out[1] = static_cast<double>(gridFields.solution[at(1, j, k)]);
            out[e.iLast + 1] = static_cast<double>(gridFields.solution[at(e.iLast + 1, j, k)]);
            for (int i = e.iLast + 2; i < rowLength; ++i) out[i] = 0.0;
        }
        handRowToResidual(sweep, e);
    }
}

// `count` sweeps as a wave; with four, front by front (the plane the first
// sweep is at) and sweep by sweep, the plane each works on:
//
//   front        2  3  4  5  ..  kLast  kLast+1  kLast+2  kLast+3
//   sweep 0      2  3  4  5  ..  kLast                            reads solution into ring 0
//   sweep 1         2  3  4  ..  kLast-1  kLast                   reads ring 1, fills ring 2
//   sweep 2            2  3  ..  kLast-2  kLast-1  kLast          reads ring 2, fills ring 3
//   sweep 3               2  ..  kLast-3  kLast-2  kLast-1  kLast reads ring 3, writes solution
//
// Sweep 0 fills ring 1. No sweep of the wave reads the interior of
// solution at a plane the last one has written: the first has widened it
// long before. Nothing reads nextSolution while the sweeps run, so only
// the call's final wave stores into it, the values of the call's last
// sweep; the earlier waves' stores there would all be overwritten. The
// last sweep's residual is returned.
float relaxWave(int count, const Extents& e, bool finalWave) {
    for (int m = 0; m < count; ++m) startSweep(sweeps[m], sweepRings[m]);
    widenPlaneFromSolution(sweepRings[0], 1, e);
    widenPlaneFromSolution(sweepRings[0], 2, e);
    for (int m = 1; m < count; ++m) widenPlaneFromSolution(sweepRings[m], 1, e);
    const int last = count - 1;
    for (int front = 2; front <= e.kLast + last; ++front) {
        // In this order each sweep finds plane k + 1 of its ring just made.
        for (int m = 0; m < count; ++m) {
            const int k = front - m;
            if (k < 2 || k > e.kLast) continue;
            const SweepRole role {m == 0, m == last, m == last && finalWave,
                                  m == last ? nullptr : sweepRings[m + 1]};
            if (!role.readsSolution && k == e.kLast) widenPlaneFromSolution(sweepRings[m], e.kLast + 1, e);
            relaxPlane(sweeps[m], k, e, role);
        }
    }
    for (int m = 0; m < count; ++m) sweeps[m].previous.finish(sweeps[m].residual);
    return sweeps[last].residual;
}

}  // namespace

void relaxSweepsInWaves(const std::int32_t& iterationCount, float& gosa, int waveLength) {
    const std::int32_t count = iterationCount;
    if (count <= 0) return;
    const Extents e = currentExtents();
    if (!e.hasInterior()) {
        gosa = 0.0f;
        return;
    }
    // At most one ring for each sweep of a wave.
    const int length = waveLength < 1 ? 1 : waveLength > maxWaveLength ? maxWaveLength : waveLength;
    for (std::int32_t left = count; left > 0; left -= length) {
        const int wave = left < length ? static_cast<int>(left) : length;
        gosa = relaxWave(wave, e, left <= length);
    }
}

void relaxRowsInCache(const std::int32_t& rowCount, float& gosa) {
    // One row of points, over and over: row 2 of plane 2 of the fields as
    // they are, its neighbours widened once into the first ring. Every
    // operand stays in the nearest caches, so this is what the row's
    // arithmetic and loads cost without the memory behind them.
    const Extents e = currentExtents();
    if (!e.hasInterior()) return;
    Sweep& sweep = sweeps[0];
    startSweep(sweep, sweepRings[0]);
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= 3; ++j) widenFromSolution(sweep.ring, j, k, e);
    const std::size_t p = at(2, 2, 2);
    const double* centreRow = ringRow(sweep.ring, 2, 2);
    for (std::int32_t row = 0; row < rowCount; ++row) {
        relaxRowInSlot<true>(2, p, e, centreRow, nullptr, sweep);
        handRowToResidual(sweep, e);
    }
    sweep.previous.finish(sweep.residual);
    gosa = sweep.residual;
}

}  // namespace RELAX19_SWEEPS_PATH
}  // namespace relax19::bench
