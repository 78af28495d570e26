#pragma once
// The end-of-run pause.
#include <cstddef>

namespace relax19::bench {

// Writes the prompt straight to standard output and reads one line from
// standard input: an empty line, or nothing at all (input at its end,
// closed, or a failed read), ends the pause; any other line is run as a
// command and the prompt comes again.
void pauseAtEnd(const char* text, std::size_t length);

// The prompt for a pause text, ending in a bare LF. Returns its length.
std::size_t pausePrompt(const char* text, std::size_t length, char* prompt, std::size_t capacity);

}  // namespace relax19::bench
