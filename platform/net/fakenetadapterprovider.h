#pragma once
// An adapter provider whose adapters a test sets; counts its reads.
#include "platform/net/netadapterprovider.h"

class FakeNetAdapterProvider : public NetAdapterProvider
{
public:
    bool readAdapters(QVector<NetAdapter> *adapters, QString *error) override;
    QNetworkInterface networkInterface(const QString &name) override;

    // A plain adapter with an IPv4 address, /24 netmask, broadcast and gateway; link up.
    static NetAdapter makeAdapter(const QString &name, const QString &description, const QString &ip,
                                  bool dhcp = false);

    // Sets the link state of the adapter named `name`; false when there is none.
    bool setOperStatus(const QString &name, NetOperStatus status);

    QVector<NetAdapter> adapters;
    bool failReads = false; // every read fails, as when the system has no adapter data
    int readCount = 0;
};
