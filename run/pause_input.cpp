#include "run/pause_input.h"

#include "platform/console_input.h"

namespace relax19::bench {
namespace {

// A line ended by CR whose next byte could not be looked at may have its
// LF still to come (CR LF): that LF ends nothing more, and is passed over
// when it arrives. Not on a terminal that had nothing more typed: an LF
// typed after is an empty line.
bool lineFeedOfCarriageReturn = false;

// A byte a console gave when the one after a CR was looked for, other
// than LF: the first of the next line's; -1 for none.
int heldByte = -1;

// After a CR: takes the LF that makes it CR LF, where it can be known to
// be one without taking anything else. Waits for the byte after the CR of
// a line that is to be run; an empty line ends the pause, and a line too
// long is followed by the next line, whose read passes such an LF over.
void takeLineFeedOfCarriageReturn(bool lineToRun) {
    bool taken = false;
    const int next = platform::nextStandardInputByte(lineToRun, taken);
    lineFeedOfCarriageReturn = next == platform::nextByteUnknown;
    if (taken) {
        // A console gives a byte only by taking it. Pasted lines ended by
        // CR alone are whole commands, so it goes back to its own line.
        if (next != '\n') heldByte = next;
        return;
    }
    if (next != '\n') return;
    char byte = 0;
    platform::readStandardInput(&byte, 1);
}

}  // namespace

PauseInput readPauseLine(char* line) {
    std::size_t length = 0;
    bool dropping = false;
    for (;;) {
        // Byte by byte: what follows the line stays in standard input for
        // a command run at the pause to read, as after a shell's prompt.
        // A terminal hands over what was typed the same way.
        char byte = 0;
        const long count = heldByte >= 0 ? 1 : platform::readStandardInput(&byte, 1);
        if (heldByte >= 0) {
            byte = static_cast<char>(heldByte);
            heldByte = -1;
        }
        if (count <= 0) {
            line[0] = '\0';
            return count == platform::standardInputHungUp ? PauseInput::hungUp : PauseInput::ended;
        }
        if (lineFeedOfCarriageReturn) {
            lineFeedOfCarriageReturn = false;
            if (byte == '\n') continue;
        }
        if (byte == '\r' || byte == '\n') {
            // Whole before the line is run: a command reading the input
            // must not find the rest of this line end as an empty line.
            if (byte == '\r') takeLineFeedOfCarriageReturn(length > 0 && !dropping);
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
