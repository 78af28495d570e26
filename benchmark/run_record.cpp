#include "benchmark/run_record.h"

#include "benchmark/build_identity.h"
#include "benchmark/grid_fields.h"
#include "benchmark/json_line.h"
#include "benchmark/output_connection.h"
#include "benchmark/relax_sweeps.h"
#include "benchmark/solution_digest.h"
#include "platform/memory_pages.h"
#include "platform/output_handle.h"
#include "platform/processor_identity.h"
#include "platform/system_identity.h"
#include "services/diagnostics.h"
#include "services/finish.h"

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
char recordText[8192];
std::size_t recordLength = 0;
char errorText[384];

// The calendar date of a day counted from 1970-01-01 (the proleptic
// Gregorian calendar in eras of 400 years), without the C library's time
// zones, which would read files and allocate.
void civilFromDays(long long days, long long& year, int& month, int& day) {
    // Moves day 0 to 0000-03-01. With years starting in March the leap day is the last of its
    // year, so it shifts no later month.
    days += 719468;
    // Rounds down for negative days too, where plain division would round towards zero; dayOfEra
    // thus stays within 0 to 146096.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. For 1970-01-01, dayOfEra is 135080, and
    // (135080 - 92 + 3 - 0) / 365 gives year 369 of era 4.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months from March come in groups of five with 153 days, which this line and the next use in
    // place of a table. Day 306 of the year gives index 10 and day 1, which is 1 January.
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February belong to the March-based year before, hence the 1 added: 369 + 1600 +
    // 1 = 1970.
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Fills the field from its right end with leading zeros, 7 in width 2 becoming "07", and moves the
// caller's pointer past it. The value must not be negative; digits beyond the width are dropped,
// and no terminator is written.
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
    // Division rounds towards zero, so a time before 1970 leaves a negative rest. Second -1
    // becomes day -1 and 86399, that is 1969-12-31T23:59:59Z.
    if (within < 0) {
        within += 86400;
        --days;
    }
    long long year = 0;
    int month = 0, day = 0;
    civilFromDays(days, year, month, day);
    // The year field has four digits; a year that does not fit gives the empty text rather than a
    // wrong date.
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
                                : "the measured run's figures are not finite: they measure nothing");
        services::issueDiagnostic(services::invalidResult, &argument, 1);
    }
}

// The value of RELAX19_RECORD, blanks at either end left out, as for
// TES_PRINT; false when it is not set, empty or blank. A name longer than
// any path is kept cut, for the diagnostic only: opened cut, it could name
// another file.
bool recordNameTooLong = false;

// Leaves the name in recordName for appendRecord and warnNotWritten. When it returns false,
// recordName and recordNameTooLong keep what they held.
bool recordFileName() {
    const char* value = std::getenv("RELAX19_RECORD");
    if (!value) return false;
    const char* start = value;
    const char* end = value + std::strlen(value);
    while (start < end && (*start == ' ' || *start == '\t')) ++start;
    while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
    const std::size_t length = static_cast<std::size_t>(end - start);
    if (length == 0) return false;
    // Equality counts as too long, since the terminator needs a byte: 4096 bytes fit, 4097 do not.
    recordNameTooLong = length >= sizeof recordName;
    if (recordNameTooLong) {
        std::memcpy(recordName, start, sizeof recordName - 1);
        recordName[sizeof recordName - 1] = '\0';
    } else {
        std::memcpy(recordName, start, length);
        recordName[length] = '\0';
    }
    return true;
}

// A run's figures, its object left open for what follows them.
void figures(JsonLine& line, const char* key, const RunFigures& run, std::uint32_t gosaBits) {
    beginJsonObject(line, key);
    jsonInteger(line, "sweeps", run.sweeps);
    jsonReal(line, "seconds", run.seconds);
    jsonReal(line, "mflops", run.mflops);
    jsonReal(line, "gosa", run.gosa);
    jsonBits(line, "gosa_bits", gosaBits);
}

// A negative value stands for one that is not known and is written as null, so a reader cannot
// take it for a real number.
void optionalInteger(JsonLine& line, const char* key, long long value) {
    if (value < 0)
        jsonNull(line, key);
    else
        jsonInteger(line, key, value);
}

// The record's fields, in the order a reader compares them: the program,
// the processor and system, what ran, the figures, the verdict.
bool composeRecord(JsonLine& line, const RunFigures& rehearsal, const RunFigures& measured, float score,
                   const RunVerdict& verdict) {
    platform::readProcessorIdentity(processor);
    platform::readSystemIdentity(system);
    const SweepsInUse sweeps = sweepsInUse();
    const long long hugeBytes = platform::hugePageBytes(&gridFields, sizeof gridFields);
    const BuildIdentity& build = buildIdentity();

    beginJsonLine(line, recordText, sizeof recordText);
    jsonText(line, "record", "relax19");
    jsonInteger(line, "record_version", 1);
    if (startTime[0])
        jsonText(line, "start_utc", startTime);
    else
        jsonNull(line, "start_utc");
    beginJsonObject(line, "program");
    jsonText(line, "version", build.version);
    jsonText(line, "build_type", build.buildType);
    jsonText(line, "compiler", build.compiler);
    jsonText(line, "target", build.target);
    jsonText(line, "tuning", build.tuning);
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
    figures(line, "rehearsal", rehearsal, verdict.rehearsalBits);
    endJsonObject(line);
    figures(line, "measured", measured, verdict.measuredBits);
    jsonDigest(line, "solution_digest", verdict.solutionDigest);
    jsonReal(line, "score", score);
    endJsonObject(line);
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

// Needs recordName filled by recordFileName, as the diagnostic names the file.
void warnNotWritten(const char* why) {
    const services::FormatArgument arguments[] = {services::nameArgument(recordName), services::textArgument(why)};
    services::issueDiagnostic(services::recordNotWritten, arguments, 2);
}

// The run's verdict and its record, made once the run is over, said and
// written once the report is out.
RunVerdict verdict;
RunFigures measuredFigures;
bool recordWanted = false;
bool recordWhole = false;

// Appended with one write of the whole line, so that the records of runs
// that end at once do not interleave; the file is created where absent
// and never cut or read.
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
    int error = platform::openForAppend(recordName, handle);
    if (error == 0) {
        error = platform::writeAll(handle, recordText, recordLength);
        platform::closeHandle(handle);
    }
    if (error != 0) {
        if (!platform::systemErrorText(error, errorText, sizeof errorText)) std::strcpy(errorText, "Unknown error");
        warnNotWritten(errorText);
    }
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

void noteRunStart() { formatUtc(static_cast<long long>(std::time(nullptr)), startTime); }

void judgeAndRecordRun(const RunFigures& rehearsal, const RunFigures& measured, float score) {
    verdict = judgeRun(rehearsal, measured, score, solutionDigest());
    measuredFigures = measured;
    recordWanted = recordFileName();
    if (recordWanted && !recordNameTooLong) {
        static JsonLine line;
        recordWhole = composeRecord(line, rehearsal, measured, score, verdict);
        recordLength = line.length;
    }
    // Block mode holds the report's lines to the finish: the verdict
    // follows them there.
    if (reportConnection.buffered)
        services::addFinishAction(deliverVerdict);
    else
        deliverVerdict();
}

}  // namespace relax19::bench
