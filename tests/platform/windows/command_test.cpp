// The command typed at the pause: the interpreter COMSPEC names, else
// cmd.exe from the search path. Wine sets COMSPEC for every program it
// starts, whatever a parent gave it, so this is tested from inside.
#include "platform/command.h"

#include "tests/support/test_files.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

std::string systemProgram(const char* name) {
    char folder[MAX_PATH];
    GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\" + name;
}

std::string quoted(const std::string& text) {
    std::string result(1, '"');
    result += text;
    result += '"';
    return result;
}

TEST(Command, RunsThroughComspecElseCmdOnTheSearchPath) {
    const char* before = std::getenv("COMSPEC");
    const std::string saved = before ? before : "";
    // Another program where a path has a space.
    const std::string folder = testing_support::temporaryPath("command folder");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string spacedCopy = folder + "\\hostname.exe";
    ASSERT_TRUE(CopyFileA(systemProgram("hostname.exe").c_str(), spacedCopy.c_str(), TRUE));
    struct Case {
        const char* label;
        std::string comspec;  // empty: unset
        bool cmdRuns;         // the command line reaches cmd.exe
    };
    const Case cases[] = {
        {"COMSPEC names cmd.exe", systemProgram("cmd.exe"), true},
        {"COMSPEC unset", "", true},
        {"COMSPEC names no program", "C:\\nonexistent-relax19\\shell.exe", true},
        // Another program takes the line for its own arguments: no file.
        {"COMSPEC names another program", systemProgram("hostname.exe"), false},
        // In quotes, as some installers set it: the program inside them.
        {"COMSPEC names cmd.exe in quotes", quoted(systemProgram("cmd.exe")), true},
        {"COMSPEC names another program in quotes, in a folder with a space", quoted(spacedCopy), false},
        {"COMSPEC has more than a program in quotes", quoted(spacedCopy) + " /k", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = testing_support::temporaryPath("command");
        if (c.comspec.empty())
            testing_support::unsetVariable("COMSPEC");
        else
            testing_support::setVariable("COMSPEC", c.comspec.c_str());
        // As read at the pause: with its line end.
        const std::string line = "echo ran>" + file + "\r\n";
        relax19::platform::runCommandLine(line.c_str());
        EXPECT_EQ(testing_support::readFile(file), c.cmdRuns ? "ran\r\n" : "");
        std::remove(file.c_str());
    }
    if (before)
        testing_support::setVariable("COMSPEC", saved.c_str());
    else
        testing_support::unsetVariable("COMSPEC");
    DeleteFileA(spacedCopy.c_str());
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
