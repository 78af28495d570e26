// Real processor faults in a small program under the process services.
#include "tests/support/child_process.h"
#include "tests/support/report_texts.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace testing_support;

const std::string& header = tracebackHeader;

#if defined(RELAX19_HAVE_LIBIBERTY)
constexpr bool hasDemangler = true;
#else
constexpr bool hasDemangler = false;
#endif

// The program's module as the traceback names it.
std::string faultImage() { return windowsPrograms() ? "fault_program.exe" : "fault_program"; }

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The columns of a traceback row.
struct Row {
    std::string image, pc, routine, line, source;
};
Row rowOf(const std::string& text) {
    Row row;
    std::istringstream in(text);
    in >> row.image >> row.pc >> row.routine >> row.line >> row.source;
    // The routine's column, 17 wide after image and PC, as written.
    row.routine = text.size() > 29 ? text.substr(29, 17) : "";
    return row;
}

TEST(Faults, EachFaultGivesItsDiagnosticTracebackAndStatus) {
    const std::string accessViolation = "vexlog: severe (157): Program Exception - access violation\r";
    struct Case {
        const char* mode;
        int status;
        std::string message;  // empty: the fault does not trap on this processor
        const char* routine;  // the faulting routine, first frame; null: no code there
        const char* pc;       // the first frame's PC where no module holds it
        const char* written = nullptr;  // where nothing traps: how what the program writes begins
        // The routines into which the faulting one was inlined, innermost
        // first: rows of their own at the same PC, each with its own line.
        std::vector<const char*> inlinedIn = {};
    };
    const std::string illegalInstruction = "vexlog: severe (168): Program Exception - illegal instruction\r";
    const std::string divideByZero = "vexlog: severe (164): Program Exception - integer divide by zero\r";
    const std::string privilegedInstruction = "vexlog: severe (166): Program Exception - privileged instruction\r";
    const Case cases[] = {
        {"null-write", 157, accessViolation, "nullWrite", nullptr},
        {"illegal", 168, illegalInstruction, "illegalHere", nullptr},
        {"breakpoint", 159, "vexlog: severe (159): Program Exception - breakpoint\r", "breakHere", nullptr},
#if defined(__x86_64__) || defined(__s390x__)
        {"divide", 164, divideByZero, "divideByZero", nullptr},
#elif defined(__aarch64__)
        // Dividing by zero does not trap: the quotient is 0 on AArch64,
        // all ones on RISC-V, and left undefined by POWER.
        {"divide", 0, "", nullptr, nullptr, "divided: 0\n"},
#elif defined(__riscv)
        {"divide", 0, "", nullptr, nullptr, "divided: -1\n"},
#else
        {"divide", 0, "", nullptr, nullptr, "divided: "},
#endif
#if defined(__s390x__)
        // qemu-user decodes none of the system's instructions: there this
        // one is an unknown one.
        {"privileged", underEmulation() ? 168 : 166, underEmulation() ? illegalInstruction : privilegedInstruction,
         "privilegedHere", nullptr},
#elif defined(__x86_64__) || defined(__powerpc64__)
        {"privileged", 166, privilegedInstruction, "privilegedHere", nullptr},
#elif defined(__riscv)
        // A privileged instruction is an illegal one to the processor.
        {"privileged", 168, illegalInstruction, "privilegedHere", nullptr},
#else
        // An instruction of a higher level is an undefined one.
        {"privileged", 168, illegalInstruction, "illegalHere", nullptr},
#endif
        {"recursion", 170, "vexlog: severe (170): Program Exception - stack overflow\r", "recurse", nullptr},
        // On a worker thread of the sweeps, as on the main one.
        {"worker-null-write", 157, accessViolation, "nullWrite", nullptr},
        {"worker-recursion", 170, "vexlog: severe (170): Program Exception - stack overflow\r", "recurse", nullptr},
        // Faults whose frames mislead the walk of the stack: the traceback
        // ends where the walk can go no further, the report goes on.
        {"wild-jump", 157, accessViolation, nullptr, "00001234"},
        {"null-call", 157, accessViolation, nullptr, "00000000"},
        {"smashed-frame", 157, accessViolation, "nullWrite", nullptr},
        // Windows names the routine from its debug data, arguments and all.
        {"template", 157, accessViolation,
         (windowsPrograms() || hasDemangler) ? "inTemplate<3> " : "inTemplate ", nullptr},
        {"inlined", 157, accessViolation, "inlinedWrite ", nullptr, nullptr, {"inlinedMiddle ", "inlineOuter "}},
    };
    // How the program is started: as a parent starts it, with every fault
    // signal blocked (a parent's mask is inherited), or by hand through the
    // dynamic loader, where the system's name of the program is the
    // loader's, and the traceback must still name the program's frames
    // from the program's own file.
    enum class Start { direct, blocked, throughLoader };
    const std::string loader = dynamicLoaderOf(FAULT_PROGRAM);
    // Every row is tried; a failing one does not hide the rows after it.
    for (const Start start : {Start::direct, Start::blocked, Start::throughLoader})
    for (const Case& c : cases) {
        // Wine takes the fault signals for itself; a mask is a POSIX parent's.
        if (start == Start::blocked && windowsPrograms()) continue;
        if (start == Start::throughLoader && (windowsPrograms() || underEmulation() || loader.empty())) {
            if (&c == &cases[0])
                skipRow("started through the dynamic loader",
                        windowsPrograms() ? "a Windows program has no dynamic loader to start it"
                        : underEmulation() ? "the emulator loads the program itself"
                                           : "the program names no dynamic loader (a static build)");
            continue;
        }
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(start == Start::blocked         ? "fault signals blocked at the start"
                     : start == Start::throughLoader ? "started through " + loader
                                                     : "started directly");
        ChildOptions options;
        options.arguments = {c.mode};
        if (start == Start::blocked) options.blockedSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};
        if (start == Start::throughLoader) options.arguments.insert(options.arguments.begin(), FAULT_PROGRAM);
        const ChildResult result = runChild(start == Start::throughLoader ? loader : FAULT_PROGRAM, options, 120);
        if (!result.exited) {
            ADD_FAILURE() << "ended by signal " << result.signal;
            continue;
        }
        EXPECT_EQ(result.status, c.status);
        if (c.message.empty()) {
            EXPECT_EQ(result.error.rfind(c.written, 0), 0u) << result.error;
            EXPECT_EQ(result.error.back(), '\n') << result.error;
            continue;
        }
        const auto lines = splitLines(result.error);
        if (lines.size() < 3u) {
            ADD_FAILURE() << result.error;
            continue;
        }
        EXPECT_EQ(lines[0], c.message);
        EXPECT_EQ(lines[1] + "\n", header);
        // Image, offset, routine, line, source of the faulting frame.
        std::istringstream frame(lines[2]);
        std::string image, pc, routine, line, source;
        frame >> image >> pc >> routine >> line >> source;
        EXPECT_EQ(pc.size(), 8u) << lines[2];
        if (c.routine) {
            EXPECT_EQ(image, faultImage()) << lines[2];
            // The routine's column, 17 wide after image and PC.
            EXPECT_EQ(lines[2].substr(29, 17).rfind(c.routine, 0), 0u) << lines[2];
            EXPECT_GT(std::atoi(line.c_str()), 0) << lines[2];
            EXPECT_EQ(source, "fault_program.cpp") << lines[2];
        } else {
            EXPECT_EQ(image + " " + pc + " " + routine, std::string("Unknown ") + c.pc + " Unknown") << lines[2];
        }
        // The inline chain: rows of the same image and PC, each routine with
        // a line of its own; the fixture's routines follow each other down
        // its source, so each line lies below the one before.
        for (std::size_t level = 0; level < c.inlinedIn.size(); ++level) {
            if (lines.size() < level + 4) {
                ADD_FAILURE() << "no row for " << c.inlinedIn[level] << ":\n" << result.error;
                break;
            }
            const Row inner = rowOf(lines[2 + level]);
            const Row outer = rowOf(lines[3 + level]);
            EXPECT_EQ(outer.image + " " + outer.pc, inner.image + " " + inner.pc) << lines[3 + level];
            EXPECT_EQ(outer.routine.rfind(c.inlinedIn[level], 0), 0u) << lines[3 + level];
            EXPECT_EQ(outer.source, "fault_program.cpp") << lines[3 + level];
            if (!windowsPrograms()) {
                EXPECT_GT(std::atoi(outer.line.c_str()), std::atoi(inner.line.c_str())) << lines[3 + level];
                continue;
            }
            // The line where an inlining routine is: Wine's imagehlp
            // (SymGetLineFromInlineContext) gives nearby code's instead, so
            // the program leaves it Unknown.
            if (level == 0) skipRow("the line of each inlining routine", "Wine's imagehlp gives nearby code's");
            EXPECT_EQ(outer.line, "Unknown") << lines[3 + level];
        }
        // Every row of the program's own image names a routine of the
        // program's own source or says Unknown: none is named from another
        // file's debug data (the loader's, when started through it).
        for (std::size_t index = 2; index < lines.size(); ++index) {
            const Row row = rowOf(lines[index]);
            if (row.image != faultImage()) continue;
            EXPECT_EQ(row.source.find("rtld"), std::string::npos) << lines[index];
            EXPECT_EQ(row.source.find("dl-"), std::string::npos) << lines[index];
        }
        EXPECT_LE(lines.size(), 22u);
        // The walk stops at the outermost frame: no frame after the first
        // is a return address of nothing.
        for (std::size_t index = 3; index < lines.size(); ++index) {
            std::istringstream later(lines[index]);
            std::string laterImage, laterPc;
            later >> laterImage >> laterPc;
            EXPECT_TRUE(laterPc != "FFFFFFFF" && laterPc != "00000000") << lines[index];
        }
    }
}

