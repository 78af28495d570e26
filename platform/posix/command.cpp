#include "platform/command.h"

#include "platform/posix/signals.h"

#include <cerrno>
#include <iterator>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace relax19::platform {
namespace {

// The interrupts the terminal sends to the command: while it runs, this
// process ignores them, as POSIX's system() does, and waits for it.
constexpr int commandInterrupts[] = {SIGINT, SIGQUIT};
constexpr int commandInterruptCount = static_cast<int>(std::size(commandInterrupts));

}  // namespace

void runCommandLine(const char* commandLine) {
    // Ignored, and open in this thread, so that one sent meanwhile is
    // dropped, not kept for the event thread, which would take it once
    // the command had ended. Ignoring drops any that is pending too.
    // The command is started with fork, not posix_spawn, which keeps every
    // signal blocked here until the command has started: one sent then
    // would be kept.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before[commandInterruptCount] {};
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (int index = 0; index < commandInterruptCount; ++index) {
        sigaction(commandInterrupts[index], &ignore, &before[index]);
        sigaddset(&interrupts, commandInterrupts[index]);
    }
    sigset_t mask;
    pthread_sigmask(SIG_UNBLOCK, &interrupts, &mask);

    sigset_t defaults;
    sigset_t childMask;
    prepareChildSignals(defaults, childMask);
    // The command gets the interrupts with their usual action, unless this
    // process was started with them ignored (a background job's).
    for (int index = 0; index < commandInterruptCount; ++index)
        if (!ignoresSignal(before[index])) sigaddset(&defaults, commandInterrupts[index]);

    // The terminal's mode as the pause reads it, to be found again however
    // the command leaves it (an interpreter stopped by control-C while it
    // read keys one by one).
    termios settings {};
    const bool terminal = tcgetattr(STDIN_FILENO, &settings) == 0;

    char shell[] = "/bin/sh";
    char option[] = "-c";
    char* arguments[] = {shell, option, const_cast<char*>(commandLine), nullptr};
    pid_t child = fork();
    if (child < 0) {
        // No copy of this process to be had (memory committed strictly):
        // a spawn needs none, and runs the command all the same.
        posix_spawnattr_t attributes;
        if (posix_spawnattr_init(&attributes) == 0) {
            posix_spawnattr_setsigdefault(&attributes, &defaults);
            posix_spawnattr_setsigmask(&attributes, &childMask);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
            if (posix_spawn(&child, shell, nullptr, &attributes, arguments, environ) != 0) child = -1;
            posix_spawnattr_destroy(&attributes);
        }
    } else if (child == 0) {
        // Only what is safe in the copy of a process with threads.
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
            if (sigismember(&defaults, signalNumber) == 1) sigaction(signalNumber, &standard, nullptr);
        sigprocmask(SIG_SETMASK, &childMask, nullptr);
        execve(shell, arguments, environ);
        _exit(127);
    }
    if (child > 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }

    // Only from the terminal's foreground: a job in the background does
    // not own the terminal, and would be stopped for changing it.
    if (terminal && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
        while (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0 && errno == EINTR) {
        }
    }
    // Blocked again before the actions come back: one that comes between
    // is this process's again, and waits for the event thread.
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    for (int index = 0; index < commandInterruptCount; ++index) sigaction(commandInterrupts[index], &before[index], nullptr);
}

}  // namespace relax19::platform
