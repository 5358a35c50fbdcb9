// The logging library's interface. The library (libkalvorlog.so) exports one
// function, GetLogInstance, that hands out the process's logger.
#pragma once

#include <cstdarg>

namespace kalvor {

enum LogLevel { LOG_TRACE = 1, LOG_WARNING = 2, LOG_ERROR = 3 };

class ILogger {
public:
    // Lines whose level is below the threshold are not written.
    virtual int GetLevel() = 0;
    // One line: source file base name, line number, level, method name, printf-style message.
    virtual void Write(const char* file, int line, int level, const char* method, const char* format, ...)
        __attribute__((format(printf, 6, 7))) = 0;
    virtual void WriteV(const char* file, int line, int level, const char* method, const char* format,
                        va_list args) = 0;

protected:
    ~ILogger() = default;
};

}  // namespace kalvor

extern "C" __attribute__((visibility("default"))) kalvor::ILogger* GetLogInstance();

// A logger of its own that appends to path (empty: stderr) with the given
// threshold, for tools and tests; release it with DestroyFileLogger.
extern "C" __attribute__((visibility("default"))) kalvor::ILogger* CreateFileLogger(const char* path, int threshold);
extern "C" __attribute__((visibility("default"))) void DestroyFileLogger(kalvor::ILogger* logger);

// Asks for the threshold first, so that the arguments are only evaluated for lines that are written.
#define KALVOR_LOG(level, ...)                                                                 \
    do {                                                                                       \
        kalvor::ILogger* kalvorLogger_ = GetLogInstance();                                     \
        if (kalvorLogger_ && kalvorLogger_->GetLevel() <= (level))                             \
            kalvorLogger_->Write(__FILE_NAME__, __LINE__, (level), __func__, __VA_ARGS__);     \
    } while (0)
