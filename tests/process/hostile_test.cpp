// Bad input and hostile surroundings, one row each: the benchmark must end
// with a clear diagnostic and the right status, lose nothing it wrote, and
// never hang.
#include "tests/support/child_process.h"
#include "tests/support/report_texts.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace testing_support;

const std::string& prompt = pausePrompt;
const std::string controlC = "vexlog: error (200): program aborting due to control-C event\r\n";

struct Row {
    const char* label;
    const char* program;
    std::function<void(ChildOptions&)> setUp;
    // Runs while the child lives; the default waits for the child to end.
    std::function<void(Child&, std::string& output)> during;
    int status;               // expected exit status
    std::string errorStart;   // standard error begins with this
    std::function<void(const std::string& output)> checkOutput;
    const char* notUnderWine = nullptr;  // why the row cannot be reached under Wine; null: it can
};

// Reasons a row cannot be reached when the programs are Windows programs
// under Wine.
constexpr const char* wineOpensStandardHandles =
    "Wine hands a program started without a standard handle an invalid one in its place";
constexpr const char* wineHangUp = "Wine kills the program at a hang-up without a window-CLOSE";

// Waits for the announcement of the measured run, then interrupts.
void interruptAfterNineLines(Child& child, std::string& output) {
    ASSERT_TRUE(waitForOutput(child, output, "Wait for a while.\r\n", 60));
    kill(child.pid, SIGINT);
}

// A copy of the benchmark that any user may run, whatever the permissions
// of the build tree.
std::string programForEveryone() {
    const std::string folder = temporaryPath("bin");
    mkdir(folder.c_str(), 0755);
    const std::string copy = folder + "/relax19";
    writeFile(copy, readFile(RELAX19_BINARY));
    chmod(copy.c_str(), 0755);
    return copy;
}

std::string scratchDirectory(const char* stem, mode_t mode) {
    const std::string path = temporaryPath(stem);
    mkdir(path.c_str(), 0755);
    chmod(path.c_str(), mode);
    return path;
}

