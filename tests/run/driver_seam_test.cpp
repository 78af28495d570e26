// The driver's figures and lines with the time source and the sweeps
// replaced at link time; each run in a child process of its own, since the
// report connection is made once per process.
#include "run/cpu_time.h"
#include "run/figures.h"
#include "run/driver.h"

#include "tests/support/fake_process_times.h"
#include "tests/support/fake_sweeps.h"
#include "tests/support/record_check.h"
#include "tests/support/report_texts.h"
#include "tests/support/test_files.h"

#include "record/reference_residuals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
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
    std::string error;   // standard error
    std::string record;  // the file RELAX19_RECORD named
};

// What a run is given beyond its time readings.
struct RunScript {
    std::vector<float> residuals;  // of the fake sweeps' calls; empty: their defaults
    bool record = false;           // RELAX19_RECORD names a file
    std::optional<std::uint64_t> digest;  // the fields' digest; none: the reference's for the sweeps run
};

// The fake sweeps take a script of residuals and of the digest; the real
// ones (a shortened run) have none to take.
void scriptSweeps(const RunScript& script) {
#if defined(RELAX19_REAL_SWEEPS)
    (void)script;
#else
    testing_support::scriptedResiduals = script.residuals;
    testing_support::scriptedDigest = script.digest;
#endif
}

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
[[noreturn]] void runHere(const std::string& report, const std::string& out, const std::string& err,
                          const std::string& record, std::vector<std::uint64_t>& readings, const RunScript& script) {
    testing_support::setVariable("TES_PRINT", report.c_str());
    testing_support::unsetVariable("TESS_BUFFERED");
    // Appended to: none of an earlier program's. Only here, in the copy
    // that runs: a copy on its way here reads the earlier runs' records.
    std::remove(record.c_str());
    if (script.record)
        testing_support::setVariable("RELAX19_RECORD", record.c_str());
    else
        testing_support::unsetVariable("RELAX19_RECORD");
    SECURITY_ATTRIBUTES inherited {static_cast<DWORD>(sizeof(SECURITY_ATTRIBUTES)), nullptr, TRUE};
    SetStdHandle(STD_INPUT_HANDLE,
                 CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr));
    SetStdHandle(STD_OUTPUT_HANDLE,
                 CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr));
    SetStdHandle(STD_ERROR_HANDLE,
                 CreateFileA(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr));
    testing_support::scriptedUserMicroseconds = std::move(readings);
    scriptSweeps(script);
    relax19::bench::runBenchmark();
    std::_Exit(0);
}

