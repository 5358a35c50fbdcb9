// The dialog-free pieces of composition: the interface in a request-file path,
// the server-address patch and the first-occurrence replacement.
#include <gtest/gtest.h>

#include <string>

#include "app/RequestText.h"

namespace {

// The expected name is the text between the first "SUBSCRIBE_" and the first "_test" after it.
// "x_test_SUBSCRIBE_" yields nothing because no "_test" follows the marker, and "SUBSCRIBE__test"
// yields an empty name.
TEST(CompositionRequestText, InterfaceLiesBetweenTheMarkers)
{
    struct Case {
        const char* path;
        const char* interfaceName;
    } const cases[] = {
        {"/opt/k/protocol_long/Events/SUBSCRIBE_SetSubscribe_test.xml", "SetSubscribe"},
        {"SUBSCRIBE_GetAlarm_test_test.xml", "GetAlarm"},                 // first "_test" after the marker
        {"/a/SUBSCRIBE_x/SUBSCRIBE_Inner_test.xml", "x/SUBSCRIBE_Inner"},  // first marker counts
        {"/a_test/SUBSCRIBE_Renew_test.xml", "Renew"},                    // "_test" before it is ignored
        {"SUBSCRIBE__test.xml", ""},
        {"/a/plain.xml", ""},
        {"/a/SUBSCRIBE_NoEnd.xml", ""},
        {"/a/x_test_SUBSCRIBE_.xml", ""},
        {"", ""},
        {"SUBSCRIBE_", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(InterfaceFromRequestPath(c.path), c.interfaceName) << c.path;
}

// The input and the expected text are built by the same helper, so the header bytes must match
// exactly, including the spaces after "h" and "300". Content-Length must equal the size of the
// patched body.
std::string Request(const std::string& body)
{
    return "POST /X HTTP/1.1\r\nHost: h  \r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: keep-alive\r\nKeep-Alive: 300 \r\n\r\n" + body;
}

TEST(CompositionRequestText, PatchReplacesTheCdataAndFollowsWithContentLength)
{
    struct Case {
        std::string body, address, patchedBody;
    } const cases[] = {
        {"<serverAddress><![CDATA[10.0.0.1]]></serverAddress>", "192.168.1.200",
         "<serverAddress><![CDATA[192.168.1.200]]></serverAddress>"},
        {"<serverAddress><![CDATA[a-long-old-name]]></serverAddress>", "b",
         "<serverAddress><![CDATA[b]]></serverAddress>"},
        {"<serverAddress><![CDATA[]]></serverAddress>", "1.2.3.4",
         "<serverAddress><![CDATA[1.2.3.4]]></serverAddress>"},
        // Only the first value's CDATA, not the same text elsewhere.
        {"<serverAddress><![CDATA[1.1.1.1]]></serverAddress><x><![CDATA[1.1.1.1]]></x>", "2.2.2.22",
         "<serverAddress><![CDATA[2.2.2.22]]></serverAddress><x><![CDATA[1.1.1.1]]></x>"},
        // A length that gains a digit.
        {std::string(95, ' ') + "<serverAddress><![CDATA[]]>", "12345",
         std::string(95, ' ') + "<serverAddress><![CDATA[12345]]>"},
    };
    for (const Case& c : cases) {
        std::string text = Request(c.body);
        EXPECT_TRUE(PatchServerAddress(text, c.address)) << c.body;
        EXPECT_EQ(text, Request(c.patchedBody));
    }
}

// A text counts only when a CDATA follows "<serverAddress" and closes with "]]>". A CDATA in
// another element, or the misspelled "<serverAddres/>", does not count. The function must return
// false and leave every byte unchanged.
TEST(CompositionRequestText, PatchLeavesTextWithoutAValueUnchanged)
{
    const std::string bodies[] = {
        "<a>no address</a>",
        "<serverAddress>10.0.0.1</serverAddress>",            // no CDATA
        "<serverAddress><![CDATA[10.0.0.1</serverAddress>",   // no end of CDATA
        "<x><![CDATA[1]]></x><serverAddres/>",
    };
    for (const std::string& body : bodies) {
        std::string text = Request(body);
        EXPECT_FALSE(PatchServerAddress(text, "9.9.9.9")) << body;
        EXPECT_EQ(text, Request(body));
    }
    std::string text = Request("<serverAddress><![CDATA[1]]>");
    // An empty address stands for none remembered, and nothing is patched.
    EXPECT_FALSE(PatchServerAddress(text, "")) << "nothing remembered";
    std::string noHead = "<serverAddress><![CDATA[1]]>";
    // Without a blank line ending the head there is no body to search, so the text stays as it
    // was.
    EXPECT_FALSE(PatchServerAddress(noHead, "2"));
    EXPECT_EQ(noHead, "<serverAddress><![CDATA[1]]>");
}

TEST(CompositionRequestText, PatchSearchesTheBodyOnly)
{
    // A request line that names the markers itself.
    const std::string body = "<serverAddress><![CDATA[1.1.1.1]]></serverAddress>";
    // The request line names both markers. The search must begin after "\r\n\r\n", and the request
    // line must be kept.
    std::string text = "POST /serverAddressCDATA[x]]> HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: keep-alive\r\n\r\n" + body;
    ASSERT_TRUE(PatchServerAddress(text, "3.3.3.33"));
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "POST /serverAddressCDATA[x]]> HTTP/1.1");
    EXPECT_NE(text.find("Content-Length: " + std::to_string(body.size() + 1) + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("<![CDATA[3.3.3.33]]>"), std::string::npos);
}

// Only the leftmost match is replaced. An empty search text returns false and changes nothing,
// while an empty replacement deletes the match.
TEST(CompositionRequestText, ReplaceFirstChangesOneOccurrence)
{
    CString text = "aXbXc";
    EXPECT_TRUE(ReplaceFirst(text, "X", "yy"));
    EXPECT_EQ(text, "ayybXc");
    EXPECT_FALSE(ReplaceFirst(text, "Q", "z"));
    EXPECT_FALSE(ReplaceFirst(text, "", "z")) << "an empty text is never looked for";
    EXPECT_EQ(text, "ayybXc");
    EXPECT_TRUE(ReplaceFirst(text, "c", ""));
    EXPECT_EQ(text, "ayybX");
}

}  // namespace
