#pragma once
// One line of JSON built in a caller's buffer: objects of named values,
// no allocation, no locale.
#include <cstddef>
#include <cstdint>

namespace relax19::bench {

struct JsonLine {
    char* text;
    std::size_t capacity;
    std::size_t length;
    bool overflowed;  // the buffer was too small: the line is not whole
    int depth;
    bool needsComma[8];
};

// Starts the line with its outer object.
void beginJsonLine(JsonLine& line, char* buffer, std::size_t capacity);
// Closes the outer object and ends the line with LF. False when the
// line did not fit.
bool endJsonLine(JsonLine& line);

void beginJsonObject(JsonLine& line, const char* key);
void endJsonObject(JsonLine& line);
// An array's values are written with a null key.
void beginJsonArray(JsonLine& line, const char* key);
void endJsonArray(JsonLine& line);

// A text from anywhere: escaped as JSON needs; bytes that are no UTF-8
// become U+FFFD, so the line is always valid JSON.
void jsonText(JsonLine& line, const char* key, const char* value);
void jsonInteger(JsonLine& line, const char* key, long long value);
// The shortest decimal that reads back as the same single; null for NaN
// and infinities, which JSON has no numbers for.
void jsonReal(JsonLine& line, const char* key, float value);
void jsonBoolean(JsonLine& line, const char* key, bool value);
void jsonNull(JsonLine& line, const char* key);
// The single's 32-bit pattern as a text, "0x3ADCB6E1".
void jsonBits(JsonLine& line, const char* key, std::uint32_t bits);
// A 64-bit digest as a text, "0x0123456789ABCDEF": JSON's numbers are
// doubles to most readers, which would round it.
void jsonDigest(JsonLine& line, const char* key, std::uint64_t digest);

}  // namespace relax19::bench
