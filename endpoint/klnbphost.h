#pragma once
// What the protocol endpoint needs of whoever hosts it: the unit session, which its
// creator hands to it. Without one the endpoint looks for an ancestor named "TarnMain"
// that implements this interface.
#include <QString>
#include <QtGlobal>

#include <cstdint>

class KlnBp;
class UnitSockets;

class KlnBpHost
{
public:
    virtual ~KlnBpHost() = default;

    // The host's current endpoint (its member klnBp).
    virtual KlnBp *currentKlnBp() const = 0;
    virtual void setCurrentKlnBp(KlnBp *endpoint) = 0;
    // The chosen adapter's IPv4 address as dotted text, as the adapter dialog reports it
    // now; empty when no adapter has been resolved.
    virtual QString adapterIpAddress() = 0;
    // The unit response time-out in milliseconds.
    virtual quint16 unitResponseTimeout() const = 0;
    // The unit protocol's send port (57985 plus the "-udp_broadcast_nr" offset).
    virtual quint16 sendPort() const = 0;
    // The unit sockets that outlive each endpoint, so that a new endpoint takes them over
    // without letting a port go; null: each endpoint holds its own.
    virtual UnitSockets *unitSockets() { return nullptr; }
    // Asked for each frame that writes the unit compared (its MAC address, upper case; the
    // frame unscrambled): empty while this Tarn holds the unit's login at this moment, or
    // the frame lets go a login of this Tarn's, else why the frame may not go.
    virtual QString loginRefusal(const QString &mac, const uint8_t *plain) const = 0;
    // A frame that restarts the unit of this MAC address went (sent), or the unit refused the
    // one that went last (not sent): a login it held may have ended with it.
    virtual void restartSent(const QString &mac, bool sent)
    {
        Q_UNUSED(mac)
        Q_UNUSED(sent)
    }
};
