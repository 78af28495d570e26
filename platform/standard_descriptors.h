#pragma once
// Standard input, output and error as the process found them.

namespace relax19::platform {

// Notes which of descriptors 0, 1 and 2 are closed and opens /dev/null in
// the place of each, so that no file the program opens later can take a
// standard descriptor's number (and get the prompt or the diagnostics
// written into it). Once, at start-up, before anything is opened; later
// calls do nothing.
void guardStandardDescriptors();

// Whether the descriptor (0, 1 or 2) was open when the guard was set up.
bool standardDescriptorWasOpen(int fd);

}  // namespace relax19::platform
