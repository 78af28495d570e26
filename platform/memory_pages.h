#pragma once
// The pages behind statically reserved storage.
#include <cstddef>

namespace relax19::platform {

// Asks for huge pages over the whole 2 MB pages within the range, before
// anything writes there. Where the system grants none, nothing changes.
void adviseHugePages(void* start, std::size_t bytes);

// Brings every page of the range in by writing back what it holds: the
// values stay as they are, the first write's cost is paid now.
void touchPages(void* start, std::size_t bytes);

// Bytes of the range that lie in huge pages now; -1 where the system
// cannot say. Not signal-safe.
long long hugePageBytes(const void* start, std::size_t bytes);

}  // namespace relax19::platform
