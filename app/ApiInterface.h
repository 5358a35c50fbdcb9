// One entry of the interface catalogue, and the XML namespaces of the device
// API that the built-in request bodies name.
#pragma once

#include "platform/CString.h"

struct API_INTERFACE {
    int moduleId = 0;                 // item data of the module combo item that lists the entry
    int appendChannel = 0;            // nonzero: "/1" follows the interface in the path
    CString interfaceName;            // the request path after its leading "/"
    CString correspondingInterface;   // the Set twin of a Get interface, or empty
    CString xmlBody;                  // request body, or empty
    int appendMotion = 0;             // nonzero: "/motion" follows (after "/1" if any)
    CString bodyFile;                 // request file whose bytes are the body, read when the entry is
                                      // used; empty for built-in entries (xmlBody holds theirs)
};

// The namespace of the bodies that open with a header frame (<?xml ...?> on a line
// of its own, then the root element) ...
inline constexpr char kHeaderNamespaceUri[] = "http://www.zqrdevice.com/ver10";
// ... and of the bodies in the one-line frame ("<?xml version = ..." with blanks
// around each "=").
inline constexpr char kApiNamespaceUri[] = "http://api.zqrdevice.com/ver10";
