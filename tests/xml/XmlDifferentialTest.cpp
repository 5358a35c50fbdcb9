// The document index against an independent parser on well-formed texts:
// device answers and the project's sample files (never files of the machine,
// which the outcome must not depend on).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
}  // namespace
