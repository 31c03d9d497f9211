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
#include "statemachine/requests/unitactivation.h"
#include "statemachine/requests/unitask.h"
#include "statemachine/login/unitlogin.h"
#include "statemachine/programming/programmingframes.h"

#include <QCoreApplication>
#include <QHash>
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

// Each send's wait for the unit's confirmation (or for the comparison before it), and the
// sends: a unit busy or slow on a loaded network answers within them, and the program's
// end waits for them (pending) before it quits.
constexpr int releaseSends = 2;
constexpr int releaseWaitMs = 2500;
const char *const releaseAskName = "unitRelease";

// Each unit whose claim went out (by MAC address): what named it in its image then, so that
// a release paid at an offer goes only to that unit, hardware included, and the settings
// version its release is framed for.
struct Claimed
{
    unitidentity::Identity unit;
    int settingsVersion = 0;
};

QHash<QString, Claimed> &claimedUnits()
{
    static QHash<QString, Claimed> units;
    return units;
}

// What the user is told, with what to do.
QString sayNotLetGo(UnitSession *session, const QString &mac, const QHostAddress &unit, const QString &why)
{
    qCWarning(app_d).noquote() << "unitrelease::send(): the unit" << mac << "at" << unit.toString()
                               << "is not let go:" << why;
    const QString text = QCoreApplication::translate("unitrelease",
                                                     "The dialer %1 was not let go (%2): it may keep the "
                                                     "login of this Tarn. Select it again once it answers, "
                                                     "or restart it.")
                             .arg(mac, why);
    if (session && session->ui())
        session->ui()->statusMessage(text, true, false);
    return text;
}

// The release of the unit named mac, compared with unit before each send.
bool ask(KlnBp *endpoint, int settingsVersion, UnitSession *session, const QString &mac,
         const unitidentity::Identity &unit, std::function<void(bool letGo)> done)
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
    const auto finish = [ask, owner, mac, done](bool letGo, const QString &notLetGo = QString()) {
        ask->deleteLater();
        // Let go, or refused as another tool's login: nothing of this Tarn's is held.
        if (owner && letGo)
            owner->oweRelease(mac, false);
        if (owner)
            owner->endRelease(notLetGo);
        if (done)
            done(letGo);
    };
    const auto answered = [owner, mac, address, finish](uint8_t *reply) {
        if (klcpGetType(reply) == TP_RESPONSE && klcpGetResponseCode(reply) == RESP_NACK) {
            // The unit refuses: the flag it holds is another tool's.
            qCWarning(app_d).noquote() << "unitrelease::send(): the unit" << mac << "at" << address.toString()
                                       << "refuses the release: another user holds its login";
            if (owner)
                owner->oweRelease(mac, false);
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
             unitcheck::named(unit), {releaseSends, releaseWaitMs});
    return true;
}

} // namespace

bool send(KlnBp *endpoint, int settingsVersion, UnitSession *session, std::function<void(bool letGo)> done)
{
    return ask(endpoint, settingsVersion, session, session ? session->selectedMac : QString(),
               unitidentity::ofImage(), std::move(done));
}

void recordClaim(UnitSession *session, int settingsVersion)
{
    if (!session || session->selectedMac.isEmpty())
        return;
    session->oweRelease(session->selectedMac, true);
    claimedUnits().insert(session->selectedMac.toUpper(), {unitidentity::ofImage(), settingsVersion});
}

bool payOwed(KlnBp *endpoint, UnitSession *session, const QString &mac, const QString &ip)
{
    const QHostAddress address(ip);
    const Claimed claimed = claimedUnits().value(mac.toUpper());
    // A unit told to activate its new firmware restarts, which clears its flag: whether it
    // did is asked first.
    if (!endpoint || !session || !session->releaseOwed(mac) || claimed.unit.isEmpty() || pending(endpoint)
        || unitactivation::pending(endpoint) || address.isNull())
        return false;
    qCInfo(app_d).noquote() << "unitrelease::payOwed(): the unit" << mac << "at" << ip
                            << "may still hold this Tarn's login: let go";
    // No unit is worked with while Tarn waits for a selection; a selection points the
    // endpoint elsewhere, and the release then ends unconfirmed, still owed.
    endpoint->unitAddress = address;
    endpoint->writeGate.revoke("a unit owed a release offered itself");
    return ask(endpoint, claimed.settingsVersion, session, mac, claimed.unit, {});
}

int boundMs()
{
    return releaseSends * releaseWaitMs;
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
