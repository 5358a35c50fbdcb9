/*
 * Checks that CoCreateGuid gives 64 distinct GUIDs, each with version 4 and variant bits 10, whose
 * Data1 bits vary randomly, and that it rejects a null pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/Guid.h"

namespace {

TEST(Guid, RandomVersionFourWithItsVariant)
{
    std::set<std::string> seen;
    int differingBits = 0;
    GUID first{};
    for (int i = 0; i < 64; ++i) {
        GUID guid{};
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        // The version sits in Data3's top nibble, so 0x4abc >> 12 is 4.
        EXPECT_EQ(guid.Data3 >> 12, 4);
        EXPECT_EQ(guid.Data4[0] >> 6, 2);
        // Keying the set on the GUID's raw bytes means any repeat leaves it below 64.
        seen.insert(std::string(reinterpret_cast<const char*>(&guid), sizeof guid));
        if (i == 0) first = guid;
        else differingBits += __builtin_popcount(guid.Data1 ^ first.Data1);
    }
    EXPECT_EQ(seen.size(), 64u);
    // Random bits differ in about half the places (32 bits x 63 GUIDs / 2).
    EXPECT_GT(differingBits, 700);
    EXPECT_LT(differingBits, 1300);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

}  // namespace
