// Throughput of the Base64 codec and MD5 over 1 MB of data, and both side by
// side with the fastest alternatives we know: OpenSSL's block functions and a
// plain table coder for Base64, OpenSSL's MD5 (with the same hex text in the
// same output form, a char[33] of the caller's).
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cstring>
#include <string>
#include <vector>

#include "RatioReport.h"

#include "common/Base64Codec.h"
#include "common/Md5.h"

namespace {

// 1 MiB, which is 1,048,576 bytes, leaves one byte over after whole three-byte groups (1,048,575
// is divisible by 3), so every encode here ends with a two-character group and "==" padding.
const int kDataSize = 1 << 20;

// A fixed-seed linear congruential generator, so every benchmark and every comparison gets the
// same bytes; each byte is the low eight bits of the state shifted right by 16.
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
        // Makes the stores into out count as observed, so the compiler cannot drop the encoding as
        // dead work.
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
    // The input is unbroken Base64, so this decode times no line handling; out is larger than the
    // decoded size, which is three quarters of the text.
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
    // 32 hex digits and a NUL.
    char out[33];
    for (auto _ : state) {
        Md5Hex(data.data(), kDataSize, out, false);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
}
BENCHMARK(BM_Md5Hex);

}  // namespace

#include "common/CodePageConversions.h"

namespace {

// The receiver shows every answer through Utf8ToAnsi: 1 MB of mostly ASCII XML,
// in a UTF-8 locale (arg 0) and with code page 936 as the ANSI code page.
void BM_Utf8ToAnsi(benchmark::State& state)
{
    std::string text;
    while (text.size() < static_cast<size_t>(kDataSize))
        text += "<picture><data>QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=</data><name>\xE4\xB8\xAD\xE6\x96\x87</name></picture>\r\n";
    // Cutting after the last '\n' before 1 MiB keeps each multi-byte UTF-8 sequence whole, so the
    // source stays valid UTF-8 and is slightly shorter than 1 MiB.
    text.resize(text.rfind('\n', kDataSize - 1) + 1);  // whole lines only: valid UTF-8
    const CString source(text);
    SetAnsiCodePageForTesting(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        CString shown = Utf8ToAnsi(source);
        benchmark::DoNotOptimize(shown.GetString());
    }
    SetAnsiCodePageForTesting(0);
    // Counted in source bytes, which is the cut length and not kDataSize.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * source.GetLength());
}
BENCHMARK(BM_Utf8ToAnsi)->Arg(0)->Arg(936);

}  // namespace

// The alternatives and the side-by-side comparisons.
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const int kLine = 76;            // characters per line when lines are broken
// 57 input bytes make exactly one 76-character line.
const int kLineBytes = kLine / 4 * 3;

// A plain table encoder: one group of three bytes at a time; with lines, a
// CR LF after every full line.
size_t TableEncode(const unsigned char* s, size_t n, char* out, bool lines)
{
    char* p = out;
    size_t i = 0;
    int column = 0;
    for (; i + 3 <= n; i += 3) {
        // Packs three bytes into 24 bits, which the next lines split into four 6-bit alphabet
        // indices.
        const unsigned v = (s[i] << 16) | (s[i + 1] << 8) | s[i + 2];
        p[0] = kAlphabet[v >> 18];
        p[1] = kAlphabet[(v >> 12) & 63];
        p[2] = kAlphabet[(v >> 6) & 63];
        p[3] = kAlphabet[v & 63];
        p += 4;
        // A line break is only checked after a full group. Since 76 is a multiple of 4, a line
        // always ends on a group boundary, and the padded tail group never gets a CR LF.
        if (lines && (column += 4) == kLine) {
            column = 0;
            *p++ = '\r';
            *p++ = '\n';
        }
    }
    // One leftover byte gives 8 bits, which become two characters (6 and 2 bits) followed by "==".
    // Two leftover bytes give 16 bits, which become three characters and one "=".
    if (n - i == 1) {
        p[0] = kAlphabet[s[i] >> 2];
        p[1] = kAlphabet[(s[i] & 3) << 4];
        p[2] = p[3] = '=';
        p += 4;
    } else if (n - i == 2) {
        p[0] = kAlphabet[s[i] >> 2];
        p[1] = kAlphabet[((s[i] & 3) << 4) | (s[i + 1] >> 4)];
        p[2] = kAlphabet[(s[i + 1] & 15) << 2];
        p[3] = '=';
        p += 4;
    }
    *p = '\0';
    // The NUL written above is not counted, so the buffer needs one byte more than the returned
    // length.
    return static_cast<size_t>(p - out);
}

