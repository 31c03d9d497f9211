/*
 * Builds a socket diagnostics query with everything but the socket's ends, and sends it to the
 * kernel as one datagram. The caller sets the ends in between.
 */
#include "platform/net/sockdiagrequest.h"

#include <linux/sock_diag.h>
#include <sys/socket.h>

SockDiagRequest sockDiagLookup(unsigned char family, unsigned char protocol, unsigned int sequence)
{
    SockDiagRequest message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = sequence;
    message.request.sdiag_family = family;
    message.request.sdiag_protocol = protocol;
    message.request.idiag_states = ~0U;
    // The kernel checks a cookie given here against the socket's own; this value tells it to skip
    // that check.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return message;
}

bool sendSockDiag(int descriptor, const SockDiagRequest &message)
{
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(descriptor, &message, sizeof message, MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&kernel),
                    sizeof kernel)
        == ssize_t(sizeof message);
}
