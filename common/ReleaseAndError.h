// Releasing a file and heap buffers in one call, and printing an error line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <type_traits>

// "text number: <description of errno>" on the standard error stream. The text
// is cut where the line would pass 199 characters; a null text counts as empty.
void PrintError(const char* text, int number);

namespace kalvor {

template <typename Pointer>
void ReleaseBuffer(Pointer* address)
{
    static_assert(std::is_pointer<Pointer>::value, "pass the address of a buffer pointer");
    if (!address) return;
    // Arrays of new[] of the buffer's own type, released with delete[] of that type.
    delete[] *address;
    *address = nullptr;
}

inline void ReleaseBuffer(std::nullptr_t) {}

}  // namespace kalvor

// Closes *file (when file and *file are not null) and sets it to null; then, of
// the buffers that follow, releases the first count (when an address is not
// null: delete[] of the pointer there, which may be null) and sets each to null.
// Each buffer keeps its own type, so it is freed as it was allocated.
template <typename... Buffers>
void CloseAndRelease(FILE** file, unsigned count, Buffers... addresses)
{
    if (file && *file) {
        std::fclose(*file);
        *file = nullptr;
    }
    unsigned index = 0;
    ((index++ < count ? kalvor::ReleaseBuffer(addresses) : void()), ...);
}
