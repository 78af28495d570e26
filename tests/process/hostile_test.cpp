// Bad input and hostile surroundings, one row each: the benchmark must end
// with a clear diagnostic and the right status, lose nothing it wrote, and
// never hang.
#include "tests/support/child_process.h"
#include "tests/support/measured_run_point.h"
#include "tests/support/record_check.h"
#include "tests/support/report_texts.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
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
    std::function<void(const std::string& error)> checkError = nullptr;
    const char* notUnderEmulator = nullptr;  // why the row cannot be reached under this emulator
};

bool rowSelected(const Row& row) { return testing_support::rowSelected(row.label); }

void runRows(const std::vector<Row>& rows, const std::function<void()>& afterEach = nullptr) {
    for (const Row& row : rows) {
        if (!rowSelected(row)) continue;
        if (windowsPrograms() && row.notUnderWine) {
            skipRow(row.label, row.notUnderWine);
            continue;
        }
        if (underEmulation() && row.notUnderEmulator) {
            skipRow(row.label, row.notUnderEmulator);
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
        if (row.checkError) row.checkError(result.error);
        if (afterEach) afterEach();
    }
}

std::string eventLine(const char* name) {
    return std::string("vexlog: error (200): program aborting due to ") + name + " event\r\n";
}

// Reasons a row cannot be reached when the programs are Windows programs
// under Wine.
constexpr const char* wineOpensStandardHandles =
    "Wine hands a program started without a standard handle an invalid one in its place";
constexpr const char* wineHangUp = "Wine kills the program at a hang-up without a window-CLOSE";
constexpr const char* processorTimeLimitUnderWine =
    "a processor-time limit is a POSIX resource limit: its signal, which Wine leaves at its default, ends Wine";

// Why a row cannot be reached under the emulator of this build's processor.
#if defined(__riscv)
constexpr const char* emulatorIgnoresHandlerMask =
    "qemu-riscv64 does not block the signals of a handler's mask while the handler runs";
#else
constexpr const char* emulatorIgnoresHandlerMask = nullptr;
#endif

// Waits for the announcement of the measured run, then interrupts.
void interruptAfterNineLines(Child& child, std::string& output) {
    ASSERT_TRUE(waitForOutput(child, output, "Wait for a while.\r\n", secondsToTheMeasuredRun()));
    kill(child.pid, SIGINT);
}

// Closes the terminal once the first line is out.
void hangUpAfterFirstLine(Child& child, std::string& output) {
    ASSERT_TRUE(waitForOutput(child, output, " first line\r\n", 60));
    close(child.inputFd);
    child.inputFd = -1;
}

std::string eventLine(const char* name);

// Reads a descriptor the test holds until the child has ended (it stays
// for finishChild to collect) or `seconds` pass.
void drainUntilGone(const Child& child, int fd, double seconds) {
    char buffer[4096];
    for (int round = 0; round < seconds * 100; ++round) {
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        if (childEnded(child)) return;
        usleep(10000);
    }
}

// Well into the measured run, in any build: the rehearsal is over and the
// announcement of the measured run made (held, in block mode).
double secondsIntoTheRun() { return cpuSecondsIntoTheMeasuredRun(RELAX19_BINARY); }

// Whether the child ends within `seconds` while nobody reads its output:
// what it would write once a reader came must not end it.
bool endsUnread(const Child& child, double seconds) {
    for (int round = 0; round < seconds * 100; ++round) {
        if (childEnded(child)) return true;
        usleep(10000);
    }
    return false;
}

// Block mode, standard output full: the first event starts the finish,
// whose write of the held block waits; then `second` comes, and ends it.
std::function<void(Child&, std::string&)> eventWhileTheFinishWrites(int second) {
    return [second](Child& child, std::string&) {
        ASSERT_TRUE(waitForCpuSeconds(child, secondsIntoTheRun(), secondsToTheMeasuredRun()));
        kill(child.pid, SIGINT);
        ASSERT_TRUE(waitForWaitChannel(child, "pipe_write", 60));
        kill(child.pid, second);
        EXPECT_TRUE(endsUnread(child, 30)) << "the process outlasts the second event";
    };
}

// The report's lines as far as they came, each one whole: none, or the
// first ones of the four before the rehearsal, or all four and more.
void expectWholeLinesSoFar(const std::string& report) {
    if (report.size() < linesBeforeRehearsal.size()) {
        EXPECT_EQ(linesBeforeRehearsal.rfind(report, 0), 0u) << report;
    } else {
        EXPECT_EQ(report.rfind(linesBeforeRehearsal, 0), 0u) << report;
    }
    if (!report.empty()) {
        EXPECT_TRUE(report.ends_with("\r\n")) << report;
    }
}

// Runs the program in a mount namespace of its own whose /dev is an empty
// file system: no null device, as in a minimal container.
void withoutDevNull(ChildOptions& options, const char* program) {
    options.arguments.insert(options.arguments.begin(),
                             {"-m", "sh", "-c", "mount -t tmpfs none /dev && exec \"$0\" \"$@\"", program});
}
constexpr const char* unshareProgram = "/usr/bin/unshare";

// Why the rows without a null device cannot be run here; null: they can.
const char* whyNoDevNullRowsCannotRun() {
    if (underEmulation()) return "the namespace is made by a program of this machine, not of the emulated one";
    if (geteuid() != 0) return "a mount namespace of one's own needs root";
    if (access(unshareProgram, X_OK) != 0) return "no unshare program";
    ChildOptions probe;
    probe.arguments = {"-m", "sh", "-c", "mount -t tmpfs none /dev && ! test -e /dev/null"};
    const ChildResult result = runChild(unshareProgram, probe, 30);
    if (!result.exited || result.status != 0) return "this system lets no mount namespace be made";
    return nullptr;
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
    int fifo = -1;
    const std::string accessViolation = "vexlog: severe (157): Program Exception - access violation\r\n";

    std::vector<Row> rows = {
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
        // A processor-time limit (a batch scheduler's soft limit) is heard
        // as the file-size limit is: a line, its own status, the lines so far.
        {"report file reaches the processor-time limit", RELAX19_BINARY,
         [&](ChildOptions& o) {
             o.environment = {{"TES_PRINT", reportFile}};
             o.input = InputFrom::devNull;
             o.processorTimeLimit = static_cast<long>(secondsIntoTheRun());
         },
         nullptr, 152, eventLine("CPU-time-limit"), [&](const std::string&) { expectWholeLinesSoFar(readFile(reportFile)); },
         processorTimeLimitUnderWine, [](const std::string& error) { EXPECT_EQ(error, eventLine("CPU-time-limit")); }},
        {"block mode, the processor-time limit: the held lines are written", RELAX19_BINARY,
         [&](ChildOptions& o) {
             o.environment = {{"TES_PRINT", reportFile}, {"TESS_BUFFERED", "1"}};
             o.input = InputFrom::devNull;
             o.processorTimeLimit = static_cast<long>(secondsIntoTheRun());
         },
         nullptr, 152, eventLine("CPU-time-limit"),
         [&](const std::string&) {
             const std::string report = readFile(reportFile);
             EXPECT_EQ(report.rfind(linesBeforeRehearsal, 0), 0u) << report;
             EXPECT_TRUE(report.ends_with(" Wait for a while.\r\n")) << report;
         },
         processorTimeLimitUnderWine},
        // Block mode, standard output a pipe that nobody reads: the finish
        // waits in its write of the held block, and a further event ends
        // the process at once with its status; a reader that comes gets
        // the held lines.
        {"block mode, standard output full: a second control-C ends the finish's write", RELAX19_BINARY,
         [](ChildOptions& o) {
             o.environment = {{"TESS_BUFFERED", "1"}};
             o.input = InputFrom::devNull;
             o.pipeSize = 4096;
             o.prefillOutput = 4096;
         },
         eventWhileTheFinishWrites(SIGINT), 0, controlC, [](const std::string& out) { EXPECT_EQ(out, std::string(4096, '.')); }},
        {"block mode, standard output full: control-BREAK after control-C ends it with its own status", RELAX19_BINARY,
         [](ChildOptions& o) {
             o.environment = {{"TESS_BUFFERED", "1"}};
             o.input = InputFrom::devNull;
             o.pipeSize = 4096;
             o.prefillOutput = 4096;
         },
         eventWhileTheFinishWrites(SIGQUIT), 1, controlC, [](const std::string& out) { EXPECT_EQ(out, std::string(4096, '.')); },
         "Wine ends the program at SIGQUIT without a control-BREAK"},
        {"block mode, standard output full: a reader that comes gets the held lines", RELAX19_BINARY,
         [](ChildOptions& o) {
             o.environment = {{"TESS_BUFFERED", "1"}};
             o.input = InputFrom::devNull;
             o.pipeSize = 4096;
             o.prefillOutput = 4096;
         },
         [](Child& child, std::string& output) {
             ASSERT_TRUE(waitForCpuSeconds(child, secondsIntoTheRun(), secondsToTheMeasuredRun()));
             kill(child.pid, SIGINT);
             ASSERT_TRUE(waitForWaitChannel(child, "pipe_write", 60));
             waitForOutput(child, output, " Wait for a while.\r\n", secondsToTheMeasuredRun());
         },
         0, controlC,
         [](const std::string& out) {
             EXPECT_EQ(out.rfind(std::string(4096, '.') + linesBeforeRehearsal, 0), 0u) << out;
             EXPECT_TRUE(out.ends_with(" Wait for a while.\r\n")) << out;
         }},
        {"block mode at the pause, the prompt and the finish both waiting: control-C twice", FAULT_PROGRAM,
         [](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             o.environment = {{"TESS_BUFFERED", "1"}};
             o.keepInputOpen = true;
             o.pipeSize = 4096;
             o.prefillOutput = 4096;
         },
         [](Child& child, std::string&) {
             ASSERT_TRUE(waitForWaitChannel(child, "pipe_write", 60));
             kill(child.pid, SIGINT);
             ASSERT_TRUE(waitForWaitChannel(child, "pipe_write", 60, 2));
             kill(child.pid, SIGINT);
             EXPECT_TRUE(endsUnread(child, 30)) << "the process outlasts the second control-C";
         },
         0, controlC, [](const std::string& out) { EXPECT_EQ(out, std::string(4096, '.')); }},
        {"block mode at the pause, standard output full after the prompt: control-C twice", FAULT_PROGRAM,
         [](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             o.environment = {{"TESS_BUFFERED", "1"}};
             o.keepInputOpen = true;
             o.pipeSize = 4096;
             o.prefillOutput = 4096 - static_cast<int>(prompt.size());
         },
         [](Child& child, std::string&) {
             ASSERT_TRUE(waitForWaitChannel(child, "pipe_read", 60));
             kill(child.pid, SIGINT);
             ASSERT_TRUE(waitForWaitChannel(child, "pipe_write", 60));
             kill(child.pid, SIGINT);
             EXPECT_TRUE(endsUnread(child, 30)) << "the process outlasts the second control-C";
         },
         0, controlC,
         [](const std::string& out) { EXPECT_EQ(out, std::string(4096 - prompt.size(), '.') + prompt); },
         "Wine's own threads wait in reads of pipes: the pause's wait for its input cannot be told from theirs"},
        {"line mode, standard output full: the first control-C ends it", RELAX19_BINARY,
         [](ChildOptions& o) {
             o.input = InputFrom::devNull;
             o.pipeSize = 4096;
             o.prefillOutput = 4096;
         },
         [](Child& child, std::string&) {
             ASSERT_TRUE(waitForWaitChannel(child, "pipe_write", 60));
             kill(child.pid, SIGINT);
             EXPECT_TRUE(endsUnread(child, 30)) << "the process outlasts control-C";
         },
         0, controlC, [](const std::string& out) { EXPECT_EQ(out, std::string(4096, '.')); }},
        {"SIGHUP ignored at start (nohup) stays ignored", RELAX19_BINARY,
         [](ChildOptions& o) {
             o.ignoredSignals = {SIGHUP};
             o.input = InputFrom::devNull;
         },
         [](Child& child, std::string& output) {
             ASSERT_TRUE(waitForOutput(child, output, "Wait for a while.\r\n", secondsToTheMeasuredRun()));
             kill(child.pid, SIGHUP);
             usleep(500000);
             EXPECT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "the run survives the closed terminal";
             kill(child.pid, SIGINT);
         },
         0, controlC, nullptr, wineHangUp},
        // The terminal goes while the work goes on: the hang-up under
        // nohup is no reason to end, at the pause either.
        {"the terminal hangs up mid-run: window-CLOSE", FAULT_PROGRAM,
         [](ChildOptions& o) {
             o.arguments = {"lines-through-a-hang-up-then-pause"};
             o.input = InputFrom::terminal;
         },
         // Its hang-up signal may come after the work has seen the
         // terminal go: then the pause ends the run so.
         hangUpAfterFirstLine, 2, eventLine("window-CLOSE"),
         [](const std::string& out) { EXPECT_EQ(out.rfind(" first line\r\n", 0), 0u) << out; }, wineHangUp},
        {"SIGHUP ignored at start (nohup), the terminal hangs up mid-run: the run ends with its report",
         FAULT_PROGRAM,
         [](ChildOptions& o) {
             o.arguments = {"lines-through-a-hang-up-then-pause"};
             o.input = InputFrom::terminal;
             o.ignoredSignals = {SIGHUP};
         },
         hangUpAfterFirstLine, 0, "",
         [](const std::string& out) { EXPECT_EQ(out, " first line\r\n second line\r\n" + prompt); }, wineHangUp,
         [](const std::string& error) { EXPECT_EQ(error, ""); }},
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
             // The report waits in the write of its log, a FIFO held full
             // by the test, until the test reads it.
             fifo = open(logFifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
             fcntl(fifo, F_SETPIPE_SZ, 4096);
             const std::string filler(4096, '.');
             while (write(fifo, filler.data(), filler.size()) > 0) {
             }
         },
         [&](Child& child, std::string&) {
             ASSERT_TRUE(waitForWaitChannel(child, "pipe_write", 30));
             kill(child.pid, SIGBUS);
             usleep(100000);
             drainUntilGone(child, fifo, 60);
             close(fifo);
         },
         157, accessViolation, nullptr, "a fault signal sent by another process is POSIX's", nullptr,
         emulatorIgnoresHandlerMask},
    };
    // Without a null device to hold a closed descriptor (a minimal
    // container, a chroot), it is held all the same.
    const std::vector<Row> withoutNullDevice = {
        {"no /dev/null, stdout closed, TES_PRINT a file: the prompt stays out of it", unshareProgram,
         [&](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             withoutDevNull(o, FAULT_PROGRAM);
             o.output = OutputTo::closed;
             o.inputText = "\n";
             o.environment = {{"TES_PRINT", reportFile}};
         },
         nullptr, 0, "", [&](const std::string&) { EXPECT_EQ(readFile(reportFile), " first line\r\n"); }},
        {"no /dev/null, stderr closed, TES_PRINT a file: the diagnostic stays out of it", unshareProgram,
         [&](ChildOptions& o) {
             o.arguments = {"lines-then-fault"};
             withoutDevNull(o, FAULT_PROGRAM);
             o.closeError = true;
             o.environment = {{"TES_PRINT", reportFile}};
         },
         nullptr, 157, "", [&](const std::string&) { EXPECT_EQ(readFile(reportFile), " before the fault\r\n"); }},
        {"no /dev/null, all three closed, TES_PRINT a file: only the report in it", unshareProgram,
         [&](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             withoutDevNull(o, FAULT_PROGRAM);
             o.input = InputFrom::closed;
             o.output = OutputTo::closed;
             o.closeError = true;
             o.environment = {{"TES_PRINT", reportFile}};
         },
         nullptr, 0, "", [&](const std::string&) { EXPECT_EQ(readFile(reportFile), " first line\r\n"); }},
        {"no /dev/null, stdin closed: the pause ends as at the end of input", unshareProgram,
         [&](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             withoutDevNull(o, FAULT_PROGRAM);
             o.input = InputFrom::closed;
         },
         nullptr, 0, "", [](const std::string& out) { EXPECT_EQ(out, " first line\r\n" + prompt); }},
    };
    const char* const whyNot = windowsPrograms() ? wineOpensStandardHandles : whyNoDevNullRowsCannotRun();
    if (whyNot) {
        for (const Row& row : withoutNullDevice)
            if (rowSelected(row)) skipRow(row.label, whyNot);
    } else {
        rows.insert(rows.end(), withoutNullDevice.begin(), withoutNullDevice.end());
    }
    runRows(rows, [&] { std::remove(reportFile.c_str()); });
    std::remove(logFifo.c_str());
    rmdir(nulDirectory.c_str());
    std::remove(everyonesCopy.c_str());
    rmdir(everyonesCopy.substr(0, everyonesCopy.rfind('/')).c_str());
    rmdir(readOnlyDirectory.c_str());
    rmdir(directory.c_str());
    std::remove(limitedFile.c_str());
}

