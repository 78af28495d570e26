#include "platform/stack_walk.h"

#include "platform/routine_name.h"
#include "platform/posix/signals.h"
#include "platform/processor_exceptions.h"

#include <backtrace.h>
#include <cstdint>
#include <cstring>
#include <link.h>
#include <unistd.h>

namespace relax19::platform {
namespace {

struct Module {
    char name[256];
    std::uintptr_t base;
    std::uintptr_t low;
    std::uintptr_t high;
};

Module modules[128];
int moduleCount = 0;
backtrace_state* state = nullptr;

void copyText(char* target, std::size_t capacity, const char* text) {
    std::size_t length = text ? std::strlen(text) : 0;
    if (length >= capacity) length = capacity - 1;
    if (length) std::memcpy(target, text, length);
    target[length] = '\0';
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
    const char* path = info->dlpi_name;
    char executable[1024];
    if (path == nullptr || path[0] == '\0') {
        // The program itself is listed without a name.
        const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
        executable[length > 0 ? length : 0] = '\0';
        path = executable;
    }
    copyText(module.name, sizeof module.name, fileNamePart(path));
    module.base = info->dlpi_addr;
    module.low = low;
    module.high = high;
    ++moduleCount;
    return 0;
}

const Module* moduleOf(std::uintptr_t pc) {
    for (int index = 0; index < moduleCount; ++index)
        if (pc >= modules[index].low && pc < modules[index].high) return &modules[index];
    return nullptr;
}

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

// The innermost routine at the address: the first answer names the code
// that is really there, even when it was inlined into its caller.
int takeLine(void* data, std::uintptr_t, const char* file, int line, const char* function) {
    auto* frame = static_cast<FrameDescription*>(data);
    if (function) routineName(frame->routine, sizeof frame->routine, function);
    if (file) copyText(frame->source, sizeof frame->source, file);
    frame->line = line;
    return 1;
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
    state = backtrace_create_state(nullptr, 1, ignoreError, nullptr);
    if (!state) return;
    // First use of the unwinder here, not in a fault handler. The debug
    // data is read at the first traceback instead (with mmap and plain
    // reads, which a handler may do): a run that reports none does not
    // carry it, some 20 MB where the C library's debugging symbols are
    // installed.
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
__attribute__((noinline)) int captureFrames(std::uintptr_t* pcs, int capacity, int skip, const void* exceptionContext) {
    if (!state) return 0;
    // The walk gives return addresses less one, as this will be.
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) - 1;
    std::uintptr_t walked[128];
    Capture capture {walked, 128, 0};
    runGuarded(
        [](void* data) { backtrace_simple(state, 0, takeFrame, ignoreError, static_cast<Capture*>(data)); },
        &capture);
    int count = 0;
    if (exceptionContext) {
        const std::uintptr_t faultPc = contextProgramCounter(exceptionContext);
        if (capacity > 0) pcs[count++] = faultPc;
        int first = 0;
        while (first < capture.count && walked[first] != faultPc) ++first;
        for (int index = first + 1; index < capture.count && count < capacity; ++index) pcs[count++] = walked[index];
        return count;
    }
    int first = 0;
    while (first < capture.count && walked[first] != caller) ++first;
    first = (first < capture.count ? first : 0) + skip;
    for (int index = first; index < capture.count && count < capacity; ++index) pcs[count++] = walked[index];
    return count;
}

void describeFrame(std::uintptr_t pc, FrameDescription& frame) {
    frame.module[0] = frame.routine[0] = frame.source[0] = '\0';
    frame.line = 0;
    frame.offset = pc;
    if (const Module* module = moduleOf(pc)) {
        copyText(frame.module, sizeof frame.module, module->name);
        frame.offset = pc - module->base;
    }
    if (!state) return;
    struct Lookup {
        std::uintptr_t pc;
        FrameDescription* frame;
    } lookup {pc, &frame};
    // What the debug data says of a wild address must not fault the report either.
    runGuarded(
        [](void* data) {
            auto* l = static_cast<Lookup*>(data);
            backtrace_pcinfo(state, l->pc, takeLine, ignoreError, l->frame);
            if (l->frame->routine[0] == '\0') backtrace_syminfo(state, l->pc, takeSymbol, ignoreError, l->frame);
        },
        &lookup);
}

}  // namespace relax19::platform
