#pragma once
// Copies of names and texts into the program's fixed buffers: cut at the
// capacity, always terminated. Nothing allocated, no locale: safe in a
// signal handler, where the traceback and the fault reports copy too.
#include <cstddef>
#include <cstring>

namespace relax19::platform {

inline void copyBounded(char* target, std::size_t capacity, const char* text, std::size_t length) {
    if (capacity == 0) return;
    if (length >= capacity) length = capacity - 1;
    if (length) std::memcpy(target, text, length);
    target[length] = '\0';
}

// A terminated text; none (a null pointer) copies as the empty text.
inline void copyBounded(char* target, std::size_t capacity, const char* text) {
    copyBounded(target, capacity, text, text ? std::strlen(text) : 0);
}

}  // namespace relax19::platform
