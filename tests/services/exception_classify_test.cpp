#include "services/exception_report.h"

#include <gtest/gtest.h>

namespace {

using namespace relax19::services;

// The codes as the system raises them, written out here, not taken from
// the program's own constants: a wrong constant fails here too.
TEST(ExceptionClassification, CodesToMessagesByTheirLowBits) {
    struct Case {
        std::uint32_t code;
        DiagnosticCode expected;
    };
    const Case cases[] = {
        {0xC0000005u, accessViolation},
        {0x80000002u, datatypeMisalignment},
        {0x80000003u, breakpointException},
        {0x80000004u, singleStep},
        {0xC000008Cu, arrayBoundsExceeded},
        {0xC0000094u, integerDivideByZero},
        {0xC0000095u, integerOverflow},
        {0xC0000096u, privilegedInstruction},
        {0xC0000006u, inPageError},
        {0xC000001Du, illegalInstruction},
        {0xC0000025u, noncontinuableException},
        {0xC00000FDu, stackOverflow},
        {0xC0000026u, invalidDisposition},
        {0x40000005u, accessViolation},  // only the low 16 bits count
        {0xC0000409u, otherException},   // a code of no report of its own
        {8u, otherException},
    };
    for (const Case& c : cases) EXPECT_EQ(classifyException(c.code), c.expected) << std::hex << c.code;
}

}  // namespace
