#include "platform/routine_name.h"

#include "platform/bounded_text.h"

#include <cstring>

#if defined(RELAX19_HAVE_LIBIBERTY)
// The C library declares basename already, and differently in C++.
#define HAVE_DECL_BASENAME 1
#include <demangle.h>
#endif

namespace relax19::platform {
namespace {

// The last component of a qualified name: after its last "::" outside
// brackets, so that template arguments and "(anonymous namespace)" keep theirs.
void ownComponent(char* target, std::size_t capacity, const char* text, std::size_t length) {
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t at = 0; at < length; ++at) {
        const char c = text[at];
        if (c == '<' || c == '(' || c == '[') ++depth;
        if (c == '>' || c == ')' || c == ']') --depth;
        if (depth == 0 && c == ':' && at + 1 < length && text[at + 1] == ':') start = at + 2;
    }
    copyBounded(target, capacity, text + start, length - start);
}

#if defined(RELAX19_HAVE_LIBIBERTY)
struct Demangled {
    char text[1024];
    std::size_t length;
};

void append(const char* piece, std::size_t count, void* data) {
    auto* demangled = static_cast<Demangled*>(data);
    if (count > sizeof demangled->text - 1 - demangled->length) count = sizeof demangled->text - 1 - demangled->length;
    std::memcpy(demangled->text + demangled->length, piece, count);
    demangled->length += count;
}

bool ownPart(char* target, std::size_t capacity, const char* symbol) {
    Demangled demangled {};
    if (!cplus_demangle_v3_callback(symbol, DMGL_NO_OPTS, append, &demangled) || demangled.length == 0) return false;
    ownComponent(target, capacity, demangled.text, demangled.length);
    return true;
}
#else
// Plain and nested names, _Z4mainv or _ZN9benchmark11relaxSweepsERKiRf:
// the last component. A template's arguments are left out.
bool ownPart(char* target, std::size_t capacity, const char* symbol) {
    const char* c = symbol + 2;
    const bool nested = *c == 'N';
    if (nested) ++c;
    while (*c == 'L' || *c == 'K' || *c == 'V') ++c;
    const char* last = nullptr;
    std::size_t lastLength = 0;
    while (*c >= '0' && *c <= '9') {
        std::size_t length = 0;
        while (*c >= '0' && *c <= '9') length = length * 10 + static_cast<std::size_t>(*c++ - '0');
        if (std::strlen(c) < length) break;
        last = c;
        lastLength = length;
        c += length;
        if (!nested || *c == 'I') break;
    }
    if (!last || (nested && *c != 'E' && *c != 'I') || lastLength == 0) return false;
    copyBounded(target, capacity, last, lastLength);
    return true;
}
#endif

}  // namespace

void routineName(char* target, std::size_t capacity, const char* symbol) {
    if (symbol[0] == '_' && symbol[1] == 'Z' && ownPart(target, capacity, symbol)) return;
    // A name already demangled (as some symbol readers give it) loses its
    // qualification the same way.
    ownComponent(target, capacity, symbol, std::strlen(symbol));
}

}  // namespace relax19::platform
