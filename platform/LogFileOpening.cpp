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
// nullptr when it may: a regular file of this user with no other name (where
// the system lets anyone link to any file, another user can give some other
// file of this user a second name at the log's place).
const char* Unfit(const struct stat& st)
{
    if (S_ISLNK(st.st_mode)) return "a symbolic link stands there";
    if (S_ISDIR(st.st_mode)) return "a folder stands there";
    if (S_ISFIFO(st.st_mode)) return "a FIFO stands there";
    if (S_ISSOCK(st.st_mode)) return "a socket stands there";
    if (!S_ISREG(st.st_mode)) return "a device stands there";
    if (st.st_uid != geteuid()) return "a file of another user stands there";
    if (st.st_nlink > 1) return "a file with several hard links stands there";
    if (st.st_nlink == 0) return "the log was replaced meanwhile";
    return nullptr;
}

// The log's folder, held while the log is opened, and its name in it.
struct LogPlace {
    int folder = -1;
    std::string name;
    std::string rotated;
};

// Holds the folder of path (as the system resolves it) so that every later
// step names the log relative to that one folder.
int HoldFolder(const std::string& path, LogPlace* place)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    place->name = slash == std::string::npos ? path : path.substr(slash + 1);
    place->rotated = place->name + ".1";
    place->folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return place->folder >= 0 ? 0 : errno;
}

// Moves the open log (opened) aside; nullptr when done, else why not. Only
// names move: no file's content is touched, whatever stands where.
const char* MoveAside(const LogPlace& place, const struct stat& opened)
{
    struct stat now;
    if (fstatat(place.folder, place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return std::strerror(errno);
    if (now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) return "the log was replaced meanwhile";
    struct stat old;
    if (fstatat(place.folder, place.rotated.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (const char* why = Unfit(old)) return why;
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    if (renameat(place.folder, place.name.c_str(), place.folder, place.rotated.c_str()) != 0)
        return std::strerror(errno);
    return nullptr;
}

int Refuse(const std::string& path, const char* why)
{
    std::fprintf(stderr, "kalvor: the log %s is not used (%s); lines go to stderr\n", path.c_str(), why);
    return -1;
}

int OpenInFolder(const std::string& path, const LogPlace& place, long long rotateSize, long long* size)
{
    // A second pass opens the new log after the old one was moved aside.
    for (int pass = 0; pass < 2; ++pass) {
        // O_NOFOLLOW: a link in the log's place is never followed, even to a
        // file of this user; O_NONBLOCK: a FIFO there cannot hold the open.
        const int fd = openat(place.folder, place.name.c_str(),
                              O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
        if (fd < 0) {
            const int error = errno;
            struct stat there;
            const bool seen = fstatat(place.folder, place.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
            const char* why = seen ? Unfit(there) : nullptr;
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
        const char* blocked = MoveAside(place, st);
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

}  // namespace

int OpenOwnLogFile(const std::string& path, long long rotateSize, long long* size)
{
    *size = 0;
    LogPlace place;
    if (const int error = HoldFolder(path, &place)) return Refuse(path, std::strerror(error));
    const int fd = OpenInFolder(path, place, rotateSize, size);
    close(place.folder);
    return fd;
}

}  // namespace kalvor
