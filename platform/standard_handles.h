#pragma once
// Standard input, output and error as the process found them.
#include "platform/output_handle.h"

namespace relax19::platform {

// Notes which of the standard handles are missing at start-up and, where
// the system would let a later open take a missing one's place (and get the
// prompt or the diagnostics written into it), puts the null device there.
// Once, at start-up, before anything is opened; later calls do nothing.
void guardStandardHandles();

// Whether the standard stream was open when the guard was set up.
bool standardHandleWasOpen(StandardStream stream);

}  // namespace relax19::platform
