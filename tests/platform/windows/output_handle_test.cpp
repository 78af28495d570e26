// Output handles on the Windows side, called directly: what a report file,
// a log and the null device do, and the system's words for errors.
#include "platform/fp_control.h"
#include "platform/output_handle.h"
#include "platform/process_times.h"

#include "tests/support/test_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <float.h>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

using namespace relax19::platform;
using testing_support::readFile;
using testing_support::writeFile;

TEST(OutputHandles, ReportFileIsWrittenFromItsStartAndCutAfterTheLastBytes) {
    const std::string path = testing_support::temporaryPath("report");
    // The old content is 34 bytes long, so after the 5 new bytes 29 old ones still follow until
    // cutAt removes them.
    writeFile(path, "old content, longer than the new\r\n");
    OutputHandle handle = noHandle;
    ASSERT_EQ(openReportFile(path.c_str(), handle), 0);
    EXPECT_TRUE(isDiskFile(handle));
    ASSERT_EQ(writeAll(handle, "new\r\n", 5), 0);
    std::int64_t position = -1;
    ASSERT_EQ(writePosition(handle, position), 0);
    EXPECT_EQ(position, 5);
    // The cut must leave the position at the new end, or the next write would leave a gap or
    // overwrite what is kept.
    ASSERT_EQ(cutAt(handle, position), 0);
    // Written on from the cut.
    ASSERT_EQ(writeAll(handle, "more\r\n", 6), 0);
    closeHandle(handle);
    EXPECT_EQ(readFile(path), "new\r\nmore\r\n");
    std::remove(path.c_str());
}

TEST(OutputHandles, LogIsAppendedToWhateverItHolds) {
    const std::string path = testing_support::temporaryPath("log");
    writeFile(path, "earlier\n");
    // The log is opened and closed anew for each text, so the second round shows that opening
    // neither truncates the file nor starts at its beginning.
    for (const char* text : {"one\n", "two\n"}) {
        OutputHandle handle = noHandle;
        ASSERT_EQ(openForAppend(path.c_str(), handle), 0);
        EXPECT_EQ(writeAll(handle, text, std::strlen(text)), 0);
        closeHandle(handle);
    }
    EXPECT_EQ(readFile(path), "earlier\none\ntwo\n");
    std::remove(path.c_str());
}

TEST(OutputHandles, NullDeviceTakesEverythingAndIsNoDiskFile) {
    OutputHandle handle = noHandle;
    ASSERT_EQ(openReportFile(nullDeviceName(), handle), 0);
    // The null device opens through the same call as a report file, so only this test tells a
    // caller that there is no file behind the handle to cut.
    EXPECT_FALSE(isDiskFile(handle));
    EXPECT_EQ(writeAll(handle, "discarded\r\n", 11), 0);
    closeHandle(handle);
    char path[MAX_PATH];
    ASSERT_TRUE(fullPathName(nullDeviceName(), path, sizeof path));
    // Windows resolves the device name to its device path, not to a file in the current folder.
    EXPECT_EQ(std::string(path), "\\\\.\\NUL");
}

TEST(OutputHandles, OpenFailuresAndTheSystemsTexts) {
    OutputHandle handle = noHandle;
    const int missing = openReportFile("C:\\nonexistent-relax19\\dir\\report.txt", handle);
    // With a folder missing on the way the system reports the path as not found, which is a
    // different error from a missing file; the table below puts both under notFound.
    EXPECT_EQ(missing, ERROR_PATH_NOT_FOUND);
    struct Case {
        int error;
        OpenFailure kind;
    };
    // A file held open by another program counts as permission denied, although its error code is
    // a different one.
    const Case cases[] = {{ERROR_FILE_NOT_FOUND, OpenFailure::notFound},
                          {ERROR_PATH_NOT_FOUND, OpenFailure::notFound},
                          {ERROR_ACCESS_DENIED, OpenFailure::permissionDenied},
                          {ERROR_SHARING_VIOLATION, OpenFailure::permissionDenied},
                          {ERROR_INVALID_PARAMETER, OpenFailure::other}};
    for (const Case& c : cases) EXPECT_EQ(openFailureKind(c.error), c.kind) << c.error;
    // A full disk has the system's words, without a line end.
    char text[256];
    ASSERT_TRUE(systemErrorText(ERROR_DISK_FULL, text, sizeof text));
    const std::size_t length = std::strlen(text);
    ASSERT_GT(length, 0u);
    // The system's own messages usually end in CR LF, which would break the line that the text is
    // put into.
    EXPECT_NE(text[length - 1], '\n');
    EXPECT_NE(text[length - 1], '\r');
    // Too little room is no text, not a torn one.
    EXPECT_FALSE(systemErrorText(ERROR_DISK_FULL, text, 3));
    // A code that the system has no message for gives false as well, so a caller needs words of
    // its own for that case.
    EXPECT_FALSE(systemErrorText(0x2FFFFFFF, text, sizeof text));
}

TEST(OutputHandles, FullPathOfARelativeName) {
    char path[MAX_PATH];
    ASSERT_TRUE(fullPathName("report.txt", path, sizeof path));
    const std::string full = path;
    // An absolute path has its colon and backslash right after the drive letter. The 11 below is
    // the length of the file name with its leading backslash.
    EXPECT_EQ(full.substr(1, 2), ":\\");
    EXPECT_EQ(full.substr(full.size() - 11), "\\report.txt");
    // Four bytes can't hold the path, and the answer is a failure, not a shortened path.
    EXPECT_FALSE(fullPathName("report.txt", path, 4));
}

TEST(ProcessTimes, HundredNanosecondCountsThatGrowWithWork) {
    // One count is 100 nanoseconds, so a second has 10,000,000 of them.
    EXPECT_EQ(processTimeCountsPerSecond(), 10000000u);
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    ASSERT_TRUE(readProcessTimes(user, system));
    // Being volatile, the sink keeps the loop from being optimised away. The loop must run long
    // enough for the coarse process clock to advance, or the strict comparison of the user times
    // would fail.
    volatile double sink = 0.0;
    for (int index = 0; index < 100000000; ++index) sink = sink + index * 0.5;
    std::uint64_t laterUser = 0;
    std::uint64_t laterSystem = 0;
    ASSERT_TRUE(readProcessTimes(laterUser, laterSystem));
    EXPECT_GT(laterUser, user);
    // The loop makes no system calls, so the system time may stay the same.
    EXPECT_GE(laterSystem, system);
}

TEST(FloatingPointControl, EveryExceptionMaskedAndItsDefaultResultGiven) {
    maskFloatingPointTraps();
    // A mask of 0 makes _control87 return the control word without changing it. A set bit in
    // _MCW_EM means that the exception is masked.
    EXPECT_EQ(_control87(0, 0) & _MCW_EM, static_cast<unsigned>(_MCW_EM));
    // Volatile operands make the divisions and the product happen at run time, under the control
    // word just set. 1e308 squared is far beyond the largest double, about 1.8e308, and so
    // overflows to infinity.
    volatile double zero = 0.0;
    volatile double huge = 1e308;
    EXPECT_TRUE(std::isinf(1.0 / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
    EXPECT_TRUE(std::isinf(huge * huge));
}

}  // namespace
