// Counts, by every end-tag name that would close them, the elements a parse
// holds open. With deep nesting it lets the parser answer "no open element
// matches this end tag" without walking the whole stack, so that a flood of
// stray end tags under thousands of open elements stays linear.
//
// An end tag T closes an open element N when T is N itself or the part of N
// before one of "=[]" (a name never holds a blank or '/'). Every such part is
// a key of N. Keys are kept as 61-bit polynomial hashes with a base drawn once
// per process, in one flat table: a name costs one pass over its bytes and one
// fixed-size entry per key, however long it is and however many keys it has.
// A hash that collides only makes the parser walk its stack, which gives the
// right answer anyway.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "XmlText.h"

class OpenNameIndex
{
public:
    explicit OpenNameIndex(bool foldCase) : ignoreCase(foldCase), base(Base()) {}

    bool Active() const { return active; }
    void Activate() { active = true; }

    void Add(const char* name, int length) { Adjust(name, length, +1); }
    void Remove(const char* name, int length) { Adjust(name, length, -1); }

    bool MayMatch(const char* token, int length) const
    {
        if (keys.empty())
            return false;
        uint64_t h = 0;
        for (int i = 0; i < length; ++i)
            h = Step(h, Folded(token[i]));
        const size_t at = Find(Key(h));
        return keys[at] != 0 && counts[at] > 0;
    }

private:
    static constexpr uint64_t kPrime = (uint64_t(1) << 61) - 1;

    static uint64_t MulMod(uint64_t a, uint64_t b)
    {
#if defined(__SIZEOF_INT128__)
        const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
        const uint64_t r = (static_cast<uint64_t>(p) & kPrime) + static_cast<uint64_t>(p >> 61);
        return r >= kPrime ? r - kPrime : r;
#else
        // Plain double-and-add; both factors are below 2^61.
        uint64_t r = 0;
        for (; b != 0; b >>= 1)
        {
            if (b & 1)
                r = r + a >= kPrime ? r + a - kPrime : r + a;
            a = a + a >= kPrime ? a + a - kPrime : a + a;
        }
        return r;
#endif
    }

    // Drawn once per process, so that no text can be made to collide on purpose.
    static uint64_t Base()
    {
        static const uint64_t value = [] {
            uint64_t seed = 0;
            try
            {
                std::random_device device;
                seed = (static_cast<uint64_t>(device()) << 32) ^ device();
            }
            catch (...)
            {
            }
            seed ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
            seed ^= reinterpret_cast<uintptr_t>(&seed);
            return (seed % (kPrime - (uint64_t(1) << 20))) + (uint64_t(1) << 20);
        }();
        return value;
    }

    unsigned char Folded(char c) const
    {
        return static_cast<unsigned char>(ignoreCase ? AsciiLower(c) : c);
    }
    uint64_t Step(uint64_t h, unsigned char c) const
    {
        const uint64_t r = MulMod(h, base) + c + 1;
        return r >= kPrime ? r - kPrime : r;
    }
    // 0 marks a free slot, so no key is 0.
    static uint64_t Key(uint64_t h) { return h + 1; }

    size_t Find(uint64_t key) const
    {
        const size_t mask = keys.size() - 1;
        size_t at = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
        while (keys[at] != 0 && keys[at] != key)
            at = (at + 1) & mask;
        return at;
    }

    void Count(uint64_t key, int by)
    {
        if (used * 4 + 4 > keys.size() * 3)
            Grow();
        const size_t at = Find(key);
        if (keys[at] == 0)
        {
            keys[at] = key;
            ++used;
        }
        // A key whose count drops to 0 keeps its slot: the table only ever
        // holds keys of names this parse has seen.
        counts[at] = static_cast<uint32_t>(static_cast<int64_t>(counts[at]) + by);
    }

    void Grow()
    {
        std::vector<uint64_t> oldKeys(keys.empty() ? 64 : keys.size() * 2, 0);
        std::vector<uint32_t> oldCounts(oldKeys.size(), 0);
        oldKeys.swap(keys);
        oldCounts.swap(counts);
        for (size_t i = 0; i < oldKeys.size(); ++i)
            if (oldKeys[i] != 0)
            {
                const size_t at = Find(oldKeys[i]);
                keys[at] = oldKeys[i];
                counts[at] = oldCounts[i];
            }
    }

    void Adjust(const char* text, int length, int by)
    {
        uint64_t h = 0;
        for (int i = 0; i < length; ++i)
        {
            const char c = text[i];
            if (c == '=' || c == '[' || c == ']')
                Count(Key(h), by);
            h = Step(h, Folded(c));
        }
        Count(Key(h), by);
    }

    std::vector<uint64_t> keys;
    std::vector<uint32_t> counts;
    size_t used = 0;
    bool ignoreCase;
    bool active = false;
    uint64_t base;
};
