#include "record/run_record.h"

#include "record/build_identity.h"
#include "solver/grid_fields.h"
#include "record/json_line.h"
#include "record/run_conditions.h"
#include "report/output_connection.h"
#include "solver/relax_sweeps.h"
#include "record/run_verdict.h"
#include "record/solution_digest.h"
#include "platform/bounded_text.h"
#include "platform/file_lock.h"
#include "platform/memory_pages.h"
#include "platform/output_handle.h"
#include "platform/processor_identity.h"
#include "platform/standard_handles.h"
#include "platform/system_identity.h"
#include "platform/system_load.h"
#include "services/diagnostics.h"
#include "services/finish.h"
#include "services/output_names.h"
#include "services/text_format.h"
#include "workers/exchange.h"
#include "workers/split.h"
#include "workers/team.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace relax19::bench {
namespace {

// Everything the record is made of, reserved statically: the run
// allocates nothing. The start time is empty where the clock gives no date
// of the years 0000-9999.
char startTime[32] = "";
platform::ProcessorIdentity processor;
platform::SystemIdentity system;
char recordName[4097];
char otherName[4097];
// The record's line, after an LF that is written only where the file does
// not end with one.
char recordText[8192] = "\n";
std::size_t recordLength = 0;
char errorText[384];
bool sweepsCalibrated = true;

// The calendar date of a day counted from 1970-01-01 (the proleptic
// Gregorian calendar in eras of 400 years), without the C library's time
// zones, which would read files and allocate.
void civilFromDays(long long days, long long& year, int& month, int& day) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

void putDigits(char*& at, long long value, int width) {
    for (int place = width - 1; place >= 0; --place) {
        at[place] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    at += width;
}

// "2026-12-25T00:51:24Z"
void formatUtc(long long seconds, char (&text)[32]) {
    long long days = seconds / 86400;
    long long within = seconds % 86400;
    if (within < 0) {
        within += 86400;
        --days;
    }
    long long year = 0;
    int month = 0, day = 0;
    civilFromDays(days, year, month, day);
    if (year < 0 || year > 9999) {
        text[0] = '\0';
        return;
    }
    char* at = text;
    putDigits(at, year, 4);
    *at++ = '-';
    putDigits(at, month, 2);
    *at++ = '-';
    putDigits(at, day, 2);
    *at++ = 'T';
    putDigits(at, within / 3600, 2);
    *at++ = ':';
    putDigits(at, within / 60 % 60, 2);
    *at++ = ':';
    putDigits(at, within % 60, 2);
    *at++ = 'Z';
    *at = '\0';
}

// The verdict's reasons, each a 203 line: what was compared, as seen and
// as the reference kernel gives it; a digest in its two 32-bit halves.
void warnMismatch(const char* what, std::uint64_t seen, std::uint64_t reference, bool digest) {
    const auto half = [](std::uint64_t value, int shift) {
        return services::numberArgument(static_cast<std::int64_t>((value >> shift) & 0xFFFFFFFFu));
    };
    char reason[160];
    std::size_t length = 0;
    reason[0] = '\0';
    if (digest) {
        const services::FormatArgument arguments[] = {services::textArgument(what), half(seen, 32), half(seen, 0),
                                                      half(reference, 32), half(reference, 0)};
        services::appendFormatted(reason, sizeof reason, length,
                                  "the %s is 0x%8.8lX%8.8lX, the reference kernel's 0x%8.8lX%8.8lX", arguments, 5);
    } else {
        const services::FormatArgument arguments[] = {services::textArgument(what), half(seen, 0),
                                                      half(reference, 0)};
        services::appendFormatted(reason, sizeof reason, length, "the %s is 0x%8.8lX, the reference kernel's 0x%8.8lX",
                                  arguments, 3);
    }
    const services::FormatArgument argument = services::textArgument(reason);
    services::issueDiagnostic(services::invalidResult, &argument, 1);
}

void warnInvalid(const RunVerdict& verdict, const RunFigures& measured) {
    if (verdict.rehearsal == Check::invalid)
        warnMismatch("rehearsal's residual", verdict.rehearsalBits, verdict.rehearsalReferenceBits, false);
    if (verdict.measuredBits != verdict.measuredReferenceBits)
        warnMismatch("measured run's residual", verdict.measuredBits, verdict.measuredReferenceBits, false);
    if (verdict.solutionDigest != verdict.measuredReferenceDigest)
        warnMismatch("measured run's solution digest", verdict.solutionDigest, verdict.measuredReferenceDigest, true);
    if (verdict.figures == Check::invalid) {
        const services::FormatArgument argument = services::textArgument(
            measured.sweeps < 1 ? "the measured run made no sweeps: its figures measure nothing"
            : verdict.figuresBelowZero
                ? "the measured run's time is below zero (a clock that went back): its figures measure nothing"
                : "the measured run's figures are not finite: they measure nothing");
        services::issueDiagnostic(services::invalidResult, &argument, 1);
    }
}

// A name longer than any path is kept cut, for the diagnostic only:
// opened cut, it could name another file.
bool recordNameTooLong = false;
// A run's figures, its object left open for what follows them.
// The wall-clock seconds beside the processor seconds.
void figures(JsonLine& line, const char* key, const RunFigures& run, const RunConditions& conditions,
             std::uint32_t gosaBits) {
    beginJsonObject(line, key);
    jsonInteger(line, "sweeps", run.sweeps);
    jsonReal(line, "seconds", run.seconds);
    jsonReal(line, "wall_seconds", conditions.wallSeconds);
    jsonReal(line, "mflops", run.mflops);
    jsonReal(line, "gosa", run.gosa);
    jsonBits(line, "gosa_bits", gosaBits);
}

void optionalInteger(JsonLine& line, const char* key, long long value) {
    if (value < 0)
        jsonNull(line, key);
    else
        jsonInteger(line, key, value);
}

// Who swept: the workers (ranks times threads), the split of the planes
// between the ranks, and each worker's processor seconds in the measured
// run, least, median and most (a worker that waits uses none; one worker
// alone: the measured run's own seconds).
void teamOfRun(JsonLine& line, float measuredSeconds) {
    const int ranks = workers::rankCount();
    const int threads = workers::teamThreads();
    beginJsonObject(line, "team");
    jsonInteger(line, "workers", static_cast<long long>(ranks) * threads);
    jsonInteger(line, "ranks", ranks);
    jsonInteger(line, "threads_per_rank", threads);
    jsonText(line, "schedule", ranks * threads == 1 ? "waves" : "pipelined sweeps");
    const workers::Slab first = workers::slabOfRank(0, ranks, kmax - 1);
    const workers::Slab last = workers::slabOfRank(ranks - 1, ranks, kmax - 1);
    jsonInteger(line, "most_planes_of_a_rank", first.planes());
    jsonInteger(line, "least_planes_of_a_rank", last.planes());
    double seconds[workers::maxThreads];
    for (int t = 0; t < threads; ++t) seconds[t] = threads == 1 ? measuredSeconds : workers::threadSeconds(t);
    std::sort(seconds, seconds + threads);
    jsonReal(line, "least_worker_seconds", static_cast<float>(seconds[0]));
    jsonReal(line, "median_worker_seconds", static_cast<float>(seconds[threads / 2]));
    jsonReal(line, "most_worker_seconds", static_cast<float>(seconds[threads - 1]));
    const char* hosts = workers::hostsOfRanks();
    if (hosts) jsonText(line, "hosts", hosts);
    endJsonObject(line);
}

void loadAverage(JsonLine& line, const char* key, bool known, const double (&average)[3]) {
    if (!known) return jsonNull(line, key);
    beginJsonArray(line, key);
    // In hundredths, as the system shows it (uptime).
    for (const double value : average) jsonReal(line, nullptr, static_cast<float>(std::round(value * 100.0) / 100.0));
    endJsonArray(line);
}

// What the measured run ran beside: the processors there were, how busy
// the system was, and whether the run had a processor to itself.
void conditions(JsonLine& line, const RunConditions& run) {
    beginJsonObject(line, "conditions");
    optionalInteger(line, "processors_online", platform::processorsOnline());
    optionalInteger(line, "processors_available", platform::processorsAvailable());
    loadAverage(line, "load_average_before", run.loadKnown, run.loadBefore);
    loadAverage(line, "load_average_after", run.loadKnown, run.loadAfter);
    optionalInteger(line, "involuntary_switches", run.involuntarySwitches);
    if (run.othersProcessorSeconds < 0.0f)
        jsonNull(line, "others_processor_seconds");
    else
        jsonReal(line, "others_processor_seconds", run.othersProcessorSeconds);
    jsonBoolean(line, "quiet", runWasQuiet(run));
    endJsonObject(line);
}

// The record's fields, in the order a reader compares them: the program,
// the processor and system, what ran, the figures, what they ran beside,
// the verdict.
bool composeRecord(JsonLine& line, const RunFigures& rehearsal, const RunFigures& measured, float score,
                   const RunConditions& rehearsalConditions, const RunConditions& measuredConditions,
                   const RunVerdict& verdict) {
    platform::readProcessorIdentity(processor);
    platform::readSystemIdentity(system);
    const SweepsInUse sweeps = sweepsInUse();
    const long long hugeBytes = platform::hugePageBytes(&gridFields, sizeof gridFields);
    const BuildIdentity& build = buildIdentity();

    beginJsonLine(line, recordText + 1, sizeof recordText - 1);
    jsonText(line, "record", "relax19");
    jsonInteger(line, "record_version", 1);
    if (startTime[0])
        jsonText(line, "start_utc", startTime);
    else
        jsonNull(line, "start_utc");
    beginJsonObject(line, "program");
    jsonText(line, "version", build.version);
    jsonText(line, "revision", build.revision);
    jsonText(line, "build_type", build.buildType);
    jsonText(line, "compiler", build.compiler);
    jsonText(line, "target", build.target);
    jsonText(line, "tuning", build.tuning);
    jsonText(line, "linkage", build.linkage);
    endJsonObject(line);
    beginJsonObject(line, "processor");
    jsonText(line, "vendor", processor.vendor);
    jsonText(line, "brand", processor.brand);
    optionalInteger(line, "family", processor.family);
    optionalInteger(line, "model", processor.model);
    optionalInteger(line, "stepping", processor.stepping);
    jsonInteger(line, "second_level_cache_bytes", sweeps.secondLevelCache);
    jsonInteger(line, "last_level_cache_bytes", sweeps.lastLevelCache);
    endJsonObject(line);
    beginJsonObject(line, "system");
    jsonText(line, "name", system.name);
    jsonText(line, "version", system.version);
    jsonText(line, "machine", system.machine);
    jsonText(line, "host", system.host);
    jsonText(line, "node", system.node);
    endJsonObject(line);
    beginJsonObject(line, "sweeps");
    jsonText(line, "path", sweeps.path);
    jsonInteger(line, "lanes", sweeps.lanes);
    jsonInteger(line, "wave_length", sweeps.waveLength);
    if (hugeBytes < 0) {
        jsonNull(line, "huge_pages");
        jsonNull(line, "huge_page_bytes");
    } else {
        jsonBoolean(line, "huge_pages", hugeBytes > 0);
        jsonInteger(line, "huge_page_bytes", hugeBytes);
    }
    endJsonObject(line);
    teamOfRun(line, measured.seconds);
    figures(line, "rehearsal", rehearsal, rehearsalConditions, verdict.rehearsalBits);
    endJsonObject(line);
    figures(line, "measured", measured, measuredConditions, verdict.measuredBits);
    jsonBoolean(line, "calibrated", sweepsCalibrated);
    jsonDigest(line, "solution_digest", verdict.solutionDigest);
    jsonReal(line, "score", score);
    endJsonObject(line);
    conditions(line, measuredConditions);
    beginJsonObject(line, "verdict");
    jsonText(line, "result", checkName(verdict.overall));
    jsonText(line, "rehearsal", checkName(verdict.rehearsal));
    jsonText(line, "measured", checkName(verdict.measured));
    jsonText(line, "figures", checkName(verdict.figures));
    jsonBits(line, "rehearsal_reference_bits", verdict.rehearsalReferenceBits);
    jsonBits(line, "measured_reference_bits", verdict.measuredReferenceBits);
    jsonDigest(line, "measured_reference_digest", verdict.measuredReferenceDigest);
    endJsonObject(line);
    return endJsonLine(line);
}

// The name is shown cut where it would leave no room in the line for why.
void warnNotWritten(const char* why) {
    constexpr std::size_t shownLength = 800;
    char shown[shownLength + 4];
    const std::size_t length = std::strlen(recordName);
    platform::copyBounded(shown, sizeof shown, recordName, length < shownLength ? length : shownLength);
    if (length > shownLength) std::strcat(shown, "...");
    // The system's texts are from outside: shown as names are.
    const services::FormatArgument arguments[] = {services::nameArgument(shown), services::nameArgument(why)};
    services::issueDiagnostic(services::recordNotWritten, arguments, 2);
}

void warnNotWritten(int error) {
    if (!platform::systemErrorText(error, errorText, sizeof errorText)) std::strcpy(errorText, "Unknown error");
    warnNotWritten(errorText);
}

// Where RELAX19_RECORD sends the record (see outputName): nowhere, a
// standard stream, or a file, whose name recordName then holds.
bool recordDestination(services::OutputKind& kind, platform::StandardStream& stream) {
    const services::OutputName name = services::outputNameOf("RELAX19_RECORD");
    kind = name.kind;
    platform::copyBounded(recordName, sizeof recordName, name.start, name.length);
    recordNameTooLong = name.length >= sizeof recordName;
    if (kind == services::OutputKind::standardOutput) stream = platform::StandardStream::output;
    if (kind == services::OutputKind::standardError) stream = platform::StandardStream::error;
    // A name of the process's own standard output or error is that stream,
    // as for the report: opened anew, the record would be written over by
    // what the stream writes next.
    if (kind == services::OutputKind::file && !recordNameTooLong && platform::namesStandardStream(recordName, stream))
        kind = stream == platform::StandardStream::error ? services::OutputKind::standardError
                                                         : services::OutputKind::standardOutput;
    return kind != services::OutputKind::none && kind != services::OutputKind::nullDevice;
}

// The run's verdict and its record, made once the run is over, said and
// written once the report is out.
RunVerdict verdict;
RunFigures measuredFigures;
bool recordWanted = false;
bool recordWhole = false;
services::OutputKind recordKind {};
platform::StandardStream recordStream {};

// Why the opened file is no file of the record's own, judged on the file
// itself, once it is open: it may have changed since the names were
// looked at before the run. Null where it is the record's own. A device
// (the null device, a terminal) keeps nothing to spoil.
const char* sharedWith(platform::OutputHandle handle) {
    using platform::StandardStream;
    if (platform::sameDiskFile(handle, platform::standardHandle(StandardStream::input)))
        return "the file is the run's standard input, whose lines the pause runs";
    if (platform::sameDiskFile(handle, platform::standardHandle(StandardStream::output)))
        return "the file is also standard output's";
    if (platform::sameDiskFile(handle, platform::standardHandle(StandardStream::error)))
        return "the file is also standard error's";
    const bool reportOpen = reportConnection.state.load() != connectionClosed && reportConnection.handle != platform::noHandle;
    if ((reportOpen && platform::sameDiskFile(handle, reportConnection.handle)) ||
        (reportConnection.fileName[0] && platform::isDiskFileNamed(handle, reportConnection.fileName)))
        return "the file is also the report's";
    for (const char* variable : {"TES_DIAGNOSTIC_LOG_FILE", "TESS0"}) {
        const services::OutputName name = services::outputNameOf(variable);
        if (name.kind != services::OutputKind::file || name.length >= sizeof otherName) continue;
        platform::copyBounded(otherName, sizeof otherName, name.start, name.length);
        if (platform::isDiskFileNamed(handle, otherName)) return "the file is also the diagnostics'";
    }
    return nullptr;
}

// Polls of the lock held by another process: every 50 ms, for the time
// the record waits at most. The wait is said once it has lasted 100 ms:
// another run's write of its record holds the lock for far less.
constexpr int lockPollMilliseconds = 50;
constexpr std::uint64_t unsaidWaitMilliseconds = 100;

// The lock, taken, or held already for this run (by a descriptor it was
// handed or a process that started it); false where the record is given
// up: after the longest wait (said), or for an event that the run's end
// took meanwhile (its own line says it).
bool lockRecordFile(platform::OutputHandle handle, bool& taken) {
    taken = false;
    const std::uint64_t start = platform::waitClockMilliseconds();
    bool said = false;
    for (;;) {
        switch (platform::tryLockFile(handle)) {
            case platform::FileLock::taken: taken = true; return true;
            case platform::FileLock::heldForUs:
            case platform::FileLock::none: return true;
            case platform::FileLock::heldByOthers: break;
        }
        const std::uint64_t waited = platform::waitClockMilliseconds() - start;
        if (!said && waited >= unsaidWaitMilliseconds) {
            said = true;
            const services::FormatArgument arguments[] = {services::nameArgument(recordName),
                                                          services::numberArgument(recordLockWaitSeconds)};
            services::issueDiagnostic(services::recordLockWait, arguments, 2);
        }
        if (services::eventTakenIntoRunEnd()) return false;
        if (waited >= static_cast<std::uint64_t>(recordLockWaitSeconds) * 1000u) {
            char why[96];
            std::size_t length = 0;
            why[0] = '\0';
            const services::FormatArgument seconds = services::numberArgument(recordLockWaitSeconds);
            services::appendFormatted(why, sizeof why, length, "another process held its lock for %d s", &seconds, 1);
            warnNotWritten(why);
            return false;
        }
        platform::sleepMilliseconds(lockPollMilliseconds);
    }
}

// One write of the whole line, so that the records of runs that end at
// once do not interleave, and one that stops part-way is cut off again:
// the file holds whole records only, each on a line of its own. It is
// created where absent, and never read but for its last byte. Through a
// standard stream, the record takes its place among what the stream has
// written.
void appendRecord() {
    if (!recordWanted) return;
    if (recordNameTooLong) {
        warnNotWritten("the name is longer than any path");
        return;
    }
    if (!recordWhole) {
        warnNotWritten("the record is longer than its buffer");
        return;
    }
    platform::OutputHandle handle = platform::noHandle;
    bool locked = false;
    if (recordKind == services::OutputKind::file) {
        if (const int error = platform::openSharedFile(recordName, handle)) return warnNotWritten(error);
        if (const char* why = sharedWith(handle)) {
            platform::closeHandle(handle);
            return warnNotWritten(why);
        }
        if (!lockRecordFile(handle, locked)) {
            platform::closeHandle(handle);
            return;
        }
    } else {
        // Never into the null device that holds a missing stream's place.
        if (!platform::standardHandleWasOpen(recordStream))
            return warnNotWritten(recordStream == platform::StandardStream::output
                                      ? "the process has no standard output"
                                      : "the process has no standard error");
        handle = platform::standardHandle(recordStream);
    }
    // The write and its cut back are one step: an event that comes
    // meanwhile takes effect once the file holds the whole record or none.
    int cutError = 0;
    services::beginUnsplitStep();
    const int error = platform::writeWhole(handle, recordText, recordLength, cutError);
    services::endUnsplitStep();
    if (locked) platform::unlockFile(handle);
    if (recordKind == services::OutputKind::file) platform::closeHandle(handle);
    if (error == 0) return;
    if (cutError == 0) return warnNotWritten(error);
    // The warning says what the file now holds.
    char why[2 * sizeof errorText];
    std::size_t length = 0;
    why[0] = '\0';
    if (!platform::systemErrorText(error, errorText, sizeof errorText)) std::strcpy(errorText, "Unknown error");
    services::appendText(why, sizeof why, length, errorText);
    services::appendText(why, sizeof why, length, "; the part written stays at the file's end, not cut off: ");
    if (!platform::systemErrorText(cutError, errorText, sizeof errorText)) std::strcpy(errorText, "Unknown error");
    services::appendText(why, sizeof why, length, errorText);
    warnNotWritten(why);
}

// The report delivered: a report that could not be written ended the
// process before this, and no record says its run was valid. In block
// mode the finish runs it, wherever the run ends: all it does is
// signal-safe, the record made beforehand.
void deliverVerdict() {
    warnInvalid(verdict, measuredFigures);
    appendRecord();
}

}  // namespace

int recordLockWaitSeconds = 30;

void noteRunStart() { formatUtc(static_cast<long long>(std::time(nullptr)), startTime); }

void noteSweepsFixed() { sweepsCalibrated = false; }

void judgeAndRecordRun(const RunFigures& rehearsal, const RunFigures& measured, float score,
                       const RunConditions& rehearsalConditions, const RunConditions& measuredConditions) {
    verdict = judgeRun(rehearsal, measured, score, solutionDigest());
    measuredFigures = measured;
    recordWanted = recordDestination(recordKind, recordStream);
    if (recordWanted && !recordNameTooLong) {
        static JsonLine line;
        recordWhole =
            composeRecord(line, rehearsal, measured, score, rehearsalConditions, measuredConditions, verdict);
        recordLength = line.length + 1;
    }
    // Block mode holds the report's lines to the finish: the verdict
    // follows them there.
    if (reportConnection.buffered)
        services::addFinishAction(deliverVerdict);
    else
        deliverVerdict();
}

}  // namespace relax19::bench
