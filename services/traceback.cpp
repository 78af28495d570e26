/*
 * Writes a stack trace into a caller's buffer, as a table or in a verbose form. The frames are
 * collected first, as parallel arrays of code addresses and parameters; each address is then
 * described level by level, one row for each routine inlined there. Text goes through the bounded
 * formatter, so a long trace is cut at the capacity. Hexadecimal conversions show 32 bits, which
 * is why wider values are printed as two halves.
 */
#include "services/traceback.h"

#include "platform/frame_selection.h"
#include "platform/processor_exceptions.h"
#include "platform/stack_walk.h"
#include "services/env_flag.h"
#include "services/text_format.h"

#include <cstdint>

namespace relax19::services {
namespace {

// Header and rows must change together. The header's columns are 19, 10, 19 and 12 wide; a row
// reaches the same 60 characters as 17+2, 8+2, 17+2 and 10+2, so that the source starts under its
// heading.
constexpr const char* headerFormat = "%-19.19s%-10.10s%-19.19s%-12.12s%-19.19s\n";
constexpr const char* frameFormat = "%-17.17s  %8.8lX  %-17.17s  %10.10s  %s\n";
constexpr const char* unknown = "Unknown";

// The frames to show: from an exception, the faulting frame first; from
// the exception raised in place of a diagnostic, the frame that issued it.
__attribute__((noinline)) int collectFrames(std::uintptr_t* pcs, platform::FrameParameters* parameters,
                                           const void* machineContext, std::uintptr_t startPc, int skip) {
    // Deeper than the number of frames shown, so that a selection by startPc can look beyond the
    // first 20.
    std::uintptr_t walked[64];
    platform::FrameParameters walkedParameters[64];
    // The two extra frames are this function and appendTraceback. Both are marked noinline,
    // because inlining either would make the count drop a frame of the caller's.
    const int count = platform::captureFrames(walked, 64, skip + 2, machineContext, walkedParameters);
    int origins[tracebackFrameLimit];
    int shown = 0;
    // From the frame that issued it, as from a faulting frame.
    if (startPc) {
        shown = platform::selectFrames(walked, count, startPc, true, 0, pcs, tracebackFrameLimit, origins);
    } else {
        // Without a start address the innermost frames are taken as walked, each its own origin.
        shown = count < tracebackFrameLimit ? count : tracebackFrameLimit;
        for (int index = 0; index < shown; ++index) {
            pcs[index] = walked[index];
            origins[index] = index;
        }
    }
    // An origin is an index into the walk. A negative one marks a frame the walk did not yield, so
    // no parameters can be looked up for it.
    for (int index = 0; index < shown; ++index)
        parameters[index] = origins[index] >= 0 ? walkedParameters[origins[index]]
                                                : platform::FrameParameters {false, {}, "not found by the walk"};
    return shown;
}

// The target must have room for 16 bytes; the longest int takes 11 characters and a terminator.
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
        // Split because the formatter's hexadecimal keeps the low 32 bits: 0x00007F0012345678
        // prints as 00007F00 and 12345678, side by side.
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
        // Four registers to a line, and the last one ends its line too: ten give lines of 4, 4 and
        // 2.
        appendText(buffer, capacity, length, (index % 4 == 3 || index + 1 == count) ? "\n" : "   ");
    }
}

// A 64-bit value as 16 hexadecimal digits, a 32-bit build's address as 8.
void appendAddress(char* buffer, std::size_t capacity, std::size_t& length, std::uint64_t value) {
    const FormatArgument halves[] = {numberArgument(static_cast<std::int64_t>(value >> 32)),
                                     numberArgument(static_cast<std::int64_t>(value & 0xFFFFFFFFu))};
    // The narrow form starts at the second element, the low half.
    if (sizeof(std::uintptr_t) > 4)
        appendFormatted(buffer, capacity, length, "%8.8lX%8.8lX", halves, 2);
    else
        appendFormatted(buffer, capacity, length, "%8.8lX", halves + 1, 1);
}

void appendParameters(char* buffer, std::size_t capacity, std::size_t& length,
                      const platform::FrameParameters& parameters) {
    appendText(buffer, capacity, length, "  Parameters");
    if (parameters.known) {
        for (const std::uint64_t value : parameters.values) {
            appendText(buffer, capacity, length, " ");
            appendAddress(buffer, capacity, length, value);
        }
    } else {
        appendText(buffer, capacity, length, " Unknown");
    }
    // A note can follow known values or stand after the word: " Unknown (not found by the walk)".
    if (parameters.note) {
        const FormatArgument note[] = {textArgument(parameters.note)};
        appendFormatted(buffer, capacity, length, " (%s)", note, 1);
    }
    appendText(buffer, capacity, length, "\n");
}

}  // namespace

