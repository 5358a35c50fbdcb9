// Another member of a shared folder's group at work: the link at `link` is
// swapped for one to `elsewhere` (of a second user id, where one can be had)
// just before the next link is read, between its check and its reading.
#pragma once

#include "FileCallRecorder.h"
#include "tests/support/OtherUser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kalvortest {

// A folder "shared" in dir that its group may write (no sticky bit), holding
// the saver's link `name` to `target`; returns the link's path, or "" when
// it could not be made.
inline std::string LinkInAGroupFolder(const std::string& dir, const std::string& name, const std::string& target)
{
    const std::string shared = dir + "/shared", link = shared + "/" + name;
    const bool made = mkdir(shared.c_str(), 0700) == 0 && chmod(shared.c_str(), 0770) == 0 &&
                      symlink(target.c_str(), link.c_str()) == 0;
    return made ? link : std::string();
}

// `swapped` turns true once the swap was made.
inline void SwapLinkBeforeItIsRead(FileCallRecorder& recorder, const std::string& link, const std::string& elsewhere,
                                   bool& swapped)
{
    recorder.BeforeReadingLink([link, elsewhere, &swapped] {
        swapped = unlink(link.c_str()) == 0 && symlink(elsewhere.c_str(), link.c_str()) == 0 &&
                  (geteuid() != 0 || lchown(link.c_str(), kOtherUser, 0) == 0);
    });
}

}  // namespace kalvortest
