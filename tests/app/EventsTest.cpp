// Pushed events: the pictures of event XML saved as files under pic/ beside
// the executable (pointed at a scratch folder), and the dialog's own Base64
// routines.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devsim/DeviceSimulator.h"
#include "DialogFixture.h"
#include "platform/ModuleFileName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchHome.h"

namespace {

using devsim::DeviceSimulator;
using devsim::EventShape;

// Every regular file below folder, as paths relative to it, sorted.
void ListFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        const std::string path = folder + "/" + name;
        if (lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) ListFiles(path, prefix + name + "/", out);
        else out.push_back(prefix + name);
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
}

std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    ListFiles(folder, "", files);
    return files;
}

// A picture file name: <time>_<kind>_id<N>.jpg
struct PictureName {
    std::string folder;
    std::string kind;
    int id = 0;
};

PictureName Parse(const std::string& relative)
{
    PictureName name;
    const size_t slash = relative.rfind('/');
    name.folder = slash == std::string::npos ? "" : relative.substr(0, slash);
    const std::string file = relative.substr(slash + 1);
    const size_t first = file.find('_');
    const size_t idAt = file.rfind("_id");
    if (first != std::string::npos && idAt != std::string::npos && idAt > first) {
        name.kind = file.substr(first + 1, idAt - first - 1);
        name.id = std::atoi(file.c_str() + idAt + 3);
    }
    return name;
}

class EventsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        scratch = kalvor_test::MakeTempFolder("kalvor-events");
        ASSERT_FALSE(scratch.empty());
        // The executable's folder lies two levels down, so that a path that
        // climbs out of pic/ would still land inside the scratch folder.
        root = scratch + "/outer/inner";
        ASSERT_EQ(mkdir((scratch + "/outer").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        SetModulePathForTesting(CString(root));
    }
    void TearDown() override
    {
        SetModulePathForTesting(CString());
        kalvor_test::RemoveTree(scratch);
        DialogFixture::TearDown();
    }

    static std::string ReadLog()
    {
        return kalvor_test::ReadWholeFile(kalvor_test::UserSettingsFolder() + "/" +
                                          kalvor_test::ExecutableBaseName() + ".log");
    }

    void Handle(const std::string& xml) { dlg->HandleEventXml(xml.c_str(), static_cast<int>(xml.size())); }

    // The pictures written by the last handling, in the order they were
    // written (ids, then kinds in document order for one id).
    std::vector<PictureName> Pictures() const
    {
        std::vector<PictureName> names;
        for (const std::string& file : FilesBelow(root + "/pic")) names.push_back(Parse(file));
        std::stable_sort(names.begin(), names.end(),
                         [](const PictureName& a, const PictureName& b) { return a.id < b.id; });
        return names;
    }

    std::string scratch;
    std::string root;   // the executable's folder
};

std::string Xml(const std::string& content) { return "<?xml version=\"1.0\"?>\n<config>\n" + content + "</config>\n"; }

std::string Base64(const std::string& bytes)
{
    std::string text;
    Base64EncodeToString(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), text);
    return text;
}

TEST_F(EventsTest, FaceMatchWritesSnapAlbumAndSourceWithOneId)
{
    EventShape shape;
    shape.type = "VFD_MATCH";
    shape.pictureBytes = 5000;
    const int firstId = g_picIndex;
    Handle(DeviceSimulator::BuildEventXml(shape));

    const std::vector<std::string> files = FilesBelow(root + "/pic");
    ASSERT_EQ(files.size(), 3u);
    const std::string picture = DeviceSimulator::Jpeg(shape.pictureBytes);
    std::vector<std::string> kinds;
    for (const std::string& file : files) {
        const PictureName name = Parse(file);
        EXPECT_EQ(name.folder, "VFD_MATCH");
        EXPECT_EQ(name.id, firstId) << file;
        kinds.push_back(name.kind);
        EXPECT_EQ(kalvor_test::ReadWholeFile(root + "/pic/" + file), picture) << file;
    }
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"album", "snap", "src"}));
    EXPECT_EQ(g_picIndex, firstId + 1);
}

