/*
 * Exercises CIniFile's lookup across three files, its writes, its path resolution and the
 * process-wide instances. A read looks at the local-override file first, then the primary file,
 * then the fallback file under the conditions the LookupTable cases list. Empty local values are
 * passed over, and writes change only the primary file. A relative name resolves to the current
 * folder only when the file exists there, otherwise beside the running program. Per-user files
 * live in a ZQR folder under XDG_CONFIG_HOME with owner-only modes. Tests of the process-wide
 * objects run in a forked child so that each one starts with fresh instances.
 */
#include "common/IniFile.h"

#include "platform/ModuleFileName.h"
#include "tests/platform/ScratchFolder.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

using kalvortest::ReadFile;
using kalvortest::ScopedEnv;
using kalvortest::ScratchFolder;
using kalvortest::WriteFile;

namespace {

// Widens each byte to one wide character with no decoding, which matches a real conversion only
// for ASCII text.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Changes the current folder for one scope.
class ScopedCurrentFolder {
public:
    // The old folder is saved before the change so that the destructor can restore it when the
    // scope ends, even after a failed ASSERT returns early.
    explicit ScopedCurrentFolder(const std::string& folder) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentFolder() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

// Primary, local-override and fallback files in one scratch folder.
class IniFileReadOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each key name tells where its values sit: LocalWins is set in the local and primary
        // files, LocalEmpty is empty only in the local file, PrimaryEmpty is empty in the primary
        // file but set in the fallback, and BothEmpty is empty in both the primary and fallback
        // files.
        WriteFile(dir / "s.local.ini", "[S]\nLocalWins=from local\nLocalEmpty=\n");
        WriteFile(dir / "s.ini",
                  "[S]\nLocalWins=from primary\nLocalEmpty=from primary\nPrimaryEmpty=\nPrimaryOnly=primary\n"
                  "BothEmpty=\n");
        WriteFile(dir / "fallback.ini", "[S]\nPrimaryEmpty=from fallback\nFallbackOnly=fallback\nBothEmpty=\n");
    }
    ScratchFolder dir;
};

}  // namespace

TEST_F(IniFileReadOrder, LookupTable)
{
    // With the flag false and an absolute name, the primary path is used as given, and the local
    // path gets .local before .ini.
    const CIniFile ini(W(dir / "s.ini"), false, W(dir / "fallback.ini"));
    EXPECT_EQ(ini.GetLocalPath(), W(dir / "s.local.ini"));
    struct Case {
        const wchar_t* key;
        const wchar_t* def;
        const wchar_t* expected;
    } cases[] = {
        {L"LocalWins", L"d", L"from local"},       // a non-empty local value wins
        {L"LocalEmpty", L"d", L"from primary"},    // an empty local value is ignored
        {L"PrimaryOnly", L"d", L"primary"},
        {L"FallbackOnly", L"d", L"d"},             // non-empty default: the fallback is never opened
        {L"FallbackOnly", L"", L"fallback"},       // empty default: the fallback answers
        {L"PrimaryEmpty", L"d", L"from fallback"}, // empty in the primary file: the fallback answers
        {L"BothEmpty", L"d", L""},                 // found empty everywhere: no default
        {L"Nowhere", L"d", L"d"},
        {L"Nowhere", L"", L""},
        {L"localwins", L"d", L"from local"},       // keys match without regard to case
    };
    for (const Case& c : cases) {
        // Every case goes through three overloads: wide C strings, wide std::strings with the
        // section written in lower case, and narrow std::strings. This shows that section names
        // also match without regard to case.
        EXPECT_EQ(ini.GetString(c.key, c.def, L"S"), c.expected) << c.key;
        EXPECT_EQ(ini.GetString(std::wstring(c.key), std::wstring(c.def), std::wstring(L"s")), c.expected);
        const std::wstring k(c.key), d(c.def), e(c.expected);
        EXPECT_EQ(ini.GetString(std::string(k.begin(), k.end()), std::string(d.begin(), d.end()), std::string("S")),
                  std::string(e.begin(), e.end()));
    }
}

