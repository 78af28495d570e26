// Commits one real fault, named by its first argument, under the process
// services, as the benchmark would run into it.
#include "platform/file_lock.h"
#include "platform/output_handle.h"
#include "run/pause.h"
#include "report/report_writer.h"
#include "services/diagnostics.h"
#include "services/division_check.h"
#include "services/finish.h"
#include "services/process_services.h"
#include "workers/team.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#if !defined(_WIN32)
// Whether the signal waits in the set pending for the whole process.
bool pendingForProcess(int signalNumber) {
    char text[4096];
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return false;
    const std::size_t length = std::fread(text, 1, sizeof text - 1, status);
    std::fclose(status);
    text[length] = '\0';
    const char* line = std::strstr(text, "ShdPnd:");
    if (!line) return false;
    const unsigned long long set = std::strtoull(line + 7, nullptr, 16);
    return (set >> (signalNumber - 1)) & 1u;
}
#endif

const char* mode = "";
const char* argument = "";

__attribute__((noinline)) void nullWrite() { *static_cast<volatile int*>(nullptr) = 1; }
#if defined(__x86_64__) || defined(__i386__)
__attribute__((noinline)) void illegalHere() { __asm__ volatile("ud2"); }
__attribute__((noinline)) void breakHere() { __asm__ volatile("int3"); }
__attribute__((noinline)) void privilegedHere() { __asm__ volatile("hlt"); }
#elif defined(__aarch64__)
__attribute__((noinline)) void illegalHere() { __asm__ volatile("udf #0"); }
__attribute__((noinline)) void breakHere() { __asm__ volatile("brk #0"); }
// No instruction here is privileged in the sense of the report: an EL1
// instruction at EL0 is an undefined one.
__attribute__((noinline)) void privilegedHere() { illegalHere(); }
#elif defined(__s390x__)
// Opcode 0 is no instruction; 0x0001 is the one debuggers plant, which
// the system reports as an illegal instruction where no debugger is
// attached (the report's breakpoint is then an illegal instruction).
__attribute__((noinline)) void illegalHere() { __asm__ volatile(".short 0x0000"); }
__attribute__((noinline)) void breakHere() { __asm__ volatile(".short 0x0001"); }
__attribute__((noinline)) void privilegedHere() { __asm__ volatile("ptlb"); }
#elif defined(__powerpc64__)
__attribute__((noinline)) void illegalHere() { __asm__ volatile(".long 0"); }
__attribute__((noinline)) void breakHere() { __asm__ volatile("trap"); }
__attribute__((noinline)) void privilegedHere() { __asm__ volatile("mfmsr 3" ::: "r3"); }
#elif defined(__riscv) && __riscv_xlen == 64
__attribute__((noinline)) void illegalHere() { __asm__ volatile("unimp"); }
__attribute__((noinline)) void breakHere() { __asm__ volatile("ebreak"); }
// A machine-mode register read in user mode is an illegal instruction:
// the processor tells a privileged one apart no further.
__attribute__((noinline)) void privilegedHere() { __asm__ volatile("csrr t0, mstatus" ::: "t0"); }
#else
#error "the fault program knows x86-64, AArch64, s390x, ppc64le and riscv64"
#endif
__attribute__((noinline)) int divideByZero() {
    volatile int zero = 0;
    volatile int one = 1;
    return one / zero;
}
// Jumps where no code is: the walk of the stack must not read there.
__attribute__((noinline)) void wildJump() {
    void (*volatile target)() = reinterpret_cast<void (*)()>(0x1234);
    target();
}
__attribute__((noinline)) void nullCall() {
    void (*volatile target)() = nullptr;
    target();
}
}  // namespace

// A template routine, not inlined, in a namespace: its symbol is mangled
// with both.
namespace faults {
template <int Count>
__attribute__((noinline)) void inTemplate() {
    *static_cast<volatile int*>(nullptr) = Count;
}
}  // namespace faults