TEST_F(EventsTest, OtherTypeWritesSourceThenTargetsWithConsecutiveIds)
{
    for (const char* type : {"PEDESTRIAN", "VFD"}) {   // VFD carries its targets under faceListInfo
        kalvor_test::RemoveTree(root + "/pic");
        EventShape shape;
        shape.type = type;
        shape.pictureBytes = 3000;
        shape.targetCount = 2;
        const int firstId = g_picIndex;
        Handle(DeviceSimulator::BuildEventXml(shape));

        const std::vector<PictureName> pictures = Pictures();
        ASSERT_EQ(pictures.size(), 3u) << type;
        const char* kinds[] = {"src", "target", "target"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pictures[i].folder, type);
            EXPECT_EQ(pictures[i].kind, kinds[i]);
            EXPECT_EQ(pictures[i].id, firstId + i);
        }
        for (const std::string& file : FilesBelow(root + "/pic"))
            EXPECT_EQ(kalvor_test::ReadWholeFile(root + "/pic/" + file), DeviceSimulator::Jpeg(3000));
    }
}

TEST_F(EventsTest, LineBrokenBase64GivesTheSameBytes)
{
    EventShape shape;
    shape.type = "VFD_MATCH";
    shape.pictureBytes = 4000;
    shape.base64LineLength = 76;
    const std::string xml = DeviceSimulator::BuildEventXml(shape);
    ASSERT_NE(xml.find("\r\n"), std::string::npos);
    Handle(xml);
    const std::vector<std::string> files = FilesBelow(root + "/pic");
    ASSERT_EQ(files.size(), 3u);
    for (const std::string& file : files)
        EXPECT_EQ(kalvor_test::ReadWholeFile(root + "/pic/" + file), DeviceSimulator::Jpeg(4000));
}

// A type from the device never leads out of pic/ and names at most one folder
// in it; an empty type puts the picture directly into pic/.
TEST_F(EventsTest, HostileTypesStayInsideThePictureFolder)
{
    struct Case {
        std::string type;
        std::string folder;
    };
    const Case cases[] = {
        {"../../x", ".._.._x"}, {"..", "__"},     {".", "_"},       {"", ""},
        {"a/b", "a_b"},         {"a\\b", "a_b"},  {"/etc", "_etc"}, {"x&#9;y", "x_y"},
        {"x&#1;y", "x_y"},      {"...", "___"},   {"a..b", "a..b"}, {"VFD_MATCH2", "VFD_MATCH2"},
        {"x&#31;y", "x_y"},     {"x y", "x y"},   {"x&#127;y", "x_y"}, {"x~y", "x~y"},
    };
    const std::string picture = Base64("\xFF\xD8 bytes");
    for (const Case& c : cases) {
        kalvor_test::RemoveTree(root + "/pic");
        Handle(Xml("<smartType>" + c.type + "</smartType>\n<sourceDataInfo><sourceBase64Data>" + picture +
                   "</sourceBase64Data></sourceDataInfo>\n"));
        // Nothing anywhere in the scratch folder but below the executable's pic/.
        const std::vector<std::string> all = FilesBelow(scratch);
        ASSERT_EQ(all.size(), 1u) << c.type;
        ASSERT_EQ(all[0].rfind("outer/inner/pic/", 0), 0u) << all[0];
        const PictureName name = Parse(all[0].substr(16));
        EXPECT_EQ(name.folder, c.folder) << c.type;
        EXPECT_EQ(name.kind, "src");
    }
    // Without a smartType element the type is empty too.
    kalvor_test::RemoveTree(root + "/pic");
    Handle(Xml("<sourceDataInfo><sourceBase64Data>" + picture + "</sourceBase64Data></sourceDataInfo>\n"));
    const std::vector<std::string> files = FilesBelow(root + "/pic");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Parse(files[0]).folder, "");
}

