// The names of the elements a parse holds open, indexed so that the parser
// can answer "no open element matches this end tag" without walking the
// whole stack: a flood of stray end tags under thousands of open elements
// stays linear.
//
// An end tag T closes an open element N when T is N itself or the part of N
// before one of "=[]" (a name never holds a blank or '/'). So an end tag
// without any of "=[]" closes exactly the names whose part before the first
// of them is T: those parts are kept as hashed keys with counts, one key per
// name. Names that hold one of "=[]" are kept besides in a compressed trie
// whose edges are ranges of the parsed text, for the end tags that hold one
// too. Adding or removing a name costs one pass over it; nothing is copied.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "XmlLargePages.h"

#include "XmlText.h"

// Open names in a compressed trie: adding a name costs one walk down the
// trie comparing its characters with the edges on the way, removing it the
// same walk again; however long a name and however many of "=[]" it holds,
// its cost is bounded by its length.
class OpenNameTrie
{
public:
    OpenNameTrie(const char* text, bool foldCase) : base(text), ignoreCase(foldCase)
    {
        nodes.push_back(Node{0, 0, 0, 0});
    }

    // Names and end tags are given as offsets into the text.
    void Add(int start, int length) { Walk(start, length, +1); }
    void Remove(int start, int length) { Walk(start, length, -1); }

    // Whether some open name N is T itself or continues after T with one of
    // "=[]".
    bool MayMatch(int start, int length) const
    {
        int node = 0;
        int i = 0;
        for (;;)
        {
            if (i == length)
            {
                if (nodes[static_cast<size_t>(node)].terminal > 0)
                    return true;
                for (char s : {'=', '[', ']'})
                {
                    const int c = Child(node, static_cast<unsigned char>(s));
                    if (c != 0 && nodes[static_cast<size_t>(c)].through > 0)
                        return true;
                }
                return false;
            }
            const int child = Child(node, Folded(base[start + i]));
            if (child == 0 || nodes[static_cast<size_t>(child)].through == 0)
                return false;
            const Node& n = nodes[static_cast<size_t>(child)];
            const int rest = length - i;
            const int want = rest < n.edgeLength ? rest : n.edgeLength;
            if (Common(n.edgeStart, start + i, want) < want)
                return false;
            if (rest < n.edgeLength)
                return IsSeparator(base[n.edgeStart + rest]);
            node = child;
            i += n.edgeLength;
        }
    }

private:
    struct Node
    {
        int edgeStart;   // the edge into the node: base[edgeStart, edgeStart + edgeLength)
        int edgeLength;
        int terminal;    // open names that end at the node
        int through;     // open names that end at or pass through the node
    };

    static bool IsSeparator(char c) { return c == '=' || c == '[' || c == ']'; }
    unsigned char Folded(char c) const { return static_cast<unsigned char>(ignoreCase ? AsciiLower(c) : c); }

    // Length of the common beginning of base[a, a + n) and base[b, b + n).
    int Common(int a, int b, int n) const
    {
        int k = 0;
        while (k < n && Folded(base[a + k]) == Folded(base[b + k]))
            ++k;
        return k;
    }

    void Walk(int start, int length, int by)
    {
        int node = 0;
        int i = 0;
        for (;;)
        {
            if (i == length)
            {
                nodes[static_cast<size_t>(node)].terminal += by;
                return;
            }
            const unsigned char c = Folded(base[start + i]);
            int child = Child(node, c);
            if (child == 0)
            {
                // Only an addition gets here: a removed name is in the trie.
                child = NewNode(start + i, length - i);
                SetChild(node, c, child);
                nodes[static_cast<size_t>(child)].through = 1;
                nodes[static_cast<size_t>(child)].terminal = 1;
                return;
            }
            const int edgeLength = nodes[static_cast<size_t>(child)].edgeLength;
            const int rest = length - i;
            const int want = rest < edgeLength ? rest : edgeLength;
            const int same = Common(nodes[static_cast<size_t>(child)].edgeStart, start + i, want);
            if (same < edgeLength)
            {
                // The name leaves (or ends inside) the edge: split it there.
                const int edgeStart = nodes[static_cast<size_t>(child)].edgeStart;
                const int middle = NewNode(edgeStart, same);
                nodes[static_cast<size_t>(middle)].through = nodes[static_cast<size_t>(child)].through;
                nodes[static_cast<size_t>(child)].edgeStart = edgeStart + same;
                nodes[static_cast<size_t>(child)].edgeLength = edgeLength - same;
                SetChild(node, c, middle);
                SetChild(middle, Folded(base[edgeStart + same]), child);
                child = middle;
            }
            nodes[static_cast<size_t>(child)].through += by;
            node = child;
            i += same;
        }
    }

    int NewNode(int edgeStart, int edgeLength)
    {
        nodes.push_back(Node{edgeStart, edgeLength, 0, 0});
        return static_cast<int>(nodes.size()) - 1;
    }

