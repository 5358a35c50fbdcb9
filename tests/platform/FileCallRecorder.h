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
    std::vector<FileCall> calls_;
    bool refuseUnnamedFiles_;
    int refusals_ = 0;
    std::string lookedAtName_;
    std::function<void()> actBeforeLookingAt_;
};

}  // namespace kalvortest
