// Any value of a switch: the truth test agrees with its definition, written
// here independently as a pattern.
#include "services/env_flag.h"

#include "tests/support/test_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string value(reinterpret_cast<const char*>(data), size);
    value = value.substr(0, value.find('\0'));
    static const std::regex truthy("[TtYy][\\s\\S]*|0*[1-9][0-9]*");
    const bool expected = std::regex_match(value, truthy);
    testing_support::setVariable("RELAX19_FUZZ_SWITCH", value.c_str());
    if (relax19::services::isEnvFlagSet("RELAX19_FUZZ_SWITCH") != expected) {
        std::fprintf(stderr, "value [%s]: expected %d\n", value.c_str(), expected);
        std::abort();
    }
    return 0;
}
