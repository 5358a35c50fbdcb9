// Counting semaphores with a maximum count.
#pragma once

#include "Handle.h"

// A new semaphore; null (EINVAL) unless 0 <= initialCount <= maximumCount and
// maximumCount > 0. Waits lower the count by one, blocking while it is 0.
HANDLE CreateSemaphoreA(long initialCount, long maximumCount);

// Raises the count by releaseCount (> 0) and stores the count before in
// *previousCount when that is given. False, changing nothing, when the count
// would pass the maximum (EOVERFLOW) or the handle is no semaphore (EBADF).
bool ReleaseSemaphore(HANDLE semaphore, long releaseCount, long* previousCount);