// OpenSSL's block encoder, a line at a time when lines are broken.
size_t OpenSslEncode(const unsigned char* s, size_t n, char* out, bool lines)
{
    unsigned char* p = reinterpret_cast<unsigned char*>(out);
    if (!lines) return static_cast<size_t>(EVP_EncodeBlock(p, s, static_cast<int>(n)));
    // Each 57-byte chunk encodes to exactly 76 characters, and only full chunks get CR LF. This
    // matches TableEncode, including when the data ends exactly at a line's end.
    for (size_t i = 0; i < n; i += kLineBytes) {
        const size_t take = n - i < static_cast<size_t>(kLineBytes) ? n - i : kLineBytes;
        p += EVP_EncodeBlock(p, s + i, static_cast<int>(take));
        if (take == static_cast<size_t>(kLineBytes)) {
            *p++ = '\r';
            *p++ = '\n';
        }
    }
    *p = '\0';
    return static_cast<size_t>(p - reinterpret_cast<unsigned char*>(out));
}

struct TableDecoder {
    unsigned char value[256];
    TableDecoder()
    {
        // 0xFF marks every byte that is not in the alphabet. The table is built once, when kTable
        // is constructed at static initialisation.
        memset(value, 0xFF, sizeof value);
        for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    }
};
const TableDecoder kTable;

// A plain 256-entry table decoder: skips what is not in the alphabet, stops at "=".
size_t TableDecode(const char* text, size_t n, unsigned char* out)
{
    unsigned char* o = out;
    unsigned bits = 0;
    int gathered = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Stopping at the first "=" ignores anything after it.
        if (c == '=') break;
        const unsigned char v = kTable.value[c];
        // CR, LF and any other byte outside the alphabet are skipped here, so broken lines need no
        // handling of their own.
        if (v == 0xFF) continue;
        bits = (bits << 6) | v;
        if (++gathered == 4) {
            o[0] = static_cast<unsigned char>(bits >> 16);
            o[1] = static_cast<unsigned char>(bits >> 8);
            o[2] = static_cast<unsigned char>(bits);
            o += 3;
            bits = 0;
            gathered = 0;
        }
    }
    // Two leftover characters carry 12 bits, of which the top 8 are one byte. Three leftover
    // characters carry 18 bits, which give two bytes, taken by shifts of 10 and 2.
    if (gathered == 2) *o++ = static_cast<unsigned char>(bits >> 4);
    if (gathered == 3) {
        *o++ = static_cast<unsigned char>(bits >> 10);
        *o++ = static_cast<unsigned char>(bits >> 2);
    }
    return static_cast<size_t>(o - out);
}

// OpenSSL's block decoder (a line at a time when lines are broken); it counts
// the pad characters' bytes, which are taken off again.
size_t OpenSslDecode(const char* text, size_t n, unsigned char* out, bool lines)
{
    size_t total = 0;
    // With lines, each step covers 76 characters plus CR LF, which is 78. Only the 76 characters
    // are passed to the decoder, and a shorter final piece is passed whole.
    const size_t step = lines ? kLine + 2 : n;
    for (size_t i = 0; i < n; i += step) {
        const size_t take = n - i < step ? n - i : step;
        const size_t chars = lines && take == step ? kLine : take;
        const unsigned char* from = reinterpret_cast<const unsigned char*>(text + i);
        int got = EVP_DecodeBlock(out + total, from, static_cast<int>(chars));
        // Returning 0 on failure makes the caller's size check fail.
        if (got < 0) return 0;
        // EVP_DecodeBlock counts 3 bytes for every group, padding included. For this data the
        // final 8-character piece ends in "==", so 6 is returned and 4 bytes are kept. Full lines
        // never end in "=".
        if (chars > 0 && from[chars - 1] == '=') got -= chars > 1 && from[chars - 2] == '=' ? 2 : 1;
        total += static_cast<size_t>(got);
    }
    return total;
}

// The digest's 32 upper-case hex digits and a NUL into out[33], the output
// form of Md5Hex.
void HexUpper(const unsigned char* digest, char* out)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        // High nibble first, so each byte becomes two digits.
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[32] = '\0';
}

// Calls per timed run so that one run takes a few milliseconds.
int CallsFor(size_t bytes) { return bytes >= (1 << 20) ? 4 : static_cast<int>((4 << 20) / (bytes + 64)); }

