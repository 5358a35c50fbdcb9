// The index of open names that a parse builds under deep nesting once stray
// end tags have cost enough walking: an end tag looked up through it must
// close what the walk over the open elements would close.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "xml/XmlDocument.h"
#include "xml/XmlOpenNames.h"

namespace
{
std::string Repeat(const std::string& piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// "<n0><n1>..." for `from` up to `to`, counting down when `to` is smaller;
// end tags with `end`.
std::string Numbered(int from, int to, bool end = false)
{
    std::string out;
    for (int i = from;; i += from <= to ? 1 : -1)
    {
        out += (end ? "</n" : "<n") + std::to_string(i) + ">";
        if (i == to)
            break;
    }
    return out;
}

// Twenty stray end tags: enough walking to have the open names indexed.
const std::string kStrays = Repeat("</z>", 20);

void ExpectClosed(const std::string& text, int pos, int endTagLength)
{
    for (int flags : {0, static_cast<int>(DOC_CASE_INSENSITIVE)})
    {
        CXmlDocument doc;
        doc.SetDocFlags(flags);
        doc.SetDocumentText(text);
        ASSERT_GT(doc.GetElementCount(), pos);
        EXPECT_EQ(doc.GetRecord(pos).endTagLength, endTagLength) << "element " << pos << " flags " << flags;
        EXPECT_EQ(doc.GetRecord(pos).flags & ELEM_NO_END_TAG, 0) << "element " << pos << " flags " << flags;
        EXPECT_EQ(doc.GetRecord(1).endTagLength, 4) << "the root closes too";
    }
}

// A name that holds "=[]" and is open once.
TEST(XmlOpenNames, SeparatedNameOpenOnceIsClosedByItsEndTag)
{
    const std::string text = "<r>" + Repeat("<a>", 200) + "<b=x[1]>" + Repeat("<d>", 3) + kStrays + "</b=x[1]></r>";
    ExpectClosed(text, 202, 9);
}

// The names entered last into the index, the outermost ones.
TEST(XmlOpenNames, EveryNameIndexedAtOnceIsFound)
{
    for (int k = 0; k <= 20; ++k)
    {
        const std::string end = "</n" + std::to_string(k) + ">";
        ExpectClosed("<r>" + Numbered(0, 204) + kStrays + end + "</r>", 2 + k, static_cast<int>(end.size()));
        if (HasFailure())
            return;
    }
}

// Half the indexed names closed, each taken out of the index: every other
// one stays findable.
TEST(XmlOpenNames, NamesLeftAfterRemovalsAreFound)
{
    const std::string open = "<r>" + Numbered(0, 599) + kStrays + Numbered(599, 300, true);
    for (int k = 0; k < 300; ++k)
    {
        const std::string end = "</n" + std::to_string(k) + ">";
        ExpectClosed(open + end + "</r>", 2 + k, static_cast<int>(end.size()));
        if (HasFailure())
            return;
    }
}

// Keys whose home slot is taken move up; taking one out moves the others
// of its run back, in the middle of the table and where the run wraps.
TEST(XmlOpenNames, KeysStayFoundWhenOthersOfTheirRunAreRemoved)
{
    // 64 slots at first: a key's home is its low six bits.
    struct Case
    {
        uint64_t keys[3];
    } cases[] = {{{1, 65, 129}}, {{63, 127, 191}}, {{62, 126, 63}}};
    for (const Case& c : cases)
        for (int removed = 0; removed < 3; ++removed)
        {
            KeyCounts counts;
            for (uint64_t key : c.keys)
                counts.Add(key);
            counts.Remove(c.keys[removed]);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(counts.Contains(c.keys[i]), i != removed)
                    << "key " << c.keys[i] << " after removing " << c.keys[removed];
        }
    KeyCounts twice;
    twice.Add(7);
    twice.Add(7);
    twice.Remove(7);
    EXPECT_TRUE(twice.Contains(7));
    twice.Remove(7);
    EXPECT_FALSE(twice.Contains(7));
}

// Names added a few at a time in a batch: every one of them is in.
TEST(XmlOpenNames, EveryNameOfABatchIsAdded)
{
    for (int count : {1, 15, 16, 17, 40})
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "n" + std::to_string(100 + i);  // four bytes each
        for (bool separated : {false, true})
        {
            std::string names = text;
            if (separated)
                for (size_t i = 1; i < names.size(); i += 4)
                    names[i] = '=';
            OpenNameIndex index(names.c_str(), false);
            index.Reserve(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                index.AddSoon(4 * i, 4);
            index.Flush();
            for (int i = 0; i < count; ++i)
                EXPECT_TRUE(index.MayMatch(4 * i, 4)) << names.substr(static_cast<size_t>(4 * i), 4) << " of " << count;
        }
    }
}

// The key table against a plain count, on keys that share their low bits
// (their home slots) far more often than hashed keys do, so that runs, runs
// that wrap around the table's end and removals in them are common.
TEST(XmlOpenNames, KeyCountsAgreeWithAPlainCount)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 20; ++round)
    {
        KeyCounts counts;
        std::map<uint64_t, int> plain;
        for (int step = 0; step < 300; ++step)
        {
            const uint64_t key = (1 + rng() % 100) | (static_cast<uint64_t>(rng() % 4) << 40);
            if (rng() % 5 < 3 || plain.empty())
            {
                counts.Add(key);
                ++plain[key];
            }
            else
            {
                auto it = plain.begin();
                std::advance(it, static_cast<long>(rng() % plain.size()));
                counts.Remove(it->first);
                if (--it->second == 0)
                    plain.erase(it);
            }
            for (const auto& held : plain)
                ASSERT_TRUE(counts.Contains(held.first)) << "round " << round << " step " << step;
            ASSERT_EQ(counts.Contains(key), plain.count(key) != 0) << "round " << round << " step " << step;
        }
    }
}

