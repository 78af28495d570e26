// The reference sweeps: the point formula exactly as written, one point at
// a time. Faster kernels are tested against this one bit for bit; do not
// tune it.
#include "solver/grid_fields.h"
#include "solver/relax_sweeps.h"

namespace relax19::bench {
namespace {

// Each sweep works out new values for the interior points from solution alone, parks them in
// nextSolution, and copies them back once the whole grid is done. relaxPoint supplies a point's
// masked correction and its new value; the caller sums the squared corrections into gosa. Both
// work on the shared gridFields, so the result of one call is the input of the next.
struct PointResult {
    double correction;
    double newValue;
};

// Every step in double on the single-precision values read.
inline PointResult relaxPoint(int i, int j, int k, double omega) {
    const GridFields& f = gridFields;
    auto s = [&](int a, int b, int c) { return static_cast<double>(f.solution[at(i + a, j + b, k + c)]); };
    auto a = [&](CoeffComponent component) { return static_cast<double>(f.coeff[component][at(i, j, k)]); };
    // The four diagonal neighbours in the i-j plane, signed + - - +. Double additions round, so
    // the grouping and order here and in the sum below are part of the result.
    const double crossIJ = ((s(1, 1, 0) - s(1, -1, 0)) - s(-1, 1, 0)) + s(-1, -1, 0);
    const double crossJK = ((s(0, 1, 1) - s(0, -1, 1)) - s(0, 1, -1)) + s(0, -1, -1);
    const double crossIK = ((s(1, 0, 1) - s(-1, 0, 1)) - s(1, 0, -1)) + s(-1, 0, -1);
    double sum = a(coeffIPlus) * s(1, 0, 0);
    sum = sum + a(coeffJPlus) * s(0, 1, 0);
    sum = sum + a(coeffKPlus) * s(0, 0, 1);
    sum = sum + a(coeffIJ) * crossIJ;
    sum = sum + a(coeffJK) * crossJK;
    sum = sum + a(coeffIK) * crossIK;
    sum = sum + a(coeffIMinus) * s(-1, 0, 0);
    sum = sum + a(coeffJMinus) * s(0, -1, 0);
    sum = sum + a(coeffKMinus) * s(0, 0, -1);
    sum = sum + static_cast<double>(f.source[at(i, j, k)]);
    const double centre = s(0, 0, 0);
    // Where the mask is 0 the correction is 0 for finite values: the point keeps its value and
    // adds nothing to the residual.
    const double correction = (sum * a(diagInverse) - centre) * static_cast<double>(f.mask[at(i, j, k)]);
    return PointResult {correction, centre + omega * correction};
}

}  // namespace

void relaxSweepsReference(const std::int32_t& iterationCount, float& gosa) {
    const std::int32_t sweeps = iterationCount;
    // With no sweeps to do, gosa keeps the caller's value.
    if (sweeps <= 0) return;
    const int iLast = imax - 1;
    const int jLast = jmax - 1;
    const int kLast = kmax - 1;
    const double omega = relaxFactor;
    GridFields& f = gridFields;
    for (std::int32_t sweep = 0; sweep < sweeps; ++sweep) {
        // Restarted for each sweep, so the caller gets the last sweep's residual.
        gosa = 0.0f;
        for (int k = 2; k <= kLast; ++k)
            for (int j = 2; j <= jLast; ++j) {
                // Points 2 .. iLast: with iLast = 64 there are 63, so 12 runs take 60 and i = 62
                // .. 64 remain.
                const int points = iLast - 1;
                int i = 2;
                // The residual is rounded to single once per run of five
                // points, then once per remaining point.
                for (int run = 0; run < points / residualRunLength; ++run) {
                    // Goes on from the rounded total of the rows before, so the order of rows and
                    // planes affects the bits.
                    double sum = gosa;
                    for (int p = 0; p < residualRunLength; ++p, ++i) {
                        const PointResult point = relaxPoint(i, j, k, omega);
                        sum = sum + point.correction * point.correction;
                        f.nextSolution[at(i, j, k)] = static_cast<float>(point.newValue);
                    }
                    gosa = static_cast<float>(sum);
                }
                for (; i <= iLast; ++i) {
                    const PointResult point = relaxPoint(i, j, k, omega);
                    gosa = static_cast<float>(static_cast<double>(gosa) + point.correction * point.correction);
                    f.nextSolution[at(i, j, k)] = static_cast<float>(point.newValue);
                }
            }
        // Copying any earlier would let later points read this sweep's values. Boundary elements
        // are left alone.
        for (int k = 2; k <= kLast; ++k)
            for (int j = 2; j <= jLast; ++j)
                for (int i = 2; i <= iLast; ++i) f.solution[at(i, j, k)] = f.nextSolution[at(i, j, k)];
    }
}

}  // namespace relax19::bench
