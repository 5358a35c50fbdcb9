// Virtual memory: reserving address space, committing pages of it with a
// protection, and giving both back. Addresses and sizes are rounded out to
// whole pages.
#pragma once

#include "Handle.h"

#include <cstddef>

// Allocation types (may be combined as noted).
constexpr DWORD MEM_COMMIT = 0x00001000;       // with MEM_RESERVE, or on reserved pages
constexpr DWORD MEM_RESERVE = 0x00002000;
constexpr DWORD MEM_RESET = 0x00080000;        // contents no longer needed; alone
constexpr DWORD MEM_TOP_DOWN = 0x00100000;     // accepted and ignored
// Refused (null, EOPNOTSUPP): Linux gives nothing of the kind to a process.
constexpr DWORD MEM_WRITE_WATCH = 0x00200000;
constexpr DWORD MEM_PHYSICAL = 0x00400000;
constexpr DWORD MEM_RESET_UNDO = 0x01000000;
constexpr DWORD MEM_LARGE_PAGES = 0x20000000;

// Free types (exactly one).
constexpr DWORD MEM_DECOMMIT = 0x00004000;  // pages stay reserved, contents go
constexpr DWORD MEM_RELEASE = 0x00008000;   // size 0: the whole reservation

// Protections: exactly one of these ...
constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_WRITECOPY = 0x08;  // private memory anyway: as PAGE_READWRITE
constexpr DWORD PAGE_EXECUTE = 0x10;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;
constexpr DWORD PAGE_EXECUTE_WRITECOPY = 0x80;
// ... and these modifiers, all refused (null, EOPNOTSUPP).
constexpr DWORD PAGE_GUARD = 0x100;
constexpr DWORD PAGE_NOCACHE = 0x200;
constexpr DWORD PAGE_WRITECOMBINE = 0x400;

// MEM_RESERVE (optionally | MEM_COMMIT): new pages at address (null: where
// there is room; a given address that is taken fails), returning their start.
// MEM_COMMIT alone: pages inside one reservation become usable with the
// protection (null address: reserves and commits new pages); committed pages
// read 0 until written. MEM_RESET: the pages' contents may be dropped.
// Null on failure, errno set: EINVAL for a bad argument or pages outside a
// reservation, EOPNOTSUPP for a refused type or protection, ENOMEM.
void* VirtualAlloc(void* address, std::size_t size, DWORD allocationType, DWORD protection);

// MEM_DECOMMIT: the pages (size 0: the whole reservation that starts at
// address) lose their contents and become inaccessible. MEM_RELEASE with size
// 0 and the start of a reservation: gives the whole reservation back.
// False (EINVAL) for anything else.
bool VirtualFree(void* address, std::size_t size, DWORD freeType);
