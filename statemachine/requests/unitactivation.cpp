#include "statemachine/requests/unitactivation.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpupdate.h"
#include "protocol/settingsmessages.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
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
        qCWarning(app_d).noquote() << "unitactivation: the unit" << mac << "did not take the activation, sent again";
        activate();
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
