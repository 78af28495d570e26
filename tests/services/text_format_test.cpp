#include "services/message_catalog.h"
#include "services/text_format.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace relax19::services;

// The result is cut by the reported length, not at the terminator, so a wrong length fails the
// comparison as well. Length and terminator both start at an empty text, since the formatter
// appends.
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
    // The precision cuts the name to 17 characters, the number is filled with zeros to eight
    // digits, and "Unknown" gets three spaces in front to reach ten.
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

// The C1 controls act on a terminal as the C0 ones do (CSI, 9B, moves its
// cursor): escaped as UTF-8 writes them and as bytes of their own, while
// every other UTF-8 sequence, 80 to 9F among its bytes, is shown as it is.
TEST(TextFormat, NamesShowNoC1Control) {
    struct Case {
        const char* label;
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"CSI in UTF-8", "r\xC2\x9B" "2J", "r\\xC2\\x9B2J"},
        {"NEL in UTF-8", "a\xC2\x85" "b", "a\\xC2\\x85b"},
        {"CSI as a byte", "r\x9B" "2J", "r\\x9B2J"},
        {"no-break space stays", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        {"a sequence with 80 to 9F among its bytes stays", "\xC4\x9B \xE2\x82\xAC", "\xC4\x9B \xE2\x82\xAC"},
        {"a stray byte above 9F stays", "caf\xE9", "caf\xE9"},
    };
    for (const Case& c : cases) EXPECT_EQ(fill("%s", {nameArgument(c.name)}), c.shown) << c.label;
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
    // Of the twelve characters seven fit, as the eighth byte holds the terminator; the length
    // counts what was stored.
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
    // A number of 0xFFFF comes back as -1, so callers get a signed value.
    EXPECT_EQ(messageNumberOf(makeCode(severitySevere, 0xFFFF)), -1);
}

}  // namespace
