// The simulator's own building blocks: MD5, Base64, JPEG padding, path parsing, Digest parameters.
#include <gtest/gtest.h>

#include "devsim/Base64.h"
#include "devsim/DeviceApi.h"
#include "devsim/HttpAuth.h"
#include "devsim/Md5.h"
#include "devsim/SampleJpeg.h"
#include "TestClient.h"

namespace {

TEST(SimulatorMd5, MatchesRfc1321Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"}};
    for (const auto& v : vectors) EXPECT_EQ(devsim::Md5Hex(v.first), v.second) << v.first;
    // The second argument switches the digest to uppercase hex.
    EXPECT_EQ(devsim::Md5Hex("abc", true), "90DAD17FCFF9DC007EECF3757E79146E");
    // Lengths around the padding boundary (55, 56, 64 bytes).
    EXPECT_EQ(devsim::Md5Hex(std::string(55, 'x')).size(), 32u);
    EXPECT_NE(devsim::Md5Hex(std::string(56, 'x')), devsim::Md5Hex(std::string(55, 'x')));
    // DigestCredential gives the same uppercase digest as Md5Hex(x, true).
    EXPECT_EQ(devsim::DigestCredential("abc"), "90DAD17FCFF9DC007EECF3757E79146E");
}

TEST(SimulatorBase64, RoundTripsAndRejectsBadText) {
    // Lengths 0 to 7 cover every remainder modulo 3, including the empty input. The byte 0xF3 has
    // its high bit set.
    for (std::size_t n = 0; n < 8; ++n) {
        const std::string bytes(n, '\xF3');
        std::string back;
        ASSERT_TRUE(devsim::Base64Decode(devsim::Base64Encode(bytes), back));
        EXPECT_EQ(back, bytes);
    }
    EXPECT_EQ(devsim::Base64Encode("admin:x"), "YWRtaW46eA==");
    std::string out;
    // The bad inputs are: a length that is not a multiple of 4, '=' before data, data after
    // padding, and '!' outside the alphabet.
    for (const char* bad : {"abc", "a=bc", "ab=c", "ab==cd==", "ab!d"}) EXPECT_FALSE(devsim::Base64Decode(bad, out)) << bad;
    // Passing 8 as the line length puts the first CRLF after 8 characters.
    EXPECT_EQ(devsim::Base64Encode(std::string(60, 'a'), 8).find("\r\n"), 8u);
}

TEST(SimulatorJpeg, PaddedPicturesKeepTheirSizeAndStructure) {
    const std::size_t tiny = devsim::TinyJpeg().size();
    EXPECT_TRUE(devsim_test::LooksLikeJpeg(devsim::TinyJpeg()));
    const struct {
        std::size_t wanted;
        std::size_t expected;
    } cases[] = {{0, tiny},           {tiny, tiny},          {tiny + 1, tiny + 4},  {tiny + 3, tiny + 4},
                 {tiny + 4, tiny + 4}, {tiny + 65537, tiny + 65537}, {tiny + 65538, tiny + 65538},
                 {tiny + 65540, tiny + 65540}, {tiny + 65541, tiny + 65541}, {100 * 1024, 100 * 1024},
                 {200 * 1024, 200 * 1024}};
    for (const auto& c : cases) {
        const std::string jpeg = devsim::MakeJpeg(c.wanted);
        EXPECT_EQ(jpeg.size(), c.expected) << c.wanted;
        EXPECT_TRUE(devsim_test::LooksLikeJpeg(jpeg)) << c.wanted;
    }
}

TEST(SimulatorPaths, InterfaceChannelAndRest) {
    const struct {
        const char* path;
        const char* name;
        int channel;
        const char* rest;
        bool ok;
    } cases[] = {{"/GetImageConfig/1", "GetImageConfig", 1, "", true},
                 {"/GetAlarmTriggerConfig/1/motion", "GetAlarmTriggerConfig", 1, "motion", true},
                 {"/PtzControl/1/Up", "PtzControl", 1, "Up", true},
                 {"/GetDeviceInfo", "GetDeviceInfo", 1, "", true},
                 {"/GetDeviceInfo?x=1", "GetDeviceInfo", 1, "", true},
                 {"/GetImageConfig/2", "GetImageConfig", 2, "", false},
                 {"/GetImageConfig/99999999999", "GetImageConfig", -1, "", false},
                 {"/", "", 1, "", false}};
    for (const auto& c : cases) {
        const devsim::InterfacePath parsed = devsim::ParseInterfacePath(c.path);
        EXPECT_EQ(parsed.name, c.name) << c.path;
        EXPECT_EQ(parsed.channel, c.channel) << c.path;
        EXPECT_EQ(parsed.rest, c.rest) << c.path;
        EXPECT_EQ(parsed.ok, c.ok) << c.path;
    }
}

TEST(SimulatorDigest, ParsesQuotedUnquotedAndSpacedParameters) {
    // The program's own composed line has blanks around the first "=".
    auto params = devsim::ParseAuthParams(
        " username = \"admin\",realm=\"Kalvor\",nonce=\"ab\",uri=\"GetDeviceInfo\",algorithm=\"MD5\","
        "cnonce=\"ab\",nc=00000001,qop=\"auth\",response=\"0123\", quoted=\"a\\\"b\"");
    EXPECT_EQ(params["username"], "admin");
    EXPECT_EQ(params["nc"], "00000001");
    EXPECT_EQ(params["qop"], "auth");
    // A backslash-escaped quote inside a quoted value is unescaped.
    EXPECT_EQ(params["quoted"], "a\"b");
}

TEST(SimulatorDigest, ReplayedCountAndWrongUriAreRefused) {
    devsim::HttpAuthenticator auth(devsim::AuthScheme::Digest, "admin", "pw", "Kalvor");
    const auto challenge = auth.Challenges(false);
    ASSERT_EQ(challenge.size(), 1u);
    // substr(7) skips "Digest " before the parameters are parsed.
    const std::string nonce = devsim::ParseAuthParams(challenge[0].substr(7))["nonce"];
    auto header = [&](const std::string& uri, const std::string& nc) {
        const std::string ha1 = devsim::Md5Hex("admin:Kalvor:" + devsim::DigestCredential("pw"));
        const std::string ha2 = devsim::Md5Hex("POST:" + uri);
        const std::string response = devsim::Md5Hex(ha1 + ":" + nonce + ":" + nc + ":c0ffee:auth:" + ha2);
        return "Digest username=\"admin\", realm=\"Kalvor\", nonce=\"" + nonce + "\", uri=\"" + uri +
               "\", cnonce=\"c0ffee\", nc=" + nc + ", qop=auth, response=\"" + response + "\"";
    };
    EXPECT_TRUE(auth.Check(header("/GetDeviceInfo", "00000001"), "POST", "/GetDeviceInfo").ok);
    // Reusing nonce count 00000001 is refused, while the next count, 00000002, is accepted.
    EXPECT_FALSE(auth.Check(header("/GetDeviceInfo", "00000001"), "POST", "/GetDeviceInfo").ok);  // replay
    EXPECT_TRUE(auth.Check(header("/GetDeviceInfo", "00000002"), "POST", "/GetDeviceInfo").ok);
    // The digest is bound to both the uri and the method, so a changed target or method fails even
    // with a fresh count.
    EXPECT_FALSE(auth.Check(header("/GetDeviceInfo", "00000003"), "POST", "/GetDiskInfo").ok);  // other target
    EXPECT_FALSE(auth.Check(header("/GetDeviceInfo", "00000004"), "GET", "/GetDeviceInfo").ok);  // other method

    devsim::HttpAuthenticator other(devsim::AuthScheme::Digest, "admin", "pw", "Kalvor");
    const auto verdict = other.Check(header("/GetDeviceInfo", "00000005"), "POST", "/GetDeviceInfo");
    EXPECT_FALSE(verdict.ok);
    // The second authenticator never issued this nonce, so the digest is correct but the nonce is
    // reported as stale.
    EXPECT_TRUE(verdict.staleNonce);  // right digest, nonce this device never issued
}

}  // namespace
