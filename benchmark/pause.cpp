#include "benchmark/pause.h"

#include "platform/command.h"
#include "platform/output_handle.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace benchmark {
namespace {

constexpr std::size_t readLimit = 1024;
char inputBuffer[readLimit + 1];
char promptBuffer[readLimit + 64];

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
        platform::writeAll(1, promptBuffer, promptLength);
        std::memset(inputBuffer, 0, sizeof inputBuffer);
        ssize_t count;
        do {
            count = ::read(0, inputBuffer, readLimit);
        } while (count < 0 && errno == EINTR);
        // No bytes at all ends the pause too: waiting on an input that has
        // ended would never end.
        if (count <= 0) return;
        if (inputBuffer[0] == '\r' || inputBuffer[0] == '\n') return;
        // The buffer is cleared and one longer than a read, so the command
        // ends at the first NUL the read delivered or after its last byte.
        platform::runCommandLine(inputBuffer);
    }
}

}  // namespace benchmark
