// The simulator's short-connection side, exercised with real libcurl over 127.0.0.1.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <chrono>
#include <ostream>
#include <thread>

#include "devsim/DeviceCatalogue.h"
#include "devsim/DeviceSimulator.h"
#include "devsim/HttpAuth.h"
#include "devsim/Md5.h"
#include "TestClient.h"

using devsim::AuthScheme;
using devsim::DeviceSimulator;
using devsim::SimulatorOptions;
using devsim_test::Post;

namespace {

// Shared by the simulator's options and the client, so the cases can vary one side against the
// other.
constexpr char kUser[] = "admin";
constexpr char kPassword[] = "s3cret-pw";

// Only the scheme varies between tests. enableLong is off, so only the short-connection side
// starts.
SimulatorOptions Options(AuthScheme scheme) {
    SimulatorOptions options;
    options.user = kUser;
    options.password = kPassword;
    options.auth = scheme;
    options.enableLong = false;
    return options;
}

// sim stays null until StartWith, so every test calls StartWith before touching sim.
class HttpSideTest : public ::testing::Test {
protected:
    void StartWith(SimulatorOptions options) {
        // reset destroys any earlier simulator before the new one takes its place.
        sim.reset(new DeviceSimulator(std::move(options)));
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        // A started simulator is expected to report a non-zero port, which the URLs below are
        // built against.
        ASSERT_NE(sim->HttpPort(), 0);
    }
    // The program's Digest mode: the upper-case MD5 text as password, Basic-or-Digest offered to libcurl.
    devsim_test::HttpResult DigestPost(const std::string& path, const std::string& body = "") {
        // Leaves the auth mask at Post's default, unlike the tests that force CURLAUTH_BASIC.
        return Post(sim->HttpUrl(path), body, kUser, DeviceSimulator::DigestPassword(kPassword));
    }
    std::unique_ptr<DeviceSimulator> sim;
};

// Yields an empty string when the path matches no element, since pugixml's empty node has an empty
// value.
std::string TextOf(const pugi::xml_document& document, const char* path) {
    return document.first_element_by_path(path).child_value();
}

// Default options carry no password, and the error text must say so.
TEST(DeviceSimulatorStart, RefusesToRunWithoutPassword) {
    SimulatorOptions options;
    DeviceSimulator sim(options);
    std::string error;
    EXPECT_FALSE(sim.Start(&error));
    EXPECT_NE(error.find("password"), std::string::npos);
}

// The second simulator asks for the port the first one holds, and its error must name the loopback
// address.
TEST(DeviceSimulatorStart, ReportsPortInUse) {
    DeviceSimulator first(Options(AuthScheme::Any));
    ASSERT_TRUE(first.Start());
    SimulatorOptions options = Options(AuthScheme::Any);
    options.httpPort = first.HttpPort();
    DeviceSimulator second(options);
    std::string error;
    EXPECT_FALSE(second.Start(&error));
    EXPECT_NE(error.find("127.0.0.1"), std::string::npos) << error;
}

TEST_F(HttpSideTest, BasicWithDevicePasswordIsAccepted) {
    StartWith(Options(AuthScheme::Basic));
    const auto result = Post(sim->HttpUrl("GetDeviceInfo"), "", kUser, kPassword);
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 200);
    EXPECT_NE(result.body.find("Simulated camera"), std::string::npos);
    const auto requests = sim->Requests(devsim::Side::Http);
    ASSERT_FALSE(requests.empty());
    // rfind from position 0 returning 0 means the header starts with the scheme name.
    EXPECT_EQ(requests.back().authorization.rfind("Basic ", 0), 0u);
    EXPECT_TRUE(requests.back().authorized);
}

TEST_F(HttpSideTest, DigestWithUpperCaseMd5CredentialIsAccepted) {
    StartWith(Options(AuthScheme::Digest));
    const auto result = DigestPost("GetImageConfig/1");
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 200);
    const auto requests = sim->Requests(devsim::Side::Http);
    // The request log keeps one entry per HTTP request, refused ones included, so the digest
    // exchange shows two.
    ASSERT_EQ(requests.size(), 2u);  // the challenge round, then the authorized request
    EXPECT_EQ(requests[0].status, 401);
    EXPECT_EQ(requests[1].authorization.rfind("Digest ", 0), 0u);
    // The digest header's uri must match the request path, leading slash included.
    EXPECT_NE(requests[1].authorization.find("uri=\"/GetImageConfig/1\""), std::string::npos);
    EXPECT_EQ(requests[1].status, 200);
}

