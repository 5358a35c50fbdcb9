// The logging library's exports. The process's logger writes to
// <per-user folder>/<program>.log; its threshold is the setting LogLevel of
// section LOG in the per-user settings files, <program>.local.ini first, then
// <program>.ini (1 trace, 2 warnings, 3 errors only; default 2).
#include "Log.h"

#include "LogFileLogger.h"
#include "ModuleFileName.h"
#include "Paths.h"
#include "PrivateProfile.h"
#include "ShellFolders.h"

namespace {

std::string ProgramBaseName()
{
    const std::string path = GetModuleFilePathA();
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name.empty() ? std::string("kalvor") : name;
}

kalvor::ILogger* MakeProcessLogger()
{
    const std::string folder = GetProgramUserFolder();
    const std::string base = ProgramBaseName();
    int threshold = kalvor::LOG_WARNING;
    std::string logPath;
    if (!folder.empty()) {
        // As every setting is read: a non-empty value in the local override wins.
        char value[32] = {};
        if (GetPrivateProfileStringA("LOG", "LogLevel", "", value, sizeof value,
                                     PathCombineA(folder, base + ".local.ini").c_str()) == 0)
            GetPrivateProfileStringA("LOG", "LogLevel", "", value, sizeof value,
                                     PathCombineA(folder, base + ".ini").c_str());
        threshold = kalvor::ParseLogThreshold(value);
        logPath = PathCombineA(folder, base + ".log");
    }
    return new kalvor::FileLogger(logPath, threshold);
}

}  // namespace

extern "C" kalvor::ILogger* GetLogInstance()
{
    // Made once, thread-safely, and never destroyed: threads that still log
    // while the process exits must not meet a destroyed logger.
    static kalvor::ILogger* const logger = MakeProcessLogger();
    return logger;
}

extern "C" kalvor::ILogger* CreateFileLogger(const char* path, int threshold)
{
    return new kalvor::FileLogger(path ? path : "", threshold);
}

extern "C" void DestroyFileLogger(kalvor::ILogger* logger)
{
    delete static_cast<kalvor::FileLogger*>(logger);
}
