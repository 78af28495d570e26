// The results record of a real run: the benchmark with its clock scripted
// (a rehearsal that reads 9 s, a measured run of 20 real sweeps), read
// back with a JSON parser against the report of the same run.
#include "tests/support/child_process.h"
#include "tests/support/record_check.h"
#include "tests/support/report_texts.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace testing_support;

struct ShortRun {
    ChildResult result;
    std::vector<std::string> lines;
};

// A rehearsal that reads 90 s: 2 measured sweeps, which is as real a
// check of what follows them, for less of the processor's time.
const std::string twoSweeps = "rehearsal=90000000";

// Under an emulator a sweep takes a second or more: there the runs that
// check what becomes of the record, not what the sweeps give, make 2
// measured sweeps instead of 20.
std::vector<std::string> sweepsOfRecordChecks() {
    if (underEmulation()) return {twoSweeps};
    return {};
}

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
    const ShortRun first = shortRun({{"RELAX19_RECORD", path}}, "", sweepsOfRecordChecks());
    expectCompleteRun(first);
    EXPECT_EQ(first.result.error, "");
    const std::string afterFirst = readFile(path);
    auto records = parseRecordLines(afterFirst);
    ASSERT_EQ(records.size(), 1u) << afterFirst;
    expectRecordMatchesReport(records[0], first.lines, windowsPrograms());
    // The real sweeps, 20 of them (2 under an emulator): the reference
    // kernel's residual.
    EXPECT_EQ(records[0]["measured"]["sweeps"], underEmulation() ? 2 : 20);
    EXPECT_EQ(records[0]["measured"]["calibrated"], true);
    EXPECT_EQ(records[0]["verdict"]["result"], "valid");
    EXPECT_EQ(records[0]["verdict"]["measured"], "valid");
    EXPECT_EQ(records[0]["verdict"]["measured_reference_bits"], records[0]["measured"]["gosa_bits"]);

    // A second run appends its own line and leaves the first as it was.
    const ShortRun second = shortRun({{"RELAX19_RECORD", path}}, "", sweepsOfRecordChecks());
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
    const ShortRun without = shortRun({}, "", sweepsOfRecordChecks());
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
        // A name the system refuses, too long for the line with its reason.
        {"of 4,000 bytes", folder + "/" + std::string(4000, 'r')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ShortRun run = shortRun({{"RELAX19_RECORD", c.name}}, "", sweepsOfRecordChecks());
        expectCompleteRun(run);
        EXPECT_EQ(run.result.output, without.result.output);
        const std::string start = "vexlog: error (202): results record not written, file " + c.name.substr(0, 200);
        EXPECT_EQ(run.result.error.rfind(start, 0), 0u) << run.result.error;
        EXPECT_EQ(run.result.error.substr(run.result.error.size() - 2), "\r\n") << run.result.error;
        EXPECT_EQ(std::count(run.result.error.begin(), run.result.error.end(), '\n'), 1) << run.result.error;
        // However long the name, the line keeps the reason: the name is cut.
        EXPECT_FALSE(run.result.error.ends_with("...\r\n")) << run.result.error;
        if (c.name.size() > 1000) {
            EXPECT_NE(run.result.error.find("...: "), std::string::npos) << run.result.error;
        }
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
    // Most rows sweep 2 times after the rehearsal.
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
        // A clock stepped back: a time below zero, and the rate and score
        // from it, measured nothing, as a time of 0.
        {"a measured time below zero", {"measured=-116475"}, {}, 0, "invalid", "valid", "invalid",
         invalid + "measured run's time is below zero (a clock that went back): its figures measure nothing" + tail},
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
        const ShortRun run = shortRun(environment, folder, sweepsOfRecordChecks());
        expectCompleteRun(run);
        EXPECT_EQ(run.result.error, "");
        // Nothing was created in the working directory (nor, blank, as a
        // file named by blanks).
        EXPECT_EQ(rmdir(folder.c_str()), 0) << "the working directory is not empty";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    rmdir(folder.c_str());
}

