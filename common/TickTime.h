// Time-outs on the 32-bit millisecond tick count, and sleeping.
#pragma once

// The tick count, read again while it is 0, so that callers can keep 0 for
// "no time taken".
unsigned TickCountNonZero();

// Whether timeout milliseconds have passed from start to now; the distance is
// taken modulo 2^32, so a count that wrapped in between still measures right.
bool TickTimedOut(unsigned start, unsigned timeout, unsigned now);

// TickTimedOut with the current tick count, which is also stored in *now when
// that is given.
bool TickTimedOutNow(unsigned start, unsigned timeout, unsigned* now);

// Sleeps that many milliseconds; 0 sleeps 10.
void SleepMs(unsigned milliseconds);