namespace {

// A fault in code inlined twice over: the traceback's rows name each
// routine, the innermost first, with the line where each one is.
__attribute__((always_inline)) inline void inlinedWrite() { *static_cast<volatile int*>(nullptr) = 2; }
__attribute__((always_inline)) inline void inlinedMiddle() {
    inlinedWrite();
}
__attribute__((noinline)) void inlineOuter() {
    inlinedMiddle();
}

// A fault in a routine with four parameters of known values.
__attribute__((noinline)) void withParameters(std::uintptr_t first, std::uintptr_t second, std::uintptr_t third,
                                              std::uintptr_t fourth) {
    *static_cast<volatile std::uintptr_t*>(nullptr) = first + second + third + fourth;
}

volatile bool keepGoing = true;
__attribute__((noinline)) int recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return keepGoing ? recurse(depth + 1) + frame[0] : 0;
}

// Writes over this frame's saved frame pointer and return address, the
// return address now inside `recurse`, whose caller's frame is found
// through the smashed frame pointer; then faults. Where each processor's
// unoptimised code keeps them, from the frame address: x86 (32- and
// 64-bit) and AArch64 a frame record there; s390x the register save area there, the frame
// pointer (r11) and the return address (r14) in their registers' slots;
// POWER the back chain there to the caller's stack pointer, with the
// return address 16 bytes above that and the frame pointer (r31) just
// below it; RISC-V both just below the frame address.
__attribute__((noinline)) void smashedFrame() {
    void** frame = static_cast<void**>(__builtin_frame_address(0));
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
    void** savedFramePointer = frame;
    void** returnAddress = frame + 1;
#elif defined(__s390x__)
    void** savedFramePointer = frame + 11;
    void** returnAddress = frame + 14;
#elif defined(__powerpc64__)
    void** caller = static_cast<void**>(frame[0]);
    void** savedFramePointer = caller - 1;
    void** returnAddress = caller + 2;
#elif defined(__riscv)
    void** savedFramePointer = frame - 2;
    void** returnAddress = frame - 1;
#endif
    *savedFramePointer = reinterpret_cast<void*>(0x1000);
    *returnAddress = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(&recurse) + 16);
    nullWrite();
}

void say(const char* text) { write(2, text, std::strlen(text)); }

#if defined(_WIN32)
// An exception of a code no table names, as a language runtime raises
// one: it comes to the report when nothing catches it.
__attribute__((noinline)) void raiseOwnCode() { RaiseException(0xE0000123u, 0, 0, nullptr); }
#endif

// The fault named after "worker-" on the second thread of a team of two,
// as a worker of the sweeps would commit it.
void faultInWorker(int thread, void*) {
    if (thread != 1) return;
    if (!std::strcmp(mode, "worker-null-write")) nullWrite();
    if (!std::strcmp(mode, "worker-recursion")) recurse(0);
}