    // Children by (node, first character of their edge), in one flat table.
    static uint64_t Key(int node, unsigned char c) { return ((static_cast<uint64_t>(node) << 8) | c) + 1; }

    size_t Slot(uint64_t key) const
    {
        const size_t mask = keys.size() - 1;
        size_t at = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 24) & mask;
        while (keys[at] != 0 && keys[at] != key)
            at = (at + 1) & mask;
        return at;
    }

    int Child(int node, unsigned char c) const
    {
        if (keys.empty())
            return 0;
        const size_t at = Slot(Key(node, c));
        return keys[at] != 0 ? values[at] : 0;
    }

    void SetChild(int node, unsigned char c, int child)
    {
        if (used * 2 + 2 > keys.size())
            Grow();
        const uint64_t key = Key(node, c);
        const size_t at = Slot(key);
        if (keys[at] == 0)
        {
            keys[at] = key;
            ++used;
        }
        values[at] = child;
    }

    void Grow()
    {
        std::vector<uint64_t> oldKeys(keys.empty() ? 64 : keys.size() * 2, 0);
        std::vector<int> oldValues(oldKeys.size(), 0);
        oldKeys.swap(keys);
        oldValues.swap(values);
        for (size_t i = 0; i < oldKeys.size(); ++i)
            if (oldKeys[i] != 0)
            {
                const size_t at = Slot(oldKeys[i]);
                keys[at] = oldKeys[i];
                values[at] = oldValues[i];
            }
    }

    const char* base;
    bool ignoreCase;
    std::vector<Node> nodes;
    std::vector<uint64_t> keys;
    std::vector<int> values;
    size_t used = 0;
};

// Keys of 64 bits with counts, in one open-addressed table. A key is a
// hash, so two names may share one: a hit only says that a match is likely.
class KeyCounts
{
public:
    bool Contains(uint64_t key) const { return size != 0 && slots[Find(Stored(key))].key != 0; }

    // Fetches the key's first slot ahead of an Add or Remove of it.
    void Prefetch(uint64_t key) const
    {
#if defined(__GNUC__) || defined(__clang__)
        if (size != 0)
            __builtin_prefetch(&slots[Stored(key) & (size - 1)], 1);
#else
        (void)key;
#endif
    }

    void Add(uint64_t key)
    {
        if ((used + 1) * 10 > size * 7)
            Resize(size == 0 ? 64 : size * 2);
        key = Stored(key);
        Slot& slot = slots[Find(key)];
        if (slot.key == 0)
        {
            slot.key = key;
            ++used;
        }
        ++slot.count;
    }

    // Only keys that were added are removed.
    void Remove(uint64_t key)
    {
        key = Stored(key);
        size_t hole = Find(key);
        if (slots[hole].key == 0 || --slots[hole].count > 0)
            return;
        // Shift later members of the run back so that no search stops
        // early at the hole.
        const size_t mask = size - 1;
        for (size_t at = (hole + 1) & mask; slots[at].key != 0; at = (at + 1) & mask)
        {
            const size_t home = slots[at].key & mask;
            const bool stays = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
            if (stays)
                continue;
            slots[hole] = slots[at];
            hole = at;
        }
        slots[hole] = Slot{};
        --used;
    }

    // Room for `more` keys besides those held, so that a batch of additions
    // grows the table at most once.
    void Reserve(size_t more)
    {
        size_t grown = size == 0 ? 64 : size;
        while ((used + more) * 10 > grown * 7)
            grown *= 2;
        if (grown != size)
            Resize(grown);
    }

    // Forgets every key and gives the memory back.
    void Clear()
    {
        slots.reset();
        size = 0;
        used = 0;
    }

private:
    struct Slot
    {
        uint64_t key;    // 0 = free
        uint64_t count;
    };

    static uint64_t Stored(uint64_t key) { return key != 0 ? key : 1; }

    size_t Find(uint64_t key) const
    {
        const size_t mask = size - 1;
        size_t at = key & mask;
        while (slots[at].key != 0 && slots[at].key != key)
            at = (at + 1) & mask;
        return at;
    }

    void Resize(size_t newSize)
    {
        std::unique_ptr<Slot[]> old(new Slot[newSize]);
        xmllarge::AdviseLargePages(old.get(), newSize * sizeof(Slot));
        std::memset(static_cast<void*>(old.get()), 0, newSize * sizeof(Slot));
        old.swap(slots);
        const size_t oldSize = size;
        size = newSize;
        for (size_t i = 0; i < oldSize; ++i)
            if (old[i].key != 0)
                slots[Find(old[i].key)] = old[i];
    }

    std::unique_ptr<Slot[]> slots;
    size_t size = 0;  // a power of two, or 0
    size_t used = 0;
};

