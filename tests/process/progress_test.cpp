// The progress line of the measured run: drawn on a terminal only, by a
// thread of its own, and erased before the report goes on, so the screen
// ends as it would without it; never in a pipe, a file, or the report.
// The benchmark with its clock scripted, held at its measured run's end
// reading until the test has seen what it shows meanwhile.
#include "tests/support/child_process.h"
#include "tests/support/report_texts.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace testing_support;

// The first drawing, a second into the measured run: 20 sweeps expected
// to take 60 s (a rehearsal of 3 that read 9 s).
const std::string firstDrawing = "\r Measuring: 1 s of about 60 s\r";

// The screen a terminal shows for the bytes: CR takes the cursor to the
// line's start, what follows writes over what was there; blanks at a
// line's end are not seen.
std::vector<std::string> screenOf(const std::string& bytes) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (const char byte : bytes) {
        if (byte == '\r') {
            column = 0;
        } else if (byte == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            std::string& line = lines.back();
            if (line.size() <= column) line.resize(column + 1, ' ');
            line[column++] = byte;
        }
    }
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    return lines;
}

enum class Drawn { nowhere, onOutput, onError };

struct Row {
    const char* label;
    OutputTo output;
    ErrorTo error;
    std::vector<std::pair<std::string, std::string>> environment;
    Drawn drawn;
};

struct HeldRun {
    ChildResult result;
    int threadsHeld = -1;
};

// Started held; released once the drawing is seen, or, where none is
// expected, once the run is held; then the pause ends at the input's end.
HeldRun heldRun(const Row& row) {
    ChildOptions options;
    options.arguments = {"hold"};
    options.output = row.output;
    options.error = row.error;
    options.environment = row.environment;
    options.unset = {"TES_PRINT", "TESS_BUFFERED", "TESS0", "TES_DIAGNOSTIC_LOG_FILE", "RELAX19_NO_PROGRESS",
                     "RELAX19_RECORD", "RELAX19_NO_PAUSE"};
    options.input = InputFrom::text;
    options.keepInputOpen = true;
    Child child = startChild(SHORT_RUN_PROGRAM, options);
    HeldRun run;
    std::string seen;
    // Wine's console rewrites the line's CRs as moves of its own.
    const std::string drawing = windowsPrograms() ? firstDrawing.substr(1, firstDrawing.size() - 2) : firstDrawing;
    if (row.drawn == Drawn::onOutput) {
        EXPECT_TRUE(waitForOutput(child, seen, drawing, 60)) << seen;
    }
    if (row.drawn == Drawn::onError) {
        EXPECT_TRUE(waitForError(child, seen, drawing, 60)) << seen;
    }
    // Held: the run's thread reads its input (under Wine, Wine's threads do
    // it, and the program has threads of Wine's).
    if (!windowsPrograms()) {
        EXPECT_TRUE(waitForWaitChannel(child, "pipe_read", 60));
        run.threadsHeld = threadCount(child);
    }
    EXPECT_EQ(seen.find("Loop executed"), std::string::npos) << "the measured run is held";
    writeInput(child, "\n");
    close(child.inputFd);
    child.inputFd = -1;
    run.result = finishChild(child, 60);
    (row.drawn == Drawn::onError ? run.result.error : run.result.output).insert(0, seen);
    EXPECT_TRUE(run.result.exited) << run.result.error;
    EXPECT_EQ(run.result.status, 0);
    return run;
}

