#pragma once
// The pages of the fields and the sweeps' rings, made ready before the run.

namespace relax19::bench {

// Asks for huge pages for the fields and the rings, and brings in the
// pages of nextSolution and the rings, which the rehearsal would
// otherwise pay for and the measured run never again. Changes no value.
// Before initFields: the advice counts only for pages not yet written.
void prepareStoragePages();

}  // namespace relax19::bench
