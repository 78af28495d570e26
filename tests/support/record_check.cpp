/*
 * Holds a run's JSON record against the text report of the same run, and against itself. The
 * record's lines are parsed first; then each section is checked for its exact keys and the kinds
 * of its values, and the rehearsal and measured figures are compared with the numbers picked out
 * of the report lines. Reals are put through the report's own formatter, so the comparison is of
 * text and needs no tolerance. The worker count read from the team section decides what later
 * sections must say, and the verdict is worked out again from the figures already checked.
 */
#include "tests/support/record_check.h"

#include "report/report_fields.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace testing_support {
namespace {

using nlohmann::json;

// The numbers of a report line, as written: the words that read whole as
// a number (or Infinity, NaN).
std::vector<std::string> numbersOf(const std::string& line) {
    // Splitting at white space drops the column padding, so the position of a number in the result
    // depends on its order in the line alone.
    std::vector<std::string> numbers;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        char* end = nullptr;
        std::strtod(word.c_str(), &end);
        // The number must reach the end of its word: "3" is kept, while "times." and "3s" are not.
        if (end == word.c_str() + word.size() || word == "Infinity" || word == "-Infinity" || word == "NaN")
            numbers.push_back(word);
    }
    return numbers;
}

// A real of the record as the report writes it, blanks left out. The
// record has null for what JSON has no number for, where the report has
// Infinity, -Infinity or NaN.
std::string asReported(const json& value, const std::string& reported) {
    // Returning the report's own word makes the caller's comparison succeed for a null; against an
    // ordinary number "null" is returned, which cannot match.
    if (value.is_null())
        return reported == "Infinity" || reported == "-Infinity" || reported == "NaN" ? reported : "null";
    // Read in single precision, the type the formatter takes, so that both sides round from the
    // same value.
    const float real = value.get<float>();
    char field[relax19::bench::realFieldWidth];
    relax19::bench::formatRealField(real, field);
    // The length is given because the field is taken as a fixed width of characters, not as a
    // terminated string.
    std::string text(field, sizeof field);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string bitsText(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", bits);
    return text;
}

// Compares whole sets, so an extra key fails as a missing one does; a field added to the record
// must be added to the caller's list too. A failed ASSERT leaves this helper but not its caller.
void expectKeys(const json& object, const std::set<std::string>& keys, const char* where) {
    ASSERT_TRUE(object.is_object()) << where;
    std::set<std::string> seen;
    for (const auto& item : object.items()) seen.insert(item.key());
    EXPECT_EQ(seen, keys) << where;
}

// With nonEmpty false the value must still be a string, but may be "".
void expectText(const json& value, bool nonEmpty, const char* where) {
    ASSERT_TRUE(value.is_string()) << where;
    if (nonEmpty) {
        EXPECT_FALSE(value.get<std::string>().empty()) << where;
    }
}

}  // namespace

// Takes one line per pass. Empty content gives no records and no failure, whereas a blank line is
// no JSON and fails the test.
std::vector<json> parseRecordLines(const std::string& content) {
    std::vector<json> records;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "the record's last line has no line end";
        // A last line without its end has failed the test already, but is still parsed so that its
        // contents can be checked.
        if (end == std::string::npos) end = content.size();
        // The false turns exceptions off: bad text comes back as a discarded value, and the lines
        // after it are still read.
        const json parsed = json::parse(content.substr(start, end - start), nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << content.substr(start, end - start);
        if (!parsed.is_discarded()) records.push_back(parsed);
        start = end + 1;
    }
    return records;
}

