// Runs that end a moment after they start, many times over: whatever the
// process services started at start-up must not make such an end fail.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

TEST(EarlyEnd, ARunThatEndsAtOnceEndsWithItsStatusEveryTime) {
    struct Case {
        const char* label;
        const char* program;
        const char* mode;
        std::vector<std::pair<std::string, std::string>> environment;
        int status;
        const char* errorStart;
    };
    const Case cases[] = {
        {"debugger: breakpoint abandons the run", FAULT_PROGRAM, "breakpoint", {{"TES__IS_DEBUGGER_PRESENT", "1"}}, 0,
         ""},
        {"debugger: severe, then breakpoint", FAULT_PROGRAM, "severe", {{"TES__IS_DEBUGGER_PRESENT", "1"}}, 0,
         "vexlog: severe (30): open failure, unit -1, file some.file\r\n"},
        {"division check passed", FAULT_PROGRAM_FLAWED, "division-check", {{"TES_RUN_FLAWED_PENTIUM", "y"}}, 0,
         "division check passed\n"},
    };
    // Often enough that an end lost one time in ten fails here; one at a
    // time, since started together they end less often while a thread of
    // theirs is still starting.
    constexpr int rounds = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int failures = 0;
        ChildOptions options;
        options.arguments = {c.mode};
        options.environment = c.environment;
        options.input = InputFrom::devNull;
        for (int round = 0; round < rounds; ++round) {
            const ChildResult result = runChild(c.program, options, 60);
            const bool good =
                result.exited && result.status == c.status && result.error.rfind(c.errorStart, 0) == 0;
            if (!good && ++failures <= 3)
                ADD_FAILURE() << (result.exited ? "status " + std::to_string(result.status)
                                                : "signal " + std::to_string(result.signal))
                              << ", standard error: " << result.error;
        }
        EXPECT_EQ(failures, 0) << "of " << rounds;
    }
}

}  // namespace
