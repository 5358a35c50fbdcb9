// The short connection end to end: the dialog driven as a person drives it,
// posting through real libcurl to the device simulator on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "tests/AddressSpaceLimit.h"
#include "platform/CodePage.h"
#include "devsim/DeviceSimulator.h"
#include "DialogFixture.h"
#include "app/DisplayText.h"
#include "common/Md5.h"
#include "xml/XmlDocument.h"

namespace {

using devsim::AuthScheme;
using devsim::DeviceSimulator;
using devsim::SimulatorOptions;

constexpr char kUser[] = "admin";
constexpr char kPassword[] = "pw-4711";
constexpr char kSendFailed[] = "Send fail, Please Check the IP/Username/Password/ShortPort!";

// Every "\n" preceded by "\r", as the panes show answers.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string BodyOf(const std::string& request)
{
    const size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

long ContentLengthOf(const std::string& request)
{
    const size_t at = request.find("\r\nContent-Length: ");
    return at == std::string::npos ? -1 : std::strtol(request.c_str() + at + 18, nullptr, 10);
}

// A port on 127.0.0.1 that nobody listens on (bound, read, closed again).
int ClosedPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

class ShortConnectionTest : public DialogFixture {
protected:
    void TearDown() override
    {
        SetAnsiCodePageForTesting(0);
        DialogFixture::TearDown();
        if (sim) sim->Stop();
    }

    void StartDevice(AuthScheme scheme, SimulatorOptions options = SimulatorOptions())
    {
        options.user = kUser;
        options.password = kPassword;
        options.auth = scheme;
        options.enableLong = false;
        sim = std::make_unique<DeviceSimulator>(options);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        PointAt(std::to_string(sim->HttpPort()), kPassword);
    }

    // The connection fields as a person leaves them before a send.
    void PointAt(const std::string& port, const std::string& password)
    {
        view->SetText(IDC_EDIT_IP, "127.0.0.1");
        view->SetText(IDC_EDIT_USER, kUser);
        view->SetText(IDC_EDIT_PASSWORD, CString(password));
        view->SetText(IDC_EDIT_SHORTPORT, CString(port));
    }

    void ChooseDigest() { ASSERT_TRUE(view->SelectCombo(IDC_COMBO_AUTH, 1)); }

    void Choose(const std::string& module, const std::string& entry)
    {
        const std::vector<CString> modules = view->ComboGetItems(IDC_COMBO_MODULES);
        const auto m = std::find(modules.begin(), modules.end(), CString(module));
        ASSERT_NE(m, modules.end()) << module;
        ASSERT_TRUE(view->SelectCombo(IDC_COMBO_MODULES, static_cast<int>(m - modules.begin())));
        const std::vector<CString> items = view->ListGetItems(IDC_LIST_INTERFACE);
        const auto it = std::find(items.begin(), items.end(), CString(entry));
        ASSERT_NE(it, items.end()) << entry;
        ASSERT_TRUE(view->ClickListItem(IDC_LIST_INTERFACE, static_cast<int>(it - items.begin())));
    }

    void Send() { ASSERT_TRUE(view->Click(IDC_BUTTON_SEND)); }

    std::string Text(int id) const { return view->GetText(id).str(); }

    std::vector<CString> Messages() const
    {
        std::vector<CString> texts;
        for (const auto& box : view->MessageBoxes()) texts.push_back(box.text);
        return texts;
    }

    void ExpectFieldsLocked()
    {
        for (int id : {IDC_EDIT_IP, IDC_EDIT_USER, IDC_EDIT_PASSWORD, IDC_EDIT_LONGPORT, IDC_EDIT_SHORTPORT})
            EXPECT_FALSE(view->IsEnabled(id)) << id;
        EXPECT_EQ(Text(IDC_BUTTON_CHANGEUSER), "Change IP/username/password");
        EXPECT_EQ(Text(IDC_BUTTON_CHANGEPORT), "Change Port");
    }

    // Sends a request whose 60 MiB answer arrives while the address space has
    // 16 MiB of room; true when it failed as a request does.
    bool SendWhileTheAnswerFindsNoMemory()
    {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        const size_t bodyBytes = size_t(60) << 20;
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bodyBytes) + "\r\n\r\n" + std::string(bodyBytes, 'x');
        std::atomic<int> client{-1};
        std::thread server([&] {
            client = accept(listener, nullptr, nullptr);
            if (client < 0) return;
            char request[4096];
            recv(client, request, sizeof(request), 0);   // the request's head; its content is not needed
            for (size_t sent = 0; sent < answer.size();) {
                const ssize_t n = send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
        });
        PointAt(std::to_string(ntohs(address.sin_port)), kPassword);
        Choose("System", "GetDeviceInfo");
        bool escaped = false;   // an exception out of the handler would end the program
        {
            AddressSpaceLimit limit(size_t(16) << 20);
            try {
                if (limit.applied) Send();
            } catch (...) {
                escaped = true;
            }
        }
        shutdown(listener, SHUT_RDWR);   // ends a server never reached
        if (client >= 0) shutdown(client, SHUT_RDWR);   // and one still writing
        server.join();
        if (client >= 0) close(client);
        close(listener);
        if (escaped) return false;
        const std::string log = kalvor_test::ReadWholeFile(kalvor_test::UserSettingsFolder() + "/" +
                                                           kalvor_test::ExecutableBaseName() + ".log");
        return Messages() == std::vector<CString>{kSendFailed} && Text(IDC_EDIT_RESPONSE).empty() &&
               log.find("not enough memory for an answer") != std::string::npos &&
               log.find("request failed  " + std::to_string(CURLE_WRITE_ERROR)) != std::string::npos;
    }

    std::unique_ptr<DeviceSimulator> sim;
};

TEST_F(ShortConnectionTest, GetShowsTheAnswerWithBasicAndDigest)
{
    for (const AuthScheme scheme : {AuthScheme::Basic, AuthScheme::Digest}) {
        RestartDialog();
        StartDevice(scheme);
        if (scheme == AuthScheme::Digest) ChooseDigest();
        Choose("System", "GetDeviceInfo");
        Send();

        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(Text(IDC_EDIT_RESPONSE), WithCrLf(sim->CurrentAnswer("GetDeviceInfo")));
        const auto requests = sim->Requests(devsim::Side::Http);
        ASSERT_FALSE(requests.empty());
        const devsim::ReceivedRequest& last = requests.back();
        EXPECT_EQ(last.path, "/GetDeviceInfo");
        EXPECT_TRUE(last.authorized) << last.authFailure;
        EXPECT_EQ(last.status, 200);
        EXPECT_EQ(last.contentType, "text/plain; charset=UTF-8");
        EXPECT_EQ(last.authorization.rfind(scheme == AuthScheme::Basic ? "Basic " : "Digest ", 0), 0u);
        ExpectFieldsLocked();
        // No Set twin: the Set panes stay as composition left them.
        EXPECT_FALSE(view->IsEnabled(IDC_EDIT_SET_REQUEST));
        EXPECT_EQ(Text(IDC_EDIT_SET_REQUEST), "");
        sim->Stop();
    }
}

// The device refuses the credentials with 401 and a status body: libcurl
// completes the exchange, so the body is shown like any answer.
TEST_F(ShortConnectionTest, WrongPasswordShowsTheDevicesRefusal)
{
    for (const AuthScheme scheme : {AuthScheme::Basic, AuthScheme::Digest}) {
        RestartDialog();
        StartDevice(scheme);
        PointAt(std::to_string(sim->HttpPort()), "wrong");
        if (scheme == AuthScheme::Digest) ChooseDigest();
        Choose("System", "GetDeviceInfo");
        Send();

        EXPECT_TRUE(Messages().empty());
        const auto requests = sim->Requests(devsim::Side::Http);
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().status, 401);
        const std::string shown = Text(IDC_EDIT_RESPONSE);
        EXPECT_NE(shown.find("<statusCode type=\"int32\">401</statusCode>\r\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Unauthorized"), std::string::npos);
        sim->Stop();
    }
}

TEST_F(ShortConnectionTest, GetWithSetTwinPreparesTheSetRequest)
{
    StartDevice(AuthScheme::Basic);
    Choose("Image", "GetImageConfig");
    Send();
    const std::string answer = sim->CurrentAnswer("GetImageConfig/1");
    ASSERT_EQ(Text(IDC_EDIT_RESPONSE), WithCrLf(answer));
    ASSERT_NE(answer.find("xmlns"), std::string::npos);

    for (int id : {IDC_EDIT_SET_REQUEST, IDC_EDIT_SET_RESPONSE, IDC_BUTTON_SET_SEND})
        EXPECT_TRUE(view->IsEnabled(id)) << id;
    EXPECT_EQ(dlg->setUri, "SetImageConfig/1");

    const std::string setRequest = Text(IDC_EDIT_SET_REQUEST);
    const std::string head = "POST /SetImageConfig/1 HTTP/1.1\r\n" + dlg->authorizationLine.str() +
                             "\r\nUser-Agent: Kalvor\r\nHost: 127.0.0.1\r\nContent-Length: ";
    EXPECT_EQ(setRequest.rfind(head, 0), 0u) << setRequest;
    const std::string body = BodyOf(setRequest);
    EXPECT_EQ(ContentLengthOf(setRequest), static_cast<long>(body.size()));
    EXPECT_EQ(body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n", 0), 0u) << body;
    EXPECT_EQ(body.find("xmlns"), std::string::npos);
    EXPECT_EQ(body.find("type="), std::string::npos);
    EXPECT_NE(body.find("<frequency><![CDATA[50HZ]]></frequency>"), std::string::npos) << body;
    EXPECT_NE(body.find("<brightness>50</brightness>"), std::string::npos);
    EXPECT_NE(body.find("<WDR>\r\n<switch>false</switch>"), std::string::npos);
}

TEST_F(ShortConnectionTest, SetSendChangesTheDeviceAndRereadsTheGet)
{
    StartDevice(AuthScheme::Digest);
    ChooseDigest();
    Choose("Image", "GetImageConfig");
    Send();
    std::string setRequest = Text(IDC_EDIT_SET_REQUEST);
    const size_t at = setRequest.find("<brightness>50</brightness>");
    ASSERT_NE(at, std::string::npos);
    setRequest.replace(at, 27, "<brightness>77</brightness>");
    ASSERT_TRUE(view->Type(IDC_EDIT_SET_REQUEST, CString(setRequest)));
    ASSERT_TRUE(view->Click(IDC_BUTTON_SET_SEND));

    EXPECT_TRUE(Messages().empty());
    // Digest is answered after the device's challenge: the authorised request of each path counts.
    const auto requests = sim->Requests(devsim::Side::Http);
    const auto set = std::find_if(requests.begin(), requests.end(), [](const devsim::ReceivedRequest& r) {
        return r.path == "/SetImageConfig/1" && r.authorized;
    });
    ASSERT_NE(set, requests.end());
    EXPECT_EQ(set->body, BodyOf(setRequest));   // the head above "<?xml" is not sent
    EXPECT_EQ(set->status, 200);
    EXPECT_EQ(requests.back().path, "/GetImageConfig/1");
    EXPECT_TRUE(requests.back().authorized);

    const std::string fresh = sim->CurrentAnswer("GetImageConfig/1");
    EXPECT_NE(fresh.find(">77<"), std::string::npos) << fresh;
    EXPECT_EQ(Text(IDC_EDIT_RESPONSE), WithCrLf(fresh));
    EXPECT_NE(Text(IDC_EDIT_SET_RESPONSE).find("statusCode"), std::string::npos);
    // The Set response keeps the device's line feeds.
    EXPECT_EQ(Text(IDC_EDIT_SET_RESPONSE).find('\r'), std::string::npos);
}

// A picture answer is shown as one line of Base64; of one too long for the
// pane, the Base64 of as many first bytes as fill it, then how many bytes it
// leaves out.
TEST_F(ShortConnectionTest, SnapshotIsShownAsOneLineOfBase64)
{
    for (size_t bytes : {size_t(20000), size_t(1000000)}) {
        SimulatorOptions options;
        options.snapshotBytes = bytes;
        StartDevice(AuthScheme::Basic, options);
        Choose("Image", "GetSnapshot");
        Send();
        const std::string jpeg = DeviceSimulator::Jpeg(bytes);
        const size_t shownBytes = std::min(jpeg.size(), kPaneTextLimit / 4 * 3);
        std::string expected;
        Base64EncodeToString(reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<int>(shownBytes),
                             expected);
        if (shownBytes < jpeg.size()) expected += LeftOutLine(jpeg.size() - shownBytes);
        EXPECT_EQ(Text(IDC_EDIT_RESPONSE), expected) << bytes;
    }
}

// An answer longer than the pane takes shows its first part. Its Set request,
// as long as the answer, is not put into the editable Set pane; from an answer
// longer than 1 MiB none is made at all. The Set pane says which, and sending
// it is refused.
TEST_F(ShortConnectionTest, LongAnswerIsShownInPartAndItsSetRequestIsNotPrepared)
{
    StartDevice(AuthScheme::Basic);
    const struct {
        size_t valueBytes;
        const char* setPane;
    } cases[] = {{kPaneTextLimit, "[no Set request: the Set request of "},
                 {size_t(1) << 20, "[no Set request: the answer of "}};
    for (const auto& c : cases) {
        // The device is given a long value first, in a Set typed into the request pane.
        Choose("Image", "GetImageConfig");
        std::string body = sim->CurrentAnswer("GetImageConfig/1");
        const size_t at = body.find("<frequency");
        ASSERT_NE(at, std::string::npos);
        const size_t end = body.find("</frequency>", at);
        body.replace(at, end - at, "<frequency><![CDATA[" + std::string(c.valueBytes, 'H') + "]]>");
        ASSERT_TRUE(view->Type(IDC_EDIT_REQUEST, CString("POST /SetImageConfig/1 HTTP/1.1\r\n\r\n" + body)));
        Send();
        const std::string answer = sim->CurrentAnswer("GetImageConfig/1");
        ASSERT_GT(answer.size(), c.valueBytes) << Text(IDC_EDIT_RESPONSE);

        Choose("Image", "GetImageConfig");
        Send();
        EXPECT_EQ(Text(IDC_EDIT_RESPONSE),
                  WithCrLf(answer.substr(0, kPaneTextLimit)) + LeftOutLine(answer.size() - kPaneTextLimit));
        EXPECT_EQ(Text(IDC_EDIT_SET_REQUEST).rfind(c.setPane, 0), 0u) << Text(IDC_EDIT_SET_REQUEST);
        ASSERT_TRUE(view->Click(IDC_BUTTON_SET_SEND));
        EXPECT_EQ(Messages().back(), "Invalid request parameters!");
    }
}

TEST_F(ShortConnectionTest, ClosedPortGivesTheFailureMessageAndAnErrorLine)
{
    const std::string port = std::to_string(ClosedPort());
    PointAt(port, kPassword);
    Choose("System", "GetDeviceInfo");
    Send();
    EXPECT_EQ(Messages(), std::vector<CString>{kSendFailed});
    EXPECT_EQ(Text(IDC_EDIT_RESPONSE), "");
    ExpectFieldsLocked();

    const std::string log = kalvor_test::ReadWholeFile(kalvor_test::UserSettingsFolder() + "/" +
                                                       kalvor_test::ExecutableBaseName() + ".log");
    const std::string line = "httpPost: request failed  " + std::to_string(CURLE_COULDNT_CONNECT) +
                             ", url: http://127.0.0.1:" + port + "/GetDeviceInfo\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
}

TEST(CurlWriteCallback, AppendsWhatItIsGivenAndAlwaysTakesIt)
{
    std::string answer = "a";
    EXPECT_EQ(CurlWriteCallback("bcdef", 2, 2, &answer), 4u);
    EXPECT_EQ(answer, "abcde");
    EXPECT_EQ(CurlWriteCallback(nullptr, 3, 1, &answer), 3u);
    EXPECT_EQ(CurlWriteCallback("xyz", 1, 3, nullptr), 3u);
    EXPECT_EQ(answer, "abcde");
}

TEST_F(ShortConnectionTest, SilentDeviceGivesTheFailureMessageWithinTheTimeout)
{
    SimulatorOptions options;
    options.silentInterfaces = {"GetDeviceInfo"};
    StartDevice(AuthScheme::Basic, options);
    // The device never answers, so the stall limit ends the post whatever the
    // machine's load; shortened so that the test need not wait a minute.
    dlg->stallTimeoutSeconds = 2;
    Choose("System", "GetDeviceInfo");
    const auto start = std::chrono::steady_clock::now();
    Send();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Messages(), std::vector<CString>{kSendFailed});
    EXPECT_GE(elapsed, std::chrono::seconds(1));
    EXPECT_LT(elapsed, std::chrono::seconds(30));   // a hang detector
    const std::string log = kalvor_test::ReadWholeFile(kalvor_test::UserSettingsFolder() + "/" +
                                                       kalvor_test::ExecutableBaseName() + ".log");
    EXPECT_NE(log.find("request failed  " + std::to_string(CURLE_OPERATION_TIMEDOUT)), std::string::npos) << log;
}

// A listener whose queue of connections is full drops further connection
// attempts, so a connect to it never completes: the connect limit ends it.
TEST_F(ShortConnectionTest, ConnectThatNeverCompletesEndsAtTheConnectLimit)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Fill the queue: nobody accepts.
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        fillers.push_back(s);
    }
    // Wait until the queue is full (a listener's TCP_INFO tells its queue
    // length and limit); until then the program's connection could get in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        tcp_info info {};
        socklen_t size = sizeof(info);
        ASSERT_EQ(getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &size), 0);
        if (info.tcpi_unacked > info.tcpi_sacked) break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the queue of connections never filled";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    PointAt(std::to_string(ntohs(address.sin_port)), kPassword);
    dlg->connectTimeoutSeconds = 1;
    Choose("System", "GetDeviceInfo");
    const auto start = std::chrono::steady_clock::now();
    Send();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Messages(), std::vector<CString>{kSendFailed});
    EXPECT_LT(elapsed, std::chrono::seconds(30));
    const std::string log = kalvor_test::ReadWholeFile(kalvor_test::UserSettingsFolder() + "/" +
                                                       kalvor_test::ExecutableBaseName() + ".log");
    EXPECT_NE(log.find("request failed  " + std::to_string(CURLE_OPERATION_TIMEDOUT) + ", url: http://127.0.0.1:" +
                       std::to_string(ntohs(address.sin_port)) + "/"),
              std::string::npos)
        << log;
    for (int s : fillers) close(s);
    close(listener);
}

