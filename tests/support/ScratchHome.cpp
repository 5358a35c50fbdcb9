// Linked into every test executable (see ScratchHome.h). A process that is
// killed or hangs never gets to remove its folder, so each new one first
// removes the folders of ours whose process has ended: the folder's name
// carries the id of the process that made it.
#include "ScratchHome.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The build's own folder for test files (tests/CMakeLists.txt): nothing a
// test makes lands in the machine's shared temporary folder. Others may pass
// it but not list it (a test that runs a process as another user needs a way
// in to a folder of its own); each home in it is owner-only.
const char kScratchRoot[] = KALVOR_TEST_SCRATCH_ROOT;
const char kPrefix[] = "kalvor-test-home-";   // then "<process id>-XXXXXX"

// The process id in a scratch home's name, 0 when the name is not one.
pid_t OwnerProcess(const char* name)
{
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return 0;
    const char* digits = name + sizeof kPrefix - 1;
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '-' || errno != 0 || pid <= 0) return 0;
    return static_cast<pid_t>(pid);
}

bool ProcessRuns(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

namespace kalvor_test {

std::string ScratchHomePrefix(int processId) { return kPrefix + std::to_string(processId) + "-"; }

void RemoveStaleScratchHomes(const std::string& parent)
{
    DIR* folder = opendir(parent.c_str());
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        const pid_t pid = OwnerProcess(entry->d_name);
        if (pid == 0 || ProcessRuns(pid)) continue;
        const std::string path = parent + "/" + entry->d_name;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) continue;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    closedir(folder);
}

}  // namespace kalvor_test

namespace {

class ScratchHome {
public:
    ScratchHome()
    {
        if ((mkdir(kScratchRoot, 0711) != 0 && errno != EEXIST) || chmod(kScratchRoot, 0711) != 0) return;
        kalvor_test::RemoveStaleScratchHomes(kScratchRoot);
        std::string pattern = std::string(kScratchRoot) + "/" + kalvor_test::ScratchHomePrefix(getpid()) + "XXXXXX";
        if (!mkdtemp(&pattern[0])) return;
        const std::string temp = pattern + "/tmp";
        if (mkdir(temp.c_str(), 0700) != 0) {
            rmdir(pattern.c_str());
            return;
        }
        folder_ = pattern;
        setenv("HOME", folder_.c_str(), 1);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            setenv(name, (folder_ + "/" + name).c_str(), 1);
        // Temporary files of the tests and of what they start go in here too.
        setenv("TMPDIR", temp.c_str(), 1);
        // No session bus: where none is named the toolkit would start one
        // (and with it a daemon reading the per-user folders); the
        // accessibility bridge would start a bus of its own.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder_ + "/no-session-bus").c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);
    }
    ~ScratchHome()
    {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};

}  // namespace

namespace kalvor_test {

const std::string& ScratchHomeFolder()
{
    static const ScratchHome home;
    return home.Folder();
}

std::string MakeTempFolder(const std::string& name)
{
    std::string pattern = ScratchHomeFolder() + "/tmp/" + name + "-XXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

}  // namespace kalvor_test

namespace {
// Before main, so that nothing reads the real folders first.
const bool scratchHomeReady = !kalvor_test::ScratchHomeFolder().empty();
}  // namespace
