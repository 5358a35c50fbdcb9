#include "SetRequestBuilder.h"

#include "XmlDocument.h"
#include "ZQR_KalvorDlg.h"

const char kSetBodyDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
static_assert(sizeof(kSetBodyDeclaration) == 41, "the declaration is 40 characters");

std::string BuildSetRequestText(const std::string& setUri, const std::string& authorizationLine,
                                const std::string& host, const std::string& setBody)
{
    std::string text;
    text.reserve(96 + setUri.size() + authorizationLine.size() + host.size() + setBody.size());
    text += "POST /";
    text += setUri;
    text += " HTTP/1.1\r\n";
    text += authorizationLine;
    text += "\r\nUser-Agent: Kalvor\r\nHost: ";
    text += host;
    text += "\r\nContent-Length: ";
    text += std::to_string(setBody.size());
    text += "\r\n\r\n";
    text += setBody;
    return text;
}

void CopyElementTree(CXmlDocument& source, CXmlDocument& target)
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

void CZQR_KalvorDlg::CopyXmlTree(CXmlDocument* source, CXmlDocument* target)
{
    if (source && target) CopyElementTree(*source, *target);
}
