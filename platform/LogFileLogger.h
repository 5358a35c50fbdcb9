// The file logger behind GetLogInstance: one line per write, appended to a
// log file, with time, thread, level, file:line and method.
#pragma once

#include "Log.h"

#include <mutex>
#include <string>

namespace kalvor {

class __attribute__((visibility("default"))) FileLogger final : public ILogger {
public:
    // A log larger than this is moved aside (".1") when it is opened, and
    // again whenever it grows past it.
    static constexpr long long kDefaultRotateSize = 8 * 1024 * 1024;

    // An empty path, or a log that cannot be opened or is no regular file of
    // this user, sends lines to stderr.
    FileLogger(std::string path, int threshold, long long rotateSize = kDefaultRotateSize);
    ~FileLogger();
    FileLogger(const FileLogger&) = delete;
    FileLogger& operator=(const FileLogger&) = delete;

    int GetLevel() override { return threshold_; }
    void Write(const char* file, int line, int level, const char* method, const char* format, ...) override
        __attribute__((format(printf, 6, 7)));
    void WriteV(const char* file, int line, int level, const char* method, const char* format,
                va_list args) override;

    // The text of one entry, line end included (exposed for tests): at most
    // the message's first kLogMessageLimit bytes, then how many bytes were
    // left out (notLogged of them before the message was given).
    static std::string FormatEntry(const char* file, int line, int level, const char* method,
                                   const std::string& message, size_t notLogged = 0);

private:
    void Append(const std::string& entry);
    void Open();

    const std::string path_;
    const int threshold_;
    const long long rotateSize_;
    long long size_ = 0;   // of the open file, as far as this process knows
    std::mutex mutex_;
    int fd_ = -1;
    bool openTried_ = false;
};

// The threshold a settings text gives: 1, 2 or 3; anything else gives 2.
__attribute__((visibility("default"))) int ParseLogThreshold(const std::string& text);

}  // namespace kalvor
