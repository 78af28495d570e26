// The driver's figures and lines with the time source and the sweeps
// replaced at link time; each run in a child process of its own, since the
// report connection is made once per process.
#include "benchmark/cpu_time.h"
#include "benchmark/driver.h"

#include "tests/support/fake_process_times.h"
#include "tests/support/report_texts.h"
#include "tests/support/test_files.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#if defined(_WIN32)
#include <filesystem>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using testing_support::readFile;
using testing_support::splitCrLf;

struct DriverRun {
    std::vector<std::string> lines;  // the report lines, CR LF removed
    std::string prompt;
    int status;
};

#if defined(_WIN32)
// Windows has no fork: the run is a death test's, in a new copy of the test
// program that runs this test up to the run. Both copies name the files
// alike: by the test and the number of the run within it.
std::string runFile(int run, const char* kind) {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string("relax19-") + test->name() + "-" + std::to_string(run) + "-" + kind;
    return (std::filesystem::temp_directory_path() / name).string();
}

// The run itself, in the death test's copy: the report to its file,
// standard output to another, standard input the null device.
[[noreturn]] void runHere(const std::string& report, const std::string& out, std::vector<std::uint64_t>& readings) {
    testing_support::setVariable("TES_PRINT", report.c_str());
    testing_support::unsetVariable("TESS_BUFFERED");
    SECURITY_ATTRIBUTES inherited {static_cast<DWORD>(sizeof(SECURITY_ATTRIBUTES)), nullptr, TRUE};
    SetStdHandle(STD_INPUT_HANDLE,
                 CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr));
    SetStdHandle(STD_OUTPUT_HANDLE,
                 CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr));
    testing_support::scriptedUserMicroseconds = std::move(readings);
    relax19::bench::runBenchmark();
    std::_Exit(0);
}

DriverRun runWithTimes(std::vector<std::uint64_t> readings) {
    static int runs = 0;
    const int run = runs++;
    const std::string report = runFile(run, "report");
    const std::string out = runFile(run, "stdout");
    EXPECT_EXIT(runHere(report, out, readings), testing::ExitedWithCode(0), "");
    // The files stay until this program ends: the copy made for a later run
    // of the same test reads the earlier runs' results on its way there.
    static struct RunFiles {
        std::vector<std::string> paths;
        ~RunFiles() {
            for (const std::string& path : paths) std::remove(path.c_str());
        }
    } files;
    files.paths.push_back(report);
    files.paths.push_back(out);
    return DriverRun {splitCrLf(readFile(report)), readFile(out), 0};
}
#else
DriverRun runWithTimes(std::vector<std::uint64_t> readings) {
    const std::string report = testing_support::temporaryPath("driver-report");
    const std::string out = testing_support::temporaryPath("driver-stdout");
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TES_PRINT", report.c_str(), 1);
        unsetenv("TESS_BUFFERED");
        const int input = open("/dev/null", O_RDONLY);
        dup2(input, 0);
        const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(output, 1);
        testing_support::scriptedUserMicroseconds = std::move(readings);
        relax19::bench::runBenchmark();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    DriverRun run {splitCrLf(readFile(report)), readFile(out), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    std::remove(report.c_str());
    std::remove(out.c_str());
    return run;
}
#endif

#if defined(RELAX19_REAL_SWEEPS)
// The real sweeps with the time scripted: a rehearsal of 18 seconds makes
// a measured run of 10 sweeps, short enough for an emulator, and every
// line is the same on every machine, its residual as x86-64 gives it.
TEST(ShortenedRun, TenSweepsGiveTheSameLinesOnEveryMachine) {
    const DriverRun run = runWithTimes({0, 18000000, 18000000, 78000000});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 14u);
    const std::string expected[] = {
        testing_support::reportLineOne,
        "  imax=         256  jmax=         128  kmax=         128",
        "  Start rehearsal measurement process.",
        "  Measure the performance in 3 times.",
        "   MFLOPS:   22.85086       time(s):   18.00000      1.6839170E-03",
        " Now, start the actual measurement process.",
        " The loop will be excuted in          10  times.",
        " This will take about one minute.",
        " Wait for a while.",
        "  Loop executed for           10  times",
        "  Gosa :  1.6104396E-03",
        "  MFLOPS:   22.85086       time(s):   60.00000    ",
        "  Score based on Pentium III 600MHz :  0.2758433    ",
    };
    for (int line = 0; line < 13; ++line) EXPECT_EQ(run.lines[line], expected[line]) << "line " << line + 1;
    EXPECT_EQ(run.prompt, testing_support::pausePrompt);
}
#else
TEST(DriverFigures, HalfSecondRehearsalAndOneMinuteRun) {
    // Readings: rehearsal start and end, measured start and end.
    const DriverRun run = runWithTimes({0, 500000, 500000, 60500000});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 14u);
    EXPECT_EQ(run.lines[13], "");
    const std::string expected[] = {
        testing_support::reportLineOne,
        "  imax=         256  jmax=         128  kmax=         128",
        "  Start rehearsal measurement process.",
        "  Measure the performance in 3 times.",
        "   MFLOPS:   822.6308       time(s):  0.5000000      1.6839170E-03",
        " Now, start the actual measurement process.",
        " The loop will be excuted in         360  times.",
        " This will take about one minute.",
        " Wait for a while.",
        "  Loop executed for          360  times",
        "  Gosa :  6.9999998E-04",
        "  MFLOPS:   822.6308       time(s):   60.00000    ",
        "  Score based on Pentium III 600MHz :   9.930358    ",
    };
    for (int line = 0; line < 13; ++line) EXPECT_EQ(run.lines[line], expected[line]) << "line " << line + 1;
    EXPECT_EQ(run.prompt, testing_support::pausePrompt);
}

