#pragma once
// The fast sweeps' residual: the order its squares are added in, and the
// argument that lets a row's runs of five be summed apart. For the sweeps'
// own file, once per instruction set.
#include "solver/relax_sweeps.h"
#include "solver/sweep_vectors.h"

#include <bit>
#include <cstdint>

namespace relax19::bench {
namespace RELAX19_SWEEPS_PATH {
namespace {

// Runs of the previous row's residual summed per vector: as many as keep
// the chain up with the vectors (a row has 50 runs; with eight doubles a
// vector, 32 vectors).
constexpr int runsPerVector = (pathLanes + residualRunLength - 1) / residualRunLength;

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

}  // namespace
}  // namespace RELAX19_SWEEPS_PATH
}  // namespace relax19::bench
