#include "platform/stack_walk.h"

#include "platform/bounded_text.h"
#include "platform/frame_selection.h"
#include "platform/processor_exceptions.h"
#include "platform/routine_name.h"

#include <atomic>
#include <cstring>
#include <windows.h>
#include <imagehlp.h>

// The walk and the names come from imagehlp.dll, taken from the system's
// own folder when the walker starts: without it the program still runs,
// only its tracebacks are left out. Everything it needs is loaded then,
// the program's debug data included, so that a handler only walks and
// looks up. In a handler: the walk reads the stack through
// ReadProcessMemory, which refuses what is unmapped instead of faulting;
// the lookups take imagehlp's lock and the loader's, which only a thread
// inside the same calls holds, and a second caller meanwhile gets no
// names rather than waiting.

namespace relax19::platform {
namespace {

decltype(&SymInitialize) symInitialize = nullptr;
decltype(&SymSetOptions) symSetOptions = nullptr;
decltype(&StackWalk64) stackWalk = nullptr;
decltype(&SymFunctionTableAccess64) functionTableAccess = nullptr;
decltype(&SymGetModuleBase64) moduleBase = nullptr;
decltype(&SymFromAddr) symbolFromAddress = nullptr;
decltype(&SymGetLineFromAddr64) lineFromAddress = nullptr;
// The routines inlined at an address, from dbghelp where it has them
// (the toolchain's headers do not declare these).
DWORD(WINAPI* inlineCount)(HANDLE, DWORD64) = nullptr;
BOOL(WINAPI* inlineQuery)(HANDLE, DWORD64, DWORD, DWORD64, DWORD64, DWORD*, DWORD*) = nullptr;
BOOL(WINAPI* symbolFromInline)(HANDLE, DWORD64, ULONG, DWORD64*, SYMBOL_INFO*) = nullptr;
BOOL(WINAPI* lineFromInline)(HANDLE, DWORD64, ULONG, DWORD64, DWORD*, IMAGEHLP_LINE64*) = nullptr;

HANDLE process = nullptr;
bool ready = false;
// The symbol calls serve one caller at a time.
std::atomic<bool> lookupBusy {false};

// The registers of a processor state that a walk starts from.
#if defined(__x86_64__)
constexpr DWORD machine = IMAGE_FILE_MACHINE_AMD64;
DWORD64& programCounter(CONTEXT& context) { return context.Rip; }
DWORD64& stackPointer(CONTEXT& context) { return context.Rsp; }
DWORD64& framePointer(CONTEXT& context) { return context.Rbp; }
#elif defined(__i386__)
constexpr DWORD machine = IMAGE_FILE_MACHINE_I386;
DWORD& programCounter(CONTEXT& context) { return context.Eip; }
DWORD& stackPointer(CONTEXT& context) { return context.Esp; }
DWORD& framePointer(CONTEXT& context) { return context.Ebp; }
#else
#error "the Windows side knows x86-64 and x86"
#endif

template <typename Routine>
bool find(HMODULE module, const char* name, Routine& routine) {
    // Through void*: the system hands every routine back under one type.
    routine = reinterpret_cast<Routine>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return routine != nullptr;
}

// Reads for the walk without faulting: a smashed stack only ends it.
BOOL WINAPI readMemory(HANDLE, DWORD64 address, void* buffer, DWORD size, DWORD* read) {
    SIZE_T count = 0;
    const BOOL done = ReadProcessMemory(process, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)),
                                        buffer, size, &count);
    if (read) *read = static_cast<DWORD>(count);
    return done;
}

struct Walk {
    CONTEXT* context;
    std::uintptr_t* pcs;
    FrameParameters* parameters;
    int capacity;
    int count;
};

#if defined(__x86_64__)
// A routine's first four parameters arrive in registers; its caller
// reserves four home slots for them at its stack pointer of the call, where
// unoptimized code keeps them and other code may keep anything. The walk's
// own Params are not filled in by every imagehlp (Wine's are zeros): the
// slots are read at the stack pointer of the caller's frame as the walk has
// unwound it, so they are the frame's below it.
constexpr const char* parametersNote = "the frame's home slots, where the routine may keep them";

void takeHomeSlots(Walk& walk, int index, const CONTEXT& callerContext) {
    std::uint64_t slots[4];
    DWORD read = 0;
    if (index < 0 || !readMemory(nullptr, callerContext.Rsp, slots, sizeof slots, &read) || read != sizeof slots)
        return;
    FrameParameters& parameters = walk.parameters[index];
    parameters.known = true;
    for (int slot = 0; slot < 4; ++slot) parameters.values[slot] = slots[slot];
    parameters.note = parametersNote;
}
void takeWalkParameters(Walk&, const STACKFRAME64&) {}
#else
// The caller puts the parameters on the stack above the return address,
// where the walk reads them as it found the frame: where the routine keeps
// no frame pointer, the walk's frame and so these words may be another's.
void takeHomeSlots(Walk&, int, const CONTEXT&) {}
void takeWalkParameters(Walk& walk, const STACKFRAME64& frame) {
    FrameParameters& parameters = walk.parameters[walk.count - 1];
    parameters.known = true;
    for (int index = 0; index < 4; ++index) parameters.values[index] = frame.Params[index];
    parameters.note = "the stack words above the return address as the walk found it";
}
#endif

