#include "platform/stack_walk.h"

#include "platform/bounded_text.h"
#include "platform/frame_selection.h"
#include "platform/routine_name.h"
#include "platform/posix/signals.h"
#include "platform/processor_exceptions.h"

#include <atomic>
#include <backtrace.h>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

// A frame is named from the debug data of a file, which libbacktrace opens
// by its name at the first traceback. The name is only a name: the program
// may have been started through the dynamic loader (then /proc/self/exe is
// the loader), under another argv[0], or its file or a library replaced
// since it was loaded. So a module's frames are named only from a file
// that holds the very bytes the module was loaded from (its program
// headers and every read-only segment, the build's identity note among
// them); else their routine, line and source are Unknown.

namespace relax19::platform {
namespace {

enum class Check { unchecked, holds, differs };

struct Module {
    char name[256];
    char path[1024];  // the file that the debug data is read from; empty: none found
    std::uintptr_t base;
    std::uintptr_t low;
    std::uintptr_t high;
    const ElfW(Phdr) * headers;
    int headerCount;
    std::atomic<Check> check;
};

Module modules[128];
int moduleCount = 0;
backtrace_state* state = nullptr;

bool readAt(int descriptor, void* buffer, std::size_t size, off_t offset) {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = pread(descriptor, bytes, size, offset);
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// The loaded bytes are compared whole, the padding that a memory checker
// marks around the program's constants included.
__attribute__((no_sanitize("address"))) bool sameBytes(const char* file, const char* loaded, std::size_t size) {
    for (std::size_t at = 0; at < size; ++at)
        if (file[at] != loaded[at]) return false;
    return true;
}

// Whether the file holds what the module was loaded from. Signal-safe:
// plain reads into a buffer on the stack.
bool fileHoldsModule(const char* path, const Module& module) {
    if (!path[0] || !module.headers) return false;
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    bool same = false;
    ElfW(Ehdr) header;
    if (readAt(descriptor, &header, sizeof header, 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_phentsize == sizeof(ElfW(Phdr)) && header.e_phnum == module.headerCount) {
        same = true;
        char buffer[4096];
        const std::size_t headersSize = sizeof(ElfW(Phdr)) * static_cast<std::size_t>(module.headerCount);
        for (std::size_t done = 0; same && done < headersSize; done += sizeof buffer) {
            const std::size_t size = headersSize - done < sizeof buffer ? headersSize - done : sizeof buffer;
            same = readAt(descriptor, buffer, size, static_cast<off_t>(header.e_phoff + done)) &&
                   sameBytes(buffer, reinterpret_cast<const char*>(module.headers) + done, size);
        }
        for (int index = 0; same && index < module.headerCount; ++index) {
            const ElfW(Phdr)& segment = module.headers[index];
            // What the loader writes to (relocated data) differs from the
            // file by design; what it cannot read is not compared.
            if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) || !(segment.p_flags & PF_R)) continue;
            const auto* loaded = reinterpret_cast<const char*>(module.base + segment.p_vaddr);
            for (std::size_t done = 0; same && done < segment.p_filesz; done += sizeof buffer) {
                const std::size_t size =
                    segment.p_filesz - done < sizeof buffer ? segment.p_filesz - done : sizeof buffer;
                same = readAt(descriptor, buffer, size, static_cast<off_t>(segment.p_offset + done)) &&
                       sameBytes(buffer, loaded + done, size);
            }
        }
    }
    close(descriptor);
    return same;
}

int recordModule(dl_phdr_info* info, size_t, void*) {
    if (moduleCount == static_cast<int>(sizeof modules / sizeof modules[0])) return 1;
    Module& module = modules[moduleCount];
    std::uintptr_t low = UINTPTR_MAX;
    std::uintptr_t high = 0;
    for (int index = 0; index < info->dlpi_phnum; ++index) {
        const auto& header = info->dlpi_phdr[index];
        if (header.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (start < low) low = start;
        if (start + header.p_memsz > high) high = start + header.p_memsz;
    }
    if (low >= high) return 0;
    // The program itself is listed without a name: it is found below.
    const char* path = info->dlpi_name ? info->dlpi_name : "";
    copyBounded(module.path, sizeof module.path, path);
    copyBounded(module.name, sizeof module.name, fileNamePart(path));
    module.base = info->dlpi_addr;
    module.low = low;
    module.high = high;
    module.headers = info->dlpi_phdr;
    module.headerCount = info->dlpi_phnum;
    module.check.store(Check::unchecked);
    ++moduleCount;
    return 0;
}

Module* moduleOf(std::uintptr_t pc) {
    for (int index = 0; index < moduleCount; ++index)
        if (pc >= modules[index].low && pc < modules[index].high) return &modules[index];
    return nullptr;
}

// The file of the program's own module, the one that holds this code: the
// kernel's handle on what it started, the name the program was started
// by, the name the loader knows; the first that holds the module.
bool findProgramFile() {
    Module* program = moduleOf(reinterpret_cast<std::uintptr_t>(&initStackWalk));
    if (!program) return false;
    if (program->path[0]) return true;
    Dl_info info {};
    const char* loaderName =
        dladdr(reinterpret_cast<void*>(&initStackWalk), &info) && info.dli_fname ? info.dli_fname : nullptr;
    const char* const started = "/proc/self/exe";
    const char* const candidates[] = {started, reinterpret_cast<const char*>(getauxval(AT_EXECFN)), loaderName};
    for (const char* candidate : candidates) {
        // Cut, the path could name another file.
        if (!candidate || std::strlen(candidate) >= sizeof program->path || !fileHoldsModule(candidate, *program))
            continue;
        copyBounded(program->path, sizeof program->path, candidate);
        // The file name is the last of a path that may be as long as the
        // system allows: read whole, or not taken. A path longer still (a
        // program started by a relative name in a deep folder) is not
        // given at all: then the name it was started by.
        static char target[4097];
        const ssize_t length = candidate == started ? readlink(started, target, sizeof target - 1) : -1;
        const bool whole = length > 0 && static_cast<std::size_t>(length) < sizeof target - 1;
        target[whole ? length : 0] = '\0';
        const char* named = whole ? target : candidate == started ? candidates[1] : candidate;
        copyBounded(program->name, sizeof program->name, fileNamePart(named ? named : candidate));
        return true;
    }
    return false;
}

// Whether a module's frames can be named from its file, checked once, at
// the first traceback that shows one of them.
bool namesFromFile(Module& module) {
    Check check = module.check.load();
    if (check == Check::unchecked) {
        check = fileHoldsModule(module.path, module) ? Check::holds : Check::differs;
        module.check.store(check);
    }
    return check == Check::holds;
}

// Names come from files only where the program's own file is known: else
// libbacktrace would read another file (the loader's, as /proc/self/exe)
// in the program's place, and what it says of any address is doubtful.
bool namesTrusted = false;

void ignoreError(void*, const char*, int) {}

struct Capture {
    std::uintptr_t* pcs;
    int capacity;
    int count;
};

int takeFrame(void* data, std::uintptr_t pc) {
    auto* capture = static_cast<Capture*>(data);
    if (capture->count == capture->capacity) return 1;
    // The outermost frame returns to nothing (0, or 0 less one as the
    // walk gives return addresses): no frame of the program is there.
    if (pc == 0 || pc == UINTPTR_MAX) return 1;
    capture->pcs[capture->count++] = pc;
    return 0;
}

constexpr int levelLimit = 32;

struct Levels {
    FrameDescription* frame;
    int wanted;
    int count;
};

// Called once for each level, innermost first: the routine whose code is
// there, then each routine into which it was inlined, each with the line
// and source where it is, the last the routine that was called.
int takeLine(void* data, std::uintptr_t, const char* file, int line, const char* function) {
    auto* levels = static_cast<Levels*>(data);
    if (levels->count == levels->wanted) {
        FrameDescription& frame = *levels->frame;
        if (function) routineName(frame.routine, sizeof frame.routine, function);
        if (file) copyBounded(frame.source, sizeof frame.source, file);
        frame.line = line;
    }
    return ++levels->count == levelLimit ? 1 : 0;
}

void takeSymbol(void* data, std::uintptr_t, const char* name, std::uintptr_t, std::uintptr_t) {
    auto* frame = static_cast<FrameDescription*>(data);
    if (name && frame->routine[0] == '\0') routineName(frame->routine, sizeof frame->routine, name);
}

}  // namespace

const char* fileNamePart(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void initStackWalk() {
    if (state) return;
    moduleCount = 0;
    dl_iterate_phdr(recordModule, nullptr);
    namesTrusted = findProgramFile();
    const Module* program = moduleOf(reinterpret_cast<std::uintptr_t>(&initStackWalk));
    state = backtrace_create_state(namesTrusted && program ? program->path : nullptr, 1, ignoreError, nullptr);
    if (!state) return;
    // First use of the unwinder here, not in a fault handler. The debug
    // data is read at the first traceback instead (with mmap and plain
    // reads, which a handler may do): a run that reports none does not
    // carry it, some 20 MB where the C library's debugging symbols are
    // installed. The files are checked again then: one may have been
    // replaced meanwhile.
    std::uintptr_t pcs[4];
    captureFrames(pcs, 4, 0);
}

bool stackWalkAvailable() { return state != nullptr; }

bool isInLoadedModule(std::uintptr_t address) { return moduleOf(address) != nullptr; }

// A smashed stack or a jump to a wild address can lead the walk to read
// where nothing is mapped: that ends the walk with the frames found so far.
// The walk's own frames (the guard's among them) are left out by finding
// the caller's frame, not by counting, so that no compiler's inlining can
// shift the first frame shown. From a fault, the walk passes through the
// handler and the signal frame: the faulting address is searched for.
__attribute__((noinline)) int captureFrames(std::uintptr_t* pcs, int capacity, int skip, const void* exceptionContext,
                                            FrameParameters* parameters) {
    if (!state) return 0;
    // The walk gives return addresses less one, as this will be.
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) - 1;
    std::uintptr_t walked[128];
    Capture capture {walked, 128, 0};
    runGuarded(
        [](void* data) { backtrace_simple(state, 0, takeFrame, ignoreError, static_cast<Capture*>(data)); },
        &capture);
    const int count =
        exceptionContext
            ? selectFrames(walked, capture.count, contextProgramCounter(exceptionContext), true, 0, pcs, capacity)
            : selectFrames(walked, capture.count, caller, false, skip, pcs, capacity);
    // Every processor this side knows (x86-64, AArch64, s390x, POWER,
    // RISC-V) passes a routine's first parameters in registers, which the
    // routine may reuse at once: no frame keeps them, and the registers at
    // a fault (the dump before the frames) are not its parameters either.
    for (int index = 0; parameters && index < count; ++index)
        parameters[index] = FrameParameters {false, {}, "passed in registers, which the frame does not keep"};
    return count;
}

int describeFrame(std::uintptr_t pc, FrameDescription& frame, int level) {
    frame.module[0] = frame.routine[0] = frame.source[0] = '\0';
    frame.line = 0;
    frame.offset = pc;
    Module* module = moduleOf(pc);
    if (module) {
        copyBounded(frame.module, sizeof frame.module, module->name);
        frame.offset = pc - module->base;
    }
    if (!state || !module || !namesTrusted) return 1;
    struct Lookup {
        std::uintptr_t pc;
        Module* module;
        Levels levels;
    } lookup {pc, module, {&frame, level, 0}};
    // What the debug data says of a wild address must not fault the report either.
    runGuarded(
        [](void* data) {
            auto* l = static_cast<Lookup*>(data);
            if (!namesFromFile(*l->module)) return;
            backtrace_pcinfo(state, l->pc, takeLine, ignoreError, &l->levels);
            if (l->levels.count == 0) l->levels.count = 1;
            // The symbol is the routine that was called: the last level.
            if (l->levels.wanted == l->levels.count - 1 && l->levels.frame->routine[0] == '\0')
                backtrace_syminfo(state, l->pc, takeSymbol, ignoreError, l->levels.frame);
        },
        &lookup);
    return lookup.levels.count > 0 ? lookup.levels.count : 1;
}

}  // namespace relax19::platform
