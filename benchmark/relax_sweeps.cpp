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
// - with AVX-512, a row's runs of five are summed apart from each other
//   while the residual stays in one binade, which gives the same bits (see
//   RunSums), so one addition a row goes through the residual; elsewhere,
//   and for a row that leaves the binade, the residual chain of the
//   previous row is summed inside the vector loop of the current one, so
//   the processor overlaps its latency with the work;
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

#include <bit>
#include <cstdint>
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

double* ringOf(int m) { return sweepRings[m] + ringLead; }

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
inline Doubles addExactProduct(const Doubles& sum, const Doubles& a, const Doubles& b) {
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

// The binade [low, 2 low) of a residual, as low; 0 where it has none
// (zero, subnormal, infinite or NaN). Unused on the paths that sum every
// row in order.
[[maybe_unused]] inline double binadeOf(float gosa) {
    const std::uint32_t exponent = std::bit_cast<std::uint32_t>(gosa) & 0x7F800000u;
    if (exponent == 0 || exponent == 0x7F800000u) return 0.0;
    return static_cast<double>(std::bit_cast<float>(exponent));
}

// A row's runs summed apart. While a run's partial sums stay in the
// residual's binade [low, 2 low), each double sum is gosa plus an offset
// that rounds on the same grid as low plus that offset: gosa and low are
// both even multiples of the grid's step, so ties go the same way. A run's
// sum is therefore gosa + t, where low + t is the same run summed from low
// instead of from gosa, and its rounding to single is gosa + (single(low
// + t) - low), unless low + t lies exactly halfway between two singles
// (the rounding would then depend on gosa's last bit). Those steps add to
// gosa exactly while it stays in the binade, so the row's new gosa is the
// old one plus all of them, in any order. That the binade holds is checked
// once a row: every sum from low below 2 low keeps the steps exact, and a
// run whose sum from gosa reached 2 low would have taken the row's final
// sum there too, since gosa only grows. Every square is still added into
// its run's sum and every run's sum into gosa. `low` is the binade of an
// earlier row: the processor need not wait for the previous row's gosa to
// start on these sums.
#if defined(__AVX512F__)
constexpr bool sumsRunsApart = true;
constexpr int blockVectors = residualRunLength;  // five vectors: eight runs

struct RunSums {
    double low;
    int points;        // summed so far, in whole blocks
    Doubles singles;   // the sums rounded to single, added up
    Doubles largest;   // the largest sum
    Doubles farthest;  // the largest distance of a sum from its single
};

// Where lane r of the p-th vector of runs, point 5 r + p of a block, lies:
// in the first two vectors of squares, the next two or the fifth.
struct BlockLanes {
    long long firstTwo[8], nextTwo[8], fifth[8];
    unsigned char inNextTwo, inFifth;
};

constexpr BlockLanes blockLanes(int p) {
    BlockLanes lanes {};
    for (int r = 0; r < 8; ++r) {
        const int point = residualRunLength * r + p;
        if (point < 16) lanes.firstTwo[r] = point;
        else if (point < 32) lanes.nextTwo[r] = point - 16, lanes.inNextTwo |= static_cast<unsigned char>(1u << r);
        else lanes.fifth[r] = point - 32, lanes.inFifth |= static_cast<unsigned char>(1u << r);
    }
    return lanes;
}

constexpr BlockLanes blockLaneTable[residualRunLength] = {blockLanes(0), blockLanes(1), blockLanes(2), blockLanes(3),
                                                          blockLanes(4)};

inline void startRunSums(RunSums& sums, double low) {
    sums = RunSums {low, 0, Doubles {}, Doubles {}, Doubles {}};
}

// Forty squares, five vectors, as eight runs in the lanes.
inline void addBlock(const Doubles (&squares)[blockVectors], RunSums& sums) {
    Doubles sum = Doubles {} + sums.low;
    for (int p = 0; p < residualRunLength; ++p) {
        const BlockLanes& lanes = blockLaneTable[p];
        const __m512d first = _mm512_permutex2var_pd(squares[0], _mm512_loadu_si512(lanes.firstTwo), squares[1]);
        const __m512d next = _mm512_permutex2var_pd(squares[2], _mm512_loadu_si512(lanes.nextTwo), squares[3]);
        const __m512d both = _mm512_mask_blend_pd(lanes.inNextTwo, first, next);
        sum = sum + _mm512_mask_permutexvar_pd(both, lanes.inFifth, _mm512_loadu_si512(lanes.fifth), squares[4]);
    }
    const Doubles single = __builtin_convertvector(__builtin_convertvector(sum, Floats), Doubles);
    sums.singles = sums.singles + single;
    // The zero-masking forms with every lane selected: GCC 12 warns about
    // the plain ones' undefined start values.
    sums.largest = _mm512_maskz_max_pd(0xFF, sum, sums.largest);
    sums.farthest = _mm512_maskz_max_pd(0xFF, _mm512_abs_pd(sum - single), sums.farthest);
    sums.points += blockVectors * pathLanes;
}

// The row's last runs and single points after its blocks, one at a time,
// then the check and gosa's one addition: true when done, false (gosa
// untouched) where the row must go in order.
inline bool finishRunSums(const double* squares, int points, const RunSums& sums, float& gosa) {
    const double low = sums.low;
    const double high = 2.0 * low;
    // Lane by lane, in any order: each addition is exact in the binade.
    double singles = 0.0, largest = 0.0, farthest = 0.0;
    for (int lane = 0; lane < pathLanes; ++lane) {
        singles = singles + sums.singles[lane];
        largest = sums.largest[lane] > largest ? sums.largest[lane] : largest;
        farthest = sums.farthest[lane] > farthest ? sums.farthest[lane] : farthest;
    }
    int sumCount = sums.points / residualRunLength;
    for (int first = sums.points; first < points;) {
        const int length = points - first >= residualRunLength ? residualRunLength : 1;
        double sum = low;
        for (int p = 0; p < length; ++p) sum = sum + squares[first + p];
        const double single = static_cast<float>(sum);
        singles = singles + single;
        const double distance = sum > single ? sum - single : single - sum;
        largest = sum > largest ? sum : largest;
        farthest = distance > farthest ? distance : farthest;
        first += length;
        ++sumCount;
    }
    // What the singles add to gosa: each one less low, exactly. A NaN or
    // infinity among the squares fails the last test.
    const double start = gosa;
    const double total = start + (singles - sumCount * low);
    const bool inBinade = low > 0.0 && start >= low && largest < high && total < high;
    // Halfway between two singles is as far from both as a sum can be.
    if (!inBinade || farthest == low * 0x1p-24) return false;
    gosa = static_cast<float>(total);
    return true;
}
#else
// Every row in order: nothing to sum apart.
constexpr bool sumsRunsApart = false;
constexpr int blockVectors = 1;
struct RunSums {};
inline void startRunSums(RunSums&, double) {}
[[maybe_unused]] inline void addBlock(const Doubles (&)[blockVectors], RunSums&) {}
[[maybe_unused]] inline bool finishRunSums(const double*, int, const RunSums&, float&) { return false; }
#endif

// One row of points: i = 2 .. iLast, storing new values and squares. The
// last sweep of a wave stores its new values into newRow (WritesSolution);
// every other sweep hands them on widened, into the follower's ring row
// `widenedOut` at index i. The eight neighbouring rows lie at fixed
// offsets from the centre row once the ring slot of plane k is a
// constant: one pointer for all nine.
template <int KSlot, bool WritesSolution>
void relaxRow(std::size_t base, int points, double omega, const double* centreRow, double* widenedOut,
              double* rowSquares, ResidualChain& previousRow, RunSums& runSums, float& gosa) {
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
    // A whole vector: its values and squares stored, and the previous
    // row's residual, in order, while the vectors run.
    auto relaxWholeVector = [&](int first) __attribute__((always_inline)) {
        const RelaxedVector v = relaxVector(first);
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
    ResidualChain previous;  // the row before, where it goes in order
    RunSums runSums;         // the row's runs, where they are summed apart
    int current;
    float residual;
    double binade;  // of an earlier row's residual, for the runs summed apart
};

Sweep sweeps[maxWaveLength];

// The row just computed: the residual chain sums the previous one to its
// end, then this one is added with its runs summed apart where it can be,
// else taken next in order. The binade is renewed after a row in order,
// the one way the residual can leave it.
void handRowToResidual(Sweep& sweep, const Extents& e) {
    if constexpr (sumsRunsApart) {
        if (sweep.previous.values != nullptr) {
            sweep.previous.finish(sweep.residual);
            sweep.binade = binadeOf(sweep.residual);
        }
        if (finishRunSums(sweep.squares[sweep.current], e.points(), sweep.runSums, sweep.residual)) return;
    } else {
        sweep.previous.finish(sweep.residual);
    }
    sweep.previous.follow(sweep.squares[sweep.current], e.points());
    sweep.current ^= 1;
}

void startSweep(Sweep& sweep, double* ring) {
    sweep.ring = ring;
    sweep.previous = ResidualChain {};
    sweep.current = 0;
    sweep.residual = 0.0f;
    sweep.binade = 0.0;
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
                                        RunSums&, float&) = {relaxRow<0, WritesSolution>, relaxRow<1, WritesSolution>,
                                                   relaxRow<2, WritesSolution>};

template <bool WritesSolution>
void relaxRowInSlot(int k, std::size_t p, const Extents& e, const double* centreRow, double* widenedOut,
                    Sweep& sweep) {
    static_assert(ringPlanes == 3, "one relaxRow for each slot");
    startRunSums(sweep.runSums, sweep.binade);
    rowInSlot<WritesSolution>[k % ringPlanes](p, e.points(), e.omega, centreRow, widenedOut,
                                              sweep.squares[sweep.current], sweep.previous, sweep.runSums,
                                              sweep.residual);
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
    for (int m = 0; m < count; ++m) startSweep(sweeps[m], ringOf(m));
    widenPlaneFromSolution(ringOf(0), 1, e);
    widenPlaneFromSolution(ringOf(0), 2, e);
    for (int m = 1; m < count; ++m) widenPlaneFromSolution(ringOf(m), 1, e);
    const int last = count - 1;
    for (int front = 2; front <= e.kLast + last; ++front) {
        // In this order each sweep finds plane k + 1 of its ring just made.
        for (int m = 0; m < count; ++m) {
            const int k = front - m;
            if (k < 2 || k > e.kLast) continue;
            const SweepRole role {m == 0, m == last, m == last && finalWave,
                                  m == last ? nullptr : ringOf(m + 1)};
            if (!role.readsSolution && k == e.kLast) widenPlaneFromSolution(ringOf(m), e.kLast + 1, e);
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
    startSweep(sweep, ringOf(0));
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
