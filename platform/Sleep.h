// Sleeping for a number of milliseconds.
#pragma once

#include "Handle.h"

// Sleeps the whole time even when signals arrive meanwhile; INFINITE sleeps
// for ever; 0 only gives other threads a turn.
void Sleep(DWORD milliseconds);
