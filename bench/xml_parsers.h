// The two parses the XML benchmarks compare, each copying the text once and
// reusing its document from one run to the next.
#pragma once

#include <pugixml.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "xml/XmlDocument.h"
#include "xml_timing.h"

namespace xmlbench
{
struct Parsers
{
    CXmlDocument ours;
    pugi::xml_document reference;
    pugi::xml_parse_status status = pugi::status_ok;
    std::vector<char> buffer;
    Side oursSide;
    Side referenceSide;

    // Ours parses `text`, the reference `referenceText` (of the same length)
    // with its default options, in place in a buffer it copies the text into.
    Parsers(const std::string& text, const std::string& referenceText) : buffer(referenceText.size())
    {
        oursSide.run = [this, &text] { ours.SetDocumentText(text.c_str(), static_cast<int>(text.size())); };
        referenceSide.run = [this, &referenceText] {
            std::memcpy(buffer.data(), referenceText.data(), referenceText.size());
            status = reference
                         .load_buffer_inplace(buffer.data(), buffer.size(), pugi::parse_default, pugi::encoding_utf8)
                         .status;
        };
    }
    Parsers(const Parsers&) = delete;
    Parsers& operator=(const Parsers&) = delete;
};
}  // namespace xmlbench
