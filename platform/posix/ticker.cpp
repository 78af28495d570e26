#include "platform/ticker.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>

namespace relax19::platform {
namespace {

// Its stack reserved statically, as the run allocates nothing: the least
// a thread may have on every processor the program is built for (128 KB on
// those with 64 KB pages), with room to spare.
constexpr std::size_t stackSize = 256 * 1024;
alignas(4096) unsigned char stack[stackSize];

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t wake;
bool stopping = false;
bool running = false;
pthread_t thread;
void (*tickRoutine)() = nullptr;
unsigned interval = 0;

void addMilliseconds(timespec& time, unsigned milliseconds) {
    time.tv_sec += static_cast<time_t>(milliseconds / 1000);
    time.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (time.tv_nsec >= 1000000000L) {
        time.tv_nsec -= 1000000000L;
        ++time.tv_sec;
    }
}

// Deadlines on the monotonic clock: a clock set meanwhile neither hurries
// nor holds the ticks.
void* tickLoop(void*) {
    timespec next {};
    clock_gettime(CLOCK_MONOTONIC, &next);
    pthread_mutex_lock(&lock);
    for (;;) {
        addMilliseconds(next, interval);
        int waited = 0;
        while (!stopping && waited != ETIMEDOUT) waited = pthread_cond_timedwait(&wake, &lock, &next);
        if (stopping) break;
        pthread_mutex_unlock(&lock);
        tickRoutine();
        pthread_mutex_lock(&lock);
    }
    pthread_mutex_unlock(&lock);
    return nullptr;
}

}  // namespace

bool startTicker(void (*tick)(), unsigned milliseconds) {
    if (running) return false;
    static bool wakeReady = false;
    if (!wakeReady) {
        pthread_condattr_t attributes;
        if (pthread_condattr_init(&attributes) != 0) return false;
        const bool made = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0 &&
                          pthread_cond_init(&wake, &attributes) == 0;
        pthread_condattr_destroy(&attributes);
        if (!made) return false;
        wakeReady = true;
    }
    tickRoutine = tick;
    interval = milliseconds;
    stopping = false;
    // Every signal blocked on the new thread: the console events keep to
    // the thread that takes them.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        running = pthread_attr_setstack(&attributes, stack, stackSize) == 0 &&
                  pthread_create(&thread, &attributes, tickLoop, nullptr) == 0;
        pthread_attr_destroy(&attributes);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return running;
}

void stopTicker() {
    if (!running) return;
    pthread_mutex_lock(&lock);
    stopping = true;
    pthread_cond_signal(&wake);
    pthread_mutex_unlock(&lock);
    pthread_join(thread, nullptr);
    running = false;
}

}  // namespace relax19::platform