TEST_F(ShortConnectionTest, DefaultLimitsAreTenAndSixtySeconds)
{
    EXPECT_EQ(dlg->connectTimeoutSeconds, 10);
    EXPECT_EQ(dlg->stallTimeoutSeconds, 60);
}

// An answer that finds no memory to be held ends its request as a failed one
// (the send-failure message and an error line), not the program. A small
// server of the test's own sends the answer from a buffer made before the limit.
TEST_F(ShortConnectionTest, AnswerWithoutMemoryToHoldItFailsTheRequest)
{
#ifdef KALVOR_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
    ExpectInChildWithOneArena([this] { return SendWhileTheAnswerFindsNoMemory() ? 0 : 1; }, [this] { TearDown(); });
}

// The short-port text is read like atoi: leading blanks and zeros, digits up
// to the first other character.
TEST_F(ShortConnectionTest, PortTextIsReadUpToItsFirstNonDigit)
{
    StartDevice(AuthScheme::Basic);
    const std::string port = std::to_string(sim->HttpPort());
    for (const std::string& text : {"00" + port, " " + port + "x1"}) {
        view->ClearMessageBoxes();
        PointAt(text, kPassword);
        Choose("System", "GetDeviceInfo");
        Send();
        EXPECT_TRUE(Messages().empty()) << text;
        EXPECT_NE(Text(IDC_EDIT_RESPONSE).find("Simulated camera"), std::string::npos) << text;
    }
}

