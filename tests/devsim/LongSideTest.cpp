// The simulator's long-connection side over a real loopback socket: framed
// requests and their answers, the subscription address, pushed events.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "devsim/Base64.h"
#include "devsim/DeviceSimulator.h"
#include "devsim/Md5.h"
#include "TestClient.h"

using devsim::DeviceSimulator;
using devsim::EventShape;
using devsim::SimulatorOptions;
using devsim_test::BodyOf;
using devsim_test::HeaderOf;
using devsim_test::RawClient;

namespace {

// Content-Length is counted from body.size(), so the framing always matches the body sent; an
// empty body gives "Content-Length: 0". The LongCredentials cases replace the default
// authorization line, and one of them passes an unrelated header so that no authorization is sent.
std::string Request(const std::string& interfaceName, const std::string& body,
                    const std::string& authorization = "Authorization: Basic YWRtaW46eA==") {
    // The Host and Keep-Alive values end in blanks before their CRLF, so every request in these
    // tests carries padded header values through the simulator's parser.
    return "POST /" + interfaceName + " HTTP/1.1\r\n" + authorization + "\r\nUser-Agent: Kalvor\r\n"
           "Host: 127.0.0.1  \r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: keep-alive\r\nKeep-Alive: 300 \r\n\r\n" + body;
}

// The serverAddress here names port 1, but the answer carries the simulator's own long-port
// address. The SetSubscribe test checks that the body is recorded byte for byte.
const char kSubscribeBody[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<config version=\"2.0.0\" xmlns=\"urn:x\">\r\n"
    "<serverAddress><![CDATA[http://127.0.0.1:1/]]></serverAddress><smartType>VFD_MATCH</smartType></config>";

// HTTP is switched off, so only the long-connection side is started for these tests.
SimulatorOptions LongOnly() {
    SimulatorOptions options;
    options.password = "pw";
    options.enableHttp = false;
    return options;
}

// What the program's receiver reads from an answer.
std::string ServerAddressOf(const std::string& text) {
    const std::size_t name = text.find("serverAddress");
    const std::size_t cdata = text.find("CDATA[", name);
    const std::size_t end = text.find("]]>", cdata + 6);
    // If the name is missing, the CDATA search starts at npos and fails. A wrapped cdata + 6 is
    // never used, because cdata == npos is tested here before the substr.
    if (name == std::string::npos || cdata == std::string::npos || end == std::string::npos) return "";
    return text.substr(cdata + 6, end - cdata - 6);
}

// Each test gets a started simulator and one raw client. Setup waits until the simulator has
// registered that client, so pushes and client counts do not race the accept.
class LongSideTest : public ::testing::Test {
protected:
    void SetUp() override { StartWith(LongOnly()); }
    // The steps run in this order: start the simulator, connect to LongPort, then wait for the
    // simulator to see the connection. StartWith can be called again to restart with other
    // options.
    void StartWith(SimulatorOptions options) {
        // The old simulator is destroyed before the new one is built.
        // PushWithoutClientsReachesNobody stops it explicitly first.
        sim.reset(new DeviceSimulator(std::move(options)));
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        client.reset(new RawClient(sim->LongPort()));
        ASSERT_TRUE(client->Connected());
        ASSERT_TRUE(sim->WaitForLongClient(std::chrono::seconds(10)));
    }
    // Members are destroyed in reverse order, so the client closes its socket before the simulator
    // is destroyed.
    std::unique_ptr<DeviceSimulator> sim;
    std::unique_ptr<RawClient> client;
};

TEST_F(LongSideTest, SubscribeIsAnsweredWithServerAddressInCdata) {
    ASSERT_TRUE(client->Send(Request("SetSubscribe", kSubscribeBody)));
    const std::string answer = client->ReadMessage();
    ASSERT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    // The Content-Length header must equal the body the client actually split off.
    EXPECT_EQ(std::stoul(HeaderOf(answer, "Content-Length")), BodyOf(answer).size());
    const std::string address = ServerAddressOf(answer);
    EXPECT_EQ(address, sim->SubscriptionAddress());
    // rfind(x, 0) == 0 is a starts-with check. The address must point at the long port, not at the
    // port-1 address sent in the request.
    EXPECT_EQ(address.rfind("http://127.0.0.1:" + std::to_string(sim->LongPort()) + "/", 0), 0u) << address;
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(BodyOf(answer).c_str()));

    // Requests are recorded by the simulator's own thread, so the test waits before reading the
    // list.
    ASSERT_TRUE(sim->WaitForRequests(devsim::Side::Long, 1, std::chrono::seconds(5)));
    const auto requests = sim->Requests(devsim::Side::Long);
    EXPECT_EQ(requests[0].path, "/SetSubscribe");
    EXPECT_EQ(requests[0].body, kSubscribeBody);
    // The recorded authorization holds only the value, without the "Authorization: " prefix.
    EXPECT_EQ(requests[0].authorization, "Basic YWRtaW46eA==");
}

// Each piece is sent separately: cut 5 ends inside "POST /", headEnd + 2 falls between the two
// CRLFs of the blank line, and headEnd + 10 lands six bytes into the body, because the body starts
// at headEnd + 4.
TEST_F(LongSideTest, RequestSplitAcrossWritesIsAnsweredOnceComplete) {
    const std::string request = Request("GetSmartVfdConfig", "<?xml version=\"1.0\"?><config/>");
    // Cut inside the request line, inside the empty line and inside the body.
    const std::size_t headEnd = request.find("\r\n\r\n");
    const std::size_t cuts[] = {5, headEnd + 2, headEnd + 10, request.size()};
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        ASSERT_TRUE(client->Send(request.substr(from, cut - from)));
        from = cut;
        // After every piece but the last, a 100 ms read must come back empty.
        if (cut < request.size()) {
            // Nothing may be answered before the body is complete.
            EXPECT_EQ(client->ReadMessage(std::chrono::milliseconds(100)), "");
        }
    }
    const std::string answer = client->ReadMessage();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK", 0), 0u);
    EXPECT_NE(answer.find("Succeed"), std::string::npos);
}

