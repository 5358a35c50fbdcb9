// Compares the document index with an independent parser on well-formed files:
// element names, offsets, attributes in order and the data of leaf elements
// must agree. White space and line ends are kept raw on both sides.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "XmlDocument.h"
#include "XmlIndexCheck.h"

namespace
{
namespace fs = std::filesystem;

const unsigned kPugiOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_comments | pugi::parse_pi |
                              pugi::parse_declaration | pugi::parse_doctype | pugi::parse_ws_pcdata;

// Texts like those the devices answer with.
const char* const kDeviceAnswers[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config version=\"1.0\" xmlns=\"http://www.ipc.com/ver10\">\r\n"
    "<types>\r\n<mode>\r\n<enum>auto</enum>\r\n<enum>manual</enum>\r\n</mode>\r\n</types>\r\n"
    "<deviceName type=\"string\"><![CDATA[Camera 01 <front>]]></deviceName>\r\n"
    "<deviceNo type=\"uint32\">1</deviceNo>\r\n<videoFormat type=\"mode\">auto</videoFormat>\r\n</config>\r\n",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config version=\"1.7\" xmlns=\"http://www.ipc.com/ver10\">\n"
    "  <smartType>PEA</smartType>\n  <subscribeRelation>ALARM</subscribeRelation>\n"
    "  <sourceDataInfo>\n    <dataType>0</dataType>\n    <width>1920</width>\n    <height>1080</height>\n"
    "    <sourceBase64Length>8</sourceBase64Length>\n    <sourceBase64Data>AAECAwQF</sourceBase64Data>\n"
    "  </sourceDataInfo>\n  <listInfo count=\"2\">\n    <item><targetId>1</targetId><rect x1='0' y1='0' x2='10' "
    "y2='20'/></item>\n    <item><targetId>2</targetId><note>a &amp; b &#x20AC; &#128512; &lt;x&gt;</note></item>\n"
    "  </listInfo>\n</config>\n",
    "<?xml version=\"1.0\"?><response><status code=\"200\">OK</status><!-- done --><empty/><spaced>  </spaced>"
    "<mixed>a<![CDATA[<b>]]>c</mixed><attr a=\"x&quot;y\" b='&apos;' c=\"tab\there\"/></response>",
};

struct Flat
{
    std::vector<pugi::xml_node> elements;
};

void Collect(pugi::xml_node node, std::vector<pugi::xml_node>& out)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
        {
            out.push_back(child);
            Collect(child, out);
        }
}

