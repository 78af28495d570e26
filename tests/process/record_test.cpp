// The results record of a real run: the benchmark with its clock scripted
// (a rehearsal that reads 9 s, a measured run of 20 real sweeps), read
// back with a JSON parser against the report of the same run.
#include "tests/support/child_process.h"
#include "tests/support/record_check.h"
#include "tests/support/report_texts.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace testing_support;

struct ShortRun {
    ChildResult result;
    std::vector<std::string> lines;
};

ShortRun shortRun(const std::vector<std::pair<std::string, std::string>>& environment, const std::string& directory = "",
                  const std::vector<std::string>& arguments = {}) {
    ChildOptions options;
    options.environment = environment;
    options.arguments = arguments;
    options.unset = {"TES_PRINT", "TESS_BUFFERED", "TESS0", "TES_DIAGNOSTIC_LOG_FILE"};
    options.input = InputFrom::devNull;
    options.workingDirectory = directory;
    ShortRun run {runChild(SHORT_RUN_PROGRAM, options, underEmulation() ? 300 : 60), {}};
    run.lines = splitCrLf(run.result.output);
    return run;
}

void expectCompleteRun(const ShortRun& run) {
    ASSERT_TRUE(run.result.exited) << run.result.error;
    EXPECT_EQ(run.result.status, 0);
    ASSERT_EQ(run.lines.size(), 14u) << run.result.output;
    EXPECT_EQ(run.lines[13], pausePrompt);
}

std::string scratchFolder(const char* stem) {
    const std::string folder = temporaryPath(stem);
    EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
    return folder;
}

TEST(RunRecord, RecordSaysWhatTheReportSaysAndAppends) {
    const std::string path = temporaryPath("record");
    const ShortRun first = shortRun({{"RELAX19_RECORD", path}});
    expectCompleteRun(first);
    EXPECT_EQ(first.result.error, "");
    const std::string afterFirst = readFile(path);
    auto records = parseRecordLines(afterFirst);
    ASSERT_EQ(records.size(), 1u) << afterFirst;
    expectRecordMatchesReport(records[0], first.lines, windowsPrograms());
    // The real sweeps, 20 of them: the reference kernel's residual.
    EXPECT_EQ(records[0]["measured"]["sweeps"], 20);
    EXPECT_EQ(records[0]["verdict"]["result"], "valid");
    EXPECT_EQ(records[0]["verdict"]["measured"], "valid");
    EXPECT_EQ(records[0]["verdict"]["measured_reference_bits"], records[0]["measured"]["gosa_bits"]);

    // A second run appends its own line and leaves the first as it was.
    const ShortRun second = shortRun({{"RELAX19_RECORD", path}});
    expectCompleteRun(second);
    const std::string afterSecond = readFile(path);
    EXPECT_EQ(afterSecond.rfind(afterFirst, 0), 0u);
    records = parseRecordLines(afterSecond);
    ASSERT_EQ(records.size(), 2u) << afterSecond;
    expectRecordMatchesReport(records[1], second.lines, windowsPrograms());
    std::remove(path.c_str());
}

