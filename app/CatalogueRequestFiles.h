// How a request file of the short connection becomes a catalogue entry: its
// name gives the interface, the Set twin and the channel flag, its content the
// request body.
#pragma once

#include "CString.h"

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

// The body a request file gives: its bytes as they are, up to the first zero
// byte. Empty when the file cannot be opened or is not a regular file (a FIFO
// or a device would block or never end).
CString ReadRequestFileBody(const CString& path);
