// The HTTP message splitter as a receiver sees it: a message with a 10 MiB
// body arriving in TCP-sized 1460-byte pieces. Every receiver copies each
// piece out of the kernel once (recv); here a memcpy of the piece stands in
// for that copy on both sides, so that what is compared is the splitter's own
// cost beyond the receive:
//   ours: each piece "received" straight into the splitter's ReceiveSpace,
//     then CommitReceived; the one message it hands on must be the whole
//     stream, byte for byte.
//   the alternative, a bare framing receiver: each piece "received" into its
//     own 1460-byte block, then one memchr pass over that block (the header
//     end searched for until the header is over, then every body byte still
//     read once); it must find the same message size.
// Both run in turn in one process (the order alternating), warm, timed in
// thread CPU time; the median of the rounds' ratios is printed as
//   RATIO splitter_10MiB_1460 <ours / bare receiver> goal<=2.0
// For transparency a NOTE line (not a goal) gives the strict figures: ours,
// and the splitter fed through Feed (its own copy of every piece), each
// against one bare memchr pass over the stream with no receive copy at all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "HttpMessageSplitter.h"
#include "RatioReport.h"

namespace {

constexpr size_t kBodySize = 10u * 1024 * 1024;
constexpr size_t kBlockSize = 1460;
constexpr int kReceiveRoom = 0x100000;   // what the long connection asks for per receive
constexpr int kRounds = 15;

std::string MakeStream()
{
    std::string body(kBodySize, '\0');
    unsigned state = 12345;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (char& c : body) {
        state = state * 1103515245u + 12345u;
        c = alphabet[(state >> 16) & 63];
    }
    return "POST /event HTTP/1.1\r\nContent-Type: application/xml\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Pops the one message expected; its size (0 when there is none or more than one).
size_t TakeMessage(HttpMessageSplitter& splitter, std::string* copy)
{
    size_t size = 0;
    int count = 0;
    while (MessageBuffer* message = splitter.PopMessage()) {
        size = static_cast<size_t>(message->length);
        if (copy) copy->assign(message->data, size);
        HttpMessageSplitter::ReleaseMessage(message);
        ++count;
    }
    return count == 1 ? size : 0;
}

// Ours: every piece received straight into the splitter's room.
size_t RunInPlace(const std::string& stream, std::string* copy)
{
    HttpMessageSplitter splitter;
    for (size_t at = 0; at < stream.size();) {
        char* space = nullptr;
        const int room = splitter.ReceiveSpace(space, kReceiveRoom);
        const size_t n = std::min({kBlockSize, stream.size() - at, static_cast<size_t>(room)});
        std::memcpy(space, stream.data() + at, n);   // the receive
        splitter.CommitReceived(static_cast<int>(n));
        at += n;
    }
    return TakeMessage(splitter, copy);
}

// The splitter fed through Feed: it copies each piece into its pending bytes.
size_t RunFeed(const std::string& stream, std::string* copy)
{
    HttpMessageSplitter splitter;
    for (size_t at = 0; at < stream.size(); at += kBlockSize) {
        const size_t n = std::min(kBlockSize, stream.size() - at);
        splitter.Feed(stream.data() + at, static_cast<int>(n));
    }
    return TakeMessage(splitter, copy);
}

// One memchr pass over a received block: the header end searched for until
// the header is over (it lies in the first block here, which the message
// size found shows), then a NUL that is never there, so that every body byte
// is still read once.
struct MemchrFraming {
    size_t headerEnd = 0;
    size_t announced = 0;
    size_t seen = 0;

    void Scan(const char* block, size_t n)
    {
        if (headerEnd == 0) {
            for (const char* p = block; (p = static_cast<const char*>(memchr(p, '\r', block + n - p)));) {
                if (block + n - p >= 4 && std::memcmp(p, "\r\n\r\n", 4) == 0) {
                    const char* name = static_cast<const char*>(memmem(block, p - block, "Content-Length:", 15));
                    headerEnd = seen + static_cast<size_t>(p - block) + 4;
                    announced = name ? std::strtoul(name + 15, nullptr, 10) : 0;
                    break;
                }
                ++p;
            }
        } else {
            benchmark::DoNotOptimize(memchr(block, '\0', n));
        }
        seen += n;
    }
    size_t MessageSize() const { return headerEnd > 0 && headerEnd + announced <= seen ? headerEnd + announced : 0; }
};

// The alternative: a bare framing receiver with its own receive block.
size_t RunBareReceiver(const std::string& stream)
{
    static char block[kBlockSize];
    MemchrFraming framing;
    for (size_t at = 0; at < stream.size(); at += kBlockSize) {
        const size_t n = std::min(kBlockSize, stream.size() - at);
        std::memcpy(block, stream.data() + at, n);   // the receive
        benchmark::ClobberMemory();
        framing.Scan(block, n);
    }
    return framing.MessageSize();
}

// The strict floor: one memchr pass over the stream's pieces where they lie.
size_t RunMemchr(const std::string& stream)
{
    MemchrFraming framing;
    for (size_t at = 0; at < stream.size(); at += kBlockSize)
        framing.Scan(stream.data() + at, std::min(kBlockSize, stream.size() - at));
    return framing.MessageSize();
}

void BM_SplitterReceiving(benchmark::State& state)
{
    const std::string stream = MakeStream();
    // Same output, checked outside the timing: one message, the whole stream.
    std::string inPlace, fed;
    if (RunInPlace(stream, &inPlace) != stream.size() || inPlace != stream || RunFeed(stream, &fed) != stream.size() ||
        fed != stream || RunBareReceiver(stream) != stream.size() || RunMemchr(stream) != stream.size()) {
        state.SkipWithError("the sides disagree");
        return;
    }
    const std::vector<std::function<size_t()>> sides = {
        [&] { return RunInPlace(stream, nullptr); }, [&] { return RunBareReceiver(stream); },
        [&] { return RunMemchr(stream); }, [&] { return RunFeed(stream, nullptr); }};
    enum { kInPlace, kBare, kMemchr, kFeed };
    std::vector<std::vector<double>> us(sides.size());
    std::vector<double> ratios, strictInPlace, strictFeed;
    for (auto _ : state) {
        for (const auto& side : sides) side();   // warm
        for (int round = 0; round < kRounds; ++round) {
            std::vector<double> t(sides.size());
            for (size_t k = 0; k < sides.size(); ++k) {
                const size_t i = round % 2 ? sides.size() - 1 - k : k;
                const double t0 = bench::ThreadCpuSeconds();
                const size_t size = sides[i]();
                t[i] = (bench::ThreadCpuSeconds() - t0) * 1e6;
                if (size != stream.size()) {
                    state.SkipWithError("the sides disagree");
                    return;
                }
                us[i].push_back(t[i]);
            }
            ratios.push_back(t[kInPlace] / t[kBare]);
            strictInPlace.push_back(t[kInPlace] / t[kMemchr]);
            strictFeed.push_back(t[kFeed] / t[kMemchr]);
        }
    }
    const double ratio = bench::Median(ratios);
    state.counters["in_place_us"] = bench::Median(us[kInPlace]);
    state.counters["bare_us"] = bench::Median(us[kBare]);
    state.counters["memchr_us"] = bench::Median(us[kMemchr]);
    state.counters["feed_us"] = bench::Median(us[kFeed]);
    std::printf("# splitter_10MiB_1460: in place %.0f us, bare receiver %.0f us, memchr pass %.0f us, "
                "Feed %.0f us (medians of %d rounds, thread CPU time)\n",
                bench::Median(us[kInPlace]), bench::Median(us[kBare]), bench::Median(us[kMemchr]),
                bench::Median(us[kFeed]), kRounds);
    bench::PrintRatio("splitter_10MiB_1460", ratio, "<=", 2.0);
    std::printf("NOTE splitter_strict_vs_memchr in_place %.2f feed %.2f "
                "(against one memchr pass over the stream with no receive copy; not a goal)\n",
                bench::Median(strictInPlace), bench::Median(strictFeed));
    std::fflush(stdout);
}
BENCHMARK(BM_SplitterReceiving)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
