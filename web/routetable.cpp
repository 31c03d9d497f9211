/*
 * Picks the handler for a request from one ordered table and calls it. answer() takes the URL
 * text, the presence of an editing session and whether a state is active from the responder, and
 * find() walks the rows with them until method, state condition and path all fit. When no row
 * fits, the fallback of the method answers with an empty error reply that depends on the same two
 * conditions. Nothing here changes after the table is built, so what a request gets depends on the
 * row order and on the state at the moment of the call.
 */
#include "web/routetable.h"

#include "web/klresponder.h"
#include "web/postroutes.h"
#include "web/putroutes.h"
#include "web/settingsroutes.h"
#include "web/statusroutes.h"
#include "web/textroutes.h"
#include "web/unitroutes.h"
#include "web/webtexts.h"

namespace RouteTable {

namespace {

using qhttp::EHTTP_GET;
using qhttp::EHTTP_POST;
using qhttp::EHTTP_PUT;
using M = PathMatch;
using S = ServesIn;
using L = WebTexts::List;

// The URL text still carries the query, and that sets the kinds apart: "/dialers?x=1" is not the
// whole path "/dialers", though it would pass a Start row. Start compares plain characters and
// does not stop at a slash, so "/settings/channels/names" also starts with "/settings/channel".
bool matches(const Route &route, const QString &urlText)
{
    const QLatin1String path(route.path);
    switch (route.match) {
    case M::Start:
        return urlText.startsWith(path);
    case M::Whole:
        return urlText == path;
    case M::Anywhere:
        return urlText.contains(path);
    }
    // Each enumerator has returned above; a value outside the enum matches nothing.
    return false;
}

// The two flags are tested independently: Editing asks for the session alone, EditingInState for
// the session and an active state. This lets one path stand in several rows with different
// handlers, as GET "/program/result" does before and during editing.
bool servesNow(const Route &route, bool editing, bool stateActive)
{
    switch (route.servesIn) {
    case S::Always:
        return true;
    case S::StateWithoutEditing:
        return !editing && stateActive;
    case S::Editing:
        return editing;
    case S::AnyState:
        return stateActive;
    case S::EditingInState:
        return editing && stateActive;
    }
    // As in matches(), a value outside the enum serves nowhere.
    return false;
}

// GET: without an editing session only the texts, the unit list and the readiness of the
// chosen unit; with one also the unit's settings and status.
void unknownGet(KlResponder &r)
{
    // Without a session the path may be a good one that is only too early, so it gets 424; with a
    // session the path itself is unknown and gets 501.
    if (!r.editing()) {
        r.sendEmpty(424);
        r.critical("handleGetRequest", QStringLiteral("settings error, "));
        return;
    }
    r.trace("handleGetRequest", QStringLiteral("result= false"));
    r.sendEmpty(501);
}

void unknownPut(KlResponder &r)
{
    // Without a state no PUT row can serve, so even a known path ends here with 424. With a state
    // but no editing session, a settings group such as "/settings/gsm" falls through to the 501
    // below.
    if (!r.stateActive()) {
        r.sendEmpty(424);
        return;
    }
    r.trace("handlePutRequest", QStringLiteral("result= false"));
    r.sendEmpty(501);
}

void unknownPost(KlResponder &r)
{
    // Three outcomes, tested in this order: no state gives 424, a state with an editing session
    // gives 503, and a state without a session gives 424 again, this time with a critical log
    // entry.
    if (!r.stateActive()) {
        r.sendEmpty(424);
        return;
    }
    if (r.editing()) {
        r.sendEmpty(503);
        return;
    }
    r.sendEmpty(424);
    r.critical("handlePostRequest", QStringLiteral("settings error, "));
}

} // namespace

// The table is built on the first call and stays unchanged, so the row pointers that find() hands
// out remain valid between requests.
const std::vector<Route> &routes()
{
    // Keep the order when adding a row. "/text/systemInputsHelp" must precede
    // "/text/systemInputs", or the shorter row would answer for both. The same holds for
    // conditions: POST "/program/settings" stands first as EditingInState and then as AnyState;
    // swapped, the AnyState row would also take the requests made during editing.
    static const std::vector<Route> table = {
        {EHTTP_GET, "/dialers", M::Whole, S::Always, UnitRoutes::dialers},
        {EHTTP_GET, "/quit", M::Start, S::Always, UnitRoutes::quit},
        {EHTTP_GET, "/text/translations", M::Anywhere, S::Always, TextRoutes::translations},
        {EHTTP_GET, "/text/languageIds", M::Start, S::Always, TextRoutes::languageIds},
        {EHTTP_GET, "/text/currentLanguage", M::Start, S::Always, TextRoutes::currentLanguage},
        {EHTTP_GET, "/text/contactTypes", M::Start, S::Always, TextRoutes::list<L::ContactTypes>},
        {EHTTP_GET, "/text/tempUnitTypes", M::Start, S::Always, TextRoutes::list<L::TempUnitTypes>},
        {EHTTP_GET, "/text/systemInputsHelp", M::Start, S::Always, TextRoutes::list<L::SystemInputsHelp>},
        {EHTTP_GET, "/text/systemInputs", M::Start, S::Always, TextRoutes::list<L::SystemInputs>},
        {EHTTP_GET, "/text/connectionTypes", M::Start, S::Always, TextRoutes::list<L::ConnectionTypes>},
        {EHTTP_GET, "/location/ready", M::Start, S::Always, UnitRoutes::locationReady},
        {EHTTP_GET, "/text/baudrates", M::Start, S::Always, TextRoutes::list<L::Baudrates>},
        {EHTTP_GET, "/text/parameters", M::Start, S::Always, TextRoutes::list<L::Parameters>},
        {EHTTP_GET, "/text/pulseModes", M::Start, S::Always, TextRoutes::list<L::PulseModes>},
        {EHTTP_GET, "/program/result", M::Start, S::StateWithoutEditing, StatusRoutes::programResultBeforeEditing},
        {EHTTP_GET, "/settings/system", M::Start, S::StateWithoutEditing, SettingsRoutes::systemBeforeEditing},
        {EHTTP_GET, "/text/ioTypes", M::Start, S::Editing, TextRoutes::ioTypes},
        {EHTTP_GET, "/settings/fixed", M::Start, S::Editing, SettingsRoutes::fixed},
        {EHTTP_GET, "/settings/systemInputs", M::Start, S::Editing, SettingsRoutes::systemInputs},
        {EHTTP_GET, "/settings/system", M::Start, S::Editing, SettingsRoutes::system},
        {EHTTP_GET, "/settings/ethernet", M::Start, S::Editing, SettingsRoutes::ethernet},
        {EHTTP_GET, "/settings/server", M::Start, S::Editing, SettingsRoutes::server},
        {EHTTP_GET, "/settings/gprs", M::Start, S::Editing, SettingsRoutes::gprs},
        {EHTTP_GET, "/settings/gsm", M::Start, S::Editing, SettingsRoutes::gsm},
        {EHTTP_GET, "/settings/channels/names", M::Start, S::Editing, SettingsRoutes::channelNames},
        {EHTTP_GET, "/settings/channel", M::Start, S::Editing, SettingsRoutes::channel},
        {EHTTP_GET, "/settings/tempUnits", M::Start, S::Editing, SettingsRoutes::tempUnits},
        {EHTTP_GET, "/settings/callList", M::Start, S::Editing, SettingsRoutes::callList},
        {EHTTP_GET, "/settings/modem", M::Start, S::Editing, SettingsRoutes::modem},
        {EHTTP_GET, "/status/systemInputs", M::Start, S::Editing, StatusRoutes::systemInputs},
        {EHTTP_GET, "/status/ioChannels", M::Start, S::Editing, StatusRoutes::ioChannels},
        {EHTTP_GET, "/status/gsm", M::Start, S::Editing, StatusRoutes::gsm},
        {EHTTP_GET, "/status/counters", M::Start, S::Editing, StatusRoutes::counters},
        {EHTTP_GET, "/program/result", M::Start, S::Editing, StatusRoutes::programResult},
        {EHTTP_GET, "/debug/tracedata", M::Start, S::Editing, StatusRoutes::traceData},
        // PUT: one settings group from the body.
        {EHTTP_PUT, "/settings/fixed", M::Start, S::AnyState, PutRoutes::fixed},
        {EHTTP_PUT, "/settings/systemInputs", M::Start, S::EditingInState, PutRoutes::group},
        {EHTTP_PUT, "/settings/system", M::Start, S::EditingInState, PutRoutes::group},
        {EHTTP_PUT, "/settings/ethernet", M::Start, S::EditingInState, PutRoutes::group},
        {EHTTP_PUT, "/settings/server", M::Start, S::EditingInState, PutRoutes::group},
        {EHTTP_PUT, "/settings/gprs", M::Start, S::EditingInState, PutRoutes::group},
        {EHTTP_PUT, "/settings/gsm", M::Start, S::EditingInState, PutRoutes::group},
        {EHTTP_PUT, "/settings/channel/deltaT", M::Start, S::EditingInState, PutRoutes::group},
        {EHTTP_PUT, "/settings/channel", M::Start, S::EditingInState, PutRoutes::group},
        {EHTTP_PUT, "/settings/callList", M::Start, S::EditingInState, PutRoutes::group},
        {EHTTP_PUT, "/settings/modem", M::Start, S::EditingInState, PutRoutes::group},
        // POST: unit choice and search need no state; the login needs one; the rest an
        // editing session.
        {EHTTP_POST, "/selectLocation", M::Start, S::Always, PostRoutes::selectLocation},
        {EHTTP_POST, "/searchLocations", M::Start, S::Always, PostRoutes::searchLocations},
        {EHTTP_POST, "/setLanguage", M::Start, S::Always, TextRoutes::setLanguage},
        {EHTTP_POST, "/login/passwd", M::Start, S::AnyState, PostRoutes::loginPasswd},
        {EHTTP_POST, "/login/tempPasswd", M::Start, S::AnyState, PostRoutes::loginTempPasswd},
        {EHTTP_POST, "/login/forgotpasswd", M::Start, S::AnyState, PostRoutes::loginForgotPasswd},
        {EHTTP_POST, "/login/logoutUser", M::Start, S::AnyState, PostRoutes::loginLogoutUser},
        {EHTTP_POST, "/program/settings", M::Start, S::EditingInState, PostRoutes::programSettings},
        {EHTTP_POST, "/program/settings", M::Start, S::AnyState, PostRoutes::programSettingsWithoutEditing},
        {EHTTP_POST, "/resetToFactory", M::Start, S::EditingInState, PostRoutes::resetToFactory},
        {EHTTP_POST, "/debug/cliCommand", M::Start, S::EditingInState, PostRoutes::cliCommand},
        {EHTTP_POST, "/debug/level", M::Start, S::EditingInState, PostRoutes::debugLevel},
        {EHTTP_POST, "/debug/openLogFile", M::Start, S::EditingInState, PostRoutes::openLogFile},
        {EHTTP_POST, "/settings/export", M::Start, S::EditingInState, PostRoutes::exportSettings},
        {EHTTP_POST, "/settings/import", M::Start, S::EditingInState, PostRoutes::importSettings},
        {EHTTP_POST, "/setOutput", M::Start, S::EditingInState, PostRoutes::setOutput},
        {EHTTP_POST, "/resetPulseCounters", M::Start, S::EditingInState, PostRoutes::resetPulseCounters},
        {EHTTP_POST, "/exitTarn", M::Start, S::EditingInState, PostRoutes::exitTarn},
    };
    return table;
}

// The caller passes the state in, so the search itself depends on nothing but its arguments and
// the table. The row belongs to the table and must not be deleted.
const Route *find(qhttp::THttpMethod method, const QString &urlText, bool editing, bool stateActive)
{
    for (const Route &route : routes()) {
        // A row whose state condition fails is skipped and the search goes on. GET
        // "/settings/system" during editing passes over the StateWithoutEditing row and
        // "/settings/systemInputs", and stops at the Editing row of its own path.
        if (route.method == method && servesNow(route, editing, stateActive) && matches(route, urlText))
            return &route;
    }
    return nullptr;
}

// True says only that a row took the request, not that it succeeded: the handler may still refuse
// it, as PutRoutes::fixed does with 401 when editing fixed settings is not allowed.
bool answer(KlResponder &responder, qhttp::THttpMethod method)
{
    // The session pointer serves only as a yes or no here; handlers fetch what they need from the
    // responder themselves.
    if (const Route *route = find(method, responder.urlText(), responder.editing() != nullptr, responder.stateActive())) {
        route->answer(responder);
        return true;
    }
    switch (method) {
    case qhttp::EHTTP_PUT:
        unknownPut(responder);
        break;
    case qhttp::EHTTP_POST:
        unknownPost(responder);
        break;
    // GET comes here, and so does each method without rows of its own, such as DELETE, which gets
    // the answer of an unknown GET.
    default:
        unknownGet(responder);
        break;
    }
    return false;
}

} // namespace RouteTable
