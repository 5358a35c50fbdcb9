/*
 * Wraps the platform tick count and sleep for time-out checks; TickTimedOutNow reads the count and
 * passes it to TickTimedOut, whose unsigned subtraction copes with wrap-around.
 */
#include "TickTime.h"

#include "platform/Sleep.h"
#include "platform/TickCount.h"

unsigned TickCountNonZero()
{
    unsigned now = GetTickCount();
    while (now == 0) now = GetTickCount();
    return now;
}

bool TickTimedOut(unsigned start, unsigned timeout, unsigned now)
{
    // Example: start 0xFFFFFFF0 and now 0x10 give a distance of 32.
    return static_cast<unsigned>(now - start) >= timeout;
}

bool TickTimedOutNow(unsigned start, unsigned timeout, unsigned* now)
{
    const unsigned current = GetTickCount();
    if (now) *now = current;
    return TickTimedOut(start, timeout, current);
}

void SleepMs(unsigned milliseconds)
{
    Sleep(milliseconds == 0 ? 10 : milliseconds);
}
