#pragma once
// Reading a results record back with a JSON parser and holding it against
// the report lines of the same run.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testing_support {

// The lines of a record file, each parsed; a line that is no JSON fails
// the test and is left out.
std::vector<nlohmann::json> parseRecordLines(const std::string& content);

// Every field of the record is there, of its kind, and says what the
// thirteen report lines (CR LF removed) say. `windows`: the programs run
// are Windows programs (under Wine).
void expectRecordMatchesReport(const nlohmann::json& record, const std::vector<std::string>& lines, bool windows);

}  // namespace testing_support
