/*
 * Parses the forward destination, derives the listen address from it and decides on each peer. A
 * null address means no destination in all of these steps. A peer's socket owner is judged first;
 * its address counts only when no owner was found.
 */
#include "debugserver/forwarddestination.h"

#include "platform/net/ipv4text.h"

QHostAddress forwardDestinationFromText(const QString &text, bool *ok)
{
    const QString trimmed = text.trimmed();
    QHostAddress address;
    bool valid = trimmed.isEmpty();
    if (!valid && trimmed.contains(QLatin1Char(':'))) {
        valid = address.setAddress(trimmed);
    } else if (!valid) {
        // Only the full dotted form: "10.1" must not quietly mean 10.0.0.1.
        textToIpv4(trimmed, &valid);
        valid = valid && address.setAddress(trimmed);
    }
    if (ok)
        *ok = valid;
    // Null stands for empty and for invalid text alike; only *ok tells them apart.
    return valid ? address : QHostAddress();
}

QHostAddress forwardListenAddress(const QHostAddress &destination)
{
    return destination.isNull() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Any);
}

bool isAllowedForwardPeer(const QHostAddress &peer, const QHostAddress &destination)
{
    if (peer.isLoopback())
        return true;
    return !destination.isNull() && peer.isEqual(destination, QHostAddress::ConvertV4MappedToIPv4);
}

bool isForwardPeerLetIn(const QHostAddress &peer, const QHostAddress &destination, const PeerUser::PeerOwner &owner,
                        uid_t ownUid, QString *refused)
{
    if (owner.kind == PeerUser::PeerOwner::Live && owner.uid == ownUid)
        return true;
    // Refused here even if the address is the destination's: a socket of this machine is never
    // judged by address.
    if (owner.kind != PeerUser::PeerOwner::NotFound) {
        *refused = PeerUser::describe(owner) + QStringLiteral(" - only the user the server runs as may connect");
        return false;
    }
    // Loopback is ruled out first because isAllowedForwardPeer() alone would accept it, though its
    // owner was not found.
    if (!peer.isLoopback() && isAllowedForwardPeer(peer, destination))
        return true;
    *refused = peer.isLoopback() ? QStringLiteral("a connection of this PC that has gone")
                                 : QStringLiteral("not the forward destination");
    return false;
}
