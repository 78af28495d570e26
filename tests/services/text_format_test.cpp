#include "services/message_catalog.h"
#include "services/text_format.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace relax19::services;

std::string fill(const char* format, std::initializer_list<FormatArgument> arguments) {
    char buffer[512];
    std::size_t length = 0;
    buffer[0] = '\0';
    appendFormatted(buffer, sizeof buffer, length, format, arguments.begin(), static_cast<int>(arguments.size()));
    return std::string(buffer, length);
}

TEST(TextFormat, ConversionsOfTheCatalogAndTheTraceback) {
    EXPECT_EQ(fill("error during write, unit %d, file %s", {numberArgument(-1), textArgument("CONOUT$")}),
              "error during write, unit -1, file CONOUT$");
    EXPECT_EQ(fill("code = 0x%lx (%ld)", {numberArgument(0x1234), numberArgument(0x1234)}), "code = 0x1234 (4660)");
    EXPECT_EQ(fill("%s (%i): %s", {textArgument("vexlog: severe"), numberArgument(38), textArgument("x")}),
              "vexlog: severe (38): x");
    EXPECT_EQ(fill("%-17.17s|%8.8lX|%10.10s|", {textArgument("a-very-long-module-name.so"), numberArgument(0x1A2B),
                                                textArgument("Unknown")}),
              "a-very-long-modul|00001A2B|   Unknown|");
    EXPECT_EQ(fill("%-5s|", {textArgument("ab")}), "ab   |");
    EXPECT_EQ(fill("100%%", {}), "100%");
}

// A name from outside in a column: escaped first, then cut before an
// escape that would not fit whole, then padded.
TEST(TextFormat, NamesInColumnsAreEscapedThenCutAndPadded) {
    EXPECT_EQ(fill("%s|", {nameArgument("r\nvexlog: fake\x1B[7m")}), "r\\nvexlog: fake\\x1B[7m|");
    EXPECT_EQ(fill("%-17.17s|", {nameArgument("r\nvexlog: fake\x1B[7m")}), "r\\nvexlog: fake  |");
    EXPECT_EQ(fill("%-17.17s|", {nameArgument("relax19")}), "relax19          |");
    EXPECT_EQ(fill("%10.10s|", {nameArgument("a\tb")}), "      a\\tb|");
    EXPECT_EQ(fill("%-6.6s|", {nameArgument("\x7F\x01")}), "\\x7F  |");
}

TEST(TextFormat, ArgumentsAreNeverReadAsFormats) {
    EXPECT_EQ(fill("file %s", {textArgument("%s%n%d")}), "file %s%n%d");
    // Missing or mismatched arguments show nothing rather than reading beyond.
    EXPECT_EQ(fill("unit %d, file %s", {}), "unit , file ");
    EXPECT_EQ(fill("%d", {textArgument("x")}), "");
}

TEST(TextFormat, TruncatesAtTheBufferAndStaysTerminated) {
    char buffer[8];
    std::size_t length = 0;
    const FormatArgument argument = textArgument("abcdefghijkl");
    appendFormatted(buffer, sizeof buffer, length, "%s", &argument, 1);
    EXPECT_EQ(length, 7u);
    EXPECT_STREQ(buffer, "abcdefg");
}

TEST(MessageCatalog, TextsAndUnknownCodes) {
    EXPECT_STREQ(messageText(consoleEventAbort), "program aborting due to %s event\r\n");
    EXPECT_STREQ(messageText(divisionFlaw), "Intel Pentium fdiv flaw detected, please update the processor\r\n");
    EXPECT_STREQ(messageText(makeCode(severitySevere, 1234)), "Message not found\n");
    // The whole code selects: the same number at another severity is not found.
    EXPECT_STREQ(messageText(makeCode(severityError, 38)), "Message not found\n");
    EXPECT_STREQ(severityText(severitySevere), "vexlog: severe");
    EXPECT_STREQ(severityText(severityInformation), "vexlog: info");
    EXPECT_EQ(messageNumberOf(makeCode(severitySevere, 0xFFFF)), -1);
}

}  // namespace
