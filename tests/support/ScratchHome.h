// The scratch home of a test process: a fresh, empty folder that HOME, the
// per-user folders (settings, log, data, cache, state), TMPDIR and the
// session bus address (where no bus listens) point into from before main on, removed again at exit, so that no test reads or writes
// the files of the person running it or the machine's temporary folder. It
// is owner-only and lies in the build's test-scratch folder, which others may
// pass but not list.
#pragma once

#include <string>

namespace kalvor_test {

// The folder; made on first use (which happens before main).
const std::string& ScratchHomeFolder();

// A new empty folder "<name>-XXXXXX" in the scratch home's temporary folder
// (TMPDIR); "" when none can be made. It goes with the scratch home at exit.
std::string MakeTempFolder(const std::string& name);

// Removes the scratch homes in `folder` that belong to this user and name a
// process that no longer runs (killed or hung processes leave theirs behind).
// Each test process does so before it makes its own.
void RemoveStaleScratchHomes(const std::string& folder);

// The name a process's scratch home starts with.
std::string ScratchHomePrefix(int processId);

}  // namespace kalvor_test