DriverRun runWithTimes(std::vector<std::uint64_t> readings, const RunScript& script = {}) {
    static int runs = 0;
    const int run = runs++;
    const std::string report = runFile(run, "report");
    const std::string out = runFile(run, "stdout");
    const std::string err = runFile(run, "stderr");
    const std::string record = runFile(run, "record");
    EXPECT_EXIT(runHere(report, out, err, record, readings, script), testing::ExitedWithCode(0), "");
    // The files stay until this program ends: the copy made for a later run
    // of the same test reads the earlier runs' results on its way there.
    static struct RunFiles {
        std::vector<std::string> paths;
        ~RunFiles() {
            for (const std::string& path : paths) std::remove(path.c_str());
        }
    } files;
    for (const std::string& path : {report, out, err, record}) files.paths.push_back(path);
    return DriverRun {splitCrLf(readFile(report)), readFile(out), 0, readFile(err), readFile(record)};
}
#else
DriverRun runWithTimes(std::vector<std::uint64_t> readings, const RunScript& script = {}) {
    const std::string report = testing_support::temporaryPath("driver-report");
    const std::string out = testing_support::temporaryPath("driver-stdout");
    const std::string err = testing_support::temporaryPath("driver-stderr");
    const std::string record = testing_support::temporaryPath("driver-record");
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TES_PRINT", report.c_str(), 1);
        unsetenv("TESS_BUFFERED");
        unsetenv("TESS0");
        unsetenv("TES_DIAGNOSTIC_LOG_FILE");
        if (script.record)
            setenv("RELAX19_RECORD", record.c_str(), 1);
        else
            unsetenv("RELAX19_RECORD");
        const int input = open("/dev/null", O_RDONLY);
        dup2(input, 0);
        const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(output, 1);
        const int error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(error, 2);
        testing_support::scriptedUserMicroseconds = std::move(readings);
        scriptSweeps(script);
        relax19::bench::runBenchmark();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    DriverRun run {splitCrLf(readFile(report)), readFile(out), WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                   readFile(err), readFile(record)};
    for (const std::string& path : {report, out, err, record}) std::remove(path.c_str());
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

// The idle that lets the system settle after set-up: once, after the lines
// before the rehearsal are out and before its first reading, so that the
// wait is neither timed nor before a screen that says nothing; as long as
// the system on the machines measured needed at least (100 ms).
void noteIdle(unsigned milliseconds, std::size_t readingsTaken) {
    const std::size_t lines = splitCrLf(readFile(std::getenv("TES_PRINT"))).size() - 1;
    char note[96];
    const int length = std::snprintf(note, sizeof note, "idle %u ms, %zu readings, %zu lines\n", milliseconds,
                                      readingsTaken, lines);
    // Where the run's own diagnostics go: on Windows the system's standard
    // error handle, which the death test's copy set, not the C library's.
#if defined(_WIN32)
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), note, static_cast<DWORD>(length), &written, nullptr);
#else
    std::fwrite(note, 1, static_cast<std::size_t>(length), stderr);
    std::fflush(stderr);
#endif
}

TEST(DriverSequence, IdlesOnceBetweenTheRehearsalsLinesAndItsFirstReading) {
    testing_support::atIdle = noteIdle;
    const DriverRun run = runWithTimes({0, 500000, 500000, 60500000});
    testing_support::atIdle = nullptr;
    unsigned milliseconds = 0;
    std::size_t readings = 0, lines = 0;
    ASSERT_EQ(std::sscanf(run.error.c_str(), "idle %u ms, %zu readings, %zu lines", &milliseconds, &readings, &lines), 3)
        << run.error;
    EXPECT_EQ(readings, 0u);
    EXPECT_EQ(lines, 4u);
    EXPECT_GE(milliseconds, 100u);
    EXPECT_EQ(run.error.find("idle", 1), std::string::npos) << run.error;
}

// The verdict and the record of a run whose residuals the fake sweeps
// script: the rehearsal's and the measured run's, right or forged.
float floatOf(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string hexOf(std::uint32_t bits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", bits);
    return text;
}

#if defined(_WIN32)
constexpr bool windowsProgram = true;
#else
constexpr bool windowsProgram = false;
#endif

std::string hexOf(std::uint64_t digest) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(digest));
    return text;
}

// The rehearsal's reading that makes the measured run `count` sweeps, or
// the nearest count the microsecond readings reach beyond it (below it,
// with `below`): the driver's own calibration of the rehearsal's seconds.
std::uint64_t rehearsalReadingFor(std::int32_t count, bool below) {
    auto sweepsFor = [](std::uint64_t microseconds) {
        return relax19::bench::calibratedIterationCount(static_cast<float>(static_cast<double>(microseconds) / 1e6));
    };
    std::uint64_t reading = static_cast<std::uint64_t>(180e6 / count);
    while (below ? sweepsFor(reading) >= count : sweepsFor(reading) < count) below ? ++reading : --reading;
    return reading;
}

