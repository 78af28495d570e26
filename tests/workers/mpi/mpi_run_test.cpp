// relax19 over MPI, the real program as mpirun starts it: its ranks on
// this machine, and on test hosts made on it (as root), with the clock of
// the short run scripted so that the measured run has the sweep count a
// row asks for. Every split gives one worker's residual and fields, which
// the record's verdict holds against the reference tables.
#include "tests/support/child_process.h"
#include "tests/support/record_check.h"
#include "tests/support/report_texts.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace testing_support;

struct Split {
    int ranks;
    int threads;  // RELAX19_WORKERS of each rank; 1: unset
    int hosts;    // 0: this machine; else test hosts of ranks / hosts ranks each
    std::string label() const {
        return std::to_string(ranks) + " ranks x " + std::to_string(threads) + " threads" +
               (hosts ? " on " + std::to_string(hosts) + " hosts" : "");
    }
};

void PrintTo(const Split& split, std::ostream* out) { *out << split.label(); }

bool asRoot() { return geteuid() == 0; }

// The run as mpirun starts it: the words before the program's own
// arguments, and the environment every rank gets.
ChildOptions mpiOptions(const Split& split, const std::vector<std::string>& arguments,
                        const std::vector<std::pair<std::string, std::string>>& environment) {
    ChildOptions options;
    if (split.hosts)
        options.arguments = {std::to_string(split.hosts), std::to_string(split.ranks / split.hosts), "--", MPIEXEC};
    // More ranks than processors, none bound: CI's machine may have two.
    options.arguments.insert(options.arguments.end(),
                             {"--oversubscribe", "--bind-to", "none", "-np", std::to_string(split.ranks)});
    options.environment = environment;
    options.environment.push_back({"OMPI_ALLOW_RUN_AS_ROOT", "1"});
    options.environment.push_back({"OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1"});
    // Open MPI's messages by shared memory or TCP, without looking for
    // network hardware first: a third of the time a job takes to start.
    options.environment.push_back({"OMPI_MCA_pml", "ob1"});
    options.environment.push_back({"OMPI_MCA_mtl", "^ofi,psm,psm2"});
    options.environment.push_back({"OMPI_MCA_osc", "^ucx"});
    if (!split.hosts) options.environment.push_back({"OMPI_MCA_btl", "self,vader"});
    if (split.threads > 1) options.environment.push_back({"RELAX19_WORKERS", std::to_string(split.threads)});
    for (const auto& [name, value] : options.environment)
        if (name.rfind("OMPI_", 0) != 0) options.arguments.insert(options.arguments.end(), {"-x", name});
    options.arguments.push_back(SHORT_RUN_MPI_PROGRAM);
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.unset = {"TES_PRINT", "TESS_BUFFERED", "TESS0", "TES_DIAGNOSTIC_LOG_FILE", "RELAX19_WORKERS",
                     "RELAX19_RECORD"};
    options.input = InputFrom::devNull;
    return options;
}

std::string launcherOf(const Split& split) { return split.hosts ? MPI_HOSTS : MPIEXEC; }

// A rehearsal reading that calibrates the measured run to `sweeps`: the
// rehearsal is 3 sweeps a worker, and the count is truncated, so the
// reading is that of `sweeps` and a half.
std::string rehearsalFor(int sweeps, int workers) {
    const double seconds = 60.0 * 3 * workers / (sweeps + 0.5);
    return "rehearsal=" + std::to_string(static_cast<long long>(seconds * 1e6));
}

struct JobRun {
    ChildResult result;
    std::vector<std::string> lines;
    nlohmann::json record;
};

JobRun runSplit(const Split& split, const std::vector<std::string>& arguments) {
    const std::string path = temporaryPath("mpi_record");
    JobRun run {runChild(launcherOf(split), mpiOptions(split, arguments, {{"RELAX19_RECORD", path}}), 300), {}, {}};
    run.lines = splitCrLf(run.result.output);
    const auto records = parseRecordLines(readFile(path));
    std::remove(path.c_str());
    if (records.size() == 1) run.record = records[0];
    return run;
}

const Split splits[] = {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {2, 2, 0}, {4, 1, 2}};

