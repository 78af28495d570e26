#pragma once
// The lines typed at the pause, one whole line at a time, however they
// arrive: a terminal hands over a line a read, a pipe any bytes it has.
#include <cstddef>

namespace relax19::bench {

// The most a line may hold, its line end included: what one read of a
// console line yields.
constexpr std::size_t pauseLineLimit = 1024;

enum class PauseInput {
    line,     // a whole line, its line end included
    tooLong,  // a line that does not fit: read to its end and dropped
    ended,    // no more input (at its end, closed, a failed read); an unfinished line is dropped
};

// Reads the next line from standard input into `line` (pauseLineLimit
// bytes, then a NUL). Bytes after the line end stay for the next call.
PauseInput readPauseLine(char* line);

}  // namespace relax19::bench