bool inAnyModule(std::uintptr_t pc) {
    HMODULE module = nullptr;
    return pc != 0 && GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                         reinterpret_cast<const char*>(pc), &module);
}

// A call to where no code is (a wild or null routine pointer) has pushed
// its return address and done nothing more: the frame it left is the
// caller's, one return address up. The system's walk, which asks the
// modules how each frame was laid out, finds no module there and stops.
bool stepOutOfNowhere(CONTEXT& context) {
    if (inAnyModule(static_cast<std::uintptr_t>(programCounter(context)))) return false;
    std::uintptr_t returnAddress = 0;
    DWORD read = 0;
    if (!readMemory(nullptr, stackPointer(context), &returnAddress, sizeof returnAddress, &read) ||
        read != sizeof returnAddress)
        return false;
    programCounter(context) = returnAddress;
    stackPointer(context) += sizeof returnAddress;
    return inAnyModule(returnAddress);
}

void startFrame(CONTEXT& context, STACKFRAME64& frame) {
    frame = STACKFRAME64 {};
    frame.AddrPC.Offset = programCounter(context);
    frame.AddrFrame.Offset = framePointer(context);
    frame.AddrStack.Offset = stackPointer(context);
    frame.AddrPC.Mode = frame.AddrFrame.Mode = frame.AddrStack.Mode = AddrModeFlat;
}

void walkFrames(void* data) {
    auto* walk = static_cast<Walk*>(data);
    CONTEXT& context = *walk->context;
    STACKFRAME64 frame;
    for (int index = 0; index < walk->capacity; ++index)
        walk->parameters[index] = FrameParameters {false, {}, "not read by the walk"};
    // The first frame as the processor state has it, whatever lies there.
    walk->pcs[walk->count++] = static_cast<std::uintptr_t>(programCounter(context));
    if (stepOutOfNowhere(context)) {
        takeHomeSlots(*walk, 0, context);
        // The caller's frame: its address is a return address, less one.
        startFrame(context, frame);
        walk->pcs[walk->count++] = static_cast<std::uintptr_t>(frame.AddrPC.Offset - 1);
    }
    startFrame(context, frame);
    // The walk gives the frame it starts from first, already taken.
    bool first = true;
    DWORD64 previousStack = 0;
    while (walk->count < walk->capacity &&
           stackWalk(machine, process, GetCurrentThread(), &frame, &context, readMemory, functionTableAccess,
                     moduleBase, nullptr)) {
        if (first) {
            first = false;
            previousStack = frame.AddrStack.Offset;
            takeWalkParameters(*walk, frame);
            continue;
        }
        // The context is the caller's now: the home slots of the frame below.
        takeHomeSlots(*walk, walk->count - 1, context);
        const DWORD64 pc = frame.AddrPC.Offset;
        // The outermost frame returns to nothing; a frame that does not
        // move up the stack would repeat for ever.
        if (pc == 0 || frame.AddrStack.Offset <= previousStack) break;
        previousStack = frame.AddrStack.Offset;
        // A return address, less one to lie within the call.
        walk->pcs[walk->count++] = static_cast<std::uintptr_t>(pc - 1);
        takeWalkParameters(*walk, frame);
    }
}

}  // namespace

const char* fileNamePart(const char* path) {
    const char* part = path;
    for (const char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/' || *c == ':') part = c + 1;
    return part;
}

void initStackWalk() {
    if (ready) return;
    char path[MAX_PATH + 32];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::strcat(path, "\\imagehlp.dll");
    const HMODULE module = LoadLibraryA(path);
    if (!module) return;
    if (!find(module, "SymInitialize", symInitialize) || !find(module, "SymSetOptions", symSetOptions) ||
        !find(module, "StackWalk64", stackWalk) || !find(module, "SymFunctionTableAccess64", functionTableAccess) ||
        !find(module, "SymGetModuleBase64", moduleBase) || !find(module, "SymFromAddr", symbolFromAddress) ||
        !find(module, "SymGetLineFromAddr64", lineFromAddress))
        return;
    // The inline trace is dbghelp's: imagehlp hands its symbol calls to the
    // same state there. Without it, a frame is its called routine alone.
    GetSystemDirectoryA(path, MAX_PATH);
    std::strcat(path, "\\dbghelp.dll");
    if (const HMODULE helper = LoadLibraryA(path)) {
        if (!find(helper, "SymAddrIncludeInlineTrace", inlineCount) || !find(helper, "SymQueryInlineTrace", inlineQuery) ||
            !find(helper, "SymFromInlineContext", symbolFromInline) ||
            !find(helper, "SymGetLineFromInlineContext", lineFromInline))
            inlineCount = nullptr;
    }
    process = GetCurrentProcess();
    symSetOptions(SYMOPT_UNDNAME | SYMOPT_LOAD_LINES | SYMOPT_FAIL_CRITICAL_ERRORS);
    if (!symInitialize(process, nullptr, TRUE)) return;
    ready = true;
    // The first walk and lookup here, not in a handler.
    std::uintptr_t pcs[4];
    const int count = captureFrames(pcs, 4, 0);
    FrameDescription frame;
    if (count > 0) describeFrame(pcs[0], frame);
}

bool stackWalkAvailable() { return ready; }

// The walk's own frames are left out by finding the caller's frame, not
// by counting, so that no inlining can shift the first frame shown.
__attribute__((noinline)) int captureFrames(std::uintptr_t* pcs, int capacity, int skip, const void* exceptionContext,
                                            FrameParameters* parameters) {
    if (!ready) return 0;
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) - 1;
    CONTEXT context;
    if (exceptionContext)
        std::memcpy(&context, exceptionContext, sizeof context);
    else
        RtlCaptureContext(&context);
    // Taken before the walk, which moves the state up frame by frame.
    const auto faultPc = static_cast<std::uintptr_t>(programCounter(context));
    std::uintptr_t walked[128];
    FrameParameters walkedParameters[128];
    Walk walk {&context, walked, walkedParameters, 128, 0};
    runGuarded(walkFrames, &walk);
    int origins[128];
    const int count = exceptionContext ? selectFrames(walked, walk.count, faultPc, true, 0, pcs, capacity, origins)
                                       : selectFrames(walked, walk.count, caller, false, skip, pcs, capacity, origins);
    for (int index = 0; parameters && index < count; ++index)
        parameters[index] = origins[index] >= 0 ? walkedParameters[origins[index]]
                                                : FrameParameters {false, {}, "not found by the walk"};
    return count;
}

