#pragma once
// What the processor says it is, for the results record.

namespace relax19::platform {

struct ProcessorIdentity {
    char vendor[64];   // "AuthenticAMD", "GenuineIntel"; empty where unknown
    char brand[128];   // the marketing name, as the processor or system gives it
    // CPUID's display family, model and stepping on x86; -1 elsewhere.
    int family;
    int model;
    int stepping;
};

// Reads it: on x86 from the processor itself (CPUID), the same under every
// system; elsewhere from what the system reports of it. Not signal-safe.
void readProcessorIdentity(ProcessorIdentity& identity);

// The system's account of its processor, for processors that give none
// themselves: fills what it knows and leaves the rest. Not signal-safe.
void readProcessorIdentityOfSystem(ProcessorIdentity& identity);

}  // namespace relax19::platform
