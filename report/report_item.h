#pragma once
// One value of a report line.
#include <cstddef>
#include <cstdint>

namespace relax19::bench {

enum class ItemKind { text, integer, real };

struct ReportItem {
    ItemKind kind;
    const char* text;        // kind text: bytes with explicit length, blanks at either end included
    std::size_t textLength;
    std::int32_t integer;    // kind integer
    float real;              // kind real: any bit pattern
};

inline ReportItem textItem(const char* text, std::size_t length) { return ReportItem {ItemKind::text, text, length, 0, 0.0f}; }
template <std::size_t N>
ReportItem textItem(const char (&text)[N]) { return textItem(text, N - 1); }
inline ReportItem integerItem(std::int32_t value) { return ReportItem {ItemKind::integer, nullptr, 0, value, 0.0f}; }
inline ReportItem realItem(float value) { return ReportItem {ItemKind::real, nullptr, 0, 0, value}; }

}  // namespace relax19::bench