bool splitRuns(const Split& split) {
    if (!rowSelected(split.label())) return false;
    if (split.hosts && !asRoot()) {
        skipRow(split.label(), "the test hosts are network namespaces, which only root can make");
        return false;
    }
    return true;
}

// A split a test of its own, so that they run side by side.
class MpiSplit : public ::testing::TestWithParam<Split> {};

// Measured runs of 1 to 11 sweeps: the residual and the fields' digest
// are the reference's for the run's count, and rank 0 alone writes the
// report (its 13 lines and the prompt, once).
TEST_P(MpiSplit, GivesOneWorkersResidualAndFields) {
    const Split& split = GetParam();
    if (!splitRuns(split)) return;
    for (int sweeps = 1; sweeps <= 11; ++sweeps) {
        SCOPED_TRACE(split.label() + ", " + std::to_string(sweeps) + " sweeps");
        const JobRun run = runSplit(split, {rehearsalFor(sweeps, split.ranks * split.threads)});
        ASSERT_TRUE(run.result.exited) << run.result.error;
        ASSERT_EQ(run.result.status, 0) << run.result.error;
        ASSERT_EQ(run.lines.size(), 14u) << run.result.output;
        EXPECT_EQ(run.lines[13], pausePrompt);
        ASSERT_TRUE(run.record.is_object()) << run.result.error;
        EXPECT_EQ(run.record["measured"]["sweeps"], sweeps);
        EXPECT_EQ(run.record["verdict"]["result"], "valid") << run.record.dump();
        EXPECT_EQ(run.record["verdict"]["measured_reference_bits"], run.record["measured"]["gosa_bits"]);
        EXPECT_EQ(run.record["verdict"]["measured_reference_digest"], run.record["measured"]["solution_digest"]);
    }
}

// The short run whole, 20 sweeps a worker measured: nothing but rank 0's
// report reaches the output, and its record says what the report says.
TEST_P(MpiSplit, ShortRunReportsOnce) {
    const Split& split = GetParam();
    if (!splitRuns(split)) return;
    const JobRun run = runSplit(split, {});
    ASSERT_TRUE(run.result.exited) << run.result.error;
    EXPECT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.result.error, "");
    ASSERT_EQ(run.lines.size(), 14u) << run.result.output;
    EXPECT_EQ(run.lines[13], pausePrompt);
    ASSERT_TRUE(run.record.is_object());
    const int workers = split.ranks * split.threads;
    EXPECT_TRUE(std::regex_match(run.lines[9], std::regex("  Loop executed for +" + std::to_string(20 * workers) +
                                                          "  times")))
        << run.lines[9];
    EXPECT_EQ(run.record["rehearsal"]["sweeps"], 3 * workers);
    EXPECT_EQ(run.record["measured"]["sweeps"], 20 * workers);
    EXPECT_EQ(run.record["verdict"]["result"], "valid") << run.record.dump();
    // The split, and each rank's host: this machine's, or a test host's
    // for each slot of it.
    const nlohmann::json& team = run.record["team"];
    EXPECT_EQ(team["workers"], workers);
    EXPECT_EQ(team["ranks"], split.ranks);
    EXPECT_EQ(team["threads_per_rank"], split.threads);
    if (split.ranks == 1) {
        EXPECT_FALSE(team.contains("hosts"));
        return;
    }
    std::vector<std::string> hosts;
    std::istringstream list(team["hosts"].get<std::string>());
    for (std::string host; std::getline(list, host, ',');) hosts.push_back(host);
    ASSERT_EQ(hosts.size(), static_cast<std::size_t>(split.ranks)) << team.dump();
    char own[256] = {};
    gethostname(own, sizeof own - 1);
    const int slots = split.hosts ? split.ranks / split.hosts : split.ranks;
    for (int rank = 0; rank < split.ranks; ++rank) {
        EXPECT_EQ(hosts[rank] == own, split.hosts == 0) << hosts[rank];
        EXPECT_EQ(hosts[rank] == hosts[0], rank < slots) << team.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(Splits, MpiSplit, ::testing::ValuesIn(splits), [](const auto& info) {
    const Split& split = info.param;
    return std::to_string(split.ranks) + "ranks" + std::to_string(split.threads) + "threads" +
           (split.hosts ? "On" + std::to_string(split.hosts) + "hosts" : "");
});

// A measured run of 2 sweeps.
std::string twoSweeps(const Split& split) { return rehearsalFor(2, split.ranks * split.threads); }

// The ranks of this test's jobs, by a mark in their command lines: their
// processor seconds so far, -1 for one that has ended (a zombie).
std::vector<double> ranksMarked(const std::string& mark) {
    std::vector<double> seconds;
    DIR* entries = opendir("/proc");
    while (const dirent* entry = readdir(entries)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        const std::string line = readFile(folder + "/cmdline");
        if (line.find(SHORT_RUN_MPI_PROGRAM) != 0 || line.find(mark) == std::string::npos) continue;
        const std::string statText = readFile(folder + "/stat");
        const std::string stat = statText.substr(0, statText.find('\n'));
        const auto nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) continue;
        std::istringstream fields(stat.substr(nameEnd + 2));
        std::string state;
        fields >> state;
        std::string field;
        unsigned long long user = 0, system = 0;
        for (int number = 4; number <= 15 && fields >> field; ++number) {
            if (number == 14) user = std::stoull(field);
            if (number == 15) system = std::stoull(field);
        }
        seconds.push_back(state == "Z" ? -1.0 : static_cast<double>(user + system) / sysconf(_SC_CLK_TCK));
    }
    closedir(entries);
    return seconds;
}