// The whole index against the plain walk over a list of open names: every
// end tag that some open name answers to must be one the index may match.
TEST(XmlOpenNames, IndexAgreesWithThePlainWalk)
{
    std::mt19937 rng(7);
    // The names and the end tags, all as ranges of one text.
    std::string text;
    struct Range
    {
        int start, length;
    };
    std::vector<Range> names;
    auto add = [&](const std::string& s) {
        names.push_back(Range{static_cast<int>(text.size()), static_cast<int>(s.size())});
        text += s + " ";
    };
    for (int i = 0; i < 150; ++i)
    {
        const std::string base = (i % 3 ? "n" : "N") + std::to_string(i % 60);
        add(base);
        add(base + "=x");
        add(base + "=x[" + std::to_string(i % 4) + "]");
        add(base + "[1]");
        add(base + "=");
    }
    auto answers = [&](const Range& name, const Range& end, bool ignoreCase) {
        if (end.length > name.length)
            return false;
        for (int i = 0; i < end.length; ++i)
        {
            const char a = text[static_cast<size_t>(name.start + i)], b = text[static_cast<size_t>(end.start + i)];
            if (ignoreCase ? std::tolower(a) != std::tolower(b) : a != b)
                return false;
        }
        const char tail = text[static_cast<size_t>(name.start + end.length)];
        return end.length == name.length || tail == '=' || tail == '[' || tail == ']';
    };
    for (bool ignoreCase : {false, true})
        for (int round = 0; round < 10; ++round)
        {
            OpenNameIndex index(text.c_str(), ignoreCase);
            std::vector<Range> open;
            for (int step = 0; step < 200; ++step)
            {
                // Up to some hundreds open.
                const unsigned pick = open.size() < 200 ? rng() % 10 : 5 + rng() % 5;
                if (pick < 3)
                {
                    // A batch, added a few names late.
                    const int count = static_cast<int>(rng() % 40);
                    index.Reserve(static_cast<size_t>(count));
                    for (int i = 0; i < count; ++i)
                    {
                        open.push_back(names[rng() % names.size()]);
                        index.AddSoon(open.back().start, open.back().length);
                    }
                    index.Flush();
                }
                else if (pick < 5)
                {
                    open.push_back(names[rng() % names.size()]);
                    index.Add(open.back().start, open.back().length);
                }
                else if (pick < 9 && !open.empty())
                {
                    const size_t at = rng() % open.size();
                    index.Remove(open[at].start, open[at].length);
                    open.erase(open.begin() + static_cast<long>(at));
                }
                else if (rng() % 4 == 0)
                {
                    index.Clear();
                    open.clear();
                }
                // Each open name as an end tag, and others at random.
                std::vector<Range> ends = open;
                for (int i = 0; i < 20; ++i)
                    ends.push_back(names[rng() % names.size()]);
                for (const Range& end : ends)
                {
                    bool answered = false;
                    for (const Range& name : open)
                        answered = answered || answers(name, end, ignoreCase);
                    if (!answered)
                        continue;
                    ASSERT_TRUE(index.MayMatch(end.start, end.length))
                        << text.substr(static_cast<size_t>(end.start), static_cast<size_t>(end.length)) << " round "
                        << round << " step " << step << " ignoring case " << ignoreCase;
                }
            }
        }
}
}  // namespace
