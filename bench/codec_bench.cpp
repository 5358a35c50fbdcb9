// Throughput of the Base64 codec and MD5 over 1 MB of data.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Base64Codec.h"
#include "Md5.h"

namespace {

const int kDataSize = 1 << 20;

std::string MakeData()
{
    std::string data(kDataSize, '\0');
    unsigned int x = 12345;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return data;
}

void BM_Base64Encode(benchmark::State& state)
{
    const std::string data = MakeData();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.data());
    CBase64Codec codec;
    std::vector<char> out(static_cast<size_t>(codec.EncodedLength(kDataSize)) + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec.Encode(bytes, kDataSize, out.data(), static_cast<int>(out.size())));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
}
BENCHMARK(BM_Base64Encode);

void BM_Base64EncodeLines76(benchmark::State& state)
{
    const std::string data = MakeData();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.data());
    CBase64Codec codec;
    codec.SetMaxLineLength(76);
    std::string out;
    for (auto _ : state) {
        codec.EncodeToString(bytes, kDataSize, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
}
BENCHMARK(BM_Base64EncodeLines76);

void BM_Base64Decode(benchmark::State& state)
{
    const std::string data = MakeData();
    std::string text;
    Base64EncodeStr(reinterpret_cast<const unsigned char*>(data.data()), kDataSize, text);
    std::vector<char> out(text.size() + 1);
    CBase64Codec codec;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            codec.Decode(text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size())));
        benchmark::ClobberMemory();
    }
    // Counted in decoded bytes, the same 1 MB the encoder reads.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
}
BENCHMARK(BM_Base64Decode);

void BM_Md5Hex(benchmark::State& state)
{
    const std::string data = MakeData();
    char out[33];
    for (auto _ : state) {
        Md5Hex(data.data(), kDataSize, out, false);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
}
BENCHMARK(BM_Md5Hex);

}  // namespace

#include "CodePageConversions.h"

namespace {

// The receiver shows every answer through Utf8ToAnsi: 1 MB of mostly ASCII XML,
// in a UTF-8 locale (arg 0) and with code page 936 as the ANSI code page.
void BM_Utf8ToAnsi(benchmark::State& state)
{
    std::string text;
    while (text.size() < static_cast<size_t>(kDataSize))
        text += "<picture><data>QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=</data><name>\xE4\xB8\xAD\xE6\x96\x87</name></picture>\r\n";
    text.resize(text.rfind('\n', kDataSize - 1) + 1);  // whole lines only: valid UTF-8
    const CString source(text);
    SetAnsiCodePageForTesting(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        CString shown = Utf8ToAnsi(source);
        benchmark::DoNotOptimize(shown.GetString());
    }
    SetAnsiCodePageForTesting(0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * source.GetLength());
}
BENCHMARK(BM_Utf8ToAnsi)->Arg(0)->Arg(936);

}  // namespace
