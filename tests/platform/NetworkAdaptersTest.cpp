#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/ioctl.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/NetworkAdapters.h"
#include "OwnNetwork.h"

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

// Odd tables (random fields, missing columns, control bytes, overlong
// numbers) are read without harm: only interfaces of the text come out, each
// with a dotted address.
TEST(NetworkAdapters, OddRouteTablesAreReadSafely)
{
    const std::vector<std::vector<std::string>> columns = {
        {"eth0", "wlan0", std::string(300, 'n'), "e\x01", ""},
        {"00000000", "0001A8C0", "0", "zz", ""},
        {"0101A8C0", "FFFFFFFF", "FFFFFFFFFFFFFFFFFFFF", "-1", "0x", std::string(300, 'F'), ""},
        {"0003", "0001", "0002", "3", "g", ""},
        {"0\t0\t100\t00000000", "\x7f\xff", "", "\r"},
    };
    std::mt19937 random(12);
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string table = "Iface\tDestination\tGateway\tFlags\n";
        const int lines = static_cast<int>(random() % 6);
        for (int line = 0; line < lines; ++line) {
            for (const auto& choices : columns) {
                table += choices[random() % choices.size()];
                table += " \t"[random() % 2];
            }
            table += "\n\t"[random() % 4 == 0];
        }
        // Now and then a byte changed anywhere.
        if (random() % 4 == 0) table[random() % table.size()] = static_cast<char>(random() % 256);
        for (const auto& [name, gateway] : DefaultGatewaysFromRouteTable(table)) {
            ++found;
            EXPECT_FALSE(name.empty());
            EXPECT_NE(table.find(name), std::string::npos) << name;
            in_addr parsed{};
            EXPECT_EQ(inet_pton(AF_INET, gateway.c_str(), &parsed), 1) << gateway;
        }
    }
    EXPECT_GT(found, 100);  // the tables did hold default routes
}

// The first IPv4 address of every interface but loopback, as getifaddrs gives
// it. getifaddrs names an address by its label (eth0:1); the interface behind
// a label of that form is the part before the colon.
std::map<std::string, std::string> FirstIpv4Addresses()
{
    std::map<std::string, std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET || (item->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr, text, sizeof text);
        const std::string label = item->ifa_name;
        addresses.emplace(label.substr(0, label.find(':')), text);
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

struct OwnNetworkResult {
    int setUpError = -1;
    const char* failedStep = "";
    bool listed = false;
    std::vector<ADAPTER_INFO> adapters;
    unsigned char firstMac[6] = {};
};

// Interfaces kt0 and kt1 in a namespace of their own: kt0 holds three IPv4
// addresses (its own, one labelled kt0:1 and one labelled odd) and the
// default route, kt1 only the local end of a point-to-point link (as
// `ip addr add 10.8.0.5 peer 10.8.0.6/32`), labelled kt1:5.
void ListAdaptersOfOwnNetwork(OwnNetworkResult& result)
{
    using namespace kalvortest;
    const struct {
        const char* name;
        int (*run)();
    } steps[] = {
        {"own namespace", [] { return EnterOwnNetwork(); }},
        {"interface pair", [] { return AddInterfacePair("kt0", "kt1"); }},
        {"kt0 up", [] { return SetInterfaceUp("kt0"); }},
        {"kt1 up", [] { return SetInterfaceUp("kt1"); }},
        {"kt0 address", [] { return AddIpv4Address("kt0", "10.9.9.8", 16, "kt0"); }},
        {"kt0:1 address", [] { return AddIpv4Address("kt0", "10.9.9.9", 16, "kt0:1"); }},
        {"odd address", [] { return AddIpv4Address("kt0", "10.9.9.10", 16, "odd"); }},
        {"kt1:5 address", [] { return AddIpv4Address("kt1", "10.8.0.5", 32, "kt1:5", "10.8.0.6"); }},
        {"default route", [] { return AddDefaultRoute("kt0", "10.9.0.1"); }},
    };
    for (const auto& step : steps) {
        result.setUpError = step.run();
        result.failedStep = step.name;
        if (result.setUpError != 0) return;
    }
    ifreq request{};
    std::strcpy(request.ifr_name, "kt0");
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s >= 0 && ioctl(s, SIOCGIFHWADDR, &request) == 0) std::memcpy(result.firstMac, request.ifr_hwaddr.sa_data, 6);
    if (s >= 0) close(s);
    result.listed = GetAdaptersInfo(result.adapters);
}

// An address with a label of its own belongs to its interface: each
// interface is listed once, with its first address, whatever the labels;
// a point-to-point interface with its own address, not its peer's.
TEST(NetworkAdapters, LabelledAddressesBelongToTheirInterface)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a network namespace of its own";
    OwnNetworkResult result;
    std::thread inOwnNetwork(ListAdaptersOfOwnNetwork, std::ref(result));
    inOwnNetwork.join();
    ASSERT_EQ(result.setUpError, 0) << result.failedStep << ": " << std::strerror(result.setUpError);
    ASSERT_TRUE(result.listed);
    std::map<std::string, ADAPTER_INFO> byName;
    for (const ADAPTER_INFO& adapter : result.adapters)
        EXPECT_TRUE(byName.emplace(adapter.name, adapter).second) << adapter.name << " listed twice";
    ASSERT_EQ(byName.size(), 2u);
    ASSERT_TRUE(byName.count("kt0") && byName.count("kt1"));
    const ADAPTER_INFO& first = byName["kt0"];
    EXPECT_EQ(first.ipAddress, "10.9.9.8");
    EXPECT_EQ(first.ipMask, "255.255.0.0");
    EXPECT_EQ(first.gateway, "10.9.0.1");
    ASSERT_EQ(first.addressLength, 6u);
    EXPECT_EQ(std::memcmp(first.address, result.firstMac, 6), 0);
    const ADAPTER_INFO& second = byName["kt1"];
    EXPECT_EQ(second.ipAddress, "10.8.0.5");
    EXPECT_EQ(second.ipMask, "255.255.255.255");
    EXPECT_EQ(second.gateway, "0.0.0.0");
    EXPECT_EQ(second.addressLength, 6u);
}

}  // namespace