int ranksLeft(const std::string& mark) {
    int left = 0;
    for (const double seconds : ranksMarked(mark)) left += seconds >= 0.0;
    return left;
}

// Waits until no rank of the mark is left, for at most `seconds`: mpirun
// may be gone a moment before the ranks it ended. False if one is left.
bool ranksEnd(const std::string& mark, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (ranksLeft(mark) > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string markOf(const char* test, int row) {
    return std::string("mark=") + test + "-" + std::to_string(getpid()) + "-" + std::to_string(row);
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// While rank 0 waits at its pause, no rank holds a processor: they wait
// asleep, and Enter there ends them all.
TEST(MpiRanks, NoRankSpinsWhileRankZeroPauses) {
    const std::vector<Split> rows = {{3, 1, 0}, {2, 2, 0}, {4, 1, 2}};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const Split& split = rows[row];
        if (!splitRuns(split)) continue;
        SCOPED_TRACE(split.label());
        const std::string mark = markOf("pause", static_cast<int>(row));
        ChildOptions options = mpiOptions(split, {twoSweeps(split), mark}, {});
        options.input = InputFrom::text;
        options.keepInputOpen = true;
        Child child = startChild(launcherOf(split), options);
        std::string output;
        ASSERT_TRUE(waitForOutput(child, output, pausePrompt, 120)) << output;
        std::vector<double> before = ranksMarked(mark);
        ASSERT_EQ(before.size(), static_cast<std::size_t>(split.ranks));
        // A window of a second: a rank that polled would use most of it,
        // however loaded the machine.
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::vector<double> after = ranksMarked(mark);
        const double window = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t rank = 0; rank < after.size(); ++rank)
            EXPECT_LT(after[rank] - before[rank], 0.2 * window) << "a rank used " << after[rank] - before[rank] << " s";
        writeInput(child, "\n");
        const ChildResult result = finishChild(child, 60);
        EXPECT_TRUE(result.exited) << result.error;
        EXPECT_EQ(result.status, 0) << result.error;
        EXPECT_TRUE(ranksEnd(mark, 10)) << ranksLeft(mark) << " left";
    }
}

// Control-C at mpirun: it ends every rank of the job, at the pause as in
// the run (mpirun's own way, with its own status: the ranks do not have
// the terminal), and none is left.
TEST(MpiRanks, InterruptOfMpirunEndsEveryRank) {
    const std::vector<Split> rows = {{3, 1, 0}, {2, 2, 0}};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (const bool atPause : {true, false}) {
            const Split& split = rows[row];
            if (!splitRuns(split)) continue;
            SCOPED_TRACE(split.label() + (atPause ? ", at the pause" : ", in the run"));
            const std::string mark = markOf("interrupt", static_cast<int>(row * 2 + atPause));
            // In the run: a measured run of some minutes, interrupted once
            // its sweeps have begun.
            ChildOptions options = mpiOptions(split, {atPause ? twoSweeps(split) : rehearsalFor(100000, 1), mark}, {});
            options.input = InputFrom::text;
            options.keepInputOpen = true;
            Child child = startChild(launcherOf(split), options);
            std::string output;
            ASSERT_TRUE(waitForOutput(child, output, atPause ? pausePrompt : "Wait for a while.\r\n", 120)) << output;
            EXPECT_EQ(ranksLeft(mark), split.ranks);
            kill(child.pid, SIGINT);
            const ChildResult result = finishChild(child, 60);
            EXPECT_FALSE(result.timedOut);
            EXPECT_TRUE(ranksEnd(mark, 10)) << ranksLeft(mark) << " left";
        }
    }
}

