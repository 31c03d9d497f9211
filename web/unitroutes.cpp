/*
 * Answers requests for the unit list, the end of the program and the chosen unit's readiness.
 */
#include "web/unitroutes.h"

#include "frame/tarnconfig.h"
#include "json/tofromjson.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "web/klresponder.h"

#include <QTimer>

namespace UnitRoutes {

void dialers(KlResponder &r)
{
    // With the responder as context object, the timer does not fire once it is destroyed.
    QTimer::singleShot(TarnConfig::scaledMs(500), &r, &KlResponder::slSendGetDialersTimeout);
}

void quit(KlResponder &r)
{
    r.trace("handleGetRequest", QStringLiteral("quit"));
    // The reply is handed over before the exit starts.
    r.sendEmpty(200);
    if (SessionUi *ui = r.session().ui())
        ui->productionQuit();
}

void locationReady(KlResponder &r)
{
    const UnitSession &session = r.session();
    // Tested first, so an unusable unit gives 412 even when another user is logged in.
    if (!session.locationValid)
        r.sendEmpty(412);
    else if (session.otherUserLoggedIn)
        r.sendEmpty(409);
    else
        r.sendJson(r.statusJson()->locationReadyToJson(r.editing() != nullptr));
}

} // namespace UnitRoutes
