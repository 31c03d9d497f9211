#pragma once
// The network adapter the user chose for the units, as the network set-up and the
// endpoint read it. The adapter dialog implements it.
#include <QString>

class ChosenAdapter
{
public:
    virtual ~ChosenAdapter() = default;

    // The chosen adapter's description; empty until one has been chosen.
    virtual QString adapterDescription() const = 0;
    // Its name as the network shell expects it.
    virtual QString adapterNetShName() const = 0;
    // Its broadcast address, dotted text.
    virtual QString adapterBroadcastAddr() const = 0;
    // Its first IPv4 address and gateway, dotted texts; empty when not resolved.
    virtual QString adapterIpAddress() = 0;
    virtual QString adapterGatewayAddress() = 0;
    virtual bool adapterDhcpEnabled() = 0;
    virtual bool adapterCableConnected() = 0;
    // Reads the adapters again unless the user is choosing (force: resolve the choice anew).
    virtual void refreshAdapter(bool force) = 0;
};
