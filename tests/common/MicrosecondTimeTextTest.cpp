/*
 * Checks the text forms of a microsecond instant, each of which must show UTC fields whatever the
 * process zone. It covers the fixed 19-character FormatUsDateTime, the size-checked FormatUsText
 * with its orders and kinds, the zero-padding WriteDigits, and PrintUsTime's output to stdout.
 * Buffers are prefilled with '#', so each test sees exactly which bytes a call wrote, and that a
 * refused call wrote none.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/MicrosecondTime.h"
#include "common/MicrosecondTimeText.h"
#include "tests/platform/ScopedTimeZone.h"
#include "tests/support/CapturedOutput.h"

namespace {

constexpr uint64_t kUs = 1000000;
// 2024-03-31 02:30:05.999999 UTC: inside the hour Berlin skips.
constexpr uint64_t kSpringForward = 1711852205 * kUs + 999999;

TEST(FormatUsDateTime, WritesNineteenUtcCharactersAndNoTerminator)
{
    struct Case {
        uint64_t us;
        const char* text;
    };
    const Case cases[] = {
        {0, "1970-01-01 00:00:00"},
        {kSpringForward, "2024-03-31 02:30:05"},
        {32535215999 * kUs + 999999, "3000-12-31 23:59:59"},
    };
    for (const kalvortest::NamedZone& z : kalvortest::kTestZones) {
        kalvortest::ScopedTimeZone zone(z.rule);
        for (const Case& c : cases) {
            char buffer[24];
            std::memset(buffer, '#', sizeof buffer);
            FormatUsDateTime(c.us, buffer);
            EXPECT_EQ(std::string(buffer, 19), c.text) << z.name;
            // buffer[19] still holding '#' shows that no terminator is written.
            EXPECT_EQ(buffer[19], '#') << z.name;
        }
    }
}

TEST(FormatUsDateTime, RefusedInstantLeavesTheBufferAsItWas)
{
    char buffer[20];
    std::memset(buffer, '#', sizeof buffer);
    // The buffer must be untouched after the throw, so the range check comes before any write.
    EXPECT_THROW(FormatUsDateTime(UINT64_MAX, buffer), CTimeException);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));
}

struct TextCase {
    int order;
    int kind;
    unsigned size;
    bool ok;
    const char* text;  // for ok cases
};

TEST(FormatUsText, SizesKindsAndOrders)
{
    // Order 1 puts the year first, 2 the month first, and any other value (0, 3 or 7 here) the day
    // first. Kind 0 is date and time, 1 the date, 2 the time and 3 an empty string. size counts
    // the terminator, so 19 characters need 20 and a date needs 11, while the time and empty kinds
    // are refused below 10.
    const TextCase cases[] = {
        {1, 0, 19, false, nullptr},
        {1, 0, 20, true, "2024/03/31 02:30:05"},
        {2, 0, 20, true, "03/31/2024 02:30:05"},
        {0, 0, 32, true, "31/03/2024 02:30:05"},
        {7, 0, 20, true, "31/03/2024 02:30:05"},
        {1, 1, 10, false, nullptr},
        {1, 1, 11, true, "2024/03/31"},
        {2, 1, 11, true, "03/31/2024"},
        {3, 1, 11, true, "31/03/2024"},
        {1, 2, 9, false, nullptr},
        {1, 2, 10, true, "02:30:05"},
        {1, 3, 9, false, nullptr},
        {1, 3, 10, true, ""},
        // A negative kind writes the date as kind 1 does, so it needs as much room.
        {1, -1, 10, false, nullptr},
        {1, -1, 11, true, "2024/03/31"},
    };
    for (const kalvortest::NamedZone& z : kalvortest::kTestZones) {
        kalvortest::ScopedTimeZone zone(z.rule);
        for (const TextCase& c : cases) {
            SCOPED_TRACE(std::string(z.name) + " order " + std::to_string(c.order) + " kind " +
                         std::to_string(c.kind) + " size " + std::to_string(c.size));
            char buffer[40];
            std::memset(buffer, '#', sizeof buffer);
            EXPECT_EQ(FormatUsText(kSpringForward, c.order, c.kind, buffer, c.size), c.ok);
            if (!c.ok) {
                // A refused size writes nothing at all.
                EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));
                continue;
            }
            EXPECT_STREQ(buffer, c.text);
            // The rest of the given size is zeroed, nothing behind it is touched.
            for (unsigned i = static_cast<unsigned>(std::strlen(c.text)); i < c.size; ++i) EXPECT_EQ(buffer[i], '\0') << i;
            EXPECT_EQ(buffer[c.size], '#');
        }
    }
}

TEST(FormatUsText, NullBufferOrRefusedInstantGivesFalseOrTheError)
{
    // A null buffer gives false even for the valid instant 0.
    EXPECT_FALSE(FormatUsText(0, 1, 0, nullptr, 20));
    char buffer[20];
    std::memset(buffer, '#', sizeof buffer);
    // An out-of-range instant throws instead of returning false, and the buffer stays as it was.
    EXPECT_THROW(FormatUsText(UINT64_MAX, 1, 0, buffer, sizeof buffer), CTimeException);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));
}

TEST(WriteDigits, ZeroPaddedToWidthKeepingTheLastDigits)
{
    struct Case {
        int value;
        int width;
        const char* text;  // what lands in the buffer before the '#' left alone
    };
    // Only the last width digits are kept: 123 at width 2 gives 23, and 99999 at width 1 gives 9.
    // A width of 0 or below writes nothing, and no terminator follows the digits.
    const Case cases[] = {
        {123, 2, "23"}, {7, 8, "00000007"}, {0, 3, "000"}, {2024, 4, "2024"}, {99999, 1, "9"},
        {2147483647, 10, "2147483647"}, {5, 0, ""}, {5, -3, ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        WriteDigits(c.value, c.width, buffer);
        EXPECT_EQ(std::string(buffer, std::strlen(c.text) + 1), std::string(c.text) + "#") << c.value << " " << c.width;
    }
    // With a null buffer the call must return without writing.
    WriteDigits(1, 4, nullptr);
}

TEST(PrintUsTime, HexHalvesOrUtcFieldsWithMicroseconds)
{
    kalvortest::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    kalvor_test::CapturedOutput captured(STDOUT_FILENO);
    // With hex set, the high and low 32-bit halves print in hex, the high half right-aligned in 8
    // columns.
    PrintUsTime(0x0000000512345678ULL, true);
    // Without hex, UTC fields print unpadded, followed by ms: and the microseconds within the
    // second (999999 and 42 here), even under a zone an hour from UTC.
    PrintUsTime(kSpringForward, false);
    PrintUsTime(42, false);
    EXPECT_EQ(captured.Text(),
              "       5 12345678\n"
              "2024-3-31 2:30:5 ms:999999\n"
              "1970-1-1 0:0:0 ms:42\n");
}

}  // namespace
