// GUIDs: 128-bit identifiers, here random ones (version 4).
#pragma once

#include <cstdint>

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Fills *guid with 16 random bytes from the kernel, with the version (4) and
// variant (binary 10) bits set. S_OK, E_INVALIDARG for a null pointer, E_FAIL
// (errno set) when the kernel gives no random bytes.
HRESULT CoCreateGuid(GUID* guid);
