// Critical sections: locks that the thread holding them may enter again.
// Each enter needs its own leave; the lock is free after the last leave.
#pragma once

#include <pthread.h>

struct CRITICAL_SECTION {
    pthread_mutex_t mutex;  // recursive
};

// Prepares the lock at that address; it must not be in use yet.
void InitializeCriticalSection(CRITICAL_SECTION* section);
// Releases what InitializeCriticalSection took; the lock must be free.
void DeleteCriticalSection(CRITICAL_SECTION* section);
// Blocks while another thread holds the lock.
void EnterCriticalSection(CRITICAL_SECTION* section);
// Returns at once: true when the lock was entered.
bool TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
