/*
 * Starts a program as a child process with its streams, limits, signals and user arranged by the
 * test, then feeds it, watches it and collects what it wrote and how it ended. A child is started
 * once, may be written to and waited on any number of times, and is then finished, which reaps it
 * and releases its descriptors and temporary input. The Child record carries the parent's ends of
 * the pipes or terminals, with -1 for one that is closed. Its output and error ends are
 * non-blocking, because the waits poll them in short slices. The watching functions read /proc, so
 * they need Linux.
 */
#include "tests/support/child_process.h"

#include <cstdio>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {
namespace {

// Adds the flag to those already set; setting O_NONBLOCK alone would clear others such as
// O_APPEND.
void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads whatever is there now and appends it. The descriptor must be non-blocking, or the loop
// would wait for the writer after the first bytes. At the end of the stream it closes the
// descriptor and sets the caller's copy to -1, so later calls return at once.
void drain(int& fd, std::string& into) {
    if (fd < 0) return;
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) {
            into.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        // EAGAIN and EINTR leave the descriptor open for the next call. Other errors count as the
        // end: Linux reports EIO, not a count of 0, on a terminal's master once its other side is
        // closed.
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
            close(fd);
            fd = -1;
        }
        return;
    }
}

// The steady clock keeps deadlines right when the system's time is changed during a test.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The emulator's command words, empty for a native build.
std::vector<std::string> emulatorWords() {
    std::vector<std::string> words;
#if defined(RELAX19_EMULATOR)
    // Split at white space only, without quoting, so a word of the command cannot contain a space.
    std::istringstream in(RELAX19_EMULATOR);
    for (std::string word; in >> word;) words.push_back(word);
#endif
    return words;
}

// A new pseudo-terminal's master side, with its settings changed by
// `adjust`; `name` receives the path of its other side.
int openPseudoTerminal(std::string& name, void (*adjust)(termios&)) {
    // O_NOCTTY keeps the terminal from becoming the test process's own, and O_CLOEXEC keeps the
    // master out of the started program, so that closing it in the test really hangs the terminal
    // up.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) abort();
    name = ptsname(master);
    termios settings {};
    tcgetattr(master, &settings);
    adjust(settings);
    // Applied before the child opens the other side, so the program never sees the default
    // settings.
    tcsetattr(master, TCSANOW, &settings);
    return master;
}

}  // namespace

std::vector<std::string> commandWords(const std::string& program) {
    std::vector<std::string> words = emulatorWords();
    words.push_back(program);
    return words;
}

bool underEmulation() {
#if defined(RELAX19_EMULATOR)
    return true;
#else
    return false;
#endif
}

bool windowsPrograms() {
#if defined(RELAX19_TARGET_WINDOWS)
    return true;
#else
    return false;
#endif
}

// Finds the PT_INTERP segment by walking the program headers, and returns the path stored there.
// An unreadable file, one that is not 64-bit, or a program without such a segment, as a statically
// linked one, gives an empty string.
std::string dynamicLoaderOf(const std::string& program) {
    if (windowsPrograms()) return "";
    std::ifstream file(program, std::ios::binary);
    Elf64_Ehdr header {};
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header) || header.e_ident[EI_CLASS] != ELFCLASS64)
        return "";
    for (int index = 0; index < header.e_phnum; ++index) {
        Elf64_Phdr segment {};
        file.seekg(static_cast<std::streamoff>(header.e_phoff + index * sizeof segment));
        if (!file.read(reinterpret_cast<char*>(&segment), sizeof segment)) return "";
        if (segment.p_type != PT_INTERP) continue;
        std::string path(segment.p_filesz, '\0');
        file.seekg(static_cast<std::streamoff>(segment.p_offset));
        if (!file.read(path.data(), static_cast<std::streamsize>(path.size()))) return "";
        // The segment's size includes the terminating zero; going through c_str() drops it, so the
        // result compares equal to an ordinary path.
        return path.c_str();
    }
    return "";
}

void skipRow(const std::string& row, const std::string& reason) {
    std::printf("  row not applicable: %s: %s\n", row.c_str(), reason.c_str());
}

