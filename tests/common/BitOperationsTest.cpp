/*
 * Tests the bit helpers: SetBit, ClearBit and IsBitSet on one int, their 64-bit forms on a pair of
 * ints, LowestSetBit4 and IsZero8. Out-of-range bit numbers and null pointers are expected to
 * leave the words unchanged and to read as clear.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "common/BitOperations.h"

namespace {

TEST(BitOperations, SetClearAndReadEvery32BitPosition)
{
    for (int bit = 0; bit < 32; ++bit) {
        int word = 0;
        // Shifting a uint32_t and then casting gives INT_MIN for bit 31 without a signed shift.
        const int expected = static_cast<int>(uint32_t{1} << bit);
        // SetBit returns the word's new value as well as storing it.
        EXPECT_EQ(SetBit(&word, bit), expected) << bit;
        EXPECT_EQ(word, expected) << bit;
        EXPECT_TRUE(IsBitSet(word, bit)) << bit;
        for (int other = 0; other < 32; ++other) {
            EXPECT_EQ(IsBitSet(word, other), other == bit) << bit << " " << other;
        }
        // With all ones, clearing one bit must give the complement of expected.
        word = -1;
        EXPECT_EQ(ClearBit(&word, bit), ~expected) << bit;
        EXPECT_FALSE(IsBitSet(word, bit)) << bit;
    }
    int word = 0;
    EXPECT_EQ(SetBit(&word, 31), INT_MIN);
    EXPECT_EQ(ClearBit(&word, 31), 0);
}

TEST(BitOperations, BitNumbersOutOfRangeChangeNothing)
{
    // Negative numbers, the first numbers past 31, and the extremes of int.
    for (int bit : {-1, 32, 33, 64, INT_MIN, INT_MAX}) {
        int word = 0x5A5A5A5A;
        EXPECT_EQ(SetBit(&word, bit), 0x5A5A5A5A) << bit;
        EXPECT_EQ(ClearBit(&word, bit), 0x5A5A5A5A) << bit;
        // An out-of-range bit reads as clear even in an all-ones word.
        EXPECT_FALSE(IsBitSet(-1, bit)) << bit;
    }
    for (int bit : {-1, 64, 65, INT_MIN, INT_MAX}) {
        int words[2] = {0x12345678, 0x0F0F0F0F};
        SetBit64(words, bit);
        ClearBit64(words, bit);
        EXPECT_EQ(words[0], 0x12345678) << bit;
        EXPECT_EQ(words[1], 0x0F0F0F0F) << bit;
        const int ones[2] = {-1, -1};
        EXPECT_FALSE(IsBitSet64(ones, bit)) << bit;
    }
    // A null word pointer is accepted: SetBit returns 0 and IsBitSet64 returns false.
    EXPECT_EQ(SetBit(nullptr, 3), 0);
    SetBit64(nullptr, 3);
    EXPECT_FALSE(IsBitSet64(nullptr, 3));
}

TEST(BitOperations, SixtyFourBitNumbering)
{
    struct Case {
        int bit;
        int first, second;  // the pair after setting that bit in a zero pair
    };
    // Bits 0 to 31 live in the first int and bits 32 to 63 in the second, at bit - 32, so bit 40
    // sets 0x100 in the second.
    const Case cases[] = {
        {0, 1, 0}, {8, 0x100, 0}, {31, INT_MIN, 0}, {32, 0, 1}, {40, 0, 0x100}, {63, 0, INT_MIN},
    };
    for (const Case& c : cases) {
        int words[2] = {0, 0};
        SetBit64(words, c.bit);
        EXPECT_EQ(words[0], c.first) << c.bit;
        EXPECT_EQ(words[1], c.second) << c.bit;
        EXPECT_TRUE(IsBitSet64(words, c.bit)) << c.bit;
        int ones[2] = {-1, -1};
        ClearBit64(ones, c.bit);
        EXPECT_EQ(ones[0], ~c.first) << c.bit;
        EXPECT_EQ(ones[1], ~c.second) << c.bit;
    }
    const int words[2] = {0, 0x100};
    EXPECT_TRUE(IsBitSet64(words, 40));
    EXPECT_FALSE(IsBitSet64(words, 8));
}

TEST(BitOperations, LowestSetBitOfTheLowFour)
{
    struct Case {
        uint64_t value;
        uint8_t index;
    };
    // Expects the index of the lowest set bit among bits 0 to 3, or 4 when all four are clear. 12
    // (binary 1100) gives 2, 16 gives 4 because bit 4 lies outside, and higher bits are ignored.
    const Case cases[] = {
        {0, 4}, {1, 0}, {2, 1}, {4, 2}, {8, 3}, {16, 4}, {12, 2}, {0xF, 0}, {0xFFFFFFFFFFFFFFF0ULL, 4}, {0x8000000000000008ULL, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(LowestSetBit4(c.value), c.index) << c.value;
}

TEST(BitOperations, IsZero8AtAnyAlignment)
{
    // 24 bytes let an 8-byte read start at any offset from 0 to 15 and still stay inside.
    alignas(8) unsigned char bytes[24] = {};
    for (int offset = 0; offset < 16; ++offset) EXPECT_TRUE(IsZero8(bytes + offset)) << offset;
    for (int offset = 0; offset < 16; ++offset) {
        for (int i = 0; i < 8; ++i) {
            // 0x80 sets only the top bit of one byte at a time.
            bytes[offset + i] = 0x80;
            EXPECT_FALSE(IsZero8(bytes + offset)) << offset << " " << i;
            bytes[offset + i] = 0;
        }
        // A byte just outside is not looked at.
        bytes[offset + 8] = 1;
        EXPECT_TRUE(IsZero8(bytes + offset)) << offset;
        bytes[offset + 8] = 0;
    }
}

}  // namespace
