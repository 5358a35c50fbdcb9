/*
 * Computes MD5 digests as 32 hex characters, either incrementally through a context (Md5Init, then
 * Md5Update any number of times, then Md5FinalHex once) or in one call over a whole buffer with
 * Md5Hex. The context holds the four-word state, the message length in bits over two words and up
 * to 63 bytes not yet hashed; Md5Transform folds one 64-byte block into the state. Both finishing
 * paths write the digest and then zero the context, so it needs Md5Init before reuse.
 */
#include "Md5.h"

#include <cstring>

namespace {

// One 0x80 byte then zeros; up to 64 of its bytes are used, the most when exactly 56 bytes are
// waiting in the buffer.
const unsigned char kPadding[64] = {0x80};

// The shifts used here run from 4 to 23, so neither shift is ever by 32, which would be undefined.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The four round functions in forms with fewer operations and a shorter
// dependency chain on x (the value just computed); G's two terms never share a
// bit, so adding them equals ORing them and lets the additions be reordered.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) + (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

inline void FF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = RotateLeft(a + (x + ac) + F(b, c, d), s) + b;
}
inline void GG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = RotateLeft(a + (x + ac) + G(b, c, d), s) + b;
}
inline void HH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = RotateLeft(a + (x + ac) + H(b, c, d), s) + b;
}
inline void II(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = RotateLeft(a + (x + ac) + I(b, c, d), s) + b;
}

// Zeroes the context in a way the compiler may not drop as a dead store.
void WipeContext(Md5Context& context)
{
    memset(&context, 0, sizeof(context));
#if defined(__GNUC__) || defined(__clang__)
    // The empty asm takes the context's address and claims to touch memory, so the compiler must
    // assume the zeroes are read and keeps the memset.
    __asm__ __volatile__("" : : "r"(&context) : "memory");
#else
    volatile unsigned char* raw = reinterpret_cast<volatile unsigned char*>(&context);
    for (size_t i = 0; i < sizeof(context); ++i)
        raw[i] = 0;
#endif
}

// The digest of the state as 32 hexadecimal characters and a NUL.
void WriteDigestHex(char* out, const Md5Context& context, bool upper)
{
    // The state goes out as 16 little-endian bytes, each written high nibble first (byte 0xa5
    // gives "a5"); out needs room for 33 characters.
    unsigned char digest[16];
    Md5EncodeWords(digest, context.state, 16);
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[32] = '\0';
}

