/*
 * Tests the private-profile functions (GetPrivateProfileStringA/W and
 * WritePrivateProfileStringA/W) against real files in a per-test scratch folder. Read tests write
 * a file with WriteFile and then check results through the Get and GetW helpers. Write tests call
 * the write functions and compare the raw file bytes through ReadFile. Between them they cover
 * layout preservation, refusal of names and values that would break lines, removal, line ends,
 * modes, links, a file-size limit set in a child process, concurrent threads and random input.
 */
#include "platform/PrivateProfile.h"

#include "platform/LastError.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using kalvortest::ReadFile;
using kalvortest::ScratchFolder;
using kalvortest::WriteFile;

namespace {

// Reads one value through the narrow form into a buffer one element larger than the size passed,
// filled with 'X'. The result is built from the returned count alone, so a count that overstated
// the characters written would pull 'X' into the string and fail the comparison.
std::string Get(const char* section, const char* key, const char* def, const std::string& file, unsigned size = 256)
{
    std::vector<char> out(size + 1, 'X');
    const unsigned n = GetPrivateProfileStringA(section, key, def, out.data(), size, file.c_str());
    return std::string(out.data(), n);
}

// Wide twin of Get. The path is widened by copying each byte into a wchar_t unchanged, not by
// decoding it as UTF-8.
std::wstring GetW(const wchar_t* section, const wchar_t* key, const wchar_t* def, const std::string& file,
                  unsigned size = 256)
{
    std::vector<wchar_t> out(size + 1, L'X');
    const std::wstring path(file.begin(), file.end());
    const unsigned n = GetPrivateProfileStringW(section, key, def, out.data(), size, path.c_str());
    return std::wstring(out.data(), n);
}

// Shared fixture text: a comment line, a padded key and value, an '=' inside a value, a quoted
// value, an empty value, a line without '=' and a second section that reuses the key User. The
// read, list and write tests start from it, and the injection test compares the file to it byte
// for byte afterwards.
const char* kSample =
    "; settings of the test\n"
    "[CONFIG]\n"
    "User=admin\n"
    "  Password = secret word  \n"
    "IP=127.0.0.1\n"
    "Url=http://h/p?a=b&c=d\n"
    "Quoted=\" padded \"\n"
    "Empty=\n"
    "garbage line without equals\n"
    "\n"
    "[Other]\n"
    "User=second\n";

}  // namespace