TEST_F(LongSideTest, TwoRequestsInOneWriteGetTwoAnswers) {
    // Both requests go out in one write. GetSubscribe has an empty body, so its Content-Length is
    // 0 and the answers must be split purely by framing.
    ASSERT_TRUE(client->Send(Request("SetSubscribe", kSubscribeBody) + Request("GetSubscribe", "")));
    const std::string first = client->ReadMessage();
    const std::string second = client->ReadMessage();
    EXPECT_NE(ServerAddressOf(first), "");
    EXPECT_NE(second.find("Succeed"), std::string::npos);
    // Only the SetSubscribe answer carries a serverAddress.
    EXPECT_EQ(ServerAddressOf(second), "");
}

TEST_F(LongSideTest, RequestNamingAnUnknownSubscriptionGetsAnError) {
    ASSERT_TRUE(client->Send(Request("SetSubscribe", kSubscribeBody)));
    const std::string address = ServerAddressOf(client->ReadMessage());
    ASSERT_FALSE(address.empty());

    // withAddress builds a SetUnSubscribe body that names one subscription address in CDATA.
    auto withAddress = [](const std::string& value) {
        return "<?xml version=\"1.0\"?><config><serverAddress><![CDATA[" + value + "]]></serverAddress></config>";
    };
    ASSERT_TRUE(client->Send(Request("SetUnSubscribe", withAddress(address))));
    EXPECT_NE(client->ReadMessage().find("Succeed"), std::string::npos);
    // An address the simulator never handed out is answered with an error text instead of Succeed.
    ASSERT_TRUE(client->Send(Request("SetUnSubscribe", withAddress("http://127.0.0.1:1/x"))));
    EXPECT_NE(client->ReadMessage().find("unknown serverAddress"), std::string::npos);
}