// Where the record goes and what it leaves there, one row each: a file
// that cannot take the whole record is left as it was; a standard stream
// gets it in its order with the report, the prompt and a command's output;
// a file that another output of the program writes (by any of its names)
// is refused before anything is opened, and nothing is run.
struct RecordRow {
    const char* label;
    std::function<void(ChildOptions&)> setUp;  // after the defaults of shortRun
    int status;
    std::function<void(const ChildResult&)> check;
    const char* notUnderWine = nullptr;      // why Wine cannot reach it; null: it can
    const char* program = SHORT_RUN_PROGRAM;
};

constexpr const char* wineOpensStandardHandles =
    "Wine hands a program started without a standard handle an invalid one in its place";
constexpr const char* wineSeesNoStreamNames = "Windows has no names of the process's own descriptors";
constexpr const char* unshareProgram = "/usr/bin/unshare";

// Why a file system of its own (a mount namespace) cannot be had here;
// null: it can.
const char* whyNoMountNamespace() {
    if (underEmulation() && !windowsPrograms())
        return "the namespace is made by a program of this machine, not of the emulated one";
    if (geteuid() != 0) return "a mount namespace of one's own needs root";
    if (access(unshareProgram, X_OK) != 0) return "no unshare program";
    ChildOptions probe;
    probe.arguments = {"-m", "sh", "-c", "mount -t tmpfs -o size=64k none /mnt"};
    const ChildResult result = runChild(unshareProgram, probe, 30);
    if (!result.exited || result.status != 0) return "this system lets no mount namespace be made";
    return nullptr;
}

// Runs `options` as shortRun does, with `row` set up on top.
ChildResult runRow(const RecordRow& row) {
    ChildOptions options;
    options.unset = {"TES_PRINT", "TESS_BUFFERED", "TESS0", "TES_DIAGNOSTIC_LOG_FILE", "RELAX19_RECORD"};
    options.input = InputFrom::devNull;
    if (std::string(row.program) == SHORT_RUN_PROGRAM) options.arguments = sweepsOfRecordChecks();
    row.setUp(options);
    return runChild(row.program, options, underEmulation() ? 300 : 60);
}

// The thirteen report lines and the prompt, with the record's line (ended
// by LF alone) among them where `recordAfter` lines have been written:
// checks the record against the report and returns what follows it.
std::string expectRecordAmongLines(const std::string& text, std::size_t recordAfter = 13) {
    std::size_t at = 0;
    for (std::size_t line = 0; line < recordAfter; ++line) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "fewer than " << recordAfter << " lines before the record: " << text;
            return "";
        }
        at = end + 2;
    }
    const std::size_t recordEnd = text.find('\n', at);
    if (recordEnd == std::string::npos || text.compare(at, 2, "{\"") != 0) {
        ADD_FAILURE() << "no record after line " << recordAfter << ": " << text;
        return "";
    }
    const auto records = parseRecordLines(text.substr(at, recordEnd + 1 - at));
    const std::vector<std::string> lines = splitCrLf(text.substr(0, at));
    if (records.size() == 1 && lines.size() == 14) expectRecordMatchesReport(records[0], lines, windowsPrograms());
    return text.substr(recordEnd + 1);
}

void expectNoFile(const std::string& path) { EXPECT_NE(access(path.c_str(), F_OK), 0) << path << " was made"; }

