#pragma once
// printf-style filling of the diagnostic texts, safe in a signal handler:
// no allocation, no locale, no stdio. The format is always one of the
// program's own texts; arguments are data and never read as a format.
#include <cstddef>
#include <cstdint>

namespace relax19::services {

struct FormatArgument {
    bool isText;
    std::int64_t number;
    const char* text;
    bool isName;  // a name from outside: its control bytes are shown escaped
};

inline FormatArgument numberArgument(std::int64_t value) { return FormatArgument {false, value, nullptr, false}; }
inline FormatArgument textArgument(const char* value) { return FormatArgument {true, 0, value, false}; }
// A file name, or any text the program did not write itself: a %s shows
// every control of it as \r, \n, \t or \xHH, so that it cannot end a
// line or move the cursor of the reader: the C0 bytes and DEL, and the C1
// controls, as UTF-8 writes them (C2 80 to C2 9F) and as bytes 80 to 9F
// outside a UTF-8 sequence, which an 8-bit terminal takes as controls; a precision cuts it before an
// escape that would not fit, a width pads what is shown.
inline FormatArgument nameArgument(const char* value) { return FormatArgument {true, 0, value, true}; }

// The length of the well-formed UTF-8 sequence at `at` (no overlong form,
// no surrogate, nothing above U+10FFFF), or 0.
std::size_t utf8SequenceLength(const unsigned char* at);

// Appends the filled format to `buffer` at `length` (kept within
// `capacity`, always terminated). Understands %s, %d, %i, %ld, %lx, %lX,
// %% with the '-' flag, a width and a precision; a conversion without its
// argument, or of the wrong kind, shows nothing.
void appendFormatted(char* buffer, std::size_t capacity, std::size_t& length, const char* format,
                     const FormatArgument* arguments, int count);

void appendText(char* buffer, std::size_t capacity, std::size_t& length, const char* text);

// Makes the filled text end with `lineEnd` even where it was cut at the
// capacity: what was cut is marked "...", and the line keeps its end.
void keepLineEnd(char* buffer, std::size_t capacity, std::size_t& length, const char* lineEnd);

}  // namespace relax19::services
