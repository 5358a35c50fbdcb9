#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/HttpMessageSplitter.h"
#include "tests/LiveHeapBytes.h"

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

// Above 64 MiB exactly the announced bytes are skipped and the stream goes on,
// whether the body comes in blocks or in one piece with the next message.
TEST(HttpMessageSplitter, HugeBodyIsSkippedExactly)
{
    const size_t size = HttpMessageSplitter::kMaxAssembledBody + 1;
    const std::string head = "POST /e HTTP/1.1\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
    const std::string next = Message("<next/>");
    const std::string stream = head + std::string(size, 'z') + next;
    for (const size_t piece : {size_t(1) << 20, stream.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        HttpMessageSplitter splitter;
        for (size_t at = 0; at < stream.size(); at += piece) {
            Feed(splitter, stream.substr(at, piece));
            EXPECT_LE(splitter.Pending().length, 0) << "skipped bytes are not held";
        }
        EXPECT_EQ(PopAll(splitter), std::vector<std::string>{next});
        EXPECT_TRUE(splitter.IsIdle());
    }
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

// The receiver takes the announced length from the message instead of
// reading the header again.
TEST(HttpMessageSplitter, EachMessageCarriesTheLengthItsHeaderAnnounced)
{
    const std::string event = Message("<a/>");
    const std::string tunnelled = "HTTP/1.1 200 OK\r\nContent-Type: application/x-rtsp-tunnelled\r\nContent-Length: ";
    struct Case {
        std::vector<std::string> feeds;
        int announced;
    };
    const Case cases[] = {
        {{event}, 4},
        {{event.substr(0, event.size() - 2), event.substr(event.size() - 2)}, 4},   // the body arrives later
        {{"HTTP/1.1 200 OK\r\nX: 1\r\n\r\n"}, 0},
        {{"POST /e HTTP/1.1\r\nContent-Length: -5\r\n\r\n"}, -5},
        {{tunnelled + "2\r\n\r\nabcdef"}, 2},
        {{tunnelled + "99999999999\r\n\r\nab"}, INT_MAX},
    };
    for (const Case& c : cases) {
        HttpMessageSplitter splitter;
        for (const std::string& bytes : c.feeds) Feed(splitter, bytes);
        MessageBuffer* message = splitter.PopMessage();
        ASSERT_NE(message, nullptr) << c.feeds[0];
        EXPECT_EQ(message->announcedLength, c.announced) << c.feeds[0];
        HttpMessageSplitter::ReleaseMessage(message);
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

// Receives up to `block` of the next bytes the way the long connection does:
// straight into the room the splitter offers. Returns how many were taken.
size_t ReceiveInPlace(HttpMessageSplitter& splitter, const char* bytes, size_t size, size_t block)
{
    char* space = nullptr;
    const int room = splitter.ReceiveSpace(space, static_cast<int>(std::min<size_t>(block, INT_MAX)));
    EXPECT_GT(room, 0);
    EXPECT_NE(space, nullptr);
    const size_t n = std::min(size, static_cast<size_t>(room));
    std::memcpy(space, bytes, n);
    splitter.CommitReceived(static_cast<int>(n));
    return n;
}

// Receiving in place gives exactly what Feed gives for the same received
// pieces: the same messages, pending bytes and idle state after every piece.
TEST(HttpMessageSplitter, ReceivingInPlaceMatchesFeed)
{
    const std::string body(5000, 'q');
    const size_t huge = HttpMessageSplitter::kMaxAssembledBody + 1;
    const struct Case {
        const char* name;
        std::string stream;
        bool large;   // too large for piece sizes below 1460
    } cases[] = {
        {"several messages",
         Message("<a/>") + "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nxyz" + "HTTP/1.1 200 OK\r\n\r\n" +
             Message(body) + Message(std::string("a\0b", 3)),
         false},
        {"tunnelled",
         "HTTP/1.1 200 OK\r\nContent-Type: application/x-rtsp-tunnelled\r\nContent-Length: 2\r\n\r\n" + body +
             "HTTP/1.1 200 OK\r\n\r\nmore",
         false},
        {"negative length", "POST /e HTTP/1.1\r\nContent-Length: -5\r\n\r\n<junk>POS HTTP" + Message("<x/>"), false},
        {"NUL before the header end",
         std::string("HTTP/1.1 200 OK\r\nX: a\0b\r\n\r\n", 27) + Message("<y/>") + body, false},
        {"skipped large body",
         Message("<s/>") + "POST /e HTTP/1.1\r\nContent-Length: " + std::to_string(huge) + "\r\n\r\n" +
             std::string(huge, 'h') + Message("<next/>"),
         true},
        {"header-less overflow",
         std::string(HttpMessageSplitter::kMaxHeaderlessBytes + 3000, 'z') + "\r\n\r\n" + Message("<ok/>"), true},
    };
    for (const Case& c : cases) {
        for (const size_t block : {size_t(1), size_t(3), size_t(1460), c.stream.size()}) {
            if (c.large && block < 1460)
                continue;
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(block));
            HttpMessageSplitter inPlace, fed;
            for (size_t at = 0; at < c.stream.size();) {
                const size_t n = ReceiveInPlace(inPlace, c.stream.data() + at, c.stream.size() - at, block);
                fed.Feed(c.stream.data() + at, static_cast<int>(n));
                at += n;
                ASSERT_EQ(PopAll(inPlace), PopAll(fed)) << "at " << at;
                ASSERT_EQ(inPlace.Pending().length, fed.Pending().length) << "at " << at;
                ASSERT_EQ(inPlace.IsIdle(), fed.IsIdle()) << "at " << at;
                if (inPlace.Pending().length < 100000 || at == c.stream.size()) {
                    ASSERT_TRUE(PendingBytes(inPlace) == PendingBytes(fed)) << "at " << at;
                }
            }
        }
    }
}

// While a message of known size arrives, the room is what it still lacks, in
// the block reserved for it, and the message is handed on in that very block.
TEST(HttpMessageSplitter, ReceiveRoomIsWhatTheKnownMessageLacks)
{
    const std::string message = Message(std::string(300000, 'b'));
    HttpMessageSplitter splitter;
    size_t at = ReceiveInPlace(splitter, message.data(), 1000, 1 << 20);
    ASSERT_EQ(at, 1000u);
    const char* block = splitter.Pending().data;
    for (const int wanted : {1 << 20, 7}) {
        char* space = nullptr;
        const int room = splitter.ReceiveSpace(space, wanted);
        EXPECT_EQ(room, std::min(wanted, static_cast<int>(message.size() - at))) << wanted;
        EXPECT_EQ(space, block + at) << wanted;
    }
    while (at < message.size()) {
        at += ReceiveInPlace(splitter, message.data() + at, message.size() - at, 4096);
        if (at < message.size()) {
            ASSERT_EQ(splitter.Pending().data, block) << "the message's block moved at " << at;
        }
    }
    MessageBuffer* received = splitter.PopMessage();
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->data, block);
    EXPECT_TRUE(std::string(received->data, static_cast<size_t>(received->length)) == message);
    HttpMessageSplitter::ReleaseMessage(received);
    EXPECT_TRUE(splitter.IsIdle());
}

// Bytes written into the room but not committed (a receive that brought
// nothing or failed) are not taken, and the pending bytes stay NUL-terminated.
TEST(HttpMessageSplitter, CommittingNothingTakesNothing)
{
    const std::string part = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab";
    for (const int count : {0, -1, -100000}) {
        HttpMessageSplitter splitter;
        Feed(splitter, part);
        char* space = nullptr;
        const int room = splitter.ReceiveSpace(space, 100);
        ASSERT_EQ(room, 3);
        std::memcpy(space, "cde", 3);
        splitter.CommitReceived(count);
        EXPECT_FALSE(splitter.HasMessages()) << count;
        EXPECT_EQ(PendingBytes(splitter), part) << count;
        EXPECT_FALSE(splitter.IsIdle()) << count;
    }
    // Nor on an empty splitter, whose room is allocated by the call.
    HttpMessageSplitter empty;
    char* space = nullptr;
    ASSERT_GT(empty.ReceiveSpace(space, 10), 0);
    space[0] = 'x';
    empty.CommitReceived(0);
    EXPECT_EQ(empty.Pending().length, 0);
    EXPECT_TRUE(empty.IsIdle());
    EXPECT_EQ(empty.ReceiveSpace(space, 0), 0);
    EXPECT_EQ(space, nullptr);
}

// Bytes without a header end received one at a time: the block grows by a
// factor each time, not by what each receive brings.
TEST(HttpMessageSplitter, ReceiveRoomGrowsWithoutCopyingEveryTime)
{
    HttpMessageSplitter splitter;
    const std::string bytes(1 << 20, 'z');
    int moves = 0;
    const char* block = nullptr;
    const int kMostMoves = 48;   // about 34 when it grows by half each time
    for (size_t at = 0; at < bytes.size() && moves <= kMostMoves;) {
        at += ReceiveInPlace(splitter, bytes.data() + at, 1, 1);
        if (splitter.Pending().data != block) {
            ++moves;
            block = splitter.Pending().data;
        }
    }
    EXPECT_LE(moves, kMostMoves);
    EXPECT_EQ(splitter.Pending().length, 1 << 20);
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
