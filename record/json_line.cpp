/*
 * Builds one line of JSON piece by piece in the caller's buffer. A value call writes its key
 * through putKey, which places the commas, then its value; text goes in through put, the one place
 * that checks the room. A piece that does not fit sets a lasting mark, so callers need not test
 * each call: endJsonLine gives the verdict. beginJsonLine must come first, since it sets the whole
 * state.
 */
#include "record/json_line.h"

#include "services/text_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace relax19::bench {
namespace {

void put(JsonLine& line, const char* bytes, std::size_t count) {
    // One byte is kept for the closing zero: with capacity 8 and length 5, 2 bytes still fit. The
    // mark is tested first because with capacity 0 the subtraction would wrap. Once set, it stops
    // shorter pieces too, so the text stays an unbroken beginning of the line.
    if (line.overflowed || count > line.capacity - 1 - line.length) {
        line.overflowed = true;
        return;
    }
    std::memcpy(line.text + line.length, bytes, count);
    line.length += count;
    line.text[line.length] = '\0';
}

void put(JsonLine& line, const char* text) { put(line, text, std::strlen(text)); }

void putString(JsonLine& line, const char* value) {
    put(line, "\"");
    const auto* at = reinterpret_cast<const unsigned char*>(value);
    while (*at) {
        const unsigned char byte = *at;
        if (byte == '"' || byte == '\\') {
            const char escaped[2] = {'\\', static_cast<char>(byte)};
            put(line, escaped, 2);
            ++at;
        } else if (byte < 0x20 || byte == 0x7F) {
            static const char digits[] = "0123456789abcdef";
            const char escaped[6] = {'\\', 'u', '0', '0', digits[byte >> 4], digits[byte & 0xF]};
            put(line, escaped, 6);
            ++at;
        } else if (byte < 0x80) {
            put(line, reinterpret_cast<const char*>(at), 1);
            ++at;
        } else if (const std::size_t length = services::utf8SequenceLength(at)) {
            // The C1 controls (U+0080 to U+009F) escaped as the C0 ones
            // are: a terminal that shows the record acts on neither.
            if (length == 2 && at[0] == 0xC2 && at[1] < 0xA0) {
                static const char digits[] = "0123456789abcdef";
                const char escaped[6] = {'\\', 'u', '0', '0', digits[at[1] >> 4], digits[at[1] & 0xF]};
                put(line, escaped, 6);
            } else {
                put(line, reinterpret_cast<const char*>(at), length);
            }
            at += length;
        } else {
            // Only one byte is passed over, so a good character right after a bad byte is kept.
            put(line, "\\ufffd");
            ++at;
        }
    }
    put(line, "\"");
}

// An array's values have no key.
void putKey(JsonLine& line, const char* key) {
    // The flag belongs to the depth: a closed object leaves its parent's flag set, and the next
    // value there gets its comma.
    if (line.needsComma[line.depth]) put(line, ",");
    line.needsComma[line.depth] = true;
    if (!key) return;
    putString(line, key);
    put(line, ":");
}

void beginNested(JsonLine& line, const char* key, const char* opening) {
    putKey(line, key);
    put(line, opening);
    // Depths 0 to 7 have a flag, 0 being the outer object's: an eighth nested level fails the line
    // instead of writing past the array.
    if (line.depth + 1 < static_cast<int>(sizeof line.needsComma)) {
        ++line.depth;
        line.needsComma[line.depth] = false;
    } else {
        line.overflowed = true;
    }
}

}  // namespace

void beginJsonLine(JsonLine& line, char* buffer, std::size_t capacity) {
    line.text = buffer;
    line.capacity = capacity;
    line.length = 0;
    line.overflowed = capacity == 0;
    line.depth = 0;
    line.needsComma[0] = false;
    if (capacity) buffer[0] = '\0';
    put(line, "{");
}

bool endJsonLine(JsonLine& line) {
    put(line, "}\n");
    // An object or array left open fails the line as well.
    return !line.overflowed && line.depth == 0;
}

void beginJsonObject(JsonLine& line, const char* key) { beginNested(line, key, "{"); }

void endJsonObject(JsonLine& line) {
    put(line, "}");
    if (line.depth > 0) --line.depth;
}

void beginJsonArray(JsonLine& line, const char* key) { beginNested(line, key, "["); }

void endJsonArray(JsonLine& line) {
    put(line, "]");
    if (line.depth > 0) --line.depth;
}

void jsonText(JsonLine& line, const char* key, const char* value) {
    putKey(line, key);
    putString(line, value);
}

void jsonInteger(JsonLine& line, const char* key, long long value) {
    putKey(line, key);
    char digits[24];
    // to_chars writes no closing zero, so the length comes from the end it returns.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    put(line, digits, static_cast<std::size_t>(result.ptr - digits));
}

void jsonReal(JsonLine& line, const char* key, float value) {
    putKey(line, key);
    if (!std::isfinite(value)) {
        put(line, "null");
        return;
    }
    // "-0" would read back as the integer 0: a reader keeps the sign of "-0.0".
    if (value == 0.0f && std::signbit(value)) {
        put(line, "-0.0");
        return;
    }
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    put(line, digits, static_cast<std::size_t>(result.ptr - digits));
}

void jsonBoolean(JsonLine& line, const char* key, bool value) {
    putKey(line, key);
    put(line, value ? "true" : "false");
}

void jsonNull(JsonLine& line, const char* key) {
    putKey(line, key);
    put(line, "null");
}

namespace {

void jsonHex(JsonLine& line, const char* key, std::uint64_t value, int digitCount) {
    static const char digits[] = "0123456789ABCDEF";
    char text[19] = {'0', 'x'};
    // Highest digit first: with 8 digits the shifts run 28, 24 and on down to 0, and leading zeros
    // are kept. Sixteen digits, the prefix and the closing zero fill the 19 characters exactly.
    for (int nibble = 0; nibble < digitCount; ++nibble)
        text[2 + nibble] = digits[(value >> (4 * (digitCount - 1 - nibble))) & 0xF];
    text[2 + digitCount] = '\0';
    jsonText(line, key, text);
}

}  // namespace

void jsonBits(JsonLine& line, const char* key, std::uint32_t bits) { jsonHex(line, key, bits, 8); }

void jsonDigest(JsonLine& line, const char* key, std::uint64_t digest) { jsonHex(line, key, digest, 16); }

}  // namespace relax19::bench
