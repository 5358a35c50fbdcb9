// The safe replacement of a file where only its order of calls, or a file
// system without unnamed files, shows whether it holds.
#include "platform/FileReplacement.h"

#include "FileCallRecorder.h"
#include "ScratchFolder.h"
#include "tests/support/OtherUser.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using kalvortest::FileCall;
using kalvortest::FileCallRecorder;
using kalvortest::ReadFile;
using kalvortest::ScratchFolder;
using kalvortest::WriteFile;

namespace {

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

ino_t Inode(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The new content is on disk before its name replaces the old file's, with
// unnamed temporary files and without: a crash just after the rename must
// not leave an empty or partial file.
TEST(FileReplacement, TheNewFileIsSyncedBeforeItReplacesTheOldOne)
{
    for (const bool refuseUnnamedFiles : {false, true}) {
        ScratchFolder dir;
        const std::string file = dir / "f.xml";
        WriteFile(file, "old");
        std::vector<FileCall> calls;
        {
            const FileCallRecorder recorder(refuseUnnamedFiles);
            ASSERT_EQ(kalvor::ReplaceFileContent(file, "new"), 0);
            calls = recorder.Calls();
        }
        EXPECT_EQ(ReadFile(file), "new");
        const ino_t replacement = Inode(file);
        const auto rename = std::find_if(calls.begin(), calls.end(), [&](const FileCall& call) {
            return call.kind == FileCall::Rename && call.file == replacement;
        });
        ASSERT_NE(rename, calls.end()) << "refusing unnamed files: " << refuseUnnamedFiles;
        EXPECT_TRUE(std::any_of(calls.begin(), rename, [&](const FileCall& call) {
            return call.kind == FileCall::Sync && call.file == replacement;
        })) << "refusing unnamed files: " << refuseUnnamedFiles;
    }
}

// Where unnamed files cannot be made, the new file has a name from the start:
// a save whose write fails (here at the size limit) removes it again, and the
// folder holds only the original, as it was.
TEST(FileReplacement, AFailedWriteWithoutUnnamedFilesLeavesOnlyTheOriginal)
{
    ScratchFolder dir;
    const std::string file = dir / "f.xml";
    WriteFile(file, "old");
    const int error = kalvortest::InChildProcess(geteuid(), [&] {
        const struct rlimit limit = {4096, 4096};
        if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
        const FileCallRecorder recorder(true);
        const int saved = kalvor::ReplaceFileContent(file, std::string(10000, 'n'));
        return recorder.Refusals() > 0 ? saved : 101;
    });
    EXPECT_EQ(error, EFBIG) << "101: no unnamed file was refused";
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"f.xml"});
    EXPECT_EQ(ReadFile(file), "old");
}

}  // namespace
