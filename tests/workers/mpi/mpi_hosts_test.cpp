// The test hosts themselves (tests/support/mpi_hosts): hosts of their own
// names whose ranks talk over the bridge, removed with everything left on
// them however the run ends.
#include "tests/support/child_process.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace testing_support;

bool asRoot() { return geteuid() == 0; }

// The namespaces and folders of the run that named its hosts r19-<run>-<n>.
int leftOfRun(const std::string& run) {
    int left = 0;
    for (const char* folder : {"/run/netns", "/run"}) {
        DIR* entries = opendir(folder);
        if (!entries) continue;
        while (const dirent* entry = readdir(entries)) {
            const std::string name = entry->d_name;
            if (name.find("r19-" + run + "-") == 0 || name == "relax19-hosts." + run) ++left;
        }
        closedir(entries);
    }
    return left;
}

// Processes whose command line holds `mark`.
int processesWith(const std::string& mark) {
    int found = 0;
    DIR* entries = opendir("/proc");
    while (const dirent* entry = readdir(entries)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        std::ifstream file(std::string("/proc/") + entry->d_name + "/cmdline");
        std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (line.find(mark) != std::string::npos) ++found;
    }
    closedir(entries);
    return found;
}

std::string runOf(const std::string& host) {
    const std::smatch match = [&] {
        std::smatch found;
        std::regex_search(host, found, std::regex("^r19-([A-Za-z0-9]+)-[0-9]+$"));
        return found;
    }();
    return match.empty() ? "" : match[1].str();
}

TEST(MpiHosts, RanksOnTwoHostsOfTheirOwnNamesExchangeMessages) {
    if (!asRoot()) GTEST_SKIP() << "the test hosts are network namespaces, which only root can make";
    ChildOptions options;
    options.arguments = {"2", "2", "--", MPIEXEC, "-np", "4", MPI_HELLO};
    const ChildResult result = runChild(MPI_HOSTS, options, 120);
    ASSERT_TRUE(result.exited) << result.error;
    ASSERT_EQ(result.status, 0) << result.error;
    // "rank R of 4 on HOST, rank R-1 on HOST": ranks 0 and 1 on the first
    // host, 2 and 3 on the second, each told its neighbour's host.
    std::string hosts[4];
    std::string told[4];
    const std::regex line("rank ([0-3]) of 4 on (\\S+), rank ([0-3]) on (\\S+)");
    int lines = 0;
    for (std::sregex_iterator at(result.output.begin(), result.output.end(), line), end; at != end; ++at, ++lines) {
        const int rank = std::stoi((*at)[1]);
        hosts[rank] = (*at)[2];
        told[rank] = (*at)[4];
        EXPECT_EQ(std::stoi((*at)[3]), (rank + 3) % 4);
    }
    ASSERT_EQ(lines, 4) << result.output;
    char own[256] = {};
    gethostname(own, sizeof own - 1);
    EXPECT_EQ(hosts[0], hosts[1]);
    EXPECT_EQ(hosts[2], hosts[3]);
    EXPECT_NE(hosts[0], hosts[2]);
    EXPECT_NE(hosts[0], own);
    EXPECT_NE(hosts[2], own);
    for (int rank = 0; rank < 4; ++rank) EXPECT_EQ(told[rank], hosts[(rank + 3) % 4]) << rank;
    const std::string run = runOf(hosts[0]);
    ASSERT_NE(run, "") << hosts[0];
    EXPECT_EQ(runOf(hosts[2]), run);
    EXPECT_EQ(leftOfRun(run), 0);
}

// Ended by a signal, a run ends what it started on its hosts and removes
// them; one killed outright, its trap never run, is removed by the next.
TEST(MpiHosts, HostsAndTheirProcessesGoWithTheRun) {
    if (!asRoot()) GTEST_SKIP() << "the test hosts are network namespaces, which only root can make";
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        const std::string mark = "600." + std::to_string(getpid()) + std::to_string(signal);
        ChildOptions options;
        options.arguments = {"2",  "--", MPIEXEC, "-np", "2", "sh",
                             "-c", "echo \"started on $(hostname)\"; exec sleep " + mark};
        Child child = startChild(MPI_HOSTS, options);
        std::string output;
        ASSERT_TRUE(waitForOutput(child, output, "-2\n", 60)) << output;
        ASSERT_TRUE(waitForOutput(child, output, "-1\n", 60)) << output;
        const std::string run = runOf(output.substr(output.find("r19-"), output.find('\n') - output.find("r19-")));
        ASSERT_NE(run, "") << output;
        kill(child.pid, signal);
        const ChildResult result = finishChild(child, 60);
        if (signal == SIGTERM) {
            EXPECT_TRUE(result.exited);
            EXPECT_EQ(result.status, 143) << result.error;
        } else {
            ChildOptions next;
            next.arguments = {"1", "--", "true"};
            EXPECT_EQ(runChild(MPI_HOSTS, next, 60).status, 0);
        }
        EXPECT_EQ(leftOfRun(run), 0);
        // A process killed with its host is gone once the system has
        // reaped it: a moment after, on a loaded machine, 10 s at most.
        const std::string marked = std::string("sleep") + '\0' + mark;
        for (int tries = 0; tries < 100 && processesWith(marked) != 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(processesWith(marked), 0);
    }
}

}  // namespace
