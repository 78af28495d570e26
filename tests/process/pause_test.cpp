// The end-of-run pause with real input, in a small program under the services.
#include "tests/support/child_process.h"
#include "tests/support/report_texts.h"

// GCC 12 warns falsely about std::string assignment here (its bug 105651).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace testing_support;

const std::string& prompt = pausePrompt;

const std::string windowClose = "vexlog: error (200): program aborting due to window-CLOSE event\r\n";

// The line end of what a command writes: cmd.exe's echo ends its line with
// CR LF.
const std::string commandLineEnd = windowsPrograms() ? "\r\n" : "\n";
// A command that reads the line after its own and shows it, then the empty
// line that ends the pause. cmd.exe has no command that reads one line
// only (Wine's set /p takes all there is), so there the command reads to
// the end of the input, after which the pause ends as at the end of input.
const std::string readsNextLine = windowsPrograms() ? "more\nsecond\n" : "read x; echo got $x\nsecond\n\n";
const std::string nextLineShown = windowsPrograms() ? "second\n" : "got second\n";

// One line is one command, however the line arrives: whole, in pieces, or
// with other lines in one read; on a pipe as on a terminal.
TEST(Pause, CommandsRunUntilAnEmptyLine) {
    const std::string longLine = "echo " + std::string(1019, 'x') + "; echo TAIL\n";
    const std::string fittingLine = "echo " + std::string(1018, 'x') + "\n";  // 1024 bytes with its line end
    struct Case {
        const char* label;
        InputFrom input;
        std::vector<std::string> pieces = {};  // written one after another, a moment apart
        std::string output;               // all of standard output
        int status = 0;
        std::string error = "";           // all of standard error
        bool hangUp = false;              // the terminal hangs up after the pieces
        bool nonBlocking = false;         // input handed over non-blocking; pieces come after the prompt
        TerminalMode mode = TerminalMode::line;  // of InputFrom::terminal
        bool afterPrompt = false;         // the pieces come after the prompt
        std::vector<int> ignored = {};    // signals ignored when the program starts
        const char* notUnderWine = nullptr;  // why the row cannot be run under Wine; null: it can
        std::string shownBeforeNext = "";  // each piece after the first waits for standard output to hold this
    };
    constexpr const char* shellCommands = "a command of POSIX's shell";
    const Case cases[] = {
        {"empty line", InputFrom::text, {"\n"}, prompt},
        {"carriage return", InputFrom::text, {"\r\n"}, prompt},
        {"end of input", InputFrom::text, {}, prompt},
        {"standard input at its end", InputFrom::devNull, {}, prompt},
        {"standard input closed", InputFrom::closed, {}, prompt},
        {"typed echo, then Enter", InputFrom::text, {"echo typed at the pause\n"},
         prompt + "typed at the pause" + commandLineEnd + prompt},
        {"a line starting with a blank runs too", InputFrom::text, {" echo leading blank\n"},
         prompt + "leading blank" + commandLineEnd + prompt},
        {"several lines in one read run one by one", InputFrom::text, {"echo one\necho two\n\n"},
         prompt + "one" + commandLineEnd + prompt + "two" + commandLineEnd + prompt},
        {"an empty line among them ends the pause", InputFrom::text, {"echo a\n\necho AFTER\n"},
         prompt + "a" + commandLineEnd + prompt},
        {"a line in pieces is one command", InputFrom::text, {"echo AB", "CD\n"},
         prompt + "ABCD" + commandLineEnd + prompt},
        {"an unfinished line at the end of input runs nothing", InputFrom::text, {"echo unfinished"}, prompt},
        {"a line that just fits the read runs", InputFrom::text, {fittingLine},
         prompt + std::string(1018, 'x') + commandLineEnd + prompt},
        {"a line longer than the read runs not at all", InputFrom::text, {longLine, "echo AFTER\n"},
         prompt + prompt + "AFTER" + commandLineEnd + prompt},
        {"on a terminal: a typed line", InputFrom::terminal, {"echo typed\n", "\n"}, prompt + "typed\n" + prompt},
        {"on a terminal: a line longer than the read runs not at all", InputFrom::terminal, {longLine, "\n"},
         prompt + prompt},
        {"on a terminal that hangs up: the window-close event", InputFrom::terminal, {}, prompt, 2, windowClose, true},
        // The pause takes its line and no byte more: a command reads what
        // follows, as after a shell's prompt.
        {"a command reads the line that follows its own", InputFrom::text, {readsNextLine},
         prompt + nextLineShown + prompt},
        {"on a terminal: a command reads the next line typed", InputFrom::terminal,
         {"read x; echo got $x\n", "second\n", "\n"}, prompt + "got second\n" + prompt},
        // A line ends at CR, LF or CR LF; its end is not part of the command.
        {"a line ended by CR LF runs without its CR", InputFrom::text, {"echo abc\r\n\r\n"},
         prompt + "abc" + commandLineEnd + prompt},
        {"a lone CR ends a line", InputFrom::text, {"echo one\recho two\r\r"},
         prompt + "one" + commandLineEnd + prompt + "two" + commandLineEnd + prompt},
        {"a line in pieces split inside its CR LF", InputFrom::text, {"echo abc\r", "\necho def\n\n"},
         prompt + "abc" + commandLineEnd + prompt + "def" + commandLineEnd + prompt},
        // Nothing there yet is no end of input.
        {"non-blocking input: the pause waits for its line", InputFrom::text, {"echo late\n", "\n"},
         prompt + "late" + commandLineEnd + prompt, 0, "", false, true},
        // CR LF is taken whole before the command runs: a command that
        // reads the input gets the next line, not the LF as an empty one.
        {.label = "CR LF: a command reads the next line, not the rest of the line end", .input = InputFrom::text,
         .pieces = {"read x; echo \"got:[$x]\"\r\nDATA\r\n\r\n"}, .output = prompt + "got:[DATA\r]\n" + prompt,
         .notUnderWine = shellCommands},
        {.label = "CR LF split between two writes: the LF is waited for", .input = InputFrom::text,
         .pieces = {"read x; echo \"got:[$x]\"\r", "\nDATA\n\n"}, .output = prompt + "got:[DATA]\n" + prompt,
         .notUnderWine = shellCommands},
        {.label = "a CR at the end of a write, then a line: the line is the command's", .input = InputFrom::text,
         .pieces = {"read x; echo \"got:[$x]\"\r", "DATA\n\n"}, .output = prompt + "got:[DATA]\n" + prompt,
         .notUnderWine = shellCommands},
        {.label = "CR LF from a file", .input = InputFrom::file,
         .pieces = {"read x; echo \"got:[$x]\"\r\nDATA\r\n\r\n"}, .output = prompt + "got:[DATA\r]\n" + prompt,
         .notUnderWine = shellCommands},
        {.label = "on a terminal in raw mode: CR LF", .input = InputFrom::terminal,
         .pieces = {"read x; echo \"got:[$x]\"\r\nDATA\r\n\r\n"}, .output = prompt + "got:[DATA\r]\n" + prompt,
         .mode = TerminalMode::raw},
        {.label = "on a terminal in raw mode: lines ended by CR alone", .input = InputFrom::terminal,
         .pieces = {"echo one\recho two\r\r"}, .output = prompt + "one\n" + prompt + "two\n" + prompt,
         .mode = TerminalMode::raw},
        // Typed once the command has run, an LF is a line of its own.
        {.label = "on a terminal in raw mode: an LF typed after a CR-ended command is an empty line",
         .input = InputFrom::terminal, .pieces = {"echo one\r", "\n"}, .output = prompt + "one\n" + prompt,
         .mode = TerminalMode::raw, .shownBeforeNext = "one\n"},
        // A terminal in any mode: a read that gives nothing yet is no end.
        {.label = "on a terminal handing over what it has at once (min 0): the pause waits for its line",
         .input = InputFrom::terminal, .pieces = {"echo late\n", "\n"}, .output = prompt + "late\n" + prompt,
         .mode = TerminalMode::charactersAtOnce, .afterPrompt = true},
        {.label = "on a terminal in raw mode that hangs up: the window-close event", .input = InputFrom::terminal,
         .output = prompt, .status = 2, .error = windowClose, .hangUp = true, .mode = TerminalMode::raw},
        {.label = "on a terminal with min 0 that hangs up: the window-close event", .input = InputFrom::terminal,
         .output = prompt, .status = 2, .error = windowClose, .hangUp = true,
         .mode = TerminalMode::charactersAtOnce},
        // Started to outlive its terminal, the program keeps that promise.
        {.label = "on a terminal that hangs up, SIGHUP ignored from the start (nohup): as the end of input",
         .input = InputFrom::terminal, .output = prompt, .hangUp = true, .ignored = {SIGHUP}},
    };
    for (const Case& c : cases) {
        if (!rowSelected(c.label)) continue;
        SCOPED_TRACE(c.label);
        if (windowsPrograms() && c.input == InputFrom::terminal) {
            skipRow(c.label, "Wine puts a console of its own between a terminal and the program");
            continue;
        }
        if (windowsPrograms() && c.input == InputFrom::closed) {
            skipRow(c.label, "Wine hands a program started without a standard handle an invalid one in its place");
            continue;
        }
        if (windowsPrograms() && c.notUnderWine) {
            skipRow(c.label, c.notUnderWine);
            continue;
        }
        ChildOptions options;
        options.arguments = {"pause"};
        options.input = c.input;
        options.keepInputOpen = true;
        options.nonBlockingInput = c.nonBlocking;
        options.terminalMode = c.mode;
        options.ignoredSignals = c.ignored;
        if (c.input == InputFrom::file)
            for (const std::string& piece : c.pieces) options.inputText += piece;
        Child child = startChild(FAULT_PROGRAM, options);
        std::string output;
        if (c.nonBlocking || c.afterPrompt) {
            EXPECT_TRUE(waitForOutput(child, output, prompt, 30));
        }
        for (const std::string& piece : c.pieces) {
            if (c.input == InputFrom::file) break;
            if (&piece != &c.pieces.front() && !c.shownBeforeNext.empty()) {
                EXPECT_TRUE(waitForOutput(child, output, c.shownBeforeNext, 30));
            }
            writeInput(child, piece);
            usleep(300000);
        }
        if (c.hangUp) waitForOutput(child, output, prompt, 30);
        if (c.input == InputFrom::text || c.hangUp) {
            close(child.inputFd);
            child.inputFd = -1;
        }
        ChildResult result = finishChild(child, 30);
        EXPECT_TRUE(result.exited) << "signal " << result.signal << (result.timedOut ? ", timed out" : "");
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(output + result.output, c.output);
        EXPECT_EQ(result.error, c.error);
    }
}

