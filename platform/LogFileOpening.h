// Opening the log file: only a regular file of this user, reached through no
// link, is ever written, moved aside or cut.
#pragma once

#include <string>

namespace kalvor {

// Opens path for appending (creating it 0600), first moving a log larger than
// rotateSize aside to path.1 (replacing an older log of this user there); when
// it cannot be moved, the log is emptied instead. Returns the descriptor and
// sets *size; returns -1 after one line on stderr that says why when path is
// anything else (a link, a folder, a FIFO, another user's file, ...).
int OpenOwnLogFile(const std::string& path, long long rotateSize, long long* size);

}  // namespace kalvor
