#include "Base64Blocks.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KALVOR_BASE64_SSSE3 1
#endif

namespace {

// Off for the tests of the plain path on a processor that has the wider one.
std::atomic<bool> useVectorDecoding{true};

#if KALVOR_BASE64_SSSE3
// Classifies and translates sixteen characters with nibble lookups, then packs
// four 6-bit values into three bytes per lane.
__attribute__((target("ssse3"))) size_t DecodeBlocksSsse3(const unsigned char* s, size_t length, unsigned char* o,
                                                           size_t room)
{
    size_t i = 0, count = 0;
    // A character is outside the alphabet when the entries of its low and its
    // high nibble share a bit; bytes of 0x80 and above always are.
    const __m128i lowClass = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                           0x1B, 0x1B, 0x1B, 0x1A);
    const __m128i highClass = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                            0x10, 0x10, 0x10, 0x10);
    // Added to a character to give its value, by high nibble ("/" moved to 1).
    const __m128i shift = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i pairWeights = _mm_set1_epi32(0x01400140);
    const __m128i quadWeights = _mm_set1_epi32(0x00011000);
    const __m128i bytesInOrder = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    while (length - i >= 16 && room - count >= 12) {
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i high = _mm_and_si128(_mm_srli_epi32(text, 4), nibble);
        const __m128i low = _mm_and_si128(text, nibble);
        const __m128i bad = _mm_and_si128(_mm_shuffle_epi8(lowClass, low), _mm_shuffle_epi8(highClass, high));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) != 0xFFFF)
            break;
        const __m128i values =
            _mm_add_epi8(text, _mm_shuffle_epi8(shift, _mm_add_epi8(_mm_cmpeq_epi8(text, slash), high)));
        const __m128i pairs = _mm_maddubs_epi16(values, pairWeights);
        const __m128i groups = _mm_madd_epi16(pairs, quadWeights);
        const __m128i bytes = _mm_shuffle_epi8(groups, bytesInOrder);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + count), bytes);
        const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
        memcpy(o + count + 8, &last, 4);
        count += 12;
        i += 16;
    }
    return i;
}

const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
#endif

}  // namespace

size_t DecodeBase64Blocks(const unsigned char* text, size_t length, unsigned char* out, size_t room)
{
#if KALVOR_BASE64_SSSE3
    if (kHaveSsse3 && useVectorDecoding.load(std::memory_order_relaxed))
        return DecodeBlocksSsse3(text, length, out, room);
#endif
    (void)text;
    (void)length;
    (void)out;
    (void)room;
    return 0;
}

void SetBase64VectorDecodingForTesting(bool enabled) { useVectorDecoding.store(enabled, std::memory_order_relaxed); }
