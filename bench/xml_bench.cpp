// Parse time of the XML document against an independent parser (default
// options), on a 10 MB document of many small nested elements with
// attributes and on a 10 MB event-like document (a few small elements around
// three 3 MB Base64 texts); and the nested document parsed and then read
// through, every element's name, attributes and data. Each side copies the text once per parse (ours
// into the document, the reference into the buffer its in-place parse
// needs), reuses its document from one parse to the next, and keeps its
// freed memory, so that no side pays for page faults. Both trees are checked
// to give the same elements, attributes and data before anything is timed.
// Last, answers shaped like a device's (see xml_device_answers.h), one of
// 5 MB and one of 1 KB parsed and read many times a run.
//
//   build/bench/xml_bench [runs]      (default 21 interleaved runs)
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "xml/XmlDocument.h"
#include "xml_answer_reading.h"
#include "xml_device_answers.h"
#include "xml_parsers.h"
#include "xml_timing.h"

namespace
{
using xmlbench::AnswerReading;
using xmlbench::ReadAnswer;

std::string Base64Text(size_t length, unsigned seed)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 rng(seed);
    std::string text(length, 'A');
    for (char& c : text)
        c = alphabet[rng() % 64];
    return text;
}

std::string EventDocument()
{
    const size_t pictureLength = 3300000;
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config version=\"1.7\" "
                    "xmlns=\"http://www.zqrdevice.com/ver10\">\n  <smartType>PEA</smartType>\n"
                    "  <subscribeRelation>ALARM</subscribeRelation>\n  <currentTime>1765700000</currentTime>\n";
    const char* kinds[] = {"snap", "src", "target"};
    for (int i = 0; i < 3; ++i)
    {
        t += "  <";
        t += kinds[i];
        t += "Info>\n    <width>1920</width>\n    <height>1080</height>\n    <base64Length>" +
             std::to_string(pictureLength) + "</base64Length>\n    <base64Data>";
        t += Base64Text(pictureLength, static_cast<unsigned>(i + 1));
        t += "</base64Data>\n  </";
        t += kinds[i];
        t += "Info>\n";
    }
    t += "  <listInfo count=\"1\"><item><targetId>7</targetId></item></listInfo>\n";
    t += "</config>\n";
    return t;
}

std::string NestedDocument()
{
    std::string t = "<?xml version=\"1.0\"?>\n<list>\n";
    for (int i = 0; t.size() < 10u * 1000 * 1000; ++i)
    {
        const std::string n = std::to_string(i);
        t += "  <item id=\"" + n + "\" type=\"channel\">\n    <name>ch" + n +
             "</name>\n    <video>\n      <width>1920</width>\n      <height>1080</height>\n"
             "      <codec>h264</codec>\n    </video>\n    <enabled/>\n  </item>\n";
    }
    t += "</list>\n";
    return t;
}

// One line per element in document order: depth, name, attributes, data
// (data only for elements without child elements, as both sides read it).
void DumpOurs(CXmlDocument& doc, std::string& out, int depth)
{
    while (doc.FindElement(nullptr))
    {
        out += std::to_string(depth) + ' ' + doc.GetNodeName();
        for (int n = 0;; ++n)
        {
            const std::string name = doc.GetAttributeName(n);
            if (name.empty())
                break;
            out += ' ' + name + '=' + doc.GetAttribute(name.c_str());
        }
        out += " [" + doc.GetElementData() + "]\n";
        doc.EnterElement();
        DumpOurs(doc, out, depth + 1);
        doc.LeaveElement();
    }
}

void DumpReference(const pugi::xml_node& node, std::string& out, int depth)
{
    for (pugi::xml_node e = node.first_child(); e; e = e.next_sibling())
    {
        if (e.type() != pugi::node_element)
            continue;
        out += std::to_string(depth) + ' ' + e.name();
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
            out += std::string(" ") + a.name() + '=' + a.value();
        std::string data;
        bool children = false;
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
        {
            if (c.type() == pugi::node_element)
                children = true;
            else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
                data += c.value();
        }
        out += " [" + (children ? std::string() : data) + "]\n";
        DumpReference(e, out, depth + 1);
    }
}

