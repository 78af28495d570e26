/*
 * Fills printf-style templates into a caller's fixed buffer. Every append goes through one bounded
 * copy that drops what does not fit and keeps the terminator, so the functions above it do no
 * bounds checks of their own on the buffer. The running length is passed by reference from call to
 * call and must start below the capacity. Names from outside take a separate path that escapes
 * control bytes, and a caller can finish with the line-end repair, which detects a cut from the
 * length alone.
 */
#include "services/text_format.h"

#include <cstring>

namespace relax19::services {
namespace {

// Relies on length being at most capacity - 1 on entry and keeps it so; otherwise the subtraction
// for the room would wrap. With capacity 16 and length 10, five bytes fit and the last place stays
// for the terminator.
void appendBytes(char* buffer, std::size_t capacity, std::size_t& length, const char* bytes, std::size_t count) {
    if (capacity == 0) return;
    const std::size_t room = capacity - 1 - length;
    if (count > room) count = room;
    std::memcpy(buffer + length, bytes, count);
    length += count;
    buffer[length] = '\0';
}

void appendPadding(char* buffer, std::size_t capacity, std::size_t& length, std::size_t count) {
    while (count-- > 0) appendBytes(buffer, capacity, length, " ", 1);
}

// Digits of the value in the base, with a sign for a negative decimal.
std::size_t numberText(char* digits, std::int64_t value, int base, bool upper) {
    // Digits come out lowest first and are turned round at the end. The longest result, the
    // smallest 64-bit decimal, is 20 characters with its sign, and no terminator is added.
    char reversed[32];
    std::size_t count = 0;
    const bool negative = base == 10 && value < 0;
    // Negated as unsigned, because negating the smallest signed value would overflow.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (base == 16) magnitude &= 0xFFFFFFFFu;  // %lx of a 32-bit long, as the texts were written for
    const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Runs at least once, so that zero gives "0".
    do {
        reversed[count++] = symbols[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    std::size_t length = 0;
    if (negative) digits[length++] = '-';
    while (count > 0) digits[length++] = reversed[--count];
    return length;
}

// The bytes that show one byte of a name outside a UTF-8 sequence shown
// whole: itself, or its escape (always, for a byte of a C1 control).
std::size_t escapeOf(unsigned char byte, char (&shown)[4], bool control) {
    static const char hex[] = "0123456789ABCDEF";
    // The flag matters for a lead byte C2: it lies above 9F and would otherwise pass as itself, so
    // C2 85 becomes \xC2\x85.
    if (!control && byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte > 0x9F)) {
        shown[0] = static_cast<char>(byte);
        return 1;
    }
    shown[0] = '\\';
    if (byte == '\r' || byte == '\n' || byte == '\t') {
        shown[1] = byte == '\r' ? 'r' : byte == '\n' ? 'n' : 't';
        return 2;
    }
    shown[1] = 'x';
    shown[2] = hex[byte >> 4];
    shown[3] = hex[byte & 0xF];
    return 4;
}

// A name with its control bytes escaped, at most `precision` bytes of it
// shown, cut before an escape that would not fit whole. Returns how many
// bytes it shows; with `write` false, only counts them.
std::size_t appendEscaped(char* buffer, std::size_t capacity, std::size_t& length, const char* text,
                          std::size_t precision, bool write) {
    std::size_t shownLength = 0;
    // Bytes still to come of a UTF-8 sequence: shown as they are, or, for
    // a C1 control, escaped.
    std::size_t sequenceLeft = 0;
    bool sequenceIsControl = false;
    for (const char* c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (sequenceLeft == 0 && byte >= 0x80) {
            // Looking ahead stays within the text: the terminator is no valid continuation byte,
            // so the check stops there.
            sequenceLeft = utf8SequenceLength(reinterpret_cast<const unsigned char*>(c));
            sequenceIsControl = sequenceLeft == 2 && byte == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0;
        }
        char shown[4];
        std::size_t count;
        if (sequenceLeft > 0 && !sequenceIsControl) {
            shown[0] = static_cast<char>(byte);
            count = 1;
        } else {
            count = escapeOf(byte, shown, sequenceLeft > 0);
        }
        if (sequenceLeft > 0) --sequenceLeft;
        // The shown length never exceeds the precision, so the subtraction cannot wrap. With
        // precision 5, "ab" and two line feeds show as ab\n, four bytes: the second escape needs
        // two and one is left.
        if (count > precision - shownLength) break;
        if (write) appendBytes(buffer, capacity, length, shown, count);
        shownLength += count;
    }
    return shownLength;
}

}  // namespace

// The length of the well-formed UTF-8 sequence at `at` (no overlong form,
// no surrogate, nothing above U+10FFFF), or 0.
std::size_t utf8SequenceLength(const unsigned char* at) {
    // Lead bytes C0 and C1 could start only overlong forms, and F5 upwards only values above
    // U+10FFFF, so they fall through to 0, as do ASCII and stray continuation bytes.
    const unsigned char lead = at[0];
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // A few leads narrow the range of the second byte alone: E0 80 would be overlong, ED A0 a
        // surrogate, F0 80 overlong again and F4 90 above the limit.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else
        return 0;
    // Bytes are checked in order and the first bad one returns, so nothing after a terminator is
    // read.
    if (at[1] < low || at[1] > high) return 0;
    for (std::size_t next = 2; next < length; ++next)
        if (at[next] < 0x80 || at[next] > 0xBF) return 0;
    return length;
}

void keepLineEnd(char* buffer, std::size_t capacity, std::size_t& length, const char* lineEnd) {
    const std::size_t endLength = std::strlen(lineEnd);
    // A full buffer is taken as cut, since appends drop the excess without a sign.
    if (length + 1 < capacity) return;  // not cut
    static const char cut[] = "...";
    const std::size_t tail = sizeof cut - 1 + endLength;
    // Too small for the mark, the line end and the terminator: the text stays as it is.
    if (capacity < tail + 1) return;
    // With capacity 20 and "\r\n" the tail is 5 bytes: it starts at 14, and the terminator lands
    // at 19.
    length = capacity - 1 - tail;
    std::memcpy(buffer + length, cut, sizeof cut - 1);
    std::memcpy(buffer + length + sizeof cut - 1, lineEnd, endLength);
    length += tail;
    buffer[length] = '\0';
}

void appendText(char* buffer, std::size_t capacity, std::size_t& length, const char* text) {
    appendBytes(buffer, capacity, length, text, std::strlen(text));
}

void appendFormatted(char* buffer, std::size_t capacity, std::size_t& length, const char* format,
                     const FormatArgument* arguments, int count) {
    int next = 0;
    for (const char* c = format; *c; ++c) {
        if (*c != '%') {
            appendBytes(buffer, capacity, length, c, 1);
            continue;
        }
        ++c;
        if (*c == '%') {
            appendBytes(buffer, capacity, length, "%", 1);
            continue;
        }
        bool leftJustify = false;
        if (*c == '-') {
            leftJustify = true;
            ++c;
        }
        std::size_t width = 0;
        while (*c >= '0' && *c <= '9') width = width * 10 + static_cast<std::size_t>(*c++ - '0');
        // Stands for no precision given; a lone "." means 0, which for %s shows nothing.
        std::size_t precision = SIZE_MAX;
        if (*c == '.') {
            ++c;
            precision = 0;
            while (*c >= '0' && *c <= '9') precision = precision * 10 + static_cast<std::size_t>(*c++ - '0');
        }
        while (*c == 'l') ++c;
        // The format ended inside a conversion; going on would step past its terminator.
        if (*c == '\0') break;
        // An argument is used up even if its kind does not match, so the later conversions keep
        // their own.
        const FormatArgument* argument = next < count ? &arguments[next++] : nullptr;
        char digits[32];
        const char* field = "";
        std::size_t fieldLength = 0;
        if (*c == 's' && argument && argument->isText && argument->isName && argument->text) {
            // Counted first without writing, because right-justified padding goes in before the
            // name and depends on its escaped length.
            const std::size_t shown = appendEscaped(buffer, capacity, length, argument->text, precision, false);
            const std::size_t padding = width > shown ? width - shown : 0;
            if (!leftJustify) appendPadding(buffer, capacity, length, padding);
            appendEscaped(buffer, capacity, length, argument->text, precision, true);
            if (leftJustify) appendPadding(buffer, capacity, length, padding);
            continue;
        }
        if (*c == 's') {
            if (argument && argument->isText && argument->text) {
                field = argument->text;
                // The whole text is measured before the precision cuts it, so it must be
                // terminated even when a precision is given.
                fieldLength = std::strlen(field);
                if (fieldLength > precision) fieldLength = precision;
            }
        } else if (*c == 'd' || *c == 'i' || *c == 'x' || *c == 'X') {
            if (argument && !argument->isText) {
                const int base = (*c == 'x' || *c == 'X') ? 16 : 10;
                fieldLength = numberText(digits, argument->number, base, *c == 'X');
                field = digits;
                // A precision on a number is a minimum count of digits.
                if (precision != SIZE_MAX && fieldLength < precision) {
                    char padded[32];
                    // %8.8lX of 0x1F has two digits and gets six zeros: 0000001F.
                    const std::size_t zeros = precision - fieldLength;
                    std::memset(padded, '0', zeros);
                    std::memcpy(padded + zeros, digits, fieldLength);
                    fieldLength += zeros;
                    std::memcpy(digits, padded, fieldLength);
                }
            }
        }
        // A missing or mismatched argument leaves the field empty, but the width is still padded,
        // so columns stay aligned.
        const std::size_t padding = width > fieldLength ? width - fieldLength : 0;
        if (!leftJustify) appendPadding(buffer, capacity, length, padding);
        appendBytes(buffer, capacity, length, field, fieldLength);
        if (leftJustify) appendPadding(buffer, capacity, length, padding);
    }
}

}  // namespace relax19::services
