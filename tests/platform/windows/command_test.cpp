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

TEST(Command, RunsThroughComspecElseCmdOnTheSearchPath) {
    const char* before = std::getenv("COMSPEC");
    const std::string saved = before ? before : "";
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
}

}  // namespace
