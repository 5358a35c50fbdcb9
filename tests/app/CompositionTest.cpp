// Request composition through the dialog as a person drives it: clicks on
// catalogue entries (short connection), on request files (long connection)
// and Select Protocol, with the text that lands in the request pane.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/Base64Codec.h"
#include "app/DefaultPassword.h"
#include "DialogFixture.h"
#include "platform/ModuleFileName.h"
#include "tests/support/ScratchHome.h"

namespace {

std::string Base64(const std::string& text)
{
    std::string out;
    // The length is passed as an int, so texts beyond INT_MAX bytes are out of range here.
    Base64EncodeStr(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), out);
    return out;
}

std::string BodyOf(const std::string& request)
{
    // Everything after the first blank line counts as the body. A text with no blank line gives an
    // empty string.
    const size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

// The Content-Length value of the head, -1 when there is none.
long ContentLengthOf(const std::string& request)
{
    const size_t head = request.find("\r\n\r\n");
    // A match after the blank line lies in the body and is ignored. The offset 18 is the length of
    // "\r\nContent-Length: ": 2 + 14 + 2.
    const size_t at = request.find("\r\nContent-Length: ");
    if (at == std::string::npos || at > head) return -1;
    return std::strtol(request.c_str() + at + 18, nullptr, 10);
}

// Modules and list items are picked by their visible text rather than by index, so the tests do
// not depend on combo or list order.
class CompositionTest : public DialogFixture {
protected:
    std::string Pane() const { return view->GetText(IDC_EDIT_REQUEST).str(); }

    void SetCredentials(const std::string& user, const std::string& password)
    {
        view->SetText(IDC_EDIT_USER, CString(user));
        view->SetText(IDC_EDIT_PASSWORD, CString(password));
    }

    // Index 1 of the authorization combo is the Digest choice, as the Digest lines checked below
    // bear out.
    void ChooseDigest() { ASSERT_TRUE(view->SelectCombo(IDC_COMBO_AUTH, 1)); }

    void SelectModule(const std::string& name)
    {
        const std::vector<CString> items = view->ComboGetItems(IDC_COMBO_MODULES);
        const auto it = std::find(items.begin(), items.end(), CString(name));
        ASSERT_NE(it, items.end()) << "no module " << name;
        ASSERT_TRUE(view->SelectCombo(IDC_COMBO_MODULES, static_cast<int>(it - items.begin())));
    }

    void ClickItem(const std::string& name)
    {
        const std::vector<CString> items = view->ListGetItems(IDC_LIST_INTERFACE);
        const auto it = std::find(items.begin(), items.end(), CString(name));
        ASSERT_NE(it, items.end()) << "no list item " << name;
        ASSERT_TRUE(view->ClickListItem(IDC_LIST_INTERFACE, static_cast<int>(it - items.begin())));
    }

    // A catalogue entry of our own, listed alone and clicked.
    void ClickOwnEntry(const std::string& name, const std::string& body, int channel, int motion)
    {
        // The entry is added with the given channel and motion flags. The list is then cleared and
        // refilled with only this name, so index 0 is always the entry just added. Tests that
        // reuse a name empty dlg->catalogue first.
        dlg->AddInterface(0, CString(name), CString(), CString(body), channel, motion);
        view->ListDeleteAllItems(IDC_LIST_INTERFACE);
        view->ListInsertItem(IDC_LIST_INTERFACE, 0, CString(name));
        ASSERT_TRUE(view->ClickListItem(IDC_LIST_INTERFACE, 0));
    }

    std::string BasicLine() const
    {
        // The line is rebuilt from the current field texts, so it follows any SetCredentials call.
        return "Authorization: Basic " +
               Base64(view->GetText(IDC_EDIT_USER).str() + ":" + view->GetText(IDC_EDIT_PASSWORD).str());
    }
};

// ---- short connection ----

TEST_F(CompositionTest, EntryWithoutBodyEndsWithTheBlankLineAfterHost)
{
    SelectModule("System");
    ClickItem("GetDeviceInfo");
    // With no body there is no Content-Length. The request ends with the Host line and the blank
    // line.
    EXPECT_EQ(Pane(), "POST /GetDeviceInfo HTTP/1.1\r\n" + BasicLine() +
                          "\r\nUser-Agent: Kalvor\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(dlg->currentInterface, "GetDeviceInfo");
    EXPECT_EQ(dlg->baseInterface, "GetDeviceInfo");
    EXPECT_EQ(dlg->authorizationLine.str(), BasicLine());
    EXPECT_EQ(dlg->host, "127.0.0.1");
}

TEST_F(CompositionTest, ClickEmptiesTheAnswerPanesAndDisablesTheSetPane)
{
    view->SetText(IDC_EDIT_RESPONSE, "old answer");
    view->SetText(IDC_EDIT_SET_REQUEST, "old set");
    view->SetText(IDC_EDIT_SET_RESPONSE, "old set answer");
    view->Enable(IDC_EDIT_SET_REQUEST, true);
    view->Enable(IDC_BUTTON_SET_SEND, true);
    SelectModule("Image");
    ClickItem("GetImageConfig");
    EXPECT_EQ(view->GetText(IDC_EDIT_RESPONSE), "");
    EXPECT_EQ(view->GetText(IDC_EDIT_SET_REQUEST), "");
    EXPECT_EQ(view->GetText(IDC_EDIT_SET_RESPONSE), "");
    EXPECT_FALSE(view->IsEnabled(IDC_EDIT_SET_REQUEST));
    EXPECT_FALSE(view->IsEnabled(IDC_EDIT_SET_RESPONSE));
    EXPECT_FALSE(view->IsEnabled(IDC_BUTTON_SET_SEND));
    // The twin after "&" in the entry name becomes the set interface. "/1" in currentInterface
    // comes from the channel flag.
    EXPECT_EQ(dlg->setInterface, "SetImageConfig");
    EXPECT_EQ(dlg->setUri, "SetImageConfig");
    EXPECT_EQ(dlg->currentInterface, "GetImageConfig/1");
}

TEST_F(CompositionTest, PtzControlWithItsBodyGetsUp)
{
    SelectModule("PTZ");
    ClickItem("PtzControl");
    const std::string text = Pane();
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "POST /PtzControl/1/Up HTTP/1.1");
    EXPECT_EQ(dlg->baseInterface, "PtzControl");
    EXPECT_EQ(dlg->currentInterface, "PtzControl/1/Up");
    EXPECT_FALSE(dlg->entryBody.IsEmpty());

    // "/Up" only for a body sent to exactly "PtzControl/1".
    struct Case {
        const char* body;
        int channel, motion;
        const char* path;
    } const cases[] = {{"", 1, 0, "PtzControl/1"},
                       {"<a/>", 0, 0, "PtzControl"},
                       {"<a/>", 1, 1, "PtzControl/1/motion"},
                       {"<a/>", 1, 0, "PtzControl/1/Up"}};
    for (const Case& c : cases) {
        dlg->catalogue.RemoveAll();
        ClickOwnEntry("PtzControl", c.body, c.channel, c.motion);
        EXPECT_EQ(dlg->currentInterface, c.path) << "body \"" << c.body << "\"";
    }
}

TEST_F(CompositionTest, SuffixesFollowTheEntryFlags)
{
    // The built-in entry with both flags.
    SelectModule("Alarm");
    ClickItem("GetAlarmTriggerConfig");
    EXPECT_EQ(dlg->currentInterface, "GetAlarmTriggerConfig/1/motion");
    EXPECT_EQ(dlg->baseInterface, "GetAlarmTriggerConfig");

    // Channel adds "/1" and motion adds "/motion", in that order. For example, flags 1 and 1 give
    // "Probe/1/motion", while baseInterface keeps the bare name.
    struct Case {
        int channel, motion;
        const char* path;
    } const cases[] = {{0, 0, "Probe"}, {1, 0, "Probe/1"}, {0, 1, "Probe/motion"}, {1, 1, "Probe/1/motion"}};
    for (const Case& c : cases) {
        dlg->catalogue.RemoveAll();
        ClickOwnEntry("Probe", "", c.channel, c.motion);
        EXPECT_EQ(dlg->currentInterface, c.path);
        EXPECT_EQ(dlg->baseInterface, "Probe");
        EXPECT_EQ(Pane().substr(0, Pane().find("\r\n")), std::string("POST /") + c.path + " HTTP/1.1");
    }
}

TEST_F(CompositionTest, OnlyTheFirstDefaultPasswordIsReplaced)
{
    const std::string defaultText = DefaultPasswordBase64().str();
    // Six bytes encode to eight Base64 characters, so the length check pins the default's size
    // without decoding it.
    ASSERT_EQ(defaultText.size(), 8u) << "the shipped settings hold a six-digit default password";
    SetCredentials("admin", "Typed-Secret!");
    const std::string typed = Base64("Typed-Secret!");

    SelectModule("Security");
    ClickItem("ModifyPassword");
    const std::string body = dlg->entryBody.str();
    const size_t first = body.find(typed);
    ASSERT_NE(first, std::string::npos);
    // In the ModifyPassword body the old password comes first and takes the typed one. The new
    // password keeps the default, which must appear exactly once afterwards.
    EXPECT_LT(first, body.find(defaultText)) << "the old password is replaced, the new one keeps the default";
    EXPECT_EQ(body.find(defaultText, body.find(defaultText) + 1), std::string::npos);
    EXPECT_EQ(BodyOf(Pane()), body);
    // The pane's Content-Length must equal the size of entryBody after the replacement.
    EXPECT_EQ(ContentLengthOf(Pane()), static_cast<long>(body.size()));

    // Two occurrences in a body of our own: only the first changes.
    ClickOwnEntry("Twice", "<a>" + defaultText + "</a><b>" + defaultText + "</b>", 0, 0);
    EXPECT_EQ(dlg->entryBody.str(), "<a>" + typed + "</a><b>" + defaultText + "</b>");
}

TEST_F(CompositionTest, ContentLengthCountsTheBodyAsHeldBeforeAnyConversion)
{
    // Bytes above 0x7F stand for themselves here; a conversion to UTF-8 at
    // send time would make the body longer, the shown length does not follow.
    const std::string body = "<name>Caf\xe9 \xc3\xa9t\xe9</name>";
    ClickOwnEntry("SetName", body, 0, 0);
    // The body counts as 22 bytes, one for each byte above 0x7F: 6 + 3 + 1 + 1 + 2 + 1 + 1 + 7.
    EXPECT_EQ(ContentLengthOf(Pane()), static_cast<long>(body.size()));
    EXPECT_EQ(BodyOf(Pane()), body);
}

TEST_F(CompositionTest, DigestLineNamesThePathWithItsSuffixes)
{
    ChooseDigest();
    SelectModule("Alarm");
    ClickItem("GetAlarmTriggerConfig");
    const std::string text = Pane();
    EXPECT_NE(text.find("\r\nAuthorization: Digest username = \"admin\",realm=\"Kalvor\""), std::string::npos);
    EXPECT_NE(text.find(",uri=\"GetAlarmTriggerConfig/1/motion\","), std::string::npos);
    // The second line of the pane, between the first CRLF and the User-Agent line, must equal the
    // stored authorizationLine.
    EXPECT_EQ(dlg->authorizationLine.str(), text.substr(text.find("\r\n") + 2, text.find("\r\nUser-Agent") - text.find("\r\n") - 2));

    SelectModule("PTZ");
    ClickItem("PtzControl");
    EXPECT_NE(Pane().find(",uri=\"PtzControl/1/Up\","), std::string::npos);
}

TEST_F(CompositionTest, HostIsTheServerPartOfTheShortUrl)
{
    struct Case {
        const char* address;
        const char* port;
        const char* host;
    } const cases[] = {
        {"127.0.0.1", "80", "127.0.0.1"},
        {"127.0.0.1", "", "127.0.0.1"},
        {"10.0.0.7", "8o", "10.0.0.7"},   // the port does not parse: the server part stays
        {"", "80", ""},
    };
    for (const Case& c : cases) {
        view->SetText(IDC_EDIT_IP, c.address);
        view->SetText(IDC_EDIT_SHORTPORT, c.port);
        dlg->catalogue.RemoveAll();
        ClickOwnEntry("GetDeviceInfo", "", 0, 0);
        EXPECT_EQ(dlg->host, c.host) << c.address << ":" << c.port;
        EXPECT_NE(Pane().find(std::string("\r\nHost: ") + c.host + "\r\n"), std::string::npos);
    }
}

TEST_F(CompositionTest, NoSelectedItemChangesNothingInTheShortConnection)
{
    SelectModule("System");
    ClickItem("GetDeviceInfo");
    const std::string before = Pane();
    view->SetText(IDC_EDIT_RESPONSE, "answer");
    // Index -1 is a click with no selected item. The request pane, the response pane and
    // currentInterface must stay as the earlier click left them.
    ASSERT_TRUE(view->ClickListItem(IDC_LIST_INTERFACE, -1));
    EXPECT_EQ(Pane(), before);
    EXPECT_EQ(view->GetText(IDC_EDIT_RESPONSE), "answer");
    EXPECT_EQ(dlg->currentInterface, "GetDeviceInfo");
}

TEST_F(CompositionTest, CredentialsOfKilobytesComposeWhole)
{
    // "u" × 4000, then ":", then "p" × 6000 makes 10001 bytes, which encode to 3334 × 4 = 13336
    // Base64 characters. The test checks that none of them is cut.
    const std::string user(4000, 'u'), password(6000, 'p');
    SetCredentials(user, password);
    SelectModule("Security");
    ClickItem("ModifyPassword");
    const std::string text = Pane();
    EXPECT_NE(text.find("\r\nAuthorization: Basic " + Base64(user + ":" + password) + "\r\n"), std::string::npos);
    EXPECT_NE(BodyOf(text).find(Base64(password)), std::string::npos);
    EXPECT_EQ(ContentLengthOf(text), static_cast<long>(BodyOf(text).size()));

    ChooseDigest();
    SelectModule("Security");
    ClickItem("ModifyPassword");
    EXPECT_NE(Pane().find("Digest username = \"" + user + "\""), std::string::npos);
}

}  // namespace

