// Hostile answers against the reference parser in the same run: shapes that
// once cost far more than their size must now cost at most three times the
// reference parser's parse, and take at most one and a half times the heap
// it takes at its peak (text copy included on both sides; each side parses
// into a fresh document for that). Where the reference parser stops at the
// first error, it parses a repaired text of the same length instead (the
// malformed parts replaced by well-formed ones), so that it too reads every
// byte; the ratio's name says so. Also: the path of the deepest element of a
// 400,000-level document, and the Set body of a 100,000-level Get answer
// (goal: under 0.5 s).
//
//   build/bench/xml_hostile_bench [runs] [--large]      (default 5 interleaved runs;
//   --large: the shapes of distinct open names at 12.8 million names too)
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/SetRequestBuilder.h"
#include "xml/XmlDocument.h"
#include "xml_heap_peak.h"
#include "xml_parsers.h"
#include "xml_timing.h"

namespace
{
int runs = 5;
const double kTimeLimit = 3.0;
const double kMemoryLimit = 1.5;

std::string Repeat(const std::string& piece, size_t count)
{
    std::string out;
    out.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Heap in use at the peak of a parse into a fresh document, text copy
// included, on each side (median of three rounds, taken in turn).
void ComparePeakMemory(const std::string& name, const std::string& text, const std::string& referenceText)
{
    std::vector<double> ours, reference;
    for (int round = 0; round < 3; ++round)
    {
        ours.push_back(static_cast<double>(xmlbench::PeakHeapBytes(
            [&] { CXmlDocument doc(text.c_str(), static_cast<int>(text.size())); })));
        reference.push_back(static_cast<double>(xmlbench::PeakHeapBytes([&] {
            std::vector<char> buffer(referenceText.begin(), referenceText.end());
            pugi::xml_document doc;
            doc.load_buffer_inplace(buffer.data(), buffer.size(), pugi::parse_default, pugi::encoding_utf8);
        })));
    }
    const double a = xmlbench::Median(ours), b = xmlbench::Median(reference);
    std::printf("# %s: peak heap ours %.2f MB, pugixml %.2f MB\n", name.c_str(), a / 1e6, b / 1e6);
    std::printf("RATIO %s_peak_memory %.3f goal<=%.2f\n", name.c_str(), a / b, kMemoryLimit);
    std::fflush(stdout);
}

// Parses `text` on our side and `referenceText` (same length) on the
// reference side; checks that ours gives `elements` elements and `result`.
void CompareParse(const char* name, const std::string& text, const std::string& referenceText, int elements,
                  const std::string& result, double limit)
{
    if (text.size() != referenceText.size())
    {
        std::printf("# %s: texts of different lengths\n", name);
        std::exit(1);
    }
    xmlbench::Parsers parsers(text, referenceText);
    CXmlDocument& ours = parsers.ours;
    xmlbench::Side& oursSide = parsers.oursSide;
    xmlbench::Side& referenceSide = parsers.referenceSide;
    size_t referenceElements = 0;
    oursSide.run();
    referenceSide.run();
    struct Counter : pugi::xml_tree_walker
    {
        size_t count = 0;
        bool for_each(pugi::xml_node& node) override
        {
            count += node.type() == pugi::node_element;
            return true;
        }
    } counter;
    parsers.reference.traverse(counter);
    referenceElements = counter.count;
    if (ours.GetElementCount() - 1 != elements || ours.GetResultText() != result)
    {
        std::printf("# %s: unexpected outcome: %d elements, \"%s\"\n", name, ours.GetElementCount() - 1,
                    ours.GetResultText().c_str());
        std::exit(1);
    }
    std::printf("# %s: %zu bytes; ours: %d elements, \"%s\"; reference: %zu elements, status %d\n", name,
                text.size(), elements, result.c_str(), referenceElements, static_cast<int>(parsers.status));
    xmlbench::Interleave(oursSide, referenceSide, runs, 1);
    xmlbench::Report(name, oursSide, "pugixml parse_default", referenceSide, limit);
    ComparePeakMemory(name, text, referenceText);
}

// 127 open elements, then one whose name is 'b' and `fill` repeated, an
// element inside it, and the end tags; a stray end tag under it makes the
// parser look the open names up.
std::string SeparatorNames(char fill, size_t length, bool stray)
{
    const std::string name = "b" + std::string(length, fill);
    return Repeat("<a>", 127) + "<" + name + "><c></c>" + (stray ? "</z>" : "<z/>") + "</" + name + ">" +
           Repeat("</a>", 127);
}

// 62 open elements with long names, then depth swinging from 63 to 129 and
// back, with a stray end tag at the top of every swing.
std::string DepthSwings(size_t swings, bool stray)
{
    const std::string longName = "n" + std::string(2000, 'x');
    std::string text = "<r>" + Repeat("<" + longName + ">", 62);
    const std::string swing = Repeat("<a>", 66) + (stray ? "</z>" : "<z/>") + Repeat("</a>", 66);
    text += Repeat(swing, swings);
    text += Repeat("</" + longName + ">", 62) + "</r>";
    return text;
}

// Distinct names never closed; with a stray end tag after the first 200.
std::string DistinctUnclosed(int count, bool stray, bool closed)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        text += "<n" + std::to_string(i) + ">";
        if (i == 200)
            text += stray ? "</zz>" : "<zz/>";
    }
    if (closed)
        for (int i = count - 1; i >= 0; --i)
            text += "</n" + std::to_string(i) + ">";
    return text;
}

