#pragma once
// The team that runs the sweeps: the threads of this process that share
// its grid, each held to a processor of its own.
namespace relax19::workers {

// No more threads than the grid has interior planes.
constexpr int maxThreads = 126;

// Starts the team: thread 0 is the caller's own, held to processors[0];
// threads 1 .. threads - 1 are started here, thread t held to
// processors[t]. Once, at set-up; false where a thread could not be
// started. Until then the team is the caller alone.
bool startTeam(int threads, const int* processors);
int teamThreads();

// Runs routine(t, context) on every thread t of the team at once, the
// caller's as thread 0, and returns once all have returned. Between runs
// the other threads wait asleep: they use no processor time.
void runOnTeam(void (*routine)(int thread, void* context), void* context);

// Processor seconds thread t used in the routines of runOnTeam since the
// last call of clearThreadSeconds.
double threadSeconds(int thread);
void clearThreadSeconds();

}  // namespace relax19::workers
