// Texts of a microsecond time (its UTC fields; see MicrosecondTime.h).
#pragma once

#include <cstdint>

// "YYYY-MM-DD HH:MM:SS": exactly 19 characters into buffer and no terminator;
// the caller provides both (nothing is written through a null buffer).
void FormatUsDateTime(uint64_t us, char* buffer);

// Zeroes size bytes of buffer and writes a NUL-terminated text:
//   kind 0: date, blank, "HH:MM:SS"  (size at least 20)
//   kind 1: the date alone           (size at least 11)
//   kind 2: "HH:MM:SS" alone         (size at least 10)
//   other kinds: the empty text      (size at least 10; below 0 as kind 1)
// The date is "Y/MM/DD" for order 1, "MM/DD/Y" for order 2 and "DD/MM/Y"
// otherwise. False, with the buffer untouched, when size is too small or the
// buffer is null.
bool FormatUsText(uint64_t us, int order, int kind, char* buffer, unsigned size);

// One line to the standard output: "%8x %8x" of the high and low halves with
// hex set, otherwise the date and time and the microseconds within the second.
void PrintUsTime(uint64_t us, bool hex);

// value as width decimal digits into out, zero-padded, keeping only the last
// width digits; no terminator. For values of 0 or more; nothing is written for
// a width of 0 or less or a null out.
void WriteDigits(int value, int width, char* out);
