// The diagnostic switches of the environment, on real diagnostics.
#include "tests/support/child_process.h"
#include "tests/support/report_texts.h"

#include <cctype>
#include <csignal>
#include <cstring>
#include <regex>
#include <sstream>
#include <gtest/gtest.h>

namespace {

using namespace testing_support;

const char* const severeLine = "vexlog: severe (30): open failure, unit -1, file some.file\r\n";
const std::string noncontinuable = "vexlog: severe (169): Program Exception - noncontinuable exception\r\n";
const std::string& header = tracebackHeader;
// The signal of a breakpoint: s390x's is an illegal instruction to a
// program that no debugger watches.
#if defined(__s390x__)
constexpr int breakpointSignal = SIGILL;
#else
constexpr int breakpointSignal = SIGTRAP;
#endif
// Of the processor the programs run on, which for a Windows build's tests
// may not be this one's; a register shows as many hexadecimal digits as
// it has.
#if defined(RELAX19_PROGRAMS_X86_32)
const char* const firstRegister = "EAX = ";
const char* const programCounter = "EIP = ";
constexpr int registerDigits = 8;
#elif defined(__x86_64__)
const char* const firstRegister = "RAX = ";
const char* const programCounter = "RIP = ";
constexpr int registerDigits = 16;
#elif defined(__s390x__)
const char* const firstRegister = "R0  = ";
const char* const programCounter = "PSWA= ";
constexpr int registerDigits = 16;
#elif defined(__powerpc64__)
const char* const firstRegister = "R0  = ";
const char* const programCounter = "NIP = ";
constexpr int registerDigits = 16;
#elif defined(__riscv)
const char* const firstRegister = "PC  = ";
const char* const programCounter = "PC  = ";
constexpr int registerDigits = 16;
#else
const char* const firstRegister = "X0  = ";
const char* const programCounter = "PC  = ";
constexpr int registerDigits = 2 * static_cast<int>(sizeof(void*));
#endif

struct SwitchCase {
    const char* label;
    const char* mode;
    std::vector<std::pair<std::string, std::string>> environment;
    int status;            // -1: ended by a signal
    int signal;
    std::string errorStart;  // what standard error begins with
    bool errorEmpty;
    const char* firstRoutine = nullptr;  // the traceback's first frame, where it matters
    int windowsStatus = -1;              // for a signal's row: the low byte of the code; -1: the signal's
};

// What a parent sees when the system's default handling ends the program:
// on POSIX the signal, on Windows the exception's code as exit status, of
// which a POSIX parent (the tests under Wine) sees the low byte.
int windowsStatusOfSignal(int signalNumber) {
    switch (signalNumber) {
        case SIGABRT: return 0x25;  // the noncontinuable exception, 0xC0000025
        case SIGSEGV: return 0x05;  // access violation, 0xC0000005
        case SIGTRAP: return 0x03;  // breakpoint, 0x80000003
        default: return -1;
    }
}

// The routine column of the traceback's first frame.
std::string firstFrameRoutine(const std::string& error) {
    const std::size_t headerAt = error.find(header);
    if (headerAt == std::string::npos) return "";
    std::istringstream frame(error.substr(headerAt + header.size()));
    std::string image, pc, routine;
    frame >> image >> pc >> routine;
    return routine;
}

TEST(Switches, TableOfDiagnosticSwitches) {
    const SwitchCase cases[] = {
        // A diagnostic's traceback begins at the routine that reports it.
        {"plain severe", "severe", {}, 30, 0, std::string(severeLine) + header, false, "issueDiagnostic"},
        {"no traceback", "severe", {{"TES_DISABLE_STACK_TRACE", "1"}}, 30, 0, severeLine, false},
        // The raised exception is reported like any other, from the frame
        // that raised it.
        {"debug exception", "severe", {{"TES_GENERATE_DEBUG_EXCEPTION", "y"}}, 169, 0,
         std::string("vexlog: severe (169): Program Exception - noncontinuable exception\r\n") + header, false, "run"},
        // In place of a fault's report, as of any other diagnostic: the
        // raised exception is reported, from the frame where the fault arose.
        {"debug exception in place of an access violation's report", "null-write",
         {{"TES_GENERATE_DEBUG_EXCEPTION", "y"}}, 169, 0, noncontinuable + header, false, "nullWrite"},
        {"debug exception in place of an illegal instruction's report", "illegal",
         {{"TES_GENERATE_DEBUG_EXCEPTION", "y"}}, 169, 0, noncontinuable + header, false, "illegalHere"},
#if defined(__x86_64__)
        {"debug exception in place of a division's report", "divide", {{"TES_GENERATE_DEBUG_EXCEPTION", "y"}}, 169,
         0, noncontinuable + header, false, "divideByZero"},
#endif
        {"debug exception in place of a stack overflow's report", "recursion",
         {{"TES_GENERATE_DEBUG_EXCEPTION", "y"}}, 169, 0, noncontinuable + header, false, "recurse"},
        {"debug exception in place of a fault's verbose report", "null-write",
         {{"TES_GENERATE_DEBUG_EXCEPTION", "y"}, {"TES_ENABLE_VERBOSE_STACK_TRACE", "1"}}, 169, 0,
         noncontinuable + firstRegister, false},
        {"debug exception and a fault, exceptions ignored", "null-write",
         {{"TES_GENERATE_DEBUG_EXCEPTION", "y"}, {"TES_IGNORE_EXCEPTIONS", "t"}}, -1, SIGSEGV, "", true},
        {"debugger: a fault reported in place of the debug exception, then passed on", "null-write",
         {{"TES_GENERATE_DEBUG_EXCEPTION", "y"}, {"TES__IS_DEBUGGER_PRESENT", "1"}}, -1, SIGSEGV,
         "vexlog: severe (157): Program Exception - access violation\r\n" + header, false, "nullWrite"},
        {"debug exception ignored", "severe", {{"TES_GENERATE_DEBUG_EXCEPTION", "y"}, {"TES_IGNORE_EXCEPTIONS", "t"}},
         -1, SIGABRT, "", true},
        {"debugger: debug exception reported, then passed on", "severe",
         {{"TES_GENERATE_DEBUG_EXCEPTION", "y"}, {"TES__IS_DEBUGGER_PRESENT", "1"}}, -1, SIGABRT,
         std::string("vexlog: severe (169): Program Exception - noncontinuable exception\r\n") + header, false, "run"},
        {"ignore exceptions", "null-write", {{"TES_IGNORE_EXCEPTIONS", "t"}}, -1, SIGSEGV, "", true},
        {"ignore a breakpoint", "breakpoint", {{"TES_IGNORE_EXCEPTIONS", "t"}}, -1, breakpointSignal, "", true},
        // The overflowed stack has no room for the system's own handling:
        // the process still ends as that handling ends it.
        {"ignore a stack overflow", "recursion", {{"TES_IGNORE_EXCEPTIONS", "t"}}, -1, SIGSEGV, "", true, nullptr,
         0xFD},
        {"debugger: stack overflow reported, then passed on", "recursion", {{"TES__IS_DEBUGGER_PRESENT", "1"}}, -1,
         SIGSEGV, "vexlog: severe (170): Program Exception - stack overflow\r\n" + header, false, "recurse", 0xFD},
        {"debugger: breakpoint abandons the run", "breakpoint", {{"TES__IS_DEBUGGER_PRESENT", "1"}}, 0, 0, "", true},
        {"debugger: fault reported, then passed on", "null-write", {{"TES__IS_DEBUGGER_PRESENT", "1"}}, -1, SIGSEGV,
         "vexlog: severe (157): Program Exception - access violation\r\n", false},
        {"debugger: severe, then breakpoint", "severe", {{"TES__IS_DEBUGGER_PRESENT", "1"}}, 0, 0, severeLine, false},
        {"verbose traceback", "null-write", {{"TES_ENABLE_VERBOSE_STACK_TRACE", "1"}}, 157, 0,
         std::string("vexlog: severe (157): Program Exception - access violation\r\n") + firstRegister, false},
        {"display off", "severe", {{"TES_DISABLE_DIAGNOSTIC_DISPLAY", "1"}}, 30, 0, "", true},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.label);
        ChildOptions options;
        options.arguments = {c.mode};
        options.environment = c.environment;
        const ChildResult result = runChild(FAULT_PROGRAM, options, 120);
        if (c.status >= 0) {
            EXPECT_TRUE(result.exited) << "signal " << result.signal;
            EXPECT_EQ(result.status, c.status);
        } else if (windowsPrograms()) {
            EXPECT_TRUE(result.exited) << "signal " << result.signal;
            EXPECT_EQ(result.status, c.windowsStatus >= 0 ? c.windowsStatus : windowsStatusOfSignal(c.signal));
            // Wine names the unhandled exception on standard error itself.
            if (c.errorEmpty) continue;
        } else {
            EXPECT_FALSE(result.exited);
            EXPECT_EQ(result.signal, c.signal);
            // An emulator names the signal that ended its program on
            // standard error itself; the program wrote nothing.
            if (underEmulation() && c.errorEmpty) continue;
        }
        if (c.errorEmpty)
            EXPECT_EQ(result.error, "");
        else
            EXPECT_EQ(result.error.rfind(c.errorStart, 0), 0u) << result.error;
        if (c.firstRoutine) {
            EXPECT_EQ(firstFrameRoutine(result.error), c.firstRoutine) << result.error;
        }
    }
}

