// The ranks of an MPI job, a slab of the grid each: boundary planes as
// non-blocking point-to-point messages, the last sweep's residual passed up
// the ranks, the calibration and the gathered fields as collectives. Only
// the MPI standard's C calls, so that any MPI runs it.
#include "workers/exchange.h"

#include "workers/split.h"
#include "workers/team.h"

#include <mpi.h>

#include <cstring>
#include <ctime>
#include <initializer_list>

namespace relax19::workers {
namespace {

int ranks = 1;
int rank = 0;
// The boundary planes, sent and received by every thread of the team at
// once; and the rest, taken by one thread at a time, on a communicator of
// its own so that its messages never meet theirs.
MPI_Comm planes = MPI_COMM_NULL;
MPI_Comm chain = MPI_COMM_NULL;

// A plane's tag: its sweep, modulo a bound that every MPI allows (32767 at
// least), and the way it goes. A rank is never more sweeps ahead of its
// neighbour than it has threads: far inside the bound.
constexpr int sweepTags = 8192;
enum Way { down = 0, up = 1 };
int tagOf(std::int32_t sweep, Way way) { return (sweep % sweepTags) * 2 + way; }
Way wayTo(Side side) { return side == below ? down : up; }
Way wayFrom(Side side) { return side == below ? up : down; }
int neighbourAt(Side side) { return side == below ? rank - 1 : rank + 1; }

// Each thread's planes in flight to each side, two deep: a plane is copied
// in and sent from there, so that the caller may reuse its own at once.
constexpr int sendDepth = 2;
struct alignas(64) Outgoing {
    float plane[sendDepth][planeSingles];
    MPI_Request request[sendDepth] = {MPI_REQUEST_NULL, MPI_REQUEST_NULL};
    int next = 0;
    std::int32_t lastSweep = -1;
};
Outgoing outgoing[maxThreads][2];

constexpr int residualTag = 1;

// Each rank's host, as rank 0 gathered them at the start: the record's.
char hostNames[maxRanks][MPI_MAX_PROCESSOR_NAME];
char hostList[maxRanks * MPI_MAX_PROCESSOR_NAME];

// Waits for a request without holding a processor: MPI's own waits poll
// without pause, which would take the processor from a worker that shares
// it, or hold one for as long as rank 0 waits at its pause. A short spin
// first, since a neighbour's plane is most often microseconds away; then a
// look every `pause` nanoseconds: 20 µs for a plane, 1 ms for rank 0 at its
// settings, 50 ms at its pause.
constexpr long planePause = 20000;
constexpr long meetingPause = 1000000;
constexpr long pausePause = 50000000;
void awaitRequest(MPI_Request& request, long pause) {
    int done = 0;
    for (int spins = 0; spins < 1000; ++spins) {
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done) return;
    }
    const timespec interval {0, pause};
    for (;;) {
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done) return;
        nanosleep(&interval, nullptr);
    }
}

}  // namespace

void startRanks(int* argc, char*** argv) {
    // Several threads of a rank send and receive at once.
    int provided = 0;
    MPI_Init_thread(argc, argv, MPI_THREAD_MULTIPLE, &provided);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_dup(MPI_COMM_WORLD, &planes);
    MPI_Comm_dup(MPI_COMM_WORLD, &chain);
    // Where rank 0 alone asks for them, after the run: gathered now, while
    // every rank takes part. A job of more ranks is refused.
    if (ranks > maxRanks) return;
    char mine[MPI_MAX_PROCESSOR_NAME] = {};
    int length = 0;
    MPI_Get_processor_name(mine, &length);
    MPI_Gather(mine, MPI_MAX_PROCESSOR_NAME, MPI_CHAR, hostNames, MPI_MAX_PROCESSOR_NAME, MPI_CHAR, 0, chain);
    if (rank != 0) return;
    std::size_t used = 0;
    for (int r = 0; r < ranks; ++r) {
        if (r > 0) hostList[used++] = ',';
        const std::size_t name = strnlen(hostNames[r], MPI_MAX_PROCESSOR_NAME - 1);
        std::memcpy(hostList + used, hostNames[r], name);
        used += name;
    }
    hostList[used] = '\0';
}

const char* hostsOfRanks() { return ranks > 1 ? hostList : nullptr; }

int rankCount() { return ranks; }
int rankIndex() { return rank; }

