/*
 * Turns link states and interface types into the words of the debug dump, and falls back to a text
 * with the number or enum name for values that have no wording of their own.
 */
#include "platform/net/netadapter.h"

#include <QMetaEnum>

QString operStatusText(NetOperStatus status)
{
    switch (status) {
    case NetOperStatus::Up:
        return QStringLiteral("Up");
    case NetOperStatus::Down:
        return QStringLiteral("Down");
    case NetOperStatus::Testing:
        return QStringLiteral("Testing");
    case NetOperStatus::Dormant:
        return QStringLiteral("Dormant");
    case NetOperStatus::NotPresent:
        return QStringLiteral("Not present");
    case NetOperStatus::LowerLayerDown:
        return QStringLiteral("Lower layer down");
    case NetOperStatus::Unknown:
        // Leaves the switch to share the numbered text below, so this state prints as "Unknown
        // oper status 4".
        break;
    }
    return QStringLiteral("Unknown oper status %1").arg(static_cast<int>(status));
}

QString adapterTypeText(QNetworkInterface::InterfaceType type)
{
    switch (type) {
    // Has its own word, so "Unknown type" is left for types that Qt knows but this switch does
    // not.
    case QNetworkInterface::Unknown:
        return QStringLiteral("Other");
    case QNetworkInterface::Ethernet:
        return QStringLiteral("Ethernet");
    case QNetworkInterface::Fddi:
        return QStringLiteral("FDDI");
    case QNetworkInterface::Ppp:
        return QStringLiteral("PPP");
    case QNetworkInterface::Loopback:
        return QStringLiteral("Lookback");
    case QNetworkInterface::Slip:
        return QStringLiteral("Slip");
    default:
        break;
    }
    // The key is null for a number outside the enum, and the number is then printed. A known type
    // such as Virtual gives "Unknown type Virtual".
    const char *key = QMetaEnum::fromType<QNetworkInterface::InterfaceType>().valueToKey(type);
    return QStringLiteral("Unknown type %1").arg(key ? QString::fromLatin1(key) : QString::number(type));
}
