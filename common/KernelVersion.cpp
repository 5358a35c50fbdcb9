/*
 * Reads the first line of the kernel version file and packs the eight characters after its first
 * one into an int, one decimal digit per nibble.
 */
#include "KernelVersion.h"

#include <cstdint>
#include <cstdio>

bool ParseKernelVersionLine(const char* line, int* version)
{
    if (!line || !version || line[0] == '\0') return false;
    uint32_t packed = 0;
    for (int i = 0; i < 8; ++i) {
        // A NUL fails the digit test, so a short line is never read past its end; "#12345678"
        // packs to 0x12345678.
        const char c = line[1 + i];
        if (c < '0' || c > '9') return false;
        packed |= static_cast<uint32_t>(c - '0') << (28 - 4 * i);
    }
    *version = static_cast<int>(packed);
    return true;
}

bool ReadKernelVersion(int* version)
{
    FILE* file = std::fopen("/proc/sys/kernel/version", "r");
    if (!file) return false;
    char line[80] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    return read && ParseKernelVersionLine(line, version);
}
