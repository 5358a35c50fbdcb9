// Reading a number from text the way the C library's atoi does, without its
// overflow: every reader of ports and announced lengths goes through here.
#pragma once

#include <cstddef>

// The number at the start of text[0, size): leading blanks (space, tab, line
// feed, vertical tab, form feed, carriage return), an optional sign, then
// digits up to the first non-digit; 0 without digits. The magnitude stops at
// bound (0 or more) instead of overflowing, so a digit run of any length gives
// +bound or -bound; each caller names the range it can hold.
long long DecimalTextValue(const char* text, size_t size, long long bound);
