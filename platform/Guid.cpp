/*
 * Makes a random GUID. getrandom is called until all 16 bytes are filled: short reads are
 * continued and EINTR is retried. The bytes are then copied into the fields and the version and
 * variant bits are set.
 */
#include "Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

HRESULT CoCreateGuid(GUID* guid)
{
    if (!guid) return E_INVALIDARG;
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return E_FAIL;
        }
        filled += static_cast<size_t>(n);
    }
    std::memcpy(&guid->Data1, bytes, 4);
    std::memcpy(&guid->Data2, bytes + 4, 2);
    std::memcpy(&guid->Data3, bytes + 6, 2);
    std::memcpy(guid->Data4, bytes + 8, 8);
    // Keeps the low 12 bits and puts 4 in the top nibble, the version.
    guid->Data3 = static_cast<std::uint16_t>((guid->Data3 & 0x0FFFu) | 0x4000u);
    // Sets the top two bits to binary 10, the variant.
    guid->Data4[0] = static_cast<std::uint8_t>((guid->Data4[0] & 0x3Fu) | 0x80u);
    return S_OK;
}
