// The safe replacement of a file where only its order of calls, or what the
// call interposer makes happen (file systems without unnamed files or
// without reserving, a full disk, a swap between a check and a use), shows
// whether it holds.
#include "platform/FileReplacement.h"
#include "platform/SaveRefusal.h"

#include "FileCallRecorder.h"
#include "LinkSwap.h"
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

// Another member of a shared folder's group swaps the saver's link for one
// of theirs just between the check of the link and its reading: the save
// goes where the link that was checked leads, and nothing outside changes.
TEST(FileReplacement, ALinkSwappedAfterItsCheckIsNotTheOneFollowed)
{
    ScratchFolder dir;
    const std::string mine = dir / "mine.xml", outside = dir / "outside.xml";
    WriteFile(mine, "mine");
    WriteFile(outside, "outside");
    const std::string link = kalvortest::LinkInAGroupFolder(dir.Path(), "doc.xml", mine);
    ASSERT_FALSE(link.empty());
    bool swapped = false;
    int error = -1;
    {
        FileCallRecorder recorder;
        kalvortest::SwapLinkBeforeItIsRead(recorder, link, outside, swapped);
        error = kalvor::ReplaceFileContent(link, "new");
    }
    ASSERT_TRUE(swapped) << "the link was never read through the watched calls";
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadFile(outside), "outside");
    EXPECT_EQ(ReadFile(mine), "new");
    EXPECT_EQ(Names(dir / "shared"), std::vector<std::string>{"doc.xml"});
}

// A chain of the saver's own links is followed up to 40 links, as the
// kernel follows; one more fails with ELOOP and changes nothing.
TEST(FileReplacement, FortyLinksAreFollowedAndFortyOneAreTooMany)
{
    for (const int links : {40, 41}) {
        ScratchFolder dir;
        WriteFile(dir / "file", "old");
        for (int i = 0; i < links; ++i) {
            const std::string next = i + 1 == links ? "file" : "l" + std::to_string(i + 1);
            ASSERT_EQ(symlink(next.c_str(), (dir / ("l" + std::to_string(i))).c_str()), 0);
        }
        EXPECT_EQ(kalvor::ReplaceFileContent(dir / "l0", "new"), links == 40 ? 0 : ELOOP) << links;
        EXPECT_EQ(ReadFile(dir / "file"), links == 40 ? "new" : "old") << links;
        EXPECT_EQ(Names(dir.Path()).size(), static_cast<size_t>(links + 1)) << links;
    }
}

// Where the file system cannot reserve room, the in-place write (a file the
// saver may write in a folder it may not) still fails on a full disk before
// the first old byte is overwritten, and a save that fits leaves exactly the
// new content.
TEST(FileReplacement, AnInPlaceWriteWithoutReservingKeepsTheOldContentOnAFullDisk)
{
    const std::string old(6000, 'o');
    struct Case {
        size_t size;
        off_t room;
        int error;
    } cases[] = {{10000, 8000, ENOSPC}, {10000, 10000, 0}, {3000, 6000, 0}};
    for (const Case& c : cases) {
        ScratchFolder dir;
        const std::string closed = dir / "closed", file = closed + "/doc.xml";
        ASSERT_EQ(mkdir(closed.c_str(), 0755), 0);
        WriteFile(file, old);
        // Root may write any folder: the saver is then a second user id.
        const uid_t saver = geteuid() == 0 ? kalvortest::kOtherUser : geteuid();
        ASSERT_EQ(chown(file.c_str(), saver, saver), 0);
        ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
        const kalvortest::OthersMayPass passage(file);
        const std::string text(c.size, 'n');
        const int error = kalvortest::InChildProcess(saver, [&] {
            kalvor::FileReplacementRules rules;
            rules.writeInPlaceWhenFolderIsClosed = true;
            FileCallRecorder recorder;
            recorder.RefuseReserving();
            recorder.LimitRoom(c.room);
            const int saved = kalvor::ReplaceFileContent(file, text, rules);
            return recorder.Refusals() > 0 ? saved : 101;
        });
        EXPECT_EQ(error, c.error) << c.size << " bytes, room " << c.room << " (101: reserving was never refused)";
        EXPECT_EQ(ReadFile(file), c.error == 0 ? text : old) << c.size << " bytes, room " << c.room;
        ASSERT_EQ(chmod(closed.c_str(), 0755), 0);
        EXPECT_EQ(Names(closed), std::vector<std::string>{"doc.xml"});
    }
}

// The in-place write opens the file it checked, or fails: a file the folder's
// owner renames into its place between the check and the open is not
// written, nor is the file that was checked.
TEST(FileReplacement, AnInPlaceWriteOfAFileReplacedAfterItsCheckFails)
{
    ScratchFolder dir;
    const std::string closed = dir / "closed", file = closed + "/doc.xml", other = closed + "/other.xml";
    ASSERT_EQ(mkdir(closed.c_str(), 0755), 0);
    WriteFile(file, "old");
    WriteFile(other, "other");
    // Root may write any folder: the saver, who owns the folder, is then a second user id.
    const uid_t saver = geteuid() == 0 ? kalvortest::kOtherUser : geteuid();
    for (const std::string& path : {closed, file, other}) ASSERT_EQ(chown(path.c_str(), saver, saver), 0);
    ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
    const kalvortest::OthersMayPass passage(closed);
    const int answer = kalvortest::InChildProcess(saver, [&] {
        kalvor::FileReplacementRules rules;
        rules.writeInPlaceWhenFolderIsClosed = true;
        bool swapped = false;
        FileCallRecorder recorder;
        recorder.BeforeOpeningToWrite([&] {
            swapped = chmod(closed.c_str(), 0755) == 0 && rename(file.c_str(), (closed + "/doc.old").c_str()) == 0 &&
                      rename(other.c_str(), file.c_str()) == 0 && chmod(closed.c_str(), 0555) == 0;
        });
        const int saved = kalvor::ReplaceFileContent(file, "new", rules);
        if (!swapped) return 101;
        return saved == EAGAIN && kalvor::SaveRefusalReason() == "the file " + file + " was replaced meanwhile" ? 0 : 102;
    });
    EXPECT_EQ(answer, 0) << "101: the file was never opened for writing, 102: another answer";
    EXPECT_EQ(ReadFile(file), "other");
    EXPECT_EQ(ReadFile(closed + "/doc.old"), "old");
    ASSERT_EQ(chmod(closed.c_str(), 0755), 0);
    EXPECT_EQ(Names(closed).size(), 2u);
}

}  // namespace
