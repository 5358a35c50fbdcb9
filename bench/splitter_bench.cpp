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
// thread CPU time, in two series: with the stream put out of the caches
// before every run (cold source) and read just before every run (hot
// source); the median of each series' ratios is printed as
//   RATIO splitter_10MiB_1460_cold_source <ours / bare receiver> goal<=2.0
//   RATIO splitter_10MiB_1460_hot_source <ours / bare receiver> goal<=2.0
// For transparency a NOTE line (not a goal) gives the strict figures: ours,
// and the splitter fed through Feed (its own copy of every piece), each
// against one bare memchr pass over the stream with no receive copy at all.
#include <benchmark/benchmark.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/HttpMessageSplitter.h"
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

// Where the stream stands before each timed run: read just before (hot: in
// cache as far as it fits), or put out of every cache level (cold).
enum class Source { kCold, kHot };

void PrepareSource(const std::string& stream, Source source)
{
    if (source == Source::kHot) {
        benchmark::DoNotOptimize(memchr(stream.data(), '\0', stream.size()));
        return;
    }
#if defined(__SSE2__)
    for (size_t at = 0; at < stream.size(); at += 64) _mm_clflush(stream.data() + at);
    _mm_mfence();
#else
    // Without a flush instruction: read enough other memory to push it out.
    static std::vector<char> other(256u << 20, 1);
    size_t sum = 0;
    for (size_t at = 0; at < other.size(); at += 64) sum += static_cast<unsigned char>(other[at]);
    benchmark::DoNotOptimize(sum);
#endif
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
    for (auto _ : state) {
        for (const Source source : {Source::kCold, Source::kHot}) {
            const char* label = source == Source::kCold ? "cold_source" : "hot_source";
            std::vector<std::vector<double>> us(sides.size());
            std::vector<double> ratios, strictInPlace, strictFeed;
            for (const auto& side : sides) side();   // warm code and allocator
            for (int round = 0; round < kRounds; ++round) {
                std::vector<double> t(sides.size());
                for (size_t k = 0; k < sides.size(); ++k) {
                    const size_t i = round % 2 ? sides.size() - 1 - k : k;
                    PrepareSource(stream, source);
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
            const std::string name = std::string("splitter_10MiB_1460_") + label;
            std::printf("# %s: in place %.0f us, bare receiver %.0f us, memchr pass %.0f us, "
                        "Feed %.0f us (medians of %d rounds, thread CPU time)\n",
                        name.c_str(), bench::Median(us[kInPlace]), bench::Median(us[kBare]),
                        bench::Median(us[kMemchr]), bench::Median(us[kFeed]), kRounds);
            bench::PrintRatio(name, bench::Median(ratios), "<=", 2.0);
            std::printf("NOTE splitter_strict_vs_memchr_%s in_place %.2f feed %.2f "
                        "(against one memchr pass over the stream with no receive copy; not a goal)\n",
                        label, bench::Median(strictInPlace), bench::Median(strictFeed));
            std::fflush(stdout);
        }
    }
}
BENCHMARK(BM_SplitterReceiving)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
