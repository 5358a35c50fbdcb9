// The HTTP message splitter on a large body arriving in TCP-sized pieces: a
// message with a 10 MiB body fed in 1460-byte blocks, against one memchr pass
// over the same blocks (the least a framing layer that looks at every byte
// once can do). Both sides run in turn in one process, warm, and must agree on
// the message they find; the median of the rounds is printed as
//   RATIO splitter_10MiB_1460 <splitter / memchr> goal<=2.0
// and, for reference, the ratio against copying the same blocks into one
// buffer (the least a splitter that hands out its own copies can do).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HttpMessageSplitter.h"

namespace {

constexpr size_t kBodySize = 10u * 1024 * 1024;
constexpr size_t kBlockSize = 1460;
constexpr int kRounds = 9;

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

// Ours: the whole stream through the splitter; the size of the one message.
size_t RunSplitter(const std::string& stream, std::string* copy)
{
    HttpMessageSplitter splitter;
    for (size_t at = 0; at < stream.size(); at += kBlockSize) {
        const size_t n = std::min(kBlockSize, stream.size() - at);
        splitter.Feed(stream.data() + at, static_cast<int>(n));
    }
    size_t size = 0;
    while (MessageBuffer* message = splitter.PopMessage()) {
        size = static_cast<size_t>(message->length);
        if (copy) copy->assign(message->data, size);
        HttpMessageSplitter::ReleaseMessage(message);
    }
    return size;
}

// The alternative: one memchr per block, looking for the header end's first
// byte until the header is over, then for a NUL (never there) so that every
// body byte is still read once; the message size follows from the length.
size_t RunMemchr(const std::string& stream)
{
    size_t headerEnd = 0;
    size_t announced = 0;
    size_t seen = 0;
    for (size_t at = 0; at < stream.size(); at += kBlockSize) {
        const size_t n = std::min(kBlockSize, stream.size() - at);
        const char* block = stream.data() + at;
        if (headerEnd == 0) {
            for (const char* p = block; (p = static_cast<const char*>(memchr(p, '\r', block + n - p)));) {
                const size_t offset = static_cast<size_t>(p - stream.data());
                if (stream.compare(offset, 4, "\r\n\r\n") == 0) {
                    headerEnd = offset + 4;
                    const size_t name = stream.rfind("Content-Length:", offset);
                    announced = static_cast<size_t>(std::atol(stream.c_str() + name + 15));
                    break;
                }
                ++p;
            }
        } else {
            benchmark::DoNotOptimize(memchr(block, '\0', n));
        }
        seen += n;
    }
    return headerEnd + announced <= seen ? headerEnd + announced : 0;
}

// The floor of any splitter that owns its messages: the same blocks copied
// into one buffer of the message's size.
size_t RunCopy(const std::string& stream, std::vector<char>& buffer)
{
    char* to = buffer.data();
    for (size_t at = 0; at < stream.size(); at += kBlockSize) {
        const size_t n = std::min(kBlockSize, stream.size() - at);
        std::memcpy(to + at, stream.data() + at, n);
    }
    benchmark::DoNotOptimize(to);
    return stream.size();
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void BM_SplitterVersusMemchr(benchmark::State& state)
{
    const std::string stream = MakeStream();
    std::string message;
    // Same output, checked outside the timing: one message, the whole stream.
    if (RunSplitter(stream, &message) != stream.size() || message != stream ||
        RunMemchr(stream) != stream.size()) {
        state.SkipWithError("the two sides disagree");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, alternative, ratios, copyRatios;
    std::vector<char> copyBuffer(stream.size() + 1);
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const Clock::time_point t0 = Clock::now();
            const size_t a = RunSplitter(stream, nullptr);
            const Clock::time_point t1 = Clock::now();
            const size_t b = RunMemchr(stream);
            const Clock::time_point t2 = Clock::now();
            const size_t c = RunCopy(stream, copyBuffer);
            const Clock::time_point t3 = Clock::now();
            if (a != b || a != c) {
                state.SkipWithError("the two sides disagree");
                return;
            }
            const double usOurs = std::chrono::duration<double, std::micro>(t1 - t0).count();
            const double usAlternative = std::chrono::duration<double, std::micro>(t2 - t1).count();
            ours.push_back(usOurs);
            alternative.push_back(usAlternative);
            ratios.push_back(usOurs / usAlternative);
            copyRatios.push_back(usOurs / std::chrono::duration<double, std::micro>(t3 - t2).count());
        }
    }
    const double ratio = Median(ratios);
    state.counters["splitter_us"] = Median(ours);
    state.counters["memchr_us"] = Median(alternative);
    state.counters["ratio"] = ratio;
    std::printf("RATIO splitter_10MiB_1460 %.2f goal<=2.0\n", ratio);
    // For reference: against copying the same blocks, which no owner of the
    // messages can avoid.
    std::printf("RATIO splitter_vs_copy_10MiB_1460 %.2f goal<=1.2\n", Median(copyRatios));
    std::fflush(stdout);
}
BENCHMARK(BM_SplitterVersusMemchr)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
