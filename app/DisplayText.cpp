#include "DisplayText.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/CodePage.h"
#include "common/CodePageConversions.h"
#include "platform/Log.h"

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

namespace {

// The longest head of at most limit bytes that ends before a character's
// first byte (or at the end).
size_t Utf8HeadLength(const char* text, size_t length, size_t limit)
{
    if (length <= limit) return length;
    size_t head = limit;
    while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80) --head;
    return head;
}

CString Utf8ToPaneForm(const char* text, size_t length, bool breakLines)
{
    return breakLines ? Utf8ToDisplayText(text, length) : Utf8ToAnsi(CString(std::string(text, length)));
}

}  // namespace

CString Utf8ToPaneText(const char* text, size_t length, bool breakLines, size_t limit)
{
    if (!text) return CString();
    const char* nul = static_cast<const char*>(memchr(text, '\0', length));
    if (nul) length = static_cast<size_t>(nul - text);
    if (length <= limit) return Utf8ToPaneForm(text, length, breakLines);
    // Whether a message is text at all is decided by all of it, as for a short one.
    if (!IsValidUtf8(text, length)) return CString();
    const size_t head = Utf8HeadLength(text, length, limit);
    CString shown = Utf8ToPaneForm(text, head, breakLines);
    shown.str() += LeftOutLine(length - head);
    return shown;
}

std::string LeftOutLine(size_t leftOutBytes)
{
    return "\r\n[... " + std::to_string(leftOutBytes) + " more bytes not shown]";
}

CString NotEnoughMemoryText(size_t bytes)
{
    return CString("[" + std::to_string(bytes) + " bytes not shown: not enough memory]");
}

CString PaneTextOrMemoryNote(const char* text, size_t length, bool breakLines)
{
    try {
        return Utf8ToPaneText(text, length, breakLines);
    } catch (const std::bad_alloc&) {
        KALVOR_LOG(kalvor::LOG_ERROR, "not enough memory to show a message of %zu bytes", length);
        return NotEnoughMemoryText(length);
    }
}
