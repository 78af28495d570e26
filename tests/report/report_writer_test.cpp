/*
 * Sends items through reportLine and compares the exact bytes each call adds to one temporary
 * file, line ends and padding included. The tests share that file, so the fixture keeps an offset
 * into it and returns only what lies beyond. The expected texts pin the layout: where blanks go
 * between items, and how a line is broken at eighty columns.
 */
#include "report/report_writer.h"

#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace relax19::bench;
using testing_support::readFile;

// The lines of this process go to one file; each statement's bytes are what
// the file gained.
class ReportLines : public ::testing::Test {
protected:
    // The name is made and the variables are set once, on the first call, which has to come before
    // the first report line, as the report connection is made once per process.
    static std::string& path() {
        static std::string file = [] {
            std::string name = testing_support::temporaryPath("lines");
            testing_support::setVariable("TES_PRINT", name.c_str());
            testing_support::unsetVariable("TESS_BUFFERED");
            return name;
        }();
        return file;
    }
    void SetUp() override { seen = readFile(path()).size(); }
    static void TearDownTestSuite() { std::remove(path().c_str()); }

    std::string written() {
        const std::string content = readFile(path());
        std::string fresh = content.substr(seen);
        // Moving the offset on lets one test make several statements and get each one's bytes
        // alone.
        seen = content.size();
        return fresh;
    }

    template <std::size_t N>
    std::string statement(const ReportItem (&items)[N]) {
        path();
        reportLine(items);
        return written();
    }

    std::size_t seen = 0;
};

TEST_F(ReportLines, WholeLineExamples) {
    EXPECT_EQ(statement({textItem(" mimax="), integerItem(257), textItem(" mjmax="), integerItem(129),
                         textItem(" mkmax="), integerItem(129)}),
              "  mimax=         257  mjmax=         129  mkmax=         129\r\n");
    EXPECT_EQ(statement({textItem(" Start rehearsal measurement process.")}),
              "  Start rehearsal measurement process.\r\n");
    EXPECT_EQ(statement({textItem("  MFLOPS:"), realItem(1303.2f), textItem("  time(s):"), realItem(0.3157f),
                         realItem(0.0011234f)}),
              "   MFLOPS:   1303.200       time(s):  0.3157000      1.1234001E-03\r\n");
    EXPECT_EQ(statement({textItem("The loop will be excuted in"), integerItem(570), textItem(" times.")}),
              " The loop will be excuted in         570  times.\r\n");
    EXPECT_EQ(statement({textItem(" Gosa :"), realItem(2.4879E-4f)}), "  Gosa :  2.4878999E-04\r\n");
    EXPECT_EQ(statement({textItem(" Score based on Pentium III 600MHz :"), realItem(15.648f)}),
              "  Score based on Pentium III 600MHz :   15.64800    \r\n");
}

TEST_F(ReportLines, FifthRealAfterNineCharacterTextStartsANewLine) {
    // The leading blank, nine characters and four reals of 15 columns make 70; a fifth would reach
    // 85, so it moves down whole, with no blank before its field.
    EXPECT_EQ(statement({textItem("  MFLOPS:"), realItem(1.0f), realItem(2.0f), realItem(3.0f), realItem(4.0f),
                         realItem(5.0f)}),
              "   MFLOPS:   1.000000       2.000000       3.000000       4.000000    \r\n"
              "   5.000000    \r\n");
}

TEST_F(ReportLines, LongTextsWrapAtEightyColumns) {
    const std::string x85(85, 'x');
    // The leading blank counts towards the eighty columns, so 79 characters fit; the other six
    // follow on a line with its own blank.
    EXPECT_EQ(statement({textItem(x85.c_str(), x85.size())}),
              " " + std::string(79, 'x') + "\r\n " + std::string(6, 'x') + "\r\n");
    const std::string y80(80, 'y');
    EXPECT_EQ(statement({textItem(y80.c_str(), y80.size())}), " " + std::string(79, 'y') + "\r\n y\r\n");
}

TEST_F(ReportLines, TextFillingTheRoomAfterANumberLosesItsLastCharacter) {
    // Leading blank, "a" and a 12-column integer leave 66 columns; the
    // separator takes one.
    const std::string z66(66, 'z');
    // The first line is exactly full: 14 columns, the separator and 65 characters. The 66th is not
    // dropped but opens the next line.
    EXPECT_EQ(statement({textItem("a"), integerItem(1), textItem(z66.c_str(), z66.size())}),
              " a           1 " + std::string(65, 'z') + "\r\n z\r\n");
}

// Here 70 characters meet the same 66 free columns: the text is not split, since it is longer than
// the room, but goes down whole and fills 71 columns there.
TEST_F(ReportLines, TextLongerThanTheRoomMovesToANewLine) {
    const std::string w70(70, 'w');
    // The separator after the number stays as the last character of the first line.
    EXPECT_EQ(statement({textItem("a"), integerItem(1), textItem(w70.c_str(), w70.size())}),
              " a           1 \r\n " + w70 + "\r\n");
}

TEST_F(ReportLines, SeparatorsOnlyAfterNumbers) {
    // Neighbouring texts join without a blank, and numbers are set apart by their own padding;
    // only the text after a number gets a separator.
    EXPECT_EQ(statement({textItem("ab"), textItem("cd"), integerItem(5), integerItem(6), textItem("ef")}),
              " abcd           5           6 ef\r\n");
    // A number that begins a line gets no blank beyond its field.
    EXPECT_EQ(statement({integerItem(-7), realItem(82.84f)}), "          -7   82.84000    \r\n");
    EXPECT_EQ(statement({realItem(0.0011234f)}), "  1.1234001E-03\r\n");
    EXPECT_EQ(statement({textItem("")}), " \r\n");
}

}  // namespace
