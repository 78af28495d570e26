// Random statements of texts, integers and reals through the report
// writer. Invariants: every line is at most 80 characters and ends in
// CR LF; no item is lost, split (numbers) or reordered; a line never
// starts with anything but a blank or a number's field.
#include "report/report_fields.h"
#include "report/report_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

int reportFile = -1;
// End of the output already checked. The file grows over the whole process, so each input must
// look only at the bytes behind this point.
off_t readPosition = 0;

// The report goes to an in-memory file that this process reads back.
void openSink() {
    // Only the first input creates the file; later ones go on appending to the same one.
    if (reportFile >= 0) return;
    reportFile = memfd_create("relax19-layout", 0);
    // Opening this path reaches the same in-memory file through a separate open description, so
    // the seek in readNew does not move the writer's position.
    const std::string name = "/proc/self/fd/" + std::to_string(reportFile);
    setenv("TES_PRINT", name.c_str(), 1);
    unsetenv("TESS_BUFFERED");
}

std::string readNew() {
    const off_t end = lseek(reportFile, 0, SEEK_END);
    std::string bytes(static_cast<std::size_t>(end - readPosition), '\0');
    // pread leaves the file offset alone, and a short read aborts rather than passing on a partly
    // filled string.
    if (pread(reportFile, bytes.data(), bytes.size(), readPosition) != static_cast<ssize_t>(bytes.size())) std::abort();
    readPosition = end;
    return bytes;
}

// Line breaks and padding may change the number of blanks, so the order check compares only the
// other characters.
std::string withoutBlanks(const std::string& text) {
    std::string kept;
    for (const char c : text)
        if (c != ' ') kept += c;
    return kept;
}

[[noreturn]] void fail(const char* what, const std::string& output) {
    std::fprintf(stderr, "%s\n[%s]\n", what, output.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    openSink();
    std::vector<relax19::bench::ReportItem> items;
    std::vector<std::string> rendered;  // each item as laid out, for the checks
    std::vector<std::string> texts;
    // The text items are made from pointers into these strings, which a reallocation would
    // invalidate. Each text uses up at least its kind byte, so there are never more than size of
    // them.
    texts.reserve(size);
    std::size_t at = 0;
    // Reads big-endian and stops quietly at the end of the input: with only bytes 01 02 left,
    // take(4) gives 258, and with none left it gives 0.
    auto take = [&](std::size_t count) {
        std::uint32_t value = 0;
        for (std::size_t index = 0; index < count && at < size; ++index) value = value << 8 | data[at++];
        return value;
    };
    while (at < size && items.size() < 12) {
        const std::uint32_t kind = take(1) % 3;
        if (kind == 0) {
            // Lengths run from 0 to 99, so there are empty texts as well as ones too long for a
            // single line of 80.
            const std::size_t length = take(1) % 100;
            std::string text;
            for (std::size_t index = 0; index < length; ++index)
                text += static_cast<char>(' ' + take(1) % 95);  // printable, blanks included
            texts.push_back(text);
            items.push_back(relax19::bench::textItem(texts.back().data(), texts.back().size()));
            rendered.push_back(text);
        } else if (kind == 1) {
            const auto value = static_cast<std::int32_t>(take(4));
            items.push_back(relax19::bench::integerItem(value));
            char field[relax19::bench::integerFieldWidth];
            relax19::bench::formatIntegerField(value, field);
            rendered.emplace_back(field, sizeof field);
        } else {
            // Every bit pattern is allowed, infinities and NaNs included.
            const std::uint32_t bits = take(4);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            items.push_back(relax19::bench::realItem(value));
            char field[relax19::bench::realFieldWidth];
            relax19::bench::formatRealField(value, field);
            rendered.emplace_back(field, sizeof field);
        }
    }
    // An empty input writes nothing, and the check for a final CR LF would then fail without
    // cause.
    if (items.empty()) return 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        // The second argument marks the statement's last item; a single item is both first and
        // last, so addItem is not called.
        if (index == 0)
            relax19::bench::beginLine(items[0], items.size() == 1);
        else
            relax19::bench::addItem(items[index], index + 1 == items.size());
    }
    const std::string output = readNew();
    // The size test comes first because size() - 2 would wrap around on shorter output.
    if (output.size() < 2 || output.compare(output.size() - 2, 2, "\r\n") != 0) fail("no CR LF at the end", output);
    std::string joined;
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find("\r\n", start);
        if (end == std::string::npos) fail("a line without CR LF", output);
        const std::string line = output.substr(start, end - start);
        if (line.size() > 80) fail("a line longer than 80", output);
        // The search above stops only at a full CR LF pair, so a lone CR or LF is still inside the
        // line here.
        if (line.find_first_of("\r\n") != std::string::npos) fail("a stray line end", output);
        if (!line.empty() && line[0] != ' ') fail("a line not starting with a blank", output);
        joined += line;
        start = end + 2;
    }
    // Nothing lost or reordered: with blanks set aside, the lines are the
    // items one after the other.
    std::string expected;
    for (const std::string& item : rendered) expected += item;
    if (withoutBlanks(joined) != withoutBlanks(expected)) fail("items lost or reordered", output);
    // A number's field stands whole on one line.
    std::size_t lineStart = 0;
    std::vector<std::string> lines;
    while (lineStart < output.size()) {
        // The first pass has shown that every line ends in CR LF, so this search always finds one.
        const std::size_t end = output.find("\r\n", lineStart);
        lines.push_back(output.substr(lineStart, end - lineStart));
        lineStart = end + 2;
    }
    for (std::size_t index = 0; index < items.size(); ++index) {
        // Texts may be broken across lines, so only numbers must be found whole, padding included.
        if (items[index].kind == relax19::bench::ItemKind::text) continue;
        bool found = false;
        for (const std::string& line : lines) found = found || line.find(rendered[index]) != std::string::npos;
        if (!found) fail("a number split across lines", output);
    }
    return 0;
}
