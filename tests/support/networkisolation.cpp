#include "tests/support/networkisolation.h"

#include <QNetworkInterface>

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
    for (const QNetworkInterface &intf : QNetworkInterface::allInterfaces()) {
        if ((intf.flags() & QNetworkInterface::IsLoopBack) && (intf.flags() & QNetworkInterface::IsUp))
            return true;
    }
    if (why)
        *why = "the loopback interface is not up";
    return false;
}

} // namespace tarntest
