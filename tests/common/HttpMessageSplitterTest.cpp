#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "HttpMessageSplitter.h"
#include "LiveHeapBytes.h"

namespace {

void Feed(HttpMessageSplitter& splitter, const std::string& bytes)
{
    splitter.Feed(bytes.data(), static_cast<int>(bytes.size()));
}

// Pops every queued message, checking the NUL after each one's bytes.
std::vector<std::string> PopAll(HttpMessageSplitter& splitter)
{
    std::vector<std::string> messages;
    while (splitter.HasMessages()) {
        MessageBuffer* message = splitter.PopMessage();
        EXPECT_NE(message, nullptr);
        EXPECT_NE(message->data, nullptr);
        EXPECT_EQ(message->data[message->length], '\0');
        messages.emplace_back(message->data, static_cast<size_t>(message->length));
        HttpMessageSplitter::ReleaseMessage(message);
        EXPECT_EQ(message, nullptr);
    }
    return messages;
}

std::string PendingBytes(const HttpMessageSplitter& splitter)
{
    const MessageBuffer& pending = splitter.Pending();
    if (!pending.data)
        return std::string();
    EXPECT_EQ(pending.data[pending.length], '\0');
    return std::string(pending.data, static_cast<size_t>(pending.length));
}

std::string Message(const std::string& body, const std::string& extraHeader = "")
{
    return "POST /event HTTP/1.1\r\nContent-Type: text/xml\r\n" + extraHeader +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(HttpMessageSplitter, TwoMessagesInOneFeed)
{
    HttpMessageSplitter splitter;
    EXPECT_TRUE(splitter.IsIdle());
    const std::string first = Message("<a/>");
    const std::string second = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nxyz";
    Feed(splitter, first + second);
    EXPECT_EQ(PopAll(splitter), (std::vector<std::string>{first, second}));
    EXPECT_EQ(splitter.Pending().data, nullptr);
    EXPECT_TRUE(splitter.IsIdle());
}

TEST(HttpMessageSplitter, HeaderEndSplitAcrossFeeds)
{
    HttpMessageSplitter splitter;
    const std::string message = Message("<body>12345</body>");
    const size_t headerEnd = message.find("\r\n\r\n");
    Feed(splitter, message.substr(0, headerEnd + 2));
    EXPECT_FALSE(splitter.HasMessages());
    EXPECT_FALSE(splitter.IsIdle());
    Feed(splitter, message.substr(headerEnd + 2, 3));  // header end complete, body begun
    EXPECT_FALSE(splitter.HasMessages());
    Feed(splitter, message.substr(headerEnd + 5));
    EXPECT_EQ(PopAll(splitter), std::vector<std::string>{message});
    EXPECT_TRUE(splitter.IsIdle());
}

TEST(HttpMessageSplitter, HeaderWithoutLengthIsAMessageByItself)
{
    struct Case {
        const char* name;
        std::string header;
    };
    const Case cases[] = {
        {"no length", "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n\r\n"},
        {"lower-case name", "HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\n"},
        {"tunnelled type without length", "HTTP/1.1 200 OK\r\nContent-Type: application/x-rtsp-tunnelled\r\n\r\n"},
    };
    for (const Case& c : cases) {
        HttpMessageSplitter splitter;
        Feed(splitter, c.header + "BODY");
        EXPECT_EQ(PopAll(splitter), std::vector<std::string>{c.header}) << c.name;
        EXPECT_EQ(PendingBytes(splitter), "BODY") << c.name;  // the start of the next message
        EXPECT_FALSE(splitter.IsIdle()) << c.name;
    }
}

TEST(HttpMessageSplitter, HeaderOnlyMessages)
{
    // Without a length and with nothing after it: queued, nothing left to cut.
    HttpMessageSplitter alone;
    const std::string header = "HTTP/1.1 200 OK\r\n\r\n";
    Feed(alone, header);
    EXPECT_FALSE(alone.ExtractOne());
    EXPECT_EQ(PopAll(alone), std::vector<std::string>{header});
    EXPECT_TRUE(alone.IsIdle());
    // A length of 0: the header alone, even when nothing follows.
    HttpMessageSplitter zero;
    const std::string zeroMessage = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    Feed(zero, zeroMessage + zeroMessage);
    EXPECT_EQ(PopAll(zero), (std::vector<std::string>{zeroMessage, zeroMessage}));
    EXPECT_TRUE(zero.IsIdle());
}

// A negative length gives an empty body; whatever the sender put behind the
// header is dropped up to the next message head, which is cut as usual.
TEST(HttpMessageSplitter, NegativeLengthTakesAnEmptyBodyAndFindsTheNextHead)
{
    const std::string next = Message("<x/>");
    for (const char* length : {"-5", "-1", "-99999999999999999999"}) {
        for (const std::string junk : {"", "<?xml?><config>POS HTTP</config>", "\r\n"}) {
            HttpMessageSplitter splitter;
            const std::string head = std::string("POST /e HTTP/1.1\r\nContent-Length: ") + length + "\r\n\r\n";
            const std::string stream = head + junk + next + "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
            for (char c : stream) Feed(splitter, std::string(1, c));   // every split point
            EXPECT_EQ(PopAll(splitter), (std::vector<std::string>{head, next,
                                                                  "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}))
                << length << " " << junk;
            EXPECT_TRUE(splitter.IsIdle());
        }
    }
}

// Bodies above 10 MiB are taken whole up to 64 MiB: exactly the announced
// bytes, and the next message is cut at its own header even when it arrives
// in the same block as the end of the large body.
TEST(HttpMessageSplitter, LargeBodyIsTakenExactlyAndTheNextMessageKept)
{
    std::mt19937 rng(17);
    std::string body(13 * 1000 * 1000, 'b');
    for (size_t i = 0; i < body.size(); i += 4099) body[i] = static_cast<char>('a' + rng() % 26);
    const std::string large = Message(body);
    const std::string small = Message("<small/>");
    const std::string stream = small + large + small;
    HttpMessageSplitter splitter;
    std::vector<std::string> messages;
    for (size_t at = 0; at < stream.size();) {
        const size_t n = std::min(stream.size() - at, static_cast<size_t>(1 + rng() % 300000));
        Feed(splitter, stream.substr(at, n));
        at += n;
        for (std::string& m : PopAll(splitter)) messages.push_back(std::move(m));
    }
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], small);
    EXPECT_TRUE(messages[1] == large) << messages[1].size() << " bytes instead of " << large.size();
    EXPECT_EQ(messages[2], small);
    EXPECT_TRUE(splitter.IsIdle());
}

// Above 64 MiB exactly the announced bytes are skipped and the stream goes on.
TEST(HttpMessageSplitter, HugeBodyIsSkippedExactly)
{
    const size_t size = HttpMessageSplitter::kMaxAssembledBody + 1;
    const std::string head = "POST /e HTTP/1.1\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
    const std::string block(1 << 20, 'z');
    const std::string next = Message("<next/>");
    HttpMessageSplitter splitter;
    Feed(splitter, head + block.substr(0, 100));
    size_t sent = 100;
    while (sent + block.size() < size) {
        Feed(splitter, block);
        sent += block.size();
        EXPECT_LE(splitter.Pending().length, 0) << "skipped bytes are not held";
    }
    Feed(splitter, block.substr(0, size - sent) + next);
    EXPECT_EQ(PopAll(splitter), std::vector<std::string>{next});
    EXPECT_TRUE(splitter.IsIdle());
}

TEST(HttpMessageSplitter, LengthAtTheLimitStillWaitsForTheBody)
{
    HttpMessageSplitter splitter;
    Feed(splitter, "POST / HTTP/1.1\r\nContent-Length: 10485760\r\n\r\nabc");
    EXPECT_FALSE(splitter.HasMessages());
    EXPECT_FALSE(splitter.IsIdle());
}

TEST(HttpMessageSplitter, LengthValueIsReadLikeAtoi)
{
    struct Case {
        const char* line;
        size_t bodyTaken;
    };
    const Case cases[] = {
        {"Content-Length:3", 3},        {"Content-Length:   2", 2}, {"Content-Length: +4", 4},
        {"Content-Length: 3abc", 3},    {"Content-Length: abc", 0}, {"Content-Length:", 0},
        {"X-Note: Content-Length: 1", 1},  // also inside another line
    };
    for (const Case& c : cases) {
        HttpMessageSplitter splitter;
        const std::string head = std::string("HTTP/1.1 200 OK\r\n") + c.line + "\r\n\r\n";
        Feed(splitter, head + "wxyz");
        const std::vector<std::string> messages = PopAll(splitter);
        ASSERT_EQ(messages.size(), 1u) << c.line;
        EXPECT_EQ(messages[0], head + std::string("wxyz").substr(0, c.bodyTaken)) << c.line;
    }
}

TEST(HttpMessageSplitter, TunnelledTypeWithLengthPassesOnEverything)
{
    HttpMessageSplitter splitter;
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/x-rtsp-tunnelled\r\nContent-Length: 2\r\n\r\n";
    Feed(splitter, head + "abcdef");
    EXPECT_EQ(PopAll(splitter), std::vector<std::string>{head + "abcdef"});
    EXPECT_TRUE(splitter.IsIdle());
}

TEST(HttpMessageSplitter, NulBeforeTheHeaderEndBlocksForGood)
{
    HttpMessageSplitter splitter;
    Feed(splitter, std::string("HTTP/1.1 200 OK\r\nX: a\0b\r\n\r\n", 27));
    for (int i = 0; i < 10; ++i)
        Feed(splitter, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    EXPECT_FALSE(splitter.HasMessages());
    EXPECT_FALSE(splitter.IsIdle());
    // A NUL in a body is fine: only the header is searched as text.
    HttpMessageSplitter body;
    const std::string message = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n" + std::string("a\0b", 3);
    Feed(body, message + message);
    EXPECT_EQ(PopAll(body), (std::vector<std::string>{message, message}));
}

TEST(HttpMessageSplitter, HeaderlessBytesAreDroppedPastTheLimit)
{
    // Plain bytes, and bytes whose header end a NUL hides (with CR LF CR LF in the block).
    const std::string blocks[] = {std::string(1 << 20, 'z'),
                                  std::string("\0", 1) + std::string((1 << 20) - 5, 'z') + "\r\n\r\n"};
    for (const std::string& block : blocks) {
        HttpMessageSplitter splitter;
        const size_t count = HttpMessageSplitter::kMaxHeaderlessBytes / block.size();
        for (size_t i = 0; i < count; ++i)
            Feed(splitter, block);
        EXPECT_FALSE(splitter.HasMessages());
        EXPECT_EQ(splitter.Pending().length, static_cast<int>(HttpMessageSplitter::kMaxHeaderlessBytes));
        Feed(splitter, "z");
        EXPECT_EQ(splitter.Pending().length, 0);
        EXPECT_TRUE(splitter.IsIdle());
        // The stream goes on afterwards.
        const std::string message = Message("ok");
        Feed(splitter, message);
        EXPECT_EQ(PopAll(splitter), std::vector<std::string>{message});
    }
}

TEST(HttpMessageSplitter, PoppedDataCanBeKeptWithoutCopying)
{
    HttpMessageSplitter splitter;
    const std::string message = Message("<x/>");
    Feed(splitter, message);
    MessageBuffer* popped = splitter.PopMessage();
    ASSERT_NE(popped, nullptr);
    const int length = popped->length;
    char* data = popped->Release();
    EXPECT_EQ(popped->data, nullptr);
    HttpMessageSplitter::ReleaseMessage(popped);
    EXPECT_EQ(std::string(data, static_cast<size_t>(length)), message);
    delete[] data;
    EXPECT_EQ(splitter.PopMessage(), nullptr);  // nothing queued
}

TEST(HttpMessageSplitter, DestructorReleasesQueuedAndPendingBytes)
{
    const std::string body(1u << 20, 'x');
    const std::string message = Message(body);
    auto* splitter = new HttpMessageSplitter;
    // Two queued messages and most of a third one pending: over 3 MiB held.
    Feed(*splitter, message + message + message.substr(0, message.size() - 1));
    ASSERT_TRUE(splitter->HasMessages());
    ASSERT_EQ(static_cast<size_t>(splitter->Pending().length), message.size() - 1);
    // The pending block may have room reserved beyond its bytes.
    const size_t queuedAndPending = 2 * message.size() + splitter->Pending().capacity;
    const size_t held = kalvor_test::LiveHeapBytes();
    delete splitter;
    EXPECT_GE(held - kalvor_test::LiveHeapBytes(), queuedAndPending);
}

// ExtractOne on bytes that no Feed has cut yet (Feed cuts whatever it can at
// once, so the bytes are put in place through the pending buffer): true when
// a message was queued, but for a header without a length only when more
// bytes follow it.
TEST(HttpMessageSplitter, ExtractOneOnUncutBytes)
{
    const std::string header = "HTTP/1.1 200 OK\r\n\r\n";
    const struct Case {
        const char* name;
        std::string bytes;
        bool cut;
        std::vector<std::string> queued;
        std::string left;
    } cases[] = {
        {"header alone, nothing after", header, false, {header}, ""},
        {"header alone, bytes after", header + "HTTP", true, {header}, "HTTP"},
        {"complete message", Message("ab"), true, {Message("ab")}, ""},
        {"complete message, bytes after", Message("ab") + "HT", true, {Message("ab")}, "HT"},
        {"body incomplete", Message("ab").substr(0, Message("ab").size() - 1), false, {},
         Message("ab").substr(0, Message("ab").size() - 1)},
        {"no header end", "HTTP/1.1 200 OK\r\n", false, {}, "HTTP/1.1 200 OK\r\n"},
    };
    for (const Case& c : cases) {
        HttpMessageSplitter splitter;
        const_cast<MessageBuffer&>(splitter.Pending()).Append(c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(splitter.ExtractOne(), c.cut) << c.name;
        EXPECT_EQ(PopAll(splitter), c.queued) << c.name;
        EXPECT_EQ(PendingBytes(splitter), c.left) << c.name;
    }
}

TEST(MessageBuffer, AppendConsumeAssign)
{
    MessageBuffer buffer;
    buffer.Append("abc", 3);
    buffer.Append("de\0f", 4);
    ASSERT_EQ(buffer.length, 7);
    EXPECT_EQ(std::string(buffer.data, 8), std::string("abcde\0f\0", 8));
    buffer.Consume(8);  // more than held: nothing changes
    EXPECT_EQ(buffer.length, 7);
    buffer.Consume(2);
    EXPECT_EQ(std::string(buffer.data, 6), std::string("cde\0f\0", 6));
    buffer.Consume(5);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.length, 0);
    buffer.Consume(0);  // nothing held: nothing changes
    EXPECT_EQ(buffer.data, nullptr);

    buffer.Assign("xyz", 0);
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_EQ(buffer.length, 0);
    EXPECT_EQ(buffer.data[0], '\0');
    buffer.Assign("xyz", 3);
    EXPECT_STREQ(buffer.data, "xyz");
    delete[] buffer.Release();
}

TEST(MessageBuffer, HeaderLength)
{
    MessageBuffer buffer;
    std::string header = "untouched";
    EXPECT_EQ(buffer.HeaderLength(header), 0);
    buffer.Assign("GET / HTTP/1.1\r\nA: b\r\n", 22);
    EXPECT_EQ(buffer.HeaderLength(header), 0);
    EXPECT_EQ(header, "untouched");
    buffer.Append("\r\nbody\r\n\r\n", 10);
    EXPECT_EQ(buffer.HeaderLength(header), 24);
    EXPECT_EQ(header, "GET / HTTP/1.1\r\nA: b\r\n\r\n");
    buffer.Assign("a\0\r\n\r\n", 6);
    EXPECT_EQ(buffer.HeaderLength(header), 0);
    delete[] buffer.Release();
}

// Any split of a stream into feeds yields the same messages.
TEST(HttpMessageSplitter, RandomSplitsYieldTheSameMessages)
{
    std::mt19937 rng(20261214);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> expected;
        std::string stream;
        const int count = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < count; ++i) {
            std::string message;
            switch (rng() % 3) {
            case 0: {
                std::string body(rng() % 300, '\0');
                for (char& c : body)
                    c = static_cast<char>(rng());  // NULs and CR LF pairs included
                message = Message(body);
                break;
            }
            case 1:
                message = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
                break;
            default:
                message = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest\r\n\r\n";
                break;
            }
            expected.push_back(message);
            stream += message;
        }
        HttpMessageSplitter splitter;
        std::vector<std::string> got;
        size_t at = 0;
        while (at < stream.size()) {
            const size_t n = std::min(stream.size() - at, static_cast<size_t>(1 + rng() % 97));
            splitter.Feed(stream.data() + at, static_cast<int>(n));
            at += n;
            for (std::string& m : PopAll(splitter))
                got.push_back(std::move(m));
        }
        ASSERT_EQ(got, expected) << "round " << round;
        EXPECT_TRUE(splitter.IsIdle());
    }
}

}  // namespace
