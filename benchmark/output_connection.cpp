#include "benchmark/output_connection.h"

#include "platform/output_handle.h"
#include "platform/standard_descriptors.h"
#include "services/diagnostics.h"
#include "services/env_flag.h"
#include "services/finish.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace relax19::bench {

OutputConnection reportConnection;

namespace {

std::atomic<bool> opened {false};

void setFileName(const char* name, std::size_t length) {
    if (length >= sizeof reportConnection.fileName) length = sizeof reportConnection.fileName - 1;
    std::memcpy(reportConnection.fileName, name, length);
    reportConnection.fileName[length] = '\0';
}

bool namesDevice(const char* name, std::size_t length, const char* device) {
    return std::strlen(device) == length && strncasecmp(name, device, length) == 0;
}

[[noreturn]] void failOpen(int error) {
    const services::DiagnosticCode code = (error == ENOENT || error == ENOTDIR) ? services::fileNotFound
                                          : (error == EACCES || error == EPERM || error == EROFS)
                                              ? services::permissionDenied
                                              : services::openFailure;
    const services::FormatArgument arguments[] = {services::numberArgument(reportUnit),
                                                  services::textArgument(reportConnection.fileName)};
    services::issueDiagnostic(code, arguments, 2);
    std::_Exit(static_cast<int>(code));  // not reached: a severe diagnostic ends the process
}

// Standard output; where the process started without one, the terminal.
void openConsole() {
    setFileName("CONOUT$", 7);
    reportConnection.handle = 1;
    if (!platform::standardDescriptorWasOpen(1)) {
        int fd = -1;
        const int error = platform::openTerminal(fd);
        if (error != 0) failOpen(error);
        reportConnection.handle = fd;
    }
}

// The value of TES_PRINT, blanks at either end left out: a console name,
// the null device, or a file. An empty value is no value: the system the
// names come from removes a variable set to nothing.
void openNamed(const char* value) {
    const char* start = value;
    const char* end = value + std::strlen(value);
    while (start < end && (*start == ' ' || *start == '\t')) ++start;
    while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
    const std::size_t length = static_cast<std::size_t>(end - start);
    if (length == 0 || namesDevice(start, length, "CON") || namesDevice(start, length, "CONOUT$") ||
        namesDevice(start, length, "USER")) {
        openConsole();
        return;
    }
    setFileName(start, length);
    if (namesDevice(start, length, "ERR")) {
        reportConnection.handle = 2;
        return;
    }
    // NUL is the null device there, not a file of that name.
    if (namesDevice(start, length, "NUL")) setFileName("/dev/null", 9);
    // A name the buffer cannot hold is longer than any path the system takes.
    if (length >= sizeof reportConnection.fileName - 1) failOpen(ENAMETOOLONG);
    int fd = -1;
    const int error = platform::openReportFile(reportConnection.fileName, fd);
    if (error != 0) failOpen(error);
    reportConnection.handle = fd;
    char fullPath[PATH_MAX];
    if (realpath(reportConnection.fileName, fullPath)) setFileName(fullPath, std::strlen(fullPath));
}

void writeOut(const char* bytes, std::size_t count) {
    const int fd = reportConnection.handle;
    const off_t start = reportConnection.isDiskFile ? lseek(fd, 0, SEEK_CUR) : -1;
    int error = platform::writeAll(fd, bytes, count);
    if (error == 0 && reportConnection.isDiskFile) error = platform::cutAtWritePosition(fd);
    if (error != 0) {
        // A file that took part of the line (a size limit, a full disk) is
        // cut back to where the line began: it ends with the last whole line.
        if (start >= 0 && ftruncate(fd, start) == 0) lseek(fd, start, SEEK_SET);
        services::reportOutputFailure(error, reportConnection.unit, reportConnection.fileName);
    }
}

}  // namespace

void openReportConnection() {
    if (opened.load()) return;
    OutputConnection& connection = reportConnection;
    connection.unit = reportUnit;
    connection.blockFill = 0;
    connection.state.store(connectionFree);
    if (const char* value = std::getenv("TES_PRINT"))
        openNamed(value);
    else
        openConsole();
    connection.isDiskFile = platform::isRegularFile(connection.handle);
    connection.buffered = services::isEnvFlagSet("TESS_BUFFERED");
    opened.store(true);
    services::addFinishAction(closeReportConnection);
}

void claimForStatement() {
    int expected = connectionFree;
    while (!reportConnection.state.compare_exchange_strong(expected, connectionInUse)) {
        // Only the finish holds the connection for good, and it ends the
        // process: this thread has nothing left to write.
        if (expected == connectionClosed)
            for (;;) pause();
        expected = connectionFree;
    }
}

void deliverLine(const char* bytes, std::size_t count) {
    OutputConnection& connection = reportConnection;
    if (!connection.buffered) {
        writeOut(bytes, count);
    } else {
        std::memcpy(connection.block + connection.blockFill, bytes, count);
        connection.blockFill += count;
        if (blockSize - connection.blockFill <= blockReserve) {
            const std::size_t fill = connection.blockFill;
            connection.blockFill = 0;
            writeOut(connection.block, fill);
        }
    }
}

void releaseStatement() { reportConnection.state.store(connectionFree); }

void closeReportConnection() {
    if (!opened.load()) return;
    int expected = connectionFree;
    if (!reportConnection.state.compare_exchange_strong(expected, connectionClosed)) return;
    if (reportConnection.buffered && reportConnection.blockFill > 0) {
        const std::size_t fill = reportConnection.blockFill;
        reportConnection.blockFill = 0;
        writeOut(reportConnection.block, fill);
    }
}

}  // namespace relax19::bench
