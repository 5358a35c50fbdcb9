#include "LogEntryText.h"

#include <cstdio>

namespace kalvor {

namespace {

// Length of the well-formed UTF-8 sequence at p (1 to 4) among the available
// bytes, 0 when the bytes there are not one (overlong forms, surrogates,
// values above U+10FFFF and sequences cut short included).
size_t Utf8SequenceLength(const unsigned char* p, size_t available)
{
    const unsigned char c = p[0];
    auto cont = [&](size_t i) { return i < available && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;
        if (c == 0xED && p[1] >= 0xA0) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] >= 0x90) return 0;
        return 4;
    }
    return 0;
}

// Characters that end or break a line in some reader, or reorder what it
// shows: C1 controls (U+0080-U+009F, NEL among them), the line and paragraph
// separators, and every bidirectional control (U+061C, U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069).
bool IsUnsafeCharacter(const unsigned char* p, size_t length)
{
    if (length == 2) return (p[0] == 0xC2 && p[1] <= 0x9F) || (p[0] == 0xD8 && p[1] == 0x9C);
    if (length != 3 || p[0] != 0xE2) return false;
    if (p[1] == 0x80) return p[2] == 0x8E || p[2] == 0x8F || (p[2] >= 0xA8 && p[2] <= 0xAE);
    return p[1] == 0x81 && p[2] >= 0xA6 && p[2] <= 0xA9;
}

void AppendEscaped(std::string& out, const unsigned char* p, size_t count)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < count; ++i) {
        const char escaped[] = {'\\', 'x', kHex[p[i] >> 4], kHex[p[i] & 0x0F]};
        out.append(escaped, sizeof escaped);
    }
}

}  // namespace

namespace {

// Keeps what fits below the limit and only counts the rest: the stream hands
// a long %s argument over in one piece, so it costs no more than its length.
ssize_t KeepBounded(void* cookie, const char* data, size_t size)
{
    BoundedLogMessage& message = *static_cast<BoundedLogMessage*>(cookie);
    const size_t room = kLogMessageLimit - message.text.size();
    const size_t kept = size < room ? size : room;
    message.text.append(data, kept);
    message.notLogged += size - kept;
    return static_cast<ssize_t>(size);
}

}  // namespace

BoundedLogMessage FormatLogMessage(const char* format, va_list args)
{
    BoundedLogMessage message;
    if (!format) return message;
    cookie_io_functions_t sink = {nullptr, KeepBounded, nullptr, nullptr};
    if (FILE* stream = fopencookie(&message, "w", sink)) {
        char buffer[1024];
        setvbuf(stream, buffer, _IOFBF, sizeof buffer);
        va_list copy;
        va_copy(copy, args);
        std::vfprintf(stream, format, copy);
        va_end(copy);
        std::fclose(stream);
        return message;
    }
    // No memory for the stream: what fits into a small buffer.
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0) return message;
    const size_t total = static_cast<size_t>(n), kept = total < sizeof small ? total : sizeof small - 1;
    message.text.assign(small, kept);
    message.notLogged = total - kept;
    return message;
}

void AppendLogText(std::string& out, const char* text, size_t length, bool allowBreaks)
{
    if (!text) return;
    const unsigned char* const p = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = p[i];
        const bool crlf = c == '\r' && i + 1 < length && p[i + 1] == '\n';
        if (allowBreaks && (c == '\n' || crlf)) {
            if (crlf) ++i;
            if (i + 1 < length) out += "\n\t";
            continue;
        }
        if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
            out += static_cast<char>(c);
            continue;
        }
        if (c >= 0x80) {
            const size_t sequence = Utf8SequenceLength(p + i, length - i);
            if (sequence == 0) {
                AppendEscaped(out, p + i, 1);
            } else {
                if (IsUnsafeCharacter(p + i, sequence)) AppendEscaped(out, p + i, sequence);
                else out.append(text + i, sequence);
                i += sequence - 1;
            }
            continue;
        }
        AppendEscaped(out, p + i, 1);
    }
}

}  // namespace kalvor
