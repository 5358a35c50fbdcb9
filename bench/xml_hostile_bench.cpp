// Hostile answers against the reference parser in the same run: shapes that
// once cost far more than their size must now cost at most a few (4) times
// the reference parser's parse. Where the reference parser stops at the first
// error, it parses a repaired text of the same length instead (the
// malformed parts replaced by well-formed ones), so that it too reads every
// byte; the ratio's name says so. Also: the path of the deepest element of a
// 400,000-level document, and the Set body of a 100,000-level Get answer
// (goal: under 0.5 s).
//
//   build/bench/xml_hostile_bench [runs]      (default 5 interleaved runs)
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SetRequestBuilder.h"
#include "XmlDocument.h"
#include "xml_parsers.h"
#include "xml_timing.h"

namespace
{
int runs = 5;

std::string Repeat(const std::string& piece, size_t count)
{
    std::string out;
    out.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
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
    xmlbench::Report("xml_path_of_deepest_of_400000_levels", oursSide, "pugixml path()", referenceSide, 4.0);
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
    if (argc > 1)
        runs = std::atoi(argv[1]) < 5 ? 5 : std::atoi(argv[1]);

    // The reference parser takes no '=' in a name: it reads the 'x' twin.
    for (size_t length : {32000u, 64000u})
    {
        const std::string name = "xml_hostile_separator_names_" + std::to_string(length) + "_vs_x_names";
        CompareParse(name.c_str(), SeparatorNames('=', length, true), SeparatorNames('x', length, false), 129,
                     "No start tag for end tag 'z' at offset " + std::to_string(127 * 3 + length + 10), 4.0);
    }
    CompareParse("xml_hostile_depth_swings_4MB", DepthSwings(8000, false), DepthSwings(8000, false),
                 1 + 62 + 67 * 8000, "", 4.0);
    CompareParse("xml_hostile_depth_swings_stray_4MB_vs_repaired", DepthSwings(8000, true),
                 DepthSwings(8000, false), 1 + 62 + 66 * 8000,
                 "No start tag for end tag 'z' at offset " + std::to_string(3 + 62 * 2003 + 66 * 3), 4.0);
    {
        const int count = 3200000;
        const std::string unclosed = DistinctUnclosed(count, false, false);
        CompareParse("xml_hostile_distinct_unclosed_names_3200000", unclosed, unclosed, count + 1,
                     "Root element has sibling", 4.0);
        CompareParse("xml_hostile_distinct_unclosed_names_3200000_stray_vs_repaired",
                     DistinctUnclosed(count, true, false), DistinctUnclosed(count, false, false), count,
                     "Root element has sibling", 4.0);
    }
    {
        // The reference parser stops at the second byte of a flood of '<':
        // it reads the same number of bytes of empty elements instead.
        const size_t size = 64u << 20;
        const std::string flood = "<r>" + std::string(size - 7, '<') + "</r>";
        const std::string elements = "<r>" + Repeat("<a/>", (size - 7) / 4) + std::string((size - 7) % 4, ' ') + "</r>";
        CompareParse("xml_hostile_lt_flood_64MB_vs_empty_elements", flood, elements, 1,
                     "Incorrect tag name character at offset 3", 4.0);
    }
    ComparePath();
    SetBody();
    return 0;
}