// A fault in one rank: that rank's diagnostic and status, the status
// mpirun ends with, and the whole job ended within seconds, no rank left.
TEST(MpiRanks, FaultInOneRankEndsTheJobWithItsReport) {
    struct Row {
        Split split;
        int rank;
    };
    const std::vector<Row> rows = {{{4, 1, 0}, 2}, {{4, 1, 0}, 0}, {{2, 2, 0}, 1}, {{4, 1, 2}, 3}};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const Split& split = rows[row].split;
        if (!splitRuns(split)) continue;
        SCOPED_TRACE(split.label() + ", rank " + std::to_string(rows[row].rank));
        const std::string mark = markOf("fault", static_cast<int>(row));
        const auto start = std::chrono::steady_clock::now();
        const ChildResult result = runChild(
            launcherOf(split), mpiOptions(split, {"fault=" + std::to_string(rows[row].rank), mark}, {}), 120);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(result.exited) << result.error;
        EXPECT_EQ(result.status, 157) << result.error;
        EXPECT_EQ(occurrences(result.error, "vexlog: severe (157): Program Exception - access violation\r\n"), 1)
            << result.error;
        EXPECT_NE(result.error.find("nullWrite"), std::string::npos) << result.error;
        EXPECT_LT(seconds, 30.0);
        EXPECT_TRUE(ranksEnd(mark, 10)) << ranksLeft(mark) << " left";
    }
}

// Settings no rank can have: rank 0 refuses them once, for all, every
// rank ends with the refusal's status, and nothing is swept.
TEST(MpiRanks, RefusalIsSaidOnceAndEndsEveryRank) {
    struct Row {
        const char* label;
        Split split;
        const char* workers;
        std::string said;
    };
    const std::vector<Row> rows = {
        {"more ranks than planes", {127, 1, 0}, nullptr,
         "workers refused: ranks=127; a job of 1 to 126 ranks (the grid's interior planes, one a rank at least)"},
        {"workers of 0", {3, 1, 0}, "0", "workers refused: RELAX19_WORKERS=0; a whole number from 1 to "},
        {"workers of abc", {2, 1, 0}, "abc", "workers refused: RELAX19_WORKERS=abc; a whole number from 1 to "},
    };
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (!rowSelected(rows[row].label)) continue;
        SCOPED_TRACE(rows[row].label);
        const std::string mark = markOf("refusal", static_cast<int>(row));
        std::vector<std::pair<std::string, std::string>> environment;
        if (rows[row].workers) environment.push_back({"RELAX19_WORKERS", rows[row].workers});
        const ChildResult result =
            runChild(launcherOf(rows[row].split), mpiOptions(rows[row].split, {mark}, environment), 240);
        ASSERT_TRUE(result.exited) << result.error;
        EXPECT_EQ(result.status, 205) << result.error;
        EXPECT_EQ(occurrences(result.error, "vexlog: severe (205): " + rows[row].said), 1) << result.error;
        EXPECT_EQ(occurrences(result.error, "vexlog:"), 1) << result.error;
        EXPECT_EQ(result.output, "");
        EXPECT_TRUE(ranksEnd(mark, 10)) << ranksLeft(mark) << " left";
    }
}

}  // namespace
