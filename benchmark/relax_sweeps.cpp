// The fast sweeps. Same arithmetic as the reference, point by point: every
// operation in double on the single-precision values, the ten terms added
// in their order, one rounding at each store, the residual rounded once per
// run of five. Speed comes from elsewhere:
// - four points at a time in double vectors (compiler vector extensions:
//   AVX2 where the build has it, narrower units or scalar code elsewhere,
//   the same bits everywhere);
// - each solution element is widened to double once per sweep, into a ring
//   of three planes, not once per use;
// - the residual chain of the previous row is summed inside the vector loop
//   of the current one, so the processor overlaps its latency with the work;
// - a plane is copied back right after the next plane is computed, while it
//   is still in the cache; until then the ring still holds its old values.
#include "benchmark/grid_fields.h"
#include "benchmark/relax_sweeps.h"

#include <cstring>
#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace benchmark {
namespace {

constexpr int lanes = 4;
using Doubles = double __attribute__((vector_size(lanes * sizeof(double))));
using Floats = float __attribute__((vector_size(lanes * sizeof(float))));

// Rows of widened solution values with room for the last vector's reach.
constexpr int rowLength = mimax + 2 * lanes;

// Ring of widened planes: plane k at slot k mod 3, row j at index j.
constexpr int ringRows = mjmax + 1;
constexpr std::ptrdiff_t planeStride = static_cast<std::ptrdiff_t>(ringRows) * rowLength;
double widened[3 * planeStride];

double* widenedRow(int j, int k) {
    return widened + (k % 3) * planeStride + static_cast<std::ptrdiff_t>(j) * rowLength;
}

// Squared corrections of the current and the previous row of points.
double squares[2][rowLength];

inline Doubles loadDoubles(const double* at) {
    Doubles value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline Doubles loadWidened(const float* at) {
#if defined(__AVX__)
    // One instruction; the generic conversion below takes four with GCC 12.
    return _mm256_cvtps_pd(_mm_loadu_ps(at));
#else
    Floats value;
    std::memcpy(&value, at, sizeof value);
    return __builtin_convertvector(value, Doubles);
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
        const double* v = values + 5 * nextRun++;
        double sum = gosa;
        sum = sum + v[0];
        sum = sum + v[1];
        sum = sum + v[2];
        sum = sum + v[3];
        sum = sum + v[4];
        gosa = static_cast<float>(sum);
    }
    inline void finish(float& gosa) {
        while (nextRun < runs) addRun(gosa);
        const double* v = values + 5 * runs;
        for (int p = 0; p < singles; ++p) gosa = static_cast<float>(static_cast<double>(gosa) + v[p]);
        values = nullptr;
        runs = singles = nextRun = 0;
    }
};

// One row of points: i = 2 .. iLast, storing new values and squares.
// The eight neighbouring rows lie at fixed offsets from the centre row once
// the ring slot of plane k is a constant: one pointer for all nine.
template <int KSlot>
void relaxRow(std::size_t base, int points, double omega, const double* centreRow, double* rowSquares,
              ResidualChain& previous, float& gosa) {
    const GridFields& f = gridFields;
    constexpr std::ptrdiff_t upOffset = ((KSlot + 1) % 3 - KSlot) * planeStride;
    constexpr std::ptrdiff_t downOffset = ((KSlot + 2) % 3 - KSlot) * planeStride;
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
    const Doubles omegaVector = {omega, omega, omega, omega};
    float* next = gridFields.nextSolution + base;
    for (int first = 0; first < points; first += lanes) {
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
        Doubles sum = coeff(coeffIPlus) * loadDoubles(r.centre + i + 1);
        sum = sum + coeff(coeffJPlus) * loadDoubles(r.north + i);
        sum = sum + coeff(coeffKPlus) * loadDoubles(r.up + i);
        sum = sum + coeff(coeffIJ) * crossIJ;
        sum = sum + coeff(coeffJK) * crossJK;
        sum = sum + coeff(coeffIK) * crossIK;
        sum = sum + coeff(coeffIMinus) * loadDoubles(r.centre + i - 1);
        sum = sum + coeff(coeffJMinus) * loadDoubles(r.south + i);
        sum = sum + coeff(coeffKMinus) * loadDoubles(r.down + i);
        sum = sum + loadWidened(f.source + p);
        const Doubles correction = (sum * coeff(diagInverse) - centre) * loadWidened(f.mask + p);
        const Floats newValues = __builtin_convertvector(centre + omegaVector * correction, Floats);
        const Doubles square = correction * correction;
        if (first + lanes <= points) {
            std::memcpy(next + first, &newValues, sizeof newValues);
            std::memcpy(rowSquares + first, &square, sizeof square);
        } else {
            for (int lane = 0; lane < points - first; ++lane) {
                next[first + lane] = newValues[lane];
                rowSquares[first + lane] = square[lane];
            }
        }
        // The previous row's residual, in order, while the vectors run.
        if (previous.nextRun < previous.runs) previous.addRun(gosa);
    }
}

void copyBackPlane(int k, int jLast, int points) {
    for (int j = 2; j <= jLast; ++j) {
        const std::size_t p = at(2, j, k);
        std::memcpy(gridFields.solution + p, gridFields.nextSolution + p, sizeof(float) * points);
    }
}

}  // namespace

void relaxSweeps(const std::int32_t& iterationCount, float& gosa) {
    const std::int32_t sweeps = iterationCount;
    if (sweeps <= 0) return;
    const int iExtent = imax;
    const int jLast = jmax - 1;
    const int kLast = kmax - 1;
    const double omega = relaxFactor;
    const int points = iExtent - 2;
    for (std::int32_t sweep = 0; sweep < sweeps; ++sweep) {
        float residual = 0.0f;
        if (points > 0 && jLast >= 2 && kLast >= 2) {
            ResidualChain previous;
            int current = 0;
            auto widen = [&](int j, int k) {
                widenRow(widenedRow(j, k), gridFields.solution + at(1, j, k), iExtent);
            };
            for (int j = 1; j <= jLast + 1; ++j) {
                widen(j, 1);
                widen(j, 2);
            }
            for (int k = 2; k <= kLast; ++k) {
                // Plane k + 1 is widened a row ahead of the row of points.
                widen(1, k + 1);
                widen(2, k + 1);
                for (int j = 2; j <= jLast; ++j) {
                    widen(j + 1, k + 1);
                    double* rowSquares = squares[current];
                    const std::size_t p = at(2, j, k);
                    const double* centreRow = widenedRow(j, k);
                    switch (k % 3) {
                        case 0: relaxRow<0>(p, points, omega, centreRow, rowSquares, previous, residual); break;
                        case 1: relaxRow<1>(p, points, omega, centreRow, rowSquares, previous, residual); break;
                        default: relaxRow<2>(p, points, omega, centreRow, rowSquares, previous, residual); break;
                    }
                    previous.finish(residual);
                    previous.values = rowSquares;
                    previous.runs = points / 5;
                    previous.singles = points % 5;
                    current ^= 1;
                }
                if (k > 2) copyBackPlane(k - 1, jLast, points);
            }
            previous.finish(residual);
            copyBackPlane(kLast, jLast, points);
        }
        gosa = residual;
    }
}

}  // namespace benchmark
