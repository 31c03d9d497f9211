#include "web/putroutes.h"

#include "protocol/klcppacket.h"
#include "session/editingsession.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "statemachine/states/klproginit.h"
#include "web/bodycheck.h"
#include "web/klresponder.h"

#include <type_traits>

// The routes reach the editing state through EditingSession: each operation must be the
// state's own, with the interface's signature, or the interface's refusal would answer.
template <typename Function>
using StateMember = Function KL_EditSettings::*;
#define TARN_EDITING_STATE_OVERRIDES(name, ...)                                                          \
    static_assert(std::is_same<decltype(&KL_EditSettings::name), StateMember<__VA_ARGS__>>::value,       \
                  "KL_EditSettings::" #name " does not override EditingSession::" #name)
TARN_EDITING_STATE_OVERRIDES(setFixed, bool(const QByteArray &));
TARN_EDITING_STATE_OVERRIDES(setSystem, bool(const QByteArray &, bool));
TARN_EDITING_STATE_OVERRIDES(setEthernet, bool(const QByteArray &));
TARN_EDITING_STATE_OVERRIDES(setServer, bool(const QByteArray &));
TARN_EDITING_STATE_OVERRIDES(setGprs, bool(const QByteArray &));
TARN_EDITING_STATE_OVERRIDES(setGsm, bool(const QByteArray &));
TARN_EDITING_STATE_OVERRIDES(setCallList, bool(const QByteArray &));
TARN_EDITING_STATE_OVERRIDES(setIoChannel, bool(const QByteArray &));
TARN_EDITING_STATE_OVERRIDES(setIoChannelDeltaT, bool(const QByteArray &));
TARN_EDITING_STATE_OVERRIDES(setSysInputs, bool(const QByteArray &));
TARN_EDITING_STATE_OVERRIDES(setModem, bool(const QByteArray &));
TARN_EDITING_STATE_OVERRIDES(resetToFactory, bool());
TARN_EDITING_STATE_OVERRIDES(sendCliCommand, bool(const QString &));
TARN_EDITING_STATE_OVERRIDES(setOutput, bool(quint8, quint8));
TARN_EDITING_STATE_OVERRIDES(resetPulseCounters, bool());
TARN_EDITING_STATE_OVERRIDES(whenLastCommandDone, void(const std::function<void(bool)> &));
TARN_EDITING_STATE_OVERRIDES(busy, bool());
TARN_EDITING_STATE_OVERRIDES(startProgramSettings, bool());
TARN_EDITING_STATE_OVERRIDES(importSettings, void(const QString &));
TARN_EDITING_STATE_OVERRIDES(lastImportSucceeded, bool() const);
TARN_EDITING_STATE_OVERRIDES(lastImportProblem, QString() const);
TARN_EDITING_STATE_OVERRIDES(programmingUnderWay, bool() const);
TARN_EDITING_STATE_OVERRIDES(programmingFailed, bool() const);
TARN_EDITING_STATE_OVERRIDES(programmed, bool() const);
TARN_EDITING_STATE_OVERRIDES(imageInUse, QString() const);
#undef TARN_EDITING_STATE_OVERRIDES

namespace PutRoutes {

namespace {

struct Group
{
    const char *path;
    int kind; // the group's KLCP PUT kind, for the log; the path decides again at the end
    bool (EditingSession::*apply)(const QByteArray &json);
};

bool applySystem(EditingSession &session, const QByteArray &json)
{
    return session.setSystem(json, false);
}

// Tested in this order: a longer path before the shorter one that begins it.
const Group groups[] = {
    {"/settings/systemInputs", PUT_SYS_INPUTS, &EditingSession::setSysInputs},
    {"/settings/system", PUT_SYSTEM, nullptr},
    {"/settings/ethernet", PUT_ETHERNET, &EditingSession::setEthernet},
    {"/settings/server", PUT_SERVER, &EditingSession::setServer},
    {"/settings/gprs", PUT_GPRS, &EditingSession::setGprs},
    {"/settings/gsm", PUT_GSM, &EditingSession::setGsm},
    {"/settings/channel/deltaT", 0, &EditingSession::setIoChannelDeltaT},
    {"/settings/channel", PUT_IO_CHANNEL, &EditingSession::setIoChannel},
    {"/settings/callList", PUT_CALLLISTS, &EditingSession::setCallList},
    {"/settings/modem", PUT_MODEM, &EditingSession::setModem},
};

const Group *groupOf(const QString &urlText)
{
    for (const Group &group : groups) {
        if (urlText.startsWith(QLatin1String(group.path)))
            return &group;
    }
    return nullptr;
}

void traceDecision(KlResponder &r, bool collect)
{
    r.trace("handlePutRequest", QStringLiteral("result= ") + (collect ? "true" : "false"));
}

bool applyFixed(KlResponder &r)
{
    // The state that took the request must still be the active one.
    if (r.stillActive(r.klEditSettings))
        return r.klEditSettings->setFixed(r.body);
    if (r.stillActive(r.klProgInit))
        return r.klProgInit->setFixed(r.body);
    r.critical("putRequestEnd", QStringLiteral("the state of the request has gone"));
    return false;
}

} // namespace

void fixed(KlResponder &r)
{
    r.putKind = PUT_FIXED;
    // The editing session and the programming of fixed settings take them.
    if (!r.klEditSettings && !r.klProgInit) {
        traceDecision(r, false);
        r.sendEmpty(501);
        return;
    }
    if (!r.session().allowEditFixedSettings) {
        traceDecision(r, false);
        r.sendEmpty(401);
        return;
    }
    traceDecision(r, true);
    r.collectBody(&KlResponder::putRequestEnd);
}

void group(KlResponder &r)
{
    if (const Group *found = groupOf(r.urlText())) {
        if (found->kind != 0)
            r.putKind = found->kind;
    }
    traceDecision(r, true);
    r.collectBody(&KlResponder::putRequestEnd);
}

void bodyEnded(KlResponder &r)
{
    // A change made while a programming runs would be in neither this programming nor the
    // next: refused, with the store untouched.
    EditingSession *session = r.editingNow();
    if (session && session->programmingUnderWay()) {
        r.trace("putRequestEnd", QStringLiteral("refused: a programming is under way"));
        r.sendEmpty(503);
        return;
    }
    // The unit took its programming and restarts: its session is as good as ended, and the
    // change gets the answer it gets once the session has ended.
    if (session && session->programmed()) {
        r.trace("putRequestEnd", QStringLiteral("refused: the unit was programmed and restarts"));
        r.sendEmpty(501);
        return;
    }
    bool result = false;
    // An empty body asks for the fixed settings already in the store.
    const bool fixedBody = r.putKind == PUT_FIXED && r.body.isEmpty();
    if (!fixedBody && !isJsonObjectBody(r.body)) {
        r.critical("putRequestEnd", QStringLiteral("the body is no JSON object"));
    } else if (r.putKind == PUT_FIXED) {
        result = applyFixed(r);
    } else if (session) {
        if (const Group *found = groupOf(r.urlText()))
            result = found->apply ? (session->*found->apply)(r.body) : applySystem(*session, r.body);
    }
    r.trace("putRequestEnd", QStringLiteral("result= %1 state= %2").arg(result ? "true" : "false").arg(r.putKind));
    r.sendEmpty(result ? 200 : 400);
}

} // namespace PutRoutes