TEST_F(HttpSideTest, AnySchemeAcceptsBothWhenTheClientPicksOne) {
    StartWith(Options(AuthScheme::Any));
    // CURLAUTH_BASIC stops libcurl from picking Digest, so each scheme is tried once against the
    // Any device.
    EXPECT_EQ(Post(sim->HttpUrl("GetDeviceInfo"), "", kUser, kPassword, CURLAUTH_BASIC).status, 200);
    EXPECT_EQ(DigestPost("GetDeviceInfo").status, 200);
}

// authMask is the libcurl auth mask handed to Post, which sets which schemes the client may answer
// a challenge with.
struct RefusedCase {
    const char* name;
    AuthScheme scheme;
    const char* user;
    std::string password;
    long authMask;
};

// Printed parameters (and so the names the test runner lists) show the case's name.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// Parameterised on RefusedCase while keeping the fixture's StartWith and sim.
class RefusedCredentials : public HttpSideTest, public ::testing::WithParamInterface<RefusedCase> {};

// Each refusal must give a 401 with a short body and a challenge header, and must not leak the
// device info text.
TEST_P(RefusedCredentials, Get401WithSmallBodyAndChallenge) {
    const RefusedCase& c = GetParam();
    StartWith(Options(c.scheme));
    const auto result = Post(sim->HttpUrl("GetDeviceInfo"), "", c.user, c.password, c.authMask);
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 401);
    EXPECT_LT(result.body.size(), 512u);
    EXPECT_NE(result.body.find("Unauthorized"), std::string::npos);
    EXPECT_NE(result.headers.find("WWW-Authenticate:"), std::string::npos);
    EXPECT_EQ(result.body.find("Simulated camera"), std::string::npos);
}

// The cases cover a wrong password or user, the MD5 text sent to a Basic device, the plain or
// lower-case MD5 password sent to a Digest device, and a scheme the device does not accept. The
// last lambda turns each case name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCredentials,
    ::testing::Values(
        RefusedCase{"BasicWrongPassword", AuthScheme::Basic, kUser, "wrong", CURLAUTH_BASIC},
        RefusedCase{"BasicWrongUser", AuthScheme::Basic, "guest", kPassword, CURLAUTH_BASIC},
        RefusedCase{"BasicWithMd5Text", AuthScheme::Basic, kUser, devsim::Md5Hex(kPassword, true), CURLAUTH_BASIC},
        RefusedCase{"DigestWithPlainPassword", AuthScheme::Digest, kUser, kPassword, CURLAUTH_BASIC | CURLAUTH_DIGEST},
        RefusedCase{"DigestWithLowerCaseMd5", AuthScheme::Digest, kUser, devsim::Md5Hex(kPassword, false),
                    CURLAUTH_DIGEST},
        RefusedCase{"DigestWrongUser", AuthScheme::Digest, "guest", devsim::Md5Hex(kPassword, true),
                    CURLAUTH_DIGEST},
        RefusedCase{"BasicToDigestOnlyDevice", AuthScheme::Digest, kUser, kPassword, CURLAUTH_BASIC},
        RefusedCase{"DigestToBasicOnlyDevice", AuthScheme::Basic, kUser, devsim::Md5Hex(kPassword, true),
                    CURLAUTH_DIGEST}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Get answers carry the namespace and version on the root, a type attribute on values, and CDATA
// around string values.
TEST_F(HttpSideTest, GetAnswersCarryNamespaceTypesAndCdata) {
    StartWith(Options(AuthScheme::Digest));
    const auto result = DigestPost("GetImageConfig/1");
    ASSERT_EQ(result.status, 200);
    EXPECT_EQ(result.contentType, "application/xml; charset=UTF-8");
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(result.body.c_str()));
    const pugi::xml_node root = document.document_element();
    EXPECT_STREQ(root.name(), "config");
    EXPECT_STREQ(root.attribute("xmlns").value(), devsim::kApiNamespace);
    EXPECT_STREQ(root.attribute("version").value(), "2.0.0");
    EXPECT_STREQ(document.first_element_by_path("config/image/mirrorMode").attribute("type").value(), "string");
    EXPECT_NE(result.body.find("<mirrorMode type=\"string\"><![CDATA[close]]></mirrorMode>"), std::string::npos);
}

