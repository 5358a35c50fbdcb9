#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <map>
#include <string>
#include <vector>

#include "NetworkAdapters.h"

namespace {

TEST(NetworkAdapters, DefaultGatewaysComeFromTheRouteTable)
{
    const std::string table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t00000000\t0201A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n"   // a second default: the first wins
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"   // no gateway: a local net
        "wlan0\t0000000A\t0100000A\t0003\t0\t0\t0\t000000FF\t0\t0\t0\n"    // not a default route
        "tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"     // default without gateway
        "eth1\t00000000\t0A0A0A0A\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"     // not up
        "br0\t00000000\tzz\t0003\n"                                         // unreadable
        "short\n"
        "eth2\t00000000\tFE01A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    const std::map<std::string, std::string> expected = {{"eth0", "192.168.1.1"}, {"eth2", "192.168.1.254"}};
    EXPECT_EQ(DefaultGatewaysFromRouteTable(table), expected);
    EXPECT_TRUE(DefaultGatewaysFromRouteTable("").empty());
}

// The first IPv4 address of every interface but loopback, as getifaddrs gives it.
std::map<std::string, std::string> FirstIpv4Addresses()
{
    std::map<std::string, std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET || (item->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr, text, sizeof text);
        addresses.emplace(item->ifa_name, text);
    }
    freeifaddrs(list);
    return addresses;
}

TEST(NetworkAdapters, MatchTheInterfacesOfThisMachine)
{
    std::vector<ADAPTER_INFO> adapters(1);
    ASSERT_TRUE(GetAdaptersInfo(adapters));
    const auto expected = FirstIpv4Addresses();
    std::map<std::string, std::string> listed;
    for (const ADAPTER_INFO& adapter : adapters) {
        EXPECT_FALSE(adapter.name.empty());
        EXPECT_NE(adapter.name, "lo");
        EXPECT_LE(adapter.addressLength, 8u);
        EXPECT_TRUE(listed.emplace(adapter.name, adapter.ipAddress).second) << adapter.name << " listed twice";
    }
    for (const auto& [name, address] : expected) {
        ASSERT_TRUE(listed.count(name)) << name;
        EXPECT_EQ(listed[name], address) << name;
    }
    for (const auto& [name, address] : listed) {
        if (!expected.count(name)) {
            EXPECT_EQ(address, "0.0.0.0") << name;
        }
    }
}

}  // namespace