TEST_F(IniFileReadOrder, FallbackMissingOrUnset)
{
    // The fallback now holds section S but not PrimaryEmpty, so that lookup runs out and returns
    // the default.
    WriteFile(dir / "fallback.ini", "[S]\nOther=1\n");
    const CIniFile withFallback(W(dir / "s.ini"), false, W(dir / "fallback.ini"));
    EXPECT_EQ(withFallback.GetString(L"PrimaryEmpty", L"dflt", L"S"), L"dflt");
    // An empty fallback name means there is no fallback file. PrimaryEmpty then reads as its empty
    // primary value rather than the default.
    const CIniFile noFallback(W(dir / "s.ini"), false, L"");
    EXPECT_EQ(noFallback.GetFallbackPath(), L"");
    EXPECT_EQ(noFallback.GetString(L"PrimaryEmpty", L"dflt", L"S"), L"");
    EXPECT_EQ(noFallback.GetString(L"FallbackOnly", L"", L"S"), L"");
}

TEST_F(IniFileReadOrder, WriteGoesToPrimaryAndLocalStillWins)
{
    const CIniFile ini(W(dir / "s.ini"), false, W(dir / "fallback.ini"));
    // These snapshots, taken before the write, prove below that only the primary file changes.
    const std::string localBefore = ReadFile(dir / "s.local.ini"), fallbackBefore = ReadFile(dir / "fallback.ini");
    EXPECT_TRUE(ini.SetString(L"LocalWins", L"new", L"S"));
    // The local file still holds "from local", so the new primary value stays hidden from reads.
    EXPECT_EQ(ini.GetString(L"LocalWins", L"d", L"S"), L"from local");
    EXPECT_NE(ReadFile(dir / "s.ini").find("LocalWins=new\n"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "s.local.ini"), localBefore);
    EXPECT_EQ(ReadFile(dir / "fallback.ini"), fallbackBefore);
}

TEST_F(IniFileReadOrder, NullValueWritesEmptyKeyAndNullReadsAsEmpty)
{
    const CIniFile ini(W(dir / "s.ini"), false, L"");
    // A null value writes the key with nothing after the = sign. This is checked in the raw file
    // text for both the wide and narrow forms.
    EXPECT_TRUE(ini.SetString(L"PrimaryOnly", static_cast<const wchar_t*>(nullptr), L"S"));
    EXPECT_NE(ReadFile(dir / "s.ini").find("PrimaryOnly=\n"), std::string::npos);
    EXPECT_TRUE(ini.SetString("Narrow", static_cast<const char*>(nullptr), "S"));
    EXPECT_NE(ReadFile(dir / "s.ini").find("Narrow=\n"), std::string::npos);
    // A null default behaves like an empty one, both for a found key and for a missing one.
    EXPECT_EQ(ini.GetString(L"PrimaryOnly", static_cast<const wchar_t*>(nullptr), L"S"), L"");
    EXPECT_EQ(ini.GetString("Missing", static_cast<const char*>(nullptr), "S"), "");
}

TEST_F(IniFileReadOrder, EmptyKeyOrSectionListsNames)
{
    const CIniFile ini(W(dir / "s.ini"), false, L"");
    // The local-override file answers first: its names are the result.
    EXPECT_EQ(ini.GetString(L"", L"", L"S"), std::wstring(L"LocalWins\0LocalEmpty\0", 21));
    // An empty section lists the section names in the same way. The local file's only section
    // gives S followed by one NUL.
    EXPECT_EQ(ini.GetString(std::string(), std::string(), std::string()), std::string("S\0", 2));
    // A null key in a missing section yields empty text.
    EXPECT_EQ(ini.GetString(static_cast<const char*>(nullptr), nullptr, "Nowhere"), "");
}