TEST_F(HttpSideTest, EveryGetInterfaceAnswersWellFormedXml) {
    StartWith(Options(AuthScheme::Basic));
    // Each Get interface is asked on channel 1 and must answer 200 with a parseable document
    // rooted at config.
    for (const devsim::GetInterface& entry : devsim::GetInterfaces()) {
        const auto result = Post(sim->HttpUrl(std::string(entry.name) + "/1"), "", kUser, kPassword, CURLAUTH_BASIC);
        EXPECT_EQ(result.status, 200) << entry.name;
        pugi::xml_document document;
        EXPECT_TRUE(document.load_string(result.body.c_str())) << entry.name;
        EXPECT_STREQ(document.document_element().name(), "config") << entry.name;
    }
}

// The Set body as the program builds it from a Get answer: root and elements
// only, no attributes, CDATA for string values.
const char kImageSet[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<config><image><frequency><![CDATA[60HZ]]></frequency><brightness>70</brightness><contrast>50</contrast>"
    "<saturation>50</saturation><sharpness>50</sharpness><mirrorMode><![CDATA[mirror]]></mirrorMode>"
    "<irCutMode><![CDATA[auto]]></irCutMode><WDR><switch>true</switch><value>50</value></WDR></image></config>";

// A Set applies values, and the next Get reflects them in the answer's full form.
TEST_F(HttpSideTest, SetThenGetReturnsTheSetValues) {
    StartWith(Options(AuthScheme::Digest));
    const auto set = DigestPost("SetImageConfig/1", kImageSet);
    ASSERT_EQ(set.status, 200) << set.body;
    EXPECT_NE(set.body.find("<statusCode type=\"int32\">0</statusCode>"), std::string::npos);

    const auto get = DigestPost("GetImageConfig/1");
    ASSERT_EQ(get.status, 200);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(get.body.c_str()));
    EXPECT_EQ(TextOf(document, "config/image/brightness"), "70");
    EXPECT_EQ(TextOf(document, "config/image/WDR/switch"), "true");
    // Types, namespace and CDATA survive the Set.
    EXPECT_STREQ(document.document_element().attribute("xmlns").value(), devsim::kApiNamespace);
    EXPECT_STREQ(document.first_element_by_path("config/image/brightness").attribute("type").value(), "int32");
    EXPECT_NE(get.body.find("<![CDATA[mirror]]>"), std::string::npos);
    // CurrentAnswer must equal what the HTTP Get returned, byte for byte.
    EXPECT_EQ(sim->CurrentAnswer("GetImageConfig/1"), get.body);
}

// A path with the /motion suffix holds its own state, so setting it leaves the path without the
// suffix at its old value.
TEST_F(HttpSideTest, SetOfOnePathLeavesOtherPathsAlone) {
    StartWith(Options(AuthScheme::Basic));
    const char body[] = "<config><triggerAlarmOut><buzzerSwitch>true</buzzerSwitch></triggerAlarmOut></config>";
    ASSERT_EQ(Post(sim->HttpUrl("SetAlarmTriggerConfig/1/motion"), body, kUser, kPassword).status, 200);
    EXPECT_NE(sim->CurrentAnswer("GetAlarmTriggerConfig/1/motion").find("<buzzerSwitch type=\"boolean\">true"),
              std::string::npos);
    EXPECT_NE(sim->CurrentAnswer("GetAlarmTriggerConfig/1").find("<buzzerSwitch type=\"boolean\">false"),
              std::string::npos);
}

// expectedText is a fragment that the 400 body must contain.
struct BadSet {
    const char* name;
    const char* body;
    const char* expectedText;
};

void PrintTo(const BadSet& c, std::ostream* out) { *out << c.name; }

class RefusedSet : public HttpSideTest, public ::testing::WithParamInterface<BadSet> {};

// A refused Set answers 400 and must leave the Get answer byte-identical, so no part of the body
// is applied.
TEST_P(RefusedSet, AnswersErrorAndKeepsState) {
    StartWith(Options(AuthScheme::Basic));
    const std::string before = sim->CurrentAnswer("GetImageConfig/1");
    const auto result = Post(sim->HttpUrl("SetImageConfig/1"), GetParam().body, kUser, kPassword);
    EXPECT_EQ(result.status, 400);
    EXPECT_NE(result.body.find(GetParam().expectedText), std::string::npos) << result.body;
    EXPECT_EQ(sim->CurrentAnswer("GetImageConfig/1"), before);
}

