// Compares the document index with an independent parser on a well-formed
// text: element names, offsets, attributes in order and the data of leaf
// elements must agree. White space and line ends are kept raw on both sides.
#pragma once

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>
#include <utility>
#include <vector>

#include "xml/XmlDocument.h"
#include "XmlIndexCheck.h"

namespace xml_differential
{

inline const unsigned kPugiOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_comments | pugi::parse_pi |
                              pugi::parse_declaration | pugi::parse_doctype | pugi::parse_ws_pcdata;

inline void Collect(pugi::xml_node node, std::vector<pugi::xml_node>& out)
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
inline std::string PugiLeafData(pugi::xml_node element)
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
inline void WalkAndCompare(CXmlDocument& doc, const std::vector<pugi::xml_node>& theirs, size_t& index,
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
inline size_t Compare(const std::string& text, const std::string& label)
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

}  // namespace xml_differential
