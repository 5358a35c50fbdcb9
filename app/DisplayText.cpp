#include "DisplayText.h"

#include <cstring>
#include <utility>

#include "CodePage.h"
#include "CodePageConversions.h"

namespace {

size_t CountLineFeeds(const char* p, const char* end)
{
    size_t count = 0;
    while ((p = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p))))) {
        ++count;
        ++p;
    }
    return count;
}

// Appends the bytes with "\r" before every "\n", a line at a time: event texts
// are hundreds of kilobytes with few line feeds.
void AppendWithBreaks(const char* p, const char* end, std::string& out)
{
    while (p < end) {
        const char* feed = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!feed) {
            out.append(p, static_cast<size_t>(end - p));
            return;
        }
        out.append(p, static_cast<size_t>(feed - p));
        out.append("\r\n", 2);
        p = feed + 1;
    }
}

}  // namespace

void BreakLinesForDisplay(std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    const size_t count = CountLineFeeds(begin, end);
    if (count == 0) return;
    std::string result;
    result.reserve(text.size() + count);
    AppendWithBreaks(begin, end, result);
    text.swap(result);
}

CString Utf8ToDisplayText(const char* text, size_t length)
{
    if (!text) return CString();
    const char* nul = static_cast<const char*>(memchr(text, '\0', length));
    if (nul) length = static_cast<size_t>(nul - text);
    if (!IsUtf8CodePage(CP_ACP)) {
        CString shown = Utf8ToAnsi(CString(std::string(text, length)));
        BreakLinesForDisplay(shown.str());
        return shown;
    }
    // UTF-8 to UTF-8 keeps every byte of a valid text.
    if (!IsValidUtf8(text, length)) return CString();
    std::string shown;
    shown.reserve(length + CountLineFeeds(text, text + length));
    AppendWithBreaks(text, text + length, shown);
    return CString(std::move(shown));
}
