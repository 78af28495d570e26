// The fast sweeps shared by a team of threads. Each sweep is one thread's
// from its first plane to its last, in the order of planes and rows of
// every other sweep, so its residual is summed exactly as one thread's. A
// thread does a wave of sweeps in turn (one sweep, or up to five, each a
// plane behind the one before, as one thread's waves go), then the next
// thread takes over: sweep s is thread (s / wave) mod T's. The threads
// follow each other through the grid a few planes apart; the first of a
// round reads solution and the fields' planes from memory, the others
// find them in the last-level cache where they share it with it, and are
// handed the new values of the sweep before theirs as planes of singles,
// which they widen into their rings as the first widens solution's. The
// last sweep of a round, and the call's last sweep, store into solution.
// What a thread waits for:
// - before each row of its wave's first sweep, that the sweep before has
//   the rows above it done (row j needs rows j - 1 .. j + 1 of the plane
//   above);
// - before each plane of its wave's last sweep, where it hands the next
//   thread a plane, that that thread's first sweep has done the plane
//   whose slot the new one takes, and before a wave's first planes, that
//   thread's whole wave before.
// Nothing else orders them. Where ranks split the grid, a slab's planes
// next to a neighbour's come from that neighbour, sweep by sweep (a thread
// then does one sweep at a time), and a call's last residual goes on from
// slab to slab in the order of planes.
#include "solver/grid_fields.h"
#include "solver/relax_sweeps.h"
#include "solver/relax_sweeps_paths.h"
#include "solver/sweep_rings.h"
#include "solver/sweep_state.h"
#include "workers/exchange.h"
#include "workers/progress.h"
#include "workers/split.h"
#include "workers/team.h"

#include <new>

