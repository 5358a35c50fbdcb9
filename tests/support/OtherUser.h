// Running part of a test as another user, which only root can do (the suite
// runs as root in CI): links and files of someone else, and folders that root
// could write but the other user may not.
#pragma once

#include "ScratchHome.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kalvortest {

// The second user id (and group id) of the tests; no account needs it.
constexpr uid_t kOtherUser = 4242;

// Lets other users pass (not list) the folders from `folder`'s parent up to
// this process's scratch home, which are owner-only, for as long as it lives:
// a process running as another user must reach a folder in there.
class OthersMayPass {
public:
    explicit OthersMayPass(const std::string& folder)
    {
        const std::string& home = kalvor_test::ScratchHomeFolder();
        if (home.empty() || folder.rfind(home + "/", 0) != 0) return;
        for (std::filesystem::path p = std::filesystem::path(folder).parent_path(); p.string().size() >= home.size();
             p = p.parent_path()) {
            struct stat info {};
            if (stat(p.c_str(), &info) == 0 && (info.st_mode & S_IXOTH) == 0 &&
                chmod(p.c_str(), (info.st_mode & 07777) | S_IXOTH) == 0)
                changed_.emplace_back(p.string(), info.st_mode & 07777);
        }
    }
    ~OthersMayPass()
    {
        for (const auto& [path, mode] : changed_) chmod(path.c_str(), mode);
    }
    OthersMayPass(const OthersMayPass&) = delete;
    OthersMayPass& operator=(const OthersMayPass&) = delete;

private:
    std::vector<std::pair<std::string, mode_t>> changed_;
};

// Runs fn (returning an int from 0 to 125) in a child process, as `user`
// (group the same number) when that is not the current user. Returns fn's
// answer, or -1 when the child could not become the user or ended otherwise.
template <class Fn>
int InChildProcess(uid_t user, Fn fn)
{
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (user != geteuid() && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) _exit(126);
        _exit(fn());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 126) return -1;
    return WEXITSTATUS(status);
}

}  // namespace kalvortest