TEST_F(EventsTest, MissingPicturesUseIdsAsTheOrderOfSearchSays)
{
    const int firstId = g_picIndex;
    // A face match without pictures still takes its id.
    Handle(Xml("<smartType>VFD_MATCH</smartType>\n"));
    EXPECT_EQ(g_picIndex, firstId + 1);
    EXPECT_TRUE(FilesBelow(root).empty());

    // Empty picture text: no file, but its id is used up outside VFD_MATCH.
    Handle(Xml("<smartType>T</smartType><sourceDataInfo><sourceBase64Data></sourceBase64Data></sourceDataInfo>"));
    EXPECT_EQ(g_picIndex, firstId + 2);
    EXPECT_TRUE(FilesBelow(root).empty());

    // No root "config": nothing at all.
    Handle("<event><smartType>T</smartType><sourceDataInfo><sourceBase64Data>QUJD</sourceBase64Data>"
           "</sourceDataInfo></event>");
    EXPECT_EQ(g_picIndex, firstId + 2);
    EXPECT_TRUE(FilesBelow(root).empty());

    // albumData before snapData is not found after snapData was handled.
    Handle(Xml("<smartType>VFD_MATCH</smartType><albumData><ImageData><Base64Data>QUJD</Base64Data></ImageData>"
               "</albumData><snapData><ImageData><Base64Data>REVG</Base64Data></ImageData></snapData>"));
    std::vector<PictureName> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].kind, "snap");
    EXPECT_EQ(pictures[0].id, firstId + 2);
}

TEST_F(EventsTest, TargetAndFaceListsAreSavedInDocumentOrder)
{
    const int firstId = g_picIndex;
    auto item = [](const std::string& data) {
        return "<item><targetImageData><targetBase64Data>" + data + "</targetBase64Data></targetImageData></item>";
    };
    // An item without picture data is skipped; the search for "item" goes on after it.
    Handle(Xml("<smartType>MIXED</smartType><targetListInfo>" + item(Base64("t1")) +
               "<item><other/></item>" + item(Base64("t2")) + "</targetListInfo><faceListInfo>" +
               item(Base64("f1")) + "</faceListInfo>"));
    const std::vector<PictureName> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 3u);
    const char* contents[] = {"t1", "t2", "f1"};
    const std::vector<std::string> files = FilesBelow(root + "/pic");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pictures[i].kind, "target");
        EXPECT_EQ(pictures[i].id, firstId + i);
        const auto it = std::find_if(files.begin(), files.end(), [&](const std::string& f) {
            return Parse(f).id == firstId + i;
        });
        ASSERT_NE(it, files.end());
        EXPECT_EQ(kalvor_test::ReadWholeFile(root + "/pic/" + *it), contents[i]);
    }
}

TEST_F(EventsTest, LineBreaksOnlyWriteAnEmptyFile)
{
    dlg->SaveBase64ToPic("\r\n\r\n", "T", "src", "id42");
    const std::vector<std::string> files = FilesBelow(root + "/pic");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Parse(files[0]).id, 42);
    EXPECT_EQ(kalvor_test::ReadWholeFile(root + "/pic/" + files[0]), "");
}

