#include "statemachine/programming/unitrestart.h"

#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/requests/unitask.h"
#include "statemachine/requests/unitframes.h"

#include <QCoreApplication>

namespace unitrestart {

void send(UnitAsk &ask, KlnBp *endpoint, const QList<unitidentity::Identity> &units, std::function<void()> sent,
          std::function<void(const QString &why)> notSent)
{
    QList<unitidentity::Identity> named;
    for (const unitidentity::Identity &unit : units) {
        if (!unit.isEmpty())
            named << unitcheck::named(unit);
    }
    // Each comparison waits a response time-out; the restart itself is not answered.
    UnitAskBounds bounds;
    bounds.sends = UnitCheck::maxTries;
    bounds.answered = false;
    ask.ask(endpoint, unitframes::command(CMD_REBOOT), [sent](uint8_t *) { sent(); },
            [notSent](const QString &why) {
                qCCritical(app_d).noquote() << "unitrestart::send(): Error! the restart was not sent:" << why;
                notSent(why);
            },
            named, bounds);
}

QString notRestarted(const QString &why)
{
    return QCoreApplication::translate("unitrestart",
                                       "The dialer holds the new settings but was not restarted (%1): it runs on "
                                       "with its old ones. Restart it yourself (switch it off and on), then select "
                                       "it again.")
        .arg(why);
}

QString heldWithoutRestart()
{
    return QCoreApplication::translate("unitrestart", "The dialer holds the new settings and was not restarted.");
}

} // namespace unitrestart
