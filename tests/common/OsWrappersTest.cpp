/*
 * Checks the operating-system wrappers against what Linux itself reports, through sysconf, errno
 * and the running executable. The page-size cache is driven by injected query functions, so the
 * test can count queries and race threads over the first fill. Adapter handling is tested first on
 * hand-built ADAPTER_INFO values passed through AdapterRecordOf and OsListAdaptersFrom, so field
 * conversion and list replacement are seen without real devices. The last test then lists this
 * machine's adapters both ways and expects the two lists to match.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/OsAdapters.h"
#include "common/OsWrappers.h"
#include "common/PageSizeCache.h"
#include "platform/VirtualMemory.h"

namespace {

// Shared between CountingQuery and the tests: how many times the cache has queried, and the value
// the next query returns.
std::atomic<int> g_queries{0};
std::atomic<int> g_answer{0};

int CountingQuery()
{
    ++g_queries;
    return g_answer.load();
}

TEST(PageSize, AskedOnceThenCached)
{
    g_queries = 0;
    g_answer = 0;
    // The cache asks through the function it is given, and a zero answer is not stored, so this
    // first Get queries, sees 0, and the next Get queries again.
    PageSizeCache cache(&CountingQuery);
    EXPECT_EQ(cache.Get(), 0);  // no answer yet: asked again next time
    g_answer = 8192;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cache.Get(), 8192);
    // Two queries in all, the one answering 0 and the one answering 8192; the other four Gets in
    // the loop are served from the cache.
    EXPECT_EQ(g_queries.load(), 2);
    g_answer = 4096;
    // Once a value is kept, a later change in the query's answer is never seen.
    EXPECT_EQ(cache.Get(), 8192);
    EXPECT_EQ(OsPageSize(), static_cast<int>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(OsPageSize(), static_cast<int>(sysconf(_SC_PAGESIZE)));
}

std::atomic<int> g_nextAnswer{0};
// Successive calls return 4096, 8192, 12288 and 16384 in turn, so threads that all query the first
// time get different answers unless the cache settles on one.
int DifferentEachTime() { return 4096 * (1 + g_nextAnswer++ % 4); }

TEST(PageSize, ThreadsFillingTheCacheTogetherAllGetOneValue)
{
    for (int round = 0; round < 50; ++round) {
        PageSizeCache cache(&DifferentEachTime);
        std::atomic<bool> go{false};
        std::vector<int> seen(4);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                while (!go) std::this_thread::yield();
                seen[t] = cache.Get();
            });
        // All four threads spin until this store, so their first Get calls come close together and
        // several may query before any value is kept.
        go = true;
        for (auto& thread : threads) thread.join();
        // Each thread must have got the value the cache finally holds, whichever query won; fifty
        // rounds give the race many chances to show.
        for (const int value : seen) ASSERT_EQ(value, cache.Get()) << "round " << round;
    }
}

TEST(OsWrappers, SystemFacts)
{
    EXPECT_EQ(OsProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    OsSetLastError(ERANGE);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(OsGetLastError(), ERANGE);
    char path[4096] = "";
    // A null module asks for the running test program's own path, which must name common_tests;
    // the returned length is the string length without its terminator.
    const int length = OsModuleFileName(nullptr, path, sizeof path);
    EXPECT_GT(length, 0);
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(path));
    EXPECT_NE(std::string(path).find("common_tests"), std::string::npos) << path;
    // A negative buffer size is refused with length 0.
    EXPECT_EQ(OsModuleFileName(nullptr, path, -1), 0);
    GUID guid{};
    EXPECT_TRUE(OsCreateGuid(&guid));
    // The top four bits of Data3 hold the version field of a GUID, which must be 4.
    EXPECT_EQ(guid.Data3 >> 12, 4);
    EXPECT_FALSE(OsCreateGuid(nullptr));
}

TEST(OsWrappers, ServiceStartUpsThatLinuxDoesNotNeed)
{
    OsStartUp();
    // On Linux the socket start-up and clean-up calls succeed, and OsSocketsNeedStartUp reports
    // false.
    EXPECT_TRUE(OsSocketsStartUp());
    EXPECT_TRUE(OsSocketsCleanUp());
    OsCleanUp();
    EXPECT_FALSE(OsSocketsNeedStartUp());
}

TEST(OsWrappers, VirtualMemoryPassesThrough)
{
    const size_t page = static_cast<size_t>(OsPageSize());
    // Reserves two pages with no access, then commits only the second read-write, so the write to
    // bytes[page] is valid while bytes[0] is never touched.
    auto* bytes = static_cast<char*>(OsVirtualAlloc(nullptr, 2 * page, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(OsVirtualAlloc(bytes + page, page, MEM_COMMIT, PAGE_READWRITE), bytes + page);
    bytes[page] = 'x';
    EXPECT_EQ(bytes[page], 'x');
    errno = 0;
    // Large pages are refused with null, and EOPNOTSUPP becomes the last error.
    EXPECT_EQ(OsVirtualAlloc(nullptr, page, MEM_RESERVE | MEM_LARGE_PAGES, PAGE_READWRITE), nullptr);
    EXPECT_EQ(OsGetLastError(), EOPNOTSUPP);
    // A release with a nonzero size is refused and leaves the mapping in place, so the size-0
    // release after it can still free the whole reservation.
    EXPECT_FALSE(OsVirtualFree(bytes, page, MEM_RELEASE));
    EXPECT_TRUE(OsVirtualFree(bytes, 0, MEM_RELEASE));
}

// Builds an ADAPTER_INFO from text addresses and raw hardware-address bytes, with addressLength
// set to the number of bytes given.
ADAPTER_INFO Adapter(const std::string& name, const std::string& ip, const std::string& mask,
                     const std::string& gateway, std::vector<unsigned char> address)
{
    ADAPTER_INFO adapter;
    adapter.name = name;
    adapter.ipAddress = ip;
    adapter.ipMask = mask;
    adapter.gateway = gateway;
    adapter.addressLength = static_cast<unsigned>(address.size());
    std::copy(address.begin(), address.end(), adapter.address);
    return adapter;
}

TEST(AdapterRecords, FilledFromTheAdapterList)
{
    const std::string longName(60, 'n');
    // Addresses come out as inet_addr would give them, and only the first six of the eight
    // hardware bytes reach mac.
    const AdapterRecord eth = AdapterRecordOf(
        Adapter("eth0", "192.168.1.20", "255.255.255.0", "192.168.1.1", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70}));
    EXPECT_EQ(eth.valid, 1);
    EXPECT_STREQ(eth.name, "eth0");
    EXPECT_EQ(eth.ip, inet_addr("192.168.1.20"));
    EXPECT_EQ(eth.mask, inet_addr("255.255.255.0"));
    EXPECT_EQ(eth.gateway, inet_addr("192.168.1.1"));
    const unsigned char mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};  // the first six bytes only
    EXPECT_EQ(std::memcmp(eth.mac, mac, 6), 0);
    EXPECT_EQ(eth.flags[0], 0);
    EXPECT_EQ(eth.flags[1], 0);

    // A 60-character name is cut to 47 characters plus a terminator. The unparsable gateway
    // becomes INADDR_NONE, and the two-byte hardware address leaves the rest of mac zero.
    const AdapterRecord cut = AdapterRecordOf(Adapter(longName, "10.0.0.1", "0.0.0.0", "not an address", {0xAA, 0xBB}));
    EXPECT_EQ(std::string(cut.name), longName.substr(0, 47));
    EXPECT_EQ(cut.name[47], '\0');
    EXPECT_EQ(cut.mask, 0u);
    EXPECT_EQ(cut.gateway, INADDR_NONE);
    const unsigned char shortMac[6] = {0xAA, 0xBB, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(cut.mac, shortMac, 6), 0);
}

bool TwoAdapters(std::vector<ADAPTER_INFO>& adapters)
{
    adapters = {Adapter("eth0", "10.1.2.3", "255.0.0.0", "10.0.0.1", {1, 2, 3, 4, 5, 6}),
                Adapter("wlan0", "0.0.0.0", "0.0.0.0", "0.0.0.0", {})};
    return true;
}

// Fills the output and then reports failure, so the test can check that a failed query's records
// are dropped.
bool FailingQuery(std::vector<ADAPTER_INFO>& adapters)
{
    adapters = {Adapter("half", "1.2.3.4", "0.0.0.0", "0.0.0.0", {})};  // never to be used
    return false;
}

TEST(AdapterRecords, ListReplacesTheCallersRecordsAndFailsEmpty)
{
    // The three default records here must be replaced by the call, not appended to.
    std::list<AdapterRecord> list(3);
    EXPECT_EQ(OsListAdaptersFrom(TwoAdapters, list), 2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list.front().name, "eth0");
    EXPECT_STREQ(list.back().name, "wlan0");
    EXPECT_EQ(list.back().ip, 0u);

    // A failed query, or a null query function, empties the list and returns 0.
    EXPECT_EQ(OsListAdaptersFrom(FailingQuery, list), 0);
    EXPECT_TRUE(list.empty());
    list.resize(1);
    EXPECT_EQ(OsListAdaptersFrom(nullptr, list), 0);
    EXPECT_TRUE(list.empty());
}

TEST(AdapterRecords, ThisMachinesListAndTheValidListAgree)
{
    // Both lists start with stale entries that the calls must discard.
    std::list<AdapterRecord> all(2);
    std::list<AdapterRecord> valid(5);
    const int count = OsListAdapters(all);
    EXPECT_EQ(count, static_cast<int>(all.size()));
    // OsListAdapters is expected to leave out loopback and invalid adapters already, so the valid
    // list must equal it byte for byte.
    EXPECT_EQ(OsListValidAdapters(valid), count);
    ASSERT_EQ(valid.size(), all.size());
    auto other = valid.begin();
    for (const AdapterRecord& record : all) {
        EXPECT_EQ(std::memcmp(&record, &*other++, sizeof record), 0);
        EXPECT_EQ(record.valid, 1);
        EXPECT_STRNE(record.name, "lo");
        EXPECT_NE(record.ip, htonl(INADDR_LOOPBACK));
    }
}

}  // namespace
