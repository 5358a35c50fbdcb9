// The calls a FileCallRecorder watches. Each forwards to the C library's own;
// only a thread with a recorder has its calls recorded (or refused).
#include "FileCallRecorder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

// This is the recorder of this thread, set by its constructor and cleared by its destructor. Calls
// on other threads see null and just forward.
thread_local kalvortest::FileCallRecorder* active = nullptr;

template <class Function>
Function Next(const char* name)
{
    // RTLD_NEXT finds the next definition after this one, the C library's. Each wrapper looks it
    // up once and keeps it in a static.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void RecordSync(int fd)
{
    struct stat info;
    // Records the inode, not the descriptor, so a test can match it to the file's inode after the
    // rename. A descriptor that fstat rejects is not recorded.
    if (active && fstat(fd, &info) == 0) active->Record(kalvortest::FileCall::Sync, info.st_ino);
}

// O_TMPFILE shares bits with O_DIRECTORY, so only the whole mask means an unnamed file; a plain
// directory open does not match.
bool OpensUnnamedFile(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

mode_t ModeArgument(int flags, va_list arguments)
{
    // A mode is passed only with O_CREAT or O_TMPFILE; reading one otherwise would take an
    // argument that is not there.
    return (flags & O_CREAT) || OpensUnnamedFile(flags) ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
}

using OpenAtFunction = int (*)(int, const char*, int, ...);

int OpenAt(OpenAtFunction next, int folder, const char* path, int flags, mode_t mode)
{
    // The refusal comes first, before any step runs or the real open happens.
    if (active && active->RefusesUnnamedFiles() && OpensUnnamedFile(flags)) {
        active->Refused();
        errno = EOPNOTSUPP;
        return -1;
    }
    // An existing file is opened to write when write access is asked, nothing is created, and the
    // call is not O_PATH, which only locates a file.
    const bool opensExistingToWrite = (flags & O_ACCMODE) != O_RDONLY && !(flags & (O_CREAT | O_PATH)) &&
                                      !OpensUnnamedFile(flags);
    if (active && opensExistingToWrite) {
        const std::function<void()> step = active->TakeStepBeforeOpeningToWrite();
        // Taking the step clears it, so it runs once. It runs before the real open, so the open
        // sees what it changed.
        if (step) step();
    }
    return next(folder, path, flags, mode);
}

int Reserve(int (*next)(int, int, off_t, off_t), int fd, int mode, off_t offset, off_t length)
{
    if (active && active->RefusesReserving()) {
        active->Refused();
        errno = EOPNOTSUPP;
        return -1;
    }
    return next(fd, mode, offset, length);
}

// How much of a write of count bytes at offset the room allows (-1: none,
// with errno ENOSPC); count when there is no limit.
ssize_t RoomFor(int fd, size_t count, off_t offset)
{
    struct stat info;
    // With no recorder, no limit, or a descriptor that is not a regular file, the whole write
    // passes.
    if (!active || active->Room() < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return count;
    const off_t room = active->Room();
    if (offset + static_cast<off_t>(count) <= room) return count;
    if (offset >= room) {
        errno = ENOSPC;
        return -1;
    }
    // With room 8000, a 10000-byte write at 0 passes 8000 bytes, and the next write, at 8000,
    // fails.
    return room - offset;
}

void StepBeforeReadingLink()
{
    if (!active) return;
    const std::function<void()> step = active->TakeStepBeforeReadingLink();
    if (step) step();
}

}  // namespace

namespace kalvortest {

FileCallRecorder::FileCallRecorder(bool refuseUnnamedFiles) : refuseUnnamedFiles_(refuseUnnamedFiles)
{
    // A second recorder on the same thread replaces this one, and destroying either clears the
    // pointer.
    active = this;
}

FileCallRecorder::~FileCallRecorder() { active = nullptr; }

void FileCallRecorder::BeforeLookingAt(const std::string& name, std::function<void()> act)
{
    lookedAtName_ = name;
    actBeforeLookingAt_ = std::move(act);
}

std::function<void()> FileCallRecorder::TakeActBeforeLookingAt(const char* path)
{
    const size_t length = std::strlen(path);
    std::function<void()> act;
    // Matches by suffix: the name "doc.xml" matches "/d/shared/doc.xml", and a path shorter than
    // the name never matches. The swap leaves the stored act empty, so it runs once.
    if (actBeforeLookingAt_ && length >= lookedAtName_.size() &&
        lookedAtName_.compare(path + length - lookedAtName_.size()) == 0)
        act.swap(actBeforeLookingAt_);
    return act;
}

}  // namespace kalvortest

extern "C" {

int fsync(int fd)
{
    static const auto next = Next<int (*)(int)>("fsync");
    RecordSync(fd);
    return next(fd);
}

int fdatasync(int fd)
{
    static const auto next = Next<int (*)(int)>("fdatasync");
    RecordSync(fd);
    return next(fd);
}

int renameat(int oldFolder, const char* oldName, int newFolder, const char* newName)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    struct stat info;
    // Stats the entry before renaming, while oldName still names it. AT_SYMLINK_NOFOLLOW records a
    // link itself rather than its target.
    if (active && fstatat(oldFolder, oldName, &info, AT_SYMLINK_NOFOLLOW) == 0)
        active->Record(kalvortest::FileCall::Rename, info.st_ino);
    return next(oldFolder, oldName, newFolder, newName);
}

int fstatat(int folder, const char* path, struct stat* info, int flags) noexcept
{
    static const auto next = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    if (active) {
        // The act runs before the real lookup, so the lookup sees what it changed.
        if (const auto act = active->TakeActBeforeLookingAt(path)) act();
    }
    return next(folder, path, info, flags);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    // The mode must be read between va_start and va_end, before the shared OpenAt takes over.
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    static const auto next = Next<OpenAtFunction>("openat");
    return OpenAt(next, folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    static const auto next = Next<OpenAtFunction>("openat64");
    return OpenAt(next, folder, path, flags, mode);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    static const auto next = Next<int (*)(int, int, off_t, off_t)>("fallocate");
    return Reserve(next, fd, mode, offset, length);
}

int fallocate64(int fd, int mode, off_t offset, off_t length)
{
    static const auto next = Next<int (*)(int, int, off_t, off_t)>("fallocate64");
    return Reserve(next, fd, mode, offset, length);
}

ssize_t write(int fd, const void* data, size_t count)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    // write has no offset, so the current file position is asked for. When room runs out, a short
    // count is written and returned.
    const ssize_t allowed = active ? RoomFor(fd, count, lseek(fd, 0, SEEK_CUR)) : static_cast<ssize_t>(count);
    return allowed < 0 ? -1 : next(fd, data, static_cast<size_t>(allowed));
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t allowed = RoomFor(fd, count, offset);
    return allowed < 0 ? -1 : next(fd, data, static_cast<size_t>(allowed), offset);
}

ssize_t pwrite64(int fd, const void* data, size_t count, off_t offset)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    const ssize_t allowed = RoomFor(fd, count, offset);
    return allowed < 0 ? -1 : next(fd, data, static_cast<size_t>(allowed), offset);
}

ssize_t readlink(const char* path, char* text, size_t size)
{
    static const auto next = Next<ssize_t (*)(const char*, char*, size_t)>("readlink");
    // The step runs before the real call, so the link that is read is the one the step left.
    StepBeforeReadingLink();
    return next(path, text, size);
}

ssize_t readlinkat(int folder, const char* path, char* text, size_t size)
{
    static const auto next = Next<ssize_t (*)(int, const char*, char*, size_t)>("readlinkat");
    StepBeforeReadingLink();
    return next(folder, path, text, size);
}

}  // extern "C"
