// Starts a program as a Windows parent does and checks its whole 32-bit
// exit code, which a POSIX parent (and so every process test run under
// Wine from Linux) sees only as its low byte.
//   windows_parent EXPECTED PROGRAM [ARGUMENT...]
// EXPECTED in hexadecimal (0xC000009D). Prints the code the program ended
// with; the status is 0 when it is EXPECTED, 1 when not, 2 when the
// program could not be run.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One argument as the C runtime's command-line parser reads it back:
// quoted, with the backslashes before a quote (and before the closing one)
// doubled.
void appendArgument(std::string& line, const std::string& argument) {
    if (!line.empty()) line += ' ';
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: windows_parent EXPECTED PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const unsigned long expected = std::strtoul(argv[1], nullptr, 16);
    std::string line;
    for (int index = 2; index < argc; ++index) appendArgument(line, argv[index]);

    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessA(argv[2], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "windows_parent: %s could not be started (error %lu)\n", argv[2], GetLastError());
        return 2;
    }
    CloseHandle(process.hThread);
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.hProcess, &code)) {
        std::fprintf(stderr, "windows_parent: no exit code of %s (error %lu)\n", argv[2], GetLastError());
        return 2;
    }
    CloseHandle(process.hProcess);
    std::printf("exit code 0x%08lX, expected 0x%08lX\n", code, expected);
    return code == expected ? 0 : 1;
}
