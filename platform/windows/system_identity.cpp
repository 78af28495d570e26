#include "platform/processor_identity.h"
#include "platform/system_identity.h"

#include <cstdio>
#include <cstring>
#include <windows.h>

namespace relax19::platform {
namespace {

// ntdll's own version call: GetVersionEx answers what the program's
// manifest claims to know, RtlGetVersion what the system is.
using RtlGetVersionRoutine = LONG(WINAPI*)(OSVERSIONINFOW*);
// Wine's ntdll says what it is and what it runs on.
using WineVersionRoutine = const char*(CDECL*)();
using WineHostRoutine = void(CDECL*)(const char** system, const char** release);

// Through void*, as the loader's routines are looked up elsewhere: the
// system's own type for them says nothing of their parameters.
template <typename Routine>
Routine ntdllRoutine(const char* name) {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll ? reinterpret_cast<Routine>(reinterpret_cast<void*>(GetProcAddress(ntdll, name))) : nullptr;
}

const char* architectureName(WORD architecture) {
    switch (architecture) {
        case PROCESSOR_ARCHITECTURE_AMD64: return "AMD64";
        case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
        case PROCESSOR_ARCHITECTURE_ARM: return "ARM";
#if defined(PROCESSOR_ARCHITECTURE_ARM64)
        case PROCESSOR_ARCHITECTURE_ARM64: return "ARM64";
#endif
        default: return "";
    }
}

}  // namespace

void readSystemIdentity(SystemIdentity& identity) {
    std::snprintf(identity.name, sizeof identity.name, "Windows");
    identity.version[0] = '\0';
    identity.host[0] = '\0';
    DWORD nodeLength = sizeof identity.node;
    if (!GetComputerNameExA(ComputerNameDnsHostname, identity.node, &nodeLength)) {
        nodeLength = sizeof identity.node;
        if (!GetComputerNameA(identity.node, &nodeLength)) identity.node[0] = '\0';
    }
    OSVERSIONINFOW version {};
    version.dwOSVersionInfoSize = sizeof version;
    const auto getVersion = ntdllRoutine<RtlGetVersionRoutine>("RtlGetVersion");
    if (getVersion && getVersion(&version) == 0)
        std::snprintf(identity.version, sizeof identity.version, "%lu.%lu.%lu",
                      static_cast<unsigned long>(version.dwMajorVersion),
                      static_cast<unsigned long>(version.dwMinorVersion),
                      static_cast<unsigned long>(version.dwBuildNumber));
    // A 32-bit program under a 64-bit Windows: the system's processor.
    SYSTEM_INFO system {};
    GetNativeSystemInfo(&system);
    std::snprintf(identity.machine, sizeof identity.machine, "%s", architectureName(system.wProcessorArchitecture));

    const auto wineVersion = ntdllRoutine<WineVersionRoutine>("wine_get_version");
    const auto wineHost = ntdllRoutine<WineHostRoutine>("wine_get_host_version");
    if (wineVersion) {
        const char* hostSystem = "";
        const char* hostRelease = "";
        if (wineHost) wineHost(&hostSystem, &hostRelease);
        std::snprintf(identity.host, sizeof identity.host, "Wine %s on %s %s", wineVersion(),
                      hostSystem ? hostSystem : "", hostRelease ? hostRelease : "");
    }
}

// Every Windows build of the program runs on x86, which says it itself.
void readProcessorIdentityOfSystem(ProcessorIdentity&) {}

}  // namespace relax19::platform
