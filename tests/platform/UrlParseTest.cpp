/*
 * Table-driven test of ParseUrl. It splits an http or https URL into server, object (path plus
 * query) and port. Each named case gives the expected success and parts. The server is checked
 * even when parsing fails, which pins down what the parser leaves there on failure. Object and
 * port are compared only for successful parses.
 */
#include "platform/UrlParse.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using kalvor::ParseUrl;
using kalvor::UrlParts;

namespace {

// Expected outcome for one URL. name becomes the generated test name, so it must be a unique
// identifier.
struct UrlCase {
    const char* name;
    const char* url;
    bool ok;
    const char* server;
    const char* object;
    unsigned short port;
};

// Test names and printed parameters show the case's name.
void PrintTo(const UrlCase& c, std::ostream* out) { *out << c.name; }

// Value-parameterised fixture with no state of its own; GetParam supplies the case.
class UrlParseTable : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlParseTable, SplitsServerObjectAndPort)
{
    const UrlCase& c = GetParam();
    UrlParts parts;
    EXPECT_EQ(ParseUrl(c.url, parts), c.ok) << c.url;
    EXPECT_STREQ(parts.server.GetString(), c.server) << c.url;
    if (c.ok) {
        EXPECT_STREQ(parts.object.GetString(), c.object) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
    }
}

// Defaults shown by the cases: the object is "/" when no path is given. The port is 80 for http
// and 443 for https, also after an empty ":". Ports must lie in 1 to 65535, so 0, 65536 and long
// digit runs that overflow are refused. User info before '@' is skipped, and brackets are removed
// from IPv6 hosts.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlParseTable,
    ::testing::Values(
        UrlCase{"Ipv4WithPort", "http://127.0.0.1:80", true, "127.0.0.1", "/", 80},
        UrlCase{"Ipv4WithoutPort", "http://127.0.0.1", true, "127.0.0.1", "/", 80},
        UrlCase{"UpperCaseSchemeWithPath", "HTTP://10.1.2.3:8080/GetDeviceInfo", true, "10.1.2.3", "/GetDeviceInfo",
                8080},
        UrlCase{"EmptyPort", "http://127.0.0.1:", true, "127.0.0.1", "/", 80},
        UrlCase{"HttpsWithQuery", "https://device.local/a?b=1", true, "device.local", "/a?b=1", 443},
        UrlCase{"UserInfoIsSkipped", "http://user:pw@127.0.0.1:81/x", true, "127.0.0.1", "/x", 81},
        UrlCase{"Ipv6InBrackets", "http://[::1]:8081/", true, "::1", "/", 8081},
        UrlCase{"NoHost", "http://:80", false, "", "", 0},
        UrlCase{"NothingAfterScheme", "http://", false, "", "", 0},
        UrlCase{"OtherScheme", "ftp://127.0.0.1", false, "", "", 0},
        UrlCase{"NoScheme", "127.0.0.1:80", false, "", "", 0},
        UrlCase{"PortNotANumber", "http://127.0.0.1:8o", false, "127.0.0.1", "", 0},
        UrlCase{"HighestPort", "http://127.0.0.1:65535/x", true, "127.0.0.1", "/x", 65535},
        UrlCase{"PortAboveRange", "http://127.0.0.1:65536", false, "127.0.0.1", "", 0},
        UrlCase{"PortZero", "http://127.0.0.1:0", false, "127.0.0.1", "", 0},
        UrlCase{"PortOverflows", "http://127.0.0.1:99999999999999999999", false, "127.0.0.1", "", 0},
        UrlCase{"Ipv6Unclosed", "http://[::1", false, "[::1", "", 0}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

}  // namespace
