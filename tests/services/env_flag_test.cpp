/*
 * Sets an environment variable in the test's own process, then asks isEnvFlagSet about it and
 * compares the answer. Both tests share one variable name, so each puts it into the state it needs
 * before asking.
 */
#include "services/env_flag.h"

#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

TEST(EnvFlag, TruthTable) {
    struct Case {
        const char* value;  // null: unset
        bool expected;
    };
    // Digits count by value, not by length: "007" is on and "000" is off. The long run of nines
    // must be on too, however large the number.
    const Case cases[] = {
        {"Y", true},   {"yes", true}, {"true", true}, {"T", true},   {"t", true},    {"y", true},
        {"1", true},   {"007", true}, {"10", true},   {"99999999999999999999", true},
        {nullptr, false}, {"", false}, {"0", false}, {"000", false}, {"no", false},  {"on", false},
        {"1x", false}, {" 1", false}, {"1 ", false}, {"-1", false},  {"+1", false},  {"F", false},
    };
    for (const Case& c : cases) {
        if (c.value)
            testing_support::setVariable("RELAX19_TEST_SWITCH", c.value);
        else
            testing_support::unsetVariable("RELAX19_TEST_SWITCH");
        // The row's value is added to a failure message; a null one is replaced because it is no
        // text to print.
        EXPECT_EQ(relax19::services::isEnvFlagSet("RELAX19_TEST_SWITCH"), c.expected) << (c.value ? c.value : "(unset)");
    }
}

TEST(EnvFlag, ReadAnewEveryTime) {
    testing_support::setVariable("RELAX19_TEST_SWITCH", "yes");
    EXPECT_TRUE(relax19::services::isEnvFlagSet("RELAX19_TEST_SWITCH"));
    testing_support::setVariable("RELAX19_TEST_SWITCH", "no");
    EXPECT_FALSE(relax19::services::isEnvFlagSet("RELAX19_TEST_SWITCH"));
}

}  // namespace
