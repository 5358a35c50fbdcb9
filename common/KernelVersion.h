// The kernel version from /proc/sys/kernel/version, packed as nibbles.
#pragma once

// The eight characters after the first one of line, packed as nibbles (the
// first in the top nibble), into *version. True only when all eight are
// decimal digits; otherwise false and *version is left alone.
bool ParseKernelVersionLine(const char* line, int* version);

// ParseKernelVersionLine of the first line of /proc/sys/kernel/version;
// false when the file cannot be read. Linux writes text there
// ("#1 SMP ..."), which is refused rather than packed.
bool ReadKernelVersion(int* version);
