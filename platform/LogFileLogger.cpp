#include "LogFileLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

namespace kalvor {

namespace {

// A log that has grown past this is moved aside (".1") when it is opened.
constexpr off_t kRotateSize = 8 * 1024 * 1024;

const char* LevelName(int level)
{
    switch (level) {
    case LOG_TRACE: return "TRACE";
    case LOG_WARNING: return "WARN ";
    case LOG_ERROR: return "ERROR";
    default: return "?    ";
    }
}

// Control characters could forge entries or drive a terminal: line breaks
// become an indented continuation, the others a \xNN escape.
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
        if (c == '\t' || (c >= 0x20 && c != 0x7F)) {
            out += static_cast<char>(c);
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        out += escaped;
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

FileLogger::FileLogger(std::string path, int threshold) : path_(std::move(path)), threshold_(threshold) {}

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
        if (!path_.empty()) {
            struct stat st;
            if (stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kRotateSize)
                rename(path_.c_str(), (path_ + ".1").c_str());
            fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        }
    }
    const int fd = fd_ >= 0 ? fd_ : STDERR_FILENO;
    size_t done = 0;
    while (done < entry.size()) {
        const ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace kalvor
