/*
 * Works out any rank's slab from the counts alone, without communication.
 */
#include "workers/split.h"

namespace relax19::workers {

Slab slabOfRank(int rank, int ranks, int kLast) {
    const int planes = kLast - 1;
    const int each = planes / ranks;
    const int extra = planes % ranks;
    // With kLast 11 and 4 ranks: 2-4, 5-7, 8-9, 10-11.
    const int first = 2 + rank * each + (rank < extra ? rank : extra);
    return Slab {first, first + each - 1 + (rank < extra ? 1 : 0)};
}

}  // namespace relax19::workers
