/*
 * Answers a request for help or for the version on standard output, in place of a run. The
 * arguments are searched for the first such request, its text is written, and a failed write is
 * reported on standard error. The result tells the caller what happened: -1 if nothing was asked,
 * 0 if the text went out, 1 if it could not be written. Arguments that match neither option are
 * passed over silently.
 */
#include "run/command_line.h"

#include "platform/output_handle.h"
#include "record/build_identity.h"
#include "services/text_format.h"
#include "solver/relax_sweeps.h"

#include <cstddef>
#include <cstring>

#if !defined(RELAX19_DOCUMENTATION)
// A build may define its own directory. It has to be a string literal, because it is joined to the
// literals around it at the end of the help text.
#define RELAX19_DOCUMENTATION "share/doc/relax19"
#endif

namespace relax19::bench {
namespace {

enum class Asked { nothing, help, version };

// "--help", or a start of it of at least one letter after the dashes;
// "help" and "version" have no first letter in common.
bool startsOption(const char* argument, const char* option) {
    // The length must be above 2, so "--" alone matches nothing, and at most the option's own:
    // "--ver" stands for --version, while "--versions" does not.
    const std::size_t length = std::strlen(argument);
    return length > 2 && argument[0] == '-' && argument[1] == '-' && length <= std::strlen(option) &&
           std::strncmp(argument, option, length) == 0;
}

Asked askedOf(int argumentCount, const char* const* arguments) {
    // Starts at 1 to skip the program's name. The first match wins, so "--version --help" shows
    // the version, and "--" ends the search, so "-- --help" asks for nothing.
    for (int index = 1; index < argumentCount; ++index) {
        const char* argument = arguments[index];
        if (!argument || std::strcmp(argument, "--") == 0) break;
        if (startsOption(argument, "--help")) return Asked::help;
        if (startsOption(argument, "--version")) return Asked::version;
    }
    return Asked::nothing;
}

// An array rather than a pointer, so that sizeof gives the text's length. The grid size, the
// report's line number and the exit statuses are typed out here, not taken from constants: a
// change to any of them has to be made here too.
const char helpText[] =
    "Usage: relax19 [--help | --version]\n"
    "Relaxes a 19-point stencil on a 256 x 128 x 128 grid for about a minute of\n"
    "processor time, and reports its rate in MFLOPS (line 12), the residual of the\n"
    "last sweep, the seconds, and a score against a Pentium III at 600 MHz. Then it\n"
    "pauses: Enter ends the run, any other line is run as a command. Arguments\n"
    "other than these two are ignored.\n"
    "\n"
    "      --help     show this help and end\n"
    "      --version  show the version, the build and the sweeps it runs here\n"
    "\n"
    "Environment:\n"
    "  RELAX19_NO_PAUSE=1     end after the report and record, without the pause,\n"
    "                         for scripts (or give it no input: </dev/null)\n"
    "  RELAX19_RECORD=FILE    append the run's results record (a JSON line) to FILE\n"
    "  RELAX19_NO_PROGRESS=1  no progress line on a terminal during the run\n"
    "  RELAX19_WORKERS=N      the sweeps on N threads (all: every processor)\n"
    "  RELAX19_SWEEPS=N       the measured run's sweeps, not the calibrated count\n"
    "  TES_PRINT=FILE         the report to FILE instead of standard output\n"
    "  TESS_BUFFERED=1        the report's lines held and written at the end\n"
    "  TESS0, TES_DIAGNOSTIC_LOG_FILE, TES_DISABLE_STACK_TRACE, ...: diagnostics\n"
    "\n"
    "Exit status: 0 after a run, 1 control-BREAK, 2 a hang-up, others a fault.\n"
    "Documentation: man relax19; README.md and docs/ in the sources, installed in\n"
    RELAX19_DOCUMENTATION "/.\n";

// Does nothing once `error` is set, so in a row of calls the first failure is the one kept and no
// later part is written after a gap.
bool put(const char* text, std::size_t length, int& error) {
    if (error == 0) error = platform::writeAll(platform::standardHandle(platform::StandardStream::output), text, length);
    return error == 0;
}

// One line a part, each written whole.
int writeVersion() {
    const BuildIdentity& build = buildIdentity();
    const SweepsInUse sweeps = sweepsInUse();
    char text[1024];
    // The three lines gather in one buffer, each appended at `length`, and go out in a single
    // write at the end.
    std::size_t length = 0;
    text[0] = '\0';
    const services::FormatArgument first[] = {services::textArgument(build.version),
                                              services::textArgument(build.revision)};
    services::appendFormatted(text, sizeof text, length, "relax19 %s (revision %s)\n", first, 2);
    const services::FormatArgument second[] = {
        services::textArgument(build.buildType), services::textArgument(build.compiler),
        services::textArgument(build.target), services::textArgument(build.tuning),
        services::textArgument(build.linkage)};
    // The count after the arguments has to agree with both the array and the conversions in the
    // format, here five of each.
    services::appendFormatted(text, sizeof text, length, "Build: %s, %s, %s, %s, %s\n", second, 5);
    const services::FormatArgument third[] = {services::textArgument(sweeps.path),
                                              services::numberArgument(sweeps.lanes),
                                              services::numberArgument(sweeps.waveLength)};
    services::appendFormatted(text, sizeof text, length,
                              "Sweeps here: the %s path, %ld doubles a vector, in waves of %ld\n", third, 3);
    int error = 0;
    put(text, length, error);
    return error;
}

}  // namespace

int answerCommandLine(int argumentCount, const char* const* arguments) {
    const Asked asked = askedOf(argumentCount, arguments);
    if (asked == Asked::nothing) return -1;
    int error = 0;
    // The help text's length leaves out the terminating null, which sizeof counts.
    if (asked == Asked::help)
        put(helpText, sizeof helpText - 1, error);
    else
        error = writeVersion();
    if (error == 0) return 0;
    // As GNU programs do: the text not shown is a failure, and said.
    char why[256];
    // The message is put together first and written in one piece, so that other output to standard
    // error is less likely to land inside it.
    std::size_t length = 0;
    why[0] = '\0';
    services::appendText(why, sizeof why, length, "relax19: write error: ");
    char reason[192];
    // If the system has no text for the error, a fixed one takes its place, so the line still ends
    // with a reason.
    if (!platform::systemErrorText(error, reason, sizeof reason)) std::strcpy(reason, "Unknown error");
    services::appendText(why, sizeof why, length, reason);
    services::appendText(why, sizeof why, length, "\n");
    // The result of this write is not used: if standard error fails as well, the status 1 still
    // reports the failure.
    platform::writeAll(platform::standardHandle(platform::StandardStream::error), why, length);
    return 1;
}

}  // namespace relax19::bench
