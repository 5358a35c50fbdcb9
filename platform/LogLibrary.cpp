// Placeholder logger: writes warnings and errors to stderr. (Replaced by the file logger.)
#include "Log.h"

#include <cstdio>

namespace {
class StderrLogger final : public kalvor::ILogger {
public:
    int GetLevel() override { return kalvor::LOG_WARNING; }
    void Write(const char* file, int line, int level, const char* method, const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        WriteV(file, line, level, method, format, args);
        va_end(args);
    }
    void WriteV(const char* file, int line, int level, const char* method, const char* format, va_list args) override
    {
        fprintf(stderr, "[%d] %s:%d %s: ", level, file, line, method);
        vfprintf(stderr, format, args);
        fputc('\n', stderr);
    }
};
}  // namespace

extern "C" kalvor::ILogger* GetLogInstance()
{
    static StderrLogger logger;
    return &logger;
}
