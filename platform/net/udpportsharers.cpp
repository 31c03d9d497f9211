/*
 * Tells whether a socket outside the caller's own list is bound to the same UDP port on an
 * overlapping address. othersThan turns its descriptors into inodes, then look dumps the port's
 * sockets for each family and passes those with other inodes to overlaps, which uses v6Only for
 * IPv6 entries. A dump counts only when its end marker arrives; otherwise othersThan answers true.
 */
#include "platform/net/udpportsharers.h"

#include "platform/net/sockdiagrequest.h"

#include <QSet>

#include <arpa/inet.h>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UdpPortSharers {

namespace {

constexpr int answerWaitMs = 1000;
// A port holds a handful of sockets; a dump that goes on beyond this is not believed.
constexpr int maxReads = 64;

// The kernel tells it of every unconnected IPv6 socket unasked.
bool v6Only(const nlmsghdr *header, const inet_diag_msg *found)
{
    // Attributes follow the fixed-size message, so what remains of nlmsg_len after it bounds the
    // walk.
    auto *attribute = reinterpret_cast<const rtattr *>(found + 1);
    int left = int(header->nlmsg_len) - int(NLMSG_LENGTH(sizeof *found));
    for (; RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left))
        if (attribute->rta_type == INET_DIAG_SKV6ONLY && RTA_PAYLOAD(attribute) >= 1)
            return *static_cast<const quint8 *>(RTA_DATA(attribute)) != 0;
    return false;
}

// The socket's address overlaps `address` (host order, 0 for every address).
bool overlaps(int family, const nlmsghdr *header, const inet_diag_msg *found, quint32 address)
{
    quint32 bound = 0;
    if (family == AF_INET6) {
        if (v6Only(header, found))
            return false;
        const quint32 *words = found->id.idiag_src;
        const bool any = words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0;
        // An IPv4-mapped address has 0xffff in the third word and the IPv4 address in the fourth;
        // any other specific IPv6 address takes no IPv4 datagrams.
        const bool mapped = words[0] == 0 && words[1] == 0 && words[2] == htonl(0xffff);
        if (!any && !mapped)
            return false;
        bound = mapped ? ntohl(words[3]) : 0;
    } else {
        bound = ntohl(found->id.idiag_src[0]);
    }
    // Zero stands for every address on either side, so only two different specific addresses do
    // not overlap.
    return bound == 0 || address == 0 || bound == address;
}

// Looks through the sockets of `family` on the port; false when the kernel's answer did not
// come whole.
bool look(int family, const QSet<quint32> &own, quint32 address, quint16 port, bool *other)
{
    const int descriptor = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (descriptor < 0)
        return false;
    SockDiagRequest message = sockDiagLookup(family, IPPROTO_UDP, 1);
    message.header.nlmsg_flags |= NLM_F_DUMP;
    message.request.id.idiag_sport = htons(port); // the kernel passes only the port's sockets
    bool done = false;
    bool failed = !sendSockDiag(descriptor, message);
    alignas(nlmsghdr) char buffer[16384];
    for (int reads = 0; !done && !failed && reads < maxReads; ++reads) {
        pollfd ready{descriptor, POLLIN, 0};
        int left = ::poll(&ready, 1, answerWaitMs) > 0 ? int(::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT))
                                                       : -1;
        // A timeout, a receive error and an empty read all end the look as failed.
        failed = left <= 0;
        for (auto *header = reinterpret_cast<nlmsghdr *>(buffer); !failed && NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                done = true;
                break;
            }
            // An error message makes both loop conditions false, so nothing after it is read.
            failed = header->nlmsg_type == NLMSG_ERROR;
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto *found = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
            if (!own.contains(found->idiag_inode) && overlaps(family, header, found, address))
                *other = true;
        }
    }
    ::close(descriptor);
    // Reaching maxReads without NLMSG_DONE leaves done false, so a cut-off dump is reported as
    // failed.
    return done && !failed;
}

} // namespace

bool othersThan(const QVector<int> &own, const QHostAddress &address, quint16 port)
{
    // For a socket, fstat gives as st_ino the same number the kernel reports as idiag_inode, which
    // is how look recognises the caller's own.
    QSet<quint32> inodes;
    for (int descriptor : own) {
        struct stat status{};
        if (::fstat(descriptor, &status) == 0)
            inodes.insert(quint32(status.st_ino));
    }
    const quint32 at = address.toIPv4Address();
    bool other = false;
    for (int family : {AF_INET, AF_INET6})
        if (!look(family, inodes, at, port, &other))
            return true;
    return other;
}

} // namespace UdpPortSharers
