/*
 * Builds and edits request text as plain strings: AppendRequestHead writes the head lines one by
 * one, InterfaceFromRequestPath cuts a name out of a path between two fixed markers, and
 * PatchServerAddress rewrites one CDATA value in the body and then the Content-Length digits in
 * the head. The marker constants hold their terminating NUL, so each use subtracts one from sizeof
 * to get the text length.
 */
#include "RequestText.h"

#include <cerrno>
#include <cstdlib>

namespace {

const char kInterfaceStart[] = "SUBSCRIBE_";
const char kInterfaceEnd[] = "_test";
const char kHeaderEnd[] = "\r\n\r\n";
const char kContentLength[] = "\r\nContent-Length:";

}  // namespace

void AppendRequestHead(std::string& text, std::string_view path, std::string_view authorizationLine,
                       std::string_view host, std::string_view blanksAfterHost, long long contentLength)
{
    text += "POST /";
    text += path;
    text += " HTTP/1.1\r\n";
    text += authorizationLine;
    text += "\r\nUser-Agent: Kalvor\r\nHost: ";
    text += host;
    text += blanksAfterHost;
    text += "\r\n";
    // A negative value such as kNoContentLength leaves the head without a Content-Length line.
    if (contentLength >= 0) {
        text += "Content-Length: ";
        text += std::to_string(contentLength);
        text += "\r\n";
    }
}

CString InterfaceFromRequestPath(const std::string& path)
{
    const size_t marker = path.find(kInterfaceStart);
    if (marker == std::string::npos) return CString();
    // E.g. "a/SUBSCRIBE_X_test": marker 2, first 2 + 10 = 12, end 13, giving "X".
    const size_t first = marker + sizeof(kInterfaceStart) - 1;
    const size_t end = path.find(kInterfaceEnd, first);
    if (end == std::string::npos) return CString();
    return CString(path.substr(first, end - first));
}

bool PatchServerAddress(std::string& text, const std::string& address)
{
    if (address.empty()) return false;

    // Only the body is searched: the request line and headers carry names
    // taken from paths and fields, which could hold the markers too.
    const size_t headerEnd = text.find(kHeaderEnd);
    if (headerEnd == std::string::npos) return false;
    // sizeof minus one is 4, so the body starts just behind the blank line.
    const size_t bodyStart = headerEnd + sizeof(kHeaderEnd) - 1;

    const size_t name = text.find("serverAddress", bodyStart);
    if (name == std::string::npos) return false;
    const size_t cdata = text.find("CDATA[", name);
    if (cdata == std::string::npos) return false;
    // 6 is the length of "CDATA[", so valueStart is the first character of the value.
    const size_t valueStart = cdata + 6;
    const size_t valueEnd = text.find("]]>", valueStart);
    if (valueEnd == std::string::npos) return false;

    // The Content-Length header of the head, its digits up to the line's CR LF.
    const size_t header = text.find(kContentLength);
    // A match at or behind headerEnd would be body text, not the header.
    if (header == std::string::npos || header >= headerEnd) return false;
    size_t digitsStart = header + sizeof(kContentLength) - 1;
    while (digitsStart < headerEnd && text[digitsStart] == ' ') ++digitsStart;
    // The head ends in CR LF CR LF at headerEnd, so this search always finds a line end.
    const size_t digitsEnd = text.find("\r\n", digitsStart);
    errno = 0;
    char* parsedEnd = nullptr;
    const std::string digits = text.substr(digitsStart, digitsEnd - digitsStart);
    const long long oldLength = strtoll(digits.c_str(), &parsedEnd, 10);
    // A trailing character, overflow or a negative number leaves the text unchanged.
    if (digits.empty() || errno != 0 || *parsedEnd != '\0' || oldLength < 0) return false;

    const size_t oldAddressLength = valueEnd - valueStart;
    // E.g. a length of 100 with a 9-character old address and a 12-character new one gives 103.
    const long long newLength =
        oldLength + static_cast<long long>(address.size()) - static_cast<long long>(oldAddressLength);

    // The body lies behind the header, so patch it first: the header's
    // positions stay valid.
    text.replace(valueStart, oldAddressLength, address);
    text.replace(digitsStart, digitsEnd - digitsStart, std::to_string(newLength));
    return true;
}

bool ReplaceFirst(CString& text, const CString& what, const CString& with)
{
    if (what.IsEmpty()) return false;
    std::string& s = text.str();
    const size_t at = s.find(what.str());
    if (at == std::string::npos) return false;
    s.replace(at, what.str().size(), with.str());
    return true;
}
