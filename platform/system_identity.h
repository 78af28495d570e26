#pragma once
// The operating system the program runs on, for the results record.

namespace relax19::platform {

struct SystemIdentity {
    char name[64];      // "Linux", "Windows"
    char version[256];  // the kernel's release and version; Windows' major.minor.build
    char machine[64];   // the processor architecture the system runs, as it names it
    // Where the system is itself a layer over another (Wine), that layer
    // and the host beneath it; empty otherwise.
    char host[256];
    // The machine's own name on its network: uname's node name, Windows'
    // computer name (its DNS host name where it has one).
    char node[256];
};

// Not signal-safe.
void readSystemIdentity(SystemIdentity& identity);

}  // namespace relax19::platform