TEST(RunVerdict, RecordAndWarningsByResidualDigestAndFigures) {
    using relax19::bench::referenceCheckedCount;
    using relax19::bench::referenceResidualBits;
    using relax19::bench::referenceSolutionDigests;
    const std::uint32_t rehearsalBits = relax19::bench::rehearsalResidualBits;
    const std::string invalid = "vexlog: error (203): invalid result: the ";
    const std::string tail = "; do not publish these figures\r\n";
    // A rehearsal of 0.5 s: 360 sweeps; of 1 ms: 180,000, beyond the table.
    const std::vector<std::uint64_t> halfSecond = {0, 500000, 500000, 60500000};
    const std::vector<std::uint64_t> oneMillisecond = {0, 1000, 1000, 61000000};
    // Either side of the count from which every count's results are the same.
    const std::uint64_t justBelow = rehearsalReadingFor(referenceCheckedCount, true);
    const std::uint64_t fromThere = rehearsalReadingFor(referenceCheckedCount, false);
    const std::vector<std::uint64_t> belowConverged = {0, justBelow, justBelow, justBelow + 60000000};
    const std::vector<std::uint64_t> converged = {0, fromThere, fromThere, fromThere + 60000000};
    const std::int32_t belowCount =
        relax19::bench::calibratedIterationCount(static_cast<float>(static_cast<double>(justBelow) / 1e6));
    struct Case {
        const char* label;
        std::vector<std::uint64_t> readings;
        std::uint32_t rehearsal, measured;
        const char *result, *rehearsalCheck, *measuredCheck;
        std::string error;
        std::int32_t entry = 360;             // the reference's entry for the count
        std::optional<std::uint64_t> digest = std::nullopt;  // forged; none: the reference's
    };
    const std::uint32_t right360 = referenceResidualBits[360];
    const std::uint32_t forged = right360 ^ 1u;  // one bit off
    const std::uint32_t convergedBits = referenceResidualBits[referenceCheckedCount];
    const std::uint64_t forgedDigest = referenceSolutionDigests[360] ^ 0x8000u;
    const Case cases[] = {
        {"both right", halfSecond, rehearsalBits, right360, "valid", "valid", "valid", ""},
        {"measured run forged", halfSecond, rehearsalBits, forged, "invalid", "valid", "invalid",
         invalid + "measured run's residual is " + hexOf(forged) + ", the reference kernel's " + hexOf(right360) +
             tail},
        {"rehearsal forged", halfSecond, rehearsalBits ^ 0x100u, right360, "invalid", "invalid", "valid",
         invalid + "rehearsal's residual is " + hexOf(rehearsalBits ^ 0x100u) + ", the reference kernel's 0x3ADCB6E1" +
             tail},
        {"both forged", halfSecond, 0u, 0x7FC00000u, "invalid", "invalid", "invalid",
         invalid + "rehearsal's residual is 0x00000000, the reference kernel's 0x3ADCB6E1" + tail + invalid +
             "measured run's residual is 0x7FC00000, the reference kernel's " + hexOf(right360) + tail},
        // A fault the residual cannot see, in the last sweep's values.
        {"the residual right, the final field not", halfSecond, rehearsalBits, right360, "invalid", "valid", "invalid",
         invalid + "measured run's solution digest is " + hexOf(forgedDigest) + ", the reference kernel's " +
             hexOf(referenceSolutionDigests[360]) + tail,
         360, forgedDigest},
        {"the last count that is told apart from the others", belowConverged, rehearsalBits,
         referenceResidualBits[belowCount], "valid", "valid", "valid", "", belowCount},
        // The fields no longer change: right, but an extra sweep or one
        // missing would be right too.
        {"from the count on which every count's results are the same", converged, rehearsalBits, convergedBits,
         "unchecked", "valid", "unchecked", "", referenceCheckedCount},
        {"beyond the table", oneMillisecond, rehearsalBits, convergedBits, "unchecked", "valid", "unchecked", "",
         referenceCheckedCount},
        {"beyond the table, another residual", oneMillisecond, rehearsalBits, 0x3A000000u, "invalid", "valid",
         "invalid",
         invalid + "measured run's residual is 0x3A000000, the reference kernel's " + hexOf(convergedBits) + tail,
         referenceCheckedCount},
        {"beyond the table, rehearsal forged", oneMillisecond, rehearsalBits + 1, convergedBits, "invalid", "invalid",
         "unchecked",
         invalid + "rehearsal's residual is " + hexOf(rehearsalBits + 1) + ", the reference kernel's 0x3ADCB6E1" + tail,
         referenceCheckedCount},
    };
    ASSERT_LT(belowCount, referenceCheckedCount);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RunScript script;
        script.residuals = {floatOf(c.rehearsal), floatOf(c.measured)};
        script.record = true;
        script.digest = c.digest;
        const DriverRun run = runWithTimes(c.readings, script);
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.lines.size(), 14u);
        EXPECT_EQ(run.lines[13], "");
        EXPECT_EQ(run.prompt, testing_support::pausePrompt);
        EXPECT_EQ(run.error, c.error);
        const auto records = testing_support::parseRecordLines(run.record);
        ASSERT_EQ(records.size(), 1u) << run.record;
        const auto& record = records[0];
        testing_support::expectRecordMatchesReport(record, run.lines, windowsProgram);
        EXPECT_EQ(record["rehearsal"]["gosa_bits"], hexOf(c.rehearsal));
        EXPECT_EQ(record["measured"]["gosa_bits"], hexOf(c.measured));
        EXPECT_EQ(record["measured"]["solution_digest"], hexOf(c.digest.value_or(referenceSolutionDigests[c.entry])));
        EXPECT_EQ(record["verdict"]["result"], c.result);
        EXPECT_EQ(record["verdict"]["rehearsal"], c.rehearsalCheck);
        EXPECT_EQ(record["verdict"]["measured"], c.measuredCheck);
        EXPECT_EQ(record["verdict"]["figures"], "valid");
        EXPECT_EQ(record["verdict"]["measured_reference_bits"], hexOf(referenceResidualBits[c.entry]));
        EXPECT_EQ(record["verdict"]["measured_reference_digest"], hexOf(referenceSolutionDigests[c.entry]));
        EXPECT_EQ(record["sweeps"]["path"], "fake");
    }
}