TEST_F(LongSideTest, OversizedRequestIsRefusedAndClosed) {
    // The header announces a huge body and none follows. The simulator must answer 413 and close
    // without waiting for the body, and ReadUntilClosed gathers everything up to the close.
    ASSERT_TRUE(client->Send("POST /SetSubscribe HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n"));
    const std::string rest = client->ReadUntilClosed(std::chrono::seconds(10));
    EXPECT_EQ(rest.rfind("HTTP/1.1 413", 0), 0u) << rest;
}

// pictureBytes 0 asks for the default picture size, and then only the picture structure is
// checked, not its length.
struct PushCase {
    const char* type;
    std::size_t pictureBytes;
    std::vector<std::string> picturePaths;  // element paths below config that hold Base64 pictures
};

// Printed parameters (and so the names the test runner lists) show the case's name.
void PrintTo(const PushCase& c, std::ostream* out) { *out << c.type; }

// This fixture reuses the LongSideTest setup, so each push case has one connected client.
class PushedEvents : public LongSideTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushedEvents, ParseByContentLengthAndCarryRealJpegs) {
    const PushCase& c = GetParam();
    // Both events are expected to be reported as delivered to the single connected client.
    ASSERT_EQ(sim->PushEvents(2, 0, c.type, c.pictureBytes), 2);
    for (int i = 0; i < 2; ++i) {
        const std::string message = client->ReadMessage();
        ASSERT_EQ(message.rfind("POST ", 0), 0u);
        const std::string body = BodyOf(message);
        ASSERT_EQ(std::stoul(HeaderOf(message, "Content-Length")), body.size());
        ASSERT_EQ(body.rfind("<?xml", 0), 0u);  // the receiver counts the length from "<?xml"
        // A NUL inside the body would cut the c_str() handed to pugixml below.
        EXPECT_EQ(body.find('\0'), std::string::npos);

        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(body.c_str()));
        EXPECT_STREQ(document.first_element_by_path("config/smartType").child_value(), c.type);
        for (const std::string& path : c.picturePaths) {
            pugi::xml_node picture = document.first_element_by_path(("config/" + path).c_str());
            ASSERT_TRUE(picture) << path;
            std::string jpeg;
            // Every listed path must hold Base64 that decodes to a JPEG. Its exact length is
            // checked only when a size was asked for.
            ASSERT_TRUE(devsim::Base64Decode(picture.child_value(), jpeg)) << path;
            EXPECT_TRUE(devsim_test::LooksLikeJpeg(jpeg)) << path;
            if (c.pictureBytes) {
                EXPECT_EQ(jpeg.size(), c.pictureBytes);
            }
        }
    }
}

// The name generator uses the type, so the cases are listed as VFD_MATCH, PERIMETER and VFD. The
// requested sizes are 102400 and 204800 bytes.
INSTANTIATE_TEST_SUITE_P(
    Types, PushedEvents,
    ::testing::Values(
        PushCase{"VFD_MATCH", 0,
                 {"snapData/ImageData/Base64Data", "albumData/ImageData/Base64Data", "sourceData/ImageData/Base64Data"}},
        PushCase{"PERIMETER", 100 * 1024,
                 {"sourceDataInfo/sourceBase64Data", "targetListInfo/item/targetImageData/targetBase64Data"}},
        PushCase{"VFD", 200 * 1024,
                 {"sourceDataInfo/sourceBase64Data", "faceListInfo/item/targetImageData/targetBase64Data"}}),
    [](const ::testing::TestParamInfo<PushCase>& info) { return std::string(info.param.type); });

// BuildEventXml is static, so this test checks the XML without any socket traffic.
TEST_F(LongSideTest, NonMatchEventListsEveryTargetInOrder) {
    EventShape shape;
    shape.type = "TRIPWIRE";
    shape.targetCount = 3;
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(DeviceSimulator::BuildEventXml(shape).c_str()));
    int count = 0;
    for (pugi::xml_node item : document.first_element_by_path("config/targetListInfo").children("item")) {
        // targetIds must run 1, 2, 3 in document order, and each item must carry an image element.
        EXPECT_EQ(item.child("targetId").text().as_int(), ++count);
        EXPECT_TRUE(item.child("targetImageData").child("targetBase64Data"));
    }
    // The count shows there are exactly three items, no more and no fewer.
    EXPECT_EQ(count, 3);
}

