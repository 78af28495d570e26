#include "platform/command.h"

#include "platform/windows/console_control.h"

#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace relax19::platform {
namespace {

// "<interpreter>" /c <line>, in a buffer the system may write into.
char commandBuffer[MAX_PATH + 1024 + 16];

bool startAndWait(const char* interpreter, const char* line) {
    std::size_t fill = 0;
    auto put = [&](const char* text, std::size_t count) {
        if (count > sizeof commandBuffer - 1 - fill) count = sizeof commandBuffer - 1 - fill;
        std::memcpy(commandBuffer + fill, text, count);
        fill += count;
    };
    put("\"", 1);
    put(interpreter, std::strlen(interpreter));
    put("\" /c ", 5);
    // The line end stays out: the interpreter takes the command as the rest
    // of its own command line.
    std::size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) --length;
    put(line, length);
    commandBuffer[fill] = '\0';

    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    // The command gets the standard handles and the console, and the
    // system's own error mode, not the one this process may have set.
    if (!CreateProcessA(interpreter, commandBuffer, nullptr, nullptr, TRUE, CREATE_DEFAULT_ERROR_MODE, nullptr,
                        nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    return true;
}

// cmd.exe from the directories of the search path only, never from the
// current directory or the program's own, where anybody may have put one.
bool findInterpreter(char* path, DWORD capacity) {
    const char* search = std::getenv("PATH");
    if (search && search[0]) {
        const DWORD length = SearchPathA(search, "cmd.exe", nullptr, capacity, path, nullptr);
        if (length > 0 && length < capacity) return true;
    }
    const UINT length = GetSystemDirectoryA(path, capacity);
    if (length == 0 || length + sizeof "\\cmd.exe" > capacity) return false;
    std::strcat(path, "\\cmd.exe");
    return true;
}

// The program COMSPEC names. Some installers set it in quotes, as a path
// with spaces is written on a command line: the program is the one inside
// them. A value with more than blanks after its closing quote names no
// program.
bool comspecProgram(char* program, std::size_t capacity) {
    const char* named = std::getenv("COMSPEC");
    if (!named || !named[0]) return false;
    std::size_t length = std::strlen(named);
    if (named[0] == '"') {
        const char* closing = std::strchr(named + 1, '"');
        if (!closing) return false;
        for (const char* rest = closing + 1; *rest; ++rest)
            if (*rest != ' ' && *rest != '\t') return false;
        ++named;
        length = static_cast<std::size_t>(closing - named);
    }
    if (length == 0 || length >= capacity) return false;
    std::memcpy(program, named, length);
    program[length] = '\0';
    return true;
}

}  // namespace

void runCommandLine(const char* commandLine) {
    const ConsoleLentToCommand lent;
    char named[MAX_PATH + 1024];
    if (comspecProgram(named, sizeof named) && startAndWait(named, commandLine)) return;
    char interpreter[MAX_PATH];
    if (findInterpreter(interpreter, sizeof interpreter)) startAndWait(interpreter, commandLine);
}

}  // namespace relax19::platform
