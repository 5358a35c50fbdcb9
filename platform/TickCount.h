// The millisecond tick count: a 32-bit count of milliseconds on the monotonic
// clock that wraps past 0xFFFFFFFF to 0 (about every 49.7 days).
#pragma once

#include "Handle.h"

DWORD GetTickCount();