// The cases cover malformed or empty XML, an unknown element, a value that is not a number, out of
// range or not a boolean, a wrong root, and a valid element followed by a wrong one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSet,
    ::testing::Values(
        BadSet{"NotXml", "<config><image>", "Invalid XML"},
        BadSet{"EmptyBody", "", "Invalid XML"},
        BadSet{"UnknownElement", "<config><image><zoom>3</zoom></image></config>", "unknown element /config/image/zoom"},
        BadSet{"NotANumber", "<config><image><brightness>bright</brightness></image></config>", "brightness"},
        BadSet{"OutOfRange", "<config><image><brightness>101</brightness></image></config>", "brightness"},
        BadSet{"NotABoolean", "<config><image><WDR><switch>yes</switch></WDR></image></config>", "switch"},
        BadSet{"WrongRoot", "<image><brightness>5</brightness></image>", "unexpected root"},
        // Nothing is applied when a later element is wrong.
        BadSet{"PartlyWrong", "<config><image><brightness>5</brightness><zoom>1</zoom></image></config>", "zoom"}),
    [](const ::testing::TestParamInfo<BadSet>& info) { return std::string(info.param.name); });

// The program's own Set bodies must be accepted. Here the first has spaces around = in the
// declaration and attributes.
TEST_F(HttpSideTest, BuiltInSetBodiesOfTheProgramAreAccepted) {
    StartWith(Options(AuthScheme::Basic));
    const std::string frame = std::string("<?xml version = \"1.0\" encoding = \"UTF-8\" ?><config version = \"2.0.0\" xmlns = \"") +
                              devsim::kApiNamespace + "\">";
    const std::string dateBody = frame +
        "<time><timezoneInfo><timeZone><![CDATA[CST-8]]></timeZone></timezoneInfo><synchronizeInfo><type>manually</type>"
        "<currentTime><![CDATA[2025-01-02 03:04:05]]></currentTime></synchronizeInfo></time></config>";
    ASSERT_EQ(Post(sim->HttpUrl("SetDateAndTime/1"), dateBody, kUser, kPassword).status, 200);
    EXPECT_NE(sim->CurrentAnswer("GetDateAndTime/1").find("2025-01-02 03:04:05"), std::string::npos);

    const std::string scheduleBody =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<config version=\"2.0.0\" xmlns=\"urn:x\">\r\n\t<schedule>\r\n"
        "\t\t<object type = \"list\" count = \"3\">\r\n\t\t<item>cdd</item>\r\n\t\t<item>cpc</item>\r\n\t\t<item>vfd</item>\r\n"
        "\t\t</object>\r\n\t\t<weekly type = \"list\" count = \"1\">\r\n\t\t<item>\r\n\t\t<startTime><![CDATA[00:00]]></startTime>\r\n"
        "\t\t<endTime><![CDATA[23:59]]></endTime>\r\n\t\t<day>monday</day></item></weekly>\r\n"
        "\t\t<yearly type = \"list\" maxCount = \"31\" count = \"1\"><item><startTime><![CDATA[00:00]]></startTime>"
        "<endTime><![CDATA[23:59]]></endTime><date><![CDATA[05-12]]></date></item></yearly>\r\n\t</schedule>\r\n</config>";
    // This body uses another namespace, typed list elements with counts and CRLF-tab layout, and a
    // path with no channel, while the Get reads it back on channel 1.
    ASSERT_EQ(Post(sim->HttpUrl("SetScheduleConfig"), scheduleBody, kUser, kPassword).status, 200);
    EXPECT_NE(sim->CurrentAnswer("GetScheduleConfig/1").find("<![CDATA[monday]]>"), std::string::npos);
}

// snapshotBytes fixes the exact size of the snapshot body.
TEST_F(HttpSideTest, SnapshotIsAJpeg) {
    SimulatorOptions options = Options(AuthScheme::Digest);
    options.snapshotBytes = 100 * 1024;
    StartWith(options);
    const auto result = DigestPost("GetSnapshot/1");
    ASSERT_EQ(result.status, 200);
    EXPECT_EQ(result.contentType, "image/jpeg");
    EXPECT_EQ(result.body.size(), 100u * 1024);
    EXPECT_TRUE(devsim_test::LooksLikeJpeg(result.body));
}

