/*
 * Maps the last-error calls straight onto the calling thread's errno.
 */
#include "LastError.h"

#include <cerrno>

int GetLastError() { return errno; }
void SetLastError(int code) { errno = code; }
