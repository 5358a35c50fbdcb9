// The long connection against the device simulator: opening on Send, the
// answer shown, the server address remembered and patched into the next
// request, the checks before opening, the device's close and the reopening,
// and how the receiver frames and dispatches what arrives.
#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <netinet/in.h>
#include <ostream>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/AddressSpaceLimit.h"
#include "common/CodePageConversions.h"
#include "app/DisplayText.h"
#include "LongConnectionFixture.h"

using namespace kalvor;
using namespace long_test;

namespace {

class LongConnectionDeviceTest : public LongConnectionFixture {
protected:
    // Unlocks the address group, types the values and locks it again.
    void SetAddressFields(const std::string& ip, const std::string& user, const std::string& password)
    {
        ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEUSER));
        ASSERT_TRUE(view->Type(IDC_EDIT_IP, CString(ip)));
        ASSERT_TRUE(view->Type(IDC_EDIT_USER, CString(user)));
        ASSERT_TRUE(view->Type(IDC_EDIT_PASSWORD, CString(password)));
        ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEUSER));
    }

    void ExpectClosed()
    {
        EXPECT_EQ(dlg->connected, 0);
        EXPECT_EQ(dlg->stopped, 1);
        EXPECT_EQ(dlg->longSocket, -1);
        EXPECT_FALSE(dlg->receiverThread.joinable());
    }

    // A 60 MiB answer arrives while the address space has 16 MiB of room;
    // then the connection is opened again and takes a small one. 0 when all
    // went as it should, else the number of the step that did not.
    int ReceiveWithoutMemoryToHoldIt()
    {
        view->Notify(IDC_BUTTON_STARTCONNECT, kalvor::NOTIFY_BUTTON_CLICKED);
        if (dlg->connected != 1 || !sim->WaitForLongClient(std::chrono::seconds(5))) return 1;
        const std::string large = Answer("<config>" + std::string(size_t(60) << 20, 'x') + "</config>");
        std::atomic<bool> limited{false};
        std::thread writer([&] {
            while (!limited) std::this_thread::yield();
            sim->PushRaw(large);
        });
        bool givenUp = false;
        {
            AddressSpaceLimit limit(size_t(16) << 20);
            limited = true;
            givenUp = limit.applied && WaitUntil([&] { return dlg->connected == 0; }, std::chrono::seconds(30));
        }
        dlg->OnBnClickedButtonStopconnect();   // the closed socket ends the writer
        writer.join();
        if (!givenUp) return 2;
        if (!WaitForResponseEqual("[connection given up: not enough memory to receive a message]")) return 3;

        view->Notify(IDC_BUTTON_STARTCONNECT, kalvor::NOTIFY_BUTTON_CLICKED);
        if (dlg->connected != 1 || !sim->WaitForLongClient(std::chrono::seconds(5))) return 4;
        const std::string answer = Answer("<ok/>");
        if (!sim->PushRaw(answer) || !WaitForResponseEqual(answer)) return 5;
        return 0;
    }
};

// A loopback port on which nothing listens (bound once, then released).
unsigned short UnusedLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace

