#include "report/output_files.h"

#include "platform/bounded_text.h"
#include "platform/output_handle.h"
#include "services/diagnostics.h"
#include "services/output_names.h"

#include <cstring>
#include <initializer_list>

namespace relax19::bench {
namespace {

// A name as long as any path, terminated; false for a name that is no
// file of the program's own: none, a device (the null device, a terminal:
// it keeps nothing that two outputs could spoil for each other), a
// standard stream (which the caller may point anywhere, and the program
// writes through it in order), or longer than any path (it is refused
// where it is opened).
bool fileNamed(const char* variable, char (&name)[4097]) {
    const services::OutputName output = services::outputNameOf(variable);
    if (output.kind != services::OutputKind::file || output.length >= sizeof name) return false;
    platform::copyBounded(name, sizeof name, output.start, output.length);
    platform::StandardStream stream {};
    return !platform::namesDevice(name) && !platform::namesStandardStream(name, stream);
}

char recordName[4097];
char otherName[4097];

}  // namespace

bool diagnosticsWriteTo(const char* name) {
    for (const char* variable : {"TES_DIAGNOSTIC_LOG_FILE", "TESS0"})
        if (fileNamed(variable, otherName) && platform::namesSameFile(name, otherName)) return true;
    return false;
}

// A record among other lines is no longer a file of records, and the report
// file is emptied when it opens: refused before the run rather than found
// spoilt after it. Ended at once, with its own status, as a report file
// that cannot be opened ends it: the minute of the run is not spent on
// figures that could not be kept.
void refuseSharedRecordFile() {
    if (!fileNamed("RELAX19_RECORD", recordName)) return;
    const char* sharedWith = nullptr;
    // Standard input read from the file: the pause would run the record
    // as a command.
    if (platform::isDiskFileNamed(platform::standardHandle(platform::StandardStream::input), recordName))
        sharedWith = "standard input";
    for (const char* variable : {"TES_PRINT", "TES_DIAGNOSTIC_LOG_FILE", "TESS0"}) {
        if (!fileNamed(variable, otherName) || !platform::namesSameFile(recordName, otherName)) continue;
        if (!sharedWith) sharedWith = variable;
        // Nor is the diagnostic that says so written into the record's file.
        if (std::strcmp(variable, "TES_PRINT") != 0) services::keepDiagnosticsOffTheirFiles();
    }
    if (!sharedWith) return;
    const services::FormatArgument arguments[] = {services::textArgument("RELAX19_RECORD"),
                                                  services::textArgument(sharedWith),
                                                  services::nameArgument(recordName)};
    services::issueDiagnostic(services::recordFileShared, arguments, 3);
}

}  // namespace relax19::bench
