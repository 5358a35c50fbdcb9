#include "Random.h"

#include "Locks.h"
#include "TickTime.h"

#include <cstdint>

namespace {

// A 64-bit linear congruential generator whose top 15 bits are the result;
// its own state, so no other user of the C library's generator disturbs it.
struct Generator {
    std::uint64_t state = 0;
    bool seeded = false;

    int Next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>(state >> 49);
    }
};

}  // namespace

int Random()
{
    static CSimpleLock_PUB lock;
    static Generator generator;
    CAutoLock_PUB hold(&lock);
    if (!generator.seeded) {
        generator.state = TickCountNonZero();
        generator.seeded = true;
    }
    return generator.Next();
}

int RandomInRange(int low, int high)
{
    if (high < low) {
        const int swap = low;
        low = high;
        high = swap;
    }
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
    // 45 random bits, and values of an incomplete last round drawn again, so
    // that every value of the range is equally likely.
    const std::uint64_t limit = ((std::uint64_t{1} << 45) / span) * span;
    for (;;) {
        const std::uint64_t value = (static_cast<std::uint64_t>(Random()) << 30) |
                                    (static_cast<std::uint64_t>(Random()) << 15) | static_cast<std::uint64_t>(Random());
        if (value < limit) return static_cast<int>(static_cast<std::int64_t>(low) + static_cast<std::int64_t>(value % span));
    }
}
