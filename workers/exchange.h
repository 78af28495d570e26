#pragma once
// What the ranks that split the grid hand each other, in the program's own
// terms: a slab's boundary planes after each sweep, the residual of a
// call's last sweep as it goes on from slab to slab, the rehearsal's
// seconds they agree on and, after the run, the slabs gathered into rank
// 0's fields. One implementation a transport: one rank alone
// (one_rank/), and ranks on MPI (mpi/); a program links one of them.
#include <cstdint>

namespace relax19::workers {

// A boundary plane: a whole plane of the fields' storage, in singles.
constexpr std::int64_t planeSingles = 257 * 129;

// No more ranks than the grid has interior planes.
constexpr int maxRanks = 126;

// Joins the ranks of the job, before anything else (a transport's own
// arguments taken out of the command line); and leaves them at the end of
// a run, rank 0 once its pause is over, the others waiting for it there
// without holding a processor.
void startRanks(int* argc, char*** argv);
void finishRanks();

// Returns once every rank has called it: for rank 0 to go first.
void meetRankZero();

int rankCount();
int rankIndex();

// The side of a slab a plane lies on: below it (lower k) or above it.
enum Side { below = 0, above = 1 };

// Sweep `sweep`'s new values of the slab's plane at `side` (a whole plane
// of singles), for the rank on that side; the thread that swept it hands
// it on, and may reuse `plane` once this returns.
void sendBoundaryPlane(int thread, std::int32_t sweep, Side side, const float* plane);

// The neighbour at `side`'s plane next to the slab, as sweep `sweep` left
// it, into `plane`; returns once it is there.
void receiveBoundaryPlane(int thread, std::int32_t sweep, Side side, float* plane);

// A call's last sweep: the residual where the slab below left it (0 for
// rank 0), and this slab's, for the rank above (or, from the last rank,
// for every rank).
float residualFromBelow();
void passResidualOn(float residual);
float residualOfLastSlab(float mine);

// The rehearsal's seconds as the slowest rank took them.
double slowestSeconds(double mine);

// The ranks' host names in rank order, comma-separated, for the record;
// null for one rank alone (the record names its machine elsewhere).
const char* hostsOfRanks();

// After the run, every rank's slab of `field` (the storage planes of the
// slab) into rank 0's.
void gatherSlabs(float* field, std::int64_t planeElements, int kLast);

}  // namespace relax19::workers
