#include "services/traceback.h"

#include "platform/frame_selection.h"
#include "platform/processor_exceptions.h"
#include "platform/stack_walk.h"
#include "services/env_flag.h"
#include "services/text_format.h"

#include <cstdint>

namespace relax19::services {
namespace {

constexpr const char* headerFormat = "%-19.19s%-10.10s%-19.19s%-12.12s%-19.19s\n";
constexpr const char* frameFormat = "%-17.17s  %8.8lX  %-17.17s  %10.10s  %s\n";
constexpr const char* unknown = "Unknown";

// The frames to show: from an exception, the faulting frame first; from
// the exception raised in place of a diagnostic, the frame that issued it.
__attribute__((noinline)) int collectFrames(std::uintptr_t* pcs, const void* machineContext, std::uintptr_t startPc,
                                           int skip) {
    std::uintptr_t walked[64];
    const int count = platform::captureFrames(walked, 64, skip + 2, machineContext);
    // From the frame that issued it, as from a faulting frame.
    if (startPc) return platform::selectFrames(walked, count, startPc, true, 0, pcs, tracebackFrameLimit);
    const int shown = count < tracebackFrameLimit ? count : tracebackFrameLimit;
    for (int index = 0; index < shown; ++index) pcs[index] = walked[index];
    return shown;
}

void appendNumberText(char* target, int value) {
    std::size_t length = 0;
    const FormatArgument argument = numberArgument(value);
    appendFormatted(target, 16, length, "%d", &argument, 1);
}

void appendRegisters(char* buffer, std::size_t capacity, std::size_t& length, const void* machineContext) {
    platform::RegisterValue registers[40];
    const int count = platform::contextRegisters(machineContext, registers, 40);
    for (int index = 0; index < count; ++index) {
        const auto value = registers[index].value;
        const FormatArgument arguments[] = {textArgument(registers[index].name),
                                            numberArgument(static_cast<std::int64_t>(value >> 32)),
                                            numberArgument(static_cast<std::int64_t>(value & 0xFFFFFFFFu))};
        // As wide as the processor's registers: a 32-bit one has no upper half.
        if (sizeof(std::uintptr_t) == 4) {
            const FormatArgument narrow[] = {arguments[0], arguments[2]};
            appendFormatted(buffer, capacity, length, "%-4s= %8.8lX", narrow, 2);
        } else {
            appendFormatted(buffer, capacity, length, "%-4s= %8.8lX%8.8lX", arguments, 3);
        }
        appendText(buffer, capacity, length, (index % 4 == 3 || index + 1 == count) ? "\n" : "   ");
    }
}

}  // namespace

__attribute__((noinline)) void appendTraceback(char* buffer, std::size_t capacity, std::size_t& length,
                                               const void* machineContext, std::uintptr_t startPc, int skip) {
    if (!platform::stackWalkAvailable()) return;
    std::uintptr_t pcs[tracebackFrameLimit];
    const int count = collectFrames(pcs, machineContext, startPc, skip);
    const bool verbose = isEnvFlagSet("TES_ENABLE_VERBOSE_STACK_TRACE");
    if (verbose) {
        if (machineContext) appendRegisters(buffer, capacity, length, machineContext);
        appendText(buffer, capacity, length, "Traceback symbolic or hex stack dump follows:\n");
    } else {
        const FormatArgument header[] = {textArgument("Image"), textArgument("PC"), textArgument("Routine"),
                                         textArgument("Line"), textArgument("Source")};
        appendFormatted(buffer, capacity, length, headerFormat, header, 5);
    }
    for (int index = 0; index < count; ++index) {
        platform::FrameDescription frame;
        platform::describeFrame(pcs[index], frame);
        const bool fullPath = isEnvFlagSet("TES_FULL_SRC_FILE_SPEC");
        char line[16];
        line[0] = '\0';
        if (frame.line > 0) appendNumberText(line, frame.line);
        const char* module = frame.module[0] ? frame.module : unknown;
        const char* routine = frame.routine[0] ? frame.routine : unknown;
        const char* source =
            frame.source[0] ? (fullPath ? frame.source : platform::fileNamePart(frame.source)) : unknown;
        const char* lineText = line[0] ? line : unknown;
        if (verbose) {
            // x86-64 and AArch64 pass a routine's first parameters in
            // registers, so a frame keeps no copy of them to show.
            // Widened first: a 32-bit build's addresses have no upper half.
            const auto pc = static_cast<std::uint64_t>(pcs[index]);
            const FormatArgument arguments[] = {numberArgument(index),
                                                numberArgument(static_cast<std::int64_t>(pc >> 32)),
                                                numberArgument(static_cast<std::int64_t>(pc & 0xFFFFFFFFu)),
                                                textArgument(module),
                                                numberArgument(static_cast<std::int64_t>(frame.offset))};
            appendFormatted(buffer, capacity, length, "Frame %d: PC %8.8lX%8.8lX = %s+%lX\n", arguments, 5);
            const FormatArgument where[] = {textArgument(routine), textArgument(lineText), textArgument(source)};
            appendFormatted(buffer, capacity, length, "  Routine %s, line %s, source %s\n", where, 3);
        } else {
            const FormatArgument arguments[] = {textArgument(module),
                                                numberArgument(static_cast<std::int64_t>(frame.offset)),
                                                textArgument(routine), textArgument(lineText), textArgument(source)};
            appendFormatted(buffer, capacity, length, frameFormat, arguments, 5);
        }
    }
}

}  // namespace relax19::services
