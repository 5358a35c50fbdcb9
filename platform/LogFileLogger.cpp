/*
 * Writes log entries to a file or to stderr. WriteV drops lines below the threshold and bounds the
 * formatted message. FormatEntry builds one line with the time, thread id, level, escaped location
 * and message. Append writes the line with one write loop under a mutex, opens the file at the
 * first entry and reopens it, which moves it aside, once the counted size passes the rotate size.
 */
#include "LogFileLogger.h"

#include "LogEntryText.h"
#include "LogFileOpening.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace kalvor {

namespace {

const char* LevelName(int level)
{
    switch (level) {
    case LOG_TRACE: return "TRACE";
    case LOG_WARNING: return "WARN ";
    case LOG_ERROR: return "ERROR";
    // Unknown levels are padded to the same five columns as the named ones.
    default: return "?    ";
    }
}

void AppendText(std::string& out, const char* text, bool allowBreaks)
{
    AppendLogText(out, text, std::strlen(text), allowBreaks);
}

}  // namespace

int ParseLogThreshold(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    // After trimming spaces and tabs, only a single digit 1 to 3 is accepted: " 3\t" gives 3,
    // while "10" or "" gives LOG_WARNING.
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
                                    const std::string& message, size_t notLogged)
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
    // If snprintf fails and returns a negative n, the entry starts with no head.
    std::string entry(head, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t kept = message.size() < kLogMessageLimit ? message.size() : kLogMessageLimit;
    // A message longer than the limit is cut, and its excess is added to the count: 70000 bytes
    // keep 65536 and add 4464.
    notLogged += message.size() - kept;
    entry.reserve(entry.size() + kept + 96);
    // The file and method are escaped with breaks disallowed, so a newline in them becomes \x0A
    // instead of starting a new line.
    AppendText(entry, file ? file : "?", false);
    entry += ':';
    entry += std::to_string(line);
    entry += ' ';
    AppendText(entry, method ? method : "?", false);
    entry += ": ";
    AppendLogText(entry, message.data(), kept, true);
    if (notLogged > 0) entry += "\n\t[... " + std::to_string(notLogged) + " bytes not logged]";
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
    // Checked here as well, because Write may be called directly, not only through KALVOR_LOG.
    if (level < threshold_) return;
    const BoundedLogMessage message = FormatLogMessage(format, args);
    Append(FormatEntry(file, line, level, method, message.text, message.notLogged));
}

void FileLogger::Append(const std::string& entry)
{
    // One lock and one write() per entry: lines of two threads never mix, and
    // O_APPEND keeps other processes' lines whole too.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!openTried_) {
        // The file is opened only at the first entry, under the lock, so only one thread ever
        // tries the first open.
        openTried_ = true;
        Open();
    } else if (fd_ >= 0 && size_ > rotateSize_) {
        // Checked on every entry, not only at start-up, so that one run cannot fill the disk.
        close(fd_);
        fd_ = -1;
        Open();
    }
    // Without a path, or when the open was refused, entries go to stderr.
    const int fd = fd_ >= 0 ? fd_ : STDERR_FILENO;
    size_t done = 0;
    while (done < entry.size()) {
        const ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // On an error or a zero-byte write the rest of the entry is dropped, and size_ is not
        // increased.
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
    // Counts only what this process wrote, so appends by other processes are seen only at the next
    // open.
    size_ += static_cast<long long>(done);
}

void FileLogger::Open()
{
    // With an empty path fd_ stays -1, so the rotation check in Append never fires.
    if (!path_.empty()) fd_ = OpenOwnLogFile(path_, rotateSize_, &size_);
}

}  // namespace kalvor
