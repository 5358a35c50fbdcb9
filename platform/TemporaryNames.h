// The temporary names of saves, ".kalvor-<pid>-<random>.tmp", and the sweep
// that removes those that saves killed at the wrong moment left behind.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

namespace kalvor {
namespace file_replacement {

const char kTempPrefix[] = ".kalvor-";
const char kTempSuffix[] = ".tmp";
const size_t kTempLetters = 6;

inline std::string NewTempName()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937 random(std::random_device{}());
    std::string name = kTempPrefix + std::to_string(::getpid()) + "-";
    for (size_t i = 0; i < kTempLetters; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name + kTempSuffix;
}

inline bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

inline bool IsTempLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The largest process id the system hands out, plus one (pid_max). Where it
// cannot be read, the kernel's own ceiling for it.
inline long long ProcessIdLimit()
{
    const long long kCeiling = 4194304;
    const int fd = ::open("/proc/sys/kernel/pid_max", O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kCeiling;
    char text[32];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    long long limit = 0;
    ssize_t i = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9' && limit <= kCeiling; ++i) limit = limit * 10 + (text[i] - '0');
    const bool whole = i > 0 && i < n && text[i] == '\n';
    return whole && limit > 0 && limit <= kCeiling ? limit : kCeiling;
}

// The process that made a temporary name of exactly the form NewTempName
// gives, or 0 for any other name: a file the user named, even one that looks
// much like ours, is never taken for a leftover.
inline pid_t TempOwnerProcess(const std::string& entry, long long pidLimit)
{
    const size_t prefix = sizeof kTempPrefix - 1;
    const size_t letters = entry.size() - (sizeof kTempSuffix - 1) - kTempLetters;
    if (entry.size() < prefix + 2 + kTempLetters + (sizeof kTempSuffix - 1) ||
        entry.compare(0, prefix, kTempPrefix) != 0 || !EndsWith(entry, kTempSuffix) || entry[letters - 1] != '-')
        return 0;
    for (size_t i = letters; i < letters + kTempLetters; ++i)
        if (!IsTempLetter(entry[i])) return 0;
    // A process id as getpid gives it: decimal, no leading zero, below pid_max.
    const size_t digits = letters - 1 - prefix;
    if (digits > 10 || entry[prefix] == '0') return 0;
    long long pid = 0;
    for (size_t i = prefix; i < letters - 1; ++i) {
        if (entry[i] < '0' || entry[i] > '9') return 0;
        pid = pid * 10 + (entry[i] - '0');
    }
    return pid < pidLimit ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files that saves killed at the wrong moment left in
// the folder: ours (same user, regular files) of processes that have ended.
inline void RemoveStaleTemporaries(int folder)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;   // a folder that may not be read keeps them
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    const long long pidLimit = ProcessIdLimit();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = TempOwnerProcess(entry->d_name, pidLimit);
        if (pid == 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace file_replacement
}  // namespace kalvor
