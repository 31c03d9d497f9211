#include "statemachine/login/unitrelease.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpstatuskeyval.h"
#include "protocol/settingsmessages.h"
#include "settings/typedsettings.h"
#include "session/sessionui.h"
#include "session/unitcounters.h"
#include "session/unitsession.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/requests/unitask.h"
#include "statemachine/login/unitlogin.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/editing/unitidentity.h"
#include "statemachine/programming/programmingengine.h"
#include "statemachine/programming/programmingframes.h"
#include "statemachine/programming/unitrestart.h"
#include "statemachine/requests/unitframes.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTime>

#include <algorithm>
#include <memory>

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

// The counters read before a release: a slow answer is not waited for, since a unit not let
// go now is let go once it answers again.
UnitAsk::Bounds countersBounds()
{
    return {releaseSends, releaseWaitMs, releaseWaitMs};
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

// An ask of the release chain, which the program's end and a new login wait for (pending).
// One that ends before its outcome was told (settle) went with its endpoint: the link to
// the unit ended or the sockets were renewed, and the unit was not let go.
struct Asking
{
    UnitAsk *ask = nullptr;
    std::shared_ptr<bool> settled;
    void settle() const
    {
        *settled = true;
        ask->deleteLater();
    }
};

Asking newAsk(KlnBp *endpoint, const QPointer<UnitSession> &owner, const QString &mac, const QHostAddress &unit)
{
    Asking asking{new UnitAsk(endpoint), std::make_shared<bool>(false)};
    asking.ask->setObjectName(QLatin1String(releaseAskName));
    if (owner) {
        QObject::connect(asking.ask, &QObject::destroyed, owner, [owner, mac, unit, settled = asking.settled] {
            if (owner && !*settled)
                owner->endRelease(sayNotLetGo(owner, mac, unit, QCoreApplication::translate(
                                                                    "unitrelease", "the link to it ended")));
        });
    }
    return asking;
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
    const Asking asking = newAsk(endpoint, owner, mac, address);
    UnitAsk *ask = asking.ask;
    const auto finish = [asking, owner, mac](bool letGo, const QString &notLetGo = QString()) {
        asking.settle();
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

// The release of a login acknowledged with the unit's counters then: they are read first,
// and the release goes only while they say the unit has not restarted since (else the flag
// it holds may be another tool's, and nothing of this Tarn's is there).
bool askOnceNotRestarted(KlnBp *endpoint, int settingsVersion, UnitSession *session, const QString &mac,
                         const unitidentity::Identity &unit, const UnitCounters &then)
{
    if (!endpoint)
        return ask(endpoint, settingsVersion, session, mac, unit);
    const QByteArray request = unitcounters::request();
    if (request.isEmpty())
        return ask(endpoint, settingsVersion, session, mac, unit);
    const QPointer<UnitSession> owner(session);
    const QPointer<KlnBp> klnBp(endpoint);
    const QHostAddress address = endpoint->unitAddress;
    const Asking read = newAsk(endpoint, owner, mac, address);
    const auto settle = [read] { read.settle(); };
    const auto answered = [=](uint8_t *reply) {
        settle();
        UnitCounters now;
        const bool told = unitcounters::fromReply(reply, unitcounters::nowMs(), &now);
        switch (unitcounters::between(then, told ? &now : nullptr)) {
        case unitcounters::Evidence::NotRestarted:
            if (owner) {
                owner->unitAnswersUnrestarted(
                    mac, unitrestart::notRestarted(QCoreApplication::translate(
                             "unitrelease", "it answers again, and its counters show no restart")));
            }
            // Asked in this turn still, so that no selection comes between.
            if (!ask(klnBp, settingsVersion, owner, mac, unit) && owner)
                owner->endRelease(sayNotLetGo(owner, mac, address, QCoreApplication::translate(
                                                                       "unitrelease", "the release could not be sent")));
            return;
        case unitcounters::Evidence::Restarted:
            qCWarning(app_d).noquote() << "unitrelease::send(): the unit" << mac << "at" << address.toString()
                                       << "restarted since its login: no release";
            if (owner) {
                owner->unitRestartedSinceLogin(mac);
                owner->endRelease(QString());
            }
            return;
        case unitcounters::Evidence::CannotTell:
            // Neither released nor forgotten: the release stays owed, and the next reading tells.
            if (owner)
                owner->endRelease(sayNotLetGo(owner, mac, address,
                                              QCoreApplication::translate(
                                                  "unitrelease", "its counters could not tell whether it restarted")));
            return;
        }
    };
    const auto failed = [=](const QString &why) {
        settle();
        if (owner)
            owner->endRelease(sayNotLetGo(owner, mac, address, why));
    };
    read.ask->ask(endpoint, request, answered, failed, unit, countersBounds());
    return true;
}

// What the unit's system settings (a GET_SYSTEM reply) tell of a frame that cleared its flag
// and changed them: taken (it holds every new value), not taken (every old one) or neither.
enum class FlagClear { Taken, NotTaken, CannotTell };

FlagClear flagClearTold(const uint8_t *systemReply, const QMap<quint16, QPair<QString, QString>> &changes)
{
    const unitidentity::Identity now = unitidentity::values(systemReply);
    if (now.isEmpty() || changes.isEmpty())
        return FlagClear::CannotTell;
    bool allOld = true;
    bool allNew = true;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (!now.contains(it.key()))
            return FlagClear::CannotTell;
        const QString &value = now.value(it.key()).value;
        allOld = allOld && value == it->first;
        allNew = allNew && value == it->second;
    }
    return allOld ? FlagClear::NotTaken : allNew ? FlagClear::Taken : FlagClear::CannotTell;
}

// A release owed after a frame of the road's that clears the flag went out unanswered: the
// unit's system settings tell whether it took that frame. Not taken, the flag is this Tarn's
// while the counters show no restart; taken, the unit was free since, and nothing is let go.
bool askOnceFlagClearTold(KlnBp *endpoint, int settingsVersion, UnitSession *session, const QString &mac,
                          const unitidentity::Identity &unit, const UnitLogins::Login &login)
{
    const QByteArray request = settingsframes::systemRequest();
    if (!endpoint || request.isEmpty())
        return false;
    const QPointer<UnitSession> owner(session);
    const QPointer<KlnBp> klnBp(endpoint);
    const QHostAddress address = endpoint->unitAddress;
    const Asking read = newAsk(endpoint, owner, mac, address);
    const UnitCounters then = login.counters;
    const auto changes = login.flagClearChanges;
    const auto answered = [=](uint8_t *reply) {
        read.settle();
        switch (flagClearTold(reply, changes)) {
        case FlagClear::NotTaken:
            if (owner)
                owner->loginFlagClearNotTaken(mac);
            if (!askOnceNotRestarted(klnBp, settingsVersion, owner, mac, unit, then) && owner)
                owner->endRelease(sayNotLetGo(owner, mac, address, QCoreApplication::translate(
                                                                       "unitrelease", "the release could not be sent")));
            return;
        case FlagClear::Taken:
            qCInfo(app_d).noquote() << "unitrelease::send(): the unit" << mac << "at" << address.toString()
                                    << "took its login flag cleared: no release";
            if (owner) {
                owner->loginFlagClearTaken(mac);
                owner->endRelease(QString());
            }
            return;
        case FlagClear::CannotTell:
            if (owner)
                owner->endRelease(sayNotLetGo(owner, mac, address,
                                              QCoreApplication::translate(
                                                  "unitrelease", "its settings could not tell whether it took its "
                                                                 "login flag cleared")));
            return;
        }
    };
    const auto failed = [=](const QString &why) {
        read.settle();
        if (owner)
            owner->endRelease(sayNotLetGo(owner, mac, address, why));
    };
    // Read from the unit of the login, compared first: another one's settings tell nothing.
    UnitAsk::Bounds bounds = countersBounds();
    bounds.compared = true;
    read.ask->ask(endpoint, request, answered, failed, unit, bounds);
    return true;
}

} // namespace

bool send(KlnBp *endpoint, int settingsVersion, UnitSession *session)
{
    if (!session)
        return ask(endpoint, settingsVersion, nullptr, QString(), unitidentity::ofImage());
    const QString mac = session->selectedMac;
    // Only a login of this Tarn's own is let go, once: a flag it did not claim, or one left
    // after its session ended, may be another tool's.
    if (!session->releaseLogin(mac)) {
        qCInfo(app_d).noquote() << "unitrelease::send(): no release to" << mac << ": this Tarn holds no login of it";
        return false;
    }
    const unitidentity::Identity unit = unitidentity::ofImage();
    const UnitLogins::Login *login = session->logins().find(mac);
    if (login && login->flagClearOut) {
        const UnitLogins::Login held = *login;
        if (askOnceFlagClearTold(endpoint, settingsVersion, session, mac, unit, held))
            return true;
        sayNotLetGo(session, mac, endpoint ? endpoint->unitAddress : QHostAddress(),
                    QCoreApplication::translate("unitrelease", "the release could not be sent"));
        return false;
    }
    // A road that still holds its permit (it exchanged with the unit right before, as a
    // programming does) lets go at once, as it would write anything else, unless its last
    // reading could not tell a restart or a restart of its own went since.
    const bool permitHeld = endpoint && endpoint->writeGate.admits(endpoint->unitAddress) && login
        && !login->untold && !login->restartOut;
    if (!login || !login->countersKnown || permitHeld)
        return ask(endpoint, settingsVersion, session, mac, unit);
    return askOnceNotRestarted(endpoint, settingsVersion, session, mac, unit, login->counters);
}

bool sendOwed(KlnBp *endpoint, UnitSession *session, const QString &mac, const QString &ip, bool atSelection)
{
    if (!endpoint || !session || pending(endpoint) || (!atSelection && !session->waitsForSelection()) || session->ending)
        return false;
    const UnitLogins::Login *owed = session->logins().find(mac);
    if (!owed || !session->logins().releaseOwed(mac))
        return false;
    const UnitLogins::Login login = *owed;
    qCInfo(app_d).noquote() << "unitrelease::sendOwed(): the dialer" << mac << "answers again at" << ip
                            << ": its release is asked again once its counters say it has not restarted";
    // No road works with a unit while the machine waits for a selection: the endpoint is
    // free to address this one, and a selection waits for the chain (pending).
    endpoint->unitAddress = QHostAddress(ip);
    session->releaseOwedAgain(mac);
    const unitidentity::Identity unit = unitidentity::ofSelected(mac, login.serial);
    if (!login.flagClearOut)
        return askOnceNotRestarted(endpoint, login.settingsVersion, session, mac, unit, login.counters);
    if (askOnceFlagClearTold(endpoint, login.settingsVersion, session, mac, unit, login))
        return true;
    sayNotLetGo(session, mac, endpoint->unitAddress,
                QCoreApplication::translate("unitrelease", "its settings could not be asked for"));
    return false;
}

bool clearsLoginFlag(const QByteArray &plain)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(plain.constData());
    if (plain.size() < int(KLCP_MIN_PACKET_SIZE) || klcpGetType(bytes) != TP_SETTINGS
        || klcpGetSettingsKind(bytes) != PUT_SYSTEM)
        return false;
    const unitidentity::Identity carried = unitidentity::values(bytes);
    return carried.contains(keyLoginActive) && carried.value(keyLoginActive).value == QLatin1String("0");
}

