// Replacing the content of a file safely, for every save that rewrites a
// whole file (settings, XML documents).
//
// The new content goes into a new file in the same folder (unnamed where the
// system allows it, else a short temporary name), is synced, and is renamed
// over the old file: at every moment the file holds the whole old or the
// whole new content, and a failed save leaves it as it was.
//
//  - A file its owner may not write (or the saving user may not) is refused.
//  - Owner and group are kept, the mode is kept within a limit and never
//    widened; a new file gets a mode of the caller's choice under the umask.
//  - A symbolic link is followed only when it and the file it leads to (through
//    every link of a chain) belong to the saving user; any other link, or a
//    link to nothing, fails the save and stays as it is.
//  - Content marked secret is written only into a file of the saving user.
//  - Devices and FIFOs can be written where they are: nothing can be renamed
//    over them.
//  - Temporary names are ".kalvor-<pid>-<random>.tmp"; those of processes
//    that no longer run are removed by the next save into the same folder,
//    and no file of any other name.
//
// Everything is inline so that every library (and the fuzz targets, which
// compile the XML document on its own) can use it without linking more.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>

namespace kalvor {

struct FileReplacementRules {
    // Mode of a file that does not exist yet; the umask applies.
    mode_t newFileMode = 0666;
    // Bits a replaced file keeps at most of its old mode.
    mode_t keptModeLimit = 0777;
    // The content must never reach a file that the saving user does not own.
    bool secret = false;
    // Devices and FIFOs are written where they are; otherwise refused.
    bool writeSpecialFilesInPlace = false;
    // A file that may be written in a folder that may not: written where it
    // is (the one save that is not all-or-nothing); otherwise refused.
    bool writeInPlaceWhenFolderIsClosed = false;
};

namespace file_replacement {

inline std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

inline std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the first error; closes fd in any case.
inline int CloseKeepingError(int fd, int error)
{
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

inline int WriteAll(int fd, const std::string& content)
{
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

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

// The process that made a temporary name of exactly the form NewTempName
// gives, or 0 for any other name: a file the user named, even one that looks
// much like ours, is never taken for a leftover.
inline pid_t TempOwnerProcess(const std::string& entry)
{
    const size_t prefix = sizeof kTempPrefix - 1;
    const size_t letters = entry.size() - (sizeof kTempSuffix - 1) - kTempLetters;
    if (entry.size() < prefix + 2 + kTempLetters + (sizeof kTempSuffix - 1) ||
        entry.compare(0, prefix, kTempPrefix) != 0 || !EndsWith(entry, kTempSuffix) || entry[letters - 1] != '-')
        return 0;
    for (size_t i = letters; i < letters + kTempLetters; ++i)
        if (!IsTempLetter(entry[i])) return 0;
    // A process id as getpid gives it: decimal, no leading zero, fits pid_t.
    const size_t digits = letters - 1 - prefix;
    if (digits > 10 || entry[prefix] == '0') return 0;
    long long pid = 0;
    for (size_t i = prefix; i < letters - 1; ++i) {
        if (entry[i] < '0' || entry[i] > '9') return 0;
        pid = pid * 10 + (entry[i] - '0');
    }
    return pid <= 0x7fffffff ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files that saves killed at the wrong moment left in
// the folder: ours (same user, regular files) of processes that have ended.
inline void RemoveStaleTemporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;   // a folder that may not be read keeps them
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = TempOwnerProcess(entry->d_name);
        if (pid == 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// The new file: unnamed when the system allows it (nothing to leave behind
// until it is named), else under a temporary name. tempName is empty for an
// unnamed file.
inline int CreateNewFile(int folder, mode_t mode, std::string& tempName)
{
    tempName.clear();
#ifdef O_TMPFILE
    const int unnamed = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (unnamed >= 0) return unnamed;
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = NewTempName();
        const int fd = ::openat(folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) tempName.clear();
            return fd;
        }
    }
    tempName.clear();
    errno = EEXIST;
    return -1;
}

// Gives an unnamed file its temporary name, just before the rename.
inline int NameNewFile(int fd, int folder, std::string& tempName)
{
    if (!tempName.empty()) return 0;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = NewTempName();
        int linked = ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT)   // no /proc: the direct form (needs privilege)
            linked = ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            tempName = name;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Writes a device or FIFO where it is: nothing can be renamed over it.
inline int WriteSpecialFile(int folder, const std::string& name, const std::string& content)
{
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = WriteAll(fd, content);
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;   // devices and FIFOs that cannot sync are not at fault
    return CloseKeepingError(fd, error);
}

// Room on disk and under the size limit for size bytes of the open file,
// taken before any of its bytes is overwritten; the file's size and content
// stay as they are. File systems that cannot reserve room go without.
inline int ReserveSize(int fd, size_t size)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return EFBIG;
    if (size == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return 0;
    return errno == EOPNOTSUPP ? 0 : errno;
}

// Overwrites a regular file where it is, for a file that may be written in a
// folder that may not: the one save that is not all-or-nothing. With the room
// reserved first, a full disk or the size limit fails it with the old content
// whole; a crash during the write can still leave a mix of old and new.
inline int OverwriteInPlace(int folder, const std::string& name, const std::string& content)
{
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ReserveSize(fd, content.size());
    if (error == 0) error = WriteAll(fd, content);
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    return CloseKeepingError(fd, error);
}

// The new file takes the old one's owner and group (only root can give a
// file away; others keep the group when they may) and mode within the limit.
inline int TakeOverOwnerAndMode(int fd, const struct stat& old, mode_t limit)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (::geteuid() == 0) return errno;
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    return ::fchmod(fd, old.st_mode & limit) == 0 ? 0 : errno;
}

inline int ReplaceRegularFile(int folder, const std::string& folderPath, const std::string& name,
                              const std::string& content, const struct stat* old, const FileReplacementRules& rules)
{
    RemoveStaleTemporaries(folderPath);
    std::string temp;
    // An existing file's new content is private until it has the old mode.
    const int fd = CreateNewFile(folder, old ? 0600 : rules.newFileMode, temp);
    if (fd < 0) {
        const int error = errno;
        if (old && rules.writeInPlaceWhenFolderIsClosed && (error == EACCES || error == EPERM || error == EROFS))
            return OverwriteInPlace(folder, name, content);
        return error;
    }
    int error = WriteAll(fd, content);
    if (error == 0 && old) error = TakeOverOwnerAndMode(fd, *old, rules.keptModeLimit);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error == 0) error = NameNewFile(fd, folder, temp);
    error = CloseKeepingError(fd, error);
    if (error == 0 && ::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) error = errno;
    if (error != 0) {
        if (!temp.empty()) ::unlinkat(folder, temp.c_str(), 0);
        return error;
    }
    // The rename itself lasts once the folder is synced (where it can be).
    const int sync = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sync >= 0) {
        (void)::fsync(sync);
        ::close(sync);
    }
    return 0;
}

}  // namespace file_replacement