TEST_F(ShortConnectionTest, RequestTextDecidesPathAndBody)
{
    StartDevice(AuthScheme::Basic);
    Choose("System", "GetDeviceInfo");
    dlg->entryBody = "<entry/>";

    struct Case {
        std::string text;
        std::string path;
        std::string body;
    };
    const Case cases[] = {
        // No blank line: the entry's body.
        {"POST /GetDeviceInfo HTTP/1.1\r\nHost: x", "/GetDeviceInfo", "<entry/>"},
        // A blank line that ends the text: an empty body.
        {"POST /GetDeviceInfo HTTP/1.1\r\nHost: x\r\n\r\n", "/GetDeviceInfo", ""},
        {"POST /GetImageConfig/1 HTTP/1.1\r\n\r\n<a>b</a>", "/GetImageConfig/1", "<a>b</a>"},
        // Nothing between "POST /" and " HTTP/1.": the path is empty.
        {"POST / HTTP/1.1\r\n\r\n", "/", ""},
    };
    for (const Case& c : cases) {
        view->SetText(IDC_EDIT_REQUEST, CString(c.text));
        Send();
        const auto requests = sim->Requests(devsim::Side::Http);
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().path, c.path) << c.text;
        EXPECT_EQ(requests.back().body, c.body) << c.text;
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ShortConnectionTest, BodyIsSentInUtf8FromTheAnsiCodePage)
{
    StartDevice(AuthScheme::Basic);
    SetAnsiCodePageForTesting(936);
    Choose("System", "GetDeviceInfo");
    // "中文" in GBK, typed into the request pane.
    view->SetText(IDC_EDIT_REQUEST, CString("POST /GetDeviceInfo HTTP/1.1\r\n\r\n<n>\xD6\xD0\xCE\xC4</n>"));
    Send();
    const auto requests = sim->Requests(devsim::Side::Http);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().body, "<n>\xE4\xB8\xAD\xE6\x96\x87</n>");
    // The answer's UTF-8 is shown in the ANSI code page.
    EXPECT_NE(Text(IDC_EDIT_RESPONSE).find("Simulated camera"), std::string::npos);
}

