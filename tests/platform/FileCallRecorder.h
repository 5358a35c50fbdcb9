// Watches the calls on which a save's durability rests, on the thread that
// made the recorder: which file is synced and which is renamed, in order. It
// can also refuse unnamed temporary files (O_TMPFILE), as file systems
// without them do, and act as another process would right before a file is
// looked at by name. The test executable defines fsync, fdatasync, renameat,
// openat and fstatat itself (FileCallRecorder.cpp), in front of the C library's.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>
#include <utility>

namespace kalvortest {

struct FileCall {
    enum Kind { Sync, Rename } kind;
    ino_t file;   // the file synced, or the one renamed
};

class FileCallRecorder {
public:
    explicit FileCallRecorder(bool refuseUnnamedFiles = false);
    ~FileCallRecorder();
    FileCallRecorder(const FileCallRecorder&) = delete;
    FileCallRecorder& operator=(const FileCallRecorder&) = delete;

    // File systems that cannot reserve room, a full disk, and other
    // processes acting between a check and a use (through fallocate, write,
    // pwrite and readlink(at), defined here too):
    // fallocate answers EOPNOTSUPP (counted in Refusals).
    void RefuseReserving() { refuseReserving_ = true; }
    bool RefusesReserving() const { return refuseReserving_; }
    // Writes that would take a regular file beyond bytes fail with ENOSPC
    // from there on (partly done up to it).
    void LimitRoom(off_t bytes) { room_ = bytes; }
    off_t Room() const { return room_; }
    // step runs once, just before the next link is read.
    void BeforeReadingLink(std::function<void()> step) { beforeReadingLink_ = std::move(step); }
    std::function<void()> TakeStepBeforeReadingLink() { return std::exchange(beforeReadingLink_, nullptr); }
    // step runs once, just before an existing file is next opened for writing.
    void BeforeOpeningToWrite(std::function<void()> step) { beforeOpeningToWrite_ = std::move(step); }
    std::function<void()> TakeStepBeforeOpeningToWrite() { return std::exchange(beforeOpeningToWrite_, nullptr); }

    const std::vector<FileCall>& Calls() const { return calls_; }
    bool RefusesUnnamedFiles() const { return refuseUnnamedFiles_; }
    // How many unnamed files were refused: none means the watch was not in effect.
    int Refusals() const { return refusals_; }
    void Record(FileCall::Kind kind, ino_t file) { calls_.push_back({kind, file}); }
    void Refused() { ++refusals_; }

    // Runs act once, right before the next fstatat of this thread whose path
    // ends in name: between what was checked before and that look.
    void BeforeLookingAt(const std::string& name, std::function<void()> act);
    // The act due before looking at path, taken (empty when none is).
    std::function<void()> TakeActBeforeLookingAt(const char* path);

private:
    bool refuseReserving_ = false;
    off_t room_ = -1;
    std::function<void()> beforeReadingLink_;
    std::function<void()> beforeOpeningToWrite_;
    std::vector<FileCall> calls_;
    bool refuseUnnamedFiles_;
    int refusals_ = 0;
    std::string lookedAtName_;
    std::function<void()> actBeforeLookingAt_;
};

}  // namespace kalvortest
