#include "NetworkAdapters.h"

#include "RouteNetlink.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::string DottedText(in_addr address)
{
    char text[INET_ADDRSTRLEN] = "0.0.0.0";
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

std::string MaskText(unsigned prefixLength)
{
    in_addr mask{};
    if (prefixLength > 0) mask.s_addr = htonl(0xFFFFFFFFu << (32 - std::min(prefixLength, 32u)));
    return DottedText(mask);
}

// The routes of the calling thread's network namespace, the one the
// interfaces were read from (/proc/net names the main thread's).
std::string ReadRouteTable()
{
    std::ifstream file("/proc/thread-self/net/route");
    if (!file) file.open("/proc/net/route");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::map<std::string, std::string> DefaultGatewaysFromRouteTable(const std::string& table)
{
    std::map<std::string, std::string> gateways;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);  // the column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string destination;
        std::string gateway;
        std::string flags;
        if (!(fields >> name >> destination >> gateway >> flags)) continue;
        unsigned long flagBits = 0;
        unsigned long gatewayBits = 0;
        try {
            flagBits = std::stoul(flags, nullptr, 16);
            gatewayBits = std::stoul(gateway, nullptr, 16);
        } catch (const std::exception&) {
            continue;
        }
        // Addresses are written as the 32-bit value in memory order, so the
        // number read is already the address in network byte order.
        if (destination != "00000000" || !(flagBits & RTF_GATEWAY) || !(flagBits & RTF_UP)) continue;
        in_addr address{};
        address.s_addr = static_cast<in_addr_t>(gatewayBits);
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address, text, sizeof text);
        gateways.emplace(name, text);
    }
    return gateways;
}

bool GetAdaptersInfo(std::vector<ADAPTER_INFO>& adapters)
{
    adapters.clear();
    // Interfaces and addresses come apart: an address with a label of its
    // own (eth0:1) still belongs to its one interface.
    std::vector<kalvor::InterfaceLink> links;
    std::vector<kalvor::InterfaceIpv4Address> addresses;
    if (!kalvor::ListInterfaceLinks(links) || !kalvor::ListInterfaceIpv4Addresses(addresses)) return false;
    for (const kalvor::InterfaceLink& link : links) {
        if (link.flags & IFF_LOOPBACK) continue;
        ADAPTER_INFO adapter;
        adapter.name = link.name;
        adapter.addressLength = static_cast<unsigned>(std::min(link.address.size(), sizeof adapter.address));
        std::memcpy(adapter.address, link.address.data(), adapter.addressLength);
        const auto first = std::find_if(addresses.begin(), addresses.end(),
                                        [&](const kalvor::InterfaceIpv4Address& a) { return a.index == link.index; });
        if (first != addresses.end()) {
            adapter.ipAddress = DottedText(first->address);
            adapter.ipMask = MaskText(first->prefixLength);
        }
        adapters.push_back(std::move(adapter));
    }
    const auto gateways = DefaultGatewaysFromRouteTable(ReadRouteTable());
    for (ADAPTER_INFO& adapter : adapters) {
        const auto found = gateways.find(adapter.name);
        if (found != gateways.end()) adapter.gateway = found->second;
    }
    return true;
}
