// The scratch home of a test process: a fresh, empty folder that HOME and the
// per-user folders (settings, log, data, cache, state) point into from before
// main on, removed again at exit, so that no test reads or writes the files
// of the person running it.
#pragma once

#include <string>

namespace kalvor_test {

// The folder; made on first use (which happens before main).
const std::string& ScratchHomeFolder();

// Removes the scratch homes in `folder` that belong to this user and name a
// process that no longer runs (killed or hung processes leave theirs behind).
// Each test process does so before it makes its own, in /tmp.
void RemoveStaleScratchHomes(const std::string& folder);

// The name a process's scratch home starts with.
std::string ScratchHomePrefix(int processId);

}  // namespace kalvor_test
