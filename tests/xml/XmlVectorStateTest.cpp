// A long text is copied 32 bytes a step where the processor has AVX2. The copy
// must leave the upper halves of the vector registers clean: while they are
// dirty, every later SSE instruction of the thread (the text scans, the Base64
// decoder) runs several times slower, which no result shows but the processor
// tells (XGETBV with ECX = 1 gives the register states in use).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "xml/XmlDocument.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>

namespace
{
constexpr uint64_t kUpperHalvesInUse = uint64_t(1) << 2;

// True when the processor has AVX2, the system saves its state, and the
// processor reports which states are in use.
bool CanSeeUpperHalves()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
        return false;
    if (!__builtin_cpu_supports("avx2"))
        return false;
    if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d))
        return false;
    return (a & (1u << 2)) != 0;
}

uint64_t StatesInUse()
{
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    return (uint64_t(high) << 32) | low;
}

TEST(XmlVectorState, LongTextCopyLeavesUpperHalvesClean)
{
    if (!CanSeeUpperHalves())
        GTEST_SKIP() << "the processor has no AVX2 or does not report the states in use";
    // Long enough to be copied with marks, markup at both ends and inside.
    std::string text = "<event><data>";
    text.append(600 * 1024, 'Q');
    text += "</data><more>x</more></event>";

    for (int round = 0; round < 3; ++round)
    {
        __asm__ volatile("vzeroupper");
        ASSERT_EQ(StatesInUse() & kUpperHalvesInUse, 0u) << "the test itself could not clean the registers";
        CXmlDocument doc(text.c_str(), static_cast<int>(text.size()));
        const uint64_t inUse = StatesInUse();
        EXPECT_EQ(inUse & kUpperHalvesInUse, 0u) << "round " << round;
        ASSERT_TRUE(doc.CheckWellFormed());
        ASSERT_EQ(doc.GetElementCount(), 4);
    }
}
}  // namespace
#endif