int describeFrame(std::uintptr_t pc, FrameDescription& frame, int level) {
    frame.module[0] = frame.routine[0] = frame.source[0] = '\0';
    frame.line = 0;
    frame.offset = pc;
    HMODULE module = nullptr;
    // Address 0 would name the program itself: asked for no address, the
    // system answers with the program's module.
    if (pc != 0 && GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      reinterpret_cast<const char*>(pc), &module)) {
        char path[MAX_PATH];
        const DWORD length = GetModuleFileNameA(module, path, sizeof path);
        if (length > 0 && length < sizeof path) copyBounded(frame.module, sizeof frame.module, fileNamePart(path));
        frame.offset = pc - reinterpret_cast<std::uintptr_t>(module);
    }
    if (!ready || frame.module[0] == '\0') return 1;
    bool expected = false;
    if (!lookupBusy.compare_exchange_strong(expected, true)) return 1;
    struct Lookup {
        std::uintptr_t pc;
        FrameDescription* frame;
        int level;
        int levels;
    } lookup {pc, &frame, level, 1};
    runGuarded(
        [](void* data) {
            auto* l = static_cast<Lookup*>(data);
            alignas(SYMBOL_INFO) static char symbolSpace[sizeof(SYMBOL_INFO) + 1024];
            auto* symbol = reinterpret_cast<SYMBOL_INFO*>(symbolSpace);
            std::memset(symbolSpace, 0, sizeof symbolSpace);
            symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
            symbol->MaxNameLen = 1024;
            DWORD64 displacement = 0;
            IMAGEHLP_LINE64 line {};
            line.SizeOfStruct = sizeof line;
            DWORD lineDisplacement = 0;
            // The inline contexts at the address: the innermost routine's
            // first, one more for each routine it was inlined into, the
            // last the routine that was called.
            const DWORD inlined = inlineCount ? inlineCount(process, l->pc) : 0;
            DWORD context = 0;
            DWORD frameIndex = 0;
            if (inlined > 0 && inlineQuery(process, l->pc, 0, l->pc, l->pc, &context, &frameIndex)) {
                l->levels = static_cast<int>(inlined) + 1;
                if (l->level >= l->levels) return;
                const DWORD levelContext = context + static_cast<DWORD>(l->level);
                if (symbolFromInline(process, l->pc, levelContext, &displacement, symbol))
                    routineName(l->frame->routine, sizeof l->frame->routine, symbol->Name);
                if (lineFromInline(process, l->pc, levelContext, 0, &lineDisplacement, &line)) {
                    copyBounded(l->frame->source, sizeof l->frame->source, line.FileName);
                    // Where a routine was inlined, Wine's imagehlp gives the
                    // line of nearby code, not that of the inlined call: a
                    // line that may be false is left Unknown. The innermost
                    // routine's line is the code's own.
                    if (l->level == 0) l->frame->line = static_cast<int>(line.LineNumber);
                }
                return;
            }
            if (l->level > 0) return;
            if (symbolFromAddress(process, l->pc, &displacement, symbol))
                routineName(l->frame->routine, sizeof l->frame->routine, symbol->Name);
            if (lineFromAddress(process, l->pc, &lineDisplacement, &line)) {
                l->frame->line = static_cast<int>(line.LineNumber);
                copyBounded(l->frame->source, sizeof l->frame->source, line.FileName);
            }
        },
        &lookup);
    lookupBusy.store(false);
    return lookup.levels;
}

}  // namespace relax19::platform
