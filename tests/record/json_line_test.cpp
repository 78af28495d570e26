// The record's JSON writer, read back by a JSON parser: texts from
// anywhere stay valid JSON and keep what they can, reals read back as the
// same single.
#include "record/json_line.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using namespace relax19::bench;

// Runs the JSON line writer and judges it by what nlohmann's parser reads back, or by the raw
// bytes where the escaping itself matters. Control goes from beginJsonLine, which ties a line to a
// buffer, through the value calls to endJsonLine, whose result tells whether the line fitted. The
// helper here does this for the tests that parse: it takes a plain function pointer, so the
// lambdas passed to it capture nothing and get varying values through static variables. Its static
// buffer is overwritten by each call, but the parsed document it returns owns its data.
nlohmann::json writtenAndRead(void (*write)(JsonLine&)) {
    static char buffer[1024];
    JsonLine line;
    beginJsonLine(line, buffer, sizeof buffer);
    write(line);
    EXPECT_TRUE(endJsonLine(line));
    const std::string text(buffer, line.length);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
    return nlohmann::json::parse(text);
}

TEST(JsonLine, TextsFromAnywhereStayValid) {
    struct Case {
        const char* label;
        const char* written;
        std::string read;
    };
    // Each byte that is not part of valid UTF-8 is expected back as its own U+FFFD (EF BF BD): the
    // cut sequence E2 82 gives two, the surrogate ED A0 80 three. Some literals are split because
    // a hex escape takes in every hex digit after it: "\xff" "b" joined would read as one escape.
    const Case cases[] = {
        {"plain", "AMD EPYC 9B45", "AMD EPYC 9B45"},
        {"quote and backslash", "a \"b\" c\\d", "a \"b\" c\\d"},
        {"control bytes", "line\nend\r\ttab\x1b[31m\x7f", "line\nend\r\ttab\x1b[31m\x7f"},
        {"C1 controls, read back the same", "a\xc2\x9b" "2J\xc2\x85", "a\xc2\x9b" "2J\xc2\x85"},
        {"UTF-8 kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"stray byte", "a\xff" "b", "a\xef\xbf\xbd" "b"},
        {"overlong NUL", "a\xc0\x80" "b", "a\xef\xbf\xbd\xef\xbf\xbd" "b"},
        {"surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"cut sequence at the end", "x\xe2\x82", "x\xef\xbf\xbd\xef\xbf\xbd"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        static const char* current;
        current = c.written;
        const auto read = writtenAndRead([](JsonLine& line) { jsonText(line, "text", current); });
        EXPECT_EQ(read["text"].get<std::string>(), c.read) << c.label;
        // Written, no byte that a terminal showing the record acts on.
        static char buffer[1024];
        JsonLine line;
        beginJsonLine(line, buffer, sizeof buffer);
        jsonText(line, "text", c.written);
        endJsonLine(line);
        // The length counts the closing newline, which is left out here because it would fail the
        // check for bytes below 0x20.
        const std::string text(buffer, line.length - 1);
        for (std::size_t at = 0; at < text.size(); ++at) {
            const auto byte = static_cast<unsigned char>(text[at]);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << c.label << " at " << at;
            // C2 followed by 80 to 9F encodes the C1 controls, so C2 9B in the input has to leave
            // the writer in another form, yet parse back to the same two bytes.
            if (byte == 0xC2 && at + 1 < text.size()) {
                EXPECT_GE(static_cast<unsigned char>(text[at + 1]), 0xA0) << c.label << " at " << at;
            }
        }
    }
}

TEST(JsonLine, RealsReadBackAsTheSameSingle) {
    const float values[] = {1.6839170E-03f, 5.7226338E-05f, 21507.01f, 48.71702f, 0.0f, -0.0f, 1.0f,
                            FLT_MIN, FLT_MAX, 1.0e-45f, -3.4e38f, 0.1f, 259.6211f, 7642.0f};
    for (const float value : values) {
        static float current;
        current = value;
        const auto read = writtenAndRead([](JsonLine& line) { jsonReal(line, "value", current); });
        const float back = read["value"].get<float>();
        // Bytes are compared because == holds 0.0 and -0.0 equal, and a lost sign would pass.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << value << " read back as " << back;
    }
    // JSON has no number for infinities or NaN, so null is expected and the line still parses.
    for (const float value : {INFINITY, -INFINITY, NAN}) {
        static float current;
        current = value;
        const auto read = writtenAndRead([](JsonLine& line) { jsonReal(line, "value", current); });
        EXPECT_TRUE(read["value"].is_null()) << value;
    }
}

TEST(JsonLine, ObjectsAndValuesInOrder) {
    const auto read = writtenAndRead([](JsonLine& line) {
        jsonInteger(line, "count", -2147483648LL);
        beginJsonObject(line, "inner");
        jsonBoolean(line, "yes", true);
        jsonNull(line, "none");
        jsonBits(line, "bits", 0x3ADCB6E1u);
        jsonDigest(line, "digest", 0x0123456789ABCDEFu);
        beginJsonArray(line, "list");
        // Array elements carry no key, hence the null name.
        jsonReal(line, nullptr, 0.5f);
        jsonInteger(line, nullptr, 3);
        beginJsonObject(line, nullptr);
        endJsonObject(line);
        endJsonArray(line);
        beginJsonArray(line, "empty");
        endJsonArray(line);
        endJsonObject(line);
        jsonText(line, "after", "");
    });
    // The parser's objects sort their keys, so "after", written last, is dumped first; only the
    // array shows the order of writing.
    EXPECT_EQ(read.dump(), R"({"after":"","count":-2147483648,"inner":{"bits":"0x3ADCB6E1","digest":"0x0123456789ABCDEF",)"
                           R"("empty":[],"list":[0.5,3,{}],"none":null,"yes":true}})");
}

// A line that does not fit is never written in part.
TEST(JsonLine, LineTooLongForItsBufferIsRefused) {
    char buffer[16];
    JsonLine line;
    beginJsonLine(line, buffer, sizeof buffer);
    jsonText(line, "text", "longer than sixteen bytes");
    // The overflow is asked about only here: the calls before it return nothing that the test
    // checks.
    EXPECT_FALSE(endJsonLine(line));
    EXPECT_LT(line.length, sizeof buffer);
}

}  // namespace