void followFlagClears(ProgrammingEngine &engine, QObject *context, const std::function<UnitSession *()> &session,
                      const std::function<unitidentity::Identity()> &systemRead)
{
    QObject::connect(&engine, &ProgrammingEngine::frameSent, context, [session, systemRead](const QByteArray &plain) {
        UnitSession *owner = session();
        if (!owner || !clearsLoginFlag(plain))
            return;
        // What the frame changes of the settings the unit held: they tell later whether it
        // took the frame.
        QMap<quint16, QPair<QString, QString>> changes;
        const unitidentity::Identity before = systemRead ? systemRead() : unitidentity::Identity();
        const unitidentity::Identity carried = unitidentity::values(reinterpret_cast<const uint8_t *>(plain.constData()));
        for (auto it = carried.cbegin(); it != carried.cend(); ++it) {
            if (it.key() != keyLoginActive && before.contains(it.key()) && before.value(it.key()).value != it->value)
                changes.insert(it.key(), {before.value(it.key()).value, it->value});
        }
        owner->loginFlagClearOut(owner->selectedMac, changes);
    });
    QObject::connect(&engine, &ProgrammingEngine::answered, context, [&engine](const QByteArray &frame, const uint8_t *) {
        // Acknowledged: the unit's flag is this Tarn's still (the frame lost, the answer
        // another's) or clear now (taken), another tool's in neither case. The pass's frames
        // up to its closing command go on that, as on a flag read clear.
        KlnBp *endpoint = engine.endpoint();
        if (endpoint && clearsLoginFlag(unitframes::plainOf(frame)))
            endpoint->writeGate.flagAllowsWrites();
    });
    QObject::connect(&engine, &ProgrammingEngine::writeHeld, context, [session, &engine](const QByteArray &write) {
        UnitSession *owner = session();
        if (!clearsLoginFlag(unitframes::plainOf(write)))
            return;
        if (owner)
            owner->loginFlagCleared(owner->selectedMac);
        // The unit's answer says its flag is clear now: the pass's frames after it go on that,
        // as on a flag read clear.
        if (KlnBp *endpoint = engine.endpoint())
            endpoint->writeGate.flagAllowsWrites();
    });
}

int boundMs()
{
    // The counters read first, then each send but the last waits, and so may the comparison
    // before the next; the last send's confirmation counts for a whole response time-out.
    const UnitAsk::Bounds bounds = releaseBounds();
    const UnitAsk::Bounds read = countersBounds();
    return read.sends * read.waitMs + (bounds.sends - 1) * 2 * bounds.waitMs + bounds.answerWithinMs;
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