// A row is selected when its label contains one of the alternatives in RELAX19_TEST_ROWS,
// separated by '|'; unset or empty selects every row. For "ab|cd" the loop tries positions 0 to 2,
// then 3 to 5, and stops at start 6. An empty alternative, as after a trailing '|', is found in
// every label.
bool rowSelected(const std::string& label) {
    const char* wanted = std::getenv("RELAX19_TEST_ROWS");
    if (!wanted || !wanted[0]) return true;
    const std::string alternatives = wanted;
    for (std::size_t start = 0; start <= alternatives.size();) {
        const std::size_t end = std::min(alternatives.find('|', start), alternatives.size());
        if (label.find(alternatives.substr(start, end - start)) != std::string::npos) return true;
        start = end + 1;
    }
    return false;
}

// Prepares everything that can be prepared before the fork, lets the child rearrange its own
// descriptors and limits, and keeps only the parent's ends. The returned Child should go to
// finishChild, which reaps the process and removes the temporary input file.
Child startChild(const std::string& program, const ChildOptions& options) {
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    int inputPipe[2] = {-1, -1};
    // O_CLOEXEC marks both ends, while the copies dup2 makes on 0, 1 and 2 do not inherit it. The
    // program thus holds just those copies, and the end of a stream shows as soon as they are
    // closed.
    if (options.output == OutputTo::pipe && pipe2(outputPipe, O_CLOEXEC) != 0) abort();
    if (pipe2(errorPipe, O_CLOEXEC) != 0) abort();
    if (options.input == InputFrom::text && pipe2(inputPipe, O_CLOEXEC) != 0) abort();
    if (options.output == OutputTo::pipe && options.pipeSize > 0) fcntl(outputPipe[1], F_SETPIPE_SZ, options.pipeSize);
    if (options.output == OutputTo::pipe && options.prefillOutput > 0) {
        const std::string filler(static_cast<std::size_t>(options.prefillOutput), '.');
        // Nothing reads the pipe yet, so a filler larger than its capacity would block here for
        // good; that is why the size is set first. The dots come out ahead of the program's own
        // output.
        if (write(outputPipe[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size())) abort();
    }
    if (options.errorPipeSize > 0) fcntl(errorPipe[1], F_SETPIPE_SZ, options.errorPipeSize);
    if (options.prefillError > 0) {
        const std::string filler(static_cast<std::size_t>(options.prefillError), '.');
        if (write(errorPipe[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size())) abort();
    }
    // The flag belongs to the pipe's end, shared with the child.
    if (options.output == OutputTo::pipe && options.nonBlockingOutput) setNonBlocking(outputPipe[1]);
    // Only the read end changes; the parent's write end is a separate open file and keeps
    // blocking.
    if (options.input == InputFrom::text && options.nonBlockingInput) setNonBlocking(inputPipe[0]);
    // Raw, so the terminal hands the bytes on as they were written.
    int terminal = -1;
    std::string terminalName;
    if (options.output == OutputTo::closedWithTerminal || options.output == OutputTo::terminal)
        terminal = openPseudoTerminal(terminalName, [](termios& settings) { cfmakeraw(&settings); });
    int errorTerminal = -1;
    std::string errorTerminalName;
    if (options.error == ErrorTo::terminal)
        errorTerminal = openPseudoTerminal(errorTerminalName, [](termios& settings) { cfmakeraw(&settings); });

    // Made before the fork: the child only execs.
    std::vector<std::string> words = options.native ? std::vector<std::string> {program} : commandWords(program);
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must be complete by now and must outlive the
    // exec.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // In its line mode, as a user types at it, but without echo.
    int typing = -1;
    std::string typedTerminalName;
    if (options.input == InputFrom::terminal) {
        switch (options.terminalMode) {
            case TerminalMode::line:
                typing = openPseudoTerminal(typedTerminalName, [](termios& settings) {
                    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
                });
                break;
            case TerminalMode::charactersAtOnce:
                typing = openPseudoTerminal(typedTerminalName, [](termios& settings) {
                    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL);
                    // With both at 0 a read returns at once, with 0 bytes when nothing has been
                    // typed.
                    settings.c_cc[VMIN] = 0;
                    settings.c_cc[VTIME] = 0;
                });
                break;
            case TerminalMode::raw:
                typing = openPseudoTerminal(typedTerminalName, [](termios& settings) { cfmakeraw(&settings); });
                break;
        }
    }
    std::string inputFile;
    // Only a file made here is recorded for removal later; one named by inputPath belongs to the
    // caller and stays.
    if (options.input == InputFrom::file && options.inputPath.empty()) {
        inputFile = temporaryPath("input");
        writeFile(inputFile, options.inputText);
    }
    const std::string inputPath = options.inputPath.empty() ? inputFile : options.inputPath;

    // The terminal's signals as a shell's foreground job has them, however
    // the tests were started (a background job ignores SIGINT and SIGQUIT),
    // and from the fork on: a signal sent to a child that has not yet
    // reached the program must not be lost.
    for (const int signalNumber : {SIGINT, SIGQUIT, SIGHUP}) signal(signalNumber, SIG_DFL);
    const pid_t pid = fork();
    if (pid == 0) {
        // A new session has no controlling terminal, which lets the first terminal opened below
        // become it. It must therefore come before any of those opens.
        if (options.newSession || terminal >= 0 || typing >= 0 || errorTerminal >= 0) setsid();
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
        // An ignored signal stays ignored across the exec, whereas a handler would be reset to the
        // default.
        for (const int signalNumber : options.ignoredSignals) signal(signalNumber, SIG_IGN);
        if (options.addressSpaceLimit >= 0) {
            const rlimit limit {static_cast<rlim_t>(options.addressSpaceLimit), static_cast<rlim_t>(options.addressSpaceLimit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (options.stackLimit >= 0) {
            const rlimit limit {static_cast<rlim_t>(options.stackLimit), static_cast<rlim_t>(options.stackLimit)};
            setrlimit(RLIMIT_STACK, &limit);
        }
        if (options.processorTimeLimit >= 0) {
            // Only the soft limit is set: the program gets SIGXCPU when it reaches it, and no hard
            // limit follows with SIGKILL.
            const rlimit limit {static_cast<rlim_t>(options.processorTimeLimit), RLIM_INFINITY};
            setrlimit(RLIMIT_CPU, &limit);
        }
        if (options.fileSizeLimit >= 0) {
            const rlimit limit {static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Removal comes first, so a name that is in both lists ends up set.
        for (const auto& name : options.unset) unsetenv(name.c_str());
        for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
        // writeInput makes the test process ignore SIGPIPE, and later children would inherit that
        // through fork and exec.
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        // Starting from an empty set gives the program exactly the blocked signals asked for,
        // whatever the test's own mask is; the mask survives the exec.
        sigemptyset(&none);
        for (const int signalNumber : options.blockedSignals) sigaddset(&none, signalNumber);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        switch (options.input) {
            case InputFrom::text: dup2(inputPipe[0], 0); break;
            case InputFrom::devNull: {
                const int fd = open("/dev/null", O_RDONLY);
                dup2(fd, 0);
                break;
            }
            case InputFrom::closed: close(0); break;
            case InputFrom::file: {
                const int fd = open(inputPath.c_str(), O_RDONLY);
                if (fd < 0) _exit(126);
                dup2(fd, 0);
                close(fd);
                break;
            }
            case InputFrom::terminal: {
                // The first terminal a session leader opens becomes its own.
                const int fd = open(typedTerminalName.c_str(), O_RDWR);
                if (fd < 0) _exit(126);
                dup2(fd, 0);
                // If the test itself runs with descriptor 0 closed, open returns 0, and closing it
                // would take the terminal away again.
                if (fd != 0) close(fd);
                break;
            }
        }
        switch (options.output) {
            case OutputTo::pipe: dup2(outputPipe[1], 1); break;
            case OutputTo::file: {
                const int fd = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(fd, 1);
                close(fd);
                break;
            }
            case OutputTo::appendFile: {
                const int fd = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                dup2(fd, 1);
                close(fd);
                break;
            }
            case OutputTo::devFull: {
                // Writes to /dev/full fail with ENOSPC, as on a full disk.
                const int fd = open("/dev/full", O_WRONLY);
                dup2(fd, 1);
                close(fd);
                break;
            }
            case OutputTo::closed: close(1); break;
            case OutputTo::closedWithTerminal: {
                // The first terminal a session leader opens becomes its own.
                // Kept open on a spare descriptor, so the terminal is not hung up.
                const int fd = open(terminalName.c_str(), O_RDWR);
                // The copy on 9 lacks the close-on-exec flag, so the program keeps its terminal
                // although its standard output is closed.
                if (fd >= 0 && fd != 9) {
                    dup2(fd, 9);
                    close(fd);
                }
                close(1);
                break;
            }
            case OutputTo::inherit: break;
            case OutputTo::terminal: {
                const int fd = open(terminalName.c_str(), O_RDWR);
                if (fd < 0) _exit(126);
                dup2(fd, 1);
                if (fd != 1) close(fd);
                break;
            }
        }
        if (options.closeError) {
            close(2);
        } else if (options.error == ErrorTo::outputTerminal) {
            // Copies whatever descriptor 1 has become, so the output has to be arranged before the
            // error stream.
            dup2(1, 2);
        } else if (options.error == ErrorTo::terminal) {
            const int fd = open(errorTerminalName.c_str(), O_RDWR);
            if (fd < 0) _exit(126);
            dup2(fd, 2);
            if (fd != 2) close(fd);
        } else {
            dup2(errorPipe[1], 2);
        }
        if (options.runAsUser >= 0 && geteuid() == 0) {
            // Groups and group id go first: once setuid has given up root, the other two calls
            // would be refused. Without root the option has no effect.
            if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.runAsUser)) != 0 ||
                setuid(static_cast<uid_t>(options.runAsUser)) != 0)
                _exit(126);
        }
        // After the change of user, which would otherwise be refused as
        // over the limit; lowering a limit needs no privilege.
        if (options.processLimit >= 0) {
            const rlimit limit {static_cast<rlim_t>(options.processLimit), static_cast<rlim_t>(options.processLimit)};
            setrlimit(RLIMIT_NPROC, &limit);
        }
        execvp(argv[0], argv.data());
        // 127 tells a failed exec from 126, a failed preparation, as shells do. _exit skips the
        // exit handlers and the buffered output copied from the test process, which would
        // otherwise appear twice.
        _exit(127);
    }
    Child child;
    child.pid = pid;
    // The parent has to drop its copies of the write ends, or drain would never meet the end of
    // the stream after the child has gone.
    if (outputPipe[1] >= 0) close(outputPipe[1]);
    close(errorPipe[1]);
    if (inputPipe[0] >= 0) close(inputPipe[0]);
    child.inputFd = typing >= 0 ? typing : inputPipe[1];
    child.inputFile = inputFile;
    // Without a pipe or terminal for input, inputFd is -1 and this does nothing. Otherwise it
    // blocks while the pipe is full, and the child's output is not read meanwhile.
    if (inputFile.empty()) writeInput(child, options.inputText);
    // A terminal stays open until the test hangs it up or the child ends.
    if (typing < 0 && !options.keepInputOpen && child.inputFd >= 0) {
        // Closing the write end is what gives the program its end of input; with keepInputOpen it
        // goes on waiting for more.
        close(child.inputFd);
        child.inputFd = -1;
    }
    child.outputFd = terminal >= 0 ? terminal : outputPipe[0];
    if (errorTerminal >= 0) {
        close(errorPipe[0]);
        child.errorFd = errorTerminal;
    } else {
        child.errorFd = errorPipe[0];
    }
    if (options.closeOutputReadEnd && child.outputFd >= 0) {
        // With no reader left on a pipe, the program's next write raises SIGPIPE, or fails with
        // EPIPE where that signal is ignored.
        close(child.outputFd);
        child.outputFd = -1;
    }
    if (child.outputFd >= 0) setNonBlocking(child.outputFd);
    setNonBlocking(child.errorFd);
    return child;
}

void writeInput(Child& child, const std::string& text) {
    // A child that has gone is a refused write here, not the end of the test.
    signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < text.size() && child.inputFd >= 0) {
        const ssize_t count = write(child.inputFd, text.data() + written, text.size() - written);
        // A write may take only part of the text or be interrupted, so the loop resumes from the
        // count already written. Any other failure ends it quietly, and the caller is not told.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        written += static_cast<std::size_t>(count);
    }
}

namespace {
// Searches all that has been collected, so a text split between two reads is still found. What is
// read here goes to `collected` and will not appear again in finishChild's result. It returns
// false once the time is up or the stream has ended without the text.
bool waitForText(int& fd, std::string& collected, const std::string& text, double seconds) {
    const double deadline = now() + seconds;
    while (collected.find(text) == std::string::npos) {
        if (now() > deadline || fd < 0) return collected.find(text) != std::string::npos;
        pollfd entry {fd, POLLIN, 0};
        poll(&entry, 1, 20);
        drain(fd, collected);
    }
    return true;
}
}  // namespace

bool waitForOutput(Child& child, std::string& collected, const std::string& text, double seconds) {
    return waitForText(child.outputFd, collected, text, seconds);
}

bool waitForError(Child& child, std::string& collected, const std::string& text, double seconds) {
    return waitForText(child.errorFd, collected, text, seconds);
}

// Both streams are drained in each round while waiting, since a child blocked on a full pipe would
// never end. On timeout the child is killed and then reaped, so it does not remain as a zombie.
ChildResult finishChild(Child& child, double seconds) {
    ChildResult result;
    const double deadline = now() + seconds;
    int status = 0;
    for (;;) {
        drain(child.outputFd, result.output);
        drain(child.errorFd, result.error);
        const pid_t done = waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid) break;
        if (now() > deadline) {
            result.timedOut = true;
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            break;
        }
        // poll skips negative descriptors, so once both streams have closed this is a plain pause
        // of 10 ms between checks of the child.
        pollfd entries[2] = {{child.outputFd, POLLIN, 0}, {child.errorFd, POLLIN, 0}};
        poll(entries, 2, 10);
    }
    // What the pipes still hold once the child has gone.
    for (int round = 0; round < 50 && (child.outputFd >= 0 || child.errorFd >= 0); ++round) {
        drain(child.outputFd, result.output);
        drain(child.errorFd, result.error);
        // A process the child left behind may still hold the write end, and then the end of the
        // stream does not come. The 50 rounds limit this wait to little more than 50 ms.
        if (child.outputFd >= 0 || child.errorFd >= 0) usleep(1000);
    }
    if (child.outputFd >= 0) close(child.outputFd);
    if (child.errorFd >= 0) close(child.errorFd);
    if (child.inputFd >= 0) close(child.inputFd);
    child.outputFd = child.errorFd = child.inputFd = -1;
    if (!child.inputFile.empty()) std::remove(child.inputFile.c_str());
    // After a timeout this usually reports SIGKILL, but a child that ended just before the kill
    // shows its own status; timedOut is what tells the cases apart.
    if (WIFEXITED(status)) {
        result.exited = true;
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

ChildResult runChild(const std::string& program, const ChildOptions& options, double seconds) {
    Child child = startChild(program, options);
    return finishChild(child, seconds);
}

}  // namespace testing_support

namespace testing_support {

namespace {

// User plus system time from /proc/<pid>/stat, fields 14 and 15, counted
// after the parenthesised command name; -1 once the process is gone.
double cpuSecondsOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return -1.0;
    // The command name may itself contain spaces and parentheses, so the last ')' is the one that
    // ends it.
    const auto nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) return -1.0;
    // Skipping ") " makes the first word field 3, the number the loop starts from.
    std::istringstream fields(text.substr(nameEnd + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) user = std::stoull(field);
        if (number == 15) system = std::stoull(field);
    }
    // The fields count clock ticks: 150 user and 50 system ticks at 100 a second make 2.0 seconds.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

double cpuSecondsUsed(const Child& child) { return cpuSecondsOf(child.pid); }

// Waits for processor time used, not time passed, so a test can tell that the program is really
// computing even on a busy machine. It returns false when the process is gone or `seconds` have
// passed.
bool waitForCpuSeconds(const Child& child, double cpuSeconds, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const double used = cpuSecondsOf(child.pid);
        if (used < 0.0) return false;
        if (used >= cpuSeconds) return true;
        usleep(20000);
    }
    return false;
}

}  // namespace testing_support

namespace testing_support {

// WNOWAIT leaves the child to be reaped, so finishChild can still collect its status. With WNOHANG
// waitid also returns 0 when nothing has ended, and si_pid, zeroed beforehand, tells the two
// apart.
bool childEnded(const Child& child) {
    siginfo_t information {};
    return waitid(P_PID, static_cast<id_t>(child.pid), &information, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           information.si_pid == child.pid;
}

// Waits until at least `threads` of the child's threads sleep at once in a kernel function whose
// name contains one of the alternatives in `channel`, separated by '|'. The count starts anew in
// each round, so threads seen there at different times do not add up.
bool waitForWaitChannel(const Child& child, const std::string& channel, double seconds, int threads) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const std::string tasks = "/proc/" + std::to_string(child.pid) + "/task/";
    auto sleepsThere = [&](const std::string& current) {
        for (std::size_t start = 0; start <= channel.size();) {
            const std::size_t end = std::min(channel.find('|', start), channel.size());
            // An empty text matches nothing, not even an empty alternative.
            if (!current.empty() && current.find(channel.substr(start, end - start)) != std::string::npos) return true;
            start = end + 1;
        }
        return false;
    };
    while (std::chrono::steady_clock::now() < deadline && !childEnded(child)) {
        int sleeping = 0;
        if (DIR* folder = opendir(tasks.c_str())) {
            while (const dirent* entry = readdir(folder))
                if (entry->d_name[0] != '.' && sleepsThere(readFile(tasks + entry->d_name + "/wchan"))) ++sleeping;
            closedir(folder);
        }
        if (sleeping >= threads) return true;
        usleep(10000);
    }
    return false;
}

int threadCount(const Child& child) {
    DIR* folder = opendir(("/proc/" + std::to_string(child.pid) + "/task").c_str());
    if (!folder) return -1;
    int count = 0;
    // The folder has one entry for each thread, besides "." and "..".
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.') ++count;
    closedir(folder);
    return count;
}

namespace {

// Whether the signal is pending for the process or any of its threads,
// from the masks of /proc/<pid>/task/<tid>/status.
bool pendingIn(const std::string& status, int signalNumber) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        // ShdPnd holds signals sent to the whole process, SigPnd those sent to the one thread.
        if (line.rfind("ShdPnd:", 0) != 0 && line.rfind("SigPnd:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        // Signal n is bit n - 1 of the hexadecimal mask: SIGINT, 2, is 0x2 and SIGTERM, 15, is
        // 0x4000.
        if (mask & (1ull << (signalNumber - 1))) return true;
    }
    return false;
}

}  // namespace

// Call this after sending the signal: one not yet sent is not pending either and gives true at
// once. A signal the program keeps blocked stays pending until the time is up. False also means
// that the child ended first.
bool waitUntilTaken(const Child& child, int signalNumber, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const std::string tasks = "/proc/" + std::to_string(child.pid) + "/task/";
    while (std::chrono::steady_clock::now() < deadline && !childEnded(child)) {
        bool pending = false;
        if (DIR* folder = opendir(tasks.c_str())) {
            while (const dirent* entry = readdir(folder))
                if (entry->d_name[0] != '.' && pendingIn(readFile(tasks + entry->d_name + "/status"), signalNumber))
                    pending = true;
            closedir(folder);
        }
        if (!pending) return true;
        usleep(10000);
    }
    return false;
}

}  // namespace testing_support
