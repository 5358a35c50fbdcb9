// The names of the elements a parse holds open, in a compressed trie whose
// edges are ranges of the parsed text. With deep nesting it lets the parser
// answer "no open element matches this end tag" without walking the whole
// stack, so that a flood of stray end tags under thousands of open elements
// stays linear.
//
// An end tag T closes an open element N when T is N itself or the part of N
// before one of "=[]" (a name never holds a blank or '/'). Adding a name costs
// one walk down the trie comparing its characters with the edges on the way,
// removing it the same walk again, and nothing is copied: however long a name
// and however many of "=[]" it holds, its cost is bounded by its length.
#pragma once

#include <cstdint>
#include <vector>

#include "XmlText.h"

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
