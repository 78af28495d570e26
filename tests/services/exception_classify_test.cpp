#include "services/exception_report.h"

#include <gtest/gtest.h>

namespace {

using namespace relax19::services;
namespace platform = relax19::platform;

TEST(ExceptionClassification, CodesToMessagesByTheirLowBits) {
    struct Case {
        std::uint32_t code;
        DiagnosticCode expected;
    };
    const Case cases[] = {
        {platform::accessViolationCode, accessViolation},
        {platform::datatypeMisalignmentCode, datatypeMisalignment},
        {platform::breakpointCode, breakpointException},
        {platform::singleStepCode, singleStep},
        {platform::arrayBoundsExceededCode, arrayBoundsExceeded},
        {platform::integerDivideByZeroCode, integerDivideByZero},
        {platform::integerOverflowCode, integerOverflow},
        {platform::privilegedInstructionCode, privilegedInstruction},
        {platform::inPageErrorCode, inPageError},
        {platform::illegalInstructionCode, illegalInstruction},
        {platform::noncontinuableExceptionCode, noncontinuableException},
        {platform::stackOverflowCode, stackOverflow},
        {platform::invalidDispositionCode, invalidDisposition},
        {0x40000005u, accessViolation},  // only the low 16 bits count
        {0xC0000409u, otherException},   // a code of no report of its own
        {8u, otherException},
    };
    for (const Case& c : cases) EXPECT_EQ(classifyException(c.code), c.expected) << std::hex << c.code;
}

}  // namespace
