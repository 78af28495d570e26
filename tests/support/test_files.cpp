/*
 * File, naming and environment helpers built on the standard library, with system calls only where
 * that has none. Files are read and written in binary, so CR LF pairs reach splitCrLf unchanged on
 * Windows too.
 */
#include "tests/support/test_files.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace testing_support {

namespace {
int processNumber() {
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}
}  // namespace

// A file that cannot be opened reads as empty text, not as an error, which lets waitForFileText
// poll a file that does not exist yet.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string temporaryPath(const std::string& stem) {
    // TMPDIR on POSIX (else /tmp), GetTempPath's answer on Windows.
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    // Unseeded, rand() repeats the same sequence in each process, so the process number keeps
    // parallel runs apart while rand() varies the names within one.
    const std::string name = "relax19-" + stem + "-" + std::to_string(processNumber()) + "-" + std::to_string(rand());
    return (folder / name).string();
}

// "a\r\nb\r\n" gives "a", "b" and "", and an empty text gives one empty element, so the result is
// never empty.
std::vector<std::string> splitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

bool waitForFileText(const std::string& path, const std::string& text, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (readFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look catches text that arrived during the final sleep, and makes a wait of 0
    // seconds still read the file once.
    return readFile(path).find(text) != std::string::npos;
}

void setVariable(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

void unsetVariable(const char* name) {
#if defined(_WIN32)
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

}  // namespace testing_support
