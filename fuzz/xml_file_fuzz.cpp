// libFuzzer target: the XML document's files, its Base64 in element data and
// attributes, and its nested coder (Base64, decimal numbers, UTF-8 to
// character references). The input is cut at "\n%%\n" marks into a document,
// a value and a text for the coder.
//
// - The document, written to a file and loaded, equals the same bytes parsed
//   in memory; saved after Base64 edits and loaded again, it reads back as it
//   was; a load that fails leaves the document as it was.
// - A value stored as Base64 (new element, element data, attribute) reads
//   back as the value.
// - The coder writes no more than it promises into buffers of exactly that
//   size, and what it encodes decodes to what was encoded.
#include <cmath>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "xml/XmlDocument.h"
#include "XmlRecordChecks.h"

namespace
{
using Coder = CXmlDocument::CBase64Coder;

// The text up to its first NUL: what the NUL-terminated operations take.
std::string UpToNul(const std::string& text) { return text.substr(0, text.find('\0')); }

// Same text, and the same element records as a parse of it gives.
void CheckSame(const CXmlDocument& a, const CXmlDocument& b)
{
    Check(a.GetDocumentText() == b.GetDocumentText());
    CheckSameTree(a, b);
}

void CheckFiles(const std::string& text, const std::string& value)
{
    static const std::string input = kalvor_fuzz::ScratchFile("input.xml");
    static const std::string output = kalvor_fuzz::ScratchFile("output.xml");
    kalvor_fuzz::WriteScratchFile(input, text.data(), text.size());

    CXmlDocument parsed;
    const bool parsedWell = parsed.SetDocumentText(text.data(), static_cast<int>(text.size()));
    CXmlDocument loaded;
    Check(loaded.LoadFromFile(input.c_str()) == parsedWell);
    CheckRecords(loaded);
    CheckSame(loaded, parsed);

    // Base64 edits of the loaded document, each read back where it landed.
    const std::string stored = UpToNul(value);
    loaded.FindElement(nullptr);
    if (loaded.SetBase64Attribute("b64", stored.c_str()))
        Check(loaded.GetBase64Attribute("b64") == stored);
    if (loaded.SetBase64Data(stored.c_str(), 0))
        Check(loaded.GetBase64Data() == stored);
    if (loaded.AddBase64Element("b64", stored.c_str()))
        Check(loaded.GetBase64Data() == stored);
    CheckRecords(loaded);
    loaded.GetBase64Attribute("a");

    Check(loaded.SaveToFile(output.c_str()));
    CXmlDocument reloaded;
    reloaded.LoadFromFile(output.c_str());
    CheckSame(reloaded, loaded);

    // A failed load (a folder is no file) keeps what the document holds.
    Check(!reloaded.LoadFromFile(kalvor_fuzz::ScratchFolderPath().c_str()));
    Check(reloaded.GetDocumentText() == loaded.GetDocumentText());
}

void CheckCoder(const std::string& raw)
{
    const Coder coder;
    const std::string text = UpToNul(raw);
    const size_t n = text.size();

    // Decode: strlen(text) + 1 bytes are enough, and every byte it counts is
    // six bits of an alphabet character.
    {
        std::unique_ptr<char[]> out(new char[n + 1]);
        const int count = coder.Decode(text.c_str(), out.get());
        Check(count >= 0 && static_cast<size_t>(count) * 4 <= n * 3);
        Check(out[static_cast<size_t>(count)] == '\0');
    }

    // Encoded in place into 4 * ceil(n / 3) + 1 bytes, then decoded back.
    {
        const size_t room = (n + 2) / 3 * 4 + 1;
        std::unique_ptr<char[]> buffer(new char[room]);
        std::memcpy(buffer.get(), text.c_str(), n + 1);
        coder.EncodeInPlace(buffer.get());
        Check(std::strlen(buffer.get()) == room - 1);
        std::unique_ptr<char[]> back(new char[room]);
        const int count = coder.Decode(buffer.get(), back.get());
        Check(std::string(back.get(), static_cast<size_t>(count)) == text);
    }

    // Decimal: truncated toward zero, held to 0..INT_MAX, in at most ten digits.
    if (raw.size() >= sizeof(double))
    {
        double value;
        std::memcpy(&value, raw.data(), sizeof value);
        long long expected = 0;
        if (value >= static_cast<double>(INT_MAX))
            expected = INT_MAX;
        else if (value > 0)
            expected = static_cast<long long>(value);
        std::unique_ptr<char[]> digits(new char[11]);
        const int count = coder.NumberToDecimal(value, digits.get());
        Check(count >= 1 && count <= 10 && std::strlen(digits.get()) == static_cast<size_t>(count));
        Check(std::strtoll(digits.get(), nullptr, 10) == expected);
    }

    // References appended to what dst holds: each byte of the source gives at
    // most the prefix, ten digits and the suffix.
    {
        const char prefix[] = "&#", suffix[] = ";", start[] = "x";
        const size_t room = sizeof start + n * (sizeof prefix - 1 + 10 + sizeof suffix - 1);
        std::unique_ptr<char[]> dst(new char[room]);
        std::memcpy(dst.get(), start, sizeof start);
        Check(coder.Utf8ToReferences(dst.get(), text.c_str(), prefix, suffix) == dst.get());
        const std::string result = dst.get();
        Check(result.size() < room && result.compare(0, sizeof start - 1, start) == 0);
        bool ascii = true;
        for (char c : text)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii)
            Check(result == start + text);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kalvor_fuzz::MakeScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const std::vector<std::string> parts =
        kalvor_fuzz::SplitAtMarks(std::string(reinterpret_cast<const char*>(data), size), 3);
    CheckFiles(parts[0], parts[1]);
    CheckCoder(parts[2]);
    return 0;
}