TEST(RunRecord, WholeOrNotAtAllAndWhereItWasSent) {
    const std::string folder = scratchFolder("record-rows");
    const std::string record = folder + "/record.jsonl";
    const std::string other = folder + "/other.jsonl";
    const std::string output = folder + "/stdout";
    const std::string saved = folder + "/saved";
    const std::string mountPoint = folder + "/full";
    mkdir(mountPoint.c_str(), 0755);
    // Earlier records: 40 lines of 100 bytes, so the next one starts a new
    // page of a file system made of whole pages.
    std::string earlier;
    for (int line = 0; line < 40; ++line) earlier += "{\"earlier\":" + std::string(83, '1') + std::to_string(1000 + line) + "}\n";
    const std::string refused = "vexlog: severe (204): results record refused: RELAX19_RECORD and ";
    const char* const noMountNamespace = whyNoMountNamespace();
    auto refusedRow = [&](const char* label, const char* variable, std::function<void(ChildOptions&)> setUp,
                          const std::string& shown, const char* notUnderWine = nullptr) {
        return RecordRow {label,
                          [=](ChildOptions& o) {
                              writeFile(record, earlier);
                              setUp(o);
                          },
                          204, [=](const ChildResult& result) {
                              EXPECT_EQ(result.output, "");
                              const std::string start = refused + variable + " name the same file, file " + shown + "\r\n";
                              EXPECT_EQ(result.error.rfind(start, 0), 0u) << result.error;
                              EXPECT_EQ(readFile(record), earlier);
                          },
                          notUnderWine};
    };

    const std::vector<RecordRow> rows = {
        // The file cut back to where the record began, whatever stopped
        // the write; the warning says it was not written, which is so.
        {"a full file system: the file as it was",
         [&](ChildOptions& o) {
             writeFile(saved, earlier);
             std::vector<std::string> command = commandWords(SHORT_RUN_PROGRAM);
             o.arguments = {"-m", "sh", "-c",
                            "mount -t tmpfs -o size=64k none \"$M\" && cp \"$S\" \"$M/r.jsonl\" && "
                            "{ cat /dev/zero >\"$M/fill\" 2>/dev/null; true; } && "
                            "RELAX19_RECORD=\"$M/r.jsonl\" \"$@\"; status=$?; cp \"$M/r.jsonl\" \"$S\"; exit $status",
                            "sh"};
             o.arguments.insert(o.arguments.end(), command.begin(), command.end());
             o.environment = {{"M", mountPoint}, {"S", saved}};
         },
         0,
         [&](const ChildResult& result) {
             EXPECT_EQ(splitCrLf(result.output).size(), 14u) << result.output;
             EXPECT_EQ(readFile(saved), earlier);
             const std::string start = "vexlog: error (202): results record not written, file " + mountPoint + "/r.jsonl: ";
             EXPECT_EQ(result.error.rfind(start, 0), 0u) << result.error;
             EXPECT_EQ(std::count(result.error.begin(), result.error.end(), '\n'), 1) << result.error;
         },
         "Wine's server opens the program's files, outside the test's mount namespace", unshareProgram},
        {"the file-size limit: the file as it was",
         [&](ChildOptions& o) {
             writeFile(record, earlier);
             o.environment = {{"RELAX19_RECORD", record}};
             o.fileSizeLimit = static_cast<long>(earlier.size()) + 24;
             // As a batch system sets it: Wine, which leaves the signal as
             // it finds it, is then refused the write as the program is.
             o.ignoredSignals = {SIGXFSZ};
         },
         0,
         [&](const ChildResult& result) {
             EXPECT_EQ(readFile(record), earlier);
             const std::string start = "vexlog: error (202): results record not written, file " + record + ": ";
             EXPECT_EQ(result.error.rfind(start, 0), 0u) << result.error;
             if (!windowsPrograms()) {
                 EXPECT_EQ(result.error, start + "File too large\r\n");
             }
             EXPECT_EQ(std::count(result.error.begin(), result.error.end(), '\n'), 1) << result.error;
         }},

        // A last line without its LF (another writer's, or a fragment an
        // earlier failure left): the record starts a line of its own.
        {"a last line without LF: the record on a line of its own",
         [&](ChildOptions& o) {
             writeFile(record, "{\"note\":1}");
             o.environment = {{"RELAX19_RECORD", record}};
         },
         0,
         [&](const ChildResult& result) {
             EXPECT_EQ(result.error, "");
             const std::string text = readFile(record);
             EXPECT_EQ(text.rfind("{\"note\":1}\n{\"record\":", 0), 0u) << text;
             EXPECT_EQ(parseRecordLines(text).size(), 2u) << text;
         }},
        {"a file that ends with LF: no empty line",
         [&](ChildOptions& o) {
             writeFile(record, earlier);
             o.environment = {{"RELAX19_RECORD", record}};
         },
         0,
         [&](const ChildResult&) {
             const std::string text = readFile(record);
             EXPECT_EQ(text.rfind(earlier + "{\"record\":", 0), 0u) << text.substr(0, 4200);
             EXPECT_EQ(parseRecordLines(text).size(), 41u);
         }},
        // The null device keeps nothing: no file two outputs could spoil.
        // By its path, looked at as a file is: the name NUL is the null
        // device before any file is.
        {"the report and the record both on the null device by its path",
         [&](ChildOptions& o) {
             const std::string nullDevice = windowsPrograms() ? "\\\\.\\NUL" : "/dev/null";
             o.environment = {{"TES_PRINT", nullDevice}, {"RELAX19_RECORD", nullDevice}};
         },
         0,
         [&](const ChildResult& result) {
             EXPECT_EQ(result.error, "");
             EXPECT_EQ(result.output, pausePrompt);
         }},

        // Standard streams, by name and by the file behind them.
        {"/dev/stdout, standard output a file: the prompt and a command's output follow the record",
         [&](ChildOptions& o) {
             o.output = OutputTo::file;
             o.outputFile = output;
             o.input = InputFrom::text;
             o.inputText = "echo CMD-OUTPUT\n";
             o.environment = {{"RELAX19_RECORD", "/dev/stdout"}};
         },
         0,
         [&](const ChildResult&) {
             EXPECT_EQ(expectRecordAmongLines(readFile(output)), pausePrompt + "CMD-OUTPUT\n" + pausePrompt);
         },
         wineSeesNoStreamNames},
        {"/dev/fd/1, standard output a file opened for appending: its content stays",
         [&](ChildOptions& o) {
             writeFile(output, earlier);
             o.output = OutputTo::appendFile;
             o.outputFile = output;
             o.environment = {{"RELAX19_RECORD", "/dev/fd/1"}};
         },
         0,
         [&](const ChildResult&) {
             const std::string text = readFile(output);
             EXPECT_EQ(text.rfind(earlier, 0), 0u);
             EXPECT_EQ(expectRecordAmongLines(text.substr(earlier.size())), pausePrompt);
         },
         wineSeesNoStreamNames},
        {"the very file standard output is on",
         [&](ChildOptions& o) {
             o.output = OutputTo::file;
             o.outputFile = output;
             o.input = InputFrom::text;
             o.inputText = windowsPrograms() ? "echo CMD-OUTPUT\r\n" : "echo CMD-OUTPUT\n";
             o.environment = {{"RELAX19_RECORD", output}};
         },
         0,
         [&](const ChildResult&) {
             const std::string rest = expectRecordAmongLines(readFile(output));
             EXPECT_EQ(rest.rfind(pausePrompt, 0), 0u) << rest;
             EXPECT_NE(rest.find("CMD-OUTPUT"), std::string::npos) << rest;
         },
         "Wine hands a program its redirected standard output as a handle that answers no question about its file"},
        {"CON: standard output, no file of that name",
         [&](ChildOptions& o) {
             o.workingDirectory = folder;
             o.environment = {{"RELAX19_RECORD", "con"}};
         },
         0,
         [&](const ChildResult& result) {
             EXPECT_EQ(expectRecordAmongLines(result.output), pausePrompt);
             expectNoFile(folder + "/con");
         }},
        {"ERR: standard error",
         [&](ChildOptions& o) {
             o.workingDirectory = folder;
             o.environment = {{"RELAX19_RECORD", " Err "}};
         },
         0,
         [&](const ChildResult& result) {
             EXPECT_EQ(splitCrLf(result.output).size(), 14u);
             EXPECT_EQ(parseRecordLines(result.error).size(), 1u) << result.error;
             expectNoFile(folder + "/Err");
         }},
        {"/dev/stderr",
         [&](ChildOptions& o) { o.environment = {{"RELAX19_RECORD", "/dev/stderr"}}; }, 0,
         [&](const ChildResult& result) { EXPECT_EQ(parseRecordLines(result.error).size(), 1u) << result.error; },
         wineSeesNoStreamNames},
        {"NUL: the null device, no file of that name",
         [&](ChildOptions& o) {
             o.workingDirectory = folder;
             o.environment = {{"RELAX19_RECORD", "NUL"}};
         },
         0,
         [&](const ChildResult& result) {
             EXPECT_EQ(splitCrLf(result.output).size(), 14u);
             EXPECT_EQ(result.error, "");
             expectNoFile(folder + "/NUL");
         }},
        {"/dev/stdout, standard output closed: said, not written into nothing",
         [&](ChildOptions& o) {
             o.output = OutputTo::closed;
             o.environment = {{"TES_PRINT", other}, {"RELAX19_RECORD", "/dev/stdout"}};
         },
         0,
         [&](const ChildResult& result) {
             EXPECT_EQ(result.error,
                       "vexlog: error (202): results record not written, file /dev/stdout: the process has no standard "
                       "output\r\n");
         },
         wineOpensStandardHandles},
        // Two streams that are one file are the caller's choice: the
        // report and the record go through standard output in order.
        {"the report to /dev/stdout, the record to the file standard output is on",
         [&](ChildOptions& o) {
             o.output = OutputTo::file;
             o.outputFile = output;
             o.environment = {{"TES_PRINT", "/dev/stdout"}, {"RELAX19_RECORD", output}};
         },
         0, [&](const ChildResult&) { EXPECT_EQ(expectRecordAmongLines(readFile(output)), pausePrompt); },
         wineSeesNoStreamNames},

        // Two outputs of the program on one file, by any of its names.
        refusedRow("the report file by the same name", "TES_PRINT",
                   [&](ChildOptions& o) { o.environment = {{"TES_PRINT", record}, {"RELAX19_RECORD", record}}; }, record),
        refusedRow("the report file by a hard link", "TES_PRINT",
                   [&](ChildOptions& o) {
                       std::remove(other.c_str());
                       link(record.c_str(), other.c_str());
                       o.environment = {{"TES_PRINT", other}, {"RELAX19_RECORD", record}};
                   },
                   record),
        refusedRow("the report file by a symbolic link", "TES_PRINT",
                   [&](ChildOptions& o) {
                       std::remove(other.c_str());
                       symlink(record.c_str(), other.c_str());
                       o.environment = {{"TES_PRINT", record}, {"RELAX19_RECORD", other}};
                   },
                   other),
        refusedRow("the report file as ./record.jsonl and record.jsonl", "TES_PRINT",
                   [&](ChildOptions& o) {
                       o.workingDirectory = folder;
                       o.environment = {{"TES_PRINT", "./record.jsonl"}, {"RELAX19_RECORD", " record.jsonl"}};
                   },
                   "record.jsonl"),
        refusedRow("the diagnostic log by a hard link", "TES_DIAGNOSTIC_LOG_FILE",
                   [&](ChildOptions& o) {
                       std::remove(other.c_str());
                       link(record.c_str(), other.c_str());
                       o.environment = {{"TES_DIAGNOSTIC_LOG_FILE", other}, {"RELAX19_RECORD", record}};
                   },
                   record),
        refusedRow("the report file that is the diagnostic log too", "TES_PRINT",
                   [&](ChildOptions& o) {
                       o.environment = {{"TES_PRINT", record}, {"TES_DIAGNOSTIC_LOG_FILE", record},
                                        {"RELAX19_RECORD", record}};
                   },
                   record),
        // The pause runs the lines of its input: a record there would be
        // run as a command.
        refusedRow("standard input read from the file", "standard input",
                   [&](ChildOptions& o) {
                       o.input = InputFrom::file;
                       o.inputPath = record;
                       o.environment = {{"RELAX19_RECORD", record}};
                   },
                   record,
                   "Wine hands a program its redirected standard input as a handle that answers no question about its "
                   "file"),
        refusedRow("the file TESS0 names", "TESS0",
                   [&](ChildOptions& o) { o.environment = {{"TESS0", record}, {"RELAX19_RECORD", record}}; }, record),
        // Not there yet: one file that either name would create.
        {"a new file, named by the report and the record through a link that leads nowhere yet",
         [&](ChildOptions& o) {
             std::remove(other.c_str());
             symlink("record.jsonl", other.c_str());
             o.environment = {{"TES_PRINT", other}, {"RELAX19_RECORD", folder + "/../" + folder.substr(folder.rfind('/') + 1) + "/record.jsonl"}};
         },
         204,
         [&](const ChildResult& result) {
             EXPECT_EQ(result.output, "");
             EXPECT_EQ(result.error.rfind(refused + "TES_PRINT name the same file", 0), 0u) << result.error;
             expectNoFile(record);
         },
         "Windows programs do not follow POSIX symbolic links made by the test"},
    };
    for (const RecordRow& row : rows) {
        if (windowsPrograms() && row.notUnderWine) {
            skipRow(row.label, row.notUnderWine);
            continue;
        }
        if (row.program == unshareProgram && noMountNamespace) {
            skipRow(row.label, noMountNamespace);
            continue;
        }
        SCOPED_TRACE(row.label);
        const ChildResult result = runRow(row);
        EXPECT_TRUE(result.exited) << result.error;
        EXPECT_EQ(result.status, row.status) << result.error;
        row.check(result);
        for (const std::string& path : {record, other, output, saved}) std::remove(path.c_str());
    }
    rmdir(mountPoint.c_str());
    rmdir(folder.c_str());
}