// JSON has no numbers for infinities and NaN: the record has null there.
TEST(RunVerdict, NonFiniteFiguresAreNullInTheRecord) {
    RunScript script;
    script.residuals = {floatOf(relax19::bench::rehearsalResidualBits), floatOf(0x7FC00000u)};
    script.record = true;
    const DriverRun run = runWithTimes({0, 0, 0, 0}, script);
    const auto records = testing_support::parseRecordLines(run.record);
    ASSERT_EQ(records.size(), 1u) << run.record;
    // A rehearsal of no time: infinite rates, no sweeps measured.
    EXPECT_TRUE(records[0]["rehearsal"]["mflops"].is_null());
    EXPECT_TRUE(records[0]["measured"]["mflops"].is_null());
    EXPECT_TRUE(records[0]["measured"]["score"].is_null());
    EXPECT_EQ(records[0]["measured"]["sweeps"], -2147483648LL);
    // No sweep ran: the rehearsal's residual and fields stand, and are the
    // right ones; but the figures measured nothing.
    EXPECT_EQ(records[0]["measured"]["gosa_bits"], "0x3ADCB6E1");
    EXPECT_EQ(records[0]["verdict"]["measured"], "valid");
    EXPECT_EQ(records[0]["verdict"]["figures"], "invalid");
    EXPECT_EQ(records[0]["verdict"]["result"], "invalid");
    EXPECT_EQ(run.error, "vexlog: error (203): invalid result: the measured run made no sweeps: its figures measure "
                         "nothing; do not publish these figures\r\n");
    testing_support::expectRecordMatchesReport(records[0], run.lines, windowsProgram);
}

TEST(RunVerdict, NoRecordWhenTheVariableIsUnset) {
    const DriverRun run = runWithTimes({0, 500000, 500000, 60500000});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.record, "");
    // The fake sweeps' default measured residual is not the reference's.
    EXPECT_EQ(run.error.rfind("vexlog: error (203): invalid result: the measured run's residual is 0x3A378034", 0), 0u)
        << run.error;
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