TEST(ProgressLine, OnATerminalOnlyAndErasedBeforeTheReportGoesOn) {
    const std::string reportFile = temporaryPath("progress-report");
    const std::string errorFile = temporaryPath("progress-error");
    // The first row is the run without a terminal the others are held to.
    const Row rows[] = {
        {"both pipes", OutputTo::pipe, ErrorTo::pipe, {}, Drawn::nowhere},
        {"a terminal for both", OutputTo::terminal, ErrorTo::outputTerminal, {}, Drawn::onOutput},
        {"standard error alone a terminal", OutputTo::pipe, ErrorTo::terminal, {}, Drawn::onError},
        {"the report to a file", OutputTo::terminal, ErrorTo::outputTerminal, {{"TES_PRINT", reportFile}},
         Drawn::onOutput},
        {"RELAX19_NO_PROGRESS", OutputTo::terminal, ErrorTo::outputTerminal, {{"RELAX19_NO_PROGRESS", "1"}},
         Drawn::nowhere},
        {"standard output alone a terminal", OutputTo::terminal, ErrorTo::pipe, {}, Drawn::nowhere},
        {"standard error to a file (TESS0)", OutputTo::pipe, ErrorTo::terminal, {{"TESS0", errorFile}},
         Drawn::nowhere},
    };
    const HeldRun plain = heldRun(rows[0]);
    const std::vector<std::string> plainScreen = screenOf(plain.result.output);
    ASSERT_EQ(splitCrLf(plain.result.output).size(), 14u) << plain.result.output;
    int threadsDrawing = -1;
    for (const Row& row : rows) {
        if (!rowSelected(row.label)) continue;
        SCOPED_TRACE(row.label);
        std::remove(reportFile.c_str());
        std::remove(errorFile.c_str());
        const HeldRun run = heldRun(row);
        const std::string& terminal = row.drawn == Drawn::onError ? run.result.error : run.result.output;
        const bool toFile = !row.environment.empty() && row.environment[0].first == "TES_PRINT";
        // What the drawn terminal received, the progress line's bytes taken out.
        std::string without = terminal;
        if (row.drawn == Drawn::nowhere) {
            EXPECT_EQ(run.result.output.find("Measuring"), std::string::npos) << run.result.output;
            EXPECT_EQ(run.result.error.find("Measuring"), std::string::npos) << run.result.error;
            EXPECT_EQ(readFile(errorFile).find("Measuring"), std::string::npos);
            // No thread draws: one fewer than where one does.
            if (threadsDrawing > 0) {
                EXPECT_EQ(run.threadsHeld, threadsDrawing - 1);
            }
        } else if (windowsPrograms()) {
            // Wine's console rewrites what it is given (its own cursor
            // moves and erasures): what it shows is drawn, before line 10.
            const std::size_t first = terminal.find("Measuring: 1 s of about 60 s");
            ASSERT_NE(first, std::string::npos) << terminal;
            EXPECT_EQ(terminal.find("Measuring", terminal.find("Loop executed")), std::string::npos) << terminal;
            continue;
        } else {
            // Drawn from the line's start, and the last drawing erased by as
            // many blanks straight after it, before line 10.
            const std::size_t first = terminal.find(firstDrawing);
            ASSERT_NE(first, std::string::npos) << terminal;
            const std::size_t last = terminal.rfind("\r Measuring: ");
            const std::size_t lastEnd = terminal.find('\r', last + 1);
            ASSERT_NE(lastEnd, std::string::npos) << terminal;
            std::string blanks(lastEnd - last - 1, ' ');
            blanks += '\r';
            const std::size_t erased = lastEnd + 1;
            ASSERT_EQ(terminal.compare(erased, blanks.size(), blanks), 0) << terminal;
            without.erase(first, erased + blanks.size() - first);
            EXPECT_EQ(without.find("Measuring"), std::string::npos) << terminal;
            if (run.threadsHeld > 0) threadsDrawing = run.threadsHeld;
        }
        // The report as it is without the line, and the screen too; the
        // prompt is not the report's, and stays on standard output.
        const std::string& output = row.drawn == Drawn::onOutput ? without : run.result.output;
        if (windowsPrograms() && row.output == OutputTo::terminal) continue;
        if (toFile) {
            EXPECT_EQ(readFile(reportFile) + pausePrompt, plain.result.output);
            EXPECT_EQ(output, pausePrompt);
        } else {
            EXPECT_EQ(output, plain.result.output);
            EXPECT_EQ(screenOf(run.result.output), plainScreen);
        }
        if (row.drawn == Drawn::onError) {
            EXPECT_EQ(without, "");
        }
    }
    std::remove(reportFile.c_str());
    std::remove(errorFile.c_str());
}

}  // namespace
