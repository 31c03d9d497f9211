#pragma once
// A question to the kernel's socket diagnostics about one socket, by its ends: the caller
// fills in the ends (idiag_src/sport, idiag_dst/dport) and sends it.
#include <linux/inet_diag.h>
#include <linux/netlink.h>

struct SockDiagRequest
{
    nlmsghdr header;
    inet_diag_req_v2 request;
};

// One exact lookup (no dump) of a socket of `family` and `protocol`, in any state.
SockDiagRequest sockDiagLookup(unsigned char family, unsigned char protocol, unsigned int sequence);

// Sends it on a NETLINK_SOCK_DIAG socket; false with errno set when it did not go out whole.
bool sendSockDiag(int descriptor, const SockDiagRequest &message);
