// RELAX19_SWEEPS: the measured run's count fixed, on the real benchmark.
// A fixed count of a few sweeps makes it a short run of its own; a value
// that is no count ends it before anything is swept.
#include "tests/support/child_process.h"
#include "tests/support/record_check.h"
#include "tests/support/report_texts.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sched.h>

namespace {

using namespace testing_support;

// Builds the surroundings shared by the three tests: the given variables set, and those that could
// send the report elsewhere, hold it back or change the team cleared, so that the tester's own
// shell cannot alter the result. The two-worker row names RELAX19_WORKERS in both lists and relies
// on the given value winning.
ChildOptions optionsOf(const std::vector<std::pair<std::string, std::string>>& environment) {
    ChildOptions options;
    options.environment = environment;
    options.unset = {"TES_PRINT", "TESS_BUFFERED", "TESS0", "TES_DIAGNOSTIC_LOG_FILE", "RELAX19_WORKERS"};
    // The null device gives end of input at once, so the pause after the report cannot wait for a
    // key.
    options.input = InputFrom::devNull;
    return options;
}

// Processors this process, and so the child, may run on.
int processorsHere() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 asks about the caller, whose mask a child inherits through fork and exec. A failed
    // call counts as one processor, which skips the two-worker row instead of failing it.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
}

TEST(FixedSweeps, CountRunsAsGivenAndTheRecordSaysSo) {
    struct Case {
        const char* label;
        std::string value;
        int sweeps;
        // Null leaves RELAX19_WORKERS unset, and the record must then show a team of 1.
        const char* workers = nullptr;
    };
    const Case cases[] = {
        {"one sweep", "1", 1},
        {"a few", "5", 5},
        {"leading zeros", "007", 7},
        // Every worker rehearses its 3; the measured run is the count given.
        {"two workers", "4", 4, "2"},
    };
    for (const Case& c : cases) {
        if (!rowSelected(c.label)) continue;
        SCOPED_TRACE(c.label);
        if (c.workers && processorsHere() < 2) {
            skipRow(c.label, "the process may run on one processor only");
            continue;
        }
        const std::string path = temporaryPath("fixed-sweeps-record");
        std::vector<std::pair<std::string, std::string>> environment = {{"RELAX19_SWEEPS", c.value},
                                                                         {"RELAX19_RECORD", path}};
        if (c.workers) environment.push_back({"RELAX19_WORKERS", c.workers});
        const ChildResult result = runChild(RELAX19_BINARY, optionsOf(environment), underEmulation() ? 600 : 120);
        ASSERT_TRUE(result.exited) << result.error;
        EXPECT_EQ(result.status, 0) << result.error;
        EXPECT_EQ(result.error, "");
        const std::vector<std::string> lines = splitCrLf(result.output);
        // Fatal on a mismatch, because fixed indexes up to 13 are read below.
        ASSERT_EQ(lines.size(), 14u) << result.output;
        EXPECT_EQ(lines[13], pausePrompt);
        // The lines as ever, the count the one given.
        char line7[64], line10[64];
        // The text must match the program's byte for byte, spelling included. The width of 12 puts
        // eleven spaces before a 5, and "007" must come out as a plain 7.
        std::snprintf(line7, sizeof line7, "The loop will be excuted in%12d  times.", c.sweeps);
        std::snprintf(line10, sizeof line10, "  Loop executed for %12d  times", c.sweeps);
        EXPECT_EQ(lines[6], std::string(" ") + line7);
        EXPECT_EQ(lines[9], line10);
        EXPECT_EQ(lines[7], " This will take about one minute.");
        const auto records = parseRecordLines(readFile(path));
        // Removed before the next fatal assertion, which would return and leave the file behind.
        std::remove(path.c_str());
        ASSERT_EQ(records.size(), 1u);
        const auto& record = records[0];
        expectRecordMatchesReport(record, lines, windowsPrograms());
        EXPECT_EQ(record["team"]["workers"], c.workers ? 2 : 1);
        EXPECT_EQ(record["measured"]["sweeps"], c.sweeps);
        EXPECT_EQ(record["measured"]["calibrated"], false);
        // The reference kernel's residual and field for the whole count.
        EXPECT_EQ(record["verdict"]["result"], "valid") << record.dump();
    }
}

TEST(FixedSweeps, CountCalibratedWhereTheVariableIsEmpty) {
    // The benchmark with its clock scripted: 20 calibrated sweeps.
    const std::string path = temporaryPath("calibrated-record");
    const ChildResult result =
        runChild(SHORT_RUN_PROGRAM, optionsOf({{"RELAX19_SWEEPS", ""}, {"RELAX19_RECORD", path}}),
                 underEmulation() ? 300 : 60);
    ASSERT_TRUE(result.exited) << result.error;
    EXPECT_EQ(result.status, 0);
    const auto records = parseRecordLines(readFile(path));
    std::remove(path.c_str());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["measured"]["sweeps"], 20);
    // The count alone would not tell a calibrated run from one fixed at 20; this flag does.
    EXPECT_EQ(records[0]["measured"]["calibrated"], true);
}

TEST(FixedSweeps, ValueThatIsNoCountIsRefusedBeforeAnySweep) {
    // Several of these would pass a lax parser: strtol skips a leading blank, takes a plus sign,
    // and stops at 5 in "5 " or at 1 in "1e9". 2147483648 is one above the largest count, and the
    // twenty nines overflow 64 bits too.
    const std::string values[] = {"0",   "-1",  "+5",  " 5", "5 ", "abc", "1e9", "0x10", "1.5", "2147483648",
                                  "99999999999999999999", "5\n"};
    for (const std::string& value : values) {
        if (!rowSelected(value)) continue;
        SCOPED_TRACE(value);
        const std::string path = temporaryPath("refused-sweeps-record");
        ChildOptions options = optionsOf({{"RELAX19_SWEEPS", value}, {"RELAX19_RECORD", path}});
        const ChildResult result = runChild(RELAX19_BINARY, options, underEmulation() ? 300 : 60);
        ASSERT_TRUE(result.exited) << result.error;
        EXPECT_EQ(result.status, 207);
        // Not even the report's opening lines may come before the refusal.
        EXPECT_EQ(result.output, "");
        // The diagnostic shows a line end as a backslash and an n, so the value cannot break the
        // line in two.
        const std::string shown = value == "5\n" ? "5\\n" : value;
        const std::string line = "vexlog: severe (207): sweeps refused: RELAX19_SWEEPS=" + shown +
                                 "; a whole number of sweeps from 1 to 2147483647\r\n";
        // Finding the line at position 0 checks only how standard error begins; more text may
        // follow it.
        EXPECT_EQ(result.error.rfind(line, 0), 0u) << result.error;
        EXPECT_EQ(readFile(path), "");
        std::remove(path.c_str());
    }
}

}  // namespace