TEST(IniFile, AllFourFormsWriteAndRead)
{
    ScratchFolder dir;
    const CIniFile ini(W(dir / "f.ini"), false, L"");
    // A value holding an = sign and blanks reads back whole.
    EXPECT_TRUE(ini.SetString(std::string("a"), std::string("1 = one"), std::string("S")));
    EXPECT_TRUE(ini.SetString("b", "2", "S"));
    // A non-ASCII wide value is stored as UTF-8, as the raw file comparison below shows, and the
    // narrow read returns those same bytes.
    EXPECT_TRUE(ini.SetString(std::wstring(L"c"), std::wstring(L"drei ü"), std::wstring(L"S")));
    EXPECT_TRUE(ini.SetString(L"d", L"4", L"S"));
    EXPECT_EQ(ini.GetString(L"a", L"", L"S"), L"1 = one");
    EXPECT_EQ(ini.GetString("b", "", "S"), "2");
    EXPECT_EQ(ini.GetString(std::string("c"), std::string(), std::string("S")), "drei ü");
    EXPECT_EQ(ini.GetString(std::wstring(L"d"), std::wstring(), std::wstring(L"S")), L"4");
    // Keys appear in write order under a single section header, with every line ended by a
    // newline.
    EXPECT_EQ(ReadFile(dir / "f.ini"), "[S]\na=1 = one\nb=2\nc=drei ü\nd=4\n");
    // A value containing a line break is refused with false.
    EXPECT_FALSE(ini.SetString(L"user", L"line\nbreak", L"S"));
    EXPECT_TRUE(ini.FileExists());
    // FileExists is false both for a missing file and for an empty name.
    EXPECT_FALSE(CIniFile(W(dir / "none.ini"), false, L"").FileExists());
    EXPECT_FALSE(CIniFile(L"", false, L"").FileExists());
}

TEST(IniFile, HugeValueIsCutTo2047Characters)
{
    ScratchFolder dir;
    // Big is longer than the limit and Exact sits right at it: a 2047-character value comes back
    // whole, and a longer one is cut to 2047.
    WriteFile(dir / "f.ini", "[S]\nBig=" + std::string(5000, 'x') + "\nExact=" + std::string(2047, 'y') + "\n");
    const CIniFile ini(W(dir / "f.ini"), false, L"");
    EXPECT_EQ(ini.GetString(L"Big", L"", L"S"), std::wstring(2047, L'x'));
    EXPECT_EQ(ini.GetString("Big", "", "S"), std::string(2047, 'x'));
    EXPECT_EQ(ini.GetString(L"Exact", L"", L"S"), std::wstring(2047, L'y'));
}

TEST(IniFile, GarbageAndMissingFinalNewline)
{
    ScratchFolder dir;
    // The text holds stray bytes before any section, blanks inside the section brackets, control
    // and stray bytes in a key line, a comment line, blanks around =, a key with no name, a header
    // missing its closing bracket, and a last line with no newline.
    static const char kGarbage[] = "\xEF\xBB\xBFjunk\n[ CONFIG ]\n\x01\x02 = \xFF\n;User=commented\nUser = admin\n"
                                   "=nameless\n[broken\nIP=127.0.0.1";
    WriteFile(dir / "f.ini", std::string(kGarbage, sizeof kGarbage - 1));
    const CIniFile ini(W(dir / "f.ini"), false, L"");
    // Blanks inside the brackets still name CONFIG, and blanks around = are dropped from both the
    // key and the value.
    EXPECT_EQ(ini.GetString(L"User", L"d", L"CONFIG"), L"admin");
    // A header without its ] still opens section broken, and the final line counts even though it
    // has no newline.
    EXPECT_EQ(ini.GetString(L"IP", L"d", L"broken"), L"127.0.0.1");
    EXPECT_TRUE(ini.SetString(L"Password", L"pw", L"CONFIG"));
    // The unterminated last line must still read the same after a rewrite, so the new key was not
    // run into it.
    EXPECT_EQ(ini.GetString(L"IP", L"d", L"broken"), L"127.0.0.1");
    EXPECT_EQ(ini.GetString(L"Password", L"d", L"CONFIG"), L"pw");
    // Lines the parser skips, such as the comment, survive the rewrite.
    EXPECT_NE(ReadFile(dir / "f.ini").find(";User=commented\n"), std::string::npos);
}