// The program's file replaced while it runs (a rebuild, an upgrade): its
// frames are named from the file it was started from, which the system
// still holds, or not at all; never from the new file's debug data.
TEST(Faults, ProgramFileReplacedWhileRunningIsNeverReadForNames) {
    if (windowsPrograms()) GTEST_SKIP() << "Windows keeps a running program's file from being replaced";
    const std::string loader = dynamicLoaderOf(FAULT_PROGRAM);
    struct Case {
        const char* label;
        bool throughLoader;
        bool named;  // the program's frames keep their names
    };
    // Started directly, the system's handle on the program's file is the
    // old file's; through the loader, only the file's name is known, and
    // that now names another file.
    const Case cases[] = {{"started directly", false, true}, {"started through the dynamic loader", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.throughLoader && (underEmulation() || loader.empty())) {
            skipRow(c.label, "no dynamic loader to start the program by hand");
            continue;
        }
        const std::string program = temporaryPath("replaced_program");
        writeFile(program, readFile(FAULT_PROGRAM));
        ASSERT_EQ(chmod(program.c_str(), 0700), 0);
        ChildOptions options;
        options.arguments = {"pause"};
        options.keepInputOpen = true;
        if (c.throughLoader) options.arguments.insert(options.arguments.begin(), program);
        Child child = startChild(c.throughLoader ? loader : program, options);
        std::string output;
        EXPECT_TRUE(waitForOutput(child, output, "Tessera Pause", 60));
        // Another program of the build, with debug data of its own, in its place.
        writeFile(program + ".new", readFile(RELAX19_BINARY));
        EXPECT_EQ(rename((program + ".new").c_str(), program.c_str()), 0);
        // To the thread at the pause, the program's main one: sent to the
        // process, the signal may go to its console-event thread instead.
        syscall(SYS_tgkill, child.pid, child.pid, SIGSEGV);
        const ChildResult result = finishChild(child, 60);
        std::remove(program.c_str());
        ASSERT_TRUE(result.exited) << "signal " << result.signal;
        EXPECT_EQ(result.status, 157);
        const std::string image = program.substr(program.rfind('/') + 1).substr(0, 17);
        int programRows = 0;
        int namedRows = 0;
        for (const std::string& line : splitLines(result.error)) {
            const Row row = rowOf(line);
            if (row.image != image) continue;
            ++programRows;
            if (row.routine.rfind("Unknown ", 0) == 0) continue;
            ++namedRows;
            // Named, then from the fault program's own sources, where the
            // benchmark's driver has no part.
            EXPECT_EQ(row.source.find("driver.cpp"), std::string::npos) << line;
        }
        // An emulator's walk out of the system call the pause waits in may
        // end in the C library (qemu's of ppc64le does).
        if (!underEmulation()) {
            EXPECT_GT(programRows, 0) << result.error;
        }
        // An emulator opens the program's file by its name when asked for
        // the system's handle on it: then only the name is known there too.
        if (c.named && !underEmulation()) {
            EXPECT_GT(namedRows, 0) << result.error;
        } else {
            EXPECT_EQ(namedRows, 0) << result.error;
        }
    }
}

