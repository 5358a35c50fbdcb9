// The document index against an independent parser on well-formed texts:
// device answers, the project's sample files and generated documents (never
// files of the machine, which the outcome must not depend on).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "XmlDifferential.h"

namespace
{
namespace fs = std::filesystem;
using xml_differential::Compare;

// Texts like those the devices answer with.
const char* const kDeviceAnswers[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config version=\"1.0\" xmlns=\"http://www.zqrdevice.com/ver10\">\r\n"
    "<types>\r\n<mode>\r\n<enum>auto</enum>\r\n<enum>manual</enum>\r\n</mode>\r\n</types>\r\n"
    "<deviceName type=\"string\"><![CDATA[Camera 01 <front>]]></deviceName>\r\n"
    "<deviceNo type=\"uint32\">1</deviceNo>\r\n<videoFormat type=\"mode\">auto</videoFormat>\r\n</config>\r\n",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config version=\"1.7\" xmlns=\"http://www.zqrdevice.com/ver10\">\n"
    "  <smartType>PEA</smartType>\n  <subscribeRelation>ALARM</subscribeRelation>\n"
    "  <sourceDataInfo>\n    <dataType>0</dataType>\n    <width>1920</width>\n    <height>1080</height>\n"
    "    <sourceBase64Length>8</sourceBase64Length>\n    <sourceBase64Data>AAECAwQF</sourceBase64Data>\n"
    "  </sourceDataInfo>\n  <listInfo count=\"2\">\n    <item><targetId>1</targetId><rect x1='0' y1='0' x2='10' "
    "y2='20'/></item>\n    <item><targetId>2</targetId><note>a &amp; b &#x20AC; &#128512; &lt;x&gt;</note></item>\n"
    "  </listInfo>\n</config>\n",
    "<?xml version=\"1.0\"?><response><status code=\"200\">OK</status><!-- done --><empty/><spaced>  </spaced>"
    "<mixed>a<![CDATA[<b>]]>c</mixed><attr a=\"x&quot;y\" b='&apos;' c=\"tab\there\"/></response>",
};

// Reads the whole file in binary mode, so CR LF pairs and any NUL bytes reach Compare unchanged
// and offsets stay byte offsets.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Only exit status 0 counts as well-formed, with all output discarded and no network use.
// Single-quoting the path is enough only because XmlFilesUnder drops paths that ShellQuoteFree
// rejects.
bool WellFormedByXmllint(const fs::path& path)
{
    const std::string command = "xmllint --noout --nonet '" + path.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Returns the path when it holds no quote, backslash, dollar sign or backtick, and an empty string
// otherwise, so callers reject a path by testing for emptiness.
std::string ShellQuoteFree(const fs::path& path)
{
    const std::string s = path.string();
    return s.find_first_of("'\\\"$`") == std::string::npos ? s : std::string();
}

TEST(XmlDifferential, DeviceAnswers)
{
    int n = 0;
    // Compare returns 0 when the reference parser rejects a text, so requiring more than three
    // elements also fails an answer that does not parse.
    for (const char* text : kDeviceAnswers)
        EXPECT_GT(Compare(text, "answer " + std::to_string(n++)), 3u);
}

// The XML files under `root`, below 1 MiB, sorted.
std::vector<fs::path> XmlFilesUnder(const fs::path& root)
{
    std::vector<fs::path> files;
    std::error_code error;
    // An error opening the root or advancing ends the walk. An error on one entry only skips that
    // entry, because the next increment resets the code.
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
    // Sorting gives the same order on every run, whatever order the directory walk yields, so the
    // first failing file is always the same one.
    std::sort(files.begin(), files.end());
    return files;
}

// Compares every file that xmllint accepts; returns the number of files.
size_t CompareFiles(const std::vector<fs::path>& files)
{
    size_t compared = 0, elements = 0;
    for (const fs::path& path : files)
    {
        // A text under two bytes, one whose first byte is 0xEF or above, or one with NUL among its
        // first two bytes is skipped before xmllint runs. This turns away byte-order marks and
        // UTF-16 or UTF-32 texts.
        const std::string text = ReadFile(path);
        // UTF-8 only, without a byte-order mark: offsets are compared in bytes.
        if (text.size() < 2 || static_cast<unsigned char>(text[0]) >= 0xEF || text[0] == '\0' || text[1] == '\0')
            continue;
        if (!WellFormedByXmllint(path))
            continue;
        elements += Compare(text, path.string());
        ++compared;
        // Stopping at the first failure keeps one broken file from burying the report. HasFailure
        // also counts failures from earlier in the same test.
        if (::testing::Test::HasFailure())
            break;
    }
    std::printf("compared %zu files, %zu elements\n", compared, elements);
    return compared;
}

TEST(XmlDifferential, ProjectSampleFiles)
{
    // Without xmllint every file would be filtered out, so the test fails at once here instead of
    // reporting too few files.
    ASSERT_EQ(std::system("xmllint --version >/dev/null 2>&1"), 0) << "xmllint (tools/install-deps.sh installs it)";
    const fs::path source = KALVOR_SOURCE_DIR;
    std::vector<fs::path> files = XmlFilesUnder(source / "tools" / "devsim" / "samples");
    const std::vector<fs::path> seeds = XmlFilesUnder(source / "fuzz" / "corpus");
    files.insert(files.end(), seeds.begin(), seeds.end());
    EXPECT_GT(CompareFiles(files), 2u);
}

// Well-formed documents of the shapes that matter, made from a fixed seed so
// that every run compares the same texts: deep and wide trees, attributes in
// both quotes with references, CDATA, comments and processing instructions
// among the elements, mixed content, CR LF and blank runs, prefixed and
// non-ASCII names, long texts.
class DocumentMaker
{
public:
    // The mt19937 sequence for a given seed is fixed by the standard, so the same calls to Make
    // return the same texts on every platform.
    explicit DocumentMaker(unsigned seed) : random_(seed) {}

    std::string Make(int maxDepth, int maxChildren)
    {
        std::string text;
        if (Chance(2))
            text += Pick({"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n",
                          "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"});
        if (Chance(4))
            text += "<!-- before the root -->" + Blank();
        if (Chance(6))
            text += "<!DOCTYPE config>" + Blank();
        Element(text, 0, maxDepth, maxChildren);
        if (Chance(3))
            text += Blank() + "<!-- after -->" + Blank() + "<?done now?>";
        return text + Blank();
    }

private:
    // Each call takes one draw. Reordering calls therefore changes every later text. n must be
    // positive.
    bool Chance(int oneIn) { return random_() % static_cast<unsigned>(oneIn) == 0; }
    int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    std::string Pick(std::initializer_list<const char*> choices)
    {
        return *(choices.begin() + Below(static_cast<int>(choices.size())));
    }

    std::string Blank() { return Pick({"", "", "\n", "\r\n", "  ", "\r\n\t", " \n "}); }

    std::string Name()
    {
        return Pick({"config", "item", "a", "x:y", "ns1:deviceName", "_u", "list-info", "v1.2", "\xc3\xa9t\xc3\xa9",
                     "\xe5\x90\x8d\xe7\xa7\xb0", "sourceBase64Data", "b"});
    }

    std::string Text()
    {
        std::string text;
        for (int n = Below(4) + 1; n > 0; --n)
            text += Pick({"value", " ", "1920", "a &amp; b", "&lt;tag&gt;", "&#x20AC;", "&#128512;", "&quot;q&apos;",
                          "\r\n", "\xe4\xb8\xad\xe6\x96\x87", "]", "]]", "x > y", "tab\there"});
        return text;
    }

    std::string Attributes()
    {
        static const char* const names[] = {"id", "type", "x:lang", "count", "name", "v"};
        std::string text;
        const int count = Chance(3) ? Below(6) + 1 : 0;
        for (int i = 0; i < count; ++i)
        {
            // Distinct names: a repeated name is not well-formed.
            std::string value = Pick({"", "1", "a b", "&lt;&amp;&gt;", "&#65;&#x42;", "\xc3\xbc", "x\"y", "it's"});
            // A value with an apostrophe always takes double quotes, and one with a double quote
            // takes single quotes; others flip a coin. So it's becomes "it's" and x"y becomes
            // 'x"y'.
            const bool single = value.find('\'') == std::string::npos &&
                                (value.find('"') != std::string::npos || Chance(2));
            text += Pick({" ", "\r\n  ", "\t"}) + std::string(names[i]) + Pick({"=", " = "});
            text += single ? "'" + value + "'" : "\"" + value + "\"";
        }
        return text + Pick({"", "", " "});
    }

    void Element(std::string& text, int depth, int maxDepth, int maxChildren)
    {
        const std::string name = Name();
        text += "<" + name + Attributes();
        // Chains (one child each) go all the way down.
        const int shape = depth >= maxDepth ? Below(4) : maxChildren == 1 ? 4 + Below(3) : Below(7);
        if (shape == 0)
        {
            text += "/>";
            return;
        }
        text += ">";
        switch (shape)
        {
        case 1:
            break;   // empty
        case 2:
            text += Text();
            break;
        case 3:
            // None of the picked section contents holds ]]>, so each section ends only at its own
            // closing marker.
            text += (Chance(2) ? Text() : "") + "<![CDATA[" + Pick({"", "<b>&amp;</b>", "]]", "a]b", "x\r\ny"}) +
                    "]]>" + (Chance(2) ? Text() : "");
            break;
        default:
            // Each element gets from one to maxChildren children. Shape 6 may put text before a
            // child.
            for (int n = Below(maxChildren) + 1; n > 0; --n)
            {
                text += Blank();
                if (Chance(8))
                    text += Pick({"<!-- a comment - with dashes -->", "<?pi data?>", "<!---->"}) + Blank();
                if (shape == 6 && Chance(3))
                    text += Text();   // mixed content
                Element(text, depth + 1, maxDepth, maxChildren);
            }
            text += Blank();
            break;
        }
        text += "</" + name + Pick({">", ">", " >", "\r\n>"});
    }

    std::mt19937 random_;
};

TEST(XmlDifferential, GeneratedDocuments)
{
    DocumentMaker maker(20261214);
    size_t elements = 0, bytes = 0;
    // Of each ten documents, the tenth is a chain with maxDepth from 109 to 199 and the ninth is
    // four levels deep with up to 16 children. The rest are seven deep with up to four children.
    for (int n = 0; n < 400; ++n)
    {
        // Mostly small trees, some deep chains and some wide large ones.
        const std::string text =
            n % 10 == 9 ? maker.Make(100 + n % 100, 1) : n % 10 == 8 ? maker.Make(4, 16) : maker.Make(7, 4);
        bytes += text.size();
        elements += Compare(text, "document " + std::to_string(n));
        // The failing text, cut to 4000 characters, goes into the report so it can be reproduced,
        // and the loop stops.
        if (::testing::Test::HasFailure())
        {
            ADD_FAILURE() << "document " << n << ":\n" << text.substr(0, 4000);
            break;
        }
    }
    std::printf("compared %zu elements in %zu bytes\n", elements, bytes);
    EXPECT_GT(elements, 10000u);
}

}  // namespace