// Distinct names never closed, then the end tag of the element around them
// all: one late end tag that misses the innermost element.
std::string LateEndTag(int count)
{
    std::string text = "<r>";
    for (int i = 0; i < count; ++i)
        text += "<n" + std::to_string(i) + ">";
    return text + "</r>";
}

// 127 open elements, then distinct names never closed, a stray end tag and
// the 127 end tags: the first of them closes every distinct name.
std::string StrayThenOuterEndTags(int count)
{
    std::string text = Repeat("<a>", 127);
    for (int i = 0; i < count; ++i)
        text += "<e" + std::to_string(10 + i) + ">";
    return text + "</zz>" + Repeat("</a>", 127);
}

// 127 open elements, then names each a prefix of the next, all open, one
// stray end tag (or an empty element in its place), and the end tags.
std::string PrefixNames(int count, bool stray)
{
    std::string text = Repeat("<a>", 127);
    for (int i = 1; i <= count; ++i)
        text += "<" + std::string(static_cast<size_t>(i), 'p') + ">";
    text += stray ? "</z>" : "<z/>";
    for (int i = count; i >= 1; --i)
        text += "</" + std::string(static_cast<size_t>(i), 'p') + ">";
    return text + Repeat("</a>", 127);
}

void ComparePath()
{
    const int depth = 400000;
    const std::string text = Repeat("<a>", depth - 1) + "<b/>" + Repeat("</a>", depth - 1);
    CXmlDocument ours(text.c_str(), static_cast<int>(text.size()));
    std::vector<char> buffer(text.begin(), text.end());
    pugi::xml_document reference;
    reference.load_buffer_inplace(buffer.data(), buffer.size(), pugi::parse_default, pugi::encoding_utf8);
    pugi::xml_node deepest = reference.first_child();
    while (deepest.first_child())
        deepest = deepest.first_child();
    std::string a, b;
    xmlbench::Side oursSide{[&] { a = ours.BuildElementPath(ours.GetElementCount() - 1); }, {}, 0};
    xmlbench::Side referenceSide{[&] { b = deepest.path(); }, {}, 0};
    oursSide.run();
    referenceSide.run();
    if (a != b || a.size() != 2 * static_cast<size_t>(depth))
    {
        std::printf("# path: the two paths differ\n");
        std::exit(1);
    }
    std::printf("# xml_path_of_deepest_of_400000_levels: same path of %zu characters\n", a.size());
    xmlbench::Interleave(oursSide, referenceSide, runs, 1);
    xmlbench::Report("xml_path_of_deepest_of_400000_levels", oursSide, "pugixml path()", referenceSide, kTimeLimit);
}

// Parse of the answer, the copy into a fresh Set body and its text.
void SetBody()
{
    const int depth = 100000;
    std::string answer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (int i = 0; i < depth; ++i)
        answer += "<e type=\"string\">";
    answer += "x";
    for (int i = 0; i < depth; ++i)
        answer += "</e>";
    std::vector<double> seconds;
    size_t bodyLength = 0;
    for (int i = 0; i < runs; ++i)
    {
        const auto begin = std::chrono::steady_clock::now();
        CXmlDocument source(answer.c_str(), static_cast<int>(answer.size()));
        CXmlDocument target(kSetBodyDeclaration, -1);
        CopyElementTree(source, target);
        bodyLength = target.GetDocumentText().size();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    const double median = xmlbench::Median(seconds);
    std::printf("# xml_set_body_100000_levels: %.1f ms (median of %d runs), body of %zu bytes; goal under 500 ms\n",
                median * 1e3, runs, bodyLength);
    std::printf("RATIO xml_set_body_100000_levels_vs_500ms %.3f goal<=1.00\n", median / 0.5);
}
}  // namespace

