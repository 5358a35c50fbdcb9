// Another process that holds the lock settings writers take on a file (an
// exclusive flock on the file itself) until it is released.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace kalvortest {

class LockHolder {
public:
    explicit LockHolder(const std::string& file)
    {
        int ready[2], release[2];
        if (pipe(ready) != 0) return;
        if (pipe(release) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        const char* path = file.c_str();
        pid_ = fork();
        if (pid_ == 0) {
            // Only calls that are safe after fork in a process with threads.
            close(ready[0]);
            close(release[1]);
            const int fd = open(path, O_RDONLY | O_CLOEXEC);
            const char held = fd >= 0 && flock(fd, LOCK_EX) == 0 ? '1' : '0';
            if (write(ready[1], &held, 1) != 1) _exit(1);
            char c;
            while (read(release[0], &c, 1) < 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        releaseFd_ = release[1];
        char held = '0';
        held_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == '1';
        close(ready[0]);
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool Held() const { return held_; }

    void Release()
    {
        if (releaseFd_ >= 0) close(releaseFd_);
        releaseFd_ = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool held_ = false;
};

}  // namespace kalvortest
