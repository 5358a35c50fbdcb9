// Folder listings of the catalogue: sorted, folders and ".xml" files apart.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FolderSearch.h"
#include "tests/support/ScratchHome.h"

namespace {

using Names = std::vector<std::string>;

// Each test starts from an empty folder that SetUp makes and TearDown deletes, together with
// everything in it.
class FolderSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = kalvor_test::MakeTempFolder("kalvor-folders");
        // An empty path means no folder was made. Stopping here keeps MakeFolder and MakeFile from
        // writing under "/" + name.
        ASSERT_FALSE(root.empty());
    }
    // The single quotes keep a path that contains spaces as one shell argument.
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }

    void MakeFolder(const std::string& name) const { ASSERT_EQ(mkdir((root + "/" + name).c_str(), 0700), 0); }
    // The temporary stream closes at the end of the statement, so the file exists on disk before
    // the next call.
    void MakeFile(const std::string& name) const { std::ofstream(root + "/" + name) << "<config/>"; }

    std::string root;
};

TEST_F(FolderSearchTest, ListsSubFoldersSortedByName) {
    for (const char* name : {"b", "Alarm", "a", "_x", ".hidden", "10", "2"})
        MakeFolder(name);
    MakeFile("file.xml");
    MakeFile("plain");
    // "link" resolves to the folder "a" and is expected in the listing. "dangling" resolves to
    // nothing and is expected to be left out, as are both plain files.
    ASSERT_EQ(symlink((root + "/a").c_str(), (root + "/link").c_str()), 0);
    ASSERT_EQ(symlink((root + "/nowhere").c_str(), (root + "/dangling").c_str()), 0);
    // Byte order: digits, upper case, "_", lower case; "." and ".." left out.
    EXPECT_EQ(kalvor::ListSubFolders(root + "/"), (Names{".hidden", "10", "2", "Alarm", "_x", "a", "b", "link"}));
    // The same without the trailing slash.
    EXPECT_EQ(kalvor::ListSubFolders(root).size(), 8u);
}

// Only names whose last four bytes are ".xml", ignoring case, are expected, including the bare
// ".xml". "x.xmlx", "xml", "Get.xml.bak", "notes.txt" and the folder "Folder.xml" must be missing.
// In byte order "." (0x2E) comes before any capital letter.
TEST_F(FolderSearchTest, ListsOnlyFilesEndingInXmlInAnyCase) {
    for (const char* name : {"Reboot.xml", "GetBox.xml", "A&B_1.xml", "notes.txt", "Upper.XML", "x.xmlx", "xml",
                             ".xml", "Get.xml.bak"})
        MakeFile(name);
    MakeFolder("Folder.xml");
    EXPECT_EQ(kalvor::ListFilesWithExtension(root + "/", ".xml"), (Names{".xml", "A&B_1.xml", "GetBox.xml", "Reboot.xml", "Upper.XML"}));
}

TEST_F(FolderSearchTest, MissingFolderListsNothing) {
    EXPECT_TRUE(kalvor::ListSubFolders(root + "/missing/").empty());
    EXPECT_TRUE(kalvor::ListFilesWithExtension(root + "/missing/", ".xml").empty());
    MakeFile("file");
    // With a trailing slash, a path that names a file lists as an empty folder.
    EXPECT_TRUE(kalvor::ListSubFolders(root + "/file/").empty());   // a file, not a folder
}

TEST_F(FolderSearchTest, TellsRegularFilesApart) {
    MakeFile("f.xml");
    MakeFolder("d");
    // A named pipe exists on disk but is not a regular file, so IsRegularFile must reject it just
    // as it rejects the folder and the missing name.
    ASSERT_EQ(mkfifo((root + "/p").c_str(), 0600), 0);
    EXPECT_TRUE(kalvor::IsRegularFile(root + "/f.xml"));
    EXPECT_FALSE(kalvor::IsRegularFile(root + "/d"));
    EXPECT_FALSE(kalvor::IsRegularFile(root + "/p"));
    EXPECT_FALSE(kalvor::IsRegularFile(root + "/missing"));
}

}  // namespace
