#include "LogFileOpening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kalvor {

namespace {

// Why what st describes may not serve as the log (or as the old log), or
// nullptr when it may: a regular file of this user.
const char* Unfit(const struct stat& st)
{
    if (S_ISLNK(st.st_mode)) return "a symbolic link stands there";
    if (S_ISDIR(st.st_mode)) return "a folder stands there";
    if (S_ISFIFO(st.st_mode)) return "a FIFO stands there";
    if (S_ISSOCK(st.st_mode)) return "a socket stands there";
    if (!S_ISREG(st.st_mode)) return "a device stands there";
    if (st.st_uid != geteuid()) return "a file of another user stands there";
    return nullptr;
}

// Moves the open log (opened) aside; nullptr when done, else why not. Only
// names move: no file's content is touched, whatever stands where.
const char* MoveAside(const std::string& path, const struct stat& opened)
{
    struct stat now;
    if (lstat(path.c_str(), &now) != 0) return std::strerror(errno);
    if (now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) return "the log was replaced meanwhile";
    const std::string rotated = path + ".1";
    struct stat old;
    if (lstat(rotated.c_str(), &old) == 0) {
        if (const char* why = Unfit(old)) return why;
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    if (rename(path.c_str(), rotated.c_str()) != 0) return std::strerror(errno);
    return nullptr;
}

int Refuse(const std::string& path, const char* why)
{
    std::fprintf(stderr, "kalvor: the log %s is not used (%s); lines go to stderr\n", path.c_str(), why);
    return -1;
}

}  // namespace

int OpenOwnLogFile(const std::string& path, long long rotateSize, long long* size)
{
    *size = 0;
    // A second pass opens the new log after the old one was moved aside.
    for (int pass = 0; pass < 2; ++pass) {
        // O_NOFOLLOW: a link in the log's place is never followed, even to a
        // file of this user; O_NONBLOCK: a FIFO there cannot hold the open.
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
        if (fd < 0) {
            const int error = errno;
            struct stat there;
            const char* why = lstat(path.c_str(), &there) == 0 ? Unfit(there) : nullptr;
            return Refuse(path, why ? why : std::strerror(error));
        }
        struct stat st;
        if (const char* why = fstat(fd, &st) != 0 ? std::strerror(errno) : Unfit(st)) {
            close(fd);
            return Refuse(path, why);
        }
        if (st.st_size <= rotateSize || pass == 1) {
            *size = st.st_size;
            return fd;
        }
        const char* blocked = MoveAside(path, st);
        if (!blocked) {
            close(fd);
            continue;
        }
        // The limit holds anyway; only the checked file is cut.
        std::fprintf(stderr, "kalvor: the log %s cannot be moved aside to %s.1 (%s); it starts afresh\n",
                     path.c_str(), path.c_str(), blocked);
        if (ftruncate(fd, 0) != 0) {
            const int error = errno;
            close(fd);
            return Refuse(path, std::strerror(error));
        }
        return fd;
    }
    return -1;
}

}  // namespace kalvor