TEST_F(ShortConnectionTest, RefusedSendsAndTheirMessages)
{
    StartDevice(AuthScheme::Basic);
    // No interface chosen: the fields are locked all the same.
    Send();
    EXPECT_EQ(Messages(), std::vector<CString>{"Please select the interface!"});
    ExpectFieldsLocked();

    view->ClearMessageBoxes();
    Choose("System", "GetDeviceInfo");
    for (const char* text : {"GET /GetDeviceInfo HTTP/1.1\r\n\r\n", "POST /GetDeviceInfo\r\n\r\n"}) {
        view->SetText(IDC_EDIT_REQUEST, text);
        Send();
    }
    EXPECT_EQ(Messages(), (std::vector<CString>{"Send fail, Please Check the URL!",
                                                "Send fail, Please Check the URL!"}));
    EXPECT_TRUE(sim->Requests(devsim::Side::Http).empty());

    view->ClearMessageBoxes();
    dlg->setUri = "";
    dlg->SendSetRequest();
    dlg->setUri = "SetImageConfig/1";
    view->SetText(IDC_EDIT_SET_REQUEST, "POST /SetImageConfig/1 HTTP/1.1\r\n\r\n<config/>");
    dlg->SendSetRequest();
    EXPECT_EQ(Messages(), (std::vector<CString>{"Please select the interface!", "Invalid request parameters!"}));
    EXPECT_TRUE(sim->Requests(devsim::Side::Http).empty());
}

