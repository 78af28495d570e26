#pragma once
// The truth test of an environment switch.

namespace relax19::services {

// True when the variable's value begins with T, t, Y or y, or is made of
// decimal digits only (at least one) with a value other than zero. Read
// anew at every call, nothing cached. Signal-safe in practice: it only
// reads the environment, which nothing in the process changes.
bool isEnvFlagSet(const char* name);

// The same test applied to a value; null is an unset variable.
bool isFlagValueTrue(const char* value);

}  // namespace relax19::services
