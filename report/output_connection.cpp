#include "report/output_connection.h"

#include "report/output_files.h"
#include "platform/bounded_text.h"
#include "platform/output_handle.h"
#include "platform/process_end.h"
#include "platform/standard_handles.h"
#include "services/diagnostics.h"
#include "services/env_flag.h"
#include "services/finish.h"
#include "services/output_names.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace relax19::bench {

OutputConnection reportConnection;

namespace {

std::atomic<bool> opened {false};
bool openedFile = false;  // a report file of its own, written from its start

void setFileName(const char* name, std::size_t length) {
    platform::copyBounded(reportConnection.fileName, sizeof reportConnection.fileName, name, length);
}

[[noreturn]] void failOpen(platform::OpenFailure failure) {
    const services::DiagnosticCode code = failure == platform::OpenFailure::notFound ? services::fileNotFound
                                          : failure == platform::OpenFailure::permissionDenied
                                              ? services::permissionDenied
                                              : services::openFailure;
    const services::FormatArgument arguments[] = {services::numberArgument(reportUnit),
                                                  services::nameArgument(reportConnection.fileName)};
    services::issueDiagnostic(code, arguments, 2);
    std::_Exit(static_cast<int>(code));  // not reached: a severe diagnostic ends the process
}

// A standard stream the process started without has the null device in
// its place (see guardStandardHandles): the report goes to the terminal
// instead, or nowhere at all, never into the null device unseen.
void useStandardStream(platform::StandardStream stream) {
    reportConnection.handle = platform::standardHandle(stream);
    if (!platform::standardHandleWasOpen(stream)) {
        if (stream == platform::StandardStream::input) failOpen(platform::OpenFailure::other);
        platform::OutputHandle console = platform::noHandle;
        const int error = platform::openConsoleOutput(console);
        if (error != 0) failOpen(platform::openFailureKind(error));
        reportConnection.handle = console;
    }
}

// Standard output; where the process started without one, the terminal.
void openConsole() {
    setFileName("CONOUT$", 7);
    useStandardStream(platform::StandardStream::output);
}

// The value of TES_PRINT (see outputName): a console name, the null
// device, or a file.
void openNamed(const char* value) {
    const services::OutputName name = services::outputName(value);
    if (name.kind == services::OutputKind::none || name.kind == services::OutputKind::standardOutput) {
        openConsole();
        return;
    }
    const std::size_t length = name.length;
    setFileName(name.start, length);
    // Standard error is a console name too: without one, as without
    // standard output.
    if (name.kind == services::OutputKind::standardError) {
        useStandardStream(platform::StandardStream::error);
        return;
    }
    // NUL is the null device, not a file of that name.
    if (name.kind == services::OutputKind::nullDevice) {
        const char* device = platform::nullDeviceName();
        setFileName(device, std::strlen(device));
    }
    // A name the buffer cannot hold is longer than any path the system takes.
    if (length >= sizeof reportConnection.fileName - 1) failOpen(platform::OpenFailure::other);
    // A name of the process's own standard output (or error) is that
    // stream, as the console names are: opened anew, the file behind it
    // would be written from its start, over the shell's earlier content of
    // a file opened for appending, and the prompt over the report.
    platform::StandardStream stream {};
    if (platform::namesStandardStream(reportConnection.fileName, stream)) {
        useStandardStream(stream);
        return;
    }
    platform::OutputHandle file = platform::noHandle;
    int error = platform::openReportFile(reportConnection.fileName, file);
    if (error != 0) failOpen(platform::openFailureKind(error));
    reportConnection.handle = file;
    openedFile = true;
    if (diagnosticsWriteTo(reportConnection.fileName)) {
        // A file the diagnostics append to keeps what they put there, from
        // earlier runs too: the report is appended as well.
        platform::closeHandle(file);
        error = platform::openReportFileForAppend(reportConnection.fileName, file);
        if (error != 0) failOpen(platform::openFailureKind(error));
        reportConnection.handle = file;
        openedFile = false;
    }
    char fullPath[sizeof reportConnection.fileName];
    if (platform::fullPathName(reportConnection.fileName, fullPath, sizeof fullPath))
        setFileName(fullPath, std::strlen(fullPath));
}

void writeOut(const char* bytes, std::size_t count) {
    OutputConnection& connection = reportConnection;
    const platform::OutputHandle handle = connection.handle;
    std::int64_t start = -1;
    // The first write goes where the file stands, and the file is cut after
    // it, so it ends with that line. Every later one goes to the file's
    // end, which is where the last write ended unless something else (a
    // diagnostic, another process) has written there since: that stays.
    const bool first = !connection.wroteBefore;
    if (connection.isDiskFile) {
        const int error = first ? platform::writePosition(handle, start) : platform::moveToEnd(handle, start);
        if (error != 0) start = -1;
    }
    int error = platform::writeAll(handle, bytes, count);
    connection.wroteBefore = true;
    // Cut the file at the write position, so it ends with the last line.
    if (error == 0 && connection.isDiskFile && first) {
        std::int64_t end = 0;
        error = platform::writePosition(handle, end);
        if (error == 0) error = platform::cutAt(handle, end);
    }
    if (error != 0) {
        // A file that took part of the line (a size limit, a full disk) is
        // cut back to where the line began: it ends with the last whole line.
        if (start >= 0) platform::cutAt(handle, start);
        services::reportOutputFailure(error, connection.unit, connection.fileName);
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
    connection.wroteBefore = false;
    // A report file is written from its start: what an earlier run left
    // there goes now, not at this run's first write, so a run stopped
    // before that (block mode holds every line to the finish) leaves no
    // earlier run's report to be read as its own.
    if (openedFile && connection.isDiskFile) {
        if (const int error = platform::cutAt(connection.handle, 0))
            services::reportOutputFailure(error, connection.unit, connection.fileName);
    }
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
