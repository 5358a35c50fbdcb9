// printf-style formatting into standard strings: one attempt on the stack,
// then heap buffers. Every attempt formats from its own copy of the argument
// list, since a va_list that has been read once cannot be read again.
#include "StringUtilities.h"

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <memory>

namespace {

constexpr size_t kStackCharacters = 1024;
constexpr size_t kLargestBuffer = kMaxFormattedLength + 1;

thread_local unsigned formatAttempts = 0;

int FormatInto(char* buffer, size_t size, const char* format, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    const int written = vsnprintf(buffer, size, format, copy);
    va_end(copy);
    ++formatAttempts;
    return written;
}

// -1 with errno 0 means "did not fit"; -1 with errno set is a real failure
// (a character the locale cannot encode, say).
int FormatInto(wchar_t* buffer, size_t size, const wchar_t* format, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    errno = 0;
    const int written = vswprintf(buffer, size, format, copy);
    va_end(copy);
    ++formatAttempts;
    return written;
}

}  // namespace

// The narrow formatter tells the full length even when it truncates, so the
// heap attempt gets a buffer of exactly the right size.
void FormatAppendV(std::string& out, const char* format, va_list arguments)
{
    formatAttempts = 0;
    if (!format) return;
    char stack[kStackCharacters];
    const int length = FormatInto(stack, sizeof stack, format, arguments);
    if (length < 0) return;
    const size_t needed = static_cast<size_t>(length);
    if (needed < kStackCharacters) {
        out.append(stack, needed);
        return;
    }
    if (needed > kMaxFormattedLength) return;
    std::unique_ptr<char[]> heap(new char[needed + 1]);
    if (FormatInto(heap.get(), needed + 1, format, arguments) == length) out.append(heap.get(), needed);
}

// The wide formatter only says "did not fit": double the buffer until it does,
// up to the largest buffer, and give up at once on a real failure.
void FormatAppendV(std::wstring& out, const wchar_t* format, va_list arguments)
{
    formatAttempts = 0;
    if (!format) return;
    const int savedErrno = errno;
    wchar_t stack[kStackCharacters];
    int length = FormatInto(stack, kStackCharacters, format, arguments);
    if (length >= 0) {
        out.append(stack, static_cast<size_t>(length));
    } else if (errno == 0) {
        for (size_t size = 2 * kStackCharacters; size <= kLargestBuffer; size *= 2) {
            std::unique_ptr<wchar_t[]> heap(new wchar_t[size]);
            length = FormatInto(heap.get(), size, format, arguments);
            if (length >= 0) {
                out.append(heap.get(), static_cast<size_t>(length));
                break;
            }
            if (errno != 0) break;
        }
    }
    errno = savedErrno;
}

void FormatAppend(std::string& out, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    FormatAppendV(out, format, arguments);
    va_end(arguments);
}

void FormatAppend(std::wstring& out, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    FormatAppendV(out, format, arguments);
    va_end(arguments);
}

void FormatAssignV(std::string& out, const char* format, va_list arguments)
{
    out.clear();
    FormatAppendV(out, format, arguments);
}

void FormatAssignV(std::wstring& out, const wchar_t* format, va_list arguments)
{
    out.clear();
    FormatAppendV(out, format, arguments);
}

std::string& FormatAssign(std::string& out, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    FormatAssignV(out, format, arguments);
    va_end(arguments);
    return out;
}

std::wstring& FormatAssign(std::wstring& out, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    FormatAssignV(out, format, arguments);
    va_end(arguments);
    return out;
}

std::string FormatString(const char* format, ...)
{
    std::string out;
    va_list arguments;
    va_start(arguments, format);
    FormatAppendV(out, format, arguments);
    va_end(arguments);
    return out;
}

std::wstring FormatString(const wchar_t* format, ...)
{
    std::wstring out;
    va_list arguments;
    va_start(arguments, format);
    FormatAppendV(out, format, arguments);
    va_end(arguments);
    return out;
}

unsigned FormatAttemptsOfLastCall() { return formatAttempts; }
