#pragma once
// Files, temporary names and the environment for the tests, the same on
// every system the tests run on.
#include <string>
#include <vector>

namespace testing_support {

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
// A new name in the system's folder for temporary files, unique to this
// process.
std::string temporaryPath(const std::string& stem);

// Splits on CR LF; the last element is what follows the last CR LF.
std::vector<std::string> splitCrLf(const std::string& text);

// Polls a file until it holds `text` or `seconds` pass.
bool waitForFileText(const std::string& path, const std::string& text, double seconds);

// This process's environment. On Windows a variable set to the empty text
// is removed.
void setVariable(const char* name, const char* value);
void unsetVariable(const char* name);

}  // namespace testing_support
