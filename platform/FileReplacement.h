// Replacing the content of a file safely, for every save that rewrites a
// whole file (settings, XML documents).
//
// The new content goes into a new file in the same folder (unnamed where the
// system allows it, else a short temporary name), is synced, and is renamed
// over the old file: at every moment the file holds the whole old or the
// whole new content, and a failed save leaves it as it was.
//
//  - The path is walked one name at a time from a folder held open, and
//    every check is made on the object then used (see SaveTarget.h for the
//    rules on links).
//  - A file its owner may not write (or the saving user may not) is refused.
//  - Owner and group are kept, the mode is kept within a limit and never
//    widened; a new file gets a mode of the caller's choice under the umask.
//  - Content marked secret is written only into a file of the saving user.
//  - Devices and FIFOs of the saving user can be written where they are:
//    nothing can be renamed over them. The open never waits, so a FIFO
//    without reader fails the save at once.
//  - Temporary names are ".kalvor-<pid>-<random>.tmp"; those of processes
//    that no longer run are removed by the next save into the same folder,
//    and no file of any other name (see TemporaryNames.h).
//  - Refusals leave their reason in SaveRefusalReason (SaveRefusal.h).
//
// Everything is inline so that every library (and the fuzz targets, which
// compile the XML document on its own) can use it without linking more.
#pragma once

#include "SaveRefusal.h"
#include "SaveTarget.h"
#include "TemporaryNames.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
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

// Keeps the first error; closes fd in any case.
inline int CloseKeepingError(int fd, int error)
{
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

inline int WriteAll(int fd, const char* data, size_t size, off_t at)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// For what cannot be written at an offset (FIFOs, character devices).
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

inline bool SameObject(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens for writing the file that was checked (st), or fails: the open never
// waits (a FIFO without reader fails at once) and never follows a link.
inline int OpenChecked(int folder, const SaveTarget& target, const struct stat& checked, int& fd)
{
    fd = ::openat(folder, target.Name().c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return error == ENXIO && S_ISFIFO(checked.st_mode)
                   ? RefuseSave(error, "no program reads the FIFO " + target.Shown())
                   : error;
    }
    struct stat opened;
    int error = ::fstat(fd, &opened) == 0 ? 0 : errno;
    if (error == 0 && !SameObject(opened, checked))
        error = RefuseSave(EAGAIN, "the file " + target.Shown() + " was replaced meanwhile");
    const int flags = error == 0 ? ::fcntl(fd, F_GETFL) : 0;
    if (error == 0 && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) error = errno;
    if (error != 0) {
        ::close(fd);
        fd = -1;
    }
    return error;
}

// Writes a device or FIFO of the saver's where it is: nothing can be renamed over it.
inline int WriteSpecialFile(const SaveTarget& target, const struct stat& checked, const std::string& content)
{
    int fd = -1;
    if (const int error = OpenChecked(target.Folder(), target, checked, fd)) return error;
    int error = WriteAll(fd, content);
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;   // devices and FIFOs that cannot sync are not at fault
    return CloseKeepingError(fd, error);
}

// Writes content over the open file of oldSize bytes so that running out of
// room (full disk, size limit) fails before the first old byte is
// overwritten: the room is reserved first, or where the file system cannot
// reserve it, the part beyond the old end is written first (and cut off
// again on failure).
inline int WriteWithRoomFirst(int fd, const std::string& content, off_t oldSize)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && content.size() > limit.rlim_cur)
        return EFBIG;
    const off_t newSize = static_cast<off_t>(content.size());
    size_t before = content.size();   // bytes still to write from the start
    if (newSize > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize) != 0) {
        if (errno != EOPNOTSUPP) return errno;
        if (newSize > oldSize) {
            before = static_cast<size_t>(oldSize);
            if (const int error = WriteAll(fd, content.data() + before, content.size() - before, oldSize)) {
                (void)::ftruncate(fd, oldSize);
                return error;
            }
        }
    }
    return WriteAll(fd, content.data(), before, 0);
}

