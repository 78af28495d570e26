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

ShortRun shortRun(const std::vector<std::pair<std::string, std::string>>& environment, const std::string& directory = "") {
    ChildOptions options;
    options.environment = environment;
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
