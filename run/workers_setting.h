#pragma once
// How many workers share the run's sweeps, and on which processors, from
// RELAX19_WORKERS.
namespace relax19::bench {

// The workers of this process: 0 where RELAX19_WORKERS is unset or empty
// (one, held to no processor, as ever); a count from 1 to the processors the process may run on (at most the
// grid's interior planes), or `all` for every one of them. Any other
// value gets a severe diagnostic that names it and what is allowed, and
// ends the process before anything is swept. `processors` receives the
// processors they run on, the affinity mask's first, lowest first.
int workersOfRun(int* processors, int capacity);

// Ends the process with the same refusal where the job has more ranks than
// the grid has interior planes: each rank sweeps one plane at least.
void refuseRanksOfRun();

}  // namespace relax19::bench
