// A network namespace of a test's own, made on one thread, with interfaces,
// addresses and routes put in over a routing socket. Nothing is ever sent:
// the interfaces are a pair of virtual ends that lead only to each other, and
// the namespace goes away with the thread that made it.
#pragma once

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <arpa/inet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace kalvortest {

// One request to the kernel, built attribute by attribute.
class RouteRequest {
public:
    RouteRequest(unsigned short type, unsigned short flags, const void* header, size_t size)
    {
        nlmsghdr top{};
        top.nlmsg_type = type;
        top.nlmsg_flags = static_cast<unsigned short>(NLM_F_REQUEST | NLM_F_ACK | flags);
        top.nlmsg_seq = 1;
        Append(&top, sizeof top);
        Append(header, size);
    }
    void Attribute(unsigned short type, const void* data, size_t size)
    {
        rtattr a{};
        a.rta_type = type;
        a.rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
        Append(&a, sizeof a);
        Append(data, size);
    }
    void Attribute(unsigned short type, const std::string& text) { Attribute(type, text.c_str(), text.size() + 1); }
    void Attribute(unsigned short type, in_addr address) { Attribute(type, &address, sizeof address); }
    void Attribute(unsigned short type, unsigned value) { Attribute(type, &value, sizeof value); }
    // Nested attributes: Open returns what Close needs.
    size_t Open(unsigned short type)
    {
        const size_t at = bytes_.size();
        Attribute(type, nullptr, 0);
        return at;
    }
    void Close(size_t at)
    {
        reinterpret_cast<rtattr*>(&bytes_[at])->rta_len = static_cast<unsigned short>(bytes_.size() - at);
    }
    void Raw(const void* data, size_t size) { Append(data, size); }

    // Sends the request and waits for the kernel's answer: 0, or the error number.
    int Send()
    {
        reinterpret_cast<nlmsghdr*>(bytes_.data())->nlmsg_len = static_cast<unsigned>(bytes_.size());
        const int s = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (s < 0) return errno;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        int result = EPROTO;
        if (sendto(s, bytes_.data(), bytes_.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
            result = errno;
        } else {
            char answer[8192];
            const ssize_t n = recv(s, answer, sizeof answer, 0);
            const auto* message = reinterpret_cast<const nlmsghdr*>(answer);
            if (n >= static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr))) && message->nlmsg_type == NLMSG_ERROR)
                result = -static_cast<const nlmsgerr*>(NLMSG_DATA(message))->error;
        }
        close(s);
        return result;
    }

private:
    void Append(const void* data, size_t size)
    {
        const char* from = static_cast<const char*>(data);
        if (size > 0) bytes_.insert(bytes_.end(), from, from + size);
        bytes_.resize(NLMSG_ALIGN(bytes_.size()), '\0');
    }
    std::vector<char> bytes_;
};

// Gives the calling thread a network namespace of its own; 0 or the error number.
inline int EnterOwnNetwork() { return unshare(CLONE_NEWNET) == 0 ? 0 : errno; }

// A pair of virtual interfaces named first and second, leading to each other.
inline int AddInterfacePair(const std::string& first, const std::string& second)
{
    ifinfomsg info{};
    RouteRequest request(RTM_NEWLINK, NLM_F_CREATE | NLM_F_EXCL, &info, sizeof info);
    request.Attribute(IFLA_IFNAME, first);
    const size_t linkInfo = request.Open(IFLA_LINKINFO);
    request.Attribute(IFLA_INFO_KIND, std::string("veth"));
    const size_t data = request.Open(IFLA_INFO_DATA);
    const size_t peer = request.Open(VETH_INFO_PEER);
    request.Raw(&info, sizeof info);
    request.Attribute(IFLA_IFNAME, second);
    request.Close(peer);
    request.Close(data);
    request.Close(linkInfo);
    return request.Send();
}

inline int SetInterfaceUp(const std::string& name)
{
    ifinfomsg info{};
    info.ifi_index = static_cast<int>(if_nametoindex(name.c_str()));
    info.ifi_flags = IFF_UP;
    info.ifi_change = IFF_UP;
    RouteRequest request(RTM_NEWLINK, 0, &info, sizeof info);
    return request.Send();
}

inline in_addr Ipv4(const char* text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address;
}

// An IPv4 address under a label of its own (the interface's name, name:n, or
// any other); with a peer, the local end of a point-to-point link to it.
inline int AddIpv4Address(const std::string& interface, const char* address, unsigned char prefixLength,
                          const std::string& label, const char* peer = nullptr)
{
    ifaddrmsg info{};
    info.ifa_family = AF_INET;
    info.ifa_prefixlen = prefixLength;
    info.ifa_index = if_nametoindex(interface.c_str());
    RouteRequest request(RTM_NEWADDR, NLM_F_CREATE | NLM_F_EXCL, &info, sizeof info);
    request.Attribute(IFA_LOCAL, Ipv4(address));
    request.Attribute(IFA_ADDRESS, Ipv4(peer ? peer : address));
    request.Attribute(IFA_LABEL, label);
    return request.Send();
}

inline int AddDefaultRoute(const std::string& interface, const char* gateway)
{
    rtmsg info{};
    info.rtm_family = AF_INET;
    info.rtm_table = RT_TABLE_MAIN;
    info.rtm_protocol = RTPROT_BOOT;
    info.rtm_scope = RT_SCOPE_UNIVERSE;
    info.rtm_type = RTN_UNICAST;
    RouteRequest request(RTM_NEWROUTE, NLM_F_CREATE | NLM_F_EXCL, &info, sizeof info);
    request.Attribute(RTA_GATEWAY, Ipv4(gateway));
    request.Attribute(RTA_OIF, if_nametoindex(interface.c_str()));
    return request.Send();
}

}  // namespace kalvortest
