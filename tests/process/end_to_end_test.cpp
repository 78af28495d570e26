// The whole benchmark, once: about a minute of processor time.
#include "tests/support/child_process.h"
#include "tests/support/record_check.h"
#include "tests/support/report_texts.h"

#include "record/reference_residuals.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

using namespace testing_support;

TEST(EndToEnd, ThirteenLinesThenThePause) {
    const std::string recordPath = temporaryPath("end-to-end-record");
    ChildOptions options;
    options.environment = {{"RELAX19_RECORD", recordPath}};
    options.arguments = {"--ignored", "-x", "anything"};
    options.inputText = "echo command at the pause\n";  // then input at its end
    Child child = startChild(RELAX19_BINARY, options);
    std::string early;
#if defined(RELAX19_COMPARED_RESIDUAL)
    // The other build's residual for the count announced, beside the
    // measured run.
    Child compared;
    std::string count;
    if (waitForOutput(child, early, "  times.\r\n", 300)) {
        const std::size_t at = early.find("excuted in");
        if (at != std::string::npos) count = std::to_string(std::atoi(early.substr(at + 10, 12).c_str()));
        ChildOptions residualOptions;
        residualOptions.arguments = {count};
        residualOptions.input = InputFrom::devNull;
        compared = startChild(RELAX19_COMPARED_RESIDUAL, residualOptions);
    }
#endif
    ChildResult result = finishChild(child, 500);
    result.output = early + result.output;
#if defined(RELAX19_COMPARED_RESIDUAL)
    const ChildResult residual = compared.pid >= 0 ? finishChild(compared, 500) : ChildResult {};
#endif
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error, "");
    // The pause, the command's output (cmd.exe's echo ends its line with
    // CR LF) and the pause again after the thirteen lines.
    const std::string echoed = std::string("command at the pause") + (windowsPrograms() ? "\r\n" : "\n");
    const std::string tail = pausePrompt + echoed + pausePrompt;
    ASSERT_GE(result.output.size(), tail.size()) << result.output;
    EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail) << result.output;
    const auto lines = splitCrLf(result.output.substr(0, result.output.size() - tail.size()));
    ASSERT_EQ(lines.size(), 14u) << result.output;
    const std::string real = "(  [0-9]\\.[0-9]{7}E[-+][0-9]{2}|[ 0-9]{3}[0-9.]{8}    )";
    const std::string integer = "[ 0-9]{11}[0-9]";
    const std::string patterns[] = {
        reportLineOne,
        "  imax=         256  jmax=         128  kmax=         128",
        "  Start rehearsal measurement process\\.",
        "  Measure the performance in 3 times\\.",
        "   MFLOPS:" + real + "   time\\(s\\):" + real + "  1\\.6839170E-03",
        " Now, start the actual measurement process\\.",
        " The loop will be excuted in" + integer + "  times\\.",
        " This will take about one minute\\.",
        " Wait for a while\\.",
        "  Loop executed for " + integer + "  times",
        "  Gosa :" + real,
        "  MFLOPS:" + real + "   time\\(s\\):" + real,
        "  Score based on Pentium III 600MHz :" + real,
    };
    for (int line = 0; line < 13; ++line)
        EXPECT_TRUE(std::regex_match(lines[line], std::regex(patterns[line]))) << "line " << line + 1 << ": " << lines[line];
    EXPECT_EQ(lines[6].substr(28, 12), lines[9].substr(20, 12));
    EXPECT_EQ(lines[13], "");

    // The record of the whole run, and its verdict: the real count lies
    // below the one from which the fields no longer change (a count from
    // there on would be unchecked).
    const auto records = parseRecordLines(readFile(recordPath));
    std::remove(recordPath.c_str());
    ASSERT_EQ(records.size(), 1u);
    expectRecordMatchesReport(records[0], lines, windowsPrograms());
    // One thread sweeps: its processor time is never more than the wall
    // clock's, read beside it (a clock step of the system's own apart).
    EXPECT_LE(records[0]["measured"]["seconds"].get<double>(),
              records[0]["measured"]["wall_seconds"].get<double>() + 0.05)
        << records[0]["measured"];
    const bool told = records[0]["measured"]["sweeps"] < relax19::bench::referenceCheckedCount;
    EXPECT_EQ(records[0]["verdict"]["result"], told ? "valid" : "unchecked");
#if defined(RELAX19_COMPARED_RESIDUAL)
    // The same bits as the other build gives for the same count.
    ASSERT_GE(compared.pid, 0) << "no count announced";
    ASSERT_TRUE(residual.exited);
    EXPECT_EQ(residual.status, 0) << residual.error;
    EXPECT_EQ(lines[10] + "\r\n", residual.output) << "after " << count << " sweeps, against " << RELAX19_COMPARED_RESIDUAL;
#endif
}

}  // namespace
