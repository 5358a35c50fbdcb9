/*
 * Turns a microsecond count into text built from its UTC fields. FormatUsDateTime, FormatUsText
 * and the decimal line of PrintUsTime all take those fields from UsToTm, so an instant it refuses
 * throws before anything is written. WriteDigits fills the fixed columns of FormatUsDateTime, and
 * FormatUsText writes with snprintf into a zeroed buffer.
 */
#include "MicrosecondTimeText.h"

#include <cstdio>
#include <cstring>

#include "MicrosecondTime.h"

void WriteDigits(int value, int width, char* out)
{
    if (!out) return;
    // Fills from the right, so a value with more digits than width keeps only its last ones: 1234
    // at width 2 gives "34".
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

void FormatUsDateTime(uint64_t us, char* buffer)
{
    if (!buffer) return;
    const struct tm t = UsToTm(us);
    // Fields land at fixed columns, with the separators at indexes 4, 7, 10, 13 and 16.
    WriteDigits(t.tm_year + 1900, 4, buffer);
    buffer[4] = '-';
    WriteDigits(t.tm_mon + 1, 2, buffer + 5);
    buffer[7] = '-';
    WriteDigits(t.tm_mday, 2, buffer + 8);
    buffer[10] = ' ';
    WriteDigits(t.tm_hour, 2, buffer + 11);
    buffer[13] = ':';
    WriteDigits(t.tm_min, 2, buffer + 14);
    buffer[16] = ':';
    WriteDigits(t.tm_sec, 2, buffer + 17);
}

bool FormatUsText(uint64_t us, int order, int kind, char* buffer, unsigned size)
{
    // Every kind below 2 writes the date (10 characters and a NUL).
    const unsigned needed = kind == 0 ? 20 : kind < 2 ? 11 : 10;
    if (!buffer || size < needed) return false;
    // Taken before the buffer is touched, so a refused instant leaves it as it was.
    const struct tm t = UsToTm(us);
    // Zeroing the whole buffer ends every text with a NUL and leaves kinds above 2 as the empty
    // text.
    std::memset(buffer, 0, size);
    const unsigned long year = static_cast<unsigned long>(t.tm_year + 1900);
    const unsigned long month = static_cast<unsigned long>(t.tm_mon + 1);
    const unsigned long day = static_cast<unsigned long>(t.tm_mday);
    const unsigned long hour = static_cast<unsigned long>(t.tm_hour);
    const unsigned long minute = static_cast<unsigned long>(t.tm_min);
    const unsigned long second = static_cast<unsigned long>(t.tm_sec);
    if (kind < 2) {
        if (order == 1) std::snprintf(buffer, size, "%lu/%02lu/%02lu", year, month, day);
        else if (order == 2) std::snprintf(buffer, size, "%02lu/%02lu/%lu", month, day, year);
        else std::snprintf(buffer, size, "%02lu/%02lu/%lu", day, month, year);
    }
    if (kind == 0) {
        // Replaces the NUL that the date's snprintf left at index 10, joining the 10-character
        // date and the time into one 19-character text.
        buffer[10] = ' ';
        std::snprintf(buffer + 11, size - 11, "%02lu:%02lu:%02lu", hour, minute, second);
    }
    if (kind == 2) std::snprintf(buffer, size, "%02lu:%02lu:%02lu", hour, minute, second);
    return true;
}

void PrintUsTime(uint64_t us, bool hex)
{
    if (hex) {
        std::printf("%8x %8x\n", static_cast<unsigned>(us >> 32), static_cast<unsigned>(us));
        return;
    }
    const struct tm t = UsToTm(us);
    std::printf("%d-%d-%d %d:%d:%d ms:%d\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                t.tm_sec, static_cast<int>(us % 1000000));
}
