// The pictures' Base64 decoder against its first, one-group-at-a-time form:
// the same bytes and counts for every text, also texts with line breaks,
// padding and characters outside the alphabet anywhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/Base64Blocks.h"
#include "common/Base64Codec.h"
#include "app/ZQR_KalvorDlg.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Values of the alphabet's characters, already shifted into their place of a
// group's 24 bits, one table per place; every other byte ("=" included) is 0.
// kBreak marks what ends a run of whole groups: a line break where a group
// starts, padding in its third or fourth place.
constexpr uint32_t kBreak = 1u << 31;
struct DecodeTables {
    uint32_t place[4][256];
    constexpr DecodeTables() : place()
    {
        for (int i = 0; i < 64; ++i) {
            const unsigned char c = static_cast<unsigned char>(kAlphabet[i]);
            place[0][c] = static_cast<uint32_t>(i) << 18;
            place[1][c] = static_cast<uint32_t>(i) << 12;
            place[2][c] = static_cast<uint32_t>(i) << 6;
            place[3][c] = static_cast<uint32_t>(i);
        }
        place[0]['\r'] = place[0]['\n'] = kBreak;
        place[2]['='] = place[3]['='] = kBreak;
    }
};
constexpr DecodeTables kDecode;

int PlainPictureDecode(const char* text, int length, char* out)
{
    if (!out) return 0;
    if (!text || length <= 0) {
        out[0] = 0;
        return 0;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = p + length;
    const uint32_t(&t)[4][256] = kDecode.place;
    unsigned char* o = reinterpret_cast<unsigned char*>(out);

    while (p < end) {
        // Runs of whole groups, the common case.
        while (end - p >= 4) {
            const uint32_t bits = t[0][p[0]] | t[1][p[1]] | t[2][p[2]] | t[3][p[3]];
            if (bits & kBreak) break;
            o[0] = static_cast<unsigned char>(bits >> 16);
            o[1] = static_cast<unsigned char>(bits >> 8);
            o[2] = static_cast<unsigned char>(bits);
            o += 3;
            p += 4;
        }
        if (p >= end) break;
        // Line breaks are expected where a group starts.
        if (*p == '\r' || *p == '\n') {
            ++p;
            continue;
        }
        // A group with padding, or cut short by the text's end: a lone last
        // character carries no whole byte and gives none.
        if (end - p < 2) break;
        const unsigned char* const groupEnd = end - p >= 4 ? p + 4 : end;
        uint32_t bits = t[0][p[0]] | t[1][p[1]];
        p += 2;
        *o++ = static_cast<unsigned char>(bits >> 16);
        if (p < end && *p != '=') {
            bits |= t[2][*p++];
            *o++ = static_cast<unsigned char>(bits >> 8);
            if (p < end && *p != '=') {
                bits |= t[3][*p++];
                *o++ = static_cast<unsigned char>(bits);
            }
        }
        // The group's padding is stepped over, so that a line break after it
        // is read as one and not as data.
        while (p < groupEnd && *p == '=') ++p;
    }
    *o = 0;
    return static_cast<int>(o - reinterpret_cast<unsigned char*>(out));
}

// Both paths: sixteen characters a step (where the processor has it) and the plain one.
class PictureBase64Decode : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { SetBase64VectorDecodingForTesting(GetParam()); }
    void TearDown() override { SetBase64VectorDecodingForTesting(true); }
};

TEST_P(PictureBase64Decode, SameAsTheOneGroupFormOnRandomTexts)
{
    std::mt19937 rng(515);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        if (round % 2 == 0) {
            std::string data(rng() % (round % 16 == 0 ? 5000 : 200), '\0');
            for (char& c : data) c = static_cast<char>(rng());
            CBase64Codec codec;
            codec.SetMaxLineLength(static_cast<int>(rng() % 90));
            codec.EncodeToString(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()), text);
        } else {
            text.resize(rng() % 300);
            for (char& c : text) {
                const unsigned pick = rng() % 100;
                c = pick < 85 ? alphabet[rng() % 64] : pick < 90 ? '\r' : pick < 94 ? '\n' : pick < 97 ? '=' : static_cast<char>(rng());
            }
        }
        std::vector<char> mine(text.size() + 8, '#'), plain(mine);
        const int a = Base64Decode(text.data(), static_cast<int>(text.size()), mine.data());
        const int b = PlainPictureDecode(text.data(), static_cast<int>(text.size()), plain.data());
        ASSERT_EQ(a, b) << "round " << round;
        ASSERT_EQ(mine, plain) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PictureBase64Decode, ::testing::Values(true, false));

}  // namespace
