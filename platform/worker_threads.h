#pragma once
// Threads of the sweeps' workers, each held to one processor, and the
// processors the process may run on.
namespace relax19::platform {

// The processors of the process's affinity mask, by the system's numbers,
// lowest first, at most `capacity` of them; their count, or 0 where the
// system cannot say.
int processorsInAffinity(int* numbers, int capacity);

// Starts a thread that runs routine(argument) on processor `processor`
// alone (-1: wherever the system puts it); false where no thread can be
// started or the system refuses the processor. The console events never
// arrive on it: they stay with the thread that takes them. A processor
// fault on it is reported as on any other thread. The thread runs until
// the process ends.
bool startWorkerThread(void (*routine)(void*), void* argument, int processor);

// Holds the calling thread to processor `processor` alone; false where the
// system refuses.
bool holdThreadToProcessor(int processor);

// Processor seconds (user and system) the calling thread has used.
double threadProcessorSeconds();

}  // namespace relax19::platform
