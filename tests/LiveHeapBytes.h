// Bytes the process holds on the heap right now, from the allocator's own
// counts: a test takes it before and after a release to see that the bytes
// really went back, in the normal build as in the sanitizer build.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KALVOR_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALVOR_TEST_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef KALVOR_TEST_ADDRESS_SANITIZER
// The sanitizer's runtime has it; not every compiler ships the header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace kalvor_test {

inline size_t LiveHeapBytes()
{
#ifdef KALVOR_TEST_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;   // small blocks plus those mapped on their own
#endif
}

}  // namespace kalvor_test
