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
    check->start(endpoint, unitcheck::named(unitidentity::ofImage()), [check, to, settingsVersion](const QString &why) {
        check->deleteLater();
        if (why.isEmpty()) {
            sendNow(to, settingsVersion);
            return;
        }
        qCCritical(app_d).noquote() << "unitrelease::send(): Error! the unit is not let go:" << why;
    });
    return true;
}

} // namespace unitrelease