// Overwrites a regular file where it is, for a file that may be written in a
// folder that may not: the one save that is not all-or-nothing. A full disk
// or the size limit fails it with the old content whole; a crash during the
// write can still leave a mix of old and new. Only a file with no other hard
// link is written: another name could be any file of the saver's.
inline int OverwriteInPlace(const SaveTarget& target, const struct stat& checked, const std::string& content)
{
    int fd = -1;
    if (const int error = OpenChecked(target.Folder(), target, checked, fd)) return error;
    struct stat st;
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0 && st.st_nlink != 1)
        error = RefuseSave(EPERM, "the file " + target.Shown() + " has other hard links");
    if (error == 0) error = WriteWithRoomFirst(fd, content, st.st_size);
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

inline int ReplaceRegularFile(const SaveTarget& target, const std::string& content, const struct stat* old,
                              const FileReplacementRules& rules)
{
    const int folder = target.Folder();
    RemoveStaleTemporaries(folder);
    std::string temp;
    // An existing file's new content is private until it has the old mode.
    const int fd = CreateNewFile(folder, old ? 0600 : rules.newFileMode, temp);
    if (fd < 0) {
        const int error = errno;
        if (old && rules.writeInPlaceWhenFolderIsClosed && (error == EACCES || error == EPERM || error == EROFS))
            return OverwriteInPlace(target, *old, content);
        return error;
    }
    int error = WriteAll(fd, content);
    if (error == 0 && old) error = TakeOverOwnerAndMode(fd, *old, rules.keptModeLimit);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error == 0) error = NameNewFile(fd, folder, temp);
    error = CloseKeepingError(fd, error);
    if (error == 0 && ::renameat(folder, temp.c_str(), folder, target.Name().c_str()) != 0) error = errno;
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

// Whether the saving user may write the object open (O_PATH) as fd.
inline int MayWrite(int fd, const SaveTarget& target)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::faccessat(AT_FDCWD, self.c_str(), W_OK, AT_EACCESS) == 0) return 0;
    if (errno != ENOENT) return errno;
    // No /proc: the name, in the folder held.
    return ::faccessat(target.Folder(), target.Name().c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

inline const char* KindOf(const struct stat& st)
{
    return S_ISFIFO(st.st_mode) ? "FIFO" : S_ISSOCK(st.st_mode) ? "socket" : S_ISREG(st.st_mode) ? "file" : "device";
}

// Checks the file now at the target (the one object every later step uses)
// and saves content into it.
inline int ReplaceAt(const SaveTarget& target, const std::string& content, const FileReplacementRules& rules)
{
    const int fd = ::openat(target.Folder(), target.Name().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT || target.ThroughLink()) return errno;
        return ReplaceRegularFile(target, content, nullptr, rules);
    }
    struct stat st;
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    const bool others = st.st_uid != ::geteuid();
    if (error != 0) {
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (S_ISLNK(st.st_mode)) {
        error = RefuseSave(ELOOP, "a link was put at " + target.Shown() + " meanwhile");
    } else if (others && (rules.secret || target.ThroughLink() || !S_ISREG(st.st_mode))) {
        error = RefuseSave(EPERM, std::string("the ") + KindOf(st) + " " + target.Shown() + " belongs to another user");
    } else if (!S_ISREG(st.st_mode)) {
        error = rules.writeSpecialFilesInPlace ? WriteSpecialFile(target, st, content) : EINVAL;
    } else if (!(st.st_mode & S_IWUSR)) {
        error = EACCES;   // read-only for its owner: root may not overrule that either
    } else if ((error = MayWrite(fd, target)) == 0) {
        error = ReplaceRegularFile(target, content, &st, rules);
    }
    ::close(fd);
    return error;
}

}  // namespace file_replacement

// Replaces the content of the file at path by content (creating it when
// missing) under the rules above. Returns 0, or the errno value of the step
// that failed (with SaveRefusalReason saying what stood in the way, where
// the code alone does not); the file is then as it was.
inline int ReplaceFileContent(const std::string& path, const std::string& content,
                              const FileReplacementRules& rules = FileReplacementRules())
{
    SaveTarget target;
    if (const int error = target.Walk(path)) return error;
    return file_replacement::ReplaceAt(target, content, rules);
}

// The same for a target already walked (the settings save holds it while it
// locks and reads the file).
inline int ReplaceFileContent(const SaveTarget& target, const std::string& content,
                              const FileReplacementRules& rules = FileReplacementRules())
{
    return file_replacement::ReplaceAt(target, content, rules);
}

}  // namespace kalvor