// The verbose form: the registers, the lead line, then a block per frame
// with its address in its module, each routine there (inlined ones first)
// and the frame's first four parameters, or why they are not known.
TEST(Switches, VerboseTracebackHasItsFrameBlocks) {
    const std::string image = windowsPrograms() ? "fault_program.exe" : "fault_program";
    // Windows' walk reads them from the frame, where the unoptimized
    // fault program keeps them; the POSIX processors pass them in
    // registers that no frame keeps.
    const std::string knownParameters = registerDigits == 16
        ? "  Parameters 0000000000000011 0000000000000022 0000000000000033 0000000000000044 ("
        : "  Parameters 00000011 00000022 00000033 00000044 (";
    const std::string parameters =
        windowsPrograms() ? knownParameters : "  Parameters Unknown (passed in registers, which the frame does not keep)\n";
    const std::string noParameters =
        windowsPrograms() ? "  Parameters " : "  Parameters Unknown (passed in registers, which the frame does not keep)\n";
    struct Case {
        const char* label;
        const char* mode;
        bool throughLoader;
        std::vector<std::string> firstBlock;  // after "Frame 0: PC <address> = <image>+<offset>\n", in order
    };
    const Case cases[] = {
        {"null write", "null-write", false, {"  Routine nullWrite, line ", ", source fault_program.cpp\n", noParameters}},
        {"started through the dynamic loader", "null-write", true,
         {"  Routine nullWrite, line ", ", source fault_program.cpp\n", noParameters}},
        {"four parameters", "parameters", false,
         {"  Routine withParameters, line ", ", source fault_program.cpp\n", parameters}},
        // An emulator's walk may stop at the frame the inlined routines
        // lie in (qemu's of ppc64le does): the next frame is not asked of it.
        {"inlined code", "inlined", false,
         {"  Routine inlinedWrite, line ", "  Inlined in inlinedMiddle, line ", "  Inlined in inlineOuter, line ",
          ", source fault_program.cpp\n", noParameters, underEmulation() ? "" : "Frame 1: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ChildOptions options;
        options.arguments = {c.mode};
        options.environment = {{"TES_ENABLE_VERBOSE_STACK_TRACE", "1"}};
        std::string program = FAULT_PROGRAM;
        if (c.throughLoader) {
            if (windowsPrograms() || underEmulation() || dynamicLoaderOf(FAULT_PROGRAM).empty()) {
                skipRow(c.label, "no dynamic loader to start the program by hand");
                continue;
            }
            program = dynamicLoaderOf(FAULT_PROGRAM);
            options.arguments.insert(options.arguments.begin(), FAULT_PROGRAM);
        }
        const ChildResult result = runChild(program, options, 60);
        const std::string value = "[0-9A-F]{" + std::to_string(registerDigits) + "}";
        EXPECT_TRUE(std::regex_search(result.error, std::regex(programCounter + value + "(   |\n)"))) << result.error;
        const std::string lead = "\nTraceback symbolic or hex stack dump follows:\nFrame 0: PC ";
        std::size_t at = result.error.find(lead);
        ASSERT_NE(at, std::string::npos) << result.error;
        at += lead.size();
        const std::size_t address = at;
        while (at < result.error.size() && std::isxdigit(static_cast<unsigned char>(result.error[at]))) ++at;
        EXPECT_EQ(at - address, static_cast<std::size_t>(registerDigits)) << result.error;
        EXPECT_EQ(result.error.compare(at, 4 + image.size(), " = " + image + "+"), 0) << result.error;
        for (const std::string& piece : c.firstBlock) {
            const std::size_t found = result.error.find(piece, at);
            ASSERT_NE(found, std::string::npos) << piece << " in " << result.error;
            // Nothing of a later frame comes between.
            EXPECT_EQ(result.error.substr(at, found - at).find("Frame "), std::string::npos) << result.error;
            at = found + piece.size();
        }
    }
}

TEST(Switches, FullSourcePathOnRequest) {
    ChildOptions options;
    options.arguments = {"null-write"};
    options.environment = {{"TES_FULL_SRC_FILE_SPEC", "1"}};
    const ChildResult result = runChild(FAULT_PROGRAM, options, 60);
    if (windowsPrograms()) {
        // A drive and the folders, as the system writes a path.
        EXPECT_NE(result.error.find(":\\"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("tests\\support\\fault_program.cpp\n"), std::string::npos) << result.error;
        return;
    }
    EXPECT_NE(result.error.find("  /"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("tests/support/fault_program.cpp\n"), std::string::npos) << result.error;
}

TEST(Switches, LogFileGetsTheDiagnosticAppendedAndDisplayCanBeOff) {
    const std::string log = temporaryPath("log");
    writeFile(log, "earlier content\n");
    ChildOptions options;
    options.arguments = {"severe"};
    options.environment = {{"TES_DIAGNOSTIC_LOG_FILE", log}, {"TES_DISABLE_DIAGNOSTIC_DISPLAY", "true"}};
    const ChildResult result = runChild(FAULT_PROGRAM, options, 60);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 30);
    EXPECT_EQ(result.error, "");
    const std::string content = readFile(log);
    EXPECT_EQ(content.rfind(std::string("earlier content\n") + severeLine + header, 0), 0u) << content;
    std::remove(log.c_str());

    // A log that cannot be opened changes nothing else.
    options.environment = {{"TES_DIAGNOSTIC_LOG_FILE", "/nonexistent-relax19/log"}};
    const ChildResult unlogged = runChild(FAULT_PROGRAM, options, 60);
    EXPECT_EQ(unlogged.status, 30);
    EXPECT_EQ(unlogged.error.rfind(severeLine, 0), 0u);
}

TEST(Switches, StandardErrorReopenedOnTess0) {
    const std::string file = temporaryPath("stderr");
    writeFile(file, "kept\n");
    ChildOptions options;
    options.arguments = {"severe"};
    options.environment = {{"TESS0", file}};
    const ChildResult result = runChild(FAULT_PROGRAM, options, 60);
    EXPECT_EQ(result.status, 30);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(readFile(file).rfind(std::string("kept\n") + severeLine, 0), 0u);
    std::remove(file.c_str());

    // One that cannot be opened leaves standard error as it was.
    options.environment = {{"TESS0", "/nonexistent-relax19/err"}};
    const ChildResult unmoved = runChild(FAULT_PROGRAM, options, 60);
    EXPECT_EQ(unmoved.error.rfind(severeLine, 0), 0u);
}

TEST(Finish, SecondFinishReturnsZeroAndWritesNothing) {
    ChildOptions options;
    options.arguments = {"lines-then-finish-twice"};
    options.environment = {{"TESS_BUFFERED", "1"}};
    const ChildResult result = runChild(FAULT_PROGRAM, options, 60);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    // Block mode: the held lines come out at the first finish, after what
    // was written straight to standard output.
    EXPECT_EQ(result.output, "marker\n first line\r\n second line\r\n");
    EXPECT_EQ(result.error, "second finish 0\n");
}

}  // namespace