void sendBoundaryPlane(int thread, std::int32_t sweep, Side side, const float* plane) {
    Outgoing& out = outgoing[thread][side];
    MPI_Request& request = out.request[out.next];
    if (request != MPI_REQUEST_NULL) awaitRequest(request, planePause);
    std::memcpy(out.plane[out.next], plane, sizeof out.plane[0]);
    MPI_Isend(out.plane[out.next], static_cast<int>(planeSingles), MPI_FLOAT, neighbourAt(side),
              tagOf(sweep, wayTo(side)), planes, &request);
    out.next = (out.next + 1) % sendDepth;
    out.lastSweep = sweep;
}

void receiveBoundaryPlane(int, std::int32_t sweep, Side side, float* plane) {
    MPI_Request request;
    MPI_Irecv(plane, static_cast<int>(planeSingles), MPI_FLOAT, neighbourAt(side), tagOf(sweep, wayFrom(side)), planes,
              &request);
    awaitRequest(request, planePause);
}

float residualFromBelow() {
    if (rank == 0) return 0.0f;
    float residual = 0.0f;
    MPI_Request request;
    MPI_Irecv(&residual, 1, MPI_FLOAT, rank - 1, residualTag, chain, &request);
    awaitRequest(request, planePause);
    return residual;
}

void passResidualOn(float residual) {
    if (rank == ranks - 1) return;
    MPI_Request request;
    MPI_Isend(&residual, 1, MPI_FLOAT, rank + 1, residualTag, chain, &request);
    awaitRequest(request, planePause);
}

float residualOfLastSlab(float mine) {
    float residual = mine;
    MPI_Request request;
    MPI_Ibcast(&residual, 1, MPI_FLOAT, ranks - 1, chain, &request);
    awaitRequest(request, planePause);
    return residual;
}

double slowestSeconds(double mine) {
    double slowest = mine;
    MPI_Request request;
    MPI_Iallreduce(&mine, &slowest, 1, MPI_DOUBLE, MPI_MAX, chain, &request);
    awaitRequest(request, planePause);
    return slowest;
}

void gatherSlabs(float* field, std::int64_t planeElements, int kLast) {
    // Rank 0's first slab starts at plane 1, the boundary below the
    // interior, which every rank holds alike.
    static int counts[maxRanks];
    static int offsets[maxRanks];
    for (int r = 0; r < ranks; ++r) {
        const Slab slab = slabOfRank(r, ranks, kLast);
        counts[r] = static_cast<int>(slab.planes() * planeElements);
        offsets[r] = static_cast<int>((slab.first - 1) * planeElements);
    }
    MPI_Request request;
    if (rank == 0)
        MPI_Igatherv(MPI_IN_PLACE, 0, MPI_FLOAT, field, counts, offsets, MPI_FLOAT, 0, chain, &request);
    else
        MPI_Igatherv(field + offsets[rank], counts[rank], MPI_FLOAT, nullptr, nullptr, nullptr, MPI_FLOAT, 0, chain,
                     &request);
    awaitRequest(request, planePause);
}

void meetRankZero() {
    MPI_Request request;
    MPI_Ibarrier(chain, &request);
    awaitRequest(request, meetingPause);
}

void finishRanks() {
    // Rank 0 may sit at its pause for as long as its user likes: the others
    // wait for it asleep.
    MPI_Request request;
    MPI_Ibarrier(chain, &request);
    awaitRequest(request, pausePause);
    // The run's last sweep sent its boundary planes for a sweep that never
    // came: they are taken here, so that nothing is in flight at the end.
    std::int32_t lastSweep = -1;
    for (const auto& thread : outgoing)
        for (const auto& side : thread)
            if (side.lastSweep > lastSweep) lastSweep = side.lastSweep;
    static float unused[planeSingles];
    for (const Side side : {below, above}) {
        if (lastSweep < 0 || (side == below && rank == 0) || (side == above && rank == ranks - 1)) continue;
        MPI_Request received;
        MPI_Irecv(unused, static_cast<int>(planeSingles), MPI_FLOAT, neighbourAt(side),
                  tagOf(lastSweep, wayFrom(side)), planes, &received);
        awaitRequest(received, planePause);
    }
    for (auto& thread : outgoing)
        for (auto& side : thread)
            for (auto& sent : side.request)
                if (sent != MPI_REQUEST_NULL) awaitRequest(sent, planePause);
    MPI_Comm_free(&planes);
    MPI_Comm_free(&chain);
    MPI_Finalize();
}

}  // namespace relax19::workers
