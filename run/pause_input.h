#pragma once
// The lines typed at the pause, one whole line at a time, however they
// arrive: a terminal hands over a line a read, a pipe any bytes it has.
#include <cstddef>

namespace relax19::bench {

// The most a line may hold, its line end included: what one read of a
// console line yields.
constexpr std::size_t pauseLineLimit = 1024;

enum class PauseInput {
    line,     // a whole line, ended by its line end
    tooLong,  // a line that does not fit: read to its end and dropped
    ended,    // no more input (at its end, closed, a failed read); an unfinished line is dropped
    hungUp,   // the console has gone (a terminal that hung up); an unfinished line is dropped
};

// Reads the next line from standard input into `line` (pauseLineLimit
// bytes, then a NUL): its text, then the one byte that ended it, CR or LF.
// CR LF is one line end, taken whole: after a CR the next byte is looked
// at, waited for where it has not come yet, and taken if it is the LF.
// Where it cannot be looked at (a Windows console), an LF that follows is
// passed over when the next line is read; a terminal says what has been
// typed, and an LF typed after the CR is the next line. Takes nothing from standard input
// beyond that line end.
PauseInput readPauseLine(char* line);

}  // namespace relax19::bench
