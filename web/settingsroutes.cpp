/*
 * Answers the GET requests for the settings of the selected unit. Most handlers name a writer of
 * SettingsToFromJson and leave the call, the JSON reply and the trace to sendGroup(). The channel
 * and call list handlers first check the number in the query and refuse a bad one before any
 * writer runs. Before editing, the system route only confirms with an empty reply.
 */
#include "web/settingsroutes.h"

#include "json/settingstofromjson.h"
#include "session/unitsession.h"
#include "web/klresponder.h"
#include "web/webtexts.h"

namespace SettingsRoutes {

namespace {

// Needs settingsJson() to be there; the route table calls the handlers that use it only with an
// editing session. The writers return the JSON text, whatever their names suggest.
void sendGroup(KlResponder &r, QByteArray (SettingsToFromJson::*writer)())
{
    r.sendJson((r.settingsJson()->*writer)());
    r.trace("handleGetRequest", QStringLiteral("result= true"));
}

void refuseValue(KlResponder &r)
{
    r.trace("handleGetRequest", QStringLiteral("result= false"));
    r.sendEmpty(501);
}

// Falls back to the fixed list while no texts are loaded, so the unit types can be given either
// way.
QMap<int, QString> tempUnitTypes(const KlResponder &r)
{
    return r.texts() ? r.texts()->tempUnitTypes() : fixedTempUnitTypes();
}

} // namespace

void systemBeforeEditing(KlResponder &r)
{
    r.sendEmpty(200);
}

void fixed(KlResponder &r)
{
    // Checked before the writer runs: without a valid location the answer is 412 and no JSON.
    if (!r.session().locationValid) {
        r.sendEmpty(412);
        return;
    }
    sendGroup(r, &SettingsToFromJson::setFixedToJsonKeyVal);
}

void systemInputs(KlResponder &r)
{
    sendGroup(r, &SettingsToFromJson::setSysInputsToJsonKeyVal);
}

void system(KlResponder &r)
{
    sendGroup(r, &SettingsToFromJson::setSystemToJsonKeyVal);
}

void ethernet(KlResponder &r)
{
    sendGroup(r, &SettingsToFromJson::setEthernetToJsonKeyVal);
}

void server(KlResponder &r)
{
    sendGroup(r, &SettingsToFromJson::setServerToJsonKeyVal);
}

void gprs(KlResponder &r)
{
    sendGroup(r, &SettingsToFromJson::setGprsToJsonKeyVal);
}

void gsm(KlResponder &r)
{
    sendGroup(r, &SettingsToFromJson::setGsmToJsonKeyVal);
}

void channelNames(KlResponder &r)
{
    sendGroup(r, &SettingsToFromJson::setIoNamesToJsonKeyVal);
}

void channel(KlResponder &r)
{
    const KlResponder::QueryValue channel = r.queryValue();
    // Channels count from 0, so 7 is the last one accepted and 8 is refused.
    if (!channel.valid || channel.value > 7) {
        refuseValue(r);
        return;
    }
    r.sendJson(r.settingsJson()->setIoChannelToJsonKeyVal(channel.value, tempUnitTypes(r)));
    r.trace("handleGetRequest", QStringLiteral("result= true"));
}

void tempUnits(KlResponder &r)
{
    r.sendJson(r.settingsJson()->setTempUnitsToJsonKeyVal(tempUnitTypes(r)));
    r.trace("handleGetRequest", QStringLiteral("result= true"));
}

void callList(KlResponder &r)
{
    const KlResponder::QueryValue list = r.queryValue();
    // Unlike the channel, the list number may be left out; one that is given must be valid and at
    // most 2.
    if (list.present && (!list.valid || list.value > 2)) {
        refuseValue(r);
        return;
    }
    // 3 reaches the writer only when the query names no list, since a 3 in the query was refused
    // above.
    r.sendJson(r.settingsJson()->setCallListToJsonKeyVal(list.present ? list.value : 3));
    r.trace("handleGetRequest", QStringLiteral("result= true"));
}

void modem(KlResponder &r)
{
    sendGroup(r, &SettingsToFromJson::setModemToJsonKeyVal);
}

} // namespace SettingsRoutes
