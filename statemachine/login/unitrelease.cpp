#include "statemachine/login/unitrelease.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "settings/typedsettings.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/requests/unitask.h"
#include "statemachine/login/unitlogin.h"
#include "statemachine/programming/programmingframes.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTime>

#include <algorithm>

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

// Each send's wait before the release is asked again (compared first), and the sends. A
// confirmation counts within the response time-out after the send it answers, however the
// waits fell: a slow unit that confirms has let go. The program's end waits for them
// (pending) before it quits.
constexpr int releaseSends = 2;
constexpr int releaseWaitMs = 2500;

UnitAsk::Bounds releaseBounds()
{
    return {releaseSends, releaseWaitMs, std::max<int>(releaseWaitMs, responseTimeout())};
}

const char *const releaseAskName = "unitRelease";

// What the user is told, with what to do; the session remembers that the unit may keep
// this Tarn's login.
QString sayNotLetGo(UnitSession *session, const QString &mac, const QHostAddress &unit, const QString &why)
{
    qCWarning(app_d).noquote() << "unitrelease::send(): the unit" << mac << "at" << unit.toString()
                               << "is not let go:" << why;
    const QString what = QCoreApplication::translate("unitrelease", "it was not let go at %1: %2")
                             .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), why);
    if (!session)
        return what;
    session->ownLoginMayRemain(mac, what);
    return session->ownLoginLeftText(mac);
}

// The release of the unit named mac, compared with unit before each send.
bool ask(KlnBp *endpoint, int settingsVersion, UnitSession *session, const QString &mac,
         const unitidentity::Identity &unit)
{
    if (!endpoint) {
        qCCritical(app_d).noquote() << "unitrelease::send(): Error! the unit is not let go: no endpoint";
        return false;
    }
    uint8_t packet[KLCP_MAX_PACKET_SIZE] = {};
    const quint16 length = build(packet, settingsVersion);
    if (length == 0) {
        qCCritical(app_d).noquote() << "unitrelease::send(): Error! the unit is not let go, settings version"
                                    << settingsVersion;
        return false;
    }
    const QPointer<UnitSession> owner(session);
    const QHostAddress address = endpoint->unitAddress;
    auto *ask = new UnitAsk(endpoint);
    ask->setObjectName(QLatin1String(releaseAskName));
    const auto finish = [ask, owner, mac](bool letGo, const QString &notLetGo = QString()) {
        ask->deleteLater();
        if (owner && letGo)
            owner->ownLoginGone(mac);
        if (owner)
            owner->endRelease(notLetGo);
    };
    const auto answered = [owner, mac, address, finish](uint8_t *reply) {
        if (klcpGetType(reply) == TP_RESPONSE && klcpGetResponseCode(reply) == RESP_NACK) {
            // The unit refuses: the flag it holds is another tool's.
            qCWarning(app_d).noquote() << "unitrelease::send(): the unit" << mac << "at" << address.toString()
                                       << "refuses the release: another user holds its login";
            if (owner)
                owner->ownLoginGone(mac);
            finish(false);
            return;
        }
        qCDebug(app_d).noquote() << "unitrelease::send(): the unit" << mac << "at" << address.toString() << "is let go";
        finish(true);
    };
    // Whatever answers there, or stays silent, may be another unit, and a release would end
    // another user's login on it: only the unit of the session, known as such, is let go.
    const auto failed = [owner, mac, address, finish](const QString &why) {
        finish(false, sayNotLetGo(owner, mac, address, why));
    };
    ask->ask(endpoint, QByteArray(reinterpret_cast<const char *>(packet), length), answered, failed,
             unitcheck::named(unit), releaseBounds());
    return true;
}

} // namespace

bool send(KlnBp *endpoint, int settingsVersion, UnitSession *session)
{
    if (session) {
        // Only a login of this Tarn's own is let go, once: a flag it did not claim, or one
        // left after its session ended, may be another tool's.
        if (!session->holdsLoginOf(session->selectedMac)) {
            qCInfo(app_d).noquote() << "unitrelease::send(): no release to" << session->selectedMac
                                    << ": this Tarn holds no login of it";
            return false;
        }
        session->dropLogin();
    }
    return ask(endpoint, settingsVersion, session, session ? session->selectedMac : QString(),
               unitidentity::ofImage());
}

int boundMs()
{
    // Each send but the last waits, and so may the comparison before the next; the last
    // send's confirmation counts for a whole response time-out.
    const UnitAsk::Bounds bounds = releaseBounds();
    return (bounds.sends - 1) * 2 * bounds.waitMs + bounds.answerWithinMs;
}

bool pending(const KlnBp *endpoint)
{
    if (!endpoint)
        return false;
    const QList<UnitAsk *> asks = endpoint->findChildren<UnitAsk *>(QLatin1String(releaseAskName),
                                                                    Qt::FindDirectChildrenOnly);
    for (const UnitAsk *ask : asks) {
        if (ask->running())
            return true;
    }
    return false;
}

} // namespace unitrelease
