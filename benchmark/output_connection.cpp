#include "benchmark/output_connection.h"

#include "platform/output_handle.h"
#include "platform/process_end.h"
#include "platform/standard_handles.h"
#include "services/diagnostics.h"
#include "services/env_flag.h"
#include "services/finish.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace relax19::bench {

OutputConnection reportConnection;

namespace {

std::atomic<bool> opened {false};

void setFileName(const char* name, std::size_t length) {
    if (length >= sizeof reportConnection.fileName) length = sizeof reportConnection.fileName - 1;
    std::memcpy(reportConnection.fileName, name, length);
    reportConnection.fileName[length] = '\0';
}

char lowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Device names are told apart as the console system does: in any case.
bool namesDevice(const char* name, std::size_t length, const char* device) {
    if (std::strlen(device) != length) return false;
    for (std::size_t at = 0; at < length; ++at)
        if (lowerCase(name[at]) != lowerCase(device[at])) return false;
    return true;
}

[[noreturn]] void failOpen(platform::OpenFailure failure) {
    const services::DiagnosticCode code = failure == platform::OpenFailure::notFound ? services::fileNotFound
                                          : failure == platform::OpenFailure::permissionDenied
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
    reportConnection.handle = platform::standardHandle(platform::StandardStream::output);
    if (!platform::standardHandleWasOpen(platform::StandardStream::output)) {
        platform::OutputHandle console = platform::noHandle;
        const int error = platform::openConsoleOutput(console);
        if (error != 0) failOpen(platform::openFailureKind(error));
        reportConnection.handle = console;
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
        reportConnection.handle = platform::standardHandle(platform::StandardStream::error);
        return;
    }
    // NUL is the null device, not a file of that name.
    if (namesDevice(start, length, "NUL")) {
        const char* device = platform::nullDeviceName();
        setFileName(device, std::strlen(device));
    }
    // A name the buffer cannot hold is longer than any path the system takes.
    if (length >= sizeof reportConnection.fileName - 1) failOpen(platform::OpenFailure::other);
    platform::OutputHandle file = platform::noHandle;
    const int error = platform::openReportFile(reportConnection.fileName, file);
    if (error != 0) failOpen(platform::openFailureKind(error));
    reportConnection.handle = file;
    char fullPath[sizeof reportConnection.fileName];
    if (platform::fullPathName(reportConnection.fileName, fullPath, sizeof fullPath))
        setFileName(fullPath, std::strlen(fullPath));
}

void writeOut(const char* bytes, std::size_t count) {
    const platform::OutputHandle handle = reportConnection.handle;
    std::int64_t start = -1;
    if (reportConnection.isDiskFile && platform::writePosition(handle, start) != 0) start = -1;
    int error = platform::writeAll(handle, bytes, count);
    std::int64_t end = 0;
    // Cut the file at the write position, so it ends with the last line.
    if (error == 0 && reportConnection.isDiskFile) {
        error = platform::writePosition(handle, end);
        if (error == 0) error = platform::cutAt(handle, end);
    }
    if (error != 0) {
        // A file that took part of the line (a size limit, a full disk) is
        // cut back to where the line began: it ends with the last whole line.
        if (start >= 0) platform::cutAt(handle, start);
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
    connection.isDiskFile = platform::isDiskFile(connection.handle);
    connection.buffered = services::isEnvFlagSet("TESS_BUFFERED");
    opened.store(true);
    services::addFinishAction(closeReportConnection);
}

void claimForStatement() {
    int expected = connectionFree;
    while (!reportConnection.state.compare_exchange_strong(expected, connectionInUse)) {
        // Only the finish holds the connection for good, and it ends the
        // process: this thread has nothing left to write.
        if (expected == connectionClosed) platform::waitForProcessEnd();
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
