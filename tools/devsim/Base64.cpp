/*
 * Converts bytes to Base64 with the standard alphabet and back. Encoding takes three bytes at a
 * time into a 24-bit value, emits four characters from kAlphabet, pads the tail with '=' and can
 * break lines with CR LF. Decoding checks every group of four through ValueOf and rejects bad
 * characters and misplaced padding.
 */
#include "Base64.h"

namespace devsim {
namespace {
// A 6-bit value is its own index into this string.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for anything outside the alphabet, '=' included; the decoder tests for '=' before
// calling this.
int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string Base64Encode(const std::string& bytes, std::size_t lineLength) {
    std::string out;
    // Every started group of three bytes gives four characters; for 4 bytes, (4 + 2) / 3 * 4 = 8.
    const std::size_t encodedSize = (bytes.size() + 2) / 3 * 4;
    out.reserve(encodedSize + (lineLength ? encodedSize / lineLength * 2 : 0));
    std::size_t lineUsed = 0;
    // A break is written only before the next character of a full line, so the text never ends
    // with CR LF. With lineLength 4 and 8 characters the output is "ABCD\r\nEFGH".
    auto put = [&](char c) {
        if (lineLength && lineUsed == lineLength) {
            out += "\r\n";
            lineUsed = 0;
        }
        out.push_back(c);
        ++lineUsed;
    };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    // One byte left gives two characters and "==", two bytes give three and "=". For the single
    // byte 0xFF, v is 0xFF0000, which yields indices 63 and 48, so the output is "/w==".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        put('=');
    }
    return out;
}

// Empty text gives true and empty output. On false, out keeps the bytes of the groups decoded
// before the bad one.
bool Base64Decode(const std::string& text, std::string& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int a = ValueOf(text[i]);
        const int b = ValueOf(text[i + 1]);
        if (a < 0 || b < 0) return false;
        const char c3 = text[i + 2];
        const char c4 = text[i + 3];
        // -2 marks padding, which keeps it apart from ValueOf's -1 for a bad character.
        const int c = c3 == '=' ? -2 : ValueOf(c3);
        const int d = c4 == '=' ? -2 : ValueOf(c4);
        if (c == -1 || d == -1) return false;
        if ((c == -2 || d == -2) && !last) return false;  // padding only at the end
        // "xx=y" is rejected, while "xxx=" and "xx==" pass.
        if (c == -2 && d != -2) return false;
        out.push_back(static_cast<char>((a << 2) | (b >> 4)));
        if (c >= 0) out.push_back(static_cast<char>(((b & 15) << 4) | (c >> 2)));
        if (d >= 0) out.push_back(static_cast<char>(((c & 3) << 6) | d));
    }
    return true;
}

}  // namespace devsim
