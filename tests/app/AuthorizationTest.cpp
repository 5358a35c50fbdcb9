// Basic and Digest Authorization lines. The expected values were computed
// apart from this code, with Python's hashlib and base64 modules, e.g.
//   P   = md5(password).hexdigest().upper()
//   HA1 = md5(user + ":Kalvor:" + P); HA2 = md5("GET:" + uri)
//   response = md5(HA1 + ":" + nonce + ":00000001:" + nonce + ":auth:" + HA2)
// and pasted here as literals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "tests/support/HeadlessDialogView.h"
#include "app/DeviceCredential.h"
#include "common/Md5.h"
#include "app/ZQR_KalvorDlg.h"
#include "app/resource.h"

namespace {

// The fixed nonce the dialog uses; the tests expect it both as nonce and as cnonce, and GetCnonce
// writes exactly these 32 characters.
const char kNonce[] = "6d1f0c85a3b94e27c0d8f5a19e3b7c42";

// The dialog on a headless view, without start-up: the fields hold exactly
// what a test puts into them.
class AuthorizationTest : public ::testing::Test {
protected:
    // The user name and password go into the view's edit fields and the URI into currentInterface,
    // which is where the Digest computation reads them.
    void SetFields(const std::string& user, const std::string& password, const std::string& uri)
    {
        view.SetText(IDC_EDIT_USER, CString(user));
        view.SetText(IDC_EDIT_PASSWORD, CString(password));
        dlg.currentInterface = CString(uri);
    }

    // 33 bytes hold 32 hex digits and the NUL; the result is compared below with a lower-case
    // literal.
    static std::string Md5Of(const std::string& text)
    {
        char hex[33];
        Md5Hex(text.data(), static_cast<int>(text.size()), hex, false);
        return hex;
    }

    // Builds the exact expected line: only "username" has blanks around its "=", cnonce repeats
    // kNonce, nc is fixed at 00000001 and qop at auth.
    static std::string DigestLine(const std::string& user, const std::string& uri, const std::string& response)
    {
        return "Authorization: Digest username = \"" + user + "\",realm=\"Kalvor\",nonce=\"" + kNonce +
               "\",uri=\"" + uri + "\",algorithm=\"MD5\",cnonce=\"" + kNonce +
               "\",nc=00000001,qop=\"auth\",response=\"" + response + "\"";
    }

    kalvor::HeadlessDialogView view;
    // Declared after view so the view exists when the dialog is built on it and outlives it on
    // destruction.
    CZQR_KalvorDlg dlg{view};
};

struct BasicCase {
    std::string user;
    std::string password;
    std::string base64;
};

TEST_F(AuthorizationTest, BasicLineIsBase64OfUserColonPassword)
{
    // Each expected string is the Base64 of user + ":" + password; "admin:123456" is 12 bytes,
    // four 3-byte groups, so 16 characters.
    const BasicCase cases[] = {
        {"admin", "123456", "YWRtaW46MTIzNDU2"},
        {"", "", "Og=="},                      // a colon alone
        {"admin", "", "YWRtaW46"},             // user name and colon
        // 45 joined bytes: 60 characters, the largest the old fixed area took
        {std::string(22, 'a'), std::string(22, 'b'),
         "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYTpiYmJiYmJiYmJiYmJiYmJiYmJiYmJi"},
    };
    for (const BasicCase& c : cases) {
        // On failure the streamed user:password names the failing case.
        EXPECT_EQ(dlg.GetBasicAuthHeader(CString(c.user), CString(c.password)).str(),
                  "Authorization: Basic " + c.base64)
            << c.user << ":" << c.password;
    }
}

TEST_F(AuthorizationTest, BasicLineWithKilobytesOfCredentialsComesOutWhole)
{
    const std::string line =
        dlg.GetBasicAuthHeader(CString(std::string(3000, 'u')), CString(std::string(3000, 'p'))).str();
    const std::string prefix = "Authorization: Basic ";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0);
    const std::string encoded = line.substr(prefix.size());
    // 3000 + 1 + 3000 = 6001 bytes round up to 2001 groups of three, each giving 4 characters:
    // 8004.
    EXPECT_EQ(encoded.size(), 8004u);
    EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
    // The digest pins the whole encoded text, not just its length and alphabet.
    EXPECT_EQ(Md5Of(encoded), "8419634de92951d5ac93fa45368fbacb");
}

TEST_F(AuthorizationTest, Base64EncodeTextCountsAndTakesNoLineBreaks)
{
    // Pre-filled so the test shows the output is replaced, not appended to.
    std::string out = "left over";
    // Six bytes make two groups, 8 characters, and the return value is that length.
    EXPECT_EQ(dlg.Base64EncodeText("123456", out), 8);
    EXPECT_EQ(out, "MTIzNDU2");
    EXPECT_EQ(dlg.Base64EncodeText("", out), 0);
    EXPECT_EQ(out, "");
    // Only the count is checked for a null input, not what out holds.
    EXPECT_EQ(dlg.Base64EncodeText(nullptr, out), 0);
    const std::string longText(1000, 'x');
    // 1000 bytes round up to 334 groups, 4 characters each: 1336.
    EXPECT_EQ(dlg.Base64EncodeText(longText.c_str(), out), 1336);
    EXPECT_EQ(out.find('\n'), std::string::npos);
}

