// A value asked of the system once and then kept, safe to fill from several
// threads at the same time (every one of them gets the same value).
#pragma once

#include <atomic>

class PageSizeCache {
public:
    using Query = int (*)();
    explicit PageSizeCache(Query query) : m_query(query) {}

    // The cached value; asks the query while it has given no value above 0.
    int Get()
    {
        int size = m_size.load(std::memory_order_acquire);
        if (size > 0) return size;
        size = m_query();
        if (size <= 0) return size;
        int expected = 0;
        // The first thread to fill it wins; the others take its value.
        if (!m_size.compare_exchange_strong(expected, size, std::memory_order_acq_rel)) return expected;
        return size;
    }

private:
    Query m_query;
    std::atomic<int> m_size{0};
};
