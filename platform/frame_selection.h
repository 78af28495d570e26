#pragma once
// Which of the frames a walk of the stack found a traceback shows: the same
// on every system, whatever walked. Signal-safe.
#include <cstdint>

namespace relax19::platform {

// `walked` holds the code addresses of `count` frames, innermost first,
// the walk's own among them. From a fault (`fromFault`): `start`, the
// faulting address, first, then the frames above the one at that address.
// Otherwise: from the frame at `start` (the caller of the walk), leaving
// out `skip` frames more. Returns how many went into `pcs`; with `origins`,
// the index in `walked` of each (-1 for a faulting address the walk missed).
int selectFrames(const std::uintptr_t* walked, int count, std::uintptr_t start, bool fromFault, int skip,
                 std::uintptr_t* pcs, int capacity, int* origins = nullptr);

}  // namespace relax19::platform