TEST(DriverFigures, CalibrationTruncatesTheCount) {
    struct Case {
        std::uint64_t rehearsalMicroseconds;
        const char* line7;
    };
    const Case cases[] = {
        {300000, " The loop will be excuted in         599  times."},
        {100000, " The loop will be excuted in        1799  times."},
    };
    for (const Case& c : cases) {
        const DriverRun run = runWithTimes({0, c.rehearsalMicroseconds, c.rehearsalMicroseconds,
                                            c.rehearsalMicroseconds + 1000000});
        ASSERT_GE(run.lines.size(), 13u);
        EXPECT_EQ(run.lines[6], c.line7);
    }
}

TEST(DriverFigures, RehearsalOfZeroSecondsRunsNoSweepsAndReportsNegativeFigures) {
    const DriverRun zeroThenZero = runWithTimes({0, 0, 0, 0});
    ASSERT_EQ(zeroThenZero.status, 0);
    ASSERT_GE(zeroThenZero.lines.size(), 13u);
    EXPECT_EQ(zeroThenZero.lines[4], "   MFLOPS: Infinity         time(s):  0.0000000E+00  1.6839170E-03");
    EXPECT_EQ(zeroThenZero.lines[6], " The loop will be excuted in -2147483648  times.");
    EXPECT_EQ(zeroThenZero.lines[9], "  Loop executed for  -2147483648  times");
    // No sweep ran: the rehearsal's residual stands.
    EXPECT_EQ(zeroThenZero.lines[10], "  Gosa :  1.6839170E-03");
    EXPECT_EQ(zeroThenZero.lines[11], "  MFLOPS: -Infinity        time(s):  0.0000000E+00");
    EXPECT_EQ(zeroThenZero.lines[12], "  Score based on Pentium III 600MHz : -Infinity     ");

    const DriverRun zeroThenOne = runWithTimes({0, 0, 0, 1000000});
    ASSERT_GE(zeroThenOne.lines.size(), 13u);
    EXPECT_EQ(zeroThenOne.lines[11], "  MFLOPS: -2.9443103E+11   time(s):   1.000000    ");
    EXPECT_EQ(zeroThenOne.lines[12].substr(0, 39), "  Score based on Pentium III 600MHz : -");
}

TEST(CpuTimeFallback, ElapsedMillisecondsWhenTheSystemCannotSay) {
    testing_support::processTimesUnavailable = true;
    float pair[2];
    EXPECT_EQ(relax19::bench::processCpuTimes(pair), 1.234);
    EXPECT_EQ(pair[0], 1.234f);
    EXPECT_EQ(pair[1], 0.0f);
    testing_support::processTimesUnavailable = false;
}
#endif

}  // namespace
