// The end-of-run pause with real input, in a small program under the services.
#include "tests/support/child_process.h"

// GCC 12 warns falsely about std::string assignment here (its bug 105651).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace testing_support;

const std::string prompt = "Tessera Pause - Enter command<CR> or <CR> to continue.\n";

TEST(Pause, CommandsRunUntilAnEmptyLine) {
    struct Case {
        const char* label;
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"empty line", "\n", prompt},
        {"carriage return", "\r\n", prompt},
        {"end of input", "", prompt},
        {"typed echo, then Enter", "echo typed at the pause\n", prompt + "typed at the pause\n" + prompt},
        {"a line starting with a blank runs too", " echo leading blank\n", prompt + "leading blank\n" + prompt},
        {"several lines in one read run as one command line", "echo one\necho two\n\n",
         prompt + "one\ntwo\n" + prompt},
    };
    for (const Case& c : cases) {
        ChildOptions options;
        options.arguments = {"pause"};
        options.inputText = c.input;
        const ChildResult result = runChild(FAULT_PROGRAM, options, 30);
        ASSERT_TRUE(result.exited) << c.label;
        EXPECT_EQ(result.status, 0) << c.label;
        // Input at its end after the text: the last prompt's read ends the pause.
        EXPECT_EQ(result.output.rfind(c.output, 0), 0u) << c.label << ":\n" << result.output;
    }
}

TEST(Pause, ClosedInputEndsThePause) {
    ChildOptions options;
    options.arguments = {"pause"};
    options.input = InputFrom::closed;
    const ChildResult result = runChild(FAULT_PROGRAM, options, 30);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, prompt);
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
