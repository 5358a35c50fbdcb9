/*
 * Checks DecimalTextValue, which reads a length-bounded byte range like atoi (leading whitespace,
 * one optional sign, then digits up to the first non-digit) and clamps the result to plus or minus
 * the given bound. One test is driven by the case table; the second shows that bytes past the
 * given length are not read.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "common/DecimalText.h"

namespace {

struct DecimalCase {
    const char* text;
    long long bound;
    long long expected;
};

// Negative values clamp to minus the bound, not to the type's minimum: "-2147483648" with bound
// INT_MAX gives -INT_MAX, and "-123" with bound 9 gives -9.
const DecimalCase kCases[] = {
    {"", INT_MAX, 0},
    {"abc", INT_MAX, 0},
    {"80", INT_MAX, 80},
    {"0080", INT_MAX, 80},
    {" \t\n\v\f\r42", INT_MAX, 42},
    {"+7", INT_MAX, 7},
    {"-7", INT_MAX, -7},
    {"--7", INT_MAX, 0},
    {"+", INT_MAX, 0},
    {"- 7", INT_MAX, 0},
    {"12ab34", INT_MAX, 12},
    {"\xA0" "5", INT_MAX, 0},
    // Just under a bound: the last digit is read, not taken for an overflow.
    {"2147483640", INT_MAX, 2147483640LL},
    {"-2147483646", INT_MAX, -2147483646LL},
    {"2147483640", static_cast<long long>(INT_MAX) + 1, 2147483640LL},
    {"9223372036854775800", LLONG_MAX, 9223372036854775800LL},
    {"40", 45, 40},
    {"2147483647", INT_MAX, INT_MAX},
    {"2147483648", INT_MAX, INT_MAX},
    {"-2147483648", INT_MAX, -INT_MAX},
    {"2147483648", static_cast<long long>(INT_MAX) + 1, static_cast<long long>(INT_MAX) + 1},
    {"-99999999999999999999", static_cast<long long>(INT_MAX) + 1, INT_MIN},
    {"4294967297", LLONG_MAX, 4294967297LL},
    {"9223372036854775807", LLONG_MAX, LLONG_MAX},
    {"9223372036854775808", LLONG_MAX, LLONG_MAX},
    {"-99999999999999999999999", LLONG_MAX, -LLONG_MAX},
    {"5", 0, 0},
    {"5", 4, 4},
    {"5", 5, 5},
    {"-123", 9, -9},
};

TEST(DecimalTextValue, ReadsAsAtoiAndSaturatesAtTheBound)
{
    for (const DecimalCase& c : kCases)
        EXPECT_EQ(DecimalTextValue(c.text, std::strlen(c.text), c.bound), c.expected)
            << "text \"" << c.text << "\" bound " << c.bound;
}

TEST(DecimalTextValue, ReadsOnlyTheGivenBytes)
{
    EXPECT_EQ(DecimalTextValue("12345", 3, INT_MAX), 123);
    // Only "  -" is read, and a sign with no digit after it gives 0.
    EXPECT_EQ(DecimalTextValue("  -9", 3, INT_MAX), 0);
    EXPECT_EQ(DecimalTextValue("7", 0, INT_MAX), 0);
    EXPECT_EQ(DecimalTextValue("12\0" "34", 5, INT_MAX), 12);
}

}  // namespace
