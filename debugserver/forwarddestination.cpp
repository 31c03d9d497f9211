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
