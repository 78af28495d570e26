#pragma once
// The measured run's sweep count where RELAX19_SWEEPS fixes it.
#include <cstdint>

namespace relax19::bench {

// 0 where RELAX19_SWEEPS is unset or empty: the count is calibrated from
// the rehearsal, as ever. A count from 1 to 2147483647 is the measured
// run's, whatever the rehearsal took. Any other value gets a severe
// diagnostic that names it and what is allowed, and ends the process
// before anything is swept.
std::int32_t fixedSweepsOfRun();

}  // namespace relax19::bench
