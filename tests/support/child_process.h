#pragma once
// Runs a real program as a child process for the process tests.
#include "tests/support/test_files.h"

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// file: outputFile, emptied first; appendFile: outputFile opened for
// appending, its content kept; terminal: a pseudo-terminal that hands on
// the bytes as written (raw), whose master side Child::outputFd reads.
enum class OutputTo { pipe, file, appendFile, devFull, closed, closedWithTerminal, inherit, terminal };
// Standard error: a pipe (Child::errorFd); outputTerminal: the terminal of
// OutputTo::terminal, as a user's terminal has both; terminal: a
// pseudo-terminal of its own, raw, whose master side Child::errorFd reads.
enum class ErrorTo { pipe, outputTerminal, terminal };
// terminal: a pseudo-terminal in its usual line mode (without echo) that
// becomes the child's controlling terminal; its master side stays open in
// Child::inputFd: writing there is typing, closing it hangs the terminal up.
// file: inputText in a file read from its start.
enum class InputFrom { text, devNull, closed, terminal, file };
// The mode of InputFrom::terminal: its line mode; non-canonical with min 0
// and time 0 (a read hands over what has been typed, nothing if nothing
// has); raw (cfmakeraw: no line editing, no signals, CR as typed).
enum class TerminalMode { line, charactersAtOnce, raw };

struct ChildOptions {
    std::vector<std::string> arguments;                          // after the program
    std::vector<std::pair<std::string, std::string>> environment; // added or replaced
    std::vector<std::string> unset;                               // removed
    OutputTo output = OutputTo::pipe;
    std::string outputFile;                                       // for OutputTo::file
    InputFrom input = InputFrom::text;
    std::string inputText;                                        // written, then input closed
    std::string inputPath;  // InputFrom::file: this file as it is, instead of one holding inputText
    bool closeOutputReadEnd = false;                              // a pipe nobody reads
    bool newSession = true;                                       // no controlling terminal
    bool keepInputOpen = false;                                   // input pipe stays open after the text
    std::vector<int> ignoredSignals;                              // ignored when the program starts
    long fileSizeLimit = -1;                                      // RLIMIT_FSIZE in bytes; -1: none
    long processorTimeLimit = -1;                                 // soft RLIMIT_CPU in seconds; -1: none
    int runAsUser = -1;                                           // uid to drop to (as root); -1: unchanged
    int pipeSize = 0;                                             // F_SETPIPE_SZ of the output pipe; 0: default
    bool closeError = false;                                      // standard error closed, not a pipe
    std::string workingDirectory;                                 // empty: unchanged
    long processLimit = -1;       // RLIMIT_NPROC, set after the change of user; -1: none
    long addressSpaceLimit = -1;  // RLIMIT_AS in bytes; -1: none
    long stackLimit = -1;         // RLIMIT_STACK in bytes; -1: none
    std::vector<int> blockedSignals;  // blocked when the program starts
    bool nonBlockingOutput = false;   // the output pipe handed over with O_NONBLOCK
    bool nonBlockingInput = false;    // the input pipe handed over with O_NONBLOCK
    int prefillOutput = 0;            // bytes of '.' put into the output pipe before the start
    int errorPipeSize = 0;            // F_SETPIPE_SZ of the error pipe; 0: default
    int prefillError = 0;             // bytes of '.' put into the error pipe before the start
    TerminalMode terminalMode = TerminalMode::line;  // of InputFrom::terminal
    ErrorTo error = ErrorTo::pipe;                    // unless closeError
    bool native = false;  // the program is this machine's own (a shell): started without the emulator
};

struct Child {
    int pid = -1;
    int outputFd = -1;  // read end of the output pipe
    int errorFd = -1;   // read end of the error pipe
    int inputFd = -1;   // write end of the input pipe, when kept open
    std::string inputFile;  // InputFrom::file: removed when the child is finished
    // OutputTo::closedWithTerminal: outputFd reads the terminal's master side.
};

// Starts the program, through the emulator in a cross build's tests.
Child startChild(const std::string& program, const ChildOptions& options);

// The words that start the program here: the emulator's, if any, then the
// program's own path. For a command that starts it in turn (unshare, sh).
std::vector<std::string> commandWords(const std::string& program);

// Whether the programs run under an emulator rather than on the processor
// they were built for. The emulator's own messages, memory and speed are
// not the program's: tests of those say so and do not apply there.
bool underEmulation();

// Whether the programs started are Windows programs, run under Wine (a
// build configured with RELAX19_TARGET_BUILD=<the Windows build>). Wine
// delivers no control-BREAK (SIGQUIT ends the process) and no window-CLOSE
// (a hang-up kills it), and a POSIX parent sees only the low byte of a
// Windows exit code (1 where that byte is 0): rows that need what Wine
// cannot give say so and are skipped.
bool windowsPrograms();

// Says in the test's output that a row of a table does not apply to the
// programs under test, and why; the caller goes on with the next row.
void skipRow(const std::string& row, const std::string& reason);

// RELAX19_TEST_ROWS, when set, runs only the rows of a table whose label
// holds it, or one of its alternatives separated by '|': for repeating a
// few rows many times.
bool rowSelected(const std::string& label);

// The dynamic loader that a program of this system names, to start it by
// hand (`loader program arguments…`); empty where it names none (a static
// build), or for a Windows program.
std::string dynamicLoaderOf(const std::string& program);

struct ChildResult {
    bool exited = false;     // ended by exit (else by a signal, or timed out)
    int status = -1;         // exit status
    int signal = 0;          // ending signal
    bool timedOut = false;
    std::string output;
    std::string error;
};

// Writes all of `text` to the child's input (pipe or terminal).
void writeInput(Child& child, const std::string& text);

// Reads both pipes until the child ends or `seconds` pass (then kills it).
ChildResult finishChild(Child& child, double seconds);

// Reads what the output (or error) pipe has until `text` is seen or
// `seconds` pass.
bool waitForOutput(Child& child, std::string& collected, const std::string& text, double seconds);
bool waitForError(Child& child, std::string& collected, const std::string& text, double seconds);

// Waits until `threads` threads of the child sleep in a kernel routine
// whose name holds `channel`, or one of its alternatives separated by '|'
// (names differ between kernels: pipe_write, anon_pipe_write).
// False once the child has ended, or when `seconds` pass.
bool waitForWaitChannel(const Child& child, const std::string& channel, double seconds, int threads = 1);

// The threads the running child has now; -1 once it is gone.
int threadCount(const Child& child);

// Waits until the signal sent to the child is no longer pending: a thread
// of the child has taken it. False once the child has ended, or when
// `seconds` pass.
bool waitUntilTaken(const Child& child, int signalNumber, double seconds);

// Whether the child has ended (it stays for finishChild to collect).
bool childEnded(const Child& child);

ChildResult runChild(const std::string& program, const ChildOptions& options, double seconds);

// Waits until the running child has used `cpuSeconds` of processor time, or
// `seconds` pass. A point in a run that nothing written shows, reached
// however loaded the machine is.
bool waitForCpuSeconds(const Child& child, double cpuSeconds, double seconds);

// The processor time the running child has used so far; -1 once it is gone.
double cpuSecondsUsed(const Child& child);

}  // namespace testing_support