TEST(IniFile, LocalOverridePathExamples)
{
    struct Case {
        const wchar_t* primary;
        const wchar_t* local;
    } cases[] = {
        {L"/x/Kalvor.ini", L"/x/Kalvor.local.ini"}, {L"Kalvor.ini", L"Kalvor.local.ini"},
        {L"/a.b/settings", L"/a.local.b/settings"}, {L"/x/settings", L".local/x/settings"},
        {L"", L".local"},                           {L"/x/my.app.ini", L"/x/my.app.local.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeLocalOverridePath(c.primary), c.local) << c.primary;
    const CIniFile absolute(L"/a.b/settings", true, L"");
    EXPECT_EQ(absolute.GetPrimaryPath(), L"/a.b/settings");  // absolute names are taken unchanged
    EXPECT_EQ(absolute.GetLocalPath(), L"/a.local.b/settings");
    // An empty name with the flag set stays empty instead of moving into a per-user folder, yet
    // its local path is still .local.
    const CIniFile empty(L"", true, L"");
    EXPECT_EQ(empty.GetPrimaryPath(), L"");
    EXPECT_EQ(empty.GetLocalPath(), L".local");
}

TEST(IniFile, RelativeNameResolvesToCurrentFolderOnlyWhenFileIsThere)
{
    ScratchFolder dir;
    // The scratch folder becomes current, so whether here.ini exists there decides the result.
    ScopedCurrentFolder cwd(dir.Path());
    const std::wstring current = W(std::filesystem::current_path().string());
    const std::wstring besideProgram = W(std::filesystem::path(GetModuleFilePathA()).parent_path().string());
    // here.ini does not exist yet, so the name resolves beside the running program.
    EXPECT_EQ(CIniFile(L"here.ini", false, L"").GetPrimaryPath(), besideProgram + L"/here.ini");
    WriteFile(dir / "here.ini", "");
    EXPECT_EQ(CIniFile(L"here.ini", false, L"").GetPrimaryPath(), current + L"/here.ini");
    // Fallback names follow the same rule: found here, missing goes beside the program, and an
    // absolute name is kept unchanged.
    EXPECT_EQ(CIniFile(L"/abs.ini", false, L"here.ini").GetFallbackPath(), current + L"/here.ini");
    EXPECT_EQ(CIniFile(L"/abs.ini", false, L"gone.ini").GetFallbackPath(), besideProgram + L"/gone.ini");
    EXPECT_EQ(CIniFile(L"/abs.ini", false, L"/f.ini").GetFallbackPath(), L"/f.ini");
}

TEST(IniFile, PerUserFolderIsCreatedOwnerOnly)
{
    ScratchFolder dir;
    // Points the per-user base at the scratch folder. GetUserConfigDir appends ZQR and creates
    // that folder with mode 0700.
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    EXPECT_EQ(GetUserConfigDir(), W(dir / "cfg/ZQR"));
    EXPECT_EQ(kalvortest::FileMode(dir / "cfg/ZQR"), 0700u);
    const CIniFile ini(L"user.ini", true, L"");
    EXPECT_EQ(ini.GetPrimaryPath(), W(dir / "cfg/ZQR/user.ini"));
    EXPECT_EQ(ini.GetLocalPath(), W(dir / "cfg/ZQR/user.local.ini"));
    EXPECT_TRUE(ini.SetString(L"Password", L"secret", L"CONFIG"));
    // A file written in the per-user folder gets mode 0600.
    EXPECT_EQ(kalvortest::FileMode(dir / "cfg/ZQR/user.ini"), 0600u);
}

// A home folder whose name is not UTF-8 (h\xE9 from a Latin-1 system): the
// path reaches the file system as the same bytes, so saves land and read back.
TEST(IniFile, PerUserFolderWithBytesThatAreNotUtf8)
{
    ScratchFolder dir;
    const std::string home = dir / "h\xE9";
    // ASSERT because every later step needs this folder.
    ASSERT_TRUE(std::filesystem::create_directory(home));
    ScopedEnv xdg("XDG_CONFIG_HOME", home.c_str());
    const CIniFile ini(L"user.ini", true, L"");
    ASSERT_TRUE(ini.SetString(L"User", L"u\u00e9", L"CONFIG"));
    ASSERT_TRUE(ini.SetString("IP", "10.0.0.1", "CONFIG"));
    EXPECT_TRUE(ini.FileExists());
    // The wide é is written as UTF-8, while the folder's raw byte in the path passes through
    // unchanged.
    EXPECT_EQ(ReadFile(home + "/ZQR/user.ini"), "[CONFIG]\nUser=u\xC3\xA9\nIP=10.0.0.1\n");
    EXPECT_EQ(ini.GetString(L"User", L"", L"CONFIG"), L"u\u00e9");
    EXPECT_EQ(ini.GetString("IP", "", "CONFIG"), "10.0.0.1");
    // The local override beside it is found too.
    WriteFile(home + "/ZQR/user.local.ini", "[CONFIG]\nUser=local\n");
    EXPECT_EQ(ini.GetString(L"User", L"", L"CONFIG"), L"local");
}

TEST(IniFile, PerUserFolderThatCannotBeMade)
{
    ScratchFolder dir;
    // A plain file occupies the place of the base folder, so ZQR cannot be created under it.
    WriteFile(dir / "blocker", "a file where the folder should be");
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "blocker").c_str());
    const CIniFile ini(L"user.ini", true, L"");
    // Reads fall back to the default, the write returns false, and no file exists.
    EXPECT_EQ(ini.GetString(L"User", L"admin", L"CONFIG"), L"admin");
    EXPECT_FALSE(ini.SetString(L"User", L"x", L"CONFIG"));
    EXPECT_FALSE(ini.FileExists());
}