// The hang-up reaches the pause as the end of its input and the run as
// the window-close event, at once: the event must win every time.
TEST(Pause, TerminalHangUpEndsTheRunAsTheWindowCloseDoes) {
    if (windowsPrograms()) GTEST_SKIP() << "Wine kills the program at a hang-up without a window-CLOSE";
    int endedAsWindowClose = 0;
    constexpr int runs = 100;
    for (int run = 0; run < runs; ++run) {
        ChildOptions options;
        options.arguments = {"pause"};
        options.input = InputFrom::terminal;
        Child child = startChild(FAULT_PROGRAM, options);
        std::string output;
        waitForOutput(child, output, prompt, 30);
        close(child.inputFd);
        child.inputFd = -1;
        const ChildResult result = finishChild(child, 30);
        if (result.exited && result.status == 2 && result.error == windowClose)
            ++endedAsWindowClose;
        else
            ADD_FAILURE() << "run " << run << ": status " << result.status << ", signal " << result.signal << ", "
                          << result.error;
    }
    EXPECT_EQ(endedAsWindowClose, runs);
}

TEST(Pause, PromptsForOtherTexts) {
    struct Case {
        const char* text;
        const char* output;
    };
    const Case cases[] = {{"123", "Tessera Pause - 123\n"}, {"Press on", "Press on\n"}};
    for (const Case& c : cases) {
        ChildOptions options;
        options.arguments.push_back("pause");
        options.arguments.push_back(c.text);
        options.inputText = "\n";
        EXPECT_EQ(runChild(FAULT_PROGRAM, options, 30).output, c.output);
    }
}

