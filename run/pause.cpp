#include "run/pause.h"

#include "run/pause_input.h"
#include "platform/command.h"
#include "platform/console_events.h"
#include "platform/console_input.h"
#include "platform/output_handle.h"
#include "services/console_events.h"

#include <cstring>

namespace relax19::bench {
namespace {

char inputBuffer[pauseLineLimit + 1];
char promptBuffer[pauseLineLimit + 64];

bool onlyDigits(const char* text, std::size_t length) {
    for (std::size_t index = 0; index < length; ++index)
        if (text[index] < '0' || text[index] > '9') return false;
    return true;
}

}  // namespace

std::size_t pausePrompt(const char* text, std::size_t length, char* prompt, std::size_t capacity) {
    static const char standard[] = "Tessera Pause - Enter command<CR> or <CR> to continue.";
    static const char lead[] = "Tessera Pause - ";
    std::size_t fill = 0;
    auto put = [&](const char* bytes, std::size_t count) {
        if (count > capacity - 1 - fill) count = capacity - 1 - fill;
        std::memcpy(prompt + fill, bytes, count);
        fill += count;
    };
    if (length == 0) {
        put(standard, sizeof standard - 1);
    } else if (onlyDigits(text, length)) {
        put(lead, sizeof lead - 1);
        put(text, length);
    } else {
        put(text, length);
    }
    prompt[fill++] = '\n';
    return fill;
}

void pauseAtEnd(const char* text, std::size_t length) {
    const std::size_t promptLength = pausePrompt(text, length, promptBuffer, sizeof promptBuffer);
    for (;;) {
        // A prompt that cannot be written is no reason to stop.
        platform::writeAll(platform::standardHandle(platform::StandardStream::output), promptBuffer, promptLength);
        const PauseInput input = readPauseLine(inputBuffer);
        if (input == PauseInput::tooLong) continue;
        // A terminal that hung up is the window closing, whichever of its
        // two signs, this one or the hang-up signal, comes first; unless
        // the process was started to outlive its terminal (nohup), then the
        // pause ends as at the end of input.
        if (input == PauseInput::hungUp && platform::consoleEventArrives(platform::consoleWindowClose))
            services::onConsoleEvent(services::windowCloseEvent);
        // The end of input ends the pause too: waiting on an input that has
        // ended would never end.
        if (input == PauseInput::ended || input == PauseInput::hungUp) return;
        if (inputBuffer[0] == '\r' || inputBuffer[0] == '\n') return;
        // The command ends at the first NUL the line holds, or before its
        // line end: a CR handed on would be part of the command's last word.
        const std::size_t end = std::strlen(inputBuffer);
        if (end > 0 && (inputBuffer[end - 1] == '\r' || inputBuffer[end - 1] == '\n')) inputBuffer[end - 1] = '\0';
        platform::runCommandLine(inputBuffer);
    }
}

}  // namespace relax19::bench
