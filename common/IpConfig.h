// Check of an IPv4 configuration by the classful rules.
#pragma once

// address, mask and gateway in host order (first octet in the top byte).
// True when the mask's bits are contiguous from the top, the first octet is 1
// to 126 (mask top byte 0xFF, gateway in the same first octet), 128 to 191
// (mask 255.255.0.0, same first two octets) or 192 to 233 (mask 255.255.255.0,
// same first three octets), and neither host part is 0 nor the address's all
// ones.
bool IsValidIpConfig(unsigned address, unsigned mask, unsigned gateway);