void Compare(const char* name, const std::string& text, int runs)
{
    xmlbench::Parsers parsers(text, text);
    CXmlDocument& ours = parsers.ours;
    xmlbench::Side& oursSide = parsers.oursSide;
    xmlbench::Side& referenceSide = parsers.referenceSide;

    // Same output first.
    oursSide.run();
    referenceSide.run();
    std::string a, b;
    DumpOurs(ours, a, 0);
    DumpReference(parsers.reference, b, 0);
    if (!ours.CheckWellFormed() || parsers.status != pugi::status_ok || a != b)
    {
        std::printf("# %s: the two parsers disagree (%zu / %zu bytes of dump)\n", name, a.size(), b.size());
        std::exit(1);
    }
    std::printf("# %s: %zu bytes, %d elements, same elements, attributes and data on both sides\n", name,
                text.size(), ours.GetElementCount() - 1);

    xmlbench::Interleave(oursSide, referenceSide, runs);
    xmlbench::Report(name, oursSide, "pugixml parse_default", referenceSide,
                     std::strstr(name, "event") ? 0.2 : 1.0);
}
// Reading as the Set builder and the event handler read: every element's
// name, each attribute's name and value, and its data, through the class's
// own functions; the reference reads the same items from its tree. Both
// append them to one text, which must come out the same.
void ReadOurs(CXmlDocument& doc, std::string& out)
{
    while (doc.FindElement(nullptr))
    {
        out += doc.GetNodeName();
        out += '\n';
        for (int n = 0;; ++n)
        {
            const std::string name = doc.GetAttributeName(n);
            if (name.empty())
                break;
            out += name;
            out += '=';
            out += doc.GetAttribute(name.c_str());
            out += '\n';
        }
        out += doc.GetElementData();
        out += '\n';
        doc.EnterElement();
        ReadOurs(doc, out);
        doc.LeaveElement();
    }
}

void ReadReference(const pugi::xml_node& node, std::string& out)
{
    for (pugi::xml_node e = node.first_child(); e; e = e.next_sibling())
    {
        if (e.type() != pugi::node_element)
            continue;
        out += e.name();
        out += '\n';
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
        {
            out += a.name();
            out += '=';
            out += a.value();
            out += '\n';
        }
        // The data: its text and CDATA children, or nothing when it has
        // element children.
        const size_t mark = out.size();
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
        {
            if (c.type() == pugi::node_element)
            {
                out.resize(mark);
                break;
            }
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
                out += c.value();
        }
        out += '\n';
        ReadReference(e, out);
    }
}

void CompareParseAndRead(const char* name, const std::string& text, int runs)
{
    xmlbench::Parsers parsers(text, text);
    std::string oursOut, referenceOut;
    xmlbench::Side oursSide{[&] {
                                parsers.oursSide.run();
                                oursOut.clear();
                                ReadOurs(parsers.ours, oursOut);
                            },
                            {},
                            0};
    xmlbench::Side referenceSide{[&] {
                                     parsers.referenceSide.run();
                                     referenceOut.clear();
                                     ReadReference(parsers.reference, referenceOut);
                                 },
                                 {},
                                 0};
    oursSide.run();
    referenceSide.run();
    if (oursOut != referenceOut || oursOut.empty())
    {
        std::printf("# %s: the two readings differ (%zu / %zu bytes)\n", name, oursOut.size(), referenceOut.size());
        std::exit(1);
    }
    std::printf("# %s: %zu bytes read the same on both sides\n", name, oursOut.size());
    xmlbench::Interleave(oursSide, referenceSide, runs);
    xmlbench::Report(name, oursSide, "pugixml parse_default and reading", referenceSide, 1.0);
}

