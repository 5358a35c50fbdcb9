// The kernel's own lists of network interfaces and of their addresses, read
// over a routing socket: each address comes with the index of the interface
// that holds it, however it is labelled.
#pragma once

#include <netinet/in.h>

#include <string>
#include <vector>

namespace kalvor {

struct InterfaceLink {
    unsigned index = 0;
    std::string name;
    unsigned flags = 0;                 // IFF_* bits
    std::vector<unsigned char> address;  // the hardware address, as long as it is
};

struct InterfaceIpv4Address {
    unsigned index = 0;  // of the interface that holds the address
    in_addr address{};
    unsigned prefixLength = 0;
};

// Replace the lists with the interfaces, in the kernel's order, and with their
// IPv4 addresses, in the kernel's order (so the first of an interface comes
// first). False (errno set, list empty) when the kernel cannot be asked.
bool ListInterfaceLinks(std::vector<InterfaceLink>& links);
bool ListInterfaceIpv4Addresses(std::vector<InterfaceIpv4Address>& addresses);

}  // namespace kalvor