// Neither a file nor a link at "pic" is written through: the folder cannot
// be had, and the picture is not saved.
TEST_F(EventsTest, UnusableFolderWritesNothingAndGoesOn)
{
    const std::string elsewhere = scratch + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((elsewhere + "/T").c_str(), 0700), 0);
    struct Case {
        const char* what;
        void (*plant)(const std::string& pic, const std::string& elsewhere);
    } cases[] = {
        {"a file",
         [](const std::string& pic, const std::string&) { kalvor_test::WriteWholeFile(pic, "not a folder"); }},
        {"a link to a folder",
         [](const std::string& pic, const std::string& elsewhere) {
             ASSERT_EQ(symlink(elsewhere.c_str(), pic.c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pic = root + "/pic";
        c.plant(pic, elsewhere);
        const size_t logBefore = ReadLog().size();
        dlg->SaveBase64ToPic(Base64("abc"), "T", "src", "id1");
        EXPECT_TRUE(FilesBelow(elsewhere).empty());
        const std::string log = ReadLog().substr(logBefore);
        for (const std::string& folder : {pic, pic + "/T"})
            EXPECT_NE(log.find("SaveBase64ToPic: CreateDirectory failed " + std::to_string(ENOTDIR) + ", path: " +
                               folder + "\n"),
                      std::string::npos)
                << log;
        EXPECT_NE(log.find("SaveBase64ToPic: save pic failed! path:" + pic + "/T/"), std::string::npos);
        ASSERT_EQ(unlink(pic.c_str()), 0);
    }
}

// A picture that cannot be written whole is no picture: the failure is
// logged with its reason and the cut file removed. The save runs in a child
// process that sets up the obstacle: a file size limit, or a small file
// system of its own (seen only in a mount namespace of its own) at "pic".
TEST_F(EventsTest, APictureNotWrittenWholeIsLoggedAsFailedAndRemoved)
{
    enum { Removed, FilesLeft, NotSetUp, NoNamespace };
    const size_t logBefore = ReadLog().size();   // the log is kept from test to test
    // The limit leaves room for the log's lines, which the child appends too.
    const rlim_t sizeLimit = logBefore + 64 * 1024;
    const std::string pic = root + "/pic";
    struct Case {
        const char* what;
        const char* id;
        size_t pictureBytes;
        int error;
        bool needsRoot;
        std::function<int()> prepare;   // in the child; 0 when ready
    } cases[] = {
        {"a file size limit", "id901", sizeLimit + 64 * 1024, EFBIG, false,
         [&]() -> int {
             const struct rlimit limit = {sizeLimit, sizeLimit};
             return signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0 ? NotSetUp : 0;
         }},
        {"a full disk", "id902", 200000, ENOSPC, true,
         [&]() -> int {
             if (unshare(CLONE_NEWNS) != 0) return errno == EPERM ? NoNamespace : NotSetUp;
             if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 (mkdir(pic.c_str(), 0755) != 0 && errno != EEXIST) ||
                 mount("kalvor-test", pic.c_str(), "tmpfs", 0, "size=128k,mode=0755") != 0)
                 return NotSetUp;
             return 0;
         }},
    };
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) {
            skipped = true;
            continue;
        }
        const std::string picture = Base64(std::string(c.pictureBytes, 'p'));
        const int outcome = kalvor_test::ExitCodeInForkedChild([&] {
            alarm(30);   // a save takes milliseconds
            if (const int prepared = c.prepare()) _exit(prepared);
            dlg->SaveBase64ToPic(picture, "T", "src", c.id);
            _exit(FilesBelow(pic).empty() ? Removed : FilesLeft);
        });
        if (outcome == NoNamespace) {
            skipped = true;
            continue;
        }
        EXPECT_EQ(outcome, Removed) << "1: a cut picture was left, 2: the obstacle could not be set up, -1: the save hung";
        const std::string log = ReadLog().substr(logBefore);
        const std::string end = std::string("_src_") + c.id + ".jpg (" + std::strerror(c.error) + ")\n";
        const size_t at = log.find(end);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no failure logged:\n" << log;
            continue;
        }
        const size_t start = log.rfind('\n', at) + 1;   // npos + 1 is 0
        const std::string line = log.substr(start, at + end.size() - start);
        EXPECT_NE(line.find(" ERROR "), std::string::npos) << line;
        EXPECT_NE(line.find("SaveBase64ToPic: save pic failed! path:" + pic + "/T/"), std::string::npos) << line;
    }
    if (skipped) GTEST_SKIP() << "the full disk needs root and a mount namespace of its own; that case did not run";
}

