#pragma once
// Where the adapter dialog gets its adapters from: the system, or a fake in tests.
#include "platform/net/netadapter.h"

#include <QNetworkInterface>
#include <QString>
#include <QVector>

class NetAdapterProvider
{
public:
    virtual ~NetAdapterProvider() = default;

    // Reads every adapter into *adapters (replacing what it held). Returns false, with
    // the reason in *error, when the adapters could not be read or there are none.
    virtual bool readAdapters(QVector<NetAdapter> *adapters, QString *error) = 0;

    // The platform's record of the adapter named `name`; invalid when there is none.
    virtual QNetworkInterface networkInterface(const QString &name) = 0;
};
