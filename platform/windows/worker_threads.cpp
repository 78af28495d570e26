#include "platform/worker_threads.h"

#include <windows.h>

namespace relax19::platform {
namespace {

constexpr int maxWorkerThreads = 128;

struct Start {
    void (*routine)(void*);
    void* argument;
    int processor;
};
Start starts[maxWorkerThreads];
int startsTaken = 0;

DWORD WINAPI runWorker(LPVOID data) {
    const Start& start = *static_cast<Start*>(data);
    if (start.processor >= 0) holdThreadToProcessor(start.processor);
    start.routine(start.argument);
    return 0;
}

// A process's mask covers the processors of its group, 64 at most.
constexpr int processorsOfMask = 8 * sizeof(DWORD_PTR);

}  // namespace

int processorsInAffinity(int* numbers, int capacity) {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
    int count = 0;
    for (int processor = 0; processor < processorsOfMask && count < capacity; ++processor)
        if (process & (static_cast<DWORD_PTR>(1) << processor)) numbers[count++] = processor;
    return count;
}

// Console events come to a thread the system starts for them, and the
// processor exceptions to the process's own handlers, on every thread.
bool startWorkerThread(void (*routine)(void*), void* argument, int processor) {
    if (startsTaken == maxWorkerThreads) return false;
    Start& start = starts[startsTaken];
    start = Start {routine, argument, processor};
    HANDLE thread = CreateThread(nullptr, 0, runWorker, &start, 0, nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    ++startsTaken;
    return true;
}

bool holdThreadToProcessor(int processor) {
    if (processor < 0 || processor >= processorsOfMask) return false;
    return SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(1) << processor) != 0;
}

double threadProcessorSeconds() {
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return 0.0;
    const auto count = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    // FILETIME counts hundreds of nanoseconds.
    return static_cast<double>(count(kernel) + count(user)) * 1e-7;
}

}  // namespace relax19::platform
