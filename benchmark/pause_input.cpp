#include "benchmark/pause_input.h"

#include "platform/console_input.h"

#include <cstring>

namespace relax19::bench {
namespace {

// Bytes read and not yet handed out; never more than one line's worth.
char pending[pauseLineLimit];
std::size_t pendingLength = 0;

}  // namespace

PauseInput readPauseLine(char* line) {
    std::size_t length = 0;
    bool dropping = false;
    for (;;) {
        if (const void* end = std::memchr(pending, '\n', pendingLength)) {
            const std::size_t lineLength = static_cast<std::size_t>(static_cast<const char*>(end) - pending) + 1;
            if (!dropping) {
                std::memcpy(line, pending, lineLength);
                length = lineLength;
            }
            pendingLength -= lineLength;
            std::memmove(pending, pending + lineLength, pendingLength);
            line[length] = '\0';
            return dropping ? PauseInput::tooLong : PauseInput::line;
        }
        if (pendingLength == pauseLineLimit) {
            // No line end within the limit: this line is not run, and
            // nothing of it may be taken for the next line either.
            dropping = true;
            pendingLength = 0;
        }
        const long count = platform::readStandardInput(pending + pendingLength, pauseLineLimit - pendingLength);
        if (count <= 0) {
            pendingLength = 0;
            line[0] = '\0';
            return PauseInput::ended;
        }
        pendingLength += static_cast<std::size_t>(count);
    }
}

}  // namespace relax19::bench
