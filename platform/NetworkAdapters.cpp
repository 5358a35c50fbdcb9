#include "NetworkAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::string DottedText(const sockaddr* address)
{
    char text[INET_ADDRSTRLEN] = "0.0.0.0";
    if (address && address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    return text;
}

ADAPTER_INFO& Entry(std::vector<ADAPTER_INFO>& adapters, const char* name)
{
    for (ADAPTER_INFO& adapter : adapters)
        if (adapter.name == name) return adapter;
    adapters.emplace_back();
    adapters.back().name = name;
    return adapters.back();
}

std::string ReadRouteTable()
{
    std::ifstream file("/proc/net/route");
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
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    std::vector<std::string> seenIpv4;
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        if (!item->ifa_name || (item->ifa_flags & IFF_LOOPBACK) || !item->ifa_addr) continue;
        const int family = item->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_PACKET) continue;
        ADAPTER_INFO& adapter = Entry(adapters, item->ifa_name);
        if (family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(item->ifa_addr);
            adapter.addressLength = std::min<unsigned>(link->sll_halen, sizeof adapter.address);
            std::memcpy(adapter.address, link->sll_addr, adapter.addressLength);
        } else if (std::find(seenIpv4.begin(), seenIpv4.end(), adapter.name) == seenIpv4.end()) {
            seenIpv4.push_back(adapter.name);  // the first address only
            adapter.ipAddress = DottedText(item->ifa_addr);
            adapter.ipMask = DottedText(item->ifa_netmask);
        }
    }
    freeifaddrs(list);
    const auto gateways = DefaultGatewaysFromRouteTable(ReadRouteTable());
    for (ADAPTER_INFO& adapter : adapters) {
        const auto found = gateways.find(adapter.name);
        if (found != gateways.end()) adapter.gateway = found->second;
    }
    return true;
}
