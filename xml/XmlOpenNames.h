// Counts, by every end-tag name that would close them, the elements a parse
// holds open. With deep nesting it lets the parser answer "no open element
// matches this end tag" without walking the whole stack, so that a flood of
// stray end tags under thousands of open elements stays linear.
#pragma once

#include <string>
#include <unordered_map>

#include "XmlText.h"

class OpenNameIndex
{
public:
    explicit OpenNameIndex(bool foldCase) : ignoreCase(foldCase) {}

    bool Active() const { return active; }
    void SetActive(bool on)
    {
        active = on;
        if (!on)
            counts.clear();
    }

    // An end tag T closes an open element N when T is N itself or the part of
    // N before one of " =/[]": every such part is a key of N.
    void Add(const char* name, int length) { Adjust(name, length, +1); }
    void Remove(const char* name, int length) { Adjust(name, length, -1); }

    bool MayMatch(const char* token, int length) const
    {
        const auto it = counts.find(Key(token, length));
        return it != counts.end() && it->second > 0;
    }

private:
    std::string Key(const char* text, int length) const
    {
        std::string key(text, static_cast<size_t>(length > 0 ? length : 0));
        if (ignoreCase)
            for (char& c : key)
                c = AsciiLower(c);
        return key;
    }

    void Adjust(const char* name, int length, int by)
    {
        for (int i = 0; i <= length; ++i)
        {
            const char c = i < length ? name[i] : '\0';
            if (c == '\0' || c == ' ' || c == '=' || c == '/' || c == '[' || c == ']')
            {
                auto it = counts.emplace(Key(name, i), 0).first;
                it->second += by;
                if (it->second == 0)
                    counts.erase(it);
                if (c == '\0')
                    break;
            }
        }
    }

    std::unordered_map<std::string, int> counts;
    bool ignoreCase;
    bool active = false;
};
