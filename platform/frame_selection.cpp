#include "platform/frame_selection.h"

namespace relax19::platform {

int selectFrames(const std::uintptr_t* walked, int count, std::uintptr_t start, bool fromFault, int skip,
                 std::uintptr_t* pcs, int capacity, int* origins) {
    int first = 0;
    while (first < count && walked[first] != start) ++first;
    int shown = 0;
    if (fromFault) {
        // The faulting address even where the walk could not start from it
        // (a jump to where no code is).
        if (capacity > 0) {
            if (origins) origins[shown] = first < count ? first : -1;
            pcs[shown++] = start;
        }
        ++first;
    } else {
        first = (first < count ? first : 0) + skip;
    }
    for (int index = first; index < count && shown < capacity; ++index) {
        if (origins) origins[shown] = index;
        pcs[shown++] = walked[index];
    }
    return shown;
}

}  // namespace relax19::platform
