#include "SetRequestBuilder.h"

#include "RequestText.h"
#include "xml/XmlDocument.h"
#include "xml/XmlMarkup.h"
#include "ZQR_KalvorDlg.h"

#include <climits>
#include <vector>

const char kSetBodyDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
static_assert(sizeof(kSetBodyDeclaration) == 41, "the declaration is 40 characters");

std::string BuildSetRequestText(const std::string& setUri, const std::string& authorizationLine,
                                const std::string& host, const std::string& setBody)
{
    std::string text;
    text.reserve(96 + setUri.size() + authorizationLine.size() + host.size() + setBody.size());
    AppendRequestHead(text, setUri, authorizationLine, host, "", static_cast<long long>(setBody.size()));
    text += "\r\n";
    text += setBody;
    return text;
}

void CopyElementTreeByEditing(CXmlDocument& source, CXmlDocument& target)
{
    // depth counts the elements entered in both documents; each level ends
    // when the source has no further element there.
    size_t depth = 0;
    for (;;) {
        if (!source.FindElement(nullptr)) {
            if (depth == 0) return;
            source.LeaveElement();
            target.LeaveElement();
            --depth;
            continue;
        }
        // A name the target cannot write would leave its position on the
        // previous element; the element and its subtree are skipped instead
        // of being written into that one.
        if (!target.AddElement(source.GetNodeName(), std::string(), 0)) continue;
        const std::string data = source.GetElementData();
        const bool cdata = !data.empty() && source.GetAttribute("type") == "string";
        target.SetElementData(data, cdata ? CXmlDocument::EDIT_CDATA : 0);
        target.EnterElement();
        source.EnterElement();
        ++depth;
    }
}

namespace {

// Whether the copy may be written as text and parsed once: the target holds
// no element, its position is the document level with nothing selected (so
// every element goes at the end of its text, as the editing copy puts it
// there), no NUL cuts its text short, and the largest text the source can
// give stays far within what editing accepts (then no addition of the
// editing copy would have been refused for size either).
bool CanCopyAsText(const CXmlDocument& source, const CXmlDocument& target)
{
    const std::string& text = target.GetDocumentText();
    if (!target.HasElementStore() || target.GetRecord(0).firstChild != 0 || target.GetParentPos() != 0 ||
        target.GetMainPos() != 0 || target.GetNodeLength() != 0 || text.find('\0') != std::string::npos)
        return false;
    // Names, line breaks and end tags at most triple an element's own text,
    // escaping and CDATA sections at most quintuple its data.
    const long long largest = 5LL * static_cast<long long>(source.GetDocumentText().size()) + 64;
    return static_cast<long long>(text.size()) + largest < static_cast<long long>(INT_MAX) / 4;
}

// The text the editing copy gives, written in one pass: every element is
// "<name>" + its data + "</name>" and a line break, its children (if any
// is written) between a line break after its start tag and its end tag.
// Walks the source as the editing copy does and leaves it where that would.
// Returns the number of top-level elements written.
int AppendElementTree(CXmlDocument& source, std::string& out)
{
    struct Open {
        std::string name;
        bool hasChild;
    };
    std::vector<Open> open;
    int topLevel = 0;
    for (;;) {
        if (!source.FindElement(nullptr)) {
            if (open.empty()) return topLevel;
            source.LeaveElement();
            out += "</";
            out += open.back().name;
            out += ">\r\n";
            open.pop_back();
            continue;
        }
        std::string name = source.GetNodeName();
        if (!ElementNameReadsBack(name.c_str())) continue;
        if (open.empty())
            ++topLevel;
        else if (!open.back().hasChild) {
            out += "\r\n";
            open.back().hasChild = true;
        }
        const std::string data = source.GetElementData();
        const bool cdata = !data.empty() && source.GetAttribute("type") == "string";
        out += '<';
        out += name;
        out += '>';
        // The editing copy hands the data on as a C string.
        out += cdata ? MakeCdataSection(data.c_str()) : EncodeEntities(data.c_str(), 0);
        source.EnterElement();
        open.push_back(Open{std::move(name), false});
    }
}

}  // namespace

void CopyElementTree(CXmlDocument& source, CXmlDocument& target)
{
    if (!CanCopyAsText(source, target)) {
        CopyElementTreeByEditing(source, target);
        return;
    }
    std::string text = target.GetDocumentText();
    const int topLevel = AppendElementTree(source, text);
    if (topLevel == 0) return;  // nothing written: the target stays as it was
    target.SetDocumentText(std::move(text));
    // The editing copy leaves the target on the last element it added at
    // the top level.
    for (int i = 0; i < topLevel; ++i) target.FindElement(nullptr);
}

void CZQR_KalvorDlg::CopyXmlTree(CXmlDocument* source, CXmlDocument* target)
{
    if (source && target) CopyElementTree(*source, *target);
}
