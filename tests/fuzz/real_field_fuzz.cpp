// Any single-precision bit pattern: the report's real field equals the one
// built from the exact decimal expansion.
#include "report/report_fields.h"
#include "tests/fuzz/exact_decimal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The offset == 0 case lets an input shorter than four bytes through once. Ten bytes give the
    // values at offsets 0 and 4, and the last two are ignored.
    for (std::size_t offset = 0; offset + 4 <= size || offset == 0; offset += 4) {
        std::uint32_t bits = 0;
        // Bytes that a short input lacks stay zero from the initialisation.
        std::memcpy(&bits, data + offset, size - offset < 4 ? size - offset : 4);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        char field[relax19::bench::realFieldWidth];
        relax19::bench::formatRealField(value, field);
        const std::string expected = fuzz_support::exactRealField(value);
        // The field has no terminating null, so its length is passed explicitly.
        if (std::string(field, sizeof field) != expected) {
            std::fprintf(stderr, "bits %08X: got [%.15s], exact [%s]\n", bits, field, expected.c_str());
            std::abort();
        }
        if (size < 4) break;
    }
    return 0;
}
