// Large pages for the document's own large buffers: a 10 MB text spans 2,500
// small pages, and copying it in pays a page walk for most of them. Asked for
// before the buffer is first written, so that its pages come in large from
// the start; only a hint, ignored where the system has no such pages.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace xmllarge
{
// Buffers from this size on are worth it.
constexpr size_t kLargePagesFrom = size_t(4) << 20;

// Marks the whole large pages inside [data, data + length) for large pages.
inline void AdviseLargePages(const void* data, size_t length)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const uintptr_t page = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + length) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)length;
#endif
}
}  // namespace xmllarge
