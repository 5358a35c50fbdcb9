/*
 * Provides reserve, commit, reset, decommit and release of address space on top of mmap, mprotect
 * and madvise. Reserve maps an anonymous private range and records its start and rounded length in
 * one process-wide map under one mutex. Commit, reset and decommit with a size look that map up
 * and accept only page ranges lying wholly inside a single reservation. Release, and decommit of
 * size 0, take the length from the map. Reserved pages stay PROT_NONE until mprotect commits them,
 * and decommit drops their contents and makes them PROT_NONE again. Failures return null or false
 * with errno set.
 */
#include "VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>

namespace {

// These bits pass the known-bits test on purpose and are then refused with EOPNOTSUPP, so an
// unknown bit (EINVAL) stays distinct from a recognised but unsupported one.
constexpr DWORD kRefusedTypes = MEM_WRITE_WATCH | MEM_PHYSICAL | MEM_RESET_UNDO | MEM_LARGE_PAGES;
constexpr DWORD kKnownTypes = MEM_COMMIT | MEM_RESERVE | MEM_RESET | MEM_TOP_DOWN | kRefusedTypes;
// Tested before the switch in ProtectionBits, so PAGE_READWRITE | PAGE_GUARD reports EOPNOTSUPP
// rather than EINVAL.
constexpr DWORD kRefusedModifiers = PAGE_GUARD | PAGE_NOCACHE | PAGE_WRITECOMBINE;

// Start and size of every reservation, so that a release of size 0 knows
// how much to unmap and a commit knows it stays inside one.
struct Reservations {
    std::mutex mutex;
    // Keyed by the start that mmap returned, valued by the page-rounded length; the ordering lets
    // InsideOneReservation find the nearest start at or below an address.
    std::map<std::uintptr_t, std::size_t> sizes;
};

// The function-local static is initialised once, even under concurrent first calls, and is never
// deleted.
Reservations& TheReservations()
{
    static Reservations* reservations = new Reservations;  // outlives every caller
    return *reservations;
}

std::uintptr_t PageSize()
{
    // Asked of the system once; PagesOf masks with page - 1, which relies on the size being a
    // power of two.
    static const std::uintptr_t size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

void* Fail(int code)
{
    // Returning null lets callers write return Fail(code) in one step.
    errno = code;
    return nullptr;
}

// The mmap protection for a protection value; -1 (errno set) when refused.
int ProtectionBits(DWORD protection)
{
    if (protection & kRefusedModifiers) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // The whole value is matched, so two base protections together, such as PAGE_READONLY |
    // PAGE_READWRITE, match no case and get EINVAL.
    switch (protection) {
    case PAGE_NOACCESS: return PROT_NONE;
    case PAGE_READONLY: return PROT_READ;
    case PAGE_READWRITE:
    case PAGE_WRITECOPY: return PROT_READ | PROT_WRITE;
    case PAGE_EXECUTE: return PROT_EXEC;
    case PAGE_EXECUTE_READ: return PROT_READ | PROT_EXEC;
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: errno = EINVAL; return -1;
    }
}

struct PageRange {
    std::uintptr_t start;
    std::size_t size;
};

// The whole pages covering [address, address + size); false on overflow.
bool PagesOf(void* address, std::size_t size, PageRange& range)
{
    const std::uintptr_t page = PageSize();
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(address);
    // The first test keeps begin + page from wrapping, the second keeps begin + size + page - 1
    // from wrapping, so the rounding below cannot overflow.
    if (begin > UINTPTR_MAX - page || size > UINTPTR_MAX - page - begin) return false;
    range.start = begin & ~(page - 1);
    // With 4096-byte pages, address 0x1010 and size 0x20 give start 0x1000 and end 0x2000, one
    // page; size 0 at 0x1000 gives size 0.
    range.size = static_cast<std::size_t>(((begin + size + page - 1) & ~(page - 1)) - range.start);
    return true;
}

// With the reservations locked: whether the range lies inside one reservation.
bool InsideOneReservation(const Reservations& reservations, const PageRange& range)
{
    // upper_bound finds the first reservation starting after range.start, so its predecessor is
    // the last one starting at or before it; e.g. a reservation at 0x10000 of 0x4000 holds 0x12000
    // + 0x2000 exactly.
    auto after = reservations.sizes.upper_bound(range.start);
    if (after == reservations.sizes.begin()) return false;
    const auto holder = std::prev(after);
    return range.start + range.size <= holder->first + holder->second;
}

void* Reserve(void* address, std::size_t size, int bits)
{
    PageRange range{};
    if (!PagesOf(address, size, range)) return Fail(ENOMEM);
    // MAP_NORESERVE keeps the kernel from setting aside swap for the whole span, as only committed
    // pages are meant to be touched.
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    // Without a given address the kernel picks the place; with one, NOREPLACE fails on an occupied
    // range instead of replacing the mapping there.
    if (address) flags |= MAP_FIXED_NOREPLACE;
    void* start = mmap(reinterpret_cast<void*>(range.start), range.size, bits, flags, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    if (address && start != reinterpret_cast<void*>(range.start)) {
        // An older kernel took the address as a hint only.
        munmap(start, range.size);
        return Fail(EEXIST);
    }
    Reservations& reservations = TheReservations();
    std::lock_guard<std::mutex> hold(reservations.mutex);
    // Recorded only after the mapping exists, so the map never names a range that failed to map.
    reservations.sizes[reinterpret_cast<std::uintptr_t>(start)] = range.size;
    return start;
}

}  // namespace

void* VirtualAlloc(void* address, std::size_t size, DWORD allocationType, DWORD protection)
{
    // Unknown bits are checked before refused ones, fixing which errno a caller sees when both are
    // present.
    if (allocationType & ~kKnownTypes) return Fail(EINVAL);
    if (allocationType & kRefusedTypes) return Fail(EOPNOTSUPP);
    const DWORD type = allocationType & ~MEM_TOP_DOWN;
    // A reset keeps the pages' protection, so it does not look at the one given.
    int bits = PROT_NONE;
    // Checked before the size test, so a bad protection with size 0 reports the protection error;
    // MEM_RESET skips it and keeps bits unused.
    if (type != MEM_RESET && (bits = ProtectionBits(protection)) < 0) return nullptr;
    if (size == 0) return Fail(EINVAL);

    if (type & MEM_RESERVE) {
        // MEM_RESERVE with MEM_RESET lands here and is refused.
        if (type & ~(MEM_RESERVE | MEM_COMMIT)) return Fail(EINVAL);
        // Reserved pages stay inaccessible until committed.
        return Reserve(address, size, (type & MEM_COMMIT) ? bits : PROT_NONE);
    }
    // MEM_COMMIT with no address behaves as MEM_RESERVE | MEM_COMMIT.
    if (type == MEM_COMMIT && !address) return Reserve(nullptr, size, bits);
    // Reaching here, any combination other than MEM_COMMIT or MEM_RESET alone, such as MEM_RESET |
    // MEM_COMMIT, is refused.
    if (type != MEM_COMMIT && type != MEM_RESET) return Fail(EINVAL);

    PageRange range{};
    if (!PagesOf(address, size, range)) return Fail(EINVAL);
    Reservations& reservations = TheReservations();
    // The lock is held through madvise and mprotect so a concurrent VirtualFree cannot unmap the
    // reservation meanwhile.
    std::lock_guard<std::mutex> hold(reservations.mutex);
    if (!InsideOneReservation(reservations, range)) return Fail(EINVAL);
    void* start = reinterpret_cast<void*>(range.start);
    if (type == MEM_RESET) {
        // MADV_FREE lets the kernel reclaim lazily; where it is refused, MADV_DONTNEED drops the
        // pages at once.
        if (madvise(start, range.size, MADV_FREE) != 0 && madvise(start, range.size, MADV_DONTNEED) != 0)
            return nullptr;
        // Returns the address as given, whereas a commit returns the page-rounded start.
        return address;
    }
    // Committing is just a protection change; the anonymous pages read 0 until first written.
    if (mprotect(start, range.size, bits) != 0) return nullptr;
    return start;
}

bool VirtualFree(void* address, std::size_t size, DWORD freeType)
{
    Reservations& reservations = TheReservations();
    std::lock_guard<std::mutex> hold(reservations.mutex);
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(address);
    // Looked up by exact start, used only by MEM_RELEASE and by MEM_DECOMMIT of size 0.
    const auto reservation = reservations.sizes.find(begin);
    if (freeType == MEM_RELEASE) {
        // A release must name a reservation's start with size 0; a pointer inside a reservation,
        // or any size, is EINVAL.
        if (size != 0 || reservation == reservations.sizes.end()) {
            errno = EINVAL;
            return false;
        }
        // The entry is erased only after munmap succeeds, so a failed unmap leaves the reservation
        // known.
        if (munmap(address, reservation->second) != 0) return false;
        reservations.sizes.erase(reservation);
        return true;
    }
    if (freeType != MEM_DECOMMIT || !address) {
        errno = EINVAL;
        return false;
    }
    PageRange range{};
    if (size == 0) {
        if (reservation == reservations.sizes.end()) {
            errno = EINVAL;
            return false;
        }
        // Size 0 decommits the whole reservation starting exactly at address.
        range = PageRange{reservation->first, reservation->second};
    } else if (!PagesOf(address, size, range) || !InsideOneReservation(reservations, range)) {
        errno = EINVAL;
        return false;
    }
    // If madvise fails, mprotect is skipped and the pages keep their protection.
    void* start = reinterpret_cast<void*>(range.start);
    // Dropping the pages makes them read 0 when committed again.
    return madvise(start, range.size, MADV_DONTNEED) == 0 && mprotect(start, range.size, PROT_NONE) == 0;
}
