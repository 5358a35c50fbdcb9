// Locks over critical sections (recursive: the holding thread may lock again,
// each lock needs its own unlock) and a scoped guard.
#pragma once

#include "platform/CriticalSection.h"

class CLock_PUB {
public:
    CLock_PUB();
    virtual ~CLock_PUB();
    CLock_PUB(const CLock_PUB&) = delete;
    CLock_PUB& operator=(const CLock_PUB&) = delete;

    void Lock();
    void Unlock();

private:
    CRITICAL_SECTION m_section;
};

// Nothing but its critical section, so its address can be handed to
// CAutoLock_PUB as the section's address.
class CSimpleLock_PUB {
public:
    CSimpleLock_PUB();
    ~CSimpleLock_PUB();
    CSimpleLock_PUB(const CSimpleLock_PUB&) = delete;
    CSimpleLock_PUB& operator=(const CSimpleLock_PUB&) = delete;

    void Enter();
    void Leave();

private:
    CRITICAL_SECTION m_section;
};

// Enters the section on construction and leaves it on destruction, also when
// an exception passes.
class CAutoLock_PUB {
public:
    explicit CAutoLock_PUB(CRITICAL_SECTION* section);
    explicit CAutoLock_PUB(CSimpleLock_PUB* lock);
    ~CAutoLock_PUB();
    CAutoLock_PUB(const CAutoLock_PUB&) = delete;
    CAutoLock_PUB& operator=(const CAutoLock_PUB&) = delete;

private:
    CRITICAL_SECTION* m_section;
};

void InitializeLock(CRITICAL_SECTION* section);
void DeleteLock(CRITICAL_SECTION* section);
