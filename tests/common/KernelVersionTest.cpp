#include <gtest/gtest.h>

#include "common/KernelVersion.h"

namespace {

TEST(KernelVersion, PacksEightDigitsAfterTheFirstCharacter)
{
    struct Case {
        const char* line;
        bool ok;
        unsigned version;
    };
    const Case cases[] = {
        {"#20240115\n", true, 0x20240115u},
        {"x12345678 rest", true, 0x12345678u},
        // The top digit lands in the sign bit: packed without overflow.
        {"#98765432", true, 0x98765432u},
        {"#1 SMP PREEMPT_DYNAMIC Debian 6.1.0 (2024-01-01)\n", false, 0},
        {"#1234567\n", false, 0},
        {"#1234567", false, 0},
        {"#1234a678", false, 0},
        {"#", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        int version = 0x5A5A5A5A;
        EXPECT_EQ(ParseKernelVersionLine(c.line, &version), c.ok) << c.line;
        EXPECT_EQ(static_cast<unsigned>(version), c.ok ? c.version : 0x5A5A5A5Au) << c.line;
    }
    int version = 0;
    EXPECT_FALSE(ParseKernelVersionLine(nullptr, &version));
    EXPECT_FALSE(ParseKernelVersionLine("#12345678", nullptr));
}

TEST(KernelVersion, ThisSystemGivesFalseOrDigits)
{
    // Linux writes text such as "#1 SMP ..." there; whatever it holds, success
    // must mean eight packed decimal digits.
    int version = 0x5A5A5A5A;
    if (ReadKernelVersion(&version)) {
        for (int shift = 0; shift < 32; shift += 4)
            EXPECT_LE((static_cast<unsigned>(version) >> shift) & 0xFu, 9u) << std::hex << version;
    } else {
        EXPECT_EQ(version, 0x5A5A5A5A);
    }
    EXPECT_FALSE(ReadKernelVersion(nullptr));
}

}  // namespace
