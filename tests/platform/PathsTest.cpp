/*
 * Checks the path, module-file-name and config-folder helpers. The pure string functions are run
 * against tables in both narrow and wide form. The checks that touch the disk work inside a
 * ScratchFolder, and ScopedEnv sets environment variables only for its own block. Process-wide
 * state (the current folder and the module path override) is put back before each test ends, so
 * later tests see the defaults.
 */
#include "platform/ModuleFileName.h"
#include "platform/Paths.h"
#include "platform/ShellFolders.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

using kalvortest::ScopedEnv;
using kalvortest::ScratchFolder;

TEST(Paths, RelativeTestTable)
{
    struct Case {
        const char* path;
        bool relative;
    } cases[] = {{"", true}, {"a.ini", true}, {"./a.ini", true}, {"../x/a.ini", true}, {"/a.ini", false},
                 {"/", false}, {"~/a.ini", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(PathIsRelativeA(c.path), c.relative) << c.path;
        // Each wide path is widened byte by byte, which matches the narrow case only because every
        // path in these tables is ASCII.
        const std::string p(c.path);
        EXPECT_EQ(PathIsRelativeW(std::wstring(p.begin(), p.end())), c.relative) << c.path;
    }
}

TEST(Paths, CombineTable)
{
    struct Case {
        const char* folder;
        const char* file;
        const char* joined;
    } cases[] = {{"/a/b", "c.ini", "/a/b/c.ini"}, {"/a/b/", "c.ini", "/a/b/c.ini"}, {"", "c.ini", "c.ini"},
                 {"/a", "", "/a"},                {"/a", "/abs/c.ini", "/abs/c.ini"}, {"rel", "c", "rel/c"},
                 {"/", "c", "/c"}};
    for (const Case& c : cases) {
        EXPECT_EQ(PathCombineA(c.folder, c.file), c.joined);
        const std::string f(c.folder), n(c.file), j(c.joined);
        EXPECT_EQ(PathCombineW(std::wstring(f.begin(), f.end()), std::wstring(n.begin(), n.end())),
                  std::wstring(j.begin(), j.end()));
    }
    EXPECT_EQ(PathFolderOf(std::string("/x/y/z.ini")), "/x/y");
    // A file at the root keeps "/" as its folder, while a bare name has an empty folder.
    EXPECT_EQ(PathFolderOf(std::string("/z.ini")), "/");
    EXPECT_EQ(PathFolderOf(std::string("z.ini")), "");
}

TEST(Paths, FileExistsAndCurrentFolder)
{
    ScratchFolder dir;
    kalvortest::WriteFile(dir / "f.ini", "x");
    EXPECT_TRUE(PathFileExistsA(dir / "f.ini"));
    EXPECT_TRUE(PathFileExistsA(dir.Path()));
    EXPECT_TRUE(PathFileExistsW(L"/"));
    EXPECT_FALSE(PathFileExistsA(dir / "none"));
    EXPECT_FALSE(PathFileExistsA(""));

    const std::string before = GetCurrentDirectoryString();
    ASSERT_FALSE(before.empty());
    // The old current folder is restored at the end, because later tests in this process resolve
    // relative paths against it.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    // Both sides are made canonical, so a link on the scratch folder's path does not count as a
    // difference.
    EXPECT_EQ(std::filesystem::path(GetCurrentDirectoryString()), std::filesystem::canonical(dir.Path()));
    ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST(Paths, CreateDirectoryTreeMakesParentsOwnerOnly)
{
    ScratchFolder dir;
    const std::string deep = dir / "a/b/c";
    EXPECT_TRUE(CreateDirectoryTree(deep, 0700));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    // Masking with 077 leaves only the group and other bits, so the parents made along the way
    // must be owner-only.
    EXPECT_EQ(kalvortest::FileMode(dir / "a") & 077, 0u);
    EXPECT_TRUE(CreateDirectoryTree(deep, 0700));  // existing: kept
    kalvortest::WriteFile(dir / "file", "x");
    // A regular file in the middle of the path stops the tree from being made.
    EXPECT_FALSE(CreateDirectoryTree(dir / "file/sub", 0700));
    EXPECT_FALSE(CreateDirectoryTree("", 0700));
}

TEST(ModuleFileName, RunningExecutableAndLoadedLibrary)
{
    const std::string self = GetModuleFilePathA();
    EXPECT_EQ(std::filesystem::path(self).filename(), "platform_tests");
    EXPECT_TRUE(std::filesystem::exists(self));
    EXPECT_EQ(GetModuleFilePathW(), std::wstring(self.begin(), self.end()));

    char small[8];
    // With 8 bytes the name is cut: the call returns the buffer size, and the text keeps 7
    // characters plus the terminator.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);  // cut: result is the size
    EXPECT_EQ(std::string(small), self.substr(0, 7));
    std::vector<char> big(self.size() + 1);
    EXPECT_EQ(GetModuleFileNameA(nullptr, big.data(), static_cast<unsigned>(big.size())), self.size());
    EXPECT_EQ(GetModuleFileNameA(nullptr, nullptr, 10), 0u);

    // RTLD_NOLOAD returns a handle only for a library that is already loaded, and the dlclose
    // gives back the reference it took.
    void* library = dlopen("libkalvorlog.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(std::filesystem::path(GetModuleFilePathA(library)).filename(), "libkalvorlog.so");
    dlclose(library);
}

TEST(ModuleFileName, ModulePathIsTheExecutablesFolderUnlessTestsSetIt)
{
    const std::string self = GetModuleFilePathA();
    EXPECT_EQ(GetModulePath(), self.substr(0, self.rfind('/')).c_str());
    EXPECT_NE(GetModulePath().Right(1), "/");
    SetModulePathForTesting("/a/folder of its own");
    EXPECT_EQ(GetModulePath(), "/a/folder of its own");
    // An empty path drops the override, and the executable's folder comes back.
    SetModulePathForTesting("");
    EXPECT_EQ(GetModulePath(), self.substr(0, self.rfind('/')).c_str());
}

TEST(ShellFolders, ConfigFolderFromEnvironmentTable)
{
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/xdg");
        EXPECT_EQ(GetLocalAppDataFolder(), "/tmp/xdg");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
        // A relative XDG_CONFIG_HOME is ignored, so the folder falls back to HOME plus "/.config".
        EXPECT_EQ(GetLocalAppDataFolder(), "/home/tester/.config");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(GetLocalAppDataFolder(), "/home/tester/.config");
        ScopedEnv noHome("HOME", nullptr);
        // Without HOME the account's home folder is used, and that lookup may give nothing. Only
        // the 8-character suffix is checked, because that home is unknown.
        const std::string fromPasswd = GetLocalAppDataFolder();  // the account's home folder
        if (!fromPasswd.empty()) {
            EXPECT_EQ(fromPasswd.substr(fromPasswd.size() - 8), "/.config");
        }
    }
}

TEST(ShellFolders, ProgramFolderIsCreatedOwnerOnly)
{
    ScratchFolder dir;
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    EXPECT_EQ(GetProgramUserFolder(), dir / "cfg/ZQR");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "cfg/ZQR"));
    EXPECT_EQ(kalvortest::FileMode(dir / "cfg/ZQR"), 0700u);
    // A folder that cannot be made still gives its path; writes into it fail later.
    kalvortest::WriteFile(dir / "blocker", "x");
    ScopedEnv blocked("XDG_CONFIG_HOME", (dir / "blocker").c_str());
    // "blocker" is a regular file, so the folder under it cannot be made, yet its path is still
    // returned.
    EXPECT_EQ(GetProgramUserFolder(), dir / "blocker/ZQR");
    EXPECT_FALSE(std::filesystem::exists(dir / "blocker/ZQR"));
}