// Sends the signal once the announcement of the measured run is out.
std::function<void(Child&, std::string&)> signalAfterNineLines(int signalNumber) {
    return [signalNumber](Child& child, std::string& output) {
        ASSERT_TRUE(waitForOutput(child, output, "Wait for a while.\r\n", secondsToTheMeasuredRun()));
        kill(child.pid, signalNumber);
    };
}

// Sends the signal once the prompt of the pause is out.
std::function<void(Child&, std::string&)> signalAtThePause(int signalNumber) {
    return [signalNumber](Child& child, std::string& output) {
        ASSERT_TRUE(waitForOutput(child, output, prompt, 60));
        kill(child.pid, signalNumber);
    };
}


// Whether the limits below mean what they say here: a sanitizer's shadow
// memory and an emulator's own stack and threads are not the program's.
bool limitsApply() {
#if defined(RELAX19_SHADOW_MEMORY)
    return false;
#else
    return !underEmulation();
#endif
}

// The least address space, to the megabyte, in which the fault program
// (which holds the fields, as the benchmark does) reaches its pause.
long smallestAddressSpace() {
    constexpr long megabyte = 1 << 20;
    long fails = 200, works = 2048;
    auto reachesThePause = [](long megabytes) {
        ChildOptions options;
        options.arguments = {"pause"};
        options.keepInputOpen = true;
        options.addressSpaceLimit = megabytes * megabyte;
        Child child = startChild(FAULT_PROGRAM, options);
        std::string output;
        const bool reached = waitForOutput(child, output, prompt, 60);
        kill(child.pid, SIGKILL);
        finishChild(child, 60);
        return reached;
    };
    if (!reachesThePause(works)) return -1;
    while (works - fails > 1) {
        const long middle = (works + fails) / 2;
        (reachesThePause(middle) ? works : fails) = middle;
    }
    return works * megabyte;
}

