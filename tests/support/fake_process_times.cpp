/*
 * Stands in for the platform's time and load readings with values a test places in global vectors,
 * so timing logic runs the same on any machine. Each source keeps its own position in its script,
 * and an exhausted script repeats its last value. Nothing here rewinds a position, so a script
 * filled later in the same process is entered where earlier readings left off.
 */
#include "platform/idle_wait.h"
#include "platform/process_times.h"
#include "tests/support/fake_process_times.h"

#include <cstddef>

namespace testing_support {
std::vector<std::uint64_t> scriptedUserMicroseconds;
bool processTimesUnavailable = false;
void (*beforeReading)(std::size_t reading) = nullptr;
void (*atIdle)(unsigned milliseconds, std::size_t readingsTaken) = nullptr;
std::vector<std::uint64_t> scriptedWallMicroseconds;
std::vector<std::uint64_t> scriptedSwitches;
std::vector<std::uint64_t> scriptedSystemBusyMicroseconds;
}

namespace {

std::uint64_t latestUserMicroseconds = 0;

// The next of a script's readings, the last one again once it has run out.
std::uint64_t nextOf(const std::vector<std::uint64_t>& script, std::size_t& next) {
    // The script must not be empty, since back() would then be undefined; both callers check
    // first. With {5, 9}, successive readings give 5, 9, 9.
    const std::uint64_t value = next < script.size() ? script[next] : script.back();
    ++next;
    return value;
}

}  // namespace

namespace relax19::platform {
namespace {
std::size_t readingsTaken = 0;
}

bool readProcessTimes(std::uint64_t& userMicroseconds, std::uint64_t& systemMicroseconds) {
    if (testing_support::processTimesUnavailable) return false;
    // Runs before the script is looked up, so the hook can still add or change the value this
    // reading returns.
    if (testing_support::beforeReading) testing_support::beforeReading(readingsTaken);
    const auto& script = testing_support::scriptedUserMicroseconds;
    userMicroseconds = readingsTaken < script.size() ? script[readingsTaken] : (script.empty() ? 0 : script.back());
    ++readingsTaken;
    systemMicroseconds = 0;
    // Kept for readSystemBusyMicroseconds, which without a script reports this same value, so the
    // two advance equally and no outside load appears.
    latestUserMicroseconds = userMicroseconds;
    return true;
}

std::uint64_t processTimeCountsPerSecond() { return 1000000u; }

std::uint64_t millisecondsSinceStart() { return 1234; }

std::uint64_t steadyMicroseconds() {
    static std::size_t next = 0;
    const auto& script = testing_support::scriptedWallMicroseconds.empty() ? testing_support::scriptedUserMicroseconds
                                                                          : testing_support::scriptedWallMicroseconds;
    // The position stops at the script's end, so entries appended later are still read in order.
    return next < script.size() ? script[next++] : (script.empty() ? 0 : script.back());
}

void idleFor(unsigned milliseconds) {
    if (testing_support::atIdle) testing_support::atIdle(milliseconds, readingsTaken);
}

bool readInvoluntarySwitches(std::uint64_t& count) {
    static std::size_t next = 0;
    const auto& script = testing_support::scriptedSwitches;
    count = script.empty() ? 0 : nextOf(script, next);
    return true;
}

bool readSystemBusyMicroseconds(std::uint64_t& microseconds) {
    static std::size_t next = 0;
    const auto& script = testing_support::scriptedSystemBusyMicroseconds;
    microseconds = script.empty() ? latestUserMicroseconds : nextOf(script, next);
    return true;
}

}  // namespace relax19::platform
