#pragma once
// What the protocol endpoint needs of the main window that hosts it. The main window
// (object name "TarnMain") implements this interface; the endpoint finds it among its
// ancestors by that name, so the protocol library needs no link to the desktop library,
// which itself builds on the protocol.
#include <QString>
#include <QtGlobal>

class KlnBp;

class KlnBpHost
{
public:
    virtual ~KlnBpHost() = default;

    // The main window's current endpoint (its member klnBp).
    virtual KlnBp *currentKlnBp() const = 0;
    virtual void setCurrentKlnBp(KlnBp *endpoint) = 0;
    // The chosen adapter's IPv4 address as dotted text, as the adapter dialog reports it
    // now; empty when no adapter has been resolved.
    virtual QString adapterIpAddress() = 0;
    // The unit response time-out in milliseconds.
    virtual quint16 unitResponseTimeout() const = 0;
};