TEST_F(LongSideTest, OneMessageSplitAcrossManyWritesArrivesWhole) {
    EventShape shape;
    shape.type = "VFD_MATCH";
    const std::string message = DeviceSimulator::BuildEventMessage(shape);
    // The test name says the message goes out across many writes. The client must reassemble it
    // into exactly the built message.
    ASSERT_TRUE(sim->PushRaw(message, 97, std::chrono::milliseconds(1)));
    EXPECT_EQ(client->ReadMessage(), message);
}

TEST_F(LongSideTest, SeveralMessagesInOneWriteArriveInOrder) {
    EventShape first, second;
    first.sequence = 1;
    second.type = "AVD";
    second.sequence = 2;
    // The 5-byte body "hello" matches its Content-Length. This plain answer sits between two
    // events, so the reader must split by length and not by message kind.
    const std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    const std::string one = DeviceSimulator::BuildEventMessage(first);
    const std::string two = DeviceSimulator::BuildEventMessage(second);
    // The three messages go out in a single write and must come back as three messages in the same
    // order.
    ASSERT_TRUE(sim->PushRaw(one + answer + two));
    EXPECT_EQ(client->ReadMessage(), one);
    EXPECT_EQ(client->ReadMessage(), answer);
    EXPECT_EQ(client->ReadMessage(), two);
}

TEST_F(LongSideTest, Base64LinesAreBrokenWithCrLfWhenAsked) {
    EventShape shape;
    shape.base64LineLength = 76;
    const std::string xml = DeviceSimulator::BuildEventXml(shape);
    const std::string open = "<Base64Data type=\"string\"><![CDATA[";
    const std::size_t start = xml.find(open);
    ASSERT_NE(start, std::string::npos);
    // The length runs from just after the opening CDATA marker to the first "]]>" after it.
    const std::string text = xml.substr(start + open.size(), xml.find("]]>", start) - start - open.size());
    ASSERT_GT(text.size(), 76u);
    // The first line break comes right after 76 Base64 characters.
    EXPECT_EQ(text.find("\r\n"), 76u);
    std::string joined, jpeg;
    // CR and LF are removed before decoding, because a decoder rejects them as characters outside
    // the alphabet.
    for (char ch : text) {
        if (ch != '\r' && ch != '\n') joined.push_back(ch);
    }
    ASSERT_TRUE(devsim::Base64Decode(joined, jpeg));
    EXPECT_TRUE(devsim_test::LooksLikeJpeg(jpeg));
}

TEST_F(LongSideTest, PushWithoutClientsReachesNobody) {
    // The client is dropped and the simulator restarted. StartWith then connects and waits for a
    // new client, which is dropped in turn, so the simulator has seen one client and then lost it.
    client.reset();
    sim->Stop();
    StartWith(LongOnly());
    client.reset();
    // The simulator notices the close on its next read; wait until it does.
    for (int i = 0; i < 200 && sim->LongClientCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sim->LongClientCount(), 0u);
    EXPECT_EQ(sim->PushEvents(1, 0, "VFD_MATCH", 0), 0);
    // With no client, both push paths report that nothing was sent.
    EXPECT_FALSE(sim->PushRaw("x"));
}