// The program's own file under a name or in a folder from outside: the
// traceback names it, its control bytes escaped so that no line of
// standard error is forged and nothing reaches the terminal as a command,
// and a path deeper than the traceback's buffers cut, not the name.
TEST(Faults, ProgramNamedFromOutsideIsShownSafely) {
    const std::string hostileName = "r\nvexlog: fake\x1B[7m";
    struct Case {
        const char* label;
        std::string depth;     // folders between the scratch folder and the program
        std::string name;      // the program's file name
        std::string image;     // the Image column of the first frame, as it must read; empty: none (verbose)
        bool verbose = false;  // TES_ENABLE_VERBOSE_STACK_TRACE
    };
    std::string deep;
    while (deep.size() < 1261) deep += std::string(100, 'd') + "/";
    const Case cases[] = {
        {"a name with a line end and a terminal's escape sequence", "", hostileName, "r\\nvexlog: fake  "},
        {"the same, the verbose traceback", "", hostileName, "", true},
        {"a folder 1,313 bytes deep", deep, "fault_program", "fault_program    "},
        {"a folder 1,313 bytes deep, a name from outside", deep, hostileName, "r\\nvexlog: fake  "},
    };
    for (const Case& c : cases) {
        if (!rowSelected(c.label)) continue;
        SCOPED_TRACE(c.label);
        if (windowsPrograms()) {
            skipRow(c.label, c.depth.empty() ? "a Windows file name holds no control byte (nor a colon)"
                                             : "a Windows program's path is limited to 260 characters");
            continue;
        }
        const std::string scratch = temporaryPath("named");
        std::string folder = scratch;
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        std::vector<std::string> made = {folder};
        for (std::size_t start = 0; start < c.depth.size();) {
            const std::size_t slash = c.depth.find('/', start);
            folder += '/';
            folder.append(c.depth, start, slash - start);
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder.size();
            made.push_back(folder);
            start = slash + 1;
        }
        const std::string program = folder + "/" + c.name;
        writeFile(program, readFile(FAULT_PROGRAM));
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        ChildOptions options;
        options.arguments = {"null-write"};
        if (c.verbose) options.environment = {{"TES_ENABLE_VERBOSE_STACK_TRACE", "1"}};
        const ChildResult result = runChild(program, options, 120);
        std::remove(program.c_str());
        for (auto made_folder = made.rbegin(); made_folder != made.rend(); ++made_folder) rmdir(made_folder->c_str());
        ASSERT_TRUE(result.exited) << "signal " << result.signal;
        EXPECT_EQ(result.status, 157);
        const auto lines = splitLines(result.error);
        ASSERT_GE(lines.size(), 3u) << result.error;
        EXPECT_EQ(lines[0], "vexlog: severe (157): Program Exception - access violation\r");
        // Every line the program's own: none forged, no control byte but
        // the line ends.
        std::string forged;
        for (const std::string& line : lines) {
            bool control = false;
            for (std::size_t at = 0; at < line.size(); ++at) {
                const auto byte = static_cast<unsigned char>(line[at]);
                if (!(byte == '\r' && at + 1 == line.size()) && (byte < 0x20 || byte == 0x7F)) control = true;
            }
            if (control || line.rfind("vexlog: fake", 0) == 0) forged += line + "\n";
        }
        EXPECT_EQ(forged, "") << result.error;
        if (!c.image.empty()) {
            EXPECT_EQ(lines[2].substr(0, 17), c.image) << result.error;
        }
        if (c.verbose) {
            EXPECT_NE(result.error.find(" = r\\nvexlog: fake\\x1B[7m+"), std::string::npos) << result.error;
        }
    }
}