int main(int argc, char** argv)
{
    xmlbench::KeepFreedMemory();
    pugi::set_memory_management_functions(xmlbench::CountedAlloc, xmlbench::CountedFree);
    // The shapes of distinct open names run at 3.2 million names, and with
    // --large also at 12.8 million (some 4 GB of heap at the peak).
    std::vector<int> nameCounts{3200000};
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--large") == 0)
            nameCounts.push_back(12800000);
        else
            runs = std::atoi(argv[i]) < 5 ? 5 : std::atoi(argv[i]);
    }

    // The reference parser takes no '=' in a name: it reads the 'x' twin.
    for (size_t length : {32000u, 64000u})
    {
        const std::string name = "xml_hostile_separator_names_" + std::to_string(length) + "_vs_x_names";
        CompareParse(name.c_str(), SeparatorNames('=', length, true), SeparatorNames('x', length, false), 129,
                     "No start tag for end tag 'z' at offset " + std::to_string(127 * 3 + length + 10), kTimeLimit);
    }
    CompareParse("xml_hostile_depth_swings_4MB", DepthSwings(8000, false), DepthSwings(8000, false),
                 1 + 62 + 67 * 8000, "", kTimeLimit);
    CompareParse("xml_hostile_depth_swings_stray_4MB_vs_repaired", DepthSwings(8000, true),
                 DepthSwings(8000, false), 1 + 62 + 66 * 8000,
                 "No start tag for end tag 'z' at offset " + std::to_string(3 + 62 * 2003 + 66 * 3), kTimeLimit);
    for (const int count : nameCounts)
    {
        const std::string n = std::to_string(count);
        {
            const std::string unclosed = DistinctUnclosed(count, false, false);
            CompareParse(("xml_hostile_distinct_unclosed_names_" + n).c_str(), unclosed, unclosed, count + 1,
                         "Root element has sibling", kTimeLimit);
            CompareParse(("xml_hostile_distinct_unclosed_names_" + n + "_stray_vs_repaired").c_str(),
                         DistinctUnclosed(count, true, false), unclosed, count, "Root element has sibling",
                         kTimeLimit);
        }
        {
            const std::string text = LateEndTag(count);
            const std::string last = "<n" + std::to_string(count - 1) + ">";
            CompareParse(("xml_hostile_late_end_tag_after_" + n + "_open_names").c_str(), text, text, count + 1,
                         "End tag 'r' at offset " + std::to_string(text.size() - 3) + " does not match start tag '" +
                             last.substr(1, last.size() - 2) + "' at offset " +
                             std::to_string(text.size() - 4 - last.size()),
                         kTimeLimit);
        }
        {
            const std::string text = StrayThenOuterEndTags(count);
            CompareParse(("xml_hostile_stray_and_127_end_tags_after_" + n + "_unclosed_names").c_str(), text, text,
                         127 + count,
                         "No start tag for end tag 'zz' at offset " + std::to_string(text.size() - 5 - 127 * 4),
                         kTimeLimit);
        }
    }
    {
        const int count = 3000;
        const size_t strayAt = 127 * 3 + static_cast<size_t>(count) * (count + 1) / 2 + 2 * static_cast<size_t>(count);
        CompareParse("xml_hostile_prefix_names_under_127_open_stray_vs_repaired", PrefixNames(count, true),
                     PrefixNames(count, false), 127 + count,
                     "No start tag for end tag 'z' at offset " + std::to_string(strayAt), kTimeLimit);
    }
    {
        // The reference parser stops at the second byte of a flood of '<':
        // it reads the same number of bytes of empty elements instead.
        const size_t size = 64u << 20;
        const std::string flood = "<r>" + std::string(size - 7, '<') + "</r>";
        const std::string elements = "<r>" + Repeat("<a/>", (size - 7) / 4) + std::string((size - 7) % 4, ' ') + "</r>";
        CompareParse("xml_hostile_lt_flood_64MB_vs_empty_elements", flood, elements, 1,
                     "Incorrect tag name character at offset 3", kTimeLimit);
    }
    ComparePath();
    SetBody();
    return 0;
}