// Device answers parsed and read `repeat` times a run, as the program reads
// them: every side parses a copy (ours into its document, the others in
// place in a buffer they copy the text into), reuses its document, and
// reads every element's name, attributes and data. RapidXML, where it is
// installed, is timed in the same runs and its ratio printed for information.
void CompareDeviceAnswer(const char* name, const std::string& text, int repeat, int runs)
{
    CXmlDocument ours;
    pugi::xml_document reference;
    std::vector<char> buffer(text.size() + 1);
    AnswerReading oursReading, referenceReading;
    xmlbench::Side oursSide{[&] {
                                for (int i = 0; i < repeat; ++i)
                                {
                                    ours.SetDocumentText(text.c_str(), static_cast<int>(text.size()));
                                    oursReading.Clear();
                                    ReadAnswer(ours, oursReading);
                                }
                            },
                            {},
                            0};
    xmlbench::Side referenceSide{[&] {
                                     for (int i = 0; i < repeat; ++i)
                                     {
                                         std::memcpy(buffer.data(), text.data(), text.size());
                                         reference.load_buffer_inplace(buffer.data(), text.size(), pugi::parse_default,
                                                                       pugi::encoding_utf8);
                                         referenceReading.Clear();
                                         ReadAnswer(reference, referenceReading);
                                     }
                                 },
                                 {},
                                 0};
    std::vector<xmlbench::Side*> sides{&oursSide, &referenceSide};
#ifdef KALVOR_BENCH_RAPIDXML
    rapidxml::xml_document<> fast;
    std::vector<char> fastBuffer(text.size() + 1);
    AnswerReading fastReading;
    xmlbench::Side fastSide{[&] {
                                for (int i = 0; i < repeat; ++i)
                                {
                                    std::memcpy(fastBuffer.data(), text.data(), text.size());
                                    fastBuffer[text.size()] = '\0';
                                    fast.clear();
                                    fast.parse<0>(fastBuffer.data());
                                    fastReading.Clear();
                                    ReadAnswer(&fast, fastReading);
                                }
                            },
                            {},
                            0};
    sides.push_back(&fastSide);
#endif
    for (xmlbench::Side* side : sides)
        side->run();
    if (!ours.CheckWellFormed() || !(oursReading == referenceReading) || oursReading.elements == 0)
    {
        std::printf("# %s: the readings differ (%lld / %lld elements, %zu / %zu bytes)\n", name,
                    oursReading.elements, referenceReading.elements, oursReading.text.size(),
                    referenceReading.text.size());
        std::exit(1);
    }
#ifdef KALVOR_BENCH_RAPIDXML
    if (!(fastReading == oursReading))
    {
        std::printf("# %s: RapidXML reads differently (%lld elements, %zu bytes)\n", name, fastReading.elements,
                    fastReading.text.size());
        std::exit(1);
    }
#endif
    std::printf("# %s: %zu bytes read %d times a run; %lld elements, %lld attributes, %zu bytes read, checksum "
                "%016llx on every side\n",
                name, text.size(), repeat, oursReading.elements, oursReading.attributes, oursReading.text.size(),
                static_cast<unsigned long long>(oursReading.Checksum()));
    xmlbench::Interleave(sides, runs);
#ifdef KALVOR_BENCH_RAPIDXML
    std::printf("# %s against RapidXML (for information): %.3f\n", name, xmlbench::PairedRatio(oursSide, fastSide));
#else
    std::printf("# %s: RapidXML is not installed (librapidxml-dev)\n", name);
#endif
    xmlbench::Report(name, oursSide, "pugixml parse_default and reading", referenceSide, 1.0);
}
}  // namespace

int main(int argc, char** argv)
{
    xmlbench::KeepFreedMemory();
    const int runs = argc > 1 ? std::atoi(argv[1]) : 21;
    Compare("xml_parse_nested_10MB", NestedDocument(), runs < 5 ? 5 : runs);
    Compare("xml_parse_event_10MB", EventDocument(), runs < 5 ? 5 : runs);
    CompareParseAndRead("xml_parse_and_read_nested_10MB", NestedDocument(), runs < 5 ? 5 : runs);
    CompareDeviceAnswer("xml_parse_and_read_device_answer_5MB", xmlbench::LargeDeviceAnswer(5200000), 1,
                        runs < 5 ? 5 : runs);
    CompareDeviceAnswer("xml_parse_and_read_device_answer_1KB", xmlbench::SmallDeviceAnswer(), 2000,
                        runs < 5 ? 5 : runs);
    return 0;
}
