/*
 * Answers the status requests by choosing where the record comes from: for firmware below
 * swVersion120 the record kept by the editing session goes to the JSON converter, otherwise a null
 * pointer does. The unit's status groups reply through sendStatus, which adds a trace entry, while
 * the programming result and the trace lines go out without one. Where a route reads r.editing(),
 * that pointer has to be non-null.
 */
#include "web/statusroutes.h"

#include "frame/tarnconstants.h"
#include "json/settingstofromjson.h"
#include "json/tofromjson.h"
#include "session/editingsession.h"
#include "session/unitsession.h"
#include "web/klresponder.h"

namespace StatusRoutes {

namespace {

bool oldFirmware(const KlResponder &r)
{
    // The comparison is strict, so a unit at exactly swVersion120 already counts as new.
    return r.session().klSwVersion < swVersion120;
}

void sendStatus(KlResponder &r, const QByteArray &json)
{
    r.sendJson(json);
    r.trace("handleGetRequest", QStringLiteral("result= true"));
}

} // namespace

void programResultBeforeEditing(KlResponder &r)
{
    // The session of a unit that took its programming ends as the unit restarts; the result
    // stays until another unit is selected.
    r.sendJson(r.statusJson()->programResultToJson(r.session().lastProgrammingSucceeded));
}

void systemInputs(KlResponder &r)
{
    const SysErrorStatus *record = oldFirmware(r) ? &r.editing()->rawSysErrors() : nullptr;
    sendStatus(r, r.settingsJson()->setSysInputsStatusToJsonKeyVal(record));
}

void ioChannels(KlResponder &r)
{
    const IoChannelStatus *records = oldFirmware(r) ? r.editing()->rawIoStatus() : nullptr;
    sendStatus(r, r.statusJson()->ioStatusToJson(records));
}

void gsm(KlResponder &r)
{
    const GsmInfoStatus *record = oldFirmware(r) ? &r.editing()->rawGsmStatus() : nullptr;
    sendStatus(r, r.statusJson()->gsmStatusToJson(record));
}

void counters(KlResponder &r)
{
    sendStatus(r, oldFirmware(r) ? QByteArray("{}") : r.statusJson()->countersToJson());
}

void programResult(KlResponder &r)
{
    // Any non-zero flag is passed on as true.
    r.sendJson(r.statusJson()->programResultToJson(r.editing()->programResultFlag() != 0));
}

void traceData(KlResponder &r)
{
    QStringList lines = r.takeTraceLines();
    r.sendJson(r.statusJson()->traceDataToJson(lines));
}

} // namespace StatusRoutes
