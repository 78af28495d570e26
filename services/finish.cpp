#include "services/finish.h"

#include "platform/file_lock.h"
#include "platform/process_end.h"

#include <atomic>
#include <cstdint>

namespace relax19::services {
namespace {

constexpr int finishActionLimit = 8;
std::atomic<void (*)()> finishActions[finishActionLimit];
std::atomic<int> finishActionCount {0};
std::atomic<bool> finishDone {false};
// The thread that ends the process; 0 until one claims it. One exchange
// both claims and names the owner: a signal handler that interrupts the
// claim on the same thread sees either no claim or its own.
std::atomic<std::uintptr_t> endingThread {0};

// The run's own end and the event it takes: none yet, the event's line
// being written, the event taken, or past taking one (its status said).
enum RunEnd : int { notEnding, ending, sayingEvent, eventTaken, statusSaid };
std::atomic<int> runEnd {notEnding};
std::atomic<int> runEndStatus {0};

// The thread in an unsplit step; 0: none is; stepsClosed: the process is
// ending, and none begins. An ending that merely saw none in a step could
// end the process in the middle of one begun just after: the exit would
// cut its write at a page.
std::atomic<std::uintptr_t> stepThread {0};
constexpr std::uintptr_t stepsClosed = ~std::uintptr_t {0};

void waitForUnsplitStep() {
    const std::uintptr_t self = platform::currentThreadIdentity();
    for (;;) {
        std::uintptr_t inStep = 0;
        if (stepThread.compare_exchange_strong(inStep, stepsClosed)) return;
        if (inStep == self || inStep == stepsClosed) return;
        platform::sleepMilliseconds(1);
    }
}

}  // namespace

void addFinishAction(void (*action)()) {
    const int slot = finishActionCount.load();
    if (slot == finishActionLimit) return;
    // Stored before it is counted: a finish that sees the count sees the action.
    finishActions[slot].store(action);
    finishActionCount.store(slot + 1);
}

int finishRun() {
    const int count = finishActionCount.load();
    if (count == 0) return 0;
    if (finishDone.exchange(true)) return 0;
    for (int slot = 0; slot < count; ++slot) finishActions[slot].load()();
    return 0;
}

void abortRun(int status) {
    claimProcessEnd();
    finishRun();
    endProcess(status);
}

void endRun() {
    claimProcessEnd();
    int expected = notEnding;
    runEnd.compare_exchange_strong(expected, ending);
    finishRun();
    // An event whose line is being written is waited for: its status and
    // its line go together. Should that write stick, a further event ends
    // the process at once.
    expected = ending;
    while (!runEnd.compare_exchange_strong(expected, statusSaid)) {
        if (expected == eventTaken) break;
        expected = ending;
        platform::sleepMilliseconds(1);
    }
    endProcess(expected == eventTaken ? runEndStatus.load() : 0);
}

bool takeEventIntoRunEnd(int event, int status, void (*sayIt)(int event)) {
    int expected = ending;
    if (!runEnd.compare_exchange_strong(expected, sayingEvent)) return false;
    runEndStatus.store(status);
    sayIt(event);
    runEnd.store(eventTaken);
    return true;
}

bool eventTakenIntoRunEnd() {
    const int state = runEnd.load();
    return state == sayingEvent || state == eventTaken;
}

void beginUnsplitStep() {
    platform::holdEndingSignals();
    std::uintptr_t none = 0;
    if (!stepThread.compare_exchange_strong(none, platform::currentThreadIdentity())) platform::waitForProcessEnd();
}

void endUnsplitStep() {
    stepThread.store(0);
    platform::releaseEndingSignals();
    if (processEndClaimedElsewhere()) platform::waitForProcessEnd();
}

void claimProcessEnd() {
    const std::uintptr_t self = platform::currentThreadIdentity();
    std::uintptr_t owner = 0;
    if (endingThread.compare_exchange_strong(owner, self)) return;
    // Claimed: by this thread (a diagnostic inside a diagnostic) or by
    // another, which is about to end the process.
    if (owner == self) return;
    platform::waitForProcessEnd();
}

bool processEndClaimedHere() { return endingThread.load() == platform::currentThreadIdentity(); }

bool processEndClaimedElsewhere() {
    const std::uintptr_t owner = endingThread.load();
    return owner != 0 && owner != platform::currentThreadIdentity();
}

void endProcess(int status) {
    waitForUnsplitStep();
    platform::exitProcess(static_cast<std::uint32_t>(status));
}

}  // namespace relax19::services