// Table of lookups on kSample, with each row naming the rule it covers; the streamed section/key
// label identifies a failing row.
TEST(PrivateProfileRead, ValuesDefaultsAndCaseTable)
{
    ScratchFolder dir;
    const std::string file = dir / "a.ini";
    WriteFile(file, kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    } cases[] = {
        {"CONFIG", "User", "d", "admin"},
        {"config", "USER", "d", "admin"},          // names match without regard to case
        {"CONFIG", "Password", "d", "secret word"},  // blanks around key and value dropped
        {"CONFIG", "Url", "d", "http://h/p?a=b&c=d"},  // '=' inside a value is kept
        {"CONFIG", "Quoted", "d", " padded "},       // matching quotes removed
        {"CONFIG", "Empty", "d", ""},                // present and empty: no default
        {"CONFIG", "Missing", "dflt", "dflt"},
        {"CONFIG", "Missing", nullptr, ""},
        {"Other", "User", "d", "second"},
        {"Nowhere", "User", "d", "d"},
        {"CONFIG", "garbage line without equals", "d", "d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.section, c.key, c.def, file), c.expected) << c.section << "/" << c.key;
}

// A missing file is not an error for the read: both forms return the default, and the wide form
// reaches the same missing path.
TEST(PrivateProfileRead, MissingFileGivesCopyOfDefault)
{
    ScratchFolder dir;
    EXPECT_EQ(Get("S", "K", "fallback", dir / "none.ini"), "fallback");
    EXPECT_EQ(GetW(L"S", L"K", L"wide", dir / "none.ini"), L"wide");
}

// Size counts characters including the terminator, so size 5 on abcdefghij yields abcd, a NUL and
// a count of 4, and a long default is cut the same way. A null buffer or size 0 returns 0. Size 1
// leaves room only for the terminator, which is why out[0] becomes NUL after the last call.
TEST(PrivateProfileRead, TruncatesToBufferAndCountsCharacters)
{
    ScratchFolder dir;
    const std::string file = dir / "a.ini";
    WriteFile(file, "[S]\nK=abcdefghij\n");
    std::vector<char> out(8, 'X');
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", out.data(), 5, file.c_str()), 4u);
    EXPECT_STREQ(out.data(), "abcd");
    EXPECT_EQ(GetPrivateProfileStringA("S", "Nope", "0123456789", out.data(), 5, file.c_str()), 4u);
    EXPECT_STREQ(out.data(), "0123");
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", nullptr, 5, file.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", out.data(), 0, file.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", out.data(), 1, file.c_str()), 0u);
    EXPECT_EQ(out[0], '\0');
}

// With a null key the result is the section's key names, and the count covers each name plus the
// NUL after it. The line without '=' in kSample is not a key, so kKeys holds six names. A null
// section lists section names instead and ignores the key. An unknown section yields an empty
// string, not the default.
TEST(PrivateProfileRead, ListsKeysAndSectionsAsNulSeparatedNames)
{
    ScratchFolder dir;
    const std::string file = dir / "a.ini";
    WriteFile(file, kSample);
    static const char kKeys[] = "User\0Password\0IP\0Url\0Quoted\0Empty\0";
    EXPECT_EQ(Get("config", nullptr, "ignored", file), std::string(kKeys, sizeof kKeys - 1));
    // "CONFIG\0Other\0" is 13 bytes: 6 + 1 + 5 + 1.
    EXPECT_EQ(Get(nullptr, nullptr, "ignored", file), std::string("CONFIG\0Other\0", 13));
    EXPECT_EQ(Get(nullptr, "User", "ignored", file), std::string("CONFIG\0Other\0", 13));
    EXPECT_EQ(Get("Nowhere", nullptr, "ignored", file), "");
    // A list that does not fit is cut and ends with two NULs; the count is size - 2.
    std::vector<char> out(9, 'X');
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", out.data(), 9, file.c_str()), 7u);
    // All nine bytes are compared, so the bytes after CONFIG must be NULs rather than the 'X'
    // padding; Other is dropped whole, not cut mid-name.
    EXPECT_EQ(std::string(out.data(), 9), std::string("CONFIG\0\0\0", 9));
}

// The file is written in UTF-8, and the wide calls match section and key without regard to case
// beyond ASCII (ünï against Ünï, NÄME against Näme). Size 4 gives three wide characters, G r ü,
// plus a terminator, so the cut is counted in characters rather than UTF-8 bytes.
TEST(PrivateProfileRead, WideFormsReadUtf8Files)
{
    ScratchFolder dir;
    const std::string file = dir / "w.ini";
    WriteFile(file, "[Ünï]\nNäme=Grüße 日本\n");
    EXPECT_EQ(GetW(L"ünï", L"NÄME", L"", file), L"Grüße 日本");
    EXPECT_EQ(GetW(L"Ünï", nullptr, L"", file), std::wstring(L"Näme\0", 5));
    std::vector<wchar_t> out(4);
    const std::wstring path(file.begin(), file.end());
    EXPECT_EQ(GetPrivateProfileStringW(L"Ünï", L"Näme", L"", out.data(), 4, path.c_str()), 3u);
    EXPECT_EQ(std::wstring(out.data()), L"Grü");
}

// Raw non-text bytes, an unclosed header and a missing final newline must not stop the parse of
// later lines. The second file has a key before any section, an empty header, a line with an empty
// key and CRLF ends. Its value loses the \r, and an empty section name matches none of these
// lines.
TEST(PrivateProfileRead, SurvivesBadFiles)
{
    ScratchFolder dir;
    const std::string file = dir / "bad.ini";
    const std::string binary("\x00\xff\xfe[\x01]=\r\r\n[S\nK=v", 16);
    WriteFile(file, binary + "\n[T]\nlast=no final newline");
    EXPECT_EQ(Get("T", "last", "d", file), "no final newline");
    EXPECT_EQ(Get("S", "K", "d", file), "v");  // unclosed header still names its section
    WriteFile(file, "K=outside any section\n[]\n=\n[S]\r\nK=crlf\r\n");
    EXPECT_EQ(Get("S", "K", "d", file), "crlf");
    EXPECT_EQ(Get("", "K", "d", file), "d");
    // A folder or a FIFO is not a settings file (and must not hang the read).
    EXPECT_EQ(Get("S", "K", "d", dir.Path()), "d");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(Get("S", "K", "d", dir / "fifo"), "d");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", (dir / "fifo").c_str()));
}

TEST(PrivateProfileRead, HugeValueIsCut)
{
    ScratchFolder dir;
    const std::string file = dir / "big.ini";
    WriteFile(file, "[S]\nK=" + std::string(5000, 'v') + "\n");
    // A 5000-character value read with size 2048 returns 2047 characters, one short of the size to
    // leave room for the terminator.
    EXPECT_EQ(Get("S", "K", "", file, 2048), std::string(2047, 'v'));
}

// A new file gets mode 0600 and holds only the header and the key line, each ending in \n. When
// the parent folder is missing, the write fails and the folder is not created.
TEST(PrivateProfileWrite, CreatesFileOwnerOnlyButNotFolder)
{
    ScratchFolder dir;
    const std::string file = dir / "new.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("CONFIG", "User", "admin", file.c_str()));
    EXPECT_EQ(ReadFile(file), "[CONFIG]\nUser=admin\n");
    EXPECT_EQ(kalvortest::FileMode(file), 0600u);
    EXPECT_FALSE(WritePrivateProfileStringA("CONFIG", "User", "admin", (dir / "missing/new.ini").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// Rewriting USER keeps every other line verbatim, including padding, the comment and the garbage
// line, and writes the key with the caller's spelling USER. A new key goes after the section's
// last line, the garbage line, and before the blank line. A new section is appended after a
// separating blank line. The value keeps " = " because it starts after the first '='.
TEST(PrivateProfileWrite, KeepsEveryOtherLine)
{
    ScratchFolder dir;
    const std::string file = dir / "a.ini";
    WriteFile(file, kSample);
    ASSERT_TRUE(WritePrivateProfileStringA("config", "USER", "root = me", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("CONFIG", "New", "v", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Third", "K", "3", file.c_str()));
    EXPECT_EQ(ReadFile(file),
              "; settings of the test\n"
              "[CONFIG]\n"
              "USER=root = me\n"
              "  Password = secret word  \n"
              "IP=127.0.0.1\n"
              "Url=http://h/p?a=b&c=d\n"
              "Quoted=\" padded \"\n"
              "Empty=\n"
              "garbage line without equals\n"
              "New=v\n"
              "\n"
              "[Other]\n"
              "User=second\n"
              "\n"
              "[Third]\n"
              "K=3\n");
    EXPECT_EQ(Get("CONFIG", "User", "", file), "root = me");
}

// Each value overwrites the same key and must read back unchanged, including the empty value
// instead of the default. Blanks at an end and matching quotes are otherwise dropped by the reader
// (see the case table), so the written form has to protect them.
TEST(PrivateProfileWrite, ValuesReadBackAsWritten)
{
    ScratchFolder dir;
    const std::string file = dir / "a.ini";
    const char* values[] = {"", "a=b=c", "  leading", "trailing\t", "\"quoted\"", "'x'", "; not a comment",
                            "[not a section]", "tab\tinside", "ünïcödé", "\"", "'"};  // a lone quote is kept
    for (const char* v : values) {
        ASSERT_TRUE(WritePrivateProfileStringA("S", "K", v, file.c_str())) << v;
        EXPECT_EQ(Get("S", "K", "default", file), v);
    }
}

// Each case would put a line break into the file, a ']' into a section name, an '=' into a key, or
// a key that looks like a header or a comment. All of them are refused, as are a null section with
// a key and a null file name, and the file stays equal to kSample.
TEST(PrivateProfileWrite, RefusesInjectionAndChangesNothing)
{
    ScratchFolder dir;
    const std::string file = dir / "a.ini";
    WriteFile(file, kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"CONFIG", "User", "x\n[Evil]\nK=v"}, {"CONFIG", "User", "x\ry"}, {"CONFIG", "Us\ner", "x"},
        {"CON\nFIG", "User", "x"},            {"CON]FIG", "User", "x"},   {"CONFIG", "a=b", "x"},
        {"CONFIG", "[Evil]", "x"},            {"CONFIG", ";c", "x"},      {nullptr, "User", "x"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str())) << c.key;
    EXPECT_FALSE(WritePrivateProfileStringA("CONFIG", "User", "x", nullptr));
    EXPECT_EQ(ReadFile(file), kSample);
}

// A null value deletes that key's line. A null key deletes the section header and all its lines,
// matched without regard to case, so b removes [B]. A removal on a file that does not exist
// reports success and creates nothing.
TEST(PrivateProfileWrite, NullValueRemovesKeyNullKeyRemovesSection)
{
    ScratchFolder dir;
    const std::string file = dir / "a.ini";
    WriteFile(file, "[A]\nx=1\ny=2\n[B]\nz=3\n");
    ASSERT_TRUE(WritePrivateProfileStringA("A", "x", nullptr, file.c_str()));
    EXPECT_EQ(ReadFile(file), "[A]\ny=2\n[B]\nz=3\n");
    ASSERT_TRUE(WritePrivateProfileStringA("b", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(ReadFile(file), "[A]\ny=2\n");
    ASSERT_TRUE(WritePrivateProfileStringA("Q", nullptr, nullptr, (dir / "none.ini").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

// A key added to a CRLF file is written with CRLF too, and the file's 0600 mode is kept. A write
// through a symlink updates the target and leaves the link a link.
TEST(PrivateProfileWrite, KeepsLineEndsModeAndLinks)
{
    ScratchFolder dir;
    const std::string file = dir / "crlf.ini";
    WriteFile(file, "[S]\r\nA=1\r\n");
    // The mode is set explicitly so the check below does not depend on the umask in force when
    // WriteFile created the file.
    chmod(file.c_str(), 0600);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "B", "2", file.c_str()));
    EXPECT_EQ(ReadFile(file), "[S]\r\nA=1\r\nB=2\r\n");
    EXPECT_EQ(kalvortest::FileMode(file), 0600u);

    const std::string link = dir / "link.ini";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "C", "3", link.c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Get("S", "C", "", file), "3");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

// A disk that fills up half way (files cannot grow past a few bytes): the
// file stays as it was, or missing when it was, and nothing is left beside it.
TEST(PrivateProfileWrite, FailedWriteLeavesFileWhole)
{
    // Runs once with an existing file and once without. The write happens in a forked child, so
    // the 16-byte RLIMIT_FSIZE and the ignored SIGXFSZ affect only that child. With SIGXFSZ
    // ignored, a write past the limit fails with EFBIG instead of killing the process.
    for (bool existed : {true, false}) {
        ScratchFolder dir;
        const std::string file = dir / "full.ini";
        if (existed) WriteFile(file, kSample);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit small = {16, 16};
            if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
            const bool written = WritePrivateProfileStringA("CONFIG", "User", "a value longer than that", file.c_str());
            // The child exits 0 only when the write reported failure and the last error is EFBIG.
            // Exit 2 marks a failed setrlimit, so any non-zero status fails the parent's check.
            _exit(!written && GetLastError() == EFBIG ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << existed;
        EXPECT_EQ(std::filesystem::exists(file), existed);
        if (existed) {
            EXPECT_EQ(ReadFile(file), kSample);
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), existed ? 1 : 0);
    }
}

// The wide form writes UTF-8 bytes, and a newline in a value is refused just as in the narrow
// form.
TEST(PrivateProfileWrite, WideFormWritesUtf8)
{
    ScratchFolder dir;
    const std::string file = dir / "w.ini";
    const std::wstring path(file.begin(), file.end());
    ASSERT_TRUE(WritePrivateProfileStringW(L"Sek", L"Schlüssel", L"Wert 日本", path.c_str()));
    EXPECT_EQ(ReadFile(file), "[Sek]\nSchlüssel=Wert 日本\n");
    EXPECT_FALSE(WritePrivateProfileStringW(L"Sek", L"K", L"a\nb", path.c_str()));
}

// Four threads each add twenty distinct keys to one file at the same time, and the return values
// are not checked. All 80 keys must read back afterwards, which requires each write to keep the
// changes of every other write.
TEST(PrivateProfileWrite, ConcurrentWritersLoseNothing)
{
    ScratchFolder dir;
    const std::string file = dir / "a.ini";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                WritePrivateProfileStringA("S", key.c_str(), "v", file.c_str());
            }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(Get("S", ("k" + std::to_string(t) + "_" + std::to_string(i)).c_str(), "", file), "v");
}

// Builds 300 files of up to 199 random characters drawn from brackets, '=', comment marks, quotes,
// blanks, CR, LF, letters and a few high bytes; the fixed seed 4242 builds the same files on every
// run. The three reads only have to return. The write must succeed and read back, and the old
// lines must remain.
TEST(PrivateProfileWrite, RandomFilesReadBackWhatWasWrittenAndKeepTheRest)
{
    ScratchFolder dir;
    const std::string file = dir / "r.ini";
    static const char kAlphabet[] = "[]=;#\"' \t\r\nabcKSv\xC3\xA4\xFF";
    std::mt19937 random(4242);
    for (int round = 0; round < 300; ++round) {
        std::string content;
        const size_t length = random() % 200;
        // sizeof kAlphabet - 1 leaves out the literal's terminating NUL, so no NUL byte is ever
        // drawn.
        for (size_t i = 0; i < length; ++i) content += kAlphabet[random() % (sizeof kAlphabet - 1)];
        WriteFile(file, content);
        Get("S", "K", "d", file);
        Get(nullptr, nullptr, "d", file);
        Get("a", nullptr, "d", file);
        ASSERT_TRUE(WritePrivateProfileStringA("Sx", "Kx", "value", file.c_str())) << round;
        EXPECT_EQ(Get("Sx", "Kx", "d", file), "value") << round;
        // Every line of the old text is still there, in order.
        const std::string after = ReadFile(file);
        size_t at = 0;
        std::string line;
        std::istringstream old(content);
        while (std::getline(old, line)) {
            // A line is matched without its trailing CR. Each search starts after the previous
            // match, so the check covers order as well as presence.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t found = after.find(line, at);
            ASSERT_NE(found, std::string::npos) << round;
            at = found + line.size();
        }
    }
}
