#include "LogFileLogger.h"

#include "LogFileOpening.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

namespace kalvor {

namespace {


const char* LevelName(int level)
{
    switch (level) {
    case LOG_TRACE: return "TRACE";
    case LOG_WARNING: return "WARN ";
    case LOG_ERROR: return "ERROR";
    default: return "?    ";
    }
}

// Length of the well-formed UTF-8 sequence at p (1 to 4), 0 when the bytes
// there are not one (overlong forms, surrogates and values above U+10FFFF
// included).
size_t Utf8SequenceLength(const unsigned char* p)
{
    const unsigned char c = p[0];
    auto cont = [&](int i) { return (p[i] & 0xC0) == 0x80; };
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
// separators, and the bidirectional marks, embeddings, overrides and isolates
// (U+200E, U+200F, U+202A-U+202E, U+2066-U+2069).
bool IsUnsafeCharacter(const unsigned char* p, size_t length)
{
    if (length == 2) return p[0] == 0xC2 && p[1] <= 0x9F;
    if (length != 3 || p[0] != 0xE2) return false;
    if (p[1] == 0x80) return p[2] == 0x8E || p[2] == 0x8F || (p[2] >= 0xA8 && p[2] <= 0xAE);
    return p[1] == 0x81 && p[2] >= 0xA6 && p[2] <= 0xA9;
}

void AppendEscaped(std::string& out, const unsigned char* p, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", p[i]);
        out += escaped;
    }
}

// Control characters could forge entries, drive a terminal or reorder a line:
// line breaks become an indented continuation, the others (C0, DEL, C1, the
// Unicode line separators and bidirectional controls) and bytes that are not
// UTF-8 a \xNN escape per byte.
void AppendSafe(std::string& out, const char* text, bool allowBreaks)
{
    if (!text) return;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (allowBreaks && (c == '\n' || (c == '\r' && p[1] == '\n'))) {
            if (c == '\r') ++p;
            if (p[1] != '\0') out += "\n\t";
            continue;
        }
        if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
            out += static_cast<char>(c);
            continue;
        }
        if (c >= 0x80) {
            const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
            const size_t length = Utf8SequenceLength(u);
            if (length == 0) {
                AppendEscaped(out, u, 1);
            } else {
                if (IsUnsafeCharacter(u, length)) AppendEscaped(out, u, length);
                else out.append(p, length);
                p += length - 1;
            }
            continue;
        }
        AppendEscaped(out, reinterpret_cast<const unsigned char*>(p), 1);
    }
}

std::string FormatMessage(const char* format, va_list args)
{
    if (!format) return std::string();
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

}  // namespace

int ParseLogThreshold(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    if (e - b == 1 && text[b] >= '1' && text[b] <= '3') return text[b] - '0';
    return LOG_WARNING;
}

FileLogger::FileLogger(std::string path, int threshold, long long rotateSize)
    : path_(std::move(path)), threshold_(threshold), rotateSize_(rotateSize)
{
}

FileLogger::~FileLogger()
{
    if (fd_ >= 0) close(fd_);
}

std::string FileLogger::FormatEntry(const char* file, int line, int level, const char* method,
                                    const std::string& message)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    char head[96];
    const int n = std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d:%02d.%03ld [%ld] %s ",
                                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                local.tm_sec, now.tv_nsec / 1000000, static_cast<long>(syscall(SYS_gettid)),
                                LevelName(level));
    std::string entry(head, n > 0 ? static_cast<size_t>(n) : 0);
    entry.reserve(entry.size() + message.size() + 64);
    AppendSafe(entry, file ? file : "?", false);
    entry += ':';
    entry += std::to_string(line);
    entry += ' ';
    AppendSafe(entry, method ? method : "?", false);
    entry += ": ";
    AppendSafe(entry, message.c_str(), true);
    entry += '\n';
    return entry;
}

void FileLogger::Write(const char* file, int line, int level, const char* method, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteV(file, line, level, method, format, args);
    va_end(args);
}

void FileLogger::WriteV(const char* file, int line, int level, const char* method, const char* format,
                        va_list args)
{
    if (level < threshold_) return;
    Append(FormatEntry(file, line, level, method, FormatMessage(format, args)));
}

void FileLogger::Append(const std::string& entry)
{
    // One lock and one write() per entry: lines of two threads never mix, and
    // O_APPEND keeps other processes' lines whole too.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!openTried_) {
        openTried_ = true;
        Open();
    } else if (fd_ >= 0 && size_ > rotateSize_) {
        // Checked on every entry, not only at start-up, so that one run cannot fill the disk.
        close(fd_);
        fd_ = -1;
        Open();
    }
    const int fd = fd_ >= 0 ? fd_ : STDERR_FILENO;
    size_t done = 0;
    while (done < entry.size()) {
        const ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
    size_ += static_cast<long long>(done);
}

void FileLogger::Open()
{
    if (!path_.empty()) fd_ = OpenOwnLogFile(path_, rotateSize_, &size_);
}

}  // namespace kalvor