inline uint32_t LoadLittleEndian32(const unsigned char* p)
{
    // Built byte by byte, so host byte order and alignment do not matter: bytes 01 02 03 04 give
    // 0x04030201.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void Md5Init(Md5Context& context)
{
    context.count[0] = context.count[1] = 0;
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
}

void Md5Update(Md5Context& context, const unsigned char* input, unsigned int length)
{
    unsigned int index = (context.count[0] >> 3) & 0x3F;
    const uint32_t addedBits = static_cast<uint32_t>(length) << 3;
    // count[0] is the low word of the length in bits, and a wrapped sum is smaller than what was
    // added, which marks the carry; the next line adds the bits of length * 8 above bit 31, so
    // length 0x20000000 makes addedBits 0 and adds 1 to count[1].
    if ((context.count[0] += addedBits) < addedBits)
        context.count[1]++;
    context.count[1] += static_cast<uint32_t>(length) >> 29;

    const unsigned int partLength = 64 - index;
    unsigned int i = 0;
    // For example, with 10 bytes waiting and 100 more: 54 complete the buffer, which is
    // transformed, the other 46 hold no whole block, and they go to the buffer's start.
    if (length >= partLength) {
        memcpy(context.buffer + index, input, partLength);
        Md5Transform(context, context.buffer);
        for (i = partLength; i + 63 < length; i += 64)
            Md5Transform(context, &input[i]);
        index = 0;
    }
    if (length > i)
        memcpy(context.buffer + index, input + i, length - i);
}

void Md5FinalHex(char* out, Md5Context& context, bool upper)
{
    // Taken before padding, since the padding's own Md5Update calls raise the count.
    unsigned char bits[8];
    Md5EncodeWords(bits, context.count, 8);

    const unsigned int index = (context.count[0] >> 3) & 0x3F;
    // Brings the buffered length to 56 modulo 64 so the 8 length bytes end a block: 60 bytes
    // waiting get 60 bytes of padding, making 120.
    const unsigned int padLength = index < 56 ? 56 - index : 120 - index;
    Md5Update(context, kPadding, padLength);
    Md5Update(context, bits, 8);

    WriteDigestHex(out, context, upper);

    // Leave nothing of the message behind.
    WipeContext(context);
}

void Md5Transform(Md5Context& context, const unsigned char block[64])
{
    // Works on copies of the state, each step updating one word from the other three in rotating
    // order, and adds them back at the end.
    uint32_t a = context.state[0], b = context.state[1], c = context.state[2], d = context.state[3];
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittleEndian32(block + 4 * i);

    // Round 1
    FF(a, b, c, d, x[0], 7, 0xd76aa478);
    FF(d, a, b, c, x[1], 12, 0xe8c7b756);
    FF(c, d, a, b, x[2], 17, 0x242070db);
    FF(b, c, d, a, x[3], 22, 0xc1bdceee);
    FF(a, b, c, d, x[4], 7, 0xf57c0faf);
    FF(d, a, b, c, x[5], 12, 0x4787c62a);
    FF(c, d, a, b, x[6], 17, 0xa8304613);
    FF(b, c, d, a, x[7], 22, 0xfd469501);
    FF(a, b, c, d, x[8], 7, 0x698098d8);
    FF(d, a, b, c, x[9], 12, 0x8b44f7af);
    FF(c, d, a, b, x[10], 17, 0xffff5bb1);
    FF(b, c, d, a, x[11], 22, 0x895cd7be);
    FF(a, b, c, d, x[12], 7, 0x6b901122);
    FF(d, a, b, c, x[13], 12, 0xfd987193);
    FF(c, d, a, b, x[14], 17, 0xa679438e);
    FF(b, c, d, a, x[15], 22, 0x49b40821);

    // Round 2
    GG(a, b, c, d, x[1], 5, 0xf61e2562);
    GG(d, a, b, c, x[6], 9, 0xc040b340);
    GG(c, d, a, b, x[11], 14, 0x265e5a51);
    GG(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    GG(a, b, c, d, x[5], 5, 0xd62f105d);
    GG(d, a, b, c, x[10], 9, 0x02441453);
    GG(c, d, a, b, x[15], 14, 0xd8a1e681);
    GG(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    GG(a, b, c, d, x[9], 5, 0x21e1cde6);
    GG(d, a, b, c, x[14], 9, 0xc33707d6);
    GG(c, d, a, b, x[3], 14, 0xf4d50d87);
    GG(b, c, d, a, x[8], 20, 0x455a14ed);
    GG(a, b, c, d, x[13], 5, 0xa9e3e905);
    GG(d, a, b, c, x[2], 9, 0xfcefa3f8);
    GG(c, d, a, b, x[7], 14, 0x676f02d9);
    GG(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Round 3
    HH(a, b, c, d, x[5], 4, 0xfffa3942);
    HH(d, a, b, c, x[8], 11, 0x8771f681);
    HH(c, d, a, b, x[11], 16, 0x6d9d6122);
    HH(b, c, d, a, x[14], 23, 0xfde5380c);
    HH(a, b, c, d, x[1], 4, 0xa4beea44);
    HH(d, a, b, c, x[4], 11, 0x4bdecfa9);
    HH(c, d, a, b, x[7], 16, 0xf6bb4b60);
    HH(b, c, d, a, x[10], 23, 0xbebfbc70);
    HH(a, b, c, d, x[13], 4, 0x289b7ec6);
    HH(d, a, b, c, x[0], 11, 0xeaa127fa);
    HH(c, d, a, b, x[3], 16, 0xd4ef3085);
    HH(b, c, d, a, x[6], 23, 0x04881d05);
    HH(a, b, c, d, x[9], 4, 0xd9d4d039);
    HH(d, a, b, c, x[12], 11, 0xe6db99e5);
    HH(c, d, a, b, x[15], 16, 0x1fa27cf8);
    HH(b, c, d, a, x[2], 23, 0xc4ac5665);

    // Round 4
    II(a, b, c, d, x[0], 6, 0xf4292244);
    II(d, a, b, c, x[7], 10, 0x432aff97);
    II(c, d, a, b, x[14], 15, 0xab9423a7);
    II(b, c, d, a, x[5], 21, 0xfc93a039);
    II(a, b, c, d, x[12], 6, 0x655b59c3);
    II(d, a, b, c, x[3], 10, 0x8f0ccc92);
    II(c, d, a, b, x[10], 15, 0xffeff47d);
    II(b, c, d, a, x[1], 21, 0x85845dd1);
    II(a, b, c, d, x[8], 6, 0x6fa87e4f);
    II(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    II(c, d, a, b, x[6], 15, 0xa3014314);
    II(b, c, d, a, x[13], 21, 0x4e0811a1);
    II(a, b, c, d, x[4], 6, 0xf7537e82);
    II(d, a, b, c, x[11], 10, 0xbd3af235);
    II(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    II(b, c, d, a, x[9], 21, 0xeb86d391);

    context.state[0] += a;
    context.state[1] += b;
    context.state[2] += c;
    context.state[3] += d;
}

// length counts output bytes, 4 per word; it is called here with 16 for the digest and 8 for the
// bit count.
void Md5EncodeWords(unsigned char* out, const uint32_t* in, unsigned int length)
{
    for (unsigned int i = 0, j = 0; j < length; ++i, j += 4) {
        out[j] = static_cast<unsigned char>(in[i] & 0xff);
        out[j + 1] = static_cast<unsigned char>((in[i] >> 8) & 0xff);
        out[j + 2] = static_cast<unsigned char>((in[i] >> 16) & 0xff);
        out[j + 3] = static_cast<unsigned char>((in[i] >> 24) & 0xff);
    }
}

void Md5DecodeWords(uint32_t* out, const unsigned char* in, unsigned int length)
{
    for (unsigned int i = 0, j = 0; j < length; ++i, j += 4)
        out[i] = static_cast<uint32_t>(in[j]) | (static_cast<uint32_t>(in[j + 1]) << 8) |
                 (static_cast<uint32_t>(in[j + 2]) << 16) | (static_cast<uint32_t>(in[j + 3]) << 24);
}

// The whole message is at hand: its whole blocks are transformed where they
// lie, and only the last one or two, with the padding and the length in
// bits, are built here (a short message costs no copies through the
// context's buffer).
void Md5Hex(const char* data, int length, char* out, bool upper)
{
    const unsigned char* input = reinterpret_cast<const unsigned char*>(data);
    // A null pointer or a length of zero or less hashes as the empty message.
    const size_t size = data && length > 0 ? static_cast<size_t>(length) : 0;
    Md5Context context;
    Md5Init(context);
    size_t done = 0;
    for (; done + 64 <= size; done += 64)
        Md5Transform(context, input + done);
    unsigned char last[128];
    // rest is 0 to 63; up to 55 leaves room for 0x80 and the 8 length bytes in one block, more
    // needs two. With rest 60: 0x80 at 60, zeros to 119, length at 120 to 127; with rest 55 the
    // memset clears nothing.
    const size_t rest = size - done;
    if (rest > 0)
        memcpy(last, input + done, rest);
    last[rest] = 0x80;
    const size_t lastLength = rest < 56 ? 64 : 128;
    memset(last + rest + 1, 0, lastLength - 8 - rest - 1);
    // The length in bits, low byte first, fills the last 8 bytes.
    const uint64_t bits = static_cast<uint64_t>(size) << 3;
    for (int i = 0; i < 8; ++i)
        last[lastLength - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    Md5Transform(context, last);
    if (lastLength == 128)
        Md5Transform(context, last + 64);

    WriteDigestHex(out, context, upper);

    // Leave nothing of the message behind (the padding block holds none of
    // it beyond its first `rest` bytes).
    WipeContext(context);
    // Zeroes the copied message bytes in last; the empty asm, as in WipeContext, keeps the store.
    if (rest > 0) {
        memset(last, 0, rest);
#if defined(__GNUC__) || defined(__clang__)
        __asm__ __volatile__("" : : "r"(last) : "memory");
#endif
    }
}