// ---- long connection ----

namespace {

// The body has CRLF line ends and an 8-byte serverAddress CDATA. sizeof minus 1 drops the
// terminating NUL to give the body length.
const char kAddressBody[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n"
    "\t<serverAddress type=\"string\"><![CDATA[10.0.0.1]]></serverAddress>\r\n</config>\r\n";

// Request files in a module folder beside a stand-in executable folder.
class LongCompositionTest : public CompositionTest {
protected:
    void BeforeInit() override
    {
        // The folder tree root/protocol_long/Events is made before the dialog starts, and the
        // module path points at root, so "Events" can be selected in the long connection.
        root = kalvor_test::MakeTempFolder("kalvor-compose");
        ASSERT_FALSE(root.empty());
        moduleFolder = root + "/protocol_long/Events";
        mkdir((root + "/protocol_long").c_str(), 0700);
        mkdir(moduleFolder.c_str(), 0700);
        SetModulePathForTesting(CString(root));
    }

    void TearDown() override
    {
        // The base teardown runs first. Clearing the path override and removing the tree
        // afterwards leaves later tests without the override or the files.
        CompositionTest::TearDown();
        SetModulePathForTesting(CString());
        kalvor_test::RemoveTree(root);
    }

    std::string AddFile(const std::string& name, const std::string& content)
    {
        // ".xml" is added here, while list items are named without it. The full path is returned
        // for QueueFileOpenAnswer.
        const std::string path = moduleFolder + "/" + name + ".xml";
        kalvor_test::WriteWholeFile(path, content);
        return path;
    }

    // Long connection, module "Events" listed.
    void GoLong()
    {
        ASSERT_TRUE(view->Click(IDC_RADIO_LONG));
        // connectionMode 0 is the long connection, as this check after clicking the long radio
        // button shows.
        ASSERT_EQ(dlg->connectionMode, 0);
        SelectModule("Events");
    }

    void Remember(const std::string& address)
    {
        // rememberedAddress is guarded by addressLock, so the test takes the same lock to write
        // it.
        std::lock_guard<std::mutex> lock(dlg->addressLock);
        dlg->rememberedAddress = CString(address);
    }

    std::string LongHead(const std::string& interfaceName, size_t bodyLength) const
    {
        // In the Basic form two spaces follow the address on the Host line. The Digest form
        // checked below has none.
        return "POST /" + interfaceName + " HTTP/1.1\r\n" + BasicLine() +
               "\r\nUser-Agent: Kalvor\r\nHost: 127.0.0.1  \r\nContent-Length: " + std::to_string(bodyLength) +
               "\r\nConnection: keep-alive\r\nKeep-Alive: 300 \r\n\r\n";
    }

    std::string root, moduleFolder;
};

}  // namespace

TEST_F(LongCompositionTest, RequestFileGetsRequestLineAuthorizationAndKeepAliveHeaders)
{
    AddFile("SUBSCRIBE_GetAlarmStatus_test", kAddressBody);
    GoLong();
    ClickItem("SUBSCRIBE_GetAlarmStatus_test");
    // The interface in the request line comes from the file name, between "SUBSCRIBE_" and
    // "_test".
    EXPECT_EQ(Pane(), LongHead("GetAlarmStatus", sizeof(kAddressBody) - 1) + kAddressBody);
    EXPECT_EQ(dlg->currentInterface, "GetAlarmStatus");
    EXPECT_EQ(dlg->requestFilePath, moduleFolder + "/SUBSCRIBE_GetAlarmStatus_test.xml");
    EXPECT_EQ(dlg->ipText, "127.0.0.1");
    EXPECT_EQ(dlg->authorizationLine.str(), BasicLine());
}

TEST_F(LongCompositionTest, DigestRequestHasNoBlankAfterHostAndNamesTheInterface)
{
    AddFile("SUBSCRIBE_SetSubscribe_test", kAddressBody);
    GoLong();
    ChooseDigest();
    ClickItem("SUBSCRIBE_SetSubscribe_test");
    const std::string text = Pane();
    EXPECT_EQ(text.rfind("POST /SetSubscribe HTTP/1.1\r\nAuthorization: Digest username = \"admin\",", 0), 0u);
    EXPECT_NE(text.find(",uri=\"SetSubscribe\","), std::string::npos);
    EXPECT_NE(text.find("\"\r\nUser-Agent: Kalvor\r\nHost: 127.0.0.1\r\nContent-Length: "), std::string::npos);
    EXPECT_EQ(dlg->authorizationLine.str(), text.substr(text.find("\r\n") + 2, text.find("\r\nUser-Agent") - text.find("\r\n") - 2));
}

TEST_F(LongCompositionTest, RememberedAddressIsPatchedAndContentLengthGrowsByTheDifference)
{
    AddFile("SUBSCRIBE_GetAlarmStatus_test", kAddressBody);
    GoLong();
    // Putting 15 bytes in place of 8 makes the body and its Content-Length 7 bytes longer.
    Remember("192.168.100.200");   // 15 characters in place of 8
    ClickItem("SUBSCRIBE_GetAlarmStatus_test");
    std::string expectedBody = kAddressBody;
    expectedBody.replace(expectedBody.find("10.0.0.1"), 8, "192.168.100.200");
    EXPECT_EQ(Pane(), LongHead("GetAlarmStatus", sizeof(kAddressBody) - 1 + 7) + expectedBody);
    EXPECT_EQ(ContentLengthOf(Pane()), static_cast<long>(BodyOf(Pane()).size()));
}

TEST_F(LongCompositionTest, PatchKeepsContentLengthRightForShorterAndEmptyValues)
{
    struct Case {
        const char* cdata;
        const char* remembered;
    } const cases[] = {{"10.0.0.1", "1.2.3.4"}, {"", "10.20.30.40"}, {"a-long-server.example.invalid", "x"}};
    GoLong();
    for (const Case& c : cases) {
        const std::string body = std::string("<a><serverAddress><![CDATA[") + c.cdata +
                                 "]]></serverAddress><other><![CDATA[" + c.cdata + "]]></other></a>";
        const std::string path = AddFile("SUBSCRIBE_Renew_test", body);
        view->QueueFileOpenAnswer(CString(path));
        Remember(c.remembered);
        ASSERT_TRUE(view->Click(IDC_BUTTON_SELECTPROTOCOL));
        const std::string shown = BodyOf(Pane());
        EXPECT_EQ(shown, std::string("<a><serverAddress><![CDATA[") + c.remembered +
                             "]]></serverAddress><other><![CDATA[" + c.cdata + "]]></other></a>");
        EXPECT_EQ(ContentLengthOf(Pane()), static_cast<long>(shown.size())) << c.cdata;
    }
}

TEST_F(LongCompositionTest, SubscribeIsNeverPatchedWhateverItsCase)
{
    AddFile("SUBSCRIBE_SetSubscribe_test", kAddressBody);
    // Both interfaces spell "subscribe" in different case. Neither is patched, although an address
    // is remembered.
    AddFile("SUBSCRIBE_setSUBSCRIBE_test", kAddressBody);
    GoLong();
    Remember("192.168.100.200");
    for (const char* name : {"SUBSCRIBE_SetSubscribe_test", "SUBSCRIBE_setSUBSCRIBE_test"}) {
        ClickItem(name);
        EXPECT_EQ(BodyOf(Pane()), kAddressBody) << name;
        EXPECT_EQ(ContentLengthOf(Pane()), static_cast<long>(sizeof(kAddressBody) - 1));
    }
}

TEST_F(LongCompositionTest, NoRememberedAddressOrNoValueLeavesTheTextUnpatched)
{
    AddFile("SUBSCRIBE_GetAlarmStatus_test", kAddressBody);
    AddFile("SUBSCRIBE_NoAddress_test", "<a><serverAddress>10.0.0.1</serverAddress></a>");
    GoLong();
    // Nothing is remembered yet, so the body is sent as it was read.
    ClickItem("SUBSCRIBE_GetAlarmStatus_test");
    EXPECT_EQ(BodyOf(Pane()), kAddressBody);
    Remember("192.168.100.200");
    // An address is remembered, but this body has no CDATA to patch.
    ClickItem("SUBSCRIBE_NoAddress_test");
    EXPECT_EQ(BodyOf(Pane()), "<a><serverAddress>10.0.0.1</serverAddress></a>");
}

TEST_F(LongCompositionTest, FileWithNulByteEndsThereAndContentLengthCountsWhatIsSent)
{
    // A NUL first leaves an empty body, still announced: the device frames the
    // requests on the kept-alive connection by their Content-Length.
    const std::string contents[] = {std::string("<a>first</a>\0<b>second</b>", 26), std::string("\0<b>second</b>", 14)};
    GoLong();
    for (const std::string& content : contents) {
        // The sent body stops before the first NUL: 12 bytes for the first file and 0 for the
        // second, which still gets "Content-Length: 0".
        const std::string sent = content.substr(0, content.find('\0'));
        view->QueueFileOpenAnswer(CString(AddFile("SUBSCRIBE_Nul_test", content)));
        ASSERT_TRUE(view->Click(IDC_BUTTON_SELECTPROTOCOL));
        EXPECT_EQ(Pane(), LongHead("Nul", sent.size()) + sent) << sent;
        ASSERT_NE(dlg->fileBuffer, nullptr);
        // fileBuffer still holds every byte of the file, the NUL and what follows it included.
        EXPECT_EQ(std::string(dlg->fileBuffer, content.size()), content) << "the dialog keeps the whole file";
    }
}

TEST_F(LongCompositionTest, NoSelectedItemRecomputesInterfaceAndLineButComposesNothing)
{
    AddFile("SUBSCRIBE_GetAlarmStatus_test", kAddressBody);
    GoLong();
    ClickItem("SUBSCRIBE_GetAlarmStatus_test");
    const std::string before = Pane();
    ChooseDigest();
    // With no selected item, the path becomes folder + "/.xml" and the interface becomes empty.
    // The Digest line is rebuilt with an empty uri, but the pane keeps the earlier request.
    ASSERT_TRUE(view->ClickListItem(IDC_LIST_INTERFACE, -1));
    EXPECT_EQ(dlg->requestFilePath, moduleFolder + "/.xml");
    EXPECT_EQ(dlg->currentInterface, "");
    EXPECT_EQ(dlg->authorizationLine.str().rfind("Authorization: Digest username = \"admin\"", 0), 0u);
    EXPECT_NE(dlg->authorizationLine.str().find(",uri=\"\","), std::string::npos);
    EXPECT_EQ(Pane(), before);
}

TEST_F(LongCompositionTest, UnreadableEmptyFolderOrPipeFilesComposeNothing)
{
    AddFile("SUBSCRIBE_Empty_test", "");
    mkdir((moduleFolder + "/SUBSCRIBE_Folder_test.xml").c_str(), 0700);
    // A pipe with no writer would block a plain open for ever.
    ASSERT_EQ(mkfifo((moduleFolder + "/SUBSCRIBE_Pipe_test.xml").c_str(), 0600), 0);
    GoLong();
    view->SetText(IDC_EDIT_REQUEST, "kept");
    // An empty file, a folder named like a request file, a FIFO and a missing file each leave the
    // pane at "kept".
    for (const std::string& path : {moduleFolder + "/SUBSCRIBE_Empty_test.xml", moduleFolder + "/SUBSCRIBE_Folder_test.xml",
                                    moduleFolder + "/SUBSCRIBE_Pipe_test.xml", moduleFolder + "/SUBSCRIBE_Missing_test.xml"}) {
        view->QueueFileOpenAnswer(CString(path));
        ASSERT_TRUE(view->Click(IDC_BUTTON_SELECTPROTOCOL));
        EXPECT_EQ(Pane(), "kept") << path;
    }
}

TEST_F(LongCompositionTest, SelectProtocolComposesTheLongFormInEitherMode)
{
    const std::string path = AddFile("SUBSCRIBE_GetAlarmStatus_test", kAddressBody);
    // Short connection (the start-up mode).
    view->QueueFileOpenAnswer(CString(path));
    // Select Protocol composes the long form even in the short mode the dialog starts in.
    ASSERT_TRUE(view->Click(IDC_BUTTON_SELECTPROTOCOL));
    EXPECT_EQ(Pane(), LongHead("GetAlarmStatus", sizeof(kAddressBody) - 1) + kAddressBody);
    EXPECT_EQ(dlg->requestFilePath, path);
    ASSERT_FALSE(view->FileOpenFilters().empty());
    // The last filter the file dialog received limits the choice to ".xml" files.
    EXPECT_EQ(view->FileOpenFilters().back(), "(*.xml)|*.xml||");

    // Cancelled: nothing changes.
    view->SetText(IDC_EDIT_REQUEST, "kept");
    view->QueueFileOpenCancel();
    // A cancelled file dialog leaves both the pane and requestFilePath as they were.
    ASSERT_TRUE(view->Click(IDC_BUTTON_SELECTPROTOCOL));
    EXPECT_EQ(Pane(), "kept");
    EXPECT_EQ(dlg->requestFilePath, path);
}

TEST_F(LongCompositionTest, EmptyAddressComposesNothing)
{
    const std::string path = AddFile("SUBSCRIBE_GetAlarmStatus_test", kAddressBody);
    view->SetText(IDC_EDIT_IP, "");
    view->SetText(IDC_EDIT_REQUEST, "kept");
    view->QueueFileOpenAnswer(CString(path));
    // An empty address composes nothing, and the pane keeps its text.
    ASSERT_TRUE(view->Click(IDC_BUTTON_SELECTPROTOCOL));
    EXPECT_EQ(Pane(), "kept");
}

TEST_F(LongCompositionTest, PathWithoutMarkersHasNoInterface)
{
    const std::string content = "<a/>";
    // None of these names has both markers in order, so the interface is empty and the request
    // line reads "POST / HTTP/1.1".
    for (const char* name : {"plain", "SUBSCRIBE_NoEnd", "x_test_SUBSCRIBE_"}) {
        view->QueueFileOpenAnswer(CString(AddFile(name, content)));
        ASSERT_TRUE(view->Click(IDC_BUTTON_SELECTPROTOCOL));
        EXPECT_EQ(dlg->currentInterface, "") << name;
        EXPECT_EQ(Pane(), LongHead("", content.size()) + content) << name;
    }
}

TEST_F(LongCompositionTest, MegabyteFileAndKilobyteCredentialsComposeWhole)
{
    std::string content = "<config><serverAddress><![CDATA[10.0.0.1]]></serverAddress><data>";
    while (content.size() < (1u << 20) - 9) content += static_cast<char>('a' + content.size() % 26);
    content += "</data>\r\n";
    ASSERT_EQ(content.size(), 1u << 20);
    const std::string path = AddFile("SUBSCRIBE_Big_test", content);
    const std::string user(3000, 'u'), password(5000, 'p');
    SetCredentials(user, password);

    view->QueueFileOpenAnswer(CString(path));
    ASSERT_TRUE(view->Click(IDC_BUTTON_SELECTPROTOCOL));
    EXPECT_EQ(Pane(), LongHead("Big", content.size()) + content);

    Remember("10.0.0.100");
    ChooseDigest();
    view->QueueFileOpenAnswer(CString(path));
    ASSERT_TRUE(view->Click(IDC_BUTTON_SELECTPROTOCOL));
    const std::string text = Pane();
    EXPECT_EQ(ContentLengthOf(text), static_cast<long>(content.size() + 2));
    EXPECT_EQ(BodyOf(text).size(), content.size() + 2);
    EXPECT_NE(text.find("Digest username = \"" + user + "\""), std::string::npos);
}