__attribute__((noinline)) void appendTraceback(char* buffer, std::size_t capacity, std::size_t& length,
                                               const void* machineContext, std::uintptr_t startPc, int skip) {
    // Leaves before anything is appended, so the diagnostic does not get a header without rows.
    if (!platform::stackWalkAvailable()) return;
    std::uintptr_t pcs[tracebackFrameLimit];
    platform::FrameParameters parameters[tracebackFrameLimit];
    const int count = collectFrames(pcs, parameters, machineContext, startPc, skip);
    const bool verbose = isEnvFlagSet("TES_ENABLE_VERBOSE_STACK_TRACE");
    if (verbose) {
        // Registers come from the fault's machine context, so a trace without one starts at the
        // heading.
        if (machineContext) appendRegisters(buffer, capacity, length, machineContext);
        appendText(buffer, capacity, length, "Traceback symbolic or hex stack dump follows:\n");
    } else {
        const FormatArgument header[] = {textArgument("Image"), textArgument("PC"), textArgument("Routine"),
                                         textArgument("Line"), textArgument("Source")};
        appendFormatted(buffer, capacity, length, headerFormat, header, 5);
    }
    // Each routine at a frame's address is a row of its own, the inlined
    // ones first, and all count among the rows a traceback shows.
    int rows = 0;
    // The row limit spans both loops: a first frame with three levels leaves 17 rows for the
    // others.
    for (int index = 0; index < count && rows < tracebackFrameLimit; ++index) {
        platform::FrameDescription frame;
        // Starts at 1 so that the first description is made at all; that call then returns the
        // real number of levels.
        int levels = 1;
        for (int level = 0; level < levels && rows < tracebackFrameLimit; ++level, ++rows) {
            levels = platform::describeFrame(pcs[index], frame, level);
            const bool fullPath = isEnvFlagSet("TES_FULL_SRC_FILE_SPEC");
            char line[16];
            line[0] = '\0';
            // A line number of 0 or less leaves the text empty, and it shows as Unknown.
            if (frame.line > 0) appendNumberText(line, frame.line);
            const char* module = frame.module[0] ? frame.module : unknown;
            const char* routine = frame.routine[0] ? frame.routine : unknown;
            const char* source =
                frame.source[0] ? (fullPath ? frame.source : platform::fileNamePart(frame.source)) : unknown;
            const char* lineText = line[0] ? line : unknown;
            if (verbose) {
                // All levels share one code address, so the frame's own line is written once,
                // before the first of them.
                if (level == 0) {
                    const FormatArgument arguments[] = {numberArgument(index)};
                    appendFormatted(buffer, capacity, length, "Frame %d: PC ", arguments, 1);
                    // Widened first: a 32-bit build's addresses have no upper half.
                    appendAddress(buffer, capacity, length, static_cast<std::uint64_t>(pcs[index]));
                    // Module, routine and source are passed as names, so a control byte in one is
                    // escaped and cannot break the row.
                    const FormatArgument where[] = {nameArgument(module),
                                                    numberArgument(static_cast<std::int64_t>(frame.offset))};
                    appendFormatted(buffer, capacity, length, " = %s+%lX\n", where, 2);
                }
                const FormatArgument where[] = {textArgument(level == 0 ? "Routine" : "Inlined in"),
                                                nameArgument(routine), textArgument(lineText), nameArgument(source)};
                appendFormatted(buffer, capacity, length, "  %s %s, line %s, source %s\n", where, 4);
                // Parameters belong to the whole frame, so they follow its last level; if the row
                // limit stops the levels earlier, they are left out.
                if (level + 1 == levels) appendParameters(buffer, capacity, length, parameters[index]);
            } else {
                // The PC column holds the offset reported with the frame, not the absolute address
                // that the verbose form prints.
                const FormatArgument arguments[] = {nameArgument(module),
                                                    numberArgument(static_cast<std::int64_t>(frame.offset)),
                                                    nameArgument(routine), textArgument(lineText),
                                                    nameArgument(source)};
                appendFormatted(buffer, capacity, length, frameFormat, arguments, 5);
            }
        }
    }
}

}  // namespace relax19::services