TEST(Pause, CommandsGetDefaultSignalsAndNothingBlocked) {
    if (windowsPrograms()) GTEST_SKIP() << "signal dispositions are POSIX's: a Windows command inherits no handler";
    ChildOptions options;
    options.arguments = {"pause"};
    options.inputText = "grep -E '^(SigBlk|SigIgn)' /proc/self/status\n";
    const ChildResult result = runChild(FAULT_PROGRAM, options, 30);
    EXPECT_NE(result.output.find("SigBlk:\t0000000000000000\n"), std::string::npos) << result.output;
    // SIGPIPE and SIGXFSZ, which the benchmark ignores, are back to default.
    const std::size_t at = result.output.find("SigIgn:\t");
    ASSERT_NE(at, std::string::npos) << result.output;
    const unsigned long long ignored = std::stoull(result.output.substr(at + 8, 16), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << result.output;
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << result.output;
}

}  // namespace

namespace {

// A loop that reads its own input, as a script runs the benchmark once a
// host: with RELAX19_NO_PAUSE set, each run ends after its report and
// record and reads nothing, so every host gets its run; without it the
// pause takes the loop's next line and runs it as a command.
TEST(Pause, NoPauseForScriptsThatReadTheirOwnInput) {
    struct Row {
        const char* value;  // null: unset
        bool everyHost;
    };
    const Row rows[] = {{"1", true}, {"yes", true}, {"0", false}, {nullptr, false}};
    std::string program;
    for (const std::string& word : commandWords(SHORT_RUN_PROGRAM)) program += "'" + word + "' ";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "unset");
        const std::string folder = temporaryPath("no-pause");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ChildOptions options;
        options.arguments = {"-c", "printf 'hostA\\nhostB\\n' | while read host; do " + program + "> \"$host.txt\"; done"};
        options.workingDirectory = folder;
        options.unset = {"TES_PRINT", "TESS_BUFFERED", "RELAX19_NO_PAUSE"};
        options.environment = {{"RELAX19_RECORD", folder + "/runs.jsonl"}};
        if (row.value) options.environment.push_back({"RELAX19_NO_PAUSE", row.value});
        options.input = InputFrom::devNull;
        options.native = true;
        const ChildResult result = runChild("/bin/sh", options, 120);
        ASSERT_TRUE(result.exited) << result.error;
        const std::string first = readFile(folder + "/hostA.txt");
        const std::vector<std::string> lines = splitCrLf(first);
        ASSERT_GE(lines.size(), 13u) << first << result.error;
        // Without the pause, the report and nothing else.
        if (row.everyHost) {
            EXPECT_TRUE(lines.size() == 14u && lines.back().empty()) << first;
        }
        EXPECT_EQ(first.find(pausePrompt) == std::string::npos, row.everyHost) << first;
        const std::string records = readFile(folder + "/runs.jsonl");
        EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), row.everyHost ? 2 : 1) << records;
        if (row.everyHost) {
            EXPECT_EQ(readFile(folder + "/hostB.txt"), first);
            EXPECT_EQ(result.error, "");
        } else {
            EXPECT_NE(access((folder + "/hostB.txt").c_str(), F_OK), 0) << "the pause ran the loop's line";
        }
        std::remove((folder + "/hostA.txt").c_str());
        std::remove((folder + "/hostB.txt").c_str());
        std::remove((folder + "/runs.jsonl").c_str());
        rmdir(folder.c_str());
    }
}

}  // namespace
