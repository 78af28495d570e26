#pragma once
// A routine's own name from its symbol. Signal-safe: no allocation.
#include <cstddef>

namespace relax19::platform {

// The routine's own name, without its namespaces and classes, from a
// symbol, mangled or not: _ZN9benchmark11relaxSweepsERKiRf gives
// "relaxSweeps", a template routine its name with its arguments where the
// build has libiberty's demangler ("relaxRow<0, true>"), else its name
// alone. A name already demangled loses its qualification the same way
// ("relax19::bench::relaxSweeps" gives "relaxSweeps"). Anything that
// cannot be read is shown as it stands.
void routineName(char* target, std::size_t capacity, const char* symbol);

}  // namespace relax19::platform