TEST(HostileSurroundings, EveryRowEndsCleanly) {
    const std::string readOnlyDirectory = scratchDirectory("readonly", 0555);
    const std::string directory = scratchDirectory("dir", 0755);
    const std::string limitedFile = temporaryPath("limited");
    const std::string missing = "/nonexistent-relax19/dir/report.txt";
    const std::string everyonesCopy = programForEveryone();
    const std::string conout = "vexlog: severe (38): error during write, unit -1, file CONOUT$\r\n";
    const std::string reportFile = temporaryPath("report");
    const std::string nulDirectory = scratchDirectory("nul", 0755);
    const std::string logFifo = temporaryPath("fifo");
    mkfifo(logFifo.c_str(), 0600);
    const std::string accessViolation = "vexlog: severe (157): Program Exception - access violation\r\n";

    const Row rows[] = {
        // Standard output on /dev/full: ReportOutput.StandardOutputOnDevFullFailsWithStatus38.
        // Windows says of a closed pipe what it knows at the moment of the write.
        {"stdout a closed pipe", RELAX19_BINARY, [](ChildOptions& o) { o.closeOutputReadEnd = true; }, nullptr, 38,
         windowsPrograms() ? std::string("vexlog: ") : "vexlog: Broken pipe\r\n" + conout, nullptr},
        {"stdout closed, no terminal", RELAX19_BINARY, [](ChildOptions& o) { o.output = OutputTo::closed; }, nullptr,
         30, "vexlog: severe (30): open failure, unit -1, file CONOUT$\r\n", nullptr, wineOpensStandardHandles},
        {"stdout closed, a terminal: the report goes there", RELAX19_BINARY,
         [](ChildOptions& o) {
             o.output = OutputTo::closedWithTerminal;
             o.input = InputFrom::devNull;
         },
         interruptAfterNineLines, 0, controlC, [](const std::string& out) { EXPECT_EQ(out.rfind(linesBeforeRehearsal, 0), 0u); }, wineOpensStandardHandles},
        // A full disk: the write refused with the system's error for it
        // (ENOSPC; ERROR_DISK_FULL, 112, on Windows).
        {"TES_PRINT on /dev/full", RELAX19_BINARY, [](ChildOptions& o) { o.environment = {{"TES_PRINT", "/dev/full"}}; },
         nullptr, 38,
         windowsPrograms()
             ? "vexlog: Disk full.\r\nvexlog: severe (38): error during write, unit -1, file Z:\\dev\\full\r\n"
             : "vexlog: No space left on device\r\nvexlog: severe (38): error during write, unit -1, file /dev/full\r\n",
         nullptr},
        // Windows refuses to open a directory for writing as access denied.
        {"TES_PRINT a directory", RELAX19_BINARY, [&](ChildOptions& o) { o.environment = {{"TES_PRINT", directory}}; },
         nullptr, windowsPrograms() ? 9 : 30,
         (windowsPrograms() ? "vexlog: severe (9): permission to access file denied, unit -1, file "
                            : "vexlog: severe (30): open failure, unit -1, file ") +
             directory + "\r\n",
         nullptr},
        {"TES_PRINT in a missing directory", RELAX19_BINARY,
         [&](ChildOptions& o) { o.environment = {{"TES_PRINT", missing}}; }, nullptr, 29,
         "vexlog: severe (29): file not found, unit -1, file " + missing + "\r\n", nullptr},
        {"TES_PRINT longer than a path may be", RELAX19_BINARY,
         [](ChildOptions& o) { o.environment = {{"TES_PRINT", "/tmp/" + std::string(5000, 'n')}}; }, nullptr, 30,
         "vexlog: severe (30): open failure, unit -1, file /tmp/nnnn", nullptr},
        {"TES_PRINT in a directory without write permission, as an unprivileged user", everyonesCopy.c_str(),
         [&](ChildOptions& o) {
             o.environment = {{"TES_PRINT", readOnlyDirectory + "/report.txt"}};
             o.runAsUser = 65534;
         },
         nullptr, 9,
         "vexlog: severe (9): permission to access file denied, unit -1, file " + readOnlyDirectory + "/report.txt\r\n",
         nullptr, "Wine runs a program only for the user its prefix belongs to"},
        {"diagnostic log and TESS0 that cannot be opened", RELAX19_BINARY,
         [&](ChildOptions& o) {
             o.environment = {{"TES_PRINT", missing},
                              {"TES_DIAGNOSTIC_LOG_FILE", "/nonexistent-relax19/log"},
                              {"TESS0", "/nonexistent-relax19/stderr"}};
         },
         nullptr, 29, "vexlog: severe (29): file not found", nullptr},
        {"report file reaches the file-size limit", RELAX19_BINARY,
         [&](ChildOptions& o) {
             o.environment = {{"TES_PRINT", limitedFile}};
             o.fileSizeLimit = 150;
         },
         nullptr, 38, "vexlog: File too large\r\nvexlog: severe (38): error during write, unit -1, file " + limitedFile,
         [&](const std::string&) {
             // The lines that fitted stay, whole.
             EXPECT_EQ(readFile(limitedFile),
                       reportLineOne + "\r\n"
                       "  imax=         256  jmax=         128  kmax=         128\r\n");
         },
         "a file-size limit is a POSIX resource limit: its signal, which Wine leaves at its default, ends Wine"},
        {"SIGHUP ignored at start (nohup) stays ignored", RELAX19_BINARY,
         [](ChildOptions& o) {
             o.ignoredSignals = {SIGHUP};
             o.input = InputFrom::devNull;
         },
         [](Child& child, std::string& output) {
             ASSERT_TRUE(waitForOutput(child, output, "Wait for a while.\r\n", 60));
             kill(child.pid, SIGHUP);
             usleep(500000);
             EXPECT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "the run survives the closed terminal";
             kill(child.pid, SIGINT);
         },
         0, controlC, nullptr, wineHangUp},
        {"stopped and continued while writing to a slow reader", RELAX19_BINARY,
         [](ChildOptions& o) {
             o.input = InputFrom::devNull;
             o.pipeSize = 4096;
         },
         [](Child& child, std::string& output) {
             for (int round = 0; round < 40 && output.find("Wait for a while.\r\n") == std::string::npos; ++round) {
                 kill(child.pid, SIGSTOP);
                 usleep(2000);
                 kill(child.pid, SIGCONT);
                 waitForOutput(child, output, "\n", 0.02);
             }
             interruptAfterNineLines(child, output);
         },
         0, controlC, [](const std::string& out) { EXPECT_EQ(out.rfind(linesBeforeRehearsal, 0), 0u) << out; }},
        // Closed standard descriptors are not taken by the files the program opens.
        {"stdout closed, TES_PRINT a file: the prompt stays out of it", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             o.output = OutputTo::closed;
             o.environment = {{"TES_PRINT", reportFile}};
         },
         nullptr, 0, "", [&](const std::string&) { EXPECT_EQ(readFile(reportFile), " first line\r\n"); },
         wineOpensStandardHandles},
        {"stderr closed, TES_PRINT a file: the diagnostic stays out of it", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             o.arguments = {"lines-then-fault"};
             o.closeError = true;
             o.environment = {{"TES_PRINT", reportFile}};
         },
         nullptr, 157, "", [&](const std::string&) { EXPECT_EQ(readFile(reportFile), " before the fault\r\n"); },
         wineOpensStandardHandles},
        {"stdout closed, TES_PRINT=con, a terminal: the report goes there", FAULT_PROGRAM,
         [](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             o.output = OutputTo::closedWithTerminal;
             o.environment = {{"TES_PRINT", "con"}};
         },
         nullptr, 0, "", [](const std::string& out) { EXPECT_EQ(out, " first line\r\n"); }, wineOpensStandardHandles},
        {"TES_PRINT empty: as if not set", FAULT_PROGRAM,
         [](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             o.environment = {{"TES_PRINT", ""}};
         },
         nullptr, 0, "", [](const std::string& out) { EXPECT_EQ(out, " first line\r\n" + prompt); }},
        {"TES_PRINT blank: as if not set", FAULT_PROGRAM,
         [](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             o.environment = {{"TES_PRINT", " \t "}};
         },
         nullptr, 0, "", [](const std::string& out) { EXPECT_EQ(out, " first line\r\n" + prompt); }},
        {"TES_PRINT=NUL: the null device, no file of that name", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             o.workingDirectory = nulDirectory;
             o.environment = {{"TES_PRINT", "nul"}};
         },
         nullptr, 0, "",
         [&](const std::string& out) {
             EXPECT_EQ(out, prompt);
             EXPECT_NE(access((nulDirectory + "/nul").c_str(), F_OK), 0);
         }},
        {"a second fault signal during the report of the first", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             o.arguments = {"null-write"};
             o.environment = {{"TES_DIAGNOSTIC_LOG_FILE", logFifo}};
         },
         [&](Child& child, std::string&) {
             // The report waits in the open of its log until a reader comes.
             for (int round = 0; round < 1000 && readFile("/proc/" + std::to_string(child.pid) + "/wchan") != "fifo_open";
                  ++round)
                 usleep(10000);
             kill(child.pid, SIGBUS);
             usleep(100000);
             const int fd = open(logFifo.c_str(), O_RDONLY);
             char buffer[4096];
             while (read(fd, buffer, sizeof buffer) > 0) {
             }
             close(fd);
         },
         157, accessViolation, nullptr, "a fault signal sent by another process is POSIX's"},
    };
    for (const Row& row : rows) {
        if (windowsPrograms() && row.notUnderWine) {
            skipRow(row.label, row.notUnderWine);
            continue;
        }
        ChildOptions options;
        row.setUp(options);
        Child child = startChild(row.program, options);
        std::string output;
        if (row.during) row.during(child, output);
        ChildResult result = finishChild(child, 60);
        result.output = output + result.output;
        SCOPED_TRACE(row.label);
        EXPECT_FALSE(result.timedOut);
        EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
        EXPECT_EQ(result.status, row.status) << result.error.substr(0, 400);
        EXPECT_EQ(result.error.rfind(row.errorStart, 0), 0u) << result.error.substr(0, 400);
        if (row.checkOutput) row.checkOutput(result.output);
        std::remove(reportFile.c_str());
    }
    std::remove(logFifo.c_str());
    rmdir(nulDirectory.c_str());
    std::remove(everyonesCopy.c_str());
    rmdir(everyonesCopy.substr(0, everyonesCopy.rfind('/')).c_str());
    rmdir(readOnlyDirectory.c_str());
    rmdir(directory.c_str());
    std::remove(limitedFile.c_str());
}

}  // namespace
