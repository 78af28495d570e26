/*
 * Advises on the whole arrays first, then touches pages, so the touched ones can still come in
 * huge.
 */
#include "solver/storage_pages.h"

#include "solver/grid_fields.h"
#include "solver/sweep_rings.h"
#include "platform/memory_pages.h"

namespace relax19::bench {

void prepareStoragePages() {
    platform::adviseHugePages(&gridFields, sizeof gridFields);
    platform::adviseHugePages(sweepRings, sizeof sweepRings);
    platform::touchPages(gridFields.nextSolution, sizeof gridFields.nextSolution);
    // Only the one-thread rings; teamRings are not touched here.
    platform::touchPages(sweepRings, sizeof sweepRings);
}

}  // namespace relax19::bench