// A code that no row of the table names, raised as a language runtime
// raises its own and caught by nobody: the report's last row.
TEST(Faults, ExceptionOfAnotherCodeIsReportedByItsLowBits) {
    if (!windowsPrograms()) GTEST_SKIP() << "only Windows raises exceptions of a program's own codes";
    ChildOptions options;
    options.arguments = {"own-code"};
    const ChildResult result = runChild(FAULT_PROGRAM, options, 60);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 172);
    const auto lines = splitLines(result.error);
    ASSERT_GE(lines.size(), 4u) << result.error;
    EXPECT_EQ(lines[0], "vexlog: severe (172): Program Exception - exception code = 0x123 (291)\r");
    EXPECT_EQ(lines[1] + "\n", header);
    // The exception arose in the system's routine that raises it, called
    // from the program's.
    EXPECT_NE(result.error.find("raiseOwnCode"), std::string::npos) << result.error;
}

TEST(Faults, SegmentationSignalSentByAProcessIsAnAccessViolation) {
    if (windowsPrograms()) GTEST_SKIP() << "Windows has no fault that another process sends";
    for (const bool blocked : {false, true}) {
        ChildOptions options;
        options.arguments = {"kill-segv"};
        if (blocked) options.blockedSignals = {SIGSEGV};
        const ChildResult result = runChild(FAULT_PROGRAM, options, 60);
        ASSERT_TRUE(result.exited) << blocked;
        EXPECT_EQ(result.status, 157) << blocked;
    }
}