// All three coders must produce identical text, and then identical bytes, before anything is
// timed. On a mismatch this prints a line, clears ok and returns without timing. ok is only ever
// cleared, so a caller can check it once after several comparisons.
void CompareBase64(bool lines, bool& ok)
{
    const std::string data = MakeData();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.data());
    CBase64Codec codec;
    if (lines) codec.SetMaxLineLength(kLine);
    const size_t size = static_cast<size_t>(codec.EncodedLength(kDataSize)) + 1;
    std::vector<char> ours(size), table(size), openssl(size + 8);
    const std::string suffix = lines ? "_lines76" : "";

    int ourLength = codec.Encode(bytes, kDataSize, ours.data(), static_cast<int>(size));
    // Our encoder's output is the reference, and it is also the text that all three decoders time.
    const std::string expected(ours.data(), static_cast<size_t>(ourLength));
    if (expected != std::string(table.data(), TableEncode(bytes, kDataSize, table.data(), lines)) ||
        expected != std::string(openssl.data(), OpenSslEncode(bytes, kDataSize, openssl.data(), lines))) {
        std::printf("# base64_encode%s: the outputs differ\n", suffix.c_str());
        ok = false;
        return;
    }
    const bench::Side encodeOurs{"CBase64Codec::Encode", [&] {
        benchmark::DoNotOptimize(codec.Encode(bytes, kDataSize, ours.data(), static_cast<int>(size)));
    }};
    const std::vector<bench::Side> encodeOthers{
        {"EVP_EncodeBlock", [&] { benchmark::DoNotOptimize(OpenSslEncode(bytes, kDataSize, openssl.data(), lines)); }},
        {"table coder", [&] { benchmark::DoNotOptimize(TableEncode(bytes, kDataSize, table.data(), lines)); }}};
    // 11 rounds of CallsFor(1 MiB) = 4 calls each. A limit of 1.0 means ours may not be slower
    // than the fastest alternative.
    const bench::Comparison encode = bench::CompareInterleaved(encodeOurs, encodeOthers, 11, CallsFor(kDataSize));
    bench::PrintComparison("base64_encode" + suffix, encodeOurs, encodeOthers, encode, 1.0);

    std::vector<unsigned char> decoded(expected.size() + 8), tableOut(expected.size() + 8),
        opensslOut(expected.size() + 8);
    const int textLength = static_cast<int>(expected.size());
    char* out = reinterpret_cast<char*>(decoded.data());
    const int n = codec.Decode(expected.data(), textLength, out, textLength + 1);
    // Evaluation short-circuits, so each decoder must return exactly data.size() and then match
    // byte for byte, before the next one is checked.
    if (std::string(out, static_cast<size_t>(n)) != data ||
        TableDecode(expected.data(), expected.size(), tableOut.data()) != data.size() ||
        memcmp(tableOut.data(), data.data(), data.size()) != 0 ||
        OpenSslDecode(expected.data(), expected.size(), opensslOut.data(), lines) != data.size() ||
        memcmp(opensslOut.data(), data.data(), data.size()) != 0) {
        std::printf("# base64_decode%s: the outputs differ\n", suffix.c_str());
        ok = false;
        return;
    }
    const bench::Side decodeOurs{"CBase64Codec::Decode", [&] {
        benchmark::DoNotOptimize(codec.Decode(expected.data(), textLength, out, textLength + 1));
    }};
    const std::vector<bench::Side> decodeOthers{
        {"EVP_DecodeBlock",
         [&] { benchmark::DoNotOptimize(OpenSslDecode(expected.data(), expected.size(), opensslOut.data(), lines)); }},
        {"table coder",
         [&] { benchmark::DoNotOptimize(TableDecode(expected.data(), expected.size(), tableOut.data())); }}};
    const bench::Comparison decode = bench::CompareInterleaved(decodeOurs, decodeOthers, 11, CallsFor(kDataSize));
    bench::PrintComparison("base64_decode" + suffix, decodeOurs, decodeOthers, decode, 1.0);
}

void CompareMd5(size_t length, const std::string& name, double limit, bool& ok)
{
    std::string data = MakeData();
    // Cut to 64 bytes or 1 MiB. For 64 bytes, CallsFor gives (4 << 20) / 128 = 32,768 calls per
    // round.
    data.resize(length);
    char ours[33];
    Md5Hex(data.data(), static_cast<int>(length), ours, true);
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(data.data()), length, digest);
    // Both sides write the same output form: 32 hex digits and a NUL in a
    // char[33] of the caller's.
    char hex[33];
    HexUpper(digest, hex);
    // This passes only if Md5Hex, with its last argument true, writes the same upper-case digits
    // as HexUpper.
    if (std::strcmp(hex, ours) != 0) {
        std::printf("# %s: the digests differ\n", name.c_str());
        ok = false;
        return;
    }
    // Each side writes into the same arrays that were checked above.
    const bench::Side mine{"Md5Hex", [&] {
        Md5Hex(data.data(), static_cast<int>(length), ours, true);
        benchmark::DoNotOptimize(ours);
    }};
    const std::vector<bench::Side> others{{"OpenSSL MD5 + hex into char[33]", [&] {
        MD5(reinterpret_cast<const unsigned char*>(data.data()), length, digest);
        HexUpper(digest, hex);
        benchmark::DoNotOptimize(hex);
    }}};
    const bench::Comparison c = bench::CompareInterleaved(mine, others, 11, CallsFor(length));
    bench::PrintComparison(name, mine, others, c, limit);
}

// All four comparisons run in one pass and print their RATIO lines. ok carries any mismatch to the
// skip at the end, while the comparisons after a mismatch still run.
void BM_CodecRatios(benchmark::State& state)
{
    bool ok = true;
    for (auto _ : state) {
        CompareBase64(false, ok);
        CompareBase64(true, ok);
        CompareMd5(kDataSize, "md5_1MiB", 1.1, ok);
        CompareMd5(64, "md5_64B", 1.1, ok);
    }
    if (!ok) state.SkipWithError("an alternative gave a different output");
}
// One iteration is enough, because each comparison already repeats its work for 11 rounds.
BENCHMARK(BM_CodecRatios)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
