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

constexpr int releaseCheckMs = 400;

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
    const QPointer<KlnBp> to(endpoint);
    const QHostAddress unit = endpoint->unitAddress;
    const auto verdict = [check, to, unit, settingsVersion](const QString &why) {
        check->deleteLater();
        if (why.isEmpty()) {
            sendNow(to, settingsVersion);
        } else if (!check->unitAnswered() && to && to->unitAddress == unit) {
            // Nothing answers to say it is another unit: the unit of the session keeps no login
            // for want of an answer (it may be busy, or the answer lost).
            qCWarning(app_d).noquote() << "unitrelease::send(): the unit did not answer the comparison:" << why
                                       << "- let go all the same";
            to->writeGate.grant(unit);
            sendNow(to, settingsVersion);
            to->writeGate.revoke("the unit was let go unanswered");
        } else {
            qCCritical(app_d).noquote() << "unitrelease::send(): Error! the unit is not let go:" << why;
        }
    };
    // One short request: the program's end leaves it less than a second, and a unit on the
    // network answers within it.
    check->start(endpoint, unitcheck::named(unitidentity::ofImage()), verdict, 1, releaseCheckMs);
    return true;
}

} // namespace unitrelease
