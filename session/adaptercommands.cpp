/*
 * Builds the netsh texts that the adapter set-up runs, and works out a netmask from an address and
 * its broadcast address, as only those two are kept.
 */
#include "session/adaptercommands.h"

#include <QHostAddress>

QString netshSetStaticCommand(const QString &adapter, const QString &ip, const QString &mask, const QString &gateway)
{
    QString command = QStringLiteral("netsh interface ipv4 set address name=\"%1\" static").arg(adapter);
    // The adapter name is already filled in, so a percent sign in it is not taken for a place
    // marker here.
    command += QStringLiteral(" %1 %2").arg(ip, mask);
    if (!gateway.isEmpty())
        command += QStringLiteral(" %1 1").arg(gateway);
    return command;
}

QString netshSetDhcpCommand(const QString &adapter)
{
    return QStringLiteral("netsh interface ipv4 set address \"%1\" source=dhcp").arg(adapter);
}

QString netmaskFromBroadcast(const QString &ip, const QString &broadcast)
{
    const QString fallback = QStringLiteral("255.255.255.0");
    bool ipOk = false;
    bool bcstOk = false;
    const quint32 address = QHostAddress(ip).toIPv4Address(&ipOk);
    const quint32 bcst = QHostAddress(broadcast).toIPv4Address(&bcstOk);
    if (!ipOk || !bcstOk)
        return fallback;
    for (int prefix = 30; prefix >= 1; --prefix) {
        const quint32 hostBits = (quint32(1) << (32 - prefix)) - 1;
        if ((bcst & hostBits) == hostBits && (bcst & ~hostBits) == (address & ~hostBits))
            return QHostAddress(~hostBits).toString();
    }
    return fallback;
}