TEST_F(LongConnectionDeviceTest, SendOpensTheConnectionShowsTheAnswerAndRemembersTheAddress)
{
    ExpectClosed();
    Compose(subscribeFile);
    Send();
    ASSERT_TRUE(WaitForResponse([](const std::string& text) { return text.find("]]></serverAddress>") != std::string::npos; }));

    const std::string shown = view->GetText(IDC_EDIT_RESPONSE).str();
    EXPECT_EQ(shown.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(shown.find("\r\r\n"), std::string::npos);   // an answer's line feeds stay as they came
    EXPECT_EQ(dlg->connected, 1);
    EXPECT_EQ(dlg->stopped, 0);
    EXPECT_GE(dlg->longSocket, 0);
    EXPECT_TRUE(view->MessageBoxes().empty());

    const auto requests = sim->Requests(devsim::Side::Long);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/SetSubscribe");
    EXPECT_TRUE(requests[0].authorized) << requests[0].authFailure;
    EXPECT_EQ(requests[0].body, kSubscribeBody);
    // The CDATA value exactly, without its markers.
    ASSERT_FALSE(sim->SubscriptionAddress().empty());
    EXPECT_EQ(Remembered(), CString(sim->SubscriptionAddress()));
}

TEST_F(LongConnectionDeviceTest, RememberedAddressIsPatchedIntoTheNextRequestOnTheSameConnection)
{
    Subscribe();
    const std::string address = sim->SubscriptionAddress();
    Compose(unsubscribeFile);
    EXPECT_NE(view->GetText(IDC_EDIT_REQUEST).str().find("<![CDATA[" + address + "]]>"), std::string::npos);

    view->SetText(IDC_EDIT_RESPONSE, "old");
    Send();
    ASSERT_TRUE(sim->WaitForRequests(devsim::Side::Long, 2, std::chrono::seconds(10)));
    ASSERT_TRUE(WaitForResponse([](const std::string& text) { return text.find("Succeed") != std::string::npos; }));
    const auto requests = sim->Requests(devsim::Side::Long);
    EXPECT_EQ(requests[1].path, "/SetUnSubscribe");
    EXPECT_NE(requests[1].body.find(address), std::string::npos);
    EXPECT_EQ(sim->LongClientCount(), 1u);   // no second connection
    // An answer without a server address leaves the remembered one.
    EXPECT_EQ(Remembered(), CString(address));
}

TEST_F(LongConnectionDeviceTest, TwoAnswersArrivingTogetherAreBothHandledAtOnce)
{
    Connect();
    const std::string first = Answer("<config><serverAddress><![CDATA[http://127.0.0.1:9/first]]></serverAddress></config>");
    const std::string second = Answer("<config><statusCode>0</statusCode></config>");
    // One write, and nothing follows it: the second must not wait for more bytes.
    ASSERT_TRUE(sim->PushRaw(first + second));
    ASSERT_TRUE(WaitForResponseEqual(second));
    EXPECT_EQ(Remembered(), "http://127.0.0.1:9/first");
}

TEST_F(LongConnectionDeviceTest, AnswerSplitAcrossManyWritesIsShownWhole)
{
    Connect();
    const std::string answer = Answer("<config><serverAddress><![CDATA[split]]></serverAddress>\n</config>\n");
    ASSERT_TRUE(sim->PushRaw(answer, 7, std::chrono::milliseconds(1)));
    ASSERT_TRUE(WaitForResponseEqual(answer));
    EXPECT_EQ(Remembered(), "split");
}

TEST_F(LongConnectionDeviceTest, ServerAddressNeedsAllThreeMarkers)
{
    Connect();
    struct Case {
        const char* xml;
        const char* remembered;
    } const cases[] = {
        {"<a><serverAddress><![CDATA[one]]></serverAddress></a>", "one"},
        {"<a><serverAddress>two</serverAddress></a>", "one"},                       // no CDATA
        {"<a><![CDATA[x]]><serverAddress/></a>", "one"},                           // CDATA only before the name
        {"<a><serverAddress><![CDATA[three</serverAddress></a>", "one"},           // no end marker
        {"<a><serverAddress><![CDATA[]]></serverAddress></a>", ""},                // empty value
        {"<a><b><![CDATA[b]]></b><serverAddress><![CDATA[four]]></serverAddress><serverAddress><![CDATA[five]]>"
         "</serverAddress></a>",
         "four"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::string answer = Answer(c.xml);
        ASSERT_TRUE(sim->PushRaw(answer));
        ASSERT_TRUE(WaitForResponseEqual(answer));
        EXPECT_EQ(Remembered(), c.remembered);
    }
}

TEST_F(LongConnectionDeviceTest, AnswerIsShownUpToItsFirstNulAndConvertedFromUtf8)
{
    Connect();
    const std::string withNul = Answer(std::string("<a>before\0after</a>", 19));
    ASSERT_TRUE(sim->PushRaw(withNul));
    ASSERT_TRUE(WaitForResponseEqual(withNul.substr(0, withNul.find('\0'))));

    const std::string utf8 = Answer("<a>caf\xC3\xA9</a>");
    ASSERT_TRUE(sim->PushRaw(utf8));
    ASSERT_TRUE(WaitForResponseEqual(Utf8ToAnsi(CString(utf8)).str()));
}

TEST_F(LongConnectionDeviceTest, AnswerOfTenMebibytesAndMoreIsHandledWholeAndShownInPart)
{
    Connect();
    // A body of exactly the largest assembled size, its address at the very end.
    std::string xml = "<config>" + std::string(0xA00000 - 80, 'x');
    xml += "<serverAddress><![CDATA[at-the-end]]></serverAddress></config>";
    xml.resize(0xA00000, '\n');
    const std::string answer = Answer(xml);
    ASSERT_GT(answer.size(), 0xA00000u);
    ASSERT_TRUE(sim->PushRaw(answer));
    // The pane shows its first part and how much it leaves out; the address
    // at its end is still found.
    const std::string shown = answer.substr(0, kPaneTextLimit) + LeftOutLine(answer.size() - kPaneTextLimit);
    ASSERT_TRUE(WaitForResponse([&](const std::string& text) { return text == shown; }, std::chrono::seconds(30)));
    EXPECT_EQ(Remembered(), "at-the-end");
}

// A message the receiver finds no memory to hold gives the connection up, as a
// receive error does, and says so in the pane; the program goes on and opens
// the connection again.
TEST_F(LongConnectionDeviceTest, MessageWithoutMemoryToHoldItGivesTheConnectionUp)
{
#ifdef KALVOR_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
    ExpectInChildWithOneArena([this] { return ReceiveWithoutMemoryToHoldIt(); }, [this] { TearDown(); });
}

TEST_F(LongConnectionDeviceTest, MessagesWithAnotherHeadAreDropped)
{
    Connect();
    const int postsBefore = view->PostCount(IDC_EDIT_RESPONSE);
    // Small-letter post, another method, and a header too short for any head.
    ASSERT_TRUE(sim->PushRaw("post /x HTTP/1.1\r\n\r\nGET /y HTTP/1.1\r\n\r\nPO\r\n\r\n"));
    // The connection goes on with the next message, which is the only one
    // shown: the receiver takes the bytes in order, so junk it showed would
    // have been posted before it.
    const std::string answer = Answer("<ok/>");
    ASSERT_TRUE(sim->PushRaw(answer));
    ASSERT_TRUE(WaitForResponseEqual(answer));
    EXPECT_EQ(view->PostCount(IDC_EDIT_RESPONSE), postsBefore + 1);
    EXPECT_EQ(dlg->connected, 1);
}

TEST_F(LongConnectionDeviceTest, DeviceClosingEndsTheReceiverAndTheNextSendReopens)
{
    Subscribe();
    // A request the device refuses as too large: it answers and closes.
    view->SetText(IDC_EDIT_REQUEST, "POST /SetSubscribe HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n");
    Send();
    ASSERT_TRUE(WaitForResponse([](const std::string& text) { return text.rfind("HTTP/1.1 413", 0) == 0; }));
    ASSERT_TRUE(WaitUntil([&] { return dlg->connected == 0 && dlg->stopped == 1; }));
    EXPECT_GE(dlg->longSocket, 0);   // the socket stays until the next open or close
    EXPECT_TRUE(view->MessageBoxes().empty());

    Compose(subscribeFile);
    Send();
    ASSERT_TRUE(WaitForResponse([](const std::string& text) { return text.find("serverAddress") != std::string::npos; }));
    EXPECT_EQ(dlg->connected, 1);
    EXPECT_EQ(sim->LongClientCount(), 1u);
    EXPECT_EQ(sim->Requests(devsim::Side::Long).size(), 2u);   // the refused one is not counted
    EXPECT_TRUE(view->MessageBoxes().empty());
}

TEST_F(LongConnectionDeviceTest, OpenChecksUserPasswordAndAddressFirst)
{
    struct Case {
        const char* ip;
        const char* user;
        const char* password;
        const char* message;
        int focus;
    } const cases[] = {
        {"127.0.0.1", "", "pw", "Please input username", IDC_EDIT_USER},
        {"127.0.0.1", "", "", "Please input username", IDC_EDIT_USER},
        {"127.0.0.1", "admin", "", "Please input password", IDC_EDIT_PASSWORD},
        {"0.0.0.0", "admin", "pw", "Please input device's IP", IDC_EDIT_IP},
    };
    const std::string ip = view->GetText(IDC_EDIT_IP).str(), user = view->GetText(IDC_EDIT_USER).str(),
                      password = view->GetText(IDC_EDIT_PASSWORD).str();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SetAddressFields(c.ip, c.user, c.password);
        Compose(subscribeFile);
        view->ClearMessageBoxes();
        view->SetFocus(IDC_EDIT_REQUEST);
        Send();
        ASSERT_EQ(view->MessageBoxes().size(), 1u);
        EXPECT_EQ(view->MessageBoxes()[0].text, c.message);
        EXPECT_EQ(view->GetFocus(), c.focus);
        ExpectClosed();
    }
    // A good open afterwards: once its answer is in, the device has taken
    // every connection made before it, so a refused open that connected
    // anyway would be counted.
    SetAddressFields(ip, user, password);
    Subscribe();
    EXPECT_EQ(sim->LongClientsAccepted(), 1u);
    EXPECT_EQ(sim->Requests(devsim::Side::Long).size(), 1u);
}

TEST_F(LongConnectionDeviceTest, ChineseTextsWhenTheLanguageFlagIsSet)
{
    dlg->chineseText = 1;
    SetAddressFields("127.0.0.1", "", "pw");
    Send();
    ASSERT_EQ(view->MessageBoxes().size(), 1u);
    EXPECT_EQ(view->MessageBoxes()[0].text, Utf8ToAnsi("请输入用户名"));
}

TEST_F(LongConnectionDeviceTest, ConnectFailuresSayWhatToCheck)
{
    const std::string refusedPort = std::to_string(UnusedLoopbackPort());
    struct Case {
        const char* ip;
        std::string port;
    } const cases[] = {
        {"", std::to_string(sim->LongPort())},            // an empty address reaches the connect
        {"not-an-address", std::to_string(sim->LongPort())},
        {"127.0.0.1", refusedPort},                        // nothing listens there
        {"127.0.0.1", ""},                                 // no digits: port 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + ":" + c.port);
        SetAddressFields(c.ip, "admin", "pw");
        SetLongPort(c.port);
        view->ClearMessageBoxes();
        view->SetText(IDC_EDIT_REQUEST, "POST /x HTTP/1.1\r\n\r\n");
        Send();
        ASSERT_EQ(view->MessageBoxes().size(), 1u);
        EXPECT_EQ(view->MessageBoxes()[0].text, "Connect fail, Please Check the IP/Username/Password/LongPort !");
        ExpectClosed();
    }
}

// The long-port text is read like atoi and cut to 16 bits; a digit run just
// under the largest number is read whole before it is cut.
struct LongPortCase {
    const char* text;
    unsigned short port;
};

void PrintTo(const LongPortCase& c, std::ostream* out) { *out << '"' << c.text << "\" -> " << c.port; }

class LongPortText : public LongConnectionDeviceTest, public ::testing::WithParamInterface<LongPortCase> {};

TEST_P(LongPortText, IsCutToSixteenBits)
{
    devsim::SimulatorOptions options = SimulatorOptions();
    options.longPort = GetParam().port;
    devsim::DeviceSimulator wrapped(options);
    std::string error;
    if (!wrapped.Start(&error)) GTEST_SKIP() << "port " << GetParam().port << " is taken: " << error;

    SetLongPort(GetParam().text);
    Compose(subscribeFile);
    Send();
    ASSERT_TRUE(view->MessageBoxes().empty()) << view->MessageBoxes()[0].text.str();
    ASSERT_TRUE(WaitForResponse([](const std::string& text) { return text.find("serverAddress") != std::string::npos; }));
    EXPECT_EQ(wrapped.Requests(devsim::Side::Long).size(), 1u);
    EXPECT_TRUE(sim->Requests(devsim::Side::Long).empty());
    RunOnDestroy();   // closed before the simulator on this stack goes
}

INSTANTIATE_TEST_SUITE_P(Table, LongPortText,
                         ::testing::Values(LongPortCase{"70000", 4464},   // 70000 - 65536
                                           LongPortCase{"9223372036854775800", 65528}));

TEST_F(LongConnectionDeviceTest, EmptyRequestPaneOpensAndEmptiesTheResponseButSendsNothing)
{
    view->SetText(IDC_EDIT_REQUEST, "");
    view->SetText(IDC_EDIT_RESPONSE, "old answer");
    Send();
    EXPECT_EQ(view->GetText(IDC_EDIT_RESPONSE), "");
    EXPECT_EQ(dlg->connected, 1);
    ASSERT_TRUE(sim->WaitForLongClient(std::chrono::seconds(5)));
    EXPECT_TRUE(view->MessageBoxes().empty());
    // The next request on the connection arrives whole and alone: bytes of
    // the empty send would have come before it.
    Subscribe();
    const std::vector<devsim::ReceivedRequest> requests = sim->Requests(devsim::Side::Long);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/SetSubscribe");
    EXPECT_EQ(requests[0].body, kSubscribeBody);
}

TEST_F(LongConnectionDeviceTest, PaneTextIsSentAsItStandsWholeEvenWhenLarge)
{
    Connect();
    // Larger than a socket buffer takes at once: every byte must still go out.
    std::string body(3 * 1024 * 1024, 'x');
    body = "<a>" + body + "</a>";
    const std::string request = "POST /SetLarge HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body;
    view->SetText(IDC_EDIT_REQUEST, CString(request));
    Send();
    EXPECT_TRUE(view->MessageBoxes().empty());
    ASSERT_TRUE(sim->WaitForRequests(devsim::Side::Long, 1, std::chrono::seconds(10)));
    EXPECT_EQ(sim->Requests(devsim::Side::Long)[0].body.size(), body.size());
    EXPECT_EQ(dlg->sendText, request);
}

TEST_F(LongConnectionDeviceTest, CloseWithNothingOpenWaitsForNothing)
{
    view->Notify(IDC_BUTTON_STOPCONNECT, NOTIFY_BUTTON_CLICKED);
    ExpectClosed();
}

TEST_F(LongConnectionDeviceTest, CloseReleasesTheSocketAndTheDeviceSeesIt)
{
    Connect();
    view->Notify(IDC_BUTTON_STOPCONNECT, NOTIFY_BUTTON_CLICKED);
    ExpectClosed();
    EXPECT_TRUE(WaitUntil([&] { return sim->LongClientCount() == 0; }));
}

TEST_F(LongConnectionDeviceTest, ConnectWhileOpenReplacesTheConnection)
{
    Connect();
    view->Notify(IDC_BUTTON_STARTCONNECT, NOTIFY_BUTTON_CLICKED);
    EXPECT_EQ(dlg->connected, 1);
    // The new connection carries the next request and its answer...
    Subscribe();
    EXPECT_EQ(sim->Requests(devsim::Side::Long).size(), 1u);
    // ...and the earlier one is closed, not left behind.
    EXPECT_TRUE(WaitUntil([&] { return sim->LongClientCount() == 1; }));
}

TEST_F(LongConnectionDeviceTest, ConfirmingTheAddressFieldsMakesTheNextSendReconnect)
{
    Subscribe();
    ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEUSER));
    ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEUSER));   // saves and marks the connection stopped
    EXPECT_EQ(dlg->stopped, 1);
    Compose(subscribeFile);
    Send();
    ASSERT_TRUE(sim->WaitForRequests(devsim::Side::Long, 2, std::chrono::seconds(10)));
    EXPECT_EQ(dlg->connected, 1);
    EXPECT_TRUE(WaitUntil([&] { return sim->LongClientCount() == 1; }));
}

TEST_F(LongConnectionDeviceTest, EditingAConnectionFieldClosesTheConnection)
{
    for (int field : {IDC_EDIT_USER, IDC_EDIT_PASSWORD, IDC_EDIT_IP}) {
        SCOPED_TRACE(field);
        Connect();
        ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEUSER));
        ASSERT_TRUE(view->Type(field, view->GetText(field)));   // retyping runs the change handler
        ExpectClosed();
        ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEUSER));
        EXPECT_TRUE(WaitUntil([&] { return sim->LongClientCount() == 0; }));
    }
}
