#pragma once
// Processor time of the whole process, user plus system, in seconds.

namespace relax19::bench {

// Fills pair with (user seconds, system seconds), each rounded to single,
// and returns their sum; when the system cannot say, the wall-clock time
// since the process started, in whole milliseconds, as user time.
double processCpuTimes(float (&pair)[2]);

// The processor time since the previous call (since the process started,
// for the first), as (user, system) differences and their sum.
double cpuTimeSinceLastCall(float (&pair)[2]);

}  // namespace relax19::bench
