// libFuzzer target: any bytes are parsed as a document, which is then walked
// node by node and element by element while everything readable is read.
// Every record must stay inside the text and every read must stay in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "XmlDocument.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckRecords(const CXmlDocument& doc)
{
    const int size = static_cast<int>(doc.GetDocumentText().size());
    Check(doc.GetRecord(0).length == size);
    for (int e = 1; e < doc.GetElementCount(); ++e)
    {
        const ElemRecord& r = doc.GetRecord(e);
        Check(r.start >= 0 && r.startTagLength > 0 && r.endTagLength >= 0);
        Check(r.ContentLength() >= 0 && r.End() <= size);
        if (r.firstChild)
            Check(doc.GetRecord(r.firstChild).parent == e);
    }
}

void ReadCurrent(CXmlDocument& doc)
{
    const int main = doc.GetMainPos();
    doc.GetNodeName();
    doc.GetElementData(main);
    doc.GetAttribute(main, "a");
    for (int n = 0; n < 8 && !doc.GetAttributeName(n).empty(); ++n)
        doc.GetAttribute(doc.GetAttributeName(n).c_str());
    if (main)
    {
        doc.GetInnerMarkup(main);
        doc.GetElementMarkup(main);
        doc.BuildElementPath(main);
    }
}

void WalkElements(CXmlDocument& doc, int depth)
{
    int count = 0;
    while (doc.FindElement(nullptr) && ++count < 2000)
    {
        ReadCurrent(doc);
        if (depth < 64 && doc.EnterElement())
        {
            WalkElements(doc, depth + 1);
            doc.LeaveElement();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    CXmlDocument doc(text, static_cast<int>(size));
    CheckRecords(doc);
    doc.CheckWellFormed();
    WalkElements(doc, 0);

    CXmlDocument nodes(doc);
    nodes.ResetMainPosition();
    while (nodes.LeaveElement())
    {
    }
    for (int steps = 0; steps < 4000; ++steps)
    {
        const int type = nodes.SeekNode(0);
        if (type == 0)
        {
            if (!nodes.LeaveElement())
                break;
            continue;
        }
        Check(nodes.GetNodeOffset() + nodes.GetNodeLength() <= static_cast<int>(nodes.GetDocumentText().size()));
        ReadCurrent(nodes);
        if (type == XML_NODE_ELEMENT)
            nodes.EnterElement();
    }

    CXmlDocument folded;
    folded.SetDocFlags(DOC_CASE_INSENSITIVE);
    folded.SetDocumentText(text, static_cast<int>(size));
    CheckRecords(folded);
    folded.FindChildElement("A");
    DecodeEntities(text, static_cast<int>(size));
    return 0;
}
