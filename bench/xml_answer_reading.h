// Reading a whole answer as the program reads device answers: every
// element's name, each attribute's name and value, and its data (its text
// and CDATA, or nothing when it has element children). Every side appends
// the items to one text and counts elements and attributes, so that the
// sides can be checked to read the same.
#pragma once

#include <pugixml.hpp>
#ifdef KALVOR_BENCH_RAPIDXML
#include <rapidxml/rapidxml.hpp>
#endif

#include <cstdint>
#include <string>

#include "xml/XmlDocument.h"

namespace xmlbench
{
// Equality compares the text and both counts, so two sides agree only if they read the same items
// in the same order.
struct AnswerReading
{
    std::string text;
    long long elements = 0;
    long long attributes = 0;

    void Clear()
    {
        text.clear();
        elements = 0;
        attributes = 0;
    }
    bool operator==(const AnswerReading& other) const
    {
        return text == other.text && elements == other.elements && attributes == other.attributes;
    }
    // FNV-1a over the text, for the printed summary.
    uint64_t Checksum() const
    {
        uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : text)
            hash = (hash ^ c) * 1099511628211ull;
        return hash;
    }
};

// Cursor walk: each FindElement(nullptr) that succeeds moves to the next element at the current
// level, and the recursion between EnterElement and LeaveElement reads its children first, so the
// result is depth-first, like the pugi and rapidxml walks.
inline void ReadAnswer(CXmlDocument& doc, AnswerReading& out)
{
    while (doc.FindElement(nullptr))
    {
        ++out.elements;
        out.text += doc.GetNodeName();
        out.text += '\n';
        for (int n = 0;; ++n)
        {
            const std::string name = doc.GetAttributeName(n);
            // An empty name ends the attribute list, so the count depends on GetAttributeName
            // returning empty past the last index.
            if (name.empty())
                break;
            ++out.attributes;
            out.text += name;
            out.text += '=';
            out.text += doc.GetAttribute(name.c_str());
            out.text += '\n';
        }
        out.text += doc.GetElementData();
        out.text += '\n';
        doc.EnterElement();
        ReadAnswer(doc, out);
        doc.LeaveElement();
    }
}

// Reads the children of node, not node itself; given the document node, this starts with the root
// element.
inline void ReadAnswer(const pugi::xml_node& node, AnswerReading& out)
{
    for (pugi::xml_node e = node.first_child(); e; e = e.next_sibling())
    {
        // Comments, processing instructions and loose text at this level are not counted as
        // elements.
        if (e.type() != pugi::node_element)
            continue;
        ++out.elements;
        out.text += e.name();
        out.text += '\n';
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
        {
            ++out.attributes;
            out.text += a.name();
            out.text += '=';
            out.text += a.value();
            out.text += '\n';
        }
        const size_t mark = out.text.size();
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
        {
            if (c.type() == pugi::node_element)
            {
                // Mixed content is dropped entirely. For <a>x<b/>y</a>, the "x" appended so far is
                // cut back to mark when b is met, and a gets an empty data line.
                out.text.resize(mark);
                break;
            }
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
                out.text += c.value();
        }
        // Always added, so an element with no data still gives one empty line, matching the
        // CXmlDocument walk.
        out.text += '\n';
        ReadAnswer(e, out);
    }
}

#ifdef KALVOR_BENCH_RAPIDXML
inline void ReadAnswer(const rapidxml::xml_node<>* node, AnswerReading& out)
{
    for (const rapidxml::xml_node<>* e = node->first_node(); e; e = e->next_sibling())
    {
        if (e->type() != rapidxml::node_element)
            continue;
        ++out.elements;
        // Names and values are appended by their sizes, so the text does not depend on rapidxml
        // terminating its strings.
        out.text.append(e->name(), e->name_size());
        out.text += '\n';
        for (const rapidxml::xml_attribute<>* a = e->first_attribute(); a; a = a->next_attribute())
        {
            ++out.attributes;
            out.text.append(a->name(), a->name_size());
            out.text += '=';
            out.text.append(a->value(), a->value_size());
            out.text += '\n';
        }
        const size_t mark = out.text.size();
        for (const rapidxml::xml_node<>* c = e->first_node(); c; c = c->next_sibling())
        {
            if (c->type() == rapidxml::node_element)
            {
                out.text.resize(mark);
                break;
            }
            // rapidxml's node_data plays the part of pugi's node_pcdata here.
            if (c->type() == rapidxml::node_data || c->type() == rapidxml::node_cdata)
                out.text.append(c->value(), c->value_size());
        }
        out.text += '\n';
        ReadAnswer(e, out);
    }
}
#endif
}  // namespace xmlbench
