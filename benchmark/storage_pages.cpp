/*
 * Advises huge pages for the fields and rings, then touches nextSolution and the rings; the advice
 * must come first, because touching writes to the pages.
 */
#include "benchmark/storage_pages.h"

#include "benchmark/grid_fields.h"
#include "benchmark/sweep_rings.h"
#include "platform/memory_pages.h"

namespace relax19::bench {

void prepareStoragePages() {
    platform::adviseHugePages(&gridFields, sizeof gridFields);
    platform::adviseHugePages(sweepRings, sizeof sweepRings);
    platform::touchPages(gridFields.nextSolution, sizeof gridFields.nextSolution);
    platform::touchPages(sweepRings, sizeof sweepRings);
}

}  // namespace relax19::bench