// The Digest line as the program composes it for the long connection: no
// challenge, its own fixed nonce, the interface without slash as uri, and
// "GET" in the second hash.
std::string ProgramDigestLine(const std::string& user, const std::string& password, const std::string& uri) {
    // The same fixed value serves as nonce and as cnonce.
    const std::string nonce = "0123456789abcdef0123456789abcdef";
    // The inner hash is uppercase hex, the same value that DigestCredential returns in the
    // sample-data tests.
    const std::string ha1 = devsim::Md5Hex(user + ":Kalvor:" + devsim::Md5Hex(password, true));
    const std::string ha2 = devsim::Md5Hex("GET:" + uri);
    // The response is MD5 of HA1:nonce:nc:cnonce:qop:HA2, with nc fixed at 00000001.
    const std::string response = devsim::Md5Hex(ha1 + ":" + nonce + ":00000001:" + nonce + ":auth:" + ha2);
    // The blanks in "username = " match what ParseAuthParams is tested to accept.
    return "Authorization: Digest username = \"" + user + "\",realm=\"Kalvor\",nonce=\"" + nonce + "\",uri=\"" + uri +
           "\",algorithm=\"MD5\",cnonce=\"" + nonce + "\",nc=00000001,qop=\"auth\",response=\"" + response + "\"";
}

struct LongAuthCase {
    const char* name;
    std::string authorization;
    bool accepted;
};

void PrintTo(const LongAuthCase& c, std::ostream* out) { *out << c.name; }

// Each case builds its own simulator with credentials required, instead of using the fixture.
class LongCredentials : public ::testing::TestWithParam<LongAuthCase> {};

