#pragma once
// What one sweep carries from row to row and plane to plane, and the
// routines over its rows that every schedule of the fast sweeps shares: the
// ring rows, the widening of solution, the row in its ring slot and the
// row handed to the residual. For the sweeps' own files, once per
// instruction set.
#include "solver/grid_fields.h"
#include "solver/relax_sweeps.h"
#include "solver/sweep_residual.h"
#include "solver/sweep_row.h"
#include "solver/sweep_rings.h"
#include "solver/sweep_vectors.h"

#include <cstddef>

namespace relax19::bench {
namespace RELAX19_SWEEPS_PATH {
namespace {

double* ringRow(double* ring, int j, int k) {
    return ring + (k % ringPlanes) * planeStride + static_cast<std::ptrdiff_t>(j) * rowLength;
}

// Row element i holds solution(i, j, k) for i = 1 .. count; the rest is 0.
void widenRow(double* row, const float* source, int count) {
    row[0] = 0.0;
    for (int i = 1; i <= count; ++i) row[i] = static_cast<double>(source[i - 1]);
    for (int i = count + 1; i < rowLength; ++i) row[i] = 0.0;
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

[[maybe_unused]] void widenPlaneFromSolution(double* ring, int k, const Extents& e) {
    for (int j = 1; j <= e.jLast + 1; ++j) widenFromSolution(ring, j, k, e);
}

// relaxRow for each ring slot that plane k can be in.
template <bool WritesSolution, bool Asks>
constexpr void (*rowInSlot[ringPlanes])(std::size_t, int, double, const double*, double*, double*, ResidualChain&,
                                        RunSums&, float&, const RowRequests&) = {
    relaxRow<0, WritesSolution, Asks>, relaxRow<1, WritesSolution, Asks>, relaxRow<2, WritesSolution, Asks>};

template <bool WritesSolution, bool Asks>
void relaxRowInSlot(int k, std::size_t p, const Extents& e, const double* centreRow, double* widenedOut,
                    Sweep& sweep, const RowRequests& requests) {
    static_assert(ringPlanes == 3, "one relaxRow for each slot");
    startRunSums(sweep.runSums, sweep.binade);
    rowInSlot<WritesSolution, Asks>[k % ringPlanes](p, e.points(), e.omega, centreRow, widenedOut,
                                                    sweep.squares[sweep.current], sweep.previous, sweep.runSums,
                                                    sweep.residual, requests);
}

}  // namespace
}  // namespace RELAX19_SWEEPS_PATH
}  // namespace relax19::bench
