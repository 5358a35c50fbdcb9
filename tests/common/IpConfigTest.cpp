/*
 * Table-driven check of IsValidIpConfig on packed 32-bit address, mask and gateway values. The
 * rows fix which first octets are accepted: 1 to 126 as class A, 128 to 191 as class B, and 192 to
 * 233 as class C. First octets 0, 127, and 234 and above are refused. Class A accepts a mask
 * longer than /8, while class B with /24 and class C with /16 fail. Network and broadcast host
 * parts, a gateway with host part 0 or outside the address's net, and a non-contiguous mask also
 * fail.
 */
#include <gtest/gtest.h>

#include "common/IpConfig.h"

namespace {

// Packs four octets with the first in the top byte, so Ip(192, 168, 1, 10) is 0xC0A8010A. Each
// argument must be below 256, or its high bits spill into the octet above.
constexpr unsigned Ip(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

// One row of the table. The why text is streamed into the failure message, so a failing row can be
// told apart from the rest.
struct IpCase {
    unsigned address, mask, gateway;
    bool valid;
    const char* why;
};

TEST(IsValidIpConfig, ClassfulRules)
{
    const IpCase cases[] = {
        {Ip(192, 168, 1, 10), Ip(255, 255, 255, 0), Ip(192, 168, 1, 1), true, "class C"},
        {Ip(192, 168, 1, 10), Ip(255, 255, 0, 0), Ip(192, 168, 1, 1), false, "class C needs a /24 mask"},
        {Ip(192, 168, 1, 255), Ip(255, 255, 255, 0), Ip(192, 168, 1, 1), false, "broadcast address"},
        {Ip(192, 168, 1, 0), Ip(255, 255, 255, 0), Ip(192, 168, 1, 1), false, "network address"},
        {Ip(192, 168, 1, 10), Ip(255, 255, 255, 0), Ip(192, 168, 1, 0), false, "gateway host part 0"},
        {Ip(192, 168, 1, 10), Ip(255, 255, 255, 0), Ip(192, 168, 2, 1), false, "gateway in another net"},
        {Ip(192, 168, 1, 10), Ip(255, 0, 255, 0), Ip(192, 168, 1, 1), false, "mask not contiguous"},
        {Ip(10, 1, 2, 3), Ip(255, 255, 0, 0), Ip(10, 1, 0, 1), true, "class A, longer mask"},
        {Ip(10, 1, 2, 3), Ip(255, 0, 0, 0), Ip(10, 200, 0, 1), true, "class A"},
        {Ip(10, 1, 2, 3), Ip(255, 0, 0, 0), Ip(11, 1, 0, 1), false, "class A gateway in another net"},
        {Ip(10, 1, 2, 3), Ip(254, 0, 0, 0), Ip(10, 1, 0, 1), false, "class A mask below /8"},
        {Ip(10, 1, 2, 3), Ip(255, 255, 255, 255), Ip(10, 1, 2, 4), false, "no host part"},
        {Ip(1, 0, 0, 1), Ip(255, 0, 0, 0), Ip(1, 0, 0, 2), true, "lowest class A"},
        {Ip(126, 0, 0, 1), Ip(255, 0, 0, 0), Ip(126, 0, 0, 2), true, "highest class A"},
        {Ip(127, 0, 0, 1), Ip(255, 0, 0, 0), Ip(127, 0, 0, 2), false, "loopback"},
        {Ip(0, 1, 2, 3), Ip(255, 0, 0, 0), Ip(0, 1, 2, 4), false, "first octet 0"},
        {Ip(128, 1, 2, 3), Ip(255, 255, 0, 0), Ip(128, 1, 0, 1), true, "lowest class B"},
        {Ip(172, 16, 2, 3), Ip(255, 255, 0, 0), Ip(172, 16, 0, 1), true, "class B"},
        {Ip(172, 16, 2, 3), Ip(255, 255, 255, 0), Ip(172, 16, 2, 1), false, "class B needs a /16 mask"},
        {Ip(172, 16, 2, 3), Ip(255, 255, 0, 0), Ip(172, 17, 0, 1), false, "class B gateway in another net"},
        {Ip(191, 255, 2, 3), Ip(255, 255, 0, 0), Ip(191, 255, 0, 1), true, "highest class B"},
        {Ip(224, 0, 0, 5), Ip(255, 255, 255, 0), Ip(224, 0, 0, 1), true, "224 passes as class C"},
        {Ip(233, 1, 1, 5), Ip(255, 255, 255, 0), Ip(233, 1, 1, 1), true, "233 is the last accepted"},
        {Ip(234, 1, 1, 5), Ip(255, 255, 255, 0), Ip(234, 1, 1, 1), false, "above 233"},
        {Ip(255, 255, 255, 255), Ip(255, 255, 255, 0), Ip(255, 255, 255, 1), false, "all ones"},
        {Ip(192, 168, 1, 10), 0, Ip(192, 168, 1, 1), false, "mask 0 is contiguous but fails the class"},
    };
    // EXPECT_EQ rather than ASSERT_EQ, so every row is checked and reported even after an earlier
    // one fails.
    for (const IpCase& c : cases) EXPECT_EQ(IsValidIpConfig(c.address, c.mask, c.gateway), c.valid) << c.why;
}

}  // namespace
