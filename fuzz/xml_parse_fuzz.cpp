// libFuzzer target: any bytes (up to 256 KB) are parsed as a document, whose
// records must stay inside the text; then every element is visited and read
// (name, data, attributes), and the nodes are walked once; small inputs are
// read once more against the plain reference reader, whose answers every
// reading call must give. Nothing is edited, so that many inputs run per
// second and large, deep ones get their turn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xml/XmlDocument.h"
#include "XmlRecordChecks.h"
#include "tests/xml/XmlReadReference.h"

namespace
{
// Copies of markup cost as much as the text itself, and an element's path
// counts its earlier siblings of the same name; a budget per input keeps deep
// or wide documents from making the walk quadratic.
struct Budget
{
    long bytes;
    int paths;
};

void ReadCurrent(CXmlDocument& doc, Budget& budget)
{
    const int main = doc.GetMainPos();
    doc.GetNodeName();
    doc.GetElementData(main);
    doc.GetAttribute(main, "a");
    for (int n = 0; n < 8; ++n)
    {
        const std::string name = doc.GetAttributeName(n);
        if (name.empty())
            break;
        doc.GetAttribute(name.c_str());
    }
    if (main && budget.bytes > 0)
    {
        budget.bytes -= doc.GetRecord(main).length;
        doc.GetInnerMarkup(main);
        doc.GetElementMarkup(main);
    }
    if (main && budget.paths-- > 0)
        doc.BuildElementPath(main);
}

void WalkElements(CXmlDocument& doc, Budget& budget)
{
    // Depth first without recursion: deep documents are what this target is for.
    int depth = 0, visited = 0;
    while (visited < 20000)
    {
        if (doc.FindElement(nullptr))
        {
            ++visited;
            ReadCurrent(doc, budget);
            if (doc.EnterElement())
                ++depth;
            continue;
        }
        if (depth == 0 || !doc.LeaveElement())
            break;
        --depth;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    CXmlDocument doc(text, static_cast<int>(size));
    CheckRecords(doc);
    doc.CheckWellFormed();
    doc.GetResultText();
    Budget budget{4 * static_cast<long>(size) + 4096, 64};
    WalkElements(doc, budget);

    WalkNodes(doc, 20000, [](CXmlDocument&) {});

    // The reference reads plainly, so only small inputs can afford it.
    if (size <= 512)
        Check(xml_reference::CompareReadings(doc, [](const std::string&) {}));

    // One input in four also takes the case-folded path.
    if (size == 0 || data[0] % 4 != 0)
        return 0;
    CheckCaseFolded(text, size);
    return 0;
}