TEST(IniFile, ExeBaseName)
{
    // This is the name the test program runs as.
    EXPECT_EQ(GetExeBaseName(), L"common_tests");
}

// The process-wide objects are made once per process: these run in a child.
TEST(IniFile, ProcessWideObjects)
{
    ScratchFolder dir;
    const std::string besideProgram = std::filesystem::path(GetModuleFilePathA()).parent_path().string();
    // Forking gives the process-wide objects a fresh start. The child reports its result through
    // the exit code, because gtest checks made in the child's memory would never reach the parent.
    const int exitCode = kalvor_test::ExitCodeInForkedChild([&] {
        setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
        std::filesystem::current_path(dir.Path());
        std::vector<CIniFile*> seen(8);
        std::vector<std::thread> threads;
        // Eight threads race to make the first call. The set size check below then proves that
        // they all got the same object.
        for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &GetUserIniFile(); });
        for (auto& t : threads) t.join();
        bool ok = std::set<CIniFile*>(seen.begin(), seen.end()).size() == 1;
        // A name passed after the object already exists is ignored: the same object comes back,
        // still named after the program.
        CIniFile& user = GetUserIniFile(L"other.ini");
        ok = ok && &user == seen[0];
        ok = ok && user.GetPrimaryPath() == W(dir / "cfg/ZQR/common_tests.ini");
        // The per-user file falls back to the file beside the program, which is also the module
        // file's primary path.
        ok = ok && user.GetFallbackPath() == W(besideProgram + "/common_tests.ini");
        ok = ok && GetModuleIniFile().GetPrimaryPath() == user.GetFallbackPath();
        CIniFile& factory = GetFactoryConfigIniFile();
        ok = ok && factory.GetPrimaryPath() == W(dir / "cfg/ZQR/FactoryConfig.ini");
        ok = ok && factory.GetFallbackPath() == user.GetFallbackPath();
        // A write followed by a read proves the per-user folder was made and can be used.
        ok = ok && user.SetString(L"User", L"tester", L"CONFIG") &&
             user.GetString(L"User", L"admin", L"CONFIG") == L"tester";
        // _exit ends the child at once, so it does not run the exit handlers it inherited from the
        // parent.
        _exit(ok ? 0 : 1);
    });
    EXPECT_EQ(exitCode, 0);
}

TEST(IniFile, ProcessWideObjectHonoursFirstFileName)
{
    ScratchFolder dir;
    const int exitCode = kalvor_test::ExitCodeInForkedChild([&] {
        setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
        // Here the first call carries a name, and later calls without a name keep using it.
        const bool ok = GetUserIniFile(L"first.ini").GetPrimaryPath() == W(dir / "cfg/ZQR/first.ini") &&
                        GetUserIniFile().GetPrimaryPath() == W(dir / "cfg/ZQR/first.ini");
        _exit(ok ? 0 : 1);
    });
    EXPECT_EQ(exitCode, 0);
}