// Limits, masks and descriptor modes the program inherits, and names that
// lead back to its own descriptors: each row ends as it would have in
// plain surroundings.
TEST(HostileSurroundings, InheritedLimitsMasksAndModes) {
    if (windowsPrograms())
        GTEST_SKIP() << "limits, signal masks, descriptor modes and descriptor names are what a POSIX parent hands "
                        "on; Wine stands between them and the Windows program";
    const std::string everyonesBenchmark = programForEveryone();
    const std::string everyonesFaultProgram = temporaryPath("fault-program");
    writeFile(everyonesFaultProgram, readFile(FAULT_PROGRAM));
    chmod(everyonesFaultProgram.c_str(), 0755);
    const std::string outputFile = temporaryPath("stdout");
    const std::string sharedFile = temporaryPath("shared");
    const std::string sharedLink = temporaryPath("shared-link");
    const std::string nameFolder = temporaryPath("names");
    mkdir(nameFolder.c_str(), 0755);
    const std::string fifo = temporaryPath("fifo");
    mkfifo(fifo.c_str(), 0600);
    const std::string missingFolder = "/nonexistent-relax19/";
    int reader = -1;

    std::vector<Row> rows = {
        // A FIFO nobody reads as a destination of the diagnostics cannot
        // be opened: the run ends as without it.
        {"diagnostic log a FIFO without a reader", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             o.arguments = {"null-write"};
             o.environment = {{"TES_DIAGNOSTIC_LOG_FILE", fifo}};
         },
         nullptr, 157, "vexlog: severe (157): Program Exception - access violation\r\n" + tracebackHeader, nullptr},
        {"TESS0 a FIFO without a reader", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             o.arguments = {"null-write"};
             o.environment = {{"TESS0", fifo}};
         },
         nullptr, 157, "vexlog: severe (157): Program Exception - access violation\r\n" + tracebackHeader, nullptr},
        // The report's FIFO is written, never read, by the program.
        {"TES_PRINT a FIFO whose reader goes after 100 bytes", RELAX19_BINARY,
         [&](ChildOptions& o) {
             o.environment = {{"TES_PRINT", fifo}};
             o.input = InputFrom::devNull;
             reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         },
         [&](Child& child, std::string&) {
             std::string taken;
             char buffer[100];
             for (int round = 0; round < 6000 && taken.size() < 100 && !childEnded(child); ++round) {
                 const ssize_t count = read(reader, buffer, sizeof buffer - taken.size());
                 if (count > 0)
                     taken.append(buffer, static_cast<std::size_t>(count));
                 else
                     usleep(10000);
             }
             EXPECT_EQ(taken, linesBeforeRehearsal.substr(0, 100));
             close(reader);
         },
         38, "vexlog: Broken pipe\r\nvexlog: severe (38): error during write, unit -1, file " + fifo + "\r\n", nullptr},
        {"TES_PRINT a FIFO that nobody opens: control-C ends the wait", RELAX19_BINARY,
         [&](ChildOptions& o) {
             o.environment = {{"TES_PRINT", fifo}};
             o.input = InputFrom::devNull;
         },
         [](Child& child, std::string&) {
             ASSERT_TRUE(waitForWaitChannel(child, "fifo_open|wait_for_partner", 120));
             kill(child.pid, SIGINT);
         },
         0, controlC, nullptr},
        // The processor-time limit as the parent hands its signal on.
        {"SIGXCPU blocked at the start: the processor-time limit is heard all the same", RELAX19_BINARY,
         [](ChildOptions& o) {
             o.input = InputFrom::devNull;
             o.blockedSignals = {SIGXCPU};
             o.processorTimeLimit = static_cast<long>(secondsIntoTheRun());
         },
         nullptr, 152, eventLine("CPU-time-limit"),
         [](const std::string& out) { EXPECT_EQ(out.rfind(linesBeforeRehearsal, 0), 0u) << out; }},
        // Ignored by the parent: its choice stands, as for SIGHUP under nohup.
        {"SIGXCPU ignored at the start stays ignored", RELAX19_BINARY,
         [](ChildOptions& o) {
             o.input = InputFrom::devNull;
             o.ignoredSignals = {SIGXCPU};
             o.processorTimeLimit = 1;
         },
         [](Child& child, std::string&) {
             ASSERT_TRUE(waitForCpuSeconds(child, 2.5, 120));
             kill(child.pid, SIGINT);
         },
         0, controlC, nullptr},
        // O_NONBLOCK set by the parent on the shared descriptions.
        {"non-blocking standard output that is full for a while: the report", RELAX19_BINARY,
         [](ChildOptions& o) {
             o.input = InputFrom::devNull;
             o.pipeSize = 4096;
             o.prefillOutput = 4096;
             o.nonBlockingOutput = true;
         },
         [](Child& child, std::string& output) {
             ASSERT_TRUE(waitForWaitChannel(child, "poll", 60));
             signalAfterNineLines(SIGINT)(child, output);
         },
         0, controlC,
         [](const std::string& out) { EXPECT_EQ(out.rfind(std::string(4096, '.') + linesBeforeRehearsal, 0), 0u) << out; }},
        {"non-blocking standard output that is full for a while: the prompt", FAULT_PROGRAM,
         [](ChildOptions& o) {
             o.arguments = {"pause"};
             o.pipeSize = 4096;
             o.prefillOutput = 4096;
             o.nonBlockingOutput = true;
             o.keepInputOpen = true;
         },
         [](Child& child, std::string& output) {
             ASSERT_TRUE(waitForWaitChannel(child, "poll", 60));
             ASSERT_TRUE(waitForOutput(child, output, prompt, 60));
             writeInput(child, "\n");
         },
         0, "", [](const std::string& out) { EXPECT_EQ(out, std::string(4096, '.') + prompt); }},
        // A severe diagnostic whose write to standard error nothing takes:
        // the first control-C leaves that ending its line and status, a
        // second one ends the process.
        // Names of the process's own descriptors are those descriptors.
        {"TES_PRINT=/dev/stdout, standard output a file: the prompt follows the report", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             o.output = OutputTo::file;
             o.outputFile = outputFile;
             o.environment = {{"TES_PRINT", "/dev/stdout"}};
             o.inputText = "\n";
         },
         nullptr, 0, "", [&](const std::string&) { EXPECT_EQ(readFile(outputFile), " first line\r\n" + prompt); }},
        {"TES_PRINT=/proc/self/fd/1, standard output a file opened for appending: its content stays",
         FAULT_PROGRAM,
         [&](ChildOptions& o) {
             writeFile(outputFile, "earlier content\n");
             o.arguments = {"lines-then-pause"};
             o.output = OutputTo::appendFile;
             o.outputFile = outputFile;
             o.environment = {{"TES_PRINT", "/proc/self/fd/1"}};
             o.inputText = "\n";
         },
         nullptr, 0, "",
         [&](const std::string&) { EXPECT_EQ(readFile(outputFile), "earlier content\n first line\r\n" + prompt); }},
        {"TES_PRINT the very file standard output is on", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             writeFile(outputFile, "earlier content\n");
             o.arguments = {"lines-then-pause"};
             o.output = OutputTo::appendFile;
             o.outputFile = outputFile;
             o.environment = {{"TES_PRINT", outputFile}};
             o.inputText = "\n";
         },
         nullptr, 0, "",
         [&](const std::string&) { EXPECT_EQ(readFile(outputFile), "earlier content\n first line\r\n" + prompt); }},
        {"TES_PRINT=/dev/stderr", FAULT_PROGRAM,
         [](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             o.environment = {{"TES_PRINT", "/dev/stderr"}};
             o.inputText = "\n";
         },
         nullptr, 0, " first line\r\n", [](const std::string& out) { EXPECT_EQ(out, prompt); }},
        {"TES_PRINT=/dev/stdout, standard output closed, no terminal", FAULT_PROGRAM,
         [](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             o.output = OutputTo::closed;
             o.environment = {{"TES_PRINT", "/dev/stdout"}};
         },
         nullptr, 30, "vexlog: severe (30): open failure, unit -1, file /dev/stdout\r\n", nullptr},
        {"TES_PRINT=ERR, standard error closed, no terminal: as with standard output closed", FAULT_PROGRAM,
         [](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             o.closeError = true;
             o.environment = {{"TES_PRINT", "ERR"}};
         },
         nullptr, 30, "", [](const std::string& out) { EXPECT_EQ(out, ""); }},
        // A file named twice keeps what each of its writers put there.
        {"the report file is the diagnostic log too", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             writeFile(sharedFile, "earlier log\n");
             o.arguments = {"lines-then-fault"};
             o.environment = {{"TES_PRINT", sharedFile}, {"TES_DIAGNOSTIC_LOG_FILE", sharedFile}};
         },
         nullptr, 157, "vexlog: severe (157)",
         [&](const std::string&) {
             EXPECT_EQ(readFile(sharedFile).rfind("earlier log\n before the fault\r\nvexlog: severe (157): Program "
                                                  "Exception - access violation\r\n" + tracebackHeader, 0),
                       0u)
                 << readFile(sharedFile);
         }},
        // Named otherwise, the same file: the log keeps its earlier lines.
        {"the report file is a hard link of the diagnostic log", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             writeFile(sharedFile, "earlier log\n");
             link(sharedFile.c_str(), sharedLink.c_str());
             o.arguments = {"lines-then-fault"};
             o.environment = {{"TES_PRINT", sharedLink}, {"TES_DIAGNOSTIC_LOG_FILE", sharedFile}};
         },
         nullptr, 157, "vexlog: severe (157)",
         [&](const std::string&) {
             EXPECT_EQ(readFile(sharedFile).rfind("earlier log\n before the fault\r\nvexlog: severe (157)", 0), 0u)
                 << readFile(sharedFile);
         }},
        {"the report file is a symbolic link of TESS0's file, in block mode", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             writeFile(sharedFile, "earlier errors\n");
             symlink(sharedFile.c_str(), sharedLink.c_str());
             o.arguments = {"lines-then-pause"};
             o.keepInputOpen = true;
             o.environment = {{"TES_PRINT", sharedLink}, {"TESS0", sharedFile}, {"TESS_BUFFERED", "1"}};
         },
         signalAtThePause(SIGINT), 0, "",
         [&](const std::string&) { EXPECT_EQ(readFile(sharedFile), "earlier errors\n" + controlC + " first line\r\n"); }},
        // The device names mean what they mean for the report.
        {"TES_DIAGNOSTIC_LOG_FILE=nul: the null device, no file of that name", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             o.arguments = {"severe"};
             o.workingDirectory = nameFolder;
             o.environment = {{"TES_DIAGNOSTIC_LOG_FILE", "nul"}};
         },
         nullptr, 30, "vexlog: severe (30)",
         [&](const std::string&) { EXPECT_NE(access((nameFolder + "/nul").c_str(), F_OK), 0); }},
        {"TESS0=CON: the diagnostics on standard output, no file of that name", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             o.arguments = {"severe"};
             o.workingDirectory = nameFolder;
             o.environment = {{"TESS0", "CON"}};
         },
         nullptr, 30, "",
         [&](const std::string& out) {
             EXPECT_EQ(out.rfind("vexlog: severe (30)", 0), 0u) << out;
             EXPECT_NE(access((nameFolder + "/CON").c_str(), F_OK), 0);
         }},
        {"TES_DIAGNOSTIC_LOG_FILE=ERR: standard error, no file of that name", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             o.arguments = {"severe"};
             o.workingDirectory = nameFolder;
             o.environment = {{"TES_DIAGNOSTIC_LOG_FILE", "ERR"}, {"TES_DISABLE_DIAGNOSTIC_DISPLAY", "1"}};
         },
         nullptr, 30, "vexlog: severe (30)",
         [&](const std::string&) { EXPECT_NE(access((nameFolder + "/ERR").c_str(), F_OK), 0); }},
        {"the report file is TESS0 too, in block mode", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             writeFile(sharedFile, "earlier errors\n");
             o.arguments = {"lines-then-pause"};
             o.keepInputOpen = true;
             o.environment = {{"TES_PRINT", sharedFile}, {"TESS0", sharedFile}, {"TESS_BUFFERED", "1"}};
         },
         signalAtThePause(SIGINT), 0, "",
         [&](const std::string&) { EXPECT_EQ(readFile(sharedFile), "earlier errors\n" + controlC + " first line\r\n"); }},
        // What the program says about a name cannot forge a line of its own.
        {"a name with a line end in it", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             o.environment = {{"TES_PRINT", missingFolder + "a\nvexlog: severe (0): forged\r\x1b[2K"}};
         },
         nullptr, 29,
         "vexlog: severe (29): file not found, unit -1, file " + missingFolder +
             "a\\nvexlog: severe (0): forged\\r\\x1B[2K\r\n" + tracebackHeader,
         nullptr},
        {"a name longer than a diagnostic line holds keeps the line end", FAULT_PROGRAM,
         [&](ChildOptions& o) {
             o.arguments = {"lines-then-pause"};
             o.environment = {{"TES_PRINT", "/tmp/" + std::string(5000, 'n')}};
         },
         nullptr, 30, "vexlog: severe (30): open failure, unit -1, file /tmp/nnnn", nullptr, nullptr,
         [](const std::string& error) {
             const std::size_t end = error.find('\n');
             ASSERT_NE(end, std::string::npos);
             EXPECT_EQ(error.substr(end - 4, 5), "...\r\n");
             EXPECT_EQ(error.substr(end + 1, tracebackHeader.size()), tracebackHeader);
         }},
    };
    const Row stuckDiagnostic {"a diagnostic stuck in its write: control-C twice", FAULT_PROGRAM,
                               [](ChildOptions& o) {
                                   o.arguments = {"severe"};
                                   o.errorPipeSize = 4096;
                                   o.prefillError = 4096;
                               },
                               [](Child& child, std::string&) {
                                   ASSERT_TRUE(waitForWaitChannel(child, "pipe_write", 60));
                                   kill(child.pid, SIGINT);
                                   ASSERT_TRUE(waitUntilTaken(child, SIGINT, 60));
                                   kill(child.pid, SIGINT);
                                   // Unread until it ends: a reader now would
                                   // let the diagnostic finish first.
                                   EXPECT_TRUE(endsUnread(child, 30)) << "the diagnostic outlasts the second control-C";
                               },
                               0, std::string(4096, '.'), nullptr};
    // An emulator takes a signal from the kernel before the program has
    // handled it: "taken" does not mean the first control-C was seen, and
    // the drained pipe may let the diagnostic finish before the second is.
    if (underEmulation())
        skipRow(stuckDiagnostic.label, "an emulator takes a signal before the program handles it");
    else
        rows.push_back(stuckDiagnostic);
    if (limitsApply()) {
        const long addressSpace = smallestAddressSpace();
        ASSERT_GT(addressSpace, 0);
        std::vector<Row> limited = {
            // No thread to be had: the user's process limit (which does not
            // bind root, so the program runs as nobody where the test is root).
            {"process limit of 1: control-C mid-run", everyonesBenchmark.c_str(),
             [](ChildOptions& o) {
                 o.input = InputFrom::devNull;
                 o.runAsUser = 65534;
                 o.processLimit = 1;
             },
             signalAfterNineLines(SIGINT), 0, controlC, nullptr},
            // The event that starts the finish is taken on the run's thread,
            // where the finish then waits: a further one still comes.
            {"process limit of 1, block mode, standard output full: a second control-C ends the finish's write",
             everyonesBenchmark.c_str(),
             [](ChildOptions& o) {
                 o.environment = {{"TESS_BUFFERED", "1"}};
                 o.input = InputFrom::devNull;
                 o.runAsUser = 65534;
                 o.processLimit = 1;
                 o.pipeSize = 4096;
                 o.prefillOutput = 4096;
             },
             eventWhileTheFinishWrites(SIGINT), 0, controlC,
             [](const std::string& out) { EXPECT_EQ(out, std::string(4096, '.')); }},
            {"process limit of 1: the processor-time limit", everyonesBenchmark.c_str(),
             [](ChildOptions& o) {
                 o.input = InputFrom::devNull;
                 o.runAsUser = 65534;
                 o.processLimit = 1;
                 o.processorTimeLimit = static_cast<long>(secondsIntoTheRun());
             },
             nullptr, 152, eventLine("CPU-time-limit"),
             [](const std::string& out) { EXPECT_EQ(out.rfind(linesBeforeRehearsal, 0), 0u) << out; }},
            {"process limit of 1: control-BREAK at the pause", everyonesFaultProgram.c_str(),
             [](ChildOptions& o) {
                 o.arguments = {"pause"};
                 o.keepInputOpen = true;
                 o.runAsUser = 65534;
                 o.processLimit = 1;
             },
             signalAtThePause(SIGQUIT), 1, eventLine("control-BREAK"), nullptr},
            {"process limit of 1: hang-up at the pause", everyonesFaultProgram.c_str(),
             [](ChildOptions& o) {
                 o.arguments = {"pause"};
                 o.keepInputOpen = true;
                 o.runAsUser = 65534;
                 o.processLimit = 1;
             },
             signalAtThePause(SIGHUP), 2, eventLine("window-CLOSE"), nullptr},
            // An address space just above what the program needs: no room
            // for a thread's stack that the system would map.
            {"address space 2 MB above the least: control-C at the pause", FAULT_PROGRAM,
             [addressSpace](ChildOptions& o) {
                 o.arguments = {"pause"};
                 o.keepInputOpen = true;
                 o.addressSpaceLimit = addressSpace + (2l << 20);
             },
             signalAtThePause(SIGINT), 0, controlC, nullptr},
            // A stack limit of 32 KB: every thread that writes a diagnostic
            // has the stack it needs.
            {"stack of 32 KB: control-C mid-run", RELAX19_BINARY,
             [](ChildOptions& o) {
                 o.input = InputFrom::devNull;
                 o.stackLimit = 32 * 1024;
             },
             signalAfterNineLines(SIGINT), 0, controlC, nullptr},
            {"stack of 32 KB: control-BREAK mid-run", RELAX19_BINARY,
             [](ChildOptions& o) {
                 o.input = InputFrom::devNull;
                 o.stackLimit = 32 * 1024;
             },
             signalAfterNineLines(SIGQUIT), 1, eventLine("control-BREAK"), nullptr},
            {"stack of 32 KB: hang-up mid-run", RELAX19_BINARY,
             [](ChildOptions& o) {
                 o.input = InputFrom::devNull;
                 o.stackLimit = 32 * 1024;
             },
             signalAfterNineLines(SIGHUP), 2, eventLine("window-CLOSE"), nullptr},
            {"stack of 32 KB: TES_PRINT on /dev/full", RELAX19_BINARY,
             [](ChildOptions& o) {
                 o.input = InputFrom::devNull;
                 o.stackLimit = 32 * 1024;
                 o.environment = {{"TES_PRINT", "/dev/full"}};
             },
             nullptr, 38,
             "vexlog: No space left on device\r\nvexlog: severe (38): error during write, unit -1, file /dev/full\r\n" +
                 tracebackHeader,
             nullptr},
            {"stack of 32 KB: a severe diagnostic with its traceback", FAULT_PROGRAM,
             [](ChildOptions& o) {
                 o.arguments = {"severe"};
                 o.stackLimit = 32 * 1024;
             },
             nullptr, 30, "vexlog: severe (30): open failure, unit -1, file some.file\r\n" + tracebackHeader, nullptr},
        };
        rows.insert(rows.end(), limited.begin(), limited.end());
    } else {
        std::printf("limits of memory, stack and threads not tried: a sanitizer or an emulator sets its own\n");
    }
    runRows(rows, [&] {
        std::remove(outputFile.c_str());
        std::remove(sharedFile.c_str());
        std::remove(sharedLink.c_str());
    });
    rmdir(nameFolder.c_str());
    std::remove(fifo.c_str());
    std::remove(everyonesFaultProgram.c_str());
    std::remove(everyonesBenchmark.c_str());
    rmdir(everyonesBenchmark.substr(0, everyonesBenchmark.rfind('/')).c_str());
}