namespace relax19::bench {
namespace RELAX19_SWEEPS_PATH {
namespace {

struct TeamCall {
    std::int32_t count;
    Extents e;
    workers::Slab slab;
    int threads;
    int rank;
    int ranks;
    int wave;                   // sweeps a thread does in turn
    std::int32_t sweepsBefore;  // in the run's earlier calls
    float gosa;
};

// Sweeps a thread does in turn as a wave of its own, each a plane behind
// the one before, before the next thread takes over.
constexpr int maxTeamWave = 5;

struct alignas(64) TeamWorker {
    Sweep sweeps[maxTeamWave];
    // A row of new values of a sweep that stores into solution.
    alignas(64) double outRow[rowLength];
};
// Each thread's made anew in its place at every call: an array of them
// made at start-up would be pages that a run of one worker touches for
// nothing.
alignas(TeamWorker) unsigned char teamWorkerPlaces[workers::maxThreads][sizeof(TeamWorker)];
// How far each thread's last sweep has come, row by row, for the thread
// after it, and its first sweep, plane by plane, for the thread before.
workers::Progress teamProgress[workers::maxThreads];
workers::Progress firstProgress[workers::maxThreads];

// The planes thread t is handed by the thread before it (sweep_rings.h).
// It widens them into its ring as the first thread widens solution's, so
// the two need not keep in step plane by plane: the one handing may run
// handedSlots - 1 planes ahead.
float* handedPlane(int thread, int k) { return teamHandedPlanes[thread][k % handedSlots]; }

// The planes next to the slab as the neighbours' sweeps left them, and a
// plane of this slab's for them (sweep_rings.h).
auto& ghostPlanes = neighbourPlanes;
auto& boundaryPlanes = handedPlanes;

// Ring n of the team's: thread t's sweeps of its wave read t·wave .. t·wave + wave - 1.
double* teamRing(int n) { return (n < maxWaveLength ? sweepRings[n] : teamRings[n - maxWaveLength]) + ringLead; }

double* teamRingRow(double* ring, int j, int k) { return ringRow(ring, j, k); }

void relaxTeamRow(int k, std::size_t p, const Extents& e, const double* centreRow, double* out, Sweep& sweep,
                  const RowRequests& requests) {
    if (requests.readCount == 0)
        relaxRowInSlot<false, false>(k, p, e, centreRow, out, sweep, requests);
    else
        relaxRowInSlot<false, true>(k, p, e, centreRow, out, sweep, requests);
}

// The first thread of a round reads its planes from memory, the others
// find them in the cache: so each of the others asks, while it goes
// through its rows, for its share of the rows the first takes next (the
// read-only fields, and solution a plane ahead, which the first widens),
// each follower about a plane behind the one before it.
RowRequests teamRowRequests(int thread, int threads, int wave, int j, int k, const workers::Slab& slab) {
    RowRequests requests {};
    if (thread == 0) return requests;
    const int kNext = k + thread * wave + 1;
    if (kNext > slab.last) return requests;
    constexpr int asked = readOnlyFields + 1;
    const int others = threads - 1;
    for (int n = (thread - 1) * asked / others; n < thread * asked / others; ++n) {
        const float* field = n < coeffComponents      ? gridFields.coeff[n]
                             : n == coeffComponents     ? gridFields.mask
                             : n == coeffComponents + 1 ? gridFields.source
                                                        : gridFields.solution + planeElements;
        requests.reads[requests.readCount++] = field + at(1, j, kNext);
    }
    return requests;
}

// Sweep s done through row j of plane k: a count that only grows, over
// the sweeps of a call and the rows of each (its start is row jLast + 1 of
// the plane before the slab's first).
std::int64_t through(std::int32_t sweep, int k, int j, const workers::Slab& slab, const Extents& e) {
    const std::int64_t rows = e.jLast + 1;
    return static_cast<std::int64_t>(sweep) * (slab.planes() + 2) * rows + (k - slab.first + 1) * rows + (j - 1);
}

// Rows a thread does between two publications of its progress: each is a
// line its neighbours read anew, so not one a row.
constexpr int rowsBetweenPublications = 8;

// Where a thread waits for the ones beside it, with what it saw of them
// last: a wait already met costs no read of their line.
struct Neighbours {
    const workers::Progress* producer;  // the sweep before this one, null for a call's first
    const workers::Progress* consumer;  // the sweep after, where this one fills its ring
    std::int64_t producerSeen;
    std::int64_t consumerSeen;
    void awaitProducer(std::int64_t wanted) {
        if (producer && producerSeen < wanted) producerSeen = workers::awaitProgress(*producer, wanted);
    }
    void awaitConsumer(std::int64_t wanted) {
        if (consumer && consumerSeen < wanted) consumerSeen = workers::awaitProgress(*consumer, wanted);
    }
};

struct PlaneSources {
    const float* below;  // plane slab.first - 1
    const float* above;  // plane slab.last + 1
};

const float* planeOf(int k, const workers::Slab& slab, const PlaneSources& sources) {
    if (k == slab.first - 1) return sources.below;
    if (k == slab.last + 1) return sources.above;
    return gridFields.solution + at(1, 1, k);
}

void widenTeamRow(double* ring, int j, int k, const float* plane, const Extents& e) {
    widenRow(teamRingRow(ring, j, k), plane + static_cast<std::size_t>(mimax) * (j - 1), e.iLast + 1);
}

void widenTeamPlane(double* ring, int k, const float* plane, const Extents& e) {
    for (int j = 1; j <= e.jLast + 1; ++j) widenTeamRow(ring, j, k, plane, e);
}

// Plane k of one sweep, as relaxPlane does it, its neighbours read from
// `sources` where they lie outside the slab. A sweep writes its new values
// into the ring of the sweep after it (`outRing`), or as singles into the
// planes it hands the next thread (`handed`), or into solution, the last
// two from a row of its own. A wave's first sweep widens the plane above
// into its ring (`planeAbove`: solution's, or the one handed to it) row by
// row. Before each row, the sweep before has the rows above it done: row
// j needs rows j - 1 .. j + 1 of plane k + 1. The slot of plane k that is
// handed held plane k - handedSlots, which the next thread is done with
// once it has done that plane.
void relaxTeamPlane(TeamWorker& worker, Sweep& sweep, std::int32_t s, int k, const Extents& e,
                    const workers::Slab& slab, const float* planeAbove, bool readsSolution, double* outRing,
                    float* handed, bool writesNext, Neighbours& neighbours, int thread, int threads, int wave,
                    std::int32_t roundSweeps, workers::Progress* rowProgress, workers::Progress* planeProgress) {
    const auto producerRow = [&](int j) {
        return k < slab.last ? through(s - 1, k + 1, j + 1 <= e.jLast ? j + 1 : e.jLast, slab, e)
                             : through(s - 1, slab.last, e.jLast, slab, e);
    };
    neighbours.awaitProducer(producerRow(2));
    if (planeAbove) {
        widenTeamRow(sweep.ring, 1, k + 1, planeAbove, e);
        widenTeamRow(sweep.ring, 2, k + 1, planeAbove, e);
    }
    const float* solutionPlane = gridFields.solution + at(1, 1, k);
    if (handed) {
        if (k - handedSlots >= slab.first)
            neighbours.awaitConsumer(through(s + 1, k - handedSlots, e.jLast, slab, e));
        else if (s + 1 - roundSweeps >= 0)
            neighbours.awaitConsumer(through(s + 1 - roundSweeps, slab.last, e.jLast, slab, e));
        // The plane's boundary rows, which no sweep changes.
        const std::size_t lastRow = static_cast<std::size_t>(mimax) * e.jLast;
        for (int i = 0; i <= e.iLast; ++i) handed[i] = solutionPlane[i];
        for (int i = 0; i <= e.iLast; ++i) handed[lastRow + i] = solutionPlane[lastRow + i];
    }
    if (outRing) {
        widenTeamRow(outRing, 1, k, solutionPlane, e);
        widenTeamRow(outRing, e.jLast + 1, k, solutionPlane, e);
    }
    for (int j = 2; j <= e.jLast; ++j) {
        neighbours.awaitProducer(producerRow(j));
        if (planeAbove) widenTeamRow(sweep.ring, j + 1, k + 1, planeAbove, e);
        const std::size_t p = at(2, j, k);
        const double* centreRow = teamRingRow(sweep.ring, j, k);
        double* out = outRing ? teamRingRow(outRing, j, k) : worker.outRow;
        relaxTeamRow(k, p, e, centreRow, out, sweep, readsSolution || !rowProgress ? RowRequests {}
                                                     : teamRowRequests(thread, threads, wave, j, k, slab));
        if (handed) {
            // The widened singles back to singles, exact, and the row's
            // boundary elements, which no sweep changes.
            float* row = handed + static_cast<std::size_t>(mimax) * (j - 1);
            row[0] = solutionPlane[static_cast<std::size_t>(mimax) * (j - 1)];
            for (int i = 0; i < e.points(); ++i) row[i + 1] = static_cast<float>(out[i + 2]);
            row[e.iLast] = solutionPlane[static_cast<std::size_t>(mimax) * (j - 1) + e.iLast];
        } else if (outRing) {
            // As in relaxPlane: the boundary and the zeros back after the
            // last vector's reach.
            out[0] = 0.0;
            out[1] = static_cast<double>(gridFields.solution[at(1, j, k)]);
            out[e.iLast + 1] = static_cast<double>(gridFields.solution[at(e.iLast + 1, j, k)]);
            for (int i = e.iLast + 2; i < rowLength; ++i) out[i] = 0.0;
        } else {
            // The widened singles back to singles: exact.
            float* solution = gridFields.solution + p;
            for (int i = 0; i < e.points(); ++i) solution[i] = static_cast<float>(out[i + 2]);
            if (writesNext) {
                float* next = gridFields.nextSolution + p;
                for (int i = 0; i < e.points(); ++i) next[i] = static_cast<float>(out[i + 2]);
            }
        }
        handRowToResidual(sweep, e);
        if (rowProgress && (j - 1) % rowsBetweenPublications == 0 && j < e.jLast)
            workers::publish(*rowProgress, through(s, k, j, slab, e));
    }
    if (rowProgress) workers::publish(*rowProgress, through(s, k, e.jLast, slab, e));
    if (planeProgress && planeProgress != rowProgress) workers::publish(*planeProgress, through(s, k, e.jLast, slab, e));
}

// Sweep s's new values of plane k as a whole plane of singles, for a
// neighbouring rank: from solution, or from the plane it handed the next
// thread, whose slot is taken again while the rank's message may still be
// on its way.
const float* boundaryPlaneOf(int thread, int k, const float* handed) {
    if (!handed) return gridFields.solution + at(1, 1, k);
    float* plane = boundaryPlanes[thread];
    for (std::size_t n = 0; n < planeElements; ++n) plane[n] = handed[n];
    return plane;
}

// The neighbour's plane next to the slab as the sweep before `sweep` left
// it; before the run's first sweep, the plane as set up, which every rank
// sets up alike.
void takeNeighbourPlane(int thread, std::int32_t sweep, workers::Side side, int k) {
    float* plane = ghostPlanes[thread][side];
    if (sweep > 0) {
        workers::receiveBoundaryPlane(thread, sweep - 1, side, plane);
        return;
    }
    const float* solution = gridFields.solution + at(1, 1, k);
    for (std::size_t n = 0; n < planeElements; ++n) plane[n] = solution[n];
}

void sweepAsTeam(int thread, void* context) {
    TeamCall& call = *static_cast<TeamCall*>(context);
    const int threads = call.threads;
    const int wave = call.wave;
    const std::int32_t roundSweeps = threads * wave;
    const Extents& e = call.e;
    const workers::Slab& slab = call.slab;
    const bool rankBelow = call.rank > 0;
    const bool rankAbove = call.rank < call.ranks - 1;
    TeamWorker& worker = *new (teamWorkerPlaces[thread]) TeamWorker;
    const int previous = (thread + threads - 1) % threads;
    const int next = (thread + 1) % threads;
    const PlaneSources sources {rankBelow ? ghostPlanes[thread][workers::below] : gridFields.solution + at(1, 1, 1),
                                rankAbove ? ghostPlanes[thread][workers::above]
                                          : gridFields.solution + at(1, 1, e.kLast + 1)};
    // A wave's first sweep widens its planes of the slab from solution (the
    // team's first thread) or from those the thread before handed it.
    const auto firstSource = [&](int k) {
        return thread == 0 || k < slab.first || k > slab.last ? planeOf(k, slab, sources) : handedPlane(thread, k);
    };
    for (std::int32_t first = thread * wave; first < call.count; first += roundSweeps) {
        // This round's sweeps of the thread: first .. first + count - 1.
        const int count = call.count - first < wave ? static_cast<int>(call.count - first) : wave;
        const int lastPlace = count - 1;
        const bool callsLast = first + lastPlace == call.count - 1;
        const bool hands = thread < threads - 1 && !callsLast;
        for (int m = 0; m < count; ++m) {
            startSweep(worker.sweeps[m], teamRing(thread * wave + m));
            if (callsLast && m == lastPlace && rankBelow) worker.sweeps[m].residual = workers::residualFromBelow();
        }
        // Sweeps are numbered from the run's first, so that a call's first
        // takes what the neighbours' last of the call before left (one
        // sweep a thread where ranks split the grid).
        const std::int32_t sweep = call.sweepsBefore + first;
        if (rankBelow) takeNeighbourPlane(thread, sweep, workers::below, slab.first - 1);
        // The first sweep waits for the thread before, the last for the
        // one after; a wave of one sweep for both.
        const workers::Progress* producer = first > 0 ? &teamProgress[previous] : nullptr;
        const workers::Progress* consumer = hands ? &firstProgress[next] : nullptr;
        Neighbours both {producer, consumer, -1, -1};
        Neighbours ofFirst {producer, nullptr, -1, -1};
        Neighbours ofLast {nullptr, consumer, -1, -1};
        Neighbours inside {nullptr, nullptr, -1, -1};
        for (int front = slab.first; front <= slab.last + lastPlace; ++front) {
            for (int m = 0; m < count; ++m) {
                const int k = front - m;
                if (k < slab.first || k > slab.last) continue;
                const std::int32_t s = first + m;
                Sweep& state = worker.sweeps[m];
                const bool readsSolution = thread == 0 && m == 0;
                double* outRing = m < lastPlace ? teamRing(thread * wave + m + 1) : nullptr;
                float* handed = m == lastPlace && hands ? handedPlane(next, k) : nullptr;
                if (k == slab.last && rankAbove && m == 0)
                    takeNeighbourPlane(thread, sweep, workers::above, slab.last + 1);
                if (k == slab.first) {
                    // The planes this sweep reads first: the one beside the
                    // slab, and for the first of a round its first plane.
                    if (m == 0) both.awaitProducer(through(s - 1, k, e.jLast, slab, e));
                    widenTeamPlane(state.ring, k - 1, planeOf(k - 1, slab, sources), e);
                    if (m == 0) widenTeamPlane(state.ring, k, firstSource(k), e);
                }
                if (m > 0 && k == slab.last) widenTeamPlane(state.ring, k + 1, planeOf(k + 1, slab, sources), e);
                relaxTeamPlane(worker, state, s, k, e, slab, m == 0 ? firstSource(k + 1) : nullptr, readsSolution,
                               outRing, handed, callsLast && m == lastPlace,
                               count == 1 ? both : m == 0 ? ofFirst : m == lastPlace ? ofLast : inside, thread,
                               threads, wave, roundSweeps,
                               m == lastPlace ? &teamProgress[thread] : nullptr,
                               m == 0 ? &firstProgress[thread] : nullptr);
                // Where ranks split the grid a thread does one sweep at a
                // time: what it hands the next thread is its new plane.
                if (k == slab.first && rankBelow)
                    workers::sendBoundaryPlane(thread, sweep, workers::below, boundaryPlaneOf(thread, k, handed));
                if (k == slab.last && rankAbove)
                    workers::sendBoundaryPlane(thread, sweep, workers::above, boundaryPlaneOf(thread, k, handed));
            }
        }
        for (int m = 0; m < count; ++m) worker.sweeps[m].previous.finish(worker.sweeps[m].residual);
        if (callsLast) {
            if (rankAbove) workers::passResidualOn(worker.sweeps[lastPlace].residual);
            call.gosa = worker.sweeps[lastPlace].residual;
        }
    }
}

TeamCall teamCall;

// The sweeps a thread does in turn: one where ranks split the grid; the
// team's rings hold every thread's.
int teamWaveFor(int threads, int ranks) {
    const int asked = teamWaveAsked(threads);
    const int wave = ranks > 1 || asked < 1 ? 1 : asked > maxTeamWave ? maxTeamWave : asked;
    return threads * wave <= teamRingCount ? wave : teamRingCount / threads;
}

}  // namespace

void relaxSweepsAsTeam(const std::int32_t& iterationCount, float& gosa) {
    const std::int32_t count = iterationCount;
    if (count <= 0) return;
    const Extents e = currentExtents();
    if (!e.hasInterior()) {
        gosa = 0.0f;
        return;
    }
    const int ranks = workers::rankCount();
    const int rank = workers::rankIndex();
    static std::int32_t sweepsBefore = 0;
    const int threads = workers::teamThreads();
    teamCall = TeamCall {count, e, workers::slabOfRank(rank, ranks, e.kLast), threads, rank, ranks,
                         teamWaveFor(threads, ranks), sweepsBefore, 0.0f};
    for (int t = 0; t < threads; ++t) {
        workers::publish(teamProgress[t], -1);
        workers::publish(firstProgress[t], -1);
    }
    workers::runOnTeam(sweepAsTeam, &teamCall);
    sweepsBefore += count;
    gosa = workers::residualOfLastSlab(teamCall.gosa);
}

}  // namespace RELAX19_SWEEPS_PATH
}  // namespace relax19::bench
