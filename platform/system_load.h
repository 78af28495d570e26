#pragma once
// How many processors the system has for the program, and how busy it is,
// for the results record. Not signal-safe.

namespace relax19::platform {

// The processors the system has online; -1 where it cannot say.
int processorsOnline();

// The processors the process may run on (its affinity mask); -1 where the
// system cannot say.
int processorsAvailable();

// The system's load average over the last 1, 5 and 15 minutes: the
// processes running or waiting to run. False where the system keeps none
// (Windows).
bool readLoadAverage(double (&average)[3]);

}  // namespace relax19::platform