// Names this thread has entered into an index of open names, over all its
// parses: what indexing cost, as a count that the machine's load cannot
// change (the tests check by it which shapes of text are indexed at all).
inline unsigned long long& OpenNamesIndexedOnThisThread()
{
    static thread_local unsigned long long count = 0;
    return count;
}

class OpenNameIndex
{
public:
    OpenNameIndex(const char* text, bool foldCase) : base(text), ignoreCase(foldCase), separated(text, foldCase) {}

    void Reserve(size_t more) { bases.Reserve(more); }

    void Add(int start, int length)
    {
        ++OpenNamesIndexedOnThisThread();
        const int b = BaseLength(start, length);
        bases.Add(Hash(start, b));
        if (b < length)
            separated.Add(start, length);
    }

    // Adds like Add, but a few names late: meanwhile the table's slots of
    // the names ahead are fetched from memory side by side. Flush adds the
    // rest. Between the two, only AddSoon may be called, after a Reserve
    // for them all.
    void AddSoon(int start, int length)
    {
        ++OpenNamesIndexedOnThisThread();
        const int b = BaseLength(start, length);
        if (b < length)
            separated.Add(start, length);
        const uint64_t key = Hash(start, b);
        bases.Prefetch(key);
        uint64_t& slot = pending[pendingCount % kAhead];
        if (pendingCount >= kAhead)
            bases.Add(slot);
        slot = key;
        ++pendingCount;
    }

    void Flush()
    {
        const size_t late = pendingCount < kAhead ? pendingCount : kAhead;
        for (size_t i = pendingCount - late; i < pendingCount; ++i)
            bases.Add(pending[i % kAhead]);
        pendingCount = 0;
    }

    void Remove(int start, int length)
    {
        const int b = BaseLength(start, length);
        bases.Remove(Hash(start, b));
        if (b < length)
            separated.Remove(start, length);
    }

    // Forgets every name and gives the memory back.
    void Clear()
    {
        bases.Clear();
        separated = OpenNameTrie(base, ignoreCase);
    }

    // Whether some open name may be closed by the end tag text[start,
    // start + length): false only when none is.
    bool MayMatch(int start, int length) const
    {
        if (BaseLength(start, length) < length)
            return separated.MayMatch(start, length);
        return bases.Contains(Hash(start, length));
    }

private:
    // Length of the part before the first of "=[]".
    int BaseLength(int start, int length) const
    {
        for (int i = 0; i < length; ++i)
        {
            const char c = base[start + i];
            if (c == '=' || c == '[' || c == ']')
                return i;
        }
        return length;
    }

    // ASCII upper-case letters in each byte of w made lower-case.
    static uint64_t FoldWord(uint64_t w)
    {
        const uint64_t ones = 0x0101010101010101ull;
        const uint64_t high = ones * 0x80;
        const uint64_t low7 = w & ~high;
        const uint64_t atLeastA = low7 + ones * (0x80 - 'A');
        const uint64_t aboveZ = low7 + ones * (0x80 - 'Z' - 1);
        const uint64_t upper = atLeastA & ~aboveZ & ~w & high;
        return w | (upper >> 2);
    }

    static uint64_t Mix(uint64_t a, uint64_t b)
    {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    }

    // Secrets of the process, so that no text can be made in advance whose
    // names all share a key (that would only cost time, never a wrong answer).
    static const std::array<uint64_t, 2>& Secrets()
    {
        static const std::array<uint64_t, 2> secrets = [] {
            static int anchor;
            const uint64_t seed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&anchor)) ^
                                  static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
            return std::array<uint64_t, 2>{Mix(seed ^ 0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull) | 1,
                                           Mix(seed ^ 0x8EBC6AF09C88C6E3ull, 0x589965CC75374CC3ull) | 1};
        }();
        return secrets;
    }

    uint64_t Hash(int start, int length) const
    {
        const char* p = base + start;
        uint64_t h = secret0 ^ static_cast<uint64_t>(length);
        for (; length >= 8; p += 8, length -= 8)
        {
            uint64_t w;
            std::memcpy(&w, p, 8);
            h = Mix(h ^ (ignoreCase ? FoldWord(w) : w), secret1);
        }
        if (length > 0)
        {
            uint64_t w = 0;
            std::memcpy(&w, p, static_cast<size_t>(length));
            h = Mix(h ^ (ignoreCase ? FoldWord(w) : w), secret1);
        }
        return Mix(h, secret0);
    }

    const char* base;
    bool ignoreCase;
    uint64_t secret0 = Secrets()[0];
    uint64_t secret1 = Secrets()[1];
    KeyCounts bases;          // the part of every open name before "=[]"
    OpenNameTrie separated;   // the open names that hold one of "=[]"
    static constexpr size_t kAhead = 16;
    uint64_t pending[kAhead] = {};
    size_t pendingCount = 0;
};