struct DigestCase {
    std::string user;
    std::string password;
    std::string uri;
    const char* response;
};

// Both Digest forms (the long connection's own line and libcurl's on the
// short connection) take the password as the device stores it.
TEST(DeviceCredential, IsTheUpperCaseMd5OfThePassword)
{
    // Pairs of password and expected upper-case MD5 hex, including the empty password.
    const std::pair<std::string, std::string> cases[] = {{"", "D41D8CD98F00B204E9800998ECF8427E"},
                                                         {"604218", "A51F4851EBE8962FBBDD000C32797857"},
                                                         {"pass word", "4AC6430A17D0215B3052B15C879D48BC"}};
    for (const auto& c : cases) EXPECT_EQ(DeviceCredential(c.first), c.second) << c.first;
}

TEST_F(AuthorizationTest, DigestLineMatchesIndependentlyComputedResponses)
{
    // Covers an empty password and URI, a non-ASCII byte and a colon inside the password, and
    // fields of kilobytes; the colon cannot split HA1 since only the password's digest enters it.
    const DigestCase cases[] = {
        {"admin", "123456", "GetDeviceInfo", "d8efb3c29bdc1960aaf56589e81a7c3f"},
        {"admin", "", "", "8b07ea2ed2a004b8fdc5cdfdbdd8321e"},   // empty password, empty uri
        {"", "secret", "GetAlarmConfig/1/motion", "90fe193403c19df6874555b4cad418be"},
        {"operator", "p\xe4ss w:rd", "PtzControl/1/Up", "4873fa575b2ba81fe26368e4772b508f"},
        {std::string(4096, 'u'), std::string(5000, 'p'), "Get" + std::string(3000, 'x'),
         "d75b3fc3be1d534acfa8747704b144b5"},
    };
    for (const DigestCase& c : cases) {
        // The same user name goes into the field and into the call's argument.
        SetFields(c.user, c.password, c.uri);
        EXPECT_EQ(dlg.GetDigestAuthHeader(CString(c.user)).str(), DigestLine(c.user, c.uri, c.response))
            << "user of " << c.user.size() << " bytes, uri " << c.uri.substr(0, 30);
    }
}

TEST_F(AuthorizationTest, HttpDigestUsesTheFieldsOfItsArguments)
{
    SetFields("admin", "123456", "ignored");
    // Filled with '#' so a write past the 32 digits and NUL would show at index 33.
    char response[40];
    memset(response, '#', sizeof(response));
    // The fields hold other values than the arguments, so a matching response proves the arguments
    // were used.
    dlg.HttpDigest("R", "n1", "auth-int", "c1", "00000002", "a/b", response);
    EXPECT_STREQ(response, "b2710b32e8ca58ef3d459fdad2af6a04");
    EXPECT_EQ(response[33], '#') << "nothing is written past the NUL";
}

TEST_F(AuthorizationTest, DigestLineShape)
{
    SetFields("admin", "123456", "SetImageConfig/1");
    const std::string line = dlg.GetDigestAuthHeader("admin").str();
    EXPECT_NE(line.find(std::string(",nonce=\"") + kNonce + "\""), std::string::npos);
    EXPECT_NE(line.find(std::string(",cnonce=\"") + kNonce + "\""), std::string::npos);
    EXPECT_NE(line.find(",nc=00000001,"), std::string::npos);
    EXPECT_NE(line.find(",realm=\"Kalvor\","), std::string::npos);
    EXPECT_EQ(line.find("\r\n"), std::string::npos);
    EXPECT_EQ(line.back(), '"');
    // Only the first "=" has blanks around it.
    EXPECT_EQ(line.find(" = "), line.find('=') - 1);
    EXPECT_EQ(line.find(" = ", line.find('=') + 1), std::string::npos);
}

TEST_F(AuthorizationTest, DigestUriIsCurrentInterfaceAtTheTimeOfTheCall)
{
    SetFields("admin", "123456", "GetDeviceInfo");
    const CString line = dlg.GetDigestAuthHeader("admin");
    // Changed after the call: the line already built must not follow it.
    dlg.currentInterface = "Reboot";
    EXPECT_EQ(line.str(), DigestLine("admin", "GetDeviceInfo", "d8efb3c29bdc1960aaf56589e81a7c3f"));
}

TEST_F(AuthorizationTest, CnonceIsThirtyTwoLowerHexDigitsWithoutNul)
{
    char area[64];
    // Filled with 'Z' so index 32 shows whether a terminator was written.
    memset(area, 'Z', sizeof(area));
    dlg.GetCnonce(area);
    const std::string digits(area, 32);
    EXPECT_EQ(digits, kNonce);
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(area[32], 'Z');
}

}  // namespace
