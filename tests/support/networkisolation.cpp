/*
 * Checks that loopback is the only interface the process sees and that it is up, and derives
 * loopback addresses from the process id.
 */
#include "tests/support/networkisolation.h"

#include <QNetworkInterface>

#include <unistd.h>

namespace tarntest {

QStringList nonLoopbackInterfaces()
{
    QStringList names;
    for (const QNetworkInterface &intf : QNetworkInterface::allInterfaces()) {
        if (!(intf.flags() & QNetworkInterface::IsLoopBack))
            names << intf.name();
    }
    return names;
}

bool isNetworkIsolated(QString *why)
{
    const QStringList others = nonLoopbackInterfaces();
    if (!others.isEmpty()) {
        if (why)
            *why = "interfaces other than loopback are present: " + others.join(", ");
        return false;
    }
    // An empty list gets here too: with no interface at all, nothing is up and the answer is
    // false.
    for (const QNetworkInterface &intf : QNetworkInterface::allInterfaces()) {
        if ((intf.flags() & QNetworkInterface::IsLoopBack) && (intf.flags() & QNetworkInterface::IsUp))
            return true;
    }
    if (why)
        *why = "the loopback interface is not up";
    return false;
}

} // namespace tarntest

QString loopbackAddress(int host)
{
    static const int pid = int(getpid());
    // Process id 4660 is 0x1234, so host 1 gives 127.18.52.1.
    return QStringLiteral("127.%1.%2.%3").arg((pid >> 8) & 0xFF).arg(pid & 0xFF).arg(host);
}
