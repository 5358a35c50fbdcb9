// Hexadecimal and Base64 text of bytes, and the dotted-address step.
#include "StringUtilities.h"

#include <cstring>
#include <sstream>

namespace {

const char kLowerDigits[] = "0123456789abcdef";
const char kUpperDigits[] = "0123456789ABCDEF";
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// High nibble first, two characters per byte: 0x3C gives '3' then 'c' with the lower digits.
void WriteHex(const unsigned char* data, size_t length, char* out, const char* digits)
{
    for (size_t i = 0; i < length; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
}

}  // namespace

void HexEncode(const unsigned char* data, unsigned length, std::string& out)
{
    // A null data pointer gives the empty text, whatever the length.
    out.assign(data ? 2 * static_cast<size_t>(length) : 0, '\0');
    if (!out.empty()) WriteHex(data, length, &out[0], kLowerDigits);
}

std::string HexEncode(const unsigned char* data, int length)
{
    std::string out;
    if (length > 0) HexEncode(data, static_cast<unsigned>(length), out);
    return out;
}

std::string HexEncode(const std::string& data)
{
    std::string out;
    HexEncode(reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned>(data.size()), out);
    return out;
}

int HexEncode(const unsigned char* data, int length, char* buffer, int capacity, bool lowerCase)
{
    // Compared in 64 bits: twice a large length does not fit an int.
    if (!data || length <= 0 || !buffer || capacity <= 0 || capacity <= 2LL * length) return -1;
    // The zeroed buffer supplies the terminator: a length of 4 writes 8 digits and needs a
    // capacity of at least 9.
    memset(buffer, 0, static_cast<size_t>(capacity));
    WriteHex(data, static_cast<size_t>(length), buffer, lowerCase ? kLowerDigits : kUpperDigits);
    return 2 * length;
}

uint8_t HexDigitValue(char character)
{
    if (character >= '0' && character <= '9') return static_cast<uint8_t>(character - '0');
    if (character >= 'a' && character <= 'f') return static_cast<uint8_t>(character - 'a' + 10);
    if (character >= 'A' && character <= 'F') return static_cast<uint8_t>(character - 'A' + 10);
    return 0xFF;
}

int HexDecode(const char* text, unsigned length, std::string& out)
{
    // An odd last character is ignored, since only length / 2 pairs are read.
    out.assign(text ? length / 2 : 0, '\0');
    size_t decoded = 0;
    for (; decoded < out.size(); ++decoded) {
        const uint8_t high = HexDigitValue(text[2 * decoded]);
        const uint8_t low = HexDigitValue(text[2 * decoded + 1]);
        // Stops at the first pair with a non-hex character and keeps the bytes before it: "41G2"
        // decodes to one byte, 0x41.
        if (high == 0xFF || low == 0xFF) break;
        out[decoded] = static_cast<char>(high * 16 + low);
    }
    out.resize(decoded);
    return static_cast<int>(decoded);
}

std::string HexDecode(const std::string& text)
{
    std::string out;
    HexDecode(text.data(), static_cast<unsigned>(text.size()), out);
    return out;
}

int Base64Encode(char* buffer, const unsigned char* data, int length)
{
    // The buffer must hold 4 characters for each started group of 3 bytes, plus a NUL; a length of
    // 0 or less writes only the NUL and returns 0.
    if (!buffer || (!data && length > 0)) return -1;
    char* p = buffer;
    for (long long i = 0; i < length; i += 3) {
        // rest tells how many bytes the last group has; missing bytes read as 0 and their
        // characters become '=', so 4 bytes give 8 characters ending in "==".
        const long long rest = length - i;
        const unsigned b0 = data[i];
        const unsigned b1 = rest > 1 ? data[i + 1] : 0;
        const unsigned b2 = rest > 2 ? data[i + 2] : 0;
        *p++ = kBase64Alphabet[b0 >> 2];
        *p++ = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *p++ = rest > 1 ? kBase64Alphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        *p++ = rest > 2 ? kBase64Alphabet[b2 & 63] : '=';
    }
    *p = '\0';
    return static_cast<int>(p - buffer);
}

std::string NextDottedAddress(const std::string& address)
{
    std::istringstream parts(address);
    std::string part, result, last;
    bool any = false;
    // Each part is appended only once the next one is read, so result gets every part but the
    // last, each followed by a dot.
    while (std::getline(parts, part, '.')) {
        if (any) result += last + ".";
        last = part;
        any = true;
    }
    // An empty address has no parts and gives the empty text.
    if (!any) return result;
    const int value = std::stoi(last);  // throws std::invalid_argument / std::out_of_range
    // The last part steps up when it is below 254 and down otherwise: "x.y.7" gives "x.y.8", and
    // "x.y.254" gives "x.y.253".
    result += std::to_string(value < 254 ? value + 1 : value - 1);
    return result;
}