// Where a save to path writes: path itself, or the file at the end of the
// chain of symbolic links at path. The links are read here, where the
// kernel's rule against links planted in shared folders never takes part, so
// a link is followed only when it belongs to the saving user, as does the
// file the chain ends at. Returns 0, or EPERM for a link or linked file of
// someone else, ENOENT for a link to nothing, ELOOP for too long a chain, or
// the error of the lookup; a link that is not followed stays as it is.
inline int ResolveSaveTarget(const std::string& path, std::string& target)
{
    const uid_t user = ::geteuid();
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat st;
        const bool found = ::lstat(current.c_str(), &st) == 0;
        if (!found && (errno != ENOENT || links > 0)) return errno;
        if (!found || !S_ISLNK(st.st_mode)) {
            if (links > 0 && st.st_uid != user) return EPERM;
            target = current;
            return 0;
        }
        if (st.st_uid != user) return EPERM;
        if (links == 40) return ELOOP;   // as many as the kernel follows
        std::string next(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), &next[0], next.size());
        if (length < 0) return errno;
        if (static_cast<size_t>(length) >= next.size()) return ENAMETOOLONG;
        next.resize(static_cast<size_t>(length));
        if (next.empty()) return ENOENT;
        if (next[0] != '/') {
            const std::string folder = file_replacement::FolderOf(current);
            next = (folder == "/" ? "" : folder) + "/" + next;
        }
        current = next;
    }
}

// Replaces the content of the file at path by content (creating it when
// missing) under the rules above. Returns 0, or the errno value of the step
// that failed; the file is then as it was.
inline int ReplaceFileContent(const std::string& path, const std::string& content,
                              const FileReplacementRules& rules = FileReplacementRules())
{
    using namespace file_replacement;
    if (path.empty()) return ENOENT;
    std::string target;
    if (const int error = ResolveSaveTarget(path, target)) return error;
    const std::string folderPath = FolderOf(target);
    const std::string name = NameOf(target);
    struct stat st;
    if (name.empty()) return ::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : ENOENT;

    // Every later step works relative to the folder as it is now.
    const int folder = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return errno;
    int error = 0;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno == ENOENT ? ReplaceRegularFile(folder, folderPath, name, content, nullptr, rules) : errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (S_ISLNK(st.st_mode)) {
        error = ELOOP;   // a link put there since it was looked up
    } else if (rules.secret && st.st_uid != ::geteuid()) {
        error = EPERM;
    } else if (!S_ISREG(st.st_mode)) {
        error = rules.writeSpecialFilesInPlace ? WriteSpecialFile(folder, name, content) : EINVAL;
    } else if (!(st.st_mode & S_IWUSR)) {
        error = EACCES;   // read-only for its owner: root may not overrule that either
    } else if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) {
        error = errno;
    } else {
        error = ReplaceRegularFile(folder, folderPath, name, content, &st, rules);
    }
    ::close(folder);
    return error;
}

}  // namespace kalvor