void expectRecordMatchesReport(const json& record, const std::vector<std::string>& lines, bool windows) {
    ASSERT_GE(lines.size(), 13u);
    expectKeys(record,
               {"record", "record_version", "start_utc", "program", "processor", "system", "sweeps", "team",
                "rehearsal", "measured", "conditions", "verdict"},
               "record");
    EXPECT_EQ(record["record"], "relax19");
    EXPECT_EQ(record["record_version"], 1);
    // Null where the clock gives no date of the years 0000-9999.
    if (!record["start_utc"].is_null()) {
        expectText(record["start_utc"], true, "start_utc");
        // Checks the shape of the time, not the calendar; the seconds may read 60, as in a leap
        // second.
        EXPECT_TRUE(std::regex_match(record["start_utc"].get<std::string>(),
                                     std::regex("[0-9]{4}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z")))
            << record["start_utc"];
    }

    const json& program = record["program"];
    expectKeys(program, {"version", "revision", "build_type", "compiler", "target", "tuning", "linkage"}, "program");
    for (const char* key : {"version", "revision", "build_type", "compiler", "target", "tuning", "linkage"})
        expectText(program[key], true, key);
    // A number that orders, the revision beside it.
    EXPECT_TRUE(std::regex_match(program["version"].get<std::string>(), std::regex("[0-9]+(\\.[0-9]+)*")))
        << program["version"];
    // Every Windows build is static.
    if (windows) {
        EXPECT_EQ(program["linkage"], "static");
    } else {
        EXPECT_TRUE(program["linkage"] == "static" || program["linkage"] == "dynamic") << program["linkage"];
    }
    const std::string target = program["target"];
    // The target is two words, such as "x86-64 Linux", and the system is what follows the first
    // blank. Without a blank, find gives npos, npos + 1 wraps to 0, and the whole text is
    // compared.
    EXPECT_EQ(target.substr(target.find(' ') + 1), windows ? "Windows" : "Linux") << target;
    EXPECT_TRUE(program["tuning"] == "portable" || program["tuning"] == "native") << program["tuning"];
    const std::string compiler = program["compiler"];
    // rfind from position 0 can match at the start alone, so this tests for a prefix.
    EXPECT_TRUE(compiler.rfind("GCC ", 0) == 0 || compiler.rfind("Clang ", 0) == 0) << compiler;

    const json& processor = record["processor"];
    expectKeys(processor,
               {"vendor", "brand", "family", "model", "stepping", "second_level_cache_bytes", "last_level_cache_bytes"},
               "processor");
    // Decides what the processor section must hold: on x86 a vendor and integer family, model and
    // stepping; on other targets those three are null and the vendor may be empty.
    const bool x86 = target.rfind("x86-64 ", 0) == 0 || target.rfind("i686 ", 0) == 0;
    expectText(processor["vendor"], x86, "vendor");
    expectText(processor["brand"], false, "brand");
    for (const char* key : {"family", "model", "stepping"}) {
        if (x86)
            EXPECT_TRUE(processor[key].is_number_integer() && processor[key] >= 0) << key << processor[key];
        else
            EXPECT_TRUE(processor[key].is_null()) << key << processor[key];
    }
    // Zero is accepted as a size here, so a cache of unknown size need not fail the test.
    for (const char* key : {"second_level_cache_bytes", "last_level_cache_bytes"})
        EXPECT_TRUE(processor[key].is_number_integer() && processor[key] >= 0) << key;

    const json& system = record["system"];
    expectKeys(system, {"name", "version", "machine", "host", "node"}, "system");
    expectText(system["node"], true, "node");
    EXPECT_EQ(system["name"], windows ? "Windows" : "Linux");
    expectText(system["version"], true, "system version");
    expectText(system["machine"], true, "machine");
    expectText(system["host"], false, "host");
    // Under Wine, Windows' own account, and Wine's of itself.
    if (windows) {
        EXPECT_EQ(system["host"].get<std::string>().rfind("Wine ", 0), 0u) << system["host"];
    } else {
        EXPECT_EQ(system["host"], "");
    }

    const json& sweeps = record["sweeps"];
    expectKeys(sweeps, {"path", "lanes", "wave_length", "huge_pages", "huge_page_bytes"}, "sweeps");
    expectText(sweeps["path"], true, "path");
    EXPECT_TRUE(sweeps["lanes"].is_number_integer() && sweeps["lanes"] >= 1);
    EXPECT_TRUE(sweeps["wave_length"].is_number_integer() && sweeps["wave_length"] >= 1);
    EXPECT_TRUE(sweeps["huge_pages"].is_boolean() || sweeps["huge_pages"].is_null());
    // Narrows the check above: elsewhere true, false or null will do, but a Windows program must
    // say false.
    if (windows) {
        EXPECT_EQ(sweeps["huge_pages"], false);
    }

    // Who swept: ranks times threads, their seconds in order.
    const json& team = record["team"];
    expectKeys(team,
               {"workers", "ranks", "threads_per_rank", "schedule", "most_planes_of_a_rank", "least_planes_of_a_rank",
                "least_worker_seconds", "median_worker_seconds", "most_worker_seconds"},
               "team");
    // The kinds are settled first because converting a JSON value of another kind to int throws.
    ASSERT_TRUE(team["workers"].is_number_integer() && team["ranks"].is_number_integer() &&
                team["threads_per_rank"].is_number_integer());
    // Used again below for the schedule, the rehearsal's sweep count and its reference: 2 ranks of
    // 4 threads make 8 workers, "pipelined sweeps" and a rehearsal of 24.
    const int workers = team["workers"];
    EXPECT_EQ(workers, team["ranks"].get<int>() * team["threads_per_rank"].get<int>());
    EXPECT_EQ(team["schedule"], workers == 1 ? "waves" : "pipelined sweeps");
    // A time that is null has no order, so the comparison is left out then.
    if (team["least_worker_seconds"].is_number() && team["most_worker_seconds"].is_number()) {
        EXPECT_LE(team["least_worker_seconds"].get<double>(), team["median_worker_seconds"].get<double>());
        EXPECT_LE(team["median_worker_seconds"].get<double>(), team["most_worker_seconds"].get<double>());
    }

    // Line 5: rate, seconds, residual of the rehearsal; line 4 its count,
    // 3 a worker.
    const json& rehearsal = record["rehearsal"];
    expectKeys(rehearsal, {"sweeps", "seconds", "wall_seconds", "mflops", "gosa", "gosa_bits"}, "rehearsal");
    EXPECT_TRUE(rehearsal["wall_seconds"].is_number() && rehearsal["wall_seconds"] >= 0) << rehearsal["wall_seconds"];
    EXPECT_EQ(rehearsal["sweeps"], 3 * workers);
    const auto line5 = numbersOf(lines[4]);
    // Stops the whole check if the count is off, since the three are indexed next in the line's
    // order: rate, seconds, residual.
    ASSERT_EQ(line5.size(), 3u) << lines[4];
    EXPECT_EQ(asReported(rehearsal["mflops"], line5[0]), line5[0]);
    EXPECT_EQ(asReported(rehearsal["seconds"], line5[1]), line5[1]);
    EXPECT_EQ(asReported(rehearsal["gosa"], line5[2]), line5[2]);
    // A null residual has lost its pattern, so there is nothing to work the bits out from.
    if (!rehearsal["gosa"].is_null()) {
        EXPECT_EQ(rehearsal["gosa_bits"], bitsText(rehearsal["gosa"].get<float>()));
    }

    // Lines 7 and 10 the count, 11 the residual, 12 rate and seconds, 13 the score.
    const json& measured = record["measured"];
    expectKeys(measured,
               {"sweeps", "seconds", "wall_seconds", "mflops", "gosa", "gosa_bits", "calibrated", "solution_digest",
                "score"},
               "measured");
    EXPECT_TRUE(measured["calibrated"].is_boolean()) << measured["calibrated"];
    EXPECT_TRUE(measured["wall_seconds"].is_number() && measured["wall_seconds"] >= 0) << measured["wall_seconds"];
    EXPECT_TRUE(std::regex_match(measured["solution_digest"].get<std::string>(), std::regex("0x[0-9A-F]{16}")))
        << measured["solution_digest"];
    const auto line7 = numbersOf(lines[6]);
    const auto line10 = numbersOf(lines[9]);
    ASSERT_EQ(line7.size(), 1u) << lines[6];
    ASSERT_EQ(line10.size(), 1u) << lines[9];
    // The count appears twice in the report, and both must agree with the record, compared as
    // decimal text.
    EXPECT_EQ(std::to_string(measured["sweeps"].get<long long>()), line7[0]);
    EXPECT_EQ(std::to_string(measured["sweeps"].get<long long>()), line10[0]);
    const auto line11 = numbersOf(lines[10]);
    const auto line12 = numbersOf(lines[11]);
    const auto line13 = numbersOf(lines[12]);
    ASSERT_EQ(line11.size(), 1u) << lines[10];
    ASSERT_EQ(line12.size(), 2u) << lines[11];
    // The score is the last number of its line, whatever numbers stand before it; back() needs at
    // least one.
    ASSERT_FALSE(line13.empty()) << lines[12];
    EXPECT_EQ(asReported(measured["gosa"], line11[0]), line11[0]);
    if (!measured["gosa"].is_null()) {
        EXPECT_EQ(measured["gosa_bits"], bitsText(measured["gosa"].get<float>()));
    }
    EXPECT_EQ(asReported(measured["mflops"], line12[0]), line12[0]);
    EXPECT_EQ(asReported(measured["seconds"], line12[1]), line12[1]);
    EXPECT_EQ(asReported(measured["score"], line13.back()), line13.back());

    // What the measured run ran beside; Windows keeps no load average.
    const json& conditions = record["conditions"];
    expectKeys(conditions,
               {"processors_online", "processors_available", "load_average_before", "load_average_after",
                "involuntary_switches", "others_processor_seconds", "quiet"},
               "conditions");
    EXPECT_TRUE(conditions["processors_online"].is_number_integer() && conditions["processors_online"] >= 1)
        << conditions["processors_online"];
    // Available processors are bounded by those online: 4 of 8 passes, 8 of 4 does not.
    EXPECT_TRUE(conditions["processors_available"].is_number_integer() && conditions["processors_available"] >= 1 &&
                conditions["processors_available"] <= conditions["processors_online"])
        << conditions["processors_available"];
    for (const char* key : {"load_average_before", "load_average_after"}) {
        if (windows) {
            EXPECT_TRUE(conditions[key].is_null()) << key << conditions[key];
            continue;
        }
        // Three averages are required both before and after the run; the kind is checked before
        // the loop reads them.
        ASSERT_TRUE(conditions[key].is_array() && conditions[key].size() == 3) << key << conditions[key];
        for (const json& value : conditions[key]) EXPECT_TRUE(value.is_number() && value >= 0) << key << value;
    }
    // Null where the system cannot say (Windows' own count, not the
    // scripted clock's).
    EXPECT_TRUE((conditions["involuntary_switches"].is_number_integer() && conditions["involuntary_switches"] >= 0) ||
                (windows && conditions["involuntary_switches"].is_null()))
        << conditions["involuntary_switches"];
    // Null where the system's account went back (a scripted clock's).
    EXPECT_TRUE((conditions["others_processor_seconds"].is_number() && conditions["others_processor_seconds"] >= 0) ||
                conditions["others_processor_seconds"].is_null())
        << conditions["others_processor_seconds"];
    EXPECT_TRUE(conditions["quiet"].is_boolean()) << conditions["quiet"];

    const json& verdict = record["verdict"];
    expectKeys(verdict,
               {"result", "rehearsal", "measured", "figures", "rehearsal_reference_bits", "measured_reference_bits",
                "measured_reference_digest"},
               "verdict");
    // A team's rehearsal of 3 sweeps a worker is held to the table's entry
    // for its count.
    if (workers == 1) {
        // One worker means 3 x 1 sweeps, so the reference is one fixed pattern. Larger teams sweep
        // more often and their reference is not pinned here.
        EXPECT_EQ(verdict["rehearsal_reference_bits"], "0x3ADCB6E1");
    }
    // Worked out from the record's own two patterns, so a verdict that contradicts them fails. A
    // null reference equals no pattern and calls for "invalid".
    EXPECT_EQ(verdict["rehearsal"], rehearsal["gosa_bits"] == verdict["rehearsal_reference_bits"] ? "valid" : "invalid");
    // The measured check: both patterns the reference's, or invalid.
    const bool sameAsReference = verdict["measured_reference_bits"] == measured["gosa_bits"] &&
                                 verdict["measured_reference_digest"] == measured["solution_digest"];
    // A difference in either the residual's bits or the field's digest is enough for "invalid".
    // When both agree, "valid" and "unchecked" are both accepted.
    if (!sameAsReference) {
        EXPECT_EQ(verdict["measured"], "invalid");
    } else {
        EXPECT_TRUE(verdict["measured"] == "valid" || verdict["measured"] == "unchecked") << verdict["measured"];
    }
    // Figures that measured nothing (none, or below zero: a clock that
    // went back) are never valid.
    const auto atLeastZero = [](const nlohmann::json& value) {
        // Looks at the sign bit, so -0.0 counts as below zero too, which a comparison with 0 would
        // let through.
        return !value.is_null() && !std::signbit(value.get<double>());
    };
    // A run of no sweeps fails here whatever its other figures say.
    const bool measuredSomething = measured["sweeps"].get<long long>() >= 1 && atLeastZero(measured["seconds"]) &&
                                   atLeastZero(measured["mflops"]) && atLeastZero(measured["score"]);
    EXPECT_EQ(verdict["figures"], measuredSomething ? "valid" : "invalid");
    const bool anyInvalid =
        verdict["rehearsal"] == "invalid" || verdict["measured"] == "invalid" || verdict["figures"] == "invalid";
    // One invalid part makes the result invalid; otherwise the measured check's word carries over.
    // Valid rehearsal and figures with an "unchecked" measured run give "unchecked".
    EXPECT_EQ(verdict["result"], anyInvalid ? "invalid" : verdict["measured"]);
}

}  // namespace testing_support
