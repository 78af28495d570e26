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
// - in a wave, the sweeps after the first ask memory for the plane the
//   first takes next while they work, so that it finds that one in the
//   cache as well, and the last for the rows it stores into next: spread
//   over each row, so that memory works under the arithmetic;
// - products of two widened single-precision values, which are exact in
//   double, are added fused where the path has FMA;
// - the last sweep of a wave stores each row's new values into solution
//   once the row is done: no copy-back pass; nextSolution, which nothing
//   reads while the sweeps run, is stored into by the call's final wave
//   only, with the last sweep's values.
//
// Here the schedule: waves of sweeps over the planes and the rings between
// them. The point formula over a row is in sweep_row.h, the residual's
// order and the runs summed apart in sweep_residual.h, the vectors in
// sweep_vectors.h: all compiled with this file, once per instruction set.
#include "solver/grid_fields.h"
#include "solver/relax_sweeps.h"
#include "solver/relax_sweeps_paths.h"
#include "solver/sweep_residual.h"
#include "solver/sweep_row.h"
#include "solver/sweep_rings.h"
#include "solver/sweep_state.h"
#include "solver/sweep_vectors.h"

#include <cstring>

namespace relax19::bench {
namespace RELAX19_SWEEPS_PATH {
namespace {

double* ringOf(int m) { return sweepRings[m] + ringLead; }

Sweep sweeps[maxWaveLength];

// What a sweep does in its wave.
struct SweepRole {
    int place;  // in the wave, from 0
    int waveLength;
    bool inFinalWave;      // the call's last wave
    double* followerRing;  // every sweep but the last: the ring of the sweep after it, which it fills

    // The first widens solution into its ring, a plane ahead.
    bool readsSolution() const { return place == 0; }
    // The last stores its new values into solution.
    bool writesSolution() const { return place == waveLength - 1; }
    // The last of the call's last wave: into nextSolution as well.
    bool writesNextSolution() const { return writesSolution() && inFinalWave; }
};

// Read-only field n: the coefficients, then the mask and the source.
const float* readOnlyField(int n) {
    return n < coeffComponents ? gridFields.coeff[n] : n == coeffComponents ? gridFields.mask : gridFields.source;
}

// The first sweep of a wave reads its planes from memory, the others find
// theirs in the cache, where it left them. So while the others go through
// their rows, they ask for the plane the first takes next, row by row,
// each its share of the fields (the last also the solution row the first
// widens then): memory delivers it under their arithmetic instead of while
// the first waits. The last also asks for the next row of solution it
// stores into, and in the call's final wave of nextSolution, for writing:
// their lines come in before the stores reach them. Measured on an AMD
// Zen 5, in one process, in turn, against the same requests all at each
// row's start: calls of 3 sweeps 1.12 to 1.16 times as fast and waves of
// 5 1.02 to 1.05 with AVX-512, 1.10 to 1.16 with AVX2; waves of 3 in long
// calls then sweep within 6 % of waves of 5. Each sweep asking for its
// own next rows, or for the rows of its follower's ring it fills, was
// slower; into the second-level cache only, or past the caches, no faster.
RowRequests rowRequests(const SweepRole& role, int j, int k, const Extents& e) {
    RowRequests requests {};
    if (role.readsSolution()) return requests;
    if (role.writesSolution() && j < e.jLast) {
        requests.writes[requests.writeCount++] = gridFields.solution + at(1, j + 1, k);
        if (role.writesNextSolution())
            requests.writes[requests.writeCount++] = gridFields.nextSolution + at(1, j + 1, k);
    }
    const int kNext = k + role.place + 1;
    if (kNext > e.kLast) return requests;
    const int others = role.waveLength - 1;
    for (int n = (role.place - 1) * readOnlyFields / others; n < role.place * readOnlyFields / others; ++n)
        requests.reads[requests.readCount++] = readOnlyField(n) + at(1, j, kNext);
    if (role.writesSolution()) requests.reads[requests.readCount++] = gridFields.solution + at(1, j, kNext + 1);
    return requests;
}

// Plane k of points of one sweep. A sweep that reads solution widens its
// plane k + 1 a row ahead of the row of points; a sweep that another
// follows hands its new values on in that one's ring, with the boundary
// values from solution around them.
void relaxPlane(Sweep& sweep, int k, const Extents& e, const SweepRole& role) {
    if (role.readsSolution()) {
        widenFromSolution(sweep.ring, 1, k + 1, e);
        widenFromSolution(sweep.ring, 2, k + 1, e);
    }
    if (!role.writesSolution()) {
        widenFromSolution(role.followerRing, 1, k, e);
        widenFromSolution(role.followerRing, e.jLast + 1, k, e);
    }
    for (int j = 2; j <= e.jLast; ++j) {
        if (role.readsSolution()) widenFromSolution(sweep.ring, j + 1, k + 1, e);
        const RowRequests requests = rowRequests(role, j, k, e);
        const std::size_t p = at(2, j, k);
        const double* centreRow = ringRow(sweep.ring, j, k);
        if (role.writesSolution()) {
            relaxRowInSlot<true, true>(k, p, e, centreRow, nullptr, sweep, requests);
            std::memcpy(gridFields.solution + p, newRow, sizeof(float) * e.points());
            if (role.writesNextSolution())
                std::memcpy(gridFields.nextSolution + p, newRow, sizeof(float) * e.points());
        } else {
            double* out = ringRow(role.followerRing, j, k);
            relaxRowInSlot<false, true>(k, p, e, centreRow, out, sweep, requests);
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
            const SweepRole role {m, count, finalWave, m == last ? nullptr : ringOf(m + 1)};
            if (!role.readsSolution() && k == e.kLast) widenPlaneFromSolution(ringOf(m), e.kLast + 1, e);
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
        relaxRowInSlot<true, false>(2, p, e, centreRow, nullptr, sweep, RowRequests {});
        handRowToResidual(sweep, e);
    }
    sweep.previous.finish(sweep.residual);
    gosa = sweep.residual;
#if defined(__AVX__)
    // GCC 12 leaves this routine of the AVX-512 path with the vector
    // registers' upper halves in use, and code of the baseline's
    // instructions after it then runs slower (a loop of loads and stores,
    // 1.7 times): cleared here, as the compiler does at every other exit.
    _mm256_zeroupper();
#endif
}

}  // namespace RELAX19_SWEEPS_PATH
}  // namespace relax19::bench
