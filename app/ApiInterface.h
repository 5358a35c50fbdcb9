// One entry of the interface catalogue.
#pragma once

#include "CString.h"

struct API_INTERFACE {
    int moduleId = 0;                 // 0..10, see the module combo
    int appendChannel = 0;            // nonzero: "/1" follows the interface in the path
    CString interfaceName;
    CString correspondingInterface;   // the Set twin of a Get interface, or empty
    CString xmlBody;                  // request body, or empty
    int appendMotion = 0;             // nonzero: "/motion" follows
};