// A record that cannot be written is said on standard error; the report,
// the pause and the status are those of a run without it.
TEST(RunRecord, UnwritableRecordWarnsAndChangesNothingElse) {
    const ShortRun without = shortRun({});
    expectCompleteRun(without);
    const std::string folder = scratchFolder("record-folder");
    struct Case {
        const char* label;
        std::string name;
    };
    const Case cases[] = {
        {"a directory", folder},
        {"in a missing directory", folder + "/missing/record.jsonl"},
        // Cut to what the program holds, it could name another file.
        {"longer than any path", folder + "/" + std::string(5000, 'r')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ShortRun run = shortRun({{"RELAX19_RECORD", c.name}});
        expectCompleteRun(run);
        EXPECT_EQ(run.result.output, without.result.output);
        const std::string start = "vexlog: error (202): results record not written, file " + c.name.substr(0, 200);
        EXPECT_EQ(run.result.error.rfind(start, 0), 0u) << run.result.error;
        EXPECT_EQ(run.result.error.substr(run.result.error.size() - 2), "\r\n") << run.result.error;
        EXPECT_EQ(std::count(run.result.error.begin(), run.result.error.end(), '\n'), 1) << run.result.error;
    }
    rmdir(folder.c_str());
}

// The verdict says no more than it checked, and comes once the report is
// out: each row a run of the real sweeps with something planted.
TEST(RunRecord, VerdictOfWhatTheRunDid) {
    const std::string path = temporaryPath("verdict-record");
    const std::string report = temporaryPath("verdict-report");
    const std::string invalid = "vexlog: error (203): invalid result: the ";
    const std::string tail = "; do not publish these figures\r\n";
    const std::string fullDevice = windowsPrograms() ? "Z:\\dev\\full" : "/dev/full";
    const std::string refused = (windowsPrograms() ? "vexlog: Disk full.\r\n" : "vexlog: No space left on device\r\n") +
                                std::string("vexlog: severe (38): error during write, unit -1, file ") + fullDevice +
                                "\r\n";
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, std::string>> environment;
        int status;
        const char* result;  // null: no record at all
        const char* measured;
        const char* figures;
        std::string errorStart;  // standard error begins with it, and holds one 203 line at most
        bool reportInFile = false;
        bool posixOnly = false;
        const char* startUtc = "";  // null: JSON's null; empty: the clock's own
    };
    // Most rows sweep 2 times after the rehearsal (a rehearsal that reads
    // 90 s), which is as real a check, for less of the processor's time.
    const std::string twoSweeps = "rehearsal=90000000";
    const Case cases[] = {
        {"20 sweeps", {}, {}, 0, "valid", "valid", "valid", ""},
        {"2 sweeps", {twoSweeps}, {}, 0, "valid", "valid", "valid", ""},
        // A rehearsal over 180 s (a very slow emulator, a preloaded
        // clock): the measured run sweeps nothing, its rates are no numbers.
        {"no sweeps measured", {"rehearsal=181000000"}, {}, 0, "invalid", "valid", "invalid",
         invalid + "measured run made no sweeps: its figures measure nothing" + tail},
        // What the last sweep stored, wrong by one ulp: the residual was
        // summed before, and is right.
        {"one value of the final field 1 ulp off", {twoSweeps, "plant"}, {}, 0, "invalid", "invalid", "valid",
         invalid + "measured run's solution digest is 0x"},
        // A small early fault that the 20 sweeps damp below the residual's
        // sight; the final field still shows it.
        {"bit 12 of one value flipped before the first of 20 sweeps", {"plant-early"}, {}, 0, "invalid", "invalid",
         "valid", invalid + "measured run's solution digest is 0x"},
        {"block mode: the record once the held lines are out", {twoSweeps},
         {{"TESS_BUFFERED", "1"}, {"TES_PRINT", report}}, 0, "valid", "valid", "valid", "", true},
        {"block mode, the held lines refused: no record", {twoSweeps},
         {{"TESS_BUFFERED", "1"}, {"TES_PRINT", "/dev/full"}}, 38, nullptr, nullptr, nullptr, refused},
        {"block mode, the held lines refused: no 203 line either", {twoSweeps, "plant"},
         {{"TESS_BUFFERED", "1"}, {"TES_PRINT", "/dev/full"}}, 38, nullptr, nullptr, nullptr, refused},
        {"a clock past the year 9999", {twoSweeps, "clock=253402300800"}, {}, 0, "valid", "valid", "valid", "", false,
         true, nullptr},
        {"a clock before the year 0", {twoSweeps, "clock=-62167219201"}, {}, 0, "valid", "valid", "valid", "", false,
         true, nullptr},
        {"the last second of the year 9999", {twoSweeps, "clock=253402300799"}, {}, 0, "valid", "valid", "valid", "",
         false, true, "9999-12-31T23:59:59Z"},
        {"the first second of the year 0", {twoSweeps, "clock=-62167219200"}, {}, 0, "valid", "valid", "valid", "",
         false, true, "0000-01-01T00:00:00Z"},
    };
    for (const Case& c : cases) {
        if (!rowSelected(c.label)) continue;
        SCOPED_TRACE(c.label);
        if (c.posixOnly && windowsPrograms()) {
            skipRow(c.label, "the calendar is scripted in a POSIX program only");
            continue;
        }
        std::remove(path.c_str());
        auto environment = c.environment;
        environment.push_back({"RELAX19_RECORD", path});
        const ShortRun run = shortRun(environment, "", c.arguments);
        ASSERT_TRUE(run.result.exited) << run.result.error;
        EXPECT_EQ(run.result.status, c.status) << run.result.error;
        EXPECT_EQ(run.result.error.rfind(c.errorStart, 0), 0u) << run.result.error;
        // A run that ends as it should says one reason at most, in a line
        // (a refused report, its diagnostic and traceback).
        if (c.status == 0) {
            const bool invalidRun = std::string(c.result) == "invalid";
            EXPECT_EQ(std::count(run.result.error.begin(), run.result.error.end(), '\n'), invalidRun ? 1 : 0)
                << run.result.error;
        }
        const std::string recorded = readFile(path);
        if (!c.result) {
            EXPECT_EQ(recorded, "");
            EXPECT_EQ(run.result.error.find("(203)"), std::string::npos) << run.result.error;
            continue;
        }
        const auto records = parseRecordLines(recorded);
        ASSERT_EQ(records.size(), 1u) << recorded;
        const auto lines = c.reportInFile ? splitCrLf(readFile(report)) : run.lines;
        expectRecordMatchesReport(records[0], lines, windowsPrograms());
        EXPECT_EQ(records[0]["verdict"]["result"], c.result);
        EXPECT_EQ(records[0]["verdict"]["measured"], c.measured);
        EXPECT_EQ(records[0]["verdict"]["figures"], c.figures);
        if (!c.startUtc) {
            EXPECT_TRUE(records[0]["start_utc"].is_null()) << records[0]["start_utc"];
        } else if (c.startUtc[0]) {
            EXPECT_EQ(records[0]["start_utc"], c.startUtc);
        } else {
            EXPECT_TRUE(records[0]["start_utc"].is_string()) << records[0]["start_utc"];
        }
    }
    std::remove(path.c_str());
    std::remove(report.c_str());
}

// Unset, empty or blank: no record anywhere, and nothing said.
TEST(RunRecord, NoRecordWithoutAName) {
    const std::string folder = scratchFolder("record-none");
    const std::vector<std::pair<std::string, std::string>> settings[] = {{}, {{"RELAX19_RECORD", ""}},
                                                                         {{"RELAX19_RECORD", "  "}}};
    for (const auto& environment : settings) {
        const ShortRun run = shortRun(environment, folder);
        expectCompleteRun(run);
        EXPECT_EQ(run.result.error, "");
        // Nothing was created in the working directory (nor, blank, as a
        // file named by blanks).
        EXPECT_EQ(rmdir(folder.c_str()), 0) << "the working directory is not empty";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    rmdir(folder.c_str());
}

}  // namespace
