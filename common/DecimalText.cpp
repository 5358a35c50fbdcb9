/*
 * Skips blanks, reads an optional sign and a digit run, and clamps the magnitude at bound instead
 * of letting it overflow.
 */
#include "DecimalText.h"

long long DecimalTextValue(const char* text, size_t size, long long bound)
{
    size_t i = 0;
    while (i < size && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // value * 10 + digit > bound, asked without overflowing.
        if (value > bound / 10 || (value == bound / 10 && digit > bound % 10)) {
            // With bound 255, "-2567" reaches 25, then the digit 6 exceeds 255 % 10, so value
            // becomes 255 and -255 is returned.
            value = bound;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}
