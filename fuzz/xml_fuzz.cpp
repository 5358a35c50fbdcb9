// libFuzzer target: any bytes are parsed as a document, which is then walked
// node by node and element by element while everything readable is read.
// Every record must stay inside the text and every read must stay in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "xml/XmlDocument.h"
#include "XmlRecordChecks.h"

namespace
{
// Edits must leave an index that a fresh parse of the text reproduces, on any
// text: what would not read back is refused.
void CheckAgainstFreshParse(const CXmlDocument& doc)
{
    // Kept from call to call: its element store is reused.
    static CXmlDocument fresh;
    fresh.SetDocumentText(doc.GetDocumentText());
    CheckSameTree(doc, fresh);
}

// Edits driven by the bytes of the input.
void Edit(CXmlDocument& doc, const uint8_t* ops, size_t count)
{
    static const char* const names[] = {"a", "b", "item", "x:y"};
    static const char* const data[] = {"", "v", "<&>'\"", "]]>", "--", "?>", " \r\n", "x><y"};
    static const char* const markups[] = {"<s/>", "<s a='1'>t<u/></s>", "<s/><t/>", "text", "<!-- c -->",
                                          "<s>",  "</a>",               "<!-- x",   "<s a='", "<"};
    static const int types[] = {XML_NODE_ELEMENT, XML_NODE_TEXT,    XML_NODE_WHITESPACE, XML_NODE_CDATA,
                                XML_NODE_PI,      XML_NODE_COMMENT, XML_NODE_DOCTYPE,    XML_NODE_END_TAG};
    static const char* const texts[] = {"a", "a-->b", "p?>q", "<!DOCTYPE d>", "x/", " ", "]]>", "<y/>"};
    for (size_t i = 0; i + 1 < count && i < 64; i += 2)
    {
        const uint8_t op = ops[i], arg = ops[i + 1];
        int flags = 0;
        if (arg & 1) flags |= EDIT_CDATA;
        if (arg & 2) flags |= EDIT_NO_BREAK;
        if (arg & 4) flags |= EDIT_SPACED_EMPTY;
        if (arg & 8) flags |= EDIT_NO_END_TAG;
        if (arg & 16) flags |= EDIT_INSERT_BEFORE;
        if (arg & 32) flags |= EDIT_CHILD;
        if (arg & 64) flags |= EDIT_KEEP_REFS | EDIT_ESCAPE_QUOTES;
        const char* d = data[(op >> 4) % 8];
        const std::string before = doc.GetDocumentText();
        bool changed = false, mayChangeWhenFalse = false;
        switch (op % 16)
        {
        case 0: doc.FindElement(nullptr); break;
        case 1: doc.EnterElement(); break;
        case 2: doc.LeaveElement(); break;
        case 3: doc.SeekNode(arg % 3 == 0 ? 0 : 1 << (arg % 8)); break;
        case 4: changed = doc.AddElement(names[arg % 4], d, flags); break;
        case 5: changed = doc.SetElementData(d, flags); break;
        case 6: changed = doc.SetDataAt(static_cast<int>(arg) % doc.GetElementCount(), d, flags); break;
        case 7: changed = doc.AppendNode(types[arg % 8], texts[(op >> 4) % 8], flags); break;
        case 8:
            changed = doc.AddSubDocument(markups[(op >> 4) % 10], flags);
            mayChangeWhenFalse = true;
            break;
        case 9: changed = doc.ReplaceContent(markups[(op >> 4) % 10]); break;
        case 10: changed = doc.SetAttributeAt(doc.GetMainPos(), names[arg % 4], d); break;
        case 11: changed = (arg & 1) ? doc.DeleteElement() : doc.DeleteChildElement(); break;
        case 12: changed = doc.DeleteNode(); break;
        case 13: (arg & 1) ? doc.SaveNamedPosition(names[arg % 4]) : doc.RestoreNamedPosition(names[arg % 4]); break;
        case 14: changed = doc.SetBase64Attribute(names[arg % 4], d); break;
        default: doc.FindChildElement(nullptr); break;
        }
        if (!changed && !mayChangeWhenFalse)
            Check(doc.GetDocumentText() == before);
        CheckRecords(doc);
        if (doc.GetNodeLength() != 0)
            Check(doc.GetNodeOffset() + doc.GetNodeLength() <= static_cast<int>(doc.GetDocumentText().size()));
        for (int pos : {doc.GetParentPos(), doc.GetMainPos(), doc.GetChildPos()})
            Check(pos >= 0 && pos < doc.GetElementCount() && (doc.GetRecord(pos).flags & ELEM_REMOVED) == 0);
        if (doc.GetDocumentText() != before)
            CheckAgainstFreshParse(doc);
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
    WalkNodes(nodes, 4000, ReadCurrent);

    CheckCaseFolded(text, size);

    // Long texts are parsed through block marks: padded out past that size,
    // the input must parse the same with marks as without.
    if (size % 64 == 0)
    {
        // Kept from run to run: their buffers are reused.
        static CXmlDocument marked, plain;
        std::string big(text, size);
        big.insert(big.size() / 2, 270000, 'A');
        marked.SetDocumentText(big.c_str(), static_cast<int>(big.size()));
        plain.SetDocumentText(std::move(big));
        Check(marked.GetResultText() == plain.GetResultText());
        Check(marked.GetElementCount() == plain.GetElementCount());
        for (int e = 0; e < marked.GetElementCount(); ++e)
        {
            const ElemRecord& a = marked.GetRecord(e);
            const ElemRecord& b = plain.GetRecord(e);
            Check(a.start == b.start && a.length == b.length && a.flags == b.flags && a.parent == b.parent);
        }
    }

    // The last bytes also drive a few edits (at most 64 bytes of them).
    const size_t opCount = size < 64 ? size : 64;
    CXmlDocument edited(text, static_cast<int>(size - opCount));
    Edit(edited, data + size - opCount, opCount);
    return 0;
}