// The record's lock and its write: the short run (20 real sweeps) with a
// record file that the test holds the lock of, on a description of its
// own that the run does not inherit, or that the run's own parent holds;
// and events in the middle of the write.
TEST(HostileSurroundings, TheRecordsLockAndItsWrite) {
    const std::string record = temporaryPath("locked-record");
    const std::string earlier = "{\"earlier\":1}\n";
    // The holder is no parent of the run (a lock its parent holds is the
    // run's own): a process of the test's, holding the lock until the pipe
    // it reads is closed.
    int holder = -1;
    int releaseEnd = -1;
    // Windows programs keep out only the writers that take the lock as
    // they do (Wine's LockFileEx, which Linux's flock does not see): the
    // holder there is the fault program, holding it as a run's write does.
    Child windowsHolder;
    const auto holdLock = [&] {
        if (windowsPrograms()) {
            ChildOptions o;
            o.arguments = {"hold-record-lock", record};
            o.keepInputOpen = true;
            windowsHolder = startChild(FAULT_PROGRAM, o);
            std::string said;
            ASSERT_TRUE(waitForOutput(windowsHolder, said, "taken\n", 60)) << said;
            ASSERT_EQ(said, "taken\n") << "the holder never took the lock";
            return;
        }
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        holder = fork();
        if (holder == 0) {
            close(ends[1]);
            const int fd = open(record.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
            char byte;
            if (fd < 0 || flock(fd, LOCK_EX) != 0 || read(ends[0], &byte, 1) < 0) _exit(1);
            _exit(0);
        }
        close(ends[0]);
        releaseEnd = ends[1];
        bool held = false;
        for (int round = 0; round < 60000 && !held; ++round) {
            const int fd = open(record.c_str(), O_RDONLY | O_CLOEXEC);
            held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (fd >= 0) close(fd);
            if (!held) usleep(1000);
        }
        ASSERT_TRUE(held) << "the holder never took the lock";
    };
    const auto releaseLock = [&] {
        if (windowsHolder.pid >= 0) {
            close(windowsHolder.inputFd);
            windowsHolder.inputFd = -1;
            const ChildResult ended = finishChild(windowsHolder, 60);
            windowsHolder = Child {};
            EXPECT_TRUE(ended.exited && ended.status == 0)
                << "status " << ended.status << ", signal " << ended.signal << ": " << ended.error;
        }
        if (holder < 0) return;
        close(releaseEnd);
        waitpid(holder, nullptr, 0);
        holder = -1;
    };
    const auto shortRun = [&](ChildOptions& o, std::vector<std::string> arguments) {
        writeFile(record, earlier);
        o.unset = {"TES_PRINT", "TESS_BUFFERED", "TESS0", "TES_DIAGNOSTIC_LOG_FILE"};
        o.environment = {{"RELAX19_RECORD", record}};
        o.input = InputFrom::devNull;
        o.arguments = arguments;
    };
    const std::string waits =
        "vexlog: info (206): results record waits, file " + record + ": another process holds its lock; 1 s at most\r\n";
    const auto reportAndPrompt = [](const std::string& output) {
        const auto lines = splitCrLf(output);
        ASSERT_EQ(lines.size(), 14u) << output;
        EXPECT_EQ(lines[13], prompt);
    };
    // The earlier line, then one record of the run, whole.
    const auto recordAppended = [&] {
        const std::string text = readFile(record);
        EXPECT_EQ(text.rfind(earlier, 0), 0u) << text;
        EXPECT_EQ(parseRecordLines(text).size(), 2u) << text;
    };
    const auto fileAsItWas = [&] { EXPECT_EQ(readFile(record), earlier); };
    // Waits until the run says it waits for the lock, then acts.
    const auto whileItWaits = [&](std::function<void(Child&)> act) {
        return [=](Child& child, std::string&) {
            std::string said;
            ASSERT_TRUE(waitForError(child, said, "(206)", 60)) << said;
            act(child);
        };
    };
    // Block mode, standard output full once the prompt is out: the finish
    // waits in its write of the held lines when the signal comes; a reader
    // then takes them, and the finish writes the record.
    const auto signalWhileTheFinishWrites = [&](int signalNumber, const char* name) {
        return [=](Child& child, std::string&) {
            ASSERT_TRUE(waitForWaitChannel(child, "pipe_write", 60));
            kill(child.pid, signalNumber);
            std::string said;
            ASSERT_TRUE(waitForError(child, said, eventLine(name), 60)) << said;
        };
    };
    const auto fullAfterThePrompt = [](ChildOptions& o) {
        o.environment.push_back({"TESS_BUFFERED", "1"});
        o.pipeSize = 4096;
        o.prefillOutput = 4096 - static_cast<int>(prompt.size());
    };
    const auto heldLinesAfterThePrompt = [&](const std::string& output) {
        EXPECT_EQ(output.rfind(std::string(4096 - prompt.size(), '.') + prompt, 0), 0u) << output.substr(0, 200);
        EXPECT_EQ(splitCrLf(output.substr(4096)).size(), 14u) << output.substr(4096);
        recordAppended();
    };
    const auto flockProgram = [&](std::vector<std::string> options) {
        return [=](ChildOptions& o) {
            shortRun(o, {});
            std::vector<std::string> words = options;
            words.push_back(record);
            const std::vector<std::string> command = commandWords(SHORT_RUN_PROGRAM);
            words.insert(words.end(), command.begin(), command.end());
            o.arguments = words;
        };
    };
    // Found so on Wine 8.0: neither keeps the other out, in either
    // direction. Wine takes a POSIX record lock of the lock's byte, which
    // a flock lock never meets; a run under flock(1) would write whatever
    // flock holds, and show nothing of the lock held for it.
    constexpr const char* noFlockUnderWine =
        "Wine's LockFileEx and Linux's flock do not keep each other out, either way: what flock holds is no lock to a "
        "Windows program";
    // The holder under Wine is ready for these rows, which are held back
    // until this is understood.
    constexpr const char* wineHolderEndsAtStart =
        "under Wine a Windows holder of the lock, or the run beside it, now and then ends as it starts, saying "
        "nothing (3 in some 400 runs under load)";
    // The row that sends control-C from outside reaches a Windows program.
    constexpr const char* sendsItselfASignal = "the program sends itself a POSIX signal, which a Windows program cannot";
    // A program of this machine starting the emulated one.
    constexpr const char* notThroughAnEmulator = "the program that starts the run is one of this machine";
    const std::vector<Row> rows = {
        {"the record's file locked by another process: said at once, given up after the wait", SHORT_RUN_PROGRAM,
         [&](ChildOptions& o) {
             shortRun(o, {"lock-wait=1"});
             holdLock();
         },
         nullptr, 0, waits, reportAndPrompt, wineHolderEndsAtStart,
         [&](const std::string& error) {
             EXPECT_EQ(error, waits + "vexlog: error (202): results record not written, file " + record +
                                  ": another process held its lock for 1 s\r\n");
             fileAsItWas();
         }},
        {"the lock released during the wait: the record written", SHORT_RUN_PROGRAM,
         [&](ChildOptions& o) {
             shortRun(o, {"lock-wait=60"});
             holdLock();
         },
         whileItWaits([&](Child&) { releaseLock(); }), 0, "", reportAndPrompt, wineHolderEndsAtStart,
         [&](const std::string& error) {
             EXPECT_EQ(error, "");
             recordAppended();
         }},
        {"line mode, the lock held: control-C during the wait ends the run with its line, no record",
         SHORT_RUN_PROGRAM,
         [&](ChildOptions& o) {
             shortRun(o, {"lock-wait=60"});
             holdLock();
         },
         whileItWaits([](Child& child) { kill(child.pid, SIGINT); }), 0, controlC, nullptr, wineHolderEndsAtStart,
         [&](const std::string&) { fileAsItWas(); }},
        {"block mode, the lock held: control-C during the wait ends the run with its line, no record",
         SHORT_RUN_PROGRAM,
         [&](ChildOptions& o) {
             shortRun(o, {"lock-wait=60"});
             o.environment.push_back({"TESS_BUFFERED", "1"});
             holdLock();
         },
         whileItWaits([](Child& child) { kill(child.pid, SIGINT); }), 0, controlC,
         [&](const std::string& output) {
             // The held lines come out after the prompt.
             EXPECT_EQ(output.rfind(prompt, 0), 0u) << output;
             EXPECT_EQ(splitCrLf(output.substr(prompt.size())).size(), 14u) << output;
         },
         wineHolderEndsAtStart, [&](const std::string&) { fileAsItWas(); }},
        {"block mode, the lock held: a hang-up during the wait ends the run as window-CLOSE", SHORT_RUN_PROGRAM,
         [&](ChildOptions& o) {
             shortRun(o, {"lock-wait=60"});
             o.environment.push_back({"TESS_BUFFERED", "1"});
             holdLock();
         },
         whileItWaits([](Child& child) { kill(child.pid, SIGHUP); }), 2, eventLine("window-CLOSE"), nullptr,
         wineHangUp, [&](const std::string&) { fileAsItWas(); }},
        // The usual ways of keeping runs apart: the lock is the run's own.
        {"flock record relax19: the lock the parent took and handed over is the run's", "/usr/bin/flock",
         flockProgram({}), nullptr, 0, "", reportAndPrompt, noFlockUnderWine,
         [&](const std::string& error) {
             EXPECT_EQ(error, "");
             recordAppended();
         },
         notThroughAnEmulator},
        {"flock -o record relax19: the lock its parent holds is the run's", "/usr/bin/flock", flockProgram({"-o"}),
         nullptr, 0, "", reportAndPrompt, noFlockUnderWine,
         [&](const std::string& error) {
             EXPECT_EQ(error, "");
             recordAppended();
         },
         notThroughAnEmulator},
        {"exec 9>>record; flock 9; relax19: the lock on the descriptor it inherits is the run's", "/bin/sh",
         [&](ChildOptions& o) {
             shortRun(o, {});
             o.arguments = {"-c", "exec 9>>\"$0\"; flock 9 && exec \"$@\"", record};
             const std::vector<std::string> command = commandWords(SHORT_RUN_PROGRAM);
             o.arguments.insert(o.arguments.end(), command.begin(), command.end());
         },
         nullptr, 0, "", reportAndPrompt, noFlockUnderWine,
         [&](const std::string& error) {
             EXPECT_EQ(error, "");
             recordAppended();
         },
         notThroughAnEmulator},
        // An event during the run's own finish: its line and status, once
        // the held lines and the record are written.
        {"block mode, a hang-up while the finish writes: window-CLOSE's line and status, the record written",
         SHORT_RUN_PROGRAM,
         [&](ChildOptions& o) {
             shortRun(o, {});
             fullAfterThePrompt(o);
         },
         signalWhileTheFinishWrites(SIGHUP, "window-CLOSE"), 2, "", heldLinesAfterThePrompt, wineHangUp},
        {"block mode, control-BREAK while the finish writes: its line and status, the record written",
         SHORT_RUN_PROGRAM,
         [&](ChildOptions& o) {
             shortRun(o, {});
             fullAfterThePrompt(o);
         },
         signalWhileTheFinishWrites(SIGQUIT, "control-BREAK"), 1, "", heldLinesAfterThePrompt,
         "Wine ends the program at SIGQUIT without a control-BREAK"},
        {"block mode, control-C while the finish writes: its line, the record written", SHORT_RUN_PROGRAM,
         [&](ChildOptions& o) {
             shortRun(o, {});
             fullAfterThePrompt(o);
         },
         signalWhileTheFinishWrites(SIGINT, "control-C"), 0, "", heldLinesAfterThePrompt,
         "Wine's own threads wait in writes of pipes: the finish's wait cannot be told from theirs"},
        // An event in the middle of a step that must not be split (the
        // record's write and its cut back): it takes effect after it.
        {"control-C inside the record's write: after it", FAULT_PROGRAM,
         [](ChildOptions& o) { o.arguments = {"unsplit-step", std::to_string(SIGINT)}; }, nullptr, 0, controlC,
         [](const std::string& output) { EXPECT_EQ(output, "whole\n"); },
         sendsItselfASignal},
        {"control-C sent inside the record's write: after it", FAULT_PROGRAM,
         [](ChildOptions& o) { o.arguments = {"unsplit-step-told"}; },
         [](Child& child, std::string& output) {
             ASSERT_TRUE(waitForOutput(child, output, "inside\n", 60)) << output;
             kill(child.pid, SIGINT);
         },
         0, controlC, [](const std::string& output) { EXPECT_EQ(output, "inside\nwhole\n"); }},
        {"a hang-up inside the record's write: after it", FAULT_PROGRAM,
         [](ChildOptions& o) { o.arguments = {"unsplit-step", std::to_string(SIGHUP)}; }, nullptr, 2,
         eventLine("window-CLOSE"), [](const std::string& output) { EXPECT_EQ(output, "whole\n"); },
         sendsItselfASignal},
    };
    runRows(rows, [&] {
        releaseLock();
        std::remove(record.c_str());
    });
}

// A signal whose default action ends the process, inside the record's
// write: the process ends by it after the write.
TEST(HostileSurroundings, TerminatingSignalsInsideTheRecordsWriteComeAfterIt) {
    if (windowsPrograms()) GTEST_SKIP() << "Windows ends a process it is asked to at once";
    for (const int signalNumber : {SIGTERM, SIGUSR1, SIGALRM}) {
        if (!testing_support::rowSelected("signal " + std::to_string(signalNumber))) continue;
        SCOPED_TRACE(signalNumber);
        ChildOptions options;
        options.arguments = {"unsplit-step", std::to_string(signalNumber)};
        const ChildResult result = runChild(FAULT_PROGRAM, options, 60);
        EXPECT_FALSE(result.exited);
        EXPECT_EQ(result.signal, signalNumber);
        EXPECT_EQ(result.output, "whole\n");
    }
}

}  // namespace