void run() {
    if (!std::strncmp(mode, "worker-", 7)) {
        const int processors[] = {-1, -1};
        relax19::workers::startTeam(2, processors);
        relax19::workers::runOnTeam(faultInWorker, nullptr);
    }
    if (!std::strcmp(mode, "null-write")) nullWrite();
    else if (!std::strcmp(mode, "illegal")) illegalHere();
    else if (!std::strcmp(mode, "breakpoint")) breakHere();
    else if (!std::strcmp(mode, "privileged")) privilegedHere();
    else if (!std::strcmp(mode, "divide")) {
        const int quotient = divideByZero();
        std::fprintf(stderr, "divided: %d\n", quotient);
    }
    else if (!std::strcmp(mode, "recursion")) recurse(0);
#if !defined(_WIN32)
    // A fault signal sent from outside; Windows has no such thing.
    else if (!std::strcmp(mode, "kill-segv")) kill(getpid(), SIGSEGV);
#endif
#if defined(_WIN32)
    else if (!std::strcmp(mode, "own-code")) raiseOwnCode();
#endif
    else if (!std::strcmp(mode, "wild-jump")) wildJump();
    else if (!std::strcmp(mode, "template")) faults::inTemplate<3>();
    else if (!std::strcmp(mode, "null-call")) nullCall();
    else if (!std::strcmp(mode, "inlined")) inlineOuter();
    else if (!std::strcmp(mode, "parameters")) withParameters(0x11, 0x22, 0x33, 0x44);
    else if (!std::strcmp(mode, "smashed-frame")) smashedFrame();
    else if (!std::strcmp(mode, "division-check")) {
        relax19::services::checkDivisionFlaw();
        say("division check passed\n");
    } else if (!std::strcmp(mode, "severe")) {
        const relax19::services::FormatArgument arguments[] = {relax19::services::numberArgument(-1), relax19::services::textArgument("some.file")};
        relax19::services::issueDiagnostic(relax19::services::openFailure, arguments, 2);
    } else if (!std::strcmp(mode, "lines-then-finish-twice")) {
        relax19::bench::reportLine({relax19::bench::textItem("first line")});
        relax19::bench::reportLine({relax19::bench::textItem("second line")});
        write(1, "marker\n", 7);
        relax19::services::finishRun();
        const int second = relax19::services::finishRun();
        std::fprintf(stderr, "second finish %d\n", second);
    } else if (!std::strcmp(mode, "pause")) {
        relax19::bench::pauseAtEnd(argument, std::strlen(argument));
    } else if (!std::strcmp(mode, "lines-then-pause")) {
        relax19::bench::reportLine({relax19::bench::textItem("first line")});
        relax19::bench::pauseAtEnd("", 0);
#if !defined(_WIN32)
    } else if (!std::strcmp(mode, "lines-through-a-hang-up-then-pause")) {
        // Works on, as a run does, until its terminal has hung up (a
        // minute at most), then ends as a run does.
        relax19::bench::reportLine({relax19::bench::textItem("first line")});
        termios settings {};
        for (int round = 0; round < 6000 && !(tcgetattr(0, &settings) != 0 && errno == EIO); ++round) usleep(10000);
        relax19::bench::reportLine({relax19::bench::textItem("second line")});
        relax19::bench::pauseAtEnd("", 0);
    } else if (!std::strcmp(mode, "unsplit-step")) {
        // Sends itself the signal inside an unsplit step and waits until it
        // has been taken: a console event's, out of the process's pending
        // set and its ending begun; one whose default action would end the
        // process, held there, pending (no thread of the program takes
        // it). A minute at most; then writes. The signal takes effect after
        // the step.
        const int signalNumber = std::atoi(argument);
        relax19::services::beginUnsplitStep();
        kill(getpid(), signalNumber);
        const bool event = signalNumber == SIGINT || signalNumber == SIGQUIT || signalNumber == SIGHUP;
        for (int round = 0; round < 60000; ++round) {
            if (event ? !pendingForProcess(signalNumber) && relax19::services::processEndClaimedElsewhere()
                      : pendingForProcess(signalNumber))
                break;
            usleep(1000);
        }
        write(1, "whole\n", 6);
        relax19::services::endUnsplitStep();
        write(1, "after\n", 6);
#endif
    } else if (!std::strcmp(mode, "lines-then-fault")) {
        relax19::bench::reportLine({relax19::bench::textItem("before the fault")});
        nullWrite();
    } else if (!std::strcmp(mode, "unsplit-step-told")) {
        // Says it is inside an unsplit step, and waits there until an event
        // the test sends has begun the process's end (a minute at most);
        // then writes. The event takes effect after the step, on every
        // system.
        relax19::services::beginUnsplitStep();
        std::fputs("inside\n", stdout);
        std::fflush(stdout);
        for (int round = 0; round < 60000 && !relax19::services::processEndClaimedElsewhere(); ++round)
            relax19::platform::sleepMilliseconds(1);
        std::fputs("whole\n", stdout);
        std::fflush(stdout);
        relax19::services::endUnsplitStep();
        std::fputs("after\n", stdout);
        std::fflush(stdout);
    } else if (!std::strcmp(mode, "hold-record-lock")) {
        // Another run's writer of the record, as this system's programs
        // take its lock: says whether it holds the lock of the file named,
        // and keeps it until its input ends.
        relax19::platform::OutputHandle handle = relax19::platform::noHandle;
        const bool held = relax19::platform::openSharedFile(argument, handle) == 0 &&
                          relax19::platform::tryLockFile(handle) == relax19::platform::FileLock::taken;
        std::fputs(held ? "taken\n" : "not taken\n", stdout);
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // The runtime's own writes as they are, a line end as LF, as the
    // tests expect of every system.
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
#endif
    if (argc > 1) mode = argv[1];
    if (argc > 2) argument = argv[2];
    relax19::services::startProcessServices();
    relax19::services::runUnderServices(run);
}
