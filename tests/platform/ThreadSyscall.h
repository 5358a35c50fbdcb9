// What another thread of this process is blocked in: the kernel shows the
// system call a sleeping thread waits in (and "running" otherwise), so a test
// can act once that thread really waits instead of after a guessed time.
#pragma once

#include <sys/syscall.h>

#include <fstream>
#include <initializer_list>
#include <string>

namespace kalvortest {

// True when thread (a kernel thread id) now sleeps in one of the calls.
inline bool SleepsIn(long thread, std::initializer_list<long> calls)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    if (!(file >> number)) return false;
    for (long call : calls)
        if (number == call) return true;
    return false;
}

}  // namespace kalvortest
