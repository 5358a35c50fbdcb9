/*
 * Sets, clears and tests single bits of int words and of two-word pairs by working on uint32_t
 * copies, and adds two small helpers for a four-bit lowest-set search and an eight-byte zero test.
 */
#include "BitOperations.h"

#include <cstring>

namespace {

// Shifts on unsigned words: bit 31 is an ordinary bit, not a sign overflow.
uint32_t Mask(int bit)
{
    return uint32_t{1} << bit;
}

int AsInt(uint32_t word)
{
    return static_cast<int>(word);
}

}  // namespace

int SetBit(int* word, int bit)
{
    if (!word) return 0;
    // An out-of-range bit leaves the word alone but still returns its value.
    if (bit >= 0 && bit < 32) *word = AsInt(static_cast<uint32_t>(*word) | Mask(bit));
    return *word;
}

int ClearBit(int* word, int bit)
{
    if (!word) return 0;
    if (bit >= 0 && bit < 32) *word = AsInt(static_cast<uint32_t>(*word) & ~Mask(bit));
    return *word;
}

bool IsBitSet(int value, int bit)
{
    return bit >= 0 && bit < 32 && (static_cast<uint32_t>(value) & Mask(bit)) != 0;
}

void SetBit64(int* words, int bit)
{
    // Bit 40, for example, becomes bit 8 of words[1].
    if (words && bit >= 0 && bit < 64) SetBit(&words[bit / 32], bit % 32);
}

void ClearBit64(int* words, int bit)
{
    if (words && bit >= 0 && bit < 64) ClearBit(&words[bit / 32], bit % 32);
}

bool IsBitSet64(const int* words, int bit)
{
    return words && bit >= 0 && bit < 64 && IsBitSet(words[bit / 32], bit % 32);
}

uint8_t LowestSetBit4(uint64_t value)
{
    for (uint8_t i = 0; i < 4; ++i)
        if (value & (uint64_t{1} << i)) return i;
    return 4;
}

bool IsZero8(const void* address)
{
    uint64_t bytes;
    // memcpy reads the eight bytes whatever the address's alignment.
    std::memcpy(&bytes, address, sizeof bytes);
    return bytes == 0;
}
