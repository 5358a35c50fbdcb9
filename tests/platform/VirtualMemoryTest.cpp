/*
 * Tests the Windows-style VirtualAlloc and VirtualFree on Linux. A reservation is a range of
 * address space, and committing pages within it makes them readable or writable. Decommitting
 * discards their contents, and releasing, with size 0 at the reservation's base, unmaps the whole
 * range. mincore serves as a probe, because it fails for addresses that are not mapped at all. The
 * tests also fix which flag and protection combinations are refused and with which errno.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/VirtualMemory.h"

namespace {

const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// Whether the page at address is mapped at all.
bool Mapped(void* address)
{
    unsigned char resident = 0;
    // mincore fails for an unmapped page, so success alone shows that the page is mapped. One
    // status byte is enough for one page.
    return mincore(address, kPage, &resident) == 0;
}

// Address of page number pages within a region starting at base.
char* At(void* base, std::size_t pages) { return static_cast<char*>(base) + pages * kPage; }

TEST(VirtualMemory, ReserveCommitWriteDecommitRelease)
{
    // Only address space is reserved here; no page is usable yet.
    void* base = VirtualAlloc(nullptr, 8 * kPage, MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % kPage, 0u);

    // Committing from the middle of a page starts at that page.
    void* committed = VirtualAlloc(At(base, 2) + 100, kPage, MEM_COMMIT, PAGE_READWRITE);
    // The commit range is rounded out to whole pages. Page 2 plus 100 bytes, for one page, ends
    // 100 bytes into page 3, so pages 2 and 3 are both committed and the returned address is page
    // 2's start.
    ASSERT_EQ(committed, At(base, 2));
    // 100 + one page reaches into page 3: both pages are committed.
    std::memset(At(base, 2), 0x5A, 2 * kPage);
    EXPECT_EQ(At(base, 3)[kPage - 1], 0x5A);

    ASSERT_TRUE(VirtualFree(At(base, 2), 2 * kPage, MEM_DECOMMIT));
    // Recommitting after a decommit gives zeroed pages, here read-only.
    ASSERT_EQ(VirtualAlloc(At(base, 2), 2 * kPage, MEM_COMMIT, PAGE_READONLY), At(base, 2));
    EXPECT_EQ(At(base, 2)[0], 0);  // decommitted contents are gone
    EXPECT_EQ(At(base, 3)[kPage - 1], 0);

    // Size 0 gives back the whole reservation, not just one page.
    EXPECT_FALSE(VirtualFree(base, kPage, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(At(base, 1), 0, MEM_RELEASE));
    // Page 7 is still mapped after the refused frees, so those calls left the reservation alone.
    ASSERT_TRUE(Mapped(At(base, 7)));
    ASSERT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
    EXPECT_FALSE(Mapped(base));
    EXPECT_FALSE(Mapped(At(base, 7)));
    errno = 0;
    // A second release of the same base fails with EINVAL.
    EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));
    EXPECT_EQ(errno, EINVAL);
}

TEST(VirtualMemory, ReserveAndCommitInOneCall)
{
    // MEM_COMMIT with a null address also reserves, and MEM_TOP_DOWN is accepted.
    for (const DWORD type : {MEM_RESERVE | MEM_COMMIT, MEM_COMMIT, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN}) {
        SCOPED_TRACE(type);
        auto* bytes = static_cast<unsigned char*>(VirtualAlloc(nullptr, 3 * kPage + 1, type, PAGE_READWRITE));
        ASSERT_NE(bytes, nullptr);
        // 3 pages plus 1 byte round up to 4 pages, so the last byte of page 4 is usable and starts
        // as zero.
        EXPECT_EQ(bytes[4 * kPage - 1], 0);
        bytes[4 * kPage - 1] = 1;
        // MEM_RESET keeps the pages usable.
        EXPECT_EQ(VirtualAlloc(bytes, kPage, MEM_RESET, PAGE_NOACCESS), bytes);
        bytes[0] = 2;
        EXPECT_TRUE(VirtualFree(bytes, 0, MEM_DECOMMIT));
        EXPECT_TRUE(VirtualFree(bytes, 0, MEM_RELEASE));
    }
}

TEST(VirtualMemory, AddressesAreKeptOrRefused)
{
    void* base = VirtualAlloc(nullptr, 4 * kPage, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
    // The address just given back can be reserved again, exactly there ...
    void* again = VirtualAlloc(base, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_EQ(again, base);
    // ... but not twice.
    EXPECT_EQ(VirtualAlloc(base, kPage, MEM_RESERVE, PAGE_READWRITE), nullptr);
    // Committing past the end of the reservation is refused.
    errno = 0;
    // The request covers pages 1 and 2 of a two-page reservation, so it runs one page past the
    // end.
    EXPECT_EQ(VirtualAlloc(At(base, 1), 2 * kPage, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(VirtualFree(again, 0, MEM_RELEASE));
    // So are pages that belong to no reservation.
    std::vector<char> plain(kPage * 2);
    // Heap memory from std::vector is not part of any reservation.
    EXPECT_EQ(VirtualAlloc(plain.data(), 1, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_FALSE(VirtualFree(plain.data(), 1, MEM_DECOMMIT));
}

struct Refused {
    DWORD type;
    DWORD protection;
    int error;
};

TEST(VirtualMemory, ModesLinuxCannotGiveAreRefused)
{
    // Flags that Linux cannot honour give EOPNOTSUPP. The other rows are malformed requests and
    // give EINVAL, such as two protections at once, no protection, no type, or reserve combined
    // with reset.
    const Refused cases[] = {
        {MEM_RESERVE | MEM_WRITE_WATCH, PAGE_READWRITE, EOPNOTSUPP},
        {MEM_RESERVE | MEM_PHYSICAL, PAGE_READWRITE, EOPNOTSUPP},
        {MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE, EOPNOTSUPP},
        {MEM_RESET_UNDO, PAGE_READWRITE, EOPNOTSUPP},
        {MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD, EOPNOTSUPP},
        {MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE | PAGE_NOCACHE, EOPNOTSUPP},
        {MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE | PAGE_WRITECOMBINE, EOPNOTSUPP},
        {MEM_RESERVE, PAGE_READONLY | PAGE_READWRITE, EINVAL},
        {MEM_RESERVE, 0, EINVAL},
        {0, PAGE_READWRITE, EINVAL},
        {0x40, PAGE_READWRITE, EINVAL},
        {MEM_RESERVE | MEM_RESET, PAGE_READWRITE, EINVAL},
    };
    for (const Refused& refused : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << refused.type << " " << refused.protection);
        errno = 0;
        EXPECT_EQ(VirtualAlloc(nullptr, kPage, refused.type, refused.protection), nullptr);
        EXPECT_EQ(errno, refused.error);
    }
    errno = 0;
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(errno, EINVAL);
    // No errno is expected here; the call must simply fail.
    EXPECT_EQ(VirtualAlloc(nullptr, SIZE_MAX, MEM_RESERVE, PAGE_READWRITE), nullptr);
    void* base = VirtualAlloc(nullptr, kPage, MEM_RESERVE, PAGE_READWRITE);
    // Decommit and release must not be combined in one call.
    EXPECT_FALSE(VirtualFree(base, 0, MEM_DECOMMIT | MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(nullptr, 0, MEM_DECOMMIT));
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

}  // namespace