// The exception raised in place of a diagnostic, with its signal blocked
// when the program started.
TEST(Faults, DebugExceptionIsReportedWithItsSignalBlockedAtTheStart) {
    if (windowsPrograms()) GTEST_SKIP() << "a signal mask is what a POSIX parent hands on";
    ChildOptions options;
    options.arguments = {"severe"};
    options.environment = {{"TES_GENERATE_DEBUG_EXCEPTION", "y"}};
    options.blockedSignals = {SIGABRT, SIGSEGV};
    const ChildResult result = runChild(FAULT_PROGRAM, options, 60);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.status, 169);
    EXPECT_EQ(result.error.rfind("vexlog: severe (169): Program Exception - noncontinuable exception\r\n", 0), 0u)
        << result.error;
}

TEST(Faults, ReportLinesBeforeAFaultStayWritten) {
    ChildOptions options;
    options.arguments = {"lines-then-fault"};
    const ChildResult result = runChild(FAULT_PROGRAM, options, 60);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 157);
    EXPECT_EQ(result.output, " before the fault\r\n");
}

TEST(Faults, DivisionFlawEndsTheRunBeforeAnyOutput) {
    struct Case {
        const char* value;  // TES_RUN_FLAWED_PENTIUM; null: unset
        bool runs;
    };
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"no", false}, {"on", false},
                          {"1x", false},    {" 1", false}, {"Y", true},  {"yes", true}, {"true", true},
                          {"1", true},      {"007", true}};
    for (const Case& c : cases) {
        ChildOptions options;
        options.arguments = {"division-check"};
        if (c.value) options.environment = {{"TES_RUN_FLAWED_PENTIUM", c.value}};
        options.unset = {"TES_RUN_FLAWED_PENTIUM"};
        const std::string label = c.value ? c.value : "(unset)";
        SCOPED_TRACE(label);
        const ChildResult result = runChild(FAULT_PROGRAM_FLAWED, options, 60);
        EXPECT_TRUE(result.exited);
        if (c.runs) {
            EXPECT_EQ(result.status, 0) << label;
            EXPECT_EQ(result.error, "division check passed\n") << label;
        } else {
            EXPECT_EQ(result.status, 201) << label;
            EXPECT_EQ(result.error.rfind("vexlog: severe (201): Intel Pentium fdiv flaw detected, please update the "
                                         "processor\r\n" + std::string(header), 0),
                      0u)
                << label << ": " << result.error;
        }
        EXPECT_EQ(result.output, "");
    }
    // A processor that divides correctly passes whatever the switch holds.
    for (const char* value : {"0", "yes"}) {
        ChildOptions options;
        options.arguments = {"division-check"};
        options.environment = {{"TES_RUN_FLAWED_PENTIUM", value}};
        const ChildResult result = runChild(FAULT_PROGRAM, options, 60);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.error, "division check passed\n");
    }
}

}  // namespace
