// libFuzzer target: both Base64 decoders, the settings codec's and the one
// that decodes event pictures, on any text, each into a buffer no larger than
// it promises to need; and both must give back the bytes of any input after
// encoding them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/Base64Codec.h"
#include "FuzzScratch.h"
#include "app/ZQR_KalvorDlg.h"

using kalvor_fuzz::Check;

namespace
{
// What the codec promises to write at most for a text: 3 bytes per 4 alphabet
// characters before the first "=" (2 or 1 for a last group of 3 or 2), and the NUL.
int CodecNeed(const char* text, int length)
{
    int symbols = 0;
    for (int i = 0; i < length && text[i] != '='; ++i)
    {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/')
            ++symbols;
    }
    const int rest = symbols % 4;
    return symbols / 4 * 3 + (rest == 3 ? 2 : rest == 2 ? 1 : 0) + 1;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kalvor_fuzz::MakeScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 256 * 1024)
        return 0;
    const int length = static_cast<int>(size);
    // A copy with nothing after it, so that a read past the end is caught.
    std::unique_ptr<char[]> text(new char[size]);
    std::memcpy(text.get(), data, size);

    // The codec, into exactly what it says it needs, then into a buffer cut
    // short (the text must be cut, never the buffer overrun).
    {
        const int need = CodecNeed(text.get(), length);
        std::unique_ptr<char[]> out(new char[static_cast<size_t>(need)]);
        const int n = Base64DecodeBuf(text.get(), length, out.get(), need);
        Check(n >= 0 && n < need && out[static_cast<size_t>(n)] == '\0');
        std::string decoded;
        Base64DecodeStr(text.get(), length, decoded);
        Check(decoded.size() == static_cast<size_t>(n) && std::memcmp(decoded.data(), out.get(), decoded.size()) == 0);

        const int small = 1 + data[0] % 8;
        std::unique_ptr<char[]> cut(new char[static_cast<size_t>(small)]);
        const int m = Base64DecodeBuf(text.get(), length, cut.get(), small);
        Check(m >= 0 && m < small);
    }

    // The picture decoder, into as many bytes as the text has and one for the NUL.
    {
        std::unique_ptr<char[]> out(new char[size + 1]);
        const int n = Base64Decode(text.get(), length, out.get());
        Check(n >= 0 && static_cast<size_t>(n) <= size && out[static_cast<size_t>(n)] == '\0');
    }

    // Round trips of the input's bytes, with and without line breaks.
    const unsigned char* bytes = data;
    std::string encoded;
    Base64EncodeToString(bytes, length, encoded);
    {
        std::unique_ptr<char[]> out(new char[encoded.size() + 1]);
        const int n = Base64Decode(encoded.data(), static_cast<int>(encoded.size()), out.get());
        Check(n == length && std::memcmp(out.get(), data, size) == 0);
    }
    CBase64Codec codec;
    codec.SetMaxLineLength(4 * (1 + data[0] % 20));
    std::string lines;
    codec.EncodeToString(bytes, length, lines);
    Check(static_cast<long long>(lines.size()) == codec.EncodedLength(length));
    std::string back;
    codec.DecodeToString(lines.data(), static_cast<int>(lines.size()), back);
    Check(back.size() == size && std::memcmp(back.data(), data, size) == 0);
    std::unique_ptr<char[]> out(new char[lines.size() + 1]);
    const int n = Base64Decode(lines.data(), static_cast<int>(lines.size()), out.get());
    Check(n == length && std::memcmp(out.get(), data, size) == 0);
    return 0;
}