TEST_F(ShortConnectionTest, FailedSetPostIsReportedAndFailedRereadKeepsThePane)
{
    StartDevice(AuthScheme::Basic);
    Choose("Image", "GetImageConfig");
    Send();
    const std::string shown = Text(IDC_EDIT_RESPONSE);
    sim->Stop();
    ASSERT_TRUE(view->Click(IDC_BUTTON_SET_SEND));
    EXPECT_EQ(Messages(), std::vector<CString>{kSendFailed});
    EXPECT_EQ(Text(IDC_EDIT_RESPONSE), shown);
}

// ---- pieces of the send ----

TEST_F(ShortConnectionTest, DisplayTextPutsCarriageReturnsBeforeLineFeeds)
{
    struct Case {
        std::string utf8;
        std::string shown;
    };
    const Case cases[] = {
        {"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\r\nb"}, {"\n\n", "\r\n\r\n"}, {"", ""}, {"\xFF\xD8\xFF", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(dlg->ToDisplayText(CString(c.utf8)).str(), c.shown) << c.utf8;
}

// The first entry whose name begins the path decides whether a Set request is made.
TEST_F(ShortConnectionTest, SetTwinLookupTakesTheFirstPrefix)
{
    StartDevice(AuthScheme::Basic);
    Choose("Image", "GetImageConfigFileInfo");
    ASSERT_EQ(dlg->setInterface, "SetImageConfigFileInfo");
    // An entry without a Set twin whose name begins the path, first in the catalogue.
    API_INTERFACE first;
    first.interfaceName = "GetImageConfigFile";
    CList<API_INTERFACE> reordered;
    reordered.AddTail(first);
    for (const API_INTERFACE& entry : dlg->catalogue) reordered.AddTail(entry);
    dlg->catalogue = reordered;
    Send();
    EXPECT_FALSE(view->IsEnabled(IDC_EDIT_SET_REQUEST));
    EXPECT_EQ(Text(IDC_EDIT_SET_REQUEST), "");

    // An empty name is a prefix of everything; the Set path still comes from
    // the chosen entry's names.
    first.interfaceName = "";
    first.correspondingInterface = "Anything";
    reordered.RemoveAll();
    reordered.AddTail(first);
    for (const API_INTERFACE& entry : dlg->catalogue) reordered.AddTail(entry);
    dlg->catalogue = reordered;
    Send();
    EXPECT_TRUE(view->IsEnabled(IDC_EDIT_SET_REQUEST));
    EXPECT_EQ(dlg->setUri, "SetImageConfigFileInfo/1");
}

// ---- the Set body ----

std::string CopyToSetBody(CZQR_KalvorDlg& dlg, const std::string& answer)
{
    CXmlDocument source(answer.c_str(), static_cast<int>(answer.size()));
    CXmlDocument target("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", -1);
    dlg.CopyXmlTree(&source, &target);
    return target.GetDocumentText().substr(40);
}

TEST_F(ShortConnectionTest, SetBodyKeepsNamesAndDataOnly)
{
    struct Case {
        std::string answer;
        std::string body;
    };
    const Case cases[] = {
        {"<config version=\"1.0\" xmlns=\"http://x\"><a type=\"string\">abc</a></config>",
         "<config>\r\n<a><![CDATA[abc]]></a>\r\n</config>\r\n"},
        {"<config><a type=\"string\"></a><b type=\"int32\">5</b><c type=\"String\">x</c></config>",
         "<config>\r\n<a></a>\r\n<b>5</b>\r\n<c>x</c>\r\n</config>\r\n"},
        {"<config><!-- note --><?pi x?><a>1 &lt; 2</a></config>", "<config>\r\n<a>1 &lt; 2</a>\r\n</config>\r\n"},
        {"not xml at all", ""},
        {"", ""},
        // A name that reads back as itself is written unchanged, with its subtree.
        {"<r><b[1]><c>v</c></b[1]></r>", "<r>\r\n<b[1]>\r\n<c>v</c>\r\n</b[1]>\r\n</r>\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(CopyToSetBody(*dlg, c.answer), c.body) << c.answer;
}

// The copy runs on a thread with a small stack: one stack frame per level
// of the answer would not fit in it.
TEST_F(ShortConnectionTest, DeepAnswerIsCopiedWithoutExhaustingTheStack)
{
    const int depth = 6000;
    std::string answer;
    for (int i = 0; i < depth; ++i) answer += "<e>";
    answer += "x";
    for (int i = 0; i < depth; ++i) answer += "</e>";
    CXmlDocument source(answer.c_str(), static_cast<int>(answer.size()));
    CXmlDocument target("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", -1);

    struct Job {
        CZQR_KalvorDlg* dlg;
        CXmlDocument* source;
        CXmlDocument* target;
    } job{dlg.get(), &source, &target};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 192 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes,
                             [](void* p) -> void* {
                                 Job* j = static_cast<Job*>(p);
                                 j->dlg->CopyXmlTree(j->source, j->target);
                                 return nullptr;
                             },
                             &job),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);

    const std::string& body = target.GetDocumentText();
    size_t opened = 0;
    for (size_t at = body.find("<e>"); at != std::string::npos; at = body.find("<e>", at + 1)) ++opened;
    EXPECT_EQ(opened, static_cast<size_t>(depth));
    EXPECT_NE(body.find("<e>x</e>"), std::string::npos);
}

}  // namespace
