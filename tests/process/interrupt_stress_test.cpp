// Interrupts at random moments from start-up to the measured run, many
// times, in line and block mode, to a pipe and to a file.
#include "tests/support/child_process.h"
#include "tests/support/report_texts.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <regex>
#include <thread>
#include <unistd.h>

namespace {

using namespace testing_support;

#if defined(RELAX19_PROGRAMS_X86_32)
constexpr bool x86_32Programs = true;
#else
constexpr bool x86_32Programs = false;
#endif

struct Outcome {
    bool ok = true;
    std::string failure;
    std::string kind;  // for the tally
};

// The report lines that can come before the measured run ends, as patterns.
const std::vector<std::regex>& expectedLines() {
    static const std::string real = "(  [0-9]\\.[0-9]{7}E[-+][0-9]{2}|[ 0-9]{3}[0-9.]{8}    | Infinity      )";
    static const std::vector<std::regex> lines = {
        std::regex(testing_support::reportLineOne),
        std::regex("  imax=         256  jmax=         128  kmax=         128"),
        std::regex("  Start rehearsal measurement process\\."),
        std::regex("  Measure the performance in 3 times\\."),
        std::regex("   MFLOPS:" + real + "   time\\(s\\):" + real + "  1\\.6839170E-03"),
        std::regex(" Now, start the actual measurement process\\."),
        std::regex(" The loop will be excuted in[-0-9 ]{11}[0-9]  times\\."),
        std::regex(" This will take about one minute\\."),
        std::regex(" Wait for a while\\."),
    };
    return lines;
}

Outcome runOnce(int signalNumber, bool blockMode, bool toFile, int delayMicroseconds) {
    static const std::map<int, std::pair<int, const char*>> events = {
        {SIGINT, {0, "control-C"}}, {SIGQUIT, {1, "control-BREAK"}}, {SIGHUP, {2, "window-CLOSE"}}};
    Outcome outcome;
    ChildOptions options;
    options.input = InputFrom::devNull;
    const std::string file = temporaryPath("stress");
    if (toFile) options.environment.push_back({"TES_PRINT", file});
    if (blockMode) options.environment.push_back({"TESS_BUFFERED", "1"});
    Child child = startChild(RELAX19_BINARY, options);
    usleep(static_cast<useconds_t>(delayMicroseconds));
    kill(child.pid, signalNumber);
    ChildResult result = finishChild(child, 20);
    std::string report = toFile ? readFile(file) : result.output;
    std::remove(file.c_str());
    auto fail = [&](const std::string& why) {
        outcome.ok = false;
        outcome.failure = why + " (signal " + std::to_string(signalNumber) + ", delay " +
                          std::to_string(delayMicroseconds) + " us, " + (blockMode ? "block" : "line") + ", " +
                          (toFile ? "file" : "pipe") + ")\nstderr: " + result.error + "\nreport: " + report;
    };
    // The Windows program has no glibc: a glibc heap check that fails is
    // Wine's own (seen once in 2,880 runs, 36 at a time, a control-C 0.36 s
    // after the start, before the program's handler existed). What that
    // ends in is Wine's too: an abort, or a hang.
    if (windowsPrograms() && result.error.find("Fatal glibc error") != std::string::npos) {
        outcome.kind = "Wine's own heap failure at the signal";
        return outcome;
    }
    if (result.timedOut) {
        fail("did not end within seconds");
        return outcome;
    }
    const auto& [status, name] = events.at(signalNumber);
    // Before the program's handler exists, Windows ends it as control-C
    // ends any program, with STATUS_CONTROL_C_EXIT (a POSIX parent sees its
    // low byte); Wine, while it is still starting the program, with 0. In
    // both cases nothing is written: the handler comes before the first line.
    constexpr int windowsControlCExit = 0xC000013A & 0xFF;
    if (result.exited && windowsPrograms() && (result.status == windowsControlCExit || result.status == 0) &&
        result.error.empty() && report.empty()) {
        outcome.kind = "the system's control-C exit";
    } else if (result.exited && windowsPrograms() && result.status == 1 && result.error.empty() && report.empty()) {
        // Wine's thread that delivers control-C, in its end after handing
        // the event over, may end the process with its own exit code (1)
        // before the event's thread has written a byte (some 1 run in
        // 4,000 under the 64-bit Wine): nothing of the program's ran.
        outcome.kind = "Wine's exit at the delivering thread's end";
    } else if (result.exited) {
        outcome.kind = "status " + std::to_string(result.status);
        if (result.status != status) fail("wrong status");
        if (result.error != std::string("vexlog: error (200): program aborting due to ") + name + " event\r\n")
            fail("wrong diagnostic");
    } else if (windowsPrograms() && x86_32Programs && report.empty()) {
        // The 32-bit Wine may die of a signal when a process ends itself in
        // its first moments, while a thread of the process is still
        // starting (a program that starts a thread and ends at once shows
        // it there, and under the 64-bit Wine never): the death is Wine's.
        outcome.kind = "the 32-bit Wine's death at the start, signal " + std::to_string(result.signal);
    } else {
        // Before the handler exists the signal takes its default course.
        outcome.kind = "signal " + std::to_string(result.signal);
        if (result.signal != signalNumber) fail("ended by another signal");
        if (!report.empty()) fail("wrote before the handler existed");
    }
    const auto lines = splitCrLf(report);
    if (!lines.back().empty()) fail("a torn line");
    if (lines.size() - 1 > expectedLines().size()) fail("too many lines");
    for (std::size_t index = 0; index + 1 < lines.size() && index < expectedLines().size(); ++index)
        if (!std::regex_match(lines[index], expectedLines()[index])) fail("line " + std::to_string(index + 1) + " wrong");
    outcome.kind += ", " + std::to_string(lines.size() - 1) + " lines";
    return outcome;
}

TEST(InterruptStress, RandomInterruptsNeverTearLoseOrRepeatLines) {
    // An emulator of another processor takes a signal from the kernel
    // before the program has handled it, and one sent while the program
    // starts can be lost there (qemu-ppc64le's, 1 run in 240): what it
    // shows is the emulator's. The interrupt tables still run there.
    if (underEmulation() && !windowsPrograms())
        GTEST_SKIP() << "an emulator of another processor takes the signals before the program";
    constexpr int runsPerMode = 60;  // four modes: 240 runs
    constexpr int parallel = 6;
    std::mt19937 random(12345);
    struct Plan {
        int signalNumber;
        bool blockMode;
        bool toFile;
        int delay;
    };
    std::vector<Plan> plans;
    const int signalsToSend[] = {SIGINT, SIGQUIT, SIGHUP};
    // Under Wine only SIGINT becomes a console event (control-C).
    const unsigned kinds = windowsPrograms() ? 1 : 3;
    for (int mode = 0; mode < 4; ++mode)
        for (int run = 0; run < runsPerMode; ++run)
            plans.push_back({signalsToSend[random() % kinds], (mode & 1) != 0, (mode & 2) != 0,
                             static_cast<int>(random() % 700000)});
    std::vector<Outcome> outcomes(plans.size());
    for (std::size_t first = 0; first < plans.size(); first += parallel) {
        std::vector<std::thread> workers;
        for (std::size_t index = first; index < first + parallel && index < plans.size(); ++index)
            workers.emplace_back([&, index] {
                const Plan& p = plans[index];
                outcomes[index] = runOnce(p.signalNumber, p.blockMode, p.toFile, p.delay);
            });
        for (auto& worker : workers) worker.join();
    }
    std::map<std::string, int> tally;
    for (const Outcome& outcome : outcomes) {
        EXPECT_TRUE(outcome.ok) << outcome.failure;
        ++tally[outcome.kind];
    }
    std::printf("%zu runs:\n", outcomes.size());
    for (const auto& [kind, count] : tally) std::printf("  %4d  %s\n", count, kind.c_str());
}

}  // namespace
