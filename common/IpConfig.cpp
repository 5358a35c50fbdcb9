/*
 * Checks an IPv4 address, mask and gateway against the classful rules for the address's first
 * octet.
 */
#include "IpConfig.h"

bool IsValidIpConfig(unsigned address, unsigned mask, unsigned gateway)
{
    const unsigned hostMask = ~mask;
    // Contiguous from the top bit: the host bits are all ones from bit 0 up.
    if ((hostMask & (hostMask + 1)) != 0) return false;
    const unsigned first = address >> 24;
    if (first == 0 || first == 127 || first > 233) return false;
    if (first <= 126) {
        if ((mask & 0xFF000000u) != 0xFF000000u || (gateway >> 24) != first) return false;
    } else if (first <= 191) {
        if (mask != 0xFFFF0000u || (gateway >> 16) != (address >> 16)) return false;
    } else {
        if (mask != 0xFFFFFF00u || (gateway >> 8) != (address >> 8)) return false;
    }
    const unsigned host = address & hostMask;
    return host != 0 && (gateway & hostMask) != 0 && host != hostMask;
}