// Runs that end at once, appending to one record file: each line whole.
TEST(RunRecord, RunsEndingAtOnceAppendWholeLines) {
    const std::string path = temporaryPath("record-together");
    writeFile(path, "");
    constexpr int runs = 8;
    std::vector<Child> children;
    for (int run = 0; run < runs; ++run) {
        ChildOptions options;
        options.unset = {"TES_PRINT", "TESS_BUFFERED", "TESS0", "TES_DIAGNOSTIC_LOG_FILE"};
        options.environment = {{"RELAX19_RECORD", path}};
        options.input = InputFrom::devNull;
        options.arguments = sweepsOfRecordChecks();
        children.push_back(startChild(SHORT_RUN_PROGRAM, options));
    }
    for (Child& child : children) {
        const ChildResult result = finishChild(child, underEmulation() ? 300 : 60);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.error, "");
    }
    const std::string content = readFile(path);
    EXPECT_EQ(parseRecordLines(content).size(), static_cast<std::size_t>(runs)) << content;
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), runs);
    std::remove(path.c_str());
}

}  // namespace

namespace {

// Quiet: the measured run had a processor to itself (its processor time
// at least 98 % of its wall time), was switched away no more than once a
// second, and everything else used no more than a tenth of a processor
// meanwhile. The measured run's clocks scripted: 3 s of processor time.
TEST(RunRecord, QuietOnlyWhenTheRunHadTheMachineToItself) {
    struct Row {
        std::vector<std::string> arguments;
        bool quiet;
        double wall;
        long long switches;
        double others;
    };
    const Row rows[] = {
        {{}, true, 3.0, 0, 0.0},
        {{"wall=3.06"}, true, 3.06, 0, 0.0},
        {{"wall=3.07"}, false, 3.07, 0, 0.0},
        {{"wall=6"}, false, 6.0, 0, 0.0},
        {{"switches=3"}, true, 3.0, 3, 0.0},
        {{"switches=4"}, false, 3.0, 4, 0.0},
        {{"others=0.29"}, true, 3.0, 0, 0.29},
        {{"others=0.31"}, false, 3.0, 0, 0.31},
        {{"wall=6", "switches=500", "others=40"}, false, 6.0, 500, 40.0},
    };
    const std::string path = temporaryPath("quiet-record");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.empty() ? "undisturbed" : row.arguments[0]);
        std::remove(path.c_str());
        std::vector<std::string> arguments = sweepsOfRecordChecks();
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const ShortRun run = shortRun({{"RELAX19_RECORD", path}}, "", arguments);
        expectCompleteRun(run);
        const auto records = parseRecordLines(readFile(path));
        ASSERT_EQ(records.size(), 1u);
        expectRecordMatchesReport(records[0], run.lines, windowsPrograms());
        const auto& conditions = records[0]["conditions"];
        EXPECT_EQ(conditions["quiet"], row.quiet) << conditions;
        EXPECT_FLOAT_EQ(records[0]["measured"]["wall_seconds"].get<float>(), static_cast<float>(row.wall));
        EXPECT_EQ(records[0]["measured"]["seconds"], 3);
        EXPECT_EQ(conditions["involuntary_switches"], row.switches);
        EXPECT_NEAR(conditions["others_processor_seconds"].get<double>(), row.others, 1e-6);
        // The rehearsal's wall clock beside its processor time: 9 s of each.
        EXPECT_EQ(records[0]["rehearsal"]["wall_seconds"], records[0]["rehearsal"]["seconds"]);
    }
    std::remove(path.c_str());
}

}  // namespace