// status is the expected HTTP status, and text is a fragment that the body must contain.
struct PathCase {
    const char* name;
    const char* path;
    long status;
    const char* text;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class PathAnswers : public HttpSideTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathAnswers, StatusAndText) {
    StartWith(Options(AuthScheme::Basic));
    const auto result = Post(sim->HttpUrl(GetParam().path), "", kUser, kPassword);
    EXPECT_EQ(result.status, GetParam().status) << GetParam().path;
    EXPECT_NE(result.body.find(GetParam().text), std::string::npos) << result.body;
}

// Unknown or empty interface names give 404 and channel 2 gives 400. Extra path segments such as a
// PTZ direction or /motion are accepted, as are actions without a channel.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathAnswers,
    ::testing::Values(PathCase{"UnknownInterface", "NoSuchInterface", 404, "Interface not supported"},
                      PathCase{"UnknownChannel", "GetDeviceInfo/2", 400, "Invalid channel"},
                      PathCase{"NoInterface", "", 404, "No interface named"},
                      PathCase{"PtzDirection", "PtzControl/1/Up", 200, "Succeed"},
                      PathCase{"Action", "Reboot", 200, "Succeed"},
                      PathCase{"MotionSuffix", "GetScheduleConfig/1/motion", 200, "<schedule>"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// Action bodies are parsed too, so a truncated body is refused with 400.
TEST_F(HttpSideTest, ActionWithMalformedBodyIsRefused) {
    StartWith(Options(AuthScheme::Basic));
    const auto result = Post(sim->HttpUrl("PtzGotoPreset/1"), "<presetInfo><id>2", kUser, kPassword);
    EXPECT_EQ(result.status, 400);
    EXPECT_NE(result.body.find("Invalid XML"), std::string::npos);
}

// The log keeps the method, the path with its leading slash, the raw body and the content type the
// client sent.
TEST_F(HttpSideTest, RequestLogKeepsBodyAndContentType) {
    StartWith(Options(AuthScheme::Basic));
    Post(sim->HttpUrl("PtzGotoPreset/1"), "<presetInfo><id>2</id></presetInfo>", kUser, kPassword);
    const auto requests = sim->Requests(devsim::Side::Http);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "POST");
    EXPECT_EQ(requests.back().path, "/PtzGotoPreset/1");
    EXPECT_EQ(requests.back().body, "<presetInfo><id>2</id></presetInfo>");
    EXPECT_EQ(requests.back().contentType, "text/plain; charset=UTF-8");
    // ClearRequests empties the log, and Requests() without a side lists requests of every side.
    sim->ClearRequests();
    EXPECT_TRUE(sim->Requests().empty());
}

// A silent interface receives the request but sends nothing back, so the client's 500 ms limit
// (Post's last argument) ends the call.
TEST_F(HttpSideTest, SilentInterfaceIsNeverAnswered) {
    SimulatorOptions options = Options(AuthScheme::Basic);
    options.silentInterfaces = {"GetDeviceInfo"};
    StartWith(options);
    const auto result = Post(sim->HttpUrl("GetDeviceInfo"), "", kUser, kPassword, CURLAUTH_BASIC, 500);
    EXPECT_EQ(result.code, CURLE_OPERATION_TIMEDOUT);
    // WaitForRequests waits until the log holds that many requests on the side. An unanswered
    // request is logged with status 0.
    ASSERT_TRUE(sim->WaitForRequests(devsim::Side::Http, 1, std::chrono::seconds(5)));
    EXPECT_EQ(sim->Requests().front().status, 0);
    // Other interfaces still answer.
    EXPECT_EQ(Post(sim->HttpUrl("GetDiskInfo"), "", kUser, kPassword, CURLAUTH_BASIC).status, 200);

    // Stop releases a request that is still being held.
    std::thread holder([&] { Post(sim->HttpUrl("GetDeviceInfo"), "", kUser, kPassword, CURLAUTH_BASIC, 30000); });
    // Three requests: the first silent one, GetDiskInfo and the one now held.
    ASSERT_TRUE(sim->WaitForRequests(devsim::Side::Http, 3, std::chrono::seconds(10)));
    const auto before = std::chrono::steady_clock::now();
    sim->Stop();
    holder.join();
    // The 20 s bound is below the client's 30 s limit, so a join that ends sooner shows that Stop,
    // not the client's time-out, released the held request.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
}

}  // namespace