// Both folders exist when the second picture is saved: that is what was
// wanted, so no warning is logged for them.
TEST_F(EventsTest, SecondPictureLogsNoWarningForTheExistingFolders)
{
    const size_t logBefore = ReadLog().size();   // the log is kept from test to test
    dlg->SaveBase64ToPic(Base64("one"), "T", "src", "id1");
    dlg->SaveBase64ToPic(Base64("two"), "T", "src", "id2");
    EXPECT_EQ(FilesBelow(root + "/pic").size(), 2u);
    const std::string log = ReadLog().substr(logBefore);
    EXPECT_EQ(log.find("CreateDirectory failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("WARN"), std::string::npos) << log;
}

// ---- the dialog's Base64 routines ----

std::string Decode(const std::string& text)
{
    // Exactly as large as the text (one byte for an empty text): the decoder
    // must fit in that for any input.
    // The text is copied without a NUL behind it, so that reading past it is caught.
    std::unique_ptr<char[]> in(new char[std::max<size_t>(text.size(), 1)]);
    std::memcpy(in.get(), text.data(), text.size());
    std::unique_ptr<char[]> out(new char[std::max<size_t>(text.size(), 1)]);
    const int n = Base64Decode(in.get(), static_cast<int>(text.size()), out.get());
    EXPECT_GE(n, 0);
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    return std::string(out.get(), static_cast<size_t>(n));
}

TEST(DialogBase64, DecodesWholeGroupsPaddingAndLineBreaks)
{
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QUJDRA==", "ABCD"},
        {"QUJD\r\nREVG", "ABCDEF"},
        {"\r\n\r\n", ""},
        {"QQ==\r\n", "A"},            // a line break after the padding is no data
        {"/+/+", "\xFF\xEF\xFE"},
        // Texts that end inside a group: what whole bytes there are.
        {"Q", ""},
        {"QU", "A"},
        {"QUI", "AB"},
        {"QUJDRA", "ABCD"},
        // Characters outside the alphabet count as 0, also above "z".
        {"{{{{", std::string(3, '\0')},
        {"\xC3\xA9\xC3\xA9", std::string(3, '\0')},
        {"\xFF\xFF\xFF", std::string(2, '\0')},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.text), c.bytes) << c.text;
}

TEST(DialogBase64, NullOrEmptyInputsAreSafe)
{
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(Base64Decode(nullptr, 10, out), 0);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(Base64Decode("QUJD", -5, out), 0);
    EXPECT_EQ(Base64Decode("QUJD", 4, nullptr), 0);
}

TEST(DialogBase64, EncodesWithoutLineBreaksAndRoundTrips)
{
    std::string out = "old";
    Base64EncodeToString(nullptr, 0, out);
    EXPECT_EQ(out, "");
    const unsigned char one[] = {'A'};
    Base64EncodeToString(one, 1, out);
    EXPECT_EQ(out, "QQ==");
    const unsigned char two[] = {'A', 'B'};
    Base64EncodeToString(two, 2, out);
    EXPECT_EQ(out, "QUI=");
    Base64EncodeToString(two, -1, out);
    EXPECT_EQ(out, "");

    std::string all;
    for (int i = 0; i < 3 * 256 + 1; ++i) all += static_cast<char>(i * 7);
    Base64EncodeToString(reinterpret_cast<const unsigned char*>(all.data()), static_cast<int>(all.size()), out);
    EXPECT_EQ(out.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(out.size(), (all.size() + 2) / 3 * 4);
    std::string reference;
    Base64EncodeStr(reinterpret_cast<const unsigned char*>(all.data()), static_cast<int>(all.size()), reference);
    EXPECT_EQ(out, reference);
    EXPECT_EQ(Decode(out), all);

    // Broken into lines of 76 characters, it decodes the same.
    std::string broken;
    for (size_t i = 0; i < out.size(); i += 76) broken += out.substr(i, 76) + "\r\n";
    EXPECT_EQ(Decode(broken), all);
}

TEST(DialogBase64, LineBreaksAtAnyGroupStartDecodeToTheSameBytes)
{
    unsigned seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 300; ++round) {
        std::string bytes(next() % 200, '\0');
        for (char& c : bytes) c = static_cast<char>(next());
        const std::string text = Base64(bytes);
        std::string broken;
        for (size_t i = 0; i < text.size(); i += 4) {
            for (unsigned k = next() % 4; k > 0; --k) broken += next() % 2 ? "\r" : "\n";
            broken += text.substr(i, 4);
        }
        if (next() % 2) broken += "\r\n";
        ASSERT_EQ(Decode(broken), bytes) << broken;
    }
}

// Any text, any length: the decoder stays inside the text and a buffer of
// the text's length (AddressSanitizer watches the exact sizes).
TEST(DialogBase64, ArbitraryTextsStayInBounds)
{
    const char pool[] = "QUJD+/=\r\nz{\x7F\x80\xFF\0a";
    unsigned seed = 11;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 5000; ++round) {
        std::string text(next() % 24, '\0');
        for (char& c : text) c = pool[next() % (sizeof(pool) - 1)];
        const std::string bytes = Decode(text);
        EXPECT_LE(bytes.size() + 1, std::max<size_t>(text.size(), 1));
    }
}

}  // namespace
