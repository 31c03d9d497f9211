#include "statemachine/requests/unitactivation.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpupdate.h"
#include "protocol/settingsmessages.h"
#include "session/sessionui.h"
#include "session/unitcounters.h"
#include "session/unitlogins.h"
#include "session/unitsession.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/editing/unitidentity.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/programming/fixedframes.h"
#include "statemachine/requests/unitask.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace unitactivation {

namespace {

// Activations sent at most; each is followed by the question whether the unit took it.
constexpr int maxActivations = 2;
const char *const activationName = "unitActivation";

class Activation : public QObject
{
public:
    Activation(KlnBp *klnBp, UnitSession *unitSession)
        : QObject(klnBp)
        , endpoint(klnBp)
        , session(unitSession)
        , unit(unitcheck::named(unitidentity::ofImage()))
        , mac(unitSession ? unitSession->selectedMac : QString())
    {
        setObjectName(QLatin1String(activationName));
        // The counters read at the login tell later whether a flag still set is its own.
        if (const UnitLogins::Login *login = unitSession ? unitSession->logins().find(mac) : nullptr;
            login && login->countersKnown) {
            atLogin = login->counters;
            countersKnown = true;
        }
        settle.setSingleShot(true);
        connect(&settle, &QTimer::timeout, this, [this] { askHeld(); });
    }

    void activate()
    {
        if (!endpoint) {
            notActivated(QCoreApplication::translate("unitactivation", "no connection to the dialer"));
            return;
        }
        uint8_t packet[KLCP_MAX_PACKET_SIZE] = {};
        const uint16_t length = klcpBuildUpdActivateImg(packet);
        ++sent;
        qCDebug(app_d).noquote() << "unitactivation: UPD_ACTIVATE_IMG to" << mac << "send" << sent;
        endpoint->sendMessageNow(packet, length, false);
        // Whatever answers after the restart is compared again before anything is written.
        endpoint->writeGate.revoke("the unit restarts into its new firmware");
        settle.start(TarnConfig::scaledMs(responseTimeout()));
    }

private:
    // Whether the unit still holds its image waiting.
    void askHeld()
    {
        ask.ask(endpoint, fixedframes::getFixed(false), [this](uint8_t *reply) { held(reply); },
                [this](const QString &why) { notActivated(why); });
    }

    void held(const uint8_t *reply)
    {
        // Compared: when it is the unit, the permit for the activation's next send.
        if (const QString changed = unitcheck::confirm(endpoint, reply, unit); !changed.isEmpty()) {
            notActivated(QCoreApplication::translate("unitactivation", "another dialer answers: %1").arg(changed));
            return;
        }
        const QString waiting = unitidentity::values(reply).value(KEY_NEW_SW_AVAILABLE).value;
        if (waiting.isEmpty() || waiting == QLatin1String("0")) {
            qCInfo(app_d).noquote() << "unitactivation: the unit" << mac << "runs its new firmware";
            // It restarted into it, which cleared its login flag: it keeps no login of this Tarn.
            if (session)
                session->ownLoginGone(mac);
            deleteLater();
            return;
        }
        if (sent >= maxActivations) {
            notActivated(QCoreApplication::translate("unitactivation", "it still holds the new software unactivated"));
            return;
        }
        qCWarning(app_d).noquote() << "unitactivation: the unit" << mac << "did not take the activation";
        activateAgainWhereAllowed();
    }

    // The session's road is over: the activation goes again only where the unit shows its
    // flag is another tool's in no way, since a restart it made meanwhile (a power cut) freed
    // it for another engineer, whose session a second activation would end.
    void activateAgainWhereAllowed()
    {
        if (session && session->holdsLoginNow(mac)) {
            activate();
            return;
        }
        ask.ask(
            endpoint, settingsframes::systemRequest(),
            [this](uint8_t *reply) {
                if (unitcheck::flagReadClear(endpoint, reply))
                    QTimer::singleShot(0, this, [this] { activate(); });
                else
                    QTimer::singleShot(0, this, [this] { askCountersSinceLogin(); });
            },
            [this](const QString &why) { notActivated(why); });
    }

    void askCountersSinceLogin()
    {
        if (!countersKnown) {
            notActivated(QCoreApplication::translate("unitactivation", "its login flag is set, and whose it is cannot be told"));
            return;
        }
        ask.ask(
            endpoint, unitcounters::request(),
            [this](uint8_t *reply) {
                UnitCounters now;
                const bool told = unitcounters::fromReply(reply, unitcounters::nowMs(), &now);
                if (unitcounters::between(atLogin, told ? &now : nullptr) != unitcounters::Evidence::NotRestarted) {
                    QTimer::singleShot(0, this, [this] {
                        notActivated(QCoreApplication::translate(
                            "unitactivation", "its login flag is set, and it may have restarted since this Tarn's login"));
                    });
                    return;
                }
                // Not restarted since the login: the flag is this Tarn's own.
                if (endpoint)
                    endpoint->writeGate.flagAllowsWrites();
                QTimer::singleShot(0, this, [this] { activate(); });
            },
            [this](const QString &why) { notActivated(why); });
    }

    void notActivated(const QString &why)
    {
        qCWarning(app_d).noquote() << "unitactivation: the unit" << mac << "did not confirm its new firmware:" << why;
        if (session && session->ui())
            session->ui()->statusMessage(
                QCoreApplication::translate("unitactivation",
                                            "The dialer %1 did not confirm the activation of its new software (%2). "
                                            "Select it again: the activation is offered again while it holds the "
                                            "software unactivated.")
                    .arg(mac, why),
                true, false);
        deleteLater();
    }

    QPointer<KlnBp> endpoint;
    QPointer<UnitSession> session;
    const unitidentity::Identity unit;
    const QString mac;
    UnitAsk ask;
    QTimer settle;
    int sent = 0;
    UnitCounters atLogin;
    bool countersKnown = false;
};

} // namespace

bool send(KlnBp *endpoint, UnitSession *session)
{
    if (!endpoint) {
        qCCritical(app_d).noquote() << "unitactivation::send(): Error! no endpoint, the unit is not activated";
        return false;
    }
    (new Activation(endpoint, session))->activate();
    return true;
}

bool pending(const KlnBp *endpoint)
{
    return endpoint
        && !endpoint->findChildren<QObject *>(QLatin1String(activationName), Qt::FindDirectChildrenOnly).isEmpty();
}

} // namespace unitactivation
