/*
 * Wraps critical sections in two lock classes, each initializing its section on construction and
 * deleting it on destruction, and in a guard that enters a section when made and leaves it when
 * destroyed; the guard only holds the section's address, so the lock must outlive it.
 */
#include "Locks.h"

#include <type_traits>

// The guard's CSimpleLock_PUB constructor casts the lock's address to its section's; a
// standard-layout object shares its first member's address.
static_assert(std::is_standard_layout<CSimpleLock_PUB>::value && sizeof(CSimpleLock_PUB) == sizeof(CRITICAL_SECTION),
              "a simple lock must be nothing but its critical section");

CLock_PUB::CLock_PUB() { InitializeCriticalSection(&m_section); }
CLock_PUB::~CLock_PUB() { DeleteCriticalSection(&m_section); }
void CLock_PUB::Lock() { EnterCriticalSection(&m_section); }
void CLock_PUB::Unlock() { LeaveCriticalSection(&m_section); }

CSimpleLock_PUB::CSimpleLock_PUB() { InitializeCriticalSection(&m_section); }
CSimpleLock_PUB::~CSimpleLock_PUB() { DeleteCriticalSection(&m_section); }
void CSimpleLock_PUB::Enter() { EnterCriticalSection(&m_section); }
void CSimpleLock_PUB::Leave() { LeaveCriticalSection(&m_section); }

CAutoLock_PUB::CAutoLock_PUB(CRITICAL_SECTION* section) : m_section(section) { EnterCriticalSection(m_section); }
// The lock's first and only member is its section (checked above).
CAutoLock_PUB::CAutoLock_PUB(CSimpleLock_PUB* lock) : CAutoLock_PUB(reinterpret_cast<CRITICAL_SECTION*>(lock)) {}
CAutoLock_PUB::~CAutoLock_PUB() { LeaveCriticalSection(m_section); }

void InitializeLock(CRITICAL_SECTION* section) { InitializeCriticalSection(section); }
void DeleteLock(CRITICAL_SECTION* section) { DeleteCriticalSection(section); }
