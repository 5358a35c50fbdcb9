/*
 * Reads the kernel's interface and IPv4 address tables by sending one dump request on a
 * NETLINK_ROUTE socket and walking the multipart answer. Dump owns the socket for one request,
 * bounds-checks each message against the received block and hands every message other than the
 * done and error marks to a callback. The two list functions supply callbacks that decode their
 * message type into the caller's vector, which they empty first and again on failure.
 */
#include "RouteNetlink.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

namespace kalvor {
namespace {

// Closes the socket when the dump ends, keeping the dump's errno.
struct SocketCloser {
    int socket;
    ~SocketCloser()
    {
        // close may itself change errno, so it is saved and restored to keep the error Dump set
        // (such as EPROTO) visible after the closer runs on return.
        const int error = errno;
        close(socket);
        errno = error;
    }
};

// Asks for a dump of one kind of object (RTM_GETLINK, RTM_GETADDR) and hands
// each message of the answer to take. False (errno set) when the socket fails
// or the kernel answers with an error.
bool Dump(int requestType, unsigned char family, const std::function<void(const nlmsghdr&)>& take)
{
    const int s = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (s < 0) return false;
    const SocketCloser closer{s};
    struct {
        nlmsghdr header;
        rtgenmsg body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = static_cast<unsigned short>(requestType);
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.rtgen_family = family;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(s, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0)
        return false;
    // A dump answer can span several recv blocks; each is walked in turn until NLMSG_DONE arrives.
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = recv(s, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EPROTO;  // the answer ended without its end mark
            return false;
        }
        // The messages of this block, each checked to lie inside it.
        const char* at = buffer.data();
        for (size_t left = static_cast<size_t>(n); left >= sizeof(nlmsghdr);) {
            const auto* message = reinterpret_cast<const nlmsghdr*>(at);
            // A length shorter than a header or reaching past the received bytes ends this block's
            // walk, and the next recv continues.
            if (message->nlmsg_len < sizeof(nlmsghdr) || message->nlmsg_len > left) break;
            // Alignment can reach past the block's end (nlmsg_len 18 with 18 bytes left aligns to
            // 20), so the step is capped at left to keep the unsigned count from wrapping.
            const size_t step = std::min<size_t>(NLMSG_ALIGN(message->nlmsg_len), left);
            at += step;
            left -= step;
            if (message->nlmsg_type == NLMSG_DONE) return true;
            if (message->nlmsg_type == NLMSG_ERROR) {
                const auto* failure = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
                // The code is used only when the message holds a whole nlmsgerr and the code is
                // negative; an acknowledgement with 0 or a short message becomes EPROTO.
                const bool told = message->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) && failure->error < 0;
                errno = told ? -failure->error : EPROTO;
                return false;
            }
            take(*message);
        }
    }
}

}  // namespace

bool ListInterfaceLinks(std::vector<InterfaceLink>& links)
{
    links.clear();
    const bool read = Dump(RTM_GETLINK, AF_UNSPEC, [&](const nlmsghdr& message) {
        if (message.nlmsg_type != RTM_NEWLINK || message.nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) return;
        const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(&message));
        InterfaceLink link;
        link.index = static_cast<unsigned>(info->ifi_index);
        link.flags = info->ifi_flags;
        // RTA_OK and RTA_NEXT shrink left as they go, so only attributes that lie wholly inside
        // the payload are read.
        int left = static_cast<int>(IFLA_PAYLOAD(&message));
        for (const rtattr* a = IFLA_RTA(info); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
            const auto* data = static_cast<const unsigned char*>(RTA_DATA(a));
            const size_t size = RTA_PAYLOAD(a);
            // The name stops at its first NUL or at the payload's end, whichever is first; the
            // hardware address keeps whatever length the kernel gave.
            if (a->rta_type == IFLA_IFNAME)
                link.name.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
            else if (a->rta_type == IFLA_ADDRESS)
                link.address.assign(data, data + size);
        }
        links.push_back(std::move(link));
    });
    // Entries appended before a failure are dropped, so false leaves the list empty.
    if (!read) links.clear();
    return read;
}

bool ListInterfaceIpv4Addresses(std::vector<InterfaceIpv4Address>& addresses)
{
    addresses.clear();
    const bool read = Dump(RTM_GETADDR, AF_INET, [&](const nlmsghdr& message) {
        if (message.nlmsg_type != RTM_NEWADDR || message.nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg))) return;
        const auto* info = static_cast<const ifaddrmsg*>(NLMSG_DATA(&message));
        if (info->ifa_family != AF_INET) return;
        InterfaceIpv4Address entry;
        entry.index = info->ifa_index;
        entry.prefixLength = info->ifa_prefixlen;
        // The local address; IFA_ADDRESS is the peer's on a point-to-point link.
        bool haveLocal = false;
        bool haveAny = false;
        int left = static_cast<int>(IFA_PAYLOAD(&message));
        for (const rtattr* a = IFA_RTA(info); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
            // Only 4-byte IFA_LOCAL or IFA_ADDRESS attributes count. Once IFA_LOCAL is seen a
            // later IFA_ADDRESS is skipped, while a later IFA_LOCAL overwrites an earlier
            // IFA_ADDRESS: with ADDRESS=peer then LOCAL=own, the own address is kept.
            if ((a->rta_type != IFA_LOCAL && a->rta_type != IFA_ADDRESS) || RTA_PAYLOAD(a) != sizeof(in_addr)) continue;
            if (a->rta_type == IFA_ADDRESS && haveLocal) continue;
            std::memcpy(&entry.address, RTA_DATA(a), sizeof(in_addr));
            haveAny = true;
            haveLocal = haveLocal || a->rta_type == IFA_LOCAL;
        }
        if (haveAny) addresses.push_back(entry);
    });
    if (!read) addresses.clear();
    return read;
}

}  // namespace kalvor
