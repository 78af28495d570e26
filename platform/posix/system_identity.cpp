/*
 * Fills in the system's identity from uname and the processor's from the text of /proc/cpuinfo.
 * The two entry points are independent of each other. The processor side first reads the text into
 * one static buffer, which the key lookups then scan, so the read must come before them and two
 * threads must not run it at once.
 */
#include "platform/system_identity.h"

#include "platform/bounded_text.h"
#include "platform/processor_identity.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace relax19::platform {
namespace {

// The first processor's lines of /proc/cpuinfo suffice: the first 16 KB.
char cpuinfo[16 * 1024];

std::size_t readCpuinfo() {
    const int fd = ::open("/proc/cpuinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t length = 0;
    // The file may arrive in several pieces, so reading goes on until the end, an error or a full
    // buffer; one byte stays free for the terminator that the scan stops at.
    while (length < sizeof cpuinfo - 1) {
        const ssize_t got = ::read(fd, cpuinfo + length, sizeof cpuinfo - 1 - length);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        length += static_cast<std::size_t>(got);
    }
    ::close(fd);
    cpuinfo[length] = '\0';
    return length;
}

// The value of the first line "key<blanks>: value", or false.
bool cpuinfoValue(const char* key, char* value, std::size_t capacity) {
    const std::size_t keyLength = std::strlen(key);
    for (const char* line = cpuinfo; *line;) {
        const char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        if (std::strncmp(line, key, keyLength) == 0) {
            // A matching prefix is not yet the key: for "cpu", the line "cpu MHz : 2400" stops at
            // the M, not at a colon, and is passed over. A key with an empty value is passed over
            // too.
            const char* at = line + keyLength;
            while (at < end && (*at == ' ' || *at == '\t')) ++at;
            if (at < end && *at == ':') {
                ++at;
                while (at < end && *at == ' ') ++at;
                if (at < end) {
                    copyBounded(value, capacity, at, static_cast<std::size_t>(end - at));
                    return true;
                }
            }
        }
        line = *end ? end + 1 : end;
    }
    return false;
}

}  // namespace

void readSystemIdentity(SystemIdentity& identity) {
    identity.name[0] = '\0';
    identity.version[0] = '\0';
    identity.machine[0] = '\0';
    identity.host[0] = '\0';
    identity.node[0] = '\0';
    struct utsname names {};
    // On failure every field stays an empty string, never unset.
    if (::uname(&names) != 0) return;
    copyBounded(identity.name, sizeof identity.name, names.sysname);
    copyBounded(identity.node, sizeof identity.node, names.nodename);
    copyBounded(identity.machine, sizeof identity.machine, names.machine);
    // The release, then the kernel's own version text (its build).
    std::size_t length = 0;
    const char* parts[] = {names.release, " ", names.version};
    for (const char* part : parts) {
        const std::size_t partLength = std::strlen(part);
        // A part goes in whole or not at all, and the >= keeps room for the terminator.
        if (length + partLength >= sizeof identity.version) break;
        std::memcpy(identity.version + length, part, partLength);
        length += partLength;
    }
    identity.version[length] = '\0';
}

// The names the kernels of the processors without CPUID give their
// processor under, first found first taken.
void readProcessorIdentityOfSystem(ProcessorIdentity& identity) {
    // Without the text, the identity keeps what the caller had in it, as it does for a field none
    // of whose keys is found.
    if (readCpuinfo() == 0) return;
    for (const char* key : {"vendor_id", "CPU implementer", "mvendorid"})
        if (cpuinfoValue(key, identity.vendor, sizeof identity.vendor)) break;
    for (const char* key : {"model name", "cpu model", "uarch", "cpu", "CPU part", "machine"})
        if (cpuinfoValue(key, identity.brand, sizeof identity.brand)) break;
}

}  // namespace relax19::platform
