#include "statemachine/login/unitrelease.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "settings/typedsettings.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/login/unitlogin.h"
#include "statemachine/programming/programmingframes.h"

#include <QHostAddress>
#include <QPointer>

namespace unitrelease {

quint16 build(uint8_t *packet, int settingsVersion)
{
    if (settingsVersion > programmingframes::lastVersionWithoutSettingsCommands)
        return klcpBuildCommand(packet, CMD_STOP_CONFIG);
    KlcpPairWriter writer;
    klcpPairWriterBegin(&writer, packet, PUT_SYSTEM);
    const uint8_t free = 0;
    klcpPutKeyBytes(&writer, keyLoginActive, &free, 1);
    return quint16(klcpPairWriterFinish(&writer));
}

namespace {

// The comparison before a release without a permit: a unit busy or slow on a loaded network
// answers within it, and the program's end waits for it (pending) before it quits.
constexpr int releaseCheckRequests = 2;
constexpr int releaseCheckMs = 2500;
const char *const releaseCheckName = "unitReleaseCheck";

bool sendNow(KlnBp *endpoint, int settingsVersion)
{
    uint8_t packet[KLCP_MAX_PACKET_SIZE] = {};
    const quint16 length = build(packet, settingsVersion);
    const bool sent = endpoint && length > 0 && endpoint->sendMessageNow(packet, length, false) == length;
    if (!sent)
        qCCritical(app_d).noquote() << "unitrelease::send(): Error! the unit is not let go, settings version"
                                    << settingsVersion;
    return sent;
}

} // namespace

bool send(KlnBp *endpoint, int settingsVersion)
{
    if (!endpoint) {
        qCCritical(app_d).noquote() << "unitrelease::send(): Error! the unit is not let go: no endpoint";
        return false;
    }
    if (endpoint->writeGate.admits(endpoint->unitAddress))
        return sendNow(endpoint, settingsVersion);
    auto *check = new UnitCheck(endpoint);
    check->setObjectName(QLatin1String(releaseCheckName));
    const QPointer<KlnBp> to(endpoint);
    const QHostAddress unit = endpoint->unitAddress;
    const auto verdict = [check, to, unit, settingsVersion](const QString &why) {
        check->deleteLater();
        if (why.isEmpty() && to && to->unitAddress == unit) {
            sendNow(to, settingsVersion);
            return;
        }
        // Whatever answers there, or stays silent, may be another unit, and a release would end
        // another user's login on it: only the unit of the session, known as such, is let go.
        qCWarning(app_d).noquote() << "unitrelease::send(): the unit at" << unit.toString()
                                   << "is not let go:" << (why.isEmpty() ? QStringLiteral("another dialer is addressed now") : why);
    };
    check->start(endpoint, unitcheck::named(unitidentity::ofImage()), verdict, releaseCheckRequests, releaseCheckMs);
    return true;
}

bool pending(const KlnBp *endpoint)
{
    if (!endpoint)
        return false;
    const QList<UnitCheck *> checks = endpoint->findChildren<UnitCheck *>(QLatin1String(releaseCheckName),
                                                                          Qt::FindDirectChildrenOnly);
    for (const UnitCheck *check : checks) {
        if (check->running())
            return true;
    }
    return false;
}

} // namespace unitrelease