// Leaf data as the document reads it: with markup among the text, runs of
// white space only between the pieces do not count.
std::string PugiLeafData(pugi::xml_node element)
{
    bool markup = false;
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
        markup = markup || c.type() != pugi::node_pcdata;
    std::string data;
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
    {
        const std::string value = c.value();
        if (c.type() == pugi::node_cdata)
            data += value;
        else if (c.type() == pugi::node_pcdata)
        {
            const bool blank = value.find_first_not_of(" \t\r\n") == std::string::npos;
            if (!(markup && blank))
                data += value;
        }
    }
    return data;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Walks the document with the cursor, in document order, comparing each
// element with the next one of the reference's elements.
void WalkAndCompare(CXmlDocument& doc, const std::vector<pugi::xml_node>& theirs, size_t& index,
                    const std::string& label)
{
    while (doc.FindElement(nullptr))
    {
        const int pos = doc.GetMainPos();
        ASSERT_LT(index, theirs.size()) << label;
        const pugi::xml_node node = theirs[index];
        const ElemRecord& r = doc.GetRecord(pos);
        EXPECT_EQ(doc.GetNodeName(), node.name()) << label << " element " << index;
        EXPECT_EQ(r.start + 1, node.offset_debug()) << label << " element " << index;
        Attributes expected;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            expected.emplace_back(a.name(), a.value());
        Attributes got;
        for (int n = 0;; ++n)
        {
            const std::string name = doc.GetAttributeName(n);
            if (name.empty())
                break;
            got.emplace_back(name, doc.GetAttribute(name.c_str()));
        }
        EXPECT_EQ(got, expected) << label << " element " << index << " " << node.name();
        if (!node.find_child([](pugi::xml_node c) { return c.type() == pugi::node_element; }))
        {
            EXPECT_EQ(doc.GetElementData(), PugiLeafData(node)) << label << " element " << index << " " << node.name();
        }
        ++index;
        ASSERT_TRUE(doc.EnterElement());
        WalkAndCompare(doc, theirs, index, label);
        ASSERT_TRUE(doc.LeaveElement());
        ASSERT_EQ(doc.GetMainPos(), pos);
    }
}

// Returns the number of elements compared.
size_t Compare(const std::string& text, const std::string& label)
{
    CXmlDocument doc(text.c_str(), static_cast<int>(text.size()));
    EXPECT_TRUE(doc.CheckWellFormed()) << label << ": " << doc.GetResultText();
    pugi::xml_document reference;
    const pugi::xml_parse_result result =
        reference.load_buffer(text.data(), text.size(), kPugiOptions, pugi::encoding_utf8);
    EXPECT_TRUE(result) << label << ": " << result.description();
    if (!result)
        return 0;
    std::vector<pugi::xml_node> theirs;
    Collect(reference, theirs);
    EXPECT_EQ(TreeOrder(doc).size(), theirs.size()) << label;
    size_t index = 0;
    WalkAndCompare(doc, theirs, index, label);
    EXPECT_EQ(index, theirs.size()) << label;
    return index;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool WellFormedByXmllint(const fs::path& path)
{
    const std::string command = "xmllint --noout --nonet '" + path.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string ShellQuoteFree(const fs::path& path)
{
    const std::string s = path.string();
    return s.find_first_of("'\\\"$`") == std::string::npos ? s : std::string();
}

TEST(XmlDifferential, DeviceAnswers)
{
    int n = 0;
    for (const char* text : kDeviceAnswers)
        EXPECT_GT(Compare(text, "answer " + std::to_string(n++)), 3u);
}

// The XML files under `root`, below 1 MiB, sorted.
std::vector<fs::path> XmlFilesUnder(const fs::path& root)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
    {
        if (error)
            break;
        const fs::path& path = it->path();
        if (path.extension() != ".xml" || !it->is_regular_file(error) || ShellQuoteFree(path).empty())
            continue;
        const auto size = it->file_size(error);
        if (!error && size > 0 && size < (1u << 20))
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Compares every file that xmllint accepts; returns the number of files.
size_t CompareFiles(const std::vector<fs::path>& files)
{
    size_t compared = 0, elements = 0;
    for (const fs::path& path : files)
    {
        const std::string text = ReadFile(path);
        // UTF-8 only, without a byte-order mark: offsets are compared in bytes.
        if (text.size() < 2 || static_cast<unsigned char>(text[0]) >= 0xEF || text[0] == '\0' || text[1] == '\0')
            continue;
        if (!WellFormedByXmllint(path))
            continue;
        elements += Compare(text, path.string());
        ++compared;
        if (::testing::Test::HasFailure())
            break;
    }
    std::printf("compared %zu files, %zu elements\n", compared, elements);
    return compared;
}

TEST(XmlDifferential, ProjectSampleFiles)
{
    if (std::system("xmllint --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    const fs::path source = KALVOR_SOURCE_DIR;
    std::vector<fs::path> files = XmlFilesUnder(source / "tools" / "devsim" / "samples");
    const std::vector<fs::path> seeds = XmlFilesUnder(source / "fuzz" / "corpus");
    files.insert(files.end(), seeds.begin(), seeds.end());
    EXPECT_GT(CompareFiles(files), 2u);
}

TEST(XmlDifferential, SystemXmlFiles)
{
    if (std::system("xmllint --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    std::vector<fs::path> files = XmlFilesUnder("/usr/share");
    if (files.size() > 400)
    {
        // An even spread over the whole list, the same on every run.
        std::vector<fs::path> spread;
        for (size_t i = 0; i < 400; ++i)
            spread.push_back(files[i * files.size() / 400]);
        files.swap(spread);
    }
    if (CompareFiles(files) == 0)
        GTEST_SKIP() << "no well-formed XML files under /usr/share";
}
}  // namespace
