// The splitter against a plain model of its framing rules, on random streams
// full of odd headers (no length, a lower-case name, zero, negative, huge or
// overlong lengths, the tunnelled type, the name inside another line, NUL
// bytes before the header end, junk before the next head) cut into random
// feeds, each fed once through Feed and once received in place. The splitter
// reserves room ahead, hands blocks over and remembers where its header
// search got to; none of that may change what it queues, what stays pending
// or when it reports itself idle.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "common/HttpMessageSplitter.h"

namespace {

// The framing rules written as plainly as possible: whole-string copies,
// searches from the start every time.
class SplitterModel {
public:
    void Feed(std::string bytes)
    {
        const size_t skipped = std::min<uint64_t>(skip, bytes.size());
        skip -= skipped;
        pending += bytes.substr(skipped);
        while (ExtractOne() && !pending.empty()) {
        }
    }
    bool IsIdle() const { return passThrough || pending.empty(); }

    std::deque<std::string> queue;
    std::string pending;

private:
    static constexpr long long kLimit = 64 * 1024 * 1024;

    // atoi, saturated at the int range instead of wrapping.
    static int ParseLength(const std::string& text)
    {
        size_t i = 0;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        long long value = 0;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            value = std::min(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
        if (negative) return static_cast<int>(-value);
        return static_cast<int>(std::min(value, static_cast<long long>(INT_MAX)));
    }

    void Queue(size_t size)
    {
        queue.push_back(pending.substr(0, size));
        pending.erase(0, size);
    }

    bool ExtractOne()
    {
        if (seeking) {
            // Everything before the first "POST " or "HTTP/" goes.
            const size_t head = std::min(pending.find("POST "), pending.find("HTTP/"));
            if (head == std::string::npos) {
                if (pending.size() > 4) pending.erase(0, pending.size() - 4);
                return false;
            }
            pending.erase(0, head);
            seeking = false;
        }
        // The header end is searched for in the text up to its first NUL.
        const std::string text = pending.substr(0, pending.find('\0'));
        const size_t end = text.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        const size_t headerLength = end + 4;
        const std::string header = pending.substr(0, headerLength);

        const size_t name = header.find("Content-Length:");
        if (name == std::string::npos) {
            Queue(headerLength);
            return !pending.empty();
        }
        const size_t lineEnd = header.find("\r\n", name);
        const long long length = ParseLength(header.substr(name + 15, lineEnd - (name + 15)));
        passThrough = header.find("application/x-rtsp-tunnelled") != std::string::npos;
        const size_t body = pending.size() - headerLength;
        if (passThrough) {
            Queue(pending.size());
            return true;
        }
        if (length < 0) {
            Queue(headerLength);
            seeking = true;
            return !pending.empty();
        }
        if (length > kLimit) {
            const size_t held = std::min<size_t>(body, static_cast<size_t>(length));
            skip = static_cast<uint64_t>(length) - held;
            pending.erase(0, headerLength + held);
            return !pending.empty();
        }
        if (static_cast<size_t>(length) > body) return false;
        Queue(headerLength + static_cast<size_t>(length));
        return true;
    }

    bool passThrough = false;
    bool seeking = false;
    uint64_t skip = 0;
};

// One random piece of a stream: mostly messages, some of them odd, some junk.
std::string RandomPiece(std::mt19937& rng)
{
    // Bodies may hold NUL bytes; junk holds none, so that it does not block
    // the rest of the stream for good every time.
    auto bytesOf = [&](size_t size, const char* alphabet, size_t letters) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = alphabet[rng() % letters];
        return bytes;
    };
    auto body = [&](size_t size) { return bytesOf(size, "ab\r\n\0<>=x", 9); };
    const std::string start = rng() % 2 ? "POST /event HTTP/1.1\r\n" : "HTTP/1.1 200 OK\r\n";
    switch (rng() % 20) {
    case 0: return start + "Connection: keep-alive\r\n\r\n";                          // no length
    case 1: return start + "content-length: 3\r\n\r\n" + body(3);                     // not recognised
    case 2: return start + "Content-Length: 0\r\n\r\n";
    case 3: return start + "Content-Length: -5\r\n\r\n" + body(rng() % 20);
    case 11: return start + "Content-Length: -1\r\n\r\nPOS HTTP POSTX";          // near-heads in junk
    case 4: return start + "Content-Length: 20000000\r\n\r\n" + body(rng() % 20);
    case 5: return start + "Content-Length: 99999999999999999999\r\n\r\n" + body(rng() % 20);
    case 6: return start + "Content-Type: application/x-rtsp-tunnelled\r\nContent-Length: 4\r\n\r\n" + body(4);
    case 7: return start + "Content-Type: application/x-rtsp-tunnelled\r\n\r\n";    // no length: no effect
    case 8: return start + "X-Note: Content-Length: 2\r\nContent-Length: 9\r\n\r\n" + body(2);
    case 9: return std::string("POST /x HTTP/1.1\r\nX: a\0b\r\n\r\n", 27);           // NUL before the end
    case 10: return bytesOf(rng() % 12, "ab\r\n:", 5);                                // junk
    default: {
        const size_t size = rng() % 200;
        return start + "Content-Length:" + std::string(rng() % 3, ' ') + std::to_string(size) + "\r\n\r\n" +
               body(size);
    }
    }
}

std::vector<std::string> PopAll(HttpMessageSplitter& splitter)
{
    std::vector<std::string> messages;
    while (splitter.HasMessages()) {
        MessageBuffer* message = splitter.PopMessage();
        EXPECT_EQ(message->data[message->length], '\0');
        messages.emplace_back(message->data, static_cast<size_t>(message->length));
        HttpMessageSplitter::ReleaseMessage(message);
    }
    return messages;
}

std::string PendingBytes(const HttpMessageSplitter& splitter)
{
    const MessageBuffer& pending = splitter.Pending();
    return pending.data ? std::string(pending.data, static_cast<size_t>(pending.length)) : std::string();
}

TEST(HttpMessageSplitterModel, RandomStreamsAndFeedsMatchTheRules)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 1000; ++round) {
        std::string stream;
        for (int pieces = 1 + static_cast<int>(rng() % 12); pieces > 0; --pieces) stream += RandomPiece(rng);

        HttpMessageSplitter splitter;
        HttpMessageSplitter inPlace;   // the same bytes received straight into its room
        SplitterModel model;
        size_t at = 0;
        int feed = 0;
        while (at < stream.size()) {
            const size_t n = std::min(stream.size() - at, static_cast<size_t>(1 + rng() % (rng() % 2 ? 7 : 300)));
            const std::string bytes = stream.substr(at, n);
            at += n;
            splitter.Feed(bytes.data(), static_cast<int>(bytes.size()));
            model.Feed(bytes);
            for (size_t taken = 0; taken < n;) {
                char* space = nullptr;
                const int room = inPlace.ReceiveSpace(space, static_cast<int>(n - taken));
                ASSERT_GT(room, 0);
                std::memcpy(space, bytes.data() + taken, static_cast<size_t>(room));
                inPlace.CommitReceived(room);
                taken += static_cast<size_t>(room);
            }

            SCOPED_TRACE("round " + std::to_string(round) + ", feed " + std::to_string(feed++));
            const std::vector<std::string> expected(model.queue.begin(), model.queue.end());
            model.queue.clear();

            ASSERT_EQ(PopAll(splitter), expected);
            ASSERT_EQ(PendingBytes(splitter), model.pending);
            ASSERT_EQ(splitter.IsIdle(), model.IsIdle());
            ASSERT_EQ(PopAll(inPlace), expected);
            ASSERT_EQ(PendingBytes(inPlace), model.pending);
            ASSERT_EQ(inPlace.IsIdle(), model.IsIdle());
        }
    }
}

}  // namespace