TEST_P(LongCredentials, AreCheckedAndRefusedWhenRequired) {
    SimulatorOptions options = LongOnly();
    options.user = "admin";
    options.password = "pw";
    options.longRequiresCredentials = true;
    DeviceSimulator sim(options);
    ASSERT_TRUE(sim.Start());
    RawClient client(sim.LongPort());
    ASSERT_TRUE(client.Send(Request("SetSubscribe", kSubscribeBody, GetParam().authorization)));
    const std::string answer = client.ReadMessage();
    EXPECT_EQ(answer.rfind(GetParam().accepted ? "HTTP/1.1 200 OK" : "HTTP/1.1 401 Unauthorized", 0), 0u) << answer;
    ASSERT_TRUE(sim.WaitForRequests(devsim::Side::Long, 1, std::chrono::seconds(5)));
    const auto request = sim.Requests(devsim::Side::Long).front();
    // On refusal, authFailure is printed to show why the request was not authorized.
    EXPECT_EQ(request.authorized, GetParam().accepted) << request.authFailure;
    // A refused SetSubscribe must not create a subscription, so the address stays empty exactly
    // when the request is refused.
    EXPECT_EQ(sim.SubscriptionAddress().empty(), !GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongCredentials,
    ::testing::Values(
        LongAuthCase{"Basic", "Authorization: Basic " + devsim::Base64Encode("admin:pw"), true},
        LongAuthCase{"BasicWrongPassword", "Authorization: Basic " + devsim::Base64Encode("admin:px"), false},
        LongAuthCase{"ProgramDigest", ProgramDigestLine("admin", "pw", "SetSubscribe"), true},
        LongAuthCase{"DigestWrongPassword", ProgramDigestLine("admin", "px", "SetSubscribe"), false},
        LongAuthCase{"DigestOtherUri", ProgramDigestLine("admin", "pw", "GetSubscribe"), false},
        LongAuthCase{"None", "X-None: 1", false}),
    [](const ::testing::TestParamInfo<LongAuthCase>& info) { return std::string(info.param.name); });

// Each SetSubscribe on the connection, not only its first, is followed by the
// events; a given first-event body opens the connection's first push only.
TEST(LongSideAutoEvents, StartAfterEachSubscribeAtTheGivenCount) {
    SimulatorOptions options = LongOnly();
    options.autoEvents = 3;
    options.autoEventRate = 50;
    options.autoEventType = "PERIMETER";
    options.firstEventBody = "<first>given</first>";
    DeviceSimulator sim(options);
    ASSERT_TRUE(sim.Start());
    RawClient client(sim.LongPort());
    ASSERT_TRUE(client.Connected());
    // Nothing is pushed before the subscription.
    EXPECT_EQ(client.ReadMessage(std::chrono::milliseconds(200)), "");
    for (int subscription = 1; subscription <= 2; ++subscription) {
        ASSERT_TRUE(client.Send(Request("SetSubscribe", kSubscribeBody)));
        EXPECT_EQ(client.ReadMessage().rfind("HTTP/1.1 200 OK", 0), 0u) << subscription;
        for (int i = 1; i <= 3; ++i) {
            const std::string event = client.ReadMessage();
            ASSERT_EQ(event.rfind("POST ", 0), 0u) << "subscription " << subscription << ", event " << i;
            // Only the very first event of the first subscription uses the given body. The second
            // subscription starts with an ordinary PERIMETER event.
            if (subscription == 1 && i == 1)
                EXPECT_EQ(BodyOf(event), "<first>given</first>");
            else
                EXPECT_NE(event.find("<![CDATA[PERIMETER]]>"), std::string::npos) << subscription << ", " << i;
        }
        // After three events, 300 ms of silence shows that the count applies to each subscription.
        EXPECT_EQ(client.ReadMessage(std::chrono::milliseconds(300)), "") << subscription;
    }
}

TEST(LongSideAutoEvents, StopEndsAPushThatIsStillRunning) {
    SimulatorOptions options = LongOnly();
    options.autoEvents = 1000;
    options.autoEventRate = 2;
    // Pushing starts when the client connects, so a POST arrives without any SetSubscribe.
    options.autoEventsAfter = devsim::EventTrigger::AfterConnect;
    DeviceSimulator sim(options);
    ASSERT_TRUE(sim.Start());
    RawClient client(sim.LongPort());
    ASSERT_EQ(client.ReadMessage().rfind("POST ", 0), 0u);
    const auto before = std::chrono::steady_clock::now();
    sim.Stop();
    // Stop must interrupt the rest of the 1000 events and return within 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

TEST(LongSideWriteShapes, JoinedAndCutWritesStillFrameEveryEvent) {
    SimulatorOptions options = LongOnly();
    options.eventsPerWrite = 3;
    options.eventWriteChunk = 333;
    options.eventBase64LineLength = 76;
    DeviceSimulator sim(options);
    ASSERT_TRUE(sim.Start());
    RawClient client(sim.LongPort());
    ASSERT_TRUE(sim.WaitForLongClient(std::chrono::seconds(10)));
    // All seven events must be reported as delivered to the one client.
    ASSERT_EQ(sim.PushEvents(7, 0, "VFD_MATCH", 0), 7);
    for (int i = 1; i <= 7; ++i) {
        const std::string message = client.ReadMessage();
        ASSERT_EQ(message.rfind("POST ", 0), 0u) << i;
        const std::string body = BodyOf(message);
        // eventId values must run 1 to 7 in the order the messages arrive.
        EXPECT_NE(body.find("<eventId type=\"uint32\">" + std::to_string(i) + "</eventId>"), std::string::npos);
        EXPECT_NE(body.find("\r\n"), std::string::npos);  // the broken Base64 lines
        pugi::xml_document document;
        EXPECT_TRUE(document.load_string(body.c_str()));
    }
}

TEST(LongSideStop, EndsAPushInProgressOnAnotherThread) {
    DeviceSimulator sim(LongOnly());
    ASSERT_TRUE(sim.Start());
    RawClient client(sim.LongPort());
    ASSERT_TRUE(sim.WaitForLongClient(std::chrono::seconds(10)));
    // The -1 start value makes it visible if the push never returned.
    int delivered = -1;
    std::thread pusher([&] { delivered = sim.PushEvents(1000, 2, "VFD_MATCH", 0); });
    ASSERT_EQ(client.ReadMessage().rfind("POST ", 0), 0u);
    const auto before = std::chrono::steady_clock::now();
    sim.Stop();
    pusher.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    // At least the event already read was delivered, and Stop cut the push short of 1000.
    EXPECT_GE(delivered, 1);
    EXPECT_LT(delivered, 1000);
    EXPECT_EQ(sim.PushEvents(1, 0, "VFD_MATCH", 0), 0);  // stopped: nobody to push to
}

}  // namespace
