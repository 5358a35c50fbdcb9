// How a request file of the short connection becomes a catalogue entry: its
// name gives the interface, the Set twin and the channel flag, its content the
// request body.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/CString.h"

// The parts of a request-file name N (the file name less ".xml"):
//   "Iface"           -> Iface, no twin
//   "Iface_x"         -> Iface, no twin, "/1"
//   "Get&Set"         -> Get, twin Set
//   "Get&Set_x"       -> Get, twin Set, "/1"
//   "Get_1&Set"       -> Get_1, no twin, "/1" (the "_" before the "&" only sets the flag)
//   "&..." or "_..."  -> empty interface, no twin, no flag
struct RequestFileName {
    CString interfaceName;
    CString correspondingInterface;
    int appendChannel = 0;
};
RequestFileName ParseRequestFileName(const CString& name);

// Request files larger than this are listed but never read: one by mistake in
// a module folder (a video, an image of a disk) must not stall the window.
constexpr long long kMaxRequestFileBytes = 4 * 1024 * 1024;

// Opens a request file without blocking and looks at the opened file itself,
// so that a FIFO or device put at the path after any earlier check cannot
// block. Returns the open descriptor of a regular file (its size in size), or
// -1 (size -1 when it could not be opened or is no regular file).
int OpenRequestFile(const CString& path, long long& size);

// The text that tells the user a request file is too large to be used.
CString RequestFileTooLargeText(const CString& path, long long size);

// Reads a whole request file through the descriptor OpenRequestFile gives,
// into a zero-filled block of size + 1 bytes; size is the bytes read. Null
// when the file cannot be opened, is no regular file, is empty, is larger
// than kMaxRequestFileBytes or cannot be held in memory.
std::unique_ptr<char[]> ReadRequestFile(const CString& path, size_t& size);

// The body a request file gives: its bytes as they are, up to the first zero
// byte. Empty when the file cannot be opened, is not a regular file (a FIFO
// or a device would block or never end) or is larger than kMaxRequestFileBytes.
CString ReadRequestFileBody(const CString& path);
