// --help and --version as GNU programs have them, answered at once; every
// other argument accepted and ignored, the run the same.
#include "tests/support/child_process.h"
#include "tests/support/report_texts.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>

namespace {

using namespace testing_support;

const std::string helpStart = "Usage: relax19 [--help | --version]\n";
// Matched with regex_match, so the whole output has to be these three lines: a fourth line, or a
// last line without its end, fails.
const std::regex versionText("relax19 [0-9]+(\\.[0-9]+)* \\(revision [^)\n]+\\)\n"
                             "Build: [^\n]+, (portable|native), (static|dynamic)\n"
                             "Sweeps here: the [^ ]+ path, [0-9]+ doubles a vector, in waves of [0-9]+\n");

// Standard input is the null device, so a program that wrongly went on to its run and the pause
// would read end of input there instead of waiting for a command.
ChildResult answered(const std::vector<std::string>& arguments, OutputTo output = OutputTo::pipe) {
    ChildOptions options;
    options.arguments = arguments;
    options.output = output;
    options.input = InputFrom::devNull;
    return runChild(RELAX19_BINARY, options, 60);
}

TEST(CommandLine, HelpAndVersionAnswerAndEnd) {
    enum class Answer { help, version };
    struct Row {
        std::vector<std::string> arguments;
        Answer answer;
    };
    // A shortened name counts as long as it fits one option only; the two differ in their first
    // letter, so even "--h" and "--v" are enough.
    const Row rows[] = {
        {{"--help"}, Answer::help},
        {{"--he"}, Answer::help},
        {{"--h"}, Answer::help},
        {{"--version"}, Answer::version},
        {{"--vers"}, Answer::version},
        {{"--v"}, Answer::version},
        // Wherever it stands before "--"; the first of the two answers.
        {{"ignored", "--help"}, Answer::help},
        {{"--version", "--help"}, Answer::version},
        {{"--help", "--", "--version"}, Answer::help},
    };
    for (const Row& row : rows) {
        std::string label;
        for (const std::string& argument : row.arguments) label += argument + " ";
        SCOPED_TRACE(label);
        const ChildResult result = answered(row.arguments);
        // A status means something only for a child that exited by itself, so the test stops here
        // for one that did not.
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.output.find("mimax"), std::string::npos) << "no run";
        if (row.answer == Answer::help) {
            // Searching backwards from position 0 can match only at the very start: 0 means the
            // output begins with the text.
            EXPECT_EQ(result.output.rfind(helpStart, 0), 0u) << result.output;
            // One screen, every variable of the program's own named.
            EXPECT_LE(std::count(result.output.begin(), result.output.end(), '\n'), 24) << result.output;
            // Goes from line end to line end, the end itself not counted: for "ab\ncd\n" it
            // measures 2 from 0 to 2, then 2 from 3 to 5, and stops when no further line end is
            // found. 79 characters is the longest line that passes.
            for (std::size_t start = 0, end = 0; (end = result.output.find('\n', start)) != std::string::npos;
                 start = end + 1)
                EXPECT_LT(end - start, 80u) << result.output.substr(start, end - start);
            for (const char* name : {"RELAX19_NO_PAUSE", "RELAX19_RECORD", "RELAX19_NO_PROGRESS", "RELAX19_WORKERS",
                                     "RELAX19_SWEEPS", "TES_PRINT"})
                EXPECT_NE(result.output.find(name), std::string::npos) << name;
        } else {
            EXPECT_TRUE(std::regex_match(result.output, versionText)) << result.output;
        }
    }
}

// As GNU programs do: a text that could not be shown is a failure.
TEST(CommandLine, AnswerNotWrittenIsAFailure) {
    // Two ways for the write to fail: a device that takes no bytes, as if the disk were full, and
    // an output that is not open at all.
    for (const OutputTo output : {OutputTo::devFull, OutputTo::closed}) {
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(option);
            const ChildResult result = answered({option}, output);
            ASSERT_TRUE(result.exited);
            EXPECT_EQ(result.status, 1);
            // Only the beginning is compared, since the reason after it depends on the failure;
            // the count below holds the message to a single line.
            EXPECT_EQ(result.error.rfind("relax19: write error: ", 0), 0u) << result.error;
            EXPECT_EQ(std::count(result.error.begin(), result.error.end(), '\n'), 1) << result.error;
        }
    }
}

// The benchmark with its clock scripted answers its arguments as relax19
// does: whatever else is given, the run and its report are the same.
TEST(CommandLine, OtherArgumentsAreIgnored) {
    ChildOptions options;
    options.input = InputFrom::devNull;
    // Unset so that a value in the tester's own environment cannot change the output compared.
    options.unset = {"TES_PRINT", "TESS_BUFFERED", "RELAX19_NO_PAUSE"};
    const ChildResult plain = runChild(SHORT_RUN_PROGRAM, options, 60);
    // Thirteen report lines and what follows the last line end. Checked before the rows, because
    // two runs that both printed nothing would compare equal.
    ASSERT_EQ(splitCrLf(plain.output).size(), 14u) << plain.output;
    // Near misses of the two options: after "--" nothing is an option, one dash or three is not
    // two, "--helpx" is longer than the name it resembles, and "--help" takes no value.
    const std::vector<std::string> rows[] = {
        {"--", "--help"}, {"-h"}, {"-help"}, {"--helpx"}, {"--help=yes"}, {"help"}, {"---version"}, {"--"}, {"-"},
    };
    for (const auto& arguments : rows) {
        SCOPED_TRACE(arguments[0] + (arguments.size() > 1 ? " " + arguments[1] : ""));
        // Only the arguments change from row to row; input and environment stay those of the plain
        // run.
        options.arguments = arguments;
        const ChildResult run = runChild(SHORT_RUN_PROGRAM, options, 60);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, plain.output);
    }
}

}  // namespace
