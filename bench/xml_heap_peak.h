// Peak heap use of a piece of work, for the benchmarks that compare how much
// memory two parsers take: every allocation through operator new (and the
// reference parser's, routed here) is counted by its usable size. Replaces
// the global operator new and delete: include it in one source of a program
// only, and only in a single-threaded one.
#pragma once

#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <new>

namespace xmlbench
{
struct HeapUse
{
    long long live = 0;
    long long peak = 0;
};

inline HeapUse& Heap()
{
    static HeapUse use;
    return use;
}

inline void* CountedAlloc(size_t size)
{
    void* p = std::malloc(size != 0 ? size : 1);
    if (p != nullptr)
    {
        HeapUse& heap = Heap();
        heap.live += static_cast<long long>(malloc_usable_size(p));
        if (heap.live > heap.peak)
            heap.peak = heap.live;
    }
    return p;
}

inline void* CountedAlignedAlloc(size_t size, size_t alignment)
{
    void* p = nullptr;
    if (posix_memalign(&p, alignment < sizeof(void*) ? sizeof(void*) : alignment, size != 0 ? size : 1) != 0)
        return nullptr;
    HeapUse& heap = Heap();
    heap.live += static_cast<long long>(malloc_usable_size(p));
    if (heap.live > heap.peak)
        heap.peak = heap.live;
    return p;
}

inline void CountedFree(void* p)
{
    if (p == nullptr)
        return;
    Heap().live -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

// The most heap bytes in use at once while `work` runs, beyond those in use
// when it starts.
inline long long PeakHeapBytes(const std::function<void()>& work)
{
    HeapUse& heap = Heap();
    const long long before = heap.live;
    heap.peak = before;
    work();
    return heap.peak - before;
}
}  // namespace xmlbench

void* operator new(size_t size)
{
    if (void* p = xmlbench::CountedAlloc(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return xmlbench::CountedAlloc(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return xmlbench::CountedAlloc(size);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    if (void* p = xmlbench::CountedAlignedAlloc(size, static_cast<size_t>(alignment)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void operator delete(void* p) noexcept
{
    xmlbench::CountedFree(p);
}
void operator delete[](void* p) noexcept
{
    xmlbench::CountedFree(p);
}
void operator delete(void* p, size_t) noexcept
{
    xmlbench::CountedFree(p);
}
void operator delete[](void* p, size_t) noexcept
{
    xmlbench::CountedFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    xmlbench::CountedFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    xmlbench::CountedFree(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    xmlbench::CountedFree(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    xmlbench::CountedFree(p);
}
