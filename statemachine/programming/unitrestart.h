#pragma once
// The restart that makes a unit run what a programming stored: a unit of settings versions 1
// and 2 does so only on CMD_REBOOT, and a unit programmed from the unit list is told as well.
// The unit does not answer it. A wait of the programming past a response time-out (a
// read-back answered late) renews the sockets and ends the road's permit to write the unit:
// the restart then goes once the unit answering is compared again, as every write after a
// permit's end does (UnitAsk). Where it cannot go (another unit answers, or none), the road
// says so: the unit holds the new settings and runs on with its old ones.
#include "statemachine/editing/unitidentity.h"

#include <QList>
#include <QString>

#include <functional>

class KlnBp;
class UnitAsk;

namespace unitrestart {

// Sends the restart through ask to the endpoint's unit, compared first with units unless the
// road still holds its permit; sent() once it left, notSent(why) when it cannot go. Either
// comes later, never within the call.
void send(UnitAsk &ask, KlnBp *endpoint, const QList<unitidentity::Identity> &units, std::function<void()> sent,
          std::function<void(const QString &why)> notSent);

// The road's words for a unit that took the programming and was not restarted.
QString notRestarted(const QString &why);
// What a unit holds whose restart was still to go when the road was left.
QString heldWithoutRestart();

} // namespace unitrestart
