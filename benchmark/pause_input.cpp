#include "benchmark/pause_input.h"

#include "platform/console_input.h"

namespace relax19::bench {
namespace {

// A line ended by CR may have its LF still to come (CR LF): that LF ends
// nothing more, and is passed over when it arrives.
bool lineFeedOfCarriageReturn = false;

}  // namespace

PauseInput readPauseLine(char* line) {
    std::size_t length = 0;
    bool dropping = false;
    for (;;) {
        // Byte by byte: what follows the line stays in standard input for
        // a command run at the pause to read, as after a shell's prompt.
        // A terminal hands over what was typed the same way.
        char byte = 0;
        if (platform::readStandardInput(&byte, 1) <= 0) {
            line[0] = '\0';
            return PauseInput::ended;
        }
        if (lineFeedOfCarriageReturn) {
            lineFeedOfCarriageReturn = false;
            if (byte == '\n') continue;
        }
        if (byte == '\r' || byte == '\n') {
            lineFeedOfCarriageReturn = byte == '\r';
            if (dropping) return PauseInput::tooLong;
            line[length++] = byte;
            line[length] = '\0';
            return PauseInput::line;
        }
        if (dropping) continue;
        // No line end within the limit: this line is not run, and nothing
        // of it may be taken for the next line either.
        if (length == pauseLineLimit - 1) {
            dropping = true;
            continue;
        }
        line[length++] = byte;
    }
}

}  // namespace relax19::bench
