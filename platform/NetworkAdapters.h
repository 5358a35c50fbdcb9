// The machine's network adapters: for each interface but the loopback one,
// once however many addresses it holds, its name (eth0, ...), its first IPv4
// address and mask, its default gateway and its hardware address.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ADAPTER_INFO {
    std::string name;                   // the interface name
    std::string ipAddress = "0.0.0.0";  // dotted texts; "0.0.0.0" when there is none
    std::string ipMask = "0.0.0.0";
    std::string gateway = "0.0.0.0";
    unsigned char address[8] = {};      // hardware address, addressLength bytes of it
    unsigned addressLength = 0;
};

// Replaces adapters with the list, in the order the system names the
// interfaces. False (errno set, adapters empty) when the list cannot be read.
bool GetAdaptersInfo(std::vector<ADAPTER_INFO>& adapters);

// The default gateway of each interface, as dotted text, from the text of the
// kernel's IPv4 routing table (/proc/net/route); the first route wins.
std::map<std::string, std::string> DefaultGatewaysFromRouteTable(const std::string& table);
