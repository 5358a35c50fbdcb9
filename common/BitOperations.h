// Bits of 32-bit words and of pairs of them (bits 0 to 31 in the first word,
// 32 to 63 in the second). A bit number out of range changes and reports
// nothing.
#pragma once

#include <cstdint>

// Set or clear the bit of *word; the word after the change (also stored).
int SetBit(int* word, int bit);
int ClearBit(int* word, int bit);
bool IsBitSet(int value, int bit);

void SetBit64(int* words, int bit);
void ClearBit64(int* words, int bit);
bool IsBitSet64(const int* words, int bit);

// Index 0 to 3 of the lowest set bit among bits 0 to 3; 4 when none is set.
uint8_t LowestSetBit4(uint64_t value);

// True when the 8 bytes at address (any alignment) are all zero.
bool IsZero8(const void* address);
